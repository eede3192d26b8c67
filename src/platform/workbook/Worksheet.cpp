#include "platform/workbook/Workbook.h"

#include <QBuffer>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <limits>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/workbook/WorkbookData.h"

namespace platform {

using xlsx::Cell;
using xlsx::Row;
using xlsx::SheetData;
using xlsx::RefEnd;
using xlsx::rewriteFormulaRefs;
using xlsx::XmlNode;
using Kind = CellValue::Kind;

// ---------------------------------------------------------------- typed input

CellValue CellValue::fromInput(const QString &typed)
{
    if (typed.isEmpty())
        return {};
    if (typed.startsWith(u'\''))
        return plainText(typed.mid(1));
    if (typed.size() > 1 && typed.startsWith(u'='))
        return formula(typed.mid(1));
    static const QRegularExpression numeric(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (numeric.match(typed).hasMatch()) {
        bool ok = false;
        const double v = typed.trimmed().toDouble(&ok);
        if (ok && std::isfinite(v))
            return number_(v);
    }
    return plainText(typed);
}

CellValue CellValue::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {Kind::Boolean, v.toBool() ? 1.0 : 0.0, QString()};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return number_(v.toDouble());
    default:
        return fromInput(v.toString());
    }
}

QString CellValue::toInput() const
{
    switch (kind) {
    case Kind::Empty: return QString();
    case Kind::Number: return QString::number(number, 'g', QLocale::FloatingPointShortest);
    case Kind::Formula: return QLatin1Char('=') + text;
    case Kind::Boolean: return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Error: return text;
    case Kind::Text: {
        const CellValue again = fromInput(text);
        return again == *this ? text : QLatin1Char('\'') + text;
    }
    }
    return QString();
}

QVariant CellValue::toVariant() const
{
    switch (kind) {
    case Kind::Empty: return QVariant();
    case Kind::Number: return number;
    case Kind::Boolean: return number != 0;
    case Kind::Formula: return QString(QLatin1Char('=') + text);
    case Kind::Text:
    case Kind::Error: return text;
    }
    return QVariant();
}

namespace xlsx {

// ---------------------------------------------------------------- sheet model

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
        if (custom && !s.isEmpty())
            return s.toUInt();
    }
    return -1;
}

namespace {

const QString kColumnsNode = QStringLiteral("cols");
const QString kSheetDataNode = QStringLiteral("sheetData");
const QString kMergeNode = QStringLiteral("mergeCells");
const QString kDimensionNode = QStringLiteral("dimension");

// Column and row of "DN30"; false when it is not a cell address.
bool parseAddress(QStringView ref, int *row, int *col)
{
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    *col = columnNumber(ref.left(i));
    bool ok = false;
    *row = ref.mid(i).toInt(&ok);
    return *col > 0 && ok && *row >= 1 && *row <= kMaxSheetRows;
}

} // namespace

// Plain text of an <si> or <is>: its <t>, or the <t> of its runs; phonetic runs are not text.
QString readRichText(QXmlStreamReader &reader)
{
    QString out;
    int depth = 1;
    bool inPhonetic = false;
    while (!reader.atEnd() && depth > 0) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (reader.name() == QLatin1String("rPh"))
                inPhonetic = true;
            else if (reader.name() == QLatin1String("t") && !inPhonetic) {
                out += reader.readElementText();  // consumes its end tag
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (reader.name() == QLatin1String("rPh"))
                inPhonetic = false;
        }
    }
    return out;
}

