/*
 * Maps numeric codes from LAN, card, write, transfer, device list, alarm and monitor work to texts
 * and box styles, and shows them. In msgtables a lookup picks a Row from a static table, shownFrom
 * fills its placeholders, and the resulting Shown says which box to use without opening it. Global
 * functions such as gsbMsgLANError pass that Shown to show, which calls gfniShowMsg or
 * gfniModelessMsg and gives back the button. Codes are local to their table, so one number can
 * mean different things in two of them.
 */
#include "common/mdlMsgTables.h"

#include "common/mdlModelessMsg.h"
#include "common/mdlMessage.h"
#include "platform/MsgBox.h"

#include <QHash>

namespace mb = platform::msgbox;

namespace msgtables {

namespace {

// One row of a table. Texts may hold {0}, {1}, … filled by the routine from its arguments.
struct Row {
    Box box;
    // UTF-8 text in a string literal, which lives as long as the program, so a Row can be copied
    // without owning anything.
    const char *text;
    int style; // plain: box style; custom: icon
    // Read by show only for Box::Custom. It is a ModelessButtonStyle value: 0 is MODELESS_OK and 4
    // is MODELESS_YES_NO.
    int buttonSet;
};

using Table = QHash<int, Row>;

// These helpers are constexpr, so the fallback rows built with them at namespace level are
// constants that exist before any run-time initialisation.
constexpr Row plain48(const char *t) { return Row{Box::Plain, t, 48, 0}; }
constexpr Row plain(const char *t, int style) { return Row{Box::Plain, t, style, 0}; }
constexpr Row custom(const char *t, int icon, int buttons) { return Row{Box::Custom, t, icon, buttons}; }

// One pass, so a caller's text that looks like a placeholder is inserted as it is.
QString fill(const char *tmpl, const QStringList &args)
{
    const QString t = QString::fromUtf8(tmpl);
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        // A placeholder is exactly one digit between braces. In "{0}ch" the match at i = 0 appends
        // argument 0 and moves i to 2, and the loop step then goes on at "c". The test i + 2 <
        // size keeps both look-ahead reads inside the text; a brace that does not fit the pattern
        // is copied as an ordinary character.
        if (t.at(i) == QLatin1Char('{') && i + 2 < t.size() && t.at(i + 1).isDigit() && t.at(i + 2) == QLatin1Char('}')) {
            // value() gives an empty string for an index past the end, so a row may name an
            // argument the caller did not supply.
            out += args.value(t.at(i + 1).digitValue());
            i += 2;
        } else {
            out += t.at(i);
        }
    }
    return out;
}

// Copies box, style and button set unchanged and turns the text into a QString, so the result no
// longer refers to the table.
Shown shownFrom(const Row &r, const QStringList &args = {}) { return Shown{r.box, fill(r.text, args), r.style, r.buttonSet}; }

// LANErrorMessages; {0} registered device number, {1} connected device number, {2} the code.
const Table &lanTable()
{
    // Built on the first call and constant from then on, which lets rowOr hand out references into
    // it. A code listed twice would keep its last row.
    static const Table t = {
        {ERR_SUM, plain48("受信したデータが異常です。")},
        {ERR_LENGTH, plain48("受信したデータが異常です。")},
        {ERR_FILENO, plain48("受信したデータが異常です。")},
        {ERR_TIMEOUT, plain48("接続できません。")},
        {ERR_IVRNO, plain48("装置番号が一致しません。\r\n登録されている装置番号と接続先の装置番号を合わせて下さい。\r\n\r\n"
                            "登録されている装置番号：{0}\r\n接続先の装置番号：{1}")},
        {ERR_BUSY, plain48("現在接続できません。しばらくしてから再接続して下さい。")},
        {ERR_IVR_INTERNAL, plain48("装置で致命的なエラーが発生しました。")},
        {ERR_BAD_DATA, plain48("送信したデータが異常です。")},
        {ERR_RECEIVED_DATA, plain48("受信したデータが正しくありません。")},
        {ERR_FILE, plain48("受信したデータを保存できませんでした。")},
        {ERR_SOCKET_ADDRESS, plain48("無効なIPアドレスです。")},
        {ERR_SOCKET_RESET, plain48("接続先から接続が切断されました。")},
        {ERR_SOCKET_REFUSED, plain48("接続が拒否されました。")},
    };
    return t;
}
// Used for codes without a row, and by remoteLanError for the codes it does not tell apart. It is
// the only LAN text that shows the code itself.
const Row kLanOther = plain48("接続中にエラーが発生しました。({2})");

// IVRReplyMessages, keyed by reply byte; 0xF2 by its detail byte in a table of its own.
const Table &replyTable()
{
    // 0xF0 needs its row although it has no text: Box::None makes show open nothing, while a
    // missing row would bring up kReplyOther.
    static const Table t = {
        {0xF0, Row{Box::None, "", 0, 0}},
        {0xF3, custom("未録音のメッセージがあります。", 48, 0)},
        {0xF4, custom("装置内に登録データがありません。", 48, 0)},
        {0xF5, custom("装置の時刻が登録されていません。", 48, 0)},
        {0xF6, custom("年間タイマーが有効期間外です。", 48, 0)},
        {0xF7, custom("装置内に集計データはありません。", 48, 0)},
        {0xF8, custom("現在接続できません。しばらくしてから再接続して下さい。", 48, 0)},
        {0xF9, custom("動作モードが未登録のため変更できません。", 48, 0)},
        {0xFA, custom("登録データを書き込みできません。", 48, 0)},
        {0xFB, custom("現在応答セット中です。\r\nタイマーモードを変更できません。", 48, 0)},
        {0xFC, custom("登録データのバージョンが違います。書き込みできません。", 48, 0)},
        {0xFD, custom("装置で致命的なエラーが発生しました", 48, 0)},
        {0xFE, custom("送信したデータが異常です", 48, 0)},
        {0xFF, custom("装置がアラーム中です。装置の状態を確認して下さい。", 48, 0)},
        {0x10, custom("登録データのバージョンが違います。", 48, 0)},
    };
    return t;
}
const Table &busyTable()
{
    // Keyed by the detail byte, not the reply byte, so its keys 0 to 2 must stay out of
    // replyTable.
    static const Table t = {
        {0, custom("装置が操作中です。", 48, 0)},
        {1, custom("装置が集計処理中です。", 48, 0)},
        {2, custom("装置がリモート動作中です。", 48, 0)},
    };
    return t;
}
// Here {0} is the reply byte in hexadecimal, formatted by ivrReply.
const Row kReplyOther = custom("その他のエラーです。({0})", 48, 0);
constexpr int ANS_BUSY = 0xF2;

// CardErrorMessages; {0} the code.
const Table &cardTable()
{
    // Only the rows 150 to 157 use {0}; the others ignore the code passed in. The order of rows
    // has no effect on the lookup, so 114 can stand beside 107, whose text it shares.
    static const Table t = {
        {100, plain48("ZKA-100からの応答がありません。")},
        {101, plain48("カードが挿入されていません。")},
        {102, plain48("RUD-9286用のカードではありません。")},
        {103, plain48("カードが壊れています。")},
        {104, plain48("カードが識別できません。")},
        {105, plain48("書き込み中にエラーが発生しました。")},
        {106, plain48("読み込み中にエラーが発生しました。")},
        {107, plain48("容量に空きがないため、書き込むことができません。")},
        {114, plain48("容量に空きがないため、書き込むことができません。")},
        {108, plain48("カードの初期化に失敗しました。")},
        {109, plain48("カード内データの消去に失敗しました。")},
        {110, plain48("SUM値が間違っています。データの内容に不正があります。")},
        {111, plain48("未フォーマットのカードです。このカードは使用できません。")},
        {112, plain48("ZKA-100が認識できませんでした。")},
        {113, plain48("容量に空きがないため、消去することができません。")},
        {115, plain48("要求されたデータは見つかりませんでした。")},
        {116, plain48("バージョンが不正です。")},
        {150, plain48("カードでエラーが発生しました。({0})")},
        {151, plain48("カードでエラーが発生しました。({0})")},
        {152, plain48("カードでエラーが発生しました。({0})")},
        {155, plain48("カードでエラーが発生しました。({0})")},
        {156, plain48("カードでエラーが発生しました。({0})")},
        {157, plain48("カードでエラーが発生しました。({0})")},
        {200, plain48("ファイル名が指定されていません。(200)")},
        {201, plain48("不正なチャンネル番号が指定されました。")},
        {202, plain48("不正なブロック名が指定されました。")},
        {203, plain48("不正なカード種類が指定されました。")},
        {204, plain48("不正な登録データが指定されました。")},
        {205, plain48("ポインタの指定が不正です。")},
        {300, plain48("ファイルを開くことができませんでした。")},
        {301, plain48("ファイルが存在しません。")},
        {302, plain48("ファイルを読み込むことができませんでした。")},
        {303, plain48("ファイルを書き込むことができませんでした。")},
        {305, plain48("ファイルを書き込むことができませんでした。")},
        {304, plain48("指定されたファイルの拡張子が不正です。")},
        {306, plain48("ファイル形式が認識できませんでした。")},
        {307, plain48("ファイルを閉じることができませんでした。")},
        {400, plain48("指定されたメッセージは存在しません。")},
        {500, plain48("指定されたブロックは存在しません。")},
        {1000, plain48("不明なエラーです。")},
        {1002, plain48("カード内に集計データがありません。")},
        {1003, plain48("カード内に登録データがありません。")},
        {1004, plain48("録音時間が８分１２秒以上の音声ファイルは、カードに書き込むことができません。")},
        {1006, plain48("このカードはIVR-9286のメッセージ用カードです。登録・集計用のカードを挿入して下さい。")},
        {1007, plain48("このカードはIVR-9286の登録・集計用カードです。メッセージ用のカードを挿入して下さい。")},
        {-1, plain48("不明な種類のカードです。")},
    };
    return t;
}

// WriteMessages; {0} {1} {2} the caller's items.
const Table &writeTable()
{
    // For rows 9 and 10, item 0 is the program name and items 1 and 2 are the versions left and
    // right of the arrow; row 8 takes the name and a single version. Rows 5, 6 and 10 ask through
    // the program's own box with yes and no, whereas 3, 4, 8 and 9 ask through the plain box.
    static const Table t = {
        {0, custom("装置表示名が入力されていません。", 48, 0)},
        {1, plain("登録データの書き込みが完了しました。", 0)},
        {2, plain("カードの初期化が完了しました。", 0)},
        {3, plain("上書きしますか？", 52)},
        {4, plain("上書きしますか？", 52)},
        {5, custom("上書きしますか？", 48, 4)},
        {6, custom("上書きしますか？", 48, 4)},
        {7, plain("プログラムデータの書き込みが完了しました。", 0)},
        {8, plain("{0}プログラムを書き込みますか？\r\n{0}プログラムバージョン：{1}", 52)},
        {9, plain("{0}プログラムを上書きしますか？\r\n{1} → {2}", 52)},
        {10, custom("{0}プログラムを更新しますか？\r\n{1} → {2}", 48, 4)},
        {11, custom("{0}プログラムではありません。", 48, 0)},
        {12, custom("システムの時刻が異常です。", 48, 0)},
        // Our own: a program file with a damaged record; {1} its line.
        {WRITE_DAMAGED_PROGRAM, custom("{0}プログラムのファイルが壊れています。\r\n{1}行目のチェックサムが一致しません。", 48, 0)},
        {WRITE_CUT_PROGRAM, custom("{0}プログラムのファイルが壊れています。\r\n{1}行目のレコードが途中で切れています。", 48, 0)},
        {WRITE_NOT_HEX_PROGRAM, custom("{0}プログラムのファイルが壊れています。\r\n{1}行目に16進数でない文字があります。", 48, 0)},
        {WRITE_NUL_PROGRAM, custom("{0}プログラムのファイルが壊れています。\r\n{1}行目にNUL文字があります。", 48, 0)},
        {WRITE_SHORT_COUNT_PROGRAM, custom("{0}プログラムのファイルが壊れています。\r\n{1}行目のレコードのバイト数が4未満です。", 48, 0)},
        {WRITE_JOINED_PROGRAM, custom("{0}プログラムのファイルが壊れています。\r\n{1}行目にレコードが2つ以上あります。", 48, 0)},
        {WRITE_TYPE_PROGRAM, custom("{0}プログラムのファイルが壊れています。\r\n{1}行目のレコードの種類が不正です。", 48, 0)},
        {WRITE_COUNT_PROGRAM, custom("{0}プログラムのファイルが壊れています。\r\n{1}行目のレコード数が一致しません。", 48, 0)},
    };
    return t;
}
// An unlisted code therefore yields Box::Plain with an empty text, unlike cardError, which gives a
// default Shown.
const Row kWriteOther = plain("", 0);

// TransInputMessages; {0} the ordinal, {1} ordinal + "の", {2} ordinal + "に、" (empty without
// an ordinal).
const Table &transTable()
{
    // The particle is part of the argument and not of the row, so that a text without an ordinal
    // does not begin with a stray "の" or "に、".
    static const Table t = {
        {0, plain("上書きしますか？", 308)},
        {1, plain("削除しますか？", 308)},
        {2, plain("この登録は転送先に指定されています。\r\nそれらの登録も全て削除しますか？", 308)},
        {3, plain("この登録は転送先に指定されています。\r\nそれらの登録も全て編集しますか？", 308)},
        {4, plain("現在表示中の選択1～9を全て削除しますか？", 308)},
        {5, plain("このパターンを削除しますか？", 308)},
        {6, plain48("選択番号が入力されていません。")},
        {7, plain48("{0}が入力されていません。")},
        {8, plain48("{1}電話番号が入力されていません。")},
        {9, plain48("選択番号の桁数が違います。")},
        {10, plain48("{1}電話番号の桁数が違います。")},
        {11, plain48("ボイスワープ転送先には５桁以上の電話番号を入力して下さい。")},
        {12, plain48("選択番号が重複しています。")},
        {13, plain48("同じ転送先を２つ以上登録することはできません。")},
        {14, plain48("同じ電話番号のボイスワープ転送先を登録することはできません。")},
        {15, plain48("既に同じ内容の登録があります。")},
        {16, plain48("{2}使用できない転送種別が入力されています。")},
        {17, plain48("転送先名に以下の全角・半角文字は使用できません。\r\n"
                     ":(コロン), \\(円記号, ?(疑問符), /(スラッシュ), *(アスタリスク), [](角カッコ)\r\n"
                     "転送先名の先頭か末尾に '(シングルコーテーション)")},
        {18, plain48("呼出設定の呼出動作が「呼出しない」のときは、転送種別「一般/ND」以外の登録はできません。")},
    };
    return t;
}
const Row kTransOther = plain48("");

// IVRListMessages
const Table &ivrListTable()
{
    static const Table t = {
        {0, plain("登録内容を削除しますか？", 308)},
        {1, plain("上書きしますか？", 308)},
        {2, plain48("装置番号が入力されていません。000～999の装置番号を入力して下さい。")},
        {3, plain48("IPアドレスが入力されていません。")},
        {4, plain48("ポート番号が入力されていません。")},
        {5, plain48("装置番号が重複しています。")},
        {6, plain48("IPアドレスが重複しています。")},
        {7, plain48("装置番号が正しくありません。000～999の装置番号を入力して下さい。")},
        {8, plain48("IPアドレスが正しくありません。")},
        {9, plain48("ポート番号には0～65535の数字を入力して下さい。")},
        {10, plain48("登録できる装置の最大数は1000です。これ以上登録できません。")},
    };
    return t;
}
const Row kIvrListOther = plain48("");

// IVRAlarmTexts: bit -> text, level in style.
const Table &alarmTable()
{
    // These rows are data for alarmText and are not meant for show: Box::None opens nothing, and
    // the style field carries the alarm level instead of a box style.
    static const Table t = [] {
        Table a;
        // Bits 1 to 16 share one text and level 1; bits 17 to 32 each have a text of their own and
        // level 2. Bit numbers start at 1, so bit 0 has no row.
        for (int bit = 1; bit <= 16; ++bit)
            a.insert(bit, Row{Box::None, "システムエラーが発生しました。", 1, 0});
        const QHash<int, const char *> conditions = {
            {17, "時刻の登録がありません。"},
            {18, "装置内温度に異常が発生しました。"},
            {19, "装置内温度に異常が発生しました。"},
            {20, "年間タイマーの登録が有効期間外です。"},
            {21, "ファンが停止しました。"},
            {22, "集計データが一杯になりました。"},
            {23, "集計データが間もなく一杯になります。"},
            {24, "応答動作できません。登録とメッセージの録音を確認して下さい。"},
            {25, "登録・集計用カードが異常です。"},
            {26, "メッセージ用カードが異常です。"},
            {27, "メッセージ用カードがありません。"},
            {28, "R/Pプログラムがありません。"},
            {29, "Lineプログラムがありません。"},
            {30, "バージョンが一致しません。(Main CPU、Line CPU、登録データ)"},
            {31, "登録データがありません。"},
            {32, "動作できる回線がありません。"},
        };
        for (auto it = conditions.cbegin(); it != conditions.cend(); ++it)
            a.insert(it.key(), Row{Box::None, it.value(), 2, 0});
        return a;
    }();
    return t;
}

// MessageCardMessages; {0} channel, {1} message name, {2} file name.
const Table &cardMessageTable()
{
    // There is no row for code 2, so it gets kCardMessageOther like any unlisted code.
    static const Table t = {
        {0, plain("選択されているフォルダ内のファイル　'ch***.wav'　を\r\nカードに書き込みます。( '***' はch番号です)\r\nよろしいですか？", 52)},
        {1, plain("カード内の全メッセージを\r\n選択されているフォルダ内に　'ch***.wav'　というファイル名で読み込みます。( '***' はch番号です)\r\nよろしいですか？", 52)},
        {3, plain("{0}ch '{1}' に '{2}' を書き込みますか？", 52)},
        {4, plain("{0}ch '{1}'を消去しますか？", 52)},
        {5, plain("全てのメッセージを消去しますか？", 52)},
        {6, plain48("存在しないフォルダが指定されています。")},
        {7, plain48("存在しないファイルです。")},
    };
    return t;
}
const Row kCardMessageOther = plain("", 0);

// MonitorMessages
const Table &monitorTable()
{
    // Codes 0 to 5 are questions with yes and no, 6 and 7 are notices with OK and no icon.
    // gfniMsgMonitor relies on this split, so a new question needs its range check widened too.
    static const Table t = {
        {0, custom("全ての件数をクリアしますか？", 48, 4)},
        {1, custom("タイマーセットしますか？", 48, 4)},
        {2, custom("タイマー解除しますか？", 48, 4)},
        {3, custom("応答セットしますか？", 48, 4)},
        {4, custom("応答解除しますか？", 48, 4)},
        {5, custom("表示名をすべて初期値にしますか？", 48, 4)},
        {6, custom("クリア日時をセットしました。", 0, 0)},
        {7, custom("クリア日時を解除しました。", 0, 0)},
    };
    return t;
}

// Returns a reference to the row in the table or to other, without copying. Both must outlive the
// result: the callers pass static tables and namespace-level fallback rows, and a temporary as
// other would leave the reference dangling once the calling expression ends.
const Row &rowOr(const Table &t, int code, const Row &other)
{
    const auto it = t.constFind(code);
    return it == t.constEnd() ? other : *it;
}

} // namespace

