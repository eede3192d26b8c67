/*
 * Keeps the holiday rules of the working database in a grid and lets the user change them one at a
 * time through the inputs beside it. Picking a row goes through setCurrentRow to loadRow, which
 * turns the row's hidden month and day code back into input states; registering goes the other
 * way, and the grid is changed only after the database has accepted the write. The day code also
 * says what kind of rule it is: 1 to 31 is a fixed date, two special codes are computed days, and
 * the rest combine a week number with a weekday. m_row ties the parts together, so the list must
 * be loaded before a row is made current.
 */
#include "editors/calendar/frmSyukujitu.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/UcNumeric.h"
#include "common/mdlMessage.h"
#include "editors/calendar/CalendarTexts.h"
#include "editors/calendar/CalendarWidgets.h"
#include "editors/calendar/HolidayStore.h"
#include "model/DayCalendar.h"
#include "platform/Database.h"
#include "platform/WindowOwner.h"
#include "print/mdlSpreadPrint.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/mdlPrintCheck.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using common_ui::SpreadGrid;
using calendar_ui::button;
using calendar_ui::label;

namespace {

constexpr int kRows = MAX_HOLIDAY_RULES;
// The month and day columns hold the raw numbers that every handler reads back, while the date
// column is only display text made from them. An empty month cell marks a free row, so a row must
// have all four cells filled or cleared together.
constexpr int COL_DATE = 1, COL_NAME = 2, COL_MONTH = 3, COL_DAY = 4;



// Strips only ordinary trailing spaces; leading spaces and full-width ones stay in the name.
QString trimRight(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

void frmSyukujitu::showModal(platform::Database &db, QWidget *parent)
{
    // The dialog lives on the stack and keeps only a reference to db, so the connection has to
    // stay open until exec returns.
    frmSyukujitu dlg(db, parent);
    dlg.exec();
}

void frmSyukujitu::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}

// The order matters: build creates the widgets, the list fills the grid, and only then can row 1
// be loaded from it. m_row starts at 0, so setCurrentRow(1) is not dropped as a repeat of the
// current row.
frmSyukujitu::frmSyukujitu(platform::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmSyukujitu"));
    build();
    m_cmdBack->setEnabled(false);
    psbLoadSyukujituList();
    setWindowTitle(QStringLiteral("祝日の編集"));
    setCurrentRow(1);
    // Overwriting the default list is offered in service mode only; reading it is open to
    // everybody.
    m_cmdSaveMaster->setVisible(gfServiceMode);
    m_cmdBack->setEnabled(true);
    m_txtComment->setFocus();
}

frmSyukujitu::~frmSyukujitu() = default;

void frmSyukujitu::build()
{
    m_sstSyukujitu = new SpreadGrid(this);
    m_sstSyukujitu->setObjectName(QStringLiteral("sstSyukujitu"));
    m_sstSyukujitu->setToolTip(QStringLiteral("編集する祝日を選択してください。"));
    m_sstSyukujitu->setGeometry(8, 8, 372, 420);
    m_sstSyukujitu->setMaxRows(kRows);
    m_sstSyukujitu->setMaxCols(4);
    m_sstSyukujitu->setText(0, COL_DATE, QStringLiteral("日付"));
    m_sstSyukujitu->setText(0, COL_NAME, QStringLiteral("祝日名"));
    m_sstSyukujitu->setText(0, COL_MONTH, QStringLiteral("月"));
    m_sstSyukujitu->setText(0, COL_DAY, QStringLiteral("日にち"));
    m_sstSyukujitu->setColHidden(COL_MONTH, true);
    m_sstSyukujitu->setColHidden(COL_DAY, true);
    m_sstSyukujitu->setColWidthPixels(0, 30);
    m_sstSyukujitu->setColWidthPixels(COL_DATE, 130);
    m_sstSyukujitu->setColWidthPixels(COL_NAME, 180);
    m_sstSyukujitu->setRowSelect(true);
    m_sstSyukujitu->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sstSyukujitu->setReadOnly(true);
    m_sstSyukujitu->setRowHeightPoints(11);
    // Mouse and keyboard both report on release, when the active row has settled. A click on the
    // row that is already current is ignored by setCurrentRow, so half-typed input survives it.
    connect(m_sstSyukujitu, &SpreadGrid::mouseReleased, this, [this](int, int) { setCurrentRow(m_sstSyukujitu->activeRow()); });
    connect(m_sstSyukujitu, &SpreadGrid::keyReleased, this, [this](int, Qt::KeyboardModifiers) { setCurrentRow(m_sstSyukujitu->activeRow()); });

    auto *fraSet = new QGroupBox(QStringLiteral("登録"), this);
    fraSet->setObjectName(QStringLiteral("fraSet"));
    fraSet->setGeometry(392, 8, 320, 200);
    label(fraSet, "lblComment", QStringLiteral("祝日名"), QRect(10, 26, 60, 22));
    m_txtComment = new QLineEdit(fraSet);
    m_txtComment->setObjectName(QStringLiteral("txtComment"));
    m_txtComment->setToolTip(QStringLiteral("祝日名を入力してください。"));
    m_txtComment->setGeometry(74, 26, 236, 24);
    // textEdited is raised by typing only, not by setText, so neither loadRow nor the shortening
    // inside nameEdited calls nameEdited again.
    connect(m_txtComment, &QLineEdit::textEdited, this, &frmSyukujitu::nameEdited);
    m_unmMonth = new UcNumeric(fraSet);
    m_unmMonth->setObjectName(QStringLiteral("unmMonth"));
    m_unmMonth->setGeometry(10, 62, 60, 24);
    m_unmMonth->setMin(1);
    m_unmMonth->setMax(12);
    m_unmMonth->setWrap(true);
    label(fraSet, "lblMonth", QStringLiteral("月"), QRect(74, 62, 20, 24));
    m_optSyukujitu[0] = new QRadioButton(QStringLiteral("固定日"), fraSet);
    m_optSyukujitu[1] = new QRadioButton(QStringLiteral("変動日"), fraSet);
    m_optSyukujitu[0]->setGeometry(100, 62, 80, 24);
    m_optSyukujitu[1]->setGeometry(100, 98, 80, 24);
    auto *kinds = new QButtonGroup(this);
    for (int k = 0; k < 2; ++k) {
        m_optSyukujitu[k]->setObjectName(QStringLiteral("optSyukujitu%1").arg(k));
        kinds->addButton(m_optSyukujitu[k]);
        // A switch between the two kinds toggles both buttons; reacting to the one turned on runs
        // kindChosen once per switch.
        connect(m_optSyukujitu[k], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                kindChosen();
        });
    }
    m_unmDay = new UcNumeric(fraSet);
    m_unmDay->setObjectName(QStringLiteral("unmDay"));
    m_unmDay->setGeometry(186, 62, 60, 24);
    m_unmDay->setMin(1);
    // 31 is just the starting limit; monthChanged fits it to the chosen month.
    m_unmDay->setMax(31);
    m_unmDay->setWrap(true);
    label(fraSet, "lblDay", QStringLiteral("日"), QRect(250, 62, 20, 24));
    m_cboWeekNo = new QComboBox(fraSet);
    m_cboWeekNo->setObjectName(QStringLiteral("cboWeekNo"));
    m_cboWeekNo->setToolTip(QStringLiteral("祝日の週を選択してください。"));
    m_cboWeekNo->addItems({QStringLiteral("第１"), QStringLiteral("第２"), QStringLiteral("第３"), QStringLiteral("第４"), QStringLiteral("第５")});
    m_cboWeekNo->setGeometry(186, 98, 60, 24);
    m_cboWeek = new QComboBox(fraSet);
    m_cboWeek->setObjectName(QStringLiteral("cboWeek"));
    m_cboWeek->setToolTip(QStringLiteral("祝日の曜日を選択してください。"));
    m_cboWeek->addItems({QStringLiteral("日曜日"), QStringLiteral("月曜日"), QStringLiteral("火曜日"), QStringLiteral("水曜日"), QStringLiteral("木曜日"),
                         QStringLiteral("金曜日"), QStringLiteral("土曜日")});
    m_cboWeek->setGeometry(250, 98, 64, 24);
    connect(m_unmMonth, &UcNumeric::Change, this, &frmSyukujitu::monthChanged);
    m_cmdSet = button(fraSet, "cmdSet", QStringLiteral("登録"), QStringLiteral("入力内容を登録します。"), QRect(100, 150, 100, 32));
    m_cmdDelete = button(fraSet, "cmdDelete", QStringLiteral("削除"), QStringLiteral("登録内容を削除します。"), QRect(210, 150, 100, 32));
    connect(m_cmdSet, &QPushButton::clicked, this, &frmSyukujitu::cmdSetClick);
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmSyukujitu::cmdDeleteClick);

    auto *hint = label(this, "lblHint",
                       QStringLiteral("※春分の日、秋分の日は年によって自動計算されますが実際\n　の日にちと異なる場合があります。\n"
                                      "※「国民の休日」とは、その前日及び翌日が祝日である日の\n　ことを言います。但し、その日が祝日のときを除きます。"),
                       QRect(392, 216, 330, 76));
    hint->setWordWrap(false);
    m_cmdReadMaster = button(this, "cmdReadMaster", QStringLiteral("既定値を読み込む"), QStringLiteral("既定値の祝日を読み込み現在の登録と置き換えます。"),
                             QRect(392, 300, 150, 32));
    m_cmdSaveMaster = button(this, "cmdSaveMaster", QStringLiteral("既定値として保存"),
                             QStringLiteral("現在の祝日を既定値として設定します。既定値に設定すると、以後の新規作成時に反映されます。"),
                             QRect(552, 300, 150, 32));
    m_cmdPrint = button(this, "cmdPrint", QStringLiteral("印刷"), QStringLiteral("この画面で登録されている内容を印刷します。"), QRect(392, 396, 100, 32));
    m_cmdHelp = button(this, "cmdHelp", QStringLiteral("ヘルプ"), QStringLiteral("ヘルプファイルを表示します。"), QRect(502, 396, 100, 32));
    m_cmdBack = button(this, "cmdBack", QStringLiteral("戻る"), QStringLiteral("祝日スケジュールの編集に戻ります。"), QRect(612, 396, 100, 32));
    connect(m_cmdReadMaster, &QPushButton::clicked, this, &frmSyukujitu::cmdReadMasterClick);
    connect(m_cmdSaveMaster, &QPushButton::clicked, this, &frmSyukujitu::cmdSaveMasterClick);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmSyukujitu::psbPrintSyukujitu);
    connect(m_cmdBack, &QPushButton::clicked, this, &QDialog::close);
    // Invisible text copy of the current row number, renewed by setCurrentRow.
    m_lblSyukujituNo = label(this, "lblSyukujituNo", QStringLiteral("1"), QRect(0, 0, 1, 1));
    m_lblSyukujituNo->hide();
    // The height follows the back button: its bottom is 396 + 32 - 1 = 427, and 427 + 9 = 436
    // leaves 8 pixels free below it.
    setFixedSize(720, m_cmdBack->geometry().bottom() + 9);
}

