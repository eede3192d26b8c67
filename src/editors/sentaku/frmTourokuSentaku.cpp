/*
 * Lets the operator edit the selection transfer patterns: a radio button picks the pattern, a grid
 * lists its nine selectable entries and the unselected one, and a panel edits three chained
 * destinations and two guidance channels. SentakuStore reads and writes the rows, while the screen
 * keeps the current pattern, step, line types and call-next flags in members. Choosing a row loads
 * its entry into the panel; registering hands a snapshot of the panel to the store and redraws
 * from the result. mfUnselected selects the line-type memory in use, so it has to be set before an
 * entry is shown.
 */
#include "editors/sentaku/frmTourokuSentaku.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/Widgets.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "editors/dest/DestRules.h"
#include "model/MessageChMap.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "print/mdlPrintOuts.h"
#include "print/ui/mdlPrintDialog.h"
#include "editors/translist/frmTourokuAs.h"
#include "registration/check/MessageUse.h"
#include "screens/ScreenFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace mb = platform::msgbox;

namespace editors::sentaku {

using registration::LINETYPE_CUT;
using registration::LINETYPE_DIALIN;
using registration::LINETYPE_GENERAL;
using registration::LINETYPE_HOOKING;
using registration::TransListItem;
using registration::TRANSNO_GENERAL;
using registration::TRANSNO_NONE;

namespace {

// Colour values are 0x00BBGGRR, blue in the high byte.
QColor fromBgr(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
// Stands in for the name where the number is TRANSNO_GENERAL, since such a destination leaves both
// the name and the number box empty.
const QString kGeneralText = QStringLiteral("一般/ND");
const QString kCutText = QStringLiteral("切断");
const QString kUnselectedText = QStringLiteral("未選択");
// The characters accepted in the selection number and in the three telephone numbers; filtered()
// drops everything else.
const QString kSelectChars = QStringLiteral("0123456789*#");

// Read from the palette at each call, so a palette changed at run time shows at the next fill.
QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

using dest::lineTypeColour;

// The line-type options of a slot follow its badges: dial-in, voice warp, hooking, general.
int optionOf(int lineType) { return dest::badgeOf(lineType); }
// Inverse of optionOf: turns the option index 0-3 kept in m_lineOpt back into the line type that
// the entries hold.
quint8 lineTypeOfOption(int option) { return quint8(dest::lineTypeOfBadge(option)); }

// Keeps the accepted characters in their order: "03-1234" becomes "031234". Text that is already
// clean comes back equal, and the textChanged handlers rely on that to stop calling themselves.
QString filtered(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (kSelectChars.contains(c))
            out += c;
    return out;
}

// Gives one blank for an entry without a selection number, so the row header is not handed an
// empty string.
QString selectNoText(const QString &s) { return s.isEmpty() ? QStringLiteral(" ") : s; }

// Holds the replaceable destination dialog in a function-local static, created at first use. It
// starts empty, and cmdAsClick then opens the program's own dialog.
DestinationPicker &picker()
{
    static DestinationPicker p;
    return p;
}

using common_ui::button;
using common_ui::label;

// A guidance list: OFF and the eleven channels of the kind.
common_ui::SpreadGrid *guideList(QWidget *parent, const char *name, bool arrival)
{
    // Row 1 means OFF and row n + 1 means guidance n, so the stored value is the row less one: row
    // 4 is guidance 3. openGuide and takeGuide both count on this layout. The list is a child of
    // the screen, lies over the panel and stays hidden until openGuide shows it.
    auto *g = new common_ui::SpreadGrid(parent);
    g->setObjectName(QLatin1String(name));
    g->setMaxRows(12);
    g->setMaxCols(3);
    g->setColHidden(0, true);
    g->setText(0, 1, QStringLiteral("ch"));
    g->setText(0, 2, QStringLiteral("ﾒｯｾｰｼﾞ名"));
    // This column gets only its heading here; msbLoadGuideNames fills in the comments once the
    // store exists.
    g->setText(0, 3, QStringLiteral("コメント"));
    g->setColWidthChars(1, 4.12);
    g->setColWidthChars(2, 15.12);
    g->setColWidthChars(3, 27);
    const QString kind = arrival ? QStringLiteral("着信案内") : QStringLiteral("呼出案内");
    g->setText(1, 1, QStringLiteral("OFF"));
    g->setText(1, 2, kind + QStringLiteral("しない"));
    for (int n = 1; n <= GUIDE_COUNT; ++n) {
        // The first column shows the message channel that the guidance number maps to, not the
        // number n that is stored in the entry.
        g->setText(n + 1, 1, QString::number(arrival ? messagech::arrivalChannel(n) : messagech::callChannel(n)));
        g->setText(n + 1, 2, kind + QStringLiteral("%1ch").arg(n));
    }
    g->setRowHeightPoints(12);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setGeometry(arrival ? QRect(480, 312, 374, 196) : QRect(480, 288, 374, 196));
    g->hide();
    return g;
}

} // namespace

// Takes effect at the next click on a destination button, because cmdAsClick looks the picker up
// each time.
void setDestinationPicker(DestinationPicker p) { picker() = std::move(p); }
// The low byte is red: 0x8080FF gives red 255, green 128, blue 128, a light red.
QColor patternFaultColour() { return fromBgr(0x8080FF); }
// 0xFFC0C0 gives red 192, green 192, blue 255, a light blue.
QColor patternOkColour() { return fromBgr(0xFFC0C0); }

// Registers a factory instead of an instance, so the controls are built and the database is opened
// only when the screen is asked for.
void registerSentakuScreen()
{
    screens::ScreenRegistry::add(QStringLiteral("frmTourokuSentaku"), [] { return new frmTourokuSentaku; });
}

// --- building ---------------------------------------------------------------------------------

frmTourokuSentaku::frmTourokuSentaku() : Screen(QStringLiteral("frmTourokuSentaku"))
{
    setWindowTitle(QStringLiteral("転送先設定"));
    resize(872, 534);
    // Has to come before formLoad, which writes into these controls.
    buildControls();
    formLoad();
}

// Creates the controls and connects them without touching the store, which does not exist yet. The
// guidance lists come last, so they lie above the controls made before them.
void frmTourokuSentaku::buildControls()
{
    for (int i = 0; i < SENTAKU_PATTERN_COUNT; ++i) {
        // Full-width digits, as the captions read.
        QString digits;
        // Shifts each ASCII digit to its full-width form: '1' is 0x31, and 0x31 - 0x30 + 0xFF10 =
        // 0xFF11. Pattern 12 therefore reads １２.
        for (QChar c : QString::number(i + 1))
            digits += QChar(c.unicode() - '0' + 0xFF10);
        // All of these buttons have the screen as parent, so Qt's auto-exclusive rule makes them
        // one group with a single choice.
        optPattern[i] = new QRadioButton(QStringLiteral("パターン") + digits, this);
        optPattern[i]->setObjectName(QStringLiteral("optPattern_%1").arg(i));
        optPattern[i]->setGeometry(8, 8 + i * 26, 104, 22);
        lblPatternCh[i] = new QLabel(QStringLiteral("%1ch").arg(messagech::sentaku(i + 1)), this);
        lblPatternCh[i]->setObjectName(QStringLiteral("lblPatternCh_%1").arg(i));
        lblPatternCh[i]->setGeometry(116, 8 + i * 26, 40, 22);
        // toggled fires for the button being released as well as for the one being chosen, hence
        // the test of on. m_loaded keeps the handler quiet until formLoad has finished.
        connect(optPattern[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && m_loaded)
                optPatternClick(i);
        });
    }

    lblPatternName = label(this, "lblPatternName", QStringLiteral("パターン名"), QRect(170, 10, 70, 22));
    txtPatternName = new QLineEdit(this);
    txtPatternName->setObjectName(QStringLiteral("txtPatternName"));
    txtPatternName->setGeometry(244, 8, 220, 24);
    // The filter is what stores the name: eventFilter calls savePatternName when this box loses
    // the focus.
    txtPatternName->installEventFilter(this);

