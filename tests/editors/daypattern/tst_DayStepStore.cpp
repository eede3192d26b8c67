// Storing a time band over a day schedule's steps: split, overwrite, merge and the 30-slot limit.

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/DayCalendar.h"
#include "editors/daypattern/DayPatternCopy.h"
#include "model/DayBookkeeping.h"
#include "editors/daypattern/DayStepStore.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using Steps = QVector<DayStep>;
// Times are minutes since midnight, so 8 * H is 8:00 and 24 * H, 1440, is the end of the day.
constexpr int H = 60;

// One stored band with the steps before and after it. Within the band, the pattern number is
// followed by the new start and end, the start and end of the row being edited (both 0 when a band
// is added), and the mode.
struct BandCase {
    // Becomes part of the test name, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    Steps before;
    DayStepBand band;
    bool stored;
    // For a refused band this repeats the steps from before, which proves that nothing was half
    // written.
    Steps after;
};

class DayStepStore : public ::testing::TestWithParam<BandCase> {
protected:
    void SetUp() override
    {
        resetGlobals();
        // Fixes the time before the database is created, so a run does not depend on the day it
        // happens.
        platform::setClock([] { return QDateTime(QDate(2027, 3, 1), QTime(10, 0)); });
        ASSERT_TRUE(gfnfCreateWorkDB());
        db = platform::Database::open(app.file(QStringLiteral("Work.dat")), gfnsDbPassword());
        ASSERT_TRUE(db);
        // Removes whatever steps a new work database has, so the comparisons see only what a test
        // puts in.
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM tblDayStep")));
    }
    // The clock outlives the fixture, so the fixed one must not stay set for later tests.
    void TearDown() override { platform::setClock({}); }
    void put(int pattern, const Steps &steps)
    {
        // A failed ASSERT here leaves only put, not the test that called it. Minute 510 is stored
        // as hour 8, minute 30, and 1440 as hour 24, minute 0.
        for (const DayStep &s : steps)
            ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) "
                                                   "VALUES (?, ?, ?, ?)"),
                                    {pattern, s.minute / 60, s.minute % 60, s.mode}));
    }

    // Must stay declared before db: members are destroyed in reverse order, so the database is
    // closed before its directory object goes.
    testsupport::TempAppDir app;
    std::unique_ptr<platform::Database> db;
};

// 29 steps alternating 1/2 from the given first minute, 30 minutes apart.
Steps ladder(int first, int count)
{
    Steps s;
    // Neighbouring steps get different modes, since a step that repeats the running mode is merged
    // away and would spoil the slot count. From 8:30, 29 steps end at 22:30, which leaves 23:30
    // free.
    for (int i = 0; i < count; ++i)
        s.append({first + i * 30, i % 2 ? 2 : 1});
    return s;
}

Steps appended(Steps s, DayStep extra)
{
    s.append(extra);
    return s;
}

// Serves both as a starting schedule and as the result expected from splitting office hours at
// 10:00 and 12:00.
const Steps lunch{{8 * H, 1}, {10 * H, 5}, {12 * H, 1}, {17 * H, 0}};

TEST_P(DayStepStore, storesBand)
{
    const BandCase &c = GetParam();
    put(3, c.before);
    put(4, {{9 * H, 6}}); // another schedule is never touched
    // The parameter is const and its cases leave the pattern number at 0, so the real one is set
    // on a copy.
    DayStepBand band = c.band;
    band.PatNo = 3;
    const StepStoreResult r = pfnfSetDayStepData(*db, band);
    EXPECT_EQ(r == StepStoreResult::Stored, c.stored);
    if (!c.stored) {
        EXPECT_EQ(r, StepStoreResult::NoSlots);
    }
    EXPECT_EQ(readDaySteps(*db, 3), c.after);
    EXPECT_EQ(readDaySteps(*db, 4), Steps({{9 * H, 6}}));
    // The change flag must follow the result, as a refused band leaves nothing to save.
    EXPECT_EQ(gfDataChanged, c.stored);
}

