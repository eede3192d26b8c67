/*
 * Changes and reads the look of a sheet's cells, along with its merged ranges and hidden columns.
 * The range setters pass restyle a function from a cell's present style number to its new one, and
 * restyle calls it for the cells of the block. A StyleMemo that lives for one call stands between
 * that function and the workbook's style table. clearRowFill walks the rows itself, because it can
 * change raw rows without reading them into cells.
 */
#include "platform/workbook/Workbook.h"

#include <algorithm>
#include <array>
#include <map>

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

// A block of a million cells holds a handful of styles: each (style, variant) is derived once
// and the answer kept here, instead of a lookup in the style part per cell.
class StyleMemo {
public:
    template <typename Derive>
    quint32 get(quint32 style, quint32 variant, Derive derive)
    {
        // The style fills the upper 32 bits and the variant the lower, so two different pairs
        // cannot share a key.
        const quint64 key = (quint64(style) << 32) | variant;
        // Style 3 with variant 2 lands in slot (93 + 2) & 63 = 31. Another pair landing there
        // replaces it, which costs a new derivation later but cannot give a wrong answer, since
        // the whole key is compared. The mask works because kSlots is a power of two.
        auto &slot = m_slots[size_t((style * 31u + variant) & (kSlots - 1))];
        // The used flag is needed because style 0 with variant 0 has key 0, the same as an
        // untouched slot.
        if (!slot.used || slot.key != key)
            slot = {key, derive(), true};
        return slot.value;
    }

private:
    static constexpr size_t kSlots = 64;
    struct Slot {
        quint64 key = 0;
        quint32 value = 0;
        bool used = false;
    };
    std::array<Slot, kSlots> m_slots{};
};

// Applies a style change to every cell of a bounded block, creating styled empty cells.
template <typename Fn>
void restyle(xlsx::SheetData &d, const CellRange &range, Fn change)
{
    if (!range.isValid())
        return;
    d.modified = true;
    const qint64 area = qint64(range.rowCount()) * range.columnCount();
    // Above a million cells no new ones are created, so formatting whole columns does not fill the
    // sheet: 1000 rows by 1000 columns still creates what is missing, 1001 rows by 1000 restyles
    // what exists. The row limit is then cut to the stored rows, which keeps the index below in
    // range.
    const bool existingOnly = area > 1000000;
    const int lastRow = existingOnly ? std::min<int>(range.row2, int(d.rows.size())) : range.row2;
    for (int r = range.row1; r <= lastRow; ++r) {
        // A few cells of a raw row become its own; more and the row is read.
        if (size_t(r) <= d.rows.size() && d.rows[size_t(r - 1)].isRaw() && (existingOnly || range.columnCount() > 8))
            d.materialize(r);
        if (existingOnly) {
            for (Cell &c : d.rows[size_t(r - 1)].cells)
                if (c.col >= range.col1 && c.col <= range.col2)
                    c.style = change(c.style, r, c.col);
            continue;
        }
        // Rows whose cells all exist already are walked once instead of searched per cell.
        if (size_t(r) <= d.rows.size()) {
            auto &cells = d.rows[size_t(r - 1)].cells;
            auto first = std::lower_bound(cells.begin(), cells.end(), range.col1, [](const Cell &x, int col) { return x.col < col; });
            const auto have = cells.end() - first;
            const int want = range.col2 - range.col1 + 1;
            // Cells are sorted by column without repeats, so if the cell want - 1 places after the
            // first one has column col2, none between is missing. For C:E, want is 3 and the third
            // cell must be in column 5.
            if (have >= want && (first + (want - 1))->col == range.col2) {
                for (auto it = first; it != first + want; ++it)
                    it->style = change(it->style, r, it->col);
                continue;
            }
        }
        for (int c = range.col1; c <= range.col2; ++c) {
            Cell *cell = d.find(r, c);
            // A missing cell starts from its row's or column's style, so the change is made on top
            // of the look the empty place already had. The pointer is used at once, since a later
            // find or ensure may insert into the same row and move its cells.
            if (!cell)
                cell = &d.ensure(r, c, d.newCellStyle(r, c));
            cell->style = change(cell->style, r, c);
        }
    }
}

} // namespace

