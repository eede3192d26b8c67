#pragma once

#include <QString>

#include <optional>

// The operation mode code (ActModeCode): one byte naming what the device does, as the manual mode,
// the steps of the day schedules, the mode-change command and the device's report all store it.
namespace model {

// The operations, in the order of the pick lists (selection first); Taiki is standby.
enum class ActMode { Taiki, Sentaku, Direct, Tree, Muzyouken, CS, Outou };

struct DecodedMode {
    ActMode kind = ActMode::Taiki;
    // Selection pattern, tree, list entry or answer-only message; 0 for standby, direct and hold.
    int number = 0;
};

// 0 standby; 1-20 selection n; 32 direct; 48-49 tree code - 47; 64-163 unconditional to entry
// code - 63; 176 hold; 192-201 answer-only message code - 191. Any other code (255 "none"
// included) names no operation.
std::optional<DecodedMode> decodeActMode(int code);

// "待機", "選択転送", "ダイレクト転送", "ツリー転送", "無条件転送", "お待たせ", "応答専用".
QString actModeName(ActMode kind);

// The name followed by the number without a space ("選択転送3", "ツリー転送2", "お待たせ");
// empty for a code that names no operation.
QString actModeText(int code);

} // namespace model
