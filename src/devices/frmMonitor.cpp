/*
 * Runs the live monitor screen for one device: it opens the link to the chosen target, reads line
 * states and counters from the link object, and shows them as line icons and totals. Link events
 * arrive in onStatusChanged, which unlocks the buttons, starts the 50 ms refresh and leaves the
 * answer code in m_lastAnswer for a second timer to act on. The refresh fills the labels and
 * decides which counters are in alarm, and two slower timers do the blinking from that. Starting
 * an action locks the buttons through m_monitorState; the end of a sub-screen or a link step
 * unlocks them. While the link is up, leaving means ending the link first, and MonitorClosed then
 * tells late callbacks to do nothing.
 */
#include "devices/frmMonitor.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/ProgressSource.h"
#include "common/mdlIni.h"
#include "common/frmModelessMsgBox.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "common/mdlSound.h"
#include "devices/frmAlarmList.h"
#include "devices/frmChangeMode.h"
#include "devices/frmLineStateViews.h"
#include "devices/frmMonitorSetting.h"
#include "devices/mdlIVRName.h"
#include "devices/monitor/MonitorIcons.h"
#include "devices/monitor/MonitorPrint.h"
#include "link/SocketControl.h"
#include "link/frmSocketState.h"
#include "devices/remote/frmRemote.h"
#include "platform/AppPath.h"
#include "platform/QtMessageBoxes.h"
#include "screens/ScreenFrame.h"

#include <algorithm>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace devices {

using namespace monitor;

namespace {
// Handed out by reference so that the constructor and destructor can assign it. The QPointer also
// turns null by itself when the monitor is destroyed.
QPointer<frmMonitor> &loaded()
{
    static QPointer<frmMonitor> m;
    return m;
}

// Reformats a device time without its seconds: "2024/03/05 09:07:30" becomes "2024年03月05日 09:07".
// Text that doesn't parse in exactly that pattern is shown as it came, so an odd value stays
// visible.
QString deviceTimeText(const QString &text)
{
    if (text.isEmpty())
        return QString();
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("yyyy年MM月dd日 HH:mm")) : text;
}

void setBack(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    // The blink timers call this for the boxes on every tick, so an unchanged colour returns early
    // and causes no repaint. The fill flag is part of the test because a label whose palette
    // already holds the colour still doesn't paint it until auto-fill is on.
    if (p.color(QPalette::Window) == c && l->autoFillBackground())
        return;
    p.setColor(QPalette::Window, c);
    l->setPalette(p);
    l->setAutoFillBackground(true);
}

void setFore(QLabel *l, const QColor &c)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// The text that handleError puts in place of the device number. A code without its own text keeps
// its number, so 5 gives "ErrorCode: 5".
QString errorText(int code)
{
    switch (code) {
    case 17: case 19: case 20: return QStringLiteral("受信したデータが異常です");
    case 18: return QStringLiteral("接続できません");
    case 21: return QStringLiteral("装置番号が一致しません");
    case 22: return QStringLiteral("現在接続できません");
    case 10049: return QStringLiteral("無効なIPアドレスです");
    case 10061: return QStringLiteral("接続が拒否されました");
    default: return QStringLiteral("ErrorCode: ") + QString::number(code);
    }
}

// Indexed by the ITEM_ constants, in step with the titles and initial arrays in buildCountTab;
// reordering one means reordering all three. The names become the object names of the value
// labels, and with "Back" added, of their boxes.
const char *const kCountNames[kItemCount] = {"lblAllArrivalCount", "lblAllAnswerCount", "lblAnswerRate", "lblSAnswerRate",
                                             "lblAllOffCount",     "lblMaxWaitTime",    "lblAvgWaitTime", "lblOutouCount"};
} // namespace

frmMonitor *frmMonitor::instance() { return loaded(); }

// Lets STATUS_OPEN skip the progress window while a modeless message is still on screen.
bool modelessBoxLoaded()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<frmModelessMsgBox *>(w))
            return true;
    return false;
}

void closeModelessBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<frmModelessMsgBox *>(w))
            b->done(0);
}

frmMonitor::frmMonitor() : screens::Screen(QStringLiteral("frmMonitor")), m_sck(std::make_unique<lanlink::SocketControl>())
{
    // Registered before anything else, so instance() already answers while the controls are being
    // built.
    loaded() = this;
    setWindowTitle(QStringLiteral("モニター"));
    m_oldestBlinkColor = buttonFace();
    m_alarmBlinkColor = Qt::white;
    m_outouBlinkColor = buttonFace();
    // 255 stands for "nothing drawn yet": on the first refresh any other state counts as a change
    // and draws its icon.
    m_lineState.fill(255);
    // Must come before msbSetMonitorState and readSettings, which both write to the widgets made
    // here.
    buildControls();
    if (!gfRightModemonitor)
        m_cmdChangeMode->setEnabled(false);
    TourokuUpdated = true;
    MonitorClosed = false;
    msbSetMonitorState(MONSTATE_ACTION);
    // These flags are static members of the dialogs and outlive a monitor, so each new one resets
    // what the last one left.
    frmMonitorSetting::ButtonPushed = false;
    frmChangeMode::AnswerWaitFlag = 0;
    readSettings();

    connect(m_sck.get(), &lanlink::SocketControl::OnStatusChanged, this, &frmMonitor::onStatusChanged);
    // Creates a timer owned by this screen, stores it in the given member and ties it to a tick
    // method, but doesn't start it.
    auto timer = [this](QTimer *&t, int ms, void (frmMonitor::*fn)()) {
        t = new QTimer(this);
        t->setInterval(ms);
        connect(t, &QTimer::timeout, this, fn);
    };
    timer(m_tmrSockInfo, 50, &frmMonitor::tmrSockInfoTick);
    timer(m_tmrIVRAnswer, 100, &frmMonitor::tmrIVRAnswerTick);
    timer(m_tmrDisplayAlarm, 1000, &frmMonitor::tmrDisplayAlarmTick);
    timer(m_tmrLineStatePassion, 700, &frmMonitor::tmrLineStatePassionTick);
    // The 50 ms refresh timer stays off here. STATUS_DEFAULT starts it, once the device has
    // reported the expected number.
    m_tmrIVRAnswer->start();
    m_tmrDisplayAlarm->start();
    m_tmrLineStatePassion->start();
}

