/*
 * Brings the selection entries and the use flags derived from them into line with the
 * registrations, then loads those flags for the screens. The static helpers do the database work
 * without a transaction and the public routines wrap them in one, so gsbRefreshSetUse can run
 * several steps as a unit. The order matters: cleaning the entries may retire some, that decides
 * which patterns are still in use, and tblSetUse copies the result. The slot functions in
 * registration::check are pure and work out the new slots and the count changes that
 * cleanSentakuTrans writes. gsbLoadSetUse ends by masking the flags with the modes that are on.
 */
#include "registration/check/UseFlags.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/ModeUse.h"
#include "platform/Database.h"
#include "registration/RegistReaders.h"
#include "registration/check/DestRules.h"

namespace {

constexpr int kNone = 255;

// Null reads as off; the tables store true as -1, so the test is for nonzero rather than for 1.
bool flag(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }

// Runs body in one transaction.
template <typename Body>
bool inTransaction(platform::Database &db, Body body)
{
    // If the transaction cannot be started the body does not run at all. The public routines must
    // not be nested through this; they share the static helpers instead.
    if (!db.beginTransaction())
        return false;
    if (!body()) {
        db.rollback();
        return false;
    }
    return db.commit();
}

// Expects the caller's transaction: slots and use counts are written by separate statements, and
// stopping between them would leave the counts out of step.
bool cleanSentakuTrans(platform::Database &db)
{
    using namespace registration::check;
    TransTable list;
    if (!list.load(db))
        return false;
    // Tells a failed query from one that simply found no entries.
    bool read = true;
    const auto rows = db.query(QStringLiteral("SELECT rowid, fldStepNo, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldTransCut "
                                              "FROM tblTransInfo WHERE fldGroupNo BETWEEN 1 AND 20 AND fldStepNo BETWEEN 1 AND 10 "
                                              "ORDER BY fldGroupNo, fldStepNo"),
                               {}, &read);
    if (!read)
        return false;
    // Valid: the general destination, or a list entry with a telephone number.
    const auto valid = [&list](int n) { return n == 0 || (n != kNone && !list.get(n).tel.isEmpty()); };
    const auto count = [&db](const QString &sql, int n) { return db.execute(sql, {n}); };
    for (const auto &r : rows) {
        const int step = r.at(1).toInt();
        SentakuSlots before;
        for (int i = 0; i < 3; ++i)
            before.no[size_t(i)] = r.at(2 + i).isNull() ? kNone : r.at(2 + i).toInt();
        before.call1To2 = flag(r.at(5));
        before.call2To3 = flag(r.at(6));
        const bool cutBefore = flag(r.at(7));
        const SentakuSlots after = cleanSentakuSlots(before, valid);
        // Also true for an entry that was empty before, so its remaining fields are reset as well.
        const bool retired = after.no[0] == kNone && after.no[1] == kNone && after.no[2] == kNone;
        bool ok;
        if (retired) {
            // Retired; the unselected entry (step 10) hangs up.
            ok = db.execute(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255, fldCall1To2 = 0, "
                                           "fldCall2To3 = 0, fldUse = 0, fldSelectNo = '', fldCallCh = 0, fldArrivalCh = 0, "
                                           "fldTransCut = CASE WHEN fldStepNo = 10 THEN -1 ELSE fldTransCut END WHERE rowid = ?"),
                            {r.at(0)});
        } else {
            // The flags are only ever cleared by the clean-up, so a kept flag is left as stored
            // rather than rewritten from the bool.
            ok = db.execute(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, "
                                           "fldCall1To2 = CASE WHEN ? THEN fldCall1To2 ELSE 0 END, "
                                           "fldCall2To3 = CASE WHEN ? THEN fldCall2To3 ELSE 0 END WHERE rowid = ?"),
                            {after.no[0], after.no[1], after.no[2], after.call1To2 ? 1 : 0, after.call2To3 ? 1 : 0, r.at(0)});
        }
        if (!ok)
            return false;
        // A number that moves into a called slot takes a use, one that leaves it gives its use back.
        const bool cutAfter = retired ? (step == 10 || cutBefore) : cutBefore;
        const SlotCountChange change = sentakuCountChange(before, cutBefore, after, cutAfter, step);
        for (int n : change.add)
            if (!count(QStringLiteral("UPDATE tblTransList SET fldUseCount = fldUseCount + 1 WHERE fldTransNo = ?"), n))
                return false;
        for (int n : change.release)
            if (!count(QStringLiteral("UPDATE tblTransList SET fldUseCount = fldUseCount - 1 WHERE fldTransNo = ? AND fldUseCount > 0"), n))
                return false;
    }
    return true;
}

