// The tally run end to end: raw files written here, books built from the templates and read back
// with openpyxl as an independent reader.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <csignal>
#include <iostream>
#include <cstring>
#include <optional>
#include <vector>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TallyFileWriter.h"
#include "platform/workbook/Workbook.h"
#include "support/TestSupport.h"
#include "support/BookRecord.h"
#include "support/FileSizeLimit.h"
#include "support/SmallDrive.h"
#include "support/UnwritableFolder.h"
#include "tally/TotalClass.h"

using namespace tallytest;
using tally::TotalClass;

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

struct Event {
    int state, period, part, maxUnit, nowUnit, maxSheet, nowSheet;
};

// Counters of line l in record j of a run: distinct for every line, record and counter.
qint32 lineValue(int run, int j, int l, int k) { return run * 10000 + l * 1000 + j * 100 + k; }

class TotalClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testsupport::TempAppDir::templateDir().isEmpty())
            GTEST_SKIP() << "needs the built program folder (RUD_TEMPLATE_DIR)";
        testsupport::coreApp();
        app = std::make_unique<testsupport::TempAppDir>();
        save = app->file(QStringLiteral("save"));
        QDir().mkpath(save);
        // Lines 1 and 2 in group 1, line 3 in group 2, line 4 flagged 2 (not in use).
        header.line(1, 1, 1);
        header.line(2, 1, 1);
        header.line(3, 1, 2);
        header.line(4, 2, 3);
        header.name(3072, s("東京"));
        for (int i = 0; i < 6; ++i)
            header.set(2560 + i, quint8(10 + i));
        for (int off : {2566, 2567, 2568, 2569, 2570, 2571, 2572, 2577, 2578})
            header.set(off, 1);
        header.set(2573, 2);
        header.set(2575, 2);
    }

    // One raw file per call: hourly records from the given hours of 2020-05-11 (Monday).
    QString writeHours(int run, std::initializer_list<int> hours, const QString &stamp, const QString &ext = QStringLiteral(".ith"))
    {
        std::vector<QDateTime> starts;
        for (int h : hours)
            starts.emplace_back(QDate(2020, 5, 11), QTime(h, 0));
        return writePeriods(run, starts, 3600, stamp, ext);
    }
    // Daily records of the given days from 2020-05-11 on.
    QString writeDays(int run, std::initializer_list<int> days, const QString &stamp)
    {
        std::vector<QDateTime> starts;
        for (int d : days)
            starts.emplace_back(QDate(2020, 5, 11).addDays(d), QTime(0, 0));
        return writePeriods(run, starts, 24 * 3600, stamp, QStringLiteral(".itd"));
    }
    QString writePeriods(int run, const std::vector<QDateTime> &starts, int seconds, const QString &stamp, const QString &ext)
    {
        std::vector<TallyRecord> records;
        int j = 0;
        for (const QDateTime &start : starts) {
            ++j;
            TallyRecord r;
            r.period(start, start.addSecs(seconds));
            for (int l = 1; l <= 4; ++l)
                for (int k = 0; k < 32; ++k)
                    r.line(l, k, lineValue(run, j, l, k));
            r.counter(128, 30);  // all-lines extra seconds and count
            r.counter(132, 2);
            for (int d : {0, 1, 2})
                for (int i = 0; i < 20; ++i)
                    r.dest(d, i, run * 1000 + d * 100 + i);
            records.push_back(r);
        }
        const QString name = QStringLiteral("001_") + stamp;
        EXPECT_TRUE(writeTallyFile(app->file(QStringLiteral("Work/") + name + ext), header, records));
        return name;
    }

    using Hours = std::vector<std::pair<int, int>>;  // day (0 = 2020-04-01), hour
    static Hours wholeDays(int day, int count)
    {
        Hours out;
        for (int d = day; d < day + count; ++d)
            for (int h = 0; h < 24; ++h)
                out.emplace_back(d, h);
        return out;
    }
    // One raw file a run, named by the run: hourly line records of the given hours.
    QString writeRun(int run, const Hours &hours)
    {
        std::vector<TallyRecord> records;
        for (const auto &[d, h] : hours) {
            TallyRecord r;
            const QDateTime start(QDate(2020, 4, 1).addDays(d), QTime(h, 0));
            r.period(start, start.addSecs(3600));
            for (int l = 1; l <= 4; ++l)
                for (int k = 0; k < 32; ++k)
                    r.line(l, k, lineValue(run, d * 24 + h, l, k));
            records.push_back(r);
        }
        const QString name = QStringLiteral("001_2020060%1000000").arg(run);
        EXPECT_TRUE(writeTallyFile(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith")), header, records));
        return name;
    }

    // Every mode in use: all six books are made.
    void allModesInUse()
    {
        for (int off : {1129, 1130, 1131, 1134})
            header.set(off, 1);
        header.tel(1, QStringLiteral("3012"));
        header.name(3152, s("営業"));
        header.name(3172, s("総務"));  // destination 2: a name, no number
        header.set(739, 1);
        header.name(5552, s("=1+1"));
        header.set(718, 1);
        header.name(5152, s("受付"));
        header.set(10615, 1);
        header.set(10616, 0);
        for (int s2 = 2; s2 < 10; ++s2)
            header.set(10615 + s2, 200);
        header.set(767, 0x1A);
        header.set(10815, 1);
    }

    bool make(const QString &name, bool isAuto = false, bool deleteOld = false)
    {
        QString folder = save;
        return total->MakeTotal(name, folder, isAuto, deleteOld);
    }

    QString book(const char *period, const char *category) const
    {
        return save + QStringLiteral("/001/") + s(period) + u'/' + s(period) + u'(' + s(category) + QStringLiteral(").xlsx");
    }

    // The book as openpyxl reads it; the listed sheets with their cells.
    static QJsonObject read(const QString &path, QStringList positions)
    {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TALLY_TEST_DIR "/readbook.py"), path} + positions);
        EXPECT_TRUE(py.waitForFinished(120000));
        const QByteArray out = py.readAllStandardOutput();
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
        return QJsonDocument::fromJson(out).object();
    }
    static QJsonObject sheet(const QJsonObject &book, int position) { return book[QStringLiteral("sheets")].toArray()[position - 1].toObject(); }
    static QJsonValue cell(const QJsonObject &sheet, const char *ref) { return sheet[QStringLiteral("cells")].toObject()[QString::fromLatin1(ref)]; }

    void record()
    {
        QObject::connect(total.get(), &TotalClass::StatusChange, total.get(),
                         [this](qint32 st, qint32 p, qint32 part, qint16 mu, qint16 nu, qint16 ms, qint16 ns) {
                             events.push_back({st, p, part, mu, nu, ms, ns});
                             if (onEvent)
                                 onEvent(events.back());
                         });
    }
    int count(int state) const { return int(std::count_if(events.begin(), events.end(), [&](const Event &e) { return e.state == state; })); }

    std::unique_ptr<testsupport::TempAppDir> app;
    testsupport::MsgBoxResponder boxes;
    QString save;
    TallyHeader header;
    std::unique_ptr<TotalClass> total = std::make_unique<TotalClass>();
    std::vector<Event> events;
    std::function<void(const Event &)> onEvent;
};

double sumK(int run, int j, std::initializer_list<int> lines, int from, int to)
{
    double s = 0;
    for (int l : lines)
        for (int k = from; k <= to; ++k)
            s += lineValue(run, j, l, k);
    return s;
}

} // namespace

