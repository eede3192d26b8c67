/*
 * Works out from the settings tables which destination list entries a transfer kind would call,
 * and which line types those entries have. gsbGetUsedTransKind loads the list once, lets a Reader
 * walk the tables of one kind and set flags in the caller's array, then derives the line-type
 * results from those flags. gsbGetAllUsedTrans reads the mode switches first and merges the flags
 * of the kinds that are on. A failed query during a walk does not stop it: the failure is kept in
 * Reader::ok and returned at the end, with the flags found so far left in place.
 */
#include "registration/UsedTransKind.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Database.h"
#include "registration/RegistReaders.h"

#include <QHash>
#include <QVariant>

using registration::readers::DestEntry;

namespace {

// An empty destination slot. num() maps NULL to the same value, so callers test for one case only.
constexpr int kNone = 255;
constexpr int kLineDialIn = 0;
constexpr int kLineVoiceWarp = 1;
constexpr int kLineHooking = 2;
constexpr int kLineGeneral = 4;

// NULL counts as off, and every nonzero value as on.
bool flag(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }
int num(const QVariant &v) { return v.isNull() ? kNone : v.toInt(); }

struct Reader {
    // The references point at the caller's connection and results, so a Reader must not outlive
    // the call that built it. ok starts true and is only ever and-ed, so one failure sticks
    // through later successful queries.
    platform::Database &db;
    QHash<int, DestEntry> list;
    UsedTransFlags &used;
    bool &dbAndV;
    bool ok = true;

    // QHash::value gives a default-built DestEntry for a number that is not in the list, so the
    // lookup is valid for any n.
    int lineType(int n) const { return list.value(n).lineType; }
    // Numbers outside the 101 flags are dropped here, which keeps a stray value in the data from
    // writing past the array.
    void mark(int n)
    {
        if (n >= 0 && n <= 100)
            used[std::size_t(n)] = true;
    }
    // Voice warp together with dial-in or general among the counted slots.
    bool mixed(const int (&nums)[3], const bool (&counted)[3]) const
    {
        // Two entries of the same type are not a mix: voice warp has to meet dial-in or general.
        // Hooking lines count for neither side.
        bool vw = false, other = false;
        for (int i = 0; i < 3; ++i) {
            if (!counted[i])
                continue;
            const int t = lineType(nums[i]);
            vw = vw || t == kLineVoiceWarp;
            other = other || t == kLineDialIn || t == kLineGeneral;
        }
        return vw && other;
    }
    // Three destinations with their call-next flags.
    void countSteps(int d1, int d2, int d3, bool c12, bool c23, bool feedMixed)
    {
        const int nums[3] = {d1, d2, d3};
        // Slot 2 needs the 1-to-2 flag and slot 3 needs both flags, but a slot does not depend on
        // the one before it being filled. With 5, 255, 9 and both flags on, 5 and 9 are marked;
        // with the 1-to-2 flag off, only 5.
        const bool counted[3] = {d1 != kNone, d2 != kNone && c12, d3 != kNone && c12 && c23};
        for (int i = 0; i < 3; ++i)
            if (counted[i])
                mark(nums[i]);
        // The mix is judged inside one row. Voice warp in one row and dial-in in another leave
        // dbAndV false, and once a row has set it, later rows cannot clear it.
        if (feedMixed && !dbAndV)
            dbAndV = mixed(nums, counted);
    }
    QVector<QVariantList> rows(const QString &sql, const QVariantList &params = {})
    {
        // Failure is noted in ok and whatever rows came back are returned, so callers can loop
        // over the result without testing it.
        bool good = false;
        auto r = db.query(sql, params, &good);
        ok = ok && good;
        return r;
    }
    std::optional<int> tensou(int item)
    {
        // A missing value also turns ok false; callers still have to test the optional before
        // using it.
        const auto v = registration::readers::tensouValue(db, item);
        ok = ok && v.has_value();
        return v;
    }

