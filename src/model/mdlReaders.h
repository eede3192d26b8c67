#pragma once

#include <QtGlobal>

// Which destination line types the current connection type allows (flags are -1 when set).
struct LineTypeUse {
    qint16 VoiceWarp = 0;
    qint16 DialIn = 0;
    qint16 Hooking = 0;
    qint16 General = 0;
};

// PrintCheckKind: the argument of the check every print button makes first.
enum PrintCheckKind : int {
    PRINTCHECK_SENTAKU = 0,
    PRINTCHECK_TREE = 1,
    PRINTCHECK_DIRECT = 2,
    PRINTCHECK_CS = 3,
    PRINTCHECK_OUTOU = 4,
    PRINTCHECK_TRANSLIST = 5,
    PRINTCHECK_IVRLIST = 6,
    PRINTCHECK_SYUKUJITU = 7,
};

// Readers that open the working data Work.dat for each call. A row the data lacks reads as 0.
bool gfnfGetVoiceWarpUse();
qint16 gfniGetConnectType();
// Leaves the four flags as the caller set them for a connection type outside 0-5.
void gsbGetLineTypeUse(bool &fVoiceWarp, bool &fDialIn, bool &fHooking, bool &fGeneral);
qint16 gfniGetDialInDigits();
// kind 0 selection transfer (item 102), 47 tree transfer (item 302).
qint16 gfniGetBellCallSetting(int kind);
qint16 gfniGetTensouValue(int item);
// kind 0 selection (item 110), 1 tree (312), 2 direct (209).
qint16 gfniGetHoldToneSetting(int kind);
bool gfnfGetMessageUse(int channel);
bool gfnfIsFirstTransOnly();

namespace platform {
class Database;
}

// Readers on the working data through the connection the calling screen holds open.
bool gfnfReadVoiceWarpUse(platform::Database &db);
quint8 gfnyReadConnectType(platform::Database &db);
bool gfnfIsHookingTrans(platform::Database &db);
LineTypeUse gfnuReadLineTypeUse(platform::Database &db);
qint16 gfniReadDialInDigits(platform::Database &db);
bool gfnfIsNDLine(platform::Database &db, int line);
bool gfnfIsBellPolarityOff(platform::Database &db, int line);
qint16 gfniReadMaxSelectNoLen(platform::Database &db);
bool gfnfIsTensouValueOn(platform::Database &db, int item);
