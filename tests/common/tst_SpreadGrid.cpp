/*
 * Drives the grid widget both through its own calls and as an operator would, with mouse and
 * keyboard, and checks texts, colours, signals, scrolling and sorting. The grid counts rows from 1
 * with the captions as row 0, while its Qt model counts data rows from 0 and keeps captions in the
 * horizontal header. Columns have the same number in both, since column 0 is a model column. Many
 * checks therefore read one cell twice, once by grid address and once by model index one row
 * lower. Each test starts with a new, visible grid of 50 rows and 4 columns.
 */
#include "common/SpreadGrid.h"
#include "support/TestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using common_ui::SpreadGrid;

namespace {

// Finds the middle of a data cell in viewport coordinates. The scroll has to come first, because
// the rectangle of a cell scrolled out of view lies outside the viewport and a click there would
// miss. Row must be at least 1: captions belong to the header and have no model index.
QPoint cellCentre(SpreadGrid &g, int row, int col)
{
    const QModelIndex i = g.model()->index(row - 1, col);
    g.scrollTo(i);
    return g.visualRect(i).center();
}

// The click goes to the viewport, which receives an item view's mouse events and whose coordinates
// cellCentre returns.
void clickCell(SpreadGrid &g, int row, int col) { QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, cellCentre(g, row, col)); }

} // namespace

// Qt Test runs init before and cleanup after every test slot, so no texts, roles or spies carry
// over from one test to the next.
class tst_SpreadGrid : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<SpreadGrid> grid;

