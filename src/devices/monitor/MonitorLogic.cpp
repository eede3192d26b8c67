/*
 * Holds the monitor's calculations and code tables, apart from widgets and the socket. Counts per
 * line become eight counter values in counterValues, which countAlarms compares with the limits
 * from MonitorSettings::thresholds. Other functions turn state bytes into pictures, alarm words
 * into rows, schedules into BCD and back, and mode choices into command numbers. Settings are read
 * and written through functions the caller passes in, so no file is touched here. The functions
 * share constant tables but no changing state, and unusable input gives an empty optional, an
 * empty string or a fallback value.
 */
#include "devices/monitor/MonitorLogic.h"

#include "common/HexDump.h"
#include "common/mdlMsgTables.h"
#include "model/OperationMode.h"

#include <QLocale>

namespace devices::monitor {

namespace {
// A negative value becomes the top, not 0: it is treated like an overflow, so -1 with a top of
// 999999 gives 999999.
qint64 limitTo(qint64 value, qint64 top) { return (value < 0 || value > top) ? top : value; }
QString two(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
} // namespace

qint64 limitArrivalCount(qint64 value) { return limitTo(value, 9999999); }
qint64 limitCount(qint64 value) { return limitTo(value, 999999); }
// 54000 seconds are 900 minutes, the largest minutes value a wait threshold accepts.
qint64 limitSeconds(qint64 value) { return limitTo(value, 54000); }

// Percentage rounded to the nearest whole number, with halves going to the even neighbour. 1 of 8
// is 12.5 and gives 12; 3 of 8 is 37.5 and gives 38. A whole of 0 gives 0, and the remainder test
// expects a whole that is not negative.
qint64 ratePercent(qint64 part, qint64 whole)
{
    if (whole == 0)
        return 0;
    // Exact integer arithmetic: q = floor(100 part / whole), remainder decides.
    const qint64 num = part * 100;
    qint64 q = num / whole;
    qint64 r = num % whole;
    // C++ division rounds toward zero, so a negative part leaves a negative remainder. This moves
    // the quotient down to the floor, which the rounding below relies on: -100 / 8 goes from -12
    // remainder -4 to -13 remainder 4.
    if (r < 0) {
        r += whole;
        --q;
    }
    const qint64 twice = 2 * r;
    if (twice > whole || (twice == whole && (q % 2) != 0))
        ++q;
    return q;
}

// The leading unit is not padded but the following ones have two digits: 3725 gives "1 時間 02 分 05
// 秒".
QString formatWaitTime(qint64 s)
{
    if (s < 60)
        return QString::number(s) + QStringLiteral(" 秒");
    if (s < 3600)
        return QString::number(s / 60) + QStringLiteral(" 分 ") + two(s % 60) + QStringLiteral(" 秒");
    return QString::number(s / 3600) + QStringLiteral(" 時間 ") + two((s % 3600) / 60) + QStringLiteral(" 分 ") +
           two(s % 60) + QStringLiteral(" 秒");
}

QString formatCount(qint64 count)
{
    QString digits = QString::number(count);
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three. The sign test
        // keeps "-123" from becoming "-,123".
        if (i > 0 && (n - i) % 3 == 0 && digits.at(i - 1) != QLatin1Char('-'))
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out + QStringLiteral(" 件");
}

// Each line is limited before it is added and the sum is limited again, so a single negative count
// pushes its total to the top instead of lowering it.
std::array<qint64, kItemCount> counterValues(const std::array<LineCounts, kLineCount> &lines)
{
    qint64 arrival = 0, answer = 0, sAnswer = 0, wait = 0, outou = 0, totalWait = 0, maxWait = 0;
    for (const LineCounts &l : lines) {
        arrival += limitArrivalCount(l.arrival);
        answer += limitCount(l.answer);
        sAnswer += limitCount(l.sAnswer);
        wait += limitCount(l.wait);
        outou += limitCount(l.outou);
        totalWait += limitSeconds(l.totalWaitTime);
        // A negative maximum also enters here and becomes 54000, which no later line can exceed.
        if (maxWait < l.maxWaitTime || l.maxWaitTime < 0)
            maxWait = limitSeconds(l.maxWaitTime);
    }
    arrival = limitArrivalCount(arrival);
    answer = limitCount(answer);
    sAnswer = limitCount(sAnswer);
    wait = limitCount(wait);
    outou = limitCount(outou);
    totalWait = limitSeconds(totalWait);
    std::array<qint64, kItemCount> v{};
    v[ITEM_ARRIVAL] = arrival;
    v[ITEM_ANSWER] = answer;
    // Both rates use the limited totals, so they agree with the counts returned beside them.
    v[ITEM_ANSWER_RATE] = ratePercent(answer, arrival);
    v[ITEM_SANSWER_RATE] = ratePercent(sAnswer, answer);
    // A difference below 0 comes out as 999999, as limitCount does with negatives.
    v[ITEM_OFF] = limitCount(arrival - answer);
    v[ITEM_MAX_WAIT] = maxWait;
    // Whole seconds, the fraction dropped: 100 seconds over 3 waits give 33. Without the test, no
    // waits would divide by zero.
    v[ITEM_AVG_WAIT] = wait == 0 ? 0 : totalWait / wait;
    v[ITEM_OUTOU] = outou;
    return v;
}

// The empty optional lets a caller tell an unknown code from a known one.
std::optional<QString> actModeText(int code)
{
    if (!model::decodeActMode(code))
        return std::nullopt;
    return model::actModeText(code);
}

// Gives the small icon index, the big icon index and the kind of blinking for a line's state byte.
// An unlisted state gets 0 and 0, for which smallIcon and bigIcon return null pixmaps.
LinePictures linePictures(int b)
{
    switch (b) {
    case 1: case 2: case 144: return {2, 1, Blink::None};
    case 4: return {8, 5, Blink::None};
    case 16: return {6, 3, Blink::None};
    case 32: case 48: case 49: return {3, 2, Blink::Ringing};
    case 33: case 34: case 50: case 51: case 64: return {3, 2, Blink::None};
    case 52: case 53: return {5, 4, Blink::HoldAlarm};
    default: return {0, 0, Blink::None};
    }
}

// Must name the same states as the HoldAlarm case in linePictures, or blinking and alarm would
// disagree.
bool isHoldAlarmState(int b) { return b == 52 || b == 53; }

bool anyHoldAlarm(const std::array<quint8, kLineCount> &states)
{
    for (quint8 s : states)
        if (isHoldAlarmState(s))
            return true;
    return false;
}

// Waiting times are entered as minutes and seconds but counted in seconds, so the two boxes are
// joined: the defaults 5 and 0 give 300.
qint64 itemThreshold(int item, const std::array<qint64, kThresholdCount> &c)
{
    switch (item) {
    case ITEM_ARRIVAL: return c[0];
    case ITEM_ANSWER: return c[1];
    case ITEM_ANSWER_RATE: return c[2];
    case ITEM_SANSWER_RATE: return c[3];
    case ITEM_OFF: return c[4];
    case ITEM_MAX_WAIT: return c[5] * 60 + c[6];
    case ITEM_AVG_WAIT: return c[7] * 60 + c[8];
    case ITEM_OUTOU: return c[9];
    default: return 0;
    }
}

std::array<bool, kItemCount> countAlarms(const std::array<qint64, kItemCount> &values,
                                         const std::array<int, kItemCount> &conditions,
                                         const std::array<qint64, kThresholdCount> &alarmCount)
{
    std::array<bool, kItemCount> on{};
    for (int n = 0; n < kItemCount; ++n) {
        const qint64 t = itemThreshold(n, alarmCount);
        const auto i = static_cast<size_t>(n);
        // Condition 0 alarms at or above the threshold, 1 at or below it, and anything else not at
        // all. A value equal to the threshold counts either way: 90 against 90 alarms under both.
        on[i] = (conditions[i] == 0 && values[i] >= t) || (conditions[i] == 1 && values[i] <= t);
    }
    return on;
}

// Result 1 means no change, 2 that at least one bit is newly set, 0 that no bit is left, and 3
// that some bits went while others remain. From 0b011, a new word 0b100 gives 2, 0 gives 0 and
// 0b001 gives 3.
int compareAlarmBits(qint32 newWord, qint32 oldWord)
{
    if (newWord == oldWord)
        return 1;
    const auto nw = static_cast<quint32>(newWord);
    const auto ow = static_cast<quint32>(oldWord);
    if ((nw & ~ow) != 0)
        return 2;
    // Here the new word has no bit the old one lacks, so an empty intersection means the new word
    // is 0.
    return (nw & ow) == 0 ? 0 : 3;
}

// Bits 1-16 share one row, taken from the lowest set bit that has a text; bits 17-32 get a row
// each. With bits 2, 5 and 17 set and all having texts, the rows are those of 2 and 17.
QVector<AlarmRow> alarmRows(qint32 word)
{
    QVector<AlarmRow> rows;
    const auto w = static_cast<quint32>(word);
    bool systemShown = false;
    for (int bit = 1; bit <= 32; ++bit) {
        if ((w & (1u << (bit - 1))) == 0)
            continue;
        QString text;
        int level = 0;
        gsbGetAlarmText(bit, text, level);
        // Skipped before systemShown is set, so a bit without text does not use up the shared row.
        if (text.isEmpty())
            continue;
        if (bit <= 16) {
            if (systemShown)
                continue;
            systemShown = true;
        }
        rows.append({text, level});
    }
    return rows;
}

QString alarmNoText(qint32 word) { return common::hexWordLittleEndian(static_cast<quint32>(word)); }

// ---- settings ----

namespace {
const std::array<const char *, kItemCount> kNames{"着信件数", "応答件数", "応答率", "即時応答率",
                                                  "放棄件数", "最大待ち時間", "平均待ち時間", "応答専用件数"};
// Default thresholds by box; boxes 5 and 6 are 5 minutes 0 seconds, 7 and 8 are 2 minutes 0
// seconds.
const std::array<int, kThresholdCount> kCounts{400, 250, 90, 95, 100, 5, 0, 2, 0, 500};
const std::array<qint64, kThresholdCount> kMaximum{9999999, 999999, 100, 100, 999999, 900, 59, 900, 59, 999999};
// The digit counts of kMaximum, so the two tables must change together.
const std::array<int, kThresholdCount> kMaxLength{7, 6, 3, 3, 6, 3, 2, 3, 2, 6};
QString key(const char *base, int n) { return QLatin1String(base) + QString::number(n); }
} // namespace

QString defaultItemName(int item)
{
    return item >= 0 && item < kItemCount ? QString::fromUtf8(kNames[static_cast<size_t>(item)]) : QString();
}

MonitorSettings MonitorSettings::defaults()
{
    MonitorSettings s;
    for (int k = 0; k < kItemCount; ++k) {
        s.itemName[static_cast<size_t>(k)] = defaultItemName(k);
        // 2 switches the condition off, so no counter alarms until the user chooses one.
        s.zyouken[static_cast<size_t>(k)] = 2;
        s.zyoukenText[static_cast<size_t>(k)] = QStringLiteral("2");
    }
    for (int k = 0; k < kThresholdCount; ++k)
        s.alarmCount[static_cast<size_t>(k)] = QString::number(kCounts[static_cast<size_t>(k)]);
    return s;
}

// Each key is read with its default as the fallback handed to the reader. Thresholds stay text
// here and are parsed only in thresholds().
MonitorSettings MonitorSettings::load(const std::function<QString(const QString &, const QString &)> &read)
{
    MonitorSettings s = defaults();
    for (int k = 0; k < kItemCount; ++k) {
        const auto i = static_cast<size_t>(k);
        s.itemName[i] = read(key("ItemName", k), s.itemName[i]);
        bool ok = false;
        s.zyoukenText[i] = read(key("Zyouken", k), QStringLiteral("2"));
        const int z = s.zyoukenText[i].trimmed().toInt(&ok);
        // Text that is no number from 0 to 2 switches the condition off: " 1 " gives 1, "5" gives
        // 2. The text as read remains in zyoukenText.
        s.zyouken[i] = (ok && z >= 0 && z <= 2) ? z : 2;
    }
    for (int k = 0; k < kThresholdCount; ++k) {
        const auto i = static_cast<size_t>(k);
        s.alarmCount[i] = read(key("AlarmCount", k), s.alarmCount[i]);
    }
    return s;
}

// Writes name, threshold boxes and condition counter by counter. The condition comes from zyouken;
// zyoukenText is ignored, so changing that alone stores nothing.
void MonitorSettings::save(const std::function<void(const QString &, const QString &)> &write) const
{
    static const std::array<std::array<int, 2>, kItemCount> boxes{{{0, -1}, {1, -1}, {2, -1}, {3, -1}, {4, -1},
                                                                   {5, 6}, {7, 8}, {9, -1}}};
    for (int k = 0; k < kItemCount; ++k) {
        const auto i = static_cast<size_t>(k);
        write(key("ItemName", k), itemName[i]);
        for (int b : boxes[i])
            if (b >= 0)
                write(key("AlarmCount", b), alarmCount[static_cast<size_t>(b)]);
        write(key("Zyouken", k), QString::number(zyouken[i]));
    }
}

std::array<qint64, kThresholdCount> MonitorSettings::thresholds() const
{
    std::array<qint64, kThresholdCount> t{};
    for (int k = 0; k < kThresholdCount; ++k) {
        const auto i = static_cast<size_t>(k);
        bool ok = false;
        const qint64 v = alarmCount[i].trimmed().toLongLong(&ok);
        // Text that is not a number falls back to that box's default, so an empty box 0 counts as
        // 400. Size is not checked here; acceptThreshold does that at entry.
        t[i] = ok ? v : kCounts[i];
    }
    return t;
}

// Compares the stored text exactly, without trimming: only "0" and "1" print a condition, all else
// なし. Minutes of 0 are left out, so 0 and 30 print "30 秒以上" under condition 0.
QString printConditionText(int item, const std::array<qint64, kThresholdCount> &c, const QString &stored)
{
    const QString word = stored == QLatin1String("0")   ? QStringLiteral("以上")
                         : stored == QLatin1String("1") ? QStringLiteral("以下")
                                                        : QString();
    if (word.isEmpty())
        return QStringLiteral("なし");
    auto wait = [&](qint64 minutes, qint64 seconds) {
        if (minutes == 0)
            return QString::number(seconds) + QStringLiteral(" 秒") + word;
        return QString::number(minutes) + QStringLiteral(" 分 ") + QString::number(seconds) + QStringLiteral(" 秒") + word;
    };
    switch (item) {
    case ITEM_ARRIVAL: return QString::number(c[0]) + QStringLiteral(" 件") + word;
    case ITEM_ANSWER: return QString::number(c[1]) + QStringLiteral(" 件") + word;
    case ITEM_ANSWER_RATE: return QString::number(c[2]) + QStringLiteral(" ％") + word;
    case ITEM_SANSWER_RATE: return QString::number(c[3]) + QStringLiteral(" ％") + word;
    case ITEM_OFF: return QString::number(c[4]) + QStringLiteral(" 件") + word;
    case ITEM_MAX_WAIT: return wait(c[5], c[6]);
    case ITEM_AVG_WAIT: return wait(c[7], c[8]);
    case ITEM_OUTOU: return QString::number(c[9]) + QStringLiteral(" 件") + word;
    default: return QStringLiteral("なし");
    }
}

qint64 thresholdMaximum(int box) { return box >= 0 && box < kThresholdCount ? kMaximum[static_cast<size_t>(box)] : 0; }
int thresholdMaxLength(int box) { return box >= 0 && box < kThresholdCount ? kMaxLength[static_cast<size_t>(box)] : 0; }

// Returns the typed number without leading zeros, or the previous text if it is empty, longer than
// 9 characters, not all digits or above the box's maximum. For box 2, "090" gives "90" and "101"
// is refused.
QString acceptThreshold(int box, const QString &typed, const QString &previous)
{
    if (typed.isEmpty() || typed.size() > 9)
        return previous;
    for (QChar c : typed)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return previous;
    const qint64 v = typed.toLongLong();
    if (v > thresholdMaximum(box))
        return previous;
    return QString::number(v);
}

// Each half of the byte must be a decimal digit: 0x59 gives 59, 0x5A gives nothing.
std::optional<int> bcdByte(quint8 b)
{
    const int hi = b >> 4, lo = b & 0x0F;
    if (hi > 9 || lo > 9)
        return std::nullopt;
    return hi * 10 + lo;
}

quint8 toBcdByte(int value)
{
    // Wraps any number into 0-99 so that both digits fit: 123 becomes 23 and -1 becomes 99.
    const int v = ((value % 100) + 100) % 100;
    return static_cast<quint8>(((v / 10) << 4) | (v % 10));
}

// The byte order is fixed by position. Interval and weekday go out as plain numbers, the other
// seven as BCD, so 45 minutes is sent as 0x45.
std::array<quint8, 9> encodeSchedule(const ClearSchedule &s)
{
    return {static_cast<quint8>(s.interval), toBcdByte(s.dailyHour), toBcdByte(s.dailyMinute),
            static_cast<quint8>(s.weekday), toBcdByte(s.weeklyHour), toBcdByte(s.weeklyMinute),
            toBcdByte(s.monthlyDay), toBcdByte(s.monthlyHour), toBcdByte(s.monthlyMinute)};
}

// Each field is checked alone, so one bad byte leaves the others usable: 0x24 as an hour decodes
// to 24 and is dropped. An interval above 3 is taken as 3, no automatic clear.
ReportedSchedule decodeSchedule(quint8 interval, const std::array<quint8, 2> &daily, const std::array<quint8, 3> &weekly,
                                const std::array<quint8, 3> &monthly)
{
    auto inRange = [](std::optional<int> v, int lo, int hi) -> std::optional<int> {
        if (v && *v >= lo && *v <= hi)
            return v;
        return std::nullopt;
    };
    ReportedSchedule r;
    r.interval = interval <= 3 ? interval : 3;
    r.dailyHour = inRange(bcdByte(daily[0]), 0, 23);
    r.dailyMinute = inRange(bcdByte(daily[1]), 0, 59);
    // The weekday is not BCD, as in encodeSchedule.
    r.weekday = inRange(std::optional<int>(weekly[0]), 1, 7);
    r.weeklyHour = inRange(bcdByte(weekly[1]), 0, 23);
    r.weeklyMinute = inRange(bcdByte(weekly[2]), 0, 59);
    r.monthlyDay = inRange(bcdByte(monthly[0]), 1, 31);
    r.monthlyHour = inRange(bcdByte(monthly[1]), 0, 23);
    r.monthlyMinute = inRange(bcdByte(monthly[2]), 0, 59);
    return r;
}

// ---- mode change ----

QString manualKindText(int kind)
{
    switch (kind) {
    case MANUALKIND_SENTAKU: return QStringLiteral("選択転送");
    case MANUALKIND_DIRECT: return QStringLiteral("ダイレクト転送");
    case MANUALKIND_TREE: return QStringLiteral("ツリー転送");
    case MANUALKIND_MUZYOUKEN: return QStringLiteral("無条件転送");
    case MANUALKIND_CS: return QStringLiteral("お待たせ");
    case MANUALKIND_OUTOU: return QStringLiteral("応答専用");
    default: return QString();
    }
}

std::optional<QString> manualStatusText(int kind, int patternByte)
{
    const QString word = manualKindText(kind);
    if (word.isEmpty())
        return std::nullopt;
    if (kind == MANUALKIND_DIRECT || kind == MANUALKIND_CS)
        return word;
    // Highest pattern number, indexed by the kind's value, so renumbering the kinds would pick
    // wrong limits. The figures match the row limits in modeCommand.
    static const std::array<int, 7> top{0, 20, 0, 2, 100, 0, 10};
    // The byte counts from 0 and the display from 1: byte 4 of 選択転送 shows as 選択転送5.
    const int n = patternByte + 1;
    if (n < 1 || n > top[static_cast<size_t>(kind)])
        return word; // a pattern the device cannot have: the kind alone
    return word + QString::number(n);
}

// Flag 0 is a common condition for the four transfer kinds, each of which also needs its own flag;
// flags 5 and 6 stand alone. The order of the tests is the order of the entries.
QVector<ModeEntry> modeEntries(const std::array<bool, 7> &u)
{
    QVector<ModeEntry> e;
    auto add = [&](int kind) { e.append({manualKindText(kind), kind}); };
    if (u[0] && u[1])
        add(MANUALKIND_SENTAKU);
    if (u[0] && u[2])
        add(MANUALKIND_TREE);
    if (u[0] && u[3])
        add(MANUALKIND_DIRECT);
    if (u[0] && u[4])
        add(MANUALKIND_MUZYOUKEN);
    if (u[5])
        add(MANUALKIND_CS);
    if (u[6])
        add(MANUALKIND_OUTOU);
    return e;
}

// The third number is the sum of the first two, and rows count from 1. The sums fall into separate
// ranges: 1-20, 32, 48-49, 64-163, 176 and 192-201. Only the row belonging to the given kind is
// checked; the others are ignored.
std::optional<ModeCommand> modeCommand(int kind, int sentakuRow, int treeOption, int muzyoukenRow, int outouRow)
{
    switch (kind) {
    case MANUALKIND_SENTAKU:
        if (sentakuRow < 1 || sentakuRow > 20)
            return std::nullopt;
        return ModeCommand{0, sentakuRow, sentakuRow};
    case MANUALKIND_DIRECT: return ModeCommand{32, 0, 32};
    case MANUALKIND_TREE:
        if (treeOption != 1 && treeOption != 2)
            return std::nullopt;
        return ModeCommand{47, treeOption, 47 + treeOption};
    case MANUALKIND_MUZYOUKEN:
        if (muzyoukenRow < 1 || muzyoukenRow > 100)
            return std::nullopt;
        return ModeCommand{63, muzyoukenRow, 63 + muzyoukenRow};
    case MANUALKIND_CS: return ModeCommand{176, 0, 176};
    case MANUALKIND_OUTOU:
        if (outouRow < 1 || outouRow > 10)
            return std::nullopt;
        return ModeCommand{191, outouRow, 191 + outouRow};
    default: return std::nullopt;
    }
}

// Rows count from 1 while the vector counts from 0. The wanted row wins if it can be chosen, then
// the first that can, then the fallback: with only rows 2 and 3 choosable, wanting 1 gives 2.
int defaultRow(const QVector<bool> &choosable, int wanted, int fallback)
{
    if (wanted >= 1 && wanted <= choosable.size() && choosable.at(wanted - 1))
        return wanted;
    for (int i = 0; i < choosable.size(); ++i)
        if (choosable.at(i))
            return i + 1;
    return fallback;
}

QString lineTypeText(int lineType)
{
    switch (lineType) {
    case 0: return QStringLiteral("ﾀﾞｲﾔﾙｲﾝ");
    case 1: return QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ");
    case 2: return QStringLiteral("ﾌｯｷﾝｸﾞ");
    default: return QString();
    }
}

bool muzyoukenChoosable(int lineType) { return lineType == 1; }
// At least one bit must be set in both bytes; bits set in just one do not count.
bool outouChoosable(quint8 recInfo, quint8 messageExist) { return (recInfo & messageExist) != 0; }

// ---- line views ----

LineStateLayout lineStateLayout(int W, int H, int buttonW, int buttonH, int captionW, int captionH)
{
    // Places the lines in 4 rows of 6 above the back button, whose position is settled first
    // because it limits the row height. With H 10000 and buttonH 400, backTop is 9360 and each row
    // is 2250 high.
    LineStateLayout l;
    l.backTop = H - 240 - buttonH;
    l.backLeft = W - 240 - buttonW;
    l.rowHeight = (l.backTop - 360) / 4;
    l.columnWidth = (W - 480) / 6;
    // What remains of the row after 360 above the caption, the caption itself, and 240 both above
    // and below the icon. The icon is square, so the row height alone sets its width too.
    l.iconSize = l.rowHeight - 360 - captionH - 480;
    const int R = l.rowHeight, C = l.columnWidth, S = l.iconSize;
    for (int n = 0; n < kLineCount; ++n) {
        LineBox &b = l.boxes[static_cast<size_t>(n)];
        b.x = (n % 6) * C + 240;
        b.y = (n / 6) * R + 240;
        b.w = C;
        b.h = R;
        b.captionX = b.x + (C - captionW) / 2;
        b.captionY = b.y + 360;
        b.iconX = b.x + (C - S) / 2;
        b.iconY = b.y + 360 + captionH + 240;
    }
    // Taken from the cells rather than from W and H, because the divisions drop remainders and the
    // outer edge must meet the last cell.
    l.right = 6 * C + 240;
    l.bottom = 4 * R + 240;
    return l;
}

} // namespace devices::monitor
