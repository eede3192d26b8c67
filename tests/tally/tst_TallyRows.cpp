// Period rows of each sheet kind, built from records written by the test's own writer.
#include <gtest/gtest.h>

#include "TallyFileWriter.h"
#include "tally/TallyRows.h"

using namespace tally;
using namespace tallytest;
using platform::CellGrid;
using platform::CellValue;

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }
CellValue num(double v) { return CellValue::number_(v); }
CellValue txt(const char *t) { return CellValue::plainText(s(t)); }

// A file's worth of test input, starting with one record, so each grid below has its period in row
// 1. The header and the records are set apart from each other, and source() puts the records into
// the raw form the row builders read.
struct Fixture {
    TallyHeader header;
    std::vector<TallyRecord> records{1};
    SourceRecords source()
    {
        // source() runs many times in one test; without the clear, base would go on pointing at
        // the records of the first call and later changes would not be seen.
        bytes.clear();
        for (const TallyRecord &r : records)
            bytes += r.bytes();
        SourceRecords out;
        // Taken only after the last append, which may move the buffer. The result points into this
        // fixture's bytes, so it holds only until the next source() call and while the fixture
        // lives.
        out.base = reinterpret_cast<const uchar *>(bytes.constData());
        out.count = int(records.size());
        // One label for each record; its number, 5244, is expected again in column 114 of the line
        // sheet.
        out.labels.assign(records.size(), PeriodLabel{s("2020年"), s("05月11日(月)"), 5244});
        return out;
    }
    QByteArray bytes;
};

} // namespace

TEST(TallyRows, LineRowsByTrafficSetting)
{
    Fixture f;
    f.header.line(1, 1, 1);
    f.header.line(2, 2, 1);  // flag 2: not in use
    for (int k = 0; k < 32; ++k) {
        // Counter k holds k + 1, so a sum tells which counters went into it: 12 + 13 + 14 is k11
        // to k13.
        f.records[0].line(1, k, k + 1);
        f.records[0].line(2, k, 1000);
    }
    f.records[0].counter(136, 90);  // group 1 extra seconds and count
    f.records[0].counter(140, 4);
    const struct { quint8 traffic; int col; CellValue expect; } cases[] = {
        {0, 3, num(55)},                       // k0..k9 = 1..10
        {0, 4, num(1)}, {0, 13, num(10)},
        {0, 14, num(12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 + 21 + 22 + 23 + 24 + 25)},
        {0, 15, num(12 + 13 + 14)}, {0, 16, CellValue::formula(s("$O*/$N*"))},
        {0, 23, txt("----")}, {0, 24, txt("--.-%")}, {0, 25, txt("----")}, {0, 26, txt("--.-%")},
        {0, 27, num(12)}, {0, 28, CellValue::formula(s("$AA*/$O*"))},
        {0, 33, num(15)}, {0, 34, CellValue::formula(s("$AG*/$Q*"))},
        {0, 55, txt("----")}, {0, 56, txt("--.-%")},
        {1, 15, txt("----")}, {1, 16, txt("--.-%")}, {1, 27, txt("----")}, {1, 54, txt("--.-%")},
        {1, 23, num(12 + 13 + 14 + 15 + 16 + 17 + 18)}, {1, 24, CellValue::formula(s("$W*/$N*"))},
        {1, 55, num(12)}, {1, 56, CellValue::formula(s("$BC*/$W*"))},
        {1, 69, num(19)}, {1, 70, CellValue::formula(s("$BQ*/$Y*"))},
        {0, 83, num(27 + 28 + 29 + 30)}, {0, 84, num(28)}, {0, 85, num(29 + 30)},
        {0, 86, txt("31秒")}, {0, 87, num(32)}, {0, 88, CellValue()}, {0, 89, CellValue()},
        {0, 112, num(1)}, {0, 113, num(0)}, {1, 113, num(1)}, {0, 114, num(5244)}, {0, 115, CellValue()}, {0, 116, num(31)},
        {0, 1, txt("2020年")}, {0, 2, txt("05月11日(月)")},
    };
    for (const auto &c : cases) {
        // The setting changes from case to case, so the block and the grid are built anew each
        // time.
        f.header.set(766, c.traffic);
        const CellGrid g = lineSheetRows(Block(f.header.bytes()), f.source(), SHEET_LINE, 1);
        EXPECT_EQ(g.at(1, c.col), c.expect) << "traffic " << int(c.traffic) << " column " << c.col;
    }
    f.header.set(766, 0);
    // A line flagged 2 gets no row, adds nothing to its group, and a group without lines gets none.
    EXPECT_TRUE(lineSheetRows(Block(f.header.bytes()), f.source(), SHEET_LINE, 2).at(1, 1).isEmpty());
    // The group layout lies 11 columns to the left of the line layout: the sum of column 14 is in
    // column 3 here, and the formula over O and N becomes one over D and C.
    const CellGrid g1 = lineSheetRows(Block(f.header.bytes()), f.source(), SHEET_GROUP, 1);
    EXPECT_EQ(g1.at(1, 3), num(12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 + 21 + 22 + 23 + 24 + 25)) << "C of the group layout";
    EXPECT_EQ(g1.at(1, 5), CellValue::formula(s("$D*/$C*")));
    EXPECT_EQ(g1.at(1, 77), txt("1分30秒"));
    EXPECT_EQ(g1.at(1, 78), num(4));
    EXPECT_EQ(g1.at(1, 115), num(90));
    EXPECT_TRUE(lineSheetRows(Block(f.header.bytes()), f.source(), SHEET_GROUP, 2).at(1, 1).isEmpty());

    // A zero class sum makes the percent cells over it placeholders.
    for (int k = 11; k <= 13; ++k)
        f.records[0].line(1, k, 0);
    // Column 28 divides by column 15, which is now 0 + 0 + 0.
    const CellGrid zero = lineSheetRows(Block(f.header.bytes()), f.source(), SHEET_LINE, 1);
    EXPECT_EQ(zero.at(1, 28), txt("--.-%"));

    f.header.line(1, 1, 5);  // a used line in no group 1-4 ends the run
    EXPECT_THROW(checkLineGroups(Block(f.header.bytes())), RunError);
}

