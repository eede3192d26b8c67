/*
 * Reads, checks and stores the selection patterns, in which a selection number leads to up to
 * three destinations, and keeps the use counts of the shared destination list in line with them.
 * An operation clears the error status with begin(), reads the rows it needs, asks or refuses
 * through the message callback, and then does its changes inside runWrites. Helpers record trouble
 * in m_ok and m_error, and finish() turns that into the outcome for the editor. The rows of a
 * pattern are a fixed set: they are updated or emptied in place, never inserted or removed.
 * Whoever empties or replaces a row must first give back the uses it holds.
 */
#include "editors/sentaku/SentakuStore.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "editors/StoreValues.h"
#include "model/MessageChMap.h"
#include "platform/Database.h"
#include "registration/TransListClass.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSentakuStore, "rud.editors.sentaku")

namespace editors::sentaku {

using platform::msgbox::IdYes;
using registration::isListNumber;
using registration::LINETYPE_DIALIN;
using registration::LINETYPE_GENERAL;
using registration::LINETYPE_HOOKING;
using registration::LINETYPE_VOICEWARP;
using registration::TRANSNO_GENERAL;
using registration::TRANSNO_NONE;

namespace {

const QString kZeroRefused = QStringLiteral("選択番号「0」 はメッセージを繰り返す時に使用するので登録できません。");
const QString kNoGuide = QStringLiteral("使用しない");

// The order matters: entryOf reads these columns by position, 0 to 10. A change here needs the
// same change there.
const QString kEntryFields = QStringLiteral("fldStepNo, fldSelectNo, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldUse, "
                                            "fldTransCut, fldCallCh, fldArrivalCh");


EntryRow entryOf(const QVariantList &r)
{
    EntryRow e;
    e.step = r.value(0).toInt();
    e.selectNo = r.value(1).toString();
    // Columns 2, 3 and 4 go to slots 0, 1 and 2. QVariantList::value gives an empty variant for a
    // position past the end, so a short row does not read out of bounds.
    for (int i = 0; i < 3; ++i)
        e.transNo[i] = storedDest(r.value(2 + i));
    e.call1To2 = storedFlag(r.value(5));
    e.call2To3 = storedFlag(r.value(6));
    e.use = storedFlag(r.value(7));
    e.transCut = storedFlag(r.value(8));
    e.callCh = r.value(9).toInt();
    e.arrivalCh = r.value(10).toInt();
    return e;
}

bool validPattern(int pattern) { return pattern >= 1 && pattern <= SENTAKU_PATTERN_COUNT; }

} // namespace

// The destination list works on the same database as the statements, so list changes and row
// changes land in the same place.
SentakuStore::SentakuStore(platform::Database &db, Ask ask)
    : StoreStatements(db, lcSentakuStore, "selection storage"), m_ask(std::move(ask)), m_list(std::make_unique<registration::TransListClass>(db))
{
}

// Deleting m_list needs the complete TransListClass, which is included here, so the destructor is
// defined in this file.
SentakuStore::~SentakuStore() = default;

// --- statements -----------------------------------------------------------------------------

bool SentakuStore::begin()
{
    // Clears what an earlier operation left behind. Without it, one failure would make the m_ok
    // tests of the next operation fail as well.
    resetStatus();
    return true;
}

int SentakuStore::ask(const QString &text, int style, const QString &caption)
{
    return askBox(m_ask, text, style, caption);
}

// Shows the message for the code and returns a default result; nothing is written. dest counts
// destinations from 1, and callers pass 0 when the message concerns no particular one.
StoreResult SentakuStore::refuse(int code, int dest)
{
    const msgtables::Shown shown = msgtables::transInput(code, dest);
    ask(shown.text, shown.style);
    return StoreResult{};
}

// A recorded failure wins over `changed`, so gfDataChanged is set only when the writes went
// through. With no failure and no change the result passes through as the caller filled it.
StoreResult SentakuStore::finish(StoreResult r, bool changed)
{
    if (!m_ok) {
        r.outcome = Outcome::Failed;
        r.errorText = m_error;
    } else if (changed) {
        r.outcome = Outcome::Done;
        gfDataChanged = true;
    }
    return r;
}

// --- readers --------------------------------------------------------------------------------

QVector<EntryRow> SentakuStore::readEntries(int pattern, int first, int last)
{
    QVector<EntryRow> out;
    for (const auto &r : rows(QStringLiteral("SELECT %1 FROM tblTransInfo WHERE fldGroupNo = ? AND fldStepNo BETWEEN ? AND ? ORDER BY fldStepNo")
                                  .arg(kEntryFields),
                              {pattern, first, last}))
        out << entryOf(r);
    // Both ends count, so steps 1 to 10 must give 10 rows. Because a gap is a failure, callers
    // that have checked m_ok may take step s from index s - 1. The m_ok test keeps an earlier
    // error message from being replaced by this one.
    if (m_ok && out.size() != last - first + 1)
        fail(QStringLiteral("pattern %1: steps %2-%3 are not all there").arg(pattern).arg(first).arg(last));
    return out;
}

EntryRow SentakuStore::entry(int pattern, int step)
{
    begin();
    const auto r = readEntries(pattern, step, step);
    // When the row could not be read, the caller still gets an empty row that carries the step it
    // asked for.
    return r.isEmpty() ? EntryRow{step} : r.first();
}

QString SentakuStore::patternName(int pattern)
{
    return m_db.scalar(QStringLiteral("SELECT fldGroupName FROM tblAnsTrans WHERE fldGroupNo = ?"), {pattern}).toString();
}

int SentakuStore::tensouValue(int item)
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ?"), {item}).toInt();
}

