// Annual calendar, holidays and day patterns in the image.

#include "registration/TourokuClass.h"

#include "model/DayBookkeeping.h"
#include "model/DayCalendar.h"
#include "model/DaySchedule.h"
#include "model/MessageChMap.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "registration/ImageDb.h"
#include "registration/ImageRules.h"

#include <QDate>
#include <QSet>

using namespace registration;
using namespace registration::detail;

namespace {

constexpr int kCalendarYear = 0x6610;
constexpr int kCalendarDays = 0x6611;
// Five times 366. Five calendar years have at most two leap days, 1827 days in all, so a written
// calendar stays inside this area.
constexpr int kMaxCalendarBytes = 1830;
// The month bytes start at 0x8012 and the day codes at 0x802B, exactly 25 bytes later; a 26th
// month would overwrite the first day code.
constexpr int kMaxHolidayRules = 25;
constexpr int kDayPatternTable = 0x5A10;


// The lowest rowid wins if several rows have type 0. As elsewhere in these steps, the code after
// fail() relies on it not returning.
qlonglong baseYearRow(Connection &c)
{
    const auto r = c.rows(QStringLiteral("SELECT rowid FROM tblYear WHERE fldType = 0 ORDER BY rowid LIMIT 1"));
    if (r.isEmpty())
        fail(QStringLiteral("tblYear has no base-year row (fldType=0)"));
    return r.first().first().toLongLong();
}

} // namespace

// Writes the base year and one pattern byte per day for the clock's year and the four after it.
// Must run before Syukujitu2File, which uses the schedule source opened here, and before
// DayStep2File, which reads the day bytes back from the image.
void TourokuClass::Year2File(ImageBytes &image)
{
    const int year = platform::now().date().year();
    // The image keeps the year as one BCD byte counted from 2000, so just two digits fit: 2025 is
    // stored as 0x25.
    if (year < 2000 || year > 2099)
        fail(QStringLiteral("the clock's year %1 has no place in the calendar").arg(year));
    qlonglong base = -1;
    QVector<QVariantList> days;
    for (const QVariantList &r : m_conn->rows(QStringLiteral("SELECT rowid, fldType, fldYear, fldMonth, fldDay, fldPattern FROM tblYear ORDER BY rowid"))) {
        // One pass sorts the rows: the first type 0 row becomes the base, and numeric rows of
        // another type are collected if their year is in the five-year window. With 2025 as the
        // clock's year that is 2025 to 2029; rows outside it are not checked.
        if (base < 0 && isNumber(r.at(1), 0))
            base = r.at(0).toLongLong();
        else if (isNumeric(r.at(1)) && !isNumber(r.at(1), 0) && isNumeric(r.at(2)) && r.at(2).toDouble() >= year && r.at(2).toDouble() <= year + 4)
            days << r;
    }
    if (base < 0)
        fail(QStringLiteral("tblYear has no base-year row (fldType=0)"));
    // IS NOT also matches a Null year, which <> would miss, and a row that already holds the year
    // is not written again.
    m_conn->exec(QStringLiteral("UPDATE tblYear SET fldYear = ? WHERE rowid = ? AND fldYear IS NOT ?"), {year, base, year});
    image[kCalendarYear] = toBcd(year - 2000);
    // The result is dropped on purpose: intOf is called for its range check, with a label that
    // names the day at fault.
    for (const QVariantList &r : days)
        intOf(r.at(5), 0, PAT_SPECIFIC_LAST,
              QStringLiteral("tblYear %1/%2/%3 fldPattern").arg(r.at(2).toString(), r.at(3).toString(), r.at(4).toString()));
    // The pattern flags apply the holiday settings as well.
    if (!gsbUpdatePatternUse(*m_db) || !gsbUpdatePatternFlags(*m_db))
        fail(QStringLiteral("the day-schedule flags cannot be updated: %1").arg(m_db->lastError()));
    // Opened only after the flag updates above, so that the schedule is read from the updated
    // tables.
    ScheduleSource &source = *m_schedule;
    if (!source.open(*m_db))
        fail(QStringLiteral("the day-schedule tables cannot be read: %1").arg(m_db->lastError()));
    int at = kCalendarDays;
    QVector<std::uint8_t> codes;
    QStringList names;
    for (int y = year; y <= year + 4; ++y) {
        for (int m = 1; m <= 12; ++m) {
            source.getScheduleData(y, m, codes, names);
            // codes is indexed by day of the month, so entry 0 is skipped. The bytes run on
            // without gaps between months: 1 January is at 0x6611 and 1 February at 0x6630. The
            // mask keeps just the pattern part of the day code.
            for (int d = 1; d < codes.size(); ++d)
                image[at++] = codes.at(d) & DAYCODE_PATTERN;
        }
    }
}

