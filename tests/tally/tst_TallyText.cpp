// Text logic of the tally books: labels, keys, formulas, column lists, folding of repeated periods.
#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/Cp932.h"
#include "tally/TallyText.h"
#include "tally/TotalClass.h"

using namespace tally;
using platform::CellGrid;
using platform::CellValue;

namespace {

// Packs two decimal digits into one byte, tens in the high nibble: 23 becomes 0x23. Only 0 to 99
// fit; 100 would give 0xA0, which is no BCD.
quint8 bcd(int v) { return quint8((v / 10) << 4 | (v % 10)); }

// A record with the two stamps set; year 0 leaves a stamp absent.
QByteArray record(int sy, int smo, int sd, int swd, int sh, int ey, int emo, int ed, int ewd, int eh, int endAsStart = 0)
{
    // The block starts zeroed, so a stamp that is skipped keeps zero bytes, and that is what the
    // label code reads as absent.
    QByteArray r(kBlockSize, '\0');
    const auto stamp = [&](int off, int y, int mo, int d, int wd, int h) {
        if (y == 0)
            return;
        r[off] = char(bcd(y - 2000));
        r[off + 1] = char(bcd(mo));
        r[off + 2] = char(bcd(d));
        // The weekday is stored as passed, not worked out from the date, so a case can contradict
        // the calendar. The expected labels show 1 as Sunday and 2 as Monday.
        r[off + 3] = char(wd);
        r[off + 4] = char(bcd(h));
        // Every stamp carries minute 30, so the hour labels that end in 00分 show that minutes are
        // dropped there, while the TALLY_EXTRA labels print them.
        r[off + 5] = char(bcd(30));
    };
    stamp(16, sy, smo, sd, swd, sh);
    stamp(24, ey, emo, ed, ewd, eh);
    // With 1 here and no start stamp, the end stamp is taken as the start: hour 5 gives 05時 to 06時
    // instead of being moved back an hour.
    r[31] = char(endAsStart);
    return r;
}

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

TEST(TallyText, SecondsToText)
{
    // Lower units are padded to two digits once a higher one stands before them: 3725 = 1 x 3600 +
    // 2 x 60 + 5 gives 1時間02分05秒. Hours run on past 24, and a negative count stays in plain
    // seconds.
    const struct { qint32 in; const char *out; } cases[] = {
        {0, "0秒"}, {45, "45秒"}, {59, "59秒"}, {60, "1分00秒"}, {75, "1分15秒"}, {3599, "59分59秒"},
        {3600, "1時間00分00秒"}, {3725, "1時間02分05秒"}, {-5, "-5秒"}, {360000, "100時間00分00秒"}};
    for (const auto &c : cases)
        EXPECT_EQ(SecondsToText(c.in), s(c.out)) << c.in;
}

TEST(TallyText, ColumnLettersAndSplitRangeList)
{
    // Column letters count in base 26 without a zero, so the multiples of 26 are the edge: 52 = 1
    // x 26 + 26 is AZ and 53 starts BA. 118 = 4 x 26 + 14 is DN.
    const struct { int n; const char *l; } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"},
                                                      {105, "DA"}, {112, "DH"}, {118, "DN"}};
    for (const auto &c : cases)
        EXPECT_EQ(ColumnLetters(c.n), QString::fromLatin1(c.l));

    // 27 items of 10 characters: 23 fit into one piece of 252 characters, 4 remain.
    QStringList items;
    for (int i = 0; i < 27; ++i)
        items << QStringLiteral("A%1:DN%2").arg(100 + i).arg(200 + i).left(10);
    // 23 items take 230 characters and 22 commas, 252 in all; a 24th would make 263. The cut falls
    // on a comma, so no range is split.
    const QStringList pieces = SplitRangeList(items.join(u','));
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0].size(), 252);
    EXPECT_EQ(pieces[0].split(u',').size(), 23);
    EXPECT_EQ(pieces[1].split(u',').size(), 4);
    // Splitting an empty string in Qt yields one empty item, so the empty list needs its own
    // check: no piece may come out.
    EXPECT_TRUE(SplitRangeList(QString()).isEmpty());
    EXPECT_EQ(SplitRangeList(QStringLiteral("C:C")), QStringList{QStringLiteral("C:C")});
}

