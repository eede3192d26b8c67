/*
 * Lets the user choose which LAN devices are collected automatically and when, and sets or
 * releases the collector program. The grid is filled from gclsIVRList and the times from the
 * settings file; msbSaveSettings writes both back when the set button or the back button is
 * clicked. A one-second timer reads the collector's status and redraws on a change, with
 * m_lastPolled holding the status now drawn. Status 0 makes the screen editable, while 1 and 2
 * lock it. The set button decides what to do from its own text together with the status read at
 * the click.
 */
#include "tally/frmSyukeiSave_Auto.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlAuto.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "common/mdlWindow.h"
#include "devices/IVRListClass.h"
#include "platform/MsgBox.h"
#include "screens/ScreenFrame.h"
#include "tally/TallyScreenCommon.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tally {

namespace {
constexpr int kWarning = platform::msgbox::Exclamation;
constexpr int kQuestion = platform::msgbox::YesNo | platform::msgbox::Exclamation;
constexpr int kYes = 6;
constexpr int kMaxAutoDevices = 100;
// Bounds the walk over the device list and the save loop alike, so both cover the same range of
// rows.
constexpr int kListScanLimit = 1000;
constexpr int kMinRows = 5;
// Cells count from 1; row 0 holds the headings. COL_INDEX is hidden and ties a grid row to its
// entry in the device list.
enum Col { COL_IVRNO = 1, COL_NAME = 2, COL_CHECK = 3, COL_INDEX = 4 };
const QString kAuto = QStringLiteral("Auto");

// Text that is no whole number becomes 0, because toInt returns 0 on failure, whatever default was
// given.
int readKey(const char *key, const char *def)
{
    return gfnsReadIni(kSettingFile, kAuto, QLatin1String(key), QLatin1String(def)).trimmed().toInt();
}
void writeKey(const char *key, int value) { gfnfWriteIni(kSettingFile, kAuto, QLatin1String(key), QString::number(value)); }

// Fires on leaving the box, as the box's LostFocus did.
class FocusOut final : public QObject {
public:
    FocusOut(QObject *parent, std::function<void()> fn) : QObject(parent), m_fn(std::move(fn)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The typed text is taken first and the event then passed on, so the box still handles its
        // own loss of focus.
        if (event->type() == QEvent::FocusOut)
            m_fn();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fn;
};
} // namespace

// The up-down control: holds the value within its range and shows it in its buddy box.
class UpDown final : public QWidget {
public:
    // The buddy box must exist already, since the constructor writes to it. The value starts at 0
    // and not at min, so a range has to include 0, as those used in buildUi do.
    UpDown(QLineEdit *buddy, int min, int max, QWidget *parent) : QWidget(parent), m_buddy(buddy), m_min(min), m_max(max)
    {
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        m_up = new QToolButton(this);
        m_up->setArrowType(Qt::UpArrow);
        m_down = new QToolButton(this);
        m_down->setArrowType(Qt::DownArrow);
        for (QToolButton *b : {m_up, m_down}) {
            b->setFixedSize(16, 11);
            // With auto-repeat a held button keeps sending clicked, and so keeps stepping the
            // value.
            b->setAutoRepeat(true);
            lay->addWidget(b);
        }
        connect(m_up, &QToolButton::clicked, this, [this] { setValue(m_value + 1); });
        connect(m_down, &QToolButton::clicked, this, [this] { setValue(m_value - 1); });
        show(m_value);
    }
    int value() const { return m_value; }
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    // A value outside the range is refused, not clamped or wrapped: at 59 in a minute box, the up
    // arrow leaves 59, and a stored 75 leaves the value from before.
    void setValue(int v)
    {
        if (v < m_min || v > m_max)
            return;
        m_value = v;
        show(v);
    }
    // The box shows the value again (after a typed text that was refused).
    void refresh() { show(m_value); }

private:
    void show(int v) { m_buddy->setText(QString::number(v)); }
    QLineEdit *m_buddy;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    int m_min, m_max, m_value = 0;
};

frmSyukeiSave_Auto::frmSyukeiSave_Auto() : screens::Screen(QStringLiteral("frmSyukeiSave_Auto"))
{
    setWindowTitle(QStringLiteral("自動集計"));
    buildUi();
    gsbRemoveCloseMenu(this);
    m_lastPolled = 0;
    // Paired with gsbUnhookWheel, which is called on going back and in the destructor.
    gsbHookWheel(this, ssIVRList);
    // checkToggled returns at once while this is set, so ticks restored from the device list are
    // not taken for clicks of the user.
    m_loading = true;
    msbLoadSettings();
    m_loading = false;
    // The screen opens with the look of a stopped collector (an editable grid); a running one is
    // then drawn by the poll.
    msbShowAutoStatus(0);
    msbCheckAutoStatus();
    // The direct poll above has already drawn the present state, so the screen does not wait a
    // second for the first tick.
    tmrCheckAuto = new QTimer(this);
    tmrCheckAuto->setObjectName(QStringLiteral("tmrCheckAuto"));
    tmrCheckAuto->setInterval(1000);
    connect(tmrCheckAuto, &QTimer::timeout, this, &frmSyukeiSave_Auto::msbCheckAutoStatus);
    tmrCheckAuto->start();
}

frmSyukeiSave_Auto::~frmSyukeiSave_Auto()
{
    // The boxes go after this class, and a focused one loses its focus as it goes: that is no
    // typing to take any more.
    for (const auto &[box, filter] : m_leaveFilters)
        box->removeEventFilter(filter);
    // Needed for a screen that is closed by another way than the back button. After cmdBack_Click
    // it is a second call.
    gsbUnhookWheel();
}

void frmSyukeiSave_Auto::buildUi()
{
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    fraStatus = new QGroupBox(QStringLiteral("自動集計"), this);
    fraStatus->setObjectName(QStringLiteral("fraStatus"));
    auto *st = new QVBoxLayout(fraStatus);
    lblStatus = common_ui::label(fraStatus, "lblStatus", QStringLiteral("解除中"));
    lblStatus->setAlignment(Qt::AlignCenter);
    QFont big = lblStatus->font();
    big.setPointSizeF(14.25);
    lblStatus->setFont(big);
    st->addWidget(lblStatus);
    left->addWidget(fraStatus);

    ssIVRList = new common_ui::SpreadGrid(this);
    ssIVRList->setObjectName(QStringLiteral("ssIVRList"));
    ssIVRList->setMaxCols(4);
    ssIVRList->setMaxRows(kMinRows);
    ssIVRList->setText(0, COL_IVRNO, QStringLiteral("装置番号"));
    ssIVRList->setText(0, COL_NAME, QStringLiteral("接続先"));
    ssIVRList->setText(0, COL_CHECK, QStringLiteral("対象"));
    ssIVRList->setText(0, COL_INDEX, QStringLiteral("Index"));
    ssIVRList->setColHidden(COL_INDEX, true);
    ssIVRList->setColWidthChars(COL_IVRNO, 8);
    ssIVRList->setColWidthChars(COL_NAME, 22);
    ssIVRList->setColWidthChars(COL_CHECK, 5);
    ssIVRList->setColAlignment(COL_IVRNO, Qt::AlignCenter);
    ssIVRList->setColAlignment(COL_CHECK, Qt::AlignCenter);
    ssIVRList->setColHidden(0, true);
    ssIVRList->setFixedWidth(ssIVRList->shownColumnsWidth(true) + 4);
    ssIVRList->setMinimumHeight(150);
    left->addWidget(ssIVRList, 1);
    outer->addLayout(left);

    auto *right = new QVBoxLayout;
    fraInterval = new QGroupBox(QStringLiteral("集計時間"), this);
    fraInterval->setObjectName(QStringLiteral("fraInterval"));
    auto *g = new QGridLayout(fraInterval);
    // Two characters are enough for the highest value of the ranges here, 59.
    auto box = [this](const QString &name) {
        auto *t = new QLineEdit(fraInterval);
        t->setObjectName(name);
        limitBoxChars(t, 2);
        t->setAlignment(Qt::AlignRight);
        t->setFixedWidth(32);
        return t;
    };
    auto label = [this](const QString &text, const QString &name) { return common_ui::label(fraInterval, name.toLatin1().constData(), text); };
    static const char *const units[] = {"毎時", "毎日", "毎週"};
    for (int i = 0; i < 3; ++i) {
        // The three buttons share one parent, so Qt keeps at most one of them checked.
        optEvery[size_t(i)] = new QRadioButton(QString::fromUtf8(units[i]), fraInterval);
        optEvery[size_t(i)]->setObjectName(QStringLiteral("optEvery_%1").arg(i));
        g->addWidget(optEvery[size_t(i)], i, 0);
        // clicked comes only from the user, not from setChecked, which is why msbLoadSettings has
        // to call unitChosen itself.
        connect(optEvery[size_t(i)], &QRadioButton::clicked, this, [this, i] { unitChosen(i); });
    }
    // Hourly row.
    txtEveryHour = box(QStringLiteral("txtEveryHour"));
    udnHourlyMinute = new UpDown(txtEveryHour, 0, 59, fraInterval);
    udnHourlyMinute->setObjectName(QStringLiteral("udnHourlyMinute"));
    lblEveryHour = label(QStringLiteral("分"), QStringLiteral("lblEveryHour_0"));
    auto *hourRow = new QHBoxLayout;
    hourRow->addStretch(1);
    hourRow->addWidget(txtEveryHour);
    hourRow->addWidget(udnHourlyMinute);
    hourRow->addWidget(lblEveryHour);
    g->addLayout(hourRow, 0, 1);
    // Daily row.
    auto *dayRow = new QHBoxLayout;
    dayRow->addStretch(1);
    static const char *const dayUnits[] = {"時", "分"};
    for (int i = 0; i < 2; ++i) {
        txtEveryDay[size_t(i)] = box(QStringLiteral("txtEveryDay_%1").arg(i));
        lblEveryDay[size_t(i)] = label(QString::fromUtf8(dayUnits[i]), QStringLiteral("lblEveryDay_%1").arg(i));
    }
    // Created after its box, because UpDown writes its 0 into the box at once.
    udnDaylyHour = new UpDown(txtEveryDay[0], 0, 23, fraInterval);
    udnDaylyHour->setObjectName(QStringLiteral("udnDaylyHour"));
    udnDaylyMinute = new UpDown(txtEveryDay[1], 0, 59, fraInterval);
    udnDaylyMinute->setObjectName(QStringLiteral("udnDaylyMinute"));
    for (QWidget *w : std::initializer_list<QWidget *>{txtEveryDay[0], udnDaylyHour, lblEveryDay[0], txtEveryDay[1], udnDaylyMinute, lblEveryDay[1]})
        dayRow->addWidget(w);
    g->addLayout(dayRow, 1, 1);
    // Weekly row.
    auto *weekRow = new QHBoxLayout;
    cmbEveryWeek = new QComboBox(fraInterval);
    cmbEveryWeek->setObjectName(QStringLiteral("cmbEveryWeek"));
    for (const char *d : {"日", "月", "火", "水", "木", "金", "土"})
        cmbEveryWeek->addItem(QString::fromUtf8(d));
    static const char *const weekUnits[] = {"曜日", "時", "分"};
    for (int i = 0; i < 3; ++i)
        lblEveryWeek[size_t(i)] = label(QString::fromUtf8(weekUnits[i]), QStringLiteral("lblEveryWeek_%1").arg(i));
    for (int i = 0; i < 2; ++i)
        txtEveryWeek[size_t(i)] = box(QStringLiteral("txtEveryWeek_%1").arg(i));
    udnWeeklyHour = new UpDown(txtEveryWeek[0], 0, 23, fraInterval);
    udnWeeklyHour->setObjectName(QStringLiteral("udnWeeklyHour"));
    udnWeeklyMinute = new UpDown(txtEveryWeek[1], 0, 59, fraInterval);
    udnWeeklyMinute->setObjectName(QStringLiteral("udnWeeklyMinute"));
    for (QWidget *w : std::initializer_list<QWidget *>{cmbEveryWeek, lblEveryWeek[0], txtEveryWeek[0], udnWeeklyHour, lblEveryWeek[1],
                                                       txtEveryWeek[1], udnWeeklyMinute, lblEveryWeek[2]})
        weekRow->addWidget(w);
    g->addLayout(weekRow, 2, 1);
    right->addWidget(fraInterval);

    // Pairs each box with the control that holds its range and value, so one handler can serve all
    // five.
    const std::pair<QLineEdit *, UpDown *> typed[] = {{txtEveryHour, udnHourlyMinute}, {txtEveryDay[0], udnDaylyHour},
                                                      {txtEveryDay[1], udnDaylyMinute}, {txtEveryWeek[0], udnWeeklyHour},
                                                      {txtEveryWeek[1], udnWeeklyMinute}};
    for (const auto &[t, u] : typed) {
        // The box owns its filter. The pair is remembered so that the destructor can detach the
        // filter before the boxes are destroyed.
        auto *leave = new FocusOut(t, [this, t = t, u = u] { typedValue(t, u); });
        t->installEventFilter(leave);
        m_leaveFilters.emplace_back(t, leave);
    }

    right->addStretch(1);
    cmdStartSyukei = new QPushButton(QStringLiteral("自動集計セット"), this);
    cmdStartSyukei->setObjectName(QStringLiteral("cmdStartSyukei"));
    cmdStartSyukei->setToolTip(QStringLiteral("自動集計をセット/解除します。"));
    cmdStartSyukei->setMinimumSize(140, 44);
    cmdBack = new QPushButton(QStringLiteral("戻る"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("集計画面に戻ります。"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdStartSyukei);
    buttons->addStretch(1);
    buttons->addWidget(cmdBack);
    right->addLayout(buttons);
    outer->addLayout(right);
    menuHelp = makeHelpMenu(this);

    connect(ssIVRList, &common_ui::SpreadGrid::cellCheckToggled, this, &frmSyukeiSave_Auto::checkToggled);
    connect(cmdStartSyukei, &QPushButton::clicked, this, &frmSyukeiSave_Auto::cmdStartSyukei_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmSyukeiSave_Auto::cmdBack_Click);
    adjustSize();
}

QList<QMenu *> frmSyukeiSave_Auto::screenMenus() const { return {menuHelp}; }

void frmSyukeiSave_Auto::msbLoadSettings()
{
    // Redrawing is off while the rows are cleared and filled, and has to be switched on again
    // below.
    ssIVRList->setRedraw(false);
    ssIVRList->clearTexts();
    int r = 1;
    if (gclsIVRList) {
        const int n = gclsIVRList->Count();
        // k counts the entries of the list and r the rows of the grid. The entry is fetched before
        // it can be skipped, so the list's position moves on each time: of three devices with the
        // second not on LAN, the first and third land in rows 1 and 2.
        for (int k = 1; k <= kListScanLimit && k <= n; ++k) {
            const IVRListItem item = k == 1 ? gclsIVRList->GetFirstIVRInfo() : gclsIVRList->GetNextIVRInfo();
            if (item.LANUse != 1)
                continue;
            if (r > ssIVRList->maxRows())
                ssIVRList->setMaxRows(r);
            ssIVRList->setText(r, COL_IVRNO, item.IVRNo);
            ssIVRList->setText(r, COL_NAME, item.IVRName.isEmpty() ? item.IP : item.IVRName);
            // Saving finds the device again through this text, and takes a row without it as the
            // end of the list.
            ssIVRList->setText(r, COL_INDEX, QString::number(item.Index));
            ssIVRList->setCellCheckBox(r, COL_CHECK, true);
            ssIVRList->setChecked(r, COL_CHECK, item.Auto != 0);
            ++r;
        }
    }
    const int filled = r - 1;
    // With three devices the grid keeps five rows, and rows 4 and 5 lose their check box; with
    // eight it has eight rows and a scroll bar.
    if (filled > kMinRows) {
        ssIVRList->setMaxRows(filled);
        ssIVRList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        ssIVRList->setMaxRows(kMinRows);
        for (int row = filled + 1; row <= kMinRows; ++row) {
            ssIVRList->setCellCheckBox(row, COL_CHECK, false);
            ssIVRList->setText(row, COL_CHECK, QString());
        }
    }
    ssIVRList->setRedraw(true);

    const int unit = readKey("UnitTime", "0");
    // The range is tested before the value is used as an array index. Any other value selects no
    // unit here.
    if (unit >= 0 && unit <= 2) {
        optEvery[size_t(unit)]->setChecked(true);
        unitChosen(unit);
    }
    // setValue refuses numbers outside the range, so a bad entry in the file leaves the control at
    // its starting 0.
    udnHourlyMinute->setValue(readKey("HourlyMinute", "0"));
    udnDaylyHour->setValue(readKey("DaylyHour", "0"));
    udnDaylyMinute->setValue(readKey("DaylyMinute", "0"));
    // The file counts weekdays from 1 and the list from 0: 1 selects index 0, 日, and 7 selects
    // index 6, 土. A stored 0 becomes -1, which means no selection, and is saved as 0 again.
    cmbEveryWeek->setCurrentIndex(readKey("WeeklyWeektoDay", "1") - 1);
    udnWeeklyHour->setValue(readKey("WeeklyHour", "0"));
    udnWeeklyMinute->setValue(readKey("WeeklyMinute", "0"));
}

void frmSyukeiSave_Auto::msbSaveSettings()
{
    if (gclsIVRList) {
        for (int i = 1; i <= kListScanLimit && i <= ssIVRList->maxRows(); ++i) {
            const QString index = ssIVRList->text(i, COL_INDEX);
            // Rows are filled from 1 without gaps, so the first one without an index ends the
            // devices.
            if (index.isEmpty())
                break;
            // The whole entry is fetched and just its Auto mark changed, so the other fields go
            // back as they were.
            IVRListItem item = gclsIVRList->FindIVRInfo(index.toInt());
            item.Auto = ssIVRList->checked(i, COL_CHECK) ? 1 : 0;
            gclsIVRList->EditIVRInfo(index.toInt(), item);
        }
    }
    // With no unit selected, nothing is written and the stored UnitTime stays.
    for (int i = 0; i < 3; ++i)
        if (optEvery[size_t(i)]->isChecked())
            writeKey("UnitTime", i);
    // The values come from the up-down controls, not from the boxes, so typed text counts only
    // once typedValue has accepted it.
    writeKey("HourlyMinute", udnHourlyMinute->value());
    writeKey("DaylyHour", udnDaylyHour->value());
    writeKey("DaylyMinute", udnDaylyMinute->value());
    writeKey("WeeklyWeektoDay", cmbEveryWeek->currentIndex() + 1);
    writeKey("WeeklyHour", udnWeeklyHour->value());
    writeKey("WeeklyMinute", udnWeeklyMinute->value());
}

int frmSyukeiSave_Auto::mfniCountChecked() const
{
    int n = 0;
    // Filler rows below the devices have no check box and are passed over by the first test.
    for (int r = 1; r <= ssIVRList->maxRows(); ++r)
        n += ssIVRList->isCheckBox(r, COL_CHECK) && ssIVRList->checked(r, COL_CHECK) ? 1 : 0;
    return n;
}

// 0 is the hourly row and 1 the daily one; any other index means the weekly row. The boxes are
// listed apart because they alone also change their background.
void frmSyukeiSave_Auto::setRowEnabled(int index, bool on)
{
    QList<QWidget *> row;
    QList<QWidget *> boxes;
    if (index == 0) {
        row = {txtEveryHour, udnHourlyMinute, lblEveryHour};
        boxes = {txtEveryHour};
    } else if (index == 1) {
        row = {txtEveryDay[0], txtEveryDay[1], lblEveryDay[0], lblEveryDay[1], udnDaylyHour, udnDaylyMinute};
        boxes = {txtEveryDay[0], txtEveryDay[1]};
    } else {
        row = {cmbEveryWeek, txtEveryWeek[0], txtEveryWeek[1], lblEveryWeek[0], lblEveryWeek[1], lblEveryWeek[2], udnWeeklyHour, udnWeeklyMinute};
        boxes = {cmbEveryWeek, txtEveryWeek[0], txtEveryWeek[1]};
    }
    for (QWidget *w : row)
        w->setEnabled(on);
    for (QWidget *w : boxes) {
        QPalette p = w->palette();
        // The background is set by hand so that a locked box takes the colour of a button and does
        // not look ready for typing.
        p.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Button));
        w->setPalette(p);
    }
}

// Enables the row of the chosen unit and disables the other two, so only the times that apply can
// be edited.
void frmSyukeiSave_Auto::unitChosen(int index)
{
    for (int i = 0; i < 3; ++i)
        setRowEnabled(i, i == index);
}

void frmSyukeiSave_Auto::typedValue(QLineEdit *box, UpDown *udn)
{
    bool ok = false;
    const double v = box->text().trimmed().toDouble(&ok);
    // Text that is no finite number becomes -1, below the 0 at which the ranges here start, and is
    // refused. The range is tested on the double, before the cast to int, which could not hold
    // every double.
    const double whole = ok && std::isfinite(v) ? std::nearbyint(v) : -1.0;
    if (!ok || whole < udn->minimum() || whole > udn->maximum()) {
        // Shows the last good value again: 75 typed over 30 minutes goes back to 30. An accepted
        // 07 is rewritten as 7.
        udn->refresh();
        return;
    }
    udn->setValue(int(whole));
}

void frmSyukeiSave_Auto::checkToggled(int row, int col, bool checked)
{
    if (m_loading || col != COL_CHECK || !checked)
        return;
    // The new tick is already in the count, so 100 devices pass and the 101st is taken back.
    // Removing a tick needs no check and has returned above.
    if (mfniCountChecked() > kMaxAutoDevices) {
        QPointer<frmSyukeiSave_Auto> self(this);
        gfniShowMsg(QStringLiteral("１０１台以上の装置を自動集計することはできません。"), kWarning);
        // The screen may have closed while the message was open. The reset itself is no new tick,
        // so it cannot bring the message up again.
        if (self)
            ssIVRList->setChecked(row, col, false);
    }
}

void frmSyukeiSave_Auto::msbCheckAutoStatus()
{
    const int s = gfniGetAutoStatus();
    // Redraws only on a change. A change in the end-after-collection flag alone is not noticed
    // here, so the click handler redraws for that itself.
    if (s != m_lastPolled)
        msbShowAutoStatus(s);
}

void frmSyukeiSave_Auto::msbShowAutoStatus(int iStatus)
{
    // An unknown status leaves the screen and m_lastPolled alone, so the next poll compares with
    // the last status that was drawn.
    if (iStatus < 0 || iStatus > 2)
        return;
    // What is drawn is what the next poll compares with, so a collector that ends at once shows.
    m_lastPolled = iStatus;
    const bool editable = iStatus == 0;
    if (editable) {
        lblStatus->setText(QStringLiteral("解除中"));
        setTextColour(lblStatus, 0x000000);
        cmdStartSyukei->setText(QStringLiteral("自動集計セット"));
    } else {
        lblStatus->setText(iStatus == 1 ? QStringLiteral("セット中") : QStringLiteral("集計中"));
        setTextColour(lblStatus, iStatus == 1 ? 0x0000FF : 0xFF0000);
        // During a collection that is already marked to be the last, the button offers to set
        // again, which takes that mark back.
        const bool offerSet = iStatus == 2 && gfnfGetAutoAfterEnd();
        cmdStartSyukei->setText(offerSet ? QStringLiteral("自動集計セット") : QStringLiteral("自動集計解除"));
    }
    ssIVRList->setReadOnly(!editable);
    for (int r = 1; r <= ssIVRList->maxRows(); ++r)
        ssIVRList->setRowRole(r, editable ? common_ui::SpreadGrid::RowRole::Normal : common_ui::SpreadGrid::RowRole::Locked);
    ssIVRList->setAllBackColor(palette().color(editable ? QPalette::Base : QPalette::Button));
    fraInterval->setEnabled(editable);
    for (QRadioButton *o : optEvery)
        o->setEnabled(editable);
    // Unlocking must not enable all three rows: only the row of the selected unit becomes editable
    // again.
    if (editable) {
        for (int i = 0; i < 3; ++i)
            if (optEvery[size_t(i)]->isChecked())
                unitChosen(i);
    } else {
        for (int i = 0; i < 3; ++i)
            setRowEnabled(i, false);
    }
}

void frmSyukeiSave_Auto::cmdStartSyukei_Click()
{
    QPointer<frmSyukeiSave_Auto> self(this);
    // A second pass happens only when a collection begins while the question about ending is open;
    // the status is then read again and the collecting case applies.
    for (;;) {
        // Saved before anything is started, so the devices and times on the screen are stored by
        // the time the collector begins.
        msbSaveSettings();
        const int s = gfniGetAutoStatus();
        bool sameUser = false;
        const bool running = gfnfIsAutoRunning(&sameUser);
        // A collector set by another user cannot be changed from here; the user is told so and
        // nothing else happens.
        if (running && !sameUser) {
            gfniMsgAutoBusy(1);
            return;
        }
        // The text tells what the user meant to do, and s tells what the collector is doing now.
        // The text can lag behind by up to one poll, so combinations that do not fit together have
        // to be handled too.
        if (cmdStartSyukei->text() == QStringLiteral("自動集計セット")) {
            if (s == AUTOSTATUS_STOPPED) {
                if (mfniCountChecked() == 0) {
                    gfniShowMsg(QStringLiteral("自動集計できる装置がありません。"), kWarning);
                } else if (gfniShowMsg(QStringLiteral("自動集計を開始しますか？"), kQuestion) == kYes && self) {
                    // A collector that does not start is told about and gets no autostart entry.
                    const AutoStartResult started = gfniStartAutoProgram();
                    if (started != AutoStartResult::Started) {
                        msbShowAutoStatus(gfniGetAutoStatus());
                        gfniShowMsg(gfnsAutoStartFailureText(started), kWarning);
                        return;
                    }
                    // Drawn at once, which locks the grid and the times without waiting for the
                    // next poll.
                    msbShowAutoStatus(1);
                    gsbCreateAutoShortcut();
                }
            } else if (s == AUTOSTATUS_WAITING) {
                if (running)
                    gfniShowMsg(QStringLiteral("自動集計が既にセットされています。[管理者として実行]で操作して下さい。"), kWarning);
            } else if (gfniShowMsg(QStringLiteral("集計完了後も自動集計を継続しますか？"), kQuestion) == kYes && self && gfnlGetAutoState() != 0) {
                // Withdraws an earlier order to end after this collection. The flag has to be
                // cleared before the redraw, which reads it to choose the button text; the poll
                // would not redraw, as the status is still 2.
                gsbCreateAutoShortcut();
                gsbSetAutoAfterEnd(false);
                msbShowAutoStatus(2);
            }
            return;
        }
        if (s == AUTOSTATUS_WAITING) {
            if (gfniShowMsg(QStringLiteral("自動集計を終了しますか？"), kQuestion) != kYes || !self)
                return;
            // A collection may have begun while the question was open: then it is the collecting case.
            if (gfnlGetAutoState() == 2)
                continue;
            // No collection is under way in this state, so the program can be closed immediately.
            // The autostart entry goes as well, or the collector could come back later.
            msbShowAutoStatus(0);
            gfnfCloseProgram(gfnsAutoProgramPath());
            gsbDeleteAutoShortcut();
        } else if (s == AUTOSTATUS_COLLECTING) {
            // A running collection is not cut off: the flag asks for the end after it, while the
            // autostart entry is removed now. The redraw then turns the button to the set text.
            if (gfniShowMsg(QStringLiteral("集計完了後に自動集計を終了しますか？"), kQuestion) == kYes && self) {
                gsbDeleteAutoShortcut();
                gsbSetAutoAfterEnd(true);
                msbShowAutoStatus(2);
            }
        }
        // A collector that has stopped by itself in the meantime leaves nothing to release, and
        // the next poll redraws the screen as stopped.
        return;
    }
}

void frmSyukeiSave_Auto::cmdBack_Click()
{
    gsbUnhookWheel();
    // Going back keeps the edits without asking, and they have to be written before the change of
    // screen, while the grid and the controls still exist.
    msbSaveSettings();
    screens::gsbChangeForm(QStringLiteral("frmSyukei"), this);
}

} // namespace tally
