/*
 * Edits one day schedule at a time: a weekday, the holiday or a specific day. Dragging on the
 * chart, picking a list row and typing all end in the same four time inputs, while the chosen mode
 * code is kept as text in the hidden m_lblStepMode. cmdSetClick builds a band from these, stores
 * it, and rereads list, chart and buttons from the database. m_patternNo names the schedule shown,
 * m_kind its group, and m_stepNo the list row being edited, 0 meaning none. loadPattern is the
 * common way back to a fresh state, also after a failed write.
 */
#include "editors/daypattern/frmPattern.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/UcNumeric.h"
#include "common/Widgets.h"
#include "common/mdlDatabase.h"
#include "common/mdlFocus.h"
#include "common/mdlMessage.h"
#include "common/mdlWindow.h"
#include "model/DayBookkeeping.h"
#include "model/DayCalendar.h"
#include "editors/daypattern/DayModeChoice.h"
#include "editors/daypattern/DayStepStore.h"
#include "model/ScheduleTexts.h"
#include "editors/daypattern/TimeChart.h"
#include "editors/daypattern/frmPatternCopy.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "print/mdlPrintOuts.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/check/UseFlags.h"
#include "screens/ScreenFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace mb = platform::msgbox;

using common_ui::SpreadGrid;

namespace {

const QColor kLightRed(255, 128, 128);
// Rows and captions of modes the registration does not allow (the button-shadow grey).
const QColor kGrey(128, 128, 128);

using common_ui::button;
using common_ui::label;

// The holiday number is tested first, so the last branch is left with the weekdays. The result
// also serves as the index of the panel and of the window title.
int kindOf(int no) { return no == PAT_HOLIDAY ? SCHEDKIND_HOLIDAY : no >= PAT_SPECIFIC_FIRST ? SCHEDKIND_SPECIFIC : SCHEDKIND_WEEKDAY; }

// Reads back what gfnsFormatTime wrote: " 9:05" gives 9 * 60 + 5 = 545 and "24:00" gives 1440. An
// empty cell would read as 0:00, so callers check that the row is filled first.
int minutesOf(const QString &time) { return time.left(2).trimmed().toInt() * 60 + time.right(2).toInt(); }

} // namespace

// The order matters. The registration flags are loaded before psbFillModeLists and before
// msbShowForm chooses the preset mode from them. The mode lists are filled before the first
// schedule is shown, because psbFillStepList asks m_lists which modes are enabled and modeDisplay
// reads destinations from it.
frmPattern::frmPattern(const screens::ScreenArgs &args) : Screen(QStringLiteral("frmPattern"), args)
{
    gsbOpenDB(m_db, gsWorkDatPath);
    build();
    gsbUpdatePatternUse(*m_db);
    gsbUpdatePatternFlags(*m_db);
    // The kinds a step may run are those the registration allows now.
    gsbLoadSetUse(*m_db, gSetUseFlags());
    gsbUpdateTimerUse(*m_db, gSetUseFlags());
    psbFillModeLists();
    msbShowForm(args.patternNo);
}

frmPattern::~frmPattern()
{
    // The wheel routed to a pick list must not outlive the screen.
    gsbUnhookWheel();
    gsbCloseDB(m_db);
}

QList<QMenu *> frmPattern::screenMenus() const { return {m_menuBack, m_menuHelp}; }

