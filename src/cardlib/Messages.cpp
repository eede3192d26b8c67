// Messages, contents pages and the card name on the message card.

#include "cardlib/Adapter.h"
#include "cardlib/CardLayout.h"
#include "cardlib/Operation.h"
#include "cardlib/WaveFile.h"
#include "cardlib/ZKAC9286.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cardlib {

namespace {

constexpr uint32_t ContentsFileBytes = 254 * PageSize;

uint8_t *blockMap(uint8_t *m)
{
    return m + mcard::BlockMap;
}
uint32_t pageCount(const uint8_t *m, uint8_t ch)
{
    return getLe16(m + mcard::PageCounts + 2 * ch);
}
void setPageCount(uint8_t *m, uint8_t ch, uint32_t pages)
{
    putLe16(m + mcard::PageCounts + 2 * ch, pages);
}
uint32_t blocksOf(uint32_t pages)
{
    const uint32_t ppb = state().geometry.pagesPerBlock;
    return (pages + ppb - 1) / ppb;
}
void addToWord(uint8_t *p, int delta)
{
    putLe16(p, uint32_t(int(getLe16(p)) + delta));
}
bool isChannel(uint8_t ch)
{
    return ch >= 1 && ch <= 254;
}

// Opens the card for a message card operation.
int openMessageCard(uint8_t *m)
{
    if (int r = readManagementBlock(m))
        return r;
    return checkKind(KIND_M);
}

// Opens the card for an operation on one channel and checks the channel argument.
int openChannel(uint8_t *m, int32_t chArg, uint8_t &ch)
{
    if (int r = openMessageCard(m))
        return r;
    ch = uint8_t(chArg);
    return isChannel(ch) ? ZKA_OK : ZKA_ERR_CHANNEL;
}

// The same for a channel that must hold a message; pages is its page count.
int openRecordedChannel(uint8_t *m, int32_t chArg, uint8_t &ch, uint32_t &pages)
{
    if (int r = openChannel(m, chArg, ch))
        return r;
    pages = pageCount(m, ch);
    return pages == 0 ? ZKA_ERR_NO_MESSAGE : ZKA_OK;
}

// Opens the card for a contents operation; one channel's page (ch != 0) shows no progress.
int openContents(uint8_t *m, uint8_t ch)
{
    if (ch != 0) {
        state().operationTotal = 0;
        state().operationDone = 0;
    }
    return openMessageCard(m);
}

void markMessageBlockBad(uint8_t *m, uint32_t block)
{
    blockMap(m)[block] = OWNER_BAD;
    addToWord(m + mcard::BadBlocks, 1);
}

// Erases blocks that the written management block already counts as free. A block found bad is
// marked and taken off the free count, and the management block written once more at the end.
int eraseFreedBlocks(uint8_t *m, const std::vector<uint32_t> &blocks)
{
    LibraryState &s = state();
    bool bad = false;
    for (uint32_t b : blocks) {
        pumpMessages();
        const int r = eraseBlock(b);
        if (r == ZKA_ERR_BAD_BLOCK) {
            markMessageBlockBad(m, b);
            addToWord(m + mcard::FreeBlocks, -1);
            bad = true;
        } else if (r != ZKA_OK) {
            return r;
        }
        ++s.operationDone;
    }
    return bad ? writeManagementBlock(m) : ZKA_OK;
}

// Frees the blocks of one channel. The management block is written before the blocks are
// erased: a card pulled on the way shows the channel empty, never as half-erased blocks read back
// as a message. Blocks found bad while erasing need a second write.
int eraseMessageBlocks(uint8_t *m, uint8_t ch)
{
    if (blocksOf(pageCount(m, ch)) == 0)
        return ZKA_OK;
    const uint32_t n = messageCardBlocks();
    uint8_t *map = blockMap(m);
    std::vector<uint32_t> blocks;
    for (uint32_t b = mcard::FirstMessageBlock; b < n; ++b) {
        if (map[b] == ch) {
            map[b] = OWNER_FREE;
            blocks.push_back(b);
        }
    }
    addToWord(m + mcard::FreeBlocks, int(blocks.size()));
    setPageCount(m, ch, 0);
    if (int r = writeManagementBlock(m))
        return r;
    return eraseFreedBlocks(m, blocks);
}

void contentsPlace(uint8_t ch, uint8_t &group, uint32_t &page)
{
    const uint32_t ppb = state().geometry.pagesPerBlock;
    if (ch == 255) {
        group = 9;
        page = 0;
    } else {
        group = uint8_t((ch - 1) / ppb + 1);
        page = (ch - 1) % ppb;
    }
}

uint32_t contentsBlock(const uint8_t *m, uint8_t group)
{
    return findMapBlock(m, mcard::BlockMap, mcard::ContentsBlocks, group);
}

// Marks a contents block bad; false when the card has had too many bad contents blocks.
bool markContentsBad(uint8_t *m, uint32_t block)
{
    blockMap(m)[block] = OWNER_BAD;
    m[mcard::ContentsBadCount] = uint8_t(m[mcard::ContentsBadCount] + 1);
    return m[mcard::ContentsBadCount] <= 4;
}

// Writes the block buffer into a group's contents block; a block that goes bad is marked and the
// group moves to a free block. Returns 0 or the failure; ranOut is set when no replacement was
// left (ZKA_ERR_NO_BLOCKS: too many bad contents blocks, ZKA_ERR_NO_AREA: no free block).
int writeContentsBlock(uint8_t *m, uint8_t group, uint32_t &block, bool &changed, bool &ranOut)
{
    ranOut = false;
    for (;;) {
        const int r = eraseAndWriteBlock(block, state().blockBuffer);
        if (r != ZKA_ERR_WRITE && r != ZKA_ERR_BAD_BLOCK)
            return r;
        if (!markContentsBad(m, block)) {
            ranOut = true;
            return ZKA_ERR_NO_BLOCKS;
        }
        block = contentsBlock(m, OWNER_FREE);
        if (block == 0) {
            ranOut = true;
            return ZKA_ERR_NO_AREA;
        }
        blockMap(m)[block] = group;
        changed = true;
    }
}

} // namespace

