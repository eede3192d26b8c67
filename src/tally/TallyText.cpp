/*
 * Holds the text, formula and header rules that the tally sheets share. A record's stamps become a
 * period label and a numeric key; rows with equal keys are later found by FindRepeatedPeriods and
 * folded into one by SumRepeatedRows. Formulas are written with '*' in place of the row number and
 * made usable by FillRowNumbers. BuildTotalRow and GetColumnVisibility depend on the column layout
 * that the row builders use, so a moved column has to be moved in all of them. Bad stamps,
 * unreadable period texts and durations that are too large throw instead of giving a doubtful
 * cell.
 */
#include "tally/TallyText.h"

#include <QDate>
#include <QRegularExpression>

#include <charconv>
#include <cmath>

#include "platform/Cp932.h"

namespace tally {

using platform::CellGrid;
using platform::CellValue;

// The largest unit is the hour, and only the units after the first are padded: 59 gives "59秒", 75
// gives "1分15秒" and 3661 gives "1時間01分01秒". A negative value takes the first branch and keeps its
// sign.
QString SecondsToText(qint32 s)
{
    // Once per row of a year: written into one buffer rather than joined from pieces.
    char16_t buf[32];
    // Large enough for any 32-bit input: 2147483647 seconds is 596523 hours, 14 characters in all.
    // A longer text form would need this size looked at again.
    char16_t *p = buf;
    const auto put = [&p](qint32 v) {
        char digits[12];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        for (const char *d = digits; d != r.ptr; ++d)
            *p++ = char16_t(*d);
    };
    const auto two = [&p](qint32 v) {
        *p++ = char16_t(u'0' + v / 10);
        *p++ = char16_t(u'0' + v % 10);
    };
    if (s < 60) {
        put(s);
    } else if (s < 3600) {
        put(s / 60);
        *p++ = u'分';
        two(s % 60);
    } else {
        put(s / 3600);
        *p++ = u'時';
        *p++ = u'間';
        two((s % 3600) / 60);
        *p++ = u'分';
        two(s % 60);
    }
    *p++ = u'秒';
    return QString(reinterpret_cast<const QChar *>(buf), qsizetype(p - buf));
}

qint32 toSeconds(double value)
{
    const double r = std::nearbyint(value);
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well; converting such a value to an integer would be undefined.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw RunError(ERR_OVERFLOW, QStringLiteral("duration beyond 32 bits"));
    return qint32(r);
}

// Counts from 1 and handles one or two letters, up to 702 (ZZ). For 118 the first letter is (118 -
// 27) / 26 = 3, D, and the second 117 % 26 = 13, N: "DN".
QString ColumnLetters(int n)
{
    if (n < 27)
        return QString(QChar(u'A' + (n - 1)));
    return QString(QChar(u'A' + (n - 27) / 26)) + QChar(u'A' + (n - 1) % 26);
}

// The '*' stands for the row and lets one formula serve all rows; it is no valid formula until
// FillRowNumbers has run.
QString percentFormula(int value, int base)
{
    return QStringLiteral("$") + ColumnLetters(value) + QStringLiteral("*/$") + ColumnLetters(base) + QStringLiteral("*");
}

// Joins the ranges again into pieces of at most 255 characters without cutting a range in two.
// With ranges of 8 characters, 28 fit in a piece: the 29th would make it 252 + 8 + 1 = 261.
QStringList SplitRangeList(const QString &list)
{
    QStringList pieces;
    if (list.isEmpty())
        return pieces;
    const QStringList items = list.split(u',');
    QString p;
    const auto flush = [&] {
        // Each range was added with a comma behind it, and the last comma goes here.
        pieces << p.left(p.size() - 1);
    };
    for (int i = 0; i < items.size(); ++i) {
        const QString &x = items[i];
        const bool last = i == items.size() - 1;
        if (p.size() + x.size() + (last ? 0 : 1) < 256) {
            p += x + u',';
        } else {
            flush();
            p = x + u',';
        }
    }
    flush();
    return pieces;
}

// ---------------------------------------------------------------------------- period labels

namespace {

// Day 0 of the hour and day keys. Keys are compared with one another, so moving this date would
// put new keys out of step with those already stored in a sheet.
const QDate kKeyBase(2006, 1, 1);

// Each half of the byte is one decimal digit: 0x25 is 25, while 0x1A throws.
int bcd(quint8 b)
{
    const int hi = b >> 4, lo = b & 0x0F;
    if (hi > 9 || lo > 9)
        throw SourceError(ERR_TYPE, QStringLiteral("stamp byte 0x%1 is not BCD").arg(b, 2, 16, QLatin1Char('0')));
    return hi * 10 + lo;
}

// A stamp may be blank, so reading one does not check the date. date() does, and throws; it is
// therefore called only for the stamp the label is really built from.
struct Stamp {
    int year = 0, month = 0, day = 0, weekday = 0, hour = 0, minute = 0;
    bool present = false;
    QDate date() const
    {
        const QDate d(year, month, day);
        if (!d.isValid())
            throw SourceError(ERR_TYPE, QStringLiteral("stamp is no valid date"));
        return d;
    }
};

Stamp readStamp(const Block &r, int offset)
{
    Stamp s;
    const int y = bcd(r.byte(offset));
    // A year byte of 0 marks the stamp as not set.
    s.present = y != 0;
    s.year = 2000 + y;
    s.month = bcd(r.byte(offset + 1));
    s.day = bcd(r.byte(offset + 2));
    s.weekday = r.byte(offset + 3);
    s.hour = bcd(r.byte(offset + 4));
    s.minute = bcd(r.byte(offset + 5));
    // The value is not kept; the call is there for its check, so a byte that is not BCD still
    // refuses the record.
    bcd(r.byte(offset + 6));
    return s;
}

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
// Qt's dayOfWeek: 1 Monday ... 7 Sunday; the marks count 1 Sunday ... 7 Saturday.
QString calendarMark(const QDate &d) { return WeekdayMark(d.dayOfWeek() % 7 + 1); }
QString dateText(const QDate &d) { return QString::number(d.year()) + u'年' + two(d.month()) + u'月' + two(d.day()) + u'日' + calendarMark(d); }
QString monthDay(const QDate &d) { return two(d.month()) + u'月' + two(d.day()) + u'日' + calendarMark(d); }
QString hourMinute(int hour) { return two(hour) + QStringLiteral("時00分"); }

// Weeks run Monday to Sunday, and week 1 starts on Monday 2 January 2006. Earlier days need their
// own rounding because integer division cuts toward 0: 1 January 2006 is day -1 and must fall in
// week 0, not in week 1.
qint32 weekKey(const QDate &d)
{
    const qint64 days = QDate(2006, 1, 2).daysTo(d);
    return qint32((days >= 0 ? days / 7 : -((-days + 6) / 7)) + 1);
}

// Steps back a day at a time while the week key stays the same, which ends on the Monday: 5
// January 2006 goes back to 2 January. Taking the start from weekKey keeps labels and keys on the
// same week limits.
QDate WeekStartDate(const QDate &d)
{
    const qint32 key = weekKey(d);
    QDate r = d;
    for (int i = 0; i < 7; ++i) {
        const QDate prev = r.addDays(-1);
        if (weekKey(prev) != key)
            break;
        r = prev;
    }
    return r;
}

QString extraPart(const Stamp &s)
{
    return two(s.month) + u'月' + two(s.day) + u'日' + WeekdayMark(s.weekday) + two(s.hour) + u'時' + two(s.minute) + u'分';
}

} // namespace

// A weekday outside 1 to 7 gives an empty text, not an error, so a stamp with such a byte just
// loses its mark.
QString WeekdayMark(int weekday)
{
    static const char16_t *marks[] = {u"(日)", u"(月)", u"(火)", u"(水)", u"(木)", u"(金)", u"(土)"};
    if (weekday < 1 || weekday > 7)
        return QString();
    return QString::fromUtf16(marks[weekday - 1]);
}

// Reads the key back out of the label text, so labels and this pattern have to change together.
// Hour keys count hours and day keys count days from 1 January 2006; month keys count months from
// January 2006. 2 January 2006, 9時, gives 1 * 24 + 9 = 33 by the hour, and March 2007 gives 12 + 2
// = 14 by the month.
qint32 ComputePeriodKey(int interval, const QString &textIn)
{
    QString text = textIn;
    // The weekday mark stands between the day and the hour, where the pattern expects the hour to
    // follow at once; it has to go first.
    const int open = text.indexOf(u'(');
    if (open >= 0) {
        const int close = text.indexOf(u')');
        text = text.left(open) + (close >= 0 ? text.mid(close + 1) : QString());
    }
    // Placeholder dashes mean there is no date. The key -1 is below 0, and FindRepeatedPeriods
    // folds no such rows.
    if (text.contains(u'-'))
        return -1;
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)年(\\d+)月(?:(\\d+)日)?(?:(\\d+)時)?"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        throw RunError(ERR_TYPE, QStringLiteral("period text without a date"));
    const int year = m.captured(1).toInt(), month = m.captured(2).toInt();
    // A month label has no day and counts as the 1st; a missing hour comes out as 0.
    const int day = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    const int hour = m.captured(4).toInt();
    const QDate d(year, month, day);
    if (!d.isValid())
        throw RunError(ERR_TYPE, QStringLiteral("period text without a valid date"));
    switch (interval) {
    case TALLY_HOUR: return qint32(kKeyBase.daysTo(d) * 24 + hour);
    case TALLY_DAY: return qint32(kKeyBase.daysTo(d));
    case TALLY_WEEK: return weekKey(d);
    default: return (year - 2006) * 12 + (month - 1);
    }
}

