// The message-box responder of the tests: a scripted answer must be one of the box's buttons, and a
// question that changes data must be shown in the style it is asked with.
#include "platform/MsgBox.h"
#include "support/BoxStyles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace mb = platform::msgbox;

namespace {

// Catches what the responder reports instead of failing this test.
struct CaughtFailures {
    // Reports in the order they arrived; a test empties the list itself between steps.
    QStringList messages;
    CaughtFailures()
    {
        // The reporter holds a pointer to this object, so it must be replaced before the object
        // goes away, which the destructor does.
        testsupport::setTestFailureReporter([this](const QString &m) { messages << m; });
    }
    ~CaughtFailures()
    {
        // Sets a reporter that fails the running test rather than putting back the earlier one, so
        // in a nested pair the end of the inner object would also stop the outer one from
        // catching.
        testsupport::setTestFailureReporter([](const QString &m) { ADD_FAILURE() << m.toStdString(); });
    }
};

} // namespace

TEST(BoxStyle, readsButtonsIconAndDefault)
{
    // 308 is 4 | 48 | 256: Yes/No, the exclamation icon, the second button as default. 52 is the
    // same without 256, so its default moves back to Yes.
    EXPECT_EQ(testsupport::boxButtons(308), (QVector<int>{mb::IdYes, mb::IdNo}));
    EXPECT_EQ(testsupport::boxDefault(308), mb::IdNo);
    EXPECT_EQ(testsupport::boxDefault(52), mb::IdYes);
    EXPECT_EQ(testsupport::boxIcon(308), int(mb::Exclamation));
    EXPECT_EQ(testsupport::boxButtons(49), (QVector<int>{mb::IdOk, mb::IdCancel}));
    EXPECT_EQ(testsupport::boxButtons(16), QVector<int>{mb::IdOk});
    EXPECT_EQ(testsupport::boxIcon(16), int(mb::Critical));
    EXPECT_EQ(testsupport::boxDefault(3 | 512), mb::IdCancel);
    EXPECT_EQ(testsupport::boxButtons(2), (QVector<int>{mb::IdAbort, mb::IdRetry, mb::IdIgnore}));
    EXPECT_EQ(testsupport::boxButtons(5), (QVector<int>{mb::IdRetry, mb::IdCancel}));
}

TEST(BoxResponder, refusesAnAnswerTheBoxDoesNotOffer)
{
    // Declared before the responder and so destroyed after it: whatever is reported during the
    // responder's whole life lands here.
    CaughtFailures caught;
    testsupport::MsgBoxResponder boxes;
    boxes.answer(mb::IdYes);
    const int a = mb::show(QStringLiteral("登録データの書き込みが完了しました。"), mb::OkOnly, QStringLiteral("t"));
    // The refused Yes is not handed to the caller, who gets the box's own default instead.
    EXPECT_EQ(a, mb::IdOk);
    ASSERT_EQ(caught.messages.size(), 1);
    const QString m = caught.messages.first();
    EXPECT_TRUE(m.contains(QStringLiteral("登録データの書き込みが完了しました。"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("(OK, no icon, default OK)"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("answer Yes"))) << m.toStdString();

    // Offered answers and the default of an unscripted box pass.
    caught.messages.clear();
    // One answer serves one box: the first box below takes it, the second is unscripted and
    // returns its third button, which is also Cancel.
    boxes.answer(mb::IdCancel);
    EXPECT_EQ(mb::show(QStringLiteral("x"), mb::OkCancel, QStringLiteral("t")), mb::IdCancel);
    EXPECT_EQ(mb::show(QStringLiteral("x"), mb::YesNoCancel | mb::DefaultButton3, QStringLiteral("t")), mb::IdCancel);
    EXPECT_TRUE(caught.messages.isEmpty());
}

TEST(BoxResponder, checksTheStyleOfAQuestion)
{
    struct Case {
        const char *text;
        int style;
        // True when the style must pass without any report.
        bool right;
    };
    // 51 is 3 | 48, Yes/No/Cancel, so 52 fails for the save question because it offers no Cancel.
    const Case cases[] = {
        {"回線5の設定を全回線にコピーしますか？", 308, true},
        {"回線5の設定を全回線にコピーしますか？", 52, false}, // No no longer preset
        {"上書きしますか？", 52, true},
        {"上書きしますか？", 308, true},
        {"上書きしますか？", 49, false}, // OK/Cancel could never overwrite
        {"ツリーパターン3を削除しますか？", 308, true},
        {"ツリーパターン3を削除しますか？", 52, false},
        {"平日を削除しますか？", 52, true},
        {"平日を削除しますか？", 308, false},
        {"祝日の使用を停止すると、祝日は曜日スケジュールで動作します。\r\n祝日の使用を停止しますか？", 308, true},
        {"祝日の使用を停止すると、祝日は曜日スケジュールで動作します。\n祝日の使用を停止しますか？", 52, false},
        {"登録内容が変更されています。保存しますか？", 51, true},
        {"登録内容が変更されています。保存しますか？", 52, false},
        {"電話番号の桁数が違います。", 48, true}, // no question: any style
    };
    for (const Case &c : cases) {
        CaughtFailures caught;
        testsupport::MsgBoxResponder boxes;
        // No answer is scripted, so the default button is taken and a report can only concern the
        // style.
        mb::show(QString::fromUtf8(c.text), c.style, QStringLiteral("t"));
        EXPECT_EQ(caught.messages.isEmpty(), c.right) << c.text << " " << c.style << " " << caught.messages.join(QLatin1Char(' ')).toStdString();
    }
}
