#include "editors/tree/frmTourokuTree.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "editors/tree/TreeColors.h"
#include "platform/Database.h"
#include "platform/QtMessageBoxes.h"
#include "print/mdlPrintOuts.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/check/mdlPatternCheck.h"
#include "editors/translist/frmTourokuAs.h"
#include "screens/ScreenFrame.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace editors::tree {

using common_ui::SpreadGrid;
using platform::setTwipsGeometry;
using registration::TransListItem;

namespace {

constexpr int TS_TREE_RING_TONE = 312;
constexpr int CH_TREE1 = 27, CH_TREE2 = 118;
// Windows colour values (0x00BBGGRR) of the line types: dial-in, voice warp, hooking, general.
constexpr std::array<QRgb, 4> BADGE_BGR{0xC0FFC0, 0xFFC0C0, 0xC0FFFF, 0xFFFFC0};

frmTourokuTree::DestPicker &destPicker()
{
    static frmTourokuTree::DestPicker picker;
    return picker;
}
TreeAsk &storeAsk()
{
    static TreeAsk ask;
    return ask;
}

QString digitsToFullWidth(const QString &s)
{
    QString out;
    for (QChar c : s)
        out += c.isDigit() ? QChar(0xFF10 + c.digitValue()) : (c == QLatin1Char('-') ? QChar(0xFF0D) : c);
    return out;
}



// A failed read has shown its box already; it shows as no destination.
TransListItem lookUp(registration::TransListClass &list, int n)
{
    const auto r = list.TransGet(quint8(n));
    return r ? r.value() : TransListItem{};
}

int guidanceIndex(const QVariant &v)
{
    const int n = v.toInt();
    return n >= 0 && n <= 11 ? n : 0;
}

} // namespace

void frmTourokuTree::setDestPicker(DestPicker picker) { destPicker() = std::move(picker); }
void frmTourokuTree::setStoreAsk(TreeAsk ask) { storeAsk() = std::move(ask); }

// ---------------------------------------------------------------------------------------------
// opening

frmTourokuTree::frmTourokuTree() : Screen(QStringLiteral("frmTourokuTree"))
{
    setWindowTitle(QStringLiteral("転送先設定"));
    gsbOpenDB(gdbWork, gsWorkDatPath);
    mclsTransList = std::make_unique<registration::TransListClass>(*gdbWork);
    m_store = std::make_unique<TourokuTreeStore>(*gdbWork, storeAsk());
    buildControls();

    muLineTypeUse = gfnuReadLineTypeUse();
    for (int f = 0; f < 3; ++f)
        enableLineTypes(f);
    LoadTimeOverFrames();
    ShowTimeOverStep();
    LoadGuidanceChannels();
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
    const bool ring = gfnfIsTensouValueOn(TS_TREE_RING_TONE);
    lblArrivalCh->setEnabled(ring);
    cmdArrivalCh->setEnabled(ring);
}

frmTourokuTree::~frmTourokuTree()
{
    m_closing = true;
    m_store.reset();
    mclsTransList.reset();
    mfBoxOptionFocus = false;
    gsbCloseDB(gdbWork);
}

QList<QMenu *> frmTourokuTree::screenMenus() const { return {menuBack, menuHelp}; }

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
    const int i = opt->objectName().section(QLatin1Char('_'), 1, 1).toInt();
    if (base == QLatin1String("optBoxType"))
        optBoxTypeClick(i);
    else if (base == QLatin1String("optBoxMode"))
        optBoxModeClick(i);
    else if (base.startsWith(QLatin1String("optLineType")))
        optLineTypeClick(base.right(1).toInt() - 1, i);
}

void frmTourokuTree::unchoose(QRadioButton *opt) { opt->setChecked(false); }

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
    m_pos.miTreeNo = index + 1;
    ShowDialLine(0);
    ShowTimeOverStep();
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
    const int base = tree == 1 ? CH_TREE1 : CH_TREE2;
    lblMsg->setText(QStringLiteral("ch%1").arg(base));
    for (int i = 0; i < 9; ++i) {
        lblMsg2F[i]->setText(QStringLiteral("ch%1").arg(base + 1 + i));
        lblMsg3F[i]->setText(QStringLiteral("ch%1").arg(base + 10 + 9 * (m_pos.miGroupNo - 1) + i));
    }
}

void frmTourokuTree::enableLineTypes(int frame)
{
    const auto &u = muLineTypeUse;
    const bool on[4] = {u.DialIn != 0, u.VoiceWarp != 0, u.Hooking != 0, u.General != 0};
    for (int i = 0; i < 4; ++i)
        optLineType[frame][i]->setEnabled(on[i]);
}

void frmTourokuTree::RestrictLineType1()
{
    const LineTypeUse u = gfnuReadLineTypeUse();
    auto &o = optLineType[0];
    if (u.General) {
        o[3]->setEnabled(true), o[2]->setEnabled(false), o[0]->setEnabled(false);
    } else if (u.DialIn) {
        o[0]->setEnabled(true), o[3]->setEnabled(false), o[2]->setEnabled(false);
    } else if (u.Hooking) {
        o[2]->setEnabled(true), o[1]->setEnabled(false), o[0]->setEnabled(false), o[3]->setEnabled(false);
    }
}