// The start stamp names the period when it is set. Without it the end stamp is used: as it stands
// when byte 31 is not 0, otherwise moved back by one period, because the end then lies in the
// following one.
PeriodLabel MakePeriodLabel(int period, const Block &record)
{
    // Both stamps are decoded whichever one is used, so a byte that is not BCD in either refuses
    // the record.
    const Stamp start = readStamp(record, 16);
    const Stamp end = readStamp(record, 24);
    const bool endAsStart = record.byte(31) != 0;
    PeriodLabel out;
    QString keyText;
    switch (period) {
    case TALLY_HOUR: {
        QDateTime s;
        // An hour byte of 24 is taken as 0 of the same date.
        if (start.present)
            s = QDateTime(start.date(), QTime(start.hour % 24, 0));
        else if (endAsStart)
            s = QDateTime(end.date(), QTime(end.hour % 24, 0));
        else
            s = QDateTime(end.date(), QTime(end.hour % 24, 0)).addSecs(-3600);
        out.label1 = dateText(s.date());
        const int h = s.time().hour();
        out.label2 = hourMinute(h) + u'～' + hourMinute((h + 1) % 24);
        keyText = out.label1 + two(h) + QStringLiteral("時00分");
        break;
    }
    case TALLY_DAY: {
        QDate d;
        QString mark;
        if (start.present) {
            d = start.date();
            mark = WeekdayMark(start.weekday);
        } else if (endAsStart) {
            d = end.date();
            mark = WeekdayMark(end.weekday);
        } else {
            // The weekday in the end stamp belongs to the following day, so the mark is worked out
            // from the shifted date here, while the other two branches show the stamp's own.
            d = end.date().addDays(-1);
            mark = calendarMark(d);
        }
        out.label1 = QString::number(d.year()) + u'年';
        out.label2 = two(d.month()) + u'月' + two(d.day()) + u'日' + mark;
        keyText = out.label1 + out.label2;
        break;
    }
    // With a start stamp the label runs from Monday to Sunday, without one from Monday to the next
    // Monday. The key comes from the first Monday in all cases: an end on 11 January 2006, moved
    // back, gives 2 to 9 January and key 1.
    case TALLY_WEEK: {
        QDate from, to;
        if (start.present) {
            from = WeekStartDate(start.date());
            to = from.addDays(6);
        } else if (endAsStart) {
            from = WeekStartDate(end.date());
            to = from.addDays(7);
        } else {
            to = WeekStartDate(end.date());
            from = to.addDays(-7);
        }
        out.label1 = QString::number(from.year()) + u'年';
        out.label2 = monthDay(from) + u'～' + monthDay(to);
        keyText = out.label1 + monthDay(from);
        break;
    }
    case TALLY_MONTH: {
        int y, m;
        if (start.present) {
            y = start.year, m = start.month;
        } else {
            y = end.year, m = end.month;
            // The step back from January leads to December of the year before: 2007/1 becomes
            // 2006/12.
            if (!endAsStart && --m == 0)
                m = 12, --y;
        }
        // This case never asks for a full date, so the month needs its own check; a month byte of
        // 0 ends here too.
        if (m < 1 || m > 12)
            throw SourceError(ERR_TYPE, QStringLiteral("month out of range"));
        out.label1 = QString::number(y) + u'年';
        out.label2 = two(m) + u'月';
        keyText = out.label1 + out.label2;
        break;
    }
    // Extra periods show both stamps in full. Their fixed key below 0 keeps them from being folded
    // together as repeats.
    default:
        out.label1 = start.present ? QString::number(start.year) + u'年' : QStringLiteral(" ----年");
        out.label2 = (start.present ? extraPart(start) : QStringLiteral("--月--日(--)--時--分")) + u'～' + extraPart(end);
        out.key = -10;
        return out;
    }
    out.key = ComputePeriodKey(period, keyText);
    return out;
}

