/*
 * Builds a two-tab window of labels from a WindowSetup and then feeds it along two paths. A 50 ms
 * timer polls the connection of the current slot and rewrites the labels, while each connection's
 * status signal adds a line to the log of its own slot, shown or not. The slot number ties
 * together the connection, its signal link, the log text and the log box. A window with several
 * slots displays nothing until setLAN has supplied a connection and ChangeCurrentSocketState has
 * chosen a slot.
 */
#include "link/frmSocketState.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "common/Widgets.h"
#include "link/SocketControl.h"
#include "platform/QtMessageBoxes.h"

namespace lanlink {

namespace {

// Numbered fields of Status1: index, title; some only the program's device information shows.
struct Field {
    // Key of the value label in m_common or m_debug and the suffix of its object name; the refresh
    // finds the label by this number, not by its position.
    int index;
    const char *title;
    bool programOnly = false;
};
// The order here is the order on the page. The index need not equal the printed number: 502 is
// titled 5-2 and 81 is titled 8-1, which keeps the keys unique.
const Field kFields[] = {
    {1, "1.装置番号："}, {3, "3.本体時刻："}, {4, "4.動作モード："}, {5, "5.登録ファイル名："},
    {502, "5-2.登録ファイルの有無："}, {503, "5-3.登録更新トリガ："}, {6, "6.登録データ更新年月日："},
    {7, "7.年間タイマー使用情報：", true}, {72, "7.年間タイマー開始年：", true}, {81, "8-1.時集計作成：", true},
    {82, "8-2.日集計作成：", true}, {83, "8-3.週集計作成：", true}, {84, "8-4.月集計作成：", true},
    {8, "8.前回臨時集計日時："}, {9, "9.集計データ数："}, {10, "10.MainVer："}, {11, "11.LineVer："},
    {12, "12.R/PVer："}, {22, "22.クリア間隔："}, {23, "23.クリア日単位時刻："}, {24, "24.クリア週単位時刻："},
    {25, "25.クリア月単位時刻："}, {26, "26.モニタ開始日時："}, {27, "27.本体アラーム情報："},
    {28, "28.時集計データ数："}, {29, "29.日集計データ数："}, {30, "30.週集計データ数："},
    {31, "31.月集計データ数："}, {32, "32.臨時集計データ数："}, {33, "33.ﾏﾆｭｱﾙ動作モード："},
    {34, "34.ﾏﾆｭｱﾙ選択ﾊﾟﾀｰﾝ："}, {35, "35.ﾏﾆｭｱﾙツリーﾊﾟﾀｰﾝ："}, {36, "36.ﾏﾆｭｱﾙ無条件No："},
    {37, "37.ﾏﾆｭｱﾙ応答専用Ch："}, {38, "38.ﾒｯｾｰｼﾞ情報有無："}, {42, "42.登録データ書込み許可：", true},
    {49, "49.回線ボード有無情報：", true},
};

// The call timers of line 1, by the debug frame's numbering; on Status1 they carry it plus 100.
constexpr int kDebugOnStatus1 = 100;
// Indexes 38 and 42 also occur in kFields. The offset turns them into 138 and 142 on Status1, so
// that two fields do not share one entry of m_common.
const Field kDebugFields[] = {
    {38, "38.集計トリガ："}, {39, "39.集計結果："}, {40, "40.ベル経過時間："}, {41, "41.回線閉塞時間："},
    {42, "42.お待たせ時間："}, {43, "43.メッセージトリガ："}, {44, "44.メッセージCh："}, {45, "45.転送先呼出時間："},
    {46, "46転送先別呼出時間："}, {47, "47.転送先No："}, {48, "48.通話時間："},
};

const char *const kMainStateTitles[8] = {"0.応答モード：", "1.タイマーモード：", "2.本体動作：", "3.リモート動作：",
                                          "4.Line登録中：", "5.Line転送中：", "6.定時集計：", "7.アラーム："};
} // namespace

frmSocketState::frmSocketState(QWidget *parent) : frmSocketState(packet::programWindow(), parent) {}

// The setup is held by reference, so it must outlive the window. Its slotCount must not exceed
// kMaxSlots, the size of the slot arrays.
frmSocketState::frmSocketState(const packet::WindowSetup &setup, QWidget *parent) : QWidget(parent, Qt::Window), m_setup(setup)
{
    setObjectName(QStringLiteral("frmSocketState"));
    setWindowTitle(QStringLiteral("パケット通信"));
    // This has to precede buildStatus1, which shows the log box of m_current. With several slots
    // m_current stays -1, so no box is visible and the timer handler returns at once.
    if (setup.slotCount == 1)
        m_current = 0;

    m_timer.setInterval(50);
    m_timer.setObjectName(QStringLiteral("tmrSocketInfo"));
    connect(&m_timer, &QTimer::timeout, this, &frmSocketState::tmrSocketInfo_Timer);

    auto *top = new QVBoxLayout(this);
    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("SSTab1"));
    top->addWidget(m_tab);
    // The pages scroll, so that the window fits on any desktop.
    auto scrolled = [](QWidget *page) {
        // The area has no parent here; setWidget gives it the page and addTab then passes the area
        // to the tab widget. Each page is built before this call because QScrollArea expects the
        // layout to be in place when the widget is set.
        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(page);
        return area;
    };
    auto *page1 = new QWidget;
    buildStatus1(page1);
    m_tab->addTab(scrolled(page1), QStringLiteral("Status1"));
    auto *page2 = new QWidget;
    buildStatus2(page2);
    m_tab->addTab(scrolled(page2), QStringLiteral("Status2"));
    fitIntoScreen();
    // Otherwise LAN_OnStatusChanged starts and stops the timer.
    if (!setup.refreshFollowsStatus)
        m_timer.start();
}

