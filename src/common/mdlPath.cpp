/*
 * Shows file and folder pickers and applies the rules for paths and names. Each picker fills a
 * PickerRequest and hands it to the one installed handler, and an empty answer counts as a cancel.
 * The HEX and IVD pickers start in a folder read from the settings file and store the new folder
 * only once a file is accepted. The path and name checks work on the text alone and don't look at
 * the disk.
 */
#include "common/mdlPath.h"

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "platform/AppPath.h"
#include "platform/Cp932.h"
#include "platform/MsgBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace mb = platform::msgbox;

namespace {
common::PickerHandler &pickerHandler()
{
    // Built on first use, so a handler can be installed at any point of start-up. It is empty
    // until then.
    static common::PickerHandler h;
    return h;
}

// Without a handler the answer is empty, so callers see a cancel instead of a failed call.
QString runPicker(const common::PickerRequest &r) { return pickerHandler() ? pickerHandler()(r) : QString(); }

// The folder a picker last left in the settings file's section, while it still exists.
QString rememberedFolder(const QString &section)
{
    const QString app = platform::appPath();
    const QString folder = gfnsReadIni(kSettingFile, section, QStringLiteral("Path"), app);
    // A folder that was deleted or renamed since the last pick falls back to the program folder.
    return QFileInfo(folder).isDir() ? folder : app;
}

common::PickerRequest fileRequest(common::PickerRequest::Kind kind, QObject *owner, const QString &title, const QString &startFolder,
                                  const QString &description, const QString &pattern)
{
    common::PickerRequest r;
    r.kind = kind;
    r.title = title;
    r.startFolder = startFolder;
    r.filterDescription = description;
    r.filterPattern = pattern;
    r.owner = owner;
    return r;
}

QString folderOf(const QString &file)
{
    if (file.isEmpty())
        return QString();
    return QFileInfo(file).absolutePath();
}
} // namespace

namespace common {
void setPickerHandler(PickerHandler handler) { pickerHandler() = std::move(handler); }
} // namespace common

QString gfnsSelectSaveFile(QObject *owner, const QString &sTitle, const QString &sStartPath, const QString &sDescription,
                           const QString &sSuffix)
{
    common::PickerRequest r =
        fileRequest(common::PickerRequest::SaveFile, owner, sTitle, sStartPath, sDescription, QStringLiteral("*.") + sSuffix);
    r.defaultSuffix = sSuffix;
    // Each round ends in a cancel, an accepted name or another showing of the picker.
    for (;;) {
        QString chosen = runPicker(r);
        if (chosen.isEmpty())
            return QString();
        if (chosen.endsWith(QLatin1Char('.') + sSuffix, Qt::CaseInsensitive))
            return chosen; // the picker itself asked about an existing file of this name
        // The picker saw only the name as typed, so its own overwrite question did not cover the
        // completed one. With the suffix pdf, "report" becomes "report.pdf", and that file has to
        // be looked for here.
        chosen += QLatin1Char('.') + sSuffix;
        if (!QFileInfo::exists(chosen)
            || gfniShowMsg(QStringLiteral("%1 は既に存在します。\n上書きしますか？").arg(QFileInfo(chosen).fileName()), mb::YesNo | mb::Exclamation) == 6)
            return chosen;
        // Any answer but Yes (6) shows the picker again, now starting from the completed name.
        r.startFolder = chosen;
    }
}

QString gfnsSelectFolder(const QString &sTitle, QObject *owner, const QString &sStartFolder)
{
    common::PickerRequest r;
    r.kind = common::PickerRequest::Folder;
    r.title = sTitle;
    r.startFolder = sStartFolder;
    r.owner = owner;
    return runPicker(r);
}

QString gfnsSelectOpenFile(QObject *owner, const QString &sTitle, const QString &sStartFolder, const QString &sDescription,
                           const QString &sPattern)
{
    return runPicker(fileRequest(common::PickerRequest::OpenFile, owner, sTitle, sStartFolder, sDescription, sPattern));
}

