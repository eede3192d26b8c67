// Specific-day entries and date rules, the date list, the holiday rules and their texts, and the
// national holidays that the template's rules put into the registration image.

#include "registration/ImageFixture.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "editors/calendar/CalendarTexts.h"
#include "editors/calendar/HolidayStore.h"
#include "editors/calendar/YearShow.h"
#include "editors/calendar/YearStore.h"
#include "model/DayBookkeeping.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "support/Holidays.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

std::string s(const QString &t) { return t.toStdString(); }

class Calendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlobals();
        platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); });
        gsWorkDatPath = app.file(QStringLiteral("Work.dat"));
        gsRegistDatPath = app.file(QStringLiteral("Regist.dat"));
        ASSERT_TRUE(gfnfCreateWorkDB());
        gsbOpenDB(db, gsWorkDatPath);
        ASSERT_TRUE(db);
    }
    void TearDown() override
    {
        gsbCloseDB(db);
        platform::setClock({});
    }
    void exec(const QString &sql, const QVariantList &params = {}) { ASSERT_TRUE(db->execute(sql, params)) << s(sql); }
    int count(const QString &where, const QVariantList &params = {})
    {
        return db->scalar(QStringLiteral("SELECT count(*) FROM tblYear WHERE ") + where, params).toInt();
    }
    void entry(int y, int m, int d, int pattern, const QString &comment = QStringLiteral("x"))
    {
        exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (?, ?, ?, ?, ?)"),
             {y, m, d, pattern, comment});
    }
    // The entries as "yyyy-mm-dd pattern comment", in date order.
    QStringList entries()
    {
        QStringList out;
        for (const QVariantList &r : db->query(QStringLiteral("SELECT fldYear, fldMonth, fldDay, fldPattern, fldComment FROM tblYear "
                                                              "WHERE fldType = 1 ORDER BY fldYear, fldMonth, fldDay")))
            out << QStringLiteral("%1-%2-%3 %4 %5")
                       .arg(r.at(0).toInt())
                       .arg(r.at(1).toInt(), 2, 10, QLatin1Char('0'))
                       .arg(r.at(2).toInt(), 2, 10, QLatin1Char('0'))
                       .arg(r.at(3).toInt())
                       .arg(r.at(4).toString());
        return out;
    }

    testsupport::TempAppDir app;
    testsupport::MsgBoxResponder boxes;
    DbHandle db;
};

// An independent count: the months of 2026-2030 that have at least n of a weekday.
int monthsWithNth(int n, int dayOfWeekQt)
{
    int months = 0;
    for (int y = 2026; y <= 2030; ++y)
        for (int m = 1; m <= 12; ++m) {
            int k = 0;
            for (QDate d(y, m, 1); d.month() == m; d = d.addDays(1))
                k += d.dayOfWeek() == dayOfWeekQt;
            months += k >= n;
        }
    return months;
}

} // namespace

