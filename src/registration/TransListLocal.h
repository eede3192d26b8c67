#pragma once

namespace platform {
class Database;
}

// Stand-in for a routine of the consistency check that the destination list needs and that does not
// exist yet: gsbDisableBadNodes of the tree clean-up. To be replaced by the shared one when it lands.
namespace registration::local {

// Switches off tree boxes (and trees) left without any destination after a clean-up.
void disableBadNodes(platform::Database &db);

} // namespace registration::local
