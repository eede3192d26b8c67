/*
 * Runs the LAN link to the device as a state machine driven by a timer. The public calls mostly
 * queue frames or set a state; tick() then reads one answer, checks it, lets phaseStep() act on it
 * and sends at most one frame through sendStep(). m_status, m_countdown, m_awaiting and m_queue
 * are shared by these steps, so their order within a tick matters. Received data goes to part
 * files that take their final names once a transfer is accepted. A registration image must be
 * received on the same connection before tallies, because their file header is cut from it.
 */
#include "link/SocketControl.h"

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "common/AppVersion.h"
#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "link/PartFile.h"
#include "platform/AppPath.h"
#include "platform/Assert.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/MsgBox.h"

Q_LOGGING_CATEGORY(lcLan, "rud.link.lan")

namespace lanlink {

namespace {

// A complete registration image is four blocks, the same count at which state 145 of phaseStep()
// stops expecting more. finishImageFile() and the tally header both test against this size.
constexpr int kImageSize = 4 * kBlockSize;
// The fourth block of the image, which saveReceivedData() copies to the front of each new tally
// file.
constexpr int kTallyHeaderOffset = 3 * kBlockSize;
// Position inside a tally file, and so inside the copied header block: finishTallyFiles() zeroes
// bytes 18 to 23.
constexpr int kMadeFlagsOffset = 18;
constexpr int kMadeFlagsSize = 6;
// Must hold each extension saveReceivedData() can choose. The list drives the search for an unused
// name, the final rename and the deletion, so a missing entry would leave its part file behind.
const char *const kTallyExtensions[] = {".itd", ".ith", ".itw", ".itm", ".ite"};

// Reads outside the array give 0, so an empty queue head or a truncated image needs no length
// check at the caller.
quint8 byteAt(const QByteArray &b, qsizetype i) { return i >= 0 && i < b.size() ? static_cast<quint8>(b[i]) : 0; }

void showError(const QString &text) { gfniShowMsg(text, platform::msgbox::OkOnly); }
} // namespace

// A null socket is replaced by a TCP one, so m_socket can be used without tests elsewhere. The
// timer is only prepared here; updateTimer() decides when it runs.
SocketControl::SocketControl(std::unique_ptr<LinkSocket> socket, QObject *parent)
    : QObject(parent), m_socket(socket ? std::move(socket) : makeTcpSocket())
{
    m_timer.setInterval(kTickIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SocketControl::tick);
}

SocketControl::~SocketControl() = default;

// The timer runs only while the control is enabled and an interval is set; resetLink() provides
// the second condition.
void SocketControl::updateTimer()
{
    if (m_enabled && m_intervalSet) {
        // Calling start() on a running timer would restart its interval, and repeated calls could
        // keep pushing the next tick away.
        if (!m_timer.isActive())
            m_timer.start();
    } else {
        m_timer.stop();
    }
}

void SocketControl::setEnabled(bool actionEnabled)
{
    // Time-outs count ticks: a control that was stopped has waited for nothing, so a reply it
    // still awaits gets the whole time again.
    if (actionEnabled && !m_enabled && m_status != STATUS_NONE && m_status != STATUS_ERROR)
        m_countdown = kReplyTimeoutMs;
    m_enabled = actionEnabled;
    updateTimer();
}

// ---- methods -------------------------------------------------------------------------------

void SocketControl::resetLink()
{
    m_intervalSet = true;
    m_progressNow = 0;
    m_queue.ClearItems();
    m_errorCode = 0;
    m_errorText.clear();
    m_countdown = 0;
    m_saveFolder.clear();
    m_awaiting = false;
    m_expectedLength = 0;
    m_buffer.clear();
    m_cancelRequest = false;
    m_info = IVRInfo();
    OriFileName.clear();
    m_tallyHeader.clear();
    m_receivedImage.clear();
    m_receivedVersion.clear();
}

// Only ConnectStart() calls this, so the names of the last image can still be read after Abort()
// or a lost link, until the next connection begins.
void SocketControl::clearNameTexts()
{
    for (auto &s : m_messageComment)
        s.clear();
    for (auto &s : m_transName)
        s.clear();
    for (auto &s : m_transTel)
        s.clear();
    m_transLineType.fill(0);
    for (auto &s : m_patternNameSentaku)
        s.clear();
    for (auto &s : m_patternNameTree)
        s.clear();
}

// Does nothing unless the socket is closed. Otherwise it only prepares the state; the socket is
// opened by phaseStep() in a later tick. The retry in STATUS_ERROR passes this object's own
// members as the reference arguments, so resetLink() must not clear the host, the device number or
// the header: they would be empty before they are copied back.
void SocketControl::ConnectStart(const QString &ipAddress, int port, const QString &ivrNo, const QString &multiSockHeader)
{
    if (m_socket->state() != LinkSocket::Closed)
        return;
    resetLink();
    m_remoteHost = ipAddress;
    m_remotePort = port;
    m_ivrNo = ivrNo;
    m_multiSockHeader = multiSockHeader;
    // 1 means that one retry after a time-out is still available. The retry path overwrites it
    // with 3 after this call returns, so that a second time-out is final.
    m_reconnectState = 1;
    if (gfDebugMode)
        m_lastLoggedMode = 1024;
    clearNameTexts();
    // Has to follow resetLink(), which replaces the whole m_info. Lines count from 1, so element 0
    // is not used.
    for (int k = 1; k <= 24; ++k)
        m_info.arrivalRank[static_cast<size_t>(k)] = 255;
    m_status = STATUS_OPEN;
    updateTimer();
}

// Ends the link at once, without a disconnect command. Part files go first, because resetLink()
// clears the paths needed to find them. Setting m_lastReported as well keeps the next tick from
// reporting STATUS_NONE as a change.
void SocketControl::Abort()
{
    discardPartFiles();
    m_socket->close();
    resetLink();
    m_reconnectState = 0;
    m_status = STATUS_NONE;
    m_lastReported = STATUS_NONE;
}

// Tests for a whole group of frames, so that a transfer is queued completely or not at all.
bool SocketControl::roomFor(int frames) const { return m_queue.ItemCount() + frames <= QueueClass::kSlots; }

// Appends one command frame, or drops it silently when the queue is full; callers that must know
// test roomFor() first. With arm set, the reply time starts now. Commands queued without it get
// their time when startQueuedCommand() enters their phase.
void SocketControl::queueCommand(quint8 command, quint8 param, const QByteArray &data, bool arm)
{
    if (!roomFor(1))
        return;
    m_queue.PushItem(makeCommandFrame(command, param, data));
    if (arm)
        m_countdown = kReplyTimeoutMs;
}

// Asks the device for an orderly end. The command waits its turn in the queue; its answer then
// takes phaseStep() through 32 and 33 to STATUS_NONE.
void SocketControl::ConnectEnd()
{
    if (inDefault() && roomFor(1))
        queueCommand(CMD_DISCONNECT);
}

// Queues the start command followed by the blocks of the file. The file type is itself the command
// code, and the block code and count are derived from it. The blocks go out one by one, each after
// the device has accepted the frame before it.
void SocketControl::SendFile(const QString &fileNameFullPath, int fileType)
{
    // Only the four send types have a phase; any other start command would sit at the head of
    // the queue unsent until the link timed out.
    if (!inDefault()
        || (fileType != FILETYPE_TDATA_SEND && fileType != FILETYPE_MDATA_SEND && fileType != FILETYPE_LDATA_SEND
            && fileType != FILETYPE_RDATA_SEND))
        return;
    const auto start = static_cast<quint8>(fileType);
    const quint8 blockCode = blockCodeForStart(start);
    const int blocks = blockCountForCode(blockCode);
    // One start frame plus all blocks: four blocks, for instance, need five free slots.
    if (!roomFor(1 + blocks))
        return;
    QByteArray content;
    if (blocks > 0) {
        // The whole file is read and checked before anything is queued: a half-queued
        // transfer would leave the device waiting for blocks that never come.
        QFile file(fileNameFullPath);
        if (!file.exists()) {
            showError(QStringLiteral("ファイルが見つかりません。(53)"));
            return;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            showError(QStringLiteral("ファイルにアクセスできません。(75)"));
            return;
        }
        // Asks for one byte more than the wanted size, so a file that is too long fails the
        // comparison below just as a short one does, without being read to its end.
        content = file.read(static_cast<qint64>(blocks) * kBlockSize + 1);
        if (content.size() != static_cast<qsizetype>(blocks) * kBlockSize) {
            qCWarning(lcLan) << "file to send has" << content.size() << "bytes, expected" << blocks * kBlockSize;
            showError(QStringLiteral("ファイルのサイズが正しくありません。(59)"));
            return;
        }
    }
    queueCommand(start);
    // Block numbers start at 1 while offsets start at 0: block 1 is cut at 0, block 2 at
    // kBlockSize. These frames must directly follow the start command, because the send phase
    // takes the next frame from the queue after each acceptance.
    for (int n = 1; n <= blocks; ++n)
        m_queue.PushItem(makeBlockFrame(blockCode, static_cast<quint16>(n), content.mid(static_cast<qsizetype>(n - 1) * kBlockSize, kBlockSize)));
}

// Queues one of the three receive commands; the data arrives later through saveReceivedData().
// Unlike the other commands it is also taken during STATUS_GETINFO.
void SocketControl::ReceiveFile(const QString &saveFolder, int fileType)
{
    const int phase = m_status & 0xF0;
    if ((phase != STATUS_GETINFO && phase != STATUS_DEFAULT) || !roomFor(1))
        return;
    if (fileType != FILETYPE_TDATA_RECEIVE && fileType != FILETYPE_SDATA_RECEIVE && fileType != FILETYPE_SDATAEX_RECEIVE)
        return;
    if (fileType == FILETYPE_TDATA_RECEIVE) {
        // Only the registration receive replaces the image; other types leave the folder alone.
        // The old image stays until a complete one replaces it; only a stale part file goes.
        m_saveFolder = saveFolder;
        QFile::remove(partPath(receivedImagePath()));
        // From here until a new image is complete, tallies cannot be received, since
        // saveReceivedData() requires a full image for their header.
        m_receivedImage.clear();
    }
    queueCommand(static_cast<quint8>(fileType));
}

// Only sets a flag while blocks are arriving (145 for the image, 161 for tallies). phaseStep()
// acts on it at the next block, when it answers with CMD_CANCEL instead of an acknowledgement.
void SocketControl::CancelReceiveFile()
{
    if (m_status == 145 || m_status == 161)
        m_cancelRequest = true;
}

// The mode travels as one byte: for the four base modes the pattern number is added to the base,
// for the other two it is ignored. Other modes are dropped without a message.
void SocketControl::ChangeActionMode(int actionMode, int patternNo)
{
    if (!inDefault() || !roomFor(1))
        return;
    int param = -1;
    switch (actionMode) {
    case ACTMODE_SENTAKU_BASE:
    case ACTMODE_TREE_BASE:
    case ACTMODE_MUZYOUKEN_BASE:
    case ACTMODE_OUTOU_BASE: param = actionMode + patternNo; break;
    case ACTMODE_DIRECT:
    case ACTMODE_CS: param = actionMode; break;
    default: return;
    }
    // The cast to a byte below would wrap instead of failing: 300 would be sent as 44 and select a
    // different mode.
    if (param < 0 || param > 255) {
        showError(QStringLiteral("オーバーフローしました。(6) Func:ChangeActionMode ErrorPos:\nA:%1 P:%2").arg(actionMode).arg(patternNo));
        return;
    }
    queueCommand(CMD_CHANGEMODE, static_cast<quint8>(param));
}

void SocketControl::ChangeResponseMode(int responseMode)
{
    if (!inDefault() || !roomFor(1))
        return;
    // The range test works only while the response and timer commands have consecutive codes. A
    // foreign code between them would be queued here, and startQueuedCommand() would have no phase
    // for it.
    if (responseMode >= CMD_RESPONSE_SET && responseMode <= CMD_TIMER_RELEASE)
        queueCommand(static_cast<quint8>(responseMode));
}

// Packs the nine values in the order of the parameters. Hours, minutes and the day of the month
// are sent as BCD, so 23 becomes 0x23, while the interval and the day of the week stay plain. The
// ClearTime properties further down decode with the same split.
void SocketControl::ChangeMonitorSetting(quint8 clearInterval, quint8 clearTimeDaylyHour, quint8 claerTimeDaylyMinute,
                                         quint8 clearTimeWeeklyDayofWeek, quint8 clearTimeWeeklyHour,
                                         quint8 clearTimeWeeklyMinute, quint8 clearTimeMonthlyDay,
                                         quint8 clearTimeMonthlyHour, quint8 clearTimeMonthlyMinute)
{
    if (!inDefault() || !roomFor(1))
        return;
    QByteArray data;
    data.append(static_cast<char>(clearInterval));
    data.append(static_cast<char>(toBcd(clearTimeDaylyHour)));
    data.append(static_cast<char>(toBcd(claerTimeDaylyMinute)));
    data.append(static_cast<char>(clearTimeWeeklyDayofWeek));
    data.append(static_cast<char>(toBcd(clearTimeWeeklyHour)));
    data.append(static_cast<char>(toBcd(clearTimeWeeklyMinute)));
    data.append(static_cast<char>(toBcd(clearTimeMonthlyDay)));
    data.append(static_cast<char>(toBcd(clearTimeMonthlyHour)));
    data.append(static_cast<char>(toBcd(clearTimeMonthlyMinute)));
    queueCommand(CMD_MONITOR_SETTING, 0, data);
}

void SocketControl::MonitorClear()
{
    if (inDefault() && roomFor(1))
        queueCommand(CMD_MONITOR_CLEAR);
}

// ---- the tick ------------------------------------------------------------------------------

void SocketControl::report(int status, int answer, int errorCode)
{
    m_lastReported = status;
    emit OnStatusChanged(status, answer, errorCode);
}

// The usual reporting rule of the phases: without an answer, a state is reported once when it is
// new; an answer code of 0xF0 or higher is reported even when the state is unchanged. answerZero
// hides the answer code from the listener.
void SocketControl::reportRule(int tickAnswer, bool answerZero)
{
    if ((tickAnswer == 0 && m_status != m_lastReported) || tickAnswer >= 0xF0)
        report(m_status, answerZero ? 0 : tickAnswer, 0);
}

// Only records the error. When tick() calls it, the STATUS_ERROR branch of phaseStep() does the
// retry or the report and close in that same tick; when phaseStep() itself calls it, this happens
// in the next one.
void SocketControl::fail(int code)
{
    m_errorCode = code;
    m_status = STATUS_ERROR;
}

// Returns to the idle phase, with a fresh reply time for what comes next. Steps that can still
// fail must run after this call, or it would overwrite their STATUS_ERROR.
void SocketControl::answeredToDefault()
{
    m_status = STATUS_DEFAULT;
    m_countdown = kReplyTimeoutMs;
}

// One step of the link: look at the socket, collect and check an answer, then run the phase and
// perhaps send. An incomplete answer ends the tick early, so phaseStep() never sees part of a
// frame.
void SocketControl::tick()
{
    // 1. The socket's state. An answer that came with the peer's close is read first; the close
    // is seen in the next tick, when nothing is left to read.
    const int sockState = m_socket->state();
    if (sockState == LinkSocket::Error) {
        m_errorCode = m_socket->errorNumber();
        m_errorText = m_socket->errorDescription();
        m_status = STATUS_ERROR;
    } else if (sockState == LinkSocket::Closed && m_status != STATUS_NONE && m_status != STATUS_OPEN
               && m_status != 33 && m_status != STATUS_ERROR && m_socket->bytesAvailable() <= 0) {
        if (inDefault() && !m_awaiting && m_queue.ItemCount() == 0) {
            // Nothing asked and nothing lost: the device ended the connection after its last answer.
            m_status = STATUS_NONE;
        } else {
            // The peer went away without an error of the socket's own: end the link rather than
            // wait on a socket that will never answer.
            m_errorCode = m_socket->errorNumber() != 0 ? m_socket->errorNumber() : ERR_SOCKET_RESET;
            m_errorText = m_socket->errorDescription();
            m_status = STATUS_ERROR;
        }
    }

    // 2-3. Receive.
    int tickAnswer = 0;
    QByteArray frame;
    bool frameGood = false;
    if (m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->readAll();
        // The length field can be trusted to be present only once 16 bytes have arrived. Each
        // piece that arrives restarts the countdown, so the time-out limits the silence between
        // pieces and not the whole transfer.
        if (m_buffer.size() <= 15) {
            m_countdown = kReplyTimeoutMs;
            return;
        }
        m_expectedLength = readU16(m_buffer, kLengthOffset);
        // Example: with a length field of 64 and 40 bytes in the buffer, the tick returns and the
        // rest is appended to m_buffer by a later one.
        if (m_buffer.size() < m_expectedLength) {
            m_countdown = kReplyTimeoutMs;
            return;
        }
        bool lengthOk = true;
        // At most one command is awaited at a time, so bytes beyond the stated length do not
        // belong to a following answer. The whole buffer is dropped and the link fails.
        if (m_buffer.size() > m_expectedLength) {
            fail(ERR_LENGTH);
            lengthOk = false;
        }
        // Empties the buffer before the checks, so a rejected frame cannot be mixed with later
        // data.
        frame.swap(m_buffer);
        m_buffer.clear();
        m_expectedLength = 0;
        if (!checkPacket(frame)) {
            fail(ERR_SUM);
        } else if (lengthOk) {
            // A frame too short for its layout, or a data answer of another size, is not parsed.
            const auto code = static_cast<quint8>(frame[kCodeOffset]);
            // Has to precede the parsing below, which reads fixed offsets. A data answer must
            // match its size exactly, another answer may be longer than the minimum.
            const bool layoutOk = isDataAnswer(code) ? frame.size() == kDataAnswerSize : frame.size() >= kAnswerSize;
            if (!layoutOk) {
                fail(ERR_LENGTH);
            } else {
                tickAnswer = code;
                m_closeFlagByte = static_cast<quint8>(frame[kParamOffset]);
                // Only a frame that passed all checks frees the way for the next send.
                m_awaiting = false;
                frameGood = true;
            }
        }
    } else if (sockState != LinkSocket::Closed && sockState != LinkSocket::Error) {
        // Time is counted only in ticks that bring no data. In the idle phase the repeated
        // keep-alive commands set the countdown again, so a device that keeps answering does not
        // time out.
        if (m_countdown <= 0) {
            m_socket->close();
            fail(ERR_TIMEOUT);
        } else {
            m_countdown -= kTickIntervalMs;
        }
    }

    // 4-5. Device information and the close request.
    if (!frame.isEmpty() && gfDebugMode)
        ReceiveBufferString = frame;
    // Each good answer carries the device information, whatever command it belongs to, so the
    // properties are refreshed by keep-alive answers too.
    if (frameGood) {
        parseIVRInfo(frame, m_info);
        logActMode();
        if (m_closeFlagByte == 1 && inDefault())
            IVRCloseFlag = true;
    }

    // 6. Device errors end the link.
    if (tickAnswer == ANS_INTERNAL_ERROR)
        fail(ERR_IVR_INTERNAL);
    else if (tickAnswer == ANS_BAD_DATA)
        fail(ERR_BAD_DATA);

    // 7-8.
    if (phaseStep(tickAnswer, frame, sockState))
        sendStep();
}

// Sends the oldest frame if the socket is connected and no answer is outstanding. m_awaiting keeps
// the exchange strictly alternating: one frame, one answer.
void SocketControl::sendStep()
{
    if (m_socket->state() == LinkSocket::Connected && !m_awaiting && m_queue.ItemCount() > 0) {
        m_awaiting = true;
        m_socket->write(m_queue.PopItem());
    }
}

// Chooses the phase for the command at the head of the queue. It only peeks: the frame stays there
// and sendStep() takes it once the new phase runs. An unknown code leaves the state and the
// countdown as they are.
void SocketControl::startQueuedCommand()
{
    const QByteArray head = m_queue.PeekItem(0);
    const quint8 cmd = byteAt(head, kCodeOffset);
    int next = -1;
    bool progress = false;
    switch (cmd) {
    case CMD_DISCONNECT: next = STATUS_CLOSE; break;
    case CMD_CHANGEMODE:
    case CMD_RESPONSE_SET:
    case CMD_RESPONSE_RELEASE:
    case CMD_TIMER_SET:
    case CMD_TIMER_RELEASE: next = STATUS_CHANGEMODE; break;
    case CMD_MONITOR_SETTING: next = STATUS_MONITORSETTING; break;
    case CMD_MONITOR_CLEAR: next = STATUS_MONITORCLEAR; break;
    case CMD_SEND_TDATA: next = STATUS_SENDTDATA; progress = true; break;
    case CMD_RECEIVE_TDATA: next = STATUS_RECEIVETDATA; progress = true; break;
    case CMD_RECEIVE_SDATA: next = STATUS_RECEIVESDATA; progress = true; break;
    case CMD_RECEIVE_SDATAEX: next = STATUS_RECEIVESDATAEX; progress = true; break;
    case CMD_SEND_MDATA: next = STATUS_SENDMDATA; progress = true; break;
    case CMD_SEND_LDATA: next = STATUS_SENDLDATA; progress = true; break;
    case CMD_SEND_RDATA: next = STATUS_SENDRDATA; progress = true; break;
    default: return;
    }
    m_countdown = kReplyTimeoutMs;
    m_status = next;
    // Block counting starts at 0 for each transfer; the percentage-like pair m_progressNow and
    // m_progressTotal is otherwise left from the previous one.
    if (progress)
        m_progressNow = 0;
}

// Accepts a block only if it is the next one expected. The caller has already raised
// m_progressNow, so the first block must carry number 1; a repeated or skipped block ends the
// link.
bool SocketControl::checkFileNo(quint16 fileNo, quint16 fileCount) const
{
    return fileNo <= fileCount && fileNo == m_progressNow;
}

// Advances the current phase by one step. ta is the answer code of this tick, or 0 if none came.
// The return value tells tick() whether sendStep() may run.
bool SocketControl::phaseStep(int ta, const QByteArray &frame, int sockState)
{
    const bool accepted = ta == ANS_ACCEPTED;
    // These two tests rely on the numeric order of the answer codes, so a new code must be placed
    // with care.
    const bool refused = ta >= ANS_PROCESSING;
    const bool answered = ta >= ANS_ACCEPTED;
    switch (m_status) {
    case STATUS_NONE:
        if (m_status != m_lastReported)
            report(STATUS_NONE, 0, 0);
        m_socket->close();
        return true;
    case 16:
    case 17:
    case 18:
        reportRule(ta);
        if (m_status == 16) {
            m_countdown = kReplyTimeoutMs;
            // Clamped because the cast to 16 bits would wrap: 70000 becomes 65535 here and not
            // 4464.
            m_socket->connectTo(m_remoteHost, static_cast<quint16>(qBound(0, m_remotePort, 65535)));
            m_status = 17;
            return true;
        }
        if (m_status == 17) {
            if (sockState == LinkSocket::Connected) {
                queueCommand(CMD_CONNECT, 0, QByteArray(), true);
                m_status = 18;
                return false;
            }
            return true;
        }
        if (m_status == 18) {
            if (accepted)
                answeredToDefault();
            else if (refused)
                fail(ERR_BUSY);
        }
        return true;
    case 32:
    case 33:
        // Marks the state as reported without emitting anything, so of the closing phase only 33
        // reaches the listener, through the direct report() below.
        if ((ta == 0 && m_status != m_lastReported) || answered)
            m_lastReported = m_status;
        if (m_status == 32 && answered) {
            m_socket->close();
            m_status = 33;
            report(33, 0, 0);
        } else if (m_status == 33 && m_socket->state() == LinkSocket::Closed) {
            m_status = STATUS_NONE;
        }
        return true;
    case STATUS_GETINFO:
        return true;
    case 64:
    case 65:
        // Reported only on arrival from another phase; otherwise the change between 64 and 65
        // would emit a signal again and again while the link is idle.
        if ((m_lastReported & 0xF0) != STATUS_DEFAULT)
            report(m_status, ta, 0);
        // The link is established, so a time-out from here on is reported at once and not retried.
        m_reconnectState = 0;
        if (m_status == 64) {
            // A waiting command goes before the next keep-alive. In both cases the frame itself is
            // sent in a later tick.
            if (!m_queue.PeekItem(0).isEmpty()) {
                startQueuedCommand();
                return false;
            }
            queueCommand(CMD_KEEPALIVE, 0, QByteArray(), true);
            m_status = 65;
            return false;
        }
        if (m_status == 65 && ta == ANS_KEEPALIVE) {
            if (!m_queue.PeekItem(0).isEmpty())
                startQueuedCommand();
            else
                queueCommand(CMD_KEEPALIVE, 0, QByteArray(), true);
            return false;
        }
        return true;
    case STATUS_CHANGEMODE:
    case STATUS_MONITORSETTING:
    case STATUS_MONITORCLEAR:
        reportRule(ta);
        if (answered)
            answeredToDefault();
        return true;
    case STATUS_SENDTDATA:
    case STATUS_SENDMDATA:
    case STATUS_SENDLDATA:
    case STATUS_SENDRDATA: {
        reportRule(ta);
        // Must equal the number of blocks SendFile() queued. The start command is accepted as
        // well, so four blocks take five acceptances: the first four raise m_progressNow from 0 to
        // 4 and each releases a block, the fifth ends the transfer.
        const int n = m_status == STATUS_SENDTDATA ? 4 : m_status == STATUS_SENDMDATA ? 12 : m_status == STATUS_SENDLDATA ? 5 : 8;
        if (accepted) {
            if (m_progressNow >= n) {
                answeredToDefault();
            } else {
                m_countdown = kReplyTimeoutMs;
                ++m_progressNow;
                m_progressTotal = n;
            }
        } else if (refused) {
            // The remaining blocks must not reach the device after a refusal. This empties the
            // whole queue, including commands queued behind the transfer.
            m_queue.ClearItems();
            answeredToDefault();
        }
        return true;
    }
    case 144:
        reportRule(ta);
        if (accepted) {
            m_progressTotal = 4;
            queueCommand(CMD_ACK, 0, QByteArray(), true);
            m_status = 145;
            return false;
        }
        if (refused)
            answeredToDefault();
        return true;
    case 145:
        // Passes 0 as the answer, so a listener is not shown the code of a data block.
        reportRule(ta, true);
        if (ta == ANS_TDATA_BLOCK) {
            // A cancelled block is not saved. State 146 then waits for the reply, and
            // finishImageFile() discards the image because it is incomplete.
            if (m_cancelRequest) {
                m_cancelRequest = false;
                queueCommand(CMD_CANCEL);
                m_status = 146;
                return false;
            }
            ++m_progressNow;
            if (!checkFileNo(readU16(frame, kAnswerFileNoOffset), readU16(frame, kAnswerFileCountOffset))) {
                m_socket->close();
                fail(ERR_FILENO);
                return false;
            }
            if (!saveReceivedData(ANS_TDATA_BLOCK, frame)) {
                m_socket->close();
                m_status = STATUS_ERROR;
                return false;
            }
            if (IsNewerDataVersion(m_receivedVersion)) {
                report(m_status, ANS_NEWER_TDATA, 0);
                // Takes effect at the next block; the present one is already stored and is still
                // acknowledged below.
                m_cancelRequest = true;
            }
            queueCommand(CMD_ACK, 0, QByteArray(), true);
            // After the fourth block the acknowledgement is still to be sent, and 146 waits for
            // the device's closing answer before the file is renamed.
            if (m_progressNow == 4)
                m_status = 146;
            return false;
        }
        return true;
    case 146:
    case 162:
    case 178:
        reportRule(ta);
        if (answered) {
            const int step = m_status;
            // Runs before the finish functions on purpose: they call fail() when a rename does not
            // work, and that state has to survive. The step is saved first because m_status
            // changes here.
            answeredToDefault();
            if (accepted && step == 146)
                finishImageFile();
            else if (accepted)
                finishTallyFiles();
            else
                discardPartFiles();
        }
        return true;
    case 160:
    case 176:
        reportRule(ta);
        if (accepted) {
            // An empty name makes saveReceivedData() choose a new one at the first record, so each
            // receive gets its own set of files.
            OriFileName.clear();
            if (m_status == 160) {
                // The device's count is a signed 16-bit field: a negative count is none, and the
                // total must fit the 16-bit progress counters.
                int total = qMax<int>(0, m_info.i09_SyukeiDataCount);
                // Each set flag among the four stands for one more record to come. With a count of
                // 10 and two flags set, 12 records are expected.
                for (int t = 0; t < 4; ++t)
                    if (ha08_MakeSyukeiFlag(t))
                        ++total;
                m_progressTotal = qMin(total, int(std::numeric_limits<qint16>::max()));
            } else {
                m_progressTotal = 1;
            }
            queueCommand(CMD_ACK, 0, QByteArray(), true);
            m_status += 1;
            return false;
        }
        if (refused)
            answeredToDefault();
        return true;
    case 161:
    case 177: {
        reportRule(ta, true);
        const int expected = m_status == 161 ? ANS_SDATA_BLOCK : ANS_SDATAEX_BLOCK;
        if (ta == expected) {
            if (m_cancelRequest) {
                m_cancelRequest = false;
                // Has to run while OriFileName is still set, as the paths are built from it. Once
                // it is cleared, finishTallyFiles() finds nothing to rename when the cancel is
                // accepted.
                deleteTallyFiles();
                OriFileName.clear();
                queueCommand(CMD_CANCEL);
                m_status += 1;
                return false;
            }
            ++m_progressNow;
            if (!saveReceivedData(static_cast<quint8>(ta), frame)) {
                m_socket->close();
                m_status = STATUS_ERROR;
                return false;
            }
            queueCommand(CMD_ACK, 0, QByteArray(), true);
            if (m_progressNow >= m_progressTotal)
                m_status += 1;
            return false;
        }
        return true;
    }
    case STATUS_ERROR:
        // Only a time-out before the idle phase is retried, and once. The stages are 1 (start the
        // pause), 2 (count it down, then reconnect) and 3 (retry used). A time-out in stage 3 sets
        // 0, and the next tick reports the error.
        if (m_reconnectState != 0 && m_errorCode == ERR_TIMEOUT) {
            if (m_reconnectState == 1) {
                m_reconnectState = 2;
                m_countdown = kReconnectDelayMs;
            } else if (m_reconnectState == 2) {
                m_countdown -= kTickIntervalMs;
                if (m_countdown <= 0) {
                    ConnectStart(m_remoteHost, m_remotePort, m_ivrNo, m_multiSockHeader);
                    // Must follow ConnectStart(), which sets 1; otherwise each time-out would lead
                    // to another retry without end.
                    m_reconnectState = 3;
                }
            } else {
                m_reconnectState = 0;
            }
            return false;
        }
        // Final error: remove what is incomplete, report, close. The next tick starts in
        // STATUS_NONE and reports that too.
        discardPartFiles();
        if (m_status != m_lastReported)
            report(STATUS_ERROR, 0, m_errorCode);
        m_socket->close();
        m_status = STATUS_NONE;
        return true;
    default:
        return true;
    }
}

// ---- received files ------------------------------------------------------------------------

QString SocketControl::receivedImagePath() const
{
    return QDir::cleanPath(m_saveFolder + QLatin1Char('/') + m_multiSockHeader + kTourokuImageName);
}

QString SocketControl::tallyFolder() const
{
    return platform::appFile(m_multiSockHeader.isEmpty() ? QStringLiteral("Work") : QStringLiteral("Work/Auto"));
}

// Stores one received block in its part file. On failure it sets m_errorCode and returns false;
// the caller closes the socket and sets STATUS_ERROR.
bool SocketControl::saveReceivedData(quint8 answer, const QByteArray &frame)
{
    const QByteArray data = frame.mid(kAnswerDataOffset, kBlockSize);
    if (answer == ANS_TDATA_BLOCK) {
        m_receivedVersion = data.mid(12, 3);
        if (m_saveFolder.isEmpty()) {
            m_errorCode = ERR_FILE;
            return false;
        }
        const bool first = m_progressNow == 1;
        if (first)
            m_receivedImage.clear();
        QFile file(partPath(receivedImagePath()));
        const QIODevice::OpenMode mode = first ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append);
        // The size check proves that the earlier blocks are there and complete: before block 3 the
        // file must hold exactly two blocks. It guards against a part file that was changed or
        // removed between blocks.
        if (!file.open(mode) || file.size() != static_cast<qint64>(m_progressNow - 1) * kBlockSize
            || file.write(data) != data.size()) {
            qCWarning(lcLan) << "cannot write" << file.fileName() << file.errorString();
            m_errorCode = ERR_FILE;
            return false;
        }
        // The copy in memory is what the names and the tally header are later read from, so the
        // file is not read again.
        m_receivedImage.append(data);
        return true;
    }

