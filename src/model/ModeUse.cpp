/*
 * Reads and writes the operation flags in the first row of tblModeUse. Both store functions build
 * an assignment list and hand it to update(), which runs it in a transaction and treats a missing
 * row as a failure. Column names come from one array indexed by the enum, so reading and writing
 * agree on the order.
 */
#include "model/ModeUse.h"

#include "platform/Database.h"

#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcModeUse, "rud.model.modeuse")

namespace model {

namespace {

// The order must match the ModeUse enum, whose values index this array.
const char *const kFields[kModeUseCount] = {"fldIVRUse",       "fldSentakuUse", "fldTreeUse",  "fldDirectUse",
                                            "fldMuzyoukenUse", "fldCSUse",      "fldOutouUse", "fldTimerUse"};

const QString kNoRow = QStringLiteral("tblModeUse has no row");

// One UPDATE of the first row; the row must be there and be the one row changed.
bool update(platform::Database &db, const QString &assignments, const QVariantList &values, QString *error)
{
    platform::Transaction t(db);
    int changed = 0;
    // An UPDATE that matches no row is no database error, so the count of changed rows is what
    // reveals an empty table.
    if (t.execute(QStringLiteral("UPDATE tblModeUse SET %1 WHERE rowid = (SELECT MIN(rowid) FROM tblModeUse)").arg(assignments), values, &changed)
        && changed != 1)
        t.fail(kNoRow);
    if (t.commit())
        return true;
    // The transaction's own reason goes first, as it can hold the no-row text; the database error
    // fills in when it is empty.
    const QString why = t.error();
    qCWarning(lcModeUse) << "not stored:" << why << db.lastError();
    if (error)
        *error = why.isEmpty() ? db.lastError() : why;
    return false;
}

} // namespace

QString modeUseField(ModeUse field) { return QLatin1String(kFields[int(field)]); }

std::optional<ModeUseRow> readModeUse(platform::Database &db, QString *error)
{
    QStringList fields;
    for (const char *f : kFields)
        fields << QLatin1String(f);
    bool ok = false;
    const auto rows = db.query(QStringLiteral("SELECT %1 FROM tblModeUse ORDER BY rowid LIMIT 1").arg(fields.join(QStringLiteral(", "))), {}, &ok);
    if (!ok || rows.isEmpty()) {
        const QString why = ok ? kNoRow : db.lastError();
        qCWarning(lcModeUse) << "not read:" << why;
        if (error)
            *error = why;
        return std::nullopt;
    }
    ModeUseRow row;
    // The columns were selected in kFields order, so column i is flag i.
    for (int i = 0; i < kModeUseCount; ++i)
        row.setValue(ModeUse(i), rows.first().value(i));
    return row;
}

bool storeModeUse(platform::Database &db, ModeUse field, int value, QString *error)
{
    return update(db, modeUseField(field) + QStringLiteral(" = ?"), {value}, error);
}

bool storeModeUse(platform::Database &db, const std::array<int, kModeUseCount> &values, QString *error)
{
    QStringList assignments;
    QVariantList params;
    for (int i = 0; i < kModeUseCount; ++i) {
        // Assignments and parameters grow together, which keeps each placeholder on its value.
        assignments << QLatin1String(kFields[i]) + QStringLiteral(" = ?");
        params << values[std::size_t(i)];
    }
    return update(db, assignments.join(QStringLiteral(", ")), params, error);
}

} // namespace model
