#pragma once

#include "editors/StoreStatements.h"
#include "editors/StoreValues.h"

#include "platform/MsgBox.h"

#include <QString>
#include <QStringList>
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

// Storage of the tree transfer editor (frmTourokuTree): registering and deleting choices, voice
// guidance boxes, time-out destinations and whole patterns of the two trees, with the use counts of
// the destination list and the use flags of the tree's guidance channels kept in step.
namespace editors::tree {

constexpr int TREE_COUNT = 2;
constexpr int TREE_GROUP_HEADER = 0;
constexpr int TREE_GROUP_BELLCALL = 10;
constexpr int TREE_GROUP_TIMEOVER = 11;
constexpr int TREE_STEP_TIMEOVER = 10;

// tblTree.fldMode of the header and box rows.
enum BoxModeCode : int {
    BOXMODE_SENTAKU = 1,
    BOXMODE_ONSEI = 2,
    BOXMODE_DIRECT = 3,
    BOXMODE_SUBMENU = 4,
    BOXMODE_UNSET = 255,
};

// The fields of a step row as the store hands them to the screen.
enum StepField { F_T1, F_T2, F_T3, F_C12, F_C23, F_CALLCH, F_ARRCH, F_CUT };

// The derived type of a first-level box; the values are the indexes of optBoxType.
enum BoxType : int { BOXTYPE_3LEVEL = 0, BOXTYPE_2LEVEL = 1 };
// The indexes of optBoxMode.
enum BoxOption : int { BOXOPT_SENTAKU = 0, BOXOPT_DIRECT = 1, BOXOPT_ONSEI = 2 };

// BOXTYPE_3LEVEL for mode 4, BOXTYPE_2LEVEL for 1-3, -1 for a box without type.
int boxTypeOfMode(int firstBoxMode);

// The editor position the screen holds (its names).
struct TreePosition {
    int miTreeNo = 1;    // pattern 1-2
    int miGroupNo = 1;   // first key 1-9
    int miPatternNo = 1; // second key 1-9 (3-level use)
    int miStepNo = 1;    // choice row 1-9
    bool mfTimeOverEdit = false;
};

// One destination frame as the operator left it: lineOption is the selected option of
// optLineTypeN; heldLineType is myLineTypeN of the row, or myTimeOverLineTypeN.
using TreeDestFrame = editors::DestSlot;

// The contents of the edit area and the box options.
struct TreeFrames {
    std::array<TreeDestFrame, 3> dest;
    bool chkCall1to2 = false;
    bool chkCall2to3 = false;
    int miCallCh = 0;
    int miArrivalCh = 0;
    int boxType = -1; // selected optBoxType index, -1 for none
    int boxMode = -1; // selected optBoxMode index, -1 for none
    QString txtPatternName;
};

enum class TreeOutcome {
    Done,        // the data changed; gfDataChanged is set
    Unchanged,   // nothing to do for these options
    Declined,    // the operator answered No: nothing was written
    Refused,     // a check failed after its message: nothing was written
    ClearFrames, // the deleted row is not stored as shown: only the edit area is emptied
    Failed,      // the database or the destination list failed: rolled back, nothing written
};

struct TreeResult {
    TreeOutcome outcome = TreeOutcome::Unchanged;
    // After a No: show the key again as stored (Click of optDialFirst), move the focus to the
    // second key, select optBoxMode(miBoxModeIndex) again.
    bool reshowKey = false;
    bool focusSecondKey = false;
    bool reselectBoxMode = false;
    // A registered row as stored, for its repaint.
    std::array<quint8, 3> transNo{255, 255, 255};
    std::array<quint8, 3> lineType{0, 0, 0};
    std::array<QString, 3> transName;
    bool call1to2 = false;
    bool call2to3 = false;
    // The header's name when it was written (txtPattern(T - 1)).
    QString patternName;
    QString errorText; // Failed: detail for the log
};

// Answers a message box; returns the button (platform::msgbox::IdYes ...).
using TreeAsk = std::function<int(const platform::msgbox::Request &)>;

class TourokuTreeStore final : private editors::StoreStatements {
public:
    // db: the working database the editor holds open. Every box goes through ask; without
    // one, through the program's message boxes.
    explicit TourokuTreeStore(platform::Database &db, TreeAsk ask = {});
    ~TourokuTreeStore();
    TourokuTreeStore(const TourokuTreeStore &) = delete;
    TourokuTreeStore &operator=(const TourokuTreeStore &) = delete;

