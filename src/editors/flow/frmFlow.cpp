/*
 * Runs a screen that shows the flow page of the kind selected in a list, beside a column of quick
 * options, editor buttons and a description. Selecting a kind records it in m_args, arranges the
 * column, loads the options if the kind has them and draws the page. Methods that need the working
 * database open it for that one step and close it before they touch widgets or change screens. An
 * option click stores first and redraws afterwards, because the drawing is computed from stored
 * rows. Page boxes and column buttons share their handlers, which lead to other screens or a modal
 * list.
 */
#include "editors/flow/frmFlow.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "model/mdlReaders.h"
#include "model/TransKind.h"
#include "editors/flow/FlowKind.h"
#include "editors/flow/FlowScreens.h"
#include "editors/flow/FlowOptions.h"
#include "editors/flow/FlowPage.h"
#include "editors/flow/FlowSummary.h"
#include "editors/translist/frmTourokuAs.h"
#include "registration/check/MessageUse.h"
#include "screens/Artwork.h"
#include "screens/ScreenFrame.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace flow {

namespace {

// Holds the replacement dialog for the whole program. It starts out empty, and cmdTourokuClick
// then falls back to the built-in list. As a local static it is created on first use, so the
// setter works before any screen exists.
std::function<void(QWidget *)> &muzyoukenDialog()
{
    static std::function<void(QWidget *)> d;
    return d;
}

// Left edge and width of the column. With the margin of 8 the constructor makes the window 568 +
// 174 + 8 = 750 wide.
constexpr int kColumnX = 568;
constexpr int kColumnWidth = 174;

// Checks the option at index and unchecks the others; nullopt or an index outside the array leaves
// the whole group unchecked. With three options and index 1, the loop sets off, on, off.
// setChecked does not emit clicked, so the store handlers stay quiet.
template <std::size_t N>
void choose(const std::array<QRadioButton *, N> &options, std::optional<int> index)
{
    for (std::size_t i = 0; i < N; ++i) {
        // Clearing every option of a group needs the group's exclusiveness off for a moment.
        options[i]->setAutoExclusive(false);
        options[i]->setChecked(index && *index == int(i));
        options[i]->setAutoExclusive(true);
    }
}

// Returns the position of the checked option, or nullopt when none is checked, which is the state
// choose leaves behind for a missing value.
template <std::size_t N>
std::optional<int> chosen(const std::array<QRadioButton *, N> &options)
{
    for (std::size_t i = 0; i < N; ++i)
        if (options[i]->isChecked())
            return int(i);
    return std::nullopt;
}

// Builds a titled group and fills options in the order of captions, so a caption's position is the
// value that choose and chosen work with. There must be exactly N captions: more would write past
// the array, fewer would leave null pointers that the later loops dereference. The buttons share
// the group box as parent, which is what makes them exclude each other.
template <std::size_t N>
QGroupBox *optionFrame(QWidget *parent, const char *name, const QString &caption, std::array<QRadioButton *, N> &options,
                       const char *optionName, std::initializer_list<const char *> captions)
{
    auto *f = new QGroupBox(caption, parent);
    f->setObjectName(QLatin1String(name));
    QFont small = f->font();
    small.setPointSize(8);
    f->setFont(small);
    auto *lay = new QVBoxLayout(f);
    lay->setContentsMargins(8, 4, 4, 4);
    lay->setSpacing(2);
    std::size_t i = 0;
    for (const char *c : captions) {
        options[i] = new QRadioButton(QString::fromUtf8(c), f);
        options[i]->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(optionName)).arg(i));
        lay->addWidget(options[i]);
        ++i;
    }
    return f;
}

} // namespace

// Applies to every instance and stays in force until the next call; passing an empty function
// brings the built-in list back.
void frmFlow::setMuzyoukenDestDialog(std::function<void(QWidget *)> dialog) { muzyoukenDialog() = std::move(dialog); }

