#pragma once

#include <QVector>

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

// Writes the holiday switches into the settings row and the holiday schedule's use flag; a
// substitute setting other than 8 or 255 is left as it is. markChanged sets gfDataChanged.
bool gsbSetHolidayUse(platform::Database &db, bool useHolidays, int substitute, bool markChanged);
