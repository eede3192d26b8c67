/*
 * Answers what a cell format number (its place in cellXfs) means and makes new formats out of old
 * ones, over the styles part held as an XML tree. Reading methods follow the ids in the format's
 * record to a fill, border, font or number format record. The with... methods leave existing
 * records as they are, since a record's place is its number: derive copies the format, changes the
 * copy and has addUnique find an equal record or append one. Two caches shorten this, m_derived
 * from a format and a change to the result, m_known from a record's content to its number. Loading
 * comes first, as derive and addFont add nothing until it has succeeded.
 */
#include "platform/workbook/WorkbookStyles.h"

namespace platform::xlsx {
namespace {

const QString kFills = QStringLiteral("fills");
const QString kBorders = QStringLiteral("borders");
const QString kXfs = QStringLiteral("cellXfs");
const QString kFonts = QStringLiteral("fonts");

// The spreadsheet program's colour index N (1-56) is entry N + 7 of the package's indexed palette,
// whose first eight entries (0-7) come before it: index 34, light turquoise, is written as 41.
// Entries 64 and above are system colours, no colour index.
constexpr int kPaletteAhead = 7;
constexpr int kLastPaletteEntry = 63;

// The package's default indexed palette, entries 0-63 (ARGB).
constexpr quint32 kDefaultPalette[kLastPaletteEntry + 1] = {
    0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF,
    0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF,
    0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000, 0xFF800080, 0xFF008080, 0xFFC0C0C0, 0xFF808080,
    0xFF9999FF, 0xFF993366, 0xFFFFFFCC, 0xFFCCFFFF, 0xFF660066, 0xFFFF8080, 0xFF0066CC, 0xFFCCCCFF,
    0xFF000080, 0xFFFF00FF, 0xFFFFFF00, 0xFF00FFFF, 0xFF800080, 0xFF800000, 0xFF008080, 0xFF0000FF,
    0xFF00CCFF, 0xFFCCFFFF, 0xFFCCFFCC, 0xFFFFFF99, 0xFF99CCFF, 0xFFFF99CC, 0xFFCC99FF, 0xFFFFCC99,
    0xFF3366FF, 0xFF33CCCC, 0xFF99CC00, 0xFFFFCC00, 0xFFFF9900, 0xFFFF6600, 0xFF666699, 0xFF969696,
    0xFF003366, 0xFF339966, 0xFF003300, 0xFF333300, 0xFF993300, 0xFF993366, 0xFF333399, 0xFF333333,
};

// Eight digits with leading zeros, alpha first, so 0xFFCCFFFF gives "FFCCFFFF"; fillColorIndex
// reads such text back as base 16.
QString argbText(quint32 argb) { return QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper(); }

// Formats a book may refer to by id alone. numberFormat comes here only after finding no numFmt
// record with the id.
QString builtinFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 49: return QStringLiteral("@");
    default: return QStringLiteral("General");
    }
}

XmlNode element(const QString &name, QList<QPair<QString, QString>> attrs = {})
{
    XmlNode n;
    n.name = name;
    n.attrs = std::move(attrs);
    return n;
}

} // namespace

// m_present is set only when the part parses, and it is what lets derive and addFont work. The
// numbers kept in m_known and m_derived refer to the tree loaded here, so this has to run before
// any style is derived.
bool Styles::load(const QByteArray &data, QString *error)
{
    bool ok = false;
    m_root = parseXml(data, &ok, error);
    if (!ok)
        return false;
    m_present = true;
    return true;
}

// With `create`, a missing section is put where the schema's order wants it. The pointer leads
// into m_root's child list, so creating another section may move what it points to; use it before
// that.
XmlNode *Styles::section(const QString &name, bool create)
{
    if (XmlNode *s = m_root.child(name))
        return s;
    if (!create)
        return nullptr;
    // Order within styleSheet: numFmts fonts fills borders cellStyleXfs cellXfs ...
    static const QStringList order = {QStringLiteral("numFmts"), QStringLiteral("fonts"), kFills, kBorders,
                                      QStringLiteral("cellStyleXfs"), kXfs};
    const int rank = order.indexOf(name);
    int at = 0;
    // Ends up just behind the last child that ranks before the new section. With numFmts, fonts
    // and cellXfs present, fills (rank 2) gets at = 1, then 2, and cellXfs (rank 5) leaves it
    // there. Children not in the list have r = -1 and are passed over.
    for (int i = 0; i < m_root.children.size(); ++i) {
        const int r = order.indexOf(m_root.children[i].name);
        if (r >= 0 && r < rank)
            at = i + 1;
    }
    // The count starts at 0 and addUnique sets it with each record it appends.
    m_root.children.insert(at, element(name, {{QStringLiteral("count"), QStringLiteral("0")}}));
    return &m_root.children[at];
}

