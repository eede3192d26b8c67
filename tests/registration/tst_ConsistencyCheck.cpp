// The consistency check: findings of each area on fixture databases.

#include "ImageFixture.h"

#include "registration/check/CheckDB2File.h"
#include "registration/check/DestRules.h"

#include <gtest/gtest.h>

using namespace registration::check;

namespace {

// The part of a finding that the tests compare. Level 1 is a warning and level 2 a caution, as W
// and C below build them.
struct Row {
    int level;
    int area;
    QString text;
};

// Has to live in the same namespace as Row, so that googletest finds it and prints a failed list
// as level/area/text.
std::ostream &operator<<(std::ostream &os, const Row &r) { return os << r.level << '/' << r.area << '/' << r.text.toStdString(); }
[[maybe_unused]] bool operator==(const Row &a, const Row &b) { return a.level == b.level && a.area == b.area && a.text == b.text; }

// Keeps the order of the findings, so comparing two row lists also tests the order in which the
// check reports.
std::vector<Row> rowsOf(const Findings &f)
{
    std::vector<Row> out;
    for (const auto &x : f)
        out.push_back({x.level, x.area, x.message});
    return out;
}

const QString kVoiceWarpName = QStringLiteral("ボイスワープの無応答時転送先");

// A working database in which nothing is wrong: selection pattern 1 in use with a voice-warp
// destination, connection type 0, voice warp on, manual mode selection 1.
class Check : public ::testing::Test {
protected:
    // Sets the values the tests below vary to a state that raises nothing, so that a test which
    // changes one thing can expect exactly the findings of that change.
    void SetUp() override
    {
        setting(QStringLiteral("fldSetNo = 1 AND fldOrder = 1"), QStringLiteral("fldValue"), 1);
        // The no-answer number is kept in fldData; fldValue of this row plays no part in the
        // tests.
        setting(QStringLiteral("fldSetNo = 3 AND fldOrder = 1"), QStringLiteral("fldData"), QStringLiteral("0311112222"));
        setOrder(300, 0);
        setOrder(330, 4);
        setOrder(331, 10);
        setOrder(570, 1);
        fx.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '', fldTEL2 = '', fldTEL3 = '', fldCall1To2 = 0, fldCall2To3 = 0 WHERE fldOrder = 540"));
        modeUse(true, true, false, false, false, false, false, false);
        item(101, 3);
        // The length a selection number must have. The one entry made below has selection number
        // "1", so 1 fits.
        item(105, 1);
        item(102, 0);
        item(108, 30);
        item(111, 0);
        fx.exec(QStringLiteral("DELETE FROM tblTransList"));
        // Line type 0 is dial-in, 1 voice warp and 2 hooking. Entry 2 has 4 digits and so fits the
        // PB dial-in count set above; entry 4 has 5 digits and serves as the mismatch.
        fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES "
                               "(1, 'warp', '0312345678', 1, 1), (2, 'dial', '1234', 0, 0), (3, 'hook', '33', 2, 0), "
                               "(4, 'dial5', '12345', 0, 0)"));
        // 255 marks an empty slot. The third slot is cleared only here, since entry() writes just
        // the first two.
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = 0, fldSelectNo = '', fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255"));
        entry(1, 1, QStringLiteral("1"), 1);
    }
    // The field name and the condition become part of the SQL text; only the value is bound. An
    // UPDATE that matches no row is not an error, so a wrong condition leaves the database as it
    // was without any message.
    void setting(const QString &where, const QString &field, const QVariant &v)
    {
        fx.exec(QStringLiteral("UPDATE tblSetting SET %1 = ? WHERE %2").arg(field, where), {v});
    }
    // Changes every row of the order, whatever its line number. Tests that need different values
    // per line, as for orders 30 and 560, write their own statements.
    void setOrder(int order, int v) { setting(QStringLiteral("fldOrder = %1").arg(order), QStringLiteral("fldValue"), v); }
    void item(int no, int v) { fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = ?"), {v, no}); }
    // Writes all eight flags at once, so a call also switches off what an earlier call switched
    // on. True is stored as -1.
    void modeUse(bool ivr, bool sentaku, bool tree, bool direct, bool muzyouken, bool cs, bool outou, bool timer)
    {
        auto b = [](bool x) { return x ? -1 : 0; };
        fx.exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = ?, fldSentakuUse = ?, fldTreeUse = ?, fldDirectUse = ?, fldMuzyoukenUse = ?, "
                               "fldCSUse = ?, fldOutouUse = ?, fldTimerUse = ?"),
                {b(ivr), b(sentaku), b(tree), b(direct), b(muzyouken), b(cs), b(outou), b(timer)});
    }
    // Updates the row that already exists for this pattern and step. It rewrites every column it
    // names, so arguments left out put slot 2 back to 255, its call flag to 0 and the row in use.
    void entry(int pattern, int step, const QString &selectNo, int n1, int n2 = 255, bool call12 = false, bool use = true)
    {
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = ?, fldSelectNo = ?, fldTransNo1 = ?, fldTransNo2 = ?, fldCall1To2 = ? "
                               "WHERE fldGroupNo = ? AND fldStepNo = ?"),
                {use ? -1 : 0, selectNo, n1, n2, call12 ? -1 : 0, pattern, step});
    }
    // Opens the database anew for each run, so a test can change rows and run the check again. A
    // failed check is recorded as a test failure but does not end the test, because the fatal
    // assertions of googletest cannot be used in a function that returns a value.
    std::vector<Row> run()
    {
        auto db = fx.open();
        const CheckResult r = runConsistencyCheck(*db);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return rowsOf(r.findings);
    }
    ImageFixture fx;
};