    ssAnsTrans = new common_ui::SpreadGrid(this);
    ssAnsTrans->setObjectName(QStringLiteral("ssAnsTrans"));
    ssAnsTrans->setMaxRows(10);
    ssAnsTrans->setMaxCols(3);
    ssAnsTrans->setText(0, 1, QStringLiteral("第１転送先"));
    ssAnsTrans->setText(0, 2, QStringLiteral("第２転送先"));
    ssAnsTrans->setText(0, 3, QStringLiteral("第３転送先"));
    // Only row 10 has a fixed caption; rows 1-9 show their selection numbers, written by
    // msbLoadStepRows.
    ssAnsTrans->setText(10, 0, kUnselectedText);
    ssAnsTrans->setColWidthChars(0, 7.12);
    for (int c = 1; c <= 3; ++c)
        ssAnsTrans->setColWidthChars(c, 20.87);
    ssAnsTrans->setRowHeightPoints(15);
    ssAnsTrans->setRowSelect(false);
    ssAnsTrans->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ssAnsTrans->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows of 15 points are 20 pixels at 96 dpi, so ten of them and 28 more make 228. The grid
    // then ends at y = 268, just above the panel at 276.
    ssAnsTrans->setGeometry(170, 40, ssAnsTrans->shownColumnsWidth(false) + 2, 10 * 20 + 28);
    connect(ssAnsTrans, &common_ui::SpreadGrid::mouseReleased, this, [this](int, int) { ssAnsTransSelect(); });
    // Only the keys that move the active row reload the panel; other keys leave what is being
    // edited alone.
    connect(ssAnsTrans, &common_ui::SpreadGrid::keyReleased, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            ssAnsTransSelect();
    });

    buildPanel();

    const int y = 498;
    cmdSet = button(this, "cmdSet", QStringLiteral("登録"), QStringLiteral("入力内容を登録します。"), QRect(170, y, 90, 28));
    CmdDel = button(this, "CmdDel", QStringLiteral("削除"), QStringLiteral("登録内容を削除します。"), QRect(266, y, 90, 28));
    CmdDialDel = button(this, "CmdDialDel", QStringLiteral("パターン削除"), QStringLiteral("選択中のパターンの登録をすべて削除します。"),
                        QRect(362, y, 110, 28));
    cmdPrint = button(this, "cmdPrint", QStringLiteral("印刷"), QStringLiteral("この画面で登録されている内容を印刷します。"), QRect(574, y, 90, 28));
    cmdHelp = button(this, "cmdHelp", QStringLiteral("ヘルプ"), QStringLiteral("ヘルプファイルを表示します。"), QRect(670, y, 90, 28));
    cmdBack = button(this, "cmdBack", QStringLiteral("戻る"), QStringLiteral("フロー画面に戻ります。"), QRect(766, y, 90, 28));
    connect(cmdSet, &QPushButton::clicked, this, [this] { cmdSetClick(); });
    connect(CmdDel, &QPushButton::clicked, this, [this] { cmdDelClick(); });
    connect(CmdDialDel, &QPushButton::clicked, this, [this] { cmdDialDelClick(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintClick(); });
    connect(cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { screens::gsbChangeForm(QStringLiteral("frmFlow"), this); });

    menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), this);
    menuBack->setObjectName(QStringLiteral("menuBack"));
    QAction *backKey = menuBack->addAction(QStringLiteral("編集メニュー画面へ戻る"));
    backKey->setObjectName(QStringLiteral("menuBackKey"));
    // Stores the pattern name explicitly, so leaving through the menu does not depend on the name
    // box losing the focus first.
    connect(backKey, &QAction::triggered, this, [this] {
        savePatternName();
        hideGuides();
        screens::gfnfBackToEditMenu(this);
    });
    menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    QAction *help = menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp_Mokuzi"));
    connect(help, &QAction::triggered, this, [] { gsbShowHelp(QString(), false); });

    ssCallCh = guideList(this, "ssCallCh", false);
    ssArrivalCh = guideList(this, "ssArrivalCh", true);
    for (auto *g : {ssCallCh, ssArrivalCh}) {
        const bool arrival = g == ssArrivalCh;
        g->installEventFilter(this);
        // A click takes the row and closes the list. Row 0 is the heading and is no choice.
        connect(g, &common_ui::SpreadGrid::cellClicked, this, [this, arrival](int row, int) {
            if (row >= 1)
                takeGuide(arrival, true);
        });
        // Losing the focus takes the active row but does not hide the list; takeGuide ignores the
        // signal when the list is already hidden.
        connect(g, &common_ui::SpreadGrid::focusLost, this, [this, arrival] { takeGuide(arrival, false); });
    }
}

