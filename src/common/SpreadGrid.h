#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>

namespace common_ui {

class SpreadModel;

// The program's one spreadsheet grid, used by every screen that shows a table.
//
// Addressing: cells are (row, col) with rows and columns counted from 1. Row 0 is the header
// row (column captions) and column 0 the header column (row captions, the row number unless a
// text is set); (0, 0) is the corner caption. Every call takes row first, then column.
//
// State versus colour: a row's role (Normal, Locked, Choosable) and a cell's check state are
// the facts screens keep here; colours are only drawn. Screens never read a colour back to
// learn a state; shownForeColor / shownBackColor exist for tests and screenshots.
//
// Code versus operator: setText, setChecked, setActiveCell and sortRows change the grid
// silently. Only an operator's action raises cellEdited or cellCheckToggled, so a screen that
// fills itself never stores anything by accident.
class SpreadGrid : public QTableView {
    Q_OBJECT
public:
    enum class RowRole {
        Normal,
        Locked,    // may not be changed by the operator; drawn in grey text by default
        Choosable, // offered for choosing; drawn in the role's colours (none by default)
    };
    // Orders two keys: negative, zero or positive.
    using Compare = std::function<int(const QString &a, const QString &b)>;

    explicit SpreadGrid(QWidget *parent = nullptr);
    ~SpreadGrid() override;
    SpreadGrid(const SpreadGrid &) = delete;
    SpreadGrid &operator=(const SpreadGrid &) = delete;

    // Fixed size: rows 1..maxRows and columns 1..maxCols (header row and column not counted).
    void setMaxRows(int rows);
    int maxRows() const;
    void setMaxCols(int cols);
    int maxCols() const;

    // Texts; out-of-range cells read "" and ignore writes.
    QString text(int row, int col) const;
    void setText(int row, int col, const QString &text);
    // Empties the text of every cell of rows 1..maxRows (captions of row 0 and set row
    // captions of column 0 stay). Colours, roles and check boxes stay too.
    void clearTexts();
    // Texts of columns 1..maxCols of one row.
    QStringList rowTexts(int row) const;
    // Column 0 shows the row number where no caption was set (default on).
    void setRowNumbersShown(bool shown);

    // Explicit colours of one cell; an invalid colour puts back the role's or the default one.
    void setCellForeColor(int row, int col, const QColor &colour);
    void setCellBackColor(int row, int col, const QColor &colour);
    // Background of every cell (1..maxRows, 1..maxCols); invalid puts back the window colour.
    void setAllBackColor(const QColor &colour);
    void setRowRole(int row, RowRole role);
    RowRole rowRole(int row) const;
    // Colours a role draws with (invalid: the default).
    void setRoleColours(RowRole role, const QColor &fore, const QColor &back);
    // What is drawn (cell colour, else role colour, else the palette). Not for screen logic.
    QColor shownForeColor(int row, int col) const;
    QColor shownBackColor(int row, int col) const;

    // Check-box cells: the cell shows a box instead of (beside) its text.
    void setCellCheckBox(int row, int col, bool isCheckBox);
    bool isCheckBox(int row, int col) const;
    bool checked(int row, int col) const;
    void setChecked(int row, int col, bool on);

    // Hidden rows and columns keep their contents.
    void setColHidden(int col, bool hidden);
    bool isColHidden(int col) const;
    void setRowHidden(int row, bool hidden);
    bool isRowHidden(int row) const;
    // Alignment of a column's cells (default: left and vertically centred; column 0 centred).
    void setColAlignment(int col, Qt::Alignment alignment);

    // Sizes: column widths in characters of the grid's font (the unit the screens' layouts give)
    // or pixels; one row height for all rows in points.
    void setColWidthChars(int col, double chars);
    void setColWidthPixels(int col, int pixels);
    int colWidthPixels(int col) const;
    void setRowHeightPoints(double points);
    // Width of the shown columns including column 0, plus frame; with the scroll bar when asked.
    int shownColumnsWidth(bool withVerticalScrollBar) const;

    // The active cell (row 1.., col 1..); 0 when none. Whole rows are selected by default.
    // Setting it scrolls it into view.
    int activeRow() const;
    int activeCol() const;
    void setActiveCell(int row, int col);
    void setRowSelect(bool wholeRows);

    // The view: first row shown at the top, and how many rows fit.
    int topRow() const;
    void setTopRow(int row);
    int visibleRows() const;

    // Redraw suspension for bulk changes; switching it on again repaints once.
    void setRedraw(bool on);
    bool redraw() const;

    // Read-only: the operator may select but not type into cells nor toggle check boxes.
    // Locked rows and column 0 are never editable.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // Reorders rows first..last (cells, colours, roles, check boxes; row captions stay) by the
    // text of keyCol. The sort is stable. The default comparison orders two texts of digits
    // only by their value, everything else by text.
    void sortRows(int firstRow, int lastRow, int keyCol, Qt::SortOrder order, const Compare &compare = {});

signals:
    // A click on a cell, a column caption (row 0) or a row caption (col 0).
    void cellClicked(int row, int col);
    // After the operator changed a cell's text by typing into it.
    void cellEdited(int row, int col);
    // After the operator toggled a check-box cell.
    void cellCheckToggled(int row, int col, bool checked);
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    // The mouse button went up over the grid (row and col 0 when not over a cell).
    void mouseReleased(int row, int col);
    void focusLost();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void applyEditTriggers();

    SpreadModel *m_model;
    bool m_readOnly = true;
    bool m_redraw = true;
};

} // namespace common_ui