// ---------------------------------------------------------------------------- total rows

void FillRowNumbers(CellGrid &grid, int firstRow, FilledTexts *made)
{
    for (int i = 1; i <= grid.rows; ++i) {
        const int row = firstRow + i - 1;
        char digits[12];
        const qsizetype n = qsizetype(std::to_chars(digits, digits + sizeof digits, row).ptr - digits);
        std::vector<FilledTexts::Entry> *known = nullptr;
        size_t at = 0;  // columns come in ascending order: the next entry is looked at first
        if (made && row >= 0) {
            if (made->rows.size() <= size_t(row))
                made->rows.resize(size_t(row) + 1);
            // Taken after the resize, which may move the rows to other memory.
            known = &made->rows[size_t(row)];
        }
        for (int c = 1; c <= grid.cols; ++c) {
            CellValue &v = grid.at(i, c);
            if (v.kind != CellValue::Kind::Formula && v.kind != CellValue::Kind::Text)
                continue;
            const qsizetype stars = v.text.count(u'*');
            if (stars == 0)
                continue;
            FilledTexts::Entry *entry = nullptr;
            if (known) {
                while (at < known->size() && (*known)[at].col < c)
                    ++at;
                // Inserted at its place and not appended, because the forward search depends on
                // ascending columns.
                if (at == known->size() || (*known)[at].col != c)
                    known->insert(known->begin() + qsizetype(at), FilledTexts::Entry{c, QString(), QString()});
                entry = &(*known)[at];
                // A column can hold another formula on the next sheet, so the text is compared and
                // the entry replaced when it differs.
                if (entry->placeholder == v.text) {
                    v.text = entry->filled;
                    continue;
                }
            }
            // One new string per cell, written in place: a year of rows has hundreds of thousands.
            QString filled(v.text.size() + stars * (n - 1), Qt::Uninitialized);
            QChar *out = filled.data();
            for (const QChar ch : std::as_const(v.text)) {
                if (ch == u'*') {
                    for (qsizetype d = 0; d < n; ++d)
                        *out++ = QLatin1Char(digits[d]);
                } else {
                    *out++ = ch;
                }
            }
            if (entry) {
                entry->placeholder = std::move(v.text);
                entry->filled = filled;
            }
            v.text = std::move(filled);
        }
    }
}