// Rebuilds the day rows of tblYear from the image. The base-year row is kept and updated in place,
// so the table must already have one.
void TourokuClass::File2Year(const ImageBytes &image)
{
    m_conn->exec(QStringLiteral("DELETE FROM tblYear WHERE fldType <> 0"));
    const qlonglong base = baseYearRow(*m_conn);
    // 0xFF in the year byte means the image has no calendar: the base year becomes 0 and no day
    // rows are added.
    if (image[kCalendarYear] == 0xFF) {
        m_conn->exec(QStringLiteral("UPDATE tblYear SET fldYear = 0 WHERE rowid = ?"), {base});
        return;
    }
    const int yy = fromBcd(image[kCalendarYear]);
    if (yy < 0)
        fail(QStringLiteral("calendar base year 0x%1 is no BCD number").arg(image[kCalendarYear], 2, 16, QLatin1Char('0')));
    const int year = 2000 + yy;
    m_conn->exec(QStringLiteral("UPDATE tblYear SET fldYear = ? WHERE rowid = ?"), {year, base});
    // The image holds no dates; a day's date follows from its position alone. Byte 0 is 1 January
    // of the base year and byte 31 is 1 February.
    QDate date(year, 1, 1);
    for (int i = 0; i < kMaxCalendarBytes; ++i, date = date.addDays(1)) {
        const int b = image[kCalendarDays + i];
        // The first 0xFF ends the calendar, even when the area has more bytes after it.
        if (b == 0xFF)
            break;
        if (b > PAT_SPECIFIC_LAST)
            fail(QStringLiteral("calendar day %1 holds schedule %2").arg(date.toString(Qt::ISODate)).arg(b));
        // Only stop days and days with a day-specific pattern become rows. Other patterns up to
        // PAT_SPECIFIC_LAST are accepted but leave no row in tblYear.
        if (b == PAT_STOP || b >= PAT_SPECIFIC_FIRST)
            m_conn->holdInsert(QStringLiteral("tblYear"), QStringLiteral("fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment"),
                               {1, date.year(), date.month(), date.day(), b, QStringLiteral("")});
    }
}

// Packs the holiday settings and up to 25 holiday rules. Year2File must have run first, because
// the rows come from the schedule source it opens.
void TourokuClass::Syukujitu2File(ImageBytes &image)
{
    // The rows the calendar step read after its flag updates.
    const auto &rows = m_schedule->rules();
    // The settings row has to be the first one: the count below subtracts it and the loop starts
    // at 1 to pass over it.
    if (rows.isEmpty() || rows.first().month != 0 || rows.first().day != HDAY_SETTINGS)
        fail(QStringLiteral("tblSyukujitu has no settings row (fldMonth=0 fldDay=0)"));
    image[0x8011] = rows.first().syukujitu == PAT_HOLIDAY ? 1 : 0;
    image[0x8010] = rows.first().monday == PAT_HOLIDAY ? 1 : 0;
    if (rows.size() - 1 > kMaxHolidayRules)
        fail(QStringLiteral("tblSyukujitu holds %1 holiday rules; the image has room for %2").arg(rows.size() - 1).arg(kMaxHolidayRules));
    // A rule is spread over three tables under the same index. Rule 3 has its month at 0x8014, its
    // day code at 0x802D and its name at 0x97E0, as the names are 20 bytes apart.
    for (int i = 1; i < rows.size(); ++i) {
        const int month = rows.at(i).month, day = rows.at(i).day;
        if (!rules::isHolidayDay(month, day))
            fail(QStringLiteral("tblSyukujitu rule fldMonth=%1 fldDay=%2 is no holiday rule").arg(month).arg(day));
        image[0x8012 + i - 1] = std::uint8_t(month);
        image[0x802B + i - 1] = std::uint8_t(day);
        const QByteArray name = packName(rows.at(i).name);
        putBytes(image, 0x97B8 + 20 * (i - 1), name);
    }
}

