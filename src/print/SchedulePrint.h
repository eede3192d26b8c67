#pragma once

#include <QString>
#include <QVector>

namespace print {

class PrintSurface;
struct PrintJob;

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

// The layout of a schedule printout in progress (a part of its print job).
struct SchedulePrintState {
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

// The face every schedule printout draws in.
inline const QString kGothic = QStringLiteral("ＭＳ ゴシック");

// Each draws on the job's target with its schedule layout.
void gsbMeasureFonts(PrintJob &job);
void gsbLayoutColumns(PrintJob &job, int iSize);
void gsbPrintColumnHeads(PrintJob &job, int iSize);
void gsbPrintColumnCells(PrintJob &job, bool fLine);
int gfniPrintLabel(PrintJob &job, bool fUnderline, int iWidth);
void gsbPrintPageNumber(PrintJob &job, int iSize);

} // namespace print
