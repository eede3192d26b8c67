#pragma once

// What the pieces of the sheet layer share: names of the elements kept apart from the tree,
// text and number forms as the writer gives them, and the row scanner's entry points.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <charconv>
#include <cmath>
#include <functional>

#include "platform/workbook/WorkbookData.h"

namespace platform::xlsx {

inline const QString kColumnsNode = QStringLiteral("cols");
inline const QString kSheetDataNode = QStringLiteral("sheetData");
inline const QString kMergeNode = QStringLiteral("mergeCells");
inline const QString kDimensionNode = QStringLiteral("dimension");

// Column and row of "DN30"; false when it is not a cell address.
bool parseAddress(QStringView ref, int *row, int *col);
// The spreadsheet's _xHHHH_ escapes read back as characters.
QString unescapeControls(QString text);
// A shared formula as it reads in a cell dr rows and dc columns away from its first cell.
QString shiftFormula(const QString &formula, int dr, int dc);

// The first cell of a shared formula, for the cells that refer to it.
struct SharedFormula {
    int row;
    int col;
    QString text;
};

// Text or attribute value as the writer escapes it.
void appendEscaped(QByteArray &out, QStringView s);
// The most bytes writeEscaped writes for n UTF-16 units ("&quot;").
constexpr qsizetype kEscapedMax(qsizetype n) { return 6 * n; }
// Escaped text written at out; returns its end, or null (nothing usable written) for text that
// holds characters only escapedSlow writes.
char *writeEscaped(char *out, QStringView s);
QByteArray escapedSlow(QStringView s);

inline void appendNumber(QByteArray &out, qint64 v)
{
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    out.append(tmp, r.ptr - tmp);
}

inline void appendNumber(QByteArray &out, double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return appendNumber(out, qint64(v));
    char tmp[32];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    out.append(tmp, r.ptr - tmp);
}

// Reads the rows with the row scanner; on success *rest is the part with an empty sheetData.
// False when the rows are not in the plain form it knows (the XML reader takes them then).
bool scanRows(BookData &book, const QByteArray &data, SheetData &sheet, QByteArray *rest);
// The cells of the first `columns` columns of each row of the part, read without building the
// sheet (see RowScanner::leading); false when the part is not in the plain form.
bool scanLeadingCells(BookData &book, const QByteArray &data, int columns, const std::function<bool(int, const Cell *)> &visit);
// One raw cell of row r read from its bytes [from, to), checked when the row was scanned.
Cell scanRawCell(const QStringList &sst, const char *from, const char *to, int r);

} // namespace platform::xlsx