// Two runs append rows 6..5+n, move "計" below them and highlight only the newest rows.
TEST_F(TotalClassTest, TwoRunsAppendAndHighlightOnlyTheNewRows)
{
    record();
    const QString first = writeHours(1, {9, 10}, QStringLiteral("20200511100000"));
    ASSERT_TRUE(make(first));
    EXPECT_TRUE(boxes.asked().isEmpty());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().state, 0);
    // Line book: all lines + lines 1-4 counted (4 non-zero flags); group book: all + 2 groups.
    EXPECT_EQ(events.back().maxSheet, 5 + 3);
    EXPECT_EQ(count(1), 4 + 3) << "line 4 (flag 2) counts in the total but is not written";
    EXPECT_EQ(count(2), 2);
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/001/DAT/") + first + QStringLiteral(".ith")));
    EXPECT_FALSE(QFile::exists(app->file(QStringLiteral("Work/") + first + QStringLiteral(".ith"))));
    EXPECT_EQ(QFile::permissions(book("時集計", "回線別")) & (QFile::WriteOwner | QFile::WriteOther), 0) << "a saved book is read-only";
    EXPECT_FALSE(QFile::exists(book("時集計", "転送先別"))) << "no Trans book without its modes";

    // The rows a run adds look like the template's: every cell a reader sees from the first data
    // row to the total in the font of the template's first data row, columns A and B and the total
    // row included; the new rows light turquoise (#CCFFFF) from A to the last bordered column, and
    // nothing else filled.
    const QString templateFont = sheet(read(app->file(QStringLiteral("XLFormat/HourLine.xlsx")), {QStringLiteral("2")}), 2)[QStringLiteral("fonts")]
                                     .toObject()[QStringLiteral("A6")]
                                     .toString();
    ASSERT_FALSE(templateFont.isEmpty());
    const QRegularExpression address(QStringLiteral("^([A-Z]+)(\\d+)$"));
    const auto looksLikeTheTemplate = [&](const QJsonObject &sh, int total, const char *lastColumn, std::initializer_list<int> highlighted) {
        const QJsonObject fonts = sh[QStringLiteral("fonts")].toObject();
        for (auto it = fonts.begin(); it != fonts.end(); ++it) {
            const int row = address.match(it.key()).captured(2).toInt();
            if (row >= 6 && row <= total) {
                EXPECT_EQ(it.value().toString().toStdString(), templateFont.toStdString()) << it.key().toStdString();
            }
        }
        for (int row = 6; row <= total; ++row) {
            EXPECT_TRUE(fonts.contains(QStringLiteral("A%1").arg(row))) << row;
            EXPECT_TRUE(row == total || fonts.contains(QStringLiteral("B%1").arg(row))) << row << " (B of the total is merged into A)";
        }
        QJsonObject expected, shown;
        for (int row : highlighted)
            for (int c = 1; c <= platform::columnNumber(QString::fromLatin1(lastColumn)); ++c)
                expected[platform::columnLetters(c) + QString::number(row)] = QStringLiteral("CCFFFF");
        const QJsonObject fills = sh[QStringLiteral("fills")].toObject();
        for (auto it = fills.begin(); it != fills.end(); ++it)
            if (address.match(it.key()).captured(2).toInt() >= 6)
                shown[it.key()] = it.value();
        EXPECT_EQ(QJsonDocument(shown).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(expected).toJson(QJsonDocument::Compact).toStdString());
        // Of the period labels and the total only "計" is centred, also where a total stood before.
        QStringList centred;
        for (const auto v : sh[QStringLiteral("centred")].toArray())
            if (address.match(v.toString()).captured(2).toInt() >= 6)
                centred << v.toString();
        EXPECT_EQ(centred.join(u',').toStdString(), QStringLiteral("A%1").arg(total).toStdString());
    };

    QJsonObject b = read(book("時集計", "回線別"), {QStringLiteral("1"), QStringLiteral("2")});
    QJsonObject line1 = sheet(b, 2);
    looksLikeTheTemplate(line1, 8, "CI", {6, 7});
    looksLikeTheTemplate(sheet(b, 1), 8, "CK", {6, 7});
    EXPECT_EQ(cell(line1, "A6").toString(), s("2020年05月11日(月)"));
    EXPECT_EQ(cell(line1, "B6").toString(), s("09時00分～10時00分"));
    EXPECT_EQ(cell(line1, "B7").toString(), s("10時00分～11時00分"));
    EXPECT_EQ(cell(line1, "C6").toDouble(), sumK(1, 1, {1}, 0, 9));
    EXPECT_EQ(cell(line1, "D6").toDouble(), lineValue(1, 1, 1, 0));
    EXPECT_EQ(cell(line1, "N6").toDouble(), sumK(1, 1, {1}, 11, 24));
    EXPECT_EQ(cell(line1, "O6").toDouble(), sumK(1, 1, {1}, 11, 13));
    EXPECT_EQ(cell(line1, "P6").toString(), s("=$O6/$N6"));
    EXPECT_EQ(cell(line1, "W6").toString(), s("----"));
    EXPECT_EQ(cell(line1, "X6").toString(), s("--.-%"));
    EXPECT_EQ(cell(line1, "CH6").toString(), s("3時間05分30秒")) << "k30 = 11130 seconds as a time text";
    EXPECT_EQ(cell(line1, "A8").toString(), s("計"));
    EXPECT_EQ(cell(line1, "C8").toString(), s("=SUM($C6:$C7)"));
    EXPECT_TRUE(line1[QStringLiteral("merged")].toArray().contains(QStringLiteral("A8:B8")));
    EXPECT_EQ(line1[QStringLiteral("filled")].toArray(), (QJsonArray{6, 7}));
    EXPECT_EQ(cell(line1, "AA5").toString(), s("10秒")) << "class headings from the device's units";
    EXPECT_EQ(cell(line1, "AE5").toString(), s("20秒以上"));
    const QJsonObject all = sheet(b, 1);
    EXPECT_EQ(cell(all, "C6").toDouble(), sumK(1, 1, {1, 2, 3}, 0, 9)) << "line 4 (flag 2) stays out of the sums";
    EXPECT_EQ(cell(all, "CJ6").toString(), s("30秒"));
    EXPECT_EQ(sheet(b, 5)[QStringLiteral("state")].toString(), s("hidden"));

    const QJsonObject g = read(book("時集計", "回線グループ別"), {QStringLiteral("2")});
    const QJsonObject g1 = sheet(g, 2);
    EXPECT_EQ(g1[QStringLiteral("name")].toString(), s("回線グループ１　東京"));
    EXPECT_TRUE(g1[QStringLiteral("title")].toString().endsWith(s("（回線グループ１：東京　２回線）")));
    EXPECT_EQ(cell(g1, "C6").toDouble(), sumK(1, 1, {1, 2}, 11, 24));
    looksLikeTheTemplate(g1, 8, "BZ", {6, 7});
    const QJsonObject g3 = sheet(g, 4);
    EXPECT_EQ(g3[QStringLiteral("state")].toString(), s("hidden"));
    EXPECT_TRUE(g3[QStringLiteral("title")].toString().endsWith(s("（回線グループ３：　０回線）")));

    const QString second = writeHours(2, {11, 12}, QStringLiteral("20200511130000"));
    events.clear();
    total = std::make_unique<TotalClass>();
    record();
    ASSERT_TRUE(make(second));
    b = read(book("時集計", "回線別"), {QStringLiteral("2")});
    line1 = sheet(b, 2);
    EXPECT_EQ(cell(line1, "B8").toString(), s("11時00分～12時00分"));
    EXPECT_EQ(cell(line1, "C9").toDouble(), sumK(2, 2, {1}, 0, 9));
    EXPECT_EQ(cell(line1, "P9").toString(), s("=$O9/$N9"));
    EXPECT_EQ(cell(line1, "A10").toString(), s("計"));
    EXPECT_EQ(cell(line1, "C10").toString(), s("=SUM($C6:$C9)"));
    EXPECT_EQ(cell(line1, "DH6").toDouble(), 0);
    EXPECT_EQ(cell(line1, "DH8").toDouble(), 1);
    const QJsonArray merged = line1[QStringLiteral("merged")].toArray();
    EXPECT_TRUE(merged.contains(QStringLiteral("A10:B10")));
    EXPECT_FALSE(merged.contains(QStringLiteral("A8:B8"))) << "the old total cell is unmerged";
    EXPECT_EQ(line1[QStringLiteral("filled")].toArray(), (QJsonArray{8, 9}));
    looksLikeTheTemplate(line1, 10, "CI", {8, 9});
}

// Every line in use: each book's last sheet gets rows too, and the grid its rows were built in
// goes on to the next book.
TEST_F(TotalClassTest, EveryLineInUseFillsEverySheetOfBothBooks)
{
    for (int l = 1; l <= 24; ++l)
        header.line(l, 1, quint8((l - 1) / 6 + 1));
    std::vector<TallyRecord> records;
    for (int j = 1; j <= 2; ++j) {
        TallyRecord r;
        const QDateTime start(QDate(2020, 5, 11), QTime(8 + j, 0));
        r.period(start, start.addSecs(3600));
        for (int l = 1; l <= 24; ++l)
            for (int k = 0; k < 32; ++k)
                r.line(l, k, lineValue(1, j, l, k));
        records.push_back(r);
    }
    const QString name = QStringLiteral("001_20200511110000");
    ASSERT_TRUE(writeTallyFile(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith")), header, records));
    ASSERT_TRUE(make(name));

    const QJsonObject b = read(book("時集計", "回線別"), {QStringLiteral("25")});
    const QJsonObject line24 = sheet(b, 25);
    EXPECT_EQ(cell(line24, "C6").toDouble(), sumK(1, 1, {24}, 0, 9));
    EXPECT_EQ(cell(line24, "C7").toDouble(), sumK(1, 2, {24}, 0, 9));
    const QJsonObject g = read(book("時集計", "回線グループ別"), {QStringLiteral("2"), QStringLiteral("5")});
    EXPECT_EQ(cell(sheet(g, 2), "C6").toDouble(), sumK(1, 1, {1, 2, 3, 4, 5, 6}, 11, 24));
    const QJsonObject g4 = sheet(g, 5);
    EXPECT_EQ(cell(g4, "C6").toDouble(), sumK(1, 1, {19, 20, 21, 22, 23, 24}, 11, 24));
    EXPECT_EQ(cell(g4, "C7").toDouble(), sumK(1, 2, {19, 20, 21, 22, 23, 24}, 11, 24));
    EXPECT_EQ(cell(g4, "A8").toString(), s("計"));
}

// A period that arrives again is folded into one row: keys 10, 11, 11, 12 give three rows.
TEST_F(TotalClassTest, RepeatedPeriodIsFolded)
{
    ASSERT_TRUE(make(writeHours(1, {10, 11}, QStringLiteral("20200511120000"))));
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(writeHours(2, {11, 12}, QStringLiteral("20200511140000"))));
    const QJsonObject line1 = sheet(read(book("時集計", "回線別"), {QStringLiteral("2")}), 2);
    EXPECT_EQ(cell(line1, "B6").toString(), s("10時00分～11時00分"));
    EXPECT_EQ(cell(line1, "B7").toString(), s("11時00分～12時00分"));
    EXPECT_EQ(cell(line1, "B8").toString(), s("12時00分～13時00分"));
    EXPECT_EQ(cell(line1, "A9").toString(), s("計"));
    EXPECT_EQ(cell(line1, "C7").toDouble(), sumK(1, 2, {1}, 0, 9) + sumK(2, 1, {1}, 0, 9));
    EXPECT_EQ(cell(line1, "O7").toDouble(), sumK(1, 2, {1}, 11, 13) + sumK(2, 1, {1}, 11, 13));
    EXPECT_EQ(cell(line1, "P7").toString(), s("=$O7/$N7"));
    EXPECT_EQ(cell(line1, "DL7").toDouble(), lineValue(1, 2, 1, 30) + lineValue(2, 1, 1, 30));
    EXPECT_EQ(cell(line1, "C9").toString(), s("=SUM($C6:$C8)")) << "the total follows the deleted row";
    EXPECT_EQ(line1[QStringLiteral("filled")].toArray(), (QJsonArray{7, 8})) << "the folded row and the new one";
}

// Cancel is refused while a book is being written to disk; a cancel accepted before the save
// stops the run after it, and the next run saves only the categories not yet made.
TEST_F(TotalClassTest, CancelDuringSaveStopsAfterItAndTheNextRunSavesTheRest)
{
    header.set(1129, 1);
    header.set(1134, 1);  // hold queue in use: the Trans book is made
    header.tel(1, QStringLiteral("3012"));
    const QString name = writeHours(1, {9}, QStringLiteral("20200511100000"));
    std::vector<bool> duringSave;
    platform::Workbook::setBeforeRenameHook([&](const QString &) {
        duringSave.push_back(total->Cancel());
        return true;
    });
    record();
    onEvent = [&](const Event &e) {
        if (e.state == 2 && e.part == tally::CAT_LINE_GROUP) {
            EXPECT_TRUE(total->Cancel());
        }
    };
    EXPECT_FALSE(make(name));
    platform::Workbook::setBeforeRenameHook({});
    EXPECT_EQ(duringSave, (std::vector<bool>{false, false}));
    EXPECT_TRUE(boxes.asked().isEmpty()) << "a cancel is no error";
    const QString raw = app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"));
    ASSERT_TRUE(QFile::exists(raw)) << "the raw file waits for the rest";
    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(24).mid(18), QByteArray("\x01\x01\x00\x00\x00\x00", 6));
    f.close();
    EXPECT_EQ(cell(sheet(read(book("時集計", "転送先別"), {QStringLiteral("2")}), 2), "A7").toString(), s("計"))
        << "the Trans book is still the template copy";

    total = std::make_unique<TotalClass>();
    events.clear();
    onEvent = nullptr;
    record();
    ASSERT_TRUE(make(name));
    ASSERT_EQ(count(2), 1);
    EXPECT_EQ(std::find_if(events.begin(), events.end(), [](const Event &e) { return e.state == 2; })->part, tally::CAT_TRANS);
    EXPECT_EQ(events.back().maxUnit, 1);
    const QJsonObject line1 = sheet(read(book("時集計", "回線別"), {QStringLiteral("2")}), 2);
    EXPECT_EQ(cell(line1, "A7").toString(), s("計")) << "the made Line book is not written twice";
    const QJsonObject trans = sheet(read(book("時集計", "転送先別"), {QStringLiteral("2")}), 2);
    EXPECT_EQ(cell(trans, "C7").toDouble(), 1100);
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/001/DAT/") + name + QStringLiteral(".ith")));
}

