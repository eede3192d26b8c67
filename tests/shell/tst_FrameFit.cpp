// The frame window on a 1280×1024 desktop: it opens within the desktop and large enough for every
// screen of the program, so that none is cut or scrolled.
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "devices/IVRListClass.h"
#include "screens/Screen.h"
#include "shell/ProgramScreens.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

// Checks one frame against the whole screen registry. main describes a virtual desktop to Qt's
// offscreen platform and then runs the test, which opens a single frame, switches it through each
// registered screen name and measures the screen against the scroll area's viewport. Screens that
// do not fit are gathered and reported together at the end.
class tst_FrameFit : public QObject {
    Q_OBJECT
private slots:
    void everyScreenFitsTheOpeningFrame();
};

void tst_FrameFit::everyScreenFitsTheOpeningFrame()
{
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // Proves that the desktop described in main took effect; on another size the measurements
    // below would mean nothing.
    QCOMPARE(desk.size(), QSize(1280, 1024));
    testsupport::TempAppDir app;
    testsupport::MsgBoxResponder boxes;
    resetGlobals();
    resetShellGlobals();
    gsWorkDatPath = app.file(QStringLiteral("Work.dat"));
    gsRegistDatPath = app.file(QStringLiteral("Regist.dat"));
    gfRightHontai = gfRightMonitor = gfRightModemonitor = gfRightShukei = gfRightPCside = gfRightMsg = gfRightCard = true;
    QVERIFY(gfnfCreateWorkDB());
    gclsIVRList = std::make_unique<IVRListClass>();
    shell::registerProgramScreens();

    auto frame = std::make_unique<shell::frmMDIParent>();
    frame->show();
    QCoreApplication::processEvents();
    // frameGeometry includes the window's decoration, if it has one, while the message gives the
    // inner size.
    QVERIFY2(desk.contains(frame->frameGeometry()), qPrintable(QStringLiteral("%1x%2").arg(frame->width()).arg(frame->height())));
    auto *scroll = frame->findChild<QScrollArea *>(QStringLiteral("MDIClientScroll"));
    QVERIFY(scroll);
    QStringList cut;
    for (const QString &name : screens::ScreenRegistry::names()) {
        // The top screen lets go of the working data; the editors need it.
        if (!QFile::exists(gsWorkDatPath))
            QVERIFY(gfnfCreateWorkDB());
        // The day schedules put their selector bar away when they are left.
        frame->picSelectPattern()->hide();
        frame->changeForm(name, nullptr);
        // Deferred deletes are sent by their own call, as the plain one leaves them queued outside
        // an event loop. The rounds repeat because handling one event may post another.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QWidget *s = frame->currentScreen();
        QVERIFY2(s, qPrintable(name));
        if (qEnvironmentVariableIsSet("RUD_SHOT_DIR"))
            frame->grab().save(testsupport::shotDir() + QStringLiteral("/framefit_%1.png").arg(name));
        // The screen's rectangle is taken in viewport coordinates. A screen of 1000x700 at the
        // origin of a 990x700 viewport reaches x 999 where 989 is the last, so it is cut even with
        // no scroll bar showing.
        if (scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible()
            || !scroll->viewport()->rect().contains(QRect(s->mapTo(scroll->viewport(), QPoint(0, 0)), s->size())))
            cut << QStringLiteral("%1 (%2x%3 in %4x%5)").arg(name).arg(s->width()).arg(s->height()).arg(scroll->viewport()->width()).arg(scroll->viewport()->height());
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    frame->changeForm(QStringLiteral("frmMain"), nullptr);
    frame->allowClose();
    frame.reset();
    // Objects the frame left for deferred deletion go while the device list still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gclsIVRList.reset();
}

int main(int argc, char *argv[])
{
    // A desktop of 1280×1024 whatever the machine's.
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/rud-desk-XXXXXX.json"));
    if (!config.open())
        return 1;
    config.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1280, "height": 1024,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // Qt opens the file by its name, so the text must have left the buffer before QApplication is
    // constructed and reads the platform setting.
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    tst_FrameFit t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_FrameFit.moc"