// Builds everything while m_loading is true, then selects and draws the first kind. The requested
// kind is clamped to the existing pages, so -1 opens page 0. The message use is refreshed before
// the first drawing, which depends on it.
frmFlow::frmFlow(const screens::ScreenArgs &args) : Screen(QStringLiteral("frmFlow"), args)
{
    m_loading = true;
    resize(kColumnX + kColumnWidth + 8, kPageSize.height());
    for (int n = 0; n < kPageCount; ++n) {
        m_pages[n] = new FlowPage(n, this);
        m_pages[n]->hide();
        connect(m_pages[n], &FlowPage::boxClicked, this, &frmFlow::boxClicked);
        connect(m_pages[n], &FlowPage::boxHovered, this, &frmFlow::boxHovered);
    }
    m_scrV = new QScrollBar(Qt::Vertical, this);
    m_scrV->setObjectName(QStringLiteral("scrV"));
    m_scrV->setGeometry(kPageSize.width() - 16, 0, 16, kPageSize.height());
    m_lstSelectMode = new QListWidget(this);
    m_lstSelectMode->setObjectName(QStringLiteral("lstSelectMode"));
    m_lstSelectMode->setGeometry(kPageSize.width() - 132, 4, 126, 112);
    for (int k = 0; k < kPageCount; ++k)
        m_lstSelectMode->addItem(kindText(k));
    m_lstSelectMode->hide();
    buildColumn();
    // Connected only after buildColumn, because the handler uses the column's widgets.
    connect(m_lstSelectMode, &QListWidget::currentRowChanged, this, [this] { lstSelectModeClick(); });

    if (gfDebugMode)
        m_lstSelectMode->show();
    gsbRefreshMessageUse();
    {
        // Without the blocker the row change would run lstSelectModeClick, and the explicit call
        // below would run it again. That call is needed in any case, since setting an unchanged
        // row emits nothing.
        const QSignalBlocker block(m_lstSelectMode);
        m_lstSelectMode->setCurrentRow(std::clamp(m_args.editTransKind, 0, kPageCount - 1));
    }
    lstSelectModeClick();
    m_lstSelectMode->raise();
    m_loading = false;
}

frmFlow::~frmFlow() = default;

