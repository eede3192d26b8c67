#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QXmlStreamReader;
class QXmlStreamWriter;

namespace platform::xlsx {

// A small element tree for the package parts we edit but do not model: every element,
// attribute and text is kept as read (namespace declarations included, names as written),
// so a part goes back out as it came in apart from what we change.
struct XmlNode {
    QString name;                          // qualified name as written; empty for a text node
    QList<QPair<QString, QString>> attrs;  // in document order
    QList<XmlNode> children;
    QString text;                          // text nodes only

    bool isText() const { return name.isEmpty(); }
    QString attr(const QString &key) const;
    bool hasAttr(const QString &key) const;
    void setAttr(const QString &key, const QString &value);
    void removeAttr(const QString &key);
    XmlNode *child(const QString &childName);
    const XmlNode *child(const QString &childName) const;
    int indexOf(const QString &childName) const;
    // Text of all descendant text nodes, in order.
    QString allText() const;
};

// Every pass of a reader over a part's XML (parsed, scanned or checked well-formed) is counted
// here with its bytes: measurements and tests see what a call read.
void countXmlPass(qsizetype bytes);
quint64 xmlPasses();
quint64 xmlPassBytes();

// Reads the element the reader stands on (a StartElement) with everything inside it.
XmlNode readNode(QXmlStreamReader &reader);
// Parses a whole part; the root element, or ok=false on malformed input.
XmlNode parseXml(const QByteArray &data, bool *ok, QString *error = nullptr);
// Whether a part is one well-formed XML document with its namespaces declared, no DTD, and a root
// element `root` in one of `namespaces` (any root when `root` is empty). Parts kept as they came
// go into the saved book only when they pass: another reader must be able to open what we write.
bool wellFormedPart(const QByteArray &data, const QString &root, const QStringList &namespaces, QString *error);
// An XML name, with at most one prefix.
bool validQualifiedName(QStringView name);
// Whether an attribute kept from a part can go back out on an element of it: a valid name whose
// prefix, if any, the part's root element declares for a namespace other than the spreadsheet's.
bool keptAttributeName(QStringView name, const QList<QPair<QString, QString>> &rootAttrs);
// The namespaces of the spreadsheet's own parts (transitional and strict) and of relationships.
const QStringList &spreadsheetNamespaces();
const QStringList &relationshipNamespaces();
void writeNode(QXmlStreamWriter &writer, const XmlNode &node);
QByteArray serializeXml(const XmlNode &root);
// Canonical text of one node, used to find equal style records.
QString nodeKey(const XmlNode &node);
// XML 1.0 cannot carry most control characters: they go out in the spreadsheet's _xHHHH_ form.
QString escapeControls(const QString &text);

} // namespace platform::xlsx
