/*
 * Builds the window of the automatic collection and ties the run to its surroundings. Load() makes
 * one socket and one link per device position, passes each socket's status signal on to AutoRun,
 * and starts the tray icon and two of the timers once the run has loaded. From then on the timers
 * drive the run, and the run calls back through the AutoHost methods to update rows, log and
 * balloons. A close goes through closeEvent() and Unload(), an end asked for by the run through
 * endProgram(); both finish with programEnded(), and m_unloaded keeps the teardown from running
 * twice.
 */
#include "collector/frmAutoMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

#include "common/Widgets.h"
#include "collector/mdlMainModule.h"
#include "common/Globals.h"
#include "common/mdlPath.h"
#include "common/SpreadGrid.h"
#include "link/frmSocketState.h"
#include "platform/AppPath.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"
#include "tally/TotalClass.h"

namespace collector {

// Compared one by one in this order by debugKey(). Any other key press in between, Shift included,
// starts the sequence again.
const std::array<int, 10> frmAutoMain::kDebugKeys = {Qt::Key_R, Qt::Key_U, Qt::Key_D, Qt::Key_9, Qt::Key_2,
                                                     Qt::Key_8, Qt::Key_6, Qt::Key_D, Qt::Key_B, Qt::Key_G};

namespace {

// The program's icon "CONNECTED": drawn here, the program has no image files of its own.
QIcon connectedIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 102, 204));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(2, 2, 28, 28, 6, 6);
    // NoPen, set for the rectangle, would leave the character undrawn as well, so a pen is needed
    // again before drawText().
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(13);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("集"));
    return QIcon(pm);
}

using common_ui::label;

} // namespace

