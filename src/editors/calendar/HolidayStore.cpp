/*
 * Reads, edits and copies the holiday rules kept in tblSyukujitu. A single edit first looks up the
 * rows involved and asks the operator, and only then opens a transaction, so no write is pending
 * while a box is open. Copies run in either direction between the working database and a template
 * file through one shared routine that replaces the whole rule set. Each successful write sets
 * gfDataChanged, and only after its commit. Rows with fldDay 0 are left out of the reads, the
 * count and the copies.
 */
#include "editors/calendar/HolidayStore.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "editors/StoreStatements.h"
#include "platform/Database.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHoliday, "rud.editors.holiday")

namespace {

// Gives a null variant when no rule has this month and day; the callers use that to tell a missing
// rule from an existing one.
QVariant findRule(platform::Database &db, int month, int day)
{
    return db.scalar(QStringLiteral("SELECT rowid FROM tblSyukujitu WHERE fldMonth = ? AND fldDay = ?"), {month, day});
}

// The template carries the read-only attribute except while it is being written.
void setReadOnly(const QString &path, bool readOnly)
{
    QFile::Permissions p = QFile::permissions(path);
    // Only the owner and user write bits are switched; the other permissions are carried over as
    // they were.
    const QFile::Permissions write = QFile::WriteOwner | QFile::WriteUser;
    QFile::setPermissions(path, readOnly ? p & ~write : p | write);
}

bool copyRules(platform::Database &from, platform::Database &to)
{
    bool ok = false;
    const QVector<QVariantList> rows = from.query(QStringLiteral("SELECT fldMonth, fldDay, fldName, fldSyukujitu, fldMonday, fldComment "
                                                                 "FROM tblSyukujitu WHERE fldDay <> 0 ORDER BY fldMonth, fldDay"),
                                                  {}, &ok);
    // An unreadable source has to stop here: going on with an empty list would delete the target's
    // rules and put nothing in their place.
    if (!ok) {
        qCWarning(lcHoliday) << "holiday rules not read:" << from.lastError();
        return false;
    }
    platform::Transaction t(to);
    // Delete and inserts share one transaction, so a failed insert does not leave the target with
    // half a list. The results are not checked one by one; the commit below decides.
    t.execute(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay <> 0"));
    for (const QVariantList &r : rows)
        t.execute(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldSyukujitu, fldMonday, fldComment) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"),
                  r);
    if (!t.commit()) {
        qCWarning(lcHoliday) << "holiday rules not copied:" << t.error();
        return false;
    }
    return true;
}

} // namespace

// The second Monday gives 30 + 10 * 2 + 2 = 52. Weeks 1-5 span 41 to 87, which keeps these codes
// clear of the plain days 1-31 and of 35 and 36.
int holidayWeekdayCode(int week, int weekday) { return 30 + 10 * week + weekday; }

QVector<HolidayRule> readHolidayRules(platform::Database &db)
{
    QVector<HolidayRule> out;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldMonth, fldDay, fldName FROM tblSyukujitu WHERE fldDay <> 0 ORDER BY fldMonth, fldDay")))
        out.append({r.at(0).toInt(), r.at(1).toInt(), r.at(2).toString()});
    return out;
}

