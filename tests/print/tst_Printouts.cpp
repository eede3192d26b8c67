/*
 * Runs the printout functions against a fixture database and checks what comes out on paper. The
 * usual path is: init builds fresh state, a test sets rows with SQL, and printBoth runs the
 * printout once on a PDF and once on a recording. The PDF answers which texts stand on which page
 * as a reader would find them; the recording answers exact positions, fonts, sizes and counts.
 * Some tests print on the recording alone, where a PDF would add nothing. Failures met inside
 * printBoth are gathered in a list and reported by cleanup, so cleanup must run for a test's
 * result to be complete.
 */
#include "model/DayCalendar.h"
#include "model/ScheduleTexts.h"
#include "platform/Clock.h"
#include "platform/MsgBox.h"
#include "print/PrintSurface.h"
#include "print/mdlPrintOuts.h"
#include "registration/TransListClass.h"

#include "PrintFixture.h"

#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

using namespace printtest;
using print::RecordingSurface;
using Item = RecordingSurface::Item;
using registration::LINETYPE_DIALIN;
using registration::LINETYPE_HOOKING;
using registration::LINETYPE_VOICEWARP;

namespace {

// Margins handed to the printouts. Expected positions below are written as margin plus offset, so
// changing a margin here moves the expected values with it; the calendar tests pass their margins
// as literals instead.
constexpr int kLeft = 567, kRight = 851, kTop = 851, kBottom = 851;

using Printout = std::function<platform::Status(print::PrintSurface &)>;

// Counts items whose whole text equals the given one; a longer text containing it does not count,
// so "30" finds the row number and not " 8:30". Page numbers begin at 1, which leaves 0 free to
// mean all pages.
int countTexts(const RecordingSurface &r, const QString &text, int page = 0)
{
    int n = 0;
    for (const Item &i : r.texts())
        n += i.text == text && (page == 0 || i.page == page);
    return n;
}

// Counts boxes over all pages. The selection tests expect one box for each printed pattern, so
// four patterns give 4 and a printout with nothing in use gives 0.
int boxes(const RecordingSurface &r)
{
    int n = 0;
    for (const Item &i : r.items())
        n += i.kind == Item::Box;
    return n;
}

} // namespace

// Qt Test calls init and cleanup around each test function, and around each data row of a
// data-driven one. The members are therefore rebuilt each time, and no test may count on rows or
// files left by another.
class TestPrintouts : public QObject {
    Q_OBJECT
private:
    // Owns the database the printouts read. Tests change its rows before printing, and a printout
    // called again afterwards reads the changed rows.
    std::unique_ptr<RegistFixture> fx;
    // Stands in for the user at message boxes: a test queues the button first, and reads back the
    // texts shown after the printout returns.
    std::unique_ptr<testsupport::MsgBoxResponder> answers;
    // Holds the PDFs of the running test. QTemporaryDir deletes its folder when destroyed, so a
    // PDF has to be read before cleanup resets this.
    std::unique_ptr<QTemporaryDir> out;
    // Printouts that reported a failure; the test function fails on any.
    QStringList failed;

    // Prints once on a PDF (kept for reading back) and once on a recording.
    QString printBoth(const QString &name, const Printout &f, RecordingSurface &rec)
    {
        const QString pdf = out->filePath(name);
        {
            // The inner block destroys the surface first and the writer after it, in reverse order
            // of declaration. The writer has to be gone before the file is opened again, or the
            // PDF could be read unfinished.
            QPdfWriter writer(pdf);
            print::PainterSurface surface(writer);
            // A failure is put in the list because QVERIFY leaves the function with a plain
            // return, which cannot compile in a helper that returns a QString. The printout is
            // called twice in all, so it must not use up the rows it reads.
            const platform::Status st = f(surface);
            if (!st)
                failed << QStringLiteral("%1 on PDF: %2 %3").arg(name).arg(st.error().code).arg(st.error().detail);
        }
        keep(pdf, name);
        // The recording is made even if the PDF run failed, so that one test run can list both
        // failures with their codes.
        const platform::Status st = f(rec);
        if (!st)
            failed << QStringLiteral("%1 recorded: %2 %3").arg(name).arg(st.error().code).arg(st.error().detail);
        // The path comes back whether or not the printouts succeeded; callers go on checking, and
        // the gathered failures still fail the test in cleanup.
        return pdf;
    }

