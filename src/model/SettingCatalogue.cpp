/*
 * Holds the catalogue of settings behind the unit, line and tally grids and turns stored values
 * into the texts shown for them. build() fills one table on first use, and the lookups search it
 * by grid row, by code or by set number. The text functions treat codes with a unit or special
 * wording themselves and take the rest from the value lists of the table. Row numbers and code
 * numbers are also written out in several functions, so a change to the table has to be carried
 * through to them.
 */
#include "model/SettingCatalogue.h"

#include "model/OperationMode.h"

namespace setting {

namespace {

using V = std::vector<ValueText>;
const V kYesNo{{0, "しない"}, {1, "する"}};
const V kTally{{0, "集計しない"}, {1, "集計する"}};
const V kCs{{0, "しない"}, {1, "する(詳細なし)"}, {2, "する(詳細あり)"}};
const V kBellOn{{13, "100ms"}, {38, "300ms"}, {63, "500ms"}, {88, "700ms"}};
// The same stored number means different times in different lists: 63 is one second here but 500ms
// in kBellOn. A value can therefore be read only through the list of its own item.
const V kSeconds3{{63, "1秒"}, {125, "2秒"}, {188, "3秒"}};

// Items with a value list leave the limits at 0 and init at -1. bySetNo marks an item whose code
// is a set number; orderItem skips these and setNoItem finds only these, so equal numbers of the
// two kinds do not mix.
SettingItem unit(int row, int no, int code, int family, const char *caption, Encoding enc, V values = {}, int lo = 0,
                 int hi = 0, int init = -1, bool bySetNo = false)
{
    return SettingItem{code, family, Grid::Unit, row, no, caption, enc, std::move(values), lo, hi, init, bySetNo, false};
}
SettingItem line(int row, int no, int code, const char *caption, Encoding enc, V values = {}, int lo = 0, int hi = 0,
                 int init = -1)
{
    // Every item of this grid is marked as kept per line, which is what lineItem looks for.
    // SET_LINE_USE alone gets a family of its own.
    return SettingItem{code, code == SET_LINE_USE ? int(SETTYPE_LINE_USE) : int(SETTYPE_LINE), Grid::Line, row, no, caption,
                       enc, std::move(values), lo, hi, init, false, true};
}
SettingItem tally(int row, int no, int code, int family, const char *caption, Encoding enc, V values = {}, int lo = 0,
                  int hi = 0, int init = -1)
{
    return SettingItem{code, family, Grid::Tally, row, no, caption, enc, std::move(values), lo, hi, init, false, false};
}

std::vector<SettingItem> build()
{
    std::vector<SettingItem> t;
    // Unit grid (sstAllSetting). Rows 5-7 share the row 540; row 12 has no row of its own.
    t.push_back(unit(1, 1, SET_MANUAL_MODE, SETTYPE_MANUAL_MODE, "マニュアル動作モード", Encoding::Special));
    {
        // These three rows stand in the unit grid but hold per-line settings. unit() leaves the
        // mark off, so it is set by hand, and lineItem then finds them too. push_back stores a
        // copy, which lets i be reused for the next row.
        SettingItem i = unit(2, 2, SET_TRUNK_CONNECT, SETTYPE_LINE, "接続種別（T1,T2）", Encoding::Options,
                             {{0, "一般"}, {1, "ナンバーディスプレイ"}, {2, "PBダイヤルイン"}, {3, "モデムダイヤルイン"}});
        i.perLine = true;
        t.push_back(i);
        i = unit(3, 3, SET_PB_DIALIN_DIGITS, SETTYPE_LINE, "PBダイヤルイン桁数", Encoding::Number, {}, 1, 4);
        i.perLine = true;
        t.push_back(i);
        i = unit(4, 4, SET_MODEM_DIALIN_DIGITS, SETTYPE_LINE, "モデムダイヤルイン桁数", Encoding::Number, {}, 10, 18);
        i.perLine = true;
        t.push_back(i);
    }
    t.push_back(unit(5, 5, SET_WAIT_DIALIN_DEST, 0, "待機時ダイヤルイン　呼出先１", Encoding::Special));
    t.push_back(unit(8, 6, SET_WAIT_DIALIN_TIME, 0, "待機時ダイヤルイン　呼出時間", Encoding::Number, {}, 10, 240, 30));
    // The zeros and the -1 only repeat the defaults, to reach the last argument that makes this a
    // set-number item.
    t.push_back(unit(9, 7, SETNO_VW_TRANSFER, SETTYPE_UNIT, "ボイスワープ　転送", Encoding::Options,
                     {{0, "使用しない"}, {1, "使用する"}}, 0, 0, -1, true));
    t.push_back(unit(10, 8, SETNO_VW_SILENCE, SETTYPE_UNIT, "ボイスワープ　無音検出", Encoding::Options, kYesNo, 0, 0, -1, true));
    t.push_back(unit(11, 9, SETNO_VW_NOANSWER_DEST, SETTYPE_UNIT, "ボイスワープ　無応答時転送先", Encoding::Text, {}, 0, 0, -1, true));
    t.push_back(unit(13, 101, SETNO_LT_THROUGH, SETTYPE_UNIT, "無条件転送時のL-Tスルー設定", Encoding::Options, kYesNo, 0, 0, -1, true));
    t.push_back(unit(14, 102, SETNO_OPEN_CODE, SETTYPE_UNIT, "リモートメンテ　オープンコード", Encoding::Text, {}, 0, 0, -1, true));
    t.push_back(unit(15, 11, SET_TIME_ADJUST, SETTYPE_SYSTEM, "時刻修正", Encoding::Options,
                     {{0, "±30秒"}, {1, "±10秒"}, {2, "電波時計"}}));
    t.push_back(unit(16, 103, SET_OUTPUT_TERMINAL, SETTYPE_SYSTEM, "出力端子の設定", Encoding::Options,
                     {{0, "時刻修正"}, {1, "タイマー動作"}, {2, "マニュアル動作"}, {3, "全動作"}}));
    t.push_back(unit(17, 104, SET_FAN_START_TEMP, SETTYPE_SYSTEM, "ファン開始温度", Encoding::Number, {}, 0, 100, 60));
    t.push_back(unit(18, 105, SET_FAN_STOP_TEMP, SETTYPE_SYSTEM, "ファン停止温度", Encoding::Number, {}, 0, 100, 50));
    t.push_back(unit(19, 106, SET_TEMP_ALARM_START, SETTYPE_SYSTEM, "温度異常アラーム開始温度", Encoding::Number, {}, 0, 100, 70));
    t.push_back(unit(20, 107, SET_TEMP_ALARM_STOP, SETTYPE_SYSTEM, "温度異常アラーム停止温度", Encoding::Number, {}, 0, 100, 65));
    t.push_back(unit(21, 108, SET_FAN_PERIODIC, 0, "定期ファン稼動", Encoding::Options, kYesNo));
    t.push_back(unit(22, 109, SET_FAN_FAULT_NOTICE, 0, "ファン動作異常時のお知らせ", Encoding::Options, kYesNo));
    // 255 shows the same text as 1. optionCaptions leaves 255 out, so a pick list does not offer
    // the text twice.
    t.push_back(unit(23, 110, SET_HOOK_CUT_TIMING, SETTYPE_UNIT, "フッキング転送回線切断タイミング", Encoding::Options,
                     {{0, "転送先ダイヤル後切断"}, {1, "転送先応答後に切断"}, {255, "転送先応答後に切断"}}));
    // Row 0 keeps an item out of the grid: itemAt accepts only rows above 0, while the lookups by
    // code still find it.
    t.push_back(unit(0, 0, SET_HOOK_CUT_DELAY, SETTYPE_UNIT, "切断時間", Encoding::Options,
                     {{0, "転送先応答後0秒で切断"}, {25, "転送先応答後0.2秒で切断"}, {50, "転送先応答後0.4秒で切断"},
                      {75, "転送先応答後0.6秒で切断"}, {100, "転送先応答後0.8秒で切断"}, {125, "転送先応答後1.0秒で切断"},
                      {150, "転送先応答後1.2秒で切断"}, {255, "転送先応答後1.2秒で切断"}}));

    // Line grid (sstLineSetting).
    t.push_back(line(1, 1, SET_LINE_CONNECT, "接続種別（Ｌ１,Ｌ２）", Encoding::Options, {{1, "一般回線"}, {2, "ND回線"}}));
    t.push_back(line(2, 2, SET_DIAL_KIND, "回線種別", Encoding::Options, {{0, "20PPS"}, {1, "PB"}}));
    t.push_back(line(3, 3, SET_DT_DETECT, "ダイヤルトーン検出", Encoding::Options, kYesNo));
    t.push_back(line(4, 101, SET_DT_OFF_DELAY, "ダイヤルトーンOFFﾃﾞｨﾚｲ時間", Encoding::Options,
                     {{13, "200ms"}, {19, "300ms"}, {25, "400ms"}, {32, "500ms"}}));
    t.push_back(line(5, 4, SET_BELL_POLARITY, "ベル検出　極性判定", Encoding::Options, kYesNo));
    t.push_back(line(6, 102, SET_BELL_ON_DETECT, "ベル検出　ON検出", Encoding::Options, kBellOn));
    t.push_back(line(7, 103, SET_BELL_OFF_DETECT, "ベル検出　OFF検出", Encoding::Options, kBellOn));
    t.push_back(line(8, 104, SET_BELL_OFF_CONFIRM, "ベル検出　OFF確定時間", Encoding::Options,
                     {{157, "2.5s"}, {188, "3.0s"}, {219, "3.5s"}, {250, "4.0s"}}));
    t.push_back(line(9, 105, SET_STANDBY_ANSWER, "待機時応答", Encoding::Options, {{0, "しない"}, {1, "する(90秒)"}, {2, "する(120秒)"}}));
    t.push_back(line(10, 106, SET_HANGUP_DELAY, "終話検出　検出ﾃﾞｨﾚｲ", Encoding::Options, kSeconds3));
    t.push_back(line(11, 107, SET_BUSY_METHOD, "終話検出　Ｂｕｓｙ検出方法", Encoding::Options,
                     {{0, "ML7020"}, {1, "BA1604"}, {2, "ML7020 or BA1604"}}));
    t.push_back(line(12, 108, SET_BUSY_MODE, "Busy検出　検出モード", Encoding::Options, {{0, "1秒周期"}, {1, "周期性"}}));
    // The limits and initial values of this and many other number items appear again in
    // tenKeyLimits and have to be kept equal there.
    t.push_back(line(13, 109, SET_BUSY_ON_DELAY, "Busy検出　ONﾃﾞｨﾚｲ時間", Encoding::HalfMs, {}, 6, 200, 60));
    t.push_back(line(14, 110, SET_BUSY_OFF_DELAY_ML, "Busy検出　OFFﾃﾞｨﾚｲ(ML7020)", Encoding::HalfMs, {}, 6, 200, 60));
    t.push_back(line(15, 111, SET_BUSY_OFF_DELAY_BA, "Busy検出　OFFﾃﾞｨﾚｲ(BA1604)", Encoding::HalfMs, {}, 6, 200, 60));
    t.push_back(line(16, 112, SET_CPC_DETECT, "CPC検出", Encoding::Options, kYesNo));
    t.push_back(line(17, 5, SET_HANGUP_POLARITY, "終話検出　極性判定", Encoding::Options, kYesNo));
    t.push_back(line(18, 6, SET_ANSWER_DETECT, "相手応答検出", Encoding::Options, {{0, "極性反転"}, {1, "音声検出"}}));
    t.push_back(line(19, 113, SET_VOICE_DETECT_TIME, "相手応答検出　音声検出時間", Encoding::HalfMs, {}, 60, 300, 90));
    t.push_back(line(20, 114, SET_VOICE_OFF_DELAY, "相手応答検出　OFFﾃﾞｨﾚｲ時間", Encoding::HalfMs, {}, 6, 200, 40));
    t.push_back(line(21, 115, SET_VOICE_DETECT_COUNT, "相手応答検出　音声検出回数", Encoding::Options,
                     {{0, "1回"}, {1, "2回"}, {2, "3回"}, {3, "4回"}}));
    t.push_back(line(22, 116, SET_OFFHOOK_IN_BELL, "ベル中受話器上げ検出時間", Encoding::HalfMs, {}, 10, 50, 20));
    t.push_back(line(23, 7, SET_ONHOOK_CONFIRM, "受話器下ろし確定時間", Encoding::Options,
                     {{7, "0秒"}, {32, "0.5秒"}, {63, "1.0秒"}, {94, "1.5秒"}, {125, "2.0秒"}, {157, "2.5秒"},
                      {188, "3.0秒"}, {219, "3.5秒"}, {250, "4.0秒"}}));
    // Here 0 means yes and 1 means no, the reverse of kYesNo, so the shared list cannot be used.
    // The same holds for SET_HOOK_DT_BUSY below.
    t.push_back(line(24, 117, SET_TEL_LINE_NOISE, "TEL-LINE接続時のノイズ対策", Encoding::Options, {{0, "する"}, {1, "しない"}}));
    t.push_back(line(25, 118, SET_MESSAGE_DELAY, "メッセージ送出ﾃﾞｨﾚｲ", Encoding::Options, kSeconds3));
    t.push_back(line(26, 8, SET_DIGIT_INTERVAL, "選択番号　桁間時間", Encoding::Options,
                     {{63, "1.0秒"}, {94, "1.5秒"}, {125, "2.0秒"}, {157, "2.5秒"}, {188, "3.0秒"}, {219, "3.5秒"}, {250, "4.0秒"}}));
    t.push_back(line(27, 9, SET_HOOKING_TIME, "フッキング時間", Encoding::Options,
                     {{50, "400ms"}, {75, "600ms"}, {100, "800ms"}, {125, "1000ms"}}));
    t.push_back(line(28, 10, SET_CHASE_INTERVAL, "追っかけ間隔時間", Encoding::Options,
                     {{32, "1秒"}, {63, "2秒"}, {94, "3秒"}, {125, "4秒"}, {157, "5秒"}, {188, "6秒"}, {219, "7秒"}, {250, "8秒"}}));
    t.push_back(line(29, 11, SET_PBX_RECALL_BELL, "PBX内線呼戻しベル検出", Encoding::Options,
                     {{0, "検出しない"}, {1, "0秒後から"}, {2, "1秒後から"}, {3, "2秒後から"}, {4, "3秒後から"}}));
    t.push_back(line(30, 12, SET_LINE_BLOCK_TIME, "回線閉塞時間", Encoding::Number, {}, 1, 99, 30));
    t.push_back(line(31, 119, SET_VW_METHOD, "ボイスワープ設定方式", Encoding::Options, {{0, "個別設定"}, {1, ""}}));
    t.push_back(line(32, 120, SET_CALL_RESTRICT, "発信規制", Encoding::Options, {{0, "しない"}, {1, "する"}, {2, "交互"}}));
    t.push_back(line(33, 121, SET_RESTRICT_ON_TIME, "発信規制　交互規制ON時間", Encoding::Tenths, {}, 1, 250, 30));
    t.push_back(line(34, 122, SET_RESTRICT_OFF_TIME, "発信規制　交互規制OFF時間", Encoding::Tenths, {}, 1, 250, 5));
    t.push_back(line(35, 13, SET_LINE_USE, "集計グループ", Encoding::Special));
    t.push_back(line(36, 123, SET_MODEM_INPUT, "モデム入力信号切替", Encoding::Options, {{0, "ML7020-LI1"}, {1, "ML7020-LI2"}}));
    t.push_back(line(37, 124, SET_HOOK_DT_BUSY, "フッキング後のDT/Busy検出", Encoding::Options, {{0, "する"}, {1, "しない"}}));
    t.push_back(line(38, 125, SET_HOOK_BACK_TIME, "通話に戻すフッキング時間", Encoding::Number, {}, 1, 4));
    t.push_back(line(39, 126, SET_CALL_BAN_AFTER_RELEASE, "回線開放後の発信禁止時間", Encoding::Number, {}, 0, 6));
    t.push_back(line(40, 127, SET_ONHOOK_CONFIRM_MODE, "受話器下ろし確定設定", Encoding::Options,
                     {{0, "設定項目 「7」に従う"}, {1, "0.1秒固定"}, {255, "0.1秒固定"}}));
    t.push_back(line(41, 128, SET_TEL_LINE_SWITCH, "TEL-LINE接続動作", Encoding::Options,
                     {{0, "そのまま　切替"}, {1, "100ms"}, {2, "200ms"}, {3, "300ms"}, {4, "400ms"}, {5, "500ms"}, {255, "そのまま　切替"}}));
    t.push_back(line(0, 0, SET_ORDER50, "", Encoding::Options, {{0, "しない"}, {1, "する"}, {2, "10秒交互"}}));

    // Tally grid (sstShukeiSetting); 640 and 646 are kept by the writers.
    t.push_back(tally(1, 1, SET_TALLY_HOUR, SETTYPE_SYSTEM, "時集計", Encoding::Options, kTally));
    t.push_back(tally(2, 2, SET_TALLY_DAY, SETTYPE_SYSTEM, "日集計", Encoding::Options, kTally));
    t.push_back(tally(3, 3, SET_TALLY_WEEK, SETTYPE_SYSTEM, "週集計", Encoding::Options, kTally));
    t.push_back(tally(4, 4, SET_TALLY_MONTH, SETTYPE_SYSTEM, "月集計", Encoding::Options, kTally));
    t.push_back(tally(5, 101, SET_TALLY_START_HOUR, SETTYPE_SYSTEM, "集計開始時刻", Encoding::Number, {}, 0, 23, 0));
    t.push_back(tally(6, 5, SET_TALLY_OVERWRITE, SETTYPE_SYSTEM, "データの上書き", Encoding::Options,
                      {{0, "上書きしない"}, {1, "上書きする"}}));
    const std::pair<int, const char *> units[] = {{400, "即時応答"}, {410, "即時放棄"}, {420, "本体応答後応答"},
                                                  {430, "本体応答後放棄"}, {440, "トラフィック集計動作時応答"},
                                                  {441, "トラフィック集計動作時放棄"}};
    // The number shown runs one behind the row because row 5 is numbered 101. The two loops fill
    // rows 7 to 12 and 13 to 17, and the items after them have fixed rows from 18. One more entry
    // in either list would run into row 18, where itemAt would return only the first match.
    int r = 7;
    for (const auto &[code, caption] : units) {
        t.push_back(tally(r, r - 1, code, SETTYPE_SYSTEM, caption, Encoding::Number, {}, 1, 100, 10));
        ++r;
    }
    const std::pair<int, const char *> disp[] = {{641, "選択転送"}, {642, "ツリー転送"}, {643, "ダイレクト転送"},
                                                 {644, "無条件転送"}, {645, "即時応答"}};
    for (const auto &[code, caption] : disp) {
        t.push_back(tally(r, r - 1, code, SETTYPE_TALLY_DISPLAY, caption, Encoding::Options, kYesNo));
        ++r;
    }
    // The three values of kCs, here and in the next item, are what makes tallyEditor choose the
    // three-way editor.
    t.push_back(tally(18, 17, SET_DISP_CS_ANSWER, SETTYPE_TALLY_DISPLAY, "応答", Encoding::Options, kCs));
    t.push_back(tally(19, 18, SET_DISP_CS_ABANDON, SETTYPE_TALLY_DISPLAY, "放棄", Encoding::Options, kCs));
    t.push_back(tally(20, 19, SET_DISP_OUTOU, SETTYPE_TALLY_DISPLAY, "応答専用", Encoding::Options, kYesNo));
    t.push_back(tally(21, 20, SET_DISP_OTHER, SETTYPE_TALLY_DISPLAY, "通話・全回線話中", Encoding::Options, kYesNo));
    t.push_back(tally(0, 0, SET_DISP_IVR, SETTYPE_TALLY_DISPLAY, "", Encoding::Options, {{0, ""}, {1, ""}}));
    t.push_back(tally(0, 0, SET_DISP_646, SETTYPE_TALLY_DISPLAY, "", Encoding::Options, {{0, ""}, {1, ""}}));
    return t;
}

struct UnitRowText {
    int row;
    int no;
    const char *caption;
};
// Unit grid rows that no item of their own fills.
const UnitRowText kUnitExtra[] = {{6, 0, "待機時ダイヤルイン　呼出先２"}, {7, 0, "待機時ダイヤルイン　呼出先３"}, {12, 10, "フッキング 転送"}};

} // namespace

const std::vector<SettingItem> &allItems()
{
    // The table is built at the first call and never changed afterwards, so the pointers the
    // lookups return stay valid until the program ends.
    static const std::vector<SettingItem> t = build();
    return t;
}

// Returns null for a row without an item, such as unit rows 6, 7 and 12, which rowNo and
// rowCaption fill from kUnitExtra.
const SettingItem *itemAt(Grid grid, int row)
{
    for (const SettingItem &i : allItems())
        if (i.grid == grid && i.row == row && row > 0)
            return &i;
    return nullptr;
}

// Finds the whole line grid and also the three per-line items of the unit grid.
const SettingItem *lineItem(int code)
{
    for (const SettingItem &i : allItems())
        if (i.perLine && i.code == code)
            return &i;
    return nullptr;
}

// Searches all three grids, so an order code must be unique among the items that are not set
// numbers; otherwise the first one in build() order wins.
const SettingItem *orderItem(int code)
{
    for (const SettingItem &i : allItems())
        if (!i.bySetNo && i.code == code)
            return &i;
    return nullptr;
}

const SettingItem *setNoItem(int setNo)
{
    for (const SettingItem &i : allItems())
        if (i.bySetNo && i.code == setNo)
            return &i;
    return nullptr;
}

int gridRows(Grid grid)
{
    // The counts are the highest rows used in build() and must grow with it.
    switch (grid) {
    case Grid::Unit: return 23;
    case Grid::Line: return 41;
    case Grid::Tally: return 21;
    }
    return 0;
}

int rowNo(Grid grid, int row)
{
    if (const SettingItem *i = itemAt(grid, row))
        return i->no;
    if (grid == Grid::Unit)
        for (const UnitRowText &e : kUnitExtra)
            if (e.row == row)
                return e.no;
    return 0;
}

// The numbers of ordinary rows stay below 101: unit row 12 has 10 and is none, while row 13 has
// 101 and is one.
bool isServiceRow(Grid grid, int row) { return rowNo(grid, row) >= 101; }

QString rowCaption(Grid grid, int row)
{
    if (grid == Grid::Unit)
        for (const UnitRowText &e : kUnitExtra)
            if (e.row == row)
                return QString::fromUtf8(e.caption);
    if (const SettingItem *i = itemAt(grid, row))
        return QString::fromUtf8(i->caption);
    return {};
}

QString tallyGroupCaption(int row)
{
    // Only the first row of each group has a heading; the others return an empty text. The row
    // numbers follow the layout in build().
    switch (row) {
    case 1: return QStringLiteral("集計動作");
    case 7: return QStringLiteral("集計単位時間");
    case 13: return QStringLiteral("応答・転送（RUD）");
    case 14: return QStringLiteral("集計表示");
    case 18: return QStringLiteral("お待たせ　集計表示");
    case 20: return QStringLiteral("応答専用　集計表示");
    case 21: return QStringLiteral("その他　集計表示");
    default: return {};
    }
}

Editor tallyEditor(int row)
{
    const SettingItem *i = itemAt(Grid::Tally, row);
    if (!i)
        return Editor::None;
    if (i->encoding == Encoding::Number)
        return Editor::TenKey;
    // The length of the value list decides, so adding a second spelling of a value, such as a 255
    // entry, to a two-value item would switch its editor.
    return i->values.size() == 3 ? Editor::ThreeWay : Editor::TwoWay;
}

// l is written only when the code is found. A false result leaves the caller's limits untouched
// and means the code has no numeric entry here.
bool tenKeyLimits(int code, TenKeyLimits &l)
{
    struct Row {
        int code, min, max, init;
        const char *unit, *caption;
    };
    static const Row rows[] = {
        {550, 10, 240, 30, "秒", "待機時ダイヤルイン　呼出時間"},
        {580, 0, 100, 60, "℃", "ファン開始温度"},
        {590, 0, 100, 50, "℃", "ファン停止温度"},
        {600, 0, 100, 70, "℃", "温度異常アラーム開始温度"},
        {610, 0, 100, 65, "℃", "温度異常アラーム停止温度"},
        {160, 6, 200, 60, "ms", "Busy検出 ONディレイ時間"},
        {170, 6, 200, 60, "ms", "Busy検出 OFFディレイ(ML7020)"},
        {180, 6, 200, 60, "ms", "Busy検出 OFFディレイ(BA1604)"},
        {211, 60, 300, 90, "ms", "相手応答検出　音声検出時間"},
        {212, 6, 200, 40, "ms", "相手応答検出　検出OFFディレイ時間"},
        {220, 10, 50, 20, "ms", "ベル中受話器上げ検出時間"},
        {333, 1, 250, 30, "秒", "発信規制　交互規制ON時間"},
        {334, 1, 250, 5, "秒", "発信規制　交互規制OFF時間"},
        {380, 0, 23, 0, "時", "集計開始時刻"},
        {400, 1, 100, 10, "秒", "即時応答"},
        {410, 1, 100, 10, "秒", "即時放棄"},
        {420, 1, 100, 10, "秒", "本体応答後応答"},
        {430, 1, 100, 10, "秒", "本体応答後放棄"},
        {440, 1, 100, 10, "秒", "トラフィック集計動作時応答"},
        {441, 1, 100, 10, "秒", "トラフィック集計動作時放棄"},
    };
    for (const Row &r : rows)
        if (r.code == code) {
            l = TenKeyLimits{r.min, r.max, r.init, r.unit, r.caption};
            return true;
        }
    return false;
}

// Without a bulk setting the value is not looked at. Otherwise the text is compared exactly, so
// anything but "0" or "1" gives an empty result.
QString vwMethodText(bool anyBulk, const QString &value)
{
    if (!anyBulk)
        return QStringLiteral("個別設定");
    if (value == QLatin1String("0"))
        return QStringLiteral("一括設定　大代表");
    if (value == QLatin1String("1"))
        return QStringLiteral("大代表以外");
    return {};
}

QString tallyGroupName(const QStringList &storedNames, int group)
{
    // Groups count from 1. value() returns an empty string beyond the list, so a short list and an
    // empty name both lead to the default, "グループ2" for group 2.
    const QString name = storedNames.value(group - 1);
    return name.isEmpty() ? QStringLiteral("グループ%1").arg(group) : name;
}

QStringList optionCaptions(int code)
{
    // These pick lists use other wording or spacing than the grid. SET_PB_DIALIN_DIGITS needs its
    // case because it is a number item without a value list and would otherwise yield nothing.
    switch (code) {
    case SET_LINE_CONNECT: return {QStringLiteral("一般回線"), QStringLiteral("ナンバーディスプレイ(ND)回線")};
    case SET_HOOK_CUT_TIMING: return {QStringLiteral("転送先ダイヤル後切断"), QStringLiteral("転送先応答後に切断")};
    // Nine captions stand for the nine values of the item, in the same order; a change to one list
    // needs the same change in the other.
    case SET_ONHOOK_CONFIRM: return {QStringLiteral("  0秒"), QStringLiteral("0.5秒"), QStringLiteral("1.0秒"), QStringLiteral("1.5秒"),
                                     QStringLiteral("2.0秒"), QStringLiteral("2.5秒"), QStringLiteral("3.0秒"), QStringLiteral("3.5秒"),
                                     QStringLiteral("4.0秒")};
    case SET_CALL_RESTRICT: return {QStringLiteral("しない "), QStringLiteral("する"), QStringLiteral("交互")};
    case SET_PB_DIALIN_DIGITS: return {QStringLiteral("１桁"), QStringLiteral("２桁"), QStringLiteral("３桁"), QStringLiteral("４桁")};
    default: break;
    }
    QStringList out;
    // Codes are taken as order codes, so a set number finds nothing here and an unknown code gives
    // an empty list.
    const SettingItem *i = orderItem(code);
    if (!i)
        return out;
    for (const ValueText &v : i->values)
        if (v.value != 255)
            out << QString::fromUtf8(v.text);
    return out;
}

} // namespace setting

