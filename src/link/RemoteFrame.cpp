/*
 * Builds the frames sent to the remote modem and reads the fields of its answers. Both builders
 * work alike: head() lays down 16 bytes, a body of fixed size follows, and appendSum() closes the
 * frame, so it has to come last. An answer needs to pass sumMatches() before parseRemoteInfo(),
 * which checks the length but not the sum. The code tables give 0 or an empty string for a code
 * they do not list.
 */
#include "link/RemoteFrame.h"

namespace remotelink {

quint16 frameSum(const QByteArray &bytes, qsizetype n)
{
    // Bytes are added as unsigned values; as a signed char, 0xF0 would subtract 16. An n beyond
    // the end stops at the last byte.
    quint32 s = 0;
    for (qsizetype i = 0; i < n && i < bytes.size(); ++i)
        s += static_cast<quint8>(bytes[i]);
    return static_cast<quint16>(s & 0xFFFF);
}

bool sumMatches(const QByteArray &frame)
{
    if (frame.size() < 2)
        return false;
    // The sum is stored low byte first: a frame ending in 34 12 passes when the bytes before add
    // up to 0x1234.
    return frameSum(frame, frame.size() - 2) == readU16(frame, frame.size() - 2);
}

quint16 readU16(const QByteArray &b, qsizetype off)
{
    // An offset without room for two bytes reads as 0, which the caller cannot tell from a stored
    // 0.
    if (off < 0 || off + 1 >= b.size())
        return 0;
    return static_cast<quint16>(static_cast<quint8>(b[off]) | (static_cast<quint8>(b[off + 1]) << 8));
}

namespace {
QByteArray head(quint16 length, quint8 code)
{
    QByteArray f(kTag, kTagSize);
    f.append(static_cast<char>(kFixedByte));
    // The length counts the whole frame, header and sum included: 16468 is 0x4054 and goes out as
    // 54 40.
    f.append(static_cast<char>(length & 0xFF));
    f.append(static_cast<char>(length >> 8));
    f.append(static_cast<char>(code));
    return f;
}
void appendSum(QByteArray &f)
{
    const quint16 s = frameSum(f, f.size());
    f.append(static_cast<char>(s & 0xFF));
    f.append(static_cast<char>(s >> 8));
}
} // namespace

QByteArray makeCommandFrame(quint8 command, const QByteArray &data)
{
    QByteArray f = head(kCommandFrameSize, command);
    // Cutting first keeps the padding count from going below zero. 16 header, 64 data and 2 sum
    // bytes make the 82 given to head().
    QByteArray d = data.left(kProgramSize);
    d.append(QByteArray(kProgramSize - d.size(), '\0'));
    f.append(d);
    appendSum(f);
    return f;
}

QByteArray makeBlockFrame(quint8 blockCode, quint16 fileNo, const QByteArray &data)
{
    QByteArray f = head(kBlockFrameSize, blockCode);
    // These zeros put the file number at offsets 80-81 and the data at 82: 16 + 64 + 2 + 16384 + 2
    // = 16468.
    f.append(QByteArray(64, '\0'));
    f.append(static_cast<char>(fileNo & 0xFF));
    f.append(static_cast<char>(fileNo >> 8));
    QByteArray d = data.left(kBlockSize);
    d.append(QByteArray(kBlockSize - d.size(), '\0'));
    f.append(d);
    appendSum(f);
    return f;
}

quint8 blockCodeForStart(int startCode)
{
    switch (startCode) {
    case CMD_SEND_TDATA: return CMD_TDATA_BLOCK;
    case CMD_SEND_MDATA: return CMD_MDATA_BLOCK;
    case CMD_SEND_LDATA: return CMD_LDATA_BLOCK;
    case CMD_SEND_RDATA: return CMD_RDATA_BLOCK;
    case RMT_CMD_SEND_MODEMDATA: return RMT_CMD_MODEMDATA_BLOCK;
    default: return 0;
    }
}

int blockCountForStart(int startCode)
{
    switch (startCode) {
    case CMD_SEND_TDATA: return 4;
    case CMD_SEND_MDATA: return 12;
    case CMD_SEND_LDATA: return 5;
    case CMD_SEND_RDATA:
    case RMT_CMD_SEND_MODEMDATA: return 8;
    default: return 0;
    }
}

void parseRemoteInfo(const QByteArray &a, RemoteInfo &in)
{
    // A short answer leaves the fields of in as they were. The check covers the fixed offsets
    // below, the last being 314.
    if (a.size() < kInfoEnd)
        return;
    auto byte = [&a](int off) { return static_cast<quint8>(a[off]); };
    in.rq = byte(17);
    in.err = byte(18);
    in.act = byte(19);
    in.modemVer = a.mid(20, 3);
    in.mainVer = a.mid(23, 3);
    in.lineVer = a.mid(26, 3);
    in.rpVer = a.mid(29, 3);
    in.fileName = a.mid(32, 10);
    in.ivrState = byte(42);
    in.msgCard = byte(43);
    // c is the channel number itself, so the bytes come from offsets 45 to 299 and element 0 is
    // not written.
    for (int c = 1; c <= 255; ++c)
        in.msgCh[static_cast<size_t>(c)] = byte(44 + c);
    in.pageCount = readU16(a, 300);
    in.retry = byte(302);
    in.mainYear = byte(303);
    for (int b = 1; b <= 4; ++b)
        in.boards[static_cast<size_t>(b)] = byte(303 + b);
    in.tourokuVer = a.mid(308, 3);
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would reach the
    // sign bit.
    in.alarm = static_cast<quint32>(byte(311)) | static_cast<quint32>(byte(312)) << 8 | static_cast<quint32>(byte(313)) << 16
        | static_cast<quint32>(byte(314)) << 24;
}

QString versionText(const QByteArray &field)
{
    // A field no answer has filled yet is empty and gives an empty text, not "---"; field[0] needs
    // this test first.
    if (field.isEmpty())
        return QString();
    if (field[0] == '\0')
        return QStringLiteral("---");
    return QString::fromLatin1(field);
}

QString requestText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("待機中");
    case 1: return QStringLiteral("登録データ PC→装置");
    case 2: return QStringLiteral("Mainプログラム PC→装置");
    case 3: return QStringLiteral("R/Pプログラム PC→装置");
    case 4: return QStringLiteral("Lineプログラム PC→装置");
    case 5: return QStringLiteral("登録データ 装置→ﾓﾃﾞﾑ");
    case 6: return QStringLiteral("応答セット中");
    case 7: return QStringLiteral("応答解除中");
    case 8: return QStringLiteral("タイマーセット中");
    case 9: return QStringLiteral("タイマー解除中");
    case 10: return QStringLiteral("装置情報取得中");
    case 11: return QStringLiteral("装置リセット中");
    case 15: return QStringLiteral("バージョンアップ中");
    case 90: return QStringLiteral("終了処理中");
    case 255: return QStringLiteral("強制終了処理中");
    default: return QString();
    }
}

QString errorText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("エラーなし");
    case 1: return QStringLiteral("強制終了");
    case 2: return QStringLiteral("ダイヤルトーン未検出");
    case 3: return QStringLiteral("装置不応答");
    case 4: return QStringLiteral("リモートコードNG");
    case 16: return QStringLiteral("リモート通信NG");
    case 32: return QStringLiteral("コマンド受付NG");
    case 48: return QStringLiteral("NandFlashエラー");
    default: return QString();
    }
}

QString activityText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("待機");
    case 1: return QStringLiteral("ベル中");
    case 2: return QStringLiteral("ダイヤル中");
    case 3: return QStringLiteral("装置応答中");
    case 4: return QStringLiteral("リモート通信中");
    case 5: return QStringLiteral("バージョンアップ待機中");
    case 255: return QStringLiteral("エラー");
    default: return QString();
    }
}

} // namespace remotelink
