// The collector's main window and its debug window, offscreen, with a recorded tray.
#include "collector/frmAutoMain.h"
#include "collector/mdlMainModule.h"
#include "link/frmSocketState.h"
#include "common/Globals.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlIni.h"
#include "devices/IVRListClass.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "common/mdlAuto.h"
#include "support/TestSupport.h"
#include "support/WindowBoxes.h"

using namespace collector;

namespace {

// Whether the recorded desktop has a notification area.
bool g_trayAvailable = true;

struct RecordedTray final : TrayBackend {
    bool shown = false;
    QString toolTip;
    QStringList messages;
    bool available() const override { return g_trayAvailable; }
    void show(const QIcon &, const QString &tip) override
    {
        shown = true;
        toolTip = tip;
    }
    void hide() override { shown = false; }
    void setToolTip(const QString &tip) override { toolTip = tip; }
    void showMessage(const QString &title, const QString &text, int) override { messages << title + QLatin1Char('|') + text; }
};

RecordedTray *g_tray = nullptr;

} // namespace

class tst_frmAutoMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controlsAndRows();
    void aGivenUpRowSaysAFileWaitsWhole();
    void trayShowsAndHidesTheWindow();
    void startsBehindTheTrayOrShown();
    void debugKeysAndSocketWindow();
    void closingCleansUp();
    void socketStateTexts();

private:
    std::unique_ptr<testsupport::TempAppDir> m_app;
    std::unique_ptr<testsupport::MsgBoxResponder> m_boxes;
    std::unique_ptr<IVRListClass> m_list;
    std::unique_ptr<frmAutoMain> m_win;
};

void tst_frmAutoMain::init()
{
    m_app = std::make_unique<testsupport::TempAppDir>(false);
    m_boxes = std::make_unique<testsupport::MsgBoxResponder>();
    QDir().mkpath(m_app->file(QStringLiteral("save")));
    gfnfWriteIni(kSettingFile, "Syukei", "SavePath", m_app->file(QStringLiteral("save")));
    gfnfWriteIni(kSettingFile, "Auto", "UnitTime", "1");
    gfnfWriteIni(kSettingFile, "Auto", "DaylyHour", "2");
    {
        IVRListClass list;
        list.AddIVRInfo({0, QStringLiteral("001"), QStringLiteral("本社"), 1, QStringLiteral("127.0.0.1"), 9, 1});
        list.AddIVRInfo({0, QStringLiteral("002"), QString(), 1, QStringLiteral("10.0.0.2"), 60060, 1});
        list.AddIVRInfo({0, QStringLiteral("003"), QStringLiteral("倉庫"), 1, QStringLiteral("10.0.0.3"), 60060, 0});
    }
    m_list = std::make_unique<IVRListClass>(IVRListClass::Program::Collector);
    setTrayBackendFactory([] {
        auto t = std::make_unique<RecordedTray>();
        g_tray = t.get();
        return t;
    });
    gfDebugMode = false;
    QVERIFY(!gfnfCreateAutoMutexes());
    m_win = std::make_unique<frmAutoMain>();
    QVERIFY(m_win->Load(*m_list));
    m_win->tmrNowTime().stop();
    m_win->tmrMakeTotal().stop();
    m_win->tmrDeleteBalloon().stop();
}

void tst_frmAutoMain::cleanup()
{
    m_win.reset();
    gsbReleaseAutoMutexes();
    setTrayBackendFactory({});
    g_trayAvailable = true;
    m_list.reset();
    m_app.reset();
    gfDebugMode = false;
}