int SentakuStore::selectDigits()
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = 105 AND fldModeNo = 2")).toInt();
}

bool SentakuStore::arrivalGuidanceAllowed() { return tensouValue(110) == 1; }

int SentakuStore::connectType()
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 2 AND fldOrder = 300")).toInt();
}

bool SentakuStore::voiceWarpUse()
{
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 1")).toInt() == 1;
}

LineTypeUse SentakuStore::lineTypeUse()
{
    LineTypeUse u;
    const int c = connectType();
    // Connect types 0 and 1 allow general lines, 2 and 3 dial-in, 4 and 5 hooking, and other
    // values nothing. -1 stands for true. Type 2 with voice warp switched on sets VoiceWarp and
    // DialIn and leaves the rest.
    if (c >= 0 && c <= 3) {
        u.VoiceWarp = voiceWarpUse() ? -1 : 0;
        (c <= 1 ? u.General : u.DialIn) = -1;
    } else if (c == 4 || c == 5) {
        u.Hooking = -1;
    }
    return u;
}

int SentakuStore::dialInDigits()
{
    // Outside the two dial-in types the answer is 0. Types 2 and 3 each have their own setting, so
    // the length follows the line in use.
    const int c = connectType();
    if (c != 2 && c != 3)
        return 0;
    return m_db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ?"), {c == 2 ? 330 : 331}).toInt();
}

QStringList SentakuStore::guideNames(bool arrival)
{
    // Index 0 is the "not used" choice, so index i belongs to channel first + i - 1. Names are
    // added in the order of the rows found, which holds as long as each channel has its row.
    QStringList names{kNoGuide};
    const int first = arrival ? CH_ARRIVAL_FIRST : CH_CALL_FIRST;
    for (const auto &r : m_db.query(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh BETWEEN ? AND ? ORDER BY fldCh"),
                                    {first, first + GUIDE_COUNT - 1}))
        names << r.value(0).toString();
    // Padded to twelve entries, so the caller can use indexes 0 to 11 even when fewer messages are
    // stored.
    while (names.size() < 12)
        names << QString();
    return names;
}

