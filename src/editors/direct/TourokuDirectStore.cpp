/*
 * Holds the rules for the three destination slots of the direct, CS and outou kinds and writes
 * them to the database. The free functions decide which line types a slot takes, how a grid cell
 * looks and whether an input is acceptable; the store class reads and writes the rows. regist()
 * does not repeat checkInput(), so the editor has to run the check first. Writes are grouped in
 * runTransaction(), where steps report trouble through fail() and the shared m_ok instead of
 * return values. Storing and removing also keep the use counts of the destination list in step
 * with the rows.
 */
#include "editors/direct/TourokuDirectStore.h"

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "editors/StoreValues.h"
#include "model/TransKind.h"
#include "platform/Database.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDirectStore, "rud.editors.direct")

namespace editors::direct {

using registration::isListNumber;
using registration::LINETYPE_DIALIN;
using registration::LINETYPE_GENERAL;
using registration::LINETYPE_HOOKING;
using registration::LINETYPE_NONE;
using registration::LINETYPE_VOICEWARP;
using registration::TRANSNO_GENERAL;
using registration::TRANSNO_NONE;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// The three helpers split the values 0-5 into pairs. A value outside them matches none, and
// allowedLineTypes() then applies just the rules of the kind.
bool dialInConnection(int c) { return c == 2 || c == 3; }
bool hookingConnection(int c) { return c == 4 || c == 5; }
bool generalConnection(int c) { return c == 0 || c == 1; }

} // namespace

bool isEditorKind(int kind) { return kind == TRANSKIND_DIRECT || kind == TRANSKIND_CS || kind == TRANSKIND_OUTOU; }

// A table name cannot be bound as a parameter, so it is put into the SQL text. The empty answer
// for other kinds must not get that far, which is why getTransRow() and runTransaction() test
// isEditorKind() first.
QString kindTable(int kind)
{
    switch (kind) {
    case TRANSKIND_DIRECT:
        return QStringLiteral("tblDirect");
    case TRANSKIND_CS:
        return QStringLiteral("tblCS");
    case TRANSKIND_OUTOU:
        return QStringLiteral("tblOutou");
    default:
        return QString();
    }
}

QString kindPrefix(int kind) { return kind == TRANSKIND_DIRECT ? QStringLiteral("未選択") : QString(); }

// This label is the key that finds the row through fldItemName, so changing its wording would lose
// the stored rows. Slots count from 1: slot 2 gives 未選択第2転送先 for the direct kind and 第2転送先 for the
// others.
QString transRowLabel(int kind, int slot) { return kindPrefix(kind) + QStringLiteral("第%1転送先").arg(slot); }

// Also a row key, in tblDirect, and bound to the stored wording in the same way.
QString guideRowLabel(int group, bool isCall)
{
    return (group == GUIDE_GROUP_NODIAL ? QStringLiteral("未選択") : QStringLiteral("選択時")) +
           (isCall ? QStringLiteral("呼出案内ch") : QStringLiteral("着信案内ch"));
}

// Indexed by slot, then by line type. Every slot starts with all types but entry 3, and the rules
// of the kind and the connection then switch columns off or on, a later rule overriding an earlier
// one. For the CS kind on connection 0 with voice warp in use, hooking and dial-in go, the general
// line is allowed, and voice warp remains for slots 2 and 3.
LineTypeMatrix allowedLineTypes(int kind, bool voiceWarpUse, int connectType)
{
    LineTypeMatrix m{};
    for (auto &slot : m)
        slot = {true, true, true, false, true, true};
    const auto refuse = [&m](int type) {
        for (auto &slot : m)
            slot[type] = false;
    };
    const auto allow = [&m](int type) {
        for (auto &slot : m)
            slot[type] = true;
    };
    if (kind == TRANSKIND_DIRECT) {
        refuse(LINETYPE_VOICEWARP);
        refuse(LINETYPE_GENERAL);
        if (dialInConnection(connectType))
            refuse(LINETYPE_HOOKING);
        else if (hookingConnection(connectType))
            refuse(LINETYPE_DIALIN);
    } else if (kind == TRANSKIND_CS) {
        // The first slot loses voice warp whatever the setting; the later two lose it below when
        // voiceWarpUse is off.
        m[0][LINETYPE_VOICEWARP] = false;
        refuse(LINETYPE_HOOKING);
        if (dialInConnection(connectType)) {
            refuse(LINETYPE_GENERAL);
        } else if (generalConnection(connectType)) {
            refuse(LINETYPE_DIALIN);
            allow(LINETYPE_GENERAL);
        }
        if (!voiceWarpUse)
            refuse(LINETYPE_VOICEWARP);
    } else if (kind == TRANSKIND_OUTOU) {
        refuse(LINETYPE_VOICEWARP);
        refuse(LINETYPE_HOOKING);
        if (dialInConnection(connectType)) {
            refuse(LINETYPE_GENERAL);
        } else if (generalConnection(connectType) || hookingConnection(connectType)) {
            refuse(LINETYPE_DIALIN);
            allow(LINETYPE_GENERAL);
        }
    }
    return m;
}

