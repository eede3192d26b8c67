// The LAN control end to end against the simulated device on the loopback address.
#include "DeviceSim.h"
#include "LinkTestUtil.h"
#include "link/SocketControl.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "support/AwaitAnswer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <functional>

#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace lanlink;
using linktest::Event;
using linktest::readFile;
using linktest::writeFile;

namespace {

// Up to 50 ms while an answer is awaited and nothing has arrived, unless the device holds it back
// for a later tick.
void waitForAnswer(SocketControl &ctl, const devicesim::DeviceSim *dev = nullptr)
{
    // An answer the device holds until a later tick time cannot arrive by waiting in real time,
    // because only moving the clock releases it. The predicate reports that case, so a long
    // simulated delay does not cost 50 ms of real time on every tick. Without a device it is false
    // and the wait is not cut short.
    testsupport::awaitAnswer(&ctl, &SocketControl::awaitingAnswer, 50, [dev] { return dev && dev->nextHeldDue() > platform::tickMs(); });
}

// A control and a simulated device in one process. Reply time-outs count ticks, so before each
// tick the loop gives an awaited answer a moment to arrive; the tick clock moves 200 ms a tick
// for the device's delayed answers; the loop bounds the test.
class LinkSim : public ::testing::Test {
protected:
    // The tick clock is installed before the device listens or anything is pumped, so device and
    // test read the same simulated time from the start. Each status signal is stored as {status,
    // second argument, error} in the order it was emitted, and the tests rely on that order.
    void SetUp() override
    {
        testsupport::coreApp();
        platform::setTickClock([this] { return clock; });
        ASSERT_TRUE(sim.listen());
        QObject::connect(&ctl, &SocketControl::OnStatusChanged, &ctl, [this](int s, int a, int e) { events.append({s, a, e}); });
    }
    // The installed clock function captures this fixture, so it has to be removed before the
    // fixture is destroyed, or a later tick time query would read a dead object.
    void TearDown() override { platform::setTickClock(nullptr); }

    // Each step delivers pending socket events, waits for an awaited answer, moves the clock and
    // then ticks the control. The default bound of 3000 ticks is 600 s of simulated time at 200 ms
    // a tick. The result is false when the condition was not met within the bound, so callers wrap
    // it in an assertion.
    bool pumpUntil(const std::function<bool()> &done, int maxTicks = 3000)
    {
        return testsupport::pumpUntil(done,
                                      [this] {
                                          QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                                          waitForAnswer(ctl, &sim);
                                          // Clock and tick advance together, which keeps the
                                          // device's delays (in ms) and the control's time-outs
                                          // (in ticks) in step: 50 ticks are 10 s on both sides.
                                          clock += kTickIntervalMs;
                                          ctl.tick();
                                      },
                                      maxTicks);
    }
    // Matches all three fields but neither position nor age. An event from an earlier phase or
    // connection still counts, so a test that connects again has to clear the list first.
    bool has(const Event &e) const { return events.contains(e); }
    // Succeeds only when the control stands at 65 and the {64, 0, 0} event has been recorded. The
    // header is put in front of the name of the received image, as in Sock3Touroku.dat; by default
    // it is empty.
    bool connectSim(const QString &header = QString())
    {
        ctl.ConnectStart(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("001"), header);
        return pumpUntil([this] { return ctl.Status() == 65 && has({64, 0, 0}); });
    }
    // Runs a queued command until the control is back in DEFAULT after its phase.
    bool runPhase(int phase)
    {
        // The command is only queued at this point and the control is still in DEFAULT, so the
        // status alone would end the wait at once; the phase must also show up in the events. The
        // high four bits name the phase: 146 is 0x92 and belongs to 0x90. The whole list is
        // searched, so a phase that already ran since the last clear would count as seen.
        return pumpUntil([this, phase] {
            bool seen = false;
            for (const Event &e : events)
                seen = seen || (e.status & 0xF0) == phase;
            return seen && (ctl.Status() & 0xF0) == STATUS_DEFAULT;
        });
    }
    bool receiveImage(const QString &folder)
    {
        // Reaching the end of the phase is not enough, since a refused command also returns to
        // DEFAULT. The event {146, 0xF0, 0} is what reports the complete image.
        ctl.ReceiveFile(folder, FILETYPE_TDATA_RECEIVE);
        return runPhase(STATUS_RECEIVETDATA) && has({146, 0xF0, 0});
    }