// A cancel between two sheets stops the writer there; the half-written book is not saved.
TEST_F(TotalClassTest, CancelWhileWritingSavesNothing)
{
    const QString name = writeHours(1, {9}, QStringLiteral("20200511100000"));
    record();
    onEvent = [&](const Event &e) {
        if (e.state == 1) {
            EXPECT_TRUE(total->Cancel());
        }
    };
    EXPECT_FALSE(make(name));
    EXPECT_EQ(count(1), 1);
    EXPECT_EQ(count(2), 0);
    EXPECT_EQ(cell(sheet(read(book("時集計", "回線別"), {QStringLiteral("1")}), 1), "A6").toString(), s("計"));
    EXPECT_TRUE(QFile::exists(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"))));
    // The request stays with the object: the next run stops at its first poll.
    EXPECT_FALSE(make(name));
    EXPECT_EQ(count(1), 1);
}

// Every book of a collection with all modes in use: destinations, selections, trees.
TEST_F(TotalClassTest, AllSixBooks)
{
    allModesInUse();
    const QString name = writeHours(1, {9}, QStringLiteral("20200511110000"), QStringLiteral(".itd"));
    record();
    ASSERT_TRUE(make(name));
    EXPECT_EQ(count(2), 6);

    const QJsonObject trans = read(book("日集計", "転送先別"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("102")});
    const QJsonObject d1 = sheet(trans, 2);
    EXPECT_EQ(d1[QStringLiteral("name")].toString(), s("転送先１　営業"));
    EXPECT_TRUE(d1[QStringLiteral("title")].toString().endsWith(s("（転送先１：営業、3012）")));
    EXPECT_EQ(cell(d1, "A7").toString(), s("2020年"));
    EXPECT_EQ(cell(d1, "B7").toString(), s("05月11日(月)"));
    EXPECT_EQ(cell(d1, "C7").toDouble(), 1100);
    EXPECT_EQ(cell(d1, "L7").toDouble(), 1109 + 1110 + 1111 + 1112 + 1116);
    EXPECT_EQ(cell(d1, "DM7").toDouble(), 1113 + 1114 + 1115);
    EXPECT_EQ(cell(d1, "DN7").toDouble(), (1113 + 1114 + 1115) / (1109 + 1110 + 1111 + 1112 + 1116));
    const QJsonObject d2 = sheet(trans, 3);
    EXPECT_EQ(d2[QStringLiteral("state")].toString(), s("hidden"));
    EXPECT_FALSE(d2[QStringLiteral("title")].toString().contains(s("総務"))) << "a hidden destination keeps its title";
    EXPECT_EQ(cell(sheet(trans, 1), "C7").toDouble(), 1000 + 1100) << "general destination and destination 1";
    EXPECT_EQ(cell(sheet(trans, 102), "C7").toDouble(), 1000);

    const QJsonObject tree = read(book("日集計", "ツリーメッセージ別"), {QStringLiteral("1")});
    EXPECT_EQ(sheet(tree, 1)[QStringLiteral("name")].toString(), s("ツリー１　=1+1"));
    EXPECT_EQ(sheet(tree, 2)[QStringLiteral("state")].toString(), s("hidden"));

    const QJsonObject sel = sheet(read(book("日集計", "選択転送先別"), {QStringLiteral("1")}), 1);
    EXPECT_EQ(sel[QStringLiteral("name")].toString(), s("選択転送１　受付"));
    EXPECT_EQ(cell(sel, "C4").toDouble(), 10);
    EXPECT_EQ(cell(sel, "C5").toString(), s("営業"));
    EXPECT_EQ(cell(sel, "D5").toString(), s("一般・ND"));
    EXPECT_EQ(cell(sel, "M6").toString(), s("=SUM($C6:$L6)"));

    const QJsonObject tt = sheet(read(book("日集計", "ツリー転送先別"), {QStringLiteral("1")}), 1);
    EXPECT_EQ(cell(tt, "C3").toString(), s("営業"));
    EXPECT_EQ(cell(tt, "C4").toDouble(), 1118);
    EXPECT_EQ(cell(tt, "D4").toDouble(), 0) << "destination 2 has no number";
    EXPECT_EQ(cell(tt, "DA4").toString(), s("=SUM($C4:$CZ4)"));
    EXPECT_EQ(cell(tt, "A5").toString(), s("計"));
}

namespace {

// Rewrites the sheets of a package as Python's zip code writes it again, its mode kept:
// "columns" takes the column style off A, B and DH:DN (the templates before those columns carried
// the body font); "cells" takes the style off the A and B cells below the first data row f0, as the
// rows and the total a run added to such a book had none of their own.
bool editPackage(const QString &path, const char *what, int f0)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral(
                  "import os,re,sys,zipfile\n"
                  "path, what, f0 = sys.argv[1], sys.argv[2], int(sys.argv[3])\n"
                  "z = zipfile.ZipFile(path); parts = [(i.filename, z.read(i)) for i in z.infolist()]; z.close()\n"
                  "def num(tag, name):\n"
                  "    m = re.search(r'\\s%s=\"(\\d+)\"' % name, tag); return int(m.group(1)) if m else 0\n"
                  "def unstyled(tag): return re.sub(r'\\ss=\"\\d+\"', '', tag) if what == 'cells' else re.sub(r'\\sstyle=\"\\d+\"', '', tag)\n"
                  "def column(m):\n"
                  "    t = m.group(0); cols = set(range(num(t, 'min'), num(t, 'max') + 1))\n"
                  "    return unstyled(t) if cols & ({1, 2} | set(range(112, 119))) else t\n"
                  "def cell(m):\n"
                  "    t = m.group(0); r = re.search(r'\\sr=\"([A-Z]+)(\\d+)\"', t)\n"
                  "    return unstyled(t) if r and r.group(1) in ('A', 'B') and int(r.group(2)) > f0 else t\n"
                  "changed = 0\n"
                  "for i, (n, d) in enumerate(parts):\n"
                  "    if n.startswith('xl/worksheets/sheet'):\n"
                  "        x = d.decode(); y = re.sub(r'<col\\b[^>]*>', column, x) if what == 'columns' else re.sub(r'<c\\b[^>]*>', cell, x)\n"
                  "        changed += x != y; parts[i] = (n, y.encode())\n"
                  "assert changed\n"
                  "mode = os.stat(path).st_mode; os.chmod(path, mode | 0o200)\n"
                  "with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as out:\n"
                  "    for n, d in parts: out.writestr(n, d)\n"
                  "os.chmod(path, mode)\n"),
              path, QString::fromLatin1(what), QString::number(f0)});
    const bool done = py.waitForFinished(60000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
    if (!done)
        std::cerr << py.readAllStandardError().constData();
    return done;
}

} // namespace

// Books made before the columns a run writes carried the body font in their styles: the A and B
// cells of every row a run adds, and the total "計", come in the font of the template's first data
// row, in every kind of book; the rows before keep the fonts they had.
TEST_F(TotalClassTest, BooksMadeBeforeTheColumnStylesGetTheBodyFontInTheRowsARunAdds)
{
    allModesInUse();
    struct Kind {
        const char *category, *templ;
        int f0;
    };
    const Kind kinds[] = {{"回線別", "DayLine", 6},          {"回線グループ別", "DayLineGroup", 6},
                          {"転送先別", "DayTrans", 7},       {"選択転送先別", "DaySentakuTrans", 6},
                          {"ツリーメッセージ別", "DayTree", 6}, {"ツリー転送先別", "DayTreeTrans", 4}};
    const auto templ = [&](const Kind &k) { return app->file(QStringLiteral("XLFormat/%1.xlsx").arg(QString::fromLatin1(k.templ))); };
    for (const Kind &k : kinds)
        ASSERT_TRUE(editPackage(templ(k), "columns", 0)) << k.templ;
    ASSERT_TRUE(make(writeDays(1, {0, 1}, QStringLiteral("20200513000000"))));
    for (const Kind &k : kinds) {
        ASSERT_TRUE(editPackage(book("日集計", k.category), "cells", k.f0)) << k.category;
        // The templates installed now.
        ASSERT_TRUE(QFile::remove(templ(k)));
        ASSERT_TRUE(QFile::copy(testsupport::TempAppDir::templateDir() + QStringLiteral("/XLFormat/%1.xlsx").arg(QString::fromLatin1(k.templ)), templ(k)));
    }
    QStringList positions;
    for (int pos = 1; pos <= 102; ++pos)
        positions << QString::number(pos);
    std::vector<QJsonObject> before;
    for (const Kind &k : kinds)
        before.push_back(read(book("日集計", k.category), positions));

    ASSERT_TRUE(make(writeDays(2, {2, 3}, QStringLiteral("20200515000000"))));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const Kind &k = kinds[i];
        SCOPED_TRACE(k.category);
        const QString ref = QStringLiteral("A%1").arg(k.f0);
        const QString bodyFont = sheet(read(templ(k), {QStringLiteral("1")}), 1)[QStringLiteral("fonts")].toObject()[ref].toString();
        ASSERT_FALSE(bodyFont.isEmpty());
        const QJsonObject now = read(book("日集計", k.category), positions);
        int written = 0;
        for (int pos = 1; pos <= int(now[QStringLiteral("sheets")].toArray().size()); ++pos) {
            const QJsonObject was = sheet(before[i], pos), is = sheet(now, pos);
            if (is[QStringLiteral("state")].toString() != QLatin1String("visible"))
                continue;
            SCOPED_TRACE(is[QStringLiteral("name")].toString().toStdString());
            ++written;
            const QJsonObject wasFonts = was[QStringLiteral("fonts")].toObject(), fonts = is[QStringLiteral("fonts")].toObject();
            const auto at = [](const char *column, int row) { return QString::fromLatin1(column) + QString::number(row); };
            ASSERT_NE(wasFonts[at("B", k.f0 + 1)].toString(), bodyFont) << "the first run's second row as that program left it";
            for (int row = k.f0; row <= k.f0 + 4; ++row) {
                for (const char *column : {"A", "B"}) {
                    const QString cellRef = at(column, row);
                    if (row == k.f0 + 4 && *column == 'B')
                        continue;  // merged into the total's A
                    // The first run's rows stay as they were; the old total is the first of this run's.
                    const QString expected = row < k.f0 + 2 ? wasFonts[cellRef].toString() : bodyFont;
                    EXPECT_EQ(fonts[cellRef].toString().toStdString(), expected.toStdString()) << cellRef.toStdString();
                }
            }
            EXPECT_EQ(cell(is, at("A", k.f0 + 4).toLatin1().constData()).toString(), s("計"));
        }
        EXPECT_GT(written, 0);
        // To be looked at in a spreadsheet program (RUD_SHOT_DIR).
        const QString shown = testsupport::shotDir() + QStringLiteral("/continued-") + QString::fromLatin1(k.templ) + QStringLiteral(".xlsx");
        QFile::remove(shown);
        QFile::copy(book("日集計", k.category), shown);
    }
}

// A book never ends with every sheet hidden, and names from the device stay plain text.
TEST_F(TotalClassTest, ABookKeepsOneSheetVisible)
{
    header.set(1129, 1);
    header.set(1131, 1);  // trees in use, but neither tree's own flag is set
    ASSERT_TRUE(make(writeHours(1, {9}, QStringLiteral("20200511100000"))));
    const QJsonObject tree = read(book("時集計", "ツリーメッセージ別"), {});
    const QJsonArray sheets = tree[QStringLiteral("sheets")].toArray();
    EXPECT_TRUE(std::any_of(sheets.begin(), sheets.end(), [](const QJsonValue &v) {
        return v.toObject()[QStringLiteral("state")].toString() == QStringLiteral("visible");
    }));
}

