#pragma once

// The arithmetic of the 24-hour time chart: where a minute is drawn and which minute lies under
// the pointer. All measures are twips of the chart's picture.

struct ChartRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

struct ChartGeometry {
    int W = 0;   // inner width
    int H = 0;   // inner height less five pixels
    int TH = 0;  // height of "0"
    int TW = 0;  // width of "00:00"
    int tpp = 15; // twips per pixel
    bool vertical() const { return H > W; }
};

// Whole number, halves to the even one.
int chartRound(double v);
// The line of minute t (0-1440).
ChartRect gsbGetChartLine(const ChartGeometry &g, int t);
// The minute under a pointer position, 0-1440; on a vertical chart a pointer five pixels below a
// minute's line gives that minute.
int gfniGetChartMinute(const ChartGeometry &g, int x, int y);
// Cut down to a multiple of 10.
inline int chartSnap(int minute) { return minute / 10 * 10; }
