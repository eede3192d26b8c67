#pragma once

// A private X server with a window manager for a test program whose windows must be seen where the
// title-bar hints and the placement take effect: Xvfb on a display it picks itself (-displayfd, so
// that programs run side by side by ctest -j never meet) and openbox. Made in main() before the
// application object; stops both when it goes. Nothing is started when the program only lists its
// tests. The helpers read back what the window manager and the server hold, over a connection of
// their own.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace testsupport {

class X11Session {
public:
    X11Session(int argc, char **argv)
    {
        for (int i = 1; i < argc; ++i)
            if (!std::strcmp(argv[i], "-functions") || !std::strcmp(argv[i], "-datatags") || !std::strcmp(argv[i], "-help"))
                return;
        // A tool that is not there is told at once, not after the waits for it have run out.
        for (const char *tool : {"Xvfb", "openbox"})
            if (!onPath(tool)) {
                std::fprintf(stderr, "X11Session: %s is missing (not found in PATH); the x11 tests need Xvfb and openbox\n", tool);
                std::exit(1);
            }
        int fds[2];
        if (::pipe(fds) != 0)
            fail("pipe");
        const QByteArray fd = QByteArray::number(fds[1]);
        m_server = spawn({"Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, fds[0]);
        ::close(fds[1]);
        QByteArray display;
        pollfd p{fds[0], POLLIN, 0};
        QElapsedTimer waited;
        waited.start();
        while (!display.endsWith('\n') && waited.elapsed() < 60000) {
            if (ended(m_server))
                fail("Xvfb ended before it gave a display");
            if (::poll(&p, 1, 1000) <= 0)
                continue;
            char c;
            if (::read(fds[0], &c, 1) != 1)
                break;
            display += c;
        }
        ::close(fds[0]);
        if (!display.endsWith('\n'))
            fail("Xvfb gave no display");
        ::setenv("DISPLAY", (":" + display.trimmed()).constData(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (!useManager("openbox", "--sm-disable"))
            fail("openbox did not take the screen");
    }

    // Ends the window manager running and starts another (none when program is null): the
    // manager is there once it holds the screen's manager selection and frames a window. False
    // when it did not take the screen.
    bool useManager(const char *program, const char *argument = nullptr)
    {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c))
            fail("no connection to Xvfb");
        const xcb_atom_t wmS0 = internAtom(c, "WM_S0");
        const auto selectionHeld = [&] {
            xcb_get_selection_owner_reply_t *r = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, wmS0), nullptr);
            const bool held = r && r->owner != XCB_WINDOW_NONE;
            std::free(r);
            return held;
        };
        QElapsedTimer waited;
        waited.start();
        if (m_wm > 0) {
            ::kill(m_wm, SIGTERM);
            ::waitpid(m_wm, nullptr, 0);
            m_wm = -1;
            while (selectionHeld() && waited.elapsed() < 20000)
                ::usleep(20000);
        }
        bool managed = !program;
        if (program) {
            m_wm = argument ? spawn({program, argument}, -1) : spawn({program}, -1);
            while (!managed && waited.elapsed() < 60000 && !ended(m_wm)) {
                managed = selectionHeld();
                if (!managed)
                    ::usleep(20000);
            }
            // openbox holds the selection some time before it takes in windows: a window mapped
            // then is lost (never framed, never shown). It is ready once it frames a window of its
            // own here.
            if (managed)
                managed = frames(c, waited);
        }
        xcb_disconnect(c);
        return managed;
    }
    ~X11Session()
    {
        for (pid_t pid : {m_wm, m_server})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }
    X11Session(const X11Session &) = delete;
    X11Session &operator=(const X11Session &) = delete;

