// Time-chart arithmetic and the mode and day colours.

#include "editors/daypattern/ScheduleChart.h"
#include "model/ScheduleTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Checks the chart's conversion between pointer position and minute of the day, and the colours
// given to mode and day codes. Two fixed geometries, one per orientation, feed the pointer tests:
// one compares results with a formula worked out again here, the other goes from pixel to minute
// to line and back. Expected colours are packed with red in the lowest byte.
constexpr unsigned rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// The editor's chart: 200 x 540 pixels less five, text "0" 12 px high, "00:00" 40 px wide.
const ChartGeometry kTall{200 * 15, 535 * 15, 12 * 15, 40 * 15, 15};
// The horizontal counterpart: its time axis spans 13500 - 600 = 12900 twips, about 8.96 per
// minute.
const ChartGeometry kWide{900 * 15, 100 * 15, 12 * 15, 40 * 15, 15};

struct MinuteCase {
    ChartGeometry g;
    int x, y;
    int minute;
};

TEST(ScheduleChart, minuteUnderPointer)
{
    // Vertical: v = (y - 75 - 90) / ((8025 - 180) / 1440); horizontal: v = (x - 300) / ((13500 - 600) / 1440).
    const MinuteCase cases[] = {
        {kTall, 0, 0, 0},                 // above the chart
        {kTall, 0, 165, 0},               // the 0:00 line, five pixels down
        {kTall, 0, 165 + 7845 / 2, 720},  // noon
        {kTall, 0, 165 + 7845, 1440},     // 24:00
        {kTall, 0, 99999, 1440},          // below the chart
        {kTall, 0, 165 + 2640, 485},      // 2640 / 5.448 = 484.6
        {kWide, 300, 0, 0},
        {kWide, 300 + 12900 / 2, 0, 720},
        {kWide, 99999, 0, 1440},
        {kWide, -50, 0, 0},
    };
    for (const MinuteCase &c : cases) {
        const double per = c.g.vertical() ? (c.g.H - c.g.TH) / 1440.0 : (c.g.W - c.g.TW) / 1440.0;
        // Half a label is kept free at each end of the axis; only the vertical chart also shifts
        // the pointer by five pixels, 75 twips.
        const double v = c.g.vertical() ? (c.y - 75 - c.g.TH / 2.0) / per : (c.x - c.g.TW / 2.0) / per;
        // Clamping comes before rounding, so positions off the chart give 0 or 1440.
        const int model = v < 0 ? 0 : v > 1440 ? 1440 : int(std::nearbyint(v));
        EXPECT_EQ(gfniGetChartMinute(c.g, c.x, c.y), model) << c.x << "," << c.y;
        // Checks the formula itself against the hand-written minute, so an error shared with the
        // tested function still shows.
        EXPECT_EQ(model, c.minute) << c.x << "," << c.y;
    }
}

TEST(ScheduleChart, everyPixelRoundTripsWithinAMinute)
{
    for (const ChartGeometry &g : {kTall, kWide}) {
        const int pixels = (g.vertical() ? g.H : g.W) / g.tpp;
        for (int p = 0; p <= pixels; ++p) {
            const int x = g.vertical() ? 0 : p * g.tpp;
            const int y = g.vertical() ? p * g.tpp : 0;
            const int m = gfniGetChartMinute(g, x, y);
            const ChartRect line = gsbGetChartLine(g, m);
            // Adding five pixels undoes the vertical pointer shift: minute 0 has its line at 90
            // and its pointer position at 165.
            const int back = g.vertical() ? gfniGetChartMinute(g, 0, line.Top + 5 * g.tpp) : gfniGetChartMinute(g, line.Left, 0);
            EXPECT_LE(std::abs(back - m), 1) << p;
        }
    }
}

TEST(ScheduleChart, linesAndSnapping)
{
    const ChartRect top = gsbGetChartLine(kTall, 0);
    EXPECT_EQ(top.Left, 30);
    EXPECT_EQ(top.Right, 3000 - 600 - 100);
    EXPECT_EQ(top.Top, 90);
    EXPECT_EQ(gsbGetChartLine(kTall, 1440).Bottom, 8025 - 90);
    const ChartRect w = gsbGetChartLine(kWide, 1440);
    EXPECT_EQ(w.Left, 13500 - 300);
    EXPECT_EQ(w.Top, 30 + 180 + 100);
    // Snapping cuts down to ten minutes instead of rounding: 718 gives 710, not 720.
    EXPECT_EQ(chartSnap(484), 480);
    EXPECT_EQ(chartSnap(718), 710);
    // Halves go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4.
    EXPECT_EQ(chartRound(2.5), 2);
    EXPECT_EQ(chartRound(3.5), 4);
}

TEST(ScheduleColours, modesAndDays)
{
    EXPECT_EQ(gfnlGetModeColor(32), rgb(255, 192, 128));
    // 33 directly follows a coloured code yet is white, so neighbouring codes don't share a colour
    // by default.
    EXPECT_EQ(gfnlGetModeColor(33), rgb(255, 255, 255));
    EXPECT_EQ(gfnlGetModeColor(0), rgb(255, 255, 255));
    EXPECT_EQ(gfnlGetModeColor(20), rgb(128, 255, 128));
    EXPECT_EQ(gfnlGetModeColor(49), rgb(255, 255, 128));
    EXPECT_EQ(gfnlGetModeColor(163), rgb(255, 192, 255));
    EXPECT_EQ(gfnlGetModeColor(176), rgb(192, 192, 255));
    EXPECT_EQ(gfnlGetModeColor(201), rgb(192, 255, 255));
    EXPECT_EQ(gfnlGetModeColor(255), rgb(255, 255, 255));
    EXPECT_EQ(gfnlGetModeKindColor(0), rgb(255, 255, 255));
    EXPECT_EQ(gfnlGetDayColor(0x40), rgb(255, 192, 192));
    EXPECT_EQ(gfnlGetDayColor(0x60), rgb(192, 255, 192));
    EXPECT_EQ(gfnlGetDayColor(0x00), rgb(192, 192, 255));
    EXPECT_EQ(gfnlGetDayColor(31), rgb(255, 255, 255));
    // Small numbers and flagged codes share colours: 8 matches 0x40, and 0x80 | 9 matches 0x60.
    EXPECT_EQ(gfnlGetDayColor(8), rgb(255, 192, 192));
    EXPECT_EQ(gfnlGetDayColor(0x80 | 9), rgb(192, 255, 192));
}

} // namespace
