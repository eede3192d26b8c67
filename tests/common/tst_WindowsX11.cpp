// Windows as an X11 window manager (openbox) sees them: the title-bar hints read back from the
// server and the functions the manager then allows, a window shown once whatever its boxes are set
// to afterwards, closes from outside the program, and message boxes placed near every edge.
#include "common/ProgressSource.h"
#include "common/frmProgress.h"
#include "common/mdlWindow.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"
#include "support/X11Session.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <dlfcn.h>

#include <algorithm>

namespace mb = platform::msgbox;
using platform::TitleBox;

// Every question for an atom this process makes is counted by name.
namespace {
QHash<QByteArray, int> &atomQuestions()
{
    static QHash<QByteArray, int> asked;
    return asked;
}
} // namespace

extern "C" xcb_intern_atom_cookie_t xcb_intern_atom(xcb_connection_t *c, uint8_t onlyIfExists, uint16_t length, const char *name)
{
    using Real = xcb_intern_atom_cookie_t (*)(xcb_connection_t *, uint8_t, uint16_t, const char *);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xcb_intern_atom"));
    ++atomQuestions()[QByteArray(name, length)];
    return real(c, onlyIfExists, length, name);
}

namespace {

// The Motif window manager hints as the standard defines them.
constexpr uint32_t kFunctionsGiven = 1, kDecorationsGiven = 2;
constexpr uint32_t kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
constexpr uint32_t kDecorBorder = 2, kDecorResizeH = 4, kDecorTitle = 8, kDecorMenu = 16, kDecorMinimize = 32, kDecorMaximize = 64;

xcb_window_t xid(const QWidget *w) { return xcb_window_t(w->winId()); }

// The message box open now, once it is shown: its show waits for the manager's word on its frame.
QMessageBox *shownBox()
{
    QMessageBox *box = nullptr;
    static_cast<void>(QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); },
                                      testsupport::waitBoundMs(10000)));
    return box;
}

class CloseCounter final : public QWidget {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        event->ignore();
    }
};

} // namespace

class tst_WindowsX11 : public QObject {
    Q_OBJECT

    testsupport::X11Probe m_x;

