/*
 * Drives a memory card through an adapter library and a polling timer. Operations such as
 * MAllWrite() and SRead() start only from ZKA_STANDBY, set a working status, call the library and
 * leave its code in m_lastResult. The timer tick turns new statuses and codes into OnModeChanged
 * events, reads the card after it is detected or changed, and feeds sound during playback. Events
 * can run in the middle of an operation, so m_status and m_inTick keep ticks and operations apart.
 */
#include "link/ZKAControl.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include "common/mdlMessage.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlPath.h"
#include "common/mdlMsgTables.h"
#include "common/mdlSound.h"
#include "common/mdlWave.h"
#include "link/ZkaLibrary.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MsgBox.h"

namespace mb = platform::msgbox;

namespace lanlink {

namespace {

// After one of these the watch goes back to ZKA_STANDBY, or to ZKA_GETINFO when m_cardChanged is
// set. Any other code drops the control to ZKA_CANTACTION, where the card has to be detected anew.
constexpr qint32 kSoftErrorCodes[] = {11, 107, 114, 300, 301, 302, 303, 304, 305, 306, 307, 500};
// These set m_cardUnusable, which keeps checkCardStatus() from starting a new reading out of
// ZKA_CANTACTION; otherwise an unreadable card would be read again and again. The flag stays until
// a different error, such as 101, is raised or initialize() runs.
constexpr qint32 kUnusableCardCodes[] = {102, 103, 110, 111, 200, 202, 303, 304, 305};
// A call that failed on its way to or from the adapter (pipes, reply time-outs).
constexpr qint32 kTransportFaultCodes[] = {150, 151, 155, 156, 157};
constexpr qint32 kNoAdapter = 112;

template <std::size_t N>
bool inSet(const qint32 (&set)[N], qint32 code)
{
    return std::find(std::begin(set), std::end(set), code) != std::end(set);
}

const QString kNeverStamped = QStringLiteral("----/--/-- --:--:--");

// Card dump offsets.
constexpr std::size_t kMFreeBlocks = 16;
// Six plain binary bytes: year minus 2000, month, day, hour, minute, second. binaryTime() reads
// them and stampCardUpdate() writes them.
constexpr std::size_t kMUpdateStamp = 23;
// Two-byte counts indexed by channel number, so channel 1 sits at offset 34.
constexpr std::size_t kMPageCounts = 32;
// Selects the registration area that readCardName() reads: 0x00 and 0xA0 lead to owner 0xA0, 0xB0
// to owner 0xB0.
constexpr std::size_t kSCurrentTouroku = 1027;
constexpr std::size_t kSUpdateStamp = 1028;
// The index is kept twice, 1024 bytes apart; selectTallyCopy() decides which copy counts.
constexpr std::size_t kSIndex1 = 1536;
constexpr std::size_t kSIndex2 = 2560;
// Relative to the chosen index copy, not to the dump: the first copy's counts begin at 1536 + 54 =
// 1590.
constexpr std::size_t kIndexCounts = 54;

// Registration image offsets.
constexpr qint64 kImageVersion = 12;
constexpr qint64 kImageName = 16;
constexpr qint64 kImageMadeTime = 28;
constexpr qint64 kImageStartYear = 26128;
constexpr qint64 kImagePcFileName = 28176;
constexpr qint64 kImagePcFileTime = 28688;

constexpr std::size_t kPieceBytes = 16384;
// 32 pages of 64 ms make one block of 2048 ms. readRecordTimes() uses both units: recordings are
// counted in pages, free room in blocks.
constexpr int kPagesPerBlock = 32;
constexpr qint64 kTallyHeaderBytes = 16384;
constexpr int kProgressWaitMs = 3000;

struct TallyPeriod {
    int owner;
    const char *ext;
};
// The order must match m_sCount, because SRead() reads entry i only when m_sCount[i] is not 0.
constexpr TallyPeriod kTallyPeriods[5] = {
    {0x91, ".ith"}, {0x92, ".itd"}, {0x93, ".itw"}, {0x94, ".itm"}, {0x95, ".ite"}};

// Low byte first: bytes 0x34, 0x12 give 0x1234. The caller must keep at + 1 inside the vector, as
// operator[] does not check.
unsigned le16(const std::vector<std::uint8_t> &b, std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); }

// Whole seconds of n units of unitMs, .5 going up, at least 1 for a nonzero count.
quint32 roundedSeconds(quint32 n, quint32 unitMs)
{
    if (n == 0)
        return 0;
    // The product is taken in 64 bits, so it cannot overflow. 24 units of 64 ms are 1536 ms, and
    // 2036 / 1000 gives 2; a single unit would give 0 and is raised to 1, so a recorded channel is
    // never taken for an empty one.
    const quint64 s = (quint64(n) * unitMs + 500) / 1000;
    return quint32(std::max<quint64>(s, 1));
}

QString twoDigits(unsigned v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString bcdDigits(std::uint8_t b)
{
    // Both nibbles are printed as they stand, so a byte that is not BCD stays visible: 0xFF shows
    // as FF.
    return QString(QLatin1Char("0123456789ABCDEF"[b >> 4])) + QLatin1Char("0123456789ABCDEF"[b & 0x0F]);
}

// 0x24 gives 2 * 10 + 4 = 24. Nibbles above 9 are not refused, and 0xFF would give 165, so
// readTourokuFile() tests for 0xFF before it converts the start year.
unsigned bcdValue(std::uint8_t b) { return unsigned(b >> 4) * 10 + (b & 0x0F); }

QString bcdTime(const QByteArray &b)
{
    // Bytes missing from a short slice count as 0, so an empty array gives 2000/00/00 00:00:00
    // instead of a read past the end.
    const auto u = [&](int i) { return std::uint8_t(i < b.size() ? b[i] : 0); };
    return QString::number(2000 + bcdValue(u(0))) + QLatin1Char('/') + bcdDigits(u(1)) + QLatin1Char('/') + bcdDigits(u(2))
           + QLatin1Char(' ') + bcdDigits(u(3)) + QLatin1Char(':') + bcdDigits(u(4)) + QLatin1Char(':') + bcdDigits(u(5));
}

QString binaryTime(const std::vector<std::uint8_t> &d, std::size_t at)
{
    // Card stamps are plain binary, unlike the BCD times of the registration image: here byte 24
    // means 2024, while bcdTime() needs 0x24 for it.
    return QString::number(2000 + d[at]) + QLatin1Char('/') + twoDigits(d[at + 1]) + QLatin1Char('/') + twoDigits(d[at + 2])
           + QLatin1Char(' ') + twoDigits(d[at + 3]) + QLatin1Char(':') + twoDigits(d[at + 4]) + QLatin1Char(':')
           + twoDigits(d[at + 5]);
}

// The file's bytes, or an empty array when it is missing.
QByteArray readWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A request running past the end gives fewer bytes than asked for, so callers that need a full
// field check the size themselves.
QByteArray slice(const QByteArray &bytes, qint64 at, qint64 length) { return at < bytes.size() ? bytes.mid(at, length) : QByteArray(); }

bool isDeviceNumber(const QString &s)
{
    // Compares with ASCII digits because QChar::isDigit() would also accept digits of other
    // scripts, which must not get into file names.
    return s.size() == 3 && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

// Returns 0 for the first copy, 1 for the second and -1 when neither is valid. Each pointer needs
// at least five readable bytes.
int selectTallyCopy(const std::uint8_t *first, const std::uint8_t *second)
{
    // A copy is valid with a generation of 0-2 and a written ring entry; the newer of two valid
    // ones follows the other in the cycle 0, 1, 2, 0.
    const auto valid = [](const std::uint8_t *head) { return head[0] <= 2 && head[4] != 0xFF; };
    const bool v1 = valid(first), v2 = valid(second);
    // Generations 2 and 0 make the second copy newer, since (2 + 1) % 3 is 0; with 0 and 2 it is
    // the first. Equal generations also give the first.
    if (v1 && v2)
        return second[0] == (first[0] + 1) % 3 ? 1 : 0;
    if (v1)
        return 0;
    if (v2)
        return 1;
    return -1;
}

bool isWaveTooLong(const QString &path)
{
    const qint32 size = gfnlGetWavDataSize(path);
    // A wave without a usable data size is treated as too long, so the writing operations turn it
    // away.
    if (size <= 0)
        return true;
    // Rounds up to whole blocks, so a single byte over costs another 64 ms. These blocks are the
    // 64 ms units that readRecordTimes() calls pages, not the 2048 ms blocks of m_recBlocks.
    const quint32 blocks = (quint32(size) + MESSAGE_BLOCK_BYTES - 1) / MESSAGE_BLOCK_BYTES;
    return roundedSeconds(blocks, 64) > quint32(kZkaLongestSeconds);
}

// The timer is only prepared here; nothing is polled until setEnabled(true) starts it.
ZKAControl::ZKAControl(QObject *parent, ZkaLibrary *library) : QObject(parent), m_library(library), m_piece(kPieceBytes)
{
    setObjectName(QStringLiteral("zkaCard"));
    m_tmrStatusWatch.setObjectName(QStringLiteral("tmrStatusWatch"));
    m_tmrStatusWatch.setInterval(kZkaWatchIntervalMs);
    connect(&m_tmrStatusWatch, &QTimer::timeout, this, &ZKAControl::tmrStatusWatch_Timer);
    initialize();
}

ZKAControl::~ZKAControl()
{
    // The sound output does not belong to this object, so it is stopped only when this control is
    // the one playing.
    if (m_status == ZKA_PLAYING)
        common::waveStreamOutput().Stop();
}

ZkaLibrary &ZKAControl::lib()
{
    // A library passed to the constructor wins; otherwise the one of the program folder is looked
    // up at first use and kept. The pointer is never deleted here, so the library must outlive the
    // control.
    if (!m_library)
        m_library = &ZkaLibrary::ofProgramFolder();
    return *m_library;
}

QString ZKAControl::workFile(const QString &name) const { return platform::appFile(QStringLiteral("Work/") + name); }

void ZKAControl::yieldEvents()
{
    // Lets screens repaint, cancel buttons work and the watch tick in the middle of a long
    // operation. Status and cancel flag may therefore differ after the call. Without an
    // application object it does nothing.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void ZKAControl::initialize()
{
    m_reportedError = 101;
    m_status = m_raisedStatus = m_lastResult = 0;
    m_cardDetected = m_cardUnusable = m_cardChanged = m_cancelRequested = false;
    m_cardType.clear();
    m_cardName.clear();
    m_cpuVersion.clear();
    m_updateTime = m_tWriteTime = kNeverStamped;
    m_recTimeRemain = 0;
    m_playPiece = 1;
    m_playCh = 1;
    m_fileProgressNow = m_fileProgressTotal = 0;
}

void ZKAControl::setEnabled(bool enabled)
{
    if (enabled) {
        // Enabling twice changes nothing. A real restart goes through initialize(), which clears
        // the card's type, name and detection flags.
        if (m_tmrStatusWatch.isActive())
            return;
        initialize();
        m_tmrStatusWatch.start();
        return;
    }
    m_tmrStatusWatch.stop();
    // Nobody feeds or stops the sound once the watch is off.
    if (m_status == ZKA_PLAYING)
        common::waveStreamOutput().Stop();
}

quint16 ZKAControl::SCount(int TotalType) const
{
    // TotalType is an index in the order of kTallyPeriods. One out of range gives 0, the same as a
    // period without data.
    return TotalType >= 0 && TotalType < int(m_sCount.size()) ? m_sCount[std::size_t(TotalType)] : 0;
}

quint32 ZKAControl::RecBlocks(int ch) const
{
    return ch >= 1 && ch <= kZkaTableChannels ? m_recBlocks[std::size_t(ch)] : 0;
}

qint32 ZKAControl::ProgressNow()
{
    int32_t total = 0, done = 0;
    lib().getStatus(total, done);
    return done;
}

qint32 ZKAControl::ProgressTotal()
{
    int32_t total = 0, done = 0;
    lib().getStatus(total, done);
    return total;
}

void ZKAControl::raise(qint32 status, qint32 code)
{
    if (status == ZKA_ERROR)
        ++m_errorsRaised;
    // A directly connected handler runs inside this emit and may delete the control, so no member
    // is touched after it.
    emit OnModeChanged(status, code);
}

// ---- The watch ----

void ZKAControl::tmrStatusWatch_Timer()
{
    // The library runs the event loop between card blocks: a tick never starts inside another
    // tick's library call, nor inside the first playback read.
    if (m_inTick)
        return;
    m_inTick = true;
    // Becomes null when the control is destroyed during the tick, so that leave() does not write
    // to a freed member.
    QPointer<ZKAControl> self(this);
    const auto leave = [&] {
        if (self)
            m_inTick = false;
    };

    // An adapter pulled out in the middle of a call fails that call on its way (a pipe or a
    // time-out); asked again, the library says the adapter is gone. That is the one fault, reported
    // once by the code that names it. Not while an operation holds the library (it yields to the
    // watch between its blocks).
    if (inSet(kTransportFaultCodes, m_lastResult) && m_lastResult != m_reportedError && m_status != ZKA_DELETE
        && m_status != ZKA_WRITE && m_status != ZKA_READING && m_status != ZKA_FORMAT && lib().cardStatus() == kNoAdapter)
        m_lastResult = kNoAdapter;
    // Taken before this tick's own work: a code that checkCardStatus(), readCardInfo() or
    // playNextPieces() sets below is judged on the next tick.
    const qint32 c = m_lastResult;
    // A good result clears m_reportedError, so a fault that comes back is raised again while a
    // lasting one is raised once. Code 101 straight after 112 is passed over too, and
    // m_reportedError then stays 112.
    if (c == 0) {
        m_reportedError = 0;
    } else if (c != m_reportedError && !(c == 101 && m_reportedError == 112)) {
        m_status = ZKA_ERROR;
        m_reportedError = c;
    }

    if (m_status != ZKA_ERROR) {
        // Events come from comparing statuses at tick time, so a status entered and left between
        // two ticks is never raised.
        if (m_status != m_raisedStatus) {
            m_raisedStatus = m_status;
            raise(m_status, 0);
            // The screen may have switched the control off, or unloaded it, in its handler.
            if (!self || !m_tmrStatusWatch.isActive())
                return leave();
        }
        switch (m_status) {
        case ZKA_CANTACTION:
        case ZKA_STANDBY:
            checkCardStatus();
            break;
        case ZKA_GETINFO:
            readCardInfo();
            break;
        case ZKA_PLAYING:
            playNextPieces();
            break;
        default:
            break;
        }
        return leave();
    }

    if (c == 101)
        m_cardDetected = false;
    m_cardUnusable = inSet(kUnusableCardCodes, c);
    if (inSet(kSoftErrorCodes, c)) {
        raise(ZKA_ERROR, c);
        if (!self)
            return;
        m_raisedStatus = ZKA_ERROR;
        // When an operation has already touched the card, its stored names and times may no longer
        // match, so the card is read again. Since m_raisedStatus is now ZKA_ERROR, the next tick
        // raises the new status as well.
        m_status = m_cardChanged ? ZKA_GETINFO : ZKA_STANDBY;
    } else {
        m_cardChanged = false;
        // With the flag cleared, checkCardStatus() starts a fresh reading as soon as the library
        // answers 0, unless m_cardUnusable holds it back.
        m_cardDetected = false;
        raise(ZKA_ERROR, c);
        if (!self)
            return;
        m_raisedStatus = ZKA_ERROR;
        m_status = ZKA_CANTACTION;
    }
    leave();
}

void ZKAControl::checkCardStatus()
{
    m_lastResult = lib().cardStatus();
    if (m_lastResult == 101) {
        m_cardDetected = false;
        return;
    }
    if (m_lastResult != 0)
        return;
    // Only the step from no card to a card starts a reading; in ZKA_STANDBY an answer of 0 changes
    // nothing. Codes other than 0 and 101 wait in m_lastResult for the next tick.
    if (m_status == ZKA_CANTACTION && !m_cardDetected && !m_cardUnusable) {
        m_cardDetected = true;
        m_status = ZKA_GETINFO;
    }
}

// Tries the card as type M first and takes 102 as the sign to try type S. Success ends in
// ZKA_STANDBY; a failure leaves ZKA_GETINFO and the code in m_lastResult for the next tick to
// judge.
void ZKAControl::readCardInfo()
{
    const QString kdata = workFile(QStringLiteral("KData.tmp"));
    // Both files go before the library is called, so a failed call cannot leave an earlier card's
    // data to be read as this one's.
    QFile::remove(kdata);
    QFile::remove(workFile(kTourokuImageName));

    m_lastResult = lib().readBlockData(kdata, 'M');
    m_cardType = QStringLiteral("M");
    if (m_lastResult == 102) {
        m_lastResult = lib().readBlockData(kdata, 'S');
        m_cardType = QStringLiteral("S");
    }
    const auto finish = [&] {
        m_cardChanged = false;
        QFile::remove(kdata);
    };
    if (m_lastResult != 0)
        return finish();

    const bool message = m_cardType == QLatin1String("M");
    // The dump is read only after the library wrote it; a short one reads as erased bytes.
    const QByteArray raw = readWhole(kdata);
    // The vector has its full size however short the file is, which keeps the fixed offsets in
    // range. For type S it reaches the end of the second index copy: 2560 + 1024 = 3584.
    std::vector<std::uint8_t> dump(std::size_t(message ? 3072 : 3584), 0xFF);
    std::copy_n(raw.constData(), std::min<std::size_t>(std::size_t(raw.size()), dump.size()), dump.begin());

    // The helpers return their value and leave their code in m_lastResult, so each check has to
    // come before the next call overwrites the code.
    m_cpuVersion = getFirmVersion();
    if (m_lastResult != 0)
        return finish();
    m_cardName = readCardName(dump);
    if (m_lastResult != 0)
        return finish();
    if (message) {
        m_updateTime = dump[kMUpdateStamp] == 0xFF ? kNeverStamped : binaryTime(dump, kMUpdateStamp);
        readRecordTimes(dump);
        m_status = ZKA_STANDBY;
        return finish();
    }
    // Type S marks a missing stamp with 0x00 and type M with 0xFF, so the two tests cannot be
    // merged.
    m_updateTime = dump[kSUpdateStamp] == 0x00 ? kNeverStamped : binaryTime(dump, kSUpdateStamp);
    m_ivrNo = readTallyInfo();
    if (m_lastResult != 0)
        return finish();
    readTallyCounts(dump);
    // The three program versions are read only for m_getInfoType 1; in other cases their former
    // texts stay.
    if (m_getInfoType == 1 && !readProgramVersions())
        return finish();
    m_status = ZKA_STANDBY;
    finish();
}

QString ZKAControl::getFirmVersion()
{
    int32_t version = 0;
    m_lastResult = lib().firmVerGet(version);
    // The number is shown by its hex digits, so 0x1A2 becomes 1A2.
    return QString::number(quint32(version), 16).toUpper();
}

// Type M keeps the name as the text of channel 255, type S as ten bytes of the registration image.
// For type S this therefore also fetches the image, fills the properties taken from it and sets
// m_tExist.
QString ZKAControl::readCardName(const std::vector<std::uint8_t> &dump)
{
    if (m_cardType == QLatin1String("M")) {
        std::uint8_t buf[512] = {};
        m_lastResult = lib().readMessageNaiyou(255, buf);
        if (buf[0] == 0xFF)
            return QString();
        const QString text = platform::cp932::decode(QByteArray(reinterpret_cast<const char *>(buf), sizeof buf));
        // The text ends at two NUL characters in a row, so a single one inside does not cut it;
        // without such a pair all of it is kept.
        const int end = text.indexOf(QString(2, QChar(0)));
        return end < 0 ? text : text.left(end);
    }

    int owner = 0;
    switch (dump[kSCurrentTouroku]) {
    case 0x00:
    case 0xA0:
        owner = 0xA0;
        break;
    case 0xB0:
        owner = 0xB0;
        break;
    default:
        // An area the layout does not know: read as a card without registration data.
        forgetTouroku();
        return QString();
    }
    const QString touroku = workFile(kTourokuImageName);
    m_lastResult = lib().readTouroku(owner, touroku);
    // 500 is taken as a card without registration data. Clearing the code lets readCardInfo() go
    // on to ZKA_STANDBY instead of ending in an error.
    if (m_lastResult == 500) {
        forgetTouroku();
        m_lastResult = 0;
        return QString();
    }
    if (m_lastResult != 0)
        return QString();
    m_tExist = true;
    const QByteArray image = readWhole(touroku);
    readTourokuFile(image);
    QByteArray name = slice(image, kImageName, 10);
    while (!name.isEmpty() && (name.endsWith(' ') || name.endsWith('\0') || name.endsWith('\xFF')))
        name.chop(1);
    return platform::cp932::decode(name);
}

void ZKAControl::forgetTouroku()
{
    // A card without registration data (say, after a write that broke off) shows none: nothing of
    // data an earlier reading found stays in the properties.
    m_tExist = false;
    m_tourokuVer.clear();
    m_pcFileName.clear();
    m_pcFileUpdateTime.clear();
    m_tWriteTime = kNeverStamped;
    m_startYear = 0;
}

void ZKAControl::readTourokuFile(const QByteArray &image)
{
    // Only a file the library just wrote is read; what it lacks gives the defaults.
    m_tourokuVer = QString::fromLatin1(slice(image, kImageVersion, 3));
    QByteArray pcName = slice(image, kImagePcFileName, 512);
    // Fill bytes are removed wherever they stand in the 512-byte field, not just at its end.
    pcName.replace('\0', QByteArray()).replace('\xFF', QByteArray());
    m_pcFileName = platform::cp932::decode(pcName);
    const QByteArray pcTime = slice(image, kImagePcFileTime, 6);
    m_pcFileUpdateTime = (pcTime.isEmpty() || pcTime[0] == '\0' || pcTime[0] == '\xFF') ? QString() : bcdTime(pcTime);
    m_tWriteTime = bcdTime(slice(image, kImageMadeTime, 6));
    const QByteArray year = slice(image, kImageStartYear, 1);
    const std::uint8_t y = year.isEmpty() ? 0 : std::uint8_t(year[0]);
    // The year is one BCD byte: 0x19 gives 2019. A result of 0 means that no start year is set.
    m_startYear = (y == 0x00 || y == 0xFF) ? 0 : qint16(2000 + bcdValue(y));
}

// Fetches the tally header into a temporary file just for the three characters of the device
// number at offset 15. Code 115 counts as success with an empty number, as does an erased or short
// header; SRead() then refuses to read.
QString ZKAControl::readTallyInfo()
{
    const QString sinfo = workFile(QStringLiteral("SInfo.dat"));
    m_lastResult = lib().readSyukei(0x90, sinfo);
    if (m_lastResult == 115) {
        m_lastResult = 0;
        QFile::remove(sinfo);
        return QString();
    }
    QByteArray header;
    if (m_lastResult == 0)
        header = readWhole(sinfo);
    QFile::remove(sinfo);
    const QByteArray number = slice(header, 15, 3);
    if (number.size() < 3 || std::uint8_t(number[0]) == 0xFF)
        return QString();
    return QString::fromLatin1(number);
}

void ZKAControl::readTallyCounts(const std::vector<std::uint8_t> &dump)
{
    const int copy = selectTallyCopy(dump.data() + kSIndex1, dump.data() + kSIndex2);
    // Without a valid copy the counts become 0 and SRead() finds nothing to do. Otherwise the last
    // of five counts in the second copy lies at 2560 + 54 + 8 = 2622.
    for (std::size_t i = 0; i < m_sCount.size(); ++i)
        m_sCount[i] = copy < 0 ? 0 : quint16(le16(dump, (copy == 0 ? kSIndex1 : kSIndex2) + kIndexCounts + 2 * i));
}

void ZKAControl::readRecordTimes(const std::vector<std::uint8_t> &dump)
{
    for (int ch = 1; ch <= kZkaTableChannels; ++ch) {
        // Room is taken in whole blocks but time follows the pages: 33 pages occupy 2 blocks and
        // last 2112 ms, shown as 2 s.
        const quint32 pages = le16(dump, kMPageCounts + 2 * std::size_t(ch));
        m_recBlocks[std::size_t(ch)] = (pages + kPagesPerBlock - 1) / kPagesPerBlock;
        m_recTime[std::size_t(ch)] = quint16(roundedSeconds(pages, 64));
    }
    // The cap keeps an erased field, 0xFFFF, from showing as a huge remaining time; 2032 blocks
    // give 4162 s.
    const quint32 freeBlocks = std::min<quint32>(le16(dump, kMFreeBlocks), 2032);
    m_recTimeRemain = qint32(roundedSeconds(freeBlocks, 2048));
}

bool ZKAControl::readProgramVersions()
{
    QString *versions[] = {&m_mainVer, &m_lineVer, &m_rpVer};
    const int owners[] = {0x55, 0x66, 0x77};
    for (int i = 0; i < 3; ++i) {
        std::uint8_t v[3] = {};
        m_lastResult = lib().readProgVer(owners[i], v);
        // 500 here means that this program has no version on the card: it is shown as dashes and
        // the loop goes on. A version of bytes 1, 2, 3 becomes 123.
        if (m_lastResult == 500) {
            *versions[i] = QStringLiteral("---");
            m_lastResult = 0;
        } else if (m_lastResult == 0) {
            *versions[i] = QString::number(v[0]) + QString::number(v[1]) + QString::number(v[2]);
        } else {
            return false;
        }
    }
    return true;
}

// Reads the card's block data, changes only the six stamp bytes and writes it back, with flags
// chosen by card type. It overwrites m_lastResult, so a caller that still needs an earlier code
// must save it, as writeOneChannel() does.
void ZKAControl::stampCardUpdate()
{
    const bool message = m_cardType == QLatin1String("M");
    const char kind = message ? 'M' : 'S';
    const QString kdata = workFile(QStringLiteral("KData.tmp"));
    m_lastResult = lib().readBlockData(kdata, kind);
    if (m_lastResult != 0) {
        // Never copy a stale or missing dump back to the card.
        QFile::remove(kdata);
        return;
    }
    const QDateTime now = platform::now();
    const char stamp[6] = {char(now.date().year() - 2000), char(now.date().month()), char(now.date().day()),
                           char(now.time().hour()), char(now.time().minute()), char(now.time().second())};
    QFile f(kdata);
    // ReadWrite keeps the rest of the dump; WriteOnly would empty the file, and that would then go
    // to the card.
    if (!f.open(QIODevice::ReadWrite) || !f.seek(message ? qint64(kMUpdateStamp) : qint64(kSUpdateStamp))
        || f.write(stamp, 6) != 6) {
        f.close();
        QFile::remove(kdata);
        // 303 is one of kSoftErrorCodes, so the watch reports a failure of the local file like a
        // code from the library.
        m_lastResult = 303;
        return;
    }
    // Closing flushes the buffered bytes, so the library finds the new stamp when it opens the
    // path.
    f.close();
    uint16_t flags[11] = {};
    if (message) {
        flags[0] = flags[1] = 1;
    } else {
        flags[2] = flags[3] = flags[4] = 1;
    }
    m_lastResult = lib().writeBlockData(kdata, flags, kind);
    QFile::remove(kdata);
}

// ---- Operations ----

void ZKAControl::setCardName(const QString &name)
{
    if ((m_status != ZKA_STANDBY && m_status != ZKA_GETINFO) || name == m_cardName)
        return;
    m_status = ZKA_WRITE;
    m_cardChanged = true;
    if (m_cardType == QLatin1String("M")) {
        const QByteArray bytes = platform::cp932::fixed(name, 512);
        // Channel 255 is where readCardName() looks for the card's own name.
        m_lastResult = lib().writeMessageNaiyou(255, reinterpret_cast<const std::uint8_t *>(bytes.constData()));
    }
    // On failure the status stays ZKA_WRITE until the next tick reports the code and chooses the
    // resting status. The other operations leave their library failures to the watch in the same
    // way.
    if (m_lastResult == 0) {
        m_status = ZKA_STANDBY;
        m_cardName = name;
    }
}

// Returns the status found on entry, as MAllWrite() and the other card operations do. Any value
// but ZKA_STANDBY means nothing was done; ZKA_STANDBY does not mean success, which shows only
// through the watch's events.
qint32 ZKAControl::FormatCard(qint32 CardType)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY || (CardType != 0 && CardType != 1))
        return entry;
    m_status = ZKA_FORMAT;
    m_cardChanged = true;
    m_lastResult = lib().cardFormat(CardType == 0 ? 'M' : 'S');
    yieldEvents();
    if (m_lastResult == 0)
        m_status = ZKA_GETINFO;
    return entry;
}

qint32 ZKAControl::GetRecTime(int Ch) const
{
    return Ch >= kZkaFirstChannel && Ch <= kZkaLastChannel ? m_recTime[std::size_t(Ch)] : 0;
}

QString ZKAControl::channelFile(const QString &folder, int ch) const
{
    // Channel 7 gives ch007.wav. MAllRead() writes these names and MAllWrite() looks for them, so
    // one set can go back to a card.
    return folder + QStringLiteral("/ch%1.wav").arg(ch, 3, 10, QLatin1Char('0'));
}

bool ZKAControl::waitForProgressWindow()
{
    // The screen opens the window on the status event of the next tick; never wait unbounded.
    const qint64 start = platform::tickMs();
    while (!gfnfIsProgressLoaded()) {
        if (platform::tickMs() - start > kProgressWaitMs)
            return false;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

quint8 ZKAControl::recordedChannels() const
{
    int count = 0;
    // A recorded channel has a time of at least 1 s, so testing m_recTime here agrees with the
    // m_recBlocks test in MDeleteAll().
    for (int ch = kZkaFirstChannel; ch <= kZkaLastChannel; ++ch)
        count += m_recTime[std::size_t(ch)] != 0 ? 1 : 0;
    return quint8(count);
}

// Uses up the request, so one cancel ends one operation. Callers pass ZKA_STANDBY while the card
// is unchanged and ZKA_GETINFO once channels may have been altered and must be read again.
bool ZKAControl::takeCancel(qint32 endStatus)
{
    if (!m_cancelRequested)
        return false;
    m_cancelRequested = false;
    m_status = endStatus;
    return true;
}

// Works in three passes: check the files, erase the channels to be replaced, write the new
// recordings. Erasing first frees all their room before the first write. Channels whose file is
// missing, empty or too long keep what they have.
qint32 ZKAControl::MAllWrite(const QString &FolderPath)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY)
        return entry;
    m_status = ZKA_DELETE;
    m_fileProgressNow = m_fileProgressTotal = 0;

    // The erasing pass counts every voice file that is too long and every recorded channel it
    // erases, so the count covers exactly those.
    std::array<bool, kZkaLastChannel + 1> voice{}, tooLong{};
    int count = 0;
    for (int ch = kZkaFirstChannel; ch <= kZkaLastChannel; ++ch) {
        const std::size_t i = std::size_t(ch);
        const QString file = channelFile(FolderPath, ch);
        voice[i] = QFileInfo::exists(file) && gfniGetWavSeconds(file) != 0;
        tooLong[i] = voice[i] && isWaveTooLong(file);
        if (voice[i] && (tooLong[i] || m_recBlocks[i] != 0))
            ++count;
        if (takeCancel(ZKA_STANDBY))
            return entry;
    }
    m_fileProgressNow = 0;
    m_fileProgressTotal = quint8(count);
    m_cardChanged = true;

    std::array<bool, kZkaLastChannel + 1> marked{};
    bool toldTooLong = false;
    int markedCount = 0;
    for (int ch = kZkaFirstChannel; ch <= kZkaLastChannel; ++ch) {
        const std::size_t i = std::size_t(ch);
        if (voice[i]) {
            if (tooLong[i]) {
                if (!toldTooLong) {
                    toldTooLong = true;
                    // The message is shown once, however many files are too long. The progress
                    // window must be open before it is closed, or it would appear later on top of
                    // the message.
                    waitForProgressWindow();
                    gsbCloseProgress();
                    yieldEvents();
                    gsbMsgCardError(ZKA_ERR_WAVE_TOO_LONG);
                    gsbShowProgress(PROGRESS_CARD_ERASE_FILES, this);
                }
                ++m_fileProgressNow;
            } else {
                marked[i] = true;
                ++markedCount;
                if (m_recBlocks[i] != 0) {
                    // An empty file name makes writeMessage() erase the channel.
                    m_lastResult = lib().writeMessage(ch, QString());
                    if (m_lastResult != 0)
                        return entry;
                    ++m_fileProgressNow;
                }
            }
        }
        if (takeCancel(ZKA_GETINFO))
            return entry;
    }

    m_fileProgressNow = 0;
    m_fileProgressTotal = quint8(markedCount);
    m_status = ZKA_WRITE;
    for (int ch = kZkaFirstChannel; ch <= kZkaLastChannel; ++ch) {
        if (marked[std::size_t(ch)]) {
            m_lastResult = lib().writeMessage(ch, channelFile(FolderPath, ch));
            ++m_fileProgressNow;
        }
        if (m_lastResult != 0)
            return entry;
        if (takeCancel(ZKA_GETINFO))
            return entry;
        yieldEvents();
    }
    // A failed or cancelled run returns before this point, so the card then keeps its old stamp.
    stampCardUpdate();
    m_status = ZKA_GETINFO;
    return entry;
}

qint32 ZKAControl::MAllRead(const QString &FolderPath)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY)
        return entry;
    m_status = ZKA_READING;
    m_cardChanged = true;
    m_fileProgressNow = 0;
    m_fileProgressTotal = recordedChannels();
    // The answer lives across channels: 3 stays and ends the asking, 4 becomes a cancel, and 0
    // stands for no file in the way. Any other answer skips the channel, which still counts as
    // progress.
    int answer = 0;
    for (int ch = kZkaFirstChannel; ch <= kZkaLastChannel; ++ch) {
        if (m_recTime[std::size_t(ch)] != 0) {
            const QString file = channelFile(FolderPath, ch);
            if (answer != 3) {
                if (QFileInfo::exists(file)) {
                    waitForProgressWindow();
                    answer = gfniAskOverwriteMessage(QStringLiteral("ch%1.wav").arg(ch, 3, 10, QLatin1Char('0')), ch);
                } else {
                    answer = 0;
                }
            }
            if (answer == 0 || answer == 1 || answer == 3)
                m_lastResult = lib().readMessage(ch, file);
            else if (answer == 4)
                m_cancelRequested = true;
            ++m_fileProgressNow;
        }
        if (m_lastResult != 0)
            return entry;
        if (takeCancel(ZKA_STANDBY))
            return entry;
        yieldEvents();
    }
    if (m_lastResult == 0)
        m_status = ZKA_STANDBY;
    return entry;
}

