// The program's dialogs under openbox: each opens with its frame centred where it belongs, its
// owner's frame or the screen's free area, as the server and the manager have it once it is shown.
// Each is opened through the call its screen makes, over a real owner window: a screen inside a
// top-level window, away from the middle of the screen.
#include "editors/FlowFixture.h"

#include "common/CommonUi.h"
#include "common/mdlPath.h"
#include "devices/IVRListClass.h"
#include "devices/frmAlarmList.h"
#include "devices/frmChangeMode.h"
#include "devices/frmConnectIVR.h"
#include "devices/frmMonitor.h"
#include "devices/remote/frmRemoteSetting.h"
#include "editors/calendar/frmSyukujitu.h"
#include "editors/calendar/frmYear.h"
#include "editors/translist/frmTourokuAs.h"
#include "print/ui/frmSetPrinter.h"
#include "registration/check/ErrList.h"
#include "registration/ui/frmErrorList.h"
#include "shell/frmLogin.h"
#include "support/TestSupport.h"
#include "support/X11Session.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

xcb_window_t xid(const QWidget *w) { return xcb_window_t(w->winId()); }

enum class Where { Owner, Screen };

struct Row {
    Where where;
    const char *className;
    std::function<void(QWidget *screen, FlowDb &data)> open;
};

// Each dialog as its screen opens it, with the screen it is opened from.
const QHash<QString, Row> &rows()
{
    static const QHash<QString, Row> table{
        {QStringLiteral("接続先の選択"),
         {Where::Owner, "devices::frmConnectIVR", [](QWidget *screen, FlowDb &) { devices::runConnectIVR(screen, QStringLiteral("frmMonitor")); }}},
        {QStringLiteral("folder picker with a start folder"),
         {Where::Screen, "QFileDialog",
          [](QWidget *screen, FlowDb &) {
              const QTemporaryDir folder;
              gfnsSelectFolder(QStringLiteral("メッセージファイルのあるフォルダを選択してください。"), screen, folder.path());
          }}},
        {QStringLiteral("folder picker without a start folder"),
         {Where::Owner, "QFileDialog", [](QWidget *screen, FlowDb &) { gfnsSelectFolder(QStringLiteral("保存先フォルダの選択"), screen, QString()); }}},
        {QStringLiteral("frmTourokuAs"), {Where::Screen, "registration::ui::frmTourokuAs", [](QWidget *screen, FlowDb &) { registration::ui::gsbShowTransListEditor(screen); }}},
        {QStringLiteral("frmYear"),
         {Where::Owner, "frmYear",
          [](QWidget *screen, FlowDb &data) {
              data.exec(QStringLiteral("DELETE FROM tblYear WHERE fldType = 1"));
              data.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern) VALUES (2026, 12, 1, 9)"));
              frmYear::mfnfShowForm(data.db(), 0, -1, QString(), screen);
          }}},
        {QStringLiteral("frmSyukujitu"), {Where::Owner, "frmSyukujitu", [](QWidget *screen, FlowDb &data) { frmSyukujitu::showModal(data.db(), screen); }}},
        {QStringLiteral("frmErrorList"),
         {Where::Owner, "registration::ui::frmErrorList",
          [](QWidget *screen, FlowDb &) {
              registration::check::Findings findings;
              registration::check::AddErrItem(findings, 2, 6, 9);
              registration::ui::frmErrorList dialog(screen);
              dialog.setFindings(findings);
              dialog.exec();
          }}},
        {QStringLiteral("frmSetPrinter"),
         {Where::Screen, "frmSetPrinter",
          [](QWidget *screen, FlowDb &) {
              frmSetPrinter dialog({print::PrinterEntry{QStringLiteral("PDF"), QStringLiteral("PDFファイル")}}, QStringLiteral("PDF"), screen);
              dialog.exec();
          }}},
        {QStringLiteral("frmRemoteSetting"),
         {Where::Owner, "remotelink::ui::frmRemoteSetting",
          [](QWidget *screen, FlowDb &) {
              remotelink::ui::frmRemoteSetting dialog(screen);
              dialog.exec();
          }}},
        // The monitor opens the mode change as a sub-screen and goes on; the row returns once it is gone.
        {QStringLiteral("frmChangeMode"),
         {Where::Owner, "devices::frmChangeMode",
          [](QWidget *screen, FlowDb &) {
              auto *monitor = new devices::frmMonitor;
              monitor->setParent(screen);
              monitor->setGeometry(screen->rect());
              monitor->show();
              const QPointer<devices::frmChangeMode> dialog = new devices::frmChangeMode(monitor);
              dialog->open();
              static_cast<void>(QTest::qWaitFor([&] { return dialog.isNull(); }, testsupport::waitBoundMs(30000)));
              delete dialog.data();
              delete monitor;
          }}},
        // The alarm list is shown without holding its caller: the row returns once it has been
        // seen and hidden, and unloads it as "閉じる" does.
        {QStringLiteral("frmAlarmList"),
         {Where::Screen, "devices::frmAlarmList",
          [](QWidget *screen, FlowDb &) {
              devices::frmAlarmList::DisplayIVRAlarm(screen, 4 | (1 << 16));
              const auto shown = [] { return devices::frmAlarmList::isLoaded() && devices::frmAlarmList::instance()->isVisible(); };
              if (QTest::qWaitFor(shown, testsupport::waitBoundMs(30000)))
                  static_cast<void>(QTest::qWaitFor([&] { return !shown(); }, testsupport::waitBoundMs(30000)));
              devices::frmAlarmList::unloadList();
          }}},
        // The login comes before the frame is shown: its owner is the frame, made but not shown,
        // away from the middle of the screen.
        {QStringLiteral("frmLogin"),
         {Where::Screen, "shell::frmLogin",
          [](QWidget *, FlowDb &) {
              QWidget frame;
              const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
              frame.setGeometry(area.left() + 40, area.top() + 30, area.width() * 3 / 4, area.height() * 3 / 4);
              shell::frmLogin login(&frame);
              login.exec();
          }}},
    };
    return table;
}

} // namespace

