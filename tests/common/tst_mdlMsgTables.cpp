/*
 * Checks the tables that turn an error, reply or request code into a message, and then the
 * routines that show it. The msgtables functions return a Shown with box kind, text, style and
 * button set, which check compares with a typed-out row; alarm texts come back through output
 * parameters and are compared directly. The two tests at the end go through the showing routines,
 * with plain boxes recorded, and cover the step from row to box and the answer that comes back.
 */
#include "common/mdlModelessMsg.h"
#include "common/mdlMsgTables.h"

#include "platform/MsgBox.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace mb = platform::msgbox;

using msgtables::Box;
using msgtables::Shown;

namespace {

// One call and what it must return. got is filled while a test's array is being built, so all
// calls in that array have run before its first check. what only names the row in a failure
// report.
struct Case {
    const char *what;
    Shown got;
    Box box;
    QString text;
    // A plain row carries the whole sum here, such as 52 for 48 + 4 in write message 3. A custom
    // row carries only the icon, 48 in write message 5, and its 4 goes to buttonSet.
    int style;      // plain style or custom icon
    int buttonSet;
};

void check(const Case &c)
{
    SCOPED_TRACE(c.what);
    EXPECT_EQ(int(c.got.box), int(c.box));
    // With no box to show, text, style and button set mean nothing and are not compared; the
    // values in such rows are fillers.
    if (c.box == Box::None)
        return;
    EXPECT_EQ(c.got.text, c.text);
    EXPECT_EQ(c.got.style, c.style);
    EXPECT_EQ(c.got.buttonSet, c.buttonSet);
}

const Box P = Box::Plain;
const Box C = Box::Custom;
const Box N = Box::None;

} // namespace

// Several codes can share one sentence, as 17, 19 and 20 do. Codes without a sentence of their
// own, such as 10060 and 0, get the general one with the number in decimal at its end.
TEST(MsgTables, LanErrors)
{
    using namespace msgtables;
    // Code 21 prints both strings: the first as the registered device number, the second as the
    // number of the device reached. Swapping the arguments would tell the user the opposite.
    const QString mismatch = QStringLiteral("装置番号が一致しません。\r\n登録されている装置番号と接続先の装置番号を合わせて下さい。\r\n\r\n"
                                            "登録されている装置番号：012\r\n接続先の装置番号：013");
    const Case cases[] = {
        {"17", lanError(17, "", ""), P, QStringLiteral("受信したデータが異常です。"), 48, 0},
        {"19", lanError(19, "", ""), P, QStringLiteral("受信したデータが異常です。"), 48, 0},
        {"20", lanError(20, "", ""), P, QStringLiteral("受信したデータが異常です。"), 48, 0},
        {"18", lanError(18, "", ""), P, QStringLiteral("接続できません。"), 48, 0},
        {"21", lanError(21, "012", "013"), P, mismatch, 48, 0},
        {"22", lanError(22, "", ""), P, QStringLiteral("現在接続できません。しばらくしてから再接続して下さい。"), 48, 0},
        {"23", lanError(23, "", ""), P, QStringLiteral("装置で致命的なエラーが発生しました。"), 48, 0},
        {"24", lanError(24, "", ""), P, QStringLiteral("送信したデータが異常です。"), 48, 0},
        {"25", lanError(25, "", ""), P, QStringLiteral("受信したデータが正しくありません。"), 48, 0},
        {"26", lanError(26, "", ""), P, QStringLiteral("受信したデータを保存できませんでした。"), 48, 0},
        {"10054", lanError(10054, "", ""), P, QStringLiteral("接続先から接続が切断されました。"), 48, 0},
        {"10049", lanError(10049, "", ""), P, QStringLiteral("無効なIPアドレスです。"), 48, 0},
        {"10061", lanError(10061, "", ""), P, QStringLiteral("接続が拒否されました。"), 48, 0},
        {"10060", lanError(10060, "", ""), P, QStringLiteral("接続中にエラーが発生しました。(10060)"), 48, 0},
        {"0", lanError(0, "", ""), P, QStringLiteral("接続中にエラーが発生しました。(0)"), 48, 0},
        // The remote routine knows only the shared rows: 21, 23 and 24 fall to the last row.
        {"remote 21", remoteLanError(21), P, QStringLiteral("接続中にエラーが発生しました。(21)"), 48, 0},
        {"remote 23", remoteLanError(23), P, QStringLiteral("接続中にエラーが発生しました。(23)"), 48, 0},
        {"remote 24", remoteLanError(24), P, QStringLiteral("接続中にエラーが発生しました。(24)"), 48, 0},
        {"remote 18", remoteLanError(18), P, QStringLiteral("接続できません。"), 48, 0},
        {"remote 17", remoteLanError(17), P, QStringLiteral("受信したデータが異常です。"), 48, 0},
        {"remote 22", remoteLanError(22), P, QStringLiteral("現在接続できません。しばらくしてから再接続して下さい。"), 48, 0},
        {"remote 26", remoteLanError(26), P, QStringLiteral("受信したデータを保存できませんでした。"), 48, 0},
        {"remote 10061", remoteLanError(10061), P, QStringLiteral("接続が拒否されました。"), 48, 0},
    };
    for (const Case &c : cases)
        check(c);
}

