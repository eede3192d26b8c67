/*
 * Fixes the results of the monitor's calculation functions, which take plain values and return
 * plain values, so no window or device is needed. Counters per line are summed into items, held to
 * upper limits and then compared with thresholds under one condition per item. Other tests cover
 * the codes for modes, line states and alarms, the schedule bytes and the layout of the line
 * boxes. Settings travel through read and save callbacks, which lets a map take the place of a
 * file. Item and threshold indexes differ, because the two waiting-time items each take two
 * thresholds, minutes and seconds.
 */
#include "devices/monitor/MonitorLogic.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace devices::monitor;

TEST(MonitorCounters, LimitsAndRates)
{
    struct Case {
        qint64 part, whole, rate;
    };
    // Halves round to the even neighbour: 1/8 is 12.5 and gives 12, 3/8 is 37.5 and gives 38,
    // 1/200 is 0.5 and gives 0. A whole of 0 gives 0 instead of a division, and rates above 100
    // are not capped.
    for (const Case &c : {Case{1, 8, 12}, Case{3, 8, 38}, Case{0, 0, 0}, Case{5, 0, 0}, Case{10, 8, 125},
                          Case{1, 3, 33}, Case{2, 3, 67}, Case{1, 200, 0}, Case{3, 200, 2}})
        EXPECT_EQ(ratePercent(c.part, c.whole), c.rate) << c.part << "/" << c.whole;

    // A negative count is treated like one that is too large and shows the upper limit, not 0.
    EXPECT_EQ(limitArrivalCount(-1), 9999999);
    EXPECT_EQ(limitArrivalCount(10000000), 9999999);
    EXPECT_EQ(limitArrivalCount(9999999), 9999999);
    // Other counts have a lower limit than arrivals, six digits instead of seven.
    EXPECT_EQ(limitCount(1000000), 999999);
    EXPECT_EQ(limitCount(0), 0);
    // The limit of 54000 seconds is 15 hours.
    EXPECT_EQ(limitSeconds(54001), 54000);
    EXPECT_EQ(limitSeconds(-5), 54000);
}

TEST(MonitorCounters, WaitTimeText)
{
    // Larger units appear only once they are reached, and the units after the first are padded to
    // two digits: 3725 is 1 hour, 2 minutes and 5 seconds, with the minutes written as 02.
    const QMap<qint64, QString> cases{{0, "0 秒"},
                                      {45, "45 秒"},
                                      {60, "1 分 00 秒"},
                                      {125, "2 分 05 秒"},
                                      {3599, "59 分 59 秒"},
                                      {3725, "1 時間 02 分 05 秒"},
                                      {54000, "15 時間 00 分 00 秒"}};
    for (auto it = cases.begin(); it != cases.end(); ++it)
        EXPECT_EQ(formatWaitTime(it.key()), it.value()) << it.key();
    EXPECT_EQ(formatCount(1234), QStringLiteral("1,234 件"));
    EXPECT_EQ(formatCount(999999), QStringLiteral("999,999 件"));
    EXPECT_EQ(formatCount(0), QStringLiteral("0 件"));
}

namespace {
// The empty braces give zeroed counters, so a case sets just the fields it is about.
std::array<LineCounts, kLineCount> lines() { return {}; }
} // namespace

