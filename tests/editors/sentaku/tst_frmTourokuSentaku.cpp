// The selection transfer editor, driven offscreen inside the frame window.
#include "editors/FlowFixture.h"

#include "common/SpreadGrid.h"
#include "model/TransKind.h"
#include "editors/flow/FlowScreens.h"
#include "editors/sentaku/frmTourokuSentaku.h"
#include "print/ui/mdlPrintDialog.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/PasteLimit.h"
#include "support/ScreenRig.h"
#include "support/TypeText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace editors::sentaku;
using common_ui::SpreadGrid;
namespace mb = platform::msgbox;

namespace {

// Shows the frame window on a test database and gives the tests short ways to fill tables and
// reach controls by name. Rows and settings are written before open(), because the tests expect
// them on the screen right after it.
struct Editor : testsupport::ScreenRig<FlowDb> {
    Editor()
    {
        // Both groups of screens are registered before the frame is shown, since the tests open
        // them by name and one test starts from the flow screen.
        registerSentakuScreen();
        flow::registerFlowScreens();
        data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 4 WHERE fldOrder IN (330, 331)"));
        showFrame(920, 720);
    }
    // The picker and the print handler are set through free functions and would outlive the
    // editor, so they are emptied here; one left behind could act in the next test. The frame is
    // closed first.
    ~Editor()
    {
        closeFrame();
        setDestinationPicker({});
        print::setPrintDialogHandler({});
    }
    // A test can start from another screen by giving its form name; the transfer kind stays the
    // selection kind either way.
    void open(const char *form = "frmTourokuSentaku")
    {
        openForm(QLatin1String(form), screens::ScreenArgs{.editTransKind = TRANSKIND_SENTAKU});
    }
    frmTourokuSentaku *ed() const { return screen<frmTourokuSentaku>(); }
    template <typename T>
    T *find(const QString &name) const { return need<T>(name, __FILE__, __LINE__); }
    QLineEdit *edit(const char *name) const { return find<QLineEdit>(QLatin1String(name)); }
    SpreadGrid *grid() const { return find<SpreadGrid>(QStringLiteral("ssAnsTrans")); }
    // Replaces a destination that has the same number. The use count is whatever the test passes,
    // so it has to fit the rows written with entry() when a delete is checked afterwards.
    void dest(int no, const QString &name, const QString &tel, int lineType = 0, int uses = 0)
    {
        data.exec(QStringLiteral("INSERT OR REPLACE INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, ?)"),
                  {no, name, tel, lineType, uses});
    }
    // Writes straight into an existing row, past the store: no use count changes, the pattern is
    // not marked as used, and the third destination stays as it was. True is -1 in these columns,
    // and 255 means no destination.
    void entry(int g, int s, const QString &sel, int t1, int t2 = 255, bool c12 = false, int callCh = 0)
    {
        data.exec(QStringLiteral("UPDATE tblTransInfo SET fldSelectNo = ?, fldTransNo1 = ?, fldTransNo2 = ?, fldCall1To2 = ?, fldUse = -1, fldTransCut = 0, "
                                 "fldCallCh = ? WHERE fldGroupNo = ? AND fldStepNo = ?"),
                  {sel, t1, t2, c12 ? -1 : 0, callCh, g, s});
    }
    void shot(const char *name)
    {
        if (ed())
            ScreenRig::shot(QLatin1String(name), ed());
    }
};

using testsupport::click;

// Makes the row active and then clicks it as a user would. Grid rows count from 1 and model rows
// from 0, so row 10 is clicked at model index 9.
void clickRow(SpreadGrid *g, int row)
{
    g->setActiveCell(row, 1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row - 1, 0)).center());
}

// A failed QVERIFY leaves just this helper: the failure is recorded, but the calling test runs on.
// The box is cleared first so that the text replaces what it showed.
void type(QLineEdit *box, const QString &text)
{
    QVERIFY(box && box->isEnabled());
    box->clear();
    testsupport::enterText(box, text);
}

