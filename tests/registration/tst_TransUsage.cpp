/*
 * Checks that removing a destination also removes it from the steps, items and tree rows that name
 * it, and that the use counts of the others still equal the calls left in the data. SetUp loads
 * destinations and empty items; a test then writes its references, lets syncCounts store matching
 * counts, deletes, and reads the rows back. The counts have to be synchronised after the last
 * reference is written and before the delete, or the final comparison starts from wrong figures.
 * Two tests compare a text dump of the tables instead, to show that a clear with nothing to do and
 * a delete that fails leave no trace.
 */
#include "registration/TransUsage.h"

#include "registration/TransListClass.h"

#include "RegistFixture.h"

#include <gtest/gtest.h>

using namespace registration;

namespace {

// Destinations 1-6 in the list; the tables below refer to them.
struct Usage : ::testing::Test {
    RegistFixture fx;
    testsupport::MsgBoxResponder boxes;

    void SetUp() override
    {
        for (int n = 1; n <= 6; ++n)
            fx.transEntry(n, QStringLiteral("d%1").arg(n), QStringLiteral("0300000%1").arg(n), 0, 0);
        // The guidance channels start in use, so a test can see which ones a delete switches off.
        // The channel of pattern n is n + 5: pattern 1 has 6, pattern 4 has 9.
        for (int ch = 6; ch <= 25; ++ch)
            fx.exec(QStringLiteral("INSERT OR REPLACE INTO tblMessage (fldCh, fldName, fldUse) VALUES (?, '', -1)"), {ch});
        // Rows already in the item tables would add references of their own, so they are replaced
        // by a known set.
        for (const char *t : {"tblDirect", "tblCS", "tblOutou"})
            fx.exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        const QString pre = QStringLiteral("未選択");
        for (int i = 1; i <= 3; ++i) {
            fx.exec(QStringLiteral("INSERT INTO tblDirect (fldItemNo, fldItemName) VALUES (?, ?)"), {i, pre + QStringLiteral("第%1転送先").arg(i)});
            fx.exec(QStringLiteral("INSERT INTO tblCS (fldItemNo, fldItemName) VALUES (?, ?)"), {i, QStringLiteral("第%1転送先").arg(i)});
            fx.exec(QStringLiteral("INSERT INTO tblOutou (fldItemNo, fldItemName) VALUES (?, ?)"), {i, QStringLiteral("第%1転送先").arg(i)});
        }
        // Items 7 to 11 get non-zero channels and a set presence flag, so that a reset to 0 shows
        // up and an untouched field does too.
        for (int i = 7; i <= 11; ++i)
            fx.exec(QStringLiteral("INSERT INTO tblDirect (fldItemNo, fldItemName, fldCallCh, fldArrivalCh, fldTransExist) VALUES (?, 'x', 215, 226, -1)"), {i});
    }

