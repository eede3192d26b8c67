/*
 * Finds, reads and creates the cells of a sheet in memory. A row keeps its cells sorted by column
 * and may also have raw ones, still unread in the source bytes; a lookup tries the sorted cells
 * first and then the raw ones. find moves a raw cell into the row so that it can be changed, while
 * peek reads it into the caller's scratch cell and leaves the sheet alone.
 */
#include "platform/workbook/WorksheetInternal.h"

#include <algorithm>

namespace platform::xlsx {

Row &SheetData::row(int r)
{
    if (size_t(r) > rows.size())
        rows.resize(size_t(r));
    return rows[size_t(r - 1)];
}

Cell *SheetData::find(int r, int c)
{
    if (r < 1 || size_t(r) > rows.size())
        return nullptr;
    Row &row = rows[size_t(r - 1)];
    auto &cells = row.cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const Cell &x, int col) { return x.col < col; });
    if (it != cells.end() && it->col == c)
        return &*it;
    const qint64 k = row.isRaw() ? rawIndex(row, c) : -1;
    if (k < 0)
        return nullptr;
    // Inserting where lower_bound stopped keeps the order, and from now on this copy is found
    // before the raw one. The insertion can move the row's other cells, so pointers to them from
    // earlier calls must not be used afterwards.
    return &*cells.insert(it, rawCell(row, r, quint32(k)));
}

const Cell *SheetData::peek(int r, int c, Cell *scratch) const
{
    if (r < 1 || size_t(r) > rows.size())
        return nullptr;
    const Row &row = rows[size_t(r - 1)];
    const auto &cells = row.cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const Cell &x, int col) { return x.col < col; });
    if (it != cells.end() && it->col == c)
        return &*it;
    const qint64 k = row.isRaw() ? rawIndex(row, c) : -1;
    if (k < 0)
        return nullptr;
    *scratch = rawCell(row, r, quint32(k));
    return scratch;
}

Cell &SheetData::ensure(int r, int c, quint32 newStyle)
{
    // Grows the rows first, so the index below is valid even when find returns null; r must be at
    // least 1.
    row(r);
    if (Cell *found = find(r, c))
        return *found;
    auto &cells = rows[size_t(r - 1)].cells;
    auto it = std::lower_bound(cells.begin(), cells.end(), c, [](const Cell &x, int col) { return x.col < col; });
    Cell cell;
    cell.col = quint16(c);
    cell.style = newStyle;
    return *cells.insert(it, std::move(cell));
}

quint32 SheetData::columnStyle(int c) const
{
    if (c < 1 || size_t(c) > columns.size())
        return 0;
    for (const auto &a : columns[size_t(c - 1)])
        if (a.first == QLatin1String("style"))
            return a.second.toUInt();
    return 0;
}

quint32 SheetData::newCellStyle(int r, int c)
{
    const qint64 s = customRowStyle(r);
    return s >= 0 ? quint32(s) : columnStyle(c);
}

qint64 SheetData::customRowStyle(int r) const
{
    // A formatted row wins over its column, as in the spreadsheet itself.
    if (r >= 1 && size_t(r) <= rows.size()) {
        QString s;
        bool custom = false;
        for (const auto &a : rows[size_t(r - 1)].attrs) {
            if (a.first == QLatin1String("s"))
                s = a.second;
            else if (a.first == QLatin1String("customFormat"))
                custom = a.second == QLatin1String("1") || a.second == QLatin1String("true");
        }
        // The style number counts when customFormat is set too. The result is signed so that -1
        // can mean no row style, as 0 is a real style.
        if (custom && !s.isEmpty())
            return s.toUInt();
    }
    return -1;
}

} // namespace platform::xlsx