frmChangeMode *frmMonitor::changeMode() const { return m_changeMode; }
frmMonitorSetting *frmMonitor::monitorSetting() const { return m_setting; }
frmLineStateOnly *frmMonitor::lineStateOnly() const { return m_lineOnly; }
frmLineStateExplain *frmMonitor::lineStateExplain() const { return m_explain; }
lanlink::frmSocketState *frmMonitor::packetWindow() const { return m_packetWindow; }

frmMonitor::~frmMonitor()
{
    // The children (the sub-screens among them) and the link go after this class: nothing of
    // theirs may reach its handlers any more.
    for (QObject *o : findChildren<QObject *>())
        o->disconnect(this);
    // The link belongs to a unique_ptr and has no parent object, so the loop over the children
    // doesn't reach it.
    m_sck->disconnect(this);
    MonitorClosed = true;
    m_sck->setEnabled(false);
    // The packet window was made without a parent, so nothing else deletes it. It must let go of
    // the link at once, because deleteLater takes effect only after m_sck is already destroyed.
    if (m_packetWindow) {
        m_packetWindow->hide();
        m_packetWindow->setLAN(nullptr);
        m_packetWindow->deleteLater();
    }
    if (!gfDebugMode)
        QFile::remove(gfnsTourokuImagePath());
    // Another monitor may have registered itself in the meantime; its entry must stay.
    if (loaded() == this)
        loaded() = nullptr;
}

void frmMonitor::setConnectTarget(const screens::ConnectTarget &target)
{
    // The number is stored before ConnectStart because onStatusChanged compares the device's
    // reported number with it.
    IPAddress = target.ipAddress;
    Port = target.port;
    IVRNo = target.ivrNo;
    m_lblIVRNo->setText(IVRNo);
    m_lblIVRName->setText(gfnsGetIVRName(IVRNo));
    m_sck->setEnabled(!m_handDriven);
    m_sck->ConnectStart(IPAddress, Port, IVRNo);
    if (gfDebugMode && !m_packetWindow) {
        m_packetWindow = new lanlink::frmSocketState(nullptr);
        m_packetWindow->setLAN(m_sck.get());
        m_packetWindow->show();
    }
}

void frmMonitor::afterShow() { readSettings(); }

// Lets a caller run the ticks itself. Besides stopping the timers, the flag keeps setConnectTarget
// from enabling the link and STATUS_DEFAULT from starting the refresh timer later.
void frmMonitor::handDriven()
{
    m_handDriven = true;
    m_sck->setEnabled(false);
    for (QTimer *t : {m_tmrSockInfo, m_tmrIVRAnswer, m_tmrDisplayAlarm, m_tmrLineStatePassion})
        t->stop();
}

void frmMonitor::buildControls()
{
    setFixedSize(634, 632);
    auto *v = new QVBoxLayout(this);
    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("tabMonitor"));
    m_tab->addTab(buildLineTab(), QStringLiteral("動作モニター"));
    m_tab->addTab(buildCountTab(), QStringLiteral("件数モニター"));
    // Connected only after both tabs are in: adding the first tab already emits currentChanged,
    // and onTabChanged uses buttons that are created further down.
    connect(m_tab, &QTabWidget::currentChanged, this, &frmMonitor::onTabChanged);
    v->addWidget(m_tab, 1);
    auto *h = new QHBoxLayout;
    m_label1 = common_ui::label(this, QStringLiteral("Label1"), QString());
    // The link mode written by onStatusChanged is shown in debug mode only.
    m_label1->setVisible(gfDebugMode);
    h->addWidget(m_label1);
    h->addStretch();
    m_cmdHelp = common_ui::button(this, QStringLiteral("cmdHelp"), QStringLiteral("ヘルプ"), QString());
    m_cmdHelp->setVisible(false);
    m_cmdPrint = common_ui::button(this, QStringLiteral("cmdPrint"), QStringLiteral("印刷"), QStringLiteral("件数モニターの内容を印刷します。"));
    // Printing covers the counters, so onTabChanged shows this button on the second tab only.
    m_cmdPrint->setVisible(false);
    m_cmdBack = common_ui::button(this, QStringLiteral("cmdBack"), QStringLiteral("戻る"), QStringLiteral("トップ画面に戻ります。"));
    // Stays disabled until the link reaches STATUS_DEFAULT and the state becomes MONSTATE_STANDBY.
    m_cmdBack->setEnabled(false);
    for (QPushButton *b : {m_cmdHelp, m_cmdPrint, m_cmdBack}) {
        b->setMinimumSize(100, 34);
        h->addWidget(b);
    }
    v->addLayout(h);
    connect(m_cmdBack, &QPushButton::clicked, this, &frmMonitor::cmdBackClick);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmMonitor::cmdPrintClick);
    connect(m_cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
}

