// Packing and unpacking the registration image: the template database, and a database with
// every kind in use.

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "registration/TourokuClass.h"
#include "registration/check/CheckDB2File.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

namespace {

// A program folder with the built template and settings file.
struct Folder {
    // The destructor body runs before this member is destroyed, so the application path is cleared
    // before the folder behind it is deleted.
    QTemporaryDir dir;
    // The application path, the clock and gsWorkDatPath are shared by the whole process, so only
    // one Folder may be alive at a time: a second one would redirect the first, and its destructor
    // would clear the settings under it.
    Folder()
    {
        for (const char *name : {"Regist.dat", "PCSetting.ini"})
            QFile::copy(QStringLiteral(RUD_APP_DIR "/") + QLatin1String(name), dir.filePath(QLatin1String(name)));
        QDir(dir.path()).mkpath(QStringLiteral("Work"));
        platform::setAppPath(dir.path());
        // A fixed time keeps results from depending on the day of the run. It also puts the
        // specific days that fillEveryKind enters for June 2025 in the future.
        platform::setClock([] { return QDateTime(QDate(2025, 4, 1), QTime(9, 0)); });
        gfnfCreateWorkDB();
        // The run functions below reach the database through this global, not through the Folder
        // object.
        gsWorkDatPath = dir.filePath(QStringLiteral("Work.dat"));
    }
    ~Folder()
    {
        platform::setAppPath(QString());
        platform::setClock({});
    }
};

void fillEveryKind(const QString &work);

// Statements run and rows stepped on every connection, counted through the engine's trace hook.
struct Counts {
    // Both counters grow for the life of the process and are not set back. A benchmark copies them
    // before its loop and reportCounts takes the difference, so set-up work and earlier
    // repetitions drop out.
    long statements = 0;
    long rows = 0;
} g_counts;

// SQLite passes one event type per call, although the mask at registration joins two, so a plain
// comparison is enough.
int onTrace(unsigned type, void *, void *, void *)
{
    if (type == SQLITE_TRACE_STMT)
        ++g_counts.statements;
    else if (type == SQLITE_TRACE_ROW)
        ++g_counts.rows;
    return 0;
}

// SQLite calls this for each new connection, which lets it count inside code that opens its own
// connections. A result other than SQLITE_OK would make the open itself fail.
int countOnEveryConnection(sqlite3 *db, const char **, const void *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_ROW, onTrace, nullptr);
    return SQLITE_OK;
}

// Call it after the loop, when state.iterations() holds the number of runs. For example, 1200 new
// statements over 3 iterations are shown as 400.
void reportCounts(benchmark::State &state, const Counts &before)
{
    const double runs = double(state.iterations());
    state.counters["statements"] = double(g_counts.statements - before.statements) / runs;
    state.counters["row_steps"] = double(g_counts.rows - before.rows) / runs;
}

// The floor of a pack: open the working database, read every row of every table once, and write
// a 65536-byte image file once. The connection is opened as the pack and unpack open theirs.
void runFloor(benchmark::State &state, bool full)
{
    Folder f;
    if (full)
        fillEveryKind(gsWorkDatPath);
    const QString out = f.dir.filePath(QStringLiteral("floor.img"));
    const QByteArray image(65536, char(0xFF));
    // Declared outside the loop so that the counter can show it afterwards; it restarts in each
    // iteration and so holds the rows of one pass, not a sum.
    long rows = 0;
    const Counts before = g_counts;
    for (auto _ : state) {
        auto db = platform::Database::open(gsWorkDatPath, gfnsDbPassword(), platform::Database::Mode::OneThread);
        rows = 0;
        // The names are fetched as a complete list before the tables are read. A table name cannot
        // be a bound parameter, so it is put into the statement as a quoted identifier.
        const auto tables = db->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (const auto &t : tables)
            rows += db->query(QStringLiteral("SELECT * FROM \"%1\"").arg(t.first().toString())).size();
        // Closing here keeps the cost of the close in the measured time and ends database work
        // before the image is written.
        db.reset();
        // QSaveFile writes a temporary file and renames it on commit, so each iteration replaces
        // the image of the one before.
        QSaveFile file(out);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit())
            state.SkipWithError("cannot write the image");
    }
    reportCounts(state, before);
    state.counters["rows"] = double(rows);
}

