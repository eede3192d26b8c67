/*
 * Computes the schedule code and the name of each day of a month from a snapshot of three tables.
 * open() fills the snapshot, and getScheduleData() then works on memory alone, so later table
 * changes show only after another open. The layers are written in rising priority: weekday,
 * substitute holiday from the previous month, holiday rules, specific days. The free functions at
 * the end do the same on one shared source.
 */
#include "model/DaySchedule.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/DayCalendar.h"
#include "platform/Clock.h"
#include "platform/Database.h"

#include <QDate>

namespace {

const QString kWhere = QStringLiteral("（gsbGetScheduleData）");

// The function-local static is created on first use and keeps its snapshot between the calls of
// the two free functions below.
ScheduleSource &sharedSource()
{
    static ScheduleSource source;
    return source;
}

int intOr(const QVariant &v, int def) { return v.isNull() ? def : v.toInt(); }

} // namespace

bool ScheduleSource::open(platform::Database &db)
{
    close();
    const int y = platform::now().date().year();
    bool ok = false;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldWeek, fldPattern FROM tblBase ORDER BY fldWeek"), {}, &ok))
        m_weekdays.append({intOr(r.at(0), 0), intOr(r.at(1), 0)});
    if (!ok)
        return false;
    // The order matters to getScheduleData: fixed dates come before the equinox (35) and the
    // nth-weekday rules (41-87). A Null schedule becomes 255, which means the day keeps the
    // schedule it already has.
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldMonth, fldDay, fldName, fldSyukujitu, fldMonday FROM tblSyukujitu "
                                                         "ORDER BY fldMonth, fldDay"),
                                          {}, &ok))
        m_rules.append({intOr(r.at(0), 0), intOr(r.at(1), 0), r.at(2).toString(), intOr(r.at(3), 255), intOr(r.at(4), 255)});
    if (!ok)
        return false;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldYear, fldMonth, fldDay, fldPattern, fldComment FROM tblYear "
                                                         "WHERE fldYear BETWEEN ? AND ? ORDER BY fldYear, fldMonth, fldDay"),
                                          {y, y + 4}, &ok))
        m_days.append({intOr(r.at(0), 0), intOr(r.at(1), 0), intOr(r.at(2), 0), intOr(r.at(3), 0), r.at(4).toString()});
    if (!ok) {
        close();
        return false;
    }
    m_open = true;
    return true;
}

// A closed source still answers getScheduleData, with code 0 and an empty name for each day.
void ScheduleSource::close()
{
    m_open = false;
    m_weekdays.clear();
    m_rules.clear();
    m_days.clear();
}

const ScheduleSource::Rule *ScheduleSource::findRule(int month, int day) const
{
    for (const Rule &r : m_rules)
        if (r.month == month && r.day == day)
            return &r;
    return nullptr;
}