// Builds the entry panel and wires the rules between its three slots. Slot k = 0, 1, 2 is the
// first, second and third destination, and the same index is used in each per-slot array.
void frmTourokuSentaku::buildPanel()
{
    fraTensou = new QGroupBox(QStringLiteral("転送先設定"), this);
    fraTensou->setObjectName(QStringLiteral("fraTensou"));
    fraTensou->setGeometry(170, 276, 690, 214);
    fraTensou->installEventFilter(this);

    lblKetaLength = label(fraTensou, "lblKetaLength", QString(), QRect(10, 24, 100, 22));
    txtSelect = new QLineEdit(fraTensou);
    txtSelect->setObjectName(QStringLiteral("txtSelect"));
    txtSelect->setGeometry(112, 22, 50, 24);
    txtSelect->installEventFilter(this);
    // setText raises textChanged again with the filtered text; that second call finds nothing to
    // remove and ends the chain.
    connect(txtSelect, &QLineEdit::textChanged, this, [this](const QString &t) {
        const QString f = filtered(t);
        if (f != t)
            txtSelect->setText(f);
    });

    // The frames are 220 wide at a pitch of 226, so they start at x = 8, 234 and 460.
    for (int k = 0; k < 3; ++k) {
        auto *f = new QFrame(fraTensou);
        Frame[k] = f;
        f->setObjectName(QStringLiteral("Frame%1").arg(k + 1));
        f->setFrameShape(QFrame::StyledPanel);
        f->setGeometry(8 + k * 226, 52, 220, 116);
        f->installEventFilter(this);
        // The first frame has a plain title. The other two have a call-next check box in its
        // place, because those destinations are optional.
        if (k == 0)
            lblFrame1 = label(f, "lblFrame1", QStringLiteral("第１転送先"), QRect(8, 2, 120, 20));
        dest::buildSlot(f, k,
                        {QRect(8, 26, 60, 20), QRect(70, 24, 142, 22), QRect(8, 52, 60, 20),
                         QRect(70, 50, 142, 22), QRect(8, 82, 60, 20), QRect(156, 80, 56, 26)},
                        {lblName[k], txtName[k], lblTEL[k], txtTEL[k], lblLineType[k], cmdAs[k]});
        gsbLimitText(txtName[k], 20);
        for (QLineEdit *box : {txtName[k], txtTEL[k]})
            dest::fillBackground(box, buttonFace());
        // A text that needs filtering is replaced and the handler returns; the nested call with
        // the clean text then does the enabling. A number in slot 0 or 1 makes the check box of
        // the following slot available, while emptying the box does not take that back.
        connect(txtTEL[k], &QLineEdit::textChanged, this, [this, k](const QString &t) {
            const QString f = filtered(t);
            if (f != t) {
                txtTEL[k]->setText(f);
                return;
            }
            if (k == 0 && !t.isEmpty())
                chkCall1to2->setEnabled(true);
            if (k == 1 && !t.isEmpty())
                chkCall2to3->setEnabled(true);
        });
        m_badges[k] = dest::LineTypeBadges(f, k, QRect(70, 80, 80, 24), dest::BadgeLook::Framed);
        connect(cmdAs[k], &QPushButton::clicked, this, [this, k] { cmdAsClick(k); });
    }
    // The number boxes' handlers use both check boxes, so these have to exist before a number is
    // set. They sit inside the frames they control, which is why setSlotOn disables the frame's
    // other widgets one by one and not the frame.
    chkCall1to2 = new QCheckBox(QStringLiteral("第２転送先"), Frame[1]);
    chkCall1to2->setObjectName(QStringLiteral("chkCall1to2"));
    chkCall1to2->setGeometry(8, 2, 140, 20);
    chkCall2to3 = new QCheckBox(QStringLiteral("第３転送先"), Frame[2]);
    chkCall2to3->setObjectName(QStringLiteral("chkCall2to3"));
    chkCall2to3->setGeometry(8, 2, 140, 20);
    // The chain holds the rules for the two check boxes and acts on the panel through these hooks:
    // open enables or closes a slot together with its badge colours.
    dest::CallNextChain::Hooks hooks;
    hooks.open = [this](int slot, bool on) {
        setSlotOn(slot, on);
        colourLineType(slot, on);
    };
    // Option 3 counts as a destination although its number box is empty.
    hooks.secondHolds = [this] { return !txtTEL[1]->text().isEmpty() || m_lineOpt[1] == 3; };
    // An opened slot without a number gets the preset line type.
    hooks.opened = [this](int slot, bool) {
        if (txtTEL[slot]->text().isEmpty())
            msbPresetLineType(slot);
    };
    // Needs both check boxes and the filled hooks, and has to be in place before the toggled
    // handlers below can call it.
    m_chain = dest::CallNextChain(chkCall1to2, chkCall2to3, hooks);
    connect(chkCall1to2, &QCheckBox::toggled, this, [this] { chkCall1to2Click(); });
    connect(chkCall2to3, &QCheckBox::toggled, this, [this] { chkCall2to3Click(); });

    lblCallToTitle = label(fraTensou, "lblCallToTitle", QStringLiteral("呼出案内"), QRect(10, 178, 60, 22));
    lblCallCh = label(fraTensou, "lblCallCh", QString(), QRect(72, 176, 200, 24));
    lblCallCh->setFrameShape(QFrame::Panel);
    lblCallCh->setFrameShadow(QFrame::Sunken);
    cmdCallCh = new QToolButton(fraTensou);
    cmdCallCh->setObjectName(QStringLiteral("cmdCallCh"));
    cmdCallCh->setArrowType(Qt::DownArrow);
    cmdCallCh->setGeometry(274, 176, 22, 24);
    lblArrivalChTitle = label(fraTensou, "lblArrivalChTitle", QStringLiteral("着信案内"), QRect(320, 178, 60, 22));
    lblArrivalCh = label(fraTensou, "lblArrivalCh", QString(), QRect(382, 176, 200, 24));
    lblArrivalCh->setFrameShape(QFrame::Panel);
    lblArrivalCh->setFrameShadow(QFrame::Sunken);
    cmdArrivalCh = new QToolButton(fraTensou);
    cmdArrivalCh->setObjectName(QStringLiteral("cmdArrivalCh"));
    cmdArrivalCh->setArrowType(Qt::DownArrow);
    cmdArrivalCh->setGeometry(584, 176, 22, 24);
    // Lets eventFilter treat a click on the guidance label like a click on the arrow button beside
    // it.
    for (QLabel *l : {lblCallCh, lblArrivalCh})
        l->installEventFilter(this);
    connect(cmdCallCh, &QToolButton::clicked, this, [this] { openGuide(false); });
    connect(cmdArrivalCh, &QToolButton::clicked, this, [this] { openGuide(true); });
}

QList<QMenu *> frmTourokuSentaku::screenMenus() const { return {menuBack, menuHelp}; }

QColor frmTourokuSentaku::patternColour(int index) const { return optPattern[index]->palette().color(QPalette::Window); }

