// The schedule of each day: weekday table, holiday rules, substitute holidays, the day between
// two holidays and specific days; and the national holidays the template brings.

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/DayBookkeeping.h"
#include "model/DayCalendar.h"
#include "model/DaySchedule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "support/Holidays.h"
#include "support/TestSupport.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

const QString kFurikae = QStringLiteral("振替休日");

class DaySchedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlobals();
        platform::setClock([] { return QDateTime(QDate(2023, 6, 1), QTime(10, 0)); });
        ASSERT_TRUE(gfnfCreateWorkDB());
        db = platform::Database::open(app.file(QStringLiteral("Work.dat")), gfnsDbPassword());
        ASSERT_TRUE(db);
    }
    void TearDown() override { platform::setClock({}); }

    void exec(const QString &sql, const QVariantList &params = {}) { ASSERT_TRUE(db->execute(sql, params)) << sql.toStdString(); }
    // Gives the listed schedules a step so the weekday table and the holiday schedule run them.
    void steps(std::initializer_list<int> patterns)
    {
        for (int p : patterns)
            exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (?, 8, 0, 1)"), {p});
    }
    void prepare()
    {
        ASSERT_TRUE(gsbUpdatePatternUse(*db));
        ASSERT_TRUE(gsbUpdatePatternFlags(*db));
        ASSERT_TRUE(gsbApplyHolidayUse(*db));
        ASSERT_TRUE(source.open(*db));
    }
    void month(int y, int m)
    {
        source.getScheduleData(y, m, codes, names);
    }
    void onlyRules() { exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay <> 0")); }
    void rule(int m, int d, const QString &name = QStringLiteral("祝"))
    {
        exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName) VALUES (?, ?, ?)"), {m, d, name});
    }
    void holidaySettings(int holiday, int substitute)
    {
        exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = ?, fldMonday = ? WHERE fldDay = 0"), {holiday, substitute});
    }

    testsupport::TempAppDir app;
    std::unique_ptr<platform::Database> db;
    ScheduleSource source;
    QVector<std::uint8_t> codes;
    QStringList names;
};

TEST_F(DaySchedule, weekdayTableOnly)
{
    onlyRules();
    steps({1, 4});
    prepare();
    month(2024, 2);
    ASSERT_EQ(codes.size(), 30); // 29 days in a leap February, index 0 unused
    for (int d = 1; d <= 29; ++d) {
        const int wd = weekdayOf(2024, 2, d);
        EXPECT_EQ(codes[d], wd == 1 ? 1 : wd == 4 ? 4 : 0) << d;
    }
    month(2023, 2);
    EXPECT_EQ(codes.size(), 29);
}

TEST_F(DaySchedule, fixedDateHoliday)
{
    onlyRules();
    rule(1, 10, QStringLiteral("水曜の祝日")); // 2024-01-10 is a Wednesday
    steps({4, 8});
    holidaySettings(8, 8);
    prepare();
    month(2024, 1);
    EXPECT_EQ(codes[10], 0xA8);
    EXPECT_EQ(names[10], QStringLiteral("水曜の祝日"));
    // Kept on its weekday schedule.
    holidaySettings(255, 255);
    prepare();
    month(2024, 1);
    EXPECT_EQ(codes[10], 0x84);
}

TEST_F(DaySchedule, substituteHolidays)
{
    onlyRules();
    rule(3, 3);
    rule(3, 4);
    rule(3, 5); // 2024-03-03 is a Sunday
    rule(6, 30); // 2024-06-30 is a Sunday on the last day: no substitute inside June
    rule(3, 31); // Sunday; April 1 is a Monday
    steps({2, 8});
    holidaySettings(8, 8);
    prepare();
    month(2024, 3);
    EXPECT_EQ(codes[3], 0xA8);
    EXPECT_EQ(codes[4], 0xA8);
    EXPECT_EQ(codes[5], 0xA8);
    EXPECT_EQ(codes[6], 0xC8);
    EXPECT_EQ(names[6], kFurikae);
    EXPECT_EQ(names[4], QStringLiteral("祝"));
    month(2024, 4);
    EXPECT_EQ(codes[1], 0xC8);
    EXPECT_EQ(names[1], kFurikae);
    month(2024, 7);
    // June 30 was a Sunday holiday on the last day of June; July 1, a Monday, takes its substitute.
    EXPECT_EQ(codes[1], 0xC8);
}

