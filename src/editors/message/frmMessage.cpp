/*
 * Builds the message channel screen and keeps its list, its check boxes and the database in step.
 * Opening a tab first reads its channels into m_rows and then draws them, so list row r shows
 * m_rows[r - 1]. Edits take the channel number from column 2 of the list, write to the database,
 * read the tab again and set gfDataChanged when the write succeeded. While the form fills its own
 * widgets, m_loading and m_choosingDefault keep the resulting signals from being taken for
 * operator input. Printing goes through a database handle of its own.
 */
#include "editors/message/frmMessage.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "model/MessageChMap.h"
#include "editors/message/MessageStore.h"
#include "editors/message/frmCardMessage.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "print/mdlSpreadPrint.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/mdlUsedTrans.h"
#include "screens/ScreenFrame.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include <utility>

namespace messagech {

using common_ui::SpreadGrid;
namespace mb = platform::msgbox;

namespace {

const QColor kNameBack(254, 255, 221);
const QColor kTree2Back(198, 225, 255);
constexpr double kRowPoints = 13.3; // the grid shows 17.73 rows
// One-based grid rows with both ends included, so 182 - 92 + 1 = 91 rows take the second colour.
// They are positions in the list of tab 4, not channel numbers, so they have to move if the order
// or number of rows before them changes.
constexpr int kTree2FirstRow = 92, kTree2LastRow = 182;

} // namespace

frmMessage::frmMessage(const screens::ScreenArgs &args) : Screen(QStringLiteral("frmMessage"), args)
{
    setWindowTitle(QStringLiteral("メッセージ設定"));
    setFixedSize(platform::twips(12015), platform::twips(7320));
    // Set before the first load, because msbLoadChannelList compares its rows with m_defaultSelCh.
    // A value of 0 means that no channel was asked for, and the first row stays selected.
    m_defaultSelCh = args.defaultSelCh;
    m_choosingDefault = m_defaultSelCh != 0;
    buildControls();
    // The database has to be open before msbOpenTab, which dereferences m_db, and msbOpenTab has
    // to run before msbLoadChannelList, which draws the m_rows it has read.
    gsbOpenDB(m_db, gsWorkDatPath);
    const int tab = tabOfChannel(m_defaultSelCh);
    msbOpenTab(tab);
    msbLoadChannelList(tab);
    // A channel the tab does not list (250, 251) still selects its tab.
    if (m_choosingDefault) {
        // Had the channel been in the list, loading would already have cleared m_choosingDefault.
        // Tabs count from 1 and the tab bar from 0, so tab 3 becomes index 2. The blocker keeps
        // tabClicked from loading the same tab a second time.
        const QSignalBlocker block(m_tabMessage);
        m_tabMessage->setCurrentIndex(tab - 1);
        m_choosingDefault = false;
    }
    msbShowComment();
}

frmMessage::~frmMessage()
{
    // The hook was given this form and its list. Child widgets are deleted after this body has
    // run, so both still exist when it is removed.
    gsbUnhookWheel();
    gsbCloseDB(m_db);
}

QList<QMenu *> frmMessage::screenMenus() const { return {m_menuBack, m_menuHelp}; }

void frmMessage::buildControls()
{
    m_tabMessage = new QTabBar(this);
    m_tabMessage->setObjectName(QStringLiteral("tabMessage"));
    for (int t = 1; t <= kTabCount; ++t)
        m_tabMessage->addTab(tabCaption(t));
    m_tabMessage->setExpanding(false);
    platform::setTwipsGeometry(m_tabMessage, 240, 240, 11535, 600);
    auto *tabArea = new QFrame(this);
    tabArea->setFrameShape(QFrame::StyledPanel);
    platform::setTwipsGeometry(tabArea, 240, 240 + 540, 11535, 6135 - 540);
    // The tab bar ends at 240 + 600 = 840 twips and this frame starts at 780, so the two overlap.
    // Lowering the frame keeps the tabs drawn on top of it.
    tabArea->lower();

    m_fraMessage = new QFrame(this);
    m_fraMessage->setObjectName(QStringLiteral("fraMessage"));
    m_fraMessage->setFrameShape(QFrame::NoFrame);
    platform::setTwipsGeometry(m_fraMessage, 360, 840, 11175, 5445);

    m_ssMessageList = new SpreadGrid(m_fraMessage);
    m_ssMessageList->setObjectName(QStringLiteral("ssMessageList"));
    m_ssMessageList->setMaxCols(4);
    m_ssMessageList->setRowNumbersShown(false);
    m_ssMessageList->setColHidden(0, true);
    const QStringList heads{QStringLiteral("使用"), QStringLiteral("ch"), QStringLiteral("メッセージ名"), QStringLiteral("コメント")};
    const double widths[] = {4.25, 4.0, 19.25, 34.1};
    for (int c = 1; c <= 4; ++c) {
        m_ssMessageList->setText(0, c, heads[c - 1]);
        m_ssMessageList->setColWidthChars(c, widths[c - 1]);
    }
    m_ssMessageList->setColAlignment(1, Qt::AlignCenter);
    m_ssMessageList->setColAlignment(2, Qt::AlignCenter);
    m_ssMessageList->setRowHeightPoints(kRowPoints);
    m_ssMessageList->setReadOnly(true);
    platform::setTwipsGeometry(m_ssMessageList, 120, 0, 7695, 5130);

    // The use check boxes lie over column 使用 of the list, row for row.
    for (SpreadGrid **g : {&m_ssMessageUse, &m_ssMessageUseCS}) {
        *g = new SpreadGrid(m_fraMessage);
        (*g)->setMaxCols(1);
        (*g)->setRowNumbersShown(false);
        (*g)->setColHidden(0, true);
        (*g)->horizontalHeader()->hide();
        (*g)->setRowHeightPoints(kRowPoints);
        (*g)->setReadOnly(false);
        (*g)->setFrameShape(QFrame::NoFrame);
        (*g)->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        (*g)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        (*g)->setColAlignment(1, Qt::AlignCenter);
        (*g)->hide();
    }
    m_ssMessageUse->setObjectName(QStringLiteral("ssMessageUse"));
    m_ssMessageUseCS->setObjectName(QStringLiteral("ssMessageUseCS"));
    // This grid serves a single channel, so its one box is made here for good. Loading a tab
    // changes only its check state.
    m_ssMessageUseCS->setMaxRows(1);
    m_ssMessageUseCS->setCellCheckBox(1, 1, true);
    connect(m_ssMessageUse, &SpreadGrid::cellCheckToggled, this, [this](int row, int, bool on) { useToggled(row, on); });
    // With one box there is no row to look up, and the channel is fixed as CH_CS_SECOND. The
    // m_loading test sits here because this path does not go through useToggled, which makes that
    // test for the other grid.
    connect(m_ssMessageUseCS, &SpreadGrid::cellCheckToggled, this, [this](int, int, bool on) {
        if (!m_loading)
            msbSetUse(m_ssMessageUseCS, 1, CH_CS_SECOND, on);
    });

    auto *lbl = new QLabel(QStringLiteral("コメント"), m_fraMessage);
    lbl->setObjectName(QStringLiteral("lblMessageComment"));
    platform::setTwipsGeometry(lbl, 8160, 120, 1500, 240);
    m_txtComment = new QLineEdit(m_fraMessage);
    m_txtComment->setObjectName(QStringLiteral("txtComment"));
    platform::setTwipsGeometry(m_txtComment, 8160, 360, 2895, 300);
    gsbLimitText(m_txtComment, 20);

    auto button = [this](QWidget *parent, const char *name, const QString &caption, const QString &tip, int x, int y, int w, int h) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        platform::setTwipsGeometry(b, x, y, w, h);
        return b;
    };
    m_cmdSet = button(m_fraMessage, "cmdSet", QStringLiteral("登録"), QStringLiteral("入力内容を登録します。"), 8400, 720, 975, 375);
    m_cmdDelete = button(m_fraMessage, "cmdDelete", QStringLiteral("削除"), QStringLiteral("登録内容を削除します。"), 9840, 720, 975, 375);
    m_cmdHelp = button(this, "cmdHelp", QStringLiteral("ヘルプ"), QString(), 8040, 6480, 1095, 615);
    m_cmdHelp->hide();
    m_cmdPrint = button(this, "cmdPrint", QStringLiteral("印刷"), QStringLiteral("この画面で登録されている内容を印刷します。"), 9360, 6480, 1095, 615);
    m_cmdBack = button(this, "cmdBack", QStringLiteral("戻る"), QStringLiteral("フロー画面に戻ります。"), 10680, 6480, 1095, 615);

