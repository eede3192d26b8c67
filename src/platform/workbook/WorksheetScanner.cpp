/*
 * Reads sheet rows straight from the XML bytes with one pointer that moves forward, and returns
 * false once the bytes leave the plain form. A full scan first tries to keep a row as raw offsets,
 * and rewinds to parse it cell by cell when that is refused. The scan of leading columns and the
 * later parse of one raw cell use the same cell routine, so their values agree with the full scan.
 * Raw offsets count from the start of the data, so the sheet keeps those bytes and the shared
 * strings.
 */
#include "platform/workbook/WorksheetInternal.h"

#include <QHash>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/workbook/LargePages.h"

namespace platform::xlsx {

using Kind = CellValue::Kind;

namespace {

// The rows of a sheet as our own writer and the spreadsheet write them, scanned straight from
// the bytes: a year of hours is a million cells and Qt's reader takes seconds for them. Anything
// outside that plain form (comments, CDATA, rich text, unknown entities) makes the scan give up
// and the sheet is read by QXmlStreamReader instead.
class RowScanner {
public:
    // Either book or sst may be null, but not both when shared strings are met: without sst the
    // list comes from the book. base is the point that raw offsets count from, p the place where
    // reading starts.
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
            // The 12 below is the length of this tag.
            if (startsWith("</sheetData>")) {
                *after = m_p + 12;
                return true;
            }
            // The name must end after "<row", so that a longer element name with the same start is
            // not taken for a row.
            if (!startsWith("<row") || !isNameEnd(4))
                return false;
            m_p += 4;
            // A row without an r attribute takes the number after the previous row.
            int r = lastRow + 1;
            Attrs keep;
            bool selfClosed = false;
            const bool read = attributes(&selfClosed, [&](QByteArrayView name, QByteArrayView value) {
                if (name == "r")
                    return toInt(value, &r);
                // The column span is an optional hint of the format and is not kept; other
                // attributes stay with the row.
                if (name == "spans")
                    return true;
                QString v;
                if (!unescape(value, &v))
                    return false;
                keep.append({QString::fromLatin1(name), v});
                return true;
            });
            // Row numbers must rise, so a repeated or earlier row ends the scan, as does one
            // beyond the sheet's limit.
            if (!read || r <= lastRow || r > kMaxSheetRows)
                return false;
            lastRow = r;
            Row &row = sheet.row(r);
            row.attrs = std::move(keep);
            // rawRow puts the pointer back when it refuses, so cells below starts at the same
            // first cell.
            if (selfClosed || rawRow(row, r, sheet))
                continue;
            // The widest parsed row so far serves as a guess, which saves regrowing the vector in
            // sheets of even width.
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
            // A cell without an address follows the previous one. After "B4", a bare "<c>" is
            // column 3.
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
            // Columns must rise within a row, because lookups in a row are binary searches by
            // column.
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
            // A self-closed cell has no children and goes past this loop with its style and column
            // alone.
            while (!selfClosed) {
                skipSpace();
                if (startsWith("</c>")) {
                    m_p += 4;
                    break;
                }
                if (startsWith("<v") && isNameEnd(2)) {
                    m_p += 2;
                    // Refusing attributes here makes a "<v>" that has any fall outside the plain
                    // form.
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
                    // The cell that carries the text defines the shared formula, and later ones
                    // with the same si take it shifted by their distance. A formula defined in C2
                    // and used in C5 is shifted by 3 rows and 0 columns. If the key is unknown the
                    // formula stays empty, and the cell is read by its value below.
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
                    // Attributes such as xml:space are accepted and ignored, since the text is
                    // taken with its spaces in either case.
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
            // A formula takes precedence over the stored result beside it, which is not kept.
            if (hasFormula && !formula.isEmpty()) {
                cell.kind = Kind::Formula;
                // Control characters are written escaped in formulas as in text.
                cell.text = unescapeControls(formula);
            } else if (type == "s") {
                if (hasValue) {
                    int index = 0;
                    const QStringList &sst = sharedStrings();
                    // toInt accepts digits alone, so index cannot be negative and just the upper
                    // bound needs a check.
                    if (!toInt(value, &index) || index >= sst.size())
                        return false;
                    cell.kind = Kind::Text;
                    // The index is kept beside the text, so the cell still knows its place in the
                    // shared strings.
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
                        // Anything but "1" counts as false, the word "true" included.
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
                // "<v/>" sets hasValue with no text; such a cell stays empty instead of failing as
                // a number.
                if (hasValue && !value.isEmpty()) {
                    double v = 0;
                    const auto res = std::from_chars(value.data(), value.data() + value.size(), v);
                    // The whole text must be used up, so "12abc" is refused. from_chars also reads
                    // "inf" and "nan", which the last test turns away.
                    if (res.ec != std::errc() || res.ptr != value.data() + value.size() || !std::isfinite(v))
                        return false;
                    cell.kind = Kind::Number;
                    cell.number = v;
                }
            }
        }
        return true;
    }

    // The cells of columns 1..columns of each row in turn (visit(row, cells), cells[c - 1] for column
    // c), the rest of each row skipped unread; rows without a value in those columns are not
    // visited. Stops where visit returns false. False when the rows are not in the plain form.
    template <typename Visit>
    bool leading(int columns, Visit visit)
    {
        // One buffer serves all rows, so the pointer given to visit holds that row's cells just
        // during the call.
        std::vector<Cell> wanted(static_cast<size_t>(columns));
        int lastRow = 0;
        for (;;) {
            skipSpace();
            if (startsWith("</sheetData>"))
                return true;
            if (!startsWith("<row") || !isNameEnd(4))
                return false;
            m_p += 4;
            int r = lastRow + 1;
            bool selfClosed = false;
            const bool read = attributes(&selfClosed, [&](QByteArrayView name, QByteArrayView value) {
                return name != "r" || toInt(value, &r);
            });
            if (!read || r <= lastRow || r > kMaxSheetRows)
                return false;
            lastRow = r;
            if (selfClosed)
                continue;
            // Without this reset a column missing in this row would show the value of an earlier
            // row.
            std::fill(wanted.begin(), wanted.end(), Cell());
            bool any = false;
            int lastCol = 0;
            for (;;) {
                skipSpace();
                if (take("</row>"))
                    break;
                Cell c;
                if (!cell(r, &lastCol, c))
                    return false;
                if (c.col <= columns) {
                    // Cells with a style but no value do not make the row worth a visit.
                    any = any || c.kind != Kind::Empty;
                    wanted[c.col - 1] = std::move(c);
                }
                // Columns rise, so once this one is reached no wanted cell can follow. With 3
                // columns wanted and cells in A, B and F, F is read, not stored, and the rest is
                // skipped.
                if (lastCol >= columns && !skipRow())
                    return false;
                if (lastCol >= columns)
                    break;
            }
            // A stop asked for by visit still returns true, because the rows read were in the
            // plain form.
            if (any && !visit(r, wanted.data()))
                return true;
        }
    }

private:
    const QStringList &sharedStrings()
    {
        // The list is fetched when a cell first needs it, so a sheet without shared strings does
        // not ask the book for it.
        if (!m_sst)
            m_sst = &m_book->sharedStrings();
        return *m_sst;
    }

    // Past the "</row>" that ends the row. Markup that could hold the text "</row>" without
    // ending the row (comments, CDATA, processing instructions) is left to the full reader.
    bool skipRow()
    {
        const QByteArrayView rest(m_p, m_end - m_p);
        const qsizetype end = rest.indexOf(QByteArrayView("</row>"));
        if (end < 0)
            return false;
        // A mark counts when '<' stands right before it, so text such as "Done!" does not stop the
        // skip. Just the bytes up to the row's end are searched.
        for (const char mark : {'!', '?'})
            for (const char *q = m_p; (q = static_cast<const char *>(std::memchr(q, mark, size_t(m_p + end - q)))); ++q)
                if (q > m_p && q[-1] == '<')
                    return false;
        m_p += end + 6;
        return true;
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
        // Entries already added for this row are removed again, otherwise its earlier cells would
        // remain in rawCells without a row that owns them.
        const auto refuse = [&] {
            m_p = start;
            sheet.rawCells.resize(first);
            return false;
        };
        char digits[16];
        // The row number is turned into digits once and compared as bytes in each address, which
        // also refuses leading zeros.
        const auto dn = std::to_chars(digits, digits + sizeof digits, r).ptr - digits;
        int lastCol = 0;
        for (;;) {
            if (startsWith("</row>")) {
                // A row without cells has nothing to keep raw and goes to the ordinary path.
                if (sheet.rawCells.size() == first)
                    return refuse();
                row.rawFirst = quint32(first);
                row.rawCount = quint32(sheet.rawCells.size() - first);
                // The last cell has no successor to mark its end, so the offset of "</row>" is
                // stored for it.
                row.rawEnd = quint32(m_p - m_base);
                m_p += 6;
                return true;
            }
            const char *const c = m_p;
            if (!take("<c r=\""))
                return refuse();
            int col = 0, n = 0;
            while (n < 3 && m_p < m_end && *m_p >= 'A' && *m_p <= 'Z') {
                // Letters count in base 26 from A = 1, so "AB" gives 1 * 26 + 2 = 28.
                col = col * 26 + (*m_p++ - 'A' + 1);
                ++n;
            }
            // The length test comes before the comparison, because the digits and the quote after
            // them must lie inside the data.
            if (n == 0 || col <= lastCol || col > kMaxSheetColumns || m_end - m_p <= dn || std::memcmp(m_p, digits, size_t(dn)) != 0 ||
                m_p[dn] != '"')
                return refuse();
            m_p += dn + 1;
            quint32 style = 0;
            if (take(" s=\"")) {
                const char *d = m_p;
                // Five digits cannot overflow the 32-bit sum, and the test below limits the value
                // to the 16 bits that a raw cell stores. A leading zero is refused, and with it
                // s="0".
                while (m_p < m_end && *m_p >= '0' && *m_p <= '9' && m_p - d < 5)
                    style = style * 10 + quint32(*m_p++ - '0');
                if (m_p == d || *d == '0' || style > 0xFFFF || m_p >= m_end || *m_p != '"')
                    return refuse();
                ++m_p;
            }
            bool ok = false;
            // The forms differ in their first bytes after the style, and each is matched up to its
            // closing tags, so spaces or extra attributes in between lead to a refusal.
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
            // The offset points at the "<c", and the next cell must begin where this one stopped.
            // That is why the end of a cell need not be stored.
            sheet.rawCells.push_back({quint32(c - m_base), quint16(col), quint16(style)});
            lastCol = col;
        }
    }

    // InlineKept is inline text marked xml:space="preserve", Inline is the same without the mark.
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
            // The index must be in its shortest form, so "7" passes and "07" does not, and it must
            // exist in the list. This makes the later parse of the cell find its string.
            return !v.isEmpty() && (v.size() == 1 || v[0] != '0') && toInt(v, &index) && index < sharedStrings().size();
        }
        const bool isInline = kind == Raw::Inline || kind == Raw::InlineKept;
        bool simple = true;
        for (const char ch : v) {
            const uchar u = uchar(ch);
            // Plain ASCII without these characters needs no decoding, so the costlier round trip
            // below is left to other text.
            if (u < 0x20 || u >= 0x80 || ch == '&' || ch == '<' || ch == '>' || ch == '"') {
                simple = false;
                break;
            }
        }
        if (simple && !isInline)
            return true;
        if (simple) {
            // The preserve mark must be there exactly when the text starts or ends with a space.
            // "_x" can begin an escaped control character, so such text is parsed instead.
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
        // The text is decoded and escaped again, and the bytes must come back unchanged. A
        // different spelling of the same text is parsed instead of kept.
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
        // Whole numbers of up to 15 digits are exact in a double, so looking at the digits is
        // enough. "0" and "-12" pass, "007" and "-0" do not.
        if (allDigits && digits <= 15)
            return v[sign] != '0' || (digits == 1 && !sign);
        double d = 0;
        const auto res = std::from_chars(v.data(), v.data() + v.size(), d);
        if (res.ec != std::errc() || res.ptr != v.data() + v.size() || !std::isfinite(d))
            return false;
        // Longer numbers and those with a point or exponent must survive parsing and writing byte
        // for byte.
        QByteArray again;
        appendNumber(again, d);
        return again == v;
    }

