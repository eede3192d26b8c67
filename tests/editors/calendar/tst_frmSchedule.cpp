// The specific-day calendar, its list dialog and the holiday editor, driven offscreen inside the
// frame window.
#include "editors/FlowFixture.h"

#include "common/SpreadGrid.h"
#include "common/UcNumeric.h"
#include "editors/calendar/MonthGrid.h"
#include "editors/calendar/frmSchedule.h"
#include "editors/calendar/frmSyukujitu.h"
#include "editors/daypattern/TimeChart.h"
#include "editors/daypattern/frmPattern.h"
#include "platform/Clock.h"
#include "print/ui/mdlPrintDialog.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/ScreenRig.h"
#include "support/CloseDialogHelper.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using common_ui::SpreadGrid;

namespace {

// Drives the calendar inside a real frame window over its own working database, reached through
// data. In a month grid, columns 1 to 7 run from Sunday to Saturday and week w takes two rows:
// 2w-1 shows the day numbers and 2w the schedules. So 23 November 2026, a Monday in week 4, has
// its number at row 7, column 2 and its schedule at row 8.
struct Screens : testsupport::ScreenRig<FlowDb> {
    Screens()
    {
        // A fixed date makes the captions and the 2026-2030 range of the rules independent of the
        // day the tests run.
        platform::setClock([] { return QDateTime(QDate(2026, 11, 10), QTime(10, 0)); });
        registerPatternScreens();
        registerCalendarScreens();
        showFrame(940, 720);
    }
    ~Screens()
    {
        // The frame closes first, while the handlers and the clock that its screens may use are
        // still set. These are set through free functions and outlive the object, so they are
        // cleared here to keep them from reaching the next test.
        closeFrame();
        print::setPrintDialogHandler({});
        setCalendarPopupChooser({});
        shell::setScheduleSwitch({});
        platform::setClock({});
    }
    void open()
    {
        openForm(QStringLiteral("frmSchedule"));
    }
    frmSchedule *form() const { return screen<frmSchedule>(); }
    MonthGrid *grid(int i) const { return find<MonthGrid>(QStringLiteral("sstMonth%1").arg(i)); }
    QString caption(int i) const { return find<QGroupBox>(QStringLiteral("fraMonth%1").arg(i))->title(); }
    // Rows count from 1 here but from 0 in the model, hence row - 1. The column is passed on
    // unchanged.
    static QPoint cell(MonthGrid *g, int row, int col) { return g->visualRect(g->model()->index(row - 1, col)).center(); }
    // Presses on one cell of a month and lets go over another.
    static void drag(MonthGrid *g, int row1, int col1, int row2, int col2)
    {
        // Events go to the viewport, because visualRect() gives positions in viewport coordinates.
        QTest::mousePress(g->viewport(), Qt::LeftButton, {}, cell(g, row1, col1));
        QTest::mouseMove(g->viewport(), cell(g, row2, col2));
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, cell(g, row2, col2));
        settle();
    }
    static void rightClick(MonthGrid *g, int row, int col)
    {
        QTest::mousePress(g->viewport(), Qt::RightButton, {}, cell(g, row, col));
        QTest::mouseRelease(g->viewport(), Qt::RightButton, {}, cell(g, row, col));
        settle();
    }
    void chooseRow(int row)
    {
        // Emits the list's release signal itself instead of sending mouse events. Row 1 is 停止
        // (schedule 0), and the specific-day schedules follow from row 2, so row 3 gives 10 and
        // row 4 gives 11.
        auto *list = find<SpreadGrid>(QStringLiteral("sstDayPattern"));
        list->setActiveCell(row, 1);
        emit list->mouseReleased(row, 1);
    }
    QStringList entries()
    {
        // Gives each entry as "year/month/day:schedule" without padding, for example 2026/12/3:10.
        // The condition fldType = 1 leaves out the base-year row, which has type 0.
        QStringList out;
        for (const QVariantList &r : data.db().query(QStringLiteral("SELECT fldYear, fldMonth, fldDay, fldPattern FROM tblYear WHERE fldType = 1 "
                                                                    "ORDER BY fldYear, fldMonth, fldDay")))
            out << QStringLiteral("%1/%2/%3:%4").arg(r.at(0).toInt()).arg(r.at(1).toInt()).arg(r.at(2).toInt()).arg(r.at(3).toInt());
        return out;
    }
};

} // namespace

