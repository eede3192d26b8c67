// The tree editor's box display: the box type and mode options, the keys of the two levels that
// choose a box, and the lines that join them.
#include "editors/tree/frmTourokuTree.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "editors/tree/frmTourokuTreeParts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace editors::tree {

using common_ui::SpreadGrid;
using parts::TS_TREE_RING_TONE;

// Relies on the clicked option having already toggled itself: found unchecked here, it was the
// chosen one before the click, so it is checked again and no handling runs.
void frmTourokuTree::operatorBoxOption(QRadioButton *opt, bool type, int index)
{
    // The operator's click: the option had the focus, so the handling runs its operator steps.
    if (!opt->isChecked()) {
        opt->setChecked(true); // an option is not unchosen by clicking it again
        return;
    }
    // Must be set before the handler runs: boxCase() loads the box only when this flag is on, and
    // both handlers clear it as they finish.
    mfBoxOptionFocus = true;
    const auto &group = type ? std::vector<QRadioButton *>(optBoxType.begin(), optBoxType.end())
                             : std::vector<QRadioButton *>(optBoxMode.begin(), optBoxMode.end());
    for (QRadioButton *o : group)
        if (o != opt)
            o->setChecked(false);
    if (type)
        optBoxTypeClick(index);
    else
        optBoxModeClick(index);
}

// Puts the controls back into destination entry after voiceGuidanceEditing() has disabled them. It
// sets only what is visible and enabled; the box contents are loaded later by showBox().
void frmTourokuTree::destinationEditing(bool selection)
{
    fraOnsei->hide();
    fraTensou->show();
    for (QWidget *w : std::initializer_list<QWidget *>{cmdSetTree, cmdDelTree, cmdAs[0], txtName[0], txtTEL[0], lblName[0], lblTEL[0],
                                                       lblLineType[0], lblCall1, cmdCallCh, lblCallCh})
        w->setEnabled(true);
    // The arrival channel can be picked only while the TS_TREE_RING_TONE setting is on, so it is
    // left out of the list above and follows the setting each time.
    const bool ring = gfnfIsTensouValueOn(*m_db, TS_TREE_RING_TONE);
    lblArrivalCh->setEnabled(ring);
    cmdArrivalCh->setEnabled(ring);
    // Enabled for a selection box and disabled for a direct one, which has a single row.
    cmdDelDial->setEnabled(selection);
}

// Swaps the destination frames for the voice guidance frame and empties them. storedMode is what
// the store holds for this box, not the option now chosen, and it decides which guidance button
// can be used.
void frmTourokuTree::voiceGuidanceEditing(int storedMode)
{
    fraOnsei->show();
    fraTensou->hide();
    ShowAnsTree(false);
    ssAnsTree->setEnabled(false);
    GrayAnsTreeForeColor();
    for (int k = 0; k < 3; ++k) {
        txtName[k]->clear();
        txtTEL[k]->clear();
        m_badges[k].show(-1);
    }
    // Goes through setCheck() so that a box that was on also runs its own handling; one already
    // off is left alone.
    setCheck(chkCall1to2, false);
    setCheck(chkCall2to3, false);
    chkCall1to2->setEnabled(false);
    lblCallCh->setText(msCallChName[0]);
    lblArrivalCh->setText(msArrivalChName[0]);
    for (QWidget *w : std::initializer_list<QWidget *>{cmdCallCh, lblCallCh, cmdArrivalCh, lblArrivalCh, cmdAs[0], lblName[0], lblTEL[0],
                                                       lblLineType[0], lblCall1, cmdDelDial})
        w->setEnabled(false);
    // Exactly one of the two is enabled: a box stored as BOXMODE_ONSEI can only be deleted, and a
    // box stored as anything else can only be set.
    cmdSetOnsei->setEnabled(storedMode != BOXMODE_ONSEI);
    cmdDelOnsei->setEnabled(storedMode == BOXMODE_ONSEI);
}

