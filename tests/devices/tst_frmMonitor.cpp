// The line monitor end to end against the simulated device on the loopback address: connecting
// from the top screen, line states and counters, alarms with their sounds, the mode change, the
// settings window and the counter printout.
#include "devices/frmAlarmList.h"
#include "devices/frmChangeMode.h"
#include "devices/frmLineStateViews.h"
#include "devices/frmMonitor.h"
#include "devices/frmMonitorSetting.h"

#include "common/SpreadGrid.h"
#include "common/mdlIni.h"
#include "link/SocketControl.h"
#include "link/frmSocketState.h"
#include "platform/AppPath.h"
#include "print/ui/mdlPrintDialog.h"
#include "shell/ShellFixture.h"
#include "support/AwaitAnswer.h"
#include "support/PasteLimit.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"
#include "support/WindowBoxes.h"

#include "DeviceSim.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <functional>

using devices::frmMonitor;

namespace {

struct MonitorFixture : ShellFixture {
    MonitorFixture()
    {
        devices::registerMonitorScreens();
        // Direct and hold in use besides the selection and tree kinds of the default image.
        sim.image[0x043A + 3] = 1;
        sim.image[0x043A + 5] = 1;
        devicesim::fixBlockSums(sim.image);
        for (auto &r : sim.info.arrivalRank)
            r = 255;
        sim.listen();
        port = sim.port();
        shell::setConnectDialog([this](QWidget *, const QString &) {
            return std::optional<shell::ConnectTarget>(shell::ConnectTarget{QStringLiteral("127.0.0.1"), port, QStringLiteral("001")});
        });
    }
    ~MonitorFixture()
    {
        devices::frmAlarmList::unloadList();
        print::setPrintDialogHandler({});
    }

    frmMonitor *screen() const { return qobject_cast<frmMonitor *>(frame->currentScreen()); }
    frmMonitor *openFromTop()
    {
        showTop();
        QToolButton *b = find<QToolButton>("cmdMonitor");
        if (!b)
            return nullptr;
        b->click();
        if (frmMonitor *s = screen()) {
            s->handDriven();
            return s;
        }
        return nullptr;
    }
    // Pumps the sockets and ticks the link and the screens by hand until done (bounded).
    bool pumpUntil(const std::function<bool()> &done, int maxTicks = 1500)
    {
        return testsupport::pumpUntil(done, [this] { tick(); }, maxTicks);
    }
    void tick()
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        frmMonitor *s = screen();
        if (!s)
            return;
        // An awaited answer is given time to arrive before the reply time-out counts a tick.
        testsupport::awaitAnswer(s->sckLAN(), &lanlink::SocketControl::awaitingAnswer);
        s->sckLAN()->tick();
        if (screen() != s)
            return;
        s->tmrSockInfoTick();
        if (screen() != s)
            return;
        s->tmrIVRAnswerTick();
        if (auto *c = s->changeMode()) {
            c->handDriven();
            c->tmrSocketInfoTick();
        }
        if (auto *m = s->monitorSetting()) {
            m->handDriven();
            m->tmrSetPushTimerTick();
        }
    }
    bool standby()
    {
        return pumpUntil([this] { return screen() && screen()->monitorState() == devices::monitor::MONSTATE_STANDBY; });
    }
    QString text(const char *name) const
    {
        QLabel *l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    QString lastSound() const { return sound.played().isEmpty() ? QString() : sound.played().last(); }
    static void grab(QWidget *w, const char *name)
    {
        if (qEnvironmentVariableIsSet("MONITOR_GRAB"))
            w->grab().save(QStringLiteral("/tmp/%1.png").arg(QLatin1String(name)));
    }

    devicesim::DeviceSim sim;
    int port = 0;
    testsupport::SoundRecorder sound;
};

} // namespace

class tst_frmMonitor : public QObject {
    Q_OBJECT
private slots:
    void connectReachesStandbyAndShowsTheDevice();
    void linkFailuresReturnToTheTopScreen();
    void alarmsOpenTheListWithTheirSounds();
    void modeChangeDownloadsAndSends();
    void settingsAndClearSchedule();
    void overlongItemNamePasteIsRefusedAndTold();
    void counterPrintout();
    void lineViews();
    void debugModeShowsThePacketWindow();
    void frameClosedOverASubScreen_data();
    void frameClosedOverASubScreen();
};