QWidget *frmMonitor::buildLineTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    // Each line box holds its whole caption above its icon (615 twips square); the four rows of
    // six share the height the tab leaves over.
    const int iconSide = platform::twips(615);
    for (int n = 0; n < kLineCount; ++n) {
        auto *back = new QLabel(page);
        back->setObjectName(QStringLiteral("lblLineStateBack_%1").arg(n));
        back->setFrameShape(QFrame::Box);
        auto *cv = new QVBoxLayout(back);
        cv->setContentsMargins(2, 2, 2, 4);
        cv->setSpacing(2);
        // Object names and arrays count from 0, captions and the link's line numbers from 1: index
        // 13 is captioned 回線14.
        auto *name = common_ui::label(back, QStringLiteral("lblLineName_%1").arg(n), QStringLiteral("回線%1").arg(n + 1));
        name->setAlignment(Qt::AlignCenter);
        name->setMinimumHeight(name->fontMetrics().height() + 2);
        auto *icon = new QLabel(back);
        icon->setObjectName(QStringLiteral("imgLineState_%1").arg(n));
        icon->setFixedSize(iconSide, iconSide);
        icon->setScaledContents(true);
        cv->addStretch(1);
        cv->addWidget(name);
        cv->addWidget(icon, 0, Qt::AlignHCenter);
        cv->addStretch(1);
        // A label's own size hint knows nothing of its children: the box asks for what they need.
        back->setMinimumSize(std::max(iconSide, name->fontMetrics().horizontalAdvance(QStringLiteral("回線24"))) + 12,
                             name->minimumHeight() + iconSide + 12);
        // Expanding in both directions lets the boxes share the spare room, while the minimum size
        // above keeps caption and icon from being cut.
        back->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setBack(back, buttonFace());
        m_lineBack[static_cast<size_t>(n)] = back;
        m_lineIcon[static_cast<size_t>(n)] = icon;
        // Fills row by row, six to a row: index 13 lands in row 2, column 1, both counted from 0.
        grid->addWidget(back, n / 6, n % 6);
    }
    v->addLayout(grid, 1);
    auto *hb = new QHBoxLayout;
    m_cmdShowLineStateExplain = common_ui::button(page, QStringLiteral("cmdShowLineStateExplain"), QStringLiteral("アイコンの説明"), QStringLiteral("回線モニターで表示されるアイコンの説明を表示します。"));
    m_cmdLineState = common_ui::button(page, QStringLiteral("cmdLineState"), QStringLiteral("回線状態一覧"), QStringLiteral("画面全体で回線状態のみを表示します。"));
    hb->addStretch();
    hb->addWidget(m_cmdShowLineStateExplain);
    hb->addWidget(m_cmdLineState);
    v->addLayout(hb);
    auto *fra = new QGroupBox(QStringLiteral("装置情報"), page);
    fra->setObjectName(QStringLiteral("fraIVRInfo"));
    auto *g = new QGridLayout(fra);
    m_lblIVRNo = common_ui::label(fra, QStringLiteral("lblIVRNo"), QString());
    m_lblIVRName = common_ui::label(fra, QStringLiteral("lblIVRName"), QString());
    m_lblActionMode = common_ui::label(fra, QStringLiteral("lblActionMode"), QString());
    m_lblOutouModeTitle = common_ui::label(fra, QStringLiteral("lblOutouModeTitle"), QString());
    m_lblTimerModeTitle = common_ui::label(fra, QStringLiteral("lblTimerModeTitle"), QString());
    g->addWidget(new QLabel(QStringLiteral("装置番号"), fra), 0, 0);
    g->addWidget(m_lblIVRNo, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("装置名"), fra), 1, 0);
    g->addWidget(m_lblIVRName, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("動作モード"), fra), 2, 0);
    g->addWidget(m_lblActionMode, 2, 1);
    g->addWidget(m_lblOutouModeTitle, 0, 2);
    g->addWidget(m_lblTimerModeTitle, 1, 2);
    m_cmdChangeMode = common_ui::button(fra, QStringLiteral("cmdChangeMode"), QStringLiteral("動作モード変更"), QStringLiteral("動作モードの変更を行います。"));
    m_cmdChangeMode->setEnabled(false);
    g->addWidget(m_cmdChangeMode, 2, 2);
    g->setColumnStretch(1, 1);
    // Holds the device box to its natural height, so that extra height goes to the line grid.
    fra->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    v->addWidget(fra);
    connect(m_cmdShowLineStateExplain, &QPushButton::clicked, this, &frmMonitor::cmdShowLineStateExplainClick);
    connect(m_cmdLineState, &QPushButton::clicked, this, &frmMonitor::cmdLineStateClick);
    connect(m_cmdChangeMode, &QPushButton::clicked, this, &frmMonitor::cmdChangeModeClick);
    return page;
}

