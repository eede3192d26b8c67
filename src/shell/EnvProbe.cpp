/*
 * Answers the start-up questions about the machine: free space, folder and file permissions, the
 * state of the device list and the locale's separators. Most answers come straight from the file
 * system or from Qt. Free space goes through a replaceable probe, and the device list check goes
 * from the cheap tests to a trial query.
 */
#include "shell/EnvProbe.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "platform/Database.h"

namespace shell {

namespace {

FreeSpaceProbe &freeSpaceProbe()
{
    static FreeSpaceProbe probe;
    return probe;
}

qint64 statvfsFreeBytes(const QString &folder)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. Both are
    // widened first, so 1000 blocks of 4096 bytes give 4096000 without a 32-bit overflow.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// The separator that a locale's format puts after its first field.
QChar separatorOf(const QString &format, QChar fallback)
{
    // With "yyyy/MM/dd" the letters set seenField and the first "/" is returned. Quoted literal
    // text is passed over, so its letters do not count as a field.
    bool quoted = false;
    bool seenField = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c.isLetter()) {
            seenField = true;
        } else if (seenField) {
            return c;
        }
    }
    // Reached when nothing unquoted follows a field, as in "yyyyMMdd".
    return fallback;
}

} // namespace

QStringList startupCheckTemplates()
{
    QStringList names;
    // Five periods by six kinds give the 30 names, from HourLine.xlsx to ExtraTreeTrans.xlsx.
    for (const char *period : {"Hour", "Day", "Week", "Month", "Extra"})
        for (const char *kind : {"Line", "LineGroup", "Trans", "Tree", "SentakuTrans", "TreeTrans"})
            names << QString::fromLatin1(period) + QString::fromLatin1(kind) + QStringLiteral(".xlsx");
    return names;
}

// A file counts as read-only when no one has write permission on it.
bool hasReadOnlyAttribute(const QString &path)
{
    struct stat st {};
    // A file that cannot be examined is reported as not read-only.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The writability probe: Open.tmp made, closed and deleted.
bool probeFolder(const QString &folder)
{
    const QString path = folder + QStringLiteral("/Open.tmp");
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    f.close();
    // The folder passes only if the file can be deleted too. An Open.tmp that was already there is
    // removed as well.
    return f.remove();
}

void setFreeSpaceProbe(FreeSpaceProbe probe) { freeSpaceProbe() = std::move(probe); }

// The C locale has no numeric date form in Qt; its POSIX form (%D, %T) uses "/" and ":".
QChar dateSeparator()
{
    const QLocale l;
    if (l.language() == QLocale::C)
        return QLatin1Char('/');
    return separatorOf(l.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
}

QChar timeSeparator()
{
    const QLocale l;
    if (l.language() == QLocale::C)
        return QLatin1Char(':');
    return separatorOf(l.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

DeviceListState deviceListState(const QString &path)
{
    if (!QFileInfo::exists(path))
        return DeviceListState::Missing;
    if (hasReadOnlyAttribute(path))
        return DeviceListState::ReadOnly;
    int code = 0;
    // When the open fails, code holds its reason; when it succeeds, the query's error code takes
    // its place. Either way the last line can tell a busy file from a broken one.
    auto db = platform::Database::open(path, QString(), platform::Database::Mode::ReadOnly, &code);
    bool ran = false;
    if (db) {
        db->query(QStringLiteral("SELECT * FROM tblIVRList LIMIT 1"), {}, &ran);
        code = db->lastErrorCode();
    }
    // Whether the statement ran decides, not the number of rows, so an empty list is still
    // readable.
    if (ran)
        return DeviceListState::Readable;
    return platform::Database::isBusyError(code) ? DeviceListState::Busy : DeviceListState::Broken;
}

QString deviceListReadOnlyMessage()
{
    return QStringLiteral("このアプリケーションで使用しているファイル(IVRList.dat)が\r\n読み取り専用になっています。\r"
                          "読み取り専用を外してから使用して下さい。");
}

QString deviceListBrokenMessage() { return QStringLiteral("装置情報登録のデータベースが壊れています。"); }

qint64 freeBytes(const QString &folder) { return freeSpaceProbe() ? freeSpaceProbe()(folder) : statvfsFreeBytes(folder); }

} // namespace shell
