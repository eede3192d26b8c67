// The device settings screen, driven offscreen inside the frame window.
#include "editors/FlowFixture.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "editors/setting/frmSetting.h"
#include "print/ui/mdlPrintDialog.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/BoxStyles.h"
#include "support/PasteLimit.h"
#include "support/ScreenRig.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using common_ui::SpreadGrid;

namespace {

// Opens the settings screen in a frame over its own working database and offers short ways to
// reach its parts. A test builds one, prepares rows through data, selects a grid row so that the
// matching editor appears, works that editor, and then compares the database, the grid text and
// gfDataChanged. Rows written after construction are not on the screen until a selection or a tab
// change reads them again.
struct Screen : testsupport::ScreenRig<FlowDb> {
    explicit Screen(bool serviceMode = false)
    {
        // Has to be set before the form opens, because the number of rows the grids show depends
        // on it. The screen also has to be registered before openForm can find it by name.
        gfServiceMode = serviceMode;
        setting::registerSettingScreen();
        showFrame(1000, 900, true);
        openForm(QStringLiteral("frmSetting"));
    }
    ~Screen()
    {
        // The frame goes first, while the mode it was opened with still holds. The flag is global,
        // so it is put back for the next test.
        closeFrame();
        gfServiceMode = false;
    }
    setting::frmSetting *form() const { return screen<setting::frmSetting>(); }
    SpreadGrid *grid(const char *name) const { return find<SpreadGrid>(QLatin1String(name)); }
    QTabWidget *tabs() const { return find<QTabWidget>(QStringLiteral("tabSetting")); }
    // Selects a row as the operator does with the arrow keys.
    void selectRow(const char *gridName, int row, int col)
    {
        // Sends the release alone after placing the cell. A press of the Down key would move the
        // active cell on, and the row given would not be the one selected.
        SpreadGrid *g = grid(gridName);
        g->setActiveCell(row, col);
        QTest::keyRelease(g, Qt::Key_Down);
    }
    // Reads the first row found for the item. For an item with one row per line this is just one
    // of the lines, so the line tests name the line in their own queries.
    int value(int code) { return data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ?"), {code}).toInt(); }
};

// Grid rows count from 1; row 0 is the heading. Hidden rows keep their numbers, so hiding changes
// this count but not maxRows().
int shownRows(SpreadGrid *g)
{
    int n = 0;
    for (int r = 1; r <= g->maxRows(); ++r)
        n += g->isRowHidden(r) ? 0 : 1;
    return n;
}

// Clicks a cell as the operator does.
void clickCell(SpreadGrid *g, int row, int col)
{
    // The grid counts its rows from 1 and the model from 0, while the column number is the same in
    // both. The cell is scrolled into view first, because the position of a cell outside the
    // viewport would send the click to nothing.
    const QModelIndex i = g->model()->index(row - 1, col);
    g->scrollTo(i);
    const QPoint at = g->visualRect(i).center();
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
}

// Any colour other than pure black counts as grey, so the exact shade is free to change.
bool isGrey(SpreadGrid *g, int row, int col) { return g->shownForeColor(row, col) != QColor(Qt::black); }

void clickOption(QRadioButton *b)
{
    // QVERIFY leaves this helper when the button is missing, hidden or disabled, so b is not used
    // after a failed check. The click lands near the left edge, over the indicator, and does not
    // depend on the length of the text.
    QVERIFY(b && b->isVisible() && b->isEnabled());
    b->setFocus();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot whose name ends in _data
// fills the table for the slot of the same name. A new test has to be declared in this list or it
// is not run.
class tst_frmSetting : public QObject {
    Q_OBJECT
private slots:
    void editMenuOpensTheScreen();
    void serviceRowsAndGridSizes();
    void tallyRowsSelectWithoutMarkingChanged();
    void tallySummaryRows();
    void tenKeyOnStandbyCallTime();
    void tenKeyClearAndBelowMinimum();
    void unitRowsOfTheTallyWriters();
    void leavingChecks();
    void printout();
    void unitRowsSelectWithoutWriting();
    void manualListTakesItsRowOnFocusLoss();
    void manualListClosesOnItsOwnOpener_data();
    void manualListClosesOnItsOwnOpener();
    void connectionTypeAndVoiceWarp();
    void openCodeIsMasked();
    void standbyDialInAndNoAnswerNumber();
    void lineRowsSelectWithoutWriting();
    void lineRulesAndRepresentativeLine();
    void linesInUseCopyAndFactoryValues();
    void lineCopyKeepsNoAsTheDefault();
    void lineNumericEntry();
    void newUserRegistersAfterInitialSettings();
    void frameShowsTheWholeScreen();
    void lineTabExplainsEveryItem();
    void everyLimitedBoxRefusesAnOverlongPaste_data();
    void everyLimitedBoxRefusesAnOverlongPaste();
};

// The edit menu's device-settings button reaches this screen, not a stand-in, with its tabs, their
// items and controls; help changes nothing.
void tst_frmSetting::editMenuOpensTheScreen()
{
    Screen s;
    s.frame->changeForm(QStringLiteral("frmEditMenu"), nullptr);
    // Objects given to deleteLater go when their deferred delete is handled. No event loop runs
    // between these steps, so it is done by hand; otherwise the lookups below could still find
    // widgets of the screen just left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *button = s.find<QToolButton>(QStringLiteral("cmdSetting"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(s.form());
    // A property that nobody set reads as an invalid variant and so as false.
    QVERIFY(!s.form()->property("standIn").toBool());
    QVERIFY(s.grid("sstAllSetting"));
    // What it shows on each tab.
    QVERIFY(s.form());
    QCOMPARE(s.form()->windowTitle(), QStringLiteral("本体初期設定"));
    QTabWidget *tabs = s.tabs();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("本体設定"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("個別回線設定"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("集計設定"));
    // The name is passed on as the failure message, so a missing grid is named in the report.
    for (const char *g : {"sstAllSetting", "sstLineSetting", "sstShukeiSetting"})
        QVERIFY2(s.grid(g), g);
    QCOMPARE(s.grid("sstAllSetting")->text(0, 3), QStringLiteral("設定内容"));
    QCOMPARE(s.grid("sstShukeiSetting")->text(0, 2), QStringLiteral("項目名"));
    for (int i = 0; i < 12; ++i)
        QVERIFY(s.find<QGroupBox>(QStringLiteral("frasetting_%1").arg(i)));
    for (int i = 0; i < 2; ++i)
        QVERIFY(s.find<QRadioButton>(QStringLiteral("OptSet2Way_%1").arg(i)));
    for (int i = 0; i < 3; ++i)
        QVERIFY(s.find<QRadioButton>(QStringLiteral("optSet3Way_%1").arg(i)));
    for (int i = 0; i < 9; ++i)
        QVERIFY(s.find<QRadioButton>(QStringLiteral("opt4Way_%1").arg(i)));
    for (int d = 0; d < 10; ++d)
        QVERIFY(s.find<QPushButton>(QStringLiteral("cmdTenKey2_%1").arg(d)));
    for (int i = 0; i < 4; ++i)
        QVERIFY(s.find<QRadioButton>(QStringLiteral("optLineBoard_%1").arg(i)));
    for (int i = 1; i <= 24; ++i)
        QVERIFY(s.find<QCheckBox>(QStringLiteral("chkUseLine_%1").arg(i)));
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdTenKey2Clear"))->text(), QStringLiteral("クリア"));
    QVERIFY(s.find<QLineEdit>(QStringLiteral("txtTenkey2")));
    QCOMPARE(s.find<QCheckBox>(QStringLiteral("chkDiaUnlimited"))->text(), QStringLiteral("無制限"));
    for (const char *c : {"cmb5Way", "cmb6Way", "cmb7Way", "cmb9Way", "cmbHook", "cmbModeSelect"})
        QVERIFY2(s.find<QComboBox>(QLatin1String(c)), c);
    for (const char *f : {"fraManual", "fraWaitDialin", "fraVoiceworp"})
        QVERIFY2(s.find<QGroupBox>(QLatin1String(f)), f);
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("fraCotion"))->title(), QStringLiteral("説明"));
    QVERIFY(s.find<QLabel>(QStringLiteral("lblCaption")));
    QVERIFY(!s.find<QLabel>(QStringLiteral("lblCaption2"))->isVisible());
    const struct {
        const char *name, *text, *tip;
    } buttons[] = {{"cmdBack", "戻る", "編集メニュー画面に戻ります。"},
                   {"cmdHelp", "ヘルプ", "ヘルプファイルを表示します。"},
                   {"cmdPrint", "印刷", "この画面で登録されている内容を印刷します。"}};
    for (const auto &b : buttons) {
        auto *p = s.find<QPushButton>(QLatin1String(b.name));
        QVERIFY2(p, b.name);
        QCOMPARE(p->text(), QString::fromUtf8(b.text));
        QCOMPARE(p->toolTip(), QString::fromUtf8(b.tip));
    }
    QAction *back = s.find<QAction>(QStringLiteral("menuBackkey"));
    QVERIFY(back);
    QCOMPARE(back->text(), QStringLiteral("編集メニュー画面へ戻る"));
    QCOMPARE(back->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F12));
    QCOMPARE(s.find<QAction>(QStringLiteral("menuHelp_Mokuzi"))->shortcut(), QKeySequence(Qt::Key_F1));
    // After loading the unit tab shows the manual-mode editor.
    QVERIFY(s.find<QGroupBox>(QStringLiteral("fraManual"))->isVisible());
    // Row 9 is the use of voice warp, which is off in the fresh working data.
    QCOMPARE(s.grid("sstAllSetting")->text(9, 3), QStringLiteral("使用しない"));
    s.shot("unit");
    s.tabs()->setCurrentIndex(1);
    QCOMPARE(s.grid("sstLineSetting")->text(1, 3), QStringLiteral("一般回線"));
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_0"))->title(), QStringLiteral("接続種別（L1,L2）"));
    s.shot("line");
    s.tabs()->setCurrentIndex(2);
    // Changing to the tab is enough to select its first row: the explanation is there without any
    // click in the grid.
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblCaption"))->text(), QStringLiteral("1時間ごとの集計を行うかどうかを設定します。"));
    s.shot("tally");
    // Row 7 brings up the ten-key and row 18 the three-way choice, which gives a picture of each
    // editor.
    s.selectRow("sstShukeiSetting", 7, 4);
    s.shot("tally_tenkey");
    s.selectRow("sstShukeiSetting", 18, 4);
    s.shot("tally_3way");
    // Help changes nothing.
    gfDataChanged = false;
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdHelp")), Qt::LeftButton);
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmSetting"));
    QVERIFY(!gfDataChanged);
}

void tst_frmSetting::serviceRowsAndGridSizes()
{
    {
        // The two screens live in separate blocks. The first has to be closed before the second
        // opens, since its destructor sets the global service mode back to false.
        Screen s;
        QCOMPARE(shownRows(s.grid("sstAllSetting")), 13);
        QCOMPARE(shownRows(s.grid("sstLineSetting")), 13);
        QCOMPARE(shownRows(s.grid("sstShukeiSetting")), 20);
        // Of the 21 tally rows just this one is hidden without service mode. The rows after it
        // keep their numbers, so row 6 is still the overwrite setting and the row rules need no
        // shift.
        QVERIFY(s.grid("sstShukeiSetting")->isRowHidden(5));
        QCOMPARE(s.grid("sstShukeiSetting")->text(6, 3), QStringLiteral("データの上書き"));
        // No scroll bar: every remaining row fits.
        QVERIFY(s.grid("sstAllSetting")->visibleRows() >= 13);
    }
    {
        Screen s(true);
        QCOMPARE(shownRows(s.grid("sstAllSetting")), 23);
        QCOMPARE(shownRows(s.grid("sstLineSetting")), 41);
        QCOMPARE(shownRows(s.grid("sstShukeiSetting")), 21);
        s.shot("unit_service");
        s.tabs()->setCurrentIndex(2);
        s.selectRow("sstShukeiSetting", 5, 4);
        QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_4"))->title(), QStringLiteral("集計開始時刻"));
    }
}

void tst_frmSetting::tallyRowsSelectWithoutMarkingChanged()
{
    Screen s;
    // Items 350 and 642 are stored as off, so their rows have to move the option buttons away from
    // what the row before them showed.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder IN (350, 642)"));
    s.tabs()->setCurrentIndex(2);
    gfDataChanged = false;
    for (int r = 1; r <= 21; ++r) {
        // Row 5 is hidden outside service mode and cannot be selected there.
        if (r == 5)
            continue;
        s.selectRow("sstShukeiSetting", r, 4);
        QVERIFY2(!gfDataChanged, qPrintable(QString::number(r)));
        QCOMPARE(s.form()->miTallyRow, r);
    }
    // Row 2 selected its stored "集計しない" although row 1 showed "集計する".
    s.selectRow("sstShukeiSetting", 2, 4);
    // Rows 1 and 2 share the same pair of option buttons. Marking the stored choice of the new row
    // moves the pair, and that must not be taken for a choice of the operator and written.
    QVERIFY(s.find<QRadioButton>(QStringLiteral("OptSet2Way_0"))->isChecked());
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_0"))->title(), QStringLiteral("日集計"));
    QCOMPARE(s.value(350), 0);
    QVERIFY(!gfDataChanged);
}

void tst_frmSetting::tallySummaryRows()
{
    Screen s;
    // The range is cleared first, so that each 1 found below comes from the click just made.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder BETWEEN 640 AND 648"));
    s.tabs()->setCurrentIndex(2);
    s.selectRow("sstShukeiSetting", 14, 4);
    gfDataChanged = false;
    // Row 14 stores item 642. Item 640 follows it: it turns 1 with the first detail that is on,
    // and goes back to 0 here because the other items of the range were cleared.
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    QCOMPARE(s.value(642), 1);
    QCOMPARE(s.value(640), 1);
    QVERIFY(gfDataChanged);
    QCOMPARE(s.grid("sstShukeiSetting")->text(14, 4), QStringLiteral("する"));
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_0")));
    QCOMPARE(s.value(640), 0);

    s.selectRow("sstShukeiSetting", 18, 4);
    QCOMPARE(s.find<QRadioButton>(QStringLiteral("optSet3Way_2"))->text(), QStringLiteral("する(詳細あり)"));
    // Item 647 takes the index of the choice, 2, while item 646 just tells that something is on
    // and so holds 1.
    clickOption(s.find<QRadioButton>(QStringLiteral("optSet3Way_2")));
    QCOMPARE(s.value(647), 2);
    QCOMPARE(s.value(646), 1);
    QCOMPARE(s.grid("sstShukeiSetting")->text(18, 4), QStringLiteral("する(詳細あり)"));
}

void tst_frmSetting::tenKeyOnStandbyCallTime()
{
    Screen s;
    // The calling time applies to a dial-in type whose second destination is called.
    s.data.connectType(2);
    // Two numbers and the call flag are needed together. Without the flag the second destination
    // is not called, and row 8 would be grey and closed.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '12', fldTEL2 = '34', fldCall1To2 = -1 WHERE fldOrder = 540"));
    s.selectRow("sstAllSetting", 8, 3);
    QVERIFY(s.find<QGroupBox>(QStringLiteral("frasetting_4"))->isVisible());
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdTenKey2Clear"))->text(), QStringLiteral("初期値"));
    QVERIFY(s.form()->keyPreview());
    gfDataChanged = false;
    // The keys go to the grid, not to the pad. They reach the ten-key because the form's key
    // preview is on, which the check before this has made sure of.
    QWidget *focus = s.grid("sstAllSetting");
    // The digits build up one entry. 2 is below the lowest calling time, so it is shown while the
    // stored 30 stays. 25 is in range and stored at once. 250 is above the limit, so 240 is stored
    // and shown in its place.
    QTest::keyClick(focus, Qt::Key_2);
    QCOMPARE(s.grid("sstAllSetting")->text(8, 3), QStringLiteral("2秒"));
    QCOMPARE(s.value(550), 30);
    QVERIFY(!gfDataChanged);
    QTest::keyClick(focus, Qt::Key_5);
    QCOMPARE(s.value(550), 25);
    QVERIFY(gfDataChanged);
    QTest::keyClick(focus, Qt::Key_0);
    QCOMPARE(s.value(550), 240);
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("txtTenkey2"))->text(), QStringLiteral("240"));
    QCOMPARE(s.grid("sstAllSetting")->text(8, 3), QStringLiteral("240秒"));
    s.shot("unit_tenkey");
}