// Each test builds its own database and windows, so none relies on rows left by another.
class tst_frmSchedule : public QObject {
    Q_OBJECT
private slots:
    void showsFourMonthsAndJumps();
    void dragRegistersAndDeletesDays();
    void rulePreviewAppliesOnYes();
    void listDialogSortsAndDeletes();
    void printsSixMonthsPerLandscapePage();
    void holidayEditorRules();
    void kindButtonLeavesRegisterChosen();
};

// Checks the first display, the limits of the jump bar and the ways out of the calendar.
void tst_frmSchedule::showsFourMonthsAndJumps()
{
    Screens s;
    s.open();
    QVERIFY(s.form());
    for (const char *name : {"vscJump", "sstDayPattern", "picTimeChart", "lblWeek", "lblSyukujitu", "lblYear", "lblStandby", "lblAnsOnly", "optMode0",
                             "optMode1", "cmdEdit", "cmdYear", "cmdPrint", "cmdBack", "cmdMenuback", "cmdHelp"})
        QVERIFY2(s.find<QWidget>(QLatin1String(name)), name);
    QVERIFY(s.find<QRadioButton>(QStringLiteral("optMode1"))->isChecked());
    QCOMPARE(s.form()->currentPattern(), 9); // schedule A is chosen at load
    // Loading in November: November and December, then January and February of next year.
    QCOMPARE(s.caption(0), QStringLiteral("２０２６年　１１月"));
    QCOMPARE(s.caption(1), QStringLiteral("２０２６年　１２月"));
    QCOMPARE(s.caption(2), QStringLiteral("２０２７年　１月"));
    QCOMPARE(s.caption(3), QStringLiteral("２０２７年　２月"));
    // 23 November 2026 (Monday) is a holiday: red day number; Saturdays blue, Sundays red.
    MonthGrid *nov = s.grid(0);
    // November 2026 begins on a Sunday, so the 23rd falls in week 4, whose numbers are in row 7.
    QCOMPARE(nov->text(7, 2), QStringLiteral("23"));
    QCOMPARE(nov->shownForeColor(7, 2), QColor(255, 0, 0));
    QCOMPARE(nov->text(1, 7), QStringLiteral("7"));
    QCOMPARE(nov->shownForeColor(1, 7), QColor(0, 0, 255));
    QCOMPARE(nov->shownForeColor(3, 1), QColor(255, 0, 0));
    QCOMPARE(nov->shownBackColor(2, 1), QColor(192, 192, 255)); // weekday schedule colour under the 1st
    s.shot(QStringLiteral("calendar"));
    auto *jump = s.find<QScrollBar>(QStringLiteral("vscJump"));
    // The bar counts months from January 2026 as 1, so 13 is January 2027.
    jump->setValue(13);
    QCOMPARE(s.caption(0), QStringLiteral("２０２７年　１月"));
    // Position 57 is September 2030, the last start whose four months still end by December 2030.
    // Later positions show the same four months.
    for (int p : {57, 58, 59, 60}) {
        jump->setValue(p);
        QCOMPARE(s.caption(0), QStringLiteral("２０３０年　９月"));
        QCOMPARE(s.caption(3), QStringLiteral("２０３０年　１２月"));
    }
    // Emitting sliderMoved imitates a thumb still being dragged. The label names the month at the
    // thumb, 58 being October 2030, without the limit that applies to the grids.
    emit jump->sliderMoved(58);
    QCOMPARE(s.find<QLabel>(QStringLiteral("picJump"))->text(), QStringLiteral("2030/10"));
    // 編集 on 停止 only beeps; on a schedule it opens the editor there, and Back comes back here.
    s.chooseRow(1);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdEdit")), Qt::LeftButton);
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmSchedule"));
    s.chooseRow(4);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdEdit")), Qt::LeftButton);
    s.settle();
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmPattern"));
    // Row 4 of the list is schedule 11, so the editor must open on that number.
    QCOMPARE(qobject_cast<frmPattern *>(s.frame->currentScreen())->patternNo(), 11);
    QTest::mouseClick(s.frame->currentScreen()->findChild<QPushButton *>(QStringLiteral("cmdBack")), Qt::LeftButton);
    s.settle();
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmSchedule"));
    // Both the month position and the chosen schedule must survive the trip to the editor.
    QCOMPARE(s.caption(0), QStringLiteral("２０３０年　９月"));
    QCOMPARE(s.form()->currentPattern(), 11);
    // 戻る shows the holiday schedule; the edit-menu button returns to the edit menu.
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdBack")), Qt::LeftButton);
    s.settle();
    QCOMPARE(qobject_cast<frmPattern *>(s.frame->currentScreen())->patternNo(), 8);
    // Back has left the calendar, so it is opened again to try the other way out.
    s.open();
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdMenuback")), Qt::LeftButton);
    s.settle();
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmEditMenu"));
    QVERIFY(s.frame->optSelectPattern(0)->isChecked());
    QVERIFY(s.boxes.asked().isEmpty());
}

