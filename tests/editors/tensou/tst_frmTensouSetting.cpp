// The transfer operation settings screen, driven offscreen inside the frame window.
#include "editors/FlowFixture.h"

#include "common/SpreadGrid.h"
#include "editors/flow/FlowScreens.h"
#include "model/TensouCatalog.h"
#include "editors/tensou/frmTensouSetting.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/TransListClass.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/ScreenRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using common_ui::SpreadGrid;
using tensou::frmTensouSetting;

namespace {

// Drives the transfer operation settings form inside a real frame window with clicks and keys,
// then compares the widgets, the database records and the gfDataChanged flag. Each test builds its
// own Screens, which registers the screens, shows the frame and tears both down at the end.
// Records that shape the opening state are written before open(), which then clears the flag so
// that later checks speak of the operator's actions alone. Answers to message boxes are queued
// before the click that raises them, and the picker and printer dialogs are replaced by handlers.
struct Screens : testsupport::ScreenRig<FlowDb> {
    Screens()
    {
        flow::registerFlowScreens();
        tensou::registerTensouSettingScreen();
        showFrame(820, 620);
    }
    // The frame goes first, while its handlers are still set. Both handlers outlive the form, and
    // tests install lambdas that capture their own locals, so leaving one in place would let a
    // later test call into variables that are gone.
    ~Screens()
    {
        closeFrame();
        frmTensouSetting::setDestPicker({});
        print::setPrintDialogHandler({});
    }
    // An item of 0 opens the kind on its first row; any other number opens on that item's row.
    void open(int kind, int item)
    {
        openForm(QStringLiteral("frmTensouSetting"), screens::ScreenArgs{.showModeNo = kind, .callDataNo = item});
        gfDataChanged = false;
    }
    frmTensouSetting *form() const { return screen<frmTensouSetting>(); }
    SpreadGrid *grid(int kind) const { return find<SpreadGrid>(tensou::gridName(kind)); }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
    // The operator chooses a row with the mouse.
    void chooseRow(int kind, int row)
    {
        SpreadGrid *g = grid(kind);
        g->setActiveCell(row, 3);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    void shot(const QString &name) { ScreenRig::shot(name, frame->currentScreen()); }
};

using testsupport::click;

// The printer dialog answers OK with a PDF file as the printer.
void printToPdf(const QString &pdf)
{
    // The path is captured by value because the handler runs later, at the print click, when this
    // function has already returned. Returning true stands for OK.
    print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. A new test must be declared here or it will not run.
class tst_frmTensouSetting : public QObject {
    Q_OBJECT
private slots:
    void opensOnEachKind_data();
    void opensOnEachKind();
    void opensFromTheFlowBoxes_data();
    void opensFromTheFlowBoxes();
    void movementKeysChooseRows();
    void numberPanelStoresWithinBounds();
    void unlimitedBoxStoresAndMarks();
    void selectDigitsAsks();
    void holdLockAndNumberRules();
    void switchTimeNeedsAnotherAction();
    void directAdditionalNumber();
    void generalDestinationMarksChanged();
    void dialInDestinationPick();
    void debugKindList();
    void backAndMenu();
    void printsEachKind_data();
    void printsEachKind();
    void printFailureReportsAndCarriesOn_data();
    void printFailureReportsAndCarriesOn();
};

void tst_frmTensouSetting::opensOnEachKind_data()
{
    QTest::addColumn<int>("kind");
    for (int k = 1; k <= 5; ++k)
        QTest::addRow("kind%d", k) << k;
}

void tst_frmTensouSetting::opensOnEachKind()
{
    QFETCH(int, kind);
    Screens s;
    // A stored 0 is what makes row 9 of kind 2 read as unlimited further down. It must be written
    // before the form opens and loads its grids.
    s.data.item(108, 0);
    s.open(kind, 0);
    // One form holds the controls of all five kinds and shows or hides them, so looking them up
    // once, under kind 2, is enough.
    if (kind == 2) {
        // The controls of the screen as the operator finds it.
        for (int k = 1; k <= 5; ++k)
            QVERIFY(s.grid(k));
        for (const char *name : {"frasetting", "fraTenKey", "fraNumber", "fraOption", "fraCombo", "fraCombo2", "fraSetumei", "fraCallTo"})
            QVERIFY2(s.find<QGroupBox>(QLatin1String(name)), name);
        for (int d = 0; d < 10; ++d) {
            QVERIFY(s.button(QStringLiteral("cmdNumber_%1").arg(d)));
            QVERIFY(s.button(QStringLiteral("cmdTenKey2_%1").arg(d)));
        }
        for (const char *name : {"cmdDel", "cmdDel2", "cmdBs", "cmdAs", "cmdTelDel", "cmdPrint", "cmdBack", "cmdHelp"})
            QVERIFY2(s.button(QLatin1String(name)), name);
        QCOMPARE(s.button("cmdPrint")->text(), QStringLiteral("印刷"));
        QCOMPARE(s.button("cmdPrint")->toolTip(), QStringLiteral("この画面で登録されている内容を印刷します。"));
        QCOMPARE(s.button("cmdBack")->toolTip(), QStringLiteral("フロー画面に戻ります。"));
        QVERIFY(s.find<QLineEdit>("txtTenkey2"));
        QVERIFY(s.find<QLineEdit>("txtName"));
        QVERIFY(s.find<QLineEdit>("txtTEL"));
        QVERIFY(s.find<QCheckBox>("ChkUnlimited"));
        QVERIFY(s.find<QComboBox>("cmbSetting2"));
        QVERIFY(s.find<QLabel>("lblSetumei"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(s.find<QRadioButton>(QStringLiteral("optSetting_%1").arg(i)));
        QVERIFY(s.find<QRadioButton>("optLineType_0"));
        QVERIFY(s.find<QLabel>("PicLineType_1"));
        // The kind list exists but stays hidden unless the form is opened in debug mode.
        QVERIFY(!s.find<QListWidget>("lstSelectMode")->isVisible());
        QCOMPARE(s.form()->windowTitle(), QStringLiteral("動作設定"));
        // Row 0 is the heading. Column 3 holds the caption of a setting and column 4 its value.
        QCOMPARE(s.grid(2)->text(0, 4), QStringLiteral("設定内容"));
        QCOMPARE(s.grid(2)->text(3, 3), QStringLiteral("ベル中呼出先"));
    }
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(s.grid(k)->isVisible(), k == kind);
    QCOMPARE(s.grid(kind)->activeRow(), 1);
    QCOMPARE(s.form()->currentItemNo(), tensou::itemNo(kind, 1));
    QVERIFY(!gfDataChanged);
    // The shown values are those the store holds.
    if (kind == 2)
        QCOMPARE(s.grid(2)->text(9, 4), QStringLiteral("無制限"));
    s.shot(QStringLiteral("kind%1").arg(kind));
    // Each row's panel, looked at once per kind.
    for (int row = 1; row <= tensou::gridRows(kind); ++row) {
        s.chooseRow(kind, row);
        s.shot(QStringLiteral("kind%1_row%2").arg(kind).arg(row, 2, 10, QLatin1Char('0')));
    }
    QVERIFY(!gfDataChanged);
}

void tst_frmTensouSetting::opensFromTheFlowBoxes_data()
{
    QTest::addColumn<int>("flowKind");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("panel");
    // The flow screen numbers its kinds differently from this form: flow kind 0 leads to kind 2
    // and flow kind 5 to kind 1. In these cases the row equals the last two digits of the item,
    // because none of them lies below the extra row 3 of kinds 2 and 4.
    QTest::addRow("selection settings") << 0 << "" << "cmdSetting_0" << 101 << 1 << "fraNumber";
    QTest::addRow("tree bell") << 1 << "" << "cmdSetting_1" << 301 << 1 << "fraNumber";
    QTest::addRow("direct call time") << 2 << "" << "cmdSetting_18" << 208 << 8 << "fraNumber";
    QTest::addRow("hold calling number") << 4 << "selective" << "cmdSetting_41" << 405 << 5 << "fraTenKey";
    // This box and the next row's are the same button, cmdSetting_40. It leads to item 403, or to
    // item 413 once the traffic tally is on.
    QTest::addRow("hold bell") << 4 << "" << "cmdSetting_40" << 403 << 3 << "fraNumber";
    QTest::addRow("hold traffic") << 4 << "traffic" << "cmdSetting_40" << 413 << 13 << "fraOption";
    QTest::addRow("answer-only count") << 5 << "" << "cmdSetting_43" << 4 << 4 << "fraTenKey";
}

void tst_frmTensouSetting::opensFromTheFlowBoxes()
{
    QFETCH(int, flowKind);
    QFETCH(QString, setup);
    QFETCH(QString, box);
    QFETCH(int, item);
    QFETCH(int, row);
    QFETCH(QString, panel);
    Screens s;
    // The records must be set before the flow screen opens, since the boxes it offers and their
    // targets depend on them.
    if (setup == QLatin1String("selective"))
        s.data.item(401, 1);
    if (setup == QLatin1String("traffic"))
        s.data.item(413, 1);
    s.frame->changeForm(QStringLiteral("frmFlow"), nullptr, screens::ScreenArgs{.editTransKind = flowKind});
    // Deletes the screens that were replaced but are still waiting for deletion, so the lookup by
    // name below cannot find a button of an old screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    click(s.button(box));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmTensouSetting"));
    QVERIFY(s.form());
    QCOMPARE(s.form()->currentItemNo(), item);
    // Recovers the kind from the item number by integer division: 405 gives 4 + 1 = 5, and item 4
    // gives 0 + 1 = 1.
    const int kind = item / 100 + 1;
    QCOMPARE(s.grid(kind)->activeRow(), row);
    QCOMPARE(s.grid(kind)->activeCol(), 3);
    QVERIFY(s.find<QGroupBox>(panel)->isVisible());
    QCOMPARE(s.find<QGroupBox>("frasetting")->title(), tensou::itemByNo(item)->caption);
    click(s.button("cmdBack"));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmFlow"));
}

// Only up, down, page up and page down choose a row from the keyboard; hold rows 2 and 13 then
// read "しない" / "する".
void tst_frmTensouSetting::movementKeysChooseRows()
{
    Screens s;
    s.open(5, 0);
    SpreadGrid *g = s.grid(5);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(s.form()->currentItemNo(), 402);
    // The caption depends on how the row was reached: by key it is the short wording, and the
    // mouse choice of the same row below gives the longer one.
    QCOMPARE(s.find<QRadioButton>("optSetting_0")->text(), QStringLiteral("しない"));
    s.chooseRow(5, 2);
    QCOMPARE(s.find<QRadioButton>("optSetting_0")->text(), QStringLiteral("使用しない"));
    // Row 3 is made active without being chosen. Return and Tab must leave the form on item 402
    // with its option panel, though the grid highlights another row.
    g->setActiveCell(3, 3);
    QTest::keyClick(g, Qt::Key_Return);
    QTest::keyClick(g, Qt::Key_Tab);
    QCOMPARE(s.form()->currentItemNo(), 402); // no row chosen
    QVERIFY(s.find<QGroupBox>("fraOption")->isVisible());
    QTest::keyClick(g, Qt::Key_Up);
    // Up from row 3 lands on row 2, which also shows that Return and Tab did not move the active
    // row.
    QCOMPARE(g->activeRow(), 2);
    QCOMPARE(s.form()->currentItemNo(), 402);
    QVERIFY(!gfDataChanged);
}

void tst_frmTensouSetting::numberPanelStoresWithinBounds()
{
    Screens s;
    s.open(2, 108);
    // Item 108 is set 8 of kind 2, which sits one row lower because of the destination row.
    QCOMPARE(s.grid(2)->activeRow(), 9);
    QCOMPARE(s.form()->minValue(), 10);
    QCOMPARE(s.form()->maxValue(), 240);
    // The first digit starts a new number instead of extending the stored 30. The grid therefore
    // shows 2, while the record waits for a value in range.
    click(s.button("cmdTenKey2_2"));
    QCOMPARE(s.data.itemValue(108), 30); // below the minimum: shown, not stored
    QCOMPARE(s.grid(2)->text(9, 4), QStringLiteral("2秒"));
    click(s.button("cmdTenKey2_5"));
    QCOMPARE(s.data.itemValue(108), 25);
    click(s.button("cmdTenKey2_0"));
    QCOMPARE(s.data.itemValue(108), 240);
    QCOMPARE(s.find<QLineEdit>("txtTenkey2")->text(), QStringLiteral("240"));
    QCOMPARE(s.grid(2)->text(9, 4), QStringLiteral("240秒"));
    QVERIFY(gfDataChanged);
    // The keyboard reaches the panel through the form, and Delete stores the 初期値.
    s.chooseRow(2, 4);
    QVERIFY(s.form()->keyPreview());
    // The key goes to the grid, not to the number panel. With keyPreview on, the form sees it
    // first and passes it on as a digit.
    QTest::keyClick(s.grid(2), Qt::Key_7);
    QCOMPARE(s.data.itemValue(103), 7);
    QTest::keyClick(s.grid(2), Qt::Key_Delete);
    QCOMPARE(s.data.itemValue(103), 5);
    // Voice-warp transfer: the bell count offers 1-5 and each digit is the value.
    s.data.voiceWarp(true);
    s.chooseRow(2, 1);
    QVERIFY(!s.button("cmdTenKey2_6")->isVisible());
    QCOMPARE(s.form()->maxValue(), 5);
    click(s.button("cmdTenKey2_4"));
    // The second digit replaces the first, so 4 then 3 stores 3 and not a 43 cut back to the
    // maximum.
    click(s.button("cmdTenKey2_3"));
    QCOMPARE(s.data.itemValue(101), 3);
}

void tst_frmTensouSetting::unlimitedBoxStoresAndMarks()
{
    Screens s;
    s.data.item(310, 0);
    s.open(4, 310);
    auto *box = s.find<QCheckBox>("ChkUnlimited");
    QVERIFY(box->isVisible() && box->isChecked());
    // While the box is ticked the digit buttons are off, and keyPreview is off as well. Without
    // the second, keyboard digits could still overwrite the unlimited value.
    QVERIFY(!s.button("cmdTenKey2_1")->isEnabled());
    QVERIFY(!s.form()->keyPreview());
    QVERIFY(!gfDataChanged);
    // Clearing the box has to store a real time, here 30, because 0 would still mean unlimited.
    click(box);
    QCOMPARE(s.data.itemValue(310), 30);
    QVERIFY(s.button("cmdTenKey2_1")->isEnabled());
    QVERIFY(gfDataChanged);
    click(box);
    QCOMPARE(s.data.itemValue(310), 0);
    QCOMPARE(s.grid(4)->text(11, 4), QStringLiteral("無制限"));
    // Choosing a row with another stored value clears the box for display only.
    s.data.item(108, 45);
    gfDataChanged = false;
    // Row 12 is item 311, which has no such box. Hiding and clearing the box from code must not
    // act like the operator's click, or it would write 30 to item 310 and set the changed flag.
    s.chooseRow(4, 12);
    QVERIFY(!box->isVisible());
    QCOMPARE(s.data.itemValue(310), 0);
    QVERIFY(!gfDataChanged);
}

void tst_frmTensouSetting::selectDigitsAsks()
{
    Screens s;
    // Registers a selection number of one digit, so that a change to two digits no longer matches
    // and the question comes up.
    s.data.exec("UPDATE tblTransInfo SET fldSelectNo = '1', fldUse = -1, fldTransNo1 = 0 WHERE fldGroupNo = 1 AND fldStepNo = 1");
    s.open(2, 105);
    s.boxes.answer(platform::msgbox::IdNo);
    click(s.find<QRadioButton>("optSetting_1"));
    QCOMPARE(s.boxes.asked().size(), 1);
    QVERIFY(s.boxes.asked()[0].text.startsWith(QStringLiteral("選択番号の桁数が一致しない登録があります。")));
    QCOMPARE(s.data.itemValue(105), 1);
    // After No the form has to put the old button back itself, because the click had already moved
    // the mark to the other one.
    QVERIFY(s.find<QRadioButton>("optSetting_0")->isChecked());
    QCOMPARE(s.grid(2)->text(6, 4), QStringLiteral("1桁"));
    s.boxes.answer(platform::msgbox::IdYes);
    click(s.find<QRadioButton>("optSetting_1"));
    QCOMPARE(s.data.itemValue(105), 2);
    QCOMPARE(s.grid(2)->text(6, 4), QStringLiteral("2桁"));
}

void tst_frmTensouSetting::holdLockAndNumberRules()
{
    Screens s;
    s.data.item(413, 1);
    s.data.itemTel(405, "1");
    s.data.itemTel(406, "3");
    s.open(5, 0);
    SpreadGrid *g = s.grid(5);
    // With the tally on, rows 8 and 13 stay open. Row 13 has to, since it holds the switch that
    // ends the lock.
    for (int r = 1; r <= 13; ++r)
        QCOMPARE(g->rowRole(r) == SpreadGrid::RowRole::Locked, r != 8 && r != 13);
    QVERIFY(!s.find<QRadioButton>("optSetting_0")->isEnabled()); // item 401 opens disabled
    s.shot(QStringLiteral("hold_locked"));
    // A locked row can still be chosen and read, but its buttons, its frame and the keyboard route
    // are all off.
    s.chooseRow(5, 3);
    QVERIFY(!s.button("cmdTenKey2_1")->isEnabled());
    QVERIFY(!s.find<QGroupBox>("frasetting")->isEnabled());
    QVERIFY(!s.form()->keyPreview());
    s.chooseRow(5, 8);
    QVERIFY(s.button("cmdTenKey2_1")->isEnabled());
    // Releasing the tally unlocks every row at once.
    s.chooseRow(5, 13);
    click(s.find<QRadioButton>("optSetting_0"));
    QCOMPARE(s.data.itemValue(413), 0);
    // The roles are read straight after the click, without reopening the form, so the grid must
    // refresh them as part of storing item 413.
    for (int r = 1; r <= 13; ++r)
        QCOMPARE(g->rowRole(r), SpreadGrid::RowRole::Normal);
    // The calling number may not equal the repeat number, and the other way round.
    s.chooseRow(5, 5);
    // Delete is hidden for the calling number, so it cannot be emptied from here. The repeat
    // number in row 6 does offer it, as used below.
    QVERIFY(!s.button("cmdDel")->isVisible());
    // 3 is the repeat number, so the entry is refused and the calling number stays 1. The 0 that
    // follows is free and is stored.
    click(s.button("cmdNumber_3"));
    QCOMPARE(s.boxes.texts().last(), QStringLiteral("繰返番号と違う番号を設定してください。"));
    QCOMPARE(s.data.at("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 405").toString(), QStringLiteral("1"));
    click(s.button("cmdNumber_0"));
    QCOMPARE(s.data.at("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 405").toString(), QStringLiteral("0"));
    s.chooseRow(5, 6);
    // The calling number is now 0, so the same digit is refused on this side. The check therefore
    // works from the current number and not from the one present at opening.
    click(s.button("cmdNumber_0"));
    QCOMPARE(s.boxes.texts().last(), QStringLiteral("呼出番号と違う番号を設定してください。"));
    click(s.button("cmdDel"));
    QCOMPARE(s.data.at("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 406").toString(), QString());
    QCOMPARE(g->text(6, 4), QString());
}

void tst_frmTensouSetting::switchTimeNeedsAnotherAction()
{
    Screens s;
    // Value 0 of item 412 means the line is cut after the second message, which rules out the
    // switch time. It also has to be in place before the form opens.
    s.data.item(412, 0);
    s.open(5, 411);
    auto *box = s.find<QCheckBox>("ChkUnlimited");
    QCOMPARE(box->text(), QStringLiteral("転送種別切替時"));
    click(box);
    QCOMPARE(s.boxes.texts().last(), QStringLiteral("お待たせ第２後の動作が回線切断の場合は、転送種別切替時に設定できません。"));
    // The refusal must undo the tick as well as skip the write, or the box would show a setting
    // that the record does not hold.
    QVERIFY(!box->isChecked());
    QCOMPARE(s.data.itemValue(411), 10);
    // Changed directly in the database while the form is open. The next click is accepted, so the
    // rule must read the record at each click and not keep a copy.
    s.data.item(412, 1);
    click(box);
    QCOMPARE(s.data.itemValue(411), 65535);
    QCOMPARE(s.grid(5)->text(11, 4), QStringLiteral("転送種別切替時"));
    s.chooseRow(5, 12);
    // The same rule from the other side: once item 411 holds 65535, the cut-off choice of item 412
    // is disabled, so the two cannot be brought into conflict in either order.
    QVERIFY(!s.find<QRadioButton>("optSetting_0")->isEnabled());
    QVERIFY(s.find<QRadioButton>("optSetting_1")->isEnabled());
}

void tst_frmTensouSetting::directAdditionalNumber()
{
    Screens s;
    s.data.connectType(3);
    s.data.exec("UPDATE tblSetting SET fldValue = 12 WHERE fldOrder = 331 AND fldLineNo = 1");
    s.data.item(204, 8);
    s.open(3, 205);
    // The allowed length is setting 331 less item 204: 12 - 8 = 4.
    QCOMPARE(s.grid(3)->text(5, 3), QStringLiteral("付加する電話番号 (4桁)"));
    // Five digits are clicked where four fit. The fifth must be dropped, neither stored nor
    // pushing out the first, hence 1234.
    for (int d : {1, 2, 3, 4, 5})
        click(s.button(QStringLiteral("cmdNumber_%1").arg(d)));
    QCOMPARE(s.data.at("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 205").toString(), QStringLiteral("1234"));
    QCOMPARE(s.grid(3)->text(5, 4), QStringLiteral("1234"));
    click(s.button("cmdDel"));
    QCOMPARE(s.data.at("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 205").toString(), QString());
    // Item 204 rewrites the caption with the new allowed length.
    s.chooseRow(3, 4);
    click(s.button("cmdNumber_3"));
    // Item 204 is now 3, so the length becomes 12 - 3 = 9. The caption changes in row 5 while row
    // 4 is the chosen one, so storing one item has to refresh another row.
    QCOMPARE(s.grid(3)->text(5, 3), QStringLiteral("付加する電話番号 (9桁)"));
}

void tst_frmTensouSetting::generalDestinationMarksChanged()
{
    Screens s;
    s.data.connectType(0);
    s.open(2, 0);
    s.chooseRow(2, 3);
    // Row 3 has no item number, so the ordinary settings frame gives way to the destination panel.
    QVERIFY(s.find<QGroupBox>("fraCallTo")->isVisible());
    QVERIFY(!s.find<QGroupBox>("frasetting")->isVisible());
    QCOMPARE(s.find<QLabel>("lblSetumei")->text(), QStringLiteral("本装置が着信に応答するまでの間、T1,T2を呼び出しするときの呼出先を設定します。"));
    // With this connection type a telephone destination is not offered, which leaves the general
    // one as the choice.
    QVERIFY(!s.find<QRadioButton>("optLineType_0")->isEnabled());
    s.shot(QStringLiteral("kind2_callto"));
    click(s.find<QRadioButton>("optLineType_1"));
    QCOMPARE(s.data.at("SELECT fldTransNo1 FROM tblTransInfo WHERE fldGroupNo = 21").toInt(), 0);
    QCOMPARE(s.grid(2)->text(3, 4), QStringLiteral("一般/ND"));
    QVERIFY(gfDataChanged);
    // The answer to the delete question has to be waiting before the click, since the click opens
    // the box at once.
    s.boxes.answer(platform::msgbox::IdYes);
    click(s.button("cmdTelDel"));
    QCOMPARE(s.boxes.texts().last(), QStringLiteral("ベル中呼出先の登録を削除しますか？"));
    // Deleting stores 255, not 0, because 0 is the general destination. The grid text tells them
    // apart too: empty here, a caption for 0.
    QCOMPARE(s.data.at("SELECT fldTransNo1 FROM tblTransInfo WHERE fldGroupNo = 21").toInt(), 255);
    QCOMPARE(s.grid(2)->text(3, 4), QString());
}

void tst_frmTensouSetting::dialInDestinationPick()
{
    Screens s;
    s.data.connectType(3); // modem dial-in: 10 digits on line 1
    int a = 0, c = 0;
    {
        registration::TransListClass list(s.data.db());
        a = list.TransSet({QStringLiteral("本社"), QStringLiteral("0312345678"), 0}, 0);
        c = list.TransSet({QString(), QStringLiteral("0398765432"), 0}, 0);
        list.TransRelease(quint8(a));
        list.TransRelease(quint8(c));
    }
    const auto uses = [&s](int n) { return s.data.at("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = ?", {n}).toInt(); };
    const auto stored = [&s] { return s.data.at("SELECT fldTransNo1 FROM tblTransInfo WHERE fldGroupNo = 21").toInt(); };
    registration::TransListItem answer;
    int asked = 0;
    // The picker captures answer by reference, so the test changes what the next click returns by
    // assigning to it, without installing a new picker.
    frmTensouSetting::setDestPicker([&](bool dialIn, bool general, const registration::TransListItem &) {
        ++asked;
        // QVERIFY leaves its function with a plain return on failure, which a lambda returning a
        // value cannot contain. The inner lambda returns nothing and so can hold it.
        [&] { QVERIFY(dialIn && !general); }();
        return answer;
    });
    s.open(2, 0);
    s.chooseRow(2, 3);
    answer = {QStringLiteral("本社"), QStringLiteral("0312345678"), 0};
    click(s.button("cmdAs"));
    QCOMPARE(asked, 1);
    QCOMPARE(stored(), a);
    QCOMPARE(uses(a), 1);
    QCOMPARE(s.grid(2)->text(3, 4), QStringLiteral("本社"));
    QVERIFY(s.find<QLabel>("PicLineType_0")->isVisible());
    QVERIFY(gfDataChanged);
    click(s.button("cmdAs")); // the same entry again keeps its count
    QCOMPARE(uses(a), 1);
    // Five digits where this dial-in type wants ten. The message comes up, the record keeps entry
    // a, and the number field is emptied instead of showing the refused number.
    answer = {QStringLiteral("支店"), QStringLiteral("12345"), 0};
    click(s.button("cmdAs"));
    QCOMPARE(s.boxes.texts().last(), QStringLiteral("転送先の桁数が一致しないので、登録できません。"));
    QCOMPARE(stored(), a);
    QCOMPARE(s.find<QLineEdit>("txtTEL")->text(), QString());
    answer = {QString(), QStringLiteral("0398765432"), 0};
    click(s.button("cmdAs"));
    QCOMPARE(stored(), c);
    // Moving to another entry gives back the use of the old one and takes one on the new, so the
    // counts swap from 1 and 0 to 0 and 1.
    QCOMPARE(uses(a), 0);
    QCOMPARE(uses(c), 1);
    QCOMPARE(s.grid(2)->text(3, 4), QStringLiteral("0398765432"));
    // A cancelled pick changes nothing.
    answer = {};
    click(s.button("cmdAs"));
    QCOMPARE(stored(), c);
}

void tst_frmTensouSetting::debugKindList()
{
    Screens s;
    // The form looks at this flag while opening, so it must be set before open(). It is cleared
    // before the first check because a failing check leaves the function at once and would carry
    // debug mode into the next tests.
    gfDebugMode = true;
    s.open(4, 0);
    auto *list = s.find<QListWidget>("lstSelectMode");
    gfDebugMode = false;
    QVERIFY(list->isVisible());
    // List rows start at 0 and kinds at 1, so kind 4 is row 3.
    QCOMPARE(list->currentRow(), 3);
    list->setCurrentRow(4);
    QVERIFY(s.grid(5)->isVisible());
    QVERIFY(!s.grid(4)->isVisible());
    QCOMPARE(s.form()->currentModeNo(), 5);
    QCOMPARE(s.form()->currentItemNo(), 301); // kept until a row is chosen
}

void tst_frmTensouSetting::backAndMenu()
{
    Screens s;
    s.open(1, 0);
    click(s.button("cmdBack"));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmFlow"));
    QVERIFY(!gdbWork); // the screen works on a connection of its own, never the shared one
    s.open(1, 0);
    auto *menuBackto = s.find<QAction>("menuBackto");
    QVERIFY(menuBackto);
    QCOMPARE(menuBackto->text(), QStringLiteral("編集メニュー画面へ戻る"));
    menuBackto->trigger();
    // Lets the old form be deleted now, so that leaving by the menu is exercised to its end within
    // this test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(s.frame->currentFormName() != QStringLiteral("frmTensouSetting"));
}

void tst_frmTensouSetting::printsEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("row");
    // The last column is a text that should appear on this kind's page. For kind 3 it stops at the
    // bracket, because the digit count after it depends on other settings.
    QTest::addRow("answer-only") << 1 << "応答専用" << "ダイヤルイン呼出時間";
    QTest::addRow("selection") << 2 << "選択転送" << "一般/ND";
    QTest::addRow("direct") << 3 << "ダイレクト転送" << "付加する電話番号 (";
    QTest::addRow("tree") << 4 << "ツリー転送" << "案内２、３送出回数";
    QTest::addRow("hold") << 5 << "お待たせ" << "お待たせ第２開始時";
}

void tst_frmTensouSetting::printsEachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, row);
    Screens s;
    // Gives the pages something to find: a general destination for the kind 2 row, and value 3 of
    // item 410 for the kind 5 row.
    s.data.exec("UPDATE tblTransInfo SET fldTransNo1 = 0, fldUse = -1 WHERE fldGroupNo = 21");
    s.data.item(410, 3);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("settings.pdf"));
    printToPdf(pdf);
    s.open(kind, 0);
    click(s.button("cmdPrint"));
    // The printout reports a failure through a message box, so no box at all is the first sign of
    // success; any texts are joined for the failure output.
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join('|')));
    QVERIFY(QFile::exists(pdf));
    QProcess p;
    // Reads the page back with the external pdftotext tool, which must be installed. The final "-"
    // sends the text to standard output instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    // Compatibility normalisation turns full-width characters into plain ones, so ２ becomes 2. The
    // page text and each needle go through it alike, or a different form of the same character
    // would fail the search.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    const auto has = [&text](const QString &needle) { return text.contains(needle.normalized(QString::NormalizationForm_KC)); };
    QVERIFY2(has(title), qPrintable(text.left(400)));
    QVERIFY2(has(QStringLiteral("設定内容")), qPrintable(text.left(400)));
    QVERIFY2(has(row), qPrintable(text));
    QFile::copy(pdf, testsupport::shotDir() + QStringLiteral("/print%1.pdf").arg(kind));
    QVERIFY(!gfDataChanged);
}

