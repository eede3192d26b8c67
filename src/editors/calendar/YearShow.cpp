/*
 * Fills the scratch table tblYearShow with dates and their schedules, and reads it back in the
 * order the operator chose. Both loaders drop and rebuild the table inside one transaction, so a
 * failed load leaves the former list in place. One loader lists the stored specific-day entries,
 * the other expands a date rule and looks up the schedule in force on each date. Sorting is left
 * to the reading query, so a new order needs no reload.
 */
#include "editors/calendar/YearShow.h"

#include "editors/StoreStatements.h"
#include "editors/calendar/CalendarTexts.h"
#include "editors/calendar/YearStore.h"
#include "model/DayCalendar.h"
#include "model/DaySchedule.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QDate>

namespace {

// The same columns as the template's empty tblYearShow.
bool recreate(platform::Transaction &t)
{
    return t.execute(QStringLiteral("DROP TABLE IF EXISTS tblYearShow"))
        && t.execute(QStringLiteral("CREATE TABLE tblYearShow (fldNo INTEGER, fldYear INTEGER, fldMonth INTEGER, fldDay INTEGER, "
                                    "fldWeek INTEGER, fldPattern INTEGER, fldComment TEXT, fldSchedule INTEGER)"));
}

void addRow(platform::Transaction &t, const QDate &d, int pattern, int schedule)
{
    // The weekday is worked out here and stored with the row so that the list can be sorted by it
    // in SQL.
    t.execute(QStringLiteral("INSERT INTO tblYearShow (fldYear, fldMonth, fldDay, fldWeek, fldPattern, fldSchedule) VALUES (?, ?, ?, ?, ?, ?)"),
              {d.year(), d.month(), d.day(), weekdayOf(d.year(), d.month(), d.day()), pattern, schedule});
}

} // namespace

int pfniLoadYearList(platform::Database &db)
{
    platform::Transaction t(db);
    recreate(t);
    const int y = platform::now().date().year();
    int n = 0;
    // BETWEEN includes both ends: a clock in 2024 lists 2024 to 2028.
    for (const QVariantList &r : t.query(QStringLiteral("SELECT fldYear, fldMonth, fldDay, fldPattern FROM tblYear WHERE fldType = 1 "
                                                         "AND fldYear BETWEEN ? AND ? ORDER BY fldYear, fldMonth, fldDay"),
                                          {y, y + 4})) {
        const QDate d(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt());
        // A stored year, month and day that form no real date are neither listed nor counted.
        if (!d.isValid())
            continue;
        addRow(t, d, r.at(3).toInt(), 3);
        ++n;
    }
    return editors::commitOrShow(t) ? n : -1;
}

int pfniLoadRuleDates(platform::Database &db, int iMode, const QString &sDate, int iPattern)
{
    const QDate date = gfndParseDateText(sDate);
    // Checked before the table is rebuilt, so a bad date or kind keeps the former list and returns
    // 0 rather than -1.
    if (!date.isValid() || iMode < RULE_THIS_DATE || iMode > RULE_YEARLY_DATE)
        return 0;
    platform::Transaction t(db);
    recreate(t);
    ScheduleSource source;
    source.open(db);
    int count = 0, year = 0, month = 0;
    QVector<std::uint8_t> codes;
    QStringList names;
    for (const QDate &d : ruleDates(iMode, date, platform::now().date().year())) {
        // ruleDates yields its dates in ascending order, so dates of one month are neighbours and
        // its schedule is fetched once, not once per date.
        if (d.year() != year || d.month() != month) {
            year = d.year();
            month = d.month();
            source.getScheduleData(year, month, codes, names);
        }
        // The codes are indexed by the day of the month itself, not day - 1; a day beyond the end
        // reads as 0.
        const int code = d.day() < codes.size() ? codes.at(d.day()) : 0;
        // Bits 5 and 6 hold the source: code 101 gives 101 >> 5 = 3, a specific day.
        const int src = (code >> 5) & 3;
        // Only dates with a specific-day entry are counted, though the others are listed too. When
        // deleting there is nothing to remove on those others, so they are left out.
        if (src == 3)
            ++count;
        else if (iPattern == PAT_DELETE)
            continue;
        addRow(t, d, code & DAYCODE_PATTERN, src);
    }
    return editors::commitOrShow(t) ? count : -1;
}

QVector<YearShowRow> readYearShow(platform::Database &db, int iSortCol, bool descending)
{
    // Only the chosen column takes the direction; the columns after it break ties in ascending
    // order.
    const QString dir = descending ? QStringLiteral(" DESC") : QString();
    QString order;
    switch (iSortCol) {
    case 1: order = QStringLiteral("fldYear%1, fldMonth, fldDay"); break;
    case 2: order = QStringLiteral("fldMonth%1, fldYear, fldDay"); break;
    case 3: order = QStringLiteral("fldDay%1, fldYear, fldMonth"); break;
    case 4: order = QStringLiteral("fldWeek%1, fldYear, fldMonth, fldDay"); break;
    case 5: order = QStringLiteral("fldPattern%1, fldYear, fldMonth, fldDay"); break;
    default: order = QStringLiteral("fldYear, fldMonth, fldDay"); break;
    }
    // The default order has no placeholder. Calling arg() on it would make Qt log a warning, so it
    // is skipped and descending has no effect there.
    if (order.contains(QLatin1String("%1")))
        order = order.arg(dir);
    QVector<YearShowRow> out;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldYear, fldMonth, fldDay, fldWeek, fldPattern, fldSchedule FROM tblYearShow ORDER BY ") + order))
        out.append({r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt(), r.at(4).toInt(), r.at(5).toInt()});
    return out;
}
