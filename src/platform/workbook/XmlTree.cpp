/*
 * Reads package XML into a tree of XmlNode values, lets callers look up and change it, and writes
 * it back, with checks on what may be written. parseXml finds the root and readNode builds the
 * tree recursively; serializeXml and nodeKey both go through writeNode, which passes text and
 * attribute values through escapeControls. wellFormedPart builds no tree: it streams through the
 * raw bytes with namespace processing on, whereas the tree is read with it off so that prefixes
 * and declarations stay as written. Both parseXml and wellFormedPart add to process-wide counters
 * of passes and bytes.
 */
#include "platform/workbook/XmlTree.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <atomic>

namespace platform::xlsx {

namespace {
std::atomic<quint64> passes{0};
std::atomic<quint64> passBytes{0};
} // namespace

void countXmlPass(qsizetype bytes)
{
    // Relaxed order is enough because no other data is published through these totals. A reader
    // may see the pass counted before its bytes, so the two agree exactly only when no pass is
    // being counted.
    passes.fetch_add(1, std::memory_order_relaxed);
    passBytes.fetch_add(quint64(bytes), std::memory_order_relaxed);
}

quint64 xmlPasses() { return passes.load(std::memory_order_relaxed); }
quint64 xmlPassBytes() { return passBytes.load(std::memory_order_relaxed); }

// A missing attribute and an empty one both come back as an empty string; hasAttr tells them
// apart. Keys are compared with the qualified name as written, prefix included.
QString XmlNode::attr(const QString &key) const
{
    for (const auto &a : attrs)
        if (a.first == key)
            return a.second;
    return QString();
}

bool XmlNode::hasAttr(const QString &key) const
{
    for (const auto &a : attrs)
        if (a.first == key)
            return true;
    return false;
}

void XmlNode::setAttr(const QString &key, const QString &value)
{
    for (auto &a : attrs)
        if (a.first == key) {
            // Changed in place, so the attribute keeps its position; only a new key goes to the
            // end.
            a.second = value;
            return;
        }
    attrs.append({key, value});
}

void XmlNode::removeAttr(const QString &key)
{
    for (int i = 0; i < attrs.size(); ++i)
        if (attrs[i].first == key) {
            attrs.removeAt(i);
            // Returning at once matters: the removal has shifted the later indices. Only the first
            // match is taken out.
            return;
        }
}

// The pointer leads into the children list, so adding or removing children can leave it dangling.
// Null means there is no such child.
XmlNode *XmlNode::child(const QString &childName)
{
    const int i = indexOf(childName);
    return i < 0 ? nullptr : &children[i];
}

const XmlNode *XmlNode::child(const QString &childName) const
{
    const int i = indexOf(childName);
    return i < 0 ? nullptr : &children[i];
}

// Direct children only, and the first match wins. The name must match as written: row does not
// find x:row. An empty name finds the first text node, since text nodes have no name.
int XmlNode::indexOf(const QString &childName) const
{
    for (int i = 0; i < children.size(); ++i)
        if (children[i].name == childName)
            return i;
    return -1;
}

QString XmlNode::allText() const
{
    if (isText())
        return text;
    QString out;
    for (const auto &c : children)
        out += c.allText();
    return out;
}

// Returns at the element's own end tag: each nested start tag is handed to a recursive call that
// consumes its matching end. On a parse error the loop stops and a partial tree comes back, so the
// caller must check reader.hasError(), as parseXml does. Comments and processing instructions
// match no branch and are dropped.
XmlNode readNode(QXmlStreamReader &reader)
{
    XmlNode node;
    node.name = reader.qualifiedName().toString();
    const auto attributes = reader.attributes();
    node.attrs.reserve(attributes.size());
    for (const auto &a : attributes)
        node.attrs.append({a.qualifiedName().toString(), a.value().toString()});
    // Namespace processing is off, so declarations arrive as plain attributes.
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            node.children.append(readNode(reader));
        } else if (token == QXmlStreamReader::Characters) {
            // Layout whitespace between elements is dropped; text inside <t> is kept whole.
            if (!reader.isWhitespace() || node.name == QLatin1String("t") || node.name.endsWith(QLatin1String(":t"))) {
                // A text node is an XmlNode with its name left empty, which is what isText tests.
                // A lone space in <t> gets here, while the same space between two elements does
                // not.
                XmlNode t;
                t.text = reader.text().toString();
                node.children.append(std::move(t));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            break;
        }
    }
    return node;
}

// Stops at the end of the root element, so anything after it is not examined; wellFormedPart reads
// to the end. On success *error is left untouched, so ok is the result to test. On failure the
// returned node is empty, and isText is true for it.
XmlNode parseXml(const QByteArray &data, bool *ok, QString *error)
{
    countXmlPass(data.size());
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    XmlNode root;
    bool found = false;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            root = readNode(reader);
            found = true;
            break;
        }
    }
    if (reader.hasError() || !found) {
        if (ok)
            *ok = false;
        if (error)
            *error = reader.hasError() ? reader.errorString() : QStringLiteral("no root element");
        return XmlNode();
    }
    if (ok)
        *ok = true;
    return root;
}