TEST(CalendarRules, datesOfEachKind)
{
    struct Case {
        int kind;
        QDate date;
        int dates;
        const char *first;
        const char *last;
    };
    const Case cases[] = {
        {RULE_THIS_DATE, QDate(2031, 5, 5), 1, "2031-05-05", "2031-05-05"},
        // The rule covers January of the clock's year on, whatever year was clicked.
        {RULE_MONTHLY_DAY, QDate(2028, 1, 31), 35, "2026-01-31", "2030-12-31"},
        {RULE_MONTHLY_DAY, QDate(2026, 3, 30), 55, "2026-01-30", "2030-12-30"},
        {RULE_MONTHLY_DAY, QDate(2026, 3, 29), 56, "2026-01-29", "2030-12-29"},
        {RULE_YEARLY_DATE, QDate(2028, 2, 29), 1, "2028-02-29", "2028-02-29"},
        {RULE_YEARLY_DATE, QDate(2027, 12, 24), 5, "2026-12-24", "2030-12-24"},
        // 3rd Tuesday (2026-12-15): one in each of the 60 months.
        {RULE_MONTHLY_WEEKDAY, QDate(2026, 12, 15), 60, "2026-01-20", "2030-12-17"},
        // 5th Friday (2027-01-29): only the months that have one.
        {RULE_MONTHLY_WEEKDAY, QDate(2027, 1, 29), monthsWithNth(5, 5), "2026-01-30", "2030-11-29"},
        {7, QDate(2026, 1, 1), 0, "", ""},
        {RULE_MONTHLY_DAY, QDate(), 0, "", ""},
    };
    for (const Case &c : cases) {
        const QVector<QDate> d = ruleDates(c.kind, c.date, 2026);
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(s(c.date.toString(Qt::ISODate)));
        ASSERT_EQ(d.size(), c.dates);
        if (d.isEmpty())
            continue;
        EXPECT_EQ(s(d.first().toString(Qt::ISODate)), c.first);
        EXPECT_EQ(s(d.last().toString(Qt::ISODate)), c.last);
        EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));
    }
    // February 29 of the monthly rule only in 2028, the one leap year of the window.
    int feb29 = 0;
    for (const QDate &d : ruleDates(RULE_MONTHLY_DAY, QDate(2026, 3, 29), 2026))
        feb29 += d.month() == 2;
    EXPECT_EQ(feb29, 1);
}

TEST(CalendarRules, textsAndGridArithmetic)
{
    struct Text {
        int mode;
        const char *date;
        const char *text;
    };
    for (const Text &t : {Text{0, "2006/03/21", "２００６年０３月２１日"}, Text{1, "2006年03月21日", "毎月第３火曜日"}, Text{2, "2006/3/21", "毎月２１日"},
                          Text{3, "２００６年０３月２１日", "毎年３月２１日"}, Text{0, "2006/02/30", ""}, Text{4, "2006/03/21", ""}})
        EXPECT_EQ(s(gfnsGetRuleDateText(t.mode, QString::fromUtf8(t.date))), t.text) << t.mode << " " << t.date;

    struct Rule {
        int month;
        int day;
        const char *text;
    };
    for (const Rule &r : {Rule{3, 21, "　３月 　　２１日"}, Rule{12, 1, "１２月 　　　１日"}, Rule{3, 35, "　３月２０,２１日"},
                          Rule{9, 35, "　９月２２,２３日"}, Rule{13, 36, "　－月　　 　－日"}, Rule{1, 42, "　１月 第１月曜日"},
                          Rule{7, 62, "　７月 第３月曜日"}, Rule{5, 35, ""}, Rule{1, 48, ""}, Rule{1, 91, ""}, Rule{1, 0, ""}})
        EXPECT_EQ(s(gfnsGetSyukujituStr(r.month, r.day)), r.text) << r.month << "/" << r.day;

    EXPECT_EQ(gfniGetCalendarRow(1, 7, 7), 2);
    EXPECT_EQ(gfniGetCalendarRow(2, 7, 1), 4);
    EXPECT_EQ(gfniGetCalendarRow(31, 1, 3), 10);
    // A month that begins on a Saturday: row 1 holds the 1st, the 2nd (a Sunday) is in row 2.
    EXPECT_EQ(psbDayToWeekRow(1, 7, 7), 1);
    EXPECT_EQ(psbDayToWeekRow(2, 7, 1), 2);
    EXPECT_LE(psbCellToDay(1, 7, 6), 0);
    EXPECT_EQ(psbCellToDay(1, 7, 7), 1);
    EXPECT_EQ(psbCellToDay(6, 7, 2), 31);
}

