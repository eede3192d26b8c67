/*
 * Translates between rows of tblSetting and tblTensouSetting and the option Indexes of the
 * call-flow screen. Loading turns a missing, NULL or out-of-range value of a ranged group into
 * "none chosen". Saving picks the rows by the group's name and writes them in one transaction,
 * which takes effect at the final commit.
 */
#include "editors/flow/FlowOptions.h"

#include "platform/Database.h"

namespace flow {

namespace {

const QString kLtThrough = QStringLiteral("fldSetNo = 4 AND fldOrder = 1");

std::optional<int> item(platform::Database &db, int no)
{
    // Should an item number occur twice, the row with the lowest rowid counts.
    const auto rows = db.query(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ? ORDER BY rowid LIMIT 1"), {no});
    if (rows.isEmpty() || rows.first().value(0).isNull())
        return std::nullopt;
    return rows.first().value(0).toInt();
}

std::optional<int> inRange(std::optional<int> v, int last)
{
    // With last = 2 a stored 2 passes, while 3 or -1 selects no option.
    return v && *v >= 0 && *v <= last ? v : std::nullopt;
}

void storeItem(platform::Transaction &t, int no, std::optional<int> value)
{
    if (value)
        t.execute(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = ?"), {*value, no});
}

} // namespace

FlowOptions loadFlowOptions(platform::Database &db)
{
    FlowOptions o;
    const auto bell = db.query(QStringLiteral("SELECT fldValue FROM tblSetting WHERE ") + kLtThrough + QStringLiteral(" ORDER BY rowid LIMIT 1"));
    // A stored 1 gives Index 0 and any other value gives Index 1; without a row the group stays
    // unchosen.
    if (!bell.isEmpty())
        o.startBell = bell.first().value(0).toInt() == 1 ? 0 : 1;
    const auto tally = item(db, 413);
    // An empty optional equals neither 1 nor 0, so a missing row leaves both csTA and csEnabled
    // unset.
    if (tally == 1) {
        o.csTA = 0;
        o.csEnabled = false;
    } else if (tally == 0) {
        o.csTA = 1;
        o.csEnabled = true;
    }
    o.csSentaku = inRange(item(db, 401), 1);
    o.lineCutDisabled = item(db, 411) == 65535;
    o.after2Msg = inRange(item(db, 412), 2);
    o.outouCall = inRange(item(db, 2), 2);
    return o;
}

bool saveFlowOption(platform::Database &db, const QString &name, const FlowOptions &chosen)
{
    platform::Transaction t(db);
    if (name == QLatin1String("optStartBell")) {
        // The subquery limits the write to the very row that loadFlowOptions reads.
        t.execute(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE rowid = (SELECT rowid FROM tblSetting WHERE ") + kLtThrough
                      + QStringLiteral(" ORDER BY rowid LIMIT 1)"),
                  {chosen.startBell == 0 ? 1 : 0});
    } else if (name == QLatin1String("optCS_TA") || name == QLatin1String("optCS_Sentaku") || name == QLatin1String("optCS_After2Msg")) {
        // Both hold groups are stored together; traffic tally is switched in the operation settings only.
        storeItem(t, 401, chosen.csSentaku);
        storeItem(t, 412, chosen.after2Msg);
    } else if (name == QLatin1String("optOutou_Call")) {
        storeItem(t, 2, chosen.outouCall);
    } else {
        return false;
    }
    return t.commit();
}

} // namespace flow
