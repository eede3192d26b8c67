/*
 * Controls which title-bar boxes a window shows and backs that choice up when the window manager
 * ignores it. setTitleBarBoxes turns the boxes into Qt window flags and stores them in a keeper
 * object, a child of the window that filters its events. The keeper writes the Motif hints at each
 * show or change of native id, refuses outside close requests and undoes minimising where the box
 * is missing. Once a keeper exists its boxes, not the flags, are what titleBarBoxes reports.
 */
#include "platform/TitleBar.h"

#include "platform/X11Atom.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>

namespace platform {

namespace {

const QString kKeeperName = QStringLiteral("titleBarBoxes");

// The Motif window manager hints, the request X11 window managers read for a window's functions
// and decorations.
enum : uint32_t {
    MwmHintsFunctions = 1u << 0,
    MwmHintsDecorations = 1u << 1,
    MwmFuncResize = 1u << 1,
    MwmFuncMove = 1u << 2,
    MwmFuncMinimize = 1u << 3,
    MwmFuncMaximize = 1u << 4,
    MwmFuncClose = 1u << 5,
    MwmDecorBorder = 1u << 1,
    MwmDecorResizeH = 1u << 2,
    MwmDecorTitle = 1u << 3,
    MwmDecorMenu = 1u << 4,
    MwmDecorMinimize = 1u << 5,
    MwmDecorMaximize = 1u << 6,
};

bool fixedSize(const QWidget *w) { return w->minimumSize() == w->maximumSize(); }

// Needs an X11 session and a native window, and leaves frameless windows alone. Functions and
// decorations are built side by side: a fixed-size window with only a close box gets functions 4 |
// 32 = 36 and decorations 2 | 8 | 16 = 26.
void writeWindowManagerHints(QWidget *w, TitleBoxes boxes)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !w->windowHandle()
        || (w->windowFlags() & Qt::FramelessWindowHint))
        return;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const xcb_atom_t atom = x11Atom(c, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE)
        return;
    const bool resizable = !fixedSize(w);
    // The first word says which of the following ones count: functions and decorations do, the two
    // trailing zeros do not.
    std::array<uint32_t, 5> hints{MwmHintsFunctions | MwmHintsDecorations, MwmFuncMove, MwmDecorBorder | MwmDecorTitle, 0, 0};
    if (resizable) {
        hints[1] |= MwmFuncResize;
        hints[2] |= MwmDecorResizeH;
    }
    const struct {
        TitleBox box;
        uint32_t function;
        uint32_t decoration;
    } kBoxes[] = {{TitleBox::Minimize, MwmFuncMinimize, MwmDecorMinimize},
                  {TitleBox::Maximize, MwmFuncMaximize, MwmDecorMaximize},
                  {TitleBox::Close, MwmFuncClose, MwmDecorMenu}};
    for (const auto &b : kBoxes) {
        // A window of fixed size has nothing to maximise to.
        if (!(boxes & b.box) || (b.box == TitleBox::Maximize && !resizable))
            continue;
        hints[1] |= b.function;
        hints[2] |= b.decoration;
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w->winId()), atom, atom, 32, uint32_t(hints.size()), hints.data());
    // xcb buffers requests, so without the flush the new hints could reach the server late.
    xcb_flush(c);
}