TEST_F(TotalClassTest, SourceFilesScan)
{
    const QString work = app->file(QStringLiteral("Work/"));
    std::vector<TallyRecord> records(24);
    for (int i = 0; i < 24; ++i)
        records[size_t(i)].period(QDateTime(QDate(2020, 5, 11), QTime(i, 0)), QDateTime(QDate(2020, 5, 11), QTime(i, 0)).addSecs(3600));
    ASSERT_TRUE(writeTallyFile(work + QStringLiteral("002_1.itH"), header, records));
    {  // a partial block at the end is ignored
        QFile f(work + QStringLiteral("002_1.itH"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(100, 'x'));
    }
    ASSERT_TRUE(writeTallyFile(work + QStringLiteral("002_1.ITD"), header, records));
    TallyHeader wrong = header;
    wrong.set(0, 'X');
    ASSERT_TRUE(writeTallyFile(work + QStringLiteral("002_1.itw"), wrong, records));
    ASSERT_TRUE(writeTallyFile(work + QStringLiteral("002_1.itm"), header, {}));  // header only
    {
        QFile f(work + QStringLiteral("002_1.ite"));  // cut short inside its header
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(header.bytes().left(100));
    }
    record();
    ASSERT_TRUE(make(QStringLiteral("002_1")));
    const tally::TallySourceInfo &info = total->sourceInfo();
    EXPECT_EQ(info.BlockCount[0], 24);
    EXPECT_TRUE(info.Path[1].isEmpty()) << ".ITD does not match the case-sensitive pattern";
    EXPECT_TRUE(info.Path[2].isEmpty()) << "wrong magic";
    EXPECT_EQ(info.BlockCount[3], 0);
    EXPECT_EQ(info.BlockCount[4], 0);
    EXPECT_EQ(events.back().maxUnit, 2 * 3) << "Hour and the header-only Month count; the cut file does not";
    // Files without records leave the work folder; the others stay untouched.
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/002/DAT/002_1.itm")));
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/002/DAT/002_1.ite")));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("002_1.ITD")));
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("002_1.itw")));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("002_1.itH")));
    EXPECT_EQ(QDir(save + QStringLiteral("/002/時集計")).entryList(QDir::Files).size(), 2);

    // Made flags all 1: nothing is saved, the file still moves on.
    for (int i = 18; i <= 23; ++i)
        header.set(i, 1);
    const QString made = writeHours(1, {9}, QStringLiteral("20200511100000"));
    total = std::make_unique<TotalClass>();
    events.clear();
    record();
    ASSERT_TRUE(make(made));
    EXPECT_EQ(count(2), 0);
    EXPECT_EQ(events.back().maxUnit, 0);
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/001/DAT/") + made + QStringLiteral(".ith")));

    // A raw file whose name already lies in DAT is deleted; the copy in DAT stays as it was.
    const QString again = writeHours(1, {9}, QStringLiteral("20200511100000"));
    const QByteArray before = [&] { QFile f(save + QStringLiteral("/001/DAT/") + again + QStringLiteral(".ith")); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(again));
    EXPECT_FALSE(QFile::exists(work + again + QStringLiteral(".ith")));
    QFile kept(save + QStringLiteral("/001/DAT/") + again + QStringLiteral(".ith"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
}

// A file or folder the system refuses ends the run with the one message and its number, and the
// box names the file, what could not be done to it and why, with its full path; the raw file
// waits in Work for the next run.
TEST_F(TotalClassTest, RefusedFilesAreNamedWithTheirCause)
{
    const QString device = save + QStringLiteral("/001");
    const QString lock = device + QStringLiteral("/.books.lock");
    const QString hours = device + QStringLiteral("/時集計");
    const QString line = book("時集計", "回線別");
    const QString head = s("集計ファイル作成中にエラーが発生しました。(75)\r\n");
    const QString denied = s("原因：アクセスが許可されていません。");
    struct Case {
        const char *what;
        bool booksBefore;  // a first run made the books
        std::function<void(std::optional<UnwritableFolder> &, std::optional<FileSizeLimit> &)> arrange;
        QString file, act, cause;
    };
    const Case cases[] = {
        {"lock file is a folder", false, [&](auto &, auto &) { QDir().mkpath(lock); }, lock, s("を開くことができませんでした。"),
         s("原因：同じ名前のフォルダがあります。")},
        // Another user's file only its owner may read: made by root for a run as another user, or
        // by us without our own permissions.
        {"lock file another user's", false,
         [&](auto &, auto &) {
             QFile f(lock);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             ::chmod(QFile::encodeName(lock).constData(), ::geteuid() == 0 ? 0600 : 0);
         },
         lock, s("を開くことができませんでした。"), denied},
        // The record of cut-short saves, made by an earlier run, only its owner may read.
        {"record another user's", true,
         [&](auto &, auto &) { ::chmod(QFile::encodeName(device + QStringLiteral("/.books.runs")).constData(), ::geteuid() == 0 ? 0600 : 0); },
         device + QStringLiteral("/.books.runs"), s("を開くことができませんでした。"), denied},
        {"books folder read-only, no book yet", false,
         [&](auto &folder, auto &) {
             QDir().mkpath(hours);
             folder.emplace(hours);
         },
         line, s("を書き込むことができませんでした。"), denied},
        {"books folder read-only", true, [&](auto &folder, auto &) { folder.emplace(hours); }, line, s("を書き込むことができませんでした。"),
         denied},
        {"disk full, new book", false, [&](auto &, auto &full) { full.emplace(4096); }, line, s("を書き込むことができませんでした。"),
         s("原因：ファイルの大きさが上限を超えています。")},
        {"disk full, book saved", true, [&](auto &, auto &full) { full.emplace(QFileInfo(line).size() / 2); }, line,
         s("を書き込むことができませんでした。"), s("原因：ファイルの大きさが上限を超えています。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(save).removeRecursively();
        QDir().mkpath(device);
        QDir(app->file(QStringLiteral("Work"))).removeRecursively();
        QDir().mkpath(app->file(QStringLiteral("Work")));
        if (c.booksBefore) {
            total = std::make_unique<TotalClass>();
            ASSERT_TRUE(make(writeHours(1, {9}, QStringLiteral("20200511090000"))));
            ASSERT_TRUE(QFile::exists(line));
        }
        const QString name = writeHours(2, {10}, QStringLiteral("20200511100000"));
        const QString raw = app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"));
        QFile in(raw);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray rawBefore = in.readAll();
        in.close();
        boxes.clear();
        total = std::make_unique<TotalClass>();
        bool made = true;
        {
            std::optional<UnwritableFolder> folder;
            std::optional<FileSizeLimit> full;
            c.arrange(folder, full);
            // Root reads every file: the run is another user's, for the file system.
            const bool otherUsers = std::string(c.what).find("another user's") != std::string::npos;
            const bool asOther = otherUsers && ::geteuid() == 0;
            // The folders above the program folder and the save folder (a scratch folder only its
            // owner may enter, say) are opened to every user for the run; the modes are put back.
            std::vector<std::pair<QByteArray, mode_t>> opened;
            const auto restoreModes = qScopeGuard([&] {
                for (const auto &[path, mode] : opened)
                    ::chmod(path.constData(), mode);
            });
            if (asOther) {
                for (const QString &d : {app->path(), save}) {
                    for (QDir up(QFileInfo(d).absolutePath()); !up.isRoot(); up.cdUp()) {
                        const QByteArray path = QFile::encodeName(up.absolutePath());
                        struct stat st{};
                        // The run keeps root's group: the group's bits count for it, not the others'.
                        if (::stat(path.constData(), &st) == 0 && (st.st_mode & (S_IXGRP | S_IXOTH)) != (S_IXGRP | S_IXOTH)) {
                            opened.emplace_back(path, st.st_mode & 07777);
                            ::chmod(path.constData(), (st.st_mode & 07777) | S_IXGRP | S_IXOTH);
                        }
                    }
                }
                for (const QString &d : {app->path(), app->file(QStringLiteral("Work")), save, device})
                    ::chmod(QFile::encodeName(d).constData(), 0777);
                ::setfsuid(65534);
                ASSERT_EQ(::setfsuid(uid_t(-1)), 65534u);
            }
            // A folder root cannot be kept from writing (no immutable flag here): that case is not made.
            const bool refused = !folder || folder->holds();
            if (refused)
                made = make(name);
            if (asOther)
                ::setfsuid(0);
            if (!refused) {
                std::cout << "not made here: " << c.what << '\n';
                continue;
            }
        }
        EXPECT_FALSE(made);
        ASSERT_EQ(boxes.asked().size(), 1) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.asked()[0].text, head + s("ファイル(") + QFileInfo(c.file).fileName() + u')' + c.act + s("\r\n") + c.cause
                                             + s("\r\n") + c.file);
        EXPECT_EQ(boxes.asked()[0].style, 48);
        // The raw file is where it was, as it was but for a made flag saying a save was begun
        // (2): none says made (1).
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray rawAfter = in.readAll();
        in.close();
        ASSERT_EQ(rawAfter.size(), rawBefore.size());
        EXPECT_EQ(rawAfter.left(18), rawBefore.left(18));
        EXPECT_EQ(rawAfter.mid(24), rawBefore.mid(24));
        for (int i = 18; i < 24; ++i)
            EXPECT_TRUE(rawAfter[i] == rawBefore[i] || (rawBefore[i] == 0 && rawAfter[i] == 2)) << i;
    }
}

// The device's record of cut-short saves and the move to DAT are refused as the books are: on a
// real full drive and a real read-only drive (a small tmpfs and a read-only bind mount of it, made
// by the test), with a folder in the record's place and a file in DAT's, the run's message names
// the file and the cause, a failed write leaves no temporary copy, and the raw file stays. (A
// record only its owner may read cannot be made for root, which reads every file.)
TEST_F(TotalClassTest, TheRecordAndTheMoveToDatAreRefusedByName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting the drives needs root";
    const QString drive = app->file(QStringLiteral("drive")), readOnly = app->file(QStringLiteral("readonly"));
    QDir().mkpath(drive);
    QDir().mkpath(readOnly);
    if (::mount("tmpfs", QFile::encodeName(drive).constData(), "tmpfs", 0, "size=16m") != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    const auto unmount = qScopeGuard([&] {
        ::umount2(QFile::encodeName(readOnly).constData(), MNT_DETACH);
        ::umount2(QFile::encodeName(drive).constData(), MNT_DETACH);
    });
    const QString head = s("集計ファイル作成中にエラーが発生しました。(75)\r\n");
    int run = 0;
    // The next raw file made into `folder`; the box it ended with (empty when none).
    const auto next = [&](const QString &folder, bool wantMade) {
        ++run;
        const QString name = writeHours(run, {run}, QStringLiteral("202005%1").arg(10 + run) + QStringLiteral("090000"));
        boxes.clear();
        total = std::make_unique<TotalClass>();
        QString f = folder;
        EXPECT_EQ(total->MakeTotal(name, f, false, false), wantMade) << name.toStdString();
        EXPECT_EQ(QFile::exists(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"))), !wantMade) << "the raw file stays";
        return std::pair{name, boxes.asked().isEmpty() ? QString() : boxes.asked().last().text};
    };
    ASSERT_TRUE(next(drive, true).second.isEmpty());
    const QString record = drive + QStringLiteral("/001/.books.runs");
    ASSERT_TRUE(QFile::exists(record));
    {
        SCOPED_TRACE("full drive");
        QFile filler(drive + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        const auto [name, box] = next(drive, false);
        EXPECT_EQ(box, head + s("ファイル(.books.runs)を書き込むことができませんでした。\r\n原因：ディスクの空き容量が足りません。\r\n") + record);
        EXPECT_FALSE(QFile::exists(record + QStringLiteral(".new")));
        QFile::remove(drive + QStringLiteral("/filler"));
    }
    {
        SCOPED_TRACE("read-only drive");
        ASSERT_EQ(::mount(QFile::encodeName(drive).constData(), QFile::encodeName(readOnly).constData(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(::mount(nullptr, QFile::encodeName(readOnly).constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
        const auto [name, box] = next(readOnly, false);
        EXPECT_EQ(box, head + s("ファイル(.books.runs)を書き込むことができませんでした。\r\n原因：読み取り専用のドライブです。\r\n") + readOnly
                           + QStringLiteral("/001/.books.runs"));
        ::umount2(QFile::encodeName(readOnly).constData(), MNT_DETACH);
    }
    {
        SCOPED_TRACE("a folder in the record's place");
        ASSERT_TRUE(QFile::remove(record));
        ASSERT_TRUE(QDir().mkpath(record));
        const auto [name, box] = next(drive, false);
        EXPECT_EQ(box, head + s("ファイル(.books.runs)を開くことができませんでした。\r\n原因：同じ名前のフォルダがあります。\r\n") + record);
        ASSERT_TRUE(QDir(record).removeRecursively());
    }
    {
        SCOPED_TRACE("a file in DAT's place");
        const QString dat = drive + QStringLiteral("/001/DAT");
        ASSERT_TRUE(QDir(dat).removeRecursively());
        QFile f(dat);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const auto [name, box] = next(drive, false);
        const QString raw = app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"));
        EXPECT_EQ(box, head + s("ファイル(") + name + s(".ith)の名前を変更することができませんでした。\r\n原因：フォルダが見つかりません。\r\n") + raw);
    }
}

TEST_F(TotalClassTest, FailuresShowOneMessageWithTheirNumber)
{
    const QString name = writeHours(1, {9}, QStringLiteral("20200511100000"));
    QString missing = app->file(QStringLiteral("nowhere/"));
    EXPECT_FALSE(total->MakeTotal(name, missing, false, false));
    EXPECT_EQ(missing, app->file(QStringLiteral("nowhere"))) << "the trailing separator goes, also for the caller";
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_EQ(boxes.asked()[0].text, s("集計ファイル作成中にエラーが発生しました。(76)"));
    EXPECT_EQ(boxes.asked()[0].style, 48);
    EXPECT_TRUE(QFile::exists(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith")))) << "nothing lost";

    boxes.clear();
    QDir().rename(app->file(QStringLiteral("Work")), app->file(QStringLiteral("Work2")));
    QDir().mkpath(app->file(QStringLiteral("Work/Auto")));
    QFile::rename(app->file(QStringLiteral("Work2/") + name + QStringLiteral(".ith")),
                  app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith")));
    total = std::make_unique<TotalClass>();
    EXPECT_FALSE(total->MakeTotal(name, missing, true, false));
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_EQ(boxes.asked()[0].text, s("集計ファイル作成中にエラーが発生しました。自動集計ソフトを終了します。(76)"));

    // Device names that cannot be folders fall back to the device number.
    boxes.clear();
    total = std::make_unique<TotalClass>();
    total->setDeviceNameLookup([](const QString &) { return QStringLiteral("../本社"); });
    EXPECT_TRUE(make(name, true));
    EXPECT_TRUE(QFile::exists(book("時集計", "回線別")));
    EXPECT_TRUE(boxes.asked().isEmpty());

    // A device number that is not three digits never becomes a path.
    const QString odd = QStringLiteral("../_20200511100000");
    writeTallyFile(app->file(QStringLiteral("Work/") + odd.mid(3) + QStringLiteral(".ith")), header, {TallyRecord()});
    QFile::rename(app->file(QStringLiteral("Work/") + odd.mid(3) + QStringLiteral(".ith")),
                  app->file(QStringLiteral("Work/x1_20200511100000.ith")));
    total = std::make_unique<TotalClass>();
    EXPECT_FALSE(make(QStringLiteral("x1_20200511100000")));
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_TRUE(boxes.asked()[0].text.endsWith(QStringLiteral("(5)")));
}

// Deleting old books removes also a book this collection does not make, and does not remake it.
TEST_F(TotalClassTest, DeleteOldBooks)
{
    header.set(1134, 1);
    ASSERT_TRUE(make(writeHours(1, {9}, QStringLiteral("20200511100000"))));
    ASSERT_TRUE(QFile::exists(book("時集計", "転送先別")));
    header.set(1134, 0);
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(writeHours(2, {10}, QStringLiteral("20200511110000")), false, true));
    EXPECT_FALSE(QFile::exists(book("時集計", "転送先別")));
    const QJsonObject line1 = sheet(read(book("時集計", "回線別"), {QStringLiteral("2")}), 2);
    EXPECT_EQ(cell(line1, "B6").toString(), s("10時00分～11時00分"));
    EXPECT_EQ(cell(line1, "A7").toString(), s("計"));
}

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Python's zip reader finds every member whole (size and checksum).
bool zipWhole(const QString &path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys,zipfile\nsys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)"), path});
    return py.waitForFinished(60000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
}

// The package zipped again with one part cut in half: every checksum right, that XML not whole.
bool cutPartInHalf(const QString &path, const char *part)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys,zipfile\n"
                                                   "z = zipfile.ZipFile(sys.argv[1]); parts = [(i.filename, z.read(i)) for i in z.infolist()]; z.close()\n"
                                                   "assert sys.argv[2] in [n for n, _ in parts]\n"
                                                   "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as out:\n"
                                                   "    for n, d in parts:\n"
                                                   "        out.writestr(n, d[:len(d) // 2] if n == sys.argv[2] else d)\n"),
              path, QString::fromLatin1(part)});
    return py.waitForFinished(60000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
}

// Ways a package gets damaged: cut short, a sheet member broken, the theme member (a part the
// builder copies without reading) broken; a sheet or the theme cut in half and zipped again.
// The last letter of an entry's name one bit off in the package's directory ("….xml" as "….xmm").
bool flipName(const QString &path, const char *entry)
{
    const QString name = QString::fromLatin1(entry);
    return testsupport::flipDirectoryNameBit(path, name, int(name.size()) - 1, 0);
}

// The package written again by Python's zip code: every part as it was ([Content_Types].xml as the
// Python expression gives it from its text `ct`, which must change it), then `append` run on the
// open package `z`.
bool rezip(const QString &path, const char *append, const char *ct = "ct")
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import re,sys,zipfile,warnings\nwarnings.simplefilter('ignore')\n"
                             "z = zipfile.ZipFile(sys.argv[1]); parts = {i.filename: z.read(i) for i in z.infolist()}; z.close()\n"
                             "ct = parts['[Content_Types].xml'].decode()\nnew = (%1)\nassert %3 or new != ct\n"
                             "parts['[Content_Types].xml'] = new.encode()\n"
                             "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                             "    for n, d in parts.items(): z.writestr(n, d)\n"
                             "    %2\n")
                  .arg(QString::fromLatin1(ct), QString::fromLatin1(*append ? append : "pass"),
                       QString::fromLatin1(std::strcmp(ct, "ct") == 0 ? "True" : "False")),
              path});
    return py.waitForFinished(60000) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
}

struct Damage {
    const char *what;
    std::function<bool(const QString &path)> apply;
};
const Damage kDamages[] = {
    {"truncated", [](const QString &p) { return writeAll(p, readAll(p).left(QFileInfo(p).size() / 2)); }},
    {"broken sheet member", [](const QString &p) { return testsupport::damageZipEntry(p, QStringLiteral("xl/worksheets/sheet2.xml")); }},
    {"broken theme part", [](const QString &p) { return testsupport::damageZipEntry(p, QStringLiteral("xl/theme/theme1.xml")); }},
    {"a sheet cut in half, zipped again", [](const QString &p) { return cutPartInHalf(p, "xl/worksheets/sheet2.xml"); }},
    {"the theme cut in half, zipped again", [](const QString &p) { return cutPartInHalf(p, "xl/theme/theme1.xml"); }},
    // One bit of a part's name changed in the package's directory: no spreadsheet program opens the book.
    {"the content types' name changed", [](const QString &p) { return flipName(p, "[Content_Types].xml"); }},
    {"the extended properties' name changed", [](const QString &p) { return flipName(p, "docProps/app.xml"); }},
    {"the core properties' name changed", [](const QString &p) { return flipName(p, "docProps/core.xml"); }},
    {"the theme's name changed", [](const QString &p) { return flipName(p, "xl/theme/theme1.xml"); }},
    // Packages a tool rewrote: a name twice (an appended update), content types that do not give
    // the workbook and its sheets theirs, a directory entry no save can write again.
    {"a sheet appended again with another sheet's rows", [](const QString &p) {
         return rezip(p, "z.writestr('xl/worksheets/sheet2.xml', parts['xl/worksheets/sheet1.xml'])");
     }},
    {"the content types appended again, empty", [](const QString &p) {
         return rezip(p, "z.writestr('[Content_Types].xml', '<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>')");
     }},
    {"empty content types", [](const QString &p) {
         return rezip(p, "", "'<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>'");
     }},
    {"content types without the workbook", [](const QString &p) {
         return rezip(p, "", "re.sub(r'<Override PartName=\"/xl/workbook.xml\"[^>]*/>', '', ct)");
     }},
    {"other XML as content types", [](const QString &p) { return rezip(p, "", "'<a/>'"); }},
    // One part's own content type gone: the package's default for ".xml" is no sheet or styles type.
    {"content types without a sheet's", [](const QString &p) {
         return rezip(p, "", "re.sub(r'<Override PartName=\"/xl/worksheets/sheet2.xml\"[^>]*/>', '', ct)");
     }},
    {"content types without the styles'", [](const QString &p) {
         return rezip(p, "", "re.sub(r'<Override PartName=\"/xl/styles.xml\"[^>]*/>', '', ct)");
     }},
    // Names compare without regard to case in a package: a reader may take either.
    {"a sheet appended again under its name in capitals", [](const QString &p) {
         return rezip(p, "z.writestr('xl/worksheets/SHEET2.xml', parts['xl/worksheets/sheet1.xml'])");
     }},
    {"a last entry whose name no save can write", [](const QString &p) { return rezip(p, "z.writestr('x' * 300, 'x')"); }},
};

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

} // namespace

// A book's save refused by a full drive (a real small tmpfs with two pages left: the record of
// cut-short saves fits, the book does not) names the book, the cause and its path; the book before
// stays as it was, no temporary file is left beside it, and the raw file stays.
TEST_F(TotalClassTest, ABookSaveRefusedByAFullDriveSaysWhy)
{
    const QString drive = app->file(QStringLiteral("drive"));
    QDir().mkpath(drive);
    SmallDrive small(drive, "16m");
    if (!small.why().empty())
        GTEST_SKIP() << small.why();
    QString folder = drive;
    ASSERT_TRUE(total->MakeTotal(writeHours(1, {9}, QStringLiteral("20200511100000")), folder, false, false));
    const QString lineBook = drive + s("/001/時集計/時集計(回線別).xlsx");
    const QByteArray before = readAll(lineBook);
    ASSERT_FALSE(before.isEmpty());
    const QString name = writeHours(2, {10, 11, 12}, QStringLiteral("20200511130000"));
    ASSERT_TRUE(small.fill(2 * 4096));
    boxes.clear();
    total = std::make_unique<TotalClass>();
    EXPECT_FALSE(total->MakeTotal(name, folder, false, false));
    ASSERT_EQ(boxes.asked().size(), 1) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes.asked()[0].text, s("集計ファイル作成中にエラーが発生しました。(75)\r\nファイル(時集計(回線別).xlsx)を書き込むことができませんでした。\r\n"
                                       "原因：ディスクの空き容量が足りません。\r\n")
                                         + lineBook);
    EXPECT_EQ(readAll(lineBook), before);
    EXPECT_EQ(QDir(drive + s("/001/時集計")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{s("時集計(回線グループ別).xlsx"), s("時集計(回線別).xlsx")}));
    EXPECT_TRUE(QFile::exists(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"))));
}

// A book over 100 MiB is put aside under the stamp of its last period, byte for byte, and started
// anew. Only its first sheet is read for that: damage elsewhere leaves with it unread; a first
// sheet that does not read makes it a damaged book, kept aside as such. The period row is found
// also where the sheet's tail is not as this builder writes it (as another program may save it).
TEST_F(TotalClassTest, FullBookIsArchived)
{
    struct Case {
        const char *what;
        const char *damagedPart;  // null: whole
        const char *tailEdit;     // Python on the first sheet's XML x (rows 6, the period, and 7, the total)
        const char *keptAs;
    };
    const Case cases[] = {
        {"whole", nullptr, nullptr, "_20200511"},
        {"a later sheet broken", "xl/worksheets/sheet2.xml", nullptr, "_20200511"},
        {"the first sheet broken", "xl/worksheets/sheet1.xml", nullptr, "_broken"},
        {"last rows and their first cells without addresses", nullptr,
         "x = re.sub(r'<row r=\"([67])\"', '<row', x); x = re.sub(r'<c r=\"[AB][67]\"', '<c', x)", "_20200511"},
        {"a comment holding a row end in the period row", nullptr,
         "x = re.sub(r'(<c r=\"B6\".*?</c>)', lambda m: m.group(1) + '<!-- </row><row r=\"9\"> -->', x, count=1)", "_20200511"},
        // The row above the total is the period row even when it has nothing in those cells.
        {"the period row blank in its first cells", nullptr, "x = re.sub(r'<c r=\"([AB])6\"[^>]*>.*?</c>', r'<c r=\"\\g<1>6\"/>', x)",
         "_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        total = std::make_unique<TotalClass>();
        ASSERT_TRUE(make(writeHours(1, {9}, QStringLiteral("20200511100000"), QStringLiteral(".itd"))));
        const QString full = book("日集計", "回線別");
        QFile::setPermissions(full, QFile::ReadOwner | QFile::WriteOwner);
        if (c.tailEdit) {
            QProcess edit;  // the package rewritten with the first sheet's tail edited
            edit.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QStringLiteral("import re,sys,zipfile\n"
                                                             "z = zipfile.ZipFile(sys.argv[1]); parts = [(i, z.read(i)) for i in z.infolist()]; z.close()\n"
                                                             "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as out:\n"
                                                             "    for i, d in parts:\n"
                                                             "        if i.filename == 'xl/worksheets/sheet1.xml':\n"
                                                             "            x = d.decode()\n"
                                                             "            %1\n"
                                                             "            assert x != d.decode()\n"
                                                             "            d = x.encode()\n"
                                                             "        out.writestr(i.filename, d)\n").arg(QString::fromLatin1(c.tailEdit)),
                        full});
            ASSERT_TRUE(edit.waitForFinished(60000));
            ASSERT_EQ(edit.exitCode(), 0) << edit.readAllStandardError().toStdString();
        }
        QProcess py;  // pad the package with a stored member beyond the limit
        py.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys,zipfile\n"
                                                       "with zipfile.ZipFile(sys.argv[1],'a',zipfile.ZIP_STORED) as z:\n"
                                                       "    z.writestr('pad.bin', b'\\0' * 104857600)\n"),
                  full});
        ASSERT_TRUE(py.waitForFinished(120000));
        if (c.damagedPart) {
            ASSERT_TRUE(testsupport::damageZipEntry(full, QString::fromLatin1(c.damagedPart)));
        }
        ASSERT_GT(QFileInfo(full).size(), 104857600);
        const QByteArray before = readAll(full);
        total = std::make_unique<TotalClass>();
        ASSERT_TRUE(make(writeHours(2, {9}, QStringLiteral("20200512100000"), QStringLiteral(".itd"))));
        const QString archived = save + QStringLiteral("/001/日集計/日集計(回線別)") + QLatin1String(c.keptAs) + QStringLiteral(".xlsx");
        EXPECT_EQ(readAll(archived), before);
        EXPECT_LT(QFileInfo(full).size(), 1048576);
        const QJsonObject line1 = sheet(read(full, {QStringLiteral("2")}), 2);
        EXPECT_EQ(cell(line1, "C6").toDouble(), sumK(2, 1, {1}, 0, 9)) << "the fresh book holds only the new run";
        EXPECT_EQ(cell(line1, "A7").toString(), s("計"));
        ASSERT_TRUE(QDir(save + QStringLiteral("/001")).removeRecursively());
    }
}

namespace {

// Every part of every book under `folder` as zipfile reads it (checked against its checksum):
// book path and part name to a digest of the part.
QJsonObject partDigests(const QString &folder)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import hashlib,json,os,sys,zipfile\n"
                                                   "out = {}\n"
                                                   "for root, _, files in os.walk(sys.argv[1]):\n"
                                                   "    for f in files:\n"
                                                   "        if f.endswith('.xlsx'):\n"
                                                   "            p = os.path.join(root, f); z = zipfile.ZipFile(p)\n"
                                                   "            for n in z.namelist():\n"
                                                   "                out[os.path.relpath(p, sys.argv[1]) + ':' + n] = hashlib.sha1(z.read(n)).hexdigest()\n"
                                                   "print(json.dumps(out))\n"),
              folder});
    EXPECT_TRUE(py.waitForFinished(120000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

} // namespace

// A day appended to books of many days leaves the rows of the days before the latest compressed
// and unread when every new row sorts after them; the books are exactly those a run reading every
// row makes, also when a period arrives again, when the note of the last run is missing and when
// an old day comes late (then every row is read).
TEST_F(TotalClassTest, SettledRowsLeftCompressedGiveTheBooksOfAWholeRead)
{
    const struct {
        const char *what;
        Hours hours;
        bool packs;
    } runs[] = {{"thirty days", wholeDays(0, 30), false},
                {"the next day (the thirty lose their highlight)", wholeDays(30, 1), false},
                {"the day after", wholeDays(31, 1), true},
                {"its last hour again and the next day's first", {{31, 23}, {32, 0}}, false},
                {"the next hour (the run before folded: no note)", {{32, 1}}, false},
                {"the hour after", {{32, 2}}, true},
                {"an hour of the third day, late", {{2, 5}}, false}};
    QJsonObject books[2];
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack);
        app.reset();  // the program folder is the last one made
        app = std::make_unique<testsupport::TempAppDir>();
        save = app->file(QStringLiteral("save"));
        QDir().mkpath(save);
        for (int i = 0; i < int(std::size(runs)); ++i) {
            const auto &run = runs[i];
            SCOPED_TRACE(run.what);
            total = std::make_unique<TotalClass>();
            total->setLeaveSettledRowsPacked(pack);
            const QString name = writeRun(i + 1, run.hours);
            ASSERT_TRUE(make(name)) << total->lastErrorNumber();
            if (pack) {
                EXPECT_EQ(total->sheetsWithSettledRowsPacked() > 0, run.packs);
            }
        }
        books[pack ? 1 : 0] = partDigests(save);
    }
    ASSERT_GT(books[0].size(), 20);
    EXPECT_EQ(books[0], books[1]);

    // Damage among the rows a day would leave compressed is met all the same: the book is kept
    // aside and made anew, as when a sheet does not read.
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(writeRun(8, {{33, 3}})));
    const QString group = book("時集計", "回線グループ別");
    QFile::setPermissions(group, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(testsupport::damageZipEntry(group, QStringLiteral("xl/worksheets/sheet2.xml")));
    const QByteArray damaged = readAll(group);
    boxes.clear();
    total = std::make_unique<TotalClass>();
    EXPECT_TRUE(make(writeRun(9, {{33, 4}})));
    const QString kept = save + QStringLiteral("/001/時集計/時集計(回線グループ別)_broken.xlsx");
    ASSERT_EQ(boxes.asked().size(), 1) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(boxes.asked()[0].text, s("開くことができない集計ファイルがあったため、別の名前で残して新しく作成しました。\r\n") + group
                                         + QStringLiteral(" → ") + kept);
    EXPECT_EQ(readAll(kept), damaged);
    const QJsonObject g1 = sheet(read(group, {QStringLiteral("2")}), 2);
    EXPECT_EQ(cell(g1, "A7").toString(), s("計")) << "the fresh book holds only the new run";
}

