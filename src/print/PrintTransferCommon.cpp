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
    return r.isEmpty() ? 0 : r.first().value(0).toInt();
}

void printTitleAndLegend(PrintSurface &p, const QString &title, const QString &subtitle, double subtitleY)
{
    p.setFontSize(11);
    p.printAt(gfnsngPageX(0), gfnsngPageY(0), title);
    p.setFontSize(9);
    p.printAt(gfnsngPageX(300), gfnsngPageY(subtitleY), subtitle);
    p.printAt(gfnsngPageX(6000), gfnsngPageY(350), QStringLiteral("V :　ボイスワープ"));
    p.printAt(gfnsngPageX(6000), gfnsngPageY(550), QStringLiteral("D :　ダイヤルイン"));
    p.printAt(gfnsngPageX(6000), gfnsngPageY(750), QStringLiteral("H :　フッキング"));
}

void printDestinationCells(PrintSurface &p, const PrintTransList &list, const TransRow &row, double y, bool cutAllowed)
{
    gsbPrintTransCell(p, list, row.transNo1, gfnsngPageX(1000), gfnsngPageX(3000), y, cutAllowed);
    if (row.call1To2)
        gsbPrintTransCell(p, list, row.transNo2, gfnsngPageX(3000), gfnsngPageX(5000), y, false);
    if (row.call2To3)
        gsbPrintTransCell(p, list, row.transNo3, gfnsngPageX(5000), gfnsngPageX(7000), y, false);
}

void printGuidanceCells(PrintSurface &p, const GuidanceTexts &g, const TransRow &row, bool ringBack, double y)
{
    gsbPrintFitText(p, g.callText(row.callCh), gfnsngPageX(7050), y, 1700);
    gsbPrintFitText(p, ringBack ? g.arrivalText(row.arrivalCh) : QStringLiteral("--------"), gfnsngPageX(8850), y, 1700);
}

void printKeyText(PrintSurface &p, const QString &text, double y) { p.printAt(gfnsngPageX((1000 - p.textWidth(text)) / 2), y, text); }

} // namespace print::detail