TEST(TallyText, PeriodLabelsAndKeys)
{
    const struct {
        int period;
        QByteArray rec;
        const char *l1, *l2;
        qint32 key;
    } cases[] = {
        // Monday 2006-01-02 23:15 as start
        {TALLY_HOUR, record(2006, 1, 2, 2, 23, 2006, 1, 3, 3, 0), "2006年01月02日(月)", "23時00分～00時00分", 47},
        // no start, end 2006-01-03 00:00, derived back one hour
        {TALLY_HOUR, record(0, 0, 0, 0, 0, 2006, 1, 3, 3, 0), "2006年01月02日(月)", "23時00分～00時00分", 47},
        {TALLY_HOUR, record(0, 0, 0, 0, 0, 2006, 1, 3, 3, 5, 1), "2006年01月03日(火)", "05時00分～06時00分", 53},
        {TALLY_DAY, record(2006, 1, 1, 1, 0, 2006, 1, 2, 2, 0), "2006年", "01月01日(日)", 0},
        // the weekday byte wins over the calendar; 0 gives no mark
        {TALLY_DAY, record(2006, 1, 1, 3, 0, 2006, 1, 2, 2, 0), "2006年", "01月01日(火)", 0},
        {TALLY_DAY, record(2006, 1, 1, 0, 0, 2006, 1, 2, 2, 0), "2006年", "01月01日", 0},
        {TALLY_DAY, record(0, 0, 0, 0, 0, 2006, 1, 2, 5, 0), "2006年", "01月01日(日)", 0},
        {TALLY_WEEK, record(2006, 1, 8, 1, 0, 2006, 1, 9, 2, 0), "2006年", "01月02日(月)～01月08日(日)", 1},
        {TALLY_WEEK, record(0, 0, 0, 0, 0, 2006, 1, 9, 2, 0), "2006年", "01月02日(月)～01月09日(月)", 1},
        {TALLY_MONTH, record(2007, 3, 1, 5, 0, 2007, 4, 1, 1, 0), "2007年", "03月", 14},
        {TALLY_MONTH, record(0, 0, 0, 0, 0, 2007, 1, 1, 2, 0), "2006年", "12月", 11},
        {TALLY_EXTRA, record(0, 0, 0, 0, 0, 2020, 5, 11, 2, 17), " ----年", "--月--日(--)--時--分～05月11日(月)17時30分", -10},
        {TALLY_EXTRA, record(2020, 5, 11, 8, 9, 2020, 5, 11, 2, 17), "2020年", "05月11日09時30分～05月11日(月)17時30分", -10},
    };
    // A missing start is derived from the end, and its weekday then comes from the calendar: end
    // 2006-01-02 with weekday byte 5 still gives 01月01日(日). TALLY_EXTRA derives nothing and prints
    // dashes instead; its weekday byte 8 is out of range and gives no mark.
    for (const auto &c : cases) {
        const PeriodLabel l = MakePeriodLabel(c.period, Block(c.rec));
        EXPECT_EQ(l.label1, s(c.l1)) << c.l2;
        EXPECT_EQ(l.label2, s(c.l2));
        // Keys count from the start of 2006: 2006-01-02 23時 is 24 + 23 = 47 hours, and March 2007
        // is 12 + 2 = 14 months. TALLY_EXTRA has the fixed key -10, which the folding below leaves
        // alone.
        EXPECT_EQ(l.key, c.key) << c.l2;
    }
    EXPECT_EQ(ComputePeriodKey(TALLY_WEEK, s("2006年01月01日")), 0);
    EXPECT_EQ(ComputePeriodKey(TALLY_DAY, s("2005年12月31日(土)")), -1) << "an earlier date counts back";
    EXPECT_EQ(ComputePeriodKey(TALLY_HOUR, s("2006年01月02日(月)23時00分")), 47);
    // Text without a readable date gives -1, the same number as the day before 2006-01-01.
    EXPECT_EQ(ComputePeriodKey(TALLY_DAY, s(" ----年--月")), -1);
    // A stamp byte that is not BCD ends the run.
    QByteArray bad = record(2006, 1, 1, 1, 0, 2006, 1, 2, 2, 0);
    // Byte 17 is the month of the start stamp; the year byte before it stays valid, so the start
    // still counts as present and its month has to be decoded.
    bad[17] = char(0xFF);
    EXPECT_THROW(MakePeriodLabel(TALLY_DAY, Block(bad)), RunError);
}