namespace {

QString unescapeControls(QString text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression esc(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = esc.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(m.captured(1).toUShort(nullptr, 16));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString shiftFormula(const QString &formula, int dr, int dc)
{
    if (dr == 0 && dc == 0)
        return formula;
    return rewriteFormulaRefs(formula, [dr, dc](RefEnd &a, RefEnd *b) {
        for (RefEnd *e : {&a, b}) {
            if (!e)
                continue;
            if (!e->rowAbsolute)
                e->row += dr;
            if (!e->colAbsolute)
                e->col += dc;
            if (e->row < 1 || e->row > kMaxSheetRows || e->col < 1 || e->col > kMaxSheetColumns)
                return false;
        }
        return true;
    });
}

// Text or attribute value as the writer escapes it.
void appendEscaped(QByteArray &out, QStringView s)
{
    bool plain = true;
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u >= 0x80 || u < 0x20 || u == u'&' || u == u'<' || u == u'>' || u == u'"') {
            plain = false;
            break;
        }
    }
    if (plain) {
        for (const QChar ch : s)
            out.append(char(ch.unicode()));
        return;
    }
    QString escaped;
    escaped.reserve(s.size() + 8);
    for (const QChar ch : xlsx::escapeControls(s.toString())) {
        switch (ch.unicode()) {
        case u'&': escaped += QLatin1String("&amp;"); break;
        case u'<': escaped += QLatin1String("&lt;"); break;
        case u'>': escaped += QLatin1String("&gt;"); break;
        case u'"': escaped += QLatin1String("&quot;"); break;
        case u'\r': escaped += QLatin1String("&#13;"); break;
        case u'\n': escaped += QLatin1String("&#10;"); break;
        case u'\t': escaped += QLatin1String("&#9;"); break;
        default: escaped += ch;
        }
    }
    out.append(escaped.toUtf8());
}

void appendNumber(QByteArray &out, qint64 v)
{
    char tmp[24];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    out.append(tmp, r.ptr - tmp);
}

void appendNumber(QByteArray &out, double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return appendNumber(out, qint64(v));
    char tmp[32];
    const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
    out.append(tmp, r.ptr - tmp);
}

struct SharedFormula {
    int row;
    int col;
    QString text;
};

Status parseRows(BookData &book, QXmlStreamReader &reader, SheetData &sheet)
{
    QHash<QString, SharedFormula> shared;
    int lastRow = 0;
    size_t widest = 0;  // journal rows are alike: reserve what the widest row so far held
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == kSheetDataNode)
            break;
        if (token != QXmlStreamReader::StartElement || reader.name() != QLatin1String("row"))
            continue;
        const auto rowAttrs = reader.attributes();
        int r = lastRow + 1;
        Attrs keep;
        for (const auto &a : rowAttrs) {
            if (a.qualifiedName() == QLatin1String("r"))
                r = a.value().toInt();
            else if (a.qualifiedName() != QLatin1String("spans"))
                keep.append({a.qualifiedName().toString(), a.value().toString()});
        }
        if (r <= lastRow || r > kMaxSheetRows)
            return makeError(1, QStringLiteral("row %1 out of order").arg(r));
        lastRow = r;
        Row &row = sheet.row(r);
        row.attrs = std::move(keep);
        row.cells.reserve(widest);
        int lastCol = 0;
        while (!reader.atEnd()) {
            const auto t = reader.readNext();
            if (t == QXmlStreamReader::EndElement && reader.name() == QLatin1String("row"))
                break;
            if (t != QXmlStreamReader::StartElement || reader.name() != QLatin1String("c"))
                continue;
            Cell cell;
            int col = lastCol + 1;
            QStringView type;
            const auto attrs = reader.attributes();
            for (const auto &a : attrs) {
                const auto n = a.qualifiedName();
                if (n == QLatin1String("r")) {
                    int rr = 0;
                    if (!parseAddress(a.value(), &rr, &col) || rr != r)
                        return makeError(1, QStringLiteral("bad cell address %1").arg(a.value()));
                } else if (n == QLatin1String("s")) {
                    cell.style = a.value().toUInt();
                } else if (n == QLatin1String("t")) {
                    type = a.value();
                }
            }
            if (col <= lastCol)
                return makeError(1, QStringLiteral("cell out of order in row %1").arg(r));
            lastCol = col;
            cell.col = quint16(col);
            const QString typeText = type.toString();
            QString value;
            bool hasValue = false;
            double number = 0;
            bool numberOk = false;
            QString inlineText;
            bool hasInline = false;
            QString formula;
            bool hasFormula = false;
            while (!reader.atEnd()) {
                const auto ct = reader.readNext();
                if (ct == QXmlStreamReader::EndElement && reader.name() == QLatin1String("c"))
                    break;
                if (ct != QXmlStreamReader::StartElement)
                    continue;
                if (reader.name() == QLatin1String("v")) {
                    hasValue = true;
                    if (type.isEmpty() || type == QLatin1String("n")) {
                        // A million numbers: read straight from the reader's text, no string made.
                        int chunks = 0;
                        while (!reader.atEnd()) {
                            const auto vt = reader.readNext();
                            if (vt == QXmlStreamReader::Characters) {
                                if (chunks++ == 0)
                                    number = reader.text().toDouble(&numberOk);
                                else
                                    numberOk = false;  // split text: not a plain number
                            } else if (vt == QXmlStreamReader::EndElement) {
                                break;
                            }
                        }
                        hasValue = chunks > 0;
                    } else {
                        value = reader.readElementText();
                    }
                } else if (reader.name() == QLatin1String("is")) {
                    inlineText = readRichText(reader);
                    hasInline = true;
                } else if (reader.name() == QLatin1String("f")) {
                    const auto fa = reader.attributes();
                    const QString ft = fa.value(QLatin1String("t")).toString();
                    const QString si = fa.value(QLatin1String("si")).toString();
                    formula = reader.readElementText();
                    hasFormula = true;
                    if (ft == QLatin1String("shared")) {
                        if (!formula.isEmpty())
                            shared.insert(si, {r, col, formula});
                        else if (const auto it = shared.constFind(si); it != shared.constEnd())
                            formula = shiftFormula(it->text, r - it->row, col - it->col);
                    }
                } else {
                    reader.skipCurrentElement();
                }
            }
            if (hasFormula && !formula.isEmpty()) {
                cell.kind = Kind::Formula;
                // Control characters are written escaped in formulas as in text.
                cell.text = unescapeControls(formula);
            } else if (typeText == QLatin1String("s")) {
                if (hasValue) {
                    const int index = value.toInt();
                    const QStringList &sst = book.sharedStrings();
                    if (index < 0 || index >= sst.size())
                        return makeError(1, QStringLiteral("shared string %1 missing").arg(index));
                    cell.kind = Kind::Text;
                    cell.sst = index;
                    cell.text = sst.at(index);
                }
            } else if (typeText == QLatin1String("inlineStr")) {
                if (hasInline) {
                    cell.kind = Kind::Text;
                    cell.text = unescapeControls(inlineText);
                }
            } else if (typeText == QLatin1String("str") || typeText == QLatin1String("d")) {
                if (hasValue) {
                    cell.kind = Kind::Text;
                    cell.text = unescapeControls(value);
                }
            } else if (typeText == QLatin1String("b")) {
                if (hasValue) {
                    cell.kind = Kind::Boolean;
                    cell.number = value.trimmed() == QLatin1String("1") ? 1 : 0;
                }
            } else if (typeText == QLatin1String("e")) {
                if (hasValue) {
                    cell.kind = Kind::Error;
                    cell.text = value;
                }
            } else if (hasValue) {
                if (!numberOk)
                    return makeError(1, QStringLiteral("bad number in row %1").arg(r));
                cell.number = number;
                cell.kind = Kind::Number;
            }
            row.cells.push_back(std::move(cell));
        }
        widest = std::max(widest, row.cells.size());
    }
    return {};
}

void parseColumns(QXmlStreamReader &reader, SheetData &sheet)
{
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == kColumnsNode)
            break;
        if (token != QXmlStreamReader::StartElement || reader.name() != QLatin1String("col"))
            continue;
        const auto attrs = reader.attributes();
        const int min = attrs.value(QLatin1String("min")).toInt();
        const int max = std::min(attrs.value(QLatin1String("max")).toInt(), kMaxSheetColumns);
        Attrs keep;
        for (const auto &a : attrs)
            if (a.qualifiedName() != QLatin1String("min") && a.qualifiedName() != QLatin1String("max"))
                keep.append({a.qualifiedName().toString(), a.value().toString()});
        if (min < 1 || max < min)
            continue;
        if (size_t(max) > sheet.columns.size())
            sheet.columns.resize(size_t(max));
        for (int c = min; c <= max; ++c)
            sheet.columns[size_t(c - 1)] = keep;
        reader.skipCurrentElement();
    }
}

void parseMerges(QXmlStreamReader &reader, SheetData &sheet)
{
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == kMergeNode)
            break;
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("mergeCell")) {
            if (const auto r = CellRange::parse(reader.attributes().value(QLatin1String("ref"))))
                sheet.merges.append(*r);
            reader.skipCurrentElement();
        }
    }
}

XmlNode placeholder(const QString &name)
{
    XmlNode n;
    n.name = name;
    return n;
}

} // namespace

namespace {

// The rows of a sheet as our own writer and the spreadsheet write them, scanned straight from
// the bytes: a year of hours is a million cells and Qt's reader takes seconds for them. Anything
// outside that plain form (comments, CDATA, rich text, unknown entities) makes the scan give up
// and the sheet is read by QXmlStreamReader instead.
class RowScanner {
public:
    RowScanner(BookData *book, const QStringList *sst, const char *base, const char *p, const char *end)
        : m_book(book), m_sst(sst), m_base(base), m_p(p), m_end(end)
    {
    }

