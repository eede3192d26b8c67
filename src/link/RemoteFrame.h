#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// Frames of the link to the remote modem ("RUD-9286 RMT"): layouts, codes, the information
// block every answer carries, and the texts of the modem's state codes.
namespace remotelink {

enum Command : quint8 {
    RMT_CMD_CONNECT = 0x01,
    CMD_KEEPALIVE = 0x02,
    CMD_DISCONNECT = 0x0F,
    CMD_RESPONSE_SET = 0x20,
    CMD_RESPONSE_RELEASE = 0x21,
    CMD_TIMER_SET = 0x22,
    CMD_TIMER_RELEASE = 0x23,
    RMT_CMD_IVR_RESET = 0x24,
    RMT_CMD_GET_IVRINFO = 0x30,
    CMD_SEND_TDATA = 0xA0,
    CMD_RECEIVE_TDATA = 0xA1,
    CMD_TDATA_BLOCK = 0xB0,
    CMD_SEND_MDATA = 0xC0,
    CMD_SEND_LDATA = 0xC1,
    CMD_SEND_RDATA = 0xC2,
    RMT_CMD_SEND_MODEMDATA = 0xC3,
    CMD_MDATA_BLOCK = 0xD0,
    CMD_LDATA_BLOCK = 0xD1,
    CMD_RDATA_BLOCK = 0xD2,
    RMT_CMD_MODEMDATA_BLOCK = 0xD3,
    RMT_CMD_POLL = 0xE0,
    CMD_ACK = 0xF0,
    RMT_CMD_CANCEL = 0xF2,
};

enum Answer : quint8 {
    ANS_KEEPALIVE = 0x02,
    ANS_TDATA_BLOCK = 0xB1,
    ANS_ACCEPTED = 0xF0,
    ANS_PROCESSING = 0xF1,
    RMT_ANS_COMM_NG = 0xF3,
    RMT_ANS_BUSY = 0xF4,
    RMT_ANS_DATA_NG = 0xF5,
};

// A refusal: every code 0xF2-0xFE.
inline bool isRefusal(int answer) { return answer >= 0xF2 && answer <= 0xFE; }

inline constexpr char kTag[] = "RUD-9286 RMT";
inline constexpr int kTagSize = 12;
inline constexpr quint8 kFixedByte = 0x1B;
inline constexpr int kCommandFrameSize = 82;
inline constexpr int kProgramSize = 64;
inline constexpr int kBlockFrameSize = 16468;
inline constexpr int kBlockSize = 16384;
inline constexpr int kLengthOffset = 13;
inline constexpr int kCodeOffset = 15;
inline constexpr int kCloseFlagOffset = 16;
inline constexpr int kInfoOffset = 17;
inline constexpr int kInfoEnd = 315; // first byte after the information block
// The shortest answer that carries the whole information block and its sum.
inline constexpr int kMinAnswerSize = kInfoEnd + 2;
inline constexpr int kDataAnswerSize = 18455;
inline constexpr int kAnswerFileNoOffset = 2065;
inline constexpr int kAnswerFileCountOffset = 2067;
inline constexpr int kAnswerDataOffset = 2069;
inline constexpr int kImageSize = 4 * kBlockSize;

// Sum of bytes [0, n) modulo 65536.
quint16 frameSum(const QByteArray &bytes, qsizetype n);
// True when the last two bytes (low first) are the sum of every byte before them.
bool sumMatches(const QByteArray &frame);
quint16 readU16(const QByteArray &bytes, qsizetype offset);

// A command frame; data is the 64-byte dialing block of RMT_CMD_CONNECT (cut or zero-padded to 64).
QByteArray makeCommandFrame(quint8 command, const QByteArray &data = QByteArray());
// One block frame of a file with its FileNo and 16384 data bytes.
QByteArray makeBlockFrame(quint8 blockCode, quint16 fileNo, const QByteArray &data);

// Block code and block count of a send start code; 0 for anything else.
quint8 blockCodeForStart(int startCode);
int blockCountForStart(int startCode);

// The modem's information block, as the last good answer carried it.
struct RemoteInfo {
    quint8 rq = 0;
    quint8 err = 0;
    quint8 act = 0;
    QByteArray modemVer;
    QByteArray mainVer;
    QByteArray lineVer;
    QByteArray rpVer;
    QByteArray fileName;
    quint8 ivrState = 0;
    quint8 msgCard = 0;
    std::array<quint8, 257> msgCh{}; // by channel 1-255; 0 and 256 stay 0
    quint16 pageCount = 0;
    quint8 retry = 0;
    quint8 mainYear = 0;
    std::array<quint8, 5> boards{}; // by board 1-4
    QByteArray tourokuVer;
    quint32 alarm = 0;
};
// Reads bytes 17-314 of an answer that has passed its length and sum checks.
void parseRemoteInfo(const QByteArray &answer, RemoteInfo &info);

// A version field as published: "---" when its first byte is 0, otherwise its three bytes as text.
QString versionText(const QByteArray &field);
// Texts of the request, error and activity codes; empty for a code not in the table.
QString requestText(int code);
QString errorText(int code);
QString activityText(int code);

} // namespace remotelink
