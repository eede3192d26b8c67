/*
 * Shows a spreadsheet-like table in a QTableView, with cells numbered from 1, row 0 standing for
 * the column heads and column 0 for the row captions. SpreadGrid checks and translates those
 * numbers, writes straight into SpreadModel's rows and has the model signal the change, upon which
 * the view asks the model again for texts, colours and flags. The operator's edits take the other
 * way, from the view through setData, and only these raise cellEdited and cellCheckToggled. The
 * read-only state is held in both classes and has to change in both together.
 */
#include "common/SpreadGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <map>

namespace common_ui {

namespace {

// An invalid colour means the cell has none of its own, and the row's role or the palette decides.
// The check mark is kept apart from checkBox, so it can be set on a cell that does not show a box
// yet.
struct Cell {
    QString text;
    QColor fore;
    QColor back;
    bool checkBox = false;
    bool checked = false;
};

struct Row {
    QVector<Cell> cells; // index 0 unused: column 0 is the row caption
    QString caption;
    bool hasCaption = false;
    SpreadGrid::RowRole role = SpreadGrid::RowRole::Normal;
};

// Only the ASCII digits count, so an empty text, a sign or a decimal point sends the pair to the
// plain text comparison.
bool digitsOnly(const QString &s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

int defaultCompare(const QString &a, const QString &b)
{
    if (digitsOnly(a) && digitsOnly(b)) {
        // Leading zeros do not count; the longer number is the larger.
        QString x = a, y = b;
        // The last digit stays, so "000" becomes "0" and not an empty text.
        while (x.size() > 1 && x.startsWith(QLatin1Char('0')))
            x.remove(0, 1);
        while (y.size() > 1 && y.startsWith(QLatin1Char('0')))
            y.remove(0, 1);
        // With the zeros gone, length decides before the digits do: "007" against "12" becomes "7"
        // against "12", one digit against two, so it sorts first. Nothing is converted to a
        // number, so long digit strings cannot overflow.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        return x.compare(y);
    }
    return a.compare(b);
}

} // namespace

// The grid's contents. Rows and columns of the model are those of the grid: model row r is grid
// row r + 1, model column c is grid column c (0 the caption column).
class SpreadModel final : public QAbstractTableModel {
public:
    explicit SpreadModel(SpreadGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // A table's cells have no children, so a valid parent has no rows, and likewise no columns
    // below.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_cols + 1; }

    void setRowCount(int rows)
    {
        rows = std::max(0, rows);
        const int now = int(m_rows.size());
        if (rows > now) {
            // The range names the first and last new model row, both included: growing from 2 to 5
            // rows announces 2 to 4. Shrinking takes rows off the bottom, and the rows that remain
            // keep their contents.
            beginInsertRows({}, now, rows - 1);
            for (int i = now; i < rows; ++i)
                m_rows.push_back(newRow());
            endInsertRows();
        } else if (rows < now) {
            beginRemoveRows({}, rows, now - 1);
            m_rows.resize(rows);
            endRemoveRows();
        }
    }
    void setColCount(int cols)
    {
        cols = std::max(0, cols);
        if (cols == m_cols)
            return;
        // Column 0 is always there and is not counted in cols, so the announced range runs one
        // higher than for rows: growing from 3 to 5 announces columns 4 to 5.
        const bool growing = cols > m_cols;
        if (growing)
            beginInsertColumns({}, m_cols + 1, cols);
        else
            beginRemoveColumns({}, cols + 1, m_cols);
        // The count, heads, alignments and the cells of each row change together between the begin
        // and end calls. Other methods check a column against m_cols alone and then index these
        // lists, so a list left short would be read past its end.
        m_cols = cols;
        m_heads.resize(cols + 1);
        m_align.resize(cols + 1, Qt::AlignLeft | Qt::AlignVCenter);
        for (Row &r : m_rows)
            r.cells.resize(cols + 1);
        if (growing)
            endInsertColumns();
        else
            endRemoveColumns();
    }
    int cols() const { return m_cols; }

    // Column 0 passes but row 0 does not, so callers deal with the column heads before they ask.
    bool inRange(int row, int col) const { return row >= 1 && row <= int(m_rows.size()) && col >= 0 && col <= m_cols; }
    // No range check here: the caller must have made sure that r lies between 1 and the row count.
    Row &row(int r) { return m_rows[r - 1]; }
    const Row &row(int r) const { return m_rows[r - 1]; }
    // Null for the caption column as well as for a place outside the grid, which lets the setters
    // of SpreadGrid ignore both with a single test.
    Cell *cell(int r, int c) { return inRange(r, c) && c >= 1 ? &m_rows[r - 1].cells[c] : nullptr; }
    const Cell *cell(int r, int c) const { return inRange(r, c) && c >= 1 ? &m_rows[r - 1].cells[c] : nullptr; }

    QString head(int col) const { return col >= 0 && col <= m_cols ? m_heads[col] : QString(); }
    void setHead(int col, const QString &text)
    {
        if (col < 0 || col > m_cols)
            return;
        m_heads[col] = text;
        emit headerDataChanged(Qt::Horizontal, col, col);
    }
    void setAlignment(int col, Qt::Alignment a)
    {
        if (col < 0 || col > m_cols)
            return;
        m_align[col] = a;
        changedAll();
    }

    void changed(int r, int c)
    {
        const QModelIndex i = index(r - 1, c);
        emit dataChanged(i, i);
    }
    void changedAll()
    {
        // Without rows there is no valid index to name as a corner of the changed area.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_cols));
    }

    // A caption that was set wins even when it is empty; the automatic number appears only where
    // none was set and numbering is on.
    QString shownText(int r, int c) const
    {
        if (c == 0) {
            const Row &rw = row(r);
            if (rw.hasCaption)
                return rw.caption;
            return m_rowNumbers ? QString::number(r) : QString();
        }
        return row(r).cells[c].text;
    }
    // The cell's own colour comes first, then that of the row's role, then the palette. The
    // caption column skips the first two.
    QColor foreColour(int r, int c) const
    {
        if (c >= 1) {
            const Row &rw = row(r);
            if (rw.cells[c].fore.isValid())
                return rw.cells[c].fore;
            const auto it = m_roleFore.find(rw.role);
            if (it != m_roleFore.end() && it->second.isValid())
                return it->second;
        }
        // The Active group is named outright, so these colours do not change when the window loses
        // the focus.
        return m_grid->palette().color(QPalette::Active, c == 0 ? QPalette::ButtonText : QPalette::Text);
    }
    QColor backColour(int r, int c) const
    {
        if (c >= 1) {
            const Row &rw = row(r);
            if (rw.cells[c].back.isValid())
                return rw.cells[c].back;
            const auto it = m_roleBack.find(rw.role);
            if (it != m_roleBack.end() && it->second.isValid())
                return it->second;
        }
        return m_grid->palette().color(QPalette::Active, c == 0 ? QPalette::Button : QPalette::Base);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int r = index.row() + 1;
        const int c = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return shownText(r, c);
        case Qt::ForegroundRole:
            return foreColour(r, c);
        case Qt::BackgroundRole:
            return backColour(r, c);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_align[c]);
        case Qt::CheckStateRole:
            // An empty value, unlike Unchecked, tells the view to draw no box at all.
            if (c >= 1 && row(r).cells[c].checkBox)
                return row(r).cells[c].checked ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return head(section);
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return section + 1;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const int r = index.row() + 1;
        const int c = index.column();
        // Captions, a read-only grid and locked rows can still be selected but not changed. The
        // view consults these flags before it edits or toggles, and setData itself does not test
        // them again.
        if (c == 0 || m_readOnly || row(r).role == SpreadGrid::RowRole::Locked)
            return f;
        return f | (row(r).cells[c].checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
    }

    // Only the view's editor and check-box toggling come through here: the operator's path.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() == 0)
            return false;
        const int r = index.row() + 1;
        const int c = index.column();
        Cell &cl = row(r).cells[c];
        // A check-box cell takes only a check state and any other cell only text, matching what
        // flags() offers. The value is stored before the signals go out, so a slot that reads the
        // grid sees the new state.
        if (role == Qt::CheckStateRole && cl.checkBox) {
            cl.checked = value.toInt() == Qt::Checked;
            changed(r, c);
            emit m_grid->cellCheckToggled(r, c, cl.checked);
            return true;
        }
        if (role == Qt::EditRole && !cl.checkBox) {
            cl.text = value.toString();
            changed(r, c);
            emit m_grid->cellEdited(r, c);
            return true;
        }
        return false;
    }

