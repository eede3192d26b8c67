#include "cardlib/CardLayout.h"

#include "cardlib/Adapter.h"
#include "cardlib/ZKAC9286.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace cardlib {

namespace {

bool idEquals(const uint8_t *card, const char *id)
{
    for (int i = 0; i < 8; ++i) {
        const int a = std::tolower(card[i]);
        const int b = std::tolower(static_cast<unsigned char>(id[i]));
        if (a != b)
            return false;
        if (a == 0)
            return true;
    }
    return true;
}

bool allErased(const uint8_t *p, size_t n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0xFF; });
}
bool allZero(const uint8_t *p, size_t n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// An area map as the library and the device write it: its sum, a known current area, area owners
// only, zero reserved bytes, and not every area block bad (an empty page of zeros is no area map).
bool plausibleAreaMap(const uint8_t *a)
{
    if (allErased(a, 510) || sum16(a, 510) != getLe16(a + 510))
        return false;
    if (a[scard::AreaCurrentTouroku] != 0 && a[scard::AreaCurrentTouroku] != OWNER_TOUROKU
        && a[scard::AreaCurrentTouroku] != OWNER_TOUROKU2)
        return false;
    if (!allZero(a + 10, 6) || !allZero(a + scard::AreaEntry + scard::AreaEntries, 510 - 80))
        return false;
    bool used = false;
    for (uint32_t e = 0; e < scard::AreaEntries; ++e) {
        const uint8_t o = a[scard::AreaEntry + e];
        if (o != OWNER_BAD && o != OWNER_FREE && o != OWNER_MAIN && o != OWNER_LINE && o != OWNER_RP
            && o != OWNER_TOUROKU && o != OWNER_TOUROKU2 && o != OWNER_BBDATA)
            return false;
        used = used || o != OWNER_BAD;
    }
    return used;
}

// A tally index copy: its sum, a generation of 0-2, ring positions inside the ring, tally owners
// only in the ring, and not every ring block bad.
bool plausibleTallyIndex(const uint8_t *x)
{
    if (allErased(x, 1022) || sum16(x, 1022) != getLe16(x + 1022) || x[0] > 2)
        return false;
    if (getLe16(x + scard::IndexRingStart) >= scard::RingSize || getLe16(x + scard::IndexRingEnd) >= scard::RingSize)
        return false;
    bool used = false;
    for (uint32_t p = 0; p < scard::RingSize; ++p) {
        const uint8_t o = x[scard::IndexRing + p];
        if (o != OWNER_BAD && o != OWNER_FREE && (o < OWNER_SHEADER || o > OWNER_SEXTRA))
            return false;
        used = used || o != OWNER_BAD;
    }
    return used;
}

// A data card whose block 0 reads erased may have been pulled between the erase and the write of
// its management block. Its area map and both tally index copies, in blocks 1-31, say what the
// management block held; of the bad blocks among 1-31 only those that do not read erased are
// known. With exactly one area map and two index copies found, the management block is built
// from them and written. rebuilt tells.
int rebuildDataCard(uint8_t *buffer, bool &rebuilt)
{
    rebuilt = false;
    const CardGeometry &g = state().geometry;
    if (g.pagesPerBlock != 32)
        return ZKA_OK; // the library lays out data cards on 32-page cards only
    static uint8_t areaMap[scard::AreaMapBytes];
    static uint8_t index[2][scard::IndexBytes];
    uint8_t page[2 * PageSize];
    uint32_t areaBlock = 0;
    uint32_t indexBlocks[2] = {};
    uint32_t indexes = 0;
    static_assert(scard::MapAreaLast < 32, "the first-page record holds blocks 1-31");
    bool used[scard::MapAreaLast + 1] = {};
    for (uint32_t b = 1; b <= scard::MapAreaLast; ++b) {
        if (int r = readPages(b * g.pagesPerBlock, 1, page))
            return r;
        const bool erased = allErased(page, PageSize);
        state().firstPagesKnown |= 1u << b;
        if (erased)
            state().firstPagesErased |= 1u << b;
        else
            state().firstPagesErased &= ~(1u << b);
        if (erased)
            continue;
        used[b] = true;
        if (plausibleAreaMap(page)) {
            if (areaBlock != 0)
                return ZKA_OK; // two area maps: nothing tells which one holds
            areaBlock = b;
            std::memcpy(areaMap, page, sizeof areaMap);
            continue;
        }
        if (int r = readPages(b * g.pagesPerBlock + 1, 1, page + PageSize))
            return r;
        if (plausibleTallyIndex(page)) {
            if (indexes == 2)
                return ZKA_OK;
            indexBlocks[indexes] = b;
            std::memcpy(index[indexes++], page, scard::IndexBytes);
        }
    }
    if (areaBlock == 0 || indexes != 2)
        return ZKA_OK;

    std::memset(buffer, 0, ManagementBufferBytes);
    std::memcpy(buffer, "ZEZ9286S", 8);
    buffer[8] = g.idByte1;
    buffer[9] = g.deviceCode1;
    buffer[10] = g.idByte3;
    buffer[11] = g.deviceCode2;
    uint8_t *map = buffer + scard::BlockMap;
    std::memset(map, OWNER_FREE, scard::MapBlocks);
    map[0] = OWNER_KANRI;
    // Besides the map areas a data card's blocks 1-31 are erased or bad: anything else read
    // there is taken for bad, as a format's blank test does.
    for (uint32_t b = 1; b <= scard::MapAreaLast; ++b)
        map[b] = used[b] ? OWNER_BAD : OWNER_FREE;
    map[areaBlock] = OWNER_AREAMAP;
    // The copies are chosen in block order when a card is formatted.
    map[indexBlocks[0]] = OWNER_SINDEX1;
    map[indexBlocks[1]] = OWNER_SINDEX2;
    const auto mark = [](uint8_t owner) { return owner == OWNER_BAD ? OWNER_BAD : OWNER_FREE; };
    for (uint32_t e = 0; e < scard::AreaEntries; ++e)
        map[scard::FirstAreaBlock + e] = mark(areaMap[scard::AreaEntry + e]);
    const uint8_t *x = selectTallyIndex(index[0], index[1]);
    if (!x)
        x = index[0];
    for (uint32_t i = 0; i < 32; ++i)
        map[96 + i] = mark(x[16 + i]);
    for (uint32_t p = 0; p < scard::RingSize; ++p)
        map[scard::FirstRingBlock + p] = mark(x[scard::IndexRing + p]);
    putLe16(buffer + scard::BadBlocks, uint32_t(std::count(map + 1, map + scard::MapBlocks, OWNER_BAD)));
    state().cardKind = KIND_S;
    if (int r = writeManagementBlock(buffer))
        return r;
    rebuilt = true;
    return ZKA_OK;
}

} // namespace