// The record a run leaves with each sheet says which of its rows are settled and where its rows
// start between restarts. A bit changed in it on the disk is found: the next run reads that sheet
// whole, and the books are those the undamaged record gives (no row lost or doubled, only the
// latest run's rows highlighted).
TEST_F(TotalClassTest, ABitChangedInASheetsRecordGivesTheBooksOfAnUndamagedOne)
{
    // Rows 6..341 settled, rows 342..821 of the run after highlighted, the total in row 822.
    ASSERT_TRUE(make(writeRun(1, wholeDays(0, 14))));
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(writeRun(2, wholeDays(14, 20))));
    const QString before = app->file(QStringLiteral("before"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), save, before}), 0);

    const QString line = book("時集計", "回線別");
    const QString part = QStringLiteral("xl/worksheets/sheet2.xml");
    const QByteArray original = readAll(line);
    const auto [at, length] = testsupport::bookRecordIn(original, part);
    ASSERT_GT(at, 0);
    const QByteArray record = original.mid(at, length);
    const qsizetype settledAt = record.indexOf("\"settled\":341,") + 10;
    ASSERT_GE(settledAt, 10) << record.toStdString();
    // The restarts that start and end the stretch the next run leaves compressed.
    const int count = int(quint8(record[13])) | int(quint8(record[14])) << 8;
    const auto rowOf = [&](int k) { return int(quint8(record[17 + 20 * k + 8])) | int(quint8(record[17 + 20 * k + 9])) << 8; };
    int startsAt = -1, endsAt = -1;
    for (int k = 0; k < count; ++k) {
        if (startsAt < 0 && rowOf(k) >= 6)
            startsAt = k;
        if (rowOf(k) && rowOf(k) - 1 <= 341)
            endsAt = k;
    }
    ASSERT_GT(endsAt, startsAt);
    ASSERT_GE(startsAt, 0);
    const auto flip = [](qsizetype offset, int bit) { return [=](QByteArray &r) { r[offset] = char(r[offset] ^ (1 << bit)); }; };
    const struct {
        std::string what;
        std::function<void(QByteArray &record)> damage;
    } cases[] = {
        {"undamaged", [](QByteArray &) {}},
        {"the settled rows' number, 341 read as 741", flip(settledAt, 2)},
        {"the row that starts the stretch, one off", flip(17 + 20 * startsAt + 8, 0)},
        {"the row after the stretch, one off", flip(17 + 20 * endsAt + 8, 0)},
        {"the row after the stretch, another bit", flip(17 + 20 * endsAt + 8, 1)},
    };
    QJsonObject undamaged;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(save).removeRecursively());
        ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), before, save}), 0);
        QByteArray damaged = record;
        c.damage(damaged);
        QByteArray bytes = original;
        bytes.replace(at, length, damaged);
        ASSERT_TRUE(writeAll(line, bytes));
        boxes.clear();
        total = std::make_unique<TotalClass>();
        ASSERT_TRUE(make(writeRun(3, wholeDays(34, 1)))) << total->lastErrorNumber();
        EXPECT_TRUE(boxes.asked().isEmpty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_GT(total->sheetsWithSettledRowsPacked(), 0) << "the other sheets leave theirs compressed";
        const QJsonObject books = partDigests(save);
        if (undamaged.isEmpty())
            undamaged = books;
        else
            EXPECT_EQ(books, undamaged);
        const QJsonObject line1 = sheet(read(line, {QStringLiteral("2")}), 2);
        EXPECT_EQ(line1[QStringLiteral("filled")].toArray().size(), 24) << "the latest day's rows only";
        EXPECT_EQ(cell(line1, "A846").toString(), s("計"));
    }
}

