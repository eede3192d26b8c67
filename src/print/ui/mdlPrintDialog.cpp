/*
 * Takes a printout from the button press to its end. runPrint makes a printer, has
 * gfniShowPrintDialog fill in the user's choices and bind the chosen device, checks the data, sets
 * up an A4 page and hands a surface to the request's print function. The printer catalog and
 * dialog handler are kept in function-local statics; where one is empty, the print module or the
 * real dialog does the work. A printer has to be bound before its offsets are read, because they
 * come from its own page layout.
 */
#include "print/ui/mdlPrintDialog.h"

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "platform/Clock.h"
#include "print/ui/PrinterModule.h"
#include "registration/mdlPrintCheck.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPagedPaintDevice>

Q_LOGGING_CATEGORY(lcPrint, "rud.print")

namespace print {

namespace {

PrinterCatalog &catalog()
{
    static PrinterCatalog c;
    return c;
}

PrintDialogHandler &dialogHandler()
{
    static PrintDialogHandler h;
    return h;
}

// Printers are made by the print module, so it is there whenever a printer is.
QPagedPaintDevice &deviceOf(const QPrinter &printer) { return *printModule()->pagedDevice(const_cast<QPrinter *>(&printer)); }

// A point is 20 twips, so a minimum margin of 12 points gives 240. The layout is a copy, and
// changing its units leaves the printer as it was.
int minimumMarginTwips(const QPrinter &printer, bool horizontal)
{
    QPageLayout layout = deviceOf(printer).pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF m = layout.minimumMargins();
    return roundEven((horizontal ? m.left() : m.top()) * 20);
}

// Beside the system's printers the dialog always offers printing into a PDF file, so every
// printout works on a machine without a printer.
const QString kPdfPrinterName = QStringLiteral("PDFファイルに出力");

void bindPrinter(QPrinter &printer, const QString &name)
{
    // The PDF entry is tested before the catalog, so an installed bind function is not called for
    // it.
    if (name == kPdfPrinterName) {
        printModule()->setPdfOutput(&printer);
        return;
    }
    if (catalog().bind)
        catalog().bind(printer, name);
    else
        printModule()->setPrinterName(&printer, name);
}

} // namespace

void setPrinterCatalog(PrinterCatalog c) { catalog() = std::move(c); }

QString pdfPrinterName() { return kPdfPrinterName; }

QList<PrinterEntry> installedPrinters()
{
    // A list from an installed catalog is final: when it is empty, the system's printers are not
    // added.
    if (catalog().printers)
        return catalog().printers();
    QList<PrinterEntry> list;
    if (const PrintModuleApi *module = printModule())
        for (const auto &[name, location] : module->availablePrinters())
            list.append(PrinterEntry{name, location});
    return list;
}

// An empty handler brings the real dialog back.
void setPrintDialogHandler(PrintDialogHandler handler) { dialogHandler() = std::move(handler); }

int physicalOffsetX(const QPrinter &printer) { return minimumMarginTwips(printer, true); }
int physicalOffsetY(const QPrinter &printer) { return minimumMarginTwips(printer, false); }

bool runPrint(const PrintRequest &request, QWidget *parent)
{
    Printer printer;
    if (!printer.valid()) {
        gfniMsgBox(201);
        return false;
    }
    PrintDialogResult chosen;
    // A cancelled dialog ends quietly, without message 201.
    if (!gfniShowPrintDialog(printer.printer(), request.dialog, chosen, parent))
        return false;
    // Kind 0 is a real check; only negative kinds skip it.
    if (request.checkKind >= 0 && !gfnfCheckPrintData(request.checkKind))
        return false;
    printer.setDocName(kProgramTitle);
    printer.setFullPage(true);
    printer.device().setPageSize(QPageSize(QPageSize::A4));
    printer.device().setPageOrientation(request.dialog.orientation == ORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Size and orientation are set before this, since the offsets are read from the page layout in
    // force.
    PainterSurface surface(printer.device(), physicalOffsetX(printer.printer()), physicalOffsetY(printer.printer()));
    const platform::Status status = request.print(surface, chosen);
    if (status)
        return true;
    qCWarning(lcPrint) << "printout ended:" << status.error().code << status.error().detail;
    gfniMsgBox(201);
    return false;
}

bool printGrid(QPrinter &printer, const QString &header, const QStringList &heads, const QVector<QStringList> &rows,
               const QVector<int> &columnWidths, const GridPrintOptions &options)
{
    GridPrintOptions o = options;
    // Without given margins both margins and orientation follow the printer's layout, replacing
    // options.orientation; with given margins the caller's orientation stands. A 36 point margin
    // becomes 720 twips; qint16 holds up to 32767, about 578 mm.
    if (!o.margins) {
        QPageLayout layout = deviceOf(printer).pageLayout();
        layout.setUnits(QPageLayout::Point);
        const QMarginsF m = layout.margins();
        o.margins = PrintMargin{qint16(roundEven(m.left() * 20)), qint16(roundEven(m.top() * 20)), qint16(roundEven(m.right() * 20)),
                                qint16(roundEven(m.bottom() * 20))};
        o.orientation = layout.orientation() == QPageLayout::Landscape ? ORIENT_LANDSCAPE : ORIENT_PORTRAIT;
    }
    printModule()->setFullPage(&printer, true);
    PainterSurface surface(deviceOf(printer), physicalOffsetX(printer), physicalOffsetY(printer));
    return print::printGrid(surface, header, heads, rows, columnWidths, o);
}

} // namespace print

QString gfnsGetDefaultPrinter()
{
    if (print::catalog().defaultPrinter)
        return print::catalog().defaultPrinter();
    const print::PrintModuleApi *module = print::printModule();
    return module ? module->defaultPrinterName() : QString();
}

bool gfniShowPrintDialog(QPrinter &printer, const print::PrintDialogOptions &options, print::PrintDialogResult &result, QWidget *parent)
{
    using namespace print;
    // The handler takes over everything below, including binding the printer and filling result.
    if (dialogHandler())
        return dialogHandler()(printer, options, result);
    QList<PrinterEntry> printers = installedPrinters();
    // Without any system printer the PDF file is the printer chosen first.
    const QString defaultPrinter = printers.isEmpty() ? kPdfPrinterName : gfnsGetDefaultPrinter();
    // Added only after the isEmpty test above, which would otherwise never find the list empty.
    printers.append(PrinterEntry{kPdfPrinterName, QStringLiteral("PDFファイル")});
    // 0 stands for the default, so a caller cannot ask for a margin of 0 mm through the options.
    const auto orDefault = [](int mm, int def) { return mm == 0 ? def : mm; };
    frmSetPrinter dialog(printers, defaultPrinter, parent);
    dialog.setYearRangeEnabled(options.yearRange);
    dialog.setObjectCaptions(options.objectCaption0, options.objectCaption1);
    dialog.setMarginsEnabled(options.marginEnabled);
    dialog.setMargins(orDefault(options.marginLeft, 10), orDefault(options.marginTop, 15), orDefault(options.marginRight, 15),
                      orDefault(options.marginBottom, 15));
    dialog.setOrientationText(options.orientation);
    dialog.setRangeObjectShown(options.showRangeObject);
    dialog.exec();

    result.printerName = dialog.selectedPrinter();
    // Binding comes before the margins, because the offsets subtracted below belong to the chosen
    // printer.
    bindPrinter(printer, result.printerName);
    const auto twips = [](int mm) { return double(mm) * TWIPS_PER_MM; };
    // With an offset of 240 twips, a left margin of 10 mm (567 twips) gives 327. A margin smaller
    // than the offset gives a negative value. Right and bottom are not reduced.
    result.marginLeft = roundEven(twips(dialog.margin(0)) - physicalOffsetX(printer));
    result.marginTop = roundEven(twips(dialog.margin(1)) - physicalOffsetY(printer));
    result.marginRight = roundEven(twips(dialog.margin(2)));
    result.marginBottom = roundEven(twips(dialog.margin(3)));
    // List indexes count from the current year: in 2024, index 2 means 2026. Without a year range,
    // yearFrom and yearTo keep what the caller had in them.
    if (options.yearRange) {
        const int year = platform::now().date().year();
        result.yearFrom = year + dialog.yearIndex(0);
        result.yearTo = year + dialog.yearIndex(1);
    }
    result.printObject = dialog.printObject();
    result.rangeMode = dialog.rangeMode();
    // Tested only now, so result holds the dialog's last state even after a cancel.
    if (!dialog.DialogResult)
        return false;
    // The file is asked for once printing is confirmed; leaving the picker without a name counts
    // as a cancel.
    if (result.printerName == kPdfPrinterName) {
        const QString file = gfnsSelectSaveFile(parent, kPdfPrinterName, QDir::homePath(), QStringLiteral("PDFファイル (*.pdf)"),
                                                QStringLiteral("pdf"));
        if (file.isEmpty())
            return false;
        printModule()->setOutputFileName(&printer, file);
    }
    return true;
}
