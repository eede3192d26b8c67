#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {
class Database;
}

// Small readers of the working database shared by the registration rules and the image
// conversion; each answers nothing (nullopt) when its row is missing or the database fails.
namespace registration::readers {

// fldValue of the first tblSetting row (table order) with fldOrder 300: the connection type of the lines.
std::optional<int> connectType(platform::Database &db);
// fldValue of a tblTensouSetting item.
std::optional<int> tensouValue(platform::Database &db, int itemNo);
// Voice-warp transfer in use (unit setting 1).
std::optional<bool> voiceWarpUse(platform::Database &db);
// Only the first hold destination applies (connection type, items 407 and 413, voice warp).
std::optional<bool> isFirstTransOnly(platform::Database &db);
// The same rule on values the caller holds; tensou and voiceWarp are asked only when it needs them.
std::optional<bool> isFirstTransOnly(std::optional<int> type, const std::function<std::optional<int>(int)> &tensou,
                                     const std::function<std::optional<bool>()> &voiceWarp);

} // namespace registration::readers
