// A whole collection run of the collector against simulated devices in this process, each with
// a day of hourly tallies: the LAN controls are ticked by hand, so the run's wall time on a real
// network is its tick count times 200 ms (the protocol's floor) plus the workbook making, which
// is measured apart.
//
//   bench_collector [DEVICES] [HOURS]     (defaults 100 and 24)
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "../../tests/collector/SimDevices.h"
#include "collector/AutoRun.h"
#include "collector/SocketLink.h"
#include "common/Globals.h"
#include "common/mdlIni.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"

using namespace collector;

namespace {

// Counts user and system time of the whole process, all threads together, so only the spans
// between two calls mean anything. The microsecond parts are added before the division: 600000 and
// 700000 give 1.3 s with no carry to handle.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The run reaches its devices through link(): position 0 is the first device, and a position past
// the last one gives null, so pos must not be negative. The links are owned here, and the screen
// callbacks do nothing because there is no window.
struct Host final : AutoHost {
    std::vector<std::unique_ptr<SocketLink>> links;
    AutoLink *link(int pos) override { return pos < int(links.size()) ? links[size_t(pos)].get() : nullptr; }
    void showBalloon(const QString &, const QString &) override {}
    bool windowOrTrayVisible() const override { return true; }
    void closeWindow() override {}
    void endProgram(AutoMessage) override {}
    void rowChanged(int) override {}
    void logChanged() override {}
};

// Copies only the files directly inside the folder, not its subfolders. The target is made first
// because QFile::copy creates no folders, and it never replaces a file that already exists.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &fi : QDir(from).entryInfoList(QDir::Files))
        QFile::copy(fi.filePath(), to + QLatin1Char('/') + fi.fileName());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1; 30 hours is cut to 24.
    const int devices = qBound(1, argc > 1 ? atoi(argv[1]) : 100, kMaxDevices);
    const int hours = qBound(1, argc > 2 ? atoi(argv[2]) : 24, 24);
    QTemporaryDir dir;
    // From here on the program folder is the temporary one, which QTemporaryDir deletes when main
    // returns.
    platform::setAppPath(dir.path());
    QDir().mkpath(dir.filePath(QStringLiteral("Work/Auto")));
    copyTree(QStringLiteral(RUD_APP_DIR_PATH "/XLFormat"), dir.filePath(QStringLiteral("XLFormat")));
    const QString save = dir.filePath(QStringLiteral("save"));
    QDir().mkpath(save);
    gfnfWriteIni(kSettingFile, "Syukei", "SavePath", save);
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "1");

    // Starting at 01:00 keeps the run inside one day: even the cap of 200000 ticks is 40000 s,
    // which ends at 12:06:40 on the same date.
    QDateTime clock(QDate(2026, 12, 15), QTime(1, 0));
    qint64 tickClock = 0;
    platform::setClock([&] { return clock; });
    platform::setTickClock([&] { return tickClock; });

    std::vector<std::unique_ptr<devicesim::DeviceSim>> sims;
    std::vector<std::unique_ptr<lanlink::SocketControl>> controls;
    std::vector<IVRListItem> items;
    Host host;
    const QByteArray img = collectortest::imageWithTallyHeader(24);
    for (int i = 0; i < devices; ++i) {
        auto sim = std::make_unique<devicesim::DeviceSim>();
        if (!sim->listen())
            return 2;
        // Device 7 answers as 007. The list entry below takes the same text, and takes the port
        // after listen() has chosen it.
        sim->info.ivrNo = QByteArray::number(i + 1).rightJustified(3, '0');
        sim->image = img;
        sim->tallies.records = collectortest::hourRecords(hours, i, 24);
        items.push_back({i + 1, QString::fromLatin1(sim->info.ivrNo), QString(), 1, QStringLiteral("127.0.0.1"), int(sim->port()), 1});
        sims.push_back(std::move(sim));
        controls.push_back(std::make_unique<lanlink::SocketControl>());
        host.links.push_back(std::make_unique<SocketLink>(*controls.back()));
    }
    AutoRun run(host);
    run.setNameLookup([](const QString &) { return QString(); });
    // The index i ties together the control, its link in the host and its row in the run, so all
    // three must be filled in the same order.
    for (int i = 0; i < devices; ++i)
        QObject::connect(controls[size_t(i)].get(), &lanlink::SocketControl::OnStatusChanged, &run,
                         [&run, i](int s, int a, int e) { run.onStatusChanged(i, s, a, e); });
    if (!run.load(items))
        return 3;

    // Collecting: rounds of one 200 ms tick of every control (and the run's 500 ms clock).
    long ticks = 0;
    double tickCpu = 0;
    double worstTickCpu = 0;
    QElapsedTimer wall;
    wall.start();
    // The cap ends a run that stalls before the making stage.
    while (run.runState() != RUN_MAKING && ticks < 200000) {
        // Answers arrive between ticks, as they would within 200 ms.
        collectortest::awaitAnswers(controls, 100);
        // Both clocks move by the same step before the controls tick, so the date and the tick
        // count never drift apart.
        tickClock += lanlink::kTickIntervalMs;
        clock = clock.addMSecs(lanlink::kTickIntervalMs);
        const double c0 = cpuSeconds();
        for (auto &c : controls)
            c->tick();
        // A 500 ms timer does not fit 200 ms steps, so it fires twice in every five: at 0, 0.4,
        // 1.0 and 1.4 s, gaps of 0.4 and 0.6 s that average 500 ms.
        if (ticks % 5 == 0 || ticks % 5 == 2)
            run.tickNowTime();
        const double spent = cpuSeconds() - c0;
        tickCpu += spent;
        worstTickCpu = qMax(worstTickCpu, spent);
        ++ticks;
    }
    const double collectWall = double(wall.elapsed()) / 1000.0;

    // Making: every device's books in one tick of tmrMakeTotal.
    QElapsedTimer make;
    make.start();
    const double makeCpu0 = cpuSeconds();
    run.tickMakeTotal();
    const double makeWall = double(make.elapsed()) / 1000.0;
    const double makeCpu = cpuSeconds() - makeCpu0;
    // Counted by the exact wording of the log line, so a change of that text brings the count to 0
    // and the exit code to 1.
    const int madeLines = int(run.log().text().count(QStringLiteral("集計完了しました。")));

    std::printf("devices %d, hourly records per device %d, devices made %d\n", devices, hours, madeLines);
    std::printf("collecting: %ld ticks of 200 ms = %.1f s on the wire (the floor); here %.1f s wall\n", ticks,
                double(ticks) * 0.2, collectWall);
    std::printf("CPU per tick (every control's tick and the run's handling of its events): mean %.3f ms, worst %.2f ms\n",
                tickCpu * 1000.0 / double(qMax(1L, ticks)), worstTickCpu * 1000.0);
    std::printf("making (workbook builder): %.1f s wall, %.1f s CPU, %.2f s per device\n", makeWall, makeCpu,
                makeWall / double(qMax(1, madeLines)));
    std::printf("whole run on the wire: %.1f s\n", double(ticks) * 0.2 + makeWall);
    return madeLines == devices ? 0 : 1;
}
