#include "registration/mdlUsedTrans.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlReaders.h"
#include "editors/TensouItemNo.h"
#include "platform/Database.h"
#include "registration/RegistReaders.h"

#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcUsedTrans, "rud.registration.usedtrans")

namespace {

constexpr int kNone = 255;

bool flag(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }

int number(const QVariant &v) { return v.isNull() ? kNone : v.toInt(); }

// Line types of the destination list, as TransGet gives them: a number without entry reads as 0.
class LineTypes {
public:
    explicit LineTypes(platform::Database &db)
    {
        for (const auto &r : db.query(QStringLiteral("SELECT fldTransNo, fldLineType, fldTel FROM tblTransList")))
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

struct Slots {
    int no[3];
    bool counted[3];
};

// The three-slot rule of a selection entry or tree choice.
Slots stepSlots(const QVariantList &r)
{
    Slots s{{number(r.at(0)), number(r.at(1)), number(r.at(2))}, {}};
    const bool call12 = flag(r.at(3));
    const bool call23 = flag(r.at(4));
    s.counted[0] = s.no[0] != kNone;
    s.counted[1] = s.no[1] != kNone && call12;
    s.counted[2] = s.no[2] != kNone && call12 && call23;
    return s;
}

void mark(const Slots &s, UsedTransFlags &used)
{
    for (int i = 0; i < 3; ++i)
        if (s.counted[i] && s.no[i] >= 0 && s.no[i] <= 100)
            used[size_t(s.no[i])] = true;
}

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

const QString kStepFields = QStringLiteral("fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3");

void countRows(platform::Database &db, const QString &sql, const QVariantList &params, const LineTypes &types, UsedTransFlags &used,
               bool *dbandv)
{
    bool ok = false;
    const auto rows = db.query(sql, params, &ok);
    if (!ok)
        qCWarning(lcUsedTrans) << "not readable:" << sql << db.lastError();
    for (const auto &r : rows) {
        const Slots s = stepSlots(r);
        mark(s, used);
        if (dbandv && !*dbandv)
            *dbandv = mixed(s, types);
    }
}

void selection(platform::Database &db, int pattern, int bellCall, const LineTypes &types, UsedTransFlags &used, bool &dbandv)
{
    QString where;
    QVariantList params;
    if (pattern >= 1 && pattern <= 21) {
        where = QStringLiteral(" WHERE fldGroupNo = ?");
        params << pattern;
    } else if (pattern == 22) {
        where = QStringLiteral(" WHERE fldGroupNo <> 21");
    }
    // The bell-time group counts only while the bell-time call is set.
    if (bellCall == 0)
        where += where.isEmpty() ? QStringLiteral(" WHERE fldGroupNo <> 21") : QStringLiteral(" AND fldGroupNo <> 21");
    countRows(db, QStringLiteral("SELECT ") + kStepFields + QStringLiteral(" FROM tblTransInfo") + where, params, types, used, &dbandv);
}

int boxMode(platform::Database &db, int tree, int g, int p)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ?"
                                                " AND fldStepNo = 0 AND fldMode <> 0 ORDER BY fldID LIMIT 1"),
                                 {tree, g, p});
    return v.isNull() ? kNone : v.toInt();
}

void treeChoices(platform::Database &db, int tree, const LineTypes &types, UsedTransFlags &used, bool &dbandv)
{
    for (int g = 1; g <= 9; ++g) {
        const int mode = boxMode(db, tree, g, 0);
        if (mode == 1 || mode == 3) {
            countRows(db,
                      QStringLiteral("SELECT ") + kStepFields
                          + QStringLiteral(" FROM tblTree2F WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo BETWEEN 1 AND ?"),
                      {tree, g, mode == 3 ? 1 : 9}, types, used, &dbandv);
        } else if (mode == 4) {
            for (int p = 1; p <= 9; ++p) {
                const int sub = boxMode(db, tree, g, p);
                if (sub != 1 && sub != 3)
                    continue;
                countRows(db,
                          QStringLiteral("SELECT ") + kStepFields
                              + QStringLiteral(" FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ?"
                                               " AND fldStepNo BETWEEN 1 AND ?"),
                          {tree, g, p, sub == 3 ? 1 : 9}, types, used, &dbandv);
            }
        }
    }
}

void timeOverRow(platform::Database &db, int tree, const LineTypes &types, UsedTransFlags &used, bool &dbandv)
{
    countRows(db,
              QStringLiteral("SELECT ") + kStepFields
                  + QStringLiteral(" FROM tblTree WHERE fldGroupNo = 11 AND fldPatternNo = 0 AND fldMode = 0 AND fldTreeNo = ?"),
              {tree}, types, used, &dbandv);
}

