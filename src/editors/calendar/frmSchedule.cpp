/*
 * Shows four consecutive months as grids, lets the operator assign a schedule to specific days or
 * remove it, and leads to the schedule editor, the list of specific days and the printout. The
 * scroll bar position picks the first month: jumpChanged turns it into a year and month,
 * psbShowMonths writes the day numbers, and psbShowScheduleData lays colours, marks and tooltip
 * names over them. m_editMode and m_patternNo decide what a mouse release in a grid does;
 * gridReleased stores or deletes a selected block, or offers the date rules in a pop-up. After a
 * release the bookkeeping runs first and the pattern list is read again after it. A static
 * Handover carries the position across a visit to the schedule editor, and m_leaving stops further
 * work on a screen that is being left.
 */
#include "editors/calendar/frmSchedule.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "editors/calendar/CalendarTexts.h"
#include "editors/calendar/CalendarWidgets.h"
#include "editors/calendar/MonthGrid.h"
#include "editors/calendar/frmYear.h"
#include "editors/calendar/frmSyukujitu.h"
#include "model/DayBookkeeping.h"
#include "model/DayCalendar.h"
#include "model/DaySchedule.h"
#include "editors/daypattern/DayStepStore.h"
#include "model/ScheduleTexts.h"
#include "editors/daypattern/TimeChart.h"
#include "editors/daypattern/frmPattern.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "print/PrintSurface.h"
#include "print/mdlPrintOuts.h"
#include "print/ui/mdlPrintDialog.h"
#include "screens/ScreenFrame.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcCalendar, "rud.editors.calendar")

using common_ui::SpreadGrid;
using calendar_ui::button;
using calendar_ui::colourLabel;
using calendar_ui::label;

namespace {

// Function-local static, so it is constructed on first use and shared by all instances of the
// screen. While it is empty, gridReleased runs the menu itself.
CalendarPopupChooser &popupChooser()
{
    static CalendarPopupChooser chooser;
    return chooser;
}

// Where the calendar stood when it handed over to the schedule editor, so the return finds it so.
struct Handover {
    // False means no return is pending; the constructor then starts at the current month and list
    // row 2 and ignores the other fields.
    bool valid = false;
    int jump = 1;
    int row = 2;
    int topRow = 1;
};
// Must outlive the screen object: openEditor fills it in one frmSchedule and the constructor of
// the next one reads it.
Handover &handover()
{
    static Handover h;
    return h;
}

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kListGrey = modeQColor(0x00E2E2E2);
const QColor kListGreen = modeQColor(0x00C0FFC0);
const QColor kListRed = modeQColor(0x008080FF);




// Maps a row of the pattern list to its schedule number. Row 1 is the stop entry and gives 0; rows
// 2 to 23 give 9 to 30, so row 5 is 12. psbAskEditPattern uses the inverse, n - 7, and the two
// must change together.
int patternOfRow(int row) { return row <= 1 ? 0 : row + 7; }

} // namespace

// The chooser replaces QMenu::exec in gridReleased. It gets the menu and the cursor position and
// returns the chosen action, or null for none; the result is compared with the menu's own actions
// by pointer.
void setCalendarPopupChooser(CalendarPopupChooser chooser) { popupChooser() = std::move(chooser); }

// Turns a scroll position of 1 to 60 into the first of the four months shown. With currentYear
// 2024, position 14 gives February 2025.
void frmSchedule::monthsOfPosition(int position, int currentYear, int &year, int &month)
{
    year = currentYear + (position - 1) / 12;
    month = (position - 1) % 12 + 1;
    // Year of the last of the four months: (month + 2) / 12 is 0 up to September and 1 from
    // October. Position 60 is December of the fifth year, whose fourth month would fall in a sixth
    // year, so the start moves back to September and the grids end in December.
    const int fourth = year + (month + 2) / 12;
    if (fourth > currentYear + 4)
        month = 9;
}

// The order matters: the database is opened before anything reads it, build creates the widgets,
// and the active list row is set before chooseMode, which derives m_patternNo from it. The
// bookkeeping runs before gsbFillPatternList reads the list.
frmSchedule::frmSchedule() : Screen(QStringLiteral("frmSchedule"))
{
    gsbOpenDB(m_db, gsWorkDatPath);
    build();
    const Handover back = handover();
    // Cleared once taken, so the stored place serves a single return and a later opening starts at
    // the current month again.
    handover() = Handover{};
    m_sstDayPattern->setActiveCell(back.valid ? back.row : 2, 1);
    bookkeeping();
    gsbFillPatternList();
    chooseMode(1);
    // Set after the active cell, because scrolling the list overwrites m_listTopRow through the
    // connection made in build. msbShowForm then scrolls to this row.
    m_listTopRow = back.valid ? back.topRow : 1;
    const int position = back.valid ? back.jump : platform::now().date().month();
    {
        // The signal is blocked and jumpChanged called by hand, so the months are drawn exactly
        // once. Without the direct call nothing would be drawn when the position equals the bar's
        // present value, as Qt then emits no valueChanged.
        const QSignalBlocker block(m_vscJump);
        m_vscJump->setValue(position);
    }
    jumpChanged(position);
    msbShowForm();
}