    // Literals are compared with their length known, so the compiler inlines the comparison.
    template <size_t N>
    bool startsWith(const char (&s)[N]) const
    {
        // N includes the terminating zero of the literal, hence N - 1.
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
        // Closing tags arrive as plain pointers, so their length is measured at run time.
        const size_t n = std::strlen(s);
        return size_t(m_end - m_p) >= n && std::memcmp(m_p, s, n) == 0;
    }
    bool isNameEnd(int at) const
    {
        // A name cut off by the end of the data does not count as ended.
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
        // The '=' must follow the name directly, so a space before it is not understood.
        if (m_p == n || m_p >= m_end || *m_p != '=')
            return -1;
        *name = QByteArrayView(n, m_p - n);
        ++m_p;
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return -1;
        // Either quote may open the value, and the same one must close it. The view handed out
        // points into the data and is still escaped.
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
        // Reading stops at the first refusal, with the pointer left inside the tag. Callers give
        // up then or restore the position themselves.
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
        // The text is returned still escaped, and a self-closed element gives an empty one.
        bool selfClosed = false;
        if (!attributes(&selfClosed, onAttr))
            return false;
        *text = QByteArrayView();
        if (selfClosed)
            return true;
        const char *t = m_p;
        while (m_p < m_end && *m_p != '<')
            ++m_p;
        // The text stops at the first '<', so a child element or a comment inside it fails this
        // test.
        if (!startsWithText(close))
            return false;
        *text = QByteArrayView(t, m_p - t);
        m_p += std::strlen(close);
        return true;
    }
    static bool toInt(QByteArrayView v, int *out)
    {
        // Nine digits reach at most 999999999, which fits in an int, so the sum needs no overflow
        // check.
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
        // For "AB12" this gives column 28 and leaves "12" for the row. A fourth letter is left
        // over and fails as a digit.
        while (i < v.size() && v[i] >= 'A' && v[i] <= 'Z' && i < 3)
            c = c * 26 + (v[i++] - 'A' + 1);
        int r = 0;
        // The row in the address must agree with the row being read.
        if (i == 0 || c > kMaxSheetColumns || !toInt(v.sliced(i), &r) || r != row)
            return false;
        *col = c;
        return true;
    }
    // Short texts repeat down a journal ("----", "--.-%", durations): one string each, shared by
    // every cell that holds it, instead of an allocation per cell.
    bool interned(QByteArrayView v, QString *out)
    {
        // Longer texts are not cached, and neither is the single cell read by scanRawCell, which
        // has no book.
        if (v.size() > 24 || !m_book)
            return unescape(v, out);
        if (!m_texts)
            m_texts = std::make_unique<std::array<std::pair<QByteArray, QString>, 256>>();
        // A text has one possible slot, and a different text that lands there replaces the old
        // entry. The bytes are compared below because different texts can share a slot.
        const size_t slot = qHash(v) % m_texts->size();
        auto &entry = (*m_texts)[slot];
        // An unused slot has a null key, which would otherwise match an empty text.
        if (entry.first.size() == v.size() && QByteArrayView(entry.first) == v && !entry.first.isNull()) {
            *out = entry.second;
            return true;
        }
        if (!unescape(v, out))
            return false;
        // The key is a copy of the bytes, so the entry does not depend on the scanned data.
        entry = {v.toByteArray(), *out};
        return true;
    }
    // Whether XML 1.0 has the character: not the controls other than tab, line feed and carriage
    // return, nor U+FFFE and U+FFFF.
    static bool xmlChar(uint code) { return code >= 0x20 ? code != 0xFFFE && code != 0xFFFF : code == 0x09 || code == 0x0A || code == 0x0D; }
    // Text with the five entities and character references; false on anything else, and on text
    // that is not XML 1.0 (which the full reader refuses).
    static bool unescape(QByteArrayView v, QString *out)
    {
        for (qsizetype i = 0; i < v.size(); ++i) {
            const uchar u = uchar(v[i]);
            // U+FFFE and U+FFFF are EF BF BE and EF BF BF in UTF-8, so they are found in the bytes
            // before decoding.
            if ((u < 0x20 && !xmlChar(u)) || (u == 0xEF && i + 2 < v.size() && uchar(v[i + 1]) == 0xBF && uchar(v[i + 2]) >= 0xBE))
                return false;
        }
        if (v.indexOf('&') < 0 && v.indexOf('\r') < 0) {
            *out = QString::fromUtf8(v);
            return true;
        }
        // An XML parser turns a carriage return into a line feed, which this scan does not do.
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
                // Both "&#65;" and "&#x41;" give the letter A.
                const uint code = e.startsWith("#x") ? e.sliced(2).toByteArray().toUInt(&ok, 16) : e.sliced(1).toByteArray().toUInt(&ok, 10);
                // Surrogate halves and codes above 0x10FFFF are numbers without a character, so
                // they are refused too.
                if (!ok || !xmlChar(code) || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return false;
                const char32_t c32 = char32_t(code);
                plain.append(QString::fromUcs4(&c32, 1).toUtf8());
            } else {
                return false;
            }
            // The loop's own step then moves past the semicolon.
            i = semi;
        }
        *out = QString::fromUtf8(plain);
        return true;
    }

