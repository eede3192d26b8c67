// Rows, rules and storage of the direct, hold and answer-only destinations, without widgets.
#include "DestCounts.h"
#include "editors/FlowFixture.h"

#include "common/mdlMsgTables.h"
#include "model/TransKind.h"
#include "editors/direct/TourokuDirectStore.h"

#include <gtest/gtest.h>

using namespace editors::direct;
using registration::TransListItem;
namespace mb = platform::msgbox;

// Lets gtest print a QString as readable UTF-8 in failure messages. It sits outside the anonymous
// namespace because gtest finds PrintTo by argument-dependent lookup in the namespace of QString.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

// Distinct from 0, which stands for the general line, and from 1 to 100, the numbers that count as
// list entries.
constexpr quint8 N = 255; // no destination

// Takes plain ints so that the tables stay short, and narrows them to quint8 itself; values must
// lie in 0 to 255.
TransRows rowsOf(std::array<int, 3> no, std::array<bool, 3> use)
{
    TransRows r;
    for (int i = 0; i < 3; ++i)
        r[i] = TransRowItem{quint8(no[i]), use[i]};
    return r;
}

// The working data with a few list entries, and an answerer for the store's questions.
class DirectDb : public ::testing::Test {
protected:
    // Seeds entries 1 to 3 with a use count of 0. The register test relies on this: its first new
    // destination is expected to become entry 4.
    DirectDb()
    {
        data.connectType(2);
        data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 4 WHERE fldOrder IN (330, 331)"));
        entry(1, "本社", "1001", registration::LINETYPE_DIALIN, 0);
        entry(2, "支店", "1002", registration::LINETYPE_DIALIN, 0);
        entry(3, "携帯", "09011112222", registration::LINETYPE_VOICEWARP, 0);
    }
    void entry(int no, const char *name, const char *tel, int type, int uses)
    {
        data.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, ?)"),
                  {no, QString::fromUtf8(name), QString::fromUtf8(tel), type, uses});
    }
    // Writes a row straight to the table, past the store, so neither the use counts nor the
    // presence row follow. A test that compares those afterwards has to set them itself.
    void setRow(int kind, int slot, int no, bool use)
    {
        data.exec(QStringLiteral("UPDATE %1 SET fldTransNo = ?, fldTransUse = ? WHERE fldItemName = ?").arg(kindTable(kind)),
                  {no, use ? -1 : 0, transRowLabel(kind, slot)});
    }
    // Reads the three rows back by item number, while setRow finds them by label, so a mix-up
    // between the two ways of addressing a slot would surface.
    TransRows rows(int kind)
    {
        TransRows r;
        for (int s = 1; s <= 3; ++s) {
            // Direct destinations sit in items 4 to 6 of their table and the other kinds in items
            // 1 to 3, so slot 3 of the direct kind is item 6.
            const auto v = data.db().query(QStringLiteral("SELECT fldTransNo, fldTransUse FROM %1 WHERE fldItemNo = ?").arg(kindTable(kind)),
                                           {kind == TRANSKIND_DIRECT ? s + 3 : s});
            r[s - 1] = TransRowItem{quint8(v.at(0).at(0).toInt()), v.at(0).at(1).toInt() != 0};
        }
        return r;
    }
    int transExist() { return data.at(QStringLiteral("SELECT fldTransExist FROM tblDirect WHERE fldItemNo = 11")).toInt(); }
    // The answerer records each question and takes the next queued answer, or yes when the queue
    // is empty. It captures the fixture, so a store must not outlive the test.
    TourokuDirectStore store(int kind)
    {
        return TourokuDirectStore(data.db(), kind, [this](const mb::Request &r) {
            asked << r.text;
            return answers.empty() ? mb::IdYes : answers.takeFirst();
        });
    }
    // Every entry's use count against the references counted here: a row holds a use only when
    // it is called and names a list entry.
    void expectCountsMatchReferences() { EXPECT_EQ(useCountMismatches(data.db()).join(QLatin1Char(' ')), QString()); }
    int entries() { return data.at(QStringLiteral("SELECT COUNT(*) FROM tblTransList")).toInt(); }

    FlowDb data;
    // Catches message boxes that do not pass through the answerer, such as the one shown when the
    // destination list cannot be read.
    testsupport::MsgBoxResponder boxes;
    QStringList asked;
    QList<int> answers;
};

