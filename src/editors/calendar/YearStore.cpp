/*
 * Stores the specific-day entries of tblYear: by date rule, by block of the month grid, or one day
 * at a time. Rules and blocks are first expanded to plain dates, then each date is added,
 * overwritten or removed inside a single transaction. Date texts pass through gfndParseDateText,
 * and an unreadable date ends the operation without a write. The block and delete-all functions
 * set gfDataChanged after their commit; the rule and single-day functions leave it alone and
 * report through their result. Another function finds or copies a schedule before entering it for
 * a date.
 */
#include "editors/calendar/YearStore.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "editors/StoreStatements.h"
#include "editors/calendar/CalendarTexts.h"
#include "model/DayBookkeeping.h"
#include "model/DayCalendar.h"
#include "editors/daypattern/DayPatternCopy.h"
#include "model/ScheduleTexts.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"

namespace mb = platform::msgbox;

namespace {

const QString kFind = QStringLiteral("SELECT rowid FROM tblYear WHERE fldType = 1 AND fldYear = ? AND fldMonth = ? AND fldDay = ?");

QVariant findEntry(platform::Transaction &t, const QDate &d)
{
    return t.scalar(kFind, {d.year(), d.month(), d.day()});
}

bool addEntry(platform::Transaction &t, const QDate &d, int pattern, const QString &comment)
{
    return t.execute(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, ?, ?, ?, ?, ?)"),
                     {d.year(), d.month(), d.day(), pattern, comment});
}

bool setEntry(platform::Transaction &t, const QVariant &rowid, int pattern, const QString &comment)
{
    return t.execute(QStringLiteral("UPDATE tblYear SET fldPattern = ?, fldComment = ? WHERE rowid = ?"), {pattern, comment, rowid});
}

// Keeps one entry per date: an existing row is overwritten in place. True means the statement ran,
// even when the row already held the same values.
bool addOrSet(platform::Transaction &t, const QDate &d, int pattern, const QString &comment)
{
    const QVariant rowid = findEntry(t, d);
    return rowid.isNull() ? addEntry(t, d, pattern, comment) : setEntry(t, rowid, pattern, comment);
}

// False both when the date has no entry and when the delete fails; the caller's commit tells the
// two apart.
bool removeEntry(platform::Transaction &t, const QDate &d)
{
    const QVariant rowid = findEntry(t, d);
    return !rowid.isNull() && t.execute(QStringLiteral("DELETE FROM tblYear WHERE rowid = ?"), {rowid});
}

// The block's days that belong to its month.
QVector<QDate> blockDays(const CalendarBlock &b)
{
    QVector<QDate> out;
    if (!QDate(b.Year, b.Month, 1).isValid())
        return out;
    const int w1 = weekdayOf(b.Year, b.Month, 1);
    for (int week = b.WeekFrom; week <= b.WeekTo; ++week)
        for (int col = b.WeekdayFrom; col <= b.WeekdayTo; ++col) {
            // Cells before the 1st give day 0 or less and cells after the month's end a day too
            // high; both are skipped, so a block may cover the blank corners of the grid.
            const QDate d(b.Year, b.Month, psbCellToDay(week, w1, col));
            if (psbCellToDay(week, w1, col) >= 1 && d.isValid())
                out << d;
        }
    return out;
}

} // namespace

// Expands a rule to its dates in ascending order. Apart from the single date, a rule covers
// currentYear and the four years after it, whatever year the date itself has. Only the parts of
// the date that matter to the kind are used: its day, its month and day, or its weekday and
// occurrence in the month.
QVector<QDate> ruleDates(int iMode, const QDate &date, int currentYear)
{
    QVector<QDate> out;
    if (!date.isValid())
        return out;
    const int d = date.day(), m = date.month();
    const int w = weekdayOf(date.year(), m, d);
    const int n = (d - 1) / 7 + 1;
    switch (iMode) {
    case RULE_THIS_DATE:
        out << date;
        break;
    case RULE_MONTHLY_WEEKDAY:
    case RULE_MONTHLY_DAY:
        for (int y = currentYear; y <= currentYear + 4; ++y)
            for (int mm = 1; mm <= 12; ++mm) {
                const int day = iMode == RULE_MONTHLY_DAY ? d : gfniGetNthWeekday(y, mm, n, w);
                const QDate c(y, mm, day);
                // Months without the wanted day are passed over: the 31st yields seven dates a
                // year, and a fifth weekday only those months that have one.
                if (day >= 1 && c.isValid())
                    out << c;
            }
        break;
    case RULE_YEARLY_DATE:
        // 29 February is kept in leap years only: from 2024 to 2028 that gives two dates.
        for (int y = currentYear; y <= currentYear + 4; ++y)
            if (const QDate c(y, m, d); c.isValid())
                out << c;
        break;
    default:
        break;
    }
    return out;
}

