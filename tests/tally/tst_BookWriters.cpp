// The books of one device as two programs write them at once, and runs killed on either side of
// each step between a book and its raw file (rename, made flag, move to DAT): real processes
// (tallywriter), the books read back afterwards. Every hour of every raw file must be in the books
// exactly once.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <functional>
#include <optional>

#include "BookWritersFixture.h"
#include "platform/workbook/Workbook.h"
#include "tally/TotalClass.h"
#include "support/SmallDrive.h"
#include "support/TestSupport.h"
#include "tally/BookResave.h"

using namespace tallytest;

// The configuration program's leftover build and the collector, each on its own raw file of device
// 001, into one save folder at once: the one that comes second waits for the books, and both
// runs' hours are in every book. The first round holds the first writer with its books open
// while the second starts; the others run freely.
TEST_F(BookWritersTest, TwoWritersAtOnceLoseNoHour)
{
    const auto raws = [&](int round) {
        const int a = 2 * round + 1, b = 2 * round + 2;
        return std::pair{writeRaw({a, {hour(6 * round), hour(6 * round + 1), hour(6 * round + 2)}}, false),
                         writeRaw({b, {hour(6 * round + 3), hour(6 * round + 4), hour(6 * round + 5)}}, true)};
    };
    {
        const auto [manual, collector] = raws(0);
        auto first = start(manual, false, {QStringLiteral("pause=opened")});
        ASSERT_TRUE(waitForLine(*first, QStringLiteral("paused")));
        auto second = start(collector, true);
        // The second run waits for the books, or (without a lock) goes through to its end.
        QStringList said;
        waitForLine(*second, QStringLiteral("waiting"), &said);
        first->write("\n");
        first->waitForBytesWritten(testsupport::waitBoundMs(30000));
        said += finish(*second);
        EXPECT_TRUE(said.contains(QStringLiteral("result 1"))) << said.join(u'|').toStdString();
        const QStringList firstSaid = finish(*first);
        EXPECT_EQ(firstSaid.filter(QStringLiteral("box")), QStringList());
        EXPECT_TRUE(firstSaid.contains(QStringLiteral("result 1")));
    }
    for (int round = 1; round < 6; ++round) {
        const auto [manual, collector] = raws(round);
        auto a = start(manual, false);
        auto b = start(collector, true);
        for (QProcess *p : {a.get(), b.get()}) {
            const QStringList said = finish(*p);
            EXPECT_EQ(said.filter(QStringLiteral("box")), QStringList()) << "round " << round;
            EXPECT_EQ(said.last(), QStringLiteral("result 1")) << "round " << round;
        }
    }
    expectEveryHourOnce();
    expectAllInDat();
    // openpyxl opens the book and reads the same hours.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALLY_TEST_DIR "/readbook.py"), book("回線別"), QStringLiteral("2")});
    ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    const QJsonObject cells =
        QJsonDocument::fromJson(py.readAllStandardOutput()).object()[QStringLiteral("sheets")].toArray()[1].toObject()[QStringLiteral("cells")].toObject();
    EXPECT_EQ(cells[QStringLiteral("D6")].toDouble(), lineValue(1, 1, 1, 0));
    EXPECT_EQ(cells[QStringLiteral("A42")].toString(), s("計")) << "36 hours, one row each";
}

// A run killed on either side of each step between a book and its raw file, then the next run:
// no hour is added twice, none is lost, and the raw file ends in DAT marked made.
TEST_F(BookWritersTest, KillOnEitherSideOfEachStepThenTheNextRun)
{
    const struct {
        const char *where;
        const char *kill;
    } cases[] = {
        {"line book complete, before its rename", "kill=rename:1"},
        {"line book renamed, before its flag", "kill=replaced:1"},
        {"line book's flag set", "kill=flagged:1"},
        {"group book complete, before its rename", "kill=rename:2"},
        {"group book renamed, before its flag (the line book's set)", "kill=replaced:2"},
        {"group book's flag set, before the move to DAT", "kill=todat"},
        {"raw file moved to DAT, its lines still in the record", "kill=indat"},
    };
    // The books as an earlier run left them, for every case.
    ASSERT_EQ(finish(*start(writeRaw({1, {hour(9), hour(10)}}, false), false)).last(), QStringLiteral("result 1"));
    const QString before = app->file(QStringLiteral("before"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), save, before}), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(QDir(save).removeRecursively());
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), before, save}), 0);
        written.resize(1);
        const QString name = writeRaw({2, {hour(11), hour(12)}}, true);
        auto killed = start(name, true, {QString::fromLatin1(c.kill)});
        ASSERT_TRUE(killed->waitForFinished(testsupport::waitBoundMs(120000)));
        ASSERT_EQ(killed->exitStatus(), QProcess::CrashExit) << "killed where asked";
        EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")}) << "the next run, without a box";
        expectEveryHourOnce();
        // Another raw file's run after it: whatever the kill left of the record goes.
        EXPECT_EQ(finish(*start(writeRaw({3, {hour(13)}}, true), true)), QStringList{QStringLiteral("result 1")});
        expectEveryHourOnce();
        expectAllInDat();
    }
}

// Two writers of one raw file: the second waits for the books while the first makes them, then
// reads the raw file's flags again and finds nothing left to make.
TEST_F(BookWritersTest, TwoRunsOfOneRawFile)
{
    const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
    auto first = start(name, true, {QStringLiteral("pause=opened")});
    ASSERT_TRUE(waitForLine(*first, QStringLiteral("paused")));
    auto second = start(name, true);
    QStringList said;
    ASSERT_TRUE(waitForLine(*second, QStringLiteral("waiting"), &said));
    first->write("\n");
    first->waitForBytesWritten(testsupport::waitBoundMs(30000));
    EXPECT_EQ(finish(*first).last(), QStringLiteral("result 1"));
    said += finish(*second);
    EXPECT_EQ(said.filter(QStringLiteral("box")), QStringList());
    EXPECT_EQ(said.last(), QStringLiteral("result 1"));
    expectEveryHourOnce();
    expectAllInDat();
}

// The collector of one program folder is killed once its line book has taken its raw file, before
// the made flag; the configuration program of a second folder on the same books folder then saves
// the books. The collector's next run finds its day in the line book and does not add it again.
TEST_F(BookWritersTest, AKillThenASaveFromAnotherProgramFolder)
{
    testsupport::TempAppDir other;
    const QString collected = writeRaw({1, {hour(1), hour(2), hour(3)}}, true);
    auto killed = start(collected, true, {QStringLiteral("kill=replaced:1")});
    ASSERT_TRUE(killed->waitForFinished(testsupport::waitBoundMs(120000)));
    ASSERT_EQ(killed->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(4)}}, false, &other), false, {}, &other)), QStringList{QStringLiteral("result 1")});
    EXPECT_EQ(finish(*start(collected, true)), QStringList{QStringLiteral("result 1")});
    expectEveryHourOnce();
    expectAllInDat();
    EXPECT_EQ(QDir(other.file(QStringLiteral("Work"))).entryList(QDir::Files), QStringList());
}

