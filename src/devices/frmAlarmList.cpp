/*
 * Shows the alarms held in a device's alarm word in a stay-on-top window and keeps the widget that
 * asked for it disabled meanwhile. DisplayIVRAlarm is the way in: it creates the window when none
 * is loaded, refills a loaded one, and unloads it when the word yields no rows. The pointer behind
 * current() is the state the static functions share, and closeEvent resets it. Closing and
 * destruction both enable the caller again.
 */
#include "devices/frmAlarmList.h"

#include "devices/monitor/MonitorLogic.h"
#include "platform/WindowOwner.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace devices {

namespace {
// A QPointer turns null by itself when the window is destroyed, for example together with its
// parent, so the static functions then find no list instead of a dangling address.
QPointer<frmAlarmList> &current()
{
    static QPointer<frmAlarmList> list;
    return list;
}

// The level's sign: 1 error, 2 warning, 3 information.
QIcon levelIcon(int level)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (level == 2) {
        const QPointF tri[] = {{8, 1}, {15, 14}, {1, 14}};
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(0xFF, 0xD8, 0x00));
        p.drawPolygon(tri, 3);
        p.drawLine(QPointF(8, 5), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(level == 1 ? QColor(0xD0, 0x10, 0x10) : QColor(0x20, 0x60, 0xD0));
        p.drawEllipse(QRectF(1, 1, 14, 14));
        p.setPen(QPen(Qt::white, 2));
        if (level == 1) {
            p.drawLine(QPointF(5, 5), QPointF(11, 11));
            p.drawLine(QPointF(11, 5), QPointF(5, 11));
        } else {
            p.drawLine(QPointF(8, 7), QPointF(8, 12));
            p.drawPoint(QPointF(8, 4));
        }
    }
    return QIcon(pm);
}
} // namespace

frmAlarmList *frmAlarmList::instance() { return current(); }

// show() and close() both arrive here because setVisible is virtual; the base class is called just
// when placeBeforeShow returns true.
void frmAlarmList::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible, platform::Centre::OnScreen))
        QDialog::setVisible(visible);
}

frmAlarmList::frmAlarmList(QWidget *caller)
    : QDialog(caller ? caller->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_caller(caller)
{
    setObjectName(QStringLiteral("frmAlarmList"));
    setWindowTitle(QStringLiteral("装置アラーム情報"));
    // An accepted close deletes the window later, from the event loop, so the object still exists
    // for a while after close() returns.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("装置に異常が発生しました。装置の状態を確認して下さい。"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setStyleSheet(QStringLiteral("color: red;"));
    v->addWidget(hint);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    v->addWidget(line);
    m_lvwAlarm = new QListWidget(this);
    m_lvwAlarm->setObjectName(QStringLiteral("lvwAlarm"));
    m_lvwAlarm->setMinimumSize(420, 160);
    v->addWidget(new QLabel(QStringLiteral("アラームの種類"), this));
    v->addWidget(m_lvwAlarm);
    auto *h = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("エラーNo："), this);
    title->setObjectName(QStringLiteral("lblAlarmNoTitle"));
    m_lblAlarmNo = new QLabel(QStringLiteral("00000000"), this);
    m_lblAlarmNo->setObjectName(QStringLiteral("lblAlarmNo"));
    auto *close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setToolTip(QStringLiteral("この画面を閉じます。"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    h->addWidget(title);
    h->addWidget(m_lblAlarmNo);
    h->addStretch();
    h->addWidget(close);
    v->addLayout(h);
    if (m_caller)
        m_caller->setEnabled(false);
}

frmAlarmList::~frmAlarmList()
{
    // Covers a list destroyed without a close event, as when its parent window is deleted. The
    // QPointer is null if the caller went first.
    if (m_caller)
        m_caller->setEnabled(true);
}

void frmAlarmList::closeEvent(QCloseEvent *event)
{
    // Closing gives the caller back at once, not only when the window is deleted later.
    if (m_caller)
        m_caller->setEnabled(true);
    // After unloadList the pointer is already null. It matches when the user closes the window,
    // and without the reset DisplayIVRAlarm could refill a window that is waiting for its
    // deletion.
    if (current() == this)
        current() = nullptr;
    QDialog::closeEvent(event);
}

void frmAlarmList::fill(qint32 alarmNo)
{
    m_lvwAlarm->clear();
    for (const monitor::AlarmRow &r : monitor::alarmRows(alarmNo))
        new QListWidgetItem(levelIcon(r.level), r.text, m_lvwAlarm);
    m_lblAlarmNo->setText(monitor::alarmNoText(alarmNo));
}

void frmAlarmList::DisplayIVRAlarm(QWidget *caller, qint32 alarmNo)
{
    if (monitor::alarmRows(alarmNo).isEmpty()) {
        // Nothing to list: a hidden list would leave its caller disabled.
        unloadList();
        return;
    }
    frmAlarmList *w = current();
    // A loaded list is refilled and keeps the caller it was created with.
    if (!w) {
        w = new frmAlarmList(caller);
        current() = w;
    }
    w->fill(alarmNo);
    w->show();
    w->raise();
}

void frmAlarmList::unloadList()
{
    if (frmAlarmList *w = current()) {
        current() = nullptr;
        w->close();
    }
}

} // namespace devices
