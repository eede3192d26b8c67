#pragma once

#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// Widget-free rules of the line monitor, its settings, its mode change and its line views.
namespace devices::monitor {

inline constexpr int kLineCount = 24;
inline constexpr int kItemCount = 8;     // MonitorCounterItem 0-7
inline constexpr int kThresholdCount = 10;

enum MonitorState : int { MONSTATE_STANDBY = 1, MONSTATE_ACTION = 2, MONSTATE_ALLFALSE = 3 };

enum MonitorCounterItem : int {
    ITEM_ARRIVAL = 0,
    ITEM_ANSWER = 1,
    ITEM_ANSWER_RATE = 2,
    ITEM_SANSWER_RATE = 3,
    ITEM_OFF = 4,
    ITEM_MAX_WAIT = 5,
    ITEM_AVG_WAIT = 6,
    ITEM_OUTOU = 7,
};

// ---- counters -------------------------------------------------------------------------------

qint64 limitArrivalCount(qint64 value);
qint64 limitCount(qint64 value);
qint64 limitSeconds(qint64 value);
// part / whole x 100 to the nearest integer, halves to the even neighbour; 0 when whole is 0.
qint64 ratePercent(qint64 part, qint64 whole);
QString formatWaitTime(qint64 seconds);
// "#,##0 件"
QString formatCount(qint64 count);

struct LineCounts {
    qint32 arrival = 0, answer = 0, sAnswer = 0, wait = 0, maxWaitTime = 0, totalWaitTime = 0, outou = 0;
};

// The eight displayed values in item order.
std::array<qint64, kItemCount> counterValues(const std::array<LineCounts, kLineCount> &lines);

// ---- operation mode and line states ---------------------------------------------------------

// Text of a running operation mode; nullopt for a code the label keeps its text for.
std::optional<QString> actModeText(int code);

enum class Blink { None, Ringing, HoldAlarm };
struct LinePictures {
    int small = 0; // index into the small icons, 0 = no picture
    int big = 0;
    Blink blink = Blink::None;
};
// Pictures of a state byte; an unlisted byte shows no picture.
LinePictures linePictures(int stateByte);
bool isHoldAlarmState(int stateByte);
bool anyHoldAlarm(const std::array<quint8, kLineCount> &states);

// ---- alarms ---------------------------------------------------------------------------------

// Condition codes of the settings: 0 at or above, 1 at or below, 2 never.
// Threshold of an item from the ten threshold numbers (minutes x 60 + seconds for the waits).
qint64 itemThreshold(int item, const std::array<qint64, kThresholdCount> &alarmCount);
std::array<bool, kItemCount> countAlarms(const std::array<qint64, kItemCount> &values,
                                         const std::array<int, kItemCount> &conditions,
                                         const std::array<qint64, kThresholdCount> &alarmCount);

// 1 unchanged, 2 a new bit, 3 some bits cleared with none new, 0 every bit cleared.
int compareAlarmBits(qint32 newWord, qint32 oldWord);

struct AlarmRow {
    QString text;
    int level = 0;
};
// Rows of the alarm list for a word: bits 1-16 give one system row, then one row per named bit.
QVector<AlarmRow> alarmRows(qint32 word);
// The word's bytes from least to most significant, two upper-case hex digits each.
QString alarmNoText(qint32 word);

// ---- settings (section "Monitor") -----------------------------------------------------------

struct MonitorSettings {
    std::array<QString, kItemCount> itemName;
    std::array<QString, kThresholdCount> alarmCount; // texts as stored
    std::array<int, kItemCount> zyouken{};
    std::array<QString, kItemCount> zyoukenText; // as stored