// The second argument splits reply F2 further: 0, 1 and 2 have their own texts, while 3 shows
// nothing, just like reply F0. The other rows pass 0. Replies without a text of their own print
// their code in upper-case hex with no leading zero, so 0x0A ends in (A) and 0xF1 in (F1).
TEST(MsgTables, DeviceReplies)
{
    using namespace msgtables;
    const Case cases[] = {
        {"F0", ivrReply(0xF0, 0), N, {}, 0, 0},
        {"F2/0", ivrReply(0xF2, 0), C, QStringLiteral("装置が操作中です。"), 48, 0},
        {"F2/1", ivrReply(0xF2, 1), C, QStringLiteral("装置が集計処理中です。"), 48, 0},
        {"F2/2", ivrReply(0xF2, 2), C, QStringLiteral("装置がリモート動作中です。"), 48, 0},
        {"F2/3", ivrReply(0xF2, 3), N, {}, 0, 0},
        {"F3", ivrReply(0xF3, 0), C, QStringLiteral("未録音のメッセージがあります。"), 48, 0},
        {"F4", ivrReply(0xF4, 0), C, QStringLiteral("装置内に登録データがありません。"), 48, 0},
        {"F5", ivrReply(0xF5, 0), C, QStringLiteral("装置の時刻が登録されていません。"), 48, 0},
        {"F6", ivrReply(0xF6, 0), C, QStringLiteral("年間タイマーが有効期間外です。"), 48, 0},
        {"F7", ivrReply(0xF7, 0), C, QStringLiteral("装置内に集計データはありません。"), 48, 0},
        {"F8", ivrReply(0xF8, 0), C, QStringLiteral("現在接続できません。しばらくしてから再接続して下さい。"), 48, 0},
        {"F9", ivrReply(0xF9, 0), C, QStringLiteral("動作モードが未登録のため変更できません。"), 48, 0},
        {"FA", ivrReply(0xFA, 0), C, QStringLiteral("登録データを書き込みできません。"), 48, 0},
        {"FB", ivrReply(0xFB, 0), C, QStringLiteral("現在応答セット中です。\r\nタイマーモードを変更できません。"), 48, 0},
        {"FC", ivrReply(0xFC, 0), C, QStringLiteral("登録データのバージョンが違います。書き込みできません。"), 48, 0},
        {"FD", ivrReply(0xFD, 0), C, QStringLiteral("装置で致命的なエラーが発生しました"), 48, 0},
        {"FE", ivrReply(0xFE, 0), C, QStringLiteral("送信したデータが異常です"), 48, 0},
        {"FF", ivrReply(0xFF, 0), C, QStringLiteral("装置がアラーム中です。装置の状態を確認して下さい。"), 48, 0},
        {"10", ivrReply(0x10, 0), C, QStringLiteral("登録データのバージョンが違います。"), 48, 0},
        {"F1", ivrReply(0xF1, 0), C, QStringLiteral("その他のエラーです。(F1)"), 48, 0},
        {"0A", ivrReply(0x0A, 0), C, QStringLiteral("その他のエラーです。(A)"), 48, 0},
    };
    for (const Case &c : cases)
        check(c);
}