void tst_frmMonitor::connectReachesStandbyAndShowsTheDevice()
{
    MonitorFixture f;
    f.sim.info.actMode = 49;
    f.sim.info.mainState = 0x01;
    f.sim.info.lineState[0] = 32;
    f.sim.info.lineState[1] = 16;
    f.sim.info.lineState[23] = 4;
    f.sim.info.arrivalRank[0] = 0;
    // counters[kind][line]: arrivals 5 + 3, answers 3, a longest wait of 3725 s.
    f.sim.info.counters[0][0] = 5;
    f.sim.info.counters[0][1] = 3;
    f.sim.info.counters[1][0] = 3;
    f.sim.info.counters[4][0] = 3725;
    frmMonitor *s = f.openFromTop();
    QVERIFY(s);
    // While connecting every button waits, Back included.
    QVERIFY(!f.find<QPushButton>("cmdBack")->isEnabled());
    QVERIFY(f.standby());
    QCOMPARE(f.text("lblIVRNo"), QStringLiteral("001"));
    QCOMPARE(f.text("lblActionMode"), QStringLiteral("ツリー転送2"));
    QCOMPARE(f.text("lblOutouModeTitle"), QStringLiteral("応答セット中"));
    QCOMPARE(f.text("lblTimerModeTitle"), QStringLiteral("タイマー解除中"));
    QCOMPARE(f.text("lblAllArrivalCount"), QStringLiteral("8 件"));
    QCOMPARE(f.text("lblAllAnswerCount"), QStringLiteral("3 件"));
    QCOMPARE(f.text("lblAnswerRate"), QStringLiteral("38 ％"));
    QCOMPARE(f.text("lblAllOffCount"), QStringLiteral("5 件"));
    QCOMPARE(f.text("lblMaxWaitTime"), QStringLiteral("1 時間 02 分 05 秒"));
    QVERIFY(!f.find<QLabel>("imgLineState_0")->pixmap().isNull());
    QVERIFY(f.find<QLabel>("imgLineState_4")->pixmap().isNull()); // line 5 reports 0: no picture
    QVERIFY(f.find<QPushButton>("cmdChangeMode")->isEnabled());
    QVERIFY(!f.find<QPushButton>("cmdPrint")->isVisible());
    // The oldest arrival blinks pink, the others keep the button face.
    s->tmrLineStatePassionTick();
    QCOMPARE(f.find<QLabel>("lblLineStateBack_0")->palette().color(QPalette::Window), QColor(0xFF, 0xC0, 0xC0));
    QVERIFY(f.find<QLabel>("lblLineStateBack_1")->palette().color(QPalette::Window) != QColor(0xFF, 0xC0, 0xC0));
    MonitorFixture::grab(s, "monitor_tab0");
    // The 24 line boxes: 4 rows of 6, each showing its whole caption above a 615-twips icon.
    QRect previous;
    for (int n = 0; n < 24; ++n) {
        const QByteArray at = "line " + QByteArray::number(n + 1);
        auto *back = f.find<QLabel>(qPrintable(QStringLiteral("lblLineStateBack_%1").arg(n)));
        auto *name = f.find<QLabel>(qPrintable(QStringLiteral("lblLineName_%1").arg(n)));
        auto *icon = f.find<QLabel>(qPrintable(QStringLiteral("imgLineState_%1").arg(n)));
        QVERIFY2(back && name && icon && back->isVisible() && name->isVisible() && icon->isVisible(), at);
        QCOMPARE(name->text(), QStringLiteral("回線%1").arg(n + 1));
        QVERIFY2(name->width() >= name->fontMetrics().horizontalAdvance(name->text()), at);
        QVERIFY2(name->height() >= name->fontMetrics().height(), at);
        QCOMPARE(icon->size(), QSize(41, 41));
        QVERIFY2(back->contentsRect().contains(name->geometry()), at);
        QVERIFY2(back->contentsRect().contains(icon->geometry()), at);
        QVERIFY2(!name->geometry().intersects(icon->geometry()), at);
        const QRect box = back->geometry();
        if (n % 6 == 0)
            QVERIFY2(n == 0 || box.top() > previous.bottom(), at);
        else
            QVERIFY2(box.top() == previous.top() && box.left() > previous.right(), at);
        previous = box;
    }

    f.find<QTabWidget>("tabMonitor")->setCurrentIndex(1);
    QVERIFY(f.find<QPushButton>("cmdPrint")->isVisible());
    QVERIFY(f.find<QPushButton>("cmdAlarm")->isEnabled());
    QVERIFY(!f.find<QPushButton>("cmdChangeMode")->isEnabled());
    MonitorFixture::grab(s, "monitor_tab1");

    f.find<QPushButton>("cmdBack")->click();
    QVERIFY(f.pumpUntil([&f] { return f.current() == QLatin1String("frmMain"); }));
    QVERIFY2(f.boxes.asked().isEmpty(), qPrintable(f.boxes.texts().join('|')));
}