int SentakuStore::firstFreeStep(int pattern, int current)
{
    begin();
    const auto steps = readEntries(pattern, 1, SENTAKU_STEP_COUNT);
    // The index starts at 0 and steps at 1, so a used row at index i makes i + 2 the next
    // candidate. With steps 1 to 3 used and 4 free, index 2 gives 4 and index 3 ends the loop. If
    // step 1 is free, `current` comes back; if all are used, the last step does.
    int step = current;
    for (int i = 0; i < steps.size(); ++i) {
        if (steps[i].step == SENTAKU_STEP_COUNT || !steps[i].use)
            break;
        step = i + 2;
    }
    return step;
}

std::array<PatternStatus, 20> SentakuStore::patternStatus()
{
    std::array<PatternStatus, 20> status;
    status.fill(PatternStatus::Empty);
    // The line settings hold for all patterns, so they are read once before the loop.
    const int c = connectType();
    const bool general = c == 0 || c == 1, dialIn = c == 2 || c == 3, hooking = c == 4 || c == 5;
    const bool voiceWarp = voiceWarpUse();
    const int digits = dialInDigits();
    const int length = selectDigits();
    begin();
    enum class Verdict { None, Ok, Fault, Empty };
    for (int n = 1; n <= SENTAKU_PATTERN_COUNT; ++n) {
        PatternStatus &s = status[n - 1];
        bool fault = false;
        // By destinations: the colour of the last verdict, a fault ends the pattern.
        for (const EntryRow &row : readEntries(n, 1, SENTAKU_STEP_UNSELECTED)) {
            for (int k = 0; k < 3 && !fault; ++k) {
                const int no = row.transNo[k];
                // The first destination is always called; the second and third only when their
                // flag is on. A slot that is not called cannot turn a pattern into a fault.
                const bool active = k == 0 || (k == 1 ? row.call1To2 : row.call2To3);
                Verdict v = Verdict::None;
                if (no == TRANSNO_GENERAL) {
                    v = (k > 0 && !active) || general ? Verdict::Ok : Verdict::Fault;
                } else {
                    // List numbers are one byte wide. Without the clamp a stored 300 would wrap to
                    // 44 and be judged by another destination's entry.
                    const auto got = m_list->TransGet(quint8(std::clamp(no, 0, 255)));
                    const registration::TransListItem item = got ? got.value() : registration::TransListItem{};
                    // Voice warp is tested before the telephone number, so such an entry is judged
                    // without one. An empty number counts as Empty in the first slot and is
                    // ignored in the others. With a dial-in length of 4, a called dial-in
                    // destination of 3 digits is a fault.
                    if (item.LineType == LINETYPE_VOICEWARP)
                        v = voiceWarp ? Verdict::Ok : (active ? Verdict::Fault : Verdict::None);
                    else if (item.Tel.isEmpty())
                        v = k == 0 ? Verdict::Empty : Verdict::None;
                    else if (item.LineType == LINETYPE_DIALIN)
                        v = !active ? Verdict::Ok : (!dialIn || item.Tel.size() != digits) ? Verdict::Fault : Verdict::Ok;
                    else if (item.LineType == LINETYPE_HOOKING)
                        v = !active || hooking ? Verdict::Ok : Verdict::Fault;
                }
                // None leaves the colour as it was, otherwise the last verdict stands. A good step
                // 1 followed by a step with an empty first slot ends as Empty here, and the second
                // pass can raise it to Ok again through a selection number of the right length.
                if (v == Verdict::Ok)
                    s = PatternStatus::Ok;
                else if (v == Verdict::Empty)
                    s = PatternStatus::Empty;
                else if (v == Verdict::Fault) {
                    s = PatternStatus::Fault;
                    fault = true;
                }
            }
            if (fault)
                break;
        }
        // By selection numbers: a number of another length is a fault; this pass never clears one.
        for (const EntryRow &row : readEntries(n, 1, SENTAKU_STEP_COUNT)) {
            // Rows without a selection number say nothing about the pattern in this pass. The
            // unselected row is not read here at all.
            if (row.selectNo.isEmpty())
                continue;
            if (row.selectNo.size() != length) {
                s = PatternStatus::Fault;
                break;
            }
            if (s != PatternStatus::Fault)
                s = PatternStatus::Ok;
        }
    }
    return status;
}