    // Connects, starts a transfer with the device set to drop the connection at one frame, and runs
    // until the link is down again.
    void dropDuring(const devicesim::Rule &drop, const std::function<void()> &start, const std::string &where)
    {
        // The rule is set before connecting so that it is in place when the transfer starts. The
        // events are cleared because a reset left over from an earlier round would satisfy the
        // final check. A failed ASSERT leaves only this helper, and the calling test carries on.
        sim.addRule(drop);
        events.clear();
        ASSERT_TRUE(connectSim()) << where;
        start();
        // Waiting for the closing event as well as the status ensures that the error event
        // reported ahead of it is already in the list.
        ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0 && !events.isEmpty() && events.last().status == 0; })) << where;
        EXPECT_TRUE(has({240, 0, ERR_SOCKET_RESET})) << where;
    }

    testsupport::TempAppDir dir{false};
    // Simulated milliseconds; they move only when a test loop adds a tick interval, never with
    // real time.
    qint64 clock = 0;
    devicesim::DeviceSim sim;
    SocketControl ctl;
    QList<Event> events;
};

} // namespace

TEST_F(LinkSim, ConnectGivesTheEventSequence)
{
    ASSERT_TRUE(connectSim());
    ASSERT_GE(events.size(), 5);
    // Only the first five events are compared, because the control goes on to report more while it
    // stays connected.
    EXPECT_EQ(events.mid(0, 5), QList<Event>({{16, 0, 0}, {17, 0, 0}, {18, 0, 0}, {18, 0xF0, 0}, {64, 0, 0}}));
    EXPECT_EQ(ctl.a01_IVRNo(), QStringLiteral("001"));
    EXPECT_EQ(ctl.IP(), QStringLiteral("127.0.0.1"));
    ctl.ConnectEnd();
    ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0 && has({0, 0, 0}); }));
    // A requested disconnect ends with 33 and then 0. An error would put a 240 directly before the
    // 0, as the refused connection shows.
    EXPECT_EQ(events.mid(events.size() - 2), QList<Event>({{33, 0, 0}, {0, 0, 0}}));
}

TEST_F(LinkSim, ChangeActionModeChangesTheReportedMode)
{
    ASSERT_TRUE(connectSim());
    ctl.ChangeActionMode(ACTMODE_OUTOU_BASE, 1);
    ASSERT_TRUE(runPhase(STATUS_CHANGEMODE));
    EXPECT_TRUE(has({80, 0xF0, 0}));
    EXPECT_EQ(sim.info.actMode, 192);
    EXPECT_EQ(ctl.d04_ActMode(), 192);
    ctl.ChangeActionMode(ACTMODE_SENTAKU_BASE, 21);
    // runPhase() would return too early here, because the first change already left an event of
    // this phase in the list. The refusal is told apart by its second argument, 0xF9 instead of
    // 0xF0, while the error field stays 0 and the link stays up.
    ASSERT_TRUE(pumpUntil([this] { return has({80, 0xF9, 0}); }));
    EXPECT_EQ(sim.info.actMode, 192) << "an unknown mode is refused by the device";
}