// Replaces the holiday rules by those of the image. The settings row, fldDay 0, survives the
// delete and is updated in place; without it the load fails.
void TourokuClass::File2Syukujitu(const ImageBytes &image)
{
    m_conn->exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay <> 0"));
    const auto settings = m_conn->rows(QStringLiteral("SELECT rowid FROM tblSyukujitu ORDER BY fldMonth, fldDay LIMIT 1"));
    if (settings.isEmpty())
        fail(QStringLiteral("tblSyukujitu has no settings row (fldMonth=0 fldDay=0)"));
    // A switch that is off is stored as 255. Syukujitu2File packs a setting as 1 only if it equals
    // PAT_HOLIDAY, so 255 goes back into the image as 0.
    m_conn->exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = ?, fldMonday = ? WHERE rowid = ?"),
                 {image[0x8011] == 1 ? PAT_HOLIDAY : 255, image[0x8010] != 0 ? PAT_HOLIDAY : 255, settings.first().first()});
    QSet<int> seen;
    for (int i = 1; i <= kMaxHolidayRules; ++i) {
        const int month = image[0x8012 + i - 1];
        // An unused slot is skipped and does not end the list, so rules after a gap are still
        // read.
        if (month == 0xFF)
            continue;
        const int day = image[0x802B + i - 1];
        if (!rules::isHolidayDay(month, day))
            fail(QStringLiteral("holiday rule %1: month %2 day code %3 is no holiday rule").arg(i).arg(month).arg(day));
        // The table keeps one rule per month and day code.
        if (seen.contains(month * 100 + day))
            fail(QStringLiteral("holiday rule %1: month %2 day code %3 is given twice").arg(i).arg(month).arg(day));
        // Month and day code share one key: month 5 with day code 3 gives 503.
        seen.insert(month * 100 + day);
        m_conn->holdInsert(QStringLiteral("tblSyukujitu"), QStringLiteral("fldMonth, fldDay, fldName, fldSyukujitu"),
                           {month, day, nameAt(image, 0x97B8 + 20 * (i - 1)), PAT_HOLIDAY});
    }
}

