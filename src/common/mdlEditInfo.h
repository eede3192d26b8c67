#pragma once

#include <QString>

// EditInfoItem: the rows of tblSpare.
enum EditInfoItem : int {
    EDITINFO_PC_FILE_NAME = 0,
    EDITINFO_UPDATE_TIME = 1,
    EDITINFO_IVR_NAME = 2,
    EDITINFO_DATA_VERSION = 3,
};

// Edit information of the working data Work.dat; false after the error box when it cannot be opened.
bool gfnfLoadEditInfo(QString &sFileName, QString &sIVRName, QString &sUpdateTime);
// False when any of the three rows could not be written (then none is).
[[nodiscard]] bool gsbSaveEditInfo(const QString &sFileName, const QString &sIVRName, const QString &sUpdateTime);
// Device-side name of any data file; failures leave the name or the file as it was.
void gsbGetFileIVRName(const QString &sDBPath, QString &sIVRName);
[[nodiscard]] bool gsbSetFileIVRName(const QString &sDBPath, const QString &sIVRName);

// The working data has been written to a card or a device under the display name sIVRName: the
// completion box (when asked for), the name kept as the current one and in the edit information
// and in the saved copy of the data, and the data no longer counts as changed.
void gsbFinishDeviceWrite(const QString &sIVRName, bool fShowBox);

QString gfnsGetDataVersion(const QString &sDBPath);
// False (after the data-version message) when the file's major version is newer than this program.
bool gfnfCheckDataVersion(const QString &sDBPath);
// True when a version text (read from a card) is not acceptable; shows nothing.
bool gfnfIsBadDataVersion(const QString &sVersion);
bool gfnfIsBadDataVersion(const QString &sVersion, int majorVersion);

bool gfnfIsFolderWritable(const QString &sFolder);

// Rows that files made before the hook-cut and line-option settings lack; they work on gdbWork.
void gsbAddHookCutSetting();
void gsbAddOnHookSetting();
void gsbAddTelLineSetting();
// The data-file upgrade the top screen runs on gdbWork after opening a saved file.
void gsbUpgradeDataFile();