// A damaged template ends the run with its message, which names the template and where it lies,
// and no book under the book's name (nor a temporary file beside it); the raw file stays, and
// once the template is whole the next run makes the book.
TEST_F(TotalClassTest, DamagedTemplateEndsTheRunAndLeavesNoBook)
{
    const QString templ = app->file(QStringLiteral("XLFormat/HourLine.xlsx"));
    const QString refused = s("集計ファイル作成中にエラーが発生しました。(1004)\r\n"
                              "このアプリケーションで使用しているファイル(HourLine.xlsx)が壊れています。再インストールしてください。\r\n")
                            + app->path() + QStringLiteral("/XLFormat/HourLine.xlsx");
    const QByteArray whole = readAll(templ);
    const QString folder = save + QStringLiteral("/001/時集計");
    int run = 0;
    for (const Damage &d : kDamages) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(d.apply(templ));
        boxes.clear();
        total = std::make_unique<TotalClass>();
        ++run;
        const QString name = writeHours(run, {9}, QStringLiteral("2020051110000%1").arg(run));
        EXPECT_FALSE(make(name));
        ASSERT_EQ(boxes.asked().size(), 1);
        EXPECT_EQ(boxes.asked()[0].text, refused);
        EXPECT_TRUE(total->lastErrorDetail().contains(QStringLiteral("HourLine.xlsx"))) << total->lastErrorDetail().toStdString();
        EXPECT_FALSE(QFile::exists(book("時集計", "回線別")));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(QFile::exists(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"))));

        ASSERT_TRUE(writeAll(templ, whole));
        boxes.clear();
        total = std::make_unique<TotalClass>();
        EXPECT_TRUE(make(name));
        EXPECT_TRUE(boxes.asked().isEmpty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(zipWhole(book("時集計", "回線別")));

        // A damaged book is not put aside for a template that cannot replace it.
        const QString existing = book("時集計", "回線別");
        ASSERT_TRUE(testsupport::damageZipEntry(existing, QStringLiteral("xl/worksheets/sheet2.xml")));
        const QByteArray damagedBook = readAll(existing);
        ASSERT_TRUE(d.apply(templ));
        boxes.clear();
        total = std::make_unique<TotalClass>();
        ++run;
        const QString later = writeHours(run, {9}, QStringLiteral("2020051110000%1").arg(run));
        EXPECT_FALSE(make(later));
        ASSERT_EQ(boxes.asked().size(), 1) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.asked()[0].text, refused);
        EXPECT_EQ(readAll(existing), damagedBook);
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.contains(QFileInfo(existing).fileName()));
        for (const QString &f : left)
            EXPECT_FALSE(f.startsWith(u'.') || f.contains(QStringLiteral("_broken"))) << f.toStdString();
        ASSERT_TRUE(writeAll(templ, whole));
        ASSERT_TRUE(QDir(save + QStringLiteral("/001")).removeRecursively());
        ASSERT_TRUE(QFile::remove(app->file(QStringLiteral("Work/") + later + QStringLiteral(".ith"))));
    }
}

