/*
 * Shows specific-day entries in a sortable list, either all of them or those affected by a date
 * rule, and in the second case asks whether to overwrite or delete them. mfnfShowForm is the way
 * in: the sign of iMode picks the case, the entries are loaded through the database,
 * psbShowYearList copies them into the grid, and the modal loop runs. The answer travels back in
 * m_fResult, which the handlers set before the dialog closes. Sorting reads the prepared rows
 * again in another order and does not repeat the loading.
 */
#include "editors/calendar/frmYear.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlMessage.h"
#include "editors/calendar/CalendarTexts.h"
#include "editors/calendar/CalendarWidgets.h"
#include "editors/calendar/YearShow.h"
#include "editors/calendar/YearStore.h"
#include "model/ScheduleTexts.h"
#include "editors/daypattern/TimeChart.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "platform/WindowOwner.h"
#include "print/ui/mdlPrintDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace mb = platform::msgbox;

using common_ui::SpreadGrid;
using calendar_ui::button;
using calendar_ui::colourLabel;
using calendar_ui::label;

namespace {




const char *const kShortWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};

} // namespace

void frmYear::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}

frmYear::frmYear(platform::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmYear"));
    build();
}

// mfnfShowForm holds the dialog as a local object, so the work table is dropped on every way out
// of it, early returns included.
frmYear::~frmYear() { m_db.dropTable(QStringLiteral("tblYearShow")); }

