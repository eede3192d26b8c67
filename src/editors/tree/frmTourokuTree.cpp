// The tree editor: opening and closing, the pattern choice, the keys' status colours, printing,
// the register and delete runs and the events. Its other parts: frmTourokuTreeBox.cpp (box type,
// mode and the keys), frmTourokuTreeSteps.cpp (the step grid), frmTourokuTreeFrames.cpp (the
// destination frames and guidance pickers), frmTourokuTreeTimeOut.cpp (the time-out step) and
// frmTourokuTreeLayout.cpp (the controls).
#include "editors/tree/frmTourokuTree.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlPath.h"
#include "editors/tree/TreeColors.h"
#include "editors/tree/frmTourokuTreeParts.h"
#include "print/mdlPrintOuts.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/check/mdlPatternCheck.h"
#include "editors/translist/frmTourokuAs.h"
#include "screens/ScreenFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace editors::tree {

using common_ui::SpreadGrid;
using parts::TS_TREE_RING_TONE;

namespace {

// First guidance channel of each tree. ShowChannelLabels() spreads 1 + 9 + 81 = 91 channels over a
// tree, so tree 1 covers 27 to 117 and tree 2 starts right after it at 118.
constexpr int CH_TREE1 = 27, CH_TREE2 = 118;

TreeAsk &storeAsk()
{
    static TreeAsk ask;
    return ask;
}

// Maps decimal digits by their value and the ASCII hyphen to full-width forms; other characters
// pass unchanged. "3-5" becomes U+FF13, U+FF0D, U+FF15.
QString digitsToFullWidth(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += c.isDigit() ? QChar(0xFF10 + c.digitValue()) : (c == QLatin1Char('-') ? QChar(0xFF0D) : c);
    return out;
}

} // namespace

// Must run before the editor is created: the constructor copies the handler into its store, so an
// open editor keeps the one it started with.
void frmTourokuTree::setStoreAsk(TreeAsk ask) { storeAsk() = std::move(ask); }

// ---------------------------------------------------------------------------------------------
// opening

frmTourokuTree::frmTourokuTree() : Screen(QStringLiteral("frmTourokuTree"))
{
    setWindowTitle(QStringLiteral("転送先設定"));
    gsbOpenDB(m_db, gsWorkDatPath);
    mclsTransList = std::make_unique<registration::TransListClass>(*m_db);
    m_store = std::make_unique<TourokuTreeStore>(*m_db, storeAsk());
    buildControls();

    muLineTypeUse = gfnuReadLineTypeUse(*m_db);
    for (int f = 0; f < 3; ++f)
        enableLineTypes(f);
    LoadTimeOverFrames();
    ShowTimeOverStep();
    LoadGuidanceChannels();
    // choose() has no click branch for these two arrays, so it just marks the keys. They match the
    // defaults of TreePosition, tree 1 and first key 1, and showCurrentBox() then does the
    // loading.
    choose(optPattern[0]);
    choose(optDialFirst[0]);
    showCurrentBox(true);
    paintTreeColors();
    paintGroupColors();
    paintPatternColors();
    restrictIfEmpty();
    ShowChannelLabels(m_pos.miTreeNo);
    setSecondCaptions();
    ssAnsTree->setActiveCell(m_pos.miStepNo, 1);
    const bool ring = gfnfIsTensouValueOn(*m_db, TS_TREE_RING_TONE);
    lblArrivalCh->setEnabled(ring);
    cmdArrivalCh->setEnabled(ring);
}

frmTourokuTree::~frmTourokuTree()
{
    // Set first so that eventFilter() ignores focus events sent while the controls are torn down;
    // it would otherwise reach the store after it is gone.
    m_closing = true;
    // Store and list go before the database is closed, as both were built on a reference to it.
    m_store.reset();
    mclsTransList.reset();
    mfBoxOptionFocus = false;
    gsbCloseDB(m_db);
}

QList<QMenu *> frmTourokuTree::screenMenus() const { return {menuBack, menuHelp}; }

// Checks an option and runs its click handler directly, taking both from the object name:
// optBoxMode_2 gives array optBoxMode and index 2. An option already checked returns without
// running the handler, so a caller that needs it to run again must unchoose() it first.
void frmTourokuTree::choose(QRadioButton *opt)
{
    if (opt->isChecked())
        return;
    opt->setChecked(true);
    // Exclusive groups are kept by hand: options of one array are cleared by code too.
    const QString base = opt->objectName().section(QLatin1Char('_'), 0, 0);
    for (QRadioButton *o : findChildren<QRadioButton *>())
        if (o != opt && o->objectName().section(QLatin1Char('_'), 0, 0) == base)
            o->setChecked(false);
    // For the destination frames the last character of the base is the frame number counted from
    // 1: optLineType2_1 calls optLineTypeClick(1, 1).
    const int i = opt->objectName().section(QLatin1Char('_'), 1, 1).toInt();
    if (base == QLatin1String("optBoxType"))
        optBoxTypeClick(i);
    else if (base == QLatin1String("optBoxMode"))
        optBoxModeClick(i);
    else if (base.startsWith(QLatin1String("optLineType")))
        optLineTypeClick(base.right(1).toInt() - 1, i);
}

