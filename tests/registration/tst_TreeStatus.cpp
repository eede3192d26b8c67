// Tree menu status colours and the clean-up of boxes without a usable destination.

#include "ImageFixture.h"

#include "registration/check/mdlPatternCheck.h"

#include <gtest/gtest.h>

using namespace registration::check;

namespace {

class TreeStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = 1 AND fldOrder = 1")); // voice warp on
        fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 300"));
        fx.exec(QStringLiteral("DELETE FROM tblTransList"));
        fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES "
                               "(1, 'warp', '0312345678', 1, 1), (2, 'dial', '1234', 0, 0)"));
        fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 255, fldUse = 0 WHERE fldStepNo = 0 AND fldPatternNo IS NOT NULL AND fldMode <> 0"));
        fx.exec(QStringLiteral("UPDATE tblTree SET fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255 WHERE fldStepNo <> 0"));
        fx.exec(QStringLiteral("UPDATE tblTree2F SET fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255"));
        fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = -1 WHERE fldCh BETWEEN 27 AND 208"));
    }
    void root(int tree, int mode) { fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = ? AND fldGroupNo = 0"), {mode, tree}); }
    void first(int tree, int g, int mode)
    {
        fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = 0 AND fldStepNo = 0"),
                {mode, tree, g});
    }
    void second(int tree, int g, int p, int mode)
    {
        fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"),
                {mode, tree, g, p});
    }
    void choice2F(int tree, int g, int step, int n1)
    {
        fx.exec(QStringLiteral("UPDATE tblTree2F SET fldTransNo1 = ?, fldUse = -1 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo = ?"),
                {n1, tree, g, step});
    }
    ImageFixture fx;
};

TEST_F(TreeStatus, coloursByBoxMode)
{
    root(1, 4);
    first(1, 1, 1);
    choice2F(1, 1, 1, 1); // selection box, valid destination
    first(1, 2, 3);
    choice2F(1, 2, 1, 1);
    choice2F(1, 2, 2, 2); // a direct box's later choices do not count
    first(1, 3, 4);       // second menu with nothing set
    first(1, 5, 1);       // selection box without destinations: nothing in error
    first(1, 6, 1);
    choice2F(1, 6, 4, 2); // dial-in under connection type 0
    first(1, 7, 4);
    second(1, 7, 1, 2); // one guidance box
    first(1, 8, 9);     // unknown mode
    auto db = fx.open();
    const auto g = gsbGetGroupColor(*db, 1);
    EXPECT_EQ(g[1], TREECOLOR_SENTAKU);
    EXPECT_EQ(g[2], TREECOLOR_DIRECT);
    EXPECT_EQ(g[3], TREECOLOR_FAULT);
    EXPECT_EQ(g[4], TREECOLOR_UNSET);
    EXPECT_EQ(g[5], TREECOLOR_SENTAKU);
    EXPECT_EQ(g[6], TREECOLOR_FAULT);
    EXPECT_EQ(g[7], TREECOLOR_MENU);
    EXPECT_EQ(g[8], TREECOLOR_FAULT);
    const auto p = gsbGetPatternColor(*db, 1, 7);
    EXPECT_EQ(p[1], TREECOLOR_ONSEI);
    EXPECT_EQ(p[2], TREECOLOR_UNSET);
    const auto t = gsbGetTreeColor(*db);
    EXPECT_EQ(t[1], TREECOLOR_FAULT);
    EXPECT_EQ(t[2], TREECOLOR_UNSET);
}

TEST_F(TreeStatus, treeColourFromRootAndTimeOut)
{
    root(1, 4); // nine unset keys, no time-out destination
    root(2, 3); // a root mode other than 4 and 255
    auto db = fx.open();
    auto t = gsbGetTreeColor(*db);
    EXPECT_EQ(t[1], TREECOLOR_UNSET);
    EXPECT_EQ(t[2], TREECOLOR_FAULT);
    fx.exec(QStringLiteral("UPDATE tblTree SET fldTransNo1 = 1 WHERE fldGroupNo = 11 AND fldTreeNo = 1"));
    EXPECT_EQ(gfnlGetUnselectedColor(*db, 1), TREECOLOR_MENU);
    EXPECT_EQ(gsbGetTreeColor(*db)[1], TREECOLOR_MENU);
    fx.exec(QStringLiteral("UPDATE tblTree SET fldTransNo1 = 2 WHERE fldGroupNo = 11 AND fldTreeNo = 1"));
    EXPECT_EQ(gsbGetTreeColor(*db)[1], TREECOLOR_FAULT);
}

TEST_F(TreeStatus, cleanUpSwitchesOffBoxesWithoutDestination)
{
    root(1, 4);
    first(1, 1, 1); // no destination: switched off
    first(1, 2, 4); // second menu all unset: switched off
    first(1, 3, 4);
    second(1, 3, 9, 1); // no destination: switched off; the menu then is empty too
    root(2, 4);
    first(2, 9, 4);
    second(2, 9, 9, 1);
    second(2, 9, 1, 2); // a guidance box keeps the second menu
    {
        auto db = fx.open();
        ASSERT_TRUE(gsbDisableBadNodes(*db));
    }
    auto mode = [this](int tree, int g, int p) {
        return fx.value(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"),
                        {tree, g, p})
            .toInt();
    };
    auto use = [this](int ch) { return fx.value(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = ?"), {ch}).toInt(); };
    EXPECT_EQ(mode(1, 1, 0), 255);
    EXPECT_EQ(use(28), 0);
    EXPECT_EQ(mode(1, 2, 0), 255);
    EXPECT_EQ(mode(1, 3, 9), 255);
    EXPECT_EQ(mode(1, 3, 0), 255);
    EXPECT_EQ(use(37 + 9 * 2 + 8), 0);
    // Nothing usable in tree 1 and no time-out destination: the whole tree goes.
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = 1 AND fldGroupNo = 0")).toInt(), 255);
    EXPECT_EQ(use(27), 0);
    // Tree 2: box 9-9 freed channel 208, the second menu stays for its guidance box.
    EXPECT_EQ(mode(2, 9, 9), 255);
    EXPECT_EQ(use(208), 0);
    EXPECT_EQ(mode(2, 9, 0), 4);
    EXPECT_EQ(use(118 + 9), -1);
}

TEST_F(TreeStatus, treeWithTimeOutDestinationStays)
{
    root(1, 4);
    fx.exec(QStringLiteral("UPDATE tblTree SET fldTransNo1 = 1 WHERE fldGroupNo = 11 AND fldTreeNo = 1"));
    auto db = fx.open();
    ASSERT_TRUE(gsbDisableBadNodes(*db));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = 1 AND fldGroupNo = 0")).toInt(), 4);
}

} // namespace