// Killed once the line book has taken the raw file; the operator then saves that book with another
// program (openpyxl here), which drops what the book noted. The collector's next run cannot tell
// whether the line book holds the raw file: it asks nobody, makes the other books, leaves the raw
// file in Work/Auto and says which book it left undecided. The configuration program's run on that
// file asks, with the periods to look for; told "already there", the day is in every book once. A
// re-saved book with no run cut short takes the next day without a question.
TEST_F(BookWritersTest, ABookSavedByAnotherProgramAfterAKill)
{
    const QString name = writeRaw({1, {hour(1), hour(2), hour(3)}}, true);
    killAt(name, true, "kill=replaced:1");
    saveWithAnotherProgram(book("回線別"));

    const QStringList left = finish(*start(name, true));
    EXPECT_EQ(left.filter(QStringLiteral("box")), QStringList()) << "the collector asks nobody";
    EXPECT_EQ(left, (QStringList{QStringLiteral("undecided ") + name + u' ' + book("回線別"), QStringLiteral("result 1")}));
    EXPECT_TRUE(QFileInfo::exists(app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith")))) << "the raw file stays";
    expectEveryHourOnce();

    const QStringList told = finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")}));
    ASSERT_EQ(told.filter(QStringLiteral("box")).size(), 1) << told.join(u'|').toStdString();
    const QString box = told.filter(QStringLiteral("box")).first();
    EXPECT_TRUE(box.contains(name) && box.contains(s("時集計(回線別).xlsx"))) << box.toStdString();
    // The first and last period as the book's rows show them.
    EXPECT_TRUE(box.contains(s("2021年03月01日(月) 01時00分～02時00分")) && box.contains(s("2021年03月01日(月) 03時00分～04時00分")))
        << box.toStdString();
    EXPECT_EQ(told.last(), QStringLiteral("result 1"));
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
    expectEveryHourOnce();
    expectAllInDat();
}

// The books of a day saved by another program; the next day's save killed before its line book's
// rename. The book is the very file the save began on: the day is not in it, and the next run adds
// it without a question. With the books folder copied meanwhile (the same books as other files), the
// book cannot tell: asked, the operator finds the day missing and answers "add". Either way the
// day is in every book once.
TEST_F(BookWritersTest, AKillBeforeTheRenameOfABookSavedByAnotherProgram)
{
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "the books folder copied" : "the books as they were");
        ASSERT_TRUE(freshBooks());
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, false), false)).last(), QStringLiteral("result 1"));
        saveWithAnotherProgram(book("回線別"));
        const QString name = writeRaw({2, {hour(2), hour(3)}}, false);
        killAt(name, false, "kill=rename:1");
        if (copied) {
            const QString copy = save + QStringLiteral(".copy");
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), save, copy}), 0);
            ASSERT_TRUE(QDir(save).removeRecursively());
            ASSERT_TRUE(QDir().rename(copy, save));
        }
        const QStringList said = finish(*start(name, false, {QStringLiteral("answer=yes")}));
        EXPECT_EQ(said.filter(QStringLiteral("box")).size(), copied ? 1 : 0) << said.join(u'|').toStdString();
        EXPECT_EQ(said.last(), QStringLiteral("result 1"));
        expectEveryHourOnce();
        expectAllInDat();
    }
}

// A kill after the line book took its raw file, the book re-saved by another program, then another
// raw file of the device and period made before the first runs again: the second run's save cannot
// drop what nobody can tell. The first raw file is left undecided, not added again.
TEST_F(BookWritersTest, AnotherRawFileBetweenAReSaveAndTheNextRun)
{
    const QString first = writeRaw({1, {hour(1), hour(2)}}, true);
    killAt(first, true, "kill=replaced:1");
    saveWithAnotherProgram(book("回線別"));
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(3)}}, true), true)), QStringList{QStringLiteral("result 1")});
    const QStringList left = finish(*start(first, true));
    EXPECT_EQ(left.filter(QStringLiteral("undecided")).size(), 1) << left.join(u'|').toStdString();
    expectEveryHourOnce();
    EXPECT_EQ(finish(*start(first, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")})).last(), QStringLiteral("result 1"));
    expectEveryHourOnce();
    expectAllInDat();
}

// A kill before the line book's rename, then another raw file's run, whose book of ours names only
// the raw file before: the cut-short save never went through on the book that run replaced, and
// that run's save added only its own rows. The first raw file's run adds its day without a
// question. With the book then re-saved by another program nothing binds what was settled to the
// book any more: asked, the operator finds the day missing, and it is added once.
TEST_F(BookWritersTest, ANoteOfOursNamingAnotherRawFileSettlesACutShortSave)
{
    for (const bool resaved : {false, true}) {
        SCOPED_TRACE(resaved ? "the book re-saved by a spreadsheet program" : "the books as our saves left them");
        ASSERT_TRUE(freshBooks());
        QString name;
        ASSERT_NO_FATAL_FAILURE(madeThenKilled("kill=rename:1", name));
        EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
        if (resaved)
            saveWithAnotherProgram(book("回線別"));
        EXPECT_EQ(finish(*start(name, true)),
                  resaved ? (QStringList{QStringLiteral("undecided ") + name + u' ' + book("回線別"), QStringLiteral("result 1")})
                          : QStringList{QStringLiteral("result 1")});
        if (resaved) {
            EXPECT_EQ(finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=yes")})).last(), QStringLiteral("result 1"));
        }
        expectEveryHourOnce();
        expectAllInDat();
    }
}

// The selection book's first sheet is not written when its first pattern is not in use: the record
// names the sheet the raw file wrote. Killed once that book took the raw file, a save from a second
// program folder settles it from that sheet ("held"), and with the book then saved by another
// program the record alone tells the raw file's next run that the book holds it.
TEST_F(BookWritersTest, TheRecordNamesTheSheetTheRawFileWrote)
{
    header.set(1129, 1);
    header.set(1130, 1);     // selection transfers in use: the transfer and selection books too
    header.set(718 + 2, 1);  // pattern 3 only
    testsupport::TempAppDir other;
    const QString killed = writeRaw({1, {hour(1), hour(2)}}, true);
    killAt(killed, true, "kill=replaced:4");
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(3)}}, false, &other), false, {}, &other)), QStringList{QStringLiteral("result 1")});
    saveWithAnotherProgram(book("選択転送先別"));
    EXPECT_EQ(finish(*start(killed, true)), QStringList{QStringLiteral("result 1")});
    expectEveryHourOnce();
    expectAllInDat();
}

// A full book (over 100 MiB) that took the raw file before a kill, or may have (saved by a
// spreadsheet program since), is not archived by that raw file's next run: the day would stand in
// the archive and again in the new book.
TEST_F(BookWritersTest, AFullBookThatHoldsTheRawFileIsNotArchivedWithIt)
{
    for (const bool resaved : {false, true}) {
        SCOPED_TRACE(resaved ? "re-saved by a spreadsheet program (undecided)" : "its note names the raw file");
        ASSERT_TRUE(freshBooks());
        const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
        killAt(name, true, "kill=replaced:1");
        const QString lineBook = book("回線別");
        if (resaved)
            saveWithAnotherProgram(lineBook);
        QFile::setPermissions(lineBook, QFile::ReadOwner | QFile::WriteOwner);
        QProcess py;  // padded with a stored member beyond the limit
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                      QStringLiteral("import sys,zipfile\n"
                                                                     "with zipfile.ZipFile(sys.argv[1],'a',zipfile.ZIP_STORED) as z:\n"
                                                                     "    z.writestr('pad.bin', b'\\0' * 104857600)\n"),
                                                      lineBook});
        ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
        ASSERT_GT(QFileInfo(lineBook).size(), 104857600);
        EXPECT_EQ(finish(*start(name, true)),
                  resaved ? (QStringList{QStringLiteral("undecided ") + name + u' ' + lineBook, QStringLiteral("result 1")})
                          : QStringList{QStringLiteral("result 1")});
        EXPECT_EQ(QDir(save + s("/001/時集計")).entryList({s("時集計(回線別)_*")}), QStringList()) << "not archived";
        expectEveryHourOnce();
        if (!resaved)
            expectAllInDat();
    }
}

// A kill once the line book took the raw file, then the book deleted before another raw file's run:
// the cut-short save's line goes with the book (the new book holds nothing of it), and the raw
// file's next run adds its day without a question.
TEST_F(BookWritersTest, ABookGoneAfterAKill)
{
    const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
    killAt(name, true, "kill=replaced:1");
    ASSERT_TRUE(QFile::remove(book("回線別")));
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(3)}}, true), true)), QStringList{QStringLiteral("result 1")});
    EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
    expectEveryHourOnce();
    expectAllInDat();
}

// Kills alone never raise a question, whatever book the killed save was replacing: a device's
// first books, the books deleted, kept aside as damaged or archived as full; killed between the
// record's line and the rename or after the rename, in every book kind, with the patterns and trees
// of the raw files changing (a sheet the killed raw file writes is one the save before did not),
// and then another raw file's run (which settles the record) or the record deleted, or both.
class KillsAloneTest : public BookWritersTest {
protected:
    void run(const char *before, const std::function<void()> &arrange)
    {
        const struct {
            const char *kill;
            bool another;       // another raw file's run before the killed one's
            bool deleteRecord;  // then the record deleted
        } kills[] = {
            {"kill=rename:1", false, false}, {"kill=rename:2", true, false},  {"kill=rename:4", false, true},
            {"kill=replaced:4", false, true}, {"kill=rename:6", true, true},  {"kill=replaced:6", true, false},
        };
        for (const auto &k : kills) {
            SCOPED_TRACE(std::string(before) + ", " + k.kill + (k.another ? ", another raw file's run" : "")
                         + (k.deleteRecord ? ", the record deleted" : ""));
            ASSERT_TRUE(freshBooks());
            if (arrange) {
                useEveryBook(5, 1);
                ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true), true)).last(), QStringLiteral("result 1"));
                arrange();
            }
            useEveryBook(7, 2);
            const QString name = writeRaw({2, {hour(2), hour(3)}}, true);
            killAt(name, true, k.kill);
            if (k.another) {
                useEveryBook(5, 1);
                EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
            }
            if (k.deleteRecord)
                QFile::remove(save + QStringLiteral("/001/.books.runs"));
            const QStringList said = finish(*start(name, true));
            EXPECT_EQ(said, QStringList{QStringLiteral("result 1")});
            expectEveryHourOnceInEveryBook();
            expectAllInDat();
        }
    }
    // The raw file before went with its books.
    void forgetTheFirst()
    {
        QFile::remove(save + QStringLiteral("/001/DAT/") + writtenName(written.front().run) + QStringLiteral(".ith"));
        written.erase(written.begin());
    }
    // Every book of the period folder.
    QStringList books() const
    {
        const QDir folder(save + s("/001/時集計"));
        QStringList out;
        for (const QString &name : folder.entryList({QStringLiteral("*.xlsx")}, QDir::Files))
            out << folder.filePath(name);
        return out;
    }
};

