// The transfer sequence without a screen: against the simulated device for the LAN, by its events
// for the card.
#include "DeviceSim.h"
#include "devices/TransferSequence.h"
#include "link/LanFrame.h"
#include "link/SocketControl.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "support/AwaitAnswer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using devices::TransferSequence;
using Step = TransferSequence::LinkStep;
using namespace lanlink;

namespace {

// A control, a simulated device and a sequence fed each event as the control raises it. Reply
// time-outs count ticks, so before each tick the loop gives an awaited answer a moment to arrive.
class TransferSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::coreApp();
        platform::setTickClock([this] { return clock; });
        ASSERT_TRUE(sim.listen());
        QObject::connect(&ctl, &SocketControl::OnStatusChanged, &ctl, [this](int s, int a, int e) {
            if (!seq)
                return;
            steps.append(seq->onLinkStatus(s, a, ctl.ProgressNow(), ctl.ProgressTotal()));
            if (e != 0)
                errors.append(e);
        });
    }
    void TearDown() override { platform::setTickClock(nullptr); }

    bool pumpUntil(const std::function<bool()> &done, int maxTicks = 3000)
    {
        return testsupport::pumpUntil(done,
                                      [this] {
                                          testsupport::awaitAnswer(&ctl, &SocketControl::awaitingAnswer);
                                          QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                                          clock += kTickIntervalMs;
                                          ctl.tick();
                                      },
                                      maxTicks);
    }
    void start(int mode)
    {
        seq = std::make_unique<TransferSequence>(mode);
        ctl.ConnectStart(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("001"));
        ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == STATUS_DEFAULT + 1 && steps.contains(Step::Idle); }));
        steps.clear();
        seq->setBusy(true);
    }
    // Runs until the link is idle again after the step, or down.
    bool runUntilIdleAfter(Step step)
    {
        return pumpUntil([this, step] { return (steps.contains(step) && (ctl.Status() & 0xF0) == STATUS_DEFAULT) || ctl.Status() == 0; });
    }
    bool closeLink()
    {
        ctl.ConnectEnd();
        return pumpUntil([this] { return ctl.Status() == 0 && !steps.isEmpty() && steps.last() == Step::Closed; });
    }
    QString imageFile()
    {
        const QString path = dir.file(QStringLiteral("Work/Touroku.dat"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(devicesim::defaultImage("123")) != devicesim::kImageSize)
            return {};
        return path;
    }
    TransferSequence::CloseOutcome closed() const { return seq->onLinkClosed(ctl.IVRCloseFlag, ctl.a01_IVRNo(), QStringLiteral("001")); }

    testsupport::TempAppDir dir{false};
    qint64 clock = 0;
    devicesim::DeviceSim sim;
    SocketControl ctl;
    std::unique_ptr<TransferSequence> seq;
    QList<Step> steps;
    QList<int> errors;
};

} // namespace

TEST_F(TransferSim, WriteTheDeviceTakesCompletesAndEndsAsAWrite)
{
    start(devices::CARDLAN_LAN_WRITE);
    const QString image = imageFile();
    ASSERT_FALSE(image.isEmpty());
    ctl.SendFile(image, FILETYPE_TDATA_SEND);
    ASSERT_TRUE(runUntilIdleAfter(Step::SendingData));
    EXPECT_TRUE(seq->transferDone());
    EXPECT_FALSE(seq->busy());
    EXPECT_FALSE(seq->refusalPending());
    EXPECT_EQ(seq->onLinkIdle(ctl.a01_IVRNo(), QStringLiteral("001")), TransferSequence::IdleOutcome::EndAfterTransfer);
    ASSERT_TRUE(closeLink());
    EXPECT_EQ(closed(), TransferSequence::CloseOutcome::FinishWrite);
}

TEST_F(TransferSim, ReadFromTheDeviceEndsAsARead)
{
    start(devices::CARDLAN_LAN_READ);
    ctl.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
    ASSERT_TRUE(runUntilIdleAfter(Step::Receiving));
    EXPECT_TRUE(steps.contains(Step::ReceiveStarted));
    EXPECT_TRUE(seq->transferDone());
    ASSERT_TRUE(closeLink());
    EXPECT_EQ(closed(), TransferSequence::CloseOutcome::FinishRead);
}

