/*
 * Builds and runs the editor screen for the first to third destinations of the direct, hold and
 * answer-only kinds. The constructor reads the settings, builds the widgets, arranges them for the
 * kind and then loads the stored rows into the slots, the summary grid and the guidance pickers.
 * Database work on the rows goes through withStore, which opens a connection and a
 * TourokuDirectStore for one callback. The slot widgets and m_lineType hold the operator's unsaved
 * state: readInput takes a snapshot of it, checkInput judges it and the store writes it. The
 * summary grid is redrawn from the database, so it shows what is stored and not what is being
 * edited.
 */
#include "editors/direct/frmTourokuDirect_CS_Outou.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "model/mdlReaders.h"
#include "common/mdlWindow.h"
#include "model/TensouItemNo.h"
#include "model/TransKind.h"
#include "editors/flow/FlowScreens.h"
#include "platform/QtMessageBoxes.h"
#include "print/mdlPrintOuts.h"
#include "print/ui/mdlPrintDialog.h"
#include "editors/translist/frmTourokuAs.h"
#include "registration/check/MessageUse.h"
#include "screens/ScreenFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcDirectEditor, "rud.editors.direct.screen")

namespace editors::direct {

using registration::LINETYPE_GENERAL;
using registration::LINETYPE_NONE;
using registration::TRANSNO_GENERAL;
using registration::TRANSNO_NONE;
using registration::TransListItem;
using common_ui::twipsRect;
using platform::setTwipsGeometry;

namespace {

// Text of a picker label while row 1 (OFF) of its list is the active row.
const QString kNotUsed = QStringLiteral("使用しない");
const QString kListFull = QStringLiteral("登録できる転送先の最大数は100です。これ以上登録できません。");
const QString kNotStored = QStringLiteral("登録データの書き込みに失敗しました。内容は変更されていません。");

// One replaceable chooser shared by all instances of the screen. While it is empty, cmdAsClick
// opens the real selection dialog.
frmTourokuDirect_CS_Outou::DestPicker &destPicker()
{
    static frmTourokuDirect_CS_Outou::DestPicker picker;
    return picker;
}

// Read from the application palette at each call, so a changed palette is picked up at the next
// repaint.
QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }
QColor greyText() { return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText); }

// Object names carry the array index: "lblCallCh" with 1 gives "lblCallCh_1".
QString arrayName(const char *base, int i) { return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(i); }

// The full-width digit the screen texts use.
QString fullDigit(int n) { return QString(QChar(0xFF10 + n)); }

} // namespace

// Takes effect at the next press of a chooser button, also on screens that are already open.
// Setting an empty picker brings the real dialog back.
void frmTourokuDirect_CS_Outou::setDestPicker(DestPicker picker) { destPicker() = std::move(picker); }

template <typename F>
auto frmTourokuDirect_CS_Outou::withStore(F fn)
{
    // The connection is declared before the store because the store is built on it and must be
    // destroyed first. Both end when fn returns, so a callback must hand back values and never a
    // reference or pointer into the store.
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    TourokuDirectStore store(*db, m_kind);
    return fn(store);
}

frmTourokuDirect_CS_Outou::frmTourokuDirect_CS_Outou(const screens::ScreenArgs &args) : Screen(QStringLiteral("frmTourokuDirect_CS_Outou"), args)
{
    mfLoading = true;
    // Has to be set before buildUi, which chooses titles, captions and row labels by the kind.
    m_kind = args.editTransKind;
    buildUi();
    // A screen inside the frame has no Close command: it is left through its own commands only.
    mclsTransList = std::make_unique<registration::TransListClass>();
    for (QLineEdit *box : txtName)
        gsbLimitText(box, 20);

    // All four flags are filled by the one call, but only the voice warp flag is kept;
    // allowedLineTypes works from it, the kind and the connection type.
    bool fVoiceWarp = false, fDialIn = false, fHooking = false, fGeneral = false;
    gsbGetLineTypeUse(fVoiceWarp, fDialIn, fHooking, fGeneral);
    m_voiceWarpUse = fVoiceWarp;
    m_connectType = gfniGetConnectType();
    m_firstTransOnly = gfnfIsFirstTransOnly();
    // Computed once for the life of the screen. cmdAsClick offers these line types per slot and
    // readInput passes the same matrix to the checks, so chooser and checks cannot disagree.
    m_allowed = editors::direct::allowedLineTypes(m_kind, m_voiceWarpUse, m_connectType);
    applyKindLayout();

    // Must run before msbLoadGuideCh: the picker labels take their text from the list rows filled
    // here.
    msbLoadGuideMessages();
    if (isEditorKind(m_kind)) {
        // Needed before the rows are loaded, since both laterSlotsCleared and the summary grid's
        // context use it. It is read for the answer-only kind alone.
        if (m_kind == TRANSKIND_OUTOU)
            miOutouCall = gfniGetTensouValue(TS_OUTOU_CALL);
        // Loading comes before the grid because it first compacts the stored rows; the grid then
        // reads the compacted ones.
        msbLoadCallTo();
        msbShowCallToGrid();
        if (m_kind == TRANSKIND_DIRECT)
            msbLoadGuideCh();
    }
    showFreeCount();
    mfLoading = false;
}

frmTourokuDirect_CS_Outou::~frmTourokuDirect_CS_Outou()
{
    // Does nothing when cmdBackClick has already released the list.
    mclsTransList.reset();
    // Whichever way the editor is left, the required messages follow what it stored.
    gsbRefreshMessageUse();
}

QList<QMenu *> frmTourokuDirect_CS_Outou::screenMenus() const { return {m_menuBack, m_menuHelp}; }

// ---- layout ---------------------------------------------------------------------------------

