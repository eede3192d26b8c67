#pragma once

#include "editors/StoreStatements.h"
#include "editors/dest/DestRules.h"
#include "platform/MsgBox.h"
#include "platform/Result.h"
#include "registration/TransListClass.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

namespace platform {
class Database;
}

// The first to third destinations of the direct, hold and answer-only kinds (tblDirect items 4-11,
// tblCS and tblOutou items 1-3) and the rules of their editor frmTourokuDirect_CS_Outou, without
// widgets: which line types a slot takes, how a summary cell looks, the input checks, and storing
// and deleting with the destination list's use counts kept in step.
namespace editors::direct {

constexpr int GUIDE_GROUP_NODIAL = 0; // "未選択"
constexpr int GUIDE_GROUP_DIAL = 1;   // "選択時"
constexpr int CH_CALL_FIRST = 215;
constexpr int CH_ARRIVAL_FIRST = 226;
constexpr int GUIDE_CHANNELS = 11;

struct TransRowItem {
    quint8 TransNo = registration::TRANSNO_NONE;
    bool TransUse = false;
    bool operator==(const TransRowItem &) const = default;
};
using TransRows = std::array<TransRowItem, 3>;

// True for the kinds the editor serves: 2 direct, 4 hold, 5 answer-only.
bool isEditorKind(int kind);
QString kindTable(int kind);
// "未選択" for the direct kind, empty for the other two.
QString kindPrefix(int kind);
// The row label of slot 1-3: prefix, "第", the half-width digit, "転送先".
QString transRowLabel(int kind, int slot);
// The guidance row of a group: "未選択呼出案内ch" ...
QString guideRowLabel(int group, bool isCall);

// Allowed line types: [slot 0-2][LineTypeCode 0-5].
using LineTypeMatrix = std::array<std::array<bool, 6>, 3>;
LineTypeMatrix allowedLineTypes(int kind, bool voiceWarpUse, int connectType);

// The loader's rule: slots 2 and 3 are taken off the screen (hold when only the first destination
// applies; answer-only unless a dial-in connection calls more than until the answer).
bool laterSlotsCleared(int kind, bool firstTransOnly, int connectType, int outouCall);
// Whether the first call-next box may open when slot 1 gets a destination from the chooser.
bool callNextAllowed(int kind, bool firstTransOnly, int connectType, int outouCall);

// The compaction of three rows: numbers whose entry has no telephone number (other than the
// general destination 0) are dropped, the rest close up; use flags travel with their numbers.
// telOf answers the entry's telephone number, nullopt when the list could not be read: then the
// answer is nullopt and nothing may be written.
using TelLookup = std::function<std::optional<QString>(quint8 transNo)>;
std::optional<TransRows> packRows(TransRows rows, const TelLookup &telOf);

// One cell of the summary grid.
enum class CellState {
    Unavailable, // the kind's settings do not call this slot: button face, text left alone
    Cut,         // direct kind without any unselected destination, column 1
    Blank,       // direct kind without any unselected destination, columns 2 and 3
    General,     // destination 0
    Hidden,      // empty slot, slot not in use, or an entry without number: white on white
    Shown,       // a list destination that is called
};
struct CellLook {
    CellState state = CellState::Hidden;
    QString text;
    QColor back; // invalid: unchanged (Unavailable: the button face)
    QColor fore; // invalid: unchanged
};
struct GridContext {
    int kind = 2;
    int outouCall = 0;
    int connectType = 0;
    bool firstTransOnly = false;
    bool anyDirectDest = true; // direct kind: some unselected row holds a number
};
CellLook callToCell(const GridContext &c, int column, const TransRowItem &row, const registration::TransListItem &entry);

// The colour of a line type's badge and cells: the panels' shared rule.
using dest::lineTypeColour;

// What the slots hold when the operator registers.
struct SlotInput {
    QString Name;
    QString Tel;
    quint8 LineType = registration::LINETYPE_NONE;
};
struct EditorInput {
    std::array<SlotInput, 3> slot;
    bool callNext0 = false;
    bool callNext0Enabled = false;
    bool callNext1 = false;
    bool callNext1Enabled = false;
    LineTypeMatrix allowed{};
    int callCh0 = 0;    // the unselected guidance as picked (channel or 0)
    int arrivalCh0 = 0;
    // Slot i (0-2) is called: slot 1 always, slots 2 and 3 while their box is ticked and enabled.
    bool inUse(int i) const;
};

struct CheckSettings {
    int callAction = 0;   // TS_CS_CALL_ACTION
    int trafficTally = 0; // TS_CS_TRAFFIC_TALLY
    int dialInDigits = 0;
};
struct CheckFailure {
    enum Focus { None, Chooser, Tel };
    int code = -1; // TransInputMessages code; -1 passed
    int slot = 0;  // 1-3 for the slot label, 0 none
    Focus focus = None;
    bool passed() const { return code < 0; }
};
CheckFailure checkInput(int kind, const EditorInput &in, const CheckSettings &s);

enum class StoreOutcome {
    Done,     // stored; gfDataChanged set
    Declined, // the operator answered No
    ListFull, // the destination list holds its maximum: nothing stored
    Failed,   // the database or the list failed: rolled back, nothing stored
};
struct StoreResult {
    StoreOutcome outcome = StoreOutcome::Failed;
    std::array<quint8, 3> numbers{registration::TRANSNO_NONE, registration::TRANSNO_NONE, registration::TRANSNO_NONE};
    QString errorText;
};

using Ask = std::function<int(const platform::msgbox::Request &)>;

struct GuideMessage {
    int ch = 0;
    QString name;
    QString comment;
};

// The rows of one kind over a connection the caller owns. Every write runs in one transaction;
// the destination list joins it through the same connection.
class TourokuDirectStore final : private editors::StoreStatements {
public:
    TourokuDirectStore(platform::Database &db, int kind, Ask ask = {});
    ~TourokuDirectStore();
    TourokuDirectStore(const TourokuDirectStore &) = delete;
    TourokuDirectStore &operator=(const TourokuDirectStore &) = delete;

