/*
 * Checks what the print code draws: the file and date block, margin positions, destination cells,
 * column heads, grid headers and page breaks, and the texts of schedules. Drawing goes to a
 * recording surface that keeps each text with its position, size and page, and the tests work out
 * the expected positions from the same text width model. A fixture sets the global file name and a
 * fixed clock before a test and clears both afterwards, since the printed block shows them. The
 * schedule texts at the end are plain value checks that need neither surface nor fixture.
 */
#include "common/Globals.h"
#include "model/ScheduleTexts.h"
#include "platform/Clock.h"
#include "print/PrintSurface.h"
#include "print/mdlPrintCells.h"
#include "print/mdlPrintFrame.h"
#include "print/mdlSpreadPrint.h"

#include <gtest/gtest.h>

#include <QDateTime>

using print::RecordingSurface;

namespace {

// The recording surface's text model: a full-width character is 20 twips a point wide, a
// half-width one 10; a line is 25 twips a point high.
double modelWidth(const QString &text, double size)
{
    double w = 0;
    // Code units from U+1100 up count as full-width, except the half-width katakana block U+FF61
    // to U+FF9F. At 9 points "本社" is 2 * 180 = 360 twips and "[D]" is 3 * 90 = 270. This has to
    // agree with the surface's own measuring, or the right-aligned and centred positions below
    // stop matching.
    for (QChar c : text)
        w += (c.unicode() >= 0x1100 && !(c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)) ? size * 20 : size * 10;
    return w;
}

// Gives each test its own surface and a print job that draws on it. The job only points at the
// surface, so both live in the fixture together.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The 40 seconds are there to be dropped: the expected stamp is 09:05, so rounding to the
        // nearest minute would show up as 09:06.
        platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 40)); });
        gsPCFileName = QStringLiteral("本社データ");
        // The left margin comes first and is the only one that is not 851, so a left margin
        // swapped with another gives a wrong position.
        job.margin = print::PrintMargin{567, 851, 851, 851};
        job.target = &rec;
    }
    void TearDown() override
    {
        // The clock and the file name outlive the fixture, so without this they would carry over
        // into the next test.
        platform::setClock({});
        gsPCFileName.clear();
    }
    RecordingSurface rec;
    print::PrintJob job;
};

TEST_F(FrameTest, FileNamesUpTo50CharactersStayWhole)
{
    // The limit counts characters, not printed width: 50 stay as they are, while 51 become the
    // first 50 plus three dots, 53 in total.
    const QString fifty(50, QChar(u'あ'));
    EXPECT_EQ(gfnsShortenFileName(fifty), fifty);
    const QString fiftyOne = fifty + QStringLiteral("x");
    EXPECT_EQ(gfnsShortenFileName(fiftyOne), fifty + QStringLiteral("..."));
    EXPECT_EQ(gfnsShortenFileName(fiftyOne).size(), 53);
}

// Both lines end at the right margin measured from the paper's right edge, less the offset; the
// date line stands 50 twips below the file line.
TEST_F(FrameTest, BlockEndsAtTheRightMarginInBothOrientations)
{
    struct Case {
        bool portrait;
        int offsetX;
        double paper;
    };
    // The right edge in portrait is 11907 - 851 = 11056 twips, or 10936 with an offset of 120; in
    // landscape with an offset of 75 it is 15913.9.
    for (const Case c : {Case{true, 0, 11907}, Case{false, 0, 16839.9}, Case{true, 120, 11907}, Case{false, 75, 16839.9}}) {
        RecordingSurface r;
        r.offsetX = c.offsetX;
        gsbPrintFileDateBlock(r, 700, 851, c.portrait);
        const auto *file = r.find(QStringLiteral("ファイル名 : 本社データ"));
        const auto *date = r.find(QStringLiteral("印刷日時 2026/12/14 09:05"));
        ASSERT_TRUE(file && date);
        EXPECT_DOUBLE_EQ(file->x + modelWidth(file->text, 9), c.paper - 851 - c.offsetX);
        EXPECT_DOUBLE_EQ(date->x + modelWidth(date->text, 9), c.paper - 851 - c.offsetX);
        EXPECT_DOUBLE_EQ(file->y, 700);
        // The file line is 9 * 25 = 225 twips high, so the date line starts at 700 + 225 + 50 =
        // 975.
        EXPECT_DOUBLE_EQ(date->y, 700 + 9 * 25 + 50);
        EXPECT_EQ(file->size, 9);
        EXPECT_EQ(date->size, 9);
    }
}