TEST_F(KillsAloneTest, KillsAloneRaiseNoQuestion) { run("a device's first books", nullptr); }

TEST_F(KillsAloneTest, KillsAloneAfterTheBooksDeletedRaiseNoQuestion)
{
    run("the books deleted", [&] {
        for (const QString &b : books())
            ASSERT_TRUE(QFile::remove(b));
        forgetTheFirst();
    });
}

TEST_F(KillsAloneTest, KillsAloneAfterTheBooksKeptAsideRaiseNoQuestion)
{
    run("the books damaged (kept aside)", [&] {
        for (const QString &b : books())
            ASSERT_TRUE(testsupport::damageZipEntry(b, QStringLiteral("[Content_Types].xml")));
        forgetTheFirst();
    });
}

TEST_F(KillsAloneTest, KillsAloneAfterAnArchiveRaiseNoQuestion)
{
    run("the line book full (archived)", [&] {
        const QString lineBook = book("回線別");
        QFile::setPermissions(lineBook, QFile::ReadOwner | QFile::WriteOwner);
        QProcess py;  // padded with a stored member beyond the limit
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                      QStringLiteral("import sys,zipfile\n"
                                                                     "with zipfile.ZipFile(sys.argv[1],'a',zipfile.ZIP_STORED) as z:\n"
                                                                     "    z.writestr('pad.bin', b'\\0' * 104857600)\n"),
                                                      lineBook});
        ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
        written.front().lineBookArchived = true;
    });
}

// The record of cut-short saves damaged or deleted: a run killed after its line book's rename, a
// save from a second program folder (its note names the killed raw file held, and so does the
// record), the damage, then the killed raw file's run. With the books as our saves left them the
// note decides and no damage changes the outcome. With the line book saved by a spreadsheet program
// since, the record's line decides: a record that does not read whole tells nothing, and the book is
// left undecided (asked, never a day added twice); the undamaged record says it holds the day.
class DamagedRecordTest : public BookWritersTest {
protected:
    void run(bool resaved);
};

TEST_F(DamagedRecordTest, ADamagedRecordChangesNoOutcome) { run(false); }

TEST_F(DamagedRecordTest, ADamagedRecordBesideAReSavedBookAsks) { run(true); }

void DamagedRecordTest::run(bool resaved)
{
    testsupport::TempAppDir other;
    const QString killed = writeRaw({1, {hour(1), hour(2), hour(3)}}, true);
    killAt(killed, true, "kill=replaced:1");
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(4)}}, false, &other), false, {}, &other)), QStringList{QStringLiteral("result 1")});
    const QString record = save + QStringLiteral("/001/.books.runs");
    QFile in(record);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray text = in.readAll();
    in.close();
    const qsizetype line = text.indexOf(killed.toUtf8());
    ASSERT_GE(line, 0) << text.constData();
    const qsizetype tab = text.indexOf('\t', line);
    const QByteArray saved = app->file(QStringLiteral("saved")).toUtf8(), raw = app->file(QStringLiteral("Work/Auto/") + killed + QStringLiteral(".ith")).toUtf8();
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), save, QString::fromUtf8(saved)}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QString::fromUtf8(raw), QString::fromUtf8(saved) + QStringLiteral(".raw")}), 0);
    const auto changed = [&](qsizetype at, char c) {
        QByteArray t = text;
        t[at] = c;
        return t;
    };
    const auto lineOf = [&] { return text.mid(line, text.indexOf('\n', line) + 1 - line); };
    const struct {
        const char *damage;
        std::optional<QByteArray> to;  // nullopt: deleted
    } cases[] = {
        {"undamaged", text},
        {"deleted", std::nullopt},
        {"emptied", QByteArray()},
        {"cut to 19 bytes", text.left(19)},
        {"cut to 24 bytes", text.left(24)},
        {"a byte of the name changed", changed(line + 2, text[line + 2] == 'x' ? 'y' : 'x')},
        {"a tab changed to a space", changed(tab, ' ')},
        {"the period digit 0 to 1", changed(tab + 1, '1')},
        {"the category digit 0 to 1", changed(tab + 3, '1')},
        {"the state h to n", changed(tab + 5, 'n')},
        {"no final newline", text.chopped(1)},
        {"a line repeated", text + lineOf()},
        {"CRLF", QByteArray(text).replace("\n", "\r\n")},
    };
    ASSERT_EQ(text[tab + 5], 'h') << text.constData();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.damage) + (resaved ? ", the line book saved by a spreadsheet program" : ""));
        ASSERT_TRUE(QDir(save).removeRecursively());
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), QString::fromUtf8(saved), save}), 0);
        QFile::remove(QString::fromUtf8(raw));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(saved) + QStringLiteral(".raw"), QString::fromUtf8(raw)));
        if (resaved)
            saveWithAnotherProgram(book("回線別"));
        if (c.to) {
            QFile out(record);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(*c.to);
        } else {
            ASSERT_TRUE(QFile::remove(record));
        }
        const bool asks = resaved && c.to != text;
        EXPECT_EQ(finish(*start(killed, true)),
                  asks ? (QStringList{QStringLiteral("undecided ") + killed + u' ' + book("回線別"), QStringLiteral("result 1")})
                       : QStringList{QStringLiteral("result 1")});
        expectEveryHourOnce();
        if (asks) {
            EXPECT_EQ(finish(*start(killed, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")})).last(),
                      QStringLiteral("result 1"));
        }
        expectAllInDat();
    }
}

// Many runs in a row killed once the line book has taken their raw file, each with a later one
// before its own next run; long names fill a sheet's note sooner than the collector's. Then every
// raw file runs again: each day is in the books once.
TEST_F(BookWritersTest, ManyKillsAfterTheLineBookThenTheRuns)
{
    const QString tail = u'_' + QString(200, u'x');
    QStringList names;
    for (int run = 1; run <= 6; ++run) {
        names << writeRaw({run, {hour(2 * run), hour(2 * run + 1)}}, true, nullptr, tail);
        auto killed = start(names.last(), true, {QStringLiteral("kill=replaced:1")});
        ASSERT_TRUE(killed->waitForFinished(testsupport::waitBoundMs(120000)));
        ASSERT_EQ(killed->exitStatus(), QProcess::CrashExit) << run;
    }
    for (const QString &name : std::as_const(names))
        EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")}) << name.left(20).toStdString();
    expectEveryHourOnce();
    expectAllInDat();
}

