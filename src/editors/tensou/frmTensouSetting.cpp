/*
 * Builds a screen that edits five kinds of settings, with a read-only grid per kind on the left
 * and an editor on the right. Moving to a grid row runs prepareRow, which opens the matching panel
 * and records the current item; the entry handlers then write through TensouStore and update grid
 * column 4. The bell destination row has its own frame and goes through BellCallDest. The handlers
 * rely on m_curModeNo, m_curItemNo and m_curRow, so a row must be prepared before an entry counts.
 * Both storage objects use the connection that the constructor opens and the destructor closes.
 */
#include "editors/tensou/frmTensouSetting.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "model/mdlReaders.h"
#include "common/mdlWindow.h"
#include "model/TensouCatalog.h"
#include "editors/tensou/TensouStore.h"
#include "platform/MsgBox.h"
#include "print/mdlSpreadPrint.h"
#include "print/ui/mdlPrintDialog.h"
#include "editors/translist/frmTourokuAs.h"
#include "registration/check/MessageUse.h"
#include "screens/ScreenFrame.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace tensou {

using common_ui::SpreadGrid;
using registration::TransListItem;
namespace mb = platform::msgbox;

namespace {

// The static is created on first use and shared by all instances of the screen. While it holds an
// empty function, pickDest opens the real selection dialog.
frmTensouSetting::DestPicker &destPicker()
{
    static frmTensouSetting::DestPicker p;
    return p;
}

// The grid ends at x = 8 + 470 = 478, which leaves 12 pixels before the panels at 490. The window
// width is derived from the same constants: 490 + 262 + 10 = 762.
constexpr int kGridX = 8, kGridY = 8, kGridW = 470, kGridH = 330;
constexpr int kPanelX = 490, kPanelW = 262;

// The keys that change the active grid row. gridReleased prepares an editor for these and ignores
// the release of other keys.
bool isMoveKey(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown; }

// Shows a choice by code. The option handlers listen to clicked, which setChecked does not emit,
// so displaying a stored value never writes it back.
void selectOption(const std::array<QRadioButton *, 3> &options, int index)
{
    for (std::size_t i = 0; i < options.size(); ++i) {
        options[i]->setAutoExclusive(false);
        options[i]->setChecked(int(i) == index);
        options[i]->setAutoExclusive(true);
    }
}

} // namespace

// Replaces the destination dialog for all instances; passing an empty function brings the dialog
// back.
void frmTensouSetting::setDestPicker(DestPicker picker) { destPicker() = std::move(picker); }

// The order matters: connection, then the objects that refer to it, then the widgets, then the
// stored values that fill them. The screen stays disabled until the grids are loaded.
frmTensouSetting::frmTensouSetting(const screens::ScreenArgs &args) : Screen(QStringLiteral("frmTensouSetting"), args)
{
    // The kind the opener asked for. It stays fixed, while m_curModeNo follows the kind on
    // display.
    m_showModeNo = args.showModeNo;
    const int callDataNo = args.callDataNo;
    // Must exist before m_bellDest, which keeps a reference to this list.
    m_transList = std::make_unique<registration::TransListClass>();
    setEnabled(false);
    resize(kPanelX + kPanelW + 10, 430);
    // The store and the bell destination both keep a reference to this connection, so it has to be
    // open before they are built.
    gsbOpenDB(m_db, gsWorkDatPath);
    m_store = std::make_unique<TensouStore>(*m_db);
    m_bellDest = std::make_unique<BellCallDest>(*m_db, *m_transList);

    buildGrids();
    buildPanels();
    buildCallTo();
    buildButtons();
    prepareCallTo();
    m_curRow = 1;
    for (SpreadGrid *g : m_grids)
        g->hide();
    for (QGroupBox *f : {m_fraTenKey, m_fraNumber, m_fraOption, m_fraCombo2, m_fraCombo, m_fraCallTo})
        f->hide();
    m_cmdBs->hide();
    msbLoadGrids();
    msbLoadBellCallDests();
    if (m_showModeNo >= 1 && m_showModeNo <= 5) {
        // Selecting a list row would run msbShowKind through currentRowChanged. Blocking the
        // signal leaves that to the explicit call below. Kinds count from 1 and list rows from 0,
        // so kind 3 selects row 2.
        const QSignalBlocker block(m_lstSelectMode);
        m_lstSelectMode->setCurrentRow(m_showModeNo - 1);
    }
    msbShowKind(m_showModeNo);
    // Outside debug mode the list is hidden, so the user stays on the kind the screen was opened
    // with.
    m_lstSelectMode->setVisible(gfDebugMode);
    setEnabled(true);
    msbSetupItemEditor(m_showModeNo, callDataNo);
    msbPrepareDirectGrid();
    // Filtering the whole application lets eventFilter see keys that go to child widgets. It is
    // installed last because the filter reads the widgets and flags set up above.
    qApp->installEventFilter(this);
}

// Takes things down in dependency order: the event filter first, so that no event reaches a
// half-destroyed screen, and the connection last.
frmTensouSetting::~frmTensouSetting()
{
    qApp->removeEventFilter(this);
    // Holds references to the transfer list and the connection, so it has to go before either of
    // them.
    m_bellDest.reset();
    m_transList.reset();
    gsbUnhookWheel();
    // The messages that the settings just edited require are recomputed on leaving.
    gsbRefreshMessageUse();
    // The store refers to the connection, so it is released before the connection closes.
    m_store.reset();
    gsbCloseDB(m_db);
}

QList<QMenu *> frmTensouSetting::screenMenus() const { return {m_menuBack, m_menuHelp}; }

