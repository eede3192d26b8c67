/*
 * Pins the rules for badges, summary cells and the call-next boxes by walking tables of inputs and
 * expected results, with no database or widget involved. Each loop tags its failures through
 * SCOPED_TRACE, so a broken rule points at its table row. The colours are spelled out here and not
 * taken from the code under test, so a changed shade there shows up as a failure.
 */
#include "editors/dest/DestRules.h"

#include "registration/TransListClass.h"

#include <gtest/gtest.h>

using namespace editors::dest;
using registration::LINETYPE_CUT;
using registration::LINETYPE_DIALIN;
using registration::LINETYPE_GENERAL;
using registration::LINETYPE_HOOKING;
using registration::LINETYPE_NONE;
using registration::LINETYPE_VOICEWARP;

namespace {
const QColor kDialIn(0xC0, 0xFF, 0xC0);
const QColor kVoiceWarp(0xC0, 0xC0, 0xFF);
const QColor kHooking(0xFF, 0xFF, 0xC0);
const QColor kGeneral(0xC0, 0xFF, 0xFF);
const QColor kCut(0x40, 0x40, 0x40);
const QColor kWhite(255, 255, 255);
} // namespace

// The badges of a slot in their order, each with its line type, caption and colour.
TEST(DestRules, BadgesStandForTheirLineTypes)
{
    struct Badge {
        int lineType;
        const char *caption;
        QColor colour;
    };
    // The array is sized by BADGE_COUNT, so a raised count would leave a zeroed row with a null
    // caption until an entry is added here.
    const Badge badges[BADGE_COUNT] = {{LINETYPE_DIALIN, "ﾀﾞｲﾔﾙｲﾝ", kDialIn},
                                       {LINETYPE_VOICEWARP, "ﾎﾞｲｽﾜｰﾌﾟ", kVoiceWarp},
                                       {LINETYPE_HOOKING, "ﾌｯｷﾝｸﾞ", kHooking},
                                       {LINETYPE_GENERAL, "一般/ND", kGeneral}};
    for (int i = 0; i < BADGE_COUNT; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lineTypeOfBadge(i), badges[i].lineType);
        // Together with the line above this proves a round trip: index to line type and back to
        // the same index.
        EXPECT_EQ(badgeOf(badges[i].lineType), i);
        EXPECT_EQ(badgeCaption(i), QString::fromUtf8(badges[i].caption));
        EXPECT_EQ(lineTypeColour(badges[i].lineType), badges[i].colour);
    }
    EXPECT_EQ(badgeOf(LINETYPE_CUT), -1);
    EXPECT_EQ(badgeOf(LINETYPE_NONE), -1);
    // Cut has no badge colour, yet lineTypeCell paints it dark in the first column, so the two
    // lookups must stay separate.
    EXPECT_FALSE(lineTypeColour(LINETYPE_CUT).isValid());
    EXPECT_FALSE(lineTypeColour(LINETYPE_NONE).isValid());
}

TEST(DestRules, SummaryCellOfALineType)
{
    struct Case {
        const char *name;
        int lineType;
        bool allowCut;
        // A default QColor is invalid and compares unequal to real colours, black included, so it
        // marks a colour that must not be set.
        QColor back, fore;
        QString text; // null: the cell keeps its text
    };
    const Case cases[] = {
        {"dial-in", LINETYPE_DIALIN, true, kDialIn, QColor(), QString()},
        {"voice warp", LINETYPE_VOICEWARP, false, kVoiceWarp, QColor(), QString()},
        {"hooking", LINETYPE_HOOKING, false, kHooking, QColor(), QString()},
        {"general names itself", LINETYPE_GENERAL, false, kGeneral, QColor(), QStringLiteral("一般/ND")},
        {"cut in the first column", LINETYPE_CUT, true, kCut, kWhite, QString()},
        {"cut elsewhere shows nothing", LINETYPE_CUT, false, QColor(), QColor(), QString()},
        {"no line type", LINETYPE_NONE, true, QColor(), QColor(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LineTypeCell cell = lineTypeCell(c.lineType, c.allowCut);
        EXPECT_EQ(cell.back, c.back);
        EXPECT_EQ(cell.fore, c.fore);
        EXPECT_EQ(cell.text, c.text);
        // Qt treats a null and an empty QString as equal, so the comparison above cannot tell
        // "keep the text" from "clear it".
        EXPECT_EQ(cell.text.isNull(), c.text.isNull());
    }
}

// Slot 2 follows the first box, slot 3 both; the second box opens only over a slot 2 that holds a
// destination, and unticking the first unticks the second.
TEST(DestRules, CallNextChain)
{
    struct Case {
        bool first, second, holds;
        CallNextState want;
    };
    // In the second row a leftover tick on the second box is dropped because the first is off. In
    // the last row slot 2 is empty, so the second box is disabled but stays ticked and slot 3
    // stays open.
    const Case cases[] = {
        {false, false, false, {false, false, false, false}},
        {false, true, true, {false, false, false, false}},
        {true, false, false, {true, false, false, false}},
        {true, false, true, {true, true, false, false}},
        {true, true, true, {true, true, true, true}},
        {true, true, false, {true, false, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << c.second << c.holds);
        const CallNextState s = callNextChain(c.first, c.second, c.holds);
        EXPECT_EQ(s.slot2Open, c.want.slot2Open);
        EXPECT_EQ(s.secondEnabled, c.want.secondEnabled);
        EXPECT_EQ(s.secondTicked, c.want.secondTicked);
        EXPECT_EQ(s.slot3Open, c.want.slot3Open);
    }
}
