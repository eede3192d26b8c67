#pragma once

// The card adapter library ZKAC9286 (libZKAC9286.so): 19 C exports, integer result codes,
// caller-owned buffers, UTF-8 file names. The program loads it by absolute path from its own folder.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(ZKAC9286_BUILDING)
#define ZKA_EXPORT __attribute__((visibility("default")))
#else
#define ZKA_EXPORT
#endif

/* Result codes */
enum {
    ZKA_OK = 0,
    ZKA_BUSY = 10,
    ZKA_CANCELLED = 11,
    ZKA_ERR_NO_RESPONSE = 100,
    ZKA_ERR_NO_CARD = 101,
    ZKA_ERR_CARD_KIND = 102,
    ZKA_ERR_BROKEN = 103,
    ZKA_ERR_UNKNOWN_CARD = 104,
    ZKA_ERR_WRITE = 105,
    ZKA_ERR_FULL = 107,
    ZKA_ERR_INIT = 108,
    ZKA_ERR_BAD_BLOCK = 109,
    ZKA_ERR_SUM = 110,
    ZKA_ERR_UNFORMATTED = 111,
    ZKA_ERR_NO_ADAPTER = 112,
    ZKA_ERR_FULL_ERASE = 113,
    ZKA_ERR_NO_BLOCKS = 114,
    ZKA_ERR_NOT_FOUND = 115,
    ZKA_ERR_PIPE_WRITE = 150,
    ZKA_ERR_PIPE_READ = 151,
    ZKA_ERR_ADAPTER = 152,
    ZKA_ERR_TIMEOUT_STATUS = 155,
    ZKA_ERR_TIMEOUT_DATA = 156,
    ZKA_ERR_TIMEOUT_WRITE = 157,
    ZKA_ERR_NO_FILENAME = 200,
    ZKA_ERR_CHANNEL = 201,
    ZKA_ERR_BLOCK_NAME = 202,
    ZKA_ERR_KIND_ARG = 203,
    ZKA_ERR_TOUROKU_ARG = 204,
    ZKA_ERR_POINTER = 205,
    ZKA_ERR_FILE_SIZE = 206,
    ZKA_ERR_FILE_OPEN = 300,
    ZKA_ERR_FILE_READ = 302,
    ZKA_ERR_FILE_WRITE = 303,
    ZKA_ERR_FILE_EXT = 304,
    ZKA_ERR_FILE_CREATE = 305,
    ZKA_ERR_FILE_FORMAT = 306,
    ZKA_ERR_FILE_CLOSE = 307,
    ZKA_ERR_NO_MESSAGE = 400,
    ZKA_ERR_NO_AREA = 500
};

/* Owner codes of the block maps, area map and tally index */
enum {
    OWNER_BAD = 0x00,
    OWNER_FREE = 0xFF,
    OWNER_KANRI = 0xAA,
    OWNER_AREAMAP = 0xAB,
    OWNER_SINDEX1 = 0xCD,
    OWNER_SINDEX2 = 0xDC,
    OWNER_MAIN = 0x55,
    OWNER_LINE = 0x66,
    OWNER_RP = 0x77,
    OWNER_TOUROKU = 0xA0,
    OWNER_TOUROKU2 = 0xB0,
    OWNER_BBDATA = 0xBB,
    OWNER_SHEADER = 0x90,
    OWNER_SHOUR = 0x91,
    OWNER_SDAY = 0x92,
    OWNER_SWEEK = 0x93,
    OWNER_SMONTH = 0x94,
    OWNER_SEXTRA = 0x95
};

/* Sizes callers need */
enum {
    ZKA_KANRI_BUFFER = 5120,   /* room zkaReadKanri needs in Buf */
    ZKA_PAGE_BYTES = 512,
    ZKA_BLOCK_BYTES = 16384,   /* one block of the cards the library formats */
    ZKA_MDUMP_BYTES = 3072,    /* CardDump of a message card */
    ZKA_SDUMP_BYTES = 3584,    /* CardDump of a data card */
    ZKA_WRITE_FLAGS = 11       /* entries of WriteFlags */
};