    m_menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), this);
    m_menuBack->setObjectName(QStringLiteral("menuBack"));
    QAction *back = m_menuBack->addAction(QStringLiteral("編集メニューへ(&B)"));
    back->setObjectName(QStringLiteral("menuBack_Back"));
    back->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    m_menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m_menuHelp->setObjectName(QStringLiteral("menuHelp"));
    m_menuHelp->menuAction()->setVisible(false);
    QAction *help = m_menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp_Help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));

    // Connected after the tabs were added. Adding the first tab to a QTabBar changes its current
    // index, and tabClicked would then run while m_db is still null.
    connect(m_tabMessage, &QTabBar::currentChanged, this, &frmMessage::tabClicked);
    // The active row can move by key or by mouse, so both signals refresh the comment box.
    connect(m_ssMessageList, &SpreadGrid::keyReleased, this, [this] { msbShowComment(); });
    connect(m_ssMessageList, &SpreadGrid::mouseReleased, this, [this] { msbShowComment(); });
    connect(m_cmdSet, &QPushButton::clicked, this, [this] { msbSetComment(m_txtComment->text()); });
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmMessage::deleteComment);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmMessage::printList);
    connect(m_cmdBack, &QPushButton::clicked, this, [this] { screens::gsbChangeForm(QStringLiteral("frmFlow"), this); });
    connect(back, &QAction::triggered, this, [this] { screens::gfnfBackToEditMenu(this); });
    connect(m_cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
    connect(help, &QAction::triggered, this, [] { gsbShowHelp(QString(), false); });
}

