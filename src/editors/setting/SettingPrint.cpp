/*
 * Lays out the settings as a fixed sheet of numbered rows and prints that sheet. settingPrintRows
 * first fills in captions, heights, page breaks and hidden flags, then reads the database section
 * by section and puts each text at its row and column. printSettingRows takes the finished rows,
 * knows nothing of their content, and turns them into boxes and text with a header on each page.
 * Many values are placed purely by the order of their query, so the caption tables, the row
 * numbers and the ORDER BY clauses have to agree.
 */
#include "editors/setting/SettingPrint.h"

#include "model/SettingCatalogue.h"
#include "editors/setting/UnitSettings.h"
#include "platform/Database.h"
#include "print/PrintRun.h"
#include "print/PrintSurface.h"
#include "print/mdlSpreadPrint.h"

#include <QHash>
#include <QVariant>

namespace setting {

namespace {

// The sheet's row numbers are fixed, and hidden rows keep theirs, so data can be placed by number
// whatever the mode.
constexpr int kRows = 234;
// The first item row of each board. The board name is two rows above and the column heads one
// above; with 41 item rows and two blank rows the next block starts 45 rows later.
const int kBoardFirst[] = {33, 78, 123, 168};
const QString kUnused = QStringLiteral("――――――");

// The number is kept as text because a continuation row has none; an empty one converts to 0 and
// so is not taken for a service item.
struct Caption {
    int row;
    const char *no;
    const char *caption;
};

const Caption kUnitRows[] = {
    {4, "1", "マニュアル動作モード"}, {5, "2", "接続種別（T1,T2）"}, {6, "3", "PBダイヤルイン桁数"},
    {7, "4", "モデムダイヤルイン桁数"}, {8, "5", "待機時ダイヤルイン　呼出先１"}, {9, "", "待機時ダイヤルイン　呼出先２"},
    {10, "", "待機時ダイヤルイン　呼出先３"}, {11, "6", "待機時ダイヤルイン　呼出時間"}, {12, "7", "ボイスワープ　転送"},
    {13, "8", "ボイスワープ　無音検出"}, {14, "9", "ボイスワープ　無応答時転送先"}, {15, "10", "フッキング　転送"},
    {16, "101", "無条件転送時の L-Tスルー設定"}, {17, "102", "リモートメンテ　オープンコード"}, {18, "11", "時刻修正"},
    {19, "103", "出力端子の設定"}, {20, "104", "ファン開始温度"}, {21, "105", "ファン停止温度"},
    {22, "106", "温度異常アラーム開始温度"}, {23, "107", "温度異常アラーム停止温度"}, {24, "108", "定期ファン稼動"},
    {25, "109", "ファン動作異常時のお知らせ"}, {26, "110", "フッキング転送回線切断タイミング"},
};

// Sheet rows follow the order of the table, not the printed number. The first 34 entries have to
// match the order of the grid query, entry 35 is the tally group, and the last six follow the tail
// array.
struct LineRow {
    int no;
    const char *caption;
    int code;
};
const LineRow kLineRows[] = {
    {1, "接続種別（L1,L2）", 30}, {2, "回線種別", 40}, {3, "ダイヤルトーン検出", 60}, {101, "ダイヤルトーンOFFディレイ時間", 70},
    {4, "ベル検出　極性判定", 80}, {102, "ベル検出　ON検出", 90}, {103, "ベル検出　OFF検出", 100}, {104, "ベル検出　OFF確定時間", 110},
    {105, "待機時応答", 120}, {106, "終話検出　検出ディレイ", 130}, {107, "終話検出　Busy検出方法", 140}, {108, "Busy検出　検出モード", 150},
    {109, "Busy検出　ONディレイ時間", 160}, {110, "Busy検出　OFFディレイ(ML7020)", 170}, {111, "Busy検出　OFFディレイ(BA1604)", 180},
    {112, "CPC検出", 190}, {5, "終話検出　極性判定", 200}, {6, "相手応答検出", 210}, {113, "相手応答検出　音声検出時間", 211},
    {114, "相手応答検出　OFFディレイ時間", 212}, {115, "相手応答検出　音声検出回数", 213}, {116, "ベル中受話器上げ検出時間", 220},
    {7, "受話器下ろし確定時間", 230}, {117, "TEL-LINE接続時のノイズ対策", 240}, {118, "メッセージ送出ディレイ", 250},
    {8, "選択番号　桁間時間", 260}, {9, "フッキング時間", 270}, {10, "追っかけ間隔時間", 280}, {11, "PBX内線呼戻しベル検出", 290},
    {12, "回線閉塞時間", 310}, {119, "ボイスワープ設定方式", 320}, {120, "発信規制", 332}, {121, "発信規制　交互規制ON時間", 333},
    {122, "発信規制　交互規制OFF時間", 334}, {13, "集計グループ", 560}, {123, "モデム入力信号切替", 41},
    {124, "フッキング後のDT/Busy検出", 335}, {125, "通話に戻すフッキング時間", 336}, {126, "回線解放後の発信禁止時間", 337},
    {127, "受話器下ろし確定設定", 653}, {128, "LINE-TEL接続動作", 654},
};

// The group name stands only at the first row of its group and is empty below it.
struct TallyRow {
    int row;
    const char *no;
    const char *group;
    const char *caption;
};
const TallyRow kTallyRows[] = {
    {214, "1", "集計動作", "時集計"}, {215, "2", "", "日集計"}, {216, "3", "", "週集計"}, {217, "4", "", "月集計"},
    {218, "101", "", "集計開始時刻"}, {219, "5", "", "データの上書き"}, {220, "6", "集計単位時間", "即時応答"},
    {221, "7", "", "即時放棄"}, {222, "8", "", "本体応答後応答"}, {223, "9", "", "本体応答後放棄"},
    {224, "10", "", "トラフィック集計\n動作時応答"}, {225, "11", "", "トラフィック集計\n動作時放棄"},
    {226, "12", "応答・転送（RUD）集計表示", "選択転送"}, {227, "13", "", "ツリー転送"}, {228, "14", "", "ダイレクト転送"},
    {229, "15", "", "無条件転送"}, {230, "16", "", "即時応答"}, {231, "17", "お待たせ集計表示", "応答"}, {232, "18", "", "放棄"},
    {233, "19", "応答専用　集計表示", "応答専用"}, {234, "20", "その他　集計表示", "通話・全回線話中"},
};

const QString kFullDigits = QStringLiteral("１２３４５６７８９０");

// The digit string starts at 1 and ends with 0, so 0 needs index 9: 10 takes indexes 0 and 9 and
// gives １０. The number must not be negative, as a minus sign has no digit value to index with.
QString fullNumber(int n)
{
    QString s;
    for (QChar c : QString::number(n))
        s += kFullDigits.at(c == QLatin1Char('0') ? 9 : c.digitValue() - 1);
    return s;
}

using print::detail::rows;
using print::detail::value;

} // namespace

// The text can grow: ガ is U+30AC, index 11 of the table, and becomes the two characters ｶﾞ.
// Full-width ASCII is a fixed distance from plain ASCII, so Ａ at U+FF21 becomes U+0041. Kanji,
// hiragana and whatever else has no rule pass through unchanged.
QString toHalfWidth(const QString &text)
{
    // U+30A1..U+30F4 in half-width forms; small and voiced kana take their nearest form.
    static const char *const kana[] = {
        "ｧ", "ｱ", "ｨ", "ｲ", "ｩ", "ｳ", "ｪ", "ｴ", "ｫ", "ｵ", "ｶ", "ｶﾞ", "ｷ", "ｷﾞ", "ｸ", "ｸﾞ", "ｹ", "ｹﾞ", "ｺ", "ｺﾞ",
        "ｻ", "ｻﾞ", "ｼ", "ｼﾞ", "ｽ", "ｽﾞ", "ｾ", "ｾﾞ", "ｿ", "ｿﾞ", "ﾀ", "ﾀﾞ", "ﾁ", "ﾁﾞ", "ｯ", "ﾂ", "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ",
        "ﾄﾞ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾊﾞ", "ﾊﾟ", "ﾋ", "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ", "ﾍﾞ", "ﾍﾟ", "ﾎ", "ﾎﾞ",
        "ﾎﾟ", "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ", "ｬ", "ﾔ", "ｭ", "ﾕ", "ｮ", "ﾖ", "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "ﾜ", "ﾜ", "ｲ",
        "ｴ", "ｦ", "ﾝ", "ｳﾞ"};
    QString out;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x30A1 && u <= 0x30F4)
            out += QString::fromUtf8(kana[u - 0x30A1]);
        else if (u == 0x30FC)
            out += QChar(0xFF70);
        else if (u == 0x30FB)
            out += QChar(0xFF65);
        else if (u >= 0xFF01 && u <= 0xFF5E)
            out += QChar(u - 0xFEE0);
        else if (u == 0x3000)
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

// Captions are set before any data is read. Data for hidden rows is read and filled in as well, so
// serviceMode decides what is shown but, apart from the open code, not what is placed in a cell.
QVector<PrintRow> settingPrintRows(platform::Database &db, bool serviceMode)
{
    QVector<PrintRow> t(kRows);
    for (int r = 0; r < kRows; ++r) {
        t[r].row = r + 1;
        t[r].cells = QStringList(8, QString());
        t[r].height = 220;
    }
    // Rows and columns count from 1 here, as on the sheet, while the vectors count from 0. The
    // vector keeps its size from now on, so the references handed out stay valid.
    const auto at = [&](int row) -> PrintRow & { return t[row - 1]; };
    const auto set = [&](int row, int col, const QString &s) { at(row).cells[col - 1] = s; };
    // The heading flag is set for each boxed table row, not just for column heads. spanFrom names
    // the column that stretches to the right edge; 0 matches no column, so all eight are drawn.
    const auto table = [&](int row, int spanFrom) {
        at(row).heading = true;
        at(row).spanFrom = spanFrom;
    };

    const auto headings = [&](int row, const QStringList &heads, int spanFrom) {
        for (int c = 0; c < heads.size(); ++c)
            set(row, c + 1, heads.at(c));
        table(row, spanFrom);
    };

    // Captions of the template.
    set(1, 1, QStringLiteral("　本体設定"));
    headings(3, {QStringLiteral("No"), QStringLiteral("設定項目"), QStringLiteral("設定内容")}, 3);
    for (const Caption &c : kUnitRows) {
        set(c.row, 1, QString::fromUtf8(c.no));
        set(c.row, 2, QString::fromUtf8(c.caption));
        table(c.row, 3);
        // Numbers from 101 upwards are service items and are left out of the normal print; the
        // same rule is applied to the line and tally rows.
        at(c.row).hidden = !serviceMode && QByteArray(c.no).toInt() >= 101;
    }
    set(29, 1, QStringLiteral("　個別回線設定"));
    const char *const boards[] = {"A", "B", "C", "D"};
    // The board name goes into column 2. Since column 1 stays empty, printSettingRows does not set
    // it in the larger font of the section titles.
    for (int b = 0; b < 4; ++b) {
        const int w = kBoardFirst[b];
        set(w - 2, 2, QStringLiteral("LINEボード　") + QLatin1String(boards[b]));
        QStringList heads{QStringLiteral("No"), QStringLiteral("設定項目")};
        for (int c = 0; c < 6; ++c)
            heads << QStringLiteral("回線") + fullNumber(b * 6 + c + 1);
        headings(w - 1, heads, 0);
        for (int k = 0; k < 41; ++k) {
            set(w + k, 1, QString::number(kLineRows[k].no));
            set(w + k, 2, QString::fromUtf8(kLineRows[k].caption));
            table(w + k, 0);
            at(w + k).hidden = !serviceMode && kLineRows[k].no >= 101;
        }
    }
    set(211, 1, QStringLiteral("　集計設定"));
    headings(213, {QStringLiteral("No"), QStringLiteral("項目名"), QStringLiteral("設定項目"), QStringLiteral("設定内容")}, 4);
    for (const TallyRow &c : kTallyRows) {
        set(c.row, 1, QString::fromUtf8(c.no));
        set(c.row, 2, QString::fromUtf8(c.group));
        set(c.row, 3, QString::fromUtf8(c.caption));
        table(c.row, 4);
        // A caption with a line break prints as two lines and needs the taller row.
        if (QByteArray(c.caption).contains('\n'))
            at(c.row).height = 400;
        at(c.row).hidden = !serviceMode && QByteArray(c.no).toInt() >= 101;
    }

    // Page breaks; in service mode the board blocks take the short rows so that each fits a page.
    for (int r : serviceMode ? QVector<int>{29, 76, 121, 166, 211} : QVector<int>{76, 166})
        at(r).breakBefore = true;
    // A board block has 43 rows: 40 at 172 and the three exceptions at 220 come to 7540, against
    // 9460 at full height. A height below 200 also makes printSettingRows use its smallest font.
    // The normal print leaves out the service items and needs fewer page breaks, so boards B and C
    // share a page there.
    if (serviceMode)
        for (int w : kBoardFirst)
            for (int r = w - 2; r <= w + 40; ++r)
                if (r != w + 34 && r != w + 39 && r != w + 40)
                    at(r).height = 172; // 8.59 points

    // Unit settings.
    const QVector<QVariantList> unitRows = rows(db, QStringLiteral("SELECT fldSetNo, fldValue, fldData FROM tblSetting "
                                                                   "WHERE fldSetType = 1 AND fldSetNo BETWEEN 1 AND 5 ORDER BY fldSetNo"));
    // Set numbers 1 to 3 go to rows 12 to 14 and 4 and 5 to rows 16 and 17; row 15 is skipped
    // because its text is derived from the connection type below. Numbers 3 and 5 are texts held
    // in fldData, the others codes held in fldValue.
    for (const QVariantList &r : unitRows) {
        const int n = r.value(0).toInt();
        const int row = n <= 3 ? 11 + n : 12 + n;
        if (n == 5) // the open code is printed as it stands only in service mode
            set(row, 3, serviceMode ? r.value(2).toString() : maskedOpenCode(r.value(2).toString()));
        else if (n == 3)
            set(row, 3, gfnsGetUnitSettingText(r.value(2).toString(), 11));
        else
            set(row, 3, gfnsGetUnitSettingText(r.value(1).toString(), row - 3));
    }
    set(4, 3, gfnsGetUnitSettingText(value(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 8")).toString(), 570));
    const auto line1 = [&](int code) {
        return value(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineNo = 1"), {code}).toString();
    };
    // One stored code fills two rows: its text is the connection type in row 5, and 4 or 5 means
    // in row 15 that hooking transfer is used.
    const QString trunk = line1(300);
    set(5, 3, toHalfWidth(gfnsGetUnitSettingText(trunk, 300)));
    set(15, 3, trunk == QLatin1String("4") || trunk == QLatin1String("5") ? QStringLiteral("使用する") : QStringLiteral("使用しない"));
    set(6, 3, gfnsGetUnitSettingText(line1(330), 330));
    set(7, 3, gfnsGetUnitSettingText(line1(331), 331));
    // Rows are filled by position, so each expected record must exist. The text function takes an
    // index that runs with the row: row 18 gives 14 and row 20 gives 16.
    int row = 18;
    for (const QVariantList &r : rows(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder BETWEEN 450 AND 460 ORDER BY fldOrder")))
        set(row, 3, gfnsGetUnitSettingText(r.value(0).toString(), row - 4)), ++row;
    row = 20;
    for (const QVariantList &r : rows(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder BETWEEN 580 AND 630 ORDER BY fldOrder")))
        set(row, 3, gfnsGetUnitSettingText(r.value(0).toString(), row - 4)), ++row;
    const QVector<QVariantList> standby = rows(db, QStringLiteral("SELECT fldTEL1, fldTEL2, fldTEL3, fldCall1To2, fldCall2To3, fldValue "
                                                                  "FROM tblSetting WHERE fldOrder BETWEEN 540 AND 550 ORDER BY fldOrder"));
    // The code below takes the numbers from the first record and the call time from the second, so
    // both have to be there.
    if (standby.size() < 2)
        print::detail::fail(print::PRNERR_DATA, QStringLiteral("missing standby rows"));
    // 255 marks a number that is not set and prints as an empty cell.
    const auto blank = [](const QVariant &v) { return v.toString() == QLatin1String("255") ? QString() : v.toString(); };
    const QVariantList &d = standby.at(0);
    // The destinations form a chain: the third is printed only if both steps are on, so with
    // call12 off rows 9 and 10 stay empty even when call23 is on.
    const bool call12 = d.value(3).toInt() != 0, call23 = d.value(4).toInt() != 0;
    set(8, 3, blank(d.value(0)));
    set(9, 3, call12 ? blank(d.value(1)) : QString());
    set(10, 3, call12 && call23 ? blank(d.value(2)) : QString());
    const int wait = standby.at(1).value(5).toInt();
    set(11, 3, wait == 0 ? QStringLiteral("無制限") : QString::number(wait) + QStringLiteral("秒"));
    // The first record decides whether the line is cut by time at all: at 0 its own text is
    // printed, otherwise the text of the second record.
    const QVector<QVariantList> cut = rows(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder BETWEEN 651 AND 652 ORDER BY fldOrder"));
    if (cut.size() < 2)
        print::detail::fail(print::PRNERR_DATA, QStringLiteral("missing hooking cut rows"));
    set(26, 3, cut.at(0).value(0).toInt() == 0 ? gfnsGetUnitSettingText(QStringLiteral("0"), 651)
                                               : gfnsGetUnitSettingText(cut.at(1).value(0).toString(), 652));

    // Per-line settings.
    QVector<bool> inUse(24, false);
    const QVector<QVariantList> use = rows(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 7 AND fldOrder = 560 ORDER BY fldLineNo"));
    // Flags are taken in line order and not by line number; lines beyond the records found stay
    // unused.
    for (int i = 0; i < 24 && i < use.size(); ++i)
        inUse[i] = use.at(i).value(0).toInt() == 1;
    QVector<int> method;
    for (const QVariantList &r : rows(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 320 AND fldLineNo BETWEEN 1 AND 24 ORDER BY fldLineNo")))
        method << r.value(0).toInt();
    // A single line holding 1 means bulk setting. This has to be known before the cells are
    // filled, since the text of each line's method depends on it.
    const bool bulk = method.contains(1);
    QStringList groups;
    for (const QVariantList &r : rows(db, QStringLiteral("SELECT fldGroupName FROM tblLineGName WHERE fldGroupNo BETWEEN 1 AND 4 ORDER BY fldGroupNo")))
        groups << r.value(0).toString();
    for (int b = 0; b < 4; ++b) {
        const int w = kBoardFirst[b];
        // The filter leaves the 34 items of the first 34 table entries for each line. Of the
        // excluded codes, 300, 330 and 331 are printed with the unit settings, and 41, 335 and 336
        // further down this block. The result is read as one run, 34 records of the first line,
        // then 34 of the second.
        const QVector<QVariantList> grid = rows(db, QStringLiteral("SELECT fldOrder, fldValue FROM tblSetting WHERE fldSetType = 2 AND fldLineBoard = ? "
                                                                   "AND fldOrder < 337 AND fldOrder NOT IN (300, 50, 331, 330, 41, 335, 336) "
                                                                   "ORDER BY fldSetType, fldSetNo"),
                                                {b + 1});
        int next = 0;
        for (int c = 0; c < 6; ++c) {
            const int line = b * 6 + c;
            // next advances in the loop header so that the continue for an unused line still steps
            // over its records. The second line of a board starts at record 34 whether or not the
            // first is in use.
            for (int k = 0; k < 34; ++k, ++next) {
                if (!inUse[line]) {
                    set(w + k, 3 + c, kUnused);
                    continue;
                }
                // value returns an empty list past the end, so a short result yields empty codes
                // instead of an access out of range.
                const QVariantList r = grid.value(next);
                const int code = r.value(0).toInt();
                const QString v = r.value(1).toString();
                set(w + k, 3 + c, code == 320 ? vwMethodText(bulk, v) : gfnsGetLineSettingText(v, code));
            }
        }
        const QVector<QVariantList> g = rows(db, QStringLiteral("SELECT fldShukeiGroup FROM tblSetting WHERE fldSetType = 7 AND fldLineBoard = ? ORDER BY fldLineNo"), {b + 1});
        // The tally group belongs to row w + 34, between the 34 grid items and the six below.
        for (int c = 0; c < 6; ++c)
            set(w + 34, 3 + c, inUse[b * 6 + c] ? tallyGroupName(groups, g.value(c).value(0).toInt()) : kUnused);
        // The order matches the last six entries of kLineRows and the rows w + 35 to w + 40. Each
        // item has its own query, so its records are simply the six lines of the board in order.
        const int tail[] = {41, 335, 336, 337, 653, 654};
        for (int k = 0; k < 6; ++k) {
            const QVector<QVariantList> vals = rows(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineBoard = ? ORDER BY fldLineNo"),
                                                    {tail[k], b + 1});
            for (int c = 0; c < 6; ++c) {
                QString text = inUse[b * 6 + c] ? gfnsGetLineSettingText(vals.value(c).value(0).toString(), tail[k]) : kUnused;
                // Full-width spaces are taken out of this text alone; the dashes of an unused line
                // contain none and stay whole.
                if (tail[k] == 654)
                    text.remove(QChar(0x3000));
                set(w + 35 + k, 3 + c, text);
            }
        }
    }

    // Tally settings.
    row = 214;
    for (const QVariantList &r : rows(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 3 AND fldOrder BETWEEN 340 AND 441 ORDER BY fldSetNo")))
        set(row, 4, gfnsGetTallySettingText(qint16(r.value(0).toInt()), row - 213)), ++row;
    row = 226;
    for (const QVariantList &r : rows(db, QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder BETWEEN 641 AND 650 AND fldOrder <> 646 ORDER BY fldSetNo")))
        set(row, 4, gfnsGetTallySettingText(qint16(r.value(0).toInt()), row - 213)), ++row;
    return t;
}

// Expects eight cells in each row. Coordinates grow downwards and share the unit of the row
// heights; y is the top of the next row throughout.
platform::Status printSettingRows(print::PrintSurface &p, const QVector<PrintRow> &rowsIn, const QString &header, const print::PrintMargin &m)
{
    p.setOrientation(print::ORIENT_LANDSCAPE);
    const double left = m.Left;
    const double right = print::PAPER_WIDTH_LANDSCAPE - m.Right - p.physicalOffsetX();
    const double bottom = 11907 - m.Bottom - p.physicalOffsetY();
    // Column widths: No., caption, six line columns.
    const double widths[] = {560, 3600, 1700, 1700, 1700, 1700, 1700, 1700};
    double total = 0;
    for (double w : widths)
        total += w;
    // Columns shrink to fit but are not stretched. The widths add up to 14360, so with 12924
    // available the scale is 0.9 and a line column becomes 1530 wide.
    const double scale = std::min(1.0, (right - left) / total);
    const QVector<print::HeaderLine> lines = print::parseSpreadHeader(header);
    // Returns the y at which the rows begin, so each new page has to call it again before a row is
    // placed.
    const auto drawHeader = [&] { return print::drawSpreadHeader(p, lines, left, right, m.Top); };
    p.setLineWidth(1);
    double y = drawHeader();
    bool pageHasRows = false;
    for (const PrintRow &r : rowsIn) {
        if (r.hidden)
            continue;
        // pageHasRows keeps a wanted break from producing a page with only a header when the row
        // before it has just filled the page. A row that ends exactly at bottom still fits. The
        // height is not tested again after the change of page, so a row is placed in any case.
        if ((r.breakBefore && pageHasRows) || y + r.height > bottom) {
            p.newPage();
            y = drawHeader();
            pageHasRows = false;
        }
        // The template's fonts: section titles larger, cells small enough for the short rows.
        const bool title = !r.heading && !r.cells.at(0).isEmpty();
        // The font has to be set before the cell loop, because centring and shortening measure the
        // text in the current font.
        p.setFontSize(title ? 11 : r.height < 200 ? 7 : 8);
        p.setFontBold(title);
        double x = left;
        for (int c = 0; c < 8; ++c) {
            double w = widths[c] * scale;
            // The spanning column takes over the widths of those to its right: from column 3 that
            // is six times 1700, or 10200 before scaling.
            const bool spans = r.heading && r.spanFrom == c + 1;
            if (spans)
                for (int k = c + 1; k < 8; ++k)
                    w += widths[k] * scale;
            if (r.heading)
                p.drawBox(x, y, x + w, y + r.height);
            const QStringList parts = r.cells.at(c).split(QLatin1Char('\n'));
            // The block of lines is centred using the height of one line. In a row of 400, two
            // lines of 150 start 50 below the top. An empty cell still yields one empty part, so
            // the count is at least 1.
            double ty = y + (r.height - p.textHeight(QString()) * parts.size()) / 2;
            for (QString part : parts) {
                // Text in a box loses characters from its end until it fits, with 30 kept free on
                // the left and 10 on the right. Titles outside a box are not shortened and may run
                // over the columns beside them.
                while (!part.isEmpty() && p.textWidth(part) > w - 40 && r.heading)
                    part.chop(1);
                // Only the number column of a boxed row is centred; other text starts 30 from the
                // left edge.
                const double tx = c == 0 && r.heading ? x + (w - p.textWidth(part)) / 2 : x + 30;
                if (!part.isEmpty())
                    p.printAt(tx, ty, part);
                ty += p.textHeight(QString());
            }
            x += w;
            // The remaining columns are already covered by the wide box, so drawing them would put
            // boxes on top of it.
            if (spans)
                break;
        }
        // Bold is switched off after each row so that a page header drawn before the next one does
        // not inherit it.
        p.setFontBold(false);
        y += r.height;
        pageHasRows = true;
    }
    return print::detail::finish(p);
}

} // namespace setting