    QString ext;
    if (answer == ANS_SDATAEX_BLOCK) {
        ext = QStringLiteral(".ite");
    } else {
        // The kind byte of the record selects the file, so one receive can fill several files that
        // share a base name.
        switch (byteAt(data, 15)) {
        case 5: ext = QStringLiteral(".ith"); break;
        case 2: ext = QStringLiteral(".itd"); break;
        case 3: ext = QStringLiteral(".itw"); break;
        case 4: ext = QStringLiteral(".itm"); break;
        default:
            qCWarning(lcLan) << "tally record of unknown kind" << byteAt(data, 15);
            m_errorCode = ERR_RECEIVED_DATA;
            return false;
        }
    }
    const QString folder = tallyFolder();
    // Only the first record of a receive gets here; the later ones reuse the name and header
    // chosen now.
    if (OriFileName.isEmpty()) {
        // The device number becomes part of a file name: three digits or nothing is written.
        if (!isDeviceNumber(m_info.a01_IVRNo)) {
            qCWarning(lcLan) << "device number unusable in a file name:" << m_info.a01_IVRNo;
            m_errorCode = ERR_RECEIVED_DATA;
            return false;
        }
        // The header comes from this connection's complete image only.
        if (m_receivedImage.size() != kImageSize) {
            qCWarning(lcLan) << "no complete registration image in this connection for the tally header";
            m_errorCode = ERR_FILE;
            return false;
        }
        m_tallyHeader = m_receivedImage.mid(kTallyHeaderOffset, kBlockSize);
        // A second receive in the same second takes the next free time stamp.
        QDateTime stamp = platform::now();
        for (int guard = 0; guard < 3600; ++guard) {
            const QString base = m_info.a01_IVRNo + QLatin1Char('_') + stamp.toString(QStringLiteral("yyyyMMddHHmmss"));
            bool used = false;
            // A time stamp counts as used if any extension exists, finished or as a part file,
            // because all files of one receive share it. The search moves ahead second by second
            // for up to an hour.
            for (const char *e : kTallyExtensions) {
                const QString path = folder + QLatin1Char('/') + base + QLatin1String(e);
                used = used || QFileInfo::exists(path) || QFileInfo::exists(partPath(path));
            }
            if (!used) {
                OriFileName = base;
                break;
            }
            stamp = stamp.addSecs(1);
        }
        if (OriFileName.isEmpty()) {
            m_errorCode = ERR_FILE;
            return false;
        }
    }
    QFile file(partPath(folder + QLatin1Char('/') + OriFileName + ext));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        qCWarning(lcLan) << "cannot open" << file.fileName() << file.errorString();
        m_errorCode = ERR_FILE;
        return false;
    }
    // A new file begins with the header block. Later records of the same kind find it in place and
    // are only appended.
    if (file.size() == 0 && file.write(m_tallyHeader) != m_tallyHeader.size()) {
        m_errorCode = ERR_FILE;
        return false;
    }
    if (file.write(data) != data.size()) {
        m_errorCode = ERR_FILE;
        return false;
    }
    return true;
}

