#pragma once

#include <QString>

// "Ver. 1.05" from the program's major version and revision (the minor number is not shown).
QString gfnsGetVersion();
QString formatVersion(int major, int revision);

bool gfnfIsDigits(const QString &sText);
// Bit iBit (1 lowest .. 32 sign) of lValue: 0 or 1; 0 for bit numbers outside 1-32.
qint16 gfniGetBit(qint32 lValue, int iBit);
// Whether the device's alarm word forbids a transfer (reading registration data, tally fetch, or
// writing when both flags are off).
bool gfnfIsAlarmBlocking(qint32 lAlarmInfo, bool fForRead, bool fForTally);
