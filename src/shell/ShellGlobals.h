#pragma once

// Process-wide state of the access rules: the master login and a cancelled login.
extern bool gfMasterLogin;
extern bool gfLoginCancel;

// Back to the state at program start, with the hidden-mode flags of common/Globals.h (tests use it
// between cases).
void resetShellGlobals();
