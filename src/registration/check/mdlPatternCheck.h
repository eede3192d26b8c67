#pragma once

#include <QtGlobal>

#include <array>

namespace platform {
class Database;
}

// The status of the tree menus as colours (values 0x00BBGGRR, blue in the high byte, as the tree editor
// paints them) and the clean-up of boxes left without a usable destination.
namespace registration::check {

constexpr quint32 TREECOLOR_UNSET = 0x8000000F;   // the system button face: nothing set
constexpr quint32 TREECOLOR_FAULT = 0x008080FF;
constexpr quint32 TREECOLOR_SENTAKU = 0x0080C0FF; // a selection box in order
constexpr quint32 TREECOLOR_DIRECT = 0x00C0FFC0;  // a direct box in order
constexpr quint32 TREECOLOR_ONSEI = 0x00FFFFC0;   // a guidance box
constexpr quint32 TREECOLOR_MENU = 0x00FFC0C0;    // a menu with usable content

struct TreeModes {
    int root = 255;
    std::array<int, 10> first{};                 // keys 1-9
    std::array<std::array<int, 10>, 10> second{}; // [g][p]
};

// Per choice 1-9 and destination 1-3: in order or absent; and whether some choice has a destination.
struct NodeSteps {
    std::array<std::array<bool, 4>, 10> ok{};
    bool hasDestination = false;
};

TreeModes gsbLoadTreeModes(platform::Database &db, int tree);
NodeSteps gsbCheckNodeSteps(platform::Database &db, int tree, int g, int p, int mode);
// Index 1-2.
std::array<quint32, 3> gsbGetTreeColor(platform::Database &db);
// Index 1-9.
std::array<quint32, 10> gsbGetGroupColor(platform::Database &db, int tree);
std::array<quint32, 10> gsbGetPatternColor(platform::Database &db, int tree, int g);
quint32 gfnlGetUnselectedColor(platform::Database &db, int tree);

// Switches off every box (and tree) left without a usable destination, and frees its guidance
// channel; inside the caller's transaction, or in one of its own. False on a database error.
bool gsbDisableBadNodes(platform::Database &db);

} // namespace registration::check