TEST(TallyText, TotalRowFormulas)
{
    CellGrid g(24 + 1, kColumns);
    // The arguments are the number of data rows and the sheet row of the total. The first data row
    // follows from them: 30 - 24 = 6, hence ranges 6 to 29. The grid itself counts from 1, so the
    // total is its row 25.
    BuildTotalRow(g, SHEET_LINE, 24, 30);
    EXPECT_EQ(g.at(25, 1).text, s("計"));
    EXPECT_EQ(g.at(25, 15).toInput(), s("=SUM($O6:$O29)"));
    // A ratio divides the sums, not the average of the row ratios, and tests its own denominator
    // first so that an empty period shows a placeholder instead of a division error.
    EXPECT_EQ(g.at(25, 16).toInput(), s("=IF(SUM($N6:$N29)<>0,SUM($O6:$O29)/SUM($N6:$N29),\"--.-%\")"));
    EXPECT_EQ(g.at(25, 28).toInput(), s("=IF(SUM($O6:$O29)<>0,SUM($AA6:$AA29)/SUM($O6:$O29),\"--.-%\")"));
    // The time text reads $DL30, the total row's own sum of seconds, and splits it with the same
    // 3600 and 60 limits as SecondsToText.
    EXPECT_EQ(g.at(25, 86).toInput(),
              s("=IF($DL30>=3600,INT($DL30/3600)&\"時間\"&TEXT(INT(MOD($DL30,3600)/60),\"00\")&\"分\"&TEXT(MOD($DL30,60),\"00\")&\"秒\","
                "IF($DL30>=60,INT($DL30/60)&\"分\"&TEXT(MOD($DL30,60),\"00\")&\"秒\",$DL30&\"秒\"))"));
    for (int c : {88, 89, 115})
        EXPECT_TRUE(g.at(25, c).isEmpty()) << "a line sheet leaves column " << c;
    CellGrid all(25, kColumns);
    BuildTotalRow(all, SHEET_LINE_ALL, 24, 30);
    EXPECT_EQ(all.at(25, 89).toInput(), s("=SUM($CK6:$CK29)"));
    EXPECT_EQ(all.at(25, 115).toInput(), s("=SUM($DK6:$DK29)"));

    CellGrid grp(25, kColumns);
    BuildTotalRow(grp, SHEET_GROUP, 24, 30);
    EXPECT_EQ(grp.at(25, 5).toInput(), s("=IF(SUM($C6:$C29)<>0,SUM($D6:$D29)/SUM($C6:$C29),\"--.-%\")"));
    EXPECT_EQ(grp.at(25, 17).toInput(), s("=IF(SUM($D6:$D29)<>0,SUM($P6:$P29)/SUM($D6:$D29),\"--.-%\")"));

    CellGrid t(24, kColumns);
    BuildTotalRow(t, SHEET_TRANS, 23, 30);
    // 23 data rows under a total in row 30 start at row 7. The average is cut to whole seconds,
    // and without calls the cell holds text.
    EXPECT_EQ(t.at(24, 118).toInput(), s("=IF(SUM($L7:$L29)<>0,INT(SUM($DM7:$DM29)/SUM($L7:$L29)),\"'--\")"));
    // The sum of L is tested again here because $DN30 may be that text, and a spreadsheet ranks
    // text above any number, so the >=3600 branch would be taken and fail.
    EXPECT_TRUE(t.at(24, 20).toInput().startsWith(s("=IF(SUM($L7:$L29)<>0,IF($DN30>=3600,")));
    EXPECT_TRUE(t.at(24, 20).toInput().endsWith(s(",\"--秒\")")));

    CellGrid tt(2, kColumns);
    BuildTotalRow(tt, SHEET_TREE_TRANS, 1, 5);
    EXPECT_EQ(tt.at(2, 105).toInput(), s("=SUM($DA4:$DA4)"));
    EXPECT_TRUE(tt.at(2, 106).isEmpty());
}