private slots:
    void init()
    {
        grid = std::make_unique<SpreadGrid>();
        grid->setMaxCols(4);
        grid->setMaxRows(50);
        grid->resize(400, 300);
        grid->show();
        // Clicks, focus and scrolling need a window that is really on screen. If this check fails,
        // Qt Test skips the test function itself.
        QVERIFY(QTest::qWaitForWindowExposed(grid.get(), testsupport::waitBoundMs(5000)));
    }
    void cleanup() { grid.reset(); }

    // Rows and columns count from 1; row 0 holds the captions, column 0 the row numbers, (0,0) the corner.
    void addressing()
    {
        SpreadGrid &g = *grid;
        g.setText(0, 0, QStringLiteral("No."));
        g.setText(0, 2, QStringLiteral("名前"));
        g.setText(1, 1, QStringLiteral("a"));
        g.setText(50, 4, QStringLiteral("last"));
        // Row 51 and column 5 lie just outside the grid. Such writes are dropped, and reading
        // outside gives an empty string.
        g.setText(51, 1, QStringLiteral("out"));
        g.setText(1, 5, QStringLiteral("out"));
        QCOMPARE(g.text(0, 0), QStringLiteral("No."));
        QCOMPARE(g.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("No."));
        QCOMPARE(g.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("名前"));
        QCOMPARE(g.text(1, 1), QStringLiteral("a"));
        QCOMPARE(g.model()->index(0, 1).data().toString(), QStringLiteral("a"));
        QCOMPARE(g.text(50, 4), QStringLiteral("last"));
        QCOMPARE(g.text(51, 1), QString());
        // The list leaves out column 0, so its four entries are columns 1 to 4.
        QCOMPARE(g.rowTexts(50), (QStringList{QString(), QString(), QString(), QStringLiteral("last")}));
        // Column 0 draws the row number until a caption is set.
        QCOMPARE(g.model()->index(6, 0).data().toString(), QStringLiteral("7"));
        // The number is only drawn, never stored: the model shows 7 while the cell's text is still
        // empty.
        QCOMPARE(g.text(7, 0), QString());
        g.setText(7, 0, QStringLiteral("★"));
        QCOMPARE(g.model()->index(6, 0).data().toString(), QStringLiteral("★"));
        // Row 6 is checked because it has no caption of its own; row 7 would still show its star.
        g.setRowNumbersShown(false);
        QCOMPARE(g.model()->index(5, 0).data().toString(), QString());
        // Clearing empties the cells but keeps captions.
        g.clearTexts();
        QCOMPARE(g.text(1, 1), QString());
        QCOMPARE(g.text(0, 2), QStringLiteral("名前"));
        QCOMPARE(g.text(7, 0), QStringLiteral("★"));
        // A fixed row count.
        QCOMPARE(g.maxRows(), 50);
        // The caption row isn't part of the model's row count.
        QCOMPARE(g.model()->rowCount(), 50);
        QCOMPARE(g.maxCols(), 4);
    }

    // Text set by code is never rich text, and code changes raise no operator signal.
    void codeChangesAreSilent()
    {
        SpreadGrid &g = *grid;
        QSignalSpy edited(&g, &SpreadGrid::cellEdited);
        QSignalSpy toggled(&g, &SpreadGrid::cellCheckToggled);
        QSignalSpy clicked(&g, &SpreadGrid::cellClicked);
        // Editing is allowed here so that the silence below can't be put down to the read-only
        // state.
        g.setReadOnly(false);
        g.setText(2, 2, QStringLiteral("<b>x</b>"));
        g.setCellCheckBox(3, 1, true);
        g.setChecked(3, 1, true);
        g.setActiveCell(4, 2);
        g.sortRows(10, 20, 2, Qt::AscendingOrder);
        QCOMPARE(edited.size(), 0);
        QCOMPARE(toggled.size(), 0);
        QCOMPARE(clicked.size(), 0);
        QVERIFY(g.checked(3, 1));
        // Model index (2, 1) is grid cell (3, 1).
        QCOMPARE(g.model()->index(2, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    // The operator's paths: typing into a cell and toggling a check box, unless read-only or locked.
    void operatorChanges()
    {
        SpreadGrid &g = *grid;
        g.setCellCheckBox(2, 3, true);
        QSignalSpy edited(&g, &SpreadGrid::cellEdited);
        QSignalSpy toggled(&g, &SpreadGrid::cellCheckToggled);
        QVERIFY(g.isReadOnly()); // the default
        QVERIFY(!(g.model()->flags(g.model()->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!(g.model()->flags(g.model()->index(1, 3)) & Qt::ItemIsUserCheckable));

        g.setReadOnly(false);
        // Setting the check state through the model counts as an operator's change, unlike
        // setChecked, so it raises the signal. The signal carries the grid's address: model row 1
        // is reported as row 2.
        QVERIFY(g.model()->setData(g.model()->index(1, 3), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.at(0), (QVariantList{2, 3, true}));
        QVERIFY(g.checked(2, 3));

        g.setActiveCell(1, 1);
        g.setFocus();
        // F2 opens the cell's editor, which takes the focus; that is how the test gets hold of it.
        QTest::keyClick(&g, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("ab"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(g.text(1, 1), QStringLiteral("ab")); // the editor commits through a queued call
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0), (QVariantList{1, 1}));

        // The grid itself is still editable, so the role alone must block row 1.
        g.setRowRole(1, SpreadGrid::RowRole::Locked);
        QVERIFY(!(g.model()->flags(g.model()->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!(g.model()->flags(g.model()->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(g.rowRole(1), SpreadGrid::RowRole::Locked);
    }

    // Roles drive the colours; a cell's own colour wins over its row's role.
    void coloursFollowRoles()
    {
        SpreadGrid &g = *grid;
        const QColor base = g.palette().color(QPalette::Base);
        const QColor text = g.palette().color(QPalette::Text);
        QCOMPARE(g.shownBackColor(1, 1), base);
        QCOMPARE(g.shownForeColor(1, 1), text);
        g.setRowRole(2, SpreadGrid::RowRole::Locked);
        // A locked row takes the palette's disabled text colour without any role colours being
        // set.
        QCOMPARE(g.shownForeColor(2, 1), g.palette().color(QPalette::Disabled, QPalette::Text));
        // The text colour comes first, then the background.
        g.setRoleColours(SpreadGrid::RowRole::Choosable, Qt::blue, Qt::yellow);
        g.setRowRole(3, SpreadGrid::RowRole::Choosable);
        QCOMPARE(g.shownForeColor(3, 2), QColor(Qt::blue));
        QCOMPARE(g.shownBackColor(3, 2), QColor(Qt::yellow));
        g.setCellBackColor(3, 2, Qt::red);
        QCOMPARE(g.shownBackColor(3, 2), QColor(Qt::red));
        QCOMPARE(g.model()->index(2, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        // An invalid colour removes the cell's own one, and the role's yellow shows again.
        g.setCellBackColor(3, 2, QColor());
        QCOMPARE(g.shownBackColor(3, 2), QColor(Qt::yellow));
        g.setAllBackColor(Qt::gray);
        QCOMPARE(g.shownBackColor(50, 4), QColor(Qt::gray));
        // Here too an invalid colour means none, which brings back the palette's base.
        g.setAllBackColor(QColor());
        QCOMPARE(g.shownBackColor(50, 4), base);
        // The header column draws as a button.
        QCOMPARE(g.shownBackColor(1, 0), g.palette().color(QPalette::Button));
    }

    // Events carry the grid's own row and column: captions click as row 0.
    void events()
    {
        SpreadGrid &g = *grid;
        g.setText(5, 2, QStringLiteral("x"));
        QSignalSpy clicked(&g, &SpreadGrid::cellClicked);
        QSignalSpy released(&g, &SpreadGrid::mouseReleased);
        QSignalSpy keys(&g, &SpreadGrid::keyReleased);
        QSignalSpy lost(&g, &SpreadGrid::focusLost);

        clickCell(g, 5, 2);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0), (QVariantList{5, 2}));
        QCOMPARE(released.size(), 1);
        QCOMPARE(released.at(0), (QVariantList{5, 2}));
        QCOMPARE(g.activeRow(), 5);
        QCOMPARE(g.activeCol(), 2);

        auto *header = g.horizontalHeader();
        // Column 0 is a header section as well, so section 3 is grid column 3. The click lands 5
        // pixels inside its left edge, halfway down.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
        QCOMPARE(clicked.size(), 2);
        QCOMPARE(clicked.at(1), (QVariantList{0, 3}));

        g.setFocus();
        QTest::keyClick(&g, Qt::Key_Down);
        // Moving from 5 to 6 also shows that the caption click left the active row alone.
        QCOMPARE(g.activeRow(), 6);
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_Down));

        QLineEdit other;
        other.show();
        other.activateWindow();
        other.setFocus();
        // Focus moves between windows asynchronously, so the check is retried, and more than one
        // loss is accepted.
        QTRY_VERIFY(lost.size() >= 1);
    }

    // Active cell, scrolling and hidden rows and columns.
    void viewAndHidden()
    {
        SpreadGrid &g = *grid;
        g.setRowHeightPoints(13);
        // At 96 pixels to the inch, 13 points are 13 * 96 / 72 = 17.33 pixels, kept as 17.
        QCOMPARE(g.verticalHeader()->defaultSectionSize(), 17);
        g.setActiveCell(20, 3);
        QCOMPARE(g.activeRow(), 20);
        QCOMPARE(g.activeCol(), 3);
        g.setActiveCell(0, 1); // ignored
        QCOMPARE(g.activeRow(), 20);
        g.setTopRow(10);
        QCOMPARE(g.topRow(), 10);
        QVERIFY(g.visibleRows() >= 5);
        g.setTopRow(1);
        QCOMPARE(g.topRow(), 1);

        g.setColWidthPixels(2, 80);
        QCOMPARE(g.colWidthPixels(2), 80);
        // Taken while column 2 is shown at exactly 80 pixels, so hiding it must reduce the width
        // by just that much.
        const int wide = g.shownColumnsWidth(false);
        g.setColHidden(2, true);
        QVERIFY(g.isColHidden(2));
        QCOMPARE(g.shownColumnsWidth(false), wide - 80);
        QVERIFY(g.shownColumnsWidth(true) > g.shownColumnsWidth(false));
        g.setText(3, 1, QStringLiteral("kept"));
        g.setRowHidden(3, true);
        QVERIFY(g.isRowHidden(3));
        QCOMPARE(g.text(3, 1), QStringLiteral("kept"));
        g.setColWidthChars(1, 10);
        // Comparing with nine digits instead of ten leaves room for rounding and cell margins.
        QVERIFY(g.colWidthPixels(1) > g.fontMetrics().horizontalAdvance(QLatin1Char('0')) * 9);
    }

    // Redraw suspension stops painting until switched on again.
    void redrawSuspension()
    {
        SpreadGrid &g = *grid;
        g.setRedraw(false);
        QVERIFY(!g.redraw());
        QVERIFY(!g.updatesEnabled());
        // Suspension holds back painting only; the text is stored at once.
        g.setText(1, 1, QStringLiteral("a"));
        g.setRedraw(true);
        QVERIFY(g.updatesEnabled());
        QCOMPARE(g.text(1, 1), QStringLiteral("a"));
    }

    // Sorting moves whole rows within the range, stable, numbers by value; row captions and the
    // rows outside the range stay where they are.
    void sorting()
    {
        SpreadGrid &g = *grid;
        const QStringList keys{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("9")};
        for (int r = 1; r <= keys.size(); ++r) {
            g.setText(r, 1, keys.at(r - 1));
            // Column 2 records each row's starting place, which tells the two rows with key 9
            // apart after the sort.
            g.setText(r, 2, QString::number(r));
        }
        // Row 6 would come first if the sort reached past its range. Its column 2 stays empty,
        // hence the "0/" expected below.
        g.setText(6, 1, QStringLiteral("0"));
        g.setCellCheckBox(1, 3, true);
        g.setChecked(1, 3, true);
        g.setRowRole(1, SpreadGrid::RowRole::Locked);
        g.setText(2, 0, QStringLiteral("cap"));
        g.setActiveCell(2, 1);

        g.sortRows(1, 5, 1, Qt::AscendingOrder);
        QStringList order;
        for (int r = 1; r <= 6; ++r)
            order << g.text(r, 1) + QLatin1Char('/') + g.text(r, 2);
        // Stable: the two 9s keep their order; digits sort by value and before letters.
        QCOMPARE(order, (QStringList{"9/2", "9/5", "10/1", "a/4", "b/3", "0/"}));
        // The row of "10" took its check box and role along.
        QVERIFY(g.checked(3, 3));
        QCOMPARE(g.rowRole(3), SpreadGrid::RowRole::Locked);
        QCOMPARE(g.rowRole(1), SpreadGrid::RowRole::Normal);
        QCOMPARE(g.text(2, 0), QStringLiteral("cap"));
        // The active cell keeps its position and doesn't follow its row: the contents of row 2 are
        // now in row 1.
        QCOMPARE(g.activeRow(), 2);

        g.sortRows(1, 5, 1, Qt::DescendingOrder);
        order.clear();
        for (int r = 1; r <= 5; ++r)
            order << g.text(r, 1);
        QCOMPARE(order, (QStringList{"b", "a", "10", "9", "9"}));

        // The comparison passed in replaces the default one. With its operands swapped, an
        // ascending sort puts the largest text first, so 5 reaches row 1.
        g.sortRows(1, 5, 2, Qt::AscendingOrder, [](const QString &a, const QString &b) { return b.compare(a); });
        QCOMPARE(g.text(1, 2), QStringLiteral("5"));
    }
};

QTEST_MAIN(tst_SpreadGrid)
#include "tst_SpreadGrid.moc"
