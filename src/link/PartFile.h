#pragma once

#include <QString>

// Received files are written under "<name>.part" and take their own name only when complete, so
// an interrupted transfer never leaves a partial file under the real name nor loses the old one.
namespace lanlink {

QString partPath(const QString &path);
// Flushes "<path>.part" to disk and renames it over path in one step: the old file stays in place
// until the new one replaces it. False (and the part file left) when either step fails.
bool replaceWithPart(const QString &path);

} // namespace lanlink
