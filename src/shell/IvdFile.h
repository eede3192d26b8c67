#pragma once

#include <QString>

#include <functional>

// Saving the working data as an .ivd file: a compacted copy written beside the target and
// renamed over it, so a failed save never touches the file that was there.
namespace shell::ivd {

// Compacts workPath into target. False (with a reason for the log) leaves target as it was.
bool writeCompactedCopy(const QString &workPath, const QString &target, QString *error = nullptr);

// Tests break a save at the step before the rename.
void setBeforeRenameHook(std::function<bool(const QString &tempPath)> hook);

} // namespace shell::ivd
