/*
 * Finds the printer functions, either linked in or loaded from the module, and wraps one printer
 * made through them. A failed load is logged and yields null, which a Printer turns into valid()
 * being false.
 */
#include "print/ui/PrinterModule.h"

#include "platform/ProgramModule.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPrintModule, "rud.print.module")

namespace print {

const PrintModuleApi *loadPrintModule(const QString &folder)
{
    QString why;
    const auto entry =
        reinterpret_cast<PrintModuleEntry>(platform::programModuleEntry(folder, PRINT_MODULE_FILE, PRINT_MODULE_ENTRY, &why));
    if (!entry) {
        qCWarning(lcPrintModule) << "print module not loaded, nothing can be printed:" << why;
        return nullptr;
    }
    const PrintModuleApi *api = entry();
    // The version is checked before any function pointer is used, since another version may lay
    // the table out differently.
    if (!api || api->version != PRINT_MODULE_VERSION) {
        qCWarning(lcPrintModule) << "print module in" << folder << "does not match the program, nothing can be printed";
        return nullptr;
    }
    return api;
}

const PrintModuleApi *printModule()
{
    if (linkedPrintModule)
        return linkedPrintModule;
    // Loaded at the first call and kept; a null result is kept too, so a failed load is not tried
    // again.
    static const PrintModuleApi *const loaded = loadPrintModule(QCoreApplication::applicationDirPath());
    return loaded;
}

Printer::Printer() : m_api(printModule())
{
    if (m_api)
        m_printer = m_api->makePrinter();
}

Printer::~Printer()
{
    if (m_printer)
        m_api->freePrinter(m_printer);
}

// This and the two setters below go through m_api unchecked, so they need valid() to be true.
QPagedPaintDevice &Printer::device() { return *m_api->pagedDevice(m_printer); }
void Printer::setDocName(const QString &name) { m_api->setDocName(m_printer, name); }
void Printer::setFullPage(bool full) { m_api->setFullPage(m_printer, full); }

} // namespace print
