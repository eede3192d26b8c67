#pragma once

#include "screens/Artwork.h"
#include "screens/ScreenFrame.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QMenu;
class QRadioButton;
class QScrollArea;
class QStatusBar;

namespace shell {

// The screen base, the switch and the pictures sit below the screens (src/screens); the shell's
// code names them as its own.
using screens::ConnectDialog;
using screens::ConnectTarget;
using screens::gfnfBackToEditMenu;
using screens::gfnfConnectAndChange;
using screens::gfnfScreenSwitching;
using screens::gsbChangeForm;
using screens::runConnectDialog;
using screens::Screen;
using screens::ScreenArgs;
using screens::ScreenFactory;
using screens::ScreenRegistry;
using screens::setConnectDialog;
using screens::setScheduleSwitch;
namespace artwork = screens::artwork;

// The frame window: holds exactly one main screen at a time, the menu bar of the active screen,
// the schedule selector bar and the status bar. It refuses to close except through the top
// screen's exit. It is the screens' frame (screens::screenFrame()) while it lives.
class frmMDIParent final : public QMainWindow, public screens::ScreenFrame {
    Q_OBJECT
public:
    frmMDIParent();
    ~frmMDIParent() override;

    static frmMDIParent *instance();

    // The screen switch: unloads current (when given), then makes and shows next with args.
    void changeForm(const QString &next, QWidget *current, const ScreenArgs &args,
                    const std::function<void(Screen *)> &prepare = {}) override;
    // The same, passing on the arguments of the screen shown now.
    void changeForm(const QString &next, QWidget *current, const std::function<void(Screen *)> &prepare = {}) override;
    // True while a switch runs: handlers that would start another one wait for it.
    bool isSwitching() const override { return m_switching; }
    // Unloads a screen without showing another (the day schedules leave this way).
    void unloadForm(QWidget *current);
    Screen *currentScreen() const override { return m_current; }
    QString currentFormName() const { return m_current ? m_current->formName() : QString(); }
    QString previousFormName() const { return m_previousName; }
    bool isFormLoaded(const QString &name) const { return m_current && m_current->formName() == name; }

    QWidget *clientArea() const { return m_client; }
    QSize clientSize() const;
    QStatusBar *statusBar1() const { return m_status; }
    void setStatusPanelText(int panel, const QString &text);
    QString statusPanelText(int panel) const;
    QWidget *picSelectPattern() const override { return m_picSelectPattern; }
    QRadioButton *optSelectPattern(int index) const override;
    QMenu *frameMenuHelp() const { return m_menuHelp; }

    // Lets the next close through (the top screen's exit button unloads the frame this way).
    void allowClose() { m_closing = true; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshMenus();
    void centre(QWidget *screen);
    void fitClient();
    void fitToLargestScreen();
    void selectPatternPressed(int index);

    QScrollArea *m_scroll = nullptr;
    QWidget *m_client = nullptr;
    QWidget *m_picSelectPattern = nullptr;
    QRadioButton *m_opt[3] = {};
    QStatusBar *m_status = nullptr;
    QLabel *m_panel[2] = {};
    QMenu *m_menuDummy = nullptr;
    QMenu *m_menuSetting = nullptr;
    QMenu *m_menuInit = nullptr;
    QMenu *m_menuHelp = nullptr;
    QPointer<Screen> m_current;
    QObject *m_shownScreen = nullptr; // m_current as the object its events come from
    QString m_previousName;
    bool m_closing = false;
    bool m_switching = false;
};

// Registers the screens of the shell (the frame does it when it is made).
void registerShellScreens();
// The settings menu's way to the device list: refused while the collector runs, else the list
// opens and returns to backForm.
void gsbShowIVRList(Screen *current, const QString &backForm);
// The device list may be changed: the tally collector, which reads it, is not running (else its
// message is shown).
bool gfnfIVRListMayChange();

} // namespace shell
