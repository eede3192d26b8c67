#include "shell/IvdFile.h"

#include "common/mdlDatabase.h"
#include "platform/Database.h"

#include <cstdio>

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

bool writeCompactedCopy(const QString &workPath, const QString &target, QString *error)
{
    const QFileInfo fi(target);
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
        if (error)
            *error = why;
    }
    return ok;
}

} // namespace shell::ivd
