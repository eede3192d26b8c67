// The card's management data: dumps, stamp write-back, raw management block and map area access.

#include "cardlib/Adapter.h"
#include "cardlib/CardLayout.h"
#include "cardlib/Operation.h"
#include "cardlib/ZKAC9286.h"

#include <cctype>
#include <cstring>

namespace cardlib {

namespace {

// Opens the card and checks that it is of the kind the caller names.
int openNamedCard(uint8_t *m, int32_t cardKind, bool whole = false)
{
    if (int r = readManagementBlock(m, whole))
        return r;
    const uint8_t kind = state().cardKind;
    if (kind == KIND_BLANK)
        return ZKA_ERR_UNFORMATTED;
    if ((kind == KIND_M || kind == KIND_S) && kind == kindFromArgument(cardKind))
        return ZKA_OK;
    return ZKA_ERR_CARD_KIND;
}

bool idMatches(const uint8_t *bytes, const char *id)
{
    for (int i = 0; i < 8; ++i) {
        if (std::tolower(bytes[i]) != std::tolower(static_cast<unsigned char>(id[i])))
            return false;
    }
    return true;
}

// One stamp field: 0 keeps the card's bytes, 1 takes the file's, anything else resets.
void applyField(uint16_t flag, uint8_t *card, const uint8_t *file, size_t length, const uint8_t *reset)
{
    if (flag == 0)
        return;
    std::memcpy(card, flag == 1 ? file : reset, length);
}

const uint8_t ResetCode[3] = {'0', '0', '0'};
const uint8_t ResetStamp[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Pages of a map area that an access of length bytes covers; ZKA_ERR_BLOCK_NAME for an owner
// that is no map area of the card read last, or a length outside the area. A write takes the
// whole area only: its sum sits at the end, so a shorter write would leave it never matching.
int mapAreaPages(uint8_t owner, uint32_t length, bool write, uint32_t &pages)
{
    uint32_t bytes = 0;
    if (state().cardKind != KIND_S)
        return ZKA_ERR_BLOCK_NAME;
    if (owner == OWNER_AREAMAP)
        bytes = scard::AreaMapBytes;
    else if (owner == OWNER_SINDEX1 || owner == OWNER_SINDEX2)
        bytes = scard::IndexBytes;
    else
        return ZKA_ERR_BLOCK_NAME;
    // More than the area would read the next area's pages and fail its sum with a misleading code.
    if (length == 0 || length > bytes || (write && length != bytes))
        return ZKA_ERR_BLOCK_NAME;
    pages = (length + PageSize - 1) / PageSize;
    return ZKA_OK;
}

} // namespace

int opReadBlockData(const char *fileName, int32_t cardKind)
{
    if (emptyName(fileName))
        return ZKA_ERR_NO_FILENAME;
    OperationFrame frame(false);
    uint8_t m[ManagementBufferBytes];
    if (int r = openNamedCard(m, cardKind))
        return r;
    File file;
    if (!file.open(fileName, "wb"))
        return ZKA_ERR_FILE_CREATE;
    if (state().cardKind == KIND_M) {
        if (!file.write(m, mcard::Bytes))
            return ZKA_ERR_FILE_WRITE;
        return file.close() ? ZKA_OK : ZKA_ERR_FILE_WRITE;
    }
    if (!file.write(m, scard::Bytes))
        return ZKA_ERR_FILE_WRITE;
    uint8_t area[scard::IndexBytes];
    const struct {
        uint8_t owner;
        uint32_t pages;
    } areas[] = {{OWNER_AREAMAP, 1}, {OWNER_SINDEX1, 2}, {OWNER_SINDEX2, 2}};
    for (const auto &a : areas) {
        if (int r = readArea(a.owner, m, area, a.pages))
            return r;
        if (!file.write(area, a.pages * PageSize))
            return ZKA_ERR_FILE_WRITE;
    }
    return file.close() ? ZKA_OK : ZKA_ERR_FILE_WRITE;
}

int opWriteBlockData(const char *fileName, const uint16_t *flags, int32_t cardKind)
{
    if (emptyName(fileName))
        return ZKA_ERR_NO_FILENAME;
    if (!flags)
        return ZKA_ERR_POINTER;
    OperationFrame frame(false);
    uint8_t m[ManagementBufferBytes];
    if (int r = openNamedCard(m, cardKind))
        return r;
    File file;
    if (!file.openInput(fileName))
        return ZKA_ERR_FILE_OPEN;
    // A short dump is a format matter (302); a failing read is the file's own error.
    auto readDump = [&file](uint8_t *dump, size_t length) {
        if (file.readAll(dump, length))
            return ZKA_OK;
        return file.failed() ? ZKA_ERR_FILE_OPEN : ZKA_ERR_FILE_READ;
    };
    if (state().cardKind == KIND_M) {
        uint8_t dump[mcard::Bytes];
        if (int r = readDump(dump, sizeof dump))
            return r;
        if (!idMatches(dump, "ZEZ9286M"))
            return ZKA_ERR_FILE_FORMAT;
        file.close();
        applyField(flags[0], m + mcard::StampCode, dump + mcard::StampCode, 3, ResetCode);
        applyField(flags[1], m + mcard::UpdateStamp, dump + mcard::UpdateStamp, 6, ResetStamp);
        if (flags[0] == 0 && flags[1] == 0)
            return ZKA_OK;
        return writeManagementBlock(m);
    }

    // The whole dump is read first, so a short file changes nothing on the card.
    uint8_t dump[scard::Bytes + scard::AreaMapBytes + 2 * scard::IndexBytes];
    if (int r = readDump(dump, sizeof dump))
        return r;
    if (!idMatches(dump, "ZEZ9286S"))
        return ZKA_ERR_FILE_FORMAT;
    file.close();

    const uint8_t resetCurrent = OWNER_TOUROKU;
    const uint8_t resetGeneration1 = 1, resetGeneration0 = 0;
    const uint8_t *fileAreaMap = dump + scard::Bytes;
    const uint8_t *fileIndex1 = fileAreaMap + scard::AreaMapBytes;
    const uint8_t *fileIndex2 = fileIndex1 + scard::IndexBytes;
    uint8_t area[scard::IndexBytes];

    if (int r = readArea(OWNER_AREAMAP, m, area, 1))
        return r;
    applyField(flags[2], area + 0, fileAreaMap + 0, 3, ResetCode);
    applyField(flags[3], area + 4, fileAreaMap + 4, 6, ResetStamp);
    applyField(flags[4], area + 3, fileAreaMap + 3, 1, &resetCurrent);
    if (flags[2] || flags[3] || flags[4]) {
        if (int r = writeArea(OWNER_AREAMAP, m, area, 1))
            return r;
    }
    const struct {
        uint8_t owner;
        const uint8_t *fromFile;
        const uint16_t *flags;
        const uint8_t *resetGeneration;
    } indexes[] = {{OWNER_SINDEX1, fileIndex1, flags + 5, &resetGeneration1},
                   {OWNER_SINDEX2, fileIndex2, flags + 8, &resetGeneration0}};
    for (const auto &x : indexes) {
        if (int r = readArea(x.owner, m, area, 2))
            return r;
        applyField(x.flags[0], area + 1, x.fromFile + 1, 3, ResetCode);
        applyField(x.flags[1], area + 4, x.fromFile + 4, 6, ResetStamp);
        applyField(x.flags[2], area + 0, x.fromFile + 0, 1, x.resetGeneration);
        if (x.flags[0] || x.flags[1] || x.flags[2]) {
            if (int r = writeArea(x.owner, m, area, 2))
                return r;
        }
    }
    return ZKA_OK;
}

int opReadKanri(int32_t ownerArg, uint8_t *buf, uint32_t length, int32_t cardKind)
{
    if (!buf)
        return ZKA_ERR_POINTER;
    OperationFrame frame(false);
    uint8_t m[ManagementBufferBytes] = {};
    const int r = openNamedCard(m, cardKind, true);
    std::memcpy(buf, m, ManagementBufferBytes);
    if (r)
        return r;
    const uint8_t owner = uint8_t(ownerArg);
    if (owner == OWNER_KANRI)
        return ZKA_OK;
    uint32_t pages = 0;
    if (int r = mapAreaPages(owner, length, false, pages))
        return r;
    return readArea(owner, m, buf, pages);
}

int opWriteKanri(int32_t ownerArg, uint8_t *buf, uint32_t length, int32_t cardKind)
{
    if (!buf)
        return ZKA_ERR_POINTER;
    OperationFrame frame(false);
    uint8_t m[ManagementBufferBytes];
    if (int r = openNamedCard(m, cardKind))
        return r;
    const uint8_t owner = uint8_t(ownerArg);
    if (owner == OWNER_KANRI)
        return writeManagementBlock(buf);
    uint32_t pages = 0;
    if (int r = mapAreaPages(owner, length, true, pages))
        return r;
    return writeArea(owner, m, buf, pages);
}

} // namespace cardlib
