/*
 * Declares a dialog constructed on a frmMonitor. Part of its state belongs to each dialog, such as
 * the lock state that callers read through lockState(), and part is static and shared by all code
 * that names the class. The controls are held as plain pointers that start out null, so they can
 * be used only after they have been assigned.
 */
#pragma once

#include <QDialog>

#include <array>

// Only pointers and references to these types appear below, so declarations are enough here; a
// source file that calls their members needs the full headers.
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class QWidget;

namespace common_ui {
class SpreadGrid;
}
namespace lanlink {
class SocketControl;
}

namespace devices {

class frmMonitor;

// Manual operation mode, response mode and timer mode of the monitored device.
class frmChangeMode final : public QDialog {
    Q_OBJECT
public:
    explicit frmChangeMode(frmMonitor *monitor);
    ~frmChangeMode() override;

    // Shared with the monitor by name.
    static bool WaitReceive;
    // Both statics exist once for the program, not once per dialog: a value left in them outlives
    // the screen and is still there for the next one unless code resets it.
    static int AnswerWaitFlag;

    // Closes the screen (閉じる, or the monitor ending it).
    void closeScreen();
    // The 50 ms refresh, callable by hand.
    void tmrSocketInfoTick();
    void handDriven();
    int lockState() const { return m_lockState; }

    // Opens with its frame centred on its owner's frame, placed before it is mapped.
    void setVisible(bool visible) override;

private:
    void buildControls();
    void msbLoadModeData();
    void msbFillModeSelect();
    void onKindChanged();
    void fillSentaku(int wanted);
    void fillTree(int wanted);
    void fillMuzyouken(int wanted);
    void fillOutou(int wanted);
    void msbShowChoices();
    void msbToggleList(common_ui::SpreadGrid *list);
    void msbCommitList(common_ui::SpreadGrid *list);
    void msbHideLists();
    void msbSetLockState(int state);
    void cmdSetClick();
    void cmdSetOutouClick();
    void cmdSetTimerClick();
    void askResponse(int bit);
    lanlink::SocketControl &sck() const;
    // Private here, yet Qt still reaches it through the public virtual in QObject when the dialog
    // is installed as a filter.
    bool eventFilter(QObject *watched, QEvent *event) override;

    frmMonitor *m_monitor;
    QLabel *m_lblOutouMode = nullptr;
    QLabel *m_lblTimerMode = nullptr;
    QPushButton *m_cmdSetOutou = nullptr;
    QPushButton *m_cmdSetTimer = nullptr;
    QGroupBox *m_fraSetMode = nullptr;
    QLabel *m_lblManualStatus = nullptr;
    QLabel *m_lblModeSelectTitle = nullptr;
    QComboBox *m_cmbModeSelect = nullptr;
    QWidget *m_fraSentaku = nullptr;
    QWidget *m_fraTree = nullptr;
    QWidget *m_fraMuzyouken = nullptr;
    QWidget *m_fraOutou = nullptr;
    QLabel *m_lblSentaku = nullptr;
    QLabel *m_lblTrans = nullptr;
    QLabel *m_lblOutou = nullptr;
    QToolButton *m_cmdSentaku = nullptr;
    QToolButton *m_cmdTrans = nullptr;
    QToolButton *m_cmdOutou = nullptr;
    // The empty braces matter: without them the array elements would start indeterminate instead
    // of null.
    std::array<QRadioButton *, 2> m_optTreePattern{};
    common_ui::SpreadGrid *m_ssSentaku = nullptr;
    common_ui::SpreadGrid *m_ssMuzyouken = nullptr;
    common_ui::SpreadGrid *m_ssOutou = nullptr;
    QPushButton *m_cmdSet = nullptr;
    QPushButton *m_cmdClose = nullptr;
    QWidget *m_picLoadMessage = nullptr;
    QTimer *m_tmrSocketInfo = nullptr;

    int m_lockState = 0;
    bool m_loadingNames = false;
    int m_listRowAtOpen = 0;
    bool m_messageExist = true;
    std::array<bool, 2> m_treeUse{};
    bool m_closed = false;
};

} // namespace devices