void frmTourokuDirect_CS_Outou::buildUi()
{
    // All kinds get the same widgets here and differ only in texts. applyKindLayout runs
    // afterwards and moves, shows or hides the parts that depend on the kind, so several positions
    // below are only starting values.
    const bool direct = m_kind == TRANSKIND_DIRECT;
    const QString callTo = direct ? QStringLiteral("転送先") : QStringLiteral("呼出先");
    setWindowTitle(direct ? QStringLiteral("転送先設定") : QStringLiteral("呼出先設定"));
    setTwipsGeometry(this, 0, 0, 14400, 9255);

    lblSubTitle = new QLabel(QStringLiteral("未選択呼出先"), this);
    lblSubTitle->setObjectName(arrayName("lblSubTitle", 0));
    setTwipsGeometry(lblSubTitle, 285, 1560, 2400, 240);
    lblSubTitle->hide();

    // A pure display: without focus, selection or editing it cannot be mistaken for an input. Row
    // 0 holds the column headings and column 0 the row label.
    ssCallTo = new common_ui::SpreadGrid(this);
    ssCallTo->setObjectName(QStringLiteral("ssCallTo"));
    ssCallTo->setMaxRows(1);
    ssCallTo->setMaxCols(3);
    ssCallTo->setReadOnly(true);
    ssCallTo->setFocusPolicy(Qt::NoFocus);
    ssCallTo->setSelectionMode(QAbstractItemView::NoSelection);
    ssCallTo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ssCallTo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical position is provisional; applyKindLayout lines the grid up with the first slot.
    setTwipsGeometry(ssCallTo, 240, 1800, 7650, 945);
    ssCallTo->setColWidthPixels(0, 90);
    for (int c = 1; c <= 3; ++c)
        ssCallTo->setColWidthPixels(c, 135);
    ssCallTo->setRowHeightPoints(24);

    // The selected-entry guidance (direct kind).
    fraDialCh = new QGroupBox(QStringLiteral("ダイレクト転送先選択時"), this);
    fraDialCh->setObjectName(QStringLiteral("fraDialCh"));
    setTwipsGeometry(fraDialCh, 8160, 120, 6015, 1095);

    fraCallToList = new QGroupBox(direct ? QStringLiteral("転送先設定") : QStringLiteral("呼出設定"), this);
    fraCallToList->setObjectName(QStringLiteral("fraCallToList"));
    setTwipsGeometry(fraCallToList, 8160, 1560, 6015, 6855);

    // Holds the unselected guidance pickers and stays hidden except for the direct kind.
    fraNoDialMessage = new QGroupBox(fraCallToList);
    fraNoDialMessage->setObjectName(QStringLiteral("fraNoDialMessage"));
    setTwipsGeometry(fraNoDialMessage, 660, 5520, 4695, 735);
    fraNoDialMessage->hide();

    // The four pickers: title, choice label, button; group 1 in fraDialCh, group 0 in fraNoDialMessage.
    for (int g = 0; g < 2; ++g) {
        // Positions are relative to the host frame. For group 0 the second picker (k = 1) sits at
        // 90 + 330 = 420, and its button starts where the label ends, at 120 + 1020 + 2940 = 4080.
        QWidget *host = g == 0 ? static_cast<QWidget *>(fraNoDialMessage) : static_cast<QWidget *>(fraDialCh);
        const int top = g == 0 ? 90 : 300;
        const int step = g == 0 ? 330 : 360;
        const int left = g == 0 ? 120 : 240;
        for (int k = 0; k < 2; ++k) {
            const bool isCall = k == 0;
            auto *title = new QLabel(isCall ? QStringLiteral("呼出案内") : QStringLiteral("着信案内"), host);
            title->setObjectName(arrayName(isCall ? "lblCallToTitle" : "lblArrivalChTitle", g));
            setTwipsGeometry(title, left, top + k * step + 30, 960, 240);
            auto *choice = new QLabel(host);
            choice->setObjectName(arrayName(isCall ? "lblCallCh" : "lblArrivalCh", g));
            choice->setTextFormat(Qt::PlainText);
            choice->setFrameShape(QFrame::Panel);
            choice->setFrameShadow(QFrame::Sunken);
            choice->setAutoFillBackground(true);
            choice->setCursor(Qt::PointingHandCursor);
            setTwipsGeometry(choice, left + 1020, top + k * step, g == 0 ? 2940 : 4080, 300);
            // A label has no click signal, so eventFilter catches the press and opens the list, as
            // the button beside it does.
            choice->installEventFilter(this);
            auto *button = new QPushButton(QStringLiteral("▼"), host);
            button->setObjectName(arrayName(isCall ? "cmdCallCh" : "cmdArrivalCh", g));
            // The button must not take the focus. Otherwise pressing it would make an open list
            // lose focus and hide, and the click that follows would open the list again instead of
            // closing it.
            button->setFocusPolicy(Qt::NoFocus);
            setTwipsGeometry(button, left + 1020 + (g == 0 ? 2940 : 4080), top + k * step, 330, 300);
            title->installEventFilter(this);
            if (isCall) {
                lblCallToTitle[g] = title;
                lblCallCh[g] = choice;
                cmdCallCh[g] = button;
            } else {
                lblArrivalChTitle[g] = title;
                lblArrivalCh[g] = choice;
                cmdArrivalCh[g] = button;
            }
        }
    }

    // The slots are 1680 apart and 1575 high, which leaves a gap of 105. The last one ends at 3720
    // + 1575 = 5295, above fraNoDialMessage at 5520.
    const int tops[3] = {360, 2040, 3720};
    for (int i = 0; i < 3; ++i) {
        auto *frame = new QGroupBox(fraCallToList);
        frame->setObjectName(arrayName("fraCallTo", i));
        setTwipsGeometry(frame, 240, tops[i], 5535, 1575);
        frame->installEventFilter(this);
        fraCallTo[i] = frame;
        // Slot 1 is always called and has a plain label, while slots 2 and 3 have a tick box. Box
        // indexes therefore lag by one: chkCallNext[0] belongs to slot index 1 and chkCallNext[1]
        // to slot index 2.
        if (i == 0) {
            lblCallFirst = new QLabel(QStringLiteral("第１") + callTo, frame);
            lblCallFirst->setObjectName(QStringLiteral("lblCallFirst"));
            setTwipsGeometry(lblCallFirst, 120, 60, 1800, 270);
        } else {
            auto *box = new QCheckBox(QStringLiteral("第") + fullDigit(i + 1) + callTo, frame);
            box->setObjectName(arrayName("chkCallNext", i - 1));
            setTwipsGeometry(box, 120, 45, 2000, 300);
            // A box becomes available only once the slot before it holds a destination.
            box->setEnabled(false);
            // clicked is emitted for the operator's clicks but not by setChecked, so code that
            // ticks a box has to call chkCallNextClick itself, as setCallNext does.
            connect(box, &QCheckBox::clicked, this, [this] { chkCallNextClick(); });
            chkCallNext[i - 1] = box;
        }
        // The rectangles and the widgets are listed in the same order: name label, name box,
        // number label, number box, line type label, chooser button. Change both lists together.
        dest::buildSlot(frame, i,
                        {twipsRect(120, 390, 1200, 240), twipsRect(120, 630, 2520, 330), twipsRect(2760, 390, 1200, 240),
                         twipsRect(2760, 630, 2640, 330), twipsRect(120, 1110, 1200, 240), twipsRect(4320, 1050, 1095, 375)},
                        {lblName[i], txtName[i], lblTEL[i], txtTEL[i], lblLineType[i], cmdAs[i]});
        for (QLineEdit *box : {txtName[i], txtTEL[i]}) {
            // Displays: filled by the chooser, never typed into.
            box->setReadOnly(true);
            QPalette p = box->palette();
            p.setColor(QPalette::Base, buttonFace());
            box->setPalette(p);
        }
        picLineType[i] = new QLabel(frame);
        picLineType[i]->setObjectName(arrayName("picLineType", i));
        picLineType[i]->setAlignment(Qt::AlignCenter);
        picLineType[i]->setAutoFillBackground(true);
        picLineType[i]->setFrameShape(QFrame::Box);
        picLineType[i]->setTextFormat(Qt::PlainText);
        setTwipsGeometry(picLineType[i], 1320, 1065, 1400, 330);
        picLineType[i]->hide();
        connect(cmdAs[i], &QPushButton::clicked, this, [this, i] { cmdAsClick(i); });
        // Slots 2 and 3 start closed; the call-next chain opens them through enableSlot.
        if (i > 0) {
            for (QWidget *w : std::initializer_list<QWidget *>{lblName[i], lblTEL[i], lblLineType[i], txtName[i], txtTEL[i], cmdAs[i]})
                w->setEnabled(false);
            picLineType[i]->setEnabled(false);
        }
    }

    // The chain decides from the two tick boxes which slots are open and reaches this screen only
    // through these hooks. secondHolds reads m_lineType, so a slot's line type must be up to date
    // before the chain runs.
    dest::CallNextChain::Hooks hooks;
    hooks.open = [this](int slot, bool on) { enableSlot(slot, on); };
    hooks.secondHolds = [this] { return m_lineType[1] != LINETYPE_NONE; };
    hooks.shutThirdWhileUnticked = true;
    m_chain = dest::CallNextChain(chkCallNext[0], chkCallNext[1], hooks);

    cmdSet = new QPushButton(QStringLiteral("登録"), fraCallToList);
    cmdSet->setObjectName(QStringLiteral("cmdSet"));
    setTwipsGeometry(cmdSet, 1800, 6360, 1095, 375);
    connect(cmdSet, &QPushButton::clicked, this, [this] { cmdSetClick(); });
    cmdDelete = new QPushButton(QStringLiteral("削除"), fraCallToList);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    setTwipsGeometry(cmdDelete, 3240, 6360, 1095, 375);
    connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDeleteClick(); });

    // Remaining list capacity: kept up to date, never shown.
    fraTransCountRest = new QFrame(this);
    fraTransCountRest->setObjectName(QStringLiteral("fraTransCountRest"));
    setTwipsGeometry(fraTransCountRest, 240, 3000, 3600, 300);
    auto *restHead = new QLabel(QStringLiteral("残りの転送先数："), fraTransCountRest);
    setTwipsGeometry(restHead, 0, 0, 1800, 300);
    lblTransCountRest = new QLabel(fraTransCountRest);
    lblTransCountRest->setObjectName(QStringLiteral("lblTransCountRest"));
    lblTransCountRest->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTwipsGeometry(lblTransCountRest, 1800, 0, 600, 300);
    // This 100 and the one in kListFull are fixed texts, while showFreeCount calculates with
    // TRANSLIST_MAX. A change of the maximum has to reach all three.
    auto *restTail = new QLabel(QStringLiteral("/ 100"), fraTransCountRest);
    setTwipsGeometry(restTail, 2460, 0, 900, 300);
    fraTransCountRest->hide();

    for (int e = 0; e < 2; ++e) {
        lineHBlack[e] = common_ui::bar(this, arrayName("lineHBlack", e), QColor(0, 0, 0));
        lineHGray[e] = common_ui::bar(this, arrayName("lineHGray", e), QColor(128, 128, 128));
    }
    // Pair 0 separates the bottom buttons and is moved up for the compact kinds. Pair 1 lies under
    // the selected-entry guidance and is shown for the direct kind only.
    setTwipsGeometry(lineHBlack[0], 0, 8505, 14400, 15);
    setTwipsGeometry(lineHGray[0], 0, 8520, 14400, 15);
    setTwipsGeometry(lineHBlack[1], 0, 1440, 14400, 15);
    setTwipsGeometry(lineHGray[1], 0, 1425, 14400, 15);
    lineHBlack[1]->hide();
    lineHGray[1]->hide();

    fraButtons = new QFrame(this);
    fraButtons->setObjectName(QStringLiteral("fraButtons"));
    setTwipsGeometry(fraButtons, 9840, 8640, 4335, 495);
    cmdPrint = new QPushButton(QStringLiteral("印刷"), fraButtons);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setToolTip(QStringLiteral("この画面で登録されている内容を印刷します。"));
    setTwipsGeometry(cmdPrint, 0, 60, 1095, 375);
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), fraButtons);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setToolTip(QStringLiteral("ヘルプファイルを表示します。"));
    setTwipsGeometry(cmdHelp, 1620, 60, 1095, 375);
    cmdHelp->hide();
    cmdBack = new QPushButton(QStringLiteral("戻る"), fraButtons);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("フロー画面に戻ります。"));
    setTwipsGeometry(cmdBack, 3240, 60, 1095, 375);
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintClick(); });
    connect(cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBackClick(); });

    const flow::BackHelpMenus menus = flow::makeBackHelpMenus(this);
    m_menuBack = menus.menuBack;
    m_menuHelp = menus.menuHelp;

    // The pickers' lists belong to the form and open over everything at fixed places.
    const int listAt[2][2][2] = {{{6900, 4140}, {6900, 4530}}, {{6885, 720}, {6885, 1080}}};
    // listAt is indexed by group, then calling or arrival, then x and y. Group 1 lists open right
    // under their label: 120 + 300 + 300 = 720. Group 0 lists open above theirs: 4140 + 2940 =
    // 7080, and the label starts at 1560 + 5520 + 90 = 7170. Moving a frame or label means
    // recalculating these places.
    for (int g = 0; g < 2; ++g) {
        for (int k = 0; k < 2; ++k) {
            const bool isCall = k == 0;
            auto *grid = new common_ui::SpreadGrid(this);
            grid->setObjectName(arrayName(isCall ? "ssCallCh" : "ssArrivalCh", g));
            // Row 1 is the OFF choice and rows 2 to 12 take the 11 channels of the family.
            grid->setMaxRows(12);
            grid->setMaxCols(3);
            grid->setReadOnly(true);
            grid->setRowNumbersShown(false);
            grid->setText(0, 1, QStringLiteral("ch"));
            grid->setText(0, 2, QStringLiteral("ﾒｯｾｰｼﾞ名"));
            grid->setText(0, 3, QStringLiteral("コメント"));
            grid->setText(1, 1, QStringLiteral("OFF"));
            grid->setText(1, 2, isCall ? QStringLiteral("呼出案内しない") : QStringLiteral("着信案内しない"));
            grid->setColWidthPixels(0, 0);
            grid->setColWidthPixels(1, 40);
            grid->setColWidthPixels(2, 150);
            grid->setColWidthPixels(3, 150);
            grid->setRowHeightPoints(12);
            // Starts on OFF, so a picker whose stored channel is not loaded means no guidance.
            grid->setActiveCell(1, 1);
            setTwipsGeometry(grid, listAt[g][k][0], listAt[g][k][1], 5610, 2940);
            grid->hide();
            // The cell arguments are ignored: msbChooseCh works from the grid's active row, which
            // serves mouse and keyboard alike.
            connect(grid, &common_ui::SpreadGrid::mouseReleased, this, [this, g, isCall](int, int) { msbChooseCh(g, isCall); });
            connect(grid, &common_ui::SpreadGrid::keyReleased, this, [this, g, isCall](int key, Qt::KeyboardModifiers) {
                if (key == Qt::Key_Return || key == Qt::Key_Enter)
                    msbChooseCh(g, isCall);
            });
            // Moving the focus elsewhere closes the lists without running msbChooseCh, so nothing
            // is written.
            connect(grid, &common_ui::SpreadGrid::focusLost, this, [this] { msbHideChLists(); });
            (isCall ? ssCallCh : ssArrivalCh)[g] = grid;
            QPushButton *button = isCall ? cmdCallCh[g] : cmdArrivalCh[g];
            connect(button, &QPushButton::clicked, this, [this, grid] { toggleList(grid); });
        }
    }
    // Together with the slot frames and picker titles, these let eventFilter close an open list
    // when the operator presses beside it.
    fraDialCh->installEventFilter(this);
    fraCallToList->installEventFilter(this);

    for (int j = 1; j <= 3; ++j)
        ssCallTo->setText(0, j, QStringLiteral("第") + fullDigit(j) + callTo);
    ssCallTo->setText(1, 0, m_kind == TRANSKIND_DIRECT ? QStringLiteral("未選択") : m_kind == TRANSKIND_CS ? QStringLiteral("お待たせ")
                                                                                                          : QStringLiteral("ベル中"));
}