TEST(MonitorCounters, Sums)
{
    struct Case {
        const char *what;
        // Changes a fresh set of lines before the items are calculated from it.
        std::function<void(std::array<LineCounts, kLineCount> &)> set;
        int item;
        qint64 expected;
    };
    // Limits apply before the results are combined. An arrival count of -1 beside 5 gives the
    // limit, not their sum of 4, and a longest wait of -1 outranks 20. Two totals of 30000 make
    // 60000, which is cut to 54000 before the division by 1000 waits, giving 54 instead of 60. Two
    // arrivals with three answers leave -1 abandoned calls, shown as 999999.
    const std::vector<Case> cases{
        {"rate 1/8", [](auto &l) { l[0].arrival = 8; l[0].answer = 1; }, ITEM_ANSWER_RATE, 12},
        {"rate 3/8 over two lines", [](auto &l) { l[0].arrival = 4; l[5].arrival = 4; l[3].answer = 3; }, ITEM_ANSWER_RATE, 38},
        {"more answers than arrivals: abandoned", [](auto &l) { l[0].arrival = 2; l[0].answer = 3; }, ITEM_OFF, 999999},
        {"more answers: rate above 100", [](auto &l) { l[0].arrival = 2; l[0].answer = 3; }, ITEM_ANSWER_RATE, 150},
        {"arrivals -1", [](auto &l) { l[2].arrival = -1; l[3].arrival = 5; }, ITEM_ARRIVAL, 9999999},
        {"max wait -1", [](auto &l) { l[0].maxWaitTime = 10; l[1].maxWaitTime = -1; l[2].maxWaitTime = 20; }, ITEM_MAX_WAIT, 54000},
        {"max wait", [](auto &l) { l[0].maxWaitTime = 10; l[9].maxWaitTime = 330; l[2].maxWaitTime = 20; }, ITEM_MAX_WAIT, 330},
        {"average limited total", [](auto &l) { l[0].totalWaitTime = 30000; l[1].totalWaitTime = 30000; l[0].wait = 1000; }, ITEM_AVG_WAIT, 54},
        {"average no waits", [](auto &l) { l[0].totalWaitTime = 300; }, ITEM_AVG_WAIT, 0},
        {"immediate rate", [](auto &l) { l[0].answer = 4; l[0].sAnswer = 1; }, ITEM_SANSWER_RATE, 25},
        {"answer-only", [](auto &l) { l[0].outou = 7; l[23].outou = 3; }, ITEM_OUTOU, 10},
    };
    for (const Case &c : cases) {
        // Taken anew for each case, so no counter carries over from the one before.
        auto l = lines();
        c.set(l);
        EXPECT_EQ(counterValues(l)[static_cast<size_t>(c.item)], c.expected) << c.what;
    }
}

TEST(MonitorModes, ActModeText)
{
    // A numbered mode is a base plus its number: 47 + 2 is 49 and 63 + 100 is 163. The bases are
    // 0, 47, 63 and 191; 0, 32 and 176 stand alone without a number.
    const QMap<int, QString> cases{{0, "待機"},          {1, "選択転送1"},        {5, "選択転送5"},
                                   {20, "選択転送20"},    {32, "ダイレクト転送"}, {48, "ツリー転送1"},
                                   {49, "ツリー転送2"},   {64, "無条件転送1"},     {163, "無条件転送100"},
                                   {176, "お待たせ"},      {192, "応答専用1"},      {201, "応答専用10"}};
    for (auto it = cases.begin(); it != cases.end(); ++it)
        EXPECT_EQ(actModeText(it.key()).value_or(QString()), it.value()) << it.key();
    // These codes lie in the gaps between the ranges, including their edges such as 21 and 47, and
    // must give no text at all.
    for (int code : {21, 31, 33, 47, 50, 63, 164, 175, 191, 202, 255})
        EXPECT_FALSE(actModeText(code).has_value()) << code;
}

TEST(MonitorModes, LinePictures)
{
    struct Case {
        // The small and big pictures are numbered independently, so state 1 takes small picture 2
        // but big picture 1.
        int state, small, big;
        Blink blink;
    };
    // Blinking is separate from the picture: 32 and 64 share their pictures, but only 32 blinks.
    // The unlisted state 200 falls back to the pictures of state 0.
    for (const Case &c : {Case{0, 0, 0, Blink::None}, Case{3, 0, 0, Blink::None}, Case{1, 2, 1, Blink::None},
                          Case{144, 2, 1, Blink::None}, Case{4, 8, 5, Blink::None}, Case{16, 6, 3, Blink::None},
                          Case{32, 3, 2, Blink::Ringing}, Case{49, 3, 2, Blink::Ringing}, Case{64, 3, 2, Blink::None},
                          Case{52, 5, 4, Blink::HoldAlarm}, Case{53, 5, 4, Blink::HoldAlarm}, Case{200, 0, 0, Blink::None}}) {
        const LinePictures p = linePictures(c.state);
        EXPECT_EQ(p.small, c.small) << c.state;
        EXPECT_EQ(p.big, c.big) << c.state;
        EXPECT_EQ(p.blink, c.blink) << c.state;
    }
}

