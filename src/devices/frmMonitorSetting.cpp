/*
 * Builds a modal dialog with two tabs whose contents are stored by two separate routes. The
 * constructor creates the widgets first, then fills them from the "Monitor" section of
 * PCSetting.ini and from the clear schedule held by the monitor's sckLAN. Names, thresholds and
 * conditions go back to the ini file when cmdBackClick runs, while the schedule goes to the device
 * only through cmdSetClearTimeClick. After a send, the static ButtonPushed stays true until it is
 * cleared from outside, and a 100 ms timer polls it to lock and unlock the buttons. Both ways of
 * closing end in closeScreen.
 */
#include "devices/frmMonitorSetting.h"

#include "common/ProgressSource.h"
#include "common/mdlIni.h"
#include "common/mdlMsgTables.h"
#include "common/mdlWindow.h"
#include "devices/frmMonitor.h"
#include "devices/monitor/MonitorLogic.h"
#include "link/SocketControl.h"
#include "platform/TitleBar.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace devices {

using namespace monitor;

bool frmMonitorSetting::ButtonPushed = false;

namespace {
const QString kIni = QStringLiteral("PCSetting.ini");
const QString kSection = QStringLiteral("Monitor");
// Indexed by threshold box (0-9), not by counter row (0-7). Boxes 5 and 6 are the minutes and
// seconds of one row, 7 and 8 those of the next.
const char *const kUnits[10] = {"件 (0～9999999)", "件 (0～999999)", "％", "％", "件 (0～999999)", "分", "秒 (0秒～900分)", "分",
                                "秒 (0秒～900分)", "件 (0～999999)"};
// Threshold boxes of each counter row.
const std::array<std::array<int, 2>, 8> kBoxes{{{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1}, {5, 6}, {7, 8}, {9, -1}}};
} // namespace

// Needs a non-null monitor whose sckLAN exists, because the reported schedule is read through it
// before the constructor ends. The tabs must be built before the values are loaded, since loading
// writes straight into their widgets.
frmMonitorSetting::frmMonitorSetting(frmMonitor *monitor)
    : QDialog(monitor, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_monitor(monitor)
{
    setObjectName(QStringLiteral("frmMonitorSetting"));
    platform::setTitleBarBoxes(this, {});
    setWindowTitle(QStringLiteral("モニター設定"));
    // The dialog deletes itself after closing, so a plain pointer to it goes stale; the monitor
    // holds it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    // The flag is static and outlives each dialog, so a wait left from an earlier one must not
    // carry over.
    ButtonPushed = false;
    auto *v = new QVBoxLayout(this);
    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("tabMonitorSetting"));
    m_tab->addTab(buildItemTab(), QStringLiteral("表示名/お知らせ条件"));
    m_tab->addTab(buildClearTab(), QStringLiteral("自動件数クリア"));
    v->addWidget(m_tab);
    m_cmdBack = new QPushButton(QStringLiteral("閉じる"), this);
    m_cmdBack->setObjectName(QStringLiteral("cmdBack"));
    m_cmdBack->setToolTip(QStringLiteral("この画面を閉じます。"));
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(m_cmdBack);
    v->addLayout(h);
    // A fixed border: the size its contents need, and no other.
    v->setSizeConstraint(QLayout::SetFixedSize);
    // Left only by 閉じる, which stores what was typed.
    keepOpenOnEscape(this);
    connect(m_cmdBack, &QPushButton::clicked, this, &frmMonitorSetting::cmdBackClick);
    m_tmrSetPushTimer = new QTimer(this);
    // Only prepared here; the polling begins with cmdSetClearTimeClick.
    m_tmrSetPushTimer->setInterval(100);
    connect(m_tmrSetPushTimer, &QTimer::timeout, this, &frmMonitorSetting::tmrSetPushTimerTick);

    // The values in force: the section, and the schedule the device reports.
    const MonitorSettings s = MonitorSettings::load([](const QString &k, const QString &d) { return gfnsReadIni(kIni, kSection, k, d); });
    // The condition number doubles as the combo index (0 以上, 1 以下, 2 なし), and load() has already
    // forced it into 0-2. Reordering the combo entries would change the meaning of stored
    // settings.
    for (int k = 0; k < 8; ++k) {
        m_txtMonitorItem[static_cast<size_t>(k)]->setText(s.itemName[static_cast<size_t>(k)]);
        m_cmbZyouken[static_cast<size_t>(k)]->setCurrentIndex(s.zyouken[static_cast<size_t>(k)]);
    }
    for (int b = 0; b < 10; ++b)
        m_txtAlarmCount[static_cast<size_t>(b)]->setText(s.alarmCount[static_cast<size_t>(b)]);
    const lanlink::SocketControl &sck = *monitor->sckLAN();
    const ReportedSchedule r = decodeSchedule(sck.v22_ClearIntervalType(), sck.info().clearTimeDayly, sck.info().clearTimeWeekly,
                                              sck.info().clearTimeMonthly);
    // Interval 3 means no automatic clear; 0, 1 and 2 are daily, weekly and monthly.
    const bool none = r.interval == 3;
    m_optAutoClear[none ? 0 : 1]->setChecked(true);
    // With no automatic clear, the daily button is still preselected, so switching to クリアする finds
    // an interval already chosen.
    m_optClearInterval[static_cast<size_t>(none ? 0 : r.interval)]->setChecked(true);
    const std::array<std::optional<int>, 7> values{r.dailyHour, r.dailyMinute, r.weeklyHour, r.weeklyMinute,
                                                   r.monthlyDay, r.monthlyHour, r.monthlyMinute};
    for (size_t i = 0; i < 7; ++i) {
        // A value the device reports wrongly shows as unset (an empty box); the spinner keeps its low end.
        if (values[i]) {
            m_udnNum[i]->setValue(*values[i]);
            // The box is written directly because the spinner signals changes only. A reported
            // hour of 0 equals the spinner's starting value, so no signal would come and the box
            // would stay empty.
            m_txtClear[i]->setText(QString::number(*values[i]));
        } else {
            m_txtClear[i]->clear();
        }
    }
    // The device counts weekdays 1-7, the combo 0-6, so 1 selects 日. Index -1 leaves the combo
    // without a choice when the reported day is out of range.
    m_cmbWeeklyWeektoDay->setCurrentIndex(r.weekday ? *r.weekday - 1 : -1);
    applyClearEnabling();
}

