#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "link/LinkSocket.h"
#include "link/QueueClass.h"
#include "link/RemoteFrame.h"

namespace remotelink {

// Status values: phase in the high nibble, step in the low nibble.
enum RemoteStatus : int {
    RSTATUS_NONE = 0,
    RSTATUS_OPEN = 16,
    RSTATUS_CLOSE = 32,
    RSTATUS_GETINFO = 48,
    RSTATUS_DEFAULT = 64,
    RSTATUS_CHANGEMODE = 80,
    RSTATUS_MONITORSETTING = 96,
    RSTATUS_SENDTDATA = 128,
    RSTATUS_RECEIVETDATA = 144,
    RSTATUS_RECEIVESDATA = 160,
    RSTATUS_SENDMDATA = 192,
    RSTATUS_SENDLDATA = 208,
    RSTATUS_SENDRDATA = 224,
    RSTATUS_ERROR = 240,
};

// File types of SendFile / ReceiveFile: the start codes in decimal.
enum RemoteFileType : int {
    RFILE_TDATA_SEND = 160,
    RFILE_TDATA_RECEIVE = 161,
    RFILE_MDATA_SEND = 192,
    RFILE_LDATA_SEND = 193,
    RFILE_RDATA_SEND = 194,
    RFILE_MODEMDATA_SEND = 195,
};

inline constexpr int kRemotePort = 60061;
inline constexpr int kRemoteTickMs = 200;
inline constexpr int kRemoteReplyTimeoutMs = 5000;

// The link to one remote modem: the methods queue frames or set flags, the 200 ms tick does
// every exchange and reports through OnStatusChanged.
class RemoteControl final : public QObject {
    Q_OBJECT
public:
    // Without a socket the control makes its own TCP client.
    explicit RemoteControl(std::unique_ptr<lanlink::LinkSocket> socket = nullptr, QObject *parent = nullptr);
    ~RemoteControl() override;
    RemoteControl(const RemoteControl &) = delete;
    RemoteControl &operator=(const RemoteControl &) = delete;

    void setEnabled(bool actionEnabled);
    bool isEnabled() const { return m_timer.isActive(); }
    int Status() const { return m_status; }
    qint16 ProgressTotal() const { return static_cast<qint16>(m_progressTotal); }
    qint16 ProgressNow() const { return static_cast<qint16>(m_progressNow); }

    void ConnectStart(const QString &ipAddress, int port, const QByteArray &remoteProgram);
    void ConnectEnd();
    void SendFile(const QString &fileNameFullPath, int fileType);
    void ReceiveFile(const QString &saveFolder, int fileType);
    void CancelProcess();
    void ChangeResponseMode(int responseMode);
    void IVRReset();
    void GetIVRInfo();
    QString IP() const { return m_host; }

    QString a01_RemoteRQInfo(bool isStringResult = false) const;
    QString b02_RemoteErrInfo(bool isStringResult = false) const;
    QString c03_RemoteActInfo(bool isStringResult = false) const;
    QString d04_RemoteMODEMVer() const { return versionText(m_info.modemVer); }
    QString e05_IVRMainVer() const { return versionText(m_info.mainVer); }
    QString f06_IVRLineVer() const { return versionText(m_info.lineVer); }
    QString g07_IVRRPVer() const { return versionText(m_info.rpVer); }
    QString h08_IVRFileName() const;
    bool i09_IVRState(int state) const { return state >= 0 && state <= 7 && ((m_info.ivrState >> state) & 1) != 0; }
    bool j10_MsgCardExist() const { return m_info.msgCard != 0; }
    bool k11_MsgChExist(int ch) const { return ch >= 1 && ch <= 255 && m_info.msgCh[static_cast<size_t>(ch)] != 0; }
    qint16 l12_RemotePageCount() const { return static_cast<qint16>(m_info.pageCount); }
    qint16 m13_RetryCount() const { return m_info.retry; }
    qint16 n14_MainYear() const { return m_info.mainYear; }
    bool o15_LineBoardExist(int board) const { return board >= 1 && board <= 4 && m_info.boards[static_cast<size_t>(board)] != 0; }
    QString p16_TourokuVer() const { return versionText(m_info.tourokuVer); }
    qint32 q17_AlarmInfo() const { return static_cast<qint32>(m_info.alarm); }
    bool UpdateInfo() const { return m_updateInfo; }
    const RemoteInfo &info() const { return m_info; }

    // The last transfer ended with the modem's final acceptance: every block of a send was
    // accepted, or a receive stored the whole 65536-byte image. Cleared when a transfer starts.
    bool lastTransferComplete() const { return m_transferComplete; }
    // The frames waiting to be sent, and whether a frame is awaiting its answer (tests).
    int queuedCount() const { return m_queue.ItemCount(); }
    bool awaitingReply() const { return m_awaiting; }
    lanlink::LinkSocket *socket() const { return m_socket.get(); }
    int errorCode() const { return m_errorCode; }

    // One tick of the link; the timer calls it every 200 ms, tests call it by hand.
    void tick();

    bool IVRCloseFlag = false;
    QByteArray DebugPacket;

signals:
    void OnStatusChanged(int changedStatus, int answer, int errorCode);

private:
    void tickSteps();
    void resetLink();
    void queue(quint8 command, bool arm = false);
    void arm() { m_timeout = kRemoteReplyTimeoutMs; }
    void fail(int code);
    void announce(int answer);
    void raise(int status, int answer, int errorCode);
    void startQueuedCommand();
    bool phaseStep(int answer, const QByteArray &frame);
    bool saveReceivedData(const QByteArray &frame);
    QString imagePath() const;

    std::unique_ptr<lanlink::LinkSocket> m_socket;
    QTimer m_timer;
    int m_status = RSTATUS_NONE;
    int m_lastRaised = RSTATUS_NONE;
    QString m_host;
    int m_port = 0;
    QByteArray m_program;
    lanlink::QueueClass m_queue;
    QByteArray m_buffer;
    bool m_awaiting = false;
    int m_timeout = 0;
    int m_errorCode = 0;
    bool m_cancel = false;
    QString m_saveFolder;
    int m_progressNow = 0;
    int m_progressTotal = 0;
    bool m_updateInfo = false;
    bool m_transferComplete = false;
    bool m_inTick = false;
    RemoteInfo m_info;
};

} // namespace remotelink
