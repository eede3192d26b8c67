/*
 * Guards the collector's start-up and carries its messages. main takes the locks first, then runs
 * CheckEnvironment and CheckIVRListDB before it builds the device list and the window. A finding
 * that must stop the program goes through endWithMessage, which does not return, so each later
 * check can rely on the earlier ones having passed. The two locks live in function-local holders
 * shared by the acquire, release and query functions; an empty holder means the lock is not held.
 */
#include "collector/mdlMainModule.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <memory>

#include "collector/AutoRun.h"
#include "common/Globals.h"
#include "common/mdlPath.h"
#include "common/mdlMsgTables.h"
#include "platform/AppPath.h"
#include "platform/Fatal.h"
#include "platform/InstanceLock.h"
#include "platform/MsgBox.h"
#include "shell/EnvProbe.h"
#include "common/mdlAuto.h"

namespace mb = platform::msgbox;

namespace collector {

namespace {

const QString kReinstall = QStringLiteral("再インストールしてください。");

// Returned by reference so that callers can fill or empty the holder itself. The static is built
// on the first call, so it does not depend on the initialisation order of other files.
std::unique_ptr<platform::InstanceLock> &firstLock()
{
    static std::unique_ptr<platform::InstanceLock> lock;
    return lock;
}

std::unique_ptr<platform::InstanceLock> &userLock()
{
    static std::unique_ptr<platform::InstanceLock> lock;
    return lock;
}

int critical(const QString &text) { return platform::msgbox::show(text, mb::Critical, kAutoTitle); }

// The locks stay held while the box is open, so a second collector cannot start behind it. They
// are released here because control never returns to a caller that could do it.
[[noreturn]] void endWithMessage(const QString &text)
{
    critical(text);
    gsbReleaseAutoMutexes();
    platform::fatalExit(1);
}

} // namespace

bool gfnfCreateAutoMutexes()
{
    firstLock() = platform::InstanceLock::acquire(kAutoLockName);
    // Without the first lock the second is not tried. The result depends on the first alone.
    if (!firstLock())
        return true;
    userLock() = platform::InstanceLock::acquire(autoUserLockName(gfnsGetUserName()));
    return false;
}

void gsbReleaseAutoMutexes()
{
    // Resetting an empty holder does nothing, so this may be called after a failed acquire, as
    // main does, or more than once.
    firstLock().reset();
    userLock().reset();
}

bool autoMutexesHeld() { return bool(firstLock()); }

void gsbShowAutoMessage(int code)
{
    static const char *const texts[] = {
        "自動集計する装置が登録されていません。\r\nRUD-9286 データ入力ソフトで登録して下さい。",
        "集計ファイルの保存先フォルダが存在しません。\r\nRUD-9286 データ入力ソフトの集計メニュー画面で、保存先を選択し直して下さい。",
        "現在集計ファイルの保存中です。自動集計ソフトを終了できません。",
    };
    // Codes 0 to 2 index the table; the range test comes first, so another code, such as 3 or -1,
    // shows a box with empty text instead of reading past the table.
    critical(code >= 0 && code <= 2 ? QString::fromUtf8(texts[code]) : QString());
}

void gsbAutoDebugMsg(const QString &text) { critical(text); }

void gsbAutoErrorProc(const QString &text, bool fatal, int errorNumber, const QString &description)
{
    // A fatal error with a text shows two boxes in debug mode, the general one and then the text;
    // a non-fatal one outside debug mode shows nothing.
    if (!text.isEmpty()) {
        if (fatal)
            platform::msgbox::show(QStringLiteral("内部エラーが発生しました。"), mb::Exclamation, kAutoTitle);
        if (gfDebugMode)
            platform::msgbox::show(QStringLiteral("エラー！\r\n") + text, mb::Critical, kAutoTitle + QStringLiteral(" デバッグ"));
    } else if (fatal || gfDebugMode) {
        platform::msgbox::show(QStringLiteral("重大なエラー！\r\nNo.") + QString::number(errorNumber) + QStringLiteral("\r\n") + description, mb::Critical,
                               kAutoTitle + QStringLiteral(" デバッグ"));
    }
    if (fatal)
        platform::fatalExit(1);
}

// Checks run from the outside in: the program folder, its templates, then Work before the Auto
// folder inside it, so the message names the outermost cause.
void CheckEnvironment()
{
    const QString app = platform::appPath();
    // A trailing slash marks a root directory: "/" is refused, while a path such as "/opt/app"
    // passes.
    if (app.endsWith(QLatin1Char('/')))
        endWithMessage(QStringLiteral("このアプリケーションは、ドライブのルートディレクトリでは使用できません。\r") + kReinstall);
    if (!QFileInfo(platform::appFile(QStringLiteral("XLFormat"))).isDir())
        endWithMessage(QStringLiteral("このアプリケーションで使用しているフォルダ(XLFormat)が見つかりません。\r") + kReinstall);
    for (const QString &name : shell::startupCheckTemplates())
        if (!QFileInfo(platform::appFile(QStringLiteral("XLFormat/") + name)).isFile())
            endWithMessage(QStringLiteral("このアプリケーションで使用しているファイル(") + name + QStringLiteral(")が見つかりません。\r") + kReinstall);
    if (shell::hasReadOnlyAttribute(app))
        endWithMessage(msgtables::programFolderReadOnlyText(app));
    if (!shell::probeFolder(app))
        endWithMessage(msgtables::programFolderNotUsableText(app));
    const QString work = platform::appFile(QStringLiteral("Work"));
    const QString autoFolder = platform::appFile(QStringLiteral("Work/Auto"));
    if (!shell::probeFolder(work))
        endWithMessage(msgtables::workFolderNotUsableText(QStringLiteral("Work")));
    if (!QFileInfo(work).isDir())
        endWithMessage(QStringLiteral("このアプリケーションで使用しているフォルダ(Work)が見つかりません。\r") + kReinstall);
    if (!shell::probeFolder(autoFolder))
        endWithMessage(msgtables::workFolderNotUsableText(QStringLiteral("Auto")));
    if (!QFileInfo(autoFolder).isDir())
        endWithMessage(QStringLiteral("このアプリケーションで使用しているフォルダ(Auto)が見つかりません。\r") + kReinstall);
    for (const QString &folder : {work, autoFolder})
        if (shell::hasReadOnlyAttribute(folder))
            endWithMessage(msgtables::workFolderReadOnlyText(folder));
    const qint64 freeBytes = shell::freeBytes(app);
    // A negative value means the space could not be determined. It must be caught before the
    // comparison below, which would otherwise report it as a full drive. The fatal flag ends the
    // program here.
    if (freeBytes < 0)
        gsbAutoErrorProc(QString(), true, 68, QStringLiteral("デバイスが準備されていません。"));
    if (freeBytes < shell::ENV_MIN_FREE_BYTES)
        endWithMessage(QStringLiteral("このアプリケーションがあるドライブ(") + QStorageInfo(app).rootPath()
                       + QStringLiteral(")の空容量が少ない為、このアプリケーションで使用する容量が確保できません。\rドライブの空容量を増やしてください。"));
    const QChar d = shell::dateSeparator();
    // Slash, hyphen and underscore are accepted without a warning; a dot, as in 2026.03.04, brings
    // up the box and start-up goes on.
    if (d != QLatin1Char('/') && d != QLatin1Char('-') && d != QLatin1Char('_'))
        platform::msgbox::show(QStringLiteral("日付の区切り記号がデフォルト値'/'と異なっています。\r"
                                              "この設定では、アプリケーションが正しく動作しない可能性があります。\r"
                                              "［コントロールパネル］－［地域］から日付の区切り記号を確認してください。"),
                               mb::Exclamation, kAutoTitle);
    const QChar t = shell::timeSeparator();
    if (t != QLatin1Char(':') && t != QLatin1Char('-') && t != QLatin1Char('_'))
        platform::msgbox::show(QStringLiteral("時刻の区切り記号がデフォルト値':'と異なっています。\r"
                                              "この設定では、アプリケーションが正しく動作しない可能性があります。\r"
                                              "［コントロールパネル］－［地域］から時刻の区切り記号を確認してください。"),
                               mb::Exclamation, kAutoTitle);
}

bool CheckIVRListDB()
{
    // The read-only case needs no return because endWithMessage never comes back. Damaged and busy
    // lists return false after their message, and main then releases the locks and ends normally.
    switch (shell::deviceListState(platform::appFile(QStringLiteral("IVRList.dat")))) {
    case shell::DeviceListState::ReadOnly: endWithMessage(shell::deviceListReadOnlyMessage());
    case shell::DeviceListState::Broken: critical(shell::deviceListBrokenMessage()); return false;
    case shell::DeviceListState::Busy: critical(msgtables::databaseBusyText()); return false;
    default: return true;
    }
}

void removeConnectionImages()
{
    // Covers every slot from 0 to kMaxDevices - 1, used or not; QFile::remove just returns false
    // for a file that does not exist, and that result is ignored.
    for (int i = 0; i < kMaxDevices; ++i)
        QFile::remove(platform::appFile(QStringLiteral("Work/Auto/Sock%1").arg(i) + kTourokuImageName));
}

} // namespace collector
