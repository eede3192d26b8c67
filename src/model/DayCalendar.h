#pragma once

#include <QString>

namespace platform {
class Database;
}

// Numbers of the day schedules and the calendar arithmetic of the annual timer (years 1900-2099).
constexpr int PAT_STOP = 0;
constexpr int PAT_HOLIDAY = 8;
constexpr int PAT_SPECIFIC_FIRST = 9;
constexpr int PAT_SPECIFIC_LAST = 30;
constexpr int PAT_NEW_SPECIFIC = 31;
constexpr int MAX_DAY_STEPS = 30;

constexpr int HDAY_SETTINGS = 0;
constexpr int HDAY_EQUINOX = 35;
constexpr int HDAY_BETWEEN = 36;

// Weekdays are 1 (Sunday) to 7 (Saturday).
int gfniGetNthWeekday(int year, int month, int week, int weekday);
int gfniGetWeekOfMonth(int day, int year, int month);
int gfniGetDaysInMonth(int month, int year);
bool gfnfIsLeapYear(int year);
// 0 (with a non-fatal error report) outside 1900-2099.
int gfniGetVernalEquinoxDay(int year);
int gfniGetAutumnalEquinoxDay(int year);
// The weekday (1 Sunday - 7 Saturday) of a date.
int weekdayOf(int year, int month, int day);

// Cut to at most bytes of code page 932, never inside a double-byte character.
QString gfnsLeftB(const QString &text, int bytes);
int gfniLenB(const QString &text);

// Sets the base-year row of tblYear to the clock's year; false on a database error or a
// missing row.
bool gsbSetBaseYear(platform::Database &db);
bool gsbSetBaseYear(); // on gdbWork