void frmTourokuTree::unchoose(QRadioButton *opt) { opt->setChecked(false); }

// A box already in the wanted state does not run its handler. Any box other than chkCall1to2 is
// taken for chkCall2to3.
void frmTourokuTree::setCheck(QCheckBox *box, bool on)
{
    if (box->isChecked() == on)
        return;
    box->setChecked(on);
    if (box == chkCall1to2)
        chkCall1to2Click();
    else
        chkCall2to3Click();
}

int frmTourokuTree::chosenIndex(const std::array<QRadioButton *, 4> &opts) const
{
    for (int i = 0; i < 4; ++i)
        if (opts[i]->isChecked())
            return i;
    return -1;
}
bool frmTourokuTree::boxType(int i) const { return optBoxType[i]->isChecked(); }
bool frmTourokuTree::boxMode(int i) const { return optBoxMode[i]->isChecked(); }

void frmTourokuTree::loadPatternNames()
{
    const QStringList names = m_store->patternNames();
    for (int t = 0; t < 2; ++t)
        txtPattern[t]->setText(names.value(t));
    if (!txtPatternName->hasFocus())
        txtPatternName->setText(txtPattern[m_pos.miTreeNo - 1]->text());
}

// Leaving the name box stores the cleaned name at once. A different name counts as a change.
void frmTourokuTree::storePatternName()
{
    // Focus can leave the name box while this runs, for example to a message box, and
    // eventFilter() would then call it again. The flag makes the nested call return.
    if (m_nameStoring)
        return;
    m_nameStoring = true;
    const QString clean = gfnsRemoveInvalidChars(txtPatternName->text());
    txtPatternName->setText(clean);
    const QString before = txtPattern[m_pos.miTreeNo - 1]->text();
    if (m_store->storePatternName(m_pos.miTreeNo, clean)) {
        txtPattern[m_pos.miTreeNo - 1]->setText(clean);
        if (clean != before)
            gfDataChanged = true;
    } else {
        gsbShowStoreFailed();
    }
    m_nameStoring = false;
}

void frmTourokuTree::optPatternClick(int index)
{
    m_pos.mfTimeOverEdit = false;
    mfBoxOptionFocus = false;
    showLoading(true);
    ssTimeOrver->setReadOnly(true);
    hidePickers();
    enableLineTypes(0);
    m_pos.miStepNo = 1;
    // The colours, channel labels and name below are taken for this tree, so it must be set before
    // them. The first and second key numbers are kept, so the same key opens in the other tree.
    m_pos.miTreeNo = index + 1;
    ShowDialLine(0);
    ShowTimeOverStep();
    // Cleared because choose() skips the handler of an option still checked from the previous
    // tree.
    for (auto *o : optBoxMode)
        unchoose(o);
    showCurrentBox(false);
    paintGroupColors();
    paintPatternColors();
    restrictIfEmpty();
    ShowChannelLabels(m_pos.miTreeNo);
    loadPatternNames();
    ssAnsTree->setActiveCell(1, 1);
    showLoading(false);
}

// Maps the stored modes to showBox(two-level, direct). A first mode of 4 or unset goes on to the
// second key's mode, so 4 with second mode 3 gives showBox(false, true), while first mode 3 gives
// showBox(true, true). Modes without a branch here change no box and just reload the names.
void frmTourokuTree::showCurrentBox(bool atOpening)
{
    const int f = ReadFirstBoxMode();
    if (f == BOXMODE_SUBMENU || f == BOXMODE_UNSET) {
        const int s = ReadSecondBoxMode();
        if (s == BOXMODE_SENTAKU || s == BOXMODE_UNSET) {
            showBox(false, false);
            if (s == BOXMODE_UNSET && atOpening) {
                setDial3(QStringLiteral("転送先選択"), lblDial3->isVisible());
                lblDial2->setText(QStringLiteral("選択番号%1").arg(m_pos.miPatternNo));
            }
        } else if (s == BOXMODE_DIRECT) {
            showBox(false, true);
        }
    } else if (f == BOXMODE_SENTAKU) {
        showBox(true, false);
    } else if (f == BOXMODE_DIRECT) {
        showBox(true, true);
    } else if (f == BOXMODE_ONSEI) {
        ShowOnseiBox();
    }
    loadPatternNames();
}

