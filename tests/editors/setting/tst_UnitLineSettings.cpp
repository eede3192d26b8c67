// The unit and line tabs' rules without widgets: row dispatch, the codes behind the choices, the
// greying by connection type and voice warp, the standby checks, the open code, and the writers
// over a working database made from the template.
#include "editors/FlowFixture.h"

#include "model/SettingOrder.h"
#include "editors/setting/LineSettings.h"
#include "model/SettingCatalogue.h"
#include "editors/setting/UnitSettings.h"
#include "platform/Cp932.h"

#include <gtest/gtest.h>

#include <set>

using namespace setting;

// googletest looks PrintTo up in the namespace of the argument's type, which for QString is the
// global one, so this has to stay outside the unnamed namespace below. toStdString gives UTF-8,
// which keeps the Japanese texts readable when a comparison fails.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

// The case tables keep their texts as plain char literals. They are decoded as UTF-8 here, so the
// compiler has to store the literals of this source as UTF-8 too.
QString u(const char *s) { return QString::fromUtf8(s); }

// googletest builds a new fixture object for each TEST_F, so a test starts with its own FlowDb and
// its own two stores. The helpers reach tblSetting with plain SQL, past the stores, so a test can
// prepare and check rows without leaning on the code it examines.
class TabsDb : public ::testing::Test {
protected:
    // Has to stay the first member: members are constructed in the order declared, and both stores
    // take f.db() in their initialisers.
    FlowDb f;
    LineStore lines{f.db()};
    UnitStore unit{f.db()};
    // Sets one line's value of an item. The bound values follow the question marks, so v goes
    // first although it is the last parameter. An UPDATE that matches no row changes nothing and
    // adds no row.
    void line(int code, int n, int v)
    {
        f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ? AND fldLineNo = ?"), {v, code, n});
    }
    // Gives each row of the item the same value, so a test starts from a known state whatever the
    // template holds.
    void all(int code, int v) { f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ?"), {v, code}); }
    // A NULL value reads as 0 through toInt, so an expected 0 says less than any other expected
    // number.
    int lineValue(int code, int n)
    {
        return f.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineNo = ?"), {code, n}).toInt();
    }
    // Collects the different values an item holds over its rows. Comparing with a one-element set
    // checks the rows in one step: {5} means that each of them holds 5. An item without rows gives
    // an empty set, which fails such a comparison.
    std::set<int> distinct(int code)
    {
        std::set<int> out;
        for (const QVariantList &r : f.db().query(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ?"), {code}))
            out.insert(r.value(0).toInt());
        return out;
    }
    // Counts the item's rows whatever they hold. distinct() cannot tell 24 equal rows from a
    // single one, so the writer tests use the two together.
    int count(int code) { return f.at(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = ?"), {code}).toInt(); }
};

} // namespace

// Every choice of the line editors: option index → stored code → grid text → code again.
TEST(LineCodes, RoundTripThroughTheGridText)
{
    // index is the position of the choice in its editor, value the code kept in the database. The
    // two differ for many items: choice 1 of item 70 is stored as 19, and choice 0 of item 336 as
    // 1.
    struct Case {
        int item, index, value;
        const char *text;
    };
    const Case cases[] = {
        {30, 0, 1, "一般回線"}, {30, 1, 2, "ND回線"}, {40, 0, 0, "20PPS"}, {40, 1, 1, "PB"},
        {70, 0, 13, "200ms"}, {70, 1, 19, "300ms"}, {70, 2, 25, "400ms"}, {70, 3, 32, "500ms"},
        {90, 0, 13, "100ms"}, {90, 1, 38, "300ms"}, {90, 2, 63, "500ms"}, {90, 3, 88, "700ms"},
        {100, 3, 88, "700ms"}, {110, 0, 157, "2.5s"}, {110, 3, 250, "4.0s"},
        {120, 0, 0, "しない"}, {120, 1, 1, "する(90秒)"}, {120, 2, 2, "する(120秒)"},
        {130, 0, 63, "1秒"}, {130, 1, 125, "2秒"}, {130, 2, 188, "3秒"},
        {140, 2, 2, "ML7020 or BA1604"}, {150, 1, 1, "周期性"}, {210, 0, 0, "極性反転"},
        {213, 0, 0, "1回"}, {213, 3, 3, "4回"},
        {230, 0, 7, "0秒"}, {230, 1, 32, "0.5秒"}, {230, 8, 250, "4.0秒"},
        {240, 0, 0, "する"}, {240, 1, 1, "しない"}, {250, 2, 188, "3秒"},
        {260, 0, 63, "1.0秒"}, {260, 3, 157, "2.5秒"}, {260, 6, 250, "4.0秒"},
        {270, 0, 50, "400ms"}, {270, 3, 125, "1000ms"}, {280, 0, 32, "1秒"}, {280, 3, 125, "4秒"},
        {290, 0, 0, "検出しない"}, {290, 4, 4, "3秒後から"}, {332, 2, 2, "交互"},
        {41, 1, 1, "ML7020-LI2"}, {335, 0, 0, "する"}, {336, 0, 1, "×1"}, {336, 3, 4, "×4"},
        {337, 0, 0, "0秒"}, {337, 6, 6, "6秒"}, {653, 0, 0, "設定項目 「7」に従う"}, {653, 1, 1, "0.1秒固定"},
        {654, 0, 0, "そのまま　切替"}, {654, 5, 5, "500ms"},
    };
    for (const Case &c : cases) {
        // Names the failing case in one number: item 230 with index 8 gives 23008. No index
        // reaches 100, so two cases cannot share a number.
        SCOPED_TRACE(c.item * 100 + c.index);
        EXPECT_EQ(lineChoiceValue(c.item, c.index), c.value);
        EXPECT_EQ(lineChoiceIndex(c.item, c.value), c.index);
        const QString text = gfnsGetLineSettingText(QString::number(c.value), c.item);
        EXPECT_EQ(text, u(c.text));
        // The text names exactly one of the item's codes.
        int back = -1, hits = 0;
        // Walks the choices until lineChoiceValue turns negative, which marks the end of the
        // item's list. Each choice with the same text raises hits, so two choices that look alike
        // in the grid give 2 and fail even when the code found last is the right one.
        for (int i = 0; lineChoiceValue(c.item, i) >= 0; ++i)
            if (gfnsGetLineSettingText(QString::number(lineChoiceValue(c.item, i)), c.item) == text)
                back = lineChoiceValue(c.item, i), ++hits;
        EXPECT_EQ(hits, 1);
        EXPECT_EQ(back, c.value);
    }
}

// Stored codes that no choice stands for: what the editor marks, and that nothing is invented.
TEST(LineCodes, StoredCodesOutsideTheChoices)
{
    struct Case {
        int item, stored, index;
    };
    // An index of -1 means that no choice is marked. Code 20 of item 70 lies between the choices
    // 13 and 19 and 25, yet the first choice is marked. Item 654 treats its odd codes differently
    // from one another: 255 marks the first choice, 9 marks none.
    const Case cases[] = {
        {70, 20, 0},    // timed items mark the first choice
        {230, 8, 0},  {280, 157, -1}, {280, 250, -1}, // 5-8 s are shown but none of the four
        {280, 40, 0},   {653, 255, 1}, {653, 7, 0},    {654, 255, 0}, {654, 9, -1},
        {30, 0, -1},    {560, 3, 2},   {336, 3, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lineChoiceIndex(c.item, c.stored), c.index) << c.item << " " << c.stored;
    // Item 70 has four choices, so index 4 is one past the end. The -1 is what stops the search
    // loop of the round trip test.
    EXPECT_EQ(lineChoiceValue(70, 4), -1);
    EXPECT_EQ(lineChoiceValue(560, 3), 4);
}

// Odd millisecond entries round up to the next 2 ms unit, so a stored value never drops below
// the entry's minimum.
TEST(LineCodes, HalfMillisecondsRoundUp)
{
    // Pairs of milliseconds and stored 2 ms units. 45 ms needs 22.5 units and becomes 23, which is
    // 46 ms; an even entry such as 60 divides exactly and becomes 30.
    const std::pair<int, int> cases[] = {{6, 3}, {7, 4}, {45, 23}, {60, 30}, {90, 45}, {199, 100}, {200, 100}, {300, 150}};
    for (const auto &[ms, code] : cases)
        EXPECT_EQ(halfMsCode(ms), code) << ms;
    LineTenKey l;
    // ASSERT rather than EXPECT, because l is read straight afterwards and means nothing when the
    // call fails. The second argument can raise the lower limit of item 211: 100 gives a minimum
    // of 100, while 40 leaves it at 60.
    ASSERT_TRUE(lineTenKey(211, 100, l));
    EXPECT_EQ(l.min, 100);
    ASSERT_TRUE(lineTenKey(211, 40, l));
    EXPECT_EQ(l.min, 60);
    EXPECT_EQ(l.init, 90);
    ASSERT_TRUE(lineTenKey(334, 0, l));
    EXPECT_EQ(l.init, 5);
    EXPECT_FALSE(lineTenKey(30, 0, l));
}

TEST(LineRows, EditorsAndCaptionsByMouseAndKeys)
{
    struct Case {
        int row, item, frame;
        const char *mouse, *keys;
    };
    // The captions for mouse and keys are kept apart because some rows differ. Row 12 has a narrow
    // space by mouse and a wide one by keys, and row 20 drops the second 検出 by keys. Most rows
    // here use the same text for both.
    const Case cases[] = {
        {1, 30, 0, "接続種別（L1,L2）", "接続種別（L1,L2）"},
        {12, 150, 0, "Busy検出 検出モード", "Busy検出　検出モード"},
        {13, 160, 4, "Busy検出 ONディレイ時間", "Busy検出 ONディレイ時間"},
        {20, 212, 4, "相手応答検出　検出OFFディレイ時間", "相手応答検出　OFFディレイ時間"},
        {23, 230, 10, "受話器下ろし確定時間", "受話器下ろし確定時間"},
        {26, 260, 8, "選択番号　桁間時間", "選択番号　桁間時間"},
        {29, 290, 3, "PBX内線呼戻しベル検出", "PBX内線呼戻しベル検出"},
        {30, 310, 5, "回線閉塞時間", "回線閉塞時間"},
        {35, 560, 2, "集計グループ", "集計グループ"},
        {36, 41, 0, "モデム入力信号切り替え", "モデム入力信号切り替え"},
        {41, 654, 3, "TEL-LINE接続動作", "TEL-LINE接続動作"},
    };
    for (const Case &c : cases) {
        const LineRow r = lineRow(c.row);
        EXPECT_EQ(r.item, c.item) << c.row;
        EXPECT_EQ(r.frame, c.frame) << c.row;
        EXPECT_EQ(r.caption, u(c.mouse));
        EXPECT_EQ(r.keyCaption, u(c.keys));
    }
    // The grid's own rows and the editors' rows name the same items.
    for (int row = 1; row <= 41; ++row)
        EXPECT_EQ(lineRow(row).item, itemAt(Grid::Line, row)->code) << row;
    // One past the last row: item 0 stands for no item, so the lookup has to cope with a row
    // number that is too high.
    EXPECT_EQ(lineRow(42).item, 0);
}

TEST(LineRules, NdLineAndBellPolarity)
{
    const QString nd = u("ベル検出極性判定をしない時は、接続種別（L1,L2）をナンバーディスプレイ（ND）回線に設定できません。");
    const QString bell = u("接続種別（L1,L2）がナンバーディスプレイ（ND）回線の時は、ベル検出極性判定をしない設定にできません。");
    struct Case {
        int item, index, connect, bell;
        QString refusal;
    };
    // connect and bell are the values stored before the choice. Connect 2 is the ND line, as the
    // round trip table shows. Choosing ND (30, index 1) with bell 0 is refused, and so is choosing
    // index 0 of item 80 while connect is 2. The steps the other way pass, and so does another
    // item such as 40. An empty refusal means the choice may be stored.
    const Case cases[] = {
        {30, 1, 1, 0, nd}, {30, 1, 1, 1, {}}, {30, 0, 2, 0, {}},
        {80, 0, 2, 1, bell}, {80, 0, 1, 1, {}}, {80, 1, 2, 0, {}}, {40, 1, 2, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ndBellRefusal(c.item, c.index, c.connect, c.bell), c.refusal) << c.item << c.index << c.connect << c.bell;
}

TEST(UnitRows, DispatchOfEveryRow)
{
    struct Case {
        int row, kind, item;
        UnitEditor editor;
    };
    // The item number does not follow from the row: row 9 edits item 1 and row 13 item 4, both of
    // the unit kind. The two cases of kind 0, rows 6 and 11, carry their own row number as the
    // item.
    const Case cases[] = {
        {1, EDITKIND_ORDER, 570, UnitEditor::Manual},  {2, EDITKIND_UNIT, 300, UnitEditor::FourWay},
        {3, EDITKIND_UNIT, 330, UnitEditor::FourWay},  {4, EDITKIND_UNIT, 331, UnitEditor::FourWay},
        {6, 0, 6, UnitEditor::WaitDialin},             {8, EDITKIND_UNIT, 550, UnitEditor::TenKey},
        {9, EDITKIND_UNIT, 1, UnitEditor::TwoWay},     {10, EDITKIND_UNIT, 2, UnitEditor::TwoWay},
        {11, 0, 11, UnitEditor::VoiceWarpDest},        {12, EDITKIND_UNIT, 12, UnitEditor::TwoWay},
        {13, EDITKIND_UNIT, 4, UnitEditor::TwoWay},    {14, EDITKIND_UNIT, 14, UnitEditor::OpenCode},
        {15, EDITKIND_ORDER, 450, UnitEditor::ThreeWay}, {16, EDITKIND_ORDER, 460, UnitEditor::FourWay},
        {19, EDITKIND_ORDER, 600, UnitEditor::TenKey}, {22, EDITKIND_ORDER, 630, UnitEditor::TwoWay},
        {23, EDITKIND_ORDER, 651, UnitEditor::HookCut},
    };
    for (const Case &c : cases) {
        const UnitRow r = unitRow(c.row);
        EXPECT_EQ(r.kind, c.kind) << c.row;
        EXPECT_EQ(r.item, c.item) << c.row;
        EXPECT_EQ(r.editor, c.editor) << c.row;
    }
}

// Which rows are grey, by connection type, voice warp and whether the second standby destination
// is called; written out per case from the rules, not from the code.
TEST(UnitRows, GreyingByConnectionTypeAndVoiceWarp)
{
    struct Case {
        int connect;
        bool vw, chained;
        std::set<int> grey; // among rows 3-12
    };
    // Rows 10 and 11 are grey whenever voice warp is off, which is why they also appear for the
    // unknown type 7. Under type 2 the calling time in row 8 is grey until the second destination
    // is called, so the two cases for type 2 differ in that row alone.
    const Case cases[] = {
        {0, false, false, {3, 4, 5, 6, 7, 8, 10, 11}},
        {1, true, false, {3, 4, 5, 6, 7, 8, 12}},
        {2, false, false, {4, 8, 10, 11, 12}},
        {2, false, true, {4, 10, 11, 12}},
        {3, true, true, {3, 12}},
        {4, false, false, {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {5, false, true, {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {7, false, false, {10, 11}}, // an unknown type changes no row but the voice-warp ones
    };
    for (const Case &c : cases) {
        const std::array<bool, 24> g = greyUnitRows(c.connect, c.vw, c.chained);
        // Row numbers start at 1, so element 0 of the array is not looked at. Rows outside 3 to 12
        // are in no expected set, so the loop also proves that they stay black.
        for (int r = 1; r <= 23; ++r)
            EXPECT_EQ(g[size_t(r)], c.grey.count(r) == 1) << "type " << c.connect << " vw " << c.vw << " row " << r;
    }
    // Editors: row 3 only for PB dial-in, 4 only for modem dial-in, 9 not while hooking, 12 by type and voice warp.
    EXPECT_TRUE(unitRowEditable(3, 2, false, false));
    EXPECT_FALSE(unitRowEditable(3, 3, false, false));
    EXPECT_TRUE(unitRowEditable(4, 3, false, false));
    EXPECT_FALSE(unitRowEditable(8, 2, false, false));
    EXPECT_TRUE(unitRowEditable(8, 3, false, true));
    EXPECT_FALSE(unitRowEditable(9, 5, false, false));
    EXPECT_FALSE(unitRowEditable(10, 0, false, false));
    // With voice warp on, row 12 stays open for the hooking type 5 but is closed for type 1.
    EXPECT_TRUE(unitRowEditable(12, 5, true, false));
    EXPECT_FALSE(unitRowEditable(12, 1, true, false));
    EXPECT_TRUE(unitRowEditable(12, 0, false, false));
    EXPECT_FALSE(unitRowEditable(12, 3, false, false));
}

TEST(UnitRules, ConnectionTypeAndHookingValues)
{
    // Stored before × option chosen → the value on all lines.
    const int table[6][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {4, 5, 2, 3}, {4, 5, 2, 3}};
    // Types 4 and 5 are 0 and 1 with hooking transfer on. Choosing option 0 or 1 from either keeps
    // hooking, so option 1 after type 4 stores 5. The dial-in options 2 and 3 drop it and are
    // stored as they are.
    for (int before = 0; before < 6; ++before)
        for (int option = 0; option < 4; ++option)
            EXPECT_EQ(connectTypeToStore(option, before), table[before][option]) << before << option;
    // The hooking types mark the option of their plain form: 4 shows as option 0 and 5 as option
    // 1.
    const int marks[] = {0, 1, 2, 3, 0, 1};
    for (int stored = 0; stored < 6; ++stored)
        EXPECT_EQ(connectTypeOption(stored), marks[stored]);
    EXPECT_EQ(connectTypeOption(6), -1);
    // Hooking on (1) / off (0): -1 writes nothing.
    struct Case {
        int index, before;
        bool vw;
        int store;
    };
    // Switching hooking on adds 4 to type 0 or 1, and switching it off takes the 4 away again.
    // Type 2 has no hooking form, so nothing is written. With voice warp on, neither type 0 nor
    // type 3 is changed. Type 4 with hooking chosen again gives 4, the same value.
    const Case cases[] = {{1, 0, false, 4}, {1, 1, false, 5}, {1, 2, false, -1}, {1, 4, false, 4}, {1, 0, true, -1},
                          {0, 4, false, 0}, {0, 5, false, 1}, {0, 0, false, -1}, {0, 3, true, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(hookingTypeToStore(c.index, c.before, c.vw), c.store) << c.index << c.before << c.vw;
}

// The register button's nine checks, in their order, with their exact texts.
TEST(UnitRules, StandbyDialInChecks)
{
    struct Case {
        QString t1, t2, t3;
        bool c12, c23;
        const char *msg;
    };
    // The unit is set to three digits, so two digits count as a wrong length. c12 and c23 tell
    // whether the second and third destinations are called. The first check that fails supplies
    // the message: a short second number is reported before the missing third one could be.
    const Case cases[] = {
        {"", "222", "333", true, true, "第１呼出先が入力されていません。"},
        {"11", "", "", false, false, "第１呼出先の桁数が一致しません。"},
        {"111", "22", "", true, false, "第２呼出先の桁数が一致しません。"},
        {"111", "", "", true, false, "第２呼出先が入力されていません。"},
        {"111", "222", "33", true, true, "第３呼出先の桁数が一致しません。"},
        {"111", "222", "", true, true, "第３呼出先が入力されていません。"},
        {"111", "111", "", true, false, "第１呼出先と第２呼出先が重複しています。"},
        {"111", "222", "222", true, true, "第２呼出先と第３呼出先が重複しています。"},
        {"111", "222", "111", true, true, "第１呼出先と第３呼出先が重複しています。"},
        {"111", "111", "1", false, false, ""}, // numbers not called take part in no check
        {"111", "222", "333", true, true, ""},
    };
    for (const Case &c : cases) {
        WaitDialin w;
        w.tel = {c.t1, c.t2, c.t3};
        w.call1to2 = c.c12;
        w.call2to3 = c.c23;
        // QString treats a null and an empty string as equal, so the empty text of the last two
        // cases matches either form of "no error".
        EXPECT_EQ(waitDialinError(w, 3), u(c.msg)) << c.t1.toStdString() << "/" << c.t2.toStdString() << "/" << c.t3.toStdString();
    }
}

TEST(UnitRules, StandbyNumbersMoveUpOverGaps)
{
    struct Case {
        QString in[3];
        bool c12;
        QString out[3];
        bool c12After;
    };
    // Numbers close up to the front in their order. When only B is left there is no second number
    // to call, so the flag is cleared. In the third case a second number appears by moving up, but
    // the flag stays off: moving does not switch calling on.
    const Case cases[] = {
        {{"", "A", "B"}, true, {"A", "B", ""}, true},
        {{"", "", "B"}, true, {"B", "", ""}, false},
        {{"A", "", "B"}, false, {"A", "B", ""}, false},
        {{"A", "B", ""}, true, {"A", "B", ""}, true},
    };
    for (const Case &c : cases) {
        WaitDialin w;
        w.tel = {c.in[0], c.in[1], c.in[2]};
        w.call1to2 = c.c12;
        const WaitDialin d = compactWaitDialin(w);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(d.tel[size_t(i)], c.out[i]);
        EXPECT_EQ(d.call1to2, c.c12After);
    }
}

TEST(UnitRules, OpenCodeIsStoredOnTheEighthDigit)
{
    QString entry;
    for (int d = 1; d <= 7; ++d) {
        const OpenCodeStep s = openCodeDigit(entry, d);
        EXPECT_FALSE(s.store);
        entry = s.entry;
    }
    // The eighth digit is a 0 on purpose: it has to be added like any other digit and bring the
    // entry to its full length.
    const OpenCodeStep eighth = openCodeDigit(entry, 0);
    EXPECT_TRUE(eighth.store);
    EXPECT_EQ(eighth.entry, QStringLiteral("12345670"));
    const OpenCodeStep ninth = openCodeDigit(eighth.entry, 9);
    EXPECT_TRUE(ninth.ignored);
    EXPECT_EQ(ninth.entry, QStringLiteral("12345670"));
    // Eight characters that are not digits also count as a full entry.
    EXPECT_TRUE(openCodeDigit(QStringLiteral("########"), 1).ignored);
    EXPECT_EQ(maskedOpenCode(QStringLiteral("12345670")), QStringLiteral("********"));
    EXPECT_EQ(maskedOpenCode(QString()), QString());
}

TEST(UnitRules, VoiceWarpQuestionAndSmallTables)
{
    VoiceWarpUse a;
    a.muzyouken = true;
    EXPECT_EQ(voiceWarpOffQuestion(a), u("無条件転送でボイスワープの転送先が使用されています。\r\nボイスワープ転送の使用を解除しますか?"));
    VoiceWarpUse b;
    // Two uses are listed in one question, each followed by a wide space, while the single use
    // above stands directly before で.
    b.sentaku = b.direct = true;
    EXPECT_EQ(voiceWarpOffQuestion(b),
              u("選択転送　ダイレクト転送　でボイスワープの転送先が使用されています。\r\nボイスワープ転送の使用を解除しますか?"));
    // The check answers with a code: 0 for an empty number, 11 for one that is too short and 1 for
    // one that may be stored. Five digits are enough, four are not.
    EXPECT_EQ(voiceWarpDestCheck(QString()), 0);
    EXPECT_EQ(voiceWarpDestCheck(QStringLiteral("1234")), 11);
    EXPECT_EQ(voiceWarpDestCheck(QStringLiteral("12345")), 1);
    // One step of the list is 25 in the stored value, so position 3 is 75. The stored 255 reads as
    // the last position, 6, and 30 is no multiple of 25 and matches no position.
    const std::pair<int, int> delays[] = {{0, 0}, {1, 25}, {3, 75}, {6, 150}};
    for (const auto &[pos, v] : delays) {
        EXPECT_EQ(hookCutDelay(pos), v);
        EXPECT_EQ(hookCutPosition(v), pos);
    }
    EXPECT_EQ(hookCutPosition(255), 6);
    EXPECT_EQ(hookCutPosition(30), -1);
    // An entry stands for a span of codes: 1 and 20 both belong to entry 0, and 64 and 163 both to
    // entry 3. 0 and 255 belong to none.
    const std::pair<int, int> modes[] = {{1, 0}, {20, 0}, {32, 1}, {49, 2}, {64, 3}, {163, 3}, {176, 4}, {201, 5}, {0, -1}, {255, -1}};
    for (const auto &[code, entry] : modes)
        EXPECT_EQ(manualModeEntry(code), entry) << code;
}

// ---- writers over the working data --------------------------------------------------------

TEST_F(TabsDb, ConnectionTypeIsWrittenOnAll24Lines)
{
    all(SET_TRUNK_CONNECT, 5);
    gfDataChanged = false;
    // The last argument tells the operator's writing (true) from a rewriting by code (false). Type
    // 5 becomes 2, since a dial-in type does not keep hooking.
    unit.writeConnectType(2, true);
    EXPECT_EQ(count(300), 24);
    EXPECT_EQ(distinct(300), std::set<int>{2});
    EXPECT_TRUE(gfDataChanged);
    all(SET_TRUNK_CONNECT, 4);
    unit.writeConnectType(1, false); // stays a hooking type
    EXPECT_EQ(distinct(300), std::set<int>{5});
    unit.writeAllLines(18, SET_MODEM_DIALIN_DIGITS, true);
    EXPECT_EQ(distinct(331), std::set<int>{18});
    EXPECT_EQ(count(331), 24);
    // Rewriting the stored value from code marks nothing.
    gfDataChanged = false;
    unit.writeConnectType(1, false);
    EXPECT_FALSE(gfDataChanged);
}

TEST_F(TabsDb, HookingTransferAndVoiceWarpExcludeEachOther)
{
    all(SET_TRUNK_CONNECT, 0);
    f.voiceWarp(true);
    // The result tells the caller whether the choice was taken. While voice warp is on it is false
    // and the stored type stays 0.
    EXPECT_FALSE(unit.writeHookingTransfer(1, true));
    EXPECT_EQ(distinct(300), std::set<int>{0});
    f.voiceWarp(false);
    EXPECT_TRUE(unit.writeHookingTransfer(1, true));
    EXPECT_EQ(distinct(300), std::set<int>{4});
    EXPECT_TRUE(unit.writeHookingTransfer(0, true));
    EXPECT_EQ(distinct(300), std::set<int>{0});
}

TEST_F(TabsDb, VoiceWarpUseScan)
{
    f.exec(QStringLiteral("INSERT OR REPLACE INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (7, 'vw', '0311112222', 1, 1)"));
    f.exec(QStringLiteral("INSERT OR REPLACE INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (8, 'di', '123', 0, 1)"));
    // Points one response at each destination: the call-screening table at the voice warp number
    // 7, the other at the dial-in number 8.
    f.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 7 WHERE fldItemNo = (SELECT MIN(fldItemNo) FROM tblCS)"));
    f.exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = 8 WHERE fldItemNo = (SELECT MIN(fldItemNo) FROM tblOutou)"));
    f.modeUse("fldCSUse", -1);
    f.modeUse("fldOutouUse", -1);
    VoiceWarpUse use = unit.findVoiceWarpUse();
    EXPECT_TRUE(use.cs);
    EXPECT_FALSE(use.outou); // a dial-in destination does not count
    EXPECT_FALSE(use.muzyouken);
    f.modeUse("fldCSUse", 0);
    // 70 is 63 plus destination number 7, the voice warp entry made above.
    f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 70 WHERE fldSetType = 8"));
    use = unit.findVoiceWarpUse();
    EXPECT_FALSE(use.cs);
    EXPECT_TRUE(use.muzyouken); // the manual mode counts whatever the mode flags say
}

TEST_F(TabsDb, RepresentativeLineOfTheVoiceWarpMethod)
{
    lines.applyVoiceWarpMethod(5, 1, true);
    const QVector<int> v = lines.allLines(SET_VW_METHOD);
    ASSERT_EQ(v.size(), 24);
    for (int n = 1; n <= 24; ++n)
        EXPECT_EQ(v.at(n - 1), n == 5 ? 0 : 1) << n;
    // The second argument is the stored code, not a line. Code 0 needs the whole list to be named:
    // it is the representative while some line holds 1, and an individual setting when none does,
    // as the last check shows.
    EXPECT_EQ(voiceWarpMethodText(v, 0), u("一括設定　大代表"));
    EXPECT_EQ(voiceWarpMethodText(v, 1), u("大代表以外"));
    lines.applyVoiceWarpMethod(9, 1, true);
    EXPECT_EQ(lines.value(SET_VW_METHOD, 9), 0);
    EXPECT_EQ(lines.value(SET_VW_METHOD, 5), 1);
    // Individual setting chosen on one line ends the bulk setting for the whole unit, so no line
    // keeps a 1.
    lines.applyVoiceWarpMethod(3, 0, true);
    EXPECT_EQ(distinct(SET_VW_METHOD), std::set<int>{0});
    EXPECT_EQ(voiceWarpMethodText(lines.allLines(SET_VW_METHOD), 0), u("個別設定"));
}

TEST_F(TabsDb, WritersMarkChangesAndCodeRewritesDoNot)
{
    gfDataChanged = false;
    lines.writeValue(SET_DT_OFF_DELAY, 2, lines.value(SET_DT_OFF_DELAY, 2), false);
    lines.writeGroup(2, lines.group(2), false);
    lines.setLineUse(2, true, false);
    EXPECT_FALSE(gfDataChanged);
    // Picks a value that is sure to differ from the stored one, so the write is a real change
    // whatever the template holds.
    const int other = lineValue(SET_DT_OFF_DELAY, 2) == 19 ? 25 : 19;
    lines.writeValue(SET_DT_OFF_DELAY, 2, other, false); // a change is a change, whoever made it
    EXPECT_TRUE(gfDataChanged);
    EXPECT_EQ(lineValue(SET_DT_OFF_DELAY, 2), other);
    EXPECT_EQ(lineValue(SET_DT_OFF_DELAY, 3), lineValue(SET_DT_OFF_DELAY, 1)); // one line only
    lines.writeGroup(3, 4, true);
    EXPECT_EQ(lines.group(3), 4);
}

TEST_F(TabsDb, FactoryValuesFromTheTemplate)
{
    // Disturb every kind of value first.
    all(SET_MODEM_INPUT, 1);
    all(SET_HOOK_BACK_TIME, 4);
    all(SET_CALL_BAN_AFTER_RELEASE, 0);
    all(SET_TEL_LINE_SWITCH, 3);
    line(SET_DT_OFF_DELAY, 17, 32);
    line(SET_VW_METHOD, 2, 1);
    all(SET_TRUNK_CONNECT, 3);
    // The line use and the tally group live in the same rows of item 560, in two columns, so both
    // are disturbed together.
    f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1, fldShukeiGroup = 3 WHERE fldOrder = 560"));
    f.exec(QStringLiteral("UPDATE tblLineGName SET fldGroupName = 'x' WHERE fldGroupNo = 2"));
    DbHandle templ;
    ASSERT_TRUE(gfnfOpenDBReadOnly(templ, gsRegistDatPath));
    gfDataChanged = false;
    ASSERT_EQ(lines.factoryReset(*templ), LineStore::Reset::Done);
    EXPECT_TRUE(gfDataChanged);
    const QVector<bool> use = lines.linesInUse();
    for (int n = 1; n <= 24; ++n) {
        EXPECT_EQ(use.at(n - 1), n <= 6) << n;
        EXPECT_EQ(lines.group(n), 1) << n;
    }
    const std::pair<int, int> fixed[] = {{41, 0}, {335, 0}, {336, 1}, {337, 6}, {653, 0}, {654, 0}};
    for (const auto &[item, v] : fixed)
        EXPECT_EQ(distinct(item), std::set<int>{v}) << item;
    for (int item : blockItems()) {
        if (item == SET_LINE_USE)
            continue;
        for (int n = 1; n <= 24; ++n) {
            const int factory = templ->scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineNo = ?"), {item, n}).toInt();
            ASSERT_EQ(lineValue(item, n), factory) << item << " line " << n;
        }
    }
    EXPECT_EQ(distinct(300), std::set<int>{3}); // the unit items stay
    EXPECT_EQ(lines.groupNames().at(1), u("x")); // an empty template name leaves the working one
    gsbCloseDB(templ);
}

TEST_F(TabsDb, CopyOneLineToAll)
{
    line(SET_DT_OFF_DELAY, 5, 25);
    line(SET_TEL_LINE_SWITCH, 5, 4);
    line(SET_VW_METHOD, 7, 1);
    f.exec(QStringLiteral("UPDATE tblSetting SET fldShukeiGroup = 2 WHERE fldOrder = 560 AND fldLineNo = 5"));
    lines.copyLineToAll(5);
    EXPECT_EQ(distinct(SET_DT_OFF_DELAY), std::set<int>{25});
    EXPECT_EQ(distinct(SET_TEL_LINE_SWITCH), std::set<int>{4});
    for (int n = 1; n <= 24; ++n)
        EXPECT_EQ(lines.group(n), 2);
    EXPECT_EQ(lines.value(SET_VW_METHOD, 7), 1); // every line keeps its own method
    EXPECT_EQ(lines.linesInUse().at(10), false); // and its use
}

// A group name is cleaned and cut to 20 bytes of code page 932 without splitting a character.
TEST_F(TabsDb, GroupNamesAreCleanedAndCutOnCharacters)
{
    // The return value is the text that was really kept, so the caller can show it in place of
    // what was typed.
    const QString kept = lines.storeGroupName(0, u("営業*部'"), true);
    EXPECT_EQ(kept, u("営業部"));
    EXPECT_EQ(lines.groupNames().at(0), u("営業部"));
    // 19 single-byte characters and a double-byte one: the last does not fit whole.
    const QString longName = QString(19, QLatin1Char('a')) + u("あ");
    // あ takes two bytes in code page 932, so the name would need 21 bytes. Cutting at byte 20
    // would leave half a character; the whole one goes and 19 bytes remain.
    const QString cut = lines.storeGroupName(1, longName, true);
    EXPECT_EQ(cut, QString(19, QLatin1Char('a')));
    EXPECT_LE(platform::cp932::byteLength(lines.groupNames().at(1)), 20);
    // Only removable characters: nothing is stored.
    lines.storeGroupName(2, u("ab"), true);
    // An empty result tells the caller that nothing was stored; the earlier name stays.
    EXPECT_EQ(lines.storeGroupName(2, u("**"), true), QString());
    EXPECT_EQ(lines.groupNames().at(2), u("ab"));
}
