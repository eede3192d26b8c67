/*
 * Turns rows of tblSetting into option indexes and grid texts, and writes single choices back.
 * Rows are found by fldOrder, by fldSetNo, or by order and line, with fldSetType narrowing the
 * family where a query names it. The item writers each open one transaction, send their updates
 * through writeByOrder and end in finish. The leaving checks stand apart from this:
 * gfniCheckSettingErrors fills three global flags, and settingErrorMessage refreshes them before
 * it builds its text.
 */
#include "editors/setting/SettingStore.h"

#include "common/Globals.h"
#include "editors/StoreStatements.h"
#include "platform/Database.h"

#include <QHash>
#include <QLoggingCategory>
#include <QVariant>

Q_LOGGING_CATEGORY(lcSettingStore, "rud.editors.setting.store")

bool gfSetLineUsed = false;
// All three flags start false, so they say nothing about the settings until gfniCheckSettingErrors
// has run once.
bool gfSetAnswerDelayOK = false;
bool gfSetVWBulkLineUsed = false;

namespace {

QVector<int> lineValues(platform::Database &db, int order)
{
    QVector<int> out;
    for (const QVariantList &r : db.query(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineNo BETWEEN 1 AND 24 "
                                                         "ORDER BY fldLineNo ASC"),
                                          {order}))
        out << r.value(0).toInt();
    return out;
}

bool voiceWarpUsed(platform::Database &db)
{
    return db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 1")).toInt() == 1;
}

} // namespace

// Rewrites all three flags on each call, so no result of an earlier call is left over.
void gfniCheckSettingErrors(platform::Database &db)
{
    // Starts true and can only fall when voice warp is on and some line holds method 1; a unit
    // without bulk setting therefore passes.
    gfSetVWBulkLineUsed = true;
    if (voiceWarpUsed(db)) {
        const QVector<int> method = lineValues(db, SET_VW_METHOD);
        if (method.contains(1)) {
            // The representative line is the first in line order that holds 0; bulk setting
            // without one has no main line in use.
            const int at = method.indexOf(0);
            gfSetVWBulkLineUsed = at >= 0
                && db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 560 AND fldLineNo = ?"), {at + 1}).toInt() == 1;
        }
    }
    gfSetLineUsed = db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = 560 AND fldValue = 1")).toInt() != 0;
    const QVector<int> detect = lineValues(db, SET_VOICE_DETECT_TIME);
    const QVector<int> offDelay = lineValues(db, SET_VOICE_OFF_DELAY);
    gfSetAnswerDelayOK = true;
    // Compared line by line. Equal times pass, a delay of 5 against a detection time of 4 fails,
    // and a delay without a detection value at its index fails too. One failing line is enough to
    // stop.
    for (int i = 0; i < offDelay.size(); ++i)
        if (i >= detect.size() || offDelay.at(i) > detect.at(i)) {
            gfSetAnswerDelayOK = false;
            break;
        }
}

