/*
 * Ties the rows of the line grid and the stored codes of the per-line settings to editors and
 * captions, and reads and writes those settings in tblSetting and tblLineGName. The free functions
 * work from two constant tables, one of choices and one of grid rows, and touch no database.
 * LineStore does the storing: a writer opens one transaction, sends its updates through write and
 * ends with finish, whose result it passes on. The order of the grid table also decides which
 * items are copied and reset as a block, so display and writers both depend on it.
 */
#include "editors/setting/LineSettings.h"

#include "common/Globals.h"
#include "common/mdlPath.h"
#include "model/SettingOrder.h"
#include "editors/StoreStatements.h"
#include "platform/Cp932.h"
#include "platform/Database.h"

#include <QHash>
#include <QLoggingCategory>
#include <QVariant>

Q_LOGGING_CATEGORY(lcLineSettings, "rud.editors.setting.line")

namespace setting {

namespace {

// How a choice item shows a stored code that none of its choices stands for.
enum class Missing { First, None };

// Captions and values run in parallel, position n of one belonging to position n of the other, so
// both need the same length. An entry that leaves out the last field shows no choice for an
// unknown code.
struct Choices {
    int item;
    QVector<const char *> captions;
    QVector<int> values;
    Missing missing = Missing::None;
};

// Each list serves two items, so a change here alters both: kTimedBell the ON and OFF detection of
// the bell, kSeconds3 the hang-up delay and the message delay.
const QVector<int> kTimedBell{13, 38, 63, 88};
const QVector<int> kSeconds3{63, 125, 188};

// A code has a meaning only together with its item: 125 is 2秒 for the message delay, 4秒 for the
// chase interval and 1000ms for the hooking time. Positions serve as option indexes, and
// ndBellRefusal tests fixed ones, so a choice inserted ahead of others changes what their indexes
// mean.
const QVector<Choices> &choiceTable()
{
    static const QVector<Choices> t{
        {SET_LINE_CONNECT, {"一般回線", "ナンバーディスプレイ(ND)回線"}, {1, 2}},
        {SET_DIAL_KIND, {"20PPS", "PB"}, {0, 1}},
        {SET_DT_DETECT, {"しない", "する"}, {0, 1}},
        {SET_DT_OFF_DELAY, {"200ms", "300ms", "400ms", "500ms"}, {13, 19, 25, 32}, Missing::First},
        {SET_BELL_POLARITY, {"しない", "する"}, {0, 1}},
        {SET_BELL_ON_DETECT, {"100ms", "300ms", "500ms", "700ms"}, kTimedBell, Missing::First},
        {SET_BELL_OFF_DETECT, {"100ms", "300ms", "500ms", "700ms"}, kTimedBell, Missing::First},
        {SET_BELL_OFF_CONFIRM, {"2.5s", "3.0s", "3.5s", "4.0s"}, {157, 188, 219, 250}, Missing::First},
        {SET_STANDBY_ANSWER, {"しない", "する(90秒)", "する(120秒)"}, {0, 1, 2}},
        {SET_HANGUP_DELAY, {"1秒", "2秒", "3秒"}, kSeconds3, Missing::First},
        {SET_BUSY_METHOD, {"ML7020", "BA1604", "ML7020 or BA1604"}, {0, 1, 2}},
        {SET_BUSY_MODE, {"1秒周期", "周期性"}, {0, 1}},
        {SET_CPC_DETECT, {"しない", "する"}, {0, 1}},
        {SET_HANGUP_POLARITY, {"しない", "する"}, {0, 1}},
        {SET_ANSWER_DETECT, {"極性反転", "音声検出"}, {0, 1}},
        {SET_VOICE_DETECT_COUNT, {"1回", "2回", "3回", "4回"}, {0, 1, 2, 3}},
        {SET_ONHOOK_CONFIRM, {"  0秒", "0.5秒", "1.0秒", "1.5秒", "2.0秒", "2.5秒", "3.0秒", "3.5秒", "4.0秒"},
         {7, 32, 63, 94, 125, 157, 188, 219, 250}, Missing::First},
        {SET_TEL_LINE_NOISE, {"する", "しない"}, {0, 1}},
        {SET_MESSAGE_DELAY, {"1秒", "2秒", "3秒"}, kSeconds3, Missing::First},
        {SET_DIGIT_INTERVAL, {"1.0秒", "1.5秒", "2.0秒", "2.5秒", "3.0秒", "3.5秒", "4.0秒"}, {63, 94, 125, 157, 188, 219, 250},
         Missing::First},
        {SET_HOOKING_TIME, {"400ms", "600ms", "800ms", "1000ms"}, {50, 75, 100, 125}, Missing::First},
        {SET_CHASE_INTERVAL, {"1秒", "2秒", "3秒", "4秒"}, {32, 63, 94, 125}, Missing::First},
        {SET_PBX_RECALL_BELL, {"検出しない", "0秒後から", "1秒後から", "2秒後から", "3秒後から"}, {0, 1, 2, 3, 4}},
        {SET_VW_METHOD, {"個別設定", "一括設定"}, {0, 1}},
        {SET_CALL_RESTRICT, {"しない ", "する", "交互"}, {0, 1, 2}},
        {SET_LINE_USE, {" ", " ", " ", " "}, {1, 2, 3, 4}},
        {SET_MODEM_INPUT, {"ML7020-LI1", "ML7020-LI2"}, {0, 1}},
        {SET_HOOK_DT_BUSY, {"する", "しない"}, {0, 1}},
        {SET_HOOK_BACK_TIME, {"1", "2", "3", "4"}, {1, 2, 3, 4}},
        {SET_CALL_BAN_AFTER_RELEASE, {"0秒", "1秒", "2秒", "3秒", "4秒", "5秒", "6秒"}, {0, 1, 2, 3, 4, 5, 6}},
        {SET_ONHOOK_CONFIRM_MODE, {"「7.受話器下ろし確定時間」に従う", "0.1秒固定"}, {0, 1}, Missing::First},
        {SET_TEL_LINE_SWITCH, {"そのまま切替", "100ms", "200ms", "300ms", "400ms", "500ms"}, {0, 1, 2, 3, 4, 5}},
    };
    return t;
}

// The pointer leads into the static table and stays valid for the rest of the run. Items entered
// as numbers, such as SET_BUSY_ON_DELAY, have no entry and give nullptr, which callers have to
// test.
const Choices *choices(int item)
{
    for (const Choices &c : choiceTable())
        if (c.item == item)
            return &c;
    return nullptr;
}

// Entries are found by position: grid row n is kRows[n - 1], and the first 34 also make up
// blockItems. Inserting or moving an entry therefore changes the grid and possibly the set of
// items that are copied and reset.
struct RowDef {
    int item;
    LineEditor editor;
    const char *caption;
    const char *keyCaption; // nullptr: as by mouse
};

// Rows 1-41 of the line grid.
const RowDef kRows[] = {
    {SET_LINE_CONNECT, LineEditor::TwoWay, "接続種別（L1,L2）", nullptr},
    {SET_DIAL_KIND, LineEditor::TwoWay, "回線種別", nullptr},
    {SET_DT_DETECT, LineEditor::TwoWay, "ダイヤルトーン検出", nullptr},
    {SET_DT_OFF_DELAY, LineEditor::FourWay, "ダイヤルトーンOFFディレイ時間", nullptr},
    {SET_BELL_POLARITY, LineEditor::TwoWay, "ベル検出　極性判定", nullptr},
    {SET_BELL_ON_DETECT, LineEditor::FourWay, "ベル検出　ON検出", nullptr},
    {SET_BELL_OFF_DETECT, LineEditor::FourWay, "ベル検出　OFF検出", nullptr},
    {SET_BELL_OFF_CONFIRM, LineEditor::FourWay, "ベル検出　OFF確定時間", nullptr},
    {SET_STANDBY_ANSWER, LineEditor::ThreeWay, "待機時応答", nullptr},
    {SET_HANGUP_DELAY, LineEditor::ThreeWay, "終話検出　検出ディレイ", nullptr},
    {SET_BUSY_METHOD, LineEditor::ThreeWay, "終話検出　Busy検出方法", nullptr},
    {SET_BUSY_MODE, LineEditor::TwoWay, "Busy検出 検出モード", "Busy検出　検出モード"},
    {SET_BUSY_ON_DELAY, LineEditor::TenKey, "Busy検出 ONディレイ時間", nullptr},
    {SET_BUSY_OFF_DELAY_ML, LineEditor::TenKey, "Busy検出 OFFディレイ(ML7020)", "Busy検出　OFFディレイ(ML7020)"},
    {SET_BUSY_OFF_DELAY_BA, LineEditor::TenKey, "Busy検出 OFFディレイ(BA1604)", "Busy検出　OFFディレイ(BA1604)"},
    {SET_CPC_DETECT, LineEditor::TwoWay, "CPC検出", nullptr},
    {SET_HANGUP_POLARITY, LineEditor::TwoWay, "終話検出　極性判定", nullptr},
    {SET_ANSWER_DETECT, LineEditor::TwoWay, "相手応答検出", nullptr},
    {SET_VOICE_DETECT_TIME, LineEditor::TenKey, "相手応答検出　音声検出時間", nullptr},
    {SET_VOICE_OFF_DELAY, LineEditor::TenKey, "相手応答検出　検出OFFディレイ時間", "相手応答検出　OFFディレイ時間"},
    {SET_VOICE_DETECT_COUNT, LineEditor::FourWay, "相手応答検出　音声検出回数", nullptr},
    {SET_OFFHOOK_IN_BELL, LineEditor::TenKey, "ベル中受話器上げ検出時間", nullptr},
    {SET_ONHOOK_CONFIRM, LineEditor::List9, "受話器下ろし確定時間", nullptr},
    {SET_TEL_LINE_NOISE, LineEditor::TwoWay, "TEL-LINE接続時のノイズ対策", nullptr},
    {SET_MESSAGE_DELAY, LineEditor::ThreeWay, "メッセージ送出ディレイ", nullptr},
    {SET_DIGIT_INTERVAL, LineEditor::List7, "選択番号　桁間時間", nullptr},
    {SET_HOOKING_TIME, LineEditor::FourWay, "フッキング時間", nullptr},
    {SET_CHASE_INTERVAL, LineEditor::FourWay, "追っかけ間隔時間", nullptr},
    {SET_PBX_RECALL_BELL, LineEditor::List5, "PBX内線呼戻しベル検出", nullptr},
    {SET_LINE_BLOCK_TIME, LineEditor::LineTenKey, "回線閉塞時間", nullptr},
    {SET_VW_METHOD, LineEditor::TwoWay, "ボイスワープ設定方式", nullptr},
    {SET_CALL_RESTRICT, LineEditor::ThreeWay, "発信規制", nullptr},
    {SET_RESTRICT_ON_TIME, LineEditor::TenKey, "発信規制　交互規制ON時間", nullptr},
    {SET_RESTRICT_OFF_TIME, LineEditor::TenKey, "発信規制　交互規制OFF時間", nullptr},
    {SET_LINE_USE, LineEditor::FourWay, "集計グループ", nullptr},
    {SET_MODEM_INPUT, LineEditor::TwoWay, "モデム入力信号切り替え", nullptr},
    {SET_HOOK_DT_BUSY, LineEditor::TwoWay, "フッキング後のDT/Busy検出", nullptr},
    {SET_HOOK_BACK_TIME, LineEditor::List5, "通話に戻すフッキング時間", nullptr},
    {SET_CALL_BAN_AFTER_RELEASE, LineEditor::List5, "回線開放後の発信禁止時間", nullptr},
    {SET_ONHOOK_CONFIRM_MODE, LineEditor::TwoWay, "受話器下ろし確定設定", nullptr},
    {SET_TEL_LINE_SWITCH, LineEditor::List5, "TEL-LINE接続動作", nullptr},
};

// The element numbers have gaps and do not follow the order of the enum: LineTenKey gives 5, List7
// gives 8 and List9 gives 10. A new editor kind needs its own case, or it would fall through to
// the two-way frame.
int frameOf(LineEditor e)
{
    switch (e) {
    case LineEditor::TwoWay: return 0;
    case LineEditor::ThreeWay: return 1;
    case LineEditor::FourWay: return 2;
    case LineEditor::List5: return 3;
    case LineEditor::TenKey: return 4;
    case LineEditor::LineTenKey: return 5;
    case LineEditor::List7: return 8;
    case LineEditor::List9: return 10;
    }
    return 0;
}

} // namespace

// Row 1 reads kRows[0] and row 41 reads kRows[40]; 0 and 42 give the default LineRow. That one has
// the editor and frame of a two-way row, so only its item 0 tells a caller that the row does not
// exist.
LineRow lineRow(int row)
{
    if (row < 1 || row > int(std::size(kRows)))
        return {};
    const RowDef &d = kRows[row - 1];
    LineRow r;
    r.item = d.item;
    r.editor = d.editor;
    r.frame = frameOf(d.editor);
    r.caption = QString::fromUtf8(d.caption);
    r.keyCaption = QString::fromUtf8(d.keyCaption ? d.keyCaption : d.caption);
    return r;
}

// The position of a caption is the index that lineChoiceValue takes and lineChoiceIndex returns.
// An item without choices gives an empty list.
QStringList lineChoiceCaptions(int item)
{
    QStringList out;
    if (const Choices *c = choices(item))
        for (const char *s : c->captions)
            out << QString::fromUtf8(s);
    return out;
}

// For SET_HOOKING_TIME index 2 gives 100, the code behind 800ms, while index 4 is past the end and
// gives -1. No code in the table is negative, so -1 cannot be mistaken for one.
int lineChoiceValue(int item, int index)
{
    const Choices *c = choices(item);
    if (!c || index < 0 || index >= c->values.size())
        return -1;
    return c->values.at(index);
}

// The items with special codes are settled before the table is searched, because the general rule
// for unknown codes would give some of them the wrong choice. The result is for display and need
// not lead back to the same code: 255 on SET_ONHOOK_CONFIRM_MODE gives index 1, whose own code is
// 1.
int lineChoiceIndex(int item, int stored)
{
    const Choices *c = choices(item);
    if (!c)
        return -1;
    // 255, the value the data-file upgrade writes into these rows when it adds them to a file without
    // them (gsbAddOnHookSetting, gsbAddTelLineSetting), stands for 1 (fixed at 0.1 s) and 0 (switch at
    // once) respectively.
    if (item == SET_ONHOOK_CONFIRM_MODE)
        return stored == 1 || stored == 255 ? 1 : 0;
    // The table entry of this item has Missing::None, so without this test 255 would come out as
    // -1 and no choice would be shown.
    if (item == SET_TEL_LINE_SWITCH && stored == 255)
        return 0;
    // A chase interval of 5-8 s is shown but is none of the four choices.
    if (item == SET_CHASE_INTERVAL && (stored == 157 || stored == 188 || stored == 219 || stored == 250))
        return -1;
    // The longer chase intervals have to be gone by this point: that item is Missing::First, so a
    // stored 157 would otherwise be shown as its first choice, 1秒.
    const int at = c->values.indexOf(stored);
    if (at >= 0)
        return at;
    // A stored 40 on SET_BELL_ON_DETECT shows the first choice, whose code is 13, while a stored 7
    // on SET_BUSY_METHOD shows none. Nothing is corrected in the data here; the unknown code stays
    // until a choice is written.
    return c->missing == Missing::First ? 0 : -1;
}

// An entry of 7 becomes 4, which stands for 8 ms, and an entry of 6 becomes 3.
int halfMsCode(int ms) { return (ms + 1) / 2; }

// The figures are minimum, maximum and initial value. For an item that is not entered as a number
// the result is false and l keeps its former content, so the result has to be tested before the
// limits are used.
bool lineTenKey(int item, int voiceOffDelayMs, LineTenKey &l)
{
    switch (item) {
    case SET_BUSY_ON_DELAY:
    case SET_BUSY_OFF_DELAY_ML:
    case SET_BUSY_OFF_DELAY_BA: l = {6, 200, 60, true}; return true;
    // An off delay of 120 ms raises the minimum to 120, one of 40 ms leaves it at 60. The argument
    // must be in milliseconds: the stored code for 120 ms is 60, and passing that would leave the
    // minimum too low.
    case SET_VOICE_DETECT_TIME: l = {voiceOffDelayMs > 60 ? voiceOffDelayMs : 60, 300, 90, true}; return true;
    case SET_VOICE_OFF_DELAY: l = {6, 200, 40, true}; return true;
    case SET_OFFHOOK_IN_BELL: l = {10, 50, 20, true}; return true;
    case SET_RESTRICT_ON_TIME: l = {1, 250, 30, false}; return true;
    case SET_RESTRICT_OFF_TIME: l = {1, 250, 5, false}; return true;
    case SET_LINE_BLOCK_TIME: l = {1, 99, 30, false}; return true;
    default: return false;
    }
}

// A stored 0 is ambiguous by itself: it means individual setting when no line holds 1, but marks
// the representative line as soon as another line does. That is why the values of all lines are
// needed to name the method of one.
QString voiceWarpMethodText(const QVector<int> &allLines, int value)
{
    if (!allLines.contains(1))
        return QStringLiteral("個別設定");
    if (value == 0)
        return QStringLiteral("一括設定　大代表");
    if (value == 1)
        return QStringLiteral("大代表以外");
    return {};
}

// The two sides of the rule come in different forms: index is the option just chosen, while
// lineConnect and bellPolarity are stored codes. Index 1 of SET_LINE_CONNECT has the code 2, so
// both tests speak of the same ND choice.
QString ndBellRefusal(int item, int index, int lineConnect, int bellPolarity)
{
    if (item == SET_LINE_CONNECT && index == 1 && bellPolarity == 0)
        return QStringLiteral("ベル検出極性判定をしない時は、接続種別（L1,L2）をナンバーディスプレイ（ND）回線に設定できません。");
    if (item == SET_BELL_POLARITY && index == 0 && lineConnect == 2)
        return QStringLiteral("接続種別（L1,L2）がナンバーディスプレイ（ND）回線の時は、ベル検出極性判定をしない設定にできません。");
    return {};
}

// factoryReset writes these values, whereas copyLineToAll uses only the item numbers and takes the
// values from the source line.
const QVector<FixedItem> &factoryFixedItems()
{
    static const QVector<FixedItem> t{{SET_MODEM_INPUT, 0}, {SET_HOOK_DT_BUSY, 0}, {SET_HOOK_BACK_TIME, 1},
                                      {SET_CALL_BAN_AFTER_RELEASE, 6}, {SET_ONHOOK_CONFIRM_MODE, 0}, {SET_TEL_LINE_SWITCH, 0}};
    return t;
}

// Built from kRows on the first call. Row 35, the line-use row, has to stay outside, because its
// tally group lives in another column and is copied and reset by statements of its own.
const QVector<int> &blockItems()
{
    static const QVector<int> t = [] {
        QVector<int> v;
        for (int r = 1; r <= 34; ++r)
            v << kRows[r - 1].item;
        return v;
    }();
    return t;
}

// ---------------------------------------------------------------------------------------------

bool LineStore::write(platform::Transaction &t, const QString &sql, const QVariantList &params)
{
    // Stays 0 when no row matched, so a false result does not by itself mean an error. Callers
    // leave the judgement of failures to finish.
    int changed = 0;
    t.execute(sql, params, &changed);
    return changed > 0;
}

// Has to be the last step of each writer. A markChanged of true asks for the data to be marked
// even if no row changed, which is how an operator's choice of the value already stored still
// counts as an edit.
bool LineStore::finish(platform::Transaction &t, bool markChanged) { return editors::finishStore(t, markChanged, m_failed, lcLineSettings()); }

// If an item has several rows for a line, the one with the lowest fldSetNo counts. An empty or
// non-numeric value reads as 0.
int LineStore::value(int item, int line) const
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineNo = ? ORDER BY fldSetNo LIMIT 1"),
                       {item, line})
        .toInt();
}