const XmlNode *Styles::section(const QString &name) const { return m_root.child(name); }

bool Styles::hasOwnPalette() const
{
    const XmlNode *colors = section(QStringLiteral("colors"));
    return colors && colors->child(QStringLiteral("indexedColors"));
}

// Indexes count elements from 0 and pass over text between them, the same numbering addUnique
// hands out; the two must agree. Null when the section is missing or the index is negative or past
// the end.
const XmlNode *Styles::recordOf(const QString &sectionName, int index) const
{
    const XmlNode *s = section(sectionName);
    if (!s || index < 0)
        return nullptr;
    int i = 0;
    for (const auto &c : s->children) {
        if (c.isText())
            continue;
        if (i++ == index)
            return &c;
    }
    return nullptr;
}

const XmlNode *Styles::xfNode(quint32 xf) const { return recordOf(kXfs, int(xf)); }

// The number of a record equal to `node`, appended if there is none. The first call for a section
// counts and indexes its records, later ones only look up. Records A, B, A give A = 0, B = 1 and
// records = 3: adding A returns 0, adding C returns 3 and sets the count to 4. Once a section is
// counted, records must be added through here, or the numbers no longer match the places.
int Styles::addUnique(const QString &sectionName, const XmlNode &node)
{
    XmlNode *s = section(sectionName, true);
    Known &known = m_known[sectionName];
    if (known.records < 0) {
        // A spreadsheet program's save can leave equal records twice: a record is numbered by
        // its place in the section, and an equal one is found at its first place.
        known.records = 0;
        for (const auto &c : s->children) {
            if (c.isText())
                continue;
            const QString key = nodeKey(c);
            if (!known.index.contains(key))
                known.index.insert(key, known.records);
            ++known.records;
        }
    }
    const QString key = nodeKey(node);
    const auto it = known.index.constFind(key);
    if (it != known.index.constEnd())
        return it.value();
    const int index = known.records++;
    s->children.append(node);
    s->setAttr(QStringLiteral("count"), QString::number(known.records));
    known.index.insert(key, index);
    // Set only when a record was really appended; a request met by an existing record leaves the
    // flag alone.
    m_modified = true;
    return index;
}

quint32 Styles::addXf(const XmlNode &xf) { return quint32(addUnique(kXfs, xf)); }

// `change` must encode everything the outcome of `apply` depends on, because a hit in m_derived
// skips `apply` altogether. The kind of change sits from bit 24 up, its values below. Without
// loaded styles or a record for `xf`, the number comes back unchanged and nothing is cached.
quint32 Styles::derive(quint32 xf, quint64 change, const std::function<void(XmlNode &)> &apply)
{
    const quint64 key = derivedKey(xf, change);
    if (auto it = m_derived.constFind(key); it != m_derived.constEnd())
        return it.value();
    const XmlNode *base = xfNode(xf);
    if (!m_present || !base)
        return xf;
    // A copy, not a reference: `apply` may add a fill or border, and creating a missing section
    // for it can move the record `base` points to.
    XmlNode derived = *base;
    apply(derived);
    const quint32 out = addXf(derived);
    m_derived.insert(key, out);
    return out;
}

// A negative colorIndex means no fill.
quint32 Styles::withFill(quint32 xf, int colorIndex)
{
    // Must build the same key as the call below. Index 34 gives 0x1000022; -1 is masked to 0xFFFF
    // and so stays clear of the kind bits.
    if (const auto it = m_derived.constFind(derivedKey(xf, (quint64(1) << 24) | quint64(colorIndex & 0xFFFF))); it != m_derived.constEnd())
        return it.value();
    return derive(xf, (quint64(1) << 24) | quint64(colorIndex & 0xFFFF), [&](XmlNode &derived) {
        XmlNode fill = element(QStringLiteral("fill"));
        if (colorIndex < 0) {
            fill.children.append(element(QStringLiteral("patternFill"), {{QStringLiteral("patternType"), QStringLiteral("none")}}));
        } else {
            XmlNode pattern = element(QStringLiteral("patternFill"), {{QStringLiteral("patternType"), QStringLiteral("solid")}});
            // A book with a palette of its own (a spreadsheet program writes one on its save) would
            // show an index through that palette: the colour is then named by its value.
            const int entry = colorIndex + kPaletteAhead;
            // Index 34 is entry 41: with a palette of the book's own it is written as rgb
            // FFCCFFFF, otherwise as indexed 41. The limit also keeps the table access in range; a
            // higher entry is written as indexed in either case.
            if (hasOwnPalette() && entry <= kLastPaletteEntry)
                pattern.children.append(element(QStringLiteral("fgColor"), {{QStringLiteral("rgb"), argbText(kDefaultPalette[entry])}}));
            else
                pattern.children.append(element(QStringLiteral("fgColor"), {{QStringLiteral("indexed"), QString::number(entry)}}));
            pattern.children.append(element(QStringLiteral("bgColor"), {{QStringLiteral("indexed"), QStringLiteral("64")}}));
            fill.children.append(pattern);
        }
        derived.setAttr(QStringLiteral("fillId"), QString::number(addUnique(kFills, fill)));
        derived.setAttr(QStringLiteral("applyFill"), QStringLiteral("1"));
    });
}

