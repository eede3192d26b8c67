/*
 * Drives the transfer destination screen through real clicks and keys and checks its widgets, its
 * return values and the database rows behind it. Before each test init() builds a fixture with
 * three list entries and a responder that answers and records message boxes; cleanup() drops both
 * afterwards. List editing tests mostly get the screen non-modally from open(), while tests of the
 * two blocking entry functions first queue a callback with whenShown(), which acts inside the
 * modal loop. Row numbers are 1-based as in the screen's selectedRow(), with five fixed rows
 * first, so list number n sits on row n + 5.
 */
#include "editors/translist/frmTourokuAs.h"

#include "model/mdlReaders.h"
#include "model/TransKind.h"
#include "print/ui/mdlPrintDialog.h"

#include "registration/RegistFixture.h"
#include "support/CloseDialogHelper.h"
#include "support/PasteLimit.h"
#include "support/TypeText.h"
#include "support/WindowBoxes.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace registration;
using namespace registration::ui;
namespace mb = platform::msgbox;

namespace {

// Finds the screen while a blocking call holds it open. Returns null when none is shown yet, which
// whenShown() takes as a reason to wait and look again.
frmTourokuAs *modalForm()
{
    // qobject_cast gives null both for no modal widget and for one of another class, so a
    // different modal window falls through to the search below.
    if (auto *w = qobject_cast<frmTourokuAs *>(QApplication::activeModalWidget()))
        return w;
    // The visibility check keeps a screen that exists but is hidden from being taken for the one
    // under test.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<frmTourokuAs *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Runs f on the destination screen once it is shown modally; records whether it ran.
void whenShown(std::function<void(frmTourokuAs *)> f, bool *ran)
{
    // The timer has to be queued before the blocking call, because nothing after that call runs
    // until the screen closes. The modal loop then delivers it. f is captured by copy, as the
    // parameter is gone by then, while ran points at a local of the test that waits in the call.
    QTimer::singleShot(0, [f, ran] {
        frmTourokuAs *form = modalForm();
        if (!form) {
            // One more look after 10 ms covers a loop that starts turning before the screen is
            // visible. If that look fails too, f is not run and *ran stays false, so the test's
            // QVERIFY(ran) can tell a skipped callback from a passed one.
            QTimer::singleShot(10, [f, ran] {
                if (frmTourokuAs *late = modalForm()) {
                    *ran = true;
                    f(late);
                }
            });
            return;
        }
        *ran = true;
        f(form);
    });
}

// Looks a widget up by object name and type, at any depth below form. The result is null if either
// does not match; the click and cell helpers use it unchecked, so they need names that exist.
template <typename T>
T *child(QWidget *form, const QString &name)
{
    return form->findChild<T *>(name);
}

// Selects a row as the operator would, with a mouse click on its name cell. The row is 1-based and
// the grid 0-based, so row 9 is item(8, 2).
void clickRow(QWidget *form, int row)
{
    auto *grid = child<QTableWidget>(form, QStringLiteral("ssTransList"));
    QTableWidgetItem *it = grid->item(row - 1, 2);
    // visualItemRect() is relative to the viewport, so the row must be scrolled into view before
    // its centre is a point that can be clicked. For the same reason the click goes to the
    // viewport and not to the grid.
    grid->scrollToItem(it);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(it).center());
}

// Clicks into a box (the grid loses the focus first, as when the operator types) and types.
void type(QWidget *form, const QString &name, const QString &text)
{
    auto *box = form->findChild<QLineEdit *>(name);
    QTest::mouseClick(box, Qt::LeftButton);
    box->setFocus();
    // Callers that want to replace a text clear the box first; this helper does not.
    testsupport::enterText(box, text);
}

void click(QWidget *form, const QString &name) { QTest::mouseClick(child<QPushButton>(form, name), Qt::LeftButton); }

// Reads a cell's text with a 1-based row but a 0-based column: column 2 is the name, 3 the
// telephone number, 4 the line type and 5 the list number.
QString cell(QWidget *form, int row, int col) { return child<QTableWidget>(form, QStringLiteral("ssTransList"))->item(row - 1, col)->text(); }

} // namespace

// Holds the fixture and the message box responder as members so that the slots share them, while
// every screen is a local of its test. A screen is therefore gone before cleanup() takes the
// database away, even when a failed check returns early.
class TestTourokuAs : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<RegistFixture> fx;
    std::unique_ptr<testsupport::MsgBoxResponder> boxes;

    // Builds, loads and shows a screen without a modal loop, so the test can act on it in straight
    // order. The caller owns it. A flags callback replaces the line type setup altogether; without
    // one only list editing gets the setup from the unit, and other kinds keep what the
    // constructor left.
    std::unique_ptr<frmTourokuAs> open(int kind, std::function<void(frmTourokuAs &)> flags = {})
    {
        auto form = std::make_unique<frmTourokuAs>(kind);
        if (flags) {
            flags(*form);
        } else if (kind == TRANSKIND_TRANSLIST) {
            bool v = false, d = false, h = false, g = false;
            gsbGetLineTypeUse(v, d, h, g);
            // The four switches have different types: V is a bool, D the text "True" or "False",
            // and H and B are numbers, 255 for on and 0 for off.
            form->TransListEnabledV = v;
            form->TransListEnabledD = d ? QStringLiteral("True") : QStringLiteral("False");
            form->TransListEnabledH = h ? 255 : 0;
            form->TransListEnabledB = g ? 255 : 0;
        }
        // The switches have to be in place before load(), and any fx->unit() change before open(),
        // so that the screen is filled from the wanted state.
        form->load();
        form->show();
        // A window that is not exposed in time gives only a warning and the test goes on; its own
        // checks decide the result.
        if (!QTest::qWaitForWindowExposed(form.get(), testsupport::waitBoundMs(5000)))
            qWarning("screen not exposed");
        return form;
    }