frmSocketState::~frmSocketState() = default;

void frmSocketState::fitIntoScreen()
{
    // Its own size where the desktop has room, never more than the room its screen leaves free
    // (the window frame included): the window opens at every automatic write.
    QScreen *s = screen();
    if (!s)
        return;
    const QRect room = s->availableGeometry();
    // Before the first show there is no window handle, so the frame counts as zero; showEvent
    // repeats the fit with the real margins.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize want(platform::twips(m_setup.widthTwips), platform::twips(m_setup.heightTwips));
    // The minimum size is applied last and so wins over the room on a very small screen.
    resize(want.boundedTo(room.size().shrunkBy(frame)).expandedTo(minimumSize()));
    const QSize outer = size().grownBy(frame);
    const QPoint at = m_setup.atTopLeft ? room.topLeft() : frameGeometry().topLeft();
    // QRect::right() is left + width - 1, hence the + 1. In a room from 0 with width 1280, a
    // window 1000 wide may start at 0 to 280. If the window is wider than the room, std::max
    // raises the upper limit to the left edge, because std::clamp needs its low bound not above
    // its high one.
    move(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())),
         std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
}

// Spontaneous show events come from the window system, for example on restoring a minimized
// window, and keep the user's size and place. A show made by the program fits the window anew.
void frmSocketState::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The frame around the window is known once it is shown.
    if (!event->spontaneous())
        fitIntoScreen();
}

