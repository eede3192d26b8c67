/*
 * Works out which transfer destinations the registered operation modes refer to, and which line
 * types those destinations have. The work is split in two: gsbReadUsedTrans fetches the rows a
 * kind needs, and the overload taking UsedTransRows computes marks and flags from memory alone.
 * The other overloads wrap this pair, on a connection passed in or on one opened for the call. The
 * mode-use readers say which modes are switched on, and gsbGetAllUsedTrans combines both to join
 * the marks of those modes.
 */
#include "registration/mdlUsedTrans.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/ModeUse.h"
#include "model/mdlReaders.h"
#include "model/TensouItemNo.h"
#include "platform/Database.h"
#include "registration/ImageDb.h"
#include "registration/RegistReaders.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUsedTrans, "rud.registration.usedtrans")

namespace {

// Stands for "no destination". It lies outside 0-100, so it can never be taken for an entry of the
// list or for the general destination 0.
constexpr int kNone = 255;

bool flag(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }

int number(const QVariant &v) { return v.isNull() ? kNone : v.toInt(); }

// Line types of the destination list, as TransGet gives them: a number without entry reads as 0.
class LineTypes {
public:
    // A number listed twice keeps its last row, since QHash::insert replaces the earlier entry.
    explicit LineTypes(const QVector<QVariantList> &rows)
    {
        for (const auto &r : rows)
            m_entries.insert(r.at(0).toInt(), {r.at(1).toInt(), r.at(2).toString()});
    }
    int lineType(int n) const { return m_entries.value(n).lineType; }
    QString tel(int n) const { return m_entries.value(n).tel; }

private:
    struct Entry {
        int lineType = 0;
        QString tel;
    };
    QHash<int, Entry> m_entries;
};

// Comparisons as the engine makes them: a Null or text field equals no number.
using registration::detail::isNumber;
bool numeric(const QVariant &v) { return registration::detail::isNumeric(v); }
bool is(const QVariant &v, qint64 n) { return isNumber(v, n); }
// Not the opposite of is(): a value that is not numeric fails both. Hence !isNot(v, 21) holds for
// 21 and also for Null.
bool isNot(const QVariant &v, qint64 n) { return numeric(v) && v.toDouble() != double(n); }
bool between(const QVariant &v, qint64 lo, qint64 hi) { return numeric(v) && v.toDouble() >= double(lo) && v.toDouble() <= double(hi); }

// Up to three destinations tried in turn: no holds the number or kNone, counted tells whether the
// slot is in use.
struct Slots {
    int no[3];
    bool counted[3];
};

// The three-slot rule of a selection entry or tree choice; the step fields start at first.
Slots stepSlots(const QVariantList &r, int first)
{
    Slots s{{number(r.at(first)), number(r.at(first + 1)), number(r.at(first + 2))}, {}};
    const bool call12 = flag(r.at(first + 3));
    const bool call23 = flag(r.at(first + 4));
    s.counted[0] = s.no[0] != kNone;
    s.counted[1] = s.no[1] != kNone && call12;
    // The third slot depends on both call flags but not on the second number. With 5, Null, 7 and
    // both flags set, slots one and three count; with the first flag off, 5 alone counts.
    s.counted[2] = s.no[2] != kNone && call12 && call23;
    return s;
}

// Only adds marks, so calls for many rows accumulate. The range check keeps a stray number from
// indexing past the 101 flags.
void mark(const Slots &s, UsedTransFlags &used)
{
    for (int i = 0; i < 3; ++i)
        if (s.counted[i] && s.no[i] >= 0 && s.no[i] <= 100)
            used[size_t(s.no[i])] = true;
}

// Looks at counted slots only. Types 1 and 0 together give true; 1 and 2 give false, as types
// other than 0, 1 and 4 belong to neither side. A number missing from the list has type 0 and so
// counts as other.
bool mixed(const Slots &s, const LineTypes &types)
{
    bool voiceWarp = false, other = false;
    for (int i = 0; i < 3; ++i) {
        if (!s.counted[i])
            continue;
        const int t = types.lineType(s.no[i]);
        voiceWarp = voiceWarp || t == 1;
        other = other || t == 0 || t == 4;
    }
    return voiceWarp && other;
}

// stepSlots reads these five by position from a given first column, so their order must stay as it
// is in each query that uses them.
const QString kStepFields = QStringLiteral("fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3");

// dbandv may be null when the caller does not want the mixed-line result. Once true it stays true,
// and later rows only add marks.
void countRow(const QVariantList &r, int first, const LineTypes &types, UsedTransFlags &used, bool *dbandv)
{
    const Slots s = stepSlots(r, first);
    mark(s, used);
    if (dbandv && !*dbandv)
        *dbandv = mixed(s, types);
}

// Patterns 1-21 select that one group and 22 leaves out group 21; other values, such as 0, take
// every group. With bellCall 0, pattern 21 therefore marks nothing.
void selection(const UsedTransRows &rows, int pattern, int bellCall, const LineTypes &types, UsedTransFlags &used, bool &dbandv)
{
    for (const QVariantList &r : rows.transInfo) {
        const QVariant &group = r.at(0);
        if (pattern >= 1 && pattern <= 21 && !is(group, pattern))
            continue;
        if (pattern == 22 && !isNot(group, 21))
            continue;
        // The bell-time group counts only while the bell-time call is set.
        if (bellCall == 0 && !isNot(group, 21))
            continue;
        countRow(r, 1, types, used, &dbandv);
    }
}

// tblTree fields of UsedTransRows.
enum { kId, kTree, kGroup, kPattern, kStep, kMode, kTreeSteps };
// tblTree2F fields.
enum { k2Tree, k2Group, k2Step, k2Steps };

// The box modes of a tree (group 1-9, pattern 0-9); 255 where no box row has a mode.
using BoxModes = std::array<std::array<int, 10>, 10>;

// Collects the mode of each box from the rows with step 0; rows with a higher step carry choices,
// which treeChoices reads. Entries for group 0 stay at 255.
BoxModes boxModes(const UsedTransRows &rows, int tree)
{
    BoxModes modes;
    std::array<std::array<double, 10>, 10> ids;
    for (auto &m : modes)
        m.fill(kNone);
    for (const QVariantList &r : rows.tree) {
        if (!is(r.at(kTree), tree) || !is(r.at(kStep), 0) || !isNot(r.at(kMode), 0))
            continue;
        const QVariant &g = r.at(kGroup), &p = r.at(kPattern);
        // Rejects fractions as well as values out of range, because toInt would otherwise put 1.5
        // into a neighbouring box.
        if (!between(g, 1, 9) || !between(p, 0, 9) || g.toDouble() != double(g.toInt()) || p.toDouble() != double(p.toInt()))
            continue;
        // The lowest box id holds, as the first row in id order.
        const size_t gi = size_t(g.toInt()), pi = size_t(p.toInt());
        // A Null id is given a value below any real id, so it comes first.
        const double id = r.at(kId).isNull() ? -1e300 : r.at(kId).toDouble();
        // The test for kNone must come first: ids is not initialised, and an element holds a value
        // only after its box has been filled. Of ids 12 and 7 for one box, the mode of 7 stays,
        // whichever row is read first.
        if (modes[gi][pi] == kNone || id < ids[gi][pi]) {
            modes[gi][pi] = r.at(kMode).toInt();
            ids[gi][pi] = id;
        }
    }
    return modes;
}

// Follows the boxes down two levels. A first-level box (pattern 0) with mode 1 or 3 has its
// choices in tblTree2F; one with mode 4 leads to boxes 1-9 below it, whose choices are in tblTree
// itself. Choice rows left under a box of another mode are ignored.
void treeChoices(const UsedTransRows &rows, int tree, const LineTypes &types, UsedTransFlags &used, bool &dbandv)
{
    const BoxModes modes = boxModes(rows, tree);
    for (const QVariantList &r : rows.tree2F) {
        if (!is(r.at(k2Tree), tree))
            continue;
        for (int g = 1; g <= 9; ++g) {
            const int mode = modes[size_t(g)][0];
            // Mode 1 accepts steps 1-9, mode 3 step 1 alone. A row for step 4 thus counts under
            // mode 1 but not after the box has changed to mode 3.
            if ((mode == 1 || mode == 3) && is(r.at(k2Group), g) && between(r.at(k2Step), 1, mode == 3 ? 1 : 9))
                countRow(r, k2Steps, types, used, &dbandv);
        }
    }
    for (const QVariantList &r : rows.tree) {
        if (!is(r.at(kTree), tree))
            continue;
        for (int g = 1; g <= 9; ++g) {
            if (modes[size_t(g)][0] != 4 || !is(r.at(kGroup), g))
                continue;
            for (int p = 1; p <= 9; ++p) {
                // The same step rule as on the first level, now with the mode of the lower box.
                const int sub = modes[size_t(g)][size_t(p)];
                if ((sub == 1 || sub == 3) && is(r.at(kPattern), p) && between(r.at(kStep), 1, sub == 3 ? 1 : 9))
                    countRow(r, kTreeSteps, types, used, &dbandv);
            }
        }
    }
}

// Group 11 lies outside the boxes 1-9, so treeChoices never reaches this row and it has to be
// counted separately for each tree.
void timeOverRow(const UsedTransRows &rows, int tree, const LineTypes &types, UsedTransFlags &used, bool &dbandv)
{
    for (const QVariantList &r : rows.tree)
        if (is(r.at(kGroup), 11) && is(r.at(kPattern), 0) && is(r.at(kMode), 0) && is(r.at(kTree), tree))
            countRow(r, kTreeSteps, types, used, &dbandv);
}

// Pattern 1 or 2 takes that tree, 3 the bell-time row alone, 4 both trees without the bell-time
// row, and other values, such as 0, everything. The bell-time row also needs bellCall to be 1.
void treeKind(const UsedTransRows &rows, int pattern, int bellCall, const LineTypes &types, UsedTransFlags &used, bool &dbandv)
{
    const bool one = pattern != 2 && pattern != 3;
    const bool two = pattern != 1 && pattern != 3;
    const bool bell = (pattern == 3 || pattern < 1 || pattern > 4) && bellCall == 1;
    if (one) {
        treeChoices(rows, 1, types, used, dbandv);
        timeOverRow(rows, 1, types, used, dbandv);
    }
    if (two) {
        treeChoices(rows, 2, types, used, dbandv);
        timeOverRow(rows, 2, types, used, dbandv);
    }
    // The bell-time row is matched without its tree number. It adds marks but has no part in the
    // mixed-line result, hence the null pointer.
    if (bell)
        for (const QVariantList &r : rows.tree)
            if (is(r.at(kGroup), 10) && is(r.at(kPattern), 0) && is(r.at(kMode), 0))
                countRow(r, kTreeSteps, types, used, nullptr);
}

struct Item {
    int no = kNone;
    bool use = false;
};

// The first row (table order) of an item.
Item item(const QVector<QVariantList> &rows, int itemNo)
{
    for (const QVariantList &r : rows)
        if (is(r.at(0), itemNo))
            return {number(r.at(1)), flag(r.at(2))};
    return {};
}

QVector<QVariantList> itemRows(platform::Database &db, const QString &table)
{
    // item() takes the first match, so the order by rowid decides which of two rows with the same
    // item number counts. The table name is joined into the text because SQL cannot bind it as a
    // parameter.
    return db.query(QStringLiteral("SELECT fldItemNo, fldTransNo, fldTransUse FROM ") + table + QStringLiteral(" ORDER BY rowid"));
}

void markItem(const Item &i, UsedTransFlags &used)
{
    if (i.use && i.no >= 0 && i.no <= 100)
        used[size_t(i.no)] = true;
}

// A failed query is logged and does not stop the work; the caller goes on with the rows returned.
QVector<QVariantList> readRows(platform::Database &db, const QString &sql)
{
    bool ok = false;
    auto rows = db.query(sql, {}, &ok);
    if (!ok)
        qCWarning(lcUsedTrans) << "not readable:" << sql << db.lastError();
    return rows;
}

} // namespace