    // Writes one step that is in use, with both channels set and the cut flag clear, replacing a
    // row already there. Flags are stored as -1 for true. An empty slot is passed as 255.
    void step(int group, int stepNo, int t1, int t2, int t3, bool c12, bool c23, const QString &sel = QStringLiteral("1"))
    {
        fx.exec(QStringLiteral("INSERT OR REPLACE INTO tblTransInfo (fldGroupNo, fldStepNo, fldSelectNo, fldTransNo1, fldTransNo2, fldTransNo3, "
                               "fldCall1To2, fldCall2To3, fldCallCh, fldArrivalCh, fldUse, fldTransCut) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 215, 226, -1, 0)"),
                {group, stepNo, sel, t1, t2, t3, c12 ? -1 : 0, c23 ? -1 : 0});
    }
    // Returns the columns by position: 0 to 2 are the slots, 3 and 4 the call-next flags, 5 the
    // use, 6 the select value, 7 and 8 the channels, 9 the cut flag. Comparing with <> 0 turns a
    // stored -1 into 1, so callers test for 0 or 1. A step without a row gives an empty list.
    QVariantList stepRow(int group, int stepNo)
    {
        const auto rows = fx.db().query(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2 <> 0, fldCall2To3 <> 0, fldUse <> 0, "
                                                       "fldSelectNo, fldCallCh, fldArrivalCh, fldTransCut <> 0 FROM tblTransInfo WHERE fldGroupNo = ? AND fldStepNo = ?"),
                                        {group, stepNo});
        return rows.isEmpty() ? QVariantList() : rows.first();
    }
    // Updates an existing item row and inserts none. A number with use false is named by the item
    // but does not count as a call.
    void item(const char *table, int itemNo, int no, bool use)
    {
        fx.exec(QStringLiteral("UPDATE ") + QLatin1String(table) + QStringLiteral(" SET fldTransNo = ?, fldTransUse = ? WHERE fldItemNo = ?"),
                {no, use ? -1 : 0, itemNo});
    }
    // Uses that the data holds of n: a number counts only where it is called. In a step the first
    // slot is called, the second when call-next 1->2 is set, the third when both flags are set; an
    // item counts when its use flag is set.
    int references(int n)
    {
        // For slots 2, 3, 1 with 1->2 set and 2->3 clear, 2 and 3 each get one use and 1 gets
        // none. A number called from two slots counts twice. %1 is the table name and ?1 one bound
        // value used in all three subqueries.
        int refs = 0;
        for (const char *t : {"tblTransInfo", "tblTree", "tblTree2F"})
            refs += fx.intAt(QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE fldTransNo1 = ?1) "
                                            "+ (SELECT COUNT(*) FROM %1 WHERE fldTransNo2 = ?1 AND fldCall1To2 <> 0) "
                                            "+ (SELECT COUNT(*) FROM %1 WHERE fldTransNo3 = ?1 AND fldCall1To2 <> 0 AND fldCall2To3 <> 0)")
                                 .arg(QLatin1String(t)),
                             {n});
        for (const char *t : {"tblDirect", "tblCS", "tblOutou"})
            refs += fx.intAt(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE fldTransNo = ? AND fldTransUse <> 0").arg(QLatin1String(t)), {n});
        return refs;
    }
    // Stores the recounted uses directly in the list, because the helpers above write references
    // without going through the code that keeps the counts.
    void syncCounts()
    {
        for (int n = 1; n <= 6; ++n)
            fx.exec(QStringLiteral("UPDATE tblTransList SET fldUseCount = ? WHERE fldTransNo = ?"), {references(n), n});
    }
    void expectCountsMatch()
    {
        // A deleted destination has no row and is skipped; a reference left to it is therefore not
        // noticed here and has to be checked on the rows themselves.
        for (int n = 1; n <= 6; ++n)
            if (fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList WHERE fldTransNo = ?"), {n})) {
                EXPECT_EQ(fx.useCount(n), references(n)) << "destination " << n;
            }
    }
    // One call does both jobs: msbDeleteTrans removes the list entry and clears its references.
    bool deleteAndClear(int n) { return msbDeleteTrans(quint8(n)) == DeleteResult::Deleted; }
};

QVariantList slots3(int a, int b, int c, bool c12, bool c23) { return {a, b, c, c12, c23}; }

} // namespace