// Centers, or for another value drops the horizontal attribute; other alignment attributes, such
// as wrapping, stay.
quint32 Styles::withAlignment(quint32 xf, HorizontalAlignment alignment)
{
    return derive(xf, (quint64(2) << 24) | quint64(alignment == HorizontalAlignment::Center), [&](XmlNode &derived) {
        int at = derived.indexOf(QStringLiteral("alignment"));
        if (at < 0) {
            // The schema wants alignment ahead of an xf's other children, such as protection.
            derived.children.prepend(element(QStringLiteral("alignment")));
            at = 0;
        }
        XmlNode &a = derived.children[at];
        if (alignment == HorizontalAlignment::Center)
            a.setAttr(QStringLiteral("horizontal"), QStringLiteral("center"));
        else
            a.removeAttr(QStringLiteral("horizontal"));
        // An alignment element left without attributes goes again, including one added just above.
        // `a` refers into the list and must not be used after this.
        if (a.attrs.isEmpty())
            derived.children.removeAt(at);
        derived.setAttr(QStringLiteral("applyAlignment"), QStringLiteral("1"));
    });
}

// `sides` is a set of the bits Left, Right, Top and Bottom. Sides not in it keep their old line,
// and BorderLine::None clears the ones that are. In the key the line takes the low four bits, the
// sides those above.
quint32 Styles::withBorder(quint32 xf, int sides, BorderLine line)
{
    if (sides == 0)
        return xf;
    // Called once per cell of a block: the known answer before the record-building closure.
    if (const auto it = m_derived.constFind(derivedKey(xf, (quint64(3) << 24) | quint64(sides << 4) | quint64(line))); it != m_derived.constEnd())
        return it.value();
    return derive(xf, (quint64(3) << 24) | quint64(sides << 4) | quint64(line), [&](XmlNode &derived) {
        const XmlNode *oldBorder = recordOf(kBorders, derived.attr(QStringLiteral("borderId")).toInt());
        XmlNode border = oldBorder ? *oldBorder : element(QStringLiteral("border"));
        // Children in schema order; missing sides are added empty.
        static const QStringList order = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"),
                                          QStringLiteral("bottom"), QStringLiteral("diagonal")};
        // Rebuilding puts left, right, top and bottom at children 0 to 3 whatever the old record
        // held, which the loop over `bits` relies on. Elements outside the list follow after
        // diagonal; text is dropped.
        XmlNode ordered = element(QStringLiteral("border"));
        ordered.attrs = border.attrs;
        for (const QString &side : order) {
            const XmlNode *old = border.child(side);
            ordered.children.append(old ? *old : element(side));
        }
        for (const auto &c : border.children)
            if (!c.isText() && !order.contains(c.name))
                ordered.children.append(c);
        // Same order as the first four names in `order`, since i indexes both this array and the
        // children.
        const int bits[] = {Left, Right, Top, Bottom};
        for (int i = 0; i < 4; ++i) {
            if (!(sides & bits[i]))
                continue;
            XmlNode &s = ordered.children[i];
            // The old style and colour go first, so that None leaves an empty element and a new
            // line takes over nothing from the old one.
            s.attrs.clear();
            s.children.clear();
            if (line != BorderLine::None) {
                s.setAttr(QStringLiteral("style"), line == BorderLine::Thin ? QStringLiteral("thin") : QStringLiteral("double"));
                s.children.append(element(QStringLiteral("color"), {{QStringLiteral("indexed"), QStringLiteral("64")}}));
            }
        }
        derived.setAttr(QStringLiteral("borderId"), QString::number(addUnique(kBorders, ordered)));
        derived.setAttr(QStringLiteral("applyBorder"), QStringLiteral("1"));
    });
}

// Takes a number as addFont returns it; its -1 for failure leaves the format unchanged. The mask
// keeps the id below the kind bits of the key.
quint32 Styles::withFont(quint32 xf, int fontId)
{
    if (fontId < 0)
        return xf;
    return derive(xf, (quint64(4) << 24) | quint64(fontId & 0xFFFFFF), [&](XmlNode &derived) {
        derived.setAttr(QStringLiteral("fontId"), QString::number(fontId));
        derived.setAttr(QStringLiteral("applyFont"), QStringLiteral("1"));
    });
}

