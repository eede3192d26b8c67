// The program's start-up under an X server and the openbox window manager: the frame window is
// mapped once and taken in by the manager at every start, with or without the login before it; a
// close sent from outside the program away from the top screen is answered with its message, and
// on the top screen ends the program as its exit button does.
#include "shell/PasswordStore.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellStartupScreens.h"
#include "shell/frmMDIParent.h"
#include "shell/mdlMain.h"

#include "common/Globals.h"
#include "devices/IVRListClass.h"
#include "RefusedFileRead.h"
#include "support/CloseDialogHelper.h"
#include "support/PickerResponder.h"
#include "support/TestSupport.h"
#include "support/X11Session.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <array>

#include <xcb/xcbext.h>

namespace {

xcb_window_t xid(const QWidget *w) { return xcb_window_t(w->winId()); }

// Starts watching a window's maps from its first show, before it is mapped.
class WatchFromFirstShow final : public QObject {
public:
    WatchFromFirstShow(QWidget *w, testsupport::X11Probe &x) : m_x(x) { w->installEventFilter(this); }
    xcb_window_t id = XCB_WINDOW_NONE;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && id == XCB_WINDOW_NONE) {
            id = xid(static_cast<QWidget *>(watched));
            m_x.watch(id);
        }
        return false;
    }

private:
    testsupport::X11Probe &m_x;
};

// A key as the keyboard gives it, through the server's XTEST extension: the window manager's key
// bindings take it (an event sent to a window would not reach them).
bool fakeKey(xcb_connection_t *c, bool press, xcb_keycode_t key)
{
    static xcb_extension_t xtest = {"XTEST", 0};
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xtest);
    if (!ext || !ext->present || key == 0)
        return false;
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint8_t type, detail, pad0[2];
        uint32_t time;
        xcb_window_t root;
        uint8_t pad1[8];
        int16_t rootX, rootY;
        uint8_t pad2[7], deviceid;
    } request{};
    static_assert(sizeof(request) == 36);
    request.type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    request.detail = key;
    iovec parts[2] = {{&request, sizeof(request)}, {nullptr, 0}};
    static const xcb_protocol_request_t fakeInput = {1, &xtest, 2 /* FakeInput */, 1};
    xcb_send_request(c, 0, parts, &fakeInput);
    return xcb_flush(c) > 0;
}

// The key code that gives a key symbol unshifted (0: none).
xcb_keycode_t keyCode(xcb_connection_t *c, xcb_keysym_t symbol)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    xcb_keycode_t found = 0;
    if (map) {
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(map);
        for (int i = 0; i < count && !found; ++i)
            if (symbols[i * map->keysyms_per_keycode] == symbol)
                found = xcb_keycode_t(setup->min_keycode + i);
        std::free(map);
    }
    return found;
}

// Alt+F4 at the keyboard, to the window the manager has given the focus.
bool pressAltF4(testsupport::X11Probe &x)
{
    xcb_connection_t *c = x.connection();
    const xcb_keycode_t alt = keyCode(c, 0xffe9 /* Alt_L */), f4 = keyCode(c, 0xffc1 /* F4 */);
    const bool sent = fakeKey(c, true, alt) && fakeKey(c, true, f4) && fakeKey(c, false, f4) && fakeKey(c, false, alt);
    x.sync();
    return sent;
}

} // namespace

class tst_FrameX11 : public QObject {
    Q_OBJECT
    testsupport::X11Probe m_x;

private slots:
    void init()
    {
        resetGlobals();
        resetShellGlobals();
    }
    void cleanup()
    {
        gclsIVRList.reset();
        gsbReleaseAppMutex();
        resetGlobals();
    }

    void theFrameIsShownOnceAtEveryStart_data()
    {
        QTest::addColumn<bool>("login");
        QTest::newRow("no master password") << false;
        QTest::newRow("after the login") << true;
    }

    // The frame is mapped once, never withdrawn, and managed (WM_STATE normal, viewable) at every
    // start; the login box before it is managed before it is answered. Repeated: a withdraw and
    // map at once lost the frame under the manager only in some starts.
    void theFrameIsShownOnceAtEveryStart()
    {
        QFETCH(bool, login);
        shell::passwords::setRounds(500);
        const QString master = QStringLiteral("Mst9");
        for (int round = 0; round < 4; ++round) {
            resetGlobals();
            resetShellGlobals();
            testsupport::TempAppDir app;
            testsupport::MsgBoxResponder boxes;
            if (login)
                QVERIFY(shell::PasswordStore::saveRow(shell::PW_MASTER, &master, false, nullptr));
            shell::ShellStartupScreens screens;
            screens.prepareFrame();
            WatchFromFirstShow watch(screens.frame(), m_x);
            int loginState = -1;
            std::unique_ptr<testsupport::CloseDialogHelper> answer;
            if (login)
                answer = std::make_unique<testsupport::CloseDialogHelper>(QStringLiteral("cmdOK"), [&](QWidget *box) {
                    if (!QTest::qWaitFor([&] { return m_x.wmState(xid(box)) == 1 && m_x.viewable(xid(box)); }, testsupport::waitBoundMs(20000)))
                        qWarning("the login box was not managed");
                    loginState = m_x.wmState(xid(box));
                    box->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(master);
                });
            QVERIFY(Main(screens));
            if (login) {
                QCOMPARE(answer->dialogName(), QStringLiteral("frmLogin"));
                QCOMPARE(loginState, 1);
            }
            QVERIFY(boxes.asked().isEmpty());
            QVERIFY(watch.id != XCB_WINDOW_NONE);
            QTRY_VERIFY_WITH_TIMEOUT(m_x.wmState(watch.id) == 1 && m_x.viewable(watch.id), testsupport::waitBoundMs(20000));
            QCoreApplication::processEvents();
            const auto notices = m_x.drain(watch.id);
            QCOMPARE(notices.unmaps, 0);
            QCOMPARE(notices.destroys, 0);
            QCOMPARE(notices.maps, 1);
            QCOMPARE(xid(screens.frame()), watch.id);
            QCOMPARE(screens.frame()->currentFormName(), QStringLiteral("frmMain"));
            gclsIVRList.reset();
            gsbReleaseAppMutex();
        }
    }

