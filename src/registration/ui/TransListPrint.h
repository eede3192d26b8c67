#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QPrinter;
class QWidget;

// Print services the destination list printout needs (printer dialog behind a seam, page header,
// grid printing), kept here until the shared print routines exist.
namespace registration::ui {

// Page margins in millimetres; 0 on entry means the defaults 10, 15, 15, 15.
struct PrintMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The printer dialog: sets up the printer and margins; false when the user did not confirm.
// Tests replace it (for example with one that prints to a PDF file).
using PrintDialogHandler = std::function<bool(QPrinter &printer, PrintMargins &margins)>;
void setPrintDialogHandler(PrintDialogHandler handler);
bool gfniShowPrintDialog(QPrinter &printer, PrintMargins &margins, QWidget *parent);

// The page header of a grid printout: the title in 11 points, then at the right in 9 points the
// file name line (when asked) and the print date, then the extra text.
struct SpreadPrintHeader {
    QString title;
    QString fileLine;
    QString dateLine;
    QString extra;
};
SpreadPrintHeader gsbSetSpreadPrintHeader(const QString &title, bool withFileName, const QString &extra);

// Prints a grid (column heads, then rows of cells) with the header on every page. False when the
// printer could not be started.
bool printGrid(QPrinter &printer, const SpreadPrintHeader &header, const QStringList &heads, const QVector<QStringList> &rows,
               const QVector<int> &columnWidths);

} // namespace registration::ui
