#include "shell/PlaceholderScreens.h"
#include "shell/mdlMain.h"

#include "common/Globals.h"
#include "devices/IVRListClass.h"
#include "platform/InstanceLock.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

// The program's start-up with its screens: the frame holds the top screen, the top screen's exit
// ends the program, Yes to the interrupted-edit question reaches the edit menu.
class tst_Program : public QObject {
    Q_OBJECT
private slots:
    void init() { resetGlobals(); }
    void cleanup()
    {
        gclsIVRList.reset();
        gsbReleaseAppMutex();
        resetGlobals();
    }

    void startsToTheTopScreenAndEndsWithItsExitButton()
    {
        testsupport::TempAppDir app;
        testsupport::MsgBoxResponder boxes;
        shell::placeholder::PlaceholderStartupScreens screens;
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        QVERIFY(Main(screens));
        QVERIFY(boxes.asked().isEmpty());

        QWidget *frame = screens.frame();
        QVERIFY(frame);
        QCOMPARE(frame->objectName(), QStringLiteral("frmMDIParent"));
        QVERIFY(frame->isVisible());
        QVERIFY(screens.frame()->closeMenuRemoved());
        QVERIFY(!(frame->windowFlags() & Qt::WindowCloseButtonHint));
        QWidget *top = screens.frame()->currentScreen();
        QVERIFY(top);
        QCOMPARE(top->objectName(), QStringLiteral("frmMain"));
        auto *cmdEnd = top->findChild<QPushButton *>(QStringLiteral("cmdEnd"));
        QVERIFY(cmdEnd);

        // The frame refuses to close by itself.
        QVERIFY(!frame->close());
        QVERIFY(frame->isVisible());

        // The exit button: Work.dat gone, the device list released, the lock given back.
        QVERIFY(QFile::copy(app.file(QStringLiteral("Regist.dat")), app.file(QStringLiteral("Work.dat"))));
        QVERIFY(gclsIVRList);
        QTest::mouseClick(cmdEnd, Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));
        QVERIFY(!gclsIVRList);
        QVERIFY(!appMutexHeld());
        QVERIFY(!platform::InstanceLock::isHeld(QStringLiteral("Global\\RUD-9286PC")));
        QTRY_VERIFY(!screens.frame());
    }

    void yesToTheInterruptedEditReachesTheEditMenu()
    {
        testsupport::TempAppDir app;
        QVERIFY(QFile::copy(app.file(QStringLiteral("Regist.dat")), app.file(QStringLiteral("Work.dat"))));
        testsupport::MsgBoxResponder boxes;
        boxes.answer(6);
        shell::placeholder::PlaceholderStartupScreens screens;
        QVERIFY(Main(screens));
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked().at(0).style, 52);
        QWidget *screen = screens.frame()->currentScreen();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QStringLiteral("frmEditMenu"));
        QVERIFY(gfDataChanged);
        QVERIFY(QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));
    }

    void noToTheInterruptedEditShowsTheTopScreenWhichDeletesWorkDat()
    {
        testsupport::TempAppDir app;
        QVERIFY(QFile::copy(app.file(QStringLiteral("Regist.dat")), app.file(QStringLiteral("Work.dat"))));
        testsupport::MsgBoxResponder boxes;
        boxes.answer(7);
        shell::placeholder::PlaceholderStartupScreens screens;
        QVERIFY(Main(screens));
        QCOMPARE(screens.frame()->currentScreen()->objectName(), QStringLiteral("frmMain"));
        QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));
        QVERIFY(!gfDataChanged);
    }

    // The built program itself passes every check of a fresh program folder and reaches its
    // last start-up step (the device list file appears).
    void theProgramStartsInAFreshFolder()
    {
        const QString program = QStringLiteral(RUD_APP_DIR_PATH "/RUD-9286PC");
        QVERIFY(QFileInfo(program).isExecutable());
        testsupport::TempAppDir app;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUD9286_APP_PATH"), app.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(app.file(QStringLiteral("IVRList.dat"))) || p.state() == QProcess::NotRunning, 60000);
        QCOMPARE(p.state(), QProcess::Running);
        QVERIFY(platform::InstanceLock::isHeld(QStringLiteral("Global\\RUD-9286PC")));
        p.kill();
        p.waitForFinished();
    }
};

QTEST_MAIN(tst_Program)
#include "tst_Program.moc"