// A refusal ends the operation without completing it, is told once, and the link's end is a
// plain return. The last block refused: the acceptance of the blocks before it is no completion.
TEST_F(TransferSim, RefusedWriteIsToldOnceAndNeverCompletes)
{
    for (const int block : {1, 4}) {
        SCOPED_TRACE(block);
        sim.clearRules();
        sim.addRule({CMD_TDATA_BLOCK, block, devicesim::Fault::Refuse, 0xF2});
        start(devices::CARDLAN_LAN_WRITE);
        ctl.SendFile(imageFile(), FILETYPE_TDATA_SEND);
        ASSERT_TRUE(runUntilIdleAfter(Step::SendingData));
        EXPECT_FALSE(seq->transferDone());
        EXPECT_FALSE(seq->busy());
        EXPECT_EQ(seq->onLinkIdle(ctl.a01_IVRNo(), QStringLiteral("001")), TransferSequence::IdleOutcome::Ready);
        ASSERT_TRUE(seq->refusalPending());
        const TransferSequence::Refusal r = seq->takeRefusal();
        EXPECT_EQ(r.kind, TransferSequence::RefusalKind::DeviceReply);
        EXPECT_EQ(r.answer, 0xF2);
        EXPECT_FALSE(seq->refusalPending());
        ASSERT_TRUE(closeLink());
        EXPECT_EQ(closed(), TransferSequence::CloseOutcome::Back);
        steps.clear();
    }
}

// The connection lost at the last block: the link fails, and its end completes nothing.
TEST_F(TransferSim, WriteCutOffAtTheLastBlockFails)
{
    sim.addRule({CMD_TDATA_BLOCK, 4, devicesim::Fault::Drop});
    start(devices::CARDLAN_LAN_WRITE);
    ctl.SendFile(imageFile(), FILETYPE_TDATA_SEND);
    ASSERT_TRUE(pumpUntil([this] { return ctl.Status() == 0 && !steps.isEmpty() && steps.last() == Step::Closed; }));
    EXPECT_TRUE(steps.contains(Step::Error));
    EXPECT_TRUE(errors.contains(ERR_SOCKET_RESET));
    EXPECT_FALSE(seq->transferDone());
    EXPECT_FALSE(seq->endUnconfirmed());
    EXPECT_EQ(closed(), TransferSequence::CloseOutcome::Back);
}

// The device drops the end command after a transfer done whole (a write it took, a read it handed
// over, a program it took): the link fails, but only the end went unconfirmed, and the close still
// finishes the transfer.
TEST_F(TransferSim, EndCutAfterAWholeTransferStillFinishesIt)
{
    struct Case {
        int mode;
        Step step;
        TransferSequence::CloseOutcome outcome;
    };
    const Case cases[] = {
        {devices::CARDLAN_LAN_WRITE, Step::SendingData, TransferSequence::CloseOutcome::FinishWrite},
        {devices::CARDLAN_LAN_READ, Step::Receiving, TransferSequence::CloseOutcome::FinishRead},
        {devices::CARDLAN_LAN_PROGRAM, Step::SendingProgram, TransferSequence::CloseOutcome::ProgramDone},
    };
    const QString program = dir.file(QStringLiteral("Work/Prg.bin"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(12 * 16384, '\x5A'));
    }
    sim.addRule({CMD_DISCONNECT, 0, devicesim::Fault::Drop, 0, 0, -1});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        steps.clear();
        errors.clear();
        start(c.mode);
        if (c.mode == devices::CARDLAN_LAN_WRITE)
            ctl.SendFile(imageFile(), FILETYPE_TDATA_SEND);
        else if (c.mode == devices::CARDLAN_LAN_READ)
            ctl.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
        else
            ctl.SendFile(program, FILETYPE_MDATA_SEND);
        ASSERT_TRUE(runUntilIdleAfter(c.step));
        EXPECT_TRUE(seq->transferDone());
        EXPECT_FALSE(seq->endUnconfirmed());
        ASSERT_TRUE(closeLink());
        EXPECT_TRUE(steps.contains(Step::Error));
        EXPECT_TRUE(errors.contains(ERR_SOCKET_RESET));
        EXPECT_TRUE(seq->endUnconfirmed());
        EXPECT_EQ(closed(), c.outcome);
    }
}