void frmTourokuDirect_CS_Outou::applyKindLayout()
{
    if (m_kind == TRANSKIND_DIRECT) {
        // y() answers pixels, so distances in twips are converted before they are added. In twips
        // the grid lands at 360 + 1560 + 120 = 2040, level with the top of the first slot.
        ssCallTo->move(ssCallTo->x(), fraCallTo[0]->y() + fraCallToList->y() + platform::twips(120));
        for (QWidget *w : std::initializer_list<QWidget *>{lineHBlack[1], lineHGray[1], fraNoDialMessage, lblSubTitle})
            w->show();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the edge
        // here and below.
        fraTransCountRest->move(fraTransCountRest->x(), ssCallTo->geometry().bottom() + 1 - platform::twips(15));
        return;
    }
    if (m_kind != TRANSKIND_CS && m_kind != TRANSKIND_OUTOU)
        return;
    // The compact arrangement: the list frame at the top, the buttons under it.
    const int gap = platform::twips(180);
    // Must be the first move: the grid, the separators, the button bar and the window height are
    // all derived from where this frame ends up.
    fraCallToList->move(fraCallToList->x(), platform::twips(120));
    // Closes the space that the hidden unselected guidance would take. In twips the buttons move
    // from 6360 to 5295 + 180 = 5475.
    const int buttonsTop = fraCallTo[2]->geometry().bottom() + 1 + gap;
    cmdSet->move(cmdSet->x(), buttonsTop);
    cmdDelete->move(cmdDelete->x(), buttonsTop);
    // The frame shrinks to 5475 + 375 + 180 = 6030 twips, which puts its lower edge at 120 + 6030
    // = 6150.
    fraCallToList->resize(fraCallToList->width(), cmdSet->geometry().bottom() + 1 + gap);
    ssCallTo->move(ssCallTo->x(), fraCallTo[0]->y() + fraCallToList->y() + platform::twips(120));
    const int listBottom = fraCallToList->geometry().bottom() + 1;
    lineHBlack[0]->move(0, listBottom + platform::twips(300));
    lineHGray[0]->move(0, listBottom + platform::twips(285));
    fraButtons->move(fraButtons->x(), lineHBlack[0]->y() + platform::twips(300));
    resize(width(), fraButtons->geometry().bottom() + 1 + platform::twips(120));
    // The list frame now occupies this frame's place at the top right, and these kinds have no
    // selected-entry guidance.
    fraDialCh->hide();
}