// Shifts each decimal digit to its full-width form, counted from U+FF10: 12 becomes U+FF11 and
// U+FF12.
QString fullWidth(int n)
{
    QString s;
    for (QChar c : QString::number(n))
        s += QChar(c.unicode() - '0' + 0xFF10);
    return s;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one it is named after. Each test keeps its own Editor on the stack, so the frame is closed when
// the test ends, even after a failed check.
class tst_frmTourokuSentaku : public QObject {
    Q_OBJECT
private slots:
    void controlsAndCaptions();
    void callNextPresetsByConnection_data();
    void callNextPresetsByConnection();
    void patternColoursFollowBothPasses();
    void openingClosesGaps();
    void guidanceChoice();
    void deletingAPatternRestoresTheTemplateName();
    void deletingAnEntryClosesUp();
    void menuGoesToTheEditMenuKeepingTheName();
    void newUserStoresLeavesAndFindsEntries();
    void overlongPatternNamePasteIsTold();
    void everyLimitedBoxRefusesAnOverlongPaste_data();
    void everyLimitedBoxRefusesAnOverlongPaste();
};

void tst_frmTourokuSentaku::controlsAndCaptions()
{
    Editor e;
    e.open();
    QVERIFY(e.ed());
    // Control names count from 0, patterns from 1 and channels from 6, so index 19 is pattern 20
    // with 25ch.
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(e.find<QRadioButton>(QStringLiteral("optPattern_%1").arg(i))->text(), QStringLiteral("パターン") + fullWidth(i + 1));
        QCOMPARE(e.find<QLabel>(QStringLiteral("lblPatternCh_%1").arg(i))->text(), QStringLiteral("%1ch").arg(i + 6));
    }
    QVERIFY(e.find<QRadioButton>(QStringLiteral("optPattern_0"))->isChecked());
    const std::pair<const char *, const char *> labels[] = {
        {"lblPatternName", "パターン名"}, {"lblKetaLength", "選択番号(1桁)"}, {"lblFrame1", "第１転送先"}, {"lblCallToTitle", "呼出案内"},
        {"lblArrivalChTitle", "着信案内"}, {"lblCallCh", "使用しない"},     {"lblArrivalCh", "使用しない"}, {"lblName_2", "転送先名"},
        {"lblTEL_1", "電話番号"},          {"lblLineType_0", "転送種別"},   {"Label6_0", "ﾀﾞｲﾔﾙｲﾝ"},        {"Label5_1", "ﾎﾞｲｽﾜｰﾌﾟ"},
        {"Label7_2", "ﾌｯｷﾝｸﾞ"},            {"Label4_0", "一般/ND"},
    };
    for (const auto &[name, text] : labels)
        QCOMPARE(e.find<QLabel>(QLatin1String(name))->text(), QString::fromUtf8(text));
    QCOMPARE(e.find<QGroupBox>(QStringLiteral("fraTensou"))->title(), QStringLiteral("転送先設定"));
    QCOMPARE(e.find<QCheckBox>(QStringLiteral("chkCall1to2"))->text(), QStringLiteral("第２転送先"));
    QCOMPARE(e.find<QCheckBox>(QStringLiteral("chkCall2to3"))->text(), QStringLiteral("第３転送先"));
    const std::tuple<const char *, const char *, const char *> buttons[] = {
        {"cmdSet", "登録", "入力内容を登録します。"},
        {"CmdDel", "削除", "登録内容を削除します。"},
        {"CmdDialDel", "パターン削除", "選択中のパターンの登録をすべて削除します。"},
        {"cmdPrint", "印刷", "この画面で登録されている内容を印刷します。"},
        {"cmdHelp", "ヘルプ", "ヘルプファイルを表示します。"},
        {"cmdBack", "戻る", "フロー画面に戻ります。"},
        {"cmdAs_0", "一覧", "転送先登録の一覧を表示します。"},
        {"cmdAs_2", "一覧", "転送先登録の一覧を表示します。"},
    };
    for (const auto &[name, text, tip] : buttons) {
        auto *b = e.find<QPushButton>(QLatin1String(name));
        QCOMPARE(b->text(), QString::fromUtf8(text));
        QCOMPARE(b->toolTip(), QString::fromUtf8(tip));
    }
    QCOMPARE(e.find<QAction>(QStringLiteral("menuBackKey"))->text(), QStringLiteral("編集メニュー画面へ戻る"));
    QVERIFY(e.find<QAction>(QStringLiteral("menuHelp_Mokuzi")));

    SpreadGrid *g = e.grid();
    QCOMPARE(g->text(0, 0), QStringLiteral("選択"));
    QCOMPARE(g->rowTexts(0), (QStringList{QStringLiteral("第１転送先"), QStringLiteral("第２転送先"), QStringLiteral("第３転送先")}));
    // A free entry shows a single space as its selection number, not an empty cell. Later tests
    // use this to tell that a row is free.
    QCOMPARE(g->text(1, 0), QStringLiteral(" "));
    QCOMPARE(g->text(10, 0), QStringLiteral("未選択"));
    // The unselected entry hangs up.
    QCOMPARE(g->text(10, 1), QStringLiteral("切断"));
    QCOMPARE(g->shownBackColor(10, 1), QColor(0x40, 0x40, 0x40));
    QCOMPARE(g->shownForeColor(10, 1), QColor(255, 255, 255));
    QCOMPARE(g->text(10, 2), QString());
    QCOMPARE(g->shownBackColor(10, 2), QColor(255, 255, 255));
    QCOMPARE(g->activeRow(), 1);
    // One key is the length named in the caption 選択番号(1桁) above, and the box takes no more than
    // that.
    QCOMPARE(e.edit("txtSelect")->maxLength(), 1);
    // Item 110 is 0: the arrival guidance cannot be chosen.
    QVERIFY(!e.find<QToolButton>(QStringLiteral("cmdArrivalCh"))->isEnabled());
    QVERIFY(!e.find<QLabel>(QStringLiteral("lblArrivalCh"))->isEnabled());
    QVERIFY(e.find<QToolButton>(QStringLiteral("cmdCallCh"))->isEnabled());
    // A free entry: empty slot 1 with dial-in held, no badge, no second destination yet.
    QCOMPARE(e.ed()->lineOption(0), 0);
    QVERIFY(!e.find<QCheckBox>(QStringLiteral("chkCall1to2"))->isEnabled());
    // isHidden() asks about the badge itself. isVisible() would also be false because of a hidden
    // parent and so prove less.
    for (int i = 0; i < 4; ++i)
        QVERIFY(e.find<QFrame>(QStringLiteral("PicLineType1_%1").arg(i))->isHidden());
    e.shot("open");

    // Row 10 selected: the selection number box is disabled with the button face.
    clickRow(g, 10);
    // The unselected entry has no number to type, and without a first destination the later ones
    // stay closed.
    QVERIFY(e.ed()->unselected());
    QVERIFY(!e.edit("txtSelect")->isEnabled());
    QVERIFY(!e.edit("txtTEL_1")->isEnabled());
    QVERIFY(!e.find<QCheckBox>(QStringLiteral("chkCall2to3"))->isEnabled());
    e.shot("unselected");
}

