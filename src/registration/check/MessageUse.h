#pragma once

#include <array>

namespace platform {
class Database;
}

// The message-use refresh: the use flags of the channels that follow from the transfer settings
// (5, 215-236, 237, 239), and the hold-queue and answer-only destinations the settings no longer allow.

// Calling and arrival guidance marks of a transfer kind by guidance number 0-11 (0 collects "none"),
// and whether the kind needs the hold-music channel.
struct GuideChMarks {
    std::array<bool, 12> call{};
    std::array<bool, 12> arrival{};
    bool holdMusic = false;
};

// The guidance of each kind (every entry, whatever its use) and its hold-music need.
GuideChMarks gsbGetSentakuGuideCh(platform::Database &db);
GuideChMarks gsbGetTreeGuideCh(platform::Database &db);
GuideChMarks gsbGetDirectGuideCh(platform::Database &db);

// Rewrites the flags and clears the destinations on the open working database, in one
// transaction; false (nothing written) on a database error. A second run writes the same values.
bool gsbRefreshMessageUseWriting(platform::Database &db);
// The same on its own connection to the working data.
void gsbRefreshMessageUse();
