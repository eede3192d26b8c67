/*
 * Loads a module by its absolute path and looks up one symbol in it, writing why only on failure.
 */
#include "platform/ProgramModule.h"

#include <QFile>

#include <dlfcn.h>

namespace platform {

void *programModuleEntry(const QString &folder, const char *file, const char *entry, QString *why)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(file);
    if (!path.startsWith(QLatin1Char('/'))) {
        *why = QStringLiteral("path is not absolute: ") + path;
        return nullptr;
    }
    // RTLD_NOW makes unresolved functions fail here, with a reason, instead of at a later call.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *why = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    void *function = dlsym(handle, entry);
    if (!function)
        *why = path + QStringLiteral(" has no ") + QLatin1String(entry);
    // The handle stays open because the returned pointer leads into the module.
    return function;
}

} // namespace platform
