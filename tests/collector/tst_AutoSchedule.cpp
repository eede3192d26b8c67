// The collector's timetable: next collection time and the once-a-minute match.
#include "collector/AutoSchedule.h"

#include <gtest/gtest.h>

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "support/TestSupport.h"

using namespace collector;

namespace {

// Checks the timetable code without waiting on the real clock: each test that needs a time builds
// it with at() and passes it in as now. Next-time texts are compared row by row from a table, and
// the per-minute match is driven by repeated calls that share one latch. The settings test goes
// through the ini file in a temporary program folder, so its reads depend on the writes before
// them.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

struct NextCase {
    const char *what;
    Timetable t;
    QDateTime now;
    const char *expected;
};

// Timetable is filled by position, and the weekly weekday comes before its hour and minute.
// Reordering its fields would silently change these three helpers.
Timetable hourly(int m) { return Timetable{UNIT_HOURLY, m, 0, 0, 0, 0, 0}; }
Timetable daily(int h, int m) { return Timetable{UNIT_DAILY, 0, h, m, 0, 0, 0}; }
Timetable weekly(int w, int h, int m) { return Timetable{UNIT_WEEKLY, 0, 0, 0, w, h, m}; }

} // namespace

// The units treat their own minute differently: hourly 30 at 10:30 already gives 11:30, while
// daily 2:00 at 2:00:40 still gives today's 2:00. Weekday 0 yields 1899/12/30, the zero date of
// OLE Automation.
TEST(AutoSchedule, NextTimeText)
{
    // 2026-12-13 is a Sunday, 2026-12-16 a Wednesday.
    const NextCase cases[] = {
        {"hourly before the minute", hourly(30), at(2026, 12, 14, 10, 29), "2026/12/14 10:30"},
        {"hourly at the minute", hourly(30), at(2026, 12, 14, 10, 30), "2026/12/14 11:30"},
        {"hourly after the minute", hourly(30), at(2026, 12, 14, 10, 45), "2026/12/14 11:30"},
        {"hourly 0 late in the day", hourly(0), at(2026, 12, 14, 23, 15), "2026/12/15 0:00"},
        {"daily a minute before", daily(2, 0), at(2026, 12, 14, 1, 59), "2026/12/14 2:00"},
        {"daily within the minute", daily(2, 0), at(2026, 12, 14, 2, 0, 40), "2026/12/14 2:00"},
        {"daily a minute after", daily(2, 0), at(2026, 12, 14, 2, 1), "2026/12/15 2:00"},
        {"daily midnight", daily(0, 0), at(2026, 12, 14, 10, 0), "2026/12/15 0:00"},
        {"daily midnight in its minute", daily(0, 0), at(2026, 12, 14, 0, 0, 30), "2026/12/14 0:00"},
        {"weekly same day before", weekly(1, 3, 50), at(2026, 12, 13, 3, 49), "2026/12/13 3:50"},
        {"weekly same day after", weekly(1, 3, 50), at(2026, 12, 13, 3, 51), "2026/12/20 3:50"},
        {"weekly other day", weekly(1, 3, 50), at(2026, 12, 16, 12, 0), "2026/12/20 3:50"},
        {"weekly day 0", weekly(0, 3, 50), at(2026, 12, 16, 12, 0), "1899/12/30 3:50"},
        {"unknown unit", Timetable{5, 0, 0, 0, 0, 0, 0}, at(2026, 12, 16, 12, 0), ""},
        {"minute out of range", hourly(60), at(2026, 12, 16, 12, 0), ""},
    };
    for (const NextCase &c : cases)
        EXPECT_EQ(nextTimeText(c.t, c.now), QString::fromLatin1(c.expected)) << c.what;
}

TEST(AutoSchedule, OneMatchPerMinute)
{
    const Timetable t = hourly(31);
    // The caller owns the latch and must pass the same one on every tick, as it carries the match
    // from one call to the next.
    bool latch = false;
    int matches = 0;
    // 120 ticks of 500 ms inside the matching minute.
    for (int i = 0; i < 120; ++i)
        matches += IsScheduleTime(t, at(2026, 12, 14, 10, 31).addMSecs(500 * i), latch) ? 1 : 0;
    EXPECT_EQ(matches, 1);
    // The tick outside the minute clears the latch, which lets 11:31 match again.
    EXPECT_FALSE(IsScheduleTime(t, at(2026, 12, 14, 10, 32), latch));
    EXPECT_FALSE(latch);
    EXPECT_TRUE(IsScheduleTime(t, at(2026, 12, 14, 11, 31), latch));

    bool weeklyLatch = false;
    // Weekdays count from 1 for Sunday, so Wednesday is 4.
    EXPECT_TRUE(IsScheduleTime(weekly(4, 9, 0), at(2026, 12, 16, 9, 0), weeklyLatch)); // Wednesday
    EXPECT_FALSE(IsScheduleTime(weekly(0, 9, 0), at(2026, 12, 16, 9, 0), weeklyLatch)) << "weekday 0 never matches";

    // Starts true so that a reset would show.
    bool unknownLatch = true;
    EXPECT_FALSE(IsScheduleTime(Timetable{7, 0, 0, 0, 0, 0, 0}, at(2026, 12, 16, 9, 0), unknownLatch));
    EXPECT_TRUE(unknownLatch) << "an unknown unit leaves the latch as it is";
}

TEST(AutoSchedule, KeysOfTheSettingsFile)
{
    testsupport::TempAppDir app(false);
    Timetable t = readTimetable();
    EXPECT_EQ(t.UnitTime, 0);
    EXPECT_EQ(t.WeeklyWeektoDay, 0) << "the collector's default weekday is 0";
    gfnfWriteIni(kSettingFile, "Auto", "UnitTime", "2");
    gfnfWriteIni(kSettingFile, "Auto", "WeeklyWeektoDay", "6");
    gfnfWriteIni(kSettingFile, "Auto", "WeeklyMinute", "x");
    t = readTimetable();
    EXPECT_EQ(t.UnitTime, 2);
    EXPECT_EQ(t.WeeklyWeektoDay, 6);
    EXPECT_EQ(t.WeeklyMinute, -1) << "a value that is no number never matches";
    EXPECT_EQ(nextTimeText(t, at(2026, 12, 16, 9, 0)), QString());

    // Starting at -1 proves that the zeros come from the call.
    long turn = -1, index = -1;
    gsbReadAutoTurn(turn, index);
    EXPECT_EQ(turn, 0);
    EXPECT_EQ(index, 0);
    gsbWriteAutoTurn(2, 17);
    // Read back as raw text to pin the key names too.
    EXPECT_EQ(gfnsReadIni(kSettingFile, "Auto", "Turn", ""), QStringLiteral("2"));
    EXPECT_EQ(gfnsReadIni(kSettingFile, "Auto", "NowIndex", ""), QStringLiteral("17"));
}
