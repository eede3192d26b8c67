#include "shell/mdlMain.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlHexFile.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "devices/IVRListClass.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/Fatal.h"
#include "platform/InstanceLock.h"
#include "platform/KeptCopies.h"
#include "platform/MsgBox.h"
#include "registration/ReceivedImage.h"
#include "shell/StartupScreens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QStorageInfo>

#include <utility>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcStartup, "rud.shell.startup", QtInfoMsg)

namespace {

const QString kMutexName = QStringLiteral("RUD-9286PC");
const QString kReinstall = QStringLiteral("再インストールしてください。");

std::unique_ptr<platform::InstanceLock> &appMutex()
{
    static std::unique_ptr<platform::InstanceLock> lock;
    return lock;
}

void clearAttributes(const QString &path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

QString missingFile(const QString &name)
{
    return QStringLiteral("このアプリケーションで使用しているファイル(") + name + QStringLiteral(")が見つかりません。\r") + kReinstall;
}

// The common exit of a failed start-up check: the message, the lock released, the program ended.
[[noreturn]] void endWithMessage(const QString &message, int style = mb::Critical)
{
    gfniShowMsg(message, style);
    gsbReleaseAppMutex();
    platform::fatalExit(1);
}

} // namespace

namespace shell {

QStringList registTables()
{
    return {QStringLiteral("tblTransList"), QStringLiteral("tblTransInfo"), QStringLiteral("tblTree"), QStringLiteral("tblTree2F"),
            QStringLiteral("tblDirect"), QStringLiteral("tblCS"), QStringLiteral("tblOutou"), QStringLiteral("tblSetting"),
            QStringLiteral("tblSyukujitu"), QStringLiteral("tblAnsTrans"), QStringLiteral("tblDayPattern"), QStringLiteral("tblDayStep"),
            QStringLiteral("tblLineGName"), QStringLiteral("tblMessage"), QStringLiteral("tblTensouSetting"), QStringLiteral("tblModeUse"),
            QStringLiteral("tblPassword"), QStringLiteral("tblYear"), QStringLiteral("tblSpare"), QStringLiteral("tblBase"),
            QStringLiteral("tblCardWrite"), QStringLiteral("tblGroupStep"), QStringLiteral("tblSetUse"), QStringLiteral("tblYearShow")};
}

namespace {

// A journal whose header carries the engine's magic: its store had synced it and may have begun
// to change the file, so the file is whole only once the journal is played back. A journal with
// a zeroed header is a store cut short before it changed anything.
bool hotJournal(const QString &journal)
{
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    QFile f(journal);
    return f.open(QIODevice::ReadOnly) && f.read(magic.size()) == magic;
}

} // namespace

RegistCheck checkRegistTables(const QString &path, const QString &password)
{
    RegistCheck r;
    // A store into the file cut short leaves its journal beside it; only a writable connection
    // rolls a hot one back (a read-only one refuses the file), so for that case alone the file is
    // made writable for the check and read-only again afterwards.
    const QString journal = path + QStringLiteral("-journal");
    const bool journalLeft = hotJournal(journal);
    // The mode bits alone: the "User" flags tell what this process may do, and setting them back
    // would add rights the file did not have.
    const QFile::Permissions permissions =
        QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    if (journalLeft) {
        qCWarning(lcStartup) << "Regist.dat has a journal left by a store cut short; rolling it back";
        QFile::setPermissions(path, permissions | QFile::WriteOwner);
    }
    {
        auto db = platform::Database::open(path, password,
                                           journalLeft ? platform::Database::Mode::Shared : platform::Database::Mode::ReadOnly,
                                           &r.code, &r.error);
        r.ok = bool(db);
        // One read for all the tables: each statement on its own would lock the file, look for
        // a journal and read and decrypt the first page again.
        const bool oneRead = r.ok && db->beginTransaction();
        for (const QString &table : registTables()) {
            if (!r.ok)
                break;
            bool ran = false;
            db->query(QStringLiteral("SELECT * FROM \"") + table + QStringLiteral("\" LIMIT 1"), {}, &ran);
            if (!ran) {
                r.code = db->lastErrorCode();
                r.error = db->lastError();
                r.ok = false;
            }
        }
        if (r.ok)
            r.masterPassword = !db->scalar(QStringLiteral("SELECT fldPass FROM tblPassword WHERE fldItemNo = 1")).toString().isEmpty();
        if (oneRead && db->inTransaction())
            db->commit();
    }
    if (journalLeft) {
        QFile::setPermissions(path, permissions);
        r.rolledBack = r.ok && !hotJournal(journal);
        if (r.ok && !r.rolledBack) {
            r.ok = false;
            r.error = QStringLiteral("journal still there after the check");
        }
        if (!r.ok)
            r.fault = RegistCheck::Fault::JournalLeft;
    }
    // The engine reports a wrong key and a damaged first page alike.
    constexpr int kNotADatabase = 26;
    if (!r.ok && r.fault == RegistCheck::Fault::Broken && r.code == kNotADatabase
        && platform::Database::keyFit(path, password) == platform::Database::KeyFit::WrongKey)
        r.fault = RegistCheck::Fault::WrongPassword;
    return r;
}

} // namespace shell

namespace shell {

namespace {

std::optional<bool> &masterPasswordAtCheck()
{
    static std::optional<bool> master;
    return master;
}

} // namespace

std::optional<bool> takeMasterPasswordAtCheck() { return std::exchange(masterPasswordAtCheck(), std::nullopt); }

} // namespace shell

bool gfnfCreateAppMutex(bool *heldElsewhere)
{
    bool alreadyHeld = false;
    appMutex() = platform::InstanceLock::acquire(kMutexName, &alreadyHeld);
    if (!appMutex())
        qCWarning(lcStartup) << "single-instance lock not taken; held elsewhere:" << alreadyHeld;
    if (heldElsewhere)
        *heldElsewhere = alreadyHeld;
    return !appMutex();
}

void gsbReleaseAppMutex() { appMutex().reset(); }

bool appMutexHeld() { return bool(appMutex()); }

QString mfnsCheckTemplate(const QString &templateName)
{
    if (QFileInfo(platform::appFile(QStringLiteral("XLFormat/") + templateName)).isFile())
        return QString();
    return missingFile(templateName);
}

void msbCheckEnvironment()
{
    const QString app = platform::appPath();

    // 1: not in a root folder
    if (app.endsWith(QLatin1Char('/')))
        endWithMessage(QStringLiteral("このアプリケーションは、ドライブのルートディレクトリでは使用できません。\r") + kReinstall);
    // 2-5: files and folder of the installation
    if (!QFileInfo(gsRegistDatPath).isFile())
        endWithMessage(missingFile(QStringLiteral("Regist.dat")));
    if (!QFileInfo(platform::appFile(QStringLiteral("XLFormat"))).isDir())
        endWithMessage(QStringLiteral("このアプリケーションで使用しているフォルダ(XLFormat)が見つかりません。\r") + kReinstall);
    for (const char *sound : {"Alarm.wav", "csalarm.wav"})
        if (!QFileInfo(platform::appFile(QString::fromLatin1(sound))).isFile())
            endWithMessage(missingFile(QString::fromLatin1(sound)));
    // 6: the workbook templates, the first missing one named
    for (const QString &name : shell::startupCheckTemplates()) {
        const QString message = mfnsCheckTemplate(name);
        if (!message.isEmpty())
            endWithMessage(message);
    }
    // 7-12: the folders can be written
    if (shell::hasReadOnlyAttribute(app))
        endWithMessage(msgtables::programFolderReadOnlyText(app));
    if (!shell::probeFolder(app))
        endWithMessage(msgtables::programFolderNotUsableText(app));
    if (!shell::probeFolder(platform::appFile(QStringLiteral("Work"))))
        endWithMessage(msgtables::workFolderNotUsableText(QStringLiteral("Work")));
    if (!shell::probeFolder(platform::appFile(QStringLiteral("Work/Auto"))))
        endWithMessage(msgtables::workFolderNotUsableText(QStringLiteral("Auto")));
    for (const char *sub : {"Work", "Work/Auto"}) {
        const QString folder = platform::appFile(QString::fromLatin1(sub));
        if (shell::hasReadOnlyAttribute(folder))
            endWithMessage(msgtables::workFolderReadOnlyText(folder));
    }
    // 13: free space (in bytes) of the file system of the program folder
    const qint64 freeBytes = shell::freeBytes(app);
    if (freeBytes < 0) {
        raiseErr(68, QStringLiteral("デバイスが準備されていません。"));
        gsbErrorProc(QString(), true);
    }
    if (freeBytes < shell::ENV_MIN_FREE_BYTES) {
        const QString drive = QStorageInfo(app).rootPath();
        endWithMessage(QStringLiteral("このアプリケーションがあるドライブ(") + (drive.isEmpty() ? app : drive)
                       + QStringLiteral(")の空容量が少ない為、このアプリケーションで使用する容量が確保できません。\rドライブの空容量を増やしてください。"));
    }
    // The key of the registration data lives in the settings file.
    if (gfnsDbPassword().isEmpty())
        endWithMessage(QStringLiteral("このアプリケーションで使用している設定(PCSetting.ini の [Database] Password)が見つかりません。\r") + kReinstall);
    // 14: the template opens with the key and holds every table
    {
        const shell::RegistCheck check = shell::checkRegistTables(gsRegistDatPath, gfnsDbPassword());
        if (!check.ok) {
            qCWarning(lcStartup) << "Regist.dat check failed" << check.code << check.error;
            raiseErr(check.code, check.error);
            gsbErrorProc(QString(), false);
            switch (check.fault) {
            case shell::RegistCheck::Fault::WrongPassword:
                endWithMessage(QStringLiteral("設定(PCSetting.ini の [Database] Password)のパスワードでは、"
                                              "このアプリケーションで使用しているファイル(Regist.dat)を開くことができません。\r"
                                              "設定のパスワードを確認してください。"));
            case shell::RegistCheck::Fault::JournalLeft:
                endWithMessage(QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)への前回の書き込みが途中で終わっています。\r"
                                              "書き込み前の状態に戻すことができませんでした。\r"
                                              "フォルダとファイルに書き込みできるか確認してください。"));
            case shell::RegistCheck::Fault::Broken:
                break;
            }
            endWithMessage(QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が壊れています。\r") + kReinstall);
        }
        if (check.rolledBack)
            gfniShowMsg(QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)への前回の書き込みが途中で終わっていたため、"
                                       "書き込み前の状態に戻しました。\r"
                                       "前回終了前に行ったパスワードまたは祝日の設定を確認してください。"),
                        mb::Information);
        shell::masterPasswordAtCheck() = check.masterPassword;
    }
    // 15-16: regional separators only warn
    const QChar d = shell::dateSeparator();
    if (d != QLatin1Char('/') && d != QLatin1Char('-') && d != QLatin1Char('_'))
        gfniShowMsg(QStringLiteral("日付の区切り記号がデフォルト値'/'と異なっています。\r"
                                   "この設定では、アプリケーションが正しく動作しない可能性があります。\r"
                                   "［コントロールパネル］－［地域］から日付の区切り記号を確認してください。"),
                    mb::Exclamation);
    const QChar t = shell::timeSeparator();
    if (t != QLatin1Char(':') && t != QLatin1Char('-') && t != QLatin1Char('_'))
        gfniShowMsg(QStringLiteral("時刻の区切り記号がデフォルト値':'と異なっています。\r"
                                   "この設定では、アプリケーションが正しく動作しない可能性があります。\r"
                                   "［コントロールパネル］－［地域］から時刻の区切り記号を確認してください。"),
                    mb::Exclamation);
}

