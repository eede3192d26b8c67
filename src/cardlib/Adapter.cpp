/*
 * Runs one card command at a time as a fixed exchange: a 32-byte command block goes out, status
 * replies come back, and reads and writes add a data phase. The block primitives near the end turn
 * block numbers into page addresses and go through the same exchange. Geometry learned by an
 * identify sits in the shared state and drives later address splitting and data sizes, so an
 * identify has to come before block access. The adapter is opened lazily by the first exchange and
 * stays open until it is closed explicitly.
 */
#include "cardlib/Adapter.h"

#include "cardlib/TransportSelect.h"
#include "cardlib/ZKAC9286.h"

#include <cstring>

namespace cardlib {

namespace {

// Not owned: the caller keeps the object alive until it plugs in another or null, which brings
// back the configured transport.
Transport *g_testTransport = nullptr;

constexpr char StartMarker[] = "ZKA-100 ";
constexpr char EndMarker[] = " ZKA-END";

uint8_t expectedEcho(uint8_t command)
{
    switch (command & 0x0F) {
    case ZKA_CMD_ERASE: return 0x33;
    case ZKA_CMD_READ: return 0x44;
    case ZKA_CMD_WRITE: return 0x11;
    case ZKA_CMD_IDENTIFY: return 0x22;
    default: return 0;
    }
}

// Reads status replies until one carries the echo; other echoes and empty reads are dropped.
int waitForStatus(uint8_t echo, int timeoutCode)
{
    Transport &t = transport();
    uint8_t *status = state().commandBuffer;
    std::memset(status, 0, 8);
    const uint32_t start = t.tickMs();
    for (;;) {
        size_t got = 0;
        if (!t.read(status, 8, got))
            return ZKA_ERR_PIPE_READ;
        if (got == 8 && status[5] == echo)
            return ZKA_OK;
        // The clock is not restarted by a non-matching reply, so a stream of stale replies still
        // ends in timeoutCode.
        if (t.tickMs() - start >= ReplyLimitMs)
            return timeoutCode;
    }
}

} // namespace

LibraryState &state()
{
    static LibraryState s;
    return s;
}

Transport &transport()
{
    if (g_testTransport)
        return *g_testTransport;
    return configuredTransport();
}

void setTestTransport(Transport *t)
{
    // Closing must precede the swap, because closeAdapter() reaches the old transport through
    // transport().
    if (state().adapterOpen)
        closeAdapter();
    g_testTransport = t;
}

ChipGeometry chipGeometry(uint8_t code)
{
    switch (code) {
    case 0xA4: return {1, 8, 128};
    case 0xEA: return {2, 8, 512};
    case 0xE3:
    case 0xE5: return {3, 16, 512};
    case 0xE6: return {4, 16, 1024};
    case 0x73: return {5, 32, 1024};
    case 0x75: return {6, 32, 2048};
    case 0x76: return {7, 32, 4096};
    // An unknown code still gets a usable shape, so pagesPerBlock is never zero for the address
    // arithmetic.
    default: return {0, 8, 128};
    }
}

size_t buildCommandBlock(uint8_t command, uint32_t pageAddress, uint8_t *block)
{
    const CardGeometry &g = state().geometry;
    std::memset(block, 0, 32);
    std::memcpy(block, StartMarker, 8);
    std::memcpy(block + 24, EndMarker, 8);
    // The whole-block flag (0x10) is stripped here and travels in byte 12 instead.
    block[8] = command & 0xEF;
    const bool whole = (command & ZKA_CMD_WHOLE_BLOCK) != 0;
    if ((command & 0x0F) != ZKA_CMD_IDENTIFY) {
        // The shift is log2 of pagesPerBlock. With 32 pages per block, page 1000 gives block 31
        // and page 8 within it; a whole-block command sends 31, the last page index, in place of
        // the 8.
        const unsigned shift = g.pagesPerBlock == 16 ? 4 : g.pagesPerBlock == 32 ? 5 : 3;
        const uint32_t blockNo = pageAddress >> shift;
        block[9] = uint8_t(blockNo & 0xFF);
        block[10] = uint8_t((blockNo >> 8) & 0xFF);
        block[11] = whole ? uint8_t(g.pagesPerBlock - 1) : uint8_t(pageAddress & (g.pagesPerBlock - 1));
    }
    block[12] = whole ? 1 : 0;
    return 32;
}

int transfer(uint8_t command, uint32_t pageAddress, uint8_t *data)
{
    LibraryState &s = state();
    s.geometry.firmVer = 0;
    Transport &t = transport();
    if (!s.adapterOpen) {
        if (!t.find())
            return ZKA_ERR_NO_ADAPTER;
        t.close();
        if (!t.open())
            return ZKA_ERR_NO_RESPONSE;
        s.adapterOpen = true;
    }

    const uint8_t kind = command & 0x0F;
    const bool whole = (command & ZKA_CMD_WHOLE_BLOCK) != 0;
    // Dropped before the command is sent, so the record is void even if the erase or write then
    // fails.
    if (kind == ZKA_CMD_ERASE || kind == ZKA_CMD_WRITE)
        s.firstPagesKnown = 0;
    uint8_t *status = s.commandBuffer;
    int resendRequests = 0;
    for (;;) {
        // Built anew on each pass, since the status reply overwrites the start of the same buffer.
        buildCommandBlock(command, pageAddress, s.commandBuffer);
        size_t written = 0;
        if (!t.write(s.commandBuffer, 32, written) || written != 32)
            return ZKA_ERR_PIPE_WRITE;
        if (int r = waitForStatus(expectedEcho(command), ZKA_ERR_TIMEOUT_STATUS))
            return r;
        // Taken before the result byte is judged, so the version is kept even when the reply
        // reports no card.
        if (kind == ZKA_CMD_IDENTIFY)
            s.geometry.firmVer = (uint32_t(status[6]) << 8) | status[7];
        const uint8_t result = status[0];
        if (result == 0x55)
            break;
        if (result == 0xAA)
            return ZKA_ERR_ADAPTER;
        if (result == 0xBB)
            return ZKA_ERR_BAD_BLOCK;
        if (result == 0xFF)
            return ZKA_ERR_NO_CARD;
        // The first two requests resend the command; the third falls through to the error, making
        // three sends at most.
        if (result == 0xEE && ++resendRequests < 3)
            continue;
        return ZKA_ERR_PIPE_READ;
    }

    const size_t dataSize = whole ? size_t(s.geometry.pagesPerBlock) * PageSize : PageSize;
    switch (kind) {
    case ZKA_CMD_ERASE:
        return ZKA_OK;
    case ZKA_CMD_READ: {
        const uint32_t start = t.tickMs();
        size_t got = 0;
        for (;;) {
            if (!t.read(data, dataSize, got))
                return ZKA_ERR_PIPE_READ;
            if (got != 0 && got != 8)
                break;
            // Nothing yet, or a late status reply: keep waiting.
            if (t.tickMs() - start >= ReplyLimitMs)
                return ZKA_ERR_TIMEOUT_DATA;
        }
        // The data must arrive in one read: a short count is an error, not a part to be added to.
        return got == dataSize ? ZKA_OK : ZKA_ERR_PIPE_READ;
    }
    case ZKA_CMD_WRITE: {
        size_t written = 0;
        if (!t.write(data, dataSize, written) || written != dataSize)
            return ZKA_ERR_PIPE_WRITE;
        // The adapter answers a second time after the data, with its own echo 0xCC. Here 0xBB
        // becomes ZKA_ERR_WRITE, while before the data phase it means ZKA_ERR_BAD_BLOCK.
        if (int r = waitForStatus(0xCC, ZKA_ERR_TIMEOUT_WRITE))
            return r;
        switch (status[0]) {
        case 0x55: return ZKA_OK;
        case 0xAA:
        case 0xBB: return ZKA_ERR_WRITE;
        case 0xFF: return ZKA_ERR_NO_CARD;
        default: return ZKA_ERR_PIPE_READ;
        }
    }
    case ZKA_CMD_IDENTIFY: {
        CardGeometry &g = s.geometry;
        g.idByte1 = status[1];
        g.deviceCode1 = status[2];
        g.idByte3 = status[3];
        g.deviceCode2 = status[4];
        const ChipGeometry first = chipGeometry(g.deviceCode1);
        g.geometryCode = first.geometryCode;
        g.pagesPerBlock = first.pagesPerBlock;
        g.blocks1 = first.blocks;
        // 0xFF means no second chip. Otherwise only its block count is used; the first chip's
        // pagesPerBlock applies to both.
        g.blocks2 = g.deviceCode2 == 0xFF ? 0 : chipGeometry(g.deviceCode2).blocks;
        return ZKA_OK;
    }
    default:
        return ZKA_OK;
    }
}

int readBlock(uint32_t block, uint8_t *data)
{
    return transfer(ZKA_CMD_READ | ZKA_CMD_WHOLE_BLOCK, block * state().geometry.pagesPerBlock, data);
}

// A count of 0 sends nothing and succeeds, which readManagementBlock() relies on for a blank card.
// After a failure the pages already read remain in data.
int readPages(uint32_t firstPage, uint32_t count, uint8_t *data)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (int r = transfer(ZKA_CMD_READ, firstPage + i, data + size_t(i) * PageSize))
            return r;
    }
    return ZKA_OK;
}

