#pragma once

#include "print/PrintSurface.h"
#include "print/mdlPrintFrame.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The page header of a grid printout, in the grid's header markup: /fz"N" sets the font size,
// /r right-aligns the rest of the line, /n starts a new line.
QString gsbSetSpreadPrintHeader(const QString &sTitle, bool fFileName, const QString &sExtra);

namespace print {

struct GridPrintOptions {
    PrintOrientation orientation = ORIENT_PORTRAIT;
    // Margins in twips; without them the printer's own page margins count.
    std::optional<PrintMargin> margins;
    bool border = true;
    bool gridLines = true;
    bool columnHeaders = true;
};

// One line of a parsed header: the left part and the right-aligned part, each with its size.
struct HeaderLine {
    QString left;
    double leftSize = 9;
    QString right;
    double rightSize = 9;
};
QVector<HeaderLine> parseSpreadHeader(const QString &markup);
// Draws a parsed header between left and right from top; returns where the page's rows start.
double drawSpreadHeader(PrintSurface &target, const QVector<HeaderLine> &lines, double left, double right, double top);

// Prints a grid: the header on every page, then the column heads and the rows, breaking pages
// where the rows reach the bottom margin. Column widths are relative. False on a printer error.
bool printGrid(PrintSurface &target, const QString &header, const QStringList &heads, const QVector<QStringList> &rows,
               const QVector<int> &columnWidths, const GridPrintOptions &options = {});

} // namespace print
