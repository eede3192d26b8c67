#pragma once

// Values a screen sets before it switches to an editor; the editor reads them while it loads
// (its constructor), as the public variables of the target screen were read.
namespace frmTensouSettingArgs {
inline int ShowModeNo = 0; // TensouModeNo: 1 answer-only, 2 selection, 3 direct, 4 tree, 5 hold
inline int CallDataNo = 0; // the item to preselect; 0 none
} // namespace frmTensouSettingArgs

namespace frmMessageArgs {
inline int DefaultSelCh = 0; // the channel to select; 0 none. The screen resets it once read.
} // namespace frmMessageArgs
