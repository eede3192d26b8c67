/*
 * Runs a modal dialog that shows and changes a device's response, timer and manual operation modes
 * through the monitor's SocketControl. The constructor builds the widgets, fills them from the
 * link and starts a 50 ms timer. Each tick reads the link state, requests and reloads names when
 * the monitor reports an update, and applies the lock state to the buttons. User actions only send
 * a request and set AnswerWaitFlag; the display changes when a later tick sees the new device
 * state. The three drop-down lists hold the choices as their active rows, which the labels and the
 * set command both read.
 */
#include "devices/frmChangeMode.h"

#include "common/ProgressSource.h"
#include "common/SpreadGrid.h"
#include "common/mdlMsgTables.h"
#include "common/mdlWindow.h"
#include "devices/frmMonitor.h"
#include "devices/monitor/MonitorLogic.h"
#include "link/SocketControl.h"
#include "platform/AppPath.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace devices {

using namespace monitor;
using common_ui::SpreadGrid;

// Static, so it outlives a single dialog; the constructor clears it. While true, the tick starts
// no further receive.
bool frmChangeMode::WaitReceive = false;
// Set to 1 just before a change is sent. The tick answers a value of 2 by clearing it to 0 and,
// unless names are loading, releasing the lock.
int frmChangeMode::AnswerWaitFlag = 0;

