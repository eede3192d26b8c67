/*
 * Runs the screen for the initial settings: three grids show the stored unit, line and tally
 * values, and one shared editor area changes the selected row. Selecting a tab or row sets the
 * edit kind and item code and shows a frame. The option and ten-key handlers then branch on that
 * state, write through one of the stores and refresh the grid texts. mfEditorFocus tells the
 * operator's choices from options set while loading, so it must be off when code selects an
 * option. An application-wide event filter keeps that flag and routes digit keys to the ten-key in
 * use. The stores refer to the open database, so they are made after it opens and released before
 * it closes.
 */
#include "editors/setting/frmSetting.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "model/mdlReaders.h"
#include "common/mdlWindow.h"
#include "editors/setting/SettingPrint.h"
#include "editors/setting/LineSettings.h"
#include "editors/setting/SettingStore.h"
#include "editors/setting/UnitSettings.h"
#include "platform/MsgBox.h"
#include "print/PrintRun.h"
#include "print/mdlSpreadPrint.h"
#include "print/ui/mdlPrintDialog.h"
#include "screens/ScreenFrame.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace mb = platform::msgbox;

namespace setting {

namespace {

// Text colour in the line grid for the column of a line whose in-use box is off.
const QColor kUnusedGrey(192, 192, 192);

// The grid shows exactly rows rows; without scroll bars when they are all it has to show.
void sizeGridToRows(common_ui::SpreadGrid *grid, int rows, bool scrollBars)
{
    grid->setVerticalScrollBarPolicy(scrollBars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Each row counts at the default section height. With the 20 pixels set in makeGrid, 12 rows
    // take 240 pixels, to which the header, both frame edges and 2 spare pixels are added.
    const int rowH = grid->verticalHeader()->defaultSectionSize();
    // The header may not be laid out yet when the constructor calls this, so the larger of its
    // size hint and its present height counts.
    const int head = std::max(grid->horizontalHeader()->sizeHint().height(), grid->horizontalHeader()->height());
    grid->setFixedHeight(head + rows * rowH + 2 * grid->frameWidth() + 2);
}

} // namespace

frmSetting::frmSetting() : Screen(QStringLiteral("frmSetting"))
{
    setWindowTitle(QStringLiteral("本体初期設定"));
    miLineBoard = 0;
    // The database must be open before the next lines, which dereference m_db to give each store
    // its reference.
    gsbOpenDB(m_db, gsWorkDatPath);
    m_store = std::make_unique<SettingStore>(*m_db);
    m_unit = std::make_unique<UnitStore>(*m_db);
    m_line = std::make_unique<LineStore>(*m_db);
    // A failed write stored nothing: say so; the grids show what is stored.
    const auto failed = [](const QString &) { gsbShowStoreFailed(); };
    // The sinks are set before any loading starts, because selecting an option from code already
    // runs a writer, and a failure there must be reported too.
    m_store->setFailureSink(failed);
    m_unit->setFailureSink(failed);
    m_line->setFailureSink(failed);
    // The loaders below write into grids, check boxes and name fields, so all widgets have to
    // exist first.
    buildUi();
    miEditKind = EDITKIND_UNIT;
    miUnitItem = 1;
    LoadUnitGrid();
    LoadWaitDialin();
    LoadVoiceWarpDestination();
    // This pass colours by check boxes that are still unset; LoadLineUse then sets them from the
    // stored state and colours the columns again.
    MarkUnusedLineColumns(0);
    LoadLineUse();
    LoadTallyGrid();
    sstAllSetting->setActiveCell(1, 3);
    showFrame(0);
    // The tab widget already stands on its first tab, so no change signal comes; the call is made
    // by hand to set up the edit state and the first editor.
    switchTab(0);
    sstAllSetting->setActiveCell(1, 1);
    if (gfServiceMode) {
        if (!gfDebugMode)
            gsbHookWheel(this, sstAllSetting);
        // In service mode all rows stay reachable: the unit and line grids show 12 rows and
        // scroll, while the tally grid is made tall enough for all of its rows.
        sizeGridToRows(sstAllSetting, 12, true);
        sizeGridToRows(sstLineSetting, 12, true);
        sizeGridToRows(sstShukeiSetting, gridRows(Grid::Tally), false);
    } else {
        HideServiceRows();
    }
    // Installed on the application, so the filter sees events of every widget. It comes last
    // because the filter compares against widgets and grids that must be built by then.
    qApp->installEventFilter(this);
}

frmSetting::~frmSetting()
{
    // The filter goes first, so that no event reaches this object while its members are being
    // taken down.
    qApp->removeEventFilter(this);
    gsbUnhookWheel();
    mfEditorFocus = false;
    // The stores hold plain references into the database object, so they have to be gone before
    // gsbCloseDB releases it.
    m_store.reset();
    m_unit.reset();
    m_line.reset();
    gsbCloseDB(m_db);
}

QList<QMenu *> frmSetting::screenMenus() const { return {menuBack, menuHelp}; }

// Builds the tabs, the shared editor area and the buttons, and connects the grid and tab signals
// last, when everything their handlers touch exists. It reads no stored settings; the constructor
// loads them afterwards.
void frmSetting::buildUi()
{
    resize(900, 760);
    auto *root = new QVBoxLayout(this);

    tabSetting = new QTabWidget(this);
    tabSetting->setObjectName(QStringLiteral("tabSetting"));
    root->addWidget(tabSetting, 1);

    // Makes one grid with its fixed texts: row 0 takes the headings, column 1 the item number and
    // the next one or two columns the captions. The value columns stay empty for the loaders.
    const auto makeGrid = [this](const char *name, Grid g, int cols, const QStringList &heads) {
        auto *grid = new common_ui::SpreadGrid(this);
        grid->setObjectName(QLatin1String(name));
        // The row and column counts come before the texts, which are written by row and column
        // into the grid made here.
        grid->setMaxRows(gridRows(g));
        grid->setMaxCols(cols);
        grid->setReadOnly(true);
        grid->setRowSelect(true);
        grid->setRowNumbersShown(false);
        grid->setColHidden(0, true);
        grid->verticalHeader()->setDefaultSectionSize(20);
        for (int c = 0; c < heads.size(); ++c)
            grid->setText(0, c + 1, heads.at(c));
        for (int r = 1; r <= gridRows(g); ++r) {
            // A row number of 0 means the row has no number of its own, and its cell is left
            // blank.
            const int no = rowNo(g, r);
            grid->setText(r, 1, no ? QString::number(no) : QString());
            // The tally grid has a group caption in column 2, which moves the item caption to
            // column 3 and the value to column 4; the unit grid has its value in column 3, and the
            // line grid its first line there.
            if (g == Grid::Tally) {
                grid->setText(r, 2, tallyGroupCaption(r));
                grid->setText(r, 3, rowCaption(g, r));
            } else {
                grid->setText(r, 2, rowCaption(g, r));
            }
        }
        grid->setColAlignment(1, Qt::AlignCenter);
        grid->setColWidthChars(1, 5);
        return grid;
    };

    // Unit tab.
    auto *unitPage = new QWidget;
    auto *unitLay = new QVBoxLayout(unitPage);
    sstAllSetting = makeGrid("sstAllSetting", Grid::Unit, 3, {QStringLiteral("No."), QStringLiteral("設定項目"), QStringLiteral("設定内容")});
    sstAllSetting->setColWidthChars(2, 36);
    sstAllSetting->setColWidthChars(3, 36);
    unitLay->addWidget(sstAllSetting);
    unitLay->addStretch();
    tabSetting->addTab(unitPage, QStringLiteral("本体設定"));

    // Line tab: board choice, lines in use, the grid.
    auto *linePage = new QWidget;
    auto *lineLay = new QVBoxLayout(linePage);
    auto *boards = new QHBoxLayout;
    const char *const names[] = {"A", "B", "C", "D"};
    for (int b = 0; b < 4; ++b) {
        optLineBoard[size_t(b)] = new QRadioButton(QStringLiteral("LINEボード ") + QLatin1String(names[b]), linePage);
        optLineBoard[size_t(b)]->setObjectName(QStringLiteral("optLineBoard_%1").arg(b));
        boards->addWidget(optLineBoard[size_t(b)]);
        // Keeps the row and goes to the first line of the chosen board. The row is raised to 1
        // when no data row is active. miLineBoard must be set before the calls that follow, since
        // the selected line depends on the board as well as the column.
        connect(optLineBoard[size_t(b)], &QRadioButton::clicked, this, [this, b] {
            const int row = std::max(1, sstLineSetting->activeRow());
            sstLineSetting->setActiveCell(row, 3);
            miLineBoard = b;
            MarkUnusedLineColumns(b);
            lineRowSelected(false);
            sstLineSetting->setFocus();
        });
    }
    // Checking a button from code emits no clicked signal, so the handler above does not run while
    // the screen is still being built.
    optLineBoard[0]->setChecked(true);
    boards->addStretch();
    cmdLineSettingAll = new QPushButton(QStringLiteral("全回線コピー"), linePage);
    cmdLineSettingAll->setObjectName(QStringLiteral("cmdLineSettingAll"));
    cmdLineSettingAll->setToolTip(QStringLiteral("現在選択した回線の全ての設定内容を全回線にコピーします。"));
    cmdInitLineSetting = new QPushButton(QStringLiteral("出荷時設定に戻す"), linePage);
    cmdInitLineSetting->setObjectName(QStringLiteral("cmdInitLineSetting"));
    connect(cmdLineSettingAll, &QPushButton::clicked, this, [this] { copyLineToAll(); });
    connect(cmdInitLineSetting, &QPushButton::clicked, this, [this] { factoryLineSettings(); });
    boards->addWidget(cmdLineSettingAll);
    boards->addWidget(cmdInitLineSetting);
    lineLay->addLayout(boards);
    auto *fraUseLine = new QGroupBox(QStringLiteral("使用回線"), linePage);
    fraUseLine->setObjectName(QStringLiteral("fraUseLine"));
    auto *uses = new QGridLayout(fraUseLine);
    for (int b = 0; b < 4; ++b)
        uses->addWidget(new QLabel(QStringLiteral("LINEボード  ") + QLatin1Char(char('A' + b)), fraUseLine), b, 0);
    for (int i = 0; i < 24; ++i) {
        chkUseLine[size_t(i)] = new QCheckBox(QStringLiteral("%1").arg(i + 1, 2), fraUseLine);
        chkUseLine[size_t(i)]->setObjectName(QStringLiteral("chkUseLine_%1").arg(i + 1));
        uses->addWidget(chkUseLine[size_t(i)], i / 6, i % 6 + 1);
        m_editors.insert(chkUseLine[size_t(i)]);
        chkUseLine[size_t(i)]->installEventFilter(this);
        // The handler hangs on clicked and not on toggled, so that LoadLineUse can set the boxes
        // without storing anything.
        connect(chkUseLine[size_t(i)], &QCheckBox::clicked, this, [this, i] { lineUseClicked(i + 1); });
    }
    uses->setColumnStretch(7, 1);
    lineLay->addWidget(fraUseLine);
    QStringList lineHeads{QStringLiteral("No."), QStringLiteral("設定項目")};
    for (int c = 1; c <= 6; ++c)
        lineHeads << QStringLiteral("回線%1").arg(c);
    // Eight columns: number, caption and the six lines of one board. The columns are reused for
    // whichever board is chosen.
    sstLineSetting = makeGrid("sstLineSetting", Grid::Line, 8, lineHeads);
    // The cursor marks one cell here and not a whole row, because the column decides which line is
    // edited.
    sstLineSetting->setRowSelect(false);
    sstLineSetting->setWordWrap(true); // rows made taller for long values show them on two lines
    sstLineSetting->setColWidthChars(2, 30);
    {
        // Wide enough for the longest caption (full-width letters among them), service rows included.
        const QFontMetrics fm(sstLineSetting->font());
        // Starts from the width set above and only widens it; the 12 pixels keep the longest
        // caption off the cell border.
        int widest = sstLineSetting->colWidthPixels(2);
        for (int r = 1; r <= sstLineSetting->maxRows(); ++r)
            widest = std::max(widest, fm.horizontalAdvance(sstLineSetting->text(r, 2)) + 12);
        sstLineSetting->setColWidthPixels(2, widest);
    }
    for (int c = 3; c <= 8; ++c)
        sstLineSetting->setColWidthChars(c, 11);
    lineLay->addWidget(sstLineSetting);
    lineLay->addStretch();
    tabSetting->addTab(linePage, QStringLiteral("個別回線設定"));

    // Tally tab.
    auto *tallyPage = new QWidget;
    auto *tallyLay = new QVBoxLayout(tallyPage);
    sstShukeiSetting = makeGrid("sstShukeiSetting", Grid::Tally, 4,
                                {QStringLiteral("No."), QStringLiteral("項目名"), QStringLiteral("設定項目"), QStringLiteral("設定内容")});
    sstShukeiSetting->setColWidthChars(2, 22);
    sstShukeiSetting->setColWidthChars(3, 28);
    sstShukeiSetting->setColWidthChars(4, 22);
    tallyLay->addWidget(sstShukeiSetting);
    tallyLay->addStretch();
    tabSetting->addTab(tallyPage, QStringLiteral("集計設定"));

    // Editor area, explanation and buttons.
    auto *bottom = new QHBoxLayout;
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("editorArea"));
    buildEditors(area);
    // The frames differ in height but share this area, so a fixed height keeps the grids from
    // moving when another frame is shown.
    area->setFixedHeight(200);
    bottom->addWidget(area, 3);
    auto *side = new QVBoxLayout;
    fraCotion = new QGroupBox(QStringLiteral("説明"), this);
    fraCotion->setObjectName(QStringLiteral("fraCotion"));
    auto *cotionLay = new QVBoxLayout(fraCotion);
    lblCaption = new QLabel(fraCotion);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setTextFormat(Qt::PlainText);
    lblCaption->setWordWrap(true);
    lblCaption->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    cotionLay->addWidget(lblCaption);
    side->addWidget(fraCotion, 1);
    lblCaption2 = new QLabel(QStringLiteral("※親時計が0，30秒毎に修正信号が出力される場合は、±10秒に設定してください。"), this);
    lblCaption2->setObjectName(QStringLiteral("lblCaption2"));
    lblCaption2->setWordWrap(true);
    lblCaption2->hide();
    side->addWidget(lblCaption2);
    auto *buttons = new QHBoxLayout;
    // Takes the member pointer by reference and fills it, so each button can be connected further
    // down by its member name.
    const auto button = [this, buttons](QPushButton *&b, const char *name, const QString &text, const QString &tip) {
        b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        buttons->addWidget(b);
    };
    button(cmdPrint, "cmdPrint", QStringLiteral("印刷"), QStringLiteral("この画面で登録されている内容を印刷します。"));
    button(cmdHelp, "cmdHelp", QStringLiteral("ヘルプ"), QStringLiteral("ヘルプファイルを表示します。"));
    button(cmdBack, "cmdBack", QStringLiteral("戻る"), QStringLiteral("編集メニュー画面に戻ります。"));
    side->addLayout(buttons);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    side->addWidget(Label2);
    bottom->addLayout(side, 2);
    root->addLayout(bottom);

    menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), this);
    menuBack->setObjectName(QStringLiteral("menuBack"));
    QAction *backKey = menuBack->addAction(QStringLiteral("編集メニュー画面へ戻る"));
    backKey->setObjectName(QStringLiteral("menuBackkey"));
    backKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    QAction *mokuzi = menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    mokuzi->setObjectName(QStringLiteral("menuHelp_Mokuzi"));
    mokuzi->setShortcut(QKeySequence(Qt::Key_F1));

    connect(cmdBack, &QPushButton::clicked, this, [this] { leave(false); });
    connect(backKey, &QAction::triggered, this, [this] { leave(true); });
    connect(cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
    connect(mokuzi, &QAction::triggered, this, [] { gsbShowHelp(QString(), false); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { PrintSettings(); });
    // Connected only after the tabs were added: adding the first tab already changes the current
    // index, and switchTab would then run before the editors and stored texts are in place.
    connect(tabSetting, &QTabWidget::currentChanged, this, [this](int tab) { switchTab(tab); });

    connect(sstShukeiSetting, &common_ui::SpreadGrid::mouseReleased, this, [this](int, int) { tallyRowSelected(); });
    connect(sstShukeiSetting, &common_ui::SpreadGrid::keyReleased, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            tallyRowSelected();
    });
    connect(sstAllSetting, &common_ui::SpreadGrid::mouseReleased, this, [this](int, int) { unitRowSelected(true); });
    connect(sstAllSetting, &common_ui::SpreadGrid::keyReleased, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // Moving by key passes false where the mouse passes true, so unitRowSelected can tell
            // the two apart.
            unitRowSelected(false);
        } else if (miCurRow >= 5 && miCurRow <= 7) {
            // Another key keeps the standby editor of rows 5-7 shown.
            setupUnitRow(miCurRow);
        }
    });
    // A click on the heading row selects no item and is ignored.
    connect(sstLineSetting, &common_ui::SpreadGrid::cellClicked, this, [this](int row, int) {
        if (row >= 1)
            lineRowSelected(false);
    });
    // Left and right count here as well, unlike in the other two grids, because each column from 3
    // on is another line with its own value.
    connect(sstLineSetting, &common_ui::SpreadGrid::keyReleased, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_PageUp
            || key == Qt::Key_PageDown)
            lineRowSelected(true);
    });
}