// One of the six cases of a box type and mode. The operator's steps run only while a box option
// had the focus; a mode click shows the box only when the stored mode agrees, a type click always.
void frmTourokuTree::boxCase(bool threeLevel, int mode, bool byModeClick)
{
    // Copied at entry because the click handlers clear the flag when they end; a nested option
    // change cannot then alter the steps taken further down.
    const bool op = mfBoxOptionFocus;
    const int g = m_pos.miGroupNo, p = m_pos.miPatternNo;
    const bool twoLevel = !threeLevel;
    // Voice guidance has no rows or destinations to load, so this case ends here and skips the
    // operator's steps below.
    if (mode == BOXOPT_ONSEI) {
        voiceGuidanceEditing(threeLevel ? m_store->GetSecondBoxMode(m_pos) : m_store->GetFirstBoxMode(m_pos));
        if (threeLevel) {
            setDial3(QStringLiteral("音声案内"), true);
            ShowOnseiBox();
        } else {
            lblDial2->setText(QStringLiteral("音声案内"));
            setDial3(QString(), false);
        }
        return;
    }
    const bool selection = mode == BOXOPT_SENTAKU;
    destinationEditing(selection);
    if (selection)
        nineRowLayout();
    else
        oneRowLayout();
    if (threeLevel) {
        lblDial2->setText(QStringLiteral("選択番号%1").arg(p));
        setDial3(selection ? QStringLiteral("転送先選択") : QStringLiteral("直接転送"), true);
        if (selection) {
            // Group numbers run from 1 and the line arrays from 0, so group 3 shows LinDial[2].
            ShowDialLine(g - 1);
            enableLineTypes(0);
        }
    } else {
        lblDial2->setText(selection ? QStringLiteral("転送先選択") : QStringLiteral("直接転送"));
        setDial3(QString(), lblDial3->isVisible());
    }
    // Three-level selection is the one case left out here; its colours are reset at the end, after
    // the box has been shown.
    if (!selection || twoLevel)
        ResetAnsTreeForeColor();
    // A direct box has one row, so the step must be 1 whichever row was current in the box before.
    if (!selection)
        m_pos.miStepNo = 1;
    // Reached when the type changes to two-level while direct transfer is chosen; a mode click
    // does not refresh the time-out row here.
    if (!selection && twoLevel && !byModeClick) {
        LoadTimeOverFrames();
        ShowTimeOverStep();
    }
    if (op) {
        bool show = true;
        // Old contents are cleared before the stored mode is compared. If the store holds
        // BOXMODE_DIRECT and the operator clicks selection, the comparison fails, showBox() is
        // skipped and the frames stay empty for new entry. Going to selection clears row 1, going
        // to direct clears rows 1 to 9.
        if (byModeClick) {
            ClearTransFrames();
            clearGridRows(1, selection ? 1 : 9);
            const int stored = threeLevel ? m_store->GetSecondBoxMode(m_pos) : m_store->GetFirstBoxMode(m_pos);
            show = stored == (selection ? BOXMODE_SENTAKU : BOXMODE_DIRECT);
        }
        if (show)
            showBox(twoLevel, !selection);
        keyColourRefresh();
    }
    if (selection && threeLevel) {
        m_pos.miStepNo = 1;
        ResetAnsTreeForeColor();
    }
}

// Runs for the operator's click and for choose(). The level comes from the box type option, so
// code that sets both should choose the type first if the layout is to be right at once.
void frmTourokuTree::optBoxModeClick(int index)
{
    if (!optBoxMode[index]->isChecked())
        return;
    hidePickers();
    lblDial1->setText(QStringLiteral("選択番号%1").arg(m_pos.miGroupNo));
    if (boxType(BOXTYPE_3LEVEL)) {
        lblDial2->show();
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        // A three-level box is identified by group and pattern, so the key of the current pattern
        // is chosen before boxCase() works on that box. miPatternNo must be 1 to 9 here.
        choose(optDialSecond[m_pos.miPatternNo - 1]);
        boxCase(true, index, true);
    } else if (boxType(BOXTYPE_2LEVEL)) {
        lblDial2->show();
        HideThirdLevelLines();
        boxCase(false, index, true);
    }
    m_pos.mfTimeOverEdit = false;
    // Cleared last, so that a later choose() from code arranges the controls without running the
    // operator's steps.
    mfBoxOptionFocus = false;
    miBoxModeIndex = index;
    ssTimeOrver->setReadOnly(true);
    ssTimeOrver->clearSelection();
}

