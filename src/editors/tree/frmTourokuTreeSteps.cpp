// The tree editor's step grid: the rows of a selection or direct box with their destinations and
// line-type colours, and the choice of a row.
#include "editors/tree/frmTourokuTree.h"

#include "common/SpreadGrid.h"
#include "editors/dest/DestPanel.h"
#include "editors/dest/DestRules.h"
#include "editors/tree/frmTourokuTreeParts.h"
#include "platform/QtMessageBoxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace editors::tree {

using common_ui::SpreadGrid;
using parts::TS_TREE_RING_TONE;
using parts::guidanceIndex;
using parts::lookUp;
using registration::TransListItem;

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

void frmTourokuTree::clearGridRows(int first, int last)
{
    for (int r = first; r <= last; ++r)
        for (int c = 1; c <= 3; ++c)
            whiteCell(ssAnsTree, r, c);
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

void frmTourokuTree::whiteCell(SpreadGrid *grid, int row, int col)
{
    grid->setText(row, col, QString());
    grid->setCellBackColor(row, col, Qt::white);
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
            dest::paintLineTypeCell(ssAnsTree, r, c, myLineType[c - 1][r - 1], c == 1);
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
        dest::paintLineTypeCell(ssAnsTree, 1, k + 1, myLineType[k][0], false);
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

void frmTourokuTree::LoadStep(bool tree2F)
{
    if (tree2F)
        m_store->CleanTree2FStep(m_pos.miGroupNo, m_pos.miTreeNo, m_pos.miStepNo);
    else
        m_store->CleanTreeStep(m_pos.miGroupNo, m_pos.miPatternNo, m_pos.miTreeNo, m_pos.miStepNo);
    if (const QVariantList row = m_store->boxStep(m_pos, tree2F, m_pos.miStepNo); !row.isEmpty())
        loadRowIntoFrames(row, false);
}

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
    const bool ring = gfnfIsTensouValueOn(*m_db, TS_TREE_RING_TONE);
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

} // namespace editors::tree