// Reads the tab's rows and decides which box grid shows: the one with a box per row on tabs 1 and
// 5, the single box on tab 8, none elsewhere. It draws no list rows, so msbLoadChannelList has to
// follow.
void frmMessage::msbOpenTab(int tab)
{
    m_tab = tab;
    m_rows = loadTab(*m_db, tab);
    const bool useGrid = tab == 1 || tab == 5, csGrid = tab == 8;
    m_ssMessageUse->setVisible(useGrid);
    m_ssMessageUseCS->setVisible(csGrid);
    if (useGrid)
        m_ssMessageUse->raise();
    if (csGrid)
        m_ssMessageUseCS->raise();
}

void frmMessage::msbLoadChannelList(int tab)
{
    m_ssMessageList->setRedraw(false);
    m_ssMessageUse->setRedraw(false);
    // Setting the boxes below can raise the same signal as a click. With m_loading set, both
    // handlers ignore it and nothing is written back to the database.
    m_loading = true;
    const int n = int(m_rows.size());
    m_ssMessageList->setMaxRows(n);
    m_ssMessageList->clearTexts();
    m_ssMessageList->setActiveCell(n ? 1 : 0, 1);
    // On tab 1 the last row gets no box: with 5 rows, rows 1 to 4 have boxes and row 5 shows a
    // mark instead. An empty tab 1 gives -1, which the std::max below turns into 0.
    const int boxes = tab == 1 ? n - 1 : n;
    m_ssMessageUse->setMaxRows(std::max(boxes, 0));
    for (int r = 1; r <= boxes; ++r)
        m_ssMessageUse->setCellCheckBox(r, 1, true);
    ModeUseData modes;
    gsbGetModeUse(modes, true);
    for (int r = 1; r <= n; ++r) {
        const ChannelRow &row = m_rows[r - 1];
        // The use of a channel shows in one of three ways: a box beside its row, the single box of
        // tab 8, or a ○ in column 1 where the operator cannot switch it here.
        if ((tab == 1 && r <= 4) || tab == 5)
            m_ssMessageUse->setChecked(r, 1, row.use);
        else if (tab == 8 && row.ch == CH_CS_SECOND)
            m_ssMessageUseCS->setChecked(1, 1, row.use);
        else
            m_ssMessageList->setText(r, 1, useMark(tab, row, modes) ? QStringLiteral("○") : QString());
        m_ssMessageList->setText(r, 2, QString::number(row.ch));
        m_ssMessageList->setText(r, 3, row.name);
        m_ssMessageList->setText(r, 4, row.comment);
        const bool tree2 = tab == 4 && r >= kTree2FirstRow && r <= kTree2LastRow;
        for (int c = 2; c <= 3; ++c)
            m_ssMessageList->setCellBackColor(r, c, tree2 ? kTree2Back : kNameBack);
        // Taking the match resets m_defaultSelCh, so the jump happens once. Later reloads of the
        // tab, such as the one after storing a comment, leave the selection to their caller.
        if (m_defaultSelCh != 0 && row.ch == m_defaultSelCh) {
            m_ssMessageList->setActiveCell(r, 1);
            const QSignalBlocker block(m_tabMessage);
            m_tabMessage->setCurrentIndex(tab - 1);
            m_defaultSelCh = 0;
            m_choosingDefault = false;
        }
    }
    // The else branch is needed when the operator goes from a long tab to a short one, since the
    // hook of the long tab would otherwise stay in place.
    if (n > 12) {
        m_ssMessageList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        gsbHookWheel(this, m_ssMessageList);
    } else {
        m_ssMessageList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        gsbUnhookWheel();
    }
    m_ssMessageList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Has to come after the row counts are set, because the height of the box grid is worked out
    // from its number of rows.
    placeUseGrids();
    m_loading = false;
    m_ssMessageUse->setRedraw(true);
    m_ssMessageList->setRedraw(true);
}