private slots:
    // Runs before every test and before every data row, so each begins with the same three
    // entries. Number 3 is left out on purpose for the tests: row 8 is then a free row between
    // used ones.
    void init()
    {
        fx = std::make_unique<RegistFixture>();
        boxes = std::make_unique<testsupport::MsgBoxResponder>();
        // Connection type 2 with four-digit dial-in numbers. Tests that need another type or digit
        // count call unit() again before they open the screen.
        fx->unit(true, 2, 4);
        fx->transEntry(1, QStringLiteral("本社"), QStringLiteral("1234"), LINETYPE_DIALIN, 1);
        // The apostrophe in the name checks that names survive their way through SQL and back.
        fx->transEntry(2, QStringLiteral("支店'A"), QStringLiteral("0311112222"), LINETYPE_VOICEWARP, 0);
        // Six digits do not fit the dial-in count of 4, which makes this the entry that picking
        // must refuse.
        fx->transEntry(4, QStringLiteral("長い番号"), QStringLiteral("123456"), LINETYPE_DIALIN, 0);
    }
    void cleanup()
    {
        // QtTest calls cleanup() after a failed test as well, so a replaced print dialog handler
        // never leaks into the next test.
        print::setPrintDialogHandler({});
        boxes.reset();
        fx.reset();
    }

    // Opening the picker with a current destination selects that entry, and confirming at once
    // hands back an equal item. The current item is list number 2, hence row 7.
    void pickingReturnsThePickedItem()
    {
        bool ran = false;
        QString freeCount;
        int firstRow = 0;
        // The lambda may capture locals by reference because gfnfSelectTransferDest() does not
        // return before the screen closes. Values are copied out here and compared later, since a
        // failed check inside the callback would return only from the lambda and leave the screen
        // open.
        whenShown(
            [&](frmTourokuAs *f) {
                freeCount = child<QLabel>(f, QStringLiteral("lblRestCount"))->text();
                firstRow = f->selectedRow();
                click(f, QStringLiteral("cmdSetBack"));
            },
            &ran);
        const TransListItem current{QStringLiteral("支店'A"), QStringLiteral("0311112222"), LINETYPE_VOICEWARP};
        const TransListItem got = gfnfSelectTransferDest(TRANSKIND_DIRECT, true, true, false, true, current);
        QVERIFY(ran);
        // The list holds 100 entries and init() makes three, so 97 are free.
        QCOMPARE(freeCount, QStringLiteral("97"));
        QCOMPARE(firstRow, 7);
        QCOMPARE(got, current);
    }

    // Leaving by cmdBack yields a default-constructed item, which is how a caller sees that
    // nothing was picked. Escape must not end the modal call; if it did, stayedOnEscape would be
    // false.
    void backReturnsTheEmptyItem()
    {
        bool ran = false;
        bool stayedOnEscape = false;
        whenShown(
            [&](frmTourokuAs *f) {
                // Left only by its buttons.
                testsupport::pressEscape(f);
                stayedOnEscape = f->isVisible();
                click(f, QStringLiteral("cmdBack"));
            },
            &ran);
        const TransListItem got = gfnfSelectTransferDest(TRANSKIND_CS, true, true, false, true, TransListItem{});
        QVERIFY(ran);
        QVERIFY(stayedOnEscape);
        QCOMPARE(got, TransListItem{});
    }

    // Checks the two faces of the same list: picking greys rows that cannot be a destination,
    // while list editing leaves them open.
    void pickingGreysWhatMayNotBePicked()
    {
        // Dial-in digit count 4: entry 4 (six digits) is grey in picking, normal in list editing.
        auto form = open(TRANSKIND_SENTAKU, [](frmTourokuAs &f) {
            // Only voice warp and dial-in are switched on, so the general row 5 has to come out
            // grey.
            f.TransListEnabledV = true;
            f.TransListEnabledD = QStringLiteral("True");
        });
        QVERIFY(form->rowGrey(9));
        QVERIFY(!form->rowGrey(6));
        auto *grid = child<QTableWidget>(form.get(), QStringLiteral("ssTransList"));
        // Row 9 (item row 8) must carry the grey mark and also look different from row 6 (item row
        // 5), whose four-digit number fits.
        QVERIFY(grid->item(8, 2)->data(kGreyRole).toBool());
        QVERIFY(grid->item(8, 2)->foreground().color() != grid->item(5, 2)->foreground().color());
        QVERIFY(form->rowGrey(1)); // the no-answer row is never picked
        QVERIFY(form->rowGrey(5)); // general/ND not offered
        // A grey row returns nothing.
        clickRow(form.get(), 9);
        // A grey row can still be selected; what keeps it from being returned is the disabled
        // cmdSetBack.
        QCOMPARE(form->selectedRow(), 9);
        QVERIFY(!child<QPushButton>(form.get(), QStringLiteral("cmdSetBack"))->isEnabled());
        // The picking screen is closed first so that the editing screen opens alone.
        form.reset();

        auto editing = open(TRANSKIND_TRANSLIST);
        QVERIFY(!editing->rowGrey(9));
        QVERIFY(!editing->rowGrey(2)); // connection type 2: standby rows may be edited
        // The list editor's controls as the operator finds them.
        for (const char *name : {"ssTransList", "ssPrint"})
            QVERIFY2(child<QTableWidget>(editing.get(), QLatin1String(name)), name);
        // Control array members carry their index after an underscore, a naming the other tests
        // rely on when they build names such as optLineType_%1.
        for (const char *name : {"txtName", "txtTEL", "txtDialInName_0", "txtDialInTEL_2"})
            QVERIFY2(child<QLineEdit>(editing.get(), QLatin1String(name)), name);
        for (const char *name : {"cmdSet", "cmdDelete", "cmdSetBack", "cmdBack", "cmdPrint", "cmdDialInSet", "cmdDialInDelete", "cmdOK", "cmdCancel", "Command1"})
            QVERIFY2(child<QPushButton>(editing.get(), QLatin1String(name)), name);
        for (const char *name : {"optLineType_0", "optLineType_1", "optLineType_2"})
            QVERIFY2(child<QRadioButton>(editing.get(), QLatin1String(name)), name);
        for (const char *name : {"chkCallNext_0", "chkCallNext_1"})
            QVERIFY2(child<QCheckBox>(editing.get(), QLatin1String(name)), name);
        for (const char *name : {"picLineType", "picDialInLineType_1", "lblRestCount"})
            QVERIFY2(child<QLabel>(editing.get(), QLatin1String(name)), name);
        QVERIFY(child<QGroupBox>(editing.get(), QStringLiteral("fraDialInCallToList")));
        QCOMPARE(editing->windowTitle(), QStringLiteral("転送先登録"));
        // Fixed rows, list rows and the free count.
        QCOMPARE(cell(editing.get(), 1, 2), QStringLiteral("ボイスワープ無応答時転送先"));
        QCOMPARE(cell(editing.get(), 5, 3), QStringLiteral("------"));
        QCOMPARE(cell(editing.get(), 7, 2), QStringLiteral("支店'A"));
        QCOMPARE(cell(editing.get(), 7, 4), QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ"));
        QCOMPARE(cell(editing.get(), 9, 5), QStringLiteral("4"));
        QCOMPARE(child<QLabel>(editing.get(), QStringLiteral("lblRestCount"))->text(), QStringLiteral("97"));
        QCOMPARE(editing->selectedRow(), 1);
        QVERIFY(!child<QPushButton>(editing.get(), QStringLiteral("cmdSetBack"))->isVisible());
    }

    // Picks the fixed row for general calls. The result is told apart by its line type alone: name
    // and number must be empty, so no display text of the row may slip into the returned item.
    void pickingTheGeneralRow()
    {
        bool ran = false;
        whenShown(
            [](frmTourokuAs *f) {
                clickRow(f, 5);
                click(f, QStringLiteral("cmdSetBack"));
            },
            &ran);
        const TransListItem got = gfnfSelectTransferDest(TRANSKIND_OUTOU, false, true, false, true, TransListItem{QString(), QString(), LINETYPE_GENERAL});
        QVERIFY(ran);
        QCOMPARE(got.LineType, quint8(LINETYPE_GENERAL));
        QVERIFY(got.Name.isEmpty());
        QVERIFY(got.Tel.isEmpty());
    }

    // Each length-limited box refuses a paste that does not fit, keeps its text and tells why; a
    // paste that fits goes in. The telephone limit follows the line type.
    void everyLimitedBoxRefusesAnOverlongPaste_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("lineType");
        QTest::addColumn<QString>("over");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<QString>("note");
        // Each over text is just past its limit and each fit text exactly on it: 19 against 18
        // characters here, and 11 against 10 in the dial-in row.
        QTest::newRow("telephone, 18 characters") << "txtTEL" << 1 << "1234567890123456789" << "123456789012345678"
                                                  << testsupport::limitNoteChars(18);
        QTest::newRow("dial-in telephone, 10 characters") << "txtTEL" << 0 << "12345678901" << "1234567890" << testsupport::limitNoteChars(10);
        // The name limit counts bytes in code page 932, where these characters take two each:
        // eleven make 22 bytes and are refused, ten make 20 and fit.
        QTest::newRow("name, 20 bytes") << "txtName" << 1 << "東京都千代田区丸の内一" << "東京都千代田区丸の内" << testsupport::limitNoteBytes(20);
    }
    void everyLimitedBoxRefusesAnOverlongPaste()
    {
        QFETCH(QString, box);
        QFETCH(int, lineType);
        QFETCH(QString, over);
        QFETCH(QString, fit);
        QFETCH(QString, note);
        // The ten-digit dial-in count is what the second data row expects; the count of 4 from
        // init() would give another limit.
        fx->unit(true, 2, 10);
        auto form = open(TRANSKIND_TRANSLIST);
        clickRow(form.get(), 8); // free row
        // The line type is chosen before the paste because the telephone limit depends on it. Only
        // a free row is used, so that the choice does not touch a stored entry.
        QTest::mouseClick(child<QRadioButton>(form.get(), QStringLiteral("optLineType_%1").arg(lineType)), Qt::LeftButton);
        testsupport::pasteOverAndFit(child<QLineEdit>(form.get(), box), over, fit, note);
    }

    // Follows the caption, the typing filter and the checks on cmdSet through a change of line
    // type, on one free row.
    void captionsAndDigitLimits()
    {
        fx->unit(true, 2, 10);
        auto form = open(TRANSKIND_TRANSLIST);
        clickRow(form.get(), 8); // free row
        auto *tel = child<QLineEdit>(form.get(), QStringLiteral("txtTEL"));
        auto *caption = child<QLabel>(form.get(), QStringLiteral("lblTEL"));
        QTest::mouseClick(child<QRadioButton>(form.get(), QStringLiteral("optLineType_0")), Qt::LeftButton);
        QCOMPARE(caption->text(), QStringLiteral("電話番号(10桁)"));
        // The letter is dropped and the remaining twelve digits, 123456789012, are cut at the
        // dial-in count of 10, which leaves 1234567890.
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("12a3456789012"));
        QCOMPARE(tel->text(), QStringLiteral("1234567890"));
        QTest::mouseClick(child<QRadioButton>(form.get(), QStringLiteral("optLineType_1")), Qt::LeftButton);
        QCOMPARE(caption->text(), QStringLiteral("電話番号"));

        // Nine digits for a dial-in entry: message 10, nothing stored.
        QTest::mouseClick(child<QRadioButton>(form.get(), QStringLiteral("optLineType_0")), Qt::LeftButton);
        tel->clear();
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("123456789"));
        click(form.get(), QStringLiteral("cmdSet"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("電話番号の桁数が違います。")});
        // Still the three entries from init(), so the refusal came before anything was written.
        QCOMPARE(fx->intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList")), 3);

        // Four characters for voice warp: message 11.
        boxes->clear();
        QTest::mouseClick(child<QRadioButton>(form.get(), QStringLiteral("optLineType_1")), Qt::LeftButton);
        tel->clear();
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("1234"));
        click(form.get(), QStringLiteral("cmdSet"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("ボイスワープ転送先には５桁以上の電話番号を入力して下さい。")});

        // Connection type 0: plain caption.
        form.reset();
        // The unit is changed only after the first screen is gone, and a new one is opened to take
        // up the new connection type.
        fx->unit(true, 0);
        auto plain = open(TRANSKIND_TRANSLIST);
        clickRow(plain.get(), 8);
        QCOMPARE(child<QLabel>(plain.get(), QStringLiteral("lblTEL"))->text(), QStringLiteral("電話番号"));
    }

    // Registers a hooking entry, then tries the same entry again and a number without digits. Each
    // refusal leaves the table as it was after the first registration.
    void hookingNumberAndDuplicates()
    {
        fx->unit(false, 4);
        auto form = open(TRANSKIND_TRANSLIST);
        clickRow(form.get(), 8); // free row of number 3
        // With this unit a free row comes up with hooking already chosen, so the test types
        // without picking a line type.
        QVERIFY(child<QRadioButton>(form.get(), QStringLiteral("optLineType_2"))->isChecked());
        type(form.get(), QStringLiteral("txtName"), QStringLiteral("O'Neil"));
        // The filter for hooking numbers keeps digits and P, turns p into P and drops x: 12p3x4
        // becomes 12P34.
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("12p3x4"));
        QCOMPARE(child<QLineEdit>(form.get(), QStringLiteral("txtTEL"))->text(), QStringLiteral("12P34"));
        // The button's caption tells the two uses of cmdSet apart: this one on a free row, another
        // one on a row that holds an entry.
        QCOMPARE(child<QPushButton>(form.get(), QStringLiteral("cmdSet"))->text(), QStringLiteral("登録"));
        click(form.get(), QStringLiteral("cmdSet"));
        QVERIFY2(boxes->asked().isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldTel FROM tblTransList WHERE fldTransNo = 3")), QStringLiteral("12P34"));
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldName FROM tblTransList WHERE fldTransNo = 3")), QStringLiteral("O'Neil"));
        QCOMPARE(fx->useCount(3), 0); // made here: nothing refers to it yet
        QCOMPARE(form->selectedRow(), 9); // moved one row down
        QCOMPARE(child<QLabel>(form.get(), QStringLiteral("lblRestCount"))->text(), QStringLiteral("96"));
        QVERIFY(gfDataChanged);

        // The same entry again on a free row: message 15, nothing added.
        clickRow(form.get(), 10);
        type(form.get(), QStringLiteral("txtName"), QStringLiteral("O'Neil"));
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("12P34"));
        click(form.get(), QStringLiteral("cmdSet"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("既に同じ内容の登録があります。")});
        // Three entries from init() plus the one registered above.
        QCOMPARE(fx->intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList")), 4);

        // A number of P only is refused with message 8.
        boxes->clear();
        auto *tel = child<QLineEdit>(form.get(), QStringLiteral("txtTEL"));
        tel->clear();
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("PP"));
        click(form.get(), QStringLiteral("cmdSet"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("電話番号が入力されていません。")});
    }

    // Edits and then deletes an entry that a tblCS item points to, and checks that the references
    // and use counts follow.
    void editAndDeleteAUsedEntry()
    {
        // The items are made anew so that the state of all three is known: item 1 uses number 1,
        // item 2 names number 4 without using it, and item 3 names nothing.
        fx->exec(QStringLiteral("DELETE FROM tblCS"));
        for (int i = 1; i <= 3; ++i)
            fx->exec(QStringLiteral("INSERT INTO tblCS (fldItemNo, fldItemName) VALUES (?, ?)"), {i, QStringLiteral("第%1転送先").arg(i)});
        fx->exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 1, fldTransUse = -1 WHERE fldItemNo = 1"));
        fx->exec(QStringLiteral("UPDATE tblModeUse SET fldCSUse = -1")); // the hold queue is in use
        fx->exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 4, fldTransUse = 0 WHERE fldItemNo = 2"));
        fx->exec(QStringLiteral("UPDATE tblTransList SET fldUseCount = 1 WHERE fldTransNo = 4")); // a use held elsewhere
        auto form = open(TRANSKIND_TRANSLIST);
        QCOMPARE(cell(form.get(), 6, 1), QStringLiteral("○"));
        clickRow(form.get(), 6);
        QCOMPARE(child<QPushButton>(form.get(), QStringLiteral("cmdSet"))->text(), QStringLiteral("編集"));
        QCOMPARE(child<QLineEdit>(form.get(), QStringLiteral("txtName"))->text(), QStringLiteral("本社"));

        // Re-saving unchanged asks the plain question; No changes nothing.
        boxes->answer(mb::IdNo);
        click(form.get(), QStringLiteral("cmdSet"));
        // The plain question appears although the entry is in use, as the contents did not change;
        // the next step shows that a changed name brings the longer one.
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("上書きしますか？")});

        // Editing a used entry asks the two-line question.
        boxes->clear();
        boxes->answer(mb::IdYes);
        auto *name = child<QLineEdit>(form.get(), QStringLiteral("txtName"));
        name->clear();
        type(form.get(), QStringLiteral("txtName"), QStringLiteral("本社2"));
        click(form.get(), QStringLiteral("cmdSet"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("この登録は転送先に指定されています。\r\nそれらの登録も全て編集しますか？")});
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldName FROM tblTransList WHERE fldTransNo = 1")), QStringLiteral("本社2"));
        QCOMPARE(form->selectedRow(), 6); // an overwrite keeps the selection

        // Deleting it asks, removes it and its uses; the item left behind was not in use there, so the
        // use it holds elsewhere stays.
        boxes->clear();
        boxes->answer(mb::IdYes);
        click(form.get(), QStringLiteral("cmdDelete"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("この登録は転送先に指定されています。\r\nそれらの登録も全て削除しますか？")});
        QCOMPARE(fx->intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList WHERE fldTransNo = 1")), 0);
        // 255 stands for no destination. A count of zero means that item 2 has lost its number 4
        // as well as item 1 its deleted number 1.
        QCOMPARE(fx->intAt(QStringLiteral("SELECT COUNT(*) FROM tblCS WHERE fldTransNo <> 255")), 0);
        // The count stays at 1 because item 2 had fldTransUse 0: clearing a reference that was not
        // in use must not take a use away.
        QCOMPARE(fx->useCount(4), 1);
        // The row goes empty and stays in place; the entries below do not move up, so row and list
        // number keep matching.
        QCOMPARE(cell(form.get(), 6, 2), QString());
        // Two entries are left of the three, so 100 - 2 are free.
        QCOMPARE(child<QLabel>(form.get(), QStringLiteral("lblRestCount"))->text(), QStringLiteral("98"));
    }

    // In this kind the buttons depend on the line type of the selected row: dial-in on row 6
    // disables both, voice warp on row 7 enables cmdSet. A new entry becomes voice warp without
    // the test choosing a type.
    void unconditionalEditingOnlyTakesVoiceWarp()
    {
        auto form = open(TRANSKIND_MUZYOUKEN);
        QCOMPARE(form->selectedRow(), 1);
        clickRow(form.get(), 6); // a dial-in entry: shown, not editable
        QVERIFY(!child<QPushButton>(form.get(), QStringLiteral("cmdSet"))->isEnabled());
        QVERIFY(!child<QPushButton>(form.get(), QStringLiteral("cmdDelete"))->isEnabled());
        clickRow(form.get(), 7);
        QVERIFY(child<QPushButton>(form.get(), QStringLiteral("cmdSet"))->isEnabled());
        clickRow(form.get(), 8); // free row registers voice warp
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("0355556666"));
        click(form.get(), QStringLiteral("cmdSet"));
        QCOMPARE(fx->intAt(QStringLiteral("SELECT fldLineType FROM tblTransList WHERE fldTransNo = 3")), int(LINETYPE_VOICEWARP));
    }

    // Row 1 is selected on opening, so no click is needed. Its number is kept in tblSetting and
    // not in the transfer list, and storing it moves the selection on to row 2.
    void noAnswerNumberOnRowOne()
    {
        auto form = open(TRANSKIND_TRANSLIST);
        QCOMPARE(child<QPushButton>(form.get(), QStringLiteral("cmdSet"))->text(), QStringLiteral("登録"));
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("0399998888"));
        click(form.get(), QStringLiteral("cmdSet"));
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldOrder = 1 AND fldSetNo = 3")), QStringLiteral("0399998888"));
        QCOMPARE(form->selectedRow(), 2); // the standby section comes into view
        QVERIFY(child<QGroupBox>(form.get(), QStringLiteral("fraDialInCallToList"))->isVisible());
    }

    // The chosen line-type button is shown pressed: its face darker than the badge colour that
    // the others keep.
    void chosenLineTypeLooksPressed()
    {
        auto form = open(TRANSKIND_TRANSLIST);
        QWidget *w = form.get();
        clickRow(w, 8); // a free row: the three line-type buttons
        const QColor badge[3] = {QColor(192, 255, 192), QColor(192, 192, 255), QColor(255, 255, 192)}; // dial-in, voice warp, hooking
        const auto option = [w](int i) { return child<QRadioButton>(w, QStringLiteral("optLineType_%1").arg(i)); };
        // A point of the face inside the edge, left of the caption.
        const auto face = [&](int i) { return option(i)->grab().toImage().pixelColor(3, 2); };
        int chosenSeen = 0;
        // Each type is chosen in turn, so every enabled button is seen both pressed and released.
        // Disabled ones are skipped, as a click would not check them.
        for (int chosen : {1, 2, 0}) {
            if (!option(chosen)->isEnabled())
                continue;
            QTest::mouseClick(option(chosen), Qt::LeftButton);
            QVERIFY(option(chosen)->isChecked());
            ++chosenSeen;
            for (int i = 0; i < 3; ++i) {
                if (!option(i)->isEnabled())
                    continue;
                // All three badge colours have a highest channel of 255 and a lowest of 192, a
                // lightness of about 223. A pressed face must therefore fall below about 203,
                // which a rounding difference cannot reach.
                if (i == chosen)
                    QVERIFY2(face(i).lightness() < badge[i].lightness() - 20, qPrintable(face(i).name()));
                else
                    QCOMPARE(face(i), badge[i]);
            }
        }
        // Guards against a pass by skipping: with fewer than two enabled buttons the comparison
        // with the others would prove little.
        QVERIFY(chosenSeen >= 2);
    }

    // What the operator sees: the standby section covers the registration frame, no focus stays in
    // a covered or hidden box, the line-type buttons show their whole captions, names take only
    // what code page 932 holds, Tab keeps the row, and the window system's close does nothing.
    void screenAsTheOperatorMeetsIt()
    {
        auto form = open(TRANSKIND_TRANSLIST);
        QWidget *w = form.get();
        // Setting this environment variable to a folder saves pictures of the screen there for
        // viewing by eye; the checks do not depend on it.
        const QString grabDir = qEnvironmentVariable("RUD_GRAB_DIR");
        clickRow(w, 8); // a free row: the three line-type buttons
        for (int i = 0; i < 3; ++i) {
            auto *opt = child<QRadioButton>(w, QStringLiteral("optLineType_%1").arg(i));
            QVERIFY(opt->isVisible());
            QVERIFY2(opt->width() >= opt->fontMetrics().horizontalAdvance(opt->text()), qPrintable(opt->text()));
        }
        QCOMPARE(child<QRadioButton>(w, QStringLiteral("optLineType_1"))->text(), QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ"));
        QCOMPARE(child<QRadioButton>(w, QStringLiteral("optLineType_0"))->text(), QStringLiteral("ﾀﾞｲﾔﾙｲﾝ"));
        if (!grabDir.isEmpty())
            w->grab().save(grabDir + QStringLiteral("/frmTourokuAs-free.png"));

        // Names: a character code page 932 cannot hold is refused; pasted, it is told.
        auto *name = child<QLineEdit>(w, QStringLiteral("txtName"));
        name->setFocus();
        // insert() goes through the same text change handling of the box as input does, without
        // needing a key for each character.
        name->insert(QStringLiteral("東京"));
        // A single refused character is dropped in silence, while the longer insert below is
        // refused whole, valid characters included, and reported.
        name->insert(QStringLiteral("\u00e9")); // é: not in code page 932
        QCOMPARE(name->text(), QStringLiteral("東京"));
        QVERIFY(boxes->asked().isEmpty());
        name->insert(QStringLiteral("支店\U0001F600"));
        QCOMPARE(name->text(), QStringLiteral("東京"));
        // QTRY_COMPARE keeps the event loop running and looks again, so the message may also come
        // after insert() has returned.
        QTRY_COMPARE(boxes->texts(), QStringList{QStringLiteral("転送先名に使用できない文字が含まれています。")});
        name->insert(QStringLiteral("ｼﾃﾝ１２３４５６７８")); // fits: 4 + 4 + 16 = 24 bytes is too long, refused whole
        QCOMPARE(name->text(), QStringLiteral("東京"));
        // In code page 932 the two kanji take four bytes and the three half-width kana one byte
        // each, so seven of the 20 bytes are used and the text goes in.
        name->insert(QStringLiteral("ｼﾃﾝ"));
        QCOMPARE(name->text(), QStringLiteral("東京ｼﾃﾝ"));

        // The focus sits in the name box; choosing a standby row covers the frame and moves it.
        clickRow(w, 3);
        auto *standby = child<QGroupBox>(w, QStringLiteral("fraDialInCallToList"));
        auto *frame = child<QGroupBox>(w, QStringLiteral("fraCallTo"));
        QVERIFY(standby->isVisible());
        // Without a filled background the covered frame would show through the section, even
        // though the geometry hides it.
        QVERIFY(standby->autoFillBackground());
        QVERIFY(standby->geometry().contains(frame->geometry()));
        QWidget *focus = QApplication::focusWidget();
        // The name box had the focus and now lies under the section. Keys typed there would change
        // a text the operator cannot see, so the focus must be on a visible widget outside the
        // frame.
        QVERIFY(focus && focus->isVisible() && !frame->isAncestorOf(focus));
        if (!grabDir.isEmpty())
            w->grab().save(grabDir + QStringLiteral("/frmTourokuAs-standby.png"));

        // Tab does not break the whole-row selection of the grid.
        clickRow(w, 7);
        auto *grid = child<QTableWidget>(w, QStringLiteral("ssTransList"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Tab);
        // As many selected cells as there are columns, together with the unchanged row below,
        // means exactly one whole row.
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), grid->columnCount());
        QCOMPARE(form->selectedRow(), 7);

        // The window system's close (Alt+F4) leaves the screen open.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(w->isVisible());
    }

    // Loads, stores and deletes the three standby numbers, which live in one tblSetting row and
    // not in the transfer list.
    void standbySectionStoresAndDeletes()
    {
        // The second number is left empty between two filled ones, to see what loading and storing
        // make of the gap.
        fx->exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '1111', fldTEL2 = '', fldTEL3 = '3333', fldCall1To2 = 0, fldCall2To3 = -1 WHERE fldOrder = 540"));
        auto form = open(TRANSKIND_TRANSLIST);
        clickRow(form.get(), 3);
        QCOMPARE(form->selectedRow(), 3);
        QVERIFY(child<QGroupBox>(form.get(), QStringLiteral("fraDialInCallToList"))->isVisible());
        QCOMPARE(child<QLineEdit>(form.get(), QStringLiteral("txtDialInTEL_0"))->text(), QStringLiteral("1111"));
        QVERIFY(!child<QLineEdit>(form.get(), QStringLiteral("txtDialInTEL_2"))->isEnabled());
        QVERIFY(child<QCheckBox>(form.get(), QStringLiteral("chkCallNext_0"))->isEnabled());
        // Letters never reach a standby box.
        type(form.get(), QStringLiteral("txtDialInTEL_0"), QStringLiteral("x"));
        QCOMPARE(child<QLineEdit>(form.get(), QStringLiteral("txtDialInTEL_0"))->text(), QStringLiteral("1111"));

        boxes->answer(mb::IdYes);
        click(form.get(), QStringLiteral("cmdDialInSet"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("上書きしますか？")});
        // Storing closes the gap: 1111, empty, 3333 becomes 1111, 3333, empty.
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldTEL2 FROM tblSetting WHERE fldOrder = 540")), QStringLiteral("3333"));
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldTEL3 FROM tblSetting WHERE fldOrder = 540")), QString());

        boxes->clear();
        boxes->answer(mb::IdYes);
        click(form.get(), QStringLiteral("cmdDialInDelete"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("削除しますか？")});
        // The three columns are joined so that one comparison covers them all.
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldTEL1 || fldTEL2 || fldTEL3 FROM tblSetting WHERE fldOrder = 540")), QString());
        QCOMPARE(cell(form.get(), 2, 3), QString());
    }

    void listEditorFromTheEditMenu()
    {
        bool ran = false;
        // The start values are the opposite of what is expected, so a callback that did not run
        // cannot look like a pass.
        bool setBackShown = true;
        int firstRow = 0;
        int kind = -1;
        whenShown(
            [&](frmTourokuAs *f) {
                kind = f->kind();
                setBackShown = child<QPushButton>(f, QStringLiteral("cmdSetBack"))->isVisible();
                firstRow = f->selectedRow();
                click(f, QStringLiteral("cmdBack"));
            },
            &ran);
        gsbShowTransListEditor();
        QVERIFY(ran);
        QCOMPARE(kind, int(TRANSKIND_TRANSLIST));
        QVERIFY(!setBackShown);
        QCOMPARE(firstRow, 1);
    }

    // A store that fails in the database must be reported and must leave both the change flag and
    // the selection as they were; on success both would change, as hookingNumberAndDuplicates()
    // shows.
    void failedStoreIsNeverTakenForANumber()
    {
        fx->unit(false, 4);
        auto form = open(TRANSKIND_TRANSLIST);
        clickRow(form.get(), 8);
        type(form.get(), QStringLiteral("txtTEL"), QStringLiteral("1234"));
        // The table is dropped only after the screen has loaded from it, so the failure falls on
        // the store and not on the opening.
        fx->exec(QStringLiteral("DROP TABLE tblTransList"));
        // Cleared right before the click, so that a true value afterwards could only come from
        // this store.
        gfDataChanged = false;
        click(form.get(), QStringLiteral("cmdSet"));
        bool reported = false;
        // Only the start of the text is fixed, since the database's own wording may follow, and
        // other boxes may come with it; one match is enough.
        for (const QString &t : boxes->texts())
            reported = reported || t.startsWith(QStringLiteral("TransSetError!\r\n"));
        QVERIFY2(reported, qPrintable(boxes->texts().join('|')));
        QVERIFY(!gfDataChanged);
        QCOMPARE(form->selectedRow(), 8); // nothing registered: the selection stays
    }

    // Rows 2 to 4 are selected as one block, so a single Down key has to leave the whole block and
    // not step to row 3.
    void downFromTheStandbyBlockLandsOnRowFive()
    {
        auto form = open(TRANSKIND_TRANSLIST);
        clickRow(form.get(), 2);
        QCOMPARE(form->selectedRow(), 2);
        auto *grid = child<QTableWidget>(form.get(), QStringLiteral("ssTransList"));
        QCOMPARE(grid->selectedRanges().size(), 1);
        QCOMPARE(grid->selectedRanges().first().rowCount(), 3); // rows 2-4 as one block
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(form->selectedRow(), 5);
        QVERIFY(!child<QGroupBox>(form.get(), QStringLiteral("fraDialInCallToList"))->isVisible());
        QCOMPARE(child<QLineEdit>(form.get(), QStringLiteral("txtName"))->text(), QStringLiteral("一般／ＮＤ呼出"));
    }

    void debugSerialRegistration()
    {
        fx->unit(false, 4);
        // Has to be set before the screen opens for Command1 to be visible.
        gfDebugMode = true;
        auto form = open(TRANSKIND_TRANSLIST);
        QVERIFY(child<QPushButton>(form.get(), QStringLiteral("Command1"))->isVisible());
        clickRow(form.get(), 8);
        click(form.get(), QStringLiteral("Command1"));
        // One click makes an entry with the serial number as both its name and its telephone
        // number, then moves down like a normal registration.
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldName || '/' || fldTel FROM tblTransList WHERE fldTransNo = 3")), QStringLiteral("000/000"));
        QCOMPARE(form->selectedRow(), 9);
        // Row 9 holds dial-in entry 4: the serial number is checked as a dial-in number and refused.
        click(form.get(), QStringLiteral("Command1"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("電話番号の桁数が違います。")});
        // The refused number leaves the stored entry untouched.
        QCOMPARE(fx->textAt(QStringLiteral("SELECT fldTel FROM tblTransList WHERE fldTransNo = 4")), QStringLiteral("123456"));
    }

    // Prints to a PDF in place of a printer and reads the text back, to check the header, the list
    // and which standby numbers appear.
    void printsToPdfWithItsHeader()
    {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("list.pdf"));
        // Stands in for the printer dialog: it sets up the printer and returns true, as if the
        // operator had confirmed. The path is captured by copy, since the handler stays registered
        // until cleanup().
        print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        // The link from the first to the second number is off. The third is left out as well,
        // although its own link is on, because it is reached only through the second.
        fx->exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '5551', fldTEL2 = '5552', fldTEL3 = '5553', fldCall1To2 = 0, fldCall2To3 = -1 WHERE fldOrder = 540"));
        auto form = open(TRANSKIND_TRANSLIST);
        click(form.get(), QStringLiteral("cmdPrint"));
        QVERIFY2(boxes->asked().isEmpty(), qPrintable(boxes->texts().join('|')));
        QVERIFY(QFile::exists(pdf));
        QProcess p;
        // Needs the external program pdftotext; a lone dash as output name sends the text to
        // standard output. If the program cannot be started, waitForFinished() returns false and
        // the test fails here.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        // Extracted CJK may come back as compatibility forms: compare in NFKC.
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        // The expected text is normalized too; half-width or compatibility characters on one side
        // only would never match.
        const auto has = [&text](const QString &needle) { return text.contains(needle.normalized(QString::NormalizationForm_KC)); };
        QVERIFY2(has(QStringLiteral("転送先登録")), qPrintable(text.left(400)));
        QVERIFY2(has(QStringLiteral("印刷日時")), qPrintable(text.left(600)));
        QVERIFY(has(QStringLiteral("ファイル名")));
        QVERIFY(has(QStringLiteral("支店'A")));
        QVERIFY(has(QStringLiteral("5551")));
        QVERIFY(!has(QStringLiteral("5552"))); // standby 2 is not called: not printed
        QVERIFY(!has(QStringLiteral("5553")));
    }

    // The production path: the printer dialog opens, 印刷 prints on the printer chosen there.
    void printsThroughThePrinterDialog()
    {
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("dialog.pdf"));
        // Replaces the list of printers and not the dialog, so the real dialog runs. It offers one
        // printer named PDF, and the last function points the chosen printer at the file.
        print::setPrinterCatalog({[] { return QList<print::PrinterEntry>{{QStringLiteral("PDF"), QString()}}; }, {},
                                  [pdf](QPrinter &printer, const QString &) {
                                      printer.setOutputFormat(QPrinter::PdfFormat);
                                      printer.setOutputFileName(pdf);
                                  }});
        auto form = open(TRANSKIND_TRANSLIST);
        {
            // Must exist before the click, which blocks in the dialog until the helper presses the
            // dialog's own cmdPrint button.
            testsupport::CloseDialogHelper dialog(QStringLiteral("cmdPrint"));
            click(form.get(), QStringLiteral("cmdPrint"));
            QVERIFY(dialog.clicked());
            QCOMPARE(dialog.dialogName(), QStringLiteral("frmSetPrinter"));
        }
        // cleanup() resets the dialog handler but not this catalogue, so the test puts it back
        // itself.
        print::setPrinterCatalog({});
        QVERIFY(boxes->asked().isEmpty());
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC).contains(QStringLiteral("本社")));
    }

    void printerErrorIsReportedOnce()
    {
        print::setPrintDialogHandler([](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The folder does not exist, so the output file cannot be opened and printing fails.
            // The comparison with a one-item list then proves that the operator is told once and
            // not once per step.
            printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/list.pdf"));
            return true;
        });
        auto form = open(TRANSKIND_TRANSLIST);
        click(form.get(), QStringLiteral("cmdPrint"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("プリンタ出力中にエラーが発生しました。\r印刷を中止します。")});
    }

    // Confirming the dialog with an empty list gives a message and no file, while cancelling it
    // stays silent.
    void emptyListPrintsNothing()
    {
        fx->exec(QStringLiteral("DELETE FROM tblTransList"));
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("empty.pdf"));
        print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
        auto form = open(TRANSKIND_TRANSLIST);
        QCOMPARE(child<QLabel>(form.get(), QStringLiteral("lblRestCount"))->text(), QStringLiteral("100"));
        click(form.get(), QStringLiteral("cmdPrint"));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("登録がないので印刷できません。")});
        QVERIFY(!QFile::exists(pdf));

        // Cancelling the dialog prints nothing and says nothing.
        boxes->clear();
        // The list is still empty here, so the silence also shows that a cancel ends the job
        // before the check for entries.
        print::setPrintDialogHandler([](QPrinter &, const print::PrintDialogOptions &, print::PrintDialogResult &) { return false; });
        click(form.get(), QStringLiteral("cmdPrint"));
        QVERIFY(boxes->asked().isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestTourokuAs)
#include "tst_frmTourokuAs.moc"
