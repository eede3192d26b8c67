// Calendar arithmetic of the annual timer.

#include "model/DayCalendar.h"

#include <gtest/gtest.h>

// Compares the date functions and the byte-length helpers with fixed expected values. Most tables
// mix ordinary dates with ones at or past the limits, where the functions answer with a set value
// and do not fail.
TEST(DayCalendar, nthWeekday)
{
    struct C {
        int y, m, week, wd, day;
    };
    // Weekdays count from 1 for Sunday, so week 2 and weekday 2 in January 2024 is the second
    // Monday, the 8th. A fifth Sunday that February 2024 lacks gives 0, as do weekday 8 and month
    // 13.
    const C cases[] = {{2024, 1, 2, 2, 8}, {2024, 9, 3, 2, 16}, {2024, 2, 5, 5, 29}, {2024, 3, 5, 1, 31},
                       {2024, 2, 5, 1, 0}, {1899, 1, 1, 1, 0}, {2024, 1, 1, 8, 0}, {2024, 13, 1, 1, 0}};
    for (const C &c : cases)
        EXPECT_EQ(gfniGetNthWeekday(c.y, c.m, c.week, c.wd), c.day) << c.y << "-" << c.m << " " << c.week << "/" << c.wd;
}

TEST(DayCalendar, weekOfMonth)
{
    // Arguments are day, year, month. Weeks are blocks of seven days from the 1st: (31 - 1) / 7 +
    // 1 = 5. A day the month lacks gives 0.
    EXPECT_EQ(gfniGetWeekOfMonth(31, 2024, 3), 5);
    EXPECT_EQ(gfniGetWeekOfMonth(30, 2023, 2), 0);
    EXPECT_EQ(gfniGetWeekOfMonth(15, 0, 0), 3);
    EXPECT_EQ(gfniGetWeekOfMonth(15, 0, 4), 0);
    EXPECT_EQ(gfniGetWeekOfMonth(15, 2100, 1), 0);
}

TEST(DayCalendar, daysInMonthAndLeapYears)
{
    // Month, year, expected days. Month 13 and the year 2100 both give 31.
    const std::tuple<int, int, int> cases[] = {{2, 2000, 29}, {2, 1900, 28}, {2, 2024, 29}, {2, 2023, 28},
                                               {2, 0, 29},    {2, 2100, 31}, {13, 2024, 31}, {4, 2024, 30}};
    for (const auto &[m, y, n] : cases)
        EXPECT_EQ(gfniGetDaysInMonth(m, y), n) << m << "/" << y;
    EXPECT_TRUE(gfnfIsLeapYear(2000));
    EXPECT_FALSE(gfnfIsLeapYear(1900));
    EXPECT_FALSE(gfnfIsLeapYear(2100));
    EXPECT_FALSE(gfnfIsLeapYear(1896));
}

TEST(DayCalendar, equinoxDays)
{
    const std::pair<int, int> vernal[] = {{1900, 21}, {2000, 20}, {2023, 21}, {2024, 20}, {2099, 20}, {2100, 0}};
    for (const auto &[y, d] : vernal)
        EXPECT_EQ(gfniGetVernalEquinoxDay(y), d) << y;
    const std::pair<int, int> autumnal[] = {{1917, 24}, {2024, 22}, {2025, 23}, {2100, 0}};
    for (const auto &[y, d] : autumnal)
        EXPECT_EQ(gfniGetAutumnalEquinoxDay(y), d) << y;
}

TEST(DayCalendar, byteLengths)
{
    const QString eleven = QString(11, QChar(0x3042)); // あ x 11
    EXPECT_EQ(gfnsLeftB(eleven, 20), QString(10, QChar(0x3042)));
    EXPECT_EQ(gfnsLeftB(eleven, -1), QString());
    EXPECT_EQ(gfnsLeftB(QStringLiteral("abc"), 20), QStringLiteral("abc"));
    // A double-byte character cut by the limit is dropped whole.
    EXPECT_EQ(gfnsLeftB(QStringLiteral("aあ"), 2), QStringLiteral("a"));
    // Half-width kana count one byte and full-width characters two, so three of the latter make 6.
    EXPECT_EQ(gfniLenB(QStringLiteral("ｺﾋﾟｰｰ").left(4)), 4);
    EXPECT_EQ(gfniLenB(QStringLiteral("コピー")), 6);
}