class tst_DialogsX11 : public QObject {
    Q_OBJECT

    testsupport::X11Probe m_x;
    std::unique_ptr<FlowDb> m_data;
    std::unique_ptr<common_ui::CommonUi> m_ui;

private slots:
    void initTestCase()
    {
        m_data = std::make_unique<FlowDb>();
        m_ui = std::make_unique<common_ui::CommonUi>();
        gclsIVRList = std::make_unique<IVRListClass>();
        QVERIFY(gclsIVRList->AddIVRInfo({0, QStringLiteral("001"), QStringLiteral("本社"), 1, QStringLiteral("127.0.0.1"), 60060, 0}));
    }
    void cleanupTestCase()
    {
        gclsIVRList.reset();
        m_ui.reset();
        m_data.reset();
    }

    void aDialogOpensCentredWhereItBelongs_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char *name : {"接続先の選択", "folder picker with a start folder", "folder picker without a start folder", "frmTourokuAs",
                                 "frmYear", "frmSyukujitu", "frmErrorList", "frmSetPrinter", "frmRemoteSetting", "frmChangeMode", "frmAlarmList", "frmLogin"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }

    void aDialogOpensCentredWhereItBelongs()
    {
        QFETCH(QString, dialog);
        const Row row = rows().value(dialog);
        QVERIFY(row.open);

        // The owner stands left of and above the middle of the screen, so that its centre and the
        // screen's are far apart.
        QWidget owner;
        owner.setWindowTitle(QStringLiteral("RUD-9286データ入力ソフト"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        owner.setGeometry(area.left() + 120, area.top() + 80, 700, 520);
        auto *screen = new QWidget(&owner);
        screen->setGeometry(10, 10, 680, 500);
        owner.show();
        QVERIFY(QTest::qWaitFor([&] { return m_x.viewable(xid(&owner)) && m_x.frameRect(xid(&owner)).isValid(); },
                                testsupport::waitBoundMs(20000)));
        owner.activateWindow();
        QVERIFY(QTest::qWaitFor([&] { return owner.isActiveWindow(); }, testsupport::waitBoundMs(20000)));

        // The dialog is checked and closed once the server shows it framed: its screen's call
        // returns then.
        QString placed = QStringLiteral("no dialog came");
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A window that does not hold its caller (the alarm list) is the dialog shown over the owner.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (!shown && w->isVisible() && w != &owner)
                    shown = qobject_cast<QDialog *>(w);
            if (seen || !shown || !m_x.viewable(xid(shown)) || !m_x.frameRect(xid(shown)).isValid())
                return;
            seen = true;
            if (!shown->inherits(row.className)) {
                placed = QStringLiteral("a %1 came, \"%2\"").arg(QLatin1String(shown->metaObject()->className()), shown->windowTitle());
                shown->done(QDialog::Rejected);
                return;
            }
            const QPoint centre = row.where == Where::Owner ? m_x.frameRect(xid(&owner)).center() : m_x.workArea().center();
            static_cast<void>(QTest::qWaitFor([&] { return m_x.misplaced(xid(shown), centre).isEmpty(); }, testsupport::waitBoundMs(5000)));
            placed = m_x.misplaced(xid(shown), centre);
            if (!qEnvironmentVariableIsEmpty("RUD_SHOT_DIR") && QTest::qWaitForWindowExposed(shown)) {
                owner.repaint();
                shown->repaint();
                QGuiApplication::primaryScreen()->grabWindow(0).save(qEnvironmentVariable("RUD_SHOT_DIR") + QStringLiteral("/dialog-")
                                                                     + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
                                                                     + QStringLiteral(".png"));
            }
            shown->done(QDialog::Rejected);
        });
        poll.start();
        row.open(screen, *m_data);
        QVERIFY2(placed.isEmpty(), qPrintable(placed));
    }
};

X11TEST_MAIN(tst_DialogsX11)

#include "tst_DialogsX11.moc"
