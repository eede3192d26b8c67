#pragma once

#include <array>

namespace platform {
class Database;
}

// The in-use flags derived from the registrations: the selection entries' destinations and use,
// the patterns' use, tblSetUse, and the process-wide flags the day-pattern screens read.

// Which settings can be chosen as an operation mode (loaded from tblSetUse), and which modes are on.
struct SetUseFlags {
    std::array<bool, 21> gfSetUseSentaku{}; // 1-20
    std::array<bool, 3> gfSetUseTree{};     // 1-2
    bool gfSetUseDirect = false;
    bool gfSetUseCS = false;
    bool gfSetUseMuzyouken = false;
    bool gfSetUseOutou = false;
    bool gfSetUseTimer = false;
    bool gfModeUseSentaku = false;
    bool gfModeUseTree = false;
    bool gfModeUseOutou = false;
    bool gfModeUseCS = false;
};
// The process-wide flags.
SetUseFlags &gSetUseFlags();

// Drops selection destinations without a list entry or number, closes the gaps and retires entries
// left without destination. Each routine writes in one transaction; false on a database error.
bool gsbCleanSentakuTrans(platform::Database &db);
// Clears tblAnsTrans.fldUse of patterns without an entry in use.
bool gsbResetAnsTransUse(platform::Database &db);
// Both above, then tblSetUse.fldUse of types 1-26.
bool gsbRefreshSetUse(platform::Database &db);
// What the schedule editor loads: tblSetUse recomputed (gsbRefreshSetUse), every flag reset and
// the usability flags read from tblSetUse (types 1-27), then the mode flags (gsbLoadModeUse).
bool gsbLoadSetUse(platform::Database &db, SetUseFlags &flags);
// The mode flags from tblModeUse; clears the usability flags of kinds that are off.
bool gsbLoadModeUse(platform::Database &db, SetUseFlags &flags);
// With the annual timer in use (gfSetUseTimer): marks fldUseTimer of the selection patterns that a
// day-schedule step runs, and fldTransUse of every answer-only item once any step exists. Marks are
// never taken back.
bool gsbUpdateTimerUse(platform::Database &db, const SetUseFlags &flags);
