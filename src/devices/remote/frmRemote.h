#pragma once

#include "link/RemoteControl.h"
#include "link/RemoteJobs.h"
#include "link/RemoteSettings.h"
#include "screens/Screen.h"

#include <QPointer>

#include <array>
#include <functional>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;

namespace remotelink::ui {

class frmRemoteSetting;

// The alarm list of the devices subsystem; a plain list of texts until it is installed.
using AlarmListDisplay = std::function<void(QWidget *owner, qint32 alarmWord)>;
void setAlarmListDisplay(AlarmListDisplay display);
// The port the screen connects to (the remote modem's 60061; tests point it elsewhere).
void setRemoteModemPort(int port);

// The remote operation screen: operates a device through the LAN-attached remote modem.
class frmRemote final : public screens::Screen {
    Q_OBJECT
public:
    explicit frmRemote(const screens::ScreenArgs &args = {});
    ~frmRemote() override;
    frmRemote(const frmRemote &) = delete;
    frmRemote &operator=(const frmRemote &) = delete;

    // The screen's remote-modem control (tests tick it by hand).
    RemoteControl *sckRemote() const { return m_sck; }
    frmRemoteSetting *settingDialog() const { return m_setting; }
    const RemoteJobQueue &jobQueue() const { return m_jobs; }
    // The timers' work, callable by hand.
    void tmrAnswerTick();
    void tmrRemoteInfoTick();
    void tmrConnectionTimeTick();
    // Queues jobs as the buttons do; false (nothing queued) when the ring has no room.
    bool queueJobs(std::initializer_list<int> jobs);
    void psbPushJobFirst(int job);
    void psbSetControlState(int state);
    QByteArray pfnsMakeRemoteProgram() const;
    void SetINISetting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void psbGetINISetting();
    RemoteDialSettings currentSettings() const;
    bool pfnfCheckRemoteInput();
    void psbRunNextJob();
    void psbConnect();
    void psbWriteProgram(int kind);
    void psbGoBack();
    void psbClearInfo();
    void startSendTouroku();
    void onStatusChanged(int changedStatus, int answer, int errorCode);
    void endAction();
    void finishReceive();
    void autoHooks(int status);
    void psbAutoVersionUpStep();
    void psbAutoConnectStep();
    bool autoCycleOn() const { return m_autoVersionUp || m_autoConnect; }
    void refreshDeviceInfo();
    bool keyIP(int k, QKeyEvent *e);
    void ipChanged(int k);

    void cmdConnectClick();
    void cmdCloseClick();
    void commandClick(int job);
    void cmdIVRResetClick();
    void cmdTSendClick();
    void cmdTReceiveClick();
    void cmdProgWriteClick();
    void cmdRemoteUpdateClick();
    void cmdDetailClick();
    void cmdErrorDetailClick();
    void cmdBackClick();
    void cmdAutoSendProgramClick();
    void cmdAutoReceiveClick();

    RemoteControl *m_sck = nullptr;
    frmRemoteSetting *m_setting = nullptr;
    RemoteJobQueue m_jobs;
    int m_endAction = RENDACT_NONE;
    int m_lastAnswer = 0;
    bool m_closeRequested = false;
    bool m_newConnection = false;
    bool m_infoUpdated = false;
    int m_modeChangeJob = 0;
    int m_totalRetry = 0;
    qint64 m_connectSeconds = 0;
    bool m_codeStarAllowed = false;
    bool m_autoVersionUp = false;
    int m_autoVersionUpStep = 0;
    bool m_autoConnect = false;
    int m_autoConnectStep = 0;
    // The transfer job last started (11 or 12), to judge its outcome at the end of the link.
    int m_transferJob = 0;
    bool m_filtering = false;
    // While the question before a device program write is open: its depth among the open boxes
    // (0: not open), and whether the link's error box has been shown meanwhile.
    int m_programQuestionDepth = 0;
    bool m_linkErrorToldDuringQuestion = false;

    QTimer *m_tmrAnswer = nullptr;
    QTimer *m_tmrRemoteInfo = nullptr;
    QTimer *m_tmrConnectionTime = nullptr;

    std::array<QLineEdit *, 4> m_txtIP{};
    QFrame *m_txtIPDummy = nullptr;
    QLabel *m_lblRemoteIP = nullptr;
    QLabel *m_lblRemoteItem18 = nullptr;
    QLabel *m_lblRemoteItem16 = nullptr;
    QLineEdit *m_txtRemoteTEL = nullptr;
    QLineEdit *m_txtRemoteCode = nullptr;
    QCheckBox *m_chkShowRemoteCode = nullptr;
    QPushButton *m_cmdConnect = nullptr;
    QPushButton *m_cmdClose = nullptr;
    QGroupBox *m_fraWrite = nullptr;
    QLabel *m_lblPCFileNameTitle = nullptr;
    QLabel *m_lblPCFileName = nullptr;
    QLabel *m_lblIVRFileNameTitle = nullptr;
    QLineEdit *m_txtFileName = nullptr;
    QPushButton *m_cmdTSend = nullptr;
    QPushButton *m_cmdTReceive = nullptr;
    std::array<QRadioButton *, 4> m_optFileType{};
    QButtonGroup *m_fileTypeGroup = nullptr;
    QPushButton *m_cmdProgWrite = nullptr;
    QPushButton *m_cmdOutouOn = nullptr;
    QPushButton *m_cmdOutouOff = nullptr;
    QPushButton *m_cmdTimerOn = nullptr;
    QPushButton *m_cmdTimerOff = nullptr;
    QPushButton *m_cmdIVRReset = nullptr;
    QLabel *m_label1 = nullptr;
    QLabel *m_lblRemoteRQInfo = nullptr;
    QLabel *m_lblRemoteErrInfo = nullptr;
    QLabel *m_lblRemoteActModeInfo = nullptr;
    QLabel *m_lblRemotePageCount = nullptr;
    QProgressBar *m_pgbRemote = nullptr;
    QLabel *m_lblProgress = nullptr;
    QLabel *m_lblRetryCount = nullptr;
    QLabel *m_lblTotalRetryCount = nullptr;
    QLabel *m_lblConnectionTime = nullptr;
    QPlainTextEdit *m_txtPacket = nullptr;
    QPushButton *m_cmdGetInfo = nullptr;
    QLabel *m_lblIVRFileNameInfo = nullptr;
    QLabel *m_lblMainVer = nullptr;
    QLabel *m_lblLineVer = nullptr;
    QLabel *m_lblRPVer = nullptr;
    QLabel *m_lblMODEMVer = nullptr;
    QLabel *m_lblOutouMode = nullptr;
    QLabel *m_lblTimerMode = nullptr;
    QLabel *m_lblMessageCardExist = nullptr;
    QLabel *m_lblTourokuVer = nullptr;
    QLabel *m_lblAlarmInfoTitle = nullptr;
    QLabel *m_lblAlarmInfo = nullptr;
    QPushButton *m_cmdErrorDetail = nullptr;
    std::array<QLabel *, 256> m_lblMessageRecInfo{};
    QPushButton *m_cmdDetail = nullptr;
    QPushButton *m_cmdRemoteUpdate = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QPushButton *m_cmdAutoSendProgram = nullptr;
    QPushButton *m_cmdAutoReceive = nullptr;
};

// Registers frmRemote with the shell's screen registry.
void registerRemoteScreens();

} // namespace remotelink::ui
