#pragma once

#include <QString>

// Start-up of the tally collector: its two single-instance locks, the checks of its program
// folder and device list, its messages and error report.
namespace collector {

inline const QString kAutoTitle = QStringLiteral("RUD-9286 集計ソフト");

// Takes the lock "RUD-9286Auto", then the one named after the user. True when another collector
// holds the first (or it could not be taken); the caller then ends silently.
bool gfnfCreateAutoMutexes();
void gsbReleaseAutoMutexes();
bool autoMutexesHeld();

// Each fatal finding shows its message, releases the locks and ends the program
// (platform::fatalExit); the two separator findings only warn.
void CheckEnvironment();
// False when IVRList.dat is damaged (after its message); a read-only file ends the program.
bool CheckIVRListDB();
// Removes the registration images the connections received (Work/Auto/Sock<n>Touroku.dat): they
// belong to one run of the program.
void removeConnectionImages();

void gsbShowAutoMessage(int code);
void gsbAutoDebugMsg(const QString &text);
// The collector's error report: with a text, "内部エラー" when fatal (and the text in debug mode);
// without, the debug box with number and description when fatal or in debug mode; fatal ends.
void gsbAutoErrorProc(const QString &text, bool fatal, int errorNumber = 0, const QString &description = QString());

} // namespace collector
