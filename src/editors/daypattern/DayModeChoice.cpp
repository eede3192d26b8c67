/*
 * Translates between operation-mode codes and the seven kinds of the mode list, and collects what
 * the pick lists show. A code belongs to a kind by its range: 0 stop, 1-20 selection patterns, 32
 * direct, 48-49 trees, 64-163 destinations, 176 hold, 192-201 answer-only channels.
 * psbFillModeLists reads the tables once into a DayModeLists, while the checks, labels and display
 * work from a single code. The same offsets recur throughout, so a change to one range has to be
 * made in each function that maps it.
 */
#include "editors/daypattern/DayModeChoice.h"

#include "model/ScheduleTexts.h"
#include "platform/Database.h"

namespace {

// The code is the one set when the entry is chosen, which for kinds with several codes is the
// first of their range. Frame 0 marks a kind without a further choice.
struct Entry {
    const char *text;
    int code;
    int frame;
};
// The position in this table is the entry number. It has to agree with the cases of
// modeEntryUsable and with the entries modeDisplayFor returns.
const Entry kEntries[MODE_ENTRIES] = {
    {"- 停止", 0, 0},         {"a 選択転送", 1, 1}, {"b ツリー転送", 48, 2}, {"c ダイレクト転送", 32, 0},
    {"d 無条件転送", 64, 4}, {"e お待たせ", 176, 0}, {"f 応答専用", 192, 6},
};

// Guards the three lookups below, so an entry outside 0-6 yields 0 or an empty text instead of
// reading past the table.
bool valid(int entry) { return entry >= 0 && entry < MODE_ENTRIES; }

} // namespace

int modeEntryFrame(int entry) { return valid(entry) ? kEntries[entry].frame : 0; }
QString modeEntryText(int entry) { return valid(entry) ? QString::fromUtf8(kEntries[entry].text) : QString(); }
int modeEntryCode(int entry) { return valid(entry) ? kEntries[entry].code : 0; }

bool modeEntryUsable(int entry, const SetUseFlags &f)
{
    switch (entry) {
    case 0: return true;
    case 1: return f.gfModeUseSentaku;
    case 2: return f.gfModeUseTree;
    case 3: return f.gfSetUseDirect;
    case 4: return f.gfSetUseMuzyouken;
    case 5: return f.gfModeUseCS;
    case 6: return f.gfModeUseOutou;
    default: return false;
    }
}

