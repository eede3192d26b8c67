#pragma once

#include <QString>

#include <memory>

namespace platform {
class Database;
}

// Process-wide state of the configuration program. Each item is written by the routine that owns
// it; readers take it as it stands.

inline const QString kProgramTitle = QStringLiteral("RUD-9286データ入力ソフト");
inline const QString kSettingFile = QStringLiteral("PCSetting.ini");

// The run-time error being handled: routines that trap an error record it here so the error
// report and message 1000 can name it.
struct RunTimeError {
    int number = 0;
    QString description;
};
extern RunTimeError gErr;
void raiseErr(int number, const QString &description);
void clearErr();

constexpr int ERR_USER_ABORT = 32755;

extern QString gsWorkDatPath;
extern QString gsRegistDatPath;

extern bool gfDataChanged;
extern bool gfServiceMode;
extern bool gfDebugMode;
extern bool gfMsgBoxShowing;
// The edit menu's automatic write test (debug mode) runs: it opens the transfer screen for the
// default device again and again, and counts the writes it started; the transfer screen counts
// each link error instead of showing it.
extern bool gfAutoSendTest;
extern int giAutoSendStarted;
extern int giAutoSendDone;
// The monitor's repeat test (a hidden mode of the top screen) is on.
extern bool gfMonitorRepeatTest;

extern bool gfRightHontai;
extern bool gfRightMonitor;
extern bool gfRightModemonitor;
extern bool gfRightShukei;
extern bool gfRightPCside;
extern bool gfRightMsg;
extern bool gfRightCard;

extern QString gsPCFileName;
extern QString gsIVRFileName;
extern QString gsLastUpdateTime;
extern QString gsIvdFilePath;

// The working database handle shared by a screen and the routines it calls.
extern std::unique_ptr<platform::Database> gdbWork;

// Resets every item to its state at program start (tests use it between cases).
void resetGlobals();