namespace {
void setFore(QLabel *l, const QColor &c)
{
    // Changes a copy of the label's own palette, so its other colour roles stay as they were.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

// Makes a label look like an input field: the application's Base colour while usable, its Button
// colour while locked. The label paints its background only with autoFillBackground on, so the
// colour would not show without it.
void setChoiceLook(QLabel *l, bool enabled)
{
    QPalette p = l->palette();
    p.setColor(QPalette::Window, QApplication::palette().color(enabled ? QPalette::Base : QPalette::Button));
    l->setPalette(p);
    l->setAutoFillBackground(true);
}

// Builds a closed, read-only list. Row 0 and column 0 are headings, so heads.at(0) goes to column
// 1 and the data begins at row 1. Row numbers can therefore serve directly as pattern numbers
// counted from 1.
SpreadGrid *makeList(const QString &name, int rows, const QStringList &heads, QWidget *parent)
{
    auto *g = new SpreadGrid(parent);
    g->setObjectName(name);
    g->setMaxRows(rows);
    g->setMaxCols(static_cast<int>(heads.size()));
    g->setText(0, 0, QStringLiteral("No."));
    for (int c = 0; c < heads.size(); ++c)
        g->setText(0, c + 1, heads.at(c));
    g->setReadOnly(true);
    g->setRowSelect(true);
    // The active row moves with the mouse and the arrow keys only. With Tab moving it, hiding the
    // focused list after a choice (which passes the focus on as Tab does) stepped to the next row.
    g->setTabKeyNavigation(false);
    g->hide();
    return g;
}
} // namespace

void frmChangeMode::setVisible(bool visible)
{
    // When placeBeforeShow returns false the base call is left out, so this call does not change
    // the visibility itself.
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}

// The monitor must not be null, since loading the data goes through its link. The widgets have to
// exist before msbLoadModeData fills them, and the timer starts last so that a tick finds
// everything in place.
frmChangeMode::frmChangeMode(frmMonitor *monitor)
    : QDialog(monitor, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_monitor(monitor)
{
    setObjectName(QStringLiteral("frmChangeMode"));
    platform::setTitleBarBoxes(this, {});
    setWindowTitle(QStringLiteral("動作モード変更"));
    // Closing also deletes the dialog, so it has to live on the heap, and code that waits in a
    // nested call must check that it still exists.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // Left only by 閉じる (or closed by the monitor).
    keepOpenOnEscape(this);
    buildControls();
    m_loadingNames = false;
    // Both statics may still hold values from an earlier dialog, which would hold back the receive
    // or release a lock at the wrong time.
    WaitReceive = false;
    m_lockState = 0;
    AnswerWaitFlag = 0;
    // Starts as true, so if the link reports no messages the first tick sees a difference and
    // loads the lists once more.
    m_messageExist = true;
    msbLoadModeData();
    m_tmrSocketInfo = new QTimer(this);
    m_tmrSocketInfo->setInterval(50);
    connect(m_tmrSocketInfo, &QTimer::timeout, this, &frmChangeMode::tmrSocketInfoTick);
    m_tmrSocketInfo->start();
}

frmChangeMode::~frmChangeMode()
{
    // The children go after this class: nothing of theirs may reach its handlers any more.
    for (QObject *o : findChildren<QObject *>())
        o->removeEventFilter(this);
    removeEventFilter(this);
    // Drops the lambdas connected with this dialog as receiver. A focusLost during teardown would
    // otherwise run code on members that are already gone.
    for (SpreadGrid *l : {m_ssSentaku, m_ssMuzyouken, m_ssOutou})
        l->disconnect(this);
}

// Dereferences both the monitor and its link without a test, so the tick and the code after the
// message box check m_monitor before coming here.
lanlink::SocketControl &frmChangeMode::sck() const { return *m_monitor->sckLAN(); }

// Stops the periodic refresh; from then on the state advances only when tmrSocketInfoTick is
// called directly.
void frmChangeMode::handDriven() { m_tmrSocketInfo->stop(); }

void frmChangeMode::buildControls()
{
    setFixedSize(470, 470);
    auto *v = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // Builds one set/release group and returns it, handing the state label and the button back
    // through the reference parameters. The label's object name is chosen from the group's name.
    auto frame = [this](const QString &name, const QString &title, QLabel *&state, QPushButton *&btn, const QString &btnName,
                        const QString &tip) {
        auto *f = new QGroupBox(title, this);
        f->setObjectName(name);
        auto *fl = new QVBoxLayout(f);
        state = new QLabel(f);
        state->setObjectName(name == QLatin1String("fraOutouMode") ? QStringLiteral("lblOutouMode") : QStringLiteral("lblTimerMode"));
        state->setAlignment(Qt::AlignCenter);
        btn = new QPushButton(f);
        btn->setObjectName(btnName);
        btn->setToolTip(tip);
        btn->setMinimumHeight(34);
        fl->addWidget(state);
        fl->addWidget(btn);
        // A press on the group's free area reaches eventFilter, which closes an open list.
        f->installEventFilter(this);
        return f;
    };
    top->addWidget(frame(QStringLiteral("fraOutouMode"), QStringLiteral("応答セット/解除"), m_lblOutouMode, m_cmdSetOutou,
                         QStringLiteral("cmdSetOutou"), QStringLiteral("応答モードをセット/解除します。")));
    top->addWidget(frame(QStringLiteral("fraTimerMode"), QStringLiteral("タイマーセット/解除"), m_lblTimerMode, m_cmdSetTimer,
                         QStringLiteral("cmdSetTimer"), QStringLiteral("タイマーモードをセット/解除します。")));
    v->addLayout(top);

    m_fraSetMode = new QGroupBox(QStringLiteral("マニュアル動作モード変更"), this);
    m_fraSetMode->setObjectName(QStringLiteral("fraSetMode"));
    auto *g = new QGridLayout(m_fraSetMode);
    auto *statusTitle = new QLabel(QStringLiteral("現在のマニュアル動作"), m_fraSetMode);
    statusTitle->setObjectName(QStringLiteral("lblManualStatusTitle"));
    m_lblManualStatus = new QLabel(m_fraSetMode);
    m_lblManualStatus->setObjectName(QStringLiteral("lblManualStatus"));
    m_lblManualStatus->setTextFormat(Qt::PlainText);
    m_lblModeSelectTitle = new QLabel(QStringLiteral("応答モード"), m_fraSetMode);
    m_lblModeSelectTitle->setObjectName(QStringLiteral("lblModeSelectTitle"));
    m_cmbModeSelect = new QComboBox(m_fraSetMode);
    m_cmbModeSelect->setObjectName(QStringLiteral("cmbModeSelect"));
    g->addWidget(statusTitle, 0, 0);
    g->addWidget(m_lblManualStatus, 0, 1);
    g->addWidget(m_lblModeSelectTitle, 1, 0);
    g->addWidget(m_cmbModeSelect, 1, 1);
    // Builds one choice row of title, framed label and arrow button, and stores the label and
    // button in the members passed by reference.
    auto panel = [this](const QString &name, const QString &title, const QString &titleName, QLabel *&choice,
                        const QString &choiceName, QToolButton *&drop, const QString &dropName) {
        auto *p = new QWidget(m_fraSetMode);
        p->setObjectName(name);
        auto *h = new QHBoxLayout(p);
        h->setContentsMargins(0, 0, 0, 0);
        auto *t = new QLabel(title, p);
        t->setObjectName(titleName);
        t->installEventFilter(this);
        choice = new QLabel(p);
        choice->setObjectName(choiceName);
        choice->setTextFormat(Qt::PlainText);
        choice->setFrameShape(QFrame::Box);
        choice->setMinimumWidth(220);
        choice->setFixedHeight(24);
        choice->installEventFilter(this);
        setChoiceLook(choice, true);
        drop = new QToolButton(p);
        drop->setObjectName(dropName);
        drop->setArrowType(Qt::DownArrow);
        // Captures the name by value because the parameter is gone by the time of a click. The
        // list pointers are read at click time, as the lists are created further down and do not
        // exist yet.
        connect(drop, &QToolButton::clicked, this, [this, dropName] {
            msbToggleList(dropName == QLatin1String("cmdSentaku") ? m_ssSentaku
                          : dropName == QLatin1String("cmdTrans") ? m_ssMuzyouken
                                                                   : m_ssOutou);
        });
        h->addWidget(t);
        h->addWidget(choice, 1);
        h->addWidget(drop);
        return p;
    };
    m_fraSentaku = panel(QStringLiteral("fraSentaku"), QStringLiteral("転送ﾊﾟﾀｰﾝ"), QStringLiteral("lblSentakuTitle"), m_lblSentaku,
                         QStringLiteral("lblSentaku"), m_cmdSentaku, QStringLiteral("cmdSentaku"));
    m_fraMuzyouken = panel(QStringLiteral("fraMuzyouken"), QStringLiteral("転送先"), QStringLiteral("lblTransTitle"), m_lblTrans,
                           QStringLiteral("lblTrans"), m_cmdTrans, QStringLiteral("cmdTrans"));
    m_fraOutou = panel(QStringLiteral("fraOutou"), QStringLiteral("ﾒｯｾｰｼﾞch"), QStringLiteral("lblOutouTitle"), m_lblOutou,
                       QStringLiteral("lblOutou"), m_cmdOutou, QStringLiteral("cmdOutou"));
    m_fraTree = new QWidget(m_fraSetMode);
    m_fraTree->setObjectName(QStringLiteral("fraTree"));
    auto *th = new QHBoxLayout(m_fraTree);
    th->setContentsMargins(0, 0, 0, 0);
    auto *treeTitle = new QLabel(QStringLiteral("転送ﾊﾟﾀｰﾝ"), m_fraTree);
    treeTitle->setObjectName(QStringLiteral("lblTreePatternTitle"));
    th->addWidget(treeTitle);
    for (int i = 0; i < 2; ++i) {
        m_optTreePattern[static_cast<size_t>(i)] = new QRadioButton(QString::number(i + 1), m_fraTree);
        m_optTreePattern[static_cast<size_t>(i)]->setObjectName(QStringLiteral("optTreePattern_%1").arg(i));
        // An auto-exclusive button cannot be unchecked by itself, but fillTree needs to clear one.
        // The two toggled handlers below take over the exclusion, and cmdSetClick reads the case
        // of none checked as 0.
        m_optTreePattern[static_cast<size_t>(i)]->setAutoExclusive(false);
        th->addWidget(m_optTreePattern[static_cast<size_t>(i)]);
    }
    // Checking one button unchecks the other. That raises toggled(false) on the other button,
    // which its handler ignores, so the pair does not loop.
    connect(m_optTreePattern[0], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_optTreePattern[1]->setChecked(false);
    });
    connect(m_optTreePattern[1], &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_optTreePattern[0]->setChecked(false);
    });
    m_optTreePattern[0]->setChecked(true);
    th->addStretch();
    // All four panels share the same grid cell and start hidden; onKindChanged shows the one that
    // fits the chosen mode.
    for (QWidget *p : {m_fraSentaku, m_fraTree, m_fraMuzyouken, m_fraOutou}) {
        g->addWidget(p, 2, 0, 1, 2);
        p->hide();
    }
    m_cmdSet = new QPushButton(QStringLiteral("セット"), m_fraSetMode);
    m_cmdSet->setObjectName(QStringLiteral("cmdSet"));
    m_cmdSet->setToolTip(QStringLiteral("マニュアル動作モードを、選択した動作モードに変更します。"));
    g->addWidget(m_cmdSet, 3, 1, Qt::AlignRight);
    // Keeps the height of the panel row even while no panel is visible, so the set button does not
    // move up.
    g->setRowMinimumHeight(2, 30);
    v->addWidget(m_fraSetMode);
    m_fraSetMode->installEventFilter(this);
    m_lblManualStatus->installEventFilter(this);
    m_lblModeSelectTitle->installEventFilter(this);