// Builds editor input as the boxes would leave it: the second box is enabled only while the first
// is ticked. Tests that need another combination change the result.
EditorInput input(std::array<SlotInput, 3> slotInputs, bool next0, bool next1)
{
    EditorInput in;
    in.slot = slotInputs;
    in.callNext0 = next0;
    in.callNext0Enabled = true;
    in.callNext1 = next1;
    in.callNext1Enabled = next0;
    // The flags are indexed by line type. Everything is allowed except index 3, cut, so that a
    // test can refuse one type and know that nothing else is in the way.
    for (auto &s : in.allowed)
        s = {true, true, true, false, true, true};
    return in;
}
SlotInput dialIn(const char *name, const char *tel) { return SlotInput{QString::fromUtf8(name), QLatin1String(tel), registration::LINETYPE_DIALIN}; }
const SlotInput kEmpty{};
// A general destination carries neither name nor number; its line type alone identifies it, which
// is why two of them in called slots count as the same destination.
const SlotInput kGeneral{QString(), QString(), registration::LINETYPE_GENERAL};

} // namespace

// ---- compaction ---------------------------------------------------------------------------------

TEST(DirectRows, CompactionTable)
{
    // Entries 4, 7, 9 and 3 exist; 50 was deleted (its lookup is empty).
    const auto tel = [](quint8 n) -> std::optional<QString> { return (n == 3 || n == 4 || n == 7 || n == 9) ? QStringLiteral("1") : QString(); };
    struct Case {
        const char *name;
        TransRows in;
        TransRows out;
    };
    // A flag travels with its entry: {N, 4, 9} with only the middle flag set becomes {4, 9, N}
    // with only the first set. Number 0 must be kept without regard to the lookup, since the
    // lambda answers an empty string for it just as it does for the deleted entry 50.
    const Case cases[] = {
        {"second moves up with its flag", rowsOf({N, 7, N}, {false, true, false}), rowsOf({7, N, N}, {true, false, false})},
        {"third moves to the top", rowsOf({N, N, 9}, {false, false, true}), rowsOf({9, N, N}, {true, false, false})},
        {"gap in the middle", rowsOf({3, N, 9}, {true, false, true}), rowsOf({3, 9, N}, {true, true, false})},
        {"two move up", rowsOf({N, 4, 9}, {false, true, false}), rowsOf({4, 9, N}, {true, false, false})},
        {"deleted entry dropped and closed up", rowsOf({50, 4, N}, {true, true, false}), rowsOf({4, N, N}, {true, false, false})},
        {"general stays where it is", rowsOf({0, N, 4}, {true, false, true}), rowsOf({0, 4, N}, {true, true, false})},
        {"general in the middle", rowsOf({3, 0, N}, {true, false, false}), rowsOf({3, 0, N}, {true, false, false})},
        {"a none row loses its flag", rowsOf({N, N, N}, {true, true, false}), rowsOf({N, N, N}, {false, false, false})},
        {"full rows unchanged", rowsOf({3, 4, 7}, {true, true, false}), rowsOf({3, 4, 7}, {true, true, false})},
    };
    for (const Case &c : cases) {
        // The lookup has three answers: a number for a live entry, an empty string for a deleted
        // one, and nullopt when the list cannot be read. The last makes packRows return no rows at
        // all, so that a read error is not mistaken for deleted entries.
        const auto got = packRows(c.in, tel);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(*got, c.out) << c.name;
    }
    // A list that cannot be read leaves the rows to the caller untouched.
    EXPECT_FALSE(packRows(rowsOf({50, 4, N}, {true, true, false}), [](quint8) { return std::nullopt; }));
}

TEST_F(DirectDb, CompactionWritesRowsAndRecomputesPresence)
{
    setRow(TRANSKIND_DIRECT, 1, N, false);
    setRow(TRANSKIND_DIRECT, 2, 50, false); // entry 50 no longer exists
    // A stale 1 is planted so that the later check for 0 can pass only if the compaction
    // recomputes the presence row.
    data.exec(QStringLiteral("UPDATE tblDirect SET fldTransExist = 1 WHERE fldItemNo = 11"));
    EXPECT_TRUE(store(TRANSKIND_DIRECT).packTransRows());
    EXPECT_EQ(rows(TRANSKIND_DIRECT), rowsOf({N, N, N}, {false, false, false}));
    // The only number was dangling: the presence row follows the rows.
    EXPECT_EQ(transExist(), 0);

    setRow(TRANSKIND_CS, 1, N, false);
    setRow(TRANSKIND_CS, 2, 2, true);
    setRow(TRANSKIND_CS, 3, 1, false);
    // Matches the called row written by setRow. Moving entry 2 from slot 2 to slot 1 does not
    // change how often it is referenced, so the count must still be 1 afterwards.
    data.exec(QStringLiteral("UPDATE tblTransList SET fldUseCount = 1 WHERE fldTransNo = 2"));
    EXPECT_TRUE(store(TRANSKIND_CS).packTransRows());
    EXPECT_EQ(rows(TRANSKIND_CS), rowsOf({2, 1, N}, {true, false, false}));
    expectCountsMatchReferences();
}