    void sentaku(int pattern)
    {
        // Patterns 1 to 21 read that one group, 22 reads everything except group 21, and any other
        // value, such as the 0 passed by gsbGetAllUsedTrans, reads all groups.
        QString where;
        QVariantList params;
        if (pattern >= 1 && pattern <= 21) {
            where = QStringLiteral("WHERE fldGroupNo = ?");
            params << pattern;
        } else if (pattern == 22) {
            where = QStringLiteral("WHERE fldGroupNo <> 21");
        }
        // Read for every pattern, even those that cannot return group 21, so a missing item 102
        // makes the whole result false.
        const auto bell = tensou(102);
        const bool bellCall = bell && *bell != 0;
        for (const QVariantList &r : rows(QStringLiteral("SELECT fldGroupNo, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, "
                                                         "fldCall2To3 FROM tblTransInfo ") + where + QStringLiteral(" ORDER BY fldGroupNo, fldStepNo"),
                                          params)) {
            // Group 21 is the bell-time destination, which is called only while item 102 is
            // nonzero; otherwise its entry must not count as used.
            if (r.at(0).toInt() == 21 && !bellCall)
                continue;
            countSteps(num(r.at(1)), num(r.at(2)), num(r.at(3)), flag(r.at(4)), flag(r.at(5)), true);
        }
    }