QWidget *frmMonitor::buildCountTab()
{
    static const char *const titles[kItemCount] = {"lblAllArrivalCountTitle", "lblAllAnswerCountTitle", "lblAnswerRateTitle",
                                                   "lblSAnswerRateTitle",     "lblAllOffCountTitle",    "lblMaxWaitTimeTitle",
                                                   "lblAvgWaitTimeTitle",     "lblOutouCountTitle"};
    static const char *const initial[kItemCount] = {"0 件", "0 件", "0 ％", "0 ％", "0 件", "0 秒", "0 秒", "0 件"};
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setSpacing(3);
    auto *band = new QLabel(page);
    setBack(band, QColor(0xE0, 0xE0, 0xE0));
    auto *bh = new QHBoxLayout(band);
    QFont f12 = font();
    f12.setPointSizeF(12);
    m_lblMonitorStart = common_ui::label(band, QStringLiteral("lblMonitorStart"), QString());
    m_lblNowTime = common_ui::label(band, QStringLiteral("lblNowTime"), QString());
    auto *bandTitle = new QLabel(QStringLiteral("モニター期間"), band);
    auto *tilde = new QLabel(QStringLiteral("～"), band);
    for (QLabel *l : {bandTitle, m_lblMonitorStart, tilde, m_lblNowTime})
        l->setFont(f12);
    bh->addWidget(bandTitle);
    bh->addStretch();
    bh->addWidget(m_lblMonitorStart);
    bh->addWidget(tilde);
    bh->addWidget(m_lblNowTime);
    v->addWidget(band);
    QFont big = font();
    big.setPointSizeF(21.75);
    for (int k = 0; k < kItemCount; ++k) {
        const auto i = static_cast<size_t>(k);
        auto *back = new QLabel(page);
        back->setObjectName(QLatin1String(kCountNames[k]) + QStringLiteral("Back"));
        back->setFrameShape(QFrame::Panel);
        back->setFrameShadow(QFrame::Sunken);
        // These resting colours must match those in tmrDisplayAlarmTick, which returns a box to
        // them when its alarm is off: button face for ITEM_OUTOU, white for the others.
        setBack(back, k == ITEM_OUTOU ? buttonFace() : QColor(Qt::white));
        auto *h = new QHBoxLayout(back);
        h->setContentsMargins(8, 0, 8, 0);
        // Starts with the default title; readSettings replaces it with the name from the settings.
        m_countTitle[i] = common_ui::label(back, QLatin1String(titles[k]), defaultItemName(k));
        m_countValue[i] = common_ui::label(back, QLatin1String(kCountNames[k]), QString::fromUtf8(initial[k]));
        m_countTitle[i]->setFont(big);
        m_countValue[i]->setFont(big);
        m_countValue[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(m_countTitle[i]);
        h->addWidget(m_countValue[i], 1);
        m_countBack[i] = back;
        v->addWidget(back);
    }
    auto *hb = new QHBoxLayout;
    m_cmdAlarm = common_ui::button(page, QStringLiteral("cmdAlarm"), QStringLiteral("モニター設定"), QStringLiteral("お知らせ条件や自動件数クリア日時の設定を行います。"));
    m_cmdAllClear = common_ui::button(page, QStringLiteral("cmdAllClear"), QStringLiteral("全件数クリア"), QStringLiteral("すべての件数をクリアします。"));
    m_cmdAlarm->setEnabled(false);
    m_cmdAllClear->setEnabled(false);
    hb->addStretch();
    hb->addWidget(m_cmdAlarm);
    hb->addWidget(m_cmdAllClear);
    v->addLayout(hb);
    connect(m_cmdAlarm, &QPushButton::clicked, this, &frmMonitor::cmdAlarmClick);
    connect(m_cmdAllClear, &QPushButton::clicked, this, &frmMonitor::cmdAllClearClick);
    return page;
}

void frmMonitor::paintEvent(QPaintEvent *event)
{
    // Settings are read again on each repaint, so a change to the ini file shows up without
    // reopening the screen.
    readSettings();
    screens::Screen::paintEvent(event);
}

void frmMonitor::readSettings()
{
    const QString ini = QStringLiteral("PCSetting.ini");
    m_settings = MonitorSettings::load(
        [&](const QString &key, const QString &def) { return gfnsReadIni(ini, QStringLiteral("Monitor"), key, def); });
    for (int k = 0; k < kItemCount; ++k) {
        QLabel *t = m_countTitle[static_cast<size_t>(k)];
        // As this runs on every repaint, a title is set only when it differs, so that painting
        // doesn't keep asking for more painting.
        if (t->text() != m_settings.itemName[static_cast<size_t>(k)])
            t->setText(m_settings.itemName[static_cast<size_t>(k)]);
    }
}

// Applies a state to the buttons but doesn't store it; callers set m_monitorState themselves,
// because the refresh applies that member again on every tick. MONSTATE_STANDBY enables by the
// current tab: on the count tab the settings and clear buttons come on and the line buttons go
// off. The other two states disable everything, and an unknown state changes nothing.
void frmMonitor::msbSetMonitorState(int state)
{
    const bool right = gfRightModemonitor;
    switch (state) {
    case MONSTATE_STANDBY:
        m_lineTabEnabled = m_tab->currentIndex() == 0;
        m_countTabEnabled = !m_lineTabEnabled;
        m_tab->setEnabled(true);
        m_cmdShowLineStateExplain->setEnabled(m_lineTabEnabled);
        m_cmdLineState->setEnabled(m_lineTabEnabled);
        // Without the right to change modes the button is left alone and keeps the disabled state
        // from construction.
        if (right)
            m_cmdChangeMode->setEnabled(m_lineTabEnabled);
        m_cmdAlarm->setEnabled(m_countTabEnabled);
        m_cmdAllClear->setEnabled(m_countTabEnabled);
        m_cmdPrint->setEnabled(true);
        m_cmdBack->setEnabled(true);
        m_cmdHelp->setEnabled(true);
        break;
    case MONSTATE_ACTION:
    case MONSTATE_ALLFALSE:
        // Only MONSTATE_ACTION forgets which tab was active; MONSTATE_ALLFALSE keeps the flags,
        // and the next standby works them out again anyway.
        if (state == MONSTATE_ACTION)
            m_lineTabEnabled = m_countTabEnabled = false;
        // The tab bar only: the pages' own buttons follow the table below.
        m_tab->tabBar()->setEnabled(false);
        for (QPushButton *b : {m_cmdShowLineStateExplain, m_cmdLineState, m_cmdChangeMode, m_cmdAlarm, m_cmdAllClear,
                               m_cmdPrint, m_cmdBack, m_cmdHelp})
            b->setEnabled(false);
        // Returns instead of breaking, since the line after the switch would turn the tab bar back
        // on.
        return;
    default: return;
    }
    m_tab->tabBar()->setEnabled(true);
}

void frmMonitor::onTabChanged(int index)
{
    m_cmdPrint->setVisible(index == 1);
    m_lineTabEnabled = index == 0;
    m_countTabEnabled = index == 1;
    m_cmdShowLineStateExplain->setEnabled(m_lineTabEnabled);
    m_cmdLineState->setEnabled(m_lineTabEnabled);
    if (gfRightModemonitor)
        m_cmdChangeMode->setEnabled(m_lineTabEnabled);
    m_cmdAlarm->setEnabled(m_countTabEnabled);
    m_cmdAllClear->setEnabled(m_countTabEnabled);
    // A disabled button can't take the focus, so it moves only when leaving is possible.
    if (m_cmdBack->isEnabled())
        m_cmdBack->setFocus();
}

void frmMonitor::stopTimers()
{
    // Unlike the timers themselves, this flag lasts: a later STATUS_DEFAULT sees it and doesn't
    // start the refresh again.
    m_timersStopped = true;
    m_sockInfoOn = false;
    for (QTimer *t : {m_tmrSockInfo, m_tmrIVRAnswer, m_tmrDisplayAlarm, m_tmrLineStatePassion})
        t->stop();
}

void frmMonitor::onStatusChanged(int changedStatus, int answer, int errorCode)
{
    // The message boxes below can let other events run, and the monitor may be deleted meanwhile.
    // After each of them self is checked before a member is touched.
    const QPointer<frmMonitor> self(this);
    switch (changedStatus) {
    case lanlink::STATUS_NONE: {
        m_label1->setText(QStringLiteral("Mode : NONE"));
        // The link has ended, and this branch decides whether to say why. A device number other
        // than the requested one is reported as error 21; failing that, a set close flag is
        // reported as 22; otherwise the monitor closes without a message.
        const QString reported = m_sck->a01_IVRNo();
        if (!reported.isEmpty() && reported != IVRNo) {
            handleError(21);
            if (!self)
                return;
        } else if (m_sck->IVRCloseFlag) {
            gsbMsgLANError(22, IVRNo, reported);
            if (!self)
                return;
        }
        gsbCloseProgress();
        stopTimers();
        frmChangeMode::WaitReceive = false;
        // Stored before closing and followed by a return, so no member is touched once
        // msbCloseMonitor has switched screens.
        m_lastAnswer = answer;
        msbCloseMonitor();
        return;
    }
    case lanlink::STATUS_OPEN:
        m_label1->setText(QStringLiteral("Mode : OPEN"));
        if (!modelessBoxLoaded())
            gsbShowProgress(PROGRESS_LAN_CONNECT, nullptr, nullptr, m_sck.get());
        break;
    case lanlink::STATUS_CLOSE: m_label1->setText(QStringLiteral("Mode : CLOSE")); break;
    case lanlink::STATUS_DEFAULT:
        m_label1->setText(QStringLiteral("Mode : DEFAULT"));
        // The wrong device answered. Only the link is ended here; the STATUS_NONE branch then
        // reports the mismatch and closes the monitor.
        if (m_sck->a01_IVRNo() != IVRNo) {
            m_sck->ConnectEnd();
        } else {
            // Back to standby unless a sub-screen is open; with one open, the state it set stays
            // and the buttons remain locked. This also ends the lock that cmdAllClearClick leaves
            // behind.
            if (!m_setting && !m_changeMode)
                m_monitorState = MONSTATE_STANDBY;
            msbSetMonitorState(m_monitorState);
            frmChangeMode::WaitReceive = false;
            gsbCloseProgress();
            m_sockInfoOn = true;
            if (!m_handDriven && !m_timersStopped)
                m_tmrSockInfo->start();
        }
        if (gfMonitorRepeatTest)
            m_cmdBack->setFocus();
        break;
    case lanlink::STATUS_CHANGEMODE: m_label1->setText(QStringLiteral("Mode : CHANGEMODE")); break;
    case lanlink::STATUS_MONITORSETTING: m_label1->setText(QStringLiteral("Mode : MONITORSETTING")); break;
    case lanlink::STATUS_MONITORCLEAR: m_label1->setText(QStringLiteral("Mode : MONITORCLEAR")); break;
    case lanlink::STATUS_SENDTDATA: m_label1->setText(QStringLiteral("Mode : SENDTDATA")); break;
    case lanlink::STATUS_RECEIVETDATA: m_label1->setText(QStringLiteral("Mode : RECEIVETDATA")); break;
    case lanlink::STATUS_RECEIVETDATA + 2:
        // Answer 0xF0 at this step clears the flag that tmrSockInfoTick raises when the device's
        // update number changes.
        if (answer == 0xF0)
            TourokuUpdated = false;
        break;
    case lanlink::STATUS_ERROR: handleError(errorCode); break;
    default: break;
    }
    // Hands the answer to tmrIVRAnswerTick. There is one slot, so a later status replaces an
    // answer not yet picked up, even with 0.
    if (self)
        m_lastAnswer = answer;
}

// Stops the refresh first so that it can't overwrite the error text, then brings the monitor back
// from the full-screen view and silences alarms before the message appears. Callers must check
// that the monitor still exists afterwards.
void frmMonitor::handleError(int errorCode)
{
    stopTimers();
    setFore(m_lblIVRNo, Qt::red);
    if (m_lineOnly) {
        m_lineOnly->close();
        show();
    }
    frmAlarmList::unloadList();
    gsbStopSound();
    m_lblIVRNo->setText(errorText(errorCode));
    gsbMsgLANError(errorCode, IVRNo, m_sck->a01_IVRNo());
}

void frmMonitor::tmrIVRAnswerTick()
{
    // 0 means no answer is waiting.
    if (m_lastAnswer == 0)
        return;
    const int a = m_lastAnswer;
    const QPointer<frmMonitor> self(this);
    // 0xF0 and 0xF8 pass without a message, and so does 0xF2 while WaitReceive is set. With
    // WaitReceive off, 0xF2 is shown like the other codes.
    const bool message = !(a == 0xF0 || a == 0xF8 || (a == 0xF2 && frmChangeMode::WaitReceive));
    if (message) {
        gsbCloseProgress();
        if (!frmAlarmList::isLoaded())
            gsbMsgIVRReply(a, 0);
        if (!self || MonitorClosed)
            return;
    }
    // These answers end the mode change, so its screen closes; 0xF2, for example, leaves it open.
    if ((a == 0x10 || a == 0xF4 || a >= 0xFC) && m_changeMode)
        m_changeMode->closeScreen();
    frmChangeMode::AnswerWaitFlag = 2;
    // The settings dialog's button press counts for one answer only: the flag drops whatever the
    // code is, but just 0xF0 brings the confirmation, and only while no alarm list is open.
    if (frmMonitorSetting::ButtonPushed) {
        frmMonitorSetting::ButtonPushed = false;
        if (a == 0xF0 && !frmAlarmList::isLoaded()) {
            // The answer is used up before the box goes up, so a tick that runs meanwhile doesn't
            // handle it twice.
            m_lastAnswer = 0;
            QString prompt = m_sck->v22_ClearIntervalType() == 3 ? QStringLiteral("クリア日時を解除しました。")
                                                                  : QStringLiteral("クリア日時をセットしました。");
            QString caption;
            gfniModelessMsg(prompt, caption, 0, MODELESS_OK, false);
            return;
        }
    }
    m_lastAnswer = 0;
}

// With the link up, this only locks the buttons and ends the link; the screen change follows from
// STATUS_NONE through msbCloseMonitor. Only with the link already down does it go to frmMain
// directly.
void frmMonitor::cmdBackClick()
{
    if (m_sck->Status() != lanlink::STATUS_NONE) {
        m_monitorState = MONSTATE_ALLFALSE;
        msbSetMonitorState(m_monitorState);
        m_sck->ConnectEnd();
        return;
    }
    stopTimers();
    screens::gsbChangeForm(QStringLiteral("frmMain"), this);
}

// Returns true with the buttons locked, so the caller must then open a dialog through
// openSubScreen to get them unlocked. An eb05_FileExists of 0, or one that isn't a number, shows
// the 0xF4 message and locks nothing.
bool frmMonitor::startSubScreen()
{
    if (m_sck->eb05_FileExists().toInt() == 0) {
        gsbMsgIVRReply(0xF4, 0);
        return false;
    }
    m_monitorState = MONSTATE_ALLFALSE;
    msbSetMonitorState(m_monitorState);
    return true;
}

void frmMonitor::openSubScreen(QDialog *dialog)
{
    // The unlock hangs on the dialog's destruction, not on its closing: one that was merely hidden
    // would leave the monitor locked. open() returns at once, so the refresh goes on behind the
    // dialog.
    connect(dialog, &QObject::destroyed, this, [this] {
        if (!MonitorClosed) {
            m_monitorState = MONSTATE_STANDBY;
            msbSetMonitorState(m_monitorState);
            readSettings();
        }
    });
    dialog->open();
}

void frmMonitor::cmdChangeModeClick()
{
    if (!startSubScreen())
        return;
    m_changeMode = new frmChangeMode(this);
    openSubScreen(m_changeMode);
}

void frmMonitor::cmdAlarmClick()
{
    if (!startSubScreen())
        return;
    m_setting = new frmMonitorSetting(this);
    openSubScreen(m_setting);
}

void frmMonitor::cmdAllClearClick()
{
    m_monitorState = MONSTATE_ALLFALSE;
    msbSetMonitorState(m_monitorState);
    const QPointer<frmMonitor> self(this);
    const int a = gfniMsgMonitor(0);
    if (!self || MonitorClosed)
        return;
    if (a == 6) {
        // The buttons stay locked after this request. They come back when the link next reports
        // STATUS_DEFAULT, whereas the other branch unlocks them itself.
        m_sck->MonitorClear();
    } else {
        m_monitorState = MONSTATE_STANDBY;
        msbSetMonitorState(m_monitorState);
    }
}

void frmMonitor::cmdShowLineStateExplainClick()
{
    m_cmdShowLineStateExplain->setEnabled(false);
    if (!m_explain)
        m_explain = new frmLineStateExplain(this);
    m_explain->showAt150();
    // Comes back only if the monitor is in standby on the line tab, so this doesn't undo a lock
    // set elsewhere.
    m_cmdShowLineStateExplain->setEnabled(m_monitorState == MONSTATE_STANDBY && m_lineTabEnabled);
}

void frmMonitor::cmdLineStateClick()
{
    hide();
    m_lineOnly = new frmLineStateOnly(this);
    // The monitor is hidden while the full view is up and returns when that view is destroyed,
    // unless the monitor itself is closing.
    connect(m_lineOnly, &QObject::destroyed, this, [this] {
        if (!MonitorClosed)
            show();
    });
    m_lineOnly->open();
}

void frmMonitor::cmdPrintClick()
{
    m_monitorState = MONSTATE_ALLFALSE;
    msbSetMonitorState(m_monitorState);
    const QPointer<frmMonitor> self(this);
    monitor::printCounters(this);
    // The monitor may have closed while printing; its state is restored only if it is still there.
    if (!self || MonitorClosed)
        return;
    m_monitorState = MONSTATE_STANDBY;
    msbSetMonitorState(m_monitorState);
}

void frmMonitor::msbCloseMonitor()
{
    if (MonitorClosed)
        return;
    // Set before anything is torn down: the destroyed handlers of the sub-screens and the full
    // view check it, and would otherwise unlock or show a monitor that is closing. It also makes a
    // second call return at once.
    MonitorClosed = true;
    stopTimers();
    gsbCloseProgress();
    closeModelessBox();
    if (m_setting)
        m_setting->closeScreen();
    if (m_changeMode)
        m_changeMode->closeScreen();
    delete m_explain;
    delete m_lineOnly;
    frmAlarmList::unloadList();
    gsbStopSound();
    // Last, because it hands over to frmMain and this screen shouldn't be used after it.
    screens::gsbChangeForm(QStringLiteral("frmMain"), this);
}

// ---- refresh ----

void frmMonitor::tmrSockInfoTick()
{
    if (!m_sockInfoOn || MonitorClosed)
        return;
    lanlink::SocketControl &s = *m_sck;
    if (s.IVRCloseFlag) {
        setFore(m_lblIVRNo, Qt::red);
        m_lblIVRNo->setText(QStringLiteral("現在接続できません"));
        s.ConnectEnd();
        return;
    }
    // Applied on each tick, so the buttons follow m_monitorState even when something else has
    // enabled or disabled them.
    msbSetMonitorState(m_monitorState);
    const int updated = s.ec05_FileUpdatedNo();
    // -1 means no number has been seen yet. The first value is only remembered: after 7, another 7
    // does nothing, while 8 raises TourokuUpdated.
    if (m_fileUpdatedNo == -1) {
        m_fileUpdatedNo = updated;
    } else if (updated != m_fileUpdatedNo) {
        m_fileUpdatedNo = updated;
        TourokuUpdated = true;
    }
    // A mode without a text gives no value, and the label then keeps its last one.
    if (const auto mode = actModeText(s.d04_ActMode()))
        m_lblActionMode->setText(*mode);
    const bool outou = s.b02_MainState(0);
    const bool timer = s.b02_MainState(1);
    m_lblOutouModeTitle->setText(outou ? QStringLiteral("応答セット中") : QStringLiteral("応答解除中"));
    setFore(m_lblOutouModeTitle, outou ? Qt::red : Qt::black);
    m_lblTimerModeTitle->setText(timer ? QStringLiteral("タイマーセット中") : QStringLiteral("タイマー解除中"));
    setFore(m_lblTimerModeTitle, timer ? Qt::red : Qt::black);
    m_lblMonitorStart->setText(deviceTimeText(s.za26_MonitorStartTime()));
    m_lblNowTime->setText(deviceTimeText(s.c03_MainTime()));

    checkHoldWaiting();
    const bool onlyLoaded = !m_lineOnly.isNull();
    std::array<LineCounts, kLineCount> counts;
    for (int i = 1; i <= kLineCount; ++i) {
        const auto k = static_cast<size_t>(i - 1);
        const int state = s.m13_LineState(i);
        // Pictures are normally set only when a line's state changes. When the full view has just
        // opened or closed, every line is redrawn, because a new view has no state icons yet.
        if (m_lineStateOnlyShown != onlyLoaded || m_lineState[k] != state) {
            m_lineState[k] = state;
            const LinePictures p = linePictures(state);
            m_lineIcon[k]->setPixmap(smallIcon(p.small));
            if (m_lineOnly)
                m_lineOnly->setStateIcon(i - 1, p.big);
        }
        // The order must match the fields of LineCounts, since the values are assigned by
        // position.
        counts[k] = {s.o15_CountArrival(i), s.p16_CountAnswer(i),      s.q17_CountSAnswer(i), s.r18_CountWait(i),
                     s.s19_CountMaxWaitTime(i), s.t20_CountTotalWaitTime(i), s.u21_CountOutou(i)};
    }
    m_lineStateOnlyShown = onlyLoaded;
    const auto values = counterValues(counts);
    for (int k : {ITEM_ARRIVAL, ITEM_ANSWER, ITEM_OFF, ITEM_OUTOU})
        m_countValue[static_cast<size_t>(k)]->setText(formatCount(values[static_cast<size_t>(k)]));
    for (int k : {ITEM_ANSWER_RATE, ITEM_SANSWER_RATE})
        m_countValue[static_cast<size_t>(k)]->setText(QString::number(values[static_cast<size_t>(k)]) + QStringLiteral(" ％"));
    for (int k : {ITEM_MAX_WAIT, ITEM_AVG_WAIT})
        m_countValue[static_cast<size_t>(k)]->setText(formatWaitTime(values[static_cast<size_t>(k)]));
    // Only the result is kept here; tmrDisplayAlarmTick reads it to colour the boxes.
    m_alarmOn = countAlarms(values, m_settings.zyouken, m_settings.thresholds());
    // Comes last because a new alarm closes other windows and can end with the monitor closing.
    checkIVRAlarm();
}

// Takes the texts from the labels, units included, so they are exactly what the screen shows.
std::array<QString, kItemCount> frmMonitor::counterTexts() const
{
    std::array<QString, kItemCount> t;
    for (size_t k = 0; k < t.size(); ++k)
        t[k] = m_countValue[k]->text();
    return t;
}

QString frmMonitor::periodText() const { return m_lblMonitorStart->text() + QStringLiteral(" ～ ") + m_lblNowTime->text(); }

// ---- alarms and blinking ----

void frmMonitor::checkHoldWaiting()
{
    std::array<quint8, kLineCount> states{};
    for (int i = 1; i <= kLineCount; ++i)
        states[static_cast<size_t>(i - 1)] = m_sck->m13_LineState(i);
    const bool hold = anyHoldAlarm(states);
    // Acts only when the answer changes; otherwise the sound would be restarted on each 50 ms
    // refresh.
    if (hold == m_holdWaiting)
        return;
    // Must be stored before restoreSound, which reads it.
    m_holdWaiting = hold;
    if (hold)
        gsbPlayLoopSound(platform::appFile(QStringLiteral("csalarm.wav")));
    else
        gsbStopSound();
    // gsbStopSound also cuts the sound of a device alarm that is still on, so that one is started
    // again.
    if (!hold)
        restoreSound();
}

// After any stop, the sound the state still calls for starts again: a device alarm keeps
// Alarm.wav, a waiting caller keeps csalarm.wav.
void frmMonitor::restoreSound()
{
    // A device alarm outranks a waiting caller when both are on.
    if (m_lastAlarmInfo != 0)
        gsbPlayLoopSound(platform::appFile(QStringLiteral("Alarm.wav")));
    else if (m_holdWaiting)
        gsbPlayLoopSound(platform::appFile(QStringLiteral("csalarm.wav")));
}

void frmMonitor::closeCompanionsForAlarm()
{
    if (m_lineOnly) {
        // Deleted rather than closed, so the view is gone before the alarm list is shown.
        delete m_lineOnly;
        show();
    }
    gsbCloseProgress();
    closeModelessBox();
    if (m_setting)
        m_setting->closeScreen();
    if (m_changeMode)
        m_changeMode->closeScreen();
}

void frmMonitor::checkIVRAlarm()
{
    const qint32 word = m_sck->zb27_AlarmInfo();
    const int result = compareAlarmBits(word, m_lastAlarmInfo);
    // Stored before the switch because restoreSound must judge by the new word, not the previous
    // one.
    m_lastAlarmInfo = word;
    switch (result) {
    // The full reaction: other windows are cleared away, the sound starts and the list opens.
    // Closing them can end the monitor, hence the check before going on.
    case 2: {
        const QPointer<frmMonitor> self(this);
        closeCompanionsForAlarm();
        if (!self || MonitorClosed)
            return;
        gsbPlayLoopSound(platform::appFile(QStringLiteral("Alarm.wav")));
        show();
        frmAlarmList::DisplayIVRAlarm(this, word);
        break;
    }
    case 3:
        // Updates a list that is already open, but doesn't reopen one the user has closed.
        if (frmAlarmList::isLoaded())
            frmAlarmList::DisplayIVRAlarm(this, word);
        break;
    case 0:
        frmAlarmList::unloadList();
        gsbStopSound();
        // The stop above also silenced the sound for a waiting caller. With an alarm word of 0 and
        // m_holdWaiting set, csalarm.wav starts again here.
        restoreSound();
        break;
    default: break;
    }
}

void frmMonitor::tmrDisplayAlarmTick()
{
    // The colours flip each second whether or not there is an alarm, so boxes in alarm blink in
    // step, one full cycle every two seconds.
    m_alarmBlinkColor = m_alarmBlinkColor == QColor(Qt::white) ? kAlarmRed : QColor(Qt::white);
    m_outouBlinkColor = m_outouBlinkColor == buttonFace() ? kAlarmRed : buttonFace();
    // The loop ends before ITEM_OUTOU, the last item, because that box rests on the button colour
    // instead of white and has its own blink colour.
    for (int k = 0; k < ITEM_OUTOU; ++k)
        setBack(m_countBack[static_cast<size_t>(k)], m_alarmOn[static_cast<size_t>(k)] ? m_alarmBlinkColor : QColor(Qt::white));
    setBack(m_countBack[ITEM_OUTOU], m_alarmOn[ITEM_OUTOU] ? m_outouBlinkColor : buttonFace());
}

void frmMonitor::tmrLineStatePassionTick()
{
    m_oldestBlinkColor = m_oldestBlinkColor == buttonFace() ? kOldestPink : buttonFace();
    int ringSmall = 0, ringBig = 0, holdSmall = 0, holdBig = 0;
    // Ringing lines alternate between small icons 2 and 3, held ones between 3 and 5, changing
    // every 700 ms. The phases are shared by all lines and the legend, so they blink together.
    if (m_ringBlinkPhase) {
        m_ringBlinkPhase = false;
        ringSmall = 2;
        ringBig = 1;
    } else {
        m_ringBlinkPhase = true;
        ringSmall = 3;
        ringBig = 2;
    }
    if (m_holdBlinkPhase == 1) {
        m_holdBlinkPhase = 0;
        holdSmall = 3;
        holdBig = 2;
    } else {
        m_holdBlinkPhase = 1;
        holdSmall = 5;
        holdBig = 4;
    }
    Q_UNUSED(ringBig);
    Q_UNUSED(holdBig);
    if (m_explain)
        m_explain->blink(ringSmall, holdSmall, m_oldestBlinkColor);
    for (int i = 1; i <= kLineCount; ++i) {
        const auto k = static_cast<size_t>(i - 1);
        // The line with arrival rank 0 has its box flash pink; the others go back to the button
        // colour, which also clears a line that has just lost that rank.
        const QColor box = m_sck->n14_ArrivalRank(i) == 0 ? m_oldestBlinkColor : buttonFace();
        setBack(m_lineBack[k], box);
        if (m_lineOnly)
            m_lineOnly->setBoxColor(i - 1, box);
        const Blink b = linePictures(m_sck->m13_LineState(i)).blink;
        // A line that doesn't blink keeps the icon set by tmrSockInfoTick; only the full view must
        // be told, to hide blink icons left from before.
        if (b == Blink::None) {
            if (m_lineOnly)
                m_lineOnly->showStateOnly(i - 1);
            continue;
        }
        m_lineIcon[k]->setPixmap(smallIcon(b == Blink::Ringing ? ringSmall : holdSmall));
        if (m_lineOnly)
            m_lineOnly->swapBlink(i - 1, b == Blink::Ringing);
    }
}

void registerMonitorScreens()
{
    // Registers a factory under the screen's name; the monitor itself is built only when the
    // factory is called.
    screens::ScreenRegistry::add(QStringLiteral("frmMonitor"), [] { return new frmMonitor; });
    // Gives the remote link code a callback for showing the alarm list, so it can do so without a
    // monitor open.
    remotelink::ui::setAlarmListDisplay([](QWidget *owner, qint32 word) { frmAlarmList::DisplayIVRAlarm(owner, word); });
}

} // namespace devices
