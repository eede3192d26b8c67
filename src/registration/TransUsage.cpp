/*
 * Removes a destination number from the working data, either alone or together with its list
 * entry. Both entry points open their own connection, begin a transaction and run clearUses, which
 * goes through the step tables and then the item tables. Where the number is found, the
 * destinations behind it move up, and a set in which nothing is called or used any more is
 * switched off. The list object works on the same connection, so its changes are committed or
 * rolled back with the rest.
 */
#include "registration/TransUsage.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Database.h"
#include "registration/TransListClass.h"
#include "registration/check/mdlPatternCheck.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTransUsage, "rud.registration.usage")

namespace registration {

namespace {

constexpr int kTrue = -1; // stored Boolean
constexpr int kNone = TRANSNO_NONE;

struct Cleaner {
    platform::Database &db;
    int n;
    QVector<int> dropped; // list numbers a switched-off set no longer holds
    // Once false it is never set back to true; clearUses tests it between tables and gives up the
    // whole run.
    bool ok = true;
    int touched = 0; // step rows that named n

    bool exec(const QString &sql, const QVariantList &params)
    {
        if (!db.execute(sql, params)) {
            qCWarning(lcTransUsage) << "clear failed" << db.lastError();
            ok = false;
        }
        // Returns the overall state, not that of this statement: after an earlier failure it is
        // false even if this statement worked.
        return ok;
    }

    // Returns true when a row was switched off.
    bool clearSteps(const QString &table)
    {
        bool ok2 = false;
        // The extra column becomes r.at(6). It is absent for tblTree2F, so the table name must be
        // tested before that index is read.
        const QString extra = table == QLatin1String("tblTransInfo") ? QStringLiteral(", fldStepNo")
            : table == QLatin1String("tblTree")                      ? QStringLiteral(", fldGroupNo")
                                                                     : QString();
        const auto rows = db.query(QStringLiteral("SELECT rowid, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3") + extra
                                       + QStringLiteral(" FROM ") + table
                                       + QStringLiteral(" WHERE fldTransNo1 = ? OR fldTransNo2 = ? OR fldTransNo3 = ?"),
                                   {n, n, n}, &ok2);
        if (!ok2) {
            ok = false;
            return false;
        }
        bool switchedOff = false;
        touched += int(rows.size());
        for (const auto &r : rows) {
            const qint64 rowid = r.at(0).toLongLong();
            int t1 = r.at(1).isNull() ? kNone : r.at(1).toInt();
            int t2 = r.at(2).isNull() ? kNone : r.at(2).toInt();
            int t3 = r.at(3).isNull() ? kNone : r.at(3).toInt();
            bool c12 = r.at(4).toInt() != 0;
            // The calls form a chain: the third slot is reached only through the second, so its
            // flag means nothing while fldCall1To2 is off.
            bool c23 = r.at(5).toInt() != 0 && c12;
            bool f1 = true;
            // Only a called slot holds a use: these are the uses this row holds now.
            QVector<int> held;
            // Collected before the slots are changed, since the flags move along with the numbers
            // below. n itself is left out, so its own use count is not lowered.
            if (t1 != n && isListNumber(t1))
                held << t1;
            if (c12 && t2 != n && isListNumber(t2))
                held << t2;
            if (c23 && t3 != n && isListNumber(t3))
                held << t3;
            if (t1 == n)
                t1 = kNone;
            if (t2 == n)
                t2 = kNone;
            if (t3 == n)
                t3 = kNone;
            // The gap in slot 2 is closed first; otherwise (n, n, 7) would leave slot 2 empty and
            // the next step would not bring 7 to the front. (5, n, 7) becomes (5, 7, none), and 7
            // keeps the flag it had.
            if (t2 == kNone && t3 != kNone) {
                t2 = t3;
                c12 = c23;
                t3 = kNone;
                c23 = false;
            }
            // (n, 5, 7) with both flags set becomes (5, 7, none) with fldCall1To2 on and
            // fldCall2To3 off. f1 remembers whether the number now in front was called in its old
            // slot.
            if (t1 == kNone && t2 != kNone) {
                t1 = t2;
                f1 = c12;
                t2 = kNone;
                c12 = false;
                if (t3 != kNone) {
                    t2 = t3;
                    c12 = c23;
                    t3 = kNone;
                    c23 = false;
                }
            }
            // A number may remain and still not be called: (n, 5, none) with fldCall1To2 off puts
            // 5 in front with f1 false, so the row is switched off instead of starting to call 5.
            const bool called = (t1 != kNone && f1) || (t2 != kNone && c12) || (t3 != kNone && c23);
            if (called) {
                exec(QStringLiteral("UPDATE ") + table
                         + QStringLiteral(" SET fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, fldCall1To2 = ?, fldCall2To3 = ? WHERE rowid = ?"),
                     {t1, t2, t3, c12 ? kTrue : 0, c23 ? kTrue : 0, rowid});
                continue;
            }
            dropped << held;
            QString sets = QStringLiteral("fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255, fldCall1To2 = 0, fldCall2To3 = 0, "
                                          "fldUse = 0, fldCallCh = 0, fldArrivalCh = 0");
            if (table == QLatin1String("tblTransInfo")) {
                sets += QStringLiteral(", fldSelectNo = ''");
                if (r.at(6).toInt() == 10)
                    sets += QStringLiteral(", fldTransCut = -1");
            } else if (table == QLatin1String("tblTree") && r.at(6).toInt() == 11) {
                sets += QStringLiteral(", fldTransCut = -1");
            }
            exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets + QStringLiteral(" WHERE rowid = ?"), {rowid});
            switchedOff = true;
        }
        return switchedOff;
    }

