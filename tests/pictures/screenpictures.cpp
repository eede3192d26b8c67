// Pictures of the main screens: walks the frame window through every screen by name over a fixed
// working database and saves each as <folder>/<screen>.png (the packet windows' logs also as .txt).
// Two runs give the same files, so the pictures of two trees can be compared pixel for pixel
// (tools/compare_pictures.sh).
//
//   screenpictures <folder>      (QT_QPA_PLATFORM=offscreen is set when nothing else is)

#include "collector/CTray.h"
#include "collector/frmAutoMain.h"
#include "common/CommonUi.h"
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "devices/IVRListClass.h"
#include "devices/frmAlarmList.h"
#include "devices/frmCardLANTouroku.h"
#include "devices/frmChangeMode.h"
#include "devices/frmConnectIVR.h"
#include "devices/frmIVRList.h"
#include "devices/frmMonitor.h"
#include "devices/frmMonitorSetting.h"
#include "devices/remote/frmRemote.h"
#include "devices/remote/frmRemoteSetting.h"
#include "editors/calendar/frmSchedule.h"
#include "editors/calendar/frmSyukujitu.h"
#include "editors/calendar/frmYear.h"
#include "editors/daypattern/frmPattern.h"
#include "editors/daypattern/frmPatternCopy.h"
#include "editors/direct/frmTourokuDirect_CS_Outou.h"
#include "editors/flow/FlowScreens.h"
#include "editors/message/frmMessage.h"
#include "editors/sentaku/frmTourokuSentaku.h"
#include "editors/setting/frmSetting.h"
#include "editors/tensou/frmTensouSetting.h"
#include "editors/translist/frmTourokuAs.h"
#include "editors/tree/frmTourokuTree.h"
#include "link/SocketControl.h"
#include "link/frmSocketState.h"
#include "model/TransKind.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "screens/Artwork.h"
#include "shell/ProgramScreens.h"
#include "shell/ShellGlobals.h"
#include "shell/StartPictures.h"
#include "shell/StyleIcons.h"
#include "shell/Typefaces.h"
#include "shell/frmAbout.h"
#include "shell/frmLogin.h"
#include "shell/frmMDIParent.h"
#include "support/TestSupport.h"
#include "tally/frmSyukei.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDirIterator>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The frame's size for every picture (room for the largest screens with menu and status bar).
constexpr QSize kFrameSize(960, 820);

QString g_out;
int g_saved = 0;

// Posted events only (layouts, queued calls, deletions): timers and sockets stay still, so what is
// drawn does not depend on how fast the machine is.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void save(QWidget *w, const QString &name)
{
    settle();
    const QString path = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    ++g_saved;
}