// Makes one grid per kind, all at the same position; msbShowKind shows one of them. Columns 1 to 3
// hold fixed catalog texts, while column 4 is left for msbLoadGrids and msbLoadBellCallDests.
// m_grids counts from 0, so kind k sits at index k - 1.
void frmTensouSetting::buildGrids()
{
    for (int kind = 1; kind <= 5; ++kind) {
        auto *g = new SpreadGrid(this);
        g->setObjectName(gridName(kind));
        g->setMaxCols(4);
        g->setMaxRows(gridRows(kind));
        const QStringList heads = gridHeads();
        // Row 0 is the heading row. The heading list counts from 0, so column 1 takes heads[0].
        for (int c = 1; c <= 4; ++c)
            g->setText(0, c, heads[c - 1]);
        for (int r = 1; r <= gridRows(kind); ++r) {
            const QStringList texts = gridRowTexts(kind, r);
            for (int c = 1; c <= 3; ++c)
                g->setText(r, c, texts[c - 1]);
        }
        g->setRowNumbersShown(false);
        g->setColHidden(0, true);
        g->setColWidthPixels(1, 36);
        g->setColWidthPixels(2, 130);
        g->setColWidthPixels(3, 150);
        g->setColWidthPixels(4, 130);
        // Values are changed through the panels on the right, which apply the range and lock
        // rules; the cells just display the result.
        g->setReadOnly(true);
        g->setRowHeightPoints(15); // the fifteen tree rows fit without scrolling
        g->setGeometry(kGridX, kGridY, kGridW, kGridH);
        m_grids[kind - 1] = g;
        // The kind is captured so that the shared handler knows which grid was used. A mouse
        // release passes key 0 and byKey false.
        connect(g, &SpreadGrid::mouseReleased, this, [this, kind](int, int) { gridReleased(kind, 0, false); });
        connect(g, &SpreadGrid::keyReleased, this, [this, kind](int key, Qt::KeyboardModifiers) { gridReleased(kind, key, true); });
    }
    m_lstSelectMode = new QListWidget(this);
    m_lstSelectMode->setObjectName(QStringLiteral("lstSelectMode"));
    for (int kind = 1; kind <= 5; ++kind)
        m_lstSelectMode->addItem(kindListText(kind));
    m_lstSelectMode->setGeometry(kGridX, kGridY + kGridH + 6, 130, 80);
    // With no current row the list reports -1, which becomes kind 0 and is ignored by msbShowKind.
    connect(m_lstSelectMode, &QListWidget::currentRowChanged, this, [this](int row) { msbShowKind(row + 1); });
}

// Creates the editor panels inside one settings frame, all on the same rectangle, so showPanel can
// swap them without moving anything. Captions, limits and visible keys are set later by
// prepareItem for the item at hand.
void frmTensouSetting::buildPanels()
{
    m_frasetting = new QGroupBox(QStringLiteral("設定"), this);
    m_frasetting->setObjectName(QStringLiteral("frasetting"));
    m_frasetting->setGeometry(kPanelX, kGridY, kPanelW, 230);
    const QRect inner(10, 22, kPanelW - 20, 200);

    // Builds one keypad and hands its keys and clear button back through the reference parameters.
    // It is used twice: for single digits and telephone numbers, and for numbers typed digit by
    // digit.
    auto keypad = [this, inner](const char *frame, std::array<QPushButton *, 10> &keys, const char *keyName, QPushButton *&clear,
                                const char *clearName) {
        auto *f = new QGroupBox(m_frasetting);
        f->setObjectName(QLatin1String(frame));
        f->setFlat(true);
        f->setGeometry(inner);
        // A telephone keypad: 7 8 9 / 4 5 6 / 1 2 3 / 0 below 1.
        const int pos[10][2] = {{3, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}, {0, 2}};
        for (int d = 0; d < 10; ++d) {
            keys[d] = new QPushButton(QString::number(d), f);
            keys[d]->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(keyName)).arg(d));
            // pos holds row and column. Key 5 is {1, 1}, so it lands at x = 10 + 48 = 58 and y =
            // 38 + 38 = 76; key 0 in row 3 lands at y = 152.
            keys[d]->setGeometry(10 + pos[d][1] * 48, 38 + pos[d][0] * 38, 44, 34);
        }
        clear = new QPushButton(QStringLiteral("クリア"), f);
        clear->setObjectName(QLatin1String(clearName));
        // Fills the two places to the right of key 0: 92 is one 48 pixel step plus a 44 pixel key.
        clear->setGeometry(10 + 48, 38 + 3 * 38, 92, 34);
        return f;
    };
    m_fraTenKey = keypad("fraTenKey", m_cmdNumber, "cmdNumber", m_cmdDel, "cmdDel");
    m_cmdBs = new QPushButton(QStringLiteral("BackSpace"), m_fraTenKey);
    m_cmdBs->setObjectName(QStringLiteral("cmdBs"));
    m_cmdBs->setGeometry(160, 38, 76, 34);
    m_fraNumber = keypad("fraNumber", m_cmdTenKey2, "cmdTenKey2", m_cmdDel2, "cmdDel2");
    m_txtTenkey2 = new QLineEdit(m_fraNumber);
    m_txtTenkey2->setObjectName(QStringLiteral("txtTenkey2"));
    // Read-only so that digits arrive through numberEntry, which checks them against the item's
    // limits.
    m_txtTenkey2->setReadOnly(true);
    m_txtTenkey2->setAlignment(Qt::AlignRight);
    m_txtTenkey2->setGeometry(10, 4, 106, 28);
    m_chkUnlimited = new QCheckBox(QStringLiteral("無制限"), m_fraNumber);
    m_chkUnlimited->setObjectName(QStringLiteral("ChkUnlimited"));
    m_chkUnlimited->setGeometry(122, 4, 118, 28);
    m_chkUnlimited->setStyleSheet(QStringLiteral("QCheckBox { font-size: 8pt; }"));

    m_fraOption = new QGroupBox(m_frasetting);
    m_fraOption->setObjectName(QStringLiteral("fraOption"));
    m_fraOption->setFlat(true);
    m_fraOption->setGeometry(inner);
    auto *group = new QButtonGroup(m_fraOption);
    for (int i = 0; i < 3; ++i) {
        m_optSetting[i] = new QRadioButton(m_fraOption);
        m_optSetting[i]->setObjectName(QStringLiteral("optSetting_%1").arg(i));
        m_optSetting[i]->setGeometry(16, 20 + i * 40, inner.width() - 24, 30);
        group->addButton(m_optSetting[i], i);
        connect(m_optSetting[i], &QRadioButton::clicked, this, [this, i] { optionChosen(i); });
    }
    // Stays hidden until prepareItem meets an item with three choices.
    m_optSetting[2]->hide();

    auto combo = [this, inner](const char *frame, const char *box, QComboBox *&c) {
        auto *f = new QGroupBox(m_frasetting);
        f->setObjectName(QLatin1String(frame));
        f->setFlat(true);
        f->setGeometry(inner);
        c = new QComboBox(f);
        c->setObjectName(QLatin1String(box));
        c->setGeometry(10, 30, inner.width() - 20, 28);
        return f;
    };
    m_fraCombo = combo("fraCombo", "cmbSetting", m_cmbSetting);
    m_fraCombo2 = combo("fraCombo2", "cmbSetting2", m_cmbSetting2);
    // activated fires for a choice by the user but not for setCurrentIndex, so filling the list in
    // prepareItem stores nothing.
    connect(m_cmbSetting2, &QComboBox::activated, this, [this](int i) { listChosen(i); });

    for (int d = 0; d < 10; ++d) {
        // The keypads have different handlers: digitEntry treats a key as a complete value or as
        // part of a telephone number, while numberEntry builds a number over several presses.
        connect(m_cmdNumber[d], &QPushButton::clicked, this, [this, d] { digitEntry(d); });
        connect(m_cmdTenKey2[d], &QPushButton::clicked, this, [this, d] { numberEntry(d); });
    }
    connect(m_cmdDel, &QPushButton::clicked, this, [this] { digitClear(); });
    connect(m_cmdDel2, &QPushButton::clicked, this, [this] { numberClear(); });
    // Connected to clicked rather than toggled, so prepareItem can tick the box without running
    // checkClicked. The flag is set first because checkClicked marks the data as changed only
    // while it is true.
    connect(m_chkUnlimited, &QCheckBox::clicked, this, [this] {
        m_userEditing = true;
        checkClicked();
    });
    connect(m_cmdBs, &QPushButton::clicked, this, [this] {
        QString t = m_store->tel(TSMODE_DIRECT, 5);
        if (t.isEmpty())
            return;
        t.chop(1);
        m_store->saveTel(TSMODE_DIRECT, 5, t);
        msbLoadGrids();
        markChanged();
    });

    m_fraSetumei = new QGroupBox(QStringLiteral("説明"), this);
    m_fraSetumei->setObjectName(QStringLiteral("fraSetumei"));
    m_fraSetumei->setGeometry(kPanelX, kGridY + 236, kPanelW, 120);
    m_lblSetumei = new QLabel(m_fraSetumei);
    m_lblSetumei->setObjectName(QStringLiteral("lblSetumei"));
    // The text comes from the database, so plain text keeps any markup characters in it from being
    // interpreted.
    m_lblSetumei->setTextFormat(Qt::PlainText);
    m_lblSetumei->setWordWrap(true);
    m_lblSetumei->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblSetumei->setGeometry(10, 22, kPanelW - 20, 90);
}

