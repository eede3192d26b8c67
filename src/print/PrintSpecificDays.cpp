/*
 * Prints month calendars for a span of years on landscape pages, six months to a page, with the
 * mark of each day's pattern. gsbPrintSpecificDays lays out the columns, opens the schedule source
 * and places each month; gsbPrintMonthCalendar fetches that month's codes and draws it at s.X,
 * s.Y. The position, fonts and columns live in the shared SchedulePrintState, so the page must be
 * set up and the columns laid out before the first month. The source is closed on both the normal
 * and the failing way out.
 */
#include "print/mdlPrintOuts.h"

#include "model/DayCalendar.h"
#include "model/DaySchedule.h"
#include "model/ScheduleTexts.h"
#include "print/PrintRun.h"
#include "print/SchedulePrint.h"
#include "print/mdlPrintFrame.h"

using namespace print;
using namespace print::detail;

namespace {

// Prepares a landscape A4 page: margins in whole millimetres, turned with the paper.
void gsbSetupPage(PrintJob &job, const PrintMargin &mm, int lineWidth)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &p = *job.target;
    s.Left = roundEven(mm.Left * TWIPS_PER_MM);
    s.Top = roundEven(mm.Top * TWIPS_PER_MM);
    s.Right = roundEven(mm.Right * TWIPS_PER_MM);
    s.Bottom = roundEven(mm.Bottom * TWIPS_PER_MM);
    p.setLineWidth(lineWidth);
    // Both offsets are taken before the orientation changes and are then applied crosswise: the x
    // offset shifts Top and Right, the y offset Left and Bottom.
    const int offX = job.physicalOffsetX();
    const int offY = job.physicalOffsetY();
    p.setOrientation(ORIENT_LANDSCAPE);
    s.Top -= offX;
    s.Left -= offY;
    s.Right += offX;
    s.Bottom += offY;
    s.PageWidth = 16839;
    s.PageHeight = 11907;
    s.BottomEdge = s.PageHeight - s.Bottom;
    gsbMeasureFonts(job);
}

void gsbPrintMonthCalendar(PrintJob &job, const ScheduleSource &source, int iYear, int iMonth)
{
    SchedulePrintState &s = job.schedule;
    PrintSurface &p = *job.target;
    const int j = s.FontSize;
    const int n = gfniGetDaysInMonth(iMonth, iYear);
    QVector<std::uint8_t> codes;
    QStringList names;
    // Needs an opened source. The codes are indexed by day of the month, so element 0 is not used
    // below.
    source.getScheduleData(iYear, iMonth, codes, names);

    p.setFontName(kGothic);
    p.setFontBold(false);
    p.setFontSize(j + 1);
    const QString heading =
        gfnsToFullWidth(QStringLiteral("%1年 %2").arg(iYear, 4, 10, QLatin1Char(' ')).arg(iMonth, 2, 10, QLatin1Char(' '))) + QStringLiteral("月");
    p.printAt(s.X + s.hw(j + 1), s.Y + s.to(j + 1), heading);
    const int xb = s.X;
    s.Y += s.lp(j + 1);

    s.X = xb;
    gsbPrintColumnHeads(job, j);
    const int y1 = s.Y;
    for (int d = 1; d <= n; ++d) {
        // Weekdays run from 1 for Sunday to 7 for Saturday, matching the column order set by the
        // caller, hence w - 1 as index.
        const int w = weekdayOf(iYear, iMonth, d);
        const PrintColumn &col = s.Columns[w - 1];
        p.setFontName(QStringLiteral("Arial"));
        p.setFontBold(true);
        p.setFontSize(j + 1);
        p.printAt(xb + col.Left, s.Y + s.to(j - 2), QString::number(d));
        p.setFontName(kGothic);
        p.setFontBold(false);
        p.setFontSize(j - 1);
        // A day beyond the end of the codes is given code 31 instead of reading past the list. The
        // mark goes on the second line of the cell, against its right edge, with the day number
        // above on the left.
        const QString mark = gfnsGetPatternMark(d < codes.size() ? codes.at(d) : 31, 2);
        p.printAt(xb + col.Right - p.textWidth(mark), s.Y + s.lp(j) + s.to(j), mark);
        // Saturday closes a week, which is two lines high. A month of 31 days starting on a Friday
        // puts days 1 and 2 in the first week and day 31 in the sixth, so six weeks are the most a
        // month needs.
        if (w == 7)
            s.Y += 2 * s.lp(j);
    }
    s.Y = y1;
    s.X = xb;
    // Rules the top of all six weeks, used or not. This leaves s.Y just below the grid whatever
    // the month's length, and the caller places its note from there.
    for (int i = 0; i < 6; ++i) {
        p.drawLine(s.X, s.Y, s.X + s.TotalWidth, s.Y);
        s.Y += 2 * s.lp(j);
    }
}

} // namespace

