#include "registration/check/UseFlags.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Database.h"
#include "registration/RegistReaders.h"
#include "registration/check/DestRules.h"

namespace {

constexpr int kNone = 255;

bool flag(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }

// Runs body in one transaction.
template <typename Body>
bool inTransaction(platform::Database &db, Body body)
{
    if (!db.beginTransaction())
        return false;
    if (!body()) {
        db.rollback();
        return false;
    }
    return db.commit();
}

bool cleanSentakuTrans(platform::Database &db)
{
    registration::check::TransTable list;
    if (!list.load(db))
        return false;
    bool read = true;
    const auto rows = db.query(QStringLiteral("SELECT rowid, fldStepNo, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3 FROM tblTransInfo "
                                              "WHERE fldGroupNo BETWEEN 1 AND 20 AND fldStepNo BETWEEN 1 AND 10 ORDER BY fldGroupNo, fldStepNo"), {}, &read);
    if (!read)
        return false;
    for (const auto &r : rows) {
        int no[3];
        for (int i = 0; i < 3; ++i) {
            const int n = r.at(2 + i).isNull() ? kNone : r.at(2 + i).toInt();
            // Valid: the general destination, or a list entry with a telephone number.
            no[i] = (n == 0 || (n != kNone && !list.get(n).tel.isEmpty())) ? n : kNone;
        }
        if (no[1] == kNone && no[2] != kNone) {
            no[1] = no[2];
            no[2] = kNone;
        }
        if (no[0] == kNone && no[1] != kNone) {
            no[0] = no[1];
            no[1] = no[2];
            no[2] = kNone;
        }
        bool ok;
        if (no[0] == kNone && no[1] == kNone && no[2] == kNone) {
            // Retired; the unselected entry (step 10) hangs up.
            ok = db.execute(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255, fldCall1To2 = 0, "
                                           "fldCall2To3 = 0, fldUse = 0, fldSelectNo = '', fldCallCh = 0, fldArrivalCh = 0, "
                                           "fldTransCut = CASE WHEN fldStepNo = 10 THEN -1 ELSE fldTransCut END WHERE rowid = ?"),
                            {r.at(0)});
        } else {
            ok = db.execute(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, "
                                           "fldCall1To2 = CASE WHEN ? THEN fldCall1To2 ELSE 0 END, "
                                           "fldCall2To3 = CASE WHEN ? THEN fldCall2To3 ELSE 0 END WHERE rowid = ?"),
                            {no[0], no[1], no[2], no[1] != kNone ? 1 : 0, no[2] != kNone ? 1 : 0, r.at(0)});
        }
        if (!ok)
            return false;
    }
    return true;
}

bool resetAnsTransUse(platform::Database &db)
{
    return db.execute(QStringLiteral("UPDATE tblAnsTrans SET fldUse = 0 WHERE fldGroupNo BETWEEN 1 AND 20 AND NOT EXISTS (SELECT 1 FROM tblTransInfo t "
                                     "WHERE t.fldGroupNo = tblAnsTrans.fldGroupNo AND t.fldStepNo BETWEEN 1 AND 10 AND t.fldUse <> 0)"));
}

bool isOutouUsable(platform::Database &db)
{
    const auto r = db.query(QStringLiteral("SELECT fldOutouUse FROM tblModeUse"));
    if (r.isEmpty() || !flag(r.first().value(0)))
        return false;
    const int call = registration::readers::tensouValue(db, 2).value_or(0);
    if (call != 1 && call != 2)
        return true;
    return db.scalar(QStringLiteral("SELECT fldTransNo FROM tblOutou WHERE fldItemNo = 1")).toInt() != kNone;
}

} // namespace

SetUseFlags &gSetUseFlags()
{
    static SetUseFlags flags;
    return flags;
}

bool gsbCleanSentakuTrans(platform::Database &db)
{
    return inTransaction(db, [&] { return cleanSentakuTrans(db); });
}

bool gsbResetAnsTransUse(platform::Database &db)
{
    return inTransaction(db, [&] { return resetAnsTransUse(db); });
}

