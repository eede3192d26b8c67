/*
 * Plays the device's side of the LAN link, so that the PC program can be tested without hardware.
 * The frame server passes checked frames to handle, which first asks the rules for a misbehaviour,
 * then changes the stored state and replies through sendAnswer with a status block built afresh
 * from info and tallies. Transfers in progress belong to a Session, one per connection, while the
 * image, status, tallies and script are shared by the connections. A new image has to go through
 * storeImage, which keeps the file fields of the status in step with it.
 */
#include "DeviceSim.h"

#include "FrameServer.h"

#include "platform/Clock.h"
#include "platform/Cp932.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstring>

namespace devicesim {

namespace {
constexpr char kTag[] = "RUD-9286 LAN";
// 17 bytes of head, 2048 of status and 2 of sum.
constexpr int kAnswerSize = 2067;
// A data answer adds the block number, the block count and one block: 2065 + 2 + 2 + 16384 + 2.
constexpr int kDataAnswerSize = 18455;

using peers::put16;
using peers::putBytes;
using peers::sum16;
using peers::u16;
void put32(QByteArray &b, qsizetype off, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Packs the last two decimal digits into one byte, so 26 becomes 0x26; hundreds are lost, which is
// why bcdTime takes 2000 off the year first.
quint8 bcd(int v) { return static_cast<quint8>(((v / 10 % 10) << 4) | (v % 10)); }
QByteArray bcdTime(const QDateTime &t)
{
    QByteArray b(6, '\0');
    b[0] = static_cast<char>(bcd(t.date().year() - 2000));
    b[1] = static_cast<char>(bcd(t.date().month()));
    b[2] = static_cast<char>(bcd(t.date().day()));
    b[3] = static_cast<char>(bcd(t.time().hour()));
    b[4] = static_cast<char>(bcd(t.time().minute()));
    b[5] = static_cast<char>(bcd(t.time().second()));
    return b;
}
bool validMode(int m)
{
    return m == 0 || (m >= 1 && m <= 20) || m == 32 || m == 48 || m == 49 || (m >= 64 && m <= 163) || m == 176
        || (m >= 192 && m <= 201);
}
void putName(QByteArray &image, int off, const QString &name)
{
    putBytes(image, off, platform::cp932::fixed(name, 20), 20);
}
} // namespace

// The packed image of the simulator's data (generated from tests/registration/images/simulator.img).
extern const unsigned char kSimulatorImage[kImageSize];

// Puts the sum of the first 16382 bytes into the last two of each of the four blocks. It has to
// run after the last change to an image, since handle checks uploaded registration blocks by the
// same sum.
void fixBlockSums(QByteArray &image)
{
    for (int n = 0; n < 4; ++n) {
        const QByteArray block = image.mid(n * kBlock, kBlock);
        put16(image, n * kBlock + 16382, sum16(block, 16382));
    }
}

QByteArray defaultImage(const QByteArray &version)
{
    // Every field holds what the program's packer writes (a device holds only images the program
    // made): the stored image, with the simulator's header and the version asked for.
    QByteArray img(reinterpret_cast<const char *>(kSimulatorImage), kImageSize);
    for (int n = 0; n < 4; ++n)
        putBytes(img, n * kBlock + 12, version.left(3), 3);
    putBytes(img, 0x0010, "SIMULATOR   ", 12);
    putBytes(img, 0x001C, QByteArray::fromHex("260101090000"), 6);
    // The field is cleared first because the next call writes 9 bytes only and would leave the
    // tail of the stored name behind.
    putBytes(img, 0x6E10, QByteArray(512, '\0'), 512);
    putBytes(img, 0x6E10, "simulated", 9);
    putBytes(img, 0x7010, QByteArray::fromHex("260101090000"), 6);
    fixBlockSums(img);
    return img;
}

// Fills a record with a byte pattern that depends on seq, so that mixed-up or shifted records
// show. Byte 20 of record 1 is 20 * 7 + 13 = 153. The kind at 15 and the number at 16 are then
// laid over it.
QByteArray tallyRecord(quint8 kind, int seq)
{
    QByteArray r(kBlock, '\0');
    for (int i = 0; i < kBlock; ++i)
        r[i] = static_cast<char>((i * 7 + seq * 13) & 0xFF);
    r[15] = static_cast<char>(kind);
    put16(r, 16, static_cast<quint32>(seq));
    return r;
}

QByteArray sampleTallyInfo(const QByteArray &ivrNo)
{
    // Bytes not set below stay 0xFF, so the block reads as blank wherever the sample has no value.
    QByteArray b(kBlock, static_cast<char>(0xFF));
    putBytes(b, 0, "RUD-9286DAT4100", 15);
    putBytes(b, 15, ivrNo, 3);
    putBytes(b, 18, QByteArray(6, '\0'), 6);
    // Line flags (1 in use, 2 not) and tally groups.
    for (int l = 1; l <= 24; ++l) {
        b[742 + l - 1] = static_cast<char>(l <= 4 ? 1 : 2);
        b[512 + l - 1] = static_cast<char>(l <= 2 ? 1 : l <= 4 ? 2 : 0);
    }
    putName(b, 3072, QStringLiteral("本社"));
    putName(b, 3092, QStringLiteral("支店"));
    putName(b, 3112, QString());
    putName(b, 3132, QString());
    // Display settings: class limits and the columns shown.
    for (int i = 0; i < 6; ++i)
        b[2560 + i] = static_cast<char>(10 + i);
    for (int off : {2566, 2567, 2568, 2569, 2570, 2571, 2572, 2577, 2578})
        b[off] = 1;
    b[2573] = 2;
    b[2575] = 2;
    return b;
}

void putSampleTallyInfo(QByteArray &image, const QByteArray &ivrNo)
{
    const QByteArray info = sampleTallyInfo(ivrNo);
    // The block keeps its own header (version) and sum.
    image.replace(3 * kBlock + 15, kBlock - 17, info.mid(15, kBlock - 17));
    fixBlockSums(image);
}

QByteArray sampleTallyRecord(quint8 kind, const QDateTime &start, const QDateTime &end, int seq)
{
    QByteArray r(kBlock, '\0');
    r[15] = static_cast<char>(kind);
    auto stamp = [&r](int off, const QDateTime &t) {
        const QByteArray b = bcdTime(t);
        r[off] = b[0];
        r[off + 1] = b[1];
        r[off + 2] = b[2];
        // Qt counts Monday as 1 and Sunday as 7; the record counts from Sunday as 1. Sunday gives
        // 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7.
        r[off + 3] = static_cast<char>(t.date().dayOfWeek() % 7 + 1);
        r[off + 4] = b[3];
        r[off + 5] = b[4];
        r[off + 6] = b[5];
    };
    stamp(16, start);
    stamp(24, end);
    for (int l = 1; l <= 4; ++l)
        for (int k = 0; k < 32; ++k)
            put32(r, 1792 + 168 * (l - 1) + 4 * k, static_cast<quint32>((seq * 7 + l * 3 + k) % 40));
    return r;
}

// Makes three hourly records of kind 5 from 9:00 to 12:00, one of kind 2 from midnight to
// midnight, and an extra record over the three hours. The running seq gives them different counts.
Tallies sampleTallies(const QDate &day)
{
    Tallies t;
    int seq = 0;
    for (int h = 9; h <= 11; ++h) {
        const QDateTime from(day, QTime(h, 0));
        t.records.append(sampleTallyRecord(5, from, from.addSecs(3600), ++seq));
    }
    t.records.append(sampleTallyRecord(2, QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(1), QTime(0, 0)), ++seq));
    t.extra = sampleTallyRecord(0, QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(12, 0)), ++seq);
    return t;
}