// The kinds have headings of different height; TotalFormulas uses the same number as the first row
// of its sums.
int firstDataRow(int kind) { return kind == SHEET_TRANS ? 7 : kind == SHEET_TREE_TRANS ? 4 : 6; }

QString lastBorderedColumn(int kind)
{
    // In the order of TallySheetKind, which must be 0 to 7 here. These are the last columns the
    // row builders fill for display: CI is 87 for a line sheet, CK is 89 for all lines.
    static const char *cols[] = {"CI", "BZ", "CK", "BZ", "V", "CO", "M", "DA"};
    return QString::fromLatin1(cols[kind]);
}

// The two all-lines kinds share the category of their single sheets. The index is the kind,
// unchecked.
int categoryOfKind(int kind)
{
    static const int cats[] = {CAT_LINE, CAT_LINE_GROUP, CAT_LINE, CAT_LINE_GROUP, CAT_TRANS, CAT_TREE,
                               CAT_SENTAKU_TRANS, CAT_TREE_TRANS};
    return cats[kind];
}

namespace {

// Formulas over the data rows f0 to g - 1, where g is the row of the total itself. With f0 = 6 and
// g = 37, column 15 gives "$O6:$O36". These carry real row numbers, not '*'.
struct TotalFormulas {
    int f0, g;
    QString range(int c) const
    {
        const QString x = ColumnLetters(c);
        return QStringLiteral("$%1%2:$%1%3").arg(x).arg(f0).arg(g - 1);
    }
    CellValue sum(int c) const { return CellValue::formula(QStringLiteral("SUM(") + range(c) + u')'); }
    CellValue ratio(int c, int base) const
    {
        // Divides the column sums instead of averaging the row percents, and shows the placeholder
        // when the base sums to 0.
        return CellValue::formula(QStringLiteral("IF(SUM(%1)<>0,SUM(%2)/SUM(%1),\"--.-%\")").arg(range(base), range(c)));
    }
    QString timeBody(int c) const
    {
        // Refers to the total cell of column c in row g, not to the data rows, so that column
        // needs its own total there or the time is wrong. The layout of the text follows
        // SecondsToText.
        const QString x = QStringLiteral("$") + ColumnLetters(c) + QString::number(g);
        return QStringLiteral("IF(%1>=3600,INT(%1/3600)&\"時間\"&TEXT(INT(MOD(%1,3600)/60),\"00\")&\"分\"&TEXT(MOD(%1,60),\"00\")&\"秒\","
                              "IF(%1>=60,INT(%1/60)&\"分\"&TEXT(MOD(%1,60),\"00\")&\"秒\",%1&\"秒\"))")
            .arg(x);
    }
    CellValue time(int c) const { return CellValue::formula(timeBody(c)); }
};

// Gives the column a percent is taken of, the same ones writeLineRow uses: column 34 is the share
// of 33 in 17.
int lineRatioBase(int c)  // c: the ratio column of the line layout
{
    if (c <= 26) return 14;
    if (c <= 32) return 15;
    if (c <= 40) return 17;
    if (c <= 46) return 19;
    if (c <= 54) return 21;
    if (c <= 68) return 23;
    return 25;
}

// The line bases with all columns moved 11 left: line column 34 over 17 is group column 23 over 6.
int groupRatioBase(int c)
{
    if (c <= 15) return 3;
    if (c <= 21) return 4;
    if (c <= 29) return 6;
    if (c <= 35) return 8;
    if (c <= 43) return 10;
    if (c <= 57) return 12;
    return 14;
}

} // namespace