// Makes one digit button of a ten-key. The handler is passed as a member pointer, so the same code
// serves several ten-keys.
QPushButton *frmSetting::digitKey(QWidget *parent, const QString &name, int digit, void (frmSetting::*press)(int))
{
    auto *b = new QPushButton(QString::number(digit), parent);
    b->setObjectName(name);
    b->setFixedWidth(36);
    connect(b, &QPushButton::clicked, this, [this, b, digit, press] {
        // After a click the button holds the focus and takes typed digits itself in eventFilter.
        // The preview is switched off because, while it is on, the button branch there is skipped.
        m_keyPreview = false;
        b->setFocus();
        (this->*press)(digit);
    });
    return b;
}

// Creates the twelve numbered frames in one cell of a grid layout, all hidden, and fills them with
// their editors. Since they lie on top of each other, showFrame has to keep at most one visible.
void frmSetting::buildEditors(QWidget *area)
{
    auto *stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    const auto frame = [&](int i, QGroupBox *&box, const char *name) {
        box = new QGroupBox(area);
        box->setObjectName(QLatin1String(name));
        box->setMinimumHeight(102); // 1530 twips
        box->setMaximumHeight(200);
        stack->addWidget(box, 0, 0);
        box->hide();
        (void)i;
        return box;
    };
    // All frames are made before any editor, because the blocks below use them as parents by
    // index.
    for (int i = 0; i < 12; ++i)
        frame(i, frasetting[size_t(i)], QStringLiteral("frasetting_%1").arg(i).toLatin1().constData());

    // Being in m_editors is what lets the focus events of a widget switch mfEditorFocus; an editor
    // left out would have its changes treated as loading.
    const auto watch = [this](QWidget *w) {
        w->installEventFilter(this);
        m_editors.insert(w);
    };
    // The index goes into the object name and on to the dispatcher. Only an operator's click emits
    // the signal connected here; selectOption calls the dispatcher by itself.
    const auto option = [this, &watch](QWidget *parent, const QString &name, int i, void (frmSetting::*dispatch)(int)) {
        auto *b = new QRadioButton(parent);
        b->setObjectName(name.arg(i));
        watch(b);
        connect(b, &QRadioButton::clicked, this, [this, i, dispatch] { (this->*dispatch)(i); });
        return b;
    };
    // 0 and 1: two and three choices.
    for (int f = 0; f < 2; ++f) {
        auto *lay = new QVBoxLayout(frasetting[size_t(f)]);
        // Frame 0 gets two options and frame 1 gets three.
        for (int i = 0; i < 2 + f; ++i) {
            QRadioButton *b = f == 0 ? option(frasetting[0], QStringLiteral("OptSet2Way_%1"), i, &frmSetting::dispatch2Way)
                                     : option(frasetting[1], QStringLiteral("optSet3Way_%1"), i, &frmSetting::dispatch3Way);
            (f == 0 ? OptSet2Way[size_t(i)] : optSet3Way[size_t(i)]) = b;
            lay->addWidget(b);
        }
        lay->addStretch();
    }
    // 2: four to nine choices, and the group names of the line tab.
    {
        auto *lay = new QGridLayout(frasetting[2]);
        for (int i = 0; i < 9; ++i) {
            opt4Way[size_t(i)] = option(frasetting[2], QStringLiteral("opt4Way_%1"), i, &frmSetting::dispatch4Way);
            // Five options to a column, with layout column 1 left free for the group names beside
            // options 0 to 3. Option 7 lands in row 2, column 2.
            lay->addWidget(opt4Way[size_t(i)], i % 5, i / 5 * 2);
        }
        for (int i = 0; i < 4; ++i) {
            txtGName[size_t(i)] = new QLineEdit(frasetting[2]);
            txtGName[size_t(i)]->setObjectName(QStringLiteral("txtGName_%1").arg(i));
            txtGName[size_t(i)]->setMaxLength(20);
            txtGName[size_t(i)]->hide();
            lay->addWidget(txtGName[size_t(i)], i, 1);
        }
    }
    // 3: list with the hooking-time label.
    {
        auto *lay = new QHBoxLayout(frasetting[3]);
        auto *lblHookBack_ = new QLabel(QStringLiteral("フッキング時間×"), frasetting[3]);
        lblHookBack_->setObjectName(QStringLiteral("lblHookBack"));
        lay->addWidget(lblHookBack_);
        cmb5Way = new QComboBox(frasetting[3]);
        cmb5Way->setObjectName(QStringLiteral("cmb5Way"));
        lay->addWidget(cmb5Way);
        lay->addStretch();
        watch(cmb5Way);
        lblHookBack = lblHookBack_;
        // The item code is looked up when the choice is made, not when the handler is connected.
        // For the hook-back time the stored value starts at 1, so the first entry stores 1; for
        // another item the position itself is passed on.
        connect(cmb5Way, qOverload<int>(&QComboBox::activated), this, [this](int i) {
            writeLineChoice(miItemCode == SET_HOOK_BACK_TIME ? i + 1 : i, miItemCode);
            if (mfEditorFocus)
                cmb5Way->setFocus();
        });
    }
    // 4: the shared ten-key.
    {
        auto *lay = new QGridLayout(frasetting[4]);
        txtTenkey2 = new QLineEdit(frasetting[4]);
        txtTenkey2->setObjectName(QStringLiteral("txtTenkey2"));
        // The field cannot be typed into and takes no focus, so its text changes only through the
        // ten-key functions, which apply the limits.
        txtTenkey2->setReadOnly(true);
        txtTenkey2->setFocusPolicy(Qt::NoFocus);
        txtTenkey2->setAlignment(Qt::AlignRight);
        lay->addWidget(txtTenkey2, 0, 0, 1, 4);
        for (int d = 0; d < 10; ++d) {
            cmdTenKey2[size_t(d)] = digitKey(frasetting[4], QStringLiteral("cmdTenKey2_%1").arg(d), d, &frmSetting::tenKeyDigit);
            watch(cmdTenKey2[size_t(d)]);
            // Digits 1 to 9 come first and 0 last, five to a row. Digit 7 has position 6 and goes
            // to row 2, column 1; digit 0 has position 9 and goes to row 2, column 4.
            const int pos = d == 0 ? 9 : d - 1;
            lay->addWidget(cmdTenKey2[size_t(d)], 1 + pos / 5, pos % 5);
        }
        cmdTenKey2Clear = new QPushButton(QStringLiteral("クリア"), frasetting[4]);
        cmdTenKey2Clear->setObjectName(QStringLiteral("cmdTenKey2Clear"));
        lay->addWidget(cmdTenKey2Clear, 0, 4);
        connect(cmdTenKey2Clear, &QPushButton::clicked, this, [this] { tenKeyClear(); });
        chkDiaUnlimited = new QCheckBox(QStringLiteral("無制限"), frasetting[4]);
        chkDiaUnlimited->setObjectName(QStringLiteral("chkDiaUnlimited"));
        lay->addWidget(chkDiaUnlimited, 0, 5);
        lay->setRowStretch(3, 1);
        lay->setColumnStretch(6, 1);
    }
    // 7-10: lists.
    const auto list = [&](int i, QComboBox *&c, const char *name) {
        auto *lay = new QHBoxLayout(frasetting[size_t(i)]);
        c = new QComboBox(frasetting[size_t(i)]);
        c->setObjectName(QLatin1String(name));
        c->setMinimumWidth(160);
        lay->addWidget(c);
        lay->addStretch();
        watch(c);
    };
    list(7, cmb6Way, "cmb6Way");
    list(8, cmb7Way, "cmb7Way");
    list(10, cmb9Way, "cmb9Way");
    for (const QString &s : lineChoiceCaptions(SET_ONHOOK_CONFIRM))
        cmb9Way->addItem(s);
    for (const QString &s : lineChoiceCaptions(SET_DIGIT_INTERVAL))
        cmb7Way->addItem(s);
    connect(cmb7Way, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        // The list position is turned into the stored value by the item selected at that moment.
        writeLineChoice(lineChoiceValue(miItemCode, i), miItemCode);
        if (mfEditorFocus)
            cmb7Way->setFocus();
    });
    connect(cmb9Way, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        writeLineChoice(lineChoiceValue(miItemCode, i), miItemCode);
        if (mfEditorFocus)
            cmb9Way->setFocus();
    });
    buildLineFrames();
    buildUnitFrames(area, stack);
}

