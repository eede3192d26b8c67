/*
 * Sorts raw tally files by name first, then by their leading bytes. A file is opened only once its
 * name fits, and its flags are searched only when it was classified as Pending. One that cannot be
 * opened gives None or false.
 */
#include "tally/LeftoverScan.h"

#include <QFile>
#include <QFileInfo>

namespace tally {

namespace {
bool digits(const QString &s, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i)
        if (s.at(i) < u'0' || s.at(i) > u'9')
            return false;
    return true;
}
} // namespace

bool isLeftoverName(const QString &fileName)
{
    // 3 + 1 + 14 + 1 + 3 characters make 22. The size test comes first because the indexed reads
    // need that length.
    if (fileName.size() != 22 || !digits(fileName, 0, 3) || fileName.at(3) != u'_' || !digits(fileName, 4, 14)
        || fileName.at(18) != u'.' || fileName.mid(19, 2) != QLatin1String("it"))
        return false;
    const QString ext = fileName.right(3).toLower();
    return ext == QLatin1String("ith") || ext == QLatin1String("itd") || ext == QLatin1String("itw")
        || ext == QLatin1String("itm") || ext == QLatin1String("ite");
}

Leftover classifyLeftover(const QString &path)
{
    if (!isLeftoverName(QFileInfo(path).fileName()))
        return Leftover::None;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Leftover::None;
    // Bytes past the end of a short file count as 0.
    const QByteArray head = f.read(19);
    if (!head.startsWith("RUD-9286DAT4"))
        return Leftover::None;
    return head.size() > 18 && quint8(head.at(18)) == 0xFF ? Leftover::Empty : Leftover::Pending;
}

bool isLeftUndecided(const QString &path)
{
    if (classifyLeftover(path) != Leftover::Pending)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Bytes 18 to 23; a file of 18 bytes or fewer leaves nothing to search, so the result is
    // false.
    const QByteArray flags = f.read(24).mid(18);
    return flags.contains('\x02');
}

QString leftoverBaseName(const QString &fileName) { return fileName.left(fileName.size() - 4); }

} // namespace tally
