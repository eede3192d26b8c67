/*
 * Answers a PC as the modem would: frames arrive from the FrameServer, handle() turns the command
 * byte into changes of state, and sendAnswer() packs that state into the reply. An upload is a
 * start code, numbered blocks and a final store into image or a program slot; a download is 0xA1
 * and then one 0xF0 per block. Slow requests answer 0xF1 first and finish through 0xE0 polls. The
 * info block and stored images belong to the simulator and outlast a connection, while the code
 * check and block counters live in Session. Apart from uploads started by 0xC3, transfers need
 * info.act at 4, which 0x30 brings about after 0x01 has checked the code.
 */
#include "ModemSim.h"

#include "FrameServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace modemsim {

namespace {
constexpr char kTag[] = "RUD-9286 RMT";

using peers::put16;
using peers::putBytes;
using peers::u16;
// Start code -> block code and block count.
int blocksOf(quint8 start)
{
    switch (start) {
    // Four blocks of 16384 bytes make exactly the 65536 bytes that 0xA1 later demands of image.
    case 0xA0: return 4;
    case 0xC0: return 12;
    case 0xC1: return 5;
    default: return 8;
    }
}
// Request state shown while a start code's transfer runs.
quint8 requestOf(quint8 start)
{
    switch (start) {
    case 0xA0: return 1;
    case 0xC0: return 2;
    case 0xC2: return 3;
    case 0xC1: return 4;
    default: return 15;
    }
}
} // namespace

QString codeFromProgram(const QByteArray &program)
{
    QString code;
    // Stops at the end of a short block too, so program may hold fewer than 28 bytes.
    for (int i = 20; i < 28 && i < program.size(); ++i) {
        const auto b = static_cast<quint8>(program[i]);
        if (b == 0)
            break;
        // Zero ends the code, which is why the digit 0 travels as 10: bytes 1, 10, 11, 0 read as
        // "10*".
        code += b >= 1 && b <= 9 ? QChar(u'0' + b) : b == 10 ? QChar(u'0') : b == 11 ? QChar(u'*') : b == 12 ? QChar(u'#') : QChar(u'?');
    }
    return code;
}

// One PC connection.
struct ModemSim::Session : peers::FrameServer::Connection {
    bool codeOk = false;
    // The request being worked on while the modem answers "processing".
    quint8 pending = 0;
    int pendingLeft = 0;
    // Send in progress.
    quint8 sendStart = 0;
    int sendTotal = 0;
    // Number of the block expected next, counted from 1; the send is complete once it passes
    // sendTotal.
    int sendNext = 0;
    QByteArray sendData;
    // Receive: 0 none, 1 being prepared, 2 blocks flowing.
    int recvState = 0;
    // Block handed out next, 1 to 4; at 5 the next 0xF0 gets the closing answer instead of data.
    int recvNext = 0;
};

ModemSim::ModemSim(QObject *parent) : QObject(parent)
{
    peers::FrameServer::Peer peer;
    // The static_casts below depend on this: what open creates is a Session.
    peer.open = [] { return std::make_unique<Session>(); };
    // A long frame is 82 bytes up to the data, 16384 of data and 2 behind it. handle() reads fixed
    // offsets up to 79 without checking, relying on these lengths.
    peer.lengthOk = [](int length) { return length == 82 || length == 16468; };
    peer.frameOk = [](const QByteArray &frame) { return frame.startsWith(kTag); };
    peer.refuse = [this](peers::FrameServer::Connection *c) { sendAnswer(static_cast<Session *>(c), 0xF5, std::nullopt); };
    peer.handle = [this](peers::FrameServer::Connection *c, const QByteArray &frame) { handle(static_cast<Session *>(c), frame); };
    // The device stands idle again once the PC has gone.
    peer.ended = [this] {
        // Only act and rq go back; err, ivrState and the stored images stay as the last connection
        // left them.
        info.act = 0;
        info.rq = 0;
    };
    m_frames = new peers::FrameServer(std::move(peer), this);
}

ModemSim::~ModemSim() { dropAll(); }

