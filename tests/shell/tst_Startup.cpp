/*
 * Runs the whole start-up, Main(), on a throwaway program folder and checks which screens come up,
 * which message boxes are asked and what is left on disk. A test bends the folder, the settings,
 * the clock or the locale, queues the operator's answers, calls run() and compares the records in
 * screens and boxes with the expected ones. The program's state is global (the gs and gf
 * variables, the device list, the instance lock, the free-space probe), so a test that starts the
 * program more than once calls TearDown() between the starts.
 */
#include "shell/StartupScreens.h"
#include "shell/mdlMain.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "devices/IVRListClass.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Fatal.h"
#include "platform/InstanceLock.h"
#include "registration/ReceivedImage.h"
#include "support/TestSupport.h"
#include "support/WriteFault.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <iterator>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>

#include <functional>

namespace {

const QString kTitle = QStringLiteral("RUD-9286データ入力ソフト");
const QString kReinstall = QStringLiteral("再インストールしてください。");
// Expected both for a wholly different password and for one that is nearly right: neither may be
// reported as a damaged Regist.dat.
const QString kWrongPassword = QStringLiteral("設定(PCSetting.ini の [Database] Password)のパスワードでは、"
                                              "このアプリケーションで使用しているファイル(Regist.dat)を開くことができません。\r"
                                              "設定のパスワードを確認してください。");

// Logs the name of each screen call in order, so that a test can compare the whole sequence in one
// go and a missing, extra or misplaced screen shows up.
class RecordingScreens final : public shell::StartupScreens {
public:
    QStringList calls;
    // While this is false the start asks for no login, so "login" appears in calls only in the
    // test that turns it on.
    bool master = false;
    bool cancelLogin = false;

    // Not logged, so a recorded sequence never shows that the question was put.
    bool isMasterPassword() override { return master; }
    // The return value means cancelled, not accepted: true makes the start end before the frame.
    bool login() override
    {
        calls << QStringLiteral("login");
        return cancelLogin;
    }
    // Gives three different values so that a mix-up of the arguments would show: "pc" has to
    // arrive in gsPCFileName, "ivr" in gsIVRFileName and "time" in gsLastUpdateTime.
    bool loadEditInfo(QString &pcFileName, QString &ivrName, QString &updateTime) override
    {
        calls << QStringLiteral("loadEditInfo");
        pcFileName = QStringLiteral("pc");
        ivrName = QStringLiteral("ivr");
        updateTime = QStringLiteral("time");
        return true;
    }
    void showFrame() override { calls << QStringLiteral("frame"); }
    void showTop() override { calls << QStringLiteral("top"); }
    void showEditMenu() override { calls << QStringLiteral("editMenu"); }
    void removeCloseMenu() override { calls << QStringLiteral("removeCloseMenu"); }
};

// How a start finished. run() sets either ended (the fatal exit) or returned (Main came back), not
// both. The result counts only together with returned; after a fatal exit it just keeps its false.
struct Outcome {
    bool ended = false;
    bool returned = false;
    bool result = false;
};

// Takes the bare file name, as the message does: DayTree.xlsx is named without its XLFormat
// folder.
QString missingFile(const QString &name)
{
    return QStringLiteral("このアプリケーションで使用しているファイル(") + name + QStringLiteral(")が見つかりません。\r") + kReinstall;
}

// Replaces whatever the file held. The ASSERT leaves only this helper, so the calling test runs on
// after a failed open, though it is marked as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison proves something only when the
// expected content is not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QFile::remove does not delete folders, hence the two ways. A path that does not exist takes the
// file way and gives false.
bool removeTree(const QString &path)
{
    return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
}

// Gives each test its own program folder and recorders. Tests also call TearDown() themselves in
// mid-test, so it has to stay repeatable and leave the fixture ready for another run().
struct StartupFixture : ::testing::Test {
    testsupport::TempAppDir app;
    RecordingScreens screens;
    testsupport::MsgBoxResponder boxes;
    // Paths that readOnly() changed. TearDown() gives their rights back but does not empty the
    // list, so a test whose folder goes away has to clear it.
    QStringList restorePermissions;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so an unbuilt program folder
        // shows as this one message and not as a row of odd start-up failures.
        ASSERT_TRUE(QFileInfo::exists(app.file(QStringLiteral("Regist.dat")))) << "built program folder missing";
        resetGlobals();
    }
    void TearDown() override
    {
        // Write permission has to come back before the folder is deleted: without it, entries
        // inside a read-only folder cannot be removed.
        for (const QString &p : restorePermissions)
            QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        // A successful start leaves the device list set and the lock held. This process lives on,
        // so a lock left held would get the next start refused as a second copy.
        gclsIVRList.reset();
        gsbReleaseAppMutex();
        // Takes away a probe that a test put in; the one reporting 49 bytes would otherwise fail
        // the starts after it too.
        shell::setFreeSpaceProbe({});
        resetGlobals();
    }
    // Starts the program once with the catcher in scope, so that a fatal exit arrives here as
    // FatalExitCalled and the test process survives it. Other exceptions are not caught and fail
    // the test.
    Outcome run()
    {
        testsupport::FatalCatcher fatal;
        Outcome o;
        try {
            o.result = Main(screens);
            o.returned = true;
        } catch (const platform::FatalExitCalled &) {
            o.ended = true;
        }
        return o;
    }
    // Leaves the execute bits on, so a folder can still be entered and its files read; only
    // writing is taken away. The path is noted for TearDown() to undo.
    void readOnly(const QString &path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
        restorePermissions << path;
    }
    // Exactly one box must have been asked since the last clear. The count is an ASSERT because
    // at(0) on an empty list would crash; it leaves only this helper, not the test.
    void expectOneBox(const QString &text, int style)
    {
        ASSERT_EQ(boxes.asked().size(), 1) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(boxes.asked().at(0).text, text);
        EXPECT_EQ(boxes.asked().at(0).style, style);
        EXPECT_EQ(boxes.asked().at(0).caption, kTitle);
    }
    // QFile::copy does not overwrite, so an existing Work.dat has to be removed or renamed first.
    // It also carries over the permissions of Regist.dat, so write permission is set for the tests
    // that edit the copy.
    void makeWorkDat()
    {
        ASSERT_TRUE(QFile::copy(app.file(QStringLiteral("Regist.dat")), app.file(QStringLiteral("Work.dat"))));
        QFile::setPermissions(app.file(QStringLiteral("Work.dat")), QFile::ReadOwner | QFile::WriteOwner);
    }
};

} // namespace

