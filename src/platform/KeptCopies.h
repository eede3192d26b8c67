#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Copies of a file kept beside it, named <file>.<kind>-<nnnn>-<yyyyMMdd-hhmmss>. The number counts on
// from the newest copy there, so their order holds whatever the clock did (a clock that ran ahead
// and was set back); the time is there for the reader. Copies named <file>.<kind>-<yyyyMMdd-hhmmss>[-n]
// by earlier versions are older than every numbered one, and among themselves ordered by that name.
struct KeptCopy {
    QString path;
    qint64 number = 0; // 0: a name of the earlier form
    QString stamp;
    int sameSecond = 1; // the -n of a name of the earlier form
};

struct KeptCopies {
    QList<KeptCopy> copies; // oldest first
    // Files named as a copy with one of the trailers after it (a copy's journal) whose copy is gone.
    QStringList orphans;
};

// The kept copies of file of one kind ("replaced", "broken"). A name with one of trailers after it
// belongs to its copy and is no copy itself.
KeptCopies findKeptCopies(const QString &file, const QString &kind, const QStringList &trailers = {});

// The name of the copy numbered number, stamped with the clock.
QString keptCopyName(const QString &file, const QString &kind, qint64 number);

// The number the next copy takes: after the newest.
qint64 nextKeptNumber(const KeptCopies &found);

// Removes the oldest copies until keep are left, each with its trailers, the copy first (a removal
// cut short leaves only trailers, which the next look gives as orphans). Never removes spare (the
// copy this run made), the newest copy, nor a copy that is still file itself (a move not finished).
void removeOldKeptCopies(const QString &file, const QString &kind, int keep, const QString &spare,
                         const QStringList &trailers = {});

// Whether two paths name one file (the same inode).
bool sameFile(const QString &a, const QString &b);

} // namespace platform
