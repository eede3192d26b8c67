#pragma once

// Transitional: the collector control moved to common/mdlAuto.h; the screens switch over in the next step.
#include "common/mdlAuto.h"
