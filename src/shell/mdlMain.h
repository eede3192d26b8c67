#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "shell/EnvProbe.h"

namespace shell {
class StartupScreens;
}

// The start-up road of the configuration program. Each failed check shows its message and ends
// the program at once (platform::fatalExit). Returns true when the first screen is shown and the
// event loop should run; false when start-up stopped without a screen (broken device list).
bool Main(shell::StartupScreens &screens);

// The single-instance lock "RUD-9286PC": true when another copy holds it (heldElsewhere)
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

// The 24 tables of Regist.dat in the order of the check (Work.dat: the first 23).
QStringList registTables();

// The start-up's check of Regist.dat: it opens with the key and every table can be read.
struct RegistCheck {
    bool ok = false;
    int code = 0;
    QString error;
    // A master password is set (read on the same connection when the tables could be read).
    bool masterPassword = false;
    // What stands in the way when !ok: the file itself, the configured password, or a store cut
    // short whose journal could not be rolled back.
    enum class Fault { Broken, WrongPassword, JournalLeft };
    Fault fault = Fault::Broken;
    // A store cut short (killed, power lost) had left its journal, and the check rolled it back.
    bool rolledBack = false;
};
RegistCheck checkRegistTables(const QString &path, const QString &password);
// Whether a master password was set when the start-up checked Regist.dat (taken once; empty when
// it has not checked since).
std::optional<bool> takeMasterPasswordAtCheck();

} // namespace shell
