#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

// A real small drive: a tmpfs of `size` (mount's size= text) mounted on `folder` for as long as it
// lives (root only). why() is empty when it is mounted, else why it is not. fill() takes every free
// page with a file of its own, leaving `room` bytes free; empty() gives the space back.
class SmallDrive {
public:
    SmallDrive(const QString &folder, const char *size) : m_folder(folder)
    {
        if (::geteuid() != 0) {
            m_why = "mounting a drive needs root";
            return;
        }
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
            m_why = std::string("a tmpfs cannot be mounted here: ") + std::strerror(errno);
    }
    ~SmallDrive()
    {
        if (m_why.empty())
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDrive(const SmallDrive &) = delete;
    SmallDrive &operator=(const SmallDrive &) = delete;

    const std::string &why() const { return m_why; }

    // Whether the drive could be filled and `room` bytes given back (a whole number of pages).
    bool fill(qint64 room = 0)
    {
        const QByteArray path = QFile::encodeName(fillerPath());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(1 << 16, 'x');
        off_t size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n > 0) {
                size += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        const bool full = errno == ENOSPC;
        const bool ok = full && (room == 0 || ::ftruncate(fd, size - off_t(room)) == 0);
        ::close(fd);
        return ok;
    }
    void empty() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/.filler"); }
    QString m_folder;
    std::string m_why;
};
