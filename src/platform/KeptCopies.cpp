/*
 * Finds, orders, names and prunes the copies beside a file, going by the names in its directory.
 * findKeptCopies() parses and sorts them, nextKeptNumber() works on its result, and keptCopyName()
 * turns a number into a path; making the copy is left to the caller. removeOldKeptCopies() lists
 * the directory afresh, so a copy made just before it counts towards keep.
 */
#include "platform/KeptCopies.h"

#include <algorithm>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "platform/Clock.h"

Q_LOGGING_CATEGORY(lcKept, "rud.platform.kept")

namespace platform {

namespace {

constexpr int kNumberWidth = 4;

// <name>.<kind>-<n>-<yyyyMMdd-hhmmss> or <name>.<kind>-<yyyyMMdd-hhmmss>[-n], then a trailer or nothing.
// The two forms never match one name: the earlier one starts with eight digits and a dash.
QRegularExpression keptName(const QString &fileName, const QString &kind, const QStringList &trailers)
{
    QStringList escaped;
    for (const QString &t : trailers)
        escaped << QRegularExpression::escape(t);
    // Groups 1 and 2 are number and stamp of the numbered form, 3 and 4 stamp and suffix of the
    // earlier one, 5 the trailer; findKeptCopies() reads them by position, so a new group must not
    // shift them.
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(fileName) + QStringLiteral("\\.")
                              + QRegularExpression::escape(kind)
                              + QStringLiteral("-(?:(\\d+)-(\\d{8}-\\d{6})|(\\d{8}-\\d{6})(?:-(\\d+))?)(")
                              + escaped.join(QLatin1Char('|')) + QStringLiteral(")?$"));
}

} // namespace

bool sameFile(const QString &a, const QString &b)
{
    struct stat sa {};
    struct stat sb {};
    // stat() follows links, so a link and its target count as one file; a path that cannot be
    // examined gives false.
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

KeptCopies findKeptCopies(const QString &file, const QString &kind, const QStringList &trailers)
{
    const QFileInfo info(file);
    const QDir dir = info.dir();
    const QRegularExpression re = keptName(info.fileName(), kind, trailers);
    KeptCopies found;
    const QString pattern = info.fileName() + QLatin1Char('.') + kind + QStringLiteral("-*");
    for (const QString &name : dir.entryList({pattern}, QDir::Files | QDir::System)) {
        const QRegularExpressionMatch m = re.match(name);
        if (!m.hasMatch())
            continue;
        const QString path = dir.filePath(name);
        // A name with a trailer is never a copy; it is an orphan only when the path without the
        // trailer does not exist.
        if (!m.captured(5).isEmpty()) {
            if (!QFileInfo::exists(path.chopped(m.captured(5).size())))
                found.orphans << path;
            continue;
        }
        KeptCopy copy;
        copy.path = path;
        if (m.capturedLength(1) > 0) {
            copy.number = m.captured(1).toLongLong();
            copy.stamp = m.captured(2);
        } else {
            copy.stamp = m.captured(3);
            copy.sameSecond = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();
        }
        found.copies.append(copy);
    }
    // Names of the earlier form keep number 0 and so come first. Stamps have a fixed width, so
    // comparing them as text follows the time.
    std::sort(found.copies.begin(), found.copies.end(), [](const KeptCopy &a, const KeptCopy &b) {
        if (a.number != b.number)
            return a.number < b.number;
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.sameSecond < b.sameSecond;
    });
    return found;
}

QString keptCopyName(const QString &file, const QString &kind, qint64 number)
{
    // 7 is written as 0007 and 12345 in full; the order does not rest on the padding, as the sort
    // compares numbers.
    return file + QLatin1Char('.') + kind + QLatin1Char('-') + QStringLiteral("%1").arg(number, kNumberWidth, 10, QLatin1Char('0'))
           + QLatin1Char('-') + now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
}

qint64 nextKeptNumber(const KeptCopies &found)
{
    qint64 newest = 0;
    for (const KeptCopy &copy : found.copies)
        newest = std::max(newest, copy.number);
    // Gaps are not filled: 3 and 7 give 8. Without a numbered copy the result is 1.
    return newest + 1;
}

void removeOldKeptCopies(const QString &file, const QString &kind, int keep, const QString &spare, const QStringList &trailers)
{
    // Only the oldest beyond keep are looked at: one that must stay is not made up for by a newer one.
    const QList<KeptCopy> copies = findKeptCopies(file, kind, trailers).copies;
    // With 5 copies, keep 3 gives 2, and keep 0 gives 4, so the newest, last in the list, stays.
    // An empty list gives a negative count and the loop does not run.
    const qsizetype excess = std::min(copies.size() - keep, copies.size() - 1);
    for (qsizetype i = 0; i < excess; ++i) {
        const QString &path = copies.at(i).path;
        if (path == spare || sameFile(path, file) || (!spare.isEmpty() && sameFile(path, spare)))
            continue;
        qCWarning(lcKept) << "removing the oldest kept copy" << path;
        // A copy that could not be removed keeps its trailers.
        if (!QFile::remove(path))
            continue;
        for (const QString &trailer : trailers)
            QFile::remove(path + trailer);
    }
}

} // namespace platform
