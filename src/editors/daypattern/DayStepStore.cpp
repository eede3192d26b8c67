/*
 * Edits and stores day schedules, along with the pattern rows and holiday switches that belong to
 * them. A schedule is a list of steps sorted by minute; each sets a mode that lasts until the next
 * step or the end of the day, and before the first step the mode is stop. pfnfSetDayStepData reads
 * the steps, lets applyDayBand change them in memory and writes back the differences, while
 * dayBands turns steps into bands with a start and an end. Writes run in a transaction, and where
 * gfDataChanged is set here, it is after the commit.
 */
#include "editors/daypattern/DayStepStore.h"

#include "common/Globals.h"
#include "model/DayBookkeeping.h"
#include "model/DayCalendar.h"
#include "editors/StoreStatements.h"
#include "platform/Database.h"

#include <algorithm>

namespace {

int indexAt(const QVector<DayStep> &steps, int minute)
{
    for (int i = 0; i < steps.size(); ++i)
        if (steps[i].minute == minute)
            return i;
    return -1;
}

// Relies on the list being sorted and keeps it so. It does not replace a step at the same minute,
// so callers first make sure there is none.
void insertSorted(QVector<DayStep> &steps, DayStep step)
{
    const auto it = std::lower_bound(steps.begin(), steps.end(), step.minute,
                                     [](const DayStep &s, int m) { return s.minute < m; });
    steps.insert(it, step);
}

} // namespace

// Counts bands rather than steps: a schedule starting later than 0:00 has a stop band in front.
// Steps at 540 and 1080 make three slots.
int gfniCountDaySlots(const QVector<DayStep> &steps)
{
    if (steps.isEmpty())
        return 0;
    return int(steps.size()) + (steps.first().minute != 0 ? 1 : 0);
}

// Lays a band over the steps and restores after its end the mode that was there before. With steps
// 480 mode 1 and 1080 mode 0, a band 600-720 of mode 48 gives 480/1, 600/48, 720/1, 1080/0. The
// steps must be sorted on entry.
bool applyDayBand(QVector<DayStep> &steps, const DayStepBand &band)
{
    const int s = band.StartMin, e = band.EndMin, m = band.StepMode;
    // An edited row becomes stop first; what the new band does not cover stays stop.
    if (band.OldStartMin != band.OldEndMin) {
        // Equal old start and end mean a new band. For an edited one a missing step is accepted
        // only at minute 0, because a stop at the start of the day is not stored.
        const int old = indexAt(steps, band.OldStartMin);
        if (old >= 0)
            steps[old].mode = 0;
        else if (band.OldStartMin != 0)
            return false;
    }
    // c becomes the mode in force at s, that is, of the last step at or before it, or stop if
    // there is none.
    int c = 0;
    for (const DayStep &st : steps)
        if (st.minute <= s)
            c = st.mode;
    // If the mode at s is already the wanted one, no step is needed there. Otherwise a step at s
    // is replaced, except that stop at minute 0 is just removed.
    if (c != m) {
        const int at = indexAt(steps, s);
        if (at >= 0)
            steps.remove(at);
        if (!(s == 0 && m == 0))
            insertSorted(steps, {s, m});
    }
    // Steps strictly inside the band disappear. The last one removed leaves its mode in c, which
    // is then the mode that ran up to e.
    for (int i = 0; i < steps.size();) {
        if (steps[i].minute > s && steps[i].minute < e) {
            c = steps[i].mode;
            steps.remove(i);
        } else {
            ++i;
        }
    }
    // An existing step at e already says what follows. At 1440 the day is over, so nothing is
    // resumed.
    if (indexAt(steps, e) < 0 && e != 1440)
        insertSorted(steps, {e, c});
    // Drops steps that repeat the mode before them. Starting from stop also removes a leading stop
    // step, which keeps the stored form unique.
    int prev = 0;
    for (int i = 0; i < steps.size();) {
        if (steps[i].mode == prev) {
            steps.remove(i);
        } else {
            prev = steps[i].mode;
            ++i;
        }
    }
    if (!steps.isEmpty() && steps.last().minute >= 1440)
        steps.removeLast();
    return true;
}

// The ordering in the query is what applyDayBand and dayBands depend on. Hour and minute become
// minutes of the day, 9:30 being 570.
QVector<DayStep> readDaySteps(platform::Database &db, int pattern)
{
    QVector<DayStep> steps;
    const auto rows = db.query(QStringLiteral("SELECT fldHour, fldMinute, fldStepMode FROM tblDayStep WHERE fldPatternNo = ? "
                                              "ORDER BY fldHour, fldMinute"),
                               {pattern});
    for (const auto &r : rows)
        steps.append({r.at(0).toInt() * 60 + r.at(1).toInt(), r.at(2).toInt()});
    return steps;
}