// Refills the grid from the database but leaves m_row and the inputs alone, so a caller has to
// make a row current afterwards.
void frmSyukujitu::psbLoadSyukujituList()
{
    psbSetFormEnabled(false);
    SpreadGrid *g = m_sstSyukujitu;
    g->setRedraw(false);
    g->clearTexts();
    g->setAllBackColor(Qt::white);
    int r = 0;
    for (const HolidayRule &h : readHolidayRules(m_db)) {
        // Rules beyond the grid's row count are not listed. Rows after the last rule stay empty
        // and serve as free rows for new entries.
        if (++r > kRows)
            break;
        g->setText(r, COL_DATE, gfnsGetSyukujituStr(h.month, h.day));
        g->setText(r, COL_NAME, h.name);
        g->setText(r, COL_MONTH, QString::number(h.month));
        g->setText(r, COL_DAY, QString::number(h.day));
    }
    g->setRedraw(true);
    psbSetFormEnabled(true);
}

// Ignores rows outside the grid and the row that is already current. A caller that needs the same
// row loaded again sets m_row to 0 first or calls loadRow directly.
void frmSyukujitu::setCurrentRow(int row)
{
    if (row < 1 || row > kRows || row == m_row)
        return;
    m_row = row;
    m_lblSyukujituNo->setText(QString::number(row));
    loadRow();
}