// All three arguments are passed for every code, and the row decides which of them appear: {0} and
// {1} are used only by ERR_IVRNO, {2} only by kLanOther.
Shown lanError(int code, const QString &registeredIvrNo, const QString &connectedIvrNo)
{
    return shownFrom(rowOr(lanTable(), code, kLanOther), {registeredIvrNo, connectedIvrNo, QString::number(code)});
}

Shown remoteLanError(int code)
{
    // The remote screen knows only the rows both routines share.
    const bool lanOnly = code == ERR_IVRNO || code == ERR_IVR_INTERNAL || code == ERR_BAD_DATA;
    // The three codes are sent to the general text even though lanTable has rows for them; other
    // codes are looked up as in lanError. The device numbers stay empty because the one row that
    // uses them is among those left out.
    return shownFrom(lanOnly ? kLanOther : rowOr(lanTable(), code, kLanOther), {QString(), QString(), QString::number(code)});
}

Shown ivrReply(int reply, int detail)
{
    // A busy reply is explained by its detail byte alone: detail 1 gives the row for tallying in
    // progress. An unlisted detail gives a default Shown, not the general reply text.
    if (reply == ANS_BUSY) {
        const auto it = busyTable().constFind(detail);
        return it == busyTable().constEnd() ? Shown{} : shownFrom(*it);
    }
    // Base 16 in capitals without a prefix, so an unlisted reply 0x2B appears as "(2B)".
    return shownFrom(rowOr(replyTable(), reply, kReplyOther), {QString::number(reply, 16).toUpper()});
}