// Handles, in this order, open pop-up lists, the editor focus flag, the jump over the standby rows
// and the digit keys. Returning true swallows the event; most paths return false so that the
// widget still gets it.
bool frmSetting::eventFilter(QObject *watched, QEvent *event)
{
    const bool isEditor = m_editors.contains(watched);
    // An open pop-up list takes its selected row when the operator moves the focus elsewhere on
    // the screen; not when another window takes over, nor when the list was closed by code.
    if (event->type() == QEvent::FocusOut && (watched == sstAnsTrans || watched == sstTransOnly || watched == sstAnsOnly)) {
        auto *list = static_cast<common_ui::SpreadGrid *>(watched);
        const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
        if (!list->isVisible() || why == Qt::ActiveWindowFocusReason || why == Qt::PopupFocusReason)
            return false;
        if (why != Qt::MouseFocusReason) {
            if (manualListOf(QApplication::focusWidget()) == list)
                closeManualList(list); // to its own ▼ button: nothing taken
            else
                manualListTaken(list);
            return false;
        }
        // A mouse press moves the focus before the pressed widget sees the press: the press
        // decides below, or, when none follows, the row is taken once the event is done.
        m_listLeftByPress = list;
        // The zero timer runs after the current event is done. Both this timer and the press
        // branch below empty m_listLeftByPress through exchange, so whichever comes first handles
        // the list and the other finds nothing.
        QTimer::singleShot(0, this, [this] {
            if (auto *left = std::exchange(m_listLeftByPress, nullptr))
                manualListTaken(left);
        });
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && m_listLeftByPress) {
        auto *list = std::exchange(m_listLeftByPress, nullptr);
        // A press on the list's own ▼ button or label closes it and takes nothing; that press's
        // click then leaves it closed. A press anywhere else takes the row first.
        if (manualListOf(watched) == list) {
            closeManualList(list);
            m_listClosedByPress = list;
        } else {
            manualListTaken(list);
        }
    }
    // The button's or the label's click comes with the release, if at all; then the mark goes.
    if (event->type() == QEvent::MouseButtonRelease && m_listClosedByPress)
        QTimer::singleShot(0, this, [this] { m_listClosedByPress = nullptr; });
    // A click on a list's label opens or closes the list as its button does.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Like a button, the label reacts only when the left button is released over it; dragging
        // off the label before letting go cancels the click.
        if (auto *label = qobject_cast<QLabel *>(watched); label && manualListOf(label) && label->isEnabled()
            && label->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            manualListButtonClicked(manualListOf(label));
            return false;
        }
    }
    // While this flag is on, the dispatchers pass it to the writers as the operator's own edit,
    // which marks the data changed even when the value stays the same.
    if (event->type() == QEvent::FocusIn && isEditor)
        mfEditorFocus = true;
    else if (event->type() == QEvent::FocusOut && isEditor) {
        // The name field is dealt with before the flag is cleared, so groupNameLeft still runs
        // with the editor focus set.
        for (int i = 0; i < 4; ++i)
            if (watched == txtGName[size_t(i)])
                groupNameLeft(i);
        mfEditorFocus = false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    // Down from one of the standby rows 5-7 lands on row 8.
    if (watched == sstAllSetting) {
        const int r = sstAllSetting->activeRow();
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && r >= 5 && r <= 7) {
            // Only moves the cursor to row 7 and lets the key through; the grid's own Down step
            // then goes on to row 8. From row 5 the way is 5, 7, 8.
            sstAllSetting->setActiveCell(7, sstAllSetting->activeCol());
            return false;
        }
    }
    // The filter also sees keys meant for dialogs and for objects that are not widgets. Only this
    // screen and the widgets inside its own window go further.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !(widget == this || isAncestorOf(widget)))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Tests the typed text and not the key code, so the main keys and the number pad both count.
    const bool digit = text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
    // The number pad's decimal key clears as well; a period on the main keys does not.
    const bool clearKey = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete
        || (key->key() == Qt::Key_Period && (key->modifiers() & Qt::KeypadModifier));
    // A ten-key button with the focus takes the digit keys itself.
    for (int d = 0; d < 10; ++d) {
        // With the preview on, the focused button is passed over and the key goes to the visible
        // ten-key below.
        if (m_keyPreview)
            break;
        // Only digits are taken here. Other keys return false and keep their normal effect on the
        // button, such as Space pressing it.
        if (watched == cmdTenKey2[size_t(d)]) {
            if (digit && frasetting[4]->isEnabled()) {
                tenKeyDigit(text.toInt());
                return true;
            }
            return false;
        }
        if (watched == cmdTenKey3[size_t(d)]) {
            if (digit)
                lineTenKeyDigit(text.toInt());
            return digit;
        }
        if (watched == cmdTenKey[size_t(d)]) {
            if (digit)
                openCodeDigit(text.toInt());
            else if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
                openCodeClear();
            // The open-code buttons swallow Backspace and Delete too, since these clear the entry;
            // other keys go on to the button.
            return digit || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        }
    }
    // Without the preview, a key that no focused ten-key button took goes to its widget as usual.
    if (!m_keyPreview)
        return false;
    if (!clearKey && !digit)
        return false;
    // The first visible ten-key takes the key; a disabled one swallows it.
    if (frasetting[4]->isVisible()) {
        if (frasetting[4]->isEnabled()) {
            if (clearKey)
                tenKeyClear();
            else
                tenKeyDigit(text.toInt());
        }
        return true;
    }
    if (frasetting[5]->isVisible()) {
        // This pad also needs its clear button enabled; otherwise the key is swallowed and changes
        // nothing.
        if (frasetting[5]->isEnabled() && cmdTenKey3Clear->isEnabled()) {
            if (clearKey)
                lineTenKeyClear();
            else
                lineTenKeyDigit(text.toInt());
        }
        return true;
    }
    if (frasetting[6]->isVisible()) {
        if (frasetting[6]->isEnabled()) {
            if (clearKey)
                openCodeClear();
            else
                openCodeDigit(text.toInt());
        }
        return true;
    }
    return false;
}

