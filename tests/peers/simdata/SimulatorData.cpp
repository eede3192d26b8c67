/*
 * Fills a working database with one fixed set of sample data, mostly through the stores the
 * editors use; only the mode flags and message comments are written by direct SQL. The steps run
 * from modes and dial-in through selection patterns and message comments to the day schedules, and
 * the flags that depend on the schedules are brought up to date last. The first step that fails
 * ends the run with false and a reason, and nothing here takes back what was stored before it.
 */
#include "SimulatorData.h"

#include "editors/calendar/YearStore.h"
#include "editors/daypattern/DayStepStore.h"
#include "editors/sentaku/SentakuStore.h"
#include "editors/setting/UnitSettings.h"
#include "model/DayBookkeeping.h"
#include "platform/Database.h"
#include "registration/check/UseFlags.h"

#include <QDate>

namespace {

constexpr int kModeSentaku1 = 1;
constexpr int kModeSentaku2 = 2;
constexpr int kModeOutou1 = 192;
// Weekdays, holidays and specific days share one numbering of day patterns: 1 to 7 from Sunday to
// Saturday, then 8 and 9. band() takes these numbers as its pattern.
constexpr int kWeekdaySun = 1, kWeekdaySat = 7, kHoliday = 8, kSpecificA = 9;

// Stores one stretch of a day, with hours turned into minutes: 9 to 18 becomes 540 to 1080, and 24
// becomes 1440, the end of the day. Callers let each band start at the hour where the one before
// ended, so that the day is covered from 0 to 24 without a gap.
bool band(platform::Database &db, int pattern, int fromHour, int toHour, int mode)
{
    DayStepBand b;
    b.PatNo = pattern;
    b.StartMin = fromHour * 60;
    b.EndMin = toHour * 60;
    b.StepMode = mode;
    return pfnfSetDayStepData(db, b) == StepStoreResult::Stored;
}

// Fills only the first destination and leaves the others as the panel's defaults. The pattern name
// is part of each panel, so entries of one pattern must repeat the same name.
editors::sentaku::SentakuPanel entry(const QString &select, const QString &name, const QString &tel, const QString &patternName)
{
    editors::sentaku::SentakuPanel p;
    p.txtSelect = select;
    p.dest[0].txtName = name;
    p.dest[0].txtTEL = tel;
    p.dest[0].lineOption = 0; // ダイヤルイン
    p.txtPatternName = patternName;
    return p;
}

} // namespace

