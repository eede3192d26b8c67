#include "platform/workbook/BookTempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcBookTemp, "rud.workbook.temp")

namespace platform {

namespace {

// The folder's own lock (see BookTempFile). Not held when the folder cannot be opened.
class FolderLock {
public:
    FolderLock(const QString &folder, int how)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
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

BookTempFile::BookTempFile(const QString &bookPath)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QFileInfo book(bookPath);
    const FolderLock making(book.absolutePath(), LOCK_SH);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = QStringLiteral("/.") + book.fileName() + u'.';
        for (int i = 0; i < 6; ++i)
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        const QString candidate = book.absolutePath() + name;
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        ::flock(fd, LOCK_EX);
        m_fd = fd;
        m_path = candidate;
        return;
    }
}

BookTempFile::~BookTempFile()
{
    if (m_fd < 0)
        return;
    if (!m_replaced)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

bool BookTempFile::replace(const QString &bookPath)
{
    m_replaced = m_fd >= 0 && std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(bookPath).constData()) == 0;
    return m_replaced;
}

void BookTempFile::removeLeftovers(const QString &folder)
{
    static const QRegularExpression own(QStringLiteral("^\\..+\\.xlsx\\.[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    const QStringList names = dir.entryList({QStringLiteral(".*.xlsx.??????")}, QDir::Files | QDir::Hidden);
    if (names.isEmpty())
        return;
    const FolderLock sweeping(folder, LOCK_EX);
    if (!sweeping.held())
        return;
    for (const QString &name : names) {
        if (!own.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::unlink(path.constData()) != 0)
                qCWarning(lcBookTemp) << "cannot remove leftover" << dir.filePath(name);
            else
                qCInfo(lcBookTemp) << "removed what a killed save left:" << dir.filePath(name);
        }
        ::close(fd);
    }
}

} // namespace platform