void tst_frmMonitor::linkFailuresReturnToTheTopScreen()
{
    {
        MonitorFixture f;
        f.sim.info.ivrNo = "002";
        QVERIFY(f.openFromTop());
        QVERIFY(f.pumpUntil([&f] { return f.current() == QLatin1String("frmMain"); }));
        QCOMPARE(f.boxes.asked().size(), 1);
        QVERIFY(f.boxes.texts().first().startsWith(QStringLiteral("装置番号が一致しません")));
    }
    {
        MonitorFixture f;
        f.sim.close(); // nobody listens on the port any more
        QVERIFY(f.openFromTop());
        QVERIFY(f.pumpUntil([&f] { return f.current() == QLatin1String("frmMain"); }));
        QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("接続が拒否されました。")});
    }
}

void tst_frmMonitor::alarmsOpenTheListWithTheirSounds()
{
    MonitorFixture f;
    frmMonitor *s = f.openFromTop();
    QVERIFY(s && f.standby());
    // A waiting caller on line 7 loops the hold alarm.
    f.sim.info.lineState[6] = 52;
    QVERIFY(f.pumpUntil([&f] { return f.lastSound().endsWith(QStringLiteral("csalarm.wav")); }));
    // Bit 3 arrives: Alarm.wav, the list, the monitor disabled.
    f.sim.info.alarm = 4;
    QVERIFY(f.pumpUntil([] { return devices::frmAlarmList::isLoaded(); }));
    QVERIFY(f.lastSound().endsWith(QStringLiteral("Alarm.wav")));
    QVERIFY(!s->isEnabled());
    auto *list = devices::frmAlarmList::instance()->findChild<QListWidget *>(QStringLiteral("lvwAlarm"));
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("システムエラーが発生しました。"));
    MonitorFixture::grab(devices::frmAlarmList::instance(), "alarmlist");
    // Bit 17 besides: refreshed, two rows.
    f.sim.info.alarm = 4 | (1u << 16);
    QVERIFY(f.pumpUntil([list] { return list->count() == 2; }));
    QCOMPARE(devices::frmAlarmList::instance()->findChild<QLabel *>(QStringLiteral("lblAlarmNo"))->text(), QStringLiteral("04000100"));
    // All bits gone: the list closes, the monitor is usable, and the waiting caller's alarm sounds again.
    f.sim.info.alarm = 0;
    QVERIFY(f.pumpUntil([] { return !devices::frmAlarmList::isLoaded(); }));
    QVERIFY(s->isEnabled());
    QVERIFY(f.sound.playing());
    QVERIFY(f.lastSound().endsWith(QStringLiteral("csalarm.wav")));
    f.sim.info.lineState[6] = 1;
    QVERIFY(f.pumpUntil([&f] { return !f.sound.playing(); }));

    // A new alarm closes an open mode-change screen; closing the list gives the monitor back.
    f.find<QPushButton>("cmdChangeMode")->click();
    QVERIFY(s->changeMode());
    f.sim.info.alarm = 1u << 31;
    QVERIFY(f.pumpUntil([s] { return devices::frmAlarmList::isLoaded() && !s->changeMode(); }));
    devices::frmAlarmList::instance()->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    QVERIFY(s->isEnabled());
    QVERIFY(f.pumpUntil([s] { return s->monitorState() == devices::monitor::MONSTATE_STANDBY; }));
}

