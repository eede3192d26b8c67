#pragma once

#include <QHash>
#include <QString>

// Settings files of sections and keys, with the semantics of the platform's private-profile
// routines: a missing file, section or key reads as the default; names compare without case;
// a value reads back cut to 254 bytes. The file is read on every call because another process
// may have written it.
namespace platform::ini {

constexpr int kValueBytes = 254;

QString read(const QString &filePath, const QString &section, const QString &key, const QString &defaultValue);

// A whole file read once, for callers that take many values in a row (the device list import):
// value() answers as read() would have on the file as it was when loaded.
class Sections {
public:
    explicit Sections(const QString &filePath);
    bool exists() const { return m_exists; }
    QString value(const QString &section, const QString &key, const QString &defaultValue) const;

private:
    bool m_exists = false;
    // By case-folded name; the first section of a name and the first key of a name in it count.
    QHash<QString, QHash<QString, QString>> m_sections;
};

// An empty value is written as "key=" and never removes the key. Written through a temporary
// file and a rename, under a lock, so a reader never sees half a file.
bool write(const QString &filePath, const QString &section, const QString &key, const QString &value);

} // namespace platform::ini
