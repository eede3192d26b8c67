#pragma once

#include <QVariantList>
#include <QVector>

#include <array>
#include <optional>

namespace platform {
class Database;
}

// The operation modes switched on (the single row of tblModeUse).
struct ModeUseData {
    bool IVRUse = false;
    bool SentakuUse = false;
    bool TreeUse = false;
    bool DirectUse = false;
    bool MuzyoukenUse = false;
    bool CSUse = false;
    bool OutouUse = false;
    bool TimerUse = false;
};

// Reads the mode use; with fIVRGate the four voice-response sub-modes read False while IVRUse is off.
void gsbGetModeUse(ModeUseData &udtModeUse, bool fIVRGate);
// The same on a connection the caller holds; false when the row is missing.
bool gsbGetModeUse(platform::Database &db, ModeUseData &udtModeUse, bool fIVRGate);

// Flags indexed by destination number: 0 the general destination, 1-100 entries of the list.
using UsedTransFlags = std::array<bool, 101>;

// Marks the destinations one operation kind uses (0 selection, 1 tree, 2 direct, 3 unconditional,
// 4 hold queue, 5 answer-only, 7 annual timer) and reports their line types; fDBandV tells that some
// step or hold set mixes a voice-warp destination with a dial-in or general one. bPatternNo chooses
// the selection pattern (22: every group but 21) or the tree (kinds 0 and 1 only).
void gsbGetUsedTransKind(int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed, bool &fGeneralUsed,
                         UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV);
// The same on a connection the caller holds (the registration image conversion runs on its own).
void gsbGetUsedTransKind(platform::Database &db, int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed,
                         bool &fGeneralUsed, UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV);

// The rows and values the destination usage is worked out from, read once: a caller that asks
// for many kinds or patterns (the image pack) reads each table once and works from memory.
// Each row holds the fields named, in that order; tables in table order.
struct UsedTransRows {
    QVector<QVariantList> transList; // tblTransList: fldTransNo, fldLineType, fldTel
    QVector<QVariantList> transInfo; // tblTransInfo: fldGroupNo, then the five step fields
    // tblTree: fldID, fldTreeNo, fldGroupNo, fldPatternNo, fldStepNo, fldMode, then the five step fields
    QVector<QVariantList> tree;
    QVector<QVariantList> tree2F; // tblTree2F: fldTreeNo, fldGroupNo, fldStepNo, then the five step fields
    // tblDirect, tblCS, tblOutou: fldItemNo, fldTransNo, fldTransUse
    QVector<QVariantList> direct, cs, outou;
    QVector<QVariantList> dayStep; // tblDayStep: fldStepMode
    std::optional<int> sentakuBellCall, treeBellCall, outouCall, connectType;
    std::optional<bool> firstTransOnly;
};
// The step fields: fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3.
constexpr int kUsedTransStepFields = 5;
// Reads what kind iKind needs.
UsedTransRows gsbReadUsedTrans(platform::Database &db, int iKind);
void gsbGetUsedTransKind(const UsedTransRows &rows, int iKind, bool &fVoiceWarpUsed, bool &fDialInUsed, bool &fHookingUsed,
                         bool &fGeneralUsed, UsedTransFlags &afUsed, int bPatternNo, bool &fDBandV);

// The answer-only mode can run as registered: it is switched on and, when it calls while the bell
// rings, its first destination is set.
bool gfnfIsOutouUsable();

// Marks every destination that an operation mode in use refers to: the marks of the selection, tree,
// direct, hold-queue and answer-only modes, and of the annual timer while unconditional transfer is
// on, joined. All 101 elements are overwritten.
void gsbGetAllUsedTrans(UsedTransFlags &afUsed);