// Judges by the first digit alone: "3" followed by anything is newer when the program's major
// version is 2.
bool SocketControl::IsNewerDataVersion(const QByteArray &version)
{
    // A version that does not start with a digit cannot be judged: refuse it like a newer one.
    if (version.isEmpty() || version[0] < '0' || version[0] > '9')
        return true;
    return version[0] - '0' > appMajorVersion();
}

// Turns packed digits into text, two per byte. A first byte of 0xFF means no number. Example: 0x12
// 0x3A 0x00 gives "123A0", then "123A" and finally "1230".
QString SocketControl::DecodeTel(const QByteArray &bytes)
{
    if (bytes.isEmpty() || static_cast<quint8>(bytes[0]) == 0xFF)
        return QString();
    QString s;
    for (char c : bytes)
        s += QString::number(static_cast<quint8>(c), 16).toUpper();
    s.replace(QLatin1Char('D'), QLatin1Char('P'));
    // Zero digits are filler, so they go before A is turned into a real 0; in the reverse order
    // the dialled zeros would vanish too. This also makes the missing leading zero of small bytes
    // harmless: 0x05 yields "5" either way.
    s.remove(QLatin1Char('0'));
    s.replace(QLatin1Char('A'), QLatin1Char('0'));
    s.replace(QLatin1Char('C'), QLatin1Char('#'));
    s.replace(QLatin1Char('B'), QLatin1Char('*'));
    return s;
}

