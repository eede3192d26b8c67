/*
 * Reads single values from the working database and derives from them whether only the first hold
 * destination applies. The database form of isFirstTransOnly feeds the rule form through
 * callbacks, so both callers share one decision and rows the rule does not need are not queried.
 */
#include "registration/RegistReaders.h"

#include "platform/Database.h"

namespace registration::readers {

namespace {
// A failed query, no row and a Null all give nullopt. Text that is no number reads as 0, as
// QVariant::toInt does.
std::optional<int> intScalar(platform::Database &db, const QString &sql, const QVariantList &params = {})
{
    bool ok = false;
    const auto rows = db.query(sql, params, &ok);
    if (!ok || rows.isEmpty() || rows.first().isEmpty() || rows.first().first().isNull())
        return std::nullopt;
    return rows.first().first().toInt();
}
} // namespace

std::optional<int> connectType(platform::Database &db)
{
    return intScalar(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 300 ORDER BY rowid LIMIT 1"));
}

std::optional<int> tensouValue(platform::Database &db, int itemNo)
{
    return intScalar(db, QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ?"), {itemNo});
}

std::optional<bool> voiceWarpUse(platform::Database &db)
{
    const auto v = intScalar(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 1"));
    if (!v)
        return std::nullopt;
    return *v != 0;
}

std::optional<bool> isFirstTransOnly(platform::Database &db)
{
    return isFirstTransOnly(
        connectType(db), [&db](int item) { return tensouValue(db, item); }, [&db] { return voiceWarpUse(db); });
}

std::optional<bool> isFirstTransOnly(std::optional<int> type, const std::function<std::optional<int>(int)> &tensou,
                                     const std::function<std::optional<bool>()> &voiceWarp)
{
    if (!type)
        return std::nullopt;
    if (*type == 4 || *type == 5)
        return true;
    if (*type > 5 || *type < 0)
        return false;
    // Both items are required for types 0 to 3, even where one alone would settle the answer.
    const auto tally = tensou(413);
    const auto action = tensou(407);
    if (!tally || !action)
        return std::nullopt;
    // Item 413 at 1 works in opposite ways: false for types 2 and 3, true for types 0 and 1 below.
    if (*type == 2 || *type == 3)
        return *tally == 1 ? false : *action == 0;
    const auto vw = voiceWarp();
    if (!vw)
        return std::nullopt;
    if (!*vw || *tally == 1)
        return true;
    // Type 1 with voice warp on, 413 = 2 and 407 = 0 gives true; with 407 = 3 it gives false.
    return *action == 0;
}

} // namespace registration::readers