void ScheduleSource::getScheduleData(int year, int month, QVector<std::uint8_t> &codes, QStringList &names) const
{
    const int n = gfniGetDaysInMonth(month, year);
    codes = QVector<std::uint8_t>(n + 1, 0);
    names = QStringList();
    for (int i = 0; i <= n; ++i)
        names << QString();
    // The QDate test also rejects days that the month length lets through, since
    // gfniGetDaysInMonth answers 31 for a year out of range.
    auto exists = [&](int d) { return d >= 1 && d <= n && QDate(year, month, d).isValid(); };
    auto isSunday = [&](int d) { return weekdayOf(year, month, d) == 1; };

    for (const Weekday &w : m_weekdays) {
        if (w.week < 1 || w.week > 7)
            continue;
        // A month has four or five of each weekday; the missing fifth comes back as 0 and is
        // skipped. The source bits stay 0, which is DAYSRC_WEEKDAY.
        for (int k = 1; k <= 5; ++k) {
            const int d = gfniGetNthWeekday(year, month, k, w.week);
            if (d >= 1 && d <= n)
                codes[d] = std::uint8_t(w.pattern & DAYCODE_PATTERN);
        }
    }

    // When the 1st is a Monday, the previous month ended on a Sunday. A fixed-date holiday on that
    // last day puts its substitute here, because the loop below sees only rules of the requested
    // month.
    if (QDate(year, month, 1).isValid() && weekdayOf(year, month, 1) == 2) {
        const int pm = month == 1 ? 12 : month - 1;
        const int py = month == 1 ? year - 1 : year;
        if (const Rule *r = findRule(pm, gfniGetDaysInMonth(pm, py))) {
            names[1] = kSubstituteHolidayName;
            // With 255 a weekday schedule 2 becomes 0x82, holiday bit only; with a substitute
            // schedule 8 the code is 0x08 + 0x40 + 0x80 = 0xC8.
            codes[1] = r->monday == 255 ? std::uint8_t((codes[1] & DAYCODE_PATTERN) | DAYCODE_HOLIDAY)
                                        : std::uint8_t((r->monday & DAYCODE_PATTERN) | DAYSRC_SUBSTITUTE | DAYCODE_HOLIDAY);
        }
    }

    // The rule for a day between two holidays is stored under month 13, so the month test in the
    // loop never takes it for a dated holiday.
    const Rule *bridge = findRule(13, HDAY_BETWEEN);

    for (const Rule &r : m_rules) {
        if (r.month != month)
            continue;
        int d = 0;
        bool nth = false;
        if (r.day >= 1 && r.day <= 31) {
            d = r.day;
        } else if (r.day == HDAY_EQUINOX) {
            if (month == 3)
                d = gfniGetVernalEquinoxDay(year);
            else if (month == 9)
                d = gfniGetAutumnalEquinoxDay(year);
            else
                gsbErrorProc(QStringLiteral("春分、秋分の日月エラー") + kWhere, false);
        } else if (r.day >= 41 && r.day <= 87) {
            // The tens digit less 3 is the week and the units digit the weekday: 62 is week 3,
            // weekday 2, the third Monday.
            d = gfniGetNthWeekday(year, month, r.day / 10 - 3, r.day % 10);
            nth = true;
        } else {
            gsbErrorProc(QStringLiteral("祝日の日登録エラー") + kWhere, false);
        }
        if (!exists(d)) {
            // Day 0 was reported above or is an nth weekday that the month lacks. Day 29 can only
            // be missing in February of a common year, which is no error.
            if (d != 0 && d != 29)
                gsbErrorProc(QStringLiteral("祝日の日登録エラー") + kWhere, false);
            continue;
        }
        // This holiday falls on a day already taken as a substitute, so the substitute moves on to
        // the next day without the holiday bit. With holidays on May 3 (a Sunday), 4 and 5, it
        // goes from the 4th to the 5th and then to the 6th. It must move before the name and code
        // are overwritten below. The search ends at the month's end.
        if (names[d] == kSubstituteHolidayName) {
            for (int i = 1;; ++i) {
                if (!exists(d + i))
                    break;
                if (codes[d + i] & DAYCODE_HOLIDAY)
                    continue;
                names[d + i] = kSubstituteHolidayName;
                codes[d + i] = (codes[d] & DAYSRC_SUBSTITUTE) ? codes[d]
                                                              : std::uint8_t((codes[d + i] & DAYCODE_PATTERN) | DAYCODE_HOLIDAY);
                break;
            }
        }
        names[d] = r.name;
        codes[d] = r.syukujitu == 255 ? std::uint8_t((codes[d] & DAYCODE_PATTERN) | DAYCODE_HOLIDAY)
                                      : std::uint8_t((r.syukujitu & DAYCODE_PATTERN) | DAYSRC_HOLIDAY | DAYCODE_HOLIDAY);
        // Nth-weekday holidays get no substitute. On the last day of the month nothing is set
        // here; the call for the next month does it through its test of the 1st.
        if (isSunday(d) && !nth && exists(d + 1)) {
            names[d + 1] = kSubstituteHolidayName;
            codes[d + 1] = r.monday == 255 ? std::uint8_t((codes[d + 1] & DAYCODE_PATTERN) | DAYCODE_HOLIDAY)
                                           : std::uint8_t((r.monday & DAYCODE_PATTERN) | DAYSRC_SUBSTITUTE | DAYCODE_HOLIDAY);
        }
        if (bridge) {
            // A pair is found when the later of its two rules is handled, and that may be the
            // earlier date, hence both directions. In September 2026 the equinox sets the 23rd
            // first; the third Monday, the 21st, then finds it two days ahead and fills the 22nd.
            for (const int offset : {2, -2}) {
                const int far = d + offset;
                const int e = d + offset / 2;
                if (!exists(far) || !(codes[far] & DAYCODE_HOLIDAY))
                    continue;
                if ((codes[e] & DAYCODE_HOLIDAY) || isSunday(e))
                    continue;
                names[e] = bridge->name;
                codes[e] = bridge->syukujitu == 255
                               ? std::uint8_t((codes[e] & DAYCODE_PATTERN) | DAYCODE_HOLIDAY)
                               : std::uint8_t((bridge->syukujitu & DAYCODE_PATTERN) | DAYSRC_HOLIDAY | DAYCODE_HOLIDAY);
            }
        }
    }

    for (const Specific &s : m_days) {
        if (s.year != year || s.month != month || s.day < 1 || s.day > n)
            continue;
        names[s.day] = s.comment;
        // A specific day replaces the schedule, source and name, but a holiday stays marked as
        // one.
        codes[s.day] = std::uint8_t((s.pattern & DAYCODE_PATTERN) | DAYSRC_SPECIFIC | (codes[s.day] & DAYCODE_HOLIDAY));
    }
}

// Without a shared connection an open request leaves the source as it was.
void gsbOpenScheduleSource(bool open)
{
    if (!open) {
        sharedSource().close();
        return;
    }
    if (gdbWork)
        sharedSource().open(*gdbWork);
}

void gsbGetScheduleData(int year, int month, QVector<std::uint8_t> &codes, QStringList &names)
{
    sharedSource().getScheduleData(year, month, codes, names);
}