void frmMessage::placeUseGrids()
{
    // Over column 使用: below the list's header, one row of box per row of the list.
    const QRect list = m_ssMessageList->geometry();
    // geometry() is relative to m_fraMessage, so the frame width and the header height are added
    // to reach the first data row.
    const int top = list.top() + m_ssMessageList->frameWidth() + m_ssMessageList->horizontalHeader()->height();
    const int left = list.left() + m_ssMessageList->frameWidth();
    const int width = m_ssMessageList->colWidthPixels(1);
    const int rowH = m_ssMessageList->verticalHeader()->defaultSectionSize();
    m_ssMessageUse->setColWidthPixels(1, width);
    m_ssMessageUse->setGeometry(left, top, width, rowH * m_ssMessageUse->maxRows());
    m_ssMessageUseCS->setColWidthPixels(1, width);
    // One row height below the top, which is the second row of the list. CH_CS_SECOND therefore
    // has to stay in second place on tab 8 for the box to lie beside its own channel.
    m_ssMessageUseCS->setGeometry(left, top + rowH, width, rowH);
}

void frmMessage::tabClicked(int index)
{
    if (m_choosingDefault)
        return;
    // A channel asked for at opening but not listed is forgotten as soon as the operator picks a
    // tab, so a later load does not jump to it.
    m_defaultSelCh = 0;
    msbOpenTab(index + 1);
    msbLoadChannelList(index + 1);
    msbShowComment();
}

void frmMessage::msbShowComment() { m_txtComment->setText(m_ssMessageList->text(m_ssMessageList->activeRow(), 4)); }