bool gsbRefreshSetUse(platform::Database &db)
{
    return inTransaction(db, [&] {
        if (!cleanSentakuTrans(db) || !resetAnsTransUse(db))
            return false;
        // The template ships tblSetUse empty: its 27 rows are made on first use.
        for (int type = 1; type <= 27; ++type)
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetUse WHERE fldSetType = ?"), {type}).toInt() == 0
                && !db.execute(QStringLiteral("INSERT INTO tblSetUse (fldSetType, fldUse, fldUseTimer) VALUES (?, 0, 0)"), {type}))
                return false;
        auto set = [&db](int type, const QString &valueSql) {
            return db.execute(QStringLiteral("UPDATE tblSetUse SET fldUse = CASE WHEN (%1) THEN -1 ELSE 0 END WHERE fldSetType = ?").arg(valueSql), {type});
        };
        bool ok = db.execute(QStringLiteral("UPDATE tblSetUse SET fldUse = (SELECT CASE WHEN a.fldUse <> 0 THEN -1 ELSE 0 END FROM tblAnsTrans a "
                                            "WHERE a.fldGroupNo = tblSetUse.fldSetType) WHERE fldSetType BETWEEN 1 AND 20"));
        // A tree counts unless its header says False.
        for (int t = 1; t <= 2; ++t)
            ok = ok && set(21 + t, QStringLiteral("NOT EXISTS (SELECT 1 FROM tblTree WHERE fldTreeNo = %1 AND fldGroupNo = 0 AND fldUse = 0)").arg(t));
        ok = ok && set(25, QStringLiteral("EXISTS (SELECT 1 FROM tblTransList WHERE fldLineType = 1)"));
        ok = ok && set(26, isOutouUsable(db) ? QStringLiteral("1") : QStringLiteral("0"));
        ok = ok && set(21, QStringLiteral("1"));
        ok = ok && set(24, QStringLiteral("EXISTS (SELECT 1 FROM tblCS WHERE fldTransUse <> 0)"));
        return ok;
    });
}

bool gsbLoadSetUse(platform::Database &db, SetUseFlags &flags)
{
    if (!gsbRefreshSetUse(db))
        return false;
    flags = SetUseFlags{};
    bool ok = true;
    const auto rows = db.query(QStringLiteral("SELECT fldSetType, fldUse FROM tblSetUse"), {}, &ok);
    for (const auto &r : rows) {
        const int type = r.at(0).toInt();
        const bool use = flag(r.at(1));
        if (type >= 1 && type <= 20)
            flags.gfSetUseSentaku[size_t(type)] = use;
        else if (type == 21)
            flags.gfSetUseDirect = use;
        else if (type == 22 || type == 23)
            flags.gfSetUseTree[size_t(type - 21)] = use;
        else if (type == 24)
            flags.gfSetUseCS = use;
        else if (type == 25)
            flags.gfSetUseMuzyouken = use;
        else if (type == 26)
            flags.gfSetUseOutou = use;
        else if (type == 27)
            flags.gfSetUseTimer = use;
    }
    return ok && gsbLoadModeUse(db, flags);
}

bool gsbLoadModeUse(platform::Database &db, SetUseFlags &flags)
{
    const auto r = db.query(QStringLiteral("SELECT fldIVRUse, fldSentakuUse, fldTreeUse, fldMuzyoukenUse, fldDirectUse, fldOutouUse, fldCSUse FROM tblModeUse"));
    if (r.isEmpty())
        return false;
    const auto &m = r.first();
    const bool ivr = flag(m.at(0));
    flags.gfModeUseSentaku = ivr && flag(m.at(1));
    flags.gfModeUseTree = ivr && flag(m.at(2));
    flags.gfSetUseMuzyouken = ivr && flag(m.at(3));
    flags.gfSetUseDirect = ivr && flag(m.at(4));
    flags.gfModeUseOutou = flag(m.at(5));
    flags.gfModeUseCS = flag(m.at(6));
    if (!flags.gfModeUseSentaku)
        flags.gfSetUseSentaku.fill(false);
    if (!flags.gfModeUseTree)
        flags.gfSetUseTree.fill(false);
    if (!flags.gfModeUseCS)
        flags.gfSetUseCS = false;
    if (!flags.gfModeUseOutou)
        flags.gfSetUseOutou = false;
    return true;
}

bool gsbUpdateTimerUse(platform::Database &db, const SetUseFlags &flags)
{
    if (!flags.gfSetUseTimer)
        return true;
    return db.execute(QStringLiteral("UPDATE tblSetUse SET fldUseTimer = -1 WHERE fldSetType IN (SELECT fldStepMode FROM tblDayStep "
                                     "WHERE fldStepMode BETWEEN 1 AND 20) AND fldUseTimer IS NOT -1"))
           && db.execute(QStringLiteral("UPDATE tblOutou SET fldTransUse = -1 WHERE EXISTS (SELECT 1 FROM tblDayStep) AND fldTransUse IS NOT -1"));
}