void tst_frmMonitor::modeChangeDownloadsAndSends()
{
    MonitorFixture f;
    frmMonitor *s = f.openFromTop();
    QVERIFY(s && f.standby());
    f.find<QPushButton>("cmdChangeMode")->click();
    devices::frmChangeMode *c = s->changeMode();
    QVERIFY(c);
    // The first opening fetches the registration data.
    QVERIFY(f.pumpUntil([&f, c, s] { return f.sim.receivedCount(0xA1) == 1 && !s->TourokuUpdated && c->lockState() == 0; }));
    auto *combo = c->findChild<QComboBox *>(QStringLiteral("cmbModeSelect"));
    QVERIFY(combo->findText(QStringLiteral("ダイレクト転送")) >= 0);
    MonitorFixture::grab(c, "changemode");
    // A grey channel cannot be chosen: the active row returns to the row of the opening.
    combo->setCurrentIndex(combo->findText(QStringLiteral("選択転送")));
    auto *outou = c->findChild<common_ui::SpreadGrid *>(QStringLiteral("ssOutou"));
    const int before = outou->activeRow();
    c->findChild<QToolButton *>(QStringLiteral("cmdOutou"))->click();
    QVERIFY(outou->isVisible());
    outou->setActiveCell(4, 1);
    QTest::keyClick(outou, Qt::Key_Return);
    QCOMPARE(outou->activeRow(), before);
    QVERIFY(!outou->isVisible());
    // セット on the direct kind sends 32.
    combo->setCurrentIndex(combo->findText(QStringLiteral("ダイレクト転送")));
    c->findChild<QPushButton *>(QStringLiteral("cmdSet"))->click();
    QVERIFY(f.pumpUntil([&f] { return f.sim.info.actMode == 32; }));
    QVERIFY(f.pumpUntil([c] { return c->findChild<QLabel *>(QStringLiteral("lblManualStatus"))->text() == QStringLiteral("ダイレクト転送"); }));
    QCOMPARE(devices::frmChangeMode::AnswerWaitFlag, 0);
    // Selection pattern 2 "休日" picked from the list with the mouse, then セット: the device takes it.
    combo->setCurrentIndex(combo->findText(QStringLiteral("選択転送")));
    auto *sentaku = c->findChild<common_ui::SpreadGrid *>(QStringLiteral("ssSentaku"));
    QTest::mouseClick(c->findChild<QToolButton *>(QStringLiteral("cmdSentaku")), Qt::LeftButton);
    QVERIFY(sentaku->isVisible());
    f.pumpUntil([] { return false; }, 5); // the refresh runs while the list is open
    const QPoint row2 = sentaku->visualRect(sentaku->model()->index(1, 1)).center();
    QTest::mouseClick(sentaku->viewport(), Qt::LeftButton, {}, row2);
    QVERIFY(!sentaku->isVisible());
    QCOMPARE(c->findChild<QLabel *>(QStringLiteral("lblSentaku"))->text(), QStringLiteral("休日"));
    f.pumpUntil([] { return false; }, 5);
    MonitorFixture::grab(c, "changemode_pattern2");
    QTest::mouseClick(c->findChild<QPushButton *>(QStringLiteral("cmdSet")), Qt::LeftButton);
    QVERIFY(f.pumpUntil([&f] { return f.sim.info.actMode == 2; }));
    QVERIFY(f.pumpUntil([c] { return c->findChild<QLabel *>(QStringLiteral("lblManualStatus"))->text() == QStringLiteral("選択転送2"); }));
    // The device's registration changes: fetched again.
    f.sim.info.fileUpdatedNo += 1;
    QVERIFY(f.pumpUntil([&f, c] { return f.sim.receivedCount(0xA1) == 2 && c->lockState() == 0; }));
    // Response set after the question.
    f.boxes.answer(6);
    c->findChild<QPushButton *>(QStringLiteral("cmdSetOutou"))->click();
    QVERIFY(f.pumpUntil([&f] { return (f.sim.info.mainState & 1) != 0; }));
    QVERIFY(f.boxes.texts().contains(QStringLiteral("応答セットしますか？")));
    // Left only by 閉じる.
    testsupport::pressEscape(c);
    QCOMPARE(s->changeMode(), c);
    QVERIFY(c->isVisible());
    c->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    QVERIFY(f.pumpUntil([s] { return !s->changeMode() && s->monitorState() == devices::monitor::MONSTATE_STANDBY; }));
}

