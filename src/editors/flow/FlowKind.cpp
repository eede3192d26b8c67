/*
 * Translates a transfer kind number into its text, its mode number and its in-use field, and reads
 * or stores the in-use flags through model with that same field mapping.
 */
#include "editors/flow/FlowKind.h"

namespace flow {

QString kindText(int kind)
{
    static const char *const texts[kPageCount] = {"選択転送", "ツリー転送", "ダイレクト転送", "無条件転送", "お待たせ", "応答専用"};
    return kind >= 0 && kind < kPageCount ? QString::fromUtf8(texts[kind]) : QString();
}

int showModeNo(int kind)
{
    switch (kind) {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 3;
    case 4:
        return 5;
    case 5:
        return 1;
    default:
        return 0;
    }
}

std::optional<model::ModeUse> modeUseOf(int kind)
{
    // The position is the kind, so the order must follow the texts in kindText.
    static constexpr model::ModeUse fields[4] = {model::ModeUse::Sentaku, model::ModeUse::Tree, model::ModeUse::Direct, model::ModeUse::Muzyouken};
    if (kind < 0 || kind >= 4)
        return std::nullopt;
    return fields[kind];
}

} // namespace flow

namespace flow {

std::array<int, 4> readModeUse(platform::Database &db)
{
    std::array<int, 4> use{};
    if (const auto row = model::readModeUse(db))
        for (int i = 0; i < 4; ++i)
            use[i] = row->value(*modeUseOf(i)).toInt();
    return use;
}

bool storeModeUse(platform::Database &db, int kind, int value)
{
    const auto field = modeUseOf(kind);
    // The && stops at a kind without a field, so nothing is written for it.
    return field && model::storeModeUse(db, *field, value);
}

} // namespace flow
