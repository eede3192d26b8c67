// The device settings screen, driven offscreen inside the frame window.
#include "FlowFixture.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "editors/setting/frmSetting.h"
#include "print/ui/mdlPrintDialog.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using common_ui::SpreadGrid;

namespace {

// Opens frmSetting in a shown frame window with its own database. Stored values can be changed
// through data while the screen is open, and boxes records the messages the screen raises.
struct Screen {
    explicit Screen(bool serviceMode = false)
    {
        resetShellGlobals();
        // Set after the reset, so the reset cannot undo it, and before the screen opens, because
        // the mode decides which grid rows are shown.
        gfServiceMode = serviceMode;
        setting::registerSettingScreen();
        frame = std::make_unique<shell::frmMDIParent>();
        frame->resize(1000, 900);
        frame->show();
        // Editor focus decides what counts as the operator's choice.
        QApplication::setActiveWindow(frame.get());
        frame->changeForm(QStringLiteral("frmSetting"), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ~Screen()
    {
        // The screen is destroyed before the mode is cleared. The flag is global, so leaving it
        // set would carry service mode into the next test.
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gfServiceMode = false;
    }
    template <typename T>
    T *find(const QString &name) const
    {
        shell::Screen *s = frame->currentScreen();
        return s ? s->findChild<T *>(name) : nullptr;
    }
    setting::frmSetting *form() const { return qobject_cast<setting::frmSetting *>(frame->currentScreen()); }
    SpreadGrid *grid(const char *name) const { return find<SpreadGrid>(QLatin1String(name)); }
    QTabWidget *tabs() const { return find<QTabWidget>(QStringLiteral("tabSetting")); }
    // Selects a row as the operator does with the arrow keys.
    void selectRow(const char *gridName, int row, int col)
    {
        // The cell is set directly and only the release of the Down key is sent. With no key press
        // the grid does not move on, so asking for row 7 selects row 7 and not row 8.
        SpreadGrid *g = grid(gridName);
        g->setActiveCell(row, col);
        QTest::keyRelease(g, Qt::Key_Down);
    }
    // Looks up by fldOrder alone, so it suits settings held once, such as 350 or 400. Codes 212
    // and 560 are stored per line and need fldLineNo as well.
    int value(int code) { return data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ?"), {code}).toInt(); }
    void shot(const char *name)
    {
        // Pictures are saved only when the variable names a folder; otherwise a call does nothing.
        const QByteArray dir = qgetenv("SETTING_SHOT_DIR");
        if (!dir.isEmpty())
            frame->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }

    FlowDb data;
    testsupport::MsgBoxResponder boxes;
    std::unique_ptr<shell::frmMDIParent> frame;
};

int shownRows(SpreadGrid *g)
{
    // Rows count from 1, since row 0 holds the headings. A hidden row keeps its number but is not
    // counted: 21 tally rows with row 5 hidden give 20.
    int n = 0;
    for (int r = 1; r <= g->maxRows(); ++r)
        n += g->isRowHidden(r) ? 0 : 1;
    return n;
}

void clickOption(QRadioButton *b)
{
    // Leaves only this helper on failure; the test itself goes on to its next check.
    QVERIFY(b && b->isVisible() && b->isEnabled());
    // Focus comes first, because a change counts as the operator's choice only when the editor has
    // it. The click lands 8 pixels from the left at half height, on the option's mark, as a radio
    // button need not react over the empty part of its width.
    b->setFocus();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

} // namespace

// Each test builds its own Screen, and with it its own database, so the tests do not depend on
// their order.
class tst_frmSetting : public QObject {
    Q_OBJECT
private slots:
    void editMenuOpensTheScreen();
    void controlsByName();
    void serviceRowsAndGridSizes();
    void tallyRowsSelectWithoutMarkingChanged();
    void tallySummaryRows();
    void tenKeyOnStandbyCallTime();
    void tenKeyClearAndBelowMinimum();
    void unitRowsOfTheTallyWriters();
    void leavingChecks();
    void printout();
};

// The edit menu's device-settings button reaches this screen, not a stand-in.
void tst_frmSetting::editMenuOpensTheScreen()
{
    Screen s;
    // Screen has already opened frmSetting, so the menu is brought up first. Otherwise the form
    // found after the click could be the one from the constructor.
    s.frame->changeForm(QStringLiteral("frmEditMenu"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *button = s.find<QToolButton>(QStringLiteral("cmdSetting"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(s.form());
    // A property that was never set reads as false, so only a screen that sets standIn to true is
    // turned down.
    QVERIFY(!s.form()->property("standIn").toBool());
    QVERIFY(s.grid("sstAllSetting"));
}

void tst_frmSetting::controlsByName()
{
    // The object names and their index suffixes are what the other tests use to reach the
    // controls, so renaming one here means changing those lookups too.
    Screen s;
    QVERIFY(s.form());
    QCOMPARE(s.form()->windowTitle(), QStringLiteral("本体初期設定"));
    QTabWidget *tabs = s.tabs();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("本体設定"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("個別回線設定"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("集計設定"));
    // Checked for null before the grids are used below; the message names the one that is missing.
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
    // These boxes are numbered from 1 to 24 like the lines, while the option groups above start at
    // 0.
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
    // Hidden on the row shown first; unitRowsOfTheTallyWriters expects it on unit row 15.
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
    QCOMPARE(s.grid("sstAllSetting")->text(9, 3), QStringLiteral("使用しない"));
    s.shot("unit");
    s.tabs()->setCurrentIndex(1);
    QCOMPARE(s.grid("sstLineSetting")->text(1, 3), QStringLiteral("一般回線"));
    // The frasetting boxes serve more than one tab: box 0 has this title here and 日集計 on tally row
    // 2. A title can therefore be checked only after its tab and row are chosen.
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_0"))->title(), QStringLiteral("接続種別（L1,L2）"));
    s.shot("line");
    s.tabs()->setCurrentIndex(2);
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblCaption"))->text(), QStringLiteral("1時間ごとの集計を行うかどうかを設定します。"));
    s.shot("tally");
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
        // The block ends this Screen before the next one starts. Its destructor clears
        // gfServiceMode, which the second Screen needs to stay true.
        Screen s;
        QCOMPARE(shownRows(s.grid("sstAllSetting")), 13);
        QCOMPARE(shownRows(s.grid("sstLineSetting")), 13);
        QCOMPARE(shownRows(s.grid("sstShukeiSetting")), 20);
        QVERIFY(s.grid("sstShukeiSetting")->isRowHidden(5));
        // Hiding row 5 does not renumber the rows after it, so this text is still found at row 6.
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
        // Row 5 is hidden outside service mode, so this is the only place where its editor is
        // checked.
        s.selectRow("sstShukeiSetting", 5, 4);
        QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_4"))->title(), QStringLiteral("集計開始時刻"));
    }
}

void tst_frmSetting::tallyRowsSelectWithoutMarkingChanged()
{
    Screen s;
    // Stores "off" for rows 2 and 14, so that moving between rows has to switch the shared option
    // buttons. A switch made by the program must not pass for a choice by the operator.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder IN (350, 642)"));
    s.tabs()->setCurrentIndex(2);
    gfDataChanged = false;
    for (int r = 1; r <= 21; ++r) {
        // Hidden without service mode, so an operator could not reach it.
        if (r == 5)
            continue;
        s.selectRow("sstShukeiSetting", r, 4);
        // The flag is cleared once before the loop, so the first row that sets it stops the test
        // and is named in the message.
        QVERIFY2(!gfDataChanged, qPrintable(QString::number(r)));
        QCOMPARE(s.form()->miTallyRow, r);
    }
    // Row 2 selected its stored "集計しない" although row 1 showed "集計する".
    s.selectRow("sstShukeiSetting", 2, 4);
    QVERIFY(s.find<QRadioButton>(QStringLiteral("OptSet2Way_0"))->isChecked());
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("frasetting_0"))->title(), QStringLiteral("日集計"));
    // Showing a value must neither write it back nor mark the data as changed.
    QCOMPARE(s.value(350), 0);
    QVERIFY(!gfDataChanged);
}

void tst_frmSetting::tallySummaryRows()
{
    Screen s;
    // Everything in the range starts at 0, so any value found later comes from the clicks below.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder BETWEEN 640 AND 648"));
    s.tabs()->setCurrentIndex(2);
    s.selectRow("sstShukeiSetting", 14, 4);
    gfDataChanged = false;
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_1")));
    // One click writes two settings: the row's own 642 and the summary 640. With the rest of the
    // range at 0, setting 642 back to "off" takes 640 down to 0 again.
    QCOMPARE(s.value(642), 1);
    QCOMPARE(s.value(640), 1);
    QVERIFY(gfDataChanged);
    QCOMPARE(s.grid("sstShukeiSetting")->text(14, 4), QStringLiteral("する"));
    clickOption(s.find<QRadioButton>(QStringLiteral("OptSet2Way_0")));
    QCOMPARE(s.value(640), 0);

    s.selectRow("sstShukeiSetting", 18, 4);
    QCOMPARE(s.find<QRadioButton>(QStringLiteral("optSet3Way_2"))->text(), QStringLiteral("する(詳細あり)"));
    clickOption(s.find<QRadioButton>(QStringLiteral("optSet3Way_2")));
    QCOMPARE(s.value(647), 2);
    // The summary 646 only tells whether the item is on: choosing the detailed option stores 2 in
    // 647 but 1 in 646.
    QCOMPARE(s.value(646), 1);
    QCOMPARE(s.grid("sstShukeiSetting")->text(18, 4), QStringLiteral("する(詳細あり)"));
}

void tst_frmSetting::tenKeyOnStandbyCallTime()
{
    Screen s;
    // The calling time applies to a dial-in type whose second destination is called.
    s.data.connectType(2);
    // The numbers and the call flag are stored before row 8 is selected, since the ten-key box is
    // expected as soon as the row is.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '12', fldTEL2 = '34', fldCall1To2 = -1 WHERE fldOrder = 540"));
    s.selectRow("sstAllSetting", 8, 3);
    QVERIFY(s.find<QGroupBox>(QStringLiteral("frasetting_4"))->isVisible());
    // The clear button's caption depends on the row: here it offers the initial value, while
    // controlsByName finds クリア.
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdTenKey2Clear"))->text(), QStringLiteral("初期値"));
    // With the key preview on, the form takes digits typed into the grid, so the keys below go to
    // the grid and not to txtTenkey2.
    QVERIFY(s.form()->keyPreview());
    gfDataChanged = false;
    QWidget *focus = s.grid("sstAllSetting");
    // The digits join up as 2, 25, 250. The 2 is too low, so it is shown but 550 keeps its 30 and
    // nothing is marked as changed. 25 is accepted and stored. 250 is above the limit and becomes
    // 240 in the database, the edit box and the grid alike.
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
    // Written after the tab was opened, so the 55 seen below shows that selecting a row reads the
    // stored value again.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 55 WHERE fldOrder = 400"));
    s.selectRow("sstShukeiSetting", 7, 4);
    QCOMPARE(s.grid("sstShukeiSetting")->text(7, 4), QStringLiteral("55秒"));
    // "0" is below the lowest 1: shown, not stored.
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdTenKey2_0")), Qt::LeftButton);
    QCOMPARE(s.value(400), 55);
    QCOMPARE(s.grid("sstShukeiSetting")->text(7, 4), QStringLiteral("0秒"));
    // Using the on-screen button leaves the key preview off. Selecting the row again turns it back
    // on for the Backspace below and replaces the unsaved 0 with the stored 55.
    QVERIFY(!s.form()->keyPreview());
    s.selectRow("sstShukeiSetting", 7, 4);
    QCOMPARE(s.grid("sstShukeiSetting")->text(7, 4), QStringLiteral("55秒"));
    // Backspace with the key preview on writes the 初期値.
    gfDataChanged = false;
    QTest::keyClick(s.grid("sstShukeiSetting"), Qt::Key_Backspace);
    QCOMPARE(s.value(400), 10);
    QVERIFY(gfDataChanged);
    QCOMPARE(s.grid("sstShukeiSetting")->text(7, 4), QStringLiteral("10秒"));
}

void tst_frmSetting::unitRowsOfTheTallyWriters()
{
    // Service mode shows 23 unit rows in place of 13; rows 15 to 17 are used here.
    Screen s(true);
    s.selectRow("sstAllSetting", 15, 3);
    QVERIFY(s.find<QLabel>(QStringLiteral("lblCaption2"))->isVisible());
    clickOption(s.find<QRadioButton>(QStringLiteral("optSet3Way_2")));
    // The number at the end of the option's name is the value stored: optSet3Way_2 writes 2 to
    // 450, and opt4Way_3 below writes 3 to 460.
    QCOMPARE(s.value(450), 2);
    QCOMPARE(s.grid("sstAllSetting")->text(15, 3), QStringLiteral("電波時計"));
    s.selectRow("sstAllSetting", 16, 3);
    clickOption(s.find<QRadioButton>(QStringLiteral("opt4Way_3")));
    QCOMPARE(s.value(460), 3);
    QCOMPARE(s.grid("sstAllSetting")->text(16, 3), QStringLiteral("全動作"));
    s.selectRow("sstAllSetting", 17, 3);
    // Unlike tally row 7, where the lowest value is 1 and a 0 is only shown, this row accepts 0.
    QTest::keyClick(s.grid("sstAllSetting"), Qt::Key_0);
    QCOMPARE(s.value(580), 0); // 0 is the minimum: stored at once
    QCOMPARE(s.grid("sstAllSetting")->text(17, 3), QStringLiteral("0℃"));
}

void tst_frmSetting::leavingChecks()
{
    Screen s;
    // One line with a delay of 50 is enough to keep the screen from closing. The value is changed
    // only in the database, which works because leaving checks the stored settings.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 50 WHERE fldOrder = 212 AND fldLineNo = 20"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdBack")), Qt::LeftButton);
    QCOMPARE(s.boxes.asked().size(), 1);
    QCOMPARE(s.boxes.asked().at(0).text,
             QStringLiteral("以下に誤った登録があります。\r\n\r\n　・　相手応答検出OFFディレイ時間が、相手応答検出音声検出時間より長い回線があります。\r\n"));
    QCOMPARE(s.boxes.asked().at(0).style, 48);
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmSetting"));
    // The back button reports the error but stays on the current tab, while the menu action below
    // goes to the line tab.
    QCOMPARE(s.tabs()->currentIndex(), 0);
    // From the menu the line tab opens.
    s.find<QAction>(QStringLiteral("menuBackkey"))->trigger();
    QCOMPARE(s.boxes.asked().size(), 2);
    QCOMPARE(s.tabs()->currentIndex(), 1);
    // No line in use: the line tab again, first line listed.
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 560"));
    // Back to the first tab, so that finding index 1 afterwards proves the jump and not the place
    // left by the earlier step.
    s.tabs()->setCurrentIndex(0);
    s.find<QAction>(QStringLiteral("menuBackkey"))->trigger();
    QCOMPARE(s.tabs()->currentIndex(), 1);
    // The delay error is still stored, so the message can list both; only this entry is looked
    // for.
    QVERIFY(s.boxes.asked().last().text.contains(QStringLiteral("　・　使用回線が１つもありません。\r\n")));
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldOrder = 560 AND fldLineNo = 1"));
    s.data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 20 WHERE fldOrder = 212"));
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdBack")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmEditMenu"));
}

void tst_frmSetting::printout()
{
    Screen s;
    QTemporaryDir out;
    const QByteArray keep = qgetenv("SETTING_SHOT_DIR");
    // The PDF stays in the picture folder if one is named; otherwise it vanishes with the
    // temporary folder.
    const QString pdf = (keep.isEmpty() ? out.path() : QString::fromLocal8Bit(keep)) + QStringLiteral("/settings.pdf");
    print::PrintDialogOptions asked;
    // Takes the place of the print dialog: it notes the options asked for, sends the output to a
    // PDF file and returns true so that printing goes ahead.
    print::setPrintDialogHandler([pdf, &asked](QPrinter &printer, const print::PrintDialogOptions &o, print::PrintDialogResult &) {
        asked = o;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    // Removed before the first check, because a failed check returns at once and the handler holds
    // a reference to the local asked.
    print::setPrintDialogHandler({});
    // A problem while printing would show up as a message box, whose text then becomes the failure
    // message.
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join(QLatin1Char('|'))));
    QCOMPARE(asked.orientation, int(print::ORIENT_LANDSCAPE));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.size() > 1000);
}

QTEST_MAIN(tst_frmSetting)
#include "tst_frmSetting.moc"