// Completion is judged on the progress the event carries, never on the link's count when the
// event is handled: a queued event of block 3 of 4 must not complete the transfer.
TEST(TransferSequence, CompletionIsJudgedOnTheEventsOwnProgress)
{
    const struct {
        int mode, status, answer, now, total;
        bool done;
    } cases[] = {
        {devices::CARDLAN_LAN_WRITE, STATUS_SENDTDATA, ANS_ACCEPTED, 3, 4, false},
        {devices::CARDLAN_LAN_WRITE, STATUS_SENDTDATA, ANS_ACCEPTED, 4, 4, true},
        {devices::CARDLAN_LAN_WRITE, STATUS_SENDTDATA, 0, 4, 4, false},          // no answer yet
        {devices::CARDLAN_LAN_WRITE, STATUS_SENDTDATA, ANS_ACCEPTED, 0, 0, false}, // nothing counted
        {devices::CARDLAN_LAN_READ, STATUS_RECEIVETDATA + 2, ANS_ACCEPTED, 4, 4, true},
        {devices::CARDLAN_LAN_READ, STATUS_RECEIVETDATA + 2, ANS_ACCEPTED, 2, 4, false},
        {devices::CARDLAN_LAN_READ, STATUS_RECEIVETDATA + 1, ANS_ACCEPTED, 4, 4, false},
        {devices::CARDLAN_LAN_PROGRAM, STATUS_SENDMDATA, ANS_ACCEPTED, 12, 12, true},
        {devices::CARDLAN_LAN_PROGRAM, STATUS_SENDRDATA, ANS_ACCEPTED, 11, 12, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.status << " " << c.now << "/" << c.total);
        TransferSequence seq(c.mode);
        seq.onLinkStatus(c.status, c.answer, c.now, c.total);
        EXPECT_EQ(seq.transferDone(), c.done);
    }
}

TEST(TransferSequence, TheLinksEndNamesItsCause)
{
    TransferSequence seq(devices::CARDLAN_LAN_WRITE);
    const QString mine = QStringLiteral("001"), other = QStringLiteral("002");
    EXPECT_EQ(seq.onLinkIdle(other, mine), TransferSequence::IdleOutcome::WrongDevice);
    EXPECT_EQ(seq.onLinkClosed(true, mine, mine), TransferSequence::CloseOutcome::DeviceClosed);
    EXPECT_EQ(seq.onLinkClosed(false, other, mine), TransferSequence::CloseOutcome::WrongDevice);
    EXPECT_EQ(seq.onLinkClosed(false, QString(), mine), TransferSequence::CloseOutcome::Back);
    // Newer data on the device and an upgrade under way are told apart from a plain refusal.
    seq.onLinkStatus(STATUS_SENDTDATA, ANS_NEWER_TDATA, 0, 4);
    EXPECT_EQ(seq.takeRefusal().kind, TransferSequence::RefusalKind::NewerData);
    seq.onLinkStatus(STATUS_SENDTDATA, ANS_UPGRADING, 0, 4);
    EXPECT_EQ(seq.takeRefusal().kind, TransferSequence::RefusalKind::Upgrading);
    EXPECT_EQ(seq.takeRefusal().kind, TransferSequence::RefusalKind::None);
    TransferSequence program(devices::CARDLAN_LAN_PROGRAM);
    program.onLinkStatus(STATUS_SENDLDATA, ANS_ACCEPTED, 5, 5);
    EXPECT_EQ(program.onLinkClosed(true, other, mine), TransferSequence::CloseOutcome::ProgramDone);
}

// A card write completes only at the stand-by after this operation's own write began; a failure
// in between leaves nothing to complete.
TEST(TransferSequence, CardWriteCompletesOnlyAfterItsOwnWrite)
{
    using End = TransferSequence::CardEnd;
    TransferSequence seq(devices::CARDLAN_CARD_WRITE);
    seq.onCardWriting(); // a write nobody here started
    EXPECT_EQ(seq.onCardStandBy(), End::None);
    seq.setBusy(true);
    EXPECT_EQ(seq.onCardStandBy(), End::None); // stand-by before the write began
    seq.onCardWriting();
    EXPECT_EQ(seq.onCardStandBy(), End::WriteComplete);
    EXPECT_FALSE(seq.busy());
    EXPECT_EQ(seq.onCardStandBy(), End::None);

    seq.setBusy(true);
    seq.onCardWriting();
    seq.onCardFailed();
    EXPECT_FALSE(seq.busy());
    EXPECT_EQ(seq.onCardStandBy(), End::None);
}

TEST(TransferSequence, CardProgramAndInformationSteps)
{
    TransferSequence program(devices::CARDLAN_CARD_PROGRAM);
    EXPECT_FALSE(program.onCardInfoStarted()); // the first reading of the card
    EXPECT_TRUE(program.takeCardInfoDue());
    EXPECT_FALSE(program.takeCardInfoDue());
    program.setBusy(true);
    program.onCardWriting();
    EXPECT_EQ(program.onCardStandBy(), TransferSequence::CardEnd::ProgramComplete);
    program.setBusy(true);
    EXPECT_TRUE(program.onCardInfoStarted()); // the card re-read after its firmware was written
    EXPECT_FALSE(program.busy());

    EXPECT_FALSE(TransferSequence(devices::CARDLAN_CARD_READ).cardUsable(false));
    EXPECT_TRUE(TransferSequence(devices::CARDLAN_CARD_READ).cardUsable(true));
    EXPECT_TRUE(TransferSequence(devices::CARDLAN_CARD_WRITE).cardUsable(false));
}