// Watches the controls that have no suitable signal of their own. Apart from Return and Enter in a
// guidance list, events are passed on after the reaction here, so the controls still behave
// normally.
bool frmTourokuSentaku::eventFilter(QObject *watched, QEvent *event)
{
    // miPatternNo still names the pattern the text belongs to when the focus leaves before the
    // switch.
    if (watched == txtPatternName && event->type() == QEvent::FocusOut)
        savePatternName();
    if ((watched == txtPatternName || watched == txtSelect) && event->type() == QEvent::MouseButtonPress)
        hideGuides();
    if ((watched == fraTensou || watched == Frame[0] || watched == Frame[1] || watched == Frame[2]) && event->type() == QEvent::MouseButtonPress)
        hideGuides();
    // The label follows the enabled state of its arrow button, so arrival guidance cannot be
    // opened here when the store does not allow it.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblCallCh && cmdCallCh->isEnabled())
            openGuide(false);
        if (watched == lblArrivalCh && cmdArrivalCh->isEnabled())
            openGuide(true);
    }
    if ((watched == ssCallCh || watched == ssArrivalCh) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Consumed after the choice is taken; by then the list is hidden and has no further use
        // for the key.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takeGuide(watched == ssArrivalCh, true);
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Receives the presses that no child control accepted, so a click on the bare screen closes an
// open guidance list.
void frmTourokuSentaku::mousePressEvent(QMouseEvent *event)
{
    hideGuides();
    Screen::mousePressEvent(event);
}

frmTourokuSentaku::~frmTourokuSentaku()
{
    // The wheel hook was given this screen and one of its lists, so it is released before they go
    // away.
    gsbUnhookWheel();
    gsbRefreshMessageUse();
    // The store was built on a reference to the open database and has to be gone before gsbCloseDB
    // closes it.
    m_store.reset();
    gsbCloseDB(m_db);
}

// --- opening and pattern switch ---------------------------------------------------------------

void frmTourokuSentaku::formLoad()
{
    // Loads pattern 1 in a fixed order: database, store, pattern name, allowed line types and
    // guidance names first, then the entries that are displayed with their help.
    gsbLimitText(txtPatternName, 20);
    mfUnselected = false;
    ssAnsTrans->setText(0, 0, QStringLiteral("選択"));
    miStepNo = 1;
    miPatternNo = 1;
    // The store takes *m_db, so the database must be open first.
    gsbOpenDB(m_db, gsWorkDatPath);
    m_store = std::make_unique<SentakuStore>(*m_db);
    {
        // Marks the first pattern without running the pattern switch, whose work is done step by
        // step below.
        const QSignalBlocker block(optPattern[0]);
        optPattern[0]->setChecked(true);
    }
    txtPatternName->setText(mfnsGetPatternName(0));
    for (QToolButton *b : {cmdCallCh, cmdArrivalCh}) {
        QFont f = b->font();
        f.setPointSize(6);
        b->setFont(f);
    }
    // Kept for the life of the screen; applyLineTypeUse copies from it whenever a slot is
    // reopened.
    muLineTypeUse = m_store->lineTypeUse();
    applyLineTypeUse(0);
    // Comes before any entry is shown, because the guidance labels look their texts up in these
    // lists.
    msbLoadGuideNames();
    // While this is set, the option clicks raised by the display write to the unselected entry's
    // line types and leave those of steps 1-9 untouched.
    mfUnselected = true;
    msbShowUnselectedEntry();
    mfUnselected = false;
    msbShowUnselectedRow();
    msbSelectFreeEntry();
    lblKetaLength->setText(QStringLiteral("選択番号(%1桁)").arg(mfniGetSelectDigits()));
    msbPackEntries();
    // Reads texts and line types into the grid and myLineType; AnsTransStepAll colours from that
    // memory, so the order matters.
    msbLoadStepRows();
    m_store->resetAnsTransUse();
    AnsTransStepAll();
    msbShowEntry();
    msbColorPattern();
    msbEnableLineType1();
    const bool arrival = m_store->arrivalGuidanceAllowed();
    lblArrivalCh->setEnabled(arrival);
    cmdArrivalCh->setEnabled(arrival);
    // Set last, so pattern toggles raised during loading are ignored.
    m_loaded = true;
}

// Switches to pattern index + 1 and shows its first entry. The selection box and guidance controls
// are reset first, because the unselected entry may have left the selection box disabled.
void frmTourokuSentaku::optPatternClick(int index)
{
    hideGuides();
    setEdit(txtSelect, true, true);
    applyLineTypeUse(0);
    // Cleared before the first entry is shown, so its line types land in the step memory.
    mfUnselected = false;
    enableGuides();
    miStepNo = 1;
    // savePatternName writes under this number, so a name typed for the previous pattern has to be
    // stored before it changes; the focus-out of the name box does that when the focus moves to
    // the radio button.
    miPatternNo = index + 1;
    txtPatternName->setText(mfnsGetPatternName(index));
    msbShowUnselectedRow();
    // Packing comes before the first entry and the rows are read, so panel and grid show the same,
    // packed order.
    msbPackEntries();
    msbShowFirstEntry();
    msbLoadStepRows();
    AnsTransStepAll();
    ssAnsTrans->setActiveCell(1, 1);
    // Applies only when the entry has no first destination at all: neither a number nor 一般/ND.
    if (txtTEL[0]->text().isEmpty() && m_lineOpt[0] != 3)
        msbEnableLineType1();
}

QString frmTourokuSentaku::mfnsGetPatternName(int index) { return m_store->patternName(index + 1); }

// The box accepts at least one character even when the setting is 0, while the unchanged value is
// returned for the caption: a setting of 0 gives a box for one character and the caption 0桁.
int frmTourokuSentaku::mfniGetSelectDigits()
{
    const int l = m_store->selectDigits();
    limitBoxChars(txtSelect, std::max(l, 1));
    return l;
}

// Moves the working step and the active cell to the first free entry. After an overwrite the
// operator stays on the replaced row, so nothing moves while mfOverwrite is set.
void frmTourokuSentaku::msbSelectFreeEntry()
{
    if (mfOverwrite)
        return;
    miStepNo = m_store->firstFreeStep(miPatternNo, miStepNo);
    if (miStepNo <= SENTAKU_STEP_COUNT)
        ssAnsTrans->setActiveCell(miStepNo, 1);
}

void frmTourokuSentaku::msbPackEntries() { m_store->packEntries(miPatternNo); }

void frmTourokuSentaku::savePatternName()
{
    QString cleaned;
    // The store is null until formLoad creates it and again once the destructor has reset it. The
    // box is rewritten only when the stored name differs, because setText moves the cursor to the
    // end.
    if (m_store && m_store->savePatternName(miPatternNo, txtPatternName->text(), &cleaned) && cleaned != txtPatternName->text())
        txtPatternName->setText(cleaned);
}

// --- entry panel ------------------------------------------------------------------------------

TransListItem frmTourokuSentaku::transGet(int n)
{
    // A number outside 1 to TRANSLIST_MAX gives an empty item without asking the list. A read
    // without a result gives the same, and callers take an empty Tel as no destination.
    if (n < 1 || n > registration::TRANSLIST_MAX)
        return {};
    const auto got = m_store->list().TransGet(quint8(n));
    return got ? got.value() : TransListItem{};
}

// Shows list number n in one slot and passes its line type back through lineType. selectOption
// runs the option click as well, which closes slot 1 or 2 when its check box is not ticked, so the
// call-next boxes have to be set before those slots are displayed.
void frmTourokuSentaku::slotDisplay(int slot, int n, quint8 &lineType)
{
    if (n == TRANSNO_GENERAL) {
        selectOption(slot, 3);
        lineType = LINETYPE_GENERAL;
        showBadge(slot, 3);
        txtName[slot]->clear();
        txtTEL[slot]->clear();
        setEdit(txtName[slot], false, false);
        setEdit(txtTEL[slot], false, false);
        return;
    }
    const TransListItem item = transGet(n);
    txtName[slot]->setText(item.Name);
    txtTEL[slot]->setText(item.Tel);
    const int option = optionOf(item.LineType);
    // A line type without an option leaves the previous option in place.
    if (option >= 0)
        selectOption(slot, option);
    // Written after selectOption, which may already have stored a value in the same memory; the
    // list item's own type is what remains.
    lineType = item.LineType;
    if (!item.Tel.isEmpty()) {
        // Line types up to LINETYPE_HOOKING are used directly as badge numbers.
        if (item.LineType <= LINETYPE_HOOKING)
            showBadge(slot, item.LineType);
    } else {
        hideBadges(slot);
    }
}

// The call-next boxes of an entry being shown; the slot displays that follow settle their enabled
// states.
void frmTourokuSentaku::showCallNext(bool enable)
{
    // setChecked raises toggled and so runs the chain, which opens or closes the slots. Without a
    // second destination the third is unticked too, whatever mfCall2To3 says. With enable false
    // the boxes are ticked but not enabled here.
    if (mfCall1To2) {
        if (enable)
            chkCall1to2->setEnabled(true);
        chkCall1to2->setChecked(true);
        colourLineType(1, true);
        if (enable)
            chkCall2to3->setEnabled(true);
        chkCall2to3->setChecked(mfCall2To3);
        colourLineType(2, mfCall2To3);
    } else {
        chkCall1to2->setChecked(false);
        chkCall2to3->setChecked(false);
        colourLineType(1, false);
        colourLineType(2, false);
    }
}

// Fills the panel from selectable entry miStepNo. mfUnselected must be false here, because
// slotDisplay leads to lineTypeMemory.
void frmTourokuSentaku::msbShowEntry()
{
    const EntryRow e = m_store->entry(miPatternNo, miStepNo);
    txtSelect->setText(e.selectNo);
    myTransNo = e.transNo;
    mfCall1To2 = e.call1To2;
    mfCall2To3 = e.call2To3;
    lblArrivalCh->setEnabled(m_store->arrivalGuidanceAllowed());
    // value() gives an empty text for a channel outside the list, so an odd stored channel does
    // not index out of range.
    lblArrivalCh->setText(msArrivalChName.value(e.arrivalCh));
    miArrivalCh = e.arrivalCh;
    lblCallCh->setText(msCallChName.value(e.callCh));
    miCallCh = e.callCh;
    showCallNext(true);
    // Keeps the index into the line-type memory within 1-9.
    const int step = std::clamp(miStepNo, 1, SENTAKU_STEP_COUNT);
    slotDisplay(0, myTransNo[0], myLineType[0][step]);
    // Has to follow slotDisplay, whose option click enables the box unconditionally. A list number
    // without a telephone number disables it; number 0 leaves it usable.
    chkCall1to2->setEnabled(!(myTransNo[0] != 0 && txtTEL[0]->text().isEmpty()));
    slotDisplay(1, myTransNo[1], myLineType[1][step]);
    // The conditional covers the whole test: a second list number without a telephone number gives
    // false, otherwise the box is usable exactly when the second destination is called.
    chkCall2to3->setEnabled(myTransNo[1] != 0 && txtTEL[1]->text().isEmpty() ? false : mfCall1To2);
    slotDisplay(2, myTransNo[2], myLineType[2][step]);
}

// Fills the panel from entry 10, which has no selection number. The caller sets mfUnselected
// first, so the option clicks raised here write to myUnselLineType.
void frmTourokuSentaku::msbShowUnselectedEntry()
{
    m_store->cleanEntry(miPatternNo, SENTAKU_STEP_UNSELECTED);
    const EntryRow e = m_store->entry(miPatternNo, SENTAKU_STEP_UNSELECTED);
    txtSelect->clear();
    myTransNo = e.transNo;
    mfCall1To2 = e.call1To2;
    mfCall2To3 = e.call2To3;
    lblArrivalCh->setText(msArrivalChName.value(e.arrivalCh));
    miArrivalCh = e.arrivalCh;
    lblCallCh->setText(msCallChName.value(e.callCh));
    miCallCh = e.callCh;
    if (myTransNo[0] != 0) {
        setEdit(txtName[0], true, false);
        setEdit(txtTEL[0], true, false);
    }
    slotDisplay(0, myTransNo[0], myUnselLineType[0]);
    chkCall1to2->setEnabled(!(myTransNo[0] != 0 && txtTEL[0]->text().isEmpty()));
    // Has to follow slotDisplay, which has just stored the list item's type in the same place.
    if (e.transCut)
        myUnselLineType[0] = LINETYPE_CUT;
    // Sits between the first slot and the others: the second and third displays depend on the
    // ticks, while the enabled state of the first check box has just been decided.
    showCallNext(false);
    slotDisplay(1, myTransNo[1], myUnselLineType[1]);
    // Three cases for the third destination's check box: a second destination with a telephone
    // number, or no list number at all, makes it follow mfCall1To2; a list number without a
    // telephone number disables it.
    if (myTransNo[1] != 0 && !txtTEL[1]->text().isEmpty()) {
        chkCall2to3->setEnabled(mfCall1To2);
        setEdit(txtName[1], mfCall1To2, false);
        setEdit(txtTEL[1], mfCall1To2, false);
    } else if (myTransNo[1] != 0) {
        chkCall2to3->setEnabled(false);
    } else {
        chkCall2to3->setEnabled(mfCall1To2);
    }
    slotDisplay(2, myTransNo[2], myUnselLineType[2]);
    setEdit(txtName[2], myTransNo[2] != 0 && mfCall2To3, false);
    setEdit(txtTEL[2], myTransNo[2] != 0 && mfCall2To3, false);
    // With 切断 as the first line type nothing is called next, so the boxes of both later slots are
    // closed again after the displays above.
    if (myUnselLineType[0] == LINETYPE_CUT) {
        chkCall2to3->setEnabled(false);
        for (int k = 1; k < 3; ++k) {
            setEdit(txtName[k], false, false);
            setEdit(txtTEL[k], false, false);
        }
    }
}

void frmTourokuSentaku::msbLoadGuideNames()
{
    msCallChName = m_store->guideNames(false);
    msArrivalChName = m_store->guideNames(true);
    // Index 0 is the text for "not used" and belongs to the label only; guidance i goes to row i +
    // 1, below the OFF row.
    for (int i = 1; i <= GUIDE_COUNT; ++i) {
        ssCallCh->setText(i + 1, 3, msCallChName.value(i));
        ssArrivalCh->setText(i + 1, 3, msArrivalChName.value(i));
    }
}

// Brings the panel back to its usable state first and then loads the entry of the active row. Row
// 10 leaves miStepNo as it was, and a row below 1 loads nothing.
void frmTourokuSentaku::ssAnsTransSelect()
{
    hideGuides();
    setEdit(txtSelect, true, true);
    applyLineTypeUse(0);
    enableGuides();
    int n = 0;
    if (ssAnsTrans->activeRow() == SENTAKU_STEP_UNSELECTED) {
        setEdit(txtSelect, false, false);
        // Set before the display, so the line types go to the unselected entry's memory.
        mfUnselected = true;
        msbShowUnselectedEntry();
        n = SENTAKU_STEP_UNSELECTED;
    } else if (ssAnsTrans->activeRow() >= 1) {
        mfUnselected = false;
        setEdit(txtName[0], true, false);
        setEdit(txtTEL[0], true, false);
        setEdit(txtSelect, true, true);
        miStepNo = ssAnsTrans->activeRow();
        msbShowEntry();
        n = miStepNo;
    }
    // An empty first cell means the entry has no first destination yet, so the line types offered
    // for slot 0 are narrowed for a new one.
    if (n > 0 && ssAnsTrans->text(n, 1).isEmpty())
        msbEnableLineType1();
}

// Opens the destination dialog for one slot with the line types currently allowed there and copies
// the answer into the boxes. An answer with neither a number nor LINETYPE_GENERAL leaves the
// slot's texts and option unchanged.
void frmTourokuSentaku::cmdAsClick(int index)
{
    hideGuides();
    // No option (-1) is passed on as 3, just like 一般/ND.
    const int selected = m_lineOpt[index] >= 0 && m_lineOpt[index] <= 2 ? m_lineOpt[index] : 3;
    const TransListItem current{txtName[index]->text(), txtTEL[index]->text(), quint8(selected)};
    const auto &en = m_optEnabled[index];
    // Voice warp goes before dial-in in the arguments, while the option array has dial-in at 0 and
    // voice warp at 1; hence en[1] before en[0].
    const TransListItem got = picker() ? picker()(en[1], en[0], en[2], en[3], current, this)
                                       : registration::ui::gfnfSelectTransferDest(screenArgs().editTransKind, en[1], en[0], en[2], en[3], current, this);
    if (!got.Tel.isEmpty()) {
        txtName[index]->setText(got.Name);
        // Setting the number also makes the next call-next box available, through the textChanged
        // handler.
        txtTEL[index]->setText(got.Tel);
        if (optionOf(got.LineType) >= 0)
            selectOption(index, optionOf(got.LineType));
    } else if (got.LineType == LINETYPE_GENERAL) {
        selectOption(index, 3);
        txtName[index]->clear();
        txtTEL[index]->clear();
    }
    if ((!got.Tel.isEmpty() || got.LineType != 0) && optionOf(got.LineType) >= 0)
        showBadge(index, optionOf(got.LineType));
    else if (txtTEL[index]->text().isEmpty() && !m_badges[index].isShown(3))
        hideBadges(index);
    // The rows come from the store, so they pick up a changed destination list; the pick itself
    // reaches the grid once cmdSetClick has written it.
    msbLoadStepRows();
    AnsTransStepAll();
}

// --- grid -------------------------------------------------------------------------------------

void frmTourokuSentaku::whiteEmpty(int row, int col)
{
    ssAnsTrans->setText(row, col, QString());
    ssAnsTrans->setCellBackColor(row, col, kWhite);
}

// Reads entries 1-9 into the grid texts, myLineType and the per-row call-next flags. Line-type
// colours are left to AnsTransStepAll, which works from what is stored here.
void frmTourokuSentaku::msbLoadStepRows()
{
    // Cleaning comes before reading, so the grid shows the entries as cleanEntry leaves them.
    for (int s = 1; s <= SENTAKU_STEP_COUNT; ++s)
        m_store->cleanEntry(miPatternNo, s);
    QVector<EntryRow> rows;
    for (int s = 1; s <= SENTAKU_STEP_COUNT; ++s)
        rows << m_store->entry(miPatternNo, s);
    ssAnsTrans->setRedraw(false);
    for (int r = 1; r <= SENTAKU_STEP_COUNT; ++r)
        ssAnsTrans->setText(r, 0, selectNoText(rows[r - 1].selectNo));
    for (int r = 1; r <= SENTAKU_STEP_COUNT; ++r) {
        const EntryRow &e = rows[r - 1];
        mfStepCall1To2[r] = e.call1To2;
        mfStepCall2To3[r] = e.call2To3;
        for (int k = 0; k < 3; ++k) {
            // For 一般/ND only the line type is recorded here. Other numbers show the name, or the
            // telephone number when the name is empty.
            const int n = e.transNo[k];
            if (n != TRANSNO_GENERAL) {
                const TransListItem item = transGet(n);
                myLineType[k][r] = item.LineType;
                ssAnsTrans->setText(r, k + 1, item.Name.isEmpty() ? item.Tel : item.Name);
                if (!item.Name.isEmpty() && item.Tel.isEmpty())
                    ssAnsTrans->setCellBackColor(r, k + 1, kWhite);
                // The cut flag belongs to the entry, not to the list item, so it replaces the type
                // and text taken from the list, and only for the first destination.
                if (k == 0 && e.transCut) {
                    myLineType[k][r] = LINETYPE_CUT;
                    ssAnsTrans->setText(r, 1, kCutText);
                }
            } else {
                myLineType[k][r] = LINETYPE_GENERAL;
            }
            // Comes last, so a destination that is not called does not appear even if its number
            // is still in the row: with call1To2 set and call2To3 clear, columns 1 and 2 are
            // filled and column 3 is blank.
            if ((k == 1 && !mfStepCall1To2[r]) || (k == 2 && !mfStepCall2To3[r]))
                whiteEmpty(r, k + 1);
        }
    }
    ssAnsTrans->setRedraw(true);
}

// Colours rows 1-9 from myLineType and the call-next flags, so msbLoadStepRows has to run first.
// Cells without text and destinations that are not called end up white, whatever line type is held
// for them.
void frmTourokuSentaku::AnsTransStepAll()
{
    ssAnsTrans->setRedraw(false);
    for (int r = 1; r <= SENTAKU_STEP_COUNT; ++r) {
        for (int k = 0; k < 3; ++k) {
            dest::paintLineTypeCell(ssAnsTrans, r, k + 1, myLineType[k][r], k == 0);
            if (ssAnsTrans->text(r, k + 1).isEmpty())
                ssAnsTrans->setCellBackColor(r, k + 1, kWhite);
            if ((k == 1 && !mfStepCall1To2[r]) || (k == 2 && !mfStepCall2To3[r]))
                whiteEmpty(r, k + 1);
        }
    }
    ssAnsTrans->setRedraw(true);
}

// Redraws grid row 10 from the store without touching the panel's boxes. It does replace
// myTransNo, mfCall1To2 and mfCall2To3, so a caller that needs another entry's values loads them
// afterwards.
void frmTourokuSentaku::msbShowUnselectedRow()
{
    const int row = SENTAKU_STEP_UNSELECTED;
    m_store->cleanEntry(miPatternNo, row);
    const EntryRow e = m_store->entry(miPatternNo, row);
    myTransNo = e.transNo;
    std::array<int, 3> lineType{-1, -1, -1};
    for (int k = 0; k < 3; ++k) {
        if (e.transNo[k] != TRANSNO_GENERAL) {
            const TransListItem item = transGet(e.transNo[k]);
            msUnselName[k] = item.Name;
            msUnselTel[k] = item.Tel;
            lineType[k] = item.LineType;
        } else {
            lineType[k] = LINETYPE_GENERAL;
        }
    }
    mfUnselCut = e.transCut;
    mfCall1To2 = e.call1To2;
    mfCall2To3 = e.call2To3;
    ssAnsTrans->setRedraw(false);
    // The name is set here because the list was not asked for this number; being non-empty, it
    // also wins over the telephone number left in msUnselTel.
    if (lineType[0] == LINETYPE_GENERAL)
        msUnselName[0] = kGeneralText;
    // A line type without a colour of its own gives an invalid colour, and the cell then keeps the
    // one it has.
    if (lineTypeColour(lineType[0]).isValid()) {
        ssAnsTrans->setCellBackColor(row, 1, lineTypeColour(lineType[0]));
        ssAnsTrans->setCellForeColor(row, 1, kBlack);
    }
    // A cut entry shows only 切断 in the first column; the other two are blanked even if they hold
    // list numbers.
    if (mfUnselCut) {
        ssAnsTrans->setCellBackColor(row, 1, dest::cutColour());
        ssAnsTrans->setCellForeColor(row, 1, kWhite);
        ssAnsTrans->setText(row, 1, kCutText);
        whiteEmpty(row, 2);
        whiteEmpty(row, 3);
        ssAnsTrans->setText(row, 0, kUnselectedText);
    } else {
        for (int k = 1; k < 3; ++k) {
            if (lineType[k] == LINETYPE_GENERAL)
                msUnselName[k] = kGeneralText;
            if (lineTypeColour(lineType[k]).isValid())
                ssAnsTrans->setCellBackColor(row, k + 1, lineTypeColour(lineType[k]));
        }
        for (int k = 0; k < 3; ++k) {
            ssAnsTrans->setText(row, k + 1, msUnselName[k].isEmpty() ? msUnselTel[k] : msUnselName[k]);
            if (ssAnsTrans->text(row, k + 1).isEmpty())
                ssAnsTrans->setCellBackColor(row, k + 1, kWhite);
        }
        // Applied after the texts, so it overrides what was just written for a destination that is
        // not called.
        if (!mfCall1To2)
            whiteEmpty(row, 2);
        if (!mfCall2To3)
            whiteEmpty(row, 3);
    }
    ssAnsTrans->setRedraw(true);
}

// Writes one grid row from the panel's boxes, not from the store. The boxes must therefore still
// show the stored entry, or be cleared after a deletion, and myLineType has to be up to date.
void frmTourokuSentaku::msbRefreshStepRow()
{
    const int r = std::clamp(miStepNo, 1, SENTAKU_STEP_COUNT);
    ssAnsTrans->setRedraw(false);
    ssAnsTrans->setText(r, 0, selectNoText(txtSelect->text()));
    for (int k = 0; k < 3; ++k) {
        const int lt = myLineType[k][r];
        if (lt == LINETYPE_CUT && k == 0) {
            txtName[0]->setText(kCutText);
            ssAnsTrans->setCellBackColor(r, 1, dest::cutColour());
            ssAnsTrans->setCellForeColor(r, 1, kWhite);
        } else if (lineTypeColour(lt).isValid()) {
            ssAnsTrans->setCellBackColor(r, k + 1, lineTypeColour(lt));
        }
    }
    // After a new entry the active cell goes one row down, from row 9 to the unselected row 10;
    // msbSelectFreeEntry below then moves it to the free entry.
    if (!mfOverwrite)
        ssAnsTrans->setActiveCell(r + 1, 1);
    for (int k = 0; k < 3; ++k) {
        if (myLineType[k][r] == LINETYPE_GENERAL)
            ssAnsTrans->setText(r, k + 1, kGeneralText);
        else if (txtTEL[k]->text().isEmpty())
            whiteEmpty(r, k + 1);
        else
            ssAnsTrans->setText(r, k + 1, txtName[k]->text().isEmpty() ? txtTEL[k]->text() : txtName[k]->text());
    }
    // Last word on columns 2 and 3: a destination that is not called stays blank although its
    // boxes may hold text.
    if (!mfCall1To2)
        whiteEmpty(r, 2);
    if (!mfCall2To3)
        whiteEmpty(r, 3);
    ssAnsTrans->setRedraw(true);
    // May change miStepNo, so callers that need the row just written have to keep its number
    // themselves.
    msbSelectFreeEntry();
}

// Shows entry 1 after a pattern switch. miStepNo must already be 1, because selectOption stores
// the line types under the current step.
void frmTourokuSentaku::msbShowFirstEntry()
{
    m_store->cleanEntry(miPatternNo, 1);
    const EntryRow e = m_store->entry(miPatternNo, 1);
    txtSelect->setText(e.selectNo);
    myTransNo = e.transNo;
    mfCall1To2 = e.call1To2;
    mfCall2To3 = e.call2To3;
    showCallNext(true);
    for (int k = 0; k < 3; ++k) {
        const int n = myTransNo[k];
        // Stays false for 一般/ND, so that destination still allows a next one, while a list number
        // without a telephone number does not.
        bool emptyListNumber = false;
        if (n != TRANSNO_GENERAL) {
            const TransListItem item = transGet(n);
            txtName[k]->setText(item.Name);
            txtTEL[k]->setText(item.Tel);
            if (optionOf(item.LineType) >= 0)
                selectOption(k, optionOf(item.LineType));
            if (!item.Tel.isEmpty() && item.LineType <= LINETYPE_HOOKING)
                showBadge(k, item.LineType);
            else
                hideBadges(k);
            emptyListNumber = item.Tel.isEmpty();
        } else {
            txtName[k]->clear();
            txtTEL[k]->clear();
            selectOption(k, 3);
            showBadge(k, 3);
        }
        // Placed after the option click, which enables the same box without conditions.
        if (k == 0)
            chkCall1to2->setEnabled(!emptyListNumber);
        if (k == 1)
            chkCall2to3->setEnabled(mfCall1To2 && !emptyListNumber);
    }
    miCallCh = e.callCh;
    lblCallCh->setText(msCallChName.value(e.callCh));
    miArrivalCh = e.arrivalCh;
    lblArrivalCh->setText(msArrivalChName.value(e.arrivalCh));
}

// Asks the store for the status of every pattern and repaints all the buttons; an empty pattern
// goes back to the plain button face, which removes an earlier colour.
void frmTourokuSentaku::msbColorPattern()
{
    const auto status = m_store->patternStatus();
    for (int i = 0; i < SENTAKU_PATTERN_COUNT; ++i) {
        const QColor c = status[i] == PatternStatus::Fault ? patternFaultColour() : status[i] == PatternStatus::Ok ? patternOkColour() : buttonFace();
        dest::fillBackground(optPattern[i], c);
    }
}

// --- line types and call-next -----------------------------------------------------------------

void frmTourokuSentaku::applyLineTypeUse(int slot)
{
    // The order is the option index of m_lineOpt: 0 dial-in, 1 voice warp, 2 hooking, 3 general.
    m_optEnabled[slot] = {muLineTypeUse.DialIn != 0, muLineTypeUse.VoiceWarp != 0, muLineTypeUse.Hooking != 0, muLineTypeUse.General != 0};
}

// Narrows the choices for an empty first destination. Where general lines are allowed, general is
// on and dial-in and hooking are off; otherwise dial-in is switched on if allowed. Voice warp
// keeps its state in both cases.
void frmTourokuSentaku::msbEnableLineType1()
{
    const LineTypeUse u = m_store->lineTypeUse();
    if (u.General) {
        m_optEnabled[0][3] = true;
        m_optEnabled[0][0] = false;
        m_optEnabled[0][2] = false;
    } else if (u.DialIn) {
        m_optEnabled[0][0] = true;
    }
}

// Gives a freshly opened slot its starting type, testing general, dial-in and hooking in that
// order. General is only made available, while the other two are selected at once; with voice warp
// alone nothing is preset.
void frmTourokuSentaku::msbPresetLineType(int slot)
{
    const LineTypeUse u = m_store->lineTypeUse();
    if (u.General)
        m_optEnabled[slot][3] = true;
    else if (u.DialIn)
        selectOption(slot, 0);
    else if (u.Hooking)
        selectOption(slot, 2);
}

void frmTourokuSentaku::colourLineType(int slot, bool coloured) { m_badges[slot].setColoured(coloured); }

// Returns a reference into the memory of the entry being edited, so assigning to the result
// changes it. The clamp keeps the step index within 1-9.
quint8 &frmTourokuSentaku::lineTypeMemory(int slot)
{
    return mfUnselected ? myUnselLineType[slot] : myLineType[slot][std::clamp(miStepNo, 1, SENTAKU_STEP_COUNT)];
}

// Records the option and then applies its effects, as a click would; the panel has no option
// button of its own that could raise one.
void frmTourokuSentaku::selectOption(int slot, int option)
{
    m_lineOpt[slot] = option;
    optLineTypeClick(slot, option);
}

// -1 stands for no option. The click handler is not run, so line-type memory and boxes stay as
// they are.
void frmTourokuSentaku::unselectOptions() { m_lineOpt = {-1, -1, -1}; }

// Opens or closes a slot's controls together with its line types. A closed slot offers none; a
// reopened one gets back what the connection allows.
void frmTourokuSentaku::setSlotOn(int slot, bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(lblName[slot]), static_cast<QWidget *>(lblTEL[slot]), static_cast<QWidget *>(lblLineType[slot])})
        w->setEnabled(on);
    setEdit(txtName[slot], on, false);
    setEdit(txtTEL[slot], on, false);
    cmdAs[slot]->setEnabled(on);
    if (on)
        applyLineTypeUse(slot);
    else
        m_optEnabled[slot] = {false, false, false, false};
}