int opReadMessage(int32_t chArg, const char *fileName)
{
    OperationFrame frame(true);
    LibraryState &s = state();
    uint8_t m[ManagementBufferBytes];
    uint8_t ch = 0;
    uint32_t pages = 0;
    if (int r = openRecordedChannel(m, chArg, ch, pages))
        return r;
    if (emptyName(fileName))
        return ZKA_ERR_NO_FILENAME;
    const uint32_t blockBytes = s.geometry.blockBytes();
    const uint32_t bytes = pages * PageSize;
    s.operationTotal = (bytes + blockBytes - 1) / blockBytes;
    const bool wave = hasExtension(fileName, ".WAV");
    if (!wave && !hasExtension(fileName, ".DAT"))
        return ZKA_ERR_FILE_EXT;

    File file;
    if (!file.open(fileName, "wb"))
        return ZKA_ERR_FILE_CREATE;
    uint8_t header[WaveHeaderBytes];
    if (wave) {
        buildWaveHeader(header, 0);
        if (!file.write(header, sizeof header)) {
            file.close();
            std::remove(fileName);
            return ZKA_ERR_FILE_WRITE;
        }
    }
    auto fail = [&](int code) {
        file.close();
        if (wave)
            std::remove(fileName);
        return code;
    };

    const uint32_t n = messageCardBlocks();
    const uint8_t *map = blockMap(m);
    uint32_t remaining = bytes;
    uint32_t written = 0;
    for (uint32_t b = mcard::FirstMessageBlock; b < n && remaining > 0; ++b) {
        if (map[b] != ch)
            continue;
        pumpMessages();
        if (int r = readBlock(b, s.blockBuffer))
            return fail(r);
        const uint32_t take = std::min(remaining, blockBytes);
        if (!file.write(s.blockBuffer, take))
            return fail(ZKA_ERR_FILE_WRITE);
        remaining -= take;
        written += take;
        ++s.operationDone;
    }
    if (wave) {
        if (written == 0)
            return fail(ZKA_ERR_NO_MESSAGE);
        buildWaveHeader(header, written);
        if (std::fseek(file.get(), 0, SEEK_SET) != 0 || !file.write(header, sizeof header)
            || std::fflush(file.get()) != 0)
            return fail(ZKA_ERR_FILE_WRITE);
        if (!file.close()) {
            std::remove(fileName);
            return ZKA_ERR_FILE_CLOSE;
        }
        return ZKA_OK;
    }
    return file.close() ? ZKA_OK : ZKA_ERR_FILE_WRITE;
}