// Runs the queries one after another and stops at the first failure. The output is reset at the
// start and filled as it goes, so after false it may hold only the first lists.
bool psbFillModeLists(platform::Database &db, const SetUseFlags &f, DayModeLists &out)
{
    out = DayModeLists{};
    bool ok = true;
    // Destinations of a pattern: the distinct ones of its entries in use (general 0 included).
    const auto patterns = db.query(
        QStringLiteral("SELECT a.fldGroupNo, a.fldMessage, a.fldGroupName, "
                       "(SELECT count(*) FROM (SELECT fldTransNo1 AS n FROM tblTransInfo t WHERE t.fldGroupNo = a.fldGroupNo AND t.fldUse <> 0 "
                       "UNION SELECT fldTransNo2 FROM tblTransInfo t WHERE t.fldGroupNo = a.fldGroupNo AND t.fldUse <> 0 "
                       "UNION SELECT fldTransNo3 FROM tblTransInfo t WHERE t.fldGroupNo = a.fldGroupNo AND t.fldUse <> 0) WHERE n <> 255) "
                       "FROM tblAnsTrans a WHERE a.fldGroupNo BETWEEN 1 AND 20 ORDER BY a.fldGroupNo"),
        {}, &ok);
    // An empty result is legitimate, so a failure is told by ok and not by the row count.
    if (!ok)
        return false;
    for (const QVariantList &r : patterns) {
        // The query delivers the name before the destination count, the struct wants them the
        // other way round, hence index 3 before 2.
        AnsTransRow row{r.at(0).toInt(), r.at(1).toInt(), r.at(3).toInt(), r.at(2).toString()};
        // A pattern without destinations stays disabled whatever its use flag says, but is still
        // listed.
        if (row.destinations != 0)
            out.mfModeEnable[size_t(row.pattern)] = f.gfSetUseSentaku[size_t(row.pattern)];
        out.ansTrans.append(row);
    }

    const auto trees = db.query(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldGroupNo = 0 AND fldTreeNo BETWEEN 1 AND 2 ORDER BY fldTreeNo"),
                                {}, &ok);
    if (!ok)
        return false;
    for (int t = 0; t < 2; ++t) {
        // A tree without a name gets a numbered caption instead, for example "b1 ツリー転送１" for t =
        // 0.
        const QString name = t < trees.size() ? trees.at(t).at(0).toString() : QString();
        out.treeCaption[t] = QStringLiteral("b%1 ").arg(t + 1)
                             + (name.isEmpty() ? QStringLiteral("ツリー転送") + gfnsToFullWidth(QString::number(t + 1)) : name);
        out.treeUsable[t] = f.gfSetUseTree[size_t(t + 1)];
        out.mfModeEnable[size_t(48 + t)] = out.treeUsable[t];
    }

    const auto dests = db.query(QStringLiteral("SELECT fldTransNo, fldName, fldTel, fldLineType FROM tblTransList "
                                               "WHERE fldTransNo BETWEEN 1 AND 100 ORDER BY fldTransNo"),
                                {}, &ok);
    if (!ok)
        return false;
    for (const QVariantList &r : dests) {
        // The BETWEEN in the query keeps the number within the 101 elements of transOnly. Slot 0
        // stays unused so that the destination number is the index.
        const int no = r.at(0).toInt();
        TransOnlyRow &row = out.transOnly[size_t(no)];
        // A null line type becomes 255, which has no text in transOnlyLineText and is refused by
        // transOnlyPickable.
        row = {r.at(1).toString(), r.at(2).toString(), r.at(3).isNull() ? 255 : r.at(3).toInt(), true};
        // Destination 1 is code 64 and destination 100 is code 163. One without a telephone number
        // stays disabled.
        if (!row.tel.trimmed().isEmpty())
            out.mfModeEnable[size_t(63 + no)] = f.gfSetUseMuzyouken;
    }

    out.mfModeEnable[32] = f.gfSetUseDirect;
    const QVariant hold = db.scalar(QStringLiteral("SELECT count(*) FROM tblCS WHERE fldTransUse <> 0"), {}, &ok);
    if (!ok)
        return false;
    // Hold needs both its use flag and at least one tblCS row in use.
    if (hold.toInt() > 0)
        out.mfModeEnable[176] = f.gfSetUseCS;

    const auto messages = db.query(QStringLiteral("SELECT fldCh, fldComment FROM tblMessage WHERE fldCh BETWEEN 240 AND 249 ORDER BY fldCh"), {}, &ok);
    if (!ok)
        return false;
    out.ansOnlyUsable = f.gfSetUseOutou;
    for (const QVariantList &r : messages) {
        const int ch = r.at(0).toInt();
        out.ansOnly.append({ch, r.at(1).toString()});
        // Channel 240 is code 192 and channel 249 is code 201.
        out.mfModeEnable[size_t(ch - 48)] = f.gfSetUseOutou;
    }
    return true;
}

QString ansTransInfoText(const AnsTransRow &row)
{
    const QString dest = row.destinations == 0 ? QStringLiteral("転送先 なし")
                                               : QStringLiteral("転送先 ") + gfnsToFullWidth(QString::number(row.destinations)) + QStringLiteral("ヶ所");
    return gfnsGetChText(row.channel, 2) + QLatin1Char('\n') + dest;
}

QString transOnlyNameText(const TransOnlyRow &row)
{
    if (row.name.isEmpty())
        return QString();
    return row.name + QLatin1Char('\n') + gfnsFormatTelText(row.tel, row.lineType);
}

QString transOnlyLineText(int lineType)
{
    switch (lineType) {
    case 0: return QStringLiteral("ﾀﾞｲﾔﾙｲﾝ");
    case 1: return QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ");
    case 2: return QStringLiteral("ﾌｯｷﾝｸﾞ");
    default: return QString();
    }
}

bool transOnlyPickable(const TransOnlyRow &row) { return row.exists && row.lineType == 1 && !row.tel.isEmpty(); }