// Neighbouring codes can differ: 153 shows nothing although 152 and 155 have a text, and 1001 and
// 1005 are silent between codes that speak. -1 has a text, while 0 shows nothing. Some texts are
// shared, 107 with 114 and 303 with 305, and 150 to 152 and 155 to 157 differ only in the number
// at the end.
TEST(MsgTables, CardErrors)
{
    using namespace msgtables;
    struct Row {
        int code;
        const char *text; // nullptr: nothing shown
    };
    const Row rows[] = {
        {100, "ZKA-100からの応答がありません。"},
        {101, "カードが挿入されていません。"},
        {102, "RUD-9286用のカードではありません。"},
        {103, "カードが壊れています。"},
        {104, "カードが識別できません。"},
        {105, "書き込み中にエラーが発生しました。"},
        {106, "読み込み中にエラーが発生しました。"},
        {107, "容量に空きがないため、書き込むことができません。"},
        {114, "容量に空きがないため、書き込むことができません。"},
        {108, "カードの初期化に失敗しました。"},
        {109, "カード内データの消去に失敗しました。"},
        {110, "SUM値が間違っています。データの内容に不正があります。"},
        {111, "未フォーマットのカードです。このカードは使用できません。"},
        {112, "ZKA-100が認識できませんでした。"},
        {113, "容量に空きがないため、消去することができません。"},
        {115, "要求されたデータは見つかりませんでした。"},
        {116, "バージョンが不正です。"},
        {150, "カードでエラーが発生しました。(150)"},
        {151, "カードでエラーが発生しました。(151)"},
        {152, "カードでエラーが発生しました。(152)"},
        {155, "カードでエラーが発生しました。(155)"},
        {156, "カードでエラーが発生しました。(156)"},
        {157, "カードでエラーが発生しました。(157)"},
        {153, nullptr},
        {200, "ファイル名が指定されていません。(200)"},
        {201, "不正なチャンネル番号が指定されました。"},
        {202, "不正なブロック名が指定されました。"},
        {203, "不正なカード種類が指定されました。"},
        {204, "不正な登録データが指定されました。"},
        {205, "ポインタの指定が不正です。"},
        {300, "ファイルを開くことができませんでした。"},
        {301, "ファイルが存在しません。"},
        {302, "ファイルを読み込むことができませんでした。"},
        {303, "ファイルを書き込むことができませんでした。"},
        {305, "ファイルを書き込むことができませんでした。"},
        {304, "指定されたファイルの拡張子が不正です。"},
        {306, "ファイル形式が認識できませんでした。"},
        {307, "ファイルを閉じることができませんでした。"},
        {400, "指定されたメッセージは存在しません。"},
        {500, "指定されたブロックは存在しません。"},
        {1000, "不明なエラーです。"},
        {1001, nullptr},
        {1002, "カード内に集計データがありません。"},
        {1003, "カード内に登録データがありません。"},
        {1004, "録音時間が８分１２秒以上の音声ファイルは、カードに書き込むことができません。"},
        {1005, nullptr},
        {1006, "このカードはIVR-9286のメッセージ用カードです。登録・集計用のカードを挿入して下さい。"},
        {1007, "このカードはIVR-9286の登録・集計用カードです。メッセージ用のカードを挿入して下さい。"},
        {-1, "不明な種類のカードです。"},
        {0, nullptr},
    };
    for (const Row &r : rows)
        check(Case{"card", cardError(r.code), r.text ? P : N, QString::fromUtf8(r.text), 48, 0});
}

