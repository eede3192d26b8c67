#pragma once

#include <QString>

#include <functional>

class QObject;

namespace common {

// A folder or file picker as the pickers below ask for it; the handler returns the chosen path or
// an empty text when the user cancels. The screen library installs the Qt dialogs; tests answer.
struct PickerRequest {
    enum Kind { Folder, OpenFile, SaveFile } kind = Folder;
    QString title;
    QString startFolder;
    QString filterDescription; // "HEXファイル(*.hex)"
    QString filterPattern;     // "*.hex"
    QString defaultSuffix;     // SaveFile: added to a name typed without it, "pdf"
    QObject *owner = nullptr;
};
using PickerHandler = std::function<QString(const PickerRequest &)>;
void setPickerHandler(PickerHandler handler);

} // namespace common

// Folder picker opening at sStartFolder; empty on cancel.
QString gfnsSelectFolder(const QString &sTitle, QObject *owner, const QString &sStartFolder);
// A save picker for a file ending in "." + suffix; a name chosen without it gets it, and a file
// of that full name that already exists is asked about first (No shows the picker again). Empty
// on cancel.
QString gfnsSelectSaveFile(QObject *owner, const QString &sTitle, const QString &sStartPath, const QString &sDescription,
                           const QString &sSuffix);
// An open picker for one kind of file, starting in sStartFolder; empty on cancel.
QString gfnsSelectOpenFile(QObject *owner, const QString &sTitle, const QString &sStartFolder, const QString &sDescription,
                           const QString &sPattern);
// HEX picker remembering its folder in [Program] Path; sFolder receives the chosen file's folder.
QString gfnsSelectHexFile(QObject *owner, const QString &sTitle, QString &sFolder);
// Registration-data picker remembering its folder in [IVDFolder] Path; an empty title becomes the
// program file's name, also in the caller's variable.
QString gfnsSelectIVDFile(QObject *owner, QString &sTitle);

// Path rules. The character check passes over a path's leading "/" (the root) and looks at the rest.
bool gfnfIsValidPath(const QString &sPath);
bool gfnfIsPathLengthOK(const QString &sPath);
QString gfnsRemoveInvalidChars(const QString &sName);
// The path ending in exactly one separator "/" (the name is the system's own).
QString gfnsAddBackslash(const QString &sPath);
QString gfnsGetAppPath();
// The registration image as it travels to and from a card, a device or a modem: its file name,
// and the one path it has under the program folder (Work/Touroku.dat).
inline const QString kTourokuImageName = QStringLiteral("Touroku.dat");
QString gfnsTourokuImagePath();
// There is no help file; every help button calls this and nothing is shown.
void gsbShowHelp(const QString &sTopic, bool fFlag);