TEST_F(FrameTest, BlockWithoutFileNameAndFontSizeKept)
{
    // With no file name the label is still printed, so the date line keeps its place below it.
    gsPCFileName.clear();
    rec.setFontSize(11);
    gsbPrintFileDateBlock(rec, 851, 851, true);
    EXPECT_TRUE(rec.find(QStringLiteral("ファイル名 : ")));
    EXPECT_TRUE(rec.find(QStringLiteral("印刷日時 2026/12/14 09:05")));
    EXPECT_EQ(rec.fontSize(), 11);
    // The size comes back as a whole number of points.
    rec.setFontSize(10.6);
    // 10.6 ends up as 11, so the size is rounded and not cut down to 10.
    gsbPrintFileDateBlock(rec, 851, 851, true);
    EXPECT_EQ(rec.fontSize(), 11);
}

TEST_F(FrameTest, PagePositionsAddTheMargins)
{
    EXPECT_DOUBLE_EQ(job.pageX(1000), 1567);
    EXPECT_DOUBLE_EQ(job.pageY(300), 1151);
    rec.offsetX = 90;
    rec.offsetY = 60;
    // The offsets were changed after the job got its target, so the job has to read them from the
    // surface when asked, not from a copy taken earlier.
    EXPECT_EQ(job.physicalOffsetX(), 90);
    EXPECT_EQ(job.physicalOffsetY(), 60);
}

// ---- destination cells --------------------------------------------------------------------------

class CellTest : public FrameTest {
protected:
    // This override replaces the base version, so it must call it to get the clock, file name and
    // job. The 9 points are the size the expected widths are worked out with.
    void SetUp() override
    {
        FrameTest::SetUp();
        rec.setFontSize(9);
    }
};

// The number is either an entry of the list or a special code. The cut flag changes the result for
// 255 only in the cases below.
struct CellCase {
    int no;
    bool cut;
    QStringList texts; // what the cell prints, in order
};

TEST_F(CellTest, WhatADestinationCellShows)
{
    using registration::TransListItem;
    print::PrintTransList list;
    // Entries 4 to 6 are the exceptions: without a name the number is shown in its place, without
    // a number there is no mark, and a general line gets no mark even though it has a number.
    list.setEntries({{1, TransListItem{QStringLiteral("本社"), QStringLiteral("1234"), registration::LINETYPE_DIALIN}},
                     {2, TransListItem{QStringLiteral("支店"), QStringLiteral("0311112222"), registration::LINETYPE_VOICEWARP}},
                     {3, TransListItem{QStringLiteral("倉庫"), QStringLiteral("77"), registration::LINETYPE_HOOKING}},
                     {4, TransListItem{QString(), QStringLiteral("0422"), registration::LINETYPE_DIALIN}},
                     {5, TransListItem{QStringLiteral("番号なし"), QString(), registration::LINETYPE_DIALIN}},
                     {6, TransListItem{QStringLiteral("一般"), QStringLiteral("99"), registration::LINETYPE_GENERAL}}});
    // Code 255 reads "切断" only when the flag is set. A cell with nothing to show, such as 77,
    // which is not in the list, still prints one empty text, and the position checks below rely on
    // that first text.
    const CellCase cases[] = {
        {0, false, {QStringLiteral("一般/ND")}},
        {0, true, {QStringLiteral("一般/ND")}},
        {255, true, {QStringLiteral("切断")}},
        {255, false, {QString()}},
        {1024, false, {QString(20, QLatin1Char('-'))}},
        {1, false, {QStringLiteral("本社"), QStringLiteral("[D]")}},
        {2, false, {QStringLiteral("支店"), QStringLiteral("[V]")}},
        {3, false, {QStringLiteral("倉庫"), QStringLiteral("[H]")}},
        {4, false, {QStringLiteral("0422"), QStringLiteral("[D]")}},
        {5, false, {QStringLiteral("番号なし")}},
        {6, false, {QStringLiteral("一般")}},
        {77, false, {QString()}},
    };
    for (const CellCase &c : cases) {
        // A fresh surface for each case keeps the texts of earlier cells out of the comparison.
        RecordingSurface r;
        r.setFontSize(9);
        gsbPrintTransCell(r, list, c.no, 1567, 3567, 2000, c.cut);
        const auto texts = r.texts();
        QStringList got;
        for (const auto &t : texts)
            got << t.text;
        EXPECT_EQ(got, c.texts) << c.no << " " << c.cut;
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_DOUBLE_EQ(texts.first().x, 1567 + 50);
        EXPECT_DOUBLE_EQ(texts.first().y, 2000);
        if (texts.size() == 2) { // the mark right-aligned 50 twips inside the cell, at 9 points
            // For "[D]" this puts the left end of the mark at 3567 - 50 - 270 = 3247.
            EXPECT_DOUBLE_EQ(texts.at(1).x + modelWidth(texts.at(1).text, 9), 3567 - 50);
        }
        EXPECT_EQ(r.fontSize(), 9);
    }
}

