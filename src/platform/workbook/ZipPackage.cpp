/*
 * Gives the program its zip readers, zip writers and deflaters through a table of functions. The
 * table is the linked one if setLinkedZipModule has stored one, otherwise the one loaded from the
 * program's folder. Each factory function returns null when there is no table.
 */
#include "platform/workbook/ZipPackage.h"

#include "platform/ProgramModule.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcZipModule, "rud.workbook.module")

namespace platform::xlsx {

namespace {

const ZipModuleApi *&linkedApi()
{
    static const ZipModuleApi *api = nullptr;
    return api;
}

const ZipModuleApi *api()
{
    if (const ZipModuleApi *linked = linkedApi())
        return linked;
    // Runs once, on the first call that finds no linked table. The result is kept even when it is
    // null, so a failed load is not tried again in this run.
    static const ZipModuleApi *const loaded = loadZipModule(QCoreApplication::applicationDirPath());
    return loaded;
}

} // namespace

void setLinkedZipModule(const ZipModuleApi *api) { linkedApi() = api; }

const ZipModuleApi *loadZipModule(const QString &folder)
{
    QString why;
    const auto entry =
        reinterpret_cast<ZipModuleEntry>(platform::programModuleEntry(folder, ZIP_MODULE_FILE, ZIP_MODULE_ENTRY, &why));
    if (!entry) {
        qCWarning(lcZipModule) << "zip module not loaded, no workbooks:" << why;
        return nullptr;
    }
    const ZipModuleApi *api = entry();
    // The version is compared before the function pointers are looked at, since a table of another
    // version may be laid out differently.
    if (!api || api->version != ZIP_MODULE_VERSION || !api->openReader || !api->createWriter || !api->createDeflater) {
        qCWarning(lcZipModule) << "zip module in" << folder << "does not match the program, no workbooks";
        return nullptr;
    }
    return api;
}

std::unique_ptr<ZipReader> openZip(const QString &path)
{
    const ZipModuleApi *module = api();
    return module ? module->openReader(path) : nullptr;
}

std::unique_ptr<ZipWriter> createZip(const QString &path)
{
    const ZipModuleApi *module = api();
    return module ? module->createWriter(path) : nullptr;
}

std::unique_ptr<PieceDeflater> createDeflater()
{
    const ZipModuleApi *module = api();
    return module ? module->createDeflater() : nullptr;
}

} // namespace platform::xlsx
