/*
 * Makes uniquely named files that stay locked while their owner has them open, and clears away
 * those whose owner died. The kernel drops a flock when a process ends, so a file that can be
 * locked without waiting has no live owner. Makers take the folder's lock shared and a sweep takes
 * it exclusively, which keeps a sweep out of the gap between creating a file and locking it.
 */
#include "platform/HeldFile.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcHeldFile, "rud.platform.heldfile")

namespace platform {

namespace {

// The folder's own lock (see HeldFile). Not held when the folder cannot be opened.
class FolderLock {
public:
    FolderLock(const QString &folder, int how)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Stays -1 when the folder did not open, so held() is then false; a wait broken by a
        // signal is taken up again.
        int rc = -1;
        while (m_fd >= 0 && (rc = ::flock(m_fd, how)) != 0 && errno == EINTR) {
        }
        m_held = rc == 0;
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

} // namespace

HeldFile::HeldFile(const QString &folder, const QString &prefix, const QString &suffix)
{
    m_fd = makeLocked(folder, prefix, suffix, &m_path);
}

int HeldFile::makeLocked(const QString &folder, const QString &prefix, const QString &suffix, QString *path)
{
    // The 62 characters match the bound of the random index and the [A-Za-z0-9] class in
    // removeLeftovers(); a character outside that class would make files no sweep recognises.
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const FolderLock making(folder, LOCK_SH);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        const QString candidate = QDir(folder).filePath(name + suffix);
        // O_EXCL makes the name check and the creation one step, so an existing file is never
        // opened; a taken name leads to another try, any other error ends the search.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        ::flock(fd, LOCK_EX);
        *path = candidate;
        // The descriptor now belongs to the caller, and the file's lock lasts until it is closed.
        return fd;
    }
    errno = EEXIST;
    return -1;
}

HeldFile::~HeldFile() { remove(); }

bool HeldFile::write(const QByteArray &bytes)
{
    if (m_fd < 0) {
        errno = EBADF;
        return false;
    }
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write continues where it stopped: if 4 of 10 bytes went out, the next call
        // writes 6 at offset 4.
        const ssize_t n = ::pwrite(m_fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void HeldFile::remove()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    // Turns a second call, such as the destructor's after an explicit remove(), into a no-op
    // rather than a close of a number that may since belong to another file.
    m_fd = -1;
}

int HeldFile::removeLeftovers(const QString &folder, const QString &prefix, const QString &suffix, int *removed)
{
    const QRegularExpression own(QLatin1Char('^') + QRegularExpression::escape(prefix) + QStringLiteral("[A-Za-z0-9]{6}")
                                 + QRegularExpression::escape(suffix) + QLatin1Char('$'));
    // The glob only narrows the listing, since "?" takes any character: with prefix "a-",
    // "a-12_456" passes it but fails the pattern because of the underscore.
    return sweep(folder, prefix + QStringLiteral("??????") + suffix, own, removed);
}

int HeldFile::sweep(const QString &folder, const QString &glob, const QRegularExpression &own, int *removed)
{
    if (removed)
        *removed = 0;
    const QDir dir(folder);
    // Listed before the lock is taken, so a folder without matches costs no lock; a name that
    // vanishes in between fails to open below and is skipped.
    const QStringList names = dir.entryList({glob}, QDir::Files | QDir::Hidden | QDir::System);
    int held = 0;
    if (names.isEmpty())
        return held;
    const FolderLock sweeping(folder, LOCK_EX);
    if (!sweeping.held())
        return int(names.size());
    for (const QString &name : names) {
        if (!own.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // O_NONBLOCK keeps a FIFO of a matching name from stalling the sweep, and O_NOFOLLOW
        // refuses symbolic links; fstat then checks the object actually opened.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
                ++held;
            else if (::unlink(path.constData()) != 0)
                qCWarning(lcHeldFile) << "cannot remove leftover" << dir.filePath(name);
            else {
                qCInfo(lcHeldFile) << "removed what a killed run left:" << dir.filePath(name);
                if (removed)
                    ++*removed;
            }
        }
        ::close(fd);
    }
    return held;
}

} // namespace platform
