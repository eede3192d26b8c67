#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

struct ModeUseData;

namespace platform {
class Database;
}

// tblMessage as the message channel screen shows, edits and prints it.
namespace messagech {

constexpr int kTabCount = 9;

struct ChannelRow {
    int ch = 0;
    bool use = false;
    QString name;
    QString comment; // empty when absent
};

QString tabCaption(int tab);
int tabFirstChannel(int tab);
int tabLastChannel(int tab);
// Channels whose use the operator switches on the screen (1-4, 209-214, 238).
bool isUseEditable(int ch);
// Whether column 使用 shows "○" for a row of tab (editable channels: their stored flag).
bool useMark(int tab, const ChannelRow &row, const ModeUseData &modes);

// The channels of one tab in channel order; ok (if given) tells whether the file could be read.
QVector<ChannelRow> loadTab(platform::Database &db, int tab, bool *ok = nullptr);
// An empty comment is stored as an empty text.
bool storeComment(platform::Database &db, int ch, const QString &comment);
bool storeUse(platform::Database &db, int ch, bool use);

// The print grid: rows 1-249 are channels 1-249 with 種類 (the tab's caption on its first row),
// ch, 使用, メッセージ名 and コメント.
QStringList printHeads();
QVector<QStringList> printRows(platform::Database &db, const ModeUseData &modes);

} // namespace messagech