bool pfnfApplyYearRule(platform::Database &db, int iMode, const QString &sDate, int iPattern, bool *failed)
{
    // The result is false both when nothing changed and when the store failed, so failed lets a
    // caller tell these apart.
    if (failed)
        *failed = false;
    const QDate date = gfndParseDateText(sDate);
    if (!date.isValid())
        return false;
    // Each entry made by the rule gets the rule's own text as its comment, not the text of its
    // date.
    const QString comment = gfnsGetRuleDateText(iMode, date);
    bool changed = false;
    platform::Transaction t(db);
    // The |= evaluates its right side for every date, so the remaining dates are still handled
    // once changed is true. Rewriting it as changed || ... would stop after the first.
    for (const QDate &d : ruleDates(iMode, date, platform::now().date().year()))
        changed |= iPattern == PAT_DELETE ? removeEntry(t, d) : addOrSet(t, d, iPattern, comment);
    if (!editors::commitOrShow(t)) {
        if (failed)
            *failed = true;
        return false;
    }
    return changed;
}

// Asks nothing; the question is put by pfnfDelAllYearDays. Returns the number of deleted entries,
// 0 when there were none and -1 when the store failed.
int deleteAllYearDays(platform::Database &db)
{
    platform::Transaction t(db);
    int n = 0;
    t.execute(QStringLiteral("DELETE FROM tblYear WHERE fldType = 1"), {}, &n);
    if (!editors::commitOrShow(t))
        return -1;
    if (n > 0)
        gfDataChanged = true;
    return n;
}

bool pfnfDelAllYearDays(platform::Database &db)
{
    if (gfniMsgBox(6) != 6)
        return false;
    // Refusal, an empty table and a failed store all come back as false.
    return deleteAllYearDays(db) > 0;
}

// With the 1st on weekday 4, week 3 and weekday 3 give 14 + 3 - 4 + 1 = 14, while week 1 and
// weekday 1 give -2. Results outside the month are left to the caller to reject.
int psbCellToDay(int iWeekRow, int iFirstWeekday, int iWeekday) { return (iWeekRow - 1) * 7 + iWeekday - iFirstWeekday + 1; }

// The inverse of psbCellToDay, provided iWeekday is the weekday of iDay: (14 + 4 - 3) / 7 + 1 = 3.
int psbDayToWeekRow(int iDay, int iFirstWeekday, int iWeekday) { return (iDay + iFirstWeekday - iWeekday) / 7 + 1; }

bool pfnfSetBlockDays(platform::Database &db, const CalendarBlock &block)
{
    bool changed = false;
    platform::Transaction t(db);
    for (const QDate &d : blockDays(block))
        changed |= addOrSet(t, d, block.PatternNo, block.Comment);
    // The base year is updated inside the same transaction and its outcome handed to t, so a
    // failure there also undoes the block's entries. After an earlier failure it is not attempted.
    if (t.ok())
        t.check(gsbSetBaseYear(db));
    if (!editors::commitOrShow(t))
        return false;
    if (changed)
        gfDataChanged = true;
    return changed;
}

bool pfnfDelBlockDays(platform::Database &db, const CalendarBlock &block)
{
    bool changed = false;
    platform::Transaction t(db);
    for (const QDate &d : blockDays(block))
        changed |= removeEntry(t, d);
    if (!editors::commitOrShow(t))
        return false;
    // A block without entries commits with nothing removed, so the data is not marked changed.
    if (changed)
        gfDataChanged = true;
    return changed;
}

bool mfnfSetYearDay(platform::Database &db, const QString &sDate, const QString &sSearch, int iPatternNo, const QString &sComment, bool fBeep)
{
    const QDate date = gfndParseDateText(sDate);
    if (!date.isValid())
        return false;
    // A non-empty sSearch names the entry to change, which may move to another date; an empty one
    // adds or overwrites the entry on sDate.
    if (!sSearch.isEmpty()) {
        const QDate from = gfndParseDateText(sSearch);
        // Moving onto a date that another row holds is refused even when fBeep is false. The
        // entry's own date is excluded, so changing only its schedule or comment passes.
        const QVariant clash = db.scalar(QStringLiteral("SELECT rowid FROM tblYear WHERE fldYear = ? AND fldMonth = ? AND fldDay = ? "
                                                        "AND NOT (fldYear = ? AND fldMonth = ? AND fldDay = ?)"),
                                         {date.year(), date.month(), date.day(), from.year(), from.month(), from.day()});
        if (!clash.isNull()) {
            gfniMsgBox(105);
            return false;
        }
        const QVariant rowid = db.scalar(kFind, {from.year(), from.month(), from.day()});
        if (rowid.isNull()) {
            gsbErrorProc(QStringLiteral("更新なのに登録がない（mfnfSetYearDay）"), true);
            return false;
        }
        if (fBeep && gfniMsgBox(4) != 6)
            return false;
        platform::Transaction t(db);
        t.execute(QStringLiteral("UPDATE tblYear SET fldYear = ?, fldMonth = ?, fldDay = ?, fldPattern = ?, fldComment = ? WHERE rowid = ?"),
                  {date.year(), date.month(), date.day(), iPatternNo, sComment, rowid});
        return editors::commitOrShow(t);
    }
    const QVariant rowid = db.scalar(kFind, {date.year(), date.month(), date.day()});
    // With fBeep false an existing entry is overwritten without a question.
    if (!rowid.isNull() && fBeep && gfniMsgBox(5) != 6)
        return false;
    platform::Transaction t(db);
    if (rowid.isNull())
        addEntry(t, date, iPatternNo, sComment);
    else
        setEntry(t, rowid, iPatternNo, sComment);
    return editors::commitOrShow(t);
}