void frmSetting::mousePressEvent(QMouseEvent *event)
{
    // A click on the screen itself lets the wheel go back to what is under it.
    gsbUnhookWheel();
    Screen::mousePressEvent(event);
}

// Shows the numbered frame and hides the others, the special frames and the open lists. An index
// outside 0 to 11, such as -1, hides them all; a caller that wants a special frame shows it after
// this call.
void frmSetting::showFrame(int index)
{
    for (int i = 0; i < 12; ++i)
        frasetting[size_t(i)]->setVisible(i == index);
    fraManual->hide();
    fraWaitDialin->hide();
    fraVoiceworp->hide();
    hideManualLists();
}

void frmSetting::selectOption(QRadioButton *button, const std::function<void()> &dispatch)
{
    // Setting an option from code runs its click too, so what depends on the option follows it; with
    // no editor focus the writer stores the value it already holds.
    if (button->isChecked())
        return;
    // Checking from code emits no clicked signal, so the dispatcher is called by hand. The button
    // is checked first, so that a dispatcher reading the option's state or text finds the new one.
    button->setChecked(true);
    dispatch();
}

// Puts the whole edit state on the first row of the chosen tab. Each branch sets miEditKind and
// miItemCode before it selects an option, because the dispatchers use them to decide where a value
// is written.
void frmSetting::switchTab(int tab)
{
    const int previous = m_currentTab;
    m_currentTab = tab;
    (void)previous;
    // Released before a branch hooks its own grid, so the wheel never stays tied to the grid of
    // the tab just left.
    gsbUnhookWheel();
    for (QLineEdit *g : txtGName)
        g->hide();
    enableLineEditors(true);
    if (tab == 0) {
        showFrame(-1);
        miUnitItem = 1;
        // The first row of the unit grid, the manual mode, is stored as an order item, so the edit
        // kind is ORDER although this is the unit tab.
        miEditKind = EDITKIND_ORDER;
        miItemCode = SET_MANUAL_MODE;
        miManualMode = m_store->ReadItemValue(EDITKIND_ORDER, SET_MANUAL_MODE, 0, 0);
        fraManual->setTitle(QStringLiteral("マニュアル動作モード"));
        // Has to follow showFrame(-1), which hides this frame together with the others.
        fraManual->show();
        LoadUnitGrid();
        LoadManualMode();
        FillManualModeLists();
        refreshUnitRowsAfterTally();
        miCurRow = 1;
        miCurCol = 3;
        sstAllSetting->setActiveCell(1, 3);
        if (gfServiceMode && !gfDebugMode)
            gsbHookWheel(this, sstAllSetting);
        setupUnitRow(1);
    } else if (tab == 1) {
        optSet3Way[2]->show();
        chkDiaUnlimited->hide();
        for (int i = 4; i < 9; ++i)
            opt4Way[size_t(i)]->hide();
        miCurCol = 3;
        miEditKind = EDITKIND_LINE;
        miItemCode = SET_LINE_CONNECT;
        LoadLineUse();
        MarkUnusedLineColumns(miLineBoard);
        lblCaption2->hide();
        miCurRow = 1;
        sstLineSetting->setActiveCell(1, 3);
        if (gfServiceMode && !gfDebugMode)
            gsbHookWheel(this, sstLineSetting);
        // Comes after the edit state and the active cell are set, since the editor shown depends
        // on the row and line found there.
        lineRowSelected(false);
        if (gfDebugMode) {
            Label2->setText(QString::number(sstLineSetting->height()));
            Label2->show();
        }
    } else if (tab == 2) {
        // Frame 0 also serves unit and line items, so its enabled state is set again for this tab.
        frasetting[0]->setEnabled(true);
        for (int i = 4; i < 9; ++i)
            opt4Way[size_t(i)]->hide();
        optSet3Way[2]->show();
        chkDiaUnlimited->hide();
        miEditKind = EDITKIND_ORDER;
        miItemCode = SET_TALLY_HOUR;
        LoadTallyGrid();
        LoadTallyDisplay();
        showFrame(0);
        lblCaption2->hide();
        frasetting[0]->setTitle(QStringLiteral("時集計"));
        OptSet2Way[0]->setText(QStringLiteral("集計しない"));
        OptSet2Way[1]->setText(QStringLiteral("集計する"));
        // Must be off before the option is selected. If 1 is stored and option 1 is not yet
        // checked, selectOption runs dispatch2Way(1), which writes 1 again to the hour tally as a
        // loaded value and not as the operator's edit.
        mfEditorFocus = false;
        const int v = m_store->ReadItemValue(EDITKIND_ORDER, SET_TALLY_HOUR, 0, 0);
        if (v == 0 || v == 1)
            selectOption(OptSet2Way[size_t(v)], [this, v] { dispatch2Way(v); });
        miCurRow = 1;
        miCurCol = 4;
        miTallyRow = 1;
        sstShukeiSetting->setActiveCell(1, 4);
        lblCaption->setText(m_store->GetTipText(miItemCode));
    }
}

