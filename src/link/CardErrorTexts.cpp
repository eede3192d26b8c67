/*
 * Looks up the line a card screen shows for an error code in one fixed table, with a text column
 * for each screen. An unknown code and a code without text for that screen both come back as an
 * empty string.
 */
#include "link/CardErrorTexts.h"

#include <iterator>

namespace lanlink {

namespace {

// One row a code; a null text where the screen says nothing for the code.
struct Row {
    int code;
    const char *registration;
    const char *message;
    const char *tally;
};

// Codes 102 and 1001 carry the same texts. The texts are read as UTF-8, so they must be compiled
// as such.
const Row kRows[] = {
    {100, "ZKA-100からの応答がありません。", "ZKA-100からの応答がありません", nullptr},
    {101, "カードがありません", "カードがありません", "カードがありません"},
    {102, "違う種類のカード", "違う種類のカード", "違う種類のカード"},
    {1001, "違う種類のカード", "違う種類のカード", "違う種類のカード"},
    {103, "壊れているカード", "壊れているカード", "壊れているカード"},
    {104, "識別不可能なカード", "識別不可能なカード", "識別不可能なカード"},
    {111, "未フォーマットです", "未フォーマットです", "未フォーマットです"},
    {112, "ZKA-100が認識できません", "ZKA-100が認識できません", "ZKA-100が認識できません"},
    {302, nullptr, "カード書き込みエラー", nullptr},
    {303, nullptr, "カード読み込みエラー", nullptr},
    {1002, nullptr, nullptr, "集計データがありません"},
    {1003, "登録データがありません", nullptr, "登録データがありません"},
};

} // namespace

QString cardErrorLine(int code, CardScreen screen)
{
    for (const Row &r : kRows) {
        if (r.code != code)
            continue;
        // Code 302, for example, has a text for Message only; Registration and Tally get an empty
        // string.
        const char *text = screen == CardScreen::Registration ? r.registration : screen == CardScreen::Message ? r.message : r.tally;
        return text ? QString::fromUtf8(text) : QString();
    }
    return QString();
}

} // namespace lanlink
