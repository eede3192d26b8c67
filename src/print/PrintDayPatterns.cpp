/*
 * Prints one page for each day pattern in a number range: its name, a 24-hour chart and a table of
 * the same bands. gsbPrintDayPatterns selects the patterns, sets up the shared SchedulePrintState
 * and then lets gsbPrintPatternBlock read and draw the steps page by page. A step holds only its
 * start and its mode, so chart and table both take a band's end from the following step, or from
 * midnight. A failed query throws PrintFailure, which gsbPrintDayPatterns turns into an error
 * after ending the document.
 */
#include "print/mdlPrintOuts.h"

#include "common/mdlMessage.h"
#include "model/ScheduleTexts.h"
#include "platform/MsgBox.h"
#include "print/PrintRun.h"
#include "print/SchedulePrint.h"
#include "print/mdlPrintFrame.h"

using namespace print;
using namespace print::detail;

namespace {

constexpr int kScreenPixelTwips = 15;

struct Step {
    int hour;
    int minute;
    int mode;
    int minutes() const { return 60 * hour + minute; }
};

// Sorted by time because chart and table both pair a step with the one before it. A null mode
// becomes 255, which keeps it apart from mode 0.
QVector<Step> readSteps(platform::Database &db, int pattern)
{
    QVector<Step> steps;
    for (const QVariantList &r : rows(db, QStringLiteral("SELECT fldHour, fldMinute, fldStepMode FROM tblDayStep WHERE fldPatternNo = ? "
                                                         "ORDER BY fldHour, fldMinute"),
                                      {pattern}))
        steps.append(Step{r.value(0).toInt(), r.value(1).toInt(), r.value(2).isNull() ? 255 : r.value(2).toInt()});
    return steps;
}

// The 24-hour chart of a schedule's bands in the rectangle at (x0, y0).
void gsbPrintDaySteps(PrintJob &job, const QVector<Step> &steps, int x0, int y0, int w, int h)
{
    PrintSurface &p = *job.target;
    const double th = p.textHeight(QStringLiteral("0"));
    const double tw = p.textWidth(QStringLiteral("00:00"));
    const int px = kScreenPixelTwips;
    const double xr = x0 + w - tw - 100;
    // Height of one minute. Half a text height stays free above 0:00 and below 24:00, so the
    // outermost hour labels fit in the rectangle. With h = 5000 and th = 200 it is 4800 / 1440 =
    // 3.33, and noon falls at y0 + 100 + 2400, the middle.
    const double m = (h - th) / 1440.0;
    const auto y = [&](int t) { return double(roundEven(y0 + th / 2 + t * m)); };
    const double xt = roundEven(x0 + ((w - tw - 100) - p.textWidth(QStringLiteral("--"))) / 2);

    int prev = 0;
    QString label = gfnsGetStepModeText(0, false);
    // Draws the band from prev to t with the label held so far, so the loop below has to call it
    // before moving label and prev on. A first step at 0:00 gives a band of no height, which gets
    // no label.
    const auto band = [&](int t) {
        p.drawBox(x0, y(prev), xr, y(t));
        p.drawLine(x0, y(prev), xr, y(prev));
        if (!(prev == 0 && t == 0))
            p.printAt(xt, roundEven((y(prev) + y(t)) / 2 - th / 2), label);
    };
    for (const Step &s : steps) {
        band(s.minutes());
        label = gfnsGetStepModeText(s.mode, false);
        prev = s.minutes();
    }
    // The last band runs to midnight, unless a step at 24:00 has already closed the day. Without
    // steps this draws the whole day in mode 0.
    if (prev != 1440)
        band(1440);
    p.drawBox(x0, y0 + th / 2, xr, y0 + h - th / 2);
    for (int hh = 0; hh <= 24; ++hh) {
        // The top of the hour label. The tick is drawn half a text height lower, which centres the
        // label on it and lines it up with the band edges from y().
        const double yh = roundEven(y0 + 60 * hh * m);
        p.drawLine(xr + px, yh + th / 2, x0 + w - tw, yh + th / 2);
        if (hh % 2 == 0)
            p.printAt(x0 + w - tw + px, yh, QStringLiteral("%1:00").arg(hh, 2, 10, QLatin1Char('0')));
    }
}

void gsbStartPatternPage(PrintJob &job)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &p = *job.target;
    p.setFontName(kGothic);
    p.setFontSize(11);
    s.X = s.Left;
    s.Y = s.Top;
    gsbPrintFileDateBlock(p, s.Top, s.Right, true);
    s.Y += s.lp(11);
}

void bandRow(PrintJob &job, int k, const QString &from, const QString &to, const QString &mode)
{
    SchedulePrintState &s = job.schedule;
    s.Columns[0].Text = QString::number(k);
    s.Columns[1].Text = from;
    s.Columns[2].Text = to;
    s.Columns[3].Text = mode;
    s.X = s.Left + 30 * s.cw(9);
    gsbPrintColumnCells(job, true);
    s.Y += s.lp(9);
}