// The list fills the gaps in a text. For 8 to 11 item 0 is the program name and the next ones are
// versions; for 13 to 20 item 1 is the line number in the file. One question can use different
// boxes: 3 and 4 ask about overwriting in a plain box with style 52, 5 and 6 in the custom box
// with icon 48 and button set 4.
TEST(MsgTables, WriteMessages)
{
    using namespace msgtables;
    // Message 8 uses the name twice and the first version once and leaves 101 out; 9 and 10 print
    // both versions, and 11 takes only the name.
    const QStringList items = {QStringLiteral("メイン"), QStringLiteral("100"), QStringLiteral("101")};
    // Number 21, past the last text, gives a plain row with empty text and style 0, not Box::None.
    const Case cases[] = {
        {"0", writeMessage(0, {}), C, QStringLiteral("装置表示名が入力されていません。"), 48, 0},
        {"1", writeMessage(1, {}), P, QStringLiteral("登録データの書き込みが完了しました。"), 0, 0},
        {"2", writeMessage(2, {}), P, QStringLiteral("カードの初期化が完了しました。"), 0, 0},
        {"3", writeMessage(3, {}), P, QStringLiteral("上書きしますか？"), 52, 0},
        {"4", writeMessage(4, {}), P, QStringLiteral("上書きしますか？"), 52, 0},
        {"5", writeMessage(5, {}), C, QStringLiteral("上書きしますか？"), 48, 4},
        {"6", writeMessage(6, {}), C, QStringLiteral("上書きしますか？"), 48, 4},
        {"7", writeMessage(7, {}), P, QStringLiteral("プログラムデータの書き込みが完了しました。"), 0, 0},
        {"8", writeMessage(8, items), P, QStringLiteral("メインプログラムを書き込みますか？\r\nメインプログラムバージョン：100"), 52, 0},
        {"9", writeMessage(9, items), P, QStringLiteral("メインプログラムを上書きしますか？\r\n100 → 101"), 52, 0},
        {"10", writeMessage(10, items), C, QStringLiteral("メインプログラムを更新しますか？\r\n100 → 101"), 48, 4},
        {"11", writeMessage(11, items), C, QStringLiteral("メインプログラムではありません。"), 48, 0},
        {"12", writeMessage(12, {}), C, QStringLiteral("システムの時刻が異常です。"), 48, 0},
        {"13", writeMessage(13, {QStringLiteral("メイン"), QStringLiteral("27")}), C,
         QStringLiteral("メインプログラムのファイルが壊れています。\r\n27行目のチェックサムが一致しません。"), 48, 0},
        {"14", writeMessage(14, {QStringLiteral("メイン"), QStringLiteral("27")}), C,
         QStringLiteral("メインプログラムのファイルが壊れています。\r\n27行目のレコードが途中で切れています。"), 48, 0},
        {"15", writeMessage(15, {QStringLiteral("メイン"), QStringLiteral("27")}), C,
         QStringLiteral("メインプログラムのファイルが壊れています。\r\n27行目に16進数でない文字があります。"), 48, 0},
        {"16", writeMessage(16, {QStringLiteral("メイン"), QStringLiteral("130")}), C,
         QStringLiteral("メインプログラムのファイルが壊れています。\r\n130行目にNUL文字があります。"), 48, 0},
        {"17", writeMessage(17, {QStringLiteral("メイン"), QStringLiteral("3")}), C,
         QStringLiteral("メインプログラムのファイルが壊れています。\r\n3行目のレコードのバイト数が4未満です。"), 48, 0},
        {"18", writeMessage(18, {QStringLiteral("メイン"), QStringLiteral("3")}), C,
         QStringLiteral("メインプログラムのファイルが壊れています。\r\n3行目にレコードが2つ以上あります。"), 48, 0},
        {"19", writeMessage(19, {QStringLiteral("メイン"), QStringLiteral("3")}), C,
         QStringLiteral("メインプログラムのファイルが壊れています。\r\n3行目のレコードの種類が不正です。"), 48, 0},
        {"20", writeMessage(20, {QStringLiteral("メイン"), QStringLiteral("4")}), C,
         QStringLiteral("メインプログラムのファイルが壊れています。\r\n4行目のレコード数が一致しません。"), 48, 0},
        {"21", writeMessage(21, {}), P, QString(), 0, 0},
        // Items that look like placeholders are inserted as they are.
        {"8 braces", writeMessage(8, {QStringLiteral("{1}"), QStringLiteral("x")}), P,
         QStringLiteral("{1}プログラムを書き込みますか？\r\n{1}プログラムバージョン：x"), 52, 0},
    };
    for (const Case &c : cases)
        check(c);
}

