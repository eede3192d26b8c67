// The remote operation screen end to end against the simulated remote modem on the loopback
// address: controls, states, the job queue, the dialing block, and a write and read-back as a
// new user would do it from the edit menu.
#include "DeviceSim.h"
#include "ModemSim.h"
#include "cardlib/SRecordText.h"
#include "support/AwaitAnswer.h"
#include "support/FileSizeLimit.h"
#include "support/PasteLimit.h"
#include "support/PickerResponder.h"
#include "support/TestSupport.h"
#include "shell/ShellFixture.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "devices/remote/frmRemote.h"
#include "devices/remote/frmRemoteSetting.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "registration/TourokuClass.h"
#include "registration/ui/frmErrorList.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace remotelink;
using remotelink::ui::frmRemote;

namespace {

// Puts the remote screen in front of a simulated modem on this machine. A test types the
// connection, clicks as an operator would, and then drives everything by pumpUntil and tick, which
// stand where the control's own timer would run. Opening a screen with trigger alone leaves that
// timer on, so a test that talks to the modem goes through takeOver.
struct RemoteFixture : ShellFixture {
    RemoteFixture()
    {
        remotelink::ui::registerRemoteScreens();
        // The template's new data has findings; the consistency check has its own tests (tst_shell_writecheck).
        registration::ui::setRegistDataCheck([](QWidget *) { return true; });
        // The simulator listens first, so that the port handed to the screens on the next line is
        // the one it really holds. The open code set after it matches the default that
        // typeConnection keys; a test for a wrong code types another.
        sim.listen();
        remotelink::ui::setRemoteModemPort(sim.port());
        sim.openCode = QStringLiteral("1234");
    }
    // The port setting belongs to the process and not to the fixture, so it is put back to 0
    // before the simulator behind it is destroyed.
    ~RemoteFixture() { remotelink::ui::setRemoteModemPort(0); }

    // Null whenever another screen is current. tick relies on this to stop ticking once a job has
    // moved the frame to the edit menu or the top screen.
    frmRemote *screen() const { return qobject_cast<frmRemote *>(frame->currentScreen()); }
    // Opens the remote screen from the top screen's remote menu (service mode).
    frmRemote *openFromTop()
    {
        // The global is set before showTop, so the top screen is already in service mode when it
        // is built and its remote menu action is looked up.
        gfServiceMode = true;
        showTop();
        trigger("menuRemote_Remote");
        return takeOver();
    }
    // Goes from the top screen to the edit menu by its button (service mode): the data being edited is
    // the template's new data. True when the edit menu is shown.
    bool openEditMenu()
    {
        gfServiceMode = true;
        showTop();
        QTest::mouseClick(find<QToolButton>("cmdNew"), Qt::LeftButton);
        return current() == QStringLiteral("frmEditMenu");
    }
    // Returns null if the remote screen did not open, so callers check it with QVERIFY. Switching
    // off the control's own ticking makes a run depend on counted ticks instead of the clock.
    // Every newly opened screen needs this again, since it is done on the screen that is current
    // now.
    frmRemote *takeOver()
    {
        frmRemote *s = screen();
        if (s)
            s->sckRemote()->setEnabled(false); // ticked by hand below
        return s;
    }
    void trigger(const char *name)
    {
        // The action is looked up on the current screen, so the right screen must be shown first.
        // A missing action fails the test here, but QVERIFY returns from this helper alone and the
        // caller goes on; that is why callers check the screen they get next.
        QAction *a = frame->currentScreen()->findChild<QAction *>(QLatin1String(name));
        QVERIFY(a);
        a->trigger();
    }
    // Pumps the sockets and ticks the control and the display until done (bounded).
    bool pumpUntil(const std::function<bool()> &done, int maxTicks = 2000)
    {
        // One round of tick is made for each try, so maxTicks bounds the count of control ticks
        // and not a time. The result is false when the bound is reached, and a test can also use
        // that to show that something does not happen.
        return testsupport::pumpUntil(done, [this] { tick(); }, maxTicks);
    }
    // One step of the simulated time: sockets first, then the wait for an answer, then the
    // control, then the two display timers. Were the control ticked before its answer had a chance
    // to arrive, a slow machine would run into the reply time-out and fail tests that have nothing
    // to do with it.
    void tick()
    {
        // The control counts its reply time-out in ticks: an awaited answer is given time to arrive.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (frmRemote *s = screen())
            testsupport::awaitAnswer(s->sckRemote(), &remotelink::RemoteControl::awaitingReply);
        settle();
        // The screen is fetched anew because the events handled above may have replaced it; a
        // pointer taken at the start of the step could be stale.
        if (frmRemote *s = screen()) {
            s->sckRemote()->tick();
            // The control's tick can finish a job that changes the screen. The display timers are
            // then left alone, since s is no longer the current screen.
            if (screen() == s) {
                s->tmrRemoteInfoTick();
                s->tmrAnswerTick();
            }
        }
    }
    // Keys are sent instead of setting the text, so the boxes' key filters take part. Address and
    // number are cleared first because the screen loads the last ones stored; the code box is not,
    // because a freshly opened screen has it empty. On a screen that already holds a code, a
    // second call would add to it.
    void typeConnection(const QString &tel = QStringLiteral("0312345678"), const QString &code = QStringLiteral("1234"))
    {
        const char *octets[] = {"127", "0", "0", "1"};
        for (int k = 0; k < 4; ++k) {
            auto *box = find<QLineEdit>(QStringLiteral("txtIP_%1").arg(k).toLatin1().constData());
            box->clear();
            QTest::keyClicks(box, QLatin1String(octets[k]));
        }
        find<QLineEdit>("txtRemoteTEL")->clear();
        QTest::keyClicks(find<QLineEdit>("txtRemoteTEL"), tel);
        QTest::keyClicks(find<QLineEdit>("txtRemoteCode"), code);
    }
    bool connectNow()
    {
        QTest::mouseClick(find<QPushButton>("cmdConnect"), Qt::LeftButton);
        // The answering button is locked while offline and opens once the link is up and the first
        // information job is done, so it serves as the sign of a usable connection. It is looked
        // up in every round and tested for null, as the screen may change while waiting.
        return pumpUntil([this] { return find<QPushButton>("cmdOutouOn") && find<QPushButton>("cmdOutouOn")->isEnabled(); });
    }
    // The widget must exist on the current screen: the result of find is used without a check.
    bool enabled(const char *name) const { return find<QWidget>(name)->isEnabled(); }