TEST_F(Usage, StepSlotsCloseUp)
{
    struct Case {
        int t1, t2, t3;
        bool c12, c23;
        QVariantList after; // slots and flags after deleting 1
    };
    // When a slot behind the deleted one moves up, the old 2->3 flag becomes the new 1->2 flag. In
    // the third case that flag was clear, so 3 moves up but stays uncalled. When the deleted
    // number was the last one, nothing moves and the flags stay: 2, 3, 1 with both set keeps both.
    // The final case does not name 1 and must not change.
    const Case cases[] = {
        {1, 2, 3, true, true, slots3(2, 3, 255, true, false)},
        {2, 1, 3, true, true, slots3(2, 3, 255, true, false)},
        {2, 1, 3, true, false, slots3(2, 3, 255, false, false)},
        {2, 3, 1, true, true, slots3(2, 3, 255, true, true)},
        {2, 1, 255, true, false, slots3(2, 255, 255, true, false)},
        {5, 255, 255, false, false, slots3(5, 255, 255, false, false)},
    };
    int s = 1;
    for (const Case &c : cases)
        step(2, s++, c.t1, c.t2, c.t3, c.c12, c.c23);
    syncCounts();
    ASSERT_TRUE(deleteAndClear(1));
    // Restarts at step 1 so that each case meets the row it wrote; the two loops must number the
    // steps alike.
    s = 1;
    for (const Case &c : cases) {
        const QVariantList row = stepRow(2, s++);
        ASSERT_FALSE(row.isEmpty());
        QStringList got, want;
        for (int i = 0; i < 5; ++i) {
            got << QString::number(row.at(i).toInt());
            // The first three values are numbers and the last two flags. Flags are turned into 0
            // or 1 to match what stepRow returns, and joining the values shows the whole row when
            // a case fails.
            want << QString::number(i < 3 ? c.after.at(i).toInt() : int(c.after.at(i).toBool()));
        }
        EXPECT_EQ(got.join(','), want.join(',')) << "step " << (s - 1);
        EXPECT_EQ(row.at(5).toInt(), 1) << "still in use";
    }
    expectCountsMatch();
    // Pattern 2 still has steps in use, so its channel, 2 + 5 = 7, stays on.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = 7")), -1);
}

TEST_F(Usage, StepLeftWithoutCalledDestinationIsSwitchedOff)
{
    step(1, 1, 1, 255, 255, false, false, QStringLiteral("12"));
    step(1, 10, 1, 255, 255, false, false, QString());
    step(3, 2, 1, 2, 255, false, false); // 2 was never called here: its reference is dropped, its use stays
    step(4, 1, 3, 255, 255, false, false);
    step(5, 1, 2, 255, 255, false, false); // the one place that calls 2
    syncCounts();
    // Two rows name 2, but only the step of pattern 5 calls it, so the count starts at 1. It must
    // still be 1 after the delete; releasing the uncalled reference too would bring it to 0.
    EXPECT_EQ(fx.useCount(2), 1);
    ASSERT_TRUE(deleteAndClear(1));

    // The third value is the expected cut flag: of the emptied steps, only step 10, written
    // without a select value, ends with it set.
    for (auto [g, s, cut] : {std::tuple{1, 1, 0}, std::tuple{1, 10, 1}, std::tuple{3, 2, 0}}) {
        const QVariantList row = stepRow(g, s);
        EXPECT_EQ(row.at(0).toInt(), 255);
        EXPECT_EQ(row.at(1).toInt(), 255);
        EXPECT_EQ(row.at(2).toInt(), 255);
        EXPECT_EQ(row.at(3).toInt(), 0);
        EXPECT_EQ(row.at(4).toInt(), 0);
        EXPECT_EQ(row.at(5).toInt(), 0);
        // A NULL and an empty text both pass, since QString compares them as equal.
        EXPECT_EQ(row.at(6).toString(), QString());
        // The channels began as 215 and 226, so 0 shows that they were reset.
        EXPECT_EQ(row.at(7).toInt(), 0);
        EXPECT_EQ(row.at(8).toInt(), 0);
        EXPECT_EQ(row.at(9).toInt(), cut) << g << "/" << s;
    }
    // Patterns 1 and 3 lost every step: their guidance channels go out of use; pattern 4 keeps it.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = 6")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = 8")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = 9")), -1);
    EXPECT_EQ(fx.useCount(2), 1);
    expectCountsMatch();
}

