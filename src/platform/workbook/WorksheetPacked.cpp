// Rows a caller does not need left compressed as the part holds them: a day's run over a year of
// rows reads the sheet's head and its last rows, not the 35 MB between.
#include <cstring>

#include "platform/workbook/WorkbookData.h"
#include "platform/workbook/WorksheetInternal.h"

namespace platform::xlsx {

namespace {

// The restarts i < j with the rows between them all within `wanted`, as far apart as they go.
bool packBounds(const std::vector<RestartPoint> &r, std::pair<int, int> wanted, size_t *i, size_t *j)
{
    size_t a = 0;
    while (a < r.size() && !(r[a].row && qint64(r[a].row) >= wanted.first))
        ++a;
    for (size_t b = r.size(); b-- > a + 1;) {
        if (r[b].row && qint64(r[b].row) - 1 <= wanted.second) {
            *i = a;
            *j = b;
            return true;
        }
    }
    return false;
}

// The columns of the part's dimension ("A1:DN8790"); false when it has none.
bool dimensionColumns(const QByteArray &head, int *first, int *last)
{
    constexpr char kDimension[] = "<dimension ref=\"";
    const qsizetype at = head.indexOf(kDimension);
    if (at < 0)
        return false;
    const qsizetype from = at + qsizetype(sizeof(kDimension) - 1);
    const qsizetype to = head.indexOf('"', from);
    if (to < 0)
        return false;
    const auto range = CellRange::parse(QString::fromLatin1(head.mid(from, to - from)));
    if (!range)
        return false;
    *first = range->col1;
    *last = range->col2;
    return true;
}

// The rows around a stretch left compressed are those the record gives for its edges: the last
// row before it comes before its first, which starts it, and the row after it starts where the
// stretch ends. `bytes` holds the XML up to restart i and from restart j on.
bool edgesAgree(const DeflatedPart &part, size_t i, size_t j, const QByteArray &bytes)
{
    const quint32 first = part.restarts[i].row, after = part.restarts[j].row;
    const qsizetype head = part.restarts[i].plain;
    const qsizetype lastBefore = QByteArrayView(bytes).first(head).lastIndexOf(QByteArrayView("<row r=\""));
    const char *end = bytes.constData() + bytes.size();
    return first && after > first && rowAt(bytes.constData() + head, end) == after
        && (lastBefore < 0 || rowAt(bytes.constData() + lastBefore, end) < first) && rowAtRestart(part, i) == first;
}

} // namespace

Status readStored(BookData &book, DeflatedPart &&part, std::pair<int, int> mayPack, SheetData &sheet)
{
    size_t i = 0, j = 0;
    QByteArray bytes;
    if (mayPack.first >= 1 && mayPack.second >= mayPack.first && packBounds(part.restarts, mayPack, &i, &j)) {
        // The bytes left compressed go into the saved book as they are: the record's checksums
        // of them were checked when it was read.
        if (!inflateAround(part, i, j, &bytes)) {
            giveBuffer(std::move(bytes));
            return makeError(1, QStringLiteral("sheet part unreadable"));
        }
        if (!edgesAgree(part, i, j, bytes)) {
            // The record does not tell the rows as they are: not believed, the sheet is read whole.
            giveBuffer(std::move(bytes));
            part.restarts.clear();
            part.note.clear();
            return readStored(book, std::move(part), {0, 0}, sheet);
        }
        const QByteArray head = bytes.left(part.restarts.front().plain);
        Status status = parseSheet(book, bytes, sheet);
        if (!status)
            return status;
        auto &p = sheet.packed;
        p.first = int(part.restarts[i].row);
        p.last = int(part.restarts[j].row) - 1;
        p.part = part.data;
        p.restarts.assign(part.restarts.begin() + qsizetype(i), part.restarts.begin() + qsizetype(j) + 1);
        p.head = head;
        sheet.readFrom = std::move(part);
        // Without the columns they span, the saved sheet's extent would be wrong: read them.
        if (!dimensionColumns(head, &p.firstCol, &p.lastCol) && !unpackRows(book, sheet))
            return makeError(1, QStringLiteral("sheet part unreadable"));
        return {};
    }
    if (!inflatePart(part, &bytes)) {
        giveBuffer(std::move(bytes));
        return makeError(1, QStringLiteral("sheet part unreadable"));
    }
    Status status = parseSheet(book, bytes, sheet);
    if (status && !part.restarts.empty() && !sheet.source.isEmpty())
        sheet.readFrom = std::move(part);
    return status;
}

bool unpackRows(BookData &book, SheetData &sheet)
{
    auto &p = sheet.packed;
    if (!p.first)
        return true;
    QByteArray xml = p.head;
    QByteArray rows;
    if (!inflateBetween(p.part, p.restarts, 0, p.restarts.size() - 1, &rows))
        return false;
    xml += rows;
    rows = QByteArray();
    xml += "</sheetData></";
    xml += sheet.root.name.toUtf8();
    xml += '>';
    SheetData piece;
    if (!parseSheet(book, xml, piece))
        return false;
    // Their raw cells point into the sheet's source after what it holds.
    const quint32 shift = quint32(sheet.source.size());
    const quint32 rawShift = quint32(sheet.rawCells.size());
    sheet.source.append(piece.source);
    sheet.rawCells.reserve(sheet.rawCells.size() + piece.rawCells.size());
    for (RawCell c : piece.rawCells) {
        c.offset += shift;
        sheet.rawCells.push_back(c);
    }
    if (sheet.rows.size() < size_t(p.last))
        sheet.rows.resize(size_t(p.last));
    for (int r = p.first; r <= p.last && size_t(r) <= piece.rows.size(); ++r) {
        Row &row = piece.rows[size_t(r - 1)];
        if (row.isRaw()) {
            row.rawFirst += rawShift;
            row.rawEnd += shift;
        }
        sheet.rows[size_t(r - 1)] = std::move(row);
    }
    p = {};
    // The source is no longer the part as read: there is nothing to compare rows with.
    sheet.readFrom.restarts.clear();
    return true;
}

} // namespace platform::xlsx