bool frmTourokuDirect_CS_Outou::eventFilter(QObject *watched, QEvent *event)
{
    // A press on an enabled choice label opens or closes its list and is consumed. If it travelled
    // on to the enclosing frame, the filter there would close the list again. A press on a
    // disabled label falls through and closes the lists.
    if (event->type() == QEvent::MouseButtonPress) {
        for (int g = 0; g < 2; ++g) {
            if (watched == lblCallCh[g] && lblCallCh[g]->isEnabled()) {
                toggleList(ssCallCh[g]);
                return true;
            }
            if (watched == lblArrivalCh[g] && lblArrivalCh[g]->isEnabled()) {
                toggleList(ssArrivalCh[g]);
                return true;
            }
        }
        // A click on the form's frames or titles closes any open list without a choice.
        msbHideChLists();
    }
    return Screen::eventFilter(watched, event);
}

void frmTourokuDirect_CS_Outou::mousePressEvent(QMouseEvent *event)
{
    msbHideChLists();
    Screen::mousePressEvent(event);
}

// ---- slots and badges -------------------------------------------------------------------------

void frmTourokuDirect_CS_Outou::setSlotTexts(int index, const QString &name, const QString &tel)
{
    txtName[index]->setText(name);
    txtTEL[index]->setText(tel);
}

