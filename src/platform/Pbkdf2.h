#pragma once

#include <QByteArray>

namespace platform {

// PBKDF2 with HMAC-SHA1 (RFC 8018), the key derivation of the keyed databases. Where the processor
// has the SHA instructions, the output blocks are derived two at a time on this thread; elsewhere
// side by side on threads of their own.
QByteArray pbkdf2HmacSha1(const QByteArray &password, const QByteArray &salt, int rounds, int keyLength);

// PBKDF2 with HMAC-SHA256 (libcrypto's), the stored password hashes. Empty on failure.
QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int rounds, int keyLength);

namespace pbkdf2detail {
// Set by tests to compare the portable rounds with the SHA instructions' on one machine.
bool &forcePortable();
} // namespace pbkdf2detail

} // namespace platform
