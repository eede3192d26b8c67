// Boxes under each kind of window manager: openbox (it answers the request for the frame it will
// draw), a manager that lists that request and never answers it but carries out the request that
// follows it (tests/support/silentwm.cpp), one that answers neither (silentwm --deaf), and none.
// A box comes on the manager's word (its answer, or the follow-up done with no answer before it),
// the program's thread serves its timers and windows while the box waits, the box stands centred
// on its owner, and from the call that asks for it until it is answered no input and no close
// request reaches the window below.
#include "common/ProgressSource.h"
#include "common/CommonUi.h"
#include "common/frmOverwrite.h"
#include "common/frmProgress.h"
#include "common/mdlModelessMsg.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "platform/WindowOwner.h"
#include "platform/X11Atom.h"
#include "support/TestSupport.h"
#include "support/X11Session.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace mb = platform::msgbox;

namespace {

testsupport::X11Session *g_session = nullptr;

const QString kTitle = QStringLiteral("RUD-9286データ入力ソフト");

xcb_window_t xid(const QWidget *w) { return xcb_window_t(w->winId()); }

// Puts the manager of a row in place (the one running is kept).
bool useManager(const QString &which)
{
    static QString running = QStringLiteral("openbox");
    if (which == running)
        return true;
    bool taken = false;
    if (which == QLatin1String("openbox"))
        taken = g_session->useManager("openbox", "--sm-disable");
    else if (which == QLatin1String("silent"))
        taken = g_session->useManager(SILENTWM);
    else if (which == QLatin1String("deaf"))
        taken = g_session->useManager(SILENTWM, "--deaf");
    else if (which == QLatin1String("late"))
        taken = g_session->useManager(SILENTWM, "--late");
    else if (which == QLatin1String("slow"))
        taken = g_session->useManager(SILENTWM, "--slow");
    else if (which == QLatin1String("stateless"))
        taken = g_session->useManager(SILENTWM, "--stateless");
    else if (which == QLatin1String("crossed"))
        taken = g_session->useManager(SILENTWM, "--crossed");
    else
        taken = g_session->useManager(nullptr);
    running = taken ? which : QString();
    return taken;
}

// A window of the program with a button and a text box, whose close handler asks something and
// refuses the close, as the frame does away from the top screen.
class Below final : public QWidget {
public:
    Below()
    {
        setWindowTitle(kTitle);
        button = new QPushButton(QStringLiteral("終了"), this);
        button->setGeometry(20, 20, 160, 60);
        connect(button, &QPushButton::clicked, this, [this] { ++clicks; });
        edit = new QLineEdit(this);
        edit->setGeometry(20, 100, 200, 30);
        connect(edit, &QLineEdit::returnPressed, this, [this] { ++returns; });
    }
    QPushButton *button;
    QLineEdit *edit;
    std::function<void()> ask;
    int closes = 0;
    int clicks = 0;
    int returns = 0;
    // What the operator's keys and clicks did to it.
    int reached() const { return clicks + returns + int(edit->text().size()); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!event->spontaneous()) {
            event->accept();
            return;
        }
        ++closes;
        if (ask)
            ask();
        event->ignore();
    }
};

// The key and mouse button presses and releases that came to a window (its native window or its
// widgets), seen before the program's own filters (installed after them).
class InputSeen final : public QObject {
public:
    explicit InputSeen(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~InputSeen() override { qApp->removeEventFilter(this); }
    int keys = 0;
    int buttons = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window->windowHandle() && !(watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window))
            return false;
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++keys;
        else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            ++buttons;
        return false;
    }

private:
    QWidget *m_window;
};

