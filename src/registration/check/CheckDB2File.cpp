/*
 * Checks the registered settings for contradictions and collects findings, each with a level, an
 * area and a code. runConsistencyCheck reads the unit settings first, because the later checks
 * depend on the connect type, digit counts and voice warp state, then runs one check per mode that
 * is on. The selection, tree and unconditional checks record in CheckArrays what is usable, and
 * the timer and manual-mode checks compare against that, so they come last. All share one error
 * text: the first failure is kept and stops further mode checks, while findings made so far stay.
 * The timer check also writes refreshed flags to the database.
 */
#include "registration/check/CheckDB2File.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/DayBookkeeping.h"
#include "platform/Database.h"
#include "registration/check/DestRules.h"

#include <QHash>

namespace registration::check {

namespace {

// An empty destination slot; number() gives it for NULL as well.
constexpr int kNone = 255;

bool flag(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }
int number(const QVariant &v) { return v.isNull() ? kNone : v.toInt(); }

// Rows of a query; a failed query leaves its reason in error (the first one counts).
QVector<QVariantList> rowsOf(platform::Database &db, QString &error, const QString &sql, const QVariantList &params = {})
{
    bool ok = true;
    auto rows = db.query(sql, params, &ok);
    // Falls back to the SQL text because an empty error means success everywhere in these checks,
    // so a failure must leave some text behind.
    if (!ok && error.isEmpty())
        error = db.lastError().isEmpty() ? sql : db.lastError();
    return rows;
}

// The first row, or a missing-row error.
QVariantList firstRow(platform::Database &db, QString &error, const QString &sql, const QVariantList &params = {})
{
    const auto rows = rowsOf(db, error, sql, params);
    if (rows.isEmpty()) {
        if (error.isEmpty())
            error = QStringLiteral("row missing: ") + sql + QLatin1Char(' ')
                + (params.isEmpty() ? QString() : params.first().toString());
        // Six NULL values let callers go on indexing after the error is set: flag() reads them as
        // off and number() as an empty slot.
        return QVariantList{QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    }
    return rows.first();
}

// Every tblTensouSetting item, read once.
class Items {
public:
    // Keeps a reference to error, so the caller's string must outlive the object. If an item
    // number occurs twice, the row with the lowest rowid wins.
    Items(platform::Database &db, QString &error) : m_error(error)
    {
        for (const auto &r : rowsOf(db, error, QStringLiteral("SELECT fldItemNo, fldValue, fldTel FROM tblTensouSetting ORDER BY rowid")))
            if (!m_rows.contains(r.at(0).toInt()))
                m_rows.insert(r.at(0).toInt(), r);
    }
    // A missing item gives 0 and records an error. A finding based on that 0 may still be added,
    // but the check as a whole then reports failure.
    int value(int item) const { return row(item).value(1).toInt(); }
    QString tel(int item) const { return row(item).value(2).toString(); }

private:
    QVariantList row(int item) const
    {
        const auto it = m_rows.constFind(item);
        if (it == m_rows.constEnd()) {
            // Lookups are const, yet they can write the error, since m_error refers to a string
            // outside the object.
            if (m_error.isEmpty())
                m_error = QStringLiteral("tblTensouSetting item %1 missing").arg(item);
            return {};
        }
        return *it;
    }
    QHash<int, QVariantList> m_rows;
    QString &m_error;
};

bool messageUse(platform::Database &db, QString &error, int ch)
{
    // An absent message row is an error as well as not in use; a NULL flag is simply not in use.
    return flag(firstRow(db, error, QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = ?"), {ch}).value(0));
}

// The three slots of a selection entry or tree choice: 2 follows 1->2, 3 follows 2 and 2->3.
SlotGroup stepGroup(const QVariant &n1, const QVariant &n2, const QVariant &n3, const QVariant &c12, const QVariant &c23)
{
    // use[] says which slots would be called, while no[] keeps the stored numbers. For 5, 255, 9
    // with both flags on, only the first slot is in use: the empty second one breaks the chain to
    // the third.
    SlotGroup g;
    g.no[0] = number(n1);
    g.no[1] = number(n2);
    g.no[2] = number(n3);
    g.use[0] = g.no[0] != kNone;
    g.use[1] = flag(c12) && g.no[1] != kNone;
    g.use[2] = g.use[1] && flag(c23) && g.no[2] != kNone;
    return g;
}

bool usedTransMixed(platform::Database &db, int kind, int pattern)
{
    // The used flags and line types are required outputs that go unused here; callers want only
    // whether voice warp is combined with dial-in or general. kind is a TransKindCode: 0
    // selection, 1 tree, 4 hold.
    bool v = false, d = false, h = false, b = false, mixed = false;
    UsedTransFlags used{};
    gsbGetUsedTransKind(db, kind, v, d, h, b, used, pattern, mixed);
    return mixed;
}

// The bell-time call destination of the selection and tree kinds.
void checkBellDest(const TransTable &list, const UnitValues &unit, int t, int area, Findings &out)
{
    const QString prefix = QStringLiteral("ベル中の呼出先");
    // An empty slot is settled first, so 255 is not looked up in the list.
    if (t == kNone) {
        AddErrItem(out, ERRLEVEL_WARNING, area, 5, prefix);
        return;
    }
    const auto e = list.get(t);
    switch (unit.connectType) {
    case 0: case 1: case 4: case 5:
        // Destination 0 is the general one, so its list data does not matter; on these connect
        // types only a dial-in entry is wrong.
        if (t != 0 && e.lineType == 0)
            AddErrItem(out, ERRLEVEL_WARNING, area, 3, prefix);
        break;
    case 2: case 3:
        // Connect types 2 and 3 work the other way round: the general destination is wrong, and a
        // dial-in entry is accepted if its number has exactly the digit count set for the connect
        // type.
        if (t == 0)
            AddErrItem(out, ERRLEVEL_WARNING, area, 3, prefix);
        else if (e.lineType == 0 && e.tel.size() != dialInDigits(unit.connectType, unit.pbDialInDigits, unit.modemDialInDigits))
            AddErrItem(out, ERRLEVEL_WARNING, area, 4, prefix);
        break;
    default:
        break;
    }
}

TransTable loadList(platform::Database &db, QString &error)
{
    TransTable list;
    // Loading writes to a separate string so that a reason recorded earlier is not replaced.
    QString e;
    if (!list.load(db, &e) && error.isEmpty())
        error = e;
    return list;
}

int ruleDigits(const UnitValues &u) { return dialInDigits(u.connectType, u.pbDialInDigits, u.modemDialInDigits); }

} // namespace

void CheckHontaiSetting(platform::Database &db, UnitValues &unit, Findings &out, QString &error)
{
    // Several rows can match a condition; the lowest fldOrder and then the lowest rowid decides,
    // which makes the result repeatable.
    auto setting = [&](const QString &where, const QString &fields = QStringLiteral("fldValue")) {
        return firstRow(db, error, QStringLiteral("SELECT %1 FROM tblSetting WHERE %2 ORDER BY fldOrder, rowid LIMIT 1").arg(fields, where));
    };
    const int vw = setting(QStringLiteral("fldSetNo = 1 AND fldOrder = 1")).value(0).toInt();
    // The rule applies for any nonzero value, but use needs exactly 1. A value of 2 therefore
    // turns on the voice warp line rules without the checks that ask for voiceWarpUse.
    unit.voiceWarpRule = vw != 0;
    unit.voiceWarpUse = vw == 1;
    if (unit.voiceWarpUse && setting(QStringLiteral("fldSetNo = 3 AND fldOrder = 1"), QStringLiteral("fldData")).value(0).toString().isEmpty())
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_HONTAI, 5, QStringLiteral("ボイスワープの無応答時転送先"));
    // This and the next values are inputs to every later check, which is why this function has to
    // run before them.
    unit.connectType = setting(QStringLiteral("fldOrder = 300")).value(0).toInt();
    unit.pbDialInDigits = setting(QStringLiteral("fldOrder = 330")).value(0).toInt();
    unit.modemDialInDigits = setting(QStringLiteral("fldOrder = 331")).value(0).toInt();
    unit.manualMode = setting(QStringLiteral("fldOrder = 570")).value(0).toInt();
    const auto wait = setting(QStringLiteral("fldOrder = 540"), QStringLiteral("fldTEL1, fldTEL2, fldTEL3, fldCall1To2, fldCall2To3"));
    const QString tel[3] = {wait.value(0).toString(), wait.value(1).toString(), wait.value(2).toString()};
    const bool use1 = !tel[0].isEmpty();
    // The same chain as in stepGroup: the second number needs its call flag, and the third needs
    // the second to be in use plus its own flag.
    const bool use2 = flag(wait.value(3)) && !tel[1].isEmpty();
    const bool use3 = use2 && flag(wait.value(4)) && !tel[2].isEmpty();
    const int ct = unit.connectType;
    // Only connect types 2 and 3 use the dial-in numbers called while waiting, so the numbers are
    // ignored on other types.
    if (ct == 2 || ct == 3) {
        const QString prefix = QStringLiteral("待機時ダイヤルイン呼出先");
        // Without a first number the duplicate test is skipped. Otherwise each pair is compared
        // only where the later number is in use, so a leftover number behind a cleared flag causes
        // no finding.
        if (!use1)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_HONTAI, 5, prefix);
        else if ((use2 && tel[1] == tel[0]) || (use3 && tel[2] == tel[0]) || (use2 && use3 && tel[1] == tel[2]))
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_HONTAI, 8, prefix);
        const int digits = ct == 2 ? unit.pbDialInDigits : unit.modemDialInDigits;
        const bool inUse[3] = {use1, use2, use3};
        bool wrong = false;
        // Collected over all three numbers, so several wrong lengths still give a single finding.
        // With digits at 4, a used number 123 is wrong.
        for (int i = 0; i < 3; ++i)
            wrong = wrong || (inUse[i] && !tel[i].isEmpty() && tel[i].size() != digits);
        if (wrong)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_HONTAI, 4, prefix);
    }
    if (ct == 1 || ct == 3 || ct == 5) {
        const auto lineUse = rowsOf(db, error, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 560 ORDER BY fldLineNo"));
        const auto lineConnect = rowsOf(db, error, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 30 ORDER BY fldLineNo"));
        // The loop below indexes 24 rows in each list with at(), which requires the index to
        // exist; too few rows must end the check here.
        if (lineUse.size() < 24 || lineConnect.size() < 24) {
            if (error.isEmpty())
                error = QStringLiteral("tblSetting: fewer than 24 line rows");
            return;
        }
        for (int line = 1; line <= 24; ++line)
            if (lineUse.at(line - 1).value(0).toInt() == 1 && lineConnect.at(line - 1).value(0).toInt() == 1)
                AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_HONTAI, 15, QStringLiteral("回線") + QString::number(line));
    }
}

// Reads the switches with the IVR gate on, so a transfer mode counts as off while fldIVRUse is
// off. After a failure all switches stay false and error is set, which keeps the mode checks from
// running.
ModeUseData ReadModeUse(platform::Database &db, QString &error)
{
    ModeUseData m;
    if (!gsbGetModeUse(db, m, true) && error.isEmpty())
        error = QStringLiteral("tblModeUse row missing");
    return m;
}

// Examines the 20 selection patterns and records each one's name and whether it is in use for the
// timer and manual-mode checks. Faults are gathered over a pattern's ten steps and reported once
// per pattern.
void CheckSentaku(platform::Database &db, const UnitValues &unit, CheckArrays &arrays, Findings &out, QString &error)
{
    const Items items(db, error);
    const bool ch214 = messageUse(db, error, 214);
    const TransTable list = loadList(db, error);
    // The length every registered selection number must have.
    const int selectDigits = items.value(105);
    const bool bellCall = items.value(102) == 1;
    if (unit.voiceWarpUse && items.value(101) > 5)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_SENTAKU, 0);
    if (items.value(108) == 0)
        AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_SENTAKU, 9);
    const auto rows = rowsOf(db, error,
                             QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldUse, fldSelectNo "
                                            "FROM tblTransInfo ORDER BY fldGroupNo, fldStepNo"));
    // Rows are addressed by position: 20 patterns of 10 steps make 200, and the bell-time row
    // comes after them as number 201. It is required only when the bell call is on.
    if (rows.size() < (bellCall ? 201 : 200)) {
        if (error.isEmpty())
            error = QStringLiteral("tblTransInfo: fewer rows than the 20 patterns hold");
        return;
    }
    QHash<int, QString> names;
    // For a repeated group number the first row by rowid supplies the name.
    for (const auto &r : rowsOf(db, error, QStringLiteral("SELECT fldGroupNo, fldGroupName FROM tblAnsTrans ORDER BY rowid")))
        if (!names.contains(r.at(0).toInt()))
            names.insert(r.at(0).toInt(), r.at(1).toString());
    SlotErrors errors{};
    bool anyUsed = false;
    for (int n = 1; n <= 20; ++n) {
        const bool mixed = usedTransMixed(db, 0, n);
        bool selectFault = false, lineFault = false, digitFault = false;
        for (int s = 0; s < 10; ++s) {
            // Relies on the ORDER BY and on ten rows per pattern: pattern 3 with s = 4 is index 2
            // * 10 + 4 = 24.
            const auto &r = rows.at((n - 1) * 10 + s);
            const SlotGroup g = stepGroup(r.at(0), r.at(1), r.at(2), r.at(3), r.at(4));
            // A step without a first destination is left out of the line and digit checks, even if
            // its later slots hold numbers.
            if (g.no[0] != kNone) {
                // The call stands left of the || so that every step is examined, also after a
                // fault has been found. The digit check below follows the same order.
                lineFault = gfnfCheckTransLineType(list, g, errors, unit.voiceWarpRule, unit.connectType) || lineFault;
                digitFault = gfnfCheckTransTelDigits(list, g, errors, false, unit.connectType, ruleDigits(unit)) || digitFault;
            }
            // One step in use is enough for the whole pattern to count as used, with or without a
            // destination.
            arrays.afSentakuUsed[size_t(n - 1)] = arrays.afSentakuUsed[size_t(n - 1)] || flag(r.at(5));
            const QString selectNo = r.at(6).toString();
            // An empty selection number means none was entered and is no fault; only a wrong
            // length is. With five digits set, 1234 is reported.
            if (!selectNo.isEmpty() && selectNo.size() != selectDigits)
                selectFault = true;
        }
        if (!names.contains(n) && error.isEmpty())
            error = QStringLiteral("tblAnsTrans pattern %1 missing").arg(n);
        const QString p = QStringLiteral("選択転送") + QString::number(n);
        const QString q = p + QStringLiteral("の転送先");
        if (selectFault)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_SENTAKU, 16, p);
        if (lineFault)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_SENTAKU, 3, q);
        if (digitFault)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_SENTAKU, 4, q);
        // Needs all four: a used pattern, message 214 in use, item 111 at 2, and no step that
        // combines voice warp with dial-in or general.
        if (arrays.afSentakuUsed[size_t(n - 1)] && ch214 && items.value(111) == 2 && !mixed)
            AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_SENTAKU, 2, p);
        arrays.asSentakuName[size_t(n - 1)] = names.value(n);
        anyUsed = anyUsed || arrays.afSentakuUsed[size_t(n - 1)];
    }
    if (!anyUsed)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_SENTAKU, 6);
    // Index 200 exists here because the size test above asked for 201 rows when bellCall is set.
    if (bellCall)
        checkBellDest(list, unit, number(rows.at(200).at(0)), ERRAREA_SENTAKU, out);
}