namespace setting {

// Runs the checks itself, so callers need not do so first. Each failed check adds its own line,
// while firstError keeps only the code of the first one; it is set to 0 when nothing failed and
// may be null.
QString settingErrorMessage(platform::Database &db, int *firstError)
{
    gfniCheckSettingErrors(db);
    QString msg;
    int first = 0;
    const auto add = [&](const char *line, int code) {
        msg += QString::fromUtf8(line) + QStringLiteral("\r\n");
        if (first == 0)
            first = code;
    };
    if (!gfSetLineUsed)
        add("　・　使用回線が１つもありません。", 1);
    if (!gfSetAnswerDelayOK)
        add("　・　相手応答検出OFFディレイ時間が、相手応答検出音声検出時間より長い回線があります。", 2);
    if (voiceWarpUsed(db) && !gfSetVWBulkLineUsed)
        add("　・　ボイスワープ設定方式が一括設定大代表になっている回線が使用する設定になっていません。", 3);
    if (firstError)
        *firstError = first;
    if (first == 0)
        return {};
    return QStringLiteral("以下に誤った登録があります。\r\n\r\n") + msg;
}

namespace {

// Turns a stored value into its position in the option table. A null item or a value the table
// does not list gives 0, which selects the first option.
int indexIn(const SettingItem *item, int v)
{
    if (!item)
        return 0;
    for (int i = 0; i < int(item->values.size()); ++i)
        if (item->values.at(i).value == v)
            return i;
    return 0;
}

} // namespace

// The edit kind decides how code is read: for unit items as fldSetNo apart from the orders picked
// out first, for line items as an order on one line, for the order kind as an order alone. An
// unknown kind gives 0.
int SettingStore::ReadItemValue(int editKind, int code, int column, int lineBoard) const
{
    switch (editKind) {
    case EDITKIND_UNIT:
        if (code == 300 || code == 330 || code == 331)
            return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 2 AND fldOrder = ? AND fldLineNo = 1"), {code}).toInt();
        if (code == SET_WAIT_DIALIN_TIME)
            return valueByOrder(code);
        return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = ?"), {code}).toInt();
    case EDITKIND_LINE: {
        const int line = gfniLineNoFromColumn(column, lineBoard);
        // Line use is answered with the group number in fldShukeiGroup, not with the value in
        // fldValue.
        if (code == SET_LINE_USE)
            return m_db.scalar(QStringLiteral("SELECT fldShukeiGroup FROM tblSetting WHERE fldSetType = 7 AND fldOrder = 560 AND fldLineNo = ?"), {line}).toInt();
        const int v = m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 2 AND fldOrder = ? AND fldLineNo = ?"), {code, line}).toInt();
        switch (code) {
        case 70: case 90: case 100: case 110: case 130: case 250: case 230: case 260: case 270: case 280:
            return indexIn(lineItem(code), v);
        // Two stored values, 1 and 255, select the same option here; everything else selects
        // option 0.
        case 653: return v == 1 || v == 255 ? 1 : 0;
        case 654: return v == 255 ? 0 : v;
        // Stored at half the number handed to the editor: a stored 7 is returned as 14.
        case 160: case 170: case 180: case 211: case 212: case 220: return v * 2;
        default: return v;
        }
    }
    case EDITKIND_ORDER: return valueByOrder(code);
    default: return 0;
    }
}

// Several rows can share an order. Sorting by fldSetNo makes the lowest one answer, so the result
// does not depend on how the rows are stored.
int SettingStore::valueByOrder(int order) const
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? ORDER BY fldSetNo LIMIT 1"), {order}).toInt();
}

QString SettingStore::GetLineTipText(int code) const
{
    return m_db.scalar(QStringLiteral("SELECT fldTipText FROM tblSetting WHERE fldOrder = ? AND fldLineNo = 1"), {code}).toString();
}

QString SettingStore::GetUnitTipText(int setNo) const
{
    return m_db.scalar(QStringLiteral("SELECT fldTipText FROM tblSetting WHERE fldSetNo = ?"), {setNo}).toString();
}

QString SettingStore::GetTipText(int code) const
{
    return m_db.scalar(QStringLiteral("SELECT fldTipText FROM tblSetting WHERE fldOrder = ? ORDER BY fldSetNo LIMIT 1"), {code}).toString();
}

// The grid row is counted rather than read, so the fldSetNo order of these rows has to match the
// order of the grid.
QStringList SettingStore::tallyTexts() const
{
    QStringList out;
    int row = 1;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 3 AND fldOrder BETWEEN 340 AND 441 "
                                                           "ORDER BY fldSetNo ASC")))
        out << gfnsGetTallySettingText(qint16(r.value(0).toInt()), row++);
    return out;
}

// Leaving 646 out of 641-650 keeps nine orders, which fill rows 13 to 21; that is why the counter
// starts at 13.
QStringList SettingStore::tallyDisplayTexts() const
{
    QStringList out;
    int row = 13;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder BETWEEN 641 AND 650 AND fldOrder <> 646 "
                                                           "ORDER BY fldSetNo ASC")))
        out << gfnsGetTallySettingText(qint16(r.value(0).toInt()), row++);
    return out;
}

