#pragma once

#include <QByteArray>

namespace testsupport {

// One S2 record with a correct checksum.
inline QByteArray s2(quint32 address, const QByteArray &data)
{
    QByteArray bytes;
    bytes.append(char(data.size() + 4));
    bytes.append(char(address >> 16));
    bytes.append(char(address >> 8));
    bytes.append(char(address));
    bytes.append(data);
    unsigned sum = 0;
    for (char b : bytes)
        sum += quint8(b);
    bytes.append(char(~sum & 0xFF));
    return "S2" + bytes.toHex().toUpper() + "\r\n";
}

// A small program file: version bytes and identification at first, a filler record after it.
inline QByteArray program(quint32 first, const QByteArray &ident, const QByteArray &version = QByteArray("\x01\x00\x00", 3))
{
    return "S0030000FC\r\n" + s2(first, version + ident) + s2(first + 0x100, QByteArray(16, '\x55')) + "S804000000FB\r\n";
}

} // namespace testsupport
