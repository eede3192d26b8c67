#pragma once

#include "platform/Database.h"

#include <QString>
#include <QStringList>

#include <map>

// The references to list entries counted independently of the code under test: a destination row
// of the direct, hold and answer-only tables holds a use only when it is called and names an
// entry. Answers the entries whose use count differs ("n: count/references"), empty when all match.
inline QStringList useCountMismatches(platform::Database &db)
{
    std::map<int, int> refs;
    for (const char *t : {"tblDirect", "tblCS", "tblOutou"})
        for (const QVariantList &r : db.query(QStringLiteral("SELECT fldTransNo, fldTransUse, fldItemName FROM %1").arg(QLatin1String(t))))
            if (r.at(2).toString().endsWith(QStringLiteral("転送先")) && r.at(1).toInt() != 0 && r.at(0).toInt() >= 1 && r.at(0).toInt() <= 100)
                ++refs[r.at(0).toInt()];
    QStringList out;
    for (const QVariantList &e : db.query(QStringLiteral("SELECT fldTransNo, fldUseCount FROM tblTransList")))
        if (e.at(1).toInt() != refs[e.at(0).toInt()])
            out << QStringLiteral("%1: %2/%3").arg(e.at(0).toInt()).arg(e.at(1).toInt()).arg(refs[e.at(0).toInt()]);
    return out;
}
