/*
 * Holds the fixed tables that describe the settings of five transfer kinds, and answers lookups on
 * them. An item number combines kind and set number: buildItems splits it with / 100 and % 100, so
 * 203 is set 3 of kind 3. Lookups by kind and set go through itemDef to the item hash, which is
 * filled on first use and not changed afterwards. The grid captions sit in separate tables, and
 * gridRowOfSet and setOfGridRow translate between set numbers and grid rows. mfnsGetValueText
 * turns a stored value into its cell text, and numberEntry works out each ten-key press.
 */
#include "model/TensouCatalog.h"

#include <QHash>

namespace tensou {

namespace {

struct GridLine {
    const char *group;
    const char *caption;
};

// Columns 2 and 3 of every grid row, row 1 first.
const QVector<GridLine> &gridLines(int kind)
{
    static const QVector<GridLine> outou = {
        {"着信設定", "ベル回数"}, {"", "呼出設定"}, {"", "ダイヤルイン呼出時間"},
        {"応答設定", "応答専用案内送出回数"}, {"", "応答専用案内間隔"},
    };
    // One row longer than the 12 items of this kind: row 3, ベル中呼出先, has no item, so later rows are
    // one ahead of their set numbers. Adding or moving a row here also means checking itemCount,
    // buildItems and the row mapping.
    static const QVector<GridLine> sentaku = {
        {"着信設定", "ベル回数"}, {"", "ベル中呼出"}, {"", "ベル中呼出先"},
        {"選択番号設定", "入力待ち時間"}, {"", "受付タイミング"}, {"", "桁数"},
        {"応答動作回数", ""}, {"転送動作回数", ""},
        {"転送中設定", "呼出時間"}, {"", "ボイスワープ呼出時間"}, {"", "保留音"}, {"", "転送中案内繰返"}, {"", "転送中案内間隔"},
    };
    static const QVector<GridLine> direct = {
        {"着信設定", "ベル回数"}, {"選択番号設定", "入力待ち時間"}, {"", "受付タイミング"}, {"", "桁数"},
        {"", "付加する電話番号"}, {"応答動作回数", ""}, {"転送動作回数", ""},
        {"転送中設定", "呼出時間"}, {"", "保留音"}, {"", "転送中案内繰返"}, {"", "転送中案内間隔"},
    };
    // Row 3 is again a row without an item, giving 15 rows for 14 items.
    static const QVector<GridLine> tree = {
        {"着信設定", "ベル回数"}, {"", "ベル中呼出"}, {"", "ベル中呼出先"},
        {"選択番号設定", "入力待ち時間"}, {"", "受付タイミング"},
        {"応答動作設定", "応答動作回数"}, {"", "案内２、３送出回数"},
        {"音声案内送出設定", "回数"}, {"", "間隔"}, {"転送動作回数", ""},
        {"転送中設定", "呼出時間"}, {"", "ボイスワープ呼出時間"}, {"", "保留音"}, {"", "転送中案内繰返"}, {"", "転送中案内間隔"},
    };
    static const QVector<GridLine> wait = {
        {"お待たせ動作", "動作モード"}, {"", "コールスクリーニング"}, {"着信設定", "ベル回数"}, {"", "動作中のベル回数"},
        {"選択呼出設定", "呼出番号"}, {"", "繰返番号"}, {"呼出設定", "呼出動作"}, {"", "呼出時間"},
        {"", "ボイスワープ呼出時間"}, {"お待たせアラーム設定", "送出タイミング"}, {"お待たせ第２設定", "送出タイミング"},
        {"", "お待たせ第２後の動作"}, {"トラフィック集計機能", ""},
    };
    // An unknown kind gets this empty table, so gridRows returns 0 and the row checks of the
    // callers reject every row.
    static const QVector<GridLine> none;
    switch (kind) {
    case 1: return outou;
    case 2: return sentaku;
    case 3: return direct;
    case 4: return tree;
    case 5: return wait;
    default: return none;
    }
}

QStringList list(std::initializer_list<const char *> texts)
{
    QStringList l;
    for (const char *t : texts)
        l << QString::fromUtf8(t);
    return l;
}

ItemDef number(int item, const char *caption, int min, int max, int def, TextRule text = TextRule::Seconds)
{
    ItemDef d;
    d.item = item;
    d.caption = QString::fromUtf8(caption);
    d.editor = Editor::Number;
    d.min = min;
    d.max = max;
    d.def = def;
    d.text = text;
    return d;
}

// A count from 1 to 20 shown with 回; the bellCount flag sets it apart from other numeric items.
ItemDef bell(int item, int def)
{
    ItemDef d = number(item, "ベル回数", 1, 20, def, TextRule::Count);
    d.bellCount = true;
    return d;
}

// The upper limit also picks the caption: 240 gives 呼出時間, any other maximum the voice-warp
// caption. Changing 240 in a table entry would therefore change its caption too. Entry starts at
// 10, while a stored 0 is displayed as 無制限.
ItemDef callTime(int item, int max, CheckRole check)
{
    ItemDef d = number(item, max == 240 ? "呼出時間" : "ボイスワープ呼出時間", 10, max, 30, TextRule::SecondsOrUnlimited);
    d.check = check;
    return d;
}

// A one-key item from 1 to max. The hidden list has to agree with that range, as nothing here
// derives it: max 8 goes with hiding 0 and 9.
ItemDef digit(int item, const char *caption, int max, int def, QVector<int> hidden, TextRule text = TextRule::Count)
{
    ItemDef d;
    d.item = item;
    d.caption = QString::fromUtf8(caption);
    d.editor = Editor::Digit;
    d.min = 1;
    d.max = max;
    d.def = def;
    d.hiddenDigits = std::move(hidden);
    d.text = text;
    return d;
}

// The stored value is by default the option index, so the range runs from 0 to the number of
// choices less one. The cells are separate grid texts for the same options and must keep their
// order; when none are given the choices serve for both.
ItemDef choice(int item, const char *caption, QStringList choices, QStringList cells = {})
{
    ItemDef d;
    d.item = item;
    d.caption = QString::fromUtf8(caption);
    d.editor = Editor::Choice;
    d.min = 0;
    d.max = int(choices.size()) - 1;
    d.choices = std::move(choices);
    // Reads d.choices rather than the parameter, which has already been moved from.
    d.cellTexts = cells.isEmpty() ? d.choices : std::move(cells);
    d.text = TextRule::Options;
    return d;
}

ItemDef tel(int item, const char *caption)
{
    ItemDef d;
    d.item = item;
    d.caption = QString::fromUtf8(caption);
    d.editor = Editor::Tel;
    d.text = TextRule::Tel;
    return d;
}

const QVector<int> kOnly1to5{0, 6, 7, 8, 9};

QHash<int, ItemDef> buildItems()
{
    const QStringList yesNo = list({"しない", "する"});
    const QStringList tone = list({"保留音", "リングバックトーン"});
    const QStringList use = list({"使用しない", "使用する"});
    // Each entry must also be covered by itemCount, since itemDef refuses set numbers above the
    // count even when the item is in the hash.
    QVector<ItemDef> all = {
        bell(1, 1),
        choice(2, "呼出設定", list({"呼出なし", "応答まで呼出", "応答中も呼出"})),
        number(3, "ダイヤルイン呼出時間", 10, 240, 30),
        digit(4, "応答専用案内送出回数", 9, 1, {0}),
        number(5, "応答専用案内間隔", 0, 10, 1),

        bell(101, 1),
        choice(102, "ベル中呼出", yesNo),
        number(103, "入力待ち時間", 0, 10, 5),
        choice(104, "受付タイミング", list({"挨拶から", "選択転送案内から"})),
        choice(105, "桁数", list({"１桁", "２桁"})),
        digit(106, "応答動作回数", 9, 2, {0}),
        digit(107, "転送動作回数", 5, 2, kOnly1to5),
        callTime(108, 240, CheckRole::Unlimited),
        callTime(109, 100, CheckRole::None),
        choice(110, "保留音", tone),
        choice(111, "転送中案内繰返", list({"しない", "する", "転送種別切替時"})),
        number(112, "転送中案内間隔", 0, 240, 10),

        bell(201, 1),
        number(202, "入力待ち時間", 0, 10, 5),
        choice(203, "受付タイミング", list({"挨拶から", "ダイレクト転送案内から"})),
        digit(204, "桁数", 8, 1, {0, 9}, TextRule::Digits),
        tel(205, "付加する電話番号"),
        digit(206, "応答動作回数", 9, 2, {0}),
        digit(207, "転送動作回数", 5, 2, kOnly1to5),
        callTime(208, 240, CheckRole::Unlimited),
        choice(209, "保留音", tone),
        choice(210, "転送中案内繰返", yesNo),
        number(211, "転送中案内間隔", 0, 240, 10),

        bell(301, 1),
        choice(302, "ベル中呼出", yesNo),
        number(303, "入力待ち時間", 0, 10, 5),
        choice(304, "受付タイミング", list({"挨拶から", "ツリー案内１から"})),
        digit(305, "応答動作回数", 9, 2, {0}),
        digit(306, "案内２、３送出回数", 9, 2, {0}),
        digit(307, "回数", 9, 2, {0}),
        number(308, "間隔", 0, 10, 1),
        digit(309, "転送動作回数", 5, 2, kOnly1to5),
        callTime(310, 240, CheckRole::Unlimited),
        callTime(311, 100, CheckRole::None),
        choice(312, "保留音", tone),
        choice(313, "転送中案内繰返", list({"しない", "する", "転送種別切替時"})),
        number(314, "転送中案内間隔", 0, 240, 10),

        choice(401, "動作モード", list({"通常", "選択呼出"})),
        choice(402, "コールスクリーニング", use),
        bell(403, 4),
        choice(404, "動作中のベル回数", list({"設定した回数", "1回で応答"}), list({"設定した回数", "１回で応答"})),
        tel(405, "呼出番号"),
        tel(406, "繰返番号"),
        choice(407, "呼出動作", list({"呼出しない", "お待たせ中の回線", "最古着信のみ"})),
        callTime(408, 240, CheckRole::None),
        callTime(409, 100, CheckRole::None),
        choice(410, "送出タイミング", list({"使用しない", "お待たせ第１開始時", "お待たせ第１終了時", "お待たせ第２開始時", "お待たせ第２終了時"})),
        number(411, "送出タイミング", 0, 999, 10, TextRule::SwitchTime),
        choice(412, "お待たせ第２後の動作", list({"回線切断", "保留音送出", "第１メッセージ後を繰返"})),
        choice(413, "トラフィック集計機能", use),
    };
    QHash<int, ItemDef> h;
    // Works on a copy so the exceptions below can be applied before the insert. Kind and set
    // number come from the item number: 314 gives kind 4, set 14, and 5 gives kind 1, set 5.
    for (ItemDef d : all) {
        d.kind = d.item / 100 + 1;
        d.setNo = d.item % 100;
        // Replaces the 0 to 1 range and option texts set by choice, so a stored 2 reads 2桁 instead
        // of being looked up as an index.
        if (d.item == 105) { // stores the digit count, option index + 1
            d.text = TextRule::Digits;
            d.min = 1;
            d.max = 2;
        }
        // Gives this item a two-way reading in which every value other than 0 takes the second
        // text.
        if (d.item == 203)
            d.text = TextRule::Accept203;
        if (d.item == 410)
            d.editor = Editor::List;
        if (d.item == 411)
            d.check = CheckRole::SwitchTime;
        if (d.item == 402 || d.item == 413)
            d.mouseOnlyUseCaptions = true;
        h.insert(d.item, d);
    }
    return h;
}

// Built once, on the first call. Because the hash is const and lives until the program ends, the
// pointers handed out by itemByNo stay valid and callers must not delete them.
const QHash<int, ItemDef> &items()
{
    static const QHash<int, ItemDef> h = buildItems();
    return h;
}

} // namespace

int itemCount(int kind)
{
    // Indexed by kind, with an unused slot 0. These are item counts, not grid rows: kinds 2 and 4
    // have one row more.
    static const int counts[] = {0, 5, 12, 11, 14, 13};
    return kind >= 1 && kind <= 5 ? counts[kind] : 0;
}

const ItemDef *itemDef(int kind, int setNo)
{
    // An unknown kind has a count of 0, so this one test rejects bad kinds as well as bad set
    // numbers. Without it, a set number of 100 or more could run into the next kind's items.
    if (setNo < 1 || setNo > itemCount(kind))
        return nullptr;
    return itemByNo(itemNo(kind, setNo));
}

const ItemDef *itemByNo(int item)
{
    const auto it = items().constFind(item);
    return it == items().cend() ? nullptr : &*it;
}

int gridRows(int kind) { return int(gridLines(kind).size()); }
bool hasBellDestRow(int kind) { return kind == TSMODE_SENTAKU || kind == TSMODE_TREE; }

// Skips the row that has no item: in the two kinds concerned set 2 stays on row 2, while set 3
// goes to row 4. The 3 must match kBellDestRow, which the reverse mapping uses. The set number is
// not range-checked.
int gridRowOfSet(int kind, int setNo) { return hasBellDestRow(kind) && setNo >= 3 ? setNo + 1 : setNo; }

// Reverse of gridRowOfSet. A result of 0 means there is no item to edit, either because the row is
// outside the grid or because it is the bell destination row; set numbers start at 1, so the two
// cannot be confused.
int setOfGridRow(int kind, int row)
{
    if (row < 1 || row > gridRows(kind))
        return 0;
    if (!hasBellDestRow(kind))
        return row;
    return row == kBellDestRow ? 0 : (row > kBellDestRow ? row - 1 : row);
}

// Fills the first three of the four columns named in gridHeads; the setting content is not part of
// the result. Rows count from 1, hence the - 1 on the table index.
QStringList gridRowTexts(int kind, int row)
{
    const auto &lines = gridLines(kind);
    if (row < 1 || row > lines.size())
        return {};
    const GridLine &l = lines[row - 1];
    return {QString::number(row), QString::fromUtf8(l.group), QString::fromUtf8(l.caption)};
}

QStringList gridHeads() { return list({"No", "種類", "設定項目", "設定内容"}); }

QString gridName(int kind)
{
    static const char *names[] = {"", "ssOutouSetting", "ssSentakuSetting", "ssDirectSetting", "ssTreeSetting", "ssWaitSetting"};
    return kind >= 1 && kind <= 5 ? QLatin1String(names[kind]) : QString();
}

QString printGridName(int kind)
{
    // The name for kind 5 does not follow the pattern of the others, so these names cannot be
    // formed from a common prefix and suffix.
    static const char *names[] = {"", "ssOutouPrint", "ssSentakuPrint", "ssDirectPrint", "ssTreePrint", "ssPrintWait"};
    return kind >= 1 && kind <= 5 ? QLatin1String(names[kind]) : QString();
}

QString kindTitle(int kind)
{
    static const char *titles[] = {"", "応答専用", "選択転送", "ダイレクト転送", "ツリー転送", "お待たせ"};
    return kind >= 1 && kind <= 5 ? QString::fromUtf8(titles[kind]) : QString();
}

QString kindListText(int kind)
{
    // Differs from kindTitle only for kind 5, which reads お待たせ動作 here.
    static const char *texts[] = {"", "応答専用", "選択転送", "ダイレクト転送", "ツリー転送", "お待たせ動作"};
    return kind >= 1 && kind <= 5 ? QString::fromUtf8(texts[kind]) : QString();
}

// The unit rules append to the value exactly as passed, without checking its range or whether it
// is a number. Only the special cases and option lookups use the trimmed, parsed number. An
// unknown item gives an empty text.
QString mfnsGetValueText(int setNo, int kind, const QString &value)
{
    const ItemDef *d = itemDef(kind, setNo);
    if (!d)
        return {};
    bool numeric = false;
    const qint64 n = value.trimmed().toLongLong(&numeric);
    switch (d->text) {
    case TextRule::Count: return value + QStringLiteral("回");
    case TextRule::Seconds: return value + QStringLiteral("秒");
    case TextRule::Digits: return value + QStringLiteral("桁");
    case TextRule::Tel: return value;
    case TextRule::SecondsOrUnlimited:
        return numeric && n == 0 ? QStringLiteral("無制限") : value + QStringLiteral("秒");
    case TextRule::SwitchTime:
        // 65535 is a marker outside the item's entry range of 0 to 999, so it has to be caught
        // before the seconds text is formed.
        return numeric && n == 65535 ? QStringLiteral("転送種別切替時") : value + QStringLiteral("秒");
    case TextRule::Accept203:
        return numeric && n == 0 ? d->cellTexts.value(0) : d->cellTexts.value(1);
    case TextRule::Options:
        // The match is exact, so "01" or " 1" gives an empty text here, whereas other option items
        // trim and parse the value first.
        if (d->item == 2) { // compared as text
            const int at = QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}.indexOf(value);
            return at < 0 ? QString() : d->cellTexts.value(at);
        }
        // The bounds are tested on the 64-bit number before it is narrowed to int, so a huge value
        // cannot wrap round to a valid index.
        return numeric && n >= 0 && n < d->cellTexts.size() ? d->cellTexts.value(int(n)) : QString();
    }
    return {};
}

