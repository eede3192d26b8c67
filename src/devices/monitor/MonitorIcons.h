#pragma once

#include <QColor>
#include <QPixmap>

// The line-state pictures of the monitor: small icons (index 2-8) and big icons (index 1-5).
namespace devices::monitor {

QPixmap smallIcon(int index);
QPixmap bigIcon(int index);

// Colours of the monitor, as the device screens name them.
inline const QColor kAlarmRed(0xFF, 0x80, 0x80);  // &H8080FF
inline const QColor kOldestPink(0xFF, 0xC0, 0xC0); // &HC0C0FF
QColor buttonFace();

} // namespace devices::monitor
