/*
 * Checks the numbered message boxes and the free-text one by recording what they ask for.
 * gfniMsgBox turns a number into text, style and caption, and these are compared with a table
 * typed out here, so a change of wording must be made in both places. The last test installs its
 * own handler in place of the recorder, because it has to run an event loop while the box counts
 * as open.
 */
#include "common/Globals.h"
#include "common/mdlMessage.h"

#include "platform/Fatal.h"
#include "platform/MsgBox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace mb = platform::msgbox;

namespace {

// One expected message. The style is a sum of button set, icon and preselected button: 308 is 256
// + 48 + 4, 52 is 48 + 4, and 48 alone is a notice.
struct Numbered {
    int number;
    const char *text;
    int style;
};

// The shared numbered messages, as the editors rely on them.
const Numbered kNumbered[] = {
    {2, "削除しますか？", 308},
    {4, "上書きしますか？", 52},
    {5, "同じ日付の登録があります。\r上書きしますか？", 52},
    {6, "カレンダーに割り付けられている特定日を全て削除しますか？", 308},
    {7, "スケジュール名が変更されています。\r登録しますか？", 52},
    {8, "登録値を全て初期値にしますか？", 308},
    {9, "登録がありません。\r印刷を続けますか？", 52},
    {11, "祝日を使用しますか？\r\n使用しないと、祝日は曜日スケジュールで動作します。", 52},
    {12, "祝日の使用を停止しますか？\r\n祝日の使用を停止すると、祝日は曜日スケジュールで動作します。", 308},
    {14, "祝日を既定値と置き換えますか？", 52},
    {15, "祝日の既定値を変更しますか？\r\nこの変更は新規に作成されるファイルに影響します。", 52},
    {101, "重複する登録です。", 48},
    {102, "終了時刻が不正です。", 48},
    {103, "コピー元とコピー先が同じです。", 48},
    {105, "同じ日付の登録があります。", 48},
    {106, "残り登録数がないので、登録できません。", 48},
    {107, "コピー元の登録がないのでコピーできません。", 48},
    {108, "メッセージが選択されていません。", 48},
    {109, "ファイルが選択されていません。", 48},
    {110, "メッセージの録音がありません。", 48},
    {111, "スケジュールの内容が１つもありません。", 48},
    {112, "年の指定が不正です。", 48},
    {113, "保存先を指定してください。", 48},
    {114, "フォルダ名が無効です。\rパスが存在するか確認してください。", 48},
    {115, "ファイル形式を認識できませんでした。", 48},
    {116, "コピー元の登録にエラーがあるのでコピーできません。", 48},
    {117, "削除できる登録がありません。", 48},
    {118, "空いている特定日スケジュールがありません。", 48},
    {119, "スケジュールデータがありません。", 48},
    {120, "特定日の登録はありません。", 48},
    {123, "選択した動作モードは未設定です。", 48},
    {125, "無条件転送には、ボイスワープの転送先を指定してください。", 48},
    {201, "プリンタ出力中にエラーが発生しました。\r印刷を中止します。", 48},
    {202, "このコンピュータで使用できるプリンタがありません。\r\n印刷するには、プリンタが必要です。", 48},
    {301, "祝日登録が既定値と異なります。\r\n祝日を変更するには、祝日スケジュールで「祝日の編集」を行ってください。", 48},
    // Asked for by the printer settings and the yearly schedule maker; wording of our own.
    {30, "開始年が終了年より後になっています。", 48},
    {104, "割り付けできるスケジュールがありません。", 48},
};

const QString kTitle = QStringLiteral("RUD-9286データ入力ソフト");

} // namespace

