#pragma once

#include "screens/Screen.h"

#include <QString>

#include <functional>
#include <optional>

class QRadioButton;
class QWidget;

namespace screens {

// The frame window as the screens see it: the screen switch and the schedule selector bar. The
// program's frame implements it and installs itself when it is made; without one, a switch does
// nothing.
class ScreenFrame {
public:
    virtual ~ScreenFrame();

    // The screen switch: unloads current (when given), then makes and shows next with args;
    // prepare runs on the new screen before it is shown.
    virtual void changeForm(const QString &next, QWidget *current, const ScreenArgs &args,
                            const std::function<void(Screen *)> &prepare = {}) = 0;
    // The same, passing on the arguments of the screen shown now.
    virtual void changeForm(const QString &next, QWidget *current, const std::function<void(Screen *)> &prepare = {}) = 0;
    // True while a switch runs: handlers that would start another one wait for it.
    virtual bool isSwitching() const = 0;
    virtual Screen *currentScreen() const = 0;
    // The day-schedule selector bar above the client area and its three choices.
    virtual QWidget *picSelectPattern() const = 0;
    virtual QRadioButton *optSelectPattern(int index) const = 0;
};

// The frame the switch goes through; null when none is installed.
void setScreenFrame(ScreenFrame *frame);
ScreenFrame *screenFrame();

// The screen switch of every screen: unload current, show next (with the current arguments, or args).
void gsbChangeForm(const QString &next, QWidget *current);
void gsbChangeForm(const QString &next, QWidget *current, const ScreenArgs &args);
// True while the frame switches screens.
bool gfnfScreenSwitching();
// Connect dialog first, then the switch; true when the dialog was confirmed.
bool gfnfConnectAndChange(QWidget *current, const QString &next, int kind);
// Editors go back to the edit menu through this; always true.
bool gfnfBackToEditMenu(QWidget *current);

// The day-schedule switch of the selector bar: the schedule screens install theirs, the frame calls it.
void setScheduleSwitch(std::function<void(int index)> sw);
const std::function<void(int index)> &scheduleSwitch();

// The connect dialog: shows the device choice; nullopt on cancel. The device list installs it.
using ConnectDialog = std::function<std::optional<ConnectTarget>(QWidget *owner, const QString &nextScreen)>;
void setConnectDialog(ConnectDialog dialog);
std::optional<ConnectTarget> runConnectDialog(QWidget *owner, const QString &nextScreen);

} // namespace screens
