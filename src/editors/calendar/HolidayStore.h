#pragma once

#include <QString>
#include <QVector>

namespace platform {
class Database;
}

// The holiday rules of tblSyukujitu (every row but the settings row, fldDay 0). A rule is a fixed
// date (fldDay 1-31), the n-th weekday of a month (30 + 10 × week + weekday), an equinox day (35)
// or the day between two holidays (month 13, day 36).

// The registration image holds 25 rules.
constexpr int MAX_HOLIDAY_RULES = 25;

struct HolidayRule {
    int month = 0;
    int day = 0;
    QString name;
};

int holidayWeekdayCode(int week, int weekday);
// The rules in the order of month and day.
QVector<HolidayRule> readHolidayRules(platform::Database &db);

// Writes one rule: old month and day 0 add one (message 5 when the date has one already, message
// 106 when the list is full), else the rule (oldMonth, oldDay) is changed (message 105 when
// another rule has the new date, message 4 before overwriting). True when a row was written.
bool pfnfSetSyukujitu(platform::Database &db, int oldMonth, int oldDay, const QString &name, int newMonth, int newDay);
// Deletes a rule after message 2.
bool pfnfDelSyukujitu(platform::Database &db, int month, int day);

// Replaces the rules of db by those of the template database, or the template's by those of db;
// each side keeps its settings row. The template stays read-only on disk between uses. False when
// nothing was replaced (a side could not be opened or a write failed).
//
// The writers here are all-or-nothing: a failed write stores nothing, leaves the data unmarked
// and returns False; the rule writers tell the operator themselves.
bool copyHolidayRulesFromTemplate(platform::Database &work, const QString &registPath);
bool copyHolidayRulesToTemplate(platform::Database &work, const QString &registPath);