// A display name longer than its box holds is refused whole when pasted, and told at the box, as
// at every length-limited box; six characters fit.
void tst_frmMonitor::overlongItemNamePasteIsRefusedAndTold()
{
    MonitorFixture f;
    frmMonitor *s = f.openFromTop();
    QVERIFY(s && f.standby());
    f.find<QTabWidget>("tabMonitor")->setCurrentIndex(1);
    f.find<QPushButton>("cmdAlarm")->click();
    devices::frmMonitorSetting *w = s->monitorSetting();
    QVERIFY(w);
    testsupport::pasteOverAndFit(w->findChild<QLineEdit *>(QStringLiteral("txtMonitorItem_0")), QStringLiteral("即時応答件数計"),
                                 QStringLiteral("即時応答件数"), testsupport::limitNoteChars(6));
    w->findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
    QVERIFY(f.pumpUntil([s] { return !s->monitorSetting() && s->monitorState() == devices::monitor::MONSTATE_STANDBY; }));
}

void tst_frmMonitor::settingsAndClearSchedule()
{
    MonitorFixture f;
    f.sim.info.clearInterval = 0;
    f.sim.info.clearDayly = {0x1A, 0x30}; // an hour that is no BCD
    frmMonitor *s = f.openFromTop();
    QVERIFY(s && f.standby());
    f.find<QTabWidget>("tabMonitor")->setCurrentIndex(1);
    f.find<QPushButton>("cmdAlarm")->click();
    devices::frmMonitorSetting *w = s->monitorSetting();
    QVERIFY(w);
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("txtDaylyHour"))->text(), QString());
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("txtDaylyMinute"))->text(), QStringLiteral("30"));
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("txtMonitorItem_0"))->text(), QStringLiteral("着信件数"));
    MonitorFixture::grab(w, "monitorsetting0");
    w->findChild<QTabWidget *>()->setCurrentIndex(1);
    MonitorFixture::grab(w, "monitorsetting1");
    w->findChild<QPushButton *>(QStringLiteral("cmdSetClearTime"))->click();
    QVERIFY(f.pumpUntil([&f] { return f.boxes.texts().contains(QStringLiteral("クリア日時をセットしました。")); }));
    QCOMPARE(f.sim.receivedCount(0x30), 1);
    QCOMPARE(f.sim.info.clearDayly[1], quint8(0x30));
    // A threshold and a condition stored on closing; the monitor takes them at once.
    auto *box = w->findChild<QLineEdit *>(QStringLiteral("txtAlarmCount_0"));
    box->setText(QStringLiteral("0002"));
    emit box->editingFinished();
    QCOMPARE(box->text(), QStringLiteral("2"));
    w->findChild<QComboBox *>(QStringLiteral("cmbZyouken_0"))->setCurrentIndex(0);
    // A fixed border; left only by 閉じる, which stores what was typed.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    testsupport::pressEscape(w);
    QCOMPARE(s->monitorSetting(), w);
    QVERIFY(w->isVisible());
    w->findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
    QVERIFY(f.pumpUntil([s] { return !s->monitorSetting() && s->monitorState() == devices::monitor::MONSTATE_STANDBY; }));
    QCOMPARE(gfnsReadIni(QStringLiteral("PCSetting.ini"), QStringLiteral("Monitor"), QStringLiteral("AlarmCount0"), QString()),
             QStringLiteral("2"));
    f.sim.info.counters[0][0] = 2;
    QVERIFY(f.pumpUntil([s] { return s->alarmOn()[0]; }));
}

void tst_frmMonitor::counterPrintout()
{
    MonitorFixture f;
    f.sim.info.counters[0][0] = 1234;
    f.sim.info.counters[1][0] = 1000;
    frmMonitor *s = f.openFromTop();
    QVERIFY(s && f.standby());
    f.find<QTabWidget>("tabMonitor")->setCurrentIndex(1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("monitor.pdf"));
    print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    f.find<QPushButton>("cmdPrint")->click();
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(s->monitorState(), devices::monitor::MONSTATE_STANDBY);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const char *t : {"件数モニター", "装置番号", "1,234 件", "81 %", "なし"})
        QVERIFY2(text.contains(QString::fromUtf8(t).normalized(QString::NormalizationForm_KC)), t);
    if (qEnvironmentVariableIsSet("MONITOR_GRAB"))
        QFile::copy(pdf, QStringLiteral("/tmp/monitor_print.pdf"));
}