int opWriteMessage(int32_t chArg, const char *fileName)
{
    OperationFrame frame(true);
    LibraryState &s = state();
    uint8_t m[ManagementBufferBytes];
    uint8_t ch = 0;
    if (int r = openChannel(m, chArg, ch))
        return r;
    const uint32_t oldBlocks = blocksOf(pageCount(m, ch));
    if (!fileName)
        return ZKA_ERR_NO_FILENAME; // only an empty name asks for the erase
    if (*fileName == '\0') {
        s.operationTotal = oldBlocks;
        return eraseMessageBlocks(m, ch);
    }
    pumpMessages();
    const bool wave = hasExtension(fileName, ".WAV");
    if (!wave && !hasExtension(fileName, ".DAT"))
        return ZKA_ERR_FILE_EXT;
    File file;
    if (!file.openInput(fileName))
        return ZKA_ERR_FILE_OPEN;
    const long long fileLength = file.length();
    if (fileLength < 0)
        return ZKA_ERR_FILE_OPEN;
    uint32_t length = 0;
    if (wave) {
        if (!findWaveData(file.get(), fileLength, length))
            return file.failed() ? ZKA_ERR_FILE_OPEN : ZKA_ERR_FILE_FORMAT;
    } else {
        if (fileLength > 0xFFFFFFFFll)
            return ZKA_ERR_FULL;
        length = uint32_t(fileLength);
    }

    const long dataStart = std::ftell(file.get());
    if (dataStart < 0)
        return ZKA_ERR_FILE_OPEN;

    const uint32_t blockBytes = s.geometry.blockBytes();
    const uint32_t newBlocks = uint32_t((uint64_t(length) + blockBytes - 1) / blockBytes);
    const uint32_t newPages = uint32_t((uint64_t(length) + PageSize - 1) / PageSize);
    s.operationTotal = oldBlocks + 2 * newBlocks;
    if (getLe16(m + mcard::FreeBlocks) + oldBlocks < newBlocks || newPages > 0xFFFF)
        return ZKA_ERR_FULL;
    pumpMessages();

    const uint32_t n = messageCardBlocks();
    uint8_t *map = blockMap(m);
    // Writes the message into free blocks in ascending order, each taken for the channel. A bad
    // block is marked and the same data goes to the next free one. taken collects the blocks
    // written; ranOut tells that the free blocks ended first.
    auto writeData = [&](std::vector<uint32_t> &taken, bool &ranOut) -> int {
        ranOut = false;
        if (std::fseek(file.get(), dataStart, SEEK_SET) != 0)
            return ZKA_ERR_FILE_OPEN;
        uint32_t next = mcard::FirstMessageBlock;
        uint32_t remaining = length;
        bool pending = false;
        while (taken.size() < newBlocks) {
            while (next < n && map[next] != OWNER_FREE)
                ++next;
            if (next >= n) {
                ranOut = true;
                return ZKA_OK;
            }
            const uint32_t b = next++;
            map[b] = ch;
            if (!pending) {
                const uint32_t take = std::min(remaining, blockBytes);
                if (!file.readAll(s.blockBuffer, take))
                    return ZKA_ERR_FILE_OPEN;
                std::memset(s.blockBuffer + take, 0xFF, blockBytes - take);
                remaining -= take;
                pending = true;
            }
            pumpMessages();
            const int r = eraseAndWriteBlock(b, s.blockBuffer);
            if (r == ZKA_ERR_WRITE || r == ZKA_ERR_BAD_BLOCK) {
                markMessageBlockBad(m, b);
                addToWord(m + mcard::FreeBlocks, -1);
                continue;
            }
            if (r != ZKA_OK)
                return r;
            pending = false;
            taken.push_back(b);
            s.operationDone += 2;
        }
        return ZKA_OK;
    };

    // With room beside the old message the new one is written first, and one management block
    // write moves the channel over: a card pulled before it keeps the old message whole. The old
    // blocks are erased after it.
    if (getLe16(m + mcard::FreeBlocks) >= newBlocks) {
        std::vector<uint32_t> old;
        for (uint32_t b = mcard::FirstMessageBlock; b < n; ++b) {
            if (map[b] == ch)
                old.push_back(b);
        }
        std::vector<uint32_t> taken;
        bool ranOut = false;
        if (int r = writeData(taken, ranOut))
            return r;
        if (!ranOut) {
            for (uint32_t b : old)
                map[b] = OWNER_FREE;
            addToWord(m + mcard::FreeBlocks, int(old.size()) - int(newBlocks));
            setPageCount(m, ch, newPages);
            if (int r = writeManagementBlock(m))
                return r;
            return eraseFreedBlocks(m, old);
        }
        // Bad blocks took the room: the blocks written go back to the free ones, and the old
        // message is freed first after all.
        for (uint32_t b : taken)
            map[b] = OWNER_FREE;
        for (uint32_t b = mcard::FirstMessageBlock; b < n; ++b) {
            if (map[b] == ch && std::find(old.begin(), old.end(), b) == old.end())
                map[b] = OWNER_FREE;
        }
    }

    // Bad blocks met while erasing can leave too little room (113); those met while writing
    // end in the write below, which keeps what it wrote (114).
    const uint32_t freeBefore = getLe16(m + mcard::FreeBlocks);
    if (pageCount(m, ch) != 0) {
        if (int r = eraseMessageBlocks(m, ch))
            return r;
    }
    const bool badWhileErasing = getLe16(m + mcard::FreeBlocks) < freeBefore + oldBlocks;
    if (badWhileErasing && getLe16(m + mcard::FreeBlocks) < newBlocks) {
        const int r = writeManagementBlock(m);
        return r ? r : ZKA_ERR_FULL_ERASE;
    }
    std::vector<uint32_t> taken;
    bool ranOut = false;
    const int r = writeData(taken, ranOut);
    if (r != ZKA_OK)
        return r;
    if (ranOut) {
        putLe16(m + mcard::FreeBlocks, 0);
        setPageCount(m, ch, uint32_t(taken.size()) * s.geometry.pagesPerBlock);
        const int w = writeManagementBlock(m);
        return w ? w : ZKA_ERR_NO_BLOCKS;
    }
    addToWord(m + mcard::FreeBlocks, -int(newBlocks));
    setPageCount(m, ch, newPages);
    return writeManagementBlock(m);
}

