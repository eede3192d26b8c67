/*
 * Recomputes which rows of tblMessage count as in use, from the mode, transfer and queue settings
 * of the same database. One function per transfer kind collects marks, indexed by guidance number
 * instead of channel, plus the kind's need for hold music. The writing refresh merges the kinds
 * that are switched on, sets the flags, and settles channel 5 after both sources of hold music are
 * known. It also resets second and third destinations that the settings rule out. All of this is
 * one transaction, so a failed step undoes the earlier ones.
 */
#include "registration/check/MessageUse.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/ModeUse.h"
#include "platform/Database.h"
#include "registration/RegistReaders.h"
#include "registration/mdlUsedTrans.h"

#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMessageUse, "rud.registration.messageuse")

namespace {

// A stored guidance number outside 0-11 marks nothing.
void mark(std::array<bool, 12> &marks, const QVariant &n)
{
    // A null value converts to 0 and lands on index 0, which the channel loops of the refresh do
    // not read.
    const int v = n.toInt();
    if (v >= 0 && v < 12)
        marks[size_t(v)] = true;
}

// A missing setting reads as 0, the same as a stored 0.
int item(platform::Database &db, int no) { return registration::readers::tensouValue(db, no).value_or(0); }

bool channelUse(platform::Database &db, int ch)
{
    // Tested against 0 because setUse stores -1 for a message in use.
    return db.scalar(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = ?"), {ch}).toInt() != 0;
}

// Only a transfer message in use that repeats without pause leaves no gap for hold music.
bool needsHoldMusic(platform::Database &db, int ringTone, int repeat, int interval)
{
    // With ring tone 0, music is unnecessary only if channel 214 is in use, the interval is 0 and
    // the repeat is 1; a repeat of 1 with an interval of 5 still needs it. The refresh does not
    // write the flag of 214, so its own updates cannot change this answer.
    return item(db, ringTone) == 0 && (!channelUse(db, 214) || item(db, interval) != 0 || item(db, repeat) != 1);
}

} // namespace

GuideChMarks gsbGetSentakuGuideCh(platform::Database &db)
{
    GuideChMarks g;
    for (const auto &r : db.query(QStringLiteral("SELECT fldCallCh, fldArrivalCh FROM tblTransInfo WHERE fldGroupNo BETWEEN 1 AND 20"))) {
        mark(g.call, r.value(0));
        mark(g.arrival, r.value(1));
    }
    g.holdMusic = needsHoldMusic(db, 110, 111, 112);
    return g;
}

GuideChMarks gsbGetTreeGuideCh(platform::Database &db)
{
    GuideChMarks g;
    auto both = [&g](const QVariantList &r, int call, int arrival) {
        mark(g.call, r.value(call));
        mark(g.arrival, r.value(arrival));
    };
    // A selection box (1) counts every choice, a direct box (3) its first choice only.
    auto counts = [](int mode, int step) { return step >= 1 && step <= 9 && (mode == 1 || (mode == 3 && step == 1)); };
    const auto rows = db.query(QStringLiteral("SELECT fldTreeNo, fldGroupNo, fldPatternNo, fldStepNo, fldMode, fldCallCh, fldArrivalCh FROM tblTree"));
    // Packs three numbers into one key: tree 1, group 2, pattern 3 gives 1002003. Keys stay
    // distinct only while group and pattern are below 1000.
    const auto box = [](int tree, int group, int pattern) { return (tree * 1000 + group) * 1000 + pattern; };
    QHash<int, int> levels;
    // Collects the mode of every box from its step 0 row. This needs a pass of its own because the
    // query sets no order, so a choice may come before its box. A box not found later reads as
    // mode 0, which counts() rejects.
    for (const QVariantList &r : rows) {
        // A null pattern would convert to 0 and pass for the first-level box of the group.
        if (r.value(2).isNull() || r.value(3).toInt() != 0 || r.value(4).toInt() == 0)
            continue;
        levels.insert(box(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()), r.value(4).toInt());
    }
    for (const QVariantList &r : rows) {
        const int step = r.value(3).toInt();
        // Stands before the pattern test, so a time-out row counts even with a null pattern and
        // whatever the mode of its box.
        if (step == 10) { // time-out rows of both trees
            both(r, 5, 6);
            continue;
        }
        // Pattern 0 is the first-level box, whose choices are read from tblTree2F below.
        if (r.value(2).isNull() || r.value(2).toInt() == 0)
            continue;
        // Choices of a second-level box under a three-level (sub-menu) box.
        const int tree = r.value(0).toInt(), group = r.value(1).toInt();
        // Example: under a first-level box of mode 4, a second-level box of mode 3 counts step 1
        // but not step 2.
        if (levels.value(box(tree, group, 0)) == 4 && counts(levels.value(box(tree, group, r.value(2).toInt())), step))
            both(r, 5, 6);
    }
    // Choices of the two-level boxes of the first level.
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldTreeNo, fldGroupNo, fldStepNo, fldCallCh, fldArrivalCh FROM tblTree2F")))
        if (counts(levels.value(box(r.value(0).toInt(), r.value(1).toInt(), 0)), r.value(2).toInt()))
            both(r, 3, 4);
    g.holdMusic = needsHoldMusic(db, 312, 313, 314);
    return g;
}

GuideChMarks gsbGetDirectGuideCh(platform::Database &db)
{
    GuideChMarks g;
    auto field = [&db](int no, const char *name) {
        return db.scalar(QStringLiteral("SELECT %1 FROM tblDirect WHERE fldItemNo = ?").arg(QLatin1String(name)), {no}).toInt();
    };
    // tblDirect keeps the channel itself.
    auto callNo = [](int ch) { return ch == 0 ? 0 : ch - 214; };
    // Brings channels to the guidance numbers of the other kinds: call channel 216 becomes 2,
    // arrival channel 226 becomes 1.
    auto arrivalNo = [](int ch) { return ch == 0 ? 0 : ch - 225; };
    // Items 7 and 8 count only while item 4 holds a destination; items 9 and 10 count regardless.
    if (field(4, "fldTransNo") != 255) {
        mark(g.call, callNo(field(7, "fldCallCh")));
        mark(g.arrival, arrivalNo(field(8, "fldArrivalCh")));
    }
    mark(g.call, callNo(field(9, "fldCallCh")));
    mark(g.arrival, arrivalNo(field(10, "fldArrivalCh")));
    // Direct transfer plays hold music only under a dial-in connection.
    const int type = registration::readers::connectType(db).value_or(0);
    g.holdMusic = (type == 2 || type == 3) && needsHoldMusic(db, 209, 210, 211);
    return g;
}

namespace {

// NULL is tested separately because SQL comparisons with it are never true; such a row matches
// either statement and ends up with a definite -1 or 0.
bool setUse(platform::Database &db, int ch, bool use)
{
    // Only a changed flag is written, so a refresh of current data leaves the file as it is.
    const QString sql = use ? QStringLiteral("UPDATE tblMessage SET fldUse = -1 WHERE fldCh = ? AND (fldUse IS NULL OR fldUse = 0)")
                            : QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh = ? AND (fldUse IS NULL OR fldUse <> 0)");
    return db.execute(sql, {ch});
}

// Channels 215-236; the hold-music needs of the three transfer kinds.
bool refreshGuideChUse(platform::Database &db, bool &holdMusic)
{
    using model::ModeUse;
    const auto r = model::readModeUse(db);
    if (!r)
        return false;
    const bool ivr = r->on(ModeUse::IVR);
    GuideChMarks all;
    std::array<bool, 12> arrival{};
    auto add = [&](const GuideChMarks &k, int ringTone) {
        for (size_t i = 0; i < 12; ++i) {
            // Marks are joined by OR, so a channel stays in use as long as one active kind needs
            // it.
            all.call[i] = all.call[i] || k.call[i];
            // Arrival guidance only for a kind that plays a ring-back tone.
            arrival[i] = arrival[i] || (item(db, ringTone) != 0 && k.arrival[i]);
        }
        holdMusic = holdMusic || k.holdMusic;
    };
    if (ivr && r->on(ModeUse::Sentaku))
        add(gsbGetSentakuGuideCh(db), 110);
    if (ivr && r->on(ModeUse::Tree))
        add(gsbGetTreeGuideCh(db), 312);
    if (ivr && r->on(ModeUse::Direct))
        add(gsbGetDirectGuideCh(db), 209);
    // Both ranges are written in full, so with IVR off all 22 flags go to 0. Call channel 215
    // reads index 1, and so does arrival channel 226. setUse comes before && ok, so the remaining
    // channels are still tried after a failure.
    bool ok = true;
    for (int c = 215; c <= 225; ++c)
        ok = setUse(db, c, all.call[size_t(c - 214)]) && ok;
    for (int c = 226; c <= 236; ++c)
        ok = setUse(db, c, arrival[size_t(c - 225)]) && ok;
    return ok;
}

// Channels 237 and 239; the hold queue's hold-music need.
bool refreshCSMessageUse(platform::Database &db, bool &holdMusic)
{
    ModeUseData use;
    if (!gsbGetModeUse(db, use, true))
        return false;
    // Channel 239 needs item 401 to be 1 on top of this condition; channel 237 and the hold music
    // follow it alone.
    const bool on = use.CSUse && item(db, 413) == 0;
    holdMusic = on;
    return setUse(db, 237, on) && setUse(db, 239, on && item(db, 401) == 1);
}

bool clearUnusedCSOutou(platform::Database &db)
{
    // IS also compares NULL: a row holding 255 and NULL is rewritten, whereas with = the whole
    // condition would be NULL and the row skipped. Rows already cleared are left alone.
    auto clear = [&db](const char *table) {
        return db.execute(QStringLiteral("UPDATE %1 SET fldTransNo = 255, fldTransUse = 0 WHERE fldItemNo IN (2, 3) "
                                         "AND NOT (fldTransNo IS 255 AND fldTransUse IS 0)").arg(QLatin1String(table)));
    };
    bool ok = true;
    if (registration::readers::isFirstTransOnly(db).value_or(false))
        ok = clear("tblCS");
    const int call = item(db, 2);
    const int type = registration::readers::connectType(db).value_or(0);
    if (call == 1 || (call == 2 && (type == 0 || type == 1)))
        ok = clear("tblOutou") && ok;
    return ok;
}

} // namespace

bool gsbRefreshMessageUseWriting(platform::Database &db)
{
    if (!db.beginTransaction())
        return false;
    // Two variables, because refreshCSMessageUse assigns its result and would overwrite the need
    // found for the transfer kinds.
    bool holdMusic = false, csHoldMusic = false;
    bool ok = refreshGuideChUse(db, holdMusic);
    ok = ok && refreshCSMessageUse(db, csHoldMusic);
    ok = ok && setUse(db, 5, holdMusic || csHoldMusic);
    ok = ok && clearUnusedCSOutou(db);
    if (!ok) {
        // The error is read before the rollback, which is a further call on the same connection.
        qCWarning(lcMessageUse) << "message use refresh failed:" << db.lastError();
        db.rollback();
        return false;
    }
    return db.commit();
}

void gsbRefreshMessageUse()
{
    // Screens that show no working data (a test's, say) have nothing to refresh.
    if (gsWorkDatPath.isEmpty() || !QFileInfo::exists(gsWorkDatPath))
        return;
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    // The handle is still empty if opening failed. The result of the refresh is not passed on, so
    // callers cannot tell whether the flags were updated.
    if (db)
        gsbRefreshMessageUseWriting(*db);
    gsbCloseDB(db);
}