// The texts of a window's text boxes, for what a picture cannot show (lines scrolled away).
void saveTexts(QWidget *w, const QString &name)
{
    QString all;
    for (const QPlainTextEdit *box : w->findChildren<QPlainTextEdit *>())
        if (!box->toPlainText().isEmpty())
            all += QStringLiteral("--- %1\n%2\n").arg(box->objectName(), box->toPlainText());
    QFile f(g_out + QLatin1Char('/') + name + QStringLiteral(".txt"));
    if (!f.open(QIODevice::WriteOnly) || f.write(all.toUtf8()) != all.toUtf8().size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// The picture of a widget, then one of each further page of its tab boxes (chosen by a click on the tab).
void saveWithTabs(QWidget *w, const QString &name)
{
    save(w, name);
    const auto tabs = w->findChildren<QTabWidget *>();
    for (int t = 0; t < tabs.size(); ++t) {
        QTabWidget *box = tabs[t];
        if (!box->isVisibleTo(w) || !box->tabBar()->isEnabledTo(w))
            continue;
        const int was = box->currentIndex();
        for (int i = 0; i < box->count(); ++i) {
            if (i == was || !box->isTabEnabled(i))
                continue;
            QTest::mouseClick(box->tabBar(), Qt::LeftButton, {}, box->tabBar()->tabRect(i).center());
            save(w, QStringLiteral("%1_tab%2%3").arg(name, tabs.size() > 1 ? QString::number(t) + QLatin1Char('_') : QString()).arg(i));
        }
        QTest::mouseClick(box->tabBar(), Qt::LeftButton, {}, box->tabBar()->tabRect(was).center());
        settle();
    }
}

// --- what differs between trees: how a screen is opened with its arguments ---

void open(const QString &form, const std::function<void(screens::ScreenArgs &)> &with = {})
{
    auto *frame = shell::frmMDIParent::instance();
    frame->resize(kFrameSize);
    settle();
    if (with) {
        screens::ScreenArgs args = frame->currentScreen() ? frame->currentScreen()->screenArgs().passedOn() : screens::ScreenArgs{};
        with(args);
        screens::gsbChangeForm(form, frame->currentScreen(), args);
    } else {
        screens::gsbChangeForm(form, frame->currentScreen());
    }
    settle();
}

void openKind(const QString &form, int kind)
{
    open(form, [kind](screens::ScreenArgs &a) { a.editTransKind = kind; });
}

std::unique_ptr<QDialog> makeTransList(QWidget *parent) { return std::make_unique<registration::ui::frmTourokuAs>(TRANSKIND_TRANSLIST, parent); }

// --- the walk ---

// A click as the operator's: on a radio button's indicator, elsewhere in the middle.
void click(QAbstractButton *b)
{
    if (!b || !b->isVisible() || !b->isEnabled()) {
        std::fprintf(stderr, "cannot click %s\n", b ? qPrintable(b->objectName()) : "a missing button");
        std::exit(1);
    }
    if (qobject_cast<QRadioButton *>(b))
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    else
        QTest::mouseClick(b, Qt::LeftButton);
    settle();
}

// A click on a cell (row, column from 1) of a grid of the current screen.
void clickCell(const QString &grid, int row, int col)
{
    auto *view = shell::frmMDIParent::instance()->currentScreen()->findChild<QAbstractItemView *>(grid);
    if (!view) {
        std::fprintf(stderr, "no grid %s\n", qPrintable(grid));
        std::exit(1);
    }
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row - 1, col - 1)).center());
    settle();
}

void shot(const QString &form, const QString &name = {})
{
    auto *frame = shell::frmMDIParent::instance();
    if (frame->currentFormName() != form) {
        std::fprintf(stderr, "%s: the frame shows %s\n", qPrintable(form), qPrintable(frame->currentFormName()));
        std::exit(1);
    }
    saveWithTabs(shell::frmMDIParent::instance(), name.isEmpty() ? form : name);
}

template <typename Dialog>
void dialog(const QString &name, std::unique_ptr<Dialog> d)
{
    d->show();
    saveWithTabs(d.get(), name);
    d.reset();
    settle();
}

// Every kind of event a connection reports to the packet window, as the control would: each step,
// each failure and each answer of the device, so that the window's log shows all its texts.
void reportEvents(lanlink::SocketControl &lan)
{
    for (int status = 0; status <= 224; status += 16)
        emit lan.OnStatusChanged(status, 0, 0);
    for (int error : {17, 18, 19, 20, 21, 22, 10061, 10060})
        emit lan.OnStatusChanged(240, 0, error);
    for (int answer : {0xF0, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFD, 0xFE, 0x01})
        emit lan.OnStatusChanged(64, answer, 0);
    settle();
}