// Reads both trees into hashes first and judges them afterwards, box by box. The use flag of each
// tree is built up from its boxes and its time-out row, so the findings that depend on it come at
// the end.
void CheckTree(platform::Database &db, const UnitValues &unit, CheckArrays &arrays, Findings &out, QString &error)
{
    const Items items(db, error);
    const bool ch214 = messageUse(db, error, 214);
    const TransTable list = loadList(db, error);
    const auto names = rowsOf(db, error, QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldGroupNo = 0 ORDER BY fldTreeNo, rowid"));
    // Names go by position in tree order; if there are fewer than two header rows, the remaining
    // name keeps its initial value.
    for (int t = 0; t < 2 && t < names.size(); ++t)
        arrays.asTreeName[size_t(t)] = names.at(t).at(0).toString();
    if (unit.voiceWarpUse && items.value(301) > 5)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_TREE, 0);
    if (items.value(310) == 0)
        AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_TREE, 9);

    // Box modes and choices by key; the fixed row set means every box and choice row exists.
    const auto key = [](int tree, int g, int p, int step) { return ((tree * 16 + g) * 16 + p) * 16 + step; };
    // The key gives each part four bits, so each must stay below 16. Tree 1, group 2, pattern 3,
    // step 4 gives ((1 * 16 + 2) * 16 + 3) * 16 + 4 = 4660, which is 0x1234.
    QHash<int, int> modes;                 // key(t, g, p, 0) of first- (p 0) and second-level boxes
    QHash<int, QVariantList> choices;      // key(t, g, p, step) of second-level choices, p 0 for tblTree2F
    QVector<QVariantList> special;         // bell-time row, time-out of tree 1, of tree 2
    const QString fields = QStringLiteral("fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldUse");
    for (const auto &r : rowsOf(db, error, QStringLiteral("SELECT fldTreeNo, fldGroupNo, fldPatternNo, fldStepNo, fldMode, ") + fields
                                               + QStringLiteral(" FROM tblTree ORDER BY fldTreeNo, fldGroupNo, fldPatternNo, fldStepNo"))) {
        if (r.at(2).isNull())
            continue; // the tree's header
        const int tree = r.at(0).toInt(), g = r.at(1).toInt(), p = r.at(2).toInt(), step = r.at(3).toInt(), mode = r.at(4).toInt();
        // toInt() turns a NULL mode into 0, so both forms land here. These rows are read back by
        // index later, which makes the ORDER BY part of their meaning.
        if (p == 0 && mode == 0) {
            // Drops the five key columns, so that in every stored row 0 to 2 are the destinations,
            // 3 and 4 the call flags and 5 the use flag. The tblTree2F rows drop three for the
            // same layout.
            special.append(r.mid(5));
        } else if (step == 0 && mode != 0 && g >= 1 && g <= 9 && p <= 9) {
            modes.insert(key(tree, g, p, 0), mode);
        } else if (step >= 1 && step <= 9 && p >= 1) {
            choices.insert(key(tree, g, p, step), r.mid(5));
        }
    }
    for (const auto &r : rowsOf(db, error, QStringLiteral("SELECT fldTreeNo, fldGroupNo, fldStepNo, ") + fields
                                               + QStringLiteral(" FROM tblTree2F ORDER BY fldTreeNo, fldGroupNo, fldStepNo")))
        choices.insert(key(r.at(0).toInt(), r.at(1).toInt(), 0, r.at(2).toInt()), r.mid(3));
    // With a failed query the hashes may be incomplete, and absent rows would then show up as
    // findings about the settings.
    if (!error.isEmpty())
        return;

    SlotErrors errors{};
    bool mixed[2] = {false, false};
    const int digits = ruleDigits(unit);
    for (int t = 1; t <= 2; ++t) {
        mixed[t - 1] = usedTransMixed(db, 1, t);
        // A reference into the arrays: any box of this tree can set the flag, and nothing in the
        // loop clears it.
        auto &used = arrays.afTreeUsed[size_t(t - 1)];
        // One box: its choices (a direct box only its first), then its three findings.
        auto examineBox = [&](int g, int p, int mode) {
            bool boxUsed = false, lineFault = false, digitFault = false;
            for (int k = 1; k <= 9; ++k) {
                // Mode 3 is the direct box: its choices 2 to 9 may exist in the table but must not
                // influence the result.
                if (k >= 2 && mode == 3)
                    continue;
                const auto r = choices.value(key(t, g, p, k));
                // QHash::value returns an empty list for an unknown key, so this detects a missing
                // row; the skip keeps at() below within range.
                if (r.isEmpty()) {
                    if (error.isEmpty())
                        error = QStringLiteral("tree %1 choice %2-%3-%4 missing").arg(t).arg(g).arg(p).arg(k);
                    continue;
                }
                // The use flag counts even when the choice has no destination; the destination
                // rules below are judged separately.
                if (flag(r.at(5))) {
                    boxUsed = true;
                    used = true;
                }
                const SlotGroup grp = stepGroup(r.at(0), r.at(1), r.at(2), r.at(3), r.at(4));
                if (grp.no[0] != kNone) {
                    lineFault = gfnfCheckTransLineType(list, grp, errors, unit.voiceWarpRule, unit.connectType) || lineFault;
                    digitFault = gfnfCheckTransTelDigits(list, grp, errors, false, unit.connectType, digits) || digitFault;
                }
            }
            QString prefix = QStringLiteral("ツリー転送%1 ﾀﾞｲﾔﾙ%2").arg(t).arg(g);
            // Names the second dial step only for a second-level box; p is 0 for a first-level
            // one.
            if (p != 0)
                prefix += QStringLiteral("→ﾀﾞｲﾔﾙ%1").arg(p);
            if (lineFault)
                AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_TREE, 3, prefix + QStringLiteral("の転送先"));
            if (digitFault)
                AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_TREE, 4, prefix + QStringLiteral("の転送先"));
            if (!boxUsed)
                AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_TREE, 17, prefix);
        };
        for (int g = 1; g <= 9; ++g) {
            // 255 stands for a box without a stored mode and matches no branch. Modes 1 and 3 have
            // choices to examine, and 4 opens nine second-level boxes.
            const int m = modes.value(key(t, g, 0, 0), 255);
            if (m == 1 || m == 3) {
                examineBox(g, 0, m);
            } else if (m == 4) {
                for (int p = 1; p <= 9; ++p) {
                    const int m2 = modes.value(key(t, g, p, 0), 255);
                    // Mode 2 makes the tree count as used although it has no choices to check; the
                    // first level treats it the same way below.
                    if (m2 == 1 || m2 == 3)
                        examineBox(g, p, m2);
                    else if (m2 == 2)
                        used = true;
                }
            } else if (m == 2) {
                used = true;
            }
        }
    }
    // Indexes 0 to 2 are read below: the bell-time row and one time-out row for each tree.
    if (special.size() < 3) {
        if (error.isEmpty())
            error = QStringLiteral("tblTree: bell-time or time-out rows missing");
        return;
    }
    if (items.value(302) == 1)
        checkBellDest(list, unit, number(special.at(0).at(0)), ERRAREA_TREE, out);
    for (int t = 1; t <= 2; ++t) {
        const auto &r = special.at(t);
        // A time-out row in use makes its tree used even if no box is, so this must happen before
        // the two tests on afTreeUsed further down.
        arrays.afTreeUsed[size_t(t - 1)] = arrays.afTreeUsed[size_t(t - 1)] || flag(r.at(5));
        const SlotGroup grp = stepGroup(r.at(0), r.at(1), r.at(2), r.at(3), r.at(4));
        const QString prefix = QStringLiteral("ツリー転送%1の未選択転送先").arg(t);
        if (gfnfCheckTransLineType(list, grp, errors, unit.voiceWarpRule, unit.connectType))
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_TREE, 3, prefix);
        if (gfnfCheckTransTelDigits(list, grp, errors, false, unit.connectType, digits))
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_TREE, 4, prefix);
    }
    if (!arrays.afTreeUsed[0] && !arrays.afTreeUsed[1])
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_TREE, 6);
    // The same caution as for selection patterns, given per tree: in use, message 214 in use, item
    // 313 at 2 and no mixed row.
    for (int t = 1; t <= 2; ++t)
        if (arrays.afTreeUsed[size_t(t - 1)] && !mixed[t - 1] && ch214 && items.value(313) == 2)
            AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_TREE, 2, QStringLiteral("ツリー転送") + QString::number(t));
}