QByteArray infoBlock(const DeviceInfo &in, const Tallies &tallies)
{
    // Frame offsets minus 17.
    QByteArray b(2048, '\0');
    // Lets the offsets below be written as they count in the whole answer, whose first 17 bytes
    // are the head.
    auto at = [](int frameOffset) { return frameOffset - 17; };
    putBytes(b, at(17), in.ivrNo, 3);
    b[at(20)] = static_cast<char>(in.mainState);
    // A clock that is not set reads as six zero bytes. A valid info.clock is reported as a fixed
    // time, which makes tests repeatable; otherwise the PC's own time is used.
    putBytes(b, at(21), in.clockSet ? bcdTime(in.clock.isValid() ? in.clock : QDateTime::currentDateTime()) : QByteArray(6, '\0'), 6);
    b[at(27)] = static_cast<char>(in.actMode);
    putBytes(b, at(28), in.fileName, 10);
    b[at(38)] = static_cast<char>(in.fileExists);
    b[at(39)] = static_cast<char>(in.fileUpdatedNo);
    putBytes(b, at(40), in.fileUpdateTime, 6);
    b[at(46)] = static_cast<char>(in.timerUse);
    b[at(47)] = static_cast<char>(in.startYear);
    int flags = 0;
    for (int i = 0; i < 4; ++i) {
        b[at(48) + i] = static_cast<char>(in.makeFlags[static_cast<size_t>(i)]);
        flags += in.makeFlags[static_cast<size_t>(i)] != 0 ? 1 : 0;
    }
    putBytes(b, at(52), in.gotExTime, 6);
    // Records of periods being made are counted by their flags, the rest here.
    put16(b, at(58), static_cast<quint32>(qMax(0, static_cast<int>(tallies.records.size()) - flags)));
    putBytes(b, at(60), in.mainVer, 3);
    putBytes(b, at(63), in.lineVer, 3);
    putBytes(b, at(66), in.rpVer, 3);
    for (int k = 0; k < 24; ++k) {
        b[at(69) + k] = static_cast<char>(in.lineState[static_cast<size_t>(k)]);
        b[at(93) + k] = static_cast<char>(in.arrivalRank[static_cast<size_t>(k)]);
        for (int c = 0; c < 7; ++c)
            put32(b, at(117) + 96 * c + 4 * k, static_cast<quint32>(in.counters[static_cast<size_t>(c)][static_cast<size_t>(k)]));
    }
    b[at(789)] = static_cast<char>(in.clearInterval);
    for (int i = 0; i < 2; ++i)
        b[at(790) + i] = static_cast<char>(in.clearDayly[static_cast<size_t>(i)]);
    for (int i = 0; i < 3; ++i) {
        b[at(792) + i] = static_cast<char>(in.clearWeekly[static_cast<size_t>(i)]);
        b[at(795) + i] = static_cast<char>(in.clearMonthly[static_cast<size_t>(i)]);
    }
    putBytes(b, at(798), in.monitorStart, 6);
    put32(b, at(804), in.alarm);
    // Counts the records by the kind in byte 15. Records too short to have that byte, or with a
    // kind above 5, are left out here but still count in the total above.
    int perKind[6] = {};
    for (const QByteArray &r : tallies.records)
        if (r.size() > 15 && static_cast<quint8>(r[15]) < 6)
            ++perKind[static_cast<quint8>(r[15])];
    put16(b, at(808), static_cast<quint32>(perKind[5]));
    put16(b, at(810), static_cast<quint32>(perKind[2]));
    put16(b, at(812), static_cast<quint32>(perKind[3]));
    put16(b, at(814), static_cast<quint32>(perKind[4]));
    b[at(816)] = static_cast<char>(in.manualKind);
    b[at(817)] = static_cast<char>(in.manualSentaku);
    b[at(818)] = static_cast<char>(in.manualTree);
    b[at(819)] = static_cast<char>(in.manualMuzyouken);
    b[at(820)] = static_cast<char>(in.manualOutou);
    b[at(821)] = static_cast<char>(in.messageExist);
    for (int k = 0; k < 256; ++k)
        b[at(822) + k] = static_cast<char>(in.messageRec[static_cast<size_t>(k)]);
    putBytes(b, at(1078), in.pcFileName, 512);
    putBytes(b, at(1590), in.pcFileUpdateTime, 6);
    b[at(1596)] = static_cast<char>(in.canWrite);
    for (int i = 0; i < 4; ++i)
        b[at(1597) + i] = static_cast<char>(in.lineBoards[static_cast<size_t>(i)]);
    b[at(2048)] = static_cast<char>(in.totalTrigger);
    b[at(2049)] = static_cast<char>(in.totalResult);
    put16(b, at(2050), static_cast<quint16>(in.bellPastTime));
    put16(b, at(2052), static_cast<quint16>(in.lineOffTime));
    put16(b, at(2054), static_cast<quint16>(in.waitTime));
    b[at(2056)] = static_cast<char>(in.messageTrigger);
    b[at(2057)] = static_cast<char>(in.messageCh);
    put16(b, at(2058), static_cast<quint16>(in.allTransCallTime));
    put16(b, at(2060), static_cast<quint16>(in.transCallTime));
    b[at(2062)] = static_cast<char>(in.transNo);
    put16(b, at(2063), static_cast<quint16>(in.callingTime));
    return b;
}