    auto *bottom = new QHBoxLayout;
    m_picLoadMessage = new QWidget(this);
    m_picLoadMessage->setObjectName(QStringLiteral("picLoadMessage"));
    auto *pl = new QVBoxLayout(m_picLoadMessage);
    for (const char *t : {"しばらくお待ち下さい・・・", "装置の操作完了待ちです。"}) {
        auto *l = new QLabel(QString::fromUtf8(t), m_picLoadMessage);
        l->setObjectName(QStringLiteral("lblLoadMessage"));
        pl->addWidget(l);
    }
    m_picLoadMessage->hide();
    bottom->addWidget(m_picLoadMessage);
    bottom->addStretch();
    m_cmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    m_cmdClose->setToolTip(QStringLiteral("この画面を閉じます。"));
    m_cmdClose->setMinimumSize(81, 41);
    bottom->addWidget(m_cmdClose);
    v->addLayout(bottom);

    // The lists drop over the panel, as top-level children of the dialog.
    m_ssSentaku = makeList(QStringLiteral("ssSentaku"), 20, {QStringLiteral("パターン名")}, this);
    m_ssMuzyouken = makeList(QStringLiteral("ssMuzyouken"), 100,
                             {QStringLiteral("転送先名"), QStringLiteral("電話番号"), QStringLiteral("転送種別")}, this);
    m_ssOutou = makeList(QStringLiteral("ssOutou"), 10, {QStringLiteral("ch"), QStringLiteral("コメント")}, this);
    for (SpreadGrid *l : {m_ssSentaku, m_ssMuzyouken, m_ssOutou}) {
        // Fits inside the fixed 470 by 470 dialog: the right edge is 60 + 400 = 460 and the bottom
        // edge 250 + 200 = 450.
        l->setGeometry(60, 250, 400, 200);
        connect(l, &SpreadGrid::mouseReleased, this, [this, l](int, int) { msbCommitList(l); });
        // Enter commits on release, after the arrow keys have moved the active row; other keys
        // leave the list open.
        connect(l, &SpreadGrid::keyReleased, this, [this, l](int key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                msbCommitList(l);
        });
        // Only an open list that loses the focus closes the lists: a list hidden after a choice may
        // still hold the focus, and giving it up to the next list opened must not close that one.
        connect(l, &SpreadGrid::focusLost, this, [this, l] {
            if (l->isVisible())
                msbHideLists();
        });
    }
    // The dialog filters its own events too, so a press on its bare background also closes the
    // lists.
    installEventFilter(this);

