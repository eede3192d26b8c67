#pragma once

#include "editors/flow/FlowData.h"

#include <QHash>
#include <QString>

#include <optional>

namespace platform {
class Database;
}

// The hover texts of the call-flow page's boxes as plain functions of the stored rows.
namespace flow {

struct SummaryData {
    QHash<int, TensouRow> items;
    int connectType = 0;
    // Bell-time call destination numbers; empty when the row is missing.
    std::optional<int> sentakuBellDest;
    std::optional<int> treeBellDest;
    // Name and telephone number of the destinations above (list entries only).
    QHash<int, std::pair<QString, QString>> dests;
};

// Reads the rows a summary needs from an open working database; the destinations through the list.
SummaryData readSummaryData(platform::Database &db);

// The summary of cmdSetting(index) (empty for a box without one). Index 0 gives nullopt: the
// description keeps its text.
std::optional<QString> settingSummary(int index, const SummaryData &data);

// The hint of a message box with the given Tag.
QString messageHint(int tag, const QHash<int, MessageRow> &messages);

// The hint of cmdTouroku(index); nullopt leaves the description as it is.
std::optional<QString> tourokuHint(int index);

} // namespace flow