UsedTransRows gsbReadUsedTrans(platform::Database &db, int iKind)
{
    using namespace registration::readers;
    UsedTransRows rows;
    // Needed for every kind, since the line types are looked up here at the end. Kind 3 uses
    // nothing else.
    rows.transList = readRows(db, QStringLiteral("SELECT fldTransNo, fldLineType, fldTel FROM tblTransList"));
    switch (iKind) {
    case 0:
        rows.transInfo = readRows(db, QStringLiteral("SELECT fldGroupNo, ") + kStepFields + QStringLiteral(" FROM tblTransInfo"));
        rows.sentakuBellCall = tensouValue(db, TS_SENTAKU_BELL_CALL);
        break;
    case 1:
        // The six leading columns must match the enum kId to kMode, with the step fields starting
        // at kTreeSteps; the tblTree2F query below pairs with k2Tree to k2Steps in the same way.
        rows.tree = readRows(db, QStringLiteral("SELECT fldID, fldTreeNo, fldGroupNo, fldPatternNo, fldStepNo, fldMode, ") + kStepFields
                                     + QStringLiteral(" FROM tblTree ORDER BY rowid"));
        rows.tree2F = readRows(db, QStringLiteral("SELECT fldTreeNo, fldGroupNo, fldStepNo, ") + kStepFields + QStringLiteral(" FROM tblTree2F"));
        rows.treeBellCall = tensouValue(db, TS_TREE_BELL_CALL);
        break;
    case 2:
        rows.direct = itemRows(db, QStringLiteral("tblDirect"));
        break;
    case 4:
        rows.cs = itemRows(db, QStringLiteral("tblCS"));
        rows.firstTransOnly = isFirstTransOnly(db);
        break;
    case 5:
        rows.outou = itemRows(db, QStringLiteral("tblOutou"));
        rows.outouCall = tensouValue(db, TS_OUTOU_CALL);
        rows.connectType = connectType(db);
        break;
    case 7:
        rows.dayStep = readRows(db, QStringLiteral("SELECT fldStepMode FROM tblDayStep"));
        break;
    default:
        break;
    }
    return rows;
}

