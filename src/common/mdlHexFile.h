#pragma once

#include <QString>

// CpuKind: which program an S-record file must hold.
enum CpuKind : int { CPU_MAIN = 0, CPU_LINE = 1, CPU_RP = 2, CPU_REMOTE_MODEM = 3 };

// Reads an S-record file into the program window of the CPU kind, checks the identification text,
// gives the version text ("100" for bytes 1, 0, 0) and writes the image to Work/Prg.bin.
// False, with nothing written, for a file that is not such a program; errorText (if given) says why.
bool gfnfLoadHexFile(const QString &sFileName, int lCpuKind, QString &sVersion, QString *errorText = nullptr);