namespace {

// Items k, k+1, k+2 of tblDirect / tblCS / tblOutou: the first to third destinations.
SlotGroup itemGroup(platform::Database &db, QString &error, const QString &table, int first)
{
    // Here every item carries its own use flag, so a later slot can be in use without the earlier
    // ones, unlike in stepGroup. A missing row sets the error and leaves an empty, unused slot.
    SlotGroup g;
    for (int i = 0; i < 3; ++i) {
        const auto r = firstRow(db, error, QStringLiteral("SELECT fldTransNo, fldTransUse FROM %1 WHERE fldItemNo = ?").arg(table), {first + i});
        g.no[i] = number(r.value(0));
        g.use[i] = flag(r.value(1));
    }
    return g;
}

} // namespace

// Checks direct transfer on items 4 to 6 of tblDirect, the same items that gsbGetUsedTransKind
// counts for this kind. It leaves nothing behind for later checks, because direct transfer has no
// patterns to record.
void CheckDirect(platform::Database &db, const UnitValues &unit, Findings &out, QString &error)
{
    const Items items(db, error);
    const TransTable list = loadList(db, error);
    if (unit.voiceWarpUse && items.value(201) > 5)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_DIRECT, 0);
    if (unit.connectType == 0 || unit.connectType == 1)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_DIRECT, 18);
    if (items.value(208) == 0)
        AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_DIRECT, 9);
    const SlotGroup g = itemGroup(db, error, QStringLiteral("tblDirect"), 4);
    SlotErrors errors{};
    if (gfnfCheckTransLineType(list, g, errors, unit.voiceWarpRule, unit.connectType))
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_DIRECT, 3, QStringLiteral("転送先"));
    if (gfnfCheckTransTelDigits(list, g, errors, false, unit.connectType, ruleDigits(unit)))
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_DIRECT, 4, QStringLiteral("未選択転送先"));
    // The fixed number in item 205 and the digit count in item 204 together have to fill the modem
    // dial-in length: a six-character number with a count of 4 fits a length of 10.
    if (unit.connectType == 3 && items.tel(205).size() + items.value(204) != unit.modemDialInDigits)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_DIRECT, 19);
}

