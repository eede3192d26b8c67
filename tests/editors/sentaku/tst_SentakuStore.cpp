// Storing, deleting and upkeep of the selection patterns, with the destination use counts checked
// against references counted in the test.
#include "../DestStoreFixture.h"

#include "platform/Database.h"
#include "registration/TransListClass.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace sentakutest;

namespace {

// Each test gets a fresh fixture: store is the object under test, asker answers and records its
// message boxes, and fx runs SQL past the store. Two checks recur. A digest taken before and after
// a call shows that nothing was written, and references() against useCounts() shows that the kept
// counts agree with the rows.
class SentakuStoreTest : public ::testing::Test, public SentakuFixture {};

const QString kDuplicate = QStringLiteral("選択番号が重複しています。");
const QString kLength = QStringLiteral("選択番号の桁数が違います。");
const QString kZero = QStringLiteral("選択番号「0」 はメッセージを繰り返す時に使用するので登録できません。");
const QString kOverwrite = QStringLiteral("上書きしますか？");

// For a new entry the step asked for is just a wish: with steps 1 to 3 taken, a request for step 7
// lands in step 4, so a pattern fills without gaps.
TEST_F(SentakuStoreTest, NewEntryTakesTheFirstFreeStepAndMarksThePattern)
{
    for (int s = 1; s <= 3; ++s)
        ASSERT_EQ(store->store(1, s, panel(QString::number(s), QStringLiteral("100%1").arg(s))).outcome, Outcome::Done);
    // The three stores above have already raised this global flag, so it is lowered here to see
    // the next store raise it by itself.
    gfDataChanged = false;
    const StoreResult r = store->store(1, 7, panel(QStringLiteral("7"), QStringLiteral("2000")));
    EXPECT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(r.step, 4);
    EXPECT_FALSE(r.overwrite);
    EXPECT_TRUE(gfDataChanged);
    const Row stored = row(1, 4);
    EXPECT_EQ(stored.sel, QStringLiteral("7"));
    EXPECT_TRUE(stored.use);
    // A row holds a destination number, not a telephone number, so the check goes through
    // tblTransList to see that 2000 was added and linked.
    EXPECT_EQ(fx.textAt(QStringLiteral("SELECT fldTel FROM tblTransList WHERE fldTransNo = ?"), {stored.t1}), QStringLiteral("2000"));
    for (int s = 5; s <= 9; ++s)
        EXPECT_FALSE(row(1, s).use) << s;
    EXPECT_TRUE(patternUse(1));
    // The guidance channel lies five above the pattern number: pattern 1 marks channel 6 here, and
    // pattern 20 marks 25 below.
    EXPECT_TRUE(chUse(6));
    EXPECT_EQ(fx.textAt(QStringLiteral("SELECT fldGroupName FROM tblAnsTrans WHERE fldGroupNo = 1")), QStringLiteral("受付"));
    // Pattern 20's guidance is channel 25; group 21 is never touched.
    const QString bell = fx.textAt(QStringLiteral("SELECT fldTransNo1 || '/' || fldUse FROM tblTransInfo WHERE fldGroupNo = 21"));
    ASSERT_EQ(store->store(20, 1, panel(QStringLiteral("1"), QStringLiteral("3000"))).outcome, Outcome::Done);
    EXPECT_TRUE(chUse(25));
    EXPECT_EQ(fx.textAt(QStringLiteral("SELECT fldTransNo1 || '/' || fldUse FROM tblTransInfo WHERE fldGroupNo = 21")), bell);
    EXPECT_EQ(references(), useCounts());
}

TEST_F(SentakuStoreTest, RefusalsWriteNothing)
{
    // Gives the duplicate case a selection number 1 to clash with.
    ASSERT_EQ(store->store(1, 1, panel(QStringLiteral("1"), QStringLiteral("1001"))).outcome, Outcome::Done);
    // digits is the selection number length set before the store, row the step asked for, and
    // message the whole text expected on screen.
    struct Case {
        const char *name;
        int digits;
        SentakuPanel p;
        int row;
        QString message;
    };
    SentakuPanel secondEmpty = panel(QStringLiteral("3"), QStringLiteral("1003"));
    slot(secondEmpty, 1, QString(), true);
    SentakuPanel shortDialIn = panel(QStringLiteral("4"), QStringLiteral("104"));
    // The last argument picks line type 1, while the flags below enable type 0 alone, so the
    // chosen type is one the panel does not offer.
    SentakuPanel voiceWarpOff = panel(QStringLiteral("5"), QStringLiteral("1005"), 1);
    voiceWarpOff.dest[0].optionEnabled = {true, false, false, false};
    // Used at row 10, where the message is about the destination and not about the selection
    // number: the unselected entry has no number to check.
    SentakuPanel unselectedEmpty = panel(QString(), QString());
    const Case cases[] = {
        {"no selection number", 1, panel(QString(), QStringLiteral("1002")), 2, QStringLiteral("選択番号が入力されていません。")},
        {"no first destination", 1, panel(QStringLiteral("2"), QString()), 2, QStringLiteral("第１転送先が入力されていません。")},
        {"second on without number", 1, secondEmpty, 2, QStringLiteral("第２転送先が入力されていません。")},
        {"zero with one key", 1, panel(QStringLiteral("0"), QStringLiteral("1002")), 2, kZero},
        {"one key where two are set", 2, panel(QStringLiteral("2"), QStringLiteral("1002")), 2, kLength},
        {"duplicate number", 1, panel(QStringLiteral("1"), QStringLiteral("1002")), 2, kDuplicate},
        {"dial-in number too short", 1, shortDialIn, 2, QStringLiteral("第１転送先の電話番号の桁数が違います。")},
        {"line type not usable", 1, voiceWarpOff, 2, QStringLiteral("第１転送先に、使用できない転送種別が入力されています。")},
        {"unselected without destination", 1, unselectedEmpty, 10, QStringLiteral("第１転送先が入力されていません。")},
    };
    for (const Case &c : cases) {
        // The length is set before the digest is taken, so changing the setting cannot count as a
        // write by the store.
        digits(c.digits);
        const QString before = digest();
        asker.asked.clear();
        gfDataChanged = false;
        EXPECT_EQ(store->store(1, c.row, c.p).outcome, Outcome::Refused) << c.name;
        // Comparing with a list of one text also shows that the store stops at the first failed
        // check and does not pile up messages.
        EXPECT_EQ(asker.texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(digest(), before) << c.name;
        EXPECT_FALSE(gfDataChanged) << c.name;
    }
}

// A lone 0 is refused with length 1, yet with length 2 both 00 and 0# are taken, and the # and *
// keys count as characters just like digits.
TEST_F(SentakuStoreTest, SelectionNumberRules)
{
    digits(2);
    int step = 0;
    for (const char *sel : {"00", "0#", "*9"})
        EXPECT_EQ(store->store(1, ++step, panel(QLatin1String(sel), QStringLiteral("1001"))).outcome, Outcome::Done) << sel;
    EXPECT_EQ(row(1, 1).sel, QStringLiteral("00"));
    EXPECT_EQ(row(1, 2).sel, QStringLiteral("0#"));
    EXPECT_EQ(row(1, 3).sel, QStringLiteral("*9"));
    // The same number in the step being overwritten is taken after the question.
    asker.asked.clear();
    // Step 2 already holds 0# and is the step being replaced, so the duplicate check has to leave
    // that step out. Otherwise an entry could not get a new destination while keeping its number.
    const StoreResult again = store->store(1, 2, panel(QStringLiteral("0#"), QStringLiteral("1002")));
    EXPECT_EQ(again.outcome, Outcome::Done);
    EXPECT_TRUE(again.overwrite);
    EXPECT_EQ(again.step, 2);
    EXPECT_EQ(asker.texts(), QStringList{kOverwrite});
    EXPECT_EQ(references(), useCounts());
}

// Declined is kept apart from Refused: the input was in order, and the operator stopped the store
// at the question.
TEST_F(SentakuStoreTest, OverwriteQuestionNoChangesNothing)
{
    for (int s = 1; s <= 9; ++s)
        ASSERT_EQ(store->store(1, s, panel(QString::number(s), QStringLiteral("100%1").arg(s))).outcome, Outcome::Done);
    const QString before = digest();
    // Queued for the coming question. Tests that set no answer, such as the overwrite of 0# above,
    // rely on the asker agreeing by itself.
    asker.answers = {mb::IdNo};
    EXPECT_EQ(store->store(1, 5, panel(QStringLiteral("5"), QStringLiteral("2222"))).outcome, Outcome::Declined);
    EXPECT_EQ(asker.texts(), QStringList{kOverwrite});
    EXPECT_EQ(asker.asked.first().style, 4 + 48 + 256);
    EXPECT_EQ(digest(), before);
}

// The list takes 100 destinations. With 99 held, two new ones would make 101, and the store
// refuses the whole entry instead of adding the one that still fits.
TEST_F(SentakuStoreTest, DestinationLimit)
{
    fillList(99);
    SentakuPanel two = panel(QStringLiteral("1"), QStringLiteral("5551"));
    slot(two, 1, QStringLiteral("5552"), true);
    const QString before = digest();
    EXPECT_EQ(store->store(1, 1, two).outcome, Outcome::Refused);
    EXPECT_EQ(asker.texts(), QStringList{QStringLiteral("これ以上登録できません。\r\n[参照]ボタンを押して、必要のない転送先を削除して下さい。")});
    EXPECT_EQ(asker.asked.first().caption, QStringLiteral("追加できません"));
    EXPECT_EQ(digest(), before);

    // Refused after the target (the first free step, 1) was chosen: the step stays the one asked for.
    asker.asked.clear();
    const StoreResult atFive = store->store(1, 5, two);
    EXPECT_EQ(atFive.outcome, Outcome::Refused);
    EXPECT_EQ(atFive.step, 5);
    EXPECT_EQ(digest(), before);

    // A full list still takes destinations it already holds.
    dest(100, QStringLiteral("9100"));
    SentakuPanel known = panel(QStringLiteral("1"), QStringLiteral("9001"));
    known.dest[0].txtName = QStringLiteral("先9001");
    slot(known, 1, QStringLiteral("9002"), true);
    slot(known, 2, QStringLiteral("9003"), true);
    // The three numbers are in the list already and need no free place, so they resolve to
    // destinations 1, 2 and 3 and the list stays at 100.
    EXPECT_EQ(store->store(1, 1, known).outcome, Outcome::Done);
    EXPECT_EQ(listCount(), 100);
    const Row r = row(1, 1);
    // The extra parentheses keep the commas in the array types from being read as separators
    // between macro arguments.
    EXPECT_EQ((std::array<int, 3>{r.t1, r.t2, r.t3}), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(references(), useCounts());
}

// Follows destination 7 through a run of changes: its count goes 1, 2, 1, 2, 1 and 0 as entries
// take it and give it back.
TEST_F(SentakuStoreTest, UseCountsFollowStoreOverwriteAndDelete)
{
    dest(7, QStringLiteral("7777"), 0, 0);
    // Entry 1: destinations 7 (shared), new, general.
    SentakuPanel a = panel(QStringLiteral("1"), QStringLiteral("7777"));
    a.dest[0].txtName = QStringLiteral("先7777");
    slot(a, 1, QStringLiteral("1234"), true);
    // Line type 3 is the general line and needs no number. The row then holds 0 for it, which is
    // not the same as 255, the mark of an empty slot.
    slot(a, 2, QString(), true, 3);
    ASSERT_EQ(store->store(1, 1, a).outcome, Outcome::Done);
    EXPECT_EQ(row(1, 1).t3, 0);
    EXPECT_TRUE(row(1, 1).c23);
    EXPECT_EQ(references(), useCounts());
    // Entry 2 of pattern 2 shares 7.
    SentakuPanel b = panel(QStringLiteral("1"), QStringLiteral("7777"));
    b.dest[0].txtName = QStringLiteral("先7777");
    ASSERT_EQ(store->store(2, 1, b).outcome, Outcome::Done);
    EXPECT_EQ(useCounts().value(7), 2);
    EXPECT_EQ(references(), useCounts());
    // Overwrite entry 1 with other destinations: the old ones are given back.
    SentakuPanel c = panel(QStringLiteral("1"), QStringLiteral("4321"));
    ASSERT_EQ(store->store(1, 1, c).outcome, Outcome::Done);
    // Pattern 1 gave its use back and pattern 2 still has one: 2 - 1 = 1.
    EXPECT_EQ(useCounts().value(7), 1);
    EXPECT_EQ(references(), useCounts());
    // The unselected entry transfers, then is deleted and hangs up again.
    SentakuPanel u = panel(QString(), QStringLiteral("7777"));
    u.dest[0].txtName = QStringLiteral("先7777");
    // A destination in step 10 turns the cut flag off; the delete below turns it on again and puts
    // 255 in the slot.
    ASSERT_EQ(store->store(1, 10, u).outcome, Outcome::Done);
    EXPECT_FALSE(row(1, 10).cut);
    EXPECT_EQ(useCounts().value(7), 2);
    ASSERT_EQ(store->deleteEntry(1, 10).outcome, Outcome::Done);
    EXPECT_TRUE(row(1, 10).cut);
    EXPECT_EQ(row(1, 10).t1, 255);
    EXPECT_EQ(references(), useCounts());
    ASSERT_EQ(store->deleteEntry(2, 1).outcome, Outcome::Done);
    ASSERT_EQ(store->deleteEntry(1, 1).outcome, Outcome::Done);
    EXPECT_EQ(references(), useCounts());
    EXPECT_TRUE(useCounts().isEmpty());
}

// What happens to a switched-off slot depends on the list. An unknown number is dropped and the
// slot becomes 255, while a known one keeps its destination number. Neither adds a use.
TEST_F(SentakuStoreTest, SwitchedOffSlotAddsNothingAndHoldsNoUse)
{
    dest(9, QStringLiteral("9999"));
    SentakuPanel p = panel(QStringLiteral("1"), QStringLiteral("1001"));
    slot(p, 1, QStringLiteral("5555"), false); // typed, then slot 2 switched off
    ASSERT_EQ(store->store(1, 1, p).outcome, Outcome::Done);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList WHERE fldTel = '5555'")), 0);
    EXPECT_EQ(row(1, 1).t2, 255);
    EXPECT_FALSE(row(1, 1).c12);
    // One the list holds is kept in the row without a use.
    SentakuPanel q = panel(QStringLiteral("2"), QStringLiteral("1001"));
    slot(q, 1, QStringLiteral("9999"), false);
    q.dest[1].txtName = QStringLiteral("先9999");
    ASSERT_EQ(store->store(1, 2, q).outcome, Outcome::Done);
    // The slot holds 9 although it is off, so whoever counts uses has to look at the call flags
    // and not at the numbers alone.
    EXPECT_EQ(row(1, 2).t2, 9);
    EXPECT_EQ(useCounts().value(9), 0);
    EXPECT_EQ(references(), useCounts());
}

// A failure in the middle of a store (a row write, or the list refusing a destination) leaves rows
// and counts exactly as before.
TEST_F(SentakuStoreTest, FailureInTheMiddleLeavesNoPartialChange)
{
    dest(3, QStringLiteral("3333"), 0, 0);
    SentakuPanel existing = panel(QStringLiteral("1"), QStringLiteral("3333"));
    existing.dest[0].txtName = QStringLiteral("先3333");
    ASSERT_EQ(store->store(1, 1, existing).outcome, Outcome::Done);
    // RAISE(ABORT) undoes the failing statement but leaves earlier ones of the same transaction
    // standing, so an unchanged digest depends on the store rolling back whatever it had written.
    // The triggers sit on different tables to stop the store at different points.
    const char *triggers[] = {
        "CREATE TRIGGER boom BEFORE UPDATE ON tblAnsTrans BEGIN SELECT RAISE(ABORT, 'disk'); END",
        "CREATE TRIGGER boom BEFORE INSERT ON tblTransList BEGIN SELECT RAISE(ABORT, 'disk'); END",
    };
    for (const char *trigger : triggers) {
        // Created before the digest is taken and dropped at the end of the round: both triggers
        // are named boom, so the second CREATE would fail if the first were still there.
        ASSERT_TRUE(fx.exec(QLatin1String(trigger)));
        const QString before = digest();
        gfDataChanged = false;
        // Overwrites entry 1 (giving back 3) with a new destination and a shared one.
        SentakuPanel p = panel(QStringLiteral("1"), QStringLiteral("4444"));
        // Destination 3 is given back and taken again within one store, so stopping halfway would
        // leave its count one off.
        slot(p, 1, QStringLiteral("3333"), true);
        p.dest[1].txtName = QStringLiteral("先3333");
        const StoreResult r = store->store(1, 1, p);
        EXPECT_EQ(r.outcome, Outcome::Failed) << trigger;
        EXPECT_FALSE(r.errorText.isEmpty());
        EXPECT_EQ(digest(), before) << trigger;
        EXPECT_FALSE(gfDataChanged);
        ASSERT_TRUE(fx.exec(QStringLiteral("DROP TRIGGER boom")));
    }
    EXPECT_EQ(references(), useCounts());
}

// cleanEntry works inside one entry: it moves destinations forward over empty slots, drops those
// without a telephone number and frees an entry that has none left. Closing the gaps between
// entries is left to packEntries.
TEST_F(SentakuStoreTest, CleanUpClosesGapsAndFreesEmptyEntries)
{
    dest(5, QStringLiteral("5555"), 0, 1);
    dest(7, QStringLiteral("7777"), 0, 1);
    dest(8, QString(), 0, 1); // lost its telephone number
    // Fields run: selection number, three destinations, two call flags, use, cut, calling and
    // arrival guidance. Slot 2 is empty here (255), so 7 moves up from slot 3, and the second call
    // flag goes off because slot 3 is now empty.
    put(1, 1, Row{QStringLiteral("1"), 5, 255, 7, true, true, true});
    // The general line, 0, counts as a destination and moves to slot 1, which leaves nothing for
    // the first call flag to call.
    put(1, 2, Row{QStringLiteral("2"), 255, 0, 255, true, false, true});
    // Destination 8 has no number, so nothing usable is left and the entry is freed, with its
    // selection number and both guidance channels cleared.
    put(1, 3, Row{QStringLiteral("3"), 8, 255, 255, false, false, true, false, 4, 5});
    // For the unselected entry the same loss means hanging up: use goes off and cut goes on.
    put(1, 10, Row{QString(), 8, 255, 255, false, false, true});
    for (int s : {1, 2, 3, 10})
        ASSERT_TRUE(store->cleanEntry(1, s)) << s;
    Row r = row(1, 1);
    EXPECT_EQ((std::array<int, 3>{r.t1, r.t2, r.t3}), (std::array<int, 3>{5, 7, 255}));
    EXPECT_TRUE(r.c12);
    EXPECT_FALSE(r.c23);
    r = row(1, 2);
    EXPECT_EQ((std::array<int, 3>{r.t1, r.t2, r.t3}), (std::array<int, 3>{0, 255, 255}));
    EXPECT_FALSE(r.c12);
    EXPECT_TRUE(r.use);
    r = row(1, 3);
    EXPECT_FALSE(r.use);
    EXPECT_TRUE(r.sel.isEmpty());
    EXPECT_EQ(r.callCh, 0);
    EXPECT_EQ(r.arrivalCh, 0);
    r = row(1, 10);
    EXPECT_FALSE(r.use);
    EXPECT_TRUE(r.cut);
    // Steps 3 and 10 both held destination 8, so no use of it may be left.
    EXPECT_EQ(references(), useCounts());
}

TEST_F(SentakuStoreTest, PackingClosesGapsKeepingEverything)
{
    dest(2, QStringLiteral("2222"), 0, 1);
    // r5 holds this destination twice, in slots 1 and 2, so its count starts at 2.
    dest(5, QStringLiteral("5555"), 0, 2);
    dest(9, QStringLiteral("9999"), 0, 1);
    const Row r2{QStringLiteral("1"), 2, 255, 255, false, false, true, false, 3, 0};
    const Row r5{QStringLiteral("#"), 5, 5, 0, true, true, true, false, 0, 11};
    const Row r9{QStringLiteral("9"), 9, 255, 255, false, false, true, false, 1, 2};
    // Steps 2, 5 and 9 must become 1, 2 and 3 in the same order.
    put(3, 2, r2);
    put(3, 5, r5);
    put(3, 9, r9);
    const QString counts = QString::number(useCounts().value(5));
    ASSERT_TRUE(store->packEntries(3));
    const auto same = [](const Row &a, const Row &b) {
        return a.sel == b.sel && a.t1 == b.t1 && a.t2 == b.t2 && a.t3 == b.t3 && a.c12 == b.c12 && a.c23 == b.c23 && a.use == b.use &&
               a.callCh == b.callCh && a.arrivalCh == b.arrivalCh;
    };
    EXPECT_TRUE(same(row(3, 1), r2));
    EXPECT_TRUE(same(row(3, 2), r5));
    EXPECT_TRUE(same(row(3, 3), r9));
    // The steps moved out of have to be cleared, or an entry would exist twice, once at its new
    // step and once at 5 or 9.
    for (int s = 4; s <= 9; ++s) {
        EXPECT_FALSE(row(3, s).use) << s;
        EXPECT_TRUE(row(3, s).sel.isEmpty()) << s;
        EXPECT_EQ(row(3, s).t1, 255) << s;
    }
    EXPECT_EQ(references(), useCounts());
    EXPECT_EQ(store->firstFreeStep(3, 1), 4);
}

// Deleting closes the gap at once: of five entries step 3 goes, 4 moves to 3, 5 moves to 4, and
// step 5 becomes free.
TEST_F(SentakuStoreTest, DeletingAnEntryMovesTheLaterOnesUp)
{
    for (int s = 1; s <= 5; ++s) {
        SentakuPanel p = panel(QString::number(s), QStringLiteral("100%1").arg(s));
        // A different calling guidance per entry shows that the move takes this field along with
        // the number and the destination.
        p.miCallCh = s;
        ASSERT_EQ(store->store(1, s, p).outcome, Outcome::Done);
    }
    const Row four = row(1, 4), five = row(1, 5);
    asker.asked.clear();
    ASSERT_EQ(store->deleteEntry(1, 3).outcome, Outcome::Done);
    EXPECT_EQ(asker.texts(), QStringList{QStringLiteral("削除しますか？")});
    EXPECT_EQ(row(1, 3).sel, four.sel);
    EXPECT_EQ(row(1, 3).t1, four.t1);
    EXPECT_EQ(row(1, 3).callCh, 4);
    EXPECT_EQ(row(1, 4).sel, five.sel);
    EXPECT_FALSE(row(1, 5).use);
    EXPECT_EQ(references(), useCounts());
    // No leaves everything.
    const QString before = digest();
    asker.answers = {mb::IdNo};
    EXPECT_EQ(store->deleteEntry(1, 1).outcome, Outcome::Declined);
    EXPECT_EQ(digest(), before);
}

// Pattern and channel stay marked while the unselected entry still transfers, so step 10 has to go
// as well before both marks drop. The channel is 4 + 5 = 9.
TEST_F(SentakuStoreTest, LastEntryGoneMarksThePatternUnused)
{
    ASSERT_EQ(store->store(4, 1, panel(QStringLiteral("1"), QStringLiteral("1001"))).outcome, Outcome::Done);
    ASSERT_EQ(store->store(4, 10, panel(QString(), QStringLiteral("1002"))).outcome, Outcome::Done);
    ASSERT_EQ(store->deleteEntry(4, 1).outcome, Outcome::Done);
    EXPECT_TRUE(patternUse(4)); // the unselected entry still transfers
    EXPECT_TRUE(chUse(9));
    ASSERT_EQ(store->deleteEntry(4, 10).outcome, Outcome::Done);
    EXPECT_FALSE(patternUse(4));
    EXPECT_FALSE(chUse(9));
    EXPECT_EQ(references(), useCounts());
}

TEST_F(SentakuStoreTest, DeletingAPatternGivesBackTheTemplateName)
{
    const QString templ = platform::appFile(QStringLiteral("Regist.dat"));
    QFile::setPermissions(templ, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The handle has its own block and is closed before the store is given the same file.
        DbHandle regist;
        gsbOpenDB(regist, templ);
        // The quotes, brackets and full-width question mark must be stripped when the name is
        // brought back, which leaves 営業1パターン.
        ASSERT_TRUE(regist->execute(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = ? WHERE fldGroupNo = 2"), {QStringLiteral("'営業[1]パターン？'")}));
        gsbCloseDB(regist);
    }
    for (int s = 1; s <= 3; ++s)
        ASSERT_EQ(store->store(2, s, panel(QString::number(s), QStringLiteral("200%1").arg(s))).outcome, Outcome::Done);
    ASSERT_EQ(store->store(2, 10, panel(QString(), QStringLiteral("2009"))).outcome, Outcome::Done);
    // Pattern 3 uses the same number as step 1 of pattern 2, so the deletion has to give back one
    // use and leave the other alone.
    ASSERT_EQ(store->store(3, 1, panel(QStringLiteral("1"), QStringLiteral("2001"))).outcome, Outcome::Done);
    const Row other = row(3, 1);
    const QString bell = fx.textAt(QStringLiteral("SELECT fldTransNo1 || '/' || fldUse || '/' || fldCallCh FROM tblTransInfo WHERE fldGroupNo = 21"));
    asker.asked.clear();
    const StoreResult r = store->deletePattern(2, templ);
    ASSERT_EQ(r.outcome, Outcome::Done);
    // One question covers the whole pattern; its entries go without further asking.
    EXPECT_EQ(asker.texts(), QStringList{QStringLiteral("このパターンを削除しますか？")});
    EXPECT_EQ(r.patternName, QStringLiteral("営業1パターン"));
    EXPECT_EQ(fx.textAt(QStringLiteral("SELECT fldGroupName FROM tblAnsTrans WHERE fldGroupNo = 2")), r.patternName);
    for (int s = 1; s <= 9; ++s)
        EXPECT_FALSE(row(2, s).use) << s;
    EXPECT_TRUE(row(2, 10).cut);
    EXPECT_FALSE(patternUse(2));
    EXPECT_FALSE(chUse(7));
    EXPECT_EQ(row(3, 1).t1, other.t1);
    EXPECT_TRUE(row(3, 1).use);
    EXPECT_EQ(fx.textAt(QStringLiteral("SELECT fldTransNo1 || '/' || fldUse || '/' || fldCallCh FROM tblTransInfo WHERE fldGroupNo = 21")), bell);
    EXPECT_EQ(references(), useCounts());
}

TEST_F(SentakuStoreTest, OpeningResetsUnusedPatterns)
{
    // Both patterns are marked used by hand. Pattern 5 has no entry and loses the mark, while
    // pattern 6 keeps it because its unselected entry transfers to the general line.
    fx.exec(QStringLiteral("UPDATE tblAnsTrans SET fldUse = -1, fldGroupName = 'x' WHERE fldGroupNo IN (5, 6)"));
    put(6, 10, Row{QString(), 0, 255, 255, false, false, true});
    ASSERT_TRUE(store->resetAnsTransUse());
    EXPECT_FALSE(patternUse(5));
    EXPECT_TRUE(patternUse(6));
}

// Status colours after both passes, for the cases that decide them.
TEST_F(SentakuStoreTest, PatternStatusFollowsBothPasses)
{
    struct Case {
        const char *name;
        int connect;
        bool voiceWarp;
        Row step1;
        PatternStatus expected;
    };
    dest(1, QStringLiteral("1234"), 0);  // dial-in, 4 digits
    dest(2, QStringLiteral("123"), 0);   // dial-in, one digit short
    dest(3, QStringLiteral("0312"), 1);  // voice warp
    dest(4, QStringLiteral("0456"), 2);  // hooking
    // Judged are the line type against the connection, the length of a dial-in number against the
    // 4 digits set, and the key count of the selection number. A later destination matters when
    // its call flag is on: voice warp that is off is a fault if called and no fault if not.
    const Case cases[] = {
        {"all free, unselected hangs up", 2, false, Row{}, PatternStatus::Empty},
        {"dial-in, right length", 2, false, Row{QStringLiteral("1"), 1, 255, 255, false, false, true}, PatternStatus::Ok},
        {"dial-in, one digit short", 2, false, Row{QStringLiteral("1"), 2, 255, 255, false, false, true}, PatternStatus::Fault},
        {"dial-in on a general line", 0, false, Row{QStringLiteral("1"), 1, 255, 255, false, false, true}, PatternStatus::Fault},
        {"general on hooking lines", 4, false, Row{QStringLiteral("1"), 0, 255, 255, false, false, true}, PatternStatus::Fault},
        {"general on general lines", 0, false, Row{QStringLiteral("1"), 0, 255, 255, false, false, true}, PatternStatus::Ok},
        {"voice warp second, called, off", 2, false, Row{QStringLiteral("1"), 1, 3, 255, true, false, true}, PatternStatus::Fault},
        {"voice warp second, not called", 2, false, Row{QStringLiteral("1"), 1, 3, 255, false, false, true}, PatternStatus::Ok},
        {"voice warp second, on", 2, true, Row{QStringLiteral("1"), 1, 3, 255, true, false, true}, PatternStatus::Ok},
        {"dial-in second on general lines", 0, true, Row{QStringLiteral("1"), 0, 1, 255, true, false, true}, PatternStatus::Fault},
        {"hooking on hooking lines", 4, false, Row{QStringLiteral("1"), 4, 255, 255, false, false, true}, PatternStatus::Ok},
        {"selection number of two keys", 2, false, Row{QStringLiteral("12"), 1, 255, 255, false, false, true}, PatternStatus::Fault},
    };
    for (const Case &c : cases) {
        // The unit is set before patternStatus() runs, and steps 1 and 10 are rewritten in each
        // round so that nothing stays from the case before.
        fx.unit(c.voiceWarp, c.connect, 4);
        put(8, 1, c.step1);
        put(8, 10, Row{QString(), 255, 255, 255, false, false, false, true});
        const auto status = store->patternStatus();
        // The result is indexed from 0, so element 7 is pattern 8. Pattern 1 has no entries and
        // shows that a fault stays with its own pattern.
        EXPECT_EQ(status[7], c.expected) << c.name;
        EXPECT_EQ(status[0], PatternStatus::Empty) << c.name;
    }
    // A later right number does not clear a wrong one.
    fx.unit(false, 2, 4);
    // Step 1 has two keys where one is set and step 2 is right, so a check that kept just the last
    // result would report Ok.
    put(8, 1, Row{QStringLiteral("12"), 1, 255, 255, false, false, true});
    put(8, 2, Row{QStringLiteral("2"), 1, 255, 255, false, false, true});
    EXPECT_EQ(store->patternStatus()[7], PatternStatus::Fault);
}

} // namespace
