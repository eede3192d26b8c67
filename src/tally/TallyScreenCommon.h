#pragma once

#include <QString>

class QLabel;
class QMenu;
class QWidget;

namespace tally {

// The tally book folder: PCSetting.ini [Syukei] SavePath, by default the program folder + "/集計ファイル".
QString savePathSetting();
void storeSavePath(const QString &path);

// The hidden Help menu with its F1 item, which calls the empty help procedure.
QMenu *makeHelpMenu(QWidget *owner);
// Text colours of the state lines: red, blue, black.
void setTextColour(QLabel *label, unsigned rgb);

class TotalClass;

// The box after a good run: "集計ファイルの作成が完了しました。", or nothing where the run made
// nothing (its raw files were in DAT already, which its own box has said).
QString completionText(const TotalClass &run);

// After a good run: the completion box, then the device's book folder opened on the desktop.
// The folder follows the builder's rule (an unnamed device's folder is its number). Where the
// desktop cannot open it, a box names the folder instead.
void openDeviceFolder(QWidget *owner, const QString &saveFolder, const QString &sourceName);

} // namespace tally