// option is the line type expected in the second slot after the tick, with -1 for no expectation;
// generalEnabled tells whether the general line can be chosen there.
void tst_frmTourokuSentaku::callNextPresetsByConnection_data()
{
    QTest::addColumn<int>("connect");
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("generalEnabled");
    QTest::addRow("PB dial-in") << 2 << 0 << false;
    QTest::addRow("modem dial-in") << 3 << 0 << false;
    QTest::addRow("hooking") << 4 << 2 << false;
    QTest::addRow("general lines") << 0 << -1 << true; // nothing chosen: the slot keeps what it showed
}

// Ticking the second destination on an entry without one: the line type the unit allows.
void tst_frmTourokuSentaku::callNextPresetsByConnection()
{
    QFETCH(int, connect);
    QFETCH(int, option);
    QFETCH(bool, generalEnabled);
    Editor e;
    e.data.connectType(connect);
    // The second destination can be ticked once there is a first one, so the entry gets it here:
    // hooking (2) on connection 4, dial-in (0) on the others.
    e.dest(1, QStringLiteral("本社"), QStringLiteral("1234"), connect == 4 ? 2 : 0);
    e.entry(1, 1, QStringLiteral("1"), 1);
    e.open();
    clickRow(e.grid(), 1);
    auto *chk = e.find<QCheckBox>(QStringLiteral("chkCall1to2"));
    QVERIFY(chk->isEnabled());
    click(chk);
    QVERIFY(chk->isChecked());
    if (option >= 0)
        QCOMPARE(e.ed()->lineOption(1), option);
    // Slot index 1 is the second destination and line type 3 the general line.
    QCOMPARE(e.ed()->lineOptionEnabled(1, 3), generalEnabled);
    // The second destination is ticked but still empty, and the third stays closed.
    QVERIFY(!e.find<QCheckBox>(QStringLiteral("chkCall2to3"))->isEnabled());
    QVERIFY(e.edit("txtTEL_1")->isEnabled());
    QVERIFY(e.find<QLabel>(QStringLiteral("Label6_1"))->isEnabled());
    // Clearing it switches slots 2 and 3 off but keeps what was typed.
    type(e.edit("txtTEL_1"), QStringLiteral("5678"));
    click(chk);
    QVERIFY(!e.edit("txtTEL_1")->isEnabled());
    QCOMPARE(e.edit("txtTEL_1")->text(), QStringLiteral("5678"));
    QVERIFY(!e.find<QLabel>(QStringLiteral("Label6_1"))->isEnabled());
}

