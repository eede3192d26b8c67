// Mode use and the destinations each transfer kind uses.

#include "ImageFixture.h"

#include "common/Globals.h"
#include "registration/mdlUsedTrans.h"

#include <gtest/gtest.h>

namespace {

// Values for the kind argument of gsbGetUsedTransKind. The pattern argument beside it is a
// selection group for kSentaku and a tree number for kTree; the other kinds are asked with 0.
constexpr int kSentaku = 0, kTree = 1, kMuzyouken = 3, kHold = 4, kOutou = 5, kTimer = 7;

// Each test gets its own ImageFixture, but within a test the updates pile up, so every expectation
// depends on the ones run before it.
class UsedTrans : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One destination per line type, so a single used number also predicts its type flag: 3
        // gives hooking, 4 gives general. Number 5 repeats the warp type with an empty fldTel.
        fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES "
                               "(1, 'dial', '1', 0, 0), (2, 'warp', '2', 1, 0), (3, 'hook', '3', 2, 0), (4, 'gen', '4', 4, 0), "
                               "(5, 'warp2', '', 1, 0)"));
    }
    struct Answer {
        bool vw = false, dialIn = false, hooking = false, general = false, mixed = false;
        UsedTransFlags used{};
    };
    // Starts from a fresh Answer, so a flag seen after one question cannot be left over from the
    // previous one.
    Answer ask(int kind, int pattern)
    {
        Answer a;
        gsbGetUsedTransKind(kind, a.vw, a.dialIn, a.hooking, a.general, a.used, pattern, a.mixed);
        return a;
    }
    ImageFixture fx;
};

TEST_F(UsedTrans, selectionCountsFollowTheCallChain)
{
    // Step 1: warp then dial-in (goes on): mixed. Step 2: 3 and 4 set but 1->2 off: only 3 counts.
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 2, fldTransNo2 = 1, fldCall1To2 = -1 WHERE fldGroupNo = 4 AND fldStepNo = 1"));
    // With 1->2 off the chain ends at slot 1: 4 is not reached, and 2->3 being on does not bring
    // in the 0 in slot 3.
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 3, fldTransNo2 = 4, fldTransNo3 = 0, fldCall1To2 = 0, fldCall2To3 = -1 "
                           "WHERE fldGroupNo = 5 AND fldStepNo = 1"));
    // Group 21 is the bell-time row; pattern 0 takes it in below.
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 0 WHERE fldGroupNo = 21"));
    Answer a = ask(kSentaku, 4);
    EXPECT_TRUE(a.mixed);
    EXPECT_TRUE(a.vw);
    EXPECT_TRUE(a.dialIn);
    EXPECT_TRUE(a.used[1] && a.used[2]);
    a = ask(kSentaku, 5);
    EXPECT_FALSE(a.mixed);
    EXPECT_TRUE(a.used[3]);
    EXPECT_FALSE(a.used[4]);
    EXPECT_FALSE(a.used[0]);
    EXPECT_TRUE(a.hooking);
    // The bell-time row counts only while the bell-time call is on.
    a = ask(kSentaku, 0);
    EXPECT_FALSE(a.general);
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 1 WHERE fldItemNo = 102"));
    a = ask(kSentaku, 0);
    EXPECT_TRUE(a.general);
    // Item 102 is still on here, so this shows that the bell-time row does not leak into another
    // pattern.
    a = ask(kSentaku, 22);
    EXPECT_FALSE(a.general);
}

TEST_F(UsedTrans, treeHoldAnswerOnlyAndTimer)
{
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 3 WHERE fldTreeNo = 2 AND fldGroupNo = 5 AND fldPatternNo = 0 AND fldStepNo = 0"));
    // No fldStepNo in the condition, so every choice of the box gets warp 2 followed by general 4.
    fx.exec(QStringLiteral("UPDATE tblTree2F SET fldTransNo1 = 2, fldTransNo2 = 4, fldCall1To2 = -1 WHERE fldTreeNo = 2 AND fldGroupNo = 5"));
    Answer a = ask(kTree, 2);
    EXPECT_TRUE(a.mixed); // warp with general in the direct box's first choice
    EXPECT_TRUE(a.used[2] && a.used[4]);
    // Same data, other tree: 2 is held by tree 2 only and must not show up.
    a = ask(kTree, 1);
    EXPECT_FALSE(a.used[2]);

    // Hold: only the first destination with the template's settings.
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = fldItemNo, fldTransUse = -1"));
    a = ask(kHold, 0);
    EXPECT_TRUE(a.used[1]);
    EXPECT_FALSE(a.used[2]);
    EXPECT_FALSE(a.mixed);
    // Voice warp on, calling action set: all three apply.
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetType = 1 AND fldSetNo = 1"));
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 1 WHERE fldItemNo = 407"));
    a = ask(kHold, 0);
    EXPECT_TRUE(a.used[2] && a.used[3]);
    // Warp 2 now stands beside dial-in 1 and hooking 3, which makes the kind mixed.
    EXPECT_TRUE(a.mixed);

    fx.exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = fldItemNo, fldTransUse = -1"));
    a = ask(kOutou, 0);
    EXPECT_FALSE(a.used[1]); // calling off
    // Value 2 turns calling on, yet only the first destination counts until the connection type
    // changes as well.
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 2 WHERE fldItemNo = 2"));
    a = ask(kOutou, 0);
    EXPECT_TRUE(a.used[1]);
    EXPECT_FALSE(a.used[2]); // connection type 0
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = 300"));
    a = ask(kOutou, 0);
    EXPECT_TRUE(a.used[2] && a.used[3]);

    // Unconditional: voice-warp entries with a number.
    a = ask(kMuzyouken, 0);
    EXPECT_TRUE(a.used[2]);
    // Destinations 2 and 5 are both voice warp; only the empty number keeps 5 out.
    EXPECT_FALSE(a.used[5]);
    fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (3, 8, 0, 66)"));
    a = ask(kTimer, 0);
    EXPECT_TRUE(a.used[3]);
    EXPECT_TRUE(a.hooking);
}

TEST_F(UsedTrans, modeUseAndAllKinds)
{
    ModeUseData m;
    gsbGetModeUse(m, true);
    EXPECT_TRUE(m.IVRUse);
    fx.exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = 0, fldSentakuUse = 1, fldCSUse = 1"));
    // With true, a switched-off fldIVRUse masks SentakuUse but leaves CSUse alone; with false the
    // stored value comes through. The same m is reused, so each call has to overwrite it.
    gsbGetModeUse(m, true);
    EXPECT_FALSE(m.SentakuUse);
    EXPECT_TRUE(m.CSUse);
    gsbGetModeUse(m, false);
    EXPECT_TRUE(m.SentakuUse);
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 4, fldTransUse = -1 WHERE fldItemNo = 1"));
    // Gives selection a destination that would count if its mode were on, so all[1] staying false
    // proves the gate.
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 1 WHERE fldGroupNo = 1 AND fldStepNo = 1"));
    UsedTransFlags all{};
    gsbGetAllUsedTrans(all);
    EXPECT_TRUE(all[4]);
    EXPECT_FALSE(all[1]); // selection is gated off with the voice response
    fx.exec(QStringLiteral("UPDATE tblModeUse SET fldOutouUse = 1"));
    EXPECT_TRUE(gfnfIsOutouUsable());
    // fldOutouUse is still 1, so the flag alone is not enough: item 2 at value 1 rules answer-only
    // out.
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 1 WHERE fldItemNo = 2"));
    EXPECT_FALSE(gfnfIsOutouUsable());
}

} // namespace
