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

// Frees the blocks of one area and writes the area map (and the management block after bad blocks).
// finalWrite: nothing follows, so the registration area is made current here; before a new
// image it stays as it was until the image is complete.
int eraseAreaBlocks(uint8_t *m, uint8_t *areaMap, uint8_t owner, bool finalWrite)
{
    LibraryState &s = state();
    bool any = false;
    bool bad = false;
    for (uint32_t e = 0; e < scard::AreaEntries; ++e) {
        if (areaMap[scard::AreaEntry + e] != owner)
            continue;
        any = true;
        pumpMessages();
        areaMap[scard::AreaEntry + e] = OWNER_FREE;
        const int r = eraseBlock(scard::FirstAreaBlock + e);
        if (r == ZKA_ERR_BAD_BLOCK) {
            markAreaBlockBad(m, areaMap, e);
            bad = true;
        } else if (r != ZKA_OK) {
            return r;
        }
        ++s.operationDone;
    }
    if (!any)
        return ZKA_ERR_NO_AREA;
    if (finalWrite && owner == OWNER_TOUROKU)
        areaMap[scard::AreaCurrentTouroku] = OWNER_TOUROKU;
    if (int r = writeArea(OWNER_AREAMAP, m, areaMap, 1))
        return r;
    return bad ? writeManagementBlock(m) : ZKA_OK;
}

// Source of the blocks of a new area.
class BlockSource {
public:
    virtual ~BlockSource() = default;
    // Fills one block of bytes (0xFF after the data's end).
    virtual void next(uint8_t *block, uint32_t blockBytes) = 0;
};

class FileSource final : public BlockSource {
public:
    explicit FileSource(File &file) : m_file(file) {}
    void next(uint8_t *block, uint32_t blockBytes) override
    {
        const size_t got = m_file.read(block, blockBytes);
        std::memset(block + got, 0xFF, blockBytes - got);
    }

private:
    File &m_file;
};

class ImageSource final : public BlockSource {
public:
    ImageSource(const std::vector<uint8_t> &image, uint32_t length) : m_image(image), m_length(length) {}
    void next(uint8_t *block, uint32_t blockBytes) override
    {
        const uint32_t take = m_offset < m_length ? std::min(blockBytes, m_length - m_offset) : 0;
        std::memcpy(block, m_image.data() + m_offset, take);
        std::memset(block + take, 0xFF, blockBytes - take);
        m_offset += take;
    }

private:
    const std::vector<uint8_t> &m_image;
    uint32_t m_length;
    uint32_t m_offset = 0;
};

// Writes blocks into the lowest free area entries, moving past bad blocks. Returns 0, 114 when
// the free entries ran out, or a transport failure; badMet tells whether a block went bad.
int writeAreaData(uint8_t *m, uint8_t *areaMap, uint8_t owner, uint32_t blocks, BlockSource &source, bool &badMet)
{
    LibraryState &s = state();
    const uint32_t blockBytes = s.geometry.blockBytes();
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
            source.next(s.blockBuffer, blockBytes);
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

    if (emptyName(fileName)) {
        s.operationTotal = own;
        pumpMessages();
        // The area map (with CurrentTouroku for the registration area) is written by the erase.
        return eraseAreaBlocks(m, areaMap, owner, true);
    }

    const bool hex = isProgram(owner) && hasExtension(fileName, ".HEX");
    const bool image = (isProgram(owner) && (hasExtension(fileName, ".BIN") || hasExtension(fileName, ".DAT")))
                       || ((owner == OWNER_TOUROKU || owner == OWNER_BBDATA) && hasExtension(fileName, ".DAT"));
    if (!hex && !image)
        return ZKA_ERR_FILE_EXT;

    const uint32_t blockBytes = s.geometry.blockBytes();
    File file;
    uint32_t needed = 0;
    ProgramWindow window{};
    if (hex) {
        programWindow(owner, window);
        needed = (window.bytes() + blockBytes - 1) / blockBytes;
    } else {
        if (!file.open(fileName, "rb"))
            return ZKA_ERR_FILE_OPEN;
        const long long length = file.length();
        if (length < 0)
            return ZKA_ERR_FILE_OPEN;
        needed = uint32_t(std::min<long long>((length + blockBytes - 1) / blockBytes, 0xFFFF));
    }
    if (countEntries(areaMap, OWNER_FREE) + own < needed)
        return ZKA_ERR_FULL;
    s.operationTotal = own + 2 * needed;

    // The whole S-record file is checked before the card changes.
    std::vector<uint8_t> programImage;
    uint32_t programBytes = 0;
    if (hex) {
        if (!file.open(fileName, "rb"))
            return ZKA_ERR_FILE_OPEN;
        if (readSRecords(file.get(), window, programImage, programBytes) != SRecordResult::Ok)
            return ZKA_ERR_FILE_FORMAT;
        file.close();
    }
    pumpMessages();
    if (own > 0) {
        if (int r = eraseAreaBlocks(m, areaMap, owner, false))
            return r;
    }

    int result = ZKA_OK;
    bool badMet = false;
    if (countEntries(areaMap, OWNER_FREE) < needed) {
        result = ZKA_ERR_FULL_ERASE;
    } else if (hex) {
        ImageSource source(programImage, programBytes);
        result = writeAreaData(m, areaMap, owner, (programBytes + blockBytes - 1) / blockBytes, source, badMet);
    } else {
        FileSource source(file);
        result = writeAreaData(m, areaMap, owner, needed, source, badMet);
    }
    if (result != ZKA_OK && result != ZKA_ERR_FULL_ERASE && result != ZKA_ERR_NO_BLOCKS)
        return result; // the area map stays as the erase left it
    file.close();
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