// Outside service mode, hides the service rows and makes each grid just tall enough for the rows
// that remain. The rows are hidden and not removed, so row numbers keep their meaning in all other
// code.
void frmSetting::HideServiceRows()
{
    const auto hide = [](common_ui::SpreadGrid *grid, Grid g) {
        int shown = 0;
        grid->setRedraw(false);
        for (int r = 1; r <= gridRows(g); ++r) {
            grid->setRowHidden(r, isServiceRow(g, r));
            shown += isServiceRow(g, r) ? 0 : 1;
        }
        grid->setRedraw(true);
        sizeGridToRows(grid, shown, false);
    };
    hide(sstLineSetting, Grid::Line);
    hide(sstAllSetting, Grid::Unit);
    hide(sstShukeiSetting, Grid::Tally);
}

// Writes the unit texts into column 3, list index 0 to grid row 1. The open code is loaded after
// them, and the shading last, because what applies can change with the stored values.
void frmSetting::LoadUnitGrid()
{
    const QStringList t = m_store->unitTexts();
    sstAllSetting->setRedraw(false);
    for (int r = 0; r < t.size(); ++r)
        sstAllSetting->setText(r + 1, 3, t.at(r));
    LoadOpenCode();
    sstAllSetting->setRedraw(true);
    ShadeUnitRows();
}

void frmSetting::ShadeUnitRows()
{
    const std::array<bool, 24> grey = greyUnitRows(m_unit->connectType(), m_unit->voiceWarp(), m_unit->isWaitDialinCallChained());
    const QColor shadow = palette().color(QPalette::Disabled, QPalette::WindowText);
    // Rows that apply are set back to black as well; otherwise a row greyed under an earlier
    // connection type would stay grey.
    for (int r = 3; r <= 12; ++r)
        for (int c = 1; c <= 3; ++c)
            sstAllSetting->setCellForeColor(r, c, grey[size_t(r)] ? shadow : QColor(Qt::black));
}

// Fills the six value columns with the lines of one board and fits the row heights to the texts.
// It sets no colours; MarkUnusedLineColumns does that after calling this.
void frmSetting::LoadLineGrid(int board)
{
    const QVector<QStringList> cols = m_store->lineTexts(board);
    m_groupNames = m_line->groupNames();
    // A name field with the focus keeps its text, so a reload does not overwrite what the operator
    // is typing.
    for (int i = 0; i < 4; ++i)
        if (!txtGName[size_t(i)]->hasFocus())
            txtGName[size_t(i)]->setText(m_groupNames.at(i));
    sstLineSetting->setRedraw(false);
    for (int c = 0; c < cols.size(); ++c) {
        sstLineSetting->setText(0, 3 + c, QStringLiteral("回線%1").arg(board * 6 + c + 1));
        for (int r = 0; r < cols.at(c).size(); ++r)
            sstLineSetting->setText(r + 1, 3 + c, cols.at(c).at(r));
    }
    // A value wider than its line's column ("ML7020 or BA1604") takes a second line in a taller row.
    const QFontMetrics fm(sstLineSetting->font());
    const int oneLine = sstLineSetting->verticalHeader()->defaultSectionSize();
    for (int r = 1; r <= sstLineSetting->maxRows(); ++r) {
        if (sstLineSetting->isRowHidden(r))
            continue;
        bool wide = false;
        // Stops at the first text that does not fit, as one is enough to make the whole row
        // taller. The 8 pixels allow for the cell margins.
        for (int c = 3; c <= 8 && !wide; ++c)
            wide = fm.horizontalAdvance(sstLineSetting->text(r, c)) + 8 > sstLineSetting->colWidthPixels(c);
        // A row whose texts fit again goes back to one line, so the height follows the present
        // values and not the widest ever shown.
        const int want = wide ? std::max(oneLine, 2 * fm.lineSpacing() + 4) : oneLine;
        // rowHeight counts rows from 0 without the heading, while the text functions count from 1,
        // hence r - 1. The height is set only when it differs.
        if (sstLineSetting->rowHeight(r - 1) != want)
            sstLineSetting->setRowHeight(r - 1, want);
    }
    sstLineSetting->setRedraw(true);
}

void frmSetting::MarkUnusedLineColumns(int board)
{
    LoadLineGrid(board);
    for (int c = 0; c < 6; ++c) {
        const bool used = chkUseLine[size_t(board * 6 + c)]->isChecked();
        for (int r = 1; r <= gridRows(Grid::Line); ++r)
            sstLineSetting->setCellForeColor(r, 3 + c, used ? QColor(Qt::black) : kUnusedGrey);
    }
}

void frmSetting::LoadLineUse()
{
    // The boxes show the stored state; setting them from here stores nothing.
    const QVector<bool> use = m_line->linesInUse();
    for (int i = 0; i < 24; ++i)
        chkUseLine[size_t(i)]->setChecked(use.at(i));
    // The boxes are set first because the colouring reads them.
    MarkUnusedLineColumns(miLineBoard);
}

void frmSetting::LoadTallyGrid()
{
    sstShukeiSetting->setRedraw(false);
    const QStringList t = m_store->tallyTexts();
    for (int r = 0; r < t.size(); ++r)
        sstShukeiSetting->setText(r + 1, 4, t.at(r));
    sstShukeiSetting->setRedraw(true);
}

// Fills the display items, whose texts start at grid row 13: list index 0 goes to row 13, index 1
// to row 14.
void frmSetting::LoadTallyDisplay()
{
    const QStringList t = m_store->tallyDisplayTexts();
    for (int r = 0; r < t.size(); ++r)
        sstShukeiSetting->setText(r + 13, 4, t.at(r));
}