    // Guidance channel p + 5 of a selection pattern that has no step with a first destination.
    void refreshSentakuGuideUse()
    {
        // Patterns 1 to 20 map to channels 6 to 25. Flags are only cleared here, never set, and a
        // NULL first destination does not count as one, because NULL <> 255 is not true in SQL.
        for (int p = 1; p <= 20 && ok; ++p) {
            bool qok = false;
            const QVariant inUse = db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblTransInfo WHERE fldGroupNo = ? AND fldStepNo BETWEEN 1 AND 10 "
                                                            "AND fldTransNo1 <> 255"),
                                             {p}, &qok);
            if (!qok) {
                ok = false;
                return;
            }
            if (inUse.toInt() == 0)
                exec(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh = ?"), {p + 5});
        }
    }

    void clearItems(const QString &table)
    {
        if (!exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET fldTransNo = 255, fldTransUse = 0 WHERE fldTransNo = ?"), {n}))
            return;
        // A set that did not name n is left exactly as it was.
        if (db.changes() == 0)
            return;
        const QString prefix = table == QLatin1String("tblDirect") ? QStringLiteral("未選択") : QString();
        const QString names[3] = {prefix + QStringLiteral("第1転送先"), prefix + QStringLiteral("第2転送先"), prefix + QStringLiteral("第3転送先")};
        int num[3];
        bool use[3];
        qint64 rowids[3];
        for (int i = 0; i < 3; ++i) {
            bool qok = false;
            const auto rows = db.query(QStringLiteral("SELECT fldTransNo, fldTransUse, rowid FROM ") + table + QStringLiteral(" WHERE fldItemName = ? ORDER BY rowid LIMIT 1"),
                                       {names[i]}, &qok);
            if (!qok) {
                ok = false;
                return;
            }
            if (rows.isEmpty()) {
                qCWarning(lcTransUsage) << "destination item missing" << table << names[i];
                // ok stays true, so a missing item does not undo the run: n is already cleared,
                // and only the moving up is skipped.
                return;
            }
            num[i] = rows.first().at(0).isNull() ? kNone : rows.first().at(0).toInt();
            use[i] = rows.first().at(1).toInt() != 0;
            rowids[i] = rows.first().at(2).toLongLong();
        }
        // The same order as in clearSteps, slot 2 before slot 1, but here each slot has its own
        // use flag that travels with its number. (none, 5, 7) with only 5 in use becomes (5, 7,
        // none) with only the first in use.
        if (num[1] == kNone && num[2] != kNone) {
            num[1] = num[2];
            use[1] = use[2];
            num[2] = kNone;
            use[2] = false;
        }
        if (num[0] == kNone && num[1] != kNone) {
            num[0] = num[1];
            use[0] = use[1];
            num[1] = kNone;
            use[1] = false;
            if (num[2] != kNone) {
                num[1] = num[2];
                use[1] = use[2];
                num[2] = kNone;
                use[2] = false;
            }
        }
        const bool counts = (num[0] != kNone && use[0]) || (num[1] != kNone && use[1]) || (num[2] != kNone && use[2]);
        if (!counts) {
            // Nothing left counts, so what is dropped held no use: nothing to release.
            for (int i = 0; i < 3; ++i) {
                num[i] = kNone;
                use[i] = false;
            }
        }
        for (int i = 2; i >= 0; --i)
            exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET fldTransNo = ?, fldTransUse = ? WHERE rowid = ?"),
                 {num[i], use[i] ? kTrue : 0, rowids[i]});
        // Just tblDirect keeps these further items; they are reset when no destination of the set
        // is in use any longer.
        if (!counts && table == QLatin1String("tblDirect")) {
            exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 0 WHERE fldItemNo IN (7, 9)"), {});
            exec(QStringLiteral("UPDATE tblDirect SET fldArrivalCh = 0 WHERE fldItemNo IN (8, 10)"), {});
            exec(QStringLiteral("UPDATE tblDirect SET fldTransExist = 0 WHERE fldItemNo = 11"), {});
        }
    }
};

} // namespace

