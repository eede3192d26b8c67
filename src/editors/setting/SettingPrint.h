#pragma once

#include "platform/Result.h"
#include "print/mdlPrintFrame.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace platform {
class Database;
}
namespace print {
class PrintSurface;
}

namespace setting {

// One row of the settings printout's template (rows 1-234): its cells (columns 1-8), whether it
// is printed, its height in twips, and a forced page break before it.
struct PrintRow {
    int row = 0;
    QStringList cells;
    bool hidden = false;
    bool heading = false; // a heading or item row: drawn with cell borders
    int spanFrom = 0;     // the column whose cell spans to column 8 (0: none)
    double height = 0;
    bool breakBefore = false;
};

// The template filled with the stored settings, service rows hidden outside service mode.
QVector<PrintRow> settingPrintRows(platform::Database &db, bool serviceMode);

// Prints the rows on an A4 landscape page set; each page carries the header markup.
platform::Status printSettingRows(print::PrintSurface &target, const QVector<PrintRow> &rows, const QString &header,
                                  const print::PrintMargin &margins);

// Full-width katakana, digits and letters in their half-width forms.
QString toHalfWidth(const QString &text);

} // namespace setting