TEST_F(LinkSim, ResponseAndMonitorSettings)
{
    ASSERT_TRUE(connectSim());
    // Three commands are given without pumping in between, so the control has to keep them queued
    // and work through them in turn.
    ctl.ChangeResponseMode(CMD_RESPONSE_SET);
    ctl.ChangeMonitorSetting(0, 23, 45, 7, 8, 9, 31, 12, 30);
    ctl.MonitorClear();
    ASSERT_TRUE(pumpUntil([this] { return has({112, 0xF0, 0}) && ctl.Status() == 65; }));
    // The values read below are those the device reports back, which may come after the command
    // was accepted, so this waits until the first of them shows.
    ASSERT_TRUE(pumpUntil([this] { return ctl.w23_ClearTimeDayly(0) == 23; }));
    EXPECT_TRUE(ctl.b02_MainState(0));
    EXPECT_EQ(ctl.w23_ClearTimeDayly(1), 45);
    EXPECT_EQ(ctl.x24_ClearTimeWeekly(0), 7);
    EXPECT_EQ(ctl.y25_ClearTimeMonthly(0), 31);
    EXPECT_EQ(ctl.y25_ClearTimeMonthly(2), 30);
}

TEST_F(LinkSim, SentRegistrationImageArrivesByteIdentical)
{
    QByteArray image = devicesim::defaultImage("123");
    // Offset 0x99FC is 39420, which lies in the third 16384-byte block. Changing it makes that
    // block's sum stale, so the sums have to be recomputed before the image is sent.
    image[0x99FC] = 'Z';
    devicesim::fixBlockSums(image);
    const QString path = dir.file(QStringLiteral("Work/Touroku.dat"));
    ASSERT_TRUE(writeFile(path, image));
    ASSERT_TRUE(connectSim());
    ctl.SendFile(path, FILETYPE_TDATA_SEND);
    ASSERT_TRUE(runPhase(STATUS_SENDTDATA));
    // One acceptance answers the send command and one answers each of the four blocks, while the
    // progress counts blocks only and therefore ends at 4.
    EXPECT_EQ(events.count({128, 0xF0, 0}), 5);
    EXPECT_EQ(ctl.ProgressNow(), 4);
    EXPECT_EQ(ctl.ProgressTotal(), 4);
    EXPECT_EQ(sim.image, image);
}

TEST_F(LinkSim, FirmwareSendArrivesInItsSlot)
{
    QByteArray program(12 * 16384, '\0');
    // The pattern repeats every 251 bytes, which does not divide the block size: the second block
    // starts at 16384 % 251 = 69, not 0. All twelve blocks therefore differ, and a swapped or
    // repeated block would fail the comparison.
    for (int i = 0; i < program.size(); ++i)
        program[i] = static_cast<char>(i % 251);
    const QString path = dir.file(QStringLiteral("Work/Prg.bin"));
    ASSERT_TRUE(writeFile(path, program));
    ASSERT_TRUE(connectSim());
    ctl.SendFile(path, FILETYPE_MDATA_SEND);
    ASSERT_TRUE(runPhase(STATUS_SENDMDATA));
    EXPECT_EQ(sim.mainProgram, program);
    EXPECT_EQ(ctl.ProgressTotal(), 12);
}