TEST(MonitorAlarms, CountConditions)
{
    // Thresholds 5 and 6 are the minutes and seconds of the longest wait, 5 * 60 + 30 = 330; 7 and
    // 8 do the same for the average, 2 * 60 + 0 = 120. The last one belongs to the answer-only
    // count.
    std::array<qint64, kThresholdCount> t{400, 250, 90, 95, 100, 5, 30, 2, 0, 500};
    struct Case {
        int item, condition;
        qint64 value;
        bool on;
    };
    // Condition 0 alarms at or above the threshold, 1 at or below it, and 2 is off. An unknown
    // condition such as 7 also counts as off, however large the value.
    for (const Case &c : {Case{ITEM_ARRIVAL, 0, 399, false}, Case{ITEM_ARRIVAL, 0, 400, true},
                          Case{ITEM_ANSWER_RATE, 1, 90, true}, Case{ITEM_ANSWER_RATE, 1, 91, false},
                          Case{ITEM_ARRIVAL, 2, 100000, false}, Case{ITEM_ARRIVAL, 7, 100000, false},
                          Case{ITEM_MAX_WAIT, 0, 330, true}, Case{ITEM_MAX_WAIT, 0, 329, false},
                          Case{ITEM_AVG_WAIT, 1, 120, true}, Case{ITEM_AVG_WAIT, 1, 121, false},
                          Case{ITEM_OUTOU, 0, 500, true}}) {
        std::array<qint64, kItemCount> v{};
        // Starts with each item switched off, then enables the one under test.
        std::array<int, kItemCount> z{2, 2, 2, 2, 2, 2, 2, 2};
        v[static_cast<size_t>(c.item)] = c.value;
        z[static_cast<size_t>(c.item)] = c.condition;
        EXPECT_EQ(countAlarms(v, z, t)[static_cast<size_t>(c.item)], c.on) << c.item << " " << c.value;
    }
}

TEST(MonitorAlarms, AlarmWordSequence)
{
    // 0 -> 4 -> 6 -> 2 -> 0 gives new, new, fewer, none.
    const std::vector<qint32> words{0, 4, 6, 2, 0};
    // The result is 0 for no alarm, 1 for unchanged, 2 when a bit is new and 3 when bits have only
    // gone. From 4 to 6 one bit is added, so 2; from 6 to 2 one is lost, so 3.
    const std::vector<int> expected{2, 2, 3, 0};
    for (size_t i = 1; i < words.size(); ++i)
        EXPECT_EQ(compareAlarmBits(words[i], words[i - 1]), expected[i - 1]) << i;
    EXPECT_EQ(compareAlarmBits(16, 16), 1);
    EXPECT_EQ(compareAlarmBits(16, 0), 2); // active before connecting
    // The top bit makes the word negative, yet it must count as an alarm like the others.
    EXPECT_EQ(compareAlarmBits(qint32(0x80000000u), 0), 2);
    EXPECT_EQ(compareAlarmBits(1, 2), 2); // one gone, one new
}

TEST(MonitorAlarms, AlarmRows)
{
    // Alarm bits are counted from 1. The shift is unsigned because bit 32 would not fit a signed
    // int.
    auto bit = [](int n) { return static_cast<qint32>(1u << (n - 1)); };
    struct Case {
        qint32 word;
        QStringList texts;
        QList<int> levels;
        QString number;
    };
    // Bits 1, 2 and 16 merge into one system error row, while 18 and 19 keep a row each despite
    // their equal text. The number is the word in hexadecimal with the lowest byte first: bits 3
    // and 17 make 0x00010004, written 04000100.
    const std::vector<Case> cases{
        {bit(3) | bit(17), {"システムエラーが発生しました。", "時刻の登録がありません。"}, {1, 2}, "04000100"},
        {bit(1) | bit(2) | bit(16), {"システムエラーが発生しました。"}, {1}, "03800000"},
        {bit(18) | bit(19), {"装置内温度に異常が発生しました。", "装置内温度に異常が発生しました。"}, {2, 2}, "00000600"},
        {bit(32), {"動作できる回線がありません。"}, {2}, "00000080"},
        {bit(1), {"システムエラーが発生しました。"}, {1}, "01000000"},
        {0, {}, {}, "00000000"},
    };
    for (const Case &c : cases) {
        const auto rows = alarmRows(c.word);
        QStringList texts;
        QList<int> levels;
        for (const auto &r : rows) {
            texts << r.text;
            levels << r.level;
        }
        EXPECT_EQ(texts, c.texts) << c.number.toStdString();
        EXPECT_EQ(levels, c.levels) << c.number.toStdString();
        EXPECT_EQ(alarmNoText(c.word), c.number);
    }
}