// Does two jobs in one pass over tblDayStep: it packs the time steps of the 30 day patterns, and
// it notes which operation modes the calendar really uses. From those modes and the guidance bytes
// already in the image it then works out which message channels are needed. The calendar and the
// guidance-use areas must therefore be filled before this step.
void TourokuClass::DayStep2File(ImageBytes &image)
{
    // Indexed by pattern number, 0 to 30. The test against PAT_SPECIFIC_LAST below keeps other
    // calendar bytes from indexing past the array.
    bool patternUsed[31] = {};
    for (int i = 0; i < kMaxCalendarBytes; ++i) {
        const int b = image[kCalendarDays + i];
        if (b == 0xFF)
            break;
        if (b <= PAT_SPECIFIC_LAST)
            patternUsed[b] = true;
    }
    // Presets step 1 of each pattern to 0:00 with mode 0, so a pattern without a stored 0:00 row,
    // or without any rows, still begins at midnight. A stored 0:00 row overwrites it.
    for (int p = 1; p <= 30; ++p)
        std::fill_n(image.begin() + kDayPatternTable + 90 * (p - 1), 3, 0x00);

    // The index is the number within the kind, starting at 1; element 0 stays unused.
    bool sentaku[21] = {}, tree[3] = {}, outou[11] = {};
    bool direct = false, hold = false;
    int current = -1, step = 0, lastTime = -1;
    for (const QVariantList &r : m_conn->rows(QStringLiteral("SELECT fldPatternNo, fldHour, fldMinute, fldStepMode FROM tblDayStep "
                                                             "WHERE fldPatternNo <> 0 ORDER BY fldPatternNo, fldHour, fldMinute"))) {
        const QString what = QStringLiteral("tblDayStep of pattern %1").arg(r.at(0).toString());
        const int p = intOf(r.at(0), 1, 30, QStringLiteral("tblDayStep fldPatternNo"));
        const int hour = intOf(r.at(1), 0, 23, what + QStringLiteral(" fldHour"));
        const int minute = intOf(r.at(2), 0, 59, what + QStringLiteral(" fldMinute"));
        const int mode = allowedOf(r.at(3), 0, 255, rules::actModes(), what + QStringLiteral(" fldStepMode"));
        if (p != current) {
            current = p;
            // Slot 1 is reserved for 0:00. A pattern with rows at 8:30 and 17:00 fills slots 2 and
            // 3 and keeps the preset slot 1. This works because the query sorts by pattern and
            // time.
            step = hour == 0 && minute == 0 ? 1 : 2;
        } else if (hour * 60 + minute == lastTime) {
            // One step per time: the image holds the steps in strictly rising order.
            fail(QStringLiteral("%1 has two steps at %2:%3").arg(what).arg(hour).arg(minute, 2, 10, QLatin1Char('0')));
        }
        lastTime = hour * 60 + minute;
        // Checked before the write, so that a step too many cannot run into the next pattern's 90
        // bytes.
        if (step > MAX_DAY_STEPS)
            fail(QStringLiteral("day pattern %1 has more steps than the image holds (%2 with 0:00)").arg(p).arg(MAX_DAY_STEPS));
        // Three bytes per step: hour and minute in BCD, then the mode. Pattern 1 at 8:30 in slot 2
        // writes 0x08, 0x30 and the mode from 0x5A13 on.
        const int at = kDayPatternTable + 90 * (p - 1) + 3 * (step - 1);
        image[at] = toBcd(hour);
        image[at + 1] = toBcd(minute);
        image[at + 2] = std::uint8_t(mode);
        ++step;
        // The steps of an unused pattern are packed all the same, but they must not switch on any
        // channel, so only patterns found in the calendar go on from here.
        if (!patternUsed[p])
            continue;
        // Sorts the mode into its kind: 49 sets tree[2] and 201 sets outou[10]. A mode outside
        // these ranges needs no flag.
        if (mode >= 1 && mode <= 20)
            sentaku[mode] = true;
        else if (mode == 32)
            direct = true;
        else if (mode == 48 || mode == 49)
            tree[mode - 47] = true;
        else if (mode == 176)
            hold = true;
        else if (mode >= 192 && mode <= 201)
            outou[mode - 191] = true;
    }

    // Use flag by channel number. Rows whose channel is not numeric or lies outside 1 to 249 are
    // passed over, and a channel without a row later counts as not in use.
    QHash<int, bool> channelUse;
    const KeyedTable &messages = messageTable(); // fldCh, fldComment, fldUse
    for (int i = 0; i < messages.count(); ++i) {
        const QVariant &ch = messages.at(i, 0);
        if (isNumeric(ch) && ch.toDouble() >= 1 && ch.toDouble() <= 249)
            channelUse.insert(ch.toInt(), flagOf(messages.at(i, 2)));
    }

    const bool anySentaku = std::any_of(std::begin(sentaku) + 1, std::end(sentaku), [](bool b) { return b; });
    const bool anyTree = tree[1] || tree[2];
    const bool anyOutou = std::any_of(std::begin(outou) + 1, std::end(outou), [](bool b) { return b; });
    // Channels 1 to 4 take the first four bytes and channels from 209 on follow directly, so
    // channel 209 is at 0x041A. dir and treePart use the same layout; the three tables start nine
    // bytes apart.
    auto sel = [&](int ch) -> int {
        const int k = ch <= 4 ? ch - 1 : ch - 209 + 4;
        return image[0x0416 + k];
    };
    auto dir = [&](int ch) -> int { return image[0x041F + (ch <= 4 ? ch - 1 : ch - 209 + 4)]; };
    auto treePart = [&](int ch) -> int { return image[0x0428 + (ch <= 4 ? ch - 1 : ch - 209 + 4)]; };
    auto holdPart = [&](int ch) -> int {
        switch (ch) {
        case 4: return image[0x0431];
        case 5: return image[0x0432];
        case 237: return image[0x0433];
        case 238: return image[0x0434];
        case 239: return image[0x0435];
        default: return 0;
        }
    };
    // Meant for channels 1 and 4 only: anything other than 1 reads the byte of channel 4.
    auto ao = [&](int ch) -> int { return image[ch == 1 ? 0x0437 : 0x0438]; };
    auto anyTreeWith = [&](int ch) { return anyTree && treePart(ch) != 0; };
    // A byte of the guidance-use records of the kinds the timer uses.
    auto recordByte = [&](int offset) {
        // True as soon as one record of a kind in use has exactly 1 at this offset. The sentaku
        // and tree records are 25 bytes apart; the offset picks the channel within the record.
        for (int g = 1; g <= 20; ++g)
            if (sentaku[g] && image[0x0122 + 25 * (g - 1) + offset] == 1)
                return true;
        for (int t = 1; t <= 2; ++t)
            if (tree[t] && image[0x032E + 25 * (t - 1) + offset] == 1)
                return true;
        return direct && image[0x0316 + offset] == 1;
    };

    // One byte per channel number, zero unless set below. It is built apart from the image and
    // copied in at the end.
    std::array<std::uint8_t, 256> map{};
    map[1] = (anyOutou && ao(1) != 0) || anyTreeWith(1) || (direct && dir(1) != 0) || (anySentaku && sel(1) != 0);
    for (int ch : {2, 3})
        map[std::size_t(ch)] = anyTreeWith(ch) || (direct && dir(ch) != 0) || (anySentaku && sel(ch) != 0);
    map[4] = (anyOutou && ao(4) != 0) || anyTreeWith(4) || (direct && dir(4) != 0) || (anySentaku && sel(4) != 0)
             || (hold && holdPart(4) != 0);
    map[5] = recordByte(0) || (hold && holdPart(5) != 0);
    for (int g = 1; g <= 20; ++g)
        map[std::size_t(messagech::sentaku(g))] = sentaku[g];
    map[CH_DIRECT] = direct;
    // Channels below 118 belong to tree 1, the others to tree 2. The tree being in use is not
    // enough: the message table must also mark the channel as used.
    for (int ch = CH_TREE_FIRST; ch <= CH_TREE_LAST; ++ch)
        map[std::size_t(ch)] = (ch < 118 ? tree[1] : tree[2]) && channelUse.value(ch);
    for (int ch = CH_NO_ANSWER; ch <= CH_TRANS_NOT_OUT; ++ch) {
        bool on = (direct && dir(ch) != 0) || (anySentaku && sel(ch) != 0);
        for (int t = 1; t <= 2; ++t) {
            // The tree byte holds a bit for each tree: 1 for the first, 16 for the second, 17 for
            // both. With only tree 2 in use, 16 and 17 switch the channel on and 1 does not.
            const int bit = t == 1 ? 1 : 16;
            on = on || (tree[t] && (treePart(ch) == bit || treePart(ch) == 17));
        }
        map[std::size_t(ch)] = on;
    }
    map[CH_TRANSFERRING] = recordByte(1);
    // Offsets in a record: 0 and 1 are the two single channels above, the call channels start at 2
    // and the arrival channels at 13.
    for (int n = 1; n <= GUIDE_COUNT; ++n) {
        map[std::size_t(messagech::callChannel(n))] = recordByte(1 + n);
        map[std::size_t(messagech::arrivalChannel(n))] = recordByte(12 + n);
    }
    for (int ch : {CH_CS_FIRST, CH_CS_SECOND, CH_SELECT_CALL})
        map[std::size_t(ch)] = hold && holdPart(ch) != 0;
    for (int n = 1; n <= 10; ++n)
        map[std::size_t(messagech::outou(n))] = outou[n];
    // Fills 0x0022 to 0x0121, right up to the first guidance-use record at 0x0122.
    std::copy(map.begin(), map.end(), image.begin() + 0x0022);
}

