#include "platform/workbook/Workbook.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/workbook/WorkbookData.h"
#include "platform/workbook/WorksheetInternal.h"

namespace platform {

using xlsx::Cell;
using xlsx::Row;
using xlsx::SheetData;
using xlsx::RefEnd;
using xlsx::rewriteFormulaRefs;
using xlsx::XmlNode;
using Kind = CellValue::Kind;

Worksheet::Worksheet(xlsx::BookData *book, int index) : m_book(book), m_index(index) {}
Worksheet::~Worksheet() = default;

QString Worksheet::name() const
{
    const XmlNode *n = m_book->sheetNode(m_index);
    return n ? n->attr(QStringLiteral("name")) : QString();
}

Status Worksheet::setName(const QString &name)
{
    static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
    if (name.isEmpty() || name.size() > 31 || name.contains(bad) || name.startsWith(u'\'') || name.endsWith(u'\''))
        return makeError(2, QStringLiteral("sheet name refused: %1").arg(name));
    for (const auto &s : m_book->sheets)
        if (s.get() != this && s->name().compare(name, Qt::CaseInsensitive) == 0)
            return makeError(2, QStringLiteral("sheet name taken: %1").arg(name));
    XmlNode *n = m_book->sheetNode(m_index);
    if (n->attr(QStringLiteral("name")) != name) {
        n->setAttr(QStringLiteral("name"), name);
        m_book->workbookModified = true;
    }
    return {};
}

bool Worksheet::visible() const
{
    const XmlNode *n = m_book->sheetNode(m_index);
    const QString state = n ? n->attr(QStringLiteral("state")) : QString();
    return state.isEmpty() || state == QLatin1String("visible");
}

Status Worksheet::setVisible(bool visible)
{
    if (visible == this->visible())
        return {};
    XmlNode *n = m_book->sheetNode(m_index);
    if (visible) {
        n->removeAttr(QStringLiteral("state"));
    } else {
        int shown = 0;
        for (const auto &s : m_book->sheets)
            shown += s->visible() ? 1 : 0;
        if (shown <= 1)
            return makeError(3, QStringLiteral("the last visible sheet cannot be hidden"));
        n->setAttr(QStringLiteral("state"), QStringLiteral("hidden"));
    }
    m_book->workbookModified = true;
    return {};
}

Status Worksheet::load()
{
    if (m_data)
        return {};
    if (const auto waiting = m_book->deferred.find(m_index); waiting != m_book->deferred.end()) {
        xlsx::DeflatedPart part = std::move(waiting->second);
        m_book->deferred.erase(waiting);
        startLoading(std::move(part));
    }
    if (const auto ahead = m_book->loading.find(m_index); ahead != m_book->loading.end()) {
        xlsx::BookData::Loaded loaded = ahead->second.get();
        m_book->loading.erase(ahead);
        if (!loaded.status) {
            m_book->broken = true;
            m_book->brokenDetail = loaded.status.error().detail;
        }
        m_data = std::move(loaded.data);
        return loaded.status;
    }
    auto data = std::make_unique<xlsx::SheetData>();
    bool ok = false;
    QByteArray bytes;
    std::optional<Status> storedStatus;
    const auto finished = m_book->finished.find(m_index);
    if (finished != m_book->finished.end()) {
        // Finished but not saved: read back from its own part, and still to be saved.
        const xlsx::DeflatedPart &own = finished->second.get();
        ok = xlsx::inflatePart(own, &bytes);
        if (ok && !own.restarts.empty())
            data->readFrom = own;
        m_book->finished.erase(finished);
        data->modified = true;
    } else {
        // Inflated here in one piece rather than streamed through the zip reader.
        const QString part = m_book->sheetParts.value(m_index - 1);
        xlsx::DeflatedPart stored;
        if (m_book->takeDeflated(m_index, &stored)) {
            ok = true;
            storedStatus = xlsx::readStored(*m_book, std::move(stored), m_mayPack, *data);
        } else {
            bytes = m_book->readEntry(part, &ok);
        }
    }
    const bool modified = data->modified;
    Status status = !ok ? Status(makeError(1, QStringLiteral("sheet part missing: %1").arg(m_book->sheetParts.value(m_index - 1))))
                  : storedStatus ? *storedStatus
                                 : xlsx::parseSheet(*m_book, bytes, *data);
    if (data->source.isEmpty())
        data->readFrom = {};  // the XML it gave is not kept: nothing to compare it with
    if (!status) {
        // A sheet that cannot be read is worked on empty, and the book refuses to be saved.
        m_book->broken = true;
        m_book->brokenDetail = status.error().detail;
        data = std::make_unique<xlsx::SheetData>();
    }
    data->modified = modified;
    m_data = std::move(data);
    return status;
}

bool Worksheet::isLoaded() const { return m_data != nullptr; }
bool Worksheet::isModified() const { return (m_data && m_data->modified) || m_book->finished.count(m_index) > 0; }

void Worksheet::prefetch()
{
    if (m_data || m_book->loading.count(m_index) || m_book->finished.count(m_index) || m_book->deferred.count(m_index))
        return;
    xlsx::DeflatedPart part;
    if (!m_book->takeDeflated(m_index, &part))
        return;  // read when used
    if (part.size >= xlsx::kPooledBuffer) {
        bool busy = !m_book->loading.empty();
        for (const auto &s : m_book->sheets)
            busy = busy || (s->m_data && s->m_data->source.size() >= xlsx::kPooledBuffer);
        if (busy) {
            m_book->deferred[m_index] = std::move(part);
            return;
        }
    }
    startLoading(std::move(part));
}

void Worksheet::startLoading(xlsx::DeflatedPart &&part)
{
    (void)m_book->sharedStrings();  // loaded here: the worker only reads them
    xlsx::BookData *book = m_book;
    // A year-long sheet is tens of megabytes: read once the sheets being written have let go of
    // theirs, it takes their buffers instead of pages fresh from the system.
    std::erase_if(m_book->writing,
                  [](const std::shared_future<void> &w) { return w.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    auto writing = part.size >= xlsx::kPooledBuffer ? m_book->writing : std::vector<std::shared_future<void>>();
    m_book->loading[m_index] = std::async(std::launch::async, [book, part = std::move(part), writing = std::move(writing), mayPack = m_mayPack]() mutable {
        for (const auto &w : writing)
            w.wait();
        xlsx::BookData::Loaded loaded{std::make_unique<xlsx::SheetData>(), {}};
        loaded.status = xlsx::readStored(*book, std::move(part), mayPack, *loaded.data);
        if (!loaded.status)
            loaded.data = std::make_unique<xlsx::SheetData>();
        return loaded;
    });
}

void Worksheet::finish()
{
    if (!m_data)
        return;
    if (!m_data->modified) {
        m_data.reset();
        startDeferred();
        return;
    }
    // One sheet compresses beside this thread; the next waits for it, so that memory stays
    // bounded: each holds its cells and its XML, tens of megabytes for a year of rows. With one
    // per core a year's run took 370-420 MB on four cores instead of 220 MB, for a few tenths of
    // a second.
    constexpr int limit = 1;
    int running = 0;
    for (auto &[index, part] : m_book->finished)
        if (part.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            ++running;
    for (auto &[index, part] : m_book->finished) {
        if (running < limit)
            break;
        if (part.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            part.wait();
            --running;
        }
    }
    if (!m_book->spillTried) {
        m_book->spillTried = true;
        m_book->spill = xlsx::SpillFile::create(m_book->path);
    }
    std::shared_ptr<xlsx::SheetData> sheet(m_data.release());
    auto written = std::make_shared<std::promise<void>>();
    m_book->writing.push_back(written->get_future().share());
    // The task lets go of the cells when done: the future keeps the task until the book is saved.
    m_book->finished[m_index] = std::async(std::launch::async, [sheet, spill = m_book->spill, written,
                                            name = m_book->sheetParts.value(m_index - 1)]() mutable {
                                    // Signalled also when writing fails, or a sheet read ahead waits on.
                                    struct Signal {
                                        std::shared_ptr<std::promise<void>> p;
                                        void now()
                                        {
                                            if (p)
                                                p->set_value();
                                            p.reset();
                                        }
                                        ~Signal() { now(); }
                                    } signal{std::move(written)};
                                    auto cells = std::move(sheet);
                                    xlsx::SheetXml xml = xlsx::writeSheet(std::move(*cells));
                                    cells.reset();  // its buffer serves the next part meanwhile
                                    signal.now();
                                    xlsx::DeflatedPart part = xlsx::deflateXml(std::move(xml));
                                    // Large parts wait on disk, in the save's own file, not in memory.
                                    qint64 offset = 0;
                                    if (spill && part.ok && part.compressedSize() >= (qint64(1) << 20)
                                        && spill->put(name, part.pieces(), part.crc, part.size, xlsx::restartsField(part), &offset)) {
                                        part.spillSize = part.compressedSize();
                                        part.spill = spill;
                                        part.spillOffset = offset;
                                        part.data = QByteArray();
                                        part.kept = QByteArray();
                                        part.keptFrom = part.keptSize = part.keptAt = 0;
                                    }
                                    return part;
                                }).share();
    startDeferred();
}

// The sheets read ahead that waited for a finished sheet's buffers.
void Worksheet::startDeferred()
{
    auto deferred = std::move(m_book->deferred);
    m_book->deferred.clear();
    for (auto &[index, part] : deferred)
        if (index >= 1 && size_t(index) <= m_book->sheets.size())
            m_book->sheets[size_t(index - 1)]->startLoading(std::move(part));
}

xlsx::SheetData &Worksheet::loaded()
{
    if (!m_data)
        (void)load();
    return *m_data;
}

xlsx::SheetData &Worksheet::data(int row1, int row2)
{
    auto &d = loaded();
    if (d.packed.first && row1 <= d.packed.last && row2 >= d.packed.first && !xlsx::unpackRows(*m_book, d)) {
        // Checked when the sheet was read: this is memory or the reader failing.
        m_book->broken = true;
        m_book->brokenDetail = QStringLiteral("rows left compressed unreadable");
    }
    return d;
}

QByteArray Worksheet::note()
{
    if (m_data)
        return m_data->readFrom.note;
    if (const auto f = m_book->finished.find(m_index); f != m_book->finished.end())
        return f->second.get().note;
    if (const auto w = m_book->deferred.find(m_index); w != m_book->deferred.end())
        return w->second.note;
    if (m_book->loading.count(m_index))
        return loaded().readFrom.note;
    auto read = m_book->readParts.find(m_index);
    if (read == m_book->readParts.end()) {
        xlsx::DeflatedPart part;
        if (!m_book->readDeflated(m_book->sheetParts.value(m_index - 1), &part))
            return {};
        // Kept for reading the sheet: it is read next, as a rule.
        read = m_book->readParts.emplace(m_index, std::move(part)).first;
    }
    return read->second.restarts.empty() ? QByteArray() : read->second.note;
}

void Worksheet::setNote(const QByteArray &note) { loaded().note = note; }

void Worksheet::leaveRowsPacked(int firstRow, int lastRow) { m_mayPack = {firstRow, lastRow}; }

std::pair<int, int> Worksheet::packedRows()
{
    const auto &d = loaded();
    return {d.packed.first, d.packed.last};
}

int Worksheet::lastUsedRow()
{
    auto &d = loaded();
    for (size_t i = std::max(d.rows.size(), size_t(d.packed.last)); i > 0; --i) {
        if (d.packed.first && i <= size_t(d.packed.last))
            (void)data(int(i), int(i));  // none used after them: read them
        if (i > d.rows.size())
            continue;
        const xlsx::Row &row = d.rows[i - 1];
        for (const Cell &c : row.cells)
            if (c.kind != Kind::Empty)
                return int(i);
        // A raw cell counts unless a cell of the row's own replaces it (that one was looked at).
        for (quint32 k = row.rawFirst; k < row.rawFirst + row.rawCount; ++k)
            if (!d.rawEmpty(row, k) && !std::any_of(row.cells.begin(), row.cells.end(), [&](const Cell &c) { return c.col == d.rawCells[k].col; }))
                return int(i);
    }
    return 0;
}

namespace {

CellValue valueOf(const Cell &c) { return {c.kind, c.number, c.text}; }

void assign(Cell &cell, const CellValue &v)
{
    cell.kind = v.kind;
    cell.number = v.number;
    cell.text = v.text;
    cell.sst = -1;
}

void assign(Cell &cell, CellValue &&v)
{
    cell.kind = v.kind;
    cell.number = v.number;
    cell.text = std::move(v.text);
    cell.sst = -1;
}

} // namespace

CellValue Worksheet::cell(int row, int col)
{
    Cell scratch;
    const Cell *c = data(row, row).peek(row, col, &scratch);
    return c ? valueOf(*c) : CellValue();
}

Status Worksheet::readLeadingColumns(int columns, const std::function<bool(int row, const CellValue *cells)> &visit)
{
    if (columns < 1 || columns > kMaxSheetColumns)
        return makeError(4, QStringLiteral("no such columns: %1").arg(columns));
    int given = 0;  // the last row visited
    if (!m_data && !m_book->loading.count(m_index) && !m_book->finished.count(m_index)) {
        const QString part = m_book->sheetParts.value(m_index - 1);
        bool ok = false;
        QByteArray bytes;
        xlsx::DeflatedPart stored;
        if (m_book->readDeflated(part, &stored))
            ok = xlsx::inflatePart(stored, &bytes);
        else
            bytes = m_book->readEntry(part, &ok);
        if (!ok) {
            xlsx::giveBuffer(std::move(bytes));
            return makeError(1, QStringLiteral("sheet part unreadable: %1").arg(part));
        }
        std::vector<CellValue> values(static_cast<size_t>(columns));
        const bool plain = xlsx::scanLeadingCells(*m_book, bytes, columns, [&](int row, const Cell *cells) {
            for (int c = 0; c < columns; ++c)
                values[size_t(c)] = valueOf(cells[c]);
            given = row;
            return visit(row, values.data());
        });
        xlsx::giveBuffer(std::move(bytes));
        if (plain)
            return {};
        // Not in the plain form the scan reads: read whole. A row the scan already gave is not
        // given again.
    }
    if (Status s = load(); !s)
        return s;
    const xlsx::SheetData &d = data();
    std::vector<CellValue> values(static_cast<size_t>(columns));
    for (size_t i = size_t(given); i < d.rows.size(); ++i) {
        bool any = false;
        for (int c = 1; c <= columns; ++c) {
            Cell scratch;
            const Cell *cell = d.peek(int(i + 1), c, &scratch);
            values[size_t(c - 1)] = cell ? valueOf(*cell) : CellValue();
            any = any || (cell && cell->kind != Kind::Empty);
        }
        if (any && !visit(int(i + 1), values.data()))
            break;
    }
    return {};
}

void Worksheet::setCell(int row, int col, const CellValue &value)
{
    if (row < 1 || row > kMaxSheetRows || col < 1 || col > kMaxSheetColumns)
        return;
    auto &d = data(row, row);
    d.modified = true;
    if (value.isEmpty()) {
        if (Cell *c = d.find(row, col))
            assign(*c, value);
        return;
    }
    assign(d.ensure(row, col, d.newCellStyle(row, col)), value);
}

CellGrid Worksheet::values(const CellRange &range)
{
    auto &d = data(range.row1, range.row2);
    const int lastRow = std::min(range.row2, std::max(int(d.rows.size()), range.row1));
    CellGrid out(range.rowCount(), range.columnCount());
    for (int r = range.row1; r <= lastRow && size_t(r) <= d.rows.size(); ++r) {
        const xlsx::Row &row = d.rows[size_t(r - 1)];
        if (row.isRaw()) {
            const auto first = d.rawCells.begin() + row.rawFirst, last = first + row.rawCount;
            for (auto it = std::lower_bound(first, last, range.col1, [](const xlsx::RawCell &x, int col) { return x.col < col; });
                 it != last && it->col <= range.col2; ++it)
                out.at(r - range.row1 + 1, it->col - range.col1 + 1) = valueOf(d.rawCell(row, r, quint32(it - d.rawCells.begin())));
        }
        // The row's own cells replace raw ones.
        const auto &cells = row.cells;
        auto it = std::lower_bound(cells.begin(), cells.end(), range.col1, [](const Cell &x, int col) { return x.col < col; });
        for (; it != cells.end() && it->col <= range.col2; ++it)
            out.at(r - range.row1 + 1, it->col - range.col1 + 1) = valueOf(*it);
    }
    return out;
}

namespace {

// conv gives a grid cell as a CellValue, or as a CellValue&& when the grid's cells may be taken.
template <typename G, typename Conv>
void writeGrid(xlsx::SheetData &d, const CellRange &range, G &grid, Conv conv)
{
    const int rows = std::min(range.rowCount(), grid.rows);
    const int cols = std::min(range.columnCount(), grid.cols);
    if (rows <= 0 || cols <= 0)
        return;
    d.modified = true;
    // The style of a new cell comes from its row or column: looked up once per column, not per cell.
    std::vector<quint32> columnStyles(static_cast<size_t>(cols));
    for (int j = 1; j <= cols; ++j)
        columnStyles[size_t(j - 1)] = d.columnStyle(range.col1 + j - 1);
    for (int i = 1; i <= rows; ++i) {
        const int r = range.row1 + i - 1;
        const qint64 rowStyle = d.customRowStyle(r);
        if (d.row(r).isRaw()) {
            // A column or two (the latest-run flags down a year): cells of the row's own, only
            // where the value changes; wider writes read the row.
            if (cols > 8) {
                d.materialize(r);
            } else {
                for (int j = 1; j <= cols; ++j) {
                    const int c = range.col1 + j - 1;
                    decltype(auto) v = conv(grid.at(i, j));
                    Cell scratch;
                    const Cell *now = d.peek(r, c, &scratch);
                    if (now ? (v.kind == now->kind && v.number == now->number && v.text == now->text) : v.isEmpty())
                        continue;
                    if (now)
                        assign(*d.find(r, c), std::forward<decltype(v)>(v));
                    else
                        assign(d.ensure(r, c, rowStyle >= 0 ? quint32(rowStyle) : columnStyles[size_t(j - 1)]), std::forward<decltype(v)>(v));
                }
                continue;
            }
        }
        auto &cells = d.row(r).cells;
        // Cells that exist already (a column of flags down a year of rows) are changed where
        // they are: no second vector per row.
        if (!cells.empty()) {
            auto at = std::lower_bound(cells.begin(), cells.end(), range.col1, [](const Cell &x, int col) { return x.col < col; });
            // Every column present first: a grid whose cells are taken is read once.
            const bool inPlace = cells.end() - at >= cols && (at + (cols - 1))->col == range.col1 + cols - 1;
            for (int j = 1; inPlace && j <= cols; ++j, ++at) {
                decltype(auto) v = conv(grid.at(i, j));
                if (v.kind != at->kind || v.number != at->number || v.text != at->text)
                    assign(*at, std::forward<decltype(v)>(v));
            }
            if (inPlace)
                continue;
        }
        // New rows are most of a run: fill them in place rather than through a second vector.
        std::vector<Cell> merged;
        if (cells.empty()) {
            std::swap(merged, cells);
            if (merged.capacity() < size_t(cols))
                merged = xlsx::takeCells();
        }
        merged.reserve(cells.size() + size_t(cols));
        auto it = cells.begin();
        while (it != cells.end() && it->col < range.col1)
            merged.push_back(std::move(*it++));
        for (int j = 1; j <= cols; ++j) {
            const int c = range.col1 + j - 1;
            decltype(auto) v = conv(grid.at(i, j));
            const bool existing = it != cells.end() && it->col == c;
            if (existing) {
                Cell cell = std::move(*it++);
                assign(cell, std::forward<decltype(v)>(v));
                merged.push_back(std::move(cell));
            } else if (!v.isEmpty()) {
                Cell cell;
                cell.col = quint16(c);
                cell.style = rowStyle >= 0 ? quint32(rowStyle) : columnStyles[size_t(j - 1)];
                assign(cell, std::forward<decltype(v)>(v));
                merged.push_back(std::move(cell));
            }
        }
        while (it != cells.end())
            merged.push_back(std::move(*it++));
        cells = std::move(merged);
    }
}

} // namespace

void Worksheet::setValues(const CellRange &range, const ValueGrid &values)
{
    writeGrid(data(range.row1, range.row2), range, values, [](const QVariant &v) { return CellValue::fromVariant(v); });
}

void Worksheet::setValues(const CellRange &range, const CellGrid &values)
{
    writeGrid(data(range.row1, range.row2), range, values, [](const CellValue &v) -> const CellValue & { return v; });
}

void Worksheet::setValues(const CellRange &range, CellGrid &&values)
{
    // Each cell is emptied as it is taken, while it is in the cache: the caller reuses the grid.
    writeGrid(data(range.row1, range.row2), range, values, [](CellValue &v) {
        CellValue taken{v.kind, v.number, std::move(v.text)};
        v.kind = Kind::Empty;
        v.number = 0;
        return taken;
    });
}

int Worksheet::cellStyle(int row, int col)
{
    auto &d = data(row, row);
    Cell scratch;
    const Cell *c = d.peek(row, col, &scratch);
    return int(c ? c->style : d.newCellStyle(row, col));
}

QString Worksheet::numberFormat(int row, int col)
{
    return m_book->loadedStyles().numberFormat(quint32(cellStyle(row, col)));
}
} // namespace platform