void tst_frmAutoMain::controlsAndRows()
{
    frmAutoMain &w = *m_win;
    QCOMPARE(w.windowTitle(), QStringLiteral("RUD-9286 自動集計"));
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    auto *grid = w.findChild<common_ui::SpreadGrid *>("ssIVRList");
    QVERIFY(grid);
    QCOMPARE(grid->text(0, 3), QStringLiteral("ステータス"));
    QVERIFY(grid->isColHidden(4) && grid->isColHidden(5) && grid->isColHidden(8));
    QCOMPARE(grid->text(1, 2), QStringLiteral("本社"));
    QCOMPARE(grid->text(2, 2), QStringLiteral("10.0.0.2")); // the address stands in for an empty name
    QCOMPARE(grid->text(3, 1), QString()); // a device without automatic collection takes no row
    QCOMPARE(w.findChild<QLabel *>("lblLog")->text(), QStringLiteral("動作ログ"));
    QCOMPARE(w.findChild<QLabel *>("lblNextTotalTimeTitle")->text(), QStringLiteral("次回集計日時"));
    QVERIFY(w.findChild<QLabel *>("lblNextTotalTime")->text().endsWith(QStringLiteral(" 2:00")));
    QVERIFY(w.findChild<QPlainTextEdit *>("txtLog")->isReadOnly());
    auto *combo = w.findChild<QComboBox *>("cmbIVRState");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QStringLiteral("001:本社"));
    QVERIFY(combo->isHidden() && w.findChild<QLineEdit *>("Text1")->isHidden() && w.findChild<QLabel *>("lblIVRStateTitle")->isHidden());
    QCOMPARE(w.findChild<QLineEdit *>("Text2")->text(), QStringLiteral("31"));
    QCOMPARE(w.tmrDeleteBalloon().interval(), 500);

    // A failure in red, with the log line in the box.
    const QDateTime fixed(QDate(2026, 12, 14), QTime(10, 0));
    platform::setClock([fixed] { return fixed; });
    w.run().onStatusChanged(0, 240, 0, 10061);
    w.run().tickNowTime();
    platform::setClock(nullptr);
    QCOMPARE(grid->text(1, 3), QStringLiteral("リトライ待ち中です。(00:10)"));
    QCOMPARE(grid->shownForeColor(1, 3), QColor(255, 0, 0));
    QVERIFY(w.findChild<QPlainTextEdit *>("txtLog")->toPlainText().contains(QStringLiteral("装置番号001：接続が拒否されました。")));
    if (qEnvironmentVariableIsSet("RUD_GRAB")) {
        w.show();
        w.grab().save(QStringLiteral("/tmp/frmAutoMain.png"));
    }
}

// A device given up while a raw file it left undecided waits in Work/Auto for the tally menu: its
// row says both, in red, the failure on a line of its own, and shows every line whole.
void tst_frmAutoMain::aGivenUpRowSaysAFileWaitsWhole()
{
    frmAutoMain &w = *m_win;
    {
        // The collector's raw file of device 001 whose line book's save was begun, left undecided.
        QByteArray left(2 * 16384, '\0');
        left.replace(0, 12, "RUD-9286DAT4");
        left[18] = 2;
        QFile f(m_app->file(QStringLiteral("Work/Auto/001_20261214090000.ith")));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(left) == left.size());
    }
    QDateTime at(QDate(2026, 12, 14), QTime(10, 0));
    platform::setClock([&at] { return at; });
    w.run().onStatusChanged(0, 240, 0, 10061);
    at = at.addSecs(11);
    w.run().tickNowTime();  // the retry
    w.run().onStatusChanged(0, 240, 0, 10061);
    platform::setClock(nullptr);
    auto *grid = w.findChild<common_ui::SpreadGrid *>("ssIVRList");
    const QStringList lines{QStringLiteral("接続できませんでした。"), QStringLiteral("集計メニューで確認が必要なファイルを残しました。")};
    QCOMPARE(grid->text(1, 3), lines.join(u'\n'));
    QCOMPARE(grid->shownForeColor(1, 3), QColor(255, 0, 0));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (qEnvironmentVariableIsSet("RUD_GRAB"))
        w.grab().save(QStringLiteral("/tmp/frmAutoMain-given-up.png"));
    // Whole: the cell is high enough for its lines as they wrap in its width, and inside the grid.
    const QRect cell = grid->visualRect(grid->model()->index(0, 3));
    const QFontMetrics fm(grid->font());
    int height = 0;
    for (const QString &line : lines)
        height += fm.boundingRect(QRect(0, 0, cell.width() - 8, 1 << 16), Qt::TextWordWrap, line).height();
    QVERIFY2(height <= cell.height(), qPrintable(QStringLiteral("%1 in %2").arg(height).arg(cell.height())));
    QVERIFY(grid->viewport()->rect().contains(cell));
    // The next device's row keeps one line.
    QCOMPARE(grid->rowHeight(1), grid->verticalHeader()->defaultSectionSize());
}

