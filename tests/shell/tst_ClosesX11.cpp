// The configuration program itself under an X server and openbox, closed from outside (the
// manager's close, as its close button and Alt+F4 give it) while a window that closes by itself is
// the active one: a progress window of a read or a write from the device, the alarm list. The frame
// refuses the close with its box, the window below the box ends by itself, and the box stays up,
// is answered with a close request of its own, and the program goes on. Two close requests on the
// frame over the edit menu, sent together: the first asks, the second is refused as the first while
// that box waits for the manager, under openbox and under a manager that answers nothing.
#include "devices/IVRListClass.h"
#include "DeviceSim.h"
#include "support/OperatorRun.h"
#include "support/TestSupport.h"
#include "support/X11Session.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <functional>

namespace {

const QString kProgramTitle = QStringLiteral("RUD-9286データ入力ソフト");
testsupport::X11Session *g_session = nullptr;

// The configuration program run by the operator plugin through its steps, what it logs of its
// boxes gathered; killed when the test leaves it running.
struct OperatedProgram {
    ~OperatedProgram()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
    // Starts the program on the X server in the program folder appPath; whether it started.
    bool start(const QString &appPath, const QStringList &steps)
    {
        QProcessEnvironment env = testsupport::operatorEnvironment(appPath, QStringLiteral("xcb"), steps);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("rud.msgbox.debug=true"));
        p.setProcessEnvironment(env);
        QObject::connect(&p, &QProcess::readyReadStandardError, &p, [this] { log += p.readAllStandardError(); });
        p.start(QStringLiteral(RUD_APP_DIR_PATH "/RUD-9286PC"), {});
        return p.waitForStarted();
    }
    // Waits for done; false when the program ended or the wait ran out first.
    bool waitOrFail(const std::function<bool()> &done)
    {
        return QTest::qWaitFor([&] { return done() || p.state() == QProcess::NotRunning; }, testsupport::waitBoundMs(60000)) && done();
    }
    bool stepDone(int i) const { return log.contains("operator: done " + QByteArray::number(i) + ' '); }

    QByteArray log;
    QProcess p;
};

} // namespace

class tst_ClosesX11 : public QObject {
    Q_OBJECT

    testsupport::X11Probe m_x;

    // The client windows of a process as the manager lists them, with their titles.
    QHash<xcb_window_t, QString> windowsOf(qint64 pid)
    {
        QHash<xcb_window_t, QString> found;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x.connection())).data->root;
        QVector<uint32_t> clients = m_x.cardinals(root, "_NET_CLIENT_LIST");
        // A manager that keeps no list leaves the windows on the root window as they are.
        if (clients.isEmpty()) {
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_x.connection(), xcb_query_tree(m_x.connection(), root), nullptr);
            if (tree) {
                const xcb_window_t *children = xcb_query_tree_children(tree);
                for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                    if (m_x.viewable(children[i]))
                        clients << children[i];
            }
            std::free(tree);
        }
        for (uint32_t w : clients) {
            if (m_x.cardinals(w, "_NET_WM_PID").value(0) != uint32_t(pid))
                continue;
            xcb_get_property_reply_t *r = xcb_get_property_reply(
                m_x.connection(), xcb_get_property(m_x.connection(), 0, w, m_x.atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
            found.insert(w, r ? QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r))
                              : QString());
            std::free(r);
        }
        return found;
    }
    // The program's windows of a title; the frame is the first shown of its title.
    QList<xcb_window_t> titled(qint64 pid, const QString &title) { return windowsOf(pid).keys(title); }

    // Has the manager activate a window (asked as a pager asks); whether it is the active one.
    bool activate(xcb_window_t w)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_x.connection())).data->root;
        if (m_x.cardinals(root, "_NET_ACTIVE_WINDOW").value(0) == w)
            return true;
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = m_x.atom("_NET_ACTIVE_WINDOW");
        m.data.data32[0] = 2;
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_x.connection(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&m));
        m_x.sync();
        return false;
    }

