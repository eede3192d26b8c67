#pragma once

// Transitional: the screen base moved to screens/Screen.h; the screens switch over in the next step.
#include "shell/frmMDIParent.h"
