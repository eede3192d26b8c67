#pragma once

#include <QtGlobal>

namespace platform {
class Database;
}

namespace registration {

class TransListClass;

// After entry n was deleted from the list: removes n from every destination set of the selection
// steps, the tree menus and the direct, hold and answer-only items, closes up the remaining
// slots and switches off sets left without a destination that would be called. Destinations that
// a switched-off set still held are released in the list, so use counts keep matching the
// references in the data. The table changes are one transaction; false (nothing changed) when
// the database fails. list is the caller's list object; without one a private one is used.
bool msbClearTransUse(quint8 n, TransListClass *list = nullptr);

} // namespace registration
