/*
 * Turns the XML of a worksheet into a SheetData. parseSheet first offers the bytes to the row
 * scanner; the XML reader then goes through what is left, or through everything if the scanner
 * declined. Rows, columns and merges go into fields of their own, with an empty node marking their
 * place among the root's children, and other elements are kept as whole nodes. The names that will
 * be written back are checked at the end, and a failure at any stage is returned as an error
 * status.
 */
#include "platform/workbook/WorksheetInternal.h"
#include "platform/workbook/XmlSchema.h"
#include "platform/workbook/XmlTree.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace platform::xlsx {

using Kind = CellValue::Kind;

// Plain text of an <si> or <is>: its <t>, or the <t> of its runs; phonetic runs are not text.
QString readRichText(QXmlStreamReader &reader)
{
    QString out;
    // Starts at 1 for the element the reader already stands on, so the loop ends at that element's
    // end tag. Two runs holding "ab" and "c" give "abc".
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
                // The loop will not see the end tag that readElementText passed, so the level is
                // taken back here; otherwise the loop would read on past the end of the string.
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
        // A row without a number follows the one before it. Numbers may skip ahead: row 5 after
        // row 1 makes sheet.row create 2 to 4 empty.
        int r = lastRow + 1;
        Attrs keep;
        for (const auto &a : rowAttrs) {
            if (a.qualifiedName() == QLatin1String("r"))
                r = a.value().toInt();
            else if (a.qualifiedName() != QLatin1String("spans"))
                keep.append({a.qualifiedName().toString(), a.value().toString()});
        }
        // Also refuses a number that cannot be read, since toInt gives 0 for it and lastRow is at
        // least 0.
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
            // A view into the attribute list below, still used while the cell's children are read,
            // so attrs has to live as long as the cell is being parsed.
            QStringView type;
            const auto attrs = reader.attributes();
            for (const auto &a : attrs) {
                const auto n = a.qualifiedName();
                if (n == QLatin1String("r")) {
                    int rr = 0;
                    // The address must name the row it stands in. Without an address the cell
                    // takes the column after the previous one.
                    if (!parseAddress(a.value(), &rr, &col) || rr != r)
                        return makeError(1, QStringLiteral("bad cell address %1").arg(a.value()));
                } else if (n == QLatin1String("s")) {
                    cell.style = a.value().toUInt();
                } else if (n == QLatin1String("t")) {
                    type = a.value();
                }
            }
            // Rising columns without repeats are what the binary searches in SheetData::find and
            // peek rely on, so a cell out of order fails the whole sheet instead of being put
            // somewhere.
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
                                // The reader can deliver one text in pieces, for example around a
                                // comment. The first piece of "12" and "34" would pass as 12, so a
                                // second piece clears the flag and the cell ends in the bad number
                                // error.
                                if (chunks++ == 0)
                                    number = reader.text().toDouble(&numberOk);
                                else
                                    numberOk = false;  // split text: not a plain number
                            } else if (vt == QXmlStreamReader::EndElement) {
                                break;
                            }
                        }
                        // An empty value element counts as no value: the cell keeps its column and
                        // style and is not reported as a bad number.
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
                    // The first cell of a shared formula carries the text, and later ones may
                    // carry just the index. If B2 holds A2*2, B5 is three rows down and gets A5*2.
                    // The first cell has to be read before those that refer to it; with an unknown
                    // index the formula stays empty and the cell is read by its stored value.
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
            // A formula goes before the type and the stored result, which is not kept.
            if (hasFormula && !formula.isEmpty()) {
                cell.kind = Kind::Formula;
                // Control characters are written escaped in formulas as in text.
                cell.text = unescapeControls(formula);
            } else if (typeText == QLatin1String("s")) {
                if (hasValue) {
                    bool isIndex = false;
                    const int index = value.toInt(&isIndex);
                    const QStringList &sst = book.sharedStrings();
                    // The index must be a number within the shared string table. A bad one fails
                    // the sheet, as the cell's text cannot be known.
                    if (!isIndex || index < 0 || index >= sst.size())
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
                // Text under a type not named above was read into value and not as a number, so
                // numberOk is still false and such a cell is refused here too.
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

// Spreads column ranges into one attribute list per column, so that a single column can be changed
// without splitting a range.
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
        // The cap keeps a huge max from growing the list beyond the sheet's columns.
        const int max = std::min(attrs.value(QLatin1String("max")).toInt(), kMaxSheetColumns);
        Attrs keep;
        for (const auto &a : attrs)
            if (a.qualifiedName() != QLatin1String("min") && a.qualifiedName() != QLatin1String("max"))
                keep.append({a.qualifiedName().toString(), a.value().toString()});
        // A missing or unreadable min or max reads as 0 and is caught here; the entry is passed
        // over without an error.
        if (min < 1 || max < min)
            continue;
        if (size_t(max) > sheet.columns.size())
            sheet.columns.resize(size_t(max));
        // A range from 2 to 4 gives B, C and D a copy each. Where ranges overlap, the later one
        // replaces the earlier.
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
            // A reference that does not parse is left out, and the rest of the sheet is still
            // read.
            if (const auto r = CellRange::parse(reader.attributes().value(QLatin1String("ref"))))
                sheet.merges.append(*r);
            reader.skipCurrentElement();
        }
    }
}