// Puts the current row into the inputs. The day code selects one of three states: fixed date,
// computed day with the date inputs locked and neither kind checked, or week number with weekday.
void frmSyukujitu::loadRow()
{
    m_sstSyukujitu->setActiveCell(m_row, COL_DATE);
    const QString monthText = m_sstSyukujitu->text(m_row, COL_MONTH);
    // A free row is offered as a fixed date on January 1.
    const int month = monthText.isEmpty() ? 1 : monthText.toInt();
    const int code = monthText.isEmpty() ? 1 : m_sstSyukujitu->text(m_row, COL_DAY).toInt();
    m_txtComment->setText(m_sstSyukujitu->text(m_row, COL_NAME));
    m_unmMonth->setEnabled(true);
    m_keptCode = 0;
    if (code >= 1 && code <= 31) {
        for (QRadioButton *o : m_optSyukujitu)
            o->setEnabled(true);
        m_optSyukujitu[0]->setChecked(true);
        // setChecked raises no signal when the button is already checked, so the enabled states
        // are set here explicitly.
        kindChosen();
        m_unmMonth->setValue(month);
        // Has to come before the day is set, because it changes the day's upper limit and puts the
        // day back to 1. For March 20 the box goes to 1 and then to 20; in the reverse order it
        // would end at 1.
        monthChanged();
        m_unmDay->setValue(code);
    } else if (code == HDAY_EQUINOX || code == HDAY_BETWEEN) {
        m_unmMonth->setEnabled(false);
        for (QRadioButton *o : m_optSyukujitu) {
            // The checked button of an exclusive set cannot simply be unchecked, so exclusivity is
            // lifted for a moment. The button group has its own exclusive setting, which is why
            // the same is done once more on the group below. cmdSetClick recognises a computed day
            // by neither button being checked.
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
            o->setEnabled(false);
        }
        if (auto *group = m_optSyukujitu[0]->group()) {
            group->setExclusive(false);
            m_optSyukujitu[0]->setChecked(false);
            m_optSyukujitu[1]->setChecked(false);
            group->setExclusive(true);
        }
        m_unmDay->setValue(1);
        m_unmDay->setEnabled(false);
        m_cboWeekNo->setEnabled(false);
        m_cboWeek->setEnabled(false);
        // An in-between day shows month 1 in the locked box, whatever month its rule is stored
        // with. The stored month goes to m_keptMonth so that registering a new name writes it back
        // unchanged.
        m_unmMonth->setValue(code == HDAY_BETWEEN ? 1 : month);
        m_keptMonth = month;
        if (code == HDAY_BETWEEN)
            m_keptCode = HDAY_BETWEEN;
    } else {
        for (QRadioButton *o : m_optSyukujitu)
            o->setEnabled(true);
        m_optSyukujitu[1]->setChecked(true);
        kindChosen();
        m_unmMonth->setValue(month);
        // The tens digit is the week number plus 3 and the units digit the weekday counted from
        // Sunday as 1. Code 52 gives 52 / 10 - 4 = 1, the second week, and 52 % 10 - 1 = 1,
        // Monday.
        m_cboWeekNo->setCurrentIndex(code / 10 - 4);
        m_cboWeek->setCurrentIndex(code % 10 - 1);
    }
    // These codes name no week, so the lists are preset to the first Monday in case the user
    // switches the kind.
    if (code < 41) {
        m_cboWeekNo->setCurrentIndex(0);
        m_cboWeek->setCurrentIndex(1);
    }
    // The in-between day is left out because its month box does not show the stored month, which
    // was kept above.
    if (code != HDAY_BETWEEN)
        m_keptMonth = m_unmMonth->Value();
}

