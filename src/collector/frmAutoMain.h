#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "collector/AutoRun.h"
#include "collector/CTray.h"
#include "collector/SocketLink.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace common_ui {
class SpreadGrid;
}

namespace lanlink {
class frmSocketState;
}

namespace collector {

// The collector's main window: device grid, next collection time and operation log. It lives
// behind its tray icon, owns the run and its 100 LAN connections, and decides how the program
// may end.
class frmAutoMain final : public QWidget, public AutoHost {
    Q_OBJECT
public:
    // The ten keys that turn the debug mode on.
    static const std::array<int, 10> kDebugKeys;

    explicit frmAutoMain(QWidget *parent = nullptr);
    ~frmAutoMain() override;
    frmAutoMain(const frmAutoMain &) = delete;
    frmAutoMain &operator=(const frmAutoMain &) = delete;

    // The window's load; false when a fatal condition ended the program (nothing is shown).
    bool Load(IVRListClass &list);
    // The first show after a good load: minimized behind the tray icon; where the desktop has no
    // notification area (and perhaps no task bar either), as a normal window.
    void showAtStart();
    // The close decision; sessionEnding is a logout or shutdown through the session manager.
    bool QueryUnload(bool sessionEnding);
    bool ended() const { return m_ended; }

    AutoRun &run() { return *m_run; }
    CTray *tray() const { return m_tray.get(); }
    lanlink::SocketControl *sckLAN(int i) const { return m_sck[size_t(i)].get(); }
    lanlink::frmSocketState *socketState() const { return m_socketState; }
    QTimer &tmrNowTime() { return m_tmrNowTime; }
    QTimer &tmrMakeTotal() { return m_tmrMakeTotal; }
    QTimer &tmrDeleteBalloon() { return m_tmrDeleteBalloon; }
    bool debugMode() const;

    void tmrNowTime_Timer();
    void tmrMakeTotal_Timer();
    void tmrDeleteBalloon_Timer();
    void TaskTray_Click();
    void TaskTray_MouseUp(int button);

    // AutoHost
    AutoLink *link(int pos) override;
    void showBalloon(const QString &title, const QString &text) override;
    bool windowOrTrayVisible() const override;
    void closeWindow() override;
    void endProgram(AutoMessage message) override;
    void rowChanged(int pos) override;
    void logChanged() override;

signals:
    // The program is to end now.
    void programEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Unload();
    void debugKey(int key);
    void turnDebugOn();
    void showNextTime();
    void restoreFromTray();

    std::unique_ptr<AutoRun> m_run;
    std::unique_ptr<CTray> m_tray;
    std::array<std::unique_ptr<lanlink::SocketControl>, kMaxDevices> m_sck;
    std::array<std::unique_ptr<SocketLink>, kMaxDevices> m_links;
    lanlink::frmSocketState *m_socketState = nullptr;
    QTimer m_tmrNowTime;
    QTimer m_tmrMakeTotal;
    QTimer m_tmrDeleteBalloon;
    common_ui::SpreadGrid *m_grid = nullptr;
    QLabel *m_lblNextTotalTime = nullptr;
    QLabel *m_lblIVRStateTitle = nullptr;
    QComboBox *m_cmbIVRState = nullptr;
    QLineEdit *m_text1 = nullptr;
    QLineEdit *m_text2 = nullptr;
    QPlainTextEdit *m_txtLog = nullptr;
    int m_debugKeyStep = 0;
    bool m_keySeenByControl = false;
    bool m_unloaded = false;
    bool m_ended = false;
};

} // namespace collector
