// The transfer screen writing and reading the registration data of the simulated device: link
// ticks spent through the screen, against the least the protocol allows.
#include "DeviceSim.h"
#include "shell/ShellFixture.h"

#include "common/ProgressSource.h"
#include "devices/frmCardLANTouroku.h"
#include "link/LinkSocket.h"
#include "link/SocketControl.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "registration/TourokuClass.h"

#include <QFile>

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <benchmark/benchmark.h>

namespace {

// Lets the device's answer arrive before the next tick, so the count measures the control and
// the screen, not the loopback.
void settle(lanlink::SocketControl *ctl)
{
    // Gives up after 2000 rounds. Once bytes are there, it goes on until a round of events adds
    // none, so an answer that comes in pieces is complete before the next tick.
    for (int i = 0; i < 2000 && ctl && ctl->awaitingAnswer(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (ctl->socket()->bytesAvailable() > 0) {
            qint64 before = -1;
            while (before != ctl->socket()->bytesAvailable()) {
                before = ctl->socket()->bytesAvailable();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
            return;
        }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Ticks are counted from 1, so a 0 in the first two means that the point was not reached.
struct Counts {
    int toIdle = 0;  // action click to the link idle after the transfer
    int toLeave = 0; // action click to the edit menu
    int closing = 0; // the link's own disconnect: idle to closed
};

// Drives one transfer through the real screens: mode 4 writes to the device, mode 3 reads from it.
// Time moves only with the link ticks made here, so the counts do not depend on the speed of the
// machine.
Counts run(int mode)
{
    devicesim::DeviceSim sim;
    sim.listen();
    ShellFixture f;
    qint64 clock = 0;
    platform::setTickClock([&] { return clock; });
    devices::registerTransferScreens();
    // Stands in for the connect dialog and hands over the simulated device's address at once.
    shell::setConnectDialog([&](QWidget *, const QString &) {
        return std::optional<shell::ConnectTarget>(shell::ConnectTarget{QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("001")});
    });
    f.showTop();
    QTest::mouseClick(f.find<QToolButton>("cmdNew"), Qt::LeftButton);
    if (mode == 4)
        f.boxes.answer(6);
    else {
        // The device holds what this PC's new data packs into.
        const QString image = platform::appFile(QStringLiteral("device.dat"));
        TourokuClass t;
        if (t.DB2FILE(image, QStringLiteral("BENCH"), QString(), QString()).ok()) {
            QFile file(image);
            if (file.open(QIODevice::ReadOnly))
                sim.image = file.readAll();
        }
    }
    screens::gfnfConnectAndChange(f.frame->currentScreen(), QStringLiteral("frmCardLANTouroku"), mode);
    auto *screen = qobject_cast<devices::frmCardLANTouroku *>(f.frame->currentScreen());
    // Leaving the screen can destroy the control; the guarded pointer then turns null and the loop
    // below stops.
    QPointer<lanlink::SocketControl> ctl = screen->sckLAN();
    auto *action = f.find<QPushButton>("cmdAction");
    // Ticks spent on connecting, until the button is enabled, are not counted.
    for (int i = 0; i < 200 && !action->isEnabled(); ++i) {
        clock += lanlink::kTickIntervalMs;
        ctl->tick();
        settle(ctl);
        screen->msbShowIVRInfo();
    }
    bool sawTransfer = false;
    Counts c;
    action->click();
    for (int ticks = 1; ticks < 500 && ctl; ++ticks) {
        clock += lanlink::kTickIntervalMs;
        ctl->tick();
        settle(ctl);
        if (!ctl)
            break;
        // The low four bits are the step within a phase, so they are masked off before comparing.
        const int phase = ctl->Status() & 0xF0;
        // The link is idle before the transfer as well. Without this memory the first tick would
        // pass for the end of it.
        sawTransfer = sawTransfer || phase == lanlink::STATUS_SENDTDATA || phase == lanlink::STATUS_RECEIVETDATA;
        // Only the first return to idle is kept.
        if (sawTransfer && !c.toIdle && phase == lanlink::STATUS_DEFAULT)
            c.toIdle = ticks;
        ShellFixture::settle();
        if (f.current() == QLatin1String("frmEditMenu")) {
            c.toLeave = ticks;
            // Idle at tick 8 and the menu at tick 11 would give 3.
            c.closing = ticks - c.toIdle;
            break;
        }
    }
    // The installed clock refers to a local variable, so it has to be removed before returning.
    platform::setTickClock(nullptr);
    return c;
}

void report(benchmark::State &state, int mode, int least)
{
    // Each pass overwrites the last; with one iteration registered, the counters describe that
    // single run.
    Counts c;
    for (auto _ : state)
        c = run(mode);
    state.counters["ticks_to_idle"] = c.toIdle;
    state.counters["ticks_to_edit_menu"] = c.toLeave;
    state.counters["protocol_least"] = least;
    state.counters["disconnect_ticks"] = c.closing;
}

// The least is one frame per tick: a start command and 4 blocks make 5; for reading, a request, 4
// acknowledgements and the final one make 6.
void BM_WriteThroughScreen(benchmark::State &state) { report(state, 4, 5); }
void BM_ReadThroughScreen(benchmark::State &state) { report(state, 3, 6); }

BENCHMARK(BM_WriteThroughScreen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadThroughScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which picks its platform when built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
