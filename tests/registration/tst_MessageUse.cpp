// The message-use refresh: which channels the transfer settings need, and idempotence.

#include "ImageFixture.h"

#include "registration/check/MessageUse.h"

#include <gtest/gtest.h>

namespace {

// Each test edits the settings through SQL, runs refresh() and reads the outcome back from
// tblMessage. SetUp puts one known starting state under every test, so a test needs to write just
// the settings it is about.
class MessageUse : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Flags are stored as -1 for on and 0 for off, so the base state is voice response and
        // selection on, with tree, direct and hold queue off.
        fx.exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = -1, fldSentakuUse = -1, fldTreeUse = 0, fldDirectUse = 0, fldCSUse = 0"));
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldCallCh = 0, fldArrivalCh = 0"));
        // After the blanket zeroing above, group 2 step 1 is the one row that refers to channels.
        // Its 3 and 4 are why the tests look at 214 + 3 = 217 and 225 + 4 = 229.
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldCallCh = 3, fldArrivalCh = 4 WHERE fldGroupNo = 2 AND fldStepNo = 1"));
        item(110, 0);
        item(111, 1);
        item(112, 0);
        fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = -1 WHERE fldCh = 214"));
    }
    void item(int no, int v) { fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = ?"), {v, no}); }
    void refresh()
    {
        auto db = fx.open();
        // An ASSERT in a void helper returns from the helper alone: a failed refresh is recorded,
        // but the calling test carries on with the old flags.
        ASSERT_TRUE(gsbRefreshMessageUseWriting(*db));
    }
    bool use(int ch) { return fx.value(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = ?"), {ch}).toInt() != 0; }
    ImageFixture fx;
};

TEST_F(MessageUse, selectionGuidanceAndHoldMusic)
{
    refresh();
    EXPECT_TRUE(use(214 + 3));
    EXPECT_FALSE(use(225 + 4)); // ring tone 0: arrival guidance not needed
    EXPECT_FALSE(use(5));       // transfer message repeating without pause
    // Same ring-back setting, but a value other than 0 here makes channel 5 needed, so the two
    // refreshes differ by this item alone.
    item(112, 10);
    refresh();
    EXPECT_TRUE(use(5));
    item(110, 1);
    refresh();
    EXPECT_TRUE(use(225 + 4));
    EXPECT_FALSE(use(5)); // ring-back tone: no hold music
}

TEST_F(MessageUse, voiceResponseAndHoldQueueOff)
{
    // The flags are switched on beforehand so that a false result proves the refresh clears them.
    // 217 is not preset: its call channel is still stored, and it must stay off because voice
    // response is.
    fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = -1 WHERE fldCh IN (5, 215, 226, 237, 239)"));
    fx.exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = 0, fldCSUse = 0"));
    refresh();
    for (int ch : {5, 215, 217, 226, 237, 239})
        EXPECT_FALSE(use(ch)) << ch;
}

TEST_F(MessageUse, holdQueueChannels)
{
    // Voice response is off here, so channel 5 turning on below comes from the hold queue alone.
    fx.exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = 0, fldCSUse = -1"));
    item(413, 0);
    item(401, 0);
    refresh();
    EXPECT_TRUE(use(237));
    EXPECT_FALSE(use(239));
    EXPECT_TRUE(use(5));
    item(413, 1);
    refresh();
    EXPECT_FALSE(use(237));
    EXPECT_FALSE(use(5));
}

TEST_F(MessageUse, directGuidanceNeedsItemFour)
{
    fx.exec(QStringLiteral("UPDATE tblModeUse SET fldSentakuUse = 0, fldDirectUse = -1"));
    // 255 stands for no destination, while 0 is a real one: the same row switched to 0 below makes
    // channel 220 needed.
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 255 WHERE fldItemNo = 4"));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 220 WHERE fldItemNo = 7"));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 0 WHERE fldItemNo = 9"));
    refresh();
    EXPECT_FALSE(use(220));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 0 WHERE fldItemNo = 4"));
    refresh();
    EXPECT_TRUE(use(220));
}

TEST_F(MessageUse, unusedHoldAndAnswerDestinationsCleared)
{
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 4 WHERE fldOrder = 300")); // only the first destination applies
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 7, fldTransUse = -1"));
    fx.exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = 7, fldTransUse = -1"));
    item(2, 2);
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 3 WHERE fldOrder = 300"));
    item(413, 0);
    item(407, 0);
    refresh(); // connection type 3 with call action 0: only the first applies; answer-only call 2 keeps its items
    // Two rows lose their destination, which means 255 together with a cleared use flag; the next
    // check shows that the first row is the one kept.
    EXPECT_EQ(fx.value(QStringLiteral("SELECT COUNT(*) FROM tblCS WHERE fldTransNo = 255 AND fldTransUse = 0")).toInt(), 2);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldTransNo FROM tblCS WHERE fldItemNo = 1")).toInt(), 7);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT COUNT(*) FROM tblOutou WHERE fldTransNo = 7")).toInt(), 3);
    item(2, 1);
    refresh();
    EXPECT_EQ(fx.value(QStringLiteral("SELECT COUNT(*) FROM tblOutou WHERE fldTransNo = 7")).toInt(), 1);
}

TEST_F(MessageUse, secondRunChangesNoByte)
{
    {
        // The inner scope releases this handle before refresh() opens its own and before the file
        // is read as bytes.
        auto db = fx.open();
        ImageFixture::fillEveryKind(*db);
    }
    refresh();
    // The first refresh may change flags, so the reference is taken after it. Comparing the whole
    // file catches any write of the second run that alters it, not just a changed fldUse.
    const QByteArray before = ImageFixture::readFile(fx.workPath());
    refresh();
    EXPECT_EQ(ImageFixture::readFile(fx.workPath()), before);
}

} // namespace