void frmTourokuTree::ShowChannelLabels(int tree)
{
    if (tree != 1 && tree != 2)
        return;
    // The base channel is followed by nine for lblMsg2F and then nine per first key for lblMsg3F:
    // tree 2, first key 3, i = 4 gives 118 + 10 + 18 + 4 = 150. The lblMsg3F texts depend on
    // miGroupNo, so they go stale unless this runs again after the first key changes.
    const int base = tree == 1 ? CH_TREE1 : CH_TREE2;
    lblMsg->setText(QStringLiteral("ch%1").arg(base));
    for (int i = 0; i < 9; ++i) {
        lblMsg2F[i]->setText(QStringLiteral("ch%1").arg(base + 1 + i));
        lblMsg3F[i]->setText(QStringLiteral("ch%1").arg(base + 10 + 9 * (m_pos.miGroupNo - 1) + i));
    }
}

// The status colours come from the consistency check, so a key whose destinations fail the
// destination check shows the fault colour.
void frmTourokuTree::paintTreeColors()
{
    const auto c = registration::check::gsbGetTreeColor(*m_db);
    for (int t = 0; t < 2; ++t)
        paintButton(optPattern[t], c[size_t(t + 1)]);
}
void frmTourokuTree::paintGroupColors()
{
    const auto c = registration::check::gsbGetGroupColor(*m_db, m_pos.miTreeNo);
    for (int i = 0; i < 9; ++i)
        paintButton(optDialFirst[i], c[size_t(i + 1)]);
}
void frmTourokuTree::paintPatternColors()
{
    const auto c = registration::check::gsbGetPatternColor(*m_db, m_pos.miTreeNo, m_pos.miGroupNo);
    for (int i = 0; i < 9; ++i)
        paintButton(optDialSecond[i], c[size_t(i + 1)]);
}

void frmTourokuTree::setSecondCaptions()
{
    for (int k = 0; k < 9; ++k)
        optDialSecond[k]->setText(digitsToFullWidth(QStringLiteral("%1-%2").arg(m_pos.miGroupNo).arg(k + 1)));
}

// Prints through the print layer on the printer the dialog chose; the system default printer is
// never changed, so nothing waits for it.
void frmTourokuTree::cmdPrintClick()
{
    hidePickers();
    print::PrintRequest request;
    request.dialog.orientation = print::ORIENT_PORTRAIT;
    request.checkKind = PRINTCHECK_TREE;
    // The callback keeps a plain pointer to the database the screen owns, so it must not run after
    // the screen is destroyed.
    request.print = [db = m_db.get()](print::PrintSurface &target, const print::PrintDialogResult &chosen) {
        return gsbPrintTreeTransfer(*db, target, chosen.marginLeft, chosen.marginRight, chosen.marginTop, chosen.marginBottom);
    };
    print::runPrint(request, this);
}

void frmTourokuTree::cmdBackClick() { screens::gsbChangeForm(QStringLiteral("frmFlow"), this); }

void frmTourokuTree::backToEditMenu()
{
    // Leaving by this route need not move the focus off the name box first, so a pending name is
    // stored explicitly.
    storePatternName();
    screens::gfnfBackToEditMenu(this);
}

void frmTourokuTree::ShowAnsTree(bool visible) { fraAnsTree->setVisible(visible); }

void frmTourokuTree::showLoading(bool on)
{
    picLoadMessage->raise();
    picLoadMessage->setVisible(on);
    // Paints at once, because the loading that follows does not return to the event loop and the
    // message would otherwise appear too late.
    if (on)
        repaint();
}

void frmTourokuTree::keyColourRefresh()
{
    paintGroupColors();
    paintPatternColors();
}


// ---------------------------------------------------------------------------------------------
// storage

