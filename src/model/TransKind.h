#pragma once

// The transfer kind being edited (ScreenArgs::editTransKind). The destination usage takes 0-5 and adds 7 for
// the annual timer.
enum TransKind : int {
    TRANSKIND_SENTAKU = 0,
    TRANSKIND_TREE = 1,
    TRANSKIND_DIRECT = 2,
    TRANSKIND_MUZYOUKEN = 3,
    TRANSKIND_CS = 4,
    TRANSKIND_OUTOU = 5,
    TRANSKIND_TRANSLIST = 6,
};