void frmTourokuDirect_CS_Outou::msbSetLineType(int index, int lineType)
{
    // m_lineType is the value that gets checked and stored; the tag property and the badge only
    // mirror it.
    m_lineType[index] = lineType;
    picLineType[index]->setProperty("tag", QString::number(lineType));
    paintBadge(index);
}

void frmTourokuDirect_CS_Outou::msbSetLineTypeEnabled(int index, bool enabled)
{
    // The badge's colours depend on the enabled state, so each change needs a repaint. Calling
    // setEnabled on the badge alone would leave the old colours.
    picLineType[index]->setEnabled(enabled);
    paintBadge(index);
}

void frmTourokuDirect_CS_Outou::paintBadge(int index)
{
    QLabel *badge = picLineType[index];
    const int type = m_lineType[index];
    // Cleared first because a cut line, or a type without text, returns early below and must not
    // keep the previous caption.
    badge->clear();
    if (type == LINETYPE_NONE) {
        badge->hide();
        QPalette p = badge->palette();
        p.setColor(QPalette::Window, buttonFace());
        badge->setPalette(p);
        return;
    }
    const QString text = registration::lineTypeText(type);
    if (type == registration::LINETYPE_CUT || text.isEmpty())
        return; // no text; visibility and colour stay
    const bool enabled = badge->isEnabled();
    QPalette p = badge->palette();
    // A disabled widget paints with the Disabled group, so all three groups receive the colours
    // chosen here. Otherwise the badge could take its colours from the default palette.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, enabled ? lineTypeColour(type) : buttonFace());
        p.setColor(group, QPalette::WindowText, enabled ? QColor(0, 0, 0) : greyText());
    }
    badge->setPalette(p);
    badge->setText(text);
    badge->show();
}

void frmTourokuDirect_CS_Outou::enableSlot(int index, bool enabled)
{
    // The call-next box is left out because it controls the slot and has to stay usable while the
    // slot is closed.
    for (QWidget *w : std::initializer_list<QWidget *>{lblName[index], lblTEL[index], lblLineType[index], cmdAs[index], txtName[index], txtTEL[index]})
        w->setEnabled(enabled);
    msbSetLineTypeEnabled(index, enabled);
}

void frmTourokuDirect_CS_Outou::setCallNext(int index, bool ticked)
{
    chkCallNext[index]->setChecked(ticked);
    // Setting a box from code runs its handling as a click would.
    chkCallNextClick();
}

// Either box runs the whole chain again.
void frmTourokuDirect_CS_Outou::chkCallNextClick() { m_chain.update(); }

// ---- loading ----------------------------------------------------------------------------------