// Records which list entries can be targets of unconditional transfer: voice warp entries with a
// phone number. Entry n is stored at index n - 1, and the timer and manual-mode checks read it
// there.
void CheckMuzyouken(platform::Database &db, const UnitValues &unit, CheckArrays &arrays, Findings &out, QString &error)
{
    if (!unit.voiceWarpUse)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_MUZYOUKEN, 20);
    const TransTable list = loadList(db, error);
    bool any = false;
    for (int n = 1; n <= 100; ++n) {
        const auto e = list.get(n);
        if (!e.tel.isEmpty() && e.lineType == 1) {
            arrays.afVWDest[size_t(n - 1)] = true;
            arrays.asVWDestName[size_t(n - 1)] = e.name;
            any = true;
        }
    }
    if (!any)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_MUZYOUKEN, 21);
}

// Checks the hold mode. Slots that the connect type cannot call are switched off first, so the
// line and digit rules see only destinations that matter.
void CheckCS(platform::Database &db, const UnitValues &unit, Findings &out, QString &error)
{
    const Items items(db, error);
    const bool ch238 = messageUse(db, error, 238);
    const TransTable list = loadList(db, error);
    if (items.value(408) == 0)
        AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_CS, 9);
    const bool mixed = usedTransMixed(db, 4, 0);
    SlotGroup g = itemGroup(db, error, QStringLiteral("tblCS"), 1);
    const int first = g.no[0];
    // Only a real list number has a line type. The general destination 0 and the empty value 255
    // give -1, which matches none of the type tests below.
    const int firstType = first >= 1 && first <= 254 ? list.get(first).lineType : -1;
    // The second and third destinations count only on connect types 2 and 3 or under the voice
    // warp rule. Their numbers stay in no[], where the test for a completely empty group still
    // sees them.
    if (unit.connectType != 2 && unit.connectType != 3 && !unit.voiceWarpRule)
        g.use[1] = g.use[2] = false;
    const QString prefix = QStringLiteral("呼出先");
    // With item 413 at 1 only the conflict with voice warp is looked at; the checks on items 403,
    // 407, 411 and 412 apply to the other setting alone.
    if (items.value(413) == 1) {
        if (unit.voiceWarpRule)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_CS, 25);
    } else {
        if (unit.voiceWarpUse && items.value(403) > 5)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_CS, 0);
        if ((unit.connectType == 2 || unit.connectType == 3) && items.value(407) == 0)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_CS, 23);
        // Together with the test for code 27 below this covers message 238 both ways: here it is
        // not in use, there it is.
        if (!ch238 && items.value(411) == 0 && items.value(412) == 2)
            AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_CS, 26);
        if (firstType == 1 || firstType == 2)
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_CS, 22);
        if (ch238 && items.value(411) == 65535 && !mixed)
            AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_CS, 27);
    }
    SlotErrors errors{};
    if (gfnfCheckTransLineType(list, g, errors, unit.voiceWarpRule, unit.connectType, true))
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_CS, 3, prefix);
    if (gfnfCheckTransTelDigits(list, g, errors, false, unit.connectType, ruleDigits(unit)))
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_CS, 4, prefix);
    // Looks at the stored numbers, not the use flags: one number in any slot is enough to avoid
    // this finding.
    if (g.no[0] == kNone && g.no[1] == kNone && g.no[2] == kNone)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_CS, 5, prefix);
    if (CheckSameTrans(g))
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_CS, 7);
}