// A book made new from its template is read-only before it takes its name: a run that ends before
// the book's first save (a template after it refused, a damaged raw file) leaves no book writable.
TEST_F(TotalClassTest, ARunEndedBeforeTheFirstSaveLeavesNoWritableBook)
{
    const mode_t umaskBefore = ::umask(022);
    struct Restore {
        mode_t m;
        ~Restore() { ::umask(m); }
    } restore{umaskBefore};
    const QString groupTemplate = app->file(QStringLiteral("XLFormat/HourLineGroup.xlsx"));
    const QByteArray whole = readAll(groupTemplate);
    const std::vector<std::pair<const char *, std::function<QString()>>> cases = {
        {"the group template refused", [&] {
             EXPECT_TRUE(kDamages[0].apply(groupTemplate));
             return writeHours(1, {9}, QStringLiteral("20200511100000"));
         }},
        {"a damaged raw file", [&] {
             const QString name = writeHours(2, {9, 10}, QStringLiteral("20200511110000"));
             const QString raw = app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"));
             QByteArray bytes = readAll(raw);
             bytes[16384 * 2 + 16] = char(0xAB);  // the second record's start year is no BCD
             EXPECT_TRUE(writeAll(raw, bytes));
             return name;
         }},
    };
    for (const auto &[what, prepare] : cases) {
        SCOPED_TRACE(what);
        const QString name = prepare();
        boxes.clear();
        total = std::make_unique<TotalClass>();
        EXPECT_FALSE(make(name));
        ASSERT_EQ(boxes.asked().size(), 1);
        ASSERT_TRUE(QFile::exists(book("時集計", "回線別"))) << "a book made before the run ended";
        const QDir folder(save + QStringLiteral("/001/時集計"));
        for (const QString &f : folder.entryList(QDir::Files | QDir::Hidden))
            EXPECT_EQ(modeOf(folder.filePath(f)), mode_t(0444)) << f.toStdString();
        ASSERT_TRUE(writeAll(groupTemplate, whole));
        ASSERT_TRUE(QDir(save + QStringLiteral("/001")).removeRecursively());
        QFile::remove(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith")));
    }
}

// Books are made as any new file is, the umask deciding their permissions, and are read-only
// from their first save on, already under their temporary name: a run killed at any point leaves
// no book writable. A book keeps its own mode through a save, and goes aside or into the archive
// with it.
TEST_F(TotalClassTest, BooksTakeTheUmasksModeAndAreReadOnlyFromTheirFirstSave)
{
    const mode_t umaskBefore = ::umask(027);
    struct Restore {
        mode_t m;
        ~Restore()
        {
            ::umask(m);
            platform::Workbook::setBeforeRenameHook({});
        }
    } restore{umaskBefore};
    std::vector<mode_t> atRename;
    platform::Workbook::setBeforeRenameHook([&](const QString &temp) {
        atRename.push_back(modeOf(temp));
        return true;
    });
    const QString line = book("日集計", "回線別"), group = book("日集計", "回線グループ別");
    ASSERT_TRUE(make(writeHours(1, {9}, QStringLiteral("20200511100000"), QStringLiteral(".itd"))));
    EXPECT_EQ(modeOf(save + QStringLiteral("/001/日集計")), mode_t(0750));
    EXPECT_EQ(modeOf(line), mode_t(0440));
    EXPECT_EQ(modeOf(group), mode_t(0440));
    EXPECT_EQ(atRename, (std::vector<mode_t>{0440, 0440}));

    // A book's own mode stays with it.
    ASSERT_EQ(::chmod(QFile::encodeName(line).constData(), 0400), 0);
    atRename.clear();
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(writeHours(2, {9}, QStringLiteral("20200512100000"), QStringLiteral(".itd"))));
    EXPECT_EQ(modeOf(line), mode_t(0400));
    EXPECT_EQ(atRename, (std::vector<mode_t>{0400, 0440}));

    // A damaged book goes aside as it was; the fresh one takes the umask's mode.
    ASSERT_EQ(::chmod(QFile::encodeName(group).constData(), 0600), 0);
    ASSERT_TRUE(testsupport::damageZipEntry(group, QStringLiteral("xl/worksheets/sheet2.xml")));
    ASSERT_EQ(::chmod(QFile::encodeName(group).constData(), 0440), 0);
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(writeHours(3, {9}, QStringLiteral("20200513100000"), QStringLiteral(".itd"))));
    EXPECT_EQ(modeOf(save + QStringLiteral("/001/日集計/日集計(回線グループ別)_broken.xlsx")), mode_t(0440));
    EXPECT_EQ(modeOf(group), mode_t(0440));

    // A full book goes into the archive read-only, as it was.
    ASSERT_EQ(::chmod(QFile::encodeName(line).constData(), 0600), 0);
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import sys,zipfile\n"
                                                                                        "with zipfile.ZipFile(sys.argv[1],'a',zipfile.ZIP_STORED) as z:\n"
                                                                                        "    z.writestr('pad.bin', b'\\0' * 104857600)\n"),
                                                  line});
    ASSERT_TRUE(py.waitForFinished(120000));
    ASSERT_GT(QFileInfo(line).size(), 104857600);
    ASSERT_EQ(::chmod(QFile::encodeName(line).constData(), 0400), 0);
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(writeHours(4, {9}, QStringLiteral("20200514100000"), QStringLiteral(".itd"))));
    EXPECT_EQ(modeOf(save + QStringLiteral("/001/日集計/日集計(回線別)_20200511.xlsx")), mode_t(0400));
    EXPECT_EQ(modeOf(line), mode_t(0440));
}

// A book save whose rename is refused (the book's name taken by a folder while the run wrote it,
// which stops the rename whoever runs the program) ends the run with its error: nothing reported
// made, the raw file waiting in Work, the book as it was and nothing of the save beside it. The
// name free again, the next run adds the hour once.
TEST_F(TotalClassTest, ABookWhoseRenameIsRefusedIsNotSaved)
{
    ASSERT_TRUE(make(writeHours(1, {9}, QStringLiteral("20200511100000"))));
    const QString line = book("時集計", "回線別");
    const QString movedAway = line + QStringLiteral(".moved");
    const QByteArray before = readAll(line);
    const QString name = writeHours(2, {10}, QStringLiteral("20200511110000"));
    bool taken = false;
    platform::Workbook::setBeforeRenameHook([&](const QString &temp) {
        if (!taken && QFileInfo(temp).fileName().startsWith(u'.' + QFileInfo(line).fileName() + u'.')) {
            taken = QFile::rename(line, movedAway) && QDir().mkpath(line) && writeAll(line + QStringLiteral("/notes.txt"), "kept");
            EXPECT_TRUE(taken);
        }
        return true;
    });
    total = std::make_unique<TotalClass>();
    record();
    EXPECT_FALSE(make(name));
    platform::Workbook::setBeforeRenameHook({});
    ASSERT_TRUE(taken);
    EXPECT_EQ(boxes.asked().size(), 1) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(total->lastErrorNumber(), 75);
    EXPECT_EQ(count(2), 1) << "the line book's save only";
    EXPECT_EQ(readAll(movedAway), before) << "the book as it was";
    EXPECT_TRUE(QFileInfo(line).isDir());
    EXPECT_EQ(readAll(line + QStringLiteral("/notes.txt")), QByteArray("kept"));
    EXPECT_TRUE(QFile::exists(app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith")))) << "the raw file waits";
    EXPECT_FALSE(QFile::exists(save + QStringLiteral("/001/DAT/") + name + QStringLiteral(".ith")));
    const QDir folder(QFileInfo(line).path());
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\."))), QStringList())
        << "nothing of the save left";

    ASSERT_TRUE(QDir(line).removeRecursively());
    ASSERT_TRUE(QFile::rename(movedAway, line));
    boxes.clear();
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(name));
    EXPECT_TRUE(boxes.asked().isEmpty()) << boxes.texts().join(u'|').toStdString();
    const QJsonObject line1 = sheet(read(line, {QStringLiteral("2")}), 2);
    EXPECT_EQ(cell(line1, "B6").toString(), s("09時00分～10時00分"));
    EXPECT_EQ(cell(line1, "B7").toString(), s("10時00分～11時00分"));
    EXPECT_EQ(cell(line1, "C7").toDouble(), sumK(2, 1, {1}, 0, 9));
    EXPECT_EQ(cell(line1, "A8").toString(), s("計"));
}

// A book that can no longer be read whole is kept under another name, byte for byte, and a
// fresh book is made in its place; one message says so and the run goes on. Damage in a sheet
// the run writes is met only when that sheet is read: also after the sheets before it were
// written, and in the second book of the run.
TEST_F(TotalClassTest, DamagedBookIsKeptAsideAndMadeAnew)
{
    struct Case {
        std::string what;
        const char *category;
        std::function<bool(const QString &path)> apply;
    };
    std::vector<Case> cases;
    for (const Damage &d : kDamages)
        cases.push_back({d.what, "回線別", d.apply});
    cases.push_back({"the last line sheet member broken", "回線別",
                     [](const QString &p) { return testsupport::damageZipEntry(p, QStringLiteral("xl/worksheets/sheet25.xml")); }});
    cases.push_back({"a group sheet member broken", "回線グループ別",
                     [](const QString &p) { return testsupport::damageZipEntry(p, QStringLiteral("xl/worksheets/sheet2.xml")); }});
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = book("日集計", c.category);
        const QString kept = save + QStringLiteral("/001/日集計/日集計(") + s(c.category) + QStringLiteral(")_broken.xlsx");
        events.clear();
        total = std::make_unique<TotalClass>();
        record();
        ++run;
        ASSERT_TRUE(make(writeHours(run, {9}, QStringLiteral("202005%1100000").arg(10 + run), QStringLiteral(".itd"))));
        ASSERT_FALSE(events.empty());
        const int sheetsOfARun = events.back().nowSheet;
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(c.apply(path));
        const QByteArray damaged = readAll(path);

        boxes.clear();
        events.clear();
        total = std::make_unique<TotalClass>();
        record();
        ++run;
        EXPECT_TRUE(make(writeHours(run, {9}, QStringLiteral("202005%1100000").arg(10 + run), QStringLiteral(".itd"))));
        ASSERT_EQ(boxes.asked().size(), 1) << boxes.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes.asked()[0].text, s("開くことができない集計ファイルがあったため、別の名前で残して新しく作成しました。\r\n") + path
                                             + QStringLiteral(" → ") + kept);
        EXPECT_EQ(boxes.asked()[0].style, 48);
        EXPECT_EQ(readAll(kept), damaged);
        EXPECT_TRUE(zipWhole(path));
        EXPECT_TRUE(zipWhole(book("日集計", "回線別")));
        EXPECT_TRUE(zipWhole(book("日集計", "回線グループ別")));
        // Progress counts each sheet once, also for a book written a second time.
        ASSERT_FALSE(events.empty());
        for (const auto &e : events)
            EXPECT_LE(e.nowSheet, e.maxSheet);
        EXPECT_EQ(events.back().nowSheet, sheetsOfARun);
        if (QLatin1String(c.category) == QLatin1String("回線別")) {
            const QJsonObject line1 = sheet(read(path, {QStringLiteral("2")}), 2);
            EXPECT_EQ(cell(line1, "C6").toDouble(), sumK(run, 1, {1}, 0, 9)) << "the fresh book holds only the new run";
            EXPECT_EQ(cell(line1, "A7").toString(), s("計"));
        } else {
            const QJsonObject g1 = sheet(read(path, {QStringLiteral("2")}), 2);
            EXPECT_EQ(cell(g1, "C6").toDouble(), sumK(run, 1, {1, 2}, 11, 24)) << "the fresh book holds only the new run";
            EXPECT_EQ(cell(g1, "A7").toString(), s("計"));
            EXPECT_TRUE(g1[QStringLiteral("title")].toString().endsWith(s("（回線グループ１：東京　２回線）")));
        }
        ASSERT_TRUE(QDir(save + QStringLiteral("/001")).removeRecursively());
    }
}

