#pragma once

// Firmware programs in S-record form: the one reader of such files, for the card library (which
// writes a program to a card) and for the programs (which check a program and send it over the
// LAN). Plain C++: the programs link it as the library `cardlib_srecord`.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace cardlib {

struct ProgramWindow {
    uint32_t first;
    uint32_t last;
    uint32_t bytes() const { return last - first + 1; }
};

// The address windows of the device's programs (the remote modem's program has the R/P window).
inline constexpr ProgramWindow MainProgramWindow{0xF90000, 0xFBFFFF};
inline constexpr ProgramWindow LineProgramWindow{0x0E8000, 0x0FBFFF};
inline constexpr ProgramWindow RPProgramWindow{0xFB0000, 0xFCFFFF};

// The window of a program area owner; false for other owners.
bool programWindow(uint8_t owner, ProgramWindow &window);

// Why the reading of a file stopped short of its end record or its end.
enum class SRecordFault {
    None,
    Unreadable, // a read error
    Nul,        // a NUL byte before the end record, as a crash leaves a page of them
    NotHex,     // a data record holding a character that is no hexadecimal digit
    CutShort,   // a data record whose line ends before the record does, or a file that ends inside a record
    Checksum,   // a data record whose bytes do not add up to its checksum
    ByteCount,  // a data record counting fewer than 4 bytes
    Joined,     // a line holding a further record after its first, as a line end lost or changed leaves it
    RecordType, // a line that is a data record landing in the window once its damaged start is put right
    RecordCount, // a count record (S5, S6) that does not count the data records before it
};

struct SRecordRead {
    SRecordFault fault = SRecordFault::None;
    int line = 0;           // the line at fault, counted from 1
    const char *what = "";  // where in the line or the file the fault lies, for a log
    bool ok() const { return fault == SRecordFault::None; }
};

// The bytes of one data record ("S2"): its 24-bit address and its data.
struct SRecordData {
    uint32_t address;
    const uint8_t *bytes;
    uint32_t count;
};

// Reads the records of a file up to its end record ("S8") or its end, giving each data record to
// onData in file order; stops at the first fault, in file order. No record is passed over unseen.
// - A line ends at LF, at CR LF or at a CR alone.
// - A record starts at the first "S" of its line, after other text only when a whole record follows
//   it; a line of text that merely holds "S" and a digit is passed over, as are blank lines.
// - The data records are the "S2" lines. Every other line is passed over: headers (S0), records of
//   other address widths (S1, S3), count records (S5, S6) that count the data records before them
//   (of all widths), end records of other widths (S7, S9), text, lower-case "s" lines, unless it
//   is a data record whose start was damaged: read as the S2 record it would be (its first two
//   characters, from its first "S" or from its first character that is not blank, taken as "S2",
//   or a lost "S" or "S2" put back), it is a whole record that adds up to its checksum and whose
//   data lies whole inside the window. Such a line damages the file at its line once the file shows
//   S2 lines (a file of lower-case lines alone holds no data record); it is named before a count
//   record that disagrees after it. A record of another type whose bytes would land the same is
//   taken for such a line; a damage that also breaks the checksum is not seen.
// - A data record is "S2", a byte count of at least 4, then that many bytes, all hexadecimal: three
//   address bytes, the data and a checksum, which makes the bytes from the count on add up to 0xFF.
//   What follows them on the line is not read (nor compared with the count), unless it holds a
//   further record.
// - A further record on a line ("S" and a type digit after the line's first "S", before the end
//   record) damages the file: it is what a line end lost or changed into another character leaves,
//   and reading one record a line would drop it.
// - A NUL byte anywhere before the end record damages the file, also in a line that is otherwise
//   passed over: a page a crash left zeroed is a hole the reading would not see.
// - A file whose last line that is not blank holds no whole record from its first "S" on (a type
//   digit, a byte count and the bytes it counts, all hexadecimal) ends inside a record; a bare "S" is
//   no end record. Nothing after the end record is read.
SRecordRead readSRecords(std::FILE *file, const ProgramWindow &window, const std::function<void(const SRecordData &)> &onData);

// Whether a data record goes into the image of the window: only when all its bytes lie inside it. A
// record reaching past either end of the window is skipped whole, however much of it lies inside.
bool inWindow(const ProgramWindow &window, const SRecordData &record);

// The image of a program, the same for the card and the LAN: the window filled with fill (0xFF on
// the card, 0x00 in the image sent over the LAN); each data record inWindow lands at its address less
// the window's first address, in file order. usedBytes is the image length up to the last byte placed
// (0 when none was). The image is only meant to be used when the file was read without a fault.
SRecordRead readSRecordImage(std::FILE *file, const ProgramWindow &window, uint8_t fill, std::vector<uint8_t> &image,
                             uint32_t &usedBytes);

} // namespace cardlib