Shown cardError(int code)
{
    // An unlisted code has no general text here and gives a default Shown. For a listed one the
    // code is filled in as decimal, so 150 ends in "(150)".
    const auto it = cardTable().constFind(code);
    return it == cardTable().constEnd() ? Shown{} : shownFrom(*it, {QString::number(code)});
}

Shown writeMessage(int code, const QStringList &items)
{
    // Missing items become empty and items after the third are dropped, so callers may pass a
    // shorter list. Code 9 with "Main", "100" and "101" asks about the Main program and shows "100
    // → 101".
    return shownFrom(rowOr(writeTable(), code, kWriteOther), {items.value(0), items.value(1), items.value(2)});
}

Shown lanEndUnconfirmed(LanTransfer transfer)
{
    // The message has two parts with a blank line between them: what was completed, and what is
    // known about the end of the connection. Write and Program keep the default second part, which
    // says the device accepted the data; Read replaces it, since there the data came from the
    // device.
    QString done;
    QString known = QStringLiteral("装置は全てのデータを受け付けましたが、接続の終了は確認できませんでした。");
    switch (transfer) {
    case LanTransfer::Read:
        done = QStringLiteral("登録データの読み込みが完了しました。");
        known = QStringLiteral("装置から全てのデータを受け取りましたが、接続の終了は確認できませんでした。");
        break;
    case LanTransfer::Write:
        // Taken from the write table so that the wording stays the same as the normal completion
        // message. Rows 1 and 7 have no placeholders, so an empty list is enough.
        done = writeMessage(1, {}).text;
        break;
    case LanTransfer::Program:
        done = writeMessage(7, {}).text;
        break;
    }
    return Shown{Box::Plain, done + QStringLiteral("\r\n\r\n") + known, mb::Information, 0};
}