// A native event of the program: a close request from outside (WM_DELETE_WINDOW) to the window.
bool closeRequestTo(const QByteArray &type, const void *message, xcb_window_t window)
{
    const auto *e = static_cast<const xcb_generic_event_t *>(message);
    if (type != "xcb_generic_event_t" || (e->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
    return x11 && m->window == window && m->format == 32 && m->type == platform::x11Atom(x11->connection(), "WM_PROTOCOLS")
        && m->data.data32[0] == platform::x11Atom(x11->connection(), "WM_DELETE_WINDOW");
}

// The close requests from outside that came to the program for a window, seen before the program's
// own filter (installed after it).
class DeletesSeen final : public QAbstractNativeEventFilter {
public:
    explicit DeletesSeen(xcb_window_t window) : m_window(window) { qApp->installNativeEventFilter(this); }
    ~DeletesSeen() override { qApp->removeNativeEventFilter(this); }
    int count = 0;

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (closeRequestTo(type, message, m_window))
            ++count;
        return false;
    }

private:
    xcb_window_t m_window;
};

// A message box asked for and not shown yet: its show waits for the manager.
bool aBoxWaits()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) { return qobject_cast<const QMessageBox *>(w) && !w->isVisible(); });
}

// What the program did from a box's call to its show: the windows shown (but the one below), and
// the ticks of a timer and the paints of the window below before the first of them.
class Watch final : public QObject {
public:
    explicit Watch(QWidget *below) : m_below(below)
    {
        qApp->installEventFilter(this);
        m_ticker.setInterval(10);
        QObject::connect(&m_ticker, &QTimer::timeout, this, [this] {
            if (shown.isEmpty())
                ++ticksBefore;
        });
        m_ticker.start();
    }
    ~Watch() override { qApp->removeEventFilter(this); }
    QList<QPointer<QWidget>> shown;
    int ticksBefore = 0;
    int paintsBefore = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched != m_below
            && static_cast<QWidget *>(watched)->isWindow())
            shown << static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint && watched == m_below && shown.isEmpty())
            ++paintsBefore;
        return false;
    }

private:
    QWidget *m_below;
    QTimer m_ticker;
};

// The program's message boxes in place, and with a bound given the bound on the wait for the
// manager's answer; both put back as they were when it goes.
class QtBoxes final {
public:
    QtBoxes() : m_previous(mb::handler()) { platform::installQtMessageBoxes(); }
    explicit QtBoxes(int bound) : QtBoxes() { m_bound = platform::setFrameAnswerBound(bound); }
    ~QtBoxes()
    {
        if (m_bound)
            platform::setFrameAnswerBound(*m_bound);
        mb::setHandler(m_previous);
    }
    QtBoxes(const QtBoxes &) = delete;
    QtBoxes &operator=(const QtBoxes &) = delete;

private:
    mb::Handler m_previous;
    std::optional<int> m_bound;
};

// The program's connection with a resource of its own just below the next window it makes (the
// server's free ids start above it). Once the connection's own ids are all handed out (useUp),
// the next come from the server's free ones.
class OwnIds final {
public:
    OwnIds()
    {
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return;
        m_c = x11->connection();
        const xcb_setup_t *setup = xcb_get_setup(m_c);
        m_mask = setup->resource_id_mask;
        m_step = m_mask & (~m_mask + 1);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
        m_mark = xcb_generate_id(m_c);
        xcb_create_pixmap(m_c, screen->root_depth, m_mark, screen->root, 1, 1);
    }
    ~OwnIds()
    {
        if (!m_c)
            return;
        xcb_free_pixmap(m_c, m_mark);
        xcb_flush(m_c);
    }
    OwnIds(const OwnIds &) = delete;
    OwnIds &operator=(const OwnIds &) = delete;
    bool ready() const { return m_c; }
    void useUp() const
    {
        while ((xcb_generate_id(m_c) & m_mask) != m_mask - m_step + 1) {
        }
    }

private:
    xcb_connection_t *m_c = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_step = 0;
    xcb_pixmap_t m_mark = 0;
};

} // namespace

class tst_PlacementX11 : public QObject {
    Q_OBJECT

    testsupport::X11Probe m_x;