// The texts are UTF-8 literals, hence fromUtf8; with another conversion the Japanese messages
// would not match.
const Row W(int area, const char *text) { return Row{1, area, QString::fromUtf8(text)}; }
const Row C(int area, const char *text) { return Row{2, area, QString::fromUtf8(text)}; }
using Rows = std::vector<Row>;

TEST_F(Check, nothingWrongGivesNoFinding)
{
    // The other tests rest on this one: if the base state raised a finding, it would turn up in
    // their lists too.
    EXPECT_EQ(run(), Rows{});
}

TEST_F(Check, unitSettings)
{
    // Voice warp on without a no-answer destination.
    setting(QStringLiteral("fldSetNo = 3 AND fldOrder = 1"), QStringLiteral("fldData"), QString(""));
    EXPECT_EQ(run(), (Rows{W(0, "ボイスワープの無応答時転送先が登録されていません。")}));
    // With voice warp off the number is not looked at (entry 1 then breaks the voice-warp rule).
    setting(QStringLiteral("fldSetNo = 1 AND fldOrder = 1"), QStringLiteral("fldValue"), 0);
    EXPECT_EQ(run(), (Rows{W(2, "選択転送1の転送先に使用できない転送種別が登録されています。")}));
}

TEST_F(Check, standbyDialInDestinations)
{
    entry(1, 1, QStringLiteral("1"), 2); // a dial-in destination of 4 digits under PB dial-in
    // Connection type 2 is PB dial-in. Entry 2 was put into the pattern first because its number
    // "1234" has the 4 digits that order 330 asks for, which keeps the pattern itself free of
    // findings.
    setOrder(300, 2);
    // Destination 1 empty: code 5, no duplicate finding; the digit check still runs for 2 (not in use here).
    EXPECT_EQ(run(), (Rows{W(0, "待機時ダイヤルイン呼出先が登録されていません。")}));
    // "0312" has the required 4 digits, so only the duplicate is left to report. The flag is what
    // brings destination 2 into use; with it cleared below, the same two numbers raise nothing.
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '0312', fldTEL2 = '0312', fldCall1To2 = -1 WHERE fldOrder = 540"));
    EXPECT_EQ(run(), (Rows{W(0, "待機時ダイヤルイン呼出先に同じ電話番号を２つ以上登録することはできません。")}));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldCall1To2 = 0 WHERE fldOrder = 540"));
    EXPECT_EQ(run(), Rows{});
    // Modem dial-in, 10 digits, destination 1 of 9 characters; the per-line check runs too.
    setOrder(300, 3);
    // Nine characters against the 10 of order 331. Destination 2 still holds "0312" but is not in
    // use, so it adds no second finding.
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '031234567' WHERE fldOrder = 540"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 560"));
    // Entry 2 is still the destination of pattern 1 and now has to meet the modem count, so it
    // gets a number of 10 digits.
    fx.exec(QStringLiteral("UPDATE tblTransList SET fldTel = '0312345678' WHERE fldTransNo = 2"));
    EXPECT_EQ(run(), (Rows{W(0, "待機時ダイヤルイン呼出先にダイヤルイン桁数が一致しない電話番号が登録されています。")}));
}