// Opens either the day box or the two week lists, depending on the second button. The day goes
// back to 1 when the week form is chosen, so an earlier day does not linger in the locked box.
void frmSyukujitu::kindChosen()
{
    const bool nth = m_optSyukujitu[1]->isChecked();
    if (nth)
        m_unmDay->setValue(1);
    m_unmDay->setEnabled(!nth);
    m_cboWeekNo->setEnabled(nth);
    m_cboWeek->setEnabled(nth);
}

// Adapts the day limit to the month and always resets the day to 1. Code that sets both values
// must therefore set the month first.
void frmSyukujitu::monthChanged()
{
    m_unmDay->setMax(gfniGetDaysInMonth(m_unmMonth->Value(), 0));
    m_unmDay->setMin(1);
    m_unmDay->setValue(1);
}

// Limits the name to 20 as counted by gfniLenB, not by QString's character count. The excess is
// cut from the end, even when the typing was in the middle.
void frmSyukujitu::nameEdited()
{
    const QString text = m_txtComment->text();
    if (gfniLenB(text) <= 20)
        return;
    const int caret = m_txtComment->cursorPosition();
    QApplication::beep();
    m_txtComment->setText(gfnsLeftB(text, 20));
    // setText moves the caret to the end, so the old position is put back, held within the
    // shortened text.
    m_txtComment->setCursorPosition(std::min(caret, int(m_txtComment->text().size())));
}

