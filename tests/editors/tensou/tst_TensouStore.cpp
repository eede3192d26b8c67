// Operation settings without widgets: value texts, number panel, store rules, bell-time
// destinations with their use counts, and the printout rows.
#include "editors/FlowFixture.h"

#include "model/TensouCatalog.h"
#include "editors/tensou/TensouStore.h"
#include "registration/ImageRules.h"
#include "registration/TransListClass.h"

#include <gtest/gtest.h>

using namespace tensou;
using registration::TransListItem;

// Checks the operation-setting logic that needs no widgets. Table tests first run the catalogue
// functions and the number-entry step on fixed inputs. The fixtures then run the store and the
// bell-time destination against a FlowDb database, often writing through one path and reading back
// through separate SQL, so a wrong write is not hidden by a matching wrong read. BellDestTest
// extends the store fixture, so the transfer list, the destination and the printout rows all work
// on one connection and see each other's writes. The PrintTo overload makes gtest show a QString
// as text when a comparison fails.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

struct TextCase {
    int kind, setNo;
    const char *value;
    const char *text;
};

TEST(TensouValueText, EveryCatalogueRule)
{
    // An empty expected text stands for a value that has no text. Matching is on the string and
    // not on its number: for kind 1, set 2, "1" has a text but "01" has none. Telephone values
    // pass through unchanged, so "0312" keeps its leading zero. The last two rows use kinds 0 and
    // 6, just outside the valid range 1 to 5, and must give an empty text too.
    const TextCase cases[] = {
        {1, 1, "3", "3回"}, {1, 2, "1", "応答まで呼出"}, {1, 2, "01", ""}, {1, 2, "3", ""}, {1, 3, "30", "30秒"}, {1, 5, "0", "0秒"},
        {2, 2, "0", "しない"}, {2, 2, "1", "する"}, {2, 4, "1", "選択転送案内から"}, {2, 4, "2", ""}, {2, 5, "2", "2桁"},
        {2, 8, "0", "無制限"}, {2, 8, "45", "45秒"}, {2, 9, "0", "無制限"}, {2, 10, "1", "リングバックトーン"}, {2, 10, "2", ""},
        {2, 11, "2", "転送種別切替時"}, {2, 12, "10", "10秒"}, {2, 13, "1", ""},
        {3, 3, "0", "挨拶から"}, {3, 3, "2", "ダイレクト転送案内から"}, {3, 4, "4", "4桁"}, {3, 5, "0312", "0312"}, {3, 5, "", ""},
        {3, 8, "0", "無制限"}, {3, 9, "2", ""}, {3, 10, "2", ""}, {3, 10, "1", "する"},
        {4, 4, "1", "ツリー案内１から"}, {4, 7, "3", "3回"}, {4, 8, "1", "1秒"}, {4, 10, "0", "無制限"}, {4, 11, "0", "無制限"},
        {4, 13, "2", "転送種別切替時"}, {4, 15, "1", ""},
        {5, 1, "1", "選択呼出"}, {5, 2, "1", "使用する"}, {5, 3, "4", "4回"}, {5, 4, "1", "１回で応答"}, {5, 5, "7", "7"},
        {5, 6, "", ""}, {5, 7, "2", "最古着信のみ"}, {5, 8, "0", "無制限"}, {5, 9, "0", "無制限"}, {5, 10, "3", "お待たせ第２開始時"},
        {5, 11, "65535", "転送種別切替時"}, {5, 11, "0", "0秒"}, {5, 12, "2", "第１メッセージ後を繰返"}, {5, 13, "0", "使用しない"},
        {5, 14, "0", ""}, {0, 1, "1", ""}, {6, 1, "1", ""},
    };
    // The table lists the kind first, but the call takes the set number first: {1, 3, "30"}
    // becomes mfnsGetValueText(3, 1, "30"). Swapping the two would still compile, as both are int.
    for (const TextCase &c : cases)
        EXPECT_EQ(mfnsGetValueText(c.setNo, c.kind, QString::fromUtf8(c.value)), QString::fromUtf8(c.text))
            << "kind " << c.kind << " set " << c.setNo << " value " << c.value;
}

