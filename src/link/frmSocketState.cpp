#include "link/frmSocketState.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include "common/Widgets.h"
#include "link/PacketText.h"
#include "link/SocketControl.h"
#include "platform/QtMessageBoxes.h"

namespace lanlink {

namespace {
QString dec(long long v) { return QString::number(v); }
QString tf(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Numbered fields of Status1: index, title.
struct Field {
    int index;
    const char *title;
};
const Field kFields[] = {
    {1, "1.装置番号："}, {3, "3.本体時刻："}, {4, "4.動作モード："}, {5, "5.登録ファイル名："},
    {502, "5-2.登録ファイルの有無："}, {503, "5-3.登録更新トリガ："}, {6, "6.登録データ更新年月日："},
    {7, "7.年間タイマー使用情報："}, {72, "7.年間タイマー開始年："}, {81, "8-1.時集計作成："},
    {82, "8-2.日集計作成："}, {83, "8-3.週集計作成："}, {84, "8-4.月集計作成："},
    {8, "8.前回臨時集計日時："}, {9, "9.集計データ数："}, {10, "10.MainVer："}, {11, "11.LineVer："},
    {12, "12.R/PVer："}, {22, "22.クリア間隔："}, {23, "23.クリア日単位時刻："}, {24, "24.クリア週単位時刻："},
    {25, "25.クリア月単位時刻："}, {26, "26.モニタ開始日時："}, {27, "27.本体アラーム情報："},
    {28, "28.時集計データ数："}, {29, "29.日集計データ数："}, {30, "30.週集計データ数："},
    {31, "31.月集計データ数："}, {32, "32.臨時集計データ数："}, {33, "33.ﾏﾆｭｱﾙ動作モード："},
    {34, "34.ﾏﾆｭｱﾙ選択ﾊﾟﾀｰﾝ："}, {35, "35.ﾏﾆｭｱﾙツリーﾊﾟﾀｰﾝ："}, {36, "36.ﾏﾆｭｱﾙ無条件No："},
    {37, "37.ﾏﾆｭｱﾙ応答専用Ch："}, {38, "38.ﾒｯｾｰｼﾞ情報有無："}, {42, "42.登録データ書込み許可："},
    {49, "49.回線ボード有無情報："},
};

const char *const kMainStateTitles[8] = {"0.応答モード：", "1.タイマーモード：", "2.本体動作：", "3.リモート動作：",
                                          "4.Line登録中：", "5.Line転送中：", "6.定時集計：", "7.アラーム："};

// Line rows: value label names and titles.
const char *const kLineNames[9] = {"lblLineState", "lblArrivalRank", "lblCountArrival", "lblCountAnswer", "lblCountSAnswer",
                                   "lblCountRingOff", "lblMaxWaitTime", "lblCountOutou", "lblTotalWaitTime"};
const char *const kLineTitles[9] = {"13.回線状態：", "14.着信順位：", "15.着信件数：", "16.応答件数：", "17.即時応答件数：",
                                    "18.待ち時間発生件数：", "19.最大待ち時間：", "20.応答専用件数", "21.総待ち時間："};

const Field kDebugFields[] = {
    {38, "38.集計トリガ："}, {39, "39.集計結果："}, {40, "40.ベル経過時間："}, {41, "41.回線閉塞時間："},
    {42, "42.お待たせ時間："}, {43, "43.メッセージトリガ："}, {44, "44.メッセージCh："}, {45, "45.転送先呼出時間："},
    {46, "46転送先別呼出時間："}, {47, "47.転送先No："}, {48, "48.通話時間："},
};
} // namespace

frmSocketState::frmSocketState(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSocketState"));
    setWindowTitle(QStringLiteral("パケット通信"));
    move(0, 0);
    resize(platform::twips(13410), platform::twips(13350));

    m_timer.setInterval(50);
    m_timer.setObjectName(QStringLiteral("tmrSocketInfo"));
    connect(&m_timer, &QTimer::timeout, this, &frmSocketState::tmrSocketInfo_Timer);

    auto *top = new QVBoxLayout(this);
    m_tab = new QTabWidget(this);
    m_tab->setObjectName(QStringLiteral("SSTab1"));
    top->addWidget(m_tab);

    // Status1
    auto *page1 = new QWidget;
    auto *p1 = new QGridLayout(page1);
    int row = 0;
    for (const Field &f : kFields) {
        const int col = row < 19 ? 0 : 2;
        m_common[f.index] = addField(page1, f.index, QString::fromUtf8(f.title), row % 19, col);
        ++row;
    }
    auto *fraMainState = new QGroupBox(QStringLiteral("2.本体動作状態"), page1);
    fraMainState->setObjectName(QStringLiteral("fraMainState"));
    auto *ms = new QGridLayout(fraMainState);
    for (int i = 0; i < 8; ++i) {
        auto *t = new QLabel(QString::fromUtf8(kMainStateTitles[i]), fraMainState);
        t->setObjectName(QStringLiteral("lblMainStateTitle_%1").arg(i));
        m_mainState[i] = common_ui::label(fraMainState, QStringLiteral("lblMainState_%1").arg(i), {});
        m_mainState[i]->setText(QStringLiteral("●"));
        m_mainState[i]->setStyleSheet(QStringLiteral("color: black"));
        ms->addWidget(t, i, 0);
        ms->addWidget(m_mainState[i], i, 1);
    }
    p1->addWidget(fraMainState, 0, 4, 9, 2);
    m_lblConnectTo = common_ui::label(page1, QStringLiteral("lblConnectTo"), {});
    m_lblPCState = common_ui::label(page1, QStringLiteral("lblPCState"), {});
    p1->addWidget(new QLabel(QStringLiteral("接続先："), page1), 9, 4);
    p1->addWidget(m_lblConnectTo, 9, 5);
    p1->addWidget(new QLabel(QStringLiteral("PC側ステータス："), page1), 10, 4);
    p1->addWidget(m_lblPCState, 10, 5);
    m_chkPacketRange = new QCheckBox(QStringLiteral("+0x400～"), page1);
    m_chkPacketRange->setObjectName(QStringLiteral("chkPacketRange"));
    connect(m_chkPacketRange, &QCheckBox::clicked, this, &frmSocketState::chkPacketRange_Click);
    p1->addWidget(m_chkPacketRange, 11, 4);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_txtRange = new QPlainTextEdit(page1);
    m_txtRange->setObjectName(QStringLiteral("txtRange"));
    m_txtRange->setReadOnly(true);
    m_txtRange->setFont(fixed);
    m_txtRange->setPlainText(packet::rangeColumn(false));
    m_txtPacket = new QPlainTextEdit(page1);
    m_txtPacket->setObjectName(QStringLiteral("txtPacket"));
    m_txtPacket->setReadOnly(true);
    m_txtPacket->setFont(fixed);
    auto *dumpRow = new QHBoxLayout;
    dumpRow->addWidget(m_txtRange, 1);
    dumpRow->addWidget(m_txtPacket, 6);
    p1->addLayout(dumpRow, 19, 0, 1, 6);
    m_debugTxt = new QPlainTextEdit(page1);
    m_debugTxt->setObjectName(QStringLiteral("debug_txt"));
    m_debugTxt->setReadOnly(true);
    p1->addWidget(m_debugTxt, 20, 0, 1, 6);
    m_tab->addTab(page1, QStringLiteral("Status1"));

    // Status2
    auto *page2 = new QWidget;
    auto *p2 = new QVBoxLayout(page2);
    auto *fraLines = new QGroupBox(QStringLiteral("回線毎情報"), page2);
    fraLines->setObjectName(QStringLiteral("fraLines"));
    auto *lg = new QGridLayout(fraLines);
    for (int half = 0; half < 2; ++half) {
        for (int j = 0; j < 9; ++j) {
            QString title = QString::fromUtf8(kLineTitles[j]);
            if (half == 0 && (j == 1 || j == 4))
                title.chop(1);
            lg->addWidget(new QLabel(title, fraLines), 0, half * 10 + 1 + j);
        }
        for (int r = 0; r < 12; ++r) {
            const int k = half * 12 + r; // line k + 1
            lg->addWidget(new QLabel(QStringLiteral("回線%1").arg(k + 1), fraLines), r + 1, half * 10);
            for (int j = 0; j < 9; ++j) {
                m_line[j][k] = common_ui::label(fraLines, QStringLiteral("%1_%2").arg(QString::fromLatin1(kLineNames[j])).arg(k), {});
                lg->addWidget(m_line[j][k], r + 1, half * 10 + 1 + j);
            }
        }
    }
    p2->addWidget(fraLines);
    auto *fraRec = new QGroupBox(QStringLiteral("メッセージ録音情報"), page2);
    fraRec->setObjectName(QStringLiteral("fraMessageRecInfo"));
    auto *rg = new QGridLayout(fraRec);
    for (int r = 0; r < 16; ++r) {
        rg->addWidget(new QLabel(QStringLiteral("%1-%2：").arg(r * 16 + 1).arg(r * 16 + 16), fraRec), r, 0);
        for (int c = 0; c < 16; ++c) {
            const int i = r * 16 + c;
            m_messageRec[i] = common_ui::label(fraRec, QStringLiteral("lblMessageRecInfo_%1").arg(i), {});
            rg->addWidget(m_messageRec[i], r, c + 1);
        }
    }
    p2->addWidget(fraRec);
    auto *fraDebugs = new QGroupBox(QStringLiteral("デバッグ用データ(回線１)"), page2);
    fraDebugs->setObjectName(QStringLiteral("fraDebugs"));
    auto *dg = new QGridLayout(fraDebugs);
    int drow = 0;
    for (const Field &f : kDebugFields) {
        dg->addWidget(new QLabel(QString::fromUtf8(f.title), fraDebugs), drow % 6, (drow / 6) * 2);
        m_debug[f.index] = common_ui::label(fraDebugs, QStringLiteral("lblDebug_%1").arg(f.index), {});
        dg->addWidget(m_debug[f.index], drow % 6, (drow / 6) * 2 + 1);
        ++drow;
    }
    p2->addWidget(fraDebugs);
    m_tab->addTab(page2, QStringLiteral("Status2"));
}

frmSocketState::~frmSocketState() = default;

QLabel *frmSocketState::addField(QWidget *page, int index, const QString &title, int row, int column)
{
    auto *grid = static_cast<QGridLayout *>(page->layout());
    auto *t = new QLabel(title, page);
    // The title of field 38 carries index 0.
    t->setObjectName(QStringLiteral("lblCommonReceiveTitle_%1").arg(index == 38 ? 0 : index));
    QLabel *v = common_ui::label(page, QStringLiteral("lblCommonReceive_%1").arg(index), {});
    grid->addWidget(t, row, column);
    grid->addWidget(v, row, column + 1);
    return v;
}

void frmSocketState::setLAN(SocketControl *lan)
{
    if (m_connection)
        disconnect(m_connection);
    m_lan = lan;
    if (lan)
        m_connection = connect(lan, &SocketControl::OnStatusChanged, this, &frmSocketState::LAN_OnStatusChanged);
}

void frmSocketState::appendLog(const QString &line)
{
    m_logText += line;
    QString shown = m_logText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_debugTxt->setPlainText(shown);
}

void frmSocketState::LAN_OnStatusChanged(int changedStatus, int answer, int errorCode)
{
    if (changedStatus != 0)
        m_timer.start();
    else
        m_timer.stop();
    const QString text = packet::statusEventText(changedStatus, answer, errorCode, m_lan ? m_lan->IP() : QString());
    if (text.isEmpty())
        return;
    if (m_logText.count(QStringLiteral("\r\n")) >= 1000) {
        m_logText.clear();
        m_debugTxt->clear();
    }
    appendLog(packet::logLine(text));
}

void frmSocketState::tmrSocketInfo_Timer()
{
    if (!m_lan)
        return;
    const SocketControl &c = *m_lan;
    m_lblConnectTo->setText(c.IP());
    m_lblPCState->setText(QStringLiteral("&H") + QString::number(c.Status(), 16).toUpper());

    auto set = [this](int i, const QString &t) { m_common[i]->setText(t); };
    packet::commonFieldTexts(c, set);
    set(7, dec(c.ga07_TimerUse()));
    set(72, dec(c.gb07_StartYear()));
    for (int t = 0; t < 4; ++t)
        set(81 + t, tf(c.ha08_MakeSyukeiFlag(t)));
    bool ok = false;
    const QString interval = packet::clearIntervalText(c.v22_ClearIntervalType(), &ok);
    if (ok)
        set(22, interval);
    set(24, QStringLiteral("毎週") + packet::weekdayName(c.x24_ClearTimeWeekly(0)) + dec(c.x24_ClearTimeWeekly(1)) + QLatin1Char(':')
                + QString::number(c.x24_ClearTimeWeekly(2)).rightJustified(2, QLatin1Char('0')));
    set(27, QString::number(static_cast<quint32>(c.zb27_AlarmInfo()), 16).toUpper());
    set(42, tf(c.zp42_TourokuCanWrite()));
    QString boards;
    for (int b = 1; b <= 4; ++b)
        boards += dec(c.zq43_LineBoardExist(b));
    set(49, boards);

    for (int k = 1; k <= 24; ++k) {
        const int i = k - 1;
        m_line[0][i]->setText(QStringLiteral("0x") + QString::number(c.m13_LineState(k), 16).toUpper());
        m_line[1][i]->setText(dec(c.n14_ArrivalRank(k)));
        m_line[2][i]->setText(dec(c.o15_CountArrival(k)));
        m_line[3][i]->setText(dec(c.p16_CountAnswer(k)));
        m_line[4][i]->setText(dec(c.q17_CountSAnswer(k)));
        m_line[5][i]->setText(dec(c.r18_CountWait(k)));
        m_line[6][i]->setText(dec(c.s19_CountMaxWaitTime(k)));
        m_line[7][i]->setText(dec(c.u21_CountOutou(k)));
        m_line[8][i]->setText(dec(c.t20_CountTotalWaitTime(k)));
    }
    for (int k = 1; k <= 256; ++k)
        m_messageRec[k - 1]->setText(dec(c.zn39_MessageRecInfo(k)));
    packet::debugFieldTexts(c, [this](int i, const QString &t) { m_debug[i]->setText(t); });
    m_debug[39]->setText(QStringLiteral("0x") + QString::number(c.zzb34_TotalResult(), 16).toUpper());

    if (!c.ReceiveBufferString.isEmpty())
        m_txtPacket->setPlainText(packet::dump(c.ReceiveBufferString, m_chkPacketRange->isChecked()));

    const QString before = m_common[4]->text();
    const int m = c.d04_ActMode();
    bool known = false;
    const QString caption = packet::modeCaption(m, &known);
    if (known)
        m_common[4]->setText(caption);
    if (m != m_lastShownMode) {
        appendLog(packet::logLine(before + QStringLiteral(" → ") + m_common[4]->text()));
        m_lastShownMode = m;
    }

    for (int i = 0; i < 8; ++i)
        m_mainState[i]->setStyleSheet(c.b02_MainState(i) ? QStringLiteral("color: #00ff00") : QStringLiteral("color: black"));
}

void frmSocketState::chkPacketRange_Click() { m_txtRange->setPlainText(packet::rangeColumn(m_chkPacketRange->isChecked())); }

} // namespace lanlink