TEST_F(LinkSim, ReceivedImageIsTheDevicesImageAndGivesTheNames)
{
    ASSERT_TRUE(connectSim());
    ASSERT_TRUE(receiveImage(platform::appFile(QStringLiteral("Work"))));
    EXPECT_EQ(readFile(dir.file(QStringLiteral("Work/Touroku.dat"))), sim.image);
    EXPECT_EQ(ctl.ProgressNow(), 4);
    // The getters answer from the image just received. A number without an entry gives an empty
    // string rather than an error, as for extension 4 and message 250.
    EXPECT_EQ(ctl.TransName(1), QStringLiteral("営業部"));
    EXPECT_EQ(ctl.TransTEL(1), QStringLiteral("2001"));
    EXPECT_EQ(ctl.TransTEL(3), QStringLiteral("2003"));
    EXPECT_EQ(ctl.TransTEL(4), QString());
    EXPECT_EQ(ctl.TransLineType(3), 0); // dial-in
    EXPECT_EQ(ctl.MessageComment(1), QStringLiteral("挨拶"));
    EXPECT_EQ(ctl.MessageComment(250), QString());
    EXPECT_EQ(ctl.PatternName_Sentaku(2), QStringLiteral("休日"));
    EXPECT_TRUE(ctl.PatternUse_Sentaku(1));
    EXPECT_TRUE(ctl.PatternUse_Sentaku(2));
    EXPECT_FALSE(ctl.PatternUse_Sentaku(3));
    EXPECT_FALSE(ctl.PatternUse_Tree(1));
    // Selection transfer and answer-only in use, the tree not.
    EXPECT_TRUE(ctl.ModeUse(1));
    EXPECT_FALSE(ctl.ModeUse(2));
    EXPECT_TRUE(ctl.ModeUse(6));
}

TEST_F(LinkSim, TalliesOfEachPeriodGiveRawFiles)
{
    // A fixed wall clock makes the file name predictable: device number, underscore, then date and
    // time down to the second. It is separate from the tick clock, which keeps moving.
    platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30, 0)); });
    // The first argument of a record is its kind and the second a sequence number that identifies
    // it. Kind 5 goes to .ith, 2 to .itd, 3 to .itw and 4 to .itm.
    sim.tallies.records = {devicesim::tallyRecord(5, 1), devicesim::tallyRecord(2, 2), devicesim::tallyRecord(2, 3),
                           devicesim::tallyRecord(3, 4), devicesim::tallyRecord(4, 5)};
    sim.info.makeFlags = {1, 0, 0, 0}; // the hour record is counted by its flag
    sim.tallies.extra = devicesim::tallyRecord(0, 6);
    ASSERT_TRUE(connectSim());
    // The reported count covers the four day, week and month records. The hour record comes on top
    // through its flag, so the transfer below runs to 5.
    EXPECT_EQ(ctl.i09_SyukeiDataCount(), 4);
    // The image is received before the tallies because each raw file is expected to open with a
    // block of that image.
    ASSERT_TRUE(receiveImage(platform::appFile(QStringLiteral("Work"))));
    ctl.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_SDATA_RECEIVE);
    ASSERT_TRUE(runPhase(STATUS_RECEIVESDATA));
    EXPECT_TRUE(has({162, 0xF0, 0}));
    EXPECT_EQ(ctl.ProgressTotal(), 5);
    EXPECT_EQ(ctl.ProgressNow(), 5);
    const QString base = dir.file(QStringLiteral("Work/001_20261214093000"));
    EXPECT_EQ(ctl.OriFileName, QStringLiteral("001_20261214093000"));
    // The expected file header is the image's fourth block (49152 = 3 * 16384) with the six bytes
    // from offset 18 set to zero.
    QByteArray header = sim.image.mid(49152, 16384);
    header.replace(18, 6, QByteArray(6, '\0'));
    struct Expect {
        const char *ext;
        QList<int> seqs;
    };
    const Expect expects[] = {{".ith", {1}}, {".itd", {2, 3}}, {".itw", {4}}, {".itm", {5}}};
    // Indexed by sequence number, so it has to match the records given to the device above: record
    // 1 has kind 5, records 2 and 3 have kind 2.
    const quint8 kinds[] = {0, 5, 2, 2, 3, 4};
    for (const Expect &e : expects) {
        const QByteArray file = readFile(base + QLatin1String(e.ext));
        // One header block plus one block for each record: .itd holds two records and is 3 * 16384
        // = 49152 bytes long.
        ASSERT_EQ(file.size(), 16384 * (1 + e.seqs.size())) << e.ext;
        EXPECT_EQ(file.left(16384), header) << e.ext;
        for (int i = 0; i < e.seqs.size(); ++i)
            EXPECT_EQ(file.mid(16384 * (i + 1), 16384), devicesim::tallyRecord(kinds[e.seqs[i]], e.seqs[i])) << e.ext;
    }
    EXPECT_TRUE(sim.tallies.records.isEmpty()) << "the device let go of the fetched tallies";

    // The extra tally is fetched by a command of its own and lands in a separate .ite file with
    // the same header block.
    ctl.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_SDATAEX_RECEIVE);
    ASSERT_TRUE(runPhase(STATUS_RECEIVESDATAEX));
    const QByteArray ite = readFile(dir.file(QStringLiteral("Work/") + ctl.OriFileName + ".ite"));
    ASSERT_EQ(ite.size(), 2 * 16384);
    EXPECT_EQ(ite.left(16384), header);
    EXPECT_EQ(ite.mid(16384), devicesim::tallyRecord(0, 6));
    // The wall clock has not moved since the first fetch, so a name built from the time alone
    // would repeat and the two fetches would share it.
    EXPECT_NE(ctl.OriFileName, QStringLiteral("001_20261214093000")) << "same second, new name";
    platform::setClock(nullptr);
}