// A name too wide shrinks a point at a time; the next cell is drawn at the size set before. A
// cell too narrow for anything stops at the smallest size and cuts the text.
TEST_F(CellTest, LongTextsShrinkThenCut)
{
    using registration::TransListItem;
    print::PrintTransList list;
    const QString name = QStringLiteral("営業本部第一課直通電話");
    list.setEntries({{1, TransListItem{name, QStringLiteral("1"), registration::LINETYPE_DIALIN}}});
    gsbPrintTransCell(rec, list, 1, 0, 2000, 0, false);
    const auto first = rec.texts().first();
    EXPECT_EQ(first.text, name);
    EXPECT_LT(first.size, 9);
    // The room keeps the width of "[D]" (at the reduced size) and 100 twips free.
    EXPECT_LE(modelWidth(name, first.size), 2000 - modelWidth(QStringLiteral("[D]"), first.size) - 100);
    // One point more would not have fitted, so the size is the largest possible. The 11 characters
    // take 220 twips a point and the mark 30: at 8 points 1760 exceeds 2000 - 240 - 100 = 1660, at
    // 7 points 1540 fits into 1690.
    EXPECT_GT(modelWidth(name, first.size + 1), 2000 - modelWidth(QStringLiteral("[D]"), first.size + 1) - 100);
    // Only the name shrinks. The mark is drawn at the full 9 points, although the room was
    // reckoned with its reduced width.
    EXPECT_EQ(rec.texts().at(1).size, 9);
    EXPECT_EQ(rec.fontSize(), 9);

    RecordingSurface narrow;
    narrow.setFontSize(9);
    // After the 100 free twips only 100 are left for name and mark, too little for the whole name
    // even at one point, so a leading part of it is printed at the smallest size.
    gsbPrintTransCell(narrow, list, 1, 0, 200, 0, false);
    EXPECT_EQ(narrow.texts().first().size, print::MIN_FIT_FONT_SIZE);
    EXPECT_TRUE(name.startsWith(narrow.texts().first().text));
    EXPECT_EQ(narrow.fontSize(), 9);

    RecordingSurface fit;
    fit.setFontSize(9);
    // The 14 full-width characters need 2520 twips at 9 points, well over the 1700 given. Here the
    // width is used as passed, with no room held back for a mark.
    gsbPrintFitText(fit, QStringLiteral("とても長い呼出案内のコメント"), 7050, 100, 1700);
    EXPECT_LE(modelWidth(fit.texts().first().text, fit.texts().first().size), 1700);
    EXPECT_EQ(fit.fontSize(), 9);
}

