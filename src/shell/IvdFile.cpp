#include "shell/IvdFile.h"

#include "common/mdlDatabase.h"
#include "platform/Database.h"

#include <cstdio>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace shell::ivd {

namespace {
std::function<bool(const QString &)> &beforeRename()
{
    static std::function<bool(const QString &)> h;
    return h;
}
} // namespace

void setBeforeRenameHook(std::function<bool(const QString &)> hook) { beforeRename() = std::move(hook); }

namespace {

// Temporary copies (and their journals) that a save cut short by a crash left beside the target:
// "." + file name + "." + six characters, optionally followed by "-journal".
void removeLeftovers(const QFileInfo &fi)
{
    const QString prefix = QStringLiteral(".") + fi.fileName() + QStringLiteral(".");
    const QDir dir = fi.absoluteDir();
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        QString rest = name.mid(prefix.size());
        if (rest.endsWith(QStringLiteral("-journal")))
            rest.chop(8);
        if (rest.size() == 6)
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

bool writeCompactedCopy(const QString &workPath, const QString &target, QString *error)
{
    const QFileInfo fi(target);
    removeLeftovers(fi);
    struct stat old {};
    const bool replacing = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    QString temp;
    {
        // Reserve a unique name beside the target; the compaction writes a new file there.
        QTemporaryFile reserve(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".XXXXXX"));
        if (!reserve.open()) {
            if (error)
                *error = reserve.errorString();
            return false;
        }
        temp = reserve.fileName();
    }
    QFile::remove(temp);
    QString why;
    bool ok = platform::Database::compact(workPath, temp, gfnsDbPassword(), &why);
    // The saved file keeps the permissions of the one it replaces.
    if (ok && replacing && ::chmod(QFile::encodeName(temp).constData(), old.st_mode & 07777) != 0) {
        ok = false;
        why = QStringLiteral("chmod failed");
    }
    if (ok && beforeRename() && !beforeRename()(temp)) {
        ok = false;
        why = QStringLiteral("interrupted");
    }
    if (ok && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        ok = false;
        why = QStringLiteral("rename failed");
    }
    if (!ok) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        if (error)
            *error = why;
    }
    return ok;
}

} // namespace shell::ivd