    // As a member of the derived fixture it is destroyed before the base class and its frame
    // window.
    modemsim::ModemSim sim;
};

QByteArray readAll(const QString &path)
{
    // A file that is missing or cannot be opened gives the same empty array as an empty file.
    // Tests that compare contents before and after therefore check the file's existence
    // separately.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A registration image made from a fresh working database, as the device would hold it.
QByteArray templateImage(const QString &dir)
{
    // The conversion below reads the working database, so one is created first. Each failure on
    // the way returns an empty array, which the caller catches by checking for 65536 bytes.
    if (!gfnfCreateWorkDB())
        return {};
    TourokuClass t;
    const QString path = dir + QStringLiteral("/Work/template.dat");
    // The second argument is the device file name that a later read of this image is expected to
    // put into gsIVRFileName, here DEVICE01.
    if (!t.DB2FILE(path, QStringLiteral("DEVICE01"), QStringLiteral("tpl.ivd"), QStringLiteral("2026/01/01 09:00:00")).ok())
        return {};
    // The working database is removed again so that the test begins as on a PC where nothing is
    // being edited; otherwise a receive could not be shown to have created it. The image is read
    // into memory before its file goes too.
    QFile::remove(gsWorkDatPath);
    const QByteArray image = readAll(path);
    QFile::remove(path);
    return image;
}

} // namespace

// Each test function builds its own RemoteFixture, so no link, job or working data passes from one
// to the next. QtTest runs the slots in the order declared here and takes the rows of a test from
// the slot of the same name ending in _data.
class tst_frmRemote : public QObject {
    Q_OBJECT
private slots:
    void controlsOfTheScreen();
    void dialingBlockAndStoredSettings();
    void entryRules();
    void everyLimitedBoxRefusesAnOverlongPaste_data();
    void everyLimitedBoxRefusesAnOverlongPaste();
    void addressTypingMovesOn();
    void typingIntoFilledBoxesReplaces_data();
    void typingIntoFilledBoxesReplaces();
    void jobQueueOrderAndLimit();
    void informationFirstThenConnected();
    void writeAndReadBackFromTheEditMenu();
    void refusedWriteReportsNoSuccess();
    void receiveFromTheTopScreenMakesTheWorkingData();
    void resetAndProgramsAskAndFollowRights();
    void wrongOpenCodeEndsTheLink();
    void programWriteAsksAndSendsEveryBlock();
    void automaticConnectionPasses();
    void linkErrors();
    void automaticVersionUpPass();
    void preSendCheckAsksBeforeTheSend();
    void receiveOfTheModemsDefaultImage();
    void refusedReceiveNamesItsCause();
    void refusedReceiveKeepsTheWorkingData_data();
    void refusedReceiveKeepsTheWorkingData();
    void receiveOverDataThisPcCannotSetAside();
    void linkGoneWhileProgramQuestionIsOpen_data();
    void linkGoneWhileProgramQuestionIsOpen();
};

// Checks the offline state of a freshly opened screen: every control is there under its object
// name, the fixed texts are right, and the locks are those of a screen without a link. Other tests
// find controls by the same names, so a renamed one shows up here first.
void tst_frmRemote::controlsOfTheScreen()
{
    RemoteFixture f;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
    const char *buttons[] = {"cmdConnect", "cmdClose", "cmdTSend", "cmdTReceive", "cmdProgWrite", "cmdOutouOn", "cmdOutouOff",
                             "cmdTimerOn", "cmdTimerOff", "cmdIVRReset", "cmdErrorDetail", "cmdGetInfo", "cmdDetail",
                             "cmdRemoteUpdate", "cmdBack", "cmdAutoSendProgram", "cmdAutoReceive"};
    for (const char *b : buttons)
        QVERIFY2(f.find<QPushButton>(b), b);
    const char *frames[] = {"fraRemoteSetting", "fraWrite", "fraProgWrite", "fraActModeChange", "fraRemoteInfo", "fraIVRInfo", "fraMessageRecInfo"};
    for (const char *fr : frames)
        QVERIFY2(f.find<QGroupBox>(fr), fr);
    const char *labels[] = {"lblRemoteIP", "lblRemoteItem_18", "lblRemoteItem_16", "lblPCFileNameTitle", "lblPCFileName",
                            "lblIVRFileNameTitle", "Label1", "lblRemoteRQInfo", "lblRemoteErrInfo", "lblRemoteActModeInfo",
                            "lblRemotePageCount", "lblProgress", "lblRetryCount", "lblTotalRetryCount", "lblConnectionTime",
                            "lblIVRFileNameInfo", "lblMainVer", "lblLineVer", "lblRPVer", "lblMODEMVer", "lblOutouMode",
                            "lblTimerMode", "lblMessageCardExist", "lblTourokuVer", "lblAlarmInfoTitle", "lblAlarmInfo",
                            "lblChTitle_0", "lblChTitle_15", "lblMessageRecInfo_0", "lblMessageRecInfo_255"};
    for (const char *l : labels)
        QVERIFY2(f.find<QLabel>(l), l);
    for (int k = 0; k < 4; ++k)
        QVERIFY(f.find<QLineEdit>(QStringLiteral("txtIP_%1").arg(k).toLatin1().constData()));
    QVERIFY(f.find<QLineEdit>("txtRemoteTEL") && f.find<QLineEdit>("txtRemoteCode") && f.find<QLineEdit>("txtFileName"));
    QVERIFY(f.find<QProgressBar>("pgbRemote") && f.find<QPlainTextEdit>("txtPacket"));
    // Each of the 16 channel titles covers 16 channels: title k runs from 16k + 1 to 16k + 16, so
    // the last one, k = 15, reads 241-256. The value labels are numbered from 0, hence
    // lblMessageRecInfo_255 for the last channel.
    QCOMPARE(f.find<QLabel>("lblChTitle_15")->text(), QStringLiteral("241-256："));
    QCOMPARE(f.find<QLabel>("Label1")->text(), QStringLiteral("未接続"));
    QCOMPARE(f.find<QLabel>("lblRetryCount")->text(), QStringLiteral("0 / 5"));
    QVERIFY(f.find<QRadioButton>("optFileType_0")->isChecked());
    QCOMPARE(f.find<QRadioButton>("optFileType_2")->text(), QStringLiteral("装置 R/PProgram"));
    // Hidden at load: the alarm display and, outside debug mode, the test cycle buttons.
    QVERIFY(f.find<QPushButton>("cmdErrorDetail")->isHidden());
    QVERIFY(f.find<QLabel>("lblAlarmInfo")->isHidden());
    QVERIFY(f.find<QPushButton>("cmdAutoSendProgram")->isHidden());
    // Offline: entries, connect, detail, modem update and back open; commands locked; the write
    // needs the edit menu.
    for (const char *on : {"cmdConnect", "cmdDetail", "cmdRemoteUpdate", "cmdBack", "txtIP_0", "txtRemoteTEL", "txtRemoteCode"})
        QVERIFY2(f.enabled(on), on);
    // txtFileName and cmdTSend are locked here for two reasons, no link and no edit menu behind
    // the screen; the connected state opened from the top screen still keeps cmdTSend locked.
    for (const char *off : {"cmdClose", "cmdGetInfo", "cmdOutouOn", "cmdIVRReset", "cmdProgWrite", "cmdTReceive", "cmdTSend", "txtFileName"})
        QVERIFY2(!f.enabled(off), off);
    QCOMPARE(f.find<QLineEdit>("txtRemoteCode")->echoMode(), QLineEdit::Password);

    // Pictures for looking at by eye, made only when the variable names a folder. The screen is
    // opened a second time because the test cycle buttons are shown or hidden at load, after debug
    // mode has been switched on.
    if (!qEnvironmentVariableIsEmpty("RUD_GRAB")) {
        gfDebugMode = true;
        f.showTop();
        f.trigger("menuRemote_Remote");
        f.frame->resize(1010, 700);
        QApplication::processEvents();
        f.frame->grab().save(qEnvironmentVariable("RUD_GRAB") + QStringLiteral("/remote.png"));
        auto *dlg = f.screen()->settingDialog();
        dlg->show();
        QApplication::processEvents();
        dlg->grab().save(qEnvironmentVariable("RUD_GRAB") + QStringLiteral("/remote_setting.png"));
        dlg->hide();
    }
}

// Follows the values of the dial settings along their whole way: from the boxes into the block
// sent to the modem, into the settings file when the dialog closes, and back into the boxes at the
// next load. The open code is the exception and must not reach the file.
void tst_frmRemote::dialingBlockAndStoredSettings()
{
    RemoteFixture f;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    // No section "Remote": the initial values.
    const QByteArray initial = s->pfnsMakeRemoteProgram();
    const QByteArray expected = QByteArray::fromHex("01000119" "00bc3f00" "1e1e0101" "022d1400" "01000000");
    QCOMPARE(initial.left(20).toHex(), expected.toHex());
    QCOMPARE(static_cast<quint8>(initial[28]), quint8(63));
    // Thirty bytes before this point and 34 zeros after it fix the block at 64 bytes, since the
    // comparison covers the length too. The code and the number are still empty, so their places
    // are zero.
    QCOMPARE(initial.mid(30), QByteArray(34, '\0'));

    // The number holds a digit zero and all three signs, so each kind of dial character is packed
    // once. It also avoids the sequence 1234, which is searched for in the settings file further
    // down.
    f.typeConnection(QStringLiteral("0123*#P"), QStringLiteral("1234"));
    const QByteArray b = s->pfnsMakeRemoteProgram();
    // The code takes eight bytes from offset 20, one per digit, filled up with zeros: 1234 becomes
    // 01 02 03 04 00 00 00 00.
    QCOMPARE(b.mid(20, 8).toHex(), QByteArray::fromHex("0102030400000000").toHex());
    // The number starts at offset 30. Digits 1 to 3 keep their value, but 0 is sent as 0a, since
    // 00 marks an unused place; *, # and P follow as 0b, 0c and 0d.
    QCOMPARE(b.mid(30, 8).toHex(), QByteArray::fromHex("0a0102030b0c0d00").toHex());

    // The detail dialog: a spinner value of 7 packs as 4; closing stores every key but the code.
    auto *dlg = s->settingDialog();
    // Byte 8 carries half of the spinner's value. The initial 60 gives 1e, which is 30, as seen in
    // the block above; the odd value 7 gives 3.5 and goes out as 4, while the text box and the
    // settings file keep the 7.
    dlg->findChild<QSpinBox *>("udnFreeRange_3")->setValue(7);
    QCOMPARE(dlg->findChild<QLineEdit *>("txtBusyOnDelay")->text(), QStringLiteral("7"));
    QCOMPARE(static_cast<quint8>(s->pfnsMakeRemoteProgram()[8]), quint8(4));
    QTest::mouseClick(dlg->findChild<QPushButton *>("cmdClose"), Qt::LeftButton);
    QCOMPARE(gfnsReadIni(kSettingFile, "Remote", "BusyOnDelay", ""), QStringLiteral("7"));
    QCOMPARE(gfnsReadIni(kSettingFile, "Remote", "RemoteTEL", ""), QStringLiteral("0123*#P"));
    QCOMPARE(gfnsReadIni(kSettingFile, "Remote", "IPAddress", ""), QStringLiteral("127.0.0.1"));
    // The fallback passed here is not empty, so an empty result cannot be the fallback coming
    // back.
    QCOMPARE(gfnsReadIni(kSettingFile, "Remote", "RemoteCode", "unset"), QString());
    // The raw file is searched as well, so the code would be found under whatever key it had been
    // written.
    QVERIFY(!readAll(f.app->file(kSettingFile)).contains("1234"));

    // "初期値に戻す": No keeps, Yes resets the details but not the entries.
    f.boxes.answer(7);
    // The answer is set before the click because the question is asked and answered inside it. The
    // numbers are the message box results: 7 is No and 6 is Yes.
    QTest::mouseClick(dlg->findChild<QPushButton *>("cmdInitSetting"), Qt::LeftButton);
    QCOMPARE(dlg->findChild<QSpinBox *>("udnFreeRange_3")->value(), 7);
    f.boxes.answer(6);
    QTest::mouseClick(dlg->findChild<QPushButton *>("cmdInitSetting"), Qt::LeftButton);
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("全ての設定を初期値に戻しますか？"));
    QCOMPARE(dlg->findChild<QSpinBox *>("udnFreeRange_3")->value(), 60);
    QCOMPARE(f.find<QLineEdit>("txtRemoteTEL")->text(), QStringLiteral("0123*#P"));
    // A value box left with an unusable text returns to the spinner's value.
    auto *box = dlg->findChild<QLineEdit *>("txtVoiceFindTime");
    box->setText(QStringLiteral("999"));
    // The event is sent straight to the box, so the check works without an active window. 999
    // cannot stand in the box, and leaving it brings back the spinner's 90.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(box, &out);
    QCOMPARE(box->text(), QStringLiteral("90"));