QString SocketControl::decodeName(const QByteArray &bytes)
{
    QByteArray b = bytes;
    // Drops the filler bytes before decoding. Neither value occurs inside a two-byte CP932
    // character, so no character is split.
    b.removeIf([](char c) { return c == '\0' || static_cast<quint8>(c) == 0xFF; });
    return platform::cp932::decode(b);
}

// Called after an accepted 146, which can also follow a cancel; the size of the image tells the
// two apart.
void SocketControl::finishImageFile()
{
    // Only a complete image takes the final name; the names come from what was received.
    if (m_receivedImage.size() == kImageSize && !m_saveFolder.isEmpty()) {
        if (!replaceWithPart(receivedImagePath())) {
            qCWarning(lcLan) << "cannot rename the received image to" << receivedImagePath();
            fail(ERR_FILE);
        }
    } else {
        discardPartFiles();
    }
    loadTourokuNames();
}

// Removes only files under their part names; finished files stay. It needs m_saveFolder and
// OriFileName, so it must run before they are cleared.
void SocketControl::discardPartFiles()
{
    if (!m_saveFolder.isEmpty())
        QFile::remove(partPath(receivedImagePath()));
    deleteTallyFiles();
}

// Fills the name tables from fixed offsets of the image. Entries are stored from index 1, so entry
// n lies at n - 1 times the record size: the second message comment is at 0x8214.
void SocketControl::loadTourokuNames()
{
    const QByteArray &image = m_receivedImage;
    // A partial image gives empty fields beyond its end; mid() never reads past it.
    auto field = [&](int offset, int size) { return image.mid(offset, size); };
    for (int n = 1; n <= 256; ++n)
        m_messageComment[static_cast<size_t>(n)] = decodeName(field(0x8200 + 20 * (n - 1), 20));
    for (int n = 1; n <= 100; ++n) {
        const auto i = static_cast<size_t>(n);
        // The tables adjoin, which helps to check an offset: 100 names of 20 bytes from 0x99FC end
        // at 0xA1CC, where the next name table starts, and the 100 line types from 0x4010 end at
        // 0x4074, where the telephone numbers start.
        m_transName[i] = decodeName(field(0x99FC + 20 * (n - 1), 20));
        m_transTel[i] = DecodeTel(field(0x4074 + 9 * (n - 1), 9));
        m_transLineType[i] = byteAt(image, 0x4010 + (n - 1));
    }
    for (int g = 1; g <= 20; ++g) {
        const auto i = static_cast<size_t>(g);
        m_patternUseSentaku[i] = byteAt(image, 0x0442 + (g - 1)) == 1;
        m_patternNameSentaku[i] = decodeName(field(0xA1CC + 20 * (g - 1), 20));
    }
    m_patternNameTree[1] = decodeName(field(0xA35C, 20));
    m_patternNameTree[2] = decodeName(field(0xA370, 20));
    m_patternUseTree[1] = byteAt(image, 0x0457) == 1;
    m_patternUseTree[2] = byteAt(image, 0x0458) == 1;
    for (int k = 0; k < 8; ++k)
        m_modeUse[static_cast<size_t>(k)] = byteAt(image, 0x043A + k) == 1;
}