// The font as XML, in the form addFont takes. A missing format or an unreadable fontId falls back
// to font 0; the result is empty when that font does not exist either.
QByteArray Styles::fontRecord(quint32 xf) const
{
    const XmlNode *x = xfNode(xf);
    bool known = false;
    const int id = x ? x->attr(QStringLiteral("fontId")).toInt(&known) : 0;
    const XmlNode *font = recordOf(kFonts, known ? id : 0);
    return font ? serializeXml(*font) : QByteArray();
}

// Returns -1 when no styles are loaded or the record is empty, does not parse or is not a font
// element. A font equal to one already there gets that one's number.
int Styles::addFont(const QByteArray &record)
{
    if (!m_present || record.isEmpty())
        return -1;
    bool ok = false;
    const XmlNode font = parseXml(record, &ok);
    if (!ok || font.name != QLatin1String("font"))
        return -1;
    return addUnique(kFonts, font);
}

// A numFmt record in the book wins over the built-in meaning of the same id. Id 4 without a record
// gives "#,##0.00".
QString Styles::numberFormat(quint32 xf) const
{
    const XmlNode *x = xfNode(xf);
    if (!x)
        return builtinFormat(0);
    const QString id = x->attr(QStringLiteral("numFmtId"));
    if (const XmlNode *fmts = section(QStringLiteral("numFmts")))
        for (const auto &f : fmts->children)
            if (f.attr(QStringLiteral("numFmtId")) == id)
                return f.attr(QStringLiteral("formatCode"));
    return builtinFormat(id.toInt());
}

// The reverse of withFill: the colour index of a solid fill, or -1 when there is no such fill or
// its colour is given neither by value nor by palette entry.
int Styles::fillColorIndex(quint32 xf) const
{
    const XmlNode *x = xfNode(xf);
    const XmlNode *fill = x ? recordOf(kFills, x->attr(QStringLiteral("fillId")).toInt()) : nullptr;
    const XmlNode *pattern = fill ? fill->child(QStringLiteral("patternFill")) : nullptr;
    const XmlNode *fg = pattern ? pattern->child(QStringLiteral("fgColor")) : nullptr;
    if (!fg || pattern->attr(QStringLiteral("patternType")) != QLatin1String("solid"))
        return -1;
    bool ok = false;
    if (fg->hasAttr(QStringLiteral("rgb"))) {
        // A colour named by its value: the colour index whose default palette entry it is (the
        // later one where a colour stands twice, as light turquoise, 34, does).
        const quint32 argb = fg->attr(QStringLiteral("rgb")).toUInt(&ok, 16);
        // Runs from 63 down to 8, so FFCCFFFF matches entry 41 (index 34) before entry 27 (index
        // 20). Text that is no hex number leaves `ok` false and the loop does not run.
        for (int entry = kLastPaletteEntry; ok && entry > kPaletteAhead; --entry)
            if (kDefaultPalette[entry] == argb)
                return entry - kPaletteAhead;
        return -1;
    }
    if (!fg->hasAttr(QStringLiteral("indexed")))
        return -1;
    // Entry 41 gives index 34 and entry 3 gives index 4; 64 and above give -1.
    const int indexed = fg->attr(QStringLiteral("indexed")).toInt(&ok);
    if (!ok || indexed < 0 || indexed > kLastPaletteEntry)
        return -1;
    // The first eight entries repeat the colours of indexes 1-8.
    return indexed <= kPaletteAhead ? indexed + 1 : indexed - kPaletteAhead;
}

// `side` is the element's name, such as "left". A missing side or one without a style counts as
// None, and a style other than none and double reads as Thin.
BorderLine Styles::border(quint32 xf, const QString &side) const
{
    const XmlNode *x = xfNode(xf);
    const XmlNode *b = x ? recordOf(kBorders, x->attr(QStringLiteral("borderId")).toInt()) : nullptr;
    const XmlNode *s = b ? b->child(side) : nullptr;
    const QString style = s ? s->attr(QStringLiteral("style")) : QString();
    if (style.isEmpty() || style == QLatin1String("none"))
        return BorderLine::None;
    return style == QLatin1String("double") ? BorderLine::Double : BorderLine::Thin;
}

// Only center is told apart; left or right reads as General.
HorizontalAlignment Styles::alignment(quint32 xf) const
{
    const XmlNode *x = xfNode(xf);
    const XmlNode *a = x ? x->child(QStringLiteral("alignment")) : nullptr;
    return a && a->attr(QStringLiteral("horizontal")) == QLatin1String("center") ? HorizontalAlignment::Center
                                                                                 : HorizontalAlignment::General;
}

} // namespace platform::xlsx