// The free count is taken before the band is applied and is therefore set on every outcome.
StepStoreResult pfnfSetDayStepData(platform::Database &db, const DayStepBand &band, int *freeBefore)
{
    if (freeBefore)
        *freeBefore = MAX_DAY_STEPS - gfniGetStepCount(db, band.PatNo);
    QVector<DayStep> steps = readDaySteps(db, band.PatNo);
    if (!applyDayBand(steps, band))
        return StepStoreResult::MissingOldStep;
    // The limit applies to the merged result, so a full schedule still accepts a band that adds no
    // slot.
    if (gfniCountDaySlots(steps) > MAX_DAY_STEPS)
        return StepStoreResult::NoSlots;
    // Only the rows that change are written (kept rows keep their other fields), all in one
    // transaction, so a failure leaves the old steps.
    const QVector<DayStep> before = readDaySteps(db, band.PatNo);
    platform::Transaction t(db);
    // Removes rows whose minute no longer occurs; the loop after it inserts new minutes and
    // updates those whose mode differs.
    for (const DayStep &st : before)
        if (indexAt(steps, st.minute) < 0)
            t.execute(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = ? AND fldHour = ? AND fldMinute = ?"),
                      {band.PatNo, st.minute / 60, st.minute % 60});
    for (const DayStep &st : steps) {
        const int was = indexAt(before, st.minute);
        if (was < 0)
            t.execute(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (?, ?, ?, ?)"),
                      {band.PatNo, st.minute / 60, st.minute % 60, st.mode});
        else if (before[was].mode != st.mode)
            t.execute(QStringLiteral("UPDATE tblDayStep SET fldStepMode = ? WHERE fldPatternNo = ? AND fldHour = ? AND fldMinute = ?"),
                      {st.mode, band.PatNo, st.minute / 60, st.minute % 60});
    }
    if (t.ok())
        t.check(gsbSetBaseYear(db));
    if (!t.commit())
        return StepStoreResult::DbError;
    gfDataChanged = true;
    return StepStoreResult::Stored;
}

// Steps 540/1 and 1080/0 become 0-540 stop, 540-1080 mode 1 and 1080-1440 stop. An empty list
// gives one stop band for the whole day.
QVector<DayBand> dayBands(const QVector<DayStep> &steps)
{
    QVector<DayBand> bands;
    int prevTime = 0, prevMode = 0;
    for (const DayStep &st : steps) {
        // A step at minute 0 only sets the mode of the first band; appending here would create a
        // band of no length.
        if (st.minute == 0) {
            prevMode = st.mode;
            continue;
        }
        bands.append({prevTime, st.minute, prevMode});
        prevTime = st.minute;
        prevMode = st.mode;
    }
    if (prevTime < 1440)
        bands.append({prevTime, 1440, prevMode});
    return bands;
}

bool gsbSetHolidayUse(platform::Database &db, bool useHolidays, int substitute, bool markChanged)
{
    const int v = useHolidays ? 8 : 255;
    platform::Transaction t(db);
    // IS NOT also compares null as a value, so rows holding null are updated and rows already
    // right are left alone.
    t.execute(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = ? WHERE fldDay = 0 AND fldSyukujitu IS NOT ?"), {v, v});
    t.execute(QStringLiteral("UPDATE tblDayPattern SET fldUse = ? WHERE fldNo = 8 AND fldUse IS NOT ?"), {useHolidays ? -1 : 0, useHolidays ? -1 : 0});
    // Any substitute value other than 8 or 255 leaves the stored setting unchanged.
    if (substitute == 8 || substitute == 255)
        t.execute(QStringLiteral("UPDATE tblSyukujitu SET fldMonday = ? WHERE fldDay = 0 AND fldMonday IS NOT ?"), {substitute, substitute});
    if (!t.commit())
        return false;
    if (markChanged)
        gfDataChanged = true;
    return true;
}

QVector<DayPatternRow> readDayPatternRows(platform::Database &db)
{
    QVector<DayPatternRow> out;
    // The left join keeps patterns without steps, and counting the joined column gives them 0
    // instead of 1.
    for (const QVariantList &r : db.query(QStringLiteral("SELECT p.fldNo, p.fldName, p.fldComment, p.fldUse, p.fldError, count(s.fldPatternNo), p.fldStep "
                                                         "FROM tblDayPattern p LEFT JOIN tblDayStep s ON s.fldPatternNo = p.fldNo "
                                                         "WHERE p.fldNo BETWEEN 1 AND 30 GROUP BY p.fldNo")))
        out.append({r.at(0).toInt(), r.at(1).toString(), r.at(2).toString(), r.at(3).toInt() != 0, r.at(4).toInt() != 0, r.at(5).toInt(),
                    r.at(6).toInt() != 0});
    return out;
}

QString dayPatternComment(platform::Database &db, int pattern)
{
    return db.scalar(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = ?"), {pattern}).toString();
}

// Takes the first row with day 0 and reads null as 255. If no such row exists, one is inserted, so
// this load can write; nullopt means that the insert failed.
std::optional<HolidaySwitches> loadHolidaySwitches(platform::Database &db)
{
    const auto rows = db.query(QStringLiteral("SELECT fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay = 0 ORDER BY fldMonth"));
    HolidaySwitches h;
    if (!rows.isEmpty()) {
        h.holiday = rows.first().at(0).isNull() ? 255 : rows.first().at(0).toInt();
        h.substitute = rows.first().at(1).isNull() ? 255 : rows.first().at(1).toInt();
        return h;
    }
    platform::Transaction t(db);
    t.execute(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldComment, fldSyukujitu, fldMonday) "
                             "VALUES (0, 0, '登録値保持用', 255, 255)"));
    if (!t.commit())
        return std::nullopt;
    return h;
}

