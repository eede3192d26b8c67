#pragma once

#include <QtGlobal>

namespace platform {
class Database;
}

namespace registration {

// After entry n was deleted from the list: removes n from every destination set of the selection
// steps, the tree menus and the direct, hold and answer-only items, closes up the remaining
// slots and switches off sets left without a destination that would be called. Destinations that
// a switched-off set still held are released in the list, so use counts keep matching the
// references in the data. The table changes and the releases are one transaction; false (nothing
// changed) when the database fails.
bool msbClearTransUse(quint8 n);

// Deletes list entry n and clears its uses (as msbClearTransUse) in one transaction, so a failure
// leaves the entry, the references and the counts as they were. NotDeleted: no entry n, or the
// list refused it (after its own box); Failed: a database error, nothing changed.
enum class DeleteResult { Deleted, NotDeleted, Failed };
DeleteResult msbDeleteTrans(quint8 n);

} // namespace registration