// A run killed while a book is written leaves the save's file beside the book (still empty while
// the book's parts are small). The run started again right after removes it when it saves the
// book; a run that saves nothing in that folder (every book of its raw file made) removes it too.
TEST_F(TotalClassTest, WhatAKilledRunLeftIsRemovedByTheNextRun)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const QDir folder(save + QStringLiteral("/001/時集計"));
    const auto hidden = [&] { return folder.entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\."))); };
    const auto killedRun = [&](const QString &name) {
        EXPECT_EXIT(
            {
                total = std::make_unique<TotalClass>();
                const auto kill = [](qint32 state, qint32, qint32 part, qint16, qint16, qint16, qint16 sheets) {
                    if (state == 1 && part == 0 && sheets == 2)  // the line book's first sheet finished
                        ::raise(SIGKILL);
                };
                QObject::connect(total.get(), &TotalClass::StatusChange, kill);
                (void)make(name);
                ::_exit(0);
            },
            testing::KilledBySignal(SIGKILL), "");
    };
    const QString first = writeHours(1, {9}, QStringLiteral("20200511100000"));
    killedRun(first);
    ASSERT_EQ(hidden().size(), 1);
    EXPECT_TRUE(hidden()[0].startsWith(s(".時集計(回線別).xlsx."))) << hidden()[0].toStdString();
    total = std::make_unique<TotalClass>();
    ASSERT_TRUE(make(first));
    EXPECT_EQ(hidden(), QStringList());

    const QString second = writeHours(2, {10}, QStringLiteral("20200511110000"));
    killedRun(second);
    ASSERT_EQ(hidden().size(), 1);
    const QString raw = app->file(QStringLiteral("Work/") + second + QStringLiteral(".ith"));
    QByteArray bytes = readAll(raw);
    bytes.replace(18, 6, QByteArray(6, '\x01'));
    ASSERT_TRUE(writeAll(raw, bytes));
    total = std::make_unique<TotalClass>();
    record();
    ASSERT_TRUE(make(second));
    EXPECT_EQ(count(2), 0) << "nothing saved";
    EXPECT_EQ(hidden(), QStringList());
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/001/DAT/") + second + QStringLiteral(".ith")));
}

// One damaged raw file of the collector ends that run with its error and is kept under
// "<name>.broken", so the next start does not meet it again; the manual tally leaves it in place.
TEST_F(TotalClassTest, DamagedRawFileOfTheCollectorIsKeptAside)
{
    const QString name = writeHours(1, {9, 10}, QStringLiteral("20200511110000"));
    const QString manual = app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"));
    QByteArray bytes = readAll(manual);
    bytes[16384 * 2 + 16] = char(0xAB);  // the second record's start year is no BCD
    ASSERT_TRUE(writeAll(manual, bytes));
    EXPECT_FALSE(make(name));
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_EQ(boxes.asked()[0].text, s("集計ファイル作成中にエラーが発生しました。(13)"));
    EXPECT_EQ(readAll(manual), bytes);
    EXPECT_TRUE(total->keptSource().isEmpty());

    const QString autoFile = app->file(QStringLiteral("Work/Auto/") + name + QStringLiteral(".ith"));
    ASSERT_TRUE(QFile::rename(manual, autoFile));
    boxes.clear();
    total = std::make_unique<TotalClass>();
    EXPECT_FALSE(make(name, true));
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_EQ(boxes.asked()[0].text, s("集計ファイル作成中にエラーが発生しました。自動集計ソフトを終了します。(13)\r\n集計元のファイル(") + name
                                         + s(".ith)が壊れているため、次のファイルとして残しました。\r\n") + autoFile + s(".broken"));
    EXPECT_FALSE(QFile::exists(autoFile));
    EXPECT_EQ(readAll(autoFile + QStringLiteral(".broken")), bytes);
    EXPECT_EQ(total->brokenSource(), autoFile);
    EXPECT_EQ(total->keptSource(), autoFile + QStringLiteral(".broken"));
    EXPECT_TRUE(zipWhole(book("時集計", "回線別"))) << "the book opened for the run stays whole";

    // A template fault is no fault of the raw file: it stays where it is.
    const QString next = writeHours(2, {9}, QStringLiteral("20200512110000"));
    ASSERT_TRUE(QFile::rename(app->file(QStringLiteral("Work/") + next + QStringLiteral(".ith")),
                              app->file(QStringLiteral("Work/Auto/") + next + QStringLiteral(".ith"))));
    ASSERT_TRUE(QDir(save + QStringLiteral("/001")).removeRecursively());
    ASSERT_TRUE(kDamages[1].apply(app->file(QStringLiteral("XLFormat/HourLine.xlsx"))));
    total = std::make_unique<TotalClass>();
    EXPECT_FALSE(make(next, true));
    EXPECT_TRUE(QFile::exists(app->file(QStringLiteral("Work/Auto/") + next + QStringLiteral(".ith"))));
    EXPECT_TRUE(total->brokenSource().isEmpty());
}

// The record of cut-short saves reads in every format it was written in: lines only, version 2
// (its header's word on a lost copy), 3 (the book's stamp), 4 (the raw file's tally) and 5 (why a
// "u" line was left undecided); a cause on a line that is not "u", or an unknown one, is no line.
TEST(BookRunsRecord, EveryFormatReads)
{
    const auto headed = [](const char *version, const QByteArray &lines) {
        return QByteArray("books.runs\t") + version + '\t' + QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex() + '\n' + lines;
    };
    const struct {
        const char *what;
        QByteArray text;
        std::optional<TotalClass::BookRunLine> line;
    } cases[] = {
        {"lines only", "001_a\t0\t1\tu\t2\n", TotalClass::BookRunLine{QStringLiteral("001_a"), 0, 1, 'u', 2, {}, {}}},
        {"version 2", "books.runs\t2\t0\t" + QCryptographicHash::hash("001_a\t0\t1\ts\t2\n", QCryptographicHash::Sha256).toHex() + "\n001_a\t0\t1\ts\t2\n",
         TotalClass::BookRunLine{QStringLiteral("001_a"), 0, 1, 's', 2, {}, {}}},
        {"version 3", headed("3", "001_a\t1\t0\tu\t1\t5:6:7.8\n"), TotalClass::BookRunLine{QStringLiteral("001_a"), 1, 0, 'u', 1, QStringLiteral("5:6:7.8"), {}}},
        {"version 4", headed("4", "001_a\t1\t0\tu\t1\t5:6:7.8\tab12\n"),
         TotalClass::BookRunLine{QStringLiteral("001_a"), 1, 0, 'u', 1, QStringLiteral("5:6:7.8"), QStringLiteral("ab12")}},
        {"version 5, a u line's cause", headed("5", "001_a\t1\t0\tu\t1\t5:6:7.8\tab12\te\n"),
         TotalClass::BookRunLine{QStringLiteral("001_a"), 1, 0, 'u', 1, QStringLiteral("5:6:7.8"), QStringLiteral("ab12"), tally::AskCause::EarlierBuild}},
        {"version 5, an h line", headed("5", "001_a\t1\t0\th\t1\t5:6:7.8\tab12\t\n"),
         TotalClass::BookRunLine{QStringLiteral("001_a"), 1, 0, 'h', 1, QStringLiteral("5:6:7.8"), QStringLiteral("ab12")}},
        {"version 5, a cause on an h line", headed("5", "001_a\t1\t0\th\t1\t5:6:7.8\tab12\tp\n"), std::nullopt},
        {"version 5, an unknown cause", headed("5", "001_a\t1\t0\tu\t1\t5:6:7.8\tab12\tz\n"), std::nullopt},
        {"version 5 without the cause field", headed("5", "001_a\t1\t0\tu\t1\t5:6:7.8\tab12\n"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = TotalClass::parseBookRuns(c.text);
        ASSERT_EQ(lines.has_value(), c.line.has_value());
        if (!c.line)
            continue;
        ASSERT_EQ(lines->size(), 1);
        const TotalClass::BookRunLine &l = lines->first();
        EXPECT_EQ(l.name, c.line->name);
        EXPECT_EQ(l.period, c.line->period);
        EXPECT_EQ(l.category, c.line->category);
        EXPECT_EQ(l.state, c.line->state);
        EXPECT_EQ(l.sheet, c.line->sheet);
        EXPECT_EQ(l.stamp, c.line->stamp);
        EXPECT_EQ(l.tally, c.line->tally);
        EXPECT_EQ(int(l.cause), int(c.line->cause));
    }
}
