#pragma once

// Card kinds, management blocks, block maps and the data card's map areas.

#include <cstddef>
#include <cstdint>

namespace cardlib {

enum CardKindCode : uint8_t {
    KIND_BLANK = 0,
    KIND_QMK52R1 = 1,
    KIND_LNXH207 = 2,
    KIND_IVR518T = 3,
    KIND_QMK52R2 = 4,
    KIND_RUD6127 = 5,
    KIND_TK9063 = 8,
    KIND_OTHER = 9,
    KIND_M = 10,
    KIND_S = 11,
};

constexpr size_t ManagementBufferBytes = 5120;

// Message card management block.
namespace mcard {
constexpr size_t Bytes = 3072;
constexpr size_t Pages = 6;
constexpr size_t SumOffset = 3070;
constexpr size_t FreeBlocks = 16;
constexpr size_t BadBlocks = 18;
constexpr size_t StampCode = 20;
constexpr size_t UpdateStamp = 23;
constexpr size_t ContentsBadCount = 31;
constexpr size_t PageCounts = 32;
constexpr size_t BlockMap = 544;
constexpr uint32_t MaxBlocks = 2048;
constexpr uint32_t FirstMessageBlock = 16;
constexpr uint32_t ContentsBlocks = 15; // blocks 1-15
} // namespace mcard

// Data card management block and map areas.
namespace scard {
constexpr size_t Bytes = 1024;
constexpr size_t Pages = 2;
constexpr size_t SumOffset = 1022;
constexpr size_t BadBlocks = 14;
constexpr size_t BlockMap = 16;
constexpr uint32_t MapBlocks = 1006;
constexpr uint32_t MapAreaLast = 31; // map areas live in blocks 1-31
constexpr uint32_t FirstAreaBlock = 32;
constexpr uint32_t AreaEntries = 64;
constexpr uint32_t FirstRingBlock = 128;
constexpr uint32_t RingSize = 878;
// AreaMap
constexpr size_t AreaMapBytes = 512;
constexpr size_t AreaCurrentTouroku = 3;
constexpr size_t AreaEntry = 16;
// TallyIndex
constexpr size_t IndexBytes = 1024;
constexpr size_t IndexRingStart = 48;
constexpr size_t IndexRingEnd = 50;
constexpr size_t IndexRing = 64;
} // namespace scard

inline uint16_t getLe16(const uint8_t *p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline void putLe16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t((v >> 8) & 0xFF);
}

uint16_t sum16(const uint8_t *data, size_t length);

// Where a card kind keeps its block map and how many blocks it covers (kind 8: one byte a pair).
struct MapInfo {
    size_t offset = 0;
    uint32_t blocks = 0;
};
MapInfo mapInfo(uint8_t kind, uint32_t cardBlocks);

// Blocks of a message card that the layout uses.
uint32_t messageCardBlocks();

uint8_t classifyCard(const uint8_t *block0);

// Identifies the card and reads its management block into buffer (ManagementBufferBytes);
// whole: all ten pages of block 0 whatever the kind.
int readManagementBlock(uint8_t *buffer, bool whole = false);
int writeManagementBlock(uint8_t *buffer);
uint16_t managementChecksum(const uint8_t *buffer, uint8_t kind);
uint16_t areaChecksum(uint8_t *area, uint8_t owner, size_t &length, bool store);

// Lowest block among 1..last whose map entry (at mapOffset) equals owner; 0 when none.
uint32_t findMapBlock(const uint8_t *management, size_t mapOffset, uint32_t last, uint8_t owner);

// The tally index copy to use: the newer of two valid copies, the valid one, or nullptr.
const uint8_t *selectTallyIndex(const uint8_t *first, const uint8_t *second);

int readArea(uint8_t owner, const uint8_t *management, uint8_t *area, uint32_t pages);
int writeArea(uint8_t owner, uint8_t *management, uint8_t *area, uint32_t pages);

} // namespace cardlib