void gsbGetUsedTransKind(const UsedTransRows &rows, int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed,
                         bool &fGeneralUsed, UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV)
{
    // All results are cleared first, so an unknown kind reports nothing used and marks of an
    // earlier call do not survive.
    fVoiceWarpUsed = fDialInUsed = fHookingUsed = fGeneralUsed = fDBandV = false;
    afUsed.fill(false);
    const LineTypes types(rows.transList);
    switch (iKind) {
    case 0:
        selection(rows, bPatternNo, rows.sentakuBellCall.value_or(0), types, afUsed, fDBandV);
        break;
    case 1:
        treeKind(rows, bPatternNo, rows.treeBellCall.value_or(0), types, afUsed, fDBandV);
        break;
    case 2:
        for (int i = 4; i <= 6; ++i)
            markItem(item(rows.direct, i), afUsed);
        break;
    case 3:
        // Has no rows of its own: every list entry of line type 1 with a telephone number counts
        // as used.
        for (int n = 1; n <= 100; ++n)
            afUsed[size_t(n)] = types.lineType(n) == 1 && !types.tel(n).isEmpty();
        break;
    case 4: {
        // Items 2 and 3 start out unused and are looked up only if the hold queue is not limited
        // to its first destination. A missing setting counts as not limited.
        Item items[3] = {item(rows.cs, 1), {}, {}};
        if (!rows.firstTransOnly.value_or(false)) {
            items[1] = item(rows.cs, 2);
            items[2] = item(rows.cs, 3);
        }
        Slots s{};
        for (int i = 0; i < 3; ++i) {
            markItem(items[i], afUsed);
            s.no[i] = items[i].no;
            // Here each item has its own use flag, which takes the place of the call flags of a
            // step, so the slots are filled by hand and not through stepSlots.
            s.counted[i] = items[i].use && items[i].no != kNone;
        }
        fDBandV = mixed(s, types);
        break;
    }
    case 5: {
        const int call = rows.outouCall.value_or(0);
        const int type = rows.connectType.value_or(0);
        // Number of items that count. Call 1 gives one; call 2 gives three with connect type 2 or
        // 3, otherwise one; any other call value leaves 0 and the loop does not run.
        int last = 0;
        if (call == 1)
            last = 1;
        else if (call == 2)
            last = (type == 2 || type == 3) ? 3 : 1;
        for (int i = 1; i <= last; ++i)
            markItem(item(rows.outou, i), afUsed);
        break;
    }
    case 7:
        // Step modes 64-163 stand for destinations 1-100: 64 - 63 = 1 and 163 - 63 = 100. Other
        // modes name no list entry.
        for (const QVariantList &r : rows.dayStep)
            if (between(r.first(), 64, 163))
                afUsed[size_t(r.first().toInt() - 63)] = true;
        break;
    default:
        break;
    }
    // Destination 0 is reported by this flag alone; the loop starts at 1 and sorts the list
    // entries by line type. An entry of a type other than 0, 1 or 2 stays marked in afUsed but
    // raises no flag.
    fGeneralUsed = afUsed[0];
    for (int n = 1; n <= 100; ++n) {
        if (!afUsed[size_t(n)])
            continue;
        switch (types.lineType(n)) {
        case 1:
            fVoiceWarpUsed = true;
            break;
        case 0:
            fDialInUsed = true;
            break;
        case 2:
            fHookingUsed = true;
            break;
        default:
            break;
        }
    }
}