bool pfnfSetSyukujitu(platform::Database &db, int oldMonth, int oldDay, const QString &name, int newMonth, int newDay)
{
    QVariant rowid;
    if (oldMonth != 0 || oldDay != 0) {
        // The old key is excluded from the search, so a rule saved with its date unchanged does
        // not clash with itself.
        const QVariant other = db.scalar(QStringLiteral("SELECT rowid FROM tblSyukujitu WHERE fldMonth = ? AND fldDay = ? "
                                                        "AND NOT (fldMonth = ? AND fldDay = ?)"),
                                         {newMonth, newDay, oldMonth, oldDay});
        if (!other.isNull()) {
            gfniMsgBox(105);
            return false;
        }
        rowid = findRule(db, oldMonth, oldDay);
        if (rowid.isNull()) {
            gsbErrorProc(QStringLiteral("更新なのに登録がない（pfnfSetSyukujitu）"), true);
            return false;
        }
        if (gfniMsgBox(4) != 6)
            return false;
    } else {
        rowid = findRule(db, newMonth, newDay);
        // Only a new date is counted against the limit; overwriting the rule already on this date
        // adds no row and just needs the operator's consent.
        if (rowid.isNull()) {
            // The image has room for 25 rules, so a 26th is refused whatever row it was typed on.
            if (db.scalar(QStringLiteral("SELECT count(*) FROM tblSyukujitu WHERE fldDay <> 0")).toInt() >= MAX_HOLIDAY_RULES) {
                gfniMsgBox(106);
                return false;
            }
        } else if (gfniMsgBox(5) != 6) {
            return false;
        }
    }
    // The rule and its substitute setting are stored together.
    platform::Transaction t(db);
    // From here on rowid decides the target: set for a change or an overwrite, null for a rule
    // still to be inserted.
    if (oldMonth != 0 || oldDay != 0) {
        t.execute(QStringLiteral("UPDATE tblSyukujitu SET fldMonth = ?, fldDay = ?, fldName = ? WHERE rowid = ?"), {newMonth, newDay, name, rowid});
    } else if (rowid.isNull()) {
        // The new row's id is fetched at once because the fldMonday update below addresses the
        // rule by rowid.
        if (t.execute(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldSyukujitu, fldMonday) VALUES (?, ?, ?, 255, 255)"),
                      {newMonth, newDay, name}))
            rowid = db.lastInsertRowId();
    } else {
        t.execute(QStringLiteral("UPDATE tblSyukujitu SET fldName = ? WHERE rowid = ?"), {name, rowid});
    }
    // 41-87 is the range of the n-th weekday codes. An insert has already stored 255; the reset
    // matters when an existing row with another fldMonday value is changed to such a code.
    if (newDay >= 41 && newDay <= 87)
        t.execute(QStringLiteral("UPDATE tblSyukujitu SET fldMonday = 255 WHERE rowid = ?"), {rowid});
    if (!editors::commitOrShow(t))
        return false;
    gfDataChanged = true;
    return true;
}

bool pfnfDelSyukujitu(platform::Database &db, int month, int day)
{
    // The lookup comes before the question, so the operator is not asked about a rule that does
    // not exist.
    const QVariant rowid = findRule(db, month, day);
    if (rowid.isNull() || gfniMsgBox(2) != 6)
        return false;
    platform::Transaction t(db);
    t.execute(QStringLiteral("DELETE FROM tblSyukujitu WHERE rowid = ?"), {rowid});
    if (!editors::commitOrShow(t))
        return false;
    gfDataChanged = true;
    return true;
}

bool copyHolidayRulesFromTemplate(platform::Database &work, const QString &registPath)
{
    DbHandle regist;
    if (!gfnfOpenDBReadOnly(regist, registPath)) {
        qCWarning(lcHoliday) << "template not readable" << registPath;
        return false;
    }
    const bool ok = copyRules(*regist, work);
    gsbCloseDB(regist);
    if (ok)
        gfDataChanged = true;
    return ok;
}

bool copyHolidayRulesToTemplate(platform::Database &work, const QString &registPath)
{
    // The write bits must be on before the file is opened for writing, and they are taken away
    // again only after the handle is closed, whether or not the copy worked.
    setReadOnly(registPath, false);
    DbHandle regist;
    gsbOpenDB(regist, registPath);
    // A handle left empty by a failed open skips the copy, and the function still goes on to
    // restore the read-only state.
    const bool ok = regist && copyRules(work, *regist);
    gsbCloseDB(regist);
    setReadOnly(registPath, true);
    if (ok)
        gfDataChanged = true;
    return ok;
}
