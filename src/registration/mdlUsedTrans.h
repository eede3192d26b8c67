#pragma once

#include <array>

namespace platform {
class Database;
}

// Flags indexed by destination number: 0 the general destination, 1-100 entries of the list.
using UsedTransFlags = std::array<bool, 101>;

// Marks the destinations one operation kind uses (0 selection, 1 tree, 2 direct, 3 unconditional,
// 4 hold queue, 5 answer-only, 7 annual timer) and reports their line types; fDBandV tells that some
// step or hold set mixes a voice-warp destination with a dial-in or general one. bPatternNo chooses
// the selection pattern (22: every group but 21) or the tree (kinds 0 and 1 only).
void gsbGetUsedTransKind(int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed, bool &fGeneralUsed,
                         UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV);
// The same on a connection the caller holds (the registration image conversion runs on its own).
void gsbGetUsedTransKind(platform::Database &db, int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed,
                         bool &fGeneralUsed, UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV);

// The operation modes switched on (tblModeUse); with the gate, the four sub-modes of the voice
// response read False while the voice response itself is off.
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
void gsbGetModeUse(ModeUseData &data, bool fIVRGate);
bool gsbGetModeUse(platform::Database &db, ModeUseData &data, bool fIVRGate);
// The answer-only mode can run as registered.
bool gfnfIsOutouUsable();
// Every destination that a switched-on kind uses.
void gsbGetAllUsedTrans(UsedTransFlags &afUsed);
