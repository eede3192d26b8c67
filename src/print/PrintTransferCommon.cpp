/*
 * Reads the guidance texts and a ring setting from the database and draws the title block and row
 * cells of the transfer printouts. printTitleAndLegend() leaves the font size at 9 points for what
 * follows. The y given to the cell functions is a finished page coordinate, whereas subtitleY
 * still goes through job.pageY().
 */
#include "print/PrintTransferCommon.h"

#include "model/MessageChMap.h"
#include "print/PrintRun.h"
#include "print/PrintSurface.h"
#include "print/mdlPrintCells.h"
#include "print/mdlPrintFrame.h"

namespace print::detail {

namespace {
QStringList comments(platform::Database &db, int first, int last)
{
    QStringList texts{QStringLiteral("使用しない")};
    const auto r = rows(db, QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh BETWEEN ? AND ? ORDER BY fldCh"), {first, last});
    // The list index stands for the channel, so a missing row would shift the later texts:
    // channels 10 to 12 need three rows, and channel 11 lands at index 2.
    if (r.size() != last - first + 1)
        fail(PRNERR_DATA, QStringLiteral("guidance rows missing"));
    for (const QVariantList &row : r)
        texts << row.value(0).toString();
    return texts;
}
} // namespace

GuidanceTexts readGuidanceTexts(platform::Database &db)
{
    return GuidanceTexts{comments(db, CH_CALL_FIRST, CH_CALL_LAST), comments(db, CH_ARRIVAL_FIRST, CH_ARRIVAL_LAST)};
}

int readTensouValue(platform::Database &db, int item)
{
    const auto r = rows(db, QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ?"), {item});
    // A missing item reads as 0, the hold tone.
    return r.isEmpty() ? 0 : r.first().value(0).toInt();
}

void printTitleAndLegend(const PrintJob &job, PrintSurface &p, const QString &title, const QString &subtitle, double subtitleY)
{
    p.setFontSize(11);
    p.printAt(job.pageX(0), job.pageY(0), title);
    p.setFontSize(9);
    p.printAt(job.pageX(300), job.pageY(subtitleY), subtitle);
    p.printAt(job.pageX(6000), job.pageY(350), QStringLiteral("V :　ボイスワープ"));
    p.printAt(job.pageX(6000), job.pageY(550), QStringLiteral("D :　ダイヤルイン"));
    p.printAt(job.pageX(6000), job.pageY(750), QStringLiteral("H :　フッキング"));
}

void printDestinationCells(const PrintJob &job, PrintSurface &p, const PrintTransList &list, const TransRow &row, double y, bool cutAllowed)
{
    gsbPrintTransCell(p, list, row.transNo1, job.pageX(1000), job.pageX(3000), y, cutAllowed);
    if (row.call1To2)
        gsbPrintTransCell(p, list, row.transNo2, job.pageX(3000), job.pageX(5000), y, false);
    // The third destination depends on call2To3 alone, and cutAllowed is not passed on to the
    // second or third cell.
    if (row.call2To3)
        gsbPrintTransCell(p, list, row.transNo3, job.pageX(5000), job.pageX(7000), y, false);
}

void printGuidanceCells(const PrintJob &job, PrintSurface &p, const GuidanceTexts &g, const TransRow &row, bool ringBack, double y)
{
    gsbPrintFitText(p, g.callText(row.callCh), job.pageX(7050), y, 1700);
    gsbPrintFitText(p, ringBack ? g.arrivalText(row.arrivalCh) : QStringLiteral("--------"), job.pageX(8850), y, 1700);
}

// A text 200 wide starts at (1000 - 200) / 2 = 400. The width is that of the current font, so set
// the font first.
void printKeyText(const PrintJob &job, PrintSurface &p, const QString &text, double y) { p.printAt(job.pageX((1000 - p.textWidth(text)) / 2), y, text); }

} // namespace print::detail