TEST_F(Check, linesConnectedAsGeneralUnderNumberDisplay)
{
    setOrder(300, 1);
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 560"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldOrder = 560 AND fldLineNo IN (1, 2, 3)"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = 30"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldOrder = 30 AND fldLineNo IN (1, 2)"));
    EXPECT_EQ(run(), (Rows{C(0, "回線1のナンバーディスプレイ情報は、常に非通知になります。"),
                           C(0, "回線2のナンバーディスプレイ情報は、常に非通知になります。")}));
    setOrder(300, 4); // no per-line check under 4 (the voice-warp destination is refused there)
    EXPECT_EQ(run(), (Rows{W(2, "選択転送1の転送先に使用できない転送種別が登録されています。")}));
}

TEST_F(Check, selectionPatterns)
{
    // Selection numbers must now have two digits: "12" and "11" pass, "5" does not.
    item(105, 2);
    entry(1, 1, QStringLiteral("12"), 1);
    entry(1, 2, QStringLiteral("5"), 1, 255, false, false); // wrong length, even not in use
    entry(4, 1, QStringLiteral("11"), 3);
    entry(4, 2, QStringLiteral("12"), 3);                    // two hooking rows: one finding
    entry(6, 1, QStringLiteral(""), 255, 2, true);           // slot 1 empty: no rule for the row
    // 0 means no limit on the calling time. The caution about it concerns second and third
    // destinations, and the pattern 6 row above is the one that goes on to a second.
    item(108, 0);
    // One more than the 5 rings allowed while voice warp is used; the base state has 3.
    item(101, 6);
    // A caution stands between warnings here: the check reports in the order of its steps, and
    // sorting by level is left to sortFindings.
    EXPECT_EQ(run(), (Rows{W(2, "ボイスワープを使用するときは、着信設定のベル回数を５回以内に設定してください。"),
                           C(2, "転送中設定の呼出時間が無制限なので、転送先が話中以外は第２および第３転送先を呼び出しません。"),
                           W(2, "選択転送1に選択番号設定の桁数と異なる選択番号があります。"),
                           W(2, "選択転送4の転送先に使用できない転送種別が登録されています。")}));
}

TEST_F(Check, selectionWithoutPatternAndBellDestination)
{
    // Takes the only entry out of use, so no pattern is left although selection transfer itself
    // stays on.
    entry(1, 1, QStringLiteral("1"), 1, 255, false, false);
    setOrder(570, 0);
    item(102, 1); // the bell-time destination (group 21) is empty
    EXPECT_EQ(run(), (Rows{W(2, "パターン登録が１つもありません。"), W(2, "ベル中の呼出先が登録されていません。")}));
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 0 WHERE fldGroupNo = 21"));
    entry(1, 1, QStringLiteral("1"), 1);
    EXPECT_EQ(run(), Rows{}); // general under connection type 0 is fine
    // The bell-time destination is still 0, the general line, which connection type 0 accepts and
    // type 2 refuses. The pattern entry and the standby number are changed along with it so that
    // they raise nothing of their own.
    setOrder(300, 2);
    entry(1, 1, QStringLiteral("1"), 2);
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '1111' WHERE fldOrder = 540"));
    EXPECT_EQ(run(), (Rows{W(2, "ベル中の呼出先に使用できない転送種別が登録されています。")}));
    // Entry 4 is dial-in, so its kind is now right, but "12345" has 5 digits against the 4 of
    // order 330. The digit finding takes the place of the kind finding.
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 4 WHERE fldGroupNo = 21"));
    EXPECT_EQ(run(), (Rows{W(2, "ベル中の呼出先にダイヤルイン桁数が一致しない電話番号が登録されています。")}));
}

