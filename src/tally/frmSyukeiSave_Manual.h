/*
 * Declares a screen that works with one device over a socket and keeps its progress in a
 * ManualTally. The target is handed in from outside, and socket status changes and two timer ticks
 * arrive as ordinary member calls. step() reads the current position back out of the tally.
 */
#pragma once

#include "screens/Screen.h"
#include "tally/ManualTally.h"

#include <QPointer>

#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

namespace lanlink {
class SocketControl;
class frmSocketState;
} // namespace lanlink

namespace tally {

// "手動集計": fetches one device's tallies over the LAN (registration data, periodic tallies,
// extra tally), then makes their books.
class frmSyukeiSave_Manual final : public screens::Screen {
    Q_OBJECT
public:
    frmSyukeiSave_Manual();
    ~frmSyukeiSave_Manual() override;
    frmSyukeiSave_Manual(const frmSyukeiSave_Manual &) = delete;
    frmSyukeiSave_Manual &operator=(const frmSyukeiSave_Manual &) = delete;

    void setConnectTarget(const screens::ConnectTarget &target) override;
    void afterShow() override;
    QList<QMenu *> screenMenus() const override;

    QString IPAddress;
    int Port = 0;
    QString IVRNo;

    lanlink::SocketControl *sckLAN() const { return m_sckLAN; }
    // Asks the tally each time instead of keeping a copy, so the screen and m_tally cannot
    // disagree about the step.
    int step() const { return m_tally.step(); }
    // The two timers' ticks, public so that tests drive them by hand.
    void tmrSockInfo_Timer();
    void tmrIVRAnswer_Timer();
    void sckLAN_OnStatusChanged(int ChangedStatus, int Answer, int ErrorCode);

private:
    void buildUi();
    void cmdStartSyukei_Click();
    void cmdBack_Click();
    bool mfnfMakeTotalFiles();
    void msbSetControls(int iState);
    void linkError(int errorCode);
    void leaveTo(const QString &form);
    void disableChoice();
    int askModeless(const QString &prompt, int buttonStyle);

    // A value member is destroyed before the QObject base deletes its children, so a child's
    // destructor must not reach back into the tally.
    ManualTally m_tally;
    bool mfDisconnect = false;
    bool mfConstChecked = false;
    bool m_leaving = false;

    lanlink::SocketControl *m_sckLAN = nullptr;
    // QPointer turns null by itself when the window is deleted, unlike the raw pointers around it,
    // so test it before each use.
    QPointer<lanlink::frmSocketState> m_packetWindow;
    QTimer *tmrIVRAnswer = nullptr;
    QTimer *tmrSockInfo = nullptr;

    QLabel *lblIVRNo = nullptr;
    QLabel *lblIVRName = nullptr;
    QGroupBox *fraMakeFile = nullptr;
    QCheckBox *chkConstTotal = nullptr;
    QFrame *fraConstTotal = nullptr;
    std::array<QLabel *, 4> lblMakeTotal{};
    std::array<QLabel *, 4> lblTotalCount{};
    QCheckBox *chkExtraTotal = nullptr;
    QLabel *lblIVRState = nullptr;
    QPushButton *cmdStartSyukei = nullptr;
    QPushButton *cmdBack = nullptr;
    QCheckBox *chkDeleteOldData = nullptr;
    QLabel *Label1 = nullptr;
    QMenu *menuHelp = nullptr;
};

} // namespace tally
