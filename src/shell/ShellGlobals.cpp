#include "shell/ShellGlobals.h"

bool gfMasterLogin = false;
bool gfLoginCancel = false;
bool gfMonitorRepeatTest = false;
bool gfRemoteFromEdit = false;

void resetShellGlobals()
{
    gfMasterLogin = gfLoginCancel = gfMonitorRepeatTest = gfRemoteFromEdit = false;
}
