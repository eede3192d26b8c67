// Start-up of the collector: one copy per machine, the checks of its folder and device list, and
// the configuration program starting, seeing and closing the real collector.
#include "collector/mdlMainModule.h"

#include "DeviceSim.h"
#include "collector/AutoRun.h"
#include "collector/AutoSchedule.h"
#include "link/LanFrame.h"

#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "devices/IVRListClass.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/Fatal.h"
#include "platform/InstanceLock.h"
#include "shell/EnvProbe.h"
#include "common/mdlAuto.h"
#include "common/Globals.h"
#include "common/mdlIni.h"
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
    EXPECT_TRUE(platform::InstanceLock::isHeld(gfnsGetUserName()));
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

namespace {

// The collector of the fixture's folder as a process of the test, its boxes told on its standard error.
class Collector {
public:
    Collector()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("rud.msgbox.debug=true"));
        m_p.setProcessEnvironment(env);
        m_p.start(gfnsAutoProgramPath(), {});
    }
    ~Collector()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished();
        }
    }
    // Reads its output until done holds or it ended (bounded); whether done came.
    bool waitFor(const std::function<bool()> &done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && m_p.state() != QProcess::NotRunning && t.elapsed() < testsupport::waitBoundMs(60000)) {
            m_p.waitForReadyRead(50);
            m_log += m_p.readAllStandardError();
        }
        m_log += m_p.readAllStandardError();
        return done();
    }
    bool shows(const QString &text) const { return m_log.contains("box shown: ") && QString::fromUtf8(m_log).contains(text); }
    // Reads its output while the test's own event loop runs (a simulated device of the test answers
    // meanwhile) until done holds or it ended (bounded); whether done came.
    bool serveUntil(const std::function<bool()> &done)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && m_p.state() != QProcess::NotRunning && t.elapsed() < testsupport::waitBoundMs(60000)) {
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
            m_log += m_p.readAllStandardError();
        }
        return done();
    }
    void terminate() const { signal(SIGTERM); }
    void signal(int number) const { ::kill(pid_t(m_p.processId()), number); }
    // Whether it ended within the bound, with 0 and no report of the sanitizers.
    ::testing::AssertionResult endsCleanly(int boundMs)
    {
        if (!m_p.waitForFinished(testsupport::waitBoundMs(boundMs)))
            return ::testing::AssertionFailure() << "still running:\n" << m_log.constData();
        m_log += m_p.readAllStandardError();
        if (m_p.exitStatus() != QProcess::NormalExit || m_p.exitCode() != 0)
            return ::testing::AssertionFailure() << "exit status " << m_p.exitStatus() << ", code " << m_p.exitCode() << "\n" << m_log.constData();
        if (m_log.contains("AddressSanitizer") || m_log.contains("runtime error:"))
            return ::testing::AssertionFailure() << m_log.constData();
        return ::testing::AssertionSuccess();
    }
    const QByteArray &log() const { return m_log; }

private:
    QProcess m_p;
    QByteArray m_log;
};

} // namespace