class TitleBoxKeeper final : public QObject {
public:
    // As a child of the window the keeper dies with it, which is why a plain pointer to the window
    // is enough.
    TitleBoxKeeper(QWidget *window, TitleBoxes boxes) : QObject(window), m_window(window), m_boxes(boxes)
    {
        setObjectName(kKeeperName);
        window->installEventFilter(this);
    }
    TitleBoxes boxes() const { return m_boxes; }
    void setBoxes(TitleBoxes boxes) { m_boxes = boxes; }
    void letClosesThrough() { m_closesThrough = true; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
            // Qt writes its own hints when it creates the native window; this comes after, before
            // the window is mapped.
            if (m_window->isWindow() && m_window->testAttribute(Qt::WA_WState_Created))
                writeWindowManagerHints(m_window, m_boxes);
            break;
        case QEvent::Close:
            // Only closes from outside are spontaneous; close() called by the program is not and
            // passes. Returning true keeps the event from the widget, so its closeEvent does not
            // run.
            if (!(m_boxes & TitleBox::Close) && !m_closesThrough && event->spontaneous()) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::WindowStateChange:
            if (!(m_boxes & TitleBox::Minimize) && (m_window->windowState() & Qt::WindowMinimized)) {
                QPointer<QWidget> w = m_window;
                // Restoring waits for the event loop, outside the handling of the state change. By
                // then the window may be gone, hidden or already restored, so all three are tested
                // again.
                QTimer::singleShot(0, this, [w] {
                    if (w && w->isVisible() && (w->windowState() & Qt::WindowMinimized))
                        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget *m_window;
    TitleBoxes m_boxes;
    // Goes one way: nothing clears it, and a later setBoxes leaves it set.
    bool m_closesThrough = false;
};

TitleBoxKeeper *keeperOf(const QWidget *window)
{
    // Restricted to direct children, so the keeper of a dialog parented to this window is not
    // mistaken for its own.
    return window->findChild<TitleBoxKeeper *>(kKeeperName, Qt::FindDirectChildrenOnly);
}

} // namespace

void setTitleBarBoxes(QWidget *window, TitleBoxes boxes)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    // A dialog type already contains the Qt::Window bit and keeps its type; a plain child widget
    // becomes a top-level window here.
    if (!(flags & Qt::Window))
        flags |= Qt::Window;
    flags &= ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint
               | Qt::WindowContextHelpButtonHint);
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (boxes & TitleBox::Minimize)
        flags |= Qt::WindowMinimizeButtonHint;
    if (boxes & TitleBox::Maximize)
        flags |= Qt::WindowMaximizeButtonHint;
    if (boxes & TitleBox::Close)
        flags |= Qt::WindowCloseButtonHint;
    // QWidget adds the system menu to a window with any box: asked for here too, the same boxes
    // give the same flags and a second call changes nothing.
    if (boxes)
        flags |= Qt::WindowSystemMenuHint;
    // The keeper is updated before the flags change, so events raised by that change already find
    // the new boxes.
    if (auto *keeper = keeperOf(window))
        keeper->setBoxes(boxes);
    else
        new TitleBoxKeeper(window, boxes);
    // Equal flags still need the hints rewritten on a visible window, because its fixed or
    // resizable size may have changed since. A hidden one gets them at its next show.
    if (flags == window->windowFlags()) {
        if (window->isVisible())
            writeWindowManagerHints(window, boxes);
    } else if (window->isWindow() && window->testAttribute(Qt::WA_WState_Created) && window->windowHandle()) {
        // A window already made is told in place: setWindowFlags would withdraw it and map it
        // again, and a window manager that takes the first map loses the window.
        window->overrideWindowFlags(flags);
        // The override above only records the flags in the widget; this passes them to the native
        // window. The hints follow it because Qt may write its own here.
        window->windowHandle()->setFlags(flags);
        if (window->isVisible())
            writeWindowManagerHints(window, boxes);
    } else {
        // Qt hides a widget whose flags are set this way, so a visible one must be shown again by
        // the caller.
        window->setWindowFlags(flags);
    }
}

void letCloseRequestsThrough(QWidget *window)
{
    if (!window)
        return;
    TitleBoxKeeper *keeper = keeperOf(window);
    // The new keeper starts with the boxes the window has now, so letting closes through does not
    // alter its title bar.
    if (!keeper)
        keeper = new TitleBoxKeeper(window, titleBarBoxes(window));
    keeper->letClosesThrough();
}

TitleBoxes titleBarBoxes(const QWidget *window)
{
    if (!window)
        return {};
    if (const auto *keeper = keeperOf(window))
        return keeper->boxes();
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    TitleBoxes boxes;
    if (!(flags & Qt::CustomizeWindowHint)) {
        // Qt's defaults: a plain window has all three, a dialog only the close box.
        if (type == Qt::Window)
            boxes = TitleBox::Minimize | TitleBox::Maximize | TitleBox::Close;
        else if (type == Qt::Dialog)
            boxes = TitleBox::Close;
        // Other window types, such as tools and popups, report no boxes here.
        return boxes;
    }
    if (flags & Qt::WindowMinimizeButtonHint)
        boxes |= TitleBox::Minimize;
    if (flags & Qt::WindowMaximizeButtonHint)
        boxes |= TitleBox::Maximize;
    if (flags & Qt::WindowCloseButtonHint)
        boxes |= TitleBox::Close;
    return boxes;
}

} // namespace platform
