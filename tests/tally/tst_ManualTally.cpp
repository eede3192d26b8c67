// The manual LAN tally's steps without a screen, against the simulated device.
#include "DeviceSim.h"
#include "link/LanFrame.h"
#include "link/SocketControl.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "support/AwaitAnswer.h"
#include "support/TestSupport.h"
#include "tally/ManualTally.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace lanlink;
using tally::ManualTally;

namespace {

// A control, a simulated device with tallies, and the tally driven as the screen drives it: each
// event taken after the link's step (queued), the idle actions and the reply timer between ticks.
class ManualTallySim : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::coreApp();
        platform::setTickClock([this] { return clock; });
        sim.image = devicesim::defaultImage();
        devicesim::putSampleTallyInfo(sim.image);
        sim.tallies = devicesim::sampleTallies(QDate(2026, 12, 13));
        ASSERT_TRUE(sim.listen());
        QObject::connect(&ctl, &SocketControl::OnStatusChanged, &ctl, [this](int s, int a, int) {
            tally.onLinkStatus(s, a, ctl.OriFileName, extraChosen, work());
            tally.noteAnswer(a);
            if (s == STATUS_DEFAULT)
                idleDue = true;
            if (s == STATUS_NONE)
                closed = true;
        }, Qt::QueuedConnection);
    }
    void TearDown() override { platform::setTickClock(nullptr); }
    static QString work() { return platform::appFile(QStringLiteral("Work/")); }

    void step()
    {
        testsupport::awaitAnswer(&ctl, &SocketControl::awaitingAnswer);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (idleDue) {
            idleDue = false;
            const ManualTally::IdleAction a = tally.onLinkIdle(ctl.a01_IVRNo(), QStringLiteral("001"), ctl.OriFileName);
            idles.append(a);
            if (a == ManualTally::IdleAction::EndLink)
                ctl.ConnectEnd();
            else if (a == ManualTally::IdleAction::FetchPeriodic || a == ManualTally::IdleAction::FetchExtra)
                ctl.ReceiveFile(platform::appFile(QStringLiteral("集計")),
                                a == ManualTally::IdleAction::FetchPeriodic ? FILETYPE_SDATA_RECEIVE : FILETYPE_SDATAEX_RECEIVE);
        }
        const ManualTally::Reply r = tally.takeReply();
        if (r.kind != ManualTally::ReplyKind::None)
            replies.append(r);
        clock += kTickIntervalMs;
        ctl.tick();
    }
    bool pumpUntil(const std::function<bool()> &done, int maxTicks = 6000)
    {
        return testsupport::pumpUntil(done, [this] { step(); }, maxTicks, 90000);
    }
    // Connects and starts the tally once the device is idle.
    void start(bool periodic, bool extra)
    {
        extraChosen = extra;
        ctl.ConnectStart(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("001"));
        ASSERT_TRUE(pumpUntil([this] { return !idles.isEmpty(); }));
        ASSERT_EQ(idles.takeFirst(), ManualTally::IdleAction::Ready);
        tally.confirm();
        tally.begin(periodic);
        ctl.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
    }
    bool readyAgain()
    {
        return pumpUntil([this] { return closed || (!idles.isEmpty() && idles.last() == ManualTally::IdleAction::Ready); });
    }
    void refusedAt(quint8 command, quint8 answer)
    {
        sim.addRule({command, 0, devicesim::Fault::Refuse, answer});
        start(false, true);
        ASSERT_TRUE(pumpUntil([this] { return !replies.isEmpty(); }));
        EXPECT_EQ(replies.first().kind, ManualTally::ReplyKind::TellReply);
        EXPECT_EQ(replies.first().answer, answer);
        EXPECT_EQ(tally.step(), tally::MTSTEP_IDLE);
        ASSERT_TRUE(readyAgain());
        EXPECT_FALSE(closed);
        EXPECT_FALSE(tally.booksDue());
        EXPECT_EQ(replies.size(), 1);
    }
    QList<int> tallyRequests() const
    {
        QList<int> out;
        for (quint8 c : sim.received())
            if (c >= CMD_RECEIVE_TDATA && c <= CMD_RECEIVE_SDATAEX)
                out.append(c);
        return out;
    }

    testsupport::TempAppDir dir{false};
    qint64 clock = 0;
    devicesim::DeviceSim sim;
    SocketControl ctl;
    ManualTally tally;
    bool extraChosen = false;
    bool idleDue = false;
    bool closed = false;
    QList<ManualTally::IdleAction> idles;
    QList<ManualTally::Reply> replies;
};

} // namespace

