#pragma once

#include <QList>
#include <QString>

#include <utility>

class QPagedPaintDevice;
class QPrinter;

namespace print {

// The printers (Qt's print support, with the CUPS libraries behind it) live in a module beside the
// programs, loaded at the first print button: most sessions never print. The program works on the
// printer through these functions; the printer dialog, the checks and the drawing stay with it.
struct PrintModuleApi {
    int version;
    QPrinter *(*makePrinter)(); // high resolution
    void (*freePrinter)(QPrinter *printer);
    QPagedPaintDevice *(*pagedDevice)(QPrinter *printer);
    void (*setPdfOutput)(QPrinter *printer);
    void (*setOutputFileName)(QPrinter *printer, const QString &file);
    void (*setPrinterName)(QPrinter *printer, const QString &name);
    void (*setDocName)(QPrinter *printer, const QString &name);
    void (*setFullPage)(QPrinter *printer, bool full);
    QList<std::pair<QString, QString>> (*availablePrinters)(); // name, location
    QString (*defaultPrinterName)();
};
constexpr int PRINT_MODULE_VERSION = 1;
constexpr const char *PRINT_MODULE_FILE = "libRUDPrint.so";
constexpr const char *PRINT_MODULE_ENTRY = "rudPrintModule";
using PrintModuleEntry = const PrintModuleApi *(*)();

// Programs with the printer code linked in (tests, tools) set this instead of loading the module.
inline const PrintModuleApi *linkedPrintModule = nullptr;
// The linked code or the module in the program's folder; null (logged) when neither is there.
const PrintModuleApi *printModule();
// The module in that folder (absolute), or null (logged) when it is missing or does not match.
const PrintModuleApi *loadPrintModule(const QString &folder);

// A printer made by the module, for the printer dialog and a printout.
class Printer {
public:
    Printer();
    ~Printer();
    Printer(const Printer &) = delete;
    Printer &operator=(const Printer &) = delete;
    // False when the module could not be loaded: nothing can be printed.
    bool valid() const { return m_printer != nullptr; }
    QPrinter &printer() { return *m_printer; }
    QPagedPaintDevice &device();
    void setDocName(const QString &name);
    void setFullPage(bool full);

private:
    const PrintModuleApi *m_api;
    QPrinter *m_printer = nullptr;
};

} // namespace print