TEST(TensouCatalogue, GridRowsAndSetNumbers)
{
    // Kind 2 has a grid row 3 for the bell-time destination, which belongs to no set number. Sets
    // 1 and 2 keep their row, and later sets move down by one, so set 3 is in row 4 and set 12 in
    // row 13. Kind 4 has the same extra row, while in kind 5 row and set agree.
    EXPECT_EQ(gridRowOfSet(2, 2), 2);
    EXPECT_EQ(gridRowOfSet(2, 3), 4);
    EXPECT_EQ(gridRowOfSet(2, 12), 13);
    EXPECT_EQ(gridRowOfSet(4, 14), 15);
    EXPECT_EQ(gridRowOfSet(5, 13), 13);
    // The extra row answers 0, which callers can tell from a real set because sets start at 1.
    EXPECT_EQ(setOfGridRow(4, 3), 0);
    EXPECT_EQ(setOfGridRow(4, 15), 14);
    EXPECT_EQ(gridRowTexts(2, 3), (QStringList{"3", "", "ベル中呼出先"}));
    EXPECT_EQ(gridRowTexts(5, 13), (QStringList{"13", "トラフィック集計機能", ""}));
}

// The screen must never store what the registration image refuses to pack.
TEST(TensouCatalogue, RangesLieInsideTheImageRules)
{
    for (int kind = 1; kind <= 5; ++kind)
        for (int set = 1; set <= itemCount(kind); ++set) {
            const ItemDef *d = itemDef(kind, set);
            ASSERT_TRUE(d) << kind << "/" << set;
            // A telephone item holds a digit string, so it has no numeric range to compare.
            if (d->editor == Editor::Tel)
                continue;
            const auto &allowed = registration::rules::tensouItem(d->item);
            for (int v = d->min; v <= d->max; ++v)
                EXPECT_TRUE(allowed.contains(v)) << "item " << d->item << " value " << v;
            // A negative def marks an item without a default, so there is nothing to look up.
            if (d->def >= 0) {
                EXPECT_TRUE(allowed.contains(d->def)) << "item " << d->item;
            }
            // The check box writes its own value past the number panel: 0 for unlimited, 65535 for
            // the switch time. These can lie outside min to max, as with 0 on item 108 (10 to
            // 240), so the loop above does not cover them.
            if (d->check == CheckRole::Unlimited) {
                EXPECT_TRUE(allowed.contains(0));
            }
            if (d->check == CheckRole::SwitchTime) {
                EXPECT_TRUE(allowed.contains(65535));
            }
        }
}

TEST(TensouCatalogue, RowHandlerBoundsWin)
{
    struct B {
        int item, min, max, def;
    };
    // Item numbers combine kind and set as (kind - 1) * 100 + set, so item 5 is kind 1, set 5, and
    // item 314 is kind 4, set 14.
    for (const B b : {B{5, 0, 10, 1}, B{112, 0, 240, 10}, B{211, 0, 240, 10}, B{314, 0, 240, 10}, B{403, 1, 20, 4}, B{108, 10, 240, 30},
                      B{109, 10, 100, 30}, B{411, 0, 999, 10}, B{307, 1, 9, 2}, B{204, 1, 8, 1}})
    {
        const ItemDef *d = itemByNo(b.item);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->min, b.min) << b.item;
        EXPECT_EQ(d->max, b.max) << b.item;
        EXPECT_EQ(d->def, b.def) << b.item;
    }
    EXPECT_EQ(itemByNo(307)->editor, Editor::Digit);
    EXPECT_EQ(itemByNo(102)->choices, (QStringList{"しない", "する"}));
    EXPECT_EQ(itemByNo(111)->choices.size(), 3);
    // This choice caption has a half-width 1, while the value text of the same item (kind 5, set
    // 4) has a full-width one. They are separate strings and must not be merged. value(1) also
    // gives an empty string, not a crash, if the list is too short.
    EXPECT_EQ(itemByNo(404)->choices.value(1), QString("1回で応答"));
}