namespace {

// Clears every use of n inside the caller's transaction; the destinations that a switched-off set
// no longer holds are released through list (on the same connection).
bool clearUses(platform::Database &db, quint8 n, TransListClass &list)
{
    Cleaner c{db, int(n), {}};
    c.clearSteps(QStringLiteral("tblTransInfo"));
    // Only after a selection step changed: a number nothing names leaves the data as it was.
    if (c.ok && c.touched > 0)
        c.refreshSentakuGuideUse();
    // The tree check runs only if a row was switched off. ok is tested again after clearSteps,
    // which can return true although one of its statements failed.
    if (c.ok && c.clearSteps(QStringLiteral("tblTree")) && c.ok)
        c.ok = check::gsbDisableBadNodes(db);
    if (c.ok && c.clearSteps(QStringLiteral("tblTree2F")) && c.ok)
        c.ok = check::gsbDisableBadNodes(db);
    for (const QString &t : {QStringLiteral("tblDirect"), QStringLiteral("tblCS"), QStringLiteral("tblOutou")})
        if (c.ok)
            c.clearItems(t);
    if (!c.ok)
        return false;
    // Comes after all tables have succeeded. A false from TransRelease, such as for a count
    // already at 0, does not fail the run.
    for (int t : c.dropped)
        list.TransRelease(quint8(t));
    return true;
}

} // namespace

bool msbClearTransUse(quint8 n)
{
    // The list entry of n and its use count stay as they are; msbDeleteTrans is the way to remove
    // the entry as well.
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    if (!db->beginTransaction()) {
        gsbCloseDB(db);
        return false;
    }
    bool ok;
    {
        // The inner block ends the list object before the connection is committed and closed,
        // since it borrows that connection.
        TransListClass own(*db);
        ok = clearUses(*db, n, own);
    }
    // A failed commit is rolled back too, so the caller gets either all changes or none.
    if (!ok || !db->commit()) {
        db->rollback();
        gsbCloseDB(db);
        return false;
    }
    gsbCloseDB(db);
    return true;
}

DeleteResult msbDeleteTrans(quint8 n)
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    // Stays Failed when the transaction cannot begin, a use cannot be cleared or the commit fails.
    DeleteResult result = DeleteResult::Failed;
    if (db->beginTransaction()) {
        bool ok = false;
        {
            TransListClass list(*db);
            // Deleting first means that a number without an entry leaves the other tables
            // untouched. If clearing fails afterwards, the rollback brings the entry back.
            // NotDeleted also covers a DELETE that failed, after its error box.
            if (!list.TransDelete(n))
                result = DeleteResult::NotDeleted;
            else
                ok = clearUses(*db, n, list);
        }
        // ok is still false after NotDeleted, so that case also ends in the rollback.
        if (ok && db->commit())
            result = DeleteResult::Deleted;
        else
            db->rollback();
    }
    if (result == DeleteResult::Failed)
        qCWarning(lcTransUsage) << "destination" << n << "not deleted" << db->lastError();
    gsbCloseDB(db);
    return result;
}

} // namespace registration