    void sortRows(int first, int last, int keyCol, Qt::SortOrder order, const SpreadGrid::Compare &compare)
    {
        // Both ends are grid rows and included. They are clamped to the grid, and a range of fewer
        // than two rows or a key outside the text columns leaves everything as it is.
        first = std::max(1, first);
        last = std::min(int(m_rows.size()), last);
        if (first >= last || keyCol < 1 || keyCol > m_cols)
            return;
        const SpreadGrid::Compare cmp = compare ? compare : SpreadGrid::Compare(defaultCompare);
        emit layoutAboutToBeChanged();
        // Rows 2 to 5 become the iterators at offsets 1 and 5, the second being one past the last
        // row sorted.
        auto begin = m_rows.begin() + (first - 1);
        auto end = m_rows.begin() + last;
        // Row captions belong to the position, not to the moved row.
        QVector<std::pair<QString, bool>> captions;
        for (auto it = begin; it != end; ++it)
            captions.push_back({it->caption, it->hasCaption});
        // Rows with equal keys keep their order in both directions, since descending tests for v >
        // 0 instead of reversing an ascending result. Whole rows move, so colours, check marks and
        // roles go along with the texts.
        std::stable_sort(begin, end, [&](const Row &a, const Row &b) {
            const int v = cmp(a.cells[keyCol].text, b.cells[keyCol].text);
            return order == Qt::AscendingOrder ? v < 0 : v > 0;
        });
        int i = 0;
        for (auto it = begin; it != end; ++it, ++i) {
            it->caption = captions[i].first;
            it->hasCaption = captions[i].second;
        }
        emit layoutChanged();
    }

