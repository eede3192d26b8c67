/*
 * Shows the packet traffic of a few connections, one slot each, in a window with two pages. The
 * constructor builds the labels from the tables below; a timer then reads the current slot's
 * SocketControl every 50 ms and rewrites them. Independently of that, each status signal is turned
 * into a sentence by socketStateText() and appended to the log of its own slot, whether or not
 * that slot is current. setLAN() fills a slot and ChangeCurrentSocketState() selects the one to
 * show, and until both are done for a slot the timer handler leaves the labels alone.
 */
#include "collector/frmSocketState.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/Widgets.h"
#include "link/PacketText.h"
#include "model/OperationMode.h"
#include "platform/Clock.h"
#include "platform/QtMessageBoxes.h"

namespace collector {

namespace {

QString dec(long long v) { return QString::number(v); }
// Pads to two digits but does not cut: 5 gives "05", 300 gives "12C".
QString hex2(int v) { return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')); }
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// Codes without a case of their own, 0 included, are reported as a Winsock error. phaseText() adds
// the number in brackets, so the exact code is still readable in the log.
QString errorText(int code)
{
    switch (code) {
    case 17: return QStringLiteral("SUM値エラーです。");
    case 18: return QStringLiteral("タイムアウトしました。");
    case 19: return QStringLiteral("パケット長エラーです。");
    case 20: return QStringLiteral("受信ファイル番号が異常です。");
    case 21: return QStringLiteral("本体情報登録で登録した装置番号が、本体の装置番号と違います。");
    case 22: return QStringLiteral("現在本体が操作中です。しばらく待ってから接続し直して下さい。");
    case 10049: return QStringLiteral("無効なIPアドレスです。");
    case 10061: return QStringLiteral("接続が拒否されました。");
    default: return QStringLiteral("Winsockのエラーです。");
    }
}

// Used as a prefix when a command is accepted. 18, 33, 49 and 51 have a name here but no sentence
// in phaseText(), so they reach the log only with an answer; from 80 to 224 both functions know
// the same numbers.
QString commandName(int status)
{
    switch (status) {
    case 18: return QStringLiteral("接続開始");
    case 33: return QStringLiteral("切断要求");
    case 49: return QStringLiteral("登録内容取得要求");
    case 51: return QStringLiteral("登録内容取得完了");
    case 80: return QStringLiteral("動作モード変更");
    case 96: return QStringLiteral("モニタクリア日時設定");
    case 112: return QStringLiteral("モニタクリア");
    case 128: return QStringLiteral("登録データ送信開始");
    case 144: return QStringLiteral("登録データ受信開始");
    case 160: return QStringLiteral("集計データ受信開始");
    case 176: return QStringLiteral("臨時集計データ受信開始");
    case 192: return QStringLiteral("Mainデータ送信開始");
    case 208: return QStringLiteral("Lineデータの送信を開始します。");
    case 224: return QStringLiteral("R/Pデータ送信開始。");
    default: return QString();
    }
}

// Used for answers other than 0. A code without a case, such as 241, gets the general text, and
// the caller adds the number in hexadecimal.
QString answerText(int answer)
{
    switch (answer) {
    case 240: return QStringLiteral("コマンドが受付けられました。");
    case 242: return QStringLiteral("本体が動作中(操作中 or リモート動作中)です。本体を待機状態にして下さい。");
    case 243: return QStringLiteral("未録音のメッセージがあるため、操作できません。必要なChを録音して下さい。");
    case 244: return QStringLiteral("本体に登録データが読み込まれていません。カードかLANで登録データを読み込ませて下さい。");
    case 245: return QStringLiteral("本体時刻が登録されていないため、操作できません。本体の時刻を設定して下さい。");
    case 246: return QStringLiteral("年間タイマーが未登録、または無効です。正しい年間タイマーを登録してから操作して下さい。");
    case 247: return QStringLiteral("現在、本体に集計ファイルはありません。");
    case 248: return QStringLiteral("本体でバージョンアップの準備中です。バージョンアップが終了してから再接続して下さい。");
    case 249: return QStringLiteral("動作モードが未登録のため、動作モード変更できません。指定した動作モードの登録を行って下さい。");
    case 253: return QStringLiteral("本体内部でエラーが発生しました。");
    case 254: return QStringLiteral("PCソフトから送信したデータが異常です。");
    default: return QStringLiteral("その他のエラーです。");
    }
}

// The sentence for a status that came without an answer. The address matters only for status 16
// and the error code only for 240. An unknown status gives an empty string, which
// LAN_OnStatusChanged() takes as nothing to log.
QString phaseText(int status, int errorCode, const QString &ip)
{
    switch (status) {
    case 0: return QStringLiteral("接続されていません。");
    case 16: return QLatin1Char('"') + ip + QLatin1Char('"') + QStringLiteral("に接続しています。");
    case 32: return QStringLiteral("切断要求を行います。");
    case 48: return QStringLiteral("本体の登録内容を取得しています。");
    case 64: return QStringLiteral("接続維持通信中です。");
    case 80: return QStringLiteral("動作モードを変更します。");
    case 96: return QStringLiteral("モニタクリア日時設定を送信しました。");
    case 112: return QStringLiteral("モニタクリア要求を送信しました。");
    case 128: return QStringLiteral("登録データの送信を開始します。");
    case 144: return QStringLiteral("登録データの受信を開始します。");
    case 160: return QStringLiteral("集計データの受信を開始します。");
    case 176: return QStringLiteral("臨時集計データの受信を開始します。");
    case 192: return QStringLiteral("Mainデータの送信を開始します。");
    case 208: return QStringLiteral("Lineデータの送信を開始します。");
    case 224: return QStringLiteral("R/Pデータの送信を開始します。");
    case 240: return errorText(errorCode) + QLatin1Char('(') + QString::number(errorCode) + QLatin1Char(')');
    default: return QString();
    }
}

// 4.動作モード; ok false leaves the label as it is.
QString actModeText(int m, bool *ok)
{
    // This window names answer-only by its base code 191 alone; the numbered codes 192-201 leave
    // the label as it is.
    *ok = true;
    // Has to come before the decoding, because a decoded mode of the kind Outou is refused below.
    if (m == 191)
        return model::actModeName(model::ActMode::Outou);
    const std::optional<model::DecodedMode> mode = model::decodeActMode(m);
    if (!mode || mode->kind == model::ActMode::Outou) {
        *ok = false;
        return QString();
    }
    return model::actModeText(m);
}

// Counts from 0 for Sunday to 6 for Saturday; a value outside that range gives an empty name
// instead of reading past the table.
QString weekdayName(int w)
{
    static const char *const names[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    return w >= 0 && w <= 6 ? QString::fromUtf8(names[w]) : QString();
}

// The index is the key of the value label in m_common and part of its object name; the title is
// only shown. The two differ where a number occurs twice or has a sub-number: "5-2." has 502, and
// the second "38." has 138.
struct Field {
    int index;
    const char *title;
};
// The order decides the place on the page, 20 entries to a column pair. These 40 fill columns 0 to
// 3 exactly; a further entry would land in column 4, where the main state frame stands. An index
// written by the timer handler needs an entry here, since that is what creates its label.
const Field kFields[] = {
    {1, "1.装置番号："}, {3, "3.本体時刻："}, {4, "4.動作モード："}, {5, "5.登録ファイル名："}, {502, "5-2.登録ファイルの有無："},
    {503, "5-3.登録更新トリガ："}, {6, "6.登録データ更新年月日："}, {8, "8.前回臨時集計日時："}, {9, "9.集計データ数："},
    {10, "10.MainVer："}, {11, "11.LineVer："}, {12, "12.R/PVer："}, {22, "22.クリア間隔："}, {23, "23.クリア日単位時刻："},
    {24, "24.クリア週単位時刻："}, {25, "25.クリア月単位時刻："}, {26, "26.モニタ開始日時："}, {27, "27.本体アラーム情報："},
    {28, "28.時集計データ数："}, {29, "29.日集計データ数："}, {30, "30.週集計データ数："}, {31, "31.月集計データ数："},
    {32, "32.臨時集計データ数："}, {33, "33.ﾏﾆｭｱﾙ動作モード："}, {34, "34.ﾏﾆｭｱﾙ選択ﾊﾟﾀｰﾝ："}, {35, "35.ﾏﾆｭｱﾙツリーﾊﾟﾀｰﾝ："},
    {36, "36.ﾏﾆｭｱﾙ無条件No："}, {37, "37.ﾏﾆｭｱﾙ応答専用Ch："}, {38, "38.ﾒｯｾｰｼﾞ情報有無："}, {138, "38.集計トリガ："},
    {139, "39.集計結果："}, {140, "40.ベル経過時間："}, {141, "41.回線閉塞時間："}, {142, "42.お待たせ時間："},
    {143, "43.メッセージトリガ："}, {144, "44.メッセージCh："}, {145, "45.転送先呼出時間："}, {146, "46転送先別呼出時間："},
    {147, "47.転送先No："}, {148, "48.通話時間："},
};
// The position in this table is the number passed to b02_MainState(), so the order must not change
// by itself.
const char *const kMainStateTitles[8] = {"0.応答モード：", "1.タイマーモード：", "2.本体動作：", "3.リモート動作：",
                                          "4.Line登録中：", "5.Line転送中：", "6.定時集計：", "7.アラーム："};
// Names, titles and the first index of m_line share one order, which tmrSocketInfo_Timer() repeats
// when it writes the values. A change in one place has to be made in all of them.
const char *const kLineNames[9] = {"lblLineState", "lblArrivalRank", "lblCountArrival", "lblCountAnswer", "lblCountSAnswer",
                                   "lblCountRingOff", "lblMaxWaitTime", "lblTotalWaitTime", "lblCountOutou"};
const char *const kLineTitles[9] = {"回線状態", "着信順位", "着信件数", "応答件数", "即時応答件数", "待ち件数", "最大待ち時間", "総待ち時間", "応答専用件数"};

} // namespace

QString socketStateText(int changedStatus, int answer, int errorCode, const QString &ip)
{
    // Without an answer the status itself is described. With one, the answer is described, and the
    // command is named only if it was accepted: status 80 with answer 240 gives
    // "動作モード変更コマンドが受付けられました。(&HF0)", while answer 247 gives only the sentence about missing tally
    // files and "(&HF7)". As a status, 240 means an error; as an answer, it means acceptance.
    if (answer == 0)
        return phaseText(changedStatus, errorCode, ip);
    const QString name = answer == 240 ? commandName(changedStatus) : QString();
    return name + answerText(answer) + QStringLiteral("(&H") + QString::number(answer, 16).toUpper() + QLatin1Char(')');
}

frmSocketState::frmSocketState(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmSocketState"));
    setWindowTitle(QStringLiteral("パケット通信"));
    resize(platform::twips(14640), platform::twips(9780));
    m_timer.setObjectName(QStringLiteral("tmrSocketInfo"));
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &frmSocketState::tmrSocketInfo_Timer);

    auto *top = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    top->addWidget(tabs);

    auto *page1 = new QWidget;
    auto *g = new QGridLayout(page1);
    int n = 0;
    for (const Field &f : kFields) {
        // Integer division picks the column pair and the remainder the row: n = 19 goes to row 19
        // of column 0, n = 20 to row 0 of column 2, with the value label one column to the right.
        const int col = (n / 20) * 2;
        auto *t = new QLabel(QString::fromUtf8(f.title), page1);
        m_common[f.index] = common_ui::label(page1, QStringLiteral("lblCommonReceive_%1").arg(f.index), {});
        g->addWidget(t, n % 20, col);
        g->addWidget(m_common[f.index], n % 20, col + 1);
        ++n;
    }
    auto *fraMain = new QGroupBox(QStringLiteral("2.本体動作状態"), page1);
    auto *mg = new QGridLayout(fraMain);
    for (int i = 0; i < 8; ++i) {
        mg->addWidget(new QLabel(QString::fromUtf8(kMainStateTitles[i]), fraMain), i, 0);
        m_mainState[i] = common_ui::label(fraMain, QStringLiteral("lblMainState_%1").arg(i), {});
        // The lamp is a character whose colour carries the state; the timer handler changes only
        // the style sheet, not the text.
        m_mainState[i]->setText(QStringLiteral("●"));
        m_mainState[i]->setStyleSheet(QStringLiteral("color: black"));
        mg->addWidget(m_mainState[i], i, 1);
    }
    g->addWidget(fraMain, 0, 4, 9, 2);
    m_lblConnectTo = common_ui::label(page1, QStringLiteral("lblConnectTo"), {});
    m_lblPCState = common_ui::label(page1, QStringLiteral("lblPCState"), {});
    g->addWidget(new QLabel(QStringLiteral("接続先："), page1), 10, 4);
    g->addWidget(m_lblConnectTo, 10, 5);
    g->addWidget(new QLabel(QStringLiteral("PC側ステータス："), page1), 11, 4);
    g->addWidget(m_lblPCState, 11, 5);
    // The logs of all slots share one cell in row 20, below the 20 rows of fields and across all
    // six columns. They start hidden, and ChangeCurrentSocketState() shows one at a time.
    for (int s = 0; s < kSlots; ++s) {
        m_debugTxt[size_t(s)] = new QPlainTextEdit(page1);
        m_debugTxt[size_t(s)]->setObjectName(QStringLiteral("debug_txt_%1").arg(s));
        m_debugTxt[size_t(s)]->setReadOnly(true);
        m_debugTxt[size_t(s)]->setVisible(false);
        g->addWidget(m_debugTxt[size_t(s)], 20, 0, 1, 6);
    }
    tabs->addTab(page1, QStringLiteral("Status1"));

    auto *page2 = new QWidget;
    auto *p2 = new QVBoxLayout(page2);
    auto *fraLines = new QGroupBox(QStringLiteral("回線毎情報"), page2);
    auto *lg = new QGridLayout(fraLines);
    // The 24 lines stand in two blocks of 12 side by side. Each block takes ten columns, one for
    // the line number and nine for the values.
    for (int half = 0; half < 2; ++half) {
        for (int j = 0; j < 9; ++j)
            lg->addWidget(new QLabel(QString::fromUtf8(kLineTitles[j]), fraLines), 0, half * 10 + 1 + j);
        for (int r = 0; r < 12; ++r) {
            const int k = half * 12 + r;
            lg->addWidget(new QLabel(QStringLiteral("回線%1").arg(k + 1), fraLines), r + 1, half * 10);
            for (int j = 0; j < 9; ++j) {
                m_line[j][k] = common_ui::label(fraLines, QStringLiteral("%1_%2").arg(QString::fromLatin1(kLineNames[j])).arg(k + 1), {});
                lg->addWidget(m_line[j][k], r + 1, half * 10 + 1 + j);
            }
        }
    }
    p2->addWidget(fraLines);
    auto *fraRec = new QGroupBox(QStringLiteral("メッセージ録音情報"), page2);
    auto *rg = new QGridLayout(fraRec);
    // 16 rows of 16 cover the 256 message channels. Row r = 1 is captioned "17-32：" and its first
    // cell has index 16, which stands for channel 17; the object names keep the index counted from
    // 0.
    for (int r = 0; r < 16; ++r) {
        rg->addWidget(new QLabel(QStringLiteral("%1-%2：").arg(r * 16 + 1).arg(r * 16 + 16), fraRec), r, 0);
        for (int c = 0; c < 16; ++c) {
            m_messageRec[r * 16 + c] = common_ui::label(fraRec, QStringLiteral("lblMessageRecInfo_%1").arg(r * 16 + c), {});
            rg->addWidget(m_messageRec[r * 16 + c], r, c + 1);
        }
    }
    p2->addWidget(fraRec);
    tabs->addTab(page2, QStringLiteral("Status2"));
    m_timer.start();
}

frmSocketState::~frmSocketState() = default;

void frmSocketState::setLAN(int slot, lanlink::SocketControl *lan)
{
    if (slot < 0 || slot >= kSlots)
        return;
    const size_t s = size_t(slot);
    // Without this the former connection would go on writing to the log of this slot. A null lan
    // empties the slot: nothing is connected, and the timer handler skips it.
    if (m_connections[s])
        disconnect(m_connections[s]);
    m_lan[s] = lan;
    // The slot number is captured by value, so one handler serves all slots and each signal finds
    // its own log.
    if (lan)
        m_connections[s] = connect(lan, &lanlink::SocketControl::OnStatusChanged, this,
                                   [this, slot](int st, int a, int e) { LAN_OnStatusChanged(slot, st, a, e); });
}

void frmSocketState::ChangeCurrentSocketState(int currentIndex)
{
    // An index without a slot is ignored, and the former choice stays on display.
    if (currentIndex < 0 || currentIndex >= kSlots)
        return;
    m_current = currentIndex;
    for (int s = 0; s < kSlots; ++s)
        m_debugTxt[size_t(s)]->setVisible(s == currentIndex);
}

void frmSocketState::LAN_OnStatusChanged(int slot, int changedStatus, int answer, int errorCode)
{
    const size_t s = size_t(slot);
    const QString text = socketStateText(changedStatus, answer, errorCode, m_lan[s] ? m_lan[s]->IP() : QString());
    if (text.isEmpty())
        return;
    // A full log is emptied as a whole and starts again with the new entry, so it does not grow
    // beyond kMaxLogLines lines. Each entry ends in one CRLF, which is why counting those gives
    // the number of lines.
    if (m_logText[s].count(QStringLiteral("\r\n")) >= kMaxLogLines)
        m_logText[s].clear();
    m_logText[s] += platform::now().toString(QStringLiteral("yyyy/MM/dd H:mm:ss")) + QStringLiteral("  ") + text + QStringLiteral("\r\n");
    // The stored text keeps its CRLF ends for the count above; only the displayed copy is changed
    // to plain line feeds.
    QString shown = m_logText[s];
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_debugTxt[s]->setPlainText(shown);
}

void frmSocketState::tmrSocketInfo_Timer()
{
    // With no slot chosen, or an empty one, the labels keep the values they last had.
    if (m_current < 0 || !m_lan[size_t(m_current)])
        return;
    lanlink::SocketControl &c = *m_lan[size_t(m_current)];
    m_lblConnectTo->setText(c.IP());
    m_lblPCState->setText(QStringLiteral("&H") + hex2(c.Status()));
    auto set = [this](int i, const QString &t) { m_common[i]->setText(t); };
    // Runs before the single fields below, so for 4, 22, 24 and 27 the text set afterwards is the
    // one that stays.
    lanlink::packet::commonFieldTexts(c, set);
    bool ok = false;
    const QString mode = actModeText(c.d04_ActMode(), &ok);
    if (ok)
        set(4, mode);
    // Like the mode above, an interval that cannot be named leaves its label untouched. In the
    // weekly time that follows, element 0 is the weekday, 1 the hour and 2 the minute: 3, 9 and 5
    // give "毎週水曜日9:05".
    const QString interval = lanlink::packet::clearIntervalText(c.v22_ClearIntervalType(), &ok);
    if (ok)
        set(22, interval);
    set(24, QStringLiteral("毎週") + weekdayName(c.x24_ClearTimeWeekly(0)) + dec(c.x24_ClearTimeWeekly(1)) + QLatin1Char(':')
                + two(c.x24_ClearTimeWeekly(2)));
    set(27, dec(c.zb27_AlarmInfo()));
    // The call timers carry the numbers of the debug frame plus 100 here.
    lanlink::packet::debugFieldTexts(c, [&set](int i, const QString &t) { set(i + 100, t); });
    set(139, QStringLiteral("0x") + hex2(c.zzb34_TotalResult()));
    // The getters of the control number the lines from 1 to 24, the label arrays from 0, hence i =
    // k - 1. The rows of m_line follow the order of kLineNames.
    for (int k = 1; k <= 24; ++k) {
        const int i = k - 1;
        m_line[0][i]->setText(QStringLiteral("0x") + hex2(c.m13_LineState(k)));
        m_line[1][i]->setText(dec(c.n14_ArrivalRank(k)));
        m_line[2][i]->setText(dec(c.o15_CountArrival(k)));
        m_line[3][i]->setText(dec(c.p16_CountAnswer(k)));
        m_line[4][i]->setText(dec(c.q17_CountSAnswer(k)));
        m_line[5][i]->setText(dec(c.r18_CountWait(k)));
        m_line[6][i]->setText(dec(c.s19_CountMaxWaitTime(k)));
        m_line[7][i]->setText(dec(c.t20_CountTotalWaitTime(k)));
        m_line[8][i]->setText(dec(c.u21_CountOutou(k)));
    }
    // Channels also count from 1 here, whereas the main states below count from 0 and need no
    // shift.
    for (int ch = 1; ch <= 256; ++ch)
        m_messageRec[ch - 1]->setText(dec(c.zn39_MessageRecInfo(ch)));
    for (int i = 0; i < 8; ++i)
        m_mainState[i]->setStyleSheet(c.b02_MainState(i) ? QStringLiteral("color: #00ff00") : QStringLiteral("color: black"));
}

} // namespace collector