// Checks the answer-only mode. Item 2 decides how much applies: only values 1 and 2 call a
// destination, so for others the function ends before reading the list.
void CheckOutou(platform::Database &db, const UnitValues &unit, Findings &out, QString &error)
{
    const Items items(db, error);
    const int call = items.value(2);
    if (unit.voiceWarpUse && items.value(1) > 5)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_OUTOU, 0);
    // Skipped when item 2 is 0.
    if (items.value(3) == 0 && call != 0)
        AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_OUTOU, 9);
    if (call != 1 && call != 2)
        return;
    const TransTable list = loadList(db, error);
    const SlotGroup g = itemGroup(db, error, QStringLiteral("tblOutou"), 1);
    const QString prefix = QStringLiteral("呼出先");
    if (g.no[0] == kNone && g.no[1] == kNone && g.no[2] == kNone)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_OUTOU, 5, prefix);
    if (CheckSameTrans(g))
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_OUTOU, 7);
    // True if a slot in use has the given line type. Empty and unused slots are passed over.
    auto anyOfType = [&](int type) {
        for (int i = 0; i < 3; ++i) {
            if (g.no[i] == kNone || !g.use[i])
                continue;
            // Destination 0 is the general one and is given type 4 directly instead of a list
            // lookup.
            const int t = g.no[i] == 0 ? 4 : list.get(g.no[i]).lineType;
            if (t == type)
                return true;
        }
        return false;
    };
    // The allowed types depend on the connection: 0, 1, 4 and 5 cannot take dial-in destinations,
    // while 2 and 3 cannot take general ones and also need matching number lengths.
    switch (unit.connectType) {
    case 0: case 1: case 4: case 5:
        if (anyOfType(0))
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_OUTOU, 3, prefix);
        break;
    case 2: case 3: {
        if (anyOfType(4))
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_OUTOU, 3, prefix);
        SlotErrors errors{};
        if (gfnfCheckTransTelDigits(list, g, errors, call == 1, unit.connectType, ruleDigits(unit)))
            AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_OUTOU, 4, prefix);
        break;
    }
    default:
        break;
    }
}

