// The exported functions of libZKAC9286.so.

#include "cardlib/ZKAC9286.h"

#include "cardlib/Adapter.h"
#include "cardlib/Operation.h"
#include "cardlib/TransportSelect.h"
#include "cardlib/ZKATest.h"

using namespace cardlib;

extern "C" {

// Gives the library its plain C entry points. The card calls pass their arguments unchanged to the
// matching op function and return its result code, so argument checks belong there and not here.
// Two further entry points store hooks for later operations, and a destructor closes down whatever
// is still open when the library is unloaded.
int32_t zkaFirmVerGet(int32_t *FirmVer)
{
    return opFirmVerGet(FirmVer);
}
int32_t zkaCardStatus(int32_t *BlockBytes)
{
    return opCardStatus(BlockBytes);
}
// Buf must hold 5120 bytes whatever Length says: the whole management buffer is copied into it
// first, even when a map area is wanted or the card was refused.
int32_t zkaReadKanri(int32_t Owner, uint8_t *Buf, uint32_t Length, int32_t CardKind)
{
    return opReadKanri(Owner, Buf, Length, CardKind);
}
// For a map area Length must equal the full area, 512 or 1024 bytes; for the management block it
// is not looked at.
int32_t zkaWriteKanri(int32_t Owner, uint8_t *Buf, uint32_t Length, int32_t CardKind)
{
    return opWriteKanri(Owner, Buf, Length, CardKind);
}
int32_t zkaCardFormat(int32_t CardKind)
{
    return opCardFormat(CardKind);
}
int32_t zkaReadMessage(int32_t Ch, const char *FileName)
{
    return opReadMessage(Ch, FileName);
}
int32_t zkaReadMessageNaiyou(int32_t Ch, uint8_t *Buf, const char *FileName)
{
    return opReadMessageNaiyou(Ch, Buf, FileName);
}
int32_t zkaWriteMessage(int32_t Ch, const char *FileName)
{
    return opWriteMessage(Ch, FileName);
}
int32_t zkaWriteMessageNaiyou(int32_t Ch, const uint8_t *Data, const char *FileName)
{
    return opWriteMessageNaiyou(Ch, Data, FileName);
}
int32_t zkaReadTouroku(int32_t Owner, const char *FileName)
{
    return opReadTouroku(Owner, FileName);
}
int32_t zkaWriteTouroku(int32_t Owner, const char *FileName)
{
    return opWriteTouroku(Owner, FileName);
}
int32_t zkaReadMessageData(int32_t Ch, int32_t Piece, uint8_t *Buf, int32_t *Bytes)
{
    return opReadMessageData(Ch, Piece, Buf, Bytes);
}
int32_t zkaMessageReplace(int32_t ChA, int32_t ChB)
{
    return opMessageReplace(ChA, ChB);
}
int32_t zkaReadBlockData(const char *FileName, int32_t CardKind)
{
    return opReadBlockData(FileName, CardKind);
}
// WriteFlags is read at entries 0 and 1 for a message card and 2 to 10 for a data card.
int32_t zkaWriteBlockData(const char *FileName, const uint16_t *WriteFlags, int32_t CardKind)
{
    return opWriteBlockData(FileName, WriteFlags, CardKind);
}
int32_t zkaReadSyukei(int32_t Kind, const char *FileName)
{
    return opReadSyukei(Kind, FileName);
}
int32_t zkaGetStatus(int32_t *Total, int32_t *Done)
{
    return opGetStatus(Total, Done);
}
int32_t zkaCancel(void)
{
    return opCancel();
}
int32_t zkaReadProgVer(int32_t Owner, uint8_t *Version)
{
    return opReadProgVer(Owner, Version);
}

// Only the pointers are kept, so context must stay valid as long as the pump can be called.
void zkaSetMessagePump(ZkaPumpFunction pump, void *context)
{
    state().pumpFunction = pump;
    state().pumpContext = context;
}

void zkaTestSetTransport(Transport *transport)
{
    setTestTransport(transport);
}

} // extern "C"

namespace {
// Unloading the library while an operation left the pipes open closes them. libusb is ended
// here too: its event thread must not outlive the code it runs.
__attribute__((destructor)) void closeOnUnload()
{
    if (state().adapterOpen)
        closeAdapter();
    // Runs even when the adapter is closed, and after closeAdapter so that the pipes go first.
    endConfiguredTransport();
}
} // namespace
