/*
 * Pins down the device rules that turn raw numbers, flags and typed text into what the user sees,
 * by calling free functions and comparing exact strings. Nothing is shared between the tests, so
 * they can run in any order. The state line gets the densest coverage: a table starts from one
 * idle device, changes a few fields per row and checks the text, colour and action flag that
 * decideState returns. The remaining tests probe boundaries and fallbacks, such as a zero year, a
 * zero block total or an unlisted error code.
 */
#include "devices/CardLANRules.h"

#include <gtest/gtest.h>

using namespace devices;

TEST(CardLANRules, ShortenKeepsTwelveAndCutsThirteen)
{
    // The limit counts only the kept text: thirteen characters become twelve plus three dots, so
    // the result is longer than the input. An empty string must not gain dots.
    EXPECT_EQ(mfnvShortenText(QStringLiteral("123456789012")), QStringLiteral("123456789012"));
    EXPECT_EQ(mfnvShortenText(QStringLiteral("1234567890123")), QStringLiteral("123456789012..."));
    EXPECT_EQ(mfnvShortenText(QString()), QString());
}

TEST(CardLANRules, NameBoxKeepsSingleByteAllowedCharacters)
{
    // Width decides as well as the forbidden set: the full-width Ａ and the kanji are dropped,
    // while half-width katakana and the space stay. The eleven-digit row shows the cut at ten.
    struct Case {
        QString in, out;
    } cases[] = {
        {QStringLiteral("ab:c"), QStringLiteral("abc")},
        {QStringLiteral("ＡBC"), QStringLiteral("BC")},
        {QStringLiteral("ｱｲｳ x"), QStringLiteral("ｱｲｳ x")},
        {QStringLiteral("a\\/:,~;*?\"<>|b"), QStringLiteral("ab")},
        {QStringLiteral("12345678901"), QStringLiteral("1234567890")},
        {QStringLiteral("漢字abc"), QStringLiteral("abc")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterDeviceName(c.in), c.out) << qPrintable(c.in);
}

TEST(CardLANRules, StartYears)
{
    // Zero means no year, so the end year must not be calculated from it. Otherwise the end is the
    // start plus four: 2024 gives 2028.
    EXPECT_EQ(startYearText(0), QStringLiteral("----年"));
    EXPECT_EQ(endYearText(0), QStringLiteral("----年"));
    EXPECT_EQ(startYearText(2024), QStringLiteral("2024年"));
    EXPECT_EQ(endYearText(2024), QStringLiteral("2028年"));
}

namespace {
DeviceView idle()
{
    // Status 64 and two equal numbers are both needed for an enabled action. Fields not set here
    // keep their DeviceView defaults, which the rows expecting the ready text rely on to raise no
    // other state.
    DeviceView d;
    d.status = 64;
    d.fileExists = true;
    d.canWrite = true;
    d.reportedIvrNo = QStringLiteral("001");
    d.registeredIvrNo = QStringLiteral("001");
    return d;
}
} // namespace

// The state line: the first matching row wins; only an idle link to the registered device may act.
TEST(CardLANRules, StateLineRows)
{
    // Busy and disconnecting stand beside the setter because decideState takes them as separate
    // arguments, not as part of DeviceView.
    struct Case {
        const char *what;
        int mode;
        std::function<void(DeviceView &)> set;
        bool busy, disconnecting;
        QString text;
        LineColour colour;
        bool enabled;
    };
    const QString ready = QStringLiteral("書き込みできます");
    // Some rows set two conditions to fix their order: connecting beats a close request, missing
    // data beats operating, and operating beats tallying. Alarm n is bit n-1, so 1 << 30 is alarm
    // 31, which stops a read (3) but not a write (4); alarm 5 stops a write but not mode 5. The
    // last two rows show that the blue ready text can appear with the action still disabled.
    const Case cases[] = {
        {"connecting", 4, [](DeviceView &d) { d.status = 17; d.closeFlag = true; }, false, false, QStringLiteral("接続しています..."), LineColour::Red, false},
        {"close request", 4, [](DeviceView &d) { d.closeFlag = true; }, false, false, QStringLiteral("現在接続できません"), LineColour::Red, false},
        {"read, no data", 3, [](DeviceView &d) { d.fileExists = false; d.operating = true; }, false, false, QStringLiteral("装置内に登録データがありません"), LineColour::Red, false},
        {"write, no data", 4, [](DeviceView &d) { d.fileExists = false; }, false, false, ready, LineColour::Blue, true},
        {"operating", 4, [](DeviceView &d) { d.operating = true; d.tallying = true; }, false, false, QStringLiteral("装置が操作中です"), LineColour::Red, false},
        {"tallying", 5, [](DeviceView &d) { d.tallying = true; }, false, false, QStringLiteral("装置が集計処理中です"), LineColour::Red, false},
        {"write refused", 4, [](DeviceView &d) { d.canWrite = false; }, false, false, QStringLiteral("登録データを書き込みできません"), LineColour::Red, false},
        {"program ignores can-write", 5, [](DeviceView &d) { d.canWrite = false; }, false, false, ready, LineColour::Blue, true},
        {"busy", 3, [](DeviceView &) {}, true, false, QStringLiteral("通信中です"), LineColour::Red, false},
        {"read alarm 31", 3, [](DeviceView &d) { d.alarmInfo = 1 << 30; }, false, false, QStringLiteral("装置アラーム中です"), LineColour::Red, false},
        {"write alarm 31 passes", 4, [](DeviceView &d) { d.alarmInfo = 1 << 30; }, false, false, ready, LineColour::Blue, true},
        {"write alarm 5", 4, [](DeviceView &d) { d.alarmInfo = 1 << 4; }, false, false, QStringLiteral("装置アラーム中です"), LineColour::Red, false},
        {"program alarm 5", 5, [](DeviceView &d) { d.alarmInfo = 1 << 4; }, false, false, ready, LineColour::Blue, true},
        {"disconnecting", 4, [](DeviceView &) {}, false, true, QStringLiteral("切断します"), LineColour::Black, false},
        {"read ready", 3, [](DeviceView &) {}, false, false, QStringLiteral("読み込みできます"), LineColour::Blue, true},
        {"other device", 4, [](DeviceView &d) { d.reportedIvrNo = QStringLiteral("002"); }, false, false, ready, LineColour::Blue, false},
        {"not idle", 4, [](DeviceView &d) { d.status = 128; }, false, false, ready, LineColour::Blue, false},
    };
    for (const Case &c : cases) {
        // A fresh device per row keeps one row's changes from leaking into the next.
        DeviceView d = idle();
        c.set(d);
        const StateLine s = decideState(c.mode, d, c.busy, c.disconnecting);
        EXPECT_EQ(s.text, c.text) << c.what;
        EXPECT_EQ(int(s.colour), int(c.colour)) << c.what;
        EXPECT_EQ(s.actionEnabled, c.enabled) << c.what;
    }
    // The table does not look at endConnection, so the close request is checked here for also
    // asking to end the link.
    EXPECT_TRUE(decideState(4, [] { DeviceView d = idle(); d.closeFlag = true; return d; }(), false, false).endConnection);
}

TEST(CardLANRules, CompletionNeedsTheAcceptedLastBlock)
{
    // Completion takes both the 0xF0 answer and a block number equal to the total. With a total of
    // 0 the numbers match as well, yet nothing was transferred, so it must stay false.
    EXPECT_TRUE(isTransferComplete(0xF0, 4, 4));
    EXPECT_FALSE(isTransferComplete(0xF0, 3, 4));
    EXPECT_FALSE(isTransferComplete(0xF2, 4, 4));
    EXPECT_FALSE(isTransferComplete(0, 4, 4));
    EXPECT_FALSE(isTransferComplete(0xF0, 0, 0));
}

TEST(CardLANRules, ConnectionTestLines)
{
    // Only code 21 is given the two numbers, the entered one first and the connected one second.
    // Code 22 is the success line, and a code without its own text, such as 23, falls back to
    // showing its number.
    EXPECT_EQ(connectionTestErrorLine(17, {}, {}), QStringLiteral("受信したデータが異常です。"));
    EXPECT_EQ(connectionTestErrorLine(19, {}, {}), QStringLiteral("受信したデータが異常です。"));
    EXPECT_EQ(connectionTestErrorLine(18, {}, {}), QStringLiteral("接続できません。"));
    EXPECT_EQ(connectionTestErrorLine(21, QStringLiteral("001"), QStringLiteral("002")),
              QStringLiteral("装置番号が違います。入力内容：001　接続先：002"));
    EXPECT_EQ(connectionTestErrorLine(22, {}, {}), QStringLiteral("接続が成功しました。"));
    EXPECT_EQ(connectionTestErrorLine(10049, {}, {}), QStringLiteral("無効なIPアドレスです。"));
    EXPECT_EQ(connectionTestErrorLine(10061, {}, {}), QStringLiteral("接続が拒否されました。"));
    EXPECT_EQ(connectionTestErrorLine(23, {}, {}), QStringLiteral("ErrorCode: 23"));
}

TEST(CardLANRules, CardErrorShortTexts)
{
    // Codes 1001 and 102 share one text. For 105 the card function returns an empty string,
    // whereas the LAN function shows the number for 99, so callers cannot expect the same fallback
    // from both.
    EXPECT_EQ(cardErrorShort(1001), QStringLiteral("違う種類のカード"));
    EXPECT_EQ(cardErrorShort(102), QStringLiteral("違う種類のカード"));
    EXPECT_EQ(cardErrorShort(1003), QStringLiteral("登録データがありません"));
    EXPECT_EQ(cardErrorShort(105), QString());
    EXPECT_EQ(lanErrorShort(20), QStringLiteral("受信したデータが異常です"));
    EXPECT_EQ(lanErrorShort(99), QStringLiteral("ErrorCode: 99"));
}