// One PC connection.
struct DeviceSim::Session : peers::FrameServer::Connection {
    // Send transfer in progress: block code, blocks expected, next FileNo, data so far.
    quint8 sendCode = 0;
    int sendTotal = 0;
    // A block is taken only if it carries exactly this number, so a repeated or skipped block
    // breaks off the transfer.
    int sendNext = 0;
    QByteArray sendData;
    // Receive in progress: data answer code, next index (1-based), total.
    quint8 recvCode = 0;
    int recvNext = 0;
    int recvTotal = 0;
    // Copied when the transfer is requested, so later changes to the image or tallies do not alter
    // blocks still to be sent.
    QList<QByteArray> recvBlocks;
};

DeviceSim::DeviceSim(QObject *parent) : QObject(parent), m_heldTimer(new QTimer(this))
{
    peers::FrameServer::Peer peer;
    peer.open = [] { return std::make_unique<Session>(); };
    // The shortest frame is a 17-byte head with its sum; the longest carries a block, 82 + 16384 +
    // 2 = 16468. The lower limit also lets handle read bytes 15 and 16 without a check.
    peer.lengthOk = [](int length) { return length >= 19 && length <= 16468; };
    // The cast holds because open creates nothing but Sessions.
    peer.refuse = [this](peers::FrameServer::Connection *c) { sendAnswer(static_cast<Session *>(c), 0xFE, std::nullopt); };
    peer.handle = [this](peers::FrameServer::Connection *c, const QByteArray &frame) { handle(static_cast<Session *>(c), frame); };
    m_frames = new peers::FrameServer(std::move(peer), this);
    m_heldTimer->setInterval(1);
    connect(m_heldTimer, &QTimer::timeout, this, &DeviceSim::sendHeld);
    storeImage(image);
}