QString gfnsSelectHexFile(QObject *owner, const QString &sTitle, QString &sFolder)
{
    const QString start = rememberedFolder(QStringLiteral("Program"));
    // The caller's variable holds the start folder while the picker is open. After a cancel it is
    // empty, not the start folder.
    sFolder = start;
    const QString chosen = runPicker(fileRequest(common::PickerRequest::OpenFile, owner, sTitle, start, QStringLiteral("HEXファイル(*.hex)"), QStringLiteral("*.hex")));
    sFolder = folderOf(chosen);
    // A cancel must not overwrite the remembered folder with an empty one.
    if (!chosen.isEmpty())
        gfnfWriteIni(kSettingFile, QStringLiteral("Program"), QStringLiteral("Path"), sFolder);
    return chosen;
}

QString gfnsSelectIVDFile(QObject *owner, QString &sTitle)
{
    // Without an application object the program's path comes from the system's link to the running
    // file. completeBaseName drops only the last suffix, so "tool.v2.bin" gives "tool.v2".
    if (sTitle.isEmpty()) {
        QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        if (exe.isEmpty())
            exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        sTitle = QFileInfo(exe).completeBaseName();
    }
    const QString chosen = runPicker(fileRequest(common::PickerRequest::OpenFile, owner, sTitle, rememberedFolder(QStringLiteral("IVDFolder")),
                                                     QStringLiteral("RUD-9286登録データ (*.ivd)"), QStringLiteral("*.ivd")));
    // Each refusal below returns before the settings are written, so a rejected file leaves the
    // remembered folder as it was.
    if (chosen.isEmpty())
        return QString();
    // A path is at most 511 bytes of code page 932.
    if (platform::cp932::byteLength(chosen) >= 512) {
        gfniShowMsg(QStringLiteral("パスを含めて256バイトを超えるファイル名は指定できません。"), mb::Exclamation);
        return QString();
    }
    // isFile is false for a folder as well as for a missing path.
    if (!QFileInfo(chosen).isFile()) {
        gfniShowMsg(QStringLiteral("存在しないファイルです。"), mb::Exclamation);
        return QString();
    }
    gfnfWriteIni(kSettingFile, QStringLiteral("IVDFolder"), QStringLiteral("Path"), folderOf(chosen));
    return chosen;
}

bool gfnfIsValidPath(const QString &sPath)
{
    // A leading "/" (the root) is passed over; every character after it is checked.
    const QString rest = sPath.startsWith(QLatin1Char('/')) ? sPath.mid(1) : sPath;
    static const QString forbidden = QStringLiteral("[]<>?:|*");
    for (const QChar c : rest)
        if (forbidden.contains(c))
            return false;
    return true;
}

// Counts UTF-16 units, not bytes: 180 full-width characters still pass.
bool gfnfIsPathLengthOK(const QString &sPath) { return sPath.size() <= 180; }

QString gfnsRemoveInvalidChars(const QString &sName)
{
    static const QString halfSet = QStringLiteral("[]:\\￥?/*");
    static const QString fullSet = QStringLiteral("［］：＼￥？／＊");
    QString s = sName;
    // Both sets are walked with one index, so they must keep the same length when a character is
    // added.
    for (int i = 0; i < halfSet.size(); ++i) {
        s.remove(halfSet.at(i));
        s.remove(fullSet.at(i));
    }
    const auto isQuote = [](QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); };
    // Quotes go last, so one that stood behind a removed character is caught too: "/'a'" becomes
    // "a". Quotes inside the name stay, and the result can be empty.
    while (!s.isEmpty() && isQuote(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && isQuote(s.back()))
        s.chop(1);
    return s;
}

QString gfnsAddBackslash(const QString &sPath)
{
    // An empty path becomes "/", the root.
    if (sPath.endsWith(QLatin1Char('/')))
        return sPath;
    return sPath + QLatin1Char('/');
}

QString gfnsGetAppPath() { return gfnsAddBackslash(platform::appPath()); }

void gsbShowHelp(const QString &, bool) {}

QString gfnsTourokuImagePath() { return platform::appFile(QStringLiteral("Work/") + kTourokuImageName); }