// Also covers destruction that did not pass through closeScreen, such as deletion by the parent
// monitor.
frmMonitorSetting::~frmMonitorSetting() { gsbCloseProgress(); }

// Ends the polling under way so that tmrSetPushTimerTick can be called by hand; a later
// cmdSetClearTimeClick starts the timer again.
void frmMonitorSetting::handDriven() { m_tmrSetPushTimer->stop(); }

// Grid row 0 holds the headings, rows 1-8 the counters and row 9 the reset button, hence the k +
// 1. The page has no parent here; addTab takes ownership of it.
QWidget *frmMonitorSetting::buildItemTab()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    auto title = [&](const QString &name, const QString &text, int col) {
        auto *l = new QLabel(text, page);
        l->setObjectName(name);
        g->addWidget(l, 0, col);
    };
    title(QStringLiteral("lblMonitorItem"), QStringLiteral("表示名"), 0);
    title(QStringLiteral("lblAlermCount"), QStringLiteral("数値"), 1);
    title(QStringLiteral("lblZyouken"), QStringLiteral("条件"), 2);
    for (int k = 0; k < 8; ++k) {
        const auto i = static_cast<size_t>(k);
        m_txtMonitorItem[i] = new QLineEdit(page);
        m_txtMonitorItem[i]->setObjectName(QStringLiteral("txtMonitorItem_%1").arg(k));
        limitBoxChars(m_txtMonitorItem[i], 6);
        g->addWidget(m_txtMonitorItem[i], k + 1, 0);
        auto *boxes = new QHBoxLayout;
        for (int b : kBoxes[i]) {
            // -1 marks a row with a single threshold box.
            if (b < 0)
                continue;
            auto *t = new QLineEdit(page);
            t->setObjectName(QStringLiteral("txtAlarmCount_%1").arg(b));
            t->setAlignment(Qt::AlignRight);
            t->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), t));
            limitBoxChars(t, thresholdMaxLength(b)); // after the digits rule, which it keeps
            t->setFixedWidth(b == 0 ? 80 : 60);
            // Lets eventFilter note the text on entry, which the editingFinished handler below
            // needs as its fallback.
            t->installEventFilter(this);
            m_txtAlarmCount[static_cast<size_t>(b)] = t;
            auto *unit = new QLabel(QString::fromUtf8(kUnits[b]), page);
            unit->setObjectName(QStringLiteral("lblKen_%1").arg(b));
            boxes->addWidget(t);
            boxes->addWidget(unit);
            // Checked when editing ends, not per key, so a half-typed number is left alone. In box
            // 2 (top 100) "150" brings back the text noted on entry, and "007" becomes "7".
            connect(t, &QLineEdit::editingFinished, this, [this, b, t] {
                const QString kept = acceptThreshold(b, t->text(), m_oldAlarmCount[static_cast<size_t>(b)]);
                t->setText(kept);
                // 900 minutes are 54000 seconds, the most a wait counter can show. With seconds
                // left at 59 the threshold would be 54059, which no counter reaches.
                if ((b == 5 || b == 7) && kept == QLatin1String("900"))
                    m_txtAlarmCount[static_cast<size_t>(b + 1)]->setText(QStringLiteral("0"));
            });
        }
        boxes->addStretch();
        g->addLayout(boxes, k + 1, 1);
        m_cmbZyouken[i] = new QComboBox(page);
        m_cmbZyouken[i]->setObjectName(QStringLiteral("cmbZyouken_%1").arg(k));
        m_cmbZyouken[i]->addItems({QStringLiteral("以上"), QStringLiteral("以下"), QStringLiteral("なし")});
        g->addWidget(m_cmbZyouken[i], k + 1, 2);
    }
    auto *init = new QPushButton(QStringLiteral("表示名をすべて初期値にする"), page);
    init->setObjectName(QStringLiteral("cmdInitItemName"));
    init->setToolTip(QStringLiteral("設定されている表示名をすべて初期値に戻します。"));
    connect(init, &QPushButton::clicked, this, &frmMonitorSetting::cmdInitItemNameClick);
    g->addWidget(init, 9, 0, 1, 2, Qt::AlignLeft);
    return page;
}