TEST_F(LinkSim, CollectorModeWritesIntoWorkAuto)
{
    sim.tallies.records = {devicesim::tallyRecord(2, 1)};
    ASSERT_TRUE(connectSim(QStringLiteral("Sock3")));
    ASSERT_TRUE(receiveImage(platform::appFile(QStringLiteral("Work/Auto/"))));
    EXPECT_EQ(readFile(dir.file(QStringLiteral("Work/Auto/Sock3Touroku.dat"))), sim.image);
    ctl.ReceiveFile(platform::appFile(QStringLiteral("Work/Auto/")), FILETYPE_SDATA_RECEIVE);
    ASSERT_TRUE(runPhase(STATUS_RECEIVESDATA));
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Work/Auto/") + ctl.OriFileName + ".itd")));
    // entryList() does not descend into subfolders, so the file in Work/Auto is not counted and
    // this shows that no copy went to Work itself.
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("Work"))).entryList({QStringLiteral("*.itd")}, QDir::Files).isEmpty());
}

TEST_F(LinkSim, RefusedConnectionIsSocketError10061)
{
    // The port is read while the device still listens. Closing it then leaves a loopback port with
    // no listener, and a connection to it is refused.
    const quint16 port = sim.port();
    sim.close();
    ctl.ConnectStart(QStringLiteral("127.0.0.1"), port, QStringLiteral("001"));
    ASSERT_TRUE(pumpUntil([this] { return has({0, 0, 0}); }));
    // 17 is reported only when the refusal takes longer than one tick.
    EXPECT_EQ(events.first(), (Event{16, 0, 0}));
    EXPECT_EQ(events.mid(events.size() - 2), QList<Event>({{240, 0, ERR_SOCKET_REFUSED}, {0, 0, 0}}));
}

TEST_F(LinkSim, DeviceDroppingTheConnectionAtABlockEndsTheLink)
{
    sim.addRule({CMD_ACK, 2, devicesim::Fault::Drop});
    ASSERT_TRUE(connectSim());
    ctl.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
    ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0 && !events.isEmpty() && events.last().status == 0; }));
    ASSERT_GE(events.size(), 2);
    const Event err = events[events.size() - 2];
    EXPECT_EQ(err.status, 240);
    EXPECT_EQ(err.error, ERR_SOCKET_RESET);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Work/Touroku.dat")))) << "an incomplete image never takes the name";
    // The folder must hold no file at all, so a partly written image under a temporary name would
    // fail here too.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("Work"))).entryList(QDir::Files).size(), 0);
}

