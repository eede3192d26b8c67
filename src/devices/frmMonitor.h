#pragma once

#include "devices/monitor/MonitorLogic.h"
#include "screens/Screen.h"

#include <QPointer>

#include <array>
#include <memory>

class QDialog;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace lanlink {
class SocketControl;
class frmSocketState;
}

namespace devices {

class frmAlarmList;
class frmChangeMode;
class frmMonitorSetting;
class frmLineStateOnly;
class frmLineStateExplain;

// The line monitor: one device watched live over the LAN.
class frmMonitor final : public screens::Screen {
    Q_OBJECT
public:
    frmMonitor();
    ~frmMonitor() override;
    frmMonitor(const frmMonitor &) = delete;
    frmMonitor &operator=(const frmMonitor &) = delete;

    // The monitor that is loaded, if any (its companions read it by name).
    static frmMonitor *instance();

    void setConnectTarget(const screens::ConnectTarget &target) override;
    void afterShow() override;

    // Public variables of the screen.
    QString IPAddress;
    int Port = 0;
    QString IVRNo;
    bool TourokuUpdated = true;
    bool MonitorClosed = false;

    lanlink::SocketControl *sckLAN() const { return m_sck.get(); }
    int monitorState() const { return m_monitorState; }
    void msbSetMonitorState(int state);
    const std::array<bool, monitor::kItemCount> &alarmOn() const { return m_alarmOn; }
    const monitor::MonitorSettings &settings() const { return m_settings; }
    std::array<QString, monitor::kItemCount> counterTexts() const;
    QString periodText() const;
    frmChangeMode *changeMode() const;
    frmMonitorSetting *monitorSetting() const;
    frmLineStateOnly *lineStateOnly() const;
    frmLineStateExplain *lineStateExplain() const;
    // The packet window of debug mode, bound to sckLAN while the monitor is open.
    lanlink::frmSocketState *packetWindow() const;

    // The timers' work, callable by hand; handDriven() stops the timers (tests tick everything).
    void tmrSockInfoTick();
    void tmrIVRAnswerTick();
    void tmrDisplayAlarmTick();
    void tmrLineStatePassionTick();
    void handDriven();
    bool sockInfoRunning() const { return m_sockInfoOn; }

    // Closes the screen and everything it opened, back to the top screen.
    void msbCloseMonitor();
    // Re-reads the section "Monitor" (done on every repaint).
    void readSettings();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildControls();
    QWidget *buildLineTab();
    QWidget *buildCountTab();
    void onStatusChanged(int changedStatus, int answer, int errorCode);
    void handleError(int errorCode);
    void stopTimers();
    void onTabChanged(int index);
    void cmdBackClick();
    // The mode-change and settings screens: registration data in the device, then window-modal.
    bool startSubScreen();
    void openSubScreen(QDialog *dialog);
    void cmdChangeModeClick();
    void cmdAlarmClick();
    void cmdAllClearClick();
    void cmdShowLineStateExplainClick();
    void cmdLineStateClick();
    void cmdPrintClick();
    void checkHoldWaiting();
    void checkIVRAlarm();
    void closeCompanionsForAlarm();
    void restoreSound();

    std::unique_ptr<lanlink::SocketControl> m_sck;
    QTabWidget *m_tab = nullptr;
    std::array<QLabel *, monitor::kLineCount> m_lineBack{};
    std::array<QLabel *, monitor::kLineCount> m_lineIcon{};
    QLabel *m_lblIVRNo = nullptr;
    QLabel *m_lblIVRName = nullptr;
    QLabel *m_lblActionMode = nullptr;
    QLabel *m_lblOutouModeTitle = nullptr;
    QLabel *m_lblTimerModeTitle = nullptr;
    QLabel *m_lblMonitorStart = nullptr;
    QLabel *m_lblNowTime = nullptr;
    QLabel *m_label1 = nullptr;
    std::array<QLabel *, monitor::kItemCount> m_countTitle{};
    std::array<QLabel *, monitor::kItemCount> m_countValue{};
    std::array<QLabel *, monitor::kItemCount> m_countBack{};
    QPushButton *m_cmdShowLineStateExplain = nullptr;
    QPushButton *m_cmdLineState = nullptr;
    QPushButton *m_cmdChangeMode = nullptr;
    QPushButton *m_cmdAlarm = nullptr;
    QPushButton *m_cmdAllClear = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QTimer *m_tmrSockInfo = nullptr;
    QTimer *m_tmrIVRAnswer = nullptr;
    QTimer *m_tmrDisplayAlarm = nullptr;
    QTimer *m_tmrLineStatePassion = nullptr;
    bool m_handDriven = false;
    bool m_sockInfoOn = false;
    bool m_timersStopped = false;

    int m_monitorState = monitor::MONSTATE_ACTION;
    bool m_lineTabEnabled = false;
    bool m_countTabEnabled = false;
    int m_lastAnswer = 0;
    std::array<int, monitor::kLineCount> m_lineState{};
    bool m_lineStateOnlyShown = false;
    int m_fileUpdatedNo = -1;
    qint32 m_lastAlarmInfo = 0;
    bool m_holdWaiting = false;
    bool m_ringBlinkPhase = false;
    int m_holdBlinkPhase = 1;
    QColor m_oldestBlinkColor;
    QColor m_alarmBlinkColor;
    QColor m_outouBlinkColor;
    std::array<bool, monitor::kItemCount> m_alarmOn{};
    monitor::MonitorSettings m_settings = monitor::MonitorSettings::defaults();

    QPointer<frmChangeMode> m_changeMode;
    QPointer<frmMonitorSetting> m_setting;
    QPointer<frmLineStateOnly> m_lineOnly;
    QPointer<frmLineStateExplain> m_explain;
    QPointer<lanlink::frmSocketState> m_packetWindow; // debug mode only
};

void registerMonitorScreens();
// The program's own message box: whether one is open, and closing it (its wait returns).
bool modelessBoxLoaded();
void closeModelessBox();

} // namespace devices
