/*
 * Converts between minutes of the day and twip positions on a 24-hour chart, in both directions
 * and for both orientations.
 */
#include "editors/daypattern/ScheduleChart.h"

#include <cmath>

int chartRound(double v) { return int(std::nearbyint(v)); }

ChartRect gsbGetChartLine(const ChartGeometry &g, int t)
{
    ChartRect r;
    if (g.vertical()) {
        r.Left = 2 * g.tpp;
        r.Right = g.W - g.TW - 100;
        r.Top = r.Bottom = chartRound(t * double(g.H - g.TH) / 1440.0 + g.TH / 2.0);
    } else {
        r.Top = 2 * g.tpp + g.TH + 100;
        r.Bottom = g.H - 3 * g.tpp;
        r.Left = r.Right = chartRound(t * double(g.W - g.TW) / 1440.0 + g.TW / 2.0);
    }
    return r;
}

// Inverts gsbGetChartLine, then clamps: a pointer beyond either end of the bar gives 0 or 1440
// instead of a minute outside the day.
int gfniGetChartMinute(const ChartGeometry &g, int x, int y)
{
    double v;
    if (g.vertical())
        v = (y - 5.0 * g.tpp - g.TH / 2.0) / (double(g.H - g.TH) / 1440.0);
    else
        v = (x - g.TW / 2.0) / (double(g.W - g.TW) / 1440.0);
    const int m = chartRound(v);
    return m < 0 ? 0 : m > 1440 ? 1440 : m;
}