TEST_F(LinkSim, DeviceFaultsSeenOnTheWire)
{
    struct Case {
        const char *name;
        devicesim::Rule rule;
        int error; // 0: the link stays up
    };
    // A rule names the command, the block and the fault. Four cases must end the link with the
    // given error, and the split answers must be put together again without one.
    const Case cases[] = {
        {"bad sum", {CMD_KEEPALIVE, 0, devicesim::Fault::BadSum}, ERR_SUM},
        {"two answers at once", {CMD_KEEPALIVE, 0, devicesim::Fault::Double}, ERR_SUM},
        {"length one short", {CMD_KEEPALIVE, 0, devicesim::Fault::WrongLength}, ERR_LENGTH},
        {"wrong FileNo", {CMD_ACK, 1, devicesim::Fault::WrongFileNo}, ERR_FILENO},
        {"split answers", {CMD_KEEPALIVE, 0, devicesim::Fault::Split, 0, 4, 3}, 0},
    };
    for (const Case &c : cases) {
        // Every case gets a fresh device, control and event list, so neither rules nor keep-alive
        // counts carry over. The fixture's pump drives only its own pair, hence the separate loop.
        devicesim::DeviceSim dev;
        ASSERT_TRUE(dev.listen());
        dev.addRule(c.rule);
        SocketControl link;
        QList<Event> seen;
        QObject::connect(&link, &SocketControl::OnStatusChanged, &link, [&](int s, int a, int e) { seen.append({s, a, e}); });
        link.ConnectStart(QStringLiteral("127.0.0.1"), dev.port(), QStringLiteral("001"));
        // Acknowledgements are sent only during a receive, so this case has to start one. The
        // keep-alive cases need no command, since the control sends those frames by itself.
        if (c.rule.command == CMD_ACK)
            link.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
        QElapsedTimer guard;
        guard.start();
        int keepAlives = 0;
        // The loop is bounded by real time because the simulated clock is not moved here; none of
        // these faults holds an answer back for a later tick.
        while (guard.elapsed() < testsupport::waitBoundMs(60000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            waitForAnswer(link);
            link.tick();
            // If the control is at 64 with an empty queue, the receive is no longer pending and is
            // requested again, so that the acknowledgement the rule waits for is sent.
            if (link.Status() == 64 && link.queuedCount() == 0 && c.rule.command == CMD_ACK)
                link.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
            keepAlives = dev.receivedCount(CMD_KEEPALIVE);
            // A fault case is finished once the closing event is recorded. The case that must
            // survive is finished after the device has received six keep-alives, which shows that
            // the split answers were accepted repeatedly.
            if ((c.error != 0 && link.Status() == 0 && !seen.isEmpty() && seen.last().status == 0) || (c.error == 0 && keepAlives >= 6))
                break;
        }
        if (c.error != 0) {
            ASSERT_GE(seen.size(), 2) << c.name;
            EXPECT_EQ(seen[seen.size() - 2], (Event{240, 0, c.error})) << c.name;
        } else {
            EXPECT_GE(keepAlives, 6) << c.name;
            EXPECT_EQ(link.Status() & 0xF0, STATUS_DEFAULT) << c.name;
        }
    }
}

TEST_F(LinkSim, AnotherDeviceNumberAndACloseRequestAreReported)
{
    // The control was told to connect to "001". The number it reports afterwards has to be the one
    // the device gave, not the one passed in.
    sim.info.ivrNo = "002";
    sim.info.closeFlag = true;
    ASSERT_TRUE(connectSim());
    // The close request can become visible after the connection is complete, so it gets a wait of
    // its own.
    ASSERT_TRUE(pumpUntil([this] { return ctl.IVRCloseFlag; }));
    EXPECT_EQ(ctl.a01_IVRNo(), QStringLiteral("002"));
}

// The device's answer and its close arrive together: the answer counts. A disconnect ends
// cleanly; an image whose final answer came is complete.
TEST_F(LinkSim, AnswerThenCloseIsAnAnswer)
{
    sim.addRule({CMD_DISCONNECT, 0, devicesim::Fault::AnswerThenClose});
    ASSERT_TRUE(connectSim());
    ctl.ConnectEnd();
    ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0 && has({0, 0, 0}); }));
    EXPECT_EQ(events.mid(events.size() - 2), QList<Event>({{33, 0, 0}, {0, 0, 0}}));

    // Without clearing, the 64 and 0 events of the first connection would satisfy the waits of the
    // second.
    events.clear();
    // An image has four blocks, so acknowledgements 1 to 4 are followed by further transfer and
    // the fifth ends it.
    sim.addRule({CMD_ACK, 5, devicesim::Fault::AnswerThenClose}); // the final acknowledgement
    ASSERT_TRUE(connectSim());
    ctl.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
    ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0 && has({0, 0, 0}); }));
    EXPECT_TRUE(has({146, 0xF0, 0}));
    for (const Event &e : events)
        EXPECT_NE(e.status, STATUS_ERROR) << e.error;
    EXPECT_EQ(readFile(dir.file(QStringLiteral("Work/Touroku.dat"))), sim.image);
    EXPECT_EQ(ctl.TransName(1), QStringLiteral("営業部"));
}