bool resetAnsTransUse(platform::Database &db)
{
    // Only clears: a pattern with an entry in use keeps its flag as it is. It has to follow
    // cleanSentakuTrans, which takes fldUse from the entries it retires.
    return db.execute(QStringLiteral("UPDATE tblAnsTrans SET fldUse = 0 WHERE fldGroupNo BETWEEN 1 AND 20 AND NOT EXISTS (SELECT 1 FROM tblTransInfo t "
                                     "WHERE t.fldGroupNo = tblAnsTrans.fldGroupNo AND t.fldStepNo BETWEEN 1 AND 10 AND t.fldUse <> 0)"));
}

bool isOutouUsable(platform::Database &db)
{
    const auto r = model::readModeUse(db);
    if (!r || !r->on(model::ModeUse::Outou))
        return false;
    // Call values 1 and 2 need a destination in item 1; with another value, or none stored, the
    // kind is usable without one.
    const int call = registration::readers::tensouValue(db, 2).value_or(0);
    if (call != 1 && call != 2)
        return true;
    return db.scalar(QStringLiteral("SELECT fldTransNo FROM tblOutou WHERE fldItemNo = 1")).toInt() != kNone;
}

} // namespace

namespace registration::check {

bool sentakuSlotCounted(const SentakuSlots &s, int i, int step, bool transCut)
{
    // Looks only at the position and the flags, not at the number; sentakuCountChange filters out
    // the numbers that are no list entries.
    return i == 0 ? !(step == 10 && transCut) : (i == 1 ? s.call1To2 : s.call2To3);
}

// The call flags belong to positions and do not move with the numbers. With 40 refused, 12, 40, 7
// becomes 12, 7, none: call1To2 stays as it was and now governs 7, and call2To3 is cleared.
SentakuSlots cleanSentakuSlots(SentakuSlots s, const std::function<bool(int)> &valid)
{
    for (int &n : s.no)
        if (n == kNone || !valid(n))
            n = kNone;
    // Slot 3 has to move first: with only slot 3 filled, its number goes to slot 2 here and on to
    // slot 1 in the next step.
    if (s.no[1] == kNone && s.no[2] != kNone) {
        s.no[1] = s.no[2];
        s.no[2] = kNone;
    }
    if (s.no[0] == kNone && s.no[1] != kNone) {
        s.no[0] = s.no[1];
        s.no[1] = s.no[2];
        s.no[2] = kNone;
    }
    if (s.no[1] == kNone)
        s.call1To2 = false;
    if (s.no[2] == kNone)
        s.call2To3 = false;
    return s;
}

// Compares the counted numbers as lists with repeats. Going from 12, 40, 7 to 12, 7, none with
// 1->2 called but not 2->3, the counted numbers are 12 and 40 before and 12 and 7 after, so 7
// gains a use and 40 loses one.
SlotCountChange sentakuCountChange(const SentakuSlots &before, bool cutBefore, const SentakuSlots &after, bool cutAfter, int step)
{
    // The general destination 0 and the empty mark 255 have no use count in the list.
    const auto isList = [](int n) { return n >= 1 && n <= 100; };
    SlotCountChange c;
    QVector<int> held;
    for (int i = 0; i < 3; ++i) {
        if (sentakuSlotCounted(before, i, step, cutBefore) && isList(before.no[size_t(i)]))
            held << before.no[size_t(i)];
        if (sentakuSlotCounted(after, i, step, cutAfter) && isList(after.no[size_t(i)]))
            c.add << after.no[size_t(i)];
    }
    for (auto it = c.add.begin(); it != c.add.end();) {
        // Takes out one occurrence per match, so a number held in two slots and kept in one still
        // gives one use back.
        if (held.removeOne(*it))
            it = c.add.erase(it);
        else
            ++it;
    }
    c.release = held;
    return c;
}

} // namespace registration::check

