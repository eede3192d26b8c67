/*
 * Decodes the device's answer frame into an IVRInfo and holds the small text conversions that go
 * with it. parseIVRInfo checks the frame length once and then reads fixed offsets, counted from
 * the start of the frame, through the unchecked helpers u8, s16, s32 and text. Times arrive as six
 * BCD bytes and leave as display text. The remaining functions turn mode bytes, host texts and
 * device numbers into forms for use elsewhere and keep no state.
 */
#include "link/IVRInfo.h"

#include <QStringList>

#include "link/LanFrame.h"
#include "model/OperationMode.h"
#include "platform/Cp932.h"

namespace lanlink {

namespace {
// The cast to unsigned matters: char may be signed, and a byte such as 0xF0 would otherwise spread
// its sign into the shifts below. The caller must have checked the offset.
quint8 u8(const QByteArray &f, int off) { return static_cast<quint8>(f[off]); }
// Low byte first: 0x34 0x12 gives 0x1234, and 0xFF 0xFF gives -1.
qint16 s16(const QByteArray &f, int off) { return static_cast<qint16>(u8(f, off) | (u8(f, off + 1) << 8)); }
qint32 s32(const QByteArray &f, int off)
{
    // Each byte is widened to 32 unsigned bits before the shift, so a top byte of 0x80 or more
    // does not overflow a signed int.
    const quint32 v = static_cast<quint32>(u8(f, off)) | (static_cast<quint32>(u8(f, off + 1)) << 8)
        | (static_cast<quint32>(u8(f, off + 2)) << 16) | (static_cast<quint32>(u8(f, off + 3)) << 24);
    return static_cast<qint32>(v);
}
QString text(const QByteArray &f, int off, int len) { return platform::cp932::decode(f.mid(off, len)); }

// Leading decimal digits of a text, 0 when none.
int leadingNumber(const QString &s)
{
    int v = 0;
    for (QChar c : s) {
        // isDigit also accepts digits of other scripts; the second test keeps them out, as the
        // subtraction of '0' holds for ASCII only.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}
} // namespace

// Going through the hexadecimal text makes bad BCD harmless to the parse: reading stops at the
// first letter, so 0x2A gives 2 and 0xA1 gives 0.
int bcdValue(quint8 byte) { return leadingNumber(QString::number(byte, 16).rightJustified(2, QLatin1Char('0'))); }

QString bcdDateTimeText(const char *b, bool emptyWhenUnset)
{
    const auto y = static_cast<quint8>(b[0]);
    // Year byte 0 means no time is set, so the year 2000 cannot be expressed. The other five bytes
    // are not looked at in that case.
    if (y == 0)
        return emptyWhenUnset ? QString() : QString::fromLatin1(kNoTimeText);
    auto two = [&](int i) {
        // These parts are shown as their two hexadecimal digits without a range check. The bytes
        // 24 03 15 09 30 00 in hexadecimal give "2024/03/15 09:30:00".
        return QString::number(static_cast<quint8>(b[i]), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    };
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(2000 + bcdValue(y))
        .arg(two(1), two(2), two(3), two(4), two(5));
}

QString actModeToken(int m)
{
    // Indexed by the numeric value of the decoded kind, so the order here must match that
    // enumeration.
    static const char *const tokens[] = {"TAIKI", "SENTAKU", "DIRECT", "TREE", "MUZYOUKEN", "CS", "OUTOU"};
    const std::optional<model::DecodedMode> mode = model::decodeActMode(m);
    if (!mode)
        return QString();
    const QString token = QString::fromLatin1(tokens[static_cast<int>(mode->kind)]);
    // Number 0 leaves the bare token; kind index 3 with number 5 gives "TREE5".
    return mode->number > 0 ? token + QString::number(mode->number) : token;
}

QString dottedAddress(const QString &host)
{
    if (host.isEmpty())
        return QString();
    QStringList parts = host.split(QLatin1Char('.'));
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        const QString p = i < parts.size() ? parts[i] : QString();
        out << (p.isEmpty() ? QStringLiteral("0") : p);
    }
    return out.join(QLatin1Char('.'));
}

bool isDeviceNumber(const QString &t)
{
    if (t.size() != 3)
        return false;
    // Compared with the ASCII characters directly, so full-width digits are refused.
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool parseIVRInfo(const QByteArray &f, IVRInfo &info)
{
    // The one length check for all reads below. The last field takes bytes 2063 and 2064, so 2065
    // bytes are just enough; a field added further back needs a larger limit.
    if (f.size() < kAnswerFileNoOffset)
        return false;
    IVRInfo &r = info;
    r.a01_IVRNo = text(f, 17, 3);
    r.mainState = u8(f, 20);
    r.c03_MainTime = bcdDateTimeText(f.constData() + 21);
    r.d04_ActMode = u8(f, 27);
    {
        QString name = text(f, 28, 10);
        while (name.endsWith(QLatin1Char(' ')))
            name.chop(1);
        r.ea05_FileName = name;
    }
    r.fileExists = u8(f, 38);
    r.ec05_FileUpdatedNo = u8(f, 39);
    r.f06_FileUpdateTime = bcdDateTimeText(f.constData() + 40);
    r.ga07_TimerUse = u8(f, 46);
    // Byte 0 stays year 0 instead of becoming 2000.
    r.gb07_StartYear = static_cast<qint16>(u8(f, 47) == 0 ? 0 : 2000 + bcdValue(u8(f, 47)));
    for (int i = 0; i < 4; ++i)
        r.makeSyukeiFlag[static_cast<size_t>(i)] = u8(f, 48 + i);
    r.hb08_GotSyukeiExTime = bcdDateTimeText(f.constData() + 52);
    r.i09_SyukeiDataCount = s16(f, 58);
    r.j10_MainVer = text(f, 60, 3);
    r.k11_LineVer = text(f, 63, 3);
    r.l12_RPVer = text(f, 66, 3);
    // Lines count from 1, so entry 0 of these arrays is not written. Each count table takes 24 x 4
    // = 96 bytes, which is why the next starts 96 further on: 117, 213, 309.
    for (int k = 1; k <= 24; ++k) {
        const auto i = static_cast<size_t>(k);
        r.lineState[i] = u8(f, 69 + k - 1);
        r.arrivalRank[i] = u8(f, 93 + k - 1);
        r.countArrival[i] = s32(f, 117 + 4 * (k - 1));
        r.countAnswer[i] = s32(f, 213 + 4 * (k - 1));
        r.countSAnswer[i] = s32(f, 309 + 4 * (k - 1));
        r.countWait[i] = s32(f, 405 + 4 * (k - 1));
        r.countMaxWaitTime[i] = s32(f, 501 + 4 * (k - 1));
        r.countTotalWaitTime[i] = s32(f, 597 + 4 * (k - 1));
        r.countOutou[i] = s32(f, 693 + 4 * (k - 1));
    }
    r.v22_ClearIntervalType = u8(f, 789);
    r.clearTimeDayly = {u8(f, 790), u8(f, 791)};
    r.clearTimeWeekly = {u8(f, 792), u8(f, 793), u8(f, 794)};
    r.clearTimeMonthly = {u8(f, 795), u8(f, 796), u8(f, 797)};
    r.za26_MonitorStartTime = bcdDateTimeText(f.constData() + 798);
    r.zb27_AlarmInfo = s32(f, 804);
    r.zc28_HourTotalCount = s16(f, 808);
    r.zd29_DayTotalCount = s16(f, 810);
    r.ze30_WeekTotalCount = s16(f, 812);
    r.zf31_MonthTotalCount = s16(f, 814);
    // Not read from the frame: it is 1 or 0 after fileExists, which must be filled first.
    r.zg32_ExtraTotalCount = r.fileExists != 0 ? 1 : 0;
    r.zh33_ManualActMode = u8(f, 816);
    r.zi34_ManualSentakuPattern = u8(f, 817);
    r.zj35_ManualTreePattern = u8(f, 818);
    r.zk36_ManualMuzyoukenTransNo = u8(f, 819);
    r.zl37_ManualOutouCh = u8(f, 820);
    r.zm38_MessageExist = u8(f, 821);
    for (int k = 1; k <= 255; ++k)
        r.messageRecInfo[static_cast<size_t>(k)] = u8(f, 822 + k);
    {
        QByteArray raw = f.mid(1078, 512);
        // Filler bytes are dropped wherever they stand, before decoding. Neither 0x00 nor 0xFF is
        // part of a two-byte CP932 character, so no character is split.
        raw.removeIf([](char c) { return c == '\0' || static_cast<quint8>(c) == 0xFF; });
        r.zo40_PCFileName = platform::cp932::decode(raw);
    }
    // Unlike the other times, an unset one is left empty here instead of showing dashes.
    r.zp41_PCFileUpdateTime = bcdDateTimeText(f.constData() + 1590, true);
    r.tourokuCanWrite = u8(f, 1596);
    for (int k = 1; k <= 4; ++k)
        r.lineBoardExist[static_cast<size_t>(k)] = u8(f, 1597 + k - 1);
    r.zza33_TotalTrigger = u8(f, 2048);
    r.zzb34_TotalResult = u8(f, 2049);
    r.zzc35_BellPastTime = s16(f, 2050);
    r.zzd36_LineOffTime = s16(f, 2052);
    r.zze37_WaitTime = s16(f, 2054);
    r.zzf38_MessageTrigger = u8(f, 2056);
    r.zzg39_MessageCh = u8(f, 2057);
    r.zzh40_AllTransCallTime = s16(f, 2058);
    r.zzi41_TransCallTime = s16(f, 2060);
    r.zzj42_TransNo = u8(f, 2062);
    r.zzk43_CallingTime = s16(f, 2063);
    return true;
}

} // namespace lanlink
