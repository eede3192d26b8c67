#pragma once

#include <QString>

#include <thread>

namespace platform {

// Derives the key of the keyed database file at path on a thread of its own, so that work done
// meanwhile overlaps the derivation and the first open finds the key cached (derivedKey).
// Nothing for a file without salt or an empty password.
std::jthread deriveKeyAhead(const QString &path, const QString &password);

} // namespace platform