SetUseFlags &gSetUseFlags()
{
    // Created on the first call with the flags off; they stay so until a load fills them.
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
        // Both steps must come before the tblSetUse updates, which read the tblAnsTrans.fldUse
        // values settled here.
        if (!cleanSentakuTrans(db) || !resetAnsTransUse(db))
            return false;
        // The template ships tblSetUse empty: its 27 rows are made on first use.
        for (int type = 1; type <= 27; ++type)
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetUse WHERE fldSetType = ?"), {type}).toInt() == 0
                && !db.execute(QStringLiteral("INSERT INTO tblSetUse (fldSetType, fldUse, fldUseTimer) VALUES (?, 0, 0)"), {type}))
                return false;
        // The condition is pasted into the statement as SQL text and only the type is bound, so
        // pass fixed fragments and no user input.
        auto set = [&db](int type, const QString &valueSql) {
            return db.execute(QStringLiteral("UPDATE tblSetUse SET fldUse = CASE WHEN (%1) THEN -1 ELSE 0 END WHERE fldSetType = ?").arg(valueSql), {type});
        };
        // A pattern without a tblAnsTrans row gets null here, which flag() later reads as off.
        bool ok = db.execute(QStringLiteral("UPDATE tblSetUse SET fldUse = (SELECT CASE WHEN a.fldUse <> 0 THEN -1 ELSE 0 END FROM tblAnsTrans a "
                                            "WHERE a.fldGroupNo = tblSetUse.fldSetType) WHERE fldSetType BETWEEN 1 AND 20"));
        // A tree counts unless its header says False.
        for (int t = 1; t <= 2; ++t)
            ok = ok && set(21 + t, QStringLiteral("NOT EXISTS (SELECT 1 FROM tblTree WHERE fldTreeNo = %1 AND fldGroupNo = 0 AND fldUse = 0)").arg(t));
        ok = ok && set(25, QStringLiteral("EXISTS (SELECT 1 FROM tblTransList WHERE fldLineType = 1)"));
        ok = ok && set(26, isOutouUsable(db) ? QStringLiteral("1") : QStringLiteral("0"));
        // Direct transfer has no condition of its own in this table; the mode flags decide about
        // it on loading.
        ok = ok && set(21, QStringLiteral("1"));
        ok = ok && set(24, QStringLiteral("EXISTS (SELECT 1 FROM tblCS WHERE fldTransUse <> 0)"));
        return ok;
    });
}

bool gsbLoadSetUse(platform::Database &db, SetUseFlags &flags)
{
    if (!gsbRefreshSetUse(db))
        return false;
    // Reset first, so that a type without a row ends up off instead of keeping its value from the
    // last load.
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
    // Must come last, since it clears flags that the loop above has just set.
    return ok && gsbLoadModeUse(db, flags);
}

bool gsbLoadModeUse(platform::Database &db, SetUseFlags &flags)
{
    using model::ModeUse;
    const auto m = model::readModeUse(db);
    if (!m)
        return false;
    // Selection, tree, unconditional and direct transfer depend on voice response; the answer-only
    // and CS modes stand on their own.
    const bool ivr = m->on(ModeUse::IVR);
    flags.gfModeUseSentaku = ivr && m->on(ModeUse::Sentaku);
    flags.gfModeUseTree = ivr && m->on(ModeUse::Tree);
    // This and the next flag are set from the modes alone and replace what gsbLoadSetUse read for
    // types 25 and 21.
    flags.gfSetUseMuzyouken = ivr && m->on(ModeUse::Muzyouken);
    flags.gfSetUseDirect = ivr && m->on(ModeUse::Direct);
    flags.gfModeUseOutou = m->on(ModeUse::Outou);
    flags.gfModeUseCS = m->on(ModeUse::CS);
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
    // IS NOT also matches null, which a plain inequality would skip, and it leaves out rows
    // already marked, so a repeated run changes nothing.
    return db.execute(QStringLiteral("UPDATE tblSetUse SET fldUseTimer = -1 WHERE fldSetType IN (SELECT fldStepMode FROM tblDayStep "
                                     "WHERE fldStepMode BETWEEN 1 AND 20) AND fldUseTimer IS NOT -1"))
           && db.execute(QStringLiteral("UPDATE tblOutou SET fldTransUse = -1 WHERE EXISTS (SELECT 1 FROM tblDayStep) AND fldTransUse IS NOT -1"));
}