TEST_F(Calendar, applyingRules)
{
    // Day 31 every month: 35 rows with the rule text as comment.
    EXPECT_TRUE(pfnfApplyYearRule(*db, RULE_MONTHLY_DAY, QStringLiteral("2027年01月31日"), 9));
    EXPECT_EQ(count(QStringLiteral("fldType = 1")), 35);
    EXPECT_EQ(count(QStringLiteral("fldType = 1 AND fldPattern = 9 AND fldComment = '毎月３１日'")), 35);
    // Overwriting: dates with entries take the new schedule, an entry of another date stays.
    entry(2026, 2, 14, 11);
    EXPECT_TRUE(pfnfApplyYearRule(*db, RULE_YEARLY_DATE, QStringLiteral("2026年12月31日"), 12));
    EXPECT_EQ(count(QStringLiteral("fldType = 1")), 36);
    EXPECT_EQ(count(QStringLiteral("fldMonth = 12 AND fldDay = 31 AND fldPattern = 12 AND fldComment = '毎年１２月３１日'")), 5);
    EXPECT_EQ(count(QStringLiteral("fldMonth = 2 AND fldDay = 14 AND fldPattern = 11")), 1);
    // Deleting by rule removes only the rule's dates; nothing left to delete gives false.
    EXPECT_TRUE(pfnfApplyYearRule(*db, RULE_MONTHLY_DAY, QStringLiteral("2026/5/31"), PAT_DELETE));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("2026-02-14 11 x")});
    EXPECT_FALSE(pfnfApplyYearRule(*db, RULE_MONTHLY_DAY, QStringLiteral("2026/5/31"), PAT_DELETE));
    EXPECT_FALSE(pfnfApplyYearRule(*db, RULE_MONTHLY_DAY, QStringLiteral("2026/2/30"), 9));
    // A single date in any year.
    EXPECT_TRUE(pfnfApplyYearRule(*db, RULE_THIS_DATE, QStringLiteral("2035/1/2"), 0));
    EXPECT_EQ(entries().last(), QStringLiteral("2035-01-02 0 ２０３５年０１月０２日"));
    EXPECT_FALSE(gfDataChanged); // the list dialog's Yes marks the change
    EXPECT_TRUE(boxes.asked().isEmpty());
}

TEST_F(Calendar, deleteAllKeepsTheBaseYear)
{
    entry(2019, 1, 1, 9);
    entry(2027, 6, 1, 10);
    entry(2040, 6, 1, 10);
    boxes.answer(7);
    EXPECT_FALSE(pfnfDelAllYearDays(*db));
    EXPECT_EQ(count(QStringLiteral("fldType = 1")), 3);
    EXPECT_FALSE(gfDataChanged);
    boxes.answer(6);
    EXPECT_TRUE(pfnfDelAllYearDays(*db));
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("カレンダーに割り付けられている特定日を全て削除しますか？"));
    EXPECT_EQ(count(QStringLiteral("fldType = 1")), 0);
    EXPECT_EQ(count(QStringLiteral("fldType = 0")), 1);
    EXPECT_TRUE(gfDataChanged);
    boxes.answer(6);
    EXPECT_FALSE(pfnfDelAllYearDays(*db));
}