// The order of the appends is the order of the grid rows: the long statement gives rows 1-14, the
// loop rows 15-22 and the last append row 23. An inserted text would shift everything after it.
QStringList SettingStore::unitTexts() const
{
    QStringList t;
    const auto setNo = [&](int n, const char *field) {
        return m_db.scalar(QStringLiteral("SELECT %1 FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = ?").arg(QLatin1String(field)), {n}).toString();
    };
    const auto line1 = [&](int code) {
        return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 2 AND fldOrder = ? AND fldLineNo = 1"), {code}).toString();
    };
    const auto order = [&](int code) { return QString::number(valueByOrder(code)); };
    // A stored "255" stands for no number and is shown as an empty cell.
    const auto blank = [](const QString &s) { return s == QLatin1String("255") ? QString() : s; };
    const QVector<QVariantList> dest = m_db.query(QStringLiteral("SELECT fldTEL1, fldTEL2, fldTEL3 FROM tblSetting WHERE fldOrder = 540"));
    // Without a row for order 540 this is an empty list, whose missing elements read as empty
    // texts, so rows 5-7 stay blank.
    const QVariantList d = dest.value(0);
    const QString trunk = line1(300);
    // Row 12 has no stored value of its own here: it is derived from the trunk connection, where 4
    // and 5 show as used and other values as not used.
    t << gfnsGetUnitSettingText(order(570), 570) << gfnsGetUnitSettingText(trunk, 300) << gfnsGetUnitSettingText(line1(330), 330)
      << gfnsGetUnitSettingText(line1(331), 331) << blank(d.value(0).toString()) << blank(d.value(1).toString())
      << blank(d.value(2).toString()) << order(550) + QStringLiteral("秒") << gfnsGetUnitSettingText(setNo(1, "fldValue"), 9)
      << gfnsGetUnitSettingText(setNo(2, "fldValue"), 10) << setNo(3, "fldData")
      << (trunk == QLatin1String("4") || trunk == QLatin1String("5") ? QStringLiteral("使用する") : QStringLiteral("使用しない"))
      << gfnsGetUnitSettingText(setNo(4, "fldValue"), 12) << setNo(5, "fldData");
    const int codes[] = {450, 460, 580, 590, 600, 610, 620, 630};
    // The text key runs one behind the grid row: order 450 uses key 14 but lands in row 15, order
    // 630 uses key 21 and lands in row 22.
    for (int i = 0; i < 8; ++i)
        t << gfnsGetUnitSettingText(order(codes[i]), 14 + i);
    // Order 651 is the switch and 652 the delay. While the switch is 0 the stored delay is not
    // shown.
    const int cut = valueByOrder(651);
    t << (cut == 0 ? gfnsGetUnitSettingText(QStringLiteral("0"), 651) : gfnsGetUnitSettingText(order(652), 652));
    return t;
}

QVector<QStringList> SettingStore::lineTexts(int board) const
{
    QHash<int, QVariantList> byKey; // order * 100 + line
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldOrder, fldLineNo, fldValue, fldShukeiGroup FROM tblSetting "
                                                           "WHERE fldSetType IN (2, 7) AND fldLineNo BETWEEN ? AND ?"),
                                            {board * 6 + 1, board * 6 + 6}))
        byKey.insert(r.value(0).toInt() * 100 + r.value(1).toInt(), r);
    // Taken from all 24 lines, not just this board: a single line with method 1 changes the method
    // texts on every board.
    const QVector<int> method = lineValues(m_db, SET_VW_METHOD);
    const bool bulk = method.contains(1);
    QStringList groups;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldGroupName FROM tblLineGName ORDER BY fldGroupNo")))
        groups << r.value(0).toString();
    QVector<QStringList> cols;
    for (int c = 0; c < 6; ++c) {
        const int line = board * 6 + c + 1;
        QStringList col;
        for (int row = 1; row <= gridRows(Grid::Line); ++row) {
            // The pointer is used unchecked, so the catalogue must have an item for every row up
            // to gridRows.
            const SettingItem *item = itemAt(Grid::Line, row);
            const QVariantList r = byKey.value(item->code * 100 + line);
            const QString v = r.value(2).toString();
            if (item->code == SET_VW_METHOD)
                col << vwMethodText(bulk, v);
            else if (item->code == SET_LINE_USE) {
                col << tallyGroupName(groups, r.value(3).toInt());
            } else
                col << gfnsGetLineSettingText(v, item->code);
        }
        cols << col;
    }
    return cols;
}