bool laterSlotsCleared(int kind, bool firstTransOnly, int connectType, int outouCall)
{
    if (kind == TRANSKIND_CS)
        return firstTransOnly;
    // The later slots survive only on a dial-in connection with outouCall other than 1: connection
    // 2 with outouCall 2 keeps them, connection 0 clears them.
    if (kind == TRANSKIND_OUTOU)
        return !(dialInConnection(connectType) && outouCall != 1);
    return false;
}

// Drops rows whose list entry has no number, then closes the gaps while keeping the order. A
// failed lookup gives nullopt, so that a read error is not mistaken for an empty entry and nothing
// is written on the strength of it.
std::optional<TransRows> packRows(TransRows rows, const TelLookup &telOf)
{
    for (TransRowItem &r : rows) {
        // The general line has no list entry to look up and stays as it is.
        if (r.TransNo == TRANSNO_GENERAL)
            continue;
        if (r.TransNo != TRANSNO_NONE) {
            const std::optional<QString> tel = telOf(r.TransNo);
            if (!tel)
                return std::nullopt;
            if (!tel->isEmpty())
                continue;
        }
        r = TransRowItem{};
    }
    const auto empty = [&rows](int i) { return rows[i].TransNo == TRANSNO_NONE; };
    // Slot 3 moves up before slot 2 does, so a lone destination in slot 3 reaches slot 1 in two
    // moves: (-, -, 7) becomes (-, 7, -) and then (7, -, -). With (-, 5, 7) this step does nothing
    // and the next gives (5, 7, -). TransNo and TransUse travel together.
    if (empty(1) && !empty(2)) {
        rows[1] = rows[2];
        rows[2] = TransRowItem{};
    }
    if (empty(0) && !empty(1)) {
        rows[0] = rows[1];
        rows[1] = TransRowItem{};
        if (!empty(2)) {
            rows[1] = rows[2];
            rows[2] = TransRowItem{};
        }
    }
    return rows;
}

// The tests run from the whole row to the single entry, and the first that matches decides. A
// direct row without destinations shows the cut in column 1, a later column ruled out by the
// settings comes next, then the general line, and last the list entry.
CellLook callToCell(const GridContext &c, int column, const TransRowItem &row, const registration::TransListItem &entry)
{
    if (c.kind == TRANSKIND_DIRECT && !c.anyDirectDest) {
        if (column == 1)
            return CellLook{CellState::Cut, QStringLiteral("切断"), dest::cutColour(), kWhite};
        return CellLook{CellState::Blank, QString(), kWhite, kBlack};
    }
    if (column >= 2) {
        const bool unavailable = (c.kind == TRANSKIND_OUTOU && c.outouCall == 1) ||
                                 (c.kind == TRANSKIND_OUTOU && c.outouCall == 2 && !dialInConnection(c.connectType)) ||
                                 (c.kind == TRANSKIND_CS && c.firstTransOnly);
        if (unavailable)
            return CellLook{CellState::Unavailable, QString(), QColor(), QColor()};
    }
    if (row.TransNo == TRANSNO_GENERAL)
        return CellLook{CellState::General, QStringLiteral("一般/ND"), lineTypeColour(LINETYPE_GENERAL), kBlack};
    const QString text = entry.Name.isEmpty() ? entry.Tel : entry.Name;
    // White on white: the cell carries the text but does not show it, which applies to an entry
    // without a number or a row not in use.
    if (entry.Tel.isEmpty() || !row.TransUse)
        return CellLook{CellState::Hidden, text, kWhite, kWhite};
    // A list entry of the general type is passed as -1 and gets an invalid colour; the general
    // colour belongs to rows marked TRANSNO_GENERAL above.
    return CellLook{CellState::Shown, text, lineTypeColour(entry.LineType == LINETYPE_GENERAL ? -1 : entry.LineType), kBlack};
}

