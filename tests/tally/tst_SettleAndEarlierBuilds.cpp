// Cut-short saves that another raw file's run settles before the raw file's own run, books whose
// rows or notes a spreadsheet program changed meanwhile, full books archived in between, and the
// record of an earlier build: real tally runs (tallywriter) killed where a step of the save is, the
// books read back afterwards. Every hour of every raw file is in the books once; where nothing can
// tell, the raw file is left undecided, never added twice nor lost.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>

#include "BookWritersFixture.h"

using namespace tallytest;

namespace {

class SettleTest : public BookWritersTest {
protected:
    QString record() const { return save + QStringLiteral("/001/.books.runs"); }
    // The line the collector's run says for a raw file it left undecided in the line book.
    QString undecidedInLineBook(const QString &name) const { return QStringLiteral("undecided ") + name + u' ' + book("回線別"); }
    // The raw file of the collector's folder with the made flag of the line book set to `flag`.
    void setLineFlag(const QString &name, char flag)
    {
        const QString raw = app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith"));
        QByteArray bytes = readAll(raw);
        ASSERT_GT(bytes.size(), 18);
        bytes[18] = flag;
        ASSERT_TRUE(writeAll(raw, bytes));
    }
    // The configuration program's run on a raw file the collector left undecided, the operator
    // finding its periods in the book ("いいえ"): asked once, and made.
    void answerAlreadyThere(const QString &name)
    {
        const QStringList told = finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")}));
        EXPECT_EQ(told.filter(QStringLiteral("box ")).size(), 1) << told.join(u'|').toStdString();
        EXPECT_EQ(told.last(), QStringLiteral("result 1"));
    }
};

} // namespace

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

// A kill once a device's first line book took the raw file, the book then full and the record
// deleted: another raw file's run archives the book, and the fresh book's note is the only witness
// of what the archived one held. It names the killed raw file, whose rows stay in the archive only,
// and knows every raw file pending, so that a later kill before that book's rename (the record
// deleted again) is added without a question. A full book saved by a spreadsheet program knew
// nothing: the fresh book's note does not say it knows all, and the killed raw file is left
// undecided, not added again beside its rows in the archive.
TEST_F(SettleTest, AnArchivedBooksNoteIsTheFreshBooksOnlyWitness)
{
    for (const bool resaved : {false, true}) {
        SCOPED_TRACE(resaved ? "the full book saved by a spreadsheet program" : "the full book as our save left it");
        ASSERT_TRUE(freshBooks());
        const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
        killAt(name, true, "kill=replaced:1");
        if (resaved)
            saveWithAnotherProgram(book("回線別"));
        ASSERT_NO_FATAL_FAILURE(padBeyondTheArchiveLimit(book("回線別")));
        ASSERT_TRUE(QFile::remove(record()));
        EXPECT_EQ(finish(*start(writeRaw({2, {hour(3)}}, true), true)), QStringList{QStringLiteral("result 1")});
        ASSERT_EQ(QDir(save + s("/001/時集計")).entryList({s("時集計(回線別)_*")}).size(), 1) << "archived";
        written.front().lineBookArchived = true;
        if (!resaved) {
            const QString later = writeRaw({3, {hour(4), hour(5)}}, true);
            killAt(later, true, "kill=rename:1");
            ASSERT_TRUE(QFile::remove(record()));
            EXPECT_EQ(finish(*start(later, true)), QStringList{QStringLiteral("result 1")});
            EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
        } else {
            EXPECT_EQ(finish(*start(name, true)), (QStringList{undecidedInLineBook(name), QStringLiteral("result 1")}));
            expectEveryHourOnce();
            answerAlreadyThere(name);
        }
        expectEveryHourOnce();
        expectAllInDat();
    }
}

namespace {

// The record as the build before the raw files' tally was named wrote it (version 3): the lines
// without the tally field, under a header with the digest of the lines.
QByteArray recordOfVersion3(const QByteArray &current)
{
    QByteArray lines;
    for (const QByteArray &line : current.mid(current.indexOf('\n') + 1).split('\n'))
        if (!line.isEmpty())
            lines += line.split('\t').mid(0, 6).join('\t') + '\n';
    return "books.runs\t3\t" + QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex() + '\n' + lines;
}

} // namespace

// The books saved by a spreadsheet program, then a kill before the line book's rename: the book
// cannot tell, its note is not ours. What binds the cut-short save to the very book it began on:
// the record's saving line with the book's stamp, also as the earlier build wrote it (version 3);
// or, after another raw file's run settled it and the record was then deleted, that run's note
// listing it as absent. Added without a question, every hour once.
TEST_F(SettleTest, WhatTellsAKillBeforeTheRenameOfABookNotOurs)
{
    const struct {
        const char *what;
        std::function<void()> between;
    } cases[] = {
        {"the record rewritten as the earlier build wrote it",
         [&] {
             const QByteArray current = readAll(record());
             ASSERT_TRUE(current.startsWith("books.runs\t4\t")) << current.constData();
             ASSERT_TRUE(writeAll(record(), recordOfVersion3(current)));
         }},
        {"another raw file's run, then the record deleted",
         [&] {
             EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
             ASSERT_TRUE(QFile::remove(record()));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(freshBooks());
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true), true)).last(), QStringLiteral("result 1"));
        saveWithAnotherProgram(book("回線別"));
        const QString name = writeRaw({2, {hour(2), hour(3)}}, true);
        killAt(name, true, "kill=rename:1");
        ASSERT_NO_FATAL_FAILURE(c.between());
        EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
        expectEveryHourOnce();
        expectAllInDat();
    }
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

// A kill once a device's first line book took the raw file, another raw file's run (the record's
// line settled "in the book"), then a spreadsheet program deletes every period row of the line
// book and the raw file's made flag is set back to 0. The book holds no rows: the line spoke of
// rows that are gone, and the raw file's run adds its day again, without a question.
TEST_F(SettleTest, ABookWithoutRowsOutweighsAnInLine)
{
    const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
    killAt(name, true, "kill=replaced:1");
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(3)}}, true), true)), QStringList{QStringLiteral("result 1")});
    ASSERT_TRUE(readAll(record()).contains("\th\t")) << readAll(record()).constData();
    deletePeriodRows(book("回線別"), 0);
    written.back().lineBookArchived = true;  // its rows deleted from the line book
    ASSERT_NO_FATAL_FAILURE(setLineFlag(name, 0));
    EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
    expectEveryHourOnce();
    expectAllInDat();
}
