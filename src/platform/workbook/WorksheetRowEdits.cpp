/*
 * Sorts a block of rows by two key columns and deletes rows, keeping formulas and merged ranges in
 * step with the new row numbers. Both operations first turn raw rows into parsed cells, because
 * cells are moved between rows and formula text is rewritten. Sorting takes the block's cells out
 * of all its rows before putting any back, so cells outside the block's columns stay where they
 * are. Deleting builds one mapping from old to new rows and applies it to formulas and merges
 * alike.
 */
#include "platform/workbook/Workbook.h"

#include <algorithm>

#include "platform/workbook/WorkbookData.h"

namespace platform {

using xlsx::Cell;
using xlsx::Row;
using xlsx::SheetData;
using xlsx::RefEnd;
using xlsx::rewriteFormulaRefs;
using xlsx::XmlNode;
using Kind = CellValue::Kind;

namespace {

// Ascending order of the spreadsheet: numbers, then text (case-insensitive), then Booleans,
// errors; blanks always last.
int rankOf(const Cell *c)
{
    if (!c || c->kind == Kind::Empty)
        return 5;
    switch (c->kind) {
    case Kind::Number: return 0;
    case Kind::Text:
    // A formula has no computed value here, so it ranks as text and is compared by its formula
    // text.
    case Kind::Formula: return 1;
    case Kind::Boolean: return 2;
    default: return 3;
    }
}

int compareKey(const Cell *a, const Cell *b)
{
    const int ra = rankOf(a), rb = rankOf(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    // Rank 0 or 2 means both pointers are set, since a null cell ranks 5. Errors tie with errors
    // and blanks with blanks, which leaves their order to the next key or to the stable sort.
    if (ra == 0 || ra == 2)
        return a->number < b->number ? -1 : (a->number > b->number ? 1 : 0);
    if (ra == 1)
        return a->text.compare(b->text, Qt::CaseInsensitive);
    return 0;
}

QString rebaseOwnRow(const QString &formula, int oldRow, int newRow)
{
    return rewriteFormulaRefs(formula, [oldRow, newRow](RefEnd &a, RefEnd *b) {
        // With a move from row 7 to row 4, B7 becomes B4, while B$7 and B9 stay as they are. For a
        // single reference b is null.
        for (RefEnd *e : {&a, b})
            if (e && !e->rowAbsolute && e->row == oldRow)
                e->row = newRow;
        return true;
    });
}

} // namespace

int compareForSort(const CellValue &a, const CellValue &b)
{
    // The values are copied into temporary cells so that this order and that of sortRows come from
    // the same comparison.
    Cell ca, cb;
    ca.kind = a.kind;
    ca.number = a.number;
    ca.text = a.text;
    cb.kind = b.kind;
    cb.number = b.number;
    cb.text = b.text;
    return compareKey(&ca, &cb);
}

void Worksheet::sortRows(const CellRange &block, int key1Col, int key2Col)
{
    auto &d = data(block.row1, block.row2);
    if (!block.isValid() || block.row1 >= block.row2 || size_t(block.row1) > d.rows.size())
        return;
    // Rows past the stored ones have no cells, so the block is cut to what exists.
    const int lastRow = std::min<int>(block.row2, int(d.rows.size()));
    const int n = lastRow - block.row1 + 1;
    d.modified = true;
    // A journal's rows are in order but for the few new ones, often all of them: then nothing moves.
    {
        Cell scratch[4];
        const Cell *prev1 = d.peek(block.row1, key1Col, &scratch[0]), *prev2 = d.peek(block.row1, key2Col, &scratch[1]);
        bool inOrder = true;
        for (int r = block.row1 + 1; r <= lastRow && inOrder; ++r) {
            // peek may answer with a pointer into scratch, so neighbouring rows use different
            // pairs: slots 0 and 1, then 2 and 3, then 0 and 1 again. With a single pair the
            // previous row's keys would be overwritten before the comparison.
            const int at = (r - block.row1) % 2 * 2;
            const Cell *k1 = d.peek(r, key1Col, &scratch[at]), *k2 = d.peek(r, key2Col, &scratch[at + 1]);
            const int c1 = compareKey(prev1, k1);
            inOrder = c1 < 0 || (c1 == 0 && compareKey(prev2, k2) <= 0);
            prev1 = k1;
            prev2 = k2;
        }
        if (inOrder)
            return;
    }
    // This comes after the order check, so a block already in order keeps its raw rows.
    for (int r = block.row1; r <= lastRow; ++r)
        d.materialize(r);
    // The block's part of each row, moved out.
    std::vector<std::vector<Cell>> parts(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto &cells = d.rows[size_t(block.row1 + i - 1)].cells;
        auto first = std::lower_bound(cells.begin(), cells.end(), block.col1, [](const Cell &x, int col) { return x.col < col; });
        auto last = std::upper_bound(first, cells.end(), block.col2, [](int col, const Cell &x) { return col < x.col; });
        if (first == cells.begin() && last == cells.end()) {
            parts[size_t(i)] = std::move(cells);  // the whole row: moved, not copied
            cells.clear();
            continue;
        }
        parts[size_t(i)].assign(std::make_move_iterator(first), std::make_move_iterator(last));
        cells.erase(first, last);
    }
    auto keyOf = [&](int i, int col) -> const Cell * {
        const auto &p = parts[size_t(i)];
        auto it = std::lower_bound(p.begin(), p.end(), col, [](const Cell &x, int c) { return x.col < c; });
        return it != p.end() && it->col == col ? &*it : nullptr;
    };
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // Indexes are sorted instead of cells, and rows with equal keys keep their order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c1 = compareKey(keyOf(a, key1Col), keyOf(b, key1Col));
        if (c1 != 0)
            return c1 < 0;
        return compareKey(keyOf(a, key2Col), keyOf(b, key2Col)) < 0;
    });
    for (int i = 0; i < n; ++i) {
        const int from = order[size_t(i)];
        const int oldRow = block.row1 + from;
        const int newRow = block.row1 + i;
        auto &part = parts[size_t(from)];
        // A row that stays in place needs no rewriting of its formulas.
        if (oldRow != newRow)
            for (Cell &c : part)
                if (c.kind == Kind::Formula)
                    c.text = rebaseOwnRow(c.text, oldRow, newRow);
        auto &cells = d.rows[size_t(newRow - 1)].cells;
        if (cells.empty()) {
            cells = std::move(part);
            continue;
        }
        // What is left in the row lies before col1 or after col2, so inserting the part here keeps
        // the cells sorted by column.
        auto at = std::lower_bound(cells.begin(), cells.end(), block.col1, [](const Cell &x, int col) { return x.col < col; });
        cells.insert(at, std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    d.modified = true;
}

void Worksheet::deleteRows(QList<int> rows)
{
    auto &d = data();
    // The searches below need sorted rows, and a duplicate would be counted twice when later rows
    // move up.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([](int r) { return r < 1 || r > kMaxSheetRows; });
    if (rows.isEmpty())
        return;
    // Raw bytes carry the old row number in their addresses and the old references in their
    // formulas, so they are parsed before rows shift.
    d.materializeAll();
    const std::vector<int> gone(rows.begin(), rows.end());
    auto isGone = [&](int r) { return std::binary_search(gone.begin(), gone.end(), r); };
    // Subtracts the number of deleted rows above r: with rows 3 and 5 gone, row 6 becomes 4. The
    // result has a meaning for surviving rows.
    auto newRow = [&](int r) { return r - int(std::lower_bound(gone.begin(), gone.end(), r) - gone.begin()); };
    // First surviving row at or after r, last at or before r.
    auto survivorFrom = [&](int r) {
        auto it = std::lower_bound(gone.begin(), gone.end(), r);
        while (it != gone.end() && *it == r)
            ++it, ++r;
        return r;
    };
    auto survivorUpTo = [&](int r) {
        auto it = std::upper_bound(gone.begin(), gone.end(), r);
        while (it != gone.begin() && *(it - 1) == r)
            --it, --r;
        return r;
    };
    auto mapRange = [&](int &r1, int &r2) {
        // With rows 3 and 4 gone, the range 3 to 6 shrinks to its survivors 5 and 6, which become
        // 3 and 4. The range 3 to 4 gives 5 and 2, which cross, so nothing of it is left.
        const int a = survivorFrom(r1), b = survivorUpTo(r2);
        if (a > b)
            return false;
        r1 = newRow(a);
        r2 = newRow(b);
        return true;
    };
    const xlsx::RefMapper mapper = [&](RefEnd &a, RefEnd *b) {
        if (!b) {
            if (isGone(a.row))
                return false;
            a.row = newRow(a.row);
            return true;
        }
        int r1 = std::min(a.row, b->row), r2 = std::max(a.row, b->row);
        if (!mapRange(r1, r2))
            return false;
        // A range written bottom up, such as A9:A2, keeps its direction.
        if (a.row <= b->row) {
            a.row = r1;
            b->row = r2;
        } else {
            a.row = r2;
            b->row = r1;
        }
        return true;
    };
    std::vector<Row> kept;
    kept.reserve(d.rows.size());
    for (size_t i = 0; i < d.rows.size(); ++i)
        if (!isGone(int(i + 1)))
            kept.push_back(std::move(d.rows[i]));
    d.rows = std::move(kept);
    // References are rewritten after the rows have closed up; the mapper works from old row
    // numbers and does not look at d.rows.
    for (Row &row : d.rows)
        for (Cell &c : row.cells)
            if (c.kind == Kind::Formula)
                c.text = rewriteFormulaRefs(c.text, mapper);
    QList<CellRange> merges;
    for (CellRange m : d.merges) {
        if (!mapRange(m.row1, m.row2))
            continue;
        // A merge reduced to one cell no longer joins anything and is dropped.
        if (m.rowCount() == 1 && m.columnCount() == 1)
            continue;
        merges.append(m);
    }
    d.merges = merges;
    d.modified = true;
}

} // namespace platform