// Builds the frame for the bell destination row at the same place as the settings frame;
// showBellDest and prepareRow swap the two. The name and number boxes are read-only because a
// destination is picked from the list, not typed.
void frmTensouSetting::buildCallTo()
{
    m_fraCallTo = new QGroupBox(QStringLiteral("ベル中呼出先"), this);
    m_fraCallTo->setObjectName(QStringLiteral("fraCallTo"));
    m_fraCallTo->setGeometry(kPanelX, kGridY, kPanelW, 230);
    auto label = [this](const char *name, const QString &text, int y) {
        auto *l = new QLabel(text, m_fraCallTo);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(10, y, 70, 24);
        return l;
    };
    label("lblName", QStringLiteral("転送先名"), 26);
    m_txtName = new QLineEdit(m_fraCallTo);
    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_txtName->setReadOnly(true);
    m_txtName->setGeometry(84, 26, kPanelW - 94, 24);
    label("lblTEL", QStringLiteral("電話番号"), 56);
    m_txtTEL = new QLineEdit(m_fraCallTo);
    m_txtTEL->setObjectName(QStringLiteral("txtTEL"));
    m_txtTEL->setReadOnly(true);
    m_txtTEL->setGeometry(84, 56, kPanelW - 94, 24);
    label("lblLineType", QStringLiteral("転送種別"), 86);
    auto *group = new QButtonGroup(m_fraCallTo);
    const char *badge[2] = {"ﾀﾞｲﾔﾙｲﾝ", "一般/ND"};
    const char *colour[2] = {"#c0ffc0", "#c0ffff"}; // 0xC0FFC0 and 0xFFFFC0 (BGR)
    for (int i = 0; i < 2; ++i) {
        m_optLineType[i] = new QRadioButton(QString::fromUtf8(badge[i]), m_fraCallTo);
        m_optLineType[i]->setObjectName(QStringLiteral("optLineType_%1").arg(i));
        m_optLineType[i]->setGeometry(84, 86 + i * 30, 120, 24);
        group->addButton(m_optLineType[i], i);
        m_picLineType[i] = new QLabel(QString::fromUtf8(badge[i]), m_fraCallTo);
        m_picLineType[i]->setObjectName(QStringLiteral("PicLineType_%1").arg(i));
        m_picLineType[i]->setAlignment(Qt::AlignCenter);
        m_picLineType[i]->setStyleSheet(QStringLiteral("background:%1; border:1px solid gray;").arg(QLatin1String(colour[i])));
        // Both badges share one position, so at most one of them may be visible at a time.
        // showBellDest and pickDest keep to this.
        m_picLineType[i]->setGeometry(10, 150, 70, 24);
    }
    // 一般/ND needs no further data, so a click stores it at once with an empty entry. The dial-in
    // option has no click handler, since it needs an entry that pickDest supplies.
    connect(m_optLineType[1], &QRadioButton::clicked, this, [this] {
        saveBellDest(true, {});
        markChanged();
    });
    m_cmdAs = new QPushButton(QStringLiteral("一覧"), m_fraCallTo);
    m_cmdAs->setObjectName(QStringLiteral("cmdAs"));
    m_cmdAs->setToolTip(QStringLiteral("転送先登録の一覧を表示します。"));
    m_cmdAs->setGeometry(84, 186, 76, 30);
    m_cmdTelDel = new QPushButton(QStringLiteral("削除"), m_fraCallTo);
    m_cmdTelDel->setObjectName(QStringLiteral("cmdTelDel"));
    m_cmdTelDel->setToolTip(QStringLiteral("登録内容を削除します。"));
    m_cmdTelDel->setGeometry(168, 186, 76, 30);
    connect(m_cmdAs, &QPushButton::clicked, this, [this] { pickDest(); });
    connect(m_cmdTelDel, &QPushButton::clicked, this, [this] { deleteBellDest(); });
}