TEST_F(CellTest, ColumnHeadsAreCentredInTheirColumns)
{
    gsbPrintSentakuHeader(job, rec, 2000, false);
    auto texts = rec.texts();
    ASSERT_EQ(texts.size(), 5);
    EXPECT_EQ(texts.first().text, QStringLiteral("第１転送先"));
    // The head is 5 * 180 = 900 twips wide in a 2000 twip column, so it starts 550 in, at 567 +
    // 1000 + 550 = 2117.
    EXPECT_DOUBLE_EQ(texts.first().x, 567 + 1000 + (2000 - modelWidth(QStringLiteral("第１転送先"), 9)) / 2);
    // The head row is 300 twips high, which leaves 37.5 above the text; dividing by 2.0 keeps the
    // half.
    EXPECT_DOUBLE_EQ(texts.first().y, 2000 + (300 - 9 * 25) / 2.0);

    RecordingSurface withNo;
    withNo.setFontSize(9);
    // The flag adds the selection number as a sixth head in front. The last column starts at 8900
    // and is 1700 wide, so its 720 twip text lands at 567 + 8900 + 490 = 9957.
    gsbPrintSentakuHeader(job, withNo, 0, true);
    texts = withNo.texts();
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts.first().text, QStringLiteral("選択番号"));
    EXPECT_EQ(texts.last().text, QStringLiteral("着信案内"));
    EXPECT_DOUBLE_EQ(texts.last().x, 567 + 8900 + (1700 - modelWidth(QStringLiteral("着信案内"), 9)) / 2);
}

// ---- grid page header ---------------------------------------------------------------------------

TEST_F(FrameTest, GridHeaderMarkup)
{
    // In this markup /fz sets the font size, /r starts the right-aligned part and /n ends the
    // line.
    EXPECT_EQ(gsbSetSpreadPrintHeader(QStringLiteral("メッセージ設定"), true, QString()),
              QStringLiteral("/fz\"11\"メッセージ設定/fz\"9\"/rファイル名 : 本社データ/n/r印刷日時 2026/12/14 09:05/n"));
    // An empty title drops its size codes as well, and without the file name the date moves up to
    // the first line.
    EXPECT_EQ(gsbSetSpreadPrintHeader(QString(), false, QString()), QStringLiteral("/r印刷日時 2026/12/14 09:05/n"));
    EXPECT_EQ(gsbSetSpreadPrintHeader(QStringLiteral("年間タイマー"), true, QStringLiteral("祝日一覧")),
              QStringLiteral("/fz\"11\"年間タイマー/fz\"9\"/rファイル名 : 本社データ/n/r印刷日時 2026/12/14 09:05/n　祝日一覧/n"));

    // Reading the markup back shows that a size lasts beyond the end of its line: the third line
    // has no size code and still gets the 9 set in the first.
    const auto lines = print::parseSpreadHeader(gsbSetSpreadPrintHeader(QStringLiteral("年間タイマー"), true, QStringLiteral("祝日一覧")));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].left, QStringLiteral("年間タイマー"));
    EXPECT_EQ(lines[0].leftSize, 11);
    EXPECT_EQ(lines[0].right, QStringLiteral("ファイル名 : 本社データ"));
    EXPECT_EQ(lines[0].rightSize, 9);
    EXPECT_EQ(lines[1].left, QString());
    EXPECT_EQ(lines[1].right, QStringLiteral("印刷日時 2026/12/14 09:05"));
    EXPECT_EQ(lines[2].left, QStringLiteral("　祝日一覧"));
    EXPECT_EQ(lines[2].leftSize, 9);
}

