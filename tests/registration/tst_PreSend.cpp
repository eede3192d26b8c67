// Pre-send checks on a packed image against the device state, and NothingCh.txt.

#include "registration/check/PreSend.h"

#include "common/Globals.h"
#include "platform/AppPath.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// An image with every kind in use, selection pattern 3 registered and manual mode m.
QByteArray image(int manualMode)
{
    QByteArray img(65536, '\0');
    // The eight use flags fill 0x043A to 0x0441, one byte each, and the pattern bytes start right
    // behind them at 0x0442, so pattern 3 is at offset 2.
    for (int i = 0; i < 8; ++i)
        img[0x043A + i] = 1;
    img[0x0442 + 2] = 1;
    // The cast keeps the low eight bits, so mode 255 is stored as the byte 0xFF and has to be read
    // back as unsigned.
    img[0x050D] = char(manualMode);
    return img;
}

// A device in response mode with every message recorded gives the checks nothing to object to, so
// each test spoils just the part it is about.
SendDeviceState responding(bool timer = false, int year = 0)
{
    SendDeviceState s;
    s.responseMode = true;
    s.timerMode = timer;
    s.year = year;
    s.messageInfo = true;
    s.recorded.fill(true);
    return s;
}

// Gives an empty string when nothing is asked, so a comparison with an expected text fails
// normally instead of reading an empty optional.
QString finding(const SendVerdict &v) { return v.question ? v.question->finding : QString(); }

TEST(PreSend, modeDispatch)
{
    SendDeviceState idle = responding();
    idle.responseMode = false;
    // The same mode 70 image does raise a question further down, once the device is in response
    // mode; here the device state alone keeps the check quiet.
    EXPECT_FALSE(beforeSendVerdict(image(70), idle, 2024).question);
    EXPECT_FALSE(beforeSendVerdict(image(0), responding(), 2024).question);
    EXPECT_FALSE(beforeSendVerdict(image(255), responding(), 2024).question);
    EXPECT_FALSE(beforeSendVerdict(image(3), responding(), 2024).question);
    // Only pattern 3 is registered in the image, so mode 4 asks where mode 3 just passed.
    EXPECT_EQ(finding(beforeSendVerdict(image(4), responding(), 2024)), QStringLiteral("選択転送で必要なパターンが登録されていません。"));
    QByteArray noIvr = image(3);
    noIvr[0x043A] = 0; // voice response off: selection counts as off
    EXPECT_EQ(finding(beforeSendVerdict(noIvr, responding(), 2024)), QStringLiteral("選択転送が選択されていません。"));
    QByteArray img = image(70);
    // Mode 70 needs destination 7, which is index 6 from 0x4010. Setting that one byte to 1 is
    // enough to make the question go away.
    img[0x4010 + 6] = 0; // destination 7 dial-in
    EXPECT_EQ(finding(beforeSendVerdict(img, responding(), 2024)), QStringLiteral("無条件転送で必要な転送先が登録されていません。"));
    img[0x4010 + 6] = 1;
    EXPECT_FALSE(beforeSendVerdict(img, responding(), 2024).question);
}

TEST(PreSend, timerYears)
{
    QByteArray img = image(0);
    struct Case {
        int year;
        bool asks;
    };
    // Against 2024 the accepted years run from 24 to 28, with 23 and 29 as the first values
    // outside on either side. Year 0 raises no question.
    for (const Case c : {Case{28, false}, Case{24, false}, Case{29, true}, Case{23, true}, Case{0, false}}) {
        const SendVerdict v = beforeSendVerdict(img, responding(true, c.year), 2024);
        EXPECT_EQ(bool(v.question), c.asks) << c.year;
        if (c.asks) {
            EXPECT_EQ(finding(v), QStringLiteral("無効な年間タイマー登録を送信しようとしています。"));
        }
    }
    // Year 24 passed above, so the finding here can come only from the timer's use flag, the last
    // of the eight.
    img[0x043A + 7] = 0;
    EXPECT_EQ(finding(beforeSendVerdict(img, responding(true, 24), 2024)), QStringLiteral("年間タイマーが選択されていません。"));
}

TEST(PreSend, missingRecordings)
{
    // Selection pattern 3 without message information: every needed channel is missing, 8 among them.
    QByteArray img = image(3);
    img[0x0416] = 1;             // channel 1
    img[0x0122 + 50 + 2] = 1;    // calling guidance 1 of pattern 3: channel 215
    SendDeviceState s = responding();
    // The recorded array still says true throughout: without message information it is not relied
    // on, and needed channels count as missing.
    s.messageInfo = false;
    SendVerdict v = beforeSendVerdict(img, s, 2024);
    ASSERT_TRUE(v.question && v.question->missing);
    EXPECT_EQ(v.question->finding, QStringLiteral("選択転送で必要なメッセージが録音されていません。"));
    // The order is part of the expectation and is not numeric: 8 comes last, although no byte was
    // set for it.
    EXPECT_EQ(v.nothingCh, (QStringList{"1chがありません", "215chがありません", "8chがありません"}));
    EXPECT_TRUE((*v.question->missing)[8]);
    // Tree 2 counts only bit 4 of the nine-byte map; direct never needs 250 and always 26.
    QByteArray tree = image(49);
    // Both bytes hold 1, which leaves bit 4 clear, so no channel is needed and no question
    // appears.
    tree[0x0458] = 1;
    tree[0x0428] = 1;
    v = beforeSendVerdict(tree, s, 2024);
    EXPECT_FALSE(v.question);
    QByteArray direct = image(32);
    v = beforeSendVerdict(direct, s, 2024);
    EXPECT_EQ(v.nothingCh, QStringList{"26chがありません"});
}

TEST(PreSend, answerLines)
{
    QByteArray img = image(0);
    for (int line = 7; line <= 12; ++line)
        img[0xA730 + line - 1] = 1;
    std::array<bool, 5> boards{};
    boards[1] = true;
    EXPECT_FALSE(answerLinesPresent(img, boards));
    boards[2] = true;
    EXPECT_TRUE(answerLinesPresent(img, boards));
}

TEST(PreSend, nothingChFileOnlyInDebugMode)
{
    testsupport::TempAppDir app;
    testsupport::MsgBoxResponder boxes;
    const QString path = app.file(QStringLiteral("Touroku.dat"));
    QByteArray img = image(3);
    img[0x0416] = 1;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(img);
    // Closing flushes the image to disk before the check reads the file by its path.
    f.close();
    SendDeviceState s = responding();
    // Message information is present this time, so channel 1 is the single missing recording and
    // the list has one entry.
    s.recorded[1] = false;
    const QString list = app.file(QStringLiteral("NothingCh.txt"));
    gfDebugMode = false;
    // Answer 6 lets the send go ahead and 7, used below, stops it. The file depends on the debug
    // flag, not on the answer alone.
    boxes.answer(6);
    EXPECT_TRUE(gfnfCheckBeforeSend(path, s));
    EXPECT_FALSE(QFile::exists(list));
    gfDebugMode = true;
    boxes.answer(7);
    EXPECT_FALSE(gfnfCheckBeforeSend(path, s));
    QFile out(list);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The text is not written as UTF-8, and the entry is followed by an extra CRLF.
    EXPECT_EQ(out.readAll(), QByteArray("1ch\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1\r\n\r\n"));
    gfDebugMode = false;
}

} // namespace
