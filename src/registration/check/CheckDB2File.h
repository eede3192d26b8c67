#pragma once

#include "registration/check/ErrList.h"
#include "registration/mdlUsedTrans.h"

#include <QString>

#include <array>

namespace platform {
class Database;
}

// The consistency check of the working data before a write to a device or a card: the area
// checks over one connection, each adding its findings.
namespace registration::check {

// What the area checks hand to each other during one run.
struct CheckArrays {
    std::array<bool, 20> afSentakuUsed{};
    std::array<QString, 20> asSentakuName;
    std::array<bool, 2> afTreeUsed{};
    std::array<QString, 2> asTreeName;
    std::array<bool, 100> afVWDest{};
    std::array<QString, 100> asVWDestName;
};

// The unit values of the area-0 check that the later checks read.
struct UnitValues {
    bool voiceWarpUse = false;  // the setting is 1
    bool voiceWarpRule = false; // the setting is not 0, as the destination rules read it
    int connectType = 0;
    int pbDialInDigits = 0;
    int modemDialInDigits = 0;
    int manualMode = 255;
};

struct CheckResult {
    bool ok = true;  // false: the data could not be read; error says why
    QString error;
    Findings findings; // in check order
};

// Area 0; fills the unit values (manual mode included).
void CheckHontaiSetting(platform::Database &db, UnitValues &unit, Findings &out, QString &error);
ModeUseData ReadModeUse(platform::Database &db, QString &error);
void CheckSentaku(platform::Database &db, const UnitValues &unit, CheckArrays &arrays, Findings &out, QString &error);
void CheckTree(platform::Database &db, const UnitValues &unit, CheckArrays &arrays, Findings &out, QString &error);
void CheckDirect(platform::Database &db, const UnitValues &unit, Findings &out, QString &error);
void CheckMuzyouken(platform::Database &db, const UnitValues &unit, CheckArrays &arrays, Findings &out, QString &error);
void CheckCS(platform::Database &db, const UnitValues &unit, Findings &out, QString &error);
void CheckOutou(platform::Database &db, const UnitValues &unit, Findings &out, QString &error);
// Refreshes the day-schedule and holiday flags (one transaction, kept), then checks the timer.
void CheckYearTimerAfterFlagRefresh(platform::Database &db, const ModeUseData &use, const CheckArrays &arrays, Findings &out,
                                    QString &error);
// The finding of the manual operation mode c, if any.
void CheckManualMode(int c, const ModeUseData &use, const CheckArrays &arrays, Findings &out);

// Every check in order on the open working database (the timer check writes its flag refresh).
CheckResult runConsistencyCheck(platform::Database &db);
// The same on its own connection to gsWorkDatPath.
CheckResult runConsistencyCheck();

} // namespace registration::check
