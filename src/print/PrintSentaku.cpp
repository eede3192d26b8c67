/*
 * Prints the selection transfer patterns of groups 1 to 20, up to three on a page, each as a ruled
 * table of key entries followed by the unselected row. All rows and texts are read before drawing
 * starts, so a failed query leaves no half-printed table. For each group the entries are picked
 * out of the common result, and the entry with step 10 serves as the unselected row. The offset m
 * carries the vertical position from one pattern to the next and returns to 0 on a new page.
 */
#include "print/mdlPrintOuts.h"

#include "model/TensouItemNo.h"
#include "model/ScheduleTexts.h"
#include "print/PrintRun.h"
#include "print/PrintTransferCommon.h"
#include "print/mdlPrintCells.h"
#include "print/mdlPrintFrame.h"

using namespace print;
using namespace print::detail;

namespace {

struct Entry {
    int step = 0;
    QString selectNo;
    bool use = false;
    TransRow dest;
};

constexpr double kPatternPitch = 5000;

// Draws eleven bands of 300 below the offset m, the first of them for the heads. The column lines
// end 10 short of the bottom edge.
void ruleTable(const PrintJob &job, PrintSurface &p, double m)
{
    p.drawBox(job.pageX(0), job.pageY(m + 1200), job.pageX(10600), job.pageY(m + 4500));
    for (int k = 1; k <= 11; ++k)
        p.drawLine(job.pageX(0), job.pageY(m + 1200 + 300 * k), job.pageX(10600), job.pageY(m + 1200 + 300 * k));
    for (double x : {1000, 3000, 5000, 7000, 8800})
        p.drawLine(job.pageX(x), job.pageY(m + 1200), job.pageX(x), job.pageY(m + 4490));
}

} // namespace

platform::Status gsbPrintSentakuTransfer(platform::Database &db, PrintSurface &target, int iLeft, int iRight, int iTop, int iBottom)
{
    PrintJob job;
    job.target = &target;
    job.margin = PrintMargin{qint16(iLeft), qint16(iTop), qint16(iRight), qint16(iBottom)};
    PrintSurface &p = target;
    try {
        PrintTransList list;
        QString error;
        if (!list.load(db, &error))
            fail(PRNERR_DATA, error);
        const GuidanceTexts guidance = readGuidanceTexts(db);
        const auto patterns = rows(db, QStringLiteral("SELECT fldGroupNo, fldGroupName FROM tblAnsTrans WHERE fldGroupNo BETWEEN 1 AND 20 "
                                                      "ORDER BY fldGroupNo"));
        // The order by step matters: the printing loop stops at step 10. The destination fields
        // follow four other columns, which is why transRow reads from index 4.
        const auto entryRows = rows(db, QStringLiteral("SELECT fldGroupNo, fldStepNo, fldSelectNo, fldUse, %1 FROM tblTransInfo "
                                                       "WHERE fldGroupNo BETWEEN 1 AND 20 ORDER BY fldGroupNo, fldStepNo")
                                            .arg(QLatin1String(kTransFields)));
        const bool ringBack = readTensouValue(db, TS_SENTAKU_RING_TONE) == 1;

        p.setOrientation(ORIENT_PORTRAIT);
        p.setLineWidth(5);
        printTitleAndLegend(job, p, QStringLiteral("選択転送"), QStringLiteral("転送先設定"), 300);

        double m = 0;
        int onPage = 0;
        bool printedAny = false;
        for (const QVariantList &pat : patterns) {
            const int group = pat.value(0).toInt();
            QVector<Entry> entries;
            const Entry *unselected = nullptr;
            for (const QVariantList &r : entryRows) {
                if (r.value(0).toInt() != group)
                    continue;
                entries.append(Entry{r.value(1).toInt(), r.value(2).toString(), r.value(3).toInt() != 0, transRow(r, 4)});
            }
            // Searched only once the list is complete, because appending may move the elements and
            // leave the pointer dangling.
            for (const Entry &e : entries)
                if (e.step == 10)
                    unselected = &e;
            if (!unselected)
                fail(PRNERR_DATA, QStringLiteral("unselected entry missing"));
            // A group counts as not set up when its unselected row has no first destination (255)
            // and its first entry is not in use. It takes no space on the page. The list cannot be
            // empty here, as the unselected entry was found in it.
            if (unselected->dest.transNo1 == 255 && !(entries.first().use))
                continue;

            printedAny = true;
            p.printAt(job.pageX(1300), job.pageY(m + 800),
                      QStringLiteral("選択転送パターン") + gfnsToFullWidth(QString::number(group)) + QStringLiteral("　　　") +
                          pat.value(1).toString());
            gsbPrintSentakuHeader(job, p, job.pageY(m + 1200), true);
            ruleTable(job, p, m);
            // The date block goes with the first pattern of each page.
            if (++onPage == 1)
                gsbPrintFileDateBlock(p, iTop, iRight, true);

            int k = 0;
            double lineY = 0;
            for (const Entry &e : entries) {
                if (e.step == 10)
                    break;
                // Centres the text in band k. With m = 0, k = 2 and a text height of 200 it lies
                // 50 below pageY(2100). An entry without a key still takes up its band.
                lineY = job.pageY(m + 1500 + 300 * k) + (300 - p.textHeight(e.selectNo)) / 2;
                if (!e.selectNo.isEmpty())
                    printKeyText(job, p, e.selectNo, lineY);
                printDestinationCells(job, p, list, e.dest, lineY, false);
                printGuidanceCells(job, p, guidance, e.dest, ringBack, lineY);
                ++k;
            }
            // The unselected row: the band after the last entry row.
            const double unselY = k > 0 ? lineY + 300 : job.pageY(m + 1500) + (300 - p.textHeight(QString())) / 2;
            printKeyText(job, p, QStringLiteral("未選択"), unselY);
            const TransRow &u = unselected->dest;
            // A row set to cut the call shows that word in place of its destinations; the guidance
            // is printed either way.
            if (!u.transCut)
                printDestinationCells(job, p, list, u, unselY, true);
            else
                p.printAt(job.pageX(1050), unselY, QStringLiteral("切断"));
            printGuidanceCells(job, p, guidance, u, ringBack, unselY);

            if (onPage == 3) {
                p.newPage();
                m = 0;
                onPage = 0;
            } else {
                // The advance follows the number of entry rows: nine of them give 2700 + 2300 =
                // 5000, the full kPatternPitch.
                m += 300 * k + (kPatternPitch - 2700);
            }
        }
        // With no pattern printed, the loop never reached the date block, so the page with the
        // title gets it here.
        if (!printedAny)
            gsbPrintFileDateBlock(p, iTop, iRight, true);
        return finish(p);
    } catch (const PrintFailure &f) {
        return abandon(p, f);
    }
}