// m_db is used without a check throughout the screen, so it has to stay open as long as the object
// lives.
frmSchedule::~frmSchedule() { gsbCloseDB(m_db); }

int frmSchedule::scheduleKind() const { return SCHEDKIND_SPECIFIC; }

QList<QMenu *> frmSchedule::screenMenus() const { return {m_menuBack, m_mnuHelp}; }

void frmSchedule::afterShow()
{
    if (auto *frame = screens::screenFrame()) {
        frame->picSelectPattern()->show();
        frame->optSelectPattern(2)->setChecked(true);
    }
    afterKindChosen();
}

void frmSchedule::afterKindChosen()
{
    m_optMode[1]->setFocus();
    m_cmdMenuback->setEnabled(true);
}

// Creates the widgets and connects them; it reads no data. The pattern list gets its comments and
// colours in gsbFillPatternList, and the grids get their months in psbShowMonths.
void frmSchedule::build()
{
    setWindowTitle(QStringLiteral("特定日スケジュールの登録"));
    resize(870, 590);
    for (int i = 0; i < 4; ++i) {
        m_fraMonth[i] = new QGroupBox(QStringLiteral("２００２年　１月"), this);
        m_fraMonth[i]->setObjectName(QStringLiteral("fraMonth%1").arg(i));
        // Places the four months two by two: i % 2 is the column and i / 2 the row, so month 3
        // sits at x 290, y 250.
        m_fraMonth[i]->setGeometry(8 + (i % 2) * 282, 4 + (i / 2) * 246, 276, 242);
        m_sstMonth[i] = new MonthGrid(m_fraMonth[i]);
        m_sstMonth[i]->setObjectName(QStringLiteral("sstMonth%1").arg(i));
        m_sstMonth[i]->setGeometry(4, 20, 266, 214);
        connect(m_sstMonth[i], &MonthGrid::pressed, this, [this, i](Qt::MouseButton b, const QPoint &) { gridPressed(i, b); });
        connect(m_sstMonth[i], &MonthGrid::released, this, [this, i](Qt::MouseButton b, const QPoint &p) { gridReleased(i, b, p); });
        connect(m_sstMonth[i], &MonthGrid::moved, this, [this, i](const QPoint &p) { gridMoved(i, p); });
    }
    m_vscJump = new QScrollBar(Qt::Vertical, this);
    m_vscJump->setObjectName(QStringLiteral("vscJump"));
    m_vscJump->setGeometry(574, 10, 18, 484);
    // Five years of twelve months, the same span that the date rules cover. A page step of 4 moves
    // on by exactly the months on view.
    m_vscJump->setRange(1, 60);
    m_vscJump->setPageStep(4);
    connect(m_vscJump, &QScrollBar::valueChanged, this, &frmSchedule::jumpChanged);
    connect(m_vscJump, &QScrollBar::sliderMoved, this, &frmSchedule::jumpDragged);
    m_picJump = label(this, "picJump", QString(), QRect(520, 10, 60, 18));
    m_picJump->setAutoFillBackground(true);
    m_picJump->setFrameShape(QFrame::Box);
    m_picJump->hide();

    label(this, "lblPattern", QStringLiteral("特定日スケジュール"), QRect(604, 4, 200, 18));
    m_fraPattern = new QWidget(this);
    m_fraPattern->setObjectName(QStringLiteral("fraPattern"));
    m_fraPattern->setToolTip(QStringLiteral("登録するスケジュールを選択してください。"));
    m_fraPattern->setGeometry(604, 22, 258, 262);
    m_sstDayPattern = new SpreadGrid(m_fraPattern);
    m_sstDayPattern->setObjectName(QStringLiteral("sstDayPattern"));
    m_sstDayPattern->setGeometry(0, 0, 258, 262);
    m_sstDayPattern->setMaxRows(23);
    m_sstDayPattern->setMaxCols(2);
    m_sstDayPattern->setRowNumbersShown(false);
    m_sstDayPattern->setColumnHidden(0, true);
    m_sstDayPattern->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sstDayPattern->setText(0, 1, QStringLiteral("ｽｹｼﾞｭｰﾙ"));
    m_sstDayPattern->setText(0, 2, QStringLiteral("コメント"));
    m_sstDayPattern->setColWidthPixels(1, 62);
    m_sstDayPattern->setColWidthPixels(2, 172);
    m_sstDayPattern->setColAlignment(1, Qt::AlignCenter);
    m_sstDayPattern->setRowHeightPoints(12);
    // Row 1 is the stop entry, and rows 2 to 23 get the letters A to V ('A' + 23 - 2 is V). The
    // row order is what patternOfRow relies on.
    for (int r = 1; r <= 23; ++r)
        m_sstDayPattern->setText(r, 1, r == 1 ? QStringLiteral("停止") : QString(QChar(u'A' + r - 2)));
    connect(m_sstDayPattern, &SpreadGrid::mouseReleased, this, [this](int, int) { listReleased(true); });
    connect(m_sstDayPattern, &SpreadGrid::keyReleased, this, [this](int, Qt::KeyboardModifiers) { listReleased(false); });
    // Keeps the scroll position current, so that psbRestorePatternRow can put the list back after
    // a refill.
    connect(m_sstDayPattern->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_listTopRow = m_sstDayPattern->topRow(); });

    label(this, "lblMode", QStringLiteral("モード切替"), QRect(604, 292, 80, 20));
    // The array index is the mode itself: 1 assigns, 0 deletes. chooseMode and m_editMode use the
    // same values.
    m_optMode[1] = new QRadioButton(QStringLiteral("登録"), this);
    m_optMode[1]->setToolTip(QStringLiteral("特定日をカレンダーに割り付けます。"));
    m_optMode[1]->setGeometry(690, 292, 70, 20);
    m_optMode[0] = new QRadioButton(QStringLiteral("削除"), this);
    m_optMode[0]->setToolTip(QStringLiteral("特定日をカレンダーから削除します。"));
    m_optMode[0]->setGeometry(770, 292, 70, 20);
    for (int m = 0; m < 2; ++m) {
        m_optMode[m]->setObjectName(QStringLiteral("optMode%1").arg(m));
        m_optMode[m]->setFocusPolicy(Qt::ClickFocus);
        // Connected to clicked, not toggled: chooseMode calls setChecked, which emits toggled but
        // not clicked, so the slot does not call itself.
        connect(m_optMode[m], &QRadioButton::clicked, this, [this, m] { chooseMode(m); });
    }

    m_cmdEdit = button(this, "cmdEdit", QStringLiteral("編集"), QStringLiteral("特定日スケジュールを登録・編集します。"), QRect(604, 320, 124, 30));
    m_cmdYear = button(this, "cmdYear", QStringLiteral("特定日一覧"), QStringLiteral("特定日の一覧を表示します。"), QRect(738, 320, 124, 30));
    m_cmdPrint = button(this, "cmdPrint", QStringLiteral("印刷"), QStringLiteral("この画面で登録されている内容を印刷します。"), QRect(604, 356, 124, 30));
    m_cmdHelp = button(this, "cmdHelp", QStringLiteral("ヘルプ"), QStringLiteral("ヘルプファイルを表示します。"), QRect(738, 356, 124, 30));
    m_cmdBack = button(this, "cmdBack", QStringLiteral("戻る"), QStringLiteral("祝日スケジュールの編集に戻ります。"), QRect(604, 392, 124, 44));
    m_cmdMenuback = button(this, "cmdMenuback", QStringLiteral("　　 編集　　　　メニューへ"), QStringLiteral("編集メニュー画面に戻ります。"),
                           QRect(738, 392, 124, 44));
    m_cmdMenuback->setText(QStringLiteral("編集\nメニューへ"));
    connect(m_cmdEdit, &QPushButton::clicked, this, &frmSchedule::cmdEditClick);
    connect(m_cmdYear, &QPushButton::clicked, this, &frmSchedule::cmdYearClick);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmSchedule::cmdPrintClick);
    connect(m_cmdBack, &QPushButton::clicked, this, &frmSchedule::cmdBackClick);
    connect(m_cmdMenuback, &QPushButton::clicked, this, &frmSchedule::backToEditMenu);

    // Legend of the calendar colours.
    label(this, "lblSchedule", QStringLiteral("表示項目"), QRect(604, 444, 80, 18));
    QLabel *legend[3] = {label(this, "lblWeek", QStringLiteral("曜日スケジュール"), QRect(604, 464, 124, 20)),
                         label(this, "lblSyukujitu", QStringLiteral("祝日スケジュール"), QRect(604, 488, 124, 20)),
                         label(this, "lblYear", QStringLiteral("特定日スケジュール"), QRect(604, 512, 124, 20))};
    // Day codes rather than colours. The legend passes them to gfnlGetDayColor, which also colours
    // the grids, so legend and calendar agree.
    const int codes[3] = {0, 0x20, 0x60};
    for (int k = 0; k < 3; ++k) {
        colourLabel(legend[k], gfnlGetDayColor(codes[k]));
        legend[k]->setAlignment(Qt::AlignCenter);
    }

    m_chart = new TimeChart(this);
    m_chart->setObjectName(QStringLiteral("picTimeChart"));
    m_chart->setGeometry(8, 498, 584, 50);
    static const char *const modes[] = {"lblStandby", "lblAnsTrans", "lblAnsTree", "lblDirect", "lblTransOnly", "lblWait", "lblAnsOnly"};
    static const char *const modeTexts[] = {"- 停止", "a 選択転送", "b ツリー転送", "c ダイレクト転送", "d 無条件転送", "e お待たせ", "f 応答専用"};
    static const unsigned modeColours[] = {0x00FFFFFF, 0x0080FF80, 0x00C0FFFF, 0x0080C0FF, 0x00FFC0FF, 0x00FFC0C0, 0x00FFFFC0};
    int x = 8;
    for (int k = 0; k < 7; ++k) {
        QLabel *l = label(this, modes[k], QString::fromUtf8(modeTexts[k]), QRect(x, 554, 0, 20));
        // The labels are created with width 0 and then sized to their text plus 10 pixels; x moves
        // on by that width and a gap of 3, so longer texts push the later labels to the right.
        l->resize(l->fontMetrics().horizontalAdvance(l->text()) + 10, 20);
        x += l->width() + 3;
        colourLabel(l, modeColours[k]);
        l->setFrameShape(QFrame::Box);
    }

    m_lblPatternNo = label(this, "lblPatternNo", QString(), QRect(0, 0, 10, 10));
    m_lblPatternNo->hide();

    m_picLoadMessage = new QFrame(this);
    m_picLoadMessage->setObjectName(QStringLiteral("picLoadMessage"));
    static_cast<QFrame *>(m_picLoadMessage)->setFrameShape(QFrame::Box);
    m_picLoadMessage->setAutoFillBackground(true);
    m_picLoadMessage->setGeometry(200, 230, 200, 40);
    m_lblLoadMessage = label(m_picLoadMessage, "lblLoadMessage", QStringLiteral("スケジュール表示中"), QRect(10, 10, 180, 20));
    m_lblLoadMessage->setAlignment(Qt::AlignCenter);
    m_picLoadMessage->hide();

    m_menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), this);
    m_menuBack->setObjectName(QStringLiteral("menuBack"));
    QAction *backKey = m_menuBack->addAction(QStringLiteral("編集メニュー画面へ戻る"));
    backKey->setObjectName(QStringLiteral("menuBackKey"));
    connect(backKey, &QAction::triggered, this, &frmSchedule::backToEditMenu);
    m_mnuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuHelp->addAction(QStringLiteral("ヘルプ(&H)"))->setObjectName(QStringLiteral("mnuHelpWindow"));

    m_mnuPopUp = new QMenu(QStringLiteral("右クリック"), this);
    m_mnuPopUp->setObjectName(QStringLiteral("mnuPopUp"));
    // The order must follow YearRuleKind: gridReleased hands the index of the chosen item to
    // popupItem as the rule.
    static const char *const items[] = {"この日", "毎月この週曜日", "毎月この日", "毎年この日"};
    for (int i = 0; i < 4; ++i) {
        m_mnuPopUpMenu[i] = m_mnuPopUp->addAction(QString::fromUtf8(items[i]));
        m_mnuPopUpMenu[i]->setObjectName(QStringLiteral("mnuPopUpMenu%1").arg(i));
    }
    m_mnuPopUpSplit0 = m_mnuPopUp->addSeparator();
    m_mnuPopUpAllYear = m_mnuPopUp->addAction(QStringLiteral("すべての特定日スケジュール"));
    m_mnuPopUpAllYear->setObjectName(QStringLiteral("mnuPopUpAllYear"));
    m_mnuPopUp->addSeparator();
    m_mnuPopUpCancel = m_mnuPopUp->addAction(QStringLiteral("ｷｬﾝｾﾙ"));
    m_mnuPopUpCancel->setObjectName(QStringLiteral("mnuPopUpCancel"));
}