    connect(m_cmbModeSelect, &QComboBox::currentIndexChanged, this, [this] { onKindChanged(); });
    connect(m_cmdSet, &QPushButton::clicked, this, &frmChangeMode::cmdSetClick);
    connect(m_cmdSetOutou, &QPushButton::clicked, this, &frmChangeMode::cmdSetOutouClick);
    connect(m_cmdSetTimer, &QPushButton::clicked, this, &frmChangeMode::cmdSetTimerClick);
    connect(m_cmdClose, &QPushButton::clicked, this, &frmChangeMode::closeScreen);
}

// Acts on mouse presses alone and hands every event on to QDialog, so the watched widgets still
// get their normal handling.
bool frmChangeMode::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_lblSentaku)
            msbToggleList(m_ssSentaku);
        else if (watched == m_lblTrans)
            msbToggleList(m_ssMuzyouken);
        else if (watched == m_lblOutou)
            msbToggleList(m_ssOutou);
        else
            msbHideLists();
    }
    return QDialog::eventFilter(watched, event);
}

void frmChangeMode::closeScreen()
{
    if (m_closed)
        return;
    // Set before the other steps, so a second call returns at once and a tick or a waiting
    // askResponse sees that the screen is finished.
    m_closed = true;
    m_tmrSocketInfo->stop();
    gsbCloseProgress();
    closeModelessBox();
    // Comes last because closing leads to the deletion of this object.
    close();
}

