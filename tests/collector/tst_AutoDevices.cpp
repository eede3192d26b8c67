// A whole collection run against three simulated devices, one of them dead: the LAN controls
// and the workbook builder are the real ones; the clocks move by hand.
#include "SimDevices.h"
#include "collector/AutoRun.h"
#include "collector/SocketLink.h"
#include "link/SocketControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

using namespace collector;

namespace {

// The dead device at index 2 and the expected "[3 台中 …]" log texts are written for three devices,
// so a change here needs those changed too.
constexpr int kDevices = 3;

// The run's view of sckLAN(p), with the time of each ConnectStart noted.
struct TimedLink final : AutoLink {
    // Keeps a reference to the test's clock, so that clock must outlive the link. Both tests
    // declare it before the host that owns the links.
    TimedLink(lanlink::SocketControl &c, const QDateTime &clock) : inner(c), now(clock) {}
    void ConnectStart(const QString &ip, int port, const QString &no, const QString &h) override
    {
        // Noted before forwarding, so an attempt that ends in a refusal is counted as well.
        starts << now;
        inner.ConnectStart(ip, port, no, h);
    }
    void ReceiveFile(const QString &f, int t) override { inner.ReceiveFile(f, t); }
    void ConnectEnd() override { inner.ConnectEnd(); }
    void Abort() override { inner.Abort(); }
    int ProgressNow() const override { return inner.ProgressNow(); }
    int ProgressTotal() const override { return inner.ProgressTotal(); }
    QString a01_IVRNo() const override { return inner.a01_IVRNo(); }
    QString IP() const override { return inner.IP(); }
    QString OriFileName() const override { return inner.OriFileName(); }
    SocketLink inner;
    // A reference and not a copy: each ConnectStart must read the time the loop has moved the
    // clock to, while a copy would stay at the moment of construction.
    const QDateTime &now;
    QList<QDateTime> starts;
};

struct Host final : AutoHost {
    // The run gets raw pointers from link(). Holding each link through a unique_ptr keeps its
    // address fixed while the vector grows.
    std::vector<std::unique_ptr<TimedLink>> links;
    // Positions from links.size() on give nullptr, because fewer links are made than the run has
    // positions for.
    AutoLink *link(int pos) override { return pos < int(links.size()) ? links[size_t(pos)].get() : nullptr; }
    // Keeps the message and drops the title, so the tests compare message texts alone.
    void showBalloon(const QString &, const QString &m) override { balloons << m; }
    bool windowOrTrayVisible() const override { return true; }
    // Only counts: the window goes on being reported as visible after a close.
    void closeWindow() override { ++closes; }
    int closes = 0;
    void endProgram(AutoMessage) override {}
    void rowChanged(int) override {}
    void logChanged() override {}
    QStringList balloons;
};

// Searches the subfolders too, since books lie below the device's folder, as in 001/時集計. A folder
// that does not exist gives an empty list.
QStringList booksUnder(const QString &folder)
{
    QStringList books;
    QDirIterator it(folder, {QStringLiteral("*.xlsx")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        books << it.next();
    return books;
}

} // namespace

TEST(AutoDevices, ThreeDevicesOneDead)
{
    // The real workbook builder needs the templates of the program folder, so without them the
    // test is skipped instead of failing.
    if (testsupport::TempAppDir::templateDir().isEmpty())
        GTEST_SKIP() << "needs the built program folder (RUD_TEMPLATE_DIR)";
    testsupport::coreApp();
    testsupport::TempAppDir app;
    testsupport::MsgBoxResponder boxes;
    const QString save = app.file(QStringLiteral("save"));
    QDir().mkpath(save);
    gfnfWriteIni(kSettingFile, "Syukei", "SavePath", save);
    // Turn 2 with NowIndex 1 is a stored pass. load() resumes it at the device with list index 1,
    // the first one here, without waiting for the timetable.
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "1");

    QDateTime clock(QDate(2026, 12, 14), QTime(13, 0));
    qint64 tickClock = 0;
    // Both hooks capture locals by reference and are global to the process, so they have to be
    // taken out before this function's variables go.
    platform::setClock([&] { return clock; });
    platform::setTickClock([&] { return tickClock; });

    std::array<devicesim::DeviceSim, kDevices> sims;
    std::vector<IVRListItem> items;
    for (int i = 0; i < kDevices; ++i) {
        ASSERT_TRUE(sims[size_t(i)].listen());
        // Gives "001", "002" and "003". The same text goes into the device list below, because the
        // run fails a device that reports another number than the one registered.
        sims[size_t(i)].info.ivrNo = QByteArray::number(i + 1).rightJustified(3, '0');
        sims[size_t(i)].image = collectortest::imageWithTallyHeader(2);
        sims[size_t(i)].tallies.records = collectortest::hourRecords(2, i + 1, 2, 9);
        items.push_back({i + 1, QString::fromLatin1(sims[size_t(i)].info.ivrNo), QString(), 1, QStringLiteral("127.0.0.1"),
                         int(sims[size_t(i)].port()), 1});
    }
    // Closed only after its port went into the list, so the run connects to a real port number
    // where nobody listens any more.
    sims[2].close(); // the third device is dead: its port refuses

    Host host;
    std::array<lanlink::SocketControl, kDevices> controls;
    // Link, control and list entry share one position. The status connections below rely on it as
    // well when they pass i to the run.
    for (int i = 0; i < kDevices; ++i)
        host.links.push_back(std::make_unique<TimedLink>(controls[size_t(i)], clock));
    AutoRun run(host);
    run.setNameLookup([](const QString &) { return QString(); });
    // The position is captured by value, since i changes with the loop. With the run as context
    // object, the connection ends when the run is destroyed, which happens before the controls go.
    for (int i = 0; i < kDevices; ++i)
        QObject::connect(&controls[size_t(i)], &lanlink::SocketControl::OnStatusChanged, &run,
                         [&run, i](int s, int a, int e) { run.onStatusChanged(i, s, a, e); });
    ASSERT_TRUE(run.load(items));

    // Each step: let answers arrive, then 200 ms pass for the controls and the run's timers.
    bool made = false;
    // A bound in real time beside the step count. The 2000 steps alone are 400 simulated seconds,
    // but each may also wait for sockets.
    QElapsedTimer guard;
    guard.start();
    for (int step = 0; step < 2000 && !made && guard.elapsed() < testsupport::waitBoundMs(120000); ++step) {
        // Waits up to 50 ms of real time while the simulated clocks stand still, so a slow machine
        // does not produce time-outs.
        collectortest::awaitAnswers(controls, 50);
        tickClock += lanlink::kTickIntervalMs;
        clock = clock.addMSecs(lanlink::kTickIntervalMs);
        for (auto &c : controls)
            c.tick();
        // Every 400 simulated ms; this tick starts devices and checks retry waits.
        if (step % 2 == 0)
            run.tickNowTime();
        // Every simulated second; the workbooks are built inside this call.
        if (step % 5 == 0)
            run.tickMakeTotal();
        // The third device's count line is the last one of the making, also when that device
        // failed, so it marks the end of the run.
        made = run.log().text().contains(QStringLiteral("[3 台中 3 台目]"));
    }
    // Done before the assertion on the result, because a failing ASSERT returns at once and would
    // leave hooks pointing at dead locals.
    platform::setClock(nullptr);
    platform::setTickClock(nullptr);
    ASSERT_TRUE(made) << run.log().text().toStdString();

    // The dead device: refused, retried no sooner than 10 s later, refused again, given up.
    const QList<QDateTime> &starts = host.links[2]->starts;
    // An ASSERT, since the lines below read both entries.
    ASSERT_EQ(starts.size(), 2);
    const qint64 gap = starts[0].msecsTo(starts[1]);
    EXPECT_GE(gap, 10000);
    // The wait's end is noticed only at a tickNowTime call, and those come 400 ms apart, so the
    // retry may start somewhat after 10 s.
    EXPECT_LE(gap, 11000);
    // The text ends with CR LF, so the split leaves an empty last entry, which is removed.
    // Dropping the first two space-separated fields then takes off the date and the time.
    QStringList lines = run.log().text().split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (QString &l : lines)
        l = l.section(QLatin1Char(' '), 2);
    // Compares the whole log, so an extra line fails the test too. The failed device still gets
    // its count line and the count has no gap.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("集計データの取得を開始します。"),
                         QStringLiteral("装置番号003：接続が拒否されました。"),
                         QStringLiteral("装置番号003：接続が拒否されました。(リトライ)"),
                         QStringLiteral("集計ファイルの作成を開始します。"),
                         QStringLiteral("装置番号001：集計完了しました。[3 台中 1 台目]"),
                         QStringLiteral("装置番号002：集計完了しました。[3 台中 2 台目]"),
                         QStringLiteral("装置番号003：集計ファイルを作成できませんでした。[3 台中 3 台目]"),
                     }));
    EXPECT_EQ(run.row(2).status, QStringLiteral("接続できませんでした。"));
    // The device states are reset after the making, while the row above keeps its failure text for
    // the operator.
    EXPECT_EQ(run.deviceState(0), DEV_WAITING) << "ready for the next run";
    EXPECT_FALSE(booksUnder(save + QStringLiteral("/001")).isEmpty());
    EXPECT_FALSE(booksUnder(save + QStringLiteral("/002")).isEmpty());
    // A device that was given up leaves not even an empty folder.
    EXPECT_FALSE(QDir(save + QStringLiteral("/003")).exists());
    EXPECT_TRUE(QFile::exists(app.file(QStringLiteral("Work/Auto/Sock0Touroku.dat"))));
    EXPECT_EQ(gfnsReadIni(kSettingFile, "Auto", "Turn", ""), QStringLiteral("0"));
    EXPECT_EQ(gfnsReadIni(kSettingFile, "Auto", "State", ""), QStringLiteral("1"));
    EXPECT_TRUE(boxes.asked().isEmpty());
    EXPECT_EQ(host.balloons, (QStringList{QStringLiteral("集計を開始します。"), QStringLiteral("集計ファイルの作成が完了しました。")}));
}

