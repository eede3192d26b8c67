/*
 * Brackets card operations with a frame that resets the shared library state on entry and closes
 * the adapter on exit, and supplies their card kind, file name and input file checks. The status,
 * progress and cancel calls work on that same state. They take an open adapter as the sign that an
 * operation is running, so a frame must outlive its operation's card access.
 */
#include "cardlib/Operation.h"

#include "cardlib/Adapter.h"
#include "cardlib/CardLayout.h"
#include "cardlib/ZKAC9286.h"

#include <cctype>
#include <cstring>

#include <sys/stat.h>

namespace cardlib {

OperationFrame::OperationFrame(bool progress) : m_progress(progress)
{
    LibraryState &s = state();
    s.adapterOpen = false;
    s.firstPagesKnown = 0;
    if (progress) {
        s.operationTotal = 0;
        s.operationDone = 0;
    }
}

OperationFrame::~OperationFrame()
{
    LibraryState &s = state();
    closeAdapter();
    // Runs on early error returns too, so done equal to total doesn't mean success.
    if (m_progress)
        s.operationDone = s.operationTotal;
}

int checkKind(uint8_t needed)
{
    const uint8_t kind = state().cardKind;
    if (kind == needed)
        return ZKA_OK;
    return kind == KIND_BLANK ? ZKA_ERR_UNFORMATTED : ZKA_ERR_CARD_KIND;
}

uint8_t kindFromArgument(int32_t cardKind)
{
    // Only the low byte counts: 0x14D gives 0x4D, 'M'.
    switch (cardKind & 0xFF) {
    case 'M': return KIND_M;
    case 'S': return KIND_S;
    default: return 0;
    }
}

bool hasExtension(const char *fileName, const char *extension)
{
    const size_t n = std::strlen(fileName);
    const size_t e = std::strlen(extension);
    if (n < e)
        return false;
    for (size_t i = 0; i < e; ++i) {
        // The cast keeps bytes above 0x7F from reaching tolower as negative values, which is
        // undefined.
        if (std::tolower(static_cast<unsigned char>(fileName[n - e + i]))
            != std::tolower(static_cast<unsigned char>(extension[i])))
            return false;
    }
    return true;
}

bool File::openInput(const char *name)
{
    if (!open(name, "rb"))
        return false;
    struct stat st {};
    if (fstat(fileno(m_file), &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    return true;
}

long long File::length()
{
    if (!m_file)
        return -1;
    const long here = std::ftell(m_file);
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(m_file);
    // Readers continue from the old position, such as the start of the data after a header.
    std::fseek(m_file, here, SEEK_SET);
    return end;
}

int opFirmVerGet(int32_t *firmVer)
{
    OperationFrame frame(false);
    const int r = transfer(ZKA_CMD_IDENTIFY, 0, nullptr);
    if (firmVer)
        *firmVer = int32_t(state().geometry.firmVer);
    return r;
}

int opCardStatus(int32_t *blockBytes)
{
    LibraryState &s = state();
    // No OperationFrame here: it would clear adapterOpen and close the adapter under a running
    // operation.
    const bool wasOpen = s.adapterOpen;
    int r = transfer(ZKA_CMD_IDENTIFY, 0, nullptr);
    int32_t bytes = 0;
    if (r == ZKA_OK) {
        if (s.geometry.geometryCode == 0)
            r = ZKA_ERR_UNKNOWN_CARD;
        else
            bytes = int32_t(s.geometry.blockBytes());
    }
    // Any failure, an unknown geometry included, reports 0 bytes.
    if (blockBytes)
        *blockBytes = bytes;
    if (!wasOpen)
        closeAdapter();
    return r;
}

int opGetStatus(int32_t *total, int32_t *done)
{
    const LibraryState &s = state();
    const bool busy = s.adapterOpen;
    if (total)
        *total = busy ? int32_t(s.operationTotal) : 0;
    if (done)
        *done = busy ? int32_t(s.operationDone) : 0;
    return busy ? ZKA_BUSY : ZKA_OK;
}

int opCancel()
{
    LibraryState &s = state();
    // With no adapter open the request is dropped, not kept for a later operation.
    if (s.adapterOpen)
        s.stopRequested = true;
    return ZKA_OK;
}

} // namespace cardlib