// A ticked box counts only while it is enabled. If both are ticked but slot 2 has lost its
// destination, callNextChain() disables the second box and slot 3 is not in use. Slot 3 does not
// look at the first box, so it relies on the chain having cleared the second one.
bool EditorInput::inUse(int i) const
{
    if (i == 0)
        return true;
    if (i == 1)
        return callNext0 && callNext0Enabled;
    return callNext1 && callNext1Enabled;
}

// The checks run in a fixed order and the first failure is returned. Its second value is the slot,
// 1-3, or 0 when no single slot is named.
CheckFailure checkInput(int kind, const EditorInput &in, const CheckSettings &s)
{
    const auto lt = [&in](int i) { return int(in.slot[i].LineType); };
    // The range test comes before the lookup, so a type outside 0-5 is refused instead of indexing
    // past the row.
    const auto allowed = [&in, &lt](int i) { return lt(i) >= 0 && lt(i) < 6 && in.allowed[i][lt(i)]; };
    // Steps 1-3: a line type the slot does not take.
    for (int i = 0; i < 3; ++i)
        if (in.inUse(i) && !allowed(i))
            return CheckFailure{16, i + 1, CheckFailure::None};
    if (kind == TRANSKIND_CS || kind == TRANSKIND_OUTOU) {
        int general = 0;
        for (int i = 0; i < 3; ++i)
            if (in.inUse(i) && lt(i) == LINETYPE_GENERAL)
                ++general;
        if (general >= 2)
            return CheckFailure{13, 0, CheckFailure::None};
        // Two slots that are both still empty and of one type are alike as well, so they are
        // reported here as duplicates before the check for a missing number is reached.
        const auto alike = [&in](int a, int b) {
            return in.slot[a].Tel == in.slot[b].Tel && in.slot[a].LineType == in.slot[b].LineType && in.slot[a].Name == in.slot[b].Name;
        };
        if ((in.inUse(1) && alike(0, 1)) || (in.inUse(2) && alike(0, 2)) || (in.inUse(1) && in.inUse(2) && alike(1, 2)))
            return CheckFailure{13, 0, CheckFailure::None};
    }
    if (kind == TRANSKIND_CS) {
        // Stricter than the comparison above for voice warp: the same number in slots 2 and 3 is
        // refused even under different names.
        if (in.inUse(1) && in.inUse(2) && lt(1) == LINETYPE_VOICEWARP && lt(2) == LINETYPE_VOICEWARP && in.slot[1].Tel == in.slot[2].Tel)
            return CheckFailure{14, 0, CheckFailure::None};
        if (s.trafficTally == 0 && s.callAction == 0)
            for (int i = 0; i < 3; ++i)
                if (in.inUse(i) && !in.slot[i].Tel.isEmpty() && lt(i) != LINETYPE_GENERAL)
                    return CheckFailure{18, 0, CheckFailure::None};
    }
    for (int i = 0; i < 3; ++i)
        if (in.inUse(i) && in.slot[i].Tel.isEmpty() && lt(i) != LINETYPE_GENERAL)
            return CheckFailure{7, i + 1, CheckFailure::Chooser};
    // The length must match exactly: with dialInDigits at 4, both 123 and 12345 are refused. Empty
    // numbers have already been caught by the check before.
    for (int i = 0; i < 3; ++i)
        if (in.inUse(i) && lt(i) == LINETYPE_DIALIN && in.slot[i].Tel.size() != s.dialInDigits)
            return CheckFailure{10, i + 1, CheckFailure::Tel};
    return CheckFailure{};
}

// ---- the store ------------------------------------------------------------------------------

TourokuDirectStore::TourokuDirectStore(platform::Database &db, int kind, Ask ask)
    : StoreStatements(db, lcDirectStore, "destination rows"), m_kind(kind), m_ask(std::move(ask))
{
}

TourokuDirectStore::~TourokuDirectStore() = default;