qint32 ZKAControl::TRead(const QString &) { return 0; }

qint32 ZKAControl::TWrite(const QString &FileFullPath)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY)
        return entry;
    m_status = ZKA_WRITE;
    m_cardChanged = true;
    m_lastResult = lib().writeTouroku(0xA0, FileFullPath);
    yieldEvents();
    if (m_lastResult == 0) {
        stampCardUpdate();
        m_status = ZKA_STANDBY;
    }
    return entry;
}

qint32 ZKAControl::PWrite(const QString &FileFullPath, qint32 FileType)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY)
        return entry;
    m_status = ZKA_WRITE;
    m_cardChanged = true;
    // The order matches readProgramVersions(): FileType 0, 1 and 2 are the owners read back into
    // m_mainVer, m_lineVer and m_rpVer.
    static constexpr int owners[] = {0x55, 0x66, 0x77};
    if (FileType >= 0 && FileType <= 2)
        m_lastResult = lib().writeTouroku(owners[FileType], FileFullPath);
    yieldEvents();
    if (m_lastResult == 0) {
        stampCardUpdate();
        m_status = ZKA_GETINFO;
    }
    return entry;
}

// Reads each period with data into its own file in Work and, when Delete is set, clears the card's
// tallies afterwards, so a failed read loses nothing. resOriFileName receives the common name
// without extension, and only once all files are complete.
qint32 ZKAControl::SRead(QString &resOriFileName, bool Delete)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY)
        return entry;
    // The device number becomes part of file names: three digits or nothing is read.
    if (!isDeviceNumber(m_ivrNo)) {
        m_lastResult = ZKA_ERR_NO_SDATA;
        return entry;
    }
    m_fileProgressNow = 0;
    int periods = 0;
    for (quint16 n : m_sCount)
        periods += n != 0 ? 1 : 0;
    m_fileProgressTotal = quint8(periods);
    // Without data the call ends with no error, and resOriFileName keeps its former value.
    if (periods == 0)
        return entry;

    m_status = ZKA_READING;
    // Device 012 at 14:07:09 on 5 March 2024 gives 012_20240305140709. The time is taken once, so
    // the files of one read share the name.
    const QString baseName = m_ivrNo + QLatin1Char('_') + platform::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString base = workFile(baseName);
    const auto removeAll = [&] {
        for (const auto &p : kTallyPeriods)
            QFile::remove(base + QLatin1String(p.ext));
    };
    // Deletes every file of this run, so no partial set is left behind. The status stays a working
    // one, and the watch reports the code in m_lastResult.
    const auto cleanUp = [&] {
        if (m_cancelRequested) {
            m_lastResult = ZKA_CANCELLED;
            m_cancelRequested = false;
        }
        removeAll();
        return entry;
    };

    for (std::size_t i = 0; i < 5; ++i) {
        if (m_sCount[i] != 0) {
            ++m_fileProgressNow;
            m_lastResult = lib().readSyukei(kTallyPeriods[i].owner, base + QLatin1String(kTallyPeriods[i].ext));
            yieldEvents();
        }
        // Tested before the result, because CancelTotal() also stops the library and the read may
        // then return a code of its own; the caller should see ZKA_CANCELLED.
        if (m_cancelRequested) {
            m_lastResult = ZKA_CANCELLED;
            m_cancelRequested = false;
            return cleanUp();
        }
        if (m_lastResult != 0)
            return cleanUp();
    }

    m_status = ZKA_DELETE;
    for (const auto &p : kTallyPeriods) {
        const QString file = base + QLatin1String(p.ext);
        QFileInfo info(file);
        if (!info.exists())
            continue;
        // A file of exactly the header's size holds no records, so it is dropped without an error.
        if (info.size() == kTallyHeaderBytes) {
            QFile::remove(file);
            continue;
        }
        // The workbooks of this read are not made yet.
        QFile f(file);
        const char zeros[6] = {};
        if (!f.open(QIODevice::ReadWrite) || !f.seek(18) || f.write(zeros, 6) != 6) {
            m_lastResult = ZKA_ERR_FILE_WRITE;
            return cleanUp();
        }
    }
    if (Delete) {
        m_lastResult = lib().readSyukei(0, QString());
        if (m_lastResult != 0) {
            // Every file is complete: keep them and their name, and let the watch report the failure.
            resOriFileName = baseName;
            return entry;
        }
    }
    resOriFileName = baseName;
    m_status = ZKA_STANDBY;
    return entry;
}