// Builds the controls for all three kinds once; msbShowForm then shows the panel of the kind in
// use. The selection buttons, the legend and the pick lists are addressed by index later on, so
// their numbering here must stay as it is.
void frmPattern::build()
{
    resize(800, 580);
    static const char *const days[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int k = 0; k < 3; ++k) {
        m_panel[k] = new QWidget(this);
        m_panel[k]->setObjectName(QStringLiteral("picPattern%1").arg(k));
        m_panel[k]->setGeometry(8, 8, 784, 40);
    }
    // Buttons are numbered by schedule, so m_opt[n] is schedule n and m_opt[0] is not created
    // here. Specific days take the letters from A: number 10 gets "B" at x = 27. Exclusive
    // checking works among buttons of one parent, so each panel forms its own group.
    for (int n = 1; n <= 30; ++n) {
        const int k = kindOf(n);
        const QString text = n <= 7 ? QString::fromUtf8(days[n - 1]) : n == 8 ? QStringLiteral("祝日") : QString(QChar(u'A' + n - 9));
        const int x = k == SCHEDKIND_SPECIFIC ? (n - 9) * 27 : k == SCHEDKIND_HOLIDAY ? 0 : (n - 1) * 50;
        m_opt[n] = button(m_panel[k], "", text, QString(), QRect(x, 4, k == SCHEDKIND_SPECIFIC ? 26 : k == SCHEDKIND_HOLIDAY ? 60 : 48, 32));
        m_opt[n]->setObjectName(QStringLiteral("optPattern%1").arg(n));
        m_opt[n]->setCheckable(true);
        m_opt[n]->setAutoExclusive(true);
        // Clicking the schedule already shown does nothing, which keeps times typed but not yet
        // registered.
        connect(m_opt[n], &QPushButton::clicked, this, [this, n] {
            if (n != m_patternNo)
                loadPattern(n);
        });
    }
    for (int k = 0; k < 3; ++k) {
        const int x = k == SCHEDKIND_SPECIFIC ? 600 : 370;
        QPushButton *del = button(m_panel[k], "", QStringLiteral("削除"), QStringLiteral("スケジュールの内容を削除します。"), QRect(x, 4, 70, 32));
        del->setObjectName(QStringLiteral("cmdPtDelete%1").arg(k + 1));
        connect(del, &QPushButton::clicked, this, &frmPattern::cmdPtDeleteClick);
        QPushButton *copy = button(m_panel[k], "", k == SCHEDKIND_SPECIFIC ? QStringLiteral("一覧") : QStringLiteral("一覧表示"),
                                   QStringLiteral("スケジュール内容の一覧表示/スケジュールのコピー"), QRect(x + 76, 4, 90, 32));
        copy->setObjectName(QStringLiteral("cmdcopy%1").arg(k + 1));
        connect(copy, &QPushButton::clicked, this, [this, k] {
            // The frame's schedule options are turned off while the dialog is open, so the screen
            // cannot be switched underneath it. They come back on whatever the dialog returns;
            // without a frame both loops are skipped.
            auto *frame = screens::screenFrame();
            for (int i = 0; i < 3 && frame; ++i)
                frame->optSelectPattern(i)->setEnabled(false);
            frmPatternCopy dialog(*m_db, this);
            const bool copied = dialog.mfnfShowForm(k + 1);
            for (int i = 0; i < 3 && frame; ++i)
                frame->optSelectPattern(i)->setEnabled(true);
            // Back shows the first schedule of the panel the dialog was opened from.
            Q_UNUSED(copied);
            loadPattern(k == SCHEDKIND_WEEKDAY ? 1 : k == SCHEDKIND_HOLIDAY ? PAT_HOLIDAY : PAT_SPECIFIC_FIRST);
        });
    }
    m_chkSyukujitu = new QCheckBox(QStringLiteral("祝日を使用する"), m_panel[1]);
    m_chkSyukujitu->setObjectName(QStringLiteral("chkSyukujitu"));
    m_chkSyukujitu->setToolTip(QStringLiteral("祝日を使用するときにチェックを入れます。"));
    m_chkSyukujitu->setGeometry(80, 8, 130, 24);
    m_chkFurikae = new QCheckBox(QStringLiteral("振替休日も祝日に従う"), m_panel[1]);
    m_chkFurikae->setObjectName(QStringLiteral("chkFurikae"));
    m_chkFurikae->setToolTip(QStringLiteral("振替休日を祝日スケジュールと同じ動きにするときにチェックを入れます。"));
    m_chkFurikae->setGeometry(215, 8, 150, 24);
    // The clicked signal is sent for the operator's action and not for setChecked, so
    // psbReadHolidayUse can set both boxes without storing anything.
    connect(m_chkSyukujitu, &QCheckBox::clicked, this, &frmPattern::holidayClicked);
    connect(m_chkFurikae, &QCheckBox::clicked, this, &frmPattern::furikaeClicked);
    m_cmdSyukujitu = button(m_panel[1], "cmdSyukujitu", QStringLiteral("祝日の編集"), QStringLiteral("祝日の追加・削除・編集を行います。"),
                            QRect(542, 4, 100, 32));
    connect(m_cmdSyukujitu, &QPushButton::clicked, this, &frmPattern::cmdSyukujituClick);

    m_lblPattern = label(this, "lblPattern", QString(), QRect(8, 52, 280, 22));
    m_lblComment = label(this, "lblComment", QStringLiteral("コメント"), QRect(300, 52, 60, 22));
    m_txtComment = new QLineEdit(this);
    m_txtComment->setObjectName(QStringLiteral("txtComment"));
    m_txtComment->setToolTip(QStringLiteral("コメントを入力してください。"));
    m_txtComment->setGeometry(360, 52, 220, 22);
    // The textEdited signal is not sent by setText, so neither the shortening below nor
    // loadPattern comes back into this handler.
    connect(m_txtComment, &QLineEdit::textEdited, this, [this](const QString &t) {
        // Comments are limited to 20 bytes and never cut inside a double-byte character.
        if (gfniLenB(t) > 20) {
            QApplication::beep();
            // Setting the text moves the cursor to the end, so its place is saved first and then
            // held within the shortened text.
            const int pos = m_txtComment->cursorPosition();
            m_txtComment->setText(gfnsLeftB(t, 20));
            m_txtComment->setCursorPosition(std::min(pos, int(m_txtComment->text().size())));
            showLengthLimitNotice(m_txtComment, 20, true);
        }
        // commentLostFocus stores nothing without this mark; loadPattern takes it away when
        // another comment is loaded.
        m_txtComment->setProperty("edited", true);
    });
    connect(m_txtComment, &QLineEdit::editingFinished, this, &frmPattern::commentLostFocus);

    m_chart = new TimeChart(this);
    m_chart->setObjectName(QStringLiteral("picTimeChart"));
    m_chart->setGeometry(8, 80, 190, 440);
    m_chart->setEditing(true);
    // Splits the minutes over the inputs: 570 to 600 becomes 9, 30, 10 and 0. Each change may move
    // the mark through showMark, but the chart drags from its own anchors and is not disturbed.
    // Clearing m_stepNo matters: the dragged band is then registered as a new one and not as a
    // change to the row selected before.
    connect(m_chart, &TimeChart::bandDragged, this, [this](int s, int e) {
        m_hour[0]->setValue(s / 60);
        m_minute[0]->setValue(s % 60);
        m_hour[1]->setValue(e / 60);
        m_minute[1]->setValue(e % 60);
        m_stepNo = 0;
        m_list->setRowSelect(false);
        showMark();
    });
    // Looks for the row whose band holds the minute. The end counts as inside, so with bands 0-540
    // and 540-1080 minute 540 selects the first; the test for an equal start is what lets minute 0
    // match. The press that began the double click may already have set an empty new band, which
    // selectStep then replaces.
    connect(m_chart, &TimeChart::doubleClickedAt, this, [this](int t) {
        for (int r = 1; r <= MAX_DAY_STEPS; ++r) {
            const QString st = m_list->text(r, 2);
            if (st.isEmpty())
                break;
            const int s = minutesOf(st), e = minutesOf(m_list->text(r, 3));
            if (s == t || (s < t && t <= e)) {
                selectStep(r);
                return;
            }
        }
    });

    m_list = new SpreadGrid(this);
    m_list->setObjectName(QStringLiteral("sstDaystep"));
    m_list->setMaxRows(MAX_DAY_STEPS);
    m_list->setMaxCols(5);
    m_list->setGeometry(206, 80, 380, 440);
    m_list->setReadOnly(true);
    const char *const heads[] = {"登録", "開始時刻", "終了時刻", "動作モード", "stepMode"};
    for (int c = 1; c <= 5; ++c)
        m_list->setText(0, c, QString::fromUtf8(heads[c - 1]));
    for (int r = 1; r <= MAX_DAY_STEPS; ++r)
        m_list->setText(r, 1, QString::number(r));
    m_list->setColHidden(0, true);
    m_list->setColWidthPixels(1, 40);
    m_list->setColWidthPixels(2, 70);
    m_list->setColWidthPixels(3, 70);
    m_list->setColWidthPixels(4, 170);
    // Column 5 carries the mode code behind the text of column 4; selectStep reads it from there.
    m_list->setColHidden(5, true);
    // Releasing on an empty row ends the editing of a row and puts the mode back to stop, but the
    // time inputs keep their values.
    connect(m_list, &SpreadGrid::mouseReleased, this, [this](int row, int) {
        if (row >= 1 && !m_list->text(row, 2).isEmpty()) {
            selectStep(row);
        } else {
            m_stepNo = 0;
            m_list->setRowSelect(false);
            setStepMode(0);
        }
    });

    const int rx = 600;
    label(this, {}, QStringLiteral("開始時刻"), QRect(rx, 80, 80, 22));
    label(this, {}, QStringLiteral("終了時刻"), QRect(rx, 110, 80, 22));
    for (int i = 0; i < 2; ++i) {
        // Typed, pasted or stepped times outside the range are corrected at once, with the beep.
        m_hour[i] = new UcNumeric(this);
        m_hour[i]->setObjectName(QStringLiteral("unmHour%1").arg(i));
        m_hour[i]->setMin(0);
        // Only the end may be 24:00. A start that late could not lie before any end.
        m_hour[i]->setMax(i == 0 ? 23 : 24);
        m_hour[i]->setWrap(true);
        m_hour[i]->setGeometry(rx + 70, 80 + i * 30, 50, 24);
        m_minute[i] = new UcNumeric(this);
        m_minute[i]->setObjectName(QStringLiteral("unmMinute%1").arg(i));
        m_minute[i]->setMin(0);
        m_minute[i]->setMax(59);
        m_minute[i]->setWrap(true);
        m_minute[i]->setGeometry(rx + 125, 80 + i * 30, 50, 24);
        connect(m_hour[i], &UcNumeric::Change, this, [this] {
            // An end at 24 o'clock has no minutes.
            if (m_hour[1]->Value() == 24)
                m_minute[1]->setValue(0);
            m_minute[1]->setEnabled(m_hour[1]->Value() != 24);
            showMark();
        });
        connect(m_minute[i], &UcNumeric::Change, this, &frmPattern::showMark);
    }
    label(this, {}, QStringLiteral("動作モード"), QRect(rx, 145, 80, 22));
    m_cboAnsMode = new QComboBox(this);
    m_cboAnsMode->setObjectName(QStringLiteral("cboAnsMode"));
    for (int k = 0; k < MODE_ENTRIES; ++k)
        m_cboAnsMode->addItem(modeEntryText(k));
    m_cboAnsMode->setGeometry(rx, 168, 180, 24);
    connect(m_cboAnsMode, &QComboBox::activated, this, &frmPattern::cboAnsModeClick);
    // This label is the store for the chosen mode code, not a display. setStepMode writes it, and
    // cmdSetClick and showPickList read it back.
    m_lblStepMode = label(this, "lblStepMode", QStringLiteral("0"), QRect(0, 0, 1, 1));
    m_lblStepMode->hide();
    buildModeFrames(QRect(rx, 194, 180, 34));
    m_cmdSet = button(this, "cmdSet", QStringLiteral("登録"), QStringLiteral("入力内容を登録します。"), QRect(rx, 232, 80, 32));
    connect(m_cmdSet, &QPushButton::clicked, this, &frmPattern::cmdSetClick);
    label(this, {}, QStringLiteral("残り登録数"), QRect(rx + 90, 238, 70, 22));
    m_lblStepRemain = label(this, "lblStepRemain", QString(), QRect(rx + 160, 238, 30, 22));
    m_cmdDelAll = button(this, "cmdDelAll", QStringLiteral("終日停止にする"), QStringLiteral("スケジュールの内容を削除します。"),
                                 QRect(rx, 272, 130, 32));
    connect(m_cmdDelAll, &QPushButton::clicked, this, &frmPattern::cmdDelAllClick);
    // The legend uses the same entry numbers as the mode box above, and they are also the kinds
    // gfnlGetModeKindColor knows: 0 is stop and white, 1 to 6 follow kModes.
    for (int k = 0; k < 7; ++k) {
        QLabel *l = label(this, {}, modeEntryText(k), QRect(rx, 320 + k * 24, 180, 22));
        l->setObjectName(QStringLiteral("lblAnsMode%1").arg(k));
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, modeQColor(gfnlGetModeKindColor(k)));
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        l->setFrameShape(QFrame::Box);
    }

    m_cmdPrint = button(this, "cmdPrint", QStringLiteral("印刷"), QStringLiteral("この画面で登録されている内容を印刷します。"), QRect(380, 532, 90, 40));
    m_cmdBack = button(this, "cmdBack", QString(), QString(), QRect(480, 532, 200, 40));
    m_cmdNext = button(this, "cmdNext", QStringLiteral("次へ"), QString(), QRect(690, 532, 90, 40));
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmPattern::cmdPrintClick);
    connect(m_cmdBack, &QPushButton::clicked, this, &frmPattern::cmdBackClick);
    connect(m_cmdNext, &QPushButton::clicked, this, &frmPattern::cmdNextClick);

    m_menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), this);
    m_menuBack->setObjectName(QStringLiteral("menuBack"));
    QAction *back = m_menuBack->addAction(QStringLiteral("編集メニュー画面へ戻る"));
    back->setObjectName(QStringLiteral("menuBackKey"));
    connect(back, &QAction::triggered, this, [this] {
        if (screens::gfnfScreenSwitching())
            return;
        // Choosing a menu entry need not take the focus from the comment box, so a changed comment
        // is stored here before the screen goes.
        commentLostFocus();
        backToEditMenu();
    });
    m_menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m_menuHelp->setObjectName(QStringLiteral("menuHelp"));
    m_menuHelp->addAction(QStringLiteral("ヘルプ(&H)"))->setObjectName(QStringLiteral("menuHelp_Mokuzi"));

    // The time under the pointer while it moves over the chart.
    m_picTime = label(this, "picTime", QString(), QRect(0, 0, 40, 18));
    m_picTime->setFrameShape(QFrame::Box);
    m_picTime->setMargin(1);
    m_picTime->setAutoFillBackground(true);
    QPalette tip = m_picTime->palette();
    tip.setColor(QPalette::Window, QColor(255, 255, 225));
    m_picTime->setPalette(tip);
    // The label can lie under the pointer. With tracking on it gets moves without a button
    // pressed, and eventFilter uses them to hide it.
    m_picTime->setMouseTracking(true);
    m_picTime->hide();
    connect(m_chart, &TimeChart::pointerMoved, this, &frmPattern::chartPointerMoved);
    connect(m_chart, &TimeChart::released, this, &frmPattern::hideTimeTip);
    // Lets mouseMoveEvent run without a pressed button, so the time label goes away once the
    // pointer leaves the chart for the bare screen.
    setMouseTracking(true);

    // The screen sees every key before its controls.
    const auto widgets = findChildren<QWidget *>();
    // This has to stay at the end of build(): findChildren lists the widgets that exist at that
    // moment, and one created later would miss the Enter handling and the closing of the pick
    // lists.
    for (QWidget *w : widgets)
        w->installEventFilter(this);
}