void tst_frmSetting::tenKeyClearAndBelowMinimum()
{
    Screen s;
    s.tabs()->setCurrentIndex(2);
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 55 WHERE fldOrder = 400"));
    s.selectRow("sstShukeiSetting", 7, 4);
    QCOMPARE(s.grid("sstShukeiSetting")->text(7, 4), QStringLiteral("55秒"));
    // "0" is below the lowest 1: shown, not stored.
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdTenKey2_0")), Qt::LeftButton);
    QCOMPARE(s.value(400), 55);
    QCOMPARE(s.grid("sstShukeiSetting")->text(7, 4), QStringLiteral("0秒"));
    // A click on the pad switches the key preview off. Selecting the row again switches it on,
    // drops the entry that was not stored and shows the stored 55.
    QVERIFY(!s.form()->keyPreview());
    s.selectRow("sstShukeiSetting", 7, 4);
    QCOMPARE(s.grid("sstShukeiSetting")->text(7, 4), QStringLiteral("55秒"));
    // Backspace with the key preview on writes the 初期値.
    gfDataChanged = false;
    // The initial value goes to the database in one step, without any digits being keyed, and is
    // marked as a change.
    QTest::keyClick(s.grid("sstShukeiSetting"), Qt::Key_Backspace);
    QCOMPARE(s.value(400), 10);
    QVERIFY(gfDataChanged);
    QCOMPARE(s.grid("sstShukeiSetting")->text(7, 4), QStringLiteral("10秒"));
}

