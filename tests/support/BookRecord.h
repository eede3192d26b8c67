#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <utility>

namespace testsupport {

// Where the workbook layer's record (header id "RU") of `entry` starts in a package's central
// directory (after its id and length), and its length; -1 when there is none. Tests change bits
// in it to show that a damaged record is not believed.
inline std::pair<qsizetype, int> bookRecordIn(const QByteArray &zip, const QString &entry)
{
    const auto u16 = [&](qsizetype at) { return int(quint8(zip[at])) | int(quint8(zip[at + 1])) << 8; };
    const QByteArray name = entry.toUtf8();
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0 && at + 46 <= zip.size(); at = zip.indexOf("PK\x01\x02", at + 4)) {
        const int nameLength = u16(at + 28), extraLength = u16(at + 30);
        if (zip.mid(at + 46, nameLength) != name)
            continue;
        for (qsizetype f = at + 46 + nameLength, end = f + extraLength; f + 4 <= end; f += 4 + u16(f + 2))
            if (u16(f) == 0x5552)
                return {f + 4, u16(f + 2)};
    }
    return {-1, 0};
}

// Flips bit `bit` of character `at` of an entry's name where the package's central directory
// holds it, as a disk might; the local header keeps the name. False when the entry is not there.
inline bool flipDirectoryNameBit(const QString &path, const QString &entry, int at, int bit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray zip = f.readAll();
    const auto u16 = [&](qsizetype p) { return int(quint8(zip[p])) | int(quint8(zip[p + 1])) << 8; };
    const QByteArray name = entry.toUtf8();
    for (qsizetype p = zip.indexOf("PK\x01\x02"); p >= 0 && p + 46 <= zip.size(); p = zip.indexOf("PK\x01\x02", p + 4)) {
        if (zip.mid(p + 46, u16(p + 28)) != name || at >= name.size())
            continue;
        zip[p + 46 + at] = char(zip[p + 46 + at] ^ (1 << bit));
        return f.seek(0) && f.write(zip) == zip.size();
    }
    return false;
}

} // namespace testsupport