void frmYear::build()
{
    setWindowTitle(QStringLiteral("特定日スケジュールの一覧"));
    m_sstYear = new SpreadGrid(this);
    m_sstYear->setObjectName(QStringLiteral("sstYear"));
    m_sstYear->setGeometry(8, 8, 330, 420);
    // 30 rows are the minimum; psbShowYearList adds more when the entries need them.
    m_sstYear->setMaxRows(30);
    m_sstYear->setMaxCols(5);
    static const char *const heads[] = {"年", "月", "日", "曜日", "ｽｹｼﾞｭｰﾙ"};
    static const int widths[] = {62, 40, 40, 40, 62};
    m_sstYear->setColWidthPixels(0, 34);
    m_sstYear->setRowHeightPoints(12);
    for (int c = 1; c <= 5; ++c) {
        m_sstYear->setText(0, c, QString::fromUtf8(heads[c - 1]));
        m_sstYear->setColWidthPixels(c, widths[c - 1]);
        m_sstYear->setColAlignment(c, c <= 3 ? (Qt::AlignRight | Qt::AlignVCenter) : Qt::AlignCenter);
    }
    m_sstYear->setReadOnly(true);
    // Clicks on ordinary cells arrive here as well; headerClicked lets only row 0 through.
    connect(m_sstYear, &SpreadGrid::cellClicked, this, &frmYear::headerClicked);
    // Mouse events of the grid go to its viewport, so the filter has to sit there and not on the
    // grid.
    m_sstYear->viewport()->installEventFilter(this);
    label(this, "lblHint", QStringLiteral("※タイトル行をクリックすると、その項目で並び替えが出来ます。"), QRect(8, 432, 420, 18));
    m_cmdResetSort = button(this, "cmdResetSort", QStringLiteral("並び替えの解除"), QStringLiteral("並び替えた特定日を元に戻します。"),
                            QRect(228, 454, 110, 26));
    // Has the same effect as a click on the corner of the header row.
    connect(m_cmdResetSort, &QPushButton::clicked, this, [this] { headerClicked(0, 0); });

    m_fraSet = new QGroupBox(QStringLiteral("登録内容"), this);
    m_fraSet->setObjectName(QStringLiteral("fraSet"));
    m_fraSet->setGeometry(350, 8, 392, 200);
    label(m_fraSet, "lblDate", QStringLiteral("日付"), QRect(10, 26, 80, 20));
    m_lblSet = label(m_fraSet, "lblSet", QString(), QRect(100, 26, 280, 20));
    m_lblTitleSchedule = label(m_fraSet, "lblTitleSchedule", QStringLiteral("スケジュール"), QRect(10, 56, 80, 20));
    m_lblPattern = label(m_fraSet, "lblPattern", QString(), QRect(100, 56, 100, 20));
    m_lblMessage = label(m_fraSet, "lblMessage", QString(), QRect(10, 100, 370, 20));
    m_cmdYes = button(m_fraSet, "cmdYes", QStringLiteral("はい"), QString(), QRect(80, 140, 100, 30));
    m_cmdNo = button(m_fraSet, "cmdNo", QStringLiteral("いいえ"), QString(), QRect(210, 140, 100, 30));
    connect(m_cmdYes, &QPushButton::clicked, this, &frmYear::cmdYesClick);
    // A refusal clears the result before closing. The back button just closes, so a result already
    // set by deleteAll is still reported to the caller.
    connect(m_cmdNo, &QPushButton::clicked, this, [this] {
        m_fResult = false;
        close();
    });

    m_fraSchedule = new QGroupBox(QStringLiteral("表示項目"), this);
    m_fraSchedule->setObjectName(QStringLiteral("fraSchedule"));
    m_fraSchedule->setGeometry(350, 216, 392, 60);
    // Holds pairs of object name and caption, read at 2 * k and 2 * k + 1. The colour codes below
    // have the form schedule * 32 + pattern, as in psbShowYearList, so 0, 32 and 96 are pattern 0
    // of schedules 0, 1 and 3, and the legend matches the list's colours.
    static const char *const legend[] = {"lblWeek", "曜日スケジュール", "lblSyukujitu", "祝日スケジュール", "lblYear", "特定日スケジュール"};
    for (int k = 0; k < 3; ++k) {
        QLabel *l = label(m_fraSchedule, legend[2 * k], QString::fromUtf8(legend[2 * k + 1]), QRect(10 + 126 * k, 26, 120, 22));
        static const int codes[] = {0, 32, 96};
        colourLabel(l, gfnlGetDayColor(codes[k]));
        l->setAlignment(Qt::AlignCenter);
    }

    m_cmdDelete = button(this, "cmdDelete", QStringLiteral("すべて削除"), QStringLiteral("カレンダーに割り付けられている特定日をすべて削除します。"),
                         QRect(8, 488, 100, 30));
    m_cmdHelp = button(this, "cmdHelp", QStringLiteral("ヘルプ"), QStringLiteral("ヘルプファイルを表示します。"), QRect(114, 488, 70, 30));
    m_cmdPrint = button(this, "cmdPrint", QStringLiteral("印刷"), QStringLiteral("特定日スケジュール登録一覧表を印刷します。"), QRect(190, 488, 70, 30));
    m_cmdBack = button(this, "cmdBack", QStringLiteral("戻る"), QStringLiteral("特定日スケジュールの登録に戻ります。"), QRect(266, 488, 72, 30));
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmYear::cmdDeleteClick);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmYear::psbPrintYearList);
    connect(m_cmdBack, &QPushButton::clicked, this, &QDialog::close);

    // Invisible text copies of the call's arguments; cmdYesClick works with the members and not
    // with these labels.
    m_lblMode = label(this, "lblMode", QString(), QRect(0, 0, 1, 1));
    m_lblDay = label(this, "lblDay", QString(), QRect(0, 0, 1, 1));
    m_lblPatternNo = label(this, "lblPatternNo", QString(), QRect(0, 0, 1, 1));
    for (QLabel *l : {m_lblMode, m_lblDay, m_lblPatternNo})
        l->hide();
    setFixedSize(751, 526);
}