// Opens the shared ten-key for one item and keeps its range and initial value in members, where
// tenKeyDigit and tenKeyClear find them. The caller must have set miItemCode and miEditKind, since
// these decide where a keyed number is stored.
void frmSetting::prepareTenKey(int code, const QString &caption)
{
    TenKeyLimits l;
    tenKeyLimits(code, l);
    miTenKeyMin = l.min;
    miTenKeyMax = l.max;
    miTenKeyDefault = l.init;
    showFrame(4);
    frasetting[4]->setTitle(caption);
    // The clear button bears the caption for the initial value here, because pressing it stores
    // that value and does not just empty the field.
    cmdTenKey2Clear->setText(QStringLiteral("初期値"));
    // With the preview on, digits typed anywhere on this screen reach the pad, so the operator can
    // key a number while the grid has the focus.
    m_keyPreview = true;
}

// Shows an order item as options, using the stored value as the option index: a stored 1 selects
// the second button. The frame number also picks the dispatcher. miItemCode must already be that
// of the item, because the dispatcher writes to it.
void frmSetting::showChoices(int frame, const QString &caption, int code)
{
    showFrame(frame);
    frasetting[size_t(frame)]->setTitle(caption);
    const QStringList caps = optionCaptions(code);
    const QList<QRadioButton *> buttons = choiceButtons(frame);
    setChoiceCaptions(buttons, caps);
    const int v = m_store->ReadItemValue(EDITKIND_ORDER, code, 0, 0);
    if (v < 0 || v >= caps.size())
        return; // a value without an option selects none
    void (frmSetting::*dispatch)(int) = frame == 0 ? &frmSetting::dispatch2Way : frame == 1 ? &frmSetting::dispatch3Way : &frmSetting::dispatch4Way;
    selectOption(buttons.at(v), [this, v, dispatch] { (this->*dispatch)(v); });
}

void frmSetting::tallyRowSelected()
{
    // Preview and editor focus are cleared before the new editor opens, so an option selected
    // while loading does not count as an operator's edit.
    m_keyPreview = false;
    mfEditorFocus = false;
    txtTenkey2->clear();
    miTallyRow = sstShukeiSetting->activeRow();
    // A keyed number that could not be stored stands only in the cell; reloading puts the stored
    // text back before the row is left.
    LoadTallyGrid();
    const SettingItem *item = itemAt(Grid::Tally, miTallyRow);
    if (!item)
        return;
    miItemCode = item->code;
    const QString caption = QString::fromUtf8(item->caption);
    switch (tallyEditor(miTallyRow)) {
    case Editor::TwoWay: showChoices(0, caption, item->code); break;
    case Editor::ThreeWay: showChoices(1, caption, item->code); break;
    case Editor::TenKey: prepareTenKey(item->code, caption); break;
    default: break;
    }
    lblCaption->setText(m_store->GetTipText(miItemCode));
}

void frmSetting::refreshUnitRowsAfterTally()
{
    // Rows 17-22 of the unit grid follow the fan rows.
    const QStringList t = m_store->unitTexts();
    // value() gives an empty text when the list is shorter than the row asks for, so a short list
    // clears the cell. Row 17 takes index 16.
    for (int r = 17; r <= 22; ++r)
        sstAllSetting->setText(r, 3, t.value(r - 1));
}

// Writes a two-way choice to the kind of item being edited and refreshes only the texts that can
// depend on it. It runs for clicks and for options selected while loading; mfEditorFocus tells the
// writers which.
void frmSetting::dispatch2Way(int i)
{
    switch (miEditKind) {
    case EDITKIND_UNIT:
        writeUnitTwoWay(i);
        // For unit items the focus goes back to the grid, which is why this case returns before
        // the option gets the focus below.
        if (sstAllSetting->isVisible() && mfEditorFocus)
            sstAllSetting->setFocus();
        return;
    case EDITKIND_LINE: writeLineTwoWay(i); break;
    case EDITKIND_ORDER:
        m_store->WriteTallyItem(i, miItemCode, mfEditorFocus);
        if (miItemCode == SET_FAN_PERIODIC || miItemCode == SET_FAN_FAULT_NOTICE)
            refreshUnitRowsAfterTally();
        else if ((miItemCode >= 641 && miItemCode <= 645) || miItemCode == 649 || miItemCode == 650)
            LoadTallyDisplay();
        else
            LoadTallyGrid();
        break;
    default: break;
    }
    // Only after an operator's choice: giving an option the focus switches mfEditorFocus on, and
    // doing so while loading would make later loads look like edits.
    if (mfEditorFocus)
        OptSet2Way[size_t(i)]->setFocus();
}

void frmSetting::dispatch3Way(int i)
{
    switch (miEditKind) {
    // Line items go through lineChoiceValue, as their stored value need not be the option index;
    // the order items below store the index itself.
    case EDITKIND_LINE: writeLineChoice(lineChoiceValue(miItemCode, i), miItemCode); break;
    case EDITKIND_ORDER:
        m_store->WriteTally3WayItem(i, miItemCode, mfEditorFocus);
        if (miItemCode == SET_DISP_CS_ANSWER || miItemCode == SET_DISP_CS_ABANDON)
            LoadTallyDisplay();
        else
            sstAllSetting->setText(miCurRow, 3, optSet3Way[size_t(i)]->text());
        break;
    default: break;
    }
    if (mfEditorFocus)
        optSet3Way[size_t(i)]->setFocus();
}

void frmSetting::dispatch4Way(int i)
{
    switch (miEditKind) {
    case EDITKIND_UNIT:
        if (miUnitItem == SET_TRUNK_CONNECT) {
            // The type is read before the write replaces it. The standby destinations are loaded
            // again only if the old type was below 4.
            const bool hookingBefore = m_unit->connectType() >= 4;
            m_unit->writeConnectType(i, mfEditorFocus);
            if (!hookingBefore)
                LoadWaitDialin();
            // The digit limit follows the stored connection type, so it is applied after the
            // write.
            LimitWaitDialinDigits();
            LoadUnitGrid();
        } else if (miUnitItem == SET_PB_DIALIN_DIGITS || miUnitItem == SET_MODEM_DIALIN_DIGITS) {
            // The stored digit count starts at 1 for PB dial-in and at 10 for modem dial-in. The
            // third option, index 2, stores 3 or 12.
            m_unit->writeAllLines(i + (miUnitItem == SET_PB_DIALIN_DIGITS ? 1 : 10), miUnitItem, mfEditorFocus);
            LoadUnitGrid();
            LimitWaitDialinDigits();
        }
        break;
    case EDITKIND_LINE:
        if (miItemCode == SET_LINE_USE) {
            // Groups are numbered from 1 while options count from 0, so the first option stores
            // group 1.
            m_line->writeGroup(selectedLine(), i + 1, mfEditorFocus);
            LoadLineGrid(miLineBoard);
        } else {
            writeLineChoice(lineChoiceValue(miItemCode, i), miItemCode);
        }
        break;
    case EDITKIND_ORDER:
        m_store->WriteTally4WayItem(i, miItemCode, mfEditorFocus);
        sstAllSetting->setText(16, 3, opt4Way[size_t(i)]->text());
        break;
    default: break;
    }
    if (mfEditorFocus)
        opt4Way[size_t(i)]->setFocus();
}

