/*
 * Gathers settings, messages, transfer items and guidance-channel marks from the database into one
 * FlowData value for a flow page. readFlowData runs the smaller readers in turn on the caller's
 * connection, then picks one mark collector by page number. The readers keep no state between
 * calls, so a later database change shows only after another read.
 */
#include "editors/flow/FlowData.h"

#include "model/SettingOrder.h"
#include "platform/Database.h"
#include "registration/check/MessageUse.h"

#include <algorithm>

namespace flow {

namespace {

// A NULL or non-numeric result becomes 0, so callers can't tell it from a stored 0.
int firstInt(platform::Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

} // namespace

// The scan starts at element 1, so a mark set only in element 0 still gives false.
bool GuideMarks::anyCall() const { return std::any_of(call.begin() + 1, call.end(), [](bool b) { return b; }); }
bool GuideMarks::anyArrival() const { return std::any_of(arrival.begin() + 1, arrival.end(), [](bool b) { return b; }); }

std::optional<int> FlowData::value(int item) const
{
    // Empty means either that the item has no row or that its row holds NULL.
    const auto it = items.constFind(item);
    return it == items.constEnd() ? std::nullopt : it->value;
}

namespace {

// The registration rules own the collectors; the flow shows their marks.
GuideMarks marksOf(const GuideChMarks &m)
{
    GuideMarks g;
    g.call = m.call;
    g.arrival = m.arrival;
    return g;
}

} // namespace

GuideMarks sentakuGuideCh(platform::Database &db) { return marksOf(gsbGetSentakuGuideCh(db)); }
GuideMarks treeGuideCh(platform::Database &db) { return marksOf(gsbGetTreeGuideCh(db)); }
GuideMarks directGuideCh(platform::Database &db) { return marksOf(gsbGetDirectGuideCh(db)); }

QHash<int, MessageRow> readMessages(platform::Database &db)
{
    QHash<int, MessageRow> messages;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldCh, fldName, fldComment, fldUse FROM tblMessage ORDER BY rowid"))) {
        const int ch = r.value(0).toInt();
        // The lowest rowid wins: if channel 3 occurs twice, the second row is dropped.
        if (!messages.contains(ch))
            messages.insert(ch, {r.value(1).toString(), r.value(2).toString(), r.value(3).toInt() != 0});
    }
    return messages;
}

QHash<int, TensouRow> readTensouRows(platform::Database &db)
{
    QHash<int, TensouRow> items;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldItemNo, fldItemName, fldValue, fldTel FROM tblTensouSetting ORDER BY rowid"))) {
        const int item = r.value(0).toInt();
        if (items.contains(item))
            continue;
        TensouRow row{r.value(1).toString(), std::nullopt, r.value(3).toString()};
        // NULL must stay nullopt here, because toInt would turn it into a real-looking 0.
        if (!r.value(2).isNull())
            row.value = r.value(2).toInt();
        items.insert(item, row);
    }
    return items;
}

int readConnectType(platform::Database &db)
{
    return firstInt(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? ORDER BY rowid LIMIT 1"), {int(SET_TRUNK_CONNECT)});
}

FlowData readFlowData(platform::Database &db, int page)
{
    FlowData d;
    d.connectType = readConnectType(db);
    d.voiceWarp = firstInt(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ? AND fldOrder = ? ORDER BY rowid LIMIT 1"),
                           {int(SETNO_VW_TRANSFER), int(SET_VW_TRANSFER)})
        != 0;
    d.messages = readMessages(db);
    d.items = readTensouRows(db);
    // Any page other than 0, 1 or 2 keeps the default guide marks, while the other fields are
    // still filled.
    switch (page) {
    case 0:
        d.guide = sentakuGuideCh(db);
        break;
    case 1:
        d.guide = treeGuideCh(db);
        break;
    case 2:
        d.guide = directGuideCh(db);
        break;
    default:
        break;
    }
    return d;
}

} // namespace flow
