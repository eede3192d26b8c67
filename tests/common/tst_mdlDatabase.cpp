/*
 * Checks how the working database is made from its template, and how databases are opened,
 * cleaned, compacted and reported on when something fails. Each database test runs in a temporary
 * application folder of its own, with the globals reset before and after. Where a box or a fatal
 * end is expected, a MsgBoxResponder records the box and a FatalCatcher turns the end of the
 * program into an exception; both must exist before the call under test. Handles are closed before
 * the next step, since an open file makes creation and compaction fail.
 */
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Fatal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kTitle = QStringLiteral("RUD-9286データ入力ソフト");

// Data files of the folder (the settings writer's lock file is no data file).
QStringList dataFiles(const QString &dir)
{
    // Hidden files are included so that a leftover temporary file with such a name is seen too.
    // The names come sorted, so two listings can be compared directly.
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.removeIf([](const QString &n) { return n.endsWith(QLatin1String(".lock")); });
    return names;
}

// A file that cannot be opened reads as no bytes, so a lost file fails the comparison with its
// former content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder is a member, so it exists before SetUp and is removed only after TearDown.
struct WorkDbFixture : ::testing::Test {
    testsupport::TempAppDir app;
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing template is
        // reported once and clearly.
        ASSERT_TRUE(QFileInfo::exists(app.file(QStringLiteral("Regist.dat")))) << "built template missing";
        resetGlobals();
    }
    void TearDown() override
    {
        // Takes away the clock a test may have set, so that its date does not reach later tests.
        platform::setClock({});
        resetGlobals();
    }
    // Opens read-only, so looking cannot change the file, and works on a write-protected template.
    // The handle is released on return and does not block a later creation. -1 stands for a failed
    // opening, a missing table or an empty one.
    int yearOf(const QString &path)
    {
        DbHandle db;
        EXPECT_TRUE(gfnfOpenDBReadOnly(db, path));
        if (!db)
            return -1;
        auto rs = db->openTable(QStringLiteral("tblYear"));
        return rs && !rs->eof() ? rs->intValue(QStringLiteral("fldYear")) : -1;
    }
};

} // namespace

