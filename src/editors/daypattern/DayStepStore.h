#pragma once

#include <QString>
#include <QVector>

#include <optional>

namespace platform {
class Database;
}

// The steps of one day schedule and the storing of a time band over them. Times are minutes
// after 0:00 (1440 = 24:00).

struct DayStep {
    int minute = 0;
    int mode = 0; // ActModeCode, 0 = stop
    bool operator==(const DayStep &) const = default;
};

// A band handed from the register button: [StartMin, EndMin) with StepMode; OldStartMin and
// OldEndMin are the list row being edited (both 0 when none).
struct DayStepBand {
    int PatNo = 0;
    int StartMin = 0;
    int EndMin = 0;
    int OldStartMin = 0;
    int OldEndMin = 0;
    int StepMode = 0;
};

enum class StepStoreResult { Stored, NoSlots, MissingOldStep, DbError };

// The device slots a schedule uses: one per step, plus the implicit stop from 0:00 when the first
// step starts later; an empty schedule uses none.
int gfniCountDaySlots(const QVector<DayStep> &steps);

// Writes the band over sorted steps: splits, overwrites and merges. False only when the edited
// row's start step is missing (start other than 0:00).
bool applyDayBand(QVector<DayStep> &steps, const DayStepBand &band);

QVector<DayStep> readDaySteps(platform::Database &db, int pattern);

// One day schedule as the schedule lists show it.
struct DayPatternState {
    int no = 0;
    QString name;    // fldName
    QString comment; // fldComment
    bool hasSteps = false;
    bool error = false;
};
// Schedule 0 and the specific-day schedules from 9 on, in number order; hasSteps from the stored flag.
QVector<DayPatternState> readDayPatternList(platform::Database &db);
// The specific-day schedules 9-30 in number order; hasSteps from the steps themselves.
QVector<DayPatternState> readSpecificPatterns(platform::Database &db);

// Stores a band in one transaction; a result over MAX_DAY_STEPS slots leaves the rows unchanged.
// freeBefore (if given) receives the free slots as counted before the store.
StepStoreResult pfnfSetDayStepData(platform::Database &db, const DayStepBand &band, int *freeBefore = nullptr);

// The bands of a schedule as the step list shows them: start, end and mode of each.
struct DayBand {
    int start = 0;
    int end = 0;
    int mode = 0;
};
QVector<DayBand> dayBands(const QVector<DayStep> &steps);

// Every writer below (and the band store above) is one transaction: false when a write failed,
// nothing stored then and gfDataChanged left alone; the screen tells the operator.

// Writes the holiday switches into the settings row and the holiday schedule's use flag; a
// substitute setting other than 8 or 255 is left as it is. markChanged sets gfDataChanged.
bool gsbSetHolidayUse(platform::Database &db, bool useHolidays, int substitute, bool markChanged);

// The schedule rows 1-30 as the schedule buttons show them.
struct DayPatternRow {
    int no = 0;
    QString name;
    QString comment;
    bool use = false;
    bool error = false;
    int steps = 0;     // rows in tblDayStep
    bool step = false; // the stored flag fldStep
};
QVector<DayPatternRow> readDayPatternRows(platform::Database &db);
std::optional<DayPatternRow> dayPatternRow(platform::Database &db, int pattern);
QString dayPatternComment(platform::Database &db, int pattern);

// The two holiday settings of the settings row (8 or 255); the row is added (both 255) when it is
// missing. nullopt when that addition failed.
struct HolidaySwitches {
    int holiday = 255;
    int substitute = 255;
};
std::optional<HolidaySwitches> loadHolidaySwitches(platform::Database &db);

// 削除: every step of the schedule goes; a specific-day schedule gets back the comment the
// template (registPath) keeps for its number; the schedule flags are brought up to date.
bool deleteDaySchedule(platform::Database &db, int pattern, const QString &registPath, const QString &password);
// 終日停止: a specific-day schedule loses its name; no steps, fldStep False.
bool clearDaySchedule(platform::Database &db, int pattern);
// The comment of a specific-day schedule; changed tells whether the stored text differed.
bool storeDayPatternComment(platform::Database &db, int pattern, const QString &text, bool *changed);
