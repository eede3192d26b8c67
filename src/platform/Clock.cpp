/*
 * Supplies the date and time and a millisecond counter, each through a replaceable function held
 * in a static. While that function is empty, the system clock or a timer started at the first
 * tickMs call answers.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>

namespace platform {

namespace {
std::function<QDateTime()> &clockFn()
{
    static std::function<QDateTime()> fn;
    return fn;
}
std::function<qint64()> &tickFn()
{
    static std::function<qint64()> fn;
    return fn;
}
} // namespace

QDateTime now() { return clockFn() ? clockFn()() : QDateTime::currentDateTime(); }

void setClock(std::function<QDateTime()> clock) { clockFn() = std::move(clock); }

qint64 tickMs()
{
    if (tickFn())
        return tickFn()();
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

void setTickClock(std::function<qint64()> clock) { tickFn() = std::move(clock); }

} // namespace platform
