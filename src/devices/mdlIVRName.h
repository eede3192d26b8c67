#pragma once

#include <QString>

// Display name of a device number in the program's device list; empty when no device has that
// number (or before start-up has made the list).
QString gfnsGetIVRName(const QString &sIVRNo);