int opReadMessageData(int32_t chArg, int32_t piece, uint8_t *buf, int32_t *bytes)
{
    OperationFrame frame(false);
    LibraryState &s = state();
    uint8_t m[ManagementBufferBytes];
    uint8_t ch = 0;
    uint32_t pages = 0;
    if (int r = openRecordedChannel(m, chArg, ch, pages))
        return r;
    const uint32_t blocks = blocksOf(pages);
    if (piece < 1 || uint32_t(piece) > blocks)
        return ZKA_ERR_NO_AREA;
    if (!buf || !bytes)
        return ZKA_ERR_POINTER;
    *bytes = 0;
    const uint32_t n = messageCardBlocks();
    const uint8_t *map = blockMap(m);
    uint32_t seen = 0;
    for (uint32_t b = mcard::FirstMessageBlock; b < n; ++b) {
        if (map[b] != ch || ++seen != uint32_t(piece))
            continue;
        pumpMessages();
        const uint32_t blockBytes = s.geometry.blockBytes();
        const uint32_t size = uint32_t(piece) < blocks ? blockBytes : pages * PageSize - (blocks - 1) * blockBytes;
        if (int r = readBlock(b, buf))
            return r;
        *bytes = int32_t(size);
        return ZKA_OK;
    }
    return ZKA_OK;
}

int opMessageReplace(int32_t chA, int32_t chB)
{
    OperationFrame frame(false);
    uint8_t m[ManagementBufferBytes];
    if (int r = openMessageCard(m))
        return r;
    const uint8_t a = uint8_t(chA), b = uint8_t(chB);
    if (!isChannel(a) || !isChannel(b))
        return ZKA_ERR_CHANNEL;
    const uint32_t pagesA = pageCount(m, a), pagesB = pageCount(m, b);
    if (pagesA == 0 && pagesB == 0)
        return ZKA_ERR_NO_MESSAGE;
    uint8_t *map = blockMap(m);
    for (uint32_t blk = mcard::FirstMessageBlock; blk < messageCardBlocks(); ++blk) {
        if (map[blk] == a)
            map[blk] = b;
        else if (map[blk] == b)
            map[blk] = a;
    }
    setPageCount(m, a, pagesB);
    setPageCount(m, b, pagesA);
    return writeManagementBlock(m);
}