TEST_F(Calendar, blocksOfTheMonthGrid)
{
    exec(QStringLiteral("UPDATE tblYear SET fldYear = 2020 WHERE fldType = 0"));
    // December 2026 begins on a Tuesday (3). Weeks 1-2, Tuesday to Saturday: the 1st to the 12th
    // less Sunday 6 and Monday 7; the cells before the 1st are none here.
    CalendarBlock b{2026, 12, 1, 2, 3, 7, 10, QString()};
    entry(2026, 12, 2, 12);
    EXPECT_TRUE(pfnfSetBlockDays(*db, b));
    EXPECT_TRUE(gfDataChanged);
    QStringList want;
    for (int d : {1, 2, 3, 4, 5, 8, 9, 10, 11, 12})
        want << QStringLiteral("2026-12-%1 10 ").arg(d, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(entries(), want);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldYear FROM tblYear WHERE fldType = 0")).toInt(), 2026);
    // Whole Sunday column: cells before the 1st and after the 31st are skipped.
    EXPECT_TRUE(pfnfSetBlockDays(*db, CalendarBlock{2026, 12, 1, 6, 1, 1, 0, QString()}));
    EXPECT_EQ(count(QStringLiteral("fldType = 1 AND fldPattern = 0")), 4);
    gfDataChanged = false;
    EXPECT_FALSE(pfnfSetBlockDays(*db, CalendarBlock{2026, 12, 6, 6, 1, 7, 9, QString()})); // week 6 is empty
    EXPECT_FALSE(gfDataChanged);
    EXPECT_TRUE(pfnfDelBlockDays(*db, CalendarBlock{2026, 12, 1, 6, 1, 7, PAT_DELETE, QString()}));
    EXPECT_TRUE(gfDataChanged);
    EXPECT_EQ(count(QStringLiteral("fldType = 1")), 0);
    EXPECT_FALSE(pfnfDelBlockDays(*db, CalendarBlock{2026, 12, 1, 6, 1, 7, PAT_DELETE, QString()}));
}

TEST_F(Calendar, singleEntries)
{
    entry(2027, 3, 1, 9);
    entry(2027, 3, 2, 10);
    // Moving onto a date that has a row: message 105, nothing changed.
    EXPECT_FALSE(mfnfSetYearDay(*db, QStringLiteral("2027/3/2"), QStringLiteral("2027/3/1"), 11, QStringLiteral("c"), false));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("同じ日付の登録があります。")});
    // Changing an entry in place never clashes with itself.
    EXPECT_TRUE(mfnfSetYearDay(*db, QStringLiteral("2027/3/1"), QStringLiteral("2027/3/1"), 11, QStringLiteral("c"), false));
    EXPECT_TRUE(mfnfSetYearDay(*db, QStringLiteral("2027/3/5"), QStringLiteral("2027/3/1"), 12, QStringLiteral("d"), false));
    boxes.answer(7);
    EXPECT_FALSE(mfnfSetYearDay(*db, QStringLiteral("2027/3/2"), QString(), 13, QStringLiteral("e"), true));
    EXPECT_TRUE(mfnfSetYearDay(*db, QStringLiteral("2027/3/9"), QString(), 13, QStringLiteral("e"), true));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("2027-03-02 10 x"), QStringLiteral("2027-03-05 12 d"), QStringLiteral("2027-03-09 13 e")}));
    boxes.answer(6);
    EXPECT_TRUE(mfnfDelYearDay(*db, QStringLiteral("2027/3/9")));
    EXPECT_FALSE(mfnfDelYearDay(*db, QStringLiteral("2027/3/9")));
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(Calendar, makingASchedule)
{
    // Schedule 3 with steps; every specific-day schedule in use: no free number.
    exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (3, 8, 0, 1)"));
    ASSERT_TRUE(gsbUpdatePatternFlags(*db));
    exec(QStringLiteral("UPDATE tblDayPattern SET fldUse = -1 WHERE fldNo >= 9"));
    EXPECT_EQ(pfniMakeYearData(*db, 3, QStringLiteral("2027/4/1")), 255);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("空いている特定日スケジュールがありません。")});
    boxes.clear();
    exec(QStringLiteral("UPDATE tblDayPattern SET fldUse = 0 WHERE fldNo >= 9"));
    boxes.answer(6);
    EXPECT_EQ(pfniMakeYearData(*db, 3, QStringLiteral("2027/4/1")), 9);
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("火曜日スケジュール と同じスケジュールを新しく '特定日スケジュール Ａ' に作成しました。\r\n"
                                                   "2027年04月01日 に '特定日スケジュール Ａ' を登録しますか？"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("2027-04-01 9 2027年04月01日")});
    // Schedule 1 has no steps: 停止 is offered.
    boxes.answer(7);
    EXPECT_EQ(pfniMakeYearData(*db, 1, QStringLiteral("2027/4/2")), 255);
    EXPECT_TRUE(boxes.texts().last().startsWith(QStringLiteral("日曜日スケジュール は '停止' です。")));
}