// Writes the inputs as the rule of the current row and then moves on to the next row. The dialog
// is disabled meanwhile so that a second click cannot start another write, and the focus is set
// after enabling because a disabled input cannot take it.
void frmSyukujitu::cmdSetClick()
{
    setEnabled(false);
    const QString name = trimRight(m_txtComment->text());
    int month = m_unmMonth->Value();
    int code = 0;
    if (m_optSyukujitu[1]->isChecked()) {
        code = holidayWeekdayCode(m_cboWeekNo->currentIndex() + 1, m_cboWeek->currentIndex() + 1);
    } else if (!m_optSyukujitu[0]->isChecked()) {
        // loadRow stores only the in-between code in m_keptCode, so anything else in this state is
        // the equinox kind.
        code = m_keptCode == HDAY_BETWEEN ? HDAY_BETWEEN : HDAY_EQUINOX;
        month = m_keptMonth;
        if (code == HDAY_EQUINOX)
            m_unmMonth->setValue(month);
    } else {
        code = m_unmDay->Value();
    }
    const QString oldMonth = m_sstSyukujitu->text(m_row, COL_MONTH);
    const bool held = !oldMonth.isEmpty();
    // The month and code the row held before tell the store which rule is being replaced; a free
    // row passes 0 and 0.
    if (pfnfSetSyukujitu(m_db, held ? oldMonth.toInt() : 0, held ? m_sstSyukujitu->text(m_row, COL_DAY).toInt() : 0, name, month, code)) {
        int row = m_row;
        // A rule entered on a free row may have the date of a rule already listed. Then that row
        // takes the new name: with the date already in row 3 and the entry made on row 8, row 3 is
        // updated and row 8 stays free.
        if (!held) {
            const QString text = gfnsGetSyukujituStr(month, code);
            for (int r = 1; r <= kRows; ++r)
                if (m_sstSyukujitu->text(r, COL_DATE) == text) {
                    row = r;
                    break;
                }
        }
        m_sstSyukujitu->setText(row, COL_DATE, gfnsGetSyukujituStr(month, code));
        m_sstSyukujitu->setText(row, COL_NAME, name);
        m_sstSyukujitu->setText(row, COL_MONTH, QString::number(month));
        m_sstSyukujitu->setText(row, COL_DAY, QString::number(code));
        if (row < kRows) {
            // Clearing m_row forces the load. If the rule landed in row 7 while row 8 was current,
            // setCurrentRow(8) would otherwise be ignored and the inputs would keep the old entry.
            // After the last row the selection stays where it is.
            m_row = 0;
            setCurrentRow(row + 1);
        }
    }
    setEnabled(true);
    m_txtComment->setFocus();
}

// Does nothing to a free row apart from returning the focus. A deleted row is blanked in place and
// the rows below do not move up, so gaps can arise in the list.
void frmSyukujitu::cmdDeleteClick()
{
    const QString month = m_sstSyukujitu->text(m_row, COL_MONTH);
    if (!month.isEmpty() && pfnfDelSyukujitu(m_db, month.toInt(), m_sstSyukujitu->text(m_row, COL_DAY).toInt())) {
        for (int c = 1; c <= 4; ++c)
            m_sstSyukujitu->setText(m_row, c, QString());
        // The current row has not changed, so setCurrentRow would skip it; loadRow shows the
        // free-row defaults at once.
        loadRow();
    }
    m_txtComment->setFocus();
}