// Creates the bottom row of buttons and the two menus that screenMenus hands out. Back leads to
// the flow screen from the button and to the edit menu from the menu entry.
void frmTensouSetting::buildButtons()
{
    auto button = [this](const char *name, const QString &text, const QString &tip, int x) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setGeometry(x, 380, 80, 34);
        return b;
    };
    m_cmdPrint = button("cmdPrint", QStringLiteral("印刷"), QStringLiteral("この画面で登録されている内容を印刷します。"), kPanelX);
    m_cmdBack = button("cmdBack", QStringLiteral("戻る"), QStringLiteral("フロー画面に戻ります。"), kPanelX + 91);
    m_cmdHelp = button("cmdHelp", QStringLiteral("ヘルプ"), QStringLiteral("ヘルプファイルを表示します。"), kPanelX + 182);
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { printKind(); });
    connect(m_cmdBack, &QPushButton::clicked, this, [this] { screens::gsbChangeForm(QStringLiteral("frmFlow"), this); });
    connect(m_cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });

    m_menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), this);
    m_menuBack->setObjectName(QStringLiteral("menuBack"));
    QAction *back = m_menuBack->addAction(QStringLiteral("編集メニュー画面へ戻る"));
    back->setObjectName(QStringLiteral("menuBackto"));
    m_menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m_menuHelp->setObjectName(QStringLiteral("menuHelp"));
    QAction *help = m_menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp_Mokuzi"));
    connect(back, &QAction::triggered, this, [this] { screens::gfnfBackToEditMenu(this); });
    connect(help, &QAction::triggered, this, [] { gsbShowHelp(QString(), false); });
}

// Connection types 2 and 3 allow a dial-in destination; other types allow 一般/ND instead. pickDest
// reads the enabled state of the two options later to tell the selection what it may offer, so
// these flags are more than decoration.
void frmTensouSetting::prepareCallTo()
{
    const int c = gfnyReadConnectType(*m_db);
    for (QLabel *p : m_picLineType)
        p->hide();
    const bool dialIn = c == 2 || c == 3;
    m_optLineType[0]->setEnabled(dialIn);
    m_optLineType[1]->setEnabled(!dialIn);
    m_cmdAs->setEnabled(true);
    m_cmdTelDel->setEnabled(true);
}

// Switches the visible grid and loads the value and tip of the kind's first item. It does not
// prepare a row, so m_curItemNo can still belong to the previous kind; currentItem guards against
// that. An invalid kind leaves the display as it was.
void frmTensouSetting::msbShowKind(int kind)
{
    if (kind < 1 || kind > 5)
        return;
    for (int k = 1; k <= 5; ++k)
        grid(k)->setVisible(k == kind);
    if (kind == TSMODE_DIRECT)
        m_fraCallTo->hide();
    m_fraNumber->show();
    m_fraCombo->hide();
    m_chkUnlimited->hide();
    m_curModeNo = kind;
    m_curValue = m_store->value(kind, itemNo(kind, 1));
    m_lblSetumei->setText(m_store->tipText(itemNo(kind, 1)));
    if (kind <= 4) {
        m_minValue = 1;
        // Starting limits for kinds 1 to 4. prepareItem replaces them with the item's own limits
        // when a number or digit row is chosen.
        m_maxValue = gfnfReadVoiceWarpUse(*m_db) ? 5 : 20;
        if (kind == TSMODE_SENTAKU)
            m_defaultValue = 1;
    }
    screens::Screen::setWindowTitle(QStringLiteral("動作設定"));
    gsbUnhookWheel();
}

// Refreshes column 4 of all five grids from the stored values. This also replaces text that
// numberEntry displayed without storing. The bell destination row is absent from gridValues, so
// its text survives a reload.
void frmTensouSetting::msbLoadGrids()
{
    for (int kind = 1; kind <= 5; ++kind)
        for (const auto &[row, text] : m_store->gridValues(kind))
            grid(kind)->setText(row, 4, text);
}

void frmTensouSetting::msbLoadBellCallDests()
{
    for (int kind : {TSMODE_SENTAKU, TSMODE_TREE})
        grid(kind)->setText(kBellDestRow, 4, m_bellDest->cellText(kind));
}

// Marks the rows that depend on item 413 as locked while its stored value is 1 and as normal
// otherwise. The role is also the lock itself: prepareItem reads it to disable the editor, so it
// must be repainted after a change to 413.
void frmTensouSetting::paintTallyLock()
{
    const bool locked = m_store->value(TSMODE_CS, 413) == 1;
    for (int r = 1; r <= 12; ++r)
        if (isTallyLockedRow(r))
            grid(TSMODE_CS)->setRowRole(r, locked ? SpreadGrid::RowRole::Locked : SpreadGrid::RowRole::Normal);
}

// Opens the screen on an item. Item 0 means the first item of the kind. An unknown item, or one
// that belongs to another kind, just activates row 1 without preparing an editor.
void frmTensouSetting::msbSetupItemEditor(int kind, int item)
{
    if (kind < 1 || kind > 5)
        return;
    // Must come before prepareRow, because prepareItem reads the row roles to decide whether the
    // editor is usable.
    if (kind == TSMODE_CS)
        paintTallyLock();
    const ItemDef *d = item == 0 ? itemDef(kind, 1) : itemByNo(item);
    if (d && d->kind != kind)
        d = nullptr;
    // Set numbers and grid rows are numbered differently, so the item's set number has to be
    // converted.
    int row = d ? gridRowOfSet(kind, d->setNo) : 1;
    if (d)
        prepareRow(kind, row, false);
    grid(kind)->show();
    grid(kind)->setActiveCell(row, 3);
    grid(kind)->setFocus();
}

// Applies the connection type to the direct grid. Type 2 locks rows 4 and 5, types 4 and 5 lock
// row 5 alone, and type 3 locks neither.
void frmTensouSetting::msbPrepareDirectGrid()
{
    const int c = gfnyReadConnectType(*m_db);
    SpreadGrid *g = grid(TSMODE_DIRECT);
    if (c == 2) {
        g->setRowRole(4, SpreadGrid::RowRole::Locked);
        g->setRowRole(5, SpreadGrid::RowRole::Locked);
    } else if (c == 4 || c == 5) {
        g->setRowRole(5, SpreadGrid::RowRole::Locked);
    }
    // For types 2 to 5 the caption of row 5 states how many digits the additional number may have.
    if (c >= 2 && c <= 5)
        g->setText(5, 3, addTelCaption(m_store->mfniGetAddTelDigits()));
}

