#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tally {

// A file the system refused while a raw file went to DAT: what was being done to which file, and
// the system's error number (0 when it is not known).
struct SourceMoveRefusal {
    enum class Act { Open, Write, Rename, Remove };  // the order of the run's file messages
    Act act = Act::Open;
    QString path;
    int err = 0;
    QString detail;
};

// Whether two raw files hold the same tally: the same size and bytes, the made flags (header bytes
// 18-23, the builder's own marks, which the link clears) left out. False when either cannot be read.
bool sameTally(const QString &a, const QString &b);

// What identifies a raw file's tally: a digest of its bytes, the made flags left out (hex; empty
// when it cannot be read). Two raw files of one name are told apart by it.
QString tallyDigest(const QString &path);

// The files of `dat` a raw file of `fileName` may be under: its own name, then each kept name
// "<stem>(N)<ext>" there, N from 2 up; a kept file removed since ends nothing, the names after it count.
QStringList namesInDat(const QString &dat, const QString &fileName);

// Whether `dat` holds a file of the tally `digest` under `fileName` or a name a different file's
// name made it take (kept name).
bool datHoldsTally(const QString &dat, const QString &fileName, const QString &digest);

// The file in `dat` that holds the same tally as `source`: under its name or under a name a
// different file's name made it take (kept name); empty when there is none.
QString sameTallyInDat(const QString &dat, const QString &source);

// Where a raw file goes in `dat` when a different file has its name: "<stem>(2)<ext>", … first free.
QString keptNameInDat(const QString &dat, const QString &fileName);

// Moves `source` to `target` (a name free in its folder). Within one file system a rename; across
// file systems a copy under a temporary name beside `target`, written whole and synced, then
// renamed to `target`, and only then is `source` removed, so that a refused or killed move never
// leaves a cut file under the raw file's name nor takes the whole one away. copied and named are
// called (tests) once the copy is whole under its temporary name and once it has its name.
std::optional<SourceMoveRefusal> moveSource(const QString &source, const QString &target, const std::function<void()> &copied = {},
                                            const std::function<void()> &named = {});

// Removes from `dat` the temporary copies a killed move left there (only the holder of the device's
// books moves files into it).
void removeMoveLeftovers(const QString &dat);

} // namespace tally
