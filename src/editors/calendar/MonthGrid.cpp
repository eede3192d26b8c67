/*
 * Shows one month as a grid of six weeks with two rows each and reports mouse actions on it as
 * signals. The left press cell is remembered until the release, which turns the pair into one
 * rectangular selection before listeners hear of it. Public rows and columns are 1-based while
 * model rows start at 0, so the methods convert between the two. Column 0 is hidden, which makes
 * the model's column number equal to the weekday number.
 */
#include "editors/calendar/MonthGrid.h"

#include "model/DayCalendar.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

MonthGrid::MonthGrid(QWidget *parent) : SpreadGrid(parent)
{
    setMaxRows(12);
    setMaxCols(7);
    setRowNumbersShown(false);
    setColumnHidden(0, true);
    setRowSelect(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setReadOnly(true);
    static const char *const heads[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int c = 1; c <= 7; ++c) {
        setText(0, c, QString::fromUtf8(heads[c - 1]));
        setColWidthPixels(c, 37); // 555 twips
        setColAlignment(c, Qt::AlignCenter);
    }
    horizontalHeader()->setFixedHeight(17);
    verticalHeader()->setMinimumSectionSize(10);
    // At 15 twips a pixel, 255 twips make the 17 pixels of a day number row and 225 twips the 15
    // of a mark row.
    for (int r = 0; r < 12; ++r)
        setRowHeight(r, r % 2 == 0 ? 17 : 15); // 255 and 225 twips
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // The captions have a viewport of their own, so their mouse releases reach this class only
    // through the event filter.
    horizontalHeader()->viewport()->installEventFilter(this);
}

void MonthGrid::setMonth(int year, int month)
{
    m_year = year;
    m_month = month;
    m_w1 = weekdayOf(year, month, 1);
}

// Returns the bounding rectangle of the selected cells, so cells picked apart from each other also
// bring in those between them. The outputs are left untouched when the result is false.
bool MonthGrid::selectedBlock(int &firstRow, int &lastRow, int &firstCol, int &lastCol) const
{
    const QModelIndexList cells = selectionModel()->selectedIndexes();
    bool any = false;
    for (const QModelIndex &i : cells) {
        if (i.column() < 1)
            continue;
        const int r = i.row() + 1, c = i.column();
        if (!any) {
            firstRow = lastRow = r;
            firstCol = lastCol = c;
            any = true;
        }
        firstRow = std::min(firstRow, r);
        lastRow = std::max(lastRow, r);
        firstCol = std::min(firstCol, c);
        lastCol = std::max(lastCol, c);
    }
    return any;
}

bool MonthGrid::cellAt(const QPoint &pos, int &week, int &col) const
{
    const QModelIndex i = indexAt(pos);
    if (!i.isValid() || i.column() < 1)
        return false;
    // Two model rows form a week: rows 0 and 1 give week 1, rows 10 and 11 give week 6.
    week = i.row() / 2 + 1;
    col = i.column();
    return true;
}

void MonthGrid::selectCells(int row1, int col1, int row2, int col2)
{
    // The corners may come in any order: (5, 6) and (3, 2) become model cells (2, 2) and (4, 6).
    const QModelIndex a = model()->index(std::min(row1, row2) - 1, std::min(col1, col2));
    const QModelIndex b = model()->index(std::max(row1, row2) - 1, std::max(col1, col2));
    selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
}

void MonthGrid::mousePressEvent(QMouseEvent *event)
{
    // Pressing any other button clears the remembered cell, so its release does not build a
    // rectangle.
    m_pressIndex = event->button() == Qt::LeftButton ? indexAt(event->position().toPoint()) : QModelIndex();
    emit pressed(event->button(), event->position().toPoint());
    SpreadGrid::mousePressEvent(event);
}

void MonthGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // A drag from one cell to another covers the rectangle between them.
    const QModelIndex at = indexAt(event->position().toPoint());
    // The rectangle is set before released is emitted below, so a directly connected listener that
    // calls selectedBlock gets it. A release outside the cells leaves the selection as it stands.
    if (event->button() == Qt::LeftButton && m_pressIndex.isValid() && at.isValid() && m_pressIndex.column() >= 1 && at.column() >= 1)
        selectCells(m_pressIndex.row() + 1, m_pressIndex.column(), at.row() + 1, at.column());
    m_pressIndex = QModelIndex();
    SpreadGrid::mouseReleaseEvent(event);
    emit released(event->button(), event->position().toPoint());
}

void MonthGrid::mouseMoveEvent(QMouseEvent *event)
{
    emit moved(event->position().toPoint());
    SpreadGrid::mouseMoveEvent(event);
}

void MonthGrid::keyPressEvent(QKeyEvent *event)
{
    // A key pressed during a drag cancels it: the release then finds nothing selected.
    if (m_pressIndex.isValid()) {
        m_pressIndex = QModelIndex();
        clearSelection();
        // The key is used up by the cancelling and is not passed on to the base grid.
        return;
    }
    SpreadGrid::keyPressEvent(event);
}

bool MonthGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A release on the weekday captions ends a whole-column selection like one on the cells.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        // The point (-1, -1) stands for no cell position; the event itself still goes on to the
        // base class, so the caption handles it as usual.
        emit released(me->button(), QPoint(-1, -1));
    }
    return SpreadGrid::eventFilter(watched, event);
}