// Every write here names a row by its last parameter: a statement that changes none has failed.
bool TourokuDirectStore::exec(const QString &sql, const QVariantList &params)
{
    if (StoreStatements::exec(sql, params) && m_db.changes() == 0)
        fail(QStringLiteral("row missing: ") + params.value(params.size() - 1).toString());
    // Returns the state of the whole block, not of this statement alone, so an earlier failure
    // still shows.
    return m_ok;
}

platform::Result<TransRowItem> TourokuDirectStore::getTransRow(int slot)
{
    if (!isEditorKind(m_kind) || slot < 1 || slot > 3)
        return platform::makeError(-1, QStringLiteral("no destination row"));
    // The flag separates a failed query from one that found no row; the two give different errors.
    bool ok = false;
    const auto rows = m_db.query(QStringLiteral("SELECT fldTransNo, fldTransUse FROM %1 WHERE fldItemName = ?").arg(kindTable(m_kind)),
                                 {transRowLabel(m_kind, slot)}, &ok);
    if (!ok)
        return platform::makeError(m_db.lastErrorCode(), m_db.lastError());
    if (rows.isEmpty())
        return platform::makeError(-1, QStringLiteral("row missing: ") + transRowLabel(m_kind, slot));
    const QVariantList &r = rows.first();
    const int no = r.at(0).isNull() ? TRANSNO_NONE : r.at(0).toInt();
    // A number outside the byte range is no destination.
    return TransRowItem{quint8(no >= 0 && no <= 255 ? no : TRANSNO_NONE), r.at(1).toInt() != 0};
}

platform::Result<TransRows> TourokuDirectStore::getTransRows()
{
    TransRows rows;
    for (int s = 1; s <= 3; ++s) {
        auto r = getTransRow(s);
        if (!r)
            return r.error();
        // Slots count from 1 and the array from 0, so slot 1 lands in rows[0].
        rows[s - 1] = r.value();
    }
    return rows;
}

platform::Result<bool> TourokuDirectStore::hasTransDest()
{
    auto rows = getTransRows();
    if (!rows)
        return rows.error();
    for (const TransRowItem &r : rows.value())
        if (r.TransNo != TRANSNO_NONE)
            return true;
    return false;
}

// Callers in the transactions ignore the result, because a failure is already recorded in m_ok.
bool TourokuDirectStore::writeRow(int slot, const TransRowItem &item)
{
    return exec(QStringLiteral("UPDATE %1 SET fldTransNo = ?, fldTransUse = ? WHERE fldItemName = ?").arg(kindTable(m_kind)),
                {int(item.TransNo), item.TransUse ? kStoredTrue : 0, transRowLabel(m_kind, slot)});
}

// Reads the rows back, so it must follow the row writes of the same transaction. Just the direct
// kind keeps a presence row; the others pass m_ok through.
bool TourokuDirectStore::refreshPresence()
{
    if (m_kind != TRANSKIND_DIRECT || !m_ok)
        return m_ok;
    const auto any = hasTransDest();
    if (!any) {
        fail(any.error().detail);
        return false;
    }
    return exec(QStringLiteral("UPDATE tblDirect SET fldTransExist = ? WHERE fldItemName = ?"), {any.value() ? 1 : 0, QStringLiteral("転送先の有無")});
}

bool TourokuDirectStore::runTransaction(const std::function<void()> &writes)
{
    // Clears the status first, so that a failure of an earlier call does not count against this
    // one.
    resetStatus();
    if (!isEditorKind(m_kind)) {
        fail(QStringLiteral("not a destination kind: %1").arg(m_kind));
        return false;
    }
    return runWrites(writes);
}

// Changes the row alone: no use is taken or released in the destination list.
bool TourokuDirectStore::setTransRow(int slot, const TransRowItem &item)
{
    return runTransaction([&] {
        writeRow(slot, item);
        refreshPresence();
    });
}

bool TourokuDirectStore::packTransRows()
{
    return runTransaction([&] {
        const auto rows = getTransRows();
        if (!rows) {
            fail(rows.error().detail);
            return;
        }
        registration::TransListClass list(m_db);
        const auto packed = packRows(rows.value(), [&list](quint8 n) -> std::optional<QString> {
            const auto item = list.TransGet(n);
            // No item means the list could not be read and ends the packing, while an item with an
            // empty Tel just drops its row.
            if (!item)
                return std::nullopt;
            return item->Tel;
        });
        if (!packed) {
            fail(QStringLiteral("destination list could not be read"));
            return;
        }
        for (int s = 3; s >= 1; --s)
            writeRow(s, packed.value()[s - 1]);
        // A dropped number may have been the only one: the presence row follows the rows.
        refreshPresence();
    });
}