TEST(TallyText, ColumnVisibility)
{
    QByteArray h(kBlockSize, '\0');
    // The header is captured by reference and wrapped anew on each call, so every change to h
    // below shows in the next check.
    const auto vis = [&](int kind, int tab = 1) { return GetColumnVisibility(Block(h), kind, tab); };
    EXPECT_EQ(vis(SHEET_LINE).show, QString());
    // The ranges come in the order the settings are checked, not in column order, so these
    // comparisons also pin that order.
    EXPECT_EQ(vis(SHEET_LINE).hide, s("C:C,K:K,M:M,D:E,F:G,H:I,J:J,L:L,N:N,O:R,S:V,W:X,Y:Z,AA:AN,AO:BB,BC:BP,BQ:CD,CE:CG,CH:CI"));
    EXPECT_TRUE(vis(SHEET_LINE_ALL).hide.endsWith(s("CH:CK")));
    h[2567] = 1;  // 641 without 640
    EXPECT_TRUE(vis(SHEET_LINE).hide.contains(s("D:E")));
    // Byte 2566 is the master of its group: it brings C, K and M itself and lets byte 2567 add
    // D:E.
    h[2566] = 1;
    EXPECT_EQ(vis(SHEET_LINE).show, s("C:C,K:K,M:M,D:E"));
    h[2566] = 0;
    h[2567] = 0;
    h[2572] = 1;
    h[2573] = 1;
    EXPECT_EQ(vis(SHEET_LINE).show, s("N:N,O:R"));
    // Value 2 keeps what value 1 showed and adds AA:AN.
    h[2573] = 2;
    EXPECT_EQ(vis(SHEET_LINE).show, s("N:N,O:R,AA:AN"));
    // This byte swaps the hold columns for another set, O:R and AA:AN giving way to W:X and BC:BP,
    // although byte 2573 is still 2.
    h[766] = 1;
    EXPECT_EQ(vis(SHEET_LINE).show, s("N:N,W:X,BC:BP"));
    EXPECT_EQ(vis(SHEET_GROUP).show, s("C:C,L:M,AR:BE"));
    EXPECT_EQ(vis(SHEET_TRANS).show, s("Q:R,L:L,S:V"));
    h[2572] = 0;  // the hold master hides every hold-queue range
    EXPECT_EQ(vis(SHEET_LINE).show, QString());

    // Runs of entries: a tree with every box, a tree without any, a pattern with entries 1-3 and 10.
    for (int b = 0; b < 91; ++b)
        h[947 + b] = 1;
    // Neighbouring entries merge into one range: 91 entries from column 3 end at column 93, CO.
    EXPECT_EQ(vis(SHEET_TREE, 1).show, s("C:CO"));
    EXPECT_EQ(vis(SHEET_TREE, 2).hide, s("C:CO"));
    // Pattern 2 starts ten bytes after pattern 1. An entry of 200 counts as unused; entry 10 lands
    // in column 3 + 9 = 12, L.
    for (int j = 0; j < 10; ++j)
        h[10615 + 10 + j] = char(j < 3 || j == 9 ? 5 : 200);
    EXPECT_EQ(vis(SHEET_SENTAKU_TRANS, 2).show, s("C:E,L:L"));
    EXPECT_EQ(vis(SHEET_SENTAKU_TRANS, 2).hide, s("F:K"));
    // Each tree takes 102 bytes, so this is the first entry of tree 2; its columns run from C to
    // CZ.
    h[10815 + 102] = 1;
    EXPECT_EQ(vis(SHEET_TREE_TRANS, 2).show, s("C:C"));
    EXPECT_EQ(vis(SHEET_TREE_TRANS, 2).hide, s("D:CZ"));
}

