// LAN link against the simulated device: ticks per transfer, and the CPU cost of a tick with
// 100 connections in one process.
#include "DeviceSim.h"
#include "link/SocketControl.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

using namespace lanlink;

namespace {

// Counts the calling thread only, so work done by devices in another thread stays out. 2 s and
// 500000 ns give 2000500 µs.
double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Ticks every connection until all reach DEFAULT; the bound is generous so that a busy machine
// still gets its figure. Returns how many got there.
int connectAll(std::vector<std::unique_ptr<SocketControl>> &ctls, bool deviceElsewhere)
{
    // The low four bits tell steps of a phase apart, so any step of DEFAULT counts as connected.
    auto connected = [&ctls] {
        int n = 0;
        for (auto &c : ctls)
            n += (c->Status() & 0xF0) == STATUS_DEFAULT ? 1 : 0;
        return n;
    };
    QDeadlineTimer bound(60000);
    while (connected() != int(ctls.size()) && !bound.hasExpired()) {
        // Events go first so that answers already received are there for the tick that follows.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        for (auto &c : ctls)
            c->tick();
        if (deviceElsewhere)
            QThread::usleep(200); // lets the device thread answer
    }
    // Counted afresh, so after a timeout the caller sees how many are connected and can compare
    // with the number wanted.
    return connected();
}

// Lets the device answer and the answer arrive before the next tick, so that the count of
// ticks measures the control, not the loopback.
void settle(SocketControl &ctl)
{
    // Returns once no answer is outstanding, leaving any queued commands to the next tick. While
    // one is outstanding it runs events until bytes arrive and stop growing, for 2000 rounds at
    // most.
    for (int i = 0; i < 2000; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!ctl.awaitingAnswer() && ctl.queuedCount() == 0)
            return;
        if (ctl.awaitingAnswer() && ctl.socket()->bytesAvailable() > 0) {
            qint64 before = -1;
            while (before != ctl.socket()->bytesAvailable()) {
                before = ctl.socket()->bytesAvailable();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
            return;
        }
        if (!ctl.awaitingAnswer())
            return;
    }
}

// The condition is tested before each tick, so one that already holds costs 0 ticks. A result of
// 10000 means that it gave up, so callers that care must check the state themselves.
int tickUntil(SocketControl &ctl, const std::function<bool()> &done)
{
    int ticks = 0;
    while (!done() && ticks < 10000) {
        ctl.tick();
        ++ticks;
        settle(ctl);
    }
    return ticks;
}

bool connect(SocketControl &ctl, devicesim::DeviceSim &sim, const QString &header = QString())
{
    ctl.ConnectStart(QStringLiteral("127.0.0.1"), sim.port(), QStringLiteral("001"), header);
    tickUntil(ctl, [&] { return ctl.Status() == 65; });
    // Asked again because tickUntil also returns when it runs out of ticks.
    return ctl.Status() == 65;
}

void BM_WriteAndReadImage(benchmark::State &state)
{
    testsupport::TempAppDir dir(false);
    // With the clock held at 0, no waiting time measured by it can run out, however slow the
    // machine is.
    platform::setTickClock([] { return qint64(0); });
    devicesim::DeviceSim sim;
    sim.listen();
    SocketControl ctl;
    if (!connect(ctl, sim)) {
        state.SkipWithError("no connection");
        return;
    }
    const QString path = dir.file(QStringLiteral("image.dat"));
    {
        // The inner block closes the file, and so flushes it, before SendFile is given the path.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(devicesim::defaultImage());
    }
    int writeTicks = 0;
    int readTicks = 0;
    for (auto _ : state) {
        ctl.SendFile(path, FILETYPE_TDATA_SEND);
        // The link is in DEFAULT before the transfer too, so the end counts only after the
        // transfer phase has been seen. Otherwise tickUntil would return 0 at once.
        bool sawPhase = false;
        writeTicks = tickUntil(ctl, [&] {
            sawPhase = sawPhase || ctl.Status() == STATUS_SENDTDATA;
            return sawPhase && (ctl.Status() & 0xF0) == STATUS_DEFAULT;
        });
        ctl.ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
        // Cleared again, or the read would seem finished on the strength of the write's phase.
        sawPhase = false;
        readTicks = tickUntil(ctl, [&] {
            // Masked here, unlike in the write above, so that any step of the receiving phase is
            // noticed.
            sawPhase = sawPhase || (ctl.Status() & 0xF0) == STATUS_RECEIVETDATA;
            return sawPhase && (ctl.Status() & 0xF0) == STATUS_DEFAULT;
        });
    }
    // One frame per tick at best: the start command and 4 blocks; the request, 4 acknowledgements
    // and the final one.
    state.counters["write_ticks"] = writeTicks;
    state.counters["write_min"] = 5;
    state.counters["read_ticks"] = readTicks;
    state.counters["read_min"] = 6;
    platform::setTickClock(nullptr);
}
BENCHMARK(BM_WriteAndReadImage)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_HundredConnectionsTick(benchmark::State &state)
{
    testsupport::TempAppDir dir(false);
    platform::setTickClock([] { return qint64(0); });
    constexpr int kCount = 100;
    std::vector<std::unique_ptr<devicesim::DeviceSim>> sims;
    std::vector<std::unique_ptr<SocketControl>> ctls;
    for (int i = 0; i < kCount; ++i) {
        sims.push_back(std::make_unique<devicesim::DeviceSim>());
        sims.back()->listen();
        ctls.push_back(std::make_unique<SocketControl>());
        ctls.back()->ConnectStart(QStringLiteral("127.0.0.1"), sims.back()->port(), QStringLiteral("001"),
                                  QStringLiteral("Sock%1").arg(i));
    }
    // The devices live in this thread, so the event handling inside connectAll serves them too and
    // no sleep is needed.
    const int connected = connectAll(ctls, false);
    if (connected != kCount) {
        state.SkipWithError("not all connections reached DEFAULT");
        return;
    }
    double maxTickUs = 0;
    double maxRoundUs = 0;
    for (auto _ : state) {
        // Delivers the traffic of the simulated devices outside the measured span.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        double round = 0;
        for (auto &c : ctls) {
            const double t0 = threadCpuUs();
            c->tick();
            const double us = threadCpuUs() - t0;
            round += us;
            maxTickUs = std::max(maxTickUs, us);
        }
        maxRoundUs = std::max(maxRoundUs, round);
        // Only the summed CPU time of the 100 ticks is reported as the iteration's time, in
        // seconds: 100 ticks of 5 µs give 0.0005.
        state.SetIterationTime(round / 1e6);
    }
    state.counters["max_control_tick_us"] = maxTickUs;
    state.counters["max_round_cpu_ms"] = maxRoundUs / 1000.0;
    platform::setTickClock(nullptr);
}
BENCHMARK(BM_HundredConnectionsTick)->Iterations(500)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same tick as the operator's program sees it: each control has a command out, and a round is
// the event handling (socket reads and writes) plus the 100 ticks, in wall time. The devices run in
// a thread of their own so that their work is not counted.
void BM_HundredConnectionsTickWithIo(benchmark::State &state)
{
    testsupport::TempAppDir dir(false);
    platform::setTickClock([] { return qint64(0); });
    static constexpr int kCount = 100;
    QThread deviceThread;
    deviceThread.start();
    // An object that lives in the device thread; calls invoked through it run there.
    QObject inThread;
    inThread.moveToThread(&deviceThread);
    std::vector<std::unique_ptr<devicesim::DeviceSim>> sims;
    // Sockets belong to the thread that creates them, so the devices are made in theirs. The
    // blocking call returns only when all of them listen, so their ports can be read below.
    QMetaObject::invokeMethod(&inThread, [&sims] {
        for (int i = 0; i < kCount; ++i) {
            sims.push_back(std::make_unique<devicesim::DeviceSim>());
            sims.back()->listen();
        }
    }, Qt::BlockingQueuedConnection);
    std::vector<std::unique_ptr<SocketControl>> ctls;
    for (int i = 0; i < kCount; ++i) {
        ctls.push_back(std::make_unique<SocketControl>());
        ctls.back()->ConnectStart(QStringLiteral("127.0.0.1"), sims[size_t(i)]->port(), QStringLiteral("001"),
                                  QStringLiteral("Sock%1").arg(i));
    }
    // The devices answer from another thread, so connectAll sleeps briefly between rounds to let
    // them.
    const int connected = connectAll(ctls, true);
    std::vector<double> rounds;
    long exchanges = 0;
    if (connected == kCount) {
        for (auto _ : state) {
            for (auto &c : ctls) {
                // A control gets a new command only when its queue is empty, so commands do not
                // pile up when answers are slow.
                if (c->queuedCount() == 0) {
                    c->ChangeResponseMode(CMD_RESPONSE_SET);
                    exchanges += c->queuedCount();
                }
            }
            // Started after the commands are queued, so queueing is not part of the round.
            QElapsedTimer t;
            t.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            for (auto &c : ctls)
                c->tick();
            const double us = double(t.nsecsElapsed()) / 1e3;
            rounds.push_back(us);
            state.SetIterationTime(us / 1e6);
            QThread::usleep(500); // the device answers between ticks, as over the 100 ms timer
        }
    }
    // The order matters. The controls go first, then the devices are destroyed in their own thread
    // while its event loop still runs; after quit() the blocking call would wait for ever. The
    // thread must have ended before its QThread object is destroyed.
    ctls.clear();
    QMetaObject::invokeMethod(&inThread, [&sims] { sims.clear(); }, Qt::BlockingQueuedConnection);
    deviceThread.quit();
    deviceThread.wait();
    platform::setTickClock(nullptr);
    // Reported only after the teardown, so a failed connection also stops the device thread before
    // returning.
    if (connected != kCount) {
        state.SkipWithError("not all connections reached DEFAULT");
        return;
    }
    std::sort(rounds.begin(), rounds.end());
    // With 1000 sorted rounds this is index 500, the upper of the two middle values; the last
    // element is the slowest round.
    state.counters["median_round_ms"] = rounds[rounds.size() / 2] / 1000.0;
    state.counters["worst_round_ms"] = rounds.back() / 1000.0;
    state.counters["commands_sent"] = double(exchanges);
}
BENCHMARK(BM_HundredConnectionsTickWithIo)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The sockets need an application object for their events. Initialize then takes its own
    // options out of argv before the benchmarks run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