TEST_F(Calendar, dateListsOfTheDialog)
{
    entry(2025, 1, 6, 9);  // before the window
    entry(2026, 1, 6, 10); // Tuesday
    entry(2027, 1, 4, 9);  // Monday
    entry(2028, 1, 2, 11); // Sunday
    EXPECT_EQ(pfniLoadYearList(*db), 3);
    auto keys = [&](int col, bool desc) {
        QStringList out;
        for (const YearShowRow &r : readYearShow(*db, col, desc))
            out << QStringLiteral("%1/%2/%3 w%4 p%5 s%6").arg(r.year).arg(r.month).arg(r.day).arg(r.week).arg(r.pattern).arg(r.schedule);
        return out;
    };
    EXPECT_EQ(keys(0, false), (QStringList{QStringLiteral("2026/1/6 w3 p10 s3"), QStringLiteral("2027/1/4 w2 p9 s3"), QStringLiteral("2028/1/2 w1 p11 s3")}));
    EXPECT_EQ(keys(4, false).first(), QStringLiteral("2028/1/2 w1 p11 s3"));
    EXPECT_EQ(keys(5, true).first(), QStringLiteral("2028/1/2 w1 p11 s3"));
    EXPECT_EQ(keys(3, false).first(), QStringLiteral("2028/1/2 w1 p11 s3"));
    // Registration lists every date of the rule with its schedule now; deletion only entries.
    // The 1st Monday in January 2027 is the 4th; 2026/1/5 is the 1st Monday of 2026.
    EXPECT_EQ(pfniLoadRuleDates(*db, RULE_MONTHLY_WEEKDAY, QStringLiteral("2027年01月04日"), 12), 1);
    const QStringList all = keys(0, false);
    ASSERT_EQ(all.size(), 60);
    EXPECT_EQ(all.first(), QStringLiteral("2026/1/5 w2 p0 s0"));
    EXPECT_EQ(all.at(12), QStringLiteral("2027/1/4 w2 p9 s3"));
    EXPECT_EQ(pfniLoadRuleDates(*db, RULE_MONTHLY_WEEKDAY, QStringLiteral("2027年01月04日"), PAT_DELETE), 1);
    EXPECT_EQ(keys(0, false), QStringList{QStringLiteral("2027/1/4 w2 p9 s3")});
    // New Year's Day is a holiday rule: source 1 while holidays run the holiday schedule.
    exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8"));
    EXPECT_EQ(pfniLoadRuleDates(*db, RULE_YEARLY_DATE, QStringLiteral("2026/1/1"), 12), 0);
    EXPECT_EQ(readYearShow(*db, 0, false).first().schedule, 1);
}