// Follows one set of entries through storing, deleting and a cancelled drag; later expectations
// build on the rows left by earlier steps.
void tst_frmSchedule::dragRegistersAndDeletesDays()
{
    Screens s;
    // This one step gives schedule 10 content. Schedule 11 gets none, which is what brings up the
    // question further down.
    s.data.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (10, 8, 0, 1)"));
    s.open();
    s.chooseRow(3); // schedule B, which has steps: no question
    QCOMPARE(s.form()->currentPattern(), 10);
    // December 2026 begins on a Tuesday. From the 3rd (week 1, Thursday) to the 12th (week 2,
    // Saturday): the rectangle holds 3-5 and 10-12.
    MonthGrid *dec = s.grid(1);
    // Rows 1 and 3 are the number rows of weeks 1 and 2, and columns 5 to 7 are Thursday to
    // Saturday. The drag selects a rectangle, not a run of dates, so the 6th to the 9th stay free.
    Screens::drag(dec, 1, 5, 3, 7);
    QCOMPARE(s.entries(), (QStringList{QStringLiteral("2026/12/3:10"), QStringLiteral("2026/12/4:10"), QStringLiteral("2026/12/5:10"),
                                      QStringLiteral("2026/12/10:10"), QStringLiteral("2026/12/11:10"), QStringLiteral("2026/12/12:10")}));
    QVERIFY(gfDataChanged);
    // Row 2 is the schedule row of week 1, so column 5 belongs to the 3rd.
    QCOMPARE(dec->text(2, 5), QStringLiteral("B"));
    QCOMPARE(dec->shownBackColor(4, 7), QColor(192, 255, 192));
    QCOMPARE(dec->text(2, 3), QStringLiteral("停止")); // no weekday schedule has steps
    QVERIFY(s.boxes.asked().isEmpty());
    s.shot(QStringLiteral("registered"));
    // Schedule C has no steps: the offer to edit it; No stays here.
    s.chooseRow(4);
    s.boxes.answer(7);
    // Row 5, column 1 is the Sunday of week 3, the 13th. Pressing and releasing on one cell
    // registers a single day.
    Screens::drag(dec, 5, 1, 5, 1);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("特定日スケジュール Ｃは内容が登録されていません。今すぐ登録しますか？")});
    // The entry is stored although the answer was No: the question is only about editing the
    // schedule's content.
    QCOMPARE(s.entries().last(), QStringLiteral("2026/12/13:11"));
    // 停止 never asks.
    s.boxes.clear();
    s.chooseRow(1);
    Screens::drag(dec, 5, 2, 5, 2);
    // 停止 is stored as an entry with schedule 0, which is not the same as having no entry.
    QCOMPARE(s.entries().last(), QStringLiteral("2026/12/14:0"));
    QVERIFY(s.boxes.asked().isEmpty());
    // Delete mode: dragging over the first week removes its entries only.
    gfDataChanged = false;
    QTest::mouseClick(s.find<QRadioButton>(QStringLiteral("optMode0")), Qt::LeftButton);
    // In delete mode the current schedule reads 255, a marker and not a schedule number.
    QCOMPARE(s.form()->currentPattern(), 255);
    // The drag covers the whole week, including the two cells before the 1st. Only the 3rd, 4th
    // and 5th hold entries, so five of the eight rows remain.
    Screens::drag(dec, 1, 1, 1, 7);
    QCOMPARE(s.entries(), (QStringList{QStringLiteral("2026/12/10:10"), QStringLiteral("2026/12/11:10"), QStringLiteral("2026/12/12:10"),
                                      QStringLiteral("2026/12/13:11"), QStringLiteral("2026/12/14:0")}));
    QVERIFY(gfDataChanged);
    // Without its entry the day falls back to its weekday schedule, shown as 停止 because that has
    // no steps.
    QCOMPARE(dec->text(2, 5), QStringLiteral("停止"));
    QVERIFY(s.find<QRadioButton>(QStringLiteral("optMode0"))->isChecked());
    // A key pressed during a drag cancels it.
    QTest::mouseClick(s.find<QRadioButton>(QStringLiteral("optMode1")), Qt::LeftButton);
    // Row 9 is week 5, from the 27th on. Had the release still stored, the 27th to the 31st would
    // be added and the count below would not be 5.
    QTest::mousePress(dec->viewport(), Qt::LeftButton, {}, Screens::cell(dec, 9, 1));
    QTest::keyClick(dec, Qt::Key_Escape);
    QTest::mouseRelease(dec->viewport(), Qt::LeftButton, {}, Screens::cell(dec, 9, 7));
    QCOMPARE(s.entries().size(), 5);
}

