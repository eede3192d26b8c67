/*
 * Passes the screens' requests on to the one installed frame, kept as a plain pointer that is not
 * owned here, so whoever installs it must clear it before the frame goes. The schedule switch and
 * the connect dialog sit in replaceable function slots in the same way.
 */
#include "screens/ScreenFrame.h"

#include "common/mdlMessage.h"
#include "platform/MsgBox.h"

namespace mb = platform::msgbox;

namespace screens {

namespace {
ScreenFrame *g_frame = nullptr;

std::function<void(int)> &scheduleSwitchSlot()
{
    static std::function<void(int)> s;
    return s;
}

ConnectDialog &connectDialog()
{
    static ConnectDialog d;
    return d;
}
} // namespace

ScreenFrame::~ScreenFrame() = default;

void setScreenFrame(ScreenFrame *frame) { g_frame = frame; }

ScreenFrame *screenFrame() { return g_frame; }

void gsbChangeForm(const QString &next, QWidget *current)
{
    if (g_frame)
        g_frame->changeForm(next, current);
}

void gsbChangeForm(const QString &next, QWidget *current, const ScreenArgs &args)
{
    if (g_frame)
        g_frame->changeForm(next, current, args);
}

bool gfnfScreenSwitching() { return g_frame && g_frame->isSwitching(); }

bool gfnfConnectAndChange(QWidget *current, const QString &next, int kind)
{
    const auto target = runConnectDialog(current, next);
    if (!target)
        return false;
    // Without a frame the confirmed dialog still counts as success, though no screen changes.
    if (!g_frame)
        return true;
    const Screen *shown = g_frame->currentScreen();
    // Copied before the switch, which destroys the screen they come from. One-time values such as
    // callDataNo fall back to their defaults.
    ScreenArgs args = shown ? shown->screenArgs().passedOn() : ScreenArgs{};
    if (next == QLatin1String("frmCardLANTouroku"))
        args.cardLANMode = kind;
    // The lambda refers to the local target, so it may run only while changeForm is running.
    g_frame->changeForm(next, current, args, [&](Screen *s) { s->setConnectTarget(*target); });
    return true;
}

bool gfnfBackToEditMenu(QWidget *current)
{
    gsbChangeForm(QStringLiteral("frmEditMenu"), current);
    return true;
}

void setScheduleSwitch(std::function<void(int)> sw) { scheduleSwitchSlot() = std::move(sw); }

const std::function<void(int)> &scheduleSwitch() { return scheduleSwitchSlot(); }

void setConnectDialog(ConnectDialog dialog) { connectDialog() = std::move(dialog); }

std::optional<ConnectTarget> runConnectDialog(QWidget *owner, const QString &nextScreen)
{
    if (connectDialog())
        return connectDialog()(owner, nextScreen);
    // Stand-in for the connect dialog until the device list is linked: asks only whether to go on.
    const int a = gfniShowMsg(QStringLiteral("frmConnectIVR (準備中)\r\n") + nextScreen + QStringLiteral(" へ進みますか？"), mb::OkCancel);
    // Any answer other than 1 counts as a cancel.
    if (a != 1)
        return std::nullopt;
    // Confirmed, but with an empty address and port 0.
    return ConnectTarget{};
}

} // namespace screens