TEST(TensouNumberPanel, Steps)
{
    using A = NumberStep::Action;
    // 2, 5, 0 on a 10-240 item: shown only, then 25, then cut back to 240.
    NumberStep s = numberEntry("", 2, 10, 240, false);
    EXPECT_EQ(s.action, A::ShowOnly);
    EXPECT_EQ(s.value, 2);
    // The returned text is what carries the entry from one digit to the next, so each step must be
    // fed the text of the step before.
    s = numberEntry(s.text, 5, 10, 240, false);
    EXPECT_EQ(s.action, A::Store);
    EXPECT_EQ(s.value, 25);
    // Appending 0 to "25" would read 250, above 240, so both the value and the shown text become
    // the maximum. Panel and record therefore agree after the cut.
    s = numberEntry(s.text, 0, 10, 240, false);
    EXPECT_EQ(s.action, A::Store);
    EXPECT_EQ(s.value, 240);
    EXPECT_EQ(s.text, QString("240"));
    // A bell count 1-20: 0 is shown, not stored; then 1 and 5 give 1 and 15.
    s = numberEntry("", 0, 1, 20, false);
    EXPECT_EQ(s.action, A::ShowOnly);
    EXPECT_EQ(s.text, QString("0"));
    s = numberEntry(s.text, 1, 1, 20, false);
    EXPECT_EQ(s.value, 1);
    s = numberEntry(s.text, 5, 1, 20, false);
    EXPECT_EQ(s.value, 15);
    EXPECT_EQ(s.action, A::Store);
    // 0 on a 0-10 item stores 0.
    s = numberEntry("", 0, 0, 10, false);
    EXPECT_EQ(s.action, A::Store);
    EXPECT_EQ(s.value, 0);
    // With voice-warp transfer the digit itself is the bell count.
    s = numberEntry("4", 3, 1, 5, true);
    // The earlier "4" is dropped. Appending would give 43, which a cut to the maximum would turn
    // into 5 instead of 3.
    EXPECT_EQ(s.action, A::Store);
    EXPECT_EQ(s.value, 3);
    // In this mode a digit above the maximum is ignored rather than cut back to 5.
    EXPECT_EQ(numberEntry("", 7, 1, 5, true).action, A::Ignore);
}

// data must stay declared before store: members are built in order, and store is built from data's
// connection.
class TensouStoreTest : public ::testing::Test {
protected:
    FlowDb data;
    TensouStore store{data.db()};
};