    // True when the rows up to and including </sheetData> were read; *after points past it.
    bool scan(SheetData &sheet, const char **after)
    {
        int lastRow = 0;
        size_t widest = 0;
        for (;;) {
            skipSpace();
            if (startsWith("</sheetData>")) {
                *after = m_p + 12;
                return true;
            }
            if (!startsWith("<row") || !isNameEnd(4))
                return false;
            m_p += 4;
            int r = lastRow + 1;
            Attrs keep;
            bool selfClosed = false;
            const bool read = attributes(&selfClosed, [&](QByteArrayView name, QByteArrayView value) {
                if (name == "r")
                    return toInt(value, &r);
                if (name == "spans")
                    return true;
                QString v;
                if (!unescape(value, &v))
                    return false;
                keep.append({QString::fromLatin1(name), v});
                return true;
            });
            if (!read || r <= lastRow || r > kMaxSheetRows)
                return false;
            lastRow = r;
            Row &row = sheet.row(r);
            row.attrs = std::move(keep);
            if (selfClosed || rawRow(row, r, sheet))
                continue;
            row.cells.reserve(widest);
            if (!cells(row, r))
                return false;
            widest = std::max(widest, row.cells.size());
        }
    }

    // One cell from its "<c"; false when it is not in the plain form.
    bool cell(int r, int *lastCol, Cell &cell)
    {
        if (!startsWith("<c") || !isNameEnd(2))
            return false;
        m_p += 2;
        {
            int col = *lastCol + 1;
            QByteArrayView type;
            bool selfClosed = false;
            const bool read = attributes(&selfClosed, [&](QByteArrayView name, QByteArrayView value) {
                if (name == "r")
                    return address(value, r, &col);
                if (name == "s") {
                    int s = 0;
                    if (!toInt(value, &s))
                        return false;
                    cell.style = quint32(s);
                } else if (name == "t") {
                    type = value;
                }
                return true;
            });
            if (!read || col <= *lastCol)
                return false;
            *lastCol = col;
            cell.col = quint16(col);
            QByteArrayView value;
            bool hasValue = false;
            QString inlineText;
            bool hasInline = false;
            QString formula;
            bool hasFormula = false;
            while (!selfClosed) {
                skipSpace();
                if (startsWith("</c>")) {
                    m_p += 4;
                    break;
                }
                if (startsWith("<v") && isNameEnd(2)) {
                    m_p += 2;
                    if (!simpleElement("</v>", &value, [](QByteArrayView, QByteArrayView) { return false; }))
                        return false;
                    hasValue = true;
                } else if (startsWith("<f") && isNameEnd(2)) {
                    m_p += 2;
                    QByteArrayView ft, si, text;
                    if (!simpleElement("</f>", &text, [&](QByteArrayView n, QByteArrayView v) {
                            if (n == "t")
                                ft = v;
                            else if (n == "si")
                                si = v;
                            return true;
                        }))
                        return false;
                    if (!unescape(text, &formula))
                        return false;
                    hasFormula = true;
                    if (ft == "shared") {
                        const QString key = QString::fromLatin1(si);
                        if (!formula.isEmpty())
                            m_shared.insert(key, {r, col, formula});
                        else if (const auto it = m_shared.constFind(key); it != m_shared.constEnd())
                            formula = shiftFormula(it->text, r - it->row, col - it->col);
                    }
                } else if (startsWith("<is>")) {
                    m_p += 4;
                    skipSpace();
                    if (!startsWith("<t") || !isNameEnd(2))
                        return false;
                    m_p += 2;
                    QByteArrayView text;
                    if (!simpleElement("</t>", &text, [](QByteArrayView, QByteArrayView) { return true; }) || !interned(text, &inlineText))
                        return false;
                    skipSpace();
                    if (!startsWith("</is>"))
                        return false;
                    m_p += 5;
                    hasInline = true;
                } else {
                    return false;
                }
            }
            if (hasFormula && !formula.isEmpty()) {
                cell.kind = Kind::Formula;
                // Control characters are written escaped in formulas as in text.
                cell.text = unescapeControls(formula);
            } else if (type == "s") {
                if (hasValue) {
                    int index = 0;
                    const QStringList &sst = sharedStrings();
                    if (!toInt(value, &index) || index >= sst.size())
                        return false;
                    cell.kind = Kind::Text;
                    cell.sst = index;
                    cell.text = sst.at(index);
                }
            } else if (type == "inlineStr") {
                if (hasInline) {
                    cell.kind = Kind::Text;
                    cell.text = unescapeControls(inlineText);
                }
            } else if (type == "str" || type == "d" || type == "b" || type == "e") {
                if (hasValue) {
                    QString text;
                    if (!unescape(value, &text))
                        return false;
                    if (type == "b") {
                        cell.kind = Kind::Boolean;
                        cell.number = text.trimmed() == QLatin1String("1") ? 1 : 0;
                    } else if (type == "e") {
                        cell.kind = Kind::Error;
                        cell.text = text;
                    } else {
                        cell.kind = Kind::Text;
                        cell.text = unescapeControls(text);
                    }
                }
            } else if (type.isEmpty() || type == "n") {
                if (hasValue && !value.isEmpty()) {
                    double v = 0;
                    const auto res = std::from_chars(value.data(), value.data() + value.size(), v);
                    if (res.ec != std::errc() || res.ptr != value.data() + value.size() || !std::isfinite(v))
                        return false;
                    cell.kind = Kind::Number;
                    cell.number = v;
                }
            }
        }
        return true;
    }

private:
    const QStringList &sharedStrings()
    {
        if (!m_sst)
            m_sst = &m_book->sharedStrings();
        return *m_sst;
    }

    bool cells(Row &row, int r)
    {
        int lastCol = 0;
        for (;;) {
            skipSpace();
            if (startsWith("</row>")) {
                m_p += 6;
                return true;
            }
            Cell c;
            if (!cell(r, &lastCol, c))
                return false;
            row.cells.push_back(std::move(c));
        }
    }