void tst_frmAutoMain::trayShowsAndHidesTheWindow()
{
    frmAutoMain &w = *m_win;
    QVERIFY(g_tray->shown);
    QCOMPARE(g_tray->toolTip, QStringLiteral("RUD-9286 自動集計"));
    w.showAtStart();
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(g_tray->shown);
    emit g_tray->leftClicked();
    QVERIFY(w.isVisible());
    QVERIFY(!(w.windowState() & Qt::WindowMinimized));
    QVERIFY(!g_tray->shown); // the icon goes while the window is shown
    w.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(g_tray->shown);
    emit g_tray->rightReleased();
    QVERIFY(w.isVisible());

    // Balloons go through the tray and the window's timer removes them after 20 s.
    w.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(g_tray->shown);
    g_tray->messages.clear();
    w.showBalloon(QStringLiteral("t"), QStringLiteral("m"));
    for (int i = 0; i < 40; ++i)
        w.tmrDeleteBalloon_Timer();
    QCOMPARE(g_tray->messages, QStringList{QStringLiteral("t|m")});
    w.tmrDeleteBalloon_Timer();
    QCOMPARE(g_tray->messages.last(), QStringLiteral("|"));
}

// The program's first show: behind the tray icon where the desktop has a notification area,
// otherwise a normal window (no icon, and perhaps no task bar, to find a minimized one by).
void tst_frmAutoMain::startsBehindTheTrayOrShown()
{
    for (const bool available : {true, false}) {
        const QByteArray at = available ? "with a notification area" : "without a notification area";
        m_win.reset();
        g_trayAvailable = available;
        m_win = std::make_unique<frmAutoMain>();
        QVERIFY(m_win->Load(*m_list));
        m_win->tmrNowTime().stop();
        m_win->tmrMakeTotal().stop();
        m_win->tmrDeleteBalloon().stop();
        frmAutoMain &w = *m_win;
        w.showAtStart();
        if (available) {
            QTRY_VERIFY2(!w.isVisible(), at.constData());
            QVERIFY2(g_tray->shown, at.constData());
            continue;
        }
        QTRY_VERIFY2(w.isVisible(), at.constData());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY2(w.isVisible(), at.constData());
        QVERIFY2(!(w.windowState() & Qt::WindowMinimized), at.constData());
        QVERIFY2(!g_tray->shown, at.constData());
    }
}

