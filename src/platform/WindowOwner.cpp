#include "platform/WindowOwner.h"

#include "platform/X11Atom.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {
QPointer<QWidget> &programWindow()
{
    static QPointer<QWidget> window;
    return window;
}

bool shown(const QWidget *w) { return w && w->isVisible() && !w->isMinimized(); }

const QString kOwnerLinkName = QStringLiteral("platformOwner");

// The owner of a window, kept by the window itself; tells the manager at every show.
class OwnerLink final : public QObject {
public:
    OwnerLink(QWidget *window, QWidget *owner) : QObject(window), m_window(window), m_owner(owner)
    {
        setObjectName(kOwnerLinkName);
        window->installEventFilter(this);
    }
    QWidget *owner() const { return m_owner; }
    void setOwner(QWidget *owner)
    {
        m_owner = owner;
        tellManager();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The native window is made by now and mapped after this.
        if (watched == m_window && event->type() == QEvent::Show)
            tellManager();
        return false;
    }

private:
    void tellManager()
    {
        QWindow *window = m_window->windowHandle();
        if (!window)
            return;
        QWindow *over = m_owner ? m_owner->window()->windowHandle() : nullptr;
        if (window->transientParent() != over)
            window->setTransientParent(over);
    }

    QWidget *m_window;
    QPointer<QWidget> m_owner;
};

OwnerLink *linkOf(const QWidget *window)
{
    return window->findChild<OwnerLink *>(kOwnerLinkName, Qt::FindDirectChildrenOnly);
}

// What the manager says about the window's frame; false where it says nothing.
bool serverFrameExtents(const QWidget *w, QMargins *margins)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !w->testAttribute(Qt::WA_WState_Created))
        return false;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    const xcb_atom_t atom = c ? x11Atom(c, "_NET_FRAME_EXTENTS") : xcb_atom_t(XCB_ATOM_NONE);
    if (atom == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(w->winId()), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    bool found = false;
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
        // left, right, top, bottom
        *margins = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        found = true;
    }
    std::free(r);
    return found;
}

// Asks the manager for the frame it will give a window not yet mapped (_NET_REQUEST_FRAME_EXTENTS):
// it reckons that from the window's own hints (a box of fixed size gets no resize handle, unlike
// its owner). False where the manager does not answer such requests, or not within a moment.
bool requestedFrameExtents(QWidget *w, QMargins *margins)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const xcb_atom_t request = x11Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t supported = x11Atom(c, "_NET_SUPPORTED");
    if (request == XCB_ATOM_NONE || supported == XCB_ATOM_NONE)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 1024), nullptr);
    bool answers = false;
    if (r && r->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        answers = std::find(atoms, atoms + xcb_get_property_value_length(r) / 4, request) != atoms + xcb_get_property_value_length(r) / 4;
    }
    std::free(r);
    if (!answers)
        return false;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = xcb_window_t(w->winId());
    m.type = request;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&m));
    xcb_flush(c);
    // The manager answers within milliseconds when it is not busy, and within a second on a loaded
    // machine; a box is not held back longer for it.
    QElapsedTimer waited;
    waited.start();
    do {
        if (serverFrameExtents(w, margins))
            return true;
        QThread::usleep(2000);
    } while (waited.elapsed() < 1000);
    return false;
}
} // namespace

void setProgramWindow(QWidget *window) { programWindow() = window; }

void setOwner(QWidget *window, QWidget *owner)
{
    if (!window)
        return;
    if (OwnerLink *link = linkOf(window))
        link->setOwner(owner);
    else
        new OwnerLink(window, owner);
}

QWidget *ownerOf(const QWidget *window)
{
    if (!window)
        return nullptr;
    if (const OwnerLink *link = linkOf(window))
        return link->owner() ? link->owner()->window() : nullptr;
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

QWidget *ownerWindow()
{
    QWidget *active = QApplication::activeWindow();
    while (active && !active->isVisible())
        active = ownerOf(active);
    if (active)
        return active;
    QWidget *main = programWindow();
    return main && main->isVisible() ? main : nullptr;
}

QMargins frameMargins(const QWidget *window)
{
    if (!window || !window->isVisible())
        return {};
    QMargins m;
    if (serverFrameExtents(window, &m))
        return m;
    const QRect f = window->frameGeometry();
    const QRect g = window->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

void placeOnOwner(QWidget *window)
{
    if (!window)
        return;
    const QWidget *owner = ownerOf(window);
    const QSize size = window->size();
    const QScreen *fallback = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QPoint centre;
    if (shown(owner))
        centre = owner->geometry().marginsAdded(frameMargins(owner)).center();
    else if (fallback)
        centre = fallback->availableGeometry().center();
    else
        return;
    const QScreen *where = QGuiApplication::screenAt(centre);
    if (!where)
        where = fallback;
    if (!where)
        return;

    QMargins frame = frameMargins(window);
    if (frame.isNull() && !window->isVisible())
        requestedFrameExtents(window, &frame);
    if (frame.isNull() && shown(owner))
        frame = frameMargins(owner);
    if (frame.isNull()) {
        const auto windows = QApplication::topLevelWidgets();
        for (const QWidget *other : windows)
            if (other != window && shown(other) && !(frame = frameMargins(other)).isNull())
                break;
    }
    if (frame.isNull())
        frame.setTop(window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));

    QRect box = QRect(QPoint(0, 0), size).marginsAdded(frame);
    box.moveCenter(centre);
    const QRect area = where->availableGeometry();
    box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() - box.width() + 1)));
    box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() - box.height() + 1)));
    window->setGeometry(QRect(box.topLeft() + QPoint(frame.left(), frame.top()), size));
}

void placeBeforeShow(QWidget *window, bool visible)
{
    if (visible && window && !window->isVisible())
        placeOnOwner(window);
}

} // namespace platform
