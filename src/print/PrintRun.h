#pragma once

#include "platform/Database.h"
#include "platform/Result.h"
#include "print/PrintSurface.h"

#include <QString>
#include <QVariant>
#include <QVector>

// What the printouts share inside the print folder: a failure that ends the printout in progress,
// and reading rows that must be there.
namespace print::detail {

struct PrintFailure {
    int number;
    QString description;
};

[[noreturn]] inline void fail(int number, const QString &description) { throw PrintFailure{number, description}; }

inline QVector<QVariantList> rows(platform::Database &db, const QString &sql, const QVariantList &params = {})
{
    bool ok = false;
    QVector<QVariantList> r = db.query(sql, params, &ok);
    if (!ok)
        fail(PRNERR_DATA, db.lastError());
    return r;
}

// The first column of the first row; fails when there is none.
inline QVariant value(platform::Database &db, const QString &sql, const QVariantList &params = {})
{
    const QVector<QVariantList> r = rows(db, sql, params);
    if (r.isEmpty())
        fail(PRNERR_DATA, QStringLiteral("missing row: ") + sql);
    return r.first().value(0);
}

// A printer fault while drawing counts before anything the printout found afterwards.
inline platform::Status finish(PrintSurface &target)
{
    if (!target.endDoc())
        return platform::makeError(PRNERR_PRINTER, QStringLiteral("printer error"));
    return {};
}

// Ends the document with what was drawn and reports the failure.
inline platform::Status abandon(PrintSurface &target, const PrintFailure &f)
{
    const bool printerOk = target.endDoc();
    if (!printerOk)
        return platform::makeError(PRNERR_PRINTER, QStringLiteral("printer error"));
    return platform::makeError(f.number, f.description);
}

// Destination fields of a transfer row, in the order the printouts select them.
struct TransRow {
    int transNo1 = 255, transNo2 = 255, transNo3 = 255;
    bool call1To2 = false, call2To3 = false;
    int callCh = 0, arrivalCh = 0;
    bool transCut = false;
};
inline constexpr const char *kTransFields = "fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldCallCh, fldArrivalCh, fldTransCut";
inline TransRow transRow(const QVariantList &r, int at)
{
    const auto flag = [&](int i) { return r.value(at + i).toInt() != 0; };
    const auto num = [&](int i) { return r.value(at + i).isNull() ? 255 : r.value(at + i).toInt(); };
    return TransRow{num(0), num(1), num(2), flag(3), flag(4), r.value(at + 5).toInt(), r.value(at + 6).toInt(), flag(7)};
}

} // namespace print::detail