qint32 ZKAControl::eraseOneChannel(int Ch, bool withContents)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY || Ch < kZkaFirstChannel || Ch > kZkaLastChannel || m_recBlocks[std::size_t(Ch)] == 0)
        return entry;
    m_status = ZKA_DELETE;
    m_cardChanged = true;
    m_lastResult = lib().writeMessage(Ch, QString());
    yieldEvents();
    if (withContents && m_lastResult == 0) {
        yieldEvents();
        const std::uint8_t zeros[512] = {};
        // Erasing the sound leaves the channel's 512-byte text in place; it is zeroed separately,
        // and only after the sound is gone.
        m_lastResult = lib().writeMessageNaiyou(Ch, zeros);
    }
    if (m_lastResult == 0) {
        stampCardUpdate();
        m_status = ZKA_GETINFO;
    }
    return entry;
}

qint32 ZKAControl::MDeleteOne(int Ch) { return eraseOneChannel(Ch, false); }

qint32 ZKAControl::MNDeleteOne(int Ch) { return eraseOneChannel(Ch, true); }

qint32 ZKAControl::MDeleteAll()
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY)
        return entry;
    m_status = ZKA_DELETE;
    m_cardChanged = true;
    m_fileProgressNow = 0;
    m_fileProgressTotal = recordedChannels();
    for (int ch = kZkaFirstChannel; ch <= kZkaLastChannel; ++ch) {
        if (m_recBlocks[std::size_t(ch)] != 0) {
            m_lastResult = lib().writeMessage(ch, QString());
            if (m_lastResult != 0)
                return entry;
            ++m_fileProgressNow;
            yieldEvents();
        }
        // Channels erased before the cancel stay erased, so the card is read again, though not
        // stamped.
        if (takeCancel(ZKA_GETINFO))
            return entry;
    }
    if (m_lastResult == 0) {
        stampCardUpdate();
        m_status = ZKA_GETINFO;
    }
    return entry;
}

