// Cut-short saves that another raw file's run settles before the raw file's own run: real tally
// runs (tallywriter) killed where a step of the save is, books changed by a spreadsheet program
// meanwhile, the books read back afterwards. Every hour of every raw file is in the books once;
// where nothing can tell, the raw file is left undecided, never added twice.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "SettleFixture.h"

using namespace tallytest;

// A kill once the line book took the raw file; a spreadsheet program deletes the period rows of the
// book's first sheet only; then another raw file's run settles the cut-short save before the raw
// file's own run. The other sheets the raw file writes still hold its rows: the book cannot tell,
// and the settled line and the new book's note say so. The raw file is left undecided, not added
// twice.
TEST_F(SettleTest, OneEmptiedSheetIsNoBookWithoutRowsWhenAnotherRunSettles)
{
    ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true), true)).last(), QStringLiteral("result 1"));
    const QString name = writeRaw({2, {hour(2), hour(3)}}, true);
    killAt(name, true, "kill=replaced:1");
    deletePeriodRows(book("回線別"), 1);
    EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
    EXPECT_EQ(finish(*start(name, true)), (QStringList{undecidedInLineBook(name), QStringLiteral("result 1")}));
    expectEveryHourOnce();
    answerAlreadyThere(name);
    expectEveryHourOnce();
    expectAllInDat();
}

// A kill once the line book took the raw file, the book then saved by a spreadsheet program, and
// another raw file's run: the new book's note lists the killed raw file as undecided. Its made flag
// then set back to 0 and the record deleted: the note alone says that a save of it began. Left
// undecided, not added twice.
TEST_F(SettleTest, AnUndecidedEntryOutweighsAFlagOfZero)
{
    const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
    killAt(name, true, "kill=replaced:1");
    saveWithAnotherProgram(book("回線別"));
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(3)}}, true), true)), QStringList{QStringLiteral("result 1")});
    ASSERT_NO_FATAL_FAILURE(setLineFlag(name, 0));
    ASSERT_TRUE(QFile::remove(record()));
    EXPECT_EQ(finish(*start(name, true)), (QStringList{undecidedInLineBook(name), QStringLiteral("result 1")}));
    expectEveryHourOnce();
    answerAlreadyThere(name);
    expectEveryHourOnce();
    expectAllInDat();
}

// Kills before the line book's rename, then another raw file's run: its save's note, too long for
// the sheet with names this long, names its own raw file only. The record's lines that say the
// killed raw files are not in the book go on speaking of the book that save made (it added its own
// rows only): each killed raw file's run adds its day without a question.
TEST_F(SettleTest, NotInLinesFollowTheSaveThatAddedOnlyItsOwnRows)
{
    const QString tail = u'_' + QString(215, u'x');
    ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true, nullptr, tail), true)).last(), QStringLiteral("result 1"));
    QStringList killed;
    for (int run = 2; run <= 4; ++run) {
        killed << writeRaw({run, {hour(2 * run), hour(2 * run + 1)}}, true, nullptr, tail);
        killAt(killed.last(), true, "kill=rename:1");
    }
    EXPECT_EQ(finish(*start(writeRaw({5, {hour(20)}}, true, nullptr, tail), true)), QStringList{QStringLiteral("result 1")});
    for (const QString &name : std::as_const(killed))
        EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")}) << name.left(18).toStdString();
    expectEveryHourOnce();
    expectAllInDat();
}