bool frmMessage::msbSetComment(const QString &text)
{
    const int row = m_ssMessageList->activeRow();
    // Text that is not a number converts to 0, so a row without a channel number ends at the next
    // test and nothing is stored.
    const int ch = m_ssMessageList->text(row, 2).toInt();
    if (ch < 1)
        return false;
    if (!storeComment(*m_db, ch, text)) {
        // The list keeps the stored comment; the box keeps what was typed, to try again.
        gsbShowStoreFailed();
        return false;
    }
    // Loading the list moves the active cell to row 1, so the scroll position is noted here and
    // set again with the row after the reload.
    const int top = m_ssMessageList->topRow();
    m_rows = loadTab(*m_db, m_tab);
    msbLoadChannelList(m_tab);
    m_ssMessageList->setActiveCell(row, 1);
    m_ssMessageList->setTopRow(top);
    gfDataChanged = true;
    return true;
}

void frmMessage::deleteComment()
{
    if (gfniShowMsg(QStringLiteral("コメントを削除しますか？"), mb::YesNo | mb::Exclamation, kProgramTitle) != mb::IdYes)
        return;
    // Deleting means storing an empty comment. The box is cleared only when that worked, so after
    // a failure the old text is still there.
    if (msbSetComment(QString()))
        m_txtComment->clear();
}

void frmMessage::useToggled(int row, bool on)
{
    if (m_loading)
        return;
    // Box grid and list use the same row numbers, so the channel is read from the list row beside
    // the box. Channels that isUseEditable rejects are not written.
    const int ch = m_ssMessageList->text(row, 2).toInt();
    if (isUseEditable(ch))
        msbSetUse(m_ssMessageUse, row, ch, on);
}

void frmMessage::msbSetUse(SpreadGrid *boxes, int boxRow, int ch, bool on)
{
    // Two results decide what follows: whether the flag was written and whether the tab could be
    // read back. When it was written but not read, the flag is patched into m_rows by hand, so the
    // rows in memory match the file in both cases.
    const bool stored = storeUse(*m_db, ch, on);
    bool read = false;
    const QVector<ChannelRow> rows = loadTab(*m_db, m_tab, &read);
    if (read) {
        m_rows = rows;
    } else if (stored) {
        for (ChannelRow &r : m_rows)
            if (r.ch == ch)
                r.use = on;
    }
    if (stored) {
        gfDataChanged = true;
        return;
    }
    // The box shows the flag as it is stored, never the operator's tick: as read back, or, when the
    // file cannot be read either, as last read (the refused write changed nothing).
    for (const ChannelRow &r : std::as_const(m_rows))
        if (r.ch == ch)
            boxes->setChecked(boxRow, 1, r.use);
    gsbShowStoreFailed();
}

void frmMessage::printList()
{
    // Reads everything to be printed through a second handle and closes it before the print dialog
    // starts, so no handle of its own stays open while the operator chooses.
    std::unique_ptr<platform::Database> db;
    gsbOpenDB(db, gsWorkDatPath);
    ModeUseData modes;
    gsbGetModeUse(modes, true);
    const QVector<QStringList> rows = printRows(*db, modes);
    gsbCloseDB(db);
    print::PrintRequest request;
    // The rows are captured by value, so the callback has its own copy and depends neither on the
    // closed database nor on this function's locals. A failed print comes back as an error status
    // rather than a message from here.
    request.print = [rows](print::PrintSurface &target, const print::PrintDialogResult &chosen) -> platform::Status {
        print::GridPrintOptions options;
        options.margins = print::PrintMargin{qint16(chosen.marginLeft), qint16(chosen.marginTop), qint16(chosen.marginRight),
                                             qint16(chosen.marginBottom)};
        options.border = false;
        options.gridLines = false;
        if (!print::printGrid(target, gsbSetSpreadPrintHeader(QStringLiteral("メッセージ設定"), true, QString()), printHeads(), rows,
                              {45, 19, 19, 76, 138}, options))
            return platform::makeError(print::PRNERR_PRINTER, QStringLiteral("printer error"));
        return {};
    };
    print::runPrint(request, this);
}

void registerMessageScreens()
{
    // The registry gets a factory, not a form: a new frmMessage is created each time the lambda is
    // called, with the arguments of that call.
    screens::ScreenRegistry::add(QStringLiteral("frmMessage"), [](const screens::ScreenArgs &args) { return new frmMessage(args); });
    registerCardMessageScreen();
}

} // namespace messagech