TEST_F(Check, transferMessageWithoutKindChange)
{
    // Pattern 1 has a single voice-warp destination, so the kind cannot change between slots. Item
    // 111 and the use flag of channel 214 together ask for an announcement that would not be sent,
    // which is a caution and not a warning.
    item(111, 2);
    fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = -1 WHERE fldCh = 214"));
    EXPECT_EQ(run(), (Rows{C(2, "選択転送1は転送種別の切り替えがないので転送中案内(214ch)は送出されません。")}));
}

TEST_F(Check, manualModeTable)
{
    struct Case {
        int mode;
        bool sentaku, tree, muzyouken;
        Rows expected;
    };
    const Row noKind11 = W(2, "マニュアル動作モードに、選択されていない動作モードを設定することはできません。");
    // The message is the same throughout and the area tells which kind of mode was refused: 2
    // gives area 2, 49 area 3, 32 area 4, 70 area 5, 176 area 6 and 195 area 7. Mode 2 is refused
    // although selection transfer is on, because pattern 2 has no entry in use.
    const std::vector<Case> cases = {
        {0, true, false, false, {}},
        {255, true, false, false, {}},
        {1, true, false, false, {}},
        {2, true, false, false, {W(2, "マニュアル動作モードに、選択されていない動作モードを設定することはできません。")}},
        {32, true, false, false, {W(4, "マニュアル動作モードに、選択されていない動作モードを設定することはできません。")}},
        {49, true, false, false, {W(3, "マニュアル動作モードに、選択されていない動作モードを設定することはできません。")}},
        {70, true, false, false, {W(5, "マニュアル動作モードに、選択されていない動作モードを設定することはできません。")}},
        {176, true, false, false, {W(6, "マニュアル動作モードに、選択されていない動作モードを設定することはできません。")}},
        {195, true, false, false, {W(7, "マニュアル動作モードに、選択されていない動作モードを設定することはできません。")}},
        {25, true, false, false, {}},
    };
    // Only order 570 changes from case to case, so each result depends on the mode alone.
    for (const auto &c : cases) {
        setOrder(570, c.mode);
        EXPECT_EQ(run(), c.expected) << "mode " << c.mode;
    }
    // Unconditional transfer to entry 7 (dial-in) while the kind is in use: code 12.
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (7, 'd7', '7777', 0, 0)"));
    modeUse(true, true, false, false, true, false, false, false);
    // Unconditional modes count entries from 64, so 70 is entry 64 + 6, the seventh. That entry is
    // dial-in, and switching the kind on is therefore not enough to make the mode valid.
    setOrder(570, 70);
    EXPECT_EQ(run(), (Rows{W(5, "マニュアル動作モードに、選択されていない動作モードを設定することはできません。")}));
    setOrder(570, 64); // entry 1 is a voice-warp destination with a number
    EXPECT_EQ(run(), Rows{});
}

TEST_F(Check, onlyTheTimerInUse)
{
    // Selection transfer stays on but the first flag is off, and the check still reports that no
    // operating mode is selected.
    modeUse(false, true, false, false, false, false, false, true);
    setOrder(570, 0);
    const auto rows = run();
    // Has to be fatal: front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), W(1, "使用する動作モードが選択されていません。"));
    // The timer check ran too (its rows are area 8).
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const Row &r) { return r.area == 8; }));
}

