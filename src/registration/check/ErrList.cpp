/*
 * Turns a level, an area and a message code into a finding with finished Japanese text. The
 * wording sits in tables indexed by position, and a number outside them yields empty text instead
 * of an error. AddErrItem composes the message when it appends, so a finding needs no later
 * lookup. Sorting and the warning test look at the level number alone.
 */
#include "registration/check/ErrList.h"

#include <algorithm>

namespace registration::check {

namespace {

// Codes whose text follows a prefix.
bool takesPrefix(int code)
{
    // These texts begin with a particle and read properly only after a name. Code 28 is left out
    // because GetErrMessage joins it itself; for the other codes a passed prefix is dropped.
    switch (code) {
    case 2: case 3: case 4: case 5: case 8: case 15: case 16: case 17: case 29: case 30: case 31:
        return true;
    default:
        return false;
    }
}

const char *messageText(int code)
{
    // The position is the code, so the empty strings at 13 and 14 must stay: removing one would
    // shift every later message.
    static const char *const kTexts[] = {
        "ボイスワープを使用するときは、着信設定のベル回数を５回以内に設定してください。",
        "転送先を呼出中に無音になります。保留音(5ch)か転送中案内(214ch)が送出されるように設定して下さい。",
        "は転送種別の切り替えがないので転送中案内(214ch)は送出されません。",
        "に使用できない転送種別が登録されています。",
        "にダイヤルイン桁数が一致しない電話番号が登録されています。",
        "が登録されていません。",
        "パターン登録が１つもありません。",
        "同じ転送先を２つ以上登録することはできません。",
        "に同じ電話番号を２つ以上登録することはできません。",
        "転送中設定の呼出時間が無制限なので、転送先が話中以外は第２および第３転送先を呼び出しません。",
        "使用する動作モードが選択されていません。",
        "マニュアル動作モードに、選択されていない動作モードを設定することはできません。",
        "マニュアル動作モードに、選択されていない動作モードを設定することはできません。",
        "",
        "",
        "のナンバーディスプレイ情報は、常に非通知になります。",
        "に選択番号設定の桁数と異なる選択番号があります。",
        "に転送先の登録がありません。",
        "接続種別(T1,T2)がダイヤルイン以外またはフッキング転送を使用しない場合は、ダイレクト転送を使用できません。",
        "モデムダイヤルイン時の付加する電話番号を確認してください。",
        "本体初期設定のボイスワープ転送が使用しない設定になっています。",
        "転送先登録にボイスワープの転送先が１つも登録されていません。",
        "ボイスワープの転送先を第１呼出先に指定することはできません。",
        "接続種別(T1,T2)がダイヤルインのときは、呼出設定の呼出動作を「呼出しない」に設定しないでください。",
        "呼出設定の呼出動作を「呼出しない」設定のときは、呼出先にボイスワープの転送先を指定できません。",
        "トラフィック集計機能を使用するときは、本体初期設定でボイスワープを使用しない設定にしてください。",
        "お待たせ第１メッセージ後は保留音が送出されます。",
        "追っかけの転送先切り替えがないので、第２メッセージ(238ch)は送出されません。",
        "が選択されていません。",
        "に転送先の登録がありません。",
        "はボイスワープの転送先ではありません。",
        "の登録が停止のみです。",
        "祝日の登録がありません。",
        "特定日が１つも登録されていません。",
    };
    // Out-of-range codes give an empty string, not a null pointer, so the caller can convert the
    // result unconditionally.
    return code >= 0 && code < int(std::size(kTexts)) ? kTexts[code] : "";
}

} // namespace

QString GetAreaName(int area)
{
    // The order must match the values of ErrListArea; area 6, for example, picks "お待たせ".
    static const char *const kNames[] = {"本体初期設定", "動作モード", "選択転送", "ツリー転送", "ダイレクト転送",
                                         "無条件転送", "お待たせ", "応答専用", "年間タイマー"};
    return area >= 0 && area < int(std::size(kNames)) ? QString::fromUtf8(kNames[area]) : QString();
}

QString levelWord(int level)
{
    switch (level) {
    case ERRLEVEL_WARNING:
        return QStringLiteral("警告");
    case ERRLEVEL_CAUTION:
        return QStringLiteral("注意");
    case ERRLEVEL_INFO:
        return QStringLiteral("情報");
    default:
        return QString();
    }
}

QString GetErrMessage(int code, const QString &prefix)
{
    const QString text = QString::fromUtf8(messageText(code));
    // Here the prefix stands in the middle, between a fixed lead and the table text.
    if (code == 28)
        return QStringLiteral("動作モード登録で") + prefix + text;
    return takesPrefix(code) ? prefix + text : text;
}

void AddErrItem(Findings &list, int level, int area, int code, const QString &prefix)
{
    // Codes 11 and 12 share one text, and Finding's comparison ignores the code, so at the same
    // level and area the two compare equal.
    list.append(Finding{level, area, code, GetErrMessage(code, prefix)});
}

void sortFindings(Findings &list)
{
    // Has to be a stable sort, since the comparison sees only the level: 2, 1, 2 becomes 1, 2, 2
    // with the two cautions still in check order.
    std::stable_sort(list.begin(), list.end(), [](const Finding &a, const Finding &b) { return a.level < b.level; });
}

bool hasWarning(const Findings &list)
{
    return std::any_of(list.begin(), list.end(), [](const Finding &f) { return f.level == ERRLEVEL_WARNING; });
}

} // namespace registration::check