private slots:
    void cleanup() { QVERIFY(g_session->useManager("openbox", "--sm-disable")); }

    void twoClosesOverTheEditMenu_data()
    {
        QTest::addColumn<bool>("deaf");
        QTest::newRow("openbox") << false;
        QTest::newRow("a manager that answers neither the frame request nor the one after it") << true;
    }

    void twoClosesOverTheEditMenu()
    {
        QFETCH(bool, deaf);
        if (deaf)
            QVERIFY(g_session->useManager(SILENTWM, "--deaf"));
        testsupport::TempAppDir app;
        const QString gate = app.file(QStringLiteral("answered"));
        const QStringList steps{QStringLiteral("click frmMain/cmdNew"), QStringLiteral("wait frmEditMenu"),
                                QStringLiteral("file ") + gate, QStringLiteral("wait frmEditMenu")};
        OperatedProgram run;
        QVERIFY(run.start(app.path(), steps));
        const QByteArray &log = run.log;
        QProcess &p = run.p;
        QVERIFY2(run.waitOrFail([&] { return run.stepDone(1) && titled(p.processId(), kProgramTitle).size() == 1; }), log.constData());
        const xcb_window_t frame = titled(p.processId(), kProgramTitle).first();

        m_x.sendDelete(frame);
        m_x.sendDelete(frame);
        // One box over the frame, the program running.
        QList<xcb_window_t> windows;
        QVERIFY2(run.waitOrFail([&] {
                     windows = titled(p.processId(), kProgramTitle);
                     return windows.size() == 2 && m_x.viewable(windows.value(0)) && m_x.viewable(windows.value(1));
                 }),
                 log.constData());
        QCOMPARE(log.count("box shown: "), 1);
        QVERIFY2(log.contains(("box shown: " + kProgramTitle + QStringLiteral(" トップ画面で終了して下さい。")).toUtf8()), log.constData());
        windows.removeAll(frame);
        m_x.sendDelete(windows.first());
        QVERIFY2(run.waitOrFail([&] { return titled(p.processId(), kProgramTitle).size() == 1; }), log.constData());
        // The edit menu is still there.
        QFile(gate).open(QIODevice::WriteOnly);
        QVERIFY2(run.waitOrFail([&] { return run.stepDone(3); }), log.constData());
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(log.count("box shown: "), 1);
        QVERIFY2(!log.contains("AddressSanitizer") && !log.contains("runtime error:"), log.constData());
    }

    void aCloseWhileAWindowClosesItself_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("a read from the device") << QStringLiteral("read");
        QTest::newRow("the alarm list") << QStringLiteral("alarm");
        QTest::newRow("a write to the device") << QStringLiteral("write");
    }

    void aCloseWhileAWindowClosesItself()
    {
        QFETCH(QString, road);
        testsupport::TempAppDir app;
        devicesim::DeviceSim device;
        if (road == QLatin1String("alarm"))
            device.info.alarm = 0x1;
        else
            device.addRule({0, 0, devicesim::Fault::Delay, 0, 3, -1, 150});
        QVERIFY(device.listen());
        {
            IVRListClass list;
            QVERIFY(list.AddIVRInfo({0, QStringLiteral("001"), QStringLiteral("模擬装置"), 1, QStringLiteral("127.0.0.1"),
                                     int(device.port()), 0}));
        }
        const QString gate = app.file(QStringLiteral("closed"));
        QStringList steps;
        QString selfClosing;
        if (road == QLatin1String("alarm")) {
            steps << QStringLiteral("click frmMain/cmdMonitor") << QStringLiteral("click frmConnectIVR/cmdOK")
                  << QStringLiteral("tab frmMonitor/tabMonitor/件数モニター") << QStringLiteral("wait frmAlarmList")
                  << QStringLiteral("active frmAlarmList");
            selfClosing = QStringLiteral("装置アラーム情報");
        } else {
            steps << QStringLiteral("click frmMain/cmdEditIVR") << QStringLiteral("click frmConnectIVR/cmdOK")
                  << QStringLiteral("click frmCardLANTouroku/cmdAction");
            if (road == QLatin1String("write"))
                steps << QStringLiteral("wait frmEditMenu") << QStringLiteral("click frmEditMenu/cmdSaveIVR")
                      << QStringLiteral("click frmConnectIVR/cmdOK") << QStringLiteral("click frmCardLANTouroku/cmdAction")
                      << QStringLiteral("click frmModelessMsgBox/cmdYes"); // the device holds data: overwritten
            steps << QStringLiteral("wait frmProgress") << QStringLiteral("active frmProgress");
            selfClosing = QStringLiteral("処理中");
        }
        const int closeAt = int(steps.size()) - 1;
        // The read goes on to the edit menu behind the box, the monitor stays; the write tells
        // that it is done with a box of its own over the first.
        steps << QStringLiteral("file ") + gate;
        if (road != QLatin1String("write"))
            steps << (road == QLatin1String("alarm") ? QStringLiteral("wait frmMonitor") : QStringLiteral("wait frmEditMenu"));
        const int answerAt = int(steps.size());
        steps << QStringLiteral("file ") + gate + QStringLiteral(".answered");
        if (road == QLatin1String("alarm"))
            steps << QStringLiteral("click frmMonitor/cmdBack") << QStringLiteral("wait frmMain");
        else if (road == QLatin1String("write"))
            steps << QStringLiteral("wait frmEditMenu");

        OperatedProgram run;
        QVERIFY(run.start(app.path(), steps));
        const QByteArray &log = run.log;
        QProcess &p = run.p;
        const auto boxShown = [&](const QString &text) { return log.contains(("box shown: " + kProgramTitle + ' ' + text).toUtf8()); };

        // The window that closes by itself is the active one, as the operator's click on it makes
        // it, and the program has been told so.
        QVERIFY2(run.waitOrFail([&] { return run.stepDone(closeAt - 1) && !titled(p.processId(), selfClosing).isEmpty(); }), log.constData());
        const xcb_window_t closing = titled(p.processId(), selfClosing).value(0);
        QVERIFY2(run.waitOrFail([&] { return activate(closing) && run.stepDone(closeAt); }), log.constData());
        const QList<xcb_window_t> frames = titled(p.processId(), kProgramTitle);
        QCOMPARE(frames.size(), 1);
        const xcb_window_t frame = frames.first();
        m_x.askManager(frame, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME);
        QVERIFY2(run.waitOrFail([&] { return boxShown(QStringLiteral("トップ画面で終了して下さい。")); }), log.constData());

        // The window below the box ends by itself: the device's alarm clears, the read or the write ends.
        if (road == QLatin1String("alarm"))
            device.info.alarm = 0;
        QVERIFY2(run.waitOrFail([&] { return titled(p.processId(), selfClosing).isEmpty(); }), log.constData());
        QFile(gate).open(QIODevice::WriteOnly);
        QVERIFY2(run.waitOrFail([&] {
                     return run.stepDone(answerAt - 1)
                            && (road != QLatin1String("write") || boxShown(QStringLiteral("登録データの書き込みが完了しました。")));
                 }),
                 log.constData());
        QVERIFY2(titled(p.processId(), kProgramTitle).size() >= 2, log.constData()); // the frame and its boxes
        // Every box left is answered with a close request of its own, as the operator closes it.
        QFile(gate + QStringLiteral(".answered")).open(QIODevice::WriteOnly);
        QVERIFY2(run.waitOrFail([&] {
                     for (xcb_window_t w : titled(p.processId(), kProgramTitle))
                         if (w != frame)
                             m_x.askManager(w, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME);
                     return run.stepDone(int(steps.size()) - 1);
                 }),
                 log.constData());
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY2(!log.contains("AddressSanitizer") && !log.contains("runtime error:"), log.constData());
    }
};

int main(int argc, char *argv[])
{
    testsupport::X11Session x11(argc, argv);
    g_session = &x11;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_ClosesX11 tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_ClosesX11.moc"