// The index is not used; the type is read back from the options. The current mode is kept and
// applied at the new level.
void frmTourokuTree::optBoxTypeClick(int)
{
    hidePickers();
    lblDial2->show();
    lblDial1->setText(QStringLiteral("選択番号%1").arg(m_pos.miGroupNo));
    // The result is -1 when no mode is chosen, as after firstKey() has unchosen them all. Only the
    // lines and keys are then set, and boxCase() waits for the mode to be chosen.
    const int mode = boxMode(BOXOPT_SENTAKU) ? BOXOPT_SENTAKU : (boxMode(BOXOPT_DIRECT) ? BOXOPT_DIRECT : (boxMode(BOXOPT_ONSEI) ? BOXOPT_ONSEI : -1));
    if (boxType(BOXTYPE_3LEVEL)) {
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        setSecondKeysEnabled(true, false);
        choose(optDialSecond[m_pos.miPatternNo - 1]);
        if (mode >= 0)
            boxCase(true, mode, false);
    } else if (boxType(BOXTYPE_2LEVEL)) {
        // Done before boxCase(), which shows the guidance frame again if the mode is voice
        // guidance.
        fraOnsei->hide();
        fraTensou->show();
        HideThirdLevelLines();
        if (mode >= 0)
            boxCase(false, mode, false);
        setSecondKeysEnabled(false, true);
    }
    if (boxType(0) || boxType(1)) {
        m_pos.mfTimeOverEdit = false;
        ssTimeOrver->setReadOnly(true);
        ssTimeOrver->clearSelection();
    }
    mfBoxOptionFocus = false;
}

// Opens the box of a first-level key: sets the position, lets ReadFirstBoxMode() set the options
// from the store, then loads the box. miPatternNo is not changed, so a submenu opens at the
// pattern last used.
void frmTourokuTree::firstKey(int index)
{
    cmdBack->setEnabled(false);
    showLoading(true);
    m_pos.miStepNo = 1;
    m_pos.mfTimeOverEdit = false;
    // The store looks boxes up by m_pos, so the group must be set before any mode is read. Index 0
    // is group 1.
    m_pos.miGroupNo = index + 1;
    lblDial2->show();
    ShowBoxTypeLines();
    hidePickers();
    ssTimeOrver->setReadOnly(true);
    ssTimeOrver->clearSelection();
    enableLineTypes(0);
    ShowTimeOverStep();
    // choose() does nothing for an option already chosen. Without this, moving from one selection
    // box to another would skip the mode handling and its layout.
    for (auto *o : optBoxMode)
        unchoose(o);
    const int f = ReadFirstBoxMode();
    if (f == BOXMODE_SUBMENU) {
        // A submenu has no rows of its own; the second-level box decides what is shown. Voice
        // guidance needs no branch here because ReadSecondBoxMode() has already displayed it.
        const int s = ReadSecondBoxMode();
        if (s == BOXMODE_SENTAKU || s == BOXMODE_UNSET) {
            showBox(false, false);
        } else if (s == BOXMODE_DIRECT) {
            showBox(false, true);
        }
        ShowDialLine(index);
    } else if (f == BOXMODE_SENTAKU) {
        showBox(true, false);
    } else if (f == BOXMODE_DIRECT) {
        showBox(true, true);
    } else if (f == BOXMODE_ONSEI) {
        ShowOnseiBox();
    } else if (f == BOXMODE_UNSET) {
        // A box with nothing stored opens as an empty three-level selection, the same options
        // ReadFirstBoxMode() chooses for it.
        choose(optBoxType[BOXTYPE_3LEVEL]);
        showBox(false, false);
        ShowDialLine(index);
    }
    paintPatternColors();
    restrictIfEmpty();
    ShowChannelLabels(m_pos.miTreeNo);
    setSecondCaptions();
    loadPatternNames();
    ssAnsTree->setActiveCell(1, 1);
    showLoading(false);
    cmdBack->setEnabled(true);
}