// Sets the screen up for the kind the schedule number belongs to, then loads that schedule. A
// number outside 1 to PAT_SPECIFIC_LAST falls back to schedule 1. The three selection panels share
// one place, so exactly one is made visible.
void frmPattern::msbShowForm(int iPatternNo)
{
    if (iPatternNo < 1 || iPatternNo > PAT_SPECIFIC_LAST)
        iPatternNo = 1;
    m_kind = kindOf(iPatternNo);
    for (int k = 0; k < 3; ++k)
        m_panel[k]->setVisible(k == m_kind);
    static const char *const titles[] = {"曜日スケジュールの編集", "祝日スケジュールの編集", "特定日スケジュールの編集"};
    setWindowTitle(QString::fromUtf8(titles[m_kind]));
    m_lblComment->setVisible(m_kind == SCHEDKIND_SPECIFIC);
    m_txtComment->setVisible(m_kind == SCHEDKIND_SPECIFIC);
    m_cmdNext->setVisible(m_kind != SCHEDKIND_SPECIFIC);
    if (m_kind == SCHEDKIND_WEEKDAY) {
        // Two lines, as on the calendar's button of the same purpose.
        m_cmdBack->setText(QStringLiteral("編集\nメニューへ"));
        m_cmdBack->setToolTip(QStringLiteral("編集メニュー画面に戻ります。"));
        m_cmdNext->setToolTip(QStringLiteral("祝日スケジュールの編集に進みます。"));
    } else {
        m_cmdBack->setText(QStringLiteral("戻る"));
        m_cmdBack->setToolTip(m_kind == SCHEDKIND_HOLIDAY ? QStringLiteral("曜日スケジュールの編集に戻ります。")
                                                          : QStringLiteral("特定日スケジュールの登録へ戻ります。"));
        m_cmdNext->setToolTip(QStringLiteral("特定日スケジュールの登録に進みます。"));
    }
    // The holiday boxes must be set before loadPattern, which decides from them whether the
    // holiday schedule can be edited.
    psbReadHolidayUse();
    setStepMode(presetStepMode(gSetUseFlags()));
    loadPattern(iPatternNo);
}

// Shows a schedule from its stored rows and drops whatever was entered for the previous one: row
// selection, times and open pick lists. The chosen mode is left as it is. Also used after
// deletions and holiday changes, including failed ones, so that the screen matches the database.
void frmPattern::loadPattern(int no)
{
    hidePickLists();
    hideTimeTip();
    m_patternNo = no;
    // Checking a button in code does not send clicked, so this does not load the schedule a second
    // time.
    m_opt[no]->setChecked(true);
    m_lblPattern->setText(gfnsGetPatternName(no));
    m_stepNo = 0;
    m_list->setRowSelect(false);
    psbShowPatternButtons();
    psbFillStepList(no);
    m_chart->setSteps(readDaySteps(*m_db, no));
    if (m_kind == SCHEDKIND_SPECIFIC) {
        m_txtComment->setText(dayPatternComment(*m_db, no));
        m_txtComment->setProperty("edited", false);
    }
    // The end goes to zero before the start. With 9:00 to 17:00 shown, the end hour at 0 already
    // lies before the start and the mark vanishes; starting with the start would stretch the mark
    // to 0:00 for a moment.
    for (UcNumeric *s : {m_hour[1], m_minute[1], m_hour[0], m_minute[0]})
        s->setValue(0);
    // Called in any case, so the mark is right even if the inputs held 0 already.
    showMark();
    // The holiday schedule is edited only while holidays are used.
    const bool editable = m_kind != SCHEDKIND_HOLIDAY || m_chkSyukujitu->isChecked();
    // The box that turns holidays on is not in this list; disabled along with the rest, it could
    // never be ticked again.
    for (QWidget *w : std::initializer_list<QWidget *>{m_list, m_chart, m_hour[0], m_hour[1], m_minute[0], m_minute[1], m_cmdSet,
                                                        m_chkFurikae, m_cboAnsMode, m_optTree[0], m_optTree[1], m_cmdDelAll,
                                                        m_cmdSyukujitu})
        w->setEnabled(editable);
    for (int i = 0; i < 3; ++i) {
        m_cmdPick[i]->setEnabled(editable);
        m_lblPick[i]->setEnabled(editable);
    }
    // The loop above enabled the end minutes regardless of the hour, so the rule for 24 o'clock is
    // applied once more after it.
    m_minute[1]->setEnabled(editable && m_hour[1]->Value() != 24);
    focusStartHour();
}

