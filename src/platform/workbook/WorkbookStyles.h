#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/XmlTree.h"

namespace platform::xlsx {

// The style part of a book. Records the template already has are never changed: a cell whose
// format changes gets a record derived from its own (same font, number format...), added once.
class Styles final {
public:
    enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8 };

    bool present() const { return m_present; }
    bool load(const QByteArray &data, QString *error);
    QByteArray save() const { return serializeXml(m_root); }
    bool isModified() const { return m_modified; }

    // colorIndex: the spreadsheet program's colour index (1-56), -1 no fill.
    quint32 withFill(quint32 xf, int colorIndex);
    quint32 withAlignment(quint32 xf, HorizontalAlignment alignment);
    quint32 withBorder(quint32 xf, int sides, BorderLine line);
    // fontId: an entry of the fonts section (addFont).
    quint32 withFont(quint32 xf, int fontId);
    // The font element of xf as XML text; empty when it has none.
    QByteArray fontRecord(quint32 xf) const;
    // The fonts section's entry equal to that element, added when there is none; -1 when the
    // text is no font element or the book has no style part.
    int addFont(const QByteArray &record);

    QString numberFormat(quint32 xf) const;
    int fillColorIndex(quint32 xf) const;  // -1 when the record has no palette fill
    BorderLine border(quint32 xf, const QString &side) const;
    HorizontalAlignment alignment(quint32 xf) const;

private:
    // A record like xf with `apply` made to it, added once per (xf, change).
    quint32 derive(quint32 xf, quint64 change, const std::function<void(XmlNode &)> &apply);
    static quint64 derivedKey(quint32 xf, quint64 change) { return (quint64(xf) << 32) | change; }
    XmlNode *section(const QString &name, bool create);
    const XmlNode *section(const QString &name) const;
    bool hasOwnPalette() const;
    const XmlNode *xfNode(quint32 xf) const;
    const XmlNode *recordOf(const QString &sectionName, int index) const;
    int addUnique(const QString &sectionName, const XmlNode &node);
    quint32 addXf(const XmlNode &xf);

    bool m_present = false;
    bool m_modified = false;
    XmlNode m_root;
    struct Known {
        QHash<QString, int> index;  // record text -> its first place
        int records = -1;           // records in the section; -1 before it is read
    };
    QHash<QString, Known> m_known;  // by section
    QHash<quint64, quint32> m_derived;
};

} // namespace platform::xlsx