QString addTelCaption(int digits) { return QStringLiteral("付加する電話番号 (%1桁)").arg(digits); }

// Appends the pressed digit and decides what to show and whether to store it. With a range of 10
// to 240, pressing 3 gives ShowOnly with 3, then 0 stores 30, then 5 makes 305, which is cut to
// 240 in both text and value.
NumberStep numberEntry(const QString &text, int digit, int min, int max, bool voiceWarpBell)
{
    NumberStep s;
    s.text = text + QString::number(digit);
    bool ok = false;
    const qint64 t = s.text.toLongLong(&ok);
    qint64 v = t;
    // Collapses repeated zeros to a single 0. With a minimum above 0 the entry is then only shown;
    // with a minimum of 0 it is stored as 0.
    if (ok && t == 0) {
        s.text = QStringLiteral("0");
        v = min;
    } else if (t < min) {
        v = min;
    } else if (t > max || !ok) {
        s.text = QString::number(max);
        v = max;
    }
    // In this mode the value is the last key alone, not the accumulated number: 0 to 5 are stored
    // and 6 to 9 ignored. It must come before the minimum check, which would otherwise turn a low
    // entry into ShowOnly.
    if (voiceWarpBell) {
        s.value = digit;
        s.action = digit < 6 ? NumberStep::Action::Store : NumberStep::Action::Ignore;
        return s;
    }
    // A number below the minimum may be the start of a longer one, so it is shown but not stored.
    // Raising it to the minimum at once would make 30 impossible to type when the minimum is 10.
    if (ok && t < min) {
        s.value = int(t);
        s.action = NumberStep::Action::ShowOnly;
        return s;
    }
    s.value = int(v);
    s.action = NumberStep::Action::Store;
    return s;
}

// A current length of 0 never raises the question. Otherwise any change does: 2 to 1 gives true, 2
// to 2 false.
bool selectDigitsNeedQuestion(int maxSelectNoLen, int newDigits) { return maxSelectNoLen != 0 && maxSelectNoLen != newDigits; }

// Row 8 is the one gap in the locked range; rows from 13 on are not locked either.
bool isTallyLockedRow(int row) { return (row >= 1 && row <= 7) || (row >= 9 && row <= 12); }

} // namespace tensou