Shown transInput(int code, int destIndex)
{
    static const QStringList ordinals = {QString(), QStringLiteral("第１転送先"), QStringLiteral("第２転送先"), QStringLiteral("第３転送先")};
    // The range check protects at(), which must not be given an index outside the list. For code
    // 8, destIndex 2 gives "第２転送先の電話番号が…", while 0 or 4 gives just "電話番号が…".
    const QString ordinal = (destIndex >= 1 && destIndex <= 3) ? ordinals.at(destIndex) : QString();
    const QString no = ordinal.isEmpty() ? QString() : ordinal + QStringLiteral("の");
    const QString ni = ordinal.isEmpty() ? QString() : ordinal + QStringLiteral("に、");
    return shownFrom(rowOr(transTable(), code, kTransOther), {ordinal, no, ni});
}

Shown ivrListInput(int code) { return shownFrom(rowOr(ivrListTable(), code, kIvrListOther)); }

// The names are inserted as they are: a file name containing "{0}" is not expanded again, because
// fill does not rescan what it has inserted.
Shown cardMessage(int code, int channel, const QString &messageName, const QString &fileName)
{
    return shownFrom(rowOr(cardMessageTable(), code, kCardMessageOther), {QString::number(channel), messageName, fileName});
}

// Like cardError, an unlisted code gives a default Shown instead of a general text.
Shown monitorMessage(int code)
{
    const auto it = monitorTable().constFind(code);
    return it == monitorTable().constEnd() ? Shown{} : shownFrom(*it);
}