// Reacts on release, when the grid has already moved its active row. Releasing any key but a move
// key must not prepare the row again: prepareRow clears the number being typed, so a digit typed
// on the grid would be lost.
void frmTensouSetting::gridReleased(int kind, int key, bool byKey)
{
    // The answer-only grid ignores other keys entirely; the others clear the editing flag.
    if (byKey && kind != TSMODE_OUTOU)
        m_userEditing = false;
    if (byKey && !isMoveKey(key))
        return;
    prepareRow(kind, grid(kind)->activeRow(), byKey);
}

// Shows the given panel and hides the other four; a null pointer hides all five. The bell
// destination frame is not among them and is switched by the callers.
void frmTensouSetting::showPanel(QGroupBox *panel)
{
    for (QGroupBox *f : {m_fraNumber, m_fraTenKey, m_fraOption, m_fraCombo, m_fraCombo2})
        f->setVisible(f == panel);
}

// Disabling the keys blocks typed digits as well, because the entry handlers check the state of
// the button before they act.
void frmTensouSetting::setKeypadEnabled(bool numberPanel, bool on)
{
    for (QPushButton *b : numberPanel ? m_cmdTenKey2 : m_cmdNumber)
        b->setEnabled(on);
    (numberPanel ? m_cmdDel2 : m_cmdDel)->setEnabled(on);
}

// Brings the editor back to a neutral state, then sets it up for the row. The reset comes before
// the range check, so an invalid row leaves no typed digits and no key preview behind.
void frmTensouSetting::prepareRow(int kind, int row, bool byKey)
{
    m_userEditing = false;
    // Stays off until prepareItem finds an unlocked editor that takes typed digits.
    m_keyPreview = false;
    m_txtTenkey2->clear();
    m_optSetting[2]->hide();
    // The previous item may have hidden these digits, as the 1 to 5 bell count limit does, so they
    // are shown again first.
    for (int d : {0, 6, 7, 8, 9}) {
        m_cmdTenKey2[d]->show();
        m_cmdNumber[d]->show();
    }
    m_cmdBs->hide();
    m_frasetting->setEnabled(true);
    msbLoadGrids();
    if (row < 1 || row > gridRows(kind))
        return;
    // Handled before the item lookup because this row holds a destination, not a numeric setting.
    if (hasBellDestRow(kind) && row == kBellDestRow) {
        m_curRow = kBellDestRow;
        showBellDest(kind);
        return;
    }
    m_frasetting->show();
    m_fraCallTo->hide();
    const ItemDef *d = itemDef(kind, setOfGridRow(kind, row));
    if (d)
        prepareItem(*d, byKey);
}

// Configures the panel for one item from its catalog entry and stored value. It writes nothing.
// For a locked row the value is still shown, but the controls and the key preview are off.
void frmTensouSetting::prepareItem(const ItemDef &d, bool byKey)
{
    const int kind = d.kind;
    const int row = gridRowOfSet(kind, d.setNo);
    // For an item this is the set number, not the grid row; refreshItemRow converts it when
    // writing to the grid.
    m_curRow = d.setNo;
    m_curItemNo = d.item;
    m_lblSetumei->setText(m_store->tipText(d.item));
    m_frasetting->setTitle(d.caption);
    // The lock is taken from the row role that paintTallyLock and msbPrepareDirectGrid assign.
    const bool locked = grid(kind)->rowRole(row) == SpreadGrid::RowRole::Locked;
    const qint32 stored = m_store->value(kind, d.item);
    switch (d.editor) {
    case Editor::Number: {
        showPanel(m_fraNumber);
        m_curValue = stored;
        m_minValue = d.min;
        m_maxValue = d.max;
        m_defaultValue = d.def;
        const bool vw = d.bellCount && gfnfReadVoiceWarpUse(*m_db);
        // The limit drops to 5, so the keys 0 and 6 to 9 are removed and one press of 1 to 5 gives
        // a value in range.
        if (vw) {
            m_maxValue = 5;
            for (int k : {0, 6, 7, 8, 9})
                m_cmdTenKey2[k]->hide();
        }
        m_cmdDel2->setText(QStringLiteral("初期値"));
        bool boxTicked = false;
        if (d.check == CheckRole::None) {
            m_chkUnlimited->hide();
            m_chkUnlimited->setChecked(false);
        } else {
            // Showing the stored value only: nothing is stored or marked.
            m_chkUnlimited->setText(d.check == CheckRole::Unlimited ? QStringLiteral("無制限") : QStringLiteral("転送種別切替時"));
            // The tick stands for a special stored value: 0 for the unlimited role, 65535 for the
            // other one. A stored 65535 in an Unlimited item therefore leaves the box clear.
            boxTicked = d.check == CheckRole::Unlimited ? stored == 0 : stored == 65535;
            m_chkUnlimited->setChecked(boxTicked);
            m_chkUnlimited->show();
            m_chkUnlimited->setEnabled(true);
        }
        // While the box is ticked the value is the special one, so no number can be entered until
        // it is cleared.
        setKeypadEnabled(true, !boxTicked && !locked);
        if (locked) {
            m_chkUnlimited->setEnabled(false);
            m_frasetting->setEnabled(false);
        }
        m_keyPreview = !boxTicked && !locked;
        break;
    }
    case Editor::Digit:
        showPanel(m_fraTenKey);
        m_minValue = d.min;
        m_maxValue = d.max;
        m_defaultValue = d.def;
        m_chkUnlimited->hide();
        // A hidden digit is refused from the keyboard too, since digitEntry checks the visibility
        // of the button.
        for (int k : d.hiddenDigits)
            m_cmdNumber[k]->hide();
        m_cmdDel->setText(QStringLiteral("初期値"));
        m_cmdDel->show();
        setKeypadEnabled(false, !locked);
        m_frasetting->setEnabled(!locked);
        m_keyPreview = !locked;
        break;
    case Editor::Tel:
        showPanel(m_fraTenKey);
        m_cmdDel->setText(QStringLiteral("クリア"));
        // The number of item 405 can be replaced but not emptied; digitClear refuses it as well,
        // which covers the Delete key.
        m_cmdDel->setVisible(d.item != 405);
        setKeypadEnabled(false, !locked);
        m_frasetting->setEnabled(!locked);
        m_keyPreview = !locked;
        break;
    case Editor::Choice: {
        showPanel(m_fraOption);
        QStringList captions = d.choices;
        // For such items the catalog captions appear when the row was clicked or opened directly;
        // reaching it with a move key shows しない and する instead.
        if (d.mouseOnlyUseCaptions && byKey)
            captions = {QStringLiteral("しない"), QStringLiteral("する")};
        for (int i = 0; i < 3; ++i) {
            // value returns an empty string past the end of the list, so an item with two choices
            // needs no special case for the third button.
            m_optSetting[i]->setText(captions.value(i));
            m_optSetting[i]->setVisible(i < captions.size());
            m_optSetting[i]->setEnabled(!locked);
        }
        // Item 105 is stored from 1 while the buttons count from 0, so a stored 2 checks option 1.
        // Other items store the button index itself.
        selectOption(m_optSetting, d.item == 105 ? stored - 1 : stored);
        // The first choice of 412 is unavailable while 411 holds 65535. checkClicked refuses the
        // same combination from the other side. The loop above enables the button again at the
        // next preparation.
        if (d.item == 412 && !locked && m_store->value(kind, 411) == 65535)
            m_optSetting[0]->setEnabled(false);
        m_frasetting->setEnabled(!locked);
        break;
    }
    case Editor::List:
        showPanel(m_fraCombo2);
        m_cmbSetting2->clear();
        m_cmbSetting2->addItems(d.choices);
        // The index is the stored value. A value outside the list shows no selection rather than a
        // wrong one.
        m_cmbSetting2->setCurrentIndex(stored >= 0 && stored < d.choices.size() ? stored : -1);
        m_cmbSetting2->setEnabled(!locked);
        m_frasetting->setEnabled(!locked);
        break;
    }
}