void frmTourokuDirect_CS_Outou::msbLoadCallTo()
{
    // Compaction writes to the database before anything is read, so gaps left by entries without a
    // number are closed on the screen too. If it fails, nothing was written and the rows are shown
    // as stored.
    const bool packed = withStore([](TourokuDirectStore &s) { return s.packTransRows(); });
    if (!packed)
        qCWarning(lcDirectEditor) << "destination rows left as they were: the list could not be read";
    if (m_kind == TRANSKIND_DIRECT) {
        const auto any = withStore([](TourokuDirectStore &s) { return s.hasTransDest(); });
        // Taken only when the read succeeded and found no destination. A failed read goes on to
        // the normal loading below.
        if (any && !any.value()) {
            for (int i = 0; i < 3; ++i)
                setSlotTexts(i, QString(), QString());
            if (m_connectType >= 2 && m_connectType <= 5)
                for (int i = 0; i < 3; ++i)
                    msbSetLineType(i, LINETYPE_NONE);
            setCallNext(0, false);
            setCallNext(1, false);
            // Disabled after both setCallNext calls, so the box ends up disabled whatever the
            // chain did to it.
            chkCallNext[0]->setEnabled(false);
            return;
        }
    }
    const auto rows = withStore([](TourokuDirectStore &s) { return s.getTransRows(); });
    if (!rows) {
        qCWarning(lcDirectEditor) << "destination rows unreadable:" << rows.error().detail;
        return;
    }
    const bool cleared = laterSlotsCleared(m_kind, m_firstTransOnly, m_connectType, miOutouCall);
    for (int n = 1; n <= 3; ++n) {
        const int i = n - 1;
        const TransRowItem row = rows.value()[i];
        // The general destination has number 0 and no entry in the list, so its line type is set
        // directly and the list is not asked.
        if (row.TransNo == TRANSNO_GENERAL) {
            setSlotTexts(i, QString(), QString());
            msbSetLineType(i, LINETYPE_GENERAL);
            if (n < 3)
                chkCallNext[i]->setEnabled(true);
        } else {
            const auto got = mclsTransList->TransGet(row.TransNo);
            // An entry that cannot be read becomes a default item, so the slot shows no old texts.
            const TransListItem item = got ? got.value() : TransListItem{};
            setSlotTexts(i, item.Name, item.Tel);
            const bool none = row.TransNo == TRANSNO_NONE;
            msbSetLineType(i, none ? int(LINETYPE_NONE) : int(item.LineType));
            if (n == 1) {
                chkCallNext[0]->setEnabled(!none);
            } else if (n == 2) {
                // The third slot's box needs a second slot that both holds a destination and is in
                // use. A row with a number but TransUse false keeps the box closed and greys both
                // later badges.
                const bool opens = !none && row.TransUse;
                chkCallNext[1]->setEnabled(opens);
                if (!opens) {
                    msbSetLineTypeEnabled(1, false);
                    msbSetLineTypeEnabled(2, false);
                }
            } else if (none || !row.TransUse) {
                msbSetLineTypeEnabled(2, false);
            }
        }
        if (n >= 2) {
            // Only the screen is emptied here; the stored rows stay as they are. The box is
            // unticked, the chain runs, and then the box is disabled so that the chain cannot
            // leave it open.
            if (cleared) {
                chkCallNext[n - 2]->setChecked(false);
                chkCallNextClick();
                chkCallNext[n - 2]->setEnabled(false);
                setSlotTexts(i, QString(), QString());
                msbSetLineType(i, LINETYPE_NONE);
            } else {
                // Ticks the box as stored and runs the chain. The line type was set above, because
                // the chain asks through secondHolds whether slot 2 holds a destination.
                setCallNext(n - 2, row.TransUse);
            }
        }
    }
}

void frmTourokuDirect_CS_Outou::msbShowCallToGrid()
{
    // Painting is held back until setRedraw(true) at the end, so an early return must not be added
    // in between.
    ssCallTo->setRedraw(false);
    GridContext c{m_kind, miOutouCall, m_connectType, m_firstTransOnly, true};
    TransRows rows;
    // Rows and presence are read over one connection. When the rows cannot be read, the defaults
    // remain, each with TRANSNO_NONE, and the cells are still drawn.
    const auto read = withStore([&c, &rows](TourokuDirectStore &s) {
        auto r = s.getTransRows();
        if (r)
            rows = r.value();
        if (c.kind == TRANSKIND_DIRECT) {
            const auto any = s.hasTransDest();
            // A failed read counts as having destinations, so the grid does not present a database
            // error as a kind without destinations.
            c.anyDirectDest = !any || any.value();
        }
        return r.ok();
    });
    if (!read)
        qCWarning(lcDirectEditor) << "summary grid: destination rows unreadable";
    for (int j = 1; j <= 3; ++j) {
        TransListItem entry;
        // Destination 0 has no list entry; callToCell gets a default one and goes by the row's
        // number.
        if (rows[j - 1].TransNo != TRANSNO_GENERAL) {
            const auto got = mclsTransList->TransGet(rows[j - 1].TransNo);
            if (got)
                entry = got.value();
        }
        const CellLook look = callToCell(c, j, rows[j - 1], entry);
        // Only the background changes in this state, and the cell keeps its earlier text.
        if (look.state == CellState::Unavailable) {
            ssCallTo->setCellBackColor(1, j, buttonFace());
            continue;
        }
        ssCallTo->setText(1, j, look.text);
        if (look.back.isValid())
            ssCallTo->setCellBackColor(1, j, look.back);
        if (look.fore.isValid())
            ssCallTo->setCellForeColor(1, j, look.fore);
    }
    ssCallTo->setRedraw(true);
}

// ---- guidance pickers ---------------------------------------------------------------------------

void frmTourokuDirect_CS_Outou::msbLoadGuideMessages()
{
    int ringTone = 1;
    withStore([this](TourokuDirectStore &s) {
        for (bool isCall : {true, false}) {
            const auto messages = s.guideMessages(isCall);
            if (!messages) {
                qCWarning(lcDirectEditor) << "guidance channels unreadable:" << messages.error().detail;
                continue;
            }
            // Message r goes to row r + 2, below the heading and OFF, in the lists of both groups.
            // msbLoadGuideCh calculates rows from channel numbers, so the messages must arrive in
            // ascending order without gaps: 215 in row 2, 225 in row 12. The bound keeps extra
            // messages out of the 12 rows.
            for (int r = 0; r < messages->size() && r < GUIDE_CHANNELS; ++r) {
                const GuideMessage &m = messages->at(r);
                for (common_ui::SpreadGrid *grid : isCall ? ssCallCh : ssArrivalCh) {
                    grid->setText(r + 2, 1, QString::number(m.ch));
                    grid->setText(r + 2, 2, m.name);
                    grid->setText(r + 2, 3, m.comment);
                }
            }
        }
        return true;
    });
    ringTone = gfniGetTensouValue(TS_DIRECT_RING_TONE);
    // Only the low byte counts, so 256 is treated like 0. Disabling the label matters as much as
    // disabling the button, because eventFilter opens the list only from an enabled label.
    if (quint8(ringTone) == 0) {
        // With hold music there is no arrival guidance to choose.
        for (int g = 0; g < 2; ++g)
            for (QWidget *w : std::initializer_list<QWidget *>{lblArrivalChTitle[g], lblArrivalCh[g], cmdArrivalCh[g]})
                w->setEnabled(false);
    }
}