// The books on a drive of their own (a real small tmpfs; DAT lives beside the books), full when the
// raw file moves to DAT, from the work folder on another drive: the run says which file of DAT the
// drive refused and why, the raw file stays in its work folder whole, and DAT holds no part of it.
// With the space back, the next run moves it whole, says nothing and adds nothing twice.
TEST_F(BookWritersTest, AFullBooksDriveDuringTheMoveToDatCutsNothing)
{
    SmallDrive drive(save, "8m");
    if (!drive.why().empty())
        GTEST_SKIP() << drive.why();
    QStringList inDat;  // what DAT holds, hidden files too
    for (const bool collector : {false, true}) {
        SCOPED_TRACE(collector ? "the collector" : "the configuration program");
        std::vector<QDateTime> hours;  // three days: 73 blocks, 1,196,032 bytes
        for (int h = 0; h < 72; ++h)
            hours.push_back(hour(100 * int(collector) + h));
        const QString name = writeRaw({int(collector) + 1, hours}, collector);
        const QString raw = app->file((collector ? QStringLiteral("Work/Auto/") : QStringLiteral("Work/")) + name + QStringLiteral(".ith"));
        auto run = start(name, collector, {QStringLiteral("pause=todat")});
        ASSERT_TRUE(waitForLine(*run, QStringLiteral("paused")));
        const QByteArray whole = readAll(raw);  // its books made, its flags set
        ASSERT_EQ(whole.size(), 73 * 16384);
        ASSERT_TRUE(drive.fill());
        run->write("\n");
        run->waitForBytesWritten(testsupport::waitBoundMs(30000));
        const QString dat = save + QStringLiteral("/001/DAT");
        const QString box = s("集計ファイル作成中にエラーが発生しました。") + (collector ? s("自動集計ソフトを終了します。") : QString())
                            + s("(75)\r\nファイル(") + name + s(".ith)を書き込むことができませんでした。\r\n原因：ディスクの空き容量が足りません。\r\n")
                            + dat + u'/' + name + QStringLiteral(".ith");
        EXPECT_EQ(finish(*run), (QStringList{said(box), QStringLiteral("result 0")}));
        EXPECT_EQ(readAll(raw), whole) << "the raw file stays whole";
        EXPECT_EQ(QDir(dat).entryList(QDir::Files | QDir::Hidden), inDat) << "no part of it in DAT";
        drive.empty();
        EXPECT_EQ(finish(*start(name, collector)), QStringList{QStringLiteral("result 1")});
        EXPECT_FALSE(QFileInfo::exists(raw));
        EXPECT_EQ(readAll(dat + u'/' + name + QStringLiteral(".ith")), whole);
        inDat << name + QStringLiteral(".ith");
        EXPECT_EQ(QDir(dat).entryList(QDir::Files | QDir::Hidden), inDat);
        expectEveryHourOnce();
    }
    expectAllInDat();
}

// The move to DAT across drives killed with its copy whole under a temporary name, and with that
// copy named but the raw file not yet removed: the next run removes the temporary copy, DAT holds
// the raw file whole, and nothing is added twice. The run after the copy was named makes nothing:
// it says so as for a raw file put back after it was made.
TEST_F(BookWritersTest, AMoveToDatKilledHalfWayIsEndedByTheNextRun)
{
    SmallDrive drive(save, "16m");
    if (!drive.why().empty())
        GTEST_SKIP() << drive.why();
    const QString dat = save + QStringLiteral("/001/DAT");
    QStringList inDat;
    int n = 0;
    for (const char *kill : {"kill=copied", "kill=named"}) {
        SCOPED_TRACE(kill);
        ++n;
        const QString name = writeRaw({n, {hour(2 * n), hour(2 * n + 1)}}, true);
        const QString raw = app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith"));
        killAt(name, true, kill);
        const QByteArray whole = readAll(raw);
        ASSERT_EQ(whole.size(), 3 * 16384) << "the raw file is where it was";
        const QStringList left = QDir(dat).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.size(), inDat.size() + 1) << left.join(u' ').toStdString();
        QStringList told{QStringLiteral("result 1")};
        if (std::string(kill) == "kill=named")
            told.prepend(s("notice 集計元のファイル(") + name + s(".ith)は集計済みのため、集計ファイルに追加せずに削除しました。 同じ内容のファイル：")
                         + dat + u'/' + name + QStringLiteral(".ith"));
        EXPECT_EQ(finish(*start(name, true)), told);
        EXPECT_FALSE(QFileInfo::exists(raw));
        EXPECT_EQ(readAll(dat + u'/' + name + QStringLiteral(".ith")), whole);
        inDat << name + QStringLiteral(".ith");
        EXPECT_EQ(QDir(dat).entryList(QDir::Files | QDir::Hidden), inDat) << "no temporary copy left";
        expectEveryHourOnce();
    }
    // Another raw file's run after them: whatever the kills left of the record goes.
    EXPECT_EQ(finish(*start(writeRaw({3, {hour(9)}}, true), true)), QStringList{QStringLiteral("result 1")});
    expectEveryHourOnce();
    expectAllInDat();
}

namespace {

// A record as the program before this one wrote it: a header with its digest, then the lines.
QByteArray recordOfTheFormerFormat(const QByteArray &lines)
{
    return "books.runs\t2\t0\t" + QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex() + '\n' + lines;
}

} // namespace

// The record of cut-short saves put back from a copy, taken from another device or written in the
// older format, or deleted, where the line book was saved by a spreadsheet program after a kill:
// neither the book nor the record can say that the killed raw file is not in the line book, so its
// next run leaves that book undecided (the collector asks nobody) instead of adding the day again.
// Asked in the configuration program, キャンセル leaves the raw file as it was; told "already there",
// every hour is in the books once.
TEST_F(BookWritersTest, ARecordThatLeavesARawFileUnsaidAddsNoDay)
{
    testsupport::TempAppDir other;
    const QString record = save + QStringLiteral("/001/.books.runs");
    const struct {
        const char *what;
        bool beforeTheOtherRun;  // the book re-saved and the record changed before the run from b
        std::function<std::optional<QByteArray>(const QString &killed, const QByteArray &before)> record;
    } cases[] = {
        {"the copy from before the kill put back", false, [](const QString &, const QByteArray &before) { return before; }},
        {"device 002's record put in", false,
         [](const QString &, const QByteArray &) { return recordOfTheFormerFormat("002_20210301000000\t0\t0\th\t1\n"); }},
        {"an older-format record without the killed raw file's line", false,
         [](const QString &, const QByteArray &) { return QByteArray("001_20219999000000\t0\t0\th\t1\n"); }},
        {"the killed raw file's older-format line with another category", false,
         [](const QString &killed, const QByteArray &) { return killed.toUtf8() + "\t0\t1\th\t2\n"; }},
        {"the record deleted before another raw file's run", true,
         [](const QString &, const QByteArray &) { return std::optional<QByteArray>(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(freshBooks());
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, false), false)).last(), QStringLiteral("result 1"));
        const QByteArray before = readAll(record);
        const QString killed = writeRaw({2, {hour(2), hour(3)}}, true);
        killAt(killed, true, "kill=replaced:1");
        const auto damage = [&] {
            saveWithAnotherProgram(book("回線別"));
            if (const std::optional<QByteArray> to = c.record(killed, before))
                ASSERT_TRUE(writeAll(record, *to));
            else
                ASSERT_TRUE(QFile::remove(record));
        };
        if (c.beforeTheOtherRun)
            damage();
        EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, false, &other), false, {}, &other)), QStringList{QStringLiteral("result 1")});
        if (!c.beforeTheOtherRun)
            damage();
        EXPECT_EQ(finish(*start(killed, true)),
                  (QStringList{QStringLiteral("undecided ") + killed + u' ' + book("回線別"), QStringLiteral("result 1")}));
        expectEveryHourOnce();
        // キャンセル (the box's default) leaves the raw file waiting, its line book not made.
        const QStringList cancelled = finish(*start(killed, false, {QStringLiteral("fromauto")}));
        // The book as the spreadsheet program left it; or, saved by ours since, with the record's line gone.
        const char *why = c.beforeTheOtherRun ? "box 集計の中断後に集計の記録(.books.runs)が失われたため、"
                                              : "box 集計ファイルが集計の中断後に他のアプリケーションで保存されたため、";
        EXPECT_EQ(cancelled.filter(s(why)).size(), 1) << cancelled.join(u'|').toStdString();
        EXPECT_EQ(cancelled.last(), QStringLiteral("result 0"));
        const QByteArray flags = readAll(app->file(QStringLiteral("Work/Auto/") + killed + QStringLiteral(".ith"))).mid(18, 2);
        EXPECT_EQ(flags, QByteArray("\x02\x01")) << "the line book still begun, the group book made";
        const QStringList told = finish(*start(killed, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")}));
        EXPECT_EQ(told.filter(QStringLiteral("box")).size(), 1) << told.join(u'|').toStdString();
        EXPECT_EQ(told.last(), QStringLiteral("result 1"));
        expectEveryHourOnce();
        expectAllInDat();
    }
}