void frmPattern::focusStartHour()
{
    // Each load starts at the start hour; a disabled one (holidays not used) is left alone.
    if (m_hour[0]->isEnabled())
        m_hour[0]->setFocus();
}

void frmPattern::afterShow() { focusStartHour(); }

void frmPattern::afterKindChosen()
{
    m_cmdBack->setEnabled(true);
    m_cmdNext->setEnabled(true);
    focusStartHour();
}

// Empties columns 2 to 5 of the whole list before filling it. An empty start time is how the other
// methods recognise an unused row, so texts left from a longer schedule would be taken for steps.
// Bands beyond MAX_DAY_STEPS are not shown.
void frmPattern::psbFillStepList(int p)
{
    m_list->setRedraw(false);
    for (int r = 1; r <= MAX_DAY_STEPS; ++r)
        for (int c = 2; c <= 5; ++c) {
            m_list->setText(r, c, QString());
            m_list->setCellBackColor(r, c, Qt::white);
        }
    int row = 0;
    for (const DayBand &b : dayBands(readDaySteps(*m_db, p))) {
        if (++row > MAX_DAY_STEPS)
            break;
        m_list->setText(row, 2, gfnsFormatTime(b.start / 60, b.start % 60));
        m_list->setText(row, 3, gfnsFormatTime(b.end / 60, b.end % 60));
        m_list->setText(row, 4, gfnsGetStepModeText(b.mode, true));
        m_list->setText(row, 5, QString::number(b.mode));
        // A step whose mode is not registered is marked.
        if (b.mode >= 1 && b.mode <= 201 && !m_lists.enabled(b.mode))
            m_list->setCellBackColor(row, 4, kLightRed);
    }
    m_list->setRedraw(true);
}

// Colours the buttons from the stored rows. An error comes first and wins over the colours for
// schedules with steps; a specific day that is in use but has no steps turns red as well. The
// holiday button can only become red or stay plain.
void frmPattern::psbShowPatternButtons()
{
    for (const DayPatternRow &r : readDayPatternRows(*m_db)) {
        const int n = r.no;
        QPushButton *b = m_opt[n];
        b->setProperty("patternName", r.name);
        b->setToolTip(n <= 8 ? r.name : r.comment.trimmed());
        const bool error = r.error, use = r.use, steps = r.steps > 0;
        QColor c;
        if (error || (use && !steps && n >= 9))
            c = kLightRed;
        else if (steps && n <= 7)
            c = QColor(192, 192, 255);
        else if (steps && n >= 9)
            c = QColor(192, 255, 192);
        // A colour that was never set is invalid, which here means a button without its own
        // background.
        b->setStyleSheet(c.isValid() ? QStringLiteral("QPushButton { background-color: %1; } QPushButton:checked { border: 2px solid black; }")
                                           .arg(c.name())
                                     : QStringLiteral("QPushButton:checked { border: 2px solid black; }"));
    }
}

void frmPattern::psbReadHolidayUse()
{
    const std::optional<HolidaySwitches> h = loadHolidaySwitches(*m_db);
    if (!h)
        gsbShowStoreFailed(); // the missing settings row could not be added: both show off
    // Any stored value other than 255 ticks the box. Without a settings row both boxes are
    // cleared.
    m_chkSyukujitu->setChecked(h && h->holiday != 255);
    m_chkFurikae->setChecked(h && h->substitute != 255);
}

// Switching holidays off needs a confirmation, any answer but 6 (yes) ticks the box again, and it
// takes the substitute setting along. The guard keeps the method from being entered again before
// it is done, so every way out has to release it.
void frmPattern::holidayClicked()
{
    if (m_holidayGuard)
        return;
    m_holidayGuard = true;
    bool use = m_chkSyukujitu->isChecked();
    if (!use) {
        if (gfniShowMsg(QStringLiteral("祝日の使用を停止すると、祝日は曜日スケジュールで動作します。\n祝日の使用を停止しますか？"), mb::YesNo | mb::Exclamation | mb::DefaultButton2)
            != 6) {
            m_chkSyukujitu->setChecked(true);
            m_holidayGuard = false;
            return;
        }
        m_chkFurikae->setChecked(false);
        // Clearing the box in code sends no clicked signal, so the handler is called directly to
        // store the change. It may reread both boxes after a failure; use was taken before that
        // and still holds the operator's choice.
        furikaeClicked();
    }
    // The -1 is neither 8 nor 255, so this call leaves the substitute setting as stored.
    if (!gsbSetHolidayUse(*m_db, use, -1, true)) {
        gsbShowStoreFailed();
        psbReadHolidayUse(); // the boxes show what is stored
    }
    // Loading the schedule again enables or disables the editing controls to match the box.
    loadPattern(m_patternNo);
    m_holidayGuard = false;
}

namespace {
frmPattern::HolidayEditor &holidayEditor()
{
    // Created on the first call, so setHolidayEditor can be used before a screen exists and
    // whatever the order of static initialisation. The one editor serves all screens of this
    // class.
    static frmPattern::HolidayEditor editor;
    return editor;
}
} // namespace

void frmPattern::setHolidayEditor(HolidayEditor editor) { holidayEditor() = std::move(editor); }

// Without an editor set, the button does nothing. While the editor runs, this screen and the
// frame's schedule options are disabled, so the database it was given cannot be closed by a switch
// made through them.
void frmPattern::cmdSyukujituClick()
{
    if (!holidayEditor())
        return;
    auto *frame = screens::screenFrame();
    for (int i = 0; i < 3 && frame; ++i)
        frame->optSelectPattern(i)->setEnabled(false);
    setEnabled(false);
    holidayEditor()(*m_db, this);
    setEnabled(true);
    for (int i = 0; i < 3 && frame; ++i)
        frame->optSelectPattern(i)->setEnabled(true);
}

void frmPattern::furikaeClicked()
{
    // A ticked box stores 8, a cleared one 255. The holiday switch is written along with it, so it
    // is passed as its box shows it.
    if (gsbSetHolidayUse(*m_db, m_chkSyukujitu->isChecked(), m_chkFurikae->isChecked() ? 8 : 255, true))
        return;
    gsbShowStoreFailed();
    // holidayClicked calls this method with the guard already set. Restoring the old value, rather
    // than clearing it, keeps the caller's guard in force.
    const bool guard = m_holidayGuard;
    m_holidayGuard = true;
    psbReadHolidayUse(); // the boxes show what is stored
    m_holidayGuard = guard;
}

// Passes the times on unchecked. When the end is not after the start, the chart shows no mark.
void frmPattern::showMark()
{
    const int s = m_hour[0]->Value() * 60 + m_minute[0]->Value();
    const int e = m_hour[1]->Value() * 60 + m_minute[1]->Value();
    m_chart->setMark(s, e);
}