void tst_frmTourokuSentaku::patternColoursFollowBothPasses()
{
    Editor e;
    e.data.connectType(2);
    e.dest(1, QStringLiteral("本社"), QStringLiteral("1234"));
    e.dest(2, QStringLiteral("支店"), QStringLiteral("123"));
    // One entry each for patterns 2 to 5. The colour index below is one less than the pattern
    // number, so pattern 2 is patternColour(1).
    e.entry(2, 1, QStringLiteral("1"), 2);  // dial-in one digit short
    e.entry(3, 1, QStringLiteral("1"), 1);  // usable
    e.entry(4, 1, QStringLiteral("12"), 1); // two keys where one is set
    e.entry(5, 1, QStringLiteral("1"), 0);  // general on dial-in lines
    e.open();
    const QColor fault(0xFF, 0x80, 0x80), ok(0xC0, 0xC0, 0xFF), face = QApplication::palette().color(QPalette::Button);
    QCOMPARE(patternFaultColour(), fault);
    QCOMPARE(patternOkColour(), ok);
    // Patterns 1 and 20 have no entry and keep the plain button face.
    QCOMPARE(e.ed()->patternColour(0), face);
    QCOMPARE(e.ed()->patternColour(1), fault);
    QCOMPARE(e.ed()->patternColour(2), ok);
    QCOMPARE(e.ed()->patternColour(3), fault);
    QCOMPARE(e.ed()->patternColour(4), fault);
    QCOMPARE(e.ed()->patternColour(19), face);
    e.shot("colours");
}

void tst_frmTourokuSentaku::openingClosesGaps()
{
    Editor e;
    e.data.connectType(2);
    e.dest(1, QStringLiteral("本社"), QStringLiteral("1234"), 0, 1);
    e.dest(2, QStringLiteral("支店"), QStringLiteral("2345"), 0, 1);
    e.dest(3, QString(), QStringLiteral("3456"), 0, 1);
    // The entries sit at steps 2, 5 and 9 and carry those as selection numbers, so the numbers in
    // the grid tell which entry ended up in which row.
    e.entry(1, 2, QStringLiteral("2"), 1);
    e.entry(1, 5, QStringLiteral("5"), 2);
    e.entry(1, 9, QStringLiteral("9"), 3);
    e.open();
    SpreadGrid *g = e.grid();
    QCOMPARE(g->text(1, 0), QStringLiteral("2"));
    QCOMPARE(g->text(2, 0), QStringLiteral("5"));
    QCOMPARE(g->text(3, 0), QStringLiteral("9"));
    QCOMPARE(g->text(4, 0), QStringLiteral(" "));
    QCOMPARE(g->text(1, 1), QStringLiteral("本社"));
    QCOMPARE(g->text(3, 1), QStringLiteral("3456")); // no name: the number
    QCOMPARE(g->shownBackColor(2, 1), QColor(0xC0, 0xFF, 0xC0));
    // Closing up is written to the table when the editor opens, not just shown: step 9 is free
    // although nobody pressed the store button.
    QCOMPARE(e.data.at(QStringLiteral("SELECT fldUse FROM tblTransInfo WHERE fldGroupNo = 1 AND fldStepNo = 9")).toInt(), 0);
    // A switch to another pattern and back shows the same.
    click(e.find<QRadioButton>(QStringLiteral("optPattern_6")));
    // optPattern_6 is pattern 7, which has no entries, so the blank first row shows that the grid
    // was filled anew.
    QCOMPARE(e.ed()->patternNo(), 7);
    QCOMPARE(g->text(1, 0), QStringLiteral(" "));
    click(e.find<QRadioButton>(QStringLiteral("optPattern_0")));
    QCOMPARE(g->text(3, 0), QStringLiteral("9"));
    // A change of pattern goes to row 1 even if that row is in use, and loads its entry, hence the
    // 2 in the box. Opening the editor goes to the first free row instead, as the new user test
    // shows.
    QCOMPARE(g->activeRow(), 1);
    QCOMPARE(e.edit("txtSelect")->text(), QStringLiteral("2"));
}