// A negative iMode lists all entries; any other value is a date rule to be applied to sDate with
// iPattern. listReady, if given, is called exactly once on every path, after the loading and
// before any message or the modal loop, so the caller can end its waiting display in time. The
// result is false when nothing was there to show or the loading failed.
bool frmYear::mfnfShowForm(platform::Database &db, int iPattern, int iMode, const QString &sDate, QWidget *parent,
                           const std::function<void()> &listReady)
{
    frmYear dlg(db, parent);
    dlg.psbSetListEnabled(false);
    dlg.m_mode = iMode;
    dlg.m_pattern = iPattern;
    dlg.m_date = sDate;
    dlg.m_lblMode->setText(QString::number(iMode));
    dlg.m_lblDay->setText(sDate);
    dlg.m_lblPatternNo->setText(QString::number(iPattern));
    dlg.m_lblPattern->setText(gfnsGetPatternMark(iPattern, 0));
    if (iMode < 0) {
        const int listed = pfniLoadYearList(db);
        if (listed <= 0) {
            if (listReady)
                listReady();
            // Zero means there are no entries and is told to the user; a negative count is a
            // failure and gets no message here.
            if (listed == 0)
                gfniMsgBox(120);
            return false;
        }
        dlg.psbShowYearList(-1, false);
        if (listReady)
            listReady();
        dlg.m_fraSet->hide();
        dlg.m_fraSchedule->hide();
        dlg.m_cmdDelete->show();
        // With both groups on the right hidden, the window shrinks to the list. The back button
        // ends at 266 + 72 - 1 = 337, and 337 + 17 gives a width of 354.
        dlg.setFixedSize(dlg.m_cmdBack->geometry().right() + 17, dlg.height());
        dlg.setWindowTitle(QStringLiteral("特定日スケジュールの一覧"));
    } else {
        const int entries = pfniLoadRuleDates(db, iMode, sDate, iPattern);
        if (entries < 0) {
            if (listReady)
                listReady();
            return false;
        }
        dlg.psbShowYearList(-1, false);
        if (listReady)
            listReady();
        // A deletion that would hit nothing ends here. A registration goes on with an empty list,
        // because it can still add entries.
        if (iPattern == PAT_DELETE && entries == 0) {
            gfniMsgBox(117);
            return false;
        }
        dlg.m_lblSet->setText(gfnsGetRuleDateText(iMode, sDate));
        if (iPattern != PAT_DELETE) {
            dlg.setWindowTitle(QStringLiteral("特定日スケジュールの登録"));
            dlg.m_lblMessage->setText(QStringLiteral("これらの登録に上書きしますか？"));
            dlg.m_fraSet->setTitle(QStringLiteral("登録内容"));
        } else {
            dlg.setWindowTitle(QStringLiteral("特定日スケジュールの削除"));
            dlg.m_lblMessage->setText(QStringLiteral("これらの登録を削除しますか？"));
            dlg.m_fraSet->setTitle(QStringLiteral("削除内容"));
            // A deletion assigns no schedule, so the pattern and its caption are left out.
            dlg.m_lblPattern->hide();
            dlg.m_lblTitleSchedule->hide();
        }
        dlg.m_cmdDelete->hide();
        QApplication::beep();
    }
    dlg.psbSetListEnabled(true);
    dlg.exec();
    QCoreApplication::processEvents();
    return dlg.m_fResult;
}

// Fills the grid with the prepared rows. A negative iSortCol is used after a fresh load, 0 asks
// for the unsorted list, and a positive value is the grid column to sort by.
void frmYear::psbShowYearList(int iSortCol, bool descending)
{
    const QVector<YearShowRow> rows = readYearShow(m_db, iSortCol, descending);
    m_sstYear->setRedraw(false);
    // Sorting returns the same entries in another order, so the grid only has to grow after a
    // load. It never shrinks; the surplus rows are left blank, and psbPrintYearList relies on that
    // to find the end.
    if (iSortCol < 0 && m_sstYear->maxRows() < rows.size())
        m_sstYear->setMaxRows(int(rows.size()));
    m_sstYear->clearTexts();
    m_sstYear->setAllBackColor(Qt::white);
    for (int r = 0; r < rows.size(); ++r) {
        const YearShowRow &y = rows.at(r);
        // Packs schedule and pattern into one number for the mark and the colour: schedule 3 with
        // pattern 5 gives 3 * 32 + 5 = 101.
        const int code = y.schedule * 32 + y.pattern;
        m_sstYear->setText(r + 1, 1, gfnsToFullWidth(QString::number(y.year)));
        m_sstYear->setText(r + 1, 2, gfnsToFullWidth(QString::number(y.month)));
        m_sstYear->setText(r + 1, 3, gfnsToFullWidth(QString::number(y.day)));
        // The stored weekday counts from Sunday as 1, the table from 0: 1 becomes 7 % 7 = 0,
        // Sunday, and 7 becomes 13 % 7 = 6, Saturday. A 0 would also give Saturday and stays
        // within the table.
        m_sstYear->setText(r + 1, 4, QString::fromUtf8(kShortWeekdays[(y.week + 6) % 7]));
        m_sstYear->setText(r + 1, 5, gfnsGetPatternMark(code, 1));
        m_sstYear->setCellBackColor(r + 1, 5, modeQColor(gfnlGetDayColor(code)));
    }
    m_sstYear->setRedraw(true);
}

