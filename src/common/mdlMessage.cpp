/*
 * Shows message boxes, either with the caller's own text or with a text and style looked up by
 * number. gfniMsgBox gets both from numberedMessage and hands them to gfniShowMsg, which opens the
 * box and keeps gfMsgBoxShowing set until it closes. Number 1000 is built from the shared gErr, so
 * the error has to be in gErr before that message is asked for.
 */
#include "common/mdlMessage.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/MsgBox.h"

#include <QCoreApplication>
#include <QHash>

namespace mb = platform::msgbox;

int gfniShowMsg(const QString &prompt, int style, const QString &caption, const QString &, int)
{
    // Help files do not exist on this platform; the pair is accepted and has no effect.
    const QString title = caption.isEmpty() ? kProgramTitle : caption;
    gfMsgBoxShowing = true;
    const int answer = platform::msgbox::show(prompt, style, title);
    gfMsgBoxShowing = false;
    return answer;
}

bool numberedMessage(int number, QString *text, int *style)
{
    struct M {
        const char *text;
        int style;
    };
    // The numbers belong to this table alone: 11 asks about holidays here, while code 11 of
    // writeTable in mdlMsgTables.cpp reports a wrong program file.
    static const QHash<int, M> table = {
        {2, {"削除しますか？", 308}},
        {4, {"上書きしますか？", 52}},
        {5, {"同じ日付の登録があります。\r上書きしますか？", 52}},
        {6, {"カレンダーに割り付けられている特定日を全て削除しますか？", 308}},
        {7, {"スケジュール名が変更されています。\r登録しますか？", 52}},
        {8, {"登録値を全て初期値にしますか？", 308}},
        {9, {"登録がありません。\r印刷を続けますか？", 52}},
        {11, {"祝日を使用しますか？\r\n使用しないと、祝日は曜日スケジュールで動作します。", 52}},
        {12, {"祝日の使用を停止しますか？\r\n祝日の使用を停止すると、祝日は曜日スケジュールで動作します。", 308}},
        {14, {"祝日を既定値と置き換えますか？", 52}},
        {15, {"祝日の既定値を変更しますか？\r\nこの変更は新規に作成されるファイルに影響します。", 52}},
        // Asked for by the printer settings and the yearly schedule maker; texts of our own.
        {30, {"開始年が終了年より後になっています。", 48}},
        {101, {"重複する登録です。", 48}},
        {102, {"終了時刻が不正です。", 48}},
        {103, {"コピー元とコピー先が同じです。", 48}},
        {104, {"割り付けできるスケジュールがありません。", 48}},
        {105, {"同じ日付の登録があります。", 48}},
        {106, {"残り登録数がないので、登録できません。", 48}},
        {107, {"コピー元の登録がないのでコピーできません。", 48}},
        {108, {"メッセージが選択されていません。", 48}},
        {109, {"ファイルが選択されていません。", 48}},
        {110, {"メッセージの録音がありません。", 48}},
        {111, {"スケジュールの内容が１つもありません。", 48}},
        {112, {"年の指定が不正です。", 48}},
        {113, {"保存先を指定してください。", 48}},
        {114, {"フォルダ名が無効です。\rパスが存在するか確認してください。", 48}},
        {115, {"ファイル形式を認識できませんでした。", 48}},
        {116, {"コピー元の登録にエラーがあるのでコピーできません。", 48}},
        {117, {"削除できる登録がありません。", 48}},
        {118, {"空いている特定日スケジュールがありません。", 48}},
        {119, {"スケジュールデータがありません。", 48}},
        {120, {"特定日の登録はありません。", 48}},
        {123, {"選択した動作モードは未設定です。", 48}},
        {125, {"無条件転送には、ボイスワープの転送先を指定してください。", 48}},
        {201, {"プリンタ出力中にエラーが発生しました。\r印刷を中止します。", 48}},
        {202, {"このコンピュータで使用できるプリンタがありません。\r\n印刷するには、プリンタが必要です。", 48}},
        {301, {"祝日登録が既定値と異なります。\r\n祝日を変更するには、祝日スケジュールで「祝日の編集」を行ってください。", 48}},
    };
    if (number == 1000) {
        // This text cannot be a table row because it depends on gErr at the time of the call; with
        // gErr.number 53 its second line reads "No.53".
        if (text)
            *text = QStringLiteral("エラー！\r\nNo.") + QString::number(gErr.number) + QStringLiteral("\r\n") + gErr.description;
        if (style)
            *style = 16;
        return true;
    }
    const auto it = table.constFind(number);
    if (it == table.constEnd())
        return false;
    // Either pointer may be null, so a caller can ask for one part or just test whether the number
    // exists.
    if (text)
        *text = QString::fromUtf8(it->text);
    if (style)
        *style = it->style;
    return true;
}

int gfniMsgBox(int number, const QString &)
{
    QString text;
    int style = 0;
    if (!numberedMessage(number, &text, &style)) {
        gsbErrorProc(QStringLiteral("メッセージ表示関数エラー（gfniMsgBox）"), true);
        return 0;
    }
    const int answer = gfniShowMsg(text, style);
    // Pending events are handled after the box has closed, so their handlers run before the caller
    // sees the answer.
    QCoreApplication::processEvents();
    return answer;
}

// The extern declaration in the header gives this constant external linkage; without it a
// namespace-level const would be private to this file.
const QString kStoreFailedText = QStringLiteral("登録データの書き込みに失敗しました。");

void gsbShowStoreFailed() { gfniShowMsg(kStoreFailedText, mb::Exclamation); }