void walkProgram(platform::Database &db)
{
    auto frame = std::make_unique<shell::frmMDIParent>();
    frame->resize(kFrameSize);
    frame->show();
    settle();

    open(QStringLiteral("frmMain"));
    shot(QStringLiteral("frmMain"));
    open(QStringLiteral("frmIVRList"));
    shot(QStringLiteral("frmIVRList"));
    open(QStringLiteral("frmPassword"));
    shot(QStringLiteral("frmPassword"));
    open(QStringLiteral("frmEditMenu"));
    shot(QStringLiteral("frmEditMenu"));
    dialog(QStringLiteral("frmTourokuAs"), makeTransList(frame->currentScreen()));

    openKind(QStringLiteral("frmIVR"), TRANSKIND_SENTAKU);
    shot(QStringLiteral("frmIVR"));
    for (int kind = TRANSKIND_SENTAKU; kind <= TRANSKIND_OUTOU; ++kind) {
        openKind(QStringLiteral("frmFlow"), kind);
        shot(QStringLiteral("frmFlow"), QStringLiteral("frmFlow_kind%1").arg(kind));
    }
    openKind(QStringLiteral("frmTourokuSentaku"), TRANSKIND_SENTAKU);
    shot(QStringLiteral("frmTourokuSentaku"));
    // A selection row and the time-out row chosen: the destination panel shows their destinations.
    clickCell(QStringLiteral("ssAnsTrans"), 1, 2);
    shot(QStringLiteral("frmTourokuSentaku"), QStringLiteral("frmTourokuSentaku_row1"));
    clickCell(QStringLiteral("ssAnsTrans"), 10, 1);
    shot(QStringLiteral("frmTourokuSentaku"), QStringLiteral("frmTourokuSentaku_row10"));
    openKind(QStringLiteral("frmTourokuTree"), TRANSKIND_TREE);
    shot(QStringLiteral("frmTourokuTree"));
    for (int kind : {TRANSKIND_DIRECT, TRANSKIND_MUZYOUKEN, TRANSKIND_CS, TRANSKIND_OUTOU}) {
        openKind(QStringLiteral("frmTourokuDirect_CS_Outou"), kind);
        shot(QStringLiteral("frmTourokuDirect_CS_Outou"), QStringLiteral("frmTourokuDirect_CS_Outou_kind%1").arg(kind));
    }
    for (int mode = 1; mode <= 5; ++mode) {
        open(QStringLiteral("frmTensouSetting"), [mode](screens::ScreenArgs &a) { a.showModeNo = mode; });
        shot(QStringLiteral("frmTensouSetting"), QStringLiteral("frmTensouSetting_mode%1").arg(mode));
    }
    // The settings screen shares the working database handle with the transfer settings: the
    // operator reaches it from the edit menu, once the transfer settings are gone.
    open(QStringLiteral("frmEditMenu"));
    open(QStringLiteral("frmSetting"));
    shot(QStringLiteral("frmSetting"));
    open(QStringLiteral("frmMessage"));
    shot(QStringLiteral("frmMessage"));
    open(QStringLiteral("frmCardMessage"));
    shot(QStringLiteral("frmCardMessage"));
    // The day schedules the operator's way: the edit menu's button, the frame's selector bar, and
    // back to the edit menu (which hides the bar again).
    open(QStringLiteral("frmEditMenu"));
    click(frame->currentScreen()->findChild<QAbstractButton *>(QStringLiteral("cmdSchedule")));
    shot(QStringLiteral("frmPattern"));
    dialog(QStringLiteral("frmPatternCopy"), std::make_unique<frmPatternCopy>(db, frame->currentScreen()));
    click(frame->optSelectPattern(1));
    shot(QStringLiteral("frmPattern"), QStringLiteral("frmPattern_holiday"));
    click(frame->optSelectPattern(2));
    shot(QStringLiteral("frmSchedule"));
    dialog(QStringLiteral("frmYear"), std::make_unique<frmYear>(db, frame->currentScreen()));
    dialog(QStringLiteral("frmSyukujitu"), std::make_unique<frmSyukujitu>(db, frame->currentScreen()));
    click(frame->currentScreen()->findChild<QAbstractButton *>(QStringLiteral("cmdMenuback")));
    if (frame->currentFormName() != QLatin1String("frmEditMenu")) {
        std::fprintf(stderr, "the schedule did not lead back to the edit menu\n");
        std::exit(1);
    }

    open(QStringLiteral("frmMain"));
    dialog(QStringLiteral("frmAbout"), std::make_unique<shell::frmAbout>(frame.get()));
    dialog(QStringLiteral("frmLogin"), std::make_unique<shell::frmLogin>(frame.get()));
    dialog(QStringLiteral("frmConnectIVR"), std::make_unique<devices::frmConnectIVR>(frame.get()));
    open(QStringLiteral("frmMonitor"));
    shot(QStringLiteral("frmMonitor"));
    if (auto *monitor = qobject_cast<devices::frmMonitor *>(frame->currentScreen())) {
        dialog(QStringLiteral("frmMonitorSetting"), std::make_unique<devices::frmMonitorSetting>(monitor));
        dialog(QStringLiteral("frmChangeMode"), std::make_unique<devices::frmChangeMode>(monitor));
        devices::frmAlarmList::DisplayIVRAlarm(monitor, 0x15);
        if (auto *alarms = devices::frmAlarmList::instance())
            saveWithTabs(alarms, QStringLiteral("frmAlarmList"));
        devices::frmAlarmList::unloadList();
        settle();
    }
    for (int mode = 0; mode <= 5; ++mode) {
        open(QStringLiteral("frmCardLANTouroku"), [mode](screens::ScreenArgs &a) { a.cardLANMode = mode; });
        shot(QStringLiteral("frmCardLANTouroku"), QStringLiteral("frmCardLANTouroku_mode%1").arg(mode));
    }
    open(QStringLiteral("frmRemote"));
    shot(QStringLiteral("frmRemote"));
    dialog(QStringLiteral("frmRemoteSetting"), std::make_unique<remotelink::ui::frmRemoteSetting>(frame->currentScreen()));
    for (const char *form : {"frmSyukei", "frmSyukeiSave_Card", "frmSyukeiSave_Manual", "frmSyukeiSave_Auto"}) {
        open(QLatin1String(form));
        shot(QLatin1String(form));
    }
    open(QStringLiteral("frmMain"));
    {
        lanlink::SocketControl lan;
        auto packets = std::make_unique<lanlink::frmSocketState>(nullptr);
        packets->setLAN(&lan);
        reportEvents(lan);
        saveTexts(packets.get(), QStringLiteral("frmSocketState_program"));
        dialog(QStringLiteral("frmSocketState_program"), std::move(packets));
    }

    frame->allowClose();
    frame.reset();
    settle();
}