// What does say that a book does not hold a raw file, whatever became of the record: a raw file
// whose save never began (its flag), a book that holds no rows (a kill before a device's first line
// book took its name). Added without a question, every hour once.
TEST_F(BookWritersTest, WhatSaysARawFileIsNotInTheBook)
{
    const QString record = save + QStringLiteral("/001/.books.runs");
    {
        SCOPED_TRACE("never begun: the books re-saved by a spreadsheet program and the record deleted");
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, false), false)).last(), QStringLiteral("result 1"));
        saveWithAnotherProgram(book("回線別"));
        saveWithAnotherProgram(book("回線グループ別"));
        ASSERT_TRUE(QFile::remove(record));
        EXPECT_EQ(finish(*start(writeRaw({2, {hour(2)}}, true), true)), QStringList{QStringLiteral("result 1")});
        expectEveryHourOnce();
        expectAllInDat();
    }
    // A new device's raw file killed at `kill`, then the books folder moved as a copy of it would be:
    // each book is another file with the same contents.
    const auto killedThenCopied = [&](const char *kill) {
        EXPECT_TRUE(QDir(save).removeRecursively());
        QDir().mkpath(save);
        written.clear();
        const QString killed = writeRaw({1, {hour(1), hour(2)}}, true);
        killAt(killed, true, kill);
        const QString copy = save + QStringLiteral(".copy");
        EXPECT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), save, copy}), 0);
        EXPECT_TRUE(QDir(save).removeRecursively());
        EXPECT_TRUE(QDir().rename(copy, save));
        return killed;
    };
    {
        SCOPED_TRACE("a device's first line book killed before it took its name, another raw file's run, the first again");
        const QString killed = killedThenCopied("kill=rename:1");
        EXPECT_EQ(finish(*start(writeRaw({2, {hour(3)}}, true), true)), QStringList{QStringLiteral("result 1")});
        EXPECT_EQ(finish(*start(killed, true)), QStringList{QStringLiteral("result 1")});
        expectEveryHourOnce();
        expectAllInDat();
    }
    {
        SCOPED_TRACE("a device's first group book killed before it took its name, the books copied and the templates made by another build");
        const QString killed = killedThenCopied("kill=rename:2");
        // The same parts under other times: another build's template.
        const QString templ = app->file(QStringLiteral("XLFormat/HourLineGroup.xlsx"));
        const QByteArray before = readAll(templ);
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\n"
                                                       "src = zipfile.ZipFile(sys.argv[1]).infolist()\n"
                                                       "z = zipfile.ZipFile(sys.argv[1])\n"
                                                       "parts = [(i.filename, z.read(i.filename)) for i in src]\n"
                                                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as out:\n"
                                                       "    for name, data in parts:\n"
                                                       "        out.writestr(zipfile.ZipInfo(name, (2031, 1, 2, 3, 4, 6)), data)\n"),
                  templ});
        ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
        ASSERT_NE(readAll(templ), before);
        EXPECT_EQ(finish(*start(killed, true)), QStringList{QStringLiteral("result 1")});
        expectEveryHourOnce();
        expectAllInDat();
    }
}

// Killed once the selection, tree or tree-destination book took the raw file; a run from a second
// program folder with another header (another pattern and tree) writes those books, so that the
// sheet the killed raw file wrote is one that save does not write; the record from before the kill
// put back. No spreadsheet program saved a book: the books tell by themselves, on every sheet, and
// the killed raw file's next run asks nothing and adds no hour twice.
TEST_F(BookWritersTest, EverySheetTellsWhetherItHoldsARawFile)
{
    testsupport::TempAppDir other;
    const QString record = save + QStringLiteral("/001/.books.runs");
    for (const char *kill : {"kill=replaced:4", "kill=replaced:5", "kill=replaced:6"}) {
        SCOPED_TRACE(kill);
        ASSERT_TRUE(freshBooks());
        useEveryBook(5, 1);
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, false), false)).last(), QStringLiteral("result 1"));
        const QByteArray before = readAll(record);
        const QString killed = writeRaw({2, {hour(2), hour(3)}}, true);
        killAt(killed, true, kill);
        useEveryBook(7, 2);
        EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, false, &other), false, {}, &other)), QStringList{QStringLiteral("result 1")});
        ASSERT_TRUE(writeAll(record, before));
        EXPECT_EQ(finish(*start(killed, true)), QStringList{QStringLiteral("result 1")});
        expectEveryHourOnceInEveryBook();
        expectAllInDat();
    }
}

// Runs killed in a row once the line book took their raw file, with names long enough that the
// book's note soon cannot name them all; the record as it was after the second kill put back; then
// every raw file runs again. A note that named only its own raw file cannot say the others are not
// there: those left undecided, and answered, no hour is in the books twice.
TEST_F(BookWritersTest, ANoteThatCouldNotNameThemAllAndAnOlderRecord)
{
    const QString tail = u'_' + QString(200, u'x');
    const QString record = save + QStringLiteral("/001/.books.runs");
    QStringList names;
    QByteArray afterTheSecond;
    for (int run = 1; run <= 6; ++run) {
        names << writeRaw({run, {hour(2 * run), hour(2 * run + 1)}}, true, nullptr, tail);
        killAt(names.last(), true, "kill=replaced:1");
        if (run == 2)
            afterTheSecond = readAll(record);
    }
    ASSERT_TRUE(writeAll(record, afterTheSecond));
    QStringList undecided;
    for (const QString &name : std::as_const(names)) {
        const QStringList said = finish(*start(name, true));
        EXPECT_EQ(said.last(), QStringLiteral("result 1"));
        EXPECT_EQ(said.filter(QStringLiteral("box")), QStringList());
        if (!said.filter(QStringLiteral("undecided")).isEmpty())
            undecided << name;
    }
    expectEveryHourOnce();
    EXPECT_FALSE(undecided.isEmpty());
    // The books are as our saves left them: the record's line that would tell is missing, or names
    // the book as it was before the saves since replaced it.
    for (const QString &name : std::as_const(undecided)) {
        const QStringList told = finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")}));
        EXPECT_EQ(told.filter(s("box 集計の中断後に集計の記録(.books.runs)が失われたため、")).size()
                      + told.filter(s("box 集計の中断後に集計ファイルが別のファイルに置き換えられたため、")).size(),
                  1)
            << told.join(u'|').toStdString();
        EXPECT_EQ(told.last(), QStringLiteral("result 1"));
    }
    expectEveryHourOnce();
    expectAllInDat();
}

// A raw file put back into Work or Work/Auto after it was made, copied back from DAT with its made
// flags cleared or restored from a copy taken before its run, is not made again: its run says so
// (the configuration program in a box, the collector in its log) and removes it; DAT and the books
// stay as they were.
TEST_F(BookWritersTest, ARawFilePutBackAfterItWasMadeIsNotMadeAgain)
{
    const QString dat = save + QStringLiteral("/001/DAT");
    int n = 0;
    for (const bool collector : {false, true}) {
        for (const bool fromDat : {true, false}) {
            SCOPED_TRACE(std::string(collector ? "Work/Auto" : "Work") + (fromDat ? ", copied back from DAT" : ", restored from a copy"));
            ++n;
            const QString name = writeRaw({n, {hour(3 * n), hour(3 * n + 1)}}, collector);
            const QString raw = app->file((collector ? QStringLiteral("Work/Auto/") : QStringLiteral("Work/")) + name + QStringLiteral(".ith"));
            const QByteArray before = readAll(raw);
            ASSERT_EQ(finish(*start(name, collector)).last(), QStringLiteral("result 1"));
            const QString inDat = dat + u'/' + name + QStringLiteral(".ith");
            const QByteArray made = readAll(inDat);
            ASSERT_EQ(made.size(), before.size());
            QByteArray back = fromDat ? made : before;
            if (fromDat)
                back.replace(18, 6, QByteArray(6, '\0'));
            ASSERT_NO_FATAL_FAILURE(expectPutBackNotMadeAgain(name, collector, raw, back, inDat));
            EXPECT_EQ(readAll(inDat), made);
            expectEveryHourOnce();
        }
    }
    expectAllInDat();
}

