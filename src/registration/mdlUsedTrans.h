#pragma once

#include <array>

// Flags indexed by destination number: 0 the general destination, 1-100 entries of the list.
using UsedTransFlags = std::array<bool, 101>;

// Marks the destinations one operation kind uses (0 selection, 1 tree, 2 direct, 3 unconditional,
// 4 hold queue, 5 answer-only, 7 annual timer) and reports their line types; fDBandV tells that some
// step or hold set mixes a voice-warp destination with a dial-in or general one. bPatternNo chooses
// the selection pattern (22: every group but 21) or the tree (kinds 0 and 1 only).
void gsbGetUsedTransKind(int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed, bool &fGeneralUsed,
                         UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV);