// The row of type 7 and order 560 carries two settings of a line: fldShukeiGroup is its tally
// group and fldValue tells whether the line is in use.
int LineStore::group(int line) const
{
    return m_db.scalar(QStringLiteral("SELECT fldShukeiGroup FROM tblSetting WHERE fldSetType = 7 AND fldOrder = 560 AND fldLineNo = ?"), {line})
        .toInt();
}

// Values are appended in line order without their line numbers, so position n - 1 belongs to line
// n only while each of the 24 lines has exactly one row.
QVector<int> LineStore::allLines(int item) const
{
    QVector<int> out;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineNo BETWEEN 1 AND 24 "
                                                           "ORDER BY fldLineNo"),
                                            {item}))
        out << r.value(0).toInt();
    return out;
}

// Results are placed by line number, so a missing row leaves its line at false and does not shift
// the others. Only a stored 1 counts as in use, and the range test keeps other line numbers from
// indexing outside the 24 entries.
QVector<bool> LineStore::linesInUse() const
{
    QVector<bool> out(24, false);
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldLineNo, fldValue FROM tblSetting WHERE fldSetType = 7 AND fldOrder = 560")))
        if (r.value(0).toInt() >= 1 && r.value(0).toInt() <= 24)
            out[r.value(0).toInt() - 1] = r.value(1).toInt() == 1;
    return out;
}