TEST_F(StartupFixture, NormalStartShowsTheTopScreenAndSetsTheState)
{
    // These flags start out opposite to what is expected below, so the checks show that the start
    // set them and did not merely find them that way.
    gfServiceMode = gfDebugMode = true;
    gfRightCard = gfRightMsg = false;
    const Outcome o = run();
    ASSERT_TRUE(o.returned);
    EXPECT_TRUE(o.result);
    EXPECT_TRUE(boxes.asked().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(screens.calls, QStringList({"frame", "top", "removeCloseMenu"}));
    EXPECT_EQ(gsWorkDatPath, app.file(QStringLiteral("Work.dat")));
    EXPECT_EQ(gsRegistDatPath, app.file(QStringLiteral("Regist.dat")));
    EXPECT_FALSE(gfServiceMode);
    EXPECT_FALSE(gfDebugMode);
    EXPECT_TRUE(gfRightCard && gfRightMsg && gfRightHontai && gfRightMonitor && gfRightModemonitor && gfRightShukei && gfRightPCside);
    EXPECT_FALSE(gfDataChanged);
    // The device list is made last, creating IVRList.dat.
    ASSERT_TRUE(gclsIVRList);
    EXPECT_TRUE(QFileInfo::exists(app.file(QStringLiteral("IVRList.dat"))));
    // The lock outlives Main() after a good start: it is seen through the shell's own function and
    // by its name, and goes only in TearDown().
    EXPECT_TRUE(appMutexHeld());
    EXPECT_TRUE(platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
    // No probe file is left behind.
    EXPECT_FALSE(QFileInfo::exists(app.file(QStringLiteral("Open.tmp"))));
    EXPECT_FALSE(QFileInfo::exists(app.file(QStringLiteral("Work/Open.tmp"))));
    EXPECT_FALSE(QFileInfo::exists(app.file(QStringLiteral("Work/Auto/Open.tmp"))));
}

// Each fatal check in a program folder made to fail it: its own message, a critical box, the
// lock released and the program ended before any screen.
TEST_F(StartupFixture, EveryFatalCheckEndsWithItsMessage)
{
    // Root can write whatever the permission bits say, so for a read-only Work or Work/Auto a
    // different check catches the folder, with a different message.
    const bool root = ::geteuid() == 0;
    struct Case {
        const char *what;
        // Gets the fixture so that a case can call readOnly(), and the folder made for that case,
        // which is not the fixture's own app.
        std::function<void(StartupFixture &, testsupport::TempAppDir &)> setup;
        // A function and not a plain text, because some messages name the program folder, whose
        // path is known only once the loop has made it.
        std::function<QString(const QString &app)> message;
    };
    // Starts with the quotation mark that closes the folder path, so it is joined directly to the
    // path.
    const QString readOnlyTail = QStringLiteral("\"が\r読み取り専用になっています。読み取り専用を外してから使用して下さい。");
    const Case cases[] = {
        {"Regist.dat missing", [](StartupFixture &, testsupport::TempAppDir &d) { QFile::remove(d.file("Regist.dat")); },
         [](const QString &) { return missingFile(QStringLiteral("Regist.dat")); }},
        {"XLFormat missing", [](StartupFixture &, testsupport::TempAppDir &d) { removeTree(d.file("XLFormat")); },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているフォルダ(XLFormat)が見つかりません。\r") + kReinstall; }},
        {"XLFormat is a file", [](StartupFixture &, testsupport::TempAppDir &d) { removeTree(d.file("XLFormat")); writeFile(d.file("XLFormat"), "x"); },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているフォルダ(XLFormat)が見つかりません。\r") + kReinstall; }},
        {"Alarm.wav missing", [](StartupFixture &, testsupport::TempAppDir &d) { QFile::remove(d.file("Alarm.wav")); },
         [](const QString &) { return missingFile(QStringLiteral("Alarm.wav")); }},
        {"csalarm.wav missing", [](StartupFixture &, testsupport::TempAppDir &d) { QFile::remove(d.file("csalarm.wav")); },
         [](const QString &) { return missingFile(QStringLiteral("csalarm.wav")); }},
        {"DayTree missing", [](StartupFixture &, testsupport::TempAppDir &d) { QFile::remove(d.file("XLFormat/DayTree.xlsx")); },
         [](const QString &) { return missingFile(QStringLiteral("DayTree.xlsx")); }},
        {"last template missing", [](StartupFixture &, testsupport::TempAppDir &d) { QFile::remove(d.file("XLFormat/ExtraTreeTrans.xlsx")); },
         [](const QString &) { return missingFile(QStringLiteral("ExtraTreeTrans.xlsx")); }},
        {"first missing in list order is named",
         [](StartupFixture &, testsupport::TempAppDir &d) {
             // WeekLine.xlsx is deleted first, yet HourTreeTrans.xlsx is the one to be named: the
             // order of the program's own list decides, and the check stops at the first file it
             // misses, with one box.
             QFile::remove(d.file("XLFormat/WeekLine.xlsx"));
             QFile::remove(d.file("XLFormat/HourTreeTrans.xlsx"));
         },
         [](const QString &) { return missingFile(QStringLiteral("HourTreeTrans.xlsx")); }},
        {"program folder read-only", [](StartupFixture &f, testsupport::TempAppDir &d) { f.readOnly(d.path()); },
         [](const QString &a) {
             // Here a carriage return stands between the two sentences, which readOnlyTail does
             // not have, so the text is written out in full. Unlike for the Work folders, it is
             // the same with and without root.
             return QStringLiteral("実行ファイルの存在するフォルダ \"") + a + QStringLiteral("\"が\r読み取り専用になっています。\r読み取り専用を外してから使用して下さい。");
         }},
        {"program folder probe fails", [](StartupFixture &, testsupport::TempAppDir &d) { QDir(d.path()).mkdir("Open.tmp"); },
         [](const QString &a) {
             // A folder called Open.tmp occupies the name of the probe file, so creating that file
             // fails even for root, while the permissions of the program folder look normal.
             return QStringLiteral("実行ファイルの存在するフォルダ \"") + a + QStringLiteral("\"が\r使用できません。アクセス権限がない可能性があります。");
         }},
        {"Work missing", [](StartupFixture &, testsupport::TempAppDir &d) { removeTree(d.file("Work")); },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているフォルダ(Work)が使用できません。\rアクセス権限がない可能性があります。"); }},
        {"Work/Auto missing", [](StartupFixture &, testsupport::TempAppDir &d) { removeTree(d.file("Work/Auto")); },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているフォルダ(Auto)が使用できません。\rアクセス権限がない可能性があります。"); }},
        {"Work read-only", [](StartupFixture &f, testsupport::TempAppDir &d) { f.readOnly(d.file("Work")); },
         [&](const QString &a) {
             // Without root the probe meets the missing permission first.
             return root ? QStringLiteral("このアプリケーションで使用しているフォルダ \"") + a + QStringLiteral("/Work") + readOnlyTail
                         : QStringLiteral("このアプリケーションで使用しているフォルダ(Work)が使用できません。\rアクセス権限がない可能性があります。");
         }},
        {"Work/Auto read-only", [](StartupFixture &f, testsupport::TempAppDir &d) { f.readOnly(d.file("Work/Auto")); },
         [&](const QString &a) {
             // As root the probe file can be written, so the check of the permission bits speaks,
             // with the full path. Otherwise the probe fails first and the message has only the
             // folder's short name.
             return root ? QStringLiteral("このアプリケーションで使用しているフォルダ \"") + a + QStringLiteral("/Work/Auto") + readOnlyTail
                         : QStringLiteral("このアプリケーションで使用しているフォルダ(Auto)が使用できません。\rアクセス権限がない可能性があります。");
         }},
        {"free space 49 bytes", [](StartupFixture &, testsupport::TempAppDir &) { shell::setFreeSpaceProbe([](const QString &) { return qint64(49); }); },
         [](const QString &a) {
             // 49 is one byte under the limit; 50 passes in a test further down. The drive in the
             // text is the root of the volume holding the temporary folder, so it is looked up and
             // not written out.
             return QStringLiteral("このアプリケーションがあるドライブ(") + QStorageInfo(a).rootPath()
                    + QStringLiteral(")の空容量が少ない為、このアプリケーションで使用する容量が確保できません。\rドライブの空容量を増やしてください。");
         }},
        {"no database password setting", [](StartupFixture &, testsupport::TempAppDir &d) { QFile::remove(d.file("PCSetting.ini")); },
         [](const QString &) {
             return QStringLiteral("このアプリケーションで使用している設定(PCSetting.ini の [Database] Password)が見つかりません。\r") + kReinstall;
         }},
        {"empty database password setting",
         [](StartupFixture &, testsupport::TempAppDir &) { gfnfWriteIni(kSettingFile, QStringLiteral("Database"), QStringLiteral("Password"), QString()); },
         [](const QString &) {
             // A password that is there but empty gets the same words as a missing PCSetting.ini:
             // both count as not found.
             return QStringLiteral("このアプリケーションで使用している設定(PCSetting.ini の [Database] Password)が見つかりません。\r") + kReinstall;
         }},
        {"wrong database password",
         [](StartupFixture &, testsupport::TempAppDir &) { gfnfWriteIni(kSettingFile, QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("nope")); },
         [](const QString &) { return kWrongPassword; }},
        {"database password one letter off",
         [](StartupFixture &, testsupport::TempAppDir &) { gfnfWriteIni(kSettingFile, QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("fp7+Hd59")); },
         [](const QString &) { return kWrongPassword; }},
        {"Regist.dat first page damaged", [](StartupFixture &, testsupport::TempAppDir &d) {
             // Overwrites bytes 500 to 507. The configured password is still right, so the message
             // has to speak of damage and not of the password. Write permission is given before
             // the open, which would otherwise fail on a read-only file.
             QFile f(d.file("Regist.dat"));
             QFile::setPermissions(d.file("Regist.dat"), QFile::ReadOwner | QFile::WriteOwner);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(500));
             f.write(QByteArray(8, '\x5a'));
         },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が壊れています。\r") + kReinstall; }},
        {"Regist.dat first cipher block damaged", [](StartupFixture &, testsupport::TempAppDir &d) {
             QFile f(d.file("Regist.dat"));
             QFile::setPermissions(d.file("Regist.dat"), QFile::ReadOwner | QFile::WriteOwner);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(20));
             // Changes a single bit. Reading moves the position to 21, hence the second seek back
             // to 20. The XOR makes sure that the byte differs whatever it was (0x40 becomes 0x41,
             // 0x41 becomes 0x40), which a fixed value could not promise.
             const char byte = f.read(1).at(0);
             ASSERT_TRUE(f.seek(20));
             f.write(QByteArray(1, char(byte ^ 0x01)));
         },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が壊れています。\r") + kReinstall; }},
        {"Regist.dat cut short", [](StartupFixture &, testsupport::TempAppDir &d) {
             QFile::setPermissions(d.file("Regist.dat"), QFile::ReadOwner | QFile::WriteOwner);
             // The first 700 bytes stay genuine and the rest is gone, so the file begins correctly
             // and only its length gives it away.
             ASSERT_TRUE(QFile::resize(d.file("Regist.dat"), 700));
         },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が壊れています。\r") + kReinstall; }},
        {"Regist.dat not a database", [](StartupFixture &, testsupport::TempAppDir &d) {
             // Deleting needs write permission on the folder, not on the file, so this works even
             // if Regist.dat is read-only, where overwriting it in place could fail.
             QFile::remove(d.file("Regist.dat"));
             writeFile(d.file("Regist.dat"), QByteArray(4096, 'r'));
         },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が壊れています。\r") + kReinstall; }},
        {"Regist.dat lacks a table",
         [](StartupFixture &, testsupport::TempAppDir &d) {
             QFile::setPermissions(d.file("Regist.dat"), QFile::ReadOwner | QFile::WriteOwner);
             // Opened and changed with the right password, so the file stays a sound database and
             // only the look at its tables can refuse it. The handle closes with this function,
             // before the start.
             auto db = platform::Database::open(d.file("Regist.dat"), testsupport::testDbPassword());
             ASSERT_TRUE(db && db->dropTable(QStringLiteral("tblYearShow")));
         },
         [](const QString &) { return QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が壊れています。\r") + kReinstall; }},
        {"IVRList.dat read-only",
         [](StartupFixture &, testsupport::TempAppDir &d) {
             { IVRListClass make; }
             // Write permission can be taken away only after the file exists: the short-lived list
             // object just above creates it.
             QFile::setPermissions(d.file("IVRList.dat"), QFile::ReadOwner | QFile::ReadGroup);
         },
         [](const QString &) {
             return QStringLiteral("このアプリケーションで使用しているファイル(IVRList.dat)が\r\n読み取り専用になっています。\r読み取り専用を外してから使用して下さい。");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        testsupport::TempAppDir folder; // a fresh program folder for each case
        boxes.clear();
        screens.calls.clear();
        // Runs after the new folder is made and before the start, so the damage of one case cannot
        // reach the next.
        c.setup(*this, folder);
        const Outcome o = run();
        EXPECT_TRUE(o.ended);
        expectOneBox(c.message(folder.path()), 16);
        EXPECT_TRUE(screens.calls.isEmpty()) << screens.calls.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(appMutexHeld());
        // Holds for the IVRList.dat case too, where the start gets as far as the device list file.
        EXPECT_FALSE(gclsIVRList);
        TearDown(); // permissions back before the folder goes
        // The noted paths lie in the folder that is about to go, so later TearDown() calls must
        // not touch them.
        restorePermissions.clear();
    }
}

// A store into Regist.dat cut short by a kill leaves its journal: the start rolls it back, says
// so once, and goes on with the file as it was before that store.
TEST_F(StartupFixture, AJournalLeftByAKilledStoreIsRolledBackAtStart)
{
    const QString regist = app.file(QStringLiteral("Regist.dat"));
    // Write permission is needed here for the child's store; it is taken away again before the
    // start.
    QFile::setPermissions(regist, QFile::ReadOwner | QFile::WriteOwner);
    // Remembers the name of the first holiday in calendar order. The store sets every name to 'x',
    // so this one value tells whether the rollback happened. The handle closes inside the lambda,
    // before the fork, since an SQLite connection must not be carried into a child process.
    const QVariant before = [&] {
        auto db = platform::Database::open(regist, gfnsDbPassword());
        return db ? db->scalar(QStringLiteral("SELECT fldName FROM tblSyukujitu WHERE fldDay <> 0 ORDER BY fldMonth, fldDay")) : QVariant();
    }();
    ASSERT_TRUE(before.isValid());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child is killed whether or not its statements worked, and SIGKILL lets no destructor
    // run, so nothing rolls the transaction back or deletes the journal. Whether the store got
    // halfway is checked by the parent.
    if (pid == 0) {
        // A store halfway: more changed than its cache holds, so its journal was synced and the
        // file itself partly written; its commit never reached.
        auto db = platform::Database::open(regist, gfnsDbPassword());
        // The cache is cut to ten pages and then 301 rows (1000 to 1300) of 4000 characters go in,
        // about 1.2 million characters. That is more than ten pages even at SQLite's largest page
        // size of 65536 bytes, so changed pages spill into the file before any commit, and the
        // journal has to be written first.
        if (db && db->execute(QStringLiteral("PRAGMA cache_size = 10")) && db->beginTransaction()
            && db->execute(QStringLiteral("UPDATE tblSyukujitu SET fldName = 'x'")))
            db->execute(QStringLiteral("INSERT INTO tblSpare (fldItemNo, fldString) WITH RECURSIVE n(i) AS "
                                       "(SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) SELECT i, hex(zeroblob(2000)) FROM n"));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    {
        QFile journal(regist + QStringLiteral("-journal"));
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        // These eight bytes open an SQLite rollback journal. If they were not there, the start
        // would have nothing to undo and the checks below would prove nothing.
        ASSERT_EQ(journal.read(8), QByteArray::fromHex("d9d505f920a163d7")) << "no journal left to roll back";
    }
    // The start meets the file read-only, so the rollback has to cope with that, and the file has
    // to be read-only once more when it is done.
    QFile::setPermissions(regist, QFile::ReadOwner | QFile::ReadGroup);

    const Outcome o = run();
    EXPECT_TRUE(o.returned);
    expectOneBox(QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)への前回の書き込みが途中で終わっていたため、"
                                "書き込み前の状態に戻しました。\r"
                                "前回終了前に行ったパスワードまたは祝日の設定を確認してください。"),
                 64);
    EXPECT_FALSE(QFileInfo::exists(regist + QStringLiteral("-journal")));
    EXPECT_FALSE(QFile::permissions(regist) & QFile::WriteOwner) << "read-only again";
    auto db = platform::Database::open(regist, gfnsDbPassword(), platform::Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldName FROM tblSyukujitu WHERE fldDay <> 0 ORDER BY fldMonth, fldDay")), before);
}

TEST_F(StartupFixture, RootFolderIsRefusedBeforeAnythingElse)
{
    // Calls the environment check directly, not the whole start, so nothing else runs with the
    // real root as program folder. The root has no Regist.dat either; that only the root message
    // comes shows that this check is made first.
    platform::setAppPath(QStringLiteral("/"));
    // run() is not used here, so the test needs a catcher of its own.
    testsupport::FatalCatcher fatal;
    EXPECT_THROW(msbCheckEnvironment(), platform::FatalExitCalled);
    expectOneBox(QStringLiteral("このアプリケーションは、ドライブのルートディレクトリでは使用できません。\r") + kReinstall, 16);
    platform::setAppPath(app.path());
}

TEST_F(StartupFixture, FreeSpaceOf50BytesPassesAndAnUnaskableDriveIsAnUnexpectedError)
{
    // The smallest amount that passes; the table of fatal checks has 49 failing.
    shell::setFreeSpaceProbe([](const QString &) { return qint64(50); });
    EXPECT_TRUE(run().returned);
    EXPECT_TRUE(boxes.asked().isEmpty());
    TearDown();
    boxes.clear();
    // Minus one stands for a drive that gives no answer. It is below 50 as well, but must not be
    // reported as too little space.
    shell::setFreeSpaceProbe([](const QString &) { return qint64(-1); });
    EXPECT_TRUE(run().ended);
    ASSERT_EQ(boxes.asked().size(), 1);
    // Only the beginning of the text is compared, up to the error number; the rest of the box is
    // left open.
    EXPECT_TRUE(boxes.asked().at(0).text.startsWith(QStringLiteral("重大なエラー！\r\nNo.68\r\n")));
    EXPECT_EQ(boxes.asked().at(0).style, 16);
}

TEST_F(StartupFixture, RegionalSeparatorsOnlyWarn)
{
    const QString dateWarning = QStringLiteral("日付の区切り記号がデフォルト値'/'と異なっています。\r"
                                               "この設定では、アプリケーションが正しく動作しない可能性があります。\r"
                                               "［コントロールパネル］－［地域］から日付の区切り記号を確認してください。");
    const QString timeWarning = QStringLiteral("時刻の区切り記号がデフォルト値':'と異なっています。\r"
                                               "この設定では、アプリケーションが正しく動作しない可能性があります。\r"
                                               "［コントロールパネル］－［地域］から時刻の区切り記号を確認してください。");
    struct Case {
        const char *locale;
        QStringList warnings;
    };
    // German dates use dots but times use colons, so one warning comes; Finnish uses dots in both,
    // so both come, the date first. The other four write dates with '/' and times with ':'.
    const Case cases[] = {
        {"C", {}},
        {"ja_JP", {}},
        {"en_GB", {}},
        {"en_US", {}},
        {"de_DE", {dateWarning}},
        {"fi_FI", {dateWarning, timeWarning}},
    };
    // The default locale belongs to the whole process. It is put back at the end, since later
    // tests expect starts without warnings.
    const QLocale saved;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        TearDown();
        boxes.clear();
        screens.calls.clear();
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const Outcome o = run();
        EXPECT_TRUE(o.returned);
        EXPECT_EQ(boxes.texts(), c.warnings);
        for (const auto &r : boxes.asked())
            EXPECT_EQ(r.style, 48);
        // A warning changes nothing in the course of the start: the screens are those of a normal
        // one.
        EXPECT_EQ(screens.calls, QStringList({"frame", "top", "removeCloseMenu"}));
    }
    QLocale::setDefault(saved);
}

TEST_F(StartupFixture, SecondInstanceIsRefused)
{
    // The first copy runs from another program folder: one copy on the machine, whatever its folder.
    std::unique_ptr<platform::InstanceLock> first;
    {
        // This folder is gone at the end of the block, while the lock lives on in first until the
        // test ends.
        testsupport::TempAppDir elsewhere(false);
        first = platform::InstanceLock::acquire(QStringLiteral("RUD-9286PC"));
    }
    // The other folder was the program folder when the lock was taken; the start has to run in the
    // fixture's own folder again.
    platform::setAppPath(app.path());
    ASSERT_TRUE(first);
    const Outcome o = run();
    EXPECT_TRUE(o.ended);
    expectOneBox(QStringLiteral("このアプリケーションは既に起動しています。"), 0);
    EXPECT_TRUE(screens.calls.isEmpty());
    EXPECT_TRUE(gsWorkDatPath.isEmpty()); // nothing else was done
    // The running copy keeps its lock.
    EXPECT_TRUE(platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
}

TEST_F(StartupFixture, LeftoverWorkDatBringsTheInterruptedEditQuestion)
{
    const QString question = QStringLiteral("前回正常終了していない可能性があります。\r\n壊れたファイルを復元しますか？\r\n"
                                            "復元しても正常に復元されない場合があります。");
    // Yes: the edit menu with the data-changed flag and the edit information.
    makeWorkDat();
    // Read-only on purpose: further down Work.dat has to be writable again, which shows that the
    // start gives the permission back before editing goes on.
    QFile::setPermissions(app.file(QStringLiteral("Work.dat")), QFile::ReadOwner);
    // Answers are queued before the start, because the question comes up inside run(): 6 is Yes
    // and 7 is No.
    boxes.answer(6);
    Outcome o = run();
    ASSERT_TRUE(o.returned);
    expectOneBox(question, 52);
    EXPECT_EQ(screens.calls, QStringList({"frame", "loadEditInfo", "editMenu", "removeCloseMenu"}));
    EXPECT_TRUE(gfDataChanged);
    EXPECT_EQ(gsPCFileName, QStringLiteral("pc"));
    EXPECT_EQ(gsIVRFileName, QStringLiteral("ivr"));
    EXPECT_EQ(gsLastUpdateTime, QStringLiteral("time"));
    EXPECT_TRUE(gsIvdFilePath.isEmpty());
    EXPECT_TRUE(QFileInfo(app.file(QStringLiteral("Work.dat"))).permissions() & QFile::WriteOwner);

    // No: the top screen, data-changed stays off.
    TearDown();
    boxes.clear();
    screens.calls.clear();
    // No new Work.dat is made for this start. The one from the first start is still there, so the
    // same question comes again.
    boxes.answer(7);
    o = run();
    ASSERT_TRUE(o.returned);
    expectOneBox(question, 52);
    EXPECT_EQ(screens.calls, QStringList({"frame", "top", "removeCloseMenu"}));
    EXPECT_FALSE(gfDataChanged);
}

// A load cut short left its copy of the working data beside a Work.dat that holds edits of its own
// (a copy left before the put-back was sound, or one put there by hand): the copy is put back and
// offered, and the Work.dat it replaces is kept beside it with its journal, stamped with the time.
TEST_F(StartupFixture, PutBackKeepsTheWorkDatItReplaces)
{
    // Fixes the time that goes into the name of the replaced copy: 10:00:05 on 14 December 2026
    // becomes 20261214-100005.
    platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0, 5)); });
    const QString work = app.file(QStringLiteral("Work.dat"));
    makeWorkDat();
    // Plays the load cut short: the copy it set aside bears the .keep name, and a second Work.dat
    // is then made and edited to stand beside it.
    ASSERT_TRUE(QFile::rename(work, work + QStringLiteral(".keep")));
    const QByteArray kept = readFile(work + QStringLiteral(".keep"));
    makeWorkDat();
    {
        auto db = platform::Database::open(work, testsupport::testDbPassword());
        ASSERT_TRUE(db && db->execute(QStringLiteral("UPDATE tblModeUse SET fldCSUse = 1, fldTimerUse = 1")));
    }
    const QByteArray edited = readFile(work);
    // If the edit changed nothing, the two files would be alike and the test could not tell which
    // of them ended up where.
    ASSERT_NE(edited, kept);
    // Written only after the database is closed, so that SQLite does not meet this made-up journal
    // while the edit is done.
    writeFile(work + QStringLiteral("-journal"), "journal of the edited file");
    boxes.answer(6);
    const Outcome o = run();
    // The real clock comes back before the first ASSERT, so a failure cannot leave the fixed one
    // to later tests.
    platform::setClock(nullptr);
    ASSERT_TRUE(o.returned);
    expectOneBox(QStringLiteral("前回正常終了していない可能性があります。\r\n壊れたファイルを復元しますか？\r\n"
                                "復元しても正常に復元されない場合があります。"),
                 52);
    EXPECT_EQ(screens.calls, QStringList({"frame", "loadEditInfo", "editMenu", "removeCloseMenu"}));
    EXPECT_EQ(readFile(work), kept);
    const QString aside = QStringLiteral("Work.dat.replaced-0001-20261214-100005");
    // The full list also shows what is gone: no .keep is left, and the journal went with the
    // replaced file, so none lies beside the restored Work.dat.
    EXPECT_EQ(QDir(app.path()).entryList({QStringLiteral("Work.dat*")}, QDir::Files),
              (QStringList{QStringLiteral("Work.dat"), aside, aside + QStringLiteral("-journal")}));
    EXPECT_EQ(readFile(app.file(aside)), edited);
    EXPECT_EQ(readFile(app.file(aside + QStringLiteral("-journal"))), QByteArray("journal of the edited file"));
}

// Five loads cut short and five starts within one second: each replaced Work.dat is kept under a
// name of its own with its own journal, none over another, and only the newest three stay.
TEST_F(StartupFixture, PutBacksInOneSecondKeepEachReplacedCopyAndOnlyTheNewest)
{
    platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0, 5)); });
    const QString work = app.file(QStringLiteral("Work.dat"));
    // Calls the put-back itself, without a start. The clock stands still, so only the running
    // number can keep the five names apart.
    for (int i = 1; i <= 5; ++i) {
        writeFile(work + QStringLiteral(".keep"), "copy " + QByteArray::number(i));
        writeFile(work, "edited " + QByteArray::number(i));
        writeFile(work + QStringLiteral("-journal"), "journal " + QByteArray::number(i));
        ASSERT_TRUE(registration::putBackSetAsideWorkData()) << i;
        EXPECT_EQ(readFile(work), "copy " + QByteArray::number(i));
    }
    platform::setClock(nullptr);
    QStringList want{QStringLiteral("Work.dat")};
    // Five copies were made and three stay, so 0001 and 0002 are gone with their journals and 0003
    // to 0005 remain, each with the content of its own round.
    for (int i = 3; i <= 5; ++i) {
        const QString name = QStringLiteral("Work.dat.replaced-000%1-20261214-100005").arg(i);
        want << name << name + QStringLiteral("-journal");
        EXPECT_EQ(readFile(app.file(name)), "edited " + QByteArray::number(i));
        EXPECT_EQ(readFile(app.file(name + QStringLiteral("-journal"))), "journal " + QByteArray::number(i));
    }
    QStringList have = QDir(app.path()).entryList({QStringLiteral("Work.dat*")}, QDir::Files);
    have.sort();
    want.sort();
    EXPECT_EQ(have, want) << have.join(QLatin1Char(' ')).toStdString();
}

// A clock that ran ahead and was set back: the copies kept while it ran ahead carry later times than
// the one this start makes. Whatever the times say, the copy a start has just made stays, and the
// oldest made go first: three copies named as earlier versions named them, then four starts under
// a clock set back further each time (twice in one second).
TEST_F(StartupFixture, PutBacksUnderAClockSetBackKeepTheCopyJustMade)
{
    const QString work = app.file(QStringLiteral("Work.dat"));
    // Made in this order, as earlier versions named them.
    const QStringList earlier{QStringLiteral("Work.dat.replaced-20261214-100005"), QStringLiteral("Work.dat.replaced-20261214-100005-2"),
                              QStringLiteral("Work.dat.replaced-20261215-080000")};
    for (int i = 0; i < earlier.size(); ++i) {
        writeFile(app.file(earlier.at(i)), "earlier " + QByteArray::number(i + 1));
        writeFile(app.file(earlier.at(i) + QStringLiteral("-journal")), "journal of earlier " + QByteArray::number(i + 1));
    }
    struct Round {
        QDateTime clock;
        QList<QByteArray> kept; // the copies left, by what they hold, oldest made first
    };
    // Each round adds one copy to three and drops the oldest made. In round 1 "earlier 1" goes,
    // although the new copy has the earliest time in its name; after round 4 none of the earlier
    // ones is left. The lists are also in alphabetical order, as the sorted comparison below
    // needs.
    const Round rounds[] = {
        {QDateTime(QDate(2026, 11, 30), QTime(3, 0, 0)), {"earlier 2", "earlier 3", "edited 1"}},
        {QDateTime(QDate(2026, 11, 29), QTime(12, 0, 0)), {"earlier 3", "edited 1", "edited 2"}},
        {QDateTime(QDate(2026, 11, 29), QTime(12, 0, 0)), {"edited 1", "edited 2", "edited 3"}},
        {QDateTime(QDate(2026, 11, 28), QTime(8, 30, 0)), {"edited 2", "edited 3", "edited 4"}},
    };
    for (int r = 0; r < int(std::size(rounds)); ++r) {
        SCOPED_TRACE(r + 1);
        const QByteArray edited = "edited " + QByteArray::number(r + 1);
        // The Work.dat of the round before is still there, and makeWorkDat() cannot copy over it.
        QFile::remove(work);
        makeWorkDat();
        // The set-aside copy is a real database, while the Work.dat it replaces is plain text. The
        // question can therefore come only if the put-back is done before Work.dat is opened.
        ASSERT_TRUE(QFile::rename(work, work + QStringLiteral(".keep")));
        const QByteArray copy = readFile(work + QStringLiteral(".keep"));
        writeFile(work, edited);
        writeFile(work + QStringLiteral("-journal"), "journal of " + edited);
        const QDateTime clock = rounds[r].clock;
        platform::setClock([clock] { return clock; });
        boxes.answer(7);
        const Outcome o = run();
        platform::setClock(nullptr);
        ASSERT_TRUE(o.returned);
        EXPECT_EQ(screens.calls, QStringList({"frame", "top", "removeCloseMenu"}));
        EXPECT_EQ(readFile(work), copy);

        // Every copy left with its own journal, nothing else; the one just made named with the clock's time.
        const QStringList files = QDir(app.path()).entryList({QStringLiteral("Work.dat.replaced-*")}, QDir::Files);
        QList<QByteArray> kept;
        QString madeNow;
        for (const QString &name : files) {
            if (name.endsWith(QStringLiteral("-journal")))
                continue;
            const QByteArray held = readFile(app.file(name));
            kept << held;
            EXPECT_EQ(readFile(app.file(name + QStringLiteral("-journal"))), "journal of " + held) << name.toStdString();
            // Finds the new copy by its content, not by its name. If it had been dropped, madeNow
            // would stay empty and the check of the time below would fail.
            if (held == edited)
                madeNow = name;
        }
        // One journal for each copy and no stray ones: three copies make six files.
        EXPECT_EQ(files.size(), 2 * kept.size()) << files.join(QLatin1Char(' ')).toStdString();
        // Sorted by content because the order of the folder listing depends on the names, which
        // this test does not fix.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, rounds[r].kept) << files.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(madeNow.endsWith(clock.toString(QStringLiteral("-yyyyMMdd-hhmmss")))) << madeNow.toStdString();
        TearDown();
        boxes.clear();
        screens.calls.clear();
    }
}

// The file opens with the right password and merely lacks a table, so it is deleted without a
// word. One that cannot be opened is kept and reported instead, as the next test shows.
TEST_F(StartupFixture, WorkDatMissingATableIsDeletedWithoutAQuestion)
{
    makeWorkDat();
    {
        auto db = platform::Database::open(app.file(QStringLiteral("Work.dat")), testsupport::testDbPassword());
        ASSERT_TRUE(db && db->dropTable(QStringLiteral("tblCardWrite")));
        // tblYearShow is not looked at in the working data.
        ASSERT_TRUE(db->dropTable(QStringLiteral("tblYearShow")));
    }
    const Outcome o = run();
    ASSERT_TRUE(o.returned);
    EXPECT_TRUE(boxes.asked().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));
    EXPECT_EQ(screens.calls, QStringList({"frame", "top", "removeCloseMenu"}));
}

// A working file that cannot be opened (damaged, or keyed otherwise) is kept under another name, the
// operator is told where, and the start goes on to the top screen.
TEST_F(StartupFixture, UnopenableWorkDatIsKeptAsideAndTheStartGoesOn)
{
    // Two kinds of unopenable file: 4096 junk bytes, and a database under another key. The empty
    // array is only the mark for the second kind.
    for (const QByteArray &content : {QByteArray(4096, 'x'), QByteArray()}) {
        if (content.isEmpty()) {
            auto other = platform::Database::create(app.file(QStringLiteral("Work.dat")), QStringLiteral("another key"));
            // SQLite writes nothing to a new database before the first change, so a table is made
            // to give the file real content.
            ASSERT_TRUE(other && other->execute(QStringLiteral("CREATE TABLE t (a)")));
        } else {
            writeFile(app.file(QStringLiteral("Work.dat")), content);
        }
        // Compares raw bytes, since the file cannot be opened as a database; the kept copy has to
        // be identical.
        const QByteArray before = [&] {
            QFile f(app.file(QStringLiteral("Work.dat")));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        const Outcome o = run();
        ASSERT_TRUE(o.returned);
        EXPECT_EQ(screens.calls, QStringList({"frame", "top", "removeCloseMenu"}));
        EXPECT_FALSE(QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));
        const QStringList kept = QDir(app.path()).entryList({QStringLiteral("Work.dat.broken-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        QFile f(app.file(kept.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        ASSERT_EQ(boxes.asked().size(), 1);
        EXPECT_TRUE(boxes.asked().at(0).text.endsWith(app.file(kept.first())));
        EXPECT_EQ(boxes.asked().at(0).style, 48);
        // Removed so that the next round again finds exactly one kept copy.
        QFile::remove(app.file(kept.first()));
        TearDown();
        boxes.clear();
        screens.calls.clear();
    }
}

// Starts that each find a Work.dat that cannot be opened, under a clock set back between them: the
// copy each start keeps is the one its box names, and only the newest three made stay.
TEST_F(StartupFixture, BrokenWorkDatCopiesKeepTheNewestThree)
{
    // The time goes a day ahead, then back by two weeks, stays there for two starts in the same
    // second and goes back once more. Neither the times nor the names alone give the order in
    // which the copies were made.
    const QDateTime clocks[] = {QDateTime(QDate(2026, 12, 14), QTime(10, 0, 5)), QDateTime(QDate(2026, 12, 15), QTime(8, 0, 0)),
                                QDateTime(QDate(2026, 11, 30), QTime(3, 0, 0)), QDateTime(QDate(2026, 11, 30), QTime(3, 0, 0)),
                                QDateTime(QDate(2026, 11, 29), QTime(12, 0, 0))};
    QList<QByteArray> made;
    for (int i = 0; i < int(std::size(clocks)); ++i) {
        SCOPED_TRACE(i + 1);
        // The number in front makes each damaged file different, so a kept copy can be traced to
        // its start.
        const QByteArray damaged = "damaged " + QByteArray::number(i + 1) + QByteArray(4096, 'x');
        writeFile(app.file(QStringLiteral("Work.dat")), damaged);
        made << damaged;
        const QDateTime clock = clocks[i];
        platform::setClock([clock] { return clock; });
        const Outcome o = run();
        platform::setClock(nullptr);
        ASSERT_TRUE(o.returned);
        EXPECT_EQ(screens.calls, QStringList({"frame", "top", "removeCloseMenu"}));
        ASSERT_EQ(boxes.asked().size(), 1);
        const QString told = boxes.asked().at(0).text;
        // The path stands alone on the last line of the box. Without a line break lastIndexOf
        // gives -1, and mid(0) would take the whole text.
        const QString keptNow = told.mid(told.lastIndexOf(QLatin1Char('\n')) + 1);
        // Two starts share one second and both names still end with the plain time, so whatever
        // tells them apart has to stand before it.
        EXPECT_TRUE(keptNow.endsWith(clock.toString(QStringLiteral("-yyyyMMdd-hhmmss")))) << keptNow.toStdString();
        EXPECT_EQ(readFile(keptNow), damaged);

        QList<QByteArray> kept;
        for (const QString &name : QDir(app.path()).entryList({QStringLiteral("Work.dat.broken-*")}, QDir::Files))
            kept << readFile(app.file(name));
        std::sort(kept.begin(), kept.end());
        // The last three made: with one copy the start index is 0 and takes it; with five it is 2
        // and takes the third to the fifth.
        QList<QByteArray> newest = made.mid(std::max<qsizetype>(0, made.size() - 3));
        std::sort(newest.begin(), newest.end());
        EXPECT_EQ(kept, newest);
        TearDown();
        boxes.clear();
        screens.calls.clear();
    }
}

TEST_F(StartupFixture, WorkDatWithoutTheCalendarTableStillAsks)
{
    makeWorkDat();
    {
        auto db = platform::Database::open(app.file(QStringLiteral("Work.dat")), testsupport::testDbPassword());
        // This table is required in Regist.dat but not in the working data, so the file still
        // counts as usable and the question is asked.
        ASSERT_TRUE(db && db->dropTable(QStringLiteral("tblYearShow")));
    }
    boxes.answer(7);
    ASSERT_TRUE(run().returned);
    EXPECT_EQ(boxes.asked().size(), 1);
}

TEST_F(StartupFixture, UndeletableBrokenWorkDatEnds)
{
    makeWorkDat();
    // Unlike in the tests above, this handle stays open during the start. Closing it earlier would
    // let the deletion succeed and the start go on.
    auto db = platform::Database::open(app.file(QStringLiteral("Work.dat")), testsupport::testDbPassword());
    ASSERT_TRUE(db && db->dropTable(QStringLiteral("tblBase")));
    // Held open elsewhere, so it cannot be deleted.
    const Outcome o = run();
    EXPECT_TRUE(o.ended);
    expectOneBox(QStringLiteral("作業用のデータベースが壊れています。再インストールして下さい。"), 16);
    // The working data is looked at only after the frame is up, so this fatal end, unlike those of
    // the environment checks, leaves one screen call.
    EXPECT_EQ(screens.calls, QStringList({"frame"}));
    EXPECT_FALSE(appMutexHeld());
}

TEST_F(StartupFixture, BrokenDeviceListStopsWithoutAScreen)
{
    writeFile(app.file(QStringLiteral("IVRList.dat")), QByteArray(2048, 'i'));
    const Outcome o = run();
    ASSERT_TRUE(o.returned);
    // A bad device list is no fatal exit: Main returns normally with false, and the caller has to
    // look at the result.
    EXPECT_FALSE(o.result);
    expectOneBox(QStringLiteral("装置情報登録のデータベースが壊れています。"), 16);
    EXPECT_TRUE(screens.calls.isEmpty());
    EXPECT_FALSE(appMutexHeld());
    EXPECT_FALSE(gclsIVRList);

    // A database without the device table is broken too.
    TearDown();
    boxes.clear();
    QFile::remove(app.file(QStringLiteral("IVRList.dat")));
    // The returned handle is not kept, so the file is closed again before the start.
    platform::Database::create(app.file(QStringLiteral("IVRList.dat")), QString());
    EXPECT_FALSE(run().result);
    expectOneBox(QStringLiteral("装置情報登録のデータベースが壊れています。"), 16);
}

// A sound device list that another writer holds past the wait is in use, not damaged: start-up says
// so and ends without a screen; once the writer lets go the program starts.
TEST_F(StartupFixture, HeldDeviceListIsInUseNotBroken)
{
    ASSERT_TRUE(run().result); // the first start makes IVRList.dat
    TearDown();
    boxes.clear();
    screens.calls.clear();
    auto other = platform::Database::open(app.file(QStringLiteral("IVRList.dat")), QString());
    ASSERT_TRUE(other);
    {
        // Holds the file only inside this block. Afterwards the connection in other is still open,
        // but that alone does not hinder the start.
        FileHeld held(*other);
        const Outcome o = run();
        ASSERT_TRUE(o.returned);
        EXPECT_FALSE(o.result);
        expectOneBox(QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。"), 16);
        EXPECT_TRUE(screens.calls.isEmpty());
        EXPECT_FALSE(appMutexHeld());
        EXPECT_FALSE(gclsIVRList);
    }
    TearDown();
    boxes.clear();
    EXPECT_TRUE(run().result);
    EXPECT_TRUE(boxes.asked().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(screens.calls, QStringList({"frame", "top", "removeCloseMenu"}));
}

TEST_F(StartupFixture, LoginCancelledEndsBeforeTheFrame)
{
    screens.master = true;
    screens.cancelLogin = true;
    const Outcome o = run();
    EXPECT_TRUE(o.ended);
    // Cancelling was the operator's own choice, so the program ends without a message.
    EXPECT_TRUE(boxes.asked().isEmpty());
    EXPECT_EQ(screens.calls, QStringList({"login"}));
    EXPECT_FALSE(appMutexHeld());

    TearDown();
    screens.calls.clear();
    screens.cancelLogin = false;
    ASSERT_TRUE(run().returned);
    // The master setting is still on, so the login is asked again; once it is accepted the usual
    // sequence follows.
    EXPECT_EQ(screens.calls, QStringList({"login", "frame", "top", "removeCloseMenu"}));
}

// The shipped template is keyed with the configured password and nothing else opens it.
TEST_F(StartupFixture, GeneratedRegistDatIsKeyedWithTheConfiguredPassword)
{
    const QString regist = app.file(QStringLiteral("Regist.dat"));
    const QString password = gfnsDbPassword();
    ASSERT_FALSE(password.isEmpty());
    auto db = platform::Database::open(regist, password, platform::Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    QStringList expected = shell::registTables();
    QStringList tables = db->tableNames();
    // SQLite makes this table itself for AUTOINCREMENT columns, so it is not in the program's own
    // list.
    tables.removeAll(QStringLiteral("sqlite_sequence"));
    std::sort(expected.begin(), expected.end());
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, expected);
    // Comparing with registTables() alone would not notice a table lost from both the list and the
    // template; the fixed count does.
    EXPECT_EQ(tables.size(), 24);
    db.reset();

    int code = 0;
    EXPECT_FALSE(platform::Database::open(regist, QString(), platform::Database::Mode::ReadOnly, &code));
    // SQLite reports a wrong key as result 26, file is not a database, because the first page
    // makes no sense to it.
    EXPECT_EQ(code, 26);
    EXPECT_FALSE(platform::Database::open(regist, QStringLiteral("fp7+Hd59"), platform::Database::Mode::ReadOnly, &code));
    EXPECT_EQ(code, 26);

    const QString sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // A cross-check with the ordinary command line tool, which knows nothing of the key. Where it
    // is not installed, this part is skipped.
    if (!sqlite3.isEmpty()) {
        QProcess p;
        p.start(sqlite3, {regist, QStringLiteral("SELECT count(*) FROM sqlite_master;")});
        ASSERT_TRUE(p.waitForFinished(10000));
        // The tool has to fail and print nothing on standard output; a count there would mean that
        // the table list can be read without the password.
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardOutput().trimmed().isEmpty());
    }
}

