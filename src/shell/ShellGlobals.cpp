/*
 * Holds the login flags and resets them together with gfMonitorRepeatTest.
 */
#include "shell/ShellGlobals.h"

#include "common/Globals.h"

bool gfMasterLogin = false;
bool gfLoginCancel = false;

void resetShellGlobals()
{
    gfMasterLogin = gfLoginCancel = gfMonitorRepeatTest = false;
}
