// CPU of one 50 ms refresh of the monitor with 24 active lines, against the simulated device.
#include "DeviceSim.h"
#include "devices/frmMonitor.h"
#include "link/SocketControl.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

void BM_MonitorRefresh(benchmark::State &state)
{
    // Qt reads the platform name when the application object is built, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The benchmark library may call this function several times while it looks for an iteration
    // count. Static objects keep a single QApplication, which also holds on to argc and argv for
    // its whole life.
    static int argc = 1;
    static char arg0[] = "bench_monitor";
    static char *argv[] = {arg0, nullptr};
    static QApplication app(argc, argv);
    testsupport::TempAppDir dir(false);
    devicesim::DeviceSim sim;
    for (int n = 0; n < 24; ++n) {
        // The four states repeat over the 24 lines, six lines each.
        static const quint8 states[] = {16, 32, 52, 33};
        sim.info.lineState[static_cast<size_t>(n)] = states[n % 4];
        for (auto &c : sim.info.counters)
            c[static_cast<size_t>(n)] = 100 + n;
    }
    sim.listen();
    devices::frmMonitor m;
    m.handDriven();
    m.setConnectTarget({QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("001")});
    QElapsedTimer guard;
    guard.start();
    // The connection needs both event handling and ticks to advance; after 10 s the benchmark
    // gives up.
    while (!m.sockInfoRunning() && guard.elapsed() < 10000) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
        m.sckLAN()->tick();
    }
    if (!m.sockInfoRunning()) {
        state.SkipWithError("no connection");
        return;
    }
    // The first pass repaints, the second does not, so the reported mean holds half a blink
    // repaint.
    bool blink = false;
    for (auto _ : state) {
        m.tmrSockInfoTick();
        // Every other tick the blink repaints the ringing and waiting lines as well.
        if ((blink = !blink))
            m.tmrLineStatePassionTick();
    }
}
BENCHMARK(BM_MonitorRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
