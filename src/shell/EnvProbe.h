#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// What the start-up checks of both programs ask of the machine: folders, free space, regional
// separators, the workbook templates.
namespace shell {

constexpr qint64 ENV_MIN_FREE_BYTES = 50;

// The 30 workbook templates every start checks, in the order of the check.
QStringList startupCheckTemplates();

// Free bytes of the file system holding a folder; -1 when it cannot be asked. Tests replace it.
using FreeSpaceProbe = std::function<qint64(const QString &folder)>;
void setFreeSpaceProbe(FreeSpaceProbe probe); // empty: statvfs again
qint64 freeBytes(const QString &folder);

// A file counts as read-only when no one has write permission on it.
bool hasReadOnlyAttribute(const QString &path);
// The writability probe: Open.tmp made, closed and deleted.
bool probeFolder(const QString &folder);

// The device list check of both programs' start-up. Busy: another connection held the file
// past the wait; it may be sound.
enum class DeviceListState { Missing, ReadOnly, Broken, Busy, Readable };
DeviceListState deviceListState(const QString &path);
QString deviceListReadOnlyMessage();
QString deviceListBrokenMessage();

// The regional date and time separators as the locale formats them.
QChar dateSeparator();
QChar timeSeparator();

} // namespace shell
