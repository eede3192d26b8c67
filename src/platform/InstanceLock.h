#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {

// Named single-instance lock: a local socket bound to a name in the abstract namespace. The name
// is machine-wide (not tied to a program folder), there is no file to plant a link on, and the
// kernel releases it when the holder dies. RUD9286_LOCK_SCOPE gives the names another scope
// (tests, so that runs in parallel do not meet).
class InstanceLock final {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Null when another holder has it (alreadyHeld true) or the socket cannot be made.
    static std::unique_ptr<InstanceLock> acquire(const QString &name, bool *alreadyHeld = nullptr);
    // True while some process (this one included) holds the lock.
    static bool isHeld(const QString &name);
    // The socket name, without its leading NUL: scope + "/" + the name.
    static QByteArray socketName(const QString &name);

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace platform
