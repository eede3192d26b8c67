#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The operation-setting items of the five transfer kinds: grid layout, editor, bounds, 初期値 and
// value texts, one table that the screen, its printouts and the tests share.
namespace tensou {

enum TensouModeNo : int { TSMODE_OUTOU = 1, TSMODE_SENTAKU = 2, TSMODE_DIRECT = 3, TSMODE_TREE = 4, TSMODE_CS = 5 };

enum class Editor {
    Number, // fraNumber
    Digit,  // fraTenKey: one digit is the value
    Tel,    // fraTenKey writing fldTel (205, 405, 406)
    Choice, // fraOption
    List,   // fraCombo2
};

enum class TextRule {
    Count,              // v "回"
    Seconds,            // v "秒"
    SecondsOrUnlimited, // 0 "無制限", else v "秒"
    Digits,             // v "桁"
    Tel,                // as stored
    Options,            // the listed text by value
    Accept203,          // 0 "挨拶から", any other "ダイレクト転送案内から"
    SwitchTime,         // 65535 "転送種別切替時", else v "秒"
};

enum class CheckRole { None, Unlimited, SwitchTime };

struct ItemDef {
    int item = 0;
    int kind = 0;
    int setNo = 0;
    QString caption; // caption of frasetting
    Editor editor = Editor::Number;
    int min = 0, max = 0, def = -1; // def -1: none
    QStringList choices;            // option / list captions by value
    QStringList cellTexts;          // value texts of option items by value (may differ from choices)
    TextRule text = TextRule::Count;
    QVector<int> hiddenDigits;      // digit buttons the row hides
    CheckRole check = CheckRole::None;
    bool bellCount = false;         // 1-20, 1-5 with voice-warp transfer
    bool mouseOnlyUseCaptions = false; // 402, 413: "使用しない"/"使用する" by mouse, "しない"/"する" by key
};

// Number of items a kind shows (5, 12, 11, 14, 13); 0 outside 1-5.
int itemCount(int kind);
// The item of a kind and set number; nullptr when the kind has none.
const ItemDef *itemDef(int kind, int setNo);
const ItemDef *itemByNo(int item);
inline int itemNo(int kind, int setNo) { return 100 * (kind - 1) + setNo; }

// Settings grids: rows, and the row that shows a set number (row 3 of the selection and tree
// grids is the bell-time call destination).
int gridRows(int kind);
int gridRowOfSet(int kind, int setNo);
// The set number a grid row shows; 0 for the destination row or a row outside the grid.
int setOfGridRow(int kind, int row);
bool hasBellDestRow(int kind);
constexpr int kBellDestRow = 3;

// Columns 1-3 of a grid row: "No", "種類", "設定項目".
QStringList gridRowTexts(int kind, int row);
QStringList gridHeads();
QString gridName(int kind);       // ssOutouSetting ...
QString printGridName(int kind);  // ssOutouPrint ...
QString kindTitle(int kind);      // the print header title
QString kindListText(int kind);   // entry of lstSelectMode

// Text of column 4 for a stored value given as text (mfnsGetValueText).
QString mfnsGetValueText(int setNo, int kind, const QString &value);

// Item 205 row caption: "付加する電話番号 (" n "桁)".
QString addTelCaption(int digits);

// The number panel after a digit (steps C): the text box, the value and what happens.
struct NumberStep {
    enum class Action { Store, ShowOnly, Ignore };
    QString text;   // txtTenkey2 afterwards
    int value = 0;  // the value to store (Store) or to show (ShowOnly)
    Action action = Action::Ignore;
};
NumberStep numberEntry(const QString &text, int digit, int min, int max, bool voiceWarpBell);

// Item 105: the question is needed when selection numbers of another length are registered.
bool selectDigitsNeedQuestion(int maxSelectNoLen, int newDigits);
inline constexpr const char *kSelectDigitsQuestion =
    "選択番号の桁数が一致しない登録があります。\n変更すると正常に動作しません。\n変更しますか？";
inline constexpr const char *kRepeatConflict = "繰返番号と違う番号を設定してください。";
inline constexpr const char *kCallConflict = "呼出番号と違う番号を設定してください。";
inline constexpr const char *kSwitchTimeRefused =
    "お待たせ第２後の動作が回線切断の場合は、転送種別切替時に設定できません。";
inline constexpr const char *kBellDestTip =
    "本装置が着信に応答するまでの間、T1,T2を呼び出しするときの呼出先を設定します。";
inline constexpr const char *kGeneralText = "一般/ND";

// Hold rows that item 413 = 1 locks: 1-7 and 9-12.
bool isTallyLockedRow(int row);

} // namespace tensou
