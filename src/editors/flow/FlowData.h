#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace platform {
class Database;
}

// What the call-flow display and its summaries read of the working data, read in one go so that
// the rules themselves are plain functions.
namespace flow {

struct MessageRow {
    QString name;
    QString comment;
    bool use = false;
};

struct TensouRow {
    QString name;
    std::optional<int> value; // empty: the field holds no value
    QString tel;
};

// Calling and arrival guidance marks of one transfer kind, indexed by guidance number 0-11
// (calling channel 214 + n, arrival channel 225 + n; 0 collects "none").
struct GuideMarks {
    std::array<bool, 12> call{};
    std::array<bool, 12> arrival{};
    bool anyCall() const;
    bool anyArrival() const;
};

struct FlowData {
    int connectType = 0;
    bool voiceWarp = false;
    QHash<int, MessageRow> messages; // by channel
    QHash<int, TensouRow> items;     // tblTensouSetting by fldItemNo
    GuideMarks guide;                // of the page's kind (pages 0-2)

    std::optional<int> value(int item) const;
};

// Every tblMessage row by channel (the first row of a channel).
QHash<int, MessageRow> readMessages(platform::Database &db);

// Every tblTensouSetting row by item (the first row of an item).
QHash<int, TensouRow> readTensouRows(platform::Database &db);
// The connection type of the trunk lines (the first row of the setting).
int readConnectType(platform::Database &db);

// Reads what page 0-5 shows from an open working database.
FlowData readFlowData(platform::Database &db, int page);

// The guidance channels a transfer kind refers to.
GuideMarks sentakuGuideCh(platform::Database &db);
GuideMarks treeGuideCh(platform::Database &db);
GuideMarks directGuideCh(platform::Database &db);

} // namespace flow
