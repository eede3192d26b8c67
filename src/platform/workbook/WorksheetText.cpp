#include "platform/workbook/WorksheetInternal.h"

#include <QRegularExpression>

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
    return *col > 0 && ok && *row >= 1 && *row <= kMaxSheetRows;
}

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

} // namespace platform::xlsx
