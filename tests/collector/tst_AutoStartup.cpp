// Start-up of the collector: one copy per machine, the checks of its folder and device list, and
// the configuration program starting, seeing and closing the real collector.
#include "collector/mdlMainModule.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include "devices/IVRListClass.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/Fatal.h"
#include "platform/InstanceLock.h"
#include "shell/EnvProbe.h"
#include "common/mdlAuto.h"
#include "support/TestSupport.h"
#include "support/WriteFault.h"

using namespace collector;

namespace {

// The check's first message, or "" when the checks passed.
QString checkMessage(testsupport::MsgBoxResponder &boxes)
{
    boxes.clear();
    testsupport::FatalCatcher catcher;
    try {
        CheckEnvironment();
    } catch (const platform::FatalExitCalled &) {
    }
    return boxes.asked().isEmpty() ? QString() : boxes.asked().first().text;
}

} // namespace

TEST(AutoStartup, SecondCopyFindsTheLocks)
{
    testsupport::coreApp();
    EXPECT_FALSE(gfnfCreateAutoMutexes());
    EXPECT_TRUE(platform::InstanceLock::isHeld(kAutoLockName));
    EXPECT_TRUE(platform::InstanceLock::isHeld(QStringLiteral("Global\\") + gfnsGetUserName()));
    bool same = false;
    EXPECT_TRUE(gfnfIsAutoRunning(&same));
    EXPECT_TRUE(same);
    EXPECT_TRUE(gfnfCreateAutoMutexes()) << "a second copy finds the lock taken";
    gsbReleaseAutoMutexes();
    EXPECT_FALSE(platform::InstanceLock::isHeld(kAutoLockName));
}

TEST(AutoStartup, EnvironmentChecks)
{
    if (testsupport::TempAppDir::templateDir().isEmpty())
        GTEST_SKIP() << "needs the built program folder (RUD_TEMPLATE_DIR)";
    testsupport::coreApp();
    testsupport::TempAppDir app;
    testsupport::MsgBoxResponder boxes;
    const QString reinstall = QStringLiteral("\r再インストールしてください。");
    EXPECT_EQ(checkMessage(boxes), QString());

    // Templates are examined in order and only the first missing one is named.
    QFile::remove(app.file(QStringLiteral("XLFormat/DayTree.xlsx")));
    QFile::remove(app.file(QStringLiteral("XLFormat/MonthLine.xlsx")));
    EXPECT_EQ(checkMessage(boxes), QStringLiteral("このアプリケーションで使用しているファイル(DayTree.xlsx)が見つかりません。") + reinstall);
    EXPECT_EQ(boxes.asked().first().style, 16);
    EXPECT_EQ(boxes.asked().first().caption, QStringLiteral("RUD-9286 集計ソフト"));
    QDir(app.file(QStringLiteral("XLFormat"))).removeRecursively();
    EXPECT_EQ(checkMessage(boxes), QStringLiteral("このアプリケーションで使用しているフォルダ(XLFormat)が見つかりません。") + reinstall);

    testsupport::TempAppDir full;
    QDir(full.file(QStringLiteral("Work"))).removeRecursively();
    EXPECT_EQ(checkMessage(boxes), QStringLiteral("このアプリケーションで使用しているフォルダ(Work)が使用できません。\rアクセス権限がない可能性があります。"))
        << "the write test comes before the existence check";
    QDir().mkpath(full.file(QStringLiteral("Work/Auto")));

    shell::setFreeSpaceProbe([](const QString &) { return qint64(40); });
    EXPECT_TRUE(checkMessage(boxes).contains(QStringLiteral("の空容量が少ない為、このアプリケーションで使用する容量が確保できません。")));
    shell::setFreeSpaceProbe([](const QString &) { return qint64(1024); });
    EXPECT_EQ(checkMessage(boxes), QString());
    shell::setFreeSpaceProbe({});
}

TEST(AutoStartup, DeviceListCheck)
{
    testsupport::coreApp();
    testsupport::TempAppDir app(false);
    testsupport::MsgBoxResponder boxes;
    EXPECT_TRUE(CheckIVRListDB()) << "a missing list passes: it is made afterwards";
    QFile f(app.file(QStringLiteral("IVRList.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_FALSE(CheckIVRListDB());
    ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("装置情報登録のデータベースが壊れています。")});

    // A sound list another writer holds past the wait is in use, not damaged.
    ASSERT_TRUE(QFile::remove(app.file(QStringLiteral("IVRList.dat"))));
    { IVRListClass made(IVRListClass::Program::Collector); }
    boxes.clear();
    auto other = platform::Database::open(app.file(QStringLiteral("IVRList.dat")), QString());
    ASSERT_TRUE(other);
    {
        FileHeld held(*other);
        EXPECT_FALSE(CheckIVRListDB());
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。")});
    }
    boxes.clear();
    EXPECT_TRUE(CheckIVRListDB());
    EXPECT_TRUE(boxes.texts().isEmpty());
}

namespace {

// A program folder with the built collector in it and one device set for collection.
class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testsupport::TempAppDir::templateDir().isEmpty())
            GTEST_SKIP() << "needs the built program folder (RUD_TEMPLATE_DIR)";
        testsupport::coreApp();
        app = std::make_unique<testsupport::TempAppDir>();
        platform::setAppPath(QFileInfo(app->path()).canonicalFilePath());
        QDir().mkpath(platform::appFile(QStringLiteral("集計ファイル")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(RUD_AUTO_EXE), gfnsAutoProgramPath()));
        {
            IVRListClass list;
            ASSERT_TRUE(list.AddIVRInfo({0, QStringLiteral("001"), QStringLiteral("本社"), 1, QStringLiteral("127.0.0.1"), 9, 1}));
        }
        qputenv("RUD9286_APP_PATH", platform::appPath().toLocal8Bit());
    }
    void TearDown() override { qunsetenv("RUD9286_APP_PATH"); }

    static bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < testsupport::waitBoundMs(60000))
            QThread::msleep(20);
        return done();
    }

    std::unique_ptr<testsupport::TempAppDir> app;
};

} // namespace

TEST_F(Program, StartedSeenAndClosedByTheConfigurationProgram)
{
    EXPECT_EQ(gfniGetAutoStatus(), AUTOSTATUS_STOPPED);
    ASSERT_TRUE(gsbStartProgram(gfnsAutoProgramPath()));
    ASSERT_TRUE(waitFor([] { return gfnfIsAutoRunning(nullptr); }));
    bool same = false;
    EXPECT_TRUE(gfnfIsAutoRunning(&same));
    EXPECT_TRUE(same);
    ASSERT_TRUE(waitFor([] { return gfnlGetAutoState() == 1; }));
    EXPECT_EQ(gfniGetAutoStatus(), AUTOSTATUS_WAITING);

    // A second copy ends by itself, without a box (offscreen, a box would never be answered).
    QProcess second;
    second.start(gfnsAutoProgramPath(), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(gfnfIsAutoRunning(nullptr));

    // The close request is a close of the window: the collector cleans up and ends.
    QFile marker(platform::appFile(QStringLiteral("Work/Auto/Sock7Touroku.dat")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(gfnfCloseProgram(gfnsAutoProgramPath()));
    EXPECT_TRUE(waitFor([] { return !gfnfIsAutoRunning(nullptr); }));
    EXPECT_FALSE(QFile::exists(marker.fileName()));
    EXPECT_FALSE(gfnfCloseProgram(gfnsAutoProgramPath()));
}
