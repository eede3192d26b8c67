#pragma once

#include "platform/Result.h"
#include "print/mdlSpreadPrint.h"
#include "print/ui/PrinterModule.h"
#include "print/ui/frmSetPrinter.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QPrinter;
class QWidget;

namespace print {

// What a print button asks of the printer dialog. Margins in millimetres, 0 for the default.
struct PrintDialogOptions {
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    bool yearRange = false;
    QString objectCaption0;
    QString objectCaption1;
    bool marginEnabled = true;
    int orientation = ORIENT_PORTRAIT;
    bool showRangeObject = false;
};

// What the dialog gives back: margins in twips (left and top less the printer's unprintable
// offsets), the years and the chosen options.
struct PrintDialogResult {
    QString printerName;
    // The defaults (10, 15, 15, 15 mm) until the dialog fills them.
    int marginLeft = 567;
    int marginTop = 851;
    int marginRight = 851;
    int marginBottom = 851;
    int yearFrom = 0;
    int yearTo = 0;
    int rangeMode = 0;
    int printObject = 0;
};

// The installed printers. Tests install their own list and bind the chosen one to a PDF file.
struct PrinterCatalog {
    std::function<QList<PrinterEntry>()> printers;
    std::function<QString()> defaultPrinter;
    std::function<void(QPrinter &printer, const QString &name)> bind;
};
void setPrinterCatalog(PrinterCatalog catalog); // empty members: the system's
QList<PrinterEntry> installedPrinters();
// The dialog's entry that prints into a PDF file chosen when printing starts.
QString pdfPrinterName();

// Replaces the whole dialog (screen tests that are not about the dialog).
using PrintDialogHandler = std::function<bool(QPrinter &printer, const PrintDialogOptions &options, PrintDialogResult &result)>;
void setPrintDialogHandler(PrintDialogHandler handler);

// The unprintable offsets of a printer, in twips.
int physicalOffsetX(const QPrinter &printer);
int physicalOffsetY(const QPrinter &printer);

// The print-button sequence: the dialog, the data check, then the printout on the chosen printer
// (the system's default printer is never changed). Any failure of the printout shows message 201
// and ends that printout only. True when the printout ran to its end.
struct PrintRequest {
    PrintDialogOptions dialog;
    int checkKind = -1; // the data check's kind; -1 checks nothing
    std::function<platform::Status(PrintSurface &target, const PrintDialogResult &chosen)> print;
};
bool runPrint(const PrintRequest &request, QWidget *parent);

// A grid printout on a printer: the margins are the printer's page margins unless given.
bool printGrid(QPrinter &printer, const QString &header, const QStringList &heads, const QVector<QStringList> &rows,
               const QVector<int> &columnWidths, const GridPrintOptions &options = {});

} // namespace print

// Shows frmSetPrinter with the installed printers and the PDF entry (chosen first when the system
// has no printer); false when the user pressed 中止 or cancelled the PDF file's picker.
// The chosen printer is bound to printer whatever button closed the dialog.
bool gfniShowPrintDialog(QPrinter &printer, const print::PrintDialogOptions &options, print::PrintDialogResult &result,
                         QWidget *parent = nullptr);
// The device name of the system's default printer; empty when there is none.
QString gfnsGetDefaultPrinter();
