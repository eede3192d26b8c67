#pragma once

#include <QString>

#include <optional>

namespace platform {
class Database;
}

// The quick options of the call-flow screen: what the option groups show, and what a click stores.
namespace flow {

// The chosen Index of each group (nullopt: none chosen) and the enabled states they bring.
struct FlowOptions {
    std::optional<int> startBell;  // optStartBell
    std::optional<int> csTA;       // optCS_TA
    std::optional<int> csSentaku;  // optCS_Sentaku
    std::optional<int> after2Msg;  // optCS_After2Msg
    std::optional<int> outouCall;  // optOutou_Call
    std::optional<bool> csEnabled; // the two hold frames and their options; nullopt: as they are
    bool lineCutDisabled = false;  // optCS_After2Msg(0) "回線切断"
};

// msbLoadFlowOptions: reads only.
FlowOptions loadFlowOptions(platform::Database &db);

// msbSaveFlowOption: writes the group named by optionName from the chosen Indexes; a group with
// no chosen option keeps its stored value. All or nothing: false when a write failed (nothing
// stored) or the name is none of the five (nothing to store).
bool saveFlowOption(platform::Database &db, const QString &optionName, const FlowOptions &chosen);

} // namespace flow
