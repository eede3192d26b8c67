/*
 * Turns link events and device readings into the Japanese texts of a packet window, in the wording
 * of one of two programs. Event and error texts come from code tables searched by worded(); device
 * values are read from a SocketControl and handed to the caller's setter, or returned one at a
 * time for the line rows. The two WindowSetup presets carry the differences, including pointers to
 * the log line and caption functions, so the formatting functions read a setup instead of testing
 * which program runs. Nothing is kept between calls except the presets.
 */
#include "link/PacketText.h"

#include <QLocale>

#include "common/HexDump.h"
#include "link/IVRInfo.h"
#include "link/SocketControl.h"
#include "model/OperationMode.h"
#include "platform/Clock.h"

namespace lanlink::packet {

namespace {

// A text in the program's wording and in the collector's; null where the collector's is the same.
struct Worded {
    int code;
    const char *program;
    const char *collector = nullptr;
};

// Takes the first row with the code and falls back twice: a missing collector text yields the
// program's, and a row whose program text is null, like a code without a row, yields other. So
// 10049 reads 無効なIPアドレスです。 for the collector, but the caller's general text for the program.
QString worded(const Worded *rows, size_t count, int code, Wording wording, const char *other)
{
    for (size_t i = 0; i < count; ++i) {
        const Worded &r = rows[i];
        if (r.code != code)
            continue;
        const char *t = wording == Wording::Collector && r.collector ? r.collector : r.program;
        if (t)
            return QString::fromUtf8(t);
        // The row exists but has no text in this wording; later rows are not tried.
        break;
    }
    return QString::fromUtf8(other);
}

// By answer code. statusEventText() appends the code itself, so these texts carry no number.
const Worded kAnswers[] = {
    {0xF0, "コマンドが受付けられました。"},
    {0xF2, "装置が動作中(操作中 or リモート動作中)です。装置を待機状態にして下さい。",
     "本体が動作中(操作中 or リモート動作中)です。本体を待機状態にして下さい。"},
    {0xF3, "未録音のメッセージがあるため、操作できません。必要なChを録音して下さい。"},
    {0xF4, "装置に登録データが読み込まれていません。カードかLANで登録データを読み込ませて下さい。",
     "本体に登録データが読み込まれていません。カードかLANで登録データを読み込ませて下さい。"},
    {0xF5, "装置の時刻が登録されていないため、操作できません。装置の時刻を設定して下さい。",
     "本体時刻が登録されていないため、操作できません。本体の時刻を設定して下さい。"},
    {0xF6, "年間タイマーが未登録、または無効です。正しい年間タイマーを登録してから操作して下さい。"},
    {0xF7, "現在、装置内に集計データはありません。", "現在、本体に集計ファイルはありません。"},
    {0xF8, "装置バージョンアップ中です。バージョンアップが終了してから再接続して下さい。",
     "本体でバージョンアップの準備中です。バージョンアップが終了してから再接続して下さい。"},
    {0xF9, "動作モードが未登録のため、動作モード変更できません。指定した動作モードの登録を行って下さい。"},
    {0xFD, "装置内部でエラーが発生しました。", "本体内部でエラーが発生しました。"},
    {0xFE, "PCソフトから送信したデータが異常です。"},
};

// By ErrorCode; a code without a row is a socket error.
const Worded kErrors[] = {
    {17, "SUM値エラーです。"},
    {18, "タイムアウトしました。"},
    {19, "パケット長エラーです。"},
    {20, "受信ファイル番号が異常です。"},
    {21, "装置情報登録で登録した装置番号が、装置で設定した装置番号と違います。",
     "本体情報登録で登録した装置番号が、本体の装置番号と違います。"},
    {22, "現在装置が操作中です。しばらく待ってから接続し直して下さい。",
     "現在本体が操作中です。しばらく待ってから接続し直して下さい。"},
    {10049, nullptr, "無効なIPアドレスです。"},
    {10061, "接続が拒否されました。"},
};

// By ChangedStatus with Answer 0; 16 (the address) and 240 (the error) are built apart.
const Worded kPhases[] = {
    {0, "接続されていません。"},
    {32, "切断要求を行います。"},
    {48, "装置内の登録内容を取得しています。", "本体の登録内容を取得しています。"},
    {64, "接続維持通信中です。"},
    {80, "動作モードを変更します。"},
    {96, "モニタークリア日時設定を送信しました。", "モニタクリア日時設定を送信しました。"},
    {112, "モニタークリア要求を送信しました。", "モニタクリア要求を送信しました。"},
    {128, "登録データの送信を開始します。"},
    {144, "登録データの受信を開始します。"},
    {160, "集計データの受信を開始します。"},
    {176, "臨時集計データの受信を開始します。"},
    {192, "Mainデータの送信を開始します。"},
    {208, "Lineデータの送信を開始します。"},
    {224, "R/Pデータの送信を開始します。"},
};

// The collector names the command an accepted answer answers, by ChangedStatus.
const Worded kCommands[] = {
    {18, "接続開始"},
    {33, "切断要求"},
    {49, "登録内容取得要求"},
    {51, "登録内容取得完了"},
    {80, "動作モード変更"},
    {96, "モニタクリア日時設定"},
    {112, "モニタクリア"},
    {128, "登録データ送信開始"},
    {144, "登録データ受信開始"},
    {160, "集計データ受信開始"},
    {176, "臨時集計データ受信開始"},
    {192, "Mainデータ送信開始"},
    {208, "Lineデータの送信を開始します。"},
    {224, "R/Pデータ送信開始。"},
};

// Takes the row count from the array type, so a table can grow without a count to keep in step.
// Without other, a code that has no row gives an empty text.
template <size_t N>
QString worded(const Worded (&rows)[N], int code, Wording wording, const char *other = "")
{
    return worded(rows, N, code, wording, other);
}

QString dec(long long v) { return QString::number(v); }
// Pads the minutes of a clock time: 5 becomes 05, while 123 would stay 123, since padding does not
// cut.
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }
QString trueFalse(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Must keep nine entries, because the pointer in the setup carries no count.
const WindowSetup::LineColumn kProgramLines[9] = {
    {LineValue::State, "13.回線状態："},
    {LineValue::ArrivalRank, "14.着信順位：", "14.着信順位"},
    {LineValue::Arrivals, "15.着信件数："},
    {LineValue::Answered, "16.応答件数："},
    {LineValue::AnsweredAtOnce, "17.即時応答件数：", "17.即時応答件数"},
    {LineValue::Waited, "18.待ち時間発生件数："},
    {LineValue::MaxWait, "19.最大待ち時間："},
    {LineValue::AnswerOnly, "20.応答専用件数"},
    {LineValue::TotalWait, "21.総待ち時間："},
};

// The total wait stands before the answer-only count here, the reverse of the program's order, so
// a column's value has to be taken from its entry and not from its position.
const WindowSetup::LineColumn kCollectorLines[9] = {
    {LineValue::State, "回線状態"},       {LineValue::ArrivalRank, "着信順位"}, {LineValue::Arrivals, "着信件数"},
    {LineValue::Answered, "応答件数"},    {LineValue::AnsweredAtOnce, "即時応答件数"},
    {LineValue::Waited, "待ち件数"},      {LineValue::MaxWait, "最大待ち時間"}, {LineValue::TotalWait, "総待ち時間"},
    {LineValue::AnswerOnly, "応答専用件数"},
};

} // namespace

// A nonzero answer outranks the status: F0 gives コマンドが受付けられました。(&HF0) whatever the phase. With
// answer 0 the status picks the text: 240 with error 18 gives タイムアウトしました。(18), and a step value
// such as 17 or 65 matches no row and gives an empty text.
QString statusEventText(int changedStatus, int answer, int errorCode, const QString &ip, Wording wording)
{
    if (answer != 0) {
        // The collector puts the command in front of an accepted answer: status 18 with F0 gives
        // 接続開始コマンドが受付けられました。(&HF0). A status without a row in kCommands adds nothing.
        const QString command = wording == Wording::Collector && answer == 0xF0 ? worded(kCommands, changedStatus, wording) : QString();
        return command + worded(kAnswers, answer, wording, "その他のエラーです。") + QStringLiteral("(&H")
               + QString::number(answer, 16).toUpper() + QLatin1Char(')');
    }
    if (changedStatus == 16)
        return QLatin1Char('"') + ip + QLatin1Char('"') + QStringLiteral("に接続しています。");
    // The decimal number is what tells socket errors without a row apart, as they share one
    // sentence.
    if (changedStatus == 240)
        return worded(kErrors, errorCode, wording, "Winsockのエラーです。") + QLatin1Char('(') + QString::number(errorCode) + QLatin1Char(')');
    return worded(kPhases, changedStatus, wording);
}

// The text of actModeText() is returned even when the mode does not decode, so a caller that wants
// to treat such a value differently has to test ok.
QString modeCaption(int m, bool *ok)
{
    const bool known = model::decodeActMode(m).has_value();
    if (ok)
        *ok = known;
    return model::actModeText(m);
}

// Differs from modeCaption() in the answer-only modes: 191 is handled before decoding, and any
// other code that decodes to Outou counts as unknown and gives an empty text.
QString collectorModeCaption(int m, bool *ok)
{
    if (m == 191) {
        if (ok)
            *ok = true;
        return model::actModeName(model::ActMode::Outou);
    }
    const std::optional<model::DecodedMode> mode = model::decodeActMode(m);
    const bool known = mode && mode->kind != model::ActMode::Outou;
    if (ok)
        *ok = known;
    return known ? model::actModeText(m) : QString();
}

// Minutes are not carried into hours and seconds are not padded: 65 gives 1分5秒, 3600 gives 60分0秒.
QString minutesSeconds(int t) { return QStringLiteral("%1分%2秒").arg(t / 60).arg(t % 60); }

// An answer of 1024 bytes or fewer hands hexDump() no bytes for the upper range, because mid() at
// or past the end is empty.
QString dump(const QByteArray &answer, bool upper)
{
    return common::hexDump(upper ? answer.mid(1024) : answer.left(1024), common::HexDumpEnd::Space);
}

QString rangeColumn(bool upper)
{
    QStringList lines;
    const int first = upper ? 0x400 : 0;
    // At 16 bytes a row, 64 rows run from 0000 to 03F0 and 66 rows from 0400 to 0810, which
    // reaches byte 081F. The split at 1024 must stay the same as in dump().
    const int count = upper ? 66 : 64;
    for (int i = 0; i < count; ++i)
        lines << QString::number(first + 16 * i, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return lines.join(QStringLiteral("\r\n"));
}

QString logLine(const QString &text)
{
    // The system locale decides the form of the date, so these lines differ between machines and
    // should not be parsed.
    return QLocale::system().toString(platform::now(), QLocale::ShortFormat) + QStringLiteral("  ") + text + QStringLiteral("\r\n");
}

QString collectorLogLine(const QString &text)
{
    return platform::now().toString(QStringLiteral("yyyy/MM/dd H:mm:ss")) + QStringLiteral("  ") + text + QStringLiteral("\r\n");
}

QString weekdayName(int w)
{
    static const char *const names[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    // Weekdays count from 1, so 1 reads names[0]; the range test keeps 0 or 8 from indexing
    // outside the table.
    return w >= 1 && w <= 7 ? QString::fromUtf8(names[w - 1]) : QString();
}

// Kinds count from 1, unlike the interval types of clearIntervalText(), which count from 0.
QString manualModeText(int kind)
{
    static const char *const names[] = {"選択転送", "ダイレクト転送", "ツリー転送", "無条件転送", "お待たせ", "応答専用"};
    return kind >= 1 && kind <= 6 ? QString::fromUtf8(names[kind - 1]) : QString();
}

// An unknown type gives an empty text and sets ok to false, by which fieldTexts() knows to leave
// field 22 alone. ok may be null.
QString clearIntervalText(int type, bool *ok)
{
    static const char *const names[] = {"日単位", "週単位", "月単位", "クリアしない"};
    if (ok)
        *ok = type >= 0 && type <= 3;
    return type >= 0 && type <= 3 ? QString::fromUtf8(names[type]) : QString();
}

// The table is indexed by the enumerator's value, so its order must follow LineValue exactly; a
// value inserted there needs its name at the same place here.
QString lineLabelName(LineValue value)
{
    static const char *const names[] = {"lblLineState",    "lblArrivalRank", "lblCountArrival", "lblCountAnswer",  "lblCountSAnswer",
                                        "lblCountRingOff", "lblMaxWaitTime", "lblCountOutou",   "lblTotalWaitTime"};
    return QString::fromLatin1(names[static_cast<int>(value)]);
}

// Built once on the first call and shared from then on. Members not set here keep the defaults of
// WindowSetup.
const WindowSetup &programWindow()
{
    static const WindowSetup s = [] {
        WindowSetup w;
        w.slotCount = 1;
        // A twip is 1/1440 inch, 15 to a pixel at 96 dpi: 13410 by 13350 comes to 894 by 890
        // pixels.
        w.widthTwips = 13410;
        w.heightTwips = 13350;
        w.atTopLeft = true;
        w.refreshFollowsStatus = true;
        w.wording = Wording::Program;
        w.logLine = &logLine;
        w.modeCaption = &modeCaption;
        w.logModeChanges = true;
        w.packetDump = true;
        w.programFields = true;
        w.debugFrame = true;
        w.fieldRows = 19;
        w.connectRow = 9;
        w.minHexDigits = 1;
        // fieldTexts() converts the alarm word as 32 unsigned bits, so a value with the top bit
        // set shows eight digits and no sign.
        w.alarmHex = true;
        w.sundayCode = 1;
        w.lineColumns = kProgramLines;
        return w;
    }();
    return s;
}

// The dump, the program fields, the debug frame, the hexadecimal alarm, the corner placement and
// the logging of mode changes stay off here through the defaults, so changing a default changes
// this window.
const WindowSetup &collectorWindow()
{
    static const WindowSetup s = [] {
        WindowSetup w;
        w.slotCount = 3;
        w.widthTwips = 14640;
        w.heightTwips = 9780;
        w.wording = Wording::Collector;
        w.logLine = &collectorLogLine;
        w.modeCaption = &collectorModeCaption;
        w.fieldRows = 20;
        w.connectRow = 10;
        w.minHexDigits = 2;
        // fieldTexts() subtracts this code and adds 1 before weekdayName(): a stored 0 becomes 1,
        // 日曜日, and a stored 6 becomes 7, 土曜日. The program's code 1 leaves the value as it is.
        w.sundayCode = 0;
        w.lineColumns = kCollectorLines;
        return w;
    }();
    return s;
}

// The padding sets a minimum, not a width: 5 gives 5 for the program and 05 for the collector,
// while 0x1A2 gives 1A2 for both.
QString hex(long long value, const WindowSetup &setup)
{
    return QString::number(value, 16).toUpper().rightJustified(setup.minHexDigits, QLatin1Char('0'));
}

// set runs during this call. Numbers 38 and 42 occur again in debugFieldTexts() with other values,
// so a setter must know which of the two functions it serves. The manual pattern, tree, transfer
// and channel numbers are stored from 0 and shown from 1.
void fieldTexts(const SocketControl &c, const WindowSetup &setup, const FieldSetter &set)
{
    set(1, c.a01_IVRNo());
    set(3, c.c03_MainTime());
    set(5, c.ea05_FileName());
    set(502, c.eb05_FileExists());
    set(503, dec(c.ec05_FileUpdatedNo()));
    set(6, c.f06_FileUpdateTime());
    if (setup.programFields) {
        set(7, dec(c.ga07_TimerUse()));
        set(72, dec(c.gb07_StartYear()));
        // These flags count from 0 and land in fields 81 to 84; the boards below count from 1 and
        // are joined into one text, so values 1, 1, 0, 0 give 1100.
        for (int t = 0; t < 4; ++t)
            set(81 + t, trueFalse(c.ha08_MakeSyukeiFlag(t)));
        set(42, trueFalse(c.zp42_TourokuCanWrite()));
        QString boards;
        for (int b = 1; b <= 4; ++b)
            boards += dec(c.zq43_LineBoardExist(b));
        set(49, boards);
    }
    set(8, c.hb08_GotSyukeiExTime());
    set(9, dec(c.i09_SyukeiDataCount()));
    set(10, c.j10_MainVer());
    set(11, c.k11_LineVer());
    set(12, c.l12_RPVer());
    bool ok = false;
    const QString interval = clearIntervalText(c.v22_ClearIntervalType(), &ok);
    if (ok)
        set(22, interval);
    set(23, QStringLiteral("毎日") + dec(c.w23_ClearTimeDayly(0)) + QLatin1Char(':') + two(c.w23_ClearTimeDayly(1)));
    set(24, QStringLiteral("毎週") + weekdayName(c.x24_ClearTimeWeekly(0) - setup.sundayCode + 1) + dec(c.x24_ClearTimeWeekly(1))
                + QLatin1Char(':') + two(c.x24_ClearTimeWeekly(2)));
    set(25, QStringLiteral("毎月") + dec(c.y25_ClearTimeMonthly(0)) + QStringLiteral("日") + dec(c.y25_ClearTimeMonthly(1))
                + QLatin1Char(':') + two(c.y25_ClearTimeMonthly(2)));
    set(26, c.za26_MonitorStartTime());
    set(27, setup.alarmHex ? QString::number(static_cast<quint32>(c.zb27_AlarmInfo()), 16).toUpper() : dec(c.zb27_AlarmInfo()));
    set(28, dec(c.zc28_HourTotalCount()));
    set(29, dec(c.zd29_DayTotalCount()));
    set(30, dec(c.ze30_WeekTotalCount()));
    set(31, dec(c.zf31_MonthTotalCount()));
    set(32, dec(c.zg32_ExtraTotalCount()));
    set(33, manualModeText(c.zh33_ManualActMode()));
    set(34, QStringLiteral("選択") + dec(c.zi34_ManualSentakuPattern() + 1));
    set(35, QStringLiteral("ツリー") + dec(c.zj35_ManualTreePattern() + 1));
    set(36, QStringLiteral("無条件") + dec(c.zk36_ManualMuzyoukenTransNo() + 1));
    set(37, QStringLiteral("応答専用") + dec(c.zl37_ManualOutouCh() + 1) + QStringLiteral("Ch"));
    set(38, dec(c.zm38_MessageExist()));
}

// A full refresh needs this call besides fieldTexts(). Where the timers stand on Status1, the
// caller has to shift the numbers by 100, so that 38 becomes 138.
void debugFieldTexts(const SocketControl &c, const WindowSetup &setup, const FieldSetter &set)
{
    set(38, dec(c.zza33_TotalTrigger()));
    set(39, QStringLiteral("0x") + hex(c.zzb34_TotalResult(), setup));
    set(40, minutesSeconds(c.zzc35_BellPastTime()));
    set(41, minutesSeconds(c.zzd36_LineOffTime()));
    set(42, minutesSeconds(c.zze37_WaitTime()));
    set(43, dec(c.zzf38_MessageTrigger()));
    set(44, dec(c.zzg39_MessageCh()) + QStringLiteral(" Ch"));
    set(45, minutesSeconds(c.zzh40_AllTransCallTime()));
    set(46, minutesSeconds(c.zzi41_TransCallTime()));
    set(47, dec(c.zzj42_TransNo()));
    set(48, minutesSeconds(c.zzk43_CallingTime()));
}

// k is passed on as it is, so the caller keeps it within 1 to 24.
QString lineText(const SocketControl &c, LineValue value, int k, const WindowSetup &setup)
{
    // Without a default label a compiler that checks enum switches can report a value added
    // without a case; the empty text after the switch serves values outside the enum.
    switch (value) {
    case LineValue::State: return QStringLiteral("0x") + hex(c.m13_LineState(k), setup);
    case LineValue::ArrivalRank: return dec(c.n14_ArrivalRank(k));
    case LineValue::Arrivals: return dec(c.o15_CountArrival(k));
    case LineValue::Answered: return dec(c.p16_CountAnswer(k));
    case LineValue::AnsweredAtOnce: return dec(c.q17_CountSAnswer(k));
    case LineValue::Waited: return dec(c.r18_CountWait(k));
    case LineValue::MaxWait: return dec(c.s19_CountMaxWaitTime(k));
    case LineValue::AnswerOnly: return dec(c.u21_CountOutou(k));
    case LineValue::TotalWait: return dec(c.t20_CountTotalWaitTime(k));
    }
    return QString();
}

} // namespace lanlink::packet