void treeKind(platform::Database &db, int pattern, int bellCall, const LineTypes &types, UsedTransFlags &used, bool &dbandv)
{
    const bool one = pattern != 2 && pattern != 3;
    const bool two = pattern != 1 && pattern != 3;
    const bool bell = (pattern == 3 || pattern < 1 || pattern > 4) && bellCall == 1;
    if (one) {
        treeChoices(db, 1, types, used, dbandv);
        timeOverRow(db, 1, types, used, dbandv);
    }
    if (two) {
        treeChoices(db, 2, types, used, dbandv);
        timeOverRow(db, 2, types, used, dbandv);
    }
    if (bell)
        countRows(db, QStringLiteral("SELECT ") + kStepFields + QStringLiteral(" FROM tblTree WHERE fldGroupNo = 10 AND fldPatternNo = 0 AND fldMode = 0"),
                  {}, types, used, nullptr);
}

struct Item {
    int no = kNone;
    bool use = false;
};

Item item(platform::Database &db, const QString &table, int itemNo)
{
    const auto rows = db.query(QStringLiteral("SELECT fldTransNo, fldTransUse FROM ") + table
                                   + QStringLiteral(" WHERE fldItemNo = ? ORDER BY rowid LIMIT 1"),
                               {itemNo});
    if (rows.isEmpty())
        return {};
    return {number(rows.first().at(0)), flag(rows.first().at(1))};
}

void markItem(const Item &i, UsedTransFlags &used)
{
    if (i.use && i.no >= 0 && i.no <= 100)
        used[size_t(i.no)] = true;
}

} // namespace

void gsbGetUsedTransKind(platform::Database &db, int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed,
                         bool &fGeneralUsed, UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV)
{
    using namespace registration::readers;
    fVoiceWarpUsed = fDialInUsed = fHookingUsed = fGeneralUsed = fDBandV = false;
    afUsed.fill(false);
    const LineTypes types(db);
    switch (iKind) {
    case 0:
        selection(db, bPatternNo, tensouValue(db, TS_SENTAKU_BELL_CALL).value_or(0), types, afUsed, fDBandV);
        break;
    case 1:
        treeKind(db, bPatternNo, tensouValue(db, TS_TREE_BELL_CALL).value_or(0), types, afUsed, fDBandV);
        break;
    case 2:
        for (int i = 4; i <= 6; ++i)
            markItem(item(db, QStringLiteral("tblDirect"), i), afUsed);
        break;
    case 3:
        for (int n = 1; n <= 100; ++n)
            afUsed[size_t(n)] = types.lineType(n) == 1 && !types.tel(n).isEmpty();
        break;
    case 4: {
        Item items[3] = {item(db, QStringLiteral("tblCS"), 1), {}, {}};
        if (!isFirstTransOnly(db).value_or(false)) {
            items[1] = item(db, QStringLiteral("tblCS"), 2);
            items[2] = item(db, QStringLiteral("tblCS"), 3);
        }
        Slots s{};
        for (int i = 0; i < 3; ++i) {
            markItem(items[i], afUsed);
            s.no[i] = items[i].no;
            s.counted[i] = items[i].use && items[i].no != kNone;
        }
        fDBandV = mixed(s, types);
        break;
    }
    case 5: {
        const int call = tensouValue(db, TS_OUTOU_CALL).value_or(0);
        const int type = connectType(db).value_or(0);
        int last = 0;
        if (call == 1)
            last = 1;
        else if (call == 2)
            last = (type == 2 || type == 3) ? 3 : 1;
        for (int i = 1; i <= last; ++i)
            markItem(item(db, QStringLiteral("tblOutou"), i), afUsed);
        break;
    }
    case 7:
        for (const auto &r : db.query(QStringLiteral("SELECT fldStepMode FROM tblDayStep WHERE fldStepMode BETWEEN 64 AND 163")))
            afUsed[size_t(r.first().toInt() - 63)] = true;
        break;
    default:
        break;
    }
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

void gsbGetUsedTransKind(int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed, bool &fGeneralUsed,
                         UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV)
{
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
    const int call = gfniGetTensouValue(TS_OUTOU_CALL);
    if (call != 1 && call != 2)
        return true;
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    if (!db)
        return false;
    const bool set = item(*db, QStringLiteral("tblOutou"), 1).no != kNone;
    gsbCloseDB(db);
    return set;
}

bool gsbGetModeUse(platform::Database &db, ModeUseData &udtModeUse, bool fIVRGate)
{
    udtModeUse = {};
    const auto rows = db.query(QStringLiteral("SELECT fldIVRUse, fldSentakuUse, fldTreeUse, fldDirectUse, fldMuzyoukenUse, fldCSUse, "
                                              "fldOutouUse, fldTimerUse FROM tblModeUse LIMIT 1"));
    if (rows.isEmpty()) {
        qCWarning(lcUsedTrans) << "no mode use row";
        return false;
    }
    const QVariantList &r = rows.first();
    udtModeUse.IVRUse = flag(r.at(0));
    if (!fIVRGate || udtModeUse.IVRUse) {
        udtModeUse.SentakuUse = flag(r.at(1));
        udtModeUse.TreeUse = flag(r.at(2));
        udtModeUse.DirectUse = flag(r.at(3));
        udtModeUse.MuzyoukenUse = flag(r.at(4));
    }
    udtModeUse.CSUse = flag(r.at(5));
    udtModeUse.OutouUse = flag(r.at(6));
    udtModeUse.TimerUse = flag(r.at(7));
    return true;
}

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