void Worksheet::setHorizontalAlignment(const CellRange &range, HorizontalAlignment alignment)
{
    auto &styles = m_book->loadedStyles();
    // The alignment is the same for the whole range, so the old style alone decides the result and
    // the variant stays 0.
    StyleMemo memo;
    restyle(data(range.row1, range.row2), range, [&](quint32 s, int, int) { return memo.get(s, 0, [&] { return styles.withAlignment(s, alignment); }); });
}

CellFont Worksheet::font(int row, int col) { return {m_book->loadedStyles().fontRecord(quint32(cellStyle(row, col)))}; }

void Worksheet::setFont(const CellRange &range, const CellFont &font)
{
    auto &styles = m_book->loadedStyles();
    // The font is added once, before the sheet is touched: a negative id ends the call with no
    // cell changed.
    const int fontId = styles.addFont(font.record);
    if (fontId < 0)
        return;
    StyleMemo memo;
    restyle(data(range.row1, range.row2), range, [&](quint32 s, int, int) { return memo.get(s, 0, [&] { return styles.withFont(s, fontId); }); });
}

void Worksheet::merge(const CellRange &range)
{
    auto &d = loaded();
    if (!range.isValid() || (range.rowCount() == 1 && range.columnCount() == 1))
        return;
    // Merges must not overlap, so older ones that the new range touches are dropped: merging B2:C3
    // after A1:B2 leaves just B2:C3.
    d.merges.removeIf([&](const CellRange &m) { return m.intersects(range); });
    d.merges.append(range);
    d.modified = true;
}

void Worksheet::unmerge(const CellRange &range)
{
    auto &d = loaded();
    if (d.merges.removeIf([&](const CellRange &m) { return m.intersects(range); }) > 0)
        d.modified = true;
}

QList<CellRange> Worksheet::merges() { return loaded().merges; }

Status Worksheet::setColumnsHidden(const QString &columnList, bool hidden)
{
    const auto ranges = parseRangeList(columnList);
    // The whole list is checked before the first column is changed, so one bad range leaves the
    // sheet as it was. A range must run from the first row to the last and end before the sheet's
    // last column.
    const bool wholeColumns = ranges && std::all_of(ranges->begin(), ranges->end(), [](const CellRange &r) {
        return r.row1 == 1 && r.row2 == kMaxSheetRows && r.col2 < kMaxSheetColumns;
    });
    if (!wholeColumns)
        return makeError(4, QStringLiteral("bad column list: %1").arg(columnList));
    auto &d = loaded();
    for (const auto &r : *ranges) {
        if (size_t(r.col2) > d.columns.size())
            d.columns.resize(size_t(r.col2));
        for (int c = r.col1; c <= r.col2; ++c) {
            auto &attrs = d.columns[size_t(c - 1)];
            // The old entry goes first, so hiding a column twice does not write the attribute
            // twice. A column without the attribute is shown, which is also how columnHidden reads
            // it.
            attrs.removeIf([](const auto &a) { return a.first == QLatin1String("hidden"); });
            if (hidden)
                attrs.append({QStringLiteral("hidden"), QStringLiteral("1")});
        }
    }
    d.modified = true;
    return {};
}

bool Worksheet::columnHidden(int col)
{
    auto &d = loaded();
    if (col < 1 || size_t(col) > d.columns.size())
        return false;
    for (const auto &a : d.columns[size_t(col - 1)])
        if (a.first == QLatin1String("hidden"))
            return a.second == QLatin1String("1") || a.second == QLatin1String("true");
    return false;
}