// A quit request (SIGTERM: the configuration program's close, the session's end) while a box of
// the load is open: the box is taken back unanswered and the collector ends at once as it ends
// without a box, with 0, the close's clean-up done (its locks given back, the connections'
// images removed).
TEST_F(Program, QuitRequestEndsTheCollectorWhileABoxIsOpen)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString text;
    };
    const Case cases[] = {
        {"no save folder", [] { ASSERT_TRUE(QDir(platform::appFile(QStringLiteral("集計ファイル"))).removeRecursively()); },
         QStringLiteral("集計ファイルの保存先フォルダが存在しません。")},
        {"no device",
         [] {
             QDir().mkpath(platform::appFile(QStringLiteral("集計ファイル")));
             ASSERT_TRUE(QFile::remove(platform::appFile(QStringLiteral("IVRList.dat"))));
         },
         QStringLiteral("自動集計する装置が登録されていません。")},
        // Before the window exists: the device list's own check.
        {"damaged device list",
         [] {
             QFile list(platform::appFile(QStringLiteral("IVRList.dat")));
             ASSERT_TRUE(list.open(QIODevice::WriteOnly));
             list.write(QByteArray(4096, 'x'));
         },
         QStringLiteral("装置情報登録のデータベースが壊れています。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        QFile marker(platform::appFile(QStringLiteral("Work/Auto/Sock7Touroku.dat")));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        Collector collector;
        ASSERT_TRUE(collector.waitFor([&] { return collector.shows(c.text); })) << collector.log().constData();
        EXPECT_TRUE(gfnfIsAutoRunning(nullptr));
        collector.terminate();
        EXPECT_TRUE(collector.endsCleanly(20000));
        EXPECT_FALSE(gfnfIsAutoRunning(nullptr));
        EXPECT_FALSE(QFile::exists(marker.fileName()));
    }
}

// The collector's normal end after it has started its run and shown its window: the quit request
// ends it with 0 and nothing reported by the sanitizers.
TEST_F(Program, QuitRequestEndsARunningCollectorCleanly)
{
    // The load writes 1 once the collector has started its run.
    ASSERT_TRUE(gfnfWriteIni(kSettingFile, QStringLiteral("Auto"), QStringLiteral("State"), QStringLiteral("0")));
    Collector collector;
    ASSERT_TRUE(collector.waitFor([] { return gfnlGetAutoState() == 1; })) << collector.log().constData();
    collector.terminate();
    EXPECT_TRUE(collector.endsCleanly(20000));
    EXPECT_FALSE(gfnfIsAutoRunning(nullptr));
}

namespace {

// Bytes that came over the loopback connection from port and wait unread by the other end
// (/proc/net/tcp: the receive queue of the connected socket whose peer is port); -1 when there is none.
qint64 unreadFrom(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    table.readLine();
    while (!table.atEnd()) {
        const QList<QByteArray> f = table.readLine().simplified().split(' ');
        // Established connections only (state 01): an earlier one may still be listed closing.
        if (f.size() < 5 || f[2].split(':').value(1).toUInt(nullptr, 16) != port || f[3] != "01")
            continue;
        return f[4].split(':').value(1).toLongLong(nullptr, 16);
    }
    return -1;
}

} // namespace

// A quit request while the collector receives a device's registration image ends the connection
// with the program: no image is left, whether or not the image's last block came together with the
// request. The collector is held (SIGSTOP) while that block reaches it, so that the request and the
// block wait side by side when it goes on.
TEST_F(Program, QuitRequestDuringACollectionLeavesNoImage)
{
    // The LAN connections need the network module beside the program.
    ASSERT_TRUE(QFile::copy(testsupport::TempAppDir::templateDir() + QStringLiteral("/libRUDNet.so"),
                            platform::appFile(QStringLiteral("libRUDNet.so"))));
    devicesim::DeviceSim sim;
    ASSERT_TRUE(sim.listen());
    int index = 0;
    {
        ASSERT_TRUE(QFile::remove(platform::appFile(QStringLiteral("IVRList.dat"))));
        IVRListClass list;
        ASSERT_TRUE(list.AddIVRInfo({0, QStringLiteral("001"), QStringLiteral("本社"), 1, QStringLiteral("127.0.0.1"), sim.port(), 1}));
        index = list.GetFirstIVRInfo().Index;
    }
    const QString image = platform::appFile(QStringLiteral("Work/Auto/Sock0Touroku.dat"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A collection stored as under way resumes as the collector starts.
        gsbWriteAutoTurn(RUN_COLLECTING, index);
        sim.clearRules();
        // The answer that completes the image (to the acknowledgement after its fourth block) is
        // held back until the collector is held too.
        sim.addRule({0xF0, 5, devicesim::Fault::Delay, 0, 3, 1, 300});
        Collector collector;
        ASSERT_TRUE(collector.serveUntil([&] {
            return QFileInfo(image + QStringLiteral(".part")).size() == devicesim::kImageSize && sim.nextHeldDue() >= 0;
        })) << collector.log().constData();
        collector.signal(SIGSTOP);
        ASSERT_TRUE(collector.serveUntil([&] { return sim.nextHeldDue() < 0 && unreadFrom(sim.port()) >= lanlink::kAnswerSize; }))
            << collector.log().constData();
        collector.terminate();
        collector.signal(SIGCONT);
        EXPECT_TRUE(collector.endsCleanly(20000));
        EXPECT_FALSE(QFile::exists(image));
        EXPECT_FALSE(QFile::exists(image + QStringLiteral(".part")));
        EXPECT_FALSE(gfnfIsAutoRunning(nullptr));
    }
}
