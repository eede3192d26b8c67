/*
 * Splits an operation mode code into kind and number through a table of ranges, and builds the
 * display text from the result.
 */
#include "model/OperationMode.h"

namespace model {

std::optional<DecodedMode> decodeActMode(int code)
{
    struct Range {
        int first, last;
        ActMode kind;
        bool numbered;
    };
    // Codes between the ranges match nothing. A numbered range counts from 1, so 49 gives 49 - 48
    // + 1 = tree 2.
    static const Range ranges[] = {
        {0, 0, ActMode::Taiki, false},      {1, 20, ActMode::Sentaku, true},      {32, 32, ActMode::Direct, false},
        {48, 49, ActMode::Tree, true},      {64, 163, ActMode::Muzyouken, true}, {176, 176, ActMode::CS, false},
        {192, 201, ActMode::Outou, true},
    };
    for (const Range &r : ranges)
        if (code >= r.first && code <= r.last)
            return DecodedMode{r.kind, r.numbered ? code - r.first + 1 : 0};
    return std::nullopt;
}

QString actModeName(ActMode kind)
{
    // Indexed by the enum value, so the order must follow ActMode.
    static const char *const names[] = {"待機", "選択転送", "ダイレクト転送", "ツリー転送", "無条件転送", "お待たせ", "応答専用"};
    return QString::fromUtf8(names[static_cast<int>(kind)]);
}

QString actModeText(int code)
{
    const std::optional<DecodedMode> d = decodeActMode(code);
    if (!d)
        return QString();
    const QString name = actModeName(d->kind);
    return d->number > 0 ? name + QString::number(d->number) : name;
}

} // namespace model
