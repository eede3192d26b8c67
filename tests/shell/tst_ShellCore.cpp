/*
 * Exercises the shell's logic below its screens on real files: password hashing and the order of
 * login, the automatic collector's settings, busy messages, autostart entry and process, and the
 * blanking of passwords in a data file. The fixture resets the globals and points both database
 * paths into a temporary program folder. A test then writes through PasswordStore or the ini
 * functions and reads the stored value back by another route, so it checks what is on disk. The
 * process tests copy a helper program into that folder under the collector's name and ask about it
 * while it runs.
 */
#include "common/Globals.h"
#include "common/mdlIni.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/InstanceLock.h"
#include "shell/PasswordStore.h"
#include "common/mdlAuto.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using namespace shell;

namespace {

class ShellCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlobals();
        // A low round count keeps each hash quick. The prefixes with 1000 expected further down
        // depend on this number.
        passwords::setRounds(1000);
        gsWorkDatPath = m_app.file(QStringLiteral("Work.dat"));
        gsRegistDatPath = m_app.file(QStringLiteral("Regist.dat"));
    }
    // Reads the column with plain SQL instead of PasswordStore, so a test sees the stored text
    // itself. The connection closes on return and does not hold the file while the store writes.
    QString registPass(int row)
    {
        auto db = platform::Database::open(m_app.file("Regist.dat"), testsupport::testDbPassword());
        return db->scalar("SELECT fldPass FROM tblPassword WHERE fldItemNo = ?", {row}).toString();
    }
    // Members are constructed before SetUp runs, so the temporary folder exists when the paths are
    // set from it.
    testsupport::TempAppDir m_app;
    testsupport::MsgBoxResponder m_boxes;
};

} // namespace