void frmTourokuDirect_CS_Outou::msbLoadGuideCh()
{
    const auto channels = withStore([](TourokuDirectStore &s) { return s.guideChannels(); });
    if (!channels) {
        qCWarning(lcDirectEditor) << "guidance rows unreadable:" << channels.error().detail;
        return;
    }
    // guideChannels answers calling 0, arrival 0, calling 1, arrival 1. The two loops must run in
    // this order for i to meet the right picker.
    int i = 0;
    for (int g = 0; g < 2; ++g) {
        for (bool isCall : {true, false}) {
            const int value = channels.value()[i++];
            const int first = isCall ? CH_CALL_FIRST : CH_ARRIVAL_FIRST;
            common_ui::SpreadGrid *grid = isCall ? ssCallCh[g] : ssArrivalCh[g];
            // A channel outside the family's range has no row: shown as none.
            const int row = value >= first && value < first + GUIDE_CHANNELS ? value - first + 2 : 1;
            // Calling channel 218 selects row 218 - 215 + 2 = 5, and arrival channel 226 selects
            // row 2. The active row is the picker's value, so it is set before showChoice reads
            // it.
            grid->setActiveCell(row, 1);
            showChoice(g, isCall);
        }
    }
}

void frmTourokuDirect_CS_Outou::showChoice(int group, bool isCall)
{
    common_ui::SpreadGrid *grid = isCall ? ssCallCh[group] : ssArrivalCh[group];
    QLabel *label = isCall ? lblCallCh[group] : lblArrivalCh[group];
    // A grid without an active row is treated as OFF. For the other rows the label shows the
    // comment column, not the message name.
    const int row = std::max(1, grid->activeRow());
    label->setText(row == 1 ? kNotUsed : grid->text(row, 3));
}

void frmTourokuDirect_CS_Outou::toggleList(common_ui::SpreadGrid *grid)
{
    if (grid->isVisible()) {
        grid->hide();
    } else {
        grid->show();
        // Another list may already be open, and the one opened last has to lie on top.
        grid->raise();
    }
}

void frmTourokuDirect_CS_Outou::msbHideChLists()
{
    for (int g = 0; g < 2; ++g) {
        ssCallCh[g]->hide();
        ssArrivalCh[g]->hide();
    }
}

void frmTourokuDirect_CS_Outou::msbChooseCh(int group, bool isCall)
{
    common_ui::SpreadGrid *grid = isCall ? ssCallCh[group] : ssArrivalCh[group];
    // A key or mouse release can still arrive after the list was closed; a hidden list must not
    // store a choice.
    if (!grid->isVisible())
        return;
    showChoice(group, isCall);
    grid->hide();
    // The selected-entry guidance has no register button and is stored at once. The unselected
    // guidance stays in the picker until cmdSetClick collects it through readInput.
    if (group == GUIDE_GROUP_DIAL) {
        const int row = std::max(1, grid->activeRow());
        // OFF is stored as channel 0; any other row gives the channel number from its first
        // column.
        const int channel = row == 1 ? 0 : grid->text(row, 1).toInt();
        if (withStore([&](TourokuDirectStore &s) { return s.saveGuideCh(GUIDE_GROUP_DIAL, isCall, channel); }))
            gfDataChanged = true; // written at once: the edit is changed like any other store
        else
            gfniShowMsg(kNotStored, platform::msgbox::Exclamation);
    }
}

// ---- registering and deleting -----------------------------------------------------------------

EditorInput frmTourokuDirect_CS_Outou::readInput() const
{
    EditorInput in;
    for (int i = 0; i < 3; ++i)
        in.slot[i] = SlotInput{txtName[i]->text(), txtTEL[i]->text(), quint8(m_lineType[i])};
    // Ticked and enabled are passed separately because slots 2 and 3 count as used only when both
    // hold; a box can be ticked and yet disabled.
    in.callNext0 = chkCallNext[0]->isChecked();
    in.callNext0Enabled = chkCallNext[0]->isEnabled();
    in.callNext1 = chkCallNext[1]->isChecked();
    in.callNext1Enabled = chkCallNext[1]->isEnabled();
    in.allowed = m_allowed;
    // The other kinds have no unselected guidance, so their channels stay 0.
    if (m_kind == TRANSKIND_DIRECT) {
        const int callRow = std::max(1, ssCallCh[0]->activeRow());
        const int arrivalRow = std::max(1, ssArrivalCh[0]->activeRow());
        in.callCh0 = callRow == 1 ? 0 : ssCallCh[0]->text(callRow, 1).toInt();
        in.arrivalCh0 = arrivalRow == 1 ? 0 : ssArrivalCh[0]->text(arrivalRow, 1).toInt();
    }
    return in;
}

void frmTourokuDirect_CS_Outou::showStoreFailure(const StoreResult &r)
{
    // A declined question is an outcome too, but it gets no message: the operator has just
    // answered it.
    if (r.outcome == StoreOutcome::ListFull)
        gfniShowMsg(kListFull, platform::msgbox::Exclamation);
    else if (r.outcome == StoreOutcome::Failed)
        gfniShowMsg(kNotStored, platform::msgbox::Exclamation);
    if (!r.errorText.isEmpty())
        qCWarning(lcDirectEditor) << "store failed:" << r.errorText;
}

void frmTourokuDirect_CS_Outou::cmdSetClick()
{
    msbHideChLists();
    // The same snapshot is checked and then stored, so what passed the checks is exactly what is
    // written.
    const EditorInput in = readInput();
    CheckSettings s;
    s.dialInDigits = gfniGetDialInDigits();
    // The hold settings are read for the hold kind only; the other kinds hand zeros to the checks.
    if (m_kind == TRANSKIND_CS) {
        s.callAction = gfniGetTensouValue(TS_CS_CALL_ACTION);
        s.trafficTally = gfniGetTensouValue(TS_CS_TRAFFIC_TALLY);
    }
    const CheckFailure failure = checkInput(m_kind, in, s);
    if (!failure.passed()) {
        gfniMsgTrans(failure.code, failure.slot);
        // failure.slot counts from 1 and the widget arrays from 0. A failure that asks for focus
        // must therefore name a slot; with None the arrays are not touched, so slot 0 is fine.
        QWidget *focus = failure.focus == CheckFailure::Chooser ? static_cast<QWidget *>(cmdAs[failure.slot - 1])
                         : failure.focus == CheckFailure::Tel   ? static_cast<QWidget *>(txtTEL[failure.slot - 1])
                                                                : nullptr;
        // A disabled widget cannot take the focus, which happens when the slot concerned is
        // closed.
        if (focus && focus->isEnabled())
            focus->setFocus();
        return;
    }
    // regist asks the overwrite question itself and writes everything in one transaction. On any
    // other outcome than Done the fields are left alone, so the operator can correct them and try
    // again.
    const StoreResult r = withStore([&in](TourokuDirectStore &store) { return store.regist(in); });
    if (r.outcome != StoreOutcome::Done) {
        showStoreFailure(r);
        return;
    }
    msbShowCallToGrid();
    showFreeCount();
}