namespace {
std::vector<CellValue> nums(std::initializer_list<double> v)
{
    std::vector<CellValue> out;
    for (double d : v)
        out.push_back(CellValue::number_(d));
    return out;
}
CellValue t(const char *x) { return CellValue::plainText(s(x)); }
} // namespace

TEST(TallyText, RepeatedPeriodsAndHighlights)
{
    // Rows 1-5 headings, 6-9 data; keys 10, 11, 11, 12.
    const auto zero5 = {0.0, 0.0, 0.0, 0.0, 0.0};
    // Both lists are indexed by sheet row, so five zeros stand in for the heading rows and the
    // next element belongs to row 6.
    std::vector<CellValue> flags = nums(zero5), keys = nums(zero5);
    for (double k : {10, 11, 11, 12}) {
        flags.push_back(CellValue::number_(0));
        keys.push_back(CellValue::number_(k));
    }
    // Row 10 is the total row and is not compared. Rows 7 and 8 share key 11: the block covers
    // both, only row 8 is deleted, and row 7 stays to take the sums.
    RepeatedPeriods r = FindRepeatedPeriods(flags, keys, SHEET_LINE, 6, 10);
    EXPECT_EQ(r.blocks, QStringList{s("$A7:$DN8")});
    EXPECT_EQ(r.deletions, QStringList{s("8:8")});
    EXPECT_EQ(r.firstRows, QStringList{s("A7:DN7")});

    // All rows of a run but its first are deleted, so three equal keys from row 6 give 7:8. Rows
    // with key -10 are separate periods even when their keys match.
    const struct { std::vector<double> keys, flags; int kind; const char *deletions; } cases[] = {
        {{5, 5, 5}, {0, 0, 0}, SHEET_LINE, "7:8"},
        {{5, 5}, {0, 1}, SHEET_LINE, ""},          // traffic byte differs: kept apart
        {{5, 5}, {0, 1}, SHEET_TREE, "7:7"},       // trees fold them
        {{-10, -10, -10}, {0, 0, 0}, SHEET_LINE, ""},
        {{1, 1, 2, 3, 3}, {0, 0, 0, 0, 0}, SHEET_TRANS, "7:7,10:10"},
    };
    for (const auto &c : cases) {
        std::vector<CellValue> f = nums(zero5), k = nums(zero5);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            f.push_back(CellValue::number_(c.flags[i]));
            k.push_back(CellValue::number_(c.keys[i]));
        }
        EXPECT_EQ(FindRepeatedPeriods(f, k, c.kind, 6, 6 + int(c.keys.size())).deletions.join(u','), s(c.deletions));
    }

    std::vector<CellValue> dh = nums(zero5);
    for (double d : {0, 1, 1, 0, 1})
        dh.push_back(CellValue::number_(d));
    // Marked rows 7 and 8 join into one range, while row 10 stands alone behind the unmarked row
    // 9.
    EXPECT_EQ(ListHighlightRanges(dh, SHEET_LINE, 6, 11), s("A7:CI8,A10:CI10"));
    // Only row 6 is left in the list, so rows 7 to 10 have to read as unmarked instead of being
    // looked up past its end.
    dh.resize(6);  // rows past the moved total row are empty
    EXPECT_EQ(ListHighlightRanges(dh, SHEET_TRANS, 6, 11), QString());
}

