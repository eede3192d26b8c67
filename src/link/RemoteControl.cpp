/*
 * Drives a modem link as a state machine that moves on at each timer tick. Public methods queue
 * frames or set the status; tickSteps() checks the socket, collects an answer, lets phaseStep()
 * act on it and sends at most one frame, holding the next until a valid answer arrives. The high
 * four bits of m_status name the phase, the low bits a step inside it. From the idle phase,
 * startQueuedCommand() enters the phase of the command at the head of the queue. Errors go through
 * fail() to the error phase, which reports them and closes the socket.
 */
#include "link/RemoteControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "link/PartFile.h"
#include "platform/Cp932.h"
#include "platform/MsgBox.h"

Q_LOGGING_CATEGORY(lcRemote, "rud.link.remote")

namespace remotelink {

using lanlink::LinkSocket;
using lanlink::partPath;
using lanlink::replaceWithPart;
using namespace msgtables;

namespace {
// Phases that send a start frame and then data blocks. RSTATUS_RECEIVESDATA belongs here despite
// its name, because RMT_CMD_SEND_MODEMDATA enters it; receiving the image has its own case in
// phaseStep().
bool isTransferPhase(int phase)
{
    return phase == RSTATUS_SENDTDATA || phase == RSTATUS_RECEIVESDATA || phase == RSTATUS_SENDMDATA
        || phase == RSTATUS_SENDLDATA || phase == RSTATUS_SENDRDATA;
}
// The counts have to match blockCountForStart(), by which SendFile() fills the queue, because
// phaseStep() ends a transfer at this number. The default serves the two remaining send phases, so
// ask isTransferPhase() first.
int blocksOfPhase(int phase)
{
    switch (phase) {
    case RSTATUS_SENDTDATA: return 4;
    case RSTATUS_SENDMDATA: return 12;
    case RSTATUS_SENDLDATA: return 5;
    default: return 8;
    }
}
} // namespace

// A null socket is replaced by the real TCP client. The timer is only prepared; the link does not
// move until setEnabled(true) starts it.
RemoteControl::RemoteControl(std::unique_ptr<LinkSocket> socket, QObject *parent)
    : QObject(parent), m_socket(socket ? std::move(socket) : lanlink::makeTcpSocket())
{
    m_timer.setInterval(kRemoteTickMs);
    connect(&m_timer, &QTimer::timeout, this, &RemoteControl::tick);
}

RemoteControl::~RemoteControl() = default;

// Stopping the timer freezes the link where it stands: the socket is not closed and the time-out
// does not count, since both are the tick's work.
void RemoteControl::setEnabled(bool actionEnabled)
{
    if (actionEnabled)
        m_timer.start();
    else
        m_timer.stop();
}

// Leaves m_status to the caller. The RSTATUS_NONE phase runs this at each tick, so a command
// queued without a link is dropped there.
void RemoteControl::resetLink()
{
    m_timer.setInterval(kRemoteTickMs);
    m_progressNow = 0;
    m_queue.ClearItems();
    m_errorCode = 0;
    m_timeout = 0;
    // A receive that never ended leaves no part file behind.
    if (!m_saveFolder.isEmpty())
        QFile::remove(partPath(imagePath()));
    // Cleared after the removal, because imagePath() builds on it.
    m_saveFolder.clear();
    m_awaiting = false;
    m_buffer.clear();
    m_cancel = false;
    m_updateInfo = false;
}

// Puts the frame at the tail and leaves sending to the tick. The connect frame alone carries data,
// the program bytes given to ConnectStart(). With armIt the reply time-out starts at once; user
// commands leave that to startQueuedCommand().
void RemoteControl::queue(quint8 command, bool armIt)
{
    if (m_queue.ItemCount() >= lanlink::QueueClass::kSlots) {
        qCWarning(lcRemote) << "send queue full, command dropped" << command;
        return;
    }
    m_queue.PushItem(makeCommandFrame(command, command == RMT_CMD_CONNECT ? m_program : QByteArray()));
    if (armIt)
        arm();
}

// ---- methods -------------------------------------------------------------------------------

void RemoteControl::ConnectStart(const QString &ipAddress, int port, const QByteArray &remoteProgram)
{
    // A socket that is open, opening or in error makes the call do nothing, without a message.
    if (m_socket->state() != LinkSocket::Closed)
        return;
    m_host = ipAddress;
    m_port = port;
    m_program = remoteProgram;
    resetLink();
    // The next tick reports this status and then makes the connection.
    m_status = RSTATUS_OPEN;
}

void RemoteControl::ConnectEnd() { queue(CMD_DISCONNECT); }

// Ignored unless the link is idle. Queues the start frame and its blocks, numbered from 1, in one
// run, or nothing at all.
void RemoteControl::SendFile(const QString &path, int fileType)
{
    if ((m_status & 0xF0) != RSTATUS_DEFAULT)
        return;
    const int blocks = blockCountForStart(fileType);
    if (blocks == 0)
        return;
    // The start frame needs a slot too: 12 blocks take 13 of the 32, so at most 19 frames may be
    // waiting.
    if (m_queue.ItemCount() + 1 + blocks > lanlink::QueueClass::kSlots) {
        qCWarning(lcRemote) << "no room for a transfer of" << blocks << "blocks";
        return;
    }
    // The whole file is read before anything is queued: a start frame without its blocks would
    // leave the modem waiting for data that never comes.
    QFile file(path);
    QString failure;
    // One byte more than expected is asked for, so a file that is too long shows up as a wrong
    // size just like one that is too short.
    QByteArray content;
    if (!file.exists())
        failure = QStringLiteral("ファイルが見つかりません。(53)");
    else if (!file.open(QIODevice::ReadOnly))
        failure = QStringLiteral("ファイルにアクセスできません。(75)");
    else if ((content = file.read(static_cast<qint64>(blocks) * kBlockSize + 1)).size() != static_cast<qsizetype>(blocks) * kBlockSize)
        failure = QStringLiteral("ファイルのサイズが正しくありません。(59)");
    if (!failure.isEmpty()) {
        qCWarning(lcRemote) << "cannot send" << path << content.size();
        gfniShowMsg(failure, platform::msgbox::OkOnly);
        return;
    }
    // The start frame goes first, since startQueuedCommand() finds the phase from the head of the
    // queue.
    queue(static_cast<quint8>(fileType));
    const quint8 code = blockCodeForStart(fileType);
    for (int n = 1; n <= blocks; ++n)
        m_queue.PushItem(makeBlockFrame(code, static_cast<quint16>(n), content.mid(static_cast<qsizetype>(n - 1) * kBlockSize, kBlockSize)));
}

QString RemoteControl::imagePath() const { return QDir::cleanPath(m_saveFolder + QLatin1Char('/') + kTourokuImageName); }

// Allowed while the information is being fetched as well as when idle. The folder is stored before
// the old part file is removed, because imagePath() depends on it.
void RemoteControl::ReceiveFile(const QString &saveFolder, int fileType)
{
    const int phase = m_status & 0xF0;
    if ((phase != RSTATUS_GETINFO && phase != RSTATUS_DEFAULT) || fileType != RFILE_TDATA_RECEIVE)
        return;
    // Blocks go to the part file; the old image stays until a complete one replaces it.
    m_saveFolder = saveFolder;
    QFile::remove(partPath(imagePath()));
    queue(CMD_RECEIVE_TDATA);
}

// Sets a flag; phaseStep() sends the cancel frame in place of a poll or an acknowledgement when a
// fitting answer comes. In other phases the call has no effect.
void RemoteControl::CancelProcess()
{
    const int phase = m_status & 0xF0;
    if (phase == RSTATUS_SENDTDATA || phase == RSTATUS_RECEIVETDATA || phase == RSTATUS_SENDMDATA
        || phase == RSTATUS_SENDLDATA || phase == RSTATUS_SENDRDATA)
        m_cancel = true;
}

// Codes from CMD_RESPONSE_SET to CMD_TIMER_RELEASE are themselves the command sent; other values
// are ignored.
void RemoteControl::ChangeResponseMode(int responseMode)
{
    if ((m_status & 0xF0) == RSTATUS_DEFAULT && responseMode >= CMD_RESPONSE_SET && responseMode <= CMD_TIMER_RELEASE)
        queue(static_cast<quint8>(responseMode));
}

void RemoteControl::IVRReset()
{
    if ((m_status & 0xF0) == RSTATUS_DEFAULT)
        queue(RMT_CMD_IVR_RESET);
}

void RemoteControl::GetIVRInfo()
{
    if ((m_status & 0xF0) == RSTATUS_DEFAULT)
        queue(RMT_CMD_GET_IVRINFO);
}

// ---- properties ----------------------------------------------------------------------------

QString RemoteControl::a01_RemoteRQInfo(bool s) const { return s ? requestText(m_info.rq) : QString::number(m_info.rq); }
// With s the meaning in words, otherwise the bare number.
QString RemoteControl::b02_RemoteErrInfo(bool s) const { return s ? errorText(m_info.err) : QString::number(m_info.err); }
QString RemoteControl::c03_RemoteActInfo(bool s) const { return s ? activityText(m_info.act) : QString::number(m_info.act); }
QString RemoteControl::h08_IVRFileName() const { return platform::cp932::decode(m_info.fileName); }

// ---- the tick ------------------------------------------------------------------------------

void RemoteControl::raise(int status, int answer, int errorCode)
{
    // announce() compares against this, so a status is reported once although its phase runs at
    // each tick.
    m_lastRaised = status;
    emit OnStatusChanged(status, answer, errorCode);
}

// Without an answer, a status is reported when it is new. An answer from ANS_ACCEPTED to FE is
// reported even if the status has not changed, but at step 145 it is passed as 0.
void RemoteControl::announce(int answer)
{
    if ((answer == 0 && m_status != m_lastRaised) || (answer >= ANS_ACCEPTED && answer <= 0xFE))
        raise(m_status, m_status == 145 ? 0 : answer, 0);
}

// Sets the state and leaves the event and the closing to the error phase. Called twice in one
// tick, the later code stays.
void RemoteControl::fail(int code)
{
    m_errorCode = code;
    m_status = RSTATUS_ERROR;
}

void RemoteControl::tick()
{
    // A modal box opened by a status handler runs the event loop; the tick waits for it.
    if (m_inTick)
        return;
    m_inTick = true;
    // A handler of OnStatusChanged may delete this object; the pointer is null then, and the flag
    // must not be written.
    QPointer<RemoteControl> self(this);
    tickSteps();
    if (self)
        m_inTick = false;
}

void RemoteControl::tickSteps()
{
    QPointer<RemoteControl> self(this);

    // 1. The socket's state; a peer that went away without an error ends the link too.
    const int sock = m_socket->state();
    // The opening phase is exempt from the test for a closed socket, because its first step comes
    // before connectTo().
    if (sock == LinkSocket::Error) {
        fail(m_socket->errorNumber());
    } else if (sock == LinkSocket::Closed && m_status != RSTATUS_NONE && m_status != RSTATUS_OPEN
               && m_status != RSTATUS_ERROR) {
        fail(ERR_SOCKET_RESET);
    }

    // 2-3. Receive. An answer counts only once its length and sum hold.
    int answer = 0;
    QByteArray frame;
    if (m_socket->bytesAvailable() > 0) {
        // TCP delivers a stream, so an answer can come in pieces: with 1000 in its length field
        // and 600 bytes here, the time-out is armed again and the tick ends until the other 400
        // arrive. Below 16 bytes the length is not read yet.
        m_buffer += m_socket->readAll();
        if (m_buffer.size() <= 15) {
            arm();
            return;
        }
        const quint16 length = readU16(m_buffer, kLengthOffset);
        if (m_buffer.size() < length) {
            arm();
            return;
        }
        frame.swap(m_buffer);
        m_buffer.clear();
        DebugPacket = frame;
        bool good = true;
        // One request is outstanding at a time, so surplus bytes are not taken for a second
        // answer. If the sum fails too, its code replaces this one.
        if (frame.size() > length) {
            fail(ERR_LENGTH);
            good = false;
        }
        if (!sumMatches(frame)) {
            fail(ERR_SUM);
            good = false;
        } else if (good) {
            const auto code = static_cast<quint8>(frame[kCodeOffset]);
            // Too short for its information block or data: nothing of it can be read.
            if (code == ANS_TDATA_BLOCK ? frame.size() != kDataAnswerSize : frame.size() < kMinAnswerSize) {
                fail(ERR_LENGTH);
                good = false;
            }
        }
        // A rejected frame leaves answer at 0, and the error phase runs in this same tick.
        if (good) {
            answer = static_cast<quint8>(frame[kCodeOffset]);
            m_awaiting = false;
            // 5. The close request and the information block.
            if (static_cast<quint8>(frame[kCloseFlagOffset]) == 1 && (m_status & 0xF0) == RSTATUS_DEFAULT)
                IVRCloseFlag = true;
            parseRemoteInfo(frame, m_info);
        }
    } else if (sock != LinkSocket::Closed && sock != LinkSocket::Error) {
        // 4. Reply time-out.
        if (m_timeout > 0) {
            // Counts down while idle as well, where each new keep-alive arms it again.
            m_timeout -= kRemoteTickMs;
        } else {
            m_socket->close();
            fail(ERR_TIMEOUT);
        }
    }

    // 6-7.
    const bool send = phaseStep(answer, frame);
    if (!self)
        return;
    // While idle only the keep-alive goes out: a command queued from the status event waits for
    // the idle step to enter its phase, or its answer would find no phase to take it.
    const QByteArray head = m_queue.PeekItem(0);
    const bool idle = (m_status & 0xF0) == RSTATUS_DEFAULT;
    if (idle && head.size() > kCodeOffset && static_cast<quint8>(head[kCodeOffset]) != CMD_KEEPALIVE)
        return;
    // m_awaiting falls with the next valid answer or with resetLink(), so requests never overlap.
    if (send && m_socket->state() == LinkSocket::Connected && !m_awaiting && m_queue.ItemCount() > 0) {
        m_awaiting = true;
        m_socket->write(m_queue.PopItem());
    }
}

// Looks at the head without removing it and enters the phase for its code. Both callers return
// false afterwards, so the frame goes out on a later tick, when the phase that takes its answer is
// already set. An empty queue or an unlisted code changes nothing.
void RemoteControl::startQueuedCommand()
{
    const QByteArray head = m_queue.PeekItem(0);
    const quint8 cmd = head.size() > kCodeOffset ? static_cast<quint8>(head[kCodeOffset]) : 0;
    int next = -1;
    switch (cmd) {
    case CMD_DISCONNECT: next = RSTATUS_CLOSE; break;
    case CMD_RESPONSE_SET:
    case CMD_RESPONSE_RELEASE:
    case CMD_TIMER_SET:
    case CMD_TIMER_RELEASE: next = RSTATUS_CHANGEMODE; break;
    case RMT_CMD_IVR_RESET: next = RSTATUS_MONITORSETTING; break;
    case RMT_CMD_GET_IVRINFO: next = RSTATUS_GETINFO; break;
    case CMD_SEND_TDATA: next = RSTATUS_SENDTDATA; break;
    case CMD_RECEIVE_TDATA: next = RSTATUS_RECEIVETDATA; break;
    case CMD_SEND_MDATA: next = RSTATUS_SENDMDATA; break;
    case CMD_SEND_LDATA: next = RSTATUS_SENDLDATA; break;
    case CMD_SEND_RDATA: next = RSTATUS_SENDRDATA; break;
    case RMT_CMD_SEND_MODEMDATA: next = RSTATUS_RECEIVESDATA; break;
    default: return;
    }
    arm();
    m_status = next;
    if (next >= RSTATUS_SENDTDATA) {
        m_progressNow = 0;
        // A cancel left over from an earlier transfer must not stop this one.
        m_cancel = false;
        m_transferComplete = false;
    }
}

// Block 1 starts the part file anew, later ones append. The caller has already counted this block,
// so the size must equal the blocks before it: block 3 is stored behind exactly two full blocks,
// and a gap or a leftover fails.
bool RemoteControl::saveReceivedData(const QByteArray &frame)
{
    QFile file(partPath(imagePath()));
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | (m_progressNow == 1 ? QIODevice::Truncate : QIODevice::Append);
    if (m_saveFolder.isEmpty() || !file.open(mode)
        || file.size() != static_cast<qint64>(m_progressNow - 1) * kBlockSize
        || file.write(frame.mid(kAnswerDataOffset, kBlockSize)) != kBlockSize) {
        qCWarning(lcRemote) << "cannot store block" << m_progressNow << "in" << file.fileName() << file.errorString();
        return false;
    }
    return true;
}

// Moves the current phase on by the answer a, which is 0 when none came in this tick. The result
// tells tickSteps() whether a frame may go out now; false after queuing puts it off to the next
// tick.
bool RemoteControl::phaseStep(int a, const QByteArray &frame)
{
    const bool accepted = a == ANS_ACCEPTED;
    const bool processing = a == ANS_PROCESSING;
    const bool refused = isRefusal(a);
    const int phase = m_status & 0xF0;
    switch (phase) {
    case RSTATUS_NONE:
        if (m_status != m_lastRaised)
            raise(RSTATUS_NONE, 0, 0);
        resetLink();
        m_socket->close();
        return true;
    case RSTATUS_OPEN:
        announce(a);
        // Step 16 starts the connection, 17 waits for the socket and 18 for the answer to the
        // connect frame.
        if (m_status == 16) {
            arm();
            // A plain cast would turn port 70000 into 4464; the bound makes it 65535.
            m_socket->connectTo(m_host, static_cast<quint16>(qBound(0, m_port, 65535)));
            m_status = 17;
        } else if (m_status == 17) {
            if (m_socket->state() == LinkSocket::Connected) {
                queue(RMT_CMD_CONNECT, true);
                m_status = 18;
                return false;
            }
        } else if (accepted) {
            m_status = RSTATUS_DEFAULT;
        } else if (refused) {
            fail(ERR_BUSY);
        }
        return true;
    case RSTATUS_CLOSE:
        announce(a);
        if (accepted || refused) {
            m_socket->close();
            // Set before the event, so that a ConnectStart() from its handler is not overwritten.
            // A refused disconnect ends the link as well.
            m_status = RSTATUS_NONE;
            raise(RSTATUS_NONE, 0, 0);
        }
        return true;
    case RSTATUS_GETINFO:
    case RSTATUS_CHANGEMODE:
    case RSTATUS_MONITORSETTING:
        announce(a);
        if (accepted || refused) {
            if (accepted && phase == RSTATUS_GETINFO)
                m_updateInfo = true;
            m_status = RSTATUS_DEFAULT;
        } else if (processing) {
            // The device is still working, so it is polled until it accepts or refuses.
            queue(RMT_CMD_POLL, true);
            return false;
        }
        return true;
    case RSTATUS_DEFAULT:
        // Compares phases, not steps, so the keep-alive step 65 raises no event of its own.
        if ((m_lastRaised & 0xF0) != RSTATUS_DEFAULT)
            raise(m_status, a, 0);
        if (m_status == RSTATUS_DEFAULT) {
            if (m_queue.ItemCount() > 0) {
                startQueuedCommand();
            } else {
                queue(CMD_KEEPALIVE, true);
                m_status = 65;
                m_progressNow = 0;
            }
            return false;
        }
        // An answered keep-alive is the point where a waiting command takes over; with none
        // waiting, the next keep-alive follows.
        if (a == ANS_KEEPALIVE) {
            if (m_queue.ItemCount() > 0)
                startQueuedCommand();
            else
                queue(CMD_KEEPALIVE, true);
            return false;
        }
        return true;
    case RSTATUS_RECEIVETDATA:
        announce(a);
        if (m_status == 144) {
            if (accepted) {
                queue(CMD_ACK, true);
                m_status = 145;
                return false;
            }
            if (processing) {
                if (m_cancel) {
                    m_cancel = false;
                    queue(RMT_CMD_CANCEL, true);
                    m_status = 146;
                } else {
                    queue(RMT_CMD_POLL, true);
                }
                return false;
            }
            if (refused)
                m_status = RSTATUS_DEFAULT;
            return true;
        }
        if (m_status == 145) {
            if (a != ANS_TDATA_BLOCK)
                return true;
            // The block just received is neither counted nor stored, so step 146 finds fewer than
            // four and keeps the old image.
            if (m_cancel) {
                m_cancel = false;
                queue(RMT_CMD_CANCEL, true);
                m_status = 146;
                return false;
            }
            ++m_progressNow;
            const auto fileNo = static_cast<qint16>(readU16(frame, kAnswerFileNoOffset));
            const auto fileCount = static_cast<qint16>(readU16(frame, kAnswerFileCountOffset));
            // Blocks must come in order: after two stored ones number 3 is taken, while a repeated
            // 2 or an early 4 ends the link.
            if (fileNo > fileCount || fileNo != m_progressNow) {
                m_socket->close();
                fail(ERR_FILENO);
                return false;
            }
            if (!saveReceivedData(frame)) {
                m_socket->close();
                fail(ERR_FILE);
                return false;
            }
            queue(CMD_ACK, true);
            // The last block is acknowledged too; step 146 then waits for the closing answer.
            if (m_progressNow == 4)
                m_status = 146;
            return false;
        }
        // 146: the sequence ends; only all four blocks stored and accepted make a received image.
        if (accepted || refused) {
            const QString part = partPath(imagePath());
            // Evaluated from left to right, so the old image is replaced after the answer, the
            // count and the size have all held.
            m_transferComplete = accepted && m_progressNow == 4 && QFileInfo(part).size() == kImageSize
                && replaceWithPart(imagePath());
            QFile::remove(part);
            m_status = RSTATUS_DEFAULT;
        }
        return true;
    case RSTATUS_ERROR:
        if (m_status != m_lastRaised)
            raise(RSTATUS_ERROR, 0, m_errorCode);
        // The handler may have called ConnectStart(); a link begun there must not be closed here.
        if (m_status == RSTATUS_ERROR) {
            // A receive the error ended leaves nothing behind; the old image stays.
            if (!m_saveFolder.isEmpty())
                QFile::remove(partPath(imagePath()));
            m_socket->close();
            m_status = RSTATUS_NONE;
        }
        return false;
    default:
        break;
    }

    if (!isTransferPhase(phase))
        return true;
    // The five send phases: the phase itself while blocks flow, phase + 1 while polling.
    announce(a);
    const int n = blocksOfPhase(phase);
    // With four blocks, the accepted start frame sets the count to 1 and lets block 1 go, the
    // answer to block 3 sets it to 4, and the answer to block 4 finds it at 4 and ends the
    // transfer.
    if (m_status == phase && accepted) {
        if (m_progressNow == n) {
            m_transferComplete = true;
            m_status = RSTATUS_DEFAULT;
        } else {
            ++m_progressNow;
            m_progressTotal = n;
            arm();
        }
        return true;
    }
    if (processing) {
        // The modem's own program cannot be cancelled.
        if (m_cancel && phase != RSTATUS_RECEIVESDATA) {
            m_cancel = false;
            queue(RMT_CMD_CANCEL, true);
        } else {
            queue(RMT_CMD_POLL, true);
        }
        // From this step on an acceptance ends the transfer instead of releasing another block.
        m_status = phase + 1;
        return false;
    }
    if (accepted) {
        // A cancel accepted before the last block leaves the count short, so the transfer does not
        // pass for complete.
        m_transferComplete = m_progressNow == n;
        m_status = RSTATUS_DEFAULT;
    } else if (refused) {
        // Blocks not yet sent would otherwise stay at the head of the queue, in front of later
        // commands.
        if (m_status == phase)
            m_queue.ClearItems();
        m_status = RSTATUS_DEFAULT;
    }
    return true;
}

} // namespace remotelink
