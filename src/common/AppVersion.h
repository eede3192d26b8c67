#pragma once

#include <QString>

// The program's own version numbers (major, minor, revision), set by the build.
int appMajorVersion();
int appMinorVersion();
int appRevision();
