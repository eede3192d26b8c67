#pragma once

#include <QByteArray>

namespace platform {

// PBKDF2 with HMAC-SHA1 (RFC 8018), the key derivation of the keyed databases. The output blocks
// are derived side by side on threads of their own.
QByteArray pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int rounds, int keyLength);

// PBKDF2 with HMAC-SHA256 (libcrypto's), the stored password hashes. Empty on failure.
QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int rounds, int keyLength);

} // namespace platform
