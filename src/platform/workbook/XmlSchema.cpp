/*
 * Checks the element and attribute names of a styles or shared-strings part against fixed tables,
 * and row and column attribute names against fixed sets. A table maps an element's local name to
 * the attributes it may carry. schemaNamesKnown picks the table for the part, streams through the
 * XML and stops at the first name that has no place there. Only names are judged: nesting, order,
 * repetition and attribute values are not looked at. The row and column checks stand apart and
 * take a bare name.
 */
#include "platform/workbook/XmlSchema.h"

#include "platform/workbook/XmlTree.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

namespace platform::xlsx {
namespace {

// Element local name -> the unqualified attributes the schema gives it.
using Table = QHash<QString, QSet<QString>>;

QSet<QString> names(std::initializer_list<const char *> list)
{
    QSet<QString> out;
    for (const char *n : list)
        out.insert(QString::fromLatin1(n));
    return out;
}

// Gives the listed elements one attribute set; an empty set lets the element appear, but without
// unqualified attributes. Adding a name again replaces its earlier set instead of merging with it,
// so the later call wins.
void add(Table &t, std::initializer_list<const char *> elements, const QSet<QString> &attrs)
{
    for (const char *e : elements)
        t.insert(QString::fromLatin1(e), attrs);
}

// Run properties, shared by fonts in the styles and runs of rich text.
void addFontProperties(Table &t)
{
    add(t, {"b", "i", "strike", "condense", "extend", "outline", "shadow", "u", "vertAlign", "sz", "name", "rFont", "family",
            "charset", "scheme"},
        names({"val"}));
    add(t, {"color"}, names({"auto", "indexed", "rgb", "theme", "tint"}));
    add(t, {"extLst"}, {});
    add(t, {"ext"}, names({"uri"}));
}

const Table &stylesTable()
{
    // Filled by the first call and shared by later ones; the language runs this initialiser once
    // even when several threads arrive together.
    static const Table t = [] {
        Table t;
        // The shared list holds both spellings of the font name, so it has to go in before the one
        // that does not belong here is removed.
        addFontProperties(t);
        t.remove(QStringLiteral("rFont"));  // a run's font name; a font's is <name>
        add(t, {"styleSheet", "font", "fill", "dxf", "colors", "indexedColors", "mruColors"}, {});
        add(t, {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs", "cellStyles", "dxfs"}, names({"count"}));
        add(t, {"numFmt"}, names({"numFmtId", "formatCode"}));
        add(t, {"patternFill"}, names({"patternType"}));
        add(t, {"fgColor", "bgColor"}, names({"auto", "indexed", "rgb", "theme", "tint"}));
        add(t, {"gradientFill"}, names({"type", "degree", "left", "right", "top", "bottom"}));
        add(t, {"stop"}, names({"position"}));
        add(t, {"border"}, names({"diagonalUp", "diagonalDown", "outline"}));
        // Names such as left and vertical are elements here and attributes of gradientFill or
        // alignment above. The uses do not collide, because elements are the keys and attributes
        // the members of the sets.
        add(t, {"start", "end", "left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"}, names({"style"}));
        add(t, {"xf"}, names({"numFmtId", "fontId", "fillId", "borderId", "xfId", "quotePrefix", "pivotButton", "applyNumberFormat",
                              "applyFont", "applyFill", "applyBorder", "applyAlignment", "applyProtection"}));
        add(t, {"alignment"}, names({"horizontal", "vertical", "textRotation", "wrapText", "indent", "relativeIndent", "justifyLastLine",
                                     "shrinkToFit", "readingOrder"}));
        add(t, {"protection"}, names({"locked", "hidden"}));
        add(t, {"cellStyle"}, names({"name", "xfId", "builtinId", "iLevel", "hidden", "customBuiltin"}));
        add(t, {"tableStyles"}, names({"count", "defaultTableStyle", "defaultPivotStyle"}));
        add(t, {"tableStyle"}, names({"name", "pivot", "table", "count"}));
        add(t, {"tableStyleElement"}, names({"type", "size", "dxfId"}));
        add(t, {"rgbColor"}, names({"rgb"}));
        return t;
    }();
    return t;
}

const Table &sharedStringsTable()
{
    static const Table t = [] {
        Table t;
        addFontProperties(t);
        t.remove(QStringLiteral("name"));  // a run's font name is <rFont>
        add(t, {"sst"}, names({"count", "uniqueCount"}));
        add(t, {"si", "t", "r", "rPr"}, {});  // xml:space on <t> is in the xml namespace
        add(t, {"rPh"}, names({"sb", "eb"}));
        add(t, {"phoneticPr"}, names({"fontId", "type", "alignment"}));
        return t;
    }();
    return t;
}

} // namespace

bool schemaNamesKnown(const QByteArray &data, SchemaPart part, QString *error)
{
    const Table &table = part == SchemaPart::Styles ? stylesTable() : sharedStringsTable();
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(true);
    QString why;
    while (!reader.atEnd() && why.isEmpty()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView ns = reader.namespaceUri();
        // The whole subtree is passed over, so spreadsheet elements nested inside a foreign
        // element are not checked either.
        if (!ns.isEmpty() && !spreadsheetNamespaces().contains(ns.toString())) {
            reader.skipCurrentElement();  // another vocabulary: an extension or compatibility block
            continue;
        }
        // An element in no namespace is sent straight to the end iterator and refused, even when
        // the table has its local name. For the others the prefix does not matter: x:font and font
        // find the same entry.
        const auto rule = ns.isEmpty() ? table.constEnd() : table.constFind(reader.name().toString());
        if (rule == table.constEnd()) {
            why = QStringLiteral("element %1 the schema does not have").arg(reader.qualifiedName().toString());
            break;
        }
        // For example, val on <b> passes, and x:val passes when x stands for a foreign namespace,
        // but x:val is refused when x stands for a spreadsheet namespace.
        for (const auto &a : reader.attributes()) {
            // The schema's own attributes are unqualified; those of other namespaces are extensions.
            const bool known = a.namespaceUri().isEmpty() ? rule->contains(a.name().toString())
                                                          : !spreadsheetNamespaces().contains(a.namespaceUri().toString());
            if (!known) {
                why = QStringLiteral("attribute %1 on %2 the schema does not have")
                          .arg(a.qualifiedName().toString(), reader.qualifiedName().toString());
                // Leaves the attribute loop only; the outer loop then ends because why is no
                // longer empty.
                break;
            }
        }
        // What an extension holds is for the program that wrote it.
        if (why.isEmpty() && reader.name() == QLatin1String("ext"))
            reader.skipCurrentElement();
    }
    // A parse error ends the loop through atEnd, so malformed XML also gives false; a refused name
    // found earlier takes precedence.
    if (why.isEmpty() && reader.hasError())
        why = reader.errorString();
    if (error)
        *error = why;
    return why.isEmpty();
}

bool rowAttributeKnown(QStringView name)
{
    // The match is exact and case-sensitive, so Ht or a prefixed x:ht gives false.
    static const QSet<QString> known = names({"r", "spans", "s", "customFormat", "ht", "hidden", "customHeight", "outlineLevel",
                                              "collapsed", "thickTop", "thickBot", "ph"});
    return known.contains(name.toString());
}

bool columnAttributeKnown(QStringView name)
{
    static const QSet<QString> known = names({"min", "max", "width", "style", "hidden", "bestFit", "customWidth", "phonetic",
                                              "outlineLevel", "collapsed"});
    return known.contains(name.toString());
}

} // namespace platform::xlsx