bool deleteDaySchedule(platform::Database &db, int pattern, const QString &registPath, const QString &password)
{
    // Stays unset for patterns below the specific range or when the template cannot be opened; the
    // stored comment is then kept.
    std::optional<QString> comment;
    if (pattern >= PAT_SPECIFIC_FIRST) {
        // The comment goes back to the one the template keeps for this number.
        if (auto regist = platform::Database::open(registPath, password, platform::Database::Mode::ReadOnly))
            comment = dayPatternComment(*regist, pattern);
    }
    platform::Transaction t(db);
    t.execute(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = ?"), {pattern});
    if (comment)
        t.execute(QStringLiteral("UPDATE tblDayPattern SET fldComment = ? WHERE fldNo = ?"), {*comment, pattern});
    // The flags are refreshed after the delete and in the same transaction, so they cannot be
    // stored without it.
    if (t.ok())
        t.check(gsbUpdatePatternFlags(db));
    if (!t.commit())
        return false;
    gfDataChanged = true;
    return true;
}

// Searches the rows of patterns 1-30, so any other number gives nullopt.
std::optional<DayPatternRow> dayPatternRow(platform::Database &db, int pattern)
{
    for (const DayPatternRow &r : readDayPatternRows(db))
        if (r.no == pattern)
            return r;
    return std::nullopt;
}

// Unlike deleteDaySchedule, this resets the step flag directly, empties the name of a specific
// pattern and leaves the comment.
bool clearDaySchedule(platform::Database &db, int pattern)
{
    platform::Transaction t(db);
    if (pattern >= PAT_SPECIFIC_FIRST)
        t.execute(QStringLiteral("UPDATE tblDayPattern SET fldName = '' WHERE fldNo = ?"), {pattern});
    t.execute(QStringLiteral("UPDATE tblDayPattern SET fldStep = 0 WHERE fldNo = ?"), {pattern});
    t.execute(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = ?"), {pattern});
    if (!t.commit())
        return false;
    gfDataChanged = true;
    return true;
}

// changed must point to a bool, as it is written before anything else. Storing the text already
// there succeeds but leaves it false and gfDataChanged untouched, because the IS NOT condition
// matches no row.
bool storeDayPatternComment(platform::Database &db, int pattern, const QString &text, bool *changed)
{
    *changed = false;
    platform::Transaction t(db);
    int n = 0;
    t.execute(QStringLiteral("UPDATE tblDayPattern SET fldComment = ? WHERE fldNo = ? AND fldComment IS NOT ?"), {text, pattern, text}, &n);
    if (!t.commit())
        return false;
    if (n > 0) {
        *changed = true;
        gfDataChanged = true;
    }
    return true;
}

// Takes the step state from the stored flag and leaves the name empty.
QVector<DayPatternState> readDayPatternList(platform::Database &db)
{
    QVector<DayPatternState> out;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldNo, fldComment, fldStep, fldError FROM tblDayPattern WHERE fldNo = 0 OR fldNo >= 9 ORDER BY fldNo")))
        out.append({r.at(0).toInt(), QString(), r.at(1).toString(), r.at(2).toInt() != 0, r.at(3).toInt() != 0});
    return out;
}

// Takes the step state from the step rows themselves, not from fldStep, and fills the name while
// the comment stays empty.
QVector<DayPatternState> readSpecificPatterns(platform::Database &db)
{
    QVector<DayPatternState> out;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT p.fldNo, p.fldName, p.fldError, count(s.fldPatternNo) FROM tblDayPattern p "
                                                         "LEFT JOIN tblDayStep s ON s.fldPatternNo = p.fldNo WHERE p.fldNo BETWEEN 9 AND 30 "
                                                         "GROUP BY p.fldNo ORDER BY p.fldNo")))
        out.append({r.at(0).toInt(), r.at(1).toString(), QString(), r.at(3).toInt() > 0, r.at(2).toInt() != 0});
    return out;
}
