/*
 * Exercises the list of transfer destinations against a database that the fixture fills and reads
 * back. Entries are put in through fx or through TransSet, then the calls under test run, and the
 * result is checked both in the return value and in the stored use count. Identical items share
 * one number, so that count, not the number of rows, tells how often a destination is used. The
 * boxes member records the messages the list shows, which lets the tests tell a plain refusal,
 * which stays silent, from a database error.
 */
#include "registration/TransListClass.h"

#include "RegistFixture.h"

#include <gtest/gtest.h>

using namespace registration;

namespace {

struct TransList : ::testing::Test {
    RegistFixture fx;
    testsupport::MsgBoxResponder boxes;
};

// Takes the line type as int so that the LINETYPE constants can be passed directly; it is narrowed
// to quint8 here, so a value above 255 would wrap.
TransListItem item(const QString &name, const QString &tel, int type = LINETYPE_DIALIN) { return TransListItem{name, tel, quint8(type)}; }

} // namespace

TEST_F(TransList, SetSharesIdenticalItemsAndCountsUses)
{
    TransListClass list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.TransGetFirst().TransNo, TRANSNO_NONE);

    // The second argument 0 requests no particular number, so the list picks one itself; the empty
    // list gives 1.
    const quint8 a = list.TransSet(item("本社", "0312345678"), 0);
    EXPECT_EQ(a, 1);
    // Setting the same item again adds no row: the first call left a count of 1, this one makes it
    // 2.
    EXPECT_EQ(list.TransSet(item("本社", "0312345678"), 0), a);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(fx.useCount(a), 2);

    // Letter case and line type make different entries.
    EXPECT_EQ(list.TransSet(item("Office", "123"), 0), 2);
    EXPECT_EQ(list.TransSet(item("office", "123"), 0), 3);
    EXPECT_EQ(list.TransSet(item("Office", "123", LINETYPE_VOICEWARP), 0), 4);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(boxes.asked().isEmpty());
}

TEST_F(TransList, EmptyTelephoneNumberGivesNone)
{
    TransListClass list;
    EXPECT_EQ(list.TransSet(item("名前だけ", ""), 0), TRANSNO_NONE);
    // The empty number is refused even when a free number, 5, is requested.
    EXPECT_EQ(list.TransSet(item("", ""), 5), TRANSNO_NONE);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(TransList, LowestFreeNumberIsChosen)
{
    for (int n : {1, 2, 4})
        fx.transEntry(n, QString::number(n), QStringLiteral("100%1").arg(n), 0, 1);
    TransListClass list;
    // With 1, 2 and 4 taken, the gap at 3 is filled first; only then does the search pass 4 and
    // reach 5.
    EXPECT_EQ(list.TransSet(item("new", "999"), 0), 3);
    EXPECT_EQ(list.TransSet(item("next", "998"), 0), 5);
    // A requested free number is taken; a taken one is refused, never overwritten.
    EXPECT_EQ(list.TransSet(item("req", "997"), 50), 50);
    EXPECT_EQ(list.TransSet(item("clash", "996"), 50), TRANSSET_ERROR);
    EXPECT_EQ(list.TransGet(50).value().Tel, QStringLiteral("997"));
}

TEST_F(TransList, FullListGives240ButStillShares)
{
    for (int n = 1; n <= TRANSLIST_MAX; ++n)
        fx.transEntry(n, QStringLiteral("n%1").arg(n), QStringLiteral("%1").arg(1000 + n), 0, 1);
    TransListClass list;
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(list.TransSet(item("new", "5"), 0), TRANSSET_FULL);
    EXPECT_EQ(list.Count(), 100);
    // A match is looked for before a free number is needed, so entry 7 is still shared when all
    // 100 numbers are taken, and its count goes from 1 to 2.
    EXPECT_EQ(list.TransSet(item("n7", "1007"), 0), 7);
    EXPECT_EQ(fx.useCount(7), 2);
}

TEST_F(TransList, ApostropheAndQuotesRoundTrip)
{
    TransListClass list;
    // The name holds SQL quotes and a comment mark, so it survives only if it reaches the database
    // as a value and not as part of the statement text.
    const TransListItem odd = item("O'Neil \"x\" ' OR 1=1 --", "0311112222", LINETYPE_HOOKING);
    const quint8 n = list.TransSet(odd, 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list.CheckExistType(odd), 1);
    EXPECT_EQ(list.TransFindSame(odd), n);
    EXPECT_EQ(list.TransSet(odd, 0), n);
    EXPECT_EQ(fx.useCount(n), 2);
    const auto got = list.TransGet(n);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value(), odd);
    // A name that is merely the beginning of the stored one must not match.
    EXPECT_EQ(list.CheckExistType(item("O'Neil", "0311112222", LINETYPE_HOOKING)), 0);
}

TEST_F(TransList, ReleaseNeverGoesBelowZero)
{
    fx.transEntry(1, "a", "1", 0, 1);
    fx.transEntry(2, "b", "2", 0, 0);
    TransListClass list;
    struct Case {
        int n;
        bool result;
    };
    // The order matters for the last two cases: the first release of 1 takes its count from 1 to
    // 0, the second finds 0 and is refused. Number 2 starts at 0, and 3 has no entry.
    for (const Case &c : {Case{0, false}, Case{255, false}, Case{2, false}, Case{3, false}, Case{1, true}, Case{1, false}})
        EXPECT_EQ(list.TransRelease(quint8(c.n)), c.result) << c.n;
    EXPECT_EQ(fx.useCount(1), 0);
    EXPECT_EQ(fx.useCount(2), 0);
    EXPECT_EQ(list.Count(), 2); // a count of 0 keeps the entry
}

