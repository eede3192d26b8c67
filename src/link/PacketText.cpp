#include "link/PacketText.h"

#include <QLocale>

#include "common/HexDump.h"
#include "link/IVRInfo.h"
#include "link/SocketControl.h"
#include "model/OperationMode.h"
#include "platform/Clock.h"

namespace lanlink::packet {

namespace {
QString answerText(int answer)
{
    switch (answer) {
    case 0xF0: return QStringLiteral("コマンドが受付けられました。");
    case 0xF2: return QStringLiteral("装置が動作中(操作中 or リモート動作中)です。装置を待機状態にして下さい。");
    case 0xF3: return QStringLiteral("未録音のメッセージがあるため、操作できません。必要なChを録音して下さい。");
    case 0xF4: return QStringLiteral("装置に登録データが読み込まれていません。カードかLANで登録データを読み込ませて下さい。");
    case 0xF5: return QStringLiteral("装置の時刻が登録されていないため、操作できません。装置の時刻を設定して下さい。");
    case 0xF6: return QStringLiteral("年間タイマーが未登録、または無効です。正しい年間タイマーを登録してから操作して下さい。");
    case 0xF7: return QStringLiteral("現在、装置内に集計データはありません。");
    case 0xF8: return QStringLiteral("装置バージョンアップ中です。バージョンアップが終了してから再接続して下さい。");
    case 0xF9: return QStringLiteral("動作モードが未登録のため、動作モード変更できません。指定した動作モードの登録を行って下さい。");
    case 0xFD: return QStringLiteral("装置内部でエラーが発生しました。");
    case 0xFE: return QStringLiteral("PCソフトから送信したデータが異常です。");
    default: return QStringLiteral("その他のエラーです。");
    }
}

QString errorText(int code)
{
    switch (code) {
    case 17: return QStringLiteral("SUM値エラーです。");
    case 18: return QStringLiteral("タイムアウトしました。");
    case 19: return QStringLiteral("パケット長エラーです。");
    case 20: return QStringLiteral("受信ファイル番号が異常です。");
    case 21: return QStringLiteral("装置情報登録で登録した装置番号が、装置で設定した装置番号と違います。");
    case 22: return QStringLiteral("現在装置が操作中です。しばらく待ってから接続し直して下さい。");
    case 10061: return QStringLiteral("接続が拒否されました。");
    default: return QStringLiteral("Winsockのエラーです。");
    }
}
} // namespace

QString statusEventText(int changedStatus, int answer, int errorCode, const QString &ip)
{
    if (answer != 0)
        return answerText(answer) + QStringLiteral("(&H") + QString::number(answer, 16).toUpper() + QLatin1Char(')');
    switch (changedStatus) {
    case 0: return QStringLiteral("接続されていません。");
    case 16: return QLatin1Char('"') + ip + QLatin1Char('"') + QStringLiteral("に接続しています。");
    case 32: return QStringLiteral("切断要求を行います。");
    case 48: return QStringLiteral("装置内の登録内容を取得しています。");
    case 64: return QStringLiteral("接続維持通信中です。");
    case 80: return QStringLiteral("動作モードを変更します。");
    case 96: return QStringLiteral("モニタークリア日時設定を送信しました。");
    case 112: return QStringLiteral("モニタークリア要求を送信しました。");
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

QString modeCaption(int m, bool *ok)
{
    const bool known = model::decodeActMode(m).has_value();
    if (ok)
        *ok = known;
    return model::actModeText(m);
}

QString minutesSeconds(int t) { return QStringLiteral("%1分%2秒").arg(t / 60).arg(t % 60); }

QString dump(const QByteArray &answer, bool upper)
{
    return common::hexDump(upper ? answer.mid(1024) : answer.left(1024), common::HexDumpEnd::Space);
}

QString rangeColumn(bool upper)
{
    QStringList lines;
    const int first = upper ? 0x400 : 0;
    const int count = upper ? 66 : 64;
    for (int i = 0; i < count; ++i)
        lines << QString::number(first + 16 * i, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return lines.join(QStringLiteral("\r\n"));
}

QString logLine(const QString &text)
{
    return QLocale::system().toString(platform::now(), QLocale::ShortFormat) + QStringLiteral("  ") + text + QStringLiteral("\r\n");
}

QString weekdayName(int w)
{
    static const char *const names[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    return w >= 1 && w <= 7 ? QString::fromUtf8(names[w - 1]) : QString();
}

QString manualModeText(int kind)
{
    static const char *const names[] = {"選択転送", "ダイレクト転送", "ツリー転送", "無条件転送", "お待たせ", "応答専用"};
    return kind >= 1 && kind <= 6 ? QString::fromUtf8(names[kind - 1]) : QString();
}

QString clearIntervalText(int type, bool *ok)
{
    static const char *const names[] = {"日単位", "週単位", "月単位", "クリアしない"};
    if (ok)
        *ok = type >= 0 && type <= 3;
    return type >= 0 && type <= 3 ? QString::fromUtf8(names[type]) : QString();
}

void commonFieldTexts(const SocketControl &c, const FieldSetter &set)
{
    const auto dec = [](long long v) { return QString::number(v); };
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    set(1, c.a01_IVRNo());
    set(3, c.c03_MainTime());
    set(5, c.ea05_FileName());
    set(502, c.eb05_FileExists());
    set(503, dec(c.ec05_FileUpdatedNo()));
    set(6, c.f06_FileUpdateTime());
    set(8, c.hb08_GotSyukeiExTime());
    set(9, dec(c.i09_SyukeiDataCount()));
    set(10, c.j10_MainVer());
    set(11, c.k11_LineVer());
    set(12, c.l12_RPVer());
    set(23, QStringLiteral("毎日") + dec(c.w23_ClearTimeDayly(0)) + QLatin1Char(':') + two(c.w23_ClearTimeDayly(1)));
    set(25, QStringLiteral("毎月") + dec(c.y25_ClearTimeMonthly(0)) + QStringLiteral("日") + dec(c.y25_ClearTimeMonthly(1))
                + QLatin1Char(':') + two(c.y25_ClearTimeMonthly(2)));
    set(26, c.za26_MonitorStartTime());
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

void debugFieldTexts(const SocketControl &c, const FieldSetter &set)
{
    const auto dec = [](long long v) { return QString::number(v); };
    set(38, dec(c.zza33_TotalTrigger()));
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

} // namespace lanlink::packet