void frmSyukujitu::cmdReadMasterClick()
{
    if (gfniMsgBox(14) != 6)
        return;
    psbSetFormEnabled(false);
    if (!copyHolidayRulesFromTemplate(m_db, gsRegistDatPath))
        gsbShowStoreFailed(); // nothing was replaced
    // Reloaded after a failure too, so that the grid shows what the database really holds.
    psbLoadSyukujituList();
    // Makes sure row 1 is loaded again even if it was the current row, since its content may now
    // differ.
    m_row = 0;
    setCurrentRow(1);
    psbSetFormEnabled(true);
}

// The reverse of cmdReadMasterClick: the working rules go into the template. The working list
// stays as it is, so the grid needs no reload.
void frmSyukujitu::cmdSaveMasterClick()
{
    if (gfniMsgBox(15) != 6)
        return;
    psbSetFormEnabled(false);
    if (!copyHolidayRulesToTemplate(m_db, gsRegistDatPath))
        gsbShowStoreFailed(); // nothing was replaced
    psbSetFormEnabled(true);
}

void frmSyukujitu::psbPrintSyukujitu()
{
    print::PrintRequest request;
    request.dialog.orientation = print::ORIENT_PORTRAIT;
    request.dialog.marginEnabled = true;
    request.checkKind = 7;
    QVector<QStringList> rows;
    int last = 0;
    // Collects every row but remembers the last one with text, so gaps inside the list are printed
    // and only the empty tail is cut. With rows 1, 2 and 5 filled, last is 5 and five rows are
    // printed, two of them blank.
    for (int r = 1; r <= kRows; ++r) {
        rows << QStringList{m_sstSyukujitu->text(r, COL_DATE), m_sstSyukujitu->text(r, COL_NAME)};
        if (!rows.last().join(QString()).isEmpty())
            last = r;
    }
    rows.resize(last);
    // The rows are captured by value, so the print job works on its own copy and not on the grid.
    request.print = [rows](print::PrintSurface &target, const print::PrintDialogResult &chosen) -> platform::Status {
        print::GridPrintOptions o;
        o.margins = print::PrintMargin{qint16(chosen.marginLeft), qint16(chosen.marginTop), qint16(chosen.marginRight), qint16(chosen.marginBottom)};
        o.columnHeaders = true;
        if (!print::printGrid(target, gsbSetSpreadPrintHeader(QStringLiteral("年間タイマー"), true, QStringLiteral("祝日一覧")),
                              {QStringLiteral("日付"), QStringLiteral("祝日名")}, rows, {18, 24}, o))
            return platform::makeError(print::PRNERR_PRINTER, QStringLiteral("printer error"));
        return {};
    };
    print::runPrint(request, this);
}

// Qt stacks override cursors, so each call with false needs a later call with true to remove its
// wait cursor. Pending events, user input included, are handled before the return, so the dialog's
// state must be consistent when this is called.
void frmSyukujitu::psbSetFormEnabled(bool enabled)
{
    if (!enabled)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cmdBack->setEnabled(enabled);
    m_cmdHelp->setEnabled(enabled);
    if (enabled && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

// Enter is not passed on to QDialog, which would click the default button; all other keys are.
void frmSyukujitu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter moves through the inputs in a fixed order, ending at the register button.
    QWidget *f = focusWidget();
    // The focus may rest on a child inside a composite input, so a descendant counts as the input
    // itself.
    auto in = [f](QWidget *w) { return f && (f == w || w->isAncestorOf(f)); };
    // The register button is the target unless a rule below names another. The chain is name,
    // month, fixed kind, day, register, or name, month, variable kind, week number, weekday,
    // register; a locked month of a computed day is skipped straight to register.
    QWidget *next = m_cmdSet;
    if (in(m_txtComment))
        next = m_unmMonth->isEnabled() ? static_cast<QWidget *>(m_unmMonth) : m_cmdSet;
    else if (in(m_unmMonth))
        next = m_optSyukujitu[0]->isChecked() ? m_optSyukujitu[0] : m_optSyukujitu[1];
    else if (in(m_optSyukujitu[0]))
        next = m_unmDay;
    else if (in(m_optSyukujitu[1]))
        next = m_cboWeekNo;
    else if (in(m_cboWeekNo))
        next = m_cboWeek;
    // The numeric box takes the focus through its own SetFocus; other targets are passed over
    // while disabled or hidden.
    if (auto *n = qobject_cast<UcNumeric *>(next))
        n->SetFocus();
    else if (next->isEnabled() && next->isVisible())
        next->setFocus();
}
