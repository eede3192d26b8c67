// Use-flag maintenance: clean-up of selection destinations, pattern use, tblSetUse, mode flags.

#include "ImageFixture.h"

#include "registration/check/UseFlags.h"

#include <gtest/gtest.h>

namespace {

class UseFlags : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.exec(QStringLiteral("DELETE FROM tblTransList"));
        fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES "
                               "(3, 'a', '333', 0, 1), (5, 'b', '555', 0, 1), (9, 'c', '999', 0, 1), (11, 'none', '', 0, 0)"));
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = 0, fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255"));
    }
    void entry(int g, int s, int a, int b, int c)
    {
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = -1, fldSelectNo = '1', fldCallCh = 2, fldArrivalCh = 3, fldTransCut = 0, "
                               "fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, fldCall1To2 = -1, fldCall2To3 = -1 WHERE fldGroupNo = ? AND fldStepNo = ?"),
                {a, b, c, g, s});
    }
    QVariantList row(int g, int s)
    {
        return fx.rows(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldUse, fldSelectNo, fldTransCut "
                                      "FROM tblTransInfo WHERE fldGroupNo = ? AND fldStepNo = ?"),
                       {g, s})
            .value(0);
    }
    ImageFixture fx;
};

// The clean-up moves the use counts with the numbers, so every count still equals the uses the
// entries hold: slot 1 unless the unselected entry hangs up, slot 2 while 1->2 and slot 3 while 2->3
// is called.
TEST_F(UseFlags, cleanSentakuTransKeepsUseCounts)
{
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (7, 'd', '777', 0, 0)"));
    const auto set = [this](int g, int s, int a, int b, int c, bool c12, bool c23) {
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = -1, fldSelectNo = '1', fldTransCut = 0, fldTransNo1 = ?, fldTransNo2 = ?, "
                               "fldTransNo3 = ?, fldCall1To2 = ?, fldCall2To3 = ? WHERE fldGroupNo = ? AND fldStepNo = ?"),
                {a, b, c, c12 ? -1 : 0, c23 ? -1 : 0, g, s});
    };
    set(1, 1, 255, 7, 9, true, false);  // -> 7, 9: 9 moves into the called slot 2
    set(1, 2, 12, 3, 5, true, true);    // 12 is gone -> 3, 5: both stay called
    set(1, 3, 11, 255, 255, false, false); // 11 has no number: retired, its use goes
    set(2, 10, 3, 9, 255, false, false);   // nothing to do; 9 is not called here
    const auto uses = [this](int n) {
        int refs = 0;
        for (const QVariantList &r : fx.rows(QStringLiteral("SELECT fldStepNo, fldTransCut, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, "
                                                            "fldCall2To3 FROM tblTransInfo")))
            refs += (r.at(2).toInt() == n && !(r.at(0).toInt() == 10 && r.at(1).toInt() != 0)) + (r.at(3).toInt() == n && r.at(5).toInt() != 0)
                + (r.at(4).toInt() == n && r.at(6).toInt() != 0);
        return refs;
    };
    const int numbers[] = {3, 5, 7, 9, 11};
    for (int n : numbers)
        fx.exec(QStringLiteral("UPDATE tblTransList SET fldUseCount = ? WHERE fldTransNo = ?"), {uses(n), n});
    ASSERT_EQ(uses(9), 0);
    {
        auto db = fx.open();
        ASSERT_TRUE(gsbCleanSentakuTrans(*db));
    }
    const auto count = [this](int n) {
        return fx.rows(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = ?"), {n}).value(0).value(0).toInt();
    };
    EXPECT_EQ(uses(9), 1);
    EXPECT_EQ(uses(11), 0);
    for (int n : numbers)
        EXPECT_EQ(count(n), uses(n)) << "destination " << n;
}

TEST_F(UseFlags, cleanSentakuTrans)
{
    entry(1, 1, 5, 255, 9);  // -> 5, 9, 255; 2->3 off, 1->2 kept
    entry(1, 2, 12, 3, 255); // 12 is gone -> 3; both call-next flags off
    entry(1, 3, 0, 255, 255);
    entry(2, 10, 11, 255, 255); // only destination has no number: retired, hangs up
    {
        auto db = fx.open();
        ASSERT_TRUE(gsbCleanSentakuTrans(*db));
    }
    auto ints = [](const QVariantList &r, int n) {
        QList<int> out;
        for (int i = 0; i < n; ++i)
            out << r.value(i).toInt();
        return out;
    };
    EXPECT_EQ(ints(row(1, 1), 5), (QList<int>{5, 9, 255, -1, 0}));
    EXPECT_EQ(ints(row(1, 2), 5), (QList<int>{3, 255, 255, 0, 0}));
    EXPECT_EQ(ints(row(1, 3), 5), (QList<int>{0, 255, 255, 0, 0}));
    const auto retired = row(2, 10);
    EXPECT_EQ(retired.value(5).toInt(), 0);
    EXPECT_EQ(retired.value(6).toString(), QString());
    EXPECT_NE(retired.value(7).toInt(), 0);
}