using namespace setting;

namespace {

// Accepts a null item, so callers can pass a lookup result straight on; a value missing from the
// list also gives an empty text.
QString listed(const SettingItem *item, int v)
{
    if (!item)
        return {};
    for (const ValueText &t : item->values)
        if (t.value == v)
            return QString::fromUtf8(t.text);
    return {};
}

// A value text that is no whole number reads as no value: the texts stay empty.
bool number(const QString &value, int &n)
{
    bool ok = false;
    n = value.trimmed().toInt(&ok);
    return ok;
}

} // namespace

QString gfnsGetUnitSettingText(const QString &value, int code)
{
    int n = 0;
    // These codes come before the number check because their text is passed on as stored, with at
    // most a unit added. Behind the check, a value that is not a whole number would be lost.
    switch (code) {
    case 11:
    case 13: return value;
    case 330:
    case 331: return value + QStringLiteral("桁");
    case 16: case 17: case 18: case 19: return value + QStringLiteral("℃");
    default: break;
    }
    if (!number(value, n))
        return {};
    switch (code) {
    case 570: {
        // The unit grid shows no text for standby, follows selection with the value text as
        // given, and calls a tree a tree pattern.
        const std::optional<model::DecodedMode> mode = model::decodeActMode(n);
        if (!mode || mode->kind == model::ActMode::Taiki)
            return {};
        // Selection keeps the stored text, so "3" gives "選択転送3"; 49 gives "ツリーパターン2", and 64 goes
        // through actModeText as "無条件転送1".
        if (mode->kind == model::ActMode::Sentaku)
            return model::actModeName(mode->kind) + value;
        if (mode->kind == model::ActMode::Tree)
            return QStringLiteral("ツリーパターン") + QString::number(mode->number);
        return model::actModeText(n);
    }
    // Values 4 and 5 have no entry of their own and are shown as 0 and 1, so 5 reads "ナンバーディスプレイ".
    case 300: return listed(orderItem(SET_TRUNK_CONNECT), n == 4 ? 0 : n == 5 ? 1 : n);
    case 9: return listed(setNoItem(SETNO_VW_TRANSFER), n);
    // Four codes share the plain no/yes list and borrow it from the periodic fan item; changing
    // that item's texts changes all four.
    case 10: case 12: case 20: case 21: return listed(orderItem(SET_FAN_PERIODIC), n);
    case 14: return listed(orderItem(SET_TIME_ADJUST), n);
    case 15: return listed(orderItem(SET_OUTPUT_TERMINAL), n);
    // Only 0 gets a text. The other listed values stay empty here although the table has texts for
    // them.
    case 651: return n == 0 ? listed(orderItem(SET_HOOK_CUT_TIMING), 0) : QString();
    case 652: return listed(orderItem(SET_HOOK_CUT_DELAY), n);
    default: return {};
    }
}

