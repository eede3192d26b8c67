/*
 * Keeps the build's version macros here, so callers need only functions.
 */
#include "common/AppVersion.h"

int appMajorVersion() { return RUD_VERSION_MAJOR; }
int appMinorVersion() { return RUD_VERSION_MINOR; }
int appRevision() { return RUD_VERSION_REVISION; }
