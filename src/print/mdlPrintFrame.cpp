/*
 * Holds the page geometry the printouts share: rounding, the target's unprintable offsets, and the
 * block with file name and printing time at the top right. The block sets its font size first,
 * because the two position functions measure the lines in whatever size is current.
 */
#include "print/mdlPrintFrame.h"

#include "common/Globals.h"
#include "platform/Clock.h"
#include "print/PrintSurface.h"

#include <cmath>

namespace print {
// Halves go to the even neighbour under the default rounding mode: 8.5 gives 8 and 9.5 gives 10.
int roundEven(double value) { return int(std::nearbyint(value)); }

// A job without a target yet counts as having no offset.
qint16 PrintJob::physicalOffsetX() const { return target ? qint16(target->physicalOffsetX()) : 0; }
qint16 PrintJob::physicalOffsetY() const { return target ? qint16(target->physicalOffsetY()) : 0; }
} // namespace print

QString gfnsShortenFileName(const QString &text)
{
    if (text.size() <= 50)
        return text;
    return text.left(50) + QStringLiteral("...");
}

namespace {
double paperWidth(bool portrait) { return portrait ? print::PAPER_WIDTH_PORTRAIT : print::PAPER_WIDTH_LANDSCAPE; }
} // namespace

void gsbGetFileNameLinePos(print::PrintSurface &objPrint, double y, double sngRight, double &x, double &outY, bool fPortrait,
                           const QString &line)
{
    x = paperWidth(fPortrait) - sngRight - objPrint.textWidth(line) - objPrint.physicalOffsetX();
    outY = y;
}

// The height of the file line plus 50 twips is added to the same y, so both functions take the top
// of the block.
void gsbGetDateLinePos(print::PrintSurface &objPrint, double y, double sngRight, double &x, double &outY, bool fPortrait,
                       const QString &fileLine, const QString &dateLine)
{
    outY = y + objPrint.textHeight(fileLine) + 50;
    x = paperWidth(fPortrait) - sngRight - objPrint.textWidth(dateLine) - objPrint.physicalOffsetX();
}

void gsbPrintFileDateBlock(print::PrintSurface &objPrint, double sngTop, double sngRight, bool fPortrait)
{
    const int savedSize = print::roundEven(objPrint.fontSize());
    const QString line1 = QStringLiteral("ファイル名 : ") + gfnsShortenFileName(gsPCFileName);
    const QString line2 = QStringLiteral("印刷日時 ") + platform::now().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    objPrint.setFontSize(9);
    double x = 0, y = 0;
    gsbGetFileNameLinePos(objPrint, sngTop, sngRight, x, y, fPortrait, line1);
    objPrint.printAt(x, y, line1);
    gsbGetDateLinePos(objPrint, sngTop, sngRight, x, y, fPortrait, line1, line2);
    objPrint.printAt(x, y, line2);
    objPrint.setFontSize(savedSize);
}