TEST_F(TensouStoreTest, SelectDigitsRule)
{
    // Each callback raises this counter and then returns its answer through the comma operator, so
    // the test sees both whether the question came up and how the answer was used.
    int asked = 0;
    // No selection number registered: stored without a question.
    EXPECT_TRUE(store.msbSaveItemValue(2, 105, 2, 0, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(data.itemValue(105), 2);
    // Back to the length already registered: no question.
    EXPECT_TRUE(store.msbSaveItemValue(2, 105, 1, 1, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 0);
    // Another length: asked; No keeps the value, Yes writes it.
    EXPECT_FALSE(store.msbSaveItemValue(2, 105, 2, 1, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(data.itemValue(105), 1);
    EXPECT_TRUE(store.msbSaveItemValue(2, 105, 2, 1, [&] { return ++asked, true; }));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(data.itemValue(105), 2);
    // Other items never ask.
    EXPECT_TRUE(store.msbSaveItemValue(2, 108, 0, 1, [&] { return ++asked, false; }));
    EXPECT_EQ(asked, 2);
}

TEST_F(TensouStoreTest, ValueAndTelWritesStayApart)
{
    data.itemTel(205, "0312");
    // saveValue takes the full item number 205, whereas tel and saveTel take the set number 5
    // within the kind.
    ASSERT_TRUE(store.saveValue(3, 205, 7));
    EXPECT_EQ(store.tel(3, 5), QString("0312"));
    ASSERT_TRUE(store.saveTel(3, 5, "99"));
    EXPECT_EQ(data.itemValue(205), 7);
    // The kind is part of the row: an item of another kind is not written.
    EXPECT_FALSE(store.saveValue(2, 205, 1));
}

TEST_F(TensouStoreTest, AddTelDigitsAndHoldNumberConflict)
{
    data.exec("UPDATE tblSetting SET fldValue = 12 WHERE fldOrder = 331 AND fldLineNo = 1");
    data.item(204, 3);
    // The allowed length is setting 331 less the value of item 204: 12 - 3 = 9.
    EXPECT_EQ(store.mfniGetAddTelDigits(), 9);
    data.itemTel(405, "1");
    data.itemTel(406, "3");
    EXPECT_EQ(store.telConflict(5, 3), QString("繰返番号と違う番号を設定してください。"));
    EXPECT_EQ(store.telConflict(5, 0), QString());
    EXPECT_EQ(store.telConflict(6, 1), QString("呼出番号と違う番号を設定してください。"));
    // An empty repeat number conflicts with nothing, so the same digit 3 that was refused above
    // now passes.
    data.itemTel(406, "");
    EXPECT_EQ(store.telConflict(5, 3), QString());
}

TEST_F(TensouStoreTest, GridValuesFollowTheRecords)
{
    data.item(112, 20);
    auto v = store.gridValues(2);
    // Twelve items fill a grid of 13 rows, because the destination row has no item record and is
    // left out here.
    ASSERT_EQ(v.size(), 12);
    EXPECT_EQ(v[2].first, 4);  // item 103 lands in row 4
    EXPECT_EQ(v[11].first, 13);
    EXPECT_EQ(v[11].second, QString("20秒"));
    data.exec("DELETE FROM tblTensouSetting WHERE fldItemNo = 104");
    // Rows follow the position among the records found, not the set number, so a missing record
    // shifts the later ones up.
    v = store.gridValues(2);
    ASSERT_EQ(v.size(), 11);
    EXPECT_EQ(v[3].first, 5); // item 105 moves up into row 5
    EXPECT_EQ(v[3].second, QString("1桁"));
    EXPECT_EQ(store.gridValues(5).size(), 13); // 414 and 415 are not shown
}

// The use counts of the list equal the references an independent count finds.
class BellDestTest : public TensouStoreTest {
protected:
    registration::TransListClass list{data.db()};
    BellCallDest dest{data.db(), list};

    int useCount(int n) { return data.at("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = ?", {n}).toInt(); }
    // Counts the records that point at list entry n in the two places the destination is kept:
    // group 21 for kind 2 and the tree row for kind 4. It does not read fldUseCount, which makes
    // it a fair check of that counter.
    int references(int n)
    {
        return data.at("SELECT (SELECT COUNT(*) FROM tblTransInfo WHERE fldGroupNo = 21 AND fldTransNo1 = ?1)"
                       " + (SELECT COUNT(*) FROM tblTree WHERE fldGroupNo = 10 AND fldTransNo1 = ?1)",
                       {n})
            .toInt();
    }
    int add(const char *name, const char *tel)
    {
        // TransSet also takes a use of the entry, so the release below is needed to bring the
        // count back to 0; otherwise each later count would be one too high.
        const int n = list.TransSet(TransListItem{QString::fromUtf8(name), QString::fromUtf8(tel), 0}, 0);
        list.TransRelease(quint8(n)); // an entry of the list, not yet used
        return n;
    }
};

TEST_F(BellDestTest, PickSwitchGeneralDelete)
{
    const int a = add("本社", "0312345678"), b = add("", "0398765432");
    ASSERT_TRUE(registration::isListNumber(a));
    ASSERT_TRUE(registration::isListNumber(b));
    EXPECT_EQ(dest.cellText(2), QString());

    ASSERT_EQ(dest.save(2, false, {"本社", "0312345678", 0}), BellCallDest::SaveResult::Saved);
    EXPECT_EQ(dest.number(2), a);
    EXPECT_EQ(useCount(a), 1);
    EXPECT_EQ(dest.cellText(2), QString("本社"));
    // Re-picking the same entry leaves its count.
    ASSERT_EQ(dest.save(2, false, {"本社", "0312345678", 0}), BellCallDest::SaveResult::Saved);
    EXPECT_EQ(useCount(a), 1);
    // Switching entries moves one use; an entry without a name shows its number.
    ASSERT_EQ(dest.save(4, false, {"", "0398765432", 0}), BellCallDest::SaveResult::Saved);
    // Entry b is already used by kind 4. This save takes a second use of it and gives up the one
    // on a, leaving a at 0 and b at 2.
    ASSERT_EQ(dest.save(2, false, {"", "0398765432", 0}), BellCallDest::SaveResult::Saved);
    EXPECT_EQ(dest.cellText(2), QString("0398765432"));
    EXPECT_EQ(data.at("SELECT fldTel FROM tblTree WHERE fldGroupNo = 10").toString(), QString("0398765432"));
    for (int n : {a, b})
        EXPECT_EQ(useCount(n), references(n)) << n;
    EXPECT_EQ(useCount(b), 2);

    // 一般/ND releases the entry and stores 0 with an empty number.
    ASSERT_EQ(dest.save(4, true, {}), BellCallDest::SaveResult::Saved);
    EXPECT_EQ(dest.number(4), 0);
    EXPECT_EQ(data.at("SELECT fldTel FROM tblTree WHERE fldGroupNo = 10").toString(), QString());
    EXPECT_EQ(dest.cellText(4), QString("一般/ND"));
    bool general = false;
    EXPECT_TRUE(dest.read(4, &general).Tel.isEmpty());
    EXPECT_TRUE(general);
    // Delete: released, 255, fldUse false; the tree row gets 255 in fldTel.
    ASSERT_TRUE(dest.remove(2));
    ASSERT_TRUE(dest.remove(4));
    // 255 means no destination, while 0 means the general one, so the two must stay distinct.
    EXPECT_EQ(dest.number(2), 255);
    EXPECT_EQ(data.at("SELECT fldUse FROM tblTransInfo WHERE fldGroupNo = 21").toInt(), 0);
    EXPECT_EQ(data.at("SELECT fldTel FROM tblTree WHERE fldGroupNo = 10").toString(), QString("255"));
    for (int n : {a, b})
        EXPECT_EQ(useCount(n), references(n)) << n;
}

// A refused reference (the list is full) stores nothing and keeps the old destination.
TEST_F(BellDestTest, RefusedReferenceStoresNothing)
{
    const int a = add("本社", "0312345678");
    ASSERT_EQ(dest.save(2, false, {"本社", "0312345678", 0}), BellCallDest::SaveResult::Saved);
    // With the first entry this makes 100, and the next new number finds no place. The numbers
    // differ so that no two share an entry.
    for (int i = 0; i < 99; ++i)
        add("", QString::number(5550000 + i).toUtf8().constData());
    EXPECT_EQ(dest.save(2, false, {"", "0111111111", 0}), BellCallDest::SaveResult::Refused);
    EXPECT_EQ(dest.number(2), a);
    // The old entry still has its use, so a refused save must not have released it.
    EXPECT_EQ(useCount(a), 1);
    EXPECT_EQ(data.at("SELECT COUNT(*) FROM tblTransList WHERE fldTel = '0111111111'").toInt(), 0);
}

TEST_F(BellDestTest, PrintRowsHoldTheGridRows)
{
    data.exec("UPDATE tblSetting SET fldValue = 12 WHERE fldOrder = 331 AND fldLineNo = 1");
    data.item(204, 3);
    data.itemTel(205, "123");
    data.item(108, 0);
    ASSERT_EQ(dest.save(2, true, {}), BellCallDest::SaveResult::Saved);
    const auto sentaku = printRows(2, store, dest);
    // Three heading rows come before the grid, so grid row r is at index r + 2: row 3 at 5, row 9
    // (item 108) at 11.
    ASSERT_EQ(sentaku.size(), 3 + 13);
    EXPECT_EQ(sentaku[0][0], QString("　動作設定"));
    EXPECT_EQ(sentaku[2], QStringList({"No", "種類", "設定項目", "設定内容"}));
    EXPECT_EQ(sentaku[5], (QStringList{"3", "", "ベル中呼出先", "一般/ND"}));
    EXPECT_EQ(sentaku[11][3], QString("無制限"));
    const auto direct = printRows(3, store, dest);
    EXPECT_EQ(direct[7], (QStringList{"5", "", "付加する電話番号 (9桁)", "123"}));
    EXPECT_EQ(printRows(5, store, dest).size(), 3 + 13);
    EXPECT_EQ(printRows(4, store, dest)[5][3], QString()); // no destination
}

} // namespace
