#include "platform/workbook/WorksheetInternal.h"

#include <QXmlStreamWriter>


#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace platform::xlsx {

using Kind = CellValue::Kind;

namespace {

const QByteArray &letters(int col)
{
    static const std::vector<QByteArray> table = [] {
        std::vector<QByteArray> t(size_t(kMaxSheetColumns) + 1);
        for (int c = 1; c <= kMaxSheetColumns; ++c)
            t[size_t(c)] = columnLetters(c).toLatin1();
        return t;
    }();
    return table[size_t(col)];
}

// The rows of a year of hours are a million cells: they are written by hand into the part's
// buffer; the other elements go through QXmlStreamWriter. The buffer is kept at its full
// capacity while writing and cut to the bytes written at the end.
class XmlOut {
public:
    explicit XmlOut(QByteArray &buf) : m_buf(buf), m_len(buf.size())
    {
        m_buf.resize(std::max<qsizetype>(m_buf.capacity(), m_len + 4096));
        m_data = m_buf.data();
    }
    ~XmlOut() { m_buf.resize(m_len); }
    qsizetype size() const { return m_len; }
    XmlOut(const XmlOut &) = delete;
    XmlOut &operator=(const XmlOut &) = delete;

    template <size_t N>
    XmlOut &raw(const char (&s)[N])
    {
        return raw(s, qsizetype(N - 1));
    }
    XmlOut &raw(const QByteArray &s) { return raw(s.constData(), s.size()); }
    // Straight into the reserved buffer: a year of rows is millions of pieces.
    XmlOut &raw(const char *s, qsizetype n)
    {
        char *p = room(n);
        std::memcpy(p, s, size_t(n));
        m_len += n;
        return *this;
    }
    XmlOut &number(qint64 v)
    {
        char *p = room(24);
        m_len = std::to_chars(p, p + 24, v).ptr - m_data;
        return *this;
    }
    // As appendNumber writes it.
    XmlOut &number(double v)
    {
        if (v == std::floor(v) && std::fabs(v) < 1e15)
            return number(qint64(v));
        char *p = room(32);
        m_len = std::to_chars(p, p + 32, v).ptr - m_data;
        return *this;
    }
    // Text or attribute value, escaped.
    XmlOut &text(QStringView s)
    {
        char *p = room(kEscapedMax(s.size()));
        if (char *end = writeEscaped(p, s)) {
            m_len = end - m_data;
            return *this;
        }
        return raw(escapedSlow(s));
    }
    XmlOut &attr(const QString &name, QStringView value)
    {
        raw(" ");
        text(name);
        raw("=\"");
        text(value);
        return raw("\"");
    }
    // One element kept as read.
    XmlOut &node(const XmlNode &n)
    {
        QString s;
        QXmlStreamWriter w(&s);
        writeNode(w, n);
        return raw(s.toUtf8());
    }