// Fills row n + 1 of the grid, which must exist, and g must be the sheet row where that row lands,
// since the formulas name it. Columns of dashes need no special case: SUM passes over text, so
// they total 0 and their percents fall to the placeholder.
void BuildTotalRow(CellGrid &grid, int kind, int n, int g)
{
    const TotalFormulas t{firstDataRow(kind), g};
    const int r = n + 1;
    grid.at(r, 1) = CellValue::plainText(QStringLiteral("計"));
    switch (kind) {
    case SHEET_LINE:
    case SHEET_LINE_ALL:
        for (int c = 3; c <= 14; ++c)
            grid.at(r, c) = t.sum(c);
        // Values stand in odd columns and their percents in the even ones after them; in the group
        // layout it is the other way round, because 11 is odd.
        for (int c = 15; c <= 82; ++c)
            grid.at(r, c) = c % 2 ? t.sum(c) : t.ratio(c - 1, lineRatioBase(c));
        for (int c = 83; c <= 85; ++c)
            grid.at(r, c) = t.sum(c);
        grid.at(r, 86) = t.time(116);
        grid.at(r, 87) = t.sum(87);
        // A single line sheet has no values in 88, 89 and 115, as writeLineRow leaves them out for
        // that kind.
        if (kind == SHEET_LINE_ALL) {
            grid.at(r, 88) = t.time(115);
            grid.at(r, 89) = t.sum(89);
            grid.at(r, 115) = t.sum(115);
        }
        grid.at(r, 116) = t.sum(116);
        break;
    case SHEET_GROUP:
    case SHEET_GROUP_ALL:
        grid.at(r, 3) = t.sum(3);
        for (int c = 4; c <= 71; ++c)
            grid.at(r, c) = c % 2 == 0 ? t.sum(c) : t.ratio(c - 1, groupRatioBase(c));
        for (int c = 72; c <= 74; ++c)
            grid.at(r, c) = t.sum(c);
        grid.at(r, 75) = t.time(116);
        grid.at(r, 76) = t.sum(76);
        grid.at(r, 77) = t.time(115);
        grid.at(r, 78) = t.sum(78);
        grid.at(r, 115) = t.sum(115);
        grid.at(r, 116) = t.sum(116);
        break;
    case SHEET_TRANS:
        for (int c = 3; c <= 18; ++c)
            grid.at(r, c) = t.sum(c);
        grid.at(r, 19) = t.time(117);
        // Column 118 holds text when there were no calls, so this tests the calls again before
        // doing arithmetic on it.
        grid.at(r, 20) = CellValue::formula(QStringLiteral("IF(SUM(%1)<>0,%2,\"--秒\")").arg(t.range(12), t.timeBody(118)));
        grid.at(r, 21) = t.sum(21);
        grid.at(r, 22) = t.sum(22);
        grid.at(r, 117) = t.sum(117);
        // The average comes from the totals: rows of 100 seconds with 1 call and 20 seconds with 3
        // calls give 120 / 4 = 30.
        grid.at(r, 118) = CellValue::formula(
            QStringLiteral("IF(SUM(%1)<>0,INT(SUM(%2)/SUM(%1)),\"'--\")").arg(t.range(12), t.range(117)));
        break;
    default: {
        // The selection and tree transfer sheets include their own sum column, 13 and 105; the
        // tree sheet has none and ends at 93.
        const int last = kind == SHEET_TREE ? 93 : kind == SHEET_SENTAKU_TRANS ? 13 : 105;
        for (int c = 3; c <= last; ++c)
            grid.at(r, c) = t.sum(c);
    }
    }
}

// ---------------------------------------------------------------------------- column visibility

ColumnVisibility GetColumnVisibility(const Block &h, int kind, int tab)
{
    QStringList show, hide;
    const auto add = [&](const char *range, bool flag) { (flag ? show : hide) << QString::fromLatin1(range); };
    const auto addCols = [&](int a, int b, bool flag) { (flag ? show : hide) << ColumnLetters(a) + u':' + ColumnLetters(b); };
    const bool rud = h.byte(2566) != 0;
    const bool sen = rud && h.byte(2567), tre = rud && h.byte(2568), dir = rud && h.byte(2569),
               muz = rud && h.byte(2570), imm = rud && h.byte(2571);
    const bool hold = h.byte(2572) != 0;
    const bool ans = hold && h.byte(2573), abn = hold && h.byte(2575);
    // The single-counter columns need the value 2, while 1 is enough for the summed ones. With
    // 2572 = 1, 2573 = 2 and 766 = 0, a line sheet shows O:R and AA:AN and hides W:X and BC:BP.
    const bool ansd = hold && h.byte(2573) == 2, abnd = hold && h.byte(2575) == 2;
    const bool out = h.byte(2577) != 0, oth = h.byte(2578) != 0, trf = h.byte(766) != 0;
    switch (kind) {
    case SHEET_LINE:
    case SHEET_LINE_ALL:
        add("C:C,K:K,M:M", rud); add("D:E", sen); add("F:G", tre); add("H:I", dir); add("J:J", muz);
        add("L:L", imm); add("N:N", hold); add("O:R", ans && !trf); add("S:V", abn && !trf);
        add("W:X", ans && trf); add("Y:Z", abn && trf); add("AA:AN", ansd && !trf); add("AO:BB", abnd && !trf);
        add("BC:BP", ansd && trf); add("BQ:CD", abnd && trf); add("CE:CG", out);
        add(kind == SHEET_LINE ? "CH:CI" : "CH:CK", oth);
        break;
    case SHEET_GROUP:
    case SHEET_GROUP_ALL:
        add("C:C", hold); add("D:G", ans && !trf); add("H:K", abn && !trf); add("L:M", ans && trf);
        add("N:O", abn && trf); add("P:AC", ansd && !trf); add("AD:AQ", abnd && !trf); add("AR:BE", ansd && trf);
        add("BF:BS", abnd && trf); add("BT:BV", out); add("BW:BZ", oth);
        break;
    case SHEET_TRANS:
        add("C:G,I:K", rud); add("H:H", imm); add("M:P", hold && !trf); add("Q:R", hold && trf); add("L:L,S:V", hold);
        break;
    default: {
        const int n = kind == SHEET_TREE ? 91 : kind == SHEET_SENTAKU_TRANS ? 10 : 102;
        // Counter k stands in column k + 2. Each kind has its own test: any value but 0, a value
        // up to 100, or exactly 1.
        const auto flag = [&](int k) {
            if (kind == SHEET_TREE)
                return h.byte(947 + 91 * (tab - 1) + (k - 1)) != 0;
            if (kind == SHEET_SENTAKU_TRANS)
                return h.byte(10615 + 10 * (tab - 1) + (k - 1)) <= 100;
            return h.byte(10815 + 102 * (tab - 1) + (k - 1)) == 1;
        };
        // Joins neighbours of equal state into one range to keep the lists short. If 1 to 3 of 10
        // are on and the rest off, C:E is shown and F:L hidden. The sum column behind them gets no
        // entry.
        bool state = flag(1);
        int start = 1;
        for (int k = 2; k <= n; ++k) {
            if (flag(k) != state) {
                addCols(start + 2, k + 1, state);
                state = flag(k);
                start = k;
            }
        }
        // The last run has no change after it to close it, so it is added here.
        addCols(start + 2, n + 2, state);
    }
    }
    return {show.join(u','), hide.join(u',')};
}