    // The cells of a row when each is exactly as writeCells writes it, so that copying the bytes
    // gives what writing the parsed row would: kept raw. Otherwise nothing is taken.
    bool rawRow(Row &row, int r, SheetData &sheet)
    {
        const char *const start = m_p;
        const size_t first = sheet.rawCells.size();
        const auto refuse = [&] {
            m_p = start;
            sheet.rawCells.resize(first);
            return false;
        };
        char digits[16];
        const auto dn = std::to_chars(digits, digits + sizeof digits, r).ptr - digits;
        int lastCol = 0;
        for (;;) {
            if (startsWith("</row>")) {
                if (sheet.rawCells.size() == first)
                    return refuse();
                row.rawFirst = quint32(first);
                row.rawCount = quint32(sheet.rawCells.size() - first);
                row.rawEnd = quint32(m_p - m_base);
                m_p += 6;
                return true;
            }
            const char *const c = m_p;
            if (!take("<c r=\""))
                return refuse();
            int col = 0, n = 0;
            while (n < 3 && m_p < m_end && *m_p >= 'A' && *m_p <= 'Z') {
                col = col * 26 + (*m_p++ - 'A' + 1);
                ++n;
            }
            if (n == 0 || col <= lastCol || col > kMaxSheetColumns || m_end - m_p <= dn || std::memcmp(m_p, digits, size_t(dn)) != 0 ||
                m_p[dn] != '"')
                return refuse();
            m_p += dn + 1;
            quint32 style = 0;
            if (take(" s=\"")) {
                const char *d = m_p;
                while (m_p < m_end && *m_p >= '0' && *m_p <= '9' && m_p - d < 5)
                    style = style * 10 + quint32(*m_p++ - '0');
                if (m_p == d || *d == '0' || style > 0xFFFF || m_p >= m_end || *m_p != '"')
                    return refuse();
                ++m_p;
            }
            bool ok = false;
            if (take("/>"))
                ok = true;
            else if (take("><v>"))
                ok = rawText(Raw::Number, "</v></c>");
            else if (take("><f>"))
                ok = !startsWith("<") && rawText(Raw::Text, "</f></c>");
            else if (take(" t=\"b\"><v>"))
                ok = take("0</v></c>") || take("1</v></c>");
            else if (take(" t=\"e\"><v>"))
                ok = rawText(Raw::Text, "</v></c>");
            else if (take(" t=\"s\"><v>"))
                ok = rawText(Raw::Shared, "</v></c>");
            else if (take(" t=\"inlineStr\"><is><t>"))
                ok = rawText(Raw::Inline, "</t></is></c>");
            else if (take(" t=\"inlineStr\"><is><t xml:space=\"preserve\">"))
                ok = rawText(Raw::InlineKept, "</t></is></c>");
            if (!ok)
                return refuse();
            sheet.rawCells.push_back({quint32(c - m_base), quint16(col), quint16(style)});
            lastCol = col;
        }
    }

    enum class Raw { Number, Text, Shared, Inline, InlineKept };
    // The text up to `close` as writeCells writes such a value; m_p goes past `close`.
    bool rawText(Raw kind, const char *close)
    {
        const char *t = m_p;
        while (m_p < m_end && *m_p != '<')
            ++m_p;
        if (!startsWithText(close))
            return false;
        const QByteArrayView v(t, m_p - t);
        m_p += std::strlen(close);
        if (kind == Raw::Number)
            return plainNumber(v);
        if (kind == Raw::Shared) {
            int index = 0;
            return (v.size() == 1 || v[0] != '0') && toInt(v, &index) && index < sharedStrings().size();
        }
        const bool isInline = kind == Raw::Inline || kind == Raw::InlineKept;
        bool simple = true;
        for (const char ch : v) {
            const uchar u = uchar(ch);
            if (u < 0x20 || u >= 0x80 || ch == '&' || ch == '<' || ch == '>' || ch == '"') {
                simple = false;
                break;
            }
        }
        if (simple && !isInline)
            return true;
        if (simple) {
            const bool spaced = !v.isEmpty() && (v.front() == ' ' || v.back() == ' ');
            return v.indexOf("_x") < 0 && spaced == (kind == Raw::InlineKept);
        }
        QString text;
        if (!unescape(v, &text))
            return false;
        if (isInline) {
            const bool spaced = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
            if (text.contains(QLatin1String("_x")) || spaced != (kind == Raw::InlineKept))
                return false;
        }
        QByteArray again;
        appendEscaped(again, text);
        return again == v;
    }
    // A number as XmlOut writes it.
    static bool plainNumber(QByteArrayView v)
    {
        const qsizetype sign = !v.isEmpty() && v[0] == '-' ? 1 : 0;
        const qsizetype digits = v.size() - sign;
        bool allDigits = digits > 0;
        for (qsizetype i = sign; i < v.size() && allDigits; ++i)
            allDigits = v[i] >= '0' && v[i] <= '9';
        if (allDigits && digits <= 15)
            return v[sign] != '0' || (digits == 1 && !sign);
        double d = 0;
        const auto res = std::from_chars(v.data(), v.data() + v.size(), d);
        if (res.ec != std::errc() || res.ptr != v.data() + v.size() || !std::isfinite(d))
            return false;
        QByteArray again;
        appendNumber(again, d);
        return again == v;
    }