// Opens another box under the same group, so only the second-level mode is read. withNotice
// controls just the loading message.
void frmTourokuTree::secondKey(int index, bool withNotice)
{
    if (withNotice)
        showLoading(true);
    choose(optDialSecond[index]);
    m_pos.miStepNo = 1;
    m_pos.miPatternNo = index + 1;
    m_pos.mfTimeOverEdit = false;
    lblDial2->show();
    ssTimeOrver->setReadOnly(true);
    ssTimeOrver->clearSelection();
    hidePickers();
    enableLineTypes(0);
    // Unchosen for the same reason as in firstKey(): the next choose() must see a change to run
    // its handling.
    for (auto *o : optBoxMode)
        unchoose(o);
    const int s = ReadSecondBoxMode();
    if (s == BOXMODE_SENTAKU || s == BOXMODE_UNSET) {
        showBox(false, false);
    } else if (s == BOXMODE_DIRECT) {
        showBox(false, true);
    }
    ShowTimeOverStep();
    restrictIfEmpty();
    ssAnsTree->setActiveCell(1, 1);
    if (withNotice)
        showLoading(false);
}

// Clearing uses setChecked() directly, which emits no clicked signal, so no key handling runs.
// Two-level boxes clear the keys; three-level ones keep the current choice.
void frmTourokuTree::setSecondKeysEnabled(bool on, bool clear)
{
    for (auto *k : optDialSecond) {
        k->setEnabled(on);
        if (clear)
            k->setChecked(false);
    }
}

void frmTourokuTree::setDial3(const QString &text, bool visible)
{
    lblDial3->setText(text);
    lblDial3->setVisible(visible);
}

// Turns the stored mode into chosen options and returns it so that firstKey() knows what to load.
// While mfBoxOptionFocus is off, the handling started by choose() does not call showBox(); that is
// left to the caller.
int frmTourokuTree::ReadFirstBoxMode()
{
    const int mode = m_store->GetFirstBoxMode(m_pos);
    switch (mode) {
    case BOXMODE_SENTAKU:
        // Type before mode: with a three-level type still chosen, the mode handling would lay out
        // a second-level box and choose a second key.
        choose(optBoxType[BOXTYPE_2LEVEL]);
        choose(optBoxMode[BOXOPT_SENTAKU]);
        lblDial3->hide();
        setSecondKeysEnabled(false, true);
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
        HideThirdLevelLines();
        return mode;
    case BOXMODE_ONSEI:
        // Here the mode comes first, so a type change that follows already finds voice guidance
        // chosen and applies it at two levels.
        choose(optBoxMode[BOXOPT_ONSEI]);
        choose(optBoxType[BOXTYPE_2LEVEL]);
        chkCall1to2->setEnabled(false);
        lblDial2->setText(QStringLiteral("音声案内"));
        lblDial3->hide();
        setSecondKeysEnabled(false, true);
        cmdSetTree->setEnabled(false);
        HideThirdLevelLines();
        ShowOnseiBox();
        return mode;
    case BOXMODE_DIRECT:
        choose(optBoxType[BOXTYPE_2LEVEL]);
        choose(optBoxMode[BOXOPT_DIRECT]);
        lblDial2->setText(QStringLiteral("直接転送"));
        setSecondKeysEnabled(false, true);
        HideThirdLevelLines();
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
        return mode;
    // No mode is chosen here, since it belongs to the second-level box and ReadSecondBoxMode()
    // supplies it.
    case BOXMODE_SUBMENU:
        lblDial3->show();
        choose(optBoxType[BOXTYPE_3LEVEL]);
        setSecondKeysEnabled(true, false);
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
        return mode;
    case BOXMODE_UNSET:
        lblDial3->show();
        choose(optBoxType[BOXTYPE_3LEVEL]);
        choose(optBoxMode[BOXOPT_SENTAKU]);
        setSecondKeysEnabled(true, false);
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        return mode;
    default:
        return 0;
    }
}