void tst_frmMonitor::lineViews()
{
    MonitorFixture f;
    f.sim.info.lineState[0] = 32;
    f.sim.info.lineState[2] = 16;
    frmMonitor *s = f.openFromTop();
    QVERIFY(s && f.standby());
    // The full-screen view: the monitor hides, every line gets its big picture at the next refresh.
    f.find<QPushButton>("cmdLineState")->click();
    devices::frmLineStateOnly *v = s->lineStateOnly();
    QVERIFY(v);
    QVERIFY(!s->isVisible());
    s->tmrSockInfoTick();
    QVERIFY(!v->findChild<QLabel *>(QStringLiteral("imgLineState_2"))->pixmap().isNull());
    // A ringing line swaps its state icon and the grey blink icon; a talking line does not blink.
    s->tmrLineStatePassionTick();
    QVERIFY(v->blinkIconVisible(0, true));
    s->tmrLineStatePassionTick();
    QVERIFY(!v->blinkIconVisible(0, true));
    QVERIFY(!v->blinkIconVisible(2, true));
    MonitorFixture::grab(v, "lineonly");
    v->findChild<QPushButton *>(QStringLiteral("cmdBack"))->click();
    QVERIFY(f.pumpUntil([s] { return !s->lineStateOnly() && s->isVisible(); }));
    // The legend is one window, shown again in front.
    f.find<QPushButton>("cmdShowLineStateExplain")->click();
    devices::frmLineStateExplain *e = s->lineStateExplain();
    QVERIFY(e && e->isVisible());
    e->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
    QVERIFY(!e->isVisible());
    f.find<QPushButton>("cmdShowLineStateExplain")->click();
    QCOMPARE(s->lineStateExplain(), e);
    QVERIFY(e->isVisible());
    // A fixed border; left only by 閉じる.
    QCOMPARE(e->minimumSize(), e->maximumSize());
    testsupport::pressEscape(e);
    QVERIFY(e->isVisible());
    MonitorFixture::grab(e, "legend");
}

void tst_frmMonitor::debugModeShowsThePacketWindow()
{
    MonitorFixture f;
    gfDebugMode = true;
    const auto normal = qScopeGuard([] { gfDebugMode = false; });
    // A received registration image stays behind in debug mode.
    const QString received = platform::appFile(QStringLiteral("Work/Touroku.dat"));
    {
        QFile file(received);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("image");
    }
    frmMonitor *s = f.openFromTop();
    QVERIFY(s);
    QPointer<lanlink::frmSocketState> w = s->packetWindow();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->LAN(), s->sckLAN());
    QVERIFY(f.find<QLabel>("Label1")->isVisible());
    QVERIFY(f.standby());
    // The window follows the link's phases while the monitor is open.
    QVERIFY2(!w->logText().isEmpty(), "no status event reached the packet window");
    QCOMPARE(f.text("Label1"), QStringLiteral("Mode : DEFAULT"));
    MonitorFixture::grab(w, "monitor_packets");

    f.find<QPushButton>("cmdBack")->click();
    QVERIFY(f.pumpUntil([&f] { return f.current() == QLatin1String("frmMain"); }));
    // Hidden and unbound as the monitor unloads, released after it.
    MonitorFixture::settle();
    QVERIFY(!w || (!w->isVisible() && !w->LAN()));
    MonitorFixture::settle();
    QVERIFY(!w);
    QVERIFY(QFile::exists(received));
    QVERIFY2(f.boxes.asked().isEmpty(), qPrintable(f.boxes.texts().join('|')));
}

QTEST_MAIN(tst_frmMonitor)
#include "tst_frmMonitor.moc"

// The program ends (the frame goes) while a window of the monitor is open over it: both go quietly.
void tst_frmMonitor::frameClosedOverASubScreen_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("button");
    QTest::newRow("mode change") << 0 << QStringLiteral("cmdChangeMode");
    QTest::newRow("settings") << 1 << QStringLiteral("cmdAlarm");
    QTest::newRow("full-screen lines") << 0 << QStringLiteral("cmdLineState");
}

void tst_frmMonitor::frameClosedOverASubScreen()
{
    QFETCH(int, tab);
    QFETCH(QString, button);
    MonitorFixture f;
    QPointer<frmMonitor> s = f.openFromTop();
    QVERIFY(s && f.standby());
    f.find<QTabWidget>("tabMonitor")->setCurrentIndex(tab);
    f.find<QPushButton>(qPrintable(button))->click();
    QPointer<QDialog> sub;
    if (s->changeMode())
        sub = s->changeMode();
    else if (s->monitorSetting())
        sub = s->monitorSetting();
    else
        sub = s->lineStateOnly();
    QVERIFY(sub && sub->isVisible());
    f.closeFrame();
    QVERIFY(!s);
    QVERIFY(!sub);
    QVERIFY(!frmMonitor::instance());
}
