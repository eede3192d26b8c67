#include "print/PrintTransferCommon.h"

#include "editors/message/MessageChMap.h"
#include "print/PrintRun.h"
#include "print/PrintSurface.h"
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

} // namespace print::detail