// Serves both writing calls; a null Naiyou means sound only. A file that is too long or unusable
// is told in a message box here and leaves the status alone, while lack of room goes to the watch
// as ZKA_ERR_FULL.
qint32 ZKAControl::writeOneChannel(int Ch, const QString &FileName, const QString *Naiyou, const QString &caption)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY || Ch < kZkaFirstChannel || Ch > kZkaLastChannel)
        return entry;
    if (isWaveTooLong(FileName)) {
        gsbMsgCardError(ZKA_ERR_WAVE_TOO_LONG);
        return entry;
    }
    const qint16 seconds = gfniGetWavSeconds(FileName);
    if (seconds < 1) {
        gfniShowMsg(QStringLiteral("書き込むことができないファイルです。"), mb::Exclamation, caption);
        return entry;
    }
    // The old recording counts as room because it is replaced: with 10 s free and 20 s on the
    // channel, a 30 s file passes and one of 31 s does not.
    if (m_recTimeRemain + m_recTime[std::size_t(Ch)] < seconds) {
        m_lastResult = ZKA_ERR_FULL;
        return entry;
    }
    // One library write replaces the recording: it checks the room before the old one is erased.
    m_status = ZKA_DELETE;
    m_cardChanged = true;
    // Gives a due tick the chance to raise ZKA_DELETE before the status moves on to ZKA_WRITE.
    yieldEvents();
    m_status = ZKA_WRITE;
    m_lastResult = lib().writeMessage(Ch, FileName);
    yieldEvents();
    if (!Naiyou) {
        // Saved because stampCardUpdate() overwrites m_lastResult. The three codes named below
        // still lead to a stamp and a new reading; any other failure returns at once and leaves
        // the rest to the watch.
        const qint32 written = m_lastResult;
        if (written != 0 && written != ZKA_ERR_FULL && written != ZKA_ERR_NO_BLOCKS && written != ZKA_ERR_FILE_OPEN)
            return entry;
        stampCardUpdate();
        // The write's own code is still reported, and the card read again.
        if (written != 0)
            m_lastResult = written;
        m_status = ZKA_GETINFO;
        return entry;
    }
    if (m_lastResult != 0)
        return entry;
    QString current;
    NReadOne(Ch, current);
    if (!Naiyou->isEmpty() && *Naiyou != current) {
        const QByteArray bytes = platform::cp932::fixed(*Naiyou, 512);
        m_lastResult = lib().writeMessageNaiyou(Ch, reinterpret_cast<const std::uint8_t *>(bytes.constData()));
    }
    if (m_lastResult == 0) {
        stampCardUpdate();
        m_status = ZKA_GETINFO;
    }
    return entry;
}

