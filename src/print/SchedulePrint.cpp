/*
 * Measures the gothic font and draws the column table, labels and page number of a schedule
 * printout, with job.schedule as the shared state. gsbLayoutColumns() must come before the heads
 * and cells, which use the widths and positions it computes.
 */
#include "print/SchedulePrint.h"

#include "print/PrintSurface.h"
#include "print/mdlPrintFrame.h"

namespace print {

namespace {
void setGothic(PrintSurface &target, int size)
{
    target.setFontName(kGothic);
    target.setFontBold(false);
    target.setFontSize(size);
}
} // namespace

void gsbMeasureFonts(PrintJob &job)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &p = *job.target;
    for (int size = 7; size <= 11; ++size) {
        setGothic(p, size);
        FontMetric &m = s.Metrics[size];
        // The later values build on the rounded earlier ones: a width of 90 and a height of 225
        // give LinePitch 315, HalfWidth 45 and TextOffset 63. The font is left at 11 points.
        m.CharWidth = roundEven(p.textWidth(QStringLiteral("1")));
        m.LinePitch = roundEven(1.4 * p.textHeight(QStringLiteral("1")));
        m.HalfWidth = roundEven(0.5 * m.CharWidth);
        m.TextOffset = roundEven(0.2 * m.LinePitch);
    }
}

void gsbLayoutColumns(PrintJob &job, int iSize)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &target = *job.target;
    setGothic(target, iSize);
    s.TotalWidth = 0;
    for (PrintColumn &c : s.Columns) {
        const QString layout = c.Title;
        int digits = 0;
        while (digits < layout.size() && layout.at(digits).isDigit())
            ++digits;
        // "010R Amount" gives n = 10, right alignment from index 3 and the title from index 5. The
        // title is overwritten, so lay out each set of codes once.
        const int n = layout.left(digits).toInt();
        const QChar a = layout.size() > 3 ? layout.at(3).toUpper() : QChar();
        c.Align = a == QLatin1Char('R') ? 1 : a == QLatin1Char('C') ? 2 : 0;
        c.Title = layout.mid(5);
        // With n = 10, s.cw() 90 and s.hw() 45 the first column gets Width 990, Left 45, Right 945
        // and Centre 495; the next starts at 990.
        c.Width = n * s.cw(iSize) + 2 * s.hw(iSize);
        c.Left = s.TotalWidth + s.hw(iSize);
        c.Right = s.TotalWidth + c.Width - s.hw(iSize);
        c.Centre = s.TotalWidth + c.Width / 2;
        s.TotalWidth += c.Width;
    }
}

void gsbPrintColumnHeads(PrintJob &job, int iSize)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &target = *job.target;
    setGothic(target, iSize);
    const int height = s.lp(iSize) * s.TableRows;
    for (const PrintColumn &c : s.Columns) {
        target.drawBox(s.X, s.Y, s.X + c.Width, s.Y + height);
        target.printAt(s.X + int(c.Width - target.textWidth(c.Title)) / 2, s.Y + s.to(iSize), c.Title);
        // s.X ends at the table's right edge, so reset it before gsbPrintColumnCells(), which
        // measures from the left edge.
        s.X += c.Width;
    }
    s.Y += s.lp(iSize);
}

void gsbPrintColumnCells(PrintJob &job, bool fLine)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &target = *job.target;
    const int size = s.FontSize;
    if (fLine)
        target.drawLine(s.X, s.Y, s.X + s.TotalWidth, s.Y);
    for (const PrintColumn &c : s.Columns) {
        // Uses the font already set, which should match s.FontSize; s.Y is left for the caller to
        // advance.
        const double w = target.textWidth(c.Text);
        double x = s.X + c.Left;
        if (c.Align == 1)
            x = s.X + c.Right - w;
        else if (c.Align == 2)
            x = s.X + c.Centre - int(w) / 2;
        target.printAt(x, s.Y + s.to(size), c.Text);
    }
}

int gfniPrintLabel(PrintJob &job, bool fUnderline, int iWidth)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &target = *job.target;
    const int size = s.FontSize;
    target.printAt(s.X + s.hw(size), s.Y + s.to(size), s.CurrentText);
    // A text 300 wide with s.hw() 45 gives 390. A nonzero iWidth replaces this but does not clip
    // the text.
    const int width = iWidth != 0 ? iWidth : roundEven(target.textWidth(s.CurrentText)) + 2 * s.hw(size);
    if (fUnderline)
        target.drawLine(s.X, s.Y + s.lp(size), s.X + width, s.Y + s.lp(size));
    return width;
}

void gsbPrintPageNumber(PrintJob &job, int iSize)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &target = *job.target;
    setGothic(target, iSize);
    // Overwrites s.CurrentText, so a label still to be printed must be set again.
    s.CurrentText = QString::number(s.PageNo) + QStringLiteral("／") + QString::number(s.PageCount);
    const double w = target.textWidth(s.CurrentText);
    const double h = target.textHeight(s.CurrentText);
    target.printAt(int(s.PageWidth - w) / 2, s.BottomEdge - h, s.CurrentText);
}

} // namespace print
