/*
 * Stores the editor's destination tree in tblTree (choices under a second-level box, box rows,
 * headers, time-out rows) and tblTree2F (choices directly under a first-level box), and keeps the
 * list's use counts and the tblMessage channel flags in step with them. A public change resets the
 * status, checks its input, asks its questions and only then writes inside runWrites, so a
 * declined question leaves the stored tree as it was. Clearing or overwriting a row first gives
 * back the uses it held. The status shared through m_ok decides whether done or finish reports
 * success or failure.
 */
#include "editors/tree/TourokuTreeStore.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "editors/StoreValues.h"
#include "model/mdlReaders.h"
#include "model/MessageChMap.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "registration/TransListClass.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTreeStore, "rud.editors.tree")

namespace editors::tree {

using platform::msgbox::IdYes;
using registration::isListNumber;
using registration::TRANSNO_GENERAL;
using registration::TRANSNO_NONE;

namespace {

// Style of the questions asked before a registration replaces something; the deletions that pass
// their own text use kStyleYesNoNo instead.
constexpr int kStyleYesNo = platform::msgbox::YesNo | platform::msgbox::Exclamation;

// Asked when a 3-level registration meets a first-level box that holds a 2-level mode; kAsk3Level
// is its counterpart for the other direction.
const QString kAsk2Level = QStringLiteral("現在登録されている２階層の登録は削除されます。よろしいですか？");
const QString kAsk3Level = QStringLiteral("現在登録されている３階層の登録は削除されます。よろしいですか？");
const QString kAskOtherMode = QStringLiteral("現在登録されている登録は削除されます。よろしいですか？");
const QString kAskOnseiReplace = QStringLiteral("現在設定されている登録は削除されます。よろしいですか？");
const QString kOnseiSet = QStringLiteral("音声案内に設定されました。");
const QString kAskOnseiDelete = QStringLiteral("音声案内設定を削除しますか？");
// Name returned for a general destination, which has no list entry to take a name from.
const QString kGeneralName = QStringLiteral("一般/ND");

// Set means the box itself holds choices or guidance. The submenu mode, 4, and the unset mode,
// 255, both fall outside, so a first-level box that merely leads to second-level boxes does not
// count as a 2-level box.
bool isSetMode(int mode) { return mode >= BOXMODE_SENTAKU && mode <= BOXMODE_DIRECT; }
// NULL has to be mapped explicitly, because toInt() would turn it into 0 instead of the unset
// mode.
int modeOf(const QVariant &v) { return v.isNull() ? BOXMODE_UNSET : v.toInt(); }

// The first mode 1-3 of the rows read; else the last mode read; 0 for no row.
int firstSetModeOrLast(const QVector<QVariantList> &rows)
{
    // Several rows can match one box key, so one set row outweighs unset rows before or after it.
    // Modes 255, 3, 255 give 3; modes 255, 4 give 4, the last one read.
    int last = 0;
    for (const auto &row : rows) {
        last = modeOf(row.at(0));
        if (isSetMode(last))
            return last;
    }
    return last;
}

// Both tables share the column names used here, except that tblTree2F choices are addressed
// without fldPatternNo.
QString stepTable(bool tree2F) { return tree2F ? QStringLiteral("tblTree2F") : QStringLiteral("tblTree"); }

} // namespace

// Derives the level from the first-level box alone: 4 gives the 3-level type, 1 to 3 the 2-level
// type, and anything else, such as 0 for no row or 255 for unset, gives -1.
int boxTypeOfMode(int firstBoxMode)
{
    if (firstBoxMode == BOXMODE_SUBMENU)
        return BOXTYPE_3LEVEL;
    return isSetMode(firstBoxMode) ? BOXTYPE_2LEVEL : -1;
}

// One choice or time-out row as read from either table. The defaults describe an absent row that
// holds nothing, so a StepRow returned after a failed read releases no uses and clearRow ignores
// it.
struct TourokuTreeStore::StepRow {
    bool found = false;
    bool tree2F = false;
    // Later writes address the row by this id, so they hit exactly the row that was read even if
    // other rows share its keys.
    qint64 rowid = 0;
    std::array<int, 3> t{TRANSNO_NONE, TRANSNO_NONE, TRANSNO_NONE};
    // c12 and c23 say whether destinations 2 and 3 are called. They also decide whether those
    // destinations count as uses, so changing a flag without adjusting the list would put the
    // counts out of step.
    bool c12 = false;
    bool c23 = false;
    bool use = false;
    bool cut = false;
    bool timeOver = false; // the pattern's time-out row: its first destination counts only while not cut
};

// The list works on the same database object as the tree statements, so that use counts and tree
// rows can be changed together in one runWrites.
TourokuTreeStore::TourokuTreeStore(platform::Database &db, TreeAsk ask)
    : StoreStatements(db, lcTreeStore, "tree storage"), m_ask(std::move(ask)), m_list(std::make_unique<registration::TransListClass>(db))
{
}

// Defined here, where TransListClass is complete, because destroying the unique_ptr needs the full
// type.
TourokuTreeStore::~TourokuTreeStore() = default;

// --- statements ---------------------------------------------------------------------------

bool TourokuTreeStore::beginOp(const TreePosition &pos)
{
    // Status and change counter belong to one operation. Left over from the previous one, an old
    // error would block this one and old changes would make remarkGuidance report a change.
    resetStatus();
    m_changes = 0;
    const auto inKeys = [](int v) { return v >= 1 && v <= 9; };
    // Keys must be 1 to 9 even when the operation does not use them all: a 2-level registration
    // with pattern number 0 is refused too. Key 0 is reserved for the box rows themselves.
    if (pos.miTreeNo < 1 || pos.miTreeNo > TREE_COUNT || !inKeys(pos.miGroupNo) || !inKeys(pos.miPatternNo) || !inKeys(pos.miStepNo))
        fail(QStringLiteral("editor position out of range: %1 %2 %3 %4").arg(pos.miTreeNo).arg(pos.miGroupNo).arg(pos.miPatternNo).arg(pos.miStepNo));
    return m_ok;
}

TreeResult TourokuTreeStore::done(TreeResult r)
{
    // Success is claimed, and gfDataChanged raised, only after the writes went through. Paths that
    // changed nothing go through finish instead, so they do not mark the data as changed.
    if (m_ok) {
        r.outcome = TreeOutcome::Done;
        gfDataChanged = true;
    }
    return finish(r);
}

TreeResult TourokuTreeStore::finish(TreeResult r)
{
    // Only a failure overrides the outcome; a refusal or an untouched default result passes
    // through as it came.
    if (!m_ok) {
        r.outcome = TreeOutcome::Failed;
        r.errorText = m_error;
    }
    return r;
}

// --- questions ----------------------------------------------------------------------------

int TourokuTreeStore::ask(const QString &text, int style, const QString &caption)
{
    return askBox(m_ask, text, style, caption);
}

int TourokuTreeStore::askTrans(int code, int dest)
{
    // The code selects both text and style from the message tables, and dest is the 1-based
    // destination the text refers to, or 0 when none is meant.
    const msgtables::Shown shown = msgtables::transInput(code, dest);
    return ask(shown.text, shown.style);
}

TreeResult TourokuTreeStore::refuse(int code, int dest)
{
    // The box is shown for information, so its answer is dropped.
    askTrans(code, dest);
    TreeResult r;
    r.outcome = TreeOutcome::Refused;
    return r;
}

// The flags tell the screen what to restore after a No: show the key again, put the focus on the
// second key, or select the stored box mode again.
TreeResult TourokuTreeStore::declined(bool reshowKey, bool focusSecondKey, bool reselectBoxMode)
{
    TreeResult r;
    r.outcome = TreeOutcome::Declined;
    r.reshowKey = reshowKey;
    r.focusSecondKey = focusSecondKey;
    r.reselectBoxMode = reselectBoxMode;
    return r;
}

// --- box modes ----------------------------------------------------------------------------

int TourokuTreeStore::GetFirstBoxMode(const TreePosition &pos)
{
    // Pattern 0 with step 0 is the row of the first-level box. A failed read yields no rows and so
    // 0, which looks like an unset box; callers must test m_ok before they write.
    const auto r = rows(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = 0 AND fldStepNo = 0"),
                        {pos.miTreeNo, pos.miGroupNo});
    return firstSetModeOrLast(r);
}

int TourokuTreeStore::GetSecondBoxMode(const TreePosition &pos)
{
    const auto r = rows(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"),
                        {pos.miTreeNo, pos.miGroupNo, pos.miPatternNo});
    // Takes the first row as it is, unlike the two searches around it, since the pattern number
    // already names one box.
    return r.isEmpty() ? 0 : modeOf(r.first().at(0));
}

int TourokuTreeStore::FindSecondBoxMode(const TreePosition &pos)
{
    // Looks for evidence of a 3-level registration: with second-level modes 255, 255, 1 it returns
    // 1, and the caller knows that boxes below this first key would be lost.
    const auto r = rows(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo BETWEEN 1 AND 9 "
                                       "AND fldStepNo = 0 ORDER BY fldPatternNo"),
                        {pos.miTreeNo, pos.miGroupNo});
    return firstSetModeOrLast(r);
}