bool fillSimulatorData(platform::Database &db, QString *error)
{
    // Returns false so that a failing step can report and leave in one statement; with a null
    // error the reason is dropped.
    auto fail = [error](const QString &what) {
        if (error)
            *error = what;
        return false;
    };
    // Modes in use: selection transfer, answer-only, the annual timer.
    if (!db.execute(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = 1, fldSentakuUse = 1, fldOutouUse = 1, fldTimerUse = 1")))
        return fail(QStringLiteral("mode use: ") + db.lastError());

    // PB dial-in on every line; the standby calls go to two extensions in turn.
    setting::UnitStore unit(db);
    QString unitError;
    // Installed before the first write, because the store's calls return only success or failure
    // and the reason arrives through this sink.
    unit.setFailureSink([&unitError](const QString &t) { unitError = t; });
    if (!unit.writeConnectType(2, false))
        return fail(QStringLiteral("connection type: ") + unitError);
    const int digits = unit.dialinDigits();
    // The standby numbers below have four digits, so any other setting ends the run here instead
    // of storing numbers of the wrong length.
    if (digits != 4)
        return fail(QStringLiteral("dial-in digits %1").arg(digits));
    setting::WaitDialin wait;
    wait.tel = {QStringLiteral("2001"), QStringLiteral("2002"), QString()};
    wait.name = {QStringLiteral("営業部"), QStringLiteral("総務部"), QString()};
    wait.call1to2 = true;
    if (!unit.registerWaitDialin(wait, digits))
        return fail(QStringLiteral("standby dial-in: ") + unitError);

    // Selection pattern 1 "平日": key 1 the sales desk, key 2 the office; pattern 2 "休日": key 1
    // support.
    {
        // Answers Yes to whatever the store asks, so it runs without an operator.
        editors::sentaku::SentakuStore sentaku(db, [](const platform::msgbox::Request &) { return platform::msgbox::IdYes; });
        const struct {
            int pattern;
            int row;
            editors::sentaku::SentakuPanel panel;
        } entries[] = {
            {1, 1, entry(QStringLiteral("1"), QStringLiteral("営業部"), QStringLiteral("2001"), QStringLiteral("平日"))},
            {1, 2, entry(QStringLiteral("2"), QStringLiteral("総務部"), QStringLiteral("2002"), QStringLiteral("平日"))},
            {2, 1, entry(QStringLiteral("1"), QStringLiteral("サポート"), QStringLiteral("2003"), QStringLiteral("休日"))},
        };
        for (const auto &e : entries) {
            const auto r = sentaku.store(e.pattern, e.row, e.panel);
            // Anything but Done counts as a failure, and the message names the pattern and the key
            // of the entry.
            if (r.outcome != editors::sentaku::Outcome::Done)
                return fail(QStringLiteral("selection %1 entry %2: %3").arg(e.pattern).arg(e.panel.txtSelect, r.errorText));
        }
    }

    // Message comments.
    if (!db.execute(QStringLiteral("UPDATE tblMessage SET fldComment = CASE fldCh WHEN 1 THEN '挨拶' WHEN 2 THEN '営業時間外のご案内' "
                                   "ELSE '選択リピート' END WHERE fldCh IN (1, 2, 3)")))
        return fail(QStringLiteral("messages: ") + db.lastError());

    // Weekdays 9:00-18:00 by selection pattern 1, answer-only around it; the weekend answer-only
    // all day; holidays 10:00-16:00 by pattern 2.
    for (int day = kWeekdaySun; day <= kWeekdaySat; ++day) {
        const bool workday = day != kWeekdaySun && day != kWeekdaySat;
        // A workday takes three bands, 0-540, 540-1080 and 1080-1440 minutes; && stops at the
        // first one that fails, so later bands of that day are not tried.
        const bool ok = workday ? band(db, day, 0, 9, kModeOutou1) && band(db, day, 9, 18, kModeSentaku1) && band(db, day, 18, 24, kModeOutou1)
                                : band(db, day, 0, 24, kModeOutou1);
        if (!ok)
            return fail(QStringLiteral("weekday schedule %1").arg(day));
    }
    if (!band(db, kHoliday, 0, 10, kModeOutou1) || !band(db, kHoliday, 10, 16, kModeSentaku2) || !band(db, kHoliday, 16, 24, kModeOutou1))
        return fail(QStringLiteral("holiday schedule"));
    if (!gsbSetHolidayUse(db, true, 8, false))
        return fail(QStringLiteral("holiday use"));
    // One specific day: the first working day of the year opens at 10:00.
    if (!band(db, kSpecificA, 0, 10, kModeOutou1) || !band(db, kSpecificA, 10, 18, kModeSentaku1)
        || !band(db, kSpecificA, 18, 24, kModeOutou1))
        return fail(QStringLiteral("specific-day schedule"));
    bool changed = false;
    if (!storeDayPatternComment(db, kSpecificA, QStringLiteral("仕事始め"), &changed))
        return fail(QStringLiteral("specific-day comment: ") + db.lastError());
    // 2027/01/04 is a Monday, so without this entry it would follow weekday pattern 2 and open at
    // 9:00 instead of 10:00.
    if (!mfnfSetYearDay(db, QStringLiteral("2027/01/04"), QString(), kSpecificA, QStringLiteral("仕事始め"), false))
        return fail(QStringLiteral("specific day"));

    // The bookkeeping the schedule editor does after each store.
    if (!gsbUpdatePatternUse(db) || !gsbUpdatePatternFlags(db))
        return fail(QStringLiteral("schedule flags"));
    // gsbLoadSetUse() fills the flags that gsbUpdateTimerUse() takes, so the load has to come
    // first, and both have to follow the last schedule write.
    SetUseFlags flags;
    if (!gsbLoadSetUse(db, flags) || !gsbUpdateTimerUse(db, flags))
        return fail(QStringLiteral("use flags"));
    return true;
}