// DAT holding another file under the raw file's name (here a copy cut short, as an earlier build
// left one when the books drive was full) is never taken for the raw file: the raw file goes into
// DAT beside it under another name, nothing is added twice, and the operator is told both names.
TEST_F(BookWritersTest, ADifferentFileOfTheNameInDatIsKeptBesideTheRawFile)
{
    const QString dat = save + QStringLiteral("/001/DAT");
    int n = 0;
    for (const bool collector : {false, true}) {
        SCOPED_TRACE(collector ? "the collector" : "the configuration program");
        ++n;
        const QString name = writeRaw({n, {hour(3 * n), hour(3 * n + 1), hour(3 * n + 2)}}, collector);
        const QString raw = app->file((collector ? QStringLiteral("Work/Auto/") : QStringLiteral("Work/")) + name + QStringLiteral(".ith"));
        ASSERT_EQ(finish(*start(name, collector)).last(), QStringLiteral("result 1"));
        // The raw file made, whole in its work folder; DAT's copy cut short.
        const QString inDat = dat + u'/' + name + QStringLiteral(".ith");
        const QByteArray whole = readAll(inDat);
        ASSERT_TRUE(writeAll(raw, whole));
        ASSERT_TRUE(writeAll(inDat, whole.left(2 * 16384 + 4096)));
        const QString kept = dat + u'/' + name + QStringLiteral("(2).ith");
        const QString notice = s("集計元のファイル(") + name + s(".ith)と同じ名前で内容の異なるファイルがあったため、集計元のファイルを別の名前で残しました。");
        QStringList want{QStringLiteral("notice ") + notice + s(" 同じ名前のファイル：") + inDat + s(" 集計元のファイル：") + kept,
                         QStringLiteral("result 1")};
        if (!collector)
            want.prepend(said(QString(notice).replace(s("ため、"), s("ため、\r\n")) + s("\r\n同じ名前のファイル：") + inDat
                              + s("\r\n集計元のファイル：") + kept));
        EXPECT_EQ(finish(*start(name, collector)), want);
        EXPECT_FALSE(QFileInfo::exists(raw));
        EXPECT_EQ(readAll(inDat), whole.left(2 * 16384 + 4096)) << "DAT's file untouched";
        EXPECT_EQ(readAll(kept), whole);
        expectEveryHourOnce();
    }
}

// The line book saved by a spreadsheet program after a kill, the record deleted: the configuration
// program asks; while the box is open the book is saved again. The answer was for the book as it
// was: the run asks again, saying that the book changed since, and counts only that answer.
TEST_F(BookWritersTest, ABookChangedWhileAskedIsAskedAgain)
{
    const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
    killAt(name, true, "kill=replaced:1");
    saveWithAnotherProgram(book("回線別"));
    ASSERT_TRUE(QFile::remove(save + QStringLiteral("/001/.books.runs")));
    const QStringList said =
        finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no"), QStringLiteral("change=") + book("回線別")}));
    const QStringList boxes = said.filter(QStringLiteral("box "));
    ASSERT_EQ(boxes.size(), 2) << said.join(u'|').toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("changed")));
    EXPECT_FALSE(boxes[0].contains(s("変更された"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(s("box 前回の確認の後に集計ファイルが変更されたため、もう一度確認します。"))) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(s("他のアプリケーションで保存されたため"))) << boxes[1].toStdString();
    EXPECT_EQ(said.last(), QStringLiteral("result 1"));
    expectEveryHourOnce();
    expectAllInDat();
}

// A raw file that takes the name of another one DAT holds (a download named after the PC's clock
// was set back), killed once its line book took it, another raw file's run, then its own again: a
// name in DAT tells nothing of the bytes. The day is in every book once, and the raw file goes into
// DAT beside the other file of its name. Both roads: Work and Work/Auto.
TEST_F(BookWritersTest, ANameInDatDecidesNothing)
{
    for (const bool collector : {false, true}) {
        SCOPED_TRACE(collector ? "Work/Auto" : "Work");
        ASSERT_TRUE(freshBooks());
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, collector), collector)).last(), QStringLiteral("result 1"));
        const QString taken = writeRaw({2, {hour(2), hour(3)}}, collector);
        ASSERT_EQ(finish(*start(taken, collector)).last(), QStringLiteral("result 1"));
        const QString again = writeRaw({3, {hour(4), hour(5)}}, collector, nullptr, {}, taken);
        killAt(again, collector, "kill=replaced:1");
        EXPECT_EQ(finish(*start(writeRaw({4, {hour(6)}}, collector), collector)), QStringList{QStringLiteral("result 1")});
        const QStringList said = finish(*start(again, collector));
        EXPECT_EQ(said.filter(QStringLiteral("undecided")), QStringList());
        EXPECT_EQ(said.last(), QStringLiteral("result 1"));
        expectEveryHourOnce();
        EXPECT_TRUE(QFileInfo::exists(save + QStringLiteral("/001/DAT/") + taken + QStringLiteral("(2).ith")));
        expectAllInDat();
    }
}

// A record put back from a copy after another kill: its "not in the book" line spoke of the book as
// it was then. With the line book since re-saved by a spreadsheet program nothing tells: the raw
// file is left undecided, never added twice.
TEST_F(BookWritersTest, ANotInLineSpeaksOnlyOfTheBookItWasSettledOn)
{
    const QString record = save + QStringLiteral("/001/.books.runs");
    QString name;
    ASSERT_NO_FATAL_FAILURE(madeThenKilled("kill=rename:1", name));
    EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
    const QByteArray copy = readAll(record);
    ASSERT_TRUE(copy.contains("\tn\t")) << copy.constData();
    killAt(name, true, "kill=replaced:1");
    ASSERT_TRUE(writeAll(record, copy));
    saveWithAnotherProgram(book("回線別"));
    EXPECT_EQ(finish(*start(name, true)), (QStringList{QStringLiteral("undecided ") + name + u' ' + book("回線別"), QStringLiteral("result 1")}));
    expectEveryHourOnce();
    const QStringList told = finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")}));
    EXPECT_EQ(told.filter(s("box 集計ファイルが集計の中断後に他のアプリケーションで保存されたため、")).size(), 1) << told.join(u'|').toStdString();
    EXPECT_EQ(told.last(), QStringLiteral("result 1"));
    expectEveryHourOnce();
    expectAllInDat();
}

// A made flag of 0 says that no save of ours began only where nothing says otherwise: builds before
// the begun flag set 1 after the save, and a flag set back by hand proves nothing. The line book
// took the raw file before a kill, the flag then 0: its note names the raw file (held), or, the book
// re-saved by a spreadsheet program, the record's line keeps it from being added twice (asked).
TEST_F(BookWritersTest, AFlagOfZeroIsOutweighedByANoteOrALine)
{
    for (const bool resaved : {false, true}) {
        SCOPED_TRACE(resaved ? "the line book re-saved: the line tells" : "the note names the raw file");
        ASSERT_TRUE(freshBooks());
        QString name;
        ASSERT_NO_FATAL_FAILURE(madeThenKilled("kill=replaced:1", name));
        const QString raw = app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith"));
        QByteArray bytes = readAll(raw);
        ASSERT_EQ(bytes.mid(18, 2), QByteArray("\x02\x00", 2));
        bytes[18] = 0;
        ASSERT_TRUE(writeAll(raw, bytes));
        if (resaved)
            saveWithAnotherProgram(book("回線別"));
        EXPECT_EQ(finish(*start(name, true)),
                  resaved ? (QStringList{QStringLiteral("undecided ") + name + u' ' + book("回線別"), QStringLiteral("result 1")})
                          : QStringList{QStringLiteral("result 1")});
        expectEveryHourOnce();
        if (resaved) {
            EXPECT_EQ(finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")})).last(), QStringLiteral("result 1"));
        }
        expectEveryHourOnce();
        expectAllInDat();
    }
}

// A spreadsheet program deletes the period rows of the line book's first sheet only, after a kill
// once that book took the raw file: the other sheets the raw file writes still hold its rows, so
// the book is no book without rows. Left undecided, never added twice.
TEST_F(BookWritersTest, OneEmptiedSheetIsNoBookWithoutRows)
{
    QString name;
    ASSERT_NO_FATAL_FAILURE(madeThenKilled("kill=replaced:1", name));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import os, sys, openpyxl\n"
                                                   "p = sys.argv[1]\n"
                                                   "wb = openpyxl.load_workbook(p)\n"
                                                   "ws = wb.worksheets[0]\n"
                                                   "total = next(r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value == '計')\n"
                                                   "ws.delete_rows(6, total - 6)\n"
                                                   "wb.save(p + '.saved')\n"
                                                   "os.replace(p + '.saved', p)\n"),
              book("回線別")});
    ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    EXPECT_EQ(finish(*start(name, true)), (QStringList{QStringLiteral("undecided ") + name + u' ' + book("回線別"), QStringLiteral("result 1")}));
    expectEveryHourOnce();
    EXPECT_EQ(finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")})).last(), QStringLiteral("result 1"));
    expectEveryHourOnce();
    expectAllInDat();
}