TEST_F(DirectDb, CompactionWritesNothingWhenTheListFails)
{
    setRow(TRANSKIND_OUTOU, 1, N, false);
    setRow(TRANSKIND_OUTOU, 2, 1, true);
    data.exec(QStringLiteral("DROP TABLE tblTransList"));
    // Taken after the table is dropped, so a difference can come only from packTransRows.
    const QString before = data.digest();
    EXPECT_FALSE(store(TRANSKIND_OUTOU).packTransRows());
    EXPECT_EQ(data.digest(), before);
    // Stops the test before first() would be called on an empty list.
    ASSERT_FALSE(boxes.asked().isEmpty());
    EXPECT_TRUE(boxes.asked().first().text.startsWith(QStringLiteral("TransGetError!")));
}

// Clears the rows one at a time: the presence row must stay 1 while some destination remains and
// fall to 0 with the last one, right after each single write.
TEST_F(DirectDb, PresenceFollowsEachRowWrite)
{
    for (int s = 1; s <= 3; ++s)
        setRow(TRANSKIND_DIRECT, s, s, true);
    TourokuDirectStore st = store(TRANSKIND_DIRECT);
    ASSERT_TRUE(st.setTransRow(1, TransRowItem{}));
    EXPECT_EQ(transExist(), 1);
    ASSERT_TRUE(st.setTransRow(2, TransRowItem{}));
    EXPECT_EQ(transExist(), 1);
    ASSERT_TRUE(st.setTransRow(3, TransRowItem{}));
    EXPECT_EQ(transExist(), 0);
    // Number 0, the general line, counts as a destination too, so presence returns even though no
    // list entry is involved.
    ASSERT_TRUE(st.setTransRow(2, TransRowItem{0, true}));
    EXPECT_EQ(transExist(), 1);
    EXPECT_EQ(st.hasTransDest().value(), true);
}

// The flag of saveGuideCh selects the call channel when true and the arrival channel when false.
// With the group it picks item 9 or 10 for the dial group, and item 8 for the no-dial arrival
// channel.
TEST_F(DirectDb, GuidanceChannelsStoreTheChannelItself)
{
    TourokuDirectStore st = store(TRANSKIND_DIRECT);
    ASSERT_TRUE(st.saveGuideCh(GUIDE_GROUP_DIAL, true, 215));
    ASSERT_TRUE(st.saveGuideCh(GUIDE_GROUP_DIAL, false, 0));
    ASSERT_TRUE(st.saveGuideCh(GUIDE_GROUP_NODIAL, false, 236));
    EXPECT_EQ(data.at(QStringLiteral("SELECT fldCallCh FROM tblDirect WHERE fldItemNo = 9")).toInt(), 215);
    EXPECT_EQ(data.at(QStringLiteral("SELECT fldArrivalCh FROM tblDirect WHERE fldItemNo = 10")).toInt(), 0);
    EXPECT_EQ(data.at(QStringLiteral("SELECT fldArrivalCh FROM tblDirect WHERE fldItemNo = 8")).toInt(), 236);
    // The order is no-dial call, no-dial arrival, dial call, dial arrival, so 236 lands in the
    // second place and 215 in the third.
    EXPECT_EQ(st.guideChannels().value(), (std::array<int, 4>{0, 236, 215, 0}));
    const auto calls = st.guideMessages(true);
    ASSERT_TRUE(calls);
    // Must hold before first() is used; the list of call messages runs from channel 215 at the
    // front.
    ASSERT_EQ(calls->size(), 11);
    EXPECT_EQ(calls->first().ch, 215);
    EXPECT_EQ(st.guideMessages(false)->last().ch, 236);
}

// ---- line types ---------------------------------------------------------------------------------