void frmTourokuTree::PresetLineType(int frame)
{
    const LineTypeUse u = gfnuReadLineTypeUse();
    auto &o = optLineType[frame];
    if (u.General)
        o[3]->setEnabled(true);
    else if (u.DialIn)
        choose(o[0]);
    else if (u.Hooking)
        choose(o[2]);
}

void frmTourokuTree::restrictIfEmpty()
{
    if (txtTEL[0]->text().isEmpty() && !optLineType[0][3]->isChecked())
        RestrictLineType1();
}

// The status colours come from the consistency check, so a key whose destinations fail the
// destination check shows the fault colour.
void frmTourokuTree::paintTreeColors()
{
    const auto c = registration::check::gsbGetTreeColor(*gdbWork);
    for (int t = 0; t < 2; ++t)
        paintButton(optPattern[t], c[size_t(t + 1)]);
}
void frmTourokuTree::paintGroupColors()
{
    const auto c = registration::check::gsbGetGroupColor(*gdbWork, m_pos.miTreeNo);
    for (int i = 0; i < 9; ++i)
        paintButton(optDialFirst[i], c[size_t(i + 1)]);
}
void frmTourokuTree::paintPatternColors()
{
    const auto c = registration::check::gsbGetPatternColor(*gdbWork, m_pos.miTreeNo, m_pos.miGroupNo);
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
    request.print = [](print::PrintSurface &target, const print::PrintDialogResult &chosen) {
        return gsbPrintTreeTransfer(*gdbWork, target, chosen.marginLeft, chosen.marginRight, chosen.marginTop, chosen.marginBottom);
    };
    print::runPrint(request, this);
}

void frmTourokuTree::cmdBackClick() { screens::gsbChangeForm(QStringLiteral("frmFlow"), this); }

void frmTourokuTree::backToEditMenu()
{
    storePatternName();
    screens::gfnfBackToEditMenu(this);
}

void frmTourokuTree::ShowAnsTree(bool visible) { fraAnsTree->setVisible(visible); }

void frmTourokuTree::showLoading(bool on)
{
    picLoadMessage->raise();
    picLoadMessage->setVisible(on);
    if (on)
        repaint();
}

// ---------------------------------------------------------------------------------------------
// guidance pickers

void frmTourokuTree::LoadGuidanceChannels()
{
    msCallChName[0] = msArrivalChName[0] = QStringLiteral("使用しない");
    const QStringList calls = m_store->guidanceComments(215, 225);
    for (int k = 1; k <= 11 && k <= calls.size(); ++k) {
        msCallChName[k] = calls[k - 1];
        ssCallCh->setText(k + 1, 3, msCallChName[k]);
    }
    const QStringList arrivals = m_store->guidanceComments(226, 236);
    for (int k = 1; k <= 11 && k <= arrivals.size(); ++k) {
        msArrivalChName[k] = arrivals[k - 1];
        ssArrivalCh->setText(k + 1, 3, msArrivalChName[k]);
    }
}

void frmTourokuTree::openPicker(bool arrival)
{
    SpreadGrid *grid = arrival ? ssArrivalCh : ssCallCh;
    SpreadGrid *other = arrival ? ssCallCh : ssArrivalCh;
    other->hide();
    grid->show();
    grid->raise();
    grid->setActiveCell((arrival ? miArrivalCh : miCallCh) + 1, 1);
    grid->setFocus(Qt::OtherFocusReason);
}

// The highlighted row becomes the choice whenever the picker is left.
void frmTourokuTree::pickerTake(bool arrival)
{
    SpreadGrid *grid = arrival ? ssArrivalCh : ssCallCh;
    const int n = qBound(0, grid->activeRow() - 1, 11);
    if (arrival) {
        miArrivalCh = n;
        lblArrivalCh->setText(msArrivalChName[n]);
    } else {
        miCallCh = n;
        lblCallCh->setText(msCallChName[n]);
    }
    grid->setActiveCell(grid->activeRow(), 1);
}

void frmTourokuTree::hidePickers()
{
    ssCallCh->hide();
    ssArrivalCh->hide();
}

void frmTourokuTree::setGuidance(int callCh, int arrivalCh)
{
    miCallCh = callCh;
    miArrivalCh = arrivalCh;
    lblCallCh->setText(msCallChName[callCh]);
    lblArrivalCh->setText(msArrivalChName[arrivalCh]);
}

// ---------------------------------------------------------------------------------------------
// box type and mode

