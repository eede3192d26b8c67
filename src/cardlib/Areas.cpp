// Registration data, programs and the data area on the data card.

#include "cardlib/Adapter.h"
#include "cardlib/CardLayout.h"
#include "cardlib/Operation.h"
#include "cardlib/SRecord.h"
#include "cardlib/ZKAC9286.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cardlib {

namespace {

uint32_t countEntries(const uint8_t *areaMap, uint8_t owner)
{
    uint32_t n = 0;
    for (uint32_t e = 0; e < scard::AreaEntries; ++e)
        n += areaMap[scard::AreaEntry + e] == owner ? 1 : 0;
    return n;
}

bool isProgram(uint8_t owner)
{
    return owner == OWNER_MAIN || owner == OWNER_LINE || owner == OWNER_RP;
}

void markAreaBlockBad(uint8_t *m, uint8_t *areaMap, uint32_t entry)
{
    areaMap[scard::AreaEntry + entry] = OWNER_BAD;
    m[scard::BlockMap + scard::FirstAreaBlock + entry] = OWNER_BAD;
    putLe16(m + scard::BadBlocks, getLe16(m + scard::BadBlocks) + 1u);
}

// Opens the card for an area operation: management block, kind, area map.
int openDataCard(uint8_t *m, uint8_t *areaMap)
{
    if (int r = readManagementBlock(m))
        return r;
    if (int r = checkKind(KIND_S))
        return r;
    return readArea(OWNER_AREAMAP, m, areaMap, 1);
}

// Frees the blocks of one area. The area map is written before the blocks are erased: a card
// pulled on the way shows the area empty, never as half-erased blocks read back as its content.
// Blocks found bad while erasing need the area map and the management block written again.
// finalWrite: nothing follows, so the registration area is made current here; before a new
// image it stays as it was until the image is complete.
int eraseAreaBlocks(uint8_t *m, uint8_t *areaMap, uint8_t owner, bool finalWrite)
{
    LibraryState &s = state();
    std::vector<uint32_t> entries;
    for (uint32_t e = 0; e < scard::AreaEntries; ++e) {
        if (areaMap[scard::AreaEntry + e] == owner) {
            areaMap[scard::AreaEntry + e] = OWNER_FREE;
            entries.push_back(e);
        }
    }
    if (entries.empty())
        return ZKA_ERR_NO_AREA;
    if (finalWrite && owner == OWNER_TOUROKU)
        areaMap[scard::AreaCurrentTouroku] = OWNER_TOUROKU;
    if (int r = writeArea(OWNER_AREAMAP, m, areaMap, 1))
        return r;
    bool bad = false;
    for (uint32_t e : entries) {
        pumpMessages();
        const int r = eraseBlock(scard::FirstAreaBlock + e);
        if (r == ZKA_ERR_BAD_BLOCK) {
            markAreaBlockBad(m, areaMap, e);
            bad = true;
        } else if (r != ZKA_OK) {
            return r;
        }
        ++s.operationDone;
    }
    if (!bad)
        return ZKA_OK;
    if (int r = writeArea(OWNER_AREAMAP, m, areaMap, 1))
        return r;
    return writeManagementBlock(m);
}

// Writes the image into the lowest free area entries, moving past bad blocks; the last block is
// padded with 0xFF. Returns 0, 114 when the free entries ran out, or a transport failure; badMet
// tells whether a block went bad.
int writeAreaData(uint8_t *m, uint8_t *areaMap, uint8_t owner, const std::vector<uint8_t> &image, uint32_t length,
                  bool &badMet)
{
    LibraryState &s = state();
    const uint32_t blockBytes = s.geometry.blockBytes();
    const uint32_t blocks = (length + blockBytes - 1) / blockBytes;
    uint32_t next = 0;
    bool pending = false;
    for (uint32_t written = 0; written < blocks;) {
        while (next < scard::AreaEntries && areaMap[scard::AreaEntry + next] != OWNER_FREE)
            ++next;
        if (next >= scard::AreaEntries)
            return ZKA_ERR_NO_BLOCKS;
        const uint32_t e = next++;
        areaMap[scard::AreaEntry + e] = owner;
        if (!pending) {
            const uint32_t offset = written * blockBytes;
            const uint32_t take = std::min(blockBytes, length - offset);
            std::memcpy(s.blockBuffer, image.data() + offset, take);
            std::memset(s.blockBuffer + take, 0xFF, blockBytes - take);
            pending = true;
        }
        pumpMessages();
        const int r = eraseAndWriteBlock(scard::FirstAreaBlock + e, s.blockBuffer);
        if (r == ZKA_ERR_WRITE || r == ZKA_ERR_BAD_BLOCK) {
            markAreaBlockBad(m, areaMap, e);
            badMet = true;
            continue;
        }
        if (r != ZKA_OK)
            return r;
        pending = false;
        ++written;
        s.operationDone += 2;
    }
    return ZKA_OK;
}

} // namespace

