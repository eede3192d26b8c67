#pragma once

#include "model/SettingOrder.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The catalogue of the tblSetting rows: for every item its family, code, grid row, caption,
// stored values with their texts, range and 初期値. Screens, printout and checks read it here.
namespace setting {

enum EditKind : int { EDITKIND_UNIT = 1, EDITKIND_LINE = 2, EDITKIND_ORDER = 3 };

enum class Grid { Unit, Line, Tally };

// How the stored value is kept.
enum class Encoding {
    Options,   // one of the listed values
    HalfMs,    // milliseconds halved (the screens enter milliseconds)
    Tenths,    // tenths of a second
    Number,    // the number itself (hours, seconds, degrees, minutes, digits)
    Text,      // fldData
    Special,   // computed texts (manual mode, destinations, the hooking rows)
};

struct ValueText {
    int value;
    const char *text;
};

struct SettingItem {
    int code;            // fldOrder, or the fldSetNo of a unit row addressed by number
    int family;          // SettingType; 0 when nothing reads it
    Grid grid;
    int row;             // grid row; 0 when not shown
    int no;              // the grid's "No."; 0 when not shown
    const char *caption; // 設定項目
    Encoding encoding;
    std::vector<ValueText> values; // stored value → text, in option order
    int lo = 0, hi = 0;            // range of a numeric item (entered units)
    int init = -1;                 // 初期値 written by the clear button (entered units); -1 none
    bool bySetNo = false;          // unit item addressed by fldSetNo
    bool perLine = false;          // one row per line 1-24
};

// Every catalogue item; unit rows by set number carry bySetNo.
const std::vector<SettingItem> &allItems();
// The item of a grid row (nullptr when the row shows none of its own).
const SettingItem *itemAt(Grid grid, int row);
// A per-line or by-code item by code; a set-number item by set number.
const SettingItem *lineItem(int code);
const SettingItem *orderItem(int code);
const SettingItem *setNoItem(int setNo);

// Rows of each grid (heading row not counted) and whether a row is a service row (No. >= 101).
int gridRows(Grid grid);
bool isServiceRow(Grid grid, int row);
int rowNo(Grid grid, int row);
QString rowCaption(Grid grid, int row);

// The tally grid: group caption (項目名) on a group's first row.
QString tallyGroupCaption(int row);

// Editor kinds of the shared frames.
enum class Editor { TwoWay, ThreeWay, FourWay, TenKey, None };
Editor tallyEditor(int row);

// The shared ten-key's limits of an item (entered units).
struct TenKeyLimits {
    int min = 0, max = 0, init = 0;
    const char *unit = "";
    const char *frameCaption = "";
};
bool tenKeyLimits(int code, TenKeyLimits &limits);

// Item 320 of one line as the grid and the printout show it, given whether any line holds 1
// (bulk setting in force).
QString vwMethodText(bool anyBulk, const QString &value);

// A line's tally group (1-4) as the grid and the printout show it: the group's stored name, or
// "グループn" while the group has none.
QString tallyGroupName(const QStringList &storedNames, int group);

// Option captions of a choice item as the editor shows them.
QStringList optionCaptions(int code);

} // namespace setting

// Value texts (shared routines).
QString gfnsGetUnitSettingText(const QString &value, int code);
QString gfnsGetLineSettingText(const QString &value, int code);
QString gfnsGetTallySettingText(int value, int row);
int gfniLineNoFromColumn(int column, int board);
