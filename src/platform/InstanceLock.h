#pragma once

#include <QString>

#include <memory>

namespace platform {

// Named single-instance lock in place of a named mutex: a lock file in the program folder held
// with flock; the kernel releases it when the holder dies.
class InstanceLock final {
public:
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Null when another holder has it (alreadyHeld true) or the file cannot be made.
    static std::unique_ptr<InstanceLock> acquire(const QString &name, bool *alreadyHeld = nullptr);
    // True while some process (this one included) holds the lock.
    static bool isHeld(const QString &name);
    // "Global\RUD-9286PC" -> <App.Path>/RUD-9286PC.lock
    static QString pathFor(const QString &name);

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace platform