void DeviceSim::storeImage(const QByteArray &stored)
{
    image = stored;
    // An image of another size is kept, but the status still describes the previous file. Such an
    // image cannot be fetched (answer 0xF4), and of the modes only standby is accepted.
    if (image.size() != kImageSize)
        return;
    info.fileExists = 1;
    info.fileName = image.mid(0x0010, 10);
    info.fileUpdateTime = image.mid(0x001C, 6);
    info.pcFileName = image.mid(0x6E10, 512);
    info.pcFileUpdateTime = image.mid(0x7010, 6);
}

// A mode whose kind the image does not use is not registered (answer 0xF9); standby always is.
bool DeviceSim::modeInUse(int mode) const
{
    int use = -1; // index into the eight mode-use bytes at 0x043A
    if (mode >= 1 && mode <= 20)
        use = 1;
    else if (mode == 48 || mode == 49)
        use = 2;
    else if (mode == 32)
        use = 3;
    else if (mode >= 64 && mode <= 163)
        use = 4;
    else if (mode == 176)
        use = 5;
    else if (mode >= 192 && mode <= 201)
        use = 6;
    // The size is tested before the byte is read, as the image may be empty. Mode 176 looks at
    // byte 0x043F, which must be exactly 1.
    return use < 0 || (image.size() == kImageSize && image[0x043A + use] == 1);
}

// An answer uses up one script entry, so a word is repeated to stay visible for that many answers:
// two words with 3 answers queue six entries. After the last entry the last word stays in info.
void DeviceSim::scriptAlarmWords(const QList<quint32> &words, int answers)
{
    for (quint32 w : words)
        for (int k = 0; k < answers; ++k)
            script.append([w](DeviceInfo &i) { i.alarm = w; });
}