    // Stored settings come back at the next load; the code does not.
    f.showTop();
    f.trigger("menuRemote_Remote");
    QCOMPARE(f.find<QLineEdit>("txtIP_3")->text(), QStringLiteral("1"));
    QCOMPARE(f.find<QLineEdit>("txtRemoteTEL")->text(), QStringLiteral("0123*#P"));
    QVERIFY(f.find<QLineEdit>("txtRemoteCode")->text().isEmpty());
}

// Goes from single keys to the check made on connecting. Keys are filtered as they arrive, the
// file name is filtered on its text, and the address and the number are judged as a whole only
// when the connect button is pressed.
void tst_frmRemote::entryRules()
{
    RemoteFixture f;
    QVERIFY(f.openFromTop());
    auto *tel = f.find<QLineEdit>("txtRemoteTEL");
    QTest::keyClicks(tel, QStringLiteral("03-p#x*"));
    // The hyphen and the x are dropped and the small p is turned into P, so seven keys leave five
    // characters.
    QCOMPARE(tel->text(), QStringLiteral("03P#*"));
    auto *code = f.find<QLineEdit>("txtRemoteCode");
    QTest::keyClicks(code, QStringLiteral("12*a3"));
    QCOMPARE(code->text(), QStringLiteral("123"));
    // A double click on this label lets the code box take * as well; just before it, the same key
    // was dropped from 12*a3.
    QTest::mouseDClick(f.find<QLabel>("lblRemoteItem_16"), Qt::LeftButton);
    QTest::keyClicks(code, QStringLiteral("*"));
    QCOMPARE(code->text(), QStringLiteral("123*"));
    // Masked; 表示 lets the operator read back what was keyed.
    QVERIFY(code->displayText() != code->text());
    auto *show = f.find<QCheckBox>("chkShowRemoteCode");
    QVERIFY(show && show->isVisible() && show->isEnabled());
    QCOMPARE(show->text(), QStringLiteral("表示"));
    // The click goes near the left edge, on the box and its text. A check box may be laid out
    // wider than what it draws, and a click in the middle could then miss it.
    QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(8, show->height() / 2));
    QCOMPARE(code->displayText(), QStringLiteral("123*"));
    QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(8, show->height() / 2));
    QVERIFY(code->displayText() != code->text());
    // The device file name keeps single-byte characters other than the twelve excluded ones.
    auto *name = f.find<QLineEdit>("txtFileName");
    // Text set by the program goes through this filter too, unlike a key filter. The colon, the
    // asterisk and the two full-width characters go; half-width katakana is one byte and stays.
    name->setText(QStringLiteral("ab:ｶﾅ全角c*d"));
    QCOMPARE(name->text(), QStringLiteral("abｶﾅcd"));
    // The check before connecting: the first faulty box, left to right.
    f.find<QLineEdit>("txtIP_0")->setText(QStringLiteral("10"));
    QTest::mouseClick(f.find<QPushButton>("cmdConnect"), Qt::LeftButton);
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("リモートモデムIPアドレスが入力されていません。"));
    // 256 is just above the range, while 0 and 255 beside it are its two ends, so the message can
    // only come from the second box.
    f.find<QLineEdit>("txtIP_1")->setText(QStringLiteral("256"));
    f.find<QLineEdit>("txtIP_2")->setText(QStringLiteral("0"));
    f.find<QLineEdit>("txtIP_3")->setText(QStringLiteral("255"));
    QTest::mouseClick(f.find<QPushButton>("cmdConnect"), Qt::LeftButton);
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("リモートモデムIPアドレスには0～255の数字を入力して下さい。"));
    f.find<QLineEdit>("txtIP_1")->setText(QStringLiteral("0"));
    tel->clear();
    QTest::mouseClick(f.find<QPushButton>("cmdConnect"), Qt::LeftButton);
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("リモート先電話番号が入力されていません。"));
    // None of the refused attempts has opened a connection.
    QCOMPARE(f.screen()->sckRemote()->Status(), 0);
}

// Typing an address into the first box: "." and the third digit move on. Focus moves only in an
// active window.
// Each length-limited box refuses a paste that does not fit, keeps its text and tells why; a paste
// that fits goes in.
void tst_frmRemote::everyLimitedBoxRefusesAnOverlongPaste_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("over");
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("dialSettings"); // a box of the dial settings window, else of the screen
    // In every row the long text is one character over the limit and the short one fills it
    // exactly, so a limit that is off by one either way fails. The expected notice is built from
    // the same limit.
    QTest::newRow("address part, 3 characters") << "txtIP_0" << "1921" << "192" << testsupport::limitNoteChars(3) << false;
    QTest::newRow("telephone, 20 characters") << "txtRemoteTEL" << "012345678901234567890" << "01234567890123456789"
                                              << testsupport::limitNoteChars(20) << false;
    QTest::newRow("open code, 8 characters") << "txtRemoteCode" << "123456789" << "12345678" << testsupport::limitNoteChars(8) << false;
    QTest::newRow("busy on delay, 3 characters") << "txtBusyOnDelay" << "1000" << "100" << testsupport::limitNoteChars(3) << true;
    QTest::newRow("voice find time, 3 characters") << "txtVoiceFindTime" << "1000" << "100" << testsupport::limitNoteChars(3) << true;
}