void tst_frmSetting::unitRowsOfTheTallyWriters()
{
    Screen s(true);
    // Rows 15 to 17 are unit rows whose items are stored by the same writers as the tally tab, so
    // this checks that they act on the unit grid. The rows are hidden outside service mode.
    s.selectRow("sstAllSetting", 15, 3);
    QVERIFY(s.find<QLabel>(QStringLiteral("lblCaption2"))->isVisible());
    clickOption(s.find<QRadioButton>(QStringLiteral("optSet3Way_2")));
    QCOMPARE(s.value(450), 2);
    QCOMPARE(s.grid("sstAllSetting")->text(15, 3), QStringLiteral("電波時計"));
    s.selectRow("sstAllSetting", 16, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("opt4Way_3")));
    QCOMPARE(s.value(460), 3);
    QCOMPARE(s.grid("sstAllSetting")->text(16, 3), QStringLiteral("全動作"));
    s.selectRow("sstAllSetting", 17, 3);
    // Unlike the call interval in the test above, this item allows 0, so the first digit is
    // already a valid value.
    QTest::keyClick(s.grid("sstAllSetting"), Qt::Key_0);
    QCOMPARE(s.value(580), 0); // 0 is the minimum: stored at once
    QCOMPARE(s.grid("sstAllSetting")->text(17, 3), QStringLiteral("0℃"));
}

void tst_frmSetting::leavingChecks()
{
    Screen s;
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 50 WHERE fldOrder = 212 AND fldLineNo = 20"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdBack")), Qt::LeftButton);
    QCOMPARE(s.boxes.asked().size(), 1);
    QCOMPARE(s.boxes.asked().at(0).text,
             QStringLiteral("以下に誤った登録があります。\r\n\r\n　・　相手応答検出OFFディレイ時間が、相手応答検出音声検出時間より長い回線があります。\r\n"));
    QCOMPARE(s.boxes.asked().at(0).style, 48);
    // A failed check keeps the screen open. The button leaves the operator on the tab he was on,
    // in contrast to the menu entry below.
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmSetting"));
    QCOMPARE(s.tabs()->currentIndex(), 0);
    // From the menu the line tab opens.
    s.find<QAction>(QStringLiteral("menuBackkey"))->trigger();
    QCOMPARE(s.boxes.asked().size(), 2);
    QCOMPARE(s.tabs()->currentIndex(), 1);
    // No line in use: the line tab again, first line listed.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 560"));
    s.tabs()->setCurrentIndex(0);
    s.find<QAction>(QStringLiteral("menuBackkey"))->trigger();
    QCOMPARE(s.tabs()->currentIndex(), 1);
    QVERIFY(s.boxes.asked().last().text.contains(QStringLiteral("　・　使用回線が１つもありません。\r\n")));
    // Both faults are put right, one line in use and a short OFF delay on each line, so the same
    // button now leaves the screen.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldOrder = 560 AND fldLineNo = 1"));
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 20 WHERE fldOrder = 212"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdBack")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmEditMenu"));
}

void tst_frmSetting::printout()
{
    Screen s;
    // The file goes to the folder of the screen pictures, where it can be looked at after the run.
    const QString pdf = testsupport::shotDir() + QStringLiteral("/settings.pdf");
    print::PrintDialogOptions asked;
    // Stands in place of the print dialog: it sends the output to a PDF file and returns true, as
    // if the operator had accepted. The options the screen asked for are copied out so they can be
    // compared afterwards.
    print::setPrintDialogHandler([pdf, &asked](QPrinter &printer, const print::PrintDialogOptions &o, print::PrintDialogResult &) {
        asked = o;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    // Taken away before the first check. The handler refers to a local variable, and a failed
    // check leaves the function at once.
    print::setPrintDialogHandler({});
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join(QLatin1Char('|'))));
    QCOMPARE(asked.orientation, int(print::ORIENT_LANDSCAPE));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A rough test that pages were drawn; the words themselves are checked below.
    QVERIFY(f.size() > 1000);
    f.close();

    // The tally group row of each line in use prints the name the line grid shows (lines 1-6 of the
    // template are in use, all in group 1, whose name is not set).
    s.tabs()->setCurrentIndex(1);
    QCOMPARE(s.grid("sstLineSetting")->text(35, 3), QStringLiteral("グループ1"));
    QProcess text;
    // Needs the pdftotext program on the search path. The dash as the output name sends the text
    // to standard output, where it is read back.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    // The compatibility normal form turns wide and narrow variants of a character into one, so the
    // count does not depend on the width used in print.
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    QCOMPARE(printed.count(QStringLiteral("グループ1")), 6);
}

// Selecting any unit row, by mouse or keys, shows its one editor and writes nothing.
// Leaving an open pop-up list takes its selected row as Enter does; a row that cannot be taken
// (a dial-in destination) is not stored.
void tst_frmSetting::manualListTakesItsRowOnFocusLoss()
{
    Screen s;
    // Adds a destination to the list table. A line type of 1 is a voice warp destination, 0 a
    // dial-in one, which cannot be the target of this mode.
    const auto entry = [&s](int no, const char *name, const char *tel, int lineType) {
        s.data.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, 0)"),
                    {no, QString::fromUtf8(name), QLatin1String(tel), lineType});
    };
    entry(3, "本社", "0311112222", 1);
    entry(4, "内線", "1234", 0);
    entry(5, "支店", "0633334444", 1);
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 66 WHERE fldSetType = 8")); // 無条件転送, destination 3
    // The lists are filled when the unit tab is shown.
    QTabBar *bar = s.tabs()->tabBar();
    // Goes to the line tab and back, since the destinations were added after the screen had opened
    // and the lists would not contain them yet.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(s.tabs()->currentIndex(), 0);
    SpreadGrid *g = s.grid("sstAllSetting");
    clickCell(g, 1, 2);
    SpreadGrid *list = s.grid("sstTransOnly");
    auto *open = s.find<QPushButton>(QStringLiteral("cmdTransOnly"));
    QVERIFY(open->isVisible());
    const auto manualMode = [&s] { return s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 8")).toInt(); };

    gfDataChanged = false;
    QTest::mouseClick(open, Qt::LeftButton);
    // Showing the list and giving it the focus may need the event loop, so the check is repeated
    // until both are true or the time is up.
    QTRY_VERIFY(list->isVisible() && list->hasFocus());
    // The list opens on the stored destination: 66 less 63 is row 3.
    QCOMPARE(list->activeRow(), 3);
    QTest::keyClick(list, Qt::Key_Down); // 内線: a dial-in destination
    QCOMPARE(list->activeRow(), 4);
    // The click into the grid takes the focus away from the list, and this is what makes the list
    // hand over its row.
    clickCell(g, 1, 2);
    QCOMPARE(manualMode(), 66);
    QVERIFY(!gfDataChanged);

    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_VERIFY(list->isVisible() && list->hasFocus());
    // The refused row was not kept, so the list opens on row 3 again. Two steps down pass the
    // dial-in destination and reach row 5.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->activeRow(), 5);
    clickCell(g, 1, 2);
    // The stored mode is 63 plus the row of the list, so destination 5 gives 68.
    QCOMPARE(manualMode(), 63 + 5);
    QVERIFY(gfDataChanged);
    QVERIFY(!list->isVisible());
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblTransOnly"))->text(), QStringLiteral("支店"));
}