// Registration data, periodic tallies, extra tally, then the link ends for the books: the extra
// file travels under the periodic files' name.
TEST_F(ManualTallySim, BothTalliesEndInBooksUnderOneName)
{
    start(true, true);
    ASSERT_TRUE(pumpUntil([this] { return closed; }));
    EXPECT_EQ(tallyRequests(), (QList<int>{CMD_RECEIVE_TDATA, CMD_RECEIVE_SDATA, CMD_RECEIVE_SDATAEX}));
    EXPECT_TRUE(tally.booksDue());
    ASSERT_FALSE(tally.constFileName().isEmpty());
    EXPECT_EQ(tally.extraFileName(), tally.constFileName());
    EXPECT_EQ(tally.sourceName(), tally.constFileName());
    EXPECT_TRUE(QFile::exists(work() + tally.constFileName() + QStringLiteral(".ite")));
    EXPECT_TRUE(replies.isEmpty());
}

TEST_F(ManualTallySim, OnlyTheExtraTally)
{
    start(false, true);
    ASSERT_TRUE(pumpUntil([this] { return closed; }));
    EXPECT_EQ(tallyRequests(), (QList<int>{CMD_RECEIVE_TDATA, CMD_RECEIVE_SDATAEX}));
    EXPECT_TRUE(tally.booksDue());
    EXPECT_TRUE(tally.constFileName().isEmpty());
    EXPECT_EQ(tally.sourceName(), tally.extraFileName());
    EXPECT_FALSE(tally.sourceName().isEmpty());
}

// A device that keeps answering busy is asked again up to the limit, then the tally gives up and
// says so once.
TEST_F(ManualTallySim, BusyDeviceIsAskedAgainThenGivenUp)
{
    devicesim::Rule busy{CMD_RECEIVE_SDATA, 0, devicesim::Fault::Refuse, ANS_BUSY};
    busy.times = -1;
    sim.addRule(busy);
    start(true, false);
    ASSERT_TRUE(pumpUntil([this] { return !replies.isEmpty(); }, 20000));
    EXPECT_EQ(sim.receivedCount(CMD_RECEIVE_SDATA), tally::kBusyRetryLimit + 1);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().kind, ManualTally::ReplyKind::TellBusy);
    EXPECT_EQ(tally.step(), tally::MTSTEP_IDLE);
    EXPECT_FALSE(tally.booksDue());
}

// A refusal ends the tally at the step it came: told once, nothing to make, the link stays.
TEST_F(ManualTallySim, RefusedRegistrationDataEndsTheTally)
{
    refusedAt(CMD_RECEIVE_TDATA, ANS_NO_TDATA);
    EXPECT_EQ(tallyRequests(), QList<int>{CMD_RECEIVE_TDATA});
}

TEST_F(ManualTallySim, RefusedExtraTallyEndsTheTally)
{
    refusedAt(CMD_RECEIVE_SDATAEX, ANS_NO_SDATA);
    EXPECT_EQ(tallyRequests(), (QList<int>{CMD_RECEIVE_TDATA, CMD_RECEIVE_SDATAEX}));
}

// The link lost while the tallies come: nothing is made.
TEST_F(ManualTallySim, LostLinkMakesNoBooks)
{
    sim.addRule({CMD_RECEIVE_SDATA, 0, devicesim::Fault::Drop});
    start(true, false);
    ASSERT_TRUE(pumpUntil([this] { return closed; }));
    EXPECT_FALSE(tally.booksDue());
}