TEST_F(Check, unconditionalAndDirect)
{
    modeUse(true, true, false, true, true, false, false, false);
    setting(QStringLiteral("fldSetNo = 1 AND fldOrder = 1"), QStringLiteral("fldValue"), 0);
    // Has two effects. Pattern 1 now points to a dial-in destination, which connection type 0
    // refuses, and the list has no voice-warp entry left, which gives the last finding below.
    fx.exec(QStringLiteral("UPDATE tblTransList SET fldLineType = 0 WHERE fldTransNo = 1"));
    item(208, 10);
    // Puts a dial-in destination into one direct slot; the next statement empties the other two,
    // so the destination finding of area 4 comes from this row alone.
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 2, fldTransUse = -1 WHERE fldItemNo = 4"));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 255, fldTransUse = 0 WHERE fldItemNo IN (5, 6)"));
    EXPECT_EQ(run(), (Rows{W(2, "選択転送1の転送先に使用できない転送種別が登録されています。"),
                           W(4, "接続種別(T1,T2)がダイヤルイン以外またはフッキング転送を使用しない場合は、ダイレクト転送を使用できません。"),
                           W(4, "転送先に使用できない転送種別が登録されています。"),
                           W(5, "本体初期設定のボイスワープ転送が使用しない設定になっています。"),
                           W(5, "転送先登録にボイスワープの転送先が１つも登録されていません。")}));
}

TEST_F(Check, directModemDigits)
{
    modeUse(true, true, false, true, false, false, false, false);
    setOrder(300, 3);
    // Raises the modem count to 18. The standby number below is given 18 digits to match. Entry 1
    // keeps its 10 digits without a finding, because a voice-warp number is not measured.
    setOrder(331, 18);
    entry(1, 1, QStringLiteral("1"), 1);
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '012345678901234567' WHERE fldOrder = 540"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 560"));
    item(208, 10);
    item(204, 4);
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 255, fldTransUse = 0 WHERE fldItemNo IN (4, 5, 6)"));
    // The added number and the value of item 204 together have to make up the modem count: 14 + 4
    // = 18 passes here, while the 13 digits further down give 17 and a warning.
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldTel = '01234567890123' WHERE fldItemNo = 205"));
    EXPECT_EQ(run(), Rows{});
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldTel = '0123456789012' WHERE fldItemNo = 205"));
    EXPECT_EQ(run(), (Rows{W(4, "モデムダイヤルイン時の付加する電話番号を確認してください。")}));
}

TEST_F(Check, holdQueue)
{
    modeUse(true, true, false, false, false, true, false, false);
    item(408, 10);
    item(413, 0);
    item(403, 2);
    item(407, 1);
    item(411, 10);
    item(412, 0);
    // Hooking destination in slot 1 under connection type 4: code 22 although the rule allows hooking.
    setOrder(300, 4);
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 3, fldTransUse = -1 WHERE fldItemNo = 1"));
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 255, fldTransUse = 0 WHERE fldItemNo IN (2, 3)"));
    // Pattern 1 has to leave its voice-warp entry, which connection type 4 refuses, for the
    // hooking one, which it accepts; otherwise an area 2 warning would join the expected list.
    entry(1, 1, QStringLiteral("1"), 3);
    EXPECT_EQ(run(), (Rows{W(6, "ボイスワープの転送先を第１呼出先に指定することはできません。")}));
    // All three empty but slot 1 marked in use: code 5 only.
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 255 WHERE fldItemNo = 1"));
    EXPECT_EQ(run(), (Rows{W(6, "呼出先が登録されていません。")}));
    // Traffic tally on, voice warp on: code 25 and none of the step-7 findings, even with bell count 10.
    item(413, 1);
    item(403, 10);
    // The slot holds the hooking entry again, which brought the first-destination warning above.
    // That it stays away now shows that the tally finding ends this part of the check early.
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 3 WHERE fldItemNo = 1"));
    EXPECT_EQ(run(), (Rows{W(6, "トラフィック集計機能を使用するときは、本体初期設定でボイスワープを使用しない設定にしてください。")}));
}