    // The window below, shown under the manager given (none: empty), where that manager has framed
    // it, and active.
    bool showBelow(Below &below, const QString &manager)
    {
        if (!useManager(manager))
            return false;
        const bool framed = !manager.isEmpty();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        below.setGeometry(area.left() + 150, area.top() + 100, 640, 480);
        platform::setProgramWindow(&below);
        below.show();
        if (!QTest::qWaitFor([&] { return m_x.viewable(xid(&below)) && (!framed || m_x.frameRect(xid(&below)).isValid()); },
                             testsupport::waitBoundMs(20000)))
            return false;
        below.activateWindow();
        return QTest::qWaitFor([&] { return below.isActiveWindow(); }, testsupport::waitBoundMs(20000));
    }

    // The window below shown under a manager that takes windows in and frames them but never puts
    // them in their normal state.
    bool showBelowNeverSaidFramed(Below &below)
    {
        if (!showBelow(below, QStringLiteral("stateless")))
            return false;
        const int state = m_x.wmState(xid(&below));
        if (state != -1)
            qWarning("the window below is in the state %d", state);
        return state == -1;
    }

    // The message box asked for, once the server shows it (and with framed, once the manager has
    // framed it); none where it does not come.
    QMessageBox *shownBox(bool framed = false)
    {
        QMessageBox *box = nullptr;
        if (QTest::qWaitFor([&] {
                box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                return box && m_x.viewable(xid(box)) && (!framed || m_x.frameRect(xid(box)).isValid());
            }, testsupport::waitBoundMs(20000)))
            return box;
        return nullptr;
    }

    // The message box asked for, once the manager has framed it, with what is wrong in its place
    // centred on its owner's frame put in placed; none where it does not come (it is taken back).
    QMessageBox *framedBoxOver(const QWidget &owner, QString &placed)
    {
        QMessageBox *box = shownBox(true);
        if (!box) {
            mb::withdraw(1);
            return nullptr;
        }
        placed = m_x.misplaced(xid(box), m_x.frameRect(xid(&owner)).center());
        return box;
    }

    // The message box asked for answered once it is shown, or taken back where it does not come;
    // whether it came.
    bool acceptShownBox()
    {
        QMessageBox *box = shownBox();
        if (box)
            box->accept();
        else
            mb::withdraw(1);
        return box;
    }

    // Each message box accepted once it is shown, while the timer lasts.
    std::unique_ptr<QTimer> acceptEachBoxShown()
    {
        auto answer = std::make_unique<QTimer>();
        answer->setInterval(20);
        connect(answer.get(), &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && m_x.viewable(xid(box)))
                box->accept();
        });
        answer->start();
        return answer;
    }

    // Input sent to the window below from a box's call, until it is taken back: whether the box
    // waited for the manager then, whether the input came to the program (the key and the mouse
    // button presses and releases counted) and what it did to the window.
    struct Held {
        bool waited = false;
        bool came = false;
        int reached = -1;
    };
    Held sendWhileABoxWaits(Below &below, const std::function<void()> &send, int keys, int buttons)
    {
        Held held;
        QTimer::singleShot(0, this, [&] {
            held.waited = aBoxWaits();
            const InputSeen seen(&below);
            send();
            held.came = QTest::qWaitFor([&] { return seen.keys >= keys && seen.buttons >= buttons; }, testsupport::waitBoundMs(20000));
            held.reached = below.reached();
            mb::withdraw(1);
        });
        mb::show(QStringLiteral("トップ画面で終了して下さい。"), mb::Exclamation, kTitle);
        return held;
    }

    // The program's own close of a window, asked while a box waits for the manager (one that
    // answers nothing): it goes through without the window's close handler, and the box comes
    // after it.
    void closeWhileABoxWaits(Below &window)
    {
        bool waited = false;
        bool closed = false;
        QTimer::singleShot(0, this, [&] {
            waited = aBoxWaits();
            closed = window.close();
        });
        const auto answer = acceptEachBoxShown();
        QCOMPARE(mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, kTitle), int(mb::IdOk));
        QVERIFY2(waited, "the box was not waiting for the manager");
        QVERIFY(closed);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.closes, 0);
    }