// Returns false and leaves both outputs untouched for a bit without a row. Either pointer may be
// null when only the other value is wanted.
bool alarmText(int bit, QString *text, int *level)
{
    const auto it = alarmTable().constFind(bit);
    if (it == alarmTable().constEnd())
        return false;
    if (text)
        *text = QString::fromUtf8(it->text);
    if (level)
        *level = it->style;
    return true;
}

QString dataVersionText() { return QStringLiteral("登録データのバージョンが違います。"); }
QString autoSetIvrListText() { return QStringLiteral("自動集計セット中は装置情報を変更できません。"); }
QString databaseBusyText() { return QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。"); }
QString ivrListIniEmptyText() { return QStringLiteral("ファイル(IVRList.ini)に装置情報がありません。\r\n装置情報は変更されていません。"); }

QString programFolderNotUsableText(const QString &appPath)
{
    // The path is joined in directly and does not pass through fill, so braces in a folder name
    // stay as they are.
    return QStringLiteral("実行ファイルの存在するフォルダ \"") + appPath + QStringLiteral("\"が\r使用できません。アクセス権限がない可能性があります。");
}

QString workFolderNotUsableText(const QString &name)
{
    return QStringLiteral("このアプリケーションで使用しているフォルダ(") + name + QStringLiteral(")が使用できません。\rアクセス権限がない可能性があります。");
}

QString programFolderReadOnlyText(const QString &appPath)
{
    return QStringLiteral("実行ファイルの存在するフォルダ \"") + appPath
           + QStringLiteral("\"が\r読み取り専用になっています。\r読み取り専用を外してから使用して下さい。");
}

QString workFolderReadOnlyText(const QString &folderPath)
{
    return QStringLiteral("このアプリケーションで使用しているフォルダ \"") + folderPath
           + QStringLiteral("\"が\r読み取り専用になっています。読み取り専用を外してから使用して下さい。");
}

} // namespace msgtables

