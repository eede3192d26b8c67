#pragma once

// The books of one device written by real tally runs (tallywriter processes), stopped or killed
// where a test asks, and read back afterwards: raw files whose every hour is a distinct number in
// every book, so that an hour added twice or lost shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <vector>

#include "TallyFileWriter.h"
#include "platform/workbook/Workbook.h"
#include "support/TestSupport.h"
#include "tally/BookResave.h"
#include "tally/TotalClass.h"

namespace tallytest {

inline QString s(const char *utf8) { return QString::fromUtf8(utf8); }

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A box's text as tallywriter says it, on one line.
inline QString said(const QString &box) { return QStringLiteral("box ") + QString(box).replace(u'\n', u' ').replace(u'\r', u' '); }

// Counter k of line l in record j of raw file `run`: distinct for every line, record and file.
inline double lineValue(int run, int j, int l, int k) { return run * 10000 + l * 1000 + j * 100 + k; }

// One raw file as the books must show it: its number and the hours of its records; the
// selection patterns and trees its header uses (filled in when it is written).
struct Raw {
    int run;
    std::vector<QDateTime> hours;
    std::vector<int> patterns = {}, trees = {};
    bool lineBookArchived = false;  // its rows left the line book (archived with it, or deleted from it)
};

// Selection pattern p's first counter, tree t's first message and tree t's own transfers in record
// j of raw file `run`.
inline double patternValue(int run, int j, int p) { return run * 10000 + j * 100 + 10 + p; }
inline double treeValue(int run, int j, int t) { return run * 10000 + j * 100 + 50 + t; }
inline double treeTransValue(int run, int j, int t) { return run * 10000 + j * 100 + 70 + t; }

// What a book's sheet holds in one column, by the model: line 1's counter 0 (line book, sheet 2),
// lines 1 and 2's counters 11-24 (group book, group 1).
struct Column {
    const char *book;
    int sheet, firstRow, column;
    double (*value)(int run, int j);
};
inline const Column kColumns[] = {
    {"回線別", 2, 6, 4, [](int run, int j) { return lineValue(run, j, 1, 0); }},
    {"回線グループ別", 2, 6, 3,
     [](int run, int j) {
         double sum = 0;
         for (int l : {1, 2})
             for (int k = 11; k <= 24; ++k)
                 sum += lineValue(run, j, l, k);
         return sum;
     }},
};

inline QDateTime hour(int n) { return QDateTime(QDate(2021, 3, 1), QTime(0, 0)).addSecs(3600LL * n); }

class BookWritersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testsupport::TempAppDir::templateDir().isEmpty())
            GTEST_SKIP() << "needs the built program folder (RUD_TEMPLATE_DIR)";
        testsupport::coreApp();
        app = std::make_unique<testsupport::TempAppDir>();
        save = app->file(QStringLiteral("save"));
        QDir().mkpath(save);
        // Lines 1 and 2 in group 1, line 3 in group 2: each raw file makes the line and group books.
        header.line(1, 1, 1);
        header.line(2, 1, 1);
        header.line(3, 1, 2);
    }

    // A raw file of the configuration program (Work) or the collector (Work/Auto), in the program
    // folder `in` (the test's own when null); tail lengthens its name; as: another name (that of
    // another raw file, taken again after the PC's clock was set back).
    QString writeRaw(const Raw &raw, bool collector, testsupport::TempAppDir *in = nullptr, const QString &tail = {}, const QString &as = {})
    {
        std::vector<TallyRecord> records;
        int j = 0;
        for (const QDateTime &start : raw.hours) {
            ++j;
            TallyRecord r;
            r.period(start, start.addSecs(3600));
            for (int l = 1; l <= 3; ++l)
                for (int k = 0; k < 32; ++k)
                    r.line(l, k, qint32(lineValue(raw.run, j, l, k)));
            for (int p = 1; p <= 20; ++p)
                r.counter(896 + 40 * (p - 1), qint32(patternValue(raw.run, j, p)));
            for (int t = 1; t <= 2; ++t) {
                r.counter(t == 1 ? 168 : 532, qint32(treeValue(raw.run, j, t)));
                r.counter(5824 + 4 * (t == 1 ? 18 : 19), qint32(treeTransValue(raw.run, j, t)));
            }
            records.push_back(r);
        }
        const QString name = !as.isEmpty() ? as : QStringLiteral("001_2021%1000000").arg(raw.run, 6, 10, QLatin1Char('0')) + tail;
        const QString folder = collector ? QStringLiteral("Work/Auto/") : QStringLiteral("Work/");
        EXPECT_TRUE(writeTallyFile((in ? in : app.get())->file(folder + name + QStringLiteral(".ith")), header, records));
        Raw kept = raw;
        kept.patterns.clear();
        kept.trees.clear();
        if (header.at(1129) && header.at(1130))
            for (int p = 1; p <= 20; ++p)
                if (header.at(718 + p - 1) == 1)
                    kept.patterns.push_back(p);
        if (header.at(1129) && header.at(1131))
            for (int t = 1; t <= 2; ++t)
                if (header.at(738 + t) == 1)
                    kept.trees.push_back(t);
        written.push_back(kept);
        return name;
    }
    // The header of the raw files written next uses every book: transfers, selection pattern p and
    // tree t (the others off).
    void useEveryBook(int pattern, int tree)
    {
        header.set(1129, 1);
        header.set(1130, 1);
        header.set(1131, 1);
        for (int p = 1; p <= 20; ++p)
            header.set(718 + p - 1, p == pattern);
        for (int t = 1; t <= 2; ++t)
            header.set(738 + t, t == tree);
    }

    // A tally run in a process of its own (tallywriter); extra: its pause and kill points.
    std::unique_ptr<QProcess> start(const QString &name, bool collector, const QStringList &extra = {},
                                    testsupport::TempAppDir *in = nullptr)
    {
        auto p = std::make_unique<QProcess>();
        // Without the sanitizer's quarantine of freed memory a run takes a third of the time: it
        // frees and takes again tens of megabytes per sheet.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
        p->setProcessEnvironment(env);
        QStringList args{(in ? in : app.get())->path(), save, name};
        if (collector)
            args << QStringLiteral("auto");
        p->start(QStringLiteral(TALLYWRITER), args + extra);
        EXPECT_TRUE(p->waitForStarted(testsupport::waitBoundMs(30000)));
        return p;
    }
    // Reads the process's lines until one starts with `wanted` or it ends; whether one did.
    static bool waitForLine(QProcess &p, const QString &wanted, QStringList *lines = nullptr)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < testsupport::waitBoundMs(120000)) {
            while (p.canReadLine()) {
                const QString line = QString::fromUtf8(p.readLine()).trimmed();
                if (lines)
                    *lines << line;
                if (line.startsWith(wanted))
                    return true;
            }
            if (p.state() == QProcess::NotRunning && !p.canReadLine())
                return false;
            p.waitForReadyRead(100);
        }
        return false;
    }
    // The run's lines to its end: what it said.
    static QStringList finish(QProcess &p)
    {
        EXPECT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(testsupport::waitBoundMs(120000)));
        QStringList lines;
        for (const QByteArray &l : p.readAllStandardOutput().split('\n'))
            if (!l.isEmpty())
                lines << QString::fromUtf8(l);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().constData();
        return lines;
    }

    // A run killed where asked.
    // The books folder empty again and no raw file written yet, for the next case of a table.
    bool freshBooks()
    {
        written.clear();
        return QDir(save).removeRecursively() && QDir().mkpath(save);
    }

    void killAt(const QString &name, bool collector, const char *where)
    {
        auto killed = start(name, collector, {QString::fromLatin1(where)});
        ASSERT_TRUE(killed->waitForFinished(testsupport::waitBoundMs(120000)));
        ASSERT_EQ(killed->exitStatus(), QProcess::CrashExit) << "killed at " << where;
    }
    // A first raw file of the collector made, then a second one (two hours) killed where asked:
    // the second's name.
    void madeThenKilled(const char *where, QString &name)
    {
        ASSERT_EQ(finish(*start(writeRaw({1, {hour(1)}}, true), true)).last(), QStringLiteral("result 1"));
        name = writeRaw({2, {hour(2), hour(3)}}, true);
        killAt(name, true, where);
    }
    // The collector's raw file `name` with its line book's flag (0 none, 1 made, 2 begun) set.
    void setLineBookFlag(const QString &name, char flag)
    {
        const QString raw = app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith"));
        QByteArray bytes = readAll(raw);
        bytes[18] = flag;
        ASSERT_TRUE(writeAll(raw, bytes));
    }
    // The raw file `name`, made before, put back as `raw` in its work folder holding `bytes`, where
    // DAT holds its tally as `inDat`: its run says so (the configuration program in a box as well,
    // the collector in its log alone), removes it and leaves the books as they were.
    void expectPutBackNotMadeAgain(const QString &name, bool collector, const QString &raw, const QByteArray &bytes, const QString &inDat)
    {
        ASSERT_TRUE(writeAll(raw, bytes));
        const QByteArray lineBook = readAll(book("回線別")), groupBook = readAll(book("回線グループ別"));
        const QString notice = s("集計元のファイル(") + name + s(".ith)は集計済みのため、集計ファイルに追加せずに削除しました。");
        QStringList want{QStringLiteral("notice ") + notice + s(" 同じ内容のファイル：") + inDat, QStringLiteral("result 1")};
        if (!collector)
            want.prepend(said(notice + s("\r\n同じ内容のファイル：") + inDat));
        EXPECT_EQ(finish(*start(name, collector)), want);
        EXPECT_FALSE(QFileInfo::exists(raw));
        EXPECT_TRUE(readAll(book("回線別")) == lineBook && readAll(book("回線グループ別")) == groupBook) << "the books untouched";
    }
    static void saveWithAnotherProgram(const QString &path)
    {
        ASSERT_EQ(testsupport::saveWithAnotherProgram(path).toStdString(), std::string());
    }
    // The book made larger than a full book (over 100 MiB), padded with a stored member.
    static void padBeyondTheArchiveLimit(const QString &path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                      QStringLiteral("import sys,zipfile\n"
                                                                     "with zipfile.ZipFile(sys.argv[1],'a',zipfile.ZIP_STORED) as z:\n"
                                                                     "    z.writestr('pad.bin', b'\\0' * 104857600)\n"),
                                                      path});
        ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
        ASSERT_GT(QFileInfo(path).size(), 104857600);
    }
    // A spreadsheet program deletes the period rows (from row 6 to the total row) of the book's
    // first `sheets` sheets, every sheet when 0, and saves it.
    static void deletePeriodRows(const QString &path, int sheets)
    {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import os, sys, openpyxl\n"
                                                       "p, n = sys.argv[1], int(sys.argv[2])\n"
                                                       "wb = openpyxl.load_workbook(p)\n"
                                                       "for ws in wb.worksheets[:n] if n else wb.worksheets:\n"
                                                       "    total = next(r for r in range(1, ws.max_row + 1) if ws.cell(r, 1).value == '計')\n"
                                                       "    if total > 6:\n"
                                                       "        ws.delete_rows(6, total - 6)\n"
                                                       "wb.save(p + '.saved')\n"
                                                       "os.replace(p + '.saved', p)\n"),
                  path, QString::number(sheets)});
        ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    }
    static QString writtenName(int run) { return QStringLiteral("001_2021%1000000").arg(run, 6, 10, QLatin1Char('0')); }

    QString book(const char *category) const { return save + s("/001/時集計/時集計(") + s(category) + QStringLiteral(").xlsx"); }

    // The numbers of one column from the first period row down to the total row.
    static std::vector<double> numbers(const QString &path, const Column &c)
    {
        std::vector<double> out;
        auto opened = platform::Workbook::open(path);
        EXPECT_TRUE(bool(opened)) << path.toStdString();
        if (!opened)
            return out;
        platform::Worksheet *sheet = opened.value()->sheet(c.sheet);
        for (int r = c.firstRow; r <= sheet->lastUsedRow(); ++r) {
            if (sheet->cell(r, 1).text == QStringLiteral("計"))
                break;
            out.push_back(sheet->cell(r, c.column).number);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every hour of every raw file written, once, in each book (or in the first `columns` only).
    void expectEveryHourOnce(int columns = 2)
    {
        for (const Column &c : kColumns) {
            if (&c - kColumns >= columns)
                break;
            std::vector<double> want;
            for (const Raw &raw : written)
                if (!(raw.lineBookArchived && &c == kColumns))
                    for (int j = 1; j <= int(raw.hours.size()); ++j)
                        want.push_back(c.value(raw.run, j));
            std::sort(want.begin(), want.end());
            EXPECT_EQ(numbers(book(c.book), c), want) << c.book;
        }
    }
    // The numbers of one column of a sheet from its first period row down to the total row.
    static std::vector<double> columnOf(const QString &path, int sheet, int firstRow, int column)
    {
        return numbers(path, Column{"", sheet, firstRow, column, nullptr});
    }
    // Every hour of every raw file once in the selection, tree and tree-destination books too, in
    // the sheets of the patterns and trees its header uses.
    void expectEveryHourOnceInEveryBook()
    {
        expectEveryHourOnce();
        const struct {
            const char *book;
            int firstRow, column;
            bool tree;
            double (*value)(int run, int j, int n);
        } books[] = {
            {"選択転送先別", 6, 12, false, patternValue},
            {"ツリーメッセージ別", 6, 3, true, treeValue},
            {"ツリー転送先別", 4, 103, true, treeTransValue},
        };
        for (const auto &b : books) {
            for (int n = 1; n <= (b.tree ? 2 : 20); ++n) {
                std::vector<double> want;
                for (const Raw &raw : written) {
                    const std::vector<int> &used = b.tree ? raw.trees : raw.patterns;
                    if (std::find(used.begin(), used.end(), n) != used.end())
                        for (int j = 1; j <= int(raw.hours.size()); ++j)
                            want.push_back(b.value(raw.run, j, n));
                }
                if (want.empty())
                    continue;
                std::sort(want.begin(), want.end());
                EXPECT_EQ(columnOf(book(b.book), n, b.firstRow, b.column), want) << b.book << " sheet " << n;
            }
        }
    }
    // Every raw file in DAT with its two books made, none left in a work folder.
    void expectAllInDat()
    {
        EXPECT_EQ(QDir(app->file(QStringLiteral("Work"))).entryList(QDir::Files), QStringList());
        EXPECT_EQ(QDir(app->file(QStringLiteral("Work/Auto"))).entryList(QDir::Files), QStringList());
        const QStringList dat = QDir(save + QStringLiteral("/001/DAT")).entryList(QDir::Files);
        EXPECT_EQ(dat.size(), qsizetype(written.size()));
        for (const QString &name : dat) {
            QFile f(save + QStringLiteral("/001/DAT/") + name);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray flags = f.read(24).mid(18);
            EXPECT_EQ(flags.left(2), QByteArray("\x01\x01")) << name.toStdString();
            EXPECT_FALSE(flags.contains('\x02')) << name.toStdString();
        }
        // Nothing is pending any more: the record of cut-short saves reads whole and lists none of
        // these raw files (lines put in for others stay: they tell nothing of these).
        QFile record(save + QStringLiteral("/001/.books.runs"));
        if (record.open(QIODevice::ReadOnly)) {
            const auto lines = tally::TotalClass::parseBookRuns(record.readAll());
            ASSERT_TRUE(lines.has_value());
            for (const auto &line : *lines)
                for (const Raw &raw : written)
                    EXPECT_FALSE(line.name.startsWith(writtenName(raw.run))) << line.name.toStdString();
        }
    }

    std::unique_ptr<testsupport::TempAppDir> app;
    QString save;
    TallyHeader header;
    std::vector<Raw> written;
};

} // namespace tallytest
