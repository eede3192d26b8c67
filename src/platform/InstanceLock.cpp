#include "platform/InstanceLock.h"

#include "platform/AppPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>

namespace platform {

QString InstanceLock::pathFor(const QString &name)
{
    QString base = name;
    if (base.startsWith(QLatin1String("Global\\"), Qt::CaseInsensitive))
        base = base.mid(7);
    QString safe;
    for (QChar c : base)
        safe += (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20) ? QLatin1Char('_') : c;
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_");
    return appFile(QStringLiteral(".") + safe + QStringLiteral(".lock"));
}

static int openLockFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
}

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString &name, bool *alreadyHeld)
{
    if (alreadyHeld)
        *alreadyHeld = false;
    const int fd = openLockFile(pathFor(name));
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (alreadyHeld)
            *alreadyHeld = (errno == EWOULDBLOCK);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

bool InstanceLock::isHeld(const QString &name)
{
    const int fd = ::open(QFile::encodeName(pathFor(name)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!held)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return held;
}

InstanceLock::~InstanceLock()
{
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

} // namespace platform
