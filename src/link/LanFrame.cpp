/*
 * Builds the frames sent to the device and checks the sum of a frame. Both frame kinds start with
 * the same 17-byte head, then take their data, and get the checksum last because it covers
 * everything before it. Numbers are stored low byte first. The small functions at the end map
 * transfer codes and convert to BCD.
 */
#include "link/LanFrame.h"

#include <cstring>

namespace lanlink {

quint16 frameSum(const char *data, qsizetype length)
{
    // Bytes are added as unsigned values. Should the 32-bit sum wrap on a very long input, its low
    // 16 bits are still right.
    quint32 sum = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    for (qsizetype i = 0; i < length; ++i)
        sum += p[i];
    return static_cast<quint16>(sum & 0xFFFF);
}

namespace {
// Two bytes, low first, as every number of a frame is laid out.
void appendU16(QByteArray &bytes, quint16 value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8));
}
} // namespace

void appendChecksum(QByteArray &frame) { appendU16(frame, frameSum(frame.constData(), frame.size())); }

bool checkPacket(const QByteArray &frame)
{
    if (frame.size() < 2)
        return false;
    const quint16 sum = frameSum(frame.constData(), frame.size() - 2);
    return readU16(frame, frame.size() - 2) == sum;
}

quint16 readU16(const QByteArray &bytes, qsizetype offset)
{
    // An offset outside the array reads as 0, which the caller cannot tell from a stored 0.
    if (offset < 0 || offset + 2 > bytes.size())
        return 0;
    const auto lo = static_cast<quint8>(bytes[offset]);
    const auto hi = static_cast<quint8>(bytes[offset + 1]);
    return static_cast<quint16>(lo | (hi << 8));
}

// Overwrites in place, so both bytes must already exist; unlike readU16 it does not check the
// offset.
void writeU16(QByteArray &bytes, qsizetype offset, quint16 value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

namespace {
// 12 tag bytes, a zero, two length bytes, code and parameter make 17. The length passed in is that
// of the whole frame, checksum included.
QByteArray head(quint16 length, quint8 code, quint8 param)
{
    QByteArray f;
    f.reserve(length);
    f.append(kTag, kTagSize);
    f.append('\0');
    appendU16(f, length);
    f.append(static_cast<char>(code));
    f.append(static_cast<char>(param));
    return f;
}
} // namespace

QByteArray makeCommandFrame(quint8 command, quint8 param, const QByteArray &data)
{
    // 17 head bytes + 63 data bytes + 2 sum bytes = 82, the length written in the head.
    QByteArray f = head(kCommandFrameSize, command, param);
    QByteArray body(kCommandDataSize, '\0');
    // Other commands ignore data and send zeros. The copy stops at 9 bytes, and shorter data
    // leaves the rest zero.
    if (command == CMD_MONITOR_SETTING)
        std::memcpy(body.data(), data.constData(), static_cast<size_t>(qMin<qsizetype>(data.size(), kMonitorSettingSize)));
    f.append(body);
    appendChecksum(f);
    return f;
}

QByteArray makeBlockFrame(quint8 blockCode, quint16 fileNo, const QByteArray &data)
{
    QByteArray f = head(static_cast<quint16>(kBlockFrameSize), blockCode, 0);
    // The zeroed command area puts the file number at 17 + 63 = 80 and the block at 82.
    f.append(QByteArray(kCommandDataSize, '\0'));
    appendU16(f, fileNo);
    // The block is cut or zero-filled to 16384 bytes, so the frame always matches its stated
    // length: 82 + 16384 + 2 = 16468.
    QByteArray block = data.left(kBlockSize);
    if (block.size() < kBlockSize)
        block.append(QByteArray(kBlockSize - block.size(), '\0'));
    f.append(block);
    appendChecksum(f);
    return f;
}

int blockCountForCode(quint8 blockCode)
{
    switch (blockCode) {
    case CMD_TDATA_BLOCK: return 4;
    case CMD_MDATA_BLOCK: return 12;
    case CMD_LDATA_BLOCK: return 5;
    case CMD_RDATA_BLOCK: return 8;
    default: return 0;
    }
}

quint8 blockCodeForStart(quint8 startCommand)
{
    switch (startCommand) {
    case CMD_SEND_TDATA: return CMD_TDATA_BLOCK;
    case CMD_SEND_MDATA: return CMD_MDATA_BLOCK;
    case CMD_SEND_LDATA: return CMD_LDATA_BLOCK;
    case CMD_SEND_RDATA: return CMD_RDATA_BLOCK;
    default: return 0;
    }
}

bool isDataAnswer(quint8 answer) { return answer >= ANS_TDATA_BLOCK && answer <= ANS_SDATAEX_BLOCK; }

quint8 toBcd(quint8 value)
{
    // Only the last two digits fit: 123 gives 0x23.
    const int v = value % 100;
    return static_cast<quint8>(((v / 10) << 4) | (v % 10));
}

} // namespace lanlink
