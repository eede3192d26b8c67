/*
 * Turns schedule numbers, mode codes, times, channels and phone numbers into display text, and
 * picks the background colours that go with them. The mode texts and mode colours both work from
 * kModes, so a code's letter, number and colour stay in step. The functions keep no state and can
 * be called in any order; codes outside the known ranges give an empty text, a fallback text or
 * white.
 */
#include "editors/daypattern/ScheduleTexts.h"

namespace {

const char *const kWeekdays[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};

QString weekdayName(int n) { return QString::fromUtf8(kWeekdays[n - 1]); }

QString specificLetter(int n) { return QString(QChar(u'A' + (n - 9))); }

struct ModeKind {
    int first;
    int last;
    char letter;
    const char *name;
    int numberBase; // number shown = code - numberBase; -1 shows none
};

// The order matters: gfnlGetModeColor pairs entry k with its own colour table, and
// gfnlGetModeKindColor takes kind 1 as the first entry here. The ranges do not overlap, so a
// search stops at the first match.
const ModeKind kModes[] = {
    {1, 20, 'a', "選択転送", 0},      {48, 49, 'b', "ツリー転送", 47},  {32, 32, 'c', "ダイレクト転送", -1},
    {64, 163, 'd', "無条件転送", 63}, {176, 176, 'e', "お待たせ", -1}, {192, 201, 'f', "応答専用", 191},
};

} // namespace

// Shifts printable ASCII to the full-width block, so 'A' (0x41) becomes 0xFF21; other characters
// pass unchanged.
QString gfnsToFullWidth(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ')
            out += QChar(0x3000);
        else if (u >= 0x21 && u <= 0x7E)
            out += QChar(char16_t(u - 0x21 + 0xFF01));
        else
            out += c;
    }
    return out;
}

// Only the low five bits count: 40 is read as 8 and gives the holiday text. Number 31 has no mark.
QString gfnsGetPatternMark(int bytCode, int iStyle)
{
    const int n = bytCode & 0x1F;
    if (n == 0)
        return QStringLiteral("停止");
    if (n <= 7)
        return iStyle == 0 ? weekdayName(n) : QString();
    if (n == 8)
        return iStyle == 1 ? QString() : QStringLiteral("祝日");
    if (n <= 30)
        return iStyle == 1 ? specificLetter(n) : gfnsToFullWidth(specificLetter(n));
    return QString();
}

QString gfnsGetPatternName(int bytCode)
{
    const int n = bytCode & 0x1F;
    if (n == 0)
        return QStringLiteral("停止");
    if (n <= 7)
        return weekdayName(n) + QStringLiteral("スケジュール");
    if (n == 8)
        return QStringLiteral("祝日スケジュール");
    if (n <= 30)
        return QStringLiteral("特定日スケジュール ") + gfnsToFullWidth(specificLetter(n));
    return QStringLiteral("新しい特定日スケジュール");
}

QString gfnsGetStepModeText(int iMode, bool fLong)
{
    if (iMode == 0)
        return fLong ? QStringLiteral("停止") : QStringLiteral("- ");
    if (iMode == 255)
        return QString();
    for (const ModeKind &k : kModes) {
        if (iMode < k.first || iMode > k.last)
            continue;
        const QString letter(QChar(char16_t(k.letter)));
        // The number counts from 1 within the kind: code 48 less 47 gives "b1", while code 32 has
        // base -1 and stays "c".
        const QString number = k.numberBase < 0 ? QString() : QString::number(iMode - k.numberBase);
        if (!fLong)
            return letter + number;
        QString text = letter + QLatin1Char(' ') + QString::fromUtf8(k.name);
        if (!number.isEmpty())
            text += QLatin1Char(' ') + number;
        return text;
    }
    return fLong ? QStringLiteral("不明") : QString::number(iMode);
}

// The hour is padded with a blank and the minute with a zero, so 9 and 5 give " 9:05". frmPattern
// reads these times back by their first and last two characters.
QString gfnsFormatTime(int iHour, int iMinute)
{
    return QStringLiteral("%1:%2").arg(iHour, 2, 10, QLatin1Char(' ')).arg(iMinute, 2, 10, QLatin1Char('0'));
}

QString gfnsGetChText(int iCh, long lKind)
{
    if (iCh == 0)
        return lKind <= 0 ? QStringLiteral("OFF") : QStringLiteral("－");
    if (iCh > 249)
        return QString();
    switch (lKind) {
    case 0: case 1: case 8: case 9: case 10: case 11: case 12: case 14:
        return QStringLiteral("%1ch").arg(iCh);
    default:
        return QStringLiteral("ﾒｯｾｰｼﾞ %1ch").arg(iCh);
    }
}

QString gfnsFormatTelText(const QString &tel, int lineType)
{
    QString s = tel.trimmed();
    if (s.isEmpty() || lineType < 0 || lineType > 2)
        return QString();
    if (s.size() > 4)
        s.insert(s.size() - 4, QLatin1Char('-'));
    return s.rightJustified(21, QLatin1Char(' '));
}

namespace {
// Red lies in the low byte; modeQColor unpacks the same order.
constexpr unsigned rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }
constexpr unsigned kWhite = rgb(255, 255, 255);
constexpr unsigned kDayBlue = rgb(192, 192, 255);
constexpr unsigned kDayRed = rgb(255, 192, 192);
constexpr unsigned kDayGreen = rgb(192, 255, 192);
} // namespace

unsigned gfnlGetModeColor(int iMode)
{
    static const unsigned colours[] = {rgb(128, 255, 128), rgb(255, 255, 128), rgb(255, 192, 128),
                                       rgb(255, 192, 255), rgb(192, 192, 255), rgb(192, 255, 255)};
    for (int k = 0; k < 6; ++k)
        if (iMode >= kModes[k].first && iMode <= kModes[k].last)
            return colours[k];
    return kWhite;
}

unsigned gfnlGetModeKindColor(int iKind)
{
    if (iKind >= 1 && iKind <= 6)
        return gfnlGetModeColor(kModes[iKind - 1].first);
    return kWhite;
}

// For number 0 the colour comes from bits 5 and 6 instead: 0 gives blue, 3 gives green, 1 and 2
// give red.
unsigned gfnlGetDayColor(int bytCode)
{
    const int n = bytCode & 0x1F;
    if (n == 0) {
        const int source = (bytCode >> 5) & 3;
        return source == 0 ? kDayBlue : source == 3 ? kDayGreen : kDayRed;
    }
    if (n <= 7)
        return kDayBlue;
    if (n == 8)
        return kDayRed;
    if (n <= 30)
        return kDayGreen;
    return kWhite;
}