void tst_frmTourokuSentaku::guidanceChoice()
{
    Editor e;
    // 215 and 226 are the first choices of the calling and the arrival list, so one key down from
    // the top row has to reach each of them.
    e.data.comment(215, QStringLiteral("営業時間のご案内"));
    e.data.comment(226, QStringLiteral("おつなぎします"));
    // With this item at 0 the arrival button is disabled, and its list could not be opened further
    // down.
    e.data.item(110, 1);
    e.open();
    auto *list = e.find<SpreadGrid>(QStringLiteral("ssCallCh"));
    QVERIFY(list->isHidden());
    click(e.find<QToolButton>(QStringLiteral("cmdCallCh")));
    QVERIFY(list->isVisible());
    QCOMPARE(list->activeRow(), 1);
    QCOMPARE(list->text(1, 1), QStringLiteral("OFF"));
    QCOMPARE(list->text(2, 1), QStringLiteral("215"));
    QCOMPARE(list->text(2, 3), QStringLiteral("営業時間のご案内"));
    e.shot("calling-list");
    // One key down from OFF reaches the row of 215. The editor keeps the place in the list and not
    // the number shown, so callCh() is 1.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(list->isHidden());
    QCOMPARE(e.ed()->callCh(), 1);
    QCOMPARE(e.find<QLabel>(QStringLiteral("lblCallCh"))->text(), QStringLiteral("営業時間のご案内"));
    // The arrival list, opened while the calling list is open, hides it.
    click(e.find<QToolButton>(QStringLiteral("cmdCallCh")));
    click(e.find<QToolButton>(QStringLiteral("cmdArrivalCh")));
    QVERIFY(list->isHidden());
    auto *arrival = e.find<SpreadGrid>(QStringLiteral("ssArrivalCh"));
    QVERIFY(arrival->isVisible());
    QTest::keyClick(arrival, Qt::Key_Down);
    // The Enter key of the keypad is a key of its own in Qt and has to choose just as Return does
    // above.
    QTest::keyClick(arrival, Qt::Key_Enter);
    QCOMPARE(e.ed()->arrivalCh(), 1);
    QCOMPARE(e.find<QLabel>(QStringLiteral("lblArrivalCh"))->text(), QStringLiteral("おつなぎします"));
}