// Applies a chosen line type to its slot: 一般/ND closes the name and number boxes, the other types
// open them. The first slot is always in use, whereas the second and third take the type only
// while their check box is ticked.
void frmTourokuSentaku::optLineTypeClick(int slot, int option)
{
    const bool general = option == 3;
    if (slot == 0) {
        lineTypeMemory(0) = lineTypeOfOption(option);
        if (general) {
            setEdit(txtName[0], false, false);
            setEdit(txtTEL[0], false, false);
        } else {
            setEdit(txtName[0], true, false);
            setEdit(txtTEL[0], true, false);
            cmdAs[0]->setEnabled(true);
        }
        chkCall1to2->setEnabled(true);
        return;
    }
    QCheckBox *own = slot == 1 ? chkCall1to2 : chkCall2to3;
    if (own->isChecked()) {
        lineTypeMemory(slot) = lineTypeOfOption(option);
        if (slot == 1)
            chkCall2to3->setEnabled(true);
        if (general) {
            if (slot == 1)
                chkCall1to2->setEnabled(true);
            setEdit(txtName[slot], false, false);
            setEdit(txtTEL[slot], false, false);
        } else {
            cmdAs[slot]->setEnabled(true);
            setEdit(txtName[slot], true, false);
            setEdit(txtTEL[slot], true, false);
        }
    } else {
        // The slot is not in use: it is closed and the line-type memory stays untouched, although
        // selectOption has already recorded the option.
        setSlotOn(slot, false);
        if (slot == 1)
            chkCall2to3->setEnabled(false);
    }
}

