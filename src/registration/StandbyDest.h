#pragma once

#include <QString>

#include <array>

// The unit-wide destinations shown above the list: the voice-warp no-answer number (tblSetting
// "fldOrder = 1 AND fldSetNo = 3") and the three standby dial-in numbers (tblSetting
// "fldOrder = 540"). Questions and refusals go through the transfer-input messages.
namespace registration {

struct FixedRows {
    QString noAnswerTel;
    QString noAnswerName;
    std::array<QString, 3> tel;
    std::array<QString, 3> name;
    bool call1To2 = false;
    bool call2To3 = false;
    // A standby destination is called: number present and the flags that lead to it set.
    std::array<bool, 3> active{};
};

// Reads both rows from the working data (a missing row or Null reads as empty / not set).
FixedRows readFixedRows();

// Stores (clear false) or clears the no-answer number. Storing over a number already shown asks
// "上書きしますか？"; false when the user declines or the row could not be written.
bool mfnfSetNoAnswerTel(bool clear, const QString &shownTel, const QString &newTel);

// What the standby section holds when its set button is pressed.
struct StandbyInput {
    std::array<QString, 3> name;
    std::array<QString, 3> tel;
    std::array<bool, 3> telEnabled{true, false, false};
    bool callNext0 = false; // chkCallNext(0): call destination 2
    bool callNext1 = false; // chkCallNext(1): call destination 3
};

// Where the focus should go after a refusal.
struct InputFocus {
    enum Kind { None, Name, Tel } kind = None;
    int index = 0;
};

// The checks before a standby store; false after the message of the first failure.
bool mfnfCheckTransName(const QString &name);
bool mfnfCheckDialInInput(const StandbyInput &in, int connectType, int dialInDigits, InputFocus *focus = nullptr);

// Stores or clears the standby numbers. Clearing asks "削除しますか？"; storing over a stored
// first number (storedTel1 not empty) asks "上書きしますか？". Storing with box 2 empty and
// destination 2 not called moves box 3's number into box 2 (in) first.
bool mfnfSetDialInTel(bool clear, StandbyInput &in, const QString &storedTel1);

} // namespace registration