TEST_F(Calendar, holidayRules)
{
    auto rule = [&](int m, int d) {
        return db->query(QStringLiteral("SELECT fldName, fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldMonth = ? AND fldDay = ?"), {m, d});
    };
    // July, 3rd Monday, added on an empty row: 7 / 62 with both settings 255.
    exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldMonth = 7"));
    EXPECT_TRUE(pfnfSetSyukujitu(*db, 0, 0, QStringLiteral("海の日"), 7, holidayWeekdayCode(3, 2)));
    ASSERT_EQ(rule(7, 62).size(), 1);
    EXPECT_EQ(rule(7, 62).first(), (QVariantList{QStringLiteral("海の日"), 255, 255}));
    EXPECT_TRUE(gfDataChanged);
    // Changing a rule onto another rule's date: message 105, nothing written.
    EXPECT_FALSE(pfnfSetSyukujitu(*db, 7, 62, QStringLiteral("x"), 8, 11));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("同じ日付の登録があります。")});
    EXPECT_EQ(rule(7, 62).size(), 1);
    // Adding on the date of a rule asks message 5 and renames it.
    boxes.clear();
    boxes.answer(6);
    EXPECT_TRUE(pfnfSetSyukujitu(*db, 0, 0, QStringLiteral("山"), 8, 11));
    EXPECT_EQ(rule(8, 11).first().first().toString(), QStringLiteral("山"));
    // Editing the equinox rule keeps its month and code.
    boxes.answer(6);
    EXPECT_TRUE(pfnfSetSyukujitu(*db, 9, 35, QStringLiteral("秋"), 9, 35));
    EXPECT_EQ(rule(9, 35).first().first().toString(), QStringLiteral("秋"));
    // The template brings 17 rules; 8 more fit, the 26th is refused.
    EXPECT_EQ(readHolidayRules(*db).size(), 17);
    for (int d = 1; d <= 8; ++d)
        EXPECT_TRUE(pfnfSetSyukujitu(*db, 0, 0, QStringLiteral("休"), 12, d));
    boxes.clear();
    EXPECT_FALSE(pfnfSetSyukujitu(*db, 0, 0, QStringLiteral("休"), 12, 9));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("残り登録数がないので、登録できません。")});
    EXPECT_EQ(readHolidayRules(*db).size(), MAX_HOLIDAY_RULES);
    // Deleting asks message 2 (No keeps the rule).
    boxes.answer(7);
    EXPECT_FALSE(pfnfDelSyukujitu(*db, 12, 1));
    boxes.answer(6);
    EXPECT_TRUE(pfnfDelSyukujitu(*db, 12, 1));
    EXPECT_EQ(readHolidayRules(*db).size(), 24);
    // The default list replaces the rules and keeps the settings row.
    exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8, fldMonday = 8 WHERE fldDay = 0"));
    EXPECT_TRUE(copyHolidayRulesFromTemplate(*db, gsRegistDatPath));
    EXPECT_EQ(readHolidayRules(*db).size(), 17);
    EXPECT_EQ(rule(8, 11).first().first().toString(), QStringLiteral("山の日"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldSyukujitu FROM tblSyukujitu WHERE fldDay = 0")).toInt(), 8);
}

TEST_F(Calendar, savingTheDefaultList)
{
    QFile::setPermissions(gsRegistDatPath, QFile::ReadOwner | QFile::ReadUser);
    exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldMonth = 8"));
    EXPECT_TRUE(copyHolidayRulesToTemplate(*db, gsRegistDatPath));
    EXPECT_FALSE(QFile::permissions(gsRegistDatPath) & QFile::WriteOwner);
    DbHandle regist;
    ASSERT_TRUE(gfnfOpenDBReadOnly(regist, gsRegistDatPath));
    EXPECT_EQ(regist->scalar(QStringLiteral("SELECT count(*) FROM tblSyukujitu WHERE fldDay <> 0")).toInt(), 16);
    EXPECT_EQ(regist->scalar(QStringLiteral("SELECT count(*) FROM tblSyukujitu WHERE fldDay = 0")).toInt(), 1);
    gsbCloseDB(regist);
}

// The template's holiday rules in the registration image of a data set made in 2023: the holiday
// schedule (8) runs on exactly the national holidays and substitute holidays of 2023-2027.
TEST(CalendarHolidays, templateRulesInTheImage2023To2027)
{
    resetGlobals();
    ImageFixture fx;
    platform::setClock([] { return QDateTime(QDate(2023, 1, 5), QTime(9, 0)); });
    fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (8, 9, 0, 32)"));
    fx.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8, fldMonday = 8 WHERE fldDay = 0"));
    const registration::ImageBytes image = fx.pack();
    ASSERT_EQ(image[0x6610], 0x23);
    const QStringList want = testsupport::holidays(2023, 2027, false);
    QStringList got;
    const QDate first(2023, 1, 1);
    for (QDate d = first; d.year() <= 2027; d = d.addDays(1)) {
        const int code = image[std::size_t(0x6611 + first.daysTo(d))];
        if (code == 8)
            got << d.toString(Qt::ISODate);
        else
            EXPECT_EQ(code, 0) << s(d.toString(Qt::ISODate));
    }
    EXPECT_EQ(s(got.join(QLatin1Char(' '))), s(want.join(QLatin1Char(' '))));
    platform::setClock({});
}