namespace {

// A working file that cannot be opened at all (damaged, another key) is kept under a new name and
// the start goes on; the operator is told where it was kept. It is never deleted.
bool workDbOpens()
{
    int code = 0;
    QString text;
    auto db = platform::Database::open(gsWorkDatPath, gfnsDbPassword(), platform::Database::Mode::Shared, &code, &text);
    bool ran = false;
    if (db)
        db->query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), {}, &ran);
    if (!ran)
        qCWarning(lcStartup) << "Work.dat cannot be opened" << code << text << (db ? db->lastError() : QString());
    return ran;
}

// The copies of a Work.dat that could not be opened: Work.dat.broken-<nnnn>-<yyyyMMdd-hhmmss>, the
// newest three kept.
constexpr QLatin1StringView kBrokenKind("broken");
constexpr int kBrokenKept = 3;

void keepBrokenWorkDb()
{
    // Numbered after the newest, never over another copy; a rename never replaces a file.
    QString kept;
    for (qint64 n = platform::nextKeptNumber(platform::findKeptCopies(gsWorkDatPath, kBrokenKind));; ++n) {
        kept = platform::keptCopyName(gsWorkDatPath, kBrokenKind, n);
        if (!QFileInfo::exists(kept))
            break;
    }
    if (!QFile::rename(gsWorkDatPath, kept))
        endWithMessage(QStringLiteral("作業用のデータベースが壊れています。再インストールして下さい。"));
    platform::removeOldKeptCopies(gsWorkDatPath, kBrokenKind, kBrokenKept, kept);
    gfniShowMsg(QStringLiteral("前回の編集データを開くことができなかったため、復元できませんでした。\r\n"
                               "ファイルは次の名前で残してあります。\r\n")
                    + kept,
                mb::Exclamation);
}

} // namespace