TEST(MonitorSettingsTest, DefaultsAndRoundTrip)
{
    QMap<QString, QString> file;
    // A missing key returns the default it was asked with, so the first load from the empty map
    // shows the built-in settings.
    auto read = [&](const QString &k, const QString &d) { return file.value(k, d); };
    const MonitorSettings s = MonitorSettings::load(read);
    EXPECT_EQ(s.itemName[0], QStringLiteral("着信件数"));
    EXPECT_EQ(s.itemName[7], QStringLiteral("応答専用件数"));
    EXPECT_EQ(s.alarmCount, (std::array<QString, 10>{"400", "250", "90", "95", "100", "5", "0", "2", "0", "500"}));
    EXPECT_EQ(s.zyouken, (std::array<int, 8>{2, 2, 2, 2, 2, 2, 2, 2}));
    // With the default 5 and 0 the threshold is 5 * 60 + 0 = 300 seconds.
    EXPECT_EQ(itemThreshold(ITEM_MAX_WAIT, s.thresholds()), 300);
    EXPECT_EQ(itemThreshold(ITEM_AVG_WAIT, s.thresholds()), 120);

    QStringList order;
    s.save([&](const QString &k, const QString &v) {
        order << k;
        file[k] = v;
    });
    // Eight names, eight conditions and ten thresholds.
    EXPECT_EQ(order.size(), 26);
    EXPECT_EQ(order.mid(0, 3), (QStringList{"ItemName0", "AlarmCount0", "Zyouken0"}));
    // Items 0 to 4 write three keys each, so item 5 starts at position 15, and both of its
    // thresholds come before its condition.
    EXPECT_EQ(order.mid(15, 4), (QStringList{"ItemName5", "AlarmCount5", "AlarmCount6", "Zyouken5"}));

    // Unreadable values fall back one by one: condition 3 returns to 2 and threshold 0 to 400,
    // while the valid condition 4 is taken.
    file["Zyouken3"] = "x";
    file["Zyouken4"] = "1";
    file["AlarmCount0"] = "abc";
    const MonitorSettings t = MonitorSettings::load(read);
    EXPECT_EQ(t.zyouken[3], 2);
    EXPECT_EQ(t.zyouken[4], 1);
    EXPECT_EQ(t.thresholds()[0], 400);
}

TEST(MonitorSettingsTest, ThresholdBoxes)
{
    struct Case {
        int box;
        const char *typed;
        const char *kept;
    };
    // The last argument, 7, is the value held before typing, and it stays when the entry is empty,
    // not a number or above the box's maximum. Accepted text loses its leading zeros. Box 5 stops
    // at 900 minutes, the same 15 hours as the limit on waiting times, and box 6 at 59 seconds.
    for (const Case &c : {Case{0, "0400", "400"}, Case{0, "", "7"}, Case{0, "4a0", "7"}, Case{0, "9999999", "9999999"},
                          Case{0, "10000000", "7"}, Case{2, "101", "7"}, Case{2, "100", "100"}, Case{5, "900", "900"},
                          Case{5, "901", "7"}, Case{6, "59", "59"}, Case{6, "60", "7"}, Case{9, "999999", "999999"}})
        EXPECT_EQ(acceptThreshold(c.box, QString::fromUtf8(c.typed), QStringLiteral("7")), QString::fromUtf8(c.kept))
            << c.box << " " << c.typed;
    // The length is the number of digits in the box's maximum: 9999999, 100 and 59.
    EXPECT_EQ(thresholdMaxLength(0), 7);
    EXPECT_EQ(thresholdMaxLength(2), 3);
    EXPECT_EQ(thresholdMaxLength(6), 2);
}