// Reloads every choice from the link. The link's numbers count from 0 and the rows from 1, hence
// the + 1: a stored 4 selects row 5. msbShowChoices has to follow the fills, since it reads the
// active rows they set.
void frmChangeMode::msbLoadModeData()
{
    lanlink::SocketControl &s = sck();
    msbFillModeSelect();
    fillSentaku(s.zi34_ManualSentakuPattern() + 1);
    fillTree(s.zj35_ManualTreePattern() + 1);
    fillMuzyouken(s.zk36_ManualMuzyoukenTransNo() + 1);
    fillOutou(s.zl37_ManualOutouCh() + 1);
    msbShowChoices();
}

void frmChangeMode::msbFillModeSelect()
{
    lanlink::SocketControl &s = sck();
    std::array<bool, 7> use{};
    for (int i = 0; i < 7; ++i)
        use[static_cast<size_t>(i)] = s.ModeUse(i);
    // Clearing and adding items changes the current index and would call onKindChanged on a
    // half-filled box. With the signals blocked, the function calls it once itself at the end.
    const QSignalBlocker block(m_cmbModeSelect);
    m_cmbModeSelect->clear();
    // Stays -1 if the device's current mode is not among the offered entries; the first entry is
    // then selected instead.
    int selected = -1;
    for (const ModeEntry &e : modeEntries(use)) {
        m_cmbModeSelect->addItem(e.text, e.kind);
        if (e.kind == s.zh33_ManualActMode())
            selected = m_cmbModeSelect->count() - 1;
    }
    // With no usable mode there is nothing to send, so the box, its title and the set button are
    // disabled together. msbSetLockState repeats this rule when it unlocks.
    const bool any = m_cmbModeSelect->count() > 0;
    m_cmbModeSelect->setEnabled(any);
    m_lblModeSelectTitle->setEnabled(any);
    m_cmdSet->setEnabled(any);
    if (any)
        m_cmbModeSelect->setCurrentIndex(selected >= 0 ? selected : 0);
    else
        m_cmbModeSelect->setCurrentIndex(-1);
    onKindChanged();
}

void frmChangeMode::onKindChanged()
{
    // An open list may belong to the panel about to be hidden, so it is closed first.
    msbHideLists();
    const int kind = m_cmbModeSelect->currentIndex() >= 0 ? m_cmbModeSelect->currentData().toInt() : 0;
    m_fraSentaku->setVisible(kind == MANUALKIND_SENTAKU);
    m_fraTree->setVisible(kind == MANUALKIND_TREE);
    m_fraMuzyouken->setVisible(kind == MANUALKIND_MUZYOUKEN);
    m_fraOutou->setVisible(kind == MANUALKIND_OUTOU);
}

namespace {
// Rewrites a list from row 1 up to the number of flags; row n takes its flag from index n - 1.
// Rows that cannot be chosen stay visible but get the Locked role, which msbCommitList and
// cmdSetClick refuse. A row below 1 sets no active cell.
void fillRows(SpreadGrid *g, const QVector<bool> &choosable, const std::function<QStringList(int)> &texts, int row)
{
    // Redrawing stays off until texts, roles and active cell are all set, so the half-filled list
    // is not shown.
    g->setRedraw(false);
    g->clearTexts();
    g->setText(0, 0, QStringLiteral("No."));
    for (int n = 1; n <= choosable.size(); ++n) {
        const QStringList t = texts(n);
        for (int c = 0; c < t.size(); ++c)
            g->setText(n, c + 1, t.at(c));
        g->setRowRole(n, choosable.at(n - 1) ? SpreadGrid::RowRole::Normal : SpreadGrid::RowRole::Locked);
    }
    if (row >= 1)
        g->setActiveCell(row, 1);
    g->setRedraw(true);
}
} // namespace

void frmChangeMode::fillSentaku(int wanted)
{
    lanlink::SocketControl &s = sck();
    QVector<bool> use;
    // Twenty flags match the twenty rows made in buildControls; pattern n is at index n - 1.
    for (int n = 1; n <= 20; ++n)
        use << s.PatternUse_Sentaku(n);
    fillRows(m_ssSentaku, use, [&s](int n) { return QStringList{s.PatternName_Sentaku(n)}; }, defaultRow(use, wanted, 0));
}

