#pragma once

#include "print/SchedulePrint.h"

#include <QString>
#include <QtGlobal>

namespace print {

class PrintSurface;

// The margins of a printout, in twips (left and top already reduced by the
// printer's unprintable offsets). The calendar printout keeps millimetres here while it runs.
struct PrintMargin {
    qint16 Left = 0;
    qint16 Top = 0;
    qint16 Right = 0;
    qint16 Bottom = 0;
};

// A4 paper width in twips, portrait and landscape.
constexpr double PAPER_WIDTH_PORTRAIT = 11907;
constexpr double PAPER_WIDTH_LANDSCAPE = 16839.9;
// Millimetres to twips, with the constant in single precision: every margin is converted with it.
constexpr double TWIPS_PER_MM = double(56.7f);

// Rounds halves to even, as the printer's integer conversions do.
int roundEven(double value);

// One printout in progress: the surface it draws on, its margins and the layout of the schedule
// printouts. Each printout makes its own and hands it to the pieces that place things on the page.
struct PrintJob {
    PrintSurface *target = nullptr;
    PrintMargin margin;
    SchedulePrintState schedule;

    // A position on the page from one inside the margins.
    double pageX(double x) const { return margin.Left + x; }
    double pageY(double y) const { return margin.Top + y; }
    // The unprintable offsets of the target, in twips.
    qint16 physicalOffsetX() const;
    qint16 physicalOffsetY() const;
};

} // namespace print
// The file name and the time of printing at the top right: both lines end at the right margin.
void gsbPrintFileDateBlock(print::PrintSurface &objPrint, double sngTop, double sngRight, bool fPortrait);
void gsbGetFileNameLinePos(print::PrintSurface &objPrint, double y, double sngRight, double &x, double &outY, bool fPortrait,
                           const QString &line);
void gsbGetDateLinePos(print::PrintSurface &objPrint, double y, double sngRight, double &x, double &outY, bool fPortrait,
                       const QString &fileLine, const QString &dateLine);
// At most 50 characters; a longer name is cut to 50 and "..." follows.
QString gfnsShortenFileName(const QString &text);
