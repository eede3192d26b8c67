#pragma once

#include <QString>

// Control of the automatic tally collector from the configuration program: start, close,
// is-running, the AfterEnd/State keys and the autostart entry.
enum AutoStatus { AUTOSTATUS_STOPPED = 0, AUTOSTATUS_WAITING = 1, AUTOSTATUS_COLLECTING = 2 };

inline const QString kAutoExeName = QStringLiteral("RUD-9286Auto");
// The collector's locks (machine-wide names, as every build has bound them): its own, and one named
// after the user it runs for.
inline const QString kAutoLockName = QStringLiteral("RUD-9286Auto");
inline QString autoUserLockName(const QString &user) { return user; }
inline const QString kAutoShortcutName = QStringLiteral("RUD-9286自動集計.desktop");

// The program folder + "/RUD-9286Auto"
QString gfnsAutoProgramPath();
// Starts the program detached, in the program folder; false when it could not be started.
// pid (if given) receives the started process.
bool gsbStartProgram(const QString &path, qint64 *pid = nullptr);

// Why the collector did not start.
enum class AutoStartResult { Started, Missing, NotExecutable, EndedAtOnce };
// Starts the collector of the program folder and waits until it holds its lock (started) or
// ends without it (ended at once); a collector still busy at the bound counts as started.
AutoStartResult gfniStartAutoProgram(int boundMs = 10000);
// The operator's message for a collector that did not start (empty for Started).
QString gfnsAutoStartFailureText(AutoStartResult result);
// Asks the process of this user running the executable at path (exact, case-sensitive) to quit;
// true when one was found. Waits a short while for it to end.
bool gfnfCloseProgram(const QString &path);
bool gfnfIsAutoRunning(bool *sameUser);
QString gfnsGetUserName();
int gfniMsgAutoBusy(int code);
long gfnlGetAutoState();
void gsbSetAutoAfterEnd(bool afterEnd);
bool gfnfGetAutoAfterEnd();
AutoStatus gfniGetAutoStatus();
// The folders of the user's desktop the program writes to.
enum class SpecialFolder { Autostart };
// The autostart folder ($XDG_CONFIG_HOME/autostart).
QString gfnsGetSpecialFolder(SpecialFolder folder);
bool gsbMakeShortcut(const QString &folder, const QString &targetPath, const QString &linkFileName);
void gsbCreateAutoShortcut();
void gsbDeleteAutoShortcut();
