/*
 * Answers questions about the connection type, line types, dial-in digits, transfer items and
 * messages by reading single values from the working data. One group of readers goes through
 * readWork, which opens and closes a connection for every value; the other takes a connection the
 * caller already holds. Nearly all of them end in firstValue, so a missing row or failed query
 * comes back as null and then counts as 0. Several answers build on others: the connection type is
 * read first and decides which further settings are looked up.
 */
#include "model/mdlReaders.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/SettingOrder.h"
#include "model/TensouItemNo.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReaders, "rud.common.readers")

namespace {

// First row's first column of a query; a missing row or a failed query is logged and reads as null.
QVariant firstValue(platform::Database &db, const QString &sql, const QVariantList &params = {})
{
    bool ok = false;
    const auto rows = db.query(sql, params, &ok);
    // A query that ran but found nothing is treated like a failed one, so a missing setting leaves
    // a line in the log.
    if (!ok || rows.isEmpty() || rows.first().isEmpty()) {
        qCWarning(lcReaders) << "no row for" << sql << params << db.lastError();
        return QVariant();
    }
    return rows.first().first();
}

// One value of the working data, through a connection of its own.
QVariant readWork(const QString &sql, const QVariantList &params = {})
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const QVariant v = firstValue(*db, sql, params);
    gsbCloseDB(db);
    return v;
}

// Keeps the low 16 bits only: a stored 65535 comes back as -1 and 65536 as 0.
qint16 toInteger(const QVariant &v) { return qint16(v.toInt()); }

} // namespace

bool gfnfGetVoiceWarpUse()
{
    return readWork(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ? AND fldOrder = ? ORDER BY rowid LIMIT 1"),
                    {int(SETNO_VW_TRANSFER), int(SET_VW_TRANSFER)})
               .toInt()
        != 0;
}

qint16 gfniGetConnectType()
{
    return toInteger(readWork(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? ORDER BY rowid LIMIT 1"),
                              {int(SET_TRUNK_CONNECT)}));
}

void gsbGetLineTypeUse(bool &fVoiceWarp, bool &fDialIn, bool &fHooking, bool &fGeneral)
{
    const int type = gfniGetConnectType();
    // Checked before the first assignment, so the caller's flags are changed together or not at
    // all.
    if (type < 0 || type > 5)
        return;
    // Follows its own setting whatever the type is, so it can be true along with fHooking;
    // gfnuReadLineTypeUse leaves VoiceWarp at 0 for types 4 and 5.
    fVoiceWarp = gfnfGetVoiceWarpUse();
    fDialIn = type == 2 || type == 3;
    fHooking = type == 4 || type == 5;
    fGeneral = type == 0 || type == 1;
}