    // Literals are compared with their length known, so the compiler inlines the comparison.
    template <size_t N>
    bool startsWith(const char (&s)[N]) const
    {
        return size_t(m_end - m_p) >= N - 1 && std::memcmp(m_p, s, N - 1) == 0;
    }
    // Goes past the literal when it is next.
    template <size_t N>
    bool take(const char (&s)[N])
    {
        if (!startsWith(s))
            return false;
        m_p += N - 1;
        return true;
    }
    bool startsWithText(const char *s) const
    {
        const size_t n = std::strlen(s);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, s, n) == 0;
    }
    bool isNameEnd(int at) const
    {
        if (m_end - m_p <= at)
            return false;
        const char ch = m_p[at];
        return ch == ' ' || ch == '>' || ch == '/' || ch == '\t' || ch == '\n' || ch == '\r';
    }
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    // One attribute of the open tag: 1 read, 0 tag closed (">" or "/>"), -1 not understood.
    int attribute(QByteArrayView *name, QByteArrayView *value, bool *selfClosed)
    {
        skipSpace();
        if (m_p >= m_end)
            return -1;
        if (*m_p == '>') {
            ++m_p;
            return 0;
        }
        if (startsWith("/>")) {
            m_p += 2;
            *selfClosed = true;
            return 0;
        }
        const char *n = m_p;
        while (m_p < m_end && *m_p != '=' && *m_p != ' ' && *m_p != '>' && *m_p != '/' && *m_p != '<')
            ++m_p;
        if (m_p == n || m_p >= m_end || *m_p != '=')
            return -1;
        *name = QByteArrayView(n, m_p - n);
        ++m_p;
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return -1;
        const char quote = *m_p++;
        const char *v = m_p;
        while (m_p < m_end && *m_p != quote) {
            // Whitespace in values is normalised by a real parser, "<" is an error: leave both to it.
            if (*m_p == '<' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')
                return -1;
            ++m_p;
        }
        if (m_p >= m_end)
            return -1;
        *value = QByteArrayView(v, m_p - v);
        ++m_p;
        return 1;
    }
    // The attributes of the open tag up to its end; false when one is not understood or refused.
    template <typename AttrFn>
    bool attributes(bool *selfClosed, AttrFn onAttr)
    {
        for (;;) {
            QByteArrayView name, value;
            const int t = attribute(&name, &value, selfClosed);
            if (t <= 0)
                return t == 0;
            if (!onAttr(name, value))
                return false;
        }
    }
    // The rest of an element whose content is plain text: attributes, ">" text "</x>", or "/>".
    template <typename AttrFn>
    bool simpleElement(const char *close, QByteArrayView *text, AttrFn onAttr)
    {
        bool selfClosed = false;
        if (!attributes(&selfClosed, onAttr))
            return false;
        *text = QByteArrayView();
        if (selfClosed)
            return true;
        const char *t = m_p;
        while (m_p < m_end && *m_p != '<')
            ++m_p;
        if (!startsWithText(close))
            return false;
        *text = QByteArrayView(t, m_p - t);
        m_p += std::strlen(close);
        return true;
    }
    static bool toInt(QByteArrayView v, int *out)
    {
        if (v.isEmpty() || v.size() > 9)
            return false;
        int n = 0;
        for (const char ch : v) {
            if (ch < '0' || ch > '9')
                return false;
            n = n * 10 + (ch - '0');
        }
        *out = n;
        return true;
    }
    static bool address(QByteArrayView v, int row, int *col)
    {
        qsizetype i = 0;
        int c = 0;
        while (i < v.size() && v[i] >= 'A' && v[i] <= 'Z' && i < 3)
            c = c * 26 + (v[i++] - 'A' + 1);
        int r = 0;
        if (i == 0 || c > kMaxSheetColumns || !toInt(v.sliced(i), &r) || r != row)
            return false;
        *col = c;
        return true;
    }
    // Short texts repeat down a journal ("----", "--.-%", durations): one string each, shared by
    // every cell that holds it, instead of an allocation per cell.
    bool interned(QByteArrayView v, QString *out)
    {
        if (v.size() > 24 || !m_book)
            return unescape(v, out);
        if (!m_texts)
            m_texts = std::make_unique<std::array<std::pair<QByteArray, QString>, 256>>();
        const size_t slot = qHash(v) % m_texts->size();
        auto &entry = (*m_texts)[slot];
        if (entry.first.size() == v.size() && QByteArrayView(entry.first) == v && !entry.first.isNull()) {
            *out = entry.second;
            return true;
        }
        if (!unescape(v, out))
            return false;
        entry = {v.toByteArray(), *out};
        return true;
    }
    // Text with the five entities and character references; false on anything else.
    static bool unescape(QByteArrayView v, QString *out)
    {
        if (v.indexOf('&') < 0 && v.indexOf('\r') < 0) {
            *out = QString::fromUtf8(v);
            return true;
        }
        if (v.indexOf('\r') >= 0)
            return false;
        QByteArray plain;
        plain.reserve(v.size());
        for (qsizetype i = 0; i < v.size(); ++i) {
            if (v[i] != '&') {
                plain.append(v[i]);
                continue;
            }
            const qsizetype semi = v.indexOf(';', i);
            if (semi < 0)
                return false;
            const QByteArrayView e = v.sliced(i + 1, semi - i - 1);
            if (e == "amp")
                plain.append('&');
            else if (e == "lt")
                plain.append('<');
            else if (e == "gt")
                plain.append('>');
            else if (e == "quot")
                plain.append('"');
            else if (e == "apos")
                plain.append('\'');
            else if (e.startsWith('#')) {
                bool ok = false;
                const uint code = e.startsWith("#x") ? e.sliced(2).toByteArray().toUInt(&ok, 16) : e.sliced(1).toByteArray().toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return false;
                const char32_t c32 = char32_t(code);
                plain.append(QString::fromUcs4(&c32, 1).toUtf8());
            } else {
                return false;
            }
            i = semi;
        }
        *out = QString::fromUtf8(plain);
        return true;
    }

    BookData *m_book;
    const QStringList *m_sst;
    const char *m_base;
    const char *m_p;
    const char *m_end;
    QHash<QString, SharedFormula> m_shared;
    std::unique_ptr<std::array<std::pair<QByteArray, QString>, 256>> m_texts;
};

// Reads the rows with the scanner; on success *rest is the part with an empty sheetData.
bool scanRows(BookData &book, const QByteArray &data, SheetData &sheet, QByteArray *rest)
{
    // Raw cells hold 32-bit offsets into the part.
    if (data.size() > qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    const qsizetype open = data.indexOf("<sheetData");
    // Markup before the rows that could hide or fake the tag: leave it all to the real parser.
    if (open < 0 || data.left(open).contains("<!"))
        return false;
    const char *p = data.constData() + open + 10;
    const char *end = data.constData() + data.size();
    if (p < end && *p == '>') {
        sheet.rawCells.reserve(size_t(data.size() / 40));  // one cell takes 40-50 bytes
        RowScanner scanner(&book, nullptr, data.constData(), p + 1, end);
        const char *after = nullptr;
        if (!scanner.scan(sheet, &after))
            return false;
        if (!sheet.rawCells.empty()) {
            sheet.source = data;
            sheet.sst = book.sharedStrings();
        }
        *rest = data.left(open) + "<sheetData/>";
        rest->append(after, end - after);
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- raw rows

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
    const auto &map = styleMaps[row.styleMap];
    return s < map.size() && map[s] != kSameStyle ? map[s] : s;
}

quint32 SheetData::rawEndOf(const Row &row, quint32 k) const
{
    return k + 1 < row.rawFirst + row.rawCount ? rawCells[k + 1].offset : row.rawEnd;
}

bool SheetData::rawEmpty(const Row &row, quint32 k) const
{
    return source.at(rawEndOf(row, k) - 2) == '/';
}

Cell SheetData::rawCell(const Row &row, int r, quint32 k) const
{
    const char *base = source.constData();
    RowScanner scanner(nullptr, &sst, base, base + rawCells[k].offset, base + rawEndOf(row, k));
    Cell cell;
    int lastCol = 0;
    // The bytes were checked when read: they are a plain cell.
    (void)scanner.cell(r, &lastCol, cell);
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

Status parseSheet(BookData &book, const QByteArray &data, SheetData &sheet)
{
    QByteArray rest;
    if (!scanRows(book, data, sheet, &rest)) {
        sheet = SheetData();
        rest = data;
    }
    QXmlStreamReader reader(rest);
    reader.setNamespaceProcessing(false);
    bool rootSeen = false;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && !rootSeen) {
            rootSeen = true;
            sheet.root.name = reader.qualifiedName().toString();
            for (const auto &a : reader.attributes())
                sheet.root.attrs.append({a.qualifiedName().toString(), a.value().toString()});
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.qualifiedName().toString();
            if (name == kSheetDataNode) {
                if (Status s = parseRows(book, reader, sheet); !s)
                    return s;
                sheet.root.children.append(placeholder(name));
            } else if (name == kColumnsNode) {
                parseColumns(reader, sheet);
                sheet.root.children.append(placeholder(name));
            } else if (name == kMergeNode) {
                parseMerges(reader, sheet);
                sheet.root.children.append(placeholder(name));
            } else if (name == kDimensionNode) {
                reader.skipCurrentElement();
                sheet.root.children.append(placeholder(name));
            } else {
                sheet.root.children.append(readNode(reader));
            }
        }
    }
    if (reader.hasError())
        return makeError(1, reader.errorString());
    // The root and the elements kept beside the rows go out as written: their names must stand in
    // declared namespaces for another reader.
    if (QString why; !wellFormedPart(rest, QStringLiteral("worksheet"), spreadsheetNamespaces(), &why))
        return makeError(1, why);
    // Row and column attributes are kept as written: their names must stand where they go back.
    const auto keptOk = [&](const Attrs &attrs) {
        return std::all_of(attrs.begin(), attrs.end(), [&](const auto &a) { return keptAttributeName(a.first, sheet.root.attrs); });
    };
    if (!std::all_of(sheet.rows.begin(), sheet.rows.end(), [&](const Row &row) { return keptOk(row.attrs); })
        || !std::all_of(sheet.columns.begin(), sheet.columns.end(), keptOk))
        return makeError(1, QStringLiteral("row or column attribute with an unusable name"));
    if (!rootSeen || sheet.root.indexOf(kSheetDataNode) < 0)
        return makeError(1, QStringLiteral("no sheetData (unsupported sheet kind or prefixed names)"));
    // Columns and merges may appear later: give them their place in the schema order now.
    if (sheet.root.indexOf(kColumnsNode) < 0)
        sheet.root.children.insert(sheet.root.indexOf(kSheetDataNode), placeholder(kColumnsNode));
    if (sheet.root.indexOf(kMergeNode) < 0) {
        static const QStringList before = {kSheetDataNode, QStringLiteral("sheetCalcPr"), QStringLiteral("sheetProtection"),
                                           QStringLiteral("protectedRanges"), QStringLiteral("scenarios"), QStringLiteral("autoFilter"),
                                           QStringLiteral("sortState"), QStringLiteral("dataConsolidate"), QStringLiteral("customSheetViews")};
        int at = 0;
        for (int i = 0; i < sheet.root.children.size(); ++i)
            if (before.contains(sheet.root.children[i].name))
                at = i + 1;
        sheet.root.children.insert(at, placeholder(kMergeNode));
    }
    return {};
}

// ---------------------------------------------------------------- writing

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
// buffer; the other elements go through QXmlStreamWriter.
class XmlOut {
public:
    explicit XmlOut(QByteArray &buf) : m_buf(buf) {}
    template <size_t N>
    XmlOut &raw(const char (&s)[N])
    {
        return raw(s, qsizetype(N - 1));
    }
    XmlOut &raw(const QByteArray &s) { return raw(s.constData(), s.size()); }
    // Straight into the reserved buffer: a year of rows is millions of pieces.
    XmlOut &raw(const char *s, qsizetype n)
    {
        const qsizetype at = m_buf.size();
        if (at + n > m_buf.capacity())
            m_buf.reserve(std::max<qsizetype>(2 * m_buf.capacity(), at + n));
        m_buf.resize(at + n);
        std::memcpy(m_buf.data() + at, s, size_t(n));
        return *this;
    }
    XmlOut &number(qint64 v)
    {
        appendNumber(m_buf, v);
        return *this;
    }
    XmlOut &number(double v)
    {
        appendNumber(m_buf, v);
        return *this;
    }
    // Text or attribute value, escaped.
    XmlOut &text(QStringView s)
    {
        appendEscaped(m_buf, s);
        return *this;
    }
    XmlOut &attr(const QString &name, QStringView value)
    {
        m_buf.append(' ');
        text(name);
        m_buf.append("=\"");
        text(value);
        m_buf.append('"');
        return *this;
    }
    // One element kept as read.
    XmlOut &node(const XmlNode &n)
    {
        QString s;
        QXmlStreamWriter w(&s);
        writeNode(w, n);
        m_buf.append(s.toUtf8());
        return *this;
    }

private:
    QByteArray &m_buf;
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

void writeCell(XmlOut &out, const Cell &cell, qint64 r)
{
    out.raw("<c r=\"").raw(letters(cell.col)).number(r).raw("\"");
    if (cell.style)
        out.raw(" s=\"").number(qint64(cell.style)).raw("\"");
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
void writeRawCells(XmlOut &out, const SheetData &sheet, const Row &row, qint64 r)
{
    const char *src = sheet.source.constData();
    const int rowDigits = digitCount(quint32(r));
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

void writeCells(XmlOut &out, const SheetData &sheet)
{
    out.raw("<sheetData>");
    for (size_t i = 0; i < sheet.rows.size(); ++i) {
        const Row &row = sheet.rows[i];
        if (row.empty())
            continue;
        const qint64 r = qint64(i + 1);
        out.raw("<row r=\"").number(r).raw("\"");
        for (const auto &a : row.attrs)
            out.attr(a.first, a.second);
        out.raw(">");
        if (row.isRaw()) {
            writeRawCells(out, sheet, row, r);
        } else {
            for (const Cell &cell : row.cells)
                writeCell(out, cell, r);
        }
        out.raw("</row>");
    }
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
    if (!minRow)
        return QStringLiteral("A1");
    return CellRange{minRow, minCol, maxRow, maxCol}.toString();
}

} // namespace

namespace {

// About the size of the sheet's XML, to reserve its buffer once.
qsizetype sheetSizeHint(const SheetData &sheet)
{
    qsizetype cells = 0, raw = 0;
    for (const Row &row : sheet.rows) {
        cells += qsizetype(row.cells.size());
        if (row.isRaw())
            raw += qsizetype(row.rawEnd - sheet.rawCells[row.rawFirst].offset) + 64;
    }
    return 65536 + cells * 48 + raw;
}

} // namespace

QByteArray writeSheet(const SheetData &sheet)
{
    QByteArray xml = takeBuffer(sheetSizeHint(sheet));
    xml.resize(0);  // keeps the capacity
    XmlOut out(xml);
    out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<").text(sheet.root.name);
    for (const auto &a : sheet.root.attrs)
        out.attr(a.first, a.second);
    out.raw(">");
    for (const XmlNode &child : sheet.root.children) {
        if (child.name == kSheetDataNode) {
            writeCells(out, sheet);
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
    return xml;
}

} // namespace xlsx

// ---------------------------------------------------------------- Worksheet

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
    const auto finished = m_book->finished.find(m_index);
    if (finished != m_book->finished.end()) {
        // Finished but not saved: read back from its own part, and still to be saved.
        ok = xlsx::inflatePart(finished->second.get(), &bytes);
        m_book->finished.erase(finished);
        data->modified = true;
    } else {
        // Inflated here in one piece rather than streamed through the zip reader.
        const QString part = m_book->sheetParts.value(m_index - 1);
        xlsx::DeflatedPart stored;
        if (m_book->readDeflated(part, &stored))
            ok = xlsx::inflatePart(stored, &bytes);
        else
            bytes = m_book->readEntry(part, &ok);
    }
    const bool modified = data->modified;
    Status status = ok ? xlsx::parseSheet(*m_book, bytes, *data)
                       : Status(makeError(1, QStringLiteral("sheet part missing: %1").arg(m_book->sheetParts.value(m_index - 1))));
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
    if (m_data || m_book->loading.count(m_index) || m_book->finished.count(m_index))
        return;
    xlsx::DeflatedPart part;
    if (!m_book->readDeflated(m_book->sheetParts.value(m_index - 1), &part))
        return;  // read when used
    (void)m_book->sharedStrings();  // loaded here: the worker only reads them
    xlsx::BookData *book = m_book;
    m_book->loading[m_index] = std::async(std::launch::async, [book, part = std::move(part)] {
        xlsx::BookData::Loaded loaded{std::make_unique<xlsx::SheetData>(), {}};
        QByteArray bytes;
        if (!xlsx::inflatePart(part, &bytes))
            loaded.status = makeError(1, QStringLiteral("sheet part unreadable"));
        else
            loaded.status = xlsx::parseSheet(*book, bytes, *loaded.data);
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
        return;
    }
    // A few sheets compress at once; the rest wait for the oldest so memory stays bounded.
    int running = 0;
    for (auto &[index, part] : m_book->finished)
        if (part.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            ++running;
    for (auto &[index, part] : m_book->finished) {
        if (running < 3)
            break;
        if (part.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            part.wait();
            --running;
        }
    }
    std::shared_ptr<const xlsx::SheetData> sheet(m_data.release());
    // The task lets go of the cells when done: the future keeps the task until the book is saved.
    m_book->finished[m_index] = std::async(std::launch::async, [sheet]() mutable {
                                    auto cells = std::move(sheet);
                                    QByteArray xml = xlsx::writeSheet(*cells);
                                    cells.reset();  // its buffer serves the next part meanwhile
                                    return xlsx::deflateXml(std::move(xml));
                                }).share();
}

xlsx::SheetData &Worksheet::data()
{
    if (!m_data)
        (void)load();
    return *m_data;
}

int Worksheet::lastUsedRow()
{
    auto &d = data();
    for (size_t i = d.rows.size(); i > 0; --i) {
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

} // namespace

CellValue Worksheet::cell(int row, int col)
{
    Cell scratch;
    const Cell *c = data().peek(row, col, &scratch);
    return c ? valueOf(*c) : CellValue();
}

void Worksheet::setCell(int row, int col, const CellValue &value)
{
    if (row < 1 || row > kMaxSheetRows || col < 1 || col > kMaxSheetColumns)
        return;
    auto &d = data();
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
    auto &d = data();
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

template <typename G, typename Conv>
void writeGrid(xlsx::SheetData &d, const CellRange &range, const G &grid, Conv conv)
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
                    const CellValue v = conv(grid.at(i, j));
                    Cell scratch;
                    const Cell *now = d.peek(r, c, &scratch);
                    if (now ? (v.kind == now->kind && v.number == now->number && v.text == now->text) : v.isEmpty())
                        continue;
                    if (now)
                        assign(*d.find(r, c), v);
                    else
                        assign(d.ensure(r, c, rowStyle >= 0 ? quint32(rowStyle) : columnStyles[size_t(j - 1)]), v);
                }
                continue;
            }
        }
        auto &cells = d.row(r).cells;
        // Cells that exist already (a column of flags down a year of rows) are changed where
        // they are: no second vector per row.
        if (!cells.empty()) {
            auto at = std::lower_bound(cells.begin(), cells.end(), range.col1, [](const Cell &x, int col) { return x.col < col; });
            bool inPlace = true;
            for (int j = 1; j <= cols && inPlace; ++j, ++at) {
                const int c = range.col1 + j - 1;
                if (at == cells.end() || at->col != c) {
                    inPlace = false;
                    break;
                }
                const CellValue v = conv(grid.at(i, j));
                if (v.kind != at->kind || v.number != at->number || v.text != at->text)
                    assign(*at, v);
            }
            if (inPlace)
                continue;
        }
        // New rows are most of a run: fill them in place rather than through a second vector.
        std::vector<Cell> merged;
        if (cells.empty())
            std::swap(merged, cells);
        merged.reserve(cells.size() + size_t(cols));
        auto it = cells.begin();
        while (it != cells.end() && it->col < range.col1)
            merged.push_back(std::move(*it++));
        for (int j = 1; j <= cols; ++j) {
            const int c = range.col1 + j - 1;
            const CellValue v = conv(grid.at(i, j));
            const bool existing = it != cells.end() && it->col == c;
            if (existing) {
                Cell cell = std::move(*it++);
                assign(cell, v);
                merged.push_back(std::move(cell));
            } else if (!v.isEmpty()) {
                Cell cell;
                cell.col = quint16(c);
                cell.style = rowStyle >= 0 ? quint32(rowStyle) : columnStyles[size_t(j - 1)];
                assign(cell, v);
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
    writeGrid(data(), range, values, [](const QVariant &v) { return CellValue::fromVariant(v); });
}

void Worksheet::setValues(const CellRange &range, const CellGrid &values)
{
    writeGrid(data(), range, values, [](const CellValue &v) { return v; });
}

int Worksheet::cellStyle(int row, int col)
{
    auto &d = data();
    Cell scratch;
    const Cell *c = d.peek(row, col, &scratch);
    return int(c ? c->style : d.newCellStyle(row, col));
}

QString Worksheet::numberFormat(int row, int col)
{
    return m_book->loadedStyles().numberFormat(quint32(cellStyle(row, col)));
}

namespace {

// Applies a style change to every cell of a bounded block, creating styled empty cells.
template <typename Fn>
void restyle(xlsx::SheetData &d, const CellRange &range, Fn change)
{
    if (!range.isValid())
        return;
    d.modified = true;
    const qint64 area = qint64(range.rowCount()) * range.columnCount();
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
            if (have >= want && (first + (want - 1))->col == range.col2) {
                for (auto it = first; it != first + want; ++it)
                    it->style = change(it->style, r, it->col);
                continue;
            }
        }
        for (int c = range.col1; c <= range.col2; ++c) {
            Cell *cell = d.find(r, c);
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
    restyle(data(), range, [&](quint32 s, int, int) { return styles.withAlignment(s, alignment); });
}

void Worksheet::merge(const CellRange &range)
{
    auto &d = data();
    if (!range.isValid() || (range.rowCount() == 1 && range.columnCount() == 1))
        return;
    d.merges.removeIf([&](const CellRange &m) { return m.intersects(range); });
    d.merges.append(range);
    d.modified = true;
}

void Worksheet::unmerge(const CellRange &range)
{
    auto &d = data();
    if (d.merges.removeIf([&](const CellRange &m) { return m.intersects(range); }) > 0)
        d.modified = true;
}

QList<CellRange> Worksheet::merges() { return data().merges; }

Status Worksheet::setColumnsHidden(const QString &columnList, bool hidden)
{
    const auto ranges = parseRangeList(columnList);
    const bool wholeColumns = ranges && std::all_of(ranges->begin(), ranges->end(), [](const CellRange &r) {
        return r.row1 == 1 && r.row2 == kMaxSheetRows && r.col2 < kMaxSheetColumns;
    });
    if (!wholeColumns)
        return makeError(4, QStringLiteral("bad column list: %1").arg(columnList));
    auto &d = data();
    for (const auto &r : *ranges) {
        if (size_t(r.col2) > d.columns.size())
            d.columns.resize(size_t(r.col2));
        for (int c = r.col1; c <= r.col2; ++c) {
            auto &attrs = d.columns[size_t(c - 1)];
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
    auto &d = data();
    if (col < 1 || size_t(col) > d.columns.size())
        return false;
    for (const auto &a : d.columns[size_t(col - 1)])
        if (a.first == QLatin1String("hidden"))
            return a.second == QLatin1String("1") || a.second == QLatin1String("true");
    return false;
}

void Worksheet::clearRowFill(int firstRow, int lastRow)
{
    auto &d = data();
    auto &styles = m_book->loadedStyles();
    d.modified = true;
    // Raw rows get a style map instead: one per map they had, filled for the styles they use.
    std::map<quint32, quint32> mapped;
    for (int r = std::max(firstRow, 1); r <= lastRow && size_t(r) <= d.rows.size(); ++r) {
        Row &row = d.rows[size_t(r - 1)];
        if (row.isRaw()) {
            auto [at, added] = mapped.try_emplace(row.styleMap, quint32(d.styleMaps.size()));
            if (added)
                d.styleMaps.emplace_back();
            auto &map = d.styleMaps[at->second];
            bool changed = false;
            for (quint32 k = row.rawFirst; k < row.rawFirst + row.rawCount; ++k) {
                const quint32 s = d.rawCells[k].style;
                if (s >= map.size())
                    map.resize(s + 1, SheetData::kSameStyle);
                const quint32 now = d.rawStyle(row, k);
                if (map[s] == SheetData::kSameStyle)
                    map[s] = styles.withFill(now, -1);
                changed = changed || map[s] != now;
            }
            // Rows without a fill (all but the latest run's, usually) keep being copied whole.
            if (changed)
                row.styleMap = at->second;
        }
        for (Cell &c : row.cells)
            c.style = styles.withFill(c.style, -1);
        for (auto &a : row.attrs)
            if (a.first == QLatin1String("s"))
                a.second = QString::number(styles.withFill(a.second.toUInt(), -1));
    }
}

void Worksheet::setFillColorIndex(const CellRange &range, int colorIndex)
{
    auto &styles = m_book->loadedStyles();
    restyle(data(), range, [&](quint32 s, int, int) { return styles.withFill(s, colorIndex); });
}

int Worksheet::fillColorIndex(int row, int col) { return m_book->loadedStyles().fillColorIndex(quint32(cellStyle(row, col))); }

void Worksheet::setBorder(const CellRange &range, BorderEdge edge, BorderLine line)
{
    using S = xlsx::Styles;
    auto &styles = m_book->loadedStyles();
    restyle(data(), range, [&](quint32 s, int r, int c) {
        int sides = 0;
        switch (edge) {
        case BorderEdge::Left: sides = c == range.col1 ? S::Left : 0; break;
        case BorderEdge::Right: sides = c == range.col2 ? S::Right : 0; break;
        case BorderEdge::Top: sides = r == range.row1 ? S::Top : 0; break;
        case BorderEdge::Bottom: sides = r == range.row2 ? S::Bottom : 0; break;
        case BorderEdge::InsideVertical: sides = (c > range.col1 ? S::Left : 0) | (c < range.col2 ? S::Right : 0); break;
        case BorderEdge::InsideHorizontal: sides = (r > range.row1 ? S::Top : 0) | (r < range.row2 ? S::Bottom : 0); break;
        }
        return styles.withBorder(s, sides, line);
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
    if (ra == 0 || ra == 2)
        return a->number < b->number ? -1 : (a->number > b->number ? 1 : 0);
    if (ra == 1)
        return a->text.compare(b->text, Qt::CaseInsensitive);
    return 0;
}

QString rebaseOwnRow(const QString &formula, int oldRow, int newRow)
{
    return rewriteFormulaRefs(formula, [oldRow, newRow](RefEnd &a, RefEnd *b) {
        for (RefEnd *e : {&a, b})
            if (e && !e->rowAbsolute && e->row == oldRow)
                e->row = newRow;
        return true;
    });
}

} // namespace

void Worksheet::sortRows(const CellRange &block, int key1Col, int key2Col)
{
    auto &d = data();
    if (!block.isValid() || block.row1 >= block.row2 || size_t(block.row1) > d.rows.size())
        return;
    const int lastRow = std::min<int>(block.row2, int(d.rows.size()));
    const int n = lastRow - block.row1 + 1;
    d.modified = true;
    // A journal's rows are in order but for the few new ones, often all of them: then nothing moves.
    {
        Cell scratch[4];
        const Cell *prev1 = d.peek(block.row1, key1Col, &scratch[0]), *prev2 = d.peek(block.row1, key2Col, &scratch[1]);
        bool inOrder = true;
        for (int r = block.row1 + 1; r <= lastRow && inOrder; ++r) {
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
        if (oldRow != newRow)
            for (Cell &c : part)
                if (c.kind == Kind::Formula)
                    c.text = rebaseOwnRow(c.text, oldRow, newRow);
        auto &cells = d.rows[size_t(newRow - 1)].cells;
        if (cells.empty()) {
            cells = std::move(part);
            continue;
        }
        auto at = std::lower_bound(cells.begin(), cells.end(), block.col1, [](const Cell &x, int col) { return x.col < col; });
        cells.insert(at, std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    d.modified = true;
}

void Worksheet::deleteRows(QList<int> rows)
{
    auto &d = data();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([](int r) { return r < 1 || r > kMaxSheetRows; });
    if (rows.isEmpty())
        return;
    d.materializeAll();
    const std::vector<int> gone(rows.begin(), rows.end());
    auto isGone = [&](int r) { return std::binary_search(gone.begin(), gone.end(), r); };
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
    for (Row &row : d.rows)
        for (Cell &c : row.cells)
            if (c.kind == Kind::Formula)
                c.text = rewriteFormulaRefs(c.text, mapper);
    QList<CellRange> merges;
    for (CellRange m : d.merges) {
        if (!mapRange(m.row1, m.row2))
            continue;
        if (m.rowCount() == 1 && m.columnCount() == 1)
            continue;
        merges.append(m);
    }
    d.merges = merges;
    d.modified = true;
}

} // namespace platform