// Places the column by fixed coordinates. The option frames all start at y = 4, which works
// because lstSelectModeClick shows the start-bell frame for kind 3 only and the CS frames for kind
// 4 only. Below them each part starts just after the previous one ends: the setting button covers
// 160 to 188, the arrow 190 to 208 and the destination button 210 to 266.
void frmFlow::buildColumn()
{
    m_fraMuzyoukenMode = optionFrame(this, "fraMuzyoukenMode", QStringLiteral("無条件転送開始時の確認ベル"), m_optStartBell, "optStartBell",
                                     {"送出する", "送出しない"});
    m_fraMuzyoukenMode->setGeometry(kColumnX, 4, kColumnWidth, 70);
    m_fraMuzyoukenMode->hide();

    m_fraSetMode_CS = new QWidget(this);
    m_fraSetMode_CS->setObjectName(QStringLiteral("fraSetMode_CS"));
    m_fraSetMode_CS->setGeometry(kColumnX, 4, kColumnWidth, 150);
    m_fraCSMode[0] = optionFrame(m_fraSetMode_CS, "fraCSMode_0", QStringLiteral("TA機能"), m_optCS_TA, "optCS_TA", {"使用する", "使用しない"});
    m_fraCSMode[0]->setGeometry(0, 0, kColumnWidth, 56);
    // This group has the same position as the next one. A child hidden explicitly stays hidden
    // when its container is shown, so the two do not overlap on screen.
    m_fraCSMode[0]->hide();
    m_fraCSMode[1] = optionFrame(m_fraSetMode_CS, "fraCSMode_1", QStringLiteral("お待たせ動作"), m_optCS_Sentaku, "optCS_Sentaku",
                                 {"通常", "選択呼出"});
    m_fraCSMode[1]->setGeometry(0, 0, kColumnWidth, 62);
    m_fraCSMode[2] = optionFrame(m_fraSetMode_CS, "fraCSMode_2", QStringLiteral("お待たせ第2ﾒｯｾｰｼﾞ後の動作"), m_optCS_After2Msg,
                                 "optCS_After2Msg", {"回線切断", "保留音送出", "第１メッセージ後を繰返し"});
    m_fraCSMode[2]->setGeometry(0, 66, kColumnWidth, 84);
    m_fraSetMode_CS->hide();

    m_fraOutouMode = optionFrame(this, "fraOutouMode", QStringLiteral("着信時の呼出"), m_optOutou_Call, "optOutou_Call",
                                 {"呼出しない", "ベル中のみ呼出", "ベル中・応答時に呼出"});
    m_fraOutouMode->setGeometry(kColumnX, 4, kColumnWidth, 84);
    m_fraOutouMode->hide();

    auto columnButton = [this](const char *name, const QString &caption, int y, int h) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(kColumnX, y, kColumnWidth, h);
        return b;
    };
    // Stores the label in m_lblAllow[i], so i must be 0 or 1.
    auto arrow = [this](int i, int y) {
        m_lblAllow[i] = new QLabel(QStringLiteral("↓"), this);
        m_lblAllow[i]->setObjectName(QStringLiteral("lblAllow_%1").arg(i));
        m_lblAllow[i]->setAlignment(Qt::AlignCenter);
        m_lblAllow[i]->setGeometry(kColumnX, y, kColumnWidth, 18);
    };
    m_cmdSetting0 = columnButton("cmdSetting_0", QStringLiteral("動作設定"), 160, 28);
    m_cmdSetting0->setProperty("Tag", QStringLiteral("0"));
    m_cmdSetting0->setStyleSheet(flowButtonStyle(kSettingColour, false));
    m_cmdSetting0->setMouseTracking(true);
    arrow(0, 190);
    m_cmdTouroku0 = columnButton("cmdTouroku_0", QString(), 210, 56);
    arrow(1, 268);
    m_cmdMessage = columnButton("cmdMessage", QStringLiteral("メッセージ設定"), 288, 28);
    m_cmdMessage->setStyleSheet(flowButtonStyle(kInUseColour, false));
    m_fraSetumei = new QGroupBox(QStringLiteral("説明"), this);
    m_fraSetumei->setObjectName(QStringLiteral("fraSetumei"));
    m_fraSetumei->setGeometry(kColumnX, 324, kColumnWidth, 232);
    m_lblSetumei = new QLabel(m_fraSetumei);
    m_lblSetumei->setObjectName(QStringLiteral("lblSetumei"));
    // Plain text keeps the label from treating stored names that contain markup characters as rich
    // text.
    m_lblSetumei->setTextFormat(Qt::PlainText);
    m_lblSetumei->setWordWrap(true);
    m_lblSetumei->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblSetumei->setGeometry(6, 20, kColumnWidth - 12, 206);
    m_cmdHelp = columnButton("cmdHelp", QStringLiteral("ヘルプ"), 564, 30);
    m_cmdHelp->setGeometry(kColumnX, 564, 80, 30);
    m_cmdHelp->hide();
    m_cmdBack = columnButton("cmdBack", QStringLiteral("戻る"), 564, 30);
    // Replaces the full width from columnButton so that two buttons fit in one row: the left one
    // ends at 568 + 80 = 648 and this one starts at 568 + 174 - 90 = 652.
    m_cmdBack->setGeometry(kColumnX + kColumnWidth - 90, 564, 90, 30);

    const BackHelpMenus menus = makeBackHelpMenus(this);
    m_menuBack = menus.menuBack;
    m_menuHelp = menus.menuHelp;

    connect(m_cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
    connect(m_cmdBack, &QPushButton::clicked, this, &frmFlow::cmdBackClick);
    connect(m_cmdSetting0, &QPushButton::clicked, this, [this] { msbShowTensouSetting(0); });
    connect(m_cmdTouroku0, &QPushButton::clicked, this, &frmFlow::cmdTourokuClick);
    connect(m_cmdMessage, &QPushButton::clicked, this, [this] { msbShowMessageForm(0); });
    // The option groups listen to clicked, not toggled, so only the operator's clicks store a
    // value and not the setChecked calls in choose. The text passed on names the group;
    // optionClicked compares it literally, so both places must agree.
    for (auto *o : m_optStartBell)
        connect(o, &QRadioButton::clicked, this, [this] { optionClicked(QStringLiteral("optStartBell")); });
    for (auto *o : m_optCS_TA)
        connect(o, &QRadioButton::clicked, this, [this] { optionClicked(QStringLiteral("optCS_TA")); });
    for (auto *o : m_optCS_Sentaku)
        connect(o, &QRadioButton::clicked, this, [this] { optionClicked(QStringLiteral("optCS_Sentaku")); });
    for (auto *o : m_optCS_After2Msg)
        connect(o, &QRadioButton::clicked, this, [this] { optionClicked(QStringLiteral("optCS_After2Msg")); });
    for (auto *o : m_optOutou_Call)
        connect(o, &QRadioButton::clicked, this, [this] { optionClicked(QStringLiteral("optOutou_Call")); });
}

