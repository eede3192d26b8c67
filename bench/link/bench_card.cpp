// The card adapter control against the simulated adapter in-process (no added delay): the watch's
// cost per tick with a card present and idle, and the time from inserting a card to the
// card-information event, each beside the same library calls made directly.

#include "link/CardSimFixture.h"
#include "link/ZKAControl.h"
#include "link/ZkaLibrary.h"
#include "platform/AppPath.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <time.h>

#include <memory>

namespace {

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A program folder, the simulated adapter behind the built library, and one control.
struct Rig {
    Rig()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/Work"));
        platform::setAppPath(dir.path());
        sim = std::make_unique<CardSim>(dir.path());
        zka = std::make_unique<lanlink::ZKAControl>();
        zka->watchTimer()->setInterval(24 * 3600 * 1000);
        QObject::connect(zka.get(), &lanlink::ZKAControl::OnModeChanged, [this](qint32 s, qint32) { lastEvent = s; });
    }
    ~Rig() { platform::setAppPath(QString()); }
    // Ticks until the control raises the status; the number of ticks.
    int tickUntil(qint32 status)
    {
        lastEvent = -1;
        int n = 0;
        while (lastEvent != status && n < 100) {
            zka->tmrStatusWatch_Timer();
            ++n;
        }
        return n;
    }

    QTemporaryDir dir;
    std::unique_ptr<CardSim> sim;
    std::unique_ptr<lanlink::ZKAControl> zka;
    qint32 lastEvent = -1;
};

void BM_WatchTickIdle(benchmark::State &state)
{
    Rig rig;
    rig.sim->insert(state.range(0) ? 'S' : 'M');
    rig.zka->setEnabled(true);
    rig.tickUntil(lanlink::ZKA_STANDBY);
    const auto commands0 = rig.sim->adapter.stats().commands;
    double cpu = 0;
    for (auto _ : state) {
        const double t0 = threadCpuSeconds();
        rig.zka->tmrStatusWatch_Timer();
        cpu += threadCpuSeconds() - t0;
    }
    const double n = double(state.iterations());
    state.counters["cpu_us_per_tick"] = cpu / n * 1e6;
    state.counters["round_trips_per_tick"] = double(rig.sim->adapter.stats().commands - commands0) / n;
    state.counters["events"] = rig.lastEvent == -1 ? 0 : 1;
}
BENCHMARK(BM_WatchTickIdle)->Arg(0)->Arg(1)->ArgName("S");

// What a tick costs at least: the library's own card-presence call.
void BM_CardStatusDirect(benchmark::State &state)
{
    Rig rig;
    rig.sim->insert('M');
    auto cardStatus = rig.sim->fn<ZkaCardStatusFn>("zkaCardStatus");
    const auto commands0 = rig.sim->adapter.stats().commands;
    double cpu = 0;
    for (auto _ : state) {
        int32_t bytes = 0;
        const double t0 = threadCpuSeconds();
        benchmark::DoNotOptimize(cardStatus(&bytes));
        cpu += threadCpuSeconds() - t0;
    }
    const double n = double(state.iterations());
    state.counters["cpu_us_per_call"] = cpu / n * 1e6;
    state.counters["round_trips_per_call"] = double(rig.sim->adapter.stats().commands - commands0) / n;
}
BENCHMARK(BM_CardStatusDirect);

// Insert a card, tick until the information event; counted from the insert. The round trips
// include the presence check that finds the card and the one of the tick that raises the event.
void BM_InsertToInformation(benchmark::State &state)
{
    const char kind = state.range(0) ? 'S' : 'M';
    Rig rig;
    rig.sim->insert(kind);
    auto card = rig.sim->adapter.card();
    rig.zka->setEnabled(true);
    rig.tickUntil(lanlink::ZKA_STANDBY);
    double ticks = 0, commands = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.sim->remove();
        rig.tickUntil(lanlink::ZKA_CANTACTION);
        const auto c0 = rig.sim->adapter.stats().commands;
        rig.sim->adapter.insert(card);
        state.ResumeTiming();
        ticks += rig.tickUntil(lanlink::ZKA_STANDBY);
        commands += double(rig.sim->adapter.stats().commands - c0);
    }
    const double n = double(state.iterations());
    state.counters["ticks"] = ticks / n;
    state.counters["round_trips"] = commands / n;
}
BENCHMARK(BM_InsertToInformation)->Arg(0)->Arg(1)->ArgName("S")->Unit(benchmark::kMicrosecond);

// The library calls of the information read, made directly (files in the same Work folder,
// deleted first as the control does, so no write replaces an existing file).
void BM_InformationCallsDirect(benchmark::State &state)
{
    const bool s = state.range(0) != 0;
    Rig rig;
    rig.sim->insert(s ? 'S' : 'M');
    const QByteArray kdata = (rig.dir.path() + QStringLiteral("/Work/KData.tmp")).toUtf8();
    const QByteArray touroku = (rig.dir.path() + QStringLiteral("/Work/Touroku.dat")).toUtf8();
    const QByteArray sinfo = (rig.dir.path() + QStringLiteral("/Work/SInfo.dat")).toUtf8();
    auto readBlockData = rig.sim->fn<ZkaReadBlockDataFn>("zkaReadBlockData");
    auto firmVer = rig.sim->fn<ZkaFirmVerGetFn>("zkaFirmVerGet");
    auto naiyou = rig.sim->fn<ZkaReadMessageNaiyouFn>("zkaReadMessageNaiyou");
    auto readTouroku = rig.sim->fn<ZkaReadTourokuFn>("zkaReadTouroku");
    auto readSyukei = rig.sim->fn<ZkaReadSyukeiFn>("zkaReadSyukei");
    double commands = 0;
    for (auto _ : state) {
        for (const QByteArray *f : {&kdata, &touroku, &sinfo})
            QFile::remove(QString::fromUtf8(*f));
        const auto c0 = rig.sim->adapter.stats().commands;
        int32_t v = 0;
        uint8_t page[512];
        readBlockData(kdata.constData(), 'M');
        if (s)
            readBlockData(kdata.constData(), 'S');
        firmVer(&v);
        if (s) {
            readTouroku(OWNER_TOUROKU, touroku.constData());
            readSyukei(OWNER_SHEADER, sinfo.constData());
        } else {
            naiyou(255, page, "");
        }
        commands += double(rig.sim->adapter.stats().commands - c0);
    }
    state.counters["round_trips"] = commands / double(state.iterations());
}
BENCHMARK(BM_InformationCallsDirect)->Arg(0)->Arg(1)->ArgName("S")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
