// Formatting a card as message card or data card.

#include "cardlib/Adapter.h"
#include "cardlib/CardLayout.h"
#include "cardlib/Operation.h"
#include "cardlib/ZKAC9286.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace cardlib {

namespace {

// Turns a card into an empty message or data card. opCardFormat reads the management block, works
// out what the card held before, and formatCardArea then either resets the existing map or builds
// a new one from a scan of the blocks. Bad marks are carried over from the old map or found by
// erasing and blank-testing. Progress goes through the shared library state while blocks are
// scanned. The management block is written last on each path, after the erasing and the map areas
// it describes.
constexpr char MCardId[] = "ZEZ9286M";
constexpr char SCardId[] = "ZEZ9286S";

// Builds the block as if no block were bad; formatCardArea corrects the counts after the scan. The
// two kinds store the same geometry bytes in a different order: idByte3 is byte 9 on a message
// card but byte 10 on a data card.
void buildDefaultManagementBlock(uint8_t *b, uint8_t target)
{
    const CardGeometry &g = state().geometry;
    std::memset(b, 0, ManagementBufferBytes);
    if (target == KIND_M) {
        const uint32_t n = messageCardBlocks();
        std::memcpy(b, MCardId, 8);
        b[8] = g.idByte1;
        b[9] = g.idByte3;
        b[10] = g.deviceCode1;
        b[11] = g.deviceCode2;
        putLe16(b + 12, g.blocks1);
        putLe16(b + 14, g.blocks2);
        putLe16(b + mcard::FreeBlocks, n - mcard::FirstMessageBlock);
        // Nine bytes cover the 3-byte stamp code and the 6-byte update stamp behind it.
        std::memset(b + mcard::StampCode, 0xFF, 9);
        std::memset(b + mcard::BlockMap, 0xFF, n);
        b[mcard::BlockMap] = OWNER_KANRI;
    } else {
        std::memcpy(b, SCardId, 8);
        b[8] = g.idByte1;
        b[9] = g.deviceCode1;
        b[10] = g.idByte3;
        b[11] = g.deviceCode2;
        std::memset(b + scard::BlockMap, 0xFF, scard::MapBlocks);
        b[scard::BlockMap] = OWNER_KANRI;
    }
}

// The map under construction. badCount rises with each mark and does not check for repeats, so a
// block must be marked once at most.
struct NewMap {
    uint8_t *management;
    size_t offset;
    uint32_t blocks;
    uint32_t badCount = 0;