// The new value is bound twice, once to be set and once to be compared. IS NOT also treats NULL as
// different, so an empty row is filled, while a row that already holds v is not counted as
// changed.
bool LineStore::writeValue(int item, int line, int v, bool userEdit)
{
    platform::Transaction t(m_db);
    const bool changed = write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ? AND fldLineNo = ? AND fldValue IS NOT ?"),
                               {v, item, line, v});
    return finish(t, changed || userEdit);
}

bool LineStore::writeGroup(int line, int g, bool userEdit)
{
    platform::Transaction t(m_db);
    const bool changed = write(t, QStringLiteral("UPDATE tblSetting SET fldShukeiGroup = ? WHERE fldSetType = 7 AND fldOrder = 560 "
                                                 "AND fldLineNo = ? AND fldShukeiGroup IS NOT ?"),
                               {g, line, g});
    return finish(t, changed || userEdit);
}

bool LineStore::applyVoiceWarpMethod(int line, int index, bool userEdit)
{
    // Any other index is no choice of this item; it counts as success without a write or a mark.
    if (index != 0 && index != 1)
        return true;
    platform::Transaction t(m_db);
    bool changed = false;
    // The representative line holds 0, every other line 1 in bulk setting; all 0 individually.
    for (int n = 1; n <= 24; ++n) {
        const int v = index == 1 && n != line ? 1 : 0;
        // The |= form matters: a short-circuiting changed || write(...) would stop updating lines
        // after the first one that changed.
        changed |= write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = 320 AND fldLineNo = ? AND fldValue IS NOT ?"),
                         {v, n, v});
    }
    return finish(t, changed || userEdit);
}

