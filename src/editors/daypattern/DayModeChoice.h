#pragma once

#include "registration/check/UseFlags.h"

#include <QString>
#include <QVector>

#include <array>

namespace platform {
class Database;
}

// The operation-mode choice of the day-schedule editor: the seven kinds of the mode list, which of
// them the registration allows, the contents of the three pick lists and the two tree choices, the
// table of registered modes, and the checks a band passes before it is stored.

constexpr int MODE_ENTRIES = 7;
// Frames of the further choices (by entry): 1 selection patterns, 2 trees, 4 destinations,
// 6 answer-only messages; 0 none.
int modeEntryFrame(int entry);
// "- 停止" ... "f 応答専用".
QString modeEntryText(int entry);
// The code an entry sets when chosen (1, 48, 32, 64, 176, 192; 0 for stop).
int modeEntryCode(int entry);
// The use flag an entry needs (stop needs none).
bool modeEntryUsable(int entry, const SetUseFlags &f);

struct AnsTransRow {
    int pattern = 0;
    int channel = 0;      // guidance channel (tblAnsTrans.fldMessage)
    int destinations = 0; // distinct destinations of the pattern's entries in use
    QString name;
};
struct TransOnlyRow {
    QString name;
    QString tel;
    int lineType = 255;
    bool exists = false;
};
struct AnsOnlyRow {
    int channel = 0;
    QString comment;
};

struct DayModeLists {
    // Registered modes, indexed by ActModeCode 0-201.
    std::array<bool, 202> mfModeEnable{};
    QVector<AnsTransRow> ansTrans; // patterns 1-20 in order
    QString treeCaption[2];
    bool treeUsable[2] = {};
    std::array<TransOnlyRow, 101> transOnly{}; // destinations 1-100
    QVector<AnsOnlyRow> ansOnly;               // channels 240-249 in order
    bool ansOnlyUsable = false;

    bool enabled(int mode) const { return mode >= 0 && mode <= 201 && mfModeEnable[size_t(mode)]; }
};

// Reads the lists from the working data; false on a database error.
bool psbFillModeLists(platform::Database &db, const SetUseFlags &f, DayModeLists &out);

// Column texts of the pick lists.
QString ansTransInfoText(const AnsTransRow &row);       // "ﾒｯｾｰｼﾞ 6ch\n転送先 ３ヶ所"
QString transOnlyNameText(const TransOnlyRow &row);     // name, line break, telephone; empty without a name
QString transOnlyLineText(int lineType);                // "ﾎﾞｲｽﾜｰﾌﾟ", "ﾀﾞｲﾔﾙｲﾝ", "ﾌｯｷﾝｸﾞ" or empty
// Only a voice-warp destination with a telephone number can be picked for unconditional transfer.
bool transOnlyPickable(const TransOnlyRow &row);

// The registered-mode check before a store: allowed, ask the operator, or never a mode.
enum class ModeCheck { Allowed, Ask, Refused };
ModeCheck psbCheckModeRegistered(int iMode, const SetUseFlags &f);
// The destination of an unconditional-transfer code (64-163) is a voice-warp entry.
bool pfnfIsVoiceWarpDest(platform::Database &db, int iMode);

// What the mode display shows for a code: the entry, the frame, the row (or tree) chosen in it,
// and for a kind the registration does not use, a refusal (back to stop), with or without a beep.
struct ModeDisplay {
    int entry = 0;
    int frame = 0;
    int row = 0;
    bool refused = false;
    bool beep = false;
    bool known = true; // false: no mode; the display changes nothing
};
ModeDisplay modeDisplayFor(int code, const SetUseFlags &f);

// The label beside the selection list: the name of the pattern whose guidance channel is
// code + 5, else "選択転送" and the pattern number.
QString ansTransLabel(platform::Database &db, int code);
// The label beside the answer-only list: the channel's comment, else "応答専用" and the number.
QString ansOnlyLabel(platform::Database &db, int code);

// The mode a new kind starts with: the first usable of selection 1, tree 1, tree 2, direct, hold,
// unconditional and answer-only; else stop.
int presetStepMode(const SetUseFlags &f);