// The second argument is the number of the destination. A number from 1 to 3 puts a prefix before
// the text, as 第２転送先の in 8/2; 0 leaves it out, and so does 4 in 8/4. The joining words depend on
// the message: 16/1 starts with 第１転送先に、 instead.
TEST(MsgTables, DestinationInput)
{
    using namespace msgtables;
    // 0 to 5 ask before something is overwritten, deleted or edited, and their 308 preselects No.
    // From 6 on the style is 48, a notice; 19, past the last text, keeps 48 with an empty text.
    const Case cases[] = {
        {"0", transInput(0, 0), P, QStringLiteral("上書きしますか？"), 308, 0},
        {"1", transInput(1, 0), P, QStringLiteral("削除しますか？"), 308, 0},
        {"2", transInput(2, 0), P, QStringLiteral("この登録は転送先に指定されています。\r\nそれらの登録も全て削除しますか？"), 308, 0},
        {"3", transInput(3, 0), P, QStringLiteral("この登録は転送先に指定されています。\r\nそれらの登録も全て編集しますか？"), 308, 0},
        {"4", transInput(4, 0), P, QStringLiteral("現在表示中の選択1～9を全て削除しますか？"), 308, 0},
        {"5", transInput(5, 0), P, QStringLiteral("このパターンを削除しますか？"), 308, 0},
        {"6", transInput(6, 0), P, QStringLiteral("選択番号が入力されていません。"), 48, 0},
        {"7/1", transInput(7, 1), P, QStringLiteral("第１転送先が入力されていません。"), 48, 0},
        {"7/0", transInput(7, 0), P, QStringLiteral("が入力されていません。"), 48, 0},
        {"8/2", transInput(8, 2), P, QStringLiteral("第２転送先の電話番号が入力されていません。"), 48, 0},
        {"8/0", transInput(8, 0), P, QStringLiteral("電話番号が入力されていません。"), 48, 0},
        {"8/4", transInput(8, 4), P, QStringLiteral("電話番号が入力されていません。"), 48, 0},
        {"9", transInput(9, 0), P, QStringLiteral("選択番号の桁数が違います。"), 48, 0},
        {"10/3", transInput(10, 3), P, QStringLiteral("第３転送先の電話番号の桁数が違います。"), 48, 0},
        {"10/0", transInput(10, 0), P, QStringLiteral("電話番号の桁数が違います。"), 48, 0},
        {"11", transInput(11, 0), P, QStringLiteral("ボイスワープ転送先には５桁以上の電話番号を入力して下さい。"), 48, 0},
        {"12", transInput(12, 0), P, QStringLiteral("選択番号が重複しています。"), 48, 0},
        {"13", transInput(13, 0), P, QStringLiteral("同じ転送先を２つ以上登録することはできません。"), 48, 0},
        {"14", transInput(14, 0), P, QStringLiteral("同じ電話番号のボイスワープ転送先を登録することはできません。"), 48, 0},
        {"15", transInput(15, 0), P, QStringLiteral("既に同じ内容の登録があります。"), 48, 0},
        {"16/1", transInput(16, 1), P, QStringLiteral("第１転送先に、使用できない転送種別が入力されています。"), 48, 0},
        {"16/0", transInput(16, 0), P, QStringLiteral("使用できない転送種別が入力されています。"), 48, 0},
        {"17", transInput(17, 0), P,
         QStringLiteral("転送先名に以下の全角・半角文字は使用できません。\r\n"
                        ":(コロン), \\(円記号, ?(疑問符), /(スラッシュ), *(アスタリスク), [](角カッコ)\r\n"
                        "転送先名の先頭か末尾に '(シングルコーテーション)"),
         48, 0},
        {"18", transInput(18, 0), P, QStringLiteral("呼出設定の呼出動作が「呼出しない」のときは、転送種別「一般/ND」以外の登録はできません。"), 48, 0},
        {"19", transInput(19, 0), P, QString(), 48, 0},
    };
    for (const Case &c : cases)
        check(c);
}

