// The tree editor's destination frames: the three destinations of a step with their line types,
// badges and call-next chain, the guidance pickers, and what the frames hand to the store.
#include "editors/tree/frmTourokuTree.h"

#include "common/SpreadGrid.h"
#include "editors/translist/frmTourokuAs.h"
#include "editors/tree/frmTourokuTreeParts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace editors::tree {

using common_ui::SpreadGrid;
using parts::guidanceIndex;
using parts::lookUp;
using registration::TransListItem;

namespace {

frmTourokuTree::DestPicker &destPicker()
{
    static frmTourokuTree::DestPicker picker;
    return picker;
}

} // namespace

void frmTourokuTree::setDestPicker(DestPicker picker) { destPicker() = std::move(picker); }

void frmTourokuTree::enableLineTypes(int frame)
{
    const auto &u = muLineTypeUse;
    const bool on[4] = {u.DialIn != 0, u.VoiceWarp != 0, u.Hooking != 0, u.General != 0};
    for (int i = 0; i < 4; ++i)
        optLineType[frame][i]->setEnabled(on[i]);
}

void frmTourokuTree::RestrictLineType1()
{
    const LineTypeUse u = gfnuReadLineTypeUse(*m_db);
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
    const LineTypeUse u = gfnuReadLineTypeUse(*m_db);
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
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 4; ++i)
            unchoose(optLineType[f][i]);
        m_badges[f].show(-1);
    }
    setGuidance(0, 0);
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

void frmTourokuTree::showBadge(int frame, int index) { m_badges[frame].show(index); }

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
    } else if (txtTEL[k]->text().isEmpty() && !m_badges[k].isShown(3)) {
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
    m_chain.update();
}

void frmTourokuTree::chkCall2to3Click()
{
    if (chkCall2to3->isChecked())
        hidePickers();
    m_chain.secondChanged();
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

void frmTourokuTree::ColorLineTypeBadges(int frame, bool colour) { m_badges[frame].setColoured(colour); }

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

} // namespace editors::tree