TEST(TallyText, FoldingSumsKeepsPlaceholders)
{
    CellGrid b(2, kColumns);
    for (int i = 1; i <= 2; ++i) {
        b.at(i, 3) = CellValue::number_(i);
        b.at(i, 14) = CellValue::number_(i == 1 ? 4 : 6);
        b.at(i, 116) = CellValue::number_(60 * i);
    }
    b.at(1, 15) = CellValue::number_(2);
    b.at(2, 15) = t("----");
    b.at(1, 17) = CellValue::number_(2);
    b.at(2, 17) = CellValue::number_(3);
    SumRepeatedRows(b, SHEET_LINE);
    EXPECT_EQ(b.at(1, 3).number, 3);
    // A placeholder in either row wins over the number in the other, and the ratio in column 16
    // that depends on it turns into a placeholder too.
    EXPECT_EQ(b.at(1, 15), t("----"));
    EXPECT_EQ(b.at(1, 16), t("--.-%"));
    EXPECT_EQ(b.at(1, 17).number, 5);
    // The * stands for the row number, which is not known until the folded row has its place;
    // FillRowNumbers puts it in.
    EXPECT_EQ(b.at(1, 18), CellValue::formula(s("$Q*/$N*")));
    // The time text is made again from the summed seconds, 60 + 120 = 180, not from the texts of
    // the rows.
    EXPECT_EQ(b.at(1, 86), t("3分00秒"));
    FillRowNumbers(b, 7);
    EXPECT_EQ(b.at(1, 18).toInput(), s("=$Q7/$N7"));

    // Destination rows: calls summing to 0 give 0, "--" and "--秒".
    CellGrid d(2, kColumns);
    for (int i = 1; i <= 2; ++i) {
        d.at(i, 12) = CellValue::number_(0);
        d.at(i, 117) = CellValue::number_(10);
    }
    // The seconds still add up to 20, but there are no calls to divide them by, so the average and
    // its text become placeholders.
    SumRepeatedRows(d, SHEET_TRANS);
    EXPECT_EQ(d.at(1, 12).number, 0);
    EXPECT_EQ(d.at(1, 118), t("--"));
    EXPECT_EQ(d.at(1, 20), t("--秒"));
    EXPECT_EQ(d.at(1, 19), t("20秒"));

    CellGrid sel(3, kColumns);
    sel.at(3, 3) = CellValue::number_(1);
    SumRepeatedRows(sel, SHEET_SENTAKU_TRANS);
    FillRowNumbers(sel, 7);
    EXPECT_EQ(sel.at(1, 13).toInput(), s("=SUM($C7:$L7)"));
}

// Texts filled once for the sheets of a book come out as each sheet's own would: by row and
// column, and made again where a sheet has another formula in the same place.
TEST(TallyText, RowNumbersFilledOnceForTheSheetsOfABook)
{
    // Shared by all the sheets below, so texts made for one call are on hand for the next.
    FilledTexts made;
    const auto sheet = [&](const char *percent, int firstRow) {
        CellGrid g(2, 4);
        g.at(1, 2) = CellValue::formula(s(percent));
        g.at(2, 2) = CellValue::formula(s(percent));
        g.at(1, 3) = t("----");
        g.at(2, 4) = CellValue::formula(s("SUM($C*:$L*)"));
        FillRowNumbers(g, firstRow, &made);
        return g;
    };
    // The second pass meets texts already made and has to give the same cells as the first.
    for (int twice = 0; twice < 2; ++twice) {
        const CellGrid a = sheet("$P*/$N*", 6);
        EXPECT_EQ(a.at(1, 2).toInput(), s("=$P6/$N6"));
        EXPECT_EQ(a.at(2, 2).toInput(), s("=$P7/$N7"));
        EXPECT_EQ(a.at(1, 3), t("----"));
        EXPECT_EQ(a.at(2, 4).toInput(), s("=SUM($C7:$L7)"));
    }
    // The place alone does not identify a stored text; the formula has to match as well, or $P
    // would show up here.
    const CellGrid other = sheet("$R*/$N*", 6);  // another formula in the same place
    EXPECT_EQ(other.at(1, 2).toInput(), s("=$R6/$N6"));
    EXPECT_EQ(other.at(2, 2).toInput(), s("=$R7/$N7"));
    // The first row counts too: the same formulas starting at row 7 need new texts.
    const CellGrid lower = sheet("$R*/$N*", 7);  // the same formulas a row lower
    EXPECT_EQ(lower.at(1, 2).toInput(), s("=$R7/$N7"));
    EXPECT_EQ(lower.at(2, 2).toInput(), s("=$R8/$N8"));
    EXPECT_EQ(lower.at(2, 4).toInput(), s("=SUM($C8:$L8)"));
}

