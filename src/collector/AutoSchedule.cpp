/*
 * Reads the [Auto] settings into a Timetable and answers two separate questions from it: which
 * next time to display, and whether the current minute starts a run. nextTimeText and
 * IsScheduleTime each branch on UnitTime and share no result, so a changed timing rule has to be
 * changed in both. No state is kept here: the caller owns the latch and must pass the same
 * variable on every tick. Ticks must come at least once a minute, because a minute that passes
 * unseen is not caught up.
 */
#include "collector/AutoSchedule.h"

#include "common/Globals.h"
#include "common/mdlIni.h"

namespace collector {

namespace {

const QString kAuto = QStringLiteral("Auto");

// Zero is a real hour, minute and UnitTime, so a failed parse needs a value that no clock reading
// can equal.
int readNumber(const QString &key)
{
    bool ok = false;
    const int v = gfnsReadIni(kSettingFile, kAuto, key, QStringLiteral("0")).trimmed().toInt(&ok);
    return ok ? v : -1;
}

QDateTime at(const QDate &date, int hour, int minute)
{
    return QDateTime(date, QTime(hour, minute));
}

bool validTime(int hour, int minute) { return QTime::isValid(hour, minute, 0); }

// Dropping the seconds makes differences whole minutes: 10:29:30 to 10:31 counts as 2, where the
// raw 90 seconds would give 1.
QDateTime toMinute(const QDateTime &t) { return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute())); }

// Whole minutes from now to target, both cut to their minute.
qint64 minutesUntil(const QDateTime &now, const QDateTime &target) { return toMinute(now).secsTo(toMinute(target)) / 60; }

} // namespace

Timetable readTimetable()
{
    Timetable t;
    t.UnitTime = readNumber(QStringLiteral("UnitTime"));
    t.HourlyMinute = readNumber(QStringLiteral("HourlyMinute"));
    t.DaylyHour = readNumber(QStringLiteral("DaylyHour"));
    t.DaylyMinute = readNumber(QStringLiteral("DaylyMinute"));
    t.WeeklyWeektoDay = readNumber(QStringLiteral("WeeklyWeektoDay"));
    t.WeeklyHour = readNumber(QStringLiteral("WeeklyHour"));
    t.WeeklyMinute = readNumber(QStringLiteral("WeeklyMinute"));
    return t;
}

// Qt counts Monday = 1 to Sunday = 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7.
int weekdayFromSunday(const QDate &date) { return date.dayOfWeek() % 7 + 1; }

QDateTime NextWeekdayDate(const QDateTime &base, int weekday)
{
    // Starting at 1 leaves out base's own day; a caller that accepts today must test it first, as
    // NextWeeklyTime does.
    for (int i = 1; i <= 7; ++i) {
        const QDateTime d = base.addDays(i);
        if (weekdayFromSunday(d.date()) == weekday)
            return d;
    }
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString timeText(const QDateTime &t) { return t.toString(QStringLiteral("yyyy/MM/dd H:mm")); }

QString NextHourlyTime(const QDateTime &now, int minute)
{
    if (minute < 0 || minute > 59)
        return QString();
    const QDateTime thisHour(now.date(), QTime(now.time().hour(), 0));
    // The comparison is strict, so during the matching minute the following hour is already shown:
    // with minute 30, 10:29 gives 10:30 but 10:30 gives 11:30. Adding seconds to a full date
    // carries past midnight, so 23:45 gives 0:30 of the next day.
    const QDateTime base = now.time().minute() < minute ? thisHour : thisHour.addSecs(3600);
    return timeText(base.addSecs(60 * minute));
}

QString NextDailyTime(const QDateTime &now, int hour, int minute)
{
    if (!validTime(hour, minute))
        return QString();
    const QDateTime target = at(now.date(), hour, minute);
    // Unlike the hourly case, the matching minute still shows today: for 8:00, 8:00:40 keeps today
    // and 8:01 moves to tomorrow.
    return timeText(minutesUntil(now, target) >= 0 ? target : target.addDays(1));
}

QString NextWeeklyTime(const QDateTime &now, int weekday, int hour, int minute)
{
    if (!validTime(hour, minute))
        return QString();
    if (weekdayFromSunday(now.date()) == weekday) {
        const QDateTime target = at(now.date(), hour, minute);
        return timeText(minutesUntil(now, target) >= 0 ? target : target.addDays(7));
    }
    return timeText(at(NextWeekdayDate(now, weekday).date(), hour, minute));
}

QString nextTimeText(const Timetable &t, const QDateTime &now)
{
    switch (t.UnitTime) {
    case UNIT_HOURLY: return NextHourlyTime(now, t.HourlyMinute);
    case UNIT_DAILY: return NextDailyTime(now, t.DaylyHour, t.DaylyMinute);
    case UNIT_WEEKLY: return NextWeeklyTime(now, t.WeeklyWeektoDay, t.WeeklyHour, t.WeeklyMinute);
    default: return QString();
    }
}

bool IsScheduleTime(const Timetable &t, const QDateTime &now, bool &latch)
{
    const int h = now.time().hour();
    const int m = now.time().minute();
    bool match = false;
    switch (t.UnitTime) {
    case UNIT_HOURLY: match = m == t.HourlyMinute; break;
    case UNIT_DAILY: match = h == t.DaylyHour && m == t.DaylyMinute; break;
    case UNIT_WEEKLY: match = weekdayFromSunday(now.date()) == t.WeeklyWeektoDay && h == t.WeeklyHour && m == t.WeeklyMinute; break;
    default: return false;
    }
    // Leaving the minute rearms the latch for the next occurrence. With a target of 8:00, the
    // first tick in that minute returns true, later ones false, and the 8:01 tick clears it.
    if (!match) {
        latch = false;
        return false;
    }
    if (latch)
        return false;
    latch = true;
    return true;
}

void gsbReadAutoTurn(long &turn, long &nowIndex)
{
    // Text that is not a number becomes 0 here, not -1 as in readNumber.
    turn = gfnsReadIni(kSettingFile, kAuto, QStringLiteral("Turn"), QStringLiteral("0")).trimmed().toLong();
    nowIndex = gfnsReadIni(kSettingFile, kAuto, QStringLiteral("NowIndex"), QStringLiteral("0")).trimmed().toLong();
}

void gsbWriteAutoTurn(long turn, long nowIndex)
{
    gfnfWriteIni(kSettingFile, kAuto, QStringLiteral("Turn"), QString::number(turn));
    gfnfWriteIni(kSettingFile, kAuto, QStringLiteral("NowIndex"), QString::number(nowIndex));
}

} // namespace collector