void DeviceSim::scriptMonitorDemo(int answersPerStep)
{
    // Each step: line states, a few counts, the alarm word.
    struct Step {
        std::array<quint8, 24> lines;
        quint32 alarm;
        quint8 oldest; // the line with the oldest arrival, 0 none
    };
    auto lines = [](std::initializer_list<std::pair<int, quint8>> set) {
        std::array<quint8, 24> l{};
        l.fill(1);
        l[22] = l[23] = 4;
        for (const auto &[line, state] : set)
            l[static_cast<size_t>(line - 1)] = state;
        return l;
    };
    const QList<Step> steps{{lines({}), 0, 0},
                            {lines({{1, 32}}), 0, 1},
                            {lines({{1, 16}, {2, 32}, {3, 32}}), 0, 2},
                            {lines({{1, 16}, {2, 16}, {3, 52}}), 0, 3},
                            {lines({{1, 16}, {2, 16}, {3, 52}, {7, 32}}), 1u << 16, 3},
                            {lines({{1, 16}, {3, 16}, {7, 16}}), 0, 0}};
    // The whole demo is queued in advance: 1000 rounds of six steps, each repeated answersPerStep
    // times. The counts depend on the round alone, so they move only when a new round begins.
    for (int round = 0; round < 1000; ++round)
        for (const Step &st : steps)
            for (int k = 0; k < answersPerStep; ++k)
                script.append([st, round](DeviceInfo &i) {
                    i.lineState = st.lines;
                    i.alarm = st.alarm;
                    // Rank 0 marks the oldest arrival and 255 stands for the others. With oldest 0
                    // no line matches, because n + 1 starts at 1.
                    for (int n = 0; n < 24; ++n)
                        i.arrivalRank[static_cast<size_t>(n)] = static_cast<quint8>(n + 1 == st.oldest ? 0 : 255);
                    auto &c = i.counters;
                    c[0][0] = 8 * (round + 1);
                    c[1][0] = 6 * (round + 1);
                    c[2][0] = 5 * (round + 1);
                    c[3][0] = 2 * (round + 1);
                    // Each round two callers wait, 25 s and 45 s + round: the longest wait is the
                    // latest of these, the total their sum, so the average never passes the longest.
                    c[4][0] = 45 + round;
                    // Sums 70 + r over the rounds so far: round 2 gives 70 + 71 + 72 = 210 + 3 =
                    // 213.
                    c[5][0] = 70 * (round + 1) + round * (round + 1) / 2;
                    c[6][0] = round;
                });
}

// Gives the earliest due time among the held answers, or -1 when nothing is held.
qint64 DeviceSim::nextHeldDue() const
{
    qint64 due = -1;
    for (const Held &h : m_held)
        due = due < 0 ? h.due : qMin(due, h.due);
    return due;
}

void DeviceSim::sendHeld()
{
    const qint64 now = platform::tickMs();
    for (qsizetype i = 0; i < m_held.size();) {
        if (m_held[i].due > now) {
            ++i;
            continue;
        }
        // Taking an entry out moves the next one to index i, so i does not advance here. Answers
        // that are due together leave in the order they were held.
        const Held h = m_held.takeAt(i);
        // The pointer is null once the socket has been deleted, and the held answer is then
        // dropped.
        if (h.socket)
            h.socket->write(h.bytes);
    }
    if (m_held.isEmpty())
        m_heldTimer->stop();
}

DeviceSim::~DeviceSim()
{
    // The frame server is a child object and is destroyed only with the QObject base, after this
    // class's own members. The connections are therefore dropped while those members still exist.
    dropAll();
}