void frmSocketState::buildStatus1(QWidget *page)
{
    // The layout must be on the page before the first place call, since addField fetches it from
    // there.
    auto *grid = new QGridLayout(page);
    int row = 0;
    auto place = [&](int index, const char *title) {
        // Fields run down a column and then move to the next title and value pair. With fieldRows
        // 20, the 24th field has row 23 and lands in grid row 3, title in column 2, value in
        // column 3. The state frame starts at column 4, so a third pair would overlap it.
        m_common[index] = addField(page, index, QString::fromUtf8(title), row % m_setup.fieldRows, (row / m_setup.fieldRows) * 2);
        ++row;
    };
    for (const Field &f : kFields)
        if (m_setup.programFields || !f.programOnly)
            place(f.index, f.title);
    // The test must match the one in tmrSocketInfo_Timer, which picks m_debug or m_common by the
    // same flag.
    if (!m_setup.debugFrame)
        for (const Field &f : kDebugFields)
            place(f.index + kDebugOnStatus1, f.title);

    auto *fraMainState = new QGroupBox(QStringLiteral("2.本体動作状態"), page);
    fraMainState->setObjectName(QStringLiteral("fraMainState"));
    auto *ms = new QGridLayout(fraMainState);
    for (int i = 0; i < 8; ++i) {
        auto *t = new QLabel(QString::fromUtf8(kMainStateTitles[i]), fraMainState);
        t->setObjectName(QStringLiteral("lblMainStateTitle_%1").arg(i));
        m_mainState[i] = common_ui::label(fraMainState, QStringLiteral("lblMainState_%1").arg(i), {});
        // The dot itself stays; the timer shows the state by colour alone, green for on and black
        // for off.
        m_mainState[i]->setText(QStringLiteral("●"));
        m_mainState[i]->setStyleSheet(QStringLiteral("color: black"));
        ms->addWidget(t, i, 0);
        ms->addWidget(m_mainState[i], i, 1);
    }
    grid->addWidget(fraMainState, 0, 4, 9, 2);
    m_lblConnectTo = common_ui::label(page, QStringLiteral("lblConnectTo"), {});
    m_lblPCState = common_ui::label(page, QStringLiteral("lblPCState"), {});
    grid->addWidget(new QLabel(QStringLiteral("接続先："), page), m_setup.connectRow, 4);
    grid->addWidget(m_lblConnectTo, m_setup.connectRow, 5);
    grid->addWidget(new QLabel(QStringLiteral("PC側ステータス："), page), m_setup.connectRow + 1, 4);
    grid->addWidget(m_lblPCState, m_setup.connectRow + 1, 5);

    // Without packetDump these pointers stay null, which the timer and the click handler test for.
    if (m_setup.packetDump) {
        m_chkPacketRange = new QCheckBox(QStringLiteral("+0x400～"), page);
        m_chkPacketRange->setObjectName(QStringLiteral("chkPacketRange"));
        // The clicked signal does not fire on setChecked, so code that sets the box must refresh
        // the range column itself.
        connect(m_chkPacketRange, &QCheckBox::clicked, this, &frmSocketState::chkPacketRange_Click);
        grid->addWidget(m_chkPacketRange, m_setup.connectRow + 2, 4);
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        m_txtRange = new QPlainTextEdit(page);
        m_txtRange->setObjectName(QStringLiteral("txtRange"));
        m_txtRange->setReadOnly(true);
        m_txtRange->setFont(fixed);
        m_txtRange->setPlainText(packet::rangeColumn(false));
        m_txtPacket = new QPlainTextEdit(page);
        m_txtPacket->setObjectName(QStringLiteral("txtPacket"));
        m_txtPacket->setReadOnly(true);
        m_txtPacket->setFont(fixed);
        auto *dumpRow = new QHBoxLayout;
        dumpRow->addWidget(m_txtRange, 1);
        dumpRow->addWidget(m_txtPacket, 6);
        grid->addLayout(dumpRow, 19, 0, 1, 6);
    }
    // One log box a slot in the same place; only the shown slot's is visible.
    for (int s = 0; s < m_setup.slotCount; ++s) {
        // Boxes exist for slots below slotCount only; the remaining m_debugTxt entries stay null,
        // which is why slot numbers are checked against slotCount and not kMaxSlots.
        auto *box = new QPlainTextEdit(page);
        box->setObjectName(m_setup.slotCount == 1 ? QStringLiteral("debug_txt") : QStringLiteral("debug_txt_%1").arg(s));
        box->setReadOnly(true);
        box->setVisible(s == m_current);
        grid->addWidget(box, 20, 0, 1, 6);
        m_debugTxt[size_t(s)] = box;
    }
}