    void tree(int pattern)
    {
        // Packs group, pattern and step into one number, two decimal digits each for pattern and
        // step. Group 3, pattern 4, step 5 gives 30000 + 500 + 5 = 30505; a box itself has step 0.
        auto key = [](int g, int p, int s) { return qint64(g) * 10000 + (p + 1) * 100 + s; };
        // first is the column of the first destination; the other two destinations and the two
        // call flags must follow it directly in the SELECT.
        auto countRow = [&](const QVariantList &r, int first, bool feed) {
            countSteps(num(r.at(first)), num(r.at(first + 1)), num(r.at(first + 2)), flag(r.at(first + 3)), flag(r.at(first + 4)), feed);
        };
        // Pattern 1 or 2 means that tree alone, 3 the bell-time row alone, 4 both trees without
        // the bell-time row, and 0 or anything above 4 all of them.
        const bool tree1 = pattern != 2 && pattern != 3;
        const bool tree2 = pattern != 1 && pattern != 3;
        const bool bellRow = pattern == 3 || pattern == 0 || pattern > 4;
        for (int t = 1; t <= 2; ++t) {
            if ((t == 1 && !tree1) || (t == 2 && !tree2))
                continue;
            // Only the rows of this tree: its boxes first, then the choices of the boxes that have them.
            QHash<qint64, int> modes;
            // A NULL mode is stored as 255 and an absent box reads as 255 too, so neither matches
            // a mode below.
            for (const QVariantList &r : rows(QStringLiteral("SELECT fldGroupNo, fldPatternNo, fldMode FROM tblTree "
                                                             "WHERE fldTreeNo = ? AND fldStepNo = 0 AND fldPatternNo IS NOT NULL"),
                                              {t}))
                modes.insert(key(r.at(0).toInt(), r.at(1).toInt(), 0), num(r.at(2)));
            QHash<qint64, QVariantList> choices, choices2F;
            // Runs only once a box with choices has been met, so a tree without such boxes costs
            // no choice queries.
            auto loadChoices = [&]() {
                for (const QVariantList &r : rows(QStringLiteral("SELECT fldGroupNo, fldPatternNo, fldStepNo, fldTransNo1, fldTransNo2, "
                                                                 "fldTransNo3, fldCall1To2, fldCall2To3 FROM tblTree "
                                                                 "WHERE fldTreeNo = ? AND fldStepNo BETWEEN 1 AND 9"),
                                                  {t}))
                    choices.insert(key(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt()), r);
                // The constant 0 stands in for the pattern column, which gives both queries the
                // same layout and lets countRow start at column 3 for either.
                for (const QVariantList &r : rows(QStringLiteral("SELECT fldGroupNo, 0, fldStepNo, fldTransNo1, fldTransNo2, fldTransNo3, "
                                                                 "fldCall1To2, fldCall2To3 FROM tblTree2F WHERE fldTreeNo = ?"),
                                                  {t}))
                    choices2F.insert(key(r.at(0).toInt(), 0, r.at(2).toInt()), r);
            };
            bool loaded = false;
            for (int g = 1; g <= 9; ++g) {
                // Choices of a first-level box come from tblTree2F, those of a second-level box
                // from tblTree itself. Mode 1 has nine choices, mode 3 only the first, and mode 4
                // leads on to nine second-level boxes. Other modes mark nothing.
                const int mode = modes.value(key(g, 0, 0), kNone);
                if (mode == 1 || mode == 3) {
                    if (!loaded)
                        loadChoices(), loaded = true;
                    for (int s = 1; s <= (mode == 3 ? 1 : 9); ++s)
                        if (choices2F.contains(key(g, 0, s)))
                            countRow(choices2F.value(key(g, 0, s)), 3, true);
                } else if (mode == 4) {
                    for (int p = 1; p <= 9; ++p) {
                        const int m2 = modes.value(key(g, p, 0), kNone);
                        if (m2 != 1 && m2 != 3)
                            continue;
                        if (!loaded)
                            loadChoices(), loaded = true;
                        for (int s = 1; s <= (m2 == 3 ? 1 : 9); ++s)
                            if (choices.contains(key(g, p, s)))
                                countRow(choices.value(key(g, p, s)), 3, true);
                    }
                }
            }
            // Group 11 is the row used when nothing was selected in time. It belongs to the tree,
            // so it counts whatever modes the boxes have.
            const auto timeout = rows(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3 FROM tblTree "
                                                     "WHERE fldTreeNo = ? AND fldGroupNo = 11"),
                                      {t});
            if (!timeout.isEmpty())
                countRow(timeout.first(), 0, true);
        }
        if (bellRow) {
            const auto bell = tensou(302);
            if (bell && *bell == 1) {
                // The bell-time row is shared by both trees, hence no tree number in the
                // condition. It marks its destinations but is kept out of the mix result by the
                // false argument.
                const auto r = rows(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3 FROM tblTree "
                                                   "WHERE fldGroupNo = 10"));
                if (!r.isEmpty())
                    countRow(r.first(), 0, false);
            }
        }
    }

    // Item rows 1-3 (or 4-6) of tblDirect, tblCS, tblOutou: number and use flag.
    void items(const QString &table, int first, int count, int (&nums)[3], bool (&uses)[3])
    {
        // All three slots are reset even when count is 1, so the caller can examine the full
        // arrays and finds the unread ones empty and off.
        for (int i = 0; i < 3; ++i) {
            nums[i] = kNone;
            uses[i] = false;
        }
        for (int i = 0; i < count; ++i) {
            const auto r = rows(QStringLiteral("SELECT fldTransNo, fldTransUse FROM ") + table + QStringLiteral(" WHERE fldItemNo = ?"),
                                {first + i});
            // These rows are expected to exist: a missing one fails the result, while the slot
            // stays empty and the remaining items are still read.
            if (r.isEmpty()) {
                ok = false;
                continue;
            }
            nums[i] = num(r.first().at(0));
            uses[i] = flag(r.first().at(1));
            // Each item has its own use flag here, so an item counts regardless of the items
            // before it.
            if (uses[i] && nums[i] != kNone)
                mark(nums[i]);
        }
    }
};

} // namespace