bool mfnfCheckWorkDB()
{
    if (!workDbOpens()) {
        keepBrokenWorkDb();
        return false;
    }
    bool complete = true;
    {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        const QStringList tables = shell::registTables().mid(0, 23);
        for (const QString &table : tables) {
            if (!db->tableExists(table) || !db->openRecordset(QStringLiteral("SELECT * FROM \"") + table + QLatin1Char('"'))) {
                qCWarning(lcStartup) << "Work.dat lacks" << table;
                complete = false;
                break;
            }
        }
        gsbCloseDB(db);
    }
    if (complete)
        return true;
    if (!platform::removeDataFile(gsWorkDatPath))
        endWithMessage(QStringLiteral("作業用のデータベースが壊れています。再インストールして下さい。"));
    return false;
}

bool mfnfCheckIVRListDB()
{
    switch (shell::deviceListState(IVRListClass::filePath())) {
    case shell::DeviceListState::ReadOnly: endWithMessage(shell::deviceListReadOnlyMessage());
    case shell::DeviceListState::Broken: gfniShowMsg(shell::deviceListBrokenMessage(), mb::Critical); return false;
    case shell::DeviceListState::Busy: gfniShowMsg(msgtables::databaseBusyText(), mb::Critical); return false;
    default: return true;
    }
}

