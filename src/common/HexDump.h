#pragma once

#include <QByteArray>
#include <QString>

namespace common {

// What follows the last byte of a dump: the separator its place calls for, or always a space.
enum class HexDumpEnd { Separator, Space };

// Bytes as upper-case hex pairs, sixteen to a line ending in CR LF, a '-' after the eighth of a
// line and a space after the others.
QString hexDump(const QByteArray &bytes, HexDumpEnd end = HexDumpEnd::Separator);

// The four bytes of a word, least significant first, as upper-case hex pairs with nothing between.
QString hexWordLittleEndian(quint32 word);

} // namespace common