TEST(PasswordHash, SaltedSlowAndCheckedWhole)
{
    // There is no fixture here, so the rounds are set in the test itself.
    passwords::setRounds(1000);
    const QString h1 = passwords::hash(QStringLiteral("Abc#12"));
    const QString h2 = passwords::hash(QStringLiteral("Abc#12"));
    EXPECT_TRUE(h1.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_NE(h1, h2); // salted
    EXPECT_FALSE(h1.contains(QStringLiteral("Abc#12")));
    EXPECT_TRUE(passwords::verify(QStringLiteral("Abc#12"), h1));
    EXPECT_TRUE(passwords::verify(QStringLiteral("Abc#12"), h2));
    // Case counts, empty never matches, damaged hashes never match.
    EXPECT_FALSE(passwords::verify(QStringLiteral("abc#12"), h1));
    EXPECT_FALSE(passwords::verify(QString(), h1));
    EXPECT_FALSE(passwords::verify(QStringLiteral("x"), QString()));
    // The last field loses four characters. A comparison of just the characters that are left
    // would accept it.
    EXPECT_FALSE(passwords::verify(QStringLiteral("Abc#12"), h1.left(h1.size() - 4)));
    // Four fields as in a real hash, but a count of zero rounds.
    EXPECT_FALSE(passwords::verify(QStringLiteral("Abc#12"), QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA")));
}

TEST_F(ShellCore, LoginWalksRowsInOrderAndStoresNoPlainText)
{
    EXPECT_FALSE(PasswordStore::isMasterPassword());
    const QString m = QStringLiteral("Master1"), s = QStringLiteral("Same2");
    // Alternating values, so that rights shifted by one place or read inverted cannot pass for the
    // right ones.
    std::array<bool, kRightCount> sysRights{true, false, true, false, true, false, true};
    ASSERT_TRUE(PasswordStore::saveRow(PW_MASTER, &m, false, nullptr));
    ASSERT_TRUE(PasswordStore::saveRow(PW_SYSTEM, &s, false, &sysRights));
    ASSERT_TRUE(PasswordStore::setFullRightsPassword(s)); // same password as row 2: row 2 wins
    EXPECT_TRUE(PasswordStore::isMasterPassword());
    EXPECT_TRUE(registPass(1).startsWith("pbkdf2-sha256$"));
    EXPECT_FALSE(registPass(2).contains(s));
    EXPECT_FALSE(gfnsReadIni(kSettingFile, "Password", "FullRights", "").contains(s));
    // Regist.dat stays read-only on disk between uses.
    EXPECT_FALSE(QFileInfo(m_app.file("Regist.dat")).isWritable() && QFileInfo(m_app.file("Regist.dat")).permission(QFile::WriteOwner));

    PasswordRow row;
    EXPECT_EQ(PasswordStore::matchLogin(m, &row), PW_MASTER);
    EXPECT_EQ(PasswordStore::matchLogin(s, &row), PW_SYSTEM);
    EXPECT_EQ(row.rights, sysRights);
    EXPECT_EQ(PasswordStore::matchLogin(QStringLiteral("master1")), 0);
    EXPECT_EQ(PasswordStore::matchLogin(QString()), 0); // an empty row never matches an empty entry

    const QString full = QStringLiteral("Full9");
    ASSERT_TRUE(PasswordStore::setFullRightsPassword(full));
    EXPECT_EQ(PasswordStore::matchLogin(full), PW_FULL_RIGHTS);
    ASSERT_TRUE(PasswordStore::clearRow(PW_SYSTEM));
    EXPECT_EQ(registPass(2), QString());
    // The list counts from zero, so at(1) is row 2. Clearing a row takes its rights along with its
    // password.
    EXPECT_EQ(PasswordStore::loadRows().at(1).rights, (std::array<bool, kRightCount>{}));
}

TEST_F(ShellCore, TextKeptByAnOlderTemplateIsHashedOnFirstUse)
{
    {
        // The file is kept read-only, so the direct UPDATE needs the write permission first. The
        // block closes the connection before the login opens the file.
        QFile::setPermissions(m_app.file("Regist.dat"), QFile::ReadOwner | QFile::WriteOwner);
        auto db = platform::Database::open(m_app.file("Regist.dat"), testsupport::testDbPassword());
        ASSERT_TRUE(db->execute("UPDATE tblPassword SET fldPass = 'Old1' WHERE fldItemNo = 3"));
    }
    EXPECT_EQ(PasswordStore::matchLogin(QStringLiteral("Old1")), PW_OPERATOR);
    EXPECT_TRUE(passwords::isHash(registPass(3)));
    // The second login goes against the new hash, which has to accept the same text.
    EXPECT_EQ(PasswordStore::matchLogin(QStringLiteral("Old1")), PW_OPERATOR);
}

// A stored hash carries its own rounds: raising the rounds for new hashes keeps older ones
// verifiable, and a successful login replaces them with a hash of the current rounds.
TEST_F(ShellCore, OlderHashesVerifyAndAreReplacedAtTheNextLogin)
{
    const QString sys = QStringLiteral("Sys7"), full = QStringLiteral("Full7");
    ASSERT_TRUE(PasswordStore::saveRow(PW_SYSTEM, &sys, false, nullptr));
    ASSERT_TRUE(PasswordStore::setFullRightsPassword(full));
    const auto fullStored = [] { return gfnsReadIni(kSettingFile, "Password", "FullRights", ""); };
    ASSERT_TRUE(registPass(2).startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    ASSERT_TRUE(fullStored().startsWith(QStringLiteral("pbkdf2-sha256$1000$")));

    passwords::setRounds(3000);
    // A failed login changes nothing.
    EXPECT_EQ(PasswordStore::matchLogin(QStringLiteral("Sys8")), 0);
    EXPECT_TRUE(registPass(2).startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    EXPECT_TRUE(fullStored().startsWith(QStringLiteral("pbkdf2-sha256$1000$")));

    // A new hash needs the plain text, which is at hand just while somebody logs in, so this is
    // the moment for replacing the old one.
    EXPECT_EQ(PasswordStore::matchLogin(sys), PW_SYSTEM);
    EXPECT_TRUE(registPass(2).startsWith(QStringLiteral("pbkdf2-sha256$3000$"))) << registPass(2).toStdString();
    EXPECT_EQ(PasswordStore::matchLogin(full), PW_FULL_RIGHTS);
    EXPECT_TRUE(fullStored().startsWith(QStringLiteral("pbkdf2-sha256$3000$"))) << fullStored().toStdString();
    // Both logins once more, now against the replaced hashes.
    EXPECT_EQ(PasswordStore::matchLogin(sys), PW_SYSTEM);
    EXPECT_EQ(PasswordStore::matchLogin(full), PW_FULL_RIGHTS);

    // A hash with more rounds than new ones get is left as it is.
    const QString stronger = registPass(2);
    passwords::setRounds(2000);
    EXPECT_EQ(PasswordStore::matchLogin(sys), PW_SYSTEM);
    // The whole string is compared: hashing again would draw a new salt and differ even with equal
    // rounds.
    EXPECT_EQ(registPass(2), stronger);
}

TEST_F(ShellCore, AutoKeysOfTheSettingsFile)
{
    EXPECT_EQ(gfnlGetAutoState(), 1); // absent
    EXPECT_FALSE(gfnfGetAutoAfterEnd());
    gsbSetAutoAfterEnd(true);
    EXPECT_TRUE(gfnfGetAutoAfterEnd());
    gsbSetAutoAfterEnd(false);
    EXPECT_FALSE(gfnfGetAutoAfterEnd());
    gfnfWriteIni(kSettingFile, "Auto", "AfterEnd", "");
    EXPECT_TRUE(gfnfGetAutoAfterEnd()); // anything but "0"
    gfnfWriteIni(kSettingFile, "Auto", "State", "2");
    EXPECT_EQ(gfniGetAutoStatus(), AUTOSTATUS_STOPPED); // not running, whatever State says
    // Starts as true so that the call has to clear it.
    bool same = true;
    EXPECT_FALSE(gfnfIsAutoRunning(&same));
    EXPECT_FALSE(same);
}

TEST_F(ShellCore, BusyMessagesByCode)
{
    for (int code = 0; code <= 5; ++code)
        gfniMsgAutoBusy(code);
    // Six codes give four boxes, so two codes stay silent. The indexes below count boxes, not
    // codes.
    ASSERT_EQ(m_boxes.asked().size(), 4);
    EXPECT_EQ(m_boxes.asked().at(3).text, QStringLiteral("他のユーザーで自動集計中のため、装置情報を変更できません。"));
    EXPECT_EQ(m_boxes.asked().at(0).style, 48);
}

TEST_F(ShellCore, AutostartEntryIsWrittenAndRemoved)
{
    QTemporaryDir config;
    // Sends the entry into a temporary folder; otherwise the test would change the autostart of
    // the user who runs it.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString entry = config.path() + QStringLiteral("/autostart/RUD-9286自動集計.desktop");
    gsbDeleteAutoShortcut(); // nothing there: no error
    gsbCreateAutoShortcut();
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + gfnsAutoProgramPath() + QStringLiteral("\"\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Type=Application\n")));
    f.close();
    gsbCreateAutoShortcut(); // overwrites
    EXPECT_TRUE(QFileInfo::exists(entry));
    gsbDeleteAutoShortcut();
    EXPECT_FALSE(QFileInfo::exists(entry));
    qunsetenv("XDG_CONFIG_HOME");
}

namespace {
QString helperPath() { return QStringLiteral(RUD_AUTOHELPER); }

// Starts the helper from the program folder under the collector's name.
std::unique_ptr<QProcess> startCollector(const testsupport::TempAppDir &app, const QStringList &args = {})
{
    const QString exe = app.file(kAutoExeName);
    // QFile::copy does not overwrite, and one test starts the helper twice in the same folder.
    QFile::remove(exe);
    if (!QFile::copy(helperPath(), exe))
        return nullptr;
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RUD9286_APP_PATH"), app.path());
    p->setProcessEnvironment(env);
    p->start(exe, args);
    // The first output is the sign that the helper is up; without this wait the state checks would
    // race with its start. After 20 seconds of silence the result is null, and the QProcess
    // destructor kills the process.
    if (!p->waitForReadyRead(20000))
        return nullptr;
    return p;
}
} // namespace

TEST_F(ShellCore, CollectorStateCloseAndOtherUser)
{
    // Program paths are matched exactly, so symbolic links in the temporary path are resolved
    // first.
    platform::setAppPath(QFileInfo(m_app.path()).canonicalFilePath());
    auto p = startCollector(m_app);
    ASSERT_TRUE(p);
    bool same = false;
    EXPECT_TRUE(gfnfIsAutoRunning(&same));
    EXPECT_TRUE(same);
    EXPECT_EQ(gfniGetAutoStatus(), AUTOSTATUS_WAITING); // State absent
    gfnfWriteIni(kSettingFile, "Auto", "State", "2");
    EXPECT_EQ(gfniGetAutoStatus(), AUTOSTATUS_COLLECTING);

    // The path must match exactly, letter case included.
    EXPECT_FALSE(gfnfCloseProgram(gfnsAutoProgramPath().toLower()));
    EXPECT_TRUE(gfnfCloseProgram(gfnsAutoProgramPath()));
    // The process has to be gone before the next question, or it could still be found running.
    ASSERT_TRUE(p->waitForFinished(10000));
    // NormalExit means the helper ended by itself; death by a signal would be CrashExit.
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(gfnfIsAutoRunning(&same));
    EXPECT_FALSE(gfnfCloseProgram(gfnsAutoProgramPath()));

    // With this argument the helper passes for another user's collector: running, but not the same
    // user.
    auto other = startCollector(m_app, {QStringLiteral("other-user")});
    ASSERT_TRUE(other);
    EXPECT_TRUE(gfnfIsAutoRunning(&same));
    EXPECT_FALSE(same);
    other->terminate();
    other->waitForFinished(10000);
}

TEST_F(ShellCore, DataFilePasswordsAreBlanked)
{
    const QString work = m_app.file("Work.dat");
    ASSERT_TRUE(platform::copyDataFile(m_app.file("Regist.dat"), work));
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner);
    {
        auto db = platform::Database::open(work, testsupport::testDbPassword());
        // No WHERE, so each row gets a text and a row missed by the blanking shows in the count.
        ASSERT_TRUE(db->execute("UPDATE tblPassword SET fldPass = 'x'"));
    }
    ASSERT_TRUE(blankDataFilePasswords(work));
    auto db = platform::Database::open(work, testsupport::testDbPassword());
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM tblPassword WHERE fldPass <> ''").toInt(), 0);
}