struct QuietTray final : collector::TrayBackend {
    bool available() const override { return true; }
    void show(const QIcon &, const QString &) override {}
    void hide() override {}
    void setToolTip(const QString &) override {}
    void showMessage(const QString &, const QString &, int) override {}
};

void walkCollector(const testsupport::MsgBoxResponder &boxes)
{
    collector::setTrayBackendFactory([] { return std::make_unique<QuietTray>(); });
    IVRListClass list(IVRListClass::Program::Collector);
    auto window = std::make_unique<collector::frmAutoMain>();
    const bool loaded = window->Load(list);
    for (const auto &asked : boxes.asked())
        std::fprintf(stderr, "message box: %s\n", qPrintable(asked.text));
    if (!loaded) {
        std::fprintf(stderr, "the collector's window did not load (%d devices)\n", list.Count());
        std::exit(1);
    }
    window->tmrNowTime().stop();
    window->tmrMakeTotal().stop();
    window->tmrDeleteBalloon().stop();
    window->show();
    saveWithTabs(window.get(), QStringLiteral("frmAutoMain"));
    // The debug keys typed into the log: the window shows its debug controls and opens its packet window.
    auto *log = window->findChild<QPlainTextEdit *>(QStringLiteral("txtLog"));
    if (!log) {
        std::fprintf(stderr, "the collector's window has no log\n");
        std::exit(1);
    }
    for (int key : collector::frmAutoMain::kDebugKeys)
        QTest::keyClick(log, Qt::Key(key));
    saveWithTabs(window.get(), QStringLiteral("frmAutoMain_debug"));
    QWidget *packets = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && QByteArray(w->metaObject()->className()).endsWith("frmSocketState"))
            packets = w;
    if (!packets) {
        std::fprintf(stderr, "the debug keys opened no packet window\n");
        std::exit(1);
    }
    reportEvents(*window->sckLAN(0));
    saveTexts(packets, QStringLiteral("frmSocketState_collector"));
    saveWithTabs(packets, QStringLiteral("frmSocketState_collector"));
    window.reset();
    settle();
    gfDebugMode = false;
    collector::setTrayBackendFactory({});
}

