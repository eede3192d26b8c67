/*
 * Reads cell addresses, shifts the references in formulas and converts text between its plain form
 * and the form stored in sheet XML. Escaping has two paths that share one set of entities:
 * writeEscaped encodes UTF-16 to UTF-8 directly into memory the caller has already sized, and
 * escapedSlow takes over the whole string when the first gives up. appendEscaped joins the two for
 * a byte array.
 */
#include "platform/workbook/WorksheetInternal.h"

#include <QRegularExpression>

#include <cstring>

#include "platform/workbook/XmlTree.h"

namespace platform::xlsx {

// Column and row of "DN30"; false when it is not a cell address.
bool parseAddress(QStringView ref, int *row, int *col)
{
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    *col = columnNumber(ref.left(i));
    bool ok = false;
    *row = ref.mid(i).toInt(&ok);
    // Both outputs are already written by now, even when the result is false, so they mean
    // something only after a true return.
    return *col > 0 && ok && *row >= 1 && *row <= kMaxSheetRows;
}

// Turns each _xHHHH_ back into the UTF-16 unit it names, so "_x000D_" becomes a carriage return.
// Matches don't overlap and replaced text isn't scanned again: "_x005F_x000D_" gives the literal
// "_x000D_".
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
        // b is null when the reference is a single cell. With dr = 2 and dc = 1, B3 becomes C5 but
        // $B3 becomes $B5.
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

// Text or attribute value as the writer escapes it, straight into out (room for
// kEscapedMax(s.size()) bytes); null when the text needs the control escapes, which the
// slow path below writes.
char *writeEscaped(char *out, QStringView s)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            if (c >= 0x20) {
                switch (c) {
                case u'&': std::memcpy(out, "&amp;", 5); out += 5; break;
                case u'<': std::memcpy(out, "&lt;", 4); out += 4; break;
                case u'>': std::memcpy(out, "&gt;", 4); out += 4; break;
                case u'"': std::memcpy(out, "&quot;", 6); out += 6; break;
                default: *out++ = char(c);
                }
            } else if (c == u'\r') {
                // Written as references because an XML parser would turn a literal carriage return
                // into a line feed, and line breaks or tabs in attributes into spaces.
                std::memcpy(out, "&#13;", 5);
                out += 5;
            } else if (c == u'\n') {
                std::memcpy(out, "&#10;", 5);
                out += 5;
            } else if (c == u'\t') {
                std::memcpy(out, "&#9;", 4);
                out += 4;
            } else {
                return nullptr;
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A pair is one character of four bytes; a lone half is left to the slow path.
            if (c >= 0xDC00 || i + 1 >= n || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF)
                return nullptr;
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00);
            ++i;
            *out++ = char(0xF0 | (cp >> 18));
            *out++ = char(0x80 | ((cp >> 12) & 0x3F));
            *out++ = char(0x80 | ((cp >> 6) & 0x3F));
            *out++ = char(0x80 | (cp & 0x3F));
        } else if (c == 0xFFFE || c == 0xFFFF) {
            return nullptr;
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

QByteArray escapedSlow(QStringView s)
{
    QString escaped;
    escaped.reserve(s.size() + 8);
    // Control escapes go in first, on the plain text; the entities added here are never scanned
    // again, so their ampersands stay single.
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
    return escaped.toUtf8();
}

void appendEscaped(QByteArray &out, QStringView s)
{
    const qsizetype at = out.size();
    // Grows to the worst case first, since writeEscaped does no bounds checks; the surplus is cut
    // once the end is known.
    out.resize(at + kEscapedMax(s.size()));
    if (char *end = writeEscaped(out.data() + at, s)) {
        out.resize(end - out.constData());
        return;
    }
    // Drops whatever the fast path wrote before giving up, so the text isn't partly repeated.
    out.resize(at);
    out.append(escapedSlow(s));
}

} // namespace platform::xlsx