// Every page repeats the header and the column heads; rows never pass the bottom margin.
TEST_F(FrameTest, GridBreaksPagesAtTheBottomMargin)
{
    QVector<QStringList> rows;
    // At 9 points a line takes 225 twips, so the 15137 between the top and bottom margins hold 67
    // lines at most and 120 rows must run on to another page.
    for (int i = 1; i <= 120; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("名前%1").arg(i)};
    print::GridPrintOptions o;
    o.margins = print::PrintMargin{567, 851, 851, 851};
    ASSERT_TRUE(print::printGrid(rec, gsbSetSpreadPrintHeader(QStringLiteral("転送先登録"), true, QString()), {QStringLiteral("No."), QStringLiteral("名前")},
                                 rows, {40, 200}, o));
    EXPECT_GT(rec.pages(), 1);
    for (int page = 1; page <= rec.pages(); ++page) {
        int titles = 0, heads = 0;
        for (const auto &t : rec.texts()) {
            if (t.page != page)
                continue;
            titles += t.text == QStringLiteral("転送先登録");
            // Each match adds one. The whole text is compared, so row texts such as "名前1" are not
            // counted as heads.
            heads += t.text == QStringLiteral("名前");
            EXPECT_LE(t.y + 9 * 25, 16839 - 851) << t.text.toStdString();
        }
        EXPECT_EQ(titles, 1) << page;
        EXPECT_EQ(heads, 1) << page;
    }
    // The last row must be there too, so that no rows are lost at the end of the final page.
    EXPECT_TRUE(rec.find(QStringLiteral("名前120")));
    EXPECT_TRUE(rec.ended());
}

TEST(ScheduleTexts, NamesMarksModesAndTimes)
{
    // Pattern 0 is the stopped state, 2 is Monday, 8 the holiday, and the lettered special days
    // start at 9.
    EXPECT_EQ(gfnsGetPatternName(0), QStringLiteral("停止"));
    EXPECT_EQ(gfnsGetPatternName(2), QStringLiteral("月曜日スケジュール"));
    EXPECT_EQ(gfnsGetPatternName(8), QStringLiteral("祝日スケジュール"));
    EXPECT_EQ(gfnsGetPatternName(9), QStringLiteral("特定日スケジュール Ａ"));
    EXPECT_EQ(gfnsGetPatternName(31), QStringLiteral("新しい特定日スケジュール"));
    EXPECT_EQ(gfnsGetPatternMark(0x68, 1), QString());
    EXPECT_EQ(gfnsGetPatternMark(0x69, 1), QStringLiteral("A"));
    // Letters count up from 9 as "Ａ", so 30 is 21 further on, "Ｖ". With kind 2 they are
    // full-width, with kind 1 half-width and starting at 0x69.
    EXPECT_EQ(gfnsGetPatternMark(30, 2), QStringLiteral("Ｖ"));
    EXPECT_EQ(gfnsGetPatternMark(8, 2), QStringLiteral("祝日"));
    EXPECT_EQ(gfnsGetPatternMark(3, 2), QString());
    EXPECT_EQ(gfnsGetPatternMark(255, 0), QString());
    EXPECT_EQ(gfnsGetStepModeText(0, false), QStringLiteral("- "));
    // The flag asks for the long text. A mode without a name shows its bare number in the short
    // form and "不明" in the long one, while 255 gives an empty text.
    EXPECT_EQ(gfnsGetStepModeText(33, false), QStringLiteral("33"));
    EXPECT_EQ(gfnsGetStepModeText(33, true), QStringLiteral("不明"));
    EXPECT_EQ(gfnsGetStepModeText(255, true), QString());
    EXPECT_EQ(gfnsGetStepModeText(32, true), QStringLiteral("c ダイレクト転送"));
    EXPECT_EQ(gfnsGetStepModeText(176, false), QStringLiteral("e"));
    EXPECT_EQ(gfnsGetStepModeText(163, false), QStringLiteral("d100"));
    EXPECT_EQ(gfnsGetStepModeText(49, true), QStringLiteral("b ツリー転送 2"));
    EXPECT_EQ(gfnsGetStepModeText(201, true), QStringLiteral("f 応答専用 10"));
    // Hours are padded with a blank and minutes with a zero, and 24:00 stays as it is instead of
    // wrapping to 0:00.
    EXPECT_EQ(gfnsFormatTime(0, 0), QStringLiteral(" 0:00"));
    EXPECT_EQ(gfnsFormatTime(24, 0), QStringLiteral("24:00"));
    EXPECT_EQ(gfnsFormatTime(9, 5), QStringLiteral(" 9:05"));
}

} // namespace