void tst_frmRemote::everyLimitedBoxRefusesAnOverlongPaste()
{
    QFETCH(QString, box);
    QFETCH(QString, over);
    QFETCH(QString, fit);
    QFETCH(QString, note);
    QFETCH(bool, dialSettings);
    RemoteFixture f;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    if (dialSettings) {
        // Declared after the fixture and the screen it is given, the dialog is destroyed first
        // when the function returns. It is built here on its own, apart from the one the screen
        // owns.
        remotelink::ui::frmRemoteSetting dialog(s);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, testsupport::waitBoundMs(5000)));
        testsupport::pasteOverAndFit(dialog.findChild<QLineEdit *>(box), over, fit, note);
        return;
    }
    // The key filters take only dial characters and drop Ctrl+V with every other key: Shift+Insert pastes.
    testsupport::pasteOverAndFit(f.find<QLineEdit>(box.toLatin1().constData()), over, fit, note, {}, Qt::SHIFT | Qt::Key_Insert);
}

void tst_frmRemote::addressTypingMovesOn()
{
    RemoteFixture f;
    QVERIFY(f.openFromTop());
    f.frame->activateWindow();
    QApplication::setActiveWindow(f.frame.get());
    if (!QTest::qWaitForWindowActive(f.frame.get(), testsupport::waitBoundMs(5000)))
        QSKIP("no active window on this platform: focus cannot move");
    // Each key goes to whichever box has the focus at that moment and not to a fixed one. That is
    // what makes the jump from box to box visible in the texts read at the end.
    auto typeAddress = [&](const QString &text) {
        for (int k = 0; k < 4; ++k)
            f.find<QLineEdit>(QStringLiteral("txtIP_%1").arg(k).toLatin1().constData())->clear();
        f.find<QLineEdit>("txtIP_0")->setFocus();
        for (QChar c : text)
            if (QWidget *w = QApplication::focusWidget())
                QTest::keyClick(w, c.toLatin1());
        QStringList got;
        for (int k = 0; k < 4; ++k)
            got << f.find<QLineEdit>(QStringLiteral("txtIP_%1").arg(k).toLatin1().constData())->text();
        return got;
    };
    QCOMPARE(typeAddress(QStringLiteral("10.1.2.3")), QStringList({"10", "1", "2", "3"}));
    // A typed point after three digits counts twice. 192 fills the first box and moves on; the
    // point then leaves the second box empty; 168 fills the third and moves to the last. There the
    // point has nowhere to go, so 1 and 5 both stay and give 15.
    QCOMPARE(typeAddress(QStringLiteral("192.168.1.5")), QStringList({"192", "", "168", "15"}));
}

void tst_frmRemote::typingIntoFilledBoxesReplaces_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("clicked") << true;
    QTest::newRow("tabbed") << false;
}

// The screen keeps the last address and number; entering a filled box selects its content, so
// typing replaces it. The address the way the operator types it: "1270.0.1" across the four boxes.
void tst_frmRemote::typingIntoFilledBoxesReplaces()
{
    QFETCH(bool, byMouse);
    RemoteFixture f;
    QVERIFY(f.openFromTop());
    f.frame->activateWindow();
    QApplication::setActiveWindow(f.frame.get());
    if (!QTest::qWaitForWindowActive(f.frame.get(), testsupport::waitBoundMs(5000)))
        QSKIP("no active window on this platform: focus cannot move");
    const QStringList last = {"192", "168", "10", "20"};
    auto box = [&](int k) { return f.find<QLineEdit>(QStringLiteral("txtIP_%1").arg(k).toLatin1().constData()); };
    // The boxes are filled as after a load of stored settings. All the old parts differ from the
    // address typed below, so any that is left over shows.
    for (int k = 0; k < 4; ++k)
        box(k)->setText(last[k]);
    auto *tel = f.find<QLineEdit>("txtRemoteTEL");
    tel->setText(QStringLiteral("0312345678"));
    // Waits until the whole text is selected, because the selection may follow the focus a little
    // later. The macro returns from the lambda alone, so a failure here is recorded while the
    // typing after it still runs.
    auto enter = [&](QLineEdit *w) {
        if (byMouse)
            QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
        else
            w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->hasFocus() && w->selectedText() == w->text());
    };
    auto type = [](const QString &text) {
        for (QChar c : text)
            if (QWidget *w = QApplication::focusWidget())
                QTest::keyClick(w, c.toLatin1());
    };
    enter(box(0));
    // The third digit of 127 moves to the second box, where 0 replaces the selected 168; the two
    // points then move on to the third and the last box. No point is typed after 127, as it would
    // skip a box.
    type(QStringLiteral("1270.0.1"));
    QStringList got;
    for (int k = 0; k < 4; ++k)
        got << box(k)->text();
    QCOMPARE(got, QStringList({"127", "0", "0", "1"}));
    enter(tel);
    type(QStringLiteral("0451112222"));
    QCOMPARE(tel->text(), QStringLiteral("0451112222"));
}

// Nothing is connected and nothing is ticked, so the jobs stay in the queue and can be compared.
// The first part tests the screen's way of queueing, the second the bare queue class and its
// limit.
void tst_frmRemote::jobQueueOrderAndLimit()
{
    RemoteFixture f;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    QVERIFY(s->queueJobs({RJOB_RESPONSE_ON, RJOB_DISCONNECT}));
    s->psbPushJobFirst(RJOB_GETINFO);
    // The queue gives its jobs as text: the information job, 1, was pushed last but stands in
    // front of 3 and 13.
    QCOMPARE(s->jobQueue().items(), QStringList({"1", "3", "13"}));
    // A waiting job is not queued again.
    QVERIFY(s->queueJobs({RJOB_RESPONSE_ON}));
    // The repeated request reports success although nothing was added, so a caller cannot tell
    // from the result that the job was already waiting.
    QCOMPARE(s->jobQueue().ItemCount(), 3);

    RemoteJobQueue q;
    // The values run from 1 to 13 and then start at 1 again, so the 32 entries hold repeats. The
    // bare queue takes them; leaving out a waiting job is the work of queueJobs.
    for (int i = 0; i < 32; ++i)
        QVERIFY(q.PushItem(1 + i % 13));
    // A full queue refuses at both ends and stays as it is: still 32 entries with the first one in
    // front.
    QVERIFY(!q.PushItem(2));
    QVERIFY(!q.pushFirst(2));
    QCOMPARE(q.ItemCount(), 32);
    QCOMPARE(q.PeekItem(), QStringLiteral("1"));
}