    // Room for `n` more bytes, taken from the part buffers when that is a part's size.
    void reserve(qsizetype n)
    {
        if (m_len + n <= m_buf.size())
            return;
        QByteArray larger = takeBuffer(m_len + n);
        std::memcpy(larger.data(), m_data, size_t(m_len));
        giveBuffer(std::move(m_buf));
        m_buf = std::move(larger);
        m_data = m_buf.data();
    }
    // Room for n more bytes at the end of what is written, to be ended by commit().
    char *room(qsizetype n)
    {
        if (m_len + n > m_buf.size()) {
            m_buf.resize(std::max<qsizetype>(2 * m_buf.size(), m_len + n));
            m_data = m_buf.data();
        }
        return m_data + m_len;
    }
    void commit(const char *end) { m_len = end - m_data; }

private:
    QByteArray &m_buf;
    qsizetype m_len;
    char *m_data;
};

void writeColumns(XmlOut &out, const SheetData &sheet)
{
    int c = 1;
    const int n = int(sheet.columns.size());
    bool open = false;
    while (c <= n) {
        const auto &attrs = sheet.columns[size_t(c - 1)];
        int end = c;
        while (end < n && sheet.columns[size_t(end)] == attrs)
            ++end;
        if (!attrs.isEmpty()) {
            if (!open) {
                out.raw("<cols>");
                open = true;
            }
            out.raw("<col min=\"").number(qint64(c)).raw("\" max=\"").number(qint64(end)).raw("\"");
            for (const auto &a : attrs)
                out.attr(a.first, a.second);
            out.raw("/>");
        }
        c = end + 1;
    }
    if (open)
        out.raw("</cols>");
}

// A row's number as text, written once per row into each of its cells' references.
struct RowNumber {
    explicit RowNumber(qint64 r) : size(qsizetype(std::to_chars(digits, digits + sizeof digits, r).ptr - digits)) {}
    char digits[24];
    qsizetype size;
};

char *put(char *p, const char *s, size_t n)
{
    std::memcpy(p, s, n);
    return p + n;
}

void writeCell(XmlOut &out, const Cell &cell, const RowNumber &r)
{
    // A million cells a sheet: the reference and style go in with one check for room.
    const QByteArray &col = letters(cell.col);
    char *p = out.room(64);
    p = put(p, "<c r=\"", 6);
    p = put(p, col.constData(), size_t(col.size()));
    p = put(p, r.digits, size_t(r.size));
    *p++ = '"';
    if (cell.style) {
        p = put(p, " s=\"", 4);
        p = std::to_chars(p, p + 10, cell.style).ptr;
        *p++ = '"';
    }
    if (cell.kind == Kind::Number) {
        p = put(p, "><v>", 4);
        out.commit(p);
        out.number(cell.number);
        p = out.room(8);
        out.commit(put(p, "</v></c>", 8));
        return;
    }
    out.commit(p);
    switch (cell.kind) {
    case Kind::Empty:
        out.raw("/>");
        return;
    case Kind::Number:
        out.raw("><v>").number(cell.number).raw("</v>");
        break;
    case Kind::Boolean:
        out.raw(" t=\"b\"><v>").raw(cell.number != 0 ? "1" : "0").raw("</v>");
        break;
    case Kind::Error:
        out.raw(" t=\"e\"><v>").text(cell.text).raw("</v>");
        break;
    case Kind::Formula:
        // No cached result: the spreadsheet recalculates on open.
        out.raw("><f>").text(cell.text).raw("</f>");
        break;
    case Kind::Text:
        if (cell.sst >= 0) {
            out.raw(" t=\"s\"><v>").number(qint64(cell.sst)).raw("</v>");
        } else {
            const bool keepSpace = !cell.text.isEmpty() && (cell.text.front().isSpace() || cell.text.back().isSpace());
            out.raw(" t=\"inlineStr\"><is><t");
            if (keepSpace)
                out.raw(" xml:space=\"preserve\"");
            out.raw(">").text(cell.text).raw("</t></is></c>");
            return;
        }
        break;
    }
    out.raw("</c>");
}

int digitCount(quint32 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// A raw row: its bytes as read, with the style map applied and its own cells merged in.
void writeRawCells(XmlOut &out, const SheetData &sheet, const Row &row, const RowNumber &r)
{
    const char *src = sheet.source.constData();
    const int rowDigits = int(r.size);
    auto own = row.cells.begin();
    for (quint32 k = row.rawFirst; k < row.rawFirst + row.rawCount; ++k) {
        const RawCell &rc = sheet.rawCells[k];
        while (own != row.cells.end() && own->col < rc.col)
            writeCell(out, *own++, r);
        if (own != row.cells.end() && own->col == rc.col) {
            writeCell(out, *own++, r);
            continue;
        }
        const quint32 end = sheet.rawEndOf(row, k);
        const quint32 style = sheet.rawStyle(row, k);
        if (style == rc.style) {
            out.raw(src + rc.offset, qsizetype(end - rc.offset));
            continue;
        }
        // "<c r="DH5000"", the new style, then everything after the old one.
        const quint32 head = quint32(6 + letters(rc.col).size() + rowDigits + 1);
        const quint32 tail = head + (rc.style ? quint32(5 + digitCount(rc.style)) : 0);
        out.raw(src + rc.offset, head);
        if (style)
            out.raw(" s=\"").number(qint64(style)).raw("\"");
        out.raw(src + rc.offset + tail, qsizetype(end - rc.offset - tail));
    }
    while (own != row.cells.end())
        writeCell(out, *own++, r);
}

void writeRowStart(XmlOut &out, const Row &row, const RowNumber &r)
{
    out.raw("<row r=\"").raw(r.digits, r.size).raw("\"");
    for (const auto &a : row.attrs)
        out.attr(a.first, a.second);
    out.raw(">");
}

void writeRow(XmlOut &out, const SheetData &sheet, const Row &row, size_t i)
{
    const RowNumber r(qint64(i + 1));
    writeRowStart(out, row, r);
    if (row.isRaw()) {
        writeRawCells(out, sheet, row, r);
    } else {
        for (const Cell &cell : row.cells)
            writeCell(out, cell, r);
    }
    out.raw("</row>");
}

qsizetype sheetSizeHint(const SheetData &sheet, size_t from);

// The leading rows whose bytes come out as they were read (a sheet extended at its end) stay as
// they were compressed, from the part's first restart (where its rows started) to the last one
// before the first row that differs; the bytes from there to that row are copied. Each row is
// written on the side and compared (of a row still as read, only its start and where it ends),
// so the rows kept take no room. The number of rows done.
size_t keepRows(XmlOut &out, const SheetData &sheet, SheetXml *keeping)
{
    const DeflatedPart &old = sheet.readFrom;
    if (old.restarts.size() < 2 || sheet.source.size() != old.size)
        return 0;
    const char *src = sheet.source.constData();
    const quint32 from = old.restarts.front().plain;
    quint32 at = from;
    size_t i = 0;
    QByteArray row;
    constexpr char kRowEnd[] = "</row>";
    constexpr quint32 kRowEndSize = sizeof(kRowEnd) - 1;
    for (; i < sheet.rows.size(); ++i) {
        const Row &r = sheet.rows[i];
        if (r.empty())
            continue;
        row.resize(0);
        if (r.isRaw() && r.cells.empty() && !r.styleMap) {
            // Its cells go out as the bytes they were read from: only where they stand can differ.
            {
                XmlOut side(row);
                writeRowStart(side, r, RowNumber(qint64(i + 1)));
            }
            if (quint64(at) + quint64(row.size()) != sheet.rawCells[r.rawFirst].offset || std::memcmp(src + at, row.constData(), size_t(row.size())) != 0
                || quint64(r.rawEnd) + kRowEndSize > quint64(sheet.source.size()) || std::memcmp(src + r.rawEnd, kRowEnd, kRowEndSize) != 0)
                break;
            at = r.rawEnd + kRowEndSize;
            continue;
        }
        {
            XmlOut side(row);
            writeRow(side, sheet, r, i);
        }
        if (quint64(at) + quint64(row.size()) > quint64(sheet.source.size()) || std::memcmp(src + at, row.constData(), size_t(row.size())) != 0)
            break;
        at += quint32(row.size());
    }
    // The rows the kept restarts start are taken from the XML they start, not from the record.
    std::vector<RestartPoint> kept;
    for (RestartPoint r : old.restarts) {
        if (r.plain > at)
            break;
        r.row = rowAt(src + r.plain, src + sheet.source.size());
        kept.push_back(r);
    }
    if (kept.size() < 2 || !old.compressed(&keeping->kept.packed) || keeping->kept.packed.size() < qsizetype(kept.back().packed)) {
        keeping->kept = {};
        return 0;
    }
    out.raw(src + kept.back().plain, qsizetype(at - kept.back().plain));
    keeping->kept.restarts = std::move(kept);
    return i;
}

// With `release`, the sheet's own rows: each row's cells go once written, so that the cells
// and the XML of a year are not both held whole.
void writeCells(XmlOut &out, const SheetData &sheet, std::vector<Row> *release, SheetXml *result)
{
    out.raw("<sheetData>");
    std::vector<std::vector<Cell>> emptied;
    const auto giveBack = [&] {
        giveCells(std::move(emptied));
        emptied.clear();
    };
    // A sheet filled meanwhile waits for these rows rather than taking fresh memory.
    std::optional<CellsComingBack> comingBack;
    if (release)
        comingBack.emplace();
    const auto done = [&](size_t i) {
        if (!release)
            return;
        std::vector<Cell> &cells = (*release)[i].cells;
        cells.clear();
        emptied.push_back(std::move(cells));
        cells = {};
        if (emptied.size() == 256)
            giveBack();
    };
    result->rowsAt = result->at = out.size();
    const size_t first = sheet.packed.first ? 0 : keepRows(out, sheet, result);
    for (size_t i = 0; i < first; ++i)
        done(i);
    out.reserve(sheetSizeHint(sheet, first));
    // Rows left compressed when read go back as those bytes, between the rows around them.
    bool packedDone = !sheet.packed.first;
    const auto putPacked = [&] {
        result->at = out.size();
        result->kept.packed = sheet.packed.part;
        result->kept.restarts = sheet.packed.restarts;
        packedDone = true;
    };
    for (size_t i = first; i < sheet.rows.size(); ++i) {
        if (!packedDone && i >= size_t(sheet.packed.first - 1)) {
            if (i < size_t(sheet.packed.last))
                continue;  // theirs are empty: using one reads them first
            putPacked();
        }
        const Row &row = sheet.rows[i];
        if (row.empty())
            continue;
        writeRow(out, sheet, row, i);
        done(i);
    }
    if (!packedDone)
        putPacked();
    giveBack();
    out.raw("</sheetData>");
}

QString dimensionOf(const SheetData &sheet)
{
    int minCol = 0, maxCol = 0, minRow = 0, maxRow = 0;
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const Row &row = sheet.rows[i];
        const auto &cells = row.cells;
        if (cells.empty() && !row.isRaw())
            continue;
        if (!minRow)
            minRow = int(i + 1);
        maxRow = int(i + 1);
        int first = cells.empty() ? kMaxSheetColumns : cells.front().col;
        int last = cells.empty() ? 0 : cells.back().col;
        if (row.isRaw()) {
            first = std::min<int>(first, sheet.rawCells[row.rawFirst].col);
            last = std::max<int>(last, sheet.rawCells[row.rawFirst + row.rawCount - 1].col);
        }
        if (!minCol || first < minCol)
            minCol = first;
        maxCol = std::max(maxCol, last);
    }
    if (const auto &p = sheet.packed; p.first) {
        minRow = minRow ? std::min(minRow, p.first) : p.first;
        maxRow = std::max(maxRow, p.last);
        minCol = minCol ? std::min(minCol, p.firstCol) : p.firstCol;
        maxCol = std::max(maxCol, p.lastCol);
    }
    if (!minRow)
        return QStringLiteral("A1");
    return CellRange{minRow, minCol, maxRow, maxCol}.toString();
}

} // namespace