// A device that goes away in one phase of its exchange, in both of its tries: the run gives it up
// and collects the next device. The device either closes the connection or stops answering.
struct LostCase {
    // Also becomes the test's name through the generator at the end, so it must be unique and made
    // of letters, digits or underscores.
    const char *name;
    // Command, block and fault are passed on as they are to the rule of the first simulated
    // device.
    quint8 command;
    int block;
    devicesim::Fault fault;
    const char *givenUpLog; // the log line of the second failure
};

class DeviceLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(DeviceLost, TheRunGivesItUpAndServesTheNext)
{
    if (testsupport::TempAppDir::templateDir().isEmpty())
        GTEST_SKIP() << "needs the built program folder (RUD_TEMPLATE_DIR)";
    const LostCase c = GetParam();
    testsupport::coreApp();
    testsupport::TempAppDir app;
    testsupport::MsgBoxResponder boxes;
    const QString save = app.file(QStringLiteral("save"));
    QDir().mkpath(save);
    gfnfWriteIni(kSettingFile, "Syukei", "SavePath", save);
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "1");

    QDateTime clock(QDate(2026, 12, 14), QTime(13, 0));
    qint64 tickClock = 0;
    platform::setClock([&] { return clock; });
    platform::setTickClock([&] { return tickClock; });

    std::array<devicesim::DeviceSim, 2> sims;
    std::vector<IVRListItem> items;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sims[size_t(i)].listen());
        sims[size_t(i)].info.ivrNo = QByteArray::number(i + 1).rightJustified(3, '0');
        sims[size_t(i)].image = collectortest::imageWithTallyHeader(2);
        // Six hour records per device, from 9 to 15 o'clock, against two in the test above.
        sims[size_t(i)].tallies.records = collectortest::hourRecords(6, i + 1, 2, 9);
        items.push_back({i + 1, QString::fromLatin1(sims[size_t(i)].info.ivrNo), QString(), 1, QStringLiteral("127.0.0.1"),
                         int(sims[size_t(i)].port()), 1});
    }
    // The rule sits on the first device alone; the second answers normally and shows that the run
    // goes on.
    sims[0].addRule({c.command, c.block, c.fault, 0, 3, -1});

    Host host;
    std::array<lanlink::SocketControl, 2> controls;
    for (int i = 0; i < 2; ++i)
        host.links.push_back(std::make_unique<TimedLink>(controls[size_t(i)], clock));
    AutoRun run(host);
    run.setNameLookup([](const QString &) { return QString(); });
    for (int i = 0; i < 2; ++i)
        QObject::connect(&controls[size_t(i)], &lanlink::SocketControl::OnStatusChanged, &run,
                         [&run, i](int s, int a, int e) { run.onStatusChanged(i, s, a, e); });
    // load() sets AfterEnd back to 0, so the loop below can write the operator's 1 only after this
    // call.
    ASSERT_TRUE(run.load(items));

    bool made = false;
    QElapsedTimer guard;
    guard.start();
    // Ten simulated minutes at most.
    for (int step = 0; step < 3000 && !made && guard.elapsed() < 150000; ++step) {
        collectortest::awaitAnswers(controls, 50);
        tickClock += lanlink::kTickIntervalMs;
        clock = clock.addMSecs(lanlink::kTickIntervalMs);
        for (auto &ctl : controls)
            ctl.tick();
        if (step % 2 == 0)
            run.tickNowTime();
        if (step % 5 == 0)
            run.tickMakeTotal();
        // The second device's count line ends the loop, whatever became of the first.
        made = run.log().text().contains(QStringLiteral("[2 台中 2 台目]"));
        // The operator unsets automatic collection while the first device is being served.
        if (step == 3)
            gfnfWriteIni(kSettingFile, "Auto", "AfterEnd", "1");
    }
    platform::setClock(nullptr);
    platform::setTickClock(nullptr);
    // The first device's state and row go into the message, since they tell in which phase the
    // exchange got stuck.
    ASSERT_TRUE(made) << "device 1 is " << run.deviceState(0) << ", row: " << run.row(0).status.toStdString() << "\n"
                      << run.log().text().toStdString();

    EXPECT_EQ(host.links[0]->starts.size(), 2) << "one retry";
    // The row reads the same for every fault; the log line checked below is what tells a closed
    // connection from a silent device.
    EXPECT_EQ(run.row(0).status, QStringLiteral("接続できませんでした。"));
    EXPECT_FALSE(run.row(0).endTime.isEmpty());
    const QString log = run.log().text();
    // The line end is part of the searched text, so the bare time-out text does not match a line
    // that goes on with a reason or "(リトライ)".
    EXPECT_TRUE(log.contains(QStringLiteral("装置番号001：") + QString::fromUtf8(c.givenUpLog) + QStringLiteral("\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("装置番号001：集計ファイルを作成できませんでした。[2 台中 1 台目]")));
    EXPECT_TRUE(log.contains(QStringLiteral("装置番号002：集計完了しました。[2 台中 2 台目]")));
    EXPECT_FALSE(booksUnder(save + QStringLiteral("/002")).isEmpty());
    EXPECT_EQ(gfnsReadIni(kSettingFile, "Auto", "Turn", ""), QStringLiteral("0"));
    EXPECT_EQ(gfnsReadIni(kSettingFile, "Auto", "State", ""), QStringLiteral("1"));
    // Exactly one close, which also shows that AfterEnd written in mid-run is still heeded at the
    // end.
    EXPECT_EQ(host.closes, 1) << "the collector ends after the run it was collecting";
    EXPECT_TRUE(boxes.asked().isEmpty());
}

using devicesim::Fault;
// A closed connection is logged as an error of the connection, a device that stops answering as
// a time-out, which gives the device up.
constexpr const char *kClosed = "接続中にエラーが発生しました。(リトライ)";
// Without "(リトライ)": a first time-out logs nothing, and the second gives the device up with this
// bare text.
constexpr const char *kSilent = "接続できませんでした。";
// The cases follow the order of an exchange: connecting, registration data, tally data. A phase
// added to the exchange needs its own case here, with the log text that fits its fault.
INSTANTIATE_TEST_SUITE_P(
    Phases, DeviceLost,
    ::testing::Values(LostCase{"ConnectClosed", 0x01, 0, Fault::Drop, kClosed},
                      LostCase{"InformationNeverSent", 0x01, 0, Fault::Silent, kSilent},
                      LostCase{"RegistrationRequestUnanswered", 0xA1, 0, Fault::Silent, kSilent},
                      LostCase{"RegistrationClosedAtThreeQuarters", 0xF0, 4, Fault::Drop, kClosed},
                      LostCase{"RegistrationStopsAtThreeQuarters", 0xF0, 4, Fault::Silent, kSilent},
                      LostCase{"TallyRequestClosed", 0xA2, 0, Fault::Drop, kClosed},
                      LostCase{"TallyDataClosed", 0xF0, 6, Fault::Drop, kClosed},
                      LostCase{"TallyDataStops", 0xF0, 6, Fault::Silent, kSilent}),
    [](const ::testing::TestParamInfo<LostCase> &i) { return std::string(i.param.name); });