void frmTensouSetting::showBellDest(int kind)
{
    m_frasetting->hide();
    showPanel(nullptr);
    m_fraCallTo->show();
    bool general = false;
    const TransListItem item = m_bellDest->read(kind, &general);
    // The dial-in badge needs a number that is not general. With nothing registered neither badge
    // is shown.
    m_picLineType[0]->setVisible(!general && !item.Tel.isEmpty());
    m_picLineType[1]->setVisible(general);
    if (!item.Tel.isEmpty()) {
        m_txtName->setText(item.Name);
        m_txtTEL->setText(item.Tel);
    }
    m_lblSetumei->setText(QString::fromUtf8(kBellDestTip));
}

void frmTensouSetting::markChanged() { gfDataChanged = true; }

// Writes the current item and returns false when nothing was written, for instance when the user
// answers No. The longest selection number is looked up only for rule item 105; other calls pass
// 0.
bool frmTensouSetting::store(qint32 value, int ruleItem)
{
    return m_store->msbSaveItemValue(m_curModeNo, m_curItemNo, value, ruleItem == 105 ? gfniReadMaxSelectNoLen(*m_db) : 0, [] {
        return gfniShowMsg(QString::fromUtf8(kSelectDigitsQuestion), mb::YesNo | mb::Exclamation, kProgramTitle) == mb::IdYes;
    });
}

// Returns null when the last prepared item belongs to another kind, as happens after the kind list
// switches grids without preparing a row. The entry handlers then do nothing instead of writing to
// the wrong kind.
const ItemDef *frmTensouSetting::currentItem() const
{
    const ItemDef *d = itemByNo(m_curItemNo);
    return d && d->kind == m_curModeNo ? d : nullptr;
}

// The grid cell changes only after a successful write, so it does not show a value that was
// refused.
void frmTensouSetting::storeAndShow(qint32 value)
{
    if (store(value))
        refreshItemRow(mfnsGetValueText(m_curRow, m_curModeNo, QString::number(value)));
    // The allowed length of the additional number follows item 204.
    if (m_curModeNo == TSMODE_DIRECT)
        refreshAddTelCaption();
}

void frmTensouSetting::refreshItemRow(const QString &text)
{
    grid(m_curModeNo)->setText(gridRowOfSet(m_curModeNo, m_curRow), 4, text);
}

void frmTensouSetting::refreshAddTelCaption()
{
    grid(TSMODE_DIRECT)->setText(5, 3, addTelCaption(m_store->mfniGetAddTelDigits()));
}

// Handles a digit from a button or from the keyboard. The check for a visible, enabled button
// makes typed keys obey the same limits as clicks.
void frmTensouSetting::digitEntry(int d)
{
    if (!m_cmdNumber[d]->isVisible() || !m_cmdNumber[d]->isEnabled())
        return;
    const ItemDef *def = currentItem();
    if (!def)
        return;
    if (def->editor == Editor::Tel) {
        if (m_curModeNo == TSMODE_DIRECT) {
            // The grid cell holds the digits entered so far, and a new one is appended: "12" and 3
            // give "123". With three digits allowed, a fourth is dropped without touching the
            // store or the grid.
            const QString number = grid(TSMODE_DIRECT)->text(5, 4) + QString::number(d);
            if (number.size() > m_store->mfniGetAddTelDigits())
                return;
            if (m_store->saveTel(TSMODE_DIRECT, 5, number))
                grid(TSMODE_DIRECT)->setText(5, 4, number);
        } else {
            // Here the number is a single digit, so a new one replaces the old. A non-empty text
            // is the reason for refusal and nothing is stored.
            const QString refused = m_store->telConflict(m_curRow, d);
            if (!refused.isEmpty()) {
                gfniShowMsg(refused, mb::OkOnly | mb::Exclamation, kProgramTitle);
                grid(m_curModeNo)->setFocus();
                return;
            }
            if (m_store->saveTel(TSMODE_CS, m_curRow, QString::number(d)))
                refreshItemRow(QString::number(d));
        }
        markChanged();
        return;
    }
    if (def->editor != Editor::Digit)
        return;
    // For a Digit item the pressed key is the complete value.
    storeAndShow(d);
    markChanged();
}