// Makes a filled row the one being edited. Changing the times by hand afterwards keeps m_stepNo,
// so registering moves this row, whereas a drag on the chart clears it. If the registration
// refuses the row's mode, modeDisplay falls back to stop and the inputs then hold mode 0 instead
// of the row's.
void frmPattern::selectStep(int row)
{
    m_stepNo = row;
    m_list->setRowSelect(true);
    m_list->setActiveCell(row, 2);
    const int s = minutesOf(m_list->text(row, 2)), e = minutesOf(m_list->text(row, 3));
    m_hour[0]->setValue(s / 60);
    m_minute[0]->setValue(s % 60);
    m_hour[1]->setValue(e / 60);
    m_minute[1]->setValue(e % 60);
    setStepMode(m_list->text(row, 5).toInt());
}

// Registers the entered band. The screen is disabled throughout, so a second click cannot start
// another store while a message is open. Disabling takes the focus away, which is why it is set
// again at the end.
void frmPattern::cmdSetClick()
{
    setEnabled(false);
    DayStepBand band;
    band.PatNo = m_patternNo;
    band.StartMin = m_hour[0]->Value() * 60 + m_minute[0]->Value();
    band.EndMin = m_hour[1]->Value() * 60 + m_minute[1]->Value();
    band.StepMode = m_lblStepMode->text().toInt();
    // The old times come from the list, which still shows the stored band while the inputs may
    // have changed. Row 9:00-12:00 retyped as 10:00-12:00 gives old values 540 and 720 with a new
    // start of 600. Without a selected row both stay 0.
    if (m_stepNo > 0 && !m_list->text(m_stepNo, 2).isEmpty()) {
        band.OldStartMin = minutesOf(m_list->text(m_stepNo, 2));
        band.OldEndMin = minutesOf(m_list->text(m_stepNo, 3));
    }
    // The checks below run from cheap to final: the order of the times, then the registration,
    // then the destination. The first one that fails ends the attempt with the inputs untouched. A
    // refused mode gets no message from this method.
    const ModeCheck check = psbCheckModeRegistered(band.StepMode, gSetUseFlags());
    if (band.EndMin <= band.StartMin) {
        gfniShowMsg(QStringLiteral("終了時刻が不正です。"), mb::Exclamation);
    } else if (check == ModeCheck::Refused
               || (check == ModeCheck::Ask
                   && gfniShowMsg(QStringLiteral("登録がない動作モードです。このまま登録しますか？"), mb::YesNo | mb::Exclamation) != 6)) {
        // Not stored.
    } else if (band.StepMode >= 64 && band.StepMode <= 163 && !pfnfIsVoiceWarpDest(*m_db, band.StepMode)) {
        // Modes 64 to 163 name a forwarding destination, 70 being "d7", and are stored only if
        // pfnfIsVoiceWarpDest accepts the destination.
        gfniMsgBox(125);
    } else {
        int freeBefore = 0;
        const StepStoreResult r = pfnfSetDayStepData(*m_db, band, &freeBefore);
        m_lblStepRemain->setText(QString::number(freeBefore));
        if (r == StepStoreResult::NoSlots) {
            gfniShowMsg(QStringLiteral("残り登録数がないので、登録できません。"), mb::Exclamation);
        } else if (r == StepStoreResult::MissingOldStep) {
            gsbErrorProc(QStringLiteral("更新なのに登録がない（pfnfSetDayStepData）"), true);
        } else if (r == StepStoreResult::DbError) {
            gsbShowStoreFailed(); // nothing stored: the inputs and the selection stay
        } else if (r == StepStoreResult::Stored) {
            // List and chart are read back from the database instead of being patched, because
            // storing a band can split, overwrite or merge its neighbours.
            psbFillStepList(m_patternNo);
            m_chart->setSteps(readDaySteps(*m_db, m_patternNo));
            gsbUpdatePatternUse(*m_db);
            gsbUpdatePatternFlags(*m_db);
            // Comes after the use marks and flags have been updated, since the button colours are
            // taken from the stored rows.
            psbShowPatternButtons();
            gsbUpdateTimerUse(*m_db, gSetUseFlags());
            psbFillModeLists();
            // Prepares the next entry. After 9:00-12:00 the start moves to 12:00 and the end stays
            // there, so the operator enters only a new end. After a band ending at 24:00 the day
            // is full and everything returns to 0.
            if (m_hour[1]->Value() == 24) {
                for (UcNumeric *s : {m_hour[1], m_minute[1], m_hour[0], m_minute[0]})
                    s->setValue(0);
            } else {
                m_hour[0]->setValue(m_hour[1]->Value());
                m_minute[0]->setValue(m_minute[1]->Value());
            }
            // The row numbers may have shifted, so the old selection must not be taken for the
            // next band's row.
            m_stepNo = 0;
            m_list->setRowSelect(false);
        }
    }
    setEnabled(true);
    focusStartHour();
}

// Unlike cmdDelAllClick, this hands over the template path, from which a specific day gets its
// comment back. The schedule is loaded again even after a failure, so the screen shows what is
// stored.
void frmPattern::cmdPtDeleteClick()
{
    if (gfniShowMsg(QStringLiteral("現在表示中のスケジュールを削除しますか？"), mb::YesNo | mb::Exclamation | mb::DefaultButton2) != 6)
        return;
    if (!deleteDaySchedule(*m_db, m_patternNo, gsRegistDatPath, gfnsDbPassword()))
        gsbShowStoreFailed();
    loadPattern(m_patternNo);
}

void frmPattern::cmdDelAllClick()
{
    // The row read next carries the stored step flag, so the flags are brought up to date first;
    // an old flag could refuse a schedule that does have steps.
    gsbUpdatePatternFlags(*m_db);
    const std::optional<DayPatternRow> row = dayPatternRow(*m_db, m_patternNo);
    if (!row) {
        QApplication::beep();
        return;
    }
    const QString name = row->name;
    const bool steps = row->step, use = row->use;
    const bool specific = m_patternNo >= PAT_SPECIFIC_FIRST;
    // There is nothing to clear when the schedule has no steps, except on a specific day that
    // still has a name: clearing takes the name away too.
    if (!steps && !(specific && !name.isEmpty())) {
        QApplication::beep();
        return;
    }
    const QString ask = specific && use ? name + QStringLiteral("は特定日で使用されています。\r\n削除しますか？") : name + QStringLiteral("を削除しますか？");
    if (gfniShowMsg(ask, mb::YesNo | mb::Exclamation) != 6)
        return;
    if (!clearDaySchedule(*m_db, m_patternNo))
        gsbShowStoreFailed();
    loadPattern(m_patternNo);
}

// Stores the comment if it was edited. It has to run while m_patternNo still names the schedule
// the text belongs to. The edited mark stays until the next load, so a repeated call stores again,
// but changed is then false and the tooltip is left alone.
void frmPattern::commentLostFocus()
{
    if (m_kind != SCHEDKIND_SPECIFIC || !m_txtComment->property("edited").toBool())
        return;
    const QString now = m_txtComment->text();
    bool changed = false;
    if (!storeDayPatternComment(*m_db, m_patternNo, now, &changed))
        gsbShowStoreFailed();
    else if (changed)
        m_opt[m_patternNo]->setToolTip(now.trimmed());
}

// Hides the frame's row of schedule options and sets it back to the first one, so that the next
// visit does not start with an old choice.
void frmPattern::backToEditMenu()
{
    if (auto *frame = screens::screenFrame()) {
        frame->picSelectPattern()->hide();
        frame->optSelectPattern(0)->setChecked(true);
    }
    screens::gfnfBackToEditMenu(this);
}