// The seven boxes and spinners share one index order: 0-1 daily, 2-3 weekly, 4-6 monthly. The
// constructor and cmdSetClearTimeClick rely on the same order, so a change here must be made there
// too.
QWidget *frmMonitorSetting::buildClearTab()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *h = new QHBoxLayout;
    m_optAutoClear[0] = new QRadioButton(QStringLiteral("クリアしない"), page);
    m_optAutoClear[1] = new QRadioButton(QStringLiteral("クリアする"), page);
    for (int i = 0; i < 2; ++i) {
        m_optAutoClear[static_cast<size_t>(i)]->setObjectName(QStringLiteral("optAutoClear_%1").arg(i));
        h->addWidget(m_optAutoClear[static_cast<size_t>(i)]);
        connect(m_optAutoClear[static_cast<size_t>(i)], &QRadioButton::toggled, this, [this] { applyClearEnabling(); });
    }
    h->addStretch();
    v->addLayout(h);
    m_fraAutoClear = new QGroupBox(page);
    m_fraAutoClear->setObjectName(QStringLiteral("fraAutoClear"));
    auto *g = new QGridLayout(m_fraAutoClear);
    static const char *const intervals[3] = {"日単位", "週単位", "月単位"};
    for (int i = 0; i < 3; ++i) {
        // Radio buttons exclude each other within one parent. The intervals sit in the group box
        // and the on/off pair on the page, so the two choices stay independent.
        auto *o = new QRadioButton(QString::fromUtf8(intervals[i]), m_fraAutoClear);
        o->setObjectName(QStringLiteral("optClearInterval_%1").arg(i));
        m_optClearInterval[static_cast<size_t>(i)] = o;
        g->addWidget(o, i, 0);
    }
    struct Spin {
        int lo, hi;
    };
    // Lowest and highest value per spinner, in the shared index order; only the day of the month
    // starts at 1.
    const std::array<Spin, 7> ranges{{{0, 23}, {0, 59}, {0, 23}, {0, 59}, {1, 31}, {0, 23}, {0, 59}}};
    static const char *const boxNames[7] = {"txtDaylyHour", "txtDaylyMinute", "txtWeeklyHour", "txtWeeklyMinute",
                                            "txtMonthlyDay", "txtMonthlyHour", "txtMonthlyMinute"};
    for (size_t i = 0; i < 7; ++i) {
        m_txtClear[i] = new QLineEdit(m_fraAutoClear);
        m_txtClear[i]->setObjectName(QLatin1String(boxNames[i]));
        m_txtClear[i]->setAlignment(Qt::AlignRight);
        m_txtClear[i]->setFixedWidth(40);
        m_txtClear[i]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_txtClear[i]));
        m_udnNum[i] = new QSpinBox(m_fraAutoClear);
        m_udnNum[i]->setObjectName(QStringLiteral("udnNum_%1").arg(10 + static_cast<int>(i)));
        // Set before valueChanged is connected: the day spinner moves from 0 to 1 here, and that
        // must not fill its box.
        m_udnNum[i]->setRange(ranges[i].lo, ranges[i].hi);
        m_udnNum[i]->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        // Narrow on purpose: the number is shown in the line edit beside it, and the spinner
        // serves for its arrows and as the holder of the accepted value.
        m_udnNum[i]->setFixedWidth(18);
        QLineEdit *box = m_txtClear[i];
        QSpinBox *spin = m_udnNum[i];
        // The two connections cannot loop, because setText does not emit editingFinished.
        connect(spin, &QSpinBox::valueChanged, box, [box](int value) { box->setText(QString::number(value)); });
        // Only a number in range reaches the spinner; the box is then rewritten from it in either
        // case. With the hour at 8, typing 25 or nothing brings back 8, and "09" ends as "9".
        connect(box, &QLineEdit::editingFinished, spin, [box, spin] {
            bool ok = false;
            const int value = box->text().toInt(&ok);
            if (ok && value >= spin->minimum() && value <= spin->maximum())
                spin->setValue(value);
            box->setText(QString::number(spin->value()));
        });
    }
    auto lbl = [&](int n, const QString &text) {
        auto *l = new QLabel(text, m_fraAutoClear);
        l->setObjectName(QStringLiteral("lblClearExp_%1").arg(n));
        return l;
    };
    auto row = [&](int r, std::initializer_list<QWidget *> ws) {
        auto *hl = new QHBoxLayout;
        for (QWidget *w : ws)
            hl->addWidget(w);
        hl->addStretch();
        g->addLayout(hl, r, 1);
    };
    m_cmbWeeklyWeektoDay = new QComboBox(m_fraAutoClear);
    m_cmbWeeklyWeektoDay->setObjectName(QStringLiteral("cmbWeeklyWeektoDay"));
    // Sunday comes first, so index + 1 is the device's weekday number.
    m_cmbWeeklyWeektoDay->addItems({QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("火"), QStringLiteral("水"),
                                    QStringLiteral("木"), QStringLiteral("金"), QStringLiteral("土")});
    row(0, {lbl(0, QStringLiteral("毎日")), m_txtClear[0], m_udnNum[0], lbl(1, QStringLiteral("時")), m_txtClear[1], m_udnNum[1],
            lbl(2, QStringLiteral("分"))});
    row(1, {lbl(3, QStringLiteral("毎週")), m_cmbWeeklyWeektoDay, lbl(4, QStringLiteral("曜日")), m_txtClear[2], m_udnNum[2],
            lbl(5, QStringLiteral("時")), m_txtClear[3], m_udnNum[3], lbl(6, QStringLiteral("分"))});
    row(2, {lbl(7, QStringLiteral("毎月")), m_txtClear[4], m_udnNum[4], lbl(8, QStringLiteral("日")), m_txtClear[5], m_udnNum[5],
            lbl(9, QStringLiteral("時")), m_txtClear[6], m_udnNum[6], lbl(10, QStringLiteral("分"))});
    auto *note = lbl(11, QStringLiteral("※毎月29日・30日・31日に設定したときは、　 クリアされないときがあります。"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    note->setWordWrap(true);
    g->addWidget(note, 3, 0, 1, 2);
    v->addWidget(m_fraAutoClear);
    m_cmdSetClearTime = new QPushButton(QStringLiteral("登録"), page);
    m_cmdSetClearTime->setObjectName(QStringLiteral("cmdSetClearTime"));
    m_cmdSetClearTime->setToolTip(QStringLiteral("入力内容を登録します。"));
    connect(m_cmdSetClearTime, &QPushButton::clicked, this, &frmMonitorSetting::cmdSetClearTimeClick);
    auto *hb = new QHBoxLayout;
    hb->addStretch();
    hb->addWidget(m_cmdSetClearTime);
    v->addLayout(hb);
    v->addStretch();
    return page;
}

// Notes the text of a threshold box as focus enters it, so acceptThreshold has something to return
// to. The event is passed on to the base class, so the box still handles its focus as usual.
bool frmMonitorSetting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (size_t b = 0; b < m_txtAlarmCount.size(); ++b)
            if (watched == m_txtAlarmCount[b])
                m_oldAlarmCount[b] = m_txtAlarmCount[b]->text();
    }
    return QDialog::eventFilter(watched, event);
}

