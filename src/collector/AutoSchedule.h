#pragma once

#include <QDateTime>
#include <QString>

// The collector's timetable: the keys of [Auto] in PCSetting.ini, the next collection time as
// shown, and the once-a-minute match that starts a run. Widget-free; "now" is always passed in.
namespace collector {

enum UnitTimeKind { UNIT_HOURLY = 0, UNIT_DAILY = 1, UNIT_WEEKLY = 2 };

struct Timetable {
    int UnitTime = 0;
    int HourlyMinute = 0;
    int DaylyHour = 0;
    int DaylyMinute = 0;
    int WeeklyWeektoDay = 0;
    int WeeklyHour = 0;
    int WeeklyMinute = 0;
};

// The seven keys, each with the default "0"; a value that is not a whole number reads as -1,
// which never matches and shows no time.
Timetable readTimetable();

// The week day of the timetable: Sunday = 1 ... Saturday = 7.
int weekdayFromSunday(const QDate &date);

// The first of the seven days after base that falls on weekday; the zero date (1899/12/30 00:00)
// when weekday is outside 1-7.
QDateTime NextWeekdayDate(const QDateTime &base, int weekday);
// Empty when a value cannot form a time of day.
QString NextHourlyTime(const QDateTime &now, int minute);
QString NextDailyTime(const QDateTime &now, int hour, int minute);
QString NextWeeklyTime(const QDateTime &now, int weekday, int hour, int minute);
// The one that UnitTime selects; empty for any other UnitTime.
QString nextTimeText(const Timetable &t, const QDateTime &now);
// "yyyy/MM/dd H:mm".
QString timeText(const QDateTime &t);

// True once per matching minute: latch is set on a match and cleared when the minute does not
// match; an unknown UnitTime leaves it as it is.
bool IsScheduleTime(const Timetable &t, const QDateTime &now, bool &latch);

// [Auto] Turn and NowIndex, read and written together (defaults "0").
void gsbReadAutoTurn(long &turn, long &nowIndex);
void gsbWriteAutoTurn(long turn, long nowIndex);

} // namespace collector