// Answers 9.8 s after their frame keep a transfer going; 10.2 s is a time-out (error 18).
TEST_F(LinkSim, DelayedAnswersAgainstTheReplyLimit)
{
    const QString file = dir.file(QStringLiteral("image.dat"));
    ASSERT_TRUE(writeFile(file, devicesim::defaultImage()));
    // With 200 ms ticks the two delays are 49 and 51 ticks, one on each side of a limit of 50
    // ticks or 10 s.
    for (const int delay : {9800, 10200}) {
        devicesim::DeviceSim dev;
        ASSERT_TRUE(dev.listen());
        dev.addRule({CMD_SEND_TDATA, 0, devicesim::Fault::Delay, 0, 0, 1, delay});
        dev.addRule({CMD_TDATA_BLOCK, 0, devicesim::Fault::Delay, 0, 0, -1, delay});
        SocketControl link;
        QList<Event> seen;
        QObject::connect(&link, &SocketControl::OnStatusChanged, &link, [&](int s, int a, int e) { seen.append({s, a, e}); });
        link.ConnectStart(QStringLiteral("127.0.0.1"), dev.port(), QStringLiteral("001"));
        bool sent = false;
        qsizetype before = 0;
        // Connecting already produces a {64, 0, 0}, so only events recorded after the send was
        // requested are searched. The transfer is over when the control returns to 64 or the link
        // is down.
        auto ended = [&] { return sent && (link.Status() == 0 || seen.mid(before).contains({64, 0, 0})); };
        // Five answers of 49 ticks each need about 245 ticks, so the bound of 2000 leaves ample
        // room and only stops a transfer that hangs.
        for (int i = 0; i < 2000 && !ended(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            waitForAnswer(link, &dev);
            // The device's delays run on the fixture's clock, so this loop has to move it even
            // though it uses its own device and control.
            clock += kTickIntervalMs;
            link.tick();
            if (!sent && link.Status() == 65) {
                link.SendFile(file, FILETYPE_TDATA_SEND);
                sent = true;
                before = seen.size();
            }
        }
        if (delay == 9800) {
            EXPECT_EQ(dev.image, devicesim::defaultImage());
            EXPECT_EQ(seen.count({128, 0xF0, 0}), 5);
            EXPECT_FALSE(seen.contains({240, 0, ERR_TIMEOUT}));
        } else {
            EXPECT_TRUE(seen.contains({240, 0, ERR_TIMEOUT}));
            // The answer to the send command is itself too late, so the transfer ends before a
            // single acceptance is reported.
            EXPECT_EQ(seen.count({128, 0xF0, 0}), 0);
        }
    }
}

// The device drops the connection at each frame of a registration read: the link ends with the
// reset, no success is reported and no image (whole or part) is left behind.
TEST_F(LinkSim, DroppedAtEveryFrameOfAnImageReceiveLeavesNothing)
{
    const devicesim::Rule drops[] = {{CMD_RECEIVE_TDATA, 0, devicesim::Fault::Drop}, {CMD_ACK, 1, devicesim::Fault::Drop},
                                     {CMD_ACK, 2, devicesim::Fault::Drop}, {CMD_ACK, 3, devicesim::Fault::Drop},
                                     {CMD_ACK, 4, devicesim::Fault::Drop}};
    const QString work = dir.file(QStringLiteral("Work"));
    // The same control and device serve every round, so each one also shows that a new connection
    // works after a reset.
    for (const devicesim::Rule &rule : drops) {
        const std::string where = "dropped at command " + std::to_string(rule.command) + " block " + std::to_string(rule.block);
        dropDuring(rule, [&] { ctl.ReceiveFile(work, FILETYPE_TDATA_RECEIVE); }, where);
        EXPECT_FALSE(has({146, 0xF0, 0})) << where;
        // Hidden files are listed as well, so a temporary file with a leading dot would also be
        // found.
        EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden).size(), 0) << where;
    }
}