TEST(TallyRows, DestinationRows)
{
    Fixture f;
    f.header.tel(1, QStringLiteral("3012"));
    f.header.name(3172, s("総務"));  // destination 2: a name without a number
    for (int d : {0, 1, 2})
        for (int i = 0; i < 20; ++i)
            f.records[0].dest(d, i, 0);
    // 3725 seconds over 5 calls on destination 1.
    f.records[0].dest(1, 9, 1);
    // Counters 9 to 12 and 16 hold 1 each, which makes the 5 calls of column 12; the average is
    // 3725 / 5 = 745 seconds, or 12分25秒.
    f.records[0].dest(1, 10, 1);
    f.records[0].dest(1, 11, 1);
    f.records[0].dest(1, 12, 1);
    f.records[0].dest(1, 16, 1);
    f.records[0].dest(1, 13, 3725);
    f.records[0].dest(2, 0, 7);
    const Block h(f.header.bytes());
    // Sheet 2 shows destination 1 and sheet 3 destination 2; sheet 1 is the sum.
    CellGrid d1 = transSheetRows(h, f.source(), 2);
    EXPECT_EQ(d1.at(1, 12), num(5));
    EXPECT_EQ(d1.at(1, 13), num(1));
    EXPECT_EQ(d1.at(1, 17), txt("----"));
    EXPECT_EQ(d1.at(1, 19), txt("1時間02分05秒"));
    EXPECT_EQ(d1.at(1, 117), num(3725));
    EXPECT_EQ(d1.at(1, 118), num(745));
    EXPECT_EQ(d1.at(1, 20), txt("12分25秒"));
    EXPECT_EQ(d1.at(1, 21), num(1)) << "c16 counts in L and on its own";
    const CellGrid general = transSheetRows(h, f.source(), 102);
    // With no calls there is nothing to divide by, so the average is a placeholder, while the
    // total time is still a plain 0秒.
    EXPECT_EQ(general.at(1, 118), txt("--"));
    EXPECT_EQ(general.at(1, 20), txt("--秒"));
    EXPECT_EQ(general.at(1, 19), txt("0秒"));
    EXPECT_TRUE(transSheetRows(h, f.source(), 3).at(1, 1).isEmpty()) << "no number, no row";
    EXPECT_EQ(transSheetRows(h, f.source(), 1).at(1, 3), num(0)) << "destination 2 stays out of the sum";

    f.header.set(766, 1);
    // The same records under the other traffic setting: column 13 turns into a placeholder and
    // column 17 gets a number.
    d1 = transSheetRows(Block(f.header.bytes()), f.source(), 2);
    EXPECT_EQ(d1.at(1, 13), txt("----"));
    EXPECT_EQ(d1.at(1, 17), num(2));
    EXPECT_EQ(d1.at(1, 18), num(2));
}

TEST(TallyRows, TreeSelectionAndTreeDestinationRows)
{
    Fixture f;
    f.header.set(1129, 1);
    f.header.set(1131, 1);
    f.header.set(739, 2);  // tree 1 flagged 2: no rows
    f.header.set(740, 1);
    f.header.set(719, 1);  // pattern 2
    f.header.tel(1, QStringLiteral("1"));
    f.records[0].counter(532, 77);  // tree 2 node 1
    f.records[0].counter(168, 66);
    for (int sel = 1; sel <= 10; ++sel)
        f.records[0].counter(896 + 40 + 4 * (sel - 1), sel * 10);
    f.records[0].dest(1, 19, 5);
    f.records[0].dest(2, 19, 9);  // no number: 0 on the tree-destination row
    f.records[0].dest(0, 19, 3);
    f.records[0].counter(1700, 11);
    const Block h(f.header.bytes());
    EXPECT_TRUE(treeSheetRows(h, f.source(), 1).at(1, 1).isEmpty());
    EXPECT_EQ(treeSheetRows(h, f.source(), 2).at(1, 3), num(77));
    const CellGrid sel = sentakuSheetRows(h, f.source(), 2);
    EXPECT_EQ(sel.at(1, 12), num(10)) << "counter 1 lands in L";
    // Counters 2 to 10 fill columns 3 to 11 in order, and counter 1 comes after them in column 12,
    // so the sum runs from C to L.
    EXPECT_EQ(sel.at(1, 3), num(20));
    EXPECT_EQ(sel.at(1, 11), num(100));
    EXPECT_EQ(sel.at(1, 13), CellValue::formula(s("SUM($C*:$L*)")));
    EXPECT_TRUE(sentakuSheetRows(h, f.source(), 1).at(1, 1).isEmpty());
    const CellGrid tt = treeTransSheetRows(h, f.source(), 2);
    EXPECT_EQ(tt.at(1, 3), num(5));
    EXPECT_EQ(tt.at(1, 4), num(0));
    // Destination 0 comes after the numbered destinations, and the sum's last column, CZ, is
    // column 104, so both this cell and the next are in it.
    EXPECT_EQ(tt.at(1, 103), num(3));
    EXPECT_EQ(tt.at(1, 104), num(11));
    EXPECT_EQ(tt.at(1, 105), CellValue::formula(s("SUM($C*:$CZ*)")));
    EXPECT_TRUE(treeTransSheetRows(h, f.source(), 1).at(1, 1).isEmpty());
}