TEST(DirectRules, LineTypeMatrix)
{
    // Expected types per slot, written from the editor's table: d dial-in, v voice warp, h hooking,
    // g general. "none" is always allowed and "cut" never.
    struct Case {
        int kind;
        int connect;
        bool voiceWarp;
        const char *perSlot[3];
    };
    // Voice warp appears only for the hold kind with the flag set, and then from slot 2 on:
    // connection 5 gives "dg" for slot 1 and "dgv" for slots 2 and 3. The direct and answer-only
    // rows include the flag set as well, to show that it changes nothing there.
    const Case cases[] = {
        {TRANSKIND_DIRECT, 2, true, {"d", "d", "d"}},     {TRANSKIND_DIRECT, 3, false, {"d", "d", "d"}},
        {TRANSKIND_DIRECT, 4, true, {"h", "h", "h"}},     {TRANSKIND_DIRECT, 5, false, {"h", "h", "h"}},
        {TRANSKIND_DIRECT, 0, true, {"dh", "dh", "dh"}},  {TRANSKIND_DIRECT, 1, false, {"dh", "dh", "dh"}},
        {TRANSKIND_DIRECT, 6, true, {"dh", "dh", "dh"}},  {TRANSKIND_CS, 2, false, {"d", "d", "d"}},
        {TRANSKIND_CS, 3, true, {"d", "dv", "dv"}},       {TRANSKIND_CS, 4, false, {"dg", "dg", "dg"}},
        {TRANSKIND_CS, 5, true, {"dg", "dgv", "dgv"}},    {TRANSKIND_CS, 0, false, {"g", "g", "g"}},
        {TRANSKIND_CS, 1, true, {"g", "gv", "gv"}},       {TRANSKIND_CS, 6, false, {"dg", "dg", "dg"}},
        {TRANSKIND_CS, 7, true, {"dg", "dgv", "dgv"}},    {TRANSKIND_OUTOU, 2, true, {"d", "d", "d"}},
        {TRANSKIND_OUTOU, 3, false, {"d", "d", "d"}},     {TRANSKIND_OUTOU, 4, true, {"g", "g", "g"}},
        {TRANSKIND_OUTOU, 5, false, {"g", "g", "g"}},     {TRANSKIND_OUTOU, 0, true, {"g", "g", "g"}},
        {TRANSKIND_OUTOU, 1, false, {"g", "g", "g"}},     {TRANSKIND_OUTOU, 6, true, {"dg", "dg", "dg"}},
    };
    for (const Case &c : cases) {
        // The voice-warp flag comes before the connection here, the reverse of the order in the
        // table. A bool and an int convert to each other silently, so a swap would still compile.
        const LineTypeMatrix m = allowedLineTypes(c.kind, c.voiceWarp, c.connect);
        for (int s = 0; s < 3; ++s) {
            const QString want = QLatin1String(c.perSlot[s]);
            // The positions are the line type values: dial-in, voice warp, hooking, cut, general,
            // none. A new line type would need a place here and in input().
            const std::array<bool, 6> expect{want.contains('d'), want.contains('v'), want.contains('h'), false, want.contains('g'), true};
            EXPECT_EQ(m[s], expect) << "kind " << c.kind << " connection " << c.connect << " voice warp " << c.voiceWarp << " slot " << s + 1;
        }
    }
}

TEST(DirectRules, LaterSlotsClearedOnLoad)
{
    struct Case {
        int kind, connect, outouCall;
        bool firstOnly, cleared;
    };
    // The first-only flag decides for the hold kind but leaves the direct kind alone. The
    // answer-only rows keep their later slots on connections 2 and 3 unless the call setting is 1:
    // {3, 2} keeps them, {2, 1} and {4, 2} clear them.
    const Case cases[] = {
        {TRANSKIND_DIRECT, 0, 0, true, false}, {TRANSKIND_CS, 2, 0, true, true},    {TRANSKIND_CS, 2, 0, false, false},
        {TRANSKIND_OUTOU, 2, 0, false, false}, {TRANSKIND_OUTOU, 3, 2, false, false}, {TRANSKIND_OUTOU, 2, 1, false, true},
        {TRANSKIND_OUTOU, 0, 0, false, true},  {TRANSKIND_OUTOU, 4, 2, false, true},  {TRANSKIND_OUTOU, 1, 0, false, true},
        {TRANSKIND_OUTOU, 5, 0, false, true},
    };
    // The argument order differs from the field order of Case: the first-only flag comes second in
    // the call.
    for (const Case &c : cases)
        EXPECT_EQ(laterSlotsCleared(c.kind, c.firstOnly, c.connect, c.outouCall), c.cleared)
            << c.kind << " " << c.connect << " " << c.outouCall << " " << c.firstOnly;
}

// ---- summary grid -------------------------------------------------------------------------------