    void markBad(uint32_t b)
    {
        // The card can have more blocks than the map: a data card map ends at block 1005, and a
        // mark beyond it would overwrite the checksum and what follows.
        if (b < blocks) {
            management[offset + b] = OWNER_BAD;
            ++badCount;
        }
    }
};

// Reads page 0 of a block that should be blank; anything but 0xFF makes it bad.
int blankTest(NewMap &map, uint32_t b)
{
    // The search for a data card's surviving map areas read these pages already.
    const LibraryState &s = state();
    // Bit b of the two masks stands for block b, so they can answer for blocks 0 to 31 only.
    if (b < 32 && (s.firstPagesKnown >> b & 1u)) {
        if (!(s.firstPagesErased >> b & 1u))
            map.markBad(b);
        return ZKA_OK;
    }
    uint8_t page[PageSize];
    if (int r = readPages(b * state().geometry.pagesPerBlock, 1, page))
        return r;
    for (uint8_t v : page) {
        if (v != 0xFF) {
            map.markBad(b);
            break;
        }
    }
    return ZKA_OK;
}

// A block that fails to erase as bad is recorded and the format goes on; other errors end it.
int eraseOld(NewMap &map, uint32_t b)
{
    const int r = eraseBlock(b);
    if (r == ZKA_ERR_BAD_BLOCK) {
        map.markBad(b);
        return ZKA_OK;
    }
    return r;
}

// Fills the new map's bad marks, leaving block 0 alone. The old map decides the treatment: known
// bad blocks are copied, used ones erased, and blocks without an old entry blank-tested.
int scanBlocks(NewMap &map, const uint8_t *old, uint8_t current)
{
    LibraryState &s = state();
    const uint32_t cardBlocks = s.geometry.totalBlocks();
    if (current == KIND_BLANK) {
        s.operationTotal = map.blocks - 1;
        for (uint32_t b = 1; b < map.blocks; ++b) {
            pumpMessages();
            if (int r = blankTest(map, b))
                return r;
            ++s.operationDone;
        }
        return ZKA_OK;
    }
    s.operationTotal = cardBlocks - 1;
    const MapInfo oldMap = mapInfo(current, cardBlocks);
    uint32_t beyond = oldMap.blocks;
    if (current == KIND_TK9063) {
        // One entry stands for two blocks: entry 1 covers blocks 2 and 3, entry 477 covers 954 and
        // 955. Blocks from 956 on have no entry and are tested below.
        for (uint32_t n = 1; n <= 477; ++n) {
            const uint8_t owner = old[oldMap.offset + n];
            for (uint32_t b = 2 * n; b <= 2 * n + 1; ++b) {
                pumpMessages();
                if (owner == OWNER_BAD)
                    map.markBad(b);
                else if (owner != OWNER_FREE && owner != OWNER_KANRI) {
                    if (int r = eraseOld(map, b))
                        return r;
                }
                ++s.operationDone;
            }
        }
        beyond = 956;
    } else {
        // On these two kinds a free entry does not prove the block is erased, because reformatting
        // a message card marks blocks free without erasing them. Free blocks are therefore erased
        // here too.
        const bool ours = current == KIND_M || current == KIND_S;
        for (uint32_t b = 1; b < oldMap.blocks; ++b) {
            pumpMessages();
            const uint8_t owner = old[oldMap.offset + b];
            if (owner == OWNER_BAD)
                map.markBad(b);
            else if (owner != OWNER_FREE || ours) {
                if (int r = eraseOld(map, b))
                    return r;
            }
            ++s.operationDone;
        }
    }
    for (uint32_t b = beyond; b < cardBlocks; ++b) {
        pumpMessages();
        // A block outside the new map is never used: its test could not change anything.
        if (b < map.blocks) {
            if (int r = blankTest(map, b))
                return r;
        }
        ++s.operationDone;
    }
    return ZKA_OK;
}

// Erases the contents blocks of a message card, moving a group whose block went bad.
int eraseContentsBlocks(uint8_t *m)
{
    uint8_t *map = m + mcard::BlockMap;
    // The groups are collected before any erase, since moving one changes the map and a walk over
    // the live map could meet it again.
    std::vector<std::pair<uint32_t, uint8_t>> groups;
    for (uint32_t b = 1; b <= mcard::ContentsBlocks; ++b) {
        if (map[b] != OWNER_BAD && map[b] != OWNER_FREE)
            groups.emplace_back(b, map[b]);
    }
    for (auto [block, group] : groups) {
        for (;;) {
            const int r = eraseBlock(block);
            if (r == ZKA_OK)
                break;
            if (r != ZKA_ERR_BAD_BLOCK)
                return r;
            map[block] = OWNER_BAD;
            m[mcard::ContentsBadCount] = uint8_t(m[mcard::ContentsBadCount] + 1);
            // The replacement is erased in the next round and may itself prove bad. Up to a count
            // of 4 a spare is looked for; the fifth bad block drops its group.
            block = m[mcard::ContentsBadCount] <= 4 ? findMapBlock(m, mcard::BlockMap, mcard::ContentsBlocks, OWNER_FREE)
                                                    : 0;
            if (block == 0)
                break; // the group is dropped
            map[block] = group;
        }
    }
    return ZKA_OK;
}

// Splits the block map over the areas: entries 32-95 go to the area map, 96-127 to index bytes
// 16-47, and 128-1005 to the ring from byte 64. With choose, blocks are picked for the areas;
// without it their existing map entries stand.
int writeMapAreas(uint8_t *m, bool choose)
{
    uint8_t areaMap[scard::AreaMapBytes] = {};
    for (uint32_t e = 0; e < scard::AreaEntries; ++e)
        areaMap[scard::AreaEntry + e] = m[scard::BlockMap + scard::FirstAreaBlock + e];
    uint8_t index[scard::IndexBytes] = {};
    for (uint32_t i = 0; i < 32; ++i)
        index[16 + i] = m[scard::BlockMap + 96 + i];
    for (uint32_t p = 0; p < scard::RingSize; ++p)
        index[scard::IndexRing + p] = m[scard::BlockMap + scard::FirstRingBlock + p];

    const struct {
        uint8_t owner;
        uint8_t *area;
        uint32_t pages;
        uint8_t generation;
    } areas[] = {{OWNER_AREAMAP, areaMap, 1, 0}, {OWNER_SINDEX1, index, 2, 0}, {OWNER_SINDEX2, index, 2, 2}};
    for (const auto &a : areas) {
        if (choose) {
            const uint32_t block = findMapBlock(m, scard::BlockMap, scard::MapAreaLast, OWNER_FREE);
            if (block == 0)
                return ZKA_ERR_INIT;
            // Marking the entry makes the next search pass over this block: with no bad blocks the
            // three areas get blocks 1, 2 and 3.
            m[scard::BlockMap + block] = a.owner;
        }
        // Both index copies are written from one buffer, so their generation byte must be set just
        // before each write.
        if (a.owner != OWNER_AREAMAP)
            a.area[0] = a.generation;
        if (int r = writeArea(a.owner, m, a.area, a.pages))
            return r;
    }
    return ZKA_OK;
}

// A card that reads as blank may be one pulled while its management block was written: the ID
// page goes last, so the body (pages 1-5 of M, page 1 of S) can survive without it. Its map still
// holds the bad marks, and the blocks in use must be erased rather than blank-tested, which would
// take every block holding data for a bad one. kind: the card the body belongs to, else blank.
int survivingKind(uint8_t *m, uint8_t &kind)
{
    kind = KIND_BLANK;
    // One whole-block read costs one round trip where the body's pages would take five.
    LibraryState &s = state();
    // The whole-block read needs a block that fits blockBuffer and has at least the six pages
    // copied from it.
    if (s.geometry.blockBytes() > MaxBlockBytes || s.geometry.pagesPerBlock < mcard::Pages) {
        if (int r = readPages(1, mcard::Pages - 1, m + PageSize))
            return r;
    } else {
        if (int r = readBlock(0, s.blockBuffer))
            return r;
        std::memcpy(m + PageSize, s.blockBuffer + PageSize, (mcard::Pages - 1) * PageSize);
    }
    // Map entry 0 sits at byte 544, in page 1, so it outlives a lost page 0.
    if (m[mcard::BlockMap] == OWNER_KANRI) {
        kind = KIND_M;
        return ZKA_OK;
    }
    const uint8_t *page1 = m + PageSize;
    const uint8_t *sum = m + scard::SumOffset;
    const uint8_t *end = m + mcard::Pages * PageSize;
    // A truly blank card would pass the other two tests, as 0xFF counts as a valid entry; this one
    // keeps it blank.
    const bool page1Used = std::any_of(page1, page1 + PageSize, [](uint8_t b) { return b != 0xFF; });
    // An S map past block 495 holds only free and bad entries; nothing follows page 1.
    const bool sEntries = std::all_of(page1, sum, [](uint8_t b) { return b == 0xFF || b == 0x00; });
    const bool restErased = std::all_of(page1 + PageSize, end, [](uint8_t b) { return b == 0xFF; });
    if (page1Used && sEntries && restErased)
        kind = KIND_S;
    return ZKA_OK;
}

// Reformatting to the same kind keeps the old map and its bad marks. A change of kind, a blank
// card or an interrupted one gets a fresh block and a full scan, because the old page 0 is of no
// use there.
int formatCardArea(uint8_t *m, uint8_t current, uint8_t target, bool interrupted)
{
    LibraryState &s = state();
    if (current == KIND_M && target == KIND_M && !interrupted) {
        const uint32_t n = messageCardBlocks();
        // BadBlocks leaves out blocks 1-15, which have their own count. With n = 1024 and 3 bad
        // blocks, 1024 - 3 - 16 gives 1005 free.
        putLe16(m + mcard::FreeBlocks, n - getLe16(m + mcard::BadBlocks) - mcard::FirstMessageBlock);
        std::memset(m + mcard::StampCode, 0xFF, 9);
        std::memset(m + mcard::PageCounts, 0, 512);
        if (int r = eraseContentsBlocks(m))
            return r;
        for (uint32_t b = mcard::FirstMessageBlock; b < n; ++b) {
            if (m[mcard::BlockMap + b] != OWNER_BAD)
                m[mcard::BlockMap + b] = OWNER_FREE;
        }
        return writeManagementBlock(m);
    }
    if (current == KIND_S && target == KIND_S && !interrupted) {
        if (int r = writeMapAreas(m, false))
            return r;
        return writeManagementBlock(m);
    }

    // The new block needs its own buffer, as the scan still reads the old map in m.
    std::vector<uint8_t> fresh(ManagementBufferBytes);
    buildDefaultManagementBlock(fresh.data(), target);
    NewMap map{fresh.data(), target == KIND_M ? mcard::BlockMap : scard::BlockMap,
               target == KIND_M ? messageCardBlocks() : scard::MapBlocks};
    if (int r = scanBlocks(map, m, current))
        return r;
    uint8_t *b = fresh.data();
    s.cardKind = target;
    if (target == KIND_M) {
        uint8_t *newMap = b + mcard::BlockMap;
        uint8_t group = 1;
        uint8_t contentsBad = 0;
        for (uint32_t blk = 1; blk <= mcard::ContentsBlocks; ++blk) {
            // Groups 1 to 9 take the lowest good blocks, and what is left stays free as spares. If
            // block 2 is bad, group 2 lands in block 3.
            if (newMap[blk] == OWNER_FREE && group <= 9)
                newMap[blk] = group++;
            else if (newMap[blk] == OWNER_BAD)
                ++contentsBad;
        }
        b[mcard::ContentsBadCount] = contentsBad;
        uint32_t bad = 0;
        for (uint32_t blk = mcard::FirstMessageBlock; blk < map.blocks; ++blk)
            bad += newMap[blk] == OWNER_BAD ? 1 : 0;
        putLe16(b + mcard::FreeBlocks, getLe16(b + mcard::FreeBlocks) - bad);
        putLe16(b + mcard::BadBlocks, bad);
        return writeManagementBlock(b);
    }
    putLe16(b + scard::BadBlocks, map.badCount);
    // Must come before the management block is written, because it enters the chosen area blocks
    // in the map stored there.
    if (int r = writeMapAreas(b, true))
        return r;
    return writeManagementBlock(b);
}

} // namespace

int opCardFormat(int32_t cardKind)
{
    const uint8_t target = kindFromArgument(cardKind);
    if (target == 0)
        return ZKA_ERR_KIND_ARG;
    OperationFrame frame(true);
    uint8_t m[ManagementBufferBytes];
    if (int r = readManagementBlock(m))
        return r;
    const CardGeometry &g = state().geometry;
    // Checked before anything on the card is changed.
    if (g.geometryCode < 5 || g.geometryCode > 7 || g.totalBlocks() > 4096)
        return ZKA_ERR_CARD_KIND;
    uint8_t current = state().cardKind;
    if (current == KIND_BLANK) {
        if (int r = survivingKind(m, current))
            return r;
    }
    // survivingKind changes only the local kind, so a difference from the state's kind means the
    // card read as blank but a body was found.
    return formatCardArea(m, current, target, current != state().cardKind);
}

} // namespace cardlib