TEST_F(Usage, ItemSetsCloseUpOrSwitchOff)
{
    item("tblDirect", 1, 1, true);
    item("tblDirect", 2, 2, false);
    item("tblCS", 1, 3, true);
    item("tblCS", 2, 1, true);
    item("tblCS", 3, 4, true);
    item("tblOutou", 1, 5, true);
    item("tblOutou", 2, 2, true); // the one place that uses 2
    syncCounts();
    // Direct item 2 names 2 with its use flag clear, so only the answer-only item counts.
    EXPECT_EQ(fx.useCount(2), 1);
    ASSERT_TRUE(deleteAndClear(1));

    // Direct (1, 2 not in use, none): all cleared, guidance and presence reset; 2 held no use there.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransNo FROM tblDirect WHERE fldItemNo = ?"), {i}), 255);
        EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransUse FROM tblDirect WHERE fldItemNo = ?"), {i}), 0);
    }
    // Both rows started at 215, so a sum of 0 means that both were cleared; a single one left
    // would give 215.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT SUM(fldCallCh) FROM tblDirect WHERE fldItemNo IN (7, 9)")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT SUM(fldArrivalCh) FROM tblDirect WHERE fldItemNo IN (8, 10)")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransExist FROM tblDirect WHERE fldItemNo = 11")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldCallCh FROM tblDirect WHERE fldItemNo = 8")), 215); // only the named fields
    EXPECT_EQ(fx.useCount(2), 1);
    // Hold (3, 1, 4): 4 moves up.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransNo FROM tblCS WHERE fldItemNo = 2")), 4);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransUse FROM tblCS WHERE fldItemNo = 2")), -1);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransNo FROM tblCS WHERE fldItemNo = 3")), 255);
    // Answer-only does not name 1: unchanged.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransNo FROM tblOutou WHERE fldItemNo = 1")), 5);
    expectCountsMatch();
}

TEST_F(Usage, TreeRowsAndTimeOutDestination)
{
    // Tree 1: root in use, first-level box 1 a selection box whose only choice is destination 1.
    const auto tree = [this](int id, int treeNo, int g, const QVariant &p, int stepNo, int mode, int t1) {
        fx.exec(QStringLiteral("INSERT INTO tblTree (fldID, fldTreeNo, fldGroupNo, fldPatternNo, fldStepNo, fldMode, fldUse, fldTransNo1, fldCallCh) "
                               "VALUES (?, ?, ?, ?, ?, ?, -1, ?, 30)"),
                {id, treeNo, g, p, stepNo, mode, t1});
    };
    fx.exec(QStringLiteral("DELETE FROM tblTree"));
    fx.exec(QStringLiteral("DELETE FROM tblTree2F"));
    tree(0, 1, 0, QVariant(), 0, 4, 255);
    tree(1, 1, 1, 0, 0, 1, 255);
    tree(300, 1, 11, 0, 1, 255, 1); // the tree's time-out destination
    // Destination 6 is called twice, as second slot here and as first slot of step 2. After 1 is
    // deleted it moves to the first slot here, so its count stays 2.
    fx.exec(QStringLiteral("INSERT INTO tblTree2F (fldId, fldTreeNo, fldGroupNo, fldStepNo, fldUse, fldTransNo1, fldTransNo2, fldCall1To2) "
                           "VALUES (1, 1, 1, 1, -1, 1, 6, -1)"));
    fx.exec(QStringLiteral("INSERT INTO tblTree2F (fldId, fldTreeNo, fldGroupNo, fldStepNo, fldUse, fldTransNo1) VALUES (2, 1, 1, 2, -1, 6)"));
    // SetUp switches on channels 6 to 25 only; the tree's two channels are added so that their
    // switching off can be seen.
    for (int ch : {27, 28})
        fx.exec(QStringLiteral("INSERT OR REPLACE INTO tblMessage (fldCh, fldName, fldUse) VALUES (?, '', -1)"), {ch});
    syncCounts();
    ASSERT_TRUE(deleteAndClear(1));

    // The time-out row held no other destination, so it goes out of use and its cut flag is set.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransCut FROM tblTree WHERE fldGroupNo = 11")), -1);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldUse FROM tblTree WHERE fldGroupNo = 11")), 0);
    // 6 moves up from the second slot. Nothing follows it any more, so the call-next flag is
    // cleared.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldTransNo1 FROM tblTree2F WHERE fldStepNo = 1")), 6);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldCall1To2 FROM tblTree2F WHERE fldStepNo = 1")), 0);
    // The box still has destinations: it stays on.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldID = 1")), 1);
    expectCountsMatch();

    // Now the box loses its last destinations: box and tree are switched off with their guidance.
    fx.exec(QStringLiteral("UPDATE tblTree2F SET fldTransNo1 = 5 WHERE fldStepNo = 2"));
    // The change above was written directly, so the counts have to be brought into line again: 6
    // is now called once and 5 once.
    syncCounts();
    // Deleting 6 empties step 1 while step 2 still holds 5; only the second delete takes the last
    // destination from the box.
    ASSERT_TRUE(deleteAndClear(6));
    ASSERT_TRUE(deleteAndClear(5));
    // The box had mode 1 and the root mode 4; both must end at 255, so switching off has to pass
    // from the box up to the tree.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldID = 1")), 255);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldID = 0")), 255);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = 27")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = 28")), 0);
}

