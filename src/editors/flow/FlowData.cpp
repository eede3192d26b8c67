#include "editors/flow/FlowData.h"

#include "editors/SettingOrder.h"
#include "platform/Database.h"

#include <algorithm>

namespace flow {

namespace {

// A stored guidance number outside 0-11 marks nothing.
void mark(std::array<bool, 12> &marks, const QVariant &n)
{
    const int v = n.toInt();
    if (v >= 0 && v < 12)
        marks[v] = true;
}

int firstInt(platform::Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

} // namespace

bool GuideMarks::anyCall() const { return std::any_of(call.begin() + 1, call.end(), [](bool b) { return b; }); }
bool GuideMarks::anyArrival() const { return std::any_of(arrival.begin() + 1, arrival.end(), [](bool b) { return b; }); }

std::optional<int> FlowData::value(int item) const
{
    const auto it = items.constFind(item);
    return it == items.constEnd() ? std::nullopt : it->value;
}

GuideMarks sentakuGuideCh(platform::Database &db)
{
    GuideMarks g;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldCallCh, fldArrivalCh FROM tblTransInfo WHERE fldGroupNo BETWEEN 1 AND 20"))) {
        mark(g.call, r.value(0));
        mark(g.arrival, r.value(1));
    }
    return g;
}

GuideMarks treeGuideCh(platform::Database &db)
{
    GuideMarks g;
    auto both = [&g](const QVariantList &r, int call, int arrival) {
        mark(g.call, r.value(call));
        mark(g.arrival, r.value(arrival));
    };
    // A selection box (1) counts every choice, a direct box (3) its first choice only.
    auto counts = [](int mode, int step) { return step >= 1 && step <= 9 && (mode == 1 || (mode == 3 && step == 1)); };
    // One read of each table: the walk over the boxes is done here rather than by a query per box.
    const auto rows = db.query(QStringLiteral("SELECT fldTreeNo, fldGroupNo, fldPatternNo, fldStepNo, fldMode, fldCallCh, fldArrivalCh FROM tblTree"));
    // Boxes by tree, key and (second level) pattern, packed into one number.
    const auto box = [](int tree, int group, int pattern) { return (tree * 1000 + group) * 1000 + pattern; };
    QHash<int, int> levels;
    for (const QVariantList &r : rows) {
        if (r.value(2).isNull() || r.value(3).toInt() != 0)
            continue;
        levels.insert(box(r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()), r.value(4).toInt());
    }
    for (const QVariantList &r : rows) {
        const int step = r.value(3).toInt();
        if (step == 10) { // time-out rows of both trees
            both(r, 5, 6);
            continue;
        }
        if (r.value(2).isNull() || r.value(2).toInt() == 0)
            continue;
        // Choices of a second-level box under a three-level (sub-menu) box.
        const int tree = r.value(0).toInt(), group = r.value(1).toInt();
        if (levels.value(box(tree, group, 0)) == 4 && counts(levels.value(box(tree, group, r.value(2).toInt())), step))
            both(r, 5, 6);
    }
    // Choices of the two-level boxes of the first level.
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldTreeNo, fldGroupNo, fldStepNo, fldCallCh, fldArrivalCh FROM tblTree2F")))
        if (counts(levels.value(box(r.value(0).toInt(), r.value(1).toInt(), 0)), r.value(2).toInt()))
            both(r, 3, 4);
    return g;
}

GuideMarks directGuideCh(platform::Database &db)
{
    GuideMarks g;
    auto item = [&db](int no, const char *field) {
        return db.scalar(QStringLiteral("SELECT %1 FROM tblDirect WHERE fldItemNo = ?").arg(QLatin1String(field)), {no}).toInt();
    };
    // tblDirect keeps the channel itself.
    auto callNo = [](int ch) { return ch == 0 ? 0 : ch - 214; };
    auto arrivalNo = [](int ch) { return ch == 0 ? 0 : ch - 225; };
    if (db.scalar(QStringLiteral("SELECT fldTransNo FROM tblDirect WHERE fldItemNo = 4")).toInt() != 255) {
        mark(g.call, callNo(item(7, "fldCallCh")));
        mark(g.arrival, arrivalNo(item(8, "fldArrivalCh")));
    }
    mark(g.call, callNo(item(9, "fldCallCh")));
    mark(g.arrival, arrivalNo(item(10, "fldArrivalCh")));
    return g;
}

QHash<int, MessageRow> readMessages(platform::Database &db)
{
    QHash<int, MessageRow> messages;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldCh, fldName, fldComment, fldUse FROM tblMessage ORDER BY rowid"))) {
        const int ch = r.value(0).toInt();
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
