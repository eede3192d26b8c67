/*
 * Reads a message box style number as its buttons, icon and default answer, and checks that a
 * known question is shown in the style it should have. The table of questions is compiled once
 * into patterns; expectedQuestionStyles finds the best match for a text, and questionStyleProblem
 * compares the styles and words the complaint, which is empty when there is none. failRunningTest
 * hands a message to the reporter set through setTestFailureReporter, so that has to be set
 * beforehand if a message is not to end the process.
 */
#include "support/BoxStyles.h"

#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <utility>

namespace testsupport {

namespace mb = platform::msgbox;

// The low three bits choose the set: 52 & 7 is 4, Yes and No. The order counts, as boxDefault
// picks by position. Values without a case of their own give OK alone, so the list is never empty.
QVector<int> boxButtons(int style)
{
    switch (style & 7) {
    case mb::OkCancel: return {mb::IdOk, mb::IdCancel};
    case mb::AbortRetryIgnore: return {mb::IdAbort, mb::IdRetry, mb::IdIgnore};
    case mb::YesNoCancel: return {mb::IdYes, mb::IdNo, mb::IdCancel};
    case mb::YesNo: return {mb::IdYes, mb::IdNo};
    case mb::RetryCancel: return {mb::IdRetry, mb::IdCancel};
    default: return {mb::IdOk};
    }
}

int boxDefault(int style)
{
    const QVector<int> buttons = boxButtons(style);
    // The bit for the third button is looked at first and wins if both are set. The index is then
    // held to the last button: 308 on Yes/No gives index 1, No, while a second-button default on a
    // box with OK alone falls back to OK.
    const int index = (style & mb::DefaultButton3) ? 2 : (style & mb::DefaultButton2) ? 1 : 0;
    return buttons.at(qMin(index, int(buttons.size()) - 1));
}

int boxIcon(int style) { return style & 0x70; }

// Prefers Cancel, then No, so that a box with Yes and No gives No and never Yes.
int boxClosed(int style)
{
    const QVector<int> buttons = boxButtons(style);
    if (buttons.contains(mb::IdCancel))
        return mb::IdCancel;
    if (buttons.contains(mb::IdNo))
        return mb::IdNo;
    // Only two sets get this far: OK alone, which gives OK, and Abort/Retry/Ignore, which gives
    // Abort.
    return buttons.size() == 1 ? buttons.first() : mb::IdAbort;
}

QString answerName(int answer)
{
    switch (answer) {
    case mb::IdOk: return QStringLiteral("OK");
    case mb::IdCancel: return QStringLiteral("Cancel");
    case mb::IdAbort: return QStringLiteral("Abort");
    case mb::IdRetry: return QStringLiteral("Retry");
    case mb::IdIgnore: return QStringLiteral("Ignore");
    case mb::IdYes: return QStringLiteral("Yes");
    case mb::IdNo: return QStringLiteral("No");
    default: return QStringLiteral("answer %1").arg(answer);
    }
}

namespace {

// Expects the icon bits alone, as boxIcon cuts them out: 48 gives Exclamation, but the full style
// 52 would come out as "icon 52".
QString iconName(int icon)
{
    switch (icon) {
    case 0: return QStringLiteral("no icon");
    case mb::Critical: return QStringLiteral("Critical");
    case mb::Question: return QStringLiteral("Question");
    case mb::Exclamation: return QStringLiteral("Exclamation");
    case mb::Information: return QStringLiteral("Information");
    default: return QStringLiteral("icon %1").arg(icon);
    }
}

QString oneLineBreak(QString text)
{
    // The pair has to go first; if single "\r" were replaced before it, each "\r\n" would turn
    // into two line breaks and miss the table's texts.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// The box styles of the questions.
constexpr int kYesNo = mb::YesNo | mb::Exclamation;                          // 52
constexpr int kYesNoDefaultNo = mb::YesNo | mb::Exclamation | mb::DefaultButton2; // 308
constexpr int kYesNoCancel = mb::YesNoCancel | mb::Exclamation;              // 51
constexpr int kOkCancel = mb::OkCancel | mb::Exclamation;                    // 49
// The program's own box with Yes and No opens with No in focus; with 作成, 削除 and キャンセル, on 作成.
// Where it stands in for the plain box (screens not loaded), it shows them as these styles.
constexpr int kOwnYesNo = kYesNoDefaultNo;
constexpr int kOwnMakeDeleteCancel = kYesNoCancel;

// The digit in a placeholder only marks a gap; nothing ties %1 to a certain value or checks that
// two gaps differ. A question with several styles is accepted in each of them.
struct Question {
    const char16_t *text; // line breaks as "\n"; %1, %2 … stand for any text
    QVector<int> styles;
};

// Every question whose answer changes data, with the styles it is asked with. "上書きしますか？"
// is asked both ways: with Yes preset (the day schedules, the card's registration data) and with No
// preset (destinations, devices).
const QVector<Question> &questions()
{
    // An entry has to hold the whole text of its question, since matching runs from start to end.
    // A question not listed here is not checked at all. The order matters only between entries
    // that match equally well, where the earlier one wins.
    static const QVector<Question> table = {
        // Numbered messages of the day schedules and the calendar.
        {u"削除しますか？", {kYesNoDefaultNo}},
        {u"上書きしますか？", {kYesNo, kYesNoDefaultNo}},
        {u"同じ日付の登録があります。\n上書きしますか？", {kYesNo}},
        {u"カレンダーに割り付けられている特定日を全て削除しますか？", {kYesNoDefaultNo}},
        {u"スケジュール名が変更されています。\n登録しますか？", {kYesNo}},
        {u"登録値を全て初期値にしますか？", {kYesNoDefaultNo}},
        {u"登録がありません。\n印刷を続けますか？", {kYesNo}},
        {u"祝日を使用しますか？\n使用しないと、祝日は曜日スケジュールで動作します。", {kYesNo}},
        {u"祝日の使用を停止しますか？\n祝日の使用を停止すると、祝日は曜日スケジュールで動作します。", {kYesNoDefaultNo}},
        {u"祝日の使用を停止すると、祝日は曜日スケジュールで動作します。\n祝日の使用を停止しますか？", {kYesNoDefaultNo}},
        {u"祝日を既定値と置き換えますか？", {kYesNo}},
        {u"祝日の既定値を変更しますか？\nこの変更は新規に作成されるファイルに影響します。", {kYesNo}},
        {u"この変更は新規に作成されるファイルに影響します。\n祝日の既定値を変更しますか？", {kYesNo}},
        // Destinations and their patterns.
        {u"この登録は転送先に指定されています。\nそれらの登録も全て削除しますか？", {kYesNoDefaultNo}},
        {u"この登録は転送先に指定されています。\nそれらの登録も全て編集しますか？", {kYesNoDefaultNo}},
        {u"現在表示中の選択1～9を全て削除しますか？", {kYesNoDefaultNo}},
        {u"このパターンを削除しますか？", {kYesNoDefaultNo}},
        {u"選択番号の桁数が一致しない登録があります。\n変更すると正常に動作しません。\n変更しますか？", {kYesNo}},
        {u"ベル中呼出先の登録を削除しますか？", {kYesNoDefaultNo}},
        // The device list.
        {u"登録内容を削除しますか？", {kYesNoDefaultNo}},
        // Writing registration data and programs.
        {u"%1プログラムを書き込みますか？\n%2プログラムバージョン：%3", {kYesNo}},
        {u"%1プログラムを上書きしますか？\n%2 → %3", {kYesNo}},
        {u"%1プログラムを更新しますか？\n%2 → %3", {kOwnYesNo}},
        {u"%1\n送信すると装置が応答動作しなくなります。\n送信しますか？", {kOwnYesNo}},
        {u"送信すると応答動作する回線が１つもなくなります。\n送信しますか？", {kOwnYesNo}},
        // Message cards.
        {u"選択されているフォルダ内のファイル　'ch***.wav'　を\nカードに書き込みます。( '***' はch番号です)\nよろしいですか？", {kYesNo}},
        {u"カード内の全メッセージを\n選択されているフォルダ内に　'ch***.wav'　というファイル名で読み込みます。( '***' はch番号です)\nよろしいですか？",
         {kYesNo}},
        {u"%1ch '%2' に '%3' を書き込みますか？", {kYesNo}},
        {u"%1ch '%2'を消去しますか？", {kYesNo}},
        {u"全てのメッセージを消去しますか？", {kYesNo}},
        // The monitor.
        {u"全ての件数をクリアしますか？", {kOwnYesNo}},
        {u"タイマーセットしますか？", {kOwnYesNo}},
        {u"タイマー解除しますか？", {kOwnYesNo}},
        {u"応答セットしますか？", {kOwnYesNo}},
        {u"応答解除しますか？", {kOwnYesNo}},
        {u"表示名をすべて初期値にしますか？", {kOwnYesNo}},
        // The top screen, the edit menu and the passwords.
        {u"前回正常終了していない可能性があります。\n壊れたファイルを復元しますか？\n復元しても正常に復元されない場合があります。", {kYesNo}},
        {u"%1を初期化します。\nカード内のデータは全て消去されますが、よろしいですか？", {kYesNo}},
        {u"サービスモードで動作しますか？\n※サービスマン以外は操作しないで下さい。", {kYesNo}},
        {u"デバッグモードで動作しますか？\n設計者以外は操作しないで下さい。", {kYesNo}},
        {u"登録内容が変更されています。保存しますか？", {kYesNoCancel}},
        {u"グレー表示の部分は全て無効になりますが、よろしいですか？", {kYesNo}},
        {u"グレー表示の部分は全て無効になります。\n\nパスワードの設定を変更するには、マスターパスワードが必要になります。\n\t    マスターパスワード:%1",
         {kOkCancel}},
        {u"パスワードの設定を変更するには、マスターパスワードが必要になります。\n\t    マスターパスワード:%1", {kOkCancel}},
        // Tallies.
        {u"未作成の集計ファイルがあります。\n作成しますか？", {kOwnMakeDeleteCancel}},
        {u"自動集計を開始しますか？", {kYesNo}},
        {u"集計完了後も自動集計を継続しますか？", {kYesNo}},
        {u"自動集計を終了しますか？", {kYesNo}},
        {u"集計完了後に自動集計を終了しますか？", {kYesNo}},
        {u"集計ファイルを作成します。\nカード内の集計データは消去されますが、よろしいですか？", {kYesNo}},
        {u"集計ファイルを作成します。\n装置内の集計データは消去されますが、\nよろしいですか？", {kOwnYesNo}},
        // Key trees.
        {u"現在登録されている２階層の登録は削除されます。よろしいですか？", {kYesNo}},
        {u"現在登録されている３階層の登録は削除されます。よろしいですか？", {kYesNo}},
        {u"現在登録されている登録は削除されます。よろしいですか？", {kYesNo}},
        {u"現在設定されている登録は削除されます。よろしいですか？", {kYesNo}},
        {u"音声案内設定を削除しますか？", {kYesNoDefaultNo}},
        {u"ツリーパターン%1を削除しますか？", {kYesNoDefaultNo}},
        // Unit and line settings.
        {u"待機時ダイヤルインの呼出先の登録を削除しますか？", {kYesNoDefaultNo}},
        {u"ボイスワープ無応答時転送先を削除しますか？", {kYesNoDefaultNo}},
        {u"回線%1の設定を全回線にコピーしますか？", {kYesNoDefaultNo}},
        {u"全ての回線を出荷時の設定に戻しますか？", {kYesNoDefaultNo}},
        // Day schedules and the calendar.
        {u"登録がない動作モードです。このまま登録しますか？", {kYesNo}},
        {u"現在表示中のスケジュールを削除しますか？", {kYesNoDefaultNo}},
        {u"%1は特定日で使用されています。\n削除しますか？", {kYesNo}},
        {u"%1を削除しますか？", {kYesNo}},
        {u"%1 に '%2' を登録しますか？", {kYesNo}},
        {u"新しく作成した '%1' を削除しますか？", {kYesNo}},
        {u"すべて削除しますか？", {kYesNo}},
        {u"%1は内容が登録されていません。今すぐ登録しますか？", {kYesNo}},
        // Messages, remote settings.
        {u"コメントを削除しますか？", {kYesNo}},
        {u"全ての設定を初期値に戻しますか？", {kYesNo}},
    };
    return table;
}

struct Compiled {
    QRegularExpression pattern;
    int literal = 0; // characters that are not placeholders: the more, the more specific
    QVector<int> styles;
};

// Built at the first call and kept for the whole run, so the pointer that expectedQuestionStyles
// holds into it stays valid.
const QVector<Compiled> &compiled()
{
    static const QVector<Compiled> all = [] {
        QVector<Compiled> out;
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        for (const Question &q : questions()) {
            const QString text = QString::fromUtf16(q.text);
            const QStringList parts = text.split(placeholder);
            QStringList escaped;
            int literal = 0;
            for (const QString &p : parts) {
                // Escaped so that signs such as the brackets and asterisks in 'ch***.wav' are
                // matched as themselves.
                escaped << QRegularExpression::escape(p);
                literal += int(p.size());
            }
            Compiled c;
            // Each gap needs at least one character, and the option lets it run over line breaks,
            // as an inserted text may have several lines.
            c.pattern = QRegularExpression(QLatin1Char('^') + escaped.join(QStringLiteral(".+")) + QLatin1Char('$'),
                                           QRegularExpression::DotMatchesEverythingOption);
            // "コメントを削除しますか？" has 12 characters and scores 1012, so it beats "%1を削除しますか？", which
            // matches it too but scores only 8.
            c.literal = parts.size() == 1 ? literal + 1000 : literal; // a whole text before any pattern
            c.styles = q.styles;
            out << c;
        }
        return out;
    }();
    return all;
}

// Held inside a function so that it exists whenever it is first asked for, and returned by
// reference so that setTestFailureReporter can assign to it. It is empty until then.
std::function<void(const QString &)> &reporter()
{
    static std::function<void(const QString &)> r;
    return r;
}

} // namespace

QString describeStyle(int style)
{
    QStringList buttons;
    for (int a : boxButtons(style))
        buttons << answerName(a);
    // For 308 this gives "Yes/No, Exclamation, default No".
    return QStringLiteral("%1, %2, default %3").arg(buttons.join(QLatin1Char('/')), iconName(boxIcon(style)), answerName(boxDefault(style)));
}

QVector<int> expectedQuestionStyles(const QString &text)
{
    const QString t = oneLineBreak(text);
    const Compiled *best = nullptr;
    // The score is compared before the pattern is run, so only entries that could still win are
    // matched. For "ツリーパターン3を削除しますか？" the entry with ツリーパターン scores 15 and beats the general one
    // with 8.
    for (const Compiled &c : compiled())
        if ((!best || c.literal > best->literal) && c.pattern.match(t).hasMatch())
            best = &c;
    return best ? best->styles : QVector<int>{};
}

// An empty result means either that the style is right or that the text is no known question;
// callers cannot tell the two apart.
QString questionStyleProblem(const platform::msgbox::Request &r)
{
    const QVector<int> styles = expectedQuestionStyles(r.text);
    if (styles.isEmpty())
        return {};
    // Keeps the button, icon and default bits and drops the rest, so other flags in the style make
    // no difference. "削除しますか？" shown with 52 instead of 308 is reported, as its default would be
    // Yes.
    const int shown = r.style & (7 | 0x70 | 0x300);
    for (int s : styles)
        if (shown == s)
            return {};
    QStringList want;
    for (int s : styles)
        want << QStringLiteral("(%1)").arg(describeStyle(s));
    // All three texts go in with one arg call, so a percent sign and digit inside the box's own
    // text are not taken for a placeholder.
    return QStringLiteral("message box \"%1\" is shown as (%2), its question is asked as %3")
        .arg(r.text, describeStyle(r.style), want.join(QStringLiteral(" or ")));
}

// Replaces the reporter set before; an empty function brings back the fatal exit.
void setTestFailureReporter(std::function<void(const QString &)> report) { reporter() = std::move(report); }

// With a reporter set, this returns and the caller goes on; without one, qFatal ends the process,
// so the message cannot go unnoticed.
void failRunningTest(const QString &message)
{
    if (reporter()) {
        reporter()(message);
        return;
    }
    // Passed through "%s" because the message quotes box texts, whose percent signs would
    // otherwise be read as formats.
    qFatal("%s", qPrintable(message));
}

} // namespace testsupport
