#pragma once

#include <QString>

namespace platform {

// The entry function of a module in the program's folder, or null with the reason in `why`. The
// folder must be absolute: a module is never looked up along the library search path.
void *programModuleEntry(const QString &folder, const char *file, const char *entry, QString *why);

} // namespace platform
