#include "tally/SourceMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <openssl/evp.h>

namespace tally {

namespace {

constexpr qint64 kFlagsFrom = 18, kFlagsTo = 24;  // the made flags, header bytes 18-23
constexpr size_t kChunk = 1 << 20;

// A file descriptor closed when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

// Reads up to n bytes, fewer only at the end of the file; -1 on an error (errno set).
ssize_t readFull(int fd, char *buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, buffer + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        done += size_t(r);
    }
    return ssize_t(done);
}

bool writeFull(int fd, const char *buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, buffer + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

// A rename that never replaces a file there (the name was found free while the books are this
// run's; a file put there meanwhile by hand stays).
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the flag: the name was checked free.
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

SourceMoveRefusal refusal(SourceMoveRefusal::Act act, const QString &path, int err, const QString &what)
{
    return {act, path, err, path + QStringLiteral(": ") + what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err))};
}

} // namespace

bool sameTally(const QString &a, const QString &b)
{
    const Fd fa(::open(QFile::encodeName(a).constData(), O_RDONLY | O_CLOEXEC));
    const Fd fb(::open(QFile::encodeName(b).constData(), O_RDONLY | O_CLOEXEC));
    struct stat sa {}, sb {};
    if (fa.fd < 0 || fb.fd < 0 || ::fstat(fa.fd, &sa) != 0 || ::fstat(fb.fd, &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    const std::unique_ptr<char[]> ba(new char[kChunk]), bb(new char[kChunk]);
    for (qint64 at = 0;;) {
        const ssize_t na = readFull(fa.fd, ba.get(), kChunk), nb = readFull(fb.fd, bb.get(), kChunk);
        if (na < 0 || nb < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        for (qint64 i = std::max(kFlagsFrom, at); i < std::min(kFlagsTo, at + na); ++i)
            ba[size_t(i - at)] = bb[size_t(i - at)];
        if (std::memcmp(ba.get(), bb.get(), size_t(na)) != 0)
            return false;
        at += na;
    }
}

QString tallyDigest(const QString &path)
{
    const Fd f(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0)
        return QString();
    // libcrypto's SHA-256 uses the processor's SHA instructions where it has them: a year's raw
    // file is 140 MB, hashed by the run that makes it and by the next run that meets its name.
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        return QString();
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (qint64 at = 0;;) {
        const ssize_t n = readFull(f.fd, buffer.get(), kChunk);
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        for (qint64 i = std::max(kFlagsFrom, at); i < std::min(kFlagsTo, at + n); ++i)
            buffer[size_t(i - at)] = 0;
        if (EVP_DigestUpdate(hash.get(), buffer.get(), size_t(n)) != 1)
            return QString();
        at += n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(hash.get(), digest, &size) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex().left(32));
}

QStringList namesInDat(const QString &dat, const QString &fileName)
{
    QStringList names;
    if (QFileInfo(dat + u'/' + fileName).isFile())
        names << dat + u'/' + fileName;
    const QString stem = fileName.chopped(4) + u'(', tail = u')' + fileName.right(4);
    QList<QPair<qulonglong, QString>> kept;
    for (const QString &name : QDir(dat).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        if (name.size() <= stem.size() + tail.size() || !name.startsWith(stem) || !name.endsWith(tail))
            continue;
        const QStringView number = QStringView(name).mid(stem.size(), name.size() - stem.size() - tail.size());
        bool ok = number.front() != u'0';
        for (QChar c : number)
            ok = ok && c >= u'0' && c <= u'9';
        const qulonglong n = ok ? number.toULongLong(&ok) : 0;
        if (ok && n >= 2)
            kept.append({n, dat + u'/' + name});
    }
    std::sort(kept.begin(), kept.end());
    for (const auto &k : std::as_const(kept))
        names << k.second;
    return names;
}

// The first of the names a raw file's tally may have in DAT that `take` takes.
template <typename Take>
QString eachNameInDat(const QString &dat, const QString &fileName, const Take &take)
{
    for (const QString &name : namesInDat(dat, fileName))
        if (take(name))
            return name;
    return QString();
}

bool datHoldsTally(const QString &dat, const QString &fileName, const QString &digest)
{
    return !digest.isEmpty() && !eachNameInDat(dat, fileName, [&](const QString &name) { return tallyDigest(name) == digest; }).isEmpty();
}

QString keptNameInDat(const QString &dat, const QString &fileName)
{
    const QString stem = fileName.chopped(4), ext = fileName.right(4);
    QString name;
    for (int i = 2;; ++i) {
        name = dat + u'/' + stem + QStringLiteral("(%1)").arg(i) + ext;
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

QString sameTallyInDat(const QString &dat, const QString &source)
{
    return eachNameInDat(dat, QFileInfo(source).fileName(), [&](const QString &name) { return sameTally(source, name); });
}

std::optional<SourceMoveRefusal> moveSource(const QString &source, const QString &target, const std::function<void()> &copied,
                                            const std::function<void()> &named)
{
    using Act = SourceMoveRefusal::Act;
    const QByteArray from = QFile::encodeName(source), to = QFile::encodeName(target);
    if (renameNoReplace(from, to) == 0)
        return std::nullopt;
    if (const int err = errno; err != EXDEV)
        return refusal(Act::Rename, source, err, QStringLiteral("to ") + target);

    // Another file system (the books on another drive than the work folder): the copy is made
    // whole under a temporary name first. A write the drive refuses names the copy in DAT.
    const Fd in(::open(from.constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.fd < 0 || ::fstat(in.fd, &st) != 0) {
        const int err = errno;
        return refusal(Act::Open, source, err, QStringLiteral("cannot read it"));
    }
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.") + QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
    const Fd out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.fd < 0) {
        const int err = errno;
        return refusal(Act::Write, target, err, QStringLiteral("cannot make its copy"));
    }
    // What failed is read from errno first: removing the copy may set it again.
    const auto dropTemp = [&](Act act, const QString &path, const char *what) {
        const int err = errno;
        ::unlink(temp.constData());
        return refusal(act, path, err, QString::fromLatin1(what));
    };
    const std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const ssize_t n = readFull(in.fd, buffer.get(), kChunk);
        if (n < 0)
            return dropTemp(Act::Open, source, "cannot read it");
        if (n == 0)
            break;
        if (!writeFull(out.fd, buffer.get(), size_t(n)))
            return dropTemp(Act::Write, target, "cannot write its copy");
    }
    // The copy keeps the raw file's permissions and times, as a rename would.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::fchmod(out.fd, st.st_mode & 07777) != 0 || ::futimens(out.fd, times) != 0 || ::fsync(out.fd) != 0)
        return dropTemp(Act::Write, target, "cannot write its copy");
    if (copied)
        copied();
    if (renameNoReplace(temp, to) != 0)
        return dropTemp(Act::Rename, target, "cannot name its copy");
    // The name on disk before the raw file goes.
    if (const Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.fd >= 0)
        ::fsync(dir.fd);
    if (named)
        named();
    if (::unlink(from.constData()) != 0) {
        const int err = errno;
        return refusal(Act::Remove, source, err, QStringLiteral("copied to ") + target);
    }
    return std::nullopt;
}

void removeMoveLeftovers(const QString &dat)
{
    static const QRegularExpression temp(QStringLiteral("^\\..+\\.it[hdwmeHDWME]\\.[A-Za-z0-9]{6}$"));
    const QDir dir(dat);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted))
        if (temp.match(name).hasMatch())
            ::unlink(QFile::encodeName(dir.filePath(name)).constData());
}

} // namespace tally