// Takes the right-click menu through registering, refusing, deleting and dismissing. The steps
// share one database, so the count of 60 set up by the first rule is the baseline for the second.
void tst_frmSchedule::rulePreviewAppliesOnYes()
{
    Screens s;
    // Schedule 9 is the one chosen at load, so giving it a step is enough and no list row has to
    // be picked.
    s.data.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (9, 8, 0, 1)"));
    s.open();
    QStringList captions;
    QString pick = QStringLiteral("mnuPopUpMenu1");
    bool allYearShown = true;
    // Stands in for showing the menu: it records the captions and returns the action named by
    // pick, or null for a dismissed menu. It holds pick by reference, so changing the string
    // changes what the next right-click chooses.
    setCalendarPopupChooser([&](QMenu &menu, const QPoint &) -> QAction * {
        captions.clear();
        for (int i = 0; i < 4; ++i)
            captions << menu.findChild<QAction *>(QStringLiteral("mnuPopUpMenu%1").arg(i))->text();
        allYearShown = menu.findChild<QAction *>(QStringLiteral("mnuPopUpAllYear"))->isVisible();
        return pick.isEmpty() ? nullptr : menu.findChild<QAction *>(pick);
    });
    // A right-click before the 1st shows no pop-up.
    MonthGrid *dec = s.grid(1);
    // Row 1, column 1 is a Sunday before Tuesday the 1st. Captions that stay empty prove that the
    // chooser was not called at all.
    Screens::rightClick(dec, 1, 1);
    QVERIFY(captions.isEmpty());
    // Tuesday 15 December 2026 (week 3): every month's third Tuesday, confirmed on the list.
    testsupport::CloseDialogHelper yes(QStringLiteral("cmdYes"), [&](QWidget *dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("特定日スケジュールの登録"));
        QCOMPARE(dlg->findChild<QLabel *>(QStringLiteral("lblSet"))->text(), QStringLiteral("毎月第３火曜日"));
        // Five years with one third Tuesday a month give 60 rows, the last of them in 2030.
        QCOMPARE(dlg->findChild<SpreadGrid *>(QStringLiteral("sstYear"))->text(60, 1), QStringLiteral("２０３０"));
        s.shot(QStringLiteral("rule_preview"), dlg);
    });
    // The helper above has to exist before this click, since its result is checked as soon as the
    // call returns.
    Screens::rightClick(dec, 5, 3);
    QVERIFY(yes.clicked());
    // The four entries offer the clicked date alone, its weekday of the month, its day of each
    // month and its date each year.
    QCOMPARE(captions, (QStringList{QStringLiteral("２０２６年１２月１５日"), QStringLiteral("毎月第３火曜日"), QStringLiteral("毎月１５日"),
                                    QStringLiteral("毎年１２月１５日")}));
    QVERIFY(!allYearShown);
    QCOMPARE(s.data.at(QStringLiteral("SELECT count(*) FROM tblYear WHERE fldType = 1 AND fldPattern = 9 AND fldComment = '毎月第３火曜日'")).toInt(), 60);
    QVERIFY(gfDataChanged);
    QCOMPARE(dec->text(6, 3), QStringLiteral("A"));
    // いいえ writes nothing.
    testsupport::CloseDialogHelper no(QStringLiteral("cmdNo"));
    pick = QStringLiteral("mnuPopUpMenu3");
    // Row 7, column 4 is Wednesday the 23rd. The yearly rule would add five dates, none of them a
    // third Tuesday, so an unchanged count of 60 proves that nothing was stored.
    Screens::rightClick(dec, 7, 4);
    QVERIFY(no.clicked());
    QCOMPARE(s.data.at(QStringLiteral("SELECT count(*) FROM tblYear WHERE fldType = 1")).toInt(), 60);
    // Delete mode: the pop-up offers every specific day; deleting them all marks the change.
    QTest::mouseClick(s.find<QRadioButton>(QStringLiteral("optMode0")), Qt::LeftButton);
    gfDataChanged = false;
    pick = QStringLiteral("mnuPopUpAllYear");
    // 6 answers Yes to the question before everything is deleted; 7 is No.
    s.boxes.answer(6);
    Screens::rightClick(dec, 5, 3);
    QVERIFY(allYearShown);
    QCOMPARE(s.data.at(QStringLiteral("SELECT count(*) FROM tblYear WHERE fldType = 1")).toInt(), 0);
    // The base-year row is not a specific day and must outlive the deletion.
    QCOMPARE(s.data.at(QStringLiteral("SELECT count(*) FROM tblYear WHERE fldType = 0")).toInt(), 1);
    QVERIFY(gfDataChanged);
    QCOMPARE(dec->text(6, 3), QStringLiteral("停止"));
    // Deleting by rule where no date holds an entry: message 117, no list.
    pick = QStringLiteral("mnuPopUpMenu2");
    // The rule is now the 15th of every month, and the table holds no specific days after the
    // deletion above.
    Screens::rightClick(dec, 5, 3);
    QCOMPARE(s.boxes.texts().last(), QStringLiteral("削除できる登録がありません。"));
    // A dismissed pop-up swallows the next left release; the one after it stores.
    QTest::mouseClick(s.find<QRadioButton>(QStringLiteral("optMode1")), Qt::LeftButton);
    pick.clear();
    Screens::rightClick(dec, 5, 3);
    // This press and release is the swallowed one, so nothing may be stored yet.
    Screens::drag(dec, 5, 3, 5, 3);
    QVERIFY(s.entries().isEmpty());
    Screens::drag(dec, 5, 3, 5, 3);
    QCOMPARE(s.entries(), QStringList{QStringLiteral("2026/12/15:9")});
}