// Sorts the code by range first. Stop, direct and unconditional transfer pass without looking at a
// flag; the other kinds pass or lead to a question according to theirs. Codes in the gaps, such as
// 21 or 50, are refused outright.
ModeCheck psbCheckModeRegistered(int m, const SetUseFlags &f)
{
    bool flag;
    if (m == 0 || m == 32 || (m >= 64 && m <= 163))
        return ModeCheck::Allowed;
    if (m >= 1 && m <= 20)
        flag = f.gfSetUseSentaku[size_t(m)];
    else if (m == 48 || m == 49)
        flag = f.gfSetUseTree[size_t(m - 47)];
    else if (m >= 192 && m <= 201)
        flag = f.gfSetUseOutou;
    else if (m == 176)
        flag = f.gfSetUseCS;
    else
        return ModeCheck::Refused;
    return flag ? ModeCheck::Allowed : ModeCheck::Ask;
}

// Turns the code back into the destination number, 64 giving 1. A null type counts as no voice
// warp.
bool pfnfIsVoiceWarpDest(platform::Database &db, int iMode)
{
    const QVariant type = db.scalar(QStringLiteral("SELECT fldLineType FROM tblTransList WHERE fldTransNo = ?"), {iMode - 63});
    return !type.isNull() && type.toInt() == 1;
}

ModeDisplay modeDisplayFor(int c, const SetUseFlags &f)
{
    ModeDisplay d;
    // Starts again from a default display, so a refusal shows stop with no frame or row. Selection
    // and tree codes are refused silently, the other kinds with a beep.
    const auto refuse = [&d](bool beep) {
        d = ModeDisplay{};
        d.refused = true;
        d.beep = beep;
        return d;
    };
    if (c == 0)
        return d;
    if (c >= 1 && c <= 20) {
        if (!f.gfModeUseSentaku)
            return refuse(false);
        return {1, 1, c, false, false, true};
    }
    // The row is the tree number: code 48 gives 1, code 49 gives 2.
    if (c == 48 || c == 49) {
        if (!f.gfModeUseTree)
            return refuse(false);
        return {2, 2, c - 47, false, false, true};
    }
    if (c >= 64 && c <= 163) {
        if (!f.gfSetUseMuzyouken)
            return refuse(true);
        return {4, 4, c - 63, false, false, true};
    }
    if (c >= 192 && c <= 201) {
        if (!f.gfModeUseOutou)
            return refuse(true);
        return {6, 6, c - 191, false, false, true};
    }
    if (c == 176)
        return f.gfModeUseCS ? ModeDisplay{5, 0, 0, false, false, true} : refuse(true);
    if (c == 32)
        return f.gfSetUseDirect ? ModeDisplay{3, 0, 0, false, false, true} : refuse(true);
    // Reached for codes outside all ranges, which differ from a refusal: the caller is told to
    // leave the display as it is.
    d.known = false;
    return d;
}

// Searches by guidance channel, not by pattern number: code 1 looks for channel 6. If several
// patterns share the channel, the lowest number wins; if none has it, the code itself serves as
// the number.
QString ansTransLabel(platform::Database &db, int code)
{
    const auto rows = db.query(QStringLiteral("SELECT fldGroupNo, fldGroupName FROM tblAnsTrans WHERE fldMessage = ? ORDER BY fldGroupNo"), {code + 5});
    const int pattern = rows.isEmpty() ? code : rows.first().at(0).toInt();
    const QString name = rows.isEmpty() ? QString() : rows.first().at(1).toString();
    return name.isEmpty() ? QStringLiteral("選択転送%1").arg(pattern) : name;
}

// Code 192 reads the comment of channel 240; without a comment the label ends in 192 - 191 = 1.
QString ansOnlyLabel(platform::Database &db, int code)
{
    const QString comment = db.scalar(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldType = 9 AND fldCh = ?"), {code + 48}).toString();
    return comment.isEmpty() ? QStringLiteral("応答専用%1").arg(code - 191) : comment;
}

// Decides from the use flags alone, without reading a table. For selection only pattern 1 counts,
// so with just pattern 2 usable the search goes on to the trees.
int presetStepMode(const SetUseFlags &f)
{
    if (f.gfSetUseSentaku[1])
        return 1;
    if (f.gfSetUseTree[1])
        return 48;
    if (f.gfSetUseTree[2])
        return 49;
    if (f.gfSetUseDirect)
        return 32;
    if (f.gfModeUseCS)
        return 176;
    if (f.gfSetUseMuzyouken)
        return 64;
    if (f.gfModeUseOutou)
        return 192;
    return 0;
}