private slots:
    void cleanup() { platform::setProgramWindow(nullptr); }

    void aBoxComesOnTheManagersWordCentredOnItsOwner_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("openbox") << QStringLiteral("openbox");
        QTest::newRow("a manager that answers only the follow-up") << QStringLiteral("silent");
        QTest::newRow("a manager that answers neither") << QStringLiteral("deaf");
        QTest::newRow("no manager") << QString();
    }

    // Where the manager answers (the frame request, or only the request that follows it), the
    // box comes on that answer: the bound for a manager that answers nothing is put out of reach.
    // Where it answers neither, the box comes at the bound, and the program's timers and its other
    // windows are served meanwhile.
    void aBoxComesOnTheManagersWordCentredOnItsOwner()
    {
        QFETCH(QString, manager);
        const bool framed = !manager.isEmpty();
        const bool answers = manager != QLatin1String("deaf");
        Below owner;
        QVERIFY(showBelow(owner, manager));
        const QtBoxes boxes(answers ? 24 * 3600 * 1000 : 1000);

        QString wrong;
        for (int round = 1; round <= 3; ++round) {
            Watch watch(&owner);
            QString placed = QStringLiteral("no box");
            QTimer::singleShot(0, this, [&] {
                QMessageBox *box = nullptr;
                if (!QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); },
                                     testsupport::waitBoundMs(20000))) {
                    mb::withdraw(1);
                    return;
                }
                // Answered whatever is found: a check that fails is only told.
                const auto where = [&] {
                    if (framed)
                        return m_x.misplaced(xid(box), m_x.frameRect(xid(&owner)).center());
                    const QPoint got = m_x.clientRect(xid(box)).center(), wanted = m_x.clientRect(xid(&owner)).center();
                    return std::abs(got.x() - wanted.x()) <= 1 && std::abs(got.y() - wanted.y()) <= 1
                               ? QString()
                               : QStringLiteral("centre %1,%2 on an owner's %3,%4; ").arg(got.x()).arg(got.y()).arg(wanted.x()).arg(wanted.y());
                };
                static_cast<void>(QTest::qWaitFor([&] { return m_x.viewable(xid(box)) && where().isEmpty(); }, testsupport::waitBoundMs(10000)));
                placed = where();
                // A picture of the screen to look at, when asked for.
                if (!qEnvironmentVariableIsEmpty("RUD_SHOT_DIR") && round == 1 && QTest::qWaitForWindowExposed(box)) {
                    owner.repaint();
                    box->repaint();
                    QGuiApplication::primaryScreen()->grabWindow(0).save(
                        qEnvironmentVariable("RUD_SHOT_DIR") + QStringLiteral("/box-%1.png").arg(framed ? manager : QStringLiteral("nomanager")));
                }
                box->accept();
            });
            owner.update();
            mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, kTitle);
            if (!placed.isEmpty())
                wrong += QStringLiteral("round %1: %2\n").arg(round).arg(placed);
            if (!answers && (watch.ticksBefore < 1 || watch.paintsBefore < 1))
                wrong += QStringLiteral("round %1: while the box waited %2 ticks of a timer and %3 paints of the window below\n")
                             .arg(round)
                             .arg(watch.ticksBefore)
                             .arg(watch.paintsBefore);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A manager that answers the frame request at once and carries out the request that follows
    // it only after the box is shown, for three boxes; then one that answers only the follow-up.
    // Each later box comes on its own follow-up, not on one left over from the manager before:
    // the bound for a manager that answers nothing is out of reach, so a box that waited for it
    // would not come at all.
    void aFollowUpDoneAfterItsBoxShowsHoldsUpNoLaterBox()
    {
        Below owner;
        QVERIFY(showBelow(owner, QStringLiteral("late")));
        const QtBoxes boxes(24 * 3600 * 1000);
        QString wrong;
        const auto showBoxes = [&](const QString &manager) {
            for (int round = 1; round <= 3; ++round) {
                bool came = false;
                QTimer::singleShot(0, this, [&] { came = acceptShownBox(); });
                mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, kTitle);
                if (!came) {
                    wrong += QStringLiteral("%1, round %2: no box\n").arg(manager).arg(round);
                    return;
                }
            }
        };
        showBoxes(QStringLiteral("follow-up late"));
        QVERIFY(useManager(QStringLiteral("silent")));
        showBoxes(QStringLiteral("only the follow-up answered"));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A box asked for the moment its owner shows, under a manager that frames a window a moment
    // after it is asked to and places one that asked for no place itself (as the program's frame
    // window): the box stands centred on the owner's frame, not on where the owner stood before the
    // manager framed it. The bound is out of reach: the box comes once the owner is framed.
    void aBoxAskedAsItsOwnerShowsIsCentredOnTheOwnerFramed()
    {
        QVERIFY(useManager(QStringLiteral("slow")));
        Below owner;
        owner.resize(640, 480);
        platform::setProgramWindow(&owner);
        const QtBoxes boxes(24 * 3600 * 1000);
        QString placed = QStringLiteral("no box");
        QTimer::singleShot(0, this, [&] {
            if (QMessageBox *box = framedBoxOver(owner, placed))
                box->accept();
        });
        owner.show();
        mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, kTitle);
        QVERIFY2(placed.isEmpty(), qPrintable(placed));
    }

    // Under a manager that takes windows in and frames them but never puts them in their normal
    // state, a box asked over its shown owner waits for the owner once, to the bound, and comes. The
    // bound is put out of reach as soon as the box waits: a second wait for the owner, or one
    // without a bound, would never end.
    void aBoxOverAnOwnerNeverSaidFramedWaitsForItOnce()
    {
        Below owner;
        QVERIFY(showBelowNeverSaidFramed(owner));
        const QtBoxes boxes(1000);
        QString wrong;
        for (int round = 1; round <= 2; ++round) {
            platform::setFrameAnswerBound(1000);
            bool waited = false;
            bool came = false;
            QTimer::singleShot(0, this, [&] {
                waited = aBoxWaits();
                platform::setFrameAnswerBound(24 * 3600 * 1000);
                came = acceptShownBox();
            });
            mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, kTitle);
            if (!waited)
                wrong += QStringLiteral("round %1: the box did not wait for its owner\n").arg(round);
            if (!came)
                wrong += QStringLiteral("round %1: no box\n").arg(round);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    // A click on the window below and a key into its focused text box, while a box waits for an
    // owner the manager never says it has framed (the bound out of reach): they come to the program
    // and do nothing there. Once the box is gone the same work.
    void nothingReachesTheWindowBelowWhileABoxWaitsForItsOwner()
    {
        Below below;
        QVERIFY(showBelowNeverSaidFramed(below));
        below.edit->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(below.edit->hasFocus(), testsupport::waitBoundMs(10000));
        const QtBoxes boxes(24 * 3600 * 1000);
        // The key first: the click gives the button the focus.
        const auto send = [&] {
            m_x.key(xid(&below), 0x61);
            m_x.click(xid(&below), below.button->geometry().center());
        };
        const Held held = sendWhileABoxWaits(below, send, 2, 2);
        QVERIFY2(held.waited, "the box did not wait for its owner");
        QVERIFY2(held.came, "the key and the click did not come to the program");
        QCOMPARE(held.reached, 0);
        send();
        QTRY_VERIFY_WITH_TIMEOUT(below.clicks == 1 && below.edit->text() == QLatin1String("a"), testsupport::waitBoundMs(10000));
    }

    // A close request from outside to a window a shown box stands over never reaches the window.
    // The program's own close of that window afterwards, while another box waits for the manager
    // (one that answers nothing), goes through.
    void aCloseTheWindowNeverGotHoldsUpNoLaterClose()
    {
        Below below;
        QVERIFY(showBelow(below, QStringLiteral("deaf")));
        const QtBoxes boxes;
        const DeletesSeen requests(xid(&below));
        bool requested = false;
        QTimer::singleShot(0, this, [&] {
            if (QMessageBox *box = shownBox()) {
                m_x.sendDelete(xid(&below));
                requested = QTest::qWaitFor([&] { return requests.count == 1; }, testsupport::waitBoundMs(20000));
                box->accept();
            } else {
                mb::withdraw(1);
            }
        });
        mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, kTitle);
        QVERIFY2(requested, "the close request did not come to the program");
        closeWhileABoxWaits(below);
    }

    // A close request from outside to a window that goes as it comes (no close follows it). The
    // server gives the window's id to the next window of the program (as below); the program's own
    // close of that window, while a box waits for the manager, goes through.
    void aCloseToAWindowGoneHoldsUpNoCloseOfTheNextWithItsId()
    {
        Below below;
        QVERIFY(showBelow(below, QStringLiteral("deaf")));
        const QtBoxes boxes;
        const OwnIds ids;
        QVERIFY(ids.ready());

        auto first = std::make_unique<Below>();
        const xcb_window_t gone = xid(first.get());
        // The window goes as the request comes, before the program reads it.
        class GoesOnRequest final : public QAbstractNativeEventFilter {
        public:
            GoesOnRequest(std::unique_ptr<Below> &window, xcb_window_t id) : m_window(window), m_id(id) { qApp->installNativeEventFilter(this); }
            ~GoesOnRequest() override { qApp->removeNativeEventFilter(this); }
            bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
            {
                if (closeRequestTo(type, message, m_id))
                    m_window.reset();
                return false;
            }

        private:
            std::unique_ptr<Below> &m_window;
            xcb_window_t m_id;
        };
        {
            const GoesOnRequest goes(first, gone);
            m_x.sendDelete(gone);
            QTRY_VERIFY_WITH_TIMEOUT(!first, testsupport::waitBoundMs(20000));
        }
        ids.useUp();
        Below second;
        QCOMPARE(xid(&second), gone);
        second.show();
        QTRY_VERIFY_WITH_TIMEOUT(m_x.viewable(xid(&second)), testsupport::waitBoundMs(20000));
        closeWhileABoxWaits(second);
    }

    // A manager whose frames differ by window, and which answers the frame request only after it
    // has carried out the request that follows it: each box comes on that follow-up and stands with
    // the frame the manager gives it, centred on its owner's frame.
    void aBoxSettledBeforeItsAnswerStandsWithItsOwnFrame()
    {
        Below owner;
        QVERIFY(showBelow(owner, QStringLiteral("crossed")));
        const QtBoxes boxes(24 * 3600 * 1000);
        QString wrong;
        for (int round = 1; round <= 2; ++round) {
            QString placed = QStringLiteral("no box");
            QTimer::singleShot(0, this, [&] {
                QMessageBox *box = framedBoxOver(owner, placed);
                if (!box)
                    return;
                // The frame's top less its bottom: what a frame taken for another moves the box by.
                const auto rise = [&](const QWidget *w) {
                    return m_x.clientRect(xid(w)).top() - m_x.frameRect(xid(w)).top() - m_x.frameRect(xid(w)).bottom()
                        + m_x.clientRect(xid(w)).bottom();
                };
                if (rise(box) == rise(&owner))
                    placed += QStringLiteral("frames alike; ");
                box->accept();
            });
            mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, kTitle);
            if (!placed.isEmpty())
                wrong += QStringLiteral("round %1: %2\n").arg(round).arg(placed);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void nothingReachesTheWindowBelowWhileABoxWaits_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("kind");
        for (const char *manager : {"openbox", "silent", "deaf"})
            for (const char *kind : {"message box", "progress window", "program's own box", "overwrite question"})
                QTest::newRow(QByteArray(manager).append(", ").append(kind).constData()) << QString::fromLatin1(manager) << QString::fromLatin1(kind);
    }

    // Two close requests to the window below and a click on its button, sent together: the first
    // close asks (a box, or the modal progress window), and what comes after it while the box waits
    // for the manager is held as once the box is shown. The program stays, one box is shown.
    void nothingReachesTheWindowBelowWhileABoxWaits()
    {
        QFETCH(QString, manager);
        QFETCH(QString, kind);
        Below below;
        QVERIFY(showBelow(below, manager));
        const common_ui::CommonUi ui;
        const QtBoxes boxes;
        below.ask = [kind] {
            if (kind == QLatin1String("message box")) {
                mb::show(QStringLiteral("トップ画面で終了して下さい。"), mb::Exclamation | mb::SystemModal, kTitle);
            } else if (kind == QLatin1String("progress window")) {
                gsbShowProgress(PROGRESS_TALLY_WAITING, nullptr, nullptr, nullptr, 1);
            } else if (kind == QLatin1String("program's own box")) {
                QString prompt = QStringLiteral("トップ画面で終了して下さい。"), caption = kTitle;
                gfniModelessMsg(prompt, caption, 3, 0, false);
            } else {
                // As the overwrite question is asked (the question itself reads the channel's name
                // from the registration data first).
                frmOverwrite question;
                platform::setOwner(&question, platform::ownerWindow());
                question.ExistFile = QStringLiteral("CH001.wav");
                question.OverwriteFile = QStringLiteral("1ch 案内");
                question.Form_Load();
                question.exec();
            }
        };
        Watch watch(&below);
        // The box is answered once it is shown (the progress window closed by the program).
        bool answered = false;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (answered || !box || !m_x.viewable(xid(box)))
                return;
            answered = true;
            if (auto *message = qobject_cast<QMessageBox *>(box))
                message->accept();
            else if (qobject_cast<frmProgress *>(box))
                gsbCloseProgress();
            else if (auto *dialog = qobject_cast<QDialog *>(box))
                dialog->done(QDialog::Accepted);
        });
        answer.start();

        m_x.sendDelete(xid(&below));
        m_x.sendDelete(xid(&below));
        m_x.click(xid(&below), below.button->geometry().center());
        QVERIFY2(QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, testsupport::waitBoundMs(30000)),
                 "the box was not shown");
        // The second close was refused as the first: the window is there, its handler asked once.
        QVERIFY(below.isVisible());
        QVERIFY(below.windowHandle() && below.windowHandle()->handle());
        QVERIFY(m_x.viewable(xid(&below)));
        QCOMPARE(below.closes, 1);
        QCOMPARE(watch.shown.size(), 1);
        QCOMPARE(below.clicks, 0);
        // Once answered the window below takes a click again.
        m_x.click(xid(&below), below.button->geometry().center());
        QTRY_COMPARE_WITH_TIMEOUT(below.clicks, 1, testsupport::waitBoundMs(10000));
    }

    void noKeyReachesTheWindowBelowWhileABoxWaits_data()
    {
        QTest::addColumn<bool>("onButton");
        QTest::addColumn<QList<uint>>("keys");
        QTest::newRow("Space on the focused button") << true << QList<uint>{0x20};
        QTest::newRow("Return in the focused text box") << false << QList<uint>{0xff0d};
        QTest::newRow("typing into the focused text box") << false << QList<uint>{0x61, 0x62, 0x63};
    }

    // Keys sent to the window below while a box waits for the manager (one that answers nothing,
    // with the bound out of reach) come to the program and do nothing there; once the box is gone
    // the same keys work.
    void noKeyReachesTheWindowBelowWhileABoxWaits()
    {
        QFETCH(bool, onButton);
        QFETCH(QList<uint>, keys);
        Below below;
        QVERIFY(showBelow(below, QStringLiteral("deaf")));
        QWidget *focus = onButton ? static_cast<QWidget *>(below.button) : below.edit;
        focus->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(focus->hasFocus(), testsupport::waitBoundMs(10000));
        const QtBoxes boxes(24 * 3600 * 1000);
        const auto send = [&] {
            for (uint key : keys)
                m_x.key(xid(&below), key);
        };
        const Held held = sendWhileABoxWaits(below, send, 2 * int(keys.size()), 0);
        QVERIFY2(held.came, "the keys did not come to the program");
        QCOMPARE(held.reached, 0);
        send();
        QTRY_VERIFY_WITH_TIMEOUT(below.reached() > 0, testsupport::waitBoundMs(10000));
    }

    // The program's own close of a window while a box waits for the manager (a screen that closes
    // itself) is carried out: only a close from outside is held. The box comes after it.
    void theProgramsOwnCloseGoesThroughWhileABoxWaits()
    {
        Below below;
        QVERIFY(showBelow(below, QStringLiteral("deaf")));
        const QtBoxes boxes;
        closeWhileABoxWaits(below);
    }

    // A question withdrawn while its box waits for the manager (what it asks has lost its reason)
    // closes unanswered then and there, and its box never comes; the next box comes as ever.
    void aBoxWithdrawnWhileItWaitsNeverComes()
    {
        Below below;
        QVERIFY(showBelow(below, QStringLiteral("deaf")));
        const QtBoxes boxes;
        Watch watch(&below);
        const auto answer = acceptEachBoxShown();
        QTimer::singleShot(0, this, [] { mb::withdraw(1); });
        QCOMPARE(mb::show(QStringLiteral("サービスモードで動作しますか？"), mb::YesNo | mb::Exclamation, kTitle), int(mb::IdNo));
        QVERIFY(watch.shown.isEmpty());
        // The next box's word comes after the first one's would have.
        QCOMPARE(mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, kTitle), int(mb::IdOk));
        QCOMPARE(watch.shown.size(), 1);
    }

    void aWindowHiddenBeforeTheManagersWordStaysHidden_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("openbox") << QStringLiteral("openbox");
        QTest::newRow("a manager that answers only the follow-up") << QStringLiteral("silent");
        QTest::newRow("a manager that answers neither") << QStringLiteral("deaf");
    }

    // A window shown and hidden again before the manager's word on its frame comes: the word
    // shows nothing. A second window asked after it comes on its own word, which comes later.
    void aWindowHiddenBeforeTheManagersWordStaysHidden()
    {
        QFETCH(QString, manager);
        Below below;
        QVERIFY(showBelow(below, manager));
        frmOverwrite first, second;
        platform::setOwner(&first, &below);
        platform::setOwner(&second, &below);
        Watch watch(&below);
        first.show();
        first.hide();
        second.show();
        QTRY_VERIFY_WITH_TIMEOUT(second.isVisible() && m_x.viewable(xid(&second)), testsupport::waitBoundMs(20000));
        QCOMPARE(watch.shown.size(), 1);
        QCOMPARE(watch.shown.first().data(), &second);
        QVERIFY(!first.isVisible());
        QVERIFY(!m_x.viewable(xid(&first)));
    }

    // A window whose show waits, destroyed; the server gives its id to the next window of the
    // program (the connection's own ids all handed out, the next come from the server's free
    // ones). That window is shown on its own word, not held by the question of the one gone.
    void aWindowGivenTheIdOfOneGoneIsShown()
    {
        Below below;
        QVERIFY(showBelow(below, QStringLiteral("deaf")));
        const OwnIds ids;
        QVERIFY(ids.ready());

        auto first = std::make_unique<frmOverwrite>();
        platform::setOwner(first.get(), &below);
        first->show();
        const xcb_window_t gone = xid(first.get());
        QVERIFY(!first->isVisible());
        first.reset();
        ids.useUp();
        frmOverwrite second;
        platform::setOwner(&second, &below);
        second.show();
        QCOMPARE(xid(&second), gone);
        QTRY_VERIFY_WITH_TIMEOUT(second.isVisible() && m_x.viewable(xid(&second)), testsupport::waitBoundMs(20000));
    }
};

int main(int argc, char *argv[])
{
    testsupport::X11Session x11(argc, argv);
    g_session = &x11;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_PlacementX11 tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_PlacementX11.moc"