// In editSelectedRow the old row from 10:00 to 12:00 first becomes stop, then 11:00 to 13:00 takes
// mode 5. The 12:00 step disappears inside the new band, and its mode 1 resumes at 13:00. A step
// at 24:00 is never kept, whether it comes from the band's end or was already stored.
INSTANTIATE_TEST_SUITE_P(
    Bands, DayStepStore,
    ::testing::Values(
        BandCase{"officeHours", {}, {0, 8 * H, 17 * H, 0, 0, 1}, true, {{8 * H, 1}, {17 * H, 0}}},
        BandCase{"allDayStopClears", lunch, {0, 0, 24 * H, 0, 0, 0}, true, {}},
        BandCase{"sameModeAddsNothing", {{8 * H, 1}, {17 * H, 0}}, {0, 9 * H, 12 * H, 0, 0, 1}, true, {{8 * H, 1}, {17 * H, 0}}},
        BandCase{"splitInside", {{8 * H, 1}, {17 * H, 0}}, {0, 10 * H, 12 * H, 0, 0, 5}, true, lunch},
        BandCase{"editSelectedRow", lunch, {0, 11 * H, 13 * H, 10 * H, 12 * H, 5}, true,
                 {{8 * H, 1}, {10 * H, 0}, {11 * H, 5}, {13 * H, 1}, {17 * H, 0}}},
        BandCase{"endAtMidnightAddsNoStep", {}, {0, 20 * H, 24 * H, 0, 0, 6}, true, {{20 * H, 6}}},
        BandCase{"fromMidnight", {{8 * H, 1}}, {0, 0, 6 * H, 0, 0, 5}, true, {{0, 5}, {6 * H, 0}, {8 * H, 1}}},
        BandCase{"editLeadingStopRow", {{8 * H, 1}}, {0, 2 * H, 3 * H, 0, 8 * H, 4 + 60}, true,
                 {{2 * H, 64}, {3 * H, 0}, {8 * H, 1}}},
        BandCase{"hour24StepDropped", {{8 * H, 1}, {24 * H, 0}}, {0, 9 * H, 10 * H, 0, 0, 2}, true,
                 {{8 * H, 1}, {9 * H, 2}, {10 * H, 1}}},
        // 29 steps from 8:30 use 30 slots with the implicit stop: a 30th step is refused.
        BandCase{"thirtySlotsRefused", ladder(8 * H + 30, 29), {0, 23 * H + 30, 24 * H, 0, 0, 5}, false, ladder(8 * H + 30, 29)},
        // From 0:00 the same 29 steps use 29 slots, and a 30th step is accepted.
        BandCase{"thirtiethFromMidnight", ladder(0, 29), {0, 23 * H + 30, 24 * H, 0, 0, 5}, true,
                 appended(ladder(0, 29), {23 * H + 30, 5})}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DayStepSlots, countsImplicitStop)
{
    // An empty schedule takes no slot. Otherwise a first step after 0:00 costs one more for the
    // stop before it: two steps from 8:00 take 3 slots, two from 0:00 take 2.
    EXPECT_EQ(gfniCountDaySlots({}), 0);
    EXPECT_EQ(gfniCountDaySlots({{8 * H, 1}, {17 * H, 0}}), 3);
    EXPECT_EQ(gfniCountDaySlots({{0, 1}, {17 * H, 0}}), 2);
}

TEST(DayStepBands, listRows)
{
    const QVector<DayBand> b = dayBands({{8 * H, 1}, {17 * H, 0}});
    // Each row runs to the next step and the last to 24:00, so 8:00 and 17:00 give three rows, the
    // first being the stop that no step stands for. The size is asserted first because the rows
    // are then indexed.
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0].start, 0);
    EXPECT_EQ(b[0].end, 8 * H);
    EXPECT_EQ(b[0].mode, 0);
    EXPECT_EQ(b[1].mode, 1);
    EXPECT_EQ(b[2].end, 24 * H);
    const QVector<DayBand> z = dayBands({{0, 5}, {6 * H, 0}});
    ASSERT_EQ(z.size(), 2);
    EXPECT_EQ(z[0].mode, 5);
    // An empty schedule still lists one row, although it counts as zero slots.
    EXPECT_EQ(dayBands({}).size(), 1);
}

TEST_F(DayStepStore, missingEditedStepIsReported)
{
    // The edited row is said to start at 7:00, where no step is stored, so the call must give up
    // before it changes anything. This test has no parameter, so GetParam cannot be used in it.
    put(3, {{8 * H, 1}});
    EXPECT_EQ(pfnfSetDayStepData(*db, {3, 9 * H, 10 * H, 7 * H, 8 * H, 2}), StepStoreResult::MissingOldStep);
    EXPECT_EQ(readDaySteps(*db, 3), Steps({{8 * H, 1}}));
}