// Goes one step back along weekday, holiday, specific day. Leaving a specific day stores its
// comment first. While the frame is already switching, the click is ignored, so a double click
// does not skip a screen.
void frmPattern::cmdBackClick()
{
    if (screens::gfnfScreenSwitching())
        return;
    if (m_kind == SCHEDKIND_WEEKDAY) {
        backToEditMenu();
    } else if (m_kind == SCHEDKIND_HOLIDAY) {
        gsbChangeScheduleForm(SCHEDKIND_WEEKDAY);
    } else {
        commentLostFocus();
        screens::gsbChangeForm(QStringLiteral("frmSchedule"), this);
    }
}

void frmPattern::cmdNextClick()
{
    if (screens::gfnfScreenSwitching())
        return;
    if (m_kind == SCHEDKIND_WEEKDAY)
        gsbChangeScheduleForm(SCHEDKIND_HOLIDAY);
    else if (m_kind == SCHEDKIND_HOLIDAY)
        gsbChangeScheduleForm(SCHEDKIND_SPECIFIC);
}

// Updates the flags, sets up the dialog and hands over the printing as a callback. The choice
// between the current schedule and the whole group is offered for weekdays and specific days; the
// holiday group has a single schedule.
void frmPattern::cmdPrintClick()
{
    gsbUpdatePatternFlags(*m_db);
    print::PrintRequest request;
    request.dialog.orientation = print::ORIENT_PORTRAIT;
    request.dialog.marginEnabled = true;
    if (m_kind == SCHEDKIND_WEEKDAY) {
        request.dialog.showRangeObject = true;
        request.dialog.objectCaption0 = QStringLiteral("現在表示中の曜日を印刷");
        request.dialog.objectCaption1 = QStringLiteral("曜日スケジュールを全て印刷");
    } else if (m_kind == SCHEDKIND_SPECIFIC) {
        request.dialog.showRangeObject = true;
        request.dialog.objectCaption0 = QStringLiteral("現在表示中の特定日を印刷");
        request.dialog.objectCaption1 = QStringLiteral("特定日スケジュールを全て印刷");
    }
    // Kind and number are copied, so the job prints the schedule shown at the click. The database
    // goes in as a plain pointer that stays owned by the screen, so the callback must not outlive
    // it.
    const int kind = m_kind, current = m_patternNo;
    platform::Database *db = m_db.get();
    request.print = [db, kind, current](print::PrintSurface &target, const print::PrintDialogResult &chosen) -> platform::Status {
        // Starts with the current schedule alone. Choosing the whole group widens the range to 1-7
        // or to all specific days.
        int first = current, last = current;
        if (kind != SCHEDKIND_HOLIDAY && chosen.printObject == 1) {
            first = kind == SCHEDKIND_WEEKDAY ? 1 : PAT_SPECIFIC_FIRST;
            last = kind == SCHEDKIND_WEEKDAY ? 7 : PAT_SPECIFIC_LAST;
        }
        const auto r = gsbPrintDayPatterns(*db, target, first, last, chosen.marginLeft, chosen.marginTop, chosen.marginRight,
                                           chosen.marginBottom, true);
        if (!r.ok())
            return r.error();
        return {};
    };
    print::runPrint(request, this);
}

// --- operation-mode choice --------------------------------------------------------------------

namespace {
// Entry of each pick list (0 selection, 1 unconditional, 2 answer-only) and its objectNames.
constexpr int kPickEntry[3] = {1, 4, 6};
// Each line holds the names of the grid, the button and the label, in this order; the lines follow
// kPickEntry.
const char *const kPickNames[3][3] = {{"sstAnsTrans", "cmdAnsTrans", "lblAnsTrans"},
                                      {"sstTransOnly", "cmdTransOnly", "lblTransOnly"},
                                      {"sstAnsOnly", "cmdAnsOnly", "lblAnsOnly"}};
} // namespace

// Builds the detail controls for the modes that need a further choice. The frames lie on the same
// rectangle and modeDisplay shows at most one. They are stored under their entry number, so the
// slots between stay empty and loops over m_fraAnsmode test for null.
void frmPattern::buildModeFrames(QRect place)
{
    for (int entry : {1, 2, 4, 6}) {
        auto *f = new QFrame(this);
        f->setObjectName(QStringLiteral("fraAnsmode%1").arg(entry));
        f->setGeometry(place);
        f->hide();
        m_fraAnsmode[entry] = f;
    }
    for (int t = 0; t < 2; ++t) {
        m_optTree[t] = new QRadioButton(m_fraAnsmode[2]);
        m_optTree[t]->setObjectName(QStringLiteral("optTreeselect%1").arg(t + 1));
        // The tag is the mode code itself: 48 for the first tree and 49 for the second, shown
        // elsewhere as b1 and b2.
        m_optTree[t]->setProperty("tag", 48 + t);
        m_optTree[t]->setGeometry(2, t * 17, place.width() - 4, 17);
        // A release over the option chooses its tree, also when it was chosen already.
        connect(m_optTree[t], &QRadioButton::clicked, this, [this, t] {
            if (m_optTree[t]->isChecked())
                setStepMode(m_optTree[t]->property("tag").toInt());
        });
    }
    QFont small = font();
    small.setPointSize(6);
    for (int i = 0; i < 3; ++i) {
        QFrame *f = m_fraAnsmode[kPickEntry[i]];
        m_cmdPick[i] = button(f, kPickNames[i][1], QStringLiteral("▼"), QString(), QRect(0, 5, 22, 24));
        m_cmdPick[i]->setFont(small);
        // The list keeps the focus while its button opens or closes it.
        m_cmdPick[i]->setFocusPolicy(Qt::NoFocus);
        connect(m_cmdPick[i], &QPushButton::clicked, this, [this, i] { togglePickList(i); });
        m_lblPick[i] = label(f, kPickNames[i][2], QString(), QRect(24, 0, place.width() - 24, place.height()));
        m_lblPick[i]->setFrameShape(QFrame::Panel);
        m_lblPick[i]->setFrameShadow(QFrame::Sunken);
        m_lblPick[i]->setAutoFillBackground(true);
        m_lblPick[i]->setBackgroundRole(QPalette::Base);

        auto *g = new SpreadGrid(this);
        g->setObjectName(QLatin1String(kPickNames[i][0]));
        // The row counts match the code ranges of kModes: 1-20, 64-163 and 192-201. acceptPick
        // turns a row into a code by plain addition, so rows and codes must stay in line.
        g->setMaxRows(i == 0 ? 20 : i == 1 ? 100 : 10);
        g->setMaxCols(3);
        g->setReadOnly(true);
        g->setRowSelect(true);
        g->setColAlignment(0, Qt::AlignCenter);
        g->hide();
        // A released mouse button and a lost focus both accept the active row. The two can follow
        // each other for one choice; acceptPick ignores a list that is already hidden.
        connect(g, &SpreadGrid::mouseReleased, this, [this, i](int, int) { acceptPick(i); });
        connect(g, &SpreadGrid::focusLost, this, [this, i] { acceptPick(i); });
        m_sstPick[i] = g;
    }
    // Captions of columns 1-3, widths of columns 0-3 in pixels (0: hidden), the row height in
    // points (0: the grid's own; two-line cells need more), and the list's size.
    struct PickLayout {
        const char *caption[3];
        int width[4];
        double rowPoints;
        QSize size;
    };
    static const PickLayout layouts[3] = {
        {{"ﾓｰﾄﾞ", "ｶﾞｲﾀﾞﾝｽ / 転送先", ""}, {34, 40, 150, 0}, 28, {250, 290}},
        {{"転送先名 / 電話番号", "", "回線種別"}, {40, 190, 0, 70}, 28, {340, 290}},
        {{"ch", "ｺﾒﾝﾄ", ""}, {34, 40, 170, 0}, 0, {270, 250}},
    };
    for (int i = 0; i < 3; ++i) {
        const PickLayout &l = layouts[i];
        SpreadGrid *g = m_sstPick[i];
        for (int c = 1; c <= 3; ++c)
            g->setText(0, c, QString::fromUtf8(l.caption[c - 1]));
        for (int c = 0; c <= 3; ++c) {
            g->setColHidden(c, l.width[c] == 0);
            if (l.width[c])
                g->setColWidthPixels(c, l.width[c]);
        }
        if (l.rowPoints > 0)
            g->setRowHeightPoints(l.rowPoints);
        // Places the list just under its frame and lets it grow to the left. With the frame at
        // 600, 194 and 180 by 34 in size, the first list starts at x = 779 - 250 = 529 and y =
        // 229.
        g->setGeometry(place.right() - l.size.width(), place.bottom() + 2, l.size.width(), l.size.height());
    }
}

