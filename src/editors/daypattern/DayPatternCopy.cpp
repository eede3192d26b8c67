/*
 * Copies one day schedule onto another and builds the comment the copy receives.
 * mfnfCopyPatternData finishes its checks and the overwrite question before it opens the
 * transaction, so a refusal leaves the data untouched. The comment is made half width to fit more
 * of the name into its byte limit.
 */
#include "editors/daypattern/DayPatternCopy.h"

#include "editors/StoreStatements.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "model/DayBookkeeping.h"
#include "model/DayCalendar.h"
#include "model/ScheduleTexts.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"

namespace mb = platform::msgbox;

namespace {

// Half-width forms of the katakana U+30A1-U+30F6, in code order.
const char *const kKana[] = {
    "ｧ", "ｱ", "ｨ", "ｲ", "ｩ", "ｳ", "ｪ", "ｴ", "ｫ", "ｵ", "ｶ", "ｶﾞ", "ｷ", "ｷﾞ", "ｸ", "ｸﾞ", "ｹ", "ｹﾞ", "ｺ", "ｺﾞ",
    "ｻ", "ｻﾞ", "ｼ", "ｼﾞ", "ｽ", "ｽﾞ", "ｾ", "ｾﾞ", "ｿ", "ｿﾞ", "ﾀ", "ﾀﾞ", "ﾁ", "ﾁﾞ", "ｯ", "ﾂ", "ﾂﾞ", "ﾃ", "ﾃﾞ", "ﾄ",
    "ﾄﾞ", "ﾅ", "ﾆ", "ﾇ", "ﾈ", "ﾉ", "ﾊ", "ﾊﾞ", "ﾊﾟ", "ﾋ", "ﾋﾞ", "ﾋﾟ", "ﾌ", "ﾌﾞ", "ﾌﾟ", "ﾍ", "ﾍﾞ", "ﾍﾟ", "ﾎ", "ﾎﾞ",
    "ﾎﾟ", "ﾏ", "ﾐ", "ﾑ", "ﾒ", "ﾓ", "ｬ", "ﾔ", "ｭ", "ﾕ", "ｮ", "ﾖ", "ﾗ", "ﾘ", "ﾙ", "ﾚ", "ﾛ", "ﾜ", "ﾜ", "ｲ",
    "ｴ", "ｦ", "ﾝ", "ｳﾞ", "ｶ", "ｹ",
};

} // namespace

QString gfnsToHalfWidth(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The table index is the distance from U+30A1: ガ (U+30AC) is entry 11, "ｶﾞ". A voiced kana
        // becomes two characters, so the result can be longer than the input.
        if (u >= 0x30A1 && u <= 0x30F6)
            out += QString::fromUtf8(kKana[u - 0x30A1]);
        else if (u == 0x30FC)
            out += QChar(0xFF70);
        else if (u == 0x3000)
            out += QLatin1Char(' ');
        else if (u >= 0xFF01 && u <= 0xFF5E)
            out += QChar(char16_t(u - 0xFF01 + 0x21));
        else
            out += c;
    }
    return out;
}

QString copyCommentOf(int from)
{
    QString s = gfnsToHalfWidth(gfnsGetPatternName(from).trimmed() + QStringLiteral("のコピー"));
    // Blanks go after the conversion, which has turned the ideographic space into a plain one, and
    // before the cut, so that they use up none of the 20 bytes.
    s.remove(QLatin1Char(' '));
    return gfnsLeftB(s, 20);
}

bool mfnfCopyPatternData(platform::Database &db, int from, int to)
{
    if (from == to) {
        gfniShowMsg(QStringLiteral("コピー元とコピー先が同じです。"), mb::Exclamation);
        return false;
    }
    const auto src = db.query(QStringLiteral("SELECT fldStep, fldError FROM tblDayPattern WHERE fldNo = ?"), {from});
    bool step = false;
    QString comment;
    // PAT_NEW_SPECIFIC may lack a row. The copy then continues with step false and an empty
    // comment, so the target's step flag is cleared.
    if (src.isEmpty() && from != PAT_NEW_SPECIFIC) {
        gfniShowMsg(QStringLiteral("コピー元の登録がないのでコピーできません。"), mb::Exclamation);
        return false;
    }
    if (!src.isEmpty()) {
        if (src.first().at(0).toInt() == 0) {
            gfniShowMsg(QStringLiteral("コピー元の登録がないのでコピーできません。"), mb::Exclamation);
            return false;
        }
        if (src.first().at(1).toInt() != 0) {
            gfniShowMsg(QStringLiteral("コピー元の登録にエラーがあるのでコピーできません。"), mb::Exclamation);
            return false;
        }
        step = true;
        comment = copyCommentOf(from);
    }
    const auto dst = db.query(QStringLiteral("SELECT fldStep FROM tblDayPattern WHERE fldNo = ?"), {to});
    // The target row must exist already, since the copy only updates it and never inserts one.
    if (dst.isEmpty()) {
        gsbErrorProc(QStringLiteral("日課パターンテーブルに、コピー先パターン %1 がない（mfnfCopyPatternData）").arg(to), true);
        return false;
    }
    // The question appears only if the target has its step flag set; any answer but yes ends the
    // copy before a write.
    if (dst.first().at(0).toInt() != 0 && gfniShowMsg(QStringLiteral("上書きしますか？"), mb::YesNo | mb::Exclamation) != 6)
        return false;
    // The row and its steps change together or not at all.
    const bool changedBefore = gfDataChanged;
    platform::Transaction t(db);
    t.execute(QStringLiteral("UPDATE tblDayPattern SET fldStep = ? WHERE fldNo = ?"), {step ? -1 : 0, to});
    if (to >= PAT_SPECIFIC_FIRST && to <= PAT_SPECIFIC_LAST)
        t.execute(QStringLiteral("UPDATE tblDayPattern SET fldComment = ? WHERE fldNo = ?"), {comment, to});
    // The steps are copied only while the updates have succeeded, and the result goes into the
    // transaction so that a failed copy prevents the commit.
    if (t.ok())
        t.check(gfnfCopyDaySteps(db, from, to));
    if (editors::commitOrShow(t))
        return true;
    gfDataChanged = changedBefore; // the steps' copy marked a change that was not stored
    return false;
}