void tst_frmSetting::manualListClosesOnItsOwnOpener_data()
{
    QTest::addColumn<int>("code"); // stored manual mode
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("row"); // the list's row for the stored code
    // Each list has its own way from code to row: the pattern code 2 is row 2, the destination
    // code 66 is row 3 and the message code 193 is row 2.
    QTest::addRow("pattern") << 2 << "sstAnsTrans" << "cmdAnsTrans" << "lblAnsTrans" << 2;
    QTest::addRow("destination") << 66 << "sstTransOnly" << "cmdTransOnly" << "lblTransOnly" << 3;
    QTest::addRow("message") << 193 << "sstAnsOnly" << "cmdAnsOnly" << "lblAnsOnly" << 2;
}

// A second click on an open list's ▼ button, or a click on its label, closes the list and takes
// nothing: the stored mode and the data-changed flag stay as they were.
void tst_frmSetting::manualListClosesOnItsOwnOpener()
{
    QFETCH(int, code);
    QFETCH(QString, list);
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(int, row);
    Screen s;
    // Destination 4 is needed besides the stored 3, so that the Down key finds a row that could be
    // taken. Both are voice warp destinations, so a refusal cannot be the reason why nothing is
    // stored.
    for (int no : {3, 4})
        s.data.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, 1, 0)"),
                    {no, QStringLiteral("転送先%1").arg(no), QStringLiteral("031111000%1").arg(no)});
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 8"), {code});
    QTabBar *bar = s.tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    clickCell(s.grid("sstAllSetting"), 1, 2);
    SpreadGrid *g = s.grid(list.toLatin1().constData());
    auto *open = s.find<QPushButton>(button);
    auto *caption = s.find<QLabel>(label);
    QVERIFY(open->isVisible());
    // The caption is remembered because it must still show the old choice after the list has
    // closed on another row.
    const QString shown = caption->text();
    const auto manualMode = [&s] { return s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 8")).toInt(); };
    gfDataChanged = false;

    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_VERIFY(g->isVisible() && g->hasFocus());
    QCOMPARE(g->activeRow(), row);
    QTest::keyClick(g, Qt::Key_Down); // a row that could be taken
    QCOMPARE(g->activeRow(), row + 1);
    // This click also takes the focus from the list, which elsewhere means taking the row. On the
    // list's own opener it has to mean closing alone.
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(!g->isVisible());
    // Handles whatever the click left waiting. A list that closed and was then opened again by a
    // late event would be caught by the second check.
    QCoreApplication::processEvents();
    QVERIFY(!g->isVisible());
    QCOMPARE(manualMode(), code);
    QCOMPARE(caption->text(), shown);
    QVERIFY(!gfDataChanged);

    // The button still opens it, and the label closes it the same way.
    QTest::mouseClick(open, Qt::LeftButton);
    QTRY_VERIFY(g->isVisible() && g->hasFocus());
    QTest::keyClick(g, Qt::Key_Down);
    QTest::mouseClick(caption, Qt::LeftButton);
    QVERIFY(!g->isVisible());
    QCOMPARE(manualMode(), code);
    QVERIFY(!gfDataChanged);
    // The label works both ways, like the button: it closes an open list and opens a closed one.
    QTest::mouseClick(caption, Qt::LeftButton);
    QTRY_VERIFY(g->isVisible() && g->hasFocus());
    s.shot(QStringLiteral("manual_list_%1").arg(QLatin1String(QTest::currentDataTag())));
}

void tst_frmSetting::unitRowsSelectWithoutWriting()
{
    Screen s(true);
    // The editor expected for each row, with the row number as the index; element 0 is there so
    // that no row needs a shift. Rows 5 to 7 share the standby editor.
    const char *frames[] = {nullptr, "fraManual", "frasetting_2", "frasetting_2", "frasetting_2", "fraWaitDialin", "fraWaitDialin",
                            "fraWaitDialin", "frasetting_4", "frasetting_0", "frasetting_0", "fraVoiceworp", "frasetting_0",
                            "frasetting_0", "frasetting_6", "frasetting_1", "frasetting_2", "frasetting_4", "frasetting_4",
                            "frasetting_4", "frasetting_4", "frasetting_0", "frasetting_0", "frasetting_11"};
    // The digest stands for the content of the working database, so a write to any item would show
    // up, not just one to the row selected.
    const QString before = s.data.digest();
    gfDataChanged = false;
    SpreadGrid *g = s.grid("sstAllSetting");
    for (int row = 1; row <= 23; ++row) {
        // Odd rows are selected by mouse and even rows by keys, so both ways in are used within
        // one pass.
        if (row % 2)
            clickCell(g, row, 2);
        else
            s.selectRow("sstAllSetting", row, 3);
        auto *shown = s.find<QGroupBox>(QLatin1String(frames[row]));
        QVERIFY2(shown && shown->isVisible(), frames[row]);
        int visible = 0;
        // Counts the visible boxes that lie directly in the editor area. Boxes nested in an editor
        // are left out, so the count is 1 unless an editor was left open when the next one came
        // up.
        for (QGroupBox *b : s.form()->findChildren<QGroupBox *>())
            if (b->parentWidget() && b->parentWidget()->objectName() == QLatin1String("editorArea") && b->isVisible())
                ++visible;
        QCOMPARE(visible, 1);
        if (row == 2)
            s.shot("unit_row2");
        if (row == 6)
            s.shot("unit_standby");
        if (row == 23)
            s.shot("unit_hookcut");
    }
    QVERIFY(!gfDataChanged);
    QCOMPARE(s.data.digest(), before);
    // Row 12's editor carries its fixed explanation; row 23 marks 255/255 as after the answer, 1.2 s.
    clickCell(g, 12, 2);
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblCaption"))->text(),
             QStringLiteral("構内交換機などのフッキングを利用した転送を「使用する/使用しない」を設定します。"));
    // Selecting the row has to read the database again, since the values are changed behind the
    // screen's back.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 255 WHERE fldOrder IN (651, 652)"));
    clickCell(g, 23, 2);
    QVERIFY(s.find<QRadioButton>(QStringLiteral("optHooking_1"))->isChecked());
    QCOMPARE(s.find<QComboBox>(QStringLiteral("cmbHook"))->currentText(), QStringLiteral("1.2秒"));
    // Down from a standby row lands on the calling time.
    clickCell(g, 6, 2);
    // Rows 5 to 7 are edited together, so Down skips row 7 and goes to the first row with another
    // editor.
    QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(g->activeRow(), 8);
    QVERIFY(s.find<QGroupBox>(QStringLiteral("frasetting_4"))->isVisible());
    QVERIFY(!gfDataChanged);
}