TEST_F(TransList, GetEditDeleteAndEnumeration)
{
    // Entry 3 is inserted before entry 1, so the enumeration below shows that the order follows
    // the number and not the insertion.
    fx.transEntry(3, "c", "333", 2, 1);
    fx.transEntry(1, "a", "111", 0, 4);
    TransListClass list;
    // A free number is a successful read with an empty item; only a failed query makes the result
    // not ok.
    const auto missing = list.TransGet(2);
    ASSERT_TRUE(missing.ok());
    EXPECT_TRUE(missing.value().isEmpty());
    EXPECT_EQ(missing.value().LineType, 0);

    // 101 is the first number past the end of the list, whose last is 100.
    for (int bad : {0, 101, 255}) {
        EXPECT_FALSE(list.TransEdit(quint8(bad), item("x", "1")));
        EXPECT_FALSE(list.TransDelete(quint8(bad)));
    }
    EXPECT_FALSE(list.TransEdit(1, item("x", "")));
    EXPECT_FALSE(list.TransEdit(2, item("x", "1")));
    EXPECT_TRUE(list.TransEdit(1, item("edited", "112", LINETYPE_VOICEWARP)));
    // An edit replaces the contents only; the uses already counted stay with the number.
    EXPECT_EQ(fx.useCount(1), 4);

    // TransGetFirst starts the walk and TransGetNext continues it from the position kept in the
    // list object, skipping the free number 2 and ending with TRANSNO_NONE.
    TransListEntry e = list.TransGetFirst();
    EXPECT_EQ(e.TransNo, 1);
    EXPECT_EQ(e.Name, QStringLiteral("edited"));
    EXPECT_EQ(e.UseCount, 4);
    e = list.TransGetNext();
    EXPECT_EQ(e.TransNo, 3);
    EXPECT_EQ(e.LineType, 2);
    EXPECT_EQ(list.TransGetNext().TransNo, TRANSNO_NONE);

    // A use count of 1 does not stop the delete. The second call finds no row and returns false.
    EXPECT_TRUE(list.TransDelete(3));
    EXPECT_FALSE(list.TransDelete(3));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(TransList, ChangesAreSeenByOtherObjects)
{
    TransListClass a;
    TransListClass b;
    const quint8 n = a.TransSet(item("x", "12345"), 0);
    // Object b was created before the entry was set, so it must read the database at each call and
    // not a copy taken at construction.
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(b.TransFindSame(item("x", "12345")), n);
}

TEST_F(TransList, DatabaseErrorIsNotAnEmptyDestination)
{
    TransListClass list;
    list.TransSet(item("x", "12345"), 0);
    // Without the table the queries of the calls below fail, although entry 1 had just been
    // stored.
    fx.exec(QStringLiteral("DROP TABLE tblTransList"));
    const auto got = list.TransGet(1);
    EXPECT_FALSE(got.ok());
    EXPECT_EQ(list.TransSet(item("y", "2"), 0), TRANSSET_ERROR);
    // 255 marks the failure, because 0 would read as an empty list.
    EXPECT_EQ(list.Count(), 255);
    // The three failed calls give one message each, in call order. ASSERT stops the test here if
    // fewer came, before at() reads past the end.
    ASSERT_GE(boxes.asked().size(), 3);
    EXPECT_TRUE(boxes.asked().at(0).text.startsWith(QStringLiteral("TransGetError!\r\n")));
    EXPECT_EQ(boxes.asked().at(0).style, 0);
    EXPECT_TRUE(boxes.asked().at(1).text.startsWith(QStringLiteral("TransSetError!\r\n")));
    EXPECT_TRUE(boxes.asked().at(2).text.startsWith(QStringLiteral("CountError!\r\n")));
}

// A list on a caller's connection joins the caller's transaction and leaves the connection open.
TEST_F(TransList, BorrowedConnectionAndAddedUse)
{
    fx.transEntry(3, QStringLiteral("c"), QStringLiteral("300"), 0, 0);
    // The caller opens the transaction, so the changes made through the list must vanish with the
    // rollback below.
    fx.db().beginTransaction();
    {
        // The inner scope destroys the list before the rollback; had its destructor closed the
        // connection or ended the transaction, the checks that follow would fail.
        TransListClass list(fx.db());
        EXPECT_TRUE(list.TransAddUse(3));
        EXPECT_FALSE(list.TransAddUse(0));
        EXPECT_FALSE(list.TransAddUse(255));
        EXPECT_FALSE(list.TransAddUse(4));
        EXPECT_EQ(list.TransSet(item("d", "400"), 0), 1);
    }
    fx.db().rollback();
    // The added use is back to 0, and of the two entries only number 3, stored before the
    // transaction, remains.
    EXPECT_EQ(fx.useCount(3), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList")), 1);
    EXPECT_TRUE(boxes.asked().isEmpty());
}
