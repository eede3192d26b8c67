// The remote-modem control end to end against the simulated remote modem, with the modem's
// scripted faults, and the simulator as a program of its own.
#include "DeviceSim.h"
#include "LinkTestUtil.h"
#include "ModemSim.h"
#include "link/RemoteControl.h"
#include "support/AwaitAnswer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace remotelink;
using linktest::Event;

namespace {

// The control counts its reply time-out in ticks. Before each tick an awaited answer is given time
// to arrive, as the 200 ms timer gives it; a silent modem costs the bound once per tick.
void waitForReply(const RemoteControl &ctl, int boundMs = 50)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    testsupport::awaitAnswer(&ctl, &RemoteControl::awaitingReply, boundMs);
}

// The members are destroyed in reverse order of declaration, so ctl goes before sim and the modem
// outlives the control that is connected to it.
class RemoteSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::coreApp();
        ASSERT_TRUE(sim.listen());
        sim.image = devicesim::defaultImage();
        QObject::connect(&ctl, &RemoteControl::OnStatusChanged, &ctl, [this](int s, int a, int e) { events.append({s, a, e}); });
    }
    // Each round first gives an awaited answer its time and only then ticks. The other order would
    // let the control count a silent tick while the answer is still on its way.
    bool pumpUntil(const std::function<bool()> &done, int maxTicks = 1500)
    {
        return testsupport::pumpUntil(done,
                                      [this] {
                                          waitForReply(ctl);
                                          ctl.tick();
                                      },
                                      maxTicks);
    }
    bool has(const Event &e) const { return events.contains(e); }
    // Connected and through to the device.
    bool connectSim()
    {
        ctl.ConnectStart(QStringLiteral("127.0.0.1"), sim.port(), QByteArray(64, '\0'));
        // 64 is the event reported when the link becomes idle and 65 is the status while it polls,
        // so waiting for 65 means that the connection phases are done.
        if (!pumpUntil([this] { return ctl.Status() == 65; }))
            return false;
        ctl.GetIVRInfo();
        // UpdateInfo alone is not enough: the status has to be back at 65 as well, so that the
        // next command of the test starts from an idle link.
        return pumpUntil([this] { return ctl.UpdateInfo() && ctl.Status() == 65; });
    }

    testsupport::MsgBoxResponder boxes;
    testsupport::TempAppDir dir{false};
    modemsim::ModemSim sim;
    RemoteControl ctl;
    QList<Event> events;
};

} // namespace

TEST_F(RemoteSim, InformationThenCommandsThenClose)
{
    ASSERT_TRUE(connectSim());
    EXPECT_EQ(events.mid(0, 5), QList<Event>({{16, 0, 0}, {17, 0, 0}, {18, 0, 0}, {18, 0xF0, 0}, {64, 0, 0}}));
    EXPECT_TRUE(has({48, 0xF0, 0}));
    EXPECT_EQ(ctl.c03_RemoteActInfo(), QStringLiteral("4"));
    EXPECT_EQ(ctl.e05_IVRMainVer(), QStringLiteral("100"));
    ctl.ChangeResponseMode(CMD_TIMER_SET);
    // The event for the accepted command can come before the link polls again, so both are awaited
    // before ConnectEnd is called.
    ASSERT_TRUE(pumpUntil([this] { return has({80, 0xF0, 0}) && ctl.Status() == 65; }));
    EXPECT_TRUE(ctl.i09_IVRState(1));
    ctl.ConnectEnd();
    ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0; }));
    EXPECT_EQ(events.last(), (Event{0, 0, 0}));
}

TEST_F(RemoteSim, RegistrationWriteAndReceive)
{
    QByteArray image = devicesim::defaultImage("123");
    const QString path = dir.file(QStringLiteral("Work/Touroku.dat"));
    ASSERT_TRUE(linktest::writeFile(path, image));
    // With the modem's own image emptied, the comparison after the send can only succeed on what
    // was transferred.
    sim.image.clear();
    ASSERT_TRUE(connectSim());
    ctl.SendFile(path, RFILE_TDATA_SEND);
    ASSERT_TRUE(pumpUntil([this] { return has({129, 0xF0, 0}) && ctl.Status() == 65; }));
    EXPECT_TRUE(ctl.lastTransferComplete());
    // One opening command and four data blocks, so no block was sent twice.
    EXPECT_EQ(sim.receivedCount(0xA0), 1);
    EXPECT_EQ(sim.receivedCount(0xB0), 4);
    EXPECT_EQ(sim.image, image);

    // The local copy goes, so that the file compared at the end must have come back from the
    // modem.
    QFile::remove(path);
    ctl.ReceiveFile(dir.file(QStringLiteral("Work")), RFILE_TDATA_RECEIVE);
    ASSERT_TRUE(pumpUntil([this] { return has({146, 0xF0, 0}) && ctl.Status() == 65; }));
    EXPECT_TRUE(ctl.lastTransferComplete());
    EXPECT_EQ(linktest::readFile(path), image);
}