// Adds one digit to the entry and stores the number only when the step allows it. Until then the
// number is only shown in the grid cell, and the stored value stays as it was.
void frmSetting::tenKeyDigit(int d)
{
    // The qualified name calls the free function that checks the range; without it the call would
    // find this method.
    const TenKeyStep s = setting::tenKeyDigit(txtTenkey2->text(), d, miTenKeyMin, miTenKeyMax);
    txtTenkey2->setText(s.text);
    // The conversion drops leading zeros, so an entry of 05 is shown as 5, and an empty entry
    // gives 0.
    const int n = s.text.toInt();
    const QString shown = QString::number(n);
    switch (miEditKind) {
    case EDITKIND_UNIT:
        // Of the unit rows only row 8, the standby time, takes numbers. On another row the digit
        // stays in the entry field and nothing is stored.
        if (sstAllSetting->activeRow() != 8)
            return;
        if (s.write) {
            m_store->WriteWaitDialinTime(s.candidate);
            sstAllSetting->setText(8, 3, QString::number(s.candidate) + QStringLiteral("秒"));
            chkDiaUnlimited->setChecked(false);
        } else {
            sstAllSetting->setText(8, 3, shown + QStringLiteral("秒"));
        }
        break;
    case EDITKIND_LINE:
        if (miItemCode == 160 || miItemCode == 170 || miItemCode == 180 || miItemCode == 211 || miItemCode == 212 || miItemCode == 220) {
            if (s.write) {
                // These items are keyed and shown in ms but stored as a code, so the number is
                // converted here; the items in seconds below are stored as keyed.
                m_line->writeValue(miItemCode, selectedLine(), halfMsCode(s.candidate), true);
                LoadLineGrid(miLineBoard);
            } else {
                sstLineSetting->setText(miCurRow, miCurCol, shown + QStringLiteral("ms"));
            }
        } else if (miItemCode == 333 || miItemCode == 334) {
            if (s.write) {
                m_line->writeValue(miItemCode, selectedLine(), s.candidate, true);
                LoadLineGrid(miLineBoard);
            } else {
                sstLineSetting->setText(miCurRow, miCurCol, shown + QStringLiteral("秒"));
            }
        }
        break;
    case EDITKIND_ORDER:
        // Order items in this range belong to the unit grid and are shown in ℃, so their cell is
        // updated there; the codes in the next branch are shown in the tally grid.
        if (miItemCode >= 580 && miItemCode <= 630) {
            if (s.write) {
                m_store->WriteTallyNumber(s.candidate, miItemCode);
                LoadTallyGrid();
                refreshUnitRowsAfterTally();
            } else {
                sstAllSetting->setText(miCurRow, miCurCol, shown + QStringLiteral("℃"));
            }
            sstAllSetting->setActiveCell(miCurRow, miCurCol);
            sstAllSetting->setFocus();
        } else if (miItemCode == 380 || (miItemCode >= 400 && miItemCode <= 441)) {
            if (s.write) {
                m_store->WriteTallyNumber(s.candidate, miItemCode);
                LoadTallyGrid();
                refreshUnitRowsAfterTally();
            } else {
                // Item 380 counts hours; the other items of this branch count seconds.
                sstShukeiSetting->setText(miTallyRow, 4, shown + (miItemCode == 380 ? QStringLiteral("時") : QStringLiteral("秒")));
            }
        }
        break;
    default: break;
    }
}

// Empties the entry and stores the item's initial value at once, taken from miTenKeyDefault. No
// range check is made here, so the default set with the limits has to be a valid value.
void frmSetting::tenKeyClear()
{
    txtTenkey2->clear();
    const int v = miTenKeyDefault;
    switch (miEditKind) {
    case EDITKIND_UNIT:
        if (miUnitItem != SET_WAIT_DIALIN_TIME)
            break;
        m_store->WriteWaitDialinTime(v);
        sstAllSetting->setText(8, 3, QString::number(v) + QStringLiteral("秒"));
        chkDiaUnlimited->setChecked(false);
        break;
    case EDITKIND_LINE:
        if (miItemCode == 160 || miItemCode == 170 || miItemCode == 180 || miItemCode == 211 || miItemCode == 212 || miItemCode == 220)
            m_line->writeValue(miItemCode, selectedLine(), halfMsCode(v), true);
        else if (miItemCode == 333 || miItemCode == 334)
            m_line->writeValue(miItemCode, selectedLine(), v, true);
        LoadLineGrid(miLineBoard);
        break;
    case EDITKIND_ORDER:
        m_store->WriteTallyNumber(v, miItemCode);
        LoadTallyGrid();
        refreshUnitRowsAfterTally();
        if (miItemCode >= 580 && miItemCode <= 630) {
            sstAllSetting->setActiveCell(miCurRow, miCurCol);
            sstAllSetting->setFocus();
        }
        break;
    default: break;
    }
    gfDataChanged = true;
}

// Leaves only when the settings pass the check. Otherwise the message is shown and the screen
// stays open; when the operator came through the menu, it also goes to the place of the first
// error.
void frmSetting::leave(bool fromMenu)
{
    int first = 0;
    const QString msg = settingErrorMessage(*m_db, &first);
    if (msg.isEmpty()) {
        if (fromMenu)
            screens::gfnfBackToEditMenu(this);
        else
            screens::gsbChangeForm(QStringLiteral("frmEditMenu"), this);
        return;
    }
    gfniShowMsg(msg, mb::Exclamation);
    if (fromMenu)
        GoToSettingError(first);
}

// Codes 1 to 3 lie on the line tab, and other codes move nothing. Codes 1 and 3 also give the
// focus to the first in-use box; code 2 only changes the tab.
void frmSetting::GoToSettingError(int code)
{
    if (code < 1 || code > 3)
        return;
    // A change of tab runs switchTab at once through the signal, so the focus is set after it; the
    // other way round, the tab setup could take it away again.
    tabSetting->setCurrentIndex(1);
    // The in-use check boxes take the focus once the line tab's editors enable them.
    if (code == 1 || code == 3)
        chkUseLine[0]->setFocus();
}

void frmSetting::PrintSettings()
{
    print::PrintRequest request;
    request.dialog.orientation = print::ORIENT_LANDSCAPE;
    request.dialog.marginEnabled = true;
    if (gfServiceMode) {
        request.dialog.marginTop = 8;
        request.dialog.marginBottom = 8;
    }
    // The callback borrows a plain pointer to the database, which is valid only while the screen
    // keeps it open. The rows are read when printing starts, so they show the values stored at
    // that moment.
    request.print = [db = m_db.get()](print::PrintSurface &target, const print::PrintDialogResult &chosen) -> platform::Status {
        QVector<PrintRow> rows;
        try {
            rows = settingPrintRows(*db, gfServiceMode);
        } catch (const print::detail::PrintFailure &f) {
            return print::detail::abandon(target, f);
        }
        const print::PrintMargin m{qint16(chosen.marginLeft), qint16(chosen.marginTop), qint16(chosen.marginRight), qint16(chosen.marginBottom)};
        return printSettingRows(target, rows, gsbSetSpreadPrintHeader(QStringLiteral("本体初期設定"), true, QString()), m);
    };
    print::runPrint(request, this);
}

// Registers a factory under the screen's name, so it has to run before that name is asked for.
// Each call of the factory makes a new screen, which the caller takes over.
void registerSettingScreen()
{
    screens::ScreenRegistry::add(QStringLiteral("frmSetting"), [] { return new frmSetting; });
}

} // namespace setting