void frmChangeMode::fillTree(int wanted)
{
    lanlink::SocketControl &s = sck();
    for (int n = 1; n <= 2; ++n) {
        QRadioButton *o = m_optTreePattern[static_cast<size_t>(n - 1)];
        o->setText(QString::number(n) + QLatin1Char(' ') + s.PatternName_Tree(n));
        // Kept for msbSetLockState, which needs the flag to restore each button when the lock
        // ends.
        m_treeUse[static_cast<size_t>(n - 1)] = s.PatternUse_Tree(n);
        o->setEnabled(s.PatternUse_Tree(n));
    }
    if (wanted >= 1 && wanted <= 2 && s.PatternUse_Tree(wanted))
        m_optTreePattern[static_cast<size_t>(wanted - 1)]->setChecked(true);
    else
        m_optTreePattern[0]->setChecked(false);
}

void frmChangeMode::fillMuzyouken(int wanted)
{
    lanlink::SocketControl &s = sck();
    QVector<bool> ok;
    // Whether a destination can be chosen depends on its line type alone; the name and telephone
    // number are only shown.
    for (int n = 1; n <= 100; ++n)
        ok << muzyoukenChoosable(s.TransLineType(n));
    fillRows(m_ssMuzyouken, ok,
             [&s](int n) { return QStringList{s.TransName(n), s.TransTEL(n), lineTypeText(s.TransLineType(n))}; },
             defaultRow(ok, wanted, 0));
}

// Rows 1 to 10 stand for message channels 240 to 249, hence 239 + n. A row's choice depends on
// that channel's record information and on whether messages exist, which is why the tick reloads
// when the latter changes.
void frmChangeMode::fillOutou(int wanted)
{
    lanlink::SocketControl &s = sck();
    QVector<bool> ok;
    for (int n = 1; n <= 10; ++n)
        ok << outouChoosable(s.zn39_MessageRecInfo(239 + n), s.zm38_MessageExist());
    fillRows(m_ssOutou, ok, [&s](int n) { return QStringList{QString::number(239 + n), s.MessageComment(239 + n)}; },
             defaultRow(ok, wanted, 1));
}

// Copies the active row of each list into its label, with a fallback when the name is empty: row 3
// of the first list gives 選択転送3, and a destination shows its telephone number from column 2. In
// the last list the comment is in column 2, because column 1 holds the channel. No active row
// gives an empty label.
void frmChangeMode::msbShowChoices()
{
    const int rs = m_ssSentaku->activeRow();
    const QString sentaku = rs >= 1 ? m_ssSentaku->text(rs, 1) : QString();
    m_lblSentaku->setText(rs < 1 ? QString() : sentaku.isEmpty() ? QStringLiteral("選択転送") + QString::number(rs) : sentaku);
    const int rm = m_ssMuzyouken->activeRow();
    const QString name = rm >= 1 ? m_ssMuzyouken->text(rm, 1) : QString();
    m_lblTrans->setText(rm < 1 ? QString() : name.isEmpty() ? m_ssMuzyouken->text(rm, 2) : name);
    const int ro = m_ssOutou->activeRow();
    const QString comment = ro >= 1 ? m_ssOutou->text(ro, 2) : QString();
    m_lblOutou->setText(ro < 1 ? QString() : comment.isEmpty() ? QStringLiteral("応答専用") + QString::number(ro) : comment);
}

void frmChangeMode::msbToggleList(SpreadGrid *list)
{
    if (list->isVisible()) {
        msbHideLists();
        return;
    }
    // Remembered so that msbCommitList can go back to it if the user ends on a locked row.
    m_listRowAtOpen = list->activeRow();
    list->show();
    list->raise();
    // The list needs the focus to receive the arrow and Enter keys, and to report focusLost when
    // the user goes elsewhere.
    list->setFocus();
}

// Accepts the active row or undoes the move. If the list opened on row 5 and the user clicks
// locked row 7, row 5 becomes active again. This has to happen before msbShowChoices, which reads
// the active row.
void frmChangeMode::msbCommitList(SpreadGrid *list)
{
    const int row = list->activeRow();
    if (row < 1 || list->rowRole(row) == SpreadGrid::RowRole::Locked) {
        if (m_listRowAtOpen >= 1)
            list->setActiveCell(m_listRowAtOpen, 1);
    } else {
        list->setActiveCell(row, 1);
    }
    msbShowChoices();
    msbHideLists();
}

