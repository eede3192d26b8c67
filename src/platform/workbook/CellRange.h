#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace platform {

inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

// "A" for 1, "Z" for 26, "AA" for 27 ... "XFD" for 16384.
QString columnLetters(int column);
// The column of letters such as "DN"; 0 when they name no column.
int columnNumber(QStringView letters);

// A block of cells, rows and columns counted from 1, both ends included.
struct CellRange {
    int row1 = 0;
    int col1 = 0;
    int row2 = 0;
    int col2 = 0;

    static CellRange cell(int row, int col) { return {row, col, row, col}; }
    // "A1", "$A7:$DN8", "DH:DN" (whole columns), "6:29" (whole rows).
    static std::optional<CellRange> parse(QStringView text);
    bool isValid() const { return row1 >= 1 && col1 >= 1 && row2 >= row1 && col2 >= col1 && row2 <= kMaxSheetRows && col2 <= kMaxSheetColumns; }
    int rowCount() const { return row2 - row1 + 1; }
    int columnCount() const { return col2 - col1 + 1; }
    bool contains(int row, int col) const { return row >= row1 && row <= row2 && col >= col1 && col <= col2; }
    bool intersects(const CellRange &o) const { return row1 <= o.row2 && o.row1 <= row2 && col1 <= o.col2 && o.col1 <= col2; }
    QString toString() const;  // "A1" or "A1:B2"
    bool operator==(const CellRange &) const = default;
};

// "DH:DN,C:C" and the like; nullopt when any piece is not a range.
std::optional<QList<CellRange>> parseRangeList(QStringView text);

namespace xlsx {

// One end of an A1 reference inside a formula.
struct RefEnd {
    int row = 0;
    int col = 0;
    bool rowAbsolute = false;
    bool colAbsolute = false;
};

// Called for every reference to a cell of the formula's own sheet: second is null for a single
// cell, the other end of "A1:B2" otherwise. Returns false when the reference is gone (#REF!).
using RefMapper = std::function<bool(RefEnd &first, RefEnd *second)>;

// Rewrites the A1 references of a formula (without its "="); string literals, references to
// other sheets, names and functions are left alone.
QString rewriteFormulaRefs(const QString &formula, const RefMapper &map);

} // namespace xlsx
} // namespace platform
