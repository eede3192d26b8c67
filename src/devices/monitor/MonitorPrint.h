#pragma once

#include <QString>

#include <array>

namespace print {
class PrintSurface;
}

namespace devices {
class frmMonitor;
}

namespace devices::monitor {

// What the counter printout shows.
struct CounterPage {
    QString period, ivrNo, ivrName;
    std::array<QString, 8> names, values, conditions;
    std::array<bool, 8> shaded{};
};

// Draws the page (twips from the printable area's corner, left and top margins given).
void drawCounterPage(print::PrintSurface &p, const CounterPage &page, int marginLeft, int marginTop);
// The print button: printer dialog, then the page; the monitor's buttons wait meanwhile.
void printCounters(frmMonitor *monitor);

} // namespace devices::monitor