// --- step rows and references ---------------------------------------------------------------

QVector<TourokuTreeStore::StepRow> TourokuTreeStore::readSteps(bool tree2F, const QString &where, const QVariantList &params)
{
    const QString cut = QStringLiteral("fldTransCut");
    const QString group = QStringLiteral("fldGroupNo");
    const QString step = QStringLiteral("fldStepNo");
    // The column order fixes the indexes used below: 0 rowid, 1 to 3 destinations, 4 and 5 call
    // flags, 6 use, 7 cut, 8 group, 9 step. A new column belongs at the end, or every index after
    // it shifts.
    const auto r = rows(QStringLiteral("SELECT rowid, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldUse, %1, %2, %3 FROM %4 WHERE ")
                                .arg(cut, group, step, stepTable(tree2F))
                            + where + QStringLiteral(" ORDER BY ") + (tree2F ? QStringLiteral("fldId") : QStringLiteral("fldID")),
                        params);
    QVector<StepRow> out;
    for (const auto &v : r) {
        StepRow s;
        s.found = true;
        s.tree2F = tree2F;
        s.rowid = v.at(0).toLongLong();
        for (int i = 0; i < 3; ++i)
            s.t[i] = storedDest(v.at(1 + i));
        s.c12 = storedFlag(v.at(4));
        s.c23 = storedFlag(v.at(5));
        s.use = storedFlag(v.at(6));
        s.cut = storedFlag(v.at(7));
        // Both group and step must match, and only in tblTree. The flag changes how destination 1
        // is counted and what a clear does to fldTransCut, so an ordinary choice must not get it.
        s.timeOver = !tree2F && v.at(8).toInt() == TREE_GROUP_TIMEOVER && v.at(9).toInt() == TREE_STEP_TIMEOVER;
        out << s;
    }
    return out;
}

TourokuTreeStore::StepRow TourokuTreeStore::readStep(bool tree2F, const QString &where, const QVariantList &params)
{
    const auto all = readSteps(tree2F, where, params);
    if (all.isEmpty()) {
        // A missing row is an error here because the writers only update existing rows; an UPDATE
        // that matches nothing would otherwise pass as a success. An earlier failure keeps its own
        // message.
        if (m_ok)
            fail(QStringLiteral("%1 row missing (%2)").arg(stepTable(tree2F), where));
        return StepRow{};
    }
    return all.first();
}