    // Null when a single raw cell is read.
    BookData *m_book;
    const QStringList *m_sst;
    const char *m_base;
    const char *m_p;
    const char *m_end;
    // Shared formulas by their si key, kept for the life of the scanner and thus for one sheet.
    QHash<QString, SharedFormula> m_shared;
    // Allocated at the first short inline text, so a sheet without any does not pay for it.
    std::unique_ptr<std::array<std::pair<QByteArray, QString>, 256>> m_texts;
};

} // namespace

bool scanRows(BookData &book, const QByteArray &data, SheetData &sheet, QByteArray *rest)
{
    // Raw cells hold 32-bit offsets into the part.
    if (data.size() > qsizetype(std::numeric_limits<quint32>::max()))
        return false;
    const qsizetype open = data.indexOf("<sheetData");
    // Markup before the rows that could hide or fake the tag: leave it all to the real parser.
    if (open < 0 || data.left(open).contains("<!"))
        return false;
    // The 10 is the length of "<sheetData".
    const char *p = data.constData() + open + 10;
    const char *end = data.constData() + data.size();
    // A tag with attributes or a self-closed one is not handled here and gives false.
    if (p < end && *p == '>') {
        sheet.rawCells = takeRawCells(size_t(data.size() / 40));  // one cell takes 40-50 bytes
        sheet.rows.reserve(size_t(data.size() / 2048));  // a row of a year-long sheet takes about 4 KB
        RowScanner scanner(&book, nullptr, data.constData(), p + 1, end);
        const char *after = nullptr;
        // On failure sheet may already hold the rows read so far, while rest is untouched.
        if (!scanner.scan(sheet, &after))
            return false;
        if (!sheet.rawCells.empty()) {
            // The offsets in rawCells refer to these bytes, so they must live as long as the
            // sheet. QByteArray shares its buffer, so this makes no copy.
            sheet.source = data;
            sheet.sst = book.sharedStrings();
        }
        *rest = data.left(open) + "<sheetData/>";
        // The rows are replaced by an empty element, which leaves a well-formed remainder without
        // the cells already read.
        rest->append(after, end - after);
        return true;
    }
    return false;
}

