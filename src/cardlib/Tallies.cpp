// The device's tallies on the data card: the tally ring and its two index copies.

#include "cardlib/Adapter.h"
#include "cardlib/CardLayout.h"
#include "cardlib/Operation.h"
#include "cardlib/ZKAC9286.h"

#include <cstring>

namespace cardlib {

namespace {

bool indexValid(const uint8_t *index)
{
    // Byte 0 is the counter that selectTallyIndex() compares modulo 3, so a value above 2 cannot
    // take part.
    return index[0] <= 2 && index[4] != 0xFF;
}

void clearRing(uint8_t *index)
{
    for (uint32_t p = 0; p < scard::RingSize; ++p) {
        // Slots marked OWNER_BAD keep their mark through a clearing; the others become free.
        uint8_t &owner = index[scard::IndexRing + p];
        if (owner != OWNER_BAD && owner != OWNER_FREE)
            owner = OWNER_FREE;
    }
    std::memset(index + scard::IndexRingStart, 0, 16);
}

// Clears StopRequested on the way in and out.
struct StopGuard {
    StopGuard() { state().stopRequested = false; }
    ~StopGuard() { state().stopRequested = false; }
};

} // namespace

// Picks between the copies by a counter that runs 0, 1, 2, 0. With first at 2 and second at 0, (2
// + 1) % 3 is 0, so second is one step ahead and wins; with first at 0 and second at 2, first
// wins, as it does when they are equal. The result points into the caller's buffers and is null
// when neither copy is valid.
const uint8_t *selectTallyIndex(const uint8_t *first, const uint8_t *second)
{
    const bool v1 = indexValid(first), v2 = indexValid(second);
    if (v1 && v2)
        return second[0] == (first[0] + 1) % 3 ? second : first;
    if (v1)
        return first;
    if (v2)
        return second;
    return nullptr;
}

int opReadSyukei(int32_t kindArg, const char *fileName)
{
    // Declared first and so destroyed last: the stop request is cleared after the OperationFrame
    // has ended.
    StopGuard stopGuard;
    OperationFrame frame(true);
    LibraryState &s = state();
    uint8_t m[ManagementBufferBytes];
    if (int r = readManagementBlock(m))
        return r;
    if (int r = checkKind(KIND_S))
        return r;
    uint8_t first[scard::IndexBytes], second[scard::IndexBytes];
    if (int r = readArea(OWNER_SINDEX1, m, first, 2))
        return r;
    if (int r = readArea(OWNER_SINDEX2, m, second, 2))
        return r;
    const uint8_t *index = selectTallyIndex(first, second);
    if (!index)
        return ZKA_ERR_NOT_FOUND;
    const uint8_t kind = uint8_t(kindArg);
    uint32_t count = 0;
    for (uint32_t p = 0; p < scard::RingSize; ++p)
        count += index[scard::IndexRing + p] == kind ? 1 : 0;
    // One more than the matching blocks, for the block that opens the file.
    s.operationTotal = count + 1;
    pumpMessages();
    const uint32_t ringStart = getLe16(index + scard::IndexRingStart);
    const uint32_t ringEnd = getLe16(index + scard::IndexRingEnd);
    // Both positions serve as subscripts into the ring, so they must lie inside it. The check also
    // comes before the clearing below, which therefore refuses such an index too.
    if (ringStart >= scard::RingSize || ringEnd >= scard::RingSize)
        return ZKA_ERR_BROKEN;

    if (kind >= OWNER_SHEADER && kind <= OWNER_SEXTRA) {
        if (emptyName(fileName))
            return ZKA_ERR_NO_FILENAME;
        File file;
        if (!file.open(fileName, "wb"))
            return ZKA_ERR_FILE_CREATE;
        const uint32_t blockBytes = s.geometry.blockBytes();
        // The file opens with one block in every case: the one at ringEnd if the index marks it as
        // a header, otherwise this fill of 0xFF. The blocks of the wanted kind thus start at the
        // same offset.
        std::memset(s.blockBuffer, 0xFF, blockBytes);
        if (index[scard::IndexRing + ringEnd] == OWNER_SHEADER) {
            if (int r = readBlock(scard::FirstRingBlock + ringEnd, s.blockBuffer))
                return r;
        }
        if (!file.write(s.blockBuffer, blockBytes))
            return ZKA_ERR_FILE_WRITE;
        ++s.operationDone;
        pumpMessages();
        if (kind != OWNER_SHEADER) {
            // From the oldest block to the header, wrapping; start right after the end visits nothing.
            const uint32_t stop = (ringEnd + 1) % scard::RingSize;
            // Runs from start to end inclusive. In a ring of 10 slots with start 8 and end 1, stop
            // is 2 and p takes 8, 9, 0 and 1.
            for (uint32_t p = ringStart; p != stop; p = (p + 1) % scard::RingSize) {
                if (s.stopRequested)
                    return ZKA_CANCELLED;
                if (index[scard::IndexRing + p] != kind)
                    continue;
                pumpMessages();
                if (int r = readBlock(scard::FirstRingBlock + p, s.blockBuffer))
                    return r;
                if (!file.write(s.blockBuffer, blockBytes))
                    return ZKA_ERR_FILE_WRITE;
                ++s.operationDone;
            }
        }
        // An error that shows only at closing still fails the operation.
        return file.close() ? ZKA_OK : ZKA_ERR_FILE_WRITE;
    }

    if (kind == 0) {
        // Each copy is cleared from its own contents, including the one that was not selected.
        clearRing(first);
        clearRing(second);
        if (int r = writeArea(OWNER_SINDEX1, m, first, 2))
            return r;
        // A failure here leaves the first copy cleared; it is reported, not hidden.
        return writeArea(OWNER_SINDEX2, m, second, 2);
    }
    return ZKA_ERR_NO_AREA;
}

} // namespace cardlib