void CheckYearTimerAfterFlagRefresh(platform::Database &db, const ModeUseData &use, const CheckArrays &arrays, Findings &out,
                                    QString &error)
{
    // The refreshed flags stay in the data whatever the check finds.
    if (!db.beginTransaction()) {
        error = db.lastError();
        return;
    }
    // The three updates form one unit: if any fails, all are rolled back and the check ends, since
    // the flags read below would not match the schedule.
    if (!gsbUpdatePatternUse(db) || !gsbUpdatePatternFlags(db) || !gsbApplyHolidayUse(db)) {
        error = db.lastError();
        // The error text is taken before the rollback, which is a database call of its own.
        db.rollback();
        return;
    }
    if (!db.commit()) {
        error = db.lastError();
        return;
    }
    // Index is the pattern number 0 to 30; the range test on the rows keeps other numbers out of
    // the array.
    bool patternUse[31] = {};
    for (const auto &r : rowsOf(db, error, QStringLiteral("SELECT fldNo, fldUse FROM tblDayPattern ORDER BY fldNo")))
        if (r.at(0).toInt() >= 0 && r.at(0).toInt() <= 30)
            patternUse[r.at(0).toInt()] = flag(r.at(1));
    bool modeUsed[255] = {};
    bool weekdayHasStep[8] = {};
    bool holidayHasStep = false;
    bool kindSentaku = false, kindTree = false, kindMuzyouken = false, kindOutou = false;
    for (const auto &r : rowsOf(db, error, QStringLiteral("SELECT fldPatternNo, fldStepMode FROM tblDayStep ORDER BY rowid"))) {
        const int pattern = r.at(0).toInt();
        const int mode = r.at(1).toInt();
        // Patterns below 8 always count, 8 to 30 only while in use, and higher ones always. The
        // order of the tests matters: patternUse is indexed only once the number is known to be 8
        // to 30.
        const bool counted = pattern < 8 || pattern > 30 || patternUse[pattern];
        // ACTMODE_NONE (255) is no operation mode: it counts for nothing.
        if (counted && mode >= 0 && mode <= 254) {
            // The mode ranges are 1 to 20 selection, 32 direct, 48 and 49 tree, 64 to 163
            // unconditional, 176 hold and 192 to 201 answer-only.
            modeUsed[mode] = true;
            kindSentaku = kindSentaku || (mode >= 1 && mode <= 20);
            kindTree = kindTree || mode == 48 || mode == 49;
            kindMuzyouken = kindMuzyouken || (mode >= 64 && mode <= 163);
            kindOutou = kindOutou || (mode >= 192 && mode <= 201);
        }
        // Set by any step, even one with mode 255: the question here is whether the day has a
        // schedule, not what it does.
        if (pattern >= 1 && pattern <= 7)
            weekdayHasStep[pattern] = true;
        if (pattern == 8)
            holidayHasStep = true;
    }
    auto warn = [&out](int code, const QString &prefix) { AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_TIMER, code, prefix); };
    // Code 28 means that a kind is scheduled although its mode is off. The per-pattern tests run
    // only when the mode is on, so one kind does not get both findings.
    if (kindSentaku && !use.SentakuUse)
        warn(28, QStringLiteral("選択転送"));
    if (use.SentakuUse)
        for (int n = 1; n <= 20; ++n)
            if (modeUsed[n] && !arrays.afSentakuUsed[size_t(n - 1)])
                warn(29, QStringLiteral("選択転送") + QString::number(n));
    if (modeUsed[32] && !use.DirectUse)
        warn(28, QStringLiteral("ダイレクト転送"));
    if (kindTree && !use.TreeUse)
        warn(28, QStringLiteral("ツリー転送"));
    // Modes 48 and 49 are trees 1 and 2, hence 47 + t for the mode and t - 1 for the array.
    if (use.TreeUse)
        for (int t = 1; t <= 2; ++t)
            if (modeUsed[47 + t] && !arrays.afTreeUsed[size_t(t - 1)])
                warn(29, QStringLiteral("ツリー転送") + QString::number(t));
    if (kindMuzyouken && !use.MuzyoukenUse)
        warn(28, QStringLiteral("無条件転送"));
    // Mode 63 + n belongs to list entry n: mode 64 is entry 1, stored at index 0 by
    // CheckMuzyouken.
    if (use.MuzyoukenUse)
        for (int n = 1; n <= 100; ++n)
            if (modeUsed[63 + n] && !arrays.afVWDest[size_t(n - 1)])
                warn(30, QStringLiteral("無条件転送") + QString::number(n));
    if (modeUsed[176] && !use.CSUse)
        warn(28, QStringLiteral("お待たせ"));
    if (kindOutou && !use.OutouUse)
        warn(28, QStringLiteral("応答専用"));
    static const char *const kDays[] = {"日", "月", "火", "水", "木", "金", "土"};
    // Weekday patterns run from 1 for Sunday to 7 for Saturday, so the name is at d - 1.
    for (int d = 1; d <= 7; ++d)
        if (!weekdayHasStep[d])
            AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_TIMER, 31, QString::fromUtf8(kDays[d - 1]) + QStringLiteral("曜日スケジュール"));
    // The row with fldDay 0 holds the pattern used on holidays. Only when it names pattern 8, the
    // holiday schedule, is a schedule without steps worth a caution.
    const auto holiday = firstRow(db, error, QStringLiteral("SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0"));
    if (holiday.value(0).toInt() == 8 && !holidayHasStep)
        AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_TIMER, 31, QStringLiteral("祝日スケジュール"));
    // The fldDay 0 row is in the count too, so a count of 1 means that no holiday is registered.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu")).toInt() <= 1)
        AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_TIMER, 32);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblYear WHERE fldMonth <> 0")).toInt() == 0)
        AddErrItem(out, ERRLEVEL_CAUTION, ERRAREA_TIMER, 33);
}

