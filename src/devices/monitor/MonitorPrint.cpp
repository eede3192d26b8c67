/*
 * Lays out and prints the monitor's eight counters as a ruled table on a grid of character-wide
 * columns and point-high rows, both turned into twips. printCounters hands runPrint a callback;
 * the callback gathers names, values, alarm shading and conditions into a CounterPage, and
 * drawCounterPage paints it without reading the monitor itself. Ending the document is left to the
 * callback, not to the drawing.
 */
#include "devices/monitor/MonitorPrint.h"

#include "common/mdlIni.h"
#include "devices/frmMonitor.h"
#include "devices/monitor/MonitorLogic.h"
#include "print/PrintSurface.h"
#include "print/ui/mdlPrintDialog.h"

#include <QLabel>
#include <QPointer>

namespace devices::monitor {

namespace {
// Column widths in characters and one character in twips.
constexpr std::array<double, 7> kCols{13.25, 5.5, 5.75, 7.37, 22, 18.75, 13.5};
constexpr double kCharTwips = 120;
const QColor kShade(192, 192, 192);

// Columns count from 1, so column 1 starts at the margin itself and column 3 at margin + (13.25 +
// 5.5) x 120 = margin + 2250. Asking for column 7 gives the right edge of column 6.
double colLeft(int col, int marginLeft)
{
    double x = marginLeft;
    for (int c = 1; c < col; ++c)
        x += kCols[static_cast<size_t>(c - 1)] * kCharTwips;
    return x;
}
} // namespace

void drawCounterPage(print::PrintSurface &p, const CounterPage &page, int marginLeft, int marginTop)
{
    // Row heights in points, rows 1-17 (row 15 standard).
    const std::array<double, 18> heights{0, 28.64, 18.38, 19.09, 18.38, 15.75, 14.25, 25.5, 25.5, 25.5,
                                         25.5, 25.5, 25.5, 25.5, 25.5, 13.5, 9.55, 13.5};
    // Rows also count from 1; top[r + 1] is the bottom of row r, which is why there are 19 slots
    // for 17 rows. A point is 20 twips, so row 2 starts 572.8 below the margin.
    std::array<double, 19> top{};
    top[1] = marginTop;
    for (int r = 1; r <= 17; ++r)
        top[static_cast<size_t>(r + 1)] = top[static_cast<size_t>(r)] + heights[static_cast<size_t>(r)] * 20;
    auto rowTop = [&](int r) { return top[static_cast<size_t>(r)]; };
    auto textIn = [&](int col, int row, const QString &text, double size, bool right = false, double width = 0) {
        // The size is set before anything is measured, because the height and width used for
        // centring and right alignment depend on it.
        p.setFontSize(size);
        const double h = p.textHeight(text);
        const double y = rowTop(row) + (heights[static_cast<size_t>(row)] * 20 - h) / 2;
        double x = colLeft(col, marginLeft) + 30;
        if (right)
            x = colLeft(col, marginLeft) + width - p.textWidth(text) - 30;
        p.printAt(x, y, text);
    };
    p.setFontName(QStringLiteral("ＭＳ Ｐゴシック"));
    textIn(1, 1, QStringLiteral("件数モニター"), 14.25);
    textIn(1, 2, QStringLiteral("モニター期間："), 12);
    textIn(3, 2, page.period, 12);
    textIn(1, 3, QStringLiteral("装置番号："), 12);
    textIn(3, 3, page.ivrNo, 12);
    textIn(1, 4, QStringLiteral("装置名："), 12);
    textIn(3, 4, page.ivrName, 12);
    // Shading goes down before the texts so that it does not cover them. It spans columns 2 to 5,
    // name and value, and leaves the condition column plain.
    for (int k = 0; k < 8; ++k) {
        const int row = 7 + k;
        if (page.shaded[static_cast<size_t>(k)])
            p.fillBox(colLeft(2, marginLeft), rowTop(row), colLeft(6, marginLeft), rowTop(row + 1), kShade);
    }
    textIn(3, 6, QStringLiteral("　表示名"), 11.25);
    textIn(5, 6, QStringLiteral("件数"), 11.25);
    textIn(6, 6, QStringLiteral("お知らせ条件"), 11.25);
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<size_t>(k);
        const int row = 7 + k;
        textIn(2, row, QStringLiteral(" ") + page.names[i] + QString(8, QChar(0x3000)), 14.25);
        textIn(5, row, page.values[i] + QLatin1Char(' '), 14.25, true, kCols[4] * kCharTwips);
        textIn(6, row, page.conditions[i] + QLatin1Char(' '), 14.25, true, kCols[5] * kCharTwips);
    }
    // Rules: the top of the table, a line under every row, four verticals.
    const double x1 = colLeft(2, marginLeft), x2 = colLeft(7, marginLeft);
    p.drawLine(x1, rowTop(6), x2, rowTop(6));
    for (int r = 6; r <= 14; ++r)
        p.drawLine(x1, rowTop(r + 1), x2, rowTop(r + 1));
    for (int c : {2, 5, 6, 7})
        p.drawLine(colLeft(c, marginLeft), rowTop(6), colLeft(c, marginLeft), rowTop(15));
    // The key to the shading.
    p.fillBox(colLeft(3, marginLeft), rowTop(17), colLeft(4, marginLeft), rowTop(18), kShade);
    textIn(2, 17, QStringLiteral("※"), 9, true, kCols[1] * kCharTwips);
    textIn(4, 17, QStringLiteral("：お知らせ条件を満たしている項目です。"), 9);
}

void printCounters(frmMonitor *monitor)
{
    // Should the form be deleted before the callback runs, the guarded pointer turns null. A form
    // that is gone or closed prints nothing and counts as success.
    const QPointer<frmMonitor> m(monitor);
    print::PrintRequest request;
    request.print = [m](print::PrintSurface &target, const print::PrintDialogResult &chosen) -> platform::Status {
        if (!m || m->MonitorClosed)
            return {};
        CounterPage page;
        page.period = m->periodText();
        page.ivrNo = m->findChild<QLabel *>(QStringLiteral("lblIVRNo"))->text();
        page.ivrName = m->findChild<QLabel *>(QStringLiteral("lblIVRName"))->text();
        // Names and conditions are read from the settings file at print time, while values and
        // shading come from the live form.
        const MonitorSettings s = MonitorSettings::load([](const QString &key, const QString &def) {
            return gfnsReadIni(QStringLiteral("PCSetting.ini"), QStringLiteral("Monitor"), key, def);
        });
        const auto values = m->counterTexts();
        for (int k = 0; k < kItemCount; ++k) {
            const auto i = static_cast<size_t>(k);
            page.names[i] = s.itemName[i];
            page.values[i] = values[i];
            page.conditions[i] = printConditionText(k, s.thresholds(), s.zyoukenText[i]);
            page.shaded[i] = m->alarmOn()[i];
        }
        drawCounterPage(target, page, chosen.marginLeft, chosen.marginTop);
        if (!target.endDoc())
            return platform::makeError(print::PRNERR_PRINTER, QStringLiteral("printer error"));
        return {};
    };
    print::runPrint(request, monitor);
}

} // namespace devices::monitor