frmAutoMain::frmAutoMain(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAutoMain"));
    // A minimise box only: the collector is ended by the configuration program, the session's end
    // or its own run, never from its title bar.
    platform::setTitleBarBoxes(this, platform::TitleBox::Minimize);
    setWindowTitle(QStringLiteral("RUD-9286 自動集計"));
    setWindowIcon(connectedIcon());
    // The collector's boxes stand on its window while it is shown, active or not.
    platform::setProgramWindow(this);
    // The positions below are in the same twips: the grid spans 60 + 11145 = 11205 and the log
    // ends at 2580 + 1425 = 4005, which leaves a margin of 60 at the right and at the bottom. A
    // change of size here has to be carried through to them.
    setFixedSize(platform::twips(11265), platform::twips(4065));

    m_grid = new common_ui::SpreadGrid(this);
    m_grid->setObjectName(QStringLiteral("ssIVRList"));
    m_grid->setMaxCols(8);
    m_grid->setMaxRows(kMaxDevices);
    m_grid->setRowNumbersShown(false);
    m_grid->setColHidden(0, true);
    m_grid->setRowHeightPoints(12.75);
    m_grid->setReadOnly(true);
    m_grid->setWordWrap(true);  // a status wider than its column takes a taller row (rowChanged)
    m_grid->setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック")));
    const char *const headers[] = {"装置番号", "接続先", "ステータス", "IP", "Port", "開始時刻", "終了時刻", "Index"};
    // A width of 0 hides the column: IP, Port and Index are still filled by rowChanged() but not
    // seen. Both arrays count from 0 while the grid's first data column is 1, hence c - 1.
    const double widths[] = {8, 18.12, 40, 0, 0, 8.25, 8.25, 0};
    for (int c = 1; c <= 8; ++c) {
        m_grid->setText(0, c, QString::fromUtf8(headers[c - 1]));
        if (widths[c - 1] == 0)
            m_grid->setColHidden(c, true);
        else
            m_grid->setColWidthChars(c, widths[c - 1]);
    }
    platform::setTwipsGeometry(m_grid, 60, 60, 11145, 2160);

    platform::setTwipsGeometry(label(this, "lblNextTotalTimeTitle", QStringLiteral("次回集計日時")), 7200, 2290, 1300, 255);
    m_lblNextTotalTime = label(this, "lblNextTotalTime", QString());
    m_lblNextTotalTime->setTextFormat(Qt::PlainText);
    platform::setTwipsGeometry(m_lblNextTotalTime, 8560, 2290, 2600, 255);
    platform::setTwipsGeometry(label(this, "lblLog", QStringLiteral("動作ログ")), 60, 2290, 1200, 255);
    // This title, the combo box and the two edit fields stay hidden until turnDebugOn() shows
    // them.
    m_lblIVRStateTitle = label(this, "lblIVRStateTitle", QStringLiteral("ステータス表示："));
    platform::setTwipsGeometry(m_lblIVRStateTitle, 1400, 2290, 1500, 255);
    m_lblIVRStateTitle->hide();
    m_cmbIVRState = new QComboBox(this);
    m_cmbIVRState->setObjectName(QStringLiteral("cmbIVRState"));
    platform::setTwipsGeometry(m_cmbIVRState, 2900, 2250, 2600, 300);
    m_cmbIVRState->hide();
    m_text1 = new QLineEdit(QStringLiteral("0"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    platform::setTwipsGeometry(m_text1, 5600, 2250, 500, 300);
    m_text1->hide();
    m_text2 = new QLineEdit(QStringLiteral("31"), this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    platform::setTwipsGeometry(m_text2, 6150, 2250, 500, 300);
    m_text2->hide();

    m_txtLog = new QPlainTextEdit(this);
    m_txtLog->setObjectName(QStringLiteral("txtLog"));
    m_txtLog->setReadOnly(true);
    m_txtLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = m_txtLog->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_txtLog->setPalette(pal);
    platform::setTwipsGeometry(m_txtLog, 60, 2580, 11145, 1425);

    m_tmrNowTime.setObjectName(QStringLiteral("tmrNowTime"));
    m_tmrNowTime.setInterval(kNowTimeIntervalMs);
    m_tmrMakeTotal.setObjectName(QStringLiteral("tmrMakeTotal"));
    m_tmrMakeTotal.setInterval(kMakeTotalIntervalMs);
    m_tmrDeleteBalloon.setObjectName(QStringLiteral("tmrDeleteBalloon"));
    m_tmrDeleteBalloon.setInterval(kDeleteBalloonIntervalMs);
    connect(&m_tmrNowTime, &QTimer::timeout, this, &frmAutoMain::tmrNowTime_Timer);
    connect(&m_tmrMakeTotal, &QTimer::timeout, this, &frmAutoMain::tmrMakeTotal_Timer);
    connect(&m_tmrDeleteBalloon, &QTimer::timeout, this, &frmAutoMain::tmrDeleteBalloon_Timer);
    // Only the balloon timer runs from here on; the other two wait for a successful Load(), since
    // their handlers tick the run.
    m_tmrDeleteBalloon.start();

    // activated() comes only from a choice by the user, so filling the list and setting its index
    // in Load() does not reach the state window.
    connect(m_cmbIVRState, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (gfDebugMode && m_socketState)
            m_socketState->ChangeCurrentSocketState(index);
    });
    // Only an edit of the second field applies the pair, so the unit in the first has to be
    // entered before the minute. Text that is not a whole number in either field leaves the run as
    // it was.
    connect(m_text2, &QLineEdit::textChanged, this, [this] {
        bool ok1 = false;
        bool ok2 = false;
        const int unit = m_text1->text().toInt(&ok1);
        const int minute = m_text2->text().toInt(&ok2);
        if (ok1 && ok2)
            m_run->setHourlyForTrial(unit, minute);
    });

    // The window sees every key before its controls.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // Made last, because the run receives this window as its host and the host methods write to
    // the controls created above.
    m_run = std::make_unique<AutoRun>(*this);
    // Tells the log how many screen lines a text takes. With a viewport 408 pixels wide the usable
    // width is 400, so a line of 900 pixels gives ceil(2.25) = 3. An empty line still counts as 1,
    // and the lower limit on the width prevents a division by zero or a negative result.
    m_run->log().setMeasure([this](const QString &line) {
        const int width = qMax(1, m_txtLog->viewport()->width() - 8);
        const int advance = m_txtLog->fontMetrics().horizontalAdvance(line);
        return qMax(1, int(std::ceil(double(advance) / double(width))));
    });
}

frmAutoMain::~frmAutoMain()
{
    // Stopped while sockets, links and tray still exist. The members go after this body in reverse
    // order of declaration: the links before the sockets they refer to, and the run last, because
    // the sockets' status handlers use it.
    m_run->stop();
    delete m_socketState;
}

bool frmAutoMain::debugMode() const { return gfDebugMode; }

bool frmAutoMain::Load(IVRListClass &list)
{
    // In these two states the call changes nothing and reports success; going on would replace the
    // sockets and clear the log under a run at work.
    if (m_run->runState() == RUN_LEFTOVERS || m_run->runState() == RUN_MAKING)
        return true;
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    m_run->log().clear();
    m_txtLog->clear();
    for (int i = 0; i < kMaxDevices; ++i) {
        // Replacing a socket also drops its old signal connection, so a repeated load does not
        // deliver a status twice. The handler captures i by value and thereby keeps its own device
        // position.
        m_sck[size_t(i)] = std::make_unique<lanlink::SocketControl>();
        m_sck[size_t(i)]->setObjectName(QStringLiteral("sckLAN_%1").arg(i));
        m_sck[size_t(i)]->setEnabled(true);
        m_links[size_t(i)] = std::make_unique<SocketLink>(*m_sck[size_t(i)]);
        connect(m_sck[size_t(i)].get(), &lanlink::SocketControl::OnStatusChanged, this,
                [this, i](int status, int answer, int error) { m_run->onStatusChanged(i, status, answer, error); });
    }
    // Sockets and links must be in place before this call, as link() hands them to the run. On
    // false the function leaves before a tray icon is made or the timers are started.
    if (!m_run->load(AutoRun::readDeviceList(list)))
        return false;
    m_cmbIVRState->clear();
    // Items are added in the order of the rows, so the index of a choice is also the device
    // position.
    for (int p = 0; p < m_run->deviceCount(); ++p)
        m_cmbIVRState->addItem(m_run->row(p).ivrNo + QLatin1Char(':') + m_run->row(p).name);
    m_cmbIVRState->setCurrentIndex(0);
    showNextTime();

    m_tray = std::make_unique<CTray>();
    m_tray->setIcon(connectedIcon());
    m_tray->setToolTipText(QStringLiteral("RUD-9286 自動集計"));
    m_tray->AddIcon();
    connect(m_tray.get(), &CTray::Click, this, &frmAutoMain::TaskTray_Click);
    connect(m_tray.get(), &CTray::MouseUp, this, &frmAutoMain::TaskTray_MouseUp);
    m_tmrNowTime.start();
    m_tmrMakeTotal.start();
    return true;
}

void frmAutoMain::showAtStart()
{
    // Minimizing brings on changeEvent(), which then hides the window and leaves the tray icon.
    if (m_tray && m_tray->available())
        showMinimized();
    else
        showNormal();
}

// Null for a position outside 0 to kMaxDevices - 1, and for a valid one until Load() has made the
// links.
AutoLink *frmAutoMain::link(int pos) { return pos >= 0 && pos < kMaxDevices ? m_links[size_t(pos)].get() : nullptr; }

void frmAutoMain::showBalloon(const QString &title, const QString &text)
{
    // The run can ask for a balloon while it loads, before the tray icon exists; such a request is
    // dropped.
    if (m_tray)
        m_tray->ShowBalloon(title, text, 0, 0);
}

bool frmAutoMain::windowOrTrayVisible() const { return !m_unloaded && (isVisible() || (m_tray && m_tray->Visible())); }

void frmAutoMain::closeWindow()
{
    // Qt sends the close event to a hidden window too, so closeEvent() and its teardown also run
    // when the window is behind the tray icon.
    hide();
    close();
}

void frmAutoMain::endProgram(AutoMessage message)
{
    // The message comes first, while the mutexes are still held. A missing save folder then takes
    // the full teardown, other messages only release the mutexes. Setting m_unloaded afterwards
    // makes a later Unload() return at once, and windowOrTrayVisible() answers false from here on.
    gsbShowAutoMessage(message);
    if (message == AUTOMSG_NO_SAVE_FOLDER)
        Unload();
    else
        gsbReleaseAutoMutexes();
    m_unloaded = true;
    m_ended = true;
    emit programEnded();
}

void frmAutoMain::rowChanged(int pos)
{
    const DeviceRow &r = m_run->row(pos);
    // Positions count from 0, but row 0 of the grid's text calls holds the headings, so position 0
    // is written to row 1. The height calls further down take pos itself.
    const int row = pos + 1;
    m_grid->setRedraw(false);
    m_grid->setText(row, 1, r.ivrNo);
    m_grid->setText(row, 2, r.name);
    m_grid->setText(row, 3, r.status);
    m_grid->setCellForeColor(row, 3, r.statusRed ? QColor(255, 0, 0) : palette().color(QPalette::ButtonText));
    m_grid->setText(row, 4, r.ip);
    m_grid->setText(row, 5, r.ivrNo.isEmpty() ? QString() : QString::number(r.port));
    m_grid->setText(row, 6, r.startTime);
    m_grid->setText(row, 7, r.endTime);
    m_grid->setText(row, 8, r.ivrNo.isEmpty() ? QString() : QString::number(r.index));
    // A status wider than its column (a failure and a file waiting for the tally menu) takes more
    // lines in a taller row, so that it is read whole.
    const QFontMetrics fm(m_grid->font());
    const int oneLine = m_grid->verticalHeader()->defaultSectionSize();
    const int width = m_grid->colWidthPixels(3) - 8;
    // With a column of 300 pixels, a status 295 wide fails the test (295 + 8 > 300) and is
    // measured again, wrapped to 292; its height plus 4 becomes the row height, but never less
    // than one line. A line break in the text leads there too, however short the text is.
    const int want = fm.horizontalAdvance(r.status) + 8 > m_grid->colWidthPixels(3) || r.status.contains(u'\n')
                         ? std::max(oneLine, fm.boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWordWrap, r.status).height() + 4)
                         : oneLine;
    // Setting the height only on a difference spares the grid a new layout for each status change.
    if (m_grid->rowHeight(pos) != want)
        m_grid->setRowHeight(pos, want);
    m_grid->setRedraw(true);
}

void frmAutoMain::logChanged()
{
    QString shown = m_run->log().text();
    // The log text keeps CRLF line ends; the control gets a copy with plain line feeds, and the
    // log itself stays unchanged.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_txtLog->setPlainText(shown);
    // Replacing the whole text loses the scroll position, so the view is taken back to the newest
    // entry.
    m_txtLog->moveCursor(QTextCursor::End);
    m_txtLog->verticalScrollBar()->setValue(m_txtLog->verticalScrollBar()->maximum());
}

void frmAutoMain::showNextTime() { m_lblNextTotalTime->setText(m_run->nextTimeText()); }

void frmAutoMain::tmrNowTime_Timer()
{
    // The run goes first, so that the label shows the time as it stands after this tick.
    m_run->tickNowTime();
    showNextTime();
}

void frmAutoMain::tmrMakeTotal_Timer() { m_run->tickMakeTotal(); }

void frmAutoMain::tmrDeleteBalloon_Timer()
{
    // The clock is advanced by the timer's own interval; when it reports that the time is up, an
    // empty title and text replace the balloon.
    if (balloonClock().tick(m_tmrDeleteBalloon.interval()) && m_tray)
        m_tray->ShowBalloon(QString(), QString(), 0, 0);
}

void frmAutoMain::restoreFromTray()
{
    // Clears only the minimized flag and keeps the others; with the flag still set, show() would
    // bring the window back minimized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (gfDebugMode && m_socketState)
        m_socketState->showNormal();
    show();
    if (m_tray)
        m_tray->DeleteIcon();
}

void frmAutoMain::TaskTray_Click() { restoreFromTray(); }

void frmAutoMain::TaskTray_MouseUp(int button)
{
    if (button == 2)
        restoreFromTray();
}

void frmAutoMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Any change of window state, restoring as well as minimizing, first empties the balloon.
    showBalloon(QString(), QString());
    if (windowState() & Qt::WindowMinimized) {
        // Without a notification area the window stays where the user can reach it.
        if (!m_tray || !m_tray->available())
            return;
        // After the state change is complete: a minimized show would otherwise show it again.
        QMetaObject::invokeMethod(this, [this] {
            // Checked again because this runs later from the event loop: the window may have been
            // restored or unloaded meanwhile, and would then be hidden or get its icon back
            // wrongly.
            if (!(windowState() & Qt::WindowMinimized) || m_unloaded)
                return;
            hide();
            if (gfDebugMode && m_socketState)
                m_socketState->hide();
            m_tray->AddIcon();
        }, Qt::QueuedConnection);
    } else if (!(windowState() & Qt::WindowMaximized)) {
        raise();
        activateWindow();
    }
}