// Tests the manually chosen mode c with the same ranges as the schedule: code 11 if its kind is
// off, code 12 if the kind is on but that pattern, tree or entry is not usable. A value outside
// the ranges gives no finding. The arrays must have been filled by the earlier checks.
void CheckManualMode(int c, const ModeUseData &use, const CheckArrays &arrays, Findings &out)
{
    auto warn = [&out](int area, int code) { AddErrItem(out, ERRLEVEL_WARNING, area, code); };
    if (c >= 1 && c <= 20) {
        if (!use.SentakuUse)
            warn(ERRAREA_SENTAKU, 11);
        else if (!arrays.afSentakuUsed[size_t(c - 1)])
            warn(ERRAREA_SENTAKU, 12);
    } else if (c == 32) {
        if (!use.DirectUse)
            warn(ERRAREA_DIRECT, 11);
    } else if (c == 48 || c == 49) {
        if (!use.TreeUse)
            warn(ERRAREA_TREE, 11);
        else if (!arrays.afTreeUsed[size_t(c - 48)])
            warn(ERRAREA_TREE, 12);
    } else if (c >= 64 && c <= 163) {
        if (!use.MuzyoukenUse)
            warn(ERRAREA_MUZYOUKEN, 11);
        else if (!arrays.afVWDest[size_t(c - 64)])
            warn(ERRAREA_MUZYOUKEN, 12);
    } else if (c == 176) {
        if (!use.CSUse)
            warn(ERRAREA_CS, 11);
    } else if (c >= 192 && c <= 201) {
        if (!use.OutouUse)
            warn(ERRAREA_OUTOU, 11);
    }
}