QString gfnsGetLineSettingText(const QString &value, int code)
{
    int n = 0;
    if (code == 330 || code == 331)
        return value + QStringLiteral("桁");
    if (!number(value, n))
        return {};
    switch (code) {
    case 160: case 170: case 180: case 211: case 212: case 220:
        // The stored number counts steps of two milliseconds, so 60 is shown as "120ms".
        return QString::number(n * 2) + QStringLiteral("ms");
    case 310: return n == 0 ? QStringLiteral("無制限") : value + QStringLiteral("分");
    case 333:
    case 334:
        // The value is in tenths of a second. Formatting a whole number would drop the decimal, so
        // it is added by hand: 30 gives "3.0秒", 5 gives "0.5秒" through the line below, and 0 gives
        // "0秒".
        if (n >= 10 && n % 10 == 0)
            return QString::number(n / 10) + QStringLiteral(".0秒");
        return QString::number(n / 10.0) + QStringLiteral("秒");
    case 336: return QStringLiteral("×") + value;
    case 337: return value + QStringLiteral("秒");
    // The value is in hundreds of milliseconds, so the zeros are simply appended: 3 gives "300ms".
    // Both 0 and 255 mean no delay step and share one text.
    case 654: return n == 0 || n == 255 ? QStringLiteral("そのまま　切替") : value + QStringLiteral("00ms");
    case 320: return n == 0 ? QStringLiteral("個別設定") : QString();
    case 300: return {};
    // lineItem is used rather than orderItem, so codes of settings that are not kept per line give
    // an empty text.
    default: return listed(lineItem(code), n);
    }
}

QString gfnsGetTallySettingText(int value, int row)
{
    const SettingItem *i = itemAt(Grid::Tally, row);
    if (!i)
        return {};
    // Row 5 is the starting hour and rows 7 to 12 are the unit times, as build() lays them out.
    // These number items have no value list, so listed() would return nothing for them.
    if (row == 5)
        return QString::number(value) + QStringLiteral("時");
    if (row >= 7 && row <= 12)
        return QString::number(value) + QStringLiteral("秒");
    return listed(i, value);
}

int gfniLineNoFromColumn(int column, int board)
{
    if (column < 3 || column > 8)
        return 0;
    return board * 6 + column - 2;
}
