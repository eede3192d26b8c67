// The program's start-up under an X server and the openbox window manager: the frame window is
// mapped once and taken in by the manager at every start, with or without the login before it; a
// close sent from outside the program away from the top screen is answered with its message.
#include "shell/PasswordStore.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellStartupScreens.h"
#include "shell/frmMDIParent.h"
#include "shell/mdlMain.h"

#include "common/Globals.h"
#include "devices/IVRListClass.h"
#include "support/CloseDialogHelper.h"
#include "support/TestSupport.h"
#include "support/X11Session.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <array>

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
};

X11TEST_MAIN(tst_FrameX11)
#include "tst_FrameX11.moc"
