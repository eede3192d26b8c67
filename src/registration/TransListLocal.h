#pragma once

#include <QString>

#include <array>

namespace platform {
class Database;
}

// Local stand-ins for shared routines of other areas that the destination list needs and that
// are not in the common library yet (stored-setting readers, transfer-input messages, the name
// cleaner, the used-destination marks and the tree clean-up). Same behaviour as the shared ones
// will have; to be replaced by them when they land.
namespace registration::local {

// The transfer kind being edited (glEditTransKind).
enum TransKind : int {
    TRANSKIND_SENTAKU = 0,
    TRANSKIND_TREE = 1,
    TRANSKIND_DIRECT = 2,
    TRANSKIND_MUZYOUKEN = 3,
    TRANSKIND_CS = 4,
    TRANSKIND_OUTOU = 5,
    TRANSKIND_TRANSLIST = 6,
};

struct LineTypeUse {
    bool VoiceWarp = false;
    bool DialIn = false;
    bool Hooking = false;
    bool General = false;
};
// Which destination line types the connection type allows; types outside 0-5 leave use as given.
void gsbGetLineTypeUse(LineTypeUse &use);

// Reads through their own connection to the working data (gsWorkDatPath); a missing row reads
// as 0 / false / empty.
bool gfnfGetVoiceWarpUse();
int gfniGetConnectType();
int gfniGetDialInDigits();
// The voice-warp no-answer number, the list and standby number 1 all empty: shows
// "登録がないので印刷できません。" and returns false.
bool checkTransListPrintData();

// The transfer-input message texts and box styles, by code; index 1-3 prefixes "第ｎ転送先".
QString transMessageText(int code, int index);
int transMessageStyle(int code);
int gfniMsgTrans(int code, int index);

// The destination-name cleaner: removes []:\￥?/* and their full-width forms, and quotes at
// either end.
QString gfnsRemoveInvalidChars(const QString &name);

// Marks the destination numbers 0-100 that the transfer settings refer to.
std::array<bool, 101> allUsedTrans(platform::Database &db);

// Switches off tree boxes (and trees) left without any destination after a clean-up.
void disableBadNodes(platform::Database &db);

} // namespace registration::local
