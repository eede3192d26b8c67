#pragma once

// Simulated devices holding hourly tallies, and one round of the collector's LAN controls against
// them, for the end-to-end test and the benchmark.
#include "DeviceSim.h"
#include "link/SocketControl.h"
#include "tally/TallyFileWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace collectortest {

// The device's registration image with a tally header of `lines` lines in use, six to a group.
inline QByteArray imageWithTallyHeader(int lines)
{
    QByteArray image = devicesim::defaultImage();
    tallytest::TallyHeader h;
    for (int l = 1; l <= lines; ++l)
        h.line(l, 1, quint8((l - 1) / 6 + 1));
    QByteArray block = h.bytes();
    block.replace(12, 3, "100");
    image.replace(3 * devicesim::kBlock, devicesim::kBlock, block);
    devicesim::fixBlockSums(image);
    return image;
}

// Hour records of 2026-12-14 from firstHour, with counters that differ by device, hour and line.
inline QList<QByteArray> hourRecords(int count, int seed, int lines, int firstHour = 0)
{
    QList<QByteArray> out;
    for (int j = 0; j < count; ++j) {
        tallytest::TallyRecord r;
        const QDateTime start(QDate(2026, 12, 14), QTime(firstHour + j, 0));
        r.period(start, start.addSecs(3600));
        for (int l = 1; l <= lines; ++l)
            for (int k = 0; k < 32; ++k)
                r.line(l, k, seed * 1000 + j * 100 + l * 10 + k);
        QByteArray b = r.bytes();
        b[15] = 5; // the kind byte: an hour record
        out << b;
    }
    return out;
}

inline lanlink::SocketControl &asControl(lanlink::SocketControl &c) { return c; }
inline lanlink::SocketControl &asControl(std::unique_ptr<lanlink::SocketControl> &c) { return *c; }

// Lets the answers the controls await arrive, up to waitMs, before their next tick.
template <typename Controls>
void awaitAnswers(Controls &controls, int waitMs)
{
    QElapsedTimer wait;
    wait.start();
    auto awaiting = [&] {
        for (auto &c : controls) {
            lanlink::SocketControl &s = asControl(c);
            if (s.awaitingAnswer() && s.socket()->state() == lanlink::LinkSocket::Connected && s.socket()->bytesAvailable() == 0)
                return true;
        }
        return false;
    };
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    while (awaiting() && wait.elapsed() < waitMs);
}

} // namespace collectortest