int frmTourokuTree::ReadSecondBoxMode()
{
    const int mode = m_store->GetSecondBoxMode(m_pos);
    switch (mode) {
    case BOXMODE_SENTAKU:
    // An unset box is edited as a selection, but its own mode is returned so the caller can still
    // tell the two apart.
    case BOXMODE_UNSET:
        lblDial3->show();
        setSecondKeysEnabled(true, false);
        choose(optBoxMode[BOXOPT_SENTAKU]);
        choose(optBoxType[BOXTYPE_3LEVEL]);
        lin3Fborn->show();
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        return mode;
    case BOXMODE_ONSEI:
        choose(optBoxMode[BOXOPT_ONSEI]);
        choose(optBoxType[BOXTYPE_3LEVEL]);
        lblDial3->setText(QStringLiteral("音声案内"));
        for (QLineEdit *e : {txtName[0], txtTEL[0]})
            e->setStyleSheet(QStringLiteral("background-color: palette(button);"));
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        ShowOnseiBox();
        // Returns 0 instead of the mode because the box has been fully shown by ShowOnseiBox().
        return 0;
    case BOXMODE_DIRECT:
        lblDial3->setText(QStringLiteral("直接転送"));
        choose(optBoxType[BOXTYPE_3LEVEL]);
        choose(optBoxMode[BOXOPT_DIRECT]);
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        return mode;
    default:
        return 0;
    }
}

void frmTourokuTree::ShowOnseiBox()
{
    // Redrawing is held off while nine rows are cleared, so the grid repaints once.
    ssAnsTree->setRedraw(false);
    clearGridRows(1, 9);
    ssAnsTree->setRedraw(true);
    // For group 2 and pattern 5, three levels read 選択番号2, 選択番号5, 音声案内; two levels read 選択番号2, 音声案内
    // and an empty third caption.
    if (boxType(BOXTYPE_3LEVEL)) {
        lblDial1->setText(QStringLiteral("選択番号%1").arg(m_pos.miGroupNo));
        lblDial2->setText(QStringLiteral("選択番号%1").arg(m_pos.miPatternNo));
        lblDial3->setText(QStringLiteral("音声案内"));
    } else if (boxType(BOXTYPE_2LEVEL)) {
        lblDial1->setText(QStringLiteral("選択番号%1").arg(m_pos.miGroupNo));
        lblDial2->setText(QStringLiteral("音声案内"));
        lblDial3->setText(QString());
    }
    loadPatternNames();
}

void frmTourokuTree::ShowDialLine(int index)
{
    for (auto *l : LinDial)
        l->hide();
    LinDial[index]->show();
}

// Adds the line of this group without hiding those of other groups; firstKey() calls
// ShowDialLine() afterwards so that one remains.
void frmTourokuTree::ShowThirdLevelLines(int index)
{
    for (auto *l : linDialUnd)
        l->show();
    lin3Fborn->show();
    LinDial[index]->show();
}

// Also hides the first-level lines in LinDial, so a caller wanting one of them must show it after
// this call.
void frmTourokuTree::HideThirdLevelLines()
{
    for (int i = 0; i < 9; ++i)
        linDialUnd[i]->hide(), LinDial[i]->hide();
    lin3Fborn->hide();
}

// Follows the type option as it stands. firstKey() calls it before reading the store, so it
// reflects the previous box until ReadFirstBoxMode() sets the new type.
void frmTourokuTree::ShowBoxTypeLines()
{
    if (m_pos.mfTimeOverEdit) {
        HideThirdLevelLines();
    } else if (boxType(BOXTYPE_3LEVEL)) {
        lblDial3->show();
        setSecondKeysEnabled(true, false);
        for (auto *l : linDialUnd)
            l->show();
        lin3Fborn->show();
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
        ShowDialLine(m_pos.miGroupNo - 1);
    } else {
        lblDial3->setText(QString());
        setSecondKeysEnabled(false, true);
        HideThirdLevelLines();
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
    }
}

} // namespace editors::tree
