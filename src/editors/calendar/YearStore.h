#pragma once

#include <QDate>
#include <QString>
#include <QVector>

namespace platform {
class Database;
}

// The specific-day entries of the annual timer (tblYear rows with fldType 1, one a date) and the
// date rules that write or remove them over the five years from the clock's year.

enum YearRuleKind : int {
    RULE_THIS_DATE = 0,
    RULE_MONTHLY_WEEKDAY = 1,
    RULE_MONTHLY_DAY = 2,
    RULE_YEARLY_DATE = 3,
};
constexpr int PAT_DELETE = 255;

// A block of days of one month of the calendar grids: weeks 1-6, weekday columns 1-7.
struct CalendarBlock {
    int Year = 0;
    int Month = 0;
    int WeekFrom = 1;
    int WeekTo = 1;
    int WeekdayFrom = 1;
    int WeekdayTo = 1;
    int PatternNo = 0;
    QString Comment;
};

// The dates of a rule for a date, ascending. Kinds 1-3 cover the five years from currentYear;
// kind 0 is the date itself.
QVector<QDate> ruleDates(int iMode, const QDate &date, int currentYear);

// Writes iPattern (0, 9-30) on every date of the rule, or removes their entries (PAT_DELETE); the
// rule text becomes each entry's comment. True when a row was added, changed or deleted; failed
// (if given) tells a failed store from one with nothing to do.
//
// Every writer here is one transaction: when a write fails nothing is stored, the data stays
// unmarked, the operator is told ("登録データの書き込みに失敗しました。") and the writer returns
// False (255, -1).
bool pfnfApplyYearRule(platform::Database &db, int iMode, const QString &sDate, int iPattern, bool *failed = nullptr);

// Deletes every specific-day entry of every year (the base-year row stays); the number deleted,
// -1 on failure.
// Deleting marks the data changed.
int deleteAllYearDays(platform::Database &db);
// The same after message 6; true when rows were deleted.
bool pfnfDelAllYearDays(platform::Database &db);

// Month-grid arithmetic: the day in week row iWeekRow and weekday column iWeekday (may lie
// outside the month), and the week row of a day.
int psbCellToDay(int iWeekRow, int iFirstWeekday, int iWeekday);
int psbDayToWeekRow(int iDay, int iFirstWeekday, int iWeekday);

// Stores the block's schedule (and comment) on each of its days of the month, then stamps the
// base year; deleting removes their entries. Both mark the data changed when they change a row.
bool pfnfSetBlockDays(platform::Database &db, const CalendarBlock &block);
bool pfnfDelBlockDays(platform::Database &db, const CalendarBlock &block);

// One entry: sSearch empty adds or overwrites the entry of sDate; else moves the entry of sSearch
// to sDate (message 105 when sDate is taken by another row). fBeep asks before overwriting.
bool mfnfSetYearDay(platform::Database &db, const QString &sDate, const QString &sSearch, int iPatternNo, const QString &sComment,
                    bool fBeep);
// Deletes the row of a date after message 2.
bool mfnfDelYearDay(platform::Database &db, const QString &sSearch);
// Gives sDate a specific-day schedule with the steps of iPatternNo (an identical one, or a new
// copy) after asking; the schedule stored, or 255 when nothing was.
int pfniMakeYearData(platform::Database &db, int iPatternNo, const QString &sDate);
