#pragma once

#include <QDateTime>

#include <functional>

namespace platform {

// The one clock of the system; tests set it.
QDateTime now();
void setClock(std::function<QDateTime()> clock); // empty: the real clock again

// Monotonic milliseconds for timeouts; tests may replace it.
qint64 tickMs();
void setTickClock(std::function<qint64()> clock);

} // namespace platform