    // The task list's close away from the top screen: the frame tells where the program ends and
    // stays; the title bar offers no close.
    void aCloseFromOutsideOnTheEditMenuIsAnswered()
    {
        testsupport::TempAppDir app;
        testsupport::MsgBoxResponder boxes;
        shell::ShellStartupScreens screens;
        QVERIFY(Main(screens));
        shell::frmMDIParent *frame = screens.frame();
        QTRY_VERIFY_WITH_TIMEOUT(m_x.wmState(xid(frame)) == 1, testsupport::waitBoundMs(20000));
        // Motif hints: functions given, and no close among them.
        const QVector<uint32_t> motif = m_x.cardinals(xid(frame), "_MOTIF_WM_HINTS");
        QVERIFY(motif.size() >= 2 && (motif[0] & 1));
        QCOMPARE(motif[1] & 32u, 0u);
        QTest::mouseClick(frame->currentScreen()->findChild<QToolButton *>(QStringLiteral("cmdNew")), Qt::LeftButton);
        QCOMPARE(frame->currentFormName(), QStringLiteral("frmEditMenu"));
        m_x.sendDelete(xid(frame));
        QTRY_COMPARE(boxes.texts(), QStringList{QStringLiteral("トップ画面で終了して下さい。")});
        QCOMPARE(boxes.asked().at(0).style, 4144);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->currentFormName(), QStringLiteral("frmEditMenu"));
    }

    void aCloseFromOutsideOnTheTopScreenEndsTheProgram_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Alt+F4") << QStringLiteral("Alt+F4");
        QTest::newRow("the manager's close") << QStringLiteral("_NET_CLOSE_WINDOW");
        QTest::newRow("a task list's close") << QStringLiteral("WM_DELETE_WINDOW");
    }

    // The top screen's close from outside ends the program with the exit button's steps: the
    // working copy a refused file read left is gone, the device list and the lock are released,
    // and the next start shows the top screen with nothing to resume. The title bar still offers
    // no close. A few rounds: the manager's focus and framing differ from start to start.
    void aCloseFromOutsideOnTheTopScreenEndsTheProgram()
    {
        QFETCH(QString, how);
        for (int round = 0; round < 3; ++round) {
            resetGlobals();
            resetShellGlobals();
            testsupport::TempAppDir app;
            testsupport::MsgBoxResponder boxes;
            testsupport::PickerResponder picker;
            const QString work = app.file(QStringLiteral("Work.dat"));
            {
                shell::ShellStartupScreens screens;
                QVERIFY(Main(screens));
                QPointer<shell::frmMDIParent> frame = screens.frame();
                QTRY_VERIFY_WITH_TIMEOUT(m_x.wmState(xid(frame)) == 1 && m_x.viewable(xid(frame)),
                                         testsupport::waitBoundMs(20000));
                QVERIFY(!(frame->windowFlags() & Qt::WindowCloseButtonHint));
                const QVector<uint32_t> motif = m_x.cardinals(xid(frame), "_MOTIF_WM_HINTS");
                QVERIFY(motif.size() >= 2 && (motif[0] & 1));
                QCOMPARE(motif[1] & 32u, 0u);

                const QString read = readARefusedFile(frame->currentScreen(), app, picker, boxes);
                QVERIFY2(read.isEmpty(), qPrintable(read));
                QCOMPARE(frame->currentFormName(), QStringLiteral("frmMain"));

                if (how == QLatin1String("Alt+F4")) {
                    // The manager gives the keys to the window it has focused.
                    frame->activateWindow();
                    QVERIFY(QTest::qWaitForWindowActive(frame, testsupport::waitBoundMs(5000)));
                    QVERIFY(pressAltF4(m_x));
                } else if (how == QLatin1String("_NET_CLOSE_WINDOW")) {
                    m_x.askManager(xid(frame), "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME);
                } else {
                    m_x.sendDelete(xid(frame));
                }
                QTRY_VERIFY_WITH_TIMEOUT(!frame, testsupport::waitBoundMs(10000));
                QVERIFY(boxes.asked().isEmpty());
                QVERIFY(!QFileInfo::exists(work));
                QVERIFY(!gclsIVRList);
                QVERIFY(!appMutexHeld());
            }
            shell::ShellStartupScreens screens;
            const QString next = startWithNothingToResume(screens, boxes);
            QVERIFY2(next.isEmpty(), qPrintable(next));
            QTRY_VERIFY_WITH_TIMEOUT(m_x.wmState(xid(screens.frame())) == 1, testsupport::waitBoundMs(20000));
            gclsIVRList.reset();
            gsbReleaseAppMutex();
        }
    }
};

X11TEST_MAIN(tst_FrameX11)
#include "tst_FrameX11.moc"