bool mfnfDelYearDay(platform::Database &db, const QString &sSearch)
{
    const QDate d = gfndParseDateText(sSearch);
    const QVariant rowid = db.scalar(QStringLiteral("SELECT rowid FROM tblYear WHERE fldYear = ? AND fldMonth = ? AND fldDay = ?"),
                                     {d.year(), d.month(), d.day()});
    // An unreadable text yields an invalid QDate whose parts are 0; it is turned away here, before
    // the operator is asked.
    if (!d.isValid() || rowid.isNull())
        return false;
    if (gfniMsgBox(2) != 6)
        return false;
    platform::Transaction t(db);
    t.execute(QStringLiteral("DELETE FROM tblYear WHERE rowid = ?"), {rowid});
    return editors::commitOrShow(t);
}

// Enters on sDate a specific-day schedule equal to iPatternNo, using one that already exists or a
// fresh copy. Returns the schedule's number once it is stored, and 255 in every other case,
// including when the operator declines.
int pfniMakeYearData(platform::Database &db, int iPatternNo, const QString &sDate)
{
    const QDate date = gfndParseDateText(sDate);
    if (!date.isValid())
        return 255;
    int r = gfniFindSamePattern(db, iPatternNo, PAT_SPECIFIC_FIRST);
    bool made = false;
    // The copy, the entry (or the copy's removal) and the flags are stored together: a failure
    // anywhere leaves the data as it was.
    const bool changedBefore = gfDataChanged;
    platform::Transaction t(db);
    // -1 means no equal schedule was found, so one has to be made in a free slot; 0 from the
    // search for a slot means that all are taken.
    if (r == -1) {
        const int free = gfniGetFreePatternNo(db);
        if (free == 0) {
            gfniMsgBox(118);
            return 255;
        }
        if (!mfnfCopyPatternData(db, iPatternNo, free))
            return 255; // refused or failed, told there

        r = free;
        made = true;
    }
    const QString p = gfnsGetPatternName(iPatternNo), q = gfnsGetPatternName(r);
    const QString d = date.toString(QStringLiteral("yyyy年MM月dd日"));
    // The two-argument arg() fills both places in one pass, so a schedule name containing %1 or %2
    // is not expanded again.
    const QString ask = QStringLiteral("%1 に '%2' を登録しますか？").arg(d, q);
    QString head;
    // The first sentence depends on how the schedule was obtained. For an ordinary source the r ==
    // 0 case is tested before made; a new schedule has wordings of its own.
    if (iPatternNo != PAT_NEW_SPECIFIC)
        head = r == 0 ? QStringLiteral("%1 は '%2' です。").arg(p, q)
               : made ? QStringLiteral("%1 と同じスケジュールを新しく '%2' に作成しました。").arg(p, q)
                      : QStringLiteral("%1と同じスケジュールが '%2' に見つかりました。").arg(p, q);
    else
        head = made ? QStringLiteral("スケジュールを新しく '%1' に作成しました。").arg(q) : QStringLiteral("%1 は '%2' と同じです。").arg(p, q);
    int result = 255;
    if (gfniShowMsg(head + QStringLiteral("\r\n") + ask, mb::YesNo | mb::Exclamation) == 6) {
        addOrSet(t, date, r, d);
        // After a refusal, made decides the outcome: a copy the operator keeps is still stored
        // below although the result is 255, while a deleted one loses its steps and its comment.
        result = r;
    } else if (made && gfniShowMsg(QStringLiteral("新しく作成した '%1' を削除しますか？").arg(q), mb::YesNo | mb::Exclamation) == 6) {
        t.execute(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = ?"), {r});
        t.execute(QStringLiteral("UPDATE tblDayPattern SET fldComment = '' WHERE fldNo = ?"), {r});
        made = false;
    }
    // The flags need refreshing only while the new copy still exists, and they belong to the same
    // transaction as the copy.
    if (made && t.ok())
        t.check(gsbUpdatePatternFlags(db));
    if (!editors::commitOrShow(t)) {
        // The rolled-back work must not leave the data marked changed, yet a mark that stood
        // before this call has to survive.
        gfDataChanged = changedBefore;
        return 255;
    }
    return result;
}
