#pragma once

#include <QVector>

#include <array>
#include <functional>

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

namespace registration::check {

// The destination slots of one selection entry (numbers 0 general, 1-100 list entries, 255 none).
struct SentakuSlots {
    std::array<int, 3> no{255, 255, 255};
    bool call1To2 = false;
    bool call2To3 = false;
    bool operator==(const SentakuSlots &) const = default;
};

// Whether slot i (0-2) holds a use of its number: slot 1 unless the unselected entry (step 10)
// hangs up, slot 2 while 1->2 is called, slot 3 while 2->3 is called.
bool sentakuSlotCounted(const SentakuSlots &s, int i, int step, bool transCut);

// The clean-up of one entry: a slot whose number `valid` refuses is emptied, the gaps are closed
// (3 into 2, then 2 into 1 and 3 on into 2), and a call-next flag whose slot ends empty is cleared.
// The entry is to be retired when no number is left.
SentakuSlots cleanSentakuSlots(SentakuSlots s, const std::function<bool(int)> &valid);

// List entries whose use count changes when an entry goes from `before` to `after`: each number
// counted after and not before gains a use, each counted before and no longer loses one.
struct SlotCountChange {
    QVector<int> add;
    QVector<int> release;
};
SlotCountChange sentakuCountChange(const SentakuSlots &before, bool cutBefore, const SentakuSlots &after, bool cutAfter, int step);

} // namespace registration::check

// Drops selection destinations without a list entry or number, closes the gaps and retires entries
// left without destination, moving the use counts with the numbers. Each routine writes in one
// transaction; false on a database error.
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