// Family 0 means no filter on fldSetType, so every row with the order is updated. The value is
// narrowed to 16 bits, so callers must stay between -32768 and 32767.
void SettingStore::writeByOrder(platform::Transaction &t, int order, int family, int value)
{
    if (family)
        t.execute(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ? AND fldSetType = ?"), {qint16(value), order, family});
    else
        t.execute(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ?"), {qint16(value), order});
}

bool SettingStore::finish(platform::Transaction &t, bool markChanged) { return editors::finishStore(t, markChanged, m_failed, lcSettingStore()); }

bool SettingStore::WriteTallyItem(int value, int order, bool editorFocus)
{
    platform::Transaction t(m_db);
    if (order == SET_FAN_PERIODIC || order == SET_FAN_FAULT_NOTICE) {
        writeByOrder(t, order, 0, value);
    } else if (order >= 641 && order <= 645) {
        writeByOrder(t, order, SETTYPE_TALLY_DISPLAY, value);
        // SET_DISP_IVR follows orders 641-645: one of them at 1 sets it, and it is cleared only
        // when the last goes to 0. Turning 642 off while 643 is 1 leaves it set. The count must
        // come after the item's own update in the same transaction, or it would still see the old
        // value.
        if (value == 1)
            writeByOrder(t, SET_DISP_IVR, SETTYPE_TALLY_DISPLAY, 1);
        else if (value == 0
                 && t.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder BETWEEN 641 AND 645 AND fldSetType = 4 AND fldValue = 1"))
                        .toInt() == 0)
            writeByOrder(t, SET_DISP_IVR, SETTYPE_TALLY_DISPLAY, 0);
    } else if (order == SET_DISP_OUTOU || order == SET_DISP_OTHER) {
        writeByOrder(t, order, SETTYPE_TALLY_DISPLAY, value);
    } else {
        writeByOrder(t, order, SETTYPE_SYSTEM, value);
    }
    return finish(t, editorFocus);
}

bool SettingStore::WriteTally3WayItem(int value, int order, bool editorFocus)
{
    platform::Transaction t(m_db);
    if (order == SET_DISP_CS_ANSWER || order == SET_DISP_CS_ABANDON) {
        writeByOrder(t, order, SETTYPE_TALLY_DISPLAY, value);
        // SET_DISP_646 follows orders 647 and 648 in the same way, except that 1 and 2 both count
        // as on.
        if (value == 1 || value == 2)
            writeByOrder(t, SET_DISP_646, SETTYPE_TALLY_DISPLAY, 1);
        else if (value == 0
                 && t.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder BETWEEN 647 AND 648 AND fldSetType = 4 "
                                            "AND fldValue IN (1, 2)"))
                        .toInt() == 0)
            writeByOrder(t, SET_DISP_646, SETTYPE_TALLY_DISPLAY, 0);
    } else {
        writeByOrder(t, order, SETTYPE_SYSTEM, value);
    }
    return finish(t, editorFocus);
}

bool SettingStore::WriteTally4WayItem(int value, int order, bool editorFocus)
{
    platform::Transaction t(m_db);
    writeByOrder(t, order, SETTYPE_SYSTEM, value);
    return finish(t, editorFocus);
}

bool SettingStore::WriteTallyNumber(int value, int order)
{
    platform::Transaction t(m_db);
    writeByOrder(t, order, SETTYPE_SYSTEM, value);
    return finish(t, true);
}

bool SettingStore::WriteWaitDialinTime(int seconds)
{
    platform::Transaction t(m_db);
    writeByOrder(t, SET_WAIT_DIALIN_TIME, 0, seconds);
    return finish(t, true);
}

// With min 5 and max 60: "3" followed by 7 gives 37, which is written; an empty text followed by 3
// shows "3", offers 5 and is not written; "37" followed by 5 would be 375 and becomes 60.
TenKeyStep tenKeyDigit(const QString &text, int digit, int min, int max)
{
    TenKeyStep s;
    s.text = text + QString::number(digit);
    const int n = s.text.toInt();
    // Also reached when toInt cannot read the text. Resetting to a single "0" keeps repeated zeros
    // from piling up.
    if (n == 0) {
        s.text = QStringLiteral("0");
        s.candidate = min;
    } else if (n < min) {
        s.candidate = min;
    } else if (n > max) {
        s.text = QString::number(max);
        s.candidate = max;
    } else {
        s.candidate = n;
    }
    // Judged by the displayed text, because candidate has already been raised to the minimum and
    // would always pass.
    s.write = s.text.toInt() >= min;
    return s;
}

} // namespace setting