int opReadTouroku(int32_t ownerArg, const char *fileName)
{
    OperationFrame frame(true);
    LibraryState &s = state();
    uint8_t m[ManagementBufferBytes];
    uint8_t areaMap[scard::AreaMapBytes];
    if (int r = openDataCard(m, areaMap))
        return r;
    if (emptyName(fileName))
        return ZKA_ERR_NO_FILENAME;
    const uint8_t owner = uint8_t(ownerArg);
    s.operationTotal = countEntries(areaMap, owner);
    const bool dataArea = owner == OWNER_TOUROKU || owner == OWNER_TOUROKU2 || owner == OWNER_BBDATA;
    if (!dataArea && !isProgram(owner))
        return ZKA_ERR_TOUROKU_ARG;
    if (s.operationTotal == 0)
        return ZKA_ERR_NO_AREA;
    if (!hasExtension(fileName, dataArea ? ".dat" : ".bin"))
        return ZKA_ERR_FILE_EXT;
    File file;
    if (!file.open(fileName, "wb"))
        return ZKA_ERR_FILE_CREATE;
    const uint32_t take = owner == OWNER_BBDATA ? PageSize : s.geometry.blockBytes();
    for (uint32_t e = 0; e < scard::AreaEntries; ++e) {
        if (areaMap[scard::AreaEntry + e] != owner)
            continue;
        pumpMessages();
        if (int r = readBlock(scard::FirstAreaBlock + e, s.blockBuffer))
            return r;
        if (!file.write(s.blockBuffer, take))
            return ZKA_ERR_FILE_WRITE;
        ++s.operationDone;
    }
    return file.close() ? ZKA_OK : ZKA_ERR_FILE_WRITE;
}

int opWriteTouroku(int32_t ownerArg, const char *fileName)
{
    OperationFrame frame(true);
    LibraryState &s = state();
    uint8_t m[ManagementBufferBytes];
    uint8_t areaMap[scard::AreaMapBytes];
    if (int r = openDataCard(m, areaMap))
        return r;
    const uint8_t owner = uint8_t(ownerArg);
    if (owner != OWNER_TOUROKU && owner != OWNER_BBDATA && !isProgram(owner))
        return ZKA_ERR_TOUROKU_ARG;
    const uint32_t own = countEntries(areaMap, owner);

    if (!fileName)
        return ZKA_ERR_NO_FILENAME; // only an empty name asks for the erase
    if (*fileName == '\0') {
        s.operationTotal = own;
        pumpMessages();
        // The area map (with CurrentTouroku for the registration area) is written by the erase.
        return eraseAreaBlocks(m, areaMap, owner, true);
    }

    const bool hex = isProgram(owner) && hasExtension(fileName, ".HEX");
    const bool ready = (isProgram(owner) && (hasExtension(fileName, ".BIN") || hasExtension(fileName, ".DAT")))
                       || ((owner == OWNER_TOUROKU || owner == OWNER_BBDATA) && hasExtension(fileName, ".DAT"));
    if (!hex && !ready)
        return ZKA_ERR_FILE_EXT;

    const uint32_t blockBytes = s.geometry.blockBytes();
    File file;
    if (!file.openInput(fileName))
        return ZKA_ERR_FILE_OPEN;
    uint32_t needed = 0;
    ProgramWindow window{};
    long long fileLength = 0;
    if (hex) {
        programWindow(owner, window);
        needed = (window.bytes() + blockBytes - 1) / blockBytes;
    } else {
        fileLength = file.length();
        if (fileLength < 0)
            return ZKA_ERR_FILE_OPEN;
        needed = uint32_t(std::min<long long>(fileLength / blockBytes + (fileLength % blockBytes != 0), 0xFFFF));
    }
    if (countEntries(areaMap, OWNER_FREE) + own < needed)
        return ZKA_ERR_FULL;
    s.operationTotal = own + 2 * needed;

    // The whole file is read and checked before the card changes.
    std::vector<uint8_t> image;
    uint32_t imageBytes = 0;
    if (hex) {
        const SRecordRead read = readSRecordImage(file.get(), window, 0xFF, image, imageBytes);
        if (file.failed())
            return ZKA_ERR_FILE_OPEN;
        if (!read.ok())
            return ZKA_ERR_FILE_FORMAT;
    } else {
        imageBytes = uint32_t(fileLength); // at most 64 blocks here
        image.resize(imageBytes);
        if (!file.readAll(image.data(), imageBytes))
            return ZKA_ERR_FILE_OPEN;
    }
    file.close();
    pumpMessages();
    if (own > 0) {
        if (int r = eraseAreaBlocks(m, areaMap, owner, false))
            return r;
    }

    int result = ZKA_OK;
    bool badMet = false;
    if (countEntries(areaMap, OWNER_FREE) < needed)
        result = ZKA_ERR_FULL_ERASE;
    else
        result = writeAreaData(m, areaMap, owner, image, imageBytes, badMet);
    if (result != ZKA_OK && result != ZKA_ERR_FULL_ERASE && result != ZKA_ERR_NO_BLOCKS)
        return result; // the area map stays as the erase left it
    if (owner == OWNER_TOUROKU)
        areaMap[scard::AreaCurrentTouroku] = OWNER_TOUROKU;
    if (int r = writeArea(OWNER_AREAMAP, m, areaMap, 1))
        return r;
    if (badMet) {
        if (int r = writeManagementBlock(m))
            return r;
    }
    return result;
}

int opReadProgVer(int32_t ownerArg, uint8_t *version)
{
    OperationFrame frame(false);
    LibraryState &s = state();
    s.operationTotal = 0;
    s.operationDone = 0;
    uint8_t m[ManagementBufferBytes];
    uint8_t areaMap[scard::AreaMapBytes];
    if (int r = openDataCard(m, areaMap))
        return r;
    const uint8_t owner = uint8_t(ownerArg);
    if (!isProgram(owner))
        return ZKA_ERR_TOUROKU_ARG;
    if (!version)
        return ZKA_ERR_POINTER;
    for (uint32_t e = 0; e < scard::AreaEntries; ++e) {
        if (areaMap[scard::AreaEntry + e] != owner)
            continue;
        pumpMessages();
        if (int r = readBlock(scard::FirstAreaBlock + e, s.blockBuffer))
            return r;
        std::memcpy(version, s.blockBuffer, 3);
        return ZKA_OK;
    }
    return ZKA_ERR_NO_AREA;
}

} // namespace cardlib