void gsbGetUsedTransKind(platform::Database &db, int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed,
                         bool &fGeneralUsed, UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV)
{
    gsbGetUsedTransKind(gsbReadUsedTrans(db, iKind), iKind, fVoiceWarpUsed, fDialInUsed, fHookingUsed, fGeneralUsed, afUsed,
                        bPatternNo, fDBandV);
}

void gsbGetUsedTransKind(int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed, bool &fGeneralUsed,
                         UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV)
{
    // Cleared before the database is opened, so a failed open leaves the caller with defined
    // values, all false.
    fVoiceWarpUsed = fDialInUsed = fHookingUsed = fGeneralUsed = fDBandV = false;
    afUsed.fill(false);
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    if (!db)
        return;
    gsbGetUsedTransKind(*db, iKind, fVoiceWarpUsed, fDialInUsed, fHookingUsed, fGeneralUsed, afUsed, bPatternNo, fDBandV);
    gsbCloseDB(db);
}

bool gfnfIsOutouUsable()
{
    ModeUseData mode;
    gsbGetModeUse(mode, true);
    if (!mode.OutouUse)
        return false;
    // With a call value other than 1 or 2 no destination is needed, so the mode is usable without
    // looking at tblOutou.
    const int call = gfniGetTensouValue(TS_OUTOU_CALL);
    if (call != 1 && call != 2)
        return true;
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    if (!db)
        return false;
    // Tests the number, not the use flag. Destination 0 counts as set; a Null number or a missing
    // item 1 does not.
    const bool set = item(itemRows(*db, QStringLiteral("tblOutou")), 1).no != kNone;
    gsbCloseDB(db);
    return set;
}