TEST(MonitorSettingsTest, ScheduleBcd)
{
    ClearSchedule s{1, 19, 5, 7, 23, 59, 31, 0, 30};
    // Two-digit values become BCD, each decimal digit in its own half byte, so 19 is sent as 0x19
    // and not 0x13.
    EXPECT_EQ(encodeSchedule(s), (std::array<quint8, 9>{1, 0x19, 0x05, 7, 0x23, 0x59, 0x31, 0x00, 0x30}));
    EXPECT_EQ(bcdByte(0x19).value_or(-1), 19);
    // A half byte above 9 makes the byte invalid, whether it is the low one here or the high one
    // below.
    EXPECT_FALSE(bcdByte(0x1A).has_value());
    EXPECT_FALSE(bcdByte(0xA0).has_value());

    // Each field is judged by itself, first as BCD and then by its range, so a bad hour does not
    // discard the minute beside it.
    const ReportedSchedule r = decodeSchedule(0, {0x1A, 0x30}, {9, 0x24, 0x05}, {0x00, 0x12, 0xFF});
    EXPECT_FALSE(r.dailyHour.has_value()); // not BCD
    EXPECT_EQ(r.dailyMinute.value_or(-1), 30);
    EXPECT_FALSE(r.weekday.has_value());    // 9 is no weekday
    EXPECT_FALSE(r.weeklyHour.has_value()); // 24 is no hour
    EXPECT_EQ(r.weeklyMinute.value_or(-1), 5);
    EXPECT_FALSE(r.monthlyDay.has_value()); // day 0
    EXPECT_EQ(r.monthlyHour.value_or(-1), 12);
    EXPECT_FALSE(r.monthlyMinute.has_value());
    // An unknown interval is reported as 3.
    EXPECT_EQ(decodeSchedule(9, {0, 0}, {1, 0, 0}, {1, 0, 0}).interval, 3);
}

TEST(MonitorModeChange, ManualStatusAndCommands)
{
    struct Status {
        int kind, pattern;
        const char *text; // nullptr: label unchanged
    };
    // The pattern is counted from 0 here, so 2 shows as 3 and 99 as 100. Kinds 2 and 5 have no
    // number and ignore it. Kind 6 with pattern 10 is past its tenth entry and shows the name
    // alone.
    for (const Status &c : {Status{1, 2, "選択転送3"}, Status{2, 9, "ダイレクト転送"}, Status{3, 1, "ツリー転送2"},
                            Status{4, 99, "無条件転送100"}, Status{5, 0, "お待たせ"}, Status{6, 9, "応答専用10"},
                            Status{6, 10, "応答専用"}, Status{0, 0, nullptr}, Status{7, 0, nullptr}}) {
        const auto t = manualStatusText(c.kind, c.pattern);
        // An absent text needs its own check, since value_or would make it look like an empty
        // label.
        if (c.text)
            EXPECT_EQ(t.value_or(QString()), QString::fromUtf8(c.text)) << c.kind;
        else
            EXPECT_FALSE(t.has_value()) << c.kind;
    }

    struct Cmd {
        int kind, sentaku, tree, muz, outou;
        int action, pattern, code; // code -1: nothing sent
    };
    // Unlike the status above, the choices count from 1, and 0 means nothing is chosen. The code
    // sent is action plus pattern, 47 + 2 = 49, which matches the codes actModeText reads. A
    // missing choice or one past the range, such as 101, yields no command, but kinds 2 and 5 need
    // no choice.
    for (const Cmd &c : {Cmd{1, 3, 0, 0, 0, 0, 3, 3}, Cmd{2, 0, 0, 0, 0, 32, 0, 32}, Cmd{3, 0, 2, 0, 0, 47, 2, 49},
                         Cmd{3, 0, 0, 0, 0, 0, 0, -1}, Cmd{4, 0, 0, 100, 0, 63, 100, 163}, Cmd{5, 0, 0, 0, 0, 176, 0, 176},
                         Cmd{6, 0, 0, 0, 10, 191, 10, 201}, Cmd{1, 0, 0, 0, 0, 0, 0, -1}, Cmd{4, 0, 0, 101, 0, 0, 0, -1}}) {
        const auto m = modeCommand(c.kind, c.sentaku, c.tree, c.muz, c.outou);
        if (c.code < 0) {
            EXPECT_FALSE(m.has_value()) << c.kind;
            continue;
        }
        // Must stop the test here, because the lines below dereference the result.
        ASSERT_TRUE(m.has_value()) << c.kind;
        EXPECT_EQ(m->actionMode, c.action);
        EXPECT_EQ(m->patternNo, c.pattern);
        EXPECT_EQ(m->code, c.code);
    }
}

