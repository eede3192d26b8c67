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

} // namespace