void frmTourokuTree::operatorBoxOption(QRadioButton *opt, bool type, int index)
{
    // The operator's click: the option had the focus, so the handling runs its operator steps.
    if (!opt->isChecked()) {
        opt->setChecked(true); // an option is not unchosen by clicking it again
        return;
    }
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

void frmTourokuTree::nineRowLayout()
{
    ssAnsTree->setRedraw(false);
    for (int r = 2; r <= 9; ++r)
        ssAnsTree->setRowHidden(r, false);
    ssAnsTree->resize(ssAnsTree->width(), 254);
    ssAnsTree->setText(1, 0, QStringLiteral("１"));
    ShowAnsTree(true);
    ssAnsTree->setRedraw(true);
    ssAnsTree->setEnabled(true);
}

void frmTourokuTree::oneRowLayout()
{
    ssAnsTree->setRedraw(false);
    for (int r = 2; r <= 9; ++r)
        ssAnsTree->setRowHidden(r, true);
    ssAnsTree->resize(ssAnsTree->width(), platform::twips(570) + 4);
    ssAnsTree->setText(1, 0, QStringLiteral(" "));
    ShowAnsTree(true);
    ssAnsTree->setRedraw(true);
    ssAnsTree->setEnabled(true);
}

void frmTourokuTree::keyColourRefresh()
{
    paintGroupColors();
    paintPatternColors();
}

void frmTourokuTree::clearGridRows(int first, int last)
{
    for (int r = first; r <= last; ++r)
        for (int c = 1; c <= 3; ++c)
            whiteCell(ssAnsTree, r, c);
}

void frmTourokuTree::destinationEditing(bool selection)
{
    fraOnsei->hide();
    fraTensou->show();
    for (QWidget *w : std::initializer_list<QWidget *>{cmdSetTree, cmdDelTree, cmdAs[0], txtName[0], txtTEL[0], lblName[0], lblTEL[0],
                                                       lblLineType[0], lblCall1, cmdCallCh, lblCallCh})
        w->setEnabled(true);
    const bool ring = gfnfIsTensouValueOn(TS_TREE_RING_TONE);
    lblArrivalCh->setEnabled(ring);
    cmdArrivalCh->setEnabled(ring);
    cmdDelDial->setEnabled(selection);
}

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
        for (auto *p : PicLineType[k])
            p->hide();
    }
    setCheck(chkCall1to2, false);
    setCheck(chkCall2to3, false);
    chkCall1to2->setEnabled(false);
    lblCallCh->setText(msCallChName[0]);
    lblArrivalCh->setText(msArrivalChName[0]);
    for (QWidget *w : std::initializer_list<QWidget *>{cmdCallCh, lblCallCh, cmdArrivalCh, lblArrivalCh, cmdAs[0], lblName[0], lblTEL[0],
                                                       lblLineType[0], lblCall1, cmdDelDial})
        w->setEnabled(false);
    cmdSetOnsei->setEnabled(storedMode != BOXMODE_ONSEI);
    cmdDelOnsei->setEnabled(storedMode == BOXMODE_ONSEI);
}

void frmTourokuTree::GrayAnsTreeForeColor()
{
    for (int r = 1; r <= 9; ++r)
        for (int c = 1; c <= 3; ++c)
            ssAnsTree->setCellForeColor(r, c, QColor(0x80, 0x80, 0x80));
}

void frmTourokuTree::ResetAnsTreeForeColor()
{
    for (int r = 1; r <= 9; ++r)
        for (int c = 1; c <= 3; ++c)
            ssAnsTree->setCellForeColor(r, c, Qt::black);
}

void frmTourokuTree::ClearTransFrames()
{
    for (int k = 0; k < 3; ++k)
        txtTEL[k]->clear();
    for (int k = 0; k < 3; ++k)
        txtName[k]->clear();
    setCheck(chkCall1to2, false);
    setCheck(chkCall2to3, false);
    chkCall1to2->setEnabled(false);
    chkCall2to3->setEnabled(false);
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 4; ++i) {
            unchoose(optLineType[f][i]);
            PicLineType[f][i]->hide();
        }
    setGuidance(0, 0);
}