TEST(TallyText, HeaderTexts)
{
    QByteArray h(kBlockSize, '\0');
    h[1636] = char(0x3A);
    h[1637] = char(0x12);
    for (int i = 2; i < 9; ++i)
        h[1636 + i] = char(0xFF);
    // Digits are read nibble by nibble: A stands for 0 and F ends the number, so 3A 12 FF gives
    // 3012. Each number takes nine bytes.
    EXPECT_EQ(TelDigitsText(Block(h), 1), s("3012"));
    for (int i = 0; i < 9; ++i)
        h[1636 + 9 + i] = char(0xFF);
    EXPECT_EQ(TelDigitsText(Block(h), 2), QString());
    h[767] = char(0x1A);
    h[768] = char(0xCF);
    h[769] = char(0xDE);
    EXPECT_EQ(SelectionNumberText(Block(h), 1, 1), s("10"));
    // Nibble C is written as #, and the F after it is filler; D and E stay letters.
    EXPECT_EQ(SelectionNumberText(Block(h), 1, 2), s("#"));
    EXPECT_EQ(SelectionNumberText(Block(h), 1, 3), s("DE"));

    const QByteArray full = platform::cp932::encode(s("営業部第一課お客様窓口"));  // 22 bytes: cut at 20
    h.replace(3152, 20, full.left(20));
    // The field has no terminator: 20 bytes hold ten two-byte characters, and the eleventh is lost
    // whole.
    EXPECT_EQ(headerName(Block(h), 3152), s("営業部第一課お客様窓"));
    QByteArray filled = platform::cp932::encode(s("総務")).leftJustified(20, char(0xFF));
    h.replace(3172, 20, filled);
    // Destination 2 lies 20 bytes after destination 1, and its 0xFF padding is not part of the
    // name. Number 0 gives an empty name.
    EXPECT_EQ(GetDestinationInfo(Block(h), 2).Name, s("総務"));
    EXPECT_EQ(GetDestinationInfo(Block(h), 0).Name, QString());

    EXPECT_EQ(validSheetName(s("転送先１　a/b:c*d?[e]\\f")), s("転送先１　abcdef"));
    // Excel allows at most 31 characters in a sheet name.
    EXPECT_EQ(validSheetName(QString(40, u'x')).size(), 31);
    EXPECT_EQ(fullWidthNumber(12), s("１２"));

    EXPECT_TRUE(isSafeFolderName(s("本社")));
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "a\tb"})
        EXPECT_FALSE(isSafeFolderName(s(bad))) << bad;
}

TEST(TallyText, ArchiveStamps)
{
    // The stamp joins the date of the first label with the end time of the second, so an hour
    // ending at midnight keeps the day it began on.
    EXPECT_EQ(ArchiveStamp(TALLY_HOUR, s("2006年01月02日(月)"), s("23時00分～00時00分")), s("20060102_0000"));
    EXPECT_EQ(ArchiveStamp(TALLY_DAY, s("2020年"), s("05月11日(月)")), s("20200511"));
    EXPECT_EQ(ArchiveStamp(TALLY_WEEK, s("2006年"), s("01月02日(月)～01月08日(日)")), s("20060108"));
    EXPECT_EQ(ArchiveStamp(TALLY_MONTH, s("2007年"), s("03月")), s("200703"));
    // Weeks and TALLY_EXTRA periods are stamped with their last day, taken from behind the ～, with
    // the year from the first label.
    EXPECT_EQ(ArchiveStamp(TALLY_EXTRA, s("2020年"), s("05月11日(月)09時30分～05月12日(火)17時45分")), s("20200512_1745"));
}
