#pragma once

#include "registration/TransListClass.h"

#include <QHash>
#include <QString>

namespace platform {
class Database;
}

namespace print {

class PrintSurface;
struct PrintJob;

// A cell for which no destination applies at all (printed as a row of hyphens).
constexpr int TRANSNO_PRINT_DASH = 1024;
// A text that does not fit shrinks a point at a time down to this size, and is then cut.
constexpr int MIN_FIT_FONT_SIZE = 4;

// The destination list as one transfer printout reads it: read once from the printout's
// connection; a number the list does not hold gives an empty item.
class PrintTransList {
public:
    // False (with the engine's text) when the list could not be read.
    bool load(platform::Database &db, QString *error = nullptr);
    registration::TransListItem TransGet(int n) const { return m_items.value(n); }
    // Entries given directly, without a database.
    void setEntries(QHash<int, registration::TransListItem> items) { m_items = std::move(items); }

private:
    QHash<int, registration::TransListItem> m_items;
};

// The mark of a line type: "[D]", "[V]", "[H]", or empty.
QString lineTypeMark(int lineType);

} // namespace print

// Prints a destination between left and right on the line at y (page positions).
void gsbPrintTransCell(print::PrintSurface &objPrint, const print::PrintTransList &list, int iTransNo, double sngLeft, double sngRight,
                       double sngY, bool fCutAllowed);
// Prints a text at (x, y), shrunk to the width.
void gsbPrintFitText(print::PrintSurface &objPrint, const QString &text, double x, double y, double width);
// The column heads of a transfer table in the 300-twip row starting at sngY (a page position).
void gsbPrintSentakuHeader(const print::PrintJob &job, print::PrintSurface &objPrint, double sngY, bool fSelectNo);
bool gfnfTextFits(print::PrintSurface &objPrint, const QString &text, double width);