// Runs one of the register and delete buttons and shows the screen again as the result says.
void frmTourokuTree::runStore(const std::function<TreeResult(TourokuTreeStore &, const TreePosition &, const TreeFrames &)> &op)
{
    hidePickers();
    const TreeResult r = op(*m_store, m_pos, framesForStore());
    mfBoxOptionFocus = false;
    switch (r.outcome) {
    case TreeOutcome::ClearFrames:
        ClearTransFrames();
        return;
    case TreeOutcome::Failed:
        gsbShowStoreFailed(); // rolled back: the screen still shows what is stored
        return;
    case TreeOutcome::Refused:
    case TreeOutcome::Unchanged:
        return;
    case TreeOutcome::Declined:
        if (r.reselectBoxMode) {
            // Cleared first so that choose() runs the handler even if miBoxModeIndex is the option
            // currently checked.
            for (auto *o : optBoxMode)
                unchoose(o);
            choose(optBoxMode[miBoxModeIndex]);
            return;
        }
        break;
    case TreeOutcome::Done:
        break;
    }
    // Show the box as now stored: the key again, then the row or the time-out row edited.
    const bool timeOver = m_pos.mfTimeOverEdit;
    // Position and level are copied before firstKey(), so the redisplay returns to where the
    // operation ran even if loading the key changes them.
    const int step = m_pos.miStepNo;
    const bool threeLevel = boxType(BOXTYPE_3LEVEL);
    const int second = m_pos.miPatternNo;
    firstKey(m_pos.miGroupNo - 1);
    // The enabled test is made after firstKey(), so a second key that the reload left disabled is
    // not opened.
    if (threeLevel && optDialSecond[second - 1]->isEnabled())
        secondKey(second - 1, false);
    paintTreeColors();
    paintGroupColors();
    if (timeOver) {
        ssTimeOrverClick();
    } else if (step != 1 && !ssAnsTree->isRowHidden(step)) {
        // The row is restored only if it is still visible after the reload, and rowChange() is
        // called directly so that the edit area follows.
        ssAnsTree->setActiveCell(step, 1);
        rowChange();
    }
    // Done last so that the redisplay cannot take the focus away again.
    if (r.focusSecondKey && threeLevel)
        optDialSecond[second - 1]->setFocus();
}

// ---------------------------------------------------------------------------------------------
// events

bool frmTourokuTree::eventFilter(QObject *watched, QEvent *event)
{
    if (m_closing)
        return false;
    // setFocus() without a reason also passes this test, so focus moved by code loads an unchecked
    // key too.
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        // Keys reached by the keyboard load their box as a click does.
        for (int i = 0; i < 9; ++i) {
            if (watched == optDialFirst[i] && !optDialFirst[i]->isChecked()) {
                for (int k = 0; k < 9; ++k)
                    optDialFirst[k]->setChecked(k == i);
                firstKey(i);
            } else if (watched == optDialSecond[i] && !optDialSecond[i]->isChecked() && optDialSecond[i]->isEnabled()) {
                secondKey(i, true);
            }
        }
    }
    if (event->type() == QEvent::FocusOut) {
        if (watched == txtPatternName)
            storePatternName();
        else if (watched == ssCallCh)
            pickerTake(false);
        else if (watched == ssArrivalCh)
            pickerTake(true);
    } else if (event->type() == QEvent::FocusIn && watched == ssAnsTree && ssAnsTree->isEnabled()) {
        lblDial1->setText(QStringLiteral("選択番号%1").arg(m_pos.miGroupNo));
        rowChange();
    } else if (event->type() == QEvent::KeyPress && (watched == ssCallCh || watched == ssArrivalCh)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto *grid = static_cast<SpreadGrid *>(watched);
            // The value is taken while the grid is still shown, and the key is swallowed so that
            // the grid does not handle Enter as well.
            pickerTake(grid == ssArrivalCh);
            grid->hide();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && (watched == txtTEL[0] || watched == txtTEL[1] || watched == txtTEL[2])) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString t = ke->text();
        const bool control = ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete || ke->key() == Qt::Key_Left ||
                             ke->key() == Qt::Key_Right || ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab ||
                             ke->key() == Qt::Key_Home || ke->key() == Qt::Key_End;
        // isDigit() is also true for full-width digits, so the limit 0x80 keeps out U+FF15 while
        // letting 5 through. Keys that carry no text, such as Shift, pass.
        const bool allowed = t.size() == 1 && ((t[0].isDigit() && t[0].unicode() < 0x80) || t == QLatin1String("*") || t == QLatin1String("#"));
        if (!control && !allowed && !t.isEmpty())
            return true;
    } else if (event->type() == QEvent::MouseButtonPress && (watched == fraTensou || watched == txtPattern[0] || watched == txtPattern[1] || watched == txtPatternName)) {
        hidePickers();
    }
    return Screen::eventFilter(watched, event);
}

void frmTourokuTree::mousePressEvent(QMouseEvent *event)
{
    hidePickers();
    // Pressing on an empty area takes the focus from the field being edited, so its FocusOut
    // handling runs, for example storing the pattern name.
    setFocus(Qt::MouseFocusReason);
    Screen::mousePressEvent(event);
}

void registerTreeScreen()
{
    // Hands over a factory, so the working database is opened when a screen is made and not at
    // registration.
    screens::ScreenRegistry::add(QStringLiteral("frmTourokuTree"), [] { return new frmTourokuTree; });
}

} // namespace editors::tree