uint16_t sum16(const uint8_t *data, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += data[i];
    return uint16_t(sum & 0xFFFF);
}

MapInfo mapInfo(uint8_t kind, uint32_t cardBlocks)
{
    switch (kind) {
    case KIND_QMK52R1: return {160, std::min<uint32_t>(cardBlocks, 1024)};
    case KIND_LNXH207:
    case KIND_IVR518T: return {342, cardBlocks};
    case KIND_QMK52R2: return {304, cardBlocks};
    case KIND_RUD6127:
    case KIND_OTHER: return {592, cardBlocks};
    case KIND_TK9063: return {32, 956};
    case KIND_M: return {mcard::BlockMap, std::min<uint32_t>(cardBlocks, mcard::MaxBlocks)};
    case KIND_S: return {scard::BlockMap, scard::MapBlocks};
    default: return {0, 0};
    }
}

uint32_t messageCardBlocks()
{
    return std::min<uint32_t>(state().geometry.totalBlocks(), mcard::MaxBlocks);
}

uint8_t classifyCard(const uint8_t *b)
{
    static const struct {
        const char *id;
        uint8_t kind;
    } ids[] = {{"QM-K52R1", KIND_QMK52R1}, {"LNX-H207", KIND_LNXH207}, {"IVR518-T", KIND_IVR518T},
               {"QM-K52R2", KIND_QMK52R2}, {"RUD-6127", KIND_RUD6127}, {"TK-906-3", KIND_TK9063},
               {"ZEZ9286M", KIND_M},       {"ZEZ9286S", KIND_S}};
    for (const auto &e : ids) {
        if (idEquals(b, e.id))
            return e.kind;
    }
    if (b[0] == 0xFF && b[1] == 0xFF && b[2] == 0xFF)
        return KIND_BLANK;
    return KIND_OTHER;
}

uint16_t managementChecksum(const uint8_t *buffer, uint8_t kind)
{
    if (kind == KIND_M)
        return sum16(buffer, mcard::SumOffset);
    if (kind == KIND_S)
        return sum16(buffer, scard::SumOffset);
    return 0;
}

int readManagementBlock(uint8_t *buffer, bool whole)
{
    LibraryState &s = state();
    s.cardKind = KIND_BLANK;
    if (int r = transfer(ZKA_CMD_IDENTIFY, 0, nullptr))
        return r;
    // Zeroed first: on 8-page cards only three pages are read, and the sums cover more.
    std::memset(buffer, 0, ManagementBufferBytes);
    const uint32_t available = (s.geometry.geometryCode == 1 || s.geometry.geometryCode == 2) ? 3 : 10;
    if (int r = readPages(0, 1, buffer))
        return r;
    const uint8_t kind = classifyCard(buffer);
    // Our own cards need only their management pages; the rest of block 0 is read when asked
    // for, and for other cards, whose maps reach further.
    uint32_t pages = available;
    if (!whole && kind == KIND_M)
        pages = std::min<uint32_t>(available, mcard::Pages);
    else if (!whole && kind == KIND_S)
        pages = std::min<uint32_t>(available, scard::Pages);
    else if (!whole && kind == KIND_BLANK)
        pages = 1;
    if (int r = readPages(1, pages - 1, buffer + PageSize))
        return r;
    if (kind == KIND_BLANK) {
        bool rebuilt = false;
        if (int r = rebuildDataCard(buffer, rebuilt))
            return r;
        if (rebuilt)
            return readManagementBlock(buffer, whole);
    }
    s.cardKind = kind;
    if (s.cardKind == KIND_M && managementChecksum(buffer, KIND_M) != getLe16(buffer + mcard::SumOffset))
        return ZKA_ERR_SUM;
    if (s.cardKind == KIND_S && managementChecksum(buffer, KIND_S) != getLe16(buffer + scard::SumOffset))
        return ZKA_ERR_SUM;
    return ZKA_OK;
}