// The chain answers by calling the hooks set in buildPanel, which open or close the slots.
void frmTourokuSentaku::chkCall1to2Click() { m_chain.update(); }

void frmTourokuSentaku::chkCall2to3Click() { m_chain.secondChanged(); }

void frmTourokuSentaku::showBadge(int slot, int badge) { m_badges[slot].show(badge); }

void frmTourokuSentaku::hideBadges(int slot) { m_badges[slot].show(-1); }

void frmTourokuSentaku::setEdit(QLineEdit *box, bool enabled, bool white)
{
    box->setEnabled(enabled);
    // The name and number boxes keep the button face; the selection number is white while usable.
    dest::fillBackground(box, white && enabled ? kWhite : buttonFace());
}

// --- guidance lists ---------------------------------------------------------------------------

void frmTourokuSentaku::openGuide(bool arrival)
{
    // Shows one guidance list in front of the panel, hides the other and places the cursor on the
    // channel now set.
    common_ui::SpreadGrid *list = arrival ? ssArrivalCh : ssCallCh;
    common_ui::SpreadGrid *other = arrival ? ssCallCh : ssArrivalCh;
    // The old hook is dropped before the new one is set, so the wheel serves the list that is
    // being opened.
    gsbUnhookWheel();
    gsbHookWheel(this, list);
    other->hide();
    list->show();
    list->raise();
    // Channel 0 is the OFF row 1, so the row is the channel plus one.
    list->setActiveCell((arrival ? miArrivalCh : miCallCh) + 1, 1);
    // The Enter key and the focusLost signal reach the list only while it has the focus.
    list->setFocus();
}