// The limits in these texts belong together: device numbers run from 000 to 999 and may not
// repeat, which leaves 999 - 0 + 1 = 1000 devices, the maximum named in message 10. A missing
// value and a wrong one have separate messages, 2 and 7 for the device number, 3 and 8 for the IP
// address.
TEST(MsgTables, DeviceListInput)
{
    using namespace msgtables;
    const Case cases[] = {
        {"0", ivrListInput(0), P, QStringLiteral("登録内容を削除しますか？"), 308, 0},
        {"1", ivrListInput(1), P, QStringLiteral("上書きしますか？"), 308, 0},
        {"2", ivrListInput(2), P, QStringLiteral("装置番号が入力されていません。000～999の装置番号を入力して下さい。"), 48, 0},
        {"3", ivrListInput(3), P, QStringLiteral("IPアドレスが入力されていません。"), 48, 0},
        {"4", ivrListInput(4), P, QStringLiteral("ポート番号が入力されていません。"), 48, 0},
        {"5", ivrListInput(5), P, QStringLiteral("装置番号が重複しています。"), 48, 0},
        {"6", ivrListInput(6), P, QStringLiteral("IPアドレスが重複しています。"), 48, 0},
        {"7", ivrListInput(7), P, QStringLiteral("装置番号が正しくありません。000～999の装置番号を入力して下さい。"), 48, 0},
        {"8", ivrListInput(8), P, QStringLiteral("IPアドレスが正しくありません。"), 48, 0},
        {"9", ivrListInput(9), P, QStringLiteral("ポート番号には0～65535の数字を入力して下さい。"), 48, 0},
        {"10", ivrListInput(10), P, QStringLiteral("登録できる装置の最大数は1000です。これ以上登録できません。"), 48, 0},
        {"11", ivrListInput(11), P, QString(), 48, 0},
    };
    for (const Case &c : cases)
        check(c);
}

// cardMessage takes the kind of message, a channel number, a name and a file name. Kind 3 uses
// them all, kind 4 leaves the file name out. The channel is printed without leading zeros, 12 as
// 12ch, even though the file is called ch012.wav.
TEST(MsgTables, MessageCardAndMonitor)
{
    using namespace msgtables;
    // The two functions treat a number without a text differently: cardMessage gives an empty
    // plain row for 2 and 8, while monitorMessage(8) gives Box::None.
    const Case cases[] = {
        {"card 0", cardMessage(0, 0, {}, {}), P,
         QStringLiteral("選択されているフォルダ内のファイル　'ch***.wav'　を\r\nカードに書き込みます。( '***' はch番号です)\r\nよろしいですか？"), 52, 0},
        {"card 1", cardMessage(1, 0, {}, {}), P,
         QStringLiteral("カード内の全メッセージを\r\n選択されているフォルダ内に　'ch***.wav'　というファイル名で読み込みます。( '***' はch番号です)\r\nよろしいですか？"),
         52, 0},
        {"card 2", cardMessage(2, 0, {}, {}), P, QString(), 0, 0},
        {"card 3", cardMessage(3, 12, QStringLiteral("挨拶"), QStringLiteral("ch012.wav")), P,
         QStringLiteral("12ch '挨拶' に 'ch012.wav' を書き込みますか？"), 52, 0},
        {"card 4", cardMessage(4, 7, QStringLiteral("案内"), {}), P, QStringLiteral("7ch '案内'を消去しますか？"), 52, 0},
        {"card 5", cardMessage(5, 0, {}, {}), P, QStringLiteral("全てのメッセージを消去しますか？"), 52, 0},
        {"card 6", cardMessage(6, 0, {}, {}), P, QStringLiteral("存在しないフォルダが指定されています。"), 48, 0},
        {"card 7", cardMessage(7, 0, {}, {}), P, QStringLiteral("存在しないファイルです。"), 48, 0},
        {"card 8", cardMessage(8, 0, {}, {}), P, QString(), 0, 0},
        {"mon 0", monitorMessage(0), C, QStringLiteral("全ての件数をクリアしますか？"), 48, 4},
        {"mon 1", monitorMessage(1), C, QStringLiteral("タイマーセットしますか？"), 48, 4},
        {"mon 2", monitorMessage(2), C, QStringLiteral("タイマー解除しますか？"), 48, 4},
        {"mon 3", monitorMessage(3), C, QStringLiteral("応答セットしますか？"), 48, 4},
        {"mon 4", monitorMessage(4), C, QStringLiteral("応答解除しますか？"), 48, 4},
        {"mon 5", monitorMessage(5), C, QStringLiteral("表示名をすべて初期値にしますか？"), 48, 4},
        {"mon 6", monitorMessage(6), C, QStringLiteral("クリア日時をセットしました。"), 0, 0},
        {"mon 7", monitorMessage(7), C, QStringLiteral("クリア日時を解除しました。"), 0, 0},
        {"mon 8", monitorMessage(8), N, {}, 0, 0},
    };
    for (const Case &c : cases)
        check(c);
}

