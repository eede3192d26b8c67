/*
 * Turns the 16384-byte records of one raw tally into the cell rows of the workbook sheets, one
 * builder for each family of sheets. SourceRecords hands out records from memory or through a
 * per-thread window on an open file, and keeps the counters of the line and group sheets in a
 * table made on first use. The builders return count + 1 rows, the last left empty for the total;
 * a line, destination, pattern or tree that the header shows as unused leaves the whole grid
 * blank. Percent cells hold formulas with '*' for the row number, which FillRowNumbers must
 * replace once the sheet row is known.
 */
#include "tally/TallyRows.h"

#include <QHash>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>

namespace tally {

using platform::CellGrid;
using platform::CellValue;

namespace {

const CellValue &dashes()
{
    static const CellValue v = CellValue::plainText(QStringLiteral("----"));
    return v;
}
const CellValue &noPercent()
{
    static const CellValue v = CellValue::plainText(QStringLiteral("--.-%"));
    return v;
}

using Counters = std::array<double, 32>;

// Row j's five bookkeeping cells.
void bookkeeping(CellGrid &a, int j, const Block &h, const PeriodLabel &label)
{
    // The traffic byte and the period key go in as numbers, the two kinds of value
    // FindRepeatedPeriods compares. Column 112 is DH, where a 1 counts as a marked row for
    // ListHighlightRanges.
    a.at(j, 113) = CellValue::number_(h.byte(766));
    a.at(j, 112) = CellValue::number_(1);
    a.at(j, 1) = CellValue::plainText(label.label1);
    a.at(j, 2) = CellValue::plainText(label.label2);
    a.at(j, 114) = CellValue::number_(label.key);
}

// Percent cell: a placeholder over a denominator of 0 or "----", else the formula.
CellValue percentOrPlaceholder(const CellValue &denominator, int valueColumn, int baseColumn)
{
    if (denominator.kind == CellValue::Kind::Text || (denominator.kind == CellValue::Kind::Number && denominator.number == 0))
        return noPercent();
    // The same few formulas on every row: made once, shared by every cell.
    thread_local QHash<int, CellValue> made;
    const int key = valueColumn * 1024 + baseColumn;
    auto it = made.constFind(key);
    if (it == made.constEnd())
        it = made.insert(key, CellValue::formula(percentFormula(valueColumn, baseColumn)));
    return *it;
}

double sum(const Counters &k, int from, int to)
{
    double s = 0;
    for (int i = from; i <= to; ++i)
        s += k[size_t(i)];
    return s;
}

// One row in the line layout (kinds 0, 2) or the group layout (1, 3, columns from 14 on moved 11 left).
void writeLineRow(CellGrid &a, int j, const Block &h, const PeriodLabel &label, const Counters &k, int kind,
                  double extraSeconds, double extraCount)
{
    const bool group = kind == SHEET_GROUP || kind == SHEET_GROUP_ALL;
    const auto col = [group](int lineCol) { return group ? lineCol - 11 : lineCol; };
    const auto put = [&](int lineCol, const CellValue &v) { a.at(j, col(lineCol)) = v; };
    const auto num = [&](int lineCol, double v) { put(lineCol, CellValue::number_(v)); };
    // Looks at the base cell already in the grid, so the base column must be written before any
    // percent that uses it: 14 first, then 15 to 25, then the single counters. The value is the
    // column just left of the percent.
    const auto pct = [&](int lineCol, int baseLineCol) {
        put(lineCol, percentOrPlaceholder(a.at(j, col(baseLineCol)), col(lineCol - 1), col(baseLineCol)));
    };
    // The traffic byte decides which half of the row carries numbers; the other half gets dashes,
    // so both layouts keep the same columns.
    const bool traffic = h.byte(766) != 0;
    bookkeeping(a, j, h, label);
    if (!group) {
        a.at(j, 3) = CellValue::number_(sum(k, 0, 9));
        for (int i = 0; i <= 9; ++i)
            a.at(j, 4 + i) = CellValue::number_(k[size_t(i)]);
    }
    num(14, sum(k, 11, 24));
    const int normalSums[4][2] = {{11, 13}, {14, 17}, {18, 20}, {21, 24}};
    for (int i = 0; i < 4; ++i) {
        const int c = 15 + 2 * i;
        if (traffic) {
            put(c, dashes());
            put(c + 1, noPercent());
        } else {
            num(c, sum(k, normalSums[i][0], normalSums[i][1]));
            pct(c + 1, 14);
        }
    }
    const int trafficSums[2][2] = {{11, 17}, {18, 24}};
    for (int i = 0; i < 2; ++i) {
        const int c = 23 + 2 * i;
        if (traffic) {
            num(c, sum(k, trafficSums[i][0], trafficSums[i][1]));
            pct(c + 1, 14);
        } else {
            put(c, dashes());
            put(c + 1, noPercent());
        }
    }
    // Counter 14 (i = 3), for example, goes to column 33 with its percent in 34 over column 17, or
    // with traffic to column 61 with its percent in 62 over column 23. lineRatioBase and
    // groupRatioBase repeat these bases for the total row and must change together with them.
    for (int i = 0; i < 14; ++i) {
        const int normal = 27 + 2 * i, trafficCol = 55 + 2 * i;
        const int counter = 11 + i;
        if (traffic) {
            put(normal, dashes());
            put(normal + 1, noPercent());
            num(trafficCol, k[size_t(counter)]);
            pct(trafficCol + 1, counter <= 17 ? 23 : 25);
        } else {
            num(normal, k[size_t(counter)]);
            pct(normal + 1, counter <= 13 ? 15 : counter <= 17 ? 17 : counter <= 20 ? 19 : 21);
            put(trafficCol, dashes());
            put(trafficCol + 1, noPercent());
        }
    }
    num(83, sum(k, 26, 29));
    num(84, k[27]);
    num(85, k[28] + k[29]);
    put(86, CellValue::plainText(SecondsToText(toSeconds(k[30]))));
    num(87, k[31]);
    if (kind != SHEET_LINE) {
        put(88, CellValue::plainText(SecondsToText(toSeconds(extraSeconds))));
        num(89, extraCount);
        // Columns 115 and 116 are written past col(), so they stay in place in the group layout
        // too. They keep the seconds as numbers because the duration texts cannot be summed.
        a.at(j, 115) = CellValue::number_(extraSeconds);
    }
    a.at(j, 116) = CellValue::number_(k[30]);
}

Counters lineCounters(const SourceRecords &recs, int j, int line)
{
    Counters k{};
    const qint32 *v = recs.lineCounters(j, line);
    for (size_t i = 0; i < 32; ++i)
        k[i] = v[i];
    return k;
}

// Lines count from 1; only the value 1 means used, any other byte does not.
bool lineUsed(const Block &h, int line) { return h.byte(742 + line - 1) == 1; }

using DestCounters = std::array<double, 20>;

// Destination d has 104 bytes from offset 5824, of which the first 80 are read here: destination 2
// starts at 6032.
DestCounters destCounters(const Block &r, int d)
{
    DestCounters c{};
    for (int i = 0; i < 20; ++i)
        c[size_t(i)] = r.int32(5824 + 104 * d + 4 * i);
    return c;
}

void writeDestinationRow(CellGrid &a, int j, const Block &h, const PeriodLabel &label, const DestCounters &c)
{
    const bool traffic = h.byte(766) != 0;
    bookkeeping(a, j, h, label);
    for (int i = 0; i <= 8; ++i)
        a.at(j, 3 + i) = CellValue::number_(c[size_t(i)]);
    // The same sum is the divisor of the average below, so counter 16 weighs in there although it
    // also has its own column 21.
    const double calls = c[9] + c[10] + c[11] + c[12] + c[16];
    a.at(j, 12) = CellValue::number_(calls);
    for (int i = 0; i < 4; ++i)
        a.at(j, 13 + i) = traffic ? dashes() : CellValue::number_(c[size_t(9 + i)]);
    a.at(j, 17) = traffic ? CellValue::number_(c[9] + c[10]) : dashes();
    a.at(j, 18) = traffic ? CellValue::number_(c[11] + c[12]) : dashes();
    const double seconds = c[13] + c[14] + c[15];
    a.at(j, 117) = CellValue::number_(seconds);
    a.at(j, 19) = CellValue::plainText(SecondsToText(toSeconds(seconds)));
    if (calls != 0) {
        // Whole-number division drops the fraction: 100 seconds over 3 calls give 33. The test
        // above keeps a divisor of 0 out.
        const qint64 avg = qint64(std::nearbyint(seconds)) / qint64(std::nearbyint(calls));
        a.at(j, 118) = CellValue::number_(double(avg));
        a.at(j, 20) = CellValue::plainText(SecondsToText(toSeconds(double(avg))));
    } else {
        a.at(j, 118) = CellValue::plainText(QStringLiteral("--"));
        a.at(j, 20) = CellValue::plainText(QStringLiteral("--秒"));
    }
    a.at(j, 21) = CellValue::number_(c[16]);
    a.at(j, 22) = CellValue::number_(c[17]);
}

// Destinations that are read: those with telephone digits, and the general destination 0.
std::vector<int> readDestinations(const Block &h)
{
    std::vector<int> out{0};
    for (int d = 1; d <= 100; ++d)
        if (!TelDigitsText(h, d).isEmpty())
            out.push_back(d);
    return out;
}

} // namespace

// Keeps the descriptor without duplicating it, so fd must stay open as long as records are read.
// The caller sets count and labels itself. A fresh source number makes every thread's window
// stale, and the old counter table is let go with it; numbers start at 1, so 0 can mean "no
// window".
void SourceRecords::readFrom(int fd, qint64 offset)
{
    static std::atomic<quint64> sources{0};
    base = nullptr;
    m_fd = fd;
    m_offset = offset;
    m_source = ++sources;
    dropLineCounters();
}

// j runs from 1 to count. The window is one per thread, not one per object: asking another
// file-backed SourceRecords for a record on the same thread also overwrites the bytes behind an
// earlier Block.
Block SourceRecords::record(int j) const
{
    if (base)
        return Block(base + size_t(j - 1) * kBlockSize);
    // Each sheet reads the records front to back: they are read a window at a time into the
    // thread's own buffer, so that a year of records (140 MB) is not held or mapped whole.
    constexpr int kWindow = 256;
    struct Window {
        quint64 source = 0;
        int first = 0;
        int n = 0;
        std::vector<uchar> bytes;
    };
    thread_local Window w;
    // A window begins at the record asked for, so walking backwards would read up to 256 records
    // for each step.
    if (w.source != m_source || j < w.first || j >= w.first + w.n) {
        // The last window is shorter: with 300 records, record 257 loads 44.
        const int n = std::min(kWindow, count - j + 1);
        const size_t size = size_t(n) * kBlockSize;
        // Marked empty before the buffer is touched, so a read that throws halfway cannot leave a
        // window that passes for a good one.
        w.source = 0;
        w.bytes.resize(size);
        size_t done = 0;
        while (done < size) {
            // pread takes its own position, so several threads can read through one descriptor
            // without moving each other's place.
            const ssize_t got = ::pread(m_fd, w.bytes.data() + done, size - done, off_t(m_offset + qint64(j - 1) * kBlockSize + qint64(done)));
            if (got < 0 && errno == EINTR)
                continue;
            // A result of 0 means the file ends before the record does, which is refused like a
            // read error.
            if (got <= 0)
                throw RunError(ERR_PATH_ACCESS, QStringLiteral("raw tally file unreadable at record %1").arg(j));
            done += size_t(got);
        }
        w.source = m_source;
        w.first = j;
        w.n = n;
    }
    return Block(w.bytes.data() + size_t(j - w.first) * kBlockSize);
}

// The first caller fills the table while others wait; if a read throws, call_once stays open and
// the next caller tries again. Filling it moves the thread's record window. Pointers into the
// table die with dropLineCounters, so that must not run while a sheet still uses them.
const std::vector<qint32> &SourceRecords::lineTable() const
{
    LineTable &t = *m_lines;
    std::call_once(t.made, [&] {
        t.values.resize(size_t(std::max(count, 0)) * kLineStride);
        for (int j = 1; j <= count; ++j) {
            const Block r = record(j);
            qint32 *out = t.values.data() + rowOf(j);
            for (int l = 0; l < 24; ++l)
                for (int i = 0; i < 32; ++i)
                    *out++ = r.int32(1792 + 168 * l + 4 * i);
            for (int i = 0; i < 10; ++i)
                *out++ = r.int32(128 + 4 * i);
        }
    });
    return t.values;
}

// Unused lines may hold any group number; only a used line outside 1 to 4 throws.
void checkLineGroups(const Block &h)
{
    for (int l = 1; l <= 24; ++l) {
        const int g = h.byte(512 + l - 1);
        if (lineUsed(h, l) && (g < 1 || g > 4))
            throw SourceError(ERR_SUBSCRIPT, QStringLiteral("line %1 has tally group %2").arg(l).arg(g));
    }
}

CellGrid lineSheetRows(const Block &h, const SourceRecords &recs, int kind, int index, CellGrid reuse)
{
    CellGrid a = std::move(reuse);
    // A grid of another size cannot be reused and is replaced. Cells that are skipped below are
    // never cleared, so a leftover value in a reused grid would show up in the sheet.
    if (a.rows != recs.count + 1 || a.cols != kColumns)
        a = CellGrid(recs.count + 1, kColumns);
    Q_ASSERT(std::all_of(a.cells.begin(), a.cells.end(), [](const CellValue &v) { return v == CellValue(); }));
    for (int j = 1; j <= recs.count; ++j) {
        if (kind == SHEET_LINE) {
            if (lineUsed(h, index))
                writeLineRow(a, j, h, recs.labels[size_t(j - 1)], lineCounters(recs, j, index), kind, 0, 0);
            continue;
        }
        Counters sums{};
        for (int l = 1; l <= 24; ++l) {
            if (!lineUsed(h, l) || (kind == SHEET_GROUP && h.byte(512 + l - 1) != index))
                continue;
            const qint32 *k = recs.lineCounters(j, l);
            // Summed as doubles, so 24 lines of 32-bit counters cannot overflow.
            for (size_t i = 0; i < 32; ++i)
                sums[i] += double(k[i]);
        }
        if (kind == SHEET_GROUP) {
            if (CountGroupLines(h, index) != 0)
                writeLineRow(a, j, h, recs.labels[size_t(j - 1)], sums, kind, recs.extraValue(j, 136 + 8 * (index - 1)),
                             recs.extraValue(j, 140 + 8 * (index - 1)));
        } else {
            writeLineRow(a, j, h, recs.labels[size_t(j - 1)], sums, kind, recs.extraValue(j, 128), recs.extraValue(j, 132));
        }
    }
    return a;
}

CellGrid transSheetRows(const Block &h, const SourceRecords &recs, int position)
{
    CellGrid a(recs.count + 1, kColumns);
    // Position 2 is destination 1 and position 101 is destination 100. The sum over all takes only
    // destinations with digits, plus destination 0.
    const std::vector<int> dests = position == 1 ? readDestinations(h) : std::vector<int>{position == 102 ? 0 : position - 1};
    if (position > 1 && position < 102 && TelDigitsText(h, position - 1).isEmpty())
        return a;
    for (int j = 1; j <= recs.count; ++j) {
        const Block r = recs.record(j);
        DestCounters sums{};
        for (int d : dests) {
            const DestCounters c = destCounters(r, d);
            for (size_t i = 0; i < 20; ++i)
                sums[i] += c[i];
        }
        writeDestinationRow(a, j, h, recs.labels[size_t(j - 1)], sums);
    }
    return a;
}

CellGrid treeTransSheetRows(const Block &h, const SourceRecords &recs, int tree)
{
    CellGrid a(recs.count + 1, kColumns);
    if (h.byte(738 + tree) != 1 || !isTreeUsed(h))
        return a;
    // The digits are decoded once here instead of again for every record.
    std::vector<bool> read(101, false);
    read[0] = true;
    for (int d = 1; d <= 100; ++d)
        read[size_t(d)] = !TelDigitsText(h, d).isEmpty();
    for (int j = 1; j <= recs.count; ++j) {
        const Block r = recs.record(j);
        for (int d = 0; d <= 100; ++d) {
            const double v = read[size_t(d)] ? r.int32(5824 + 104 * d + 4 * (tree == 1 ? 18 : 19)) : 0;
            // Destination 0 goes behind the others, in column 103; destination 1 is column 3. A
            // destination without digits shows 0, not a blank.
            a.at(j, d == 0 ? 103 : d + 2) = CellValue::number_(v);
        }
        bookkeeping(a, j, h, recs.labels[size_t(j - 1)]);
        a.at(j, 104) = CellValue::number_(r.int32(tree == 1 ? 1696 : 1700));
        a.at(j, 105) = CellValue::formula(QStringLiteral("SUM($C*:$CZ*)"));
    }
    return a;
}

CellGrid sentakuSheetRows(const Block &h, const SourceRecords &recs, int p)
{
    CellGrid a(recs.count + 1, kColumns);
    if (h.byte(718 + p - 1) != 1)
        return a;
    for (int j = 1; j <= recs.count; ++j) {
        const Block r = recs.record(j);
        bookkeeping(a, j, h, recs.labels[size_t(j - 1)]);
        // The first value goes last, in column 12, and values 2 to 10 take columns 3 to 11.
        for (int s = 1; s <= 10; ++s)
            a.at(j, s == 1 ? 12 : s + 1) = CellValue::number_(r.int32(896 + 40 * (p - 1) + 4 * (s - 1)));
        a.at(j, 13) = CellValue::formula(QStringLiteral("SUM($C*:$L*)"));
    }
    return a;
}

CellGrid treeSheetRows(const Block &h, const SourceRecords &recs, int tree)
{
    CellGrid a(recs.count + 1, kColumns);
    if (h.byte(738 + tree) != 1)
        return a;
    // The two trees lie one after the other: 91 counters of 4 bytes from 168 end at 532.
    const int first = tree == 1 ? 168 : 532;
    for (int j = 1; j <= recs.count; ++j) {
        const Block r = recs.record(j);
        bookkeeping(a, j, h, recs.labels[size_t(j - 1)]);
        for (int b = 1; b <= 91; ++b)
            a.at(j, b + 2) = CellValue::number_(r.int32(first + 4 * (b - 1)));
    }
    return a;
}

} // namespace tally
