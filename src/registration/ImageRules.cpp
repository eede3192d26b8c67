/*
 * Holds the permitted values of the registration image's fields as inclusive ranges and answers
 * whether a value fits. Each public lookup goes by a field's number to a fixed table, or to a
 * constant rule, and returns a reference to a shared rule. Callers then ask that rule for a match,
 * or for its text when they report a refusal. A number without a rule yields an empty one, which
 * callers must tell apart with empty() before testing a value. Holiday codes are checked by
 * arithmetic instead of a table.
 */
#include "registration/ImageRules.h"

#include "model/DayCalendar.h"

#include <QHash>
#include <QStringList>

namespace registration::rules {

// Each value becomes a range of its own: oneOf({13, 38}) accepts just 13 and 38, while the range
// {13, 38} would also accept 20.
Allowed Allowed::oneOf(std::initializer_list<int> values)
{
    Allowed a;
    for (int v : values)
        a.m_spans.emplace_back(v, v);
    return a;
}

// Both ends of a range count, and the order of the ranges doesn't matter. An empty rule matches
// nothing, so calling this without checking empty() would refuse every value of an unrestricted
// field.
bool Allowed::contains(int v) const
{
    for (const auto &[lo, hi] : m_spans)
        if (v >= lo && v <= hi)
            return true;
    return false;
}

QString Allowed::text() const
{
    QStringList parts;
    // A range with equal ends prints as one number, so oneOf({13, 19}) reads "13, 19" and not
    // "13-13, 19-19".
    for (const auto &[lo, hi] : m_spans)
        parts << (lo == hi ? QString::number(lo) : QStringLiteral("%1-%2").arg(lo).arg(hi));
    return parts.join(QStringLiteral(", "));
}

namespace {

const Allowed kNone;
const Allowed kFlag{{0, 1}};
// ActModeCode: standby, selection 1-20, direct, tree 1-2, unconditional 1-100, hold,
// answer-only 1-10, none.
const Allowed kActModes{{0, 20}, {32, 32}, {48, 49}, {64, 163}, {176, 176}, {192, 201}, {255, 255}};

// Times the screens enter in milliseconds are stored halved.
Allowed halfMs(int lo, int hi) { return Allowed{{lo / 2, hi / 2}}; }

// Built on the first call, copying kFlag, so that call has to come after this file's constants are
// initialised. Values are in stored form: halfMs(6, 200) accepts 3 to 100. A rule sees one value
// alone, so a limit that depends on another item, as 211 does on 212, is left to the caller.
const QHash<int, Allowed> &lineTable()
{
    static const QHash<int, Allowed> t = {
        {30, Allowed{{1, 2}}},
        {40, kFlag},
        {41, kFlag},
        {60, kFlag},
        {70, Allowed::oneOf({13, 19, 25, 32})},
        {80, kFlag},
        {90, Allowed::oneOf({13, 38, 63, 88})},
        {100, Allowed::oneOf({13, 38, 63, 88})},
        {110, Allowed::oneOf({157, 188, 219, 250})},
        {120, Allowed{{0, 2}}},
        {130, Allowed::oneOf({63, 125, 188})},
        {140, Allowed{{0, 2}}},
        {150, kFlag},
        {160, halfMs(6, 200)},
        {170, halfMs(6, 200)},
        {180, halfMs(6, 200)},
        {190, kFlag},
        {200, kFlag},
        {210, kFlag},
        {211, halfMs(6, 300)}, // the lower bound follows item 212 of the line
        {212, halfMs(6, 200)},
        {213, Allowed{{0, 3}}},
        {220, halfMs(10, 50)},
        {230, Allowed::oneOf({7, 32, 63, 94, 125, 157, 188, 219, 250})},
        {240, kFlag},
        {250, Allowed::oneOf({63, 125, 188})},
        {260, Allowed::oneOf({63, 94, 125, 157, 188, 219, 250})},
        {270, Allowed::oneOf({50, 75, 100, 125})},
        {280, Allowed::oneOf({32, 63, 94, 125, 157, 188, 219, 250})},
        {290, Allowed{{0, 4}}},
        {300, Allowed{{0, 5}}},
        {310, Allowed{{0, 99}}},
        {320, kFlag},
        {330, Allowed{{1, 4}}},
        {331, Allowed{{10, 18}}},
        {332, Allowed{{0, 2}}},
        {333, Allowed{{1, 250}}},
        {334, Allowed{{1, 250}}},
        {335, kFlag},
        {336, Allowed{{1, 4}}},
        {337, Allowed{{0, 6}}},
        {653, Allowed{{0, 1}, {255, 255}}},
        {654, Allowed{{0, 5}, {255, 255}}},
    };
    return t;
}

// Gaps between ranges are deliberate refusals: setting 550 takes 0 or 10-240, so 5 fails.
const QHash<int, Allowed> &unitTable()
{
    static const QHash<int, Allowed> t = {
        {340, kFlag},
        {350, kFlag},
        {360, kFlag},
        {370, kFlag},
        {380, Allowed{{0, 23}}},
        {390, kFlag},
        {400, Allowed{{1, 100}}},
        {410, Allowed{{1, 100}}},
        {420, Allowed{{1, 100}}},
        {430, Allowed{{1, 100}}},
        {440, Allowed{{1, 100}}},
        {441, Allowed{{1, 100}}},
        {450, Allowed{{0, 2}}},
        {460, Allowed{{0, 3}}},
        {550, Allowed{{0, 0}, {10, 240}}},
        {570, kActModes},
        {580, Allowed{{0, 100}}},
        {590, Allowed{{0, 100}}},
        {600, Allowed{{0, 100}}},
        {610, Allowed{{0, 100}}},
        {620, kFlag},
        {630, kFlag},
        {640, kFlag},
        {641, kFlag},
        {642, kFlag},
        {643, kFlag},
        {644, kFlag},
        {645, kFlag},
        {646, kFlag},
        {647, Allowed{{0, 2}}},
        {648, Allowed{{0, 2}}},
        {649, kFlag},
        {650, kFlag},
        {651, Allowed{{0, 1}, {255, 255}}},
        {652, Allowed{{0, 0}, {25, 25}, {50, 50}, {75, 75}, {100, 100}, {125, 125}, {150, 150}, {255, 255}}},
    };
    return t;
}

const QHash<int, Allowed> &tensouTable()
{
    // These shared rules must stand before the table, whose initialiser copies them. Item 411 goes
    // up to 999 and 65535, so its value must not be narrowed to a byte before the check.
    static const Allowed bell{{1, 20}}, wait{{0, 10}}, count9{{1, 9}}, count5{{1, 5}}, callTime{{0, 0}, {10, 240}},
        vwTime{{0, 0}, {10, 100}}, interval{{0, 240}}, three{{0, 2}};
    static const QHash<int, Allowed> t = {
        {1, bell},      {2, three},    {3, Allowed{{10, 240}}}, {4, count9},    {5, wait},
        {101, bell},    {102, kFlag},  {103, wait},             {104, kFlag},   {105, Allowed{{1, 2}}},
        {106, count9},  {107, count5}, {108, callTime},         {109, vwTime},  {110, kFlag},
        {111, three},   {112, interval},
        {201, bell},    {202, wait},   {203, kFlag},            {204, Allowed{{1, 8}}}, {206, count9},
        {207, count5},  {208, callTime}, {209, kFlag},          {210, kFlag},   {211, interval},
        {301, bell},    {302, kFlag},  {303, wait},             {304, kFlag},   {305, count9},
        {306, count9},  {307, count9}, {308, wait},             {309, count5},  {310, callTime},
        {311, vwTime},  {312, kFlag},  {313, three},            {314, interval},
        {401, kFlag},   {402, kFlag},  {403, bell},             {404, kFlag},   {407, three},
        {408, callTime}, {409, vwTime}, {410, Allowed{{0, 4}}}, {411, Allowed{{0, 999}, {65535, 65535}}},
        {412, three},   {413, kFlag},
    };
    return t;
}

const Allowed &lookup(const QHash<int, Allowed> &table, int key)
{
    const auto it = table.constFind(key);
    // Both results live as long as the program and the tables never change, so callers may keep
    // the reference.
    return it == table.cend() ? kNone : *it;
}

} // namespace

const Allowed &lineSetting(int order) { return lookup(lineTable(), order); }
const Allowed &unitSetting(int order) { return lookup(unitTable(), order); }
// Row 3, like any other number, gets the empty rule.
const Allowed &unitSetNo(int setNo) { return setNo == 1 || setNo == 2 || setNo == 4 ? kFlag : kNone; }

const Allowed &tensouItem(int item) { return lookup(tensouTable(), item); }

// Unit setting 570 uses a copy of the same rule, so changing the codes affects both.
const Allowed &actModes() { return kActModes; }

bool isHolidayDay(int month, int day)
{
    // Month 13 has to be handled before the range check below, which would refuse it.
    if (month == 13)
        return day == HDAY_BETWEEN;
    if (month < 1 || month > 12)
        return false;
    // Dates up to 31 pass for every month, whatever its length.
    if (day >= 1 && day <= 31)
        return true;
    if (day == HDAY_EQUINOX)
        return month == 3 || month == 9;
    // The last digit is the weekday and must be 1-7: 41 is the first week's weekday 1 and 87 the
    // fifth week's weekday 7, while 48 and 50 fail.
    return day >= 41 && day <= 87 && day % 10 >= 1 && day % 10 <= 7;
}

} // namespace registration::rules
