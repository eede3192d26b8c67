#pragma once

#include <array>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "common/ProgressSource.h"
#include "link/IVRInfo.h"
#include "link/LanFrame.h"
#include "link/LinkSocket.h"
#include "link/QueueClass.h"

namespace lanlink {

// Status values: phase in the high nibble of the low byte, step in the low nibble.
enum LinkStatus : int {
    STATUS_NONE = 0,
    STATUS_OPEN = 16,
    STATUS_CLOSE = 32,
    STATUS_GETINFO = 48,
    STATUS_DEFAULT = 64,
    STATUS_CHANGEMODE = 80,
    STATUS_MONITORSETTING = 96,
    STATUS_MONITORCLEAR = 112,
    STATUS_SENDTDATA = 128,
    STATUS_RECEIVETDATA = 144,
    STATUS_RECEIVESDATA = 160,
    STATUS_RECEIVESDATAEX = 176,
    STATUS_SENDMDATA = 192,
    STATUS_SENDLDATA = 208,
    STATUS_SENDRDATA = 224,
    STATUS_ERROR = 240,
};

// Arguments of ChangeActionMode.
enum ActionModeBase : int {
    ACTMODE_SENTAKU_BASE = 0,
    ACTMODE_DIRECT = 32,
    ACTMODE_TREE_BASE = 47,
    ACTMODE_MUZYOUKEN_BASE = 63,
    ACTMODE_CS = 176,
    ACTMODE_OUTOU_BASE = 191,
};

inline constexpr int kTickIntervalMs = 200;
inline constexpr int kReplyTimeoutMs = 10000;
inline constexpr int kReconnectDelayMs = 1000;

// The LAN connection to one device: methods queue frames, the 200 ms tick does the rest and
// reports through OnStatusChanged.
class SocketControl final : public QObject, public common::LanProgressSource {
    Q_OBJECT
public:
    // Without a socket the control makes its own QTcpSocket client.
    explicit SocketControl(std::unique_ptr<LinkSocket> socket = nullptr, QObject *parent = nullptr);
    ~SocketControl() override;
    SocketControl(const SocketControl &) = delete;
    SocketControl &operator=(const SocketControl &) = delete;

    void setEnabled(bool actionEnabled);
    bool isEnabled() const { return m_enabled; }
    // The 200 ms timer runs once Enabled and the first ConnectStart have both happened.
    bool isTicking() const { return m_timer.isActive(); }
    int Status() const { return m_status; }
    qint16 ProgressTotal() override { return static_cast<qint16>(m_progressTotal); }
    qint16 ProgressNow() override { return static_cast<qint16>(m_progressNow); }

    void ConnectStart(const QString &ipAddress, int port, const QString &ivrNo, const QString &multiSockHeader = QString());
    void ConnectEnd();
    // Ends the link at once and reports nothing more of it: for a caller that gave the link up
    // (it stopped making progress). Files of an unfinished receive are removed.
    void Abort();
    void SendFile(const QString &fileNameFullPath, int fileType);
    void ReceiveFile(const QString &saveFolder, int fileType);
    void CancelReceiveFile() override;
    void ChangeActionMode(int actionMode, int patternNo = 0);
    void ChangeResponseMode(int responseMode);
    void ChangeMonitorSetting(quint8 clearInterval, quint8 clearTimeDaylyHour, quint8 claerTimeDaylyMinute,
                              quint8 clearTimeWeeklyDayofWeek, quint8 clearTimeWeeklyHour,
                              quint8 clearTimeWeeklyMinute, quint8 clearTimeMonthlyDay,
                              quint8 clearTimeMonthlyHour, quint8 clearTimeMonthlyMinute);
    void MonitorClear();

    // One step of the status machine; the timer calls it every 200 ms, tests call it by hand.
    void tick();