CheckResult runConsistencyCheck(platform::Database &db)
{
    CheckResult result;
    QString &error = result.error;
    Findings &out = result.findings;
    CheckArrays arrays;
    UnitValues unit;
    CheckHontaiSetting(db, unit, out, error);
    const ModeUseData use = ReadModeUse(db, error);
    // The timer is left out on purpose of the test: it only switches between the other modes and
    // does not handle a call itself.
    if (!use.SentakuUse && !use.TreeUse && !use.DirectUse && !use.MuzyoukenUse && !use.CSUse && !use.OutouUse)
        AddErrItem(out, ERRLEVEL_WARNING, ERRAREA_MODE, 10);
    // Each mode check runs only while no error is recorded, so after the first failure the rest
    // are skipped and its reason reaches the caller.
    if (error.isEmpty() && use.SentakuUse)
        CheckSentaku(db, unit, arrays, out, error);
    if (error.isEmpty() && use.TreeUse)
        CheckTree(db, unit, arrays, out, error);
    if (error.isEmpty() && use.DirectUse)
        CheckDirect(db, unit, out, error);
    if (error.isEmpty() && use.MuzyoukenUse)
        CheckMuzyouken(db, unit, arrays, out, error);
    if (error.isEmpty() && use.CSUse)
        CheckCS(db, unit, out, error);
    if (error.isEmpty() && use.OutouUse)
        CheckOutou(db, unit, out, error);
    // Has to follow the selection, tree and unconditional checks, whose array entries it reads.
    if (error.isEmpty() && use.TimerUse)
        CheckYearTimerAfterFlagRefresh(db, use, arrays, out, error);
    CheckManualMode(unit.manualMode, use, arrays, out);
    // ok tells only that the data could be read and refreshed; a result with warnings still has ok
    // set.
    result.ok = error.isEmpty();
    return result;
}

CheckResult runConsistencyCheck()
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    // Without a connection there is nothing to examine, so the result carries no findings, only
    // the failure.
    if (!db) {
        CheckResult r;
        r.ok = false;
        r.error = QStringLiteral("Work.dat");
        return r;
    }
    CheckResult r = runConsistencyCheck(*db);
    gsbCloseDB(db);
    return r;
}

} // namespace registration::check
