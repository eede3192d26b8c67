#pragma once

#include <QString>
#include <QVector>

namespace platform {
class Database;
}

// The date list of the specific-day list dialog, built in the scratch table tblYearShow.
struct YearShowRow {
    int year = 0;
    int month = 0;
    int day = 0;
    int week = 0;     // 1 Sunday - 7 Saturday
    int pattern = 0;  // DayPatternNo
    int schedule = 0; // its source: 0 weekday, 1 holiday, 2 substitute holiday, 3 specific day
};

// Every specific-day entry of the five years from the clock's year; the number of rows, or -1
// when the list could not be written (told to the operator; the list stays as it was).
int pfniLoadYearList(platform::Database &db);
// The dates of a rule with the schedule each has now (for PAT_DELETE only dates with an entry);
// the number of listed dates that hold an entry. An invalid date or kind leaves the table as it is;
// -1 when the list could not be written (told to the operator; the list stays as it was).
int pfniLoadRuleDates(platform::Database &db, int iMode, const QString &sDate, int iPattern);
// tblYearShow in the order of a sort column (1 year, 2 month, 3 day, 4 weekday, 5 schedule;
// anything else: date), the sort column descending when asked.
QVector<YearShowRow> readYearShow(platform::Database &db, int iSortCol, bool descending);