TEST_F(Usage, UnreferencedNumberChangesNothing)
{
    step(1, 1, 2, 3, 255, true, false);
    item("tblCS", 1, 4, true);
    syncCounts();
    // Turns the rows of the tables that a clear may touch into one text, so a single comparison
    // covers every column. The order by rowid keeps two dumps of the same data identical.
    const auto dump = [this] {
        QString s;
        for (const char *t : {"tblTransInfo", "tblDirect", "tblCS", "tblOutou", "tblTree", "tblTree2F", "tblMessage", "tblTransList"})
            for (const auto &r : fx.db().query(QStringLiteral("SELECT * FROM ") + QLatin1String(t) + QStringLiteral(" ORDER BY rowid"))) {
                for (const auto &v : r)
                    s += v.toString() + QLatin1Char('|');
                s += QLatin1Char('\n');
            }
        return s;
    };
    const QString before = dump();
    // Calls the clearing directly, without a delete, so the list entry of 6 must stay too. Having
    // nothing to clear counts as success.
    ASSERT_TRUE(msbClearTransUse(6));
    EXPECT_EQ(dump(), before);
}

// Deleting an entry and clearing its uses is one transaction: a write that fails anywhere in the
// clearing leaves the entry, every reference and every count as they were.
TEST_F(Usage, FailedClearingKeepsTheEntry)
{
    step(1, 1, 2, 3, 255, true, false);
    item("tblDirect", 4, 2, true);
    item("tblCS", 1, 2, true);
    item("tblCS", 2, 5, true);
    syncCounts();
    const auto dump = [this] {
        QString s;
        for (const char *t : {"tblTransInfo", "tblDirect", "tblCS", "tblOutou", "tblTree", "tblTree2F", "tblMessage", "tblTransList"})
            for (const auto &r : fx.db().query(QStringLiteral("SELECT * FROM ") + QLatin1String(t) + QStringLiteral(" ORDER BY rowid"))) {
                for (const auto &v : r)
                    s += v.toString() + QLatin1Char('|');
                s += QLatin1Char('\n');
            }
        return s;
    };
    // Taken after the counts are stored, because the use counts are part of what must be
    // unchanged.
    const QString before = dump();
    // The hold items are cleared last, after the list entry and the other tables.
    fx.exec(QStringLiteral("CREATE TRIGGER failCS BEFORE UPDATE ON tblCS BEGIN SELECT RAISE(ABORT, 'injected'); END"));
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open, so the
    // earlier writes disappear only if msbDeleteTrans rolls back itself.
    EXPECT_EQ(msbDeleteTrans(2), DeleteResult::Failed);
    // The trigger has to go before the delete is tried again, or that would fail in the same way.
    fx.exec(QStringLiteral("DROP TRIGGER failCS"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList WHERE fldTransNo = 2")), 1);
    // Without the fault the same delete goes through and the counts follow the references.
    EXPECT_EQ(msbDeleteTrans(2), DeleteResult::Deleted);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList WHERE fldTransNo = 2")), 0);
    expectCountsMatch();
    // With the entry gone there is nothing to delete, which is reported apart from a database
    // failure.
    EXPECT_EQ(msbDeleteTrans(2), DeleteResult::NotDeleted);
}