// Opens the list first with no entries, then with some, and sorts and empties it.
void tst_frmSchedule::listDialogSortsAndDeletes()
{
    Screens s;
    s.open();
    auto *cmdYear = s.find<QPushButton>(QStringLiteral("cmdYear"));
    QTest::mouseClick(cmdYear, Qt::LeftButton);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("特定日の登録はありません。")});
    s.boxes.clear();
    // The rows fall on a Tuesday, a Sunday and a Monday, so sorting by weekday changes their
    // order. The 2019 row lies before the listed years.
    s.data.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern) VALUES (2026, 12, 1, 9), (2027, 1, 3, 10), (2028, 2, 7, 11), "
                               "(2019, 1, 1, 9)"));
    QStringList firstColumn;
    // The checks run while the dialog is open, and cmdBack then closes it.
    testsupport::CloseDialogHelper back(QStringLiteral("cmdBack"), [&](QWidget *dlg) {
        auto *grid = dlg->findChild<SpreadGrid *>(QStringLiteral("sstYear"));
        QCOMPARE(grid->text(3, 1), QStringLiteral("２０２８"));
        // Only three of the four rows are listed, because the one for 2019 is left out.
        QVERIFY(grid->text(4, 1).isEmpty());
        QCOMPARE(grid->text(1, 4), QStringLiteral("火"));
        // Row 0 is the header. The first click on a column sorts it upwards and the second
        // reverses it, so Tuesday comes first after both.
        emit grid->cellClicked(0, 4); // weekday ascending: Sunday first
        firstColumn << grid->text(1, 4);
        emit grid->cellClicked(0, 4); // then descending
        firstColumn << grid->text(1, 4);
        s.shot(QStringLiteral("list"), dlg);
        s.boxes.answer(6);
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("cmdDelete")), Qt::LeftButton);
        QVERIFY(grid->text(1, 1).isEmpty());
    });
    gfDataChanged = false;
    QTest::mouseClick(cmdYear, Qt::LeftButton);
    QVERIFY(back.clicked());
    QCOMPARE(firstColumn, (QStringList{QStringLiteral("日"), QStringLiteral("火")}));
    // The deletion takes all specific days, including the 2019 row that the list did not show.
    QCOMPARE(s.data.at(QStringLiteral("SELECT count(*) FROM tblYear WHERE fldType = 1")).toInt(), 0);
    QVERIFY(gfDataChanged);
}