// One connection from dialing to hanging up, opened from the top screen: what goes over the link
// first, how the reported values reach the labels, which controls open, one mode change, and the
// offline state afterwards.
void tst_frmRemote::informationFirstThenConnected()
{
    RemoteFixture f;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    // Channels count from 1 in the modem's report and from 0 in the labels, so the message set for
    // channel 3 is expected in lblMessageRecInfo_2.
    f.sim.info.msgCh[3] = 1;
    f.sim.info.alarm = 1;
    f.typeConnection();
    QVERIFY(f.connectNow());
    // The connection request, then the device information before anything else.
    QList<quint8> order;
    // Messages 0x02 and 0xE0 are left out of the list; what remains must be exactly the connection
    // request and the information request.
    for (quint8 c : f.sim.received())
        if (c != 0x02 && c != 0xE0)
            order << c;
    QCOMPARE(order, QList<quint8>({0x01, 0x30}));
    // The same four bytes at offset 20 as in the test of the dialing block, this time as they
    // arrived at the modem.
    QCOMPARE(f.sim.lastProgram().mid(20, 4), QByteArray::fromHex("01020304"));
    QCOMPARE(f.find<QLabel>("Label1")->text(), QStringLiteral("待機中です"));
    QVERIFY(f.pumpUntil([&] { return f.find<QLabel>("lblMainVer")->text() == QStringLiteral("100"); }));
    QCOMPARE(f.find<QLabel>("lblRemoteActModeInfo")->text(), QStringLiteral("リモート通信中(4)"));
    QCOMPARE(f.find<QLabel>("lblRemoteErrInfo")->text(), QStringLiteral("エラーなし(0x0)"));
    // The remote modem's values are shown whole inside their frame, the longest state text too.
    auto *info = f.find<QGroupBox>("fraRemoteInfo");
    for (const char *name : {"Label1", "lblRemoteRQInfo", "lblRemoteErrInfo", "lblRemoteActModeInfo", "lblRemotePageCount"}) {
        auto *l = f.find<QLabel>(name);
        QVERIFY2(l->width() >= l->fontMetrics().horizontalAdvance(l->text()), name);
        QVERIFY2(l->geometry().right() < info->width() - 2, name);
    }
    auto *state = f.find<QLabel>("Label1");
    // The longest state text is not on the screen at this moment, so its width is measured with
    // the label's font against the room the label has.
    QVERIFY(state->width() >= state->fontMetrics().horizontalAdvance(QStringLiteral("モデムプログラムを送信中です")));
    QCOMPARE(f.find<QLabel>("lblMessageRecInfo_2")->text(), QStringLiteral("1"));
    QCOMPARE(f.find<QLabel>("lblAlarmInfo")->text(), QStringLiteral("01000000"));
    QVERIFY(!f.find<QPushButton>("cmdErrorDetail")->isHidden());
    QVERIFY(!f.find<QPlainTextEdit>("txtPacket")->toPlainText().isEmpty());
    if (!qEnvironmentVariableIsEmpty("RUD_GRAB")) {
        f.frame->resize(1010, 700);
        QApplication::processEvents();
        f.frame->grab().save(qEnvironmentVariable("RUD_GRAB") + QStringLiteral("/remote_connected.png"));
    }
    for (const char *on : {"cmdClose", "cmdGetInfo", "cmdOutouOn", "cmdIVRReset", "cmdProgWrite", "cmdTReceive", "cmdBack"})
        QVERIFY2(f.enabled(on), on);
    for (const char *off : {"cmdConnect", "cmdDetail", "cmdRemoteUpdate", "txtIP_0", "txtRemoteCode", "cmdTSend"})
        QVERIFY2(!f.enabled(off), off);

    // A mode change turns its mark red.
    QTest::mouseClick(f.find<QPushButton>("cmdOutouOn"), Qt::LeftButton);
    // Both conditions are needed: the device's state changes first, and the button opens again
    // only when the job is done and the display can have followed.
    QVERIFY(f.pumpUntil([&] { return f.sim.info.ivrState == 1 && f.enabled("cmdOutouOn"); }));
    QVERIFY(f.find<QLabel>("lblOutouMode")->styleSheet().contains(QStringLiteral("red")));

    // "切断": the link ends, the screen is offline.
    QTest::mouseClick(f.find<QPushButton>("cmdClose"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return s->sckRemote()->Status() == 0 && f.enabled("cmdConnect"); }));
    QCOMPARE(f.find<QLabel>("Label1")->text(), QStringLiteral("未接続"));
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
}

// The way of a new user: new data from the edit menu is written to the device and then read back
// over a second connection. The image is compared as sent, as held by the modem and as received,
// so a change on either way would show.
void tst_frmRemote::writeAndReadBackFromTheEditMenu()
{
    RemoteFixture f;
    // Takes the consistency check set by the fixture away again when the test ends, also when a
    // failed check leaves the function early.
    struct Reset {
        ~Reset() { registration::ui::setRegistDataCheck({}); }
    } reset;
    QVERIFY(f.openEditMenu());
    f.trigger("menuRemote_Remote");
    frmRemote *s = f.takeOver();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    QVERIFY(f.enabled("cmdTSend"));
    auto *name = f.find<QLineEdit>("txtFileName");
    name->clear();
    QTest::keyClicks(name, QStringLiteral("REMOTE01"));
    f.boxes.clear();
    QTest::mouseClick(f.find<QPushButton>("cmdTSend"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.current() == QStringLiteral("frmEditMenu"); }));
    QVERIFY(f.boxes.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")));
    // The image of 65536 bytes goes out in four 0xB0 messages, which makes 16384 bytes a message.
    QCOMPARE(f.sim.receivedCount(0xB0), 4);
    const QByteArray sent = readAll(f.app->file(QStringLiteral("Work/Touroku.dat")));
    QCOMPARE(sent.size(), 65536);
    QCOMPARE(f.sim.image, sent);
    QCOMPARE(gsIVRFileName, QStringLiteral("REMOTE01"));
    QVERIFY(!gfDataChanged);

    // Read it back.
    f.trigger("menuRemote_Remote");
    // The return to the edit menu ended the first screen, so the new one has to be taken over and
    // given its connection data again; the open code in particular was not kept.
    s = f.takeOver();
    f.typeConnection();
    QVERIFY(f.connectNow());
    QVERIFY(f.enabled("cmdTReceive"));
    // Cleared so that the name found after the read can only have come out of the received image.
    gsIVRFileName.clear();
    f.boxes.clear();
    QTest::mouseClick(f.find<QPushButton>("cmdTReceive"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.current() == QStringLiteral("frmEditMenu"); }));
    QVERIFY(f.boxes.texts().contains(QStringLiteral("登録データの読み込みが完了しました。")));
    QCOMPARE(readAll(f.app->file(QStringLiteral("Work/Touroku.dat"))), sent);
    QCOMPARE(gsIVRFileName, QStringLiteral("REMOTE01"));
}

// A write refused on its way must tell two things, that the data is not complete and why, must
// stay on the remote screen and must never show the success text.
void tst_frmRemote::refusedWriteReportsNoSuccess()
{
    RemoteFixture f;
    gfServiceMode = true;
    f.showTop();
    QTest::mouseClick(f.find<QToolButton>("cmdNew"), Qt::LeftButton);
    f.trigger("menuRemote_Remote");
    frmRemote *s = f.takeOver();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    // The modem refuses a 0xB0 message with the answer 0xF2, and the same number appears in
    // brackets in the text expected below.
    f.sim.addRule({0xB0, 2, modemsim::Fault::Refuse, 0xF2});
    QTest::keyClicks(f.find<QLineEdit>("txtFileName"), QStringLiteral("X"));
    f.boxes.clear();
    QTest::mouseClick(f.find<QPushButton>("cmdTSend"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.boxes.texts().contains(QStringLiteral("登録データの書き込みは完了していません。")); }));
    // The reason comes in a second box after the first, so a short further wait of 50 ticks is
    // allowed for it.
    QVERIFY(f.pumpUntil([&] { return f.boxes.texts().contains(QStringLiteral("その他のエラーです。(F2)")); }, 50));
    QVERIFY(!f.boxes.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")));
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
    // Blocks taken before the refusal do not count: the simulator has no image until a write is
    // complete.
    QVERIFY(f.sim.image.isEmpty());
}

void tst_frmRemote::receiveFromTheTopScreenMakesTheWorkingData()
{
    RemoteFixture f;
    // The image is made before the screen is opened, since making it creates and removes the
    // working database.
    f.sim.image = templateImage(f.app->path());
    QCOMPARE(f.sim.image.size(), 65536);
    QVERIFY(!f.workExists());
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    QTest::mouseClick(f.find<QPushButton>("cmdTReceive"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.current() == QStringLiteral("frmEditMenu"); }));
    QVERIFY(f.workExists());
    QCOMPARE(readAll(f.app->file(QStringLiteral("Work/Touroku.dat"))), f.sim.image);
    QCOMPARE(gsIVRFileName, QStringLiteral("DEVICE01"));
}