void frmSocketState::buildStatus2(QWidget *page)
{
    auto *p2 = new QVBoxLayout(page);
    auto *fraLines = new QGroupBox(QStringLiteral("回線毎情報"), page);
    fraLines->setObjectName(QStringLiteral("fraLines"));
    auto *lg = new QGridLayout(fraLines);
    for (int half = 0; half < 2; ++half) {
        for (int j = 0; j < 9; ++j) {
            const packet::WindowSetup::LineColumn &col = m_setup.lineColumns[j];
            // A special first title applies to the left half alone; a null one falls back to the
            // common title.
            const char *title = half == 0 && col.firstColumnTitle ? col.firstColumnTitle : col.title;
            lg->addWidget(new QLabel(QString::fromUtf8(title), fraLines), 0, half * 10 + 1 + j);
        }
        for (int r = 0; r < 12; ++r) {
            const int k = half * 12 + r; // line k + 1
            lg->addWidget(new QLabel(QStringLiteral("回線%1").arg(k + 1), fraLines), r + 1, half * 10);
            for (int j = 0; j < 9; ++j) {
                const QString name = packet::lineLabelName(m_setup.lineColumns[j].value) + QStringLiteral("_%1").arg(k);
                m_line[j][k] = common_ui::label(fraLines, name, {});
                lg->addWidget(m_line[j][k], r + 1, half * 10 + 1 + j);
            }
        }
    }
    p2->addWidget(fraLines);
    auto *fraRec = new QGroupBox(QStringLiteral("メッセージ録音情報"), page);
    fraRec->setObjectName(QStringLiteral("fraMessageRecInfo"));
    auto *rg = new QGridLayout(fraRec);
    // Sixteen rows of sixteen, with zero-based labels for one-based messages. Row 2 is headed
    // 33-48, and its cell c = 4 is label 36, which shows message 37.
    for (int r = 0; r < 16; ++r) {
        rg->addWidget(new QLabel(QStringLiteral("%1-%2：").arg(r * 16 + 1).arg(r * 16 + 16), fraRec), r, 0);
        for (int c = 0; c < 16; ++c) {
            const int i = r * 16 + c;
            m_messageRec[i] = common_ui::label(fraRec, QStringLiteral("lblMessageRecInfo_%1").arg(i), {});
            rg->addWidget(m_messageRec[i], r, c + 1);
        }
    }
    p2->addWidget(fraRec);
    if (m_setup.debugFrame) {
        auto *fraDebugs = new QGroupBox(QStringLiteral("デバッグ用データ(回線１)"), page);
        fraDebugs->setObjectName(QStringLiteral("fraDebugs"));
        auto *dg = new QGridLayout(fraDebugs);
        int drow = 0;
        // Six fields to a column pair: the seventh, index 44, has drow 6 and starts the second
        // pair at row 0, column 2. The keys in m_debug carry no offset.
        for (const Field &f : kDebugFields) {
            dg->addWidget(new QLabel(QString::fromUtf8(f.title), fraDebugs), drow % 6, (drow / 6) * 2);
            m_debug[f.index] = common_ui::label(fraDebugs, QStringLiteral("lblDebug_%1").arg(f.index), {});
            dg->addWidget(m_debug[f.index], drow % 6, (drow / 6) * 2 + 1);
            ++drow;
        }
        p2->addWidget(fraDebugs);
    }
}

QLabel *frmSocketState::addField(QWidget *page, int index, const QString &title, int row, int column)
{
    // The cast is unchecked, so the page must already have a QGridLayout.
    auto *grid = static_cast<QGridLayout *>(page->layout());
    auto *t = new QLabel(title, page);
    // The title of field 38 carries index 0.
    t->setObjectName(QStringLiteral("lblCommonReceiveTitle_%1").arg(index == 38 ? 0 : index));
    // The value label keeps index 38 in its name. It alone is returned, since the title never
    // changes.
    QLabel *v = common_ui::label(page, QStringLiteral("lblCommonReceive_%1").arg(index), {});
    grid->addWidget(t, row, column);
    grid->addWidget(v, row, column + 1);
    return v;
}

void frmSocketState::setLAN(int slot, SocketControl *lan)
{
    if (slot < 0 || slot >= m_setup.slotCount)
        return;
    const size_t s = size_t(slot);
    // Without this the former connection would go on writing into this slot's log. The log text
    // itself is kept when the connection changes.
    if (m_connections[s])
        disconnect(m_connections[s]);
    m_lan[s] = lan;
    // The lambda adds the slot number, which the signal does not carry. A null lan just leaves the
    // slot empty.
    if (lan)
        m_connections[s] = connect(lan, &SocketControl::OnStatusChanged, this,
                                   [this, slot](int st, int a, int e) { LAN_OnStatusChanged(slot, st, a, e); });
}

void frmSocketState::ChangeCurrentSocketState(int currentIndex)
{
    if (m_setup.slotCount == 1 || currentIndex < 0 || currentIndex >= m_setup.slotCount)
        return;
    // The log box changes at once, the labels with the next timer tick.
    m_current = currentIndex;
    for (int s = 0; s < m_setup.slotCount; ++s)
        m_debugTxt[size_t(s)]->setVisible(s == currentIndex);
}