// Fills data from the first row of tblModeUse. With fIVRGate set, the selection, tree, direct and
// unconditional switches are on only if fldIVRUse is on too; the other three ignore the gate. On
// failure data keeps what the caller had in it.
bool gsbGetModeUse(platform::Database &db, ModeUseData &data, bool fIVRGate)
{
    bool ok = false;
    const auto r = db.query(QStringLiteral("SELECT fldIVRUse, fldSentakuUse, fldTreeUse, fldDirectUse, fldMuzyoukenUse, fldCSUse, "
                                           "fldOutouUse, fldTimerUse FROM tblModeUse ORDER BY rowid LIMIT 1"),
                            {}, &ok);
    if (!ok || r.isEmpty())
        return false;
    const QVariantList &v = r.first();
    data.IVRUse = flag(v.at(0));
    const bool sub = !fIVRGate || data.IVRUse;
    data.SentakuUse = sub && flag(v.at(1));
    data.TreeUse = sub && flag(v.at(2));
    data.DirectUse = sub && flag(v.at(3));
    data.MuzyoukenUse = sub && flag(v.at(4));
    data.CSUse = flag(v.at(5));
    data.OutouUse = flag(v.at(6));
    data.TimerUse = flag(v.at(7));
    return true;
}

// With the mode on, item 2 decides: for 1 or 2 a call is made, so the first item must hold a
// destination; for other values no destination is needed. usable is written only when the result
// is true.
bool gfnfIsOutouUsable(platform::Database &db, bool &usable)
{
    ModeUseData mode;
    if (!gsbGetModeUse(db, mode, true))
        return false;
    if (!mode.OutouUse) {
        usable = false;
        return true;
    }
    const auto call = registration::readers::tensouValue(db, 2);
    if (!call)
        return false;
    if (*call == 1 || *call == 2) {
        bool ok = false;
        const QVariant n = db.scalar(QStringLiteral("SELECT fldTransNo FROM tblOutou WHERE fldItemNo = 1"), {}, &ok);
        if (!ok)
            return false;
        usable = num(n) != kNone;
        return true;
    }
    usable = true;
    return true;
}

bool gsbGetUsedTransKind(platform::Database &db, int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed,
                         bool &fGeneralUsed, UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV)
{
    // Cleared before anything can fail, so a false return never leaves flags from an earlier call
    // in the caller's variables.
    fVoiceWarpUsed = fDialInUsed = fHookingUsed = fGeneralUsed = fDBandV = false;
    afUsed.fill(false);
    const auto list = registration::readers::transList(db);
    if (!list)
        return false;
    Reader r{db, *list, afUsed, fDBandV};
    switch (iKind) {
    case TRANSKIND_SENTAKU:
        r.sentaku(bPatternNo);
        break;
    case TRANSKIND_TREE:
        r.tree(bPatternNo);
        break;
    case TRANSKIND_DIRECT: {
        int nums[3];
        bool uses[3];
        r.items(QStringLiteral("tblDirect"), 4, 3, nums, uses);
        break;
    }
    case TRANSKIND_MUZYOUKEN:
        // This kind has no table of its own: every voice warp entry with a phone number is a
        // possible target.
        for (int n = 1; n <= 100; ++n) {
            const DestEntry e = r.list.value(n);
            if (e.lineType == kLineVoiceWarp && !e.tel.isEmpty())
                r.mark(n);
        }
        break;
    case TRANSKIND_CS: {
        const auto firstOnly = registration::readers::isFirstTransOnly(db);
        if (!firstOnly)
            return false;
        int nums[3];
        bool uses[3];
        r.items(QStringLiteral("tblCS"), 1, *firstOnly ? 1 : 3, nums, uses);
        if (!fDBandV) {
            // The slots are filtered by their own use flags, as in items(), instead of the
            // call-next chain that countSteps applies.
            const bool counted[3] = {nums[0] != kNone && uses[0], nums[1] != kNone && uses[1], nums[2] != kNone && uses[2]};
            fDBandV = r.mixed(nums, counted);
        }
        break;
    }
    case TRANSKIND_OUTOU: {
        // Value 1 calls the first item only. Value 2 calls all three on connect types 2 and 3 and
        // one on the others. Any other value calls nobody, so tblOutou is not read.
        const auto call = r.tensou(2);
        int count = 0;
        if (call && *call == 1) {
            count = 1;
        } else if (call && *call == 2) {
            const auto type = registration::readers::connectType(db);
            count = type && (*type == 2 || *type == 3) ? 3 : 1;
        }
        if (count) {
            int nums[3];
            bool uses[3];
            r.items(QStringLiteral("tblOutou"), 1, count, nums, uses);
        }
        break;
    }
    case TRANSKIND_TIMER:
        for (const QVariantList &row : r.rows(QStringLiteral("SELECT fldStepMode FROM tblDayStep"))) {
            const int mode = num(row.at(0));
            // Schedule modes 64 to 163 stand for list entries 1 to 100: 64 - 63 = 1 and 163 - 63 =
            // 100.
            if (mode >= 64 && mode <= 163)
                r.mark(mode - 63);
        }
        break;
    default:
        break;
    }
    // The general result comes from index 0 alone; the loop below starts at 1 and leaves it
    // untouched.
    fGeneralUsed = afUsed[0];
    for (int n = 1; n <= 100; ++n) {
        if (!afUsed[std::size_t(n)])
            continue;
        switch (r.lineType(n)) {
        case kLineVoiceWarp:
            fVoiceWarpUsed = true;
            break;
        case kLineDialIn:
            fDialInUsed = true;
            break;
        case kLineHooking:
            fHookingUsed = true;
            break;
        default:
            break;
        }
    }
    return r.ok;
}