// Works inside the caller's transaction and leaves finish to it, so that factoryReset can switch
// all lines as part of its larger operation.
bool LineStore::lineUse(platform::Transaction &t, int line, bool inUse)
{
    const int v = inUse ? 1 : 0;
    return write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 7 AND fldOrder = 560 AND fldLineNo = ? "
                                   "AND fldValue IS NOT ?"),
                 {v, line, v});
}

bool LineStore::setLineUse(int line, bool inUse, bool userEdit)
{
    platform::Transaction t(m_db);
    const bool changed = lineUse(t, line, inUse);
    return finish(t, changed || userEdit);
}

// The updates name no line, so they also reach the source line, which simply gets its own value
// back.
bool LineStore::copyLineToAll(int line)
{
    platform::Transaction t(m_db);
    // Reads through the transaction, so the values copied come from the same state that the
    // updates work on.
    const auto of = [&](int item) {
        return t.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineNo = ? ORDER BY fldSetNo LIMIT 1"),
                        {item, line});
    };
    // The voice-warp method is left out because it differs between lines by design: copying the 0
    // of the representative line to all would turn bulk setting into individual setting.
    for (int item : blockItems())
        if (item != SET_VW_METHOD)
            write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 2 AND fldOrder = ?"), {of(item).toInt(), item});
    for (const FixedItem &f : factoryFixedItems())
        write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 2 AND fldOrder = ?"), {of(f.item).toInt(), f.item});
    const QVariant g = t.scalar(QStringLiteral("SELECT fldShukeiGroup FROM tblSetting WHERE fldSetType = 7 AND fldOrder = 560 AND fldLineNo = ?"),
                                {line});
    // Only the group column is set; fldValue of the same rows, the in-use flag, stays as it is for
    // each line.
    write(t, QStringLiteral("UPDATE tblSetting SET fldShukeiGroup = ? WHERE fldSetType = 7 AND fldOrder = 560"), {g.toInt()});
    // These updates do not compare old and new values, so the data is marked as changed even if
    // all lines were already alike.
    return finish(t, true);
}