void frmTourokuDirect_CS_Outou::cmdDeleteClick()
{
    msbHideChLists();
    const StoreResult r = withStore([](TourokuDirectStore &store) { return store.remove(); });
    if (r.outcome != StoreOutcome::Done) {
        showStoreFailure(r);
        return;
    }
    // The grid is read again from the emptied rows, and then the input fields are cleared to
    // match. After a declined or failed deletion neither is touched.
    msbShowCallToGrid();
    msbClearTransInput();
}

void frmTourokuDirect_CS_Outou::msbClearTransInput()
{
    // The line types are emptied before setCallNext runs the chain below, so secondHolds already
    // answers false.
    for (int i = 0; i < 3; ++i) {
        setSlotTexts(i, QString(), QString());
        msbSetLineType(i, LINETYPE_NONE);
    }
    // Only the unselected pickers go back to OFF. The selected-entry guidance is stored on its own
    // and is not part of this input.
    if (m_kind == TRANSKIND_DIRECT) {
        ssCallCh[0]->setActiveCell(1, 1);
        ssArrivalCh[0]->setActiveCell(1, 1);
        lblCallCh[0]->setText(kNotUsed);
        lblArrivalCh[0]->setText(kNotUsed);
    }
    setCallNext(0, false);
    setCallNext(1, false);
    // Both boxes are disabled last, after the chain has run for the final time: without a first
    // destination there is nothing to call next.
    chkCallNext[0]->setEnabled(false);
    chkCallNext[1]->setEnabled(false);
}

// ---- chooser, printing, back --------------------------------------------------------------------

void frmTourokuDirect_CS_Outou::cmdAsClick(int index)
{
    msbHideChLists();
    const TransListItem current{txtName[index]->text(), txtTEL[index]->text(), quint8(m_lineType[index])};
    // Each slot has its own row of allowed line types, so the chooser may offer less for slot 3
    // than for slot 1.
    const auto &allowed = m_allowed[index];
    const bool voiceWarp = allowed[registration::LINETYPE_VOICEWARP], dialIn = allowed[registration::LINETYPE_DIALIN],
               hooking = allowed[registration::LINETYPE_HOOKING], general = allowed[LINETYPE_GENERAL];
    const TransListItem picked = destPicker() ? destPicker()(voiceWarp, dialIn, hooking, general, current)
                                              : registration::ui::gfnfSelectTransferDest(m_kind, voiceWarp, dialIn, hooking, general, current, this);
    // A result counts only if it is the general destination, which needs no number, or has a
    // telephone number. Anything else leaves the slot as it was.
    if (picked.LineType == LINETYPE_GENERAL || !picked.Tel.isEmpty()) {
        setSlotTexts(index, picked.Name, picked.Tel);
        msbSetLineType(index, picked.LineType);
        // Filling a slot makes the box of the next slot available but does not tick it. After slot
        // 1 this happens only if the kind's settings use the later slots; slot 3 has no successor.
        if (index == 0 && !laterSlotsCleared(m_kind, m_firstTransOnly, m_connectType, miOutouCall))
            chkCallNext[0]->setEnabled(true);
        else if (index == 1)
            chkCallNext[1]->setEnabled(true);
    }
    // The list may have been edited inside the chooser.
    msbShowCallToGrid();
    showFreeCount();
}

void frmTourokuDirect_CS_Outou::cmdPrintClick()
{
    msbHideChLists();
    const int checkKind = m_kind == TRANSKIND_DIRECT ? PRINTCHECK_DIRECT : m_kind == TRANSKIND_CS ? PRINTCHECK_CS : PRINTCHECK_OUTOU;
    const int mode = m_kind == TRANSKIND_DIRECT ? 3 : m_kind == TRANSKIND_CS ? 5 : 6;
    print::PrintRequest request;
    request.checkKind = checkKind;
    // The callback opens its own connection each time it runs and captures only mode, by value, so
    // it does not depend on this function's locals.
    request.print = [mode](print::PrintSurface &target, const print::PrintDialogResult &chosen) {
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        // The status is kept so that the database can be closed before the result is returned.
        const platform::Status st =
            gsbPrintDirectCsOutou(*db, target, mode, chosen.marginLeft, chosen.marginRight, chosen.marginTop, chosen.marginBottom);
        gsbCloseDB(db);
        return st;
    };
    print::runPrint(request, this);
}

void frmTourokuDirect_CS_Outou::cmdBackClick()
{
    // From here on mclsTransList is null, which showFreeCount checks for.
    mclsTransList.reset();
    screens::gsbChangeForm(QStringLiteral("frmFlow"), this);
}

void frmTourokuDirect_CS_Outou::showFreeCount()
{
    if (!mclsTransList)
        return;
    // With a maximum of 100 and 97 entries in the list this shows 3.
    lblTransCountRest->setText(QString::number(registration::TRANSLIST_MAX - int(mclsTransList->Count())));
}

void registerDirectScreen()
{
    // The screen is created by name through this factory, so the name must match the one used to
    // open it. Each call makes a new object and hands it to the caller.
    screens::ScreenRegistry::add(QStringLiteral("frmTourokuDirect_CS_Outou"), [](const screens::ScreenArgs &args) { return new frmTourokuDirect_CS_Outou(args); });
}

} // namespace editors::direct