ZKA_EXPORT int32_t zkaFirmVerGet(int32_t *FirmVer);
ZKA_EXPORT int32_t zkaCardStatus(int32_t *BlockBytes);
ZKA_EXPORT int32_t zkaReadKanri(int32_t Owner, uint8_t *Buf, uint32_t Length, int32_t CardKind);
ZKA_EXPORT int32_t zkaWriteKanri(int32_t Owner, uint8_t *Buf, uint32_t Length, int32_t CardKind);
ZKA_EXPORT int32_t zkaCardFormat(int32_t CardKind);
ZKA_EXPORT int32_t zkaReadMessage(int32_t Ch, const char *FileName);
ZKA_EXPORT int32_t zkaReadMessageNaiyou(int32_t Ch, uint8_t *Buf, const char *FileName);
ZKA_EXPORT int32_t zkaWriteMessage(int32_t Ch, const char *FileName);
ZKA_EXPORT int32_t zkaWriteMessageNaiyou(int32_t Ch, const uint8_t *Data, const char *FileName);
ZKA_EXPORT int32_t zkaReadTouroku(int32_t Owner, const char *FileName);
ZKA_EXPORT int32_t zkaWriteTouroku(int32_t Owner, const char *FileName);
ZKA_EXPORT int32_t zkaReadMessageData(int32_t Ch, int32_t Piece, uint8_t *Buf, int32_t *Bytes);
ZKA_EXPORT int32_t zkaMessageReplace(int32_t ChA, int32_t ChB);
ZKA_EXPORT int32_t zkaReadBlockData(const char *FileName, int32_t CardKind);
ZKA_EXPORT int32_t zkaWriteBlockData(const char *FileName, const uint16_t *WriteFlags, int32_t CardKind);
ZKA_EXPORT int32_t zkaReadSyukei(int32_t Kind, const char *FileName);
ZKA_EXPORT int32_t zkaGetStatus(int32_t *Total, int32_t *Done);
ZKA_EXPORT int32_t zkaCancel(void);
ZKA_EXPORT int32_t zkaReadProgVer(int32_t Owner, uint8_t *Version);

/* Not one of the 19: the caller's event pump, run between card blocks of long operations
   (the card control passes a function that processes its pending events). NULL removes it. */
typedef void (*ZkaPumpFunction)(void *context);
ZKA_EXPORT void zkaSetMessagePump(ZkaPumpFunction pump, void *context);

/* Function pointer types for loading by name */
typedef int32_t (*ZkaFirmVerGetFn)(int32_t *);
typedef int32_t (*ZkaCardStatusFn)(int32_t *);
typedef int32_t (*ZkaReadKanriFn)(int32_t, uint8_t *, uint32_t, int32_t);
typedef int32_t (*ZkaWriteKanriFn)(int32_t, uint8_t *, uint32_t, int32_t);
typedef int32_t (*ZkaCardFormatFn)(int32_t);
typedef int32_t (*ZkaReadMessageFn)(int32_t, const char *);
typedef int32_t (*ZkaReadMessageNaiyouFn)(int32_t, uint8_t *, const char *);
typedef int32_t (*ZkaWriteMessageFn)(int32_t, const char *);
typedef int32_t (*ZkaWriteMessageNaiyouFn)(int32_t, const uint8_t *, const char *);
typedef int32_t (*ZkaReadTourokuFn)(int32_t, const char *);
typedef int32_t (*ZkaWriteTourokuFn)(int32_t, const char *);
typedef int32_t (*ZkaReadMessageDataFn)(int32_t, int32_t, uint8_t *, int32_t *);
typedef int32_t (*ZkaMessageReplaceFn)(int32_t, int32_t);
typedef int32_t (*ZkaReadBlockDataFn)(const char *, int32_t);
typedef int32_t (*ZkaWriteBlockDataFn)(const char *, const uint16_t *, int32_t);
typedef int32_t (*ZkaReadSyukeiFn)(int32_t, const char *);
typedef int32_t (*ZkaGetStatusFn)(int32_t *, int32_t *);
typedef int32_t (*ZkaCancelFn)(void);
typedef int32_t (*ZkaReadProgVerFn)(int32_t, uint8_t *);
typedef void (*ZkaSetMessagePumpFn)(ZkaPumpFunction, void *);

#ifdef __cplusplus
}
#endif
