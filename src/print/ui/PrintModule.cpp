// The print module: the printers through Qt's print support. Built as the programs' module and
// linked directly into tests.
#include "print/ui/PrinterModule.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace print {

namespace {

QPrinter *makePrinter() { return new QPrinter(QPrinter::HighResolution); }
// Deletes in the module what makePrinter created there, which is why the program hands the printer
// back.
void freePrinter(QPrinter *printer) { delete printer; }
// The conversion to the base class needs the full QPrinter type, which PrinterModule.h only
// declares.
QPagedPaintDevice *pagedDevice(QPrinter *printer) { return printer; }
void setPdfOutput(QPrinter *printer) { printer->setOutputFormat(QPrinter::PdfFormat); }
void setOutputFileName(QPrinter *printer, const QString &file) { printer->setOutputFileName(file); }
void setPrinterName(QPrinter *printer, const QString &name) { printer->setPrinterName(name); }
void setDocName(QPrinter *printer, const QString &name) { printer->setDocName(name); }
void setFullPage(QPrinter *printer, bool full) { printer->setFullPage(full); }

QList<std::pair<QString, QString>> availablePrinters()
{
    QList<std::pair<QString, QString>> list;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
        list.append({info.printerName(), info.location()});
    return list;
}

QString defaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

// Filled by position, so the order must be that of PrintModuleApi. setOutputFileName,
// setPrinterName and setDocName have the same signature, and swapping them would still compile.
const PrintModuleApi kApi{PRINT_MODULE_VERSION, makePrinter, freePrinter, pagedDevice, setPdfOutput, setOutputFileName,
                          setPrinterName, setDocName, setFullPage, availablePrinters, defaultPrinterName};

} // namespace

} // namespace print

// C linkage keeps the plain name that PRINT_MODULE_ENTRY looks up, and default visibility exports
// it. The table is static, so the caller does not free it.
extern "C" __attribute__((visibility("default"))) const print::PrintModuleApi *rudPrintModule() { return &print::kApi; }