TEST_F(DaySchedule, dayBetweenHolidaysAndNthWeekdays)
{
    onlyRules();
    rule(10, 1);  // Tuesday
    rule(10, 3);  // Thursday
    rule(12, 81); // fifth Sunday of December 2024 exists (29th): no substitute for an n-th weekday rule
    rule(9, 52);  // second Monday
    rule(2, 52 + 30); // fifth Monday of February 2024 does not exist
    steps({4, 8});
    holidaySettings(8, 8);
    prepare();
    month(2024, 10);
    EXPECT_EQ(codes[2], 4); // without the between-holidays rule the Wednesday stays an ordinary day
    rule(13, 36, QStringLiteral("国民の休日"));
    prepare();
    month(2024, 10);
    EXPECT_EQ(codes[2], 0xA8);
    EXPECT_EQ(names[2], QStringLiteral("国民の休日"));
    month(2024, 12);
    EXPECT_EQ(codes[29], 0xA8);
    EXPECT_EQ(codes[30], 0);
    month(2024, 9);
    EXPECT_EQ(codes[9], 0xA8);
    month(2024, 2);
    for (int d = 1; d <= 29; ++d)
        EXPECT_FALSE(codes[d] & 0x80) << d;
}

TEST_F(DaySchedule, specificDays)
{
    onlyRules();
    rule(5, 15);
    steps({8, 12});
    holidaySettings(8, 8);
    exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2024, 5, 15, 12, '創立記念日')"));
    exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2024, 5, 16, 0, '休業')"));
    exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2030, 5, 16, 12, '先')"));
    prepare();
    month(2024, 5);
    EXPECT_EQ(codes[15], 0xEC);
    EXPECT_EQ(names[15], QStringLiteral("創立記念日"));
    EXPECT_EQ(codes[16], 0x60);
    // Outside the five years from the current year: not found.
    month(2030, 5);
    EXPECT_EQ(codes[16] & 0x60, 0);
}

// The national holidays of the template's rules, with the holiday schedule in use.
TEST_F(DaySchedule, nationalHolidays2023To2026)
{
    steps({8});
    holidaySettings(8, 8);
    prepare();
    QStringList got;
    for (int y = 2023; y <= 2026; ++y)
        for (int m = 1; m <= 12; ++m) {
            month(y, m);
            for (int d = 1; d < codes.size(); ++d) {
                if (!(codes[d] & 0x80))
                    continue;
                got << QStringLiteral("%1 %2").arg(QDate(y, m, d).toString(Qt::ISODate), names[d]);
                EXPECT_EQ(codes[d], names[d] == kFurikae ? 0xC8 : 0xA8) << QDate(y, m, d).toString(Qt::ISODate).toStdString();
            }
        }
    const QStringList want = testsupport::holidays(2023, 2026);
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
}

TEST_F(DaySchedule, bookkeeping)
{
    steps({2, 9});
    exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8, fldMonday = 255 WHERE fldDay = 0"));
    exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2024, 5, 15, 11, '')"));
    ASSERT_TRUE(gsbUpdatePatternUse(*db));
    ASSERT_TRUE(gsbUpdatePatternFlags(*db));
    // The weekday table is only current after the flags: a second pass sees weekday 2 in use.
    ASSERT_TRUE(gsbUpdatePatternUse(*db));
    auto flags = [&](int p) {
        const auto r = db->query(QStringLiteral("SELECT fldStep, fldUse, fldError FROM tblDayPattern WHERE fldNo = ?"), {p});
        QString out;
        for (int i = 0; i < 3; ++i)
            out += r.first().at(i).toInt() != 0 ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    };
    EXPECT_EQ(flags(2).toStdString(), "110");
    EXPECT_EQ(flags(9).toStdString(), "100");
    EXPECT_EQ(flags(11).toStdString(), "011"); // used on a specific day without steps
    EXPECT_EQ(flags(8).toStdString(), "010");
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldPattern FROM tblBase WHERE fldWeek = 2")).toInt(), 2);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldPattern FROM tblBase WHERE fldWeek = 3")).toInt(), 0);
    // The holiday schedule has no steps: rules run 0, substitutes keep their weekday.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM tblSyukujitu WHERE fldDay <> 0 AND (fldSyukujitu <> 0 OR fldMonday <> 255)")).toInt(), 0);
    // A missing settings row is made again.
    exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay = 0"));
    ASSERT_TRUE(gsbApplyHolidayUse(*db));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldComment FROM tblSyukujitu WHERE fldMonth = 0 AND fldDay = 0")).toString(), QStringLiteral("登録値保持用"));

    EXPECT_EQ(gfniGetStepCount(*db, 9), 1);
    EXPECT_EQ(gfniGetFreePatternNo(*db), 10);
    EXPECT_EQ(gfniFindSamePattern(*db, 2, 9), 9);
    EXPECT_EQ(gfniFindSamePattern(*db, 5, 9), 0);
    ASSERT_TRUE(gfnfCopyDaySteps(*db, 9, 12));
    EXPECT_EQ(gfniGetStepCount(*db, 12), 1);
    EXPECT_TRUE(gfDataChanged);
    exec(QStringLiteral("UPDATE tblDayStep SET fldMinute = 30 WHERE fldPatternNo = 2"));
    EXPECT_EQ(gfniFindSamePattern(*db, 2, 9), -1);
}

} // namespace
