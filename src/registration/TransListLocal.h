#pragma once

#include <QString>

#include <array>

namespace platform {
class Database;
}

// Local stand-ins for routines of other areas that the destination list needs and that do not
// exist yet (the transfer kinds, the destination-list print check, the used-destination marks and
// the tree clean-up of the consistency check). To be replaced by the shared ones when they land.
namespace registration::local {

// The transfer kind being edited (glEditTransKind).
enum TransKind : int {
    TRANSKIND_SENTAKU = 0,
    TRANSKIND_TREE = 1,
    TRANSKIND_DIRECT = 2,
    TRANSKIND_MUZYOUKEN = 3,
    TRANSKIND_CS = 4,
    TRANSKIND_OUTOU = 5,
    TRANSKIND_TRANSLIST = 6,
};

// The print check for the destination list: the voice-warp no-answer number, the list and
// standby number 1 all empty shows "登録がないので印刷できません。" and returns false.
bool checkTransListPrintData();

// Marks the destination numbers 0-100 that the transfer settings refer to.
std::array<bool, 101> allUsedTrans(platform::Database &db);

// Switches off tree boxes (and trees) left without any destination after a clean-up.
void disableBadNodes(platform::Database &db);

} // namespace registration::local
