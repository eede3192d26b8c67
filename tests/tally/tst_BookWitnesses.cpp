// What tells whether a book holds a raw file whose save was cut short, where the book alone cannot:
// the note of a full book archived since, the record of an earlier build, another run's note, a
// book left without rows. Real tally runs (tallywriter) killed where a step of the save is, the
// books read back afterwards: every hour of every raw file once, none lost.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <functional>

#include "SettleFixture.h"

using namespace tallytest;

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
             ASSERT_TRUE(current.startsWith("books.runs\t5\t")) << current.constData();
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