    // Shared rows for the transfer tests. Destination 3 has no name, so the tests look for its
    // number "0422" where the others appear by name; the three line types make the [D], [V] and
    // [H] marks appear.
    void destinations()
    {
        fx->transEntry(1, QStringLiteral("本社"), QStringLiteral("1234"), LINETYPE_DIALIN, 1);
        fx->transEntry(2, QStringLiteral("支店"), QStringLiteral("0311112222"), LINETYPE_VOICEWARP, 1);
        fx->transEntry(3, QString(), QStringLiteral("0422"), LINETYPE_HOOKING, 1);
        fx->transEntry(4, QStringLiteral("営業"), QStringLiteral("5555"), LINETYPE_DIALIN, 1);
        // The guidance texts are stored by channel. Selection rows refer to them by small numbers
        // (call 1 is expected to print the text of channel 215, arrival 2 that of 227), whereas
        // the direct transfer rows hold the channel number itself.
        fx->exec(QStringLiteral("UPDATE tblMessage SET fldComment = '代表呼出' WHERE fldCh = 215"));
        fx->exec(QStringLiteral("UPDATE tblMessage SET fldComment = '第二呼出' WHERE fldCh = 216"));
        fx->exec(QStringLiteral("UPDATE tblMessage SET fldComment = '着信ガイダンス' WHERE fldCh = 227"));
    }
    // Changes one row of a selection pattern; steps 1 to 9 are the entries and step 10 is the
    // unselected row. It only updates, so a group or step with no row is left without effect.
    void entry(int group, int step, const QString &selectNo, bool use, const QString &set)
    {
        // The caller's text is spliced into the SET list after a comma, so it must not be empty.
        // It must not hold a "?" either, since the four values are bound by position and an extra
        // one would shift them. True is stored as -1.
        fx->exec(QStringLiteral("UPDATE tblTransInfo SET fldSelectNo = ?, fldUse = ?, %1 WHERE fldGroupNo = ? AND fldStepNo = ?").arg(set),
                 {selectNo, use ? -1 : 0, group, step});
    }
    // Changes a setting by item number. The tests use 110, 312 and 209 to switch the arrival
    // guidance of selection, tree and direct transfer, and 2 for the way answer-only calls its
    // destinations.
    void tensou(int item, int value) { fx->exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = ?"), {value, item}); }

private slots:
    void init()
    {
        // A fixed clock makes the printed time predictable: the selection test looks for
        // "2026/06/01 10:05".
        platform::setClock([] { return QDateTime(QDate(2026, 6, 1), QTime(10, 5)); });
        fx = std::make_unique<RegistFixture>();
        answers = std::make_unique<testsupport::MsgBoxResponder>();
        out = std::make_unique<QTemporaryDir>();
        // This is a global, not part of the fixture, so it is set again before each test. The
        // printouts show it in the file-and-date block.
        gsPCFileName = QStringLiteral("本社2026");
    }
    // Releases the state and then reports the gathered failures. The check comes last because a
    // failing QVERIFY2 returns at once, which would skip any release written after it and leave
    // the fixed clock in place.
    void cleanup()
    {
        answers.reset();
        fx.reset();
        out.reset();
        platform::setClock({});
        // The list is emptied before it is checked; otherwise a failing check would leave its
        // entries behind and the next test would fail for them too.
        const QStringList failures = std::exchange(failed, {});
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // ---- selection transfer -------------------------------------------------------------------

    void selectionPrintsPatternsInUseThreeAPage()
    {
        // Five patterns are prepared so that four print: 1, 3 and 12 fill the first page, 5 is
        // left out, and 15 moves to the second page.
        destinations();
        for (const auto &[g, name] : {std::pair{1, "受付"}, std::pair{3, "サポート"}, std::pair{5, "未使用"}, std::pair{12, "夜間"}, std::pair{15, "休日"}})
            fx->exec(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = ? WHERE fldGroupNo = ?"), {QString::fromUtf8(name), g});
        // A further destination prints only if the call flag before it is set. Here fldCall1To2 is
        // -1, so destination 2 appears beside destination 1.
        entry(1, 1, QStringLiteral("1"), true, QStringLiteral("fldTransNo1 = 1, fldCall1To2 = -1, fldTransNo2 = 2, fldCallCh = 1, fldArrivalCh = 2"));
        // The second destination is stored but fldCall1To2 is not set here, while fldCall2To3 is.
        // The row must show destination 4 in its third place and leave destination 2 out.
        entry(1, 2, QStringLiteral("2"), true, QStringLiteral("fldTransNo1 = 3, fldCall2To3 = -1, fldTransNo3 = 4, fldTransNo2 = 2"));
        // Destination number 0 is a choice of its own and not an empty one: it is expected to
        // print as "一般/ND".
        entry(1, 3, QString(), true, QStringLiteral("fldTransNo1 = 0"));
        entry(1, 10, QString(), false, QStringLiteral("fldTransNo1 = 0, fldTransCut = 0"));
        entry(3, 10, QString(), false, QStringLiteral("fldTransNo1 = 2, fldTransCut = 0")); // entries unused, unselected set: printed
        entry(5, 2, QStringLiteral("5"), true, QStringLiteral("fldTransNo1 = 1")); // first row unused, unselected 255: left out
        entry(12, 1, QStringLiteral("9"), true, QStringLiteral("fldTransNo1 = 4"));
        // The hang-up flag and a destination are both set to show which wins: the row must print
        // "切断" and not destination 1.
        entry(12, 10, QString(), false, QStringLiteral("fldTransCut = -1, fldTransNo1 = 1"));
        entry(15, 1, QStringLiteral("1"), true, QStringLiteral("fldTransNo1 = 1"));
        entry(15, 10, QString(), false, QStringLiteral("fldTransCut = 0"));
        // With 1 the arrival column prints the guidance texts; the next test sets 0 and expects
        // hyphens.
        tensou(110, 1);

        RecordingSurface rec;
        const QString pdf = printBoth(QStringLiteral("sentaku.pdf"),
                                      [&](print::PrintSurface &s) { return gsbPrintSentakuTransfer(fx->db(), s, kLeft, kRight, kTop, kBottom); }, rec);
        QCOMPARE(pdfPages(pdf), 2);
        const QString p1 = pdfText(pdf, 1), p2 = pdfText(pdf, 2);
        for (const char *s : {"選択転送", "転送先設定", "V : ボイスワープ", "D : ダイヤルイン", "H : フッキング", "選択転送パターン１　　　受付",
                              "選択転送パターン３　　　サポート", "選択転送パターン１２　　　夜間", "ファイル名 : 本社2026", "印刷日時 2026/06/01 10:05",
                              "選択番号", "第１転送先", "第２転送先", "第３転送先", "呼出案内", "着信案内", "本社", "[D]", "支店", "[V]", "0422", "[H]",
                              "営業", "一般/ND", "代表呼出", "着信ガイダンス", "使用しない", "未選択", "切断"})
            QVERIFY2(has(p1, QString::fromUtf8(s)), s);
        // The headings use full-width digits, so the search for pattern ５ cannot be met by pattern
        // １５, whose digit after the word is １.
        QVERIFY(!has(p1, QStringLiteral("選択転送パターン５")));
        QVERIFY(!has(p1, QStringLiteral("選択転送パターン１５")));
        QVERIFY(has(p2, QStringLiteral("選択転送パターン１５　　　休日")));
        QVERIFY(has(p2, QStringLiteral("ファイル名 : 本社2026")));
        // The title block with the destination settings belongs to the first page only, while the
        // file-and-date block is repeated.
        QVERIFY(!has(p2, QStringLiteral("転送先設定")));

        // Three patterns a page at 0, 5000 and 10000 below the top margin; the fourth on page 2.
        const struct {
            const char *heading;
            int page;
            double y;
        } headings[] = {{"選択転送パターン１　　　受付", 1, 800}, {"選択転送パターン３　　　サポート", 1, 5800},
                        {"選択転送パターン１２　　　夜間", 1, 10800}, {"選択転送パターン１５　　　休日", 2, 800}};
        for (const auto &h : headings) {
            const Item *i = rec.find(QString::fromUtf8(h.heading));
            QVERIFY2(i, h.heading);
            QCOMPARE(i->page, h.page);
            // A heading stands 800 below the start of its pattern's place. For the second pattern
            // that is 5000 + 800 = 5800, so 851 + 5800 = 6651; on page 2 the places start again
            // from 0, which gives 1651.
            QCOMPARE(i->y, kTop + h.y);
            QCOMPARE(i->x, kLeft + 1300.0);
        }
        QCOMPARE(rec.pages(), 2);
        QCOMPARE(boxes(rec), 4);
        QCOMPARE(countTexts(rec, QStringLiteral("ファイル名 : 本社2026"), 1), 1);
        QCOMPARE(countTexts(rec, QStringLiteral("ファイル名 : 本社2026"), 2), 1);
        QCOMPARE(countTexts(rec, QStringLiteral("選択転送"), 2), 0);
        // Pattern 12 hangs up: "切断" at X 1050 in its unselected row (the last band of its table).
        const Item *cut = rec.find(QStringLiteral("切断"));
        QVERIFY(cut);
        QCOMPARE(cut->x, kLeft + 1050.0);
        // Text of 9 points is 9 * 25 = 225 high in the recording and is centred in a row of 300,
        // leaving 37.5 above it. The expected value is 851 + 10000 + 4200 + 37.5 = 15088.5.
        QCOMPARE(cut->y, kTop + 10000 + 4200 + (300 - 9 * 25) / 2.0);
        // Pattern 15's unselected entry is 255 without hanging up: "切断" through its cell.
        bool cellCut = false;
        // The same word also stands on page 1 for pattern 12, so page and column are compared as
        // well; one match anywhere is enough.
        for (const Item &i : rec.texts())
            cellCut = cellCut || (i.text == QStringLiteral("切断") && i.page == 2 && i.x == kLeft + 1050.0);
        QVERIFY(cellCut);
        // Row 2 calls its third destination but not its second.
        QCOMPARE(countTexts(rec, QStringLiteral("支店")), 2); // row 1 second destination and pattern 3
        QVERIFY(rec.find(QStringLiteral("営業")));
        // No hyphens may appear while item 110 is 1, not even in rows without an arrival guidance.
        QCOMPARE(countTexts(rec, QStringLiteral("--------")), 0);
        QCOMPARE(rec.find(QStringLiteral("代表呼出"))->size, 9.0);
    }

    void selectionUnderHoldToneAndWithNothingInUse()
    {
        destinations();
        // An arrival guidance is stored on purpose: with item 110 at 0 it must not be printed,
        // although the row is in use.
        entry(2, 1, QStringLiteral("1"), true, QStringLiteral("fldTransNo1 = 1, fldArrivalCh = 2"));
        tensou(110, 0);
        RecordingSurface rec;
        QVERIFY(gsbPrintSentakuTransfer(fx->db(), rec, kLeft, kRight, kTop, kBottom).ok());
        QVERIFY(!rec.find(QStringLiteral("着信ガイダンス")));
        QCOMPARE(countTexts(rec, QStringLiteral("--------")), 10); // nine entry rows and the unselected row

        // Clearing the use flags leaves no pattern to print. The printout still succeeds and gives
        // one page with the title, the line type legend and the file block, but no table.
        fx->exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = 0"));
        RecordingSurface none;
        const QString pdf = printBoth(QStringLiteral("sentaku-none.pdf"),
                                      [&](print::PrintSurface &s) { return gsbPrintSentakuTransfer(fx->db(), s, kLeft, kRight, kTop, kBottom); }, none);
        QCOMPARE(pdfPages(pdf), 1);
        QCOMPARE(none.pages(), 1);
        QCOMPARE(boxes(none), 0);
        QVERIFY(none.find(QStringLiteral("選択転送")));
        QVERIFY(none.find(QStringLiteral("H :　フッキング")));
        QVERIFY(none.find(QStringLiteral("ファイル名 : 本社2026")));
    }

    // The page begun after the third pattern receives nothing: no empty page comes out.
    void exactlyThreePatternsFillOnePage()
    {
        destinations();
        // Patterns not in use take no place on the page, so numbers 2, 7 and 20 stand directly
        // below each other and fill it.
        for (int g : {2, 7, 20})
            entry(g, 1, QStringLiteral("1"), true, QStringLiteral("fldTransNo1 = 1"));
        RecordingSurface rec;
        const QString pdf = printBoth(QStringLiteral("sentaku-three.pdf"),
                                      [&](print::PrintSurface &s) { return gsbPrintSentakuTransfer(fx->db(), s, kLeft, kRight, kTop, kBottom); }, rec);
        QCOMPARE(pdfPages(pdf), 1);
        QCOMPARE(rec.pages(), 1);
        QVERIFY(has(pdfText(pdf), QStringLiteral("選択転送パターン２０")));
    }

    // A printer that fails half way: the printout ends and says so; nothing is left open.
    void printerFailureEndsThePrintout()
    {
        destinations();
        // Four patterns are needed here: the first three fit on one page, and the fourth forces
        // the page change that is made to fail.
        for (int g = 1; g <= 4; ++g)
            entry(g, 1, QStringLiteral("1"), true, QStringLiteral("fldTransNo1 = 1"));
        RecordingSurface rec;
        rec.failOnNewPage = true;
        const platform::Status st = gsbPrintSentakuTransfer(fx->db(), rec, kLeft, kRight, kTop, kBottom);
        QVERIFY(!st.ok());
        // The caller can tell a failing printer from failing data by the code; the second half of
        // this test expects the other one.
        QCOMPARE(st.error().code, print::PRNERR_PRINTER);
        // The surface must be ended on the error path as well, since a printout that returned
        // early without it would leave the document open.
        QVERIFY(rec.ended());
        QVERIFY(!rec.find(QStringLiteral("選択転送パターン４　　　")));

        // Without the table the rows cannot be read, which brings out the data error. Only this
        // test's fixture loses it, as init builds another for the next test.
        fx->exec(QStringLiteral("DROP TABLE tblTransInfo"));
        RecordingSurface broken;
        const platform::Status bad = gsbPrintSentakuTransfer(fx->db(), broken, kLeft, kRight, kTop, kBottom);
        QCOMPARE(bad.error().code, print::PRNERR_DATA);
        QVERIFY(broken.ended());
    }

    // ---- tree transfer ------------------------------------------------------------------------

    void treeHeadingText()
    {
        // The last two arguments are the second-level key and the third-level key, and the kind
        // decides which are used: three levels shows both ("３" and "３ - ５"), voice guidance on
        // level two only the first, and the time-out neither.
        QCOMPARE(gfnsGetTreePatternName(1, QStringLiteral("メイン"), TREEPRINT_3LEVEL, 3, 5),
                 QStringLiteral("ツリー転送パターン１　[案内１]：メイン　[案内２]：３　[案内３]：３ - ５　３階層転送"));
        QCOMPARE(gfnsGetTreePatternName(2, QStringLiteral("X"), TREEPRINT_TIMEOVER, 4, 4), QStringLiteral("ツリー転送パターン２　[案内１]：X　未選択"));
        QCOMPARE(gfnsGetTreePatternName(1, QStringLiteral("X"), TREEPRINT_2LEVEL_ONSEI, 2, 0),
                 QStringLiteral("ツリー転送パターン１　[案内１]：X　[案内２]：２　音声案内"));
        // A kind outside the known ones yields an empty text and no partial heading.
        QCOMPARE(gfnsGetTreePatternName(1, QStringLiteral("X"), 7, 1, 1), QString());
    }

    void treePrintsSectionsThreeAPageEachTreeFromANewPage()
    {
        destinations();
        // Both texts are spliced in by a single arg call, so a percent sign in the first is not
        // taken as a place for the second. Values are written as SQL literals by the callers.
        const auto tree = [&](const QString &set, const QString &where) { fx->exec(QStringLiteral("UPDATE tblTree SET %1 WHERE %2").arg(set, where)); };
        // The row of group 0 puts the whole tree in use and carries the name shown as 案内１. The
        // rows of step 10 hold the time-out, printed as "未選択".
        tree(QStringLiteral("fldUse = -1, fldGroupName = 'メイン'"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 0"));
        tree(QStringLiteral("fldTransCut = 0, fldTransNo1 = 1"), QStringLiteral("fldTreeNo = 1 AND fldStepNo = 10"));
        // fldMode on a key's first row picks its section: 1 is a two-level transfer with rows in
        // tblTree2F, 2 a voice guidance, 3 a direct transfer, and 4 leads to a third level.
        tree(QStringLiteral("fldMode = 1"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 0 AND fldStepNo = 0"));
        fx->exec(QStringLiteral("UPDATE tblTree2F SET fldTransNo1 = 2, fldCallCh = 1 WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldStepNo = 1"));
        tree(QStringLiteral("fldMode = 2"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 2 AND fldPatternNo = 0 AND fldStepNo = 0"));
        tree(QStringLiteral("fldMode = 3"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 3 AND fldPatternNo = 0 AND fldStepNo = 0"));
        fx->exec(QStringLiteral("UPDATE tblTree2F SET fldTransNo1 = 3 WHERE fldTreeNo = 1 AND fldGroupNo = 3 AND fldStepNo = 1"));
        tree(QStringLiteral("fldMode = 4"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 4 AND fldPatternNo = 0 AND fldStepNo = 0"));
        // Below a key of mode 4, the rows with a pattern number carry a mode of their own: 4 - 2
        // becomes a three-level transfer and 4 - 7 a voice guidance.
        tree(QStringLiteral("fldMode = 1"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 4 AND fldPatternNo = 2 AND fldStepNo = 0"));
        tree(QStringLiteral("fldTransNo1 = 4, fldCall1To2 = 0, fldCall2To3 = -1, fldTransNo3 = 1"),
             QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 4 AND fldPatternNo = 2 AND fldStepNo = 1"));
        tree(QStringLiteral("fldMode = 2"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 4 AND fldPatternNo = 7 AND fldStepNo = 0"));
        // Key 5 leads to a third level where nothing is set. It must leave no trace, which the
        // last check of this test looks for.
        tree(QStringLiteral("fldMode = 4"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 5 AND fldPatternNo = 0 AND fldStepNo = 0"));
        tree(QStringLiteral("fldUse = -1, fldGroupName = 'サブ'"), QStringLiteral("fldTreeNo = 2 AND fldGroupNo = 0"));
        // Further destinations are stored together with the hang-up flag, to show that the flag
        // suppresses them.
        tree(QStringLiteral("fldTransCut = -1, fldCall1To2 = -1, fldTransNo1 = 1, fldTransNo2 = 2"), QStringLiteral("fldTreeNo = 2 AND fldStepNo = 10"));
        tensou(312, 0);

        RecordingSurface rec;
        const QString pdf = printBoth(QStringLiteral("tree.pdf"),
                                      [&](print::PrintSurface &s) { return gsbPrintTreeTransfer(fx->db(), s, kLeft, kRight, kTop, kBottom); }, rec);
        // Tree 1 gives six sections: the time-out and keys 1 and 2 on page 1, then key 3, 4 - 2
        // and 4 - 7 on page 2. Tree 2 adds its time-out on page 3.
        QCOMPARE(pdfPages(pdf), 3);
        const QString p1 = pdfText(pdf, 1), p2 = pdfText(pdf, 2), p3 = pdfText(pdf, 3);
        for (const char *s : {"ツリー転送", "転送先設定", "ツリー転送パターン１　[案内１]：メイン　未選択", "ツリー転送パターン１　[案内１]：メイン　[案内２]：１　２階層転送",
                              "ツリー転送パターン１　[案内１]：メイン　[案内２]：２　音声案内", "本社", "支店", "代表呼出", "--------"})
            QVERIFY2(has(p1, QString::fromUtf8(s)), s);
        for (const char *s : {"ツリー転送パターン１　[案内１]：メイン　[案内２]：３　２階層直接転送", "[案内２]：４　[案内３]：４ - ２　３階層転送",
                              "[案内２]：４　[案内３]：４ - ７　音声案内", "0422", "営業", "ファイル名 : 本社2026"})
            QVERIFY2(has(p2, QString::fromUtf8(s)), s);
        QVERIFY(has(p3, QStringLiteral("ツリー転送パターン２　[案内１]：サブ　未選択")));
        QVERIFY(has(p3, QStringLiteral("切断")));
        QVERIFY(!has(p3, QStringLiteral("支店"))); // a hanging-up time-out shows no further destination

        QCOMPARE(rec.pages(), 3);
        const Item *direct = rec.find(QStringLiteral("ツリー転送パターン１　[案内１]：メイン　[案内２]：３　２階層直接転送"));
        QVERIFY(direct);
        QCOMPARE(direct->page, 2);
        QCOMPARE(direct->y, kTop + 1200.0);
        const Item *second = rec.find(QStringLiteral("ツリー転送パターン１　[案内１]：メイン　[案内２]：１　２階層転送"));
        // A section with a single row takes 2000, and the heading stands 1200 below the section's
        // start, hence 2000 + 1200 = 3200.
        QCOMPARE(second->y, kTop + 3200.0);
        // After a selection table of nine rows the next section starts 4700 further down.
        const Item *voice = rec.find(QStringLiteral("ツリー転送パターン１　[案内１]：メイン　[案内２]：４　[案内３]：４ - ７　音声案内"));
        QVERIFY(voice);
        QCOMPARE(voice->page, 2);
        // Page 2 holds a one-row section (2000) and a nine-row table (4700) before this one, so
        // the heading comes at 851 + 6700 + 1200 = 8751.
        QCOMPARE(voice->y, kTop + 2000 + 4700 + 1200.0);
        // Each page carries the file-and-date block once; the title block only the first.
        for (int page = 1; page <= 3; ++page)
            QCOMPARE(countTexts(rec, QStringLiteral("ファイル名 : 本社2026"), page), 1);
        QCOMPARE(countTexts(rec, QStringLiteral("転送先設定")), 1);
        // Hold tone: the arrival column of every row shows hyphens; nine rows of each selection table.
        QCOMPARE(countTexts(rec, QStringLiteral("--------")), 1 + 9 + 1 + 9 + 1);
        // The number of the last row, once for each nine-row table. It shows that unused rows are
        // printed as well.
        QCOMPARE(countTexts(rec, QStringLiteral("9")), 2);
        // A 3-level key whose second-level boxes are all unset prints nothing and begins no page.
        QVERIFY(!has(pdfText(pdf), QStringLiteral("[案内２]：５")));
    }

    void treeWithNothingInUse()
    {
        RecordingSurface rec;
        // An empty printout counts as a success: one page with the title and the file block, and
        // no table.
        QVERIFY(gsbPrintTreeTransfer(fx->db(), rec, kLeft, kRight, kTop, kBottom).ok());
        QCOMPARE(rec.pages(), 1);
        QCOMPARE(boxes(rec), 0);
        QVERIFY(rec.find(QStringLiteral("ツリー転送")));
        QVERIFY(rec.find(QStringLiteral("ファイル名 : 本社2026")));
    }

    // ---- direct, hold and answer-only -------------------------------------------------------

    void directPrintsBothRows()
    {
        destinations();
        fx->exec(QStringLiteral("UPDATE tblMessage SET fldComment = '着信A' WHERE fldCh = 226"));
        const auto item = [&](int no, const QString &set) { fx->exec(QStringLiteral("UPDATE tblDirect SET %1 WHERE fldItemNo = ?").arg(set), {no}); };
        // For direct transfer, 255 as the destination prints "切断"; further down the same item is
        // set to 0 and prints "一般/ND".
        item(4, QStringLiteral("fldTransNo = 255"));
        // A destination is stored but its use flag is 0, so its name must stay off the page; item
        // 6 has the flag set and prints.
        item(5, QStringLiteral("fldTransNo = 2, fldTransUse = 0"));
        item(6, QStringLiteral("fldTransNo = 1, fldTransUse = -1"));
        item(7, QStringLiteral("fldCallCh = 0"));
        item(8, QStringLiteral("fldArrivalCh = 227"));
        item(9, QStringLiteral("fldCallCh = 215"));
        item(10, QStringLiteral("fldArrivalCh = 226"));
        tensou(209, 1);
        RecordingSurface rec;
        const QString pdf = printBoth(QStringLiteral("direct.pdf"),
                                      [&](print::PrintSurface &s) { return gsbPrintDirectCsOutou(fx->db(), s, 3, kLeft, kRight, kTop, kBottom); }, rec);
        QCOMPARE(pdfPages(pdf), 1);
        const QString text = pdfText(pdf);
        for (const char *s : {"ダイレクト転送", "転送先設定", "選択", "未選択", "第１転送先", "呼出案内", "着信案内", "切断", "本社", "代表呼出", "着信A",
                              "着信ガイダンス", "使用しない", "ファイル名 : 本社2026"})
            QVERIFY2(has(text, QString::fromUtf8(s)), s);
        QVERIFY(!has(text, QStringLiteral("選択番号")));
        QVERIFY(!has(text, QStringLiteral("支店"))); // item 5 not in use
        // Here an empty place is filled with twenty hyphens, not the eight of the selection
        // tables. The count compares whole texts, so the two forms are never mixed up.
        QCOMPARE(countTexts(rec, QString(20, QLatin1Char('-'))), 3);
        QCOMPARE(rec.find(QStringLiteral("転送先設定"))->y, kTop + 900.0);
        const Item *cut = rec.find(QStringLiteral("切断"));
        QCOMPARE(cut->x, kLeft + 1050.0);

        // With item 209 at 0 the arrival cells change to "使用しない", even though items 8 and 10 still
        // hold guidance channels. Selection and tree printouts show hyphens in this case.
        tensou(209, 0);
        item(4, QStringLiteral("fldTransNo = 0"));
        RecordingSurface hold;
        QVERIFY(gsbPrintDirectCsOutou(fx->db(), hold, 3, kLeft, kRight, kTop, kBottom).ok());
        QVERIFY(!hold.find(QStringLiteral("着信A")));
        QCOMPARE(countTexts(hold, QStringLiteral("使用しない")), 3); // both arrival cells and item 7's call
        QVERIFY(hold.find(QStringLiteral("一般/ND")));
    }

    // Kind 5 is hold and 6 answer-only. The rows show when answer-only prints its later
    // destinations: only with connection type 2 and call setting 2 together. Either one different
    // leaves just the first, while hold prints them with both at 0.
    void holdAndAnswerOnlyCallDestinations_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("connectType");
        QTest::addColumn<int>("outouCall");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("absent");
        const QStringList all{QStringLiteral("本社"), QStringLiteral("0422")};
        QTest::newRow("hold") << 5 << 0 << 0 << QStringLiteral("お待たせ") << all << QStringList{QStringLiteral("支店")};
        QTest::newRow("answer-only, ring all") << 6 << 2 << 2 << QStringLiteral("応答専用") << all << QStringList{QStringLiteral("支店")};
        QTest::newRow("answer-only, until answered") << 6 << 2 << 1 << QStringLiteral("応答専用") << QStringList{QStringLiteral("本社")}
                                                     << QStringList{QStringLiteral("0422")};
        QTest::newRow("answer-only, general line") << 6 << 0 << 2 << QStringLiteral("応答専用") << QStringList{QStringLiteral("本社")}
                                                   << QStringList{QStringLiteral("0422")};
    }
    void holdAndAnswerOnlyCallDestinations()
    {
        QFETCH(int, kind);
        QFETCH(int, connectType);
        QFETCH(int, outouCall);
        QFETCH(QString, title);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, absent);
        destinations();
        fx->unit(false, connectType);
        tensou(2, outouCall);
        const QString table = kind == 5 ? QStringLiteral("tblCS") : QStringLiteral("tblOutou");
        // Gives each item the destination of its own number, so items 1, 2 and 3 stand for 本社, 支店
        // and 0422. Item 2 is then taken out of use, which must hide 支店 without hiding the
        // destination after it.
        fx->exec(QStringLiteral("UPDATE %1 SET fldTransNo = fldItemNo, fldTransUse = -1").arg(table));
        fx->exec(QStringLiteral("UPDATE %1 SET fldTransUse = 0 WHERE fldItemNo = 2").arg(table));
        fx->exec(QStringLiteral("UPDATE %1 SET fldTransNo = 3 WHERE fldItemNo = 3").arg(table));
        RecordingSurface rec;
        // The row's name becomes part of the file name, with blanks replaced: "answer-only, ring
        // all" gives "calls-answer-only,_ring_all.pdf". Each row thus keeps a PDF of its own.
        const QString pdf = printBoth(QStringLiteral("calls-%1.pdf").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')),
                                      [&](print::PrintSurface &s) { return gsbPrintDirectCsOutou(fx->db(), s, kind, kLeft, kRight, kTop, kBottom); }, rec);
        const QString text = pdfText(pdf);
        for (const QString &s : QStringList{title, QStringLiteral("呼出先設定"), QStringLiteral("第１呼出先"), QStringLiteral("第２呼出先"), QStringLiteral("第３呼出先")} + printed)
            QVERIFY2(has(text, s), qPrintable(s));
        for (const QString &s : absent)
            QVERIFY2(!has(text, s), qPrintable(s));
        QCOMPARE(pdfPages(pdf), 1);

        // Unlike direct transfer, 255 does not print "切断" in these two printouts; the name goes
        // and no hang-up text takes its place.
        fx->exec(QStringLiteral("UPDATE %1 SET fldTransNo = 255 WHERE fldItemNo = 1").arg(table));
        RecordingSurface empty;
        QVERIFY(gsbPrintDirectCsOutou(fx->db(), empty, kind, kLeft, kRight, kTop, kBottom).ok());
        QVERIFY(!empty.find(QStringLiteral("本社")));
        QVERIFY(!empty.find(QStringLiteral("切断")));
    }

    // ---- day schedules --------------------------------------------------------------------------

    void daySchedulesOneAPage()
    {
        // Adds a step from which a mode applies until the next step or 24:00. The texts expected
        // below show the modes used: 1 is "a 選択転送 1", 32 "c ダイレクト転送" and 176 "e お待たせ".
        const auto step = [&](int p, int h, int m, int mode) {
            fx->exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (?, ?, ?, ?)"), {p, h, m, mode});
        };
        step(2, 0, 0, 1);
        step(2, 8, 30, 32);
        step(6, 6, 0, 176);
        // fldStep marks the patterns that have steps. Of the range 1 to 7 only 2 (Monday) and 6
        // (Friday) remain; 0 is marked too but lies outside the range and must not add a page.
        fx->exec(QStringLiteral("UPDATE tblDayPattern SET fldStep = CASE WHEN fldNo IN (0, 2, 6) THEN -1 ELSE 0 END"));
        RecordingSurface rec;
        platform::Result<bool> printed = false;
        const QString pdf = printBoth(QStringLiteral("days.pdf"),
                                      [&](print::PrintSurface &s) -> platform::Status {
                                          // The printout returns a Result whose value tells
                                          // whether it printed, but printBoth wants a Status, so
                                          // the value is kept outside. After both runs it holds
                                          // the result of the recording, which is the later one.
                                          printed = gsbPrintDayPatterns(fx->db(), s, 1, 7, kLeft, kTop, kRight, kBottom, true);
                                          return printed.ok() ? platform::Status() : platform::Status(printed.error());
                                      },
                                      rec);
        QVERIFY(printed.ok() && printed.value());
        QCOMPARE(pdfPages(pdf), 2);
        const QString p1 = pdfText(pdf, 1), p2 = pdfText(pdf, 2);
        for (const char *s : {"年間タイマー", "月曜日スケジュール", "1/2", "登録", "開始時刻", "終了時刻", "動作モード", "a 選択転送 1", "c ダイレクト転送", "0:00",
                              "8:30", "24:00", "ファイル名 : 本社2026", "a1", "c"})
            QVERIFY2(has(p1, QString::fromUtf8(s)), s);
        QVERIFY(has(p2, QStringLiteral("金曜日スケジュール")));
        QVERIFY(has(p2, QStringLiteral("2/2")));
        QVERIFY(has(p2, QStringLiteral("e お待たせ")));
        QVERIFY(!has(p2, QStringLiteral("年間タイマー")));

        // Band rows of Monday: 0:00-8:30 in the first step's mode, 8:30-24:00 in the second's;
        // then rows 3 to 30 numbered and empty.
        const auto rowTexts = [&](int page) {
            // Joins a page's texts in the order drawn, so a single search checks order, neighbours
            // and empty cells. "|3||||4|" means row 3 is followed by three empty texts for start,
            // end and mode before row 4 begins.
            QStringList t;
            for (const Item &i : rec.texts())
                if (i.page == page)
                    t << i.text;
            return t.join(QLatin1Char('|'));
        };
        QVERIFY(rowTexts(1).contains(QStringLiteral("|1| 0:00| 8:30|a 選択転送 1|2| 8:30|24:00|c ダイレクト転送|3||||4|")));
        // Friday's first step is at 6:00, so a band from 0:00 to 6:00 in the stop state is put
        // before it; Monday has a step at 0:00 and needs none.
        QVERIFY(rowTexts(2).contains(QStringLiteral("|1| 0:00| 6:00|停止|2| 6:00|24:00|e お待たせ|3||||4|")));
        QVERIFY(rowTexts(2).contains(QStringLiteral("|30||||")));
        QCOMPARE(countTexts(rec, QStringLiteral("30"), 1), 1);
        // The recording keeps the wide slash of the page number, whereas the PDF checks above look
        // for "1/2".
        QCOMPARE(countTexts(rec, QStringLiteral("1／2")), 1);
        QCOMPARE(countTexts(rec, QStringLiteral("2／2")), 1);
        // Chart: hour labels at even hours, the first band of Friday carries the stop text.
        QCOMPARE(countTexts(rec, QStringLiteral("02:00"), 1), 1);
        QCOMPARE(countTexts(rec, QStringLiteral("03:00"), 1), 0);
        QCOMPARE(countTexts(rec, QStringLiteral("- "), 2), 1);
        QCOMPARE(countTexts(rec, QStringLiteral("- "), 1), 0); // Monday starts at 0:00: no empty band
        QCOMPARE(rec.find(QStringLiteral("年間タイマー"))->y, double(kTop));
    }

    void dayScheduleWithoutStepsAsksFirst()
    {
        // The answer must be queued before the call, because the question is put while the
        // printout runs. "No" is not an error: the result is ok with the value false, and nothing
        // has been drawn.
        answers->answer(platform::msgbox::IdNo);
        RecordingSurface no;
        auto r = gsbPrintDayPatterns(fx->db(), no, 3, 3, kLeft, kTop, kRight, kBottom, true);
        QVERIFY(r.ok() && !r.value());
        QCOMPARE(answers->texts(), QStringList{QStringLiteral("登録がありません。\r印刷を続けますか？")});
        QVERIFY(no.items().isEmpty());

        answers->answer(platform::msgbox::IdYes);
        RecordingSurface yes;
        // With "Yes" the day without steps prints as one stop band reaching to 24:00.
        r = gsbPrintDayPatterns(fx->db(), yes, 3, 3, kLeft, kTop, kRight, kBottom, true);
        QVERIFY(r.ok() && r.value());
        QCOMPARE(yes.pages(), 1);
        QVERIFY(yes.find(QStringLiteral("火曜日スケジュール")));
        QVERIFY(yes.find(QStringLiteral("停止")));
        QVERIFY(yes.find(QStringLiteral("24:00")));

        // The texts of the earlier questions are cleared, so that the next comparison sees only
        // what this run shows.
        answers->clear();
        RecordingSurface none;
        // For a range with no schedule at all there is no question to answer: a message is shown,
        // the value is false and no page is begun.
        r = gsbPrintDayPatterns(fx->db(), none, 9, 30, kLeft, kTop, kRight, kBottom, true);
        QVERIFY(r.ok() && !r.value());
        QCOMPARE(answers->texts(), QStringList{QStringLiteral("スケジュールの内容が１つもありません。")});
        QVERIFY(none.items().isEmpty());
    }

    void specificDayScheduleShowsItsComment()
    {
        // The stored comment ends in two blanks, and the text looked for has none. Pattern 9 is
        // the first of the specific days and carries the letter Ａ.
        fx->exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = '夜間  ', fldStep = -1 WHERE fldNo = 9"));
        fx->exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (9, 18, 0, 192)"));
        RecordingSurface rec;
        QVERIFY(gsbPrintDayPatterns(fx->db(), rec, 9, 30, kLeft, kTop, kRight, kBottom, true).ok());
        QCOMPARE(rec.pages(), 1);
        QVERIFY(rec.find(QStringLiteral("特定日スケジュール Ａ")));
        QVERIFY(rec.find(QStringLiteral("コメント：夜間")));
        QVERIFY(rec.find(QStringLiteral("f 応答専用 1")));
    }

    // ---- calendar of specific days ----------------------------------------------------------

    void calendarSixMonthsALandscapePage()
    {
        // Weekdays 2 to 7 get the pattern of their own number and show the date alone. Weekday 1,
        // Sunday, is left as it was, and its days are marked "停止".
        for (int w = 2; w <= 7; ++w)
            fx->exec(QStringLiteral("UPDATE tblBase SET fldPattern = ? WHERE fldWeek = ?"), {w, w});
        // 1 January 2026 is a Thursday and 21 March a Saturday, so neither mark covers a Sunday
        // and the count of "停止" stays exact.
        fx->exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8 WHERE fldMonth = 1 AND fldDay = 1"));
        fx->exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2026, 3, 21, 9, '')"));

        RecordingSurface rec;
        const QString pdf = printBoth(QStringLiteral("calendar.pdf"),
                                      [&](print::PrintSurface &s) { return gsbPrintSpecificDays(fx->db(), s, 2026, 2027, 0, 567, 851, 851, 851); }, rec);
        // Two years at six months a page give four pages; 2027 therefore starts on page 3.
        QCOMPARE(pdfPages(pdf), 4);
        QCOMPARE(rec.pages(), 4);
        const QString p1 = pdfText(pdf, 1);
        for (const char *s : {"年間タイマー", "特定日一覧", "2026年 1月", "2026年 6月", "日", "土", "停止", "祝日", "1/4",
                              "※日付のみが表示されている日は、該当の曜日スケジュールが設定されています。"})
            QVERIFY2(has(p1, QString::fromUtf8(s)), s);
        const QString p3 = pdfText(pdf, 3);
        QVERIFY(has(p3, QStringLiteral("2027年 1月")));
        QVERIFY(!has(p3, QStringLiteral("年間タイマー")));
        QVERIFY(has(pdfText(pdf, 4), QStringLiteral("4/4")));
        QVERIFY(has(pdfText(pdf, 4), QStringLiteral("※日付のみが")));

        // Marks: every Sunday of January to June 2026 shows "停止", New Year's day "祝日", 21 March "Ａ".
        int sundays = 0;
        // The end date is left out, so the loop covers 1 January to 30 June and finds 26 Sundays.
        // Counting them here avoids a bare number in the check.
        for (QDate d(2026, 1, 1); d < QDate(2026, 7, 1); d = d.addDays(1))
            sundays += d.dayOfWeek() == 7;
        QCOMPARE(countTexts(rec, QStringLiteral("停止"), 1), sundays);
        QCOMPARE(countTexts(rec, QStringLiteral("祝日"), 1), 1);
        QCOMPARE(countTexts(rec, QStringLiteral("Ａ"), 1), 1);
        // The recording holds the headings as drawn, in full-width digits with the month filled to
        // two places: two wide spaces before １ but one before １２.
        QCOMPARE(rec.find(QStringLiteral("２０２６年　　１月"))->page, 1);
        QCOMPARE(rec.find(QStringLiteral("２０２６年　１２月"))->page, 2);
        QCOMPARE(rec.find(QStringLiteral("２０２６年　　７月"))->page, 2);

        // August 2026 begins on a Saturday: day 1 in the 土 column of the first week row, day 2 in
        // the 日 column of the second (columns of 5 characters and half a character each side,
        // two lines of 1.4 line heights a week row, in the recording's metrics at 10 points).
        const QVector<Item> texts = rec.texts();
        int at = 0;
        while (texts.at(at).text != QStringLiteral("２０２６年　　８月"))
            ++at;
        const Item *one = nullptr, *two = nullptr;
        // Starts at August's heading, since each month has a day 1 and a day 2. Bold type tells
        // the day numbers from other texts, and 2 is accepted only after 1 has been found.
        for (int i = at; i < texts.size() && !two; ++i) {
            if (texts.at(i).text == QStringLiteral("1") && texts.at(i).bold && !one)
                one = &texts.at(i);
            else if (texts.at(i).text == QStringLiteral("2") && texts.at(i).bold && one)
                two = &texts.at(i);
        }
        QVERIFY(one && two);
        const double column = 5 * 100 + 2 * 50;
        const double weekRow = 2 * 350;
        // A column is 600 wide, and Saturday is the last of seven while Sunday is the first, so
        // day 1 stands 6 * 600 = 3600 to the right of day 2 and one week row of 700 above it.
        QCOMPARE(one->x - two->x, 6 * column);
        QCOMPARE(two->y - one->y, weekRow);
        QCOMPARE(one->font, QStringLiteral("Arial"));
        QCOMPARE(one->size, 11.0);
    }

    void calendarFebruaryOfALeapYear()
    {
        RecordingSurface rec;
        QVERIFY(gsbPrintSpecificDays(fx->db(), rec, 2028, 2028, 0, 567, 851, 851, 851).ok());
        QCOMPARE(rec.pages(), 2);
        const QVector<Item> texts = rec.texts();
        int from = 0;
        while (texts.at(from).text != QStringLiteral("２０２８年　　２月"))
            ++from;
        // Takes the highest day number between the headings of February and March. toInt gives 0
        // for a text that is no number, so other bold texts cannot raise it; 2028 is a leap year
        // and must reach 29.
        int last = 0;
        for (int i = from + 1; i < texts.size() && texts.at(i).text != QStringLiteral("２０２８年　　３月"); ++i)
            if (texts.at(i).bold)
                last = std::max(last, texts.at(i).text.toInt());
        QCOMPARE(last, 29);
    }
};

// Supplies main and runs the test slots. The moc output is included after it because the Q_OBJECT
// class is declared in this .cpp and not in a header.
QTEST_MAIN(TestPrintouts)
#include "tst_Printouts.moc"
