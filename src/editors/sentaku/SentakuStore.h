#pragma once

#include "editors/StoreStatements.h"
#include "editors/StoreValues.h"

#include "model/mdlReaders.h"
#include "platform/MsgBox.h"
#include "registration/check/UseFlags.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

namespace platform {
class Database;
}
namespace registration {
class TransListClass;
}

// Storage of the selection transfer editor (frmTourokuSentaku): the 20 patterns of tblAnsTrans and
// their ten entries each in tblTransInfo. Every change runs in one transaction with the use counts
// of the destination list, so a failure leaves rows and counts as they were.
namespace editors::sentaku {

constexpr int SENTAKU_PATTERN_COUNT = 20;
constexpr int SENTAKU_STEP_COUNT = 9;
constexpr int SENTAKU_STEP_UNSELECTED = 10;
constexpr int SENTAKU_GROUP_BELLCALL = 21;

// One tblTransInfo row.
struct EntryRow {
    int step = 0;
    QString selectNo;
    std::array<int, 3> transNo{255, 255, 255};
    bool call1To2 = false;
    bool call2To3 = false;
    bool use = false;
    bool transCut = false;
    int callCh = 0;
    int arrivalCh = 0;
    bool operator==(const EntryRow &) const = default;
    registration::check::SentakuSlots slotSet() const { return {transNo, call1To2, call2To3}; }
    // Whether slot i (0-2) holds a use of its number, by the one rule of the selection entries.
    bool counted(int i) const { return registration::check::sentakuSlotCounted(slotSet(), i, step, transCut); }
};

// One destination slot of the entry panel as the operator left it (option 3 = "一般/ND").
using SentakuSlot = editors::DestSlot;

// The entry panel.
struct SentakuPanel {
    QString txtSelect;
    std::array<SentakuSlot, 3> dest;
    bool chkCall1to2 = false;
    bool chkCall2to3 = false;
    int miCallCh = 0;
    int miArrivalCh = 0;
    QString txtPatternName;
};

enum class Outcome {
    Done,     // written; gfDataChanged is set
    Declined, // the operator answered No: nothing written
    Refused,  // a check failed after its message: nothing written
    Failed,   // the database or the destination list failed: rolled back
};

struct StoreResult {
    Outcome outcome = Outcome::Refused;
    int step = 0;           // the row written (1-10)
    bool overwrite = false; // a registered selectable entry was replaced
    std::array<quint8, 3> lineType{0, 0, 0};
    bool call1To2 = false;
    bool call2To3 = false;
    QString patternName; // the name written (a pattern deletion: the template's)
    QString errorText;
};

// Status of a pattern button after both colour passes.
enum class PatternStatus { Empty, Ok, Fault };

using Ask = std::function<int(const platform::msgbox::Request &)>;

class SentakuStore final : private editors::StoreStatements {
public:
    // db: the working database the editor holds open. Every box goes through ask; without one,
    // through the program's message boxes.
    explicit SentakuStore(platform::Database &db, Ask ask = {});
    ~SentakuStore();
    SentakuStore(const SentakuStore &) = delete;
    SentakuStore &operator=(const SentakuStore &) = delete;

    registration::TransListClass &list() { return *m_list; }

    // Readers.
    EntryRow entry(int pattern, int step);
    QString patternName(int pattern);
    int selectDigits();             // item 105 of the selection kind
    bool arrivalGuidanceAllowed();  // item 110 is 1 (ring-back tone)
    LineTypeUse lineTypeUse();      // the line types the unit's connection type allows
    QStringList guideNames(bool arrival); // 12 captions: "使用しない", then the comments of the channels
    // The first free selectable step, 9 when steps 1-8 are in use; current when step 1 is free.
    int firstFreeStep(int pattern, int current);
    std::array<PatternStatus, 20> patternStatus();

    // The store command for grid row `row` (1-9 selectable, 10 the unselected entry).
    StoreResult store(int pattern, int row, const SentakuPanel &panel);
    // Asks, then deletes the entry of `row` (selectable entries after it move up).
    StoreResult deleteEntry(int pattern, int row);
    // Asks, then deletes every entry of the pattern and gives it the template's name.
    StoreResult deletePattern(int pattern, const QString &templatePath);

    // Silent upkeep: gfDataChanged stays as it is. False when the database failed.
    bool savePatternName(int pattern, const QString &name, QString *cleaned = nullptr);
    bool cleanEntry(int pattern, int step);
    bool packEntries(int pattern);
    bool resetAnsTransUse();

    QString lastError() const { return m_error; }

private:
    bool begin();
    int ask(const QString &text, int style, const QString &caption = QString());
    StoreResult refuse(int code, int dest);
    StoreResult finish(StoreResult r, bool changed);

    QVector<EntryRow> readEntries(int pattern, int first, int last);
    void writeEntry(int pattern, const EntryRow &row);
    void releaseHeld(const EntryRow &row);
    void adjustCounts(const EntryRow &before, const EntryRow &after);
    void clearEntry(int pattern, int step);
    void moveEntriesUp(QVector<EntryRow> &steps, int from);
    void resetPatternUse(int pattern);
    StoreResult storeRow(int pattern, int step, const SentakuPanel &panel, bool unselected);

    int connectType();
    bool voiceWarpUse();
    int dialInDigits();
    int tensouValue(int item);

    Ask m_ask;
    std::unique_ptr<registration::TransListClass> m_list;
};

} // namespace editors::sentaku