// Locks or frees the list and its buttons around longer work, with a wait cursor pushed by false
// and one removed by true. Pending events are handled before the return, so handlers may run
// inside this call.
void frmYear::psbSetListEnabled(bool enabled)
{
    if (!enabled)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget *w : std::initializer_list<QWidget *>{m_sstYear, m_cmdBack, m_cmdYes, m_cmdNo, m_cmdHelp, m_cmdDelete, m_cmdResetSort})
        w->setEnabled(enabled);
    if (enabled && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

// m_miSortCol is the column last sorted upwards, or 0 when the next click on any column shall sort
// upwards. Repeated clicks on column 2 of an unsorted list give ascending, descending, ascending,
// because the descending step sets it back to 0.
void frmYear::headerClicked(int row, int col)
{
    if (row != 0)
        return;
    psbSetListEnabled(false);
    if (col == 0) {
        psbShowYearList(0, false);
        m_miSortCol = 0;
    } else if (col == m_miSortCol) {
        psbShowYearList(col, true);
        m_miSortCol = 0;
    } else {
        psbShowYearList(col, false);
        m_miSortCol = col;
    }
    psbSetListEnabled(true);
}

// Returns false only when the store reports a failure with a negative count; having had nothing to
// delete still counts as success. The list is reloaded and the result set only if entries were
// really removed.
bool frmYear::deleteAll()
{
    const int deleted = deleteAllYearDays(m_db);
    if (deleted > 0) {
        m_fResult = true;
        pfniLoadYearList(m_db);
        psbShowYearList(-1, false);
    }
    return deleted >= 0;
}

void frmYear::cmdDeleteClick()
{
    if (gfniMsgBox(6) != 6)
        return;
    psbSetListEnabled(false);
    if (deleteAll())
        gfDataChanged = true;
    psbSetListEnabled(true);
}

// Applies the rule the dialog was opened with and ends the modal loop. The separate failed flag is
// needed because the return value goes to the caller as the result, while the data is marked as
// changed whenever no failure was reported.
void frmYear::cmdYesClick()
{
    psbSetListEnabled(false);
    bool failed = false;
    m_fResult = pfnfApplyYearRule(m_db, m_mode, m_date, m_pattern, &failed);
    if (!failed)
        gfDataChanged = true;
    // Hidden before the events are handled, so that the screen behind can repaint before control
    // returns to the caller.
    hide();
    QCoreApplication::processEvents();
    done(QDialog::Accepted);
}

// Prints the list as it stands in the grid, so the current sort order carries over to the paper.
// Without a usable printer only a message appears, and cancelling the print dialog ends the
// method.
void frmYear::psbPrintYearList()
{
    print::Printer printer;
    if (!printer.valid()) {
        gfniMsgBox(201);
        return;
    }
    print::PrintDialogOptions options;
    options.marginEnabled = false;
    print::PrintDialogResult chosen;
    if (!gfniShowPrintDialog(printer.printer(), options, chosen, this))
        return;
    QVector<QStringList> rows;
    // The first row without a year ends the list: with 12 entries in the 30 rows, the loop stops
    // at row 13.
    for (int r = 1; r <= m_sstYear->maxRows() && !m_sstYear->text(r, 1).isEmpty(); ++r)
        rows << m_sstYear->rowTexts(r);
    printer.setDocName(QStringLiteral("RUD-9286データ入力ソフト"));
    print::GridPrintOptions o;
    o.margins = print::PrintMargin{720, 1000, 720, 1000};
    o.border = false;
    o.columnHeaders = false;
    // Printing errors end the list's printout silently.
    print::printGrid(printer.printer(), QString(), {}, rows, {10, 7, 7, 7, 7}, o);
}

void frmYear::keyPressEvent(QKeyEvent *event)
{
    // Swallowed so that Enter cannot click a default button and thereby answer the question or
    // delete entries; Escape and the other keys still reach QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

bool frmYear::eventFilter(QObject *watched, QEvent *event)
{
    // Shift+Ctrl with the right button over the list deletes every entry (list mode only).
    if (watched == m_sstYear->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        const Qt::KeyboardModifiers mods = me->modifiers();
        // The group with the question is hidden by mfnfShowForm only when all entries are listed,
        // so its state tells the two cases apart. The confirmation stands last in the condition
        // and appears only once the button, keys and mode all match; 6 is the answer Yes.
        if (me->button() == Qt::RightButton && (mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)
            && m_fraSet->isHidden() && gfniShowMsg(QStringLiteral("すべて削除しますか？"), mb::YesNo | mb::Exclamation) == 6)
            deleteAll();
    }
    // The event is passed on even after a deletion, so the grid still receives its mouse release.
    return QDialog::eventFilter(watched, event);
}