int writePage(uint32_t page, const uint8_t *data)
{
    return transfer(ZKA_CMD_WRITE, page, const_cast<uint8_t *>(data));
}

int writeBlock(uint32_t block, const uint8_t *data)
{
    return transfer(ZKA_CMD_WRITE | ZKA_CMD_WHOLE_BLOCK, block * state().geometry.pagesPerBlock,
                    const_cast<uint8_t *>(data));
}

int eraseBlock(uint32_t block)
{
    // An erase returns before the data phase, so no buffer is needed.
    return transfer(ZKA_CMD_ERASE, block * state().geometry.pagesPerBlock, nullptr);
}

// Nothing is written after a failed erase. A worn block can show up as ZKA_ERR_BAD_BLOCK or
// ZKA_ERR_WRITE, and callers that relocate data have to handle both.
int eraseAndWriteBlock(uint32_t block, const uint8_t *data)
{
    if (int r = eraseBlock(block))
        return r;
    return writeBlock(block, data);
}

void closeAdapter()
{
    transport().close();
    // With the flag cleared, the next transfer() finds and opens the adapter again.
    state().adapterOpen = false;
}

void pumpMessages()
{
    LibraryState &s = state();
    transport().pump();
    if (s.pumpFunction)
        s.pumpFunction(s.pumpContext);
}

} // namespace cardlib