namespace {
// Chooses the box from s.box and returns the button pressed. The style field changes meaning with
// it: a complete box style for Plain, only the icon for Custom, where the buttons come from
// buttonSet. Box::None opens nothing and returns 0.
int show(const msgtables::Shown &s)
{
    switch (s.box) {
    case msgtables::Box::Plain:
        return gfniShowMsg(s.text, s.style);
    case msgtables::Box::Custom: {
        // gfniModelessMsg takes both strings by non-const reference, so they need to be variables.
        // The empty caption is replaced there by the program title.
        QString prompt = s.text;
        QString caption;
        return gfniModelessMsg(prompt, caption, s.style, s.buttonSet, false);
    }
    case msgtables::Box::None:
        break;
    }
    return 0;
}
} // namespace

void gsbMsgLANError(int code, const QString &registeredIvrNo, const QString &connectedIvrNo)
{
    show(msgtables::lanError(code, registeredIvrNo, connectedIvrNo));
}

void gsbMsgRemoteLANError(int code) { show(msgtables::remoteLanError(code)); }

void gsbMsgIVRReply(int reply, int detail) { show(msgtables::ivrReply(reply, detail)); }

void gsbMsgCardError(int code) { show(msgtables::cardError(code)); }

void gsbMsgLanEndUnconfirmed(msgtables::LanTransfer transfer) { show(msgtables::lanEndUnconfirmed(transfer)); }

