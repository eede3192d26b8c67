#pragma once

#include <QString>
#include <QVector>

namespace print {

class PrintSurface;

// The layout engine both schedule printouts share: columns given as descriptions
// ("004R 登録": width in characters, alignment, title), font metrics of the gothic face measured
// on the printer, labels and the page number.
struct PrintColumn {
    int Width = 0;
    QString Title;
    int Left = 0;
    int Right = 0;
    int Centre = 0;
    int Align = 0; // 0 left, 1 right, 2 centre
    QString Text;
};

struct FontMetric {
    int CharWidth = 0;
    int LinePitch = 0;
    int HalfWidth = 0;
    int TextOffset = 0;
};

struct SchedulePrintState {
    PrintSurface *target = nullptr;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int PageWidth = 11907;
    int PageHeight = 16839;
    int BottomEdge = 0;
    int X = 0, Y = 0;
    QString CurrentText;
    int FontSize = 9;
    QVector<PrintColumn> Columns;
    int TotalWidth = 0;
    int TableRows = 0;
    FontMetric Metrics[12];
    int PageCount = 0;
    int PageNo = 0;

    int cw(int s) const { return Metrics[s].CharWidth; }
    int lp(int s) const { return Metrics[s].LinePitch; }
    int hw(int s) const { return Metrics[s].HalfWidth; }
    int to(int s) const { return Metrics[s].TextOffset; }
};

extern SchedulePrintState gtSchedulePrint;

// The face every schedule printout draws in.
inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");

void gsbMeasureFonts(PrintSurface &target);
void gsbLayoutColumns(int iSize);
void gsbPrintColumnHeads(int iSize);
void gsbPrintColumnCells(bool fLine);
int gfniPrintLabel(bool fUnderline, int iWidth);
void gsbPrintPageNumber(int iSize);

} // namespace print