void tst_frmTourokuSentaku::deletingAPatternRestoresTheTemplateName()
{
    Editor e;
    e.data.connectType(2);
    {
        // The template is made writable, changed and closed before the editor opens, so that the
        // deletion finds the name 代表 in it.
        QFile::setPermissions(gsRegistDatPath, QFile::ReadOwner | QFile::WriteOwner);
        DbHandle regist;
        gsbOpenDB(regist, gsRegistDatPath);
        QVERIFY(regist->execute(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = '代表' WHERE fldGroupNo = 1")));
        gsbCloseDB(regist);
    }
    e.dest(1, QStringLiteral("本社"), QStringLiteral("1234"), 0, 1);
    e.entry(1, 1, QStringLiteral("1"), 1);
    // The current name differs from the one in the template, so the name seen after the deletion
    // cannot be the old one left standing.
    e.data.exec(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = '変更後', fldUse = -1 WHERE fldGroupNo = 1"));
    e.open();
    QCOMPARE(e.edit("txtPatternName")->text(), QStringLiteral("変更後"));
    // The answer is set before the click, because the question is asked and answered inside it.
    e.boxes.answer(mb::IdYes);
    click(e.find<QPushButton>(QStringLiteral("CmdDialDel")));
    QCOMPARE(e.boxes.texts(), QStringList{QStringLiteral("このパターンを削除しますか？")});
    QCOMPARE(e.edit("txtPatternName")->text(), QStringLiteral("代表"));
    QCOMPARE(e.grid()->text(1, 0), QStringLiteral(" "));
    QCOMPARE(e.grid()->text(1, 1), QString());
    QCOMPARE(e.grid()->activeRow(), 1);
    // The deleted entry was the one use of this destination: 1 - 1 = 0.
    QCOMPARE(e.data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 1")).toInt(), 0);
    QCOMPARE(e.ed()->patternColour(0), QApplication::palette().color(QPalette::Button));
    QVERIFY(gfDataChanged);
}

void tst_frmTourokuSentaku::deletingAnEntryClosesUp()
{
    Editor e;
    e.data.connectType(2);
    e.dest(1, QStringLiteral("本社"), QStringLiteral("1234"), 0, 1);
    // The counts fit the rows written below: destination 2 is held by entries 2 and 3, the other
    // two by one entry each.
    e.dest(2, QStringLiteral("支店"), QStringLiteral("2345"), 0, 2);
    e.dest(3, QStringLiteral("倉庫"), QStringLiteral("3456"), 0, 1);
    e.entry(1, 1, QStringLiteral("1"), 1);
    // The entry to be deleted has a second destination and a calling guidance, so anything left
    // over in the boxes afterwards would show.
    e.entry(1, 2, QStringLiteral("2"), 2, 3, true, 4);
    e.entry(1, 3, QStringLiteral("3"), 2);
    e.open();
    SpreadGrid *g = e.grid();
    clickRow(g, 2);
    QVERIFY(e.find<QCheckBox>(QStringLiteral("chkCall1to2"))->isChecked());
    // No leaves the entry as it is.
    e.boxes.answer(mb::IdNo);
    click(e.find<QPushButton>(QStringLiteral("CmdDel")));
    QCOMPARE(e.boxes.texts(), QStringList{QStringLiteral("削除しますか？")});
    QCOMPARE(g->rowTexts(2), (QStringList{QStringLiteral("支店"), QStringLiteral("倉庫"), QString()}));
    QCOMPARE(e.edit("txtSelect")->text(), QStringLiteral("2"));
    e.boxes.answer(mb::IdYes);
    click(e.find<QPushButton>(QStringLiteral("CmdDel")));
    // Old entry 3 has moved up to row 2. Row 3 is now the first free one and becomes active with
    // empty boxes, ready for a new entry.
    QCOMPARE(g->text(2, 0), QStringLiteral("3"));
    QCOMPARE(g->rowTexts(2), (QStringList{QStringLiteral("支店"), QString(), QString()}));
    QCOMPARE(g->text(3, 0), QStringLiteral(" "));
    QCOMPARE(g->activeRow(), 3);
    QVERIFY(e.edit("txtSelect")->text().isEmpty());
    QVERIFY(!e.find<QCheckBox>(QStringLiteral("chkCall1to2"))->isChecked());
    QVERIFY(!e.find<QCheckBox>(QStringLiteral("chkCall1to2"))->isEnabled());
    QCOMPARE(e.find<QLabel>(QStringLiteral("lblCallCh"))->text(), QStringLiteral("使用しない"));
    // The moved entry still uses destination 2, so 2 - 1 = 1 is left. Destination 3 was used
    // through slot 2 of the deleted entry and drops to 0.
    QCOMPARE(e.data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 2")).toInt(), 1);
    QCOMPARE(e.data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 3")).toInt(), 0);
    e.shot("deleted");
}

void tst_frmTourokuSentaku::menuGoesToTheEditMenuKeepingTheName()
{
    Editor e;
    e.open();
    click(e.find<QRadioButton>(QStringLiteral("optPattern_2")));
    // The brackets and the asterisk are dropped when the name is written, so the table gets 夜間.
    type(e.edit("txtPatternName"), QStringLiteral("夜間[*]"));
    // Lowered after the typing, so the check at the end sees what leaving the screen does: the
    // name is written, yet the data does not count as changed.
    gfDataChanged = false;
    e.find<QAction>(QStringLiteral("menuBackKey"))->trigger();
    // Deletes requested with deleteLater() wait for an event loop. None is running in the test, so
    // the waiting ones are carried out here before the new form is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(e.frame->currentFormName(), QStringLiteral("frmEditMenu"));
    QCOMPARE(e.data.at(QStringLiteral("SELECT fldGroupName FROM tblAnsTrans WHERE fldGroupNo = 3")).toString(), QStringLiteral("夜間"));
    QVERIFY(!gfDataChanged);
}

// As a new user: from the call flow of the selection kind into pattern 1, three entries with
// destinations, store, leave, come back and find them; then print.
void tst_frmTourokuSentaku::newUserStoresLeavesAndFindsEntries()
{
    Editor e;
    e.data.connectType(2);
    e.dest(7, QStringLiteral("総務"), QStringLiteral("2002"));
    // Stands in for the destination list. It returns 総務 when dial-in is allowed and an empty item
    // otherwise, so the number arriving in the box also shows that the editor asked for dial-in.
    setDestinationPicker([](bool, bool dialIn, bool, bool, const registration::TransListItem &, QWidget *) {
        return dialIn ? registration::TransListItem{QStringLiteral("総務"), QStringLiteral("2002"), 0} : registration::TransListItem{};
    });
    e.open("frmFlow");
    click(e.find<QPushButton>(QStringLiteral("cmdTouroku_2")));
    QVERIFY(e.ed());

    // The three entries cover three ways to give a destination: typed with a name, taken from the
    // list, and typed as a bare number.
    type(e.edit("txtPatternName"), QStringLiteral("代表受付"));
    type(e.edit("txtSelect"), QStringLiteral("1"));
    type(e.edit("txtName_0"), QStringLiteral("営業"));
    type(e.edit("txtTEL_0"), QStringLiteral("1001"));
    click(e.find<QPushButton>(QStringLiteral("cmdSet")));
    // A store moves on to the next free row, so the next entry can be typed without a click.
    QCOMPARE(e.ed()->stepNo(), 2);
    QCOMPARE(e.grid()->activeRow(), 2);

    type(e.edit("txtSelect"), QStringLiteral("2"));
    click(e.find<QPushButton>(QStringLiteral("cmdAs_0")));
    QCOMPARE(e.edit("txtTEL_0")->text(), QStringLiteral("2002"));
    QVERIFY(e.find<QFrame>(QStringLiteral("PicLineType1_0"))->isVisible());
    e.shot("badge");
    click(e.find<QCheckBox>(QStringLiteral("chkCall1to2")));
    e.shot("call-next");
    type(e.edit("txtTEL_1"), QStringLiteral("2003"));
    click(e.find<QPushButton>(QStringLiteral("cmdSet")));

    type(e.edit("txtSelect"), QStringLiteral("#"));
    type(e.edit("txtTEL_0"), QStringLiteral("3003"));
    click(e.find<QPushButton>(QStringLiteral("cmdSet")));
    // None of the three stores may bring up a message; if one did, its text is printed with the
    // failure.
    QVERIFY2(e.boxes.asked().isEmpty(), qPrintable(e.boxes.texts().join('|')));
    e.shot("stored");

    click(e.find<QPushButton>(QStringLiteral("cmdBack")));
    QCOMPARE(e.frame->currentFormName(), QStringLiteral("frmFlow"));
    click(e.find<QPushButton>(QStringLiteral("cmdTouroku_2")));
    // Looked up again after the return, because a grid pointer from before leaving would belong to
    // the earlier screen.
    SpreadGrid *g = e.grid();
    QCOMPARE(e.edit("txtPatternName")->text(), QStringLiteral("代表受付"));
    QCOMPARE(g->text(1, 0), QStringLiteral("1"));
    QCOMPARE(g->text(2, 0), QStringLiteral("2"));
    QCOMPARE(g->text(3, 0), QStringLiteral("#"));
    QCOMPARE(g->rowTexts(1), (QStringList{QStringLiteral("営業"), QString(), QString()}));
    QCOMPARE(g->rowTexts(2), (QStringList{QStringLiteral("総務"), QStringLiteral("2003"), QString()}));
    QCOMPARE(g->rowTexts(3), (QStringList{QStringLiteral("3003"), QString(), QString()}));
    QCOMPARE(g->activeRow(), 4);
    // Picking 総務 used the listed destination 7. Had the store added a second copy, the count here
    // would still be 0.
    QCOMPARE(e.data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 7")).toInt(), 1);
    QCOMPARE(e.ed()->patternColour(0), patternOkColour());
    QVERIFY(gfDataChanged);
    clickRow(g, 2);
    QCOMPARE(e.edit("txtSelect")->text(), QStringLiteral("2"));
    QVERIFY(e.find<QCheckBox>(QStringLiteral("chkCall1to2"))->isChecked());
    QCOMPARE(e.edit("txtTEL_1")->text(), QStringLiteral("2003"));
    e.shot("reopened");

    const QString pdf = testsupport::shotDir() + QStringLiteral("/sentaku.pdf");
    // A file from an earlier run would let the check for its existence pass without anything being
    // printed.
    QFile::remove(pdf);
    // Takes the place of the print dialog: it sends the pages to a PDF file and agrees if the
    // editor asked for portrait, otherwise it returns false.
    print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &options, print::PrintDialogResult &) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return options.orientation == print::ORIENT_PORTRAIT;
    });
    click(e.find<QPushButton>(QStringLiteral("cmdPrint")));
    QVERIFY2(e.boxes.asked().isEmpty(), qPrintable(e.boxes.texts().join('|')));
    QVERIFY(QFile::exists(pdf));
    QProcess p;
    // pdftotext has to be installed: if it cannot start, waitForFinished() returns false and the
    // test fails there. The last argument sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    // Form KC turns full-width digits and half-width kana into their usual forms, so a printed
    // ３００３ is still found as 3003.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    QVERIFY2(text.contains(QStringLiteral("3003")), qPrintable(text.left(600)));
    QVERIFY(text.contains(QStringLiteral("営業")));
}

// A pasted name longer than the box holds is refused whole and the operator is told at the box,
// as at every other length-limited box.
void tst_frmTourokuSentaku::overlongPatternNamePasteIsTold()
{
    Editor e;
    e.open();
    QLineEdit *name = e.edit("txtPatternName");
    // The shortcuts below need the box to have the focus, and focus needs an active window. The
    // wait gives it time to arrive.
    QApplication::setActiveWindow(name->window());
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(name->width() - 4, name->height() / 2));
    QTRY_VERIFY(name->hasFocus());
    const QString before = name->text();
    QGuiApplication::clipboard()->setText(QStringLiteral("東京都千代田区丸の内一丁目")); // 26 bytes
    // The whole name is selected first, so even a shortened paste would replace it. The unchanged
    // text therefore shows that nothing of the paste went in.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(name->text(), before);
    QLabel *note = nullptr;
    // The label may not exist on the first try, so the lookup is part of the repeated condition,
    // and the assignment keeps the pointer for the text check.
    QTRY_VERIFY((note = name->window()->findChild<QLabel *>(QStringLiteral("boxNotice"))) && note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("入力できる文字数を超えています。（半角20文字、全角10文字まで）"));
    e.ScreenRig::shot(QStringLiteral("pattern_name_paste"), name->window());
    // Ten full-width characters fit.
    QGuiApplication::clipboard()->setText(QStringLiteral("東京都千代田区丸の内"));
    // Ten characters of 2 bytes make 20 bytes, the limit itself.
    name->selectAll();
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(name->text(), QStringLiteral("東京都千代田区丸の内"));
}

// Each length-limited box of the editor refuses a paste that does not fit, keeps its text and
// tells why; a paste that fits goes in. The limits stay in their own units.
void tst_frmTourokuSentaku::everyLimitedBoxRefusesAnOverlongPaste_data()
{
    // over is one character past the limit and fit lies right on it. For the name that is 11
    // full-width characters, 22 bytes, against 10 with 20 bytes; for the pattern name 21
    // single-byte letters against 20.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("over");
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("note");
    // Two selection digits set for the editor.
    QTest::newRow("selection number, 2 characters") << "txtSelect" << "123" << "12" << testsupport::limitNoteChars(2);
    QTest::newRow("telephone, 18 characters") << "txtTEL_0" << "1234567890123456789" << "123456789012345678"
                                              << testsupport::limitNoteChars(18);
    QTest::newRow("name, 20 bytes") << "txtName_0" << "営業部第一課受付窓口一" << "営業部第一課受付窓口" << testsupport::limitNoteBytes(20);
    QTest::newRow("pattern name, 20 bytes") << "txtPatternName" << "abcdefghijklmnopqrstu" << "abcdefghijklmnopqrst"
                                            << testsupport::limitNoteBytes(20);
}

void tst_frmTourokuSentaku::everyLimitedBoxRefusesAnOverlongPaste()
{
    QFETCH(QString, box);
    QFETCH(QString, over);
    QFETCH(QString, fit);
    QFETCH(QString, note);
    Editor e;
    // Comes before open() so that the editor starts with two-key selection numbers; with one key
    // the fitting text 12 would be too long.
    e.data.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 2 WHERE fldItemNo = 105 AND fldModeNo = 2"));
    e.open();
    // The shared helper does the pasting and checking. The picture is named after the box, so the
    // data rows do not overwrite each other's file.
    testsupport::pasteOverAndFit(e.find<QLineEdit>(box), over, fit, note,
                                 [&] { e.ScreenRig::shot(QStringLiteral("paste_told_") + box, e.ed()->window()); });
}

// The class with Q_OBJECT stands in this source file and not in a header, so its moc output is
// included here, after the class it needs.
QTEST_MAIN(tst_frmTourokuSentaku)
#include "tst_frmTourokuSentaku.moc"
