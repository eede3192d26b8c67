#pragma once

#include "common/mdlMsgTables.h"

#include <cstdint>

#include <QByteArray>
#include <QString>

// Frames of the LAN link to the device: layouts, codes and the frame sum.
namespace lanlink {

// Command codes the PC sends.
enum Command : quint8 {
    CMD_CONNECT = 0x01,
    CMD_KEEPALIVE = 0x02,
    CMD_DISCONNECT = 0x0F,
    CMD_CHANGEMODE = 0x10,
    CMD_RESPONSE_SET = 0x20,
    CMD_RESPONSE_RELEASE = 0x21,
    CMD_TIMER_SET = 0x22,
    CMD_TIMER_RELEASE = 0x23,
    CMD_MONITOR_SETTING = 0x30,
    CMD_MONITOR_CLEAR = 0x31,
    CMD_SEND_TDATA = 0xA0,
    CMD_RECEIVE_TDATA = 0xA1,
    CMD_RECEIVE_SDATA = 0xA2,
    CMD_RECEIVE_SDATAEX = 0xA3,
    CMD_TDATA_BLOCK = 0xB0,
    CMD_SEND_MDATA = 0xC0,
    CMD_SEND_LDATA = 0xC1,
    CMD_SEND_RDATA = 0xC2,
    CMD_MDATA_BLOCK = 0xD0,
    CMD_LDATA_BLOCK = 0xD1,
    CMD_RDATA_BLOCK = 0xD2,
    CMD_ACK = 0xF0,
    CMD_CANCEL = 0xF1,
};

// Answer codes of the device (and 0x10, which the control raises itself).
enum AnswerCode : quint8 {
    ANS_KEEPALIVE = 0x02,
    ANS_NEWER_TDATA = 0x10,
    ANS_TDATA_BLOCK = 0xB1,
    ANS_SDATA_BLOCK = 0xB2,
    ANS_SDATAEX_BLOCK = 0xB3,
    ANS_ACCEPTED = 0xF0,
    ANS_PROCESSING = 0xF1,
    ANS_BUSY = 0xF2,
    ANS_UNRECORDED = 0xF3,
    ANS_NO_TDATA = 0xF4,
    ANS_NO_CLOCK = 0xF5,
    ANS_BAD_YEARTIMER = 0xF6,
    ANS_NO_SDATA = 0xF7,
    ANS_UPGRADING = 0xF8,
    ANS_MODE_UNREGISTERED = 0xF9,
    ANS_TDATA_LOCKED = 0xFA,
    ANS_RESPONSE_SET = 0xFB,
    ANS_TDATA_VERSION = 0xFC,
    ANS_INTERNAL_ERROR = 0xFD,
    ANS_BAD_DATA = 0xFE,
    ANS_ALARM = 0xFF,
};

// Link error codes of the status event: one list with the texts the screens show for them.
using LinkError = msgtables::LanError;
using enum msgtables::LanError;

// File types of SendFile/ReceiveFile: the start command codes in decimal.
enum FileType : int {
    FILETYPE_TDATA_SEND = 160,
    FILETYPE_TDATA_RECEIVE = 161,
    FILETYPE_SDATA_RECEIVE = 162,
    FILETYPE_SDATAEX_RECEIVE = 163,
    FILETYPE_MDATA_SEND = 192,
    FILETYPE_LDATA_SEND = 193,
    FILETYPE_RDATA_SEND = 194,
};

inline constexpr char kTag[] = "RUD-9286 LAN";
inline constexpr int kTagSize = 12;
inline constexpr int kCommandFrameSize = 82;
inline constexpr int kCommandDataSize = 63;
inline constexpr int kBlockFrameSize = 16468;
inline constexpr int kBlockSize = 16384;
inline constexpr int kBlockFileNoOffset = 80;
inline constexpr int kBlockDataOffset = 82;
inline constexpr int kAnswerSize = 2067;
inline constexpr int kDataAnswerSize = 18455;
inline constexpr int kInfoOffset = 17;
inline constexpr int kInfoSize = 2048;
inline constexpr int kAnswerFileNoOffset = 2065;
inline constexpr int kAnswerFileCountOffset = 2067;
inline constexpr int kAnswerDataOffset = 2069;
inline constexpr int kHeadSize = 17;
inline constexpr int kLengthOffset = 13;
inline constexpr int kCodeOffset = 15;
inline constexpr int kParamOffset = 16;
inline constexpr int kMonitorSettingSize = 9;

// Sum of bytes [0, length) modulo 65536.
quint16 frameSum(const char *data, qsizetype length);
// Appends the two sum bytes (low first) over the whole frame as it stands.
void appendChecksum(QByteArray &frame);
// True when the last two bytes are the sum of all bytes before them.
bool checkPacket(const QByteArray &frame);

quint16 readU16(const QByteArray &bytes, qsizetype offset);
void writeU16(QByteArray &bytes, qsizetype offset, quint16 value);

// One command frame; data (monitor setting only) gives the first data bytes.
QByteArray makeCommandFrame(quint8 command, quint8 param, const QByteArray &data = QByteArray());
// One block frame carrying 16384 bytes with its FileNo.
QByteArray makeBlockFrame(quint8 blockCode, quint16 fileNo, const QByteArray &data);

// Blocks of a file transfer by block code (0 for anything else).
int blockCountForCode(quint8 blockCode);
// Block code that follows a send start command (0 when the command sends no blocks).
quint8 blockCodeForStart(quint8 startCommand);
// True for the data answers 0xB1-0xB3.
bool isDataAnswer(quint8 answer);

// Two decimal digits in the two nibbles (23 -> 0x23).
quint8 toBcd(quint8 value);

} // namespace lanlink
