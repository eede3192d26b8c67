#pragma once

#include <QString>

// Settings files of sections and keys, with the semantics of the platform's private-profile
// routines: a missing file, section or key reads as the default; names compare without case;
// a value reads back cut to 254 bytes. The file is read on every call because another process
// may have written it.
namespace platform::ini {

constexpr int kValueBytes = 254;

QString read(const QString &filePath, const QString &section, const QString &key, const QString &defaultValue);
// An empty value is written as "key=" and never removes the key. Written through a temporary
// file and a rename, under a lock, so a reader never sees half a file.
bool write(const QString &filePath, const QString &section, const QString &key, const QString &value);

} // namespace platform::ini