// --- use counts -----------------------------------------------------------------------------

void SentakuStore::releaseHeld(const EntryRow &row)
{
    // Only slots that hold a counted use and point into the list are given back. The general
    // destination and an empty slot have no list entry to release.
    for (int i = 0; i < 3; ++i)
        if (row.counted(i) && isListNumber(row.transNo[i]))
            m_list->TransRelease(quint8(row.transNo[i]));
}

// Gives back and takes uses so that the counts follow a row rewritten from `before` to `after`.
void SentakuStore::adjustCounts(const EntryRow &before, const EntryRow &after)
{
    const auto change = registration::check::sentakuCountChange(before.slotSet(), before.transCut, after.slotSet(), after.transCut, after.step);
    for (int n : change.add)
        m_list->TransAddUse(quint8(n));
    for (int n : change.release)
        m_list->TransRelease(quint8(n));
}

void SentakuStore::writeEntry(int pattern, const EntryRow &e)
{
    // This is an update, so the row must already exist, which readEntries makes sure of by
    // treating a missing step as a failure. The values are bound by position: they follow the SET
    // list, and pattern and step come last as the key.
    exec(QStringLiteral("UPDATE tblTransInfo SET fldSelectNo = ?, fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, fldCall1To2 = ?, fldCall2To3 = ?, "
                        "fldUse = ?, fldTransCut = ?, fldCallCh = ?, fldArrivalCh = ? WHERE fldGroupNo = ? AND fldStepNo = ?"),
         {e.selectNo, e.transNo[0], e.transNo[1], e.transNo[2], e.call1To2 ? kStoredTrue : 0, e.call2To3 ? kStoredTrue : 0, e.use ? kStoredTrue : 0,
          e.transCut ? kStoredTrue : 0, e.callCh, e.arrivalCh, pattern, e.step});
}

// --- upkeep ---------------------------------------------------------------------------------

