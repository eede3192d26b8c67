#include "platform/WindowOwner.h"

#include "platform/X11Atom.h"

#include <QApplication>
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {
QPointer<QWidget> &programWindow()
{
    static QPointer<QWidget> window;
    return window;
}

bool shown(const QWidget *w) { return w && w->isVisible() && !w->isMinimized(); }

int &answerBoundMs()
{
    static int ms = 1000;
    return ms;
}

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

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t *c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// A window manager runs: a client takes the requests to map and configure the root's windows (one
// client at most may, the manager; not every manager holds the screen's manager selection).
bool managerRuns(xcb_connection_t *c)
{
    xcb_get_window_attributes_reply_t *r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, rootWindow(c)), nullptr);
    const bool runs = r && (r->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
    std::free(r);
    return runs;
}

// The manager has framed the window: it has put it in its normal state (WM_STATE), the last of what
// it does when it takes a window in (after its frame, its place and its map).
bool framedByManager(xcb_connection_t *c, const QWidget *w)
{
    const xcb_atom_t state = x11Atom(c, "WM_STATE");
    if (state == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(w->winId()), state, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
    const bool framed = r && r->format == 32 && xcb_get_property_value_length(r) >= 4
        && *static_cast<const uint32_t *>(xcb_get_property_value(r)) == 1;
    std::free(r);
    return framed;
}

// The manager lists _NET_REQUEST_FRAME_EXTENTS among what it supports.
bool managerTakesFrameRequests(xcb_connection_t *c)
{
    const xcb_atom_t request = x11Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t supported = x11Atom(c, "_NET_SUPPORTED");
    if (request == XCB_ATOM_NONE || supported == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(c), supported, XCB_ATOM_ATOM, 0, 1024), nullptr);
    bool listed = false;
    if (r && r->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(r));
        const auto *end = atoms + xcb_get_property_value_length(r) / 4;
        listed = std::find(atoms, end, request) != end;
    }
    std::free(r);
    return listed;
}

// The frame the manager will give a window not yet mapped, asked of it before the show
// (_NET_REQUEST_FRAME_EXTENTS): it reckons that from the window's own hints (a box of fixed size
// gets no resize handle, unlike its owner). The window is shown once the answer has come through
// the event loop; nothing waits for it meanwhile. Some managers list the request and never answer
// it. So each request is followed by one the manager always carries out (a size for a window of
// this program's own that is never mapped, the size naming the request), and a manager handles its
// requests in turn: that one done with no answer before it means there is none to come, and the
// window is shown at once with the frame its owner has. A manager that does neither is given a
// second.
// A modal window holds the program from its show on, also while its show waits: no input and no
// close request from outside reaches the windows it will stand over, as once it is shown (Qt holds
// them only from the map on, and a close let through then would be taken for accepted).
class FrameQuestions final : public QObject, public QAbstractNativeEventFilter {
public:
    static FrameQuestions *instance()
    {
        static const QString name = QStringLiteral("platformFrameQuestions");
        auto *q = qApp->findChild<FrameQuestions *>(name, Qt::FindDirectChildrenOnly);
        if (!q) {
            q = new FrameQuestions;
            q->setObjectName(name);
        }
        return q;
    }
    // Goes with the application, after its connection: the probe goes with the connection, and
    // the filter takes itself off the application.
    ~FrameQuestions() override = default;