void tst_frmRemote::resetAndProgramsAskAndFollowRights()
{
    RemoteFixture f;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    // Reset: No leaves everything as it was.
    f.boxes.answer(7);
    QTest::mouseClick(f.find<QPushButton>("cmdIVRReset"), Qt::LeftButton);
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("装置をリセットします。よろしいですか？"));
    QCOMPARE(s->jobQueue().ItemCount(), 0);
    // The counts show that No stopped the request itself: nothing waits in the queue and no 0x24
    // has reached the modem.
    QCOMPARE(f.sim.receivedCount(0x24), 0);
    // Without the right to change the device, reset and program writing stay locked.
    gfRightHontai = false;
    // The right is looked at when the control state is set. After changing the global the same
    // state is applied again, otherwise the buttons would keep their old locks.
    s->psbSetControlState(RSCREEN_CONNECTED);
    QVERIFY(!f.enabled("cmdIVRReset"));
    QVERIFY(!f.enabled("cmdProgWrite"));
    QVERIFY(f.enabled("cmdOutouOn"));
    gfRightHontai = true;
    s->psbSetControlState(RSCREEN_CONNECTED);
    // Yes resets, disconnects and goes back.
    f.boxes.answer(6);
    QTest::mouseClick(f.find<QPushButton>("cmdIVRReset"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.current() == QStringLiteral("frmMain"); }));
    // One question answered with Yes gives exactly one reset, 0x24, and one disconnection, 0x0F.
    QCOMPARE(f.sim.receivedCount(0x24), 1);
    QCOMPARE(f.sim.receivedCount(0x0F), 1);
}

void tst_frmRemote::wrongOpenCodeEndsTheLink()
{
    RemoteFixture f;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection(QStringLiteral("0312345678"), QStringLiteral("9999"));
    QTest::mouseClick(f.find<QPushButton>("cmdConnect"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.boxes.texts().contains(QStringLiteral("通信に失敗しました。\r\nリモートコードNG")); }));
    // The result is kept in a variable so that the status, the received messages and the boxes can
    // be printed before QVERIFY leaves the function.
    const bool ended = f.pumpUntil([&] { return s->sckRemote()->Status() == 0 && f.enabled("cmdConnect"); });
    if (!ended)
        qWarning() << "status" << s->sckRemote()->Status() << f.sim.received() << f.boxes.texts();
    QVERIFY(ended);
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
}

// Four tries on one connection: a damaged file, a cancelled picker, a refused question and a full
// write. The first three must leave the queue or the line untouched, so the counts at the end
// belong to the last one alone.
void tst_frmRemote::programWriteAsksAndSendsEveryBlock()
{
    RemoteFixture f;
    testsupport::PickerResponder pickers;
    const std::vector<uint8_t> head = {1, 0, 0, 'Z', 'E', 'Z', '9', '2', '8', '6', '-', 'M', 'A', 'I', 'N'};
    // A small S-record file: a header record, two data records with 24-bit addresses 0x100 apart,
    // and the end record. The last byte of a record is its checksum, the complement of the sum of
    // the others: in the header 03 + 00 + 00 gives FC, in the end record 04 and zeros give FB.
    const std::string text = "S0030000FC\r\n" + s2(0xF90000, head) + s2(0xF90100, std::vector<uint8_t>(16, 0x55)) + "S804000000FB\r\n";
    const QString hex = f.app->file(QStringLiteral("main.hex"));
    QFile file(hex);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.c_str());
    file.close();
    // The same file with one byte of its third line changed: refused as damaged, naming the line.
    std::string damaged = text;
    // The first S2 record is the file's second line, so the search goes on two characters behind
    // it to find the third line. An S cannot occur within the hex digits.
    const size_t third = damaged.find("S2", damaged.find("S2") + 2);
    // Type, length and address take 2 + 2 + 6 characters, so position 12 is the first digit of the
    // second data byte: 55 becomes 45. It is still a hex digit, which leaves the checksum as the
    // one thing that is wrong.
    damaged[third + 12] = damaged[third + 12] == '5' ? '4' : '5';
    const QString broken = f.app->file(QStringLiteral("broken.hex"));
    QFile bad(broken);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(damaged.c_str());
    bad.close();
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    // The responder must have its answer before the click, as the picker opens inside it. When no
    // answer is left, the picker counts as cancelled, which the next click uses.
    pickers.answer(broken);
    QTest::mouseClick(f.find<QPushButton>("cmdProgWrite"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] {
        return f.boxes.texts().contains(QStringLiteral("Mainプログラムのファイルが壊れています。\r\n3行目のチェックサムが一致しません。"));
    }));
    QCOMPARE(s->jobQueue().ItemCount(), 0);
    // A cancelled picker queues nothing; a refused confirmation neither.
    QTest::mouseClick(f.find<QPushButton>("cmdProgWrite"), Qt::LeftButton);
    QCOMPARE(pickers.asked().last().title, QStringLiteral("書き込むMainプログラムのファイルを指定してください"));
    QCOMPARE(s->jobQueue().ItemCount(), 0);
    pickers.answer(hex);
    f.boxes.answer(7);
    QTest::mouseClick(f.find<QPushButton>("cmdProgWrite"), Qt::LeftButton);
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("Mainプログラムを装置に書き込みます。よろしいですか？"));
    QCOMPARE(f.sim.receivedCount(0xC0), 0);
    pickers.answer(hex);
    f.boxes.answer(6);
    QTest::mouseClick(f.find<QPushButton>("cmdProgWrite"), Qt::LeftButton);
    // The button is awaited along with the size, so the job is over before the counters and labels
    // are read.
    QVERIFY(f.pumpUntil([&] { return f.sim.mainProgram.size() == 196608 && f.enabled("cmdProgWrite"); }));
    // The few records in the file do not shorten the transfer: the whole area of 196608 bytes is
    // sent. In 12 blocks that is 16384 bytes each, and as 384 pages it is 512 bytes a page.
    QCOMPARE(f.sim.receivedCount(0xD0), 12);
    QCOMPARE(f.sim.mainProgram, readAll(f.app->file(QStringLiteral("Work/Prg.bin"))));
    QCOMPARE(f.find<QLabel>("lblRemotePageCount")->text(), QStringLiteral("384 / 384"));
    QCOMPARE(f.find<QLabel>("lblProgress")->text(), QStringLiteral("(100 %)"));
    // The written program sends the screen back once the link has ended.
    QTest::mouseClick(f.find<QPushButton>("cmdClose"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.current() == QStringLiteral("frmMain"); }));
}

void tst_frmRemote::automaticConnectionPasses()
{
    RemoteFixture f;
    // Set before the screen opens, because the button for the automatic passes stays hidden
    // otherwise.
    gfDebugMode = true;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    auto *cmd = f.find<QPushButton>("cmdAutoReceive");
    QVERIFY(!cmd->isHidden());
    f.typeConnection();
    QTest::mouseClick(cmd, Qt::LeftButton);
    QCOMPARE(cmd->text(), QStringLiteral("自動接続終了"));
    // Each pass: connect, fetch the device information, disconnect; then the next pass.
    QVERIFY(f.pumpUntil([&] { return f.sim.receivedCount(0x0F) >= 2; }));
    // The same button ends the passes; its text tells which of the two a click will do.
    QTest::mouseClick(cmd, Qt::LeftButton);
    QCOMPARE(cmd->text(), QStringLiteral("自動接続開始"));
    // Connection, information, disconnection, in that order, in every pass.
    QList<quint8> order;
    for (quint8 c : f.sim.received())
        if (c == 0x01 || c == 0x30 || c == 0x0F)
            order << c;
    // Only the first two passes are compared, as a third may have begun before the button was
    // clicked.
    QCOMPARE(order.mid(0, 6), QList<quint8>({0x01, 0x30, 0x0F, 0x01, 0x30, 0x0F}));
    QVERIFY(f.boxes.texts().isEmpty());
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
}