    // Device information of the last good answer.
    const IVRInfo &info() const { return m_info; }
    QString a01_IVRNo() const { return m_info.a01_IVRNo; }
    bool b02_MainState(int state) const;
    QString c03_MainTime() const { return m_info.c03_MainTime; }
    quint8 d04_ActMode() const { return m_info.d04_ActMode; }
    QString ea05_FileName() const { return m_info.ea05_FileName; }
    QString eb05_FileExists() const { return QString::number(m_info.fileExists); }
    quint8 ec05_FileUpdatedNo() const { return m_info.ec05_FileUpdatedNo; }
    QString f06_FileUpdateTime() const { return m_info.f06_FileUpdateTime; }
    quint8 ga07_TimerUse() const { return m_info.ga07_TimerUse; }
    qint16 gb07_StartYear() const { return m_info.gb07_StartYear; }
    bool ha08_MakeSyukeiFlag(int syukeiType) const;
    QString hb08_GotSyukeiExTime() const { return m_info.hb08_GotSyukeiExTime; }
    qint16 i09_SyukeiDataCount() const { return m_info.i09_SyukeiDataCount; }
    QString j10_MainVer() const { return m_info.j10_MainVer; }
    QString k11_LineVer() const { return m_info.k11_LineVer; }
    QString l12_RPVer() const { return m_info.l12_RPVer; }
    // Line numbers outside 1-24 are a programmer error: logged, and 0 is returned.
    quint8 m13_LineState(int lineNo) const;
    quint8 n14_ArrivalRank(int lineNo) const;
    qint32 o15_CountArrival(int lineNo) const;
    qint32 p16_CountAnswer(int lineNo) const;
    qint32 q17_CountSAnswer(int lineNo) const;
    qint32 r18_CountWait(int lineNo) const;
    qint32 s19_CountMaxWaitTime(int lineNo) const;
    qint32 t20_CountTotalWaitTime(int lineNo) const;
    qint32 u21_CountOutou(int lineNo) const;
    quint8 v22_ClearIntervalType() const { return m_info.v22_ClearIntervalType; }
    quint8 w23_ClearTimeDayly(int timeSetting) const;
    quint8 x24_ClearTimeWeekly(int timeSetting) const;
    quint8 y25_ClearTimeMonthly(int timeSetting) const;
    QString za26_MonitorStartTime() const { return m_info.za26_MonitorStartTime; }
    qint32 zb27_AlarmInfo() const { return m_info.zb27_AlarmInfo; }
    qint16 zc28_HourTotalCount() const { return m_info.zc28_HourTotalCount; }
    qint16 zd29_DayTotalCount() const { return m_info.zd29_DayTotalCount; }
    qint16 ze30_WeekTotalCount() const { return m_info.ze30_WeekTotalCount; }
    qint16 zf31_MonthTotalCount() const { return m_info.zf31_MonthTotalCount; }
    qint16 zg32_ExtraTotalCount() const { return m_info.zg32_ExtraTotalCount; }
    qint32 zh33_ManualActMode() const { return m_info.zh33_ManualActMode; }
    quint8 zi34_ManualSentakuPattern() const { return m_info.zi34_ManualSentakuPattern; }
    quint8 zj35_ManualTreePattern() const { return m_info.zj35_ManualTreePattern; }
    quint8 zk36_ManualMuzyoukenTransNo() const { return m_info.zk36_ManualMuzyoukenTransNo; }
    quint8 zl37_ManualOutouCh() const { return m_info.zl37_ManualOutouCh; }
    quint8 zm38_MessageExist() const { return m_info.zm38_MessageExist; }
    quint8 zn39_MessageRecInfo(int ch) const;
    QString zo40_PCFileName() const { return m_info.zo40_PCFileName; }
    QString zp41_PCFileUpdateTime() const { return m_info.zp41_PCFileUpdateTime; }
    bool zp42_TourokuCanWrite() const { return m_info.tourokuCanWrite != 0; }
    qint16 zq43_LineBoardExist(int lineBoardNo) const;
    quint8 zza33_TotalTrigger() const { return m_info.zza33_TotalTrigger; }
    quint8 zzb34_TotalResult() const { return m_info.zzb34_TotalResult; }
    qint16 zzc35_BellPastTime() const { return m_info.zzc35_BellPastTime; }
    qint16 zzd36_LineOffTime() const { return m_info.zzd36_LineOffTime; }
    qint16 zze37_WaitTime() const { return m_info.zze37_WaitTime; }
    quint8 zzf38_MessageTrigger() const { return m_info.zzf38_MessageTrigger; }
    quint8 zzg39_MessageCh() const { return m_info.zzg39_MessageCh; }
    qint16 zzh40_AllTransCallTime() const { return m_info.zzh40_AllTransCallTime; }
    qint16 zzi41_TransCallTime() const { return m_info.zzi41_TransCallTime; }
    quint8 zzj42_TransNo() const { return m_info.zzj42_TransNo; }
    qint16 zzk43_CallingTime() const { return m_info.zzk43_CallingTime; }
    QString IP() const { return dottedAddress(m_remoteHost); }

