#pragma once

namespace platform {
class Database;
}

// Derived state of the day schedules and the schedule copies. Each routine works on the given
// database (the gdbWork forms use the shared connection) and returns false on a database error.

// fldStep, the weekday table, the holiday settings of every rule, fldError.
bool gsbUpdatePatternFlags(platform::Database &db);
bool gsbUpdatePatternFlags();
// Copies the settings row's two holiday settings into every rule; adds the settings row when
// missing.
bool gsbApplyHolidayUse(platform::Database &db);
bool gsbApplyHolidayUse();
// fldUse of every schedule, for the five years from the clock's year.
bool gsbUpdatePatternUse(platform::Database &db);
bool gsbUpdatePatternUse();

int gfniGetStepCount(platform::Database &db, int pattern);
// The lowest specific-day schedule without steps and use, 0 when none.
int gfniGetFreePatternNo(platform::Database &db);
// Another schedule numbered first or higher with the same steps; 0 when pattern has none, -1
// when no schedule matches.
int gfniFindSamePattern(platform::Database &db, int pattern, int first);
// Replaces the steps of to by copies of those of from (through the scratch table tblWork).
bool gfnfCopyDaySteps(platform::Database &db, int from, int to);
