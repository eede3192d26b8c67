/*
 * Turns a lock name into a socket address and takes a successful bind as ownership. acquire() and
 * isHeld() share socketName() and bindName(), so both test the same address; acquire() keeps the
 * descriptor in the returned object, while isHeld() closes it at once. The socket never listens or
 * connects: only its bound name matters.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>

namespace platform {

QByteArray InstanceLock::socketName(const QString &name)
{
    QByteArray scope = qgetenv("RUD9286_LOCK_SCOPE");
    if (scope.isEmpty())
        scope = "RUD-9286";
    QByteArray full = scope + '/' + name.toUtf8();
    // sun_path holds 107 bytes after the leading NUL; a longer name is shortened by its hash.
    if (full.size() > 100)
        full = full.left(60) + '#' + QCryptographicHash::hash(full, QCryptographicHash::Sha256).toHex().left(32);
    // At most 100 bytes, which bindName() relies on when it copies into sun_path: 150 bytes come
    // out as 60 + 1 + 32 = 93.
    return full;
}

namespace {

// Bound socket holding the name, or -1 (errno EADDRINUSE when another process holds it).
int bindName(const QByteArray &name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.constData(), size_t(name.size()));
    // Abstract names compare by their exact length, so the unused zeros of sun_path are left out.
    const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), len) != 0) {
        const int e = errno;
        ::close(fd);
        // close() may overwrite errno, which both callers read to tell a held name from a failure.
        errno = e;
        return -1;
    }
    return fd;
}

} // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString &name, bool *alreadyHeld)
{
    if (alreadyHeld)
        *alreadyHeld = false;
    const int fd = bindName(socketName(name));
    if (fd < 0) {
        if (alreadyHeld)
            *alreadyHeld = (errno == EADDRINUSE);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

bool InstanceLock::isHeld(const QString &name)
{
    const int fd = bindName(socketName(name));
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EADDRINUSE;
}

InstanceLock::~InstanceLock() { ::close(m_fd); }

} // namespace platform