// A receive the modem breaks off keeps the old image whole under its name; nothing partial is left.
TEST_F(RemoteSim, InterruptedReceiveKeepsTheOldImage)
{
    const QString path = dir.file(QStringLiteral("Work/Touroku.dat"));
    const QByteArray old = devicesim::defaultImage("123");
    ASSERT_TRUE(linktest::writeFile(path, old));
    ASSERT_TRUE(connectSim());
    // The rule is added only after connectSim, so the connection and the information request run
    // undisturbed and the fault falls into the receive.
    sim.addRule({0xF0, 3, modemsim::Fault::Drop});
    ctl.ReceiveFile(dir.file(QStringLiteral("Work")), RFILE_TDATA_RECEIVE);
    ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0; }));
    // Status 0 is also how an orderly close ends. The 240 event shows that the control reported
    // the break as an error.
    EXPECT_TRUE(std::any_of(events.cbegin(), events.cend(), [](const Event &e) { return e.status == 240; }));
    EXPECT_FALSE(ctl.lastTransferComplete());
    EXPECT_EQ(linktest::readFile(path), old);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
}

// What the modem does wrong, and what the control makes of it.
TEST_F(RemoteSim, ScriptedFaults)
{
    struct Case {
        const char *what;
        modemsim::Rule rule;
        bool receive;
        Event expected;
    };
    // Two rows are not link errors: an answer split into pieces is still accepted with 0xF0, and a
    // refusal is passed on with its code 0xF4. The others end in 240 with the reason as third
    // value: 17 for a bad sum and also for stray bytes, 18 for silence, 19 for a short answer, 20
    // for a wrong block number.
    const Case cases[] = {
        {"split keep-alive", {0x02, 0, modemsim::Fault::Split, 0, 4, 1}, false, {80, 0xF0, 0}},
        {"bad sum", {0x20, 0, modemsim::Fault::BadSum}, false, {240, 0, 17}},
        {"stray bytes", {0x20, 0, modemsim::Fault::Extra}, false, {240, 0, 17}},
        {"short answer", {0x20, 0, modemsim::Fault::Short}, false, {240, 0, 19}},
        {"refusal", {0x20, 0, modemsim::Fault::Refuse, 0xF4}, false, {80, 0xF4, 0}},
        {"silent", {0x20, 0, modemsim::Fault::Silent}, false, {240, 0, 18}},
        {"wrong FileNo", {0xF0, 2, modemsim::Fault::WrongFileNo}, true, {240, 0, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // has() searches the whole list, so an event of the previous case would otherwise satisfy
        // this one. The rules are cleared before connectSim for a like reason: an old fault would
        // hit the new connection.
        events.clear();
        sim.clearRules();
        ASSERT_TRUE(connectSim());
        sim.addRule(c.rule);
        if (c.receive)
            ctl.ReceiveFile(dir.file(QStringLiteral("Work")), RFILE_TDATA_RECEIVE);
        else
            ctl.ChangeResponseMode(CMD_RESPONSE_SET);
        EXPECT_TRUE(pumpUntil([&] { return has(c.expected); }));
        if (c.expected.status == 240) {
            EXPECT_FALSE(ctl.i09_IVRState(0)) << "nothing of a broken answer is read";
        }
        // The split and refused cases leave the link up, so it is closed here, and status 0 is
        // awaited before the next case connects again.
        ctl.ConnectEnd();
        ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0; }));
        // A mode command that was carried out can have changed the simulated state; the next case
        // starts from 0 again.
        sim.info.ivrState = 0;
    }
}

TEST_F(RemoteSim, CloseRequestWhileIdle)
{
    ASSERT_TRUE(connectSim());
    EXPECT_FALSE(ctl.IVRCloseFlag);
    sim.addRule({0x02, 0, modemsim::Fault::AskClose});
    ASSERT_TRUE(pumpUntil([this] { return ctl.IVRCloseFlag; }));
}

TEST(ModemSimProgram, ListensOnLoopbackAndAnswers)
{
    testsupport::coreApp();
    QProcess p;
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The program
    // prints the port it got, and the expression below picks it out of that line.
    p.start(QStringLiteral(MODEMSIM_PATH), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--code"), QStringLiteral("42")});
    ASSERT_TRUE(p.waitForReadyRead(10000));
    const QString line = QString::fromLatin1(p.readLine());
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    RemoteControl ctl;
    QByteArray program(64, '\0');
    // The code 42 given to the program goes into the block as one digit per byte, with the values
    // 4 and 2 and not the characters.
    program[20] = 4;
    program[21] = 2;
    ctl.ConnectStart(QStringLiteral("127.0.0.1"), m.captured(1).toInt(), program);
    QElapsedTimer guard;
    guard.start();
    // The loop is bounded by time and not by ticks, because the answers depend on how soon another
    // process is scheduled.
    while (ctl.Status() != 65 && guard.elapsed() < testsupport::waitBoundMs(60000)) {
        waitForReply(ctl, 1000); // another process answers
        ctl.tick();
    }
    EXPECT_EQ(ctl.Status(), 65);
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(5000));
}