void tst_frmAutoMain::debugKeysAndSocketWindow()
{
    frmAutoMain &w = *m_win;
    w.show();
    const auto keys = frmAutoMain::kDebugKeys;
    auto *log = w.findChild<QPlainTextEdit *>("txtLog");
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(log, Qt::Key(keys[size_t(i)]));
    QTest::keyClick(log, Qt::Key_X); // a wrong key starts again
    for (int i = 5; i < 10; ++i)
        QTest::keyClick(log, Qt::Key(keys[size_t(i)]));
    QVERIFY(!gfDebugMode);
    for (int key : keys)
        QTest::keyClick(log, Qt::Key(key)); // the window sees keys before its controls
    QVERIFY(gfDebugMode);
    QVERIFY(w.socketState() && w.socketState()->isVisible());
    QVERIFY(w.findChild<QComboBox *>("cmbIVRState")->isVisible());
    QCOMPARE(w.socketState()->LAN(0), w.sckLAN(0));
    QCOMPARE(w.socketState()->LAN(1), w.sckLAN(1));
    QCOMPARE(w.socketState()->currentSlot(), 0);
    // The third device would pick the empty third slot; the fourth changes nothing.
    w.socketState()->ChangeCurrentSocketState(2);
    QCOMPARE(w.socketState()->currentSlot(), 2);
    w.socketState()->ChangeCurrentSocketState(3);
    QCOMPARE(w.socketState()->currentSlot(), 2);
    w.socketState()->ChangeCurrentSocketState(0);
    emit w.sckLAN(1)->OnStatusChanged(16, 0, 0);
    QVERIFY(w.socketState()->logText(1).endsWith(QStringLiteral("  \"\"に接続しています。\r\n")));
    QCOMPARE(w.socketState()->logText(0), QString());
    w.socketState()->tmrSocketInfo_Timer();
    QCOMPARE(w.socketState()->findChild<QLabel *>("lblPCState")->text(), QStringLiteral("&H00"));
    if (const QString dir = qEnvironmentVariable("RUD_SHOT_DIR"); !dir.isEmpty()) {
        // Both tabs, for a look.
        auto *tab = w.socketState()->findChild<QTabWidget *>();
        for (int i = 0; tab && i < tab->count(); ++i) {
            tab->setCurrentIndex(i);
            w.socketState()->grab().save(QStringLiteral("%1/packet-collector-%2.png").arg(dir).arg(i + 1));
        }
    }

    // Text2 sets the hourly timetable in memory only.
    w.findChild<QLineEdit *>("Text2")->setText(QStringLiteral("17"));
    QCOMPARE(w.run().timetable().UnitTime, 0);
    QCOMPARE(w.run().timetable().HourlyMinute, 17);
    QCOMPARE(gfnsReadIni(kSettingFile, "Auto", "UnitTime", ""), QStringLiteral("1"));

    // In debug mode the connection files stay at exit.
    QFile f(platform::appFile(QStringLiteral("Work/Auto/Sock3Touroku.dat")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    w.close();
    QVERIFY(QFile::exists(f.fileName()));
}

void tst_frmAutoMain::closingCleansUp()
{
    frmAutoMain &w = *m_win;
    QSignalSpy ended(&w, &frmAutoMain::programEnded);
    QFile f(platform::appFile(QStringLiteral("Work/Auto/Sock3Touroku.dat")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(w.QueryUnload(true)); // nothing is being built
    QVERIFY(platform::InstanceLock::isHeld(kAutoLockName));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w, testsupport::waitBoundMs(5000)));
    // A minimise box and no close or maximise box; the window manager's close (a close button it
    // draws anyway, Alt+F4) ends nothing: collection is to go on.
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
    QVERIFY(!testsupport::closeFromWindowManager(&w));
    QVERIFY(w.isVisible());
    QCOMPARE(ended.count(), 0);
    QVERIFY(QFile::exists(f.fileName()));
    QVERIFY(platform::InstanceLock::isHeld(kAutoLockName));
    // The configuration program's quit closes it.
    QVERIFY(w.close());
    QCOMPARE(ended.count(), 1);
    QVERIFY(!QFile::exists(f.fileName()));
    QVERIFY(!platform::InstanceLock::isHeld(kAutoLockName));
    QVERIFY(!g_tray->shown);
}

void tst_frmAutoMain::socketStateTexts()
{
    struct Case {
        int status, answer, error;
        const char *text;
    };
    const Case cases[] = {
        {0, 0, 0, "接続されていません。"},
        {17, 0, 0, ""},
        {240, 0, 18, "タイムアウトしました。(18)"},
        {240, 0, 10060, "Winsockのエラーです。(10060)"},
        {18, 240, 0, "接続開始コマンドが受付けられました。(&HF0)"},
        {160, 247, 0, "現在、本体に集計ファイルはありません。(&HF7)"},
        {160, 250, 0, "その他のエラーです。(&HFA)"},
    };
    for (const Case &c : cases)
        QCOMPARE(lanlink::packet::statusEventText(c.status, c.answer, c.error, QString(), lanlink::packet::Wording::Collector),
                 QString::fromUtf8(c.text));
}

QTEST_MAIN(tst_frmAutoMain)
#include "tst_frmAutoMain.moc"
