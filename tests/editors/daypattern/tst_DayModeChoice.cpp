// The day-schedule editor's operation-mode choice: what each code shows, which kinds and modes
// the registration allows, the pick lists' contents and their texts.

#include "editors/FlowFixture.h"

#include "editors/daypattern/DayModeChoice.h"
#include "model/ScheduleTexts.h"

#include <gtest/gtest.h>

namespace {

// Sets every flag the tests below rely on. The opposite case is a value-initialised SetUseFlags{},
// which the tests take to mean that nothing is used, so its defaults must stay false.
SetUseFlags allOn()
{
    SetUseFlags f;
    f.gfSetUseSentaku.fill(true);
    f.gfSetUseTree.fill(true);
    f.gfSetUseDirect = f.gfSetUseCS = f.gfSetUseMuzyouken = f.gfSetUseOutou = true;
    f.gfModeUseSentaku = f.gfModeUseTree = f.gfModeUseOutou = f.gfModeUseCS = true;
    return f;
}

// One row of the table: a mode code, whether the registration uses its kind, and the full display
// expected for it.
struct DisplayCase {
    int code;
    bool usable;
    // Row numbers are 1-based within a kind: 49 is 48 + 1, so tree row 2, and 70 is 64 + 6, so row
    // 7. Codes 176 and 32 have an entry but neither frame nor row.
    ModeDisplay shown;
};

TEST(DayModeChoice, displayOfEachCode)
{
    // entry, frame, row, refused, beep, known
    const DisplayCase cases[] = {
        {0, true, {0, 0, 0, false, false, true}},
        {5, true, {1, 1, 5, false, false, true}},
        {49, true, {2, 2, 2, false, false, true}},
        {70, true, {4, 4, 7, false, false, true}},
        {194, true, {6, 6, 3, false, false, true}},
        {176, true, {5, 0, 0, false, false, true}},
        {32, true, {3, 0, 0, false, false, true}},
        {33, true, {0, 0, 0, false, false, false}},
        {255, true, {0, 0, 0, false, false, false}},
        // Kinds the registration does not use go back to stop: silently for selection and trees,
        // with a beep for the others.
        {5, false, {0, 0, 0, true, false, true}},
        {48, false, {0, 0, 0, true, false, true}},
        {70, false, {0, 0, 0, true, true, true}},
        {194, false, {0, 0, 0, true, true, true}},
        {176, false, {0, 0, 0, true, true, true}},
        {32, false, {0, 0, 0, true, true, true}},
    };
    for (const DisplayCase &c : cases) {
        // An unusable row gets flags with nothing set rather than only its own kind switched off,
        // so the expected return to stop holds whatever the other kinds say.
        const ModeDisplay d = modeDisplayFor(c.code, c.usable ? allOn() : SetUseFlags{});
        // std::tie compares all six fields at once without needing an operator== on ModeDisplay.
        // The code is streamed because a failure would otherwise not tell which table row it came
        // from.
        EXPECT_EQ(std::tie(d.entry, d.frame, d.row, d.refused, d.beep, d.known),
                  std::tie(c.shown.entry, c.shown.frame, c.shown.row, c.shown.refused, c.shown.beep, c.shown.known))
            << c.code << " usable " << c.usable;
    }
}

TEST(DayModeChoice, entriesAndTheirUseFlags)
{
    const QStringList texts{"- 停止", "a 選択転送", "b ツリー転送", "c ダイレクト転送", "d 無条件転送", "e お待たせ", "f 応答専用"};
    // The entries follow the letters a to f and not the size of the codes: trees at 48 come before
    // direct at 32. A kind's code here is also that of its first row.
    const int codes[] = {0, 1, 48, 32, 64, 176, 192};
    for (int k = 0; k < MODE_ENTRIES; ++k) {
        EXPECT_EQ(modeEntryText(k), texts.at(k));
        EXPECT_EQ(modeEntryCode(k), codes[k]);
        EXPECT_TRUE(modeEntryUsable(k, allOn()));
        // Stop is the one entry that needs no flag, so the choice is never empty.
        EXPECT_EQ(modeEntryUsable(k, SetUseFlags{}), k == 0);
    }
    // Selection counts as used by tblModeUse, whatever its patterns; direct by its setting type.
    SetUseFlags f;
    // Only the two flags for entries 1 and 3 are set, and no selection pattern is. Entry 2 then
    // shows that one kind's flag does not open another kind.
    f.gfModeUseSentaku = true;
    f.gfSetUseDirect = true;
    EXPECT_TRUE(modeEntryUsable(1, f));
    EXPECT_TRUE(modeEntryUsable(3, f));
    EXPECT_FALSE(modeEntryUsable(2, f));
}

TEST(DayModeChoice, registeredModeCheck)
{
    SetUseFlags f;
    // The flag arrays are indexed by the 1-based pattern number. Selection 7 is mode 7 itself,
    // while tree 2 is mode 48 + 2 - 1 = 49, which is why 49 passes and 48 asks.
    f.gfSetUseSentaku[7] = true;
    f.gfSetUseTree[2] = true;
    // Ask is for a code that exists but is not registered, Refused for a code outside the known
    // ranges. 163 and 164 mark the end of the destination range, and 202 lies just past the last
    // answer-only code, 201. Modes 32, 64 and 163 pass here although none of their flags is set.
    const std::pair<int, ModeCheck> cases[] = {
        {0, ModeCheck::Allowed},  {32, ModeCheck::Allowed}, {64, ModeCheck::Allowed}, {163, ModeCheck::Allowed},
        {7, ModeCheck::Allowed},  {8, ModeCheck::Ask},      {49, ModeCheck::Allowed}, {48, ModeCheck::Ask},
        {192, ModeCheck::Ask},    {176, ModeCheck::Ask},    {33, ModeCheck::Refused}, {255, ModeCheck::Refused},
        {164, ModeCheck::Refused}, {202, ModeCheck::Refused},
    };
    for (const auto &[mode, expected] : cases)
        EXPECT_EQ(psbCheckModeRegistered(mode, f), expected) << mode;
    // The same two kinds asked above, so the change to Allowed can only come from these flags. 201
    // checks the far end of the answer-only range.
    f.gfSetUseOutou = f.gfSetUseCS = true;
    EXPECT_EQ(psbCheckModeRegistered(201, f), ModeCheck::Allowed);
    EXPECT_EQ(psbCheckModeRegistered(176, f), ModeCheck::Allowed);
}

TEST(DayModeChoice, presetFollowsTheOrderOfKinds)
{
    // The flags pile up from the lowest rank to the highest, and each new one must win over those
    // already set. Clearing them between steps would leave the ranking untested. Read backwards,
    // the order is selection, tree, direct, 176, 64, 192, then stop.
    SetUseFlags f;
    EXPECT_EQ(presetStepMode(f), 0);
    f.gfModeUseOutou = true;
    EXPECT_EQ(presetStepMode(f), 192);
    f.gfSetUseMuzyouken = true;
    EXPECT_EQ(presetStepMode(f), 64);
    f.gfModeUseCS = true;
    EXPECT_EQ(presetStepMode(f), 176);
    f.gfSetUseDirect = true;
    EXPECT_EQ(presetStepMode(f), 32);
    // Tree 2 is switched on before tree 1, so the result moves from 49 to 48: the lowest usable
    // tree number is taken.
    f.gfSetUseTree[2] = true;
    EXPECT_EQ(presetStepMode(f), 49);
    f.gfSetUseTree[1] = true;
    EXPECT_EQ(presetStepMode(f), 48);
    f.gfSetUseSentaku[2] = true; // only pattern 1 counts
    EXPECT_EQ(presetStepMode(f), 48);
    f.gfSetUseSentaku[1] = true;
    EXPECT_EQ(presetStepMode(f), 1);
}

TEST(DayModeChoice, pickListTexts)
{
    // The second argument decides both the text for channel 0 and whether a channel gets the
    // message prefix: 13 adds it to channel 6, 14 does not. Under 2, channel 249 still has a text
    // and 250 has none.
    EXPECT_EQ(gfnsGetChText(0, 0), QStringLiteral("OFF"));
    EXPECT_EQ(gfnsGetChText(0, 2), QStringLiteral("－"));
    EXPECT_EQ(gfnsGetChText(250, 2), QString());
    EXPECT_EQ(gfnsGetChText(249, 2), QStringLiteral("ﾒｯｾｰｼﾞ 249ch"));
    EXPECT_EQ(gfnsGetChText(240, 0), QStringLiteral("240ch"));
    EXPECT_EQ(gfnsGetChText(6, 14), QStringLiteral("6ch"));
    EXPECT_EQ(gfnsGetChText(6, 13), QStringLiteral("ﾒｯｾｰｼﾞ 6ch"));
    // The number is trimmed, gets a hyphen before its last four digits and is right-aligned to 21
    // characters: 10 blanks plus 11 here, 17 blanks plus 4 for the short number below, which gets
    // no hyphen.
    EXPECT_EQ(gfnsFormatTelText(QStringLiteral(" 0000011111 "), 1), QString(10, QLatin1Char(' ')) + QStringLiteral("000001-1111"));
    EXPECT_EQ(gfnsFormatTelText(QStringLiteral("1234"), 0), QString(17, QLatin1Char(' ')) + QStringLiteral("1234"));
    EXPECT_EQ(gfnsFormatTelText(QStringLiteral("0355551234"), 4), QString()); // general line
    EXPECT_EQ(gfnsFormatTelText(QStringLiteral("  "), 1), QString());
    EXPECT_EQ(ansTransInfoText({1, 6, 0, {}}), QStringLiteral("ﾒｯｾｰｼﾞ 6ch\n転送先 なし"));
    // The count is written in full-width digits, and zero becomes a word of its own as in the line
    // above.
    EXPECT_EQ(ansTransInfoText({1, 6, 12, {}}), QStringLiteral("ﾒｯｾｰｼﾞ 6ch\n転送先 １２ヶ所"));
    // A destination without a name gives no text even though its number is filled in.
    EXPECT_EQ(transOnlyNameText({QString(), QStringLiteral("123"), 1, true}), QString());
    EXPECT_EQ(transOnlyLineText(1), QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ"));
    EXPECT_EQ(transOnlyLineText(0), QStringLiteral("ﾀﾞｲﾔﾙｲﾝ"));
    EXPECT_EQ(transOnlyLineText(2), QStringLiteral("ﾌｯｷﾝｸﾞ"));
    EXPECT_EQ(transOnlyLineText(255), QString());
    EXPECT_TRUE(transOnlyPickable({QStringLiteral("a"), QStringLiteral("1"), 1, true}));
    // A row can be picked only if it has a number and its third value is not 0; the two refusals
    // each change one of these against the accepted row.
    EXPECT_FALSE(transOnlyPickable({QStringLiteral("a"), QString(), 1, true}));
    EXPECT_FALSE(transOnlyPickable({QStringLiteral("a"), QStringLiteral("1"), 0, true}));
}

class ModeListFill : public ::testing::Test {
protected:
    // A member of the fixture, so each test in this suite gets a database object of its own and
    // its updates do not reach another test.
    FlowDb data;
};

TEST_F(ModeListFill, fillFromTheRegistration)
{
    data.exec(QStringLiteral("DELETE FROM tblTransList"));
    // Destination 3 has a blank instead of a number, which must count as no number: mode 66 is
    // missing from the expected list below. The line types differ so that the voice-warp check has
    // both answers.
    data.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES "
                             "(1, '営業部', '0355551234', 0, 1), (2, '夜間', '0355559999', 1, 1), (3, '', ' ', 1, 0)"));
    // Pattern 2: destinations 1, 2 and the general one in three entries, 2 twice; an entry not in
    // use does not count.
    const auto entry = [this](int g, int s, int use, int a, int b, int c) {
        data.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = ?, fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ? "
                                 "WHERE fldGroupNo = ? AND fldStepNo = ?"),
                  {use, a, b, c, g, s});
    };
    // The three entries hold 1, 2, 2 and 0. The repeated 2 counts once and 255 not at all, so
    // pattern 2 must report 3 destinations.
    entry(2, 1, -1, 1, 2, 255);
    entry(2, 2, -1, 2, 255, 255);
    entry(2, 10, -1, 0, 255, 255);
    entry(3, 1, 0, 1, 255, 255);
    data.exec(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = '受付' WHERE fldGroupNo = 2"));
    data.exec(QStringLiteral("UPDATE tblTree SET fldGroupName = '夜間メニュー' WHERE fldGroupNo = 0 AND fldTreeNo = 2"));
    // Clears the use of all hold items, so mode 176 stays off at first although its flag is on.
    data.exec(QStringLiteral("UPDATE tblCS SET fldTransUse = 0"));
    data.exec(QStringLiteral("UPDATE tblMessage SET fldComment = '休業日' WHERE fldCh = 241"));

    SetUseFlags f = allOn();
    f.gfSetUseSentaku[3] = false;
    f.gfSetUseTree[1] = false;
    DayModeLists lists;
    ASSERT_TRUE(psbFillModeLists(data.db(), f, lists));
    ASSERT_EQ(lists.ansTrans.size(), 20);
    EXPECT_EQ(lists.ansTrans.at(1).destinations, 3);
    EXPECT_EQ(lists.ansTrans.at(1).channel, 7);
    EXPECT_EQ(lists.ansTrans.at(1).name, QStringLiteral("受付"));
    EXPECT_EQ(lists.ansTrans.at(2).destinations, 0);
    EXPECT_EQ(lists.treeCaption[0], QStringLiteral("b1 ツリー転送１"));
    EXPECT_EQ(lists.treeCaption[1], QStringLiteral("b2 夜間メニュー"));
    EXPECT_FALSE(lists.treeUsable[0]);
    EXPECT_TRUE(lists.treeUsable[1]);
    EXPECT_EQ(lists.transOnly[2].lineType, 1);
    EXPECT_FALSE(lists.transOnly[4].exists);
    ASSERT_EQ(lists.ansOnly.size(), 10);
    EXPECT_EQ(lists.ansOnly.at(1).channel, 241);
    EXPECT_EQ(lists.ansOnly.at(1).comment, QStringLiteral("休業日"));

    // The registered modes: patterns with destinations, usable trees, destinations with a number,
    // direct, hold only with a destination in use, the answer-only messages.
    QList<int> on;
    // Walks the codes upwards to the last answer-only one, so the result is already in the order
    // of the expected list. Stop, code 0, does not count as enabled here.
    for (int m = 0; m <= 201; ++m)
        if (lists.enabled(m))
            on << m;
    QList<int> expected{2, 32, 49, 64, 65};
    for (int k = 192; k <= 201; ++k)
        expected << k;
    EXPECT_EQ(on, expected);
    // Mode 176 needs both a destination in use and its flag. The lists are filled again after each
    // change, and the last fill must also take back the mode that the previous one had enabled.
    data.exec(QStringLiteral("UPDATE tblCS SET fldTransUse = -1 WHERE fldItemNo = 2"));
    ASSERT_TRUE(psbFillModeLists(data.db(), f, lists));
    EXPECT_TRUE(lists.enabled(176));
    f.gfSetUseCS = false;
    ASSERT_TRUE(psbFillModeLists(data.db(), f, lists));
    EXPECT_FALSE(lists.enabled(176));

    // These codes are 64 + destination - 1: 64 and 65 are destinations 1 and 2, with line types 0
    // and 1, and 70 is destination 7, which was not inserted.
    EXPECT_FALSE(pfnfIsVoiceWarpDest(data.db(), 64));
    EXPECT_TRUE(pfnfIsVoiceWarpDest(data.db(), 65));
    EXPECT_FALSE(pfnfIsVoiceWarpDest(data.db(), 70)); // no entry
    EXPECT_EQ(ansTransLabel(data.db(), 2), QStringLiteral("受付"));
    EXPECT_EQ(ansTransLabel(data.db(), 3), QStringLiteral("選択転送3"));
    EXPECT_EQ(ansOnlyLabel(data.db(), 193), QStringLiteral("休業日"));
    // 201 - 192 + 1 = 10, the last answer-only row.
    EXPECT_EQ(ansOnlyLabel(data.db(), 201), QStringLiteral("応答専用10"));
}

} // namespace
