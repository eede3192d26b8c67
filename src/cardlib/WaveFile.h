#pragma once

// The µ-law WAV files of messages: the 58-byte header with a "fact" chunk that the library
// writes, and the check of the files it accepts.

#include <cstdint>
#include <cstdio>

namespace cardlib {

constexpr uint32_t WaveHeaderBytes = 58;

void buildWaveHeader(uint8_t *header, uint32_t dataBytes);

// Walks the chunks of an open file from its start: true at an acceptable "data" chunk (8000 Hz,
// 8-bit, mono µ-law) whose size fits in the file, with the file positioned at its first byte.
bool findWaveData(std::FILE *file, long long fileLength, uint32_t &dataBytes);

} // namespace cardlib
