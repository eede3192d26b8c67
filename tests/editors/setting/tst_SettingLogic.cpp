// The settings catalogue against the template rows and the image rules, the value texts, the item
// reader, the leaving checks, the tally writers with their summary rows, the ten-key and the
// printout's rows, over a working database made from the template.
#include "editors/FlowFixture.h"

#include "model/SettingCatalogue.h"
#include "editors/setting/SettingPrint.h"
#include "editors/setting/SettingStore.h"
#include "print/PrintSurface.h"
#include "print/mdlSpreadPrint.h"
#include "registration/ImageRules.h"

#include <gtest/gtest.h>

#include <set>

using namespace setting;

// Google Test finds this overload by argument-dependent lookup and uses it when an EXPECT_EQ on
// two QStrings fails, so the message shows readable UTF-8 text instead of a dump of the string's
// elements.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

// Test literals must reach the compiler as UTF-8, because the Japanese texts are decoded with
// fromUtf8 before they are compared.
QString u(const char *s) { return QString::fromUtf8(s); }

// Google Test builds a new fixture for each test, so rows changed in one test are not carried to
// the next through these members. The store is initialised from f.db(), so f has to stay declared
// before it.
class SettingDb : public ::testing::Test {
protected:
    FlowDb f;
    SettingStore store{f.db()};
    // Sets one line's row of an item. The bound values follow the order of the placeholders, so
    // the new value comes first although it is the last parameter.
    void line(int code, int line, int v)
    {
        f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ? AND fldLineNo = ?"), {v, code, line});
    }
    // Writes the same value to every row of the item, 24 of them for a per-line item and one
    // otherwise.
    void allLines(int code, int v) { f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ?"), {v, code}); }
    void order(int code, int v) { allLines(code, v); }
    // Reads a single row without naming a line, so it suits items that have one row.
    int value(int code) { return f.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ?"), {code}).toInt(); }
};

} // namespace

// The meaning of a stored number depends on the item code: 255 is a disconnect time for 652 but
// has no text for 651. Item 570 packs several ranges into one number: 64 to 163 become 1 to 100 of
// one kind (163 - 63 = 100), 48 starts another, and a number between ranges, such as 33, gives an
// empty text.
TEST(SettingTexts, UnitTexts)
{
    struct Case {
        const char *value;
        int code;
        const char *text;
    } cases[] = {
        {"255", 652, "転送先応答後1.2秒で切断"}, {"150", 652, "転送先応答後1.2秒で切断"}, {"25", 652, "転送先応答後0.2秒で切断"},
        {"30", 652, ""}, {"0", 651, "転送先ダイヤル後切断"}, {"1", 651, ""}, {"255", 651, ""},
        {"0", 570, ""}, {"255", 570, ""}, {"33", 570, ""}, {"3", 570, "選択転送3"}, {"32", 570, "ダイレクト転送"},
        {"48", 570, "ツリーパターン1"}, {"49", 570, "ツリーパターン2"}, {"64", 570, "無条件転送1"}, {"163", 570, "無条件転送100"},
        {"176", 570, "お待たせ"}, {"201", 570, "応答専用10"},
        {"4", 300, "一般"}, {"5", 300, "ナンバーディスプレイ"}, {"2", 300, "PBダイヤルイン"}, {"6", 300, ""},
        {"3", 330, "3桁"}, {"12", 331, "12桁"}, {"1", 9, "使用する"}, {"0", 10, "しない"}, {"1", 21, "する"},
        {"0312345678", 11, "0312345678"}, {"2", 14, "電波時計"}, {"3", 15, "全動作"}, {"60", 16, "60℃"}, {"7", 99, ""},
    };
    // The code and value are streamed into the message because the table loop would otherwise not
    // show which case failed. A null QString compares equal to an empty one, so either satisfies a
    // "" case.
    for (const Case &c : cases)
        EXPECT_EQ(gfnsGetUnitSettingText(u(c.value), c.code), u(c.text)) << c.code << " " << c.value;
}

// Units differ by code: 333 counts tenths of a second (25 is 2.5 seconds), 160 and 212 store half
// the milliseconds (30 is 60ms), and 654 counts hundreds (3 is 300ms). For 654 both 0 and 255 give
// the same text, while for 653 they differ. Codes 240 and 335 are inverted, with 0 meaning on and
// 1 meaning off.
TEST(SettingTexts, LineTexts)
{
    struct Case {
        const char *value;
        int code;
        const char *text;
    } cases[] = {
        {"30", 333, "3.0秒"}, {"5", 333, "0.5秒"}, {"25", 333, "2.5秒"}, {"0", 333, "0秒"}, {"10", 334, "1.0秒"},
        {"30", 160, "60ms"}, {"20", 212, "40ms"}, {"3", 654, "300ms"}, {"255", 654, "そのまま　切替"}, {"0", 654, "そのまま　切替"},
        {"255", 653, "0.1秒固定"}, {"0", 653, "設定項目 「7」に従う"}, {"0", 310, "無制限"}, {"30", 310, "30分"},
        {"2", 336, "×2"}, {"6", 337, "6秒"}, {"0", 240, "する"}, {"1", 335, "しない"}, {"2", 50, "10秒交互"},
        {"0", 320, "個別設定"}, {"1", 320, ""}, {"19", 70, "300ms"}, {"8", 230, ""}, {"7", 230, "0秒"}, {"2", 30, "ND回線"},
        {"4", 290, "3秒後から"}, {"250", 280, "8秒"}, {"99", 999, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gfnsGetLineSettingText(u(c.value), c.code), u(c.text)) << c.code << " " << c.value;
}

TEST(SettingTexts, TallyTextsAndLineNumbers)
{
    // Here the value comes first and the code second, and zero is a real hour, not an absent
    // setting.
    EXPECT_EQ(gfnsGetTallySettingText(0, 5), u("0時"));
    EXPECT_EQ(gfnsGetTallySettingText(3, 18), QString());
    EXPECT_EQ(gfnsGetTallySettingText(2, 19), u("する(詳細あり)"));
    EXPECT_EQ(gfnsGetTallySettingText(1, 1), u("集計する"));
    EXPECT_EQ(gfnsGetTallySettingText(0, 6), u("上書きしない"));
    EXPECT_EQ(gfnsGetTallySettingText(10, 12), u("10秒"));
    EXPECT_EQ(gfnsGetTallySettingText(1, 21), u("する"));
    EXPECT_EQ(gfnsGetTallySettingText(1, 22), QString());
    // The first argument is a grid column, 3 to 8 for the six lines of a board, and the second is
    // the board from 0. The line is board * 6 + column - 2, so column 5 on board 2 gives 12 + 3 =
    // 15. Columns 2 and 9 lie outside the line columns and give 0.
    EXPECT_EQ(gfniLineNoFromColumn(5, 2), 15);
    EXPECT_EQ(gfniLineNoFromColumn(3, 0), 1);
    EXPECT_EQ(gfniLineNoFromColumn(8, 3), 24);
    EXPECT_EQ(gfniLineNoFromColumn(2, 1), 0);
    EXPECT_EQ(gfniLineNoFromColumn(9, 0), 0);
}

TEST(SettingCatalogue, ServiceRowsOfTheGrids)
{
    const auto service = [](Grid g) {
        std::vector<int> rows;
        for (int r = 1; r <= gridRows(g); ++r)
            if (isServiceRow(g, r))
                rows.push_back(r);
        return rows;
    };
    // Grid rows count from 1. The same rows come back as the hidden rows of the printout, shifted
    // by where each block starts: unit row 13 prints as row 16, line row 4 as row 36 on the first
    // board, and tally row 5 as row 218.
    EXPECT_EQ(service(Grid::Unit), (std::vector<int>{13, 14, 16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(service(Grid::Line), (std::vector<int>{4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 24, 25, 31, 32, 33, 34,
                                                     36, 37, 38, 39, 40, 41}));
    EXPECT_EQ(service(Grid::Tally), (std::vector<int>{5}));
}

// The template rows and the catalogue agree: family, lines, and a factory value the item accepts.
TEST_F(SettingDb, CatalogueAgreesWithTemplateRows)
{
    // Items flagged bySetNo are looked up through fldSetNo and the rest through fldOrder, so the
    // same number can name two different items.
    for (const SettingItem &i : allItems()) {
        SCOPED_TRACE(i.code);
        QVector<QVariantList> rows;
        if (i.bySetNo)
            rows = f.db().query(QStringLiteral("SELECT fldSetType, fldLineNo, fldLineBoard, fldValue FROM tblSetting WHERE fldSetNo = ?"), {i.code});
        else
            rows = f.db().query(QStringLiteral("SELECT fldSetType, fldLineNo, fldLineBoard, fldValue FROM tblSetting WHERE fldOrder = ? ORDER BY fldLineNo"),
                                {i.code});
        if (i.perLine) {
            // This has to be an ASSERT, since the loop below indexes 24 rows and would run past
            // the end of a shorter result.
            ASSERT_EQ(rows.size(), 24);
            for (int l = 0; l < 24; ++l) {
                EXPECT_EQ(rows.at(l).value(1).toInt(), l + 1);
                EXPECT_EQ(rows.at(l).value(2).toInt(), l / 6 + 1);
            }
        } else {
            ASSERT_EQ(rows.size(), 1);
        }
        // A family of 0 in the catalogue means there is nothing to compare.
        if (i.family) {
            EXPECT_EQ(rows.first().value(0).toInt(), i.family);
        }
        const int v = rows.first().value(3).toInt();
        switch (i.encoding) {
        case Encoding::Options: {
            bool listed = false;
            for (const ValueText &t : i.values)
                listed = listed || t.value == v;
            EXPECT_TRUE(listed) << v;
            break;
        }
        // The catalogue keeps milliseconds while the row keeps half of them, so a stored 30 has to
        // match an init of 60.
        case Encoding::HalfMs: EXPECT_EQ(v * 2, i.init); break;
        case Encoding::Tenths: EXPECT_EQ(v, i.init); break;
        case Encoding::Number:
            // A negative init marks an item without a fixed factory value, and then the template
            // value only has to lie within lo and hi.
            if (i.init >= 0) {
                EXPECT_EQ(v, i.init);
            } else {
                EXPECT_TRUE(v >= i.lo && v <= i.hi) << v;
            }
            break;
        default: break;
        }
    }
    // The shared ten-key's limits are the catalogue's.
    for (const SettingItem &i : allItems()) {
        TenKeyLimits l;
        // Items without ten-key limits are passed over, and so are bySetNo items, whose code is a
        // set number and not the code looked up here.
        if (tenKeyLimits(i.code, l) && !i.bySetNo) {
            EXPECT_EQ(l.min, i.lo) << i.code;
            EXPECT_EQ(l.max, i.hi) << i.code;
            EXPECT_EQ(l.init, i.init) << i.code;
        }
    }
}

// The values the screens may store are values the image conversion packs.
TEST(SettingCatalogue, AgreesWithTheImageRules)
{
    using namespace registration::rules;
    for (const SettingItem &i : allItems()) {
        // Special and Text items have no plain list or range to compare.
        if (i.encoding == Encoding::Special || i.encoding == Encoding::Text || i.code == SET_WAIT_DIALIN_DEST)
            continue;
        const Allowed &a = i.bySetNo ? unitSetNo(i.code) : i.perLine ? lineSetting(i.code) : unitSetting(i.code);
        if (i.code == SET_ORDER50)
            continue; // no screen stores it
        // An empty rule would mean that the image side has no entry for an item the screens can
        // store.
        ASSERT_FALSE(a.empty()) << i.code;
        if (i.encoding == Encoding::Options) {
            for (const ValueText &t : i.values)
                EXPECT_TRUE(a.contains(t.value)) << i.code << " " << t.value;
        } else {
            // The limits of HalfMs items are in milliseconds and must be halved to get the stored
            // number. For ranges only the two ends are tried, not the values between them.
            const int div = i.encoding == Encoding::HalfMs ? 2 : 1;
            EXPECT_TRUE(a.contains(i.lo / div) && a.contains(i.hi / div)) << i.code;
        }
    }
}

TEST_F(SettingDb, ReadItemValue)
{
    line(230, 1, 8);
    line(653, 1, 255);
    line(212, 1, 20);
    line(70, 8, 25);
    EXPECT_EQ(store.ReadItemValue(EDITKIND_LINE, 230, 3, 0), 0);
    EXPECT_EQ(store.ReadItemValue(EDITKIND_LINE, 653, 3, 0), 1);
    EXPECT_EQ(store.ReadItemValue(EDITKIND_LINE, 212, 3, 0), 40);
    EXPECT_EQ(store.ReadItemValue(EDITKIND_LINE, 70, 4, 1), 2);
    line(654, 2, 255);
    EXPECT_EQ(store.ReadItemValue(EDITKIND_LINE, 654, 4, 0), 0);
    // Item 560 is read from fldShukeiGroup in the line grid, not from fldValue.
    f.exec(QStringLiteral("UPDATE tblSetting SET fldShukeiGroup = 3 WHERE fldOrder = 560 AND fldLineNo = 15"));
    EXPECT_EQ(store.ReadItemValue(EDITKIND_LINE, 560, 5, 2), 3);
    order(550, 45);
    EXPECT_EQ(store.ReadItemValue(EDITKIND_UNIT, 550, 0, 0), 45);
    allLines(331, 14);
    EXPECT_EQ(store.ReadItemValue(EDITKIND_UNIT, 331, 0, 0), 14);
    EXPECT_EQ(store.ReadItemValue(EDITKIND_ORDER, 400, 0, 0), 10);
    // An edit kind the reader does not know yields 0.
    EXPECT_EQ(store.ReadItemValue(9, 400, 0, 0), 0);
    EXPECT_EQ(store.GetLineTipText(653).left(5), u("「0.1秒"));
    EXPECT_EQ(store.GetTipText(652), QString()); // the upgrade adds 652 without one
    EXPECT_FALSE(store.GetTipText(340).isEmpty());
    EXPECT_FALSE(store.GetUnitTipText(3).isEmpty());
    EXPECT_FALSE(store.GetLineTipText(30).isEmpty());
}

TEST_F(SettingDb, LeavingChecks)
{
    // The template leaves lines 1-6 in use and every line's 212 below its 211.
    int first = -1;
    // The out parameter receives the number of the first failing check, or 0 when all pass;
    // starting from -1 shows that it is written on success too.
    EXPECT_TRUE(settingErrorMessage(f.db(), &first).isEmpty());
    EXPECT_EQ(first, 0);

    line(211, 20, 30);
    line(212, 20, 30); // equal passes
    EXPECT_TRUE(settingErrorMessage(f.db()).isEmpty());
    line(212, 20, 31); // line 20 is not in use and still counts
    EXPECT_EQ(settingErrorMessage(f.db(), &first),
              u("以下に誤った登録があります。\r\n\r\n　・　相手応答検出OFFディレイ時間が、相手応答検出音声検出時間より長い回線があります。\r\n"));
    EXPECT_EQ(first, 2);
    // Besides the message, each call leaves its results in global flags, which keep the outcome of
    // the latest call.
    EXPECT_FALSE(gfSetAnswerDelayOK);

    // Bulk voice warp with line 5 as the main line, not in use; all three checks fail.
    allLines(560, 0);
    allLines(320, 1);
    line(320, 5, 0);
    settingErrorMessage(f.db(), &first);
    EXPECT_TRUE(gfSetVWBulkLineUsed); // voice warp off: never reported
    f.voiceWarp(true);
    // The failures are listed in the fixed order of the checks, and first names the earliest one.
    EXPECT_EQ(settingErrorMessage(f.db(), &first),
              u("以下に誤った登録があります。\r\n\r\n　・　使用回線が１つもありません。\r\n"
                "　・　相手応答検出OFFディレイ時間が、相手応答検出音声検出時間より長い回線があります。\r\n"
                "　・　ボイスワープ設定方式が一括設定大代表になっている回線が使用する設定になっていません。\r\n"));
    EXPECT_EQ(first, 1);
    line(560, 5, 1);
    settingErrorMessage(f.db());
    EXPECT_TRUE(gfSetVWBulkLineUsed);
    EXPECT_TRUE(gfSetLineUsed);
}

// 640 is 1 exactly when one of 641-645 is 1; 646 exactly when 647 or 648 is 1 or 2.
TEST_F(SettingDb, SummaryRowsFollowTheWriters)
{
    for (int c = 641; c <= 645; ++c)
        order(c, 0);
    order(640, 0);
    gfDataChanged = false;
    // The arguments are value, code and editor focus. Writing the item also recalculates its
    // summary row in the same call.
    store.WriteTallyItem(1, 642, true);
    EXPECT_EQ(value(642), 1);
    EXPECT_EQ(value(640), 1);
    EXPECT_TRUE(gfDataChanged);

    order(642, 0);
    order(641, 1);
    order(643, 1);
    // Item 641 is still 1, so clearing 643 must not clear the summary; only clearing the last one
    // does.
    store.WriteTallyItem(0, 643, true);
    EXPECT_EQ(value(640), 1);
    store.WriteTallyItem(0, 641, true);
    EXPECT_EQ(value(640), 0);

    // Items 649 and 650 belong to neither summary's sources and must leave 640 at 0.
    store.WriteTallyItem(1, 649, true);
    store.WriteTallyItem(1, 650, true);
    EXPECT_EQ(value(640), 0);
    order(646, 0);
    store.WriteTallyItem(0, 650, true);
    EXPECT_EQ(value(646), 0);

    order(648, 0);
    // A three-way item counts as on for 2 as well as for 1, so the summary stores 1 and not a copy
    // of the value.
    store.WriteTally3WayItem(2, 647, true);
    EXPECT_EQ(value(647), 2);
    EXPECT_EQ(value(646), 1);
    store.WriteTally3WayItem(1, 648, true);
    // Item 648 still holds 1 and keeps 646 on until it is cleared as well.
    store.WriteTally3WayItem(0, 647, true);
    EXPECT_EQ(value(646), 1);
    store.WriteTally3WayItem(0, 648, true);
    EXPECT_EQ(value(646), 0);

    // Without the editor focus the write is not the operator's.
    gfDataChanged = false;
    // The values still reach the database when the focus flag is false; only the changed flag
    // stays down.
    store.WriteTallyItem(1, 340, false);
    store.WriteTally3WayItem(2, 450, false);
    store.WriteTally4WayItem(3, 460, false);
    EXPECT_FALSE(gfDataChanged);
    EXPECT_EQ(value(450), 2);
    EXPECT_EQ(value(460), 3);
    // The number writer has no focus argument and raises the changed flag by itself.
    store.WriteTallyNumber(15, 400);
    EXPECT_TRUE(gfDataChanged);
    EXPECT_EQ(value(400), 15);
}

TEST(SettingTenKey, DigitsAgainstTheLimits)
{
    struct Step {
        int digit;
        const char *text;
        int candidate;
        bool write;
    };
    // Feeds each resulting text into the next digit, as successive key presses would.
    const auto run = [](int min, int max, std::initializer_list<Step> steps) {
        QString text;
        for (const Step &s : steps) {
            const TenKeyStep r = tenKeyDigit(text, s.digit, min, max);
            EXPECT_EQ(r.text, u(s.text));
            // The candidate matters only when it is to be written, so the candidate numbers in
            // steps without a write are not compared.
            if (s.write) {
                EXPECT_EQ(r.candidate, s.candidate);
            }
            EXPECT_EQ(r.write, s.write) << s.text;
            text = r.text;
        }
    };
    // A 2 is below the minimum and is shown but not written, 25 is in range and is written, and
    // the next digit would make 250, which is cut to the maximum of 240 and written.
    run(10, 240, {{2, "2", 10, false}, {5, "25", 25, true}, {0, "240", 240, true}}); // item 550
    run(10, 240, {{0, "0", 10, false}});
    // Zero is written at once here because the minimum is 0; with a minimum of 10 or 1 the same
    // key is only shown.
    run(0, 100, {{0, "0", 0, true}}); // item 580
    // Both 9 and 90 stay below 100, so a number can need three digits before anything is written.
    run(100, 300, {{9, "9", 0, false}, {0, "90", 0, false}});
    run(1, 100, {{0, "0", 1, false}});
}

TEST_F(SettingDb, PrintRowsOutsideServiceMode)
{
    allLines(300, 5);
    order(651, 255);
    order(652, 255);
    allLines(320, 1);
    line(320, 3, 0);
    line(654, 1, 0);
    f.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '0311112222', fldTEL2 = '0333334444', fldTEL3 = '255', fldCall1To2 = -1, "
                          "fldCall2To3 = 0 WHERE fldOrder = 540"));
    order(550, 0);
    const QVector<PrintRow> rows = settingPrintRows(f.db(), false);
    ASSERT_EQ(rows.size(), 234);
    const auto cell = [&](int row, int col) { return rows.at(row - 1).cells.at(col - 1); };
    // The printout has its own shorter wording in places: half-width katakana here, where the grid
    // text is full width.
    EXPECT_EQ(cell(5, 3), u("ﾅﾝﾊﾞｰﾃﾞｨｽﾌﾟﾚｲ"));
    EXPECT_EQ(cell(15, 3), u("使用する"));
    EXPECT_EQ(cell(26, 3), u("転送先応答後1.2秒で切断"));
    EXPECT_EQ(cell(8, 3), u("0311112222"));
    EXPECT_EQ(cell(9, 3), u("0333334444"));
    // A third number of 255 prints as empty.
    EXPECT_EQ(cell(10, 3), QString());
    EXPECT_EQ(cell(11, 3), u("無制限"));
    // Each board's block takes 45 rows, so the blocks begin at rows 33, 78, 123 and 168.
    EXPECT_EQ(cell(33, 3), u("一般回線"));
    EXPECT_EQ(cell(33 + 30, 5), u("一括設定　大代表"));
    EXPECT_EQ(cell(33 + 30, 4), u("大代表以外"));
    EXPECT_EQ(cell(33 + 40, 3), u("そのまま切替"));
    // Lines 7-24 are not in use in the template.
    for (int k = 0; k <= 40; ++k)
        EXPECT_EQ(cell(78 + k, 3), u("――――――")) << k;
    EXPECT_EQ(cell(214, 4), u("集計する"));
    EXPECT_EQ(cell(220, 4), u("10秒"));
    EXPECT_EQ(cell(234, 4), u("する"));

    std::set<int> hidden, breaks;
    for (const PrintRow &r : rows) {
        if (r.hidden)
            hidden.insert(r.row);
        if (r.breakBefore)
            breaks.insert(r.row);
    }
    // Service rows are still returned outside service mode and are only marked hidden, which keeps
    // row numbers the same in both modes. The inner numbers are offsets from a block's first row,
    // one less than the grid's row numbers.
    std::set<int> expected{16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 218};
    for (int w : {33, 78, 123, 168})
        for (int k : {3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 23, 24, 30, 31, 32, 33, 35, 36, 37, 38, 39, 40})
            expected.insert(w + k);
    EXPECT_EQ(hidden, expected);
    EXPECT_EQ(breaks, (std::set<int>{76, 166}));

    // On paper: three pages, boards B and D each start one.
    print::RecordingSurface paper;
    // The two breaks before rows 76 and 166 split the output into three pages.
    ASSERT_TRUE(printSettingRows(paper, rows, gsbSetSpreadPrintHeader(u("本体初期設定"), false, QString()), {567, 851, 851, 851}).ok());
    EXPECT_EQ(paper.pages(), 3);
    EXPECT_EQ(paper.find(u("LINEボード　A"))->page, 1);
    EXPECT_EQ(paper.find(u("LINEボード　B"))->page, 2);
    EXPECT_EQ(paper.find(u("LINEボード　C"))->page, 2);
    EXPECT_EQ(paper.find(u("LINEボード　D"))->page, 3);
    EXPECT_EQ(paper.find(u("　集計設定"))->page, 3);
    // Hidden rows must not reach the paper, and find gives nullptr for a text that was not drawn.
    EXPECT_EQ(paper.find(u("集計開始時刻")), nullptr);
    EXPECT_EQ(paper.find(u("ファン開始温度")), nullptr);
}

TEST_F(SettingDb, PrintRowsInServiceMode)
{
    order(651, 0);
    const QVector<PrintRow> rows = settingPrintRows(f.db(), true);
    // These indexes count from 0, so this is row 26, column 3. With 651 at 0 the cell takes its
    // text from that item; in the previous test 651 was 255, which has no text, and the text of
    // 652 appeared.
    EXPECT_EQ(rows.at(25).cells.at(2), u("転送先ダイヤル後切断"));
    std::set<int> breaks;
    for (const PrintRow &r : rows) {
        EXPECT_FALSE(r.hidden);
        if (r.breakBefore)
            breaks.insert(r.row);
    }
    // With the service rows visible each board needs its own page, and five breaks give six pages.
    EXPECT_EQ(breaks, (std::set<int>{29, 76, 121, 166, 211}));
    print::RecordingSurface paper;
    ASSERT_TRUE(printSettingRows(paper, rows, QString(), {567, 454, 851, 454}).ok());
    EXPECT_EQ(paper.pages(), 6);
    EXPECT_EQ(paper.find(u("　個別回線設定"))->page, 2);
    EXPECT_EQ(paper.find(u("LINEボード　D"))->page, 5);
    EXPECT_EQ(paper.find(u("集計開始時刻"))->page, 6);
}