    // Stored box modes of the position (0 when the row is missing).
    int GetFirstBoxMode(const TreePosition &pos);
    int GetSecondBoxMode(const TreePosition &pos);
    int FindSecondBoxMode(const TreePosition &pos);

    // The buttons. Each checks and asks first, then writes in one transaction.
    TreeResult setTree(const TreePosition &pos, const TreeFrames &frames);   // cmdSetTree
    TreeResult setOnsei(const TreePosition &pos, const TreeFrames &frames);  // cmdSetOnsei
    TreeResult delOnsei(const TreePosition &pos, const TreeFrames &frames);  // cmdDelOnsei
    TreeResult delTree(const TreePosition &pos, const TreeFrames &frames);   // cmdDelTree
    TreeResult delDial(const TreePosition &pos, const TreeFrames &frames);   // cmdDelDial
    TreeResult delTrans(const TreePosition &pos);                           // cmdDelTrans

    // The tree's name in its header row, as one transaction. False when the write failed
    // (nothing stored, gfDataChanged untouched).
    bool storePatternName(int tree, const QString &name);

    // Brings a row to be shown to its clean form: numbers the list no longer holds are dropped,
    // the rest move up. Silent: gfDataChanged stays as it is. False when the database failed.
    bool CleanTreeStep(int iGroupNo, int iPatternNo, int iTreeNo, int iStepNo);
    bool CleanTree2FStep(int iGroupNo, int iTreeNo, int iStepNo);

    // What the screen shows. Step rows hold their fields in StepField order.
    QStringList patternNames();
    // The comments of the guidance channels first to last, in channel order.
    QStringList guidanceComments(int firstCh, int lastCh);
    // The choice rows 1-9 of the position's box (tblTree2F for a two-level box).
    QVector<QVariantList> boxSteps(const TreePosition &pos, bool tree2F);
    // One choice row of the position's box; empty when it is missing.
    QVariantList boxStep(const TreePosition &pos, bool tree2F, int step);
    // The tree's time-out row; empty when it is missing.
    QVariantList timeOverStep(int tree);

private:
    struct StepRow;
    enum class CutAction { Keep, Clear, Set };

    // Statement helpers: after the first failure they do nothing and keep its text.
    // Starts an operation; false (after fail) for a position outside the trees.
    bool beginOp(const TreePosition &pos);
    TreeResult done(TreeResult r);
    TreeResult finish(TreeResult r);

    int ask(const QString &text, int style, const QString &caption = QString());
    int askTrans(int code, int dest);
    TreeResult refuse(int code, int dest);
    static TreeResult declined(bool reshowKey, bool focusSecondKey = false, bool reselectBoxMode = false);

    StepRow readStep(bool tree2F, const QString &where, const QVariantList &params);
    QVector<StepRow> readSteps(bool tree2F, const QString &where, const QVariantList &params);
    StepRow choiceRow(const TreePosition &pos, bool tree2F);
    StepRow timeOverRow(int tree);
    static QVector<int> heldRefs(const StepRow &row);
    void releaseRefs(const QVector<int> &numbers);
    void clearSteps(bool tree2F, const QString &where, const QVariantList &params, CutAction cut);
    void clearRow(const StepRow &row, bool resetCut);

    bool checkDestinations(const DestPlan &plan, const TreeFrames &f, TreeResult &refused);
    bool roomInList(const DestPlan &plan, TreeResult &refused);
    void writeDestinations(const StepRow &shown, const DestPlan &plan, const TreeFrames &f, TreeResult &r);
    void writeHeader(int tree, const QString &name, TreeResult &r);

    bool secondBoxHasUsedSteps(const TreePosition &pos, int secondKey);
    bool firstBoxHasUsed2FSteps(const TreePosition &pos);
    void setMessageUse(int ch, bool use);
    void setMessageUseRange(int first, int last, bool use);
    void updateMessageUse(const TreePosition &pos, int boxType, int boxMode);
    void resetSecondBox(const TreePosition &pos);
    void resetEmptyFirstBox(const TreePosition &pos, bool threeLevelCaller);
    void resetEmptyPattern(int tree);
    void cleanUpAfterDeletion(const TreePosition &pos, bool threeLevel);

    TreeResult saveTimeOverStep(const TreePosition &pos, const TreeFrames &f);
    TreeResult remarkGuidance(const TreePosition &pos, const TreeFrames &f);
    bool cleanStep(bool tree2F, const QString &where, const QVariantList &params, bool timeOverRow);

    TreeAsk m_ask;
    std::unique_ptr<registration::TransListClass> m_list;
    int m_changes = 0; // rows whose guidance flag really changed
};

} // namespace editors::tree