// The same at each frame of a registration write: never all five acceptances, and the device
// keeps the image it had.
TEST_F(LinkSim, DroppedAtEveryFrameOfAnImageSendReportsNoSuccess)
{
    QByteArray image = devicesim::defaultImage("123");
    image[0x99FC] = 'Z';
    devicesim::fixBlockSums(image);
    const QString path = dir.file(QStringLiteral("send.dat"));
    ASSERT_TRUE(writeFile(path, image));
    // Kept for comparison after each drop: the device may take over a new image only when all of
    // it has arrived, even if just the fourth block is missing.
    const QByteArray before = sim.image;
    const devicesim::Rule drops[] = {{CMD_SEND_TDATA, 0, devicesim::Fault::Drop}, {CMD_TDATA_BLOCK, 1, devicesim::Fault::Drop},
                                     {CMD_TDATA_BLOCK, 2, devicesim::Fault::Drop}, {CMD_TDATA_BLOCK, 3, devicesim::Fault::Drop},
                                     {CMD_TDATA_BLOCK, 4, devicesim::Fault::Drop}};
    for (const devicesim::Rule &rule : drops) {
        const std::string where = "dropped at command " + std::to_string(rule.command) + " block " + std::to_string(rule.block);
        dropDuring(rule, [&] { ctl.SendFile(path, FILETYPE_TDATA_SEND); }, where);
        // The full count is one acceptance for the command and four for the blocks; five would
        // report a success that did not happen.
        EXPECT_LT(events.count({128, 0xF0, 0}), 5) << where;
        EXPECT_EQ(sim.image, before) << where;
    }
}

// A disk that fills while an image arrives (a file-size limit): a file error, nothing under the
// image's name and no part left.
TEST_F(LinkSim, DiskFullDuringAnImageReceiveIsAFileError)
{
    const QString work = dir.file(QStringLiteral("Work"));
    ASSERT_TRUE(connectSim());
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the file-size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails instead, and the control can report it. This has to be in
    // place before the limit is lowered.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without privileges. The value lies between one block (16384) and two (32768).
    small.rlim_cur = 20000; // the first block fits, the second does not
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ctl.ReceiveFile(work, FILETYPE_TDATA_RECEIVE);
    // The result is stored rather than asserted at once, because a failed ASSERT would leave the
    // test with the process-wide limit still lowered.
    const bool ended = pumpUntil([this] { return ctl.Status() == 0 && !events.isEmpty() && events.last().status == 0; });
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The old handler returns only after the limit has been raised, so no write in between can end
    // the process.
    std::signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(has({240, 0, ERR_FILE}));
    EXPECT_FALSE(has({146, 0xF0, 0}));
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden).size(), 0);
}
