/*
 * Maps the nine tabs of the channel screen to fixed channel ranges and moves the matching
 * tblMessage rows between the database and plain structs. loadTab reads one range, useMark
 * combines a row's stored flag with the operating modes, and printRows runs both over every tab to
 * build the grid. The functions keep no state; the caller supplies the database and the mode data.
 */
#include "editors/message/MessageStore.h"

#include "model/MessageChMap.h"
#include "platform/Database.h"
#include "registration/mdlUsedTrans.h"

#include <array>

namespace messagech {

namespace {

struct TabDef {
    const char *caption;
    int first;
    int last;
};
// The ranges ascend and join without gaps or overlaps from 1 to 249, so each channel belongs to
// exactly one tab. printRows depends on this to fill its grid.
constexpr std::array<TabDef, kTabCount> kTabs = {{
    {"共通メッセージ", 1, 5},
    {"選択転送", 6, 25},
    {"ダイレクト転送", 26, 26},
    {"ツリー転送", 27, 208},
    {"転送案内", 209, 214},
    {"呼出案内", 215, 225},
    {"着信案内", 226, 236},
    {"お待たせ", 237, 239},
    {"応答専用", 240, 249},
}};

// Tabs count from 1. A number outside 1 to kTabCount falls back to the first tab instead of
// indexing past the table.
const TabDef &def(int tab) { return kTabs[std::size_t(tab >= 1 && tab <= kTabCount ? tab - 1 : 0)]; }

bool stored(const QVariant &v) { return v.toInt() != 0; }

} // namespace

QString tabCaption(int tab) { return QString::fromUtf8(def(tab).caption); }
int tabFirstChannel(int tab) { return def(tab).first; }
int tabLastChannel(int tab) { return def(tab).last; }

bool isUseEditable(int ch)
{
    return (ch >= CH_GREETING && ch <= CH_END) || (ch >= CH_NO_ANSWER && ch <= CH_TRANSFERRING) || ch == CH_CS_SECOND;
}

// A cleared stored flag settles the answer at once. Otherwise the tab's mode must be on as well,
// except for CH_CS_SECOND on tab 8, whose own flag is enough, and for tabs with no mode of their
// own.
bool useMark(int tab, const ChannelRow &row, const ModeUseData &modes)
{
    if (!row.use)
        return false;
    switch (tab) {
    case 2:
        return modes.SentakuUse;
    case 3:
        return modes.DirectUse;
    case 4:
        return modes.TreeUse;
    case 8:
        return row.ch == CH_CS_SECOND || modes.CSUse;
    case 9:
        return modes.OutouUse;
    default:
        return true;
    }
}

QVector<ChannelRow> loadTab(platform::Database &db, int tab, bool *ok)
{
    QVector<ChannelRow> rows;
    const auto found = db.query(QStringLiteral("SELECT fldCh, fldUse, fldName, fldComment FROM tblMessage WHERE fldCh BETWEEN ? AND ? ORDER BY fldCh"),
                                {tabFirstChannel(tab), tabLastChannel(tab)}, ok);
    for (const QVariantList &r : found)
        rows.push_back(ChannelRow{r.value(0).toInt(), stored(r.value(1)), r.value(2).toString(), r.value(3).toString()});
    return rows;
}

bool storeComment(platform::Database &db, int ch, const QString &comment)
{
    // A null QString is swapped for an empty one that is not null, so the bound value is a text
    // and not a null string.
    return db.execute(QStringLiteral("UPDATE tblMessage SET fldComment = ? WHERE fldCh = ?"), {comment.isNull() ? QString(QLatin1String("")) : comment, ch});
}

bool storeUse(platform::Database &db, int ch, bool use) { return db.execute(QStringLiteral("UPDATE tblMessage SET fldUse = ? WHERE fldCh = ?"), {use, ch}); }

QStringList printHeads()
{
    return {QStringLiteral("種類"), QStringLiteral("ch"), QStringLiteral("使用"), QStringLiteral("メッセージ名"), QStringLiteral("コメント")};
}

QVector<QStringList> printRows(platform::Database &db, const ModeUseData &modes)
{
    // Every channel gets its number first, so a channel for which the table returns nothing still
    // prints as a row.
    QVector<QStringList> rows(CH_NAMED_COUNT);
    for (int ch = 1; ch <= CH_NAMED_COUNT; ++ch)
        rows[ch - 1] = QStringList{QString(), QString::number(ch), QString(), QString(), QString()};
    for (int tab = 1; tab <= kTabCount; ++tab) {
        const int first = tabFirstChannel(tab);
        const QVector<ChannelRow> channels = loadTab(db, tab);
        for (int k = 0; k < channels.size(); ++k) {
            // Grid rows count from 0 and channels from 1: the first row of tab 2 has r = 6 and
            // goes to rows[5].
            const int r = first + k;
            if (r < 1 || r > CH_NAMED_COUNT)
                break;
            QStringList &row = rows[r - 1];
            if (k == 0)
                row[0] = tabCaption(tab);
            row[2] = useMark(tab, channels[k], modes) ? QStringLiteral("○") : QString();
            row[3] = channels[k].name;
            row[4] = channels[k].comment;
        }
    }
    return rows;
}

} // namespace messagech
