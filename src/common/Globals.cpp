/*
 * Defines the shared state and its start values. resetGlobals repeats those values by hand, so a
 * variable added here, or a changed default, needs the same change there.
 */
#include "common/Globals.h"

#include "platform/Database.h"

RunTimeError gErr;

// Replaces number and description together, so no part of an earlier error remains.
void raiseErr(int number, const QString &description) { gErr = RunTimeError{number, description}; }
void clearErr() { gErr = RunTimeError{}; }

QString gsWorkDatPath;
QString gsRegistDatPath;
bool gfDataChanged = false;
bool gfServiceMode = false;
bool gfDebugMode = false;
bool gfAutoSendTest = false;
int giAutoSendStarted = 0;
int giAutoSendDone = 0;
bool gfMsgBoxShowing = false;
bool gfMonitorRepeatTest = false;
bool gfRightHontai = true;
bool gfRightMonitor = true;
bool gfRightModemonitor = true;
bool gfRightShukei = true;
bool gfRightPCside = true;
bool gfRightMsg = true;
bool gfRightCard = true;
QString gsPCFileName;
QString gsIVRFileName;
QString gsLastUpdateTime;
QString gsIvdFilePath;
std::unique_ptr<platform::Database> gdbWork;

void resetGlobals()
{
    clearErr();
    gsWorkDatPath.clear();
    gsRegistDatPath.clear();
    gfDataChanged = gfServiceMode = gfDebugMode = gfMsgBoxShowing = false;
    gfMonitorRepeatTest = false;
    gfAutoSendTest = false;
    giAutoSendStarted = giAutoSendDone = 0;
    // The rights start as granted, so they go back to true, unlike the flags above.
    gfRightHontai = gfRightMonitor = gfRightModemonitor = gfRightShukei = gfRightPCside = gfRightMsg = gfRightCard = true;
    gsPCFileName.clear();
    gsIVRFileName.clear();
    gsLastUpdateTime.clear();
    gsIvdFilePath.clear();
    // Destroys the database object if one is held; pointers taken from it become invalid.
    gdbWork.reset();
}