namespace {

// A namespace name must be a URI reference (RFC 3986), as other readers check it: an optional
// scheme, an authority whose port is one or more digits, a path, query and fragment of the allowed characters
// with each percent sign followed by two hex digits. Other readers refuse anything else.
bool namespaceNameValid(QStringView uri)
{
    const auto alpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto hex = [&](char16_t h) { return digit(h) || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F'); };
    // Every character of `part` unreserved, a sub-delimiter, one of `extra`, or a percent escape.
    const auto made = [&](QStringView part, QStringView extra) {
        // An escape needs both digits inside the part: in %41 the index moves from the percent
        // sign to the 1 and the loop steps past it, while %4 at the end is refused.
        for (qsizetype i = 0; i < part.size(); ++i) {
            const char16_t c = part[i].unicode();
            if (alpha(c) || digit(c) || QStringView(u"-._~!$&'()*+,;=").contains(QChar(c)) || extra.contains(QChar(c)))
                continue;
            if (c == u'%' && i + 2 < part.size() && hex(part[i + 1].unicode()) && hex(part[i + 2].unicode())) {
                i += 2;
                continue;
            }
            return false;
        }
        return true;
    };
    QStringView rest = uri;
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        if (!made(rest.mid(hash + 1), u":@/?"))
            return false;
        rest = rest.left(hash);
    }
    if (const qsizetype query = rest.indexOf(u'?'); query >= 0) {
        if (!made(rest.mid(query + 1), u":@/?"))
            return false;
        rest = rest.left(query);
    }
    // A colon before the first slash ends a scheme; a reference without one cannot have it there.
    const qsizetype colon = rest.indexOf(u':');
    const qsizetype slash = rest.indexOf(u'/');
    // In a/b:c the slash comes first, so the colon is part of the path and no scheme is looked
    // for. A leading colon gives an empty scheme, which is refused.
    if (colon >= 0 && (slash < 0 || colon < slash)) {
        const QStringView scheme = rest.left(colon);
        if (scheme.isEmpty() || !alpha(scheme[0].unicode()))
            return false;
        for (const QChar c : scheme)
            if (!alpha(c.unicode()) && !digit(c.unicode()) && c != u'+' && c != u'-' && c != u'.')
                return false;
        rest = rest.mid(colon + 1);
    }
    if (rest.startsWith(u"//")) {
        rest = rest.mid(2);
        // Query and fragment are already gone, so only a slash can end the authority.
        const qsizetype end = rest.indexOf(u'/');
        QStringView authority = end < 0 ? rest : rest.left(end);
        rest = end < 0 ? QStringView() : rest.mid(end);
        // Split at the first @; a second one would land in the host, where it is not allowed.
        if (const qsizetype at = authority.indexOf(u'@'); at >= 0) {
            if (!made(authority.left(at), u":"))
                return false;
            authority = authority.mid(at + 1);
        }
        QStringView port;
        // A bracketed host contains colons of its own, so the port is looked for only after the
        // closing bracket: [::1]:80 leaves :80.
        if (authority.startsWith(u'[')) {
            const qsizetype close = authority.indexOf(u']');
            if (close < 0)
                return false;
            for (const QChar c : authority.mid(1, close - 1))
                if (!hex(c.unicode()) && c != u':' && c != u'.' && !made(QStringView(&c, 1), u":"))
                    return false;
            const QStringView after = authority.mid(close + 1);
            if (!after.isEmpty() && !after.startsWith(u':'))
                return false;
            port = after;
        } else {
            const qsizetype portColon = authority.indexOf(u':');
            if (!made(portColon < 0 ? authority : authority.left(portColon), u""))
                return false;
            // The port keeps its colon, so that no port (empty) differs from a colon without
            // digits (size 1). For a:80 this is :80, and the digit check starts after the colon.
            port = portColon < 0 ? QStringView() : authority.mid(portColon);
        }
        // A port, when its colon is there, is one or more digits (an empty one is refused too).
        if (port.size() == 1)
            return false;
        for (const QChar c : port.mid(1))
            if (!digit(c.unicode()))
                return false;
    }
    return made(rest, u":@/");
}

// Works on single UTF-16 units, so a character beyond the basic plane passes as two surrogates.
// The colon, which XML itself allows in names, is left out because validQualifiedName splits on
// it.
bool nameStart(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || c == u'_' || (c >= u'a' && c <= u'z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6)
           || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D
           || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
           || (c >= 0xD800 && c <= 0xDFFF) // a pair: #x10000-#xEFFFF
           || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

bool nameChar(char16_t c)
{
    return nameStart(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F)
           || c == 0x203F || c == 0x2040;
}

bool ncName(QStringView part)
{
    if (part.isEmpty() || !nameStart(part[0].unicode()))
        return false;
    for (const QChar c : part)
        if (!nameChar(c.unicode()))
            return false;
    return true;
}

} // namespace

bool validQualifiedName(QStringView name)
{
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return ncName(name);
    // The split is at the first colon, so a:b:c fails on its second half, b:c. An empty half, as
    // in :a or a:, fails too.
    return ncName(name.left(colon)) && ncName(name.mid(colon + 1));
}

bool keptAttributeName(QStringView name, const QList<QPair<QString, QString>> &rootAttrs)
{
    if (!validQualifiedName(name))
        return false;
    const qsizetype colon = name.indexOf(u':');
    if (colon < 0)
        return true;
    const QStringView prefix = name.left(colon);
    // The xml prefix is bound by the XML standard itself and needs no declaration on the root.
    if (prefix == QLatin1String("xml"))
        return true;
    // A prefixed name of this kind is a namespace declaration, not an attribute to carry over.
    if (prefix == QLatin1String("xmlns"))
        return false;
    // The schema's own attributes are unqualified: a prefix must stand for another namespace.
    for (const auto &a : rootAttrs)
        if (a.first.startsWith(QLatin1String("xmlns:")) && QStringView(a.first).mid(6) == prefix)
            return !spreadsheetNamespaces().contains(a.second);
    // The root does not declare this prefix, so writing the attribute there would leave it
    // unbound. The declarations are found only if rootAttrs was read with namespace processing
    // off, as readNode expects.
    return false;
}

// Reads to the end of the data, so a truncated part or content after the root is reported through
// the reader's error. With namespace processing on, an undeclared prefix is such an error too. The
// first token with a fault ends the loop; *error is set to an empty string when the part passes.
bool wellFormedPart(const QByteArray &data, const QString &root, const QStringList &namespaces, QString *error)
{
    countXmlPass(data.size());
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(true);
    bool rootSeen = false;
    QString why;
    while (!reader.atEnd() && why.isEmpty()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD) {
            why = QStringLiteral("document type declaration");
        } else if (token == QXmlStreamReader::StartElement) {
            // The reader lets some characters pass in names that XML does not allow.
            if (!validQualifiedName(reader.qualifiedName()))
                why = QStringLiteral("element name %1").arg(reader.qualifiedName().toString());
            // These loops do not stop at a fault, so when one element has several, the last one
            // found is reported.
            for (const auto &a : reader.attributes())
                if (!validQualifiedName(a.qualifiedName()))
                    why = QStringLiteral("attribute name %1").arg(a.qualifiedName().toString());
            for (const auto &ns : reader.namespaceDeclarations())
                if (!namespaceNameValid(ns.namespaceUri()))
                    why = QStringLiteral("namespace name \"%1\" is not a URI").arg(ns.namespaceUri().toString());
            // Tested on the first start tag only, and by local name, so a prefixed root passes if
            // its namespace is in the list.
            if (!rootSeen && why.isEmpty() && !root.isEmpty() && (reader.name() != root || !namespaces.contains(reader.namespaceUri().toString())))
                why = QStringLiteral("root element %1 in namespace \"%2\", expected %3")
                          .arg(reader.qualifiedName().toString(), reader.namespaceUri().toString(), root);
            rootSeen = true;
        }
    }
    if (why.isEmpty() && reader.hasError())
        why = reader.errorString();
    else if (why.isEmpty() && !rootSeen)
        why = QStringLiteral("no root element");
    if (error)
        *error = why;
    return why.isEmpty();
}

const QStringList &spreadsheetNamespaces()
{
    static const QStringList ns = {QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main"),
                                   QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main")};
    return ns;
}

const QStringList &relationshipNamespaces()
{
    static const QStringList ns = {QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships")};
    return ns;
}

// Names go out exactly as stored, so namespace declarations are written as ordinary attributes.
// Markup characters are escaped by the writer; escapeControls handles those that XML cannot carry
// at all.
void writeNode(QXmlStreamWriter &writer, const XmlNode &node)
{
    if (node.isText()) {
        writer.writeCharacters(escapeControls(node.text));
        return;
    }
    writer.writeStartElement(node.name);
    for (const auto &a : node.attrs)
        writer.writeAttribute(a.first, escapeControls(a.second));
    for (const auto &c : node.children)
        writeNode(writer, c);
    writer.writeEndElement();
}

QByteArray serializeXml(const XmlNode &root)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.writeStartDocument(QStringLiteral("1.0"), true);
    writeNode(writer, root);
    writer.writeEndDocument();
    return out;
}

// Written without an XML declaration. Attribute order counts: two nodes with the same attributes
// in a different order get different keys.
QString nodeKey(const XmlNode &node)
{
    QString out;
    QXmlStreamWriter writer(&out);
    writeNode(writer, node);
    return out;
}

QString escapeControls(const QString &text)
{
    // A first pass looks for anything to replace, so the usual text is returned without building a
    // new string. Its test must stay the same as the one in the second loop, or a character missed
    // here would go out unescaped.
    bool clean = true;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text;
    QString out;
    // Tab, line feed and carriage return pass unchanged. Character 0x1F becomes 1f, is padded to
    // 001f, raised to 001F and written as _x001F_; the x stays lower case because only the digits
    // are raised.
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            out += QStringLiteral("_x") + QString::number(u, 16).rightJustified(4, QLatin1Char('0')).toUpper() + QLatin1Char('_');
        else
            out += ch;
    }
    return out;
}

} // namespace platform::xlsx