TEST_F(Check, answerOnly)
{
    modeUse(true, true, false, false, false, false, true, false);
    item(1, 2);
    item(3, 10);
    // With item 2 at 0 the empty destinations do not matter; setting it to 1 below makes the same
    // rows a warning.
    item(2, 0);
    fx.exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = 255, fldTransUse = 0"));
    EXPECT_EQ(run(), Rows{}); // no call: no destination findings
    item(2, 1);
    EXPECT_EQ(run(), (Rows{W(7, "呼出先が登録されていません。")}));
    // Connection type 0 with a voice-warp destination while voice warp is off: not this check's business.
    fx.exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = 2, fldTransUse = -1 WHERE fldItemNo = 1"));
    // Entry 2 is dial-in, and connection type 0 does not accept that kind.
    EXPECT_EQ(run(), (Rows{W(7, "呼出先に使用できない転送種別が登録されています。")}));
    fx.exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = 1 WHERE fldItemNo = 1"));
    fx.exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = 1, fldTransUse = -1 WHERE fldItemNo = 2"));
    // Rows 1 and 2 both lead to entry 1 and are both in use. Its kind is allowed, so only the
    // repetition is reported.
    EXPECT_EQ(run(), (Rows{W(7, "同じ転送先を２つ以上登録することはできません。")}));
}

// The annual timer: each weekday schedule gets one step of selection pattern 1 unless a case says otherwise.
class TimerCheck : public Check {
protected:
    // The base set-up has to run first, since it writes the mode flags with the timer off and the
    // call after it replaces them.
    void SetUp() override
    {
        Check::SetUp();
        modeUse(true, true, false, false, false, false, false, true);
        fx.exec(QStringLiteral("DELETE FROM tblDayStep"));
        for (int d = 1; d <= 7; ++d)
            step(d, 1);
        // 255 names no holiday schedule, which keeps the holiday rules out of the way; the
        // cautions test puts 8 here to bring them in.
        fx.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 255 WHERE fldDay = 0"));
        fx.exec(QStringLiteral("DELETE FROM tblYear WHERE fldMonth <> 0"));
        // One specific day has to exist or the check would caution that none is registered. It
        // uses schedule 9, which therefore gets a step below.
        fx.exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2024, 5, 1, 9, '')"));
        step(9, 0);
    }
    // Adds a step at 0:00 and replaces nothing, so a schedule that already has its step from SetUp
    // then holds two.
    void step(int pattern, int mode)
    {
        fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode, fldMessage) VALUES (?, 0, 0, ?, 0)"),
                {pattern, mode});
    }
};

TEST_F(TimerCheck, stepsAgainstModeUse)
{
    EXPECT_EQ(run(), Rows{});
    step(2, 49); // tree 2 while the tree kind is off
    step(3, 70); // unconditional to entry 7
    step(4, 2);  // selection pattern 2 has nothing in use
    step(5, 176);
    // The findings are grouped by kind of mode, not by schedule: the one for schedule 4 comes
    // first, ahead of those for schedules 2 and 3.
    EXPECT_EQ(run(), (Rows{W(8, "選択転送2に転送先の登録がありません。"), W(8, "動作モード登録でツリー転送が選択されていません。"), W(8, "動作モード登録で無条件転送が選択されていません。"),
                           W(8, "動作モード登録でお待たせが選択されていません。")}));
}

TEST_F(TimerCheck, specificDayScheduleCountsOnlyWhenUsed)
{
    // Schedule 10 is used by no calendar day: its tree steps raise nothing.
    step(10, 48);
    EXPECT_EQ(run(), Rows{});
    // Naming schedule 10 on a calendar day is all that changes, and the tree step is now examined.
    fx.exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2024, 6, 1, 10, '')"));
    EXPECT_EQ(run(), (Rows{W(8, "動作モード登録でツリー転送が選択されていません。")}));
}

