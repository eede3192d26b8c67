/*
 * Recomputes the derived columns of the day pattern, base and holiday tables from the steps and
 * settings, and also finds, compares and copies patterns. The flags it writes are -1 for true and
 * 0 for false. Order matters: fldStep comes first because the base table, the holiday rules and
 * fldError are worked out from it. The overloads without a database argument run on gdbWork and
 * return false when it is null.
 */
#include "model/DayBookkeeping.h"

#include "common/Globals.h"
#include "model/DayCalendar.h"
#include "platform/Clock.h"
#include "platform/Database.h"

// Each derived column is set to its final value in one statement that touches only the rows whose
// value changes, so a second run over current data writes nothing.
bool gsbUpdatePatternFlags(platform::Database &db)
{
    const QString step = QStringLiteral("(CASE WHEN fldNo IN (SELECT fldPatternNo FROM tblDayStep) THEN -1 ELSE 0 END)");
    // A weekday row points to the pattern of its own number if that has steps: fldWeek 3 gives 3
    // when pattern 3 has steps, otherwise 0.
    const QString base = QStringLiteral("(CASE WHEN fldWeek IN (SELECT fldNo FROM tblDayPattern WHERE fldStep <> 0) THEN fldWeek ELSE 0 END)");
    // Marks patterns that are in use but have no steps, for 9 to 30 only: an unfilled pattern 12
    // in use gets -1, pattern 5 gets 0. It reads fldUse as stored, since that column is not
    // refreshed here.
    const QString error = QStringLiteral("(CASE WHEN fldStep = 0 AND fldUse <> 0 AND fldNo BETWEEN 9 AND 30 THEN -1 ELSE 0 END)");
    // IS NOT also compares NULL, so an unset column is filled; with <> such rows would be skipped.
    // A failed statement stops the chain.
    return db.execute(QStringLiteral("UPDATE tblDayPattern SET fldStep = %1 WHERE fldStep IS NOT %1").arg(step))
           && db.execute(QStringLiteral("UPDATE tblBase SET fldPattern = %1 WHERE fldPattern IS NOT %1").arg(base))
           && gsbApplyHolidayUse(db)
           && db.execute(QStringLiteral("UPDATE tblDayPattern SET fldError = %1 WHERE fldError IS NOT %1").arg(error));
}

bool gsbApplyHolidayUse(platform::Database &db)
{
    bool ok = false;
    const auto settings = db.query(QStringLiteral("SELECT fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay = 0 "
                                                  "ORDER BY fldMonth"),
                                   {}, &ok);
    if (!ok)
        return false;
    int holiday = 255, substitute = 255;
    // The row with day 0 holds the settings. If it is missing, one is added with 255 in both
    // columns; a NULL is read as 255 too.
    if (settings.isEmpty()) {
        if (!db.execute(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldComment, fldSyukujitu, fldMonday) "
                                       "VALUES (0, 0, '登録値保持用', 255, 255)")))
            return false;
    } else {
        holiday = settings.first().at(0).isNull() ? 255 : settings.first().at(0).toInt();
        substitute = settings.first().at(1).isNull() ? 255 : settings.first().at(1).toInt();
    }
    const QVariant step = db.scalar(QStringLiteral("SELECT fldStep FROM tblDayPattern WHERE fldNo = ?"), {PAT_HOLIDAY}, &ok);
    if (!ok)
        return false;
    // The settings copied into every rule; a used holiday runs 0 while the holiday schedule has no
    // steps, and a substitute that does not keep its weekday follows the holiday.
    const int ruleHoliday = holiday != 255 && (step.isNull() || step.toInt() == 0) ? 0 : holiday;
    // With settings 8 and 1, the rules get 8 and 8 while the holiday schedule has steps, and 0 and
    // 0 while it has none; a substitute of 255 stays 255. The settings row is left alone, so the
    // choice returns once steps exist.
    const int ruleSubstitute = substitute == 255 ? 255 : ruleHoliday;
    return db.execute(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = ?, fldMonday = ? WHERE fldDay <> 0 "
                                     "AND (fldSyukujitu IS NOT ? OR fldMonday IS NOT ?)"),
                      {ruleHoliday, ruleSubstitute, ruleHoliday, ruleSubstitute});
}