// Rebuilds tblDayStep from the image. The table is emptied completely, so the row of pattern 0 is
// put back by hand; DayStep2File leaves that pattern out when it packs.
void TourokuClass::File2DayStep(const ImageBytes &image)
{
    m_conn->exec(QStringLiteral("DELETE FROM tblDayStep"));
    m_conn->exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (0, 0, 0, 0)"));
    for (int p = 1; p <= 30; ++p) {
        int lastTime = -1;
        for (int s = 1; s <= MAX_DAY_STEPS; ++s) {
            const int at = kDayPatternTable + 90 * (p - 1) + 3 * (s - 1);
            // 0xFF in the hour byte ends the pattern; the slots after it are not looked at.
            if (image[at] == 0xFF)
                break;
            const int mode = image[at + 2];
            const int hour = fromBcd(image[at]), minute = fromBcd(image[at + 1]);
            // A byte that is no BCD number comes back negative from fromBcd, so this one test
            // covers unreadable digits as well as times such as 24:00.
            if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
                fail(QStringLiteral("day pattern %1 step %2: 0x%3 0x%4 is no time of day").arg(p).arg(s)
                         .arg(image[at], 2, 16, QLatin1Char('0')).arg(image[at + 1], 2, 16, QLatin1Char('0')));
            // The pack writes step 1 at 0:00 and the stored steps after it in rising time; any
            // other order could not be packed again as it came.
            const int time = hour * 60 + minute;
            if (s == 1 && time != 0)
                fail(QStringLiteral("day pattern %1: the first step is at %2:%3, not at 0:00").arg(p).arg(hour).arg(minute, 2, 10, QLatin1Char('0')));
            if (s > 1 && time <= lastTime)
                fail(QStringLiteral("day pattern %1 step %2: %3:%4 does not follow the step before it in time").arg(p).arg(s)
                         .arg(hour).arg(minute, 2, 10, QLatin1Char('0')));
            lastTime = time;
            checkAllowed(mode, rules::actModes(), [&] { return QStringLiteral("day pattern %1 step %2 operation mode").arg(p).arg(s); });
            // Mode 0 at 0:00 is what DayStep2File presets for a pattern without such a row.
            // Leaving the row out therefore gives the same bytes when the data is packed again.
            if (s == 1 && mode == 0)
                continue;
            m_conn->holdInsert(QStringLiteral("tblDayStep"), QStringLiteral("fldPatternNo, fldHour, fldMinute, fldStepMode"),
                               {p, hour, minute, mode});
        }
    }
}