// The program folder at a fixed place: screens show its path, so it must not differ from run to run.
// One run at a time uses it.
class FixedAppDir {
public:
    FixedAppDir()
        : m_lock(QDir::tempPath() + QStringLiteral("/rud-screenpictures.lock"))
    {
        if (!m_lock.tryLock(600000)) {
            std::fprintf(stderr, "another run holds %s\n", qPrintable(m_lock.fileName()));
            std::exit(1);
        }
        QDir(m_path).removeRecursively();
        QDir().mkpath(m_path + QStringLiteral("/Work/Auto"));
        copyTree(testsupport::TempAppDir::templateDir(), m_path);
        platform::setAppPath(m_path);
    }
    ~FixedAppDir()
    {
        platform::setAppPath(QString());
        QDir(m_path).removeRecursively();
    }
    QString file(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    // The template files of the built program folder, as a fresh installation has them.
    static void copyTree(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QFileInfo fi(it.next());
            const QString dst = to + QLatin1Char('/') + fi.fileName();
            if (fi.isDir()) {
                if (fi.fileName() != QLatin1String("Work"))
                    copyTree(fi.filePath(), dst);
            } else if (fi.suffix() != QLatin1String("lock") && fi.fileName() != QLatin1String("Work.dat")
                       && fi.fileName() != QLatin1String("IVRList.dat") && !fi.isExecutable()) {
                QFile::copy(fi.filePath(), dst);
            }
        }
    }

    QLockFile m_lock;
    const QString m_path = QDir::tempPath() + QStringLiteral("/rud-screenpictures");
};

// Working data with something to show: destinations of each line type in the list and in use by
// the direct, hold, answer-only, selection and tree editors, named messages.
void fillWorkData(platform::Database &db)
{
    const auto exec = [&db](const char *sql, const QVariantList &params = {}) {
        if (!db.execute(QString::fromUtf8(sql), params)) {
            std::fprintf(stderr, "fixture: %s: %s\n", sql, qPrintable(db.lastError()));
            std::exit(1);
        }
    };
    exec("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = 300");
    exec("UPDATE tblSetting SET fldValue = 4 WHERE fldOrder IN (330, 331)");
    const char *const names[] = {"本社代表", "営業部", "サポート", "夜間窓口", "倉庫", "工場"};
    const char *const tels[] = {"0312345678", "201", "0661112222", "0120333444", "0311112222", "1234"};
    const int uses[] = {2, 2, 1, 1, 2, 1};
    for (int i = 0; i < 6; ++i)
        exec("INSERT OR REPLACE INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, ?)",
             {i + 1, QString::fromUtf8(names[i]), QString::fromUtf8(tels[i]), i % 4, uses[i]});
    exec("UPDATE tblDirect SET fldTransNo = 1, fldTransUse = -1 WHERE fldItemName = '未選択第1転送先'");
    exec("UPDATE tblDirect SET fldTransNo = 2, fldTransUse = -1 WHERE fldItemName = '未選択第2転送先'");
    exec("UPDATE tblCS SET fldTransNo = 3, fldTransUse = -1 WHERE fldItemName = '第1転送先'");
    exec("UPDATE tblOutou SET fldTransNo = 4, fldTransUse = -1 WHERE fldItemName = '第1転送先'");
    exec("UPDATE tblTransInfo SET fldSelectNo = '1', fldTransNo1 = 1, fldTransNo2 = 2, fldCall1To2 = -1, fldUse = -1, fldTransCut = 0 "
         "WHERE fldGroupNo = 1 AND fldStepNo = 1");
    exec("UPDATE tblTransInfo SET fldSelectNo = '2', fldTransNo1 = 5, fldTransNo2 = 255, fldCall1To2 = 0, fldUse = -1, fldTransCut = 0 "
         "WHERE fldGroupNo = 1 AND fldStepNo = 2");
    exec("UPDATE tblTree SET fldMode = 4, fldUse = -1 WHERE fldTreeNo = 1 AND fldGroupNo = 0");
    const int boxes[][4] = {{1, 0, 1, 5}, {2, 0, 1, 6}, {3, 0, 3, 5}, {4, 0, 2, 0}, {5, 0, 4, 0}, {5, 1, 1, 5}};
    for (const auto &b : boxes) {
        exec("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = 1 AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0", {b[2], b[0], b[1]});
        if (b[3] && b[1] == 0)
            exec("UPDATE tblTree2F SET fldTransNo1 = ?, fldUse = -1 WHERE fldTreeNo = 1 AND fldGroupNo = ? AND fldStepNo = 1", {b[3], b[0]});
        else if (b[3])
            exec("UPDATE tblTree SET fldTransNo1 = ?, fldUse = -1 WHERE fldTreeNo = 1 AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 1",
                 {b[3], b[0], b[1]});
    }
    exec("UPDATE tblMessage SET fldName = 'いらっしゃいませ', fldUse = -1 WHERE fldCh = 1");
    exec("UPDATE tblMessage SET fldComment = '営業時間のご案内' WHERE fldCh = 2");
    // Data of a device that runs by the annual timer: the day schedules are in use.
    exec("UPDATE tblModeUse SET fldTimerUse = 1");
}