    static xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
    {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return atom;
    }

private:
    // Maps a small window, again each half second while the manager has not taken it in, until it
    // frames it (or the minute of the start is up); then destroys it. Taken in: put in its normal
    // state (WM_STATE), or given a frame (_NET_FRAME_EXTENTS, by a manager that never sets the state).
    bool frames(xcb_connection_t *c, const QElapsedTimer &waited)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const xcb_atom_t wmState = internAtom(c, "WM_STATE");
        const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
        bool framed = false;
        while (!framed && waited.elapsed() < 60000 && !ended(m_wm)) {
            xcb_unmap_window(c, w);
            xcb_map_window(c, w);
            xcb_flush(c);
            QElapsedTimer mapped;
            mapped.start();
            while (!framed && mapped.elapsed() < 500) {
                xcb_get_property_reply_t *r =
                    xcb_get_property_reply(c, xcb_get_property(c, 0, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
                framed = r && xcb_get_property_value_length(r) >= 4 && *static_cast<const uint32_t *>(xcb_get_property_value(r)) == 1;
                std::free(r);
                if (!framed) {
                    xcb_get_property_reply_t *f =
                        xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
                    framed = f && xcb_get_property_value_length(f) == 16;
                    std::free(f);
                }
                if (!framed)
                    ::usleep(10000);
            }
        }
        xcb_destroy_window(c, w);
        xcb_flush(c);
        return framed;
    }
    static bool onPath(const char *program)
    {
        const char *path = std::getenv("PATH");
        const QStringList dirs = QString::fromLocal8Bit(path ? path : "").split(QLatin1Char(':'));
        for (const QString &dir : dirs) {
            const QByteArray file = QFile::encodeName((dir.isEmpty() ? QStringLiteral(".") : dir) + QLatin1Char('/'))
                + program;
            if (::access(file.constData(), X_OK) == 0)
                return true;
        }
        return false;
    }
    // The child has ended (reaped here; it is not waited for again).
    static bool ended(pid_t &pid)
    {
        if (pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) != pid)
            return false;
        pid = -1;
        return true;
    }
    [[noreturn]] static void fail(const char *what)
    {
        std::fprintf(stderr, "X11Session: %s\n", what);
        std::exit(1);
    }
    // The child ends with this process, whatever way it ends.
    static pid_t spawn(std::initializer_list<const char *> args, int closeInChild)
    {
        std::vector<char *> argv;
        for (const char *a : args)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            if (closeInChild >= 0)
                ::close(closeInChild);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid < 0)
            fail("fork");
        return pid;
    }

    pid_t m_server = -1;
    pid_t m_wm = -1;
};

// One core kept busy by a child process while it lives, as a loaded machine has it: the windows'
// placement must hold when the program and the window manager are slow to be scheduled.
class BusyCore {
public:
    BusyCore()
    {
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(0);
            volatile unsigned long spins = 0;
            for (;;)
                spins = spins + 1;
        }
    }
    ~BusyCore()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;

private:
    pid_t m_pid = -1;
};

// What the server and the window manager hold about the test's windows, read over a connection of
// its own.
class X11Probe {
public:
    X11Probe() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~X11Probe() { xcb_disconnect(m_c); }
    X11Probe(const X11Probe &) = delete;
    X11Probe &operator=(const X11Probe &) = delete;

    xcb_connection_t *connection() const { return m_c; }
    xcb_atom_t atom(const char *name) const { return X11Session::internAtom(m_c, name); }