void tst_frmTensouSetting::printFailureReportsAndCarriesOn_data()
{
    QTest::addColumn<int>("kind");
    for (int k = 1; k <= 5; ++k)
        QTest::addRow("kind%d", k) << k;
}

// A printer that cannot print reports message 201 and leaves the screen as it was, every kind alike.
void tst_frmTensouSetting::printFailureReportsAndCarriesOn()
{
    QFETCH(int, kind);
    Screens s;
    // The folder does not exist, so the print job cannot start although the dialog itself answered
    // OK.
    printToPdf(QStringLiteral("/nonexistent-folder/settings.pdf"));
    s.open(kind, 0);
    click(s.button("cmdPrint"));
    // Exactly one box: the failure must be reported once, not again for each later step of the
    // same print.
    QCOMPARE(s.boxes.asked().size(), 1);
    QVERIFY2(s.boxes.texts().first().startsWith(QStringLiteral("プリンタ出力中にエラーが発生しました。")), qPrintable(s.boxes.texts().first()));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmTensouSetting"));
    QVERIFY(!gdbWork);
}

// Supplies main() with an application object and runs the slots. The generated include below is
// needed because the Q_OBJECT class is defined in this source and not in a header, and it must
// come after the class.
QTEST_MAIN(tst_frmTensouSetting)
#include "tst_frmTensouSetting.moc"