bool scanLeadingCells(BookData &book, const QByteArray &data, int columns, const std::function<bool(int, const Cell *)> &visit)
{
    countXmlPass(data.size());
    const qsizetype open = data.indexOf("<sheetData");
    // The column count sizes the row buffer and must be at least 1.
    if (columns < 1 || columns > kMaxSheetColumns || open < 0 || data.left(open).contains("<!"))
        return false;
    const char *p = data.constData() + open + 10;
    const char *end = data.constData() + data.size();
    if (p >= end || *p != '>')
        return false;
    // Nothing is stored in a sheet here, so the base given to the scanner is not used for offsets.
    RowScanner scanner(&book, nullptr, data.constData(), p + 1, end);
    return scanner.leading(columns, visit);
}

Cell scanRawCell(const QStringList &sst, const char *from, const char *to, int r)
{
    // The strings come from the caller, so no book is needed. A fresh scanner is enough because
    // rawRow takes no "<f>" with attributes, and a raw cell thus never depends on a shared formula
    // defined elsewhere.
    RowScanner scanner(nullptr, &sst, from, from, to);
    Cell cell;
    int lastCol = 0;
    // The bytes were checked when read: they are a plain cell.
    (void)scanner.cell(r, &lastCol, cell);
    return cell;
}

} // namespace platform::xlsx
