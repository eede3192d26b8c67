// The tree editor's time-out step: the destinations called when no key is pressed, in their own
// grid row and in the destination frames.
#include "editors/tree/frmTourokuTree.h"

#include "common/SpreadGrid.h"
#include "editors/dest/DestPanel.h"
#include "editors/dest/DestRules.h"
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
using parts::lookUp;
using registration::TransListItem;

// The current pattern's time-out row, cleaned first; empty when it is missing.
QVariantList frmTourokuTree::timeOverRow()
{
    // Cleaning comes before reading, so each caller works on the step as CleanTreeStep leaves it.
    // Both calls use the pattern number in m_pos, which must already point at the current pattern.
    m_store->CleanTreeStep(TREE_GROUP_TIMEOVER, 0, m_pos.miTreeNo, TREE_STEP_TIMEOVER);
    return m_store->timeOverStep(m_pos.miTreeNo);
}

// Rebuilds the one-row grid from the stored step in two passes: first the flags, names, numbers
// and line types go into locals and members, then the cells are painted from them. With no row it
// returns before redraw is switched off, and grid and members stay as they were.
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
        // Number 0 is not looked up in the transfer list: it stands for a general line with a
        // fixed label, and its tel text stays empty.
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
    dest::paintLineTypeCell(ssTimeOrver, 1, 1, myTimeOverLineType[0], false);
    // A cut replaces all destinations: cell 1 carries the word and the cut colour, cells 2 and 3
    // hold a single blank on white.
    if (mfTimeOverCut) {
        ssTimeOrver->setCellBackColor(1, 1, dest::cutColour());
        ssTimeOrver->setCellForeColor(1, 1, Qt::white);
        ssTimeOrver->setText(1, 1, QStringLiteral("切断"));
        for (int c = 2; c <= 3; ++c) {
            ssTimeOrver->setCellBackColor(1, c, Qt::white);
            ssTimeOrver->setText(1, c, QStringLiteral(" "));
        }
    } else {
        for (int c = 2; c <= 3; ++c)
            dest::paintLineTypeCell(ssTimeOrver, 1, c, myTimeOverLineType[c - 1], false);
        // The name wins over the telephone number, and a destination with neither goes to
        // whiteCell.
        for (int c = 1; c <= 3; ++c) {
            const QString text = !name[c - 1].isEmpty() ? name[c - 1] : tel[c - 1];
            if (text.isEmpty())
                whiteCell(ssTimeOrver, 1, c);
            else
                ssTimeOrver->setText(1, c, text);
        }
        // These tests must follow the text loop. A second destination with number 0 has just been
        // given the general-line label, and would show as a real destination although the call
        // never moves on to it.
        if (!mfCall1to2)
            whiteCell(ssTimeOrver, 1, 2);
        if (!mfCall2to3)
            whiteCell(ssTimeOrver, 1, 3);
    }
    ssTimeOrver->setRedraw(true);
}

// Fetches the row again instead of reusing what ShowTimeOverStep read, so the frames show the
// stored step. The first destination's widgets are enabled before loadRowIntoFrames fills the
// frames.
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

// Moves the editor onto the time-out row. Buttons, active cell and selection change on every
// click, but edit mode and the frames are only entered when one of the first two box types and one
// of the first three modes are chosen.
void frmTourokuTree::ssTimeOrverClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{lblCallCh, cmdCallCh, cmdSetTree, cmdDelTree, cmdAs[0], chkCall1to2})
        w->setEnabled(true);
    // The ring tone picker is usable only while the transfer setting for it is on.
    const bool ring = gfnfIsTensouValueOn(*m_db, TS_TREE_RING_TONE);
    lblArrivalCh->setEnabled(ring);
    cmdArrivalCh->setEnabled(ring);
    ssTimeOrver->setReadOnly(false);
    ssTimeOrver->setActiveCell(1, 1);
    ssAnsTree->clearSelection();
    hidePickers();
    const bool typed = boxType(0) || boxType(1);
    if (typed && (boxMode(0) || boxMode(1) || boxMode(2))) {
        m_pos.mfTimeOverEdit = true;
        // The step number is kept within 1 to 9 whatever the grid reports: active row 0 gives 1,
        // row 12 gives 9.
        if (boxType(BOXTYPE_2LEVEL) && boxMode(BOXOPT_SENTAKU))
            m_pos.miStepNo = qBound(1, ssAnsTree->activeRow(), 9);
        ShowBoxTypeLines();
        lblDial1->setText(QStringLiteral("時間切れ"));
        lblDial2->hide();
        lblDial3->hide();
        LoadTimeOverFrames();
        // The time-out step consists of destinations, so in this mode the fraOnsei frame gives way
        // to fraTensou.
        if (boxMode(BOXOPT_ONSEI)) {
            fraOnsei->hide();
            fraTensou->show();
        }
    }
    GrayAnsTreeForeColor();
}

} // namespace editors::tree
