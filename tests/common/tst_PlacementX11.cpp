// Boxes under each kind of window manager: openbox (it answers the request for the frame it will
// draw), a manager that lists that request and never answers it (tests/support/silentwm.cpp), and
// none. The program's thread goes on with its events while a box is placed, the box comes at once
// where the manager does not answer, and it stands centred on its owner with the frame drawn
// around both, or on what is drawn where nothing is drawn around them.
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "platform/WindowOwner.h"
#include "support/TestSupport.h"
#include "support/X11Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <algorithm>

namespace mb = platform::msgbox;

namespace {

testsupport::X11Session *g_session = nullptr;

xcb_window_t xid(const QWidget *w) { return xcb_window_t(w->winId()); }

// The time from a box's call to its show (the moment before it is mapped).
class ShowClock final : public QObject {
public:
    QElapsedTimer clock;
    qint64 shownAt = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && shownAt < 0 && qobject_cast<QMessageBox *>(watched))
            shownAt = clock.elapsed();
        return false;
    }
};

} // namespace

class tst_PlacementX11 : public QObject {
    Q_OBJECT

    testsupport::X11Probe m_x;

private slots:
    void aBoxComesAtOnceCentredOnItsOwner_data()
    {
        QTest::addColumn<QString>("manager");
        QTest::newRow("openbox") << QStringLiteral("openbox");
        QTest::newRow("a manager that never answers") << QStringLiteral(SILENTWM);
        QTest::newRow("no manager") << QString();
    }

    void aBoxComesAtOnceCentredOnItsOwner()
    {
        QFETCH(QString, manager);
        const QByteArray program = manager.toLocal8Bit();
        QVERIFY(g_session->useManager(manager.isEmpty() ? nullptr : program.constData(),
                                      manager == QLatin1String("openbox") ? "--sm-disable" : nullptr));
        const bool framed = !manager.isEmpty();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("RUD-9286データ入力ソフト"));
        owner.setGeometry(area.left() + 150, area.top() + 100, 640, 480);
        platform::setProgramWindow(&owner);
        owner.show();
        QVERIFY(QTest::qWaitFor([&] { return m_x.viewable(xid(&owner)) && (!framed || m_x.frameRect(xid(&owner)).isValid()); },
                                testsupport::waitBoundMs(20000)));
        owner.activateWindow();
        const auto previous = mb::handler();
        platform::installQtMessageBoxes();

        QString wrong;
        for (int round = 1; round <= 3; ++round) {
            ShowClock shown;
            qApp->installEventFilter(&shown);
            // The longest the thread went without a tick of a timer, from the call to the show.
            qint64 lastTick = 0, longestStall = 0;
            QTimer ticker;
            ticker.setInterval(10);
            connect(&ticker, &QTimer::timeout, this, [&] {
                if (shown.shownAt >= 0)
                    return;
                longestStall = std::max(longestStall, shown.clock.elapsed() - lastTick);
                lastTick = shown.clock.elapsed();
            });
            QString placed = QStringLiteral("no box");
            QTimer::singleShot(0, this, [&] {
                QMessageBox *box = nullptr;
                if (!QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); },
                                     testsupport::waitBoundMs(10000)))
                    return;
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
                        qEnvironmentVariable("RUD_SHOT_DIR") + QStringLiteral("/box-%1.png").arg(framed ? QFileInfo(manager).fileName() : QStringLiteral("nomanager")));
                }
                box->accept();
            });
            shown.clock.start();
            ticker.start();
            mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, QStringLiteral("RUD-9286データ入力ソフト"));
            qApp->removeEventFilter(&shown);
            if (!placed.isEmpty())
                wrong += QStringLiteral("round %1: %2\n").arg(round).arg(placed);
            longestStall = std::max(longestStall, shown.shownAt - lastTick);
            // The one second a manager that answers is given for it, were it spent asleep.
            if (longestStall >= 1000)
                wrong += QStringLiteral("round %1: the program stood still %2 ms\n").arg(round).arg(longestStall);
            if (manager != QLatin1String("openbox") && shown.shownAt >= 1000)
                wrong += QStringLiteral("round %1: shown %2 ms after the call\n").arg(round).arg(shown.shownAt);
        }
        mb::setHandler(previous);
        platform::setProgramWindow(nullptr);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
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