// Loads m_lists through the free function of the same name and copies it into the three grids and
// the tree options. m_lists stays in use afterwards for marking steps, colouring labels and
// checking picks. Modes that cannot be used are greyed, not left out, because the row position
// stands for the mode code.
void frmPattern::psbFillModeLists()
{
    hidePickLists();
    ::psbFillModeLists(*m_db, gSetUseFlags(), m_lists);
    const auto colour = [](bool on) { return on ? QColor(Qt::black) : kGrey; };
    SpreadGrid *trans = m_sstPick[0];
    trans->setRedraw(false);
    trans->clearTexts();
    // Labels every row with its mode first, so rows beyond the loaded data still show which code
    // they stand for.
    for (int r = 1; r <= trans->maxRows(); ++r) {
        trans->setText(r, 0, gfnsGetStepModeText(r, false));
        for (int c = 1; c <= 3; ++c)
            trans->setCellBackColor(r, c, Qt::white);
    }
    for (int k = 0; k < m_lists.ansTrans.size() && k < trans->maxRows(); ++k) {
        const AnsTransRow &row = m_lists.ansTrans.at(k);
        // The loaded list counts from 0, but rows and mode codes count from 1: entry 0 is row 1
        // and mode 1.
        const int r = k + 1;
        trans->setText(r, 1, gfnsGetStepModeText(r, false));
        trans->setText(r, 2, ansTransInfoText(row));
        trans->setText(r, 3, row.name);
        for (int c = 1; c <= 3; ++c)
            trans->setCellForeColor(r, c, colour(m_lists.enabled(r)));
    }
    trans->setRedraw(true);

    for (int t = 0; t < 2; ++t) {
        m_optTree[t]->setText(m_lists.treeCaption[t]);
        QPalette pal = m_optTree[t]->palette();
        pal.setColor(QPalette::WindowText, colour(m_lists.treeUsable[t]));
        m_optTree[t]->setPalette(pal);
    }

    SpreadGrid *dest = m_sstPick[1];
    dest->setRedraw(false);
    for (int r = 1; r <= dest->maxRows(); ++r) {
        // Here the row number is the index itself, unlike the other two lists. The code is 63 + r,
        // so row 7 is mode 70 and shows "d7". Every row is rewritten, so this grid needs no
        // clearing beforehand.
        const TransOnlyRow &row = m_lists.transOnly[size_t(r)];
        dest->setText(r, 0, gfnsGetStepModeText(63 + r, false));
        dest->setText(r, 1, transOnlyNameText(row));
        dest->setText(r, 2, row.tel);
        dest->setText(r, 3, transOnlyLineText(row.lineType));
        for (int c = 1; c <= 3; ++c) {
            dest->setCellBackColor(r, c, Qt::white);
            dest->setCellForeColor(r, c, colour(row.exists && row.lineType == 1));
        }
    }
    dest->setRedraw(true);

    SpreadGrid *only = m_sstPick[2];
    only->setRedraw(false);
    only->clearTexts();
    for (int k = 0; k < m_lists.ansOnly.size() && k < only->maxRows(); ++k) {
        const int r = k + 1;
        only->setText(r, 0, QStringLiteral("f%1").arg(r));
        only->setText(r, 1, QString::number(m_lists.ansOnly.at(k).channel));
        only->setText(r, 2, m_lists.ansOnly.at(k).comment);
    }
    for (int r = 1; r <= only->maxRows(); ++r)
        for (int c = 1; c <= 3; ++c) {
            only->setCellBackColor(r, c, Qt::white);
            // One flag covers the whole kind, so the rows of this list turn black or grey
            // together.
            only->setCellForeColor(r, c, colour(m_lists.ansOnlyUsable));
        }
    only->setRedraw(true);
}

// The code must be written before the display is updated: modeDisplay replaces a refused code with
// 0, and the other order would put the refused code back.
void frmPattern::setStepMode(int code)
{
    m_lblStepMode->setText(QString::number(code));
    modeDisplay(code);
}

// Brings the mode box, the frames and the labels in line with a code. It first hides and clears
// everything, then shows the part that belongs to the code. A code that is not known leaves the
// box as it was, with no frame shown. Setting the controls here does not send the signals that
// would call setStepMode again.
void frmPattern::modeDisplay(int c)
{
    for (QFrame *f : m_fraAnsmode)
        if (f)
            f->hide();
    for (QRadioButton *o : m_optTree) {
        // An exclusive option cannot be unchecked while it is the chosen one, so exclusiveness is
        // lifted for the moment of clearing.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
    // The wheel is released before a new list may take it; the modes without a wheel-driven list
    // then leave it free.
    gsbUnhookWheel();
    const ModeDisplay d = modeDisplayFor(c, gSetUseFlags());
    if (!d.known)
        return;
    if (d.refused) {
        // A kind the registration does not use falls back to stop.
        if (d.beep)
            QApplication::beep();
        // The box and the stored code are reset together, otherwise cmdSetClick would register a
        // mode the screen does not show.
        m_cboAnsMode->setCurrentIndex(0);
        m_lblStepMode->setText(QStringLiteral("0"));
        return;
    }
    m_cboAnsMode->setCurrentIndex(d.entry);
    if (d.frame)
        m_fraAnsmode[d.frame]->show();
    switch (d.frame) {
    case 1:
        m_sstPick[0]->setActiveCell(d.row, 1);
        gsbHookWheel(this, m_sstPick[0]);
        m_lblPick[0]->setText(ansTransLabel(*m_db, c));
        break;
    case 2:
        // Rows count from 1 and the two options from 0.
        m_optTree[d.row - 1]->setChecked(true);
        break;
    case 4: {
        m_sstPick[1]->setActiveCell(d.row, 1);
        gsbHookWheel(this, m_sstPick[1]);
        // The number is right-aligned for the list's column; the label shows it without the blanks.
        const QString name = m_sstPick[1]->text(d.row, 1);
        // The cell holds the name and the number on two lines, and only the number is trimmed.
        // Without such a text the label takes the number from the hidden column 2.
        m_lblPick[1]->setText(name.isEmpty() ? m_sstPick[1]->text(d.row, 2) : name.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n') + name.section(QLatin1Char('\n'), 1).trimmed());
        QPalette pal = m_lblPick[1]->palette();
        pal.setColor(QPalette::WindowText, m_lists.transOnly[size_t(d.row)].lineType == 1 ? QColor(Qt::black) : kGrey);
        m_lblPick[1]->setPalette(pal);
        break;
    }
    case 6:
        m_sstPick[2]->setActiveCell(d.row, 1);
        m_lblPick[2]->setText(ansOnlyLabel(*m_db, c));
        break;
    default:
        break;
    }
}

void frmPattern::cboAnsModeClick(int index)
{
    hidePickLists();
    if (index <= 0) {
        setStepMode(0);
        return;
    }
    // A kind the registration does not allow is answered with a message and put back to stop, so
    // no unusable code remains behind the box.
    if (!modeEntryUsable(index, gSetUseFlags())) {
        gfniMsgBox(123);
        m_cboAnsMode->setCurrentIndex(0);
        setStepMode(0);
        return;
    }
    setStepMode(modeEntryCode(index));
}

void frmPattern::hidePickLists()
{
    for (SpreadGrid *g : m_sstPick)
        if (g)
            g->hide();
}

void frmPattern::togglePickList(int i)
{
    if (m_sstPick[i]->isVisible())
        m_sstPick[i]->hide();
    else
        showPickList(i);
}

void frmPattern::showPickList(int i)
{
    SpreadGrid *g = m_sstPick[i];
    g->show();
    g->raise();
    const int code = m_lblStepMode->text().toInt();
    const int first = modeEntryCode(kPickEntry[i]);
    // Opens the list on the current choice: with a first code of 64, code 70 gives row 7. A code
    // of another kind falls outside the rows and leaves the list where it was.
    const int row = code - first + 1;
    if (row >= 1 && row <= g->maxRows())
        g->setActiveCell(row, 1);
}

// Takes the active row of an open list as the mode. The additions undo the numbering of kModes:
// row 3 of the answer-only list is 191 + 3 = 194, shown as f3.
void frmPattern::acceptPick(int i)
{
    SpreadGrid *g = m_sstPick[i];
    if (!g->isVisible())
        return;
    const int r = g->activeRow();
    if (r < 1)
        return;
    if (i == 0) {
        // Hidden before the mode is set, so a further call for the same list already ends at the
        // visibility test above.
        g->hide();
        setStepMode(r);
    } else if (i == 1) {
        // Only a voice-warp destination with a number; otherwise the list stays open.
        if (!transOnlyPickable(m_lists.transOnly[size_t(r)]))
            return;
        g->hide();
        setStepMode(63 + r);
    } else {
        g->hide();
        setStepMode(191 + r);
    }
}

// Sees the events of the controls created in build() before they do. Enter is consumed and moves
// the focus on, so it does not press a button or reach an input. Other keys pass on to the
// control.
bool frmPattern::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        m_list->setColHidden(5, true);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterPressed(QApplication::focusWidget());
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == m_chart || watched == m_txtComment || watched == m_list->viewport())
            hidePickLists();
        // A click on the label opens its list like the button does. It returns at once, before the
        // event can count as a click beside the list.
        for (int i = 0; i < 3; ++i)
            if (watched == m_lblPick[i]) {
                showPickList(i);
                return true;
            }
        for (QFrame *f : m_fraAnsmode)
            if (f && watched == f)
                hidePickLists();
    }
    if (watched == m_picTime && event->type() == QEvent::MouseMove)
        hideTimeTip();
    return Screen::eventFilter(watched, event);
}

