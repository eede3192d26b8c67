#pragma once

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

// The values each field of the registration image may hold, one table for both directions: the
// pack refuses what the unpack would refuse, so no image is sent that cannot be read back.
namespace registration::rules {

// Allowed values: inclusive ranges.
class Allowed {
public:
    Allowed() = default;
    Allowed(std::initializer_list<std::pair<int, int>> spans) : m_spans(spans) {}
    static Allowed oneOf(std::initializer_list<int> values);
    bool contains(int v) const;
    bool empty() const { return m_spans.empty(); }
    // "0, 10-240" for messages.
    QString text() const;
    const std::vector<std::pair<int, int>> &spans() const { return m_spans; }

private:
    std::vector<std::pair<int, int>> m_spans;
};

// Catalogue choices of a per-line setting (tblSetting fldOrder); empty when the byte is free.
const Allowed &lineSetting(int order);
// Of a unit setting by fldOrder (tally start hour as an hour, not its BCD byte).
const Allowed &unitSetting(int order);
// Of the unit rows found by fldSetNo (fldSetType 1): 1, 2, 4.
const Allowed &unitSetNo(int setNo);
// Of a transfer operation item (tblTensouSetting fldItemNo) kept in fldValue.
const Allowed &tensouItem(int item);

// The operation mode codes (ActModeCode) of day steps and the manual mode.
const Allowed &actModes();
// A holiday rule's month and day code: a date, the equinox of March or September, the n-th
// weekday (30 + 10 x week + weekday, weekday 1-7), or the between-holidays rule of month 13.
bool isHolidayDay(int month, int day);

} // namespace registration::rules