void DeviceSim::handle(Session *s, const QByteArray &received)
{
    // A copy, because the Damage fault below changes a byte in it.
    QByteArray frame = received;
    const auto cmd = static_cast<quint8>(frame[15]);
    const auto param = static_cast<quint8>(frame[16]);
    const bool isBlock = cmd == 0xB0 || cmd == 0xD0 || cmd == 0xD1 || cmd == 0xD2;
    int block = 0;
    if (isBlock && frame.size() >= 82)
        block = u16(frame, 80);
    else if (cmd == 0xF0 && s->recvCode != 0)
        block = s->recvNext;
    bool done = false;
    const std::optional<Rule> rule = ruleFor(s, cmd, block, done);
    // A Drop rule has already deleted the session by now, so s must not be used any more.
    if (done)
        return;
    // Changes byte 100 of the block's data after the frame sum was checked. The frame has
    // therefore passed as good, and for a registration block the fault is found by the block's own
    // sum.
    if (rule && rule->fault == Fault::Damage && isBlock && frame.size() > 82 + 100)
        frame[82 + 100] = static_cast<char>(frame[82 + 100] ^ 0x5A);
    if (rule && rule->fault == Fault::Refuse) {
        // A refusal also cancels both directions of transfer, so the PC has to begin again with
        // the start command.
        s->sendCode = 0;
        s->recvCode = 0;
        sendAnswer(s, rule->answer, std::nullopt);
        return;
    }

    quint8 answer = 0xF0;
    switch (cmd) {
    case 0x01: break;
    case 0x02: answer = 0x02; break;
    case 0x0F: break;
    case 0x10:
        if (validMode(param) && modeInUse(param)) {
            // Standby, mode 0, matches none of the branches below and leaves the manual fields as
            // they were.
            info.actMode = param;
            // The new manual operation mode, as the device reports it back: kind and 0-based pattern.
            if (param >= 1 && param <= 20) {
                info.manualKind = 1;
                info.manualSentaku = static_cast<quint8>(param - 1);
            } else if (param == 32) {
                info.manualKind = 2;
            } else if (param == 48 || param == 49) {
                info.manualKind = 3;
                info.manualTree = static_cast<quint8>(param - 48);
            } else if (param >= 64 && param <= 163) {
                info.manualKind = 4;
                info.manualMuzyouken = static_cast<quint8>(param - 64);
            } else if (param == 176) {
                info.manualKind = 5;
            } else if (param >= 192 && param <= 201) {
                info.manualKind = 6;
                info.manualOutou = static_cast<quint8>(param - 192);
            }
        } else {
            answer = 0xF9;
        }
        break;
    // Commands 0x20 and 0x21 set and clear bit 0 of the state, 0x22 and 0x23 do the same with bit
    // 1, so the two states do not disturb each other.
    case 0x20: info.mainState |= 0x01; break;
    case 0x21: info.mainState &= static_cast<quint8>(~0x01); break;
    case 0x22: info.mainState |= 0x02; break;
    case 0x23: info.mainState &= static_cast<quint8>(~0x02); break;
    case 0x30:
        info.clearInterval = static_cast<quint8>(frame[17]);
        info.clearDayly = {static_cast<quint8>(frame[18]), static_cast<quint8>(frame[19])};
        info.clearWeekly = {static_cast<quint8>(frame[20]), static_cast<quint8>(frame[21]), static_cast<quint8>(frame[22])};
        info.clearMonthly = {static_cast<quint8>(frame[23]), static_cast<quint8>(frame[24]), static_cast<quint8>(frame[25])};
        break;
    case 0x31:
        for (auto &c : info.counters)
            c.fill(0);
        {
            const QDateTime now = info.clock.isValid() ? info.clock : QDateTime::currentDateTime();
            // Reading the decimal digits as hex gives BCD: "260101090000" becomes the bytes 26 01
            // 01 09 00 00, the same form as bcdTime makes.
            info.monitorStart = QByteArray::fromHex(now.toString(QStringLiteral("yyMMddHHmmss")).toLatin1());
        }
        break;
    case 0xA0:
    case 0xC0:
    case 0xC1:
    case 0xC2:
        // Remembers which block code must follow: 0xA0 expects 0xB0, and 0xC1 expects 0xC1 + 0x10
        // = 0xD1. A start command also throws away what an unfinished transfer had collected.
        s->sendCode = cmd == 0xA0 ? 0xB0 : static_cast<quint8>(cmd + 0x10);
        s->sendTotal = cmd == 0xA0 ? 4 : cmd == 0xC0 ? 12 : cmd == 0xC1 ? 5 : 8;
        s->sendNext = 1;
        s->sendData.clear();
        break;
    case 0xB0:
    case 0xD0:
    case 0xD1:
    case 0xD2:
        // A registration block is checked by its own sum, as the device does; a block that fails
        // it is refused as bad data and nothing of the transfer is kept.
        if (cmd != s->sendCode || frame.size() != 16468 || block != s->sendNext
            || (cmd == 0xB0 && sum16(frame.mid(82, 16382), 16382) != u16(frame, 82 + 16382))) {
            // With the code cleared, the blocks that follow are refused as well until a new start
            // command arrives.
            s->sendCode = 0;
            answer = 0xFE;
            break;
        }
        s->sendData += frame.mid(82, kBlock);
        // The data replaces the stored image or program only after the last block. For an image
        // sendNext goes from 4 to 5 and passes the total of 4; a transfer broken off earlier
        // leaves the old data in place.
        if (++s->sendNext > s->sendTotal) {
            if (cmd == 0xB0)
                storeImage(s->sendData);
            else if (cmd == 0xD0)
                mainProgram = s->sendData;
            else if (cmd == 0xD1)
                lineProgram = s->sendData;
            else
                rpProgram = s->sendData;
            s->sendCode = 0;
        }
        break;
    case 0xA1:
        if (image.size() != kImageSize) {
            answer = 0xF4;
            break;
        }
        // Only prepares the blocks. This request gets a plain answer, and the PC then draws the
        // blocks one by one with 0xF0.
        s->recvCode = 0xB1;
        s->recvBlocks.clear();
        for (int n = 0; n < 4; ++n)
            s->recvBlocks.append(image.mid(n * kBlock, kBlock));
        break;
    case 0xA2:
        if (tallies.records.isEmpty()) {
            answer = 0xF7;
            break;
        }
        s->recvCode = 0xB2;
        s->recvBlocks = tallies.records;
        break;
    case 0xA3:
        if (tallies.extra.isEmpty()) {
            answer = 0xF7;
            break;
        }
        s->recvCode = 0xB3;
        s->recvBlocks = {tallies.extra};
        break;
    case 0xF0:
        if (s->recvCode != 0) {
            if (s->recvNext == 0)
                s->recvNext = 1;
            if (s->recvNext <= s->recvBlocks.size()) {
                // The number sent counts from 1 and the list from 0. The counter moves on at once,
                // so the next 0xF0 confirms this block and asks for the one after it.
                const int n = s->recvNext++;
                sendAnswer(s, s->recvCode, rule, n, static_cast<int>(s->recvBlocks.size()), s->recvBlocks[n - 1]);
                return;
            }
            // The final acknowledgement: the tallies have been fetched.
            if (s->recvCode == 0xB2) {
                // With four records the first four 0xF0 bring data and the fifth arrives here. A
                // connection lost before that keeps the records, and they can be fetched again.
                tallies.records.clear();
                info.makeFlags.fill(0);
            } else if (s->recvCode == 0xB3) {
                // The extra record is not deleted, only the time of its fetch is noted, so it can
                // be asked for again.
                info.gotExTime = bcdTime(QDateTime::currentDateTime());
            }
            s->recvCode = 0;
            s->recvNext = 0;
        }
        break;
    case 0xF1:
        // Ends the receive without the final acknowledgement, so the tallies are kept.
        s->recvCode = 0;
        s->recvNext = 0;
        break;
    default: answer = 0xF1; break;
    }
    if (cmd == 0xA1 || cmd == 0xA2 || cmd == 0xA3)
        s->recvNext = 1;
    sendAnswer(s, answer, rule);
}

