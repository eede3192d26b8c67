/*
 * Turns calendar dates and holiday rule codes into Japanese display texts and reads date texts
 * back. Parsing first folds full-width digits to ASCII, so a date the formatter has widened can be
 * read again. Weekday numbers run from 1 for Sunday to 7 for Saturday, so kWeekdays is indexed
 * with the number less 1.
 */
#include "editors/calendar/CalendarTexts.h"

#include "common/mdlDatabase.h"
#include "model/DayCalendar.h"
#include "model/ScheduleTexts.h"

#include <QRegularExpression>

namespace {

const char *const kWeekdays[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};

QString halfWidthDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(char16_t(c.unicode() - 0xFF10 + u'0'));
    return out;
}

} // namespace

QDate gfndParseDateText(const QString &sDate)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,4})\\s*[年/\\-]\\s*(\\d{1,2})\\s*[月/\\-]\\s*(\\d{1,2})\\s*日?\\s*$"));
    const QRegularExpressionMatch m = re.match(halfWidthDigits(sDate));
    if (!m.hasMatch())
        return {};
    // The pattern checks only the shape: 2023/2/30 matches, but QDate makes it an invalid date,
    // which callers test with isValid().
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

QString gfnsGetRuleDateText(int iMode, const QDate &date)
{
    if (!date.isValid())
        return {};
    QString text;
    switch (iMode) {
    case 0:
        text = date.toString(QStringLiteral("yyyy年MM月dd日"));
        break;
    case 1:
        // Days 1-7 hold the first of each weekday, 8-14 the second: day 21 gives (21 - 1) / 7 + 1
        // = 3.
        text = QStringLiteral("毎月第%1").arg((date.day() - 1) / 7 + 1) + QString::fromUtf8(kWeekdays[weekdayOf(date.year(), date.month(), date.day()) - 1]);
        break;
    case 2:
        text = QStringLiteral("毎月%1日").arg(date.day());
        break;
    case 3:
        text = QStringLiteral("毎年%1月%2日").arg(date.month()).arg(date.day());
        break;
    default:
        return {};
    }
    return gfnsToFullWidth(text);
}

QString gfnsGetRuleDateText(int iMode, const QString &sDate) { return gfnsGetRuleDateText(iMode, gfndParseDateText(sDate)); }

QString gfnsGetSyukujituStr(int iMonth, int iDay)
{
    const QString m = gfnsToFullWidth(QStringLiteral("%1").arg(iMonth, 2)) + QStringLiteral("月");
    if (iDay >= 1 && iDay <= 31)
        return m + QLatin1Char(' ') + gfnsToFullWidth(QStringLiteral("%1").arg(iDay, 4)) + QStringLiteral("日");
    if (iDay == HDAY_EQUINOX && iMonth == 3)
        return m + QStringLiteral("２０,２１日");
    if (iDay == HDAY_EQUINOX && iMonth == 9)
        return m + QStringLiteral("２２,２３日");
    if (iDay == HDAY_BETWEEN)
        return QStringLiteral("　－月　　 　－日");
    // Undoes holidayWeekdayCode: 52 gives week 5 - 3 = 2 and weekday 2, the second Monday. Codes
    // such as 48 or 50 fail the weekday range and end in the error report.
    const int week = iDay / 10 - 3, weekday = iDay % 10;
    if (iDay >= 41 && week >= 1 && week <= 5 && weekday >= 1 && weekday <= 7)
        return m + QStringLiteral(" 第") + gfnsToFullWidth(QString::number(week)) + QString::fromUtf8(kWeekdays[weekday - 1]);
    gsbErrorProc(QStringLiteral("祝日登録の表示用文字変換時エラー（gfnsGetSyukujituStr）"), false);
    return {};
}

// iWeekday must be the weekday iDay really falls on. With the 1st on weekday 4, day 14 has weekday
// 3: (14 + 4 - 3) / 7 = 2, so row 6.
int gfniGetCalendarRow(int iDay, int iFirstWeekday, int iWeekday) { return ((iDay + iFirstWeekday - iWeekday) / 7) * 2 + 2; }
