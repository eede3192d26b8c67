#pragma once

// Process-wide state of the access rules and the hidden modes.
extern bool gfMasterLogin;
extern bool gfLoginCancel;
extern bool gfMonitorRepeatTest;
extern bool gfRemoteFromEdit;

// Back to the state at program start (tests use it between cases).
void resetShellGlobals();