int opReadMessageNaiyou(int32_t chArg, uint8_t *buf, const char *fileName)
{
    const uint8_t ch = uint8_t(chArg);
    OperationFrame frame(ch == 0);
    LibraryState &s = state();
    uint8_t m[ManagementBufferBytes];
    if (int r = openContents(m, ch))
        return r;
    const uint32_t ppb = s.geometry.pagesPerBlock;
    if (ch != 0) {
        if (!buf)
            return ZKA_ERR_POINTER;
        uint8_t group = 0;
        uint32_t page = 0;
        contentsPlace(ch, group, page);
        const uint32_t block = contentsBlock(m, group);
        if (block == 0) {
            std::memset(buf, 0xFF, PageSize);
            return ZKA_ERR_NO_AREA;
        }
        return readPages(block * ppb + page, 1, buf);
    }

    if (emptyName(fileName))
        return ZKA_ERR_NO_FILENAME;
    bool any = false;
    for (uint32_t b = 1; b <= mcard::ContentsBlocks; ++b)
        any = any || (blockMap(m)[b] >= 1 && blockMap(m)[b] <= 8);
    if (!any)
        return ZKA_ERR_NO_AREA;
    File file;
    if (!file.open(fileName, "wb"))
        return ZKA_ERR_FILE_CREATE;
    s.operationTotal = 8;
    const uint32_t blockBytes = s.geometry.blockBytes();
    uint32_t left = ContentsFileBytes;
    for (uint8_t group = 1; group <= 8 && left > 0; ++group) {
        std::memset(s.blockBuffer, 0xFF, blockBytes);
        if (const uint32_t block = contentsBlock(m, group)) {
            if (int r = readBlock(block, s.blockBuffer))
                return r;
        }
        const uint32_t take = std::min(left, blockBytes);
        if (!file.write(s.blockBuffer, take))
            return ZKA_ERR_FILE_WRITE;
        left -= take;
        ++s.operationDone;
        pumpMessages();
    }
    return file.close() ? ZKA_OK : ZKA_ERR_FILE_WRITE;
}

int opWriteMessageNaiyou(int32_t chArg, const uint8_t *data, const char *fileName)
{
    const uint8_t ch = uint8_t(chArg);
    OperationFrame frame(ch == 0);
    LibraryState &s = state();
    uint8_t m[ManagementBufferBytes];
    if (int r = openContents(m, ch))
        return r;
    uint8_t *map = blockMap(m);
    const uint32_t blockBytes = s.geometry.blockBytes();
    if (ch != 0) {
        uint8_t group = 0;
        uint32_t page = 0;
        contentsPlace(ch, group, page);
        bool changed = false;
        uint32_t block = contentsBlock(m, group);
        if (block == 0) {
            block = contentsBlock(m, OWNER_FREE);
            if (block == 0)
                return ZKA_ERR_FULL;
            map[block] = group;
            changed = true;
        }
        if (int r = readBlock(block, s.blockBuffer))
            return r;
        if (data)
            std::memcpy(s.blockBuffer + page * PageSize, data, PageSize);
        else
            std::memset(s.blockBuffer + page * PageSize, 0xFF, PageSize);
        bool ranOut = false;
        if (int r = writeContentsBlock(m, group, block, changed, ranOut))
            return r;
        return changed ? writeManagementBlock(m) : ZKA_OK;
    }

    if (emptyName(fileName))
        return ZKA_ERR_NO_FILENAME;
    File file;
    if (!file.openInput(fileName))
        return ZKA_ERR_FILE_OPEN;
    const long long length = file.length();
    if (length < 0)
        return ZKA_ERR_FILE_OPEN;
    if (length > ContentsFileBytes)
        return ZKA_ERR_FILE_SIZE;
    // Read whole before the card changes: a read error leaves every group as it was.
    std::vector<uint8_t> contents(size_t(length), 0);
    if (!file.readAll(contents.data(), contents.size()))
        return ZKA_ERR_FILE_OPEN;
    file.close();
    s.operationTotal = 8;
    size_t offset = 0;
    for (uint8_t group = 1; group <= 8; ++group) {
        pumpMessages();
        std::memset(s.blockBuffer, 0xFF, blockBytes);
        const size_t take = std::min<size_t>(blockBytes, contents.size() - offset);
        std::memcpy(s.blockBuffer, contents.data() + offset, take);
        offset += take;
        uint32_t block = contentsBlock(m, group);
        if (block == 0 && (block = contentsBlock(m, OWNER_FREE)) != 0)
            map[block] = group;
        bool changed = false;
        bool ranOut = block == 0;
        const int r = ranOut ? ZKA_OK : writeContentsBlock(m, group, block, changed, ranOut);
        if (ranOut) {
            const int w = writeManagementBlock(m);
            return w ? w : ZKA_ERR_NO_BLOCKS;
        }
        if (r != ZKA_OK)
            return r;
        ++s.operationDone;
    }
    return writeManagementBlock(m);
}

} // namespace cardlib