namespace {

// About the size of the sheet's XML, to reserve its buffer once.
qsizetype sheetSizeHint(const SheetData &sheet, size_t from)
{
    qsizetype cells = 0, raw = 0;
    for (size_t i = from; i < sheet.rows.size(); ++i) {
        const Row &row = sheet.rows[i];
        cells += qsizetype(row.cells.size());
        if (row.isRaw())
            raw += qsizetype(row.rawEnd - sheet.rawCells[row.rawFirst].offset) + 64;
    }
    return 65536 + cells * 48 + raw;
}

} // namespace

namespace {

void writeParts(QByteArray &xml, const SheetData &sheet, std::vector<Row> *release, SheetXml *result);

SheetXml write(const SheetData &sheet, std::vector<Row> *release)
{
    SheetXml result;
    // Rows that may be kept compressed are not written: the buffer is taken once it is known
    // how much is left to write.
    const bool mayKeep = sheet.readFrom.restarts.size() >= 2;
    result.xml = takeBuffer(mayKeep ? 65536 : sheetSizeHint(sheet, 0));
    result.xml.resize(0);  // keeps the capacity
    writeParts(result.xml, sheet, release, &result);
    return result;
}

void writeParts(QByteArray &xml, const SheetData &sheet, std::vector<Row> *release, SheetXml *result)
{
    XmlOut out(xml);
    out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<").text(sheet.root.name);
    for (const auto &a : sheet.root.attrs)
        out.attr(a.first, a.second);
    out.raw(">");
    for (const XmlNode &child : sheet.root.children) {
        if (child.name == kSheetDataNode) {
            writeCells(out, sheet, release, result);
        } else if (child.name == kColumnsNode && child.children.isEmpty()) {
            writeColumns(out, sheet);
        } else if (child.name == kMergeNode && child.children.isEmpty()) {
            if (sheet.merges.isEmpty())
                continue;
            out.raw("<mergeCells count=\"").number(qint64(sheet.merges.size())).raw("\">");
            for (const auto &m : sheet.merges)
                out.raw("<mergeCell ref=\"").raw(m.toString().toLatin1()).raw("\"/>");
            out.raw("</mergeCells>");
        } else if (child.name == kDimensionNode && child.attrs.isEmpty()) {
            out.raw("<dimension ref=\"").raw(dimensionOf(sheet).toLatin1()).raw("\"/>");
        } else {
            out.node(child);
        }
    }
    out.raw("</").text(sheet.root.name).raw(">");
}

} // namespace

SheetXml writeSheet(const SheetData &sheet)
{
    SheetXml xml = write(sheet, nullptr);
    xml.note = sheet.note;
    return xml;
}

SheetXml writeSheet(SheetData &&sheet)
{
    SheetXml xml = write(sheet, &sheet.rows);
    xml.note = std::move(sheet.note);
    return xml;
}

} // namespace platform::xlsx
