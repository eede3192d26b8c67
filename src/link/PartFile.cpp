#include "link/PartFile.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPartFile, "rud.link.partfile")

namespace lanlink {

QString partPath(const QString &path) { return path + QStringLiteral(".part"); }

bool replaceWithPart(const QString &path)
{
    const QString part = partPath(path);
    {
        QFile file(part);
        // Renamed before its bytes reach the disk, a crash could leave an empty file under the real name.
        if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0) {
            qCWarning(lcPartFile) << "cannot flush" << part << file.errorString();
            return false;
        }
    }
    // rename() replaces an existing target atomically; removing it first would open a window
    // in which neither file exists.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        qCWarning(lcPartFile) << "cannot rename" << part << "to" << path;
        return false;
    }
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace lanlink
