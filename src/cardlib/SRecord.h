#pragma once

// Firmware programs in S-record form, turned into the image of the program's address window.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace cardlib {

struct ProgramWindow {
    uint32_t first;
    uint32_t last;
    uint32_t bytes() const { return last - first + 1; }
};

// The window of a program area owner; false for other owners.
bool programWindow(uint8_t owner, ProgramWindow &window);

enum class SRecordResult { Ok, BadFormat };

// Reads the records up to "S8" or the end of the file into a window image pre-filled with 0xFF.
// Each "S2" record lands at its address less the window's first address, clipped to the window.
// A byte count below 4, a bad hex digit, a short record or a wrong checksum is a bad format.
// usedBytes is the image length up to the last byte written (0 when nothing fell in the window).
SRecordResult readSRecords(std::FILE *file, const ProgramWindow &window, std::vector<uint8_t> &image,
                           uint32_t &usedBytes);

} // namespace cardlib