// One of the six cases of a box type and mode. The operator's steps run only while a box option
// had the focus; a mode click shows the box only when the stored mode agrees, a type click always.
void frmTourokuTree::boxCase(bool threeLevel, int mode, bool byModeClick)
{
    const bool op = mfBoxOptionFocus;
    const int g = m_pos.miGroupNo, p = m_pos.miPatternNo;
    const bool twoLevel = !threeLevel;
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
            ShowDialLine(g - 1);
            enableLineTypes(0);
        }
    } else {
        lblDial2->setText(selection ? QStringLiteral("転送先選択") : QStringLiteral("直接転送"));
        setDial3(QString(), lblDial3->isVisible());
    }
    if (!selection || twoLevel)
        ResetAnsTreeForeColor();
    if (!selection)
        m_pos.miStepNo = 1;
    if (!selection && twoLevel && !byModeClick) {
        LoadTimeOverFrames();
        ShowTimeOverStep();
    }
    if (op) {
        bool show = true;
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

void frmTourokuTree::optBoxModeClick(int index)
{
    if (!optBoxMode[index]->isChecked())
        return;
    hidePickers();
    lblDial1->setText(QStringLiteral("選択番号%1").arg(m_pos.miGroupNo));
    if (boxType(BOXTYPE_3LEVEL)) {
        lblDial2->show();
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        choose(optDialSecond[m_pos.miPatternNo - 1]);
        boxCase(true, index, true);
    } else if (boxType(BOXTYPE_2LEVEL)) {
        lblDial2->show();
        HideThirdLevelLines();
        boxCase(false, index, true);
    }
    m_pos.mfTimeOverEdit = false;
    mfBoxOptionFocus = false;
    miBoxModeIndex = index;
    ssTimeOrver->setReadOnly(true);
    ssTimeOrver->clearSelection();
}

void frmTourokuTree::optBoxTypeClick(int)
{
    hidePickers();
    lblDial2->show();
    lblDial1->setText(QStringLiteral("選択番号%1").arg(m_pos.miGroupNo));
    const int mode = boxMode(BOXOPT_SENTAKU) ? BOXOPT_SENTAKU : (boxMode(BOXOPT_DIRECT) ? BOXOPT_DIRECT : (boxMode(BOXOPT_ONSEI) ? BOXOPT_ONSEI : -1));
    if (boxType(BOXTYPE_3LEVEL)) {
        ShowThirdLevelLines(m_pos.miGroupNo - 1);
        setSecondKeysEnabled(true, false);
        choose(optDialSecond[m_pos.miPatternNo - 1]);
        if (mode >= 0)
            boxCase(true, mode, false);
    } else if (boxType(BOXTYPE_2LEVEL)) {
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


// ---------------------------------------------------------------------------------------------
// navigation by key

void frmTourokuTree::firstKey(int index)
{
    cmdBack->setEnabled(false);
    showLoading(true);
    m_pos.miStepNo = 1;
    m_pos.mfTimeOverEdit = false;
    m_pos.miGroupNo = index + 1;
    lblDial2->show();
    ShowBoxTypeLines();
    hidePickers();
    ssTimeOrver->setReadOnly(true);
    ssTimeOrver->clearSelection();
    enableLineTypes(0);
    ShowTimeOverStep();
    for (auto *o : optBoxMode)
        unchoose(o);
    const int f = ReadFirstBoxMode();
    if (f == BOXMODE_SUBMENU) {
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

int frmTourokuTree::ReadFirstBoxMode()
{
    const int mode = m_store->GetFirstBoxMode(m_pos);
    switch (mode) {
    case BOXMODE_SENTAKU:
        choose(optBoxType[BOXTYPE_2LEVEL]);
        choose(optBoxMode[BOXOPT_SENTAKU]);
        lblDial3->hide();
        setSecondKeysEnabled(false, true);
        cmdSetTree->setEnabled(true), cmdDelTree->setEnabled(true);
        HideThirdLevelLines();
        return mode;
    case BOXMODE_ONSEI:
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
    ssAnsTree->setRedraw(false);
    clearGridRows(1, 9);
    ssAnsTree->setRedraw(true);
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

void frmTourokuTree::ShowThirdLevelLines(int index)
{
    for (auto *l : linDialUnd)
        l->show();
    lin3Fborn->show();
    LinDial[index]->show();
}

void frmTourokuTree::HideThirdLevelLines()
{
    for (int i = 0; i < 9; ++i)
        linDialUnd[i]->hide(), LinDial[i]->hide();
    lin3Fborn->hide();
}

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

// ---------------------------------------------------------------------------------------------
// showing a box

void frmTourokuTree::whiteCell(SpreadGrid *grid, int row, int col)
{
    grid->setText(row, col, QString());
    grid->setCellBackColor(row, col, Qt::white);
}

void frmTourokuTree::colourCell(SpreadGrid *grid, int row, int col, int lineType, bool allowCut)
{
    if (lineType >= 0 && lineType <= 2) {
        grid->setCellBackColor(row, col, bgrColour(BADGE_BGR[lineType]));
    } else if (lineType == registration::LINETYPE_GENERAL) {
        grid->setCellBackColor(row, col, bgrColour(BADGE_BGR[3]));
        grid->setText(row, col, QStringLiteral("一般/ND"));
    } else if (lineType == registration::LINETYPE_CUT && allowCut) {
        grid->setCellBackColor(row, col, bgrColour(0x404040));
        grid->setCellForeColor(row, col, Qt::white);
    }
}

void frmTourokuTree::ShowSteps(bool tree2F)
{
    const auto rows = m_store->boxSteps(m_pos, tree2F);
    ssAnsTree->setRedraw(false);
    ssAnsTree->setActiveCell(m_pos.miStepNo, 1);
    for (int r = 1; r <= 9 && r <= rows.size(); ++r) {
        const QVariantList &row = rows[r - 1];
        mfRowCall[0][r - 1] = row[F_C12].toInt() != 0;
        mfRowCall[1][r - 1] = row[F_C23].toInt() != 0;
        for (int k = 0; k < 3; ++k) {
            const int n = row[F_T1 + k].toInt();
            QString text;
            quint8 type = 0;
            if (n == 0) {
                type = registration::LINETYPE_GENERAL;
                text = QStringLiteral("一般/ND");
            } else {
                const TransListItem item = lookUp(*mclsTransList, n);
                text = item.Name.isEmpty() ? item.Tel : item.Name;
                type = item.LineType;
            }
            if (k == 0 && row[F_CUT].toInt() != 0) {
                type = registration::LINETYPE_CUT;
                text = QStringLiteral("切断");
            }
            myLineType[k][r - 1] = type;
            ssAnsTree->setText(r, k + 1, text);
        }
    }
    ssAnsTree->setRedraw(true);
    loadPatternNames();
}

void frmTourokuTree::AnsTreeStepAll()
{
    ssAnsTree->setRedraw(false);
    for (int r = 1; r <= 9; ++r) {
        for (int c = 1; c <= 3; ++c) {
            colourCell(ssAnsTree, r, c, myLineType[c - 1][r - 1], c == 1);
            if (ssAnsTree->text(r, c).isEmpty())
                ssAnsTree->setCellBackColor(r, c, Qt::white);
            if (c > 1 && !mfRowCall[c - 2][r - 1])
                whiteCell(ssAnsTree, r, c);
        }
    }
    ssAnsTree->setRedraw(true);
}

void frmTourokuTree::ShowDirectBox(bool tree2F)
{
    const QVariantList row = m_store->boxStep(m_pos, tree2F, 1);
    if (row.isEmpty())
        return;
    for (int k = 0; k < 3; ++k) {
        const int n = row[F_T1 + k].toInt();
        msTransName[k].clear();
        msTransTEL[k].clear();
        if (n == 0) {
            myLineType[k][0] = registration::LINETYPE_GENERAL;
        } else {
            const TransListItem item = lookUp(*mclsTransList, n);
            msTransName[k] = item.Name;
            msTransTEL[k] = item.Tel;
            myLineType[k][0] = item.LineType;
        }
    }
    setGuidance(guidanceIndex(row[F_CALLCH]), guidanceIndex(row[F_ARRCH]));
    ssAnsTree->setRedraw(false);
    ssAnsTree->setActiveCell(1, 1);
    for (int k = 0; k < 3; ++k) {
        ssAnsTree->setText(1, k + 1, QString());
        colourCell(ssAnsTree, 1, k + 1, myLineType[k][0], false);
        if (myLineType[k][0] == registration::LINETYPE_GENERAL)
            msTransName[k] = QStringLiteral("一般/ND");
        const QString text = !msTransName[k].isEmpty() ? msTransName[k] : msTransTEL[k];
        if (text.isEmpty())
            whiteCell(ssAnsTree, 1, k + 1);
        else
            ssAnsTree->setText(1, k + 1, text);
    }
    if (row[F_C12].toInt() == 0)
        whiteCell(ssAnsTree, 1, 2);
    if (row[F_C23].toInt() == 0)
        whiteCell(ssAnsTree, 1, 3);
    clearGridRows(2, 9);
    ssAnsTree->setRedraw(true);
    loadPatternNames();
}

// A selection or direct box: its rows in the grid and the current choice in the frames.
void frmTourokuTree::showBox(bool tree2F, bool direct)
{
    if (direct) {
        ShowDirectBox(tree2F);
        LoadBox(tree2F);
    } else {
        LoadBox(tree2F);
        ShowSteps(tree2F);
        AnsTreeStepAll();
    }
}

void frmTourokuTree::LoadBox(bool tree2F)
{
    for (int s = 1; s <= 9; ++s) {
        if (tree2F)
            m_store->CleanTree2FStep(m_pos.miGroupNo, m_pos.miTreeNo, s);
        else
            m_store->CleanTreeStep(m_pos.miGroupNo, m_pos.miPatternNo, m_pos.miTreeNo, s);
    }
    if (const QVariantList row = m_store->boxStep(m_pos, tree2F, m_pos.miStepNo); !row.isEmpty())
        loadRowIntoFrames(row, false);
}

// Loads a stored step into the three frames: destinations, guidance, check boxes and badges.
void frmTourokuTree::loadRowIntoFrames(const QVariantList &row, bool timeOver)
{
    const bool f12 = row[F_C12].toInt() != 0, f23 = row[F_C23].toInt() != 0;
    for (int k = 0; k < 3; ++k)
        fillFrame(k, row[F_T1 + k].toInt(), timeOver);
    if (timeOver && row[F_CUT].toInt() != 0)
        myTimeOverLineType[0] = registration::LINETYPE_CUT;
    setGuidance(guidanceIndex(row[F_CALLCH]), guidanceIndex(row[F_ARRCH]));
    mfCall1to2 = f12;
    mfCall2to3 = f23;
    if (f12) {
        setCheck(chkCall1to2, true);
        ColorLineTypeBadges(1, true);
        setCheck(chkCall2to3, f23);
        ColorLineTypeBadges(2, f23);
    } else {
        setCheck(chkCall1to2, false);
        setCheck(chkCall2to3, false);
        ColorLineTypeBadges(1, false);
        ColorLineTypeBadges(2, false);
    }
    if (!f12)
        chkCall2to3->setEnabled(false);
}

void frmTourokuTree::fillFrame(int k, int n, bool timeOver)
{
    bool hasTel = false;
    if (n == 0) {
        choose(optLineType[k][3]);
        txtName[k]->clear();
        txtTEL[k]->clear();
        showBadge(k, 3);
        hasTel = true;
        if (timeOver)
            myTimeOverLineType[k] = registration::LINETYPE_GENERAL;
    } else {
        const TransListItem item = lookUp(*mclsTransList, n);
        txtName[k]->setText(item.Name);
        txtTEL[k]->setText(item.Tel);
        choose(optLineType[k][qBound(0, int(item.LineType), 3)]);
        hasTel = !item.Tel.isEmpty();
        if (!hasTel)
            showBadge(k, -1);
        else if (item.LineType <= 2)
            showBadge(k, item.LineType);
        if (timeOver)
            myTimeOverLineType[k] = item.LineType;
    }
    if (timeOver && k == 0) {
        txtName[0]->setEnabled(true);
        txtTEL[0]->setEnabled(true);
    }
    if (k == 0)
        chkCall1to2->setEnabled(hasTel);
    else if (k == 1)
        chkCall2to3->setEnabled(hasTel && mfCall1to2);
}

void frmTourokuTree::showBadge(int frame, int index)
{
    for (int i = 0; i < 4; ++i)
        PicLineType[frame][i]->setVisible(i == index);
}

void frmTourokuTree::LoadStep(bool tree2F)
{
    if (tree2F)
        m_store->CleanTree2FStep(m_pos.miGroupNo, m_pos.miTreeNo, m_pos.miStepNo);
    else
        m_store->CleanTreeStep(m_pos.miGroupNo, m_pos.miPatternNo, m_pos.miTreeNo, m_pos.miStepNo);
    if (const QVariantList row = m_store->boxStep(m_pos, tree2F, m_pos.miStepNo); !row.isEmpty())
        loadRowIntoFrames(row, false);
}

// ---------------------------------------------------------------------------------------------
// choice rows

void frmTourokuTree::rowChange()
{
    ssAnsTree->setRedraw(false);
    m_pos.mfTimeOverEdit = false;
    ShowBoxTypeLines();
    m_pos.miStepNo = qBound(1, ssAnsTree->activeRow(), 9);
    lblDial2->show();
    lblDial3->show();
    ssTimeOrver->setReadOnly(true);
    ssTimeOrver->clearSelection();
    hidePickers();
    for (int f = 0; f < 3; ++f)
        enableLineTypes(f);
    lblCallCh->setEnabled(true);
    cmdCallCh->setEnabled(true);
    const bool ring = gfnfIsTensouValueOn(TS_TREE_RING_TONE);
    lblArrivalCh->setEnabled(ring);
    cmdArrivalCh->setEnabled(ring);
    const int g = m_pos.miGroupNo, p = m_pos.miPatternNo;
    const bool three = boxType(BOXTYPE_3LEVEL), two = boxType(BOXTYPE_2LEVEL);
    const bool sel = boxMode(BOXOPT_SENTAKU), direct = boxMode(BOXOPT_DIRECT);
    const int stored = three ? m_store->GetSecondBoxMode(m_pos) : (two ? m_store->GetFirstBoxMode(m_pos) : 0);
    if ((three || two) && ((sel && stored == BOXMODE_SENTAKU) || (direct && stored == BOXMODE_DIRECT))) {
        if (direct && ssAnsTree->activeRow() != 1)
            return;
        ResetAnsTreeForeColor();
        lblDial1->setText(QStringLiteral("選択番号%1").arg(g));
        if (three) {
            lblDial2->setText(QStringLiteral("選択番号%1").arg(p));
            setDial3(sel ? QStringLiteral("転送先選択") : QStringLiteral("直接転送"), true);
            ShowThirdLevelLines(g - 1);
        } else {
            lblDial2->setText(sel ? QStringLiteral("転送先選択") : QStringLiteral("直接転送"));
            lblDial3->setText(QString());
            HideThirdLevelLines();
        }
        LoadStep(two);
    } else if (boxMode(BOXOPT_ONSEI)) {
        return;
    } else {
        ClearTransFrames();
    }
    ssAnsTree->setRedraw(true);
    restrictIfEmpty();
}

// ---------------------------------------------------------------------------------------------
// destination frames

void frmTourokuTree::cmdAsClick(int k)
{
    hidePickers();
    TransListItem current;
    current.Name = txtName[k]->text();
    current.Tel = txtTEL[k]->text();
    current.LineType = 3;
    for (int i = 0; i < 3; ++i)
        if (optLineType[k][i]->isChecked()) {
            current.LineType = quint8(i);
            break;
        }
    const auto &o = optLineType[k];
    const TransListItem r = destPicker() ? destPicker()(o[1]->isEnabled(), o[0]->isEnabled(), o[2]->isEnabled(), o[3]->isEnabled(), current)
                                         : registration::ui::gfnfSelectTransferDest(screenArgs().editTransKind, o[1]->isEnabled(), o[0]->isEnabled(), o[2]->isEnabled(),
                                                                                   o[3]->isEnabled(), current, this);
    if (!r.Tel.isEmpty()) {
        txtName[k]->setText(r.Name);
        txtTEL[k]->setText(r.Tel);
        choose(optLineType[k][qBound(0, int(r.LineType), 3)]);
    } else if (r.LineType == registration::LINETYPE_GENERAL) {
        choose(optLineType[k][3]);
        txtName[k]->clear();
        txtTEL[k]->clear();
    }
    if (!r.Tel.isEmpty() || r.LineType != 0) {
        if (r.LineType <= 2)
            showBadge(k, r.LineType);
        else if (r.LineType == registration::LINETYPE_GENERAL)
            showBadge(k, 3);
    } else if (txtTEL[k]->text().isEmpty() && PicLineType[k][3]->isHidden()) {
        showBadge(k, -1);
    }
    ShowTimeOverStep();
    if (boxType(BOXTYPE_3LEVEL) && boxMode(BOXOPT_SENTAKU)) {
        setSecondKeysEnabled(true, false);
        for (auto *l : linDialUnd)
            l->show();
        lin3Fborn->show();
        ShowDialLine(m_pos.miGroupNo - 1);
    } else if (boxType(BOXTYPE_2LEVEL) && (boxMode(BOXOPT_SENTAKU) || boxMode(BOXOPT_DIRECT))) {
        setSecondKeysEnabled(false, true);
        HideThirdLevelLines();
    }
}

void frmTourokuTree::switchFrame(int k, bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{lblName[k], lblTEL[k], lblLineType[k], txtName[k], txtTEL[k], cmdAs[k]})
        w->setEnabled(on);
    if (on)
        enableLineTypes(k);
    else
        for (auto *o : optLineType[k])
            o->setEnabled(false);
    for (QLineEdit *e : {txtName[k], txtTEL[k]})
        e->setStyleSheet(on ? QString() : QStringLiteral("background-color: palette(button);"));
}

void frmTourokuTree::chkCall1to2Click()
{
    hidePickers();
    if (chkCall1to2->isChecked()) {
        switchFrame(1, true);
        auto ruleT2 = [this] { chkCall2to3->setEnabled(!txtTEL[1]->text().isEmpty() || optLineType[1][3]->isChecked()); };
        ruleT2();
        if (chkCall2to3->isChecked()) {
            switchFrame(2, true);
            ColorLineTypeBadges(2, true);
        }
        ColorLineTypeBadges(1, true);
        if (txtTEL[1]->text().isEmpty() && !optLineType[1][3]->isChecked())
            PresetLineType(1);
        ruleT2();
    } else {
        switchFrame(1, false);
        chkCall2to3->setEnabled(false);
        ColorLineTypeBadges(1, false);
        setCheck(chkCall2to3, false);
        switchFrame(2, false);
        ColorLineTypeBadges(2, false);
    }
}

void frmTourokuTree::chkCall2to3Click()
{
    if (chkCall2to3->isChecked()) {
        hidePickers();
        switchFrame(2, true);
        if (txtTEL[2]->text().isEmpty() && !optLineType[2][3]->isChecked())
            PresetLineType(2);
        ColorLineTypeBadges(2, true);
    } else {
        switchFrame(2, false);
        ColorLineTypeBadges(2, false);
    }
}

void frmTourokuTree::optLineTypeClick(int frame, int index)
{
    const quint8 value = index == 3 ? quint8(registration::LINETYPE_GENERAL) : quint8(index);
    auto write = [&] {
        if (m_pos.mfTimeOverEdit)
            myTimeOverLineType[frame] = value;
        else
            myLineType[frame][m_pos.miStepNo - 1] = value;
    };
    auto boxes = [&](int k, bool on) {
        txtName[k]->setEnabled(on);
        txtTEL[k]->setEnabled(on);
        if (!on)
            for (QLineEdit *e : {txtName[k], txtTEL[k]})
                e->setStyleSheet(QStringLiteral("background-color: palette(button);"));
        else
            for (QLineEdit *e : {txtName[k], txtTEL[k]})
                e->setStyleSheet(QString());
    };
    if (frame == 0) {
        chkCall1to2->setEnabled(true);
        boxes(0, index != 3);
        if (index != 3 && !m_pos.mfTimeOverEdit)
            cmdAs[0]->setEnabled(true);
        write();
    } else if (frame == 1) {
        if (!chkCall1to2->isChecked()) {
            switchFrame(1, false);
            chkCall2to3->setEnabled(false);
            return;
        }
        chkCall2to3->setEnabled(true);
        boxes(1, index != 3);
        if (index != 3)
            cmdAs[1]->setEnabled(true);
        write();
    } else {
        if (!chkCall2to3->isChecked()) {
            switchFrame(2, false);
            return;
        }
        boxes(2, index != 3);
        if (index != 3 && m_pos.mfTimeOverEdit)
            cmdAs[2]->setEnabled(true);
        write();
    }
}

void frmTourokuTree::txtTELChange(int k)
{
    if (txtTEL[k]->text().isEmpty())
        return;
    if (k == 0)
        chkCall1to2->setEnabled(true);
    else if (k == 1)
        chkCall2to3->setEnabled(true);
}

void frmTourokuTree::ColorLineTypeBadges(int frame, bool colour)
{
    for (int i = 0; i < 4; ++i) {
        QLabel *b = PicLineType[frame][i];
        const QColor back = colour ? bgrColour(BADGE_BGR[i]) : palette().color(QPalette::Button);
        b->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(back.name()));
        b->setEnabled(colour);
    }
}

// ---------------------------------------------------------------------------------------------
// time-out row

// The current pattern's time-out row, cleaned first; empty when it is missing.
QVariantList frmTourokuTree::timeOverRow()
{
    m_store->CleanTreeStep(TREE_GROUP_TIMEOVER, 0, m_pos.miTreeNo, TREE_STEP_TIMEOVER);
    return m_store->timeOverStep(m_pos.miTreeNo);
}

void frmTourokuTree::ShowTimeOverStep()
{
    const QVariantList row = timeOverRow();
    if (row.isEmpty())
        return;
    mfCall1to2 = row[F_C12].toInt() != 0;
    mfCall2to3 = row[F_C23].toInt() != 0;
    std::array<QString, 3> name, tel;
    for (int k = 0; k < 3; ++k) {
        const int n = row[F_T1 + k].toInt();
        if (n == 0) {
            myTimeOverLineType[k] = registration::LINETYPE_GENERAL;
            name[k] = QStringLiteral("一般/ND");
        } else {
            const TransListItem item = lookUp(*mclsTransList, n);
            name[k] = item.Name;
            tel[k] = item.Tel;
            myTimeOverLineType[k] = item.LineType;
        }
    }
    mfTimeOverCut = row[F_CUT].toInt() != 0;
    ssTimeOrver->setRedraw(false);
    ssTimeOrver->setText(1, 0, QStringLiteral("未選択"));
    for (int c = 1; c <= 3; ++c) {
        ssTimeOrver->setCellForeColor(1, c, Qt::black);
        ssTimeOrver->setText(1, c, QString());
    }
    colourCell(ssTimeOrver, 1, 1, myTimeOverLineType[0], false);
    if (mfTimeOverCut) {
        ssTimeOrver->setCellBackColor(1, 1, bgrColour(0x404040));
        ssTimeOrver->setCellForeColor(1, 1, Qt::white);
        ssTimeOrver->setText(1, 1, QStringLiteral("切断"));
        for (int c = 2; c <= 3; ++c) {
            ssTimeOrver->setCellBackColor(1, c, Qt::white);
            ssTimeOrver->setText(1, c, QStringLiteral(" "));
        }
    } else {
        for (int c = 2; c <= 3; ++c)
            colourCell(ssTimeOrver, 1, c, myTimeOverLineType[c - 1], false);
        for (int c = 1; c <= 3; ++c) {
            const QString text = !name[c - 1].isEmpty() ? name[c - 1] : tel[c - 1];
            if (text.isEmpty())
                whiteCell(ssTimeOrver, 1, c);
            else
                ssTimeOrver->setText(1, c, text);
        }
        if (!mfCall1to2)
            whiteCell(ssTimeOrver, 1, 2);
        if (!mfCall2to3)
            whiteCell(ssTimeOrver, 1, 3);
    }
    ssTimeOrver->setRedraw(true);
}

void frmTourokuTree::LoadTimeOverFrames()
{
    const QVariantList row = timeOverRow();
    if (row.isEmpty())
        return;
    mfCall1to2 = row[F_C12].toInt() != 0;
    for (QWidget *w : std::initializer_list<QWidget *>{lblCall1, lblName[0], lblTEL[0], lblLineType[0]})
        w->setEnabled(true);
    loadRowIntoFrames(row, true);
}

void frmTourokuTree::ssTimeOrverClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{lblCallCh, cmdCallCh, cmdSetTree, cmdDelTree, cmdAs[0], chkCall1to2})
        w->setEnabled(true);
    const bool ring = gfnfIsTensouValueOn(TS_TREE_RING_TONE);
    lblArrivalCh->setEnabled(ring);
    cmdArrivalCh->setEnabled(ring);
    ssTimeOrver->setReadOnly(false);
    ssTimeOrver->setActiveCell(1, 1);
    ssAnsTree->clearSelection();
    hidePickers();
    const bool typed = boxType(0) || boxType(1);
    if (typed && (boxMode(0) || boxMode(1) || boxMode(2))) {
        m_pos.mfTimeOverEdit = true;
        if (boxType(BOXTYPE_2LEVEL) && boxMode(BOXOPT_SENTAKU))
            m_pos.miStepNo = qBound(1, ssAnsTree->activeRow(), 9);
        ShowBoxTypeLines();
        lblDial1->setText(QStringLiteral("時間切れ"));
        lblDial2->hide();
        lblDial3->hide();
        LoadTimeOverFrames();
        if (boxMode(BOXOPT_ONSEI)) {
            fraOnsei->hide();
            fraTensou->show();
        }
    }
    GrayAnsTreeForeColor();
}

// ---------------------------------------------------------------------------------------------
// storage

TreeFrames frmTourokuTree::framesForStore() const
{
    TreeFrames f;
    for (int k = 0; k < 3; ++k) {
        TreeDestFrame &d = f.dest[k];
        d.txtName = txtName[k]->text();
        d.txtTEL = txtTEL[k]->text();
        d.telEnabled = txtTEL[k]->isEnabled();
        d.lineOption = chosenIndex(optLineType[k]);
        for (int i = 0; i < 4; ++i)
            d.optionEnabled[i] = optLineType[k][i]->isEnabled();
        d.heldLineType = m_pos.mfTimeOverEdit ? myTimeOverLineType[k] : myLineType[k][m_pos.miStepNo - 1];
    }
    f.chkCall1to2 = chkCall1to2->isChecked();
    f.chkCall2to3 = chkCall2to3->isChecked();
    f.miCallCh = miCallCh;
    f.miArrivalCh = miArrivalCh;
    f.boxType = boxType(0) ? 0 : (boxType(1) ? 1 : -1);
    f.boxMode = boxMode(0) ? 0 : (boxMode(1) ? 1 : (boxMode(2) ? 2 : -1));
    f.txtPatternName = txtPatternName->text();
    return f;
}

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
    const int step = m_pos.miStepNo;
    const bool threeLevel = boxType(BOXTYPE_3LEVEL);
    const int second = m_pos.miPatternNo;
    firstKey(m_pos.miGroupNo - 1);
    if (threeLevel && optDialSecond[second - 1]->isEnabled())
        secondKey(second - 1, false);
    paintTreeColors();
    paintGroupColors();
    if (timeOver) {
        ssTimeOrverClick();
    } else if (step != 1 && !ssAnsTree->isRowHidden(step)) {
        ssAnsTree->setActiveCell(step, 1);
        rowChange();
    }
    if (r.focusSecondKey && threeLevel)
        optDialSecond[second - 1]->setFocus();
}

// ---------------------------------------------------------------------------------------------
// events

bool frmTourokuTree::eventFilter(QObject *watched, QEvent *event)
{
    if (m_closing)
        return false;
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
    setFocus(Qt::MouseFocusReason);
    Screen::mousePressEvent(event);
}

void registerTreeScreen()
{
    screens::ScreenRegistry::add(QStringLiteral("frmTourokuTree"), [] { return new frmTourokuTree; });
}

} // namespace editors::tree
