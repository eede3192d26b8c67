#pragma once

#include <QString>

namespace platform {

// The program folder: the folder of the running executable, without a trailing "/".
// RUD9286_APP_PATH or setAppPath() put it elsewhere (tests, packaging).
QString appPath();
void setAppPath(const QString &path);
// Joins a name below the program folder.
QString appFile(const QString &relative);

} // namespace platform
