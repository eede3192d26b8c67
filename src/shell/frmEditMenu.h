#pragma once

#include "screens/Screen.h"

#include <array>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;

namespace shell {

// The edit menu: the hub of an edit in progress. Leads to every editor, switches the operation
// kinds on and off, saves the working data as an .ivd file and goes back to the top screen.
class frmEditMenu final : public screens::Screen {
    Q_OBJECT
public:
    frmEditMenu();
    ~frmEditMenu() override;

    QList<QMenu *> screenMenus() const override;

    // True when the working data was saved.
    bool mfnfSaveIvdFile();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void msbShowEditInfo();
    void msbShowModeUse();
    void chkModeLimitClick(int index);
    void cmdTransListClick();
    void cmdScheduleClick();
    void cmdFileTourokuClick();
    void cmdSaveIVRClick();
    void cmdBackClick();
    void menuSettingIVRListClick();
    QToolButton *modeButton(int index) const;
    void buildDebugControls();
    void debugCheckImage(bool yearTimer);
    void cmdVDHBClick();
    void cmdAutoSendTestClick();
    void tmrAutoSendTick();
    void showAutoSendCount();

    bool m_loading = true;
    QLabel *m_imgTitle = nullptr;
    QToolButton *m_cmdSetting = nullptr;
    QToolButton *m_cmdTransList = nullptr;
    QGroupBox *m_fraEditInfo = nullptr;
    QLabel *m_lblFileName = nullptr;
    QLabel *m_lblIVRFileName = nullptr;
    QLabel *m_lblUpdateTime = nullptr;
    QLabel *m_picTouroku = nullptr;
    QGroupBox *m_fraModeSelect = nullptr;
    QToolButton *m_cmdIVR = nullptr;
    QToolButton *m_cmdCS = nullptr;
    QToolButton *m_cmdOutou = nullptr;
    std::array<QCheckBox *, 4> m_chkModeLimit{};
    QToolButton *m_cmdSchedule = nullptr;
    QLabel *m_picSave = nullptr;
    QGroupBox *m_fraWriteData = nullptr;
    QToolButton *m_cmdFileTouroku = nullptr;
    QToolButton *m_cmdSaveIVR = nullptr;
    QToolButton *m_cmdSaveFile = nullptr;
    QToolButton *m_cmdBack = nullptr;
    QLineEdit *m_txtIMEChange = nullptr;
    QMenu *m_menuSetting = nullptr;
    QMenu *m_menuRemote = nullptr;
    QAction *m_menuSettingIVRList = nullptr;
    QList<QWidget *> m_debugControls;
    QWidget *m_debugPanel = nullptr;
    QLineEdit *m_txtModeNo = nullptr;
    QLineEdit *m_txtPatternNo = nullptr;
    QListWidget *m_list1 = nullptr;
    QPushButton *m_cmdAutoSendTest = nullptr;
    QTimer *m_tmrAutoSend = nullptr;
    qint64 m_autoSendFrom = 0; // tick-clock time the wait for the next write began
};

} // namespace shell
