#include "shell/ShellGlobals.h"
#include "shell/ShellStartupScreens.h"
#include "shell/frmMDIParent.h"
#include "shell/mdlMain.h"

#include "common/Globals.h"
#include "common/SoundModule.h"
#include "devices/IVRListClass.h"
#include "platform/Ini.h"
#include "platform/InstanceLock.h"
#include "support/CloseDialogHelper.h"
#include "support/OperatorRun.h"
#include "support/PickerResponder.h"
#include "support/TestSupport.h"
#include "support/WindowBoxes.h"
#include "shell/PasswordStore.h"
#include "platform/Fatal.h"
#include "DeviceSim.h"
#include "RefusedFileRead.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <QtTest>

// The program's start-up with its screens: the frame holds the top screen, the top screen's exit
// ends the program, Yes to the interrupted-edit question reaches the edit menu.
class tst_Program : public QObject {
    Q_OBJECT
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

    void startsToTheTopScreenAndEndsWithItsExitButton()
    {
        testsupport::TempAppDir app;
        testsupport::MsgBoxResponder boxes;
        shell::ShellStartupScreens screens;
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        QVERIFY(Main(screens));
        QVERIFY(boxes.asked().isEmpty());

        QWidget *frame = screens.frame();
        QVERIFY(frame);
        QCOMPARE(frame->objectName(), QStringLiteral("frmMDIParent"));
        QVERIFY(frame->isVisible());
        QVERIFY(!(frame->windowFlags() & Qt::WindowCloseButtonHint));
        QWidget *top = screens.frame()->currentScreen();
        QVERIFY(top);
        QCOMPARE(top->objectName(), QStringLiteral("frmMain"));
        auto *cmdExit = top->findChild<QToolButton *>(QStringLiteral("cmdExit"));
        QVERIFY(cmdExit);

        // New data leads to the edit menu; its Back returns to the top screen.
        QTest::mouseClick(top->findChild<QToolButton *>(QStringLiteral("cmdNew")), Qt::LeftButton);
        QCOMPARE(screens.frame()->currentFormName(), QStringLiteral("frmEditMenu"));
        QVERIFY(!frame->close()); // refused away from the top screen, with its message
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("トップ画面で終了して下さい。")});
        // The same for a close from outside the program, though the title bar has no close box.
        boxes.clear();
        QVERIFY(!testsupport::closeFromWindowManager(frame));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("トップ画面で終了して下さい。")});
        QTest::mouseClick(screens.frame()->currentScreen()->findChild<QToolButton *>(QStringLiteral("cmdBack")), Qt::LeftButton);
        QCOMPARE(screens.frame()->currentFormName(), QStringLiteral("frmMain"));
        top = screens.frame()->currentScreen();
        cmdExit = top->findChild<QToolButton *>(QStringLiteral("cmdExit"));
        boxes.clear();

        // The exit button: Work.dat gone, the device list released, the lock given back.
        QVERIFY(QFile::copy(app.file(QStringLiteral("Regist.dat")), app.file(QStringLiteral("Work.dat"))));
        QVERIFY(gclsIVRList);
        QTest::mouseClick(cmdExit, Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));
        QVERIFY(!gclsIVRList);
        QVERIFY(!appMutexHeld());
        QVERIFY(!platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
        QTRY_VERIFY(!screens.frame());
    }

    // A close from outside the program on the top screen ends it as the exit button does, also
    // after a refused file read left its working copy: the next start has nothing to resume.
    void aCloseFromOutsideOnTheTopScreenEndsTheProgram()
    {
        testsupport::TempAppDir app;
        testsupport::MsgBoxResponder boxes;
        testsupport::PickerResponder picker;
        {
            shell::ShellStartupScreens screens;
            QVERIFY(Main(screens));
            QPointer<QWidget> frame = screens.frame();
            const QString read = readARefusedFile(frame, app, picker, boxes);
            QVERIFY2(read.isEmpty(), qPrintable(read));
            QCOMPARE(screens.frame()->currentFormName(), QStringLiteral("frmMain"));

            QVERIFY(testsupport::closeFromWindowManager(frame));
            QVERIFY(boxes.asked().isEmpty());
            QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));
            QVERIFY(!gclsIVRList);
            QVERIFY(!appMutexHeld());
            QVERIFY(!platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
            QTRY_VERIFY(!frame);
        }
        shell::ShellStartupScreens screens;
        const QString next = startWithNothingToResume(screens, boxes);
        QVERIFY2(next.isEmpty(), qPrintable(next));
    }

    void yesToTheInterruptedEditReachesTheEditMenu()
    {
        testsupport::TempAppDir app;
        QVERIFY(QFile::copy(app.file(QStringLiteral("Regist.dat")), app.file(QStringLiteral("Work.dat"))));
        testsupport::MsgBoxResponder boxes;
        boxes.answer(6);
        shell::ShellStartupScreens screens;
        QVERIFY(Main(screens));
        QCOMPARE(boxes.asked().size(), 1);
        QCOMPARE(boxes.asked().at(0).style, 52);
        QWidget *screen = screens.frame() ? screens.frame()->currentScreen() : nullptr;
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
        shell::ShellStartupScreens screens;
        QVERIFY(Main(screens));
        QCOMPARE(screens.frame()->currentScreen()->objectName(), QStringLiteral("frmMain"));
        QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));
        QVERIFY(!gfDataChanged);
    }

    // An edit whose program was killed: the working data stays, and the next start offers to
    // resume it with the change still there and the data-changed flag set.
    void aKilledEditIsOfferedAtTheNextStart()
    {
        testsupport::TempAppDir app;
        testsupport::MsgBoxResponder boxes;
        {
            shell::ShellStartupScreens screens;
            QVERIFY(Main(screens));
            QTest::mouseClick(screens.frame()->currentScreen()->findChild<QToolButton *>(QStringLiteral("cmdNew")), Qt::LeftButton);
            auto *hold = screens.frame()->currentScreen()->findChild<QCheckBox *>(QStringLiteral("chkModeLimit_0"));
            QVERIFY(hold);
            QTest::mouseClick(hold, Qt::LeftButton, {}, QPoint(5, 5));
            QVERIFY(gfDataChanged);
            // What a killed process leaves behind: the working data, and no lock.
            gclsIVRList.reset();
            gsbReleaseAppMutex();
        }
        QVERIFY(QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));

        // The real program started on that folder, then killed while it asks.
        const QString program = QStringLiteral(RUD_APP_DIR_PATH "/RUD-9286PC");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUD9286_APP_PATH"), app.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(program, {});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")), testsupport::waitBoundMs(60000));
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        QVERIFY(QFileInfo::exists(app.file(QStringLiteral("Work.dat"))));

        resetGlobals();
        boxes.clear();
        boxes.answer(6);
        shell::ShellStartupScreens screens;
        QVERIFY(Main(screens));
        QCOMPARE(boxes.asked().size(), 1);
        QVERIFY(boxes.asked().at(0).text.startsWith(QStringLiteral("前回正常終了していない可能性があります。")));
        QCOMPARE(screens.frame()->currentFormName(), QStringLiteral("frmEditMenu"));
        QVERIFY(gfDataChanged);
        QVERIFY(screens.frame()->currentScreen()->findChild<QCheckBox *>(QStringLiteral("chkModeLimit_0"))->isChecked());
    }

    // With a master password the login comes first; キャンセル ends the program before the frame
    // window is shown. A system login then shows the top screen with that row's rights.
    void theLoginComesBeforeTheFrame()
    {
        testsupport::TempAppDir app;
        testsupport::MsgBoxResponder boxes;
        testsupport::FatalCatcher fatal;
        shell::passwords::setRounds(500);
        const QString master = QStringLiteral("Mst9"), system = QStringLiteral("Sys9");
        std::array<bool, shell::kRightCount> rights{false, true, false, true, false, true, false};
        QVERIFY(shell::PasswordStore::saveRow(shell::PW_MASTER, &master, false, nullptr));
        QVERIFY(shell::PasswordStore::saveRow(shell::PW_SYSTEM, &system, false, &rights));
        {
            shell::ShellStartupScreens screens;
            testsupport::CloseDialogHelper cancel(QStringLiteral("cmdExit"));
            bool ended = false;
            try {
                Main(screens);
            } catch (const platform::FatalExitCalled &) {
                ended = true;
            }
            QVERIFY(ended);
            QCOMPARE(cancel.dialogName(), QStringLiteral("frmLogin"));
            QVERIFY(!screens.frame() || !screens.frame()->isVisible());
            QVERIFY(!appMutexHeld());
        }
        resetGlobals();
        resetShellGlobals();
        shell::ShellStartupScreens screens;
        testsupport::CloseDialogHelper login(QStringLiteral("cmdOK"), [&](QWidget *dlg) {
            dlg->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(system);
        });
        QVERIFY(Main(screens));
        QCOMPARE(login.dialogName(), QStringLiteral("frmLogin"));
        QVERIFY(!gfMasterLogin);
        QWidget *top = screens.frame()->currentScreen();
        QCOMPARE(top->objectName(), QStringLiteral("frmMain"));
        QVERIFY(!top->findChild<QToolButton *>(QStringLiteral("cmdNew"))->isEnabled());
        QVERIFY(top->findChild<QToolButton *>(QStringLiteral("cmdMonitor"))->isEnabled());
        QVERIFY(boxes.asked().isEmpty());
    }

    // The person who looks after the program folder sets the full-rights password from standard
    // input; only its hash is stored, and it opens the program.
    void fullRightsPasswordFromStandardInput()
    {
        testsupport::TempAppDir app;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUD9286_APP_PATH"), app.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(RUD_APP_DIR_PATH "/RUD-9286PC"), {QStringLiteral("--set-full-rights-password")});
        QVERIFY(p.waitForStarted());
        p.write("Adm1n#\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString stored = platform::ini::read(app.file(QStringLiteral("PCSetting.ini")), QStringLiteral("Password"), QStringLiteral("FullRights"), {});
        QVERIFY(shell::passwords::isHash(stored));
        QVERIFY(!stored.contains(QStringLiteral("Adm1n#")));
        // New hashes take the rounds current guidance asks of PBKDF2-HMAC-SHA256.
        QCOMPARE(shell::passwords::storedRounds(stored), 600000);
        QCOMPARE(shell::PasswordStore::matchLogin(QStringLiteral("Adm1n#")), int(shell::PW_FULL_RIGHTS));
    }

    // A run whose input ends before any line (a script, /dev/null, a closed pipe) leaves the stored
    // password as it was, says so and fails; only an empty line typed removes it.
    void fullRightsPasswordKeptAtEndOfInput_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<bool>("fromNullDevice");
        QTest::addColumn<bool>("removed");
        QTest::newRow("input closed at once") << QByteArray() << false << false;
        QTest::newRow("/dev/null") << QByteArray() << true << false;
        QTest::newRow("an empty line") << QByteArray("\n") << false << true;
        QTest::newRow("an empty line ended CR LF") << QByteArray("\r\n") << false << true;
    }
    void fullRightsPasswordKeptAtEndOfInput()
    {
        QFETCH(QByteArray, typed);
        QFETCH(bool, fromNullDevice);
        QFETCH(bool, removed);
        testsupport::TempAppDir app;
        shell::passwords::setRounds(500);
        QVERIFY(shell::PasswordStore::setFullRightsPassword(QStringLiteral("Keep7")));
        const QString ini = app.file(QStringLiteral("PCSetting.ini"));
        const QString before = platform::ini::read(ini, QStringLiteral("Password"), QStringLiteral("FullRights"), {});
        QVERIFY(shell::passwords::isHash(before));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUD9286_APP_PATH"), app.path());
        p.setProcessEnvironment(env);
        if (fromNullDevice)
            p.setStandardInputFile(QProcess::nullDevice());
        p.start(QStringLiteral(RUD_APP_DIR_PATH "/RUD-9286PC"), {QStringLiteral("--set-full-rights-password")});
        QVERIFY(p.waitForStarted());
        if (!fromNullDevice) {
            p.write(typed);
            p.closeWriteChannel();
        }
        QVERIFY(p.waitForFinished(60000));
        const QByteArray said = p.readAllStandardError();
        const QString after = platform::ini::read(ini, QStringLiteral("Password"), QStringLiteral("FullRights"), {});
        if (removed) {
            QCOMPARE(p.exitCode(), 0);
            QVERIFY2(said.contains("removed"), said.constData());
            QVERIFY(!shell::passwords::isHash(after));
            QVERIFY(shell::PasswordStore::matchLogin(QStringLiteral("Keep7")) != int(shell::PW_FULL_RIGHTS));
        } else {
            QVERIFY2(p.exitCode() != 0, said.constData());
            QVERIFY2(!said.contains("removed") && !said.contains("stored") && said.contains("left as it was"), said.constData());
            QCOMPARE(after, before);
            QCOMPARE(shell::PasswordStore::matchLogin(QStringLiteral("Keep7")), int(shell::PW_FULL_RIGHTS));
        }
    }

    // The operator watches a device alarm on the monitor (the alarm sounds and the alarm list opens),
    // closes the list, goes back and ends the program with 終了: the process ends by itself with
    // 0 and nothing reported by the sanitizers. The sound's objects once outlived the application
    // and took the process down (or kept it spinning) after 終了.
    void theExitButtonEndsTheProgramAfterTheAlarmSounded()
    {
        testsupport::TempAppDir app;
        devicesim::DeviceSim device;
        device.info.alarm = 0x1;
        QVERIFY(device.listen());
        {
            IVRListClass list;
            QVERIFY(list.AddIVRInfo({0, QStringLiteral("001"), QStringLiteral("モニター見本"), 1, QStringLiteral("127.0.0.1"),
                                     int(device.port()), 0}));
        }
        const QString looked = app.file(QStringLiteral("looked"));
        const QStringList steps = {
            QStringLiteral("click frmMain/cmdMonitor"),
            QStringLiteral("click frmConnectIVR/cmdOK"),
            QStringLiteral("tab frmMonitor/tabMonitor/件数モニター"),
            QStringLiteral("wait frmAlarmList"),
            QStringLiteral("file ") + looked,
            QStringLiteral("click frmAlarmList/cmdClose"),
            QStringLiteral("click frmMonitor/cmdBack"),
            QStringLiteral("click frmMain/cmdExit"),
        };
        QByteArray log;
        QProcess p;
        p.setProcessEnvironment(testsupport::operatorEnvironment(app.path(), QStringLiteral("offscreen"), steps));
        connect(&p, &QProcess::readyReadStandardError, this, [&] { log += p.readAllStandardError(); });
        const auto stepDone = [&](int i) { return log.contains("operator: done " + QByteArray::number(i) + ' '); };
        p.start(QStringLiteral(RUD_APP_DIR_PATH "/RUD-9286PC"), {});
        QVERIFY(p.waitForStarted());
        const auto waitOrFail = [&](const std::function<bool()> &done) {
            return QTest::qWaitFor([&] { return done() || p.state() == QProcess::NotRunning; }, testsupport::waitBoundMs(60000))
                   && done();
        };
        QVERIFY2(waitOrFail([&] { return stepDone(3); }), log.constData());
        // The alarm is sounding: the sound module and the multimedia library are in the process.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains(common::SOUND_MODULE_FILE));
        QVERIFY(mapped.contains("libQt6Multimedia"));
        QFile(looked).open(QIODevice::WriteOnly);

        const bool ended = waitOrFail([&] { return p.state() == QProcess::NotRunning; });
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        log += p.readAllStandardError();
        QVERIFY2(ended, ("still running after 終了:\n" + log).constData());
        QVERIFY2(stepDone(int(steps.size()) - 1), log.constData());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                 (QByteArray("exit code ") + QByteArray::number(p.exitCode()) + ", status " + QByteArray::number(p.exitStatus()) + "\n" + log).constData());
        QVERIFY2(!log.contains("AddressSanitizer") && !log.contains("runtime error:"), log.constData());
        // What a machine with a sound server shows as a crash or a hang: the alarm's sound objects
        // still there when the application ends.
        QVERIFY2(!log.contains("alive at the application's end"), log.constData());
        QVERIFY(!platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
    }

    // The built program itself passes every check of a fresh program folder and reaches its
    // last start-up step (it says so in its start-up log); the device list file is made.
    void theProgramStartsInAFreshFolder()
    {
        const QString program = QStringLiteral(RUD_APP_DIR_PATH "/RUD-9286PC");
        QVERIFY(QFileInfo(program).isExecutable());
        testsupport::TempAppDir app;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUD9286_APP_PATH"), app.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("rud.shell.startup.debug=true"));
        p.setProcessEnvironment(env);
        QByteArray log;
        connect(&p, &QProcess::readyReadStandardError, this, [&] { log += p.readAllStandardError(); });
        p.start(program, {});
        QVERIFY(p.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("start-up done") || p.state() == QProcess::NotRunning, testsupport::waitBoundMs(60000));
        QCOMPARE(p.state(), QProcess::Running);
        // Printing, books and the LAN are loaded when first used, not at start-up.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        for (const char *library : {"libQt6PrintSupport", "libRUDPrint", "quazip", "libQt6Core5Compat", "libbz2", "libRUDZip",
                                    "libQt6Network", "libRUDNet"})
            QVERIFY2(!mapped.contains(library), library);
        QVERIFY(QFileInfo::exists(app.file(QStringLiteral("IVRList.dat"))));
        QVERIFY(platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
        // A copy started from another program folder meets the same lock.
        testsupport::TempAppDir other(false);
        QVERIFY(platform::InstanceLock::isHeld(QStringLiteral("RUD-9286PC")));
        QVERIFY(!platform::InstanceLock::acquire(QStringLiteral("RUD-9286PC")));
        p.kill();
        p.waitForFinished();
    }
};

QTEST_MAIN(tst_Program)
#include "tst_Program.moc"