TourokuTreeStore::StepRow TourokuTreeStore::choiceRow(const TreePosition &pos, bool tree2F)
{
    // tblTree2F has no second-level key, so miPatternNo plays no part for a 2-level choice.
    if (tree2F)
        return readStep(true, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo = ?"), {pos.miTreeNo, pos.miGroupNo, pos.miStepNo});
    return readStep(false, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = ?"),
                    {pos.miTreeNo, pos.miGroupNo, pos.miPatternNo, pos.miStepNo});
}

TourokuTreeStore::StepRow TourokuTreeStore::timeOverRow(int tree)
{
    return readStep(false, QStringLiteral("fldTreeNo = ? AND fldStepNo = ?"), {tree, TREE_STEP_TIMEOVER});
}

// The counting rule: destination 1 always (the time-out row's only while it does not hang up),
// destinations 2 and 3 only while they are called; 0 and 255 name no entry.
QVector<int> TourokuTreeStore::heldRefs(const StepRow &row)
{
    // For destinations 5, 7, 9 with only the first call flag set, the row holds 5 and 7. A number
    // that occurs in two counted slots is listed twice, because each slot took its own use.
    QVector<int> out;
    if (isListNumber(row.t[0]) && !(row.timeOver && row.cut))
        out << row.t[0];
    if (isListNumber(row.t[1]) && row.c12)
        out << row.t[1];
    if (isListNumber(row.t[2]) && row.c23)
        out << row.t[2];
    return out;
}

void TourokuTreeStore::releaseRefs(const QVector<int> &numbers)
{
    // Stops at the first failure, so no more uses are given back once the operation is lost.
    for (int n : numbers)
        if (m_ok)
            m_list->TransRelease(quint8(n));
}

void TourokuTreeStore::clearRow(const StepRow &row, bool resetCut)
{
    // A time-out row is set to hang up whatever resetCut says, since without a destination it has
    // nowhere to transfer to.
    if (row.found)
        clearSteps(row.tree2F, QStringLiteral("rowid = ?"), {row.rowid}, row.timeOver ? CutAction::Set : (resetCut ? CutAction::Clear : CutAction::Keep));
}

// Gives back what each row held, then clears the rows in one statement. Partial clears keep
// fldTransCut, full resets clear it, a cleared time-out row hangs up.
void TourokuTreeStore::clearSteps(bool tree2F, const QString &where, const QVariantList &params, CutAction cut)
{
    // Only rows naming a list entry need reading. Clearing the same rows twice is harmless to the
    // counts: the first pass stores 255 in all three slots, so the second finds nothing to give
    // back.
    const QString holding = QStringLiteral(" AND (fldTransNo1 BETWEEN 1 AND 100 OR fldTransNo2 BETWEEN 1 AND 100 OR fldTransNo3 BETWEEN 1 AND 100)");
    // The uses must be read before the UPDATE, which wipes the numbers and call flags they are
    // worked out from. The parentheses keep the added condition applied to the whole of where,
    // even if it contains an OR.
    for (const StepRow &row : readSteps(tree2F, QStringLiteral("(") + where + QStringLiteral(")") + holding, params))
        releaseRefs(heldRefs(row));
    QString sets = QStringLiteral("fldUse = 0, fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255, fldCallCh = 0, fldArrivalCh = 0, "
                                  "fldCall1To2 = 0, fldCall2To3 = 0");
    if (cut == CutAction::Set)
        sets += QStringLiteral(", fldTransCut = -1");
    else if (cut == CutAction::Clear)
        sets += QStringLiteral(", fldTransCut = 0");
    exec(QStringLiteral("UPDATE ") + stepTable(tree2F) + QStringLiteral(" SET ") + sets + QStringLiteral(" WHERE ") + where, params);
}

// --- guidance channels ----------------------------------------------------------------------

void TourokuTreeStore::setMessageUse(int ch, bool use) { setMessageUseRange(ch, ch, use); }

void TourokuTreeStore::setMessageUseRange(int first, int last, bool use)
{
    // Rows that already have the wanted state are left out, NULL counting as not used. If 2 of 9
    // channels are marked, switching all off adds 2 to m_changes, not 9, which is what lets
    // remarkGuidance tell a real change from a repeat.
    if (exec(QStringLiteral("UPDATE tblMessage SET fldUse = ? WHERE fldCh BETWEEN ? AND ? AND (IFNULL(fldUse, 0) <> 0) <> ?"),
             {use ? kStoredTrue : 0, first, last, use ? 1 : 0}))
        m_changes += m_db.changes();
}

void TourokuTreeStore::updateMessageUse(const TreePosition &pos, int boxType, int boxMode)
{
    const int t = pos.miTreeNo;
    const int g = pos.miGroupNo;
    if (t < 1 || t > TREE_COUNT || g < 1 || g > 9)
        return;
    if (boxMode != BOXOPT_SENTAKU && boxMode != BOXOPT_DIRECT && boxMode != BOXOPT_ONSEI)
        return;
    // A direct box plays no guidance of its own, so its channel is switched off while the channels
    // of the levels above it stay on.
    const bool direct = boxMode == BOXOPT_DIRECT;
    setMessageUse(messagech::tree1(t), true);
    if (boxType == BOXTYPE_3LEVEL) {
        setMessageUse(messagech::tree3(t, g, pos.miPatternNo), !direct);
        setMessageUse(messagech::tree2(t, g), true);
    } else {
        setMessageUse(messagech::tree2(t, g), !direct);
        // A 2-level box has nothing below it, so the nine third-level channels of its key go off
        // in one range. This relies on tree3 numbering them consecutively for keys 1 to 9.
        setMessageUseRange(messagech::tree3(t, g, 1), messagech::tree3(t, g, 9), false);
    }
}

bool TourokuTreeStore::secondBoxHasUsedSteps(const TreePosition &pos, int secondKey)
{
    const auto r = rows(QStringLiteral("SELECT COUNT(*) FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? "
                                       "AND fldStepNo BETWEEN 1 AND 9 AND IFNULL(fldUse, 0) <> 0"),
                        {pos.miTreeNo, pos.miGroupNo, secondKey});
    // Counts the choices in use, not the box mode, so a box can be recognised as empty while its
    // mode still says it is set.
    return !r.isEmpty() && r.first().at(0).toInt() > 0;
}

bool TourokuTreeStore::firstBoxHasUsed2FSteps(const TreePosition &pos)
{
    const auto r = rows(QStringLiteral("SELECT COUNT(*) FROM tblTree2F WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo BETWEEN 1 AND 9 "
                                       "AND IFNULL(fldUse, 0) <> 0"),
                        {pos.miTreeNo, pos.miGroupNo});
    return !r.isEmpty() && r.first().at(0).toInt() > 0;
}

void TourokuTreeStore::resetSecondBox(const TreePosition &pos)
{
    // Channel flag and mode go together: a channel left marked would belong to an unset box. The
    // choices are not touched, so callers first make sure none is in use.
    setMessageUse(messagech::tree3(pos.miTreeNo, pos.miGroupNo, pos.miPatternNo), false);
    exec(QStringLiteral("UPDATE tblTree SET fldMode = 255 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo = 0 AND fldPatternNo = ?"),
         {pos.miTreeNo, pos.miGroupNo, pos.miPatternNo});
}

// A first-level box is reset when none of its second-level boxes is set. It is never reset while
// one of its 2-level choices is in use, nor from a 3-level path while it is a 2-level box: that
// would leave registered choices (and their uses) under an unset box.
void TourokuTreeStore::resetEmptyFirstBox(const TreePosition &pos, bool threeLevelCaller)
{
    const auto second = rows(QStringLiteral("SELECT COUNT(*) FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo = 0 "
                                            "AND fldPatternNo BETWEEN 1 AND 9 AND IFNULL(fldMode, 255) <> 255"),
                             {pos.miTreeNo, pos.miGroupNo});
    // One second-level box that is still set keeps the first-level box alive. A failed count stops
    // here as well, because an empty answer would otherwise read as no boxes left.
    if (!m_ok || (!second.isEmpty() && second.first().at(0).toInt() > 0))
        return;
    // m_ok is tested last because the two reads before it can fail, and their fallback answers
    // look exactly like an empty box.
    if (firstBoxHasUsed2FSteps(pos) || (threeLevelCaller && isSetMode(GetFirstBoxMode(pos))) || !m_ok)
        return;
    setMessageUse(messagech::tree2(pos.miTreeNo, pos.miGroupNo), false);
    exec(QStringLiteral("UPDATE tblTree SET fldMode = 255 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = 0 AND fldStepNo = 0"),
         {pos.miTreeNo, pos.miGroupNo});
}

void TourokuTreeStore::resetEmptyPattern(int tree)
{
    if (tree < 1 || tree > TREE_COUNT)
        return;
    // A marked second-level channel shows a box with choices, guidance or a submenu. Boxes in
    // direct mode have that channel off, so the next query looks for them by mode, and the
    // time-out row is checked by its own use flag.
    const auto used = rows(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldCh BETWEEN ? AND ? AND IFNULL(fldUse, 0) <> 0"),
                           {messagech::tree2(tree, 1), messagech::tree2(tree, 9)});
    const auto direct = rows(QStringLiteral("SELECT COUNT(*) FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo BETWEEN 1 AND 9 AND fldPatternNo = 0 "
                                            "AND fldMode = ?"),
                             {tree, int(BOXMODE_DIRECT)});
    const auto timeOver = rows(QStringLiteral("SELECT fldUse FROM tblTree WHERE fldStepNo = ? AND fldTreeNo = ? ORDER BY fldID LIMIT 1"),
                               {TREE_STEP_TIMEOVER, tree});
    if (!m_ok)
        return;
    // Any one of the three keeps the pattern. With just one direct box under key 3, the channel
    // count is 0 but the direct count is 1, so header and top channel stay.
    if ((!used.isEmpty() && used.first().at(0).toInt() > 0) || (!direct.isEmpty() && direct.first().at(0).toInt() > 0)
        || (!timeOver.isEmpty() && storedFlag(timeOver.first().at(0))))
        return;
    setMessageUse(messagech::tree1(tree), false);
    exec(QStringLiteral("UPDATE tblTree SET fldUse = 0, fldMode = 255 WHERE fldTreeNo = ? AND fldGroupNo = ?"), {tree, TREE_GROUP_HEADER});
}

// After a deletion, from the inside out: the second-level box when none of its choices is left,
// the first-level box when none of its boxes is set, the pattern when nothing of it is left.
void TourokuTreeStore::cleanUpAfterDeletion(const TreePosition &pos, bool threeLevel)
{
    if (threeLevel) {
        if (!secondBoxHasUsedSteps(pos, pos.miPatternNo))
            resetSecondBox(pos);
        resetEmptyFirstBox(pos, true);
    } else if (!firstBoxHasUsed2FSteps(pos)) {
        resetEmptyFirstBox(pos, false);
    }
    // Must come last: it judges by the channels and modes that the steps above have just switched
    // off, and would still see the box as present if it ran first.
    resetEmptyPattern(pos.miTreeNo);
}

// --- destinations -------------------------------------------------------------------------

// Allowed line types first, then the dial-in lengths; destinations that are not called are not
// looked at.
bool TourokuTreeStore::checkDestinations(const DestPlan &plan, const TreeFrames &f, TreeResult &refused)
{
    // The helpers return a 0-based index or -1 for no objection; the messages count destinations
    // from 1, hence i + 1.
    if (const int i = unusableLineType(plan, f.dest); i >= 0) {
        refused = refuse(16, i + 1);
        return false;
    }
    if (const int i = wrongDialInLength(plan, f.dest, gfniReadDialInDigits(m_db)); i >= 0) {
        refused = refuse(10, i + 1);
        return false;
    }
    return true;
}

// Whether the entries still to be made fit into the list; an item given twice needs one entry.
bool TourokuTreeStore::roomInList(const DestPlan &plan, TreeResult &refused)
{
    QVector<registration::TransListItem> fresh;
    // Entries already in the list need no room. With one place left, two equal new destinations
    // fit because they share an entry, while two different ones are refused.
    for (int i = 0; i < 3; ++i)
        if (plan.hasItem(i) && m_list->CheckExistType(plan.items[i]) == 0 && !fresh.contains(plan.items[i]))
            fresh << plan.items[i];
    const int count = m_list->Count();
    // The count is a small number where 255 stands for a failed read; treated as a real count it
    // would tell the user that the list is full.
    if (count == 255) {
        fail(QStringLiteral("destination list could not be counted"));
        return false;
    }
    if (count + fresh.size() > registration::TRANSLIST_MAX) {
        ask(kListFull, kStyleOk, kListFullCaption);
        refused = TreeResult{};
        refused.outcome = TreeOutcome::Refused;
        return false;
    }
    return true;
}

// Gives back what the row held, takes a use for each destination it now stores (given back at
// once for one that is not called) and writes the row.
void TourokuTreeStore::writeDestinations(const StepRow &shown, const DestPlan &plan, const TreeFrames &f, TreeResult &r)
{
    // Read again: a clear earlier in the same transaction may already have given its uses back.
    const StepRow row = readStep(shown.tree2F, QStringLiteral("rowid = ?"), {shown.rowid});
    if (!m_ok)
        return;
    // Old uses go back before new ones are taken, so saving an unchanged destination ends with the
    // same count: one given back, one taken.
    releaseRefs(heldRefs(row));
    std::array<int, 3> numbers{TRANSNO_NONE, TRANSNO_NONE, TRANSNO_NONE};
    for (int i = 0; i < 3 && m_ok; ++i) {
        // A general destination is stored by its reserved number and takes no use, which agrees
        // with heldRefs, where that number is no list entry.
        if (plan.lineType[i] == registration::LINETYPE_GENERAL) {
            numbers[i] = TRANSNO_GENERAL;
            r.transName[i] = kGeneralName;
        } else if (plan.hasItem(i)) {
            const quint8 n = m_list->TransSet(plan.items[i], 0);
            if (!isListNumber(n)) {
                fail(QStringLiteral("destination list refused destination %1 (answer %2)").arg(i + 1).arg(n));
                break;
            }
            // An uncalled destination keeps its number in the row but holds no use. Keeping the
            // use would leave one that heldRefs never reports and so no later clear gives back.
            if (!plan.called(i))
                m_list->TransRelease(n);
            numbers[i] = n;
            r.transName[i] = plan.items[i].Name;
        }
    }
    QString sql = QStringLiteral("UPDATE %1 SET fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, fldArrivalCh = ?, fldCallCh = ?, "
                                 "fldCall1To2 = ?, fldCall2To3 = ?, fldUse = -1")
                      .arg(stepTable(row.tree2F));
    // Saving a destination ends the hang-up state. With the cut flag still set, heldRefs would
    // skip destination 1 although a use has just been taken for it.
    if (row.timeOver)
        sql += QStringLiteral(", fldTransCut = 0");
    exec(sql + QStringLiteral(" WHERE rowid = ?"), {numbers[0], numbers[1], numbers[2], f.miArrivalCh, f.miCallCh, plan.callTo2 ? kStoredTrue : 0,
                                                    plan.callTo3 ? kStoredTrue : 0, row.rowid});
    for (int i = 0; i < 3; ++i) {
        r.transNo[i] = quint8(numbers[i]);
        r.lineType[i] = plan.lineType[i];
    }
    r.call1to2 = plan.callTo2;
    r.call2to3 = plan.callTo3;
}

void TourokuTreeStore::writeHeader(int tree, const QString &name, TreeResult &r)
{
    // The filtered name is both stored and returned, so the screen can show exactly what the
    // header row now holds.
    const QString clean = gfnsRemoveInvalidChars(name);
    exec(QStringLiteral("UPDATE tblTree SET fldGroupName = ?, fldUse = -1, fldMode = 4 WHERE fldTreeNo = ? AND fldGroupNo = ?"),
         {clean, tree, TREE_GROUP_HEADER});
    r.patternName = clean;
}

// --- registering ----------------------------------------------------------------------------

TreeResult TourokuTreeStore::setTree(const TreePosition &pos, const TreeFrames &f)
{
    // Order matters: input checks, then questions, then the look at the row and the room in the
    // list, and the writes last. Nothing is stored before the last question is answered, so every
    // early return leaves the tree unchanged.
    if (!beginOp(pos))
        return finish(TreeResult{});
    if (const int i = calledWithoutNumber(f.dest, f.chkCall1to2, f.chkCall2to3); i >= 0)
        return refuse(7, i + 1);
    // The time-out destination belongs to the whole pattern, so it is saved without looking at the
    // box type or mode.
    if (pos.mfTimeOverEdit) {
        if (f.dest[0].noNumber())
            return refuse(7, 1);
        return saveTimeOverStep(pos, f);
    }
    const bool three = f.boxType == BOXTYPE_3LEVEL;
    const bool two = f.boxType == BOXTYPE_2LEVEL;
    const bool sel = f.boxMode == BOXOPT_SENTAKU;
    if (!(three || two) || !(sel || f.boxMode == BOXOPT_DIRECT))
        return remarkGuidance(pos, f);
    if (f.dest[0].noNumber())
        return refuse(three && sel ? 8 : 7, 1);

    const DestPlan plan = planDestinations(f.dest, f.chkCall1to2, f.chkCall2to3);
    TreeResult r;
    if (!checkDestinations(plan, f, r))
        return r;

    const int newMode = sel ? BOXMODE_SENTAKU : BOXMODE_DIRECT;
    const int first = GetFirstBoxMode(pos);
    bool clearOtherType = false;
    bool resetBox = false;
    int stored = 0;
    if (three) {
        // A first-level box with a set mode is a 2-level box. Its choices live in the other table
        // and cannot stay beside second-level boxes, so they are cleared once the user agrees.
        if (isSetMode(first)) {
            if (ask(kAsk2Level, kStyleYesNo) != IdYes)
                return declined(true);
            clearOtherType = true;
        }
        stored = GetSecondBoxMode(pos);
        // Changing the mode empties the whole second-level box, not just the choice being edited.
        // Going from choices to direct, or away from voice guidance, therefore asks first; an
        // unset box needs no question.
        if (isSetMode(stored) && stored != newMode) {
            if (ask(kAskOtherMode, kStyleYesNo) != IdYes)
                return declined(false, true);
            resetBox = true;
        }
    } else {
        // Mirror case: any set second-level box under this first key means the 3-level
        // registration below it will be removed.
        if (isSetMode(FindSecondBoxMode(pos))) {
            if (ask(kAsk3Level, kStyleYesNo) != IdYes)
                return declined(true);
            clearOtherType = true;
        }
        stored = first;
        if (isSetMode(stored) && stored != newMode) {
            if (ask(kAskOtherMode, kStyleYesNo) != IdYes)
                return declined(true);
            resetBox = true;
        }
    }
    const StepRow row = choiceRow(pos, two);
    if (!m_ok)
        return finish(r);
    // Overwriting a single choice is asked about only when the mode stays the same; if it changes,
    // the question above has already covered the whole box.
    if (stored == newMode && row.use && askTrans(0, 0) != IdYes)
        return declined(false);
    if (!roomInList(plan, r))
        return finish(r);

    const int t = pos.miTreeNo;
    const int g = pos.miGroupNo;
    runWrites([&] {
        if (three) {
            // Rows of the other level type keep fldTransCut, while a box that changes its mode has
            // it reset. Both clears must precede writeDestinations, or they would wipe the choice
            // just saved.
            if (clearOtherType)
                clearSteps(true, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo BETWEEN 1 AND 9"), {t, g}, CutAction::Keep);
            if (resetBox)
                clearSteps(false, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo BETWEEN 1 AND 9"),
                           {t, g, pos.miPatternNo}, CutAction::Clear);
            writeDestinations(row, plan, f, r);
            // Mode 4 turns the first-level box into a mere passage to its second-level boxes,
            // which is how boxTypeOfMode recognises three levels later.
            exec(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = 0 AND fldStepNo = 0"), {t, g});
            exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"),
                 {newMode, t, g, pos.miPatternNo});
        } else {
            if (clearOtherType)
                clearSteps(false, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo BETWEEN 1 AND 9 AND fldStepNo BETWEEN 1 AND 9"),
                           {t, g}, CutAction::Keep);
            if (resetBox)
                clearSteps(true, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo BETWEEN 1 AND 9"), {t, g}, CutAction::Clear);
            writeDestinations(row, plan, f, r);
            exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = 0 AND fldStepNo = 0"),
                 {newMode, t, g});
            // All nine second-level boxes are unset, since FindSecondBoxMode would otherwise keep
            // reporting a 3-level registration under this key.
            exec(QStringLiteral("UPDATE tblTree SET fldMode = 255 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo BETWEEN 1 AND 9 "
                                "AND fldStepNo = 0"),
                 {t, g});
        }
        writeHeader(t, f.txtPatternName, r);
        updateMessageUse(pos, f.boxType, f.boxMode);
    });
    return done(r);
}

// The voice guidance option on the register button stores nothing; it marks the box's channels
// again only while the box is stored as voice guidance, so that no channel is marked for a box
// that holds nothing.
TreeResult TourokuTreeStore::remarkGuidance(const TreePosition &pos, const TreeFrames &f)
{
    TreeResult r;
    if (f.boxMode != BOXOPT_ONSEI || (f.boxType != BOXTYPE_3LEVEL && f.boxType != BOXTYPE_2LEVEL))
        return r;
    const int stored = f.boxType == BOXTYPE_3LEVEL ? GetSecondBoxMode(pos) : GetFirstBoxMode(pos);
    if (!m_ok || stored != BOXMODE_ONSEI)
        return finish(r);
    runWrites([&] { updateMessageUse(pos, f.boxType, f.boxMode); });
    // When all channels already had the right state, m_changes stays 0 and the result is left
    // without the Done outcome, so gfDataChanged is not raised for nothing.
    return m_changes > 0 ? done(r) : finish(r);
}

TreeResult TourokuTreeStore::saveTimeOverStep(const TreePosition &pos, const TreeFrames &f)
{
    // Relies on setTree having checked the position and that destination 1 has a number.
    const DestPlan plan = planDestinations(f.dest, f.chkCall1to2, f.chkCall2to3);
    TreeResult r;
    if (!checkDestinations(plan, f, r))
        return r;
    const StepRow row = timeOverRow(pos.miTreeNo);
    if (!m_ok)
        return finish(r);
    if (row.use && askTrans(0, 0) != IdYes)
        return declined(false);
    if (!roomInList(plan, r))
        return finish(r);
    runWrites([&] {
        writeDestinations(row, plan, f, r);
        // Only the top channel is marked, because a time-out destination alone uses no box of the
        // pattern.
        if (pos.miTreeNo >= 1 && pos.miTreeNo <= TREE_COUNT)
            setMessageUse(messagech::tree1(pos.miTreeNo), true);
        writeHeader(pos.miTreeNo, f.txtPatternName, r);
    });
    return done(r);
}

TreeResult TourokuTreeStore::setOnsei(const TreePosition &pos, const TreeFrames &f)
{
    if (!beginOp(pos))
        return finish(TreeResult{});
    TreeResult r;
    const int t = pos.miTreeNo;
    const int g = pos.miGroupNo;
    const QString key2F = QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo BETWEEN 1 AND 9");
    const QString key3 = QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo BETWEEN 1 AND 9 AND fldStepNo BETWEEN 1 AND 9");
    int wasMode = 0;
    // The 2-level choices are in the way here just as in setTree, but a No also makes the screen
    // select the box mode again.
    if (f.boxType == BOXTYPE_3LEVEL) {
        bool clear2F = false;
        if (isSetMode(GetFirstBoxMode(pos))) {
            if (ask(kAsk2Level, kStyleYesNo) != IdYes)
                return declined(true, false, true);
            clear2F = true;
        }
        wasMode = GetSecondBoxMode(pos);
        // A box that is already voice guidance, or not set at all, has no choices to lose and is
        // not asked about.
        if (wasMode == BOXMODE_SENTAKU || wasMode == BOXMODE_DIRECT) {
            if (ask(kAskOnseiReplace, kStyleYesNo) != IdYes)
                return declined(true);
        }
        // The modes above fall back to 0 when a read fails, which would skip the questions; this
        // test keeps such a failure from reaching the writes.
        if (!m_ok)
            return finish(r);
        runWrites([&] {
            if (clear2F)
                clearSteps(true, key2F, {t, g}, CutAction::Keep);
            clearSteps(false, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo BETWEEN 1 AND 9"),
                       {t, g, pos.miPatternNo}, CutAction::Clear);
            exec(QStringLiteral("UPDATE tblTree SET fldMode = 2 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"),
                 {t, g, pos.miPatternNo});
            exec(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = 0 AND fldStepNo = 0"), {t, g});
            updateMessageUse(pos, BOXTYPE_3LEVEL, BOXOPT_ONSEI);
            // The header is marked as used directly instead of through writeHeader, so the stored
            // pattern name stays as it is.
            exec(QStringLiteral("UPDATE tblTree SET fldUse = -1, fldMode = 4 WHERE fldTreeNo = ? AND fldGroupNo = ?"), {t, TREE_GROUP_HEADER});
        });
    } else if (f.boxType == BOXTYPE_2LEVEL) {
        wasMode = GetFirstBoxMode(pos);
        // Asked whenever a choice of the box is in use, whichever it is.
        bool clear2F = false;
        bool clear3 = false;
        // Choice mode alone is not enough: if none of the box's choices is in use there is nothing
        // to ask about. Direct mode always asks.
        if ((wasMode == BOXMODE_SENTAKU && firstBoxHasUsed2FSteps(pos)) || wasMode == BOXMODE_DIRECT) {
            if (ask(kAskOnseiReplace, kStyleYesNo) != IdYes)
                return declined(true);
            clear2F = true;
        }
        if (isSetMode(FindSecondBoxMode(pos))) {
            if (ask(kAsk3Level, kStyleYesNo) != IdYes)
                return declined(true);
            clear3 = true;
        }
        if (!m_ok)
            return finish(r);
        runWrites([&] {
            if (clear2F)
                clearSteps(true, key2F, {t, g}, CutAction::Keep);
            if (clear3)
                clearSteps(false, key3, {t, g}, CutAction::Keep);
            // Runs even after the clear above. That one gave back the uses, so this pass finds
            // none, and it additionally resets fldTransCut on the nine choices.
            clearSteps(true, key2F, {t, g}, CutAction::Clear);
            exec(QStringLiteral("UPDATE tblTree SET fldMode = 2 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = 0 AND fldStepNo = 0"), {t, g});
            exec(QStringLiteral("UPDATE tblTree SET fldMode = 255 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo BETWEEN 1 AND 9 "
                                "AND fldStepNo = 0"),
                 {t, g});
            exec(QStringLiteral("UPDATE tblTree SET fldUse = -1, fldMode = 4 WHERE fldTreeNo = ? AND fldGroupNo = ?"), {t, TREE_GROUP_HEADER});
            updateMessageUse(pos, BOXTYPE_2LEVEL, BOXOPT_ONSEI);
        });
    } else {
        return r;
    }
    r = done(r);
    // The confirmation comes after the writes succeeded, and only when the box was not voice
    // guidance before; setting it again stays silent.
    if (r.outcome == TreeOutcome::Done && wasMode != BOXMODE_ONSEI)
        ask(kOnseiSet, platform::msgbox::OkOnly);
    return r;
}

// --- deleting -------------------------------------------------------------------------------

TreeResult TourokuTreeStore::delOnsei(const TreePosition &pos, const TreeFrames &f)
{
    if (!beginOp(pos))
        return finish(TreeResult{});
    TreeResult r;
    const bool three = f.boxType == BOXTYPE_3LEVEL;
    if (!three && f.boxType != BOXTYPE_2LEVEL)
        return r;
    // Only a box stored as voice guidance: any other would lose its choices' box.
    const int stored = three ? GetSecondBoxMode(pos) : GetFirstBoxMode(pos);
    if (!m_ok)
        return finish(r);
    if (stored != BOXMODE_ONSEI)
        return r;
    if (ask(kAskOnseiDelete, kStyleYesNoNo) != IdYes)
        return declined(false);
    // The mode goes first so that the clean-up no longer counts this box as set. For keys 3 and 5
    // the 3-level case unsets group 3, pattern 5, and the 2-level case group 3, pattern 0.
    runWrites([&] {
        exec(QStringLiteral("UPDATE tblTree SET fldMode = 255 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"),
             {pos.miTreeNo, pos.miGroupNo, three ? pos.miPatternNo : 0});
        cleanUpAfterDeletion(pos, three);
    });
    return done(r);
}

TreeResult TourokuTreeStore::delTree(const TreePosition &pos, const TreeFrames &f)
{
    if (!beginOp(pos))
        return finish(TreeResult{});
    TreeResult r;
    const bool three = f.boxType == BOXTYPE_3LEVEL;
    if (pos.mfTimeOverEdit) {
        if (ask(kAskDelete, kStyleYesNoNo) != IdYes)
            return declined(false);
        // The time-out row is cleared to hang up. The pattern itself goes only if no box remains
        // in it, which resetEmptyPattern finds out afterwards.
        runWrites([&] {
            clearRow(timeOverRow(pos.miTreeNo), false);
            if (three)
                resetEmptyFirstBox(pos, true);
            resetEmptyPattern(pos.miTreeNo);
        });
    } else {
        if (f.boxMode == BOXOPT_ONSEI)
            return r;
        const int stored = three ? GetSecondBoxMode(pos) : GetFirstBoxMode(pos);
        if (!m_ok)
            return finish(r);
        // Stored and shown mode must agree before anything is deleted. If the user has switched
        // the option without saving, the choice on screen is not the stored one, and a Yes merely
        // empties the frames.
        const bool shownAsStored = (stored == BOXMODE_DIRECT && f.boxMode == BOXOPT_DIRECT) || (stored == BOXMODE_SENTAKU && f.boxMode == BOXOPT_SENTAKU);
        if (ask(kAskDelete, kStyleYesNoNo) != IdYes)
            return declined(false);
        if (!shownAsStored) {
            r.outcome = TreeOutcome::ClearFrames;
            return r;
        }
        runWrites([&] {
            const StepRow row = choiceRow(pos, !three);
            if (!m_ok)
                return;
            // A 3-level choice also has fldTransCut reset, while a 2-level choice keeps it.
            clearRow(row, three);
            cleanUpAfterDeletion(pos, three);
        });
    }
    return done(r);
}

TreeResult TourokuTreeStore::delDial(const TreePosition &pos, const TreeFrames &f)
{
    if (!beginOp(pos))
        return finish(TreeResult{});
    TreeResult r;
    // The question precedes the box type test, so it appears even when no level is selected and
    // nothing follows from a Yes.
    if (askTrans(4, 0) != IdYes)
        return declined(false);
    const bool three = f.boxType == BOXTYPE_3LEVEL;
    if (!three && f.boxType != BOXTYPE_2LEVEL)
        return r;
    // Empties all nine choices of the box at once. With none left in use, the clean-up then unsets
    // the box and whatever above it has become empty.
    runWrites([&] {
        if (three)
            clearSteps(false, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo BETWEEN 1 AND 9"),
                       {pos.miTreeNo, pos.miGroupNo, pos.miPatternNo}, CutAction::Keep);
        else
            clearSteps(true, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo BETWEEN 1 AND 9"), {pos.miTreeNo, pos.miGroupNo}, CutAction::Keep);
        cleanUpAfterDeletion(pos, three);
    });
    return done(r);
}

TreeResult TourokuTreeStore::delTrans(const TreePosition &pos)
{
    if (!beginOp(pos))
        return finish(TreeResult{});
    TreeResult r;
    const int t = pos.miTreeNo;
    // The template's name first: a template that cannot be read stops the deletion before it asks.
    DbHandle regist;
    // The template supplies the name the pattern gets back after deletion. It is opened read-only
    // and closed before the question, so it does not stay open while the user decides.
    QString error;
    if (!gfnfOpenDBReadOnly(regist, platform::appFile(QStringLiteral("Regist.dat")), nullptr, &error)) {
        fail(QStringLiteral("template not readable: ") + error);
        return finish(r);
    }
    bool ok = false;
    const auto nameRows = regist->query(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? ORDER BY fldID LIMIT 1"),
                                        {t, TREE_GROUP_HEADER}, &ok);
    gsbCloseDB(regist);
    if (!ok || nameRows.isEmpty()) {
        fail(QStringLiteral("template has no header row of pattern %1").arg(t));
        return finish(r);
    }
    // A NULL name becomes an empty string; only a missing header row counts as an unusable
    // template.
    const QString templateName = nameRows.first().at(0).isNull() ? QString() : nameRows.first().at(0).toString();

    if (ask(QStringLiteral("ツリーパターン") + QString::number(t) + QStringLiteral("を削除しますか？"), kStyleYesNoNo) != IdYes)
        return declined(false);
    runWrites([&] {
        clearSteps(false, QStringLiteral("fldTreeNo = ? AND fldStepNo BETWEEN 1 AND 9"), {t}, CutAction::Clear);
        // The time-out rows go through clearRow one by one, because that sets them to hang up,
        // whereas the bulk clears reset the flag.
        for (const StepRow &row : readSteps(false, QStringLiteral("fldTreeNo = ? AND fldGroupNo = ?"), {t, TREE_GROUP_TIMEOVER}))
            clearRow(row, false);
        clearSteps(true, QStringLiteral("fldTreeNo = ?"), {t}, CutAction::Clear);
        exec(QStringLiteral("UPDATE tblTree SET fldMode = 255 WHERE fldTreeNo = ? AND fldStepNo = 0"), {t});
        // One range covers the whole pattern from its top channel to the last third-level one. It
        // depends on each pattern's channels forming a block without channels of another pattern
        // in between.
        setMessageUseRange(messagech::tree1(t), messagech::tree3(t, 9, 9), false);
        exec(QStringLiteral("UPDATE tblTree SET fldUse = 0, fldGroupName = ? WHERE fldTreeNo = ? AND fldGroupNo = ?"), {templateName, t, TREE_GROUP_HEADER});
    });
    r.patternName = templateName;
    return done(r);
}

// --- cleaning -------------------------------------------------------------------------------

bool TourokuTreeStore::storePatternName(int tree, const QString &name)
{
    // Stores the name exactly as given and leaves fldUse and fldMode alone, so naming a pattern
    // does not register it.
    resetStatus();
    runWrites([&] { exec(QStringLiteral("UPDATE tblTree SET fldGroupName = ? WHERE fldTreeNo = ? AND fldGroupNo = 0"), {name, tree}); });
    return m_ok;
}

bool TourokuTreeStore::CleanTreeStep(int iGroupNo, int iPatternNo, int iTreeNo, int iStepNo)
{
    // The row is picked by the arguments, not by the position passed here. Whether it is the
    // time-out row is likewise decided from the requested group and step.
    beginOp(TreePosition{});
    return cleanStep(false, QStringLiteral("fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = ? AND fldTreeNo = ?"),
                     {iGroupNo, iPatternNo, iStepNo, iTreeNo}, iGroupNo == TREE_GROUP_TIMEOVER && iStepNo == TREE_STEP_TIMEOVER);
}

bool TourokuTreeStore::CleanTree2FStep(int iGroupNo, int iTreeNo, int iStepNo)
{
    beginOp(TreePosition{});
    return cleanStep(true, QStringLiteral("fldGroupNo = ? AND fldStepNo = ? AND fldTreeNo = ?"), {iGroupNo, iStepNo, iTreeNo}, false);
}

// Moving a destination between a counted and an uncounted slot changes what the row holds by the
// counting rule; the list's counts follow, so they keep matching the rows.
bool TourokuTreeStore::cleanStep(bool tree2F, const QString &where, const QVariantList &params, bool timeOverRow)
{
    const auto found = readSteps(tree2F, where, params);
    if (!m_ok)
        return false;
    // A row that does not exist needs no cleaning and counts as success, unlike in readStep.
    if (found.isEmpty())
        return true;
    const StepRow before = found.first();
    StepRow after = before;
    after.timeOver = timeOverRow;
    for (int &slot : after.t) {
        if (slot == TRANSNO_GENERAL || slot == TRANSNO_NONE)
            continue;
        // The clamp prevents a wrong entry from being looked up: a plain cast of 300 to quint8
        // would give 44, another destination's number.
        const auto item = m_list->TransGet(quint8(std::clamp(slot, 0, 255)));
        if (!item.ok())
            return false; // a failed read is no missing destination: leave the row alone
        if (item->Tel.isEmpty())
            slot = TRANSNO_NONE;
    }
    auto &s = after.t;
    // Closes the gap between slots 2 and 3 first, so that afterwards slot 3 can only be filled if
    // slot 2 is. The block below can then shift everything down: 255, 255, 9 becomes 255, 9, 255
    // and then 9, 255, 255.
    if (s[1] == TRANSNO_NONE && s[2] != TRANSNO_NONE) {
        s[1] = s[2];
        s[2] = TRANSNO_NONE;
    }
    if (s[0] == TRANSNO_NONE && s[1] != TRANSNO_NONE) {
        s[0] = s[1];
        s[1] = TRANSNO_NONE;
        if (s[2] != TRANSNO_NONE) {
            s[1] = s[2];
            s[2] = TRANSNO_NONE;
        }
    }
    // Flags stay with their slot and are only ever cleared. Destinations 5, missing, 9 with just
    // the second flag set become 5, 9, none with no flag, so 9 is kept but no longer called, and
    // its use is given back below.
    if (s[1] == TRANSNO_NONE)
        after.c12 = false;
    if (s[2] == TRANSNO_NONE)
        after.c23 = false;
    const bool empty = s[0] == TRANSNO_NONE && s[1] == TRANSNO_NONE && s[2] == TRANSNO_NONE;
    if (empty) {
        after.use = false;
        if (timeOverRow)
            after.cut = true;
    }
    const bool changed = s != before.t || after.c12 != before.c12 || after.c23 != before.c23 || after.use != before.use || after.cut != before.cut;
    // An empty row is written even if nothing differs, because its channels are not part of
    // StepRow and may still hold old values.
    if (!changed && !empty)
        return true;
    // Old and new state must be counted by the same time-out rule; otherwise the comparison would
    // show a use gained or lost that never changed.
    const StepRow counted = [&] {
        StepRow b = before;
        b.timeOver = timeOverRow;
        return b;
    }();
    return runWrites([&] {
        // Matches old and new uses one for one, so duplicates count separately. If 12 is missing
        // and 7 was stored uncalled in slot 2, the row held 12 and now holds 7 in slot 1: 7 gains
        // a use and 12 gives one back.
        QVector<int> gone = heldRefs(counted);
        QVector<int> taken;
        for (int n : heldRefs(after)) {
            const int at = gone.indexOf(n);
            if (at >= 0)
                gone.remove(at);
            else
                taken << n;
        }
        for (int n : taken)
            if (m_ok)
                m_list->TransAddUse(quint8(n));
        releaseRefs(gone);
        QString sql = QStringLiteral("UPDATE %1 SET fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, fldCall1To2 = ?, fldCall2To3 = ?")
                          .arg(stepTable(tree2F));
        if (empty) {
            sql += QStringLiteral(", fldUse = 0, fldCallCh = 0, fldArrivalCh = 0");
            if (timeOverRow)
                sql += QStringLiteral(", fldTransCut = -1");
        }
        // fldUse is left alone for a row that still has a destination; only an emptied row loses
        // it, together with its channels.
        exec(sql + QStringLiteral(" WHERE rowid = ?"), {s[0], s[1], s[2], after.c12 ? kStoredTrue : 0, after.c23 ? kStoredTrue : 0, before.rowid});
    });
}

// ---- reads for the screen ----

namespace {
// Column order of StepField.
const QString kStepFields = QStringLiteral("fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldCallCh, fldArrivalCh, fldTransCut");
} // namespace

// This and the reads below query m_db directly instead of using rows(), so they neither reset nor
// set the operation status. The caller gets the names in pattern order, 1 then 2.
QStringList TourokuTreeStore::patternNames()
{
    QStringList out;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldTreeNo BETWEEN 1 AND 2 AND fldGroupNo = 0 ORDER BY fldTreeNo ASC")))
        out << r.value(0).toString();
    return out;
}

QStringList TourokuTreeStore::guidanceComments(int firstCh, int lastCh)
{
    // Comments come in channel order, but a channel without a row leaves no gap, so list positions
    // match channels only if every channel of the range has one.
    QStringList out;
    for (const QVariantList &r : m_db.query(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh BETWEEN ? AND ? ORDER BY fldCh ASC"), {firstCh, lastCh}))
        out << r.value(0).toString();
    return out;
}

QVector<QVariantList> TourokuTreeStore::boxSteps(const TreePosition &pos, bool tree2F)
{
    // Both variants return the same column order, so the screen can read a choice without knowing
    // which table it came from.
    return tree2F ? m_db.query(QStringLiteral("SELECT %1 FROM tblTree2F WHERE fldGroupNo = ? AND fldTreeNo = ? AND fldStepNo BETWEEN 1 AND 9 ORDER BY fldId ASC").arg(kStepFields),
                               {pos.miGroupNo, pos.miTreeNo})
                  : m_db.query(QStringLiteral("SELECT %1 FROM tblTree WHERE fldGroupNo = ? AND fldPatternNo = ? AND fldTreeNo = ? AND fldStepNo BETWEEN 1 AND 9 ORDER BY fldId ASC").arg(kStepFields),
                               {pos.miGroupNo, pos.miPatternNo, pos.miTreeNo});
}

QVariantList TourokuTreeStore::boxStep(const TreePosition &pos, bool tree2F, int step)
{
    const auto rows = tree2F ? m_db.query(QStringLiteral("SELECT %1 FROM tblTree2F WHERE fldGroupNo = ? AND fldTreeNo = ? AND fldStepNo = ? ORDER BY fldId ASC").arg(kStepFields),
                                          {pos.miGroupNo, pos.miTreeNo, step})
                             : m_db.query(QStringLiteral("SELECT %1 FROM tblTree WHERE fldGroupNo = ? AND fldPatternNo = ? AND fldTreeNo = ? AND fldStepNo = ? ORDER BY fldId ASC").arg(kStepFields),
                                          {pos.miGroupNo, pos.miPatternNo, pos.miTreeNo, step});
    // An empty list means there is no such row; callers must test for it before indexing a column.
    return rows.isEmpty() ? QVariantList{} : rows.first();
}

QVariantList TourokuTreeStore::timeOverStep(int tree)
{
    // Found by step and pattern alone, the same key timeOverRow uses, so the screen shows the row
    // that saving and deleting work on.
    const auto rows = m_db.query(QStringLiteral("SELECT %1 FROM tblTree WHERE fldStepNo = ? AND fldTreeNo = ?").arg(kStepFields), {TREE_STEP_TIMEOVER, tree});
    return rows.isEmpty() ? QVariantList{} : rows.first();
}

} // namespace editors::tree