    // A row has to start with m_cols + 1 cells, because cells are indexed by column number without
    // a look at the list's size.
    Row newRow() const
    {
        Row r;
        r.cells.resize(m_cols + 1);
        return r;
    }

    QVector<Row> m_rows;
    // Heads and alignments start with the entry for column 0, which matches m_cols being 0.
    QVector<QString> m_heads{QString()};
    QVector<Qt::Alignment> m_align{Qt::AlignCenter};
    std::map<SpreadGrid::RowRole, QColor> m_roleFore;
    std::map<SpreadGrid::RowRole, QColor> m_roleBack;
    int m_cols = 0;
    // Read by flags(); SpreadGrid::setReadOnly keeps it equal to the grid's own flag.
    bool m_readOnly = true;
    bool m_rowNumbers = true;

private:
    // Supplies the palette and is the sender of the edit signals. It is also this model's parent
    // and so deletes it.
    SpreadGrid *m_grid;
};

SpreadGrid::SpreadGrid(QWidget *parent) : QTableView(parent), m_model(new SpreadModel(this))
{
    setModel(m_model);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    // The low minimum lets columns and rows be set narrower than the style's usual limit.
    horizontalHeader()->setMinimumSectionSize(4);
    verticalHeader()->setMinimumSectionSize(4);
    setSortingEnabled(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Taken from the palette once, here; a later palette change does not reach it, but
    // setRoleColours can replace it.
    m_model->m_roleFore[RowRole::Locked] = palette().color(QPalette::Disabled, QPalette::Text);
    applyEditTriggers();

    // A click on a column head is reported as row 0, the same number that text() and setText() use
    // for the heads.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) { emit cellClicked(0, logical); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { emit cellClicked(i.row() + 1, i.column()); });
}

SpreadGrid::~SpreadGrid() = default;

void SpreadGrid::setMaxRows(int rows) { m_model->setRowCount(rows); }
int SpreadGrid::maxRows() const { return m_model->rowCount(); }
void SpreadGrid::setMaxCols(int cols) { m_model->setColCount(cols); }
int SpreadGrid::maxCols() const { return m_model->cols(); }

QString SpreadGrid::text(int row, int col) const
{
    if (row == 0)
        return m_model->head(col);
    if (!m_model->inRange(row, col))
        return QString();
    // Returns only a caption that was set. The automatic row number on the screen reads as an
    // empty text here.
    if (col == 0)
        return m_model->row(row).hasCaption ? m_model->row(row).caption : QString();
    return m_model->cell(row, col)->text;
}

void SpreadGrid::setText(int row, int col, const QString &text)
{
    if (row == 0) {
        m_model->setHead(col, text);
        return;
    }
    if (!m_model->inRange(row, col))
        return;
    if (col == 0) {
        m_model->row(row).caption = text;
        // Even an empty caption counts as set, so from now on it replaces the row's automatic
        // number.
        m_model->row(row).hasCaption = true;
    } else {
        m_model->cell(row, col)->text = text;
    }
    m_model->changed(row, col);
}

// Column heads, row captions, colours and check marks stay.
void SpreadGrid::clearTexts()
{
    for (Row &r : m_model->m_rows)
        for (Cell &c : r.cells)
            c.text.clear();
    m_model->changedAll();
}

// Leaves out the caption column. Row 0 gives the heads, and a row outside the grid gives maxCols()
// empty texts, so the length does not depend on the row.
QStringList SpreadGrid::rowTexts(int row) const
{
    QStringList out;
    for (int c = 1; c <= maxCols(); ++c)
        out << text(row, c);
    return out;
}

void SpreadGrid::setRowNumbersShown(bool shown)
{
    m_model->m_rowNumbers = shown;
    m_model->changedAll();
}

// An invalid colour takes the cell's own colour away again, and the role or palette colour shows
// through.
void SpreadGrid::setCellForeColor(int row, int col, const QColor &colour)
{
    if (Cell *c = m_model->cell(row, col)) {
        c->fore = colour;
        m_model->changed(row, col);
    }
}

void SpreadGrid::setCellBackColor(int row, int col, const QColor &colour)
{
    if (Cell *c = m_model->cell(row, col)) {
        c->back = colour;
        m_model->changed(row, col);
    }
}

// The colour is written into the cells themselves, so it hides the role backgrounds, and rows
// added later do not have it. An invalid colour clears the cells' backgrounds.
void SpreadGrid::setAllBackColor(const QColor &colour)
{
    for (Row &r : m_model->m_rows)
        for (Cell &c : r.cells)
            c.back = colour;
    m_model->changedAll();
}

void SpreadGrid::setRowRole(int row, RowRole role)
{
    if (row < 1 || row > maxRows())
        return;
    m_model->row(row).role = role;
    // The role decides the colours and whether cells can be edited, so the whole row is announced
    // as changed.
    emit m_model->dataChanged(m_model->index(row - 1, 0), m_model->index(row - 1, maxCols()));
}

SpreadGrid::RowRole SpreadGrid::rowRole(int row) const
{
    return row >= 1 && row <= maxRows() ? m_model->row(row).role : RowRole::Normal;
}

// Both colours of the role are replaced; passing an invalid one lets the palette colour show for
// that part.
void SpreadGrid::setRoleColours(RowRole role, const QColor &fore, const QColor &back)
{
    m_model->m_roleFore[role] = fore;
    m_model->m_roleBack[role] = back;
    m_model->changedAll();
}

// The colour after cell, role and palette have been weighed, not just the cell's own; invalid
// outside the grid.
QColor SpreadGrid::shownForeColor(int row, int col) const
{
    return m_model->inRange(row, col) ? m_model->foreColour(row, col) : QColor();
}

QColor SpreadGrid::shownBackColor(int row, int col) const
{
    return m_model->inRange(row, col) ? m_model->backColour(row, col) : QColor();
}

void SpreadGrid::setCellCheckBox(int row, int col, bool isCheckBox)
{
    if (Cell *c = m_model->cell(row, col)) {
        // The mark and the text are left alone: a checked cell that loses its box reads as
        // unchecked in checked(), and is checked again once the box returns.
        c->checkBox = isCheckBox;
        m_model->changed(row, col);
    }
}

bool SpreadGrid::isCheckBox(int row, int col) const
{
    const Cell *c = m_model->cell(row, col);
    return c && c->checkBox;
}

bool SpreadGrid::checked(int row, int col) const
{
    const Cell *c = m_model->cell(row, col);
    return c && c->checkBox && c->checked;
}

// Does not raise cellCheckToggled, so a slot of that signal may call it without being called
// again.
void SpreadGrid::setChecked(int row, int col, bool on)
{
    if (Cell *c = m_model->cell(row, col)) {
        c->checked = on;
        m_model->changed(row, col);
    }
}

void SpreadGrid::setColHidden(int col, bool hidden)
{
    if (col >= 0 && col <= maxCols())
        setColumnHidden(col, hidden);
}

bool SpreadGrid::isColHidden(int col) const { return col >= 0 && col <= maxCols() && isColumnHidden(col); }

void SpreadGrid::setRowHidden(int row, bool hidden)
{
    // Grid row 3 is view row 2. The base class has to be named, as the plain name would call this
    // method again.
    if (row >= 1 && row <= maxRows())
        QTableView::setRowHidden(row - 1, hidden);
}

bool SpreadGrid::isRowHidden(int row) const { return row >= 1 && row <= maxRows() && QTableView::isRowHidden(row - 1); }

void SpreadGrid::setColAlignment(int col, Qt::Alignment alignment) { m_model->setAlignment(col, alignment); }

void SpreadGrid::setColWidthChars(int col, double chars)
{
    // One character is the width of a digit of the grid's font plus the cell's margins.
    const QFontMetricsF fm(font());
    // With digits 7 pixels wide, 10 characters give 10 * 7 + 6 = 76 pixels.
    setColWidthPixels(col, int(std::lround(chars * fm.horizontalAdvance(QLatin1Char('0')) + 6)));
}

void SpreadGrid::setColWidthPixels(int col, int pixels)
{
    if (col >= 0 && col <= maxCols())
        setColumnWidth(col, pixels);
}

int SpreadGrid::colWidthPixels(int col) const { return col >= 0 && col <= maxCols() ? columnWidth(col) : 0; }

void SpreadGrid::setRowHeightPoints(double points)
{
    // A point is 1/72 inch and the grid reckons with 96 pixels to the inch, so 12 points become 16
    // pixels.
    const int px = int(std::lround(points * 96.0 / 72.0));
    // The minimum is only ever lowered here: 2 points round to 3 pixels and bring a minimum of 4
    // down to 3, while taller rows leave it alone.
    verticalHeader()->setMinimumSectionSize(std::min(px, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(px);
}

// Adds up the frame on both sides and the columns not hidden, captions included. The scroll bar's
// width is added on request, whether or not the bar is showing.
int SpreadGrid::shownColumnsWidth(bool withVerticalScrollBar) const
{
    int w = 2 * frameWidth();
    for (int c = 0; c <= maxCols(); ++c)
        if (!isColumnHidden(c))
            w += columnWidth(c);
    if (withVerticalScrollBar)
        w += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return w;
}

int SpreadGrid::activeRow() const
{
    const QModelIndex i = currentIndex();
    // 0 means that no cell is current; it cannot be mistaken for a row, as those start at 1.
    return i.isValid() ? i.row() + 1 : 0;
}

int SpreadGrid::activeCol() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void SpreadGrid::setActiveCell(int row, int col)
{
    if (row < 1 || row > maxRows())
        return;
    // A bad row is ignored, but a bad column moves to the nearest text column. The inner max keeps
    // the upper bound from falling below 1, which std::clamp does not allow.
    col = std::clamp(col, 1, std::max(1, maxCols()));
    const QModelIndex i = m_model->index(row - 1, col);
    // When whole rows are selected, the Rows flag extends the selection from this one cell to its
    // row; either way the former selection goes.
    const auto flags = selectionBehavior() == SelectRows ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                         : QItemSelectionModel::ClearAndSelect;
    selectionModel()->setCurrentIndex(i, flags);
    scrollTo(i);
}

void SpreadGrid::setRowSelect(bool wholeRows) { setSelectionBehavior(wholeRows ? SelectRows : SelectItems); }

int SpreadGrid::topRow() const
{
    // rowAt gives -1 when no row lies at the top edge, as in an empty grid, and that is reported
    // as row 1.
    const int r = rowAt(0);
    return r < 0 ? 1 : r + 1;
}

void SpreadGrid::setTopRow(int row)
{
    row = std::clamp(row, 1, std::max(1, maxRows()));
    // The bar counts in rows and not in pixels because the constructor chose ScrollPerItem; row 6
    // is value 5.
    verticalScrollBar()->setValue(row - 1);
}

int SpreadGrid::visibleRows() const
{
    // Reckons with the default row height and counts full rows only: a view 100 pixels high with
    // rows of 18 holds 5. The result is at least 1, so callers can page by it.
    const int h = verticalHeader()->defaultSectionSize();
    return h > 0 ? std::max(1, viewport()->height() / h) : 1;
}

void SpreadGrid::setRedraw(bool on)
{
    // Calls are not counted: one call with true turns drawing on again after any number with
    // false, and repaints what changed meanwhile.
    m_redraw = on;
    setUpdatesEnabled(on);
    if (on)
        viewport()->update();
}

bool SpreadGrid::redraw() const { return m_redraw; }

void SpreadGrid::setReadOnly(bool readOnly)
{
    // Both copies are needed: the grid's picks the edit triggers, while the model's sets the cell
    // flags, which also govern check boxes.
    m_readOnly = readOnly;
    m_model->m_readOnly = readOnly;
    applyEditTriggers();
    m_model->changedAll();
}

bool SpreadGrid::isReadOnly() const { return m_readOnly; }

void SpreadGrid::applyEditTriggers()
{
    // These triggers only open the text editor; toggling a check box depends on the model's flags
    // alone.
    setEditTriggers(m_readOnly ? NoEditTriggers : (DoubleClicked | EditKeyPressed | AnyKeyPressed));
}

void SpreadGrid::sortRows(int firstRow, int lastRow, int keyCol, Qt::SortOrder order, const Compare &compare)
{
    // Read before the rows move, then set again by number. Setting it also scrolls the cell into
    // view, and a current caption cell becomes column 1.
    const int active = activeRow();
    const int col = activeCol();
    m_model->sortRows(firstRow, lastRow, keyCol, order, compare);
    // The active cell stays at its place, not with the moved row.
    if (active > 0)
        setActiveCell(active, col);
}

void SpreadGrid::keyReleaseEvent(QKeyEvent *event)
{
    QTableView::keyReleaseEvent(event);
    // A key held down produces repeated releases; only the real one is passed on.
    if (!event->isAutoRepeat())
        emit keyReleased(event->key(), event->modifiers());
}

void SpreadGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first, so the view has finished its own handling of the click when the
    // signal goes out.
    QTableView::mouseReleaseEvent(event);
    const QModelIndex i = indexAt(event->position().toPoint());
    // Row 0 with column 0 means the release was over no cell; here it does not stand for a column
    // head.
    emit mouseReleased(i.isValid() ? i.row() + 1 : 0, i.isValid() ? i.column() : 0);
}

// Also raised when an editor opened in a cell takes the focus from the grid.
void SpreadGrid::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    emit focusLost();
}

} // namespace common_ui