qint32 ZKAControl::MWriteOne(int Ch, const QString &FileName) { return writeOneChannel(Ch, FileName, nullptr, QString()); }

qint32 ZKAControl::MNWriteOne(int Ch, const QString &FileName, const QString &Naiyou)
{
    return writeOneChannel(Ch, FileName, &Naiyou, QStringLiteral("カードでエラーが発生しました。"));
}

qint32 ZKAControl::MReadOne(int Ch, const QString &FolderPath)
{
    const qint32 entry = m_status;
    // Tests against the table's own limits, which also keeps the m_recTime index in range; writing
    // and erasing use kZkaFirstChannel and kZkaLastChannel instead.
    if (entry != ZKA_STANDBY || Ch < 1 || Ch > kZkaTableChannels || m_recTime[std::size_t(Ch)] == 0)
        return entry;
    m_status = ZKA_READING;
    m_cardChanged = true;
    m_lastResult = lib().readMessage(Ch, channelFile(FolderPath, Ch));
    if (m_lastResult == 0)
        m_status = ZKA_STANDBY;
    return entry;
}

qint32 ZKAControl::NReadOne(int, QString &) { return m_status; }

qint32 ZKAControl::NWriteOne(int, const QString &) { return m_status; }

void ZKAControl::CancelProcess()
{
    // Only leaves a request, which the loops over channels or periods pick up between two steps.
    // In any other status the call is ignored.
    if (m_status == ZKA_DELETE || m_status == ZKA_WRITE || m_status == ZKA_READING)
        m_cancelRequested = true;
}