// Prints two years to a PDF and examines it with the pdfinfo and pdftotext programs, which must be
// found on the path.
void tst_frmSchedule::printsSixMonthsPerLandscapePage()
{
    Screens s;
    s.data.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern) VALUES (2027, 5, 10, 9)"));
    s.open();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("calendar.pdf"));
    int from = 2026, to = 2027;
    // Replaces the print dialog: it sends the output to the PDF file and fills in the year range.
    // The years are held by reference, so the second print can use another range.
    print::setPrintDialogHandler([&](QPrinter &printer, const print::PrintDialogOptions &o, print::PrintDialogResult &r) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // On failure QCOMPARE executes a plain return, which would not compile in a lambda that
        // returns bool. The inner lambda gives it a void function to return from.
        [&] { QCOMPARE(o.orientation, int(print::ORIENT_LANDSCAPE)); }();
        r.rangeMode = 1;
        r.yearFrom = from;
        r.yearTo = to;
        return true;
    });
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join('|')));
    QFile::copy(pdf, testsupport::shotDir() + QStringLiteral("/calendar.pdf"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // Two years are 24 months, and six to a page make 4 pages.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\b"))), qPrintable(text));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(text);
    QVERIFY(size.hasMatch());
    QVERIFY2(size.captured(1).toDouble() > size.captured(2).toDouble(), "landscape");
    QProcess p;
    // Pages 1 and 2 hold 2026, so page 3 is the first half of 2027. The final "-" sends the text
    // to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"), pdf,
                                          QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    // Form KC turns full-width digits into plain ones, so the patterns below match either form.
    const QString page3 = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (int m = 1; m <= 6; ++m)
        QVERIFY2(page3.contains(QRegularExpression(QStringLiteral("2027年\\s+%1月").arg(m))), qPrintable(page3.left(600)));
    QVERIFY(!page3.contains(QRegularExpression(QStringLiteral("2027年\\s+7月"))));
    // A range from a later year to an earlier one prints nothing.
    from = 2028;
    QFile::remove(pdf);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("開始年は終了年以下にしてください。")});
}