    // A property's 32-bit values (empty when the window has none).
    QVector<uint32_t> cardinals(xcb_window_t w, const char *property) const
    {
        QVector<uint32_t> values;
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        if (r && r->format == 32) {
            const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(r));
            for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
                values << v[i];
        }
        std::free(r);
        return values;
    }
    // An atom list property as names (_NET_WM_ALLOWED_ACTIONS, _NET_WM_STATE).
    QStringList atomNames(xcb_window_t w, const char *property) const
    {
        QStringList names;
        for (uint32_t a : cardinals(w, property)) {
            xcb_get_atom_name_reply_t *r = xcb_get_atom_name_reply(m_c, xcb_get_atom_name(m_c, a), nullptr);
            if (r)
                names << QString::fromLatin1(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r));
            std::free(r);
        }
        return names;
    }
    // ICCCM WM_STATE: 1 normal, 3 iconic, 0 withdrawn; -1 while the window manager has set none.
    int wmState(xcb_window_t w) const
    {
        const QVector<uint32_t> v = cardinals(w, "WM_STATE");
        return v.isEmpty() ? -1 : int(v.first());
    }
    bool viewable(xcb_window_t w) const
    {
        xcb_get_window_attributes_reply_t *r = xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, w), nullptr);
        const bool shown = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(r);
        return shown;
    }
    // The window's map and unmap notices are counted from now on (see drain).
    // A window id another program had before (a window since destroyed) starts afresh.
    void watch(xcb_window_t w)
    {
        drain(w);
        m_notices.remove(w);
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, w, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    struct Notices {
        int maps = 0;
        int unmaps = 0;
        int destroys = 0;
        // Where the window manager said the client stands (its synthetic ConfigureNotify, in root
        // coordinates), and every size the window had, from its first map on.
        QVector<QRect> placed;
        QVector<QSize> sizesMapped;
    };
    // The notices of the watched windows that have arrived, by window.
    Notices drain(xcb_window_t w)
    {
        sync();
        while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
            switch (e->response_type & 0x7f) {
            case XCB_MAP_NOTIFY: ++m_notices[reinterpret_cast<xcb_map_notify_event_t *>(e)->window].maps; break;
            case XCB_CONFIGURE_NOTIFY: {
                const auto *c = reinterpret_cast<xcb_configure_notify_event_t *>(e);
                Notices &n = m_notices[c->window];
                if (c->event != c->window)
                    break;
                if (e->response_type & 0x80)
                    n.placed << QRect(c->x, c->y, c->width, c->height);
                if (n.maps > 0)
                    n.sizesMapped << QSize(c->width, c->height);
                break;
            }
            case XCB_UNMAP_NOTIFY: ++m_notices[reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window].unmaps; break;
            case XCB_DESTROY_NOTIFY: ++m_notices[reinterpret_cast<xcb_destroy_notify_event_t *>(e)->window].destroys; break;
            default: break;
            }
            std::free(e);
        }
        return m_notices.value(w);
    }
    // The client area in root coordinates, as the server has it now (empty when there is none).
    QRect clientRect(xcb_window_t w) const
    {
        xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_translate_coordinates_reply_t *t =
            xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, w, screen->root, 0, 0), nullptr);
        const QRect r = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
        std::free(g);
        std::free(t);
        return r;
    }
    // The window with the frame the manager drew around it (_NET_FRAME_EXTENTS: left, right, top,
    // bottom); empty while the manager has set no extents.
    QRect frameRect(xcb_window_t w) const
    {
        const QVector<uint32_t> e = cardinals(w, "_NET_FRAME_EXTENTS");
        if (e.size() != 4)
            return QRect();
        return clientRect(w).adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
    }
    // The screen's room for windows: the manager's work area, else the whole screen.
    QRect workArea() const
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const QVector<uint32_t> a = cardinals(screen->root, "_NET_WORKAREA");
        if (a.size() >= 4)
            return QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3]));
        return QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    }
    // Why a window does not stand where it should, as the server has it: its frame centred on the
    // point (as near as the screen lets it) and whole within the work area. Empty when it does.
    QString misplaced(xcb_window_t w, const QPoint &centre) const
    {
        const QRect frame = frameRect(w);
        const QRect client = clientRect(w);
        const QRect area = workArea();
        if (!frame.isValid() || !client.isValid())
            return QStringLiteral("not framed; ");
        QString wrong;
        if (!area.contains(frame))
            wrong += QStringLiteral("off the screen; ");
        const auto near = [](int got, int wanted, int low, int high) { return std::abs(got - std::clamp(wanted, low, high)) <= 1; };
        const QPoint got = frame.center();
        if (!near(got.x(), centre.x(), area.left() + frame.width() / 2, area.right() - frame.width() / 2)
            || !near(got.y(), centre.y(), area.top() + frame.height() / 2, area.bottom() - frame.height() / 2))
            wrong += QStringLiteral("off centre; ");
        if (!wrong.isEmpty())
            wrong += QStringLiteral("client %1,%2 %3x%4 in frame %5,%6 %7x%8, centre wanted %9,%10; ")
                         .arg(client.x())
                         .arg(client.y())
                         .arg(client.width())
                         .arg(client.height())
                         .arg(frame.x())
                         .arg(frame.y())
                         .arg(frame.width())
                         .arg(frame.height())
                         .arg(centre.x())
                         .arg(centre.y());
        return wrong;
    }

    // ICCCM WM_NORMAL_HINTS: the position the client asked for and whether the user or the program
    // set it (flags USPosition 1, PPosition 4); nothing when it asked for none.
    struct AskedPosition {
        bool user = false;
        bool program = false;
        QPoint at;
    };
    AskedPosition askedPosition(xcb_window_t w) const
    {
        const QVector<uint32_t> h = cardinals(w, "WM_NORMAL_HINTS");
        AskedPosition a;
        if (h.size() >= 3) {
            a.user = h[0] & 1;
            a.program = h[0] & 4;
            a.at = QPoint(int32_t(h[1]), int32_t(h[2]));
        }
        return a;
    }

    // A close request as a task list sends it: WM_DELETE_WINDOW straight to the window.
    void sendDelete(xcb_window_t w)
    {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = atom("WM_PROTOCOLS");
        m.data.data32[0] = atom("WM_DELETE_WINDOW");
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&m));
        sync();
    }
    // A click of the first button at a point of a window (client coordinates), as the server
    // sends it to the program that made the window.
    void click(xcb_window_t w, const QPoint &at)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        const QRect client = clientRect(w);
        for (const bool press : {true, false}) {
            xcb_button_press_event_t b{};
            b.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
            b.detail = 1;
            b.time = XCB_CURRENT_TIME;
            b.root = screen->root;
            b.event = w;
            b.child = XCB_WINDOW_NONE;
            b.root_x = int16_t(client.x() + at.x());
            b.root_y = int16_t(client.y() + at.y());
            b.event_x = int16_t(at.x());
            b.event_y = int16_t(at.y());
            b.state = press ? 0 : XCB_BUTTON_MASK_1;
            b.same_screen = 1;
            xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&b));
        }
        sync();
    }
    // A press and release of the key that gives the keysym (unshifted), as the server sends them
    // to the program that made the window (the program's focus within it takes them).
    void key(xcb_window_t w, uint32_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *map =
            xcb_get_keyboard_mapping_reply(m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count)), nullptr);
        xcb_keycode_t code = 0;
        if (map) {
            const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
            for (int i = 0; i < count && !code; ++i)
                if (syms[i * map->keysyms_per_keycode] == keysym)
                    code = xcb_keycode_t(setup->min_keycode + i);
        }
        std::free(map);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
        for (const bool press : {true, false}) {
            xcb_key_press_event_t k{};
            k.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
            k.detail = code;
            k.time = XCB_CURRENT_TIME;
            k.root = screen->root;
            k.event = w;
            k.child = XCB_WINDOW_NONE;
            k.same_screen = 1;
            xcb_send_event(m_c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&k));
        }
        sync();
    }
    // A request to the window manager about a window (a client message to the root window):
    // _NET_CLOSE_WINDOW as its close button or a task list, WM_CHANGE_STATE 3 as its minimise.
    void askManager(xcb_window_t w, const char *request, uint32_t value)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = atom(request);
        m.data.data32[0] = value;
        m.data.data32[1] = 2; // a pager or task list: the manager does as it is told
        xcb_send_event(m_c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&m));
        sync();
    }

    // Maps a window of this connection (another program, as the window manager sees it) and has
    // the manager activate it, so that no window of the test program is active.
    bool activateOtherClient()
    {
        if (m_other == XCB_WINDOW_NONE) {
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
            m_other = xcb_generate_id(m_c);
            xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_other, screen->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              screen->root_visual, 0, nullptr);
            xcb_map_window(m_c, m_other);
            QElapsedTimer waited;
            waited.start();
            while (wmState(m_other) != 1 && waited.elapsed() < 20000)
                ::usleep(20000);
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = m_other;
        m.type = atom("_NET_ACTIVE_WINDOW");
        m.data.data32[0] = 2; // asked by a pager: the manager does as it is told
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&m));
        sync();
        return wmState(m_other) == 1;
    }
    void sync() const { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    xcb_connection_t *m_c;
    xcb_window_t m_other = XCB_WINDOW_NONE;
    QHash<xcb_window_t, Notices> m_notices;
};

} // namespace testsupport

// main() of a QtTest program run under its own X server and window manager.
#define X11TEST_MAIN(TestObject)                                                                                          \
    int main(int argc, char *argv[])                                                                                      \
    {                                                                                                                     \
        testsupport::X11Session x11(argc, argv);                                                                          \
        QApplication app(argc, argv);                                                                                     \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                          \
        TestObject tc;                                                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                        \
        return QTest::qExec(&tc, argc, argv);                                                                             \
    }