bool SentakuStore::savePatternName(int pattern, const QString &name, QString *cleaned)
{
    begin();
    const QString clean = gfnsRemoveInvalidChars(name);
    // Filled in before the pattern is checked, so the caller gets the cleaned text even when
    // nothing is stored.
    if (cleaned)
        *cleaned = clean;
    if (!validPattern(pattern))
        return false;
    return exec(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = ? WHERE fldGroupNo = ?"), {clean, pattern});
}

bool SentakuStore::cleanEntry(int pattern, int step)
{
    begin();
    const auto found = readEntries(pattern, step, step);
    if (!m_ok)
        return false;
    // Asking for one step either gives exactly one row or clears m_ok, so first() is reached only
    // when there is one.
    const EntryRow before = found.first();
    EntryRow e = before;
    // Valid: the general destination, or a list entry with a telephone number.
    bool read = true;
    // An entry that cannot be read is noted in `read` as well as answered with false. Without that
    // difference a failed read would look like an invalid destination, and the slot would be wiped
    // for good.
    const auto valid = [&](int no) {
        if (no == TRANSNO_GENERAL)
            return true;
        const auto item = m_list->TransGet(quint8(std::clamp(no, 0, 255)));
        if (!item) {
            read = false;
            return false;
        }
        return !item->Tel.isEmpty();
    };
    const registration::check::SentakuSlots cleaned = registration::check::cleanSentakuSlots(before.slotSet(), valid);
    if (!read) {
        fail(QStringLiteral("a destination of pattern %1 step %2 could not be read").arg(pattern).arg(step));
        return false;
    }
    e.transNo = cleaned.no;
    e.call1To2 = cleaned.call1To2;
    e.call2To3 = cleaned.call2To3;
    // A row left with no destination is emptied entirely, so it no longer counts as used or holds
    // a selection number. For the unselected row transCut goes on, the same state that clearEntry
    // writes.
    if (cleaned.no[0] == TRANSNO_NONE && cleaned.no[1] == TRANSNO_NONE && cleaned.no[2] == TRANSNO_NONE) {
        e.use = false;
        e.selectNo.clear();
        e.callCh = 0;
        e.arrivalCh = 0;
        if (step == SENTAKU_STEP_UNSELECTED)
            e.transCut = true;
    }
    return runWrites([&] {
        // The counts are worked out from the row as it was and as it will be, so both versions are
        // kept until this point.
        adjustCounts(before, e);
        writeEntry(pattern, e);
    });
}

// Moves every registered entry after `from` (a free step) up by one step; counts do not change.
void SentakuStore::moveEntriesUp(QVector<EntryRow> &steps, int from)
{
    // Works on the array in memory and expects step s at index s - 1. With step 3 free and 4 and 5
    // used, 4 moves to 3, then 5 moves to the freed 4, and 5 is left empty.
    for (int s = from + 1; s <= SENTAKU_STEP_COUNT; ++s) {
        EntryRow &row = steps[s - 1];
        EntryRow &before = steps[s - 2];
        if (!row.use || before.use)
            continue;
        // The row takes over the contents of the one after it but keeps its own step number, since
        // writeEntry uses that number as the key. The row left behind keeps its step too.
        const int beforeStep = before.step;
        before = row;
        before.step = beforeStep;
        before.transCut = false;
        row = EntryRow{row.step};
    }
}

bool SentakuStore::packEntries(int pattern)
{
    begin();
    QVector<EntryRow> steps = readEntries(pattern, 1, SENTAKU_STEP_COUNT);
    if (!m_ok)
        return false;
    const QVector<EntryRow> was = steps;
    // A call moves an entry up by one step, so a wider gap needs more passes. With 1 and 2 free
    // and 3 used, the first pass brings the entry to step 2 and the second to step 1. No entry can
    // be further from its place than the number of passes.
    for (int pass = 0; pass < SENTAKU_STEP_COUNT; ++pass)
        for (int s = 1; s <= SENTAKU_STEP_COUNT; ++s)
            if (!steps[s - 1].use)
                moveEntriesUp(steps, s);
    return runWrites([&] {
        // The copy taken before packing shows which rows changed, and the others are not written.
        for (int i = 0; i < steps.size(); ++i)
            if (!(steps[i] == was[i]))
                writeEntry(pattern, steps[i]);
    });
}

void SentakuStore::resetPatternUse(int pattern)
{
    // Called after the rows were cleared, so the query sees the new state. One used step from 1 to
    // 10 is enough to keep the pattern on, and a failed query leaves both flags alone rather than
    // turning them off.
    const auto used = rows(QStringLiteral("SELECT 1 FROM tblTransInfo WHERE fldGroupNo = ? AND fldStepNo BETWEEN 1 AND 10 AND fldUse <> 0"), {pattern});
    if (!m_ok || !used.isEmpty())
        return;
    exec(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh = ?"), {messagech::sentaku(pattern)});
    exec(QStringLiteral("UPDATE tblAnsTrans SET fldUse = 0 WHERE fldGroupNo = ?"), {pattern});
}

bool SentakuStore::resetAnsTransUse()
{
    begin();
    return runWrites([&] {
        // Handles all twenty patterns in one statement. It only turns flags off where no step from
        // 1 to 10 is in use; a pattern that is off stays off, and the message channels are not
        // touched.
        exec(QStringLiteral("UPDATE tblAnsTrans SET fldUse = 0 WHERE fldGroupNo BETWEEN 1 AND 20 AND NOT EXISTS (SELECT 1 FROM tblTransInfo t "
                            "WHERE t.fldGroupNo = tblAnsTrans.fldGroupNo AND t.fldStepNo BETWEEN 1 AND 10 AND t.fldUse <> 0)"));
    });
}

// --- storing --------------------------------------------------------------------------------

StoreResult SentakuStore::store(int pattern, int row, const SentakuPanel &p)
{
    begin();
    // A position out of range is a mistake of the caller, not of the operator, so it is reported
    // as a failure without a refusal message.
    if (!validPattern(pattern) || row < 1 || row > SENTAKU_STEP_UNSELECTED) {
        fail(QStringLiteral("editor position out of range: %1 %2").arg(pattern).arg(row));
        return finish(StoreResult{}, false);
    }
    // The helper answers with an index from 0, or a negative value when nothing is wrong. Messages
    // count destinations from 1, hence the + 1 here and in the checks further on.
    if (const int i = calledWithoutNumber(p.dest, p.chkCall1to2, p.chkCall2to3); i >= 0)
        return refuse(7, i + 1);
    // The row for callers who select nothing has no selection number, so it skips the number
    // checks and needs only its first destination.
    if (row == SENTAKU_STEP_UNSELECTED) {
        if (p.dest[0].noNumber())
            return refuse(7, 1);
        return storeRow(pattern, row, p, true);
    }
    if (p.txtSelect.isEmpty())
        return refuse(6, 0);
    if (p.dest[0].noNumber())
        return refuse(7, 1);
    const int length = selectDigits();
    // Only the single digit 0 is reserved. With a length of 2, "00" passes both tests, while "0"
    // is refused by the length check that follows.
    if (length == 1 && p.txtSelect == QLatin1String("0")) {
        ask(kZeroRefused, kStyleOk);
        return StoreResult{};
    }
    if (p.txtSelect.size() != length)
        return refuse(9, 0);
    return storeRow(pattern, row, p, false);
}

StoreResult SentakuStore::storeRow(int pattern, int step, const SentakuPanel &p, bool unselected)
{
    const DestPlan plan = planDestinations(p.dest, p.chkCall1to2, p.chkCall2to3);
    StoreResult r;
    // The plan's line types and call flags go into the result before any question, so the editor
    // gets them even when the operator declines.
    r.lineType = plan.lineType;
    r.call1To2 = plan.callTo2;
    r.call2To3 = plan.callTo3;
    r.step = step;
    // The slots that are called: their line type must be usable, a dial-in number must be complete.
    if (const int i = unusableLineType(plan, p.dest); i >= 0)
        return refuse(16, i + 1);
    if (const int i = wrongDialInLength(plan, p.dest, dialInDigits()); i >= 0)
        return refuse(10, i + 1);

    const QVector<EntryRow> all = readEntries(pattern, 1, SENTAKU_STEP_UNSELECTED);
    if (!m_ok)
        return finish(r, false);
    // The question is about the row the operator is on. For a numbered row a yes also settles the
    // target, since `overwrite` keeps the entry on this step. The unselected row has no other
    // place to go.
    if (all[step - 1].use) {
        if (ask(msgtables::transInput(0, 0).text, msgtables::transInput(0, 0).style) != IdYes) {
            r.outcome = Outcome::Declined;
            return r;
        }
        r.overwrite = !unselected;
    }
    if (!unselected) {
        for (int s = 1; s <= SENTAKU_STEP_COUNT; ++s) {
            // A selection number may occur once in a pattern. Found on another step it is refused;
            // found on this step, the entry is written over.
            if (all[s - 1].selectNo != p.txtSelect)
                continue;
            if (s != step)
                return refuse(12, 0);
            r.overwrite = true;
        }
        // A new entry goes to the first free step, not to the row the operator is on: typed on row
        // 8 with steps 1 to 4 used, it lands on step 5. The last step is the fallback when none is
        // free.
        if (!r.overwrite) {
            r.step = SENTAKU_STEP_COUNT;
            for (int s = 1; s <= SENTAKU_STEP_COUNT; ++s)
                if (!all[s - 1].use) {
                    r.step = s;
                    break;
                }
        }
    }

    // Room in the list for the destinations that are new to it (each called slot on its own).
    int fresh = 0;
    for (int i = 0; i < 3; ++i)
        if (plan.called(i) && plan.hasItem(i) && m_list->CheckExistType(plan.items[i]) == 0)
            ++fresh;
    // Checked before anything is written and before the old row gives back its uses, so
    // destinations about to be released do not count as room. With one place left, two new
    // destinations are refused.
    if (fresh > 0 && registration::TRANSLIST_MAX - int(m_list->Count()) < fresh) {
        ask(kListFull, kStyleOk, kListFullCaption);
        // Nothing was stored, so the editor stays on the row the operator is on, not on the target.
        r.outcome = Outcome::Refused;
        r.step = step;
        return r;
    }

    // Taken from the target step, which may differ from `step`, because it is the target row whose
    // uses are given back and whose contents are replaced.
    const EntryRow before = all[r.step - 1];
    EntryRow e = before;
    e.use = true;
    e.call1To2 = plan.callTo2;
    e.call2To3 = plan.callTo3;
    e.callCh = p.miCallCh;
    e.arrivalCh = p.miArrivalCh;
    if (unselected)
        e.transCut = false;
    else {
        e.selectNo = p.txtSelect;
        // An overwritten numbered row keeps the transCut it had. A new entry and the unselected
        // row start with it off.
        if (!r.overwrite)
            e.transCut = false;
    }
    const QString name = gfnsRemoveInvalidChars(p.txtPatternName);
    runWrites([&] {
        // The old row's uses go back before the new ones are taken, so a destination that stays in
        // the row is not counted twice.
        releaseHeld(before);
        // The m_ok test stops the loop at the first slot that fails, so no further destinations
        // are put into the list.
        for (int i = 0; i < 3 && m_ok; ++i) {
            if (plan.lineType[i] == LINETYPE_GENERAL) {
                e.transNo[i] = TRANSNO_GENERAL;
            } else if (!plan.hasItem(i)) {
                e.transNo[i] = TRANSNO_NONE;
            } else if (plan.called(i)) {
                const quint8 n = m_list->TransSet(plan.items[i], 0);
                // An answer that is not a list number means the destination was not taken in.
                // Recording a failure makes finish() report it instead of a stored row.
                if (!isListNumber(n))
                    fail(QStringLiteral("destination list refused destination %1 (answer %2)").arg(i + 1).arg(n));
                e.transNo[i] = n;
            } else {
                // A slot that is switched off keeps a destination the list already has, uncounted;
                // one the list lacks is not added.
                bool ok = false;
                const quint8 same = m_list->TransFindSame(plan.items[i], &ok);
                if (!ok)
                    fail(QStringLiteral("destination list could not be searched"));
                e.transNo[i] = same == 0 ? TRANSNO_NONE : same;
            }
        }
        writeEntry(pattern, e);
        // Marks both the pattern and its message channel as used. resetPatternUse is the
        // counterpart that turns the two off again.
        exec(QStringLiteral("UPDATE tblMessage SET fldUse = -1 WHERE fldCh = ?"), {messagech::sentaku(pattern)});
        exec(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = ?, fldUse = -1 WHERE fldGroupNo = ?"), {name, pattern});
    });
    r.patternName = name;
    return finish(r, true);
}

// --- deleting -------------------------------------------------------------------------------

void SentakuStore::clearEntry(int pattern, int step)
{
    EntryRow e{step};
    // An emptied unselected row has transCut on, an emptied numbered row has it off.
    e.transCut = step == SENTAKU_STEP_UNSELECTED;
    writeEntry(pattern, e);
}

StoreResult SentakuStore::deleteEntry(int pattern, int row)
{
    begin();
    StoreResult r;
    r.step = row;
    if (!validPattern(pattern) || row < 1 || row > SENTAKU_STEP_UNSELECTED) {
        fail(QStringLiteral("editor position out of range: %1 %2").arg(pattern).arg(row));
        return finish(r, false);
    }
    if (ask(kAskDelete, kStyleYesNoNo) != IdYes) {
        r.outcome = Outcome::Declined;
        return r;
    }
    QVector<EntryRow> steps = readEntries(pattern, 1, SENTAKU_STEP_UNSELECTED);
    if (!m_ok)
        return finish(r, false);
    runWrites([&] {
        // Has to happen while `steps` still holds the old row, since its slots say what to give
        // back.
        releaseHeld(steps[row - 1]);
        if (row == SENTAKU_STEP_UNSELECTED) {
            clearEntry(pattern, row);
        } else {
            const QVector<EntryRow> was = steps;
            steps[row - 1] = EntryRow{row};
            // Drops the unselected row at the end, so that only numbered steps move up.
            steps.removeLast();
            moveEntriesUp(steps, row);
            // Writes the deleted position in any case and later rows only where they differ.
            // Deleting step 2 of 4 used steps moves 3 to 2 and 4 to 3 and empties 4, so steps 2, 3
            // and 4 are written. Nothing before the deleted step changes.
            for (int i = row - 1; i < steps.size(); ++i)
                if (i == row - 1 || !(steps[i] == was[i]))
                    writeEntry(pattern, steps[i]);
        }
        resetPatternUse(pattern);
    });
    return finish(r, true);
}

StoreResult SentakuStore::deletePattern(int pattern, const QString &templatePath)
{
    begin();
    StoreResult r;
    r.step = 1;
    if (!validPattern(pattern)) {
        fail(QStringLiteral("pattern out of range: %1").arg(pattern));
        return finish(r, false);
    }
    const msgtables::Shown question = msgtables::transInput(5, 0);
    if (ask(question.text, question.style) != IdYes) {
        r.outcome = Outcome::Declined;
        return r;
    }
    // The template is only read: it is opened read-only and its file is left as it is.
    QString name = patternName(pattern);
    {
        // The template is read and closed before the first write, so a template that cannot be
        // opened or queried leaves the pattern as it was. After opening, the handle is closed on
        // both ways out, on failure only once lastError() has been read.
        DbHandle regist;
        QString error;
        if (!gfnfOpenDBReadOnly(regist, templatePath, nullptr, &error)) {
            fail(QStringLiteral("%1: %2").arg(templatePath, error));
            return finish(r, false);
        }
        bool ok = false;
        const auto got = regist->query(QStringLiteral("SELECT fldGroupName FROM tblAnsTrans WHERE fldGroupNo = ?"), {pattern}, &ok);
        if (!ok) {
            fail(QStringLiteral("%1: %2").arg(templatePath, regist->lastError()));
            gsbCloseDB(regist);
            return finish(r, false);
        }
        // If the template has no row for this pattern, the current name read above stays.
        if (!got.isEmpty())
            name = got.first().value(0).toString();
        gsbCloseDB(regist);
    }
    name = gfnsRemoveInvalidChars(name);
    const QVector<EntryRow> steps = readEntries(pattern, 1, SENTAKU_STEP_UNSELECTED);
    if (!m_ok)
        return finish(r, false);
    runWrites([&] {
        // Covers the numbered steps and the unselected row. A row's uses are released before it is
        // emptied, and the loop works on the copy read beforehand, so clearing does not disturb
        // it.
        for (const EntryRow &row : steps) {
            releaseHeld(row);
            clearEntry(pattern, row.step);
        }
        // By now no step is in use, so this turns off both the pattern and its message channel.
        resetPatternUse(pattern);
        exec(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = ? WHERE fldGroupNo = ?"), {name, pattern});
    });
    r.patternName = name;
    return finish(r, true);
}

} // namespace editors::sentaku