void frmChangeMode::msbHideLists()
{
    // The lists are created late in buildControls, so the pointers are tested before use.
    for (SpreadGrid *l : {m_ssSentaku, m_ssMuzyouken, m_ssOutou})
        if (l)
            l->hide();
}

void frmChangeMode::cmdSetClick()
{
    if (m_cmbModeSelect->currentIndex() < 0)
        return;
    const int kind = m_cmbModeSelect->currentData().toInt();
    const int tree = m_optTreePattern[0]->isChecked() ? 1 : m_optTreePattern[1]->isChecked() ? 2 : 0;
    // Returns 0 for a missing or locked row, just as tree is 0 when neither button is checked, so
    // modeCommand sees one value for no choice.
    auto chosen = [](SpreadGrid *g) {
        const int r = g->activeRow();
        return r >= 1 && g->rowRole(r) != SpreadGrid::RowRole::Locked ? r : 0;
    };
    // Gets the choices of all four panels along with the kind. An empty result means there is no
    // command to send, and the screen stays as it was.
    const auto cmd = modeCommand(kind, chosen(m_ssSentaku), tree, chosen(m_ssMuzyouken), chosen(m_ssOutou));
    if (!cmd)
        return;
    // Set before sending, so that an answer arriving during the call is not overwritten by this 1.
    AnswerWaitFlag = 1;
    sck().ChangeActionMode(cmd->actionMode, cmd->patternNo);
}

void frmChangeMode::cmdSetOutouClick() { askResponse(0); }
void frmChangeMode::cmdSetTimerClick() { askResponse(1); }

// Asks before switching a mode on or off. Bit 0 is the response mode and bit 1 the timer; the
// question is 3 or 4 for bit 0 and 1 or 2 for bit 1, the higher number when the mode is already
// on.
void frmChangeMode::askResponse(int bit)
{
    // Locks the buttons while the question is open; the ticks apply the stored state again, so it
    // holds until it is changed.
    msbSetLockState(1);
    const bool on = sck().b02_MainState(bit);
    const int question = bit == 0 ? (on ? 4 : 3) : (on ? 2 : 1);
    // The dialog can be closed and deleted while the question waits, so no member may be touched
    // until this pointer has been tested.
    const QPointer<frmChangeMode> self(this);
    const int a = gfniMsgMonitor(question);
    if (!self || m_closed)
        return;
    if (!m_monitor || m_monitor->MonitorClosed) {
        closeScreen();
        return;
    }
    // An answer of 6 sends the change and 7 drops it and unlocks. The lock is set again before
    // sending because a tick may have changed it in the meantime.
    if (a == 6) {
        AnswerWaitFlag = 1;
        msbSetLockState(1);
        // Uses the state read before the question, so the command fits what the user was asked:
        // with the timer off, bit 1 sends 34, and with it on, 35.
        sck().ChangeResponseMode(bit == 0 ? (on ? 33 : 32) : (on ? 35 : 34));
    } else if (a == 7) {
        msbSetLockState(0);
    }
}

// State 0 unlocks, 1 locks everything including the close button, and 2 locks the same controls
// but still allows closing. The value is stored because each tick applies it again.
void frmChangeMode::msbSetLockState(int state)
{
    m_lockState = state;
    if (state == 1 || state == 2) {
        m_cmdSet->setEnabled(false);
        m_cmdSetOutou->setEnabled(false);
        m_cmdSetTimer->setEnabled(false);
        m_fraSetMode->setEnabled(false);
        for (QLabel *l : {m_lblSentaku, m_lblTrans, m_lblOutou})
            setChoiceLook(l, false);
        msbHideLists();
        m_cmdClose->setEnabled(state == 2);
    } else if (state == 0) {
        m_cmdSetOutou->setEnabled(true);
        m_cmdSetTimer->setEnabled(true);
        // Ticks call this every 50 ms, so the mode panel is restored only when it was really
        // locked.
        if (!m_fraSetMode->isEnabled()) {
            m_fraSetMode->setEnabled(true);
            for (QLabel *l : {m_lblSentaku, m_lblTrans, m_lblOutou})
                setChoiceLook(l, true);
            // Only patterns marked as used become available again; the flags come from the last
            // fillTree.
            for (int i = 0; i < 2; ++i)
                m_optTreePattern[static_cast<size_t>(i)]->setEnabled(m_treeUse[static_cast<size_t>(i)]);
            const bool any = m_cmbModeSelect->count() > 0;
            m_cmbModeSelect->setEnabled(any);
            m_lblModeSelectTitle->setEnabled(any);
            m_cmdSet->setEnabled(any);
        }
        m_cmdClose->setEnabled(true);
    }
}