// ---------------------------------------------------------------------------- repeated periods

namespace {

double number(const CellValue &v) { return v.kind == CellValue::Kind::Number ? v.number : 0; }

// The cell as the typed text the percent test looks at.
QString cellText(const CellValue &v)
{
    if (v.kind == CellValue::Kind::Number)
        return QString::number(v.number);
    return v.toInput();
}

} // namespace

// Reads a flag or key whether the cell holds a number or typed digits. An empty cell counts as 0
// and is tested before the parse result, since an empty text does not parse either; other text
// throws.
qint64 wholeNumber(const CellValue &v)
{
    if (v.kind == CellValue::Kind::Number)
        return qint64(std::nearbyint(v.number));
    bool ok = false;
    const qint64 n = v.text.trimmed().toLongLong(&ok);
    if (v.kind == CellValue::Kind::Empty)
        return 0;
    if (!ok)
        throw RunError(ERR_TYPE, QStringLiteral("bookkeeping cell is not a number"));
    return n;
}

// Finds runs of neighbouring rows with the same key between rows f0 and g - 1; equal keys further
// apart are not joined. Both vectors are indexed by sheet row - 1, and rows past their end count
// as 0. If rows 6 and 7 have key 5 and row 8 has key 6, the block is $A6:$DN7, row 7 is to be
// deleted and row 6 is the one that stays.
RepeatedPeriods FindRepeatedPeriods(const std::vector<CellValue> &flags, const std::vector<CellValue> &keys,
                                    int kind, int f0, int g)
{
    RepeatedPeriods out;
    if (g - 1 < f0)
        return out;
    const auto at = [](const std::vector<CellValue> &v, int r) { return size_t(r - 1) < v.size() ? wholeNumber(v[size_t(r - 1)]) : 0; };
    qint64 flag = at(flags, f0), key = at(keys, f0);
    int e = f0;
    // These layouts have no separate traffic columns, so rows with different flags can still be
    // added up. In the others such rows fill different columns and have to stay apart.
    const bool foldAcrossFlags = kind == SHEET_TREE || kind == SHEET_SENTAKU_TRANS || kind == SHEET_TREE_TRANS;
    const auto append = [&](int last, bool keyChanged) {
        // A single row is no repeat, and a key below 0 names no period.
        if (last > e && key >= 0) {
            const QString range = QStringLiteral("A%1:DN%2").arg(e).arg(last);
            // The '$' form marks a block that ended because the key changed; one that ended only
            // because the flag changed is written without it.
            out.blocks << (keyChanged ? QStringLiteral("$A%1:$DN%2").arg(e).arg(last) : range);
            out.deletions << QStringLiteral("%1:%2").arg(e + 1).arg(last);
            out.firstRows << QStringLiteral("A%1:DN%1").arg(e);
        }
    };
    for (int r = f0 + 1; r <= g - 1; ++r) {
        const qint64 rk = at(keys, r), rf = at(flags, r);
        if (!(rk == key && (foldAcrossFlags || rf == flag))) {
            append(r - 1, rk != key);
            e = r;
        }
        // Updated only after append, which reads the key of the run that has just ended.
        flag = rf;
        key = rk;
    }
    append(g - 1, true);
    return out;
}