// The result order is fixed by the two loops: no-dial call, no-dial arrival, dial call, dial
// arrival.
platform::Result<std::array<int, 4>> TourokuDirectStore::guideChannels()
{
    std::array<int, 4> out{};
    int i = 0;
    for (int group : {GUIDE_GROUP_NODIAL, GUIDE_GROUP_DIAL}) {
        for (bool isCall : {true, false}) {
            bool ok = false;
            const QString field = isCall ? QStringLiteral("fldCallCh") : QStringLiteral("fldArrivalCh");
            const auto rows = m_db.query(QStringLiteral("SELECT %1 FROM tblDirect WHERE fldItemName = ?").arg(field), {guideRowLabel(group, isCall)}, &ok);
            if (!ok)
                return platform::makeError(m_db.lastErrorCode(), m_db.lastError());
            if (rows.isEmpty())
                return platform::makeError(-1, QStringLiteral("row missing: ") + guideRowLabel(group, isCall));
            out[i++] = rows.first().at(0).toInt();
        }
    }
    return out;
}

bool TourokuDirectStore::saveGuideCh(int group, bool isCall, int channel)
{
    return runTransaction([&] {
        exec(QStringLiteral("UPDATE tblDirect SET %1 = ? WHERE fldItemName = ?").arg(isCall ? QStringLiteral("fldCallCh") : QStringLiteral("fldArrivalCh")),
             {channel, guideRowLabel(group, isCall)});
    });
}

platform::Result<QVector<GuideMessage>> TourokuDirectStore::guideMessages(bool isCall)
{
    const int first = isCall ? CH_CALL_FIRST : CH_ARRIVAL_FIRST;
    bool ok = false;
    // BETWEEN includes both ends, hence the - 1 on the last channel.
    const auto rows = m_db.query(QStringLiteral("SELECT fldCh, fldName, fldComment FROM tblMessage WHERE fldCh BETWEEN ? AND ? ORDER BY fldCh"),
                                 {first, first + GUIDE_CHANNELS - 1}, &ok);
    if (!ok)
        return platform::makeError(m_db.lastErrorCode(), m_db.lastError());
    QVector<GuideMessage> out;
    for (const QVariantList &r : rows)
        out.push_back(GuideMessage{r.at(0).toInt(), r.at(1).toString(), r.at(2).toString()});
    return out;
}

// Code 0 is asked by regist() before it replaces a destination, code 1 by remove().
int TourokuDirectStore::askTrans(int code)
{
    const msgtables::Shown shown = msgtables::transInput(code, 0);
    return askBox(m_ask, shown.text, shown.style);
}

// Marks the data as changed on success and otherwise copies the error text. A declined question
// returns before this point and carries no error.
StoreResult TourokuDirectStore::finish(StoreResult r)
{
    if (r.outcome == StoreOutcome::Done)
        gfDataChanged = true;
    else
        r.errorText = m_error;
    return r;
}