    // True with the frame once the manager's word on it is in: its answer (known), or none. False
    // while it is asked: the window is shown again from the event loop when the word comes.
    bool ask(QWidget *w, QMargins *frame, bool *known)
    {
        const xcb_window_t id = xcb_window_t(w->winId());
        auto it = m_questions.find(id);
        if (it != m_questions.end() && it->window == w) {
            if (!it->done)
                return false;
            // Settled by the follow-up or the bound: an answer the manager gave after it counts.
            *frame = it->frame;
            *known = it->answered || serverFrameExtents(w, frame);
            m_questions.erase(it);
            return true;
        }
        // A question left by a window gone whose id the server has given again.
        if (it != m_questions.end()) {
            delete it->bound;
            m_questions.erase(it);
        }
        // A window shown before keeps the frame the manager gave it.
        *known = serverFrameExtents(w, frame);
        xcb_connection_t *c = x11Connection();
        if (*known || !c || c != m_c || m_probe == XCB_WINDOW_NONE)
            return true;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = id;
        m.type = x11Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
        xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&m));
        const quint64 fence = ++m_fencesSent;
        const auto size = probeSize(fence);
        xcb_configure_window(c, m_probe, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
        xcb_flush(c);
        Question q;
        q.window = w;
        q.fence = fence;
        q.bound = new QTimer(this);
        q.bound->setSingleShot(true);
        connect(q.bound, &QTimer::timeout, this, [this, id] { settle(id, false); });
        q.bound->start(answerBoundMs());
        m_questions.insert(id, q);
        return false;
    }

    // True once the window's owner is framed, or none is shown, or no manager runs. False while
    // the manager has still to frame it (a window opened the moment its owner shows): the window is
    // shown again from the event loop once it has, as it would be centred on an owner that the
    // manager then moves and frames. A manager that never says so is given a second, once for each
    // show: the wait done stays done until the window is placed (placed), through its frame question.
    bool ownerFramed(QWidget *w)
    {
        const xcb_window_t id = xcb_window_t(w->winId());
        auto it = m_ownerWaits.find(id);
        if (it != m_ownerWaits.end() && it->window == w)
            return it->done;
        if (it != m_ownerWaits.end()) {
            delete it->bound;
            m_ownerWaits.erase(it);
        }
        const QWidget *owner = ownerOf(w);
        if (!m_c || x11Connection() != m_c || !shown(owner) || !owner->testAttribute(Qt::WA_WState_Created)
            || framedByManager(m_c, owner) || !managerRuns(m_c))
            return true;
        OwnerWait wait;
        wait.window = w;
        wait.owner = xcb_window_t(owner->winId());
        wait.bound = new QTimer(this);
        wait.bound->setSingleShot(true);
        connect(wait.bound, &QTimer::timeout, this, [this, id] { ownerSettled(id); });
        wait.bound->start(answerBoundMs());
        m_ownerWaits.insert(id, wait);
        return false;
    }

    // The window is placed and shown: its next show waits for its owner afresh.
    void placed(QWidget *w)
    {
        auto it = m_ownerWaits.find(xcb_window_t(w->winId()));
        if (it != m_ownerWaits.end() && it->window == w) {
            delete it->bound;
            m_ownerWaits.erase(it);
        }
    }

    // A window hidden before its show came: nothing is shown for it.
    void forget(QWidget *w)
    {
        if (!w->testAttribute(Qt::WA_WState_Created))
            return;
        auto it = m_questions.find(xcb_window_t(w->winId()));
        if (it != m_questions.end() && it->window == w) {
            delete it->bound;
            m_questions.erase(it);
        }
        auto wait = m_ownerWaits.find(xcb_window_t(w->winId()));
        if (wait != m_ownerWaits.end() && wait->window == w) {
            delete wait->bound;
            m_ownerWaits.erase(wait);
        }
    }

    // What a modal window waiting for its show would stop once shown: input and the manager's close
    // requests to the windows it stands over.
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // A window a shown modal window stands over: Qt drops the manager's close requests to it
        // without a close, so the requests counted for it go (it takes no others meanwhile).
        if (event->type() == QEvent::WindowBlocked && receiver->isWindowType()) {
            auto *window = static_cast<QWindow *>(receiver);
            if (!m_blocked.contains(window))
                m_blocked << window;
            m_closesFromOutside.remove(window);
        } else if (event->type() == QEvent::WindowUnblocked && receiver->isWindowType()) {
            m_blocked.removeAll(static_cast<QWindow *>(receiver));
        }
        // A close comes to a native window as spontaneous whoever asks; the manager's comes after
        // its request (WM_DELETE_WINDOW), the program's own without one.
        if (event->type() == QEvent::Close && receiver->isWindowType()) {
            auto mark = m_closesFromOutside.find(static_cast<QWindow *>(receiver));
            if (mark == m_closesFromOutside.end() || !mark->window)
                return false; // the program's own close
            if (--mark->count <= 0)
                m_closesFromOutside.erase(mark);
        }
        if ((m_questions.isEmpty() && m_ownerWaits.isEmpty()) || !heldWhilePending(event))
            return false;
        if (event->type() == QEvent::Close && !event->spontaneous())
            return false; // the program's own close, as the widget has it
        if (!held(receiver))
            return false;
        // A held key overrides every shortcut; a close refused stays refused.
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        else
            event->ignore();
        return true;
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
            if (m->format == 32 && m->type == x11Atom(m_c, "WM_PROTOCOLS") && m->data.data32[0] == x11Atom(m_c, "WM_DELETE_WINDOW")) {
                // Counted only while its close is to come: none comes to a window gone, and one to
                // a window a shown modal window stands over is dropped here, as Qt would drop it.
                m_blocked.removeAll(nullptr);
                for (auto it = m_closesFromOutside.begin(); it != m_closesFromOutside.end();)
                    it = it->window ? std::next(it) : m_closesFromOutside.erase(it);
                const auto windows = QGuiApplication::allWindows();
                const auto to = std::find_if(windows.cbegin(), windows.cend(),
                                             [m](const QWindow *w) { return w->handle() && xcb_window_t(w->winId()) == m->window; });
                if (to == windows.cend())
                    return false;
                if (m_blocked.contains(*to))
                    return true;
                CloseRequests &requests = m_closesFromOutside[*to];
                requests.window = *to;
                ++requests.count;
            }
            return false;
        }
        if (m_questions.isEmpty() && m_ownerWaits.isEmpty())
            return false;
        switch (e->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *p = reinterpret_cast<const xcb_property_notify_event_t *>(e);
            if (p->state != XCB_PROPERTY_NEW_VALUE)
                break;
            if (p->atom == x11Atom(m_c, "_NET_FRAME_EXTENTS")) {
                settle(p->window, true);
            } else if (p->atom == x11Atom(m_c, "WM_STATE")) {
                QList<xcb_window_t> framed;
                for (auto it = m_ownerWaits.cbegin(); it != m_ownerWaits.cend(); ++it)
                    if (!it->done && it->owner == p->window)
                        framed << it.key();
                for (xcb_window_t id : framed)
                    ownerSettled(id);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *n = reinterpret_cast<const xcb_configure_notify_event_t *>(e);
            if (n->window != m_probe)
                break;
            // The size names the request carried out, and the manager has handled every one
            // before it. A request done after its window was shown, or never done (a manager that
            // went), puts no later one out of step.
            constexpr quint64 kNames = kProbeSide * kProbeSide;
            const quint64 named = (n->width - 1) % kProbeSide + (n->height - 1) % kProbeSide * kProbeSide;
            const quint64 back = (m_fencesSent % kNames + kNames - named) % kNames;
            if (back > m_fencesSent)
                break; // a size no request of this program gave
            const quint64 done = m_fencesSent - back;
            QList<xcb_window_t> silent;
            for (auto it = m_questions.cbegin(); it != m_questions.cend(); ++it)
                if (!it->done && it->fence <= done)
                    silent << it.key();
            for (xcb_window_t id : silent)
                settle(id, false);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    struct Question {
        QPointer<QWidget> window;
        quint64 fence = 0;
        bool done = false;
        bool answered = false;
        QMargins frame;
        QTimer *bound = nullptr;
    };
    // A window waiting for its owner to be framed.
    struct OwnerWait {
        QPointer<QWidget> window;
        xcb_window_t owner = XCB_WINDOW_NONE;
        bool done = false;
        QTimer *bound = nullptr;
    };

    static bool heldWhilePending(const QEvent *event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

    // The top-level widget an event goes to (through its native window, as the manager's close
    // comes); null for what is in no window (an action's shortcut).
    static QWidget *windowOf(QObject *receiver)
    {
        if (receiver->isWidgetType())
            return static_cast<QWidget *>(receiver)->window();
        if (receiver->isWindowType()) {
            const auto windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows)
                if (w->windowHandle() == receiver)
                    return w;
        }
        return nullptr;
    }

    static bool belongsTo(const QWidget *window, const QWidget *owner)
    {
        for (const QWidget *w = window; w; w = ownerOf(w))
            if (w == owner)
                return true;
        return false;
    }

    // Held by a modal window whose show waits: every other window (application modal) or the
    // windows it stands over (window modal).
    bool held(QObject *receiver) const
    {
        const QWidget *target = windowOf(receiver);
        const auto holds = [target](const QWidget *waiting) {
            if (!waiting || waiting->isVisible() || !waiting->isModal())
                return false;
            if (target && belongsTo(target, waiting))
                return false;
            return waiting->windowModality() != Qt::WindowModal || (target && belongsTo(ownerOf(waiting), target));
        };
        return std::any_of(m_questions.cbegin(), m_questions.cend(), [&](const Question &q) { return holds(q.window); })
            || std::any_of(m_ownerWaits.cbegin(), m_ownerWaits.cend(), [&](const OwnerWait &w) { return holds(w.window); });
    }

    FrameQuestions() : QObject(qApp)
    {
        m_c = x11Connection();
        if (!m_c)
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_probe = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_probe, screen->root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_c);
        qApp->installNativeEventFilter(this);
        qApp->installEventFilter(this);
    }

    // The manager's word is in: the window is shown from the event loop.
    void settle(xcb_window_t id, bool answered)
    {
        auto it = m_questions.find(id);
        if (it == m_questions.end() || it->done)
            return;
        it->done = true;
        if (answered && it->window)
            it->answered = serverFrameExtents(it->window, &it->frame);
        delete it->bound;
        it->bound = nullptr;
        showFromTheLoop(m_questions, id);
    }

    // The owner is framed (or the manager is given up on): the window is shown from the event loop.
    void ownerSettled(xcb_window_t id)
    {
        auto it = m_ownerWaits.find(id);
        if (it == m_ownerWaits.end() || it->done)
            return;
        it->done = true;
        delete it->bound;
        it->bound = nullptr;
        showFromTheLoop(m_ownerWaits, id);
    }

    // A done wait's window shown from the event loop (the entry forgotten when the window is gone).
    template <typename Waits>
    void showFromTheLoop(Waits &waits, xcb_window_t id)
    {
        QMetaObject::invokeMethod(this, [&waits, id] {
            auto wait = waits.find(id);
            if (wait == waits.end() || !wait->done)
                return;
            const QPointer<QWidget> w = wait->window;
            if (!w)
                waits.erase(wait);
            else if (!w->isVisible())
                w->setVisible(true);
        }, Qt::QueuedConnection);
    }

    // The probe's size names a request: its number in a width and a height of 1 to kProbeSide.
    static constexpr quint64 kProbeSide = 256;
    static std::array<uint32_t, 2> probeSize(quint64 fence)
    {
        return {uint32_t(1 + fence % kProbeSide), uint32_t(1 + fence / kProbeSide % kProbeSide)};
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_probe = XCB_WINDOW_NONE;
    quint64 m_fencesSent = 0;
    QHash<xcb_window_t, Question> m_questions;
    QHash<xcb_window_t, OwnerWait> m_ownerWaits;
    // The manager's close requests not yet come through, by window.
    struct CloseRequests {
        QPointer<QWindow> window;
        int count = 0;
    };
    QHash<const QWindow *, CloseRequests> m_closesFromOutside;
    // The windows a shown modal window stands over (Qt's word).
    QList<QPointer<QWindow>> m_blocked;
};

// Places a window at its size on its owner with the frame the manager gives it (known), else the
// best guess at it.
void place(QWidget *window, QMargins frame, bool known, Centre on)
{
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
    if (on == Centre::OnScreen)
        centre = where->availableGeometry().center();

    if (!known && window->isVisible())
        known = !(frame = frameMargins(window)).isNull();
    if (!known && shown(owner))
        known = !(frame = frameMargins(owner)).isNull();
    if (!known) {
        const auto windows = QApplication::topLevelWidgets();
        for (const QWidget *other : windows)
            if (other != window && shown(other) && !(frame = frameMargins(other)).isNull()) {
                known = true;
                break;
            }
    }
    // With no window manager nothing is drawn around the window: it is centred as it is. A manager
    // that has framed nothing yet is counted a title bar.
    if (!known) {
        xcb_connection_t *c = x11Connection();
        if (!c || managerRuns(c))
            frame = QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
    }

    QRect box = QRect(QPoint(0, 0), size).marginsAdded(frame);
    box.moveCenter(centre);
    const QRect area = where->availableGeometry();
    box.moveLeft(std::max(area.left(), std::min(box.left(), area.right() - box.width() + 1)));
    box.moveTop(std::max(area.top(), std::min(box.top(), area.bottom() - box.height() + 1)));
    window->setGeometry(QRect(box.topLeft() + QPoint(frame.left(), frame.top()), size));
}
} // namespace