// Copies the active row of a list into the panel's channel and label. The entry itself changes
// only when the operator registers it.
void frmTourokuSentaku::takeGuide(bool arrival, bool hide)
{
    common_ui::SpreadGrid *list = arrival ? ssArrivalCh : ssCallCh;
    // Hiding a list can itself take the focus away; without this test, closing a list would also
    // take over its active row.
    if (list->isHidden() && !hide)
        return;
    gsbUnhookWheel();
    // Row 1 (OFF) gives 0 and row 5 gives 4. The clamp turns a heading or missing row into 0,
    // which means no guidance.
    const int choice = std::clamp(list->activeRow() - 1, 0, GUIDE_COUNT);
    if (arrival) {
        miArrivalCh = choice;
        lblArrivalCh->setText(msArrivalChName.value(choice));
    } else {
        miCallCh = choice;
        lblCallCh->setText(msCallChName.value(choice));
    }
    if (hide)
        list->hide();
}

void frmTourokuSentaku::hideGuides()
{
    // The pointers are tested because the event filters that lead here are installed before the
    // two lists are created. Hiding by itself takes no choice.
    if (ssCallCh)
        ssCallCh->hide();
    if (ssArrivalCh)
        ssArrivalCh->hide();
}

// Call guidance is open for every entry; arrival guidance depends on a unit setting that is asked
// from the store each time.
void frmTourokuSentaku::enableGuides()
{
    lblCallCh->setEnabled(true);
    cmdCallCh->setEnabled(true);
    const bool arrival = m_store->arrivalGuidanceAllowed();
    lblArrivalCh->setEnabled(arrival);
    cmdArrivalCh->setEnabled(arrival);
}