platform::Status gsbPrintSpecificDays(platform::Database &db, PrintSurface &target, int iFirstYear, int iLastYear, int /*iLayout*/,
                                      int iLeft, int iTop, int iRight, int iBottom)
{
    PrintJob job;
    job.target = &target;
    SchedulePrintState &s = job.schedule;
    ScheduleSource source;
    try {
        if (iFirstYear > iLastYear)
            fail(PRNERR_DATA, QStringLiteral("first year after last year"));
        s.X = 0;
        s.Y = 0;
        // Margins come in twips and are rounded to whole millimetres: 1000 twips, about 17.6 mm,
        // becomes 18. gsbSetupPage turns them back into twips.
        const auto mm = [](int twips) { return qint16(roundEven(twips / TWIPS_PER_MM)); };
        job.margin = PrintMargin{mm(iLeft), mm(iTop), mm(iRight), mm(iBottom)};
        gsbSetupPage(job, job.margin, 3);

        s.TableRows = 13;
        s.Columns.clear();
        for (const char *column : {"005L 日", "005L 月", "005L 火", "005L 水", "005L 木", "005L 金", "005L 土"})
            s.Columns.append(PrintColumn{0, QString::fromUtf8(column)});
        s.FontSize = 10;
        gsbLayoutColumns(job, 10);
        // Distance from one month to the next: across, the table plus four characters of space;
        // down, 13 table lines, the heading line in size 11 and one more such line as a gap.
        const int u = s.TotalWidth + 4 * s.cw(10);
        const int v = 13 * s.lp(10) + 2 * s.lp(11);

        s.PageCount = (iLastYear - iFirstYear + 1) * 2;
        s.PageNo = 1;
        int m = 1;
        int year = iFirstYear;
        if (!source.open(db))
            fail(PRNERR_DATA, db.lastError());

        target.setFontName(kGothic);
        target.setFontSize(11);
        target.printAt(iLeft, iTop, QStringLiteral("年間タイマー"));
        target.setFontSize(9);
        target.printAt(iLeft + 300, iTop + 300, QStringLiteral("特定日一覧"));

        while (s.PageNo <= s.PageCount) {
            gsbPrintFileDateBlock(target, iTop, iRight, false);
            for (int i = 0; i < 6; ++i) {
                // Three months across and two down. Month 8 gives c = 7 % 3 = 1 and r = (7 / 3) %
                // 2 = 0, the middle of the upper row.
                const int c = (m - 1) % 3;
                const int r = ((m - 1) / 3) % 2;
                s.X = iLeft + c * u;
                s.Y = iTop + 600 + r * v;
                gsbPrintMonthCalendar(job, source, year, m);
                ++m;
            }
            s.X = iLeft;
            s.Y += s.to(10);
            s.CurrentText = QStringLiteral("※日付のみが表示されている日は、該当の曜日スケジュールが設定されています。");
            gfniPrintLabel(job, false, 0);
            // A year takes two pages, January to June and July to December, so m passes 12 only
            // after every second page.
            if (m > 12) {
                m = 1;
                ++year;
            }
            gsbPrintPageNumber(job, 9);
            target.newPage();
            s.X = 0;
            s.Y = 0;
            ++s.PageNo;
        }
        source.close();
        return finish(target);
    } catch (const PrintFailure &f) {
        // Also reached when the year check fails before the source was opened, so close() has to
        // cope with that.
        source.close();
        return abandon(target, f);
    }
}