// Packs the names of the day-specific patterns. All of them must have a row in tblDayPattern,
// since a missing one stops the pack instead of leaving its name blank.
void TourokuClass::DayPattern2File(ImageBytes &image)
{
    QHash<int, QVariant> comments;
    for (const QVariantList &r : m_conn->rows(QStringLiteral("SELECT fldNo, fldComment FROM tblDayPattern WHERE fldNo BETWEEN 9 AND 30")))
        comments.insert(r.at(0).toInt(), r.at(1));
    for (int p = PAT_SPECIFIC_FIRST; p <= PAT_SPECIFIC_LAST; ++p) {
        if (!comments.contains(p))
            fail(QStringLiteral("tblDayPattern fldNo=%1 is missing").arg(p));
        const QByteArray name = packName(textOf(comments.value(p)));
        // 20 bytes per name: pattern 10 is at 0x9614. The 22 names end at 0x97B8, where the
        // holiday names begin.
        putBytes(image, 0x9600 + 20 * (p - PAT_SPECIFIC_FIRST), name);
    }
}

// Only updates names in rows that exist; no row is added or removed. A missing pattern row makes
// the load fail.
void TourokuClass::File2DayPattern(const ImageBytes &image)
{
    KeyedTable patterns(*m_conn, QStringLiteral("tblDayPattern"), {QStringLiteral("fldNo"), QStringLiteral("fldComment")},
                        QStringLiteral("WHERE fldNo BETWEEN 9 AND 30"));
    // Maps the pattern number to the position in the keyed table, because update and at work by
    // position.
    QHash<int, int> index;
    for (int i = 0; i < patterns.count(); ++i)
        index.insert(patterns.at(i, 0).toInt(), i);
    for (int p = PAT_SPECIFIC_FIRST; p <= PAT_SPECIFIC_LAST; ++p) {
        const int row = index.value(p, -1);
        if (row < 0)
            fail(QStringLiteral("tblDayPattern fldNo=%1 is missing").arg(p));
        // Column 1 is fldComment, the second name in the column list above.
        patterns.update(row, {{1, nameAt(image, 0x9600 + 20 * (p - PAT_SPECIFIC_FIRST))}});
    }
}