// The flag decides whether anything is shown and whether the program ends; the text decides which
// of the two boxes appears. A text given by the caller is not shown in either case.
TEST(ErrorProc, Cases)
{
    struct Case {
        const char *what;
        QString text;
        bool fatal;
        bool shows;
        QString boxText;
        int style;
        QString caption;
    };
    const Case cases[] = {
        {"fatal without text names the run-time error", QString(), true, true,
         QStringLiteral("重大なエラー！\r\nNo.53\r\nファイルが見つかりません。"), 16, kTitle + QStringLiteral(" デバッグ")},
        {"fatal with text hides the text", QStringLiteral("更新なのに登録がない（pfnfSetDayStepData）"), true, true,
         QStringLiteral("内部エラーが発生しました。"), 48, kTitle},
        {"not fatal with text shows nothing", QStringLiteral("何か"), false, false, {}, 0, {}},
        {"not fatal without text shows nothing", QString(), false, false, {}, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::MsgBoxResponder boxes;
        testsupport::FatalCatcher fatal;
        // The same error is pending in each case, so the silent rows stay silent because of the
        // flag and not for lack of an error.
        raiseErr(53, QStringLiteral("ファイルが見つかりません。"));
        bool ended = false;
        try {
            gsbErrorProc(c.text, c.fatal);
        } catch (const platform::FatalExitCalled &) {
            ended = true;
        }
        EXPECT_EQ(ended, c.fatal);
        // Stops here on a wrong count, so that at(0) below is not reached with an empty list.
        ASSERT_EQ(boxes.asked().size(), c.shows ? 1 : 0);
        if (c.shows) {
            EXPECT_EQ(boxes.asked().at(0).text, c.boxText);
            EXPECT_EQ(boxes.asked().at(0).style, c.style);
            EXPECT_EQ(boxes.asked().at(0).caption, c.caption);
        }
    }
    // The error is global state and would otherwise still be pending in the next test.
    clearErr();
}

TEST_F(WorkDbFixture, CreateWorkDbFromReadOnlyTemplateStampsTheYear)
{
    const QString regist = app.file(QStringLiteral("Regist.dat"));
    const QString work = app.file(QStringLiteral("Work.dat"));
    // A copy can take over the permissions of its source, so a write-protected template shows
    // whether Work.dat is made writable before the year is stored.
    QFile::setPermissions(regist, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    platform::setClock([] { return QDateTime(QDate(2031, 5, 6), QTime(10, 0)); });
    testsupport::MsgBoxResponder boxes;

    ASSERT_TRUE(gfnfCreateWorkDB());
    EXPECT_TRUE(boxes.asked().isEmpty());
    EXPECT_TRUE(QFileInfo(work).permissions() & QFile::WriteOwner);
    EXPECT_EQ(yearOf(work), 2031);
    EXPECT_NE(yearOf(regist), 2031); // the template is never written
    EXPECT_FALSE(QFileInfo(regist).permissions() & QFile::WriteOwner);

    // A second call replaces the working data again.
    platform::setClock([] { return QDateTime(QDate(2032, 1, 1), QTime(0, 0)); });
    ASSERT_TRUE(gfnfCreateWorkDB());
    EXPECT_EQ(yearOf(work), 2032);
}

TEST_F(WorkDbFixture, CreateWorkDbFailsWhileWorkDatIsOpen)
{
    // This first creation succeeds, so the failure below can only come from the handle held open.
    ASSERT_TRUE(gfnfCreateWorkDB());
    DbHandle held;
    gsbOpenDB(held, app.file(QStringLiteral("Work.dat")));
    ASSERT_TRUE(held);
    testsupport::MsgBoxResponder boxes;
    EXPECT_FALSE(gfnfCreateWorkDB());
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_EQ(boxes.asked().at(0).text, QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。"));
    EXPECT_EQ(boxes.asked().at(0).style, 48);
    EXPECT_EQ(boxes.asked().at(0).caption, kTitle);
    gsbCloseDB(held);
    EXPECT_FALSE(held);
    gsbCloseDB(held); // closing an empty handle is no failure
}

TEST_F(WorkDbFixture, CreateWorkDbFailsWithItsOneMessageWhenTheTemplateHasNoYearRow)
{
    {
        // The template has to be writable for the row to be deleted. The block then closes it
        // before the creation is tried.
        QFile::setPermissions(app.file(QStringLiteral("Regist.dat")), QFile::ReadOwner | QFile::WriteOwner);
        auto db = platform::Database::open(app.file(QStringLiteral("Regist.dat")), testsupport::testDbPassword());
        ASSERT_TRUE(db && db->execute(QStringLiteral("DELETE FROM tblYear")));
    }
    testsupport::MsgBoxResponder boxes;
    EXPECT_FALSE(gfnfCreateWorkDB());
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。")}));
    // Second way to fail: no template at all. The recorded boxes are cleared so that each attempt
    // is shown to give the message exactly once.
    QFile::remove(app.file(QStringLiteral("Regist.dat")));
    boxes.clear();
    EXPECT_FALSE(gfnfCreateWorkDB());
    EXPECT_EQ(boxes.texts(), QStringList({QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。")}));
}

TEST_F(WorkDbFixture, OpenFailureEndsThroughTheReportNamingTheEngineError)
{
    const QString bogus = app.file(QStringLiteral("bogus.ivd"));
    QFile f(bogus);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Opening this file has to fail on its content, since it exists and can be read.
    f.write(QByteArray(4096, 'x'));
    f.close();
    testsupport::MsgBoxResponder boxes;
    testsupport::FatalCatcher fatal;
    DbHandle db;
    EXPECT_THROW(gsbOpenDB(db, bogus), platform::FatalExitCalled);
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_TRUE(boxes.asked().at(0).text.startsWith(QStringLiteral("重大なエラー！\r\nNo.26\r\n"))) << boxes.asked().at(0).text.toStdString();
    EXPECT_EQ(boxes.asked().at(0).style, 16);
}

TEST_F(WorkDbFixture, DropTableIgnoresAMissingTable)
{
    ASSERT_TRUE(gfnfCreateWorkDB());
    DbHandle db;
    gsbOpenDB(db, app.file(QStringLiteral("Work.dat")));
    testsupport::MsgBoxResponder boxes;
    gsbDropTable(db.get(), QStringLiteral("tblNoSuchTable"));
    gsbDropTable(db.get(), QStringLiteral("tblYearShow"));
    // A null database must be tolerated just as a missing table is; tblYear is still there
    // afterwards.
    gsbDropTable(nullptr, QStringLiteral("tblYear"));
    EXPECT_FALSE(db->tableExists(QStringLiteral("tblYearShow")));
    EXPECT_TRUE(db->tableExists(QStringLiteral("tblYear")));
    EXPECT_TRUE(boxes.asked().isEmpty());
}

TEST_F(WorkDbFixture, CompactKeepsDataAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(gfnfCreateWorkDB());
    const QString ivd = app.file(QStringLiteral("保存データ.ivd"));
    ASSERT_TRUE(QFile::copy(app.file(QStringLiteral("Work.dat")), ivd));
    {
        DbHandle db;
        gsbOpenDB(db, ivd);
        // The inserted 200000 bytes are dropped again, but their pages stay in the file as free
        // space. Without them there might be nothing for the compaction to win back.
        ASSERT_TRUE(db->executeScript(QStringLiteral("CREATE TABLE tblJunk(a); INSERT INTO tblJunk VALUES (zeroblob(200000)); DROP TABLE tblJunk;")));
    }
    const qint64 before = QFileInfo(ivd).size();
    const QStringList entriesBefore = dataFiles(app.path());
    EXPECT_TRUE(gsbCompactDB(ivd));
    EXPECT_LT(QFileInfo(ivd).size(), before);
    // The listing is the same as before, so no temporary file was left beside the database.
    EXPECT_EQ(dataFiles(app.path()), entriesBefore);
    EXPECT_EQ(yearOf(ivd), yearOf(app.file(QStringLiteral("Work.dat"))));
}

// A failed compaction leaves the saved file as it was, byte for byte.
TEST_F(WorkDbFixture, CompactFailureKeepsTheOriginal)
{
    ASSERT_TRUE(gfnfCreateWorkDB());
    const QString ivd = app.file(QStringLiteral("a.ivd"));
    ASSERT_TRUE(QFile::copy(app.file(QStringLiteral("Work.dat")), ivd));
    const QByteArray original = readAll(ivd);
    // Taken before junk.ivd is made, which is why that file is removed again before the final
    // comparison.
    const QStringList entriesBefore = dataFiles(app.path());

    {   // in use
        // The handle lives only in this block, so the later attempts fail for their own reasons
        // and not because the file is in use.
        DbHandle held;
        gsbOpenDB(held, ivd);
        EXPECT_FALSE(gsbCompactDB(ivd));
    }
    EXPECT_EQ(readAll(ivd), original);

    // a password that does not open the file
    ASSERT_TRUE(gfnfWriteIni(kSettingFile, QStringLiteral("Database"), QStringLiteral("Password"), QStringLiteral("wrong")));
    EXPECT_FALSE(gsbCompactDB(ivd));
    EXPECT_EQ(readAll(ivd), original);

    // not a database at all
    const QString junk = app.file(QStringLiteral("junk.ivd"));
    QFile j(junk);
    ASSERT_TRUE(j.open(QIODevice::WriteOnly));
    j.write("not a database");
    j.close();
    EXPECT_FALSE(gsbCompactDB(junk));
    EXPECT_EQ(readAll(junk), QByteArray("not a database"));
    QFile::remove(junk);

    EXPECT_EQ(dataFiles(app.path()), entriesBefore);
}

TEST_F(WorkDbFixture, PasswordComesFromTheSettingsFile)
{
    EXPECT_EQ(gfnsDbPassword(), testsupport::testDbPassword());
    // The second call has to notice that the settings file is gone, so the password must not be
    // remembered from the first.
    QFile::remove(app.file(kSettingFile));
    EXPECT_EQ(gfnsDbPassword(), QString());
}
