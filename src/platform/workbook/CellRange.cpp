/*
 * Converts between A1 text and numbered rows and columns, and rewrites the references inside
 * formulas. Range parsing splits at the colon, reads each end by itself, and decides from the
 * parts present whether it has cells, whole columns or whole rows. Formula rewriting is one
 * left-to-right scan that copies what it does not recognise and hands each local reference to the
 * caller's mapper. Both parsers take 0 from columnNumber as a refusal.
 */
#include "platform/workbook/CellRange.h"

namespace platform {

// The letters count in base 26 without a zero digit, hence the 1 taken off at each step: 28 leaves
// remainder 1 (B), then 27 / 26 = 1 gives A, so AB. Zero or less gives an empty string.
QString columnLetters(int column)
{
    QString out;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        out.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return out;
}

int columnNumber(QStringView letters)
{
    // Three letters reach 18278 (ZZZ) at most, so n cannot overflow before the limit is checked at
    // the end.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (const QChar ch : letters) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        n = n * 26 + (u - u'A' + 1);
    }
    return n <= kMaxSheetColumns ? n : 0;
}

namespace {

// One end of a range: letters, digits or both, each optionally behind "$".
struct End {
    int row = 0;
    int col = 0;
};

// A part that is missing stays 0, which is how CellRange::parse tells A from 7 and from A1. The $
// signs are accepted but not kept.
std::optional<End> parseEnd(QStringView s)
{
    int i = 0;
    if (i < s.size() && s[i] == u'$')
        ++i;
    const int letters0 = i;
    while (i < s.size() && s[i].isLetter())
        ++i;
    End e;
    if (i > letters0) {
        e.col = columnNumber(s.mid(letters0, i - letters0));
        if (e.col == 0)
            return std::nullopt;
    }
    if (i < s.size() && s[i] == u'$')
        ++i;
    const int digits0 = i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    if (i != s.size())
        return std::nullopt;
    if (i > digits0) {
        bool ok = false;
        e.row = s.mid(digits0, i - digits0).toInt(&ok);
        if (!ok || e.row < 1 || e.row > kMaxSheetRows)
            return std::nullopt;
    }
    if (e.row == 0 && e.col == 0)
        return std::nullopt;
    return e;
}

} // namespace

std::optional<CellRange> CellRange::parse(QStringView text)
{
    text = text.trimmed();
    const qsizetype colon = text.indexOf(u':');
    const auto a = parseEnd(colon < 0 ? text : text.left(colon));
    // Without a colon both ends are the same, so A1 becomes a block of one cell.
    const auto b = colon < 0 ? a : parseEnd(text.mid(colon + 1));
    if (!a || !b)
        return std::nullopt;
    CellRange r;
    // Both ends must have the same shape, so A1:B is refused. A lone C or 7 is refused too: whole
    // columns and rows need the colon, as in C:C.
    if (a->row && a->col && b->row && b->col) {
        r = {a->row, a->col, b->row, b->col};
    } else if (!a->row && !b->row && colon >= 0) {
        r = {1, a->col, kMaxSheetRows, b->col};  // whole columns
    } else if (!a->col && !b->col && colon >= 0) {
        r = {a->row, 1, b->row, kMaxSheetColumns};  // whole rows
    } else {
        return std::nullopt;
    }
    // Rows and columns are put in order separately, so B5:A9 becomes A5:B9.
    if (r.row1 > r.row2)
        std::swap(r.row1, r.row2);
    if (r.col1 > r.col2)
        std::swap(r.col1, r.col2);
    return r.isValid() ? std::optional<CellRange>(r) : std::nullopt;
}

// Whole columns come out as cells: DH:DN is written DH1:DN1048576.
QString CellRange::toString() const
{
    const QString a = columnLetters(col1) + QString::number(row1);
    if (row1 == row2 && col1 == col2)
        return a;
    return a + QLatin1Char(':') + columnLetters(col2) + QString::number(row2);
}

std::optional<QList<CellRange>> parseRangeList(QStringView text)
{
    QList<CellRange> out;
    // Blank text is a valid empty list, but a blank piece, as in A1,,B2, fails the whole list.
    if (text.trimmed().isEmpty())
        return out;
    for (const auto piece : text.split(u',')) {
        const auto r = CellRange::parse(piece);
        if (!r)
            return std::nullopt;
        out.append(*r);
    }
    return out;
}