TEST_F(TimerCheck, cautions)
{
    // Leaves schedule 1 without any step, and schedule 8 was never given one. Both are reported as
    // holding only stops, so no step at all counts the same as stop steps alone. Schedule 2 keeps
    // its selection step beside the stop added next and is not reported.
    fx.exec(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = 1"));
    step(2, 0); // only stop steps still count as steps
    fx.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8 WHERE fldDay = 0"));
    fx.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay <> 0"));
    fx.exec(QStringLiteral("DELETE FROM tblYear WHERE fldMonth <> 0"));
    EXPECT_EQ(run(), (Rows{C(8, "日曜日スケジュールの登録が停止のみです。"), C(8, "祝日スケジュールの登録が停止のみです。"),
                           C(8, "祝日の登録がありません。"), C(8, "特定日が１つも登録されていません。")}));
}

// The line-type rule, the digit rule and the same-destination rule as tables of cases.
TEST(DestRules, lineTypeTable)
{
    TransTable list;
    list.set(1, {QStringLiteral("d"), QStringLiteral("1234"), 0});
    list.set(2, {QStringLiteral("v"), QStringLiteral("0312"), 1});
    list.set(3, {QStringLiteral("h"), QStringLiteral("33"), 2});
    // Line type 4 is none of the three kinds the rule judges. The table expects this entry to
    // pass, whereas number 57, which has no entry, is refused.
    list.set(9, {QStringLiteral("x"), QStringLiteral("9"), 4});
    // number of slot 1, connection type, hold kind, voice warp, bad
    struct Case {
        int no;
        int type;
        bool hold;
        bool vw;
        bool bad;
    };
    // Number 0 is the general line: it passes under type 0 and fails under 2 and 4, and under 5 it
    // passes when the hold flag is set. Dial-in passes under 2 and 6. Hooking passes under 4.
    // Voice warp passes under 0 and 3 while it is switched on, and fails under 5 even then.
    const Case cases[] = {
        {1, 0, false, true, true},  {2, 0, false, true, false}, {3, 0, false, true, true},  {0, 0, false, true, false},
        {1, 1, false, true, true},  {1, 2, false, true, false}, {2, 3, false, true, false}, {3, 2, false, true, true},
        {0, 2, false, true, true},  {1, 4, false, true, true},  {2, 5, false, true, true},  {3, 4, false, true, false},
        {0, 4, false, true, true},  {0, 5, true, true, false},  {1, 6, false, true, false}, {2, 6, false, false, true},
        {2, 2, false, false, true}, {9, 0, false, true, false}, {9, 4, false, true, false}, {57, 0, false, true, true},
    };
    for (const auto &c : cases) {
        SlotGroup g;
        g.no[0] = c.no;
        g.use[0] = true;
        SlotErrors e{};
        EXPECT_EQ(gfnfCheckTransLineType(list, g, e, c.vw, c.type, c.hold), c.bad) << c.no << " type " << c.type;
        // Slots count from 0 in the group but from 1 in the error array, so no[0] belongs to e[1].
        EXPECT_EQ(e[1], c.bad);
    }
    // A slot not in use is not looked at; an element already set stays set.
    SlotGroup g;
    g.no[0] = 2;
    g.use[0] = true;
    g.no[1] = 2;
    SlotErrors e{};
    e[1] = true;
    // The result speaks only for the errors of this call: it is false although e[1] was already
    // set.
    EXPECT_FALSE(gfnfCheckTransLineType(list, g, e, true, 0));
    EXPECT_TRUE(e[1]);
    g.use[1] = true;
    EXPECT_TRUE(gfnfCheckTransLineType(list, g, e, false, 0));
    EXPECT_TRUE(e[2]);
}

TEST(DestRules, digitRule)
{
    TransTable list;
    // Eleven digits, so it fits neither of the counts used below, 10 and 4.
    list.set(1, {QStringLiteral("d"), QStringLiteral("01234567890"), 0});
    SlotGroup g;
    g.no[0] = 0;
    g.use[0] = true;
    SlotErrors e{};
    EXPECT_FALSE(gfnfCheckTransTelDigits(list, g, e, false, 2, 4)); // general: not measured
    g.no[0] = 1;
    EXPECT_TRUE(gfnfCheckTransTelDigits(list, g, e, false, 3, 10));
    EXPECT_FALSE(gfnfCheckTransTelDigits(list, g, e, false, 0, 10)); // not a dial-in connection
    g.no[0] = 57;                                                    // no entry: empty number
    EXPECT_TRUE(gfnfCheckTransTelDigits(list, g, e, false, 2, 4));
    SlotGroup two;
    two.no[0] = 255;
    two.no[1] = 1;
    two.use[1] = true;
    SlotErrors e2{};
    // Slot 1 is empty and slot 2 has the wrong length. With the fourth argument true this is not
    // reported; with false the same group gives an error at element 2.
    EXPECT_FALSE(gfnfCheckTransTelDigits(list, two, e2, true, 3, 10));
    EXPECT_TRUE(gfnfCheckTransTelDigits(list, two, e2, false, 3, 10));
    EXPECT_TRUE(e2[2]);
}

TEST(DestRules, sameDestination)
{
    auto group = [](int a, int b, int c) {
        SlotGroup g;
        g.no[0] = a;
        g.no[1] = b;
        g.no[2] = c;
        g.use[0] = g.use[1] = g.use[2] = true;
        return g;
    };
    EXPECT_TRUE(CheckSameTrans(group(5, 5, 255)));
    // An empty first slot ends the comparison, so the equal pair behind it is not reported.
    EXPECT_FALSE(CheckSameTrans(group(255, 5, 5)));
    // Equal destinations need not be neighbours: slots 1 and 3 are compared as well.
    EXPECT_TRUE(CheckSameTrans(group(5, 7, 5)));
    EXPECT_FALSE(CheckSameTrans(group(5, 7, 9)));
    // The general line, 0, counts as a destination like any other; only 255 is empty.
    EXPECT_TRUE(CheckSameTrans(group(0, 0, 255)));
    SlotGroup g = group(5, 5, 255);
    g.use[1] = false;
    EXPECT_FALSE(CheckSameTrans(g));
}

// New data leaves the annual timer off (a device's own setting): the check looks at no day
// schedule, and the image carries the timer as not in use.
TEST(NewData, annualTimerOffForCheckAndImage)
{
    ImageFixture fx;
    {
        // Kept in a block of its own so that the database handle is gone before pack() runs.
        auto db = fx.open();
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldTimerUse FROM tblModeUse")).toInt(), 0);
        const CheckResult r = runConsistencyCheck(*db);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        for (const Row &x : rowsOf(r.findings))
            EXPECT_NE(x.area, 8) << x.text.toStdString();
    }
    const registration::ImageBytes image = fx.pack();
    EXPECT_EQ(image[0x0441], 0);
    EXPECT_EQ(image[0xC470], 0);
}

TEST(ErrList, messagesAndOrder)
{
    // Codes without a text give an empty string, even when a name is passed.
    EXPECT_EQ(GetErrMessage(13, QStringLiteral("x")), QString());
    EXPECT_EQ(GetErrMessage(14), QString());
    EXPECT_EQ(GetErrMessage(34), QString());
    EXPECT_EQ(GetErrMessage(5, QStringLiteral("呼出先")), QStringLiteral("呼出先が登録されていません。"));
    // The text of code 6 has no place for a name, so the argument is ignored.
    EXPECT_EQ(GetErrMessage(6, QStringLiteral("呼出先")), QStringLiteral("パターン登録が１つもありません。"));
    EXPECT_EQ(GetErrMessage(28, QStringLiteral("選択転送")), QStringLiteral("動作モード登録で選択転送が選択されていません。"));
    EXPECT_EQ(GetErrMessage(3, QStringLiteral("選択転送1の転送先")), QStringLiteral("選択転送1の転送先に使用できない転送種別が登録されています。"));
    EXPECT_EQ(GetAreaName(6), QStringLiteral("お待たせ"));
    EXPECT_EQ(GetAreaName(9), QString());
    EXPECT_EQ(levelWord(2), QStringLiteral("注意"));
    Findings f;
    AddErrItem(f, 2, 6, 9);
    AddErrItem(f, 1, 0, 5, QStringLiteral("a"));
    AddErrItem(f, 2, 2, 9);
    AddErrItem(f, 1, 3, 6);
    // Added as areas 6, 0, 2, 3 with levels 2, 1, 2, 1, and sorted to areas 0, 3, 6, 2. Warnings
    // come first and each level keeps the order of adding: the area is no sort key, or 2 would
    // precede 6.
    sortFindings(f);
    ASSERT_EQ(f.size(), 4);
    EXPECT_EQ(f[0].area, 0);
    EXPECT_EQ(f[1].area, 3);
    EXPECT_EQ(f[2].area, 6);
    EXPECT_EQ(f[3].area, 2);
    EXPECT_TRUE(hasWarning(f));
}

} // namespace