// Empties a telephone number, or returns a digit item to its default. The button check applies to
// the Delete key as well.
void frmTensouSetting::digitClear()
{
    if (!m_cmdDel->isVisible() || !m_cmdDel->isEnabled())
        return;
    const ItemDef *def = currentItem();
    if (!def)
        return;
    if (def->editor == Editor::Tel) {
        if (def->item == 405)
            return;
        if (m_store->saveTel(m_curModeNo, m_curRow, QString()))
            refreshItemRow(QString());
        markChanged();
        return;
    }
    storeAndShow(m_defaultValue);
    markChanged();
}

// Adds a digit to the number being typed. The step result decides whether the value is stored,
// merely displayed, or neither; the text box takes the resulting text in every case.
void frmTensouSetting::numberEntry(int d)
{
    if (!m_cmdTenKey2[d]->isVisible() || !m_cmdTenKey2[d]->isEnabled())
        return;
    const ItemDef *def = currentItem();
    if (!def || def->editor != Editor::Number)
        return;
    const bool vwBell = def->bellCount && gfnfReadVoiceWarpUse(*m_db);
    // Needs the namespace qualifier, because inside the class the member of the same name would
    // hide the free function.
    const NumberStep s = tensou::numberEntry(m_txtTenkey2->text(), d, m_minValue, m_maxValue, vwBell);
    m_txtTenkey2->setText(s.text);
    if (s.action == NumberStep::Action::Store) {
        storeAndShow(s.value);
    } else if (s.action == NumberStep::Action::ShowOnly) {
        // An intermediate call time is shown as typed with 秒 appended, so 12 appears as 12秒. It is
        // not stored yet, and the next prepareRow brings the stored text back.
        const bool callTime = def->text == TextRule::SecondsOrUnlimited || def->item == 3;
        refreshItemRow(callTime ? QString::number(s.value) + QStringLiteral("秒")
                                : mfnsGetValueText(m_curRow, m_curModeNo, QString::number(s.value)));
    }
    markChanged();
}

void frmTensouSetting::numberClear()
{
    if (!m_cmdDel2->isVisible() || !m_cmdDel2->isEnabled())
        return;
    const ItemDef *def = currentItem();
    if (!def || def->editor != Editor::Number)
        return;
    // Emptying the box makes the next digit start a new number instead of extending the old one.
    m_txtTenkey2->clear();
    storeAndShow(m_defaultValue);
    markChanged();
}

// Ticking stores the special value and turns the keypad off; clearing the tick stores the item's
// default and turns it on again. Data is marked as changed only while m_userEditing is set.
void frmTensouSetting::checkClicked()
{
    const ItemDef *def = currentItem();
    if (!def || def->check == CheckRole::None)
        return;
    if (m_chkUnlimited->isChecked()) {
        if (def->check == CheckRole::SwitchTime && m_store->value(m_curModeNo, 412) == 0) {
            gfniShowMsg(QString::fromUtf8(kSwitchTimeRefused), mb::OkOnly | mb::Exclamation, kProgramTitle);
            m_chkUnlimited->setChecked(false);
            // The box is now clear, so this second call takes the other branch, stores the default
            // and opens the keypad. It cannot recurse further.
            checkClicked();
            return;
        }
        const qint32 v = def->check == CheckRole::Unlimited ? 0 : 65535;
        storeAndShow(v);
        setKeypadEnabled(true, false);
        if (m_userEditing)
            markChanged();
        m_keyPreview = false;
    } else {
        storeAndShow(m_defaultValue);
        setKeypadEnabled(true, true);
        m_txtTenkey2->clear();
        if (m_userEditing)
            markChanged();
        m_keyPreview = true;
    }
}

// Stores the chosen option. Item 105 takes a separate path because its values start at 1 and its
// write may be declined by the user.
void frmTensouSetting::optionChosen(int i)
{
    if (!m_optSetting[i]->isChecked())
        return;
    const ItemDef *def = currentItem();
    if (!def || def->editor != Editor::Choice)
        return;
    if (def->item == 105) {
        // Option 1 stores 2. If nothing was written, the button for the value still in the store
        // is checked again, and the grid text below is read from the store for the same reason.
        if (!store(i + 1, 105))
            selectOption(m_optSetting, m_store->value(m_curModeNo, 105) - 1);
        refreshItemRow(mfnsGetValueText(m_curRow, m_curModeNo, QString::number(m_store->value(m_curModeNo, 105))));
        markChanged();
        return;
    }
    storeAndShow(i);
    // The choice may have been item 413, which decides which rows are locked.
    if (m_curModeNo == TSMODE_CS)
        paintTallyLock();
    markChanged();
}

// Accepts item 410 of its own kind alone; the list index is the stored value.
void frmTensouSetting::listChosen(int index)
{
    if (m_curItemNo != 410 || m_curModeNo != TSMODE_CS || index < 0)
        return;
    storeAndShow(index);
    markChanged();
}

// Sends a key to the handlers of one keypad. Delete, Backspace and the period clear the whole
// entry rather than its last digit. The range check admits only ASCII 0 to 9, so full-width digits
// are ignored.
void frmTensouSetting::routeKey(int key, const QString &text, bool toTenKey)
{
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace || text == QLatin1String(".")) {
        toTenKey ? digitClear() : numberClear();
        return;
    }
    if (text.size() == 1 && text[0] >= QLatin1Char('0') && text[0] <= QLatin1Char('9')) {
        const int d = text[0].digitValue();
        toTenKey ? digitEntry(d) : numberEntry(d);
    }
}