void DeviceSim::sendAnswer(Session *s, quint8 code, const std::optional<Rule> &rule, int fileNo, int fileCount, const QByteArray &data)
{
    if (!s->socket)
        return;
    const bool isData = code >= 0xB1 && code <= 0xB3;
    const int size = isData ? kDataAnswerSize : kAnswerSize;
    // One script step is used per answer, refusals included. It runs before the status block is
    // built, so its change already shows in this answer.
    if (!script.isEmpty())
        script.takeFirst()(info);
    QByteArray f = peers::answerHead(kTag, 0, size, code, info.closeFlag);
    putBytes(f, 17, infoBlock(info, tallies), 2048);
    if (isData) {
        const int no = rule && rule->fault == Fault::WrongFileNo ? fileNo + 1 : fileNo;
        put16(f, 2065, static_cast<quint32>(no));
        put16(f, 2067, static_cast<quint32>(fileCount));
        putBytes(f, 2069, data, kBlock);
    }
    // Changed before the sum is added, so the sum stays right and the length alone is false.
    if (rule && rule->fault == Fault::WrongLength)
        put16(f, 13, static_cast<quint32>(size - 1));
    peers::appendSum(f, rule && rule->fault == Fault::BadSum);

    if (rule && rule->fault == Fault::Double) {
        // Both copies go out in one write, so the PC may find two whole frames in a single read.
        m_frames->send(s, f + f);
    } else if (rule && rule->fault == Fault::Delay) {
        // Only this answer waits; answers to later commands go out directly and can overtake it.
        m_held.append({s->socket, f, platform::tickMs() + rule->delayMs});
        m_heldTimer->start();
    } else if (rule && rule->fault == Fault::AnswerThenClose) {
        // The answer and the close leave together: the PC finds both in one look.
        m_frames->send(s, f);
        // Qt closes the socket only after the pending bytes are written, so the answer is not cut
        // off.
        s->socket->disconnectFromHost();
    } else {
        m_frames->send(s, f, rule && rule->fault == Fault::Split ? rule->pieces : 1);
    }
}

} // namespace devicesim
