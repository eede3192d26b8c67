/*
 * Turns schedule codes, operation modes, channels, times and numbers into display texts and
 * background colours. The schedule routines look only at the low five bits of a code, except that
 * a stopped day is coloured by its source bits. The mode routines decode through decodeActMode and
 * take letter and colour from the position in kKinds, so both follow the same order.
 */
#include "model/ScheduleTexts.h"

#include "model/OperationMode.h"

namespace {

const char *const kWeekdays[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};

// n must be 1 to 7, as nothing checks the index here; the callers have handled 0 and the numbers
// above 7 before or beside the call.
QString weekdayName(int n) { return QString::fromUtf8(kWeekdays[n - 1]); }

// 9 gives A and 30, the last specific day, gives V.
QString specificLetter(int n) { return QString(QChar(u'A' + (n - 9))); }

// Schedules letter and colour the operations a-f in this order (tree before direct).
const model::ActMode kKinds[] = {model::ActMode::Sentaku,   model::ActMode::Tree, model::ActMode::Direct,
                                 model::ActMode::Muzyouken, model::ActMode::CS,   model::ActMode::Outou};

// Position 1-6 of an operation in kKinds; 0 for standby.
int kindPosition(model::ActMode kind)
{
    for (int k = 0; k < 6; ++k)
        if (kKinds[k] == kind)
            return k + 1;
    return 0;
}

} // namespace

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

// Style 1 leaves weekdays and the holiday schedule empty and gives the letter in half width; style
// 0 alone names the weekdays. Stop has its mark in each style, and 31 has none.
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
    const std::optional<model::DecodedMode> mode = model::decodeActMode(iMode);
    if (!mode)
        return fLong ? QStringLiteral("不明") : QString::number(iMode);
    // Standby would have position 0 and no letter, but its only code, 0, has returned above. Code
    // 49 is tree 2 at position 2, so the short text is "b2" and the long one "b ツリー転送 2".
    const QString letter(QChar(char16_t(u'a' + kindPosition(mode->kind) - 1)));
    const QString number = mode->number > 0 ? QString::number(mode->number) : QString();
    if (!fLong)
        return letter + number;
    QString text = letter + QLatin1Char(' ') + model::actModeName(mode->kind);
    if (!number.isEmpty())
        text += QLatin1Char(' ') + number;
    return text;
}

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
    // Four characters or fewer get no hyphen. "12345" becomes "1-2345" with 15 blanks before it; a
    // text longer than 21 is not cut.
    if (s.size() > 4)
        s.insert(s.size() - 4, QLatin1Char('-'));
    return s.rightJustified(21, QLatin1Char(' '));
}

namespace {
constexpr unsigned rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }
constexpr unsigned kWhite = rgb(255, 255, 255);
constexpr unsigned kDayBlue = rgb(192, 192, 255);
constexpr unsigned kDayRed = rgb(255, 192, 192);
constexpr unsigned kDayGreen = rgb(192, 255, 192);
} // namespace

unsigned gfnlGetModeKindColor(int iKind)
{
    // Kinds 1-6 in the order a-f.
    static const unsigned colours[] = {rgb(128, 255, 128), rgb(255, 255, 128), rgb(255, 192, 128),
                                       rgb(255, 192, 255), rgb(192, 192, 255), rgb(192, 255, 255)};
    return iKind >= 1 && iKind <= 6 ? colours[iKind - 1] : kWhite;
}

unsigned gfnlGetModeColor(int iMode)
{
    const std::optional<model::DecodedMode> mode = model::decodeActMode(iMode);
    // Standby decodes to position 0, which the kind colour answers with white, the same as an
    // unknown code.
    return mode ? gfnlGetModeKindColor(kindPosition(mode->kind)) : kWhite;
}

unsigned gfnlGetDayColor(int bytCode)
{
    const int n = bytCode & 0x1F;
    if (n == 0) {
        // A stopped day keeps the colour of what stopped it: blue for the weekday table, green for
        // a specific day, red for a holiday or substitute. The mask drops the holiday bit, so 0xE0
        // gives source 3, green.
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
