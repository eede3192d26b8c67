#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace platform {
class Database;
class Transaction;
}

// The per-line settings of the line tab without widgets: which editor serves a grid row, the
// codes behind the choices, and the writers with their rules (ND line and bell polarity, the
// voice-warp representative line, lines in use, copy to all lines, factory values).
namespace setting {

enum class LineEditor { TwoWay, ThreeWay, FourWay, List5, List7, List9, TenKey, LineTenKey };

struct LineRow {
    int item = 0;        // fldOrder (560: the line-use row's tally group)
    LineEditor editor = LineEditor::TwoWay;
    int frame = 0;       // frasetting element
    QString caption;     // frame caption when the row is clicked
    QString keyCaption;  // frame caption when the row is reached with the keys
};
// Rows 1-41 of the line grid; an empty LineRow (item 0) for any other row.
LineRow lineRow(int row);

// Captions of a choice item in option or list order.
QStringList lineChoiceCaptions(int item);
// Stored code of a choice (option index or list position); -1 when the item stores nothing for it.
int lineChoiceValue(int item, int index);
// The choice that shows a stored code: -1 when none of the shown choices stands for it.
int lineChoiceIndex(int item, int stored);

// A millisecond entry is stored in 2 ms units; an odd entry rounds up to the next unit, so a
// stored value never falls below the entry's minimum.
int halfMsCode(int ms);

// Limits of a numeric per-line item in the units entered (voiceOffDelayMs: the line's item 212
// in ms, which raises the minimum of item 211).
struct LineTenKey {
    int min = 0, max = 0, init = 0;
    bool halfMs = false;
};
bool lineTenKey(int item, int voiceOffDelayMs, LineTenKey &limits);

// Voice-warp method text of one line (item 320): individual when no line holds 1.
QString voiceWarpMethodText(const QVector<int> &allLines, int value);

// The refusal text of the ND line / bell polarity rule for the operator's choice of option index
// on item 30 or 80 of a line, given the line's stored 30 and 80; empty when the choice may go on.
QString ndBellRefusal(int item, int index, int lineConnect, int bellPolarity);

// Items copied by "全回線コピー" one at a time (besides the 33 block items), and the fixed
// factory values of the items outside the block.
struct FixedItem {
    int item;
    int value;
};
const QVector<FixedItem> &factoryFixedItems();
// The 34 items of grid rows 1-34 in row order.
const QVector<int> &blockItems();

// Reads and writes the per-line rows of the working data. Every writer marks the data changed
// when it changed a stored value, or when the operator made the choice (userEdit). Each writer is
// one transaction: on a failure nothing is written, the data stays unmarked, the failure sink
// hears of it and the writer returns false.
class LineStore final {
public:
    explicit LineStore(platform::Database &db) : m_db(db) {}

    // Told of every failed write (the screen shows its message there).
    void setFailureSink(std::function<void(const QString &)> sink) { m_failed = std::move(sink); }

    int value(int item, int line) const;
    int group(int line) const;
    QVector<int> allLines(int item) const;
    QVector<bool> linesInUse() const;

    bool writeValue(int item, int line, int value, bool userEdit);
    bool writeGroup(int line, int group, bool userEdit);
    // Individual (0) or bulk with this line as the representative line (1).
    bool applyVoiceWarpMethod(int line, int index, bool userEdit);
    bool setLineUse(int line, bool inUse, bool userEdit);

    // Copies line's settings to every line (its voice-warp method, line use and the unit items
    // stay as they were).
    bool copyLineToAll(int line);
    // Every line back to the template's values: lines 1-6 in use, group 1, the fixed items, the
    // template's group names where they are not empty. Nothing is written when the template
    // cannot be read or its rows do not line up with the working data, or when a write fails.
    enum class Reset { Done, TemplateUnfit, NotStored };
    Reset factoryReset(platform::Database &templ);

    QStringList groupNames() const;
    // The cleaned name (at most 20 bytes of code page 932, never half a character) is stored
    // unless it is empty; returns what the screen keeps as the group's name (the stored name
    // when the write failed).
    QString storeGroupName(int index, const QString &text, bool userEdit);

private:
    // One write of an operation: true when it changed a row (a failure is kept in t).
    static bool write(platform::Transaction &t, const QString &sql, const QVariantList &params);
    static bool lineUse(platform::Transaction &t, int line, bool inUse);
    static bool groupName(platform::Transaction &t, int index, const QString &name);
    bool finish(platform::Transaction &t, bool markChanged);

    platform::Database &m_db;
    std::function<void(const QString &)> m_failed;
};

} // namespace setting