// Folds the rows of one block into its first row; the other rows keep their values and are left
// for the caller to remove. Labels, flag and key of row 1 stay as they are. New percents and sums
// are formulas with '*' again, so FillRowNumbers has to run on the result.
void SumRepeatedRows(CellGrid &b, int kind)
{
    const int n = b.rows;
    const auto colSum = [&](int c) {
        double s = 0;
        for (int i = 1; i <= n; ++i)
            s += number(b.at(i, c));
        return s;
    };
    const auto set = [&](int c, double v) { b.at(1, c) = CellValue::number_(v); };
    // A single row with dashes makes the whole result dashes, since a sum of the remaining rows
    // would pass for a full one.
    const auto placeholderSum = [&](int c) {
        for (int i = 1; i <= n; ++i) {
            const CellValue &v = b.at(i, c);
            if (v.kind == CellValue::Kind::Text && v.text.contains(QStringLiteral("----"))) {
                b.at(1, c) = CellValue::plainText(QStringLiteral("----"));
                return;
            }
        }
        set(c, colSum(c));
    };
    const auto percent = [&](int c, int d) {
        const CellValue &v = b.at(1, c);
        const CellValue &base = b.at(1, d);
        const auto isDashes = [](const CellValue &x) { return x.kind == CellValue::Kind::Text && x.text == QStringLiteral("----"); };
        // The base is compared as text, so a typed "0" counts as zero just like the number 0.
        // Either way the placeholder avoids a division by 0.
        if (isDashes(v) || isDashes(base) || cellText(base) == u"0")
            b.at(1, c + 1) = CellValue::plainText(QStringLiteral("--.-%"));
        else
            b.at(1, c + 1) = CellValue::formula(percentFormula(c, d));
    };
    const auto text = [&](int c, int from) { b.at(1, c) = CellValue::plainText(SecondsToText(toSeconds(number(b.at(1, from))))); };
    switch (kind) {
    case SHEET_LINE:
    case SHEET_LINE_ALL:
        set(116, colSum(116));
        if (kind == SHEET_LINE_ALL)
            set(115, colSum(115));
        // Ascending order matters: percent looks at the folded base in row 1, and the bases 14 to
        // 25 lie left of the columns that use them. Columns 115 and 116 are done before the loop
        // and match no branch in it, because a second sum would add row 1's total once more.
        for (int c = 3; c <= 116; ++c) {
            if (c <= 14 || c == 83 || c == 84 || c == 85 || c == 87)
                set(c, colSum(c));
            else if (c <= 81 && c % 2) {
                placeholderSum(c);
                percent(c, lineRatioBase(c + 1));
            } else if (c == 86)
                text(86, 116);
            else if (c == 88 && kind == SHEET_LINE_ALL)
                text(88, 115);
            else if (c == 89 && kind == SHEET_LINE_ALL)
                set(89, colSum(89));
        }
        break;
    case SHEET_GROUP:
    case SHEET_GROUP_ALL:
        set(115, colSum(115));
        set(116, colSum(116));
        for (int c = 3; c <= 116; ++c) {
            if (c == 3 || c == 72 || c == 73 || c == 74 || c == 76 || c == 78)
                set(c, colSum(c));
            else if (c >= 4 && c <= 70 && c % 2 == 0) {
                placeholderSum(c);
                percent(c, groupRatioBase(c + 1));
            } else if (c == 75)
                text(75, 116);
            else if (c == 77)
                text(77, 115);
        }
        break;
    case SHEET_TRANS:
        // Runs downward so that 118 and 117 are written before columns 20 and 19 turn them into
        // text. Column 12 is set along with 117, and no later branch touches it.
        for (int c = 118; c >= 3; --c) {
            if (c == 117) {
                set(117, colSum(117));
                const double s = colSum(12);
                if (s != 0) {
                    const qint64 whole = qint64(std::nearbyint(s));
                    set(12, s);
                    set(118, double(qint64(std::nearbyint(colSum(117))) / whole));
                } else {
                    set(12, 0);
                    b.at(1, 118) = CellValue::plainText(QStringLiteral("--"));
                }
            } else if (c <= 11 || c == 21 || c == 22)
                set(c, colSum(c));
            else if (c >= 13 && c <= 18)
                placeholderSum(c);
            else if (c == 20)
                b.at(1, 20) = b.at(1, 118).kind == CellValue::Kind::Text
                                  ? CellValue::plainText(QStringLiteral("--秒"))
                                  : CellValue::plainText(SecondsToText(toSeconds(number(b.at(1, 118)))));
            else if (c == 19)
                text(19, 117);
        }
        break;
    case SHEET_TREE:
        for (int c = 3; c <= 93; ++c)
            set(c, colSum(c));
        break;
    case SHEET_SENTAKU_TRANS:
        for (int c = 3; c <= 12; ++c)
            set(c, colSum(c));
        b.at(1, 13) = CellValue::formula(QStringLiteral("SUM($C*:$L*)"));
        break;
    default:
        for (int c = 3; c <= 104; ++c)
            set(c, colSum(c));
        b.at(1, 105) = CellValue::formula(QStringLiteral("SUM($C*:$CZ*)"));
    }
}