// Leads the focus through the inputs in order: comment, start, end, mode, the detail choice if the
// mode has one, then the register button. On a control not named here Enter does nothing.
void frmPattern::enterPressed(QWidget *active)
{
    // The control the focus is in (a spin box's line edit counts as the spin box).
    const auto is = [active](QWidget *w) { return active && w && (active == w || w->isAncestorOf(active)); };
    if (is(m_txtComment)) {
        gsbSetFocus(m_hour[0]);
    } else if (is(m_hour[0])) {
        gsbSetFocus(m_minute[0]);
    } else if (is(m_minute[0])) {
        gsbSetFocus(m_hour[1]);
    } else if (is(m_hour[1])) {
        // At 24 o'clock the end minutes are disabled and cannot take the focus, so they are passed
        // over.
        gsbSetFocus(m_hour[1]->Value() == 24 ? static_cast<QWidget *>(m_cboAnsMode) : m_minute[1]);
    } else if (is(m_minute[1])) {
        gsbSetFocus(m_cboAnsMode);
    } else if (is(m_cboAnsMode)) {
        if (m_fraAnsmode[1]->isVisible()) {
            gsbSetFocus(m_sstPick[0]);
            gsbUnhookWheel();
            gsbHookWheel(this, m_sstPick[0]);
        } else if (m_fraAnsmode[2]->isVisible()) {
            gsbSetFocus(m_optTree[m_optTree[1]->isChecked() ? 1 : 0]);
        } else if (m_fraAnsmode[4]->isVisible()) {
            gsbSetFocus(m_sstPick[1]);
            gsbUnhookWheel();
            gsbHookWheel(this, m_sstPick[1]);
        } else if (m_fraAnsmode[6]->isVisible()) {
            gsbSetFocus(m_sstPick[2]);
        } else {
            gsbSetFocus(m_cmdSet);
        }
    } else if (is(m_sstPick[0]) || is(m_sstPick[1]) || is(m_sstPick[2]) || is(m_optTree[0]) || is(m_optTree[1])) {
        gsbSetFocus(m_cmdSet);
    }
}

// Reached by clicks that no control has taken, so clicking the bare screen closes an open list.
void frmPattern::mousePressEvent(QMouseEvent *event)
{
    hidePickLists();
    Screen::mousePressEvent(event);
}

void frmPattern::mouseMoveEvent(QMouseEvent *event)
{
    hideTimeTip();
    Screen::mouseMoveEvent(event);
}

// Shows the time next to the pointer. The position arrives relative to the chart and is shifted by
// the chart's own place, because the label belongs to the screen. It is set one and a half label
// heights higher: 27 pixels for a height of 18.
void frmPattern::chartPointerMoved(QPoint pos, int minute)
{
    const QString text = gfnsFormatTime(minute / 60, minute % 60);
    // Redrawn only when the time under the pointer changes.
    if (m_picTime->property("tag").toString() == text && m_picTime->isVisible())
        return;
    m_picTime->setText(text);
    m_picTime->adjustSize();
    const QPoint at = m_chart->pos() + pos;
    m_picTime->move(at.x(), at.y() - m_picTime->height() * 3 / 2);
    m_picTime->raise();
    m_picTime->setProperty("tag", text);
    m_picTime->show();
}

void frmPattern::hideTimeTip()
{
    if (!m_picTime)
        return;
    m_picTime->hide();
    // With the remembered text cleared, the next move over the chart sets up the label again even
    // for the same minute.
    m_picTime->setProperty("tag", QString());
}

// Switches the frame to the first screen of a kind: schedule 1 for weekdays, the holiday schedule,
// or frmSchedule for specific days. Nothing happens without a frame, during a switch, for a kind
// outside 0 to 2, or when that kind is already shown. The current screen's arguments are passed
// on, with only the schedule number replaced.
void gsbChangeScheduleForm(int kind)
{
    auto *frame = screens::screenFrame();
    if (!frame || frame->isSwitching() || kind < 0 || kind > 2)
        return;
    screens::Screen *current = frame->currentScreen();
    if (current && current->scheduleKind() == kind)
        return;
    frame->optSelectPattern(kind)->setChecked(true);
    screens::ScreenArgs args = current ? current->screenArgs().passedOn() : screens::ScreenArgs{};
    if (kind == SCHEDKIND_SPECIFIC) {
        frame->changeForm(QStringLiteral("frmSchedule"), current, args);
    } else {
        args.patternNo = kind == SCHEDKIND_WEEKDAY ? 1 : PAT_HOLIDAY;
        frame->changeForm(QStringLiteral("frmPattern"), current, args);
    }
}

// Must run before a schedule screen is opened. The name registered here has to equal the one
// gsbChangeScheduleForm passes to the frame, and the second call sends the frame's own schedule
// options through that same function.
void registerPatternScreens()
{
    screens::ScreenRegistry::add(QStringLiteral("frmPattern"), [](const screens::ScreenArgs &args) { return new frmPattern(args); });
    screens::setScheduleSwitch([](int index) { gsbChangeScheduleForm(index); });
}