int gfnvMsgWrite(int code, const QStringList &items) { return show(msgtables::writeMessage(code, items)); }

int gfniMsgTrans(int code, int destIndex) { return show(msgtables::transInput(code, destIndex)); }

int gfniMsgIVRList(int code) { return show(msgtables::ivrListInput(code)); }

// The found flag is not passed on. For a bit outside 1 to 32, text and level keep the values the
// caller had in them, so they should be set beforehand.
void gsbGetAlarmText(int bit, QString &text, int &level) { msgtables::alarmText(bit, &text, &level); }

int gfniMsgCardMessage(int code, int channel, const QString &messageName, const QString &fileName)
{
    return show(msgtables::cardMessage(code, channel, messageName, fileName));
}

int gfniMsgMonitor(int code)
{
    const int answer = show(msgtables::monitorMessage(code));
    // Only the questions return their button. The notices 6 and 7 return 0 even though the
    // operator pressed OK, so the caller cannot take that for an answer.
    return (code >= 0 && code <= 5) ? answer : 0;
}

// The same text and icon go to either box. The plain one does not pass through the handler
// installed with setModelessMsgHandler, the other does if one is set.
void gsbMsgDataVersion(bool plainBox)
{
    if (plainBox) {
        gfniShowMsg(msgtables::dataVersionText(), mb::Exclamation);
    } else {
        QString prompt = msgtables::dataVersionText();
        QString caption;
        gfniModelessMsg(prompt, caption, mb::Exclamation, MODELESS_OK, false);
    }
}

int gfniMsgAutoSetIVRList() { return gfniShowMsg(msgtables::autoSetIvrListText(), mb::Exclamation); }

// The listed error numbers all lead to message 201, which says that printing is being stopped. Any
// other number opens no box, and the caller is not told which case applied.
void gsbMsgFileError(int errorNumber)
{
    switch (errorNumber) {
    case 57:  // device I/O error
    case 68:  // device unavailable
    case 380: // invalid property value
    case 482:
    case 483:
    case 484: // printer errors
        gfniMsgBox(201);
        break;
    default:
        break;
    }
}