LineStore::Reset LineStore::factoryReset(platform::Database &templ)
{
    // Template rows are matched by item and line rather than by position, so a template whose
    // order differs still gives each line its own values; a missing row stops before any write.
    QHash<int, int> factory; // item * 100 + line
    bool read = false;
    for (const QVariantList &r : templ.query(QStringLiteral("SELECT fldOrder, fldLineNo, fldValue FROM tblSetting WHERE fldSetType = 2"), {}, &read))
        factory.insert(r.value(0).toInt() * 100 + r.value(1).toInt(), r.value(2).toInt());
    // Without this check factory.value would silently give 0 for a missing key and that 0 would be
    // stored. It also stops the reset when the first query brought no rows, which is why read is
    // examined only after the second.
    for (int item : blockItems())
        if (item != SET_LINE_USE)
            for (int n = 1; n <= 24; ++n)
                if (!factory.contains(item * 100 + n)) {
                    qCWarning(lcLineSettings) << "template lacks item" << item << "of line" << n;
                    return Reset::TemplateUnfit;
                }
    QStringList names;
    for (const QVariantList &r : templ.query(QStringLiteral("SELECT fldGroupName FROM tblLineGName WHERE fldGroupNo BETWEEN 1 AND 4 "
                                                            "ORDER BY fldGroupNo"),
                                             {}, &read))
        names << r.value(0).toString();
    if (!read) {
        qCWarning(lcLineSettings) << "template not readable:" << templ.lastError();
        return Reset::TemplateUnfit;
    }

    platform::Transaction t(m_db);
    for (int n = 1; n <= 24; ++n)
        lineUse(t, n, n <= 6);
    for (int item : blockItems())
        if (item != SET_LINE_USE)
            for (int n = 1; n <= 24; ++n)
                write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 2 AND fldOrder = ? AND fldLineNo = ?"),
                      {factory.value(item * 100 + n), item, n});
    // These come from the constant list, not from the template, so a template without rows for
    // them is still accepted.
    for (const FixedItem &f : factoryFixedItems())
        write(t, QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 2 AND fldOrder = ?"), {f.value, f.item});
    write(t, QStringLiteral("UPDATE tblSetting SET fldShukeiGroup = 1 WHERE fldSetType = 7 AND fldOrder = 560"), {});
    // Position 0 is group 1. Names pass through the same cleaning and 20-byte cut as an operator's
    // entry, and an empty one leaves the stored name in place.
    for (int i = 0; i < names.size() && i < 4; ++i)
        if (!names.at(i).isEmpty())
            groupName(t, i, platform::cp932::cut(gfnsRemoveInvalidChars(names.at(i)), 20));
    return finish(t, true) ? Reset::Done : Reset::NotStored;
}

