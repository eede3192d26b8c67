/*
 * Gives access to cells that a row still keeps as bytes of the sheet's source, and parses them
 * when the row must hold real cells. A raw row owns a run of rawCells sorted by column, and a
 * cell's bytes end where the next one begins. Lookups work on that run; materialize merges it with
 * the row's own cells and then drops it.
 */
#include "platform/workbook/WorksheetInternal.h"

#include <algorithm>

namespace platform::xlsx {

qint64 SheetData::rawIndex(const Row &row, int c) const
{
    const auto first = rawCells.begin() + row.rawFirst, last = first + row.rawCount;
    const auto it = std::lower_bound(first, last, c, [](const RawCell &x, int col) { return x.col < col; });
    return it != last && it->col == c ? qint64(it - rawCells.begin()) : -1;
}

quint32 SheetData::rawStyle(const Row &row, quint32 k) const
{
    const quint32 s = rawCells[k].style;
    if (!row.styleMap)
        return s;
    // Styles outside the map or marked kSameStyle keep their number.
    const auto &map = styleMaps[row.styleMap];
    return s < map.size() && map[s] != kSameStyle ? map[s] : s;
}

quint32 SheetData::rawEndOf(const Row &row, quint32 k) const
{
    return k + 1 < row.rawFirst + row.rawCount ? rawCells[k + 1].offset : row.rawEnd;
}

bool SheetData::rawEmpty(const Row &row, quint32 k) const
{
    // A raw cell ends in "/>" or "</c>", so the second last byte is '/' just for an empty one.
    return source.at(rawEndOf(row, k) - 2) == '/';
}

Cell SheetData::rawCell(const Row &row, int r, quint32 k) const
{
    const char *base = source.constData();
    Cell cell = scanRawCell(sst, base + rawCells[k].offset, base + rawEndOf(row, k), r);
    cell.style = rawStyle(row, k);
    return cell;
}

void SheetData::materialize(int r)
{
    Row &row = rows[size_t(r - 1)];
    if (!row.isRaw())
        return;
    std::vector<Cell> cells;
    cells.reserve(row.rawCount + row.cells.size());
    auto own = row.cells.begin();
    for (quint32 k = row.rawFirst; k < row.rawFirst + row.rawCount; ++k) {
        const int col = rawCells[k].col;
        while (own != row.cells.end() && own->col < col)
            cells.push_back(std::move(*own++));
        // The row's own cell wins over the raw one in the same column.
        if (own != row.cells.end() && own->col == col)
            cells.push_back(std::move(*own++));
        else
            cells.push_back(rawCell(row, r, k));
    }
    while (own != row.cells.end())
        cells.push_back(std::move(*own++));
    row.cells = std::move(cells);
    row.rawCount = 0;
    row.styleMap = 0;
}

void SheetData::materializeAll()
{
    for (size_t i = 0; i < rows.size(); ++i)
        materialize(int(i + 1));
}

} // namespace platform::xlsx
