/*
 * Prints a grid of texts with a page header written in a small markup. The markup is built by one
 * function, parsed once into lines with a left and a right part, and drawn again at the top of
 * each page. Drawing the header leaves the font at 9 points, and the rows rely on that: their
 * height is measured once at this size.
 */
#include "print/mdlSpreadPrint.h"

#include "common/Globals.h"
#include "platform/Clock.h"

// The order of the pieces decides the layout. With a title and the file name, both share the first
// line, at 11 and 9 points, and the time follows on the next. Without the file name the time
// stands on the title's line and takes its size.
QString gsbSetSpreadPrintHeader(const QString &sTitle, bool fFileName, const QString &sExtra)
{
    QString h;
    if (!sTitle.isEmpty())
        h += QStringLiteral("/fz\"11\"") + sTitle;
    if (fFileName)
        h += QStringLiteral("/fz\"9\"/rファイル名 : ") + gfnsShortenFileName(gsPCFileName) + QStringLiteral("/n");
    h += QStringLiteral("/r印刷日時 ") + platform::now().toString(QStringLiteral("yyyy/MM/dd HH:mm")) + QStringLiteral("/n");
    if (!sExtra.isEmpty())
        h += QStringLiteral("　") + sExtra + QStringLiteral("/n");
    return h;
}

namespace print {

// Walks through the markup once, collecting characters into the left part until /r switches to the
// right one. /fz"11"A/fz"9"/rB/n gives one line with A at 11 points and B at 9. A slash that
// starts no known code is kept as text.
QVector<HeaderLine> parseSpreadHeader(const QString &markup)
{
    QVector<HeaderLine> lines;
    HeaderLine line;
    double size = 9;
    bool right = false;
    bool any = false;
    // The size in force carries over to the next line, while the alignment goes back to left.
    const auto flush = [&] {
        lines.append(line);
        line = HeaderLine{};
        line.leftSize = line.rightSize = size;
        right = false;
        any = false;
    };
    line.leftSize = line.rightSize = size;
    for (int i = 0; i < markup.size();) {
        if (markup.at(i) == QLatin1Char('/') && i + 1 < markup.size()) {
            const QChar code = markup.at(i + 1);
            if (code == QLatin1Char('n')) {
                flush();
                i += 2;
                continue;
            }
            if (code == QLatin1Char('r')) {
                right = true;
                line.rightSize = size;
                i += 2;
                continue;
            }
            if (markup.mid(i, 4) == QStringLiteral("/fz\"")) {
                const int close = markup.indexOf(QLatin1Char('"'), i + 4);
                if (close > 0) {
                    size = markup.mid(i + 4, close - i - 4).toDouble();
                    // A size that comes after left text does not change that text; it counts for
                    // the right part and the lines that follow.
                    if (right)
                        line.rightSize = size;
                    else if (line.left.isEmpty())
                        line.leftSize = size;
                    i = close + 1;
                    continue;
                }
            }
        }
        if (right)
            line.right += markup.at(i);
        else
            line.left += markup.at(i);
        any = true;
        ++i;
    }
    // Text after the last /n still becomes a line.
    if (any || !line.left.isEmpty() || !line.right.isEmpty())
        flush();
    return lines;
}

// Each line is as high as the taller of its two parts.
double drawSpreadHeader(PrintSurface &p, const QVector<HeaderLine> &lines, double left, double right, double top)
{
    double y = top;
    for (const HeaderLine &l : lines) {
        double h = 0;
        if (!l.left.isEmpty()) {
            p.setFontSize(l.leftSize);
            p.printAt(left, y, l.left);
            h = p.textHeight(l.left);
        }
        if (!l.right.isEmpty()) {
            p.setFontSize(l.rightSize);
            p.printAt(right - p.textWidth(l.right), y, l.right);
            h = std::max(h, p.textHeight(l.right));
        }
        // An empty line has no text to measure, so it takes the height for an empty string at its
        // left size and still moves the next line down.
        if (h == 0) {
            p.setFontSize(l.leftSize);
            h = p.textHeight(QString());
        }
        y += h;
    }
    // The callers' rows are drawn at this size; half a line of space separates them from the
    // header.
    p.setFontSize(9);
    return y + p.textHeight(QString()) / 2;
}

bool printGrid(PrintSurface &p, const QString &header, const QStringList &heads, const QVector<QStringList> &rows,
               const QVector<int> &columnWidths, const GridPrintOptions &options)
{
    // Left, top, right, bottom: about 10 mm at the left and 15 mm on the other sides.
    const PrintMargin m = options.margins.value_or(PrintMargin{567, 851, 851, 851});
    p.setOrientation(options.orientation);
    const double paperW = options.orientation == ORIENT_LANDSCAPE ? 16839 : 11907;
    const double paperH = options.orientation == ORIENT_LANDSCAPE ? 11907 : 16839;
    const double left = m.Left;
    const double right = paperW - m.Right - p.physicalOffsetX();
    const double bottom = paperH - m.Bottom - p.physicalOffsetY();
    const QVector<HeaderLine> lines = parseSpreadHeader(header);

    int total = 0;
    for (int w : columnWidths)
        total += w;
    // Stretches the relative widths over the space between the margins. Widths 1, 2, 1 on 10489
    // twips give a scale of 2622.25 and columns of 2622.25, 5244.5 and 2622.25. A total of 0 would
    // divide by zero, hence the 1.
    const double scale = total > 0 ? (right - left) / total : 1;
    p.setLineWidth(1);

    const auto drawHeader = [&] { return drawSpreadHeader(p, lines, left, right, m.Top); };
    // Must come before the row height is measured; the height is one and a half lines.
    p.setFontSize(9);
    const double rowH = p.textHeight(QString()) * 1.5;
    const auto drawRow = [&](double y, const QStringList &cells, bool head) {
        double x = left;
        for (int c = 0; c < columnWidths.size(); ++c) {
            const double w = columnWidths.at(c) * scale;
            if (options.gridLines || (head && options.border))
                p.drawBox(x, y, x + w, y + rowH);
            // A row with fewer cells than columns gives empty texts, and cells beyond the last
            // column are not drawn.
            QString text = cells.value(c);
            // Cuts the text to leave 30 twips free on each side of the cell.
            while (!text.isEmpty() && p.textWidth(text) > w - 60)
                text.chop(1);
            // Heads and the first column are centred, other cells start 30 twips in.
            const double tx = (c == 0 || head) ? x + (w - p.textWidth(text)) / 2 : x + 30;
            p.printAt(tx, y + (rowH - p.textHeight(text)) / 2, text);
            x += w;
        }
    };

    double y = drawHeader();
    if (options.columnHeaders) {
        drawRow(y, heads, true);
        y += rowH;
    }
    for (const QStringList &row : rows) {
        // A row that ends exactly on the bottom margin still fits. The new page repeats the header
        // and the heads before the row is drawn.
        if (y + rowH > bottom) {
            p.newPage();
            y = drawHeader();
            if (options.columnHeaders) {
                drawRow(y, heads, true);
                y += rowH;
            }
        }
        drawRow(y, row, false);
        y += rowH;
    }
    if (options.border && !options.gridLines && !rows.isEmpty())
        p.drawBox(left, y - rowH * rows.size(), right, y);
    return p.endDoc();
}

} // namespace print