qint16 gfniGetDialInDigits()
{
    const int type = gfniGetConnectType();
    if (type != CONNECT_PB_DIALIN && type != CONNECT_MODEM_DIALIN)
        return 0;
    // Each of the two dial-in types keeps its digit count in a row of its own; other types have
    // returned 0 by now.
    const int order = type == CONNECT_PB_DIALIN ? SET_PB_DIALIN_DIGITS : SET_MODEM_DIALIN_DIGITS;
    return toInteger(readWork(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? ORDER BY rowid LIMIT 1"), {order}));
}

qint16 gfniGetTensouValue(int item)
{
    return toInteger(readWork(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ? ORDER BY rowid LIMIT 1"), {item}));
}

qint16 gfniGetBellCallSetting(int kind)
{
    int item = 0;
    if (kind == 0)
        item = TS_SENTAKU_BELL_CALL;
    else if (kind == 47)
        item = TS_TREE_BELL_CALL;
    else
        return 0; // no such item: nothing rings
    return gfniGetTensouValue(item);
}

qint16 gfniGetHoldToneSetting(int kind)
{
    // Indexed by kind, so the order here must stay selection, tree, direct: kind 1 reads item 312.
    static const int items[] = {TS_SENTAKU_RING_TONE, TS_TREE_RING_TONE, TS_DIRECT_RING_TONE};
    if (kind < 0 || kind > 2)
        return 0;
    return gfniGetTensouValue(items[kind]);
}

bool gfnfGetMessageUse(int channel)
{
    return readWork(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = ? ORDER BY rowid LIMIT 1"), {channel}).toInt() != 0;
}

bool gfnfIsFirstTransOnly()
{
    // Types 4 and 5 are true without a further read. For types 0 and 1, item 413 = 1 gives true,
    // for types 2 and 3 it gives false; in both groups item 407 = 0 decides the rest, and a
    // missing row of item 407 counts as 0.
    const int type = gfniGetConnectType();
    switch (type) {
    case 4:
    case 5:
        return true;
    case 0:
    case 1:
        if (!gfnfGetVoiceWarpUse() || gfniGetTensouValue(TS_CS_TRAFFIC_TALLY) == 1)
            return true;
        return gfniGetTensouValue(TS_CS_CALL_ACTION) == 0;
    case 2:
    case 3:
        if (gfniGetTensouValue(TS_CS_TRAFFIC_TALLY) == 1)
            return false;
        return gfniGetTensouValue(TS_CS_CALL_ACTION) == 0;
    default:
        return false;
    }
}

// Numbers are fixed by this program, never outside input, so the shared queries keep their own text.

bool gfnfReadVoiceWarpUse(platform::Database &db)
{
    // Only a stored 1 counts as in use here, whereas gfnfGetVoiceWarpUse accepts any value but 0.
    return firstValue(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType=1 AND fldSetNo=1")).toInt() == 1;
}

quint8 gfnyReadConnectType(platform::Database &db)
{
    // A missing row gives type 0, which gfnuReadLineTypeUse treats as a general line.
    return quint8(firstValue(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType=2 AND fldOrder=300")).toInt());
}

bool gfnfIsHookingTrans(platform::Database &db)
{
    const QVariant v = firstValue(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType=2 AND fldOrder=300"));
    if (v.isNull())
        return false;
    return v.toInt() == 4 || v.toInt() == 5;
}

LineTypeUse gfnuReadLineTypeUse(platform::Database &db)
{
    LineTypeUse u;
    switch (gfnyReadConnectType(db)) {
    case 0:
    case 1:
        u.VoiceWarp = gfnfReadVoiceWarpUse(db) ? -1 : 0;
        u.General = -1;
        break;
    case 2:
    case 3:
        u.VoiceWarp = gfnfReadVoiceWarpUse(db) ? -1 : 0;
        u.DialIn = -1;
        break;
    case 4:
    case 5:
        u.Hooking = -1;
        break;
    default:
        break;
    }
    return u;
}

qint16 gfniReadDialInDigits(platform::Database &db)
{
    const int type = gfnyReadConnectType(db);
    if (type == 2)
        return toInteger(firstValue(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder =330")));
    if (type == 3)
        return toInteger(firstValue(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder =331")));
    return 0;
}

bool gfnfIsNDLine(platform::Database &db, int line)
{
    return firstValue(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldLineNo=") + QString::number(line)
                      + QStringLiteral(" AND fldOrder=30"))
               .toInt()
        == 2;
}

bool gfnfIsBellPolarityOff(platform::Database &db, int line)
{
    const QVariant v = firstValue(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldLineNo=") + QString::number(line)
                                  + QStringLiteral(" AND fldOrder=80"));
    // The null test keeps a line without this row from passing as one whose value is 0.
    return !v.isNull() && v.toInt() == 0;
}

qint16 gfniReadMaxSelectNoLen(platform::Database &db)
{
    bool ok = false;
    const auto rows = db.query(QStringLiteral("SELECT fldSelectNo FROM tblTransInfo WHERE fldStepNo BETWEEN 1 AND 9"
                                                    " AND fldGroupNo BETWEEN 1 AND 20"),
                                     {}, &ok);
    // A failure is logged but not returned: rows read before it still count, and with no rows the
    // result is 0.
    if (!ok)
        qCWarning(lcReaders) << "selection numbers not readable:" << db.lastError();
    // Length is counted in characters of the stored text: "12" and "105" give 3.
    int longest = 0;
    for (const auto &r : rows)
        longest = std::max(longest, int(r.first().toString().size()));
    return qint16(longest);
}

bool gfnfIsTensouValueOn(platform::Database &db, int item)
{
    return firstValue(db, QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo= ") + QString::number(item)).toInt() == 1;
}