// Gives the tally files of this receive their final names. Extensions for which no record came are
// skipped. A failed rename ends the link, but the loop still tries the remaining files.
void SocketControl::finishTallyFiles()
{
    if (OriFileName.isEmpty())
        return;
    for (const char *e : kTallyExtensions) {
        const QString path = tallyFolder() + QLatin1Char('/') + OriFileName + QLatin1String(e);
        {
            QFile file(partPath(path));
            if (!file.exists())
                continue;
            if (!file.open(QIODevice::ReadWrite) || file.size() < kMadeFlagsOffset + kMadeFlagsSize
                || !file.seek(kMadeFlagsOffset) || file.write(QByteArray(kMadeFlagsSize, '\0')) != kMadeFlagsSize)
                qCWarning(lcLan) << "cannot clear the made flags of" << file.fileName();
        }
        if (!replaceWithPart(path)) {
            qCWarning(lcLan) << "cannot rename the received tallies to" << path;
            fail(ERR_FILE);
        }
    }
}

void SocketControl::deleteTallyFiles()
{
    if (OriFileName.isEmpty())
        return;
    for (const char *e : kTallyExtensions)
        QFile::remove(partPath(tallyFolder() + QLatin1Char('/') + OriFileName + QLatin1String(e)));
}

// Writes a line only in debug mode and only when the mode changes; otherwise each keep-alive
// answer would add one.
void SocketControl::logActMode()
{
    if (!gfDebugMode || m_info.d04_ActMode == m_lastLoggedMode)
        return;
    // Stored before the file is opened, so a mode that could not be written is not tried again
    // with each answer.
    m_lastLoggedMode = m_info.d04_ActMode;
    QFile file(platform::appFile(QStringLiteral("ActModeChange.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcLan) << "cannot append to" << file.fileName();
        return;
    }
    file.write((m_info.c03_MainTime + QLatin1Char(' ') + actModeToken(m_info.d04_ActMode)).toLatin1() + "\r\n");
}

// ---- properties ----------------------------------------------------------------------------

bool SocketControl::b02_MainState(int state) const
{
    return state >= 0 && state <= 7 && (m_info.mainState >> state & 1) != 0;
}

bool SocketControl::ha08_MakeSyukeiFlag(int syukeiType) const
{
    return syukeiType >= 0 && syukeiType <= 3 && m_info.makeSyukeiFlag[static_cast<size_t>(syukeiType)] != 0;
}

// Generates the accessors for values kept per line. Lines run from 1 to 24; another number trips
// the assertion and yields 0, so the array is not read out of bounds.
#define RUD_LINE_PROPERTY(type, name, field)                   \
    type SocketControl::name(int lineNo) const                 \
    {                                                          \
        RUD_ASSERT(lineNo >= 1 && lineNo <= 24, return 0);     \
        return m_info.field[static_cast<size_t>(lineNo)];      \
    }
RUD_LINE_PROPERTY(quint8, m13_LineState, lineState)
RUD_LINE_PROPERTY(quint8, n14_ArrivalRank, arrivalRank)
RUD_LINE_PROPERTY(qint32, o15_CountArrival, countArrival)
RUD_LINE_PROPERTY(qint32, p16_CountAnswer, countAnswer)
RUD_LINE_PROPERTY(qint32, q17_CountSAnswer, countSAnswer)
RUD_LINE_PROPERTY(qint32, r18_CountWait, countWait)
RUD_LINE_PROPERTY(qint32, s19_CountMaxWaitTime, countMaxWaitTime)
RUD_LINE_PROPERTY(qint32, t20_CountTotalWaitTime, countTotalWaitTime)
RUD_LINE_PROPERTY(qint32, u21_CountOutou, countOutou)
#undef RUD_LINE_PROPERTY

quint8 SocketControl::w23_ClearTimeDayly(int t) const
{
    return t >= 0 && t <= 1 ? static_cast<quint8>(bcdValue(m_info.clearTimeDayly[static_cast<size_t>(t)])) : 0;
}

// The first element is the day of the week and is stored plain; the other two are BCD, so 0x23 is
// returned as 23.
quint8 SocketControl::x24_ClearTimeWeekly(int t) const
{
    if (t == 0)
        return m_info.clearTimeWeekly[0];
    return t >= 1 && t <= 2 ? static_cast<quint8>(bcdValue(m_info.clearTimeWeekly[static_cast<size_t>(t)])) : 0;
}

quint8 SocketControl::y25_ClearTimeMonthly(int t) const
{
    return t >= 0 && t <= 2 ? static_cast<quint8>(bcdValue(m_info.clearTimeMonthly[static_cast<size_t>(t)])) : 0;
}

quint8 SocketControl::zn39_MessageRecInfo(int ch) const
{
    return ch >= 1 && ch <= 256 ? m_info.messageRecInfo[static_cast<size_t>(ch)] : 0;
}

qint16 SocketControl::zq43_LineBoardExist(int n) const
{
    return n >= 1 && n <= 4 ? m_info.lineBoardExist[static_cast<size_t>(n)] : 0;
}

// This and the name properties below give what loadTourokuNames() read from the last image. They
// are empty for numbers out of range and after a new ConnectStart().
QString SocketControl::MessageComment(int ch) const
{
    return ch >= 1 && ch <= 256 ? m_messageComment[static_cast<size_t>(ch)] : QString();
}

QString SocketControl::TransName(int n) const { return n >= 1 && n <= 100 ? m_transName[static_cast<size_t>(n)] : QString(); }
QString SocketControl::TransTEL(int n) const { return n >= 1 && n <= 100 ? m_transTel[static_cast<size_t>(n)] : QString(); }
quint8 SocketControl::TransLineType(int n) const { return n >= 1 && n <= 100 ? m_transLineType[static_cast<size_t>(n)] : 0; }
QString SocketControl::PatternName_Sentaku(int n) const
{
    return n >= 1 && n <= 20 ? m_patternNameSentaku[static_cast<size_t>(n)] : QString();
}
QString SocketControl::PatternName_Tree(int n) const { return n >= 1 && n <= 2 ? m_patternNameTree[static_cast<size_t>(n)] : QString(); }
bool SocketControl::PatternUse_Sentaku(int n) const { return n >= 1 && n <= 20 && m_patternUseSentaku[static_cast<size_t>(n)]; }
bool SocketControl::PatternUse_Tree(int n) const { return n >= 1 && n <= 2 && m_patternUseTree[static_cast<size_t>(n)]; }
bool SocketControl::ModeUse(int k) const { return k >= 0 && k <= 7 && m_modeUse[static_cast<size_t>(k)]; }

} // namespace lanlink