bool Main(shell::StartupScreens &screens)
{
    // 1: one copy only
    bool heldElsewhere = false;
    if (gfnfCreateAppMutex(&heldElsewhere)) {
        // The lock lives in the program folder: when it cannot even be made there, the folder's
        // own problem (read-only, no access) is the message the operator needs.
        if (!heldElsewhere) {
            gsWorkDatPath = platform::appFile(QStringLiteral("Work.dat"));
            gsRegistDatPath = platform::appFile(QStringLiteral("Regist.dat"));
            msbCheckEnvironment();
        }
        gfniShowMsg(QStringLiteral("このアプリケーションは既に起動しています。"), mb::OkOnly);
        gsbReleaseAppMutex();
        platform::fatalExit(0);
    }
    // 2
    gsWorkDatPath = platform::appFile(QStringLiteral("Work.dat"));
    gsRegistDatPath = platform::appFile(QStringLiteral("Regist.dat"));
    // 3, 4
    msbCheckEnvironment();
    // What a firmware write killed mid-way left in Work; no other run of this program is alive.
    gsbRemoveLeftProgramFiles();
    if (!mfnfCheckIVRListDB()) {
        gsbReleaseAppMutex();
        return false;
    }
    // 5
    gfServiceMode = false;
    gfDebugMode = false;
    gfRightHontai = gfRightMonitor = gfRightModemonitor = gfRightShukei = gfRightPCside = gfRightMsg = gfRightCard = true;
    // 6
    if (screens.isMasterPassword() && screens.login()) {
        gsbReleaseAppMutex();
        platform::fatalExit(0);
    }
    // 7
    screens.showFrame();
    // 8: an edit left behind by a run that did not end normally; the working data an image load
    // cut short had set aside is that edit.
    registration::putBackSetAsideWorkData();
    if (QFileInfo::exists(gsWorkDatPath) && mfnfCheckWorkDB()) {
        const int answer = gfniShowMsg(QStringLiteral("前回正常終了していない可能性があります。\r\n壊れたファイルを復元しますか？\r\n"
                                                      "復元しても正常に復元されない場合があります。"),
                                       mb::YesNo | mb::Exclamation);
        if (answer == 6) {
            screens.loadEditInfo(gsPCFileName, gsIVRFileName, gsLastUpdateTime);
            clearAttributes(gsWorkDatPath);
            gfDataChanged = true;
            screens.showEditMenu();
        } else {
            screens.showTop();
        }
    } else {
        screens.showTop();
    }
    // 9, 10
    screens.removeCloseMenu();
    gclsIVRList = std::make_unique<IVRListClass>();
    // For support (QT_LOGGING_RULES="rud.shell.startup.debug=true"): every start-up step passed.
    qCDebug(lcStartup) << "start-up done";
    return true;
}