// The search is recursive and reaches every widget inside the group box. The 登録 button lies
// outside it and stays usable, so that クリアしない can be sent as well.
void frmMonitorSetting::applyClearEnabling()
{
    const bool on = m_optAutoClear[1]->isChecked();
    // The group box itself stays enabled so that its disabled contents read as such.
    for (QWidget *w : m_fraAutoClear->findChildren<QWidget *>())
        w->setEnabled(on);
}

void frmMonitorSetting::cmdInitItemNameClick()
{
    // The message box may be ended by the monitor closing this dialog while the call waits. The
    // guarded pointer detects a deleted dialog, m_closed one that is closed but not yet deleted.
    const QPointer<frmMonitorSetting> self(this);
    const int a = gfniMsgMonitor(5);
    if (!self || m_closed)
        return;
    // Only answer 6 resets the names, and only in the boxes; they reach the ini file through
    // cmdBackClick.
    if (a == 6)
        for (int k = 0; k < 8; ++k)
            m_txtMonitorItem[static_cast<size_t>(k)]->setText(defaultItemName(k));
}

// Sends the schedule from the spinners rather than the text boxes, since the spinners hold
// in-range numbers at all times. A box still shown empty therefore sends its spinner's value.
void frmMonitorSetting::cmdSetClearTimeClick()
{
    // Raised before the send: if the answer were handled during the call, raising the flag
    // afterwards would leave the dialog waiting.
    ButtonPushed = true;
    ClearSchedule s;
    // Same coding as the reported interval: 3 none, 1 weekly, 2 monthly, otherwise 0 daily.
    s.interval = m_optAutoClear[0]->isChecked() ? 3 : m_optClearInterval[1]->isChecked() ? 1 : m_optClearInterval[2]->isChecked() ? 2 : 0;
    s.dailyHour = m_udnNum[0]->value();
    s.dailyMinute = m_udnNum[1]->value();
    s.weekday = m_cmbWeeklyWeektoDay->currentIndex() + 1;
    s.weeklyHour = m_udnNum[2]->value();
    s.weeklyMinute = m_udnNum[3]->value();
    s.monthlyDay = m_udnNum[4]->value();
    s.monthlyHour = m_udnNum[5]->value();
    s.monthlyMinute = m_udnNum[6]->value();
    // Passed as plain numbers, not BCD. The spinner ranges keep them well within a byte.
    m_monitor->sckLAN()->ChangeMonitorSetting(quint8(s.interval), quint8(s.dailyHour), quint8(s.dailyMinute), quint8(s.weekday),
                                              quint8(s.weeklyHour), quint8(s.weeklyMinute), quint8(s.monthlyDay),
                                              quint8(s.monthlyHour), quint8(s.monthlyMinute));
    // The buttons are locked by the first tick, 100 ms from now, not by this call.
    m_tmrSetPushTimer->start();
}