namespace xlsx {
namespace {

// The $ counts as part of a name so that $A$1 arrives as one token.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\';
}

// A whole "$A$1"-style token, or nullopt.
std::optional<RefEnd> parseCellToken(QStringView s)
{
    RefEnd e;
    int i = 0;
    if (i < s.size() && s[i] == u'$') {
        e.colAbsolute = true;
        ++i;
    }
    const int l0 = i;
    while (i < s.size() && s[i].unicode() < 128 && s[i].isLetter())
        ++i;
    if (i == l0 || i - l0 > 3)
        return std::nullopt;
    e.col = columnNumber(s.mid(l0, i - l0));
    if (i < s.size() && s[i] == u'$') {
        e.rowAbsolute = true;
        ++i;
    }
    const int d0 = i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    // The token must be used up, so A1B stays a name. Column 0 means letters beyond XFD.
    if (i == d0 || i != s.size() || e.col == 0)
        return std::nullopt;
    bool ok = false;
    e.row = s.mid(d0, i - d0).toInt(&ok);
    if (!ok || e.row < 1 || e.row > kMaxSheetRows)
        return std::nullopt;
    return e;
}

// Both loops yield the last character first, so each buffer is filled and then emptied backwards.
// The mapper must keep row and col within the sheet: a 0 writes nothing, and the letter buffer
// holds four.
void appendEnd(QString &out, const RefEnd &e)
{
    if (e.colAbsolute)
        out += QLatin1Char('$');
    char letters[4];
    int n = 0;
    for (int c = e.col; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0)
        out += QLatin1Char(letters[--n]);
    if (e.rowAbsolute)
        out += QLatin1Char('$');
    char digits[12];
    int d = 0;
    for (int r = e.row; r > 0; r /= 10)
        digits[d++] = char('0' + r % 10);
    while (d > 0)
        out += QLatin1Char(digits[--d]);
}

} // namespace

QString rewriteFormulaRefs(const QString &formula, const RefMapper &map)
{
    QString out;
    out.reserve(formula.size() + 8);
    const int n = formula.size();
    int i = 0;
    auto tokenEnd = [&](int from) {
        int j = from;
        while (j < n && isNameChar(formula[j]))
            ++j;
        return j;
    };
    // Just past the closing quote of a quoted run starting at `from` (a doubled quote is inside it).
    auto quotedEnd = [&](int from, QChar quote) {
        int j = from + 1;
        while (j < n) {
            if (formula[j] == quote) {
                if (j + 1 < n && formula[j + 1] == quote) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        // An unclosed quote runs to the end of the formula, and the bound keeps the index from
        // passing it.
        return std::min(j + 1, n);
    };
    while (i < n) {
        const QChar c = formula[i];
        if (c == u'"') {  // string literal
            const int j = quotedEnd(i, c);
            out += QStringView(formula).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == u'\'') {  // quoted sheet name: the reference behind it is another sheet's
            int k = quotedEnd(i, c);
            if (k < n && formula[k] == u'!') {
                ++k;
                k = tokenEnd(k);
                // In 'My Sheet'!A1:B2 the B2 belongs to that sheet too; left to the main loop it
                // would be mapped as a local cell.
                if (k < n && formula[k] == u':')
                    k = tokenEnd(k + 1);
            }
            out += QStringView(formula).mid(i, k - i);
            i = k;
            continue;
        }
        if (!isNameChar(c)) {
            out += c;
            ++i;
            continue;
        }
        const int j = tokenEnd(i);
        const QStringView tok = QStringView(formula).mid(i, j - i);
        if (j < n && formula[j] == u'!') {  // Sheet1!A1: another sheet's reference
            int k = tokenEnd(j + 1);
            if (k < n && formula[k] == u':')
                k = tokenEnd(k + 1);
            out += QStringView(formula).mid(i, k - i);
            i = k;
            continue;
        }
        // The parenthesis has to be checked first: LOG10( would otherwise read as column LOG, row
        // 10.
        auto first = (j < n && formula[j] == u'(') ? std::nullopt : parseCellToken(tok);
        if (!first) {
            out += tok;
            i = j;
            continue;
        }
        // A range "A1:B2" is mapped as one.
        std::optional<RefEnd> second;
        int end = j;
        if (j < n && formula[j] == u':') {
            const int k = tokenEnd(j + 1);
            // When a function or a sheet name follows the colon, the first cell is mapped alone
            // and the scan resumes at the colon.
            if (!(k < n && (formula[k] == u'(' || formula[k] == u'!')))
                second = parseCellToken(QStringView(formula).mid(j + 1, k - j - 1));
            if (second)
                end = k;
        }
        RefEnd a = *first;
        RefEnd b = second ? *second : RefEnd();
        // The mapper changes these copies in place. A refusal replaces the whole range with a
        // single #REF!, not one per end.
        if (!map(a, second ? &b : nullptr)) {
            out += QLatin1String("#REF!");
        } else {
            appendEnd(out, a);
            if (second) {
                out += QLatin1Char(':');
                appendEnd(out, b);
            }
        }
        // For a range this lies past the second cell, which would otherwise be mapped again by
        // itself.
        i = end;
    }
    return out;
}

} // namespace xlsx
} // namespace platform