// --- commands ---------------------------------------------------------------------------------

SentakuPanel frmTourokuSentaku::panelState() const
{
    // Copies the panel into plain data, so the store can check and write it without knowing the
    // widgets.
    SentakuPanel p;
    p.txtSelect = txtSelect->text();
    for (int k = 0; k < 3; ++k) {
        p.dest[k].txtName = txtName[k]->text();
        p.dest[k].txtTEL = txtTEL[k]->text();
        // Lets the store tell a closed number box from one that is open but empty.
        p.dest[k].telEnabled = txtTEL[k]->isEnabled();
        p.dest[k].lineOption = m_lineOpt[k];
        p.dest[k].optionEnabled = m_optEnabled[k];
        // Same choice as lineTypeMemory, repeated here because that one returns a writable
        // reference and cannot be called from a const method.
        p.dest[k].heldLineType = mfUnselected ? myUnselLineType[k] : myLineType[k][std::clamp(miStepNo, 1, SENTAKU_STEP_COUNT)];
    }
    p.chkCall1to2 = chkCall1to2->isChecked();
    p.chkCall2to3 = chkCall2to3->isChecked();
    p.miCallCh = miCallCh;
    p.miArrivalCh = miArrivalCh;
    p.txtPatternName = txtPatternName->text();
    return p;
}

// The text promises that nothing was changed; that holds for Outcome::Failed, where the store has
// rolled back.
void frmTourokuSentaku::showFailure(const StoreResult &r)
{
    gfniShowMsg(QStringLiteral("登録データの書き込みに失敗しました。変更は行われていません。\r\n") + r.errorText, mb::Exclamation);
}

// Writes the panel to the entry of the active grid row and then brings grid, panel and pattern
// colours in line with the StoreResult. Until the store reports Done, the panel's input stays as
// typed.
void frmTourokuSentaku::cmdSetClick()
{
    hideGuides();
    const int row = ssAnsTrans->activeRow();
    if (row == SENTAKU_STEP_UNSELECTED)
        mfUnselected = true;
    else if (row >= 1)
        miStepNo = row;
    const StoreResult r = m_store->store(miPatternNo, mfUnselected ? SENTAKU_STEP_UNSELECTED : miStepNo, panelState());
    if (r.outcome == Outcome::Failed)
        showFailure(r);
    // Refused and Declined end here without a further message, since the operator has already seen
    // the check's message or answered the question.
    if (r.outcome != Outcome::Done)
        return;
    // Shows the name as the store wrote it, which can differ from what was typed.
    txtPatternName->setText(r.patternName);
    mfCall1To2 = r.call1To2;
    mfCall2To3 = r.call2To3;
    if (mfUnselected) {
        myUnselLineType = r.lineType;
        msbShowUnselectedRow();
    } else {
        // Read by msbRefreshStepRow and msbSelectFreeEntry to keep the cursor on a replaced row;
        // cleared again below, so later calls move on to a free entry.
        mfOverwrite = r.overwrite;
        // Taken from the result, because the store decides which row was written.
        miStepNo = r.step;
        for (int k = 0; k < 3; ++k)
            myLineType[k][r.step] = r.lineType[k];
        // Has to run before msbShowEntry refills the boxes it copies from, and after the line
        // types above, which give the cell colours.
        msbRefreshStepRow();
        if (!r.overwrite) {
            // Moves on to the next entry for further input: after step 3 the panel shows step 4,
            // after step 9 it stays at 9.
            miStepNo = std::min(r.step + 1, SENTAKU_STEP_COUNT);
            msbShowEntry();
        }
        const int active = ssAnsTrans->activeRow();
        ssAnsTrans->setActiveCell(active, 1);
        if (active >= 1 && ssAnsTrans->text(active, 1).isEmpty())
            msbEnableLineType1();
        mfOverwrite = false;
    }
    msbColorPattern();
}

// Empties the boxes, badges, channels, ticks and options, but leaves the line-type memory alone.
void frmTourokuSentaku::clearPanel()
{
    txtSelect->clear();
    for (int k = 0; k < 3; ++k) {
        txtName[k]->clear();
        txtTEL[k]->clear();
        hideBadges(k);
    }
    miCallCh = 0;
    miArrivalCh = 0;
    lblCallCh->setText(msCallChName.value(0));
    lblArrivalCh->setText(msArrivalChName.value(0));
    chkCall1to2->setChecked(false);
    chkCall2to3->setChecked(false);
    unselectOptions();
    // Disabled last, because unticking the boxes above runs the chain, which works on the same
    // controls.
    chkCall1to2->setEnabled(false);
    chkCall2to3->setEnabled(false);
}

// Deletes the entry on show once the store has asked the operator. The panel is cleared before the
// grid row is refreshed, because that refresh copies the boxes.
void frmTourokuSentaku::cmdDelClick()
{
    hideGuides();
    const StoreResult r = m_store->deleteEntry(miPatternNo, mfUnselected ? SENTAKU_STEP_UNSELECTED : miStepNo);
    if (r.outcome == Outcome::Failed)
        showFailure(r);
    if (r.outcome != Outcome::Done)
        return;
    if (mfUnselected)
        msbShowUnselectedRow();
    clearPanel();
    if (!mfUnselected) {
        msbRefreshStepRow();
        // The later entries have moved up in the store, so all rows are read again: deleting entry
        // 2 of 4 puts entries 3 and 4 in rows 2 and 3 and empties row 4.
        msbLoadStepRows();
        AnsTransStepAll();
    }
    msbColorPattern();
}

void frmTourokuSentaku::cmdDialDelClick()
{
    hideGuides();
    // The template supplies the name that the emptied pattern receives; without a configured path,
    // Regist.dat from platform::appFile is used.
    const QString templ = gsRegistDatPath.isEmpty() ? platform::appFile(QStringLiteral("Regist.dat")) : gsRegistDatPath;
    const StoreResult r = m_store->deletePattern(miPatternNo, templ);
    if (r.outcome == Outcome::Failed)
        showFailure(r);
    if (r.outcome != Outcome::Done)
        return;
    msbShowUnselectedRow();
    clearPanel();
    for (int k = 0; k < 3; ++k)
        hideBadges(k);
    unselectOptions();
    // Reopens the boxes, since the unselected entry or a closed slot may have left them disabled.
    setEdit(txtSelect, true, true);
    setEdit(txtName[0], true, false);
    setEdit(txtTEL[0], true, false);
    chkCall1to2->setEnabled(false);
    // Both are set before the refresh, which writes the row of miStepNo; the emptied pattern
    // starts again at its first selectable entry.
    miStepNo = 1;
    mfUnselected = false;
    msbRefreshStepRow();
    msbLoadStepRows();
    AnsTransStepAll();
    msbColorPattern();
    txtPatternName->setText(r.patternName);
}

void frmTourokuSentaku::cmdPrintClick()
{
    hideGuides();
    print::PrintRequest request;
    request.dialog.orientation = print::ORIENT_PORTRAIT;
    request.dialog.marginEnabled = true;
    request.dialog.yearRange = false;
    request.dialog.showRangeObject = false;
    request.checkKind = PRINTCHECK_SENTAKU;
    // The print callback only borrows the database, so it may run only while this screen holds
    // m_db open.
    platform::Database *db = m_db.get();
    request.print = [db](print::PrintSurface &target, const print::PrintDialogResult &chosen) {
        return gsbPrintSentakuTransfer(*db, target, chosen.marginLeft, chosen.marginRight, chosen.marginTop, chosen.marginBottom);
    };
    print::runPrint(request, this);
}

} // namespace editors::sentaku