QList<QMenu *> frmFlow::screenMenus() const { return {m_menuBack, m_menuHelp}; }

int frmFlow::currentKind() const { return m_lstSelectMode->currentRow(); }

// Switches the whole screen to the selected row. The kind goes into m_args first, because
// msbLoadFlowOptions, the handover to other screens and cmdBackClick read it from there. A row
// outside the pages, such as -1 for no selection, changes nothing.
void frmFlow::lstSelectModeClick()
{
    const int k = m_lstSelectMode->currentRow();
    if (k < 0 || k >= kPageCount)
        return;
    m_args.editTransKind = k;
    setWindowTitle(kindText(k));
    m_fraMuzyoukenMode->setVisible(k == 3 && !directAllowed(gfniGetConnectType()));
    m_fraSetMode_CS->setVisible(k == 4);
    m_fraOutouMode->hide();
    m_cmdSetting0->setVisible(k != 3);
    if (k != 5)
        m_cmdTouroku0->setVisible(true);
    // Kinds 4 and 5 get the call-destination picture and the tooltip for the edit menu, kinds 0 to
    // 3 the transfer-destination picture and the other tooltip. The tooltip has to match the
    // target cmdBackClick chooses.
    const bool hold = k >= 4;
    m_cmdTouroku0->setProperty("image", hold ? 2 : 1);
    m_cmdTouroku0->setIcon(screens::artwork::buttonIcon(hold ? screens::artwork::Glyph::Hold : screens::artwork::Glyph::List,
                                                      hold ? QStringLiteral("呼出先") : QStringLiteral("転送先"),
                                                      QColor(0xE8, 0xE8, 0xE8), QSize(kColumnWidth - 8, 48)));
    m_cmdTouroku0->setIconSize(QSize(kColumnWidth - 8, 48));
    // Sets the default visibility only. msbShowFlow may override it for the message button and the
    // second arrow, so it has to run after this loop.
    for (QWidget *w : {static_cast<QWidget *>(m_cmdMessage), static_cast<QWidget *>(m_lblAllow[0]), static_cast<QWidget *>(m_lblAllow[1])})
        w->setVisible(k != 3);
    if (k >= 3)
        msbLoadFlowOptions();
    m_cmdBack->setToolTip(hold ? QStringLiteral("編集メニュー画面に戻ります。") : QStringLiteral("応答・転送画面に戻ります。"));
    msbShowFlow();
    m_scrV->hide();
    // All pages lie at the same position, so every one is hidden before the selected one is shown.
    for (FlowPage *p : m_pages) {
        p->move(0, 0);
        p->hide();
    }
    m_pages[k]->show();
    m_lstSelectMode->raise();
}