// Separates a link that ends on request from one that breaks. Both leave the screen offline and
// ready to connect again, but only the second may show a box.
void tst_frmRemote::linkErrors()
{
    RemoteFixture f;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    // A time-out after "切断" is the end the operator asked for: no message.
    f.sim.addRule({0x0F, 0, modemsim::Fault::Silent});
    f.boxes.clear();
    QTest::mouseClick(f.find<QPushButton>("cmdClose"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return s->sckRemote()->Status() == 0 && f.enabled("cmdConnect"); }));
    QVERIFY(f.boxes.texts().isEmpty());
    // Any other link error is reported and leaves the screen offline with nothing queued.
    QVERIFY(f.connectNow());
    // The answer to the mode change now arrives with a wrong sum. The entries are still in their
    // boxes from the first connection, so connecting again needed no typing.
    f.sim.addRule({0x20, 0, modemsim::Fault::BadSum});
    QTest::mouseClick(f.find<QPushButton>("cmdOutouOn"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.boxes.texts().contains(QStringLiteral("受信したデータが異常です。")); }));
    QVERIFY(f.pumpUntil([&] { return s->sckRemote()->Status() == 0 && f.enabled("cmdConnect"); }));
    QCOMPARE(f.find<QLabel>("Label1")->text(), QStringLiteral("未接続"));
    QCOMPARE(s->jobQueue().ItemCount(), 0);
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
}

void tst_frmRemote::automaticVersionUpPass()
{
    RemoteFixture f;
    gfDebugMode = true;
    // One program file of the automatic pass: its name in the work folder, the address of its
    // first record and the identification text placed there.
    struct Program {
        const char *file;
        uint32_t first;
        const char *ident;
    };
    const Program programs[] = {{"Main_Ver100.hex", 0xF90000, "ZEZ9286-MAIN"}, {"LINE_VER100.hex", 0x0E8000, "ZEZ9286-LINE"},
                                {"RP_VER100.hex", 0xFB0000, "ZEZ9286-RP"}};
    // The files lie in the work folder under their fixed names, since this pass opens no picker.
    // Each holds three leading bytes and the identification in one data record; the file is
    // closed, and so fully written, when its object goes out of scope at the end of the round.
    for (const Program &p : programs) {
        std::vector<uint8_t> head = {1, 0, 0};
        for (const char *c = p.ident; *c; ++c)
            head.push_back(static_cast<uint8_t>(*c));
        const std::string text = "S0030000FC\r\n" + s2(p.first, head) + "S804000000FB\r\n";
        QFile file(f.app->file(QStringLiteral("Work/") + QLatin1String(p.file)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
    }
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection();
    // Switched on while offline it connects at once, then writes Main, Line and R/P and disconnects,
    // and starts over; no question is asked and the screen stays.
    QTest::mouseClick(f.find<QPushButton>("cmdAutoSendProgram"), Qt::LeftButton);
    QCOMPARE(f.find<QPushButton>("cmdAutoSendProgram")->text(), QStringLiteral("オートバージョンアップ終了"));
    // The second connection request proves that a whole pass is over. Three programs are sent
    // before it, so twice the usual number of ticks is allowed.
    QVERIFY(f.pumpUntil([&] { return f.sim.receivedCount(0x01) >= 2; }, 4000));
    QTest::mouseClick(f.find<QPushButton>("cmdAutoSendProgram"), Qt::LeftButton);
    QList<quint8> order;
    for (quint8 c : f.sim.received())
        if (c == 0x01 || c == 0x30 || c == 0x0F || (c >= 0xC0 && c <= 0xC2))
            order << c;
    QCOMPARE(order.mid(0, 7), QList<quint8>({0x01, 0x30, 0xC0, 0xC1, 0xC2, 0x0F, 0x01}));
    // Each program has its own full size whatever its file holds: 12, 5 and 8 blocks of 16384
    // bytes for Main, Line and R/P.
    QCOMPARE(f.sim.mainProgram.size(), 196608);
    QCOMPARE(f.sim.lineProgram.size(), 81920);
    QCOMPARE(f.sim.rpProgram.size(), 131072);
    QVERIFY(f.boxes.texts().isEmpty());
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
}

// The checks of the image against what the modem reports of the device run before every send:
// a device on the annual timer while the data has none asks; No sends nothing, the link stays.
void tst_frmRemote::preSendCheckAsksBeforeTheSend()
{
    RemoteFixture f;
    gfServiceMode = true;
    f.showTop();
    QTest::mouseClick(f.find<QToolButton>("cmdNew"), Qt::LeftButton);
    // Data without the annual timer, against a device answering by it.
    {
        // The database is opened in a block of its own, so this connection is closed before the
        // remote screen builds its image from the same file.
        auto work = platform::Database::open(platform::appFile(QStringLiteral("Work.dat")), gfnsDbPassword());
        QVERIFY(work && work->execute(QStringLiteral("UPDATE tblModeUse SET fldTimerUse = 0")));
    }
    f.trigger("menuRemote_Remote");
    frmRemote *s = f.takeOver();
    QVERIFY(s);
    f.sim.info.ivrState = 0x03; // response mode, timer mode
    f.typeConnection();
    QVERIFY(f.connectNow());
    QTest::keyClicks(f.find<QLineEdit>("txtFileName"), QStringLiteral("X"));
    f.boxes.clear();
    f.boxes.answer(7);
    QTest::mouseClick(f.find<QPushButton>("cmdTSend"), Qt::LeftButton);
    // Also ends if the screen is left, which would be the wrong outcome. The comparison after it
    // then names the screen at once, without running through all the ticks.
    QVERIFY(f.pumpUntil(
        [&] { return f.current() != QStringLiteral("frmRemote") || (!f.boxes.texts().isEmpty() && f.enabled("cmdTSend")); }));
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
    QVERIFY2(!f.boxes.texts().isEmpty() && f.boxes.texts().constFirst().startsWith(QStringLiteral("年間タイマーが選択されていません。")),
             qPrintable(f.boxes.texts().join('|')));
    QCOMPARE(f.sim.receivedCount(0xA0), 0);
    QCOMPARE(s->jobQueue().ItemCount(), 0);
    // After No the operator still has the link, so the same connection serves for the second try
    // with Yes.
    QVERIFY(s->sckRemote()->Status() != 0);

    // Yes sends all the same.
    f.boxes.clear();
    f.boxes.answer(6);
    QTest::mouseClick(f.find<QPushButton>("cmdTSend"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.current() == QStringLiteral("frmEditMenu"); }));
    QCOMPARE(f.sim.receivedCount(0xB0), 4);
    QVERIFY(f.boxes.texts().contains(QStringLiteral("登録データの書き込みが完了しました。")));
}

// The modem's own default image (as its program serves it) reads into new working data.
void tst_frmRemote::receiveOfTheModemsDefaultImage()
{
    RemoteFixture f;
    f.sim.image = devicesim::defaultImage();
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    QTest::mouseClick(f.find<QPushButton>("cmdTReceive"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return f.current() == QStringLiteral("frmEditMenu"); }));
    // The whole list is compared, so any further box, such as a warning about the image, would
    // fail the test.
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("登録データの読み込みが完了しました。")});
    QCOMPARE(gsIVRFileName, QStringLiteral("SIMULATOR"));
}

// A refused image names its cause under the usual text; the old working data is kept.
void tst_frmRemote::refusedReceiveNamesItsCause()
{
    RemoteFixture f;
    QByteArray image = devicesim::defaultImage();
    image[0xA718] = char(0xFF); // line 1 connection kind
    // The sums are worked out again after the change. Without this the image would be refused for
    // its sum, and the check of the single value, FF shown as 255, would not be reached.
    devicesim::fixBlockSums(image);
    f.sim.image = image;
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    QTest::mouseClick(f.find<QPushButton>("cmdTReceive"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return !f.boxes.texts().isEmpty(); }));
    QCOMPARE(f.boxes.texts().constFirst(),
             QStringLiteral("受信したデータが異常です。\r\n\r\n原因：回線1の「接続種別（Ｌ１,Ｌ２）」に使えない値（255）が入っています。"));
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
}

void tst_frmRemote::refusedReceiveKeepsTheWorkingData_data()
{
    QTest::addColumn<bool>("fromEdit");
    QTest::addColumn<bool>("badSum");
    QTest::newRow("from the top screen: none made") << false << false;
    QTest::newRow("from the edit menu: the data being edited") << true << false;
    QTest::newRow("from the edit menu, a block sum wrong") << true << true;
}