// Joins marked rows into ranges up to the last bordered column. Marks 1, 1, 0, 1 in rows 6 to 9 of
// a line sheet, with g = 10, give "A6:CI7,A9:CI9". The vector is indexed by row - 1, and rows past
// its end count as unmarked.
QString ListHighlightRanges(const std::vector<CellValue> &dh, int kind, int f0, int g)
{
    const QString e = lastBorderedColumn(kind);
    const auto d = [&](int r) { return size_t(r - 1) < dh.size() ? number(dh[size_t(r - 1)]) : 0.0; };
    QStringList out;
    bool on = d(f0) != 0;
    int start = f0;
    for (int r = f0 + 1; r <= g - 1; ++r) {
        if (!on && d(r) == 1)
            start = r;
        if (on && d(r) == 0)
            out << QStringLiteral("A%1:%2%3").arg(start).arg(e).arg(r - 1);
        on = d(r) != 0;
    }
    // A run that reaches the last data row is closed here, short of the total row g.
    if (on)
        out << QStringLiteral("A%1:%2%3").arg(start).arg(e).arg(g - 1);
    return out.join(u',');
}

// ---------------------------------------------------------------------------- header texts

QString headerName(const Block &h, int offset)
{
    QByteArray raw = h.bytes(offset, 20);
    QByteArray kept;
    // 0x00 and 0xFF are fill; a lead byte keeps its trail byte whatever it is.
    for (int i = 0; i < raw.size(); ++i) {
        const quint8 b = quint8(raw[i]);
        if (b == 0x00 || b == 0xFF)
            continue;
        // The two ranges of CP932 lead bytes; the byte after one is copied unseen by the fill test
        // above.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        kept += char(b);
        if (lead && i + 1 < raw.size())
            kept += raw[++i];
    }
    QString text = platform::cp932::decode(kept);
    text.remove(QChar(0xFFFD));
    return text;
}

namespace {
// Each half byte is one dial character. 0 and F are fill, and the digit zero is stored as A: the
// bytes 03 A1 2F give "3012". Because 0 is dropped anyway, the missing leading zero in the hex
// text of a small byte does no harm.
QString dialDigits(const QByteArray &bytes, bool selectVariant)
{
    QString hex;
    for (char c : bytes)
        hex += QString::number(quint8(c), 16).toUpper();
    QString out;
    for (QChar c : hex) {
        switch (c.unicode()) {
        case u'0': case u'F': break;
        case u'A': out += u'0'; break;
        case u'B': out += u'*'; break;
        case u'C': out += u'#'; break;
        case u'D': out += selectVariant ? u'D' : u'P'; break;
        case u'E': out += u'E'; break;
        default: out += c;
        }
    }
    return out;
}
} // namespace

// Nine bytes for each destination, so up to 18 characters. An empty result is what the row
// builders take as "destination not in use", also for a number outside 1 to 100.
QString TelDigitsText(const Block &h, int n)
{
    if (n < 1 || n > 100)
        return QString();
    return dialDigits(h.bytes(1636 + 9 * (n - 1), 9), false);
}

QString SelectionNumberText(const Block &h, int p, int s)
{
    // One byte, so at most two characters; p and s both count from 1 and are not checked.
    return dialDigits(h.bytes(767 + 9 * (p - 1) + (s - 1), 1), true);
}

DestinationInfo GetDestinationInfo(const Block &h, int n)
{
    if (n < 1 || n > 100)
        return {};
    return {headerName(h, 3152 + 20 * (n - 1)), TelDigitsText(h, n), h.byte(1536 + (n - 1))};
}

// Counts only lines that are in use, so a group named solely by unused lines gives 0 and its sheet
// stays blank.
int CountGroupLines(const Block &h, int group)
{
    int count = 0;
    for (int l = 1; l <= 24; ++l)
        if (h.byte(512 + l - 1) == group && h.byte(742 + l - 1) == 1)
            ++count;
    return count;
}

QString fullWidthNumber(int n)
{
    QString s = QString::number(n);
    // Only digits are moved to the full-width forms from U+FF10 on: 12 becomes "１２", and a minus
    // sign stays as it is.
    for (QChar &c : s)
        if (c.isDigit())
            c = QChar(0xFF10 + c.digitValue());
    return s;
}

// Keeps to Excel's rules for sheet names: no []:*?/\, no apostrophe at either end, at most 31
// characters. The result can be empty, and two long names can become equal, so the caller has to
// deal with both.
QString validSheetName(const QString &name)
{
    QString out;
    for (QChar c : name)
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20)
            out += c;
    while (out.startsWith(u'\''))
        out.remove(0, 1);
    out = out.left(31);
    // Done after the cut, which may leave an apostrophe at the new end.
    while (out.endsWith(u'\''))
        out.chop(1);
    return out;
}

} // namespace tally
