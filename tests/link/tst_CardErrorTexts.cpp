// The card line of each card screen: the registration screen, the message card screen and the
// card tally screen word some codes differently and show nothing for others.
#include "link/CardErrorTexts.h"

#include <gtest/gtest.h>

using lanlink::CardScreen;
using lanlink::cardErrorLine;

TEST(CardErrorTexts, EachScreenItsOwnWording)
{
    struct Case {
        int code;
        const char *registration, *message, *tally;
    };
    const Case cases[] = {
        {100, "ZKA-100からの応答がありません。", "ZKA-100からの応答がありません", ""},
        {101, "カードがありません", "カードがありません", "カードがありません"},
        {102, "違う種類のカード", "違う種類のカード", "違う種類のカード"},
        {1001, "違う種類のカード", "違う種類のカード", "違う種類のカード"},
        {103, "壊れているカード", "壊れているカード", "壊れているカード"},
        {104, "識別不可能なカード", "識別不可能なカード", "識別不可能なカード"},
        {111, "未フォーマットです", "未フォーマットです", "未フォーマットです"},
        {112, "ZKA-100が認識できません", "ZKA-100が認識できません", "ZKA-100が認識できません"},
        {302, "", "カード書き込みエラー", ""},
        {303, "", "カード読み込みエラー", ""},
        {1002, "", "", "集計データがありません"},
        {1003, "登録データがありません", "", "登録データがありません"},
        {11, "", "", ""},
        {152, "", "", ""},
        {1006, "", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cardErrorLine(c.code, CardScreen::Registration), QString::fromUtf8(c.registration)) << c.code;
        EXPECT_EQ(cardErrorLine(c.code, CardScreen::Message), QString::fromUtf8(c.message)) << c.code;
        EXPECT_EQ(cardErrorLine(c.code, CardScreen::Tally), QString::fromUtf8(c.tally)) << c.code;
    }
}