void Worksheet::clearRowFill(int firstRow, int lastRow)
{
    auto &d = data(firstRow, lastRow);
    auto &styles = m_book->loadedStyles();
    StyleMemo memo;
    d.modified = true;
    // Raw rows get a style map instead: one per map they had, filled for the styles they use.
    std::map<quint32, quint32> mapped;
    for (int r = std::max(firstRow, 1); r <= lastRow && size_t(r) <= d.rows.size(); ++r) {
        Row &row = d.rows[size_t(r - 1)];
        if (row.isRaw()) {
            // The new map's number is taken before the map is appended, so it is the index
            // emplace_back is about to fill. Rows that shared an old map share the new one.
            auto [at, added] = mapped.try_emplace(row.styleMap, quint32(d.styleMaps.size()));
            if (added)
                d.styleMaps.emplace_back();
            auto &map = d.styleMaps[at->second];
            bool changed = false;
            for (quint32 k = row.rawFirst; k < row.rawFirst + row.rawCount; ++k) {
                const quint32 s = d.rawCells[k].style;
                if (s >= map.size())
                    map.resize(s + 1, SheetData::kSameStyle);
                // Maps are keyed by the style in the raw bytes, while the fill must come off the
                // style the row shows now. If the old map turns 5 into 9, the new one gets at 5
                // the result for 9. The row's map number is therefore replaced after this loop,
                // not within it.
                const quint32 now = d.rawStyle(row, k);
                if (map[s] == SheetData::kSameStyle)
                    map[s] = styles.withFill(now, -1);
                changed = changed || map[s] != now;
            }
            // Rows without a fill (all but the latest run's, usually) keep being copied whole.
            if (changed)
                row.styleMap = at->second;
        }
        // A raw row can also hold cells of its own, put there by find, and those do not go through
        // the map.
        for (Cell &c : row.cells)
            c.style = memo.get(c.style, 0, [&] { return styles.withFill(c.style, -1); });
        // The row's own style is cleared as well, or cells created in it later would bring the
        // fill back through newCellStyle.
        for (auto &a : row.attrs)
            if (a.first == QLatin1String("s"))
                a.second = QString::number(styles.withFill(a.second.toUInt(), -1));
    }
}

void Worksheet::setFillColorIndex(const CellRange &range, int colorIndex)
{
    auto &styles = m_book->loadedStyles();
    StyleMemo memo;
    restyle(data(range.row1, range.row2), range, [&](quint32 s, int, int) { return memo.get(s, 0, [&] { return styles.withFill(s, colorIndex); }); });
}

int Worksheet::fillColorIndex(int row, int col) { return m_book->loadedStyles().fillColorIndex(quint32(cellStyle(row, col))); }

void Worksheet::setBorder(const CellRange &range, BorderEdge edge, BorderLine line) { setBorder(range, {edge}, line); }

void Worksheet::setBorder(const CellRange &range, std::initializer_list<BorderEdge> edges, BorderLine line)
{
    using S = xlsx::Styles;
    auto &styles = m_book->loadedStyles();
    StyleMemo memo;
    // The place in the range decides which sides a cell gets. In B2:D4 with Left and
    // InsideVertical, B3 gets left from the first and right from the second, while C3 gets both
    // from the second. Cells of one style can thus need different borders, so the side mask is the
    // memo's variant.
    restyle(data(range.row1, range.row2), range, [&](quint32 s, int r, int c) {
        int sides = 0;
        for (const BorderEdge edge : edges) {
            switch (edge) {
            case BorderEdge::Left: sides |= c == range.col1 ? S::Left : 0; break;
            case BorderEdge::Right: sides |= c == range.col2 ? S::Right : 0; break;
            case BorderEdge::Top: sides |= r == range.row1 ? S::Top : 0; break;
            case BorderEdge::Bottom: sides |= r == range.row2 ? S::Bottom : 0; break;
            case BorderEdge::InsideVertical: sides |= (c > range.col1 ? S::Left : 0) | (c < range.col2 ? S::Right : 0); break;
            case BorderEdge::InsideHorizontal: sides |= (r > range.row1 ? S::Top : 0) | (r < range.row2 ? S::Bottom : 0); break;
            }
        }
        return memo.get(s, quint32(sides), [&] { return styles.withBorder(s, sides, line); });
    });
}

BorderLine Worksheet::border(int row, int col, const QString &side)
{
    return m_book->loadedStyles().border(quint32(cellStyle(row, col)), side);
}

HorizontalAlignment Worksheet::horizontalAlignment(int row, int col)
{
    return m_book->loadedStyles().alignment(quint32(cellStyle(row, col)));
}
} // namespace platform
