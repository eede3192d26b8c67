// The workbook layer on a year of hourly journal rows.
#include "platform/workbook/Workbook.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr int kRows = 8760;  // a year of hours
constexpr int kCols = 118;   // A:DN
constexpr int kFirst = 6;

const QString kTemplate = QStringLiteral(RUD_APP_DIR_PATH "/XLFormat/HourLine.xlsx");

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Rows as the tally builder writes them: two label texts, counters, ratio formulas and
// placeholders, the bookkeeping columns.
platform::ValueGrid journalRows(int first)
{
    platform::ValueGrid g(kRows, kCols);
    for (int i = 1; i <= kRows; ++i) {
        const int row = first + i - 1;
        const int day = (kRows - i) / 24;  // newest first, so the sort has work to do
        g.at(i, 1) = QStringLiteral("'2026年%1月%2日(月)").arg(day / 31 + 1, 2, 10, QLatin1Char('0')).arg(day % 31 + 1, 2, 10, QLatin1Char('0'));
        g.at(i, 2) = QStringLiteral("%1時00分～%2時00分").arg((kRows - i) % 24, 2, 10, QLatin1Char('0')).arg(((kRows - i) % 24 + 1) % 24, 2, 10, QLatin1Char('0'));
        for (int c = 3; c <= 111; ++c) {
            if (c >= 16 && c <= 82 && c % 2 == 0)
                g.at(i, c) = QStringLiteral("=$%1%2/$N%2").arg(platform::columnLetters(c - 1)).arg(row);
            else if (c >= 55 && c <= 82)
                g.at(i, c) = QStringLiteral("'----");
            else
                g.at(i, c) = double((i * c) % 97);
        }
        g.at(i, 112) = 1.0;
        g.at(i, 113) = 0.0;
        g.at(i, 114) = double(i);
        g.at(i, 116) = double(i % 3600);
    }
    return g;
}

QList<int> every17th()
{
    QList<int> rows;
    for (int r = kFirst + 3; rows.size() < 500; r += 17)
        rows << r;
    return rows;
}

// One sheet of 8760 rows x 118 columns written, sorted, 500 rows deleted and saved.
void BM_JournalSheetWriteSortDeleteSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/時集計(回線別).xlsx");
    const platform::ValueGrid rows = journalRows(kFirst);
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        QFile::copy(kTemplate, path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        state.ResumeTiming();
        auto wb = platform::Workbook::open(path);
        if (!wb.ok()) {
            state.SkipWithError("template missing");
            return;
        }
        auto *ws = wb.value()->sheet(1);
        ws->setValues(platform::CellRange{kFirst, 1, kFirst + kRows - 1, kCols}, rows);
        ws->sortRows(platform::CellRange{kFirst, 1, kFirst + kRows - 1, kCols}, 1, 2);
        ws->deleteRows(every17th());
        if (!wb.value()->save().ok())
            state.SkipWithError("save failed");
    }
    state.counters["peak_MB"] = peakMegabytes();
    state.counters["file_MB"] = double(QFile(path).size()) / 1048576.0;
}
BENCHMARK(BM_JournalSheetWriteSortDeleteSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// A book whose 25 sheets each hold such a year; `sheetsFilled` of them are full.
QString makeBigBook(const QString &folder, int sheetsFilled)
{
    const QString path = folder + QStringLiteral("/big%1.xlsx").arg(sheetsFilled);
    QFile::copy(kTemplate, path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const platform::ValueGrid rows = journalRows(kFirst);
    // One sheet per open, so only one year of rows is in memory at a time.
    for (int s = 1; s <= sheetsFilled; ++s) {
        auto wb = platform::Workbook::open(path);
        wb.value()->sheet(s)->setValues(platform::CellRange{kFirst, 1, kFirst + kRows - 1, kCols}, rows);
        wb.value()->save();
    }
    return path;
}

// Open a book and rewrite one full sheet: with 24 other full sheets untouched, and with the
// others empty. Equal times show that untouched sheets are neither parsed nor checked again.
// The counters are every pass of a reader over a part's XML in one iteration (the sheet read,
// the small parts parsed at open, every part checked well-formed at the save) and its bytes.
void rewriteOne(benchmark::State &state, int sheetsFilled)
{
    QTemporaryDir dir;
    const QString path = makeBigBook(dir.path(), sheetsFilled);
    platform::Workbook::XmlReads read;
    for (auto _ : state) {
        const platform::Workbook::XmlReads before = platform::Workbook::xmlReads();
        auto wb = platform::Workbook::open(path);
        auto *ws = wb.value()->sheet(1);
        ws->setInput(kFirst, 3, QStringLiteral("1"));
        if (!wb.value()->save().ok())
            state.SkipWithError("save failed");
        const platform::Workbook::XmlReads after = platform::Workbook::xmlReads();
        read = {after.passes - before.passes, after.bytes - before.bytes};
    }
    state.counters["parts_read"] = double(read.passes);
    state.counters["MB_read"] = double(read.bytes) / 1048576.0;
    state.counters["file_MB"] = double(QFile(path).size()) / 1048576.0;
}
void BM_RewriteOneOf25FullSheets(benchmark::State &state) { rewriteOne(state, 25); }
void BM_RewriteTheOnlyFullSheet(benchmark::State &state) { rewriteOne(state, 1); }
BENCHMARK(BM_RewriteOneOf25FullSheets)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RewriteTheOnlyFullSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