TEST(DayPatternCopy, commentsAreCutByBytes)
{
    EXPECT_EQ(copyCommentOf(3), QStringLiteral("火曜日ｽｹｼﾞｭｰﾙのｺﾋﾟｰ"));
    // Double-byte characters count 2 and half-width kana 1, with the voicing mark counted
    // separately: 6 + 7 + 2 + 4 = 19.
    EXPECT_EQ(gfniLenB(copyCommentOf(3)), 19);
    // The blank before the letter goes: 6 + 7 + 1 + 2 + 4 bytes.
    EXPECT_EQ(copyCommentOf(9), QStringLiteral("特定日ｽｹｼﾞｭｰﾙAのｺﾋﾟｰ"));
    EXPECT_EQ(gfniLenB(copyCommentOf(9)), 20);
    // A double-byte character is never split: 19 bytes of "コピー" text leave no half character.
    EXPECT_EQ(gfnsLeftB(QStringLiteral("ああああああああああ"), 19), QStringLiteral("あああああああああ"));
}

// Takes over the work database and put under a suite name of its own.
class DayCopy : public DayStepStore {};

TEST_F(DayCopy, copiesStepsAndCommentOrRefuses)
{
    testsupport::MsgBoxResponder boxes;
    put(1, {{8 * H, 1}, {12 * H, 5}, {13 * H, 1}, {17 * H, 0}});
    put(3, {{9 * H, 6}});
    // put writes the steps by plain SQL, so the pattern flags have to be brought in line before
    // copying.
    ASSERT_TRUE(gsbUpdatePatternFlags(*db));
    // Kept to show that copying onto schedule 3 leaves its comment alone, while schedule 12 below
    // gets one made from the source's name.
    const QString comment3 = db->scalar(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = 3")).toString();

    EXPECT_FALSE(mfnfCopyPatternData(*db, 1, 1));
    // The empty source is reported at once, without a question about overwriting.
    EXPECT_FALSE(mfnfCopyPatternData(*db, 2, 7)); // no steps
    boxes.answer(platform::msgbox::IdNo);
    EXPECT_FALSE(mfnfCopyPatternData(*db, 1, 3));
    EXPECT_EQ(boxes.texts(), (QStringList{QStringLiteral("コピー元とコピー先が同じです。"), QStringLiteral("コピー元の登録がないのでコピーできません。"),
                                         QStringLiteral("上書きしますか？")}));
    EXPECT_EQ(readDaySteps(*db, 3), Steps({{9 * H, 6}}));
    EXPECT_FALSE(gfDataChanged);

    boxes.answer(platform::msgbox::IdYes);
    EXPECT_TRUE(mfnfCopyPatternData(*db, 1, 3));
    EXPECT_EQ(readDaySteps(*db, 3), readDaySteps(*db, 1));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = 3")).toString(), comment3);
    EXPECT_TRUE(mfnfCopyPatternData(*db, 1, 7)); // Saturday had no steps: no question
    EXPECT_TRUE(mfnfCopyPatternData(*db, 1, 12));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = 12")).toString(),
              QStringLiteral("日曜日ｽｹｼﾞｭｰﾙのｺﾋﾟｰ"));
    EXPECT_EQ(readDaySteps(*db, 12), readDaySteps(*db, 1));
    EXPECT_TRUE(gfDataChanged);
    // Two refusals and two overwrite questions, answered no and yes. The copies to 7 and 12
    // therefore asked nothing.
    EXPECT_EQ(boxes.asked().size(), 4);
}

TEST_F(DayCopy, holidayUseFollowsTheSwitches)
{
    ASSERT_TRUE(gsbSetHolidayUse(*db, true, 8, false));
    // The row with fldDay 0 holds the setting itself, and the other rows are the rules, which is
    // why the later query leaves it out.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldSyukujitu || '/' || fldMonday FROM tblSyukujitu WHERE fldDay = 0")).toString(),
              QStringLiteral("8/8"));
    EXPECT_FALSE(gfDataChanged);
    // With an empty holiday schedule every rule runs stop: 8/8 becomes 0/0 in the rules.
    ASSERT_TRUE(gsbUpdatePatternFlags(*db));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT min(fldSyukujitu) || '/' || max(fldMonday) FROM tblSyukujitu WHERE fldDay <> 0")).toString(),
              QStringLiteral("0/0"));
    ASSERT_TRUE(gsbSetHolidayUse(*db, false, 255, true));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldSyukujitu || '/' || fldMonday FROM tblSyukujitu WHERE fldDay = 0")).toString(),
              QStringLiteral("255/255"));
    // No steps were put into schedule 8, so it must not be marked as used.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldUse FROM tblDayPattern WHERE fldNo = 8")).toInt(), 0);
    EXPECT_TRUE(gfDataChanged);
}

} // namespace