void setProgramWindow(QWidget *window)
{
    programWindow() = window;
    // The manager's close requests are told apart from the program's own from the first on: two
    // that come together, before any box was asked, are read from the server at once.
    if (window && x11Connection())
        FrameQuestions::instance();
}

int setFrameAnswerBound(int ms) { return std::exchange(answerBoundMs(), ms); }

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
    if (window)
        place(window, {}, false, Centre::OnOwner);
}

bool placeBeforeShow(QWidget *window, bool visible, Centre on)
{
    if (!window)
        return true;
    xcb_connection_t *c = x11Connection();
    if (!visible) {
        if (c)
            FrameQuestions::instance()->forget(window);
        return true;
    }
    if (window->isVisible())
        return true;
    // The size its show would give a window whose size nothing has set (one laid out by its
    // layout): it is placed at that size.
    if (!window->testAttribute(Qt::WA_Resized)) {
        window->ensurePolished();
        window->adjustSize();
    }
    if (c && !FrameQuestions::instance()->ownerFramed(window))
        return false;
    QMargins frame;
    bool known = false;
    if (c && managerRuns(c) && managerTakesFrameRequests(c) && !FrameQuestions::instance()->ask(window, &frame, &known))
        return false;
    if (c)
        FrameQuestions::instance()->placed(window);
    place(window, frame, known, on);
    return true;
}

} // namespace platform