void tst_frmSetting::connectionTypeAndVoiceWarp()
{
    Screen s;
    SpreadGrid *g = s.grid("sstAllSetting");
    // The fresh unit is of the general type with voice warp off, so the digit row for PB dial-in
    // and the voice warp rows do not apply.
    QVERIFY(isGrey(g, 3, 3));
    QVERIFY(isGrey(g, 10, 2));
    s.selectRow("sstAllSetting", 2, 3);
    gfDataChanged = false;
    clickOption(s.find<QRadioButton>(QStringLiteral("opt4Way_2")));
    // The choice belongs to the unit but is stored per line, so the check counts the lines that
    // hold it.
    QCOMPARE(s.data.at(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = 300 AND fldValue = 2")).toInt(), 24);
    QVERIFY(gfDataChanged);
    QCOMPARE(g->text(2, 3), QStringLiteral("PBダイヤルイン"));
    // With type 2 the PB digits in row 3 become usable, while the modem digits in row 4 and
    // hooking transfer in row 12 do not apply.
    QVERIFY(!isGrey(g, 3, 3));
    QVERIFY(isGrey(g, 4, 3));
    QVERIFY(isGrey(g, 12, 3));
    // Voice warp on: its detail rows apply.
    s.selectRow("sstAllSetting", 9, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 1")).toInt(), 1);
    QCOMPARE(g->text(9, 3), QStringLiteral("使用する"));
    QVERIFY(!isGrey(g, 10, 3));
    // Back to 一般: hooking transfer can not go on while voice warp is on; the editor says so by going back.
    s.selectRow("sstAllSetting", 2, 3);
    // Type 0 could have hooking transfer, so it is voice warp alone that closes the editor of row
    // 12 now.
    clickOption(s.find<QRadioButton>(QStringLiteral("opt4Way_0")));
    s.selectRow("sstAllSetting", 12, 3);
    QVERIFY(!s.find<QGroupBox>(QStringLiteral("frasetting_0"))->isEnabled());
    // Voice warp off with nothing using it: no question.
    s.selectRow("sstAllSetting", 9, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_0")));
    // The question is asked when some response still uses a voice warp destination. None does
    // here, so switching off goes through at once.
    QVERIFY(s.boxes.asked().isEmpty());
    s.selectRow("sstAllSetting", 12, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    // Hooking transfer has no value of its own; it is stored as type 4 on each line. Row 2 still
    // reads 一般, because type 4 shows as the plain type 0.
    QCOMPARE(s.data.at(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = 300 AND fldValue = 4")).toInt(), 24);
    QCOMPARE(g->text(12, 3), QStringLiteral("使用する"));
    QCOMPARE(g->text(2, 3), QStringLiteral("一般"));
    // Voice warp is refused while hooking is on.
    s.selectRow("sstAllSetting", 9, 3);
    // The exclusion works from the other side as well: with type 4 stored, row 9 cannot be
    // changed.
    QVERIFY(!s.find<QGroupBox>(QStringLiteral("frasetting_0"))->isEnabled());
    s.shot("unit_hooking");
}

void tst_frmSetting::openCodeIsMasked()
{
    Screen s(true);
    SpreadGrid *g = s.grid("sstAllSetting");
    s.selectRow("sstAllSetting", 14, 3);
    QVERIFY(s.find<QGroupBox>(QStringLiteral("frasetting_6"))->isVisible());
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_6"))->title(), QStringLiteral("リモートメンテ　オープンコード"));
    gfDataChanged = false;
    // Seven digits are shown as stars but not stored. The flag is checked after each one, so a
    // write that comes too early is pinned to its digit.
    for (char c : QByteArray("1234567")) {
        QTest::keyClick(g, c);
        QVERIFY(!gfDataChanged);
    }
    QCOMPARE(g->text(14, 3), QStringLiteral("*******"));
    QVERIFY(s.data.at(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetNo = 5")).toString().isEmpty());
    QTest::keyClick(g, '8');
    QVERIFY(gfDataChanged);
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetNo = 5")).toString(), QStringLiteral("12345678"));
    QCOMPARE(g->text(14, 3), QStringLiteral("********"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblOpenCode"))->text(), QStringLiteral("********"));
    // 表示 shows what was keyed, in the grid and on the pad, until it is cleared again.
    auto *show = s.find<QCheckBox>(QStringLiteral("chkShowOpenCode"));
    QVERIFY(show && show->isVisible() && !show->isChecked());
    QCOMPARE(show->text(), QStringLiteral("表示"));
    // The click goes to the box itself near the left edge, so it does not depend on the width of
    // the text.
    QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(8, show->height() / 2));
    QCOMPARE(g->text(14, 3), QStringLiteral("12345678"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblOpenCode"))->text(), QStringLiteral("12345678"));
    s.shot("unit_opencode_shown");
    QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(8, show->height() / 2));
    QCOMPARE(g->text(14, 3), QStringLiteral("********"));
    s.shot("unit_opencode");
    QTest::keyClick(g, '9'); // a ninth digit changes nothing
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetNo = 5")).toString(), QStringLiteral("12345678"));
    // Delete empties the stored code at once. It does not wait for eight new digits, so the unit
    // has no open code from here on.
    QTest::keyClick(g, Qt::Key_Delete);
    QVERIFY(s.data.at(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetNo = 5")).toString().isEmpty());
    QVERIFY(g->text(14, 3).isEmpty());
    // A partial entry goes with the next selection.
    QTest::keyClick(g, '5');
    QTest::mouseClick(show, Qt::LeftButton, {}, QPoint(8, show->height() / 2));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblOpenCode"))->text(), QStringLiteral("5"));
    QTest::keyClick(g, '6');
    QCOMPARE(g->text(14, 3), QStringLiteral("56"));
    // Two digits are not a whole code, so moving to another row drops them and the grid goes back
    // to the stored code, which is empty.
    s.selectRow("sstAllSetting", 13, 3);
    QVERIFY(g->text(14, 3).isEmpty());
}

void tst_frmSetting::standbyDialInAndNoAnswerNumber()
{
    Screen s;
    s.data.connectType(2);
    // The number length follows the digits set for PB dial-in. With 3 set here, the box takes
    // three characters and the register button asks for exactly three.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 3 WHERE fldOrder = 330"));
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldTransName1 = '本社受付', fldTransName2 = '支店' WHERE fldOrder = 540"));
    SpreadGrid *g = s.grid("sstAllSetting");
    clickCell(g, 5, 2);
    QVERIFY(s.find<QGroupBox>(QStringLiteral("fraWaitDialin"))->isEnabled());
    // The names are shown and cannot be typed over: register stores numbers only.
    auto *name1 = s.find<QLineEdit>(QStringLiteral("txtName_0"));
    QCOMPARE(name1->text(), QStringLiteral("本社受付"));
    QTest::mouseClick(name1, Qt::LeftButton);
    // The keys are sent after a click into the box, as somebody trying to type there would do; the
    // text has to stay as it was.
    QTest::keyClicks(name1, QStringLiteral("xyz"));
    QCOMPARE(name1->text(), QStringLiteral("本社受付"));
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("txtTEL_0"))->maxLength(), 3);
    QCOMPARE(s.data.itemValue(204), 3);
    auto *tel1 = s.find<QLineEdit>(QStringLiteral("txtTEL_0"));
    tel1->setFocus();
    // The hyphen is dropped while typing, which leaves two digits. That is one short of the length
    // set, so the register button refuses them.
    QTest::keyClicks(tel1, QStringLiteral("1-2"));
    QCOMPARE(tel1->text(), QStringLiteral("12"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdSet")), Qt::LeftButton);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("第１呼出先の桁数が一致しません。")});
    QCOMPARE(s.boxes.asked().at(0).style, 48);
    // The text was kept after the refusal, so one more digit completes it to 123.
    QTest::keyClicks(tel1, QStringLiteral("3"));
    // Calling the second destination opens its number box. Until then the second number takes part
    // in no check.
    QTest::mouseClick(s.find<QCheckBox>(QStringLiteral("chkCall1to2")), Qt::LeftButton);
    auto *tel2 = s.find<QLineEdit>(QStringLiteral("txtTEL_1"));
    QVERIFY(tel2->isEnabled());
    QTest::keyClicks(tel2, QStringLiteral("123"));
    // Cleared before each press of the button, so that the list compared holds the messages of
    // that press alone.
    s.boxes.clear();
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdSet")), Qt::LeftButton);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("第１呼出先と第２呼出先が重複しています。")});
    tel2->clear();
    QTest::keyClicks(tel2, QStringLiteral("456"));
    s.boxes.clear();
    gfDataChanged = false;
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdSet")), Qt::LeftButton);
    QVERIFY(s.boxes.asked().isEmpty());
    QVERIFY(gfDataChanged);
    // One press stores the numbers and refreshes both grid rows. The names are left as they were,
    // both on the screen and in the database.
    QCOMPARE(g->text(5, 3), QStringLiteral("123"));
    QCOMPARE(g->text(6, 3), QStringLiteral("456"));
    QCOMPARE(name1->text(), QStringLiteral("本社受付"));
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("txtName_1"))->text(), QStringLiteral("支店"));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldTransName1 || '/' || fldTransName2 FROM tblSetting WHERE fldOrder = 540")).toString(),
             QStringLiteral("本社受付/支店"));
    QVERIFY(!isGrey(g, 8, 3)); // the calling time applies once a second destination is called
    s.shot("unit_standby_registered");
    // The no-answer number of voice warp.
    s.data.voiceWarp(true);
    clickCell(g, 11, 2);
    auto *telV = s.find<QLineEdit>(QStringLiteral("txtTELV"));
    QVERIFY(telV->isEnabled());
    // The name is only shown: locked on the button face, beside the white number box.
    auto *nameV = s.find<QLineEdit>(QStringLiteral("txtNameV"));
    QVERIFY(nameV->isReadOnly());
    // The locked name box has the same background as a button, so it does not look like something
    // to type into.
    QCOMPARE(nameV->palette().color(QPalette::Base), nameV->palette().color(QPalette::Button));
    QCOMPARE(telV->palette().color(QPalette::Base), QColor(Qt::white));
    telV->setFocus();
    // Four digits are refused and stay in the box. The fifth one, added to them, makes 12345,
    // which is just long enough.
    QTest::keyClicks(telV, QStringLiteral("1234"));
    s.boxes.clear();
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdSetVW")), Qt::LeftButton);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("ボイスワープ転送先には５桁以上の電話番号を入力して下さい。")});
    QTest::keyClicks(telV, QStringLiteral("5"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdSetVW")), Qt::LeftButton);
    QCOMPARE(g->text(11, 3), QStringLiteral("12345"));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 3")).toString(), QStringLiteral("12345"));
    s.shot("unit_voicewarp_dest");
    // The question about deleting is answered with No, so the destination has to stay.
    s.boxes.answer(7);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdDelVW")), Qt::LeftButton);
    QCOMPARE(s.boxes.asked().last().text, QStringLiteral("ボイスワープ無応答時転送先を削除しますか？"));
    QCOMPARE(s.boxes.asked().last().style, 308);
    QCOMPARE(g->text(11, 3), QStringLiteral("12345"));
}

// Every cell of two boards, by mouse and keys, writes nothing.
void tst_frmSetting::lineRowsSelectWithoutWriting()
{
    Screen s(true);
    s.tabs()->setCurrentIndex(1);
    SpreadGrid *g = s.grid("sstLineSetting");
    const QString before = s.data.digest();
    gfDataChanged = false;
    for (int board : {0, 3}) {
        QTest::mouseClick(s.find<QRadioButton>(QStringLiteral("optLineBoard_%1").arg(board)), Qt::LeftButton);
        QCOMPARE(g->text(0, 3), QStringLiteral("回線%1").arg(board * 6 + 1));
        for (int row = 1; row <= 41; ++row)
            for (int col = 1; col <= 8; col += 3) {
                clickCell(g, row, col);
                // The columns tried are 1, 4 and 7. The lines start at column 3, so a click on the
                // number or name of an item selects the first line of the board.
                QCOMPARE(s.form()->miCurCol, std::max(col, 3));
            }
    }
    QVERIFY(!gfDataChanged);
    QCOMPARE(s.data.digest(), before);
    // Line 19 is not in use: its editors take nothing.
    clickCell(g, 3, 3);
    QVERIFY(!s.find<QGroupBox>(QStringLiteral("frasetting_0"))->isEnabled());
    s.shot("line_board_d");
    // Row 12 by keys takes the caption with the wide space.
    QTest::mouseClick(s.find<QRadioButton>(QStringLiteral("optLineBoard_0")), Qt::LeftButton);
    s.selectRow("sstLineSetting", 12, 3);
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_0"))->title(), QStringLiteral("Busy検出　検出モード"));
    clickCell(g, 12, 3);
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_0"))->title(), QStringLiteral("Busy検出 検出モード"));
    // Row 35 is the tally group, whose editor also holds the four group names.
    clickCell(g, 35, 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY(s.find<QLineEdit>(QStringLiteral("txtGName_%1").arg(i))->isVisible());
    s.shot("line_groups");
    clickCell(g, 41, 4);
    s.shot("line_list");
    QVERIFY(!gfDataChanged);
}

void tst_frmSetting::lineRulesAndRepresentativeLine()
{
    Screen s(true);
    s.tabs()->setCurrentIndex(1);
    SpreadGrid *g = s.grid("sstLineSetting");
    // Line 1 has bell polarity detection off: the ND line is refused.
    clickCell(g, 1, 3);
    gfDataChanged = false;
    // The refusal leaves three things as they were: the stored code, the option that is marked,
    // and the changed flag. The mark has to be set back by the form, since the click had already
    // moved it.
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    QCOMPARE(s.boxes.texts(),
             QStringList{QStringLiteral("ベル検出極性判定をしない時は、接続種別（L1,L2）をナンバーディスプレイ（ND）回線に設定できません。")});
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 30 AND fldLineNo = 1")).toInt(), 1);
    QVERIFY(s.find<QRadioButton>(QStringLiteral("OptSet2Way_0"))->isChecked());
    QVERIFY(!gfDataChanged);
    // With polarity detection on it goes, and then polarity can not be switched off.
    clickCell(g, 5, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    clickCell(g, 1, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 30 AND fldLineNo = 1")).toInt(), 2);
    QCOMPARE(g->text(1, 3), QStringLiteral("ND回線"));
    s.boxes.clear();
    clickCell(g, 5, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_0")));
    QCOMPARE(s.boxes.texts(),
             QStringList{QStringLiteral("接続種別（L1,L2）がナンバーディスプレイ（ND）回線の時は、ベル検出極性判定をしない設定にできません。")});
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 80 AND fldLineNo = 1")).toInt(), 1);
    // Bulk voice-warp setting on line 2 makes it the representative line.
    clickCell(g, 31, 4);
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    QCOMPARE(s.data.at(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = 320 AND fldValue = 1")).toInt(), 23);
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 320 AND fldLineNo = 2")).toInt(), 0);
    QCOMPARE(g->text(31, 4), QStringLiteral("一括設定　大代表"));
    QCOMPARE(g->text(31, 3), QStringLiteral("大代表以外"));
    // Another line selected shows bulk setting on without writing.
    const QString before = s.data.digest();
    clickCell(g, 31, 6);
    QVERIFY(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1"))->isChecked());
    QCOMPARE(s.data.digest(), before);
    s.shot("line_bulk");
    // A four-way choice and a list write their codes for the line selected only.
    clickCell(g, 4, 5);
    clickOption(s.find<QRadioButton>(QStringLiteral("opt4Way_1")));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 70 AND fldLineNo = 3")).toInt(), 19);
    clickCell(g, 38, 5);
    auto *list = s.find<QComboBox>(QStringLiteral("cmb5Way"));
    QVERIFY(s.find<QLabel>(QStringLiteral("lblHookBack"))->isVisible());
    list->setFocus();
    // Setting the index from code does not emit activated, which Qt sends for a choice made by the
    // user. The signal is therefore sent by hand. Index 2 is the code 3, shown as ×3.
    list->setCurrentIndex(2);
    emit list->activated(2);
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 336 AND fldLineNo = 3")).toInt(), 3);
    QCOMPARE(g->text(38, 5), QStringLiteral("×3"));
}

void tst_frmSetting::linesInUseCopyAndFactoryValues()
{
    Screen s(true);
    s.tabs()->setCurrentIndex(1);
    SpreadGrid *g = s.grid("sstLineSetting");
    QTest::mouseClick(s.find<QRadioButton>(QStringLiteral("optLineBoard_1")), Qt::LeftButton);
    auto *use9 = s.find<QCheckBox>(QStringLiteral("chkUseLine_9"));
    clickCell(g, 2, 5);
    QVERIFY(!s.find<QGroupBox>(QStringLiteral("frasetting_0"))->isEnabled());
    gfDataChanged = false;
    QTest::mouseClick(use9, Qt::LeftButton);
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 560 AND fldLineNo = 9")).toInt(), 1);
    QVERIFY(gfDataChanged);
    // Taking the line into use has to reach the open editor and the grid at once, without
    // selecting the cell again.
    QVERIFY(!isGrey(g, 2, 5));
    QVERIFY(s.find<QGroupBox>(QStringLiteral("frasetting_0"))->isEnabled());
    // Copy line 9 (selected) to every line after the question.
    clickCell(g, 4, 5);
    clickOption(s.find<QRadioButton>(QStringLiteral("opt4Way_3")));
    // The answer is laid down before the click, because the box is asked and answered inside that
    // click. 6 lets the copy go through.
    s.boxes.answer(6);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdLineSettingAll")), Qt::LeftButton);
    QCOMPARE(s.boxes.asked().last().text, QStringLiteral("回線9の設定を全回線にコピーしますか？"));
    QCOMPARE(s.data.at(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = 70 AND fldValue = 32")).toInt(), 24);
    // A line not in use is refused.
    clickCell(g, 4, 6);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdLineSettingAll")), Qt::LeftButton);
    QCOMPARE(s.boxes.asked().last().text, QStringLiteral("使用しない回線の設定を全回線にコピーすることはできません"));
    // No to the factory question changes nothing.
    const QString before = s.data.digest();
    s.boxes.answer(7);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdInitLineSetting")), Qt::LeftButton);
    QCOMPARE(s.boxes.asked().last().text, QStringLiteral("全ての回線を出荷時の設定に戻しますか？"));
    QCOMPARE(s.boxes.asked().last().style, 308);
    QCOMPARE(s.data.digest(), before);
    // Disturbs an item and the tally group, so the factory values seen afterwards cannot be left
    // over from the start.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 5 WHERE fldOrder = 337"));
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldShukeiGroup = 2 WHERE fldOrder = 560"));
    s.boxes.answer(6);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdInitLineSetting")), Qt::LeftButton);
    for (int n = 1; n <= 24; ++n)
        QCOMPARE(s.find<QCheckBox>(QStringLiteral("chkUseLine_%1").arg(n))->isChecked(), n <= 6);
    QCOMPARE(s.data.at(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = 560 AND fldValue = 1")).toInt(), 6);
    QCOMPARE(s.data.at(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = 560 AND fldShukeiGroup = 1")).toInt(), 24);
    // The texts belong to rows 36 to 41 in order, which is why the index below is the row less 36.
    // They are the factory values of those rows as the grid words them.
    const char *rows36to41[] = {"ML7020-LI1", "する", "×1", "6秒", "設定項目 「7」に従う", "そのまま　切替"};
    for (int r = 36; r <= 41; ++r)
        QCOMPARE(g->text(r, 5), QString::fromUtf8(rows36to41[r - 36]));
    QVERIFY(isGrey(g, 1, 5)); // line 9 is out of use again
    s.shot("line_factory");
}

// The copy of a line to every line asks with Yes and No, No preset: Enter on the box copies nothing.
void tst_frmSetting::lineCopyKeepsNoAsTheDefault()
{
    namespace mb = platform::msgbox;
    Screen s(true);
    s.tabs()->setCurrentIndex(1);
    SpreadGrid *g = s.grid("sstLineSetting");
    clickCell(g, 4, 5);
    clickOption(s.find<QRadioButton>(QStringLiteral("opt4Way_3")));
    const QString before = s.data.digest();
    s.boxes.clear();
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdLineSettingAll")), Qt::LeftButton);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("回線3の設定を全回線にコピーしますか？")});
    const int style = s.boxes.asked().last().style;
    // The style number is taken apart into buttons, icon and preset answer, so a failure tells
    // which of the three is wrong.
    QCOMPARE(testsupport::boxButtons(style), (QVector<int>{mb::IdYes, mb::IdNo}));
    QCOMPARE(testsupport::boxIcon(style), int(mb::Exclamation));
    QCOMPARE(testsupport::boxDefault(style), int(mb::IdNo));
    QCOMPARE(s.data.digest(), before);
    // With Yes the same button does copy, which shows that it was the answer that held the first
    // copy back.
    s.boxes.answer(mb::IdYes);
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdLineSettingAll")), Qt::LeftButton);
    QCOMPARE(s.data.at(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = 70 AND fldValue = 32")).toInt(), 24);
}

void tst_frmSetting::lineNumericEntry()
{
    Screen s(true);
    s.tabs()->setCurrentIndex(1);
    SpreadGrid *g = s.grid("sstLineSetting");
    // Line block time on the per-line ten-key: 1, 2, 3 stores 1, 12, then 99.
    clickCell(g, 30, 3);
    QVERIFY(s.find<QGroupBox>(QStringLiteral("frasetting_5"))->isVisible());
    QCOMPARE(s.find<QCheckBox>(QStringLiteral("chkUnUse"))->text(), QStringLiteral("無制限"));
    s.shot("line_blocktime");
    const auto stored = [&](int item) {
        return s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? AND fldLineNo = 1"), {item}).toInt();
    };
    QTest::keyClick(g, '1');
    QCOMPARE(stored(310), 1);
    QTest::keyClick(g, '2');
    QCOMPARE(stored(310), 12);
    // 123 would be above the highest block time, so it is cut to 99 and stored. The grid shows the
    // stored value rather than the digits keyed.
    QTest::keyClick(g, '3');
    QCOMPARE(stored(310), 99);
    QCOMPARE(g->text(30, 3), QStringLiteral("99分"));
    // Unlimited is stored as 0. The number keys are closed while it is ticked, so no digit can
    // replace the 0 by accident.
    QTest::mouseClick(s.find<QCheckBox>(QStringLiteral("chkUnUse")), Qt::LeftButton);
    QCOMPARE(stored(310), 0);
    QCOMPARE(g->text(30, 3), QStringLiteral("無制限"));
    QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdTenKey3_1"))->isEnabled());
    // An odd millisecond entry rounds up to the next 2 ms: 45 ms is stored as 23 (46 ms).
    clickCell(g, 20, 3);
    QTest::keyClick(g, '4');
    QCOMPARE(g->text(20, 3), QStringLiteral("4ms")); // below the minimum: shown only
    // After the 4 that was not stored, the 5 makes 45. The grid shows the value as stored, 23
    // units of 2 ms, and so reads 46ms.
    QTest::keyClick(g, '5');
    QCOMPARE(stored(212), 23);
    QCOMPARE(g->text(20, 3), QStringLiteral("46ms"));
    // Backspace brings back the initial value of the item, 20 units or 40 ms.
    QTest::keyClick(g, Qt::Key_Backspace);
    QCOMPARE(stored(212), 20);
}

// A new user sets the connection type and voice warp, then registers a destination the list refused before.
void tst_frmSetting::newUserRegistersAfterInitialSettings()
{
    Screen s;
    s.frame->changeForm(QStringLiteral("frmEditMenu"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs some steps inside the modal destination list. The click that opens the list does not
    // return until it closes, so the steps are put on a timer beforehand. They run in the list's
    // own event loop, then 戻る closes the list and lets the click return. ran shows that the list
    // really came up; without it the steps could be skipped in silence.
    const auto inList = [&](std::function<void(QWidget *)> f) {
        bool ran = false;
        QTimer::singleShot(50, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && w->findChild<QTableWidget *>(QStringLiteral("ssTransList"))) {
                ran = true;
                f(w);
            }
            if (auto *back = w ? w->findChild<QPushButton *>(QStringLiteral("cmdBack")) : nullptr)
                QTest::mouseClick(back, Qt::LeftButton);
        });
        QTest::mouseClick(s.find<QToolButton>(QStringLiteral("cmdTransList")), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ran);
    };
    // Selects the eighth row of the list, which is expected to be free, so that the register
    // button refers to a new entry.
    const auto freeRow = [](QWidget *w) {
        auto *grid = w->findChild<QTableWidget *>(QStringLiteral("ssTransList"));
        QTableWidgetItem *it = grid->item(7, 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(it).center());
    };
    // Starts as true, so the check after the list fails unless the steps ran and found the button
    // closed.
    bool couldBefore = true;
    inList([&](QWidget *w) {
        freeRow(w);
        couldBefore = w->findChild<QPushButton *>(QStringLiteral("cmdSet"))->isEnabled();
    });
    QVERIFY(!couldBefore);

    QTest::mouseClick(s.find<QToolButton>(QStringLiteral("cmdSetting")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(s.form());
    // Voice warp is switched on before the connection type is chosen. Type 1 allows it, so both
    // settings hold when the screen is left.
    s.selectRow("sstAllSetting", 9, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    s.selectRow("sstAllSetting", 2, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("opt4Way_1")));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdBack")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmEditMenu"));

    inList([&](QWidget *w) {
        freeRow(w);
        // Chooses the voice warp kind of line, which is stored as line type 1 and which the
        // settings just made have opened.
        QTest::mouseClick(w->findChild<QRadioButton *>(QStringLiteral("optLineType_1")), Qt::LeftButton);
        auto *name = w->findChild<QLineEdit *>(QStringLiteral("txtName"));
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("VW"));
        auto *tel = w->findChild<QLineEdit *>(QStringLiteral("txtTEL"));
        tel->setFocus();
        QTest::keyClicks(tel, QStringLiteral("0312345678"));
        auto *set = w->findChild<QPushButton *>(QStringLiteral("cmdSet"));
        QVERIFY(set->isEnabled());
        QTest::mouseClick(set, Qt::LeftButton);
    });
    QCOMPARE(s.data.at(QStringLiteral("SELECT COUNT(*) FROM tblTransList WHERE fldTel = '0312345678' AND fldLineType = 1")).toInt(), 1);
}

// The frame opens within the desktop's free area; the settings screen's bottom row (印刷, ヘルプ,
// 戻る) is in view, or brought into view with the frame's scroll bars when the desktop is too small.
void tst_frmSetting::frameShowsTheWholeScreen()
{
    // The database and the message boxes are declared before the frame, so they are destroyed
    // after it and are there for as long as its screens are.
    FlowDb data;
    testsupport::MsgBoxResponder boxes;
    // This test builds the frame itself rather than through Screen, so it puts the shell's global
    // state back to its start on its own.
    resetShellGlobals();
    setting::registerSettingScreen();
    shell::frmMDIParent frame;
    frame.show();
    // The size is compared with the desktop after the window has really come up, since the window
    // system may still change it before that.
    QVERIFY(QTest::qWaitForWindowExposed(&frame, testsupport::waitBoundMs(5000)));
    const QRect desk = frame.screen()->availableGeometry();
    QVERIFY(frame.width() <= desk.width() && frame.height() <= desk.height());
    frame.changeForm(QStringLiteral("frmSetting"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(frame.currentScreen());
    auto *area = frame.findChild<QScrollArea *>();
    QVERIFY(area);
    QWidget *view = area->viewport();
    for (const char *name : {"cmdPrint", "cmdHelp", "cmdBack"}) {
        auto *b = frame.currentScreen()->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(b, name);
        // A button that the screen does not show has no place to check, so it is passed over.
        if (!b->isVisible())
            continue;
        // Turns the button's corner into viewport coordinates and asks for the whole button to be
        // inside. It is worked out again at each call, so it also holds after scrolling.
        const auto shown = [&] { return view->rect().contains(QRect(b->mapTo(view, QPoint(0, 0)), b->size())); };
        if (!shown()) {
            // The operator scrolls to the far end of each bar that is offered.
            QTRY_VERIFY2(area->verticalScrollBar()->isVisible() || area->horizontalScrollBar()->isVisible(), name);
            for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                if (bar->isVisible())
                    bar->triggerAction(QAbstractSlider::SliderToMaximum);
        }
        QVERIFY2(shown(), name);
        // Goes back to the top left, so that the next button is judged from the view the operator
        // starts with.
        area->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        area->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    }
}

// Every item of the line tab, service rows included, shows its explanation and its whole caption.
void tst_frmSetting::lineTabExplainsEveryItem()
{
    Screen s(true);
    s.tabs()->setCurrentIndex(1);
    SpreadGrid *g = s.grid("sstLineSetting");
    auto *caption = s.find<QLabel>(QStringLiteral("lblCaption"));
    // Measures with the font of the grid itself. The 6 pixels added to each width leave room for
    // the margins of the cell.
    const QFontMetrics fm(g->font());
    for (int row = 1; row <= 41; ++row) {
        clickCell(g, row, 3);
        QVERIFY2(!caption->text().trimmed().isEmpty(), qPrintable(g->text(row, 2)));
        // The second column holds the captions of the items, and a caption that is too wide is
        // reported by its text. rowHeight further down is the table's own call and counts from 0,
        // hence the row less 1 there.
        QVERIFY2(g->colWidthPixels(2) >= fm.horizontalAdvance(g->text(row, 2)) + 6, qPrintable(g->text(row, 2)));
        // A value wider than its column is given a second line.
        for (int col = 3; col <= 8; ++col)
            if (fm.horizontalAdvance(g->text(row, col)) + 6 > g->colWidthPixels(col))
                QVERIFY2(g->rowHeight(row - 1) >= 2 * fm.lineSpacing(), qPrintable(g->text(row, col)));
    }
    // The longest of the busy detection choices, and so a good one to look at in the picture.
    QCOMPARE(g->text(11, 3), QStringLiteral("ML7020 or BA1604"));
    clickCell(g, 11, 3);
    s.shot("line_busy_method");
}

// Each length-limited box of the screen refuses a paste that does not fit, keeps its text and tells
// why; a paste that fits goes in. The limits stay in their own units.
void tst_frmSetting::everyLimitedBoxRefusesAnOverlongPaste_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("over");
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("note");
    // Three dial-in digits set for the unit.
    QTest::newRow("standby dial-in number, 3 characters") << "txtTEL_0" << "1234" << "123" << testsupport::limitNoteChars(3);
    QTest::newRow("no-answer number, 18 characters") << "txtTELV" << "1234567890123456789" << "123456789012345678"
                                                     << testsupport::limitNoteChars(18);
    // The limit counts bytes of code page 932, not characters. Ten kanji are 20 bytes and fit; the
    // eleventh makes 22.
    QTest::newRow("group name, 20 bytes") << "txtGName_0" << "東京都千代田区丸の内一" << "東京都千代田区丸の内" << testsupport::limitNoteBytes(20);
}

void tst_frmSetting::everyLimitedBoxRefusesAnOverlongPaste()
{
    QFETCH(QString, box);
    QFETCH(QString, over);
    QFETCH(QString, fit);
    QFETCH(QString, note);
    Screen s(true);
    // A dial-in type with three digits opens the standby box and sets its length, and voice warp
    // opens the no-answer number. Both are set for each row of the table, so the rows need no
    // preparation of their own.
    s.data.connectType(2);
    s.data.voiceWarp(true);
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 3 WHERE fldOrder = 330"));
    // The group names lie on the line tab in the editor of row 35. The other two boxes are on the
    // unit tab, in row 11 or row 5. The editor has to be open before the paste.
    if (box == QLatin1String("txtGName_0")) {
        s.tabs()->setCurrentIndex(1);
        clickCell(s.grid("sstLineSetting"), 35, 4);
    } else {
        clickCell(s.grid("sstAllSetting"), box == QLatin1String("txtTELV") ? 11 : 5, 2);
    }
    // The picture is taken from inside the helper through the callback, and its name ends in the
    // name of the box, so the three rows do not overwrite each other's pictures.
    testsupport::pasteOverAndFit(s.find<QLineEdit>(box), over, fit, note,
                                 [&] { s.shot(QStringLiteral("paste_told_") + box); });
}

// Creates the application object and runs the slots. The moc output is included after it because
// the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(tst_frmSetting)
#include "tst_frmSetting.moc"
