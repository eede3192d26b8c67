#pragma once

#include <QByteArray>
#include <QString>

// CpuKind: which program an S-record file must hold.
enum CpuKind : int { CPU_MAIN = 0, CPU_LINE = 1, CPU_RP = 2, CPU_REMOTE_MODEM = 3 };

// Why a program file was refused. A data record whose checksum does not match, whose line ends
// before the record does, that counts fewer than 4 bytes or that holds a character that is no
// hexadecimal digit, a line holding a further record after its first, a file that ends inside a
// record of any type, a NUL byte anywhere before the end record (a page a crash left zeroed), a line
// that reads as a data record landing in the program's window once its damaged start is put right,
// and a count record that does not count the data records before it, is a damaged file, told as
// such with its line; anything else means the file is no program of the kind. The reading and the placing of the records are the card library's (cardlib/SRecord.h).
struct HexLoadFailure {
    enum class Damage { None, Checksum, CutShort, NotHex, Nul, ByteCount, Joined, RecordType, RecordCount };
    Damage damage = Damage::None;
    int line = 0;   // the damaged record's line, counted from 1
    QString detail; // for the log

    bool damagedRecord() const { return damage != Damage::None; }
};

// Reads an S-record file into the program window of the CPU kind, checks the identification text,
// gives the version text ("100" for bytes 1, 0, 0) and writes the image to Work/Prg.bin.
// False, with nothing written, for a file that is not such a program or that is damaged;
// failure (if given) says why. checkedFile (if given) gets the file's bytes as they were read and
// checked, so that a caller handing the program on in its file form hands on exactly those.
bool gfnfLoadHexFile(const QString &sFileName, int lCpuKind, QString &sVersion, HexLoadFailure *failure = nullptr,
                     QByteArray *checkedFile = nullptr);

// Tells the operator why the program file for the part named label was refused: a damaged file
// with the line to look at and what is wrong there, otherwise no program of that part
// (WriteMessages 11). Gives the button.
int gfnvMsgHexRefused(const QString &label, const HexLoadFailure &failure);

// The card library reads a program in its file form: it is handed a copy in Work of the bytes the
// loader checked, Work/Prg-XXXXXX.hex (six letters or digits), held by its write for as long as
// the write runs (platform::HeldFile).
inline const QString kProgramCopyPrefix = QStringLiteral("Prg-");
inline const QString kProgramCopySuffix = QStringLiteral(".hex");

// Removes from Work what a firmware write cut short (its process killed) left there: every
// program copy that no live write holds, and with such a copy Prg.bin, unless a live write holds
// a copy (Prg.bin without a killed write's copy stays: debug mode keeps it). Called at
// start-up, with the program's single-instance lock held, so no other run of it is using them.
void gsbRemoveLeftProgramFiles();