void ZKAControl::CancelTotal()
{
    if (m_status != ZKA_READING)
        return;
    // Stops the library within the current transfer, where CancelProcess() would let the period
    // finish first.
    lib().cancel();
    m_cancelRequested = true;
}

// ---- Playback ----

bool ZKAControl::feedPiece()
{
    int32_t bytes = 0;
    m_lastResult = lib().readMessageData(m_playCh, int(m_playPiece), m_piece.data(), bytes);
    // Pieces count from 1, and the number moves on even when the read failed.
    ++m_playPiece;
    if (m_lastResult != 0) {
        // The status stays ZKA_PLAYING here; the next tick finds the code in m_lastResult and
        // turns it into an error event.
        common::waveStreamOutput().Stop();
        return false;
    }
    // Holds the library's count to the buffer: a negative one plays nothing, and one too large
    // does not read past m_piece.
    const std::size_t count = std::size_t(std::clamp<int32_t>(bytes, 0, int32_t(kPieceBytes)));
    for (std::size_t at = 0; at < count; at += common::SOUND_BLOCK_BYTES) {
        std::uint8_t block[common::SOUND_BLOCK_BYTES];
        const std::size_t take = std::min<std::size_t>(common::SOUND_BLOCK_BYTES, count - at);
        std::copy_n(m_piece.data() + at, take, block);
        // µ-law silence, never 0x00 (its loudest negative sample).
        std::fill(block + take, block + common::SOUND_BLOCK_BYTES, std::uint8_t(0xFF));
        common::waveStreamOutput().SetWaveData(block);
    }
    return true;
}