// Drives the holiday dialog directly over a database, without the frame. The steps run on the same
// rules, and row numbers later on depend on the earlier edits.
void tst_frmSchedule::holidayEditorRules()
{
    FlowDb data;
    testsupport::MsgBoxResponder boxes;
    gfDataChanged = false;
    // Declared after data, so the dialog is destroyed while its database is still open.
    frmSyukujitu dlg(data.db(), nullptr);
    dlg.show();
    auto *grid = dlg.findChild<SpreadGrid *>(QStringLiteral("sstSyukujitu"));
    auto *name = dlg.findChild<QLineEdit *>(QStringLiteral("txtComment"));
    auto *month = dlg.findChild<UcNumeric *>(QStringLiteral("unmMonth"));
    auto *day = dlg.findChild<UcNumeric *>(QStringLiteral("unmDay"));
    auto *set = dlg.findChild<QPushButton *>(QStringLiteral("cmdSet"));
    QVERIFY(grid && name && month && day && set);
    // isVisible() is false for any child until its window is shown, so the check means something
    // only after show().
    QVERIFY(!dlg.findChild<QPushButton *>(QStringLiteral("cmdSaveMaster"))->isVisible());
    QCOMPARE(grid->text(1, 1), QStringLiteral("　１月 　　　１日"));
    QCOMPARE(grid->text(2, 1), QStringLiteral("　１月 第２月曜日"));
    QCOMPARE(name->text(), QStringLiteral("元日"));
    dlg.grab().save(testsupport::shotDir() + QStringLiteral("/holidays.png"));
    // Moving New Year's Day onto 11 February, another rule's date: message 105, nothing written.
    month->setValue(2);
    // The day must be set after the month, because a change of month puts it back to 1.
    day->setValue(11);
    QTest::mouseClick(set, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("同じ日付の登録があります。")});
    QCOMPARE(data.at(QStringLiteral("SELECT count(*) FROM tblSyukujitu WHERE fldMonth = 1 AND fldDay = 1")).toInt(), 1);
    QVERIFY(!gfDataChanged);
    // Changing the month resets the day to 1 and allows the days of that month.
    QCOMPARE(day->Value(), 11);
    month->setValue(2);
    month->setValue(4);
    QCOMPARE(day->Value(), 1);
    QCOMPARE(day->Max(), 30);
    // The 海の日 row deleted, then entered again as July, 第３ 月曜日 on the empty row.
    dlg.setCurrentRow(10);
    QCOMPARE(name->text(), QStringLiteral("海の日"));
    boxes.clear();
    boxes.answer(6);
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("cmdDelete")), Qt::LeftButton);
    // The deleted rule leaves its row empty in place, and the list does not close up.
    QVERIFY(grid->text(10, 1).isEmpty());
    QVERIFY(gfDataChanged);
    name->setText(QStringLiteral("海の日"));
    month->setValue(7);
    dlg.findChild<QRadioButton *>(QStringLiteral("optSyukujitu1"))->click();
    // Choosing the weekday kind shuts off the day field; the two combo boxes give the day instead.
    QVERIFY(!day->isEnabled());
    // Both lists count from 0, so index 2 is 第３ and index 1 is Monday, after Sunday. The pair is
    // stored as day code 62.
    dlg.findChild<QComboBox *>(QStringLiteral("cboWeekNo"))->setCurrentIndex(2);
    dlg.findChild<QComboBox *>(QStringLiteral("cboWeek"))->setCurrentIndex(1);
    QTest::mouseClick(set, Qt::LeftButton);
    QCOMPARE(data.db().query(QStringLiteral("SELECT fldMonth, fldDay, fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldName = '海の日'")),
             (QVector<QVariantList>{{7, 62, 255, 255}}));
    QCOMPARE(grid->text(10, 1), QStringLiteral("　７月 第３月曜日"));
    // After a rule is stored the selection moves on one row, here from 10 to 11.
    QCOMPARE(dlg.currentRow(), 11);
    // The equinox rule keeps its month and code when renamed.
    dlg.setCurrentRow(12);
    QVERIFY(!month->isEnabled());
    name->setText(QStringLiteral("秋分"));
    // Storing over an existing rule asks first, so a Yes is queued before the click.
    boxes.answer(6);
    QTest::mouseClick(set, Qt::LeftButton);
    QCOMPARE(data.at(QStringLiteral("SELECT fldName FROM tblSyukujitu WHERE fldMonth = 9 AND fldDay = 35")).toString(), QStringLiteral("秋分"));
    // Eight more rules fill the 25 rows; no 26th can be entered.
    for (int d = 1; d <= 8; ++d) {
        // The 17 rules fill rows 1 to 17, so d = 1 to 8 uses the empty rows 18 to 25.
        dlg.setCurrentRow(17 + d);
        name->setText(QStringLiteral("休み%1").arg(d));
        month->setValue(12);
        // Selects the fixed-date kind, so that the day set next is the one that counts. As above,
        // the day comes after the month.
        dlg.findChild<QRadioButton *>(QStringLiteral("optSyukujitu0"))->click();
        day->setValue(d);
        QTest::mouseClick(set, Qt::LeftButton);
    }
    // The settings row has day 0 and is not counted as a rule.
    QCOMPARE(data.at(QStringLiteral("SELECT count(*) FROM tblSyukujitu WHERE fldDay <> 0")).toInt(), 25);
    for (int r = 1; r <= 25; ++r)
        QVERIFY(!grid->text(r, 1).isEmpty());
    // Row 25 is the last, so storing there leaves the selection where it is.
    QCOMPARE(dlg.currentRow(), 25);
    // A 21-byte name is cut to 20 bytes.
    name->setText(QStringLiteral("あいうえおかきくけこa"));
    // QLineEdit emits textEdited only for typing, not for setText(), so the signal is sent by
    // hand. Ten kana at two bytes each make 20 bytes, and the "a" is the 21st.
    emit name->textEdited(name->text());
    QCOMPARE(name->text(), QStringLiteral("あいうえおかきくけこ"));
    // Reading the default list restores the template's 17 rules.
    boxes.answer(6);
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("cmdReadMaster")), Qt::LeftButton);
    QCOMPARE(data.at(QStringLiteral("SELECT count(*) FROM tblSyukujitu WHERE fldDay <> 0")).toInt(), 17);
    QVERIFY(grid->text(18, 1).isEmpty());
}

// The frame's specific-day button switches with the frame disabled; afterwards the calendar's
// 登録 choice has the focus, as when the calendar is reached by Next.
void tst_frmSchedule::kindButtonLeavesRegisterChosen()
{
    Screens s;
    s.frame->activateWindow();
    // Qt reports a focus widget only while one of the program's windows is active, so the test
    // waits for that first.
    QVERIFY(QTest::qWaitForWindowActive(s.frame.get(), testsupport::waitBoundMs(5000)));
    s.openForm(QStringLiteral("frmPattern"), screens::ScreenArgs{.patternNo = 1});
    s.frame->picSelectPattern()->show();
    testsupport::click(s.frame->optSelectPattern(2));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmSchedule"));
    // The focus may arrive only after more events have run, so the comparison is retried until it
    // holds or times out.
    QTRY_COMPARE(QApplication::focusWidget(), s.find<QWidget>(QStringLiteral("optMode1")));
    QVERIFY(s.find<QPushButton>(QStringLiteral("cmdMenuback"))->isEnabled());
}

// Supplies main() with a QApplication. The class with Q_OBJECT is defined in this source file, so
// its moc output must be included after it.
QTEST_MAIN(tst_frmSchedule)
#include "tst_frmSchedule.moc"
