/*
 * Does the calendar arithmetic for the schedules with plain integers and answers unusable input
 * with 0 or a neutral value. The weekday, month-length and leap-year routines build on each other.
 * Only the base-year routines at the end touch the database.
 */
#include "model/DayCalendar.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Database.h"

#include <QDate>

#include <cmath>

namespace {
bool inRange(int year) { return year >= 1900 && year <= 2099; }
} // namespace

// Qt counts Monday 1 to Sunday 7, so the remainder turns Sunday into 0 and the added 1 gives
// Sunday 1 and Saturday 7.
int weekdayOf(int year, int month, int day) { return QDate(year, month, day).dayOfWeek() % 7 + 1; }

int gfniGetNthWeekday(int year, int month, int week, int weekday)
{
    if (!inRange(year) || month < 1 || month > 12 || week < 1 || week > 5 || weekday < 1 || weekday > 7)
        return 0;
    const int w1 = weekdayOf(year, month, 1);
    // With the 1st on a Wednesday (4), the second Monday (2) is 2 - 4 + 1 + 14 = 13. A fifth week
    // past the month's end becomes 0 below.
    const int d = weekday >= w1 ? weekday - w1 + 1 + 7 * (week - 1) : weekday - w1 + 1 + 7 * week;
    return d <= gfniGetDaysInMonth(month, year) ? d : 0;
}

int gfniGetWeekOfMonth(int day, int year, int month)
{
    if (year == 0) {
        if (month != 0)
            return 0;
        return day >= 1 && day <= 31 ? (day - 1) / 7 + 1 : 0;
    }
    if (!inRange(year) || month < 1 || month > 12 || day < 1 || day > gfniGetDaysInMonth(month, year))
        return 0;
    return (day - 1) / 7 + 1;
}

int gfniGetDaysInMonth(int month, int year)
{
    if (year != 0 && !inRange(year))
        return 31;
    // Year 0 means no particular year, so February 29 has to stay possible.
    if (month == 2)
        return year == 0 || gfnfIsLeapYear(year) ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return 30;
    return 31;
}

bool gfnfIsLeapYear(int year)
{
    if (!inRange(year))
        return false;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int gfniGetVernalEquinoxDay(int year)
{
    if (!inRange(year)) {
        gsbErrorProc(QStringLiteral("春分の日エラー"), false);
        return 0;
    }
    // year / 4 is an integer division, which the formula relies on: 2024 gives 490.66 - 506 +
    // 35.84 = 20.5, so the 20th.
    return int(std::floor(year * 0.24242 - year / 4 + 35.84));
}

int gfniGetAutumnalEquinoxDay(int year)
{
    if (!inRange(year)) {
        gsbErrorProc(QStringLiteral("秋分の日エラー"), false);
        return 0;
    }
    return int(std::floor(year * 0.24204 - year / 4 + 39.01));
}

QString gfnsLeftB(const QString &text, int bytes) { return platform::cp932::cut(text, qMax(bytes, 0)); }

int gfniLenB(const QString &text) { return platform::cp932::byteLength(text); }

bool gsbSetBaseYear(platform::Database &db)
{
    const QVariant rowid = db.scalar(QStringLiteral("SELECT min(rowid) FROM tblYear WHERE fldType = 0"));
    // min() over no rows still yields one Null, which is how a missing row shows.
    if (rowid.isNull())
        return false;
    return db.execute(QStringLiteral("UPDATE tblYear SET fldYear = ? WHERE rowid = ?"),
                      {platform::now().date().year(), rowid});
}

bool gsbSetBaseYear() { return gdbWork && gsbSetBaseYear(*gdbWork); }