// Works in three stages: a matching rule may end the frame early, the switch updates info and the
// session, and one answer goes out. State must change before sendAnswer(), which copies info as it
// stands at that moment.
void ModemSim::handle(Session *s, const QByteArray &frame)
{
    const auto cmd = static_cast<quint8>(frame[15]);
    const bool isBlock = frame.size() == 16468;
    // An upload block carries its own number, a download request counts as the block about to go
    // out, and other short frames count as 0, so ruleFor() gets a block number in both directions.
    int block = 0;
    if (isBlock)
        block = u16(frame, 80);
    else if (cmd == 0xF0 && s->recvState == 2)
        block = s->recvNext;
    bool done = false;
    const std::optional<Rule> rule = ruleFor(s, cmd, block, done);
    if (done)
        return;
    // Refusing also breaks off a running transfer or slow request, but act and codeOk survive, so
    // a new transfer can start without another 0x30.
    if (rule && rule->fault == Fault::Refuse) {
        s->sendStart = 0;
        s->recvState = 0;
        s->pending = 0;
        info.rq = 0;
        sendAnswer(s, rule->answer, rule);
        return;
    }

    // A slow request: "processing" first, the final answer after the polls.
    auto startSlow = [&](quint8 request) {
        // False tells the caller to finish the request at once; true leaves that to the 0xE0
        // polls. With processingReplies at 2 the PC sees 0xF1 now, 0xF1 on the first poll and the
        // final answer on the second.
        if (processingReplies <= 0)
            return false;
        s->pending = request;
        s->pendingLeft = processingReplies;
        return true;
    };

    quint8 answer = 0xF0;
    switch (cmd) {
    case 0x01:
        m_lastProgram = frame.mid(16, 64);
        // A wrong code is only remembered here and still answered with 0xF0; it comes to light at
        // 0x30, as 0xF3 with err 4.
        s->codeOk = openCode.isEmpty() || codeFromProgram(m_lastProgram) == openCode;
        info.act = 0;
        info.err = 0;
        info.rq = 0;
        break;
    case 0x02: answer = 0x02; break;
    case 0x0F:
        info.act = 0;
        info.rq = 90;
        break;
    case 0x30:
        if (!s->codeOk) {
            // The device refused the open code.
            info.err = 4;
            info.act = 255;
            answer = 0xF3;
            break;
        }
        info.rq = 10;
        // While the request is slow, act climbs 2, 3, 4; with a single processing reply the first
        // poll takes it straight from 2 to 4.
        info.act = 2;
        if (startSlow(cmd))
            answer = 0xF1;
        else
            info.act = 4;
        break;
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
        if (info.act != 4) {
            answer = 0xF3;
            info.err = 3;
            break;
        }
        // 0x20 to 0x23 give 6 to 9, so 0x22 shows as 8. The ivrState bit below changes at once,
        // even when the answer is still "processing".
        info.rq = cmd == 0x24 ? 11 : static_cast<quint8>(6 + (cmd - 0x20));
        if (cmd == 0x20)
            info.ivrState |= 0x01;
        else if (cmd == 0x21)
            info.ivrState &= static_cast<quint8>(~0x01);
        else if (cmd == 0x22)
            info.ivrState |= 0x02;
        else if (cmd == 0x23)
            info.ivrState &= static_cast<quint8>(~0x02);
        if (startSlow(cmd))
            answer = 0xF1;
        else
            info.rq = 0;
        break;
    case 0xA0:
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
        if (cmd != 0xC3 && info.act != 4) {
            answer = 0xF3;
            info.err = 3;
            break;
        }
        // Starting over discards whatever an unfinished send had collected.
        s->sendStart = cmd;
        s->sendTotal = blocksOf(cmd);
        s->sendNext = 1;
        s->sendData.clear();
        info.rq = requestOf(cmd);
        info.pageCount = 0;
        break;
    case 0xB0:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3: {
        // A data code lies 0x10 above its start code: 0xC1 is followed by 0xD1.
        const quint8 expected = s->sendStart == 0xA0 ? 0xB0 : static_cast<quint8>(s->sendStart + 0x10);
        // One wrong or repeated block ends the whole send, so the PC has to begin again with the
        // start code and block 1.
        if (s->sendStart == 0 || cmd != expected || !isBlock || block != s->sendNext) {
            s->sendStart = 0;
            answer = 0xF5;
            break;
        }
        s->sendData += frame.mid(82, kBlock);
        info.pageCount = static_cast<quint16>(s->sendNext * 32);
        if (++s->sendNext > s->sendTotal) {
            const quint8 start = s->sendStart;
            // A reference, so the assignment replaces the simulator's own member. That happens
            // only after the last block, and a broken send leaves the earlier contents alone.
            QByteArray &slot = start == 0xA0 ? image : start == 0xC0 ? mainProgram : start == 0xC1 ? lineProgram : start == 0xC2 ? rpProgram : modemProgram;
            slot = s->sendData;
            if (start == 0xA0) {
                // Later answers report the name and version carried by the image just received.
                info.fileName = image.mid(0x10, 10);
                info.tourokuVer = image.mid(12, 3);
            }
            s->sendStart = 0;
            if (startSlow(start))
                answer = 0xF1;
            else
                info.rq = 0;
        }
        break;
    }
    case 0xA1:
        if (info.act != 4) {
            answer = 0xF3;
            info.err = 3;
            break;
        }
        // The blocks are cut from image at fixed offsets, so any other size would leave some short
        // or empty.
        if (image.size() != kImageSize) {
            answer = 0xF6;
            break;
        }
        info.rq = 5;
        info.pageCount = 0;
        // In state 1 an 0xF0 is turned away with 0xF5; the last poll moves it to 2.
        s->recvState = 1;
        s->recvNext = 1;
        if (startSlow(cmd))
            answer = 0xF1;
        else
            s->recvState = 2;
        break;
    case 0xE0:
        if (s->pending == 0) {
            answer = 0xF5;
            break;
        }
        if (--s->pendingLeft > 0) {
            answer = 0xF1;
            if (s->pending == 0x30)
                info.act = 3;
            break;
        }
        if (s->pending == 0x30)
            info.act = 4;
        // For a receive, rq stays at 5, because the blocks only start to flow now.
        if (s->pending == 0xA1)
            s->recvState = 2;
        else
            info.rq = 0;
        s->pending = 0;
        break;
    case 0xF0:
        if (s->recvState != 2) {
            answer = 0xF5;
            break;
        }
        // Block n starts at (n - 1) * 16384, so block 4 covers 49152 to 65535. Each 0xF0 moves on
        // by one; there is no repeat of a block.
        if (s->recvNext <= 4) {
            const int n = s->recvNext++;
            info.pageCount = static_cast<quint16>(n * 32);
            sendAnswer(s, 0xB1, rule, n, image.mid((n - 1) * kBlock, kBlock));
            return;
        }
        s->recvState = 0;
        info.rq = 0;
        break;
    case 0xF2:
        s->sendStart = 0;
        s->recvState = 0;
        s->pending = 0;
        info.rq = 0;
        break;
    default: answer = 0xF5; break;
    }
    sendAnswer(s, answer, rule);
}