// Sees the events of the whole application. Returning true consumes a key; everything not meant
// for the keypads goes on to the base class or the target widget.
bool frmTensouSetting::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::FocusIn && (watched == m_chkUnlimited || watched == m_cmbSetting2))
        m_userEditing = true;
    else if (event->type() == QEvent::FocusOut && (watched == m_chkUnlimited || watched == m_cmbSetting2))
        m_userEditing = false;
    const bool keypadButton = std::find(m_cmdNumber.begin(), m_cmdNumber.end(), watched) != m_cmdNumber.end()
        || std::find(m_cmdTenKey2.begin(), m_cmdTenKey2.end(), watched) != m_cmdTenKey2.end();
    if (keypadButton && event->type() == QEvent::MouseButtonRelease)
        m_keyPreview = false; // the focused button then takes the keys itself
    // isAncestorOf stays within one window, so keys for a dialog opened over the screen are left
    // alone.
    if (event->type() != QEvent::KeyPress || !w || !(w == this || isAncestorOf(w)))
        return Screen::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (m_keyPreview) {
        if (m_fraTenKey->isVisible())
            routeKey(key->key(), key->text(), true);
        else if (m_fraNumber->isVisible())
            routeKey(key->key(), key->text(), false);
        else
            return false;
        // Move keys and Tab go through so that the grid and the focus still respond. Other keys
        // are consumed, even those routeKey ignored.
        return key->key() != Qt::Key_Up && key->key() != Qt::Key_Down && key->key() != Qt::Key_PageUp
            && key->key() != Qt::Key_PageDown && key->key() != Qt::Key_Tab;
    }
    // After a click on a keypad button the preview is off and the button has the focus. Its parent
    // frame tells which keypad the key belongs to; keys such as Space and Tab keep their normal
    // effect on the button.
    if (keypadButton) {
        const bool tenKey = m_fraTenKey->isAncestorOf(w);
        if (key->key() == Qt::Key_Delete || (key->text().size() == 1 && (key->text()[0].isDigit() || key->text() == QLatin1String(".")))) {
            routeKey(key->key(), key->text(), tenKey);
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Lets the user pick a destination and stores it at once. A result with a number is a dial-in
// entry, an empty number with the general line type means 一般/ND, and any other result changes
// nothing.
void frmTensouSetting::pickDest()
{
    TransListItem current{m_txtName->text(), m_txtTEL->text(),
                          quint8(m_optLineType[1]->isChecked() ? registration::LINETYPE_GENERAL : registration::LINETYPE_DIALIN)};
    const bool dialIn = m_optLineType[0]->isEnabled(), general = m_optLineType[1]->isEnabled();
    const TransListItem chosen = destPicker() ? destPicker()(dialIn, general, current)
                                              : registration::ui::gfnfSelectTransferDest(screenArgs().editTransKind, false, dialIn, false, general, current, this);
    if (!chosen.Tel.isEmpty()) {
        // The number must have exactly the configured count of dial-in digits: with 4 configured,
        // a 3 digit number brings up the message and nothing is stored.
        if (chosen.Tel.size() != gfniReadDialInDigits(*m_db)) {
            m_userEditing = false;
            m_txtTEL->clear();
            gfniShowMsg(QStringLiteral("転送先の桁数が一致しないので、登録できません。"), mb::OkOnly | mb::Exclamation, kProgramTitle);
            return;
        }
        m_userEditing = true;
        m_txtName->setText(chosen.Name);
        m_txtTEL->setText(chosen.Tel);
        m_optLineType[chosen.LineType == registration::LINETYPE_GENERAL ? 1 : 0]->setChecked(true);
        m_picLineType[0]->show();
        m_picLineType[1]->hide();
        saveBellDest(false, chosen);
    } else if (chosen.LineType == registration::LINETYPE_GENERAL) {
        m_userEditing = true;
        m_txtTEL->clear();
        m_txtName->clear();
        m_optLineType[1]->setChecked(true);
        saveBellDest(true, {});
        m_picLineType[1]->show();
        m_picLineType[0]->hide();
    }
}

// Stores the destination for the kind on display. Refused and failed writes give the same message
// and leave the grid and the change flag untouched. The cell shows the name, or the number when
// the name is empty.
void frmTensouSetting::saveBellDest(bool general, const TransListItem &item)
{
    if (!hasBellDestRow(m_curModeNo))
        return;
    const auto r = m_bellDest->save(m_curModeNo, general, item);
    if (r != BellCallDest::SaveResult::Saved) {
        gfniShowMsg(QStringLiteral("ベル中呼出先を登録できませんでした。"), mb::OkOnly | mb::Exclamation, kProgramTitle);
        return;
    }
    grid(m_curModeNo)->setText(kBellDestRow, 4, general ? QString::fromUtf8(kGeneralText) : (item.Name.isEmpty() ? item.Tel : item.Name));
    // Every stored destination counts as a change, a direct choice of 一般/ND included.
    markChanged();
}

// Removes the destination after a question whose default button is No. If the removal fails, the
// display stays as it is, because the fields are cleared only afterwards.
void frmTensouSetting::deleteBellDest()
{
    if (!hasBellDestRow(m_showModeNo))
        return;
    if (gfniShowMsg(QStringLiteral("ベル中呼出先の登録を削除しますか？"), mb::YesNo | mb::Exclamation | mb::DefaultButton2, kProgramTitle)
        != mb::IdYes)
        return;
    if (!m_bellDest->remove(m_showModeNo))
        return;
    m_txtName->clear();
    m_txtTEL->clear();
    for (QRadioButton *o : m_optLineType) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    for (QLabel *p : m_picLineType)
        p->hide();
    grid(m_showModeNo)->setText(kBellDestRow, 4, QString());
    markChanged();
}

// Prints the kind on display. The kind is captured by value, and the rows are read from the store
// when the callback runs, so the printout shows stored values rather than the text in the grid.
void frmTensouSetting::printKind()
{
    const int kind = m_curModeNo;
    if (kind < 1 || kind > 5)
        return;
    print::PrintRequest request;
    request.print = [this, kind](print::PrintSurface &target, const print::PrintDialogResult &chosen) -> platform::Status {
        print::GridPrintOptions options;
        options.margins = print::PrintMargin{qint16(chosen.marginLeft), qint16(chosen.marginTop), qint16(chosen.marginRight),
                                             qint16(chosen.marginBottom)};
        options.border = false;
        options.gridLines = false;
        // printRows already supplies the title and heading rows, so the printer must not add
        // column headers of its own.
        options.columnHeaders = false;
        const QVector<QStringList> rows = printRows(kind, *m_store, *m_bellDest);
        // The four widths correspond to the four grid columns.
        if (!print::printGrid(target, gsbSetSpreadPrintHeader(kindTitle(kind), true, QString()), gridHeads(), rows, {10, 22, 30, 30},
                              options))
            return platform::makeError(print::PRNERR_PRINTER, QStringLiteral("printer error"));
        return {};
    };
    // A failure reports message 201 and the screen carries on, for every kind alike.
    print::runPrint(request, this);
}

// Registers the factory under the same name that the constructor passes to Screen. Each call of
// the factory makes a new instance.
void registerTensouSettingScreen()
{
    screens::ScreenRegistry::add(QStringLiteral("frmTensouSetting"), [](const screens::ScreenArgs &args) { return new frmTensouSetting(args); });
}

} // namespace tensou