TEST(DirectRules, SummaryCellTable)
{
    const QColor white(255, 255, 255), black(0, 0, 0);
    // The third field is the line type, 0 for dial-in, 1 for voice warp and 2 for hooking, and it
    // picks the background colour expected below.
    const TransListItem dial{QStringLiteral("本社"), QStringLiteral("1001"), 0};
    const TransListItem warp{QStringLiteral("携帯"), QStringLiteral("0901"), 1};
    const TransListItem hook{QStringLiteral("内線"), QStringLiteral("22"), 2};
    const TransListItem noName{QString(), QStringLiteral("5555"), 0};
    const TransListItem none{};
    struct Case {
        const char *name;
        GridContext c;
        int column;
        TransRowItem row;
        TransListItem entry;
        CellState state;
        QString text;
        QColor back, fore;
    };
    // The values after the kind are the answer-only call setting, the connection, the first-only
    // flag and whether a destination exists. That last one separates an empty row that reads as
    // cut from one that is merely hidden.
    const GridContext direct{TRANSKIND_DIRECT, 0, 2, false, true};
    const GridContext directNone{TRANSKIND_DIRECT, 0, 2, false, false};
    const GridContext outou1{TRANSKIND_OUTOU, 1, 2, false, true};
    const GridContext outou2dial{TRANSKIND_OUTOU, 2, 3, false, true};
    const GridContext outou2plain{TRANSKIND_OUTOU, 2, 4, false, true};
    const GridContext outou0{TRANSKIND_OUTOU, 0, 0, false, true};
    const GridContext holdFirst{TRANSKIND_CS, 0, 2, true, true};
    // A hidden cell keeps its text but draws it white on white, whereas an unavailable cell gets
    // no text and invalid colours. General is shown even when its flag is off. For answer-only
    // with call setting 2, column 3 is shown on connection 3 but unavailable on connection 4.
    const Case cases[] = {
        {"cut", directNone, 1, {N, false}, none, CellState::Cut, QStringLiteral("切断"), QColor(0x40, 0x40, 0x40), white},
        {"blank after cut", directNone, 3, {N, false}, none, CellState::Blank, QString(), white, black},
        {"dial-in", direct, 1, {1, true}, dial, CellState::Shown, QStringLiteral("本社"), QColor(0xC0, 0xFF, 0xC0), black},
        {"voice warp", direct, 2, {3, true}, warp, CellState::Shown, QStringLiteral("携帯"), QColor(0xC0, 0xC0, 0xFF), black},
        {"hooking", direct, 3, {4, true}, hook, CellState::Shown, QStringLiteral("内線"), QColor(0xFF, 0xFF, 0xC0), black},
        {"number when no name", direct, 1, {5, true}, noName, CellState::Shown, QStringLiteral("5555"), QColor(0xC0, 0xFF, 0xC0), black},
        {"not in use", direct, 2, {1, false}, dial, CellState::Hidden, QStringLiteral("本社"), white, white},
        {"empty slot", direct, 1, {N, false}, none, CellState::Hidden, QString(), white, white},
        {"general not in use", direct, 2, {0, false}, none, CellState::General, QStringLiteral("一般/ND"), QColor(0xC0, 0xFF, 0xFF), black},
        {"answer-only until answer", outou1, 2, {1, true}, dial, CellState::Unavailable, QString(), QColor(), QColor()},
        {"answer-only first column", outou1, 1, {1, true}, dial, CellState::Shown, QStringLiteral("本社"), QColor(0xC0, 0xFF, 0xC0), black},
        {"answer-only during answer, dial-in", outou2dial, 3, {1, true}, dial, CellState::Shown, QStringLiteral("本社"), QColor(0xC0, 0xFF, 0xC0), black},
        {"answer-only during answer, other line", outou2plain, 3, {1, true}, dial, CellState::Unavailable, QString(), QColor(), QColor()},
        {"answer-only no call", outou0, 2, {0, true}, none, CellState::General, QStringLiteral("一般/ND"), QColor(0xC0, 0xFF, 0xFF), black},
        {"hold first only", holdFirst, 2, {1, true}, dial, CellState::Unavailable, QString(), QColor(), QColor()},
    };
    for (const Case &c : cases) {
        const CellLook look = callToCell(c.c, c.column, c.row, c.entry);
        EXPECT_EQ(look.state, c.state) << c.name;
        EXPECT_EQ(look.text, c.text) << c.name;
        EXPECT_EQ(look.back, c.back) << c.name;
        EXPECT_EQ(look.fore, c.fore) << c.name;
    }
}

// ---- checks -------------------------------------------------------------------------------------

