#pragma once

#include <array>

namespace platform {
class Database;
}

// Which operation modes are on, and which destinations (and line types) one transfer kind uses.

struct ModeUseData {
    bool IVRUse = false;
    bool SentakuUse = false;
    bool TreeUse = false;
    bool DirectUse = false;
    bool MuzyoukenUse = false;
    bool CSUse = false;
    bool OutouUse = false;
    bool TimerUse = false;
};

// Index 0 the general destination, 1-100 the destination list entries.
using UsedTransFlags = std::array<bool, 101>;

enum TransKindCode {
    TRANSKIND_SENTAKU = 0,
    TRANSKIND_TREE = 1,
    TRANSKIND_DIRECT = 2,
    TRANSKIND_MUZYOUKEN = 3,
    TRANSKIND_CS = 4,
    TRANSKIND_OUTOU = 5,
    TRANSKIND_TRANSLIST = 6,
    TRANSKIND_TIMER = 7,
};

// These open their own connection to gsWorkDatPath for the call (a failing open is fatal).
void gsbGetModeUse(ModeUseData &data, bool fIVRGate);
bool gfnfIsOutouUsable();
void gsbGetUsedTransKind(int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed, bool &fGeneralUsed,
                         UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV);
void gsbGetAllUsedTrans(UsedTransFlags &afUsed);

// The same on a connection the caller holds; false when a table, row or field is missing.
bool gsbGetModeUse(platform::Database &db, ModeUseData &data, bool fIVRGate);
bool gfnfIsOutouUsable(platform::Database &db, bool &usable);
bool gsbGetUsedTransKind(platform::Database &db, int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed,
                         bool &fGeneralUsed, UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV);
bool gsbGetAllUsedTrans(platform::Database &db, UsedTransFlags &afUsed);
