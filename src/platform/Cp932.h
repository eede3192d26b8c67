#pragma once

#include <QByteArray>
#include <QString>

// Code page 932 (Shift-JIS as the device and its files speak it): the one place where
// text turns into bytes and back.
namespace platform::cp932 {

// Characters without a code-page-932 form become "?"; ok (if given) tells whether all mapped.
QByteArray encode(const QString &text, bool *ok = nullptr);
// Bytes that are not valid code page 932 become U+FFFD.
QString decode(const QByteArray &bytes);
// Decodes up to the first NUL (fixed-size fields padded with NUL).
QString decodeField(const QByteArray &bytes);
int byteLength(const QString &text);
// The longest prefix of text whose encoding fits in maxBytes (never half a character).
QString cut(const QString &text, int maxBytes);
// Encoded, cut at maxBytes on a character boundary and padded with fill to exactly size bytes.
QByteArray fixed(const QString &text, int size, char fill = '\0');

} // namespace platform::cp932