TEST(DirectRules, NineChecksEachRefuseWithTheirMessage)
{
    // The fields are the call action, the traffic tally and the length expected of a number: with
    // 4, "1001" passes and "10021" is refused.
    const CheckSettings calls{1, 0, 4};
    struct Case {
        const char *name;
        int kind;
        EditorInput in;
        CheckSettings s;
        QString text;
        CheckFailure::Focus focus;
    };
    // Works on its own copy of the input and forbids one line type in one slot. Both indices start
    // at 0, so (1, 0) forbids dial-in in slot 2.
    auto refusing = [](EditorInput in, int slot, int type) {
        in.allowed[slot][type] = false;
        return in;
    };
    // The two voice-warp slots differ in name on purpose. With equal names the check for identical
    // destinations would answer first and the number check would not be reached.
    const SlotInput warp2{QStringLiteral("A"), QStringLiteral("0901"), registration::LINETYPE_VOICEWARP};
    const SlotInput warp3{QStringLiteral("B"), QStringLiteral("0901"), registration::LINETYPE_VOICEWARP};
    // Each input is built to get past the checks before its own. Case 5 also fixes an order: slot
    // 2 is called and empty, yet the repeated destination in slots 1 and 3 is reported ahead of
    // the missing one.
    const Case cases[] = {
        {"1 slot 1 type", TRANSKIND_DIRECT, refusing(input({dialIn("a", "1001"), kEmpty, kEmpty}, false, false), 0, 0), calls,
         QStringLiteral("第１転送先に、使用できない転送種別が入力されています。"), CheckFailure::None},
        {"2 slot 2 type", TRANSKIND_DIRECT, refusing(input({dialIn("a", "1001"), dialIn("b", "1002"), kEmpty}, true, false), 1, 0), calls,
         QStringLiteral("第２転送先に、使用できない転送種別が入力されています。"), CheckFailure::None},
        {"3 slot 3 type", TRANSKIND_DIRECT,
         refusing(input({dialIn("a", "1001"), dialIn("b", "1002"), dialIn("c", "1003")}, true, true), 2, 0), calls,
         QStringLiteral("第３転送先に、使用できない転送種別が入力されています。"), CheckFailure::None},
        {"4 two general", TRANSKIND_CS, input({kGeneral, kGeneral, kEmpty}, true, false), calls,
         QStringLiteral("同じ転送先を２つ以上登録することはできません。"), CheckFailure::None},
        {"5 alike", TRANSKIND_OUTOU, input({dialIn("a", "1001"), kEmpty, dialIn("a", "1001")}, true, true), calls,
         QStringLiteral("同じ転送先を２つ以上登録することはできません。"), CheckFailure::None},
        {"6 same voice-warp number", TRANSKIND_CS, input({dialIn("a", "1001"), warp2, warp3}, true, true), calls,
         QStringLiteral("同じ電話番号のボイスワープ転送先を登録することはできません。"), CheckFailure::None},
        {"7 not calling", TRANSKIND_CS, input({dialIn("a", "1001"), kEmpty, kEmpty}, false, false), CheckSettings{0, 0, 4},
         QStringLiteral("呼出設定の呼出動作が「呼出しない」のときは、転送種別「一般/ND」以外の登録はできません。"), CheckFailure::None},
        {"8 missing", TRANSKIND_DIRECT, input({dialIn("a", "1001"), kEmpty, kEmpty}, true, false), calls,
         QStringLiteral("第２転送先が入力されていません。"), CheckFailure::Chooser},
        {"9 digits", TRANSKIND_DIRECT, input({dialIn("a", "1001"), dialIn("b", "10021"), kEmpty}, true, false), calls,
         QStringLiteral("第２転送先の電話番号の桁数が違います。"), CheckFailure::Tel},
    };
    for (const Case &c : cases) {
        const CheckFailure f = checkInput(c.kind, c.in, c.s);
        ASSERT_FALSE(f.passed()) << c.name;
        // The text is built from the code and the slot together, so a right check that names the
        // wrong slot fails here.
        EXPECT_EQ(msgtables::transInput(f.code, f.slot).text, c.text) << c.name;
        EXPECT_EQ(f.focus, c.focus) << c.name;
    }
}

TEST(DirectRules, ChecksThatPass)
{
    const CheckSettings calls{1, 0, 4};
    // A slot that is not called takes part in no check.
    EXPECT_TRUE(checkInput(TRANSKIND_DIRECT, input({dialIn("a", "1001"), dialIn("b", "99"), kEmpty}, false, false), calls).passed());
    // Hold: general in slot 2 with its box cleared passes; the traffic tally lifts the "not calling" rule.
    EXPECT_TRUE(checkInput(TRANSKIND_CS, input({kGeneral, kGeneral, kEmpty}, false, false), calls).passed());
    EXPECT_TRUE(checkInput(TRANSKIND_CS, input({dialIn("a", "1001"), kEmpty, kEmpty}, false, false), CheckSettings{0, 1, 4}).passed());
    // General is exempt from the "not calling" rule: the settings {0, 0, 4} that refuse a dial-in
    // in case 7 let it through.
    EXPECT_TRUE(checkInput(TRANSKIND_CS, input({kGeneral, kEmpty, kEmpty}, false, false), CheckSettings{0, 0, 4}).passed());
    // Same voice-warp number and same name: already refused as alike (13).
    const SlotInput warp{QStringLiteral("A"), QStringLiteral("0901"), registration::LINETYPE_VOICEWARP};
    EXPECT_EQ(checkInput(TRANSKIND_CS, input({dialIn("a", "1001"), warp, warp}, true, true), calls).code, 13);
}