// Alarm bits are numbered from 1 to 32. 1 to 16 share one text and level 1; 17 to 32 name a
// condition and have level 2.
TEST(MsgTables, AlarmTexts)
{
    const QString system = QStringLiteral("システムエラーが発生しました。");
    // Bits 18 and 19 have the same text. QHash::value gives an empty string for a missing key, so
    // a bit left out here fails the comparison as soon as the routine fills in a text.
    const QHash<int, QString> conditions = {
        {17, QStringLiteral("時刻の登録がありません。")},
        {18, QStringLiteral("装置内温度に異常が発生しました。")},
        {19, QStringLiteral("装置内温度に異常が発生しました。")},
        {20, QStringLiteral("年間タイマーの登録が有効期間外です。")},
        {21, QStringLiteral("ファンが停止しました。")},
        {22, QStringLiteral("集計データが一杯になりました。")},
        {23, QStringLiteral("集計データが間もなく一杯になります。")},
        {24, QStringLiteral("応答動作できません。登録とメッセージの録音を確認して下さい。")},
        {25, QStringLiteral("登録・集計用カードが異常です。")},
        {26, QStringLiteral("メッセージ用カードが異常です。")},
        {27, QStringLiteral("メッセージ用カードがありません。")},
        {28, QStringLiteral("R/Pプログラムがありません。")},
        {29, QStringLiteral("Lineプログラムがありません。")},
        {30, QStringLiteral("バージョンが一致しません。(Main CPU、Line CPU、登録データ)")},
        {31, QStringLiteral("登録データがありません。")},
        {32, QStringLiteral("動作できる回線がありません。")},
    };
    for (int bit = 1; bit <= 32; ++bit) {
        QString text;
        int level = 0;
        gsbGetAlarmText(bit, text, level);
        EXPECT_EQ(text, bit <= 16 ? system : conditions.value(bit)) << bit;
        EXPECT_EQ(level, bit <= 16 ? 1 : 2) << bit;
    }
    // Just outside the range on both sides, and a negative number. The routine must leave both
    // outputs as they were, so a caller has to set them beforehand; keep and 9 belong to no valid
    // bit.
    for (int bit : {0, 33, -1}) {
        QString text = QStringLiteral("keep");
        int level = 9;
        gsbGetAlarmText(bit, text, level);
        EXPECT_EQ(text, QStringLiteral("keep"));
        EXPECT_EQ(level, 9);
    }
}