// Reads the rows for the selected kind, computes the box states from them and applies them to the
// page. Two column widgets follow the same states, but only when an entry for them exists;
// otherwise they keep the visibility lstSelectModeClick gave them.
void frmFlow::msbShowFlow()
{
    const int k = m_lstSelectMode->currentRow();
    if (k < 0 || k >= kPageCount)
        return;
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const FlowData data = readFlowData(*db, k);
    gsbCloseDB(db);
    const BoxStates states = computeFlowDisplay(k, data);
    m_pages[k]->apply(states);
    if (states.contains(QStringLiteral("cmdMessage")))
        m_cmdMessage->setVisible(states.value(QStringLiteral("cmdMessage")).visible);
    if (states.contains(QStringLiteral("lblAllow_1")))
        m_lblAllow[1]->setVisible(states.value(QStringLiteral("lblAllow_1")).visible);
}

// Copies the stored options into the column. An empty value clears the groups for bell, TA,
// waiting and second message, while an empty outouCall or csEnabled leaves its widgets as they
// are.
void frmFlow::msbLoadFlowOptions()
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const FlowOptions o = loadFlowOptions(*db);
    gsbCloseDB(db);
    // Setting the options from the data is not the operator's choice: nothing here stores.
    choose(m_optStartBell, o.startBell);
    choose(m_optCS_TA, o.csTA);
    if (o.csEnabled) {
        m_fraCSMode[1]->setEnabled(*o.csEnabled);
        m_fraCSMode[2]->setEnabled(*o.csEnabled);
        for (QRadioButton *r : m_optCS_Sentaku)
            r->setEnabled(*o.csEnabled);
        for (QRadioButton *r : m_optCS_After2Msg)
            r->setEnabled(*o.csEnabled);
    }
    choose(m_optCS_Sentaku, o.csSentaku);
    // Must follow the loops above, which set every button of the group alike: with csEnabled true
    // they would enable this first option again.
    if (o.lineCutDisabled)
        m_optCS_After2Msg[0]->setEnabled(false);
    choose(m_optCS_After2Msg, o.after2Msg);
    if (o.outouCall) {
        choose(m_optOutou_Call, o.outouCall);
        // Value 0, the option for not calling, disables the destination button; 1 and 2 enable it.
        if (m_args.editTransKind == TRANSKIND_OUTOU)
            m_cmdTouroku0->setEnabled(*o.outouCall != 0);
    }
}

// Passes the state of all five groups together with the name of the one that was clicked.
// gfDataChanged is set only after a successful store; on failure the operator gets a message and
// the flag keeps its value.
void frmFlow::msbSaveFlowOption(const QString &optionName)
{
    if (m_loading)
        return;
    FlowOptions c;
    c.startBell = chosen(m_optStartBell);
    c.csTA = chosen(m_optCS_TA);
    c.csSentaku = chosen(m_optCS_Sentaku);
    c.after2Msg = chosen(m_optCS_After2Msg);
    c.outouCall = chosen(m_optOutou_Call);
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const bool stored = saveFlowOption(*db, optionName, c);
    gsbCloseDB(db);
    if (stored)
        gfDataChanged = true;
    else
        gsbShowStoreFailed();
}

// Stores the click, then refreshes what depends on it. The call option reloads the options too,
// because its value decides whether the destination button is enabled; the start bell needs no
// redraw. The refresh also runs after a failed store and then works from the rows as they are.
void frmFlow::optionClicked(const QString &optionName)
{
    if (m_loading)
        return;
    msbSaveFlowOption(optionName);
    if (optionName == QLatin1String("optOutou_Call")) {
        msbLoadFlowOptions();
        msbShowFlow();
    } else if (optionName != QLatin1String("optStartBell")) {
        // The hold page's drawing reads the message use that follows from the new value.
        gsbRefreshMessageUse();
        msbShowFlow();
    }
}