void frmSocketState::appendLog(int slot, const QString &line)
{
    const size_t s = size_t(slot);
    // The stored text keeps CR LF, which the line limit counts and logText returns; only the copy
    // for the box is reduced to LF. The slot is not checked here, so callers must pass a valid
    // one.
    m_logText[s] += line;
    QString shown = m_logText[s];
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_debugTxt[s]->setPlainText(shown);
}

void frmSocketState::LAN_OnStatusChanged(int slot, int changedStatus, int answer, int errorCode)
{
    if (slot < 0 || slot >= m_setup.slotCount)
        return;
    // One timer serves all slots: any status other than 0 starts it and 0 stops it. This comes
    // before the text test, so a status that logs nothing still controls the refresh.
    if (m_setup.refreshFollowsStatus) {
        if (changedStatus != 0)
            m_timer.start();
        else
            m_timer.stop();
    }
    const size_t s = size_t(slot);
    const QString text = packet::statusEventText(changedStatus, answer, errorCode, m_lan[s] ? m_lan[s]->IP() : QString(), m_setup.wording);
    if (text.isEmpty())
        return;
    // At 1000 line ends the whole log is emptied, not trimmed, and the new event becomes its first
    // entry.
    if (m_logText[s].count(QStringLiteral("\r\n")) >= kMaxLogLines)
        m_logText[s].clear();
    appendLog(slot, m_setup.logLine(text));
}

void frmSocketState::tmrSocketInfo_Timer()
{
    // The QPointer turns null when the control is destroyed; the labels then keep their last
    // values.
    if (m_current < 0 || !m_lan[size_t(m_current)])
        return;
    const SocketControl &c = *m_lan[size_t(m_current)];
    m_lblConnectTo->setText(c.IP());
    m_lblPCState->setText(QStringLiteral("&H") + packet::hex(c.Status(), m_setup));

    // With at(), an index that has no label throws instead of adding a null pointer to the map, so
    // each index passed here needs a label made by buildStatus1.
    packet::fieldTexts(c, m_setup, [this](int i, const QString &t) { m_common.at(i)->setText(t); });
    packet::debugFieldTexts(c, m_setup, [this](int i, const QString &t) {
        (m_setup.debugFrame ? m_debug.at(i) : m_common.at(i + kDebugOnStatus1))->setText(t);
    });
    // The control numbers lines and messages from 1, the label arrays from 0.
    for (int k = 1; k <= 24; ++k)
        for (int j = 0; j < 9; ++j)
            m_line[j][k - 1]->setText(packet::lineText(c, m_setup.lineColumns[j].value, k, m_setup));
    for (int k = 1; k <= 256; ++k)
        m_messageRec[k - 1]->setText(QString::number(c.zn39_MessageRecInfo(k)));

    // An empty buffer leaves the last dump in view. The check box is created together with
    // m_txtPacket, so it needs no test of its own.
    if (m_txtPacket && !c.ReceiveBufferString.isEmpty())
        m_txtPacket->setPlainText(packet::dump(c.ReceiveBufferString, m_chkPacketRange->isChecked()));

    // Field 4; a mode without a caption leaves the label as it is.
    QLabel *mode = m_common.at(4);
    // Taken before the caption changes, because the log line shows the old and the new text.
    const QString before = mode->text();
    const int m = c.d04_ActMode();
    bool known = false;
    const QString caption = m_setup.modeCaption(m, &known);
    if (known)
        mode->setText(caption);
    // m_lastShownMode starts at 255, so the first other mode is logged as a change. A mode without
    // a caption is logged too, with the same text on both sides of the arrow.
    if (m_setup.logModeChanges && m != m_lastShownMode) {
        appendLog(m_current, m_setup.logLine(before + QStringLiteral(" → ") + mode->text()));
        m_lastShownMode = m;
    }

    // State numbers start at 0, unlike lines and messages.
    for (int i = 0; i < 8; ++i)
        m_mainState[i]->setStyleSheet(c.b02_MainState(i) ? QStringLiteral("color: #00ff00") : QStringLiteral("color: black"));
}

void frmSocketState::chkPacketRange_Click()
{
    // Only the address column changes here; the dump follows at the next tick that finds data in
    // the buffer.
    if (m_chkPacketRange)
        m_txtRange->setPlainText(packet::rangeColumn(m_chkPacketRange->isChecked()));
}

} // namespace lanlink