    // Shown and taken in by the window manager (it sets WM_STATE once it manages the window).
    bool showManaged(QWidget *w)
    {
        w->show();
        return QTest::qWaitForWindowExposed(w, testsupport::waitBoundMs(5000))
            && QTest::qWaitFor([&] { return m_x.wmState(xid(w)) == 1 && m_x.viewable(xid(w)); }, testsupport::waitBoundMs(20000));
    }
    QStringList allowed(const QWidget *w) const { return m_x.atomNames(xid(w), "_NET_WM_ALLOWED_ACTIONS"); }
    uint32_t motifFunctions(const QWidget *w) const { return m_x.cardinals(xid(w), "_MOTIF_WM_HINTS").value(1); }

private slots:
    void hintsTakeEffect_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("dialog");
        const int all = int(TitleBox::Minimize | TitleBox::Maximize | TitleBox::Close);
        QTest::newRow("no box, fixed dialog (progress, login)") << 0 << true << true;
        QTest::newRow("no box, sizeable dialog") << 0 << false << true;
        QTest::newRow("close only, fixed (about)") << int(TitleBox::Close) << true << true;
        QTest::newRow("minimise only (collector)") << int(TitleBox::Minimize) << true << false;
        QTest::newRow("minimise and maximise (frame)") << int(TitleBox::Minimize | TitleBox::Maximize) << false << false;
        QTest::newRow("maximise only") << int(TitleBox::Maximize) << false << false;
        QTest::newRow("all three") << all << false << false;
        QTest::newRow("all three, fixed") << all << true << false;
    }

    // What the window asks is what the manager lets the operator do: each box its function, a
    // fixed size no resize and nothing to maximise to, the title and border always.
    void hintsTakeEffect()
    {
        QFETCH(int, boxes);
        QFETCH(bool, fixed);
        QFETCH(bool, dialog);
        const auto has = [&](TitleBox b) { return (boxes & int(b)) != 0; };
        std::unique_ptr<QWidget> w(dialog ? new QDialog : new QWidget);
        w->resize(320, 200);
        if (fixed)
            w->setFixedSize(320, 200);
        platform::setTitleBarBoxes(w.get(), platform::TitleBoxes::fromInt(boxes));
        QVERIFY(showManaged(w.get()));

        const QVector<uint32_t> motif = m_x.cardinals(xid(w.get()), "_MOTIF_WM_HINTS");
        QCOMPARE(motif.size(), 5);
        const bool maximise = has(TitleBox::Maximize) && !fixed;
        uint32_t functions = kFuncMove, decorations = kDecorBorder | kDecorTitle;
        if (!fixed) {
            functions |= kFuncResize;
            decorations |= kDecorResizeH;
        }
        if (has(TitleBox::Minimize)) {
            functions |= kFuncMinimize;
            decorations |= kDecorMinimize;
        }
        if (maximise) {
            functions |= kFuncMaximize;
            decorations |= kDecorMaximize;
        }
        if (has(TitleBox::Close)) {
            functions |= kFuncClose;
            decorations |= kDecorMenu;
        }
        QCOMPARE(motif[0], kFunctionsGiven | kDecorationsGiven);
        QCOMPARE(motif[1], functions);
        QCOMPARE(motif[2], decorations);

        // ICCCM size hints: a fixed window's least and greatest sizes are its size.
        const QVector<uint32_t> size = m_x.cardinals(xid(w.get()), "WM_NORMAL_HINTS");
        QVERIFY(size.size() >= 9);
        constexpr uint32_t kMinSize = 16, kMaxSize = 32;
        const bool minMaxEqual = (size[0] & kMinSize) && (size[0] & kMaxSize) && size[5] == size[7] && size[6] == size[8];
        QCOMPARE(minMaxEqual, fixed);

        // openbox takes the size from the hints (its close, minimise and maximise it offers
        // whatever a window asks: managerActsAsTheBoxesSay).
        QTRY_VERIFY_WITH_TIMEOUT(allowed(w.get()).contains(QStringLiteral("_NET_WM_ACTION_MOVE")), testsupport::waitBoundMs(10000));
        QCOMPARE(allowed(w.get()).contains(QStringLiteral("_NET_WM_ACTION_RESIZE")), !fixed);
    }

    // The same boxes again change nothing, and other boxes are taken in place: the window is
    // mapped once and never withdrawn (a window manager may lose a window withdrawn and mapped
    // again at once), the native window is the same. Repeated: the fault is a race elsewhere.
    void shownOnceWhateverTheBoxesAfterwards()
    {
        for (int round = 0; round < 5; ++round) {
            QMainWindow frame;
            frame.resize(500, 300);
            gsbRemoveCloseMenu(&frame);
            const xcb_window_t id = xid(&frame);
            m_x.watch(id);
            QVERIFY(showManaged(&frame));
            gsbRemoveCloseMenu(&frame);
            platform::setTitleBarBoxes(&frame, TitleBox::Minimize | TitleBox::Maximize);
            QCoreApplication::processEvents();
            QCOMPARE(m_x.drain(id).unmaps, 0);

            // Another set of boxes on the shown window: the manager hears of it, the window stays.
            platform::setTitleBarBoxes(&frame, TitleBox::Maximize);
            QTRY_COMPARE(motifFunctions(&frame), kFuncMove | kFuncResize | kFuncMaximize);
            platform::setTitleBarBoxes(&frame, TitleBox::Maximize | TitleBox::Close);
            QTRY_COMPARE(motifFunctions(&frame), kFuncMove | kFuncResize | kFuncMaximize | kFuncClose);
            QCOMPARE(xid(&frame), id);
            QVERIFY(frame.isVisible());
            QCOMPARE(m_x.wmState(id), 1);
            const auto notices = m_x.drain(id);
            QCOMPARE(notices.maps, 1);
            QCOMPARE(notices.unmaps, 0);
            QCOMPARE(notices.destroys, 0);
        }
    }

    // The hints' atom is asked of the server once, not at every show.
    void hintsAtomAskedOnce()
    {
        atomQuestions().clear();
        for (int i = 0; i < 3; ++i) {
            QDialog d;
            platform::setTitleBarBoxes(&d, {});
            QVERIFY(showManaged(&d));
            d.hide();
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d, testsupport::waitBoundMs(5000)));
        }
        QVERIFY2(atomQuestions().value("_MOTIF_WM_HINTS") <= 1, qPrintable(QString::number(atomQuestions().value("_MOTIF_WM_HINTS"))));
    }

    // A close request sent straight to a window (as a task list does) is dropped where there is no
    // close box, and reaches the handler of a window that answers it itself.
    void closeFromOutside()
    {
        QDialog dialog;
        dialog.resize(300, 150);
        platform::setTitleBarBoxes(&dialog, {});
        QVERIFY(showManaged(&dialog));
        m_x.sendDelete(xid(&dialog));
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QVERIFY(dialog.isVisible());

        CloseCounter frame;
        frame.resize(300, 150);
        platform::letCloseRequestsThrough(&frame);
        gsbRemoveCloseMenu(&frame);
        QVERIFY(showManaged(&frame));
        QCOMPARE(motifFunctions(&frame) & kFuncClose, 0u);
        m_x.sendDelete(xid(&frame));
        QTRY_COMPARE(frame.closes, 1);
        QVERIFY(frame.isVisible());
    }

    void managerActsAsTheBoxesSay_data()
    {
        QTest::addColumn<int>("boxes");
        QTest::newRow("none") << 0;
        QTest::newRow("close") << int(TitleBox::Close);
        QTest::newRow("minimise") << int(TitleBox::Minimize);
    }

    // openbox closes and minimises any window through its own title bar (its buttons, Alt+F4):
    // what a window has no box for does not happen to it.
    void managerActsAsTheBoxesSay()
    {
        QFETCH(int, boxes);
        QWidget w;
        w.resize(300, 150);
        platform::setTitleBarBoxes(&w, platform::TitleBoxes::fromInt(boxes));
        QVERIFY(showManaged(&w));
        m_x.askManager(xid(&w), "WM_CHANGE_STATE", 3); // iconic
        if (boxes & int(TitleBox::Minimize)) {
            QTRY_COMPARE(m_x.wmState(xid(&w)), 3);
            return;
        }
        QTest::qWait(300); // the manager minimises it, the window comes back
        QTRY_VERIFY_WITH_TIMEOUT(m_x.wmState(xid(&w)) == 1 && !w.isMinimized(), testsupport::waitBoundMs(10000));
        m_x.askManager(xid(&w), "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME);
        if (boxes & int(TitleBox::Close)) {
            QTRY_VERIFY(!w.isVisible());
        } else {
            QTest::qWait(300);
            QVERIFY(w.isVisible());
        }
    }

    void boxNearEveryEdge_data()
    {
        QTest::addColumn<QString>("where"); // the owner's place on the screen
        for (const char *w : {"middle", "left", "right", "top", "bottom", "top left", "bottom right"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }

    // A box stands centred on its owner, or as near as the screen lets it, whole (with the frame
    // the manager gave it) within the screen; and stays so when its size changes once shown.
    void boxNearEveryEdge()
    {
        QFETCH(QString, where);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        owner.resize(260, 160);
        QPoint at(area.center() - QPoint(130, 80));
        if (where.contains(QLatin1String("left")))
            at.setX(area.left());
        if (where.contains(QLatin1String("right")))
            at.setX(area.right() - 300);
        if (where.contains(QLatin1String("top")))
            at.setY(area.top());
        if (where.contains(QLatin1String("bottom")))
            at.setY(area.bottom() - 220);
        owner.move(at);
        QVERIFY(showManaged(&owner));
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner, testsupport::waitBoundMs(5000)));

        const auto previous = mb::handler();
        platform::installQtMessageBoxes();
        // Lines enough to be taller than the room left above or below an owner at the edge.
        QStringList lines;
        for (int i = 0; i < 12; ++i)
            lines << QStringLiteral("開くことができない集計ファイルがあったため、別の名前で残して新しく作成しました。%1").arg(i);
        QString failure;
        const auto check = [&](QWidget *box, const QString &when) {
            // It settles once the window manager has framed it.
            const QPoint centre = m_x.frameRect(xid(&owner)).center();
            static_cast<void>(QTest::qWaitFor([&] { return m_x.misplaced(xid(box), centre).isEmpty(); }, testsupport::waitBoundMs(5000)));
            const QString wrong = m_x.misplaced(xid(box), centre);
            if (!wrong.isEmpty())
                failure += when + QStringLiteral(": ") + wrong;
        };
        QTimer::singleShot(0, [&] {
            auto *box = shownBox();
            if (!box) {
                failure = QStringLiteral("no box");
                return;
            }
            // The box is always answered: a check that fails is only told.
            if (!QTest::qWaitFor([&] { return m_x.wmState(xid(box)) == 1 && m_x.frameRect(xid(box)).isValid(); }, testsupport::waitBoundMs(20000)))
                failure += QStringLiteral("not managed; ");
            if (platform::ownerOf(box) != &owner)
                failure += QStringLiteral("not owned by the active window; ");
            // The manager keeps it over its owner: the box is no child of it.
            if (m_x.cardinals(xid(box), "WM_TRANSIENT_FOR").value(0) != xid(&owner))
                failure += QStringLiteral("not transient for its owner; ");
            check(box, QStringLiteral("shown"));
            // A longer text once shown: the box sizes itself again, and stands again.
            const int before = box->height();
            box->setText(box->text() + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
            if (!QTest::qWaitFor([&] { return box->height() > before + 100; }, testsupport::waitBoundMs(10000)))
                failure += QStringLiteral("not grown (%1 px); ").arg(box->height());
            QTest::qWait(50);
            check(box, QStringLiteral("resized"));
            box->accept();
        });
        mb::show(lines.mid(0, 3).join(QStringLiteral("\r\n")), mb::Exclamation, QStringLiteral("RUD-9286データ入力ソフト"));
        mb::setHandler(previous);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // While no window of the program is active (a dialog has just closed and the manager has not
    // activated the window below), a box and the progress window belong to the program's window and
    // stand on it, not on the middle of the screen.
    void ownerWhenNoWindowIsActive()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget frame;
        frame.resize(500, 400);
        frame.move(area.right() - 520, area.top() + 40);
        platform::setProgramWindow(&frame);
        QVERIFY(showManaged(&frame));
        QVERIFY(m_x.activateOtherClient());
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeWindow(), testsupport::waitBoundMs(10000));

        installProgressWindow();
        gsbShowProgress(11);
        frmProgress *progress = progressWindow();
        QVERIFY(progress);
        QCOMPARE(platform::ownerOf(progress), &frame);
        QTRY_VERIFY_WITH_TIMEOUT(m_x.wmState(xid(progress)) == 1, testsupport::waitBoundMs(20000));
        const QPoint onFrame = m_x.frameRect(xid(&frame)).center();
        QTRY_VERIFY2_WITH_TIMEOUT(m_x.misplaced(xid(progress), onFrame).isEmpty(), qPrintable(m_x.misplaced(xid(progress), onFrame)),
                                  testsupport::waitBoundMs(5000));
        gsbCloseProgress();
        QTRY_VERIFY(!QApplication::activeModalWidget() || !QApplication::activeModalWidget()->isVisible());

        QVERIFY(m_x.activateOtherClient());
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeWindow(), testsupport::waitBoundMs(10000));
        const auto previous = mb::handler();
        platform::installQtMessageBoxes();
        QWidget *owner = nullptr;
        QString wrong = QStringLiteral("no box");
        QTimer::singleShot(0, [&] {
            auto *box = shownBox();
            if (!box)
                return;
            owner = platform::ownerOf(box);
            const QPoint centre = m_x.frameRect(xid(&frame)).center();
            wrong = QTest::qWaitFor([&] { return m_x.wmState(xid(box)) == 1 && m_x.misplaced(xid(box), centre).isEmpty(); },
                                    testsupport::waitBoundMs(20000))
                        ? QString()
                        : m_x.misplaced(xid(box), centre) + QStringLiteral(" (WM_STATE %1)").arg(m_x.wmState(xid(box)));
            box->accept();
        });
        mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, QStringLiteral("RUD-9286データ入力ソフト"));
        mb::setHandler(previous);
        QCOMPARE(owner, &frame);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        platform::setProgramWindow(nullptr);
    }
};

X11TEST_MAIN(tst_WindowsX11)
#include "tst_WindowsX11.moc"