// The device list both programs show: two entries, one collected automatically.
void fillDeviceList()
{
    IVRListClass list;
    list.AddIVRInfo({0, QStringLiteral("001"), QStringLiteral("本社"), 1, QStringLiteral("127.0.0.1"), 54100, 1});
    list.AddIVRInfo({0, QStringLiteral("002"), QStringLiteral("倉庫"), 0, QString(), 0, 0});
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder for the pictures>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    // Dates and numbers in one locale whatever the machine's.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setCursorFlashTime(0);
    shell::typefaces::useJapaneseTypeface();
    // The pictures the program shows: drawn when it was built.
    screens::artwork::usePackedPictures(shell::startPictures());
    shell::typefaces::loadOnThisThread();
    g_out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(g_out)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(g_out));
        return 1;
    }
    std::fprintf(stderr, "font: %s\n", qPrintable(QApplication::font().toString()));

    // A fixed moment: the calendars, clocks and dates on the screens do not move between runs.
    platform::setClock([] { return QDateTime(QDate(2025, 4, 7), QTime(10, 0)); });
    FixedAppDir appDir;
    testsupport::MsgBoxResponder boxes;
    resetGlobals();
    resetShellGlobals();
    gsWorkDatPath = appDir.file(QStringLiteral("Work.dat"));
    gsRegistDatPath = appDir.file(QStringLiteral("Regist.dat"));
    gfRightHontai = gfRightMonitor = gfRightModemonitor = gfRightShukei = gfRightPCside = gfRightMsg = gfRightCard = true;
    if (!gfnfCreateWorkDB()) {
        std::fprintf(stderr, "no working database\n");
        return 1;
    }
    fillDeviceList();
    // Where the tallies are saved (the collector refuses to run without the folder).
    QDir().mkpath(appDir.file(QStringLiteral("save")));
    gfnfWriteIni(kSettingFile, "Syukei", "SavePath", appDir.file(QStringLiteral("save")));
    gclsIVRList = std::make_unique<IVRListClass>();

    const common_ui::CommonUi commonUi;
    shell::styleicons::deferOverflowArrows();
    shell::registerProgramScreens();

    {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        fillWorkData(*db);
        walkProgram(*db);
        gsbCloseDB(db);
    }
    gclsIVRList.reset();
    walkCollector(boxes);

    for (const auto &asked : boxes.asked())
        std::fprintf(stderr, "message box: %s\n", qPrintable(asked.text));
    std::fprintf(stderr, "%d pictures in %s\n", g_saved, qPrintable(g_out));
    return 0;
}