int writeManagementBlock(uint8_t *buffer)
{
    const uint8_t kind = state().cardKind;
    size_t pages = 0;
    size_t sumOffset = 0;
    if (kind == KIND_M) {
        pages = mcard::Pages;
        sumOffset = mcard::SumOffset;
    } else if (kind == KIND_S) {
        pages = scard::Pages;
        sumOffset = scard::SumOffset;
    } else {
        return ZKA_ERR_CARD_KIND;
    }
    putLe16(buffer + sumOffset, managementChecksum(buffer, kind));
    // Block 0 is the only place of the management block: between its erase and its write the
    // card holds none. The whole block, ready before the erase, goes back in one write, so that
    // gap is a single adapter command; the pages after the management block stay erased.
    static uint8_t block[MaxBlockBytes];
    const uint32_t blockBytes = std::min<uint32_t>(state().geometry.blockBytes(), MaxBlockBytes);
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, buffer, std::min<size_t>(pages * PageSize, blockBytes));
    if (int r = eraseBlock(0))
        return r;
    return writeBlock(0, block);
}

uint16_t areaChecksum(uint8_t *area, uint8_t owner, size_t &length, bool store)
{
    if (owner == OWNER_AREAMAP)
        length = 510;
    else if (owner == OWNER_SINDEX1 || owner == OWNER_SINDEX2)
        length = 1022;
    else {
        length = 0;
        return 0;
    }
    const uint16_t sum = sum16(area, length);
    if (store) {
        const bool allErased = std::all_of(area, area + length, [](uint8_t b) { return b == 0xFF; });
        putLe16(area + length, allErased ? 0xFFFF : sum);
    }
    return sum;
}

uint32_t findMapBlock(const uint8_t *management, size_t mapOffset, uint32_t last, uint8_t owner)
{
    for (uint32_t b = 1; b <= last; ++b) {
        if (management[mapOffset + b] == owner)
            return b;
    }
    return 0;
}

int readArea(uint8_t owner, const uint8_t *management, uint8_t *area, uint32_t pages)
{
    if (owner != OWNER_AREAMAP && owner != OWNER_SINDEX1 && owner != OWNER_SINDEX2)
        return ZKA_ERR_BLOCK_NAME;
    const uint32_t block = findMapBlock(management, scard::BlockMap, scard::MapAreaLast, owner);
    if (block == 0)
        return ZKA_ERR_BROKEN;
    if (int r = readPages(block * state().geometry.pagesPerBlock, pages, area))
        return r;
    size_t length = 0;
    const uint16_t sum = areaChecksum(area, owner, length, false);
    return sum == getLe16(area + length) ? ZKA_OK : ZKA_ERR_SUM;
}

int writeArea(uint8_t owner, uint8_t *management, uint8_t *area, uint32_t pages)
{
    uint32_t block = findMapBlock(management, scard::BlockMap, scard::MapAreaLast, owner);
    if (block == 0)
        return ZKA_ERR_BROKEN;
    size_t length = 0;
    areaChecksum(area, owner, length, true);
    const uint32_t ppb = state().geometry.pagesPerBlock;
    bool badMet = false;
    for (;;) {
        int r = eraseBlock(block);
        if (r == ZKA_OK) {
            for (uint32_t p = 0; p < pages && r == ZKA_OK; ++p)
                r = writePage(block * ppb + p, area + size_t(p) * PageSize);
            if (r == ZKA_OK)
                return badMet ? writeManagementBlock(management) : ZKA_OK;
            if (r != ZKA_ERR_WRITE)
                return r;
        } else if (r != ZKA_ERR_BAD_BLOCK) {
            return r;
        }
        // Bad block: move the area to the lowest free block among 1-31.
        management[scard::BlockMap + block] = OWNER_BAD;
        putLe16(management + scard::BadBlocks, getLe16(management + scard::BadBlocks) + 1u);
        badMet = true;
        block = findMapBlock(management, scard::BlockMap, scard::MapAreaLast, OWNER_FREE);
        if (block == 0)
            return ZKA_ERR_NO_BLOCKS;
        management[scard::BlockMap + block] = owner;
    }
}

} // namespace cardlib