// Brings the derived data in the database up to date. Run it after day entries change and before
// gsbFillPatternList.
void frmSchedule::bookkeeping()
{
    gsbUpdatePatternUse(*m_db);
    gsbUpdatePatternFlags(*m_db);
    gsbApplyHolidayUse(*m_db);
}

// Ends the loading phase. While m_loading is set, psbShowScheduleData leaves its message on
// screen, so the message stays up until it is hidden here.
void frmSchedule::msbShowForm()
{
    const int row = m_sstDayPattern->activeRow();
    if (row > 1)
        m_chart->setSteps(readDaySteps(*m_db, patternOfRow(row)));
    psbRestorePatternRow();
    m_cmdEdit->setEnabled(true);
    m_cmdPrint->setEnabled(true);
    m_loading = false;
    m_picLoadMessage->hide();
}

void frmSchedule::setLoadMessage(const QString &text)
{
    m_lblLoadMessage->setText(text);
    m_picLoadMessage->raise();
    m_picLoadMessage->show();
    // repaint draws at once. The work that follows blocks the event loop, so a plain update would
    // show the message too late.
    m_picLoadMessage->repaint();
}

// Locks the controls during database work. Calls must come in pairs, because each disabling call
// pushes a wait cursor on Qt's stack and an enabling call pops one. Nested pairs, such as
// psbShowScheduleData inside popupItem, keep the cursor balanced, but the widgets are not counted:
// the inner enabling call already switches them on.
void frmSchedule::psbSetCalendarEnabled(bool enabled)
{
    if (!enabled)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget *w : std::initializer_list<QWidget *>{m_cmdBack, m_cmdMenuback, m_cmdYear, m_cmdEdit, m_vscJump, m_optMode[0], m_optMode[1],
                                                        m_fraPattern})
        w->setEnabled(enabled);
    m_mnuHelp->setEnabled(enabled);
    if (enabled && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void frmSchedule::jumpChanged(int position)
{
    m_menuBack->setEnabled(false);
    m_mnuHelp->setEnabled(false);
    // While this is set, cmdBackClick and backToEditMenu return without doing anything, so the
    // screen can't be left halfway through drawing.
    m_jumping = true;
    int year = 0, month = 0;
    monthsOfPosition(position, platform::now().date().year(), year, month);
    psbShowMonths(year, month);
    m_picJump->hide();
    m_jumping = false;
    m_menuBack->setEnabled(true);
    m_mnuHelp->setEnabled(true);
}

void frmSchedule::jumpDragged(int position)
{
    const int year = platform::now().date().year() + (position - 1) / 12;
    m_picJump->setText(QStringLiteral("%1/%2").arg(year).arg((position - 1) % 12 + 1, 2, 10, QLatin1Char('0')));
    // Follows the slider thumb: position 1 puts the label 18 pixels below the top of the bar, and
    // position 60 adds the full height less 54. With the bar at y 10 and 484 high, the label runs
    // from 28 to 458.
    const int top = m_vscJump->y() + 18 + (m_vscJump->height() - 54) * (position - 1) / 59;
    m_picJump->move(m_vscJump->x() - m_picJump->width() + 9, top);
    m_picJump->raise();
    m_picJump->show();
}

void frmSchedule::psbShowMonths(int year, int month)
{
    setLoadMessage(QStringLiteral("スケジュール表示中"));
    for (int i = 0; i < 4; ++i) {
        // Carries over the year end: from November, i = 2 gives (11 - 1 + 2) / 12 = 1, the next
        // year, and month 12 % 12 + 1 = 1.
        const int y = year + (month - 1 + i) / 12;
        const int m = (month - 1 + i) % 12 + 1;
        m_fraMonth[i]->setTitle(gfnsToFullWidth(QStringLiteral("%1年 %2月").arg(y).arg(m)));
        MonthGrid *g = m_sstMonth[i];
        g->setRedraw(false);
        g->setMonth(y, m);
        g->clearTexts();
        g->setAllBackColor(kWhite);
        // Resets the text colour of all twelve rows. psbShowScheduleData turns holidays red but
        // never back, so without this the red would stay in the cell when another month is shown.
        for (int r = 1; r <= 12; ++r)
            for (int c = 1; c <= 7; ++c)
                g->setCellForeColor(r, c, kBlack);
        const int w1 = g->firstWeekday();
        for (int d = 1; d <= gfniGetDaysInMonth(m, y); ++d) {
            const int wd = weekdayOf(y, m, d);
            // A week takes two grid rows: the day number in the odd one, the schedule mark in the
            // even one below. gfniGetCalendarRow gives the mark row, hence the - 1. In a month
            // that starts in column 3, day 10 falls in week 2, column 5, with its number in row 3
            // and its mark in row 4.
            const int row = gfniGetCalendarRow(d, w1, wd) - 1;
            g->setText(row, wd, QString::number(d));
            // Column 7 is Saturday and column 1 is Sunday.
            if (wd == 7)
                g->setCellForeColor(row, wd, kBlue);
            else if (wd == 1)
                g->setCellForeColor(row, wd, kRed);
        }
        g->setRedraw(true);
    }
    psbShowScheduleData();
}

// Redraws colours, marks and names of the months already set in the grids and leaves the day
// numbers alone. It is therefore enough after a change of entries, while a change of month needs
// psbShowMonths.
void frmSchedule::psbShowScheduleData()
{
    psbSetCalendarEnabled(false);
    setLoadMessage(QStringLiteral("スケジュール表示中"));
    ScheduleSource source;
    if (!source.open(*m_db))
        qCWarning(lcCalendar) << "schedule tables not readable:" << m_db->lastError();
    for (int i = 0; i < 4; ++i) {
        MonthGrid *g = m_sstMonth[i];
        g->setRedraw(false);
        g->setAllBackColor(kWhite);
        QVector<std::uint8_t> codes;
        source.getScheduleData(g->year(), g->month(), codes, m_dayNames[i]);
        const int w1 = g->firstWeekday();
        // codes is indexed by the day itself; element 0 is skipped.
        for (int d = 1; d < codes.size(); ++d) {
            const int wd = weekdayOf(g->year(), g->month(), d);
            const int row = gfniGetCalendarRow(d, w1, wd);
            g->setCellBackColor(row, wd, modeQColor(gfnlGetDayColor(codes.at(d))));
            g->setText(row, wd, gfnsGetPatternMark(codes.at(d), 1));
            // The row above the mark holds the day number. This red replaces the blue of a
            // Saturday holiday.
            if (codes.at(d) & DAYCODE_HOLIDAY)
                g->setCellForeColor(row - 1, wd, kRed);
        }
        g->setRedraw(true);
        // Forgets the hovered day, so that the next mouse move sets a tooltip from the new names
        // even over the same cell.
        m_hoveredDay[i] = 0;
    }
    source.close();
    if (!m_loading)
        m_picLoadMessage->hide();
    psbSetCalendarEnabled(true);
}

void frmSchedule::gsbFillPatternList()
{
    SpreadGrid *g = m_sstDayPattern;
    g->setRedraw(false);
    g->setAllBackColor(kListGrey);
    for (int r = 1; r <= 23; ++r)
        g->setText(r, 2, QString());
    const QVector<DayPatternState> rows = readDayPatternList(*m_db);
    for (int r = 1; r <= 23 && r <= rows.size(); ++r) {
        // List row r shows element r - 1. The rows must arrive in the order of patternOfRow, since
        // psbAskEditPattern looks up the property of row n - 7.
        const DayPatternState &row = rows.at(r - 1);
        const int no = row.no;
        if (no != 0)
            g->setText(r, 2, row.comment.left(20).leftJustified(20));
        const bool steps = row.hasSteps;
        // Remembers for each row whether its schedule has steps; psbAskEditPattern reads it
        // instead of querying the database.
        g->setProperty(qPrintable(QStringLiteral("steps%1").arg(r)), no >= PAT_SPECIFIC_FIRST && steps);
        if (no >= PAT_SPECIFIC_FIRST && steps)
            g->setCellBackColor(r, 1, kListGreen);
        // Comes after the green, so a schedule with both steps and an error shows red.
        if (row.error)
            g->setCellBackColor(r, 1, kListRed);
    }
    g->setRedraw(true);
}

void frmSchedule::psbRestorePatternRow() { m_sstDayPattern->setTopRow(m_listTopRow); }

// Switches between assigning and deleting, and clears selections in all four grids. In delete mode
// m_patternNo becomes PAT_DELETE whatever the list row; in assign mode it is taken from the active
// row.
void frmSchedule::chooseMode(int m)
{
    m_editMode = m;
    m_optMode[m]->setChecked(true);
    const int n = m == 1 ? patternOfRow(m_sstDayPattern->activeRow()) : PAT_DELETE;
    for (MonthGrid *g : m_sstMonth) {
        g->viewport()->setCursor(m == 1 ? Qt::PointingHandCursor : Qt::CrossCursor);
        g->setEnabled(true);
        g->clearSelection();
    }
    m_fraPattern->setEnabled(true);
    setPatternNo(n);
}

void frmSchedule::setPatternNo(int n)
{
    m_patternNo = n;
    m_lblPatternNo->setText(QString::number(n));
    // PAT_DELETE lies above the range, so the chart keeps the steps drawn last.
    if (n <= PAT_SPECIFIC_LAST)
        m_chart->setSteps(readDaySteps(*m_db, n));
}

// The row's number is set first, so the chart shows its steps even in delete mode. After a mouse
// click chooseMode then sets the number that fits the mode, which is PAT_DELETE again when
// deleting.
void frmSchedule::listReleased(bool byMouse)
{
    setPatternNo(patternOfRow(m_sstDayPattern->activeRow()));
    if (byMouse)
        chooseMode(m_editMode);
}

// Offers to open the editor when a schedule that was just assigned has no steps yet. Stop,
// PAT_DELETE and numbers outside the list are ignored: n = 9 looks at row 2 and n = 30 at row 23.
void frmSchedule::psbAskEditPattern(int n)
{
    if (n == 0 || n == PAT_DELETE || n - 7 < 1 || n - 7 > 23)
        return;
    if (m_sstDayPattern->property(qPrintable(QStringLiteral("steps%1").arg(n - 7))).toBool())
        return;
    // 6 is the message box result for Yes.
    if (gfniShowMsg(gfnsGetPatternName(n) + QStringLiteral("は内容が登録されていません。今すぐ登録しますか？"), mb::YesNo | mb::Exclamation) != 6)
        return;
    if (m_sstDayPattern->activeRow() <= 1) {
        QApplication::beep();
        return;
    }
    openEditor(patternOfRow(m_sstDayPattern->activeRow()));
}

void frmSchedule::openEditor(int pattern)
{
    // Saved before the change of screen, while the scroll bar and the list still hold the place to
    // return to.
    handover() = Handover{true, m_vscJump->value(), m_sstDayPattern->activeRow(), m_listTopRow};
    // Tells gridReleased, which may be further up the call stack through psbAskEditPattern, not to
    // refresh this screen any more.
    m_leaving = true;
    screens::ScreenArgs args = screenArgs().passedOn();
    args.patternNo = pattern;
    if (auto *frame = screens::screenFrame())
        frame->changeForm(QStringLiteral("frmPattern"), this, args);
}

void frmSchedule::gridPressed(int g, Qt::MouseButton button)
{
    if (button == Qt::LeftButton)
        m_pressedGrid = g;
}

// Shows the schedule name of the day under the mouse. m_hoveredDay holds the last day for each
// grid, so moves within one day do nothing; 0 means no day.
void frmSchedule::gridMoved(int g, const QPoint &pos)
{
    MonthGrid *grid = m_sstMonth[g];
    int week = 0, col = 0;
    if (!grid->cellAt(pos, week, col)) {
        grid->setToolTip(QString());
        m_hoveredDay[g] = 0;
        return;
    }
    const int day = psbCellToDay(week, grid->firstWeekday(), col);
    if (day == m_hoveredDay[g])
        return;
    grid->setToolTip(QString());
    // psbCellToDay can return days outside the month for the blank cells, so both the date and the
    // index are checked before the name is read.
    if (QDate(grid->year(), grid->month(), day).isValid() && day >= 1 && day < m_dayNames[g].size())
        grid->setToolTip(m_dayNames[g].at(day));
    m_hoveredDay[g] = day;
}

// Redraws the cells of one block. The codes are read for the whole month, but the cells outside
// the block stay untouched, which spares the full redraw of four months.
void frmSchedule::renewBlock(int g, const CalendarBlock &block, bool withNames)
{
    MonthGrid *grid = m_sstMonth[g];
    ScheduleSource source;
    source.open(*m_db);
    QVector<std::uint8_t> codes;
    QStringList names;
    source.getScheduleData(block.Year, block.Month, codes, names);
    source.close();
    grid->setRedraw(false);
    const int w1 = grid->firstWeekday();
    for (int week = block.WeekFrom; week <= block.WeekTo; ++week)
        for (int col = block.WeekdayFrom; col <= block.WeekdayTo; ++col) {
            const int d = psbCellToDay(week, w1, col);
            // A block may cover blank cells. In a month that starts in column 3, week 1, column 1
            // gives day -1, which is skipped.
            if (d < 1 || d >= codes.size())
                continue;
            grid->setCellBackColor(2 * week, col, modeQColor(gfnlGetDayColor(codes.at(d))));
            grid->setText(2 * week, col, gfnsGetPatternMark(codes.at(d), 1));
            if (withNames && d < m_dayNames[g].size())
                m_dayNames[g][d] = names.value(d);
        }
    grid->setRedraw(true);
}

// Handles the end of a click or drag. The left button applies the current mode to the selected
// block; the right button opens the rule menu for the clicked day. Both end in the same refresh of
// bookkeeping, list and mode.
void frmSchedule::gridReleased(int g, Qt::MouseButton button, const QPoint &pos)
{
    // The message boxes and the menu below run their own event loops, so another release can
    // arrive before this one is done; it is dropped. When the screen is being left the guard stays
    // set, and later releases are dropped too.
    if (m_releaseGuard)
        return;
    m_releaseGuard = true;
    MonthGrid *grid = m_sstMonth[g];
    CalendarBlock block;
    block.Year = grid->year();
    block.Month = grid->month();
    block.PatternNo = m_patternNo;
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    const bool selected = grid->selectedBlock(r1, r2, c1, c2);
    if (selected) {
        // Converts grid rows to weeks: rows 3 and 4 both give 2, so it doesn't matter whether the
        // selection starts or ends on the number row or the mark row.
        block.WeekFrom = (r1 + 1) / 2;
        block.WeekTo = (r2 + 1) / 2;
        block.WeekdayFrom = c1;
        block.WeekdayTo = c2;
    }
    QDate clicked;
    int week = 0, col = 0;
    // A cell outside the month yields an invalid date, and the right button then opens no menu.
    if (pos.x() >= 0 && grid->cellAt(pos, week, col))
        clicked = QDate(grid->year(), grid->month(), std::max(0, psbCellToDay(week, grid->firstWeekday(), col)));

    if (button == Qt::LeftButton) {
        if (m_popupFlag) {
            // This release ends the click that closed a pop-up.
            m_popupFlag = false;
        } else if (selected) {
            bool changed = false;
            if (m_editMode == 1) {
                m_savedMode = 1;
                changed = pfnfSetBlockDays(*m_db, block);
            } else {
                m_savedMode = 0;
                block.PatternNo = PAT_DELETE;
                changed = pfnfDelBlockDays(*m_db, block);
            }
            if (changed) {
                psbSetCalendarEnabled(false);
                renewBlock(g, block, m_editMode == 0);
                if (m_editMode == 1)
                    psbAskEditPattern(block.PatternNo);
                psbSetCalendarEnabled(true);
            }
        }
    } else if (button == Qt::RightButton && clicked.isValid()) {
        const bool deleting = m_editMode == 0;
        // The item that deletes all specific-day entries appears in delete mode only.
        m_mnuPopUpSplit0->setVisible(deleting);
        m_mnuPopUpAllYear->setVisible(deleting);
        m_savedMode = m_editMode;
        for (int i = 0; i < 4; ++i)
            m_mnuPopUpMenu[i]->setText(gfnsGetRuleDateText(i, clicked));
        grid->setActiveCell(2 * week - 1, col);
        // Set before the menu opens. The branches for a chosen item clear it; when the menu is
        // closed without a choice it stays set, and the next left release is taken as the closing
        // click and changes nothing.
        m_popupFlag = true;
        QAction *chosen = popupChooser() ? popupChooser()(*m_mnuPopUp, QCursor::pos()) : m_mnuPopUp->exec(QCursor::pos());
        for (int i = 0; i < 4; ++i)
            if (chosen && chosen == m_mnuPopUpMenu[i])
                popupItem(i, clicked);
        if (chosen && chosen == m_mnuPopUpAllYear) {
            if (pfnfDelAllYearDays(*m_db))
                psbShowScheduleData();
            m_popupFlag = false;
        } else if (chosen && chosen == m_mnuPopUpCancel) {
            m_popupFlag = false;
        }
    }
    // The editor may have been opened above. The refresh below must not run on a screen that is
    // being replaced.
    if (m_leaving)
        return;
    grid->clearSelection();
    grid->setToolTip(QString());
    bookkeeping();
    gsbFillPatternList();
    psbRestorePatternRow();
    chooseMode(m_savedMode);
    m_releaseGuard = false;
}

// Carries out one of the four rules for the clicked date. The single date goes through the same
// block functions as a drag; the other rules go to frmYear, which gets the rule and the date as
// text.
void frmSchedule::popupItem(int rule, const QDate &date)
{
    psbSetCalendarEnabled(false);
    setLoadMessage(QStringLiteral("スケジュール検索中"));
    const int n = m_editMode == 1 ? m_patternNo : PAT_DELETE;
    bool changed = false;
    if (rule == RULE_THIS_DATE) {
        const int w1 = weekdayOf(date.year(), date.month(), 1);
        const int wd = weekdayOf(date.year(), date.month(), date.day());
        const int week = psbDayToWeekRow(date.day(), w1, wd);
        // A block of one cell: week and weekday each run from and to the same value.
        const CalendarBlock block{date.year(), date.month(), week, week, wd, wd, n, QString()};
        changed = n == PAT_DELETE ? pfnfDelBlockDays(*m_db, block) : pfnfSetBlockDays(*m_db, block);
    } else {
        changed = frmYear::mfnfShowForm(*m_db, n, rule, date.toString(QStringLiteral("yyyy年MM月dd日")), this,
                                        [this] { m_picLoadMessage->hide(); });
    }
    if (changed) {
        // A rule can touch days in several of the months shown, so all four are redrawn, not just
        // one block.
        psbShowScheduleData();
        psbAskEditPattern(n);
    }
    m_savedMode = m_editMode;
    m_picLoadMessage->hide();
    psbSetCalendarEnabled(true);
    m_popupFlag = false;
}

void frmSchedule::cmdEditClick()
{
    const int row = m_sstDayPattern->activeRow();
    if (row <= 1) {
        QApplication::beep();
        return;
    }
    openEditor(patternOfRow(row));
}

void frmSchedule::cmdYearClick()
{
    const int n = patternOfRow(m_sstDayPattern->activeRow());
    setLoadMessage(QStringLiteral("スケジュール検索中"));
    psbSetCalendarEnabled(false);
    // Rule -1 with an empty date opens the form without a date rule. The callback takes the load
    // message away, as in popupItem.
    if (frmYear::mfnfShowForm(*m_db, n, -1, QString(), this, [this] { m_picLoadMessage->hide(); })) {
        bookkeeping();
        gsbFillPatternList();
        jumpChanged(m_vscJump->value());
    }
    m_picLoadMessage->hide();
    psbSetCalendarEnabled(true);
}

void frmSchedule::cmdPrintClick()
{
    print::PrintDialogOptions options;
    options.marginLeft = options.marginTop = options.marginRight = options.marginBottom = 15;
    options.orientation = print::ORIENT_LANDSCAPE;
    options.yearRange = true;
    options.marginEnabled = true;
    print::Printer printer;
    // Checked before the dialog, which needs the printer. The same message 201 also reports a
    // printout that fails later.
    if (!printer.valid()) {
        gfniMsgBox(201);
        return;
    }
    print::PrintDialogResult chosen;
    if (!gfniShowPrintDialog(printer.printer(), options, chosen, this))
        return;
    // Prints the clock's year alone unless the dialog returned a range; a reversed range is
    // refused before any printing starts.
    int first = platform::now().date().year(), last = first;
    if (chosen.rangeMode == 1) {
        first = chosen.yearFrom;
        last = chosen.yearTo;
        if (last < first) {
            gfniShowMsg(QStringLiteral("開始年は終了年以下にしてください。"), mb::Exclamation);
            return;
        }
    }
    printer.setDocName(QStringLiteral("RUD-9286データ入力ソフト"));
    printer.setFullPage(true);
    printer.device().setPageSize(QPageSize(QPageSize::A4));
    printer.device().setPageOrientation(QPageLayout::Landscape);
    print::PainterSurface surface(printer.device(), print::physicalOffsetX(printer.printer()), print::physicalOffsetY(printer.printer()));
    const platform::Status status =
        gsbPrintSpecificDays(*m_db, surface, first, last, 0, chosen.marginLeft, chosen.marginTop, chosen.marginRight, chosen.marginBottom);
    if (!status) {
        qCWarning(lcCalendar) << "calendar printout ended:" << status.error().code << status.error().detail;
        gfniMsgBox(201);
    }
}

void frmSchedule::cmdBackClick()
{
    if (m_jumping || screens::gfnfScreenSwitching())
        return;
    m_leaving = true;
    gsbChangeScheduleForm(SCHEDKIND_HOLIDAY);
}

// Undoes what afterShow did to the frame: it hides the selection panel and sets its option back to
// 0 before the edit menu takes over.
void frmSchedule::backToEditMenu()
{
    if (m_jumping || screens::gfnfScreenSwitching())
        return;
    m_leaving = true;
    if (auto *frame = screens::screenFrame()) {
        frame->picSelectPattern()->hide();
        frame->optSelectPattern(0)->setChecked(true);
    }
    screens::gfnfBackToEditMenu(this);
}

// Must run before the frame is asked for "frmSchedule" by name. The factory builds a new screen on
// each call, and frmPattern receives the holiday editor as a callback.
void registerCalendarScreens()
{
    screens::ScreenRegistry::add(QStringLiteral("frmSchedule"), [] { return new frmSchedule; });
    frmPattern::setHolidayEditor([](platform::Database &db, QWidget *parent) { frmSyukujitu::showModal(db, parent); });
}