// Polls for the end of the wait. A lost connection comes first, because no answer can then clear
// ButtonPushed and the user must still be able to leave. While waiting, both buttons are locked;
// once the flag is cleared, both are released and the polling ends.
void frmMonitorSetting::tmrSetPushTimerTick()
{
    if (!m_monitor || m_monitor->sckLAN()->Status() == lanlink::STATUS_NONE) {
        m_cmdBack->setEnabled(true);
        m_tmrSetPushTimer->stop();
    } else if (ButtonPushed) {
        m_cmdSetClearTime->setEnabled(false);
        m_cmdBack->setEnabled(false);
    } else {
        m_cmdSetClearTime->setEnabled(true);
        m_cmdBack->setEnabled(true);
        m_tmrSetPushTimer->stop();
    }
}

// Writes all eight names and conditions and all ten thresholds, changed or not. A schedule edited
// but not sent with 登録 is not stored.
void frmMonitorSetting::cmdBackClick()
{
    MonitorSettings s;
    for (int k = 0; k < 8; ++k) {
        s.itemName[static_cast<size_t>(k)] = m_txtMonitorItem[static_cast<size_t>(k)]->text();
        s.zyouken[static_cast<size_t>(k)] = m_cmbZyouken[static_cast<size_t>(k)]->currentIndex();
    }
    for (int b = 0; b < 10; ++b)
        s.alarmCount[static_cast<size_t>(b)] = m_txtAlarmCount[static_cast<size_t>(b)]->text();
    s.save([](const QString &k, const QString &v) { gfnfWriteIni(kIni, kSection, k, v); });
    closeScreen();
}

void frmMonitorSetting::closeScreen()
{
    if (m_closed)
        return;
    // Set before anything is closed: ending the message box lets cmdInitItemNameClick continue,
    // and it must see the dialog as closed. It also makes a second call do nothing.
    m_closed = true;
    m_tmrSetPushTimer->stop();
    gsbCloseProgress();
    closeModelessBox();
    close();
}

} // namespace devices