// Fills the fields first, then adds the sum, then sends. The information block ends at offset 314
// and the data at 18452, each two bytes short of the full answer size.
void ModemSim::sendAnswer(Session *s, quint8 code, const std::optional<Rule> &rule, int fileNo, const QByteArray &data)
{
    if (!s->socket)
        return;
    const bool isData = code == 0xB1;
    const bool shortAnswer = rule && rule->fault == Fault::Short;
    // Short wins over a data answer as well; at 100 bytes the fixed offsets below would run past
    // the end, so both blocks are skipped.
    const int size = shortAnswer ? 100 : isData ? kDataAnswerSize : kAnswerSize;
    QByteArray f = peers::answerHead(kTag, 0x1B, size, code, info.closeFlag || (rule && rule->fault == Fault::AskClose));
    if (!shortAnswer) {
        f[17] = static_cast<char>(info.rq);
        f[18] = static_cast<char>(info.err);
        f[19] = static_cast<char>(info.act);
        putBytes(f, 20, info.modemVer, 3);
        putBytes(f, 23, info.mainVer, 3);
        putBytes(f, 26, info.lineVer, 3);
        putBytes(f, 29, info.rpVer, 3);
        putBytes(f, 32, info.fileName, 10);
        f[42] = static_cast<char>(info.ivrState);
        f[43] = static_cast<char>(info.msgCard);
        // Entry 0 is not sent: channel 1 lands at 45 and channel 255 at 299, right before the page
        // count.
        for (int c = 1; c <= 255; ++c)
            f[44 + c] = static_cast<char>(info.msgCh[static_cast<size_t>(c)]);
        put16(f, 300, info.pageCount);
        f[302] = static_cast<char>(info.retry);
        f[303] = static_cast<char>(info.mainYear);
        for (int b = 0; b < 4; ++b)
            f[304 + b] = static_cast<char>(info.boards[static_cast<size_t>(b)]);
        putBytes(f, 308, info.tourokuVer, 3);
        // Lowest byte first: 0x01020304 goes out as 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            f[311 + i] = static_cast<char>((info.alarm >> (8 * i)) & 0xFF);
    }
    if (isData && !shortAnswer) {
        put16(f, 2065, static_cast<quint32>(rule && rule->fault == Fault::WrongFileNo ? fileNo + 1 : fileNo));
        put16(f, 2067, 4);
        putBytes(f, 2069, data, kBlock);
    }
    // Comes after all field changes, so an answer with a wrong FileNo or a close request still
    // carries a matching sum.
    peers::appendSum(f, rule && rule->fault == Fault::BadSum);
    // Added behind the sum, which leaves the answer itself intact.
    if (rule && rule->fault == Fault::Extra)
        f.append("\x01\x02\x03", 3);
    m_frames->send(s, f, rule && rule->fault == Fault::Split ? rule->pieces : 1);
}

} // namespace modemsim
