#pragma once

#include "model/ModeUse.h"

#include <QString>

#include <array>
#include <optional>

// What each transfer kind means to the transfer-kind menu and the call-flow screen.
namespace flow {

constexpr int kPageCount = 6;

// The kind list's text and the screen caption of a kind (0-5); empty for any other value.
QString kindText(int kind);
// frmTensouSetting.ShowModeNo of a kind: 0 → 2, 1 → 4, 2 → 3, 4 → 5, 5 → 1; 0 for any other.
int showModeNo(int kind);
// The in-use flag of the four kinds of the transfer-kind menu (0-3); nothing for any other.
std::optional<model::ModeUse> modeUseOf(int kind);

// Refusals of the transfer-kind menu.
// Direct transfer needs dial-in digits or hooking: refused for connection types 0 and 1.
constexpr bool directAllowed(int connectType) { return connectType != 0 && connectType != 1; }
// Unconditional transfer goes to voice-warp destinations only.
constexpr bool muzyoukenAllowed(bool voiceWarp) { return voiceWarp; }

inline const QString kMsgDirectButtonRefused = QStringLiteral(
    "接続種別(T1,T2)がダイヤルインに設定されていないか、フッキングが使用する設定にされていないため\r\n"
    "ダイレクト転送を選択することはできません。");
inline const QString kMsgDirectTickRefused = QStringLiteral(
    "接続種別(T1,T2)がダイヤルインに設定されていないか、フッキングを使用する設定にされていないため\r\n"
    "ダイレクト転送を登録することはできません。");
inline const QString kMsgMuzyoukenRefused = QStringLiteral("ボイスワープを使用しないときは、無条件転送を登録することはできません。");
inline const QString kMsgMuzyoukenHint = QStringLiteral(
    "無条件転送は[１．本体初期設定]→[本体設定]→[マニュアル動作モード]\r\n"
    "または[４．年間タイマー]で設定してください。\r\n"
    "転送先の登録については[２．転送先登録]で行ってください。");

} // namespace flow

namespace platform {
class Database;
}

namespace flow {
// The in-use flags of kinds 0-3 from the single row of tblModeUse (0 when the row is missing).
std::array<int, 4> readModeUse(platform::Database &db);
// False when the write failed (nothing stored) or the kind is none of the four.
bool storeModeUse(platform::Database &db, int kind, int value);
} // namespace flow
