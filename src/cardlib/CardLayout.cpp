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
    if (int r = eraseBlock(0))
        return r;
    // The page with the card ID goes last: a card pulled half-way reads as blank, not as a
    // damaged management block that not even formatting accepts.
    for (size_t p = 1; p < pages; ++p) {
        if (int r = writePage(uint32_t(p), buffer + p * PageSize))
            return r;
    }
    return writePage(0, buffer);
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
