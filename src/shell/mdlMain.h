#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace shell {
class StartupScreens;
}

// The start-up road of the configuration program. Each failed check shows its message and ends
// the program at once (platform::fatalExit). Returns true when the first screen is shown and the
// event loop should run; false when start-up stopped without a screen (broken device list).
bool Main(shell::StartupScreens &screens);

// The single-instance lock "Global\RUD-9286PC": true when another copy holds it (heldElsewhere)
// or it cannot be made (the caller then ends); false when this process is the first.
bool gfnfCreateAppMutex(bool *heldElsewhere = nullptr);
void gsbReleaseAppMutex();
bool appMutexHeld();

void msbCheckEnvironment();
// "" when XLFormat/<name> exists, else the message naming it.
QString mfnsCheckTemplate(const QString &templateName);
bool mfnfCheckWorkDB();
bool mfnfCheckIVRListDB();

namespace shell {

constexpr qint64 ENV_MIN_FREE_BYTES = 50;

// The 30 workbook templates every start checks, in the order of the check.
QStringList startupCheckTemplates();
// The 24 tables of Regist.dat in the order of the check (Work.dat: the first 23).
QStringList registTables();

// Free bytes of the file system holding a folder; -1 when it cannot be asked. Tests replace it.
using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
void setFreeSpaceProbe(FreeSpaceProbe probe); // empty: statvfs again

// The regional date and time separators as the locale formats them.
QChar dateSeparator();
QChar timeSeparator();

} // namespace shell