// Padded to four entries, so a caller can index 0 to 3 even if rows are missing.
QStringList LineStore::groupNames() const
{
    QStringList out;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldGroupName FROM tblLineGName WHERE fldGroupNo BETWEEN 1 AND 4 ORDER BY fldGroupNo")))
        out << r.value(0).toString();
    while (out.size() < 4)
        out << QString();
    return out;
}

// Turns the 0-based index into a group number from 1 to 4, and refuses an empty name so that a
// stored one is not erased.
bool LineStore::groupName(platform::Transaction &t, int index, const QString &name)
{
    if (name.isEmpty())
        return false;
    return write(t, QStringLiteral("UPDATE tblLineGName SET fldGroupName = ? WHERE fldGroupNo = ? AND fldGroupName IS NOT ?"),
                 {name, index + 1, name});
}

// The cut counts bytes, not characters: a full-width character takes two bytes in code page 932,
// so ten of them fit and an eleventh is dropped.
QString LineStore::storeGroupName(int index, const QString &text, bool userEdit)
{
    if (text.isEmpty() || index < 0 || index > 3)
        return groupNames().value(index);
    // The image keeps a group name in 20 bytes: cut here, on a character boundary.
    const QString name = platform::cp932::cut(gfnsRemoveInvalidChars(text), 20);
    if (name.isEmpty())
        return name;
    platform::Transaction t(m_db);
    const bool changed = groupName(t, index, name);
    // After a failed write the name is read again, so the caller gets what the database really
    // holds instead of the text that was lost.
    if (!finish(t, changed || userEdit))
        return groupNames().value(index);
    return name;
}

} // namespace setting