bool gsbUpdatePatternUse(platform::Database &db)
{
    // Year entries count for the current year and the next four. The parameters are numbered
    // because the expression appears twice in the statement and both copies must share the two
    // values.
    const int y = platform::now().date().year();
    const QString use = QStringLiteral(
        "(CASE WHEN (fldNo <> 0 AND fldNo IN (SELECT fldPattern FROM tblBase)) "
        "OR fldNo IN (SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0) "
        "OR (fldNo <> 0 AND fldNo IN (SELECT fldPattern FROM tblYear WHERE fldYear BETWEEN ?1 AND ?2)) THEN -1 ELSE 0 END)");
    return db.execute(QStringLiteral("UPDATE tblDayPattern SET fldUse = %1 WHERE fldUse IS NOT %1").arg(use), {y, y + 4});
}

bool gsbUpdatePatternFlags() { return gdbWork && gsbUpdatePatternFlags(*gdbWork); }
bool gsbApplyHolidayUse() { return gdbWork && gsbApplyHolidayUse(*gdbWork); }
bool gsbUpdatePatternUse() { return gdbWork && gsbUpdatePatternUse(*gdbWork); }

int gfniGetStepCount(platform::Database &db, int pattern)
{
    // Counts the rows themselves, so the result is right even before fldStep is updated.
    return db.scalar(QStringLiteral("SELECT count(*) FROM tblDayStep WHERE fldPatternNo = ?"), {pattern}).toInt();
}

int gfniGetFreePatternNo(platform::Database &db)
{
    // Relies on fldStep and fldUse being current. The lowest free number wins, and 0 means none.
    const QVariant v = db.scalar(QStringLiteral("SELECT fldNo FROM tblDayPattern WHERE fldNo >= 9 AND fldStep = 0 AND fldUse = 0 "
                                                "ORDER BY fldNo LIMIT 1"));
    return v.isNull() ? 0 : v.toInt();
}

int gfniFindSamePattern(platform::Database &db, int pattern, int first)
{
    const auto own = db.query(QStringLiteral("SELECT fldHour, fldMinute, fldStepMode FROM tblDayStep WHERE fldPatternNo = ? "
                                             "ORDER BY fldHour, fldMinute"),
                              {pattern});
    // Results are 0 for a pattern without steps, -1 for no match, otherwise the lowest matching
    // number from first upwards.
    if (own.isEmpty())
        return 0;
    const auto others = db.query(QStringLiteral("SELECT fldPatternNo, fldHour, fldMinute, fldStepMode FROM tblDayStep "
                                                "WHERE fldPatternNo >= ? AND fldPatternNo <> ? "
                                                "ORDER BY fldPatternNo, fldHour, fldMinute"),
                                 {first, pattern});
    int i = 0;
    while (i < others.size()) {
        const int candidate = others.at(i).at(0).toInt();
        int j = i;
        bool same = true;
        int k = 0;
        // Both lists are sorted by time, so steps are compared by position; mid(1) drops the
        // pattern number. The loop runs to the end of the group even after a mismatch, so that i =
        // j lands on the next pattern.
        for (; j < others.size() && others.at(j).at(0).toInt() == candidate; ++j, ++k) {
            if (k >= own.size() || others.at(j).mid(1) != own.at(k))
                same = false;
        }
        // Rejects a shorter candidate: with two own steps, one matching step ends at k = 1.
        if (same && k == own.size())
            return candidate;
        i = j;
    }
    return -1;
}

bool gfnfCopyDaySteps(platform::Database &db, int from, int to)
{
    // The steps are renumbered in a scratch table, so the source rows stay untouched. The target's
    // old steps are deleted before the insert, and an empty source therefore empties the target.
    const bool ok = db.execute(QStringLiteral("DROP TABLE IF EXISTS tblWork"))
                    && db.execute(QStringLiteral("CREATE TABLE tblWork AS SELECT * FROM tblDayStep WHERE fldPatternNo = ?"), {from})
                    && db.execute(QStringLiteral("UPDATE tblWork SET fldPatternNo = ?"), {to})
                    && db.execute(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = ?"), {to})
                    && db.execute(QStringLiteral("INSERT INTO tblDayStep SELECT * FROM tblWork"));
    if (!ok)
        return false;
    // Set only after every statement has succeeded. A false result can still come from
    // gsbSetBaseYear, after the steps were copied.
    gfDataChanged = true;
    return gsbSetBaseYear(db);
}
