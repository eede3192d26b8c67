#pragma once

#include "common/SpreadGrid.h"

// One month of the specific-day calendar: 7 weekday columns, two rows a week (day numbers above,
// schedule marks below). Read-only except while the left button is held on it; it reports
// presses, releases with their button and the mouse moving over it.
class MonthGrid final : public common_ui::SpreadGrid {
    Q_OBJECT
public:
    explicit MonthGrid(QWidget *parent = nullptr);

    // The month shown ("2024/1/" as the grid remembers it) and the weekday of its 1st.
    void setMonth(int year, int month);
    int year() const { return m_year; }
    int month() const { return m_month; }
    int firstWeekday() const { return m_w1; }

    // The selected block as 1-based grid rows and weekday columns; false when nothing is selected.
    bool selectedBlock(int &firstRow, int &lastRow, int &firstCol, int &lastCol) const;
    // The week (1-6) and weekday column (1-7) under a point of the viewport; false outside.
    bool cellAt(const QPoint &pos, int &week, int &col) const;
    // Selects the cells from (row1, col1) to (row2, col2), 1-based.
    void selectCells(int row1, int col1, int row2, int col2);

signals:
    void pressed(Qt::MouseButton button, const QPoint &pos);
    void released(Qt::MouseButton button, const QPoint &pos);
    void moved(const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_year = 0;
    int m_month = 0;
    int m_w1 = 1;
    QModelIndex m_pressIndex;
};