// Only a session end during a tally can be refused. If the tally can be cancelled and the
// cancelling succeeds, the end goes ahead; otherwise the user gets the saving message and the
// answer is false.
bool frmAutoMain::QueryUnload(bool sessionEnding)
{
    tally::TotalClass *tlc = m_run->TLC();
    if (!sessionEnding || !tlc)
        return true;
    if (tlc->IsCancelable() && tlc->Cancel())
        return true;
    gsbShowAutoMessage(AUTOMSG_SAVING);
    return false;
}

void frmAutoMain::closeEvent(QCloseEvent *event)
{
    if (!QueryUnload(false)) {
        event->ignore();
        return;
    }
    event->accept();
    Unload();
    m_ended = true;
    emit programEnded();
}

void frmAutoMain::Unload()
{
    if (m_unloaded)
        return;
    // Set before anything is torn down, so that a nested call returns at once and a queued hide
    // from changeEvent() does not put the tray icon back.
    m_unloaded = true;
    m_run->stop();
    m_tmrNowTime.stop();
    m_tmrMakeTotal.stop();
    if (m_tray)
        m_tray->DeleteIcon();
    if (gfDebugMode && m_socketState)
        m_socketState->close();
    // The connections end with the window: one still receiving would otherwise give its image
    // its name after the removal below, between here and the end of the event loop.
    for (const auto &sck : m_sck) {
        // The entries are null when the window goes away without a Load() having made them.
        if (sck) {
            sck->Abort();
            sck->setEnabled(false);
        }
    }
    gsbReleaseAutoMutexes();
    // With the debug mode on, the images of the connections are left on disk.
    if (!gfDebugMode)
        removeConnectionImages();
}