void runPack(benchmark::State &state, bool full)
{
    Folder f;
    if (full)
        fillEveryKind(gsWorkDatPath);
    const QString out = f.dir.filePath(QStringLiteral("pack.img"));
    const Counts before = g_counts;
    for (auto _ : state) {
        // Built inside the loop, so its construction and destruction are part of the measured
        // pack. The database is not restored between iterations.
        TourokuClass t(gsWorkDatPath);
        const auto st = t.DB2FILE(out, QStringLiteral("RUD"), QStringLiteral("bench.ivd"), QString());
        if (!st.ok())
            state.SkipWithError(st.error().detail.toUtf8().constData());
    }
    reportCounts(state, before);
}

void runUnpack(benchmark::State &state, bool full)
{
    Folder f;
    if (full)
        fillEveryKind(gsWorkDatPath);
    TourokuClass t(gsWorkDatPath);
    // Packed once, before the snapshot of the counters and outside the loop, so neither its time
    // nor its statements count as unpacking. It must also precede the replacement of the working
    // database below.
    auto image = t.packImage(QStringLiteral("RUD"), QStringLiteral("bench.ivd"), QString());
    if (!image.ok()) {
        state.SkipWithError(image.error().detail.toUtf8().constData());
        return;
    }
    // An unpack writes into the working database, so an untouched copy is kept and put back before
    // each iteration. Otherwise later iterations would start from an already filled database.
    const QString fresh = f.dir.filePath(QStringLiteral("Fresh.dat"));
    gfnfCreateWorkDB();
    QFile::copy(gsWorkDatPath, fresh);
    const Counts before = g_counts;
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite an existing file, so the old one has to go first.
        QFile::remove(gsWorkDatPath);
        QFile::copy(fresh, gsWorkDatPath);
        state.ResumeTiming();
        QString a, b, c;
        if (!t.unpackImage(image.value(), a, b, c).ok())
            state.SkipWithError("unpack failed");
    }
    reportCounts(state, before);
}

// The consistency check that runs before every write, on a database with every kind and the
// annual timer in use (the timer check's flag refresh included).
void BM_CheckDB2FileEveryKind(benchmark::State &state)
{
    Folder f;
    fillEveryKind(gsWorkDatPath);
    {
        // The inner scope closes this connection before the measured one is opened.
        auto db = platform::Database::open(gsWorkDatPath, gfnsDbPassword());
        db->execute(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = -1, fldSentakuUse = -1, fldTreeUse = -1, fldDirectUse = -1, "
                                   "fldMuzyoukenUse = -1, fldCSUse = -1, fldOutouUse = -1, fldTimerUse = -1"));
    }
    // Opened once outside the loop, so unlike the floor and the pack this time contains no opening
    // of the database.
    auto db = platform::Database::open(gsWorkDatPath, gfnsDbPassword());
    for (auto _ : state) {
        const auto result = registration::check::runConsistencyCheck(*db);
        if (!result.ok)
            state.SkipWithError(result.error.toUtf8().constData());
        state.counters["findings"] = double(result.findings.size());
        benchmark::DoNotOptimize(result);
    }
}

void BM_FloorTemplate(benchmark::State &state) { runFloor(state, false); }
void BM_FloorEveryKind(benchmark::State &state) { runFloor(state, true); }
void BM_PackTemplate(benchmark::State &state) { runPack(state, false); }
void BM_UnpackTemplate(benchmark::State &state) { runUnpack(state, false); }
void BM_PackEveryKind(benchmark::State &state) { runPack(state, true); }
void BM_UnpackEveryKind(benchmark::State &state) { runUnpack(state, true); }