StoreResult TourokuDirectStore::regist(const EditorInput &in)
{
    StoreResult r;
    const auto old = getTransRow(1);
    if (!old) {
        r.errorText = old.error().detail;
        return r;
    }
    // Asked before the transaction begins, so none is held open while the box waits for an answer.
    // An empty slot 1 means no question, whatever slots 2 and 3 hold.
    if (old->TransNo != TRANSNO_NONE && askTrans(0) != platform::msgbox::IdYes) {
        r.outcome = StoreOutcome::Declined;
        return r;
    }
    bool full = false;
    const bool stored = runTransaction([&] {
        // Read again inside the transaction, because all three rows are needed to know which uses
        // to give back.
        const auto oldRows = getTransRows();
        if (!oldRows) {
            fail(oldRows.error().detail);
            return;
        }
        registration::TransListClass list(m_db);
        for (int i = 0; i < 3 && m_ok; ++i) {
            // The old use goes first, so a slot that keeps its destination keeps its count.
            if (oldRows.value()[i].TransUse)
                list.TransRelease(oldRows.value()[i].TransNo);
            registration::TransListItem item{in.slot[i].Name, in.slot[i].Tel, in.slot[i].LineType};
            // These types carry no number of their own, so leftover text in the boxes is not
            // passed to the list.
            if (item.LineType == LINETYPE_GENERAL || item.LineType == LINETYPE_NONE)
                item = registration::TransListItem{QString(), QString(), item.LineType};
            const quint8 n = list.TransSet(item, 0);
            if (n == registration::TRANSSET_FULL || n == registration::TRANSSET_ERROR) {
                // Kept apart from m_ok so that a full list can be told from other failures once
                // the block has ended.
                full = n == registration::TRANSSET_FULL;
                fail(QStringLiteral("destination list refused slot %1 (answer %2)").arg(i + 1).arg(n));
                return;
            }
            // TransSet() is called for unused slots too, so that their number can be stored; the
            // use it took is handed back at once. Answers that are not list numbers have no count
            // to release.
            if (!in.inUse(i) && isListNumber(n))
                list.TransRelease(n);
            r.numbers[i] = n;
        }
        // Replaces the answer of TransSet() with the general line's own number. For slots 2 and 3
        // the ticks alone decide here, while TransUse below also requires the boxes to be enabled.
        if (in.slot[0].LineType == LINETYPE_GENERAL)
            r.numbers[0] = TRANSNO_GENERAL;
        if (in.slot[1].LineType == LINETYPE_GENERAL && in.callNext0)
            r.numbers[1] = TRANSNO_GENERAL;
        if (in.slot[2].LineType == LINETYPE_GENERAL && in.callNext0 && in.callNext1)
            r.numbers[2] = TRANSNO_GENERAL;
        // Slots 2 and 3 are marked called exactly when they took a use above.
        for (int s = 1; s <= 3; ++s)
            writeRow(s, TransRowItem{r.numbers[s - 1], in.inUse(s - 1)});
        refreshPresence();
        // Covers the no-dial guide channels; those of the dial group are written by saveGuideCh().
        if (m_kind == TRANSKIND_DIRECT) {
            exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = ? WHERE fldItemName = ?"), {in.callCh0, guideRowLabel(GUIDE_GROUP_NODIAL, true)});
            exec(QStringLiteral("UPDATE tblDirect SET fldArrivalCh = ? WHERE fldItemName = ?"), {in.arrivalCh0, guideRowLabel(GUIDE_GROUP_NODIAL, false)});
        }
    });
    if (stored) {
        r.outcome = StoreOutcome::Done;
    } else {
        r.outcome = full ? StoreOutcome::ListFull : StoreOutcome::Failed;
        // Numbers gathered before the failure must not reach the caller as if they had been
        // stored.
        r.numbers = {TRANSNO_NONE, TRANSNO_NONE, TRANSNO_NONE};
    }
    return finish(r);
}

StoreResult TourokuDirectStore::remove()
{
    StoreResult r;
    if (askTrans(1) != platform::msgbox::IdYes) {
        r.outcome = StoreOutcome::Declined;
        return r;
    }
    const bool done = runTransaction([&] {
        if (m_kind == TRANSKIND_DIRECT) {
            exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 0 WHERE fldItemName = ?"), {guideRowLabel(GUIDE_GROUP_NODIAL, true)});
            exec(QStringLiteral("UPDATE tblDirect SET fldArrivalCh = 0 WHERE fldItemName = ?"), {guideRowLabel(GUIDE_GROUP_NODIAL, false)});
        }
        // The rows have to be read before they are blanked, since they tell which list entries to
        // release.
        const auto rows = getTransRows();
        if (!rows) {
            fail(rows.error().detail);
            return;
        }
        registration::TransListClass list(m_db);
        for (const TransRowItem &row : rows.value())
            if (m_ok && row.TransUse)
                list.TransRelease(row.TransNo);
        for (int s = 1; s <= 3; ++s)
            writeRow(s, TransRowItem{});
        // With all three rows blank this writes 0 to the presence row of the direct kind.
        refreshPresence();
    });
    r.outcome = done ? StoreOutcome::Done : StoreOutcome::Failed;
    return finish(r);
}

} // namespace editors::direct