namespace {

// The notes of every sheet of a book as a build before this one wrote them: raw files named by
// name alone, nothing listed as absent, and "whole" said of any note that fitted. Written by the
// workbook layer, as such a save left the book.
void toEarlierBuildNotes(const QString &path)
{
    auto opened = platform::Workbook::open(path);
    ASSERT_TRUE(bool(opened)) << path.toStdString();
    platform::Workbook &book = *opened.value();
    for (int i = 1; i <= book.sheetCount(); ++i) {
        platform::Worksheet *sheet = book.sheet(i);
        QJsonObject note = QJsonDocument::fromJson(sheet->note()).object();
        if (!note.contains(QStringLiteral("taken")))
            continue;
        for (const char *key : {"taken", "held", "undecided"}) {
            QJsonArray names;
            for (const QJsonValue &v : note.value(QLatin1String(key)).toArray())
                names.append(v.toString().section(u'#', 0, 0));
            if (note.contains(QLatin1String(key)))
                note.insert(QLatin1String(key), names);
        }
        if (note.contains(QStringLiteral("complete")))
            note.insert(QStringLiteral("whole"), true);
        note.remove(QStringLiteral("complete"));
        note.remove(QStringLiteral("absent"));
        sheet->setNote(QJsonDocument(note).toJson(QJsonDocument::Compact));
        sheet->setText(1, 1, sheet->cell(1, 1).text);  // the same title: the sheet is written again
        sheet->finish();
    }
    ASSERT_TRUE(bool(book.saveReadOnly(path)));
}

} // namespace

// A note of an earlier build said "whole" of any note that fitted, knowing or not: here one written
// over a book a spreadsheet program had saved after a kill, the record then deleted. It is not
// taken as knowing every raw file the book holds: the killed raw file is asked about, not added again.
TEST_F(BookWritersTest, AnEarlierBuildsWholeNoteIsNotBelieved)
{
    const QString record = save + QStringLiteral("/001/.books.runs");
    QString name;
    ASSERT_NO_FATAL_FAILURE(madeThenKilled("kill=replaced:1", name));
    saveWithAnotherProgram(book("回線別"));
    ASSERT_TRUE(QFile::remove(record));
    EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
    toEarlierBuildNotes(book("回線別"));
    QFile::remove(record);
    EXPECT_EQ(finish(*start(name, true)), (QStringList{QStringLiteral("undecided ") + name + u' ' + book("回線別"), QStringLiteral("result 1")}));
    expectEveryHourOnce();
    EXPECT_EQ(finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=no")})).last(), QStringLiteral("result 1"));
    expectEveryHourOnce();
    expectAllInDat();
}

// A kill before the line book's rename where the book's note is not complete (a spreadsheet
// program saved the book before the run it was written by), then another raw file's run, then the
// killed one's: the book was the very file the save began on when the other run settled the line,
// and that run's save added only its own rows. No question.
TEST_F(BookWritersTest, AKillBeforeTheRenameSettledOnTheVeryFile)
{
    ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true), true)).last(), QStringLiteral("result 1"));
    saveWithAnotherProgram(book("回線別"));
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(2)}}, true), true)), QStringList{QStringLiteral("result 1")});
    const QString name = writeRaw({3, {hour(3), hour(4)}}, true);
    killAt(name, true, "kill=rename:1");
    EXPECT_EQ(finish(*start(writeRaw({4, {hour(5)}}, true), true)), QStringList{QStringLiteral("result 1")});
    EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
    expectEveryHourOnce();
    expectAllInDat();
}

// A kill before the line book's rename, then the books folder copied (every book another file: no
// stamp tells), on books whose notes are complete: made by runs of ours, or made anew after the
// books were kept aside as damaged. The complete note decides, on the raw file's own run and on
// another raw file's run before it. No question.
TEST_F(BookWritersTest, ACompleteNoteDecidesWhereNoStampCan)
{
    for (const bool keptAside : {false, true}) {
        for (const bool anotherFirst : {false, true}) {
            SCOPED_TRACE(std::string(keptAside ? "books kept aside and made anew" : "books of our runs")
                         + (anotherFirst ? ", another raw file's run first" : ""));
            ASSERT_TRUE(freshBooks());
            ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true), true)).last(), QStringLiteral("result 1"));
            if (keptAside) {
                for (const char *b : {"回線別", "回線グループ別"})
                    ASSERT_TRUE(testsupport::damageZipEntry(book(b), QStringLiteral("[Content_Types].xml")));
                QFile::remove(save + QStringLiteral("/001/DAT/") + writtenName(1) + QStringLiteral(".ith"));
                written.clear();
                ASSERT_EQ(finish(*start(writeRaw({5, {hour(9)}}, true), true)).last(), QStringLiteral("result 1"));
            }
            const QString name = writeRaw({2, {hour(2), hour(3)}}, true);
            killAt(name, true, "kill=rename:1");
            const QString copy = save + QStringLiteral(".copy");
            ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), save, copy}), 0);
            ASSERT_TRUE(QDir(save).removeRecursively());
            ASSERT_TRUE(QDir().rename(copy, save));
            if (anotherFirst) {
                EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
            }
            EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
            expectEveryHourOnce();
            expectAllInDat();
        }
    }
}

// A kill once the line book took the raw file, another raw file's run (the record's line settled
// "in the book"), the book then saved by a spreadsheet program, and a third raw file's run: the
// record's line carries on into the book's note as held, not undecided. No question.
TEST_F(BookWritersTest, AnInLineIsCarriedIntoTheNoteAsHeld)
{
    QString name;
    ASSERT_NO_FATAL_FAILURE(madeThenKilled("kill=replaced:1", name));
    EXPECT_EQ(finish(*start(writeRaw({3, {hour(4)}}, true), true)), QStringList{QStringLiteral("result 1")});
    saveWithAnotherProgram(book("回線別"));
    EXPECT_EQ(finish(*start(writeRaw({4, {hour(5)}}, true), true)), QStringList{QStringLiteral("result 1")});
    EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
    expectEveryHourOnce();
    expectAllInDat();
}

// A kill once a device's first line book took the raw file; the book then full, archived by another
// raw file's run: the fresh book's note carries what the archived one held. The killed raw file's
// rows stay in the archive only.
TEST_F(BookWritersTest, AnArchivedBooksNoteGoesOnInTheFreshBook)
{
    const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
    killAt(name, true, "kill=replaced:1");
    const QString lineBook = book("回線別");
    QFile::setPermissions(lineBook, QFile::ReadOwner | QFile::WriteOwner);
    QProcess py;  // padded with a stored member beyond the limit
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                  QStringLiteral("import sys,zipfile\n"
                                                                 "with zipfile.ZipFile(sys.argv[1],'a',zipfile.ZIP_STORED) as z:\n"
                                                                 "    z.writestr('pad.bin', b'\\0' * 104857600)\n"),
                                                  lineBook});
    ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    EXPECT_EQ(finish(*start(writeRaw({2, {hour(3)}}, true), true)), QStringList{QStringLiteral("result 1")});
    ASSERT_EQ(QDir(save + s("/001/時集計")).entryList({s("時集計(回線別)_*")}).size(), 1) << "archived";
    EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
    written.front().lineBookArchived = true;
    expectEveryHourOnce();
    expectAllInDat();
}

// A run of an earlier build killed before its line book's rename, on books that hold rows: its
// record (version 2) names the save without the book's stamp, and its notes do not say whether they
// knew every raw file pending. Nothing binds the line to the book: the run asks, saying why, and
// never that the record was lost.
TEST_F(BookWritersTest, AKillOfAnEarlierBuildBeforeItsRenameIsAskedWithItsCause)
{
    const QString record = save + QStringLiteral("/001/.books.runs");
    ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true), true)).last(), QStringLiteral("result 1"));
    toEarlierBuildNotes(book("回線別"));
    toEarlierBuildNotes(book("回線グループ別"));
    const QString name = writeRaw({2, {hour(2), hour(3)}}, true);
    ASSERT_NO_FATAL_FAILURE(setLineBookFlag(name, 2));
    ASSERT_TRUE(writeAll(record, recordOfTheFormerFormat(name.toUtf8() + "\t0\t0\ts\t1\n")));
    EXPECT_EQ(finish(*start(name, true)), (QStringList{QStringLiteral("undecided ") + name + u' ' + book("回線別"), QStringLiteral("result 1")}));
    const QStringList told = finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=yes")}));
    EXPECT_EQ(told.filter(s("box 以前のバージョンのプログラムで集計が中断されたため、")).size(), 1) << told.join(u'|').toStdString();
    EXPECT_EQ(told.filter(s("失われた")), QStringList());
    EXPECT_EQ(told.last(), QStringLiteral("result 1"));
    expectEveryHourOnce();
    expectAllInDat();
}

