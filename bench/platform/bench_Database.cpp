// Opening and closing a registration database with its key.
#include "platform/Database.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

const QString kPassword = QStringLiteral("fp7+Hd58");

// A copy of the built template database.
struct Template {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/Regist.dat");
    Template() { QFile::copy(QStringLiteral(RUD_APP_DIR_PATH "/Regist.dat"), path); }
};

// What every screen does per operation: open with the key, run a statement, close.
void BM_OpenCloseKeyed(benchmark::State &state)
{
    Template t;
    if (!platform::Database::open(t.path, kPassword)) {
        state.SkipWithError("template database missing or not keyed with the shipped password");
        return;
    }
    for (auto _ : state) {
        auto db = platform::Database::open(t.path, kPassword);
        benchmark::DoNotOptimize(db->scalar(QStringLiteral("SELECT fldYear FROM tblYear")));
        db.reset();
    }
}
BENCHMARK(BM_OpenCloseKeyed)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

// The first open of a file in a process derives its key (64000 rounds); later opens reuse it.
void BM_KeyDerivationOfANewFile(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray salt(16, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
        benchmark::DoNotOptimize(platform::derivedKey(kPassword, salt));
    }
}
BENCHMARK(BM_KeyDerivationOfANewFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