    // Names of the registration image received last.
    QString MessageComment(int ch) const;
    QString TransName(int transNo) const;
    QString TransTEL(int transNo) const;
    quint8 TransLineType(int transNo) const;
    QString PatternName_Sentaku(int patternNo) const;
    QString PatternName_Tree(int patternNo) const;
    bool PatternUse_Sentaku(int patternNo) const;
    bool PatternUse_Tree(int patternNo) const;
    bool ModeUse(int modeName) const;

    // Public variables of the control.
    QByteArray ReceiveBufferString;
    bool IVRCloseFlag = false;
    QString OriFileName;

    // What the tests and the packet window look at.
    int errorCode() const { return m_errorCode; }
    QString errorDescription() const { return m_errorText; }
    int queuedCount() const { return m_queue.ItemCount(); }
    bool awaitingAnswer() const { return m_awaiting; }
    QString multiSockHeader() const { return m_multiSockHeader; }
    // The received registration image file of this control.
    QString receivedImagePath() const;
    // Folder of the raw tally files (Work or Work/Auto).
    QString tallyFolder() const;
    LinkSocket *socket() const { return m_socket.get(); }

    // Decoding of a 9-byte packed telephone number.
    static QString DecodeTel(const QByteArray &bytes);
    // The 20-byte name field as text, without NUL and 0xFF bytes.
    static QString decodeName(const QByteArray &bytes);
    // True when the version's major digit is above the program's own major version.
    static bool IsNewerDataVersion(const QByteArray &version);

signals:
    void OnStatusChanged(int changedStatus, int answer, int errorCode);

private:
    void resetLink();
    void report(int status, int answer, int errorCode);
    void reportRule(int tickAnswer, bool answerZero = false);
    void fail(int code);
    // A command ended by the device's answer: back to polling, and the wait for the next
    // keep-alive answer starts with the whole limit.
    void answeredToDefault();
    bool roomFor(int frames) const;
    bool inDefault() const { return (m_status & 0xF0) == STATUS_DEFAULT; }
    void queueCommand(quint8 command, quint8 param = 0, const QByteArray &data = QByteArray(), bool arm = false);
    void startQueuedCommand();
    void sendStep();
    bool phaseStep(int tickAnswer, const QByteArray &frame, int sockState);
    bool checkFileNo(quint16 fileNo, quint16 fileCount) const;
    bool saveReceivedData(quint8 answer, const QByteArray &frame);
    void loadTourokuNames();
    void finishImageFile();
    // Removes the files of a receive that did not complete.
    void discardPartFiles();
    void finishTallyFiles();
    void deleteTallyFiles();
    void clearNameTexts();
    void logActMode();
    void updateTimer();

    std::unique_ptr<LinkSocket> m_socket;
    QTimer m_timer;
    bool m_enabled = false;
    bool m_intervalSet = false;

    int m_status = STATUS_NONE;
    int m_lastReported = STATUS_NONE;
    quint8 m_closeFlagByte = 0;
    qint64 m_countdown = 0;
    bool m_awaiting = false;
    QByteArray m_buffer;
    quint16 m_expectedLength = 0;
    int m_errorCode = 0;
    QString m_errorText;
    bool m_cancelRequest = false;
    int m_reconnectState = 0;
    int m_progressNow = 0;
    int m_progressTotal = 0;
    QString m_remoteHost;
    int m_remotePort = 0;
    QString m_ivrNo;
    QString m_multiSockHeader;
    QString m_saveFolder;
    QByteArray m_receivedVersion;
    // This connection's received registration image, block by block.
    QByteArray m_receivedImage;
    QByteArray m_tallyHeader;
    int m_lastLoggedMode = 0;
    QueueClass m_queue;
    IVRInfo m_info;

    std::array<QString, 257> m_messageComment;
    std::array<QString, 101> m_transName;
    std::array<QString, 101> m_transTel;
    std::array<quint8, 101> m_transLineType{};
    std::array<QString, 21> m_patternNameSentaku;
    std::array<QString, 3> m_patternNameTree;
    std::array<bool, 21> m_patternUseSentaku{};
    std::array<bool, 3> m_patternUseTree{};
    std::array<bool, 8> m_modeUse{};
};

} // namespace lanlink
