/*
 * Formats bytes as upper-case hex pairs, high digit first; empty input gives an empty string.
 */
#include "common/HexDump.h"

namespace common {

namespace {
void appendPair(QString &out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1Char(digits[(v >> 4) & 0xF]);
    out += QLatin1Char(digits[v & 0xF]);
}
} // namespace

QString hexDump(const QByteArray &bytes, HexDumpEnd end)
{
    QString out;
    out.reserve(bytes.size() * 3 + bytes.size() / 8);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        appendPair(out, static_cast<quint8>(bytes[i]));
        const qsizetype n = i + 1;
        // Tested first, so a 16-byte dump with this ending closes with a space, not a line break.
        if (n == bytes.size() && end == HexDumpEnd::Space)
            out += QLatin1Char(' ');
        else if (n % 16 == 0)
            out += QStringLiteral("\r\n");
        else if (n % 8 == 0)
            out += QLatin1Char('-');
        else
            out += QLatin1Char(' ');
    }
    return out;
}

QString hexWordLittleEndian(quint32 word)
{
    QString out;
    // Lowest byte first: 0x12345678 becomes "78563412".
    for (int i = 0; i < 4; ++i)
        appendPair(out, (word >> (8 * i)) & 0xFF);
    return out;
}

} // namespace common