bool gsbGetModeUse(platform::Database &db, ModeUseData &udtModeUse, bool fIVRGate)
{
    using model::ModeUse;
    // Reset before reading, so all modes read as off when the row is missing.
    udtModeUse = {};
    const auto r = model::readModeUse(db);
    if (!r)
        return false;
    udtModeUse.IVRUse = r->on(ModeUse::IVR);
    if (!fIVRGate || udtModeUse.IVRUse) {
        udtModeUse.SentakuUse = r->on(ModeUse::Sentaku);
        udtModeUse.TreeUse = r->on(ModeUse::Tree);
        udtModeUse.DirectUse = r->on(ModeUse::Direct);
        udtModeUse.MuzyoukenUse = r->on(ModeUse::Muzyouken);
    }
    // These three do not depend on the voice response and are read whatever the gate says.
    udtModeUse.CSUse = r->on(ModeUse::CS);
    udtModeUse.OutouUse = r->on(ModeUse::Outou);
    udtModeUse.TimerUse = r->on(ModeUse::Timer);
    return true;
}

// Gives no sign of failure: a database that cannot be opened looks the same as all modes switched
// off.
void gsbGetModeUse(ModeUseData &udtModeUse, bool fIVRGate)
{
    udtModeUse = {};
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    if (!db)
        return;
    gsbGetModeUse(*db, udtModeUse, fIVRGate);
    gsbCloseDB(db);
}

void gsbGetAllUsedTrans(UsedTransFlags &afUsed)
{
    ModeUseData modes;
    gsbGetModeUse(modes, true);
    afUsed.fill(false);
    // Each kind is computed into its own array and then joined, because gsbGetUsedTransKind clears
    // the array it is given and would wipe the marks of the kinds before. Pattern 0 takes in every
    // group or both trees.
    const auto join = [&afUsed](int kind, int pattern) {
        bool v = false, d = false, h = false, g = false, dv = false;
        UsedTransFlags one{};
        gsbGetUsedTransKind(kind, v, d, h, g, one, pattern, dv);
        for (size_t i = 0; i < afUsed.size(); ++i)
            afUsed[i] = afUsed[i] || one[i];
    };
    if (modes.SentakuUse)
        join(0, 0);
    if (modes.TreeUse)
        join(1, 0);
    if (modes.DirectUse)
        join(2, 0);
    if (modes.CSUse)
        join(4, 0);
    if (modes.OutouUse)
        join(5, 0);
    // Unconditional destinations count only through the annual timer's steps.
    if (modes.MuzyoukenUse && modes.TimerUse)
        join(7, 0);
}