void frmAutoMain::turnDebugOn()
{
    // This global flag also changes later steps: the state window is hidden, restored and closed
    // along with this one, and Unload() keeps the connection images. It is not cleared again here.
    gfDebugMode = true;
    if (!m_socketState)
        m_socketState = new lanlink::frmSocketState(lanlink::packet::collectorWindow());
    // Only the devices at positions 0 and 1 are connected to the state window, although the combo
    // box lists all loaded devices.
    m_socketState->setLAN(0, m_sck[0].get());
    m_socketState->setLAN(1, m_sck[1].get());
    m_socketState->ChangeCurrentSocketState(0);
    m_socketState->show();
    m_text1->show();
    m_text2->show();
    m_lblIVRStateTitle->show();
    m_cmbIVRState->show();
}

void frmAutoMain::debugKey(int key)
{
    if (gfDebugMode)
        return;
    // m_debugKeyStep is the number of keys matched so far. A wrong key sets it to 0 and is not
    // tried as a new first key: after R R U the count is 0, not 2. The tenth match resets it and
    // turns the mode on.
    if (key == kDebugKeys[size_t(m_debugKeyStep)]) {
        ++m_debugKeyStep;
    } else {
        m_debugKeyStep = 0;
        return;
    }
    if (m_debugKeyStep == int(kDebugKeys.size())) {
        m_debugKeyStep = 0;
        turnDebugOn();
    }
}

void frmAutoMain::keyPressEvent(QKeyEvent *event)
{
    // A key a control did not take comes here too; it was counted when the control got it.
    if (!m_keySeenByControl)
        debugKey(event->key());
    QWidget::keyPressEvent(event);
}

bool frmAutoMain::eventFilter(QObject *watched, QEvent *event)
{
    // A press that a control ignores is passed up to keyPressEvent() of this window. The flag, set
    // here and cleared on release, keeps that press from being counted twice. The event itself is
    // not consumed, so the controls work as usual.
    if (event->type() == QEvent::KeyPress) {
        m_keySeenByControl = true;
        debugKey(static_cast<QKeyEvent *>(event)->key());
    } else if (event->type() == QEvent::KeyRelease) {
        m_keySeenByControl = false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace collector