// Setting boxes use the tag from the page's current states, message boxes the fixed tag of their
// definition. toInt turns a tag that is not a number into 0.
void frmFlow::boxClicked(const BoxDef &box)
{
    switch (box.kind) {
    case BoxKind::Touroku:
        cmdTourokuClick();
        break;
    case BoxKind::Setting:
        // The Tag the box carries now: the refresh may have rewritten it.
        msbShowTensouSetting(m_pages[currentKind()]->states().value(box.key()).tag.toInt());
        break;
    case BoxKind::Message:
        msbShowMessageForm(box.tag.toInt());
        break;
    default:
        break;
    }
}

// Rows are read anew on each hover, so the text follows the stored data. A box without a hint
// leaves the previous description standing.
void frmFlow::boxHovered(const BoxDef &box)
{
    switch (box.kind) {
    case BoxKind::Setting:
        cmdSettingMove(box.index);
        break;
    case BoxKind::Touroku:
        if (const auto hint = tourokuHint(box.index))
            setSetumei(*hint);
        break;
    case BoxKind::Message: {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        const auto messages = readMessages(*db);
        gsbCloseDB(db);
        setSetumei(messageHint(box.tag.toInt(), messages));
        break;
    }
    default:
        break;
    }
}

void frmFlow::cmdSettingMove(int index)
{
    // settingSummary has no text for index 0, so the database is not opened for it.
    if (index == 0)
        return;
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const SummaryData data = readSummaryData(*db);
    gsbCloseDB(db);
    if (const auto text = settingSummary(index, data))
        setSetumei(*text);
}

void frmFlow::setSetumei(const QString &text) { m_lblSetumei->setText(text); }

// The item is 0 from the column button or the current tag of the clicked box; it travels to the
// next screen in callDataNo.
void frmFlow::msbShowTensouSetting(int item)
{
    screens::ScreenArgs args = m_args.passedOn();
    args.showModeNo = showModeNo(m_args.editTransKind);
    args.callDataNo = item;
    screens::gsbChangeForm(QStringLiteral("frmTensouSetting"), this, args);
}

void frmFlow::msbShowMessageForm(int channel)
{
    screens::ScreenArgs args = m_args.passedOn();
    args.defaultSelCh = channel;
    screens::gsbChangeForm(QStringLiteral("frmMessage"), this, args);
}

// Serves both the column button and the page's destination boxes. Only the TRANSKIND_MUZYOUKEN
// case stays on this screen; any kind without a case of its own goes to the shared editor in the
// default branch.
void frmFlow::cmdTourokuClick()
{
    switch (currentKind()) {
    case TRANSKIND_SENTAKU:
        screens::gsbChangeForm(QStringLiteral("frmTourokuSentaku"), this);
        break;
    case TRANSKIND_TREE:
        screens::gsbChangeForm(QStringLiteral("frmTourokuTree"), this);
        break;
    case TRANSKIND_MUZYOUKEN:
        // The list is shown over this screen, which is not refreshed when it closes.
        if (muzyoukenDialog()) {
            muzyoukenDialog()(this);
        } else {
            registration::ui::frmTourokuAs dialog(m_args.editTransKind, this);
            dialog.exec();
        }
        break;
    default:
        screens::gsbChangeForm(QStringLiteral("frmTourokuDirect_CS_Outou"), this);
        break;
    }
}

// Returns to the menu that belongs to the kind: 3 leads to frmIVR, 4 to frmEditMenu. Any other
// value does nothing.
void frmFlow::cmdBackClick()
{
    const int kind = m_args.editTransKind;
    if (kind >= 0 && kind <= 3)
        screens::gsbChangeForm(QStringLiteral("frmIVR"), this);
    else if (kind == 4 || kind == 5)
        screens::gsbChangeForm(QStringLiteral("frmEditMenu"), this);
}

} // namespace flow