// Expects a fresh working database whose tree, pattern and message rows already exist, since those
// are only updated; a second call would insert the lists again. Transfer entries 1 to 100 come
// first, and the later formulas for trees and selection patterns stay within that range. Entry 9,
// for instance, gets number 0312000009, line type 1 and use count 2.
void fillEveryKind(const QString &work)
{
    auto db = platform::Database::open(work, gfnsDbPassword());
    // One transaction covers the 482 inserts (100 + 30 * 12 + 22) and the updates, which would
    // otherwise each be committed on their own.
    db->beginTransaction();
    for (int n = 1; n <= 100; ++n)
        db->execute(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    {n, QStringLiteral("転送先%1").arg(n), QStringLiteral("0312%1").arg(n, 6, 10, QLatin1Char('0')),
                     n % 3 == 0 ? 1 : 0, n % 7});
    // Both trees full: every key at three levels, every second-level box a selection box with nine choices.
    db->execute(QStringLiteral("UPDATE tblTree SET fldMode = 4, fldUse = -1, fldGroupName = 'ツリー' WHERE fldGroupNo = 0 AND fldTreeNo IN (1, 2)"));
    // The condition leaves out fldTreeNo, so one statement reaches the rows of both trees; the
    // next two do the same.
    db->execute(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldGroupNo BETWEEN 1 AND 9 AND fldPatternNo = 0 AND fldStepNo = 0"));
    db->execute(QStringLiteral("UPDATE tblTree SET fldMode = 1 WHERE fldPatternNo BETWEEN 1 AND 9 AND fldStepNo = 0"));
    // The two transfer numbers always differ and wrap at 100: fldID 99 gives 100 and 1, fldID 100
    // gives 1 and 2. fldCallCh runs from 1 to 11.
    db->execute(QStringLiteral("UPDATE tblTree SET fldUse = -1, fldTransNo1 = 1 + (fldID % 100), fldTransNo2 = 1 + ((fldID + 1) % 100), "
                               "fldCall1To2 = -1, fldCallCh = 1 + fldID % 11, fldArrivalCh = fldStepNo WHERE fldStepNo BETWEEN 1 AND 9"));
    // Has to follow the statement above, because it replaces fldTransNo1 in the group 11 rows that
    // one also touched.
    db->execute(QStringLiteral("UPDATE tblTree SET fldUse = -1, fldTransNo1 = 5 WHERE fldGroupNo = 11"));
    // 20 selection patterns with nine entries each.
    db->execute(QStringLiteral("UPDATE tblTransInfo SET fldUse = -1, fldTransNo1 = 1 + (fldGroupNo * 5 + fldStepNo) % 100, "
                               "fldTransNo2 = 1 + (fldGroupNo + fldStepNo) % 100, fldCall1To2 = -1, "
                               "fldSelectNo = CASE WHEN fldStepNo < 10 THEN CAST(fldStepNo AS TEXT) ELSE '' END, "
                               "fldCallCh = fldStepNo % 12 WHERE fldGroupNo BETWEEN 1 AND 20"));
    db->execute(QStringLiteral("UPDATE tblAnsTrans SET fldUse = -1, fldGroupName = '選択' || fldGroupNo"));
    db->execute(QStringLiteral("UPDATE tblDirect SET fldTransNo = fldItemNo, fldTransUse = -1 WHERE fldItemNo BETWEEN 4 AND 6"));
    // The offsets of 10 here and 20 below keep the kinds apart: item 3 points to entry 13 here and
    // to entry 23 in tblOutou.
    db->execute(QStringLiteral("UPDATE tblCS SET fldTransNo = 10 + fldItemNo, fldTransUse = -1"));
    db->execute(QStringLiteral("UPDATE tblOutou SET fldTransNo = 20 + fldItemNo, fldTransUse = -1"));
    db->execute(QStringLiteral("UPDATE tblMessage SET fldComment = 'メッセージ' || fldCh, fldUse = -1"));
    // 30 day patterns with steps, the weekdays and holidays in use, specific days.
    for (int p = 1; p <= 30; ++p)
        for (int h = 1; h <= 23; h += 2)
            db->execute(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode, fldMessage) VALUES (?, ?, 30, ?, 0)"),
                        {p, h, (h % 4 == 1) ? 1 + p % 20 : 48});
    // Pattern 8 is among the 30 that received steps in the loop above.
    db->execute(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8, fldMonday = 8 WHERE fldDay = 0"));
    db->execute(QStringLiteral("UPDATE tblDayPattern SET fldComment = '特定日' || fldNo WHERE fldNo >= 9"));
    // Days 1 to 22 take patterns 9 to 30, exactly the range from the first pattern named above to
    // the last one with steps.
    for (int d = 1; d <= 22; ++d)
        db->execute(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2025, 6, ?, ?, '')"),
                    {d, 8 + d});
    // The benchmarks read through connections of their own, and closing without a commit would
    // roll everything back.
    db->commit();
}

} // namespace

// Each repetition calls the function again and so builds a new folder and database.
BENCHMARK(BM_CheckDB2FileEveryKind)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FloorTemplate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FloorEveryKind)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PackTemplate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UnpackTemplate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PackEveryKind)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_UnpackEveryKind)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // Must come before the first open, because SQLite applies an automatic extension only to
    // connections opened afterwards. The cast is needed because the interface takes a function
    // without parameters.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(countOnEveryConnection));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
