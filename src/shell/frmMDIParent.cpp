#include "shell/frmMDIParent.h"

#include "common/Globals.h"
#include "common/mdlAuto.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"
#include "shell/frmEditMenu.h"
#include "shell/frmMain.h"
#include "shell/frmPassword.h"
#include "shell/frmStandIn.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStatusBar>

namespace mb = platform::msgbox;

namespace shell {

namespace {
frmMDIParent *g_frame = nullptr;
} // namespace

frmMDIParent *frmMDIParent::instance() { return g_frame; }

void registerShellScreens()
{
    // Screens of other parts register theirs the same way; a later add replaces an earlier one.
    if (!ScreenRegistry::has(QStringLiteral("frmMain")))
        ScreenRegistry::add(QStringLiteral("frmMain"), [] { return new frmMain; });
    if (!ScreenRegistry::has(QStringLiteral("frmEditMenu")))
        ScreenRegistry::add(QStringLiteral("frmEditMenu"), [] { return new frmEditMenu; });
    if (!ScreenRegistry::has(QStringLiteral("frmPassword")))
        ScreenRegistry::add(QStringLiteral("frmPassword"), [] { return new frmPassword; });
    ScreenRegistry::setStandIn([](const QString &name, const ScreenArgs &args) { return new frmStandIn(name, args); });
}

frmMDIParent::frmMDIParent()
{
    g_frame = this;
    screens::setScreenFrame(this);
    // Boxes and the progress window opened while no window is active belong to the frame.
    platform::setProgramWindow(this);
    // A close from outside the program is answered by closeEvent, though the title bar has no close box.
    platform::letCloseRequestsThrough(this);
    registerShellScreens();
    setObjectName(QStringLiteral("frmMDIParent"));
    setWindowTitle(kProgramTitle);

    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    m_picSelectPattern = new QWidget(central);
    m_picSelectPattern->setObjectName(QStringLiteral("PicSelectPattern"));
    auto *barLay = new QHBoxLayout(m_picSelectPattern);
    const char *captions[3] = {"曜日スケジュール", "祝日スケジュール", "特定日スケジュール"};
    for (int i = 0; i < 3; ++i) {
        m_opt[i] = new QRadioButton(QString::fromUtf8(captions[i]), m_picSelectPattern);
        m_opt[i]->setObjectName(QStringLiteral("OptSelectPattern_%1").arg(i));
        m_opt[i]->installEventFilter(this);
        barLay->addWidget(m_opt[i]);
    }
    barLay->addStretch();
    m_picSelectPattern->hide();
    lay->addWidget(m_picSelectPattern);

    // A screen larger than the room the desktop leaves is scrolled rather than cut off.
    m_scroll = new QScrollArea(central);
    m_scroll->setObjectName(QStringLiteral("MDIClientScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_client = new QWidget;
    m_client->setObjectName(QStringLiteral("MDIClient"));
    m_client->setAutoFillBackground(true);
    QPalette pal = m_client->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    m_client->setPalette(pal);
    m_scroll->setPalette(pal);
    m_scroll->setWidget(m_client);
    lay->addWidget(m_scroll, 1);
    // The shown screen stays centred whenever the client area changes size (menu bar, selector bar).
    m_client->installEventFilter(this);
    setCentralWidget(central);

    m_status = new QStatusBar(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    for (int i = 0; i < 2; ++i) {
        m_panel[i] = new QLabel(m_status);
        m_panel[i]->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
        m_panel[i]->setTextFormat(Qt::PlainText);
        m_status->addWidget(m_panel[i], i == 0 ? 1 : 0);
    }
    m_status->installEventFilter(this);
    setStatusBar(m_status);

    m_menuDummy = new QMenu(QStringLiteral(" "), this);
    m_menuDummy->setObjectName(QStringLiteral("menuDummy"));
    // Held by the frame but never shown; the schedule screens change menuHelp's caption.
    m_menuSetting = new QMenu(QStringLiteral("PC設定(&S)"), this);
    m_menuSetting->setObjectName(QStringLiteral("menuSetting"));
    m_menuInit = new QMenu(QStringLiteral("初期化(&I)"), this);
    m_menuInit->setObjectName(QStringLiteral("menuInit"));
    m_menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m_menuHelp->setObjectName(QStringLiteral("menuHelp"));
    fitToLargestScreen();
}

void frmMDIParent::fitToLargestScreen()
{
    // Room for the largest main screens (the remote screen's width, the settings screen's height)
    // beside the menu bar and the status bar; never more than the desktop leaves free.
    static constexpr QSize kLargestScreen(982, 760);
    // What the window takes around the client area, measured on the laid-out window with a menu
    // of Japanese caption in the bar (such a bar is taller than the blank one).
    menuBar()->addMenu(m_menuHelp);
    resize(kLargestScreen);
    if (QLayout *l = layout())
        l->activate();
    const QSize chrome = size() - centralWidget()->size();
    refreshMenus();
    QSize want = kLargestScreen + chrome;
    if (const QScreen *desk = screen() ? screen() : QGuiApplication::primaryScreen()) {
        // The window manager's title bar and borders take their share of the free area too.
        const QSize room = desk->availableGeometry().size() - QSize(16, 40);
        want = want.boundedTo(room);
    }
    resize(want);
}

frmMDIParent::~frmMDIParent()
{
    if (m_current)
        delete m_current.data();
    if (g_frame == this)
        g_frame = nullptr;
    if (screens::screenFrame() == this)
        screens::setScreenFrame(nullptr);
}

QSize frmMDIParent::clientSize() const { return m_client->size(); }

QRadioButton *frmMDIParent::optSelectPattern(int index) const { return (index >= 0 && index < 3) ? m_opt[index] : nullptr; }

void frmMDIParent::setStatusPanelText(int panel, const QString &text)
{
    if (panel >= 1 && panel <= 2)
        m_panel[panel - 1]->setText(text);
}

QString frmMDIParent::statusPanelText(int panel) const { return (panel >= 1 && panel <= 2) ? m_panel[panel - 1]->text() : QString(); }

void frmMDIParent::unloadForm(QWidget *current)
{
    if (!current)
        return;
    if (current == m_current) {
        m_previousName = m_current->formName();
        m_current = nullptr;
        fitClient();
    }
    current->removeEventFilter(this);
    if (m_shownScreen == current)
        m_shownScreen = nullptr;
    current->hide();
    // The screen's own handler may still be running: it goes once control returns to the loop.
    current->deleteLater();
    refreshMenus();
}

void frmMDIParent::changeForm(const QString &next, QWidget *current, const std::function<void(Screen *)> &prepare)
{
    const ScreenArgs args = m_current ? m_current->screenArgs().passedOn() : ScreenArgs{};
    changeForm(next, current, args, prepare);
}

void frmMDIParent::changeForm(const QString &next, QWidget *current, const ScreenArgs &args, const std::function<void(Screen *)> &prepare)
{
    const bool outer = !m_switching;
    m_switching = true;
    const auto done = qScopeGuard([this, outer] {
        if (outer)
            m_switching = false;
    });
    if (current)
        unloadForm(current);
    else if (m_current)
        unloadForm(m_current);
    Screen *s = ScreenRegistry::create(next, args);
    if (!s)
        return;
    if (prepare)
        prepare(s);
    s->setParent(m_client);
    m_current = s;
    s->installEventFilter(this);
    m_shownScreen = s;
    fitClient();
    if (!isMinimized())
        centre(s);
    s->show();
    refreshMenus();
    s->afterShow();
}

void frmMDIParent::fitClient()
{
    // The scrolled area is at least as large as the shown screen, so every part of it is reachable.
    m_client->setMinimumSize(m_current ? m_current->size() : QSize(0, 0));
}

void frmMDIParent::centre(QWidget *screen)
{
    const QSize c = m_client->size();
    screen->move(std::max(0, (c.width() - screen->width()) / 2), std::max(0, (c.height() - screen->height()) / 2));
}

void frmMDIParent::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_current)
        centre(m_current);
}

void frmMDIParent::refreshMenus()
{
    QMenuBar *bar = menuBar();
    bar->clear();
    const QList<QMenu *> menus = m_current ? m_current->screenMenus() : QList<QMenu *>();
    bool anyVisible = false;
    for (QMenu *m : menus) {
        bar->addMenu(m);
        anyVisible = anyVisible || m->menuAction()->isVisible();
    }
    // A bar without a visible menu would collapse and move the client area: the blank menu keeps it.
    if (!anyVisible)
        bar->addMenu(m_menuDummy);
}

void frmMDIParent::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // From the top screen a close ends the program as its exit button does: a Work.dat that a
    // refused file read left is deleted with the rest. Elsewhere the operator is told where.
    if (isFormLoaded(QStringLiteral("frmMain"))) {
        if (auto *top = qobject_cast<frmMain *>(m_current.data()))
            top->leaveProgram();
        m_closing = true;
        event->accept();
        QCoreApplication::quit();
        return;
    }
    gfniShowMsg(QStringLiteral("トップ画面で終了して下さい。"), mb::Exclamation | mb::SystemModal);
    event->ignore();
}

bool frmMDIParent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize && m_current)
        centre(m_current);
    // Compared as plain objects: a screen being destroyed is no longer a Screen.
    if (event->type() == QEvent::Resize && watched == m_shownScreen && m_current) {
        fitClient();
        centre(m_current);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_status) {
            // Clearing the data-changed flag from here is a developer's shortcut only.
            if (gfDebugMode)
                gfDataChanged = false;
        }
        for (int i = 0; i < 3; ++i)
            if (watched == m_opt[i]) {
                selectPatternPressed(i);
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMDIParent::selectPatternPressed(int index)
{
    setEnabled(false);
    m_menuHelp->setEnabled(false);
    for (QRadioButton *o : m_opt)
        o->setEnabled(false);
    if (const auto &sw = screens::scheduleSwitch())
        sw(index);
    else
        changeForm(index == 2 ? QStringLiteral("frmSchedule") : QStringLiteral("frmPattern"), m_current);
    for (QRadioButton *o : m_opt)
        o->setEnabled(true);
    m_opt[index]->setChecked(true);
    m_menuHelp->setEnabled(true);
    setEnabled(true);
    if (m_current)
        m_current->afterKindChosen();
}

bool gfnfIVRListMayChange()
{
    bool sameUser = false;
    if (!gfnfIsAutoRunning(&sameUser))
        return true;
    if (sameUser)
        gfniMsgAutoSetIVRList();
    else
        gfniMsgAutoBusy(4);
    return false;
}

void gsbShowIVRList(Screen *current, const QString &backForm)
{
    if (!gfnfIVRListMayChange())
        return;
    if (auto *frame = frmMDIParent::instance())
        frame->changeForm(QStringLiteral("frmIVRList"), current, [backForm](Screen *s) { s->setBackForm(backForm); });
}

} // namespace shell
