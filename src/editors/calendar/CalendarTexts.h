#pragma once

#include <QDate>
#include <QString>

// Texts of the specific-day calendar and the holiday rules, the same on screen and on paper.

// A date text as the calendar passes it: "yyyy年mm月dd日" or "yyyy/m/d", digits half or full
// width. Invalid when it names no date.
QDate gfndParseDateText(const QString &sDate);

// The text of a date rule (YearRuleKind) for a date, in full width: "２００６年０３月２１日",
// "毎月第３火曜日", "毎月２１日", "毎年３月２１日". Empty for no date or another kind.
QString gfnsGetRuleDateText(int iMode, const QString &sDate);
QString gfnsGetRuleDateText(int iMode, const QDate &date);

// The text of a holiday rule (month, HolidayDayCode): "　３月 　　２１日", "　１月 第２月曜日".
// A code that is no rule gives an empty text (after a non-fatal internal error report).
QString gfnsGetSyukujituStr(int iMonth, int iDay);

// The mark row (2, 4 … 12) of a day in a month grid whose 1st falls on iFirstWeekday.
int gfniGetCalendarRow(int iDay, int iFirstWeekday, int iWeekday);