// Merges the use flags of every kind that is switched on. If the mode row cannot be read, afUsed
// stays as it was; a failure in a single kind still lets the others be merged, but the result is
// false.
bool gsbGetAllUsedTrans(platform::Database &db, UsedTransFlags &afUsed)
{
    ModeUseData mode;
    if (!gsbGetModeUse(db, mode, true))
        return false;
    afUsed.fill(false);
    bool ok = true;
    auto add = [&](int kind, int pattern) {
        // A separate array is needed because gsbGetUsedTransKind clears the one it is given, which
        // would wipe the kinds merged before.
        UsedTransFlags local{};
        bool a, b, c, d, e;
        // The call stands left of the && so that it runs even after an earlier kind has failed.
        ok = gsbGetUsedTransKind(db, kind, a, b, c, d, local, pattern, e) && ok;
        for (std::size_t i = 0; i < local.size(); ++i)
            afUsed[i] = afUsed[i] || local[i];
    };
    if (mode.SentakuUse)
        add(TRANSKIND_SENTAKU, 0);
    if (mode.TreeUse)
        add(TRANSKIND_TREE, 0);
    if (mode.DirectUse)
        add(TRANSKIND_DIRECT, 0);
    if (mode.CSUse)
        add(TRANSKIND_CS, 0);
    if (mode.OutouUse)
        add(TRANSKIND_OUTOU, 0);
    // Unconditional transfer counts through the schedule steps that name an entry. Asking for
    // TRANSKIND_MUZYOUKEN would mark every voice warp entry with a number, scheduled or not.
    if (mode.MuzyoukenUse && mode.TimerUse)
        add(TRANSKIND_TIMER, 0);
    return ok;
}

namespace {
DbHandle openWork()
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    return db;
}
} // namespace

void gsbGetModeUse(ModeUseData &data, bool fIVRGate)
{
    DbHandle db = openWork();
    if (db)
        gsbGetModeUse(*db, data, fIVRGate);
}

bool gfnfIsOutouUsable()
{
    DbHandle db = openWork();
    // Starts false, so a check that could not be completed reads as not usable.
    bool usable = false;
    if (db)
        gfnfIsOutouUsable(*db, usable);
    return usable;
}

void gsbGetUsedTransKind(int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed, bool &fGeneralUsed,
                         UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV)
{
    DbHandle db = openWork();
    if (db)
        gsbGetUsedTransKind(*db, iKind, fVoiceWarpUsed, fDialInUsed, fHookingUsed, fGeneralUsed, afUsed, bPatternNo, fDBandV);
}

void gsbGetAllUsedTrans(UsedTransFlags &afUsed)
{
    DbHandle db = openWork();
    if (db)
        gsbGetAllUsedTrans(*db, afUsed);
}