// The routines show their row in the box the table names, and show nothing where it says so.
TEST(MsgTables, RoutinesShowInTheNamedBox)
{
    testsupport::MsgBoxResponder plainBoxes;
    QVector<common::ModelessMsgRequest> customBoxes;
    // Each request for the custom box is recorded and answered with 7, so a 7 returned from a
    // custom row below comes from here.
    common::setModelessMsgHandler([&](const common::ModelessMsgRequest &r) {
        customBoxes << r;
        return 7;
    });

    gsbMsgLANError(21, QStringLiteral("012"), QStringLiteral("013"));
    ASSERT_EQ(plainBoxes.asked().size(), 1);
    EXPECT_EQ(plainBoxes.asked().at(0).style, 48);
    EXPECT_EQ(plainBoxes.asked().at(0).caption, QStringLiteral("RUD-9286データ入力ソフト"));
    EXPECT_TRUE(plainBoxes.asked().at(0).text.endsWith(QStringLiteral("登録されている装置番号：012\r\n接続先の装置番号：013")));

    // Four calls that show nothing. Afterwards the counts still stand at one plain box, from the
    // LAN error, and no custom one; a monitor message without a box returns 0.
    gsbMsgIVRReply(0xF0, 0);
    gsbMsgIVRReply(0xF2, 3);
    gsbMsgCardError(1001);
    EXPECT_EQ(gfniMsgMonitor(8), 0);
    EXPECT_EQ(plainBoxes.asked().size(), 1);
    EXPECT_TRUE(customBoxes.isEmpty());

    // This request is compared field by field: the row's text becomes the prompt, its style the
    // icon and its button set the buttonStyle, while the title is the program's.
    gsbMsgIVRReply(0xF1, 0);
    ASSERT_EQ(customBoxes.size(), 1);
    EXPECT_EQ(customBoxes.at(0).prompt, QStringLiteral("その他のエラーです。(F1)"));
    EXPECT_EQ(customBoxes.at(0).title, QStringLiteral("RUD-9286データ入力ソフト"));
    EXPECT_EQ(customBoxes.at(0).icon, 48);
    EXPECT_EQ(customBoxes.at(0).buttonStyle, 0);
    EXPECT_FALSE(customBoxes.at(0).playAlarm);
    EXPECT_FALSE(customBoxes.at(0).nothingCh.has_value());

    EXPECT_EQ(gfniMsgMonitor(2), 7);    // the custom box's answer
    EXPECT_EQ(gfniMsgMonitor(6), 0);    // notices return 0 whatever was pressed
    EXPECT_EQ(gfnvMsgWrite(10, {QStringLiteral("Line"), QStringLiteral("1"), QStringLiteral("2")}), 7);

    // The plain answer is changed between the calls, 6 and then 7, to show that the user's choice
    // is passed on and not a fixed value.
    plainBoxes.answer(6);
    EXPECT_EQ(gfniMsgTrans(1, 0), 6);
    plainBoxes.answer(7);
    EXPECT_EQ(gfniMsgIVRList(0), 7);
    EXPECT_EQ(plainBoxes.asked().last().style, 308);
    plainBoxes.answer(6);
    EXPECT_EQ(gfniMsgCardMessage(5), 6);

    // The flag picks the box and not the text: true uses the plain box with style 48, false the
    // custom one with icon 48 and buttonStyle 0.
    gsbMsgDataVersion(true);
    EXPECT_EQ(plainBoxes.asked().last().text, QStringLiteral("登録データのバージョンが違います。"));
    EXPECT_EQ(plainBoxes.asked().last().style, 48);
    const int customBefore = int(customBoxes.size());
    gsbMsgDataVersion(false);
    ASSERT_EQ(customBoxes.size(), customBefore + 1);
    EXPECT_EQ(customBoxes.last().prompt, QStringLiteral("登録データのバージョンが違います。"));
    EXPECT_EQ(customBoxes.last().icon, 48);
    EXPECT_EQ(customBoxes.last().buttonStyle, 0);

    gfniMsgAutoSetIVRList();
    EXPECT_EQ(plainBoxes.asked().last().text, QStringLiteral("自動集計セット中は装置情報を変更できません。"));
    EXPECT_EQ(plainBoxes.asked().last().style, 48);

    // Printer errors show numbered message 201; anything else nothing.
    const int before = int(plainBoxes.asked().size());
    for (int n : {57, 68, 380, 482, 483, 484})
        gsbMsgFileError(n);
    // 53 has no printer message. The count is checked after this call, so one more box would make
    // it before + 7 and fail.
    gsbMsgFileError(53);
    ASSERT_EQ(plainBoxes.asked().size(), before + 6);
    EXPECT_EQ(plainBoxes.asked().last().text, QStringLiteral("プリンタ出力中にエラーが発生しました。\r印刷を中止します。"));

    // An empty handler takes the lambda out again. It refers to customBoxes, which ends with this
    // test, and the next test needs to run with no handler set.
    common::setModelessMsgHandler({});
}

// Without the screen layer the program's own box falls back to a plain box of the same kind.
TEST(MsgTables, CustomBoxStandIn)
{
    testsupport::MsgBoxResponder plainBoxes;
    QString prompt = QStringLiteral("タイマーセットしますか？");
    // Passed in empty and filled with the program title by the call, so the caller sees the
    // caption that was used.
    QString caption;
    EXPECT_EQ(gfniModelessMsg(prompt, caption, mb::Exclamation, MODELESS_YES_NO, false), 7); // No has the focus
    EXPECT_EQ(caption, QStringLiteral("RUD-9286データ入力ソフト"));
    ASSERT_EQ(plainBoxes.asked().size(), 1);
    // 48 is the icon, 4 the Yes/No buttons, and 256 makes the second button the default. The sum
    // is 308, whose default answer is the 7 returned above.
    EXPECT_EQ(plainBoxes.asked().at(0).style, 48 + 4 + 256);
}
