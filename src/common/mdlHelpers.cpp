/*
 * Small stateless helpers: version text, digit test, and bit tests on the device's alarm word.
 */
#include "common/mdlHelpers.h"

#include "common/AppVersion.h"

QString formatVersion(int major, int revision)
{
    // Pads to two digits and keeps the last two: 5 gives "005" and then "05".
    const QString rev = QStringLiteral("00") + QString::number(revision);
    return QStringLiteral("Ver. ") + QString::number(major) + QLatin1Char('.') + rev.right(2);
}

QString gfnsGetVersion() { return formatVersion(appMajorVersion(), appRevision()); }

bool gfnfIsDigits(const QString &sText)
{
    if (sText.isEmpty())
        return false;
    for (const QChar c : sText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

qint16 gfniGetBit(qint32 lValue, int iBit)
{
    if (iBit < 1 || iBit > 32)
        return 0;
    // The unsigned cast makes the shift bring in zeros, so bit 32 of a negative value reads as 1.
    return (quint32(lValue) >> (iBit - 1)) & 1u;
}

bool gfnfIsAlarmBlocking(qint32 lAlarmInfo, bool fForRead, bool fForTally)
{
    for (int bit = 1; bit <= 32; ++bit) {
        if (!gfniGetBit(lAlarmInfo, bit))
            continue;
        // Bits 1 to 16 block every transfer; of the rest, only 17 and 31 count, depending on the
        // flags.
        if (bit <= 16)
            return true;
        if (bit == 17 && fForTally)
            return true;
        if (bit == 31 && (fForRead || fForTally))
            return true;
    }
    return false;
}