    int kind() const { return m_kind; }

    // mfnuGetTransRow: the row of slot 1-3; an error when it is missing or unreadable.
    platform::Result<TransRowItem> getTransRow(int slot);
    platform::Result<TransRows> getTransRows();
    // msbSetTransRow: writes one row; the direct kind's presence row follows.
    bool setTransRow(int slot, const TransRowItem &item);
    // mfnfHasTransDest: some slot holds a number other than 255.
    platform::Result<bool> hasTransDest();
    // msbPackTransRows, then (direct kind) the presence row. False, nothing written, when the
    // list or the database failed.
    bool packTransRows();

    // Guidance channels of tblDirect: calling 0, arrival 0, calling 1, arrival 1.
    platform::Result<std::array<int, 4>> guideChannels();
    // msbSaveGuideCh with the picked channel (0 for none).
    bool saveGuideCh(int group, bool isCall, int channel);
    // tblMessage rows of the calling (215-225) or arrival (226-236) channels.
    platform::Result<QVector<GuideMessage>> guideMessages(bool isCall);

    // cmdSet after the checks passed: the overwrite question, then registering in the list and
    // storing the rows (and the unselected guidance) in one transaction.
    StoreResult regist(const EditorInput &in);
    // cmdDelete: the question, then releasing and clearing in one transaction.
    StoreResult remove();

private:
    bool exec(const QString &sql, const QVariantList &params);
    bool writeRow(int slot, const TransRowItem &item);
    bool refreshPresence();
    bool runTransaction(const std::function<void()> &writes);
    int askTrans(int code);
    StoreResult finish(StoreResult r);

    int m_kind;
    Ask m_ask;
};

} // namespace editors::direct