// First moves the name transfer along, then handles a pending answer, then applies the lock and
// refreshes the texts. The branches above only change m_lockState; msbSetLockState below puts it
// into effect.
void frmChangeMode::tmrSocketInfoTick()
{
    if (m_closed || !m_monitor)
        return;
    lanlink::SocketControl &s = sck();
    // The upper four bits give the phase and the lower four are dropped: 0x35 becomes 0x30.
    const int phase = s.Status() & 0xF0;
    if (phase == lanlink::STATUS_DEFAULT && !WaitReceive && m_monitor->TourokuUpdated) {
        // While either bit is on, no receive is started; the wait message appears and closing
        // stays allowed. The next tick tests again.
        if (s.b02_MainState(6) || s.b02_MainState(2)) {
            m_lockState = 2;
            m_picLoadMessage->show();
        } else {
            m_lockState = 1;
            // Set before the request, so later ticks do not ask for the same data again.
            WaitReceive = true;
            s.ReceiveFile(platform::appFile(QStringLiteral("Work")), 161);
        }
    }
    if (phase == lanlink::STATUS_RECEIVETDATA) {
        m_picLoadMessage->hide();
        m_loadingNames = true;
        if (!gfnfIsProgressLoaded()) {
            // Showing the progress window may let other events run, so the dialog is checked again
            // before any member is used.
            const QPointer<frmChangeMode> self(this);
            gsbShowProgress(PROGRESS_DEVICE_INFO, nullptr, nullptr, &s, 1);
            if (!self || m_closed)
                return;
        }
    } else if (m_loadingNames && phase == lanlink::STATUS_DEFAULT && !s.b02_MainState(2)) {
        // Reached once per transfer, when the phase is back to default and bit 2 is off; clearing
        // m_loadingNames keeps later ticks from reloading.
        m_lockState = 0;
        m_loadingNames = false;
        gsbCloseProgress();
        msbLoadModeData();
    }
    if (AnswerWaitFlag == 2) {
        AnswerWaitFlag = 0;
        // An answer that arrives while names are loading must not unlock the screen; the end of
        // the transfer does that.
        if (!m_loadingNames)
            m_lockState = 0;
    }
    msbSetLockState(m_lockState);
    // The texts follow the state the device reports, not the click. The button names the opposite
    // action: while the mode is set, the label is red and the button offers the release.
    const bool outou = s.b02_MainState(0);
    m_cmdSetOutou->setText(outou ? QStringLiteral("解　　　除") : QStringLiteral("セ　ッ　ト"));
    m_lblOutouMode->setText(outou ? QStringLiteral("応答セット中") : QStringLiteral("応答解除中"));
    setFore(m_lblOutouMode, outou ? Qt::red : Qt::black);
    const bool timer = s.b02_MainState(1);
    m_cmdSetTimer->setText(timer ? QStringLiteral("解　　　除") : QStringLiteral("セ　ッ　ト"));
    m_lblTimerMode->setText(timer ? QStringLiteral("タイマーセット中") : QStringLiteral("タイマー解除中"));
    setFore(m_lblTimerMode, timer ? Qt::red : Qt::black);
    // The inner function picks the number that belongs to the current mode, or 0 for other modes.
    // If no text comes back, the label keeps its previous one.
    if (const auto t = manualStatusText(s.zh33_ManualActMode(), [&s] {
            switch (s.zh33_ManualActMode()) {
            case MANUALKIND_SENTAKU: return int(s.zi34_ManualSentakuPattern());
            case MANUALKIND_TREE: return int(s.zj35_ManualTreePattern());
            case MANUALKIND_MUZYOUKEN: return int(s.zk36_ManualMuzyoukenTransNo());
            case MANUALKIND_OUTOU: return int(s.zl37_ManualOutouCh());
            default: return 0;
            }
        }()))
        m_lblManualStatus->setText(*t);
    const bool exist = s.zm38_MessageExist() != 0;
    if (exist != m_messageExist) {
        // Stored before the reload, so the lists are loaded once per change and not on every tick.
        m_messageExist = exist;
        msbLoadModeData();
    }
}

} // namespace devices