void tst_frmRemote::refusedReceiveKeepsTheWorkingData()
{
    QFETCH(bool, fromEdit);
    QFETCH(bool, badSum);
    RemoteFixture f;
    QByteArray image = devicesim::defaultImage();
    image[0xA718] = char(0xFF); // line 1 connection kind
    devicesim::fixBlockSums(image);
    // Changing a byte after the sums were set right makes one of them wrong; an exclusive or with
    // a value other than zero is certain to change it.
    if (badSum)
        image[100] = char(image.at(100) ^ 0x5A);
    f.sim.image = image;
    if (fromEdit) {
        QVERIFY(f.openEditMenu());
        // A name that is in no image, so it shows whether the refused receive has touched the
        // global.
        gsIVRFileName = QStringLiteral("EDITED");
    } else {
        gfServiceMode = true;
        f.showTop();
    }
    f.trigger("menuRemote_Remote");
    QVERIFY(f.takeOver());
    const QString work = f.app->file(QStringLiteral("Work.dat"));
    // The starting point of the two cases: working data exists only when the screen was opened
    // from the edit menu. The same comparison after the refusal shows that none was made and none
    // was removed.
    QCOMPARE(f.workExists(), fromEdit);
    const QByteArray before = readAll(work);
    f.typeConnection();
    QVERIFY(f.connectNow());
    f.boxes.clear();
    QTest::mouseClick(f.find<QPushButton>("cmdTReceive"), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&] { return !f.boxes.texts().isEmpty(); }));
    QVERIFY(f.boxes.texts().constFirst().startsWith(QStringLiteral("受信したデータが異常です。")));
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
    QCOMPARE(f.workExists(), fromEdit);
    // Without working data both sides are empty, and the existence check above carries the case;
    // with it, the database must be the same byte for byte.
    QCOMPARE(readAll(work), before);
    QVERIFY(!QFile::exists(f.app->file(QStringLiteral("Work/Touroku.dat"))));
    QCOMPARE(gsIVRFileName, fromEdit ? QStringLiteral("EDITED") : QString());
}

// From the edit menu, with a disk that takes no copy of the data being edited: the operator learns
// which file of this PC could not be written; the data being edited stays as it was.
void tst_frmRemote::receiveOverDataThisPcCannotSetAside()
{
    RemoteFixture f;
    f.sim.image = devicesim::defaultImage();
    QVERIFY(f.openEditMenu());
    gsIVRFileName = QStringLiteral("EDITED");
    f.trigger("menuRemote_Remote");
    QVERIFY(f.takeOver());
    const QString work = f.app->file(QStringLiteral("Work.dat"));
    const QByteArray before = readAll(work);
    // The received image (64 KiB) is still written under the limit below.
    QVERIFY(before.size() / 2 > f.sim.image.size());
    f.typeConnection();
    QVERIFY(f.connectNow());
    f.boxes.clear();
    {
        // The limit is half the size of the working data, so its copy with the ending .keep cannot
        // be completed while the smaller image still can. It holds for this block only, and the
        // files are read again without it.
        FileSizeLimit full(before.size() / 2);
        QTest::mouseClick(f.find<QPushButton>("cmdTReceive"), Qt::LeftButton);
        QVERIFY(f.pumpUntil([&] { return !f.boxes.texts().isEmpty(); }));
    }
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("このPCのファイル %1 に書き込めませんでした。\r\n"
                                                         "ディスクの空き容量が足りないか、フォルダーに書き込みできない状態です。\r\n"
                                                         "登録データは変更していません。")
                                              .arg(work + QStringLiteral(".keep"))});
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
    QCOMPARE(readAll(work), before);
    QVERIFY(!QFile::exists(work + QStringLiteral(".keep")));
    // The received image that did not become the working data is not left behind.
    QVERIFY(!QFile::exists(f.app->file(QStringLiteral("Work/Touroku.dat"))));
    QCOMPARE(gsIVRFileName, QStringLiteral("EDITED"));
}

void tst_frmRemote::linkGoneWhileProgramQuestionIsOpen_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("told");
    QTest::newRow("modem drops") << true << QStringLiteral("接続先から接続が切断されました。");
    QTest::newRow("modem falls silent") << false << QStringLiteral("接続できません。");
}

// The link ends while the question before 装置VerUp is open: the question is taken away first and
// one box tells what happened; nothing dials again and nothing is sent.
void tst_frmRemote::linkGoneWhileProgramQuestionIsOpen()
{
    QFETCH(bool, dropped);
    QFETCH(QString, told);
    RemoteFixture f;
    testsupport::PickerResponder pickers;
    const std::vector<uint8_t> head = {1, 0, 0, 'Z', 'E', 'Z', '9', '2', '8', '6', '-', 'M', 'A', 'I', 'N'};
    const std::string text = "S0030000FC\r\n" + s2(0xF90000, head) + "S804000000FB\r\n";
    const QString hex = f.app->file(QStringLiteral("main.hex"));
    QFile file(hex);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.c_str());
    file.close();
    frmRemote *s = f.openFromTop();
    QVERIFY(s);
    f.typeConnection();
    QVERIFY(f.connectNow());
    // Taken as the starting count, so that a dial made after the link is gone can be told from the
    // connection just set up.
    const int connections = f.sim.connectionCount();
    // The fixture's own handler is kept for two uses: the new one passes every other box on to it,
    // and it is put back at the end.
    const platform::msgbox::Handler answers = platform::msgbox::handler();
    QStringList asked;
    // Shares the flag of the open question, so it can still be read after the request itself is
    // gone. It is null until the question has been asked.
    std::shared_ptr<const bool> questionWithdrawn;
    QList<bool> questionGoneWhenAsked;
    // The box is open while the link's events go on: the link ends meanwhile, then Yes.
    platform::msgbox::setHandler([&](const platform::msgbox::Request &r) {
        asked << r.text;
        // Notes for every box whether the question had been taken back by then. The first entry is
        // the question itself and must be false; the second is the report of the lost link and
        // must be true, which proves the order.
        questionGoneWhenAsked << (questionWithdrawn && *questionWithdrawn);
        if (r.text.endsWith(QStringLiteral("よろしいですか？"))) {
            questionWithdrawn = r.withdrawn;
            if (dropped)
                f.sim.dropAll();
            else
                f.sim.addRule({0x02, 0, modemsim::Fault::Silent, 0xF2, 3, -1});
            // The link is driven on from inside the open question, as the event loop of a real box
            // would do. The report of the lost link is therefore asked while this call is still
            // running, and the Yes returned afterwards comes too late to start the write.
            f.pumpUntil([&] { return s->sckRemote()->Status() == 0; });
            return int(platform::msgbox::IdYes);
        }
        return answers(r);
    });
    // The handler set above refers to local variables. This object is declared after them and so
    // destroyed before them, which puts the old handler back in time, also when a check fails
    // early.
    struct Restore {
        platform::msgbox::Handler h;
        ~Restore() { platform::msgbox::setHandler(h); }
    } restore{answers};
    pickers.answer(hex);
    QTest::mouseClick(f.find<QPushButton>("cmdProgWrite"), Qt::LeftButton);
    // Time for a dial or a second box, had either come.
    QVERIFY(!f.pumpUntil([&] { return asked.size() > 2 || f.sim.connectionCount() > connections; }, 100));
    // Exactly two boxes in this order: the question, then the one text that fits how the link
    // ended.
    QCOMPARE(asked, QStringList({QStringLiteral("Mainプログラムを装置に書き込みます。よろしいですか？"), told}));
    QCOMPARE(questionGoneWhenAsked, QList<bool>({false, true}));
    QCOMPARE(s->sckRemote()->Status(), 0);
    QCOMPARE(f.sim.connectionCount(), connections);
    QCOMPARE(s->jobQueue().ItemCount(), 0);
    QCOMPARE(f.sim.receivedCount(0xC0), 0);
    QCOMPARE(f.current(), QStringLiteral("frmRemote"));
}

// Supplies main with a QApplication, which the widgets need. As the test class is declared in a
// source file, its moc output has to be included after it.
QTEST_MAIN(tst_frmRemote)
#include "tst_frmRemote.moc"