TEST(NumberedMessages, EveryNumberShowsItsTextAndStyle)
{
    testsupport::MsgBoxResponder boxes;
    for (const Numbered &m : kNumbered) {
        // Without this the recorder would still hold the earlier messages, and the size check
        // below would fail from the second row on.
        boxes.clear();
        const int expectedAnswer = platform::msgbox::defaultAnswer(m.style);
        // No answer is set, so the default of the style comes back, such as 7 for 308. The second
        // argument must leave no trace in the text.
        EXPECT_EQ(gfniMsgBox(m.number, QStringLiteral("ignored")), expectedAnswer) << m.number;
        ASSERT_EQ(boxes.asked().size(), 1) << m.number;
        EXPECT_EQ(boxes.asked().at(0).text, QString::fromUtf8(m.text)) << m.number;
        EXPECT_EQ(boxes.asked().at(0).style, m.style) << m.number;
        EXPECT_EQ(boxes.asked().at(0).caption, kTitle) << m.number;
    }
    // 2 preselects No, 4 Yes.
    EXPECT_EQ(platform::msgbox::defaultAnswer(308), 7);
    EXPECT_EQ(platform::msgbox::defaultAnswer(52), 6);
}

TEST(NumberedMessages, Message1000NamesTheCurrentRunTimeError)
{
    testsupport::MsgBoxResponder boxes;
    // Message 1000 builds its text from the raised error: 53 and this description come back as its
    // second and third lines.
    raiseErr(53, QStringLiteral("ファイルが見つかりません。"));
    gfniMsgBox(1000);
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_EQ(boxes.asked().at(0).text, QStringLiteral("エラー！\r\nNo.53\r\nファイルが見つかりません。"));
    EXPECT_EQ(boxes.asked().at(0).style, 16);
    clearErr();
}

TEST(NumberedMessages, UnknownNumberEndsThroughTheFatalReport)
{
    // Numbers outside the table, many of them right beside a used one, such as 3 between 2 and 4,
    // or 999 and 1001 around 1000.
    for (int n : {-1, 0, 1, 3, 10, 13, 16, 50, 100, 121, 122, 124, 126, 200, 203, 300, 302, 999, 1001}) {
        testsupport::MsgBoxResponder boxes;
        testsupport::FatalCatcher fatal;
        EXPECT_THROW(gfniMsgBox(n), platform::FatalExitCalled) << n;
        // The box is recorded although the call throws, so the report is shown before the exit.
        ASSERT_EQ(boxes.asked().size(), 1) << n;
        EXPECT_EQ(boxes.asked().at(0).text, QStringLiteral("内部エラーが発生しました。"));
        EXPECT_EQ(boxes.asked().at(0).style, 48);
    }
}

TEST(ShowMsg, CaptionRuleAndAnswer)
{
    testsupport::MsgBoxResponder boxes;
    boxes.answer(mb::IdOk);
    EXPECT_EQ(gfniShowMsg(QStringLiteral("a"), mb::Exclamation), mb::IdOk);
    // A given title replaces the program title, which the first call gets by leaving it out.
    EXPECT_EQ(gfniShowMsg(QStringLiteral("b"), mb::OkOnly, QStringLiteral("見出し"), QStringLiteral("help.chm")), 1);
    ASSERT_EQ(boxes.asked().size(), 2);
    EXPECT_EQ(boxes.asked().at(0).caption, kTitle);
    EXPECT_EQ(boxes.asked().at(0).style, 48);
    EXPECT_EQ(boxes.asked().at(1).caption, QStringLiteral("見出し"));
}

// A timer handler that runs while the box is open sees the flag; it is cleared afterwards.
TEST(ShowMsg, FlagIsSetWhileTheBoxIsOpen)
{
    int argc = 1;
    char name[] = "tst";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    bool seenInTimer = false;
    bool timerRan = false;
    const auto previous = platform::msgbox::handler();
    platform::msgbox::setHandler([&](const platform::msgbox::Request &) {
        QEventLoop loop; // the box's own message loop
        // The zero timer fires once the loop runs, that is, inside the box call; quitting the loop
        // lets the box return.
        QTimer::singleShot(0, [&] {
            timerRan = true;
            seenInTimer = gfMsgBoxShowing;
            loop.quit();
        });
        loop.exec();
        return 1;
    });
    EXPECT_FALSE(gfMsgBoxShowing);
    gfniMsgBox(101);
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(seenInTimer);
    EXPECT_FALSE(gfMsgBoxShowing);
    // The handler refers to locals of this test, so it must not stay installed.
    platform::msgbox::setHandler(previous);
}
