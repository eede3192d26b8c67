#pragma once

// Transitional: the pictures moved to screens/Artwork.h; the screens switch over in the next step.
#include "shell/frmMDIParent.h"
