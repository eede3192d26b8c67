/*
 * Builds and checks the headers of one-channel, 8-bit, 8000 Hz µ-law WAV data. Numbers pass
 * through byte-wise little-endian helpers, so the host's byte order and alignment play no part.
 * The writer fills one fixed layout, while the reader walks the chunks in file order and skips
 * those it does not know, as long as "fmt " comes before "data".
 */
#include "cardlib/WaveFile.h"

#include <cstring>

namespace cardlib {

namespace {

void put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
uint32_t get32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t get16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

} // namespace

void buildWaveHeader(uint8_t *h, uint32_t dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 58 - 8 = 50 header bytes plus the samples,
    // so 800 samples give 850.
    put32(h + 4, 50 + dataBytes);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    put32(h + 16, 18);
    put16(h + 20, 7);
    put16(h + 22, 1);
    put32(h + 24, 8000);
    put32(h + 28, 8000);
    put16(h + 32, 1);
    put16(h + 34, 8);
    put16(h + 36, 0);
    std::memcpy(h + 38, "fact", 4);
    put32(h + 42, 4);
    put32(h + 46, dataBytes);
    std::memcpy(h + 50, "data", 4);
    put32(h + 54, dataBytes);
}

bool findWaveData(std::FILE *file, long long fileLength, uint32_t &dataBytes)
{
    uint8_t head[12];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, 12, file) != 12)
        return false;
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    long long pos = 12;
    for (;;) {
        uint8_t chunk[8];
        if (std::fseek(file, long(pos), SEEK_SET) != 0 || std::fread(chunk, 1, 8, file) != 8)
            return false;
        const uint32_t size = get32(chunk + 4);
        const long long body = pos + 8;
        if (std::memcmp(chunk, "data", 4) == 0) {
            // These fields are zero until a "fmt " chunk has been read, so a "data" chunk that
            // comes first is refused here.
            if (tag != 7 || channels != 1 || rate != 8000 || bits != 8)
                return false;
            // A size beyond the end of the file is a broken file, not silence to invent.
            if (size > fileLength - body)
                return false;
            // The chunk's 8 header bytes were the last thing read, so the file already stands at
            // the first sample.
            dataBytes = size;
            return true;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || std::fread(fmt, 1, 16, file) != 16)
                return false;
            tag = get16(fmt);
            channels = get16(fmt + 2);
            rate = get32(fmt + 4);
            bits = get16(fmt + 14);
        }
        // Chunks are word aligned: an odd size is followed by a pad byte.
        pos = body + size + (size & 1u);
        if (pos > fileLength)
            return false;
    }
}

} // namespace cardlib