void gsbPrintPatternBlock(PrintJob &job, platform::Database &db, int no, const QString &comment)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &p = *job.target;
    s.FontSize = 11;
    p.setFontName(kGothic);
    p.setFontSize(11);
    s.X = s.Left;
    s.CurrentText = gfnsGetPatternName(no);
    s.X += gfniPrintLabel(job, false, 0);
    if (no >= 9) {
        s.X += 3 * s.cw(11);
        QString c = comment;
        // Trailing blanks are cut in both widths, the ASCII space and the ideographic one
        // (U+3000).
        while (c.endsWith(QLatin1Char(' ')) || c.endsWith(QChar(0x3000)))
            c.chop(1);
        s.CurrentText = QStringLiteral("コメント：") + c;
        s.X += gfniPrintLabel(job, true, 31 * s.cw(11));
    }
    s.Y += s.lp(11);
    s.FontSize = 9;
    p.setFontSize(9);
    s.X = s.Left;
    s.Y += s.lp(9) / 2 + 300;

    const QVector<Step> steps = readSteps(db, no);
    gsbPrintDaySteps(job, steps, s.Left, s.Y, 20 * s.cw(9), 24 * s.lp(9));

    s.X = s.Left + 30 * s.cw(9);
    gsbPrintColumnHeads(job, 9);
    s.FontSize = 9;
    int prevHour = 0, prevMinute = 0, prevMode = 0, k = 0;
    for (const Step &st : steps) {
        // A step at 0:00 adds no row and only sets the mode of the first band. Steps 0:00 in mode
        // 1 and 8:30 in mode 2 give row 1 from 0:00 to 8:30 in mode 1, then, after the loop, row 2
        // from 8:30 to 24:00 in mode 2.
        if (!(st.hour == 0 && st.minute == 0)) {
            bandRow(job, ++k, gfnsFormatTime(prevHour, prevMinute), gfnsFormatTime(st.hour, st.minute), gfnsGetStepModeText(prevMode, true));
            prevHour = st.hour;
            prevMinute = st.minute;
        }
        prevMode = st.mode;
    }
    if (prevHour != 24)
        bandRow(job, ++k, gfnsFormatTime(prevHour, prevMinute), gfnsFormatTime(24, 0), gfnsGetStepModeText(prevMode, true));
    // The table is filled up to 30 rows with numbered empty ones; k already stands on the last row
    // used, hence the increment first.
    for (++k; k <= 30; ++k)
        bandRow(job, k, QString(), QString(), QString());
}

} // namespace

platform::Result<bool> gsbPrintDayPatterns(platform::Database &db, PrintSurface &target, int iFirst, int iLast, int iLeft, int iTop,
                                           int iRight, int iBottom, bool fShowEmpty)
{
    PrintJob job;
    job.target = &target;
    SchedulePrintState &s = job.schedule;
    try {
        // A range leaves out patterns whose fldStep is 0. A single pattern is selected even then,
        // so that the user can be asked about it below.
        const QString sql = QStringLiteral("SELECT fldNo, fldComment, fldStep FROM tblDayPattern WHERE fldNo BETWEEN ? AND ?%1 ORDER BY fldNo")
                                .arg(iFirst != iLast ? QStringLiteral(" AND fldStep <> 0") : QString());
        const auto patterns = rows(db, sql, {iFirst, iLast});
        if (patterns.isEmpty()) {
            if (fShowEmpty)
                gfniMsgBox(111);
            // False means that nothing was printed, as opposed to an error. Both such returns come
            // before the target is touched, so there is no document to end.
            return false;
        }
        if (iFirst == iLast && patterns.first().value(2).toInt() == 0 && gfniMsgBox(9) == platform::msgbox::IdNo)
            return false;

        target.setOrientation(ORIENT_PORTRAIT);
        gsbMeasureFonts(job);
        s.Left = iLeft;
        s.Top = iTop;
        s.Right = iRight;
        s.Bottom = iBottom;
        s.PageWidth = 11907;
        s.PageHeight = 16839;
        s.BottomEdge = s.PageHeight - s.Bottom;
        job.margin = PrintMargin{qint16(iLeft), qint16(iTop), qint16(iRight), qint16(iBottom)};

        s.PageCount = patterns.size();
        s.FontSize = 9;
        s.TableRows = 31;
        s.Columns.clear();
        // The order counts: bandRow fills these columns by index, 0 for the number, 1 and 2 for
        // start and end, 3 for the mode.
        for (const char *column : {"004R 登録", "008C 開始時刻", "008C 終了時刻", "020L 動作モード"})
            s.Columns.append(PrintColumn{0, QString::fromUtf8(column)});
        gsbLayoutColumns(job, 9);

        target.setFontName(kGothic);
        target.setFontSize(11);
        target.printAt(job.pageX(0), job.pageY(0), QStringLiteral("年間タイマー"));
        s.PageNo = 1;
        for (const QVariantList &r : patterns) {
            gsbStartPatternPage(job);
            gsbPrintPatternBlock(job, db, r.value(0).toInt(), r.value(1).toString());
            gsbPrintPageNumber(job, 9);
            target.newPage();
            ++s.PageNo;
        }
        const platform::Status done = finish(target);
        if (!done)
            return done.error();
        return true;
    } catch (const PrintFailure &f) {
        return abandon(target, f).error();
    }
}