qint32 ZKAControl::MPlay(int Ch)
{
    const qint32 entry = m_status;
    if (entry != ZKA_STANDBY || Ch < kZkaFirstChannel || Ch > kZkaLastChannel || m_recTime[std::size_t(Ch)] == 0)
        return entry;
    m_status = ZKA_PLAYING;
    m_playPiece = 1;
    m_playCh = Ch;
    common::waveStreamOutput().Play();
    // In Playing the watch itself fetches blocks: keep it out of this first read.
    const bool wasInTick = m_inTick;
    m_inTick = true;
    feedPiece();
    // Put back rather than cleared: MPlay() may be called from a handler inside a tick, and the
    // flag must then stay set until that tick ends.
    m_inTick = wasInTick;
    return entry;
}

void ZKAControl::playNextPieces()
{
    const std::uint8_t queued = common::waveStreamOutput().setbuffers();
    // An empty queue is the only normal end of playback; it comes after the last piece has been
    // played out.
    if (queued == 0) {
        common::waveStreamOutput().Stop();
        m_status = ZKA_STANDBY;
        return;
    }
    // Fetches at most one piece a tick, and only when three or fewer blocks are queued. A
    // recording of 3 blocks is read as pieces 1 to 3; after that the queue runs dry and the branch
    // above ends playback.
    if (queued > 3 || m_playPiece > m_recBlocks[std::size_t(m_playCh)])
        return;
    feedPiece();
}

void ZKAControl::MStop()
{
    if (m_status != ZKA_PLAYING)
        return;
    // m_playPiece needs no reset, because MPlay() starts from piece 1 each time.
    m_status = ZKA_STANDBY;
    common::waveStreamOutput().Stop();
}

} // namespace lanlink
