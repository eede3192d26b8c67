#pragma once

#include "common/ProgressSource.h"
#include "screens/Artwork.h"
#include "screens/Screen.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

namespace lanlink {
class ZKAControl;
}

namespace shell {

// The top screen: new data, reads, the saved-file open, the other top-level screens, card
// formatting, the hidden service and debug modes, the collector label and the program's exit.
class frmMain final : public screens::Screen {
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // The pictures the screen shows, for drawing them ahead while the program starts.
    static std::vector<screens::artwork::PictureJob> pictureJobs();

    QList<QMenu *> screenMenus() const override;
    void afterShow() override;

    // One tick of tmrAutoState.
    void showAutoState();
    // The registration-data check of a chosen file (shows its own message).
    static bool mfnfIsRegistFile(const QString &path);
    // Key sequence matching as the key handler does it.
    static bool mfnfMatchKeySequence(const QString &sequence, int keyCode, int &position);

    void onModeChanged(int changedStatus, int errorCode);
    void tmrZKAFormatTick();
    // The exit's steps before the frame goes: Work.dat deleted, the device list and the lock
    // released. The exit button runs them, and so does a close of the frame from outside.
    void leaveProgram();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildControls();
    void applyGating();
    void cmdNewClick();
    void cmdFileTourokuClick(int mode);
    void cmdEditFileClick();
    bool openSavedFile();
    void cmdExitClick();
    void menuInitClick(int kind);
    void menuSettingIVRListClick();
    void menuSettingPasswordClick();
    void menuIVRMaintImportClick();
    void menuIVRMaintPortClick();
    void serviceModeGesture();
    void keyDown(int key);
    bool masterPasswordGate(const QString &caption);
    void lockScreen(int lock);
    void cmdReadClick();

    QLabel *m_imgLogo = nullptr;
    QLabel *m_imgVantrel = nullptr;
    QLabel *m_lblVersion = nullptr;
    QLabel *m_lblAutoState = nullptr;
    QLabel *m_picFrameTitle = nullptr;
    QLabel *m_lblServiceMode = nullptr;
    QToolButton *m_cmdNew = nullptr;
    QToolButton *m_cmdFileTouroku = nullptr;
    QToolButton *m_cmdEditIVR = nullptr;
    QToolButton *m_cmdEditFile = nullptr;
    QToolButton *m_cmdFileMessage = nullptr;
    QToolButton *m_cmdMonitor = nullptr;
    QToolButton *m_cmdSyukei = nullptr;
    QToolButton *m_cmdExit = nullptr;
    QPushButton *m_cmdRead = nullptr;
    QTimer *m_tmrAutoState = nullptr;
    QTimer *m_tmrZKAFormat = nullptr;

    QMenu *m_menuSetting = nullptr;
    QMenu *m_menuInit = nullptr;
    QMenu *m_menuVerUp = nullptr;
    QMenu *m_menuRemote = nullptr;
    QMenu *m_menuIVRMaint = nullptr;
    QMenu *m_menuHelp = nullptr;
    QAction *m_menuSettingIVRList = nullptr;
    QAction *m_menuSettingPassword = nullptr;
    QAction *m_menuHelpHelp = nullptr;

    lanlink::ZKAControl *m_zkaCard = nullptr;
    int m_initCardKind = 0;
    int m_debugKeyPos = 0;
    int m_repeatKeyPos = 0;
    int m_lastAutoStatus = 0;
    const QKeyEvent *m_lastKey = nullptr;
    quint64 m_lastKeyStamp = 0;
    QPointer<QWidget> m_lastKeyReceiver;
};

} // namespace shell