// A kill after the raw file's move to DAT leaves its lines in the record. The next run, one that
// saves no book (a raw file without records), can tell that DAT holds that raw file: the lines go
// from the record on disk.
TEST_F(BookWritersTest, WhatAKillAfterTheMoveLeftGoesWithTheNextRun)
{
    const QString record = save + QStringLiteral("/001/.books.runs");
    const QString name = writeRaw({1, {hour(1), hour(2)}}, true);
    killAt(name, true, "kill=indat");
    ASSERT_TRUE(readAll(record).contains(name.toUtf8()));
    const QString empty = writeRaw({2, {}}, true);
    written.pop_back();
    EXPECT_EQ(finish(*start(empty, true)), QStringList{QStringLiteral("result 1")});
    const auto lines = tally::TotalClass::parseBookRuns(readAll(record));
    ASSERT_TRUE(lines.has_value());
    EXPECT_TRUE(lines->isEmpty()) << readAll(record).constData();
    expectEveryHourOnce();
}

// Books whose notes an earlier build wrote, naming raw files by name alone; one of those raw files
// a download named after a PC clock set back, made and in DAT. A raw file of that name with other
// bytes, never begun: the name in the notes speaks of the file DAT holds, not of it. Its hours are
// added to the books once, and it goes into DAT beside the other under a kept name. Both roads.
TEST_F(BookWritersTest, AnEarlierBuildsNameAloneIsNotARawFileOfOtherBytes)
{
    const QString dat = save + QStringLiteral("/001/DAT");
    for (const bool collector : {false, true}) {
        SCOPED_TRACE(collector ? "Work/Auto" : "Work");
        ASSERT_TRUE(freshBooks());
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, collector), collector)).last(), QStringLiteral("result 1"));
        const QString name = QStringLiteral("001_20260104120000");
        ASSERT_EQ(finish(*start(writeRaw({2, {hour(2), hour(3)}}, collector, nullptr, {}, name), collector)).last(), QStringLiteral("result 1"));
        toEarlierBuildNotes(book("回線別"));
        toEarlierBuildNotes(book("回線グループ別"));
        writeRaw({3, {hour(4), hour(5), hour(6)}}, collector, nullptr, {}, name);
        const QStringList said = finish(*start(name, collector));
        EXPECT_EQ(said.filter(QStringLiteral("undecided")), QStringList());
        EXPECT_EQ(said.filter(QStringLiteral("box")).size(), collector ? 0 : 1) << said.join(u'|').toStdString();
        EXPECT_EQ(said.filter(QStringLiteral("notice")).size(), 1) << said.join(u'|').toStdString();
        EXPECT_EQ(said.last(), QStringLiteral("result 1"));
        expectEveryHourOnce();
        EXPECT_TRUE(QFileInfo::exists(dat + u'/' + name + QStringLiteral("(2).ith")));
        expectAllInDat();
    }
}

// DAT holds a raw file only under a kept name, the file of its own name removed since; the raw file
// put back into Work or Work/Auto with its flags cleared or left begun, after another raw file's
// run: its tally is found under the kept name, it is not made again, and the run says so.
TEST_F(BookWritersTest, AKeptNameCountsAfterAGap)
{
    const QString dat = save + QStringLiteral("/001/DAT");
    for (const bool collector : {false, true}) {
        SCOPED_TRACE(collector ? "Work/Auto, flags begun" : "Work, flags cleared");
        ASSERT_TRUE(freshBooks());
        const QString name = writeRaw({1, {hour(1)}}, collector);
        ASSERT_EQ(finish(*start(name, collector)).last(), QStringLiteral("result 1"));
        writeRaw({2, {hour(2), hour(3)}}, collector, nullptr, {}, name);
        ASSERT_EQ(finish(*start(name, collector)).last(), QStringLiteral("result 1"));
        const QString kept = dat + u'/' + name + QStringLiteral("(2).ith");
        ASSERT_TRUE(QFileInfo::exists(kept));
        ASSERT_EQ(finish(*start(writeRaw({3, {hour(4)}}, collector), collector)).last(), QStringLiteral("result 1"));
        ASSERT_TRUE(QFile::remove(dat + u'/' + name + QStringLiteral(".ith")));
        QByteArray back = readAll(kept);
        back.replace(18, 6, collector ? QByteArray("\x02\x02\0\0\0\0", 6) : QByteArray(6, '\0'));
        const QString raw = app->file((collector ? QStringLiteral("Work/Auto/") : QStringLiteral("Work/")) + name + QStringLiteral(".ith"));
        ASSERT_NO_FATAL_FAILURE(expectPutBackNotMadeAgain(name, collector, raw, back, kept));
        expectEveryHourOnce();
    }
}

// A raw file killed once its line book took it, then renamed in its work folder (the same bytes and
// flags), or its bytes copied under another name into the configuration program's work folder: the
// books' notes and the record speak of its tally, whatever name it has. Made under the other name
// nothing is added twice and nothing is asked; the raw file of the first name, where it is still
// there, is found in the books too; no line of that tally stays in the record.
TEST_F(BookWritersTest, TheSameBytesUnderAnotherNameAreKnownByTheirTally)
{
    const QString other = QStringLiteral("001_20260104120000");
    for (const bool copied : {false, true}) {
        SCOPED_TRACE(copied ? "copied under another name" : "renamed");
        ASSERT_TRUE(freshBooks());
        QString name;
        ASSERT_NO_FATAL_FAILURE(madeThenKilled("kill=replaced:1", name));
        const QString raw = app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith"));
        if (copied)
            ASSERT_TRUE(QFile::copy(raw, app->file(QStringLiteral("Work/") + other + QStringLiteral(".ith"))));
        else
            ASSERT_TRUE(QFile::rename(raw, app->file(QStringLiteral("Work/Auto/") + other + QStringLiteral(".ith"))));
        EXPECT_EQ(finish(*start(other, !copied)), QStringList{QStringLiteral("result 1")});
        expectEveryHourOnce();
        if (copied) {
            EXPECT_EQ(finish(*start(name, true)), QStringList{QStringLiteral("result 1")});
            expectEveryHourOnce();
            // The same bytes twice in DAT: the copy's file goes, for the count below.
            ASSERT_TRUE(QFile::remove(save + QStringLiteral("/001/DAT/") + other + QStringLiteral(".ith")));
        }
        const auto lines = tally::TotalClass::parseBookRuns(readAll(save + QStringLiteral("/001/.books.runs")));
        ASSERT_TRUE(lines.has_value());
        EXPECT_TRUE(lines->isEmpty()) << readAll(save + QStringLiteral("/001/.books.runs")).constData();
        expectAllInDat();
    }
}

// A run of an earlier build cut short before its line book's rename, on books with rows (its flag
// 2, or 0 from the builds before the begun flag): the question names that cause also where another
// raw file was made after the collector's run that left it undecided, or before it.
TEST_F(BookWritersTest, AQuestionsCauseStaysAfterLaterRuns)
{
    const QString record = save + QStringLiteral("/001/.books.runs");
    const struct {
        const char *what;
        char flag;
        bool anotherFirst;
    } cases[] = {
        {"flag 2, another raw file after the collector's run", 2, false},
        {"flag 0, another raw file after the collector's run", 0, false},
        {"flag 2, another raw file before the collector's run", 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(freshBooks());
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true), true)).last(), QStringLiteral("result 1"));
        toEarlierBuildNotes(book("回線別"));
        toEarlierBuildNotes(book("回線グループ別"));
        const QString name = writeRaw({2, {hour(2), hour(3)}}, true);
        ASSERT_NO_FATAL_FAILURE(setLineBookFlag(name, c.flag));
        // The builds before the begun flag wrote lines only, those after it the format before.
        const QByteArray line = name.toUtf8() + "\t0\t0\ts\t1\n";
        ASSERT_TRUE(writeAll(record, c.flag == 2 ? recordOfTheFormerFormat(line) : line));
        const auto another = [&](int run, int at) {
            EXPECT_EQ(finish(*start(writeRaw({run, {hour(at)}}, true), true)), QStringList{QStringLiteral("result 1")});
        };
        if (c.anotherFirst)
            another(3, 4);
        EXPECT_EQ(finish(*start(name, true)), (QStringList{QStringLiteral("undecided ") + name + u' ' + book("回線別"), QStringLiteral("result 1")}));
        another(4, 5);
        const QStringList told = finish(*start(name, false, {QStringLiteral("fromauto"), QStringLiteral("answer=yes")}));
        EXPECT_EQ(told.filter(QStringLiteral("box")).size(), 1) << told.join(u'|').toStdString();
        EXPECT_EQ(told.filter(s("box 以前のバージョンのプログラムで集計が中断されたため、")).size(), 1) << told.join(u'|').toStdString();
        EXPECT_EQ(told.last(), QStringLiteral("result 1"));
        expectEveryHourOnce();
        expectAllInDat();
    }
}