TEST(MonitorModeChange, EntriesAndChoosability)
{
    auto texts = [](const QVector<ModeEntry> &e) {
        QStringList t;
        for (const auto &x : e)
            t << x.text;
        return t;
    };
    EXPECT_EQ(texts(modeEntries({true, true, true, true, true, true, true})),
              (QStringList{"選択転送", "ツリー転送", "ダイレクト転送", "無条件転送", "お待たせ", "応答専用"}));
    // Switching off two flags removes five entries, so one flag can govern several of them even
    // while their own flags are on.
    EXPECT_EQ(texts(modeEntries({false, true, true, true, true, true, false})), (QStringList{"お待たせ"}));
    EXPECT_TRUE(modeEntries({}).isEmpty());

    // Rows count from 1. The wanted row 3 is taken if it is enabled, otherwise the enabled row 2;
    // with none enabled the last argument is returned.
    EXPECT_EQ(defaultRow({false, true, true}, 3, 0), 3);
    EXPECT_EQ(defaultRow({false, true, false}, 3, 0), 2);
    EXPECT_EQ(defaultRow({false, false}, 1, 1), 1);
    EXPECT_EQ(defaultRow({false, false}, 5, 0), 0);
    EXPECT_TRUE(muzyoukenChoosable(1));
    EXPECT_FALSE(muzyoukenChoosable(0));
    EXPECT_FALSE(muzyoukenChoosable(2));
    EXPECT_EQ(lineTypeText(2), QStringLiteral("ﾌｯｷﾝｸﾞ"));
    // A first value with all its bits set is not enough while the second is 0.
    EXPECT_FALSE(outouChoosable(0xFF, 0));
    EXPECT_TRUE(outouChoosable(0x02, 0x03));
}

TEST(MonitorLineViews, Layout)
{
    const LineStateLayout l = lineStateLayout(15360, 11520, 1095, 615, 1000, 405);
    // The button sits 240 from the right and bottom edges: 15360 - 1095 - 240 = 14025, and 11520 -
    // 615 - 240 = 10665.
    EXPECT_EQ(l.backLeft, 14025);
    EXPECT_EQ(l.backTop, 10665);
    EXPECT_EQ(l.rowHeight, 2576);
    // Six columns share the width between two margins of 240: (15360 - 480) / 6 = 2480.
    EXPECT_EQ(l.columnWidth, 2480);
    EXPECT_EQ(l.iconSize, 1331);
    const LineBox &b1 = l.boxes[0];
    EXPECT_EQ(b1.x, 240);
    EXPECT_EQ(b1.y, 240);
    EXPECT_EQ(b1.w, 2480);
    EXPECT_EQ(b1.h, 2576);
    // The icon is centred in its box with integer halving: 240 + (2480 - 1331) / 2 = 814. The
    // caption, 1000 wide, is centred the same way, which gives the 740 below.
    EXPECT_EQ(b1.iconX, 814);
    EXPECT_EQ(b1.iconY, 1245);
    EXPECT_EQ(b1.captionX, 240 + 740);
    EXPECT_EQ(l.boxes[6].x, 240); // line 7 starts the second row
    EXPECT_EQ(l.boxes[6].y, 240 + 2576);
    // Boxes are indexed from 0, six to a row, so 23 is 3 * 6 + 5, the last column of the fourth
    // row.
    EXPECT_EQ(l.boxes[23].x, 5 * 2480 + 240);
    EXPECT_EQ(l.boxes[23].y, 3 * 2576 + 240);
    EXPECT_EQ(l.right, 6 * 2480 + 240);
    // That is 10544, so the grid ends above the button's top at 10665.
    EXPECT_EQ(l.bottom, 4 * 2576 + 240);
}