TEST_F(UseFlags, refreshSetUseAndModeFlags)
{
    entry(4, 1, 12, 255, 255); // retired by the clean-up: pattern 4 and its type go off
    fx.exec(QStringLiteral("UPDATE tblAnsTrans SET fldUse = -1 WHERE fldGroupNo = 4"));
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransUse = 0"));
    fx.exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = 0, fldCSUse = 0, fldOutouUse = 0, fldDirectUse = -1"));
    auto db = fx.open();
    ASSERT_TRUE(gsbRefreshSetUse(*db));
    auto setUse = [&](int type) { return db->scalar(QStringLiteral("SELECT fldUse FROM tblSetUse WHERE fldSetType = ?"), {type}).toInt() != 0; };
    EXPECT_FALSE(db->scalar(QStringLiteral("SELECT fldUse FROM tblAnsTrans WHERE fldGroupNo = 4")).toInt() != 0);
    EXPECT_FALSE(setUse(4));
    EXPECT_TRUE(setUse(21));
    EXPECT_FALSE(setUse(24));
    EXPECT_FALSE(setUse(25)); // no voice-warp entry
    fx.exec(QStringLiteral("UPDATE tblTransList SET fldLineType = 1 WHERE fldTransNo = 11"));
    ASSERT_TRUE(gsbRefreshSetUse(*db));
    EXPECT_TRUE(setUse(25)); // one voice-warp entry, even without a number
    SetUseFlags flags;
    ASSERT_TRUE(gsbLoadSetUse(*db, flags));
    ASSERT_TRUE(gsbLoadModeUse(*db, flags));
    EXPECT_FALSE(flags.gfSetUseDirect); // voice response off
    EXPECT_FALSE(flags.gfSetUseMuzyouken);
    EXPECT_FALSE(flags.gfModeUseSentaku);
    for (bool b : flags.gfSetUseSentaku)
        EXPECT_FALSE(b);
}

// The schedule editor's load: tblSetUse recomputed, every flag first reset, then the mode flags.
TEST_F(UseFlags, loadSetUseStartsFromNothing)
{
    fx.exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = -1, fldSentakuUse = -1, fldTreeUse = 0, fldDirectUse = -1, fldMuzyoukenUse = 0, "
                           "fldCSUse = -1, fldOutouUse = 0"));
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransUse = -1 WHERE fldItemNo = 1"));
    entry(3, 1, 5, 255, 255);
    fx.exec(QStringLiteral("UPDATE tblAnsTrans SET fldUse = -1 WHERE fldGroupNo IN (3, 4)")); // 4 has no entry: goes off
    auto db = fx.open();
    ASSERT_TRUE(gsbRefreshSetUse(*db));
    ASSERT_TRUE(db->execute(QStringLiteral("UPDATE tblSetUse SET fldUse = -1 WHERE fldSetType IN (22, 26, 27)")));
    SetUseFlags flags;
    flags.gfSetUseSentaku.fill(true);
    flags.gfSetUseMuzyouken = flags.gfModeUseOutou = true;
    ASSERT_TRUE(gsbLoadSetUse(*db, flags));
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(flags.gfSetUseSentaku[size_t(n)], n == 3) << n;
    EXPECT_TRUE(flags.gfModeUseSentaku);
    EXPECT_TRUE(flags.gfSetUseDirect);
    EXPECT_TRUE(flags.gfSetUseCS);
    EXPECT_TRUE(flags.gfModeUseCS);
    EXPECT_FALSE(flags.gfSetUseMuzyouken); // switched off in tblModeUse
    // Types 22 and 26 are recomputed (tree 1 has no header in use); the timer's type is kept.
    EXPECT_FALSE(flags.gfSetUseTree[1]);
    EXPECT_FALSE(flags.gfModeUseTree);
    EXPECT_FALSE(flags.gfSetUseOutou);
    EXPECT_FALSE(flags.gfModeUseOutou);
    EXPECT_TRUE(flags.gfSetUseTimer);
}

TEST_F(UseFlags, timerUseMarksFollowTheSteps)
{
    fx.exec(QStringLiteral("DELETE FROM tblDayStep"));
    fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (0, 0, 0, 0), (2, 8, 0, 7), (3, 9, 0, 48)"));
    fx.exec(QStringLiteral("UPDATE tblOutou SET fldTransUse = 0"));
    auto db = fx.open();
    ASSERT_TRUE(gsbRefreshSetUse(*db));
    auto marked = [&] {
        return db->scalar(QStringLiteral("SELECT group_concat(fldSetType) FROM tblSetUse WHERE fldUseTimer <> 0")).toString() + QLatin1Char('/')
               + db->scalar(QStringLiteral("SELECT count(*) FROM tblOutou WHERE fldTransUse <> 0")).toString();
    };
    const int items = db->scalar(QStringLiteral("SELECT count(*) FROM tblOutou")).toInt();
    ASSERT_GT(items, 0);
    SetUseFlags flags;
    ASSERT_TRUE(gsbUpdateTimerUse(*db, flags));
    EXPECT_EQ(marked(), QStringLiteral("/0"));
    flags.gfSetUseTimer = true;
    ASSERT_TRUE(gsbUpdateTimerUse(*db, flags));
    // Only selection patterns are marked (tree 1's step marks nothing), and every answer-only item.
    EXPECT_EQ(marked(), QStringLiteral("7/%1").arg(items));
    // Marks are never taken back.
    ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = 2")));
    ASSERT_TRUE(gsbUpdateTimerUse(*db, flags));
    EXPECT_EQ(marked(), QStringLiteral("7/%1").arg(items));
}

} // namespace