// Holds a name and nothing else: it marks where an element stood whose content is kept in the
// sheet's own fields or dropped.
XmlNode placeholder(const QString &name)
{
    XmlNode n;
    n.name = name;
    return n;
}

} // namespace

// The sheet passed in should be new, since columns, merges and root children are added to what it
// holds. unpackRows calls this as well, with a document made of the sheet's head and the rows that
// were left compressed.
Status parseSheet(BookData &book, const QByteArray &data, SheetData &sheet)
{
    countXmlPass(data.size());
    QByteArray rest;
    if (!scanRows(book, data, sheet, &rest)) {
        // The scanner may have stored some rows before it gave up, so the sheet starts afresh and
        // the reader gets the full data. After a successful scan, rest has an empty sheetData, and
        // the same loop below passes over it without adding rows.
        sheet = SheetData();
        rest = data;
    }
    QXmlStreamReader reader(rest);
    // Names arrive as written, prefix included, so a prefixed sheetData does not match and ends in
    // the "no sheetData" error further down.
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
                // The row, column and merge parsers each stop at their element's own end tag, so
                // the next start element seen here is again a direct child of the root.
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
                // The stored extent is dropped and just its place is kept.
                reader.skipCurrentElement();
                sheet.root.children.append(placeholder(name));
            } else {
                sheet.root.children.append(readNode(reader));
            }
        }
    }
    // The inner loops also stop when the XML breaks off, and parseRows then still reports success.
    // This check is what turns a truncated part into an error.
    if (reader.hasError())
        return makeError(1, reader.errorString());
    // The root and the elements kept beside the rows go out as written: their names must stand in
    // declared namespaces for another reader.
    if (QString why; !wellFormedPart(rest, QStringLiteral("worksheet"), spreadsheetNamespaces(), &why))
        return makeError(1, why);
    // Row and column attributes are kept as written: their names must stand where they go back, and
    // the unprefixed ones be the schema's.
    const auto keptOk = [&](const Attrs &attrs, bool (*known)(QStringView)) {
        return std::all_of(attrs.begin(), attrs.end(), [&](const auto &a) {
            return keptAttributeName(a.first, sheet.root.attrs) && (a.first.contains(QLatin1Char(':')) || known(a.first));
        });
    };
    if (!std::all_of(sheet.rows.begin(), sheet.rows.end(), [&](const Row &row) { return keptOk(row.attrs, rowAttributeKnown); })
        || !std::all_of(sheet.columns.begin(), sheet.columns.end(), [&](const Attrs &col) { return keptOk(col, columnAttributeKnown); }))
        return makeError(1, QStringLiteral("row or column attribute with an unusable name"));
    // Has to come before the insertions below, which need the position of sheetData.
    if (!rootSeen || sheet.root.indexOf(kSheetDataNode) < 0)
        return makeError(1, QStringLiteral("no sheetData (unsupported sheet kind or prefixed names)"));
    // Columns and merges may appear later: give them their place in the schema order now.
    if (sheet.root.indexOf(kColumnsNode) < 0)
        sheet.root.children.insert(sheet.root.indexOf(kSheetDataNode), placeholder(kColumnsNode));
    if (sheet.root.indexOf(kMergeNode) < 0) {
        static const QStringList before = {kSheetDataNode, QStringLiteral("sheetCalcPr"), QStringLiteral("sheetProtection"),
                                           QStringLiteral("protectedRanges"), QStringLiteral("scenarios"), QStringLiteral("autoFilter"),
                                           QStringLiteral("sortState"), QStringLiteral("dataConsolidate"), QStringLiteral("customSheetViews")};
        // Ends up just after the last child that the schema puts before the merges. With cols,
        // sheetData, autoFilter and pageMargins the result is 3, so the merges go between
        // autoFilter and pageMargins.
        int at = 0;
        for (int i = 0; i < sheet.root.children.size(); ++i)
            if (before.contains(sheet.root.children[i].name))
                at = i + 1;
        sheet.root.children.insert(at, placeholder(kMergeNode));
    }
    return {};
}

} // namespace platform::xlsx