// ---- registering and deleting -----------------------------------------------------------------

TEST_F(DirectDb, RegisterReRegisterSwitchAndDeleteKeepCounts)
{
    // One store serves the whole sequence, and each step starts from the rows and counts left by
    // the one before, so the order of the blocks matters.
    TourokuDirectStore st = store(TRANSKIND_CS);
    data.connectType(2);
    // First registration: no question.
    StoreResult r = st.regist(input({dialIn("本社", "1001"), dialIn("新店", "1009"), kEmpty}, true, false));
    ASSERT_EQ(r.outcome, StoreOutcome::Done);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(gfDataChanged);
    // The first slot matches entry 1 by name and number and reuses it; the second is unknown to
    // the list and is added as entry 4.
    EXPECT_EQ(rows(TRANSKIND_CS), rowsOf({1, 4, N}, {true, true, false}));
    expectCountsMatchReferences();

    // The same again: asked to overwrite, counts unchanged.
    r = st.regist(input({dialIn("本社", "1001"), dialIn("新店", "1009"), kEmpty}, true, false));
    ASSERT_EQ(r.outcome, StoreOutcome::Done);
    EXPECT_EQ(asked, QStringList{QStringLiteral("上書きしますか？")});
    // The use held by the old row has to be given up when the new one is taken, otherwise each
    // repeated save would raise the count by one.
    EXPECT_EQ(data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 1")).toInt(), 1);
    expectCountsMatchReferences();

    // Switching slot 1 moves one use from entry 1 to entry 2; slot 2 kept but no longer called.
    r = st.regist(input({dialIn("支店", "1002"), dialIn("新店", "1009"), kEmpty}, false, false));
    ASSERT_EQ(r.outcome, StoreOutcome::Done);
    // Slot 2 keeps number 4 with its flag off, so entry 4 stays chosen but its use count has to
    // fall back to 0.
    EXPECT_EQ(rows(TRANSKIND_CS), rowsOf({2, 4, N}, {true, false, false}));
    EXPECT_EQ(data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 1")).toInt(), 0);
    EXPECT_EQ(data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 2")).toInt(), 1);
    expectCountsMatchReferences();

    // Declining the overwrite changes nothing.
    const QString before = data.digest();
    // Queued because the default answer is yes, which would let the overwrite go ahead.
    answers << mb::IdNo;
    EXPECT_EQ(st.regist(input({dialIn("本社", "1001"), kEmpty, kEmpty}, false, false)).outcome, StoreOutcome::Declined);
    EXPECT_EQ(data.digest(), before);

    // Delete releases every called row and clears all three.
    answers << mb::IdYes;
    ASSERT_EQ(st.remove().outcome, StoreOutcome::Done);
    EXPECT_EQ(rows(TRANSKIND_CS), rowsOf({N, N, N}, {false, false, false}));
    expectCountsMatchReferences();
    EXPECT_EQ(entries(), 4); // list entries stay
}

TEST_F(DirectDb, DirectKindStoresGuidanceAndPresence)
{
    TourokuDirectStore st = store(TRANSKIND_DIRECT);
    // Slots 1 and 3 name the same destination, which the hold and answer-only kinds refuse. The
    // direct kind accepts it, so entry 1 ends with two uses.
    EditorInput in = input({dialIn("本社", "1001"), dialIn("支店", "1002"), dialIn("本社", "1001")}, true, true);
    in.callCh0 = 217;
    in.arrivalCh0 = 230;
    ASSERT_EQ(st.regist(in).outcome, StoreOutcome::Done);
    EXPECT_EQ(transExist(), 1);
    EXPECT_EQ(data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 1")).toInt(), 2);
    EXPECT_EQ(st.guideChannels().value(), (std::array<int, 4>{217, 230, 0, 0}));
    expectCountsMatchReferences();
    // Written past the store to give the dial group a channel, so that the delete has something to
    // leave alone while it clears the no-dial group.
    data.exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 219 WHERE fldItemNo = 9"));
    ASSERT_EQ(st.remove().outcome, StoreOutcome::Done);
    // The unselected guidance goes with the destinations; the selected one stays.
    EXPECT_EQ(st.guideChannels().value(), (std::array<int, 4>{0, 0, 219, 0}));
    EXPECT_EQ(transExist(), 0);
    expectCountsMatchReferences();
}

TEST_F(DirectDb, SlotNotCalledHoldsNoUse)
{
    // Box of slot 3 ticked but disabled: slot 3 is not called, whatever the box shows.
    EditorInput in = input({dialIn("本社", "1001"), dialIn("支店", "1002"), dialIn("別館", "1003")}, true, true);
    // Overrides what input() derived from the first box, giving a box that is ticked and disabled
    // at once.
    in.callNext1Enabled = false;
    ASSERT_EQ(store(TRANSKIND_OUTOU).regist(in).outcome, StoreOutcome::Done);
    const TransRows r = rows(TRANSKIND_OUTOU);
    EXPECT_TRUE(r[1].TransUse);
    EXPECT_FALSE(r[2].TransUse);
    EXPECT_NE(r[2].TransNo, N); // kept, without a use
    expectCountsMatchReferences();
}

TEST_F(DirectDb, GeneralSlotsStoreNumberZero)
{
    data.connectType(0);
    // The dial-in in slot 2 passes although the line type table gives only general for the hold
    // kind on connection 0: the check goes by the allowed flags carried in the input, and input()
    // sets them all but cut.
    ASSERT_EQ(store(TRANSKIND_CS).regist(input({kGeneral, dialIn("本社", "1001"), kEmpty}, true, false)).outcome, StoreOutcome::Done);
    EXPECT_EQ(rows(TRANSKIND_CS), rowsOf({0, 1, N}, {true, true, false}));
    // Number 0 lies outside the 1 to 100 counted as references, so the general slot must not show
    // up as a use of some entry.
    expectCountsMatchReferences();
}

TEST_F(DirectDb, FullListStoresNothing)
{
    // Fills the list up to entry 100 with numbers 5004 to 5100, so that "7777" matches none of
    // them and would need a new entry.
    for (int n = 4; n <= 100; ++n)
        entry(n, "x", qPrintable(QString::number(5000 + n)), 0, 0);
    // Slot 1 starts out called, with its count set to match, so a registration that released entry
    // 1 before finding the list full would be caught.
    setRow(TRANSKIND_CS, 1, 1, true);
    data.exec(QStringLiteral("UPDATE tblTransList SET fldUseCount = 1 WHERE fldTransNo = 1"));
    // The sum of the use counts is added to the digest so that a change in the counts alone is
    // compared as well.
    const QString before = data.digest() + QString::number(data.at(QStringLiteral("SELECT SUM(fldUseCount) FROM tblTransList")).toInt());
    const StoreResult r = store(TRANSKIND_CS).regist(input({dialIn("新店", "7777"), kEmpty, kEmpty}, false, false));
    EXPECT_EQ(r.outcome, StoreOutcome::ListFull);
    EXPECT_EQ(data.digest() + QString::number(data.at(QStringLiteral("SELECT SUM(fldUseCount) FROM tblTransList")).toInt()), before);
    expectCountsMatchReferences();
}

TEST_F(DirectDb, DatabaseErrorInTheMiddleLeavesNoPartialChange)
{
    // In SQLite, RAISE(ABORT) undoes only the failing statement and keeps the earlier ones of the
    // transaction. The unchanged snapshot therefore depends on the store rolling back everything
    // itself.
    TourokuDirectStore st = store(TRANSKIND_DIRECT);
    ASSERT_EQ(st.regist(input({dialIn("本社", "1001"), kEmpty, kEmpty}, false, false)).outcome, StoreOutcome::Done);
    // The third row refuses to be written: the list and the first two rows were already changed.
    data.exec(QStringLiteral("CREATE TRIGGER fail_third BEFORE UPDATE ON tblDirect WHEN NEW.fldItemNo = 6 BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // Adds every column of the list to the digest, so that an entry added or a use moved before
    // the failure is seen too.
    const auto snapshot = [this] {
        QString s = data.digest();
        for (const QVariantList &r : data.db().query(QStringLiteral("SELECT * FROM tblTransList ORDER BY fldTransNo")))
            for (const QVariant &v : r)
                s += v.toString() + QLatin1Char('|');
        return s;
    };
    const QString before = snapshot();
    // Slot 3 is empty here but its row is written all the same, which is what fires the trigger.
    // By then the new destination and the move of a use from entry 1 to entry 2 are pending and
    // must be undone.
    const StoreResult r = st.regist(input({dialIn("支店", "1002"), dialIn("新店", "1234"), kEmpty}, true, false));
    EXPECT_EQ(r.outcome, StoreOutcome::Failed);
    EXPECT_EQ(snapshot(), before);
    // Deleting clears all three rows and so meets the same trigger; the uses it released before
    // that must come back.
    EXPECT_EQ(st.remove().outcome, StoreOutcome::Failed);
    EXPECT_EQ(snapshot(), before);
    expectCountsMatchReferences();
}
