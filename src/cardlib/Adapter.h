#pragma once

// The adapter transaction (command block, status replies, data phase) and the block primitives.

#include "cardlib/Transport.h"

#include <cstddef>
#include <cstdint>

namespace cardlib {

enum Command : uint8_t {
    ZKA_CMD_ERASE = 0x01,
    ZKA_CMD_READ = 0x02,
    ZKA_CMD_WRITE = 0x03,
    ZKA_CMD_IDENTIFY = 0x04,
    ZKA_CMD_WHOLE_BLOCK = 0x10,
};

constexpr uint32_t PageSize = 512;
constexpr uint32_t MaxBlockBytes = 16384;
constexpr uint32_t ReplyLimitMs = 4000;

struct CardGeometry {
    uint8_t idByte1 = 0;
    uint8_t deviceCode1 = 0;
    uint8_t idByte3 = 0;
    uint8_t deviceCode2 = 0xFF;
    uint8_t geometryCode = 0;
    uint32_t pagesPerBlock = 8;
    uint32_t blocks1 = 128;
    uint32_t blocks2 = 0;
    uint32_t firmVer = 0;

    uint32_t blockBytes() const { return pagesPerBlock * PageSize; }
    uint32_t totalBlocks() const { return blocks1 + blocks2; }
};

// Geometry of one chip by its device code: returns the geometry code (0 unknown).
struct ChipGeometry {
    uint8_t geometryCode;
    uint32_t pagesPerBlock;
    uint32_t blocks;
};
ChipGeometry chipGeometry(uint8_t deviceCode);

// The library's process-wide state.
struct LibraryState {
    bool adapterOpen = false;
    CardGeometry geometry;
    uint8_t commandBuffer[32] = {};
    uint8_t blockBuffer[MaxBlockBytes] = {};
    uint8_t cardKind = 0;
    uint32_t operationTotal = 0;
    uint32_t operationDone = 0;
    bool stopRequested = false;
    // Blocks 1-31 whose first page this operation has read since the card was last erased or
    // written (bit b), and which of them read erased: a format's blank test takes these as read.
    uint32_t firstPagesKnown = 0;
    uint32_t firstPagesErased = 0;
    void (*pumpFunction)(void *) = nullptr;
    void *pumpContext = nullptr;
};
LibraryState &state();

// The transport in use: the test's when one is plugged in, else the configured one.
Transport &transport();
void setTestTransport(Transport *t);

size_t buildCommandBlock(uint8_t command, uint32_t pageAddress, uint8_t *block);
int transfer(uint8_t command, uint32_t pageAddress, uint8_t *data);

int readBlock(uint32_t block, uint8_t *data);
int readPages(uint32_t firstPage, uint32_t count, uint8_t *data);
int writePage(uint32_t page, const uint8_t *data);
int writeBlock(uint32_t block, const uint8_t *data);
int eraseBlock(uint32_t block);
int eraseAndWriteBlock(uint32_t block, const uint8_t *data);

void closeAdapter();
void pumpMessages();

} // namespace cardlib
