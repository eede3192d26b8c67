/*
 * Places the cells and column heads of the transfer tables on a print surface. A destination list
 * is loaded from the database first, and each cell then looks its number up in it. Texts that are
 * too wide go through one shrinking step, which lowers the font size of the surface itself. The
 * functions that use it therefore save the size beforehand and set it again after drawing, so that
 * the next cell starts from the normal size.
 */
#include "print/mdlPrintCells.h"

#include "platform/Database.h"
#include "print/PrintSurface.h"
#include "print/mdlPrintFrame.h"

#include <functional>

namespace print {

bool PrintTransList::load(platform::Database &db, QString *error)
{
    // Emptied before the query, so after a failure the list is empty rather than left over from an
    // earlier load.
    m_items.clear();
    bool ok = false;
    const auto rows = db.query(QStringLiteral("SELECT fldTransNo, fldName, fldTel, fldLineType FROM tblTransList"), {}, &ok);
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // A number that occurs twice keeps its last row, since insert replaces the entry.
    for (const QVariantList &r : rows)
        m_items.insert(r.at(0).toInt(), registration::TransListItem{r.at(1).toString(), r.at(2).toString(), quint8(r.at(3).toInt())});
    return true;
}

// Line types without a mark give an empty string, on which gsbPrintTransCell leaves the mark out.
QString lineTypeMark(int lineType)
{
    switch (lineType) {
    case registration::LINETYPE_DIALIN:
        return QStringLiteral("[D]");
    case registration::LINETYPE_VOICEWARP:
        return QStringLiteral("[V]");
    case registration::LINETYPE_HOOKING:
        return QStringLiteral("[H]");
    default:
        return QString();
    }
}

} // namespace print

// Measures in the surface's current font size, so the answer holds for that size alone. A text
// exactly as wide as the room fits.
bool gfnfTextFits(print::PrintSurface &objPrint, const QString &text, double width) { return objPrint.textWidth(text) <= width; }

namespace {

// Lowers the font size until the text fits the room (measured again at each size); at the
// smallest size a text that still does not fit is cut. Returns the text to print.
QString shrinkToFit(print::PrintSurface &p, QString text, const std::function<double()> &room)
{
    // From 9 points the sizes tried are 8, 7, 6, 5 and 4. The room is a function because a
    // caller's room may itself depend on the font size. The reduced size stays set on return, so
    // that the caller draws with the size that was measured.
    while (!gfnfTextFits(p, text, room()) && p.fontSize() - 1 >= print::MIN_FIT_FONT_SIZE)
        p.setFontSize(p.fontSize() - 1);
    // Stops at the empty text, so a room of zero or less ends the loop too.
    while (!text.isEmpty() && !gfnfTextFits(p, text, room()))
        text.chop(1);
    return text;
}

} // namespace

// Fixed texts for the special numbers come first and return before the font is touched. Other
// numbers are looked up: the name is printed, or the telephone number when there is no name, with
// the line type mark at the right edge.
void gsbPrintTransCell(print::PrintSurface &objPrint, const print::PrintTransList &list, int iTransNo, double sngLeft, double sngRight,
                       double sngY, bool fCutAllowed)
{
    const int savedSize = print::roundEven(objPrint.fontSize());
    const double x = sngLeft + 50;
    if (iTransNo == registration::TRANSNO_GENERAL) {
        objPrint.printAt(x, sngY, QStringLiteral("一般/ND"));
        return;
    }
    // Without fCutAllowed this number goes on to the lookup below like an ordinary one.
    if (iTransNo == registration::TRANSNO_NONE && fCutAllowed) {
        objPrint.printAt(x, sngY, QStringLiteral("切断"));
        return;
    }
    if (iTransNo == print::TRANSNO_PRINT_DASH) {
        objPrint.printAt(x, sngY, QString(20, QLatin1Char('-')));
        return;
    }
    // A number outside 1 to TRANSLIST_MAX gives an empty item, which prints an empty text and no
    // mark.
    const registration::TransListItem item =
        (iTransNo >= 1 && iTransNo <= registration::TRANSLIST_MAX) ? list.TransGet(iTransNo) : registration::TransListItem{};
    const bool byName = !item.Name.isEmpty();
    const double gap = byName ? 100 : 50;
    // Keeps space for a mark at the current size. With a cell from 0 to 2000, a mark 300 wide and
    // a name, the room is 2000 - 300 - 100 = 1600. The name starts at 50 and ends by 1650, where
    // the mark begins (2000 - 50 - 300).
    const auto room = [&] { return sngRight - sngLeft - objPrint.textWidth(QStringLiteral("[D]")) - gap; };
    const QString text = shrinkToFit(objPrint, byName ? item.Name : item.Tel, room);
    objPrint.printAt(x, sngY, text);
    // Set back before the mark is measured, so marks have the same size in every row however far
    // the name shrank.
    objPrint.setFontSize(savedSize);
    if (item.Tel.isEmpty())
        return;
    const QString mark = print::lineTypeMark(item.LineType);
    if (mark.isEmpty())
        return;
    objPrint.printAt(sngRight - 50 - objPrint.textWidth(mark), sngY, mark);
}

// Unlike a destination cell, the room is fixed here and does not change with the font size.
void gsbPrintFitText(print::PrintSurface &objPrint, const QString &text, double x, double y, double width)
{
    const int savedSize = print::roundEven(objPrint.fontSize());
    const QString fitted = shrinkToFit(objPrint, text, [width] { return width; });
    objPrint.printAt(x, y, fitted);
    objPrint.setFontSize(savedSize);
}

void gsbPrintSentakuHeader(const print::PrintJob &job, print::PrintSurface &objPrint, double sngY, bool fSelectNo)
{
    struct Head {
        const char *text;
        double left;
        double width;
    };
    // Left edges and widths in twips from the left margin. Each column starts where the one before
    // it ends (1000 + 2000 = 3000), so a changed width moves all columns after it.
    static const Head heads[] = {{"選択番号", 0, 1000},     {"第１転送先", 1000, 2000}, {"第２転送先", 3000, 2000},
                                 {"第３転送先", 5000, 2000}, {"呼出案内", 7000, 1900},   {"着信案内", 8900, 1700}};
    // Without the selection number its column stays blank and the others keep their places. The
    // head is centred both ways: a text 900 wide in the column at 1000 starts at 1000 + (2000 -
    // 900) / 2 = 1550 inside the margin. sngY is already a page position, so only x goes through
    // pageX.
    for (const Head &h : heads) {
        if (h.left == 0 && !fSelectNo)
            continue;
        const QString text = QString::fromUtf8(h.text);
        objPrint.printAt(job.pageX(h.left + (h.width - objPrint.textWidth(text)) / 2), sngY + (300 - objPrint.textHeight(text)) / 2, text);
    }
}