    static MonitorSettings defaults();
    // Reads the 26 keys through read(key, default); a condition that is not 0-2 counts as "なし".
    static MonitorSettings load(const std::function<QString(const QString &, const QString &)> &read);
    // Writes the 26 keys in counter order.
    void save(const std::function<void(const QString &, const QString &)> &write) const;
    // Thresholds as numbers; a text that is not a number counts as its default.
    std::array<qint64, kThresholdCount> thresholds() const;
};
QString defaultItemName(int item);

// The printout's condition cell of a counter: threshold, unit and "以上"/"以下", or "なし";
// only a stored "0" or "1" is a condition there.
QString printConditionText(int item, const std::array<qint64, kThresholdCount> &alarmCount, const QString &storedCondition);

// Maximum value and typing length of threshold box 0-9.
qint64 thresholdMaximum(int box);
int thresholdMaxLength(int box);
// The text a threshold box keeps when left: the plain number, or the previous value when refused.
QString acceptThreshold(int box, const QString &typed, const QString &previous);

// One BCD byte as its value; nullopt when a nibble is not a decimal digit.
std::optional<int> bcdByte(quint8 byte);
quint8 toBcdByte(int value);

// The automatic clear schedule, in the order of the monitor-setting command.
struct ClearSchedule {
    int interval = 3; // 0 daily, 1 weekly, 2 monthly, 3 none
    int dailyHour = 0, dailyMinute = 0;
    int weekday = 1, weeklyHour = 0, weeklyMinute = 0;
    int monthlyDay = 1, monthlyHour = 0, monthlyMinute = 0;
};
// The nine data bytes of the command: interval and weekday plain, the rest BCD.
std::array<quint8, 9> encodeSchedule(const ClearSchedule &s);

// A device-reported schedule with each value unset (nullopt) when it is not valid BCD or out of range.
struct ReportedSchedule {
    int interval = 3;
    std::optional<int> dailyHour, dailyMinute, weekday, weeklyHour, weeklyMinute, monthlyDay, monthlyHour,
        monthlyMinute;
};
ReportedSchedule decodeSchedule(quint8 interval, const std::array<quint8, 2> &daily, const std::array<quint8, 3> &weekly,
                                const std::array<quint8, 3> &monthly);

// ---- mode change ----------------------------------------------------------------------------

enum ManualModeKind : int {
    MANUALKIND_SENTAKU = 1,
    MANUALKIND_DIRECT = 2,
    MANUALKIND_TREE = 3,
    MANUALKIND_MUZYOUKEN = 4,
    MANUALKIND_CS = 5,
    MANUALKIND_OUTOU = 6,
};
QString manualKindText(int kind);
// lblManualStatus for the reported kind and its 0-based pattern byte; nullopt leaves the label.
std::optional<QString> manualStatusText(int kind, int patternByte);

struct ModeEntry {
    QString text;
    int kind = 0;
};
// Entries of the mode combo box from ModeUse(0..6), in the screen's order.
QVector<ModeEntry> modeEntries(const std::array<bool, 7> &modeUse);

struct ModeCommand {
    int actionMode = 0;
    int patternNo = 0;
    int code = 0; // the byte the device receives
};
// The command of セット; nullopt when nothing is to be sent (no tree chosen, a row out of range).
std::optional<ModeCommand> modeCommand(int kind, int sentakuRow, int treeOption, int muzyoukenRow, int outouRow);

// Default active row: the wanted 1-based row when choosable, else the first choosable, else fallback.
int defaultRow(const QVector<bool> &choosable, int wanted, int fallback);
QString lineTypeText(int lineType);
bool muzyoukenChoosable(int lineType);
bool outouChoosable(quint8 recInfo, quint8 messageExist);

// ---- line-state views -----------------------------------------------------------------------

struct LineBox {
    int x = 0, y = 0, w = 0, h = 0;
    int iconX = 0, iconY = 0;
    int captionX = 0, captionY = 0;
};
struct LineStateLayout {
    int backLeft = 0, backTop = 0;
    int rowHeight = 0, columnWidth = 0, iconSize = 0;
    std::array<LineBox, kLineCount> boxes;
    int right = 0, bottom = 0; // edge lines
};
// All values in twips, for the inner size, the back button and caption sizes.
LineStateLayout lineStateLayout(int innerW, int innerH, int buttonW, int buttonH, int captionW, int captionH);

} // namespace devices::monitor
