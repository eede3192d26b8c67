/*
 * Exercises the device list screen and the top screen's list maintenance menu through their real
 * widgets: mouse clicks and key presses go in, and the grid, the input boxes, the message boxes
 * and the stored list are checked afterwards. init() gives a test a fresh application folder, an
 * empty gclsIVRList and a responder for message boxes, and cleanup() takes them down again. Tests
 * of the screen alone add devices straight to gclsIVRList and call open(). Tests that start from
 * the top screen first release that list, build a ShellFixture and then create a new list. What
 * was stored is read back through walk() and stored(), so a grid that merely looks right does not
 * pass for a saved change.
 */
#include "devices/frmIVRList.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "devices/IVRListClass.h"
#include "devices/frmCardLANTouroku.h"
#include "print/ui/mdlPrintDialog.h"
#include "platform/Cp932.h"
#include "shell/ShellFixture.h"
#include "support/CloseDialogHelper.h"
#include "support/PickerResponder.h"
#include "support/PasteLimit.h"
#include "support/TypeText.h"
#include "support/WriteFault.h"
#include "support/TestSupport.h"

#include "DeviceSim.h"
#include "IVRListItems.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <optional>

using common_ui::SpreadGrid;
using devices::frmIVRList;

namespace {

// The search goes through nested children too and matches both the object name and the type. It
// gives null if no widget fits, so a misspelt name or a wrong T shows up as a null pointer in the
// caller.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    return w->findChild<T *>(name);
}

// Rows and columns of this grid are counted as on a sheet: row 0 holds the headings, column 0 the
// row numbers, and the first device is in row 1.
SpreadGrid *grid(QWidget *w) { return child<SpreadGrid>(w, QStringLiteral("ssIVRList")); }

// The parts run from 0 to 3, left to right.
QLineEdit *ipBox(QWidget *w, int i) { return child<QLineEdit>(w, QStringLiteral("txtIP%1").arg(i)); }

// A failed QVERIFY2 returns from this helper and not from the test that called it. The test is
// marked as failed but goes on with its next line.
void click(QWidget *w, const char *name)
{
    auto *b = child<QPushButton>(w, QLatin1String(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

void clickRow(QWidget *w, int row)
{
    SpreadGrid *g = grid(w);
    // Grid rows count from 1 and model rows from 0, so row 2 is model row 1. Columns need no
    // shift, because the row-number column is column 0 of the model as well.
    const QModelIndex i = g->model()->index(row - 1, 1);
    // A row outside the visible part has no place in the viewport to click. The clicks on row 1000
    // depend on this scroll.
    g->scrollTo(i);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
}

void clickHeader(QWidget *w, int col)
{
    QHeaderView *h = grid(w)->horizontalHeader();
    // Five pixels in from the left edge lands inside the section; right on the border a header can
    // take the press as the start of a resize.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(col) + 5, h->height() / 2));
}

// Replaces a box's text the way the operator does: select all, type.
void type(QWidget *w, const QString &name, const QString &text)
{
    auto *box = child<QLineEdit>(w, name);
    QVERIFY2(box, qPrintable(name));
    box->setFocus();
    box->selectAll();
    // Deleting first matters when the new text is empty: typing nothing over a selection would
    // leave the old text in place. The "no number" row of checksShowMessageAndFocus_data() relies
    // on it.
    QTest::keyClick(box, Qt::Key_Delete);
    testsupport::enterText(box, text);
}

// Splitting keeps empty parts and value() fills in the absent ones. "10.1..1" becomes 10, 1,
// empty, 1, while "10.1" becomes 10, 1, empty, empty. An empty part clears its box.
void typeIp(QWidget *w, const QString &dotted)
{
    const QStringList parts = dotted.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        type(w, QStringLiteral("txtIP%1").arg(i), parts.value(i));
}

void setLan(QWidget *w, bool on)
{
    // The click toggles, so it is sent just when the present state differs from the wanted one. It
    // lands near the left end, on the check mark itself, since the middle of a wide check box may
    // lie beyond its caption.
    auto *chk = child<QCheckBox>(w, QStringLiteral("chkLANUse"));
    if (chk->isChecked() != on)
        QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(8, chk->height() / 2));
}

// Reads rows 1 to rows without the heading. Callers often ask for one row more than there are
// devices, so that the trailing empty text shows that no extra entry follows.
QStringList column(QWidget *w, int col, int rows)
{
    QStringList out;
    for (int r = 1; r <= rows; ++r)
        out << grid(w)->text(r, col);
    return out;
}

// Reads the list by its first/next calls, which share one position kept in gclsIVRList. One walk
// must finish before another starts. With a count of 0 neither call is made and the result is
// empty.
QVector<IVRListItem> walk()
{
    QVector<IVRListItem> out;
    const int n = gclsIVRList->Count();
    for (int i = 0; i < n; ++i)
        out << (i == 0 ? gclsIVRList->GetFirstIVRInfo() : gclsIVRList->GetNextIVRInfo());
    return out;
}

// Every stored field of every entry, index included, in walk order.
QStringList stored()
{
    QStringList out;
    for (const IVRListItem &i : walk())
        out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7").arg(i.Index).arg(i.IVRNo, i.IVRName).arg(i.LANUse).arg(i.IP).arg(i.Port).arg(i.Auto);
    return out;
}

// The store's wait on a file another writer holds, made short: a few retries, each noting the cursor
// shown meanwhile.
std::shared_ptr<QList<Qt::CursorShape>> shortWaitOnHeldFile()
{
    // Shared ownership is needed because the callback stays in gclsIVRList after this function has
    // returned, while the test reads the same list of cursors.
    auto cursors = std::make_shared<QList<Qt::CursorShape>>();
    gclsIVRList->setBusyWait([cursors](int retries) {
        // No override cursor gives a null pointer, which is noted as an arrow. A retry made
        // without the wait cursor therefore shows up as a difference between the wait-cursor count
        // and the size of the list.
        const QCursor *c = QGuiApplication::overrideCursor();
        *cursors << (c ? c->shape() : Qt::ArrowCursor);
        // The wait goes on while this returns true and is given up once the retry count reaches 5,
        // so a held file costs the test little time.
        return retries < 5;
    });
    return cursors;
}

// The text the program tells when the store refused a change of the list.
const QString kNotStored = QStringLiteral("装置情報の書き込みに失敗しました。\r\n装置情報は変更されていません。");

// Screens are looked at by hand: RUD_GRAB_DIR=/tmp/x saves what the test shows.
void grab(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("RUD_GRAB_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QString pdfText(const QString &pdf)
{
    // The "-" argument sends the text to standard output, and -layout keeps the cells of a table
    // row on one line, which printout() needs to compare row by row. If pdftotext cannot be
    // started the result is empty and the caller's checks fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    // The PDF's font maps some kanji to their radical forms: compare in compatibility form.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

// Service mode over a fresh device list for one test; both end with it.
struct ServiceModeList {
    // Declare this after the ShellFixture in a test. Locals are destroyed in reverse order, so the
    // list is then released while the fixture and its application folder still exist.
    ServiceModeList()
    {
        gclsIVRList = std::make_unique<IVRListClass>();
        gfServiceMode = true;
    }
    ~ServiceModeList()
    {
        gclsIVRList.reset();
        gfServiceMode = false;
    }
    // A copy would release the global list and end service mode when it was destroyed, although
    // the original was still in use.
    ServiceModeList(const ServiceModeList &) = delete;
    ServiceModeList &operator=(const ServiceModeList &) = delete;
};

// An IVRList.ini as another PC left it.
QString writeIni(const QString &path, const QByteArray &bytes)
{
    // The path comes back whether or not the file could be opened. Tests that need the content
    // therefore check that the file's size is above 0 before they import it.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

// Qt Test calls init(), one test function and cleanup() for each data row as well as for each
// plain test, so no row sees the devices or answers of the one before. A function whose name ends
// in _data only fills the table that its namesake fetches from.
class tst_frmIVRList : public QObject {
    Q_OBJECT
private:
    // Created before gclsIVRList and destroyed after it, so the folder is there for as long as the
    // list is open.
    std::unique_ptr<testsupport::TempAppDir> app;
    // Message boxes are modal and would stop the test inside the click that raised them. This
    // responder answers them with the prepared values and records text and style for the checks.
    std::unique_ptr<testsupport::MsgBoxResponder> boxes;

    // The caller owns the form. As a local of the test it is destroyed when the test returns,
    // which is before cleanup() releases the list behind it. backForm names the screen to return
    // to and decides whether the menu back to the edit menu is present.
    std::unique_ptr<frmIVRList> open(const QString &backForm = QStringLiteral("frmMain"))
    {
        auto form = std::make_unique<frmIVRList>();
        form->setBackForm(backForm);
        form->show();
        // A screen that is not exposed in time gives a warning and not a failure; the test goes
        // on, and its own checks decide.
        if (!QTest::qWaitForWindowExposed(form.get(), testsupport::waitBoundMs(5000)))
            qWarning("screen not exposed");
        return form;
    }
    // Puts a device into the store without going through the screen, so the screen's input checks
    // do not apply. Tests that want it in the grid call this before open().
    void add(const IVRListItem &item) { QVERIFY(gclsIVRList->AddIVRInfo(item)); }

private slots:
    void init()
    {
        // Some tests end with a global flag still set, such as gfDebugMode in
        // serialRegistration(). The next test relies on this reset, and it has to come before
        // anything that reads the flags.
        resetGlobals();
        app = std::make_unique<testsupport::TempAppDir>(false);
        gclsIVRList = std::make_unique<IVRListClass>();
        boxes = std::make_unique<testsupport::MsgBoxResponder>();
    }
    // Runs after a failed test too, so whatever a test leaves behind when a check returns early is
    // dealt with here.
    void cleanup()
    {
        print::setPrintDialogHandler({});
        // The connection test handler may hold references to locals of the finished test, as in
        // connectionTestStandIn(). It has to go before anything could call it again.
        devices::setConnectionTest({});
        boxes.reset();
        // The list is closed before its folder is removed, in reverse of the order in init().
        gclsIVRList.reset();
        app.reset();
        resetGlobals();
    }

    // Each length-limited box refuses a paste that does not fit, keeps its text and tells why; a
    // paste that fits goes in.
    void everyLimitedBoxRefusesAnOverlongPaste_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("over");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<QString>("note");
        // Boxes whose key filter takes only digits drop Ctrl+V with every other key: Shift+Insert pastes.
        QTest::addColumn<bool>("digitKeysOnly");
        QTest::newRow("device number, 3 characters") << "txtIVRNo" << "0012" << "001" << testsupport::limitNoteChars(3) << false;
        QTest::newRow("address part, 3 characters") << "txtIP0" << "1921" << "192" << testsupport::limitNoteChars(3) << true;
        QTest::newRow("port, 5 characters") << "txtPort" << "600601" << "60060" << testsupport::limitNoteChars(5) << true;
        // The limit counts bytes, two for each of these characters in code page 932: eleven
        // characters make 22 bytes and are refused, ten make exactly 20 and fit.
        QTest::newRow("device name, 20 bytes") << "txtIVRName" << "東京都千代田区丸の内一" << "東京都千代田区丸の内"
                                               << testsupport::limitNoteBytes(20) << false;
    }
    void everyLimitedBoxRefusesAnOverlongPaste()
    {
        QFETCH(QString, box);
        QFETCH(QString, over);
        QFETCH(QString, fit);
        QFETCH(QString, note);
        QFETCH(bool, digitKeysOnly);
        gfServiceMode = true; // the port is shown in service mode
        auto form = open();
        // The address boxes start out disabled, as controlsOfAnEmptyList() shows. LAN use is
        // switched on so that the row for txtIP0 has a box that accepts input.
        setLan(form.get(), true);
        testsupport::pasteOverAndFit(child<QLineEdit>(form.get(), box), over, fit, note, {},
                                     digitKeysOnly ? Qt::SHIFT | Qt::Key_Insert : Qt::CTRL | Qt::Key_V);
        gfServiceMode = false;
    }

    // Every control by name and type; an empty list shows 1000 empty rows with row 1 active in add mode.
    void controlsOfAnEmptyList()
    {
        auto form = open();
        QCOMPARE(form->windowTitle(), QStringLiteral("装置情報登録"));
        QCOMPARE(form->objectName(), QStringLiteral("frmIVRList"));
        // A missing box is reported by its name, since the bare check would not tell which pass of
        // the loop failed.
        for (const char *name : {"txtIVRNo", "txtIVRName", "txtIPDummy", "txtIP0", "txtIP1", "txtIP2", "txtIP3", "txtPort"})
            QVERIFY2(child<QLineEdit>(form.get(), QLatin1String(name)), name);
        const QList<QPair<const char *, const char *>> buttons{{"cmdSet", "追加"}, {"cmdDelete", "削除"}, {"cmdConnectionTest", "LAN接続テスト"},
                                                               {"cmdPrint", "印刷"}, {"cmdClose", "戻る"}, {"cmdHelp", "ヘルプ"},
                                                               {"Command1", "連番登録"}};
        for (const auto &[name, caption] : buttons) {
            auto *b = child<QPushButton>(form.get(), QLatin1String(name));
            QVERIFY2(b, name);
            QCOMPARE(b->text(), QString::fromUtf8(caption));
        }
        QCOMPARE(child<QPushButton>(form.get(), "cmdSet")->toolTip(), QStringLiteral("入力内容を登録します。"));
        QCOMPARE(child<QPushButton>(form.get(), "cmdDelete")->toolTip(), QStringLiteral("登録内容を削除します。"));
        QCOMPARE(child<QPushButton>(form.get(), "cmdConnectionTest")->toolTip(), QStringLiteral("選択されている装置のLAN接続テストを行います。"));
        QCOMPARE(child<QPushButton>(form.get(), "cmdPrint")->toolTip(), QStringLiteral("この画面で登録されている内容を印刷します。"));
        QCOMPARE(child<QPushButton>(form.get(), "cmdHelp")->toolTip(), QStringLiteral("ヘルプファイルを表示します。"));
        QCOMPARE(child<QPushButton>(form.get(), "cmdClose")->toolTip(), QStringLiteral("トップ画面に戻ります。"));
        QCOMPARE(child<QCheckBox>(form.get(), "chkLANUse")->text(), QStringLiteral("LANで接続して使用する"));
        QCOMPARE(child<QGroupBox>(form.get(), "fraIVRInfo")->title(), QStringLiteral("RUD-9286装置情報"));
        QCOMPARE(child<QLabel>(form.get(), "lblTestResult")->text(), QStringLiteral("接続テスト結果"));
        QVERIFY(child<QPlainTextEdit>(form.get(), "txtResultLog"));
        QVERIFY(child<SpreadGrid>(form.get(), "ssPrint"));
        // The sheet for printing is part of the screen but must stay out of the operator's sight.
        QVERIFY(!child<SpreadGrid>(form.get(), "ssPrint")->isVisible());

        SpreadGrid *g = grid(form.get());
        QVERIFY(g);
        // The row count is also the greatest number of devices; thousandDevices() fills the grid
        // up to it.
        QCOMPARE(g->maxRows(), 1000);
        QCOMPARE(g->text(0, 0), QStringLiteral("No."));
        // rowTexts() starts at column 1, so the "No." heading of column 0 is checked on its own
        // above.
        QCOMPARE(g->rowTexts(0), (QStringList{"装置番号", "装置名", "LAN", "IPアドレス", "Port", "Index", "自動集計対象", "realIP"}));
        // These columns carry LAN, Port, Index, 自動集計対象 and realIP for the screen's own use, which
        // leaves number, name and address to be seen. Column 5, the port, appears in service mode.
        for (int c : {3, 5, 6, 7, 8})
            QVERIFY2(g->isColHidden(c), qPrintable(QString::number(c)));
        QCOMPARE(g->activeRow(), 1);
        QCOMPARE(child<QPushButton>(form.get(), "cmdSet")->text(), QStringLiteral("追加"));
        // On an empty row there is nothing to delete or to connect to, so both buttons stay
        // disabled until a row with a device is selected.
        QVERIFY(!child<QPushButton>(form.get(), "cmdDelete")->isEnabled());
        QVERIFY(!child<QPushButton>(form.get(), "cmdConnectionTest")->isEnabled());
        QVERIFY(!child<QLineEdit>(form.get(), "txtIP0")->isEnabled());
        // Outside service and debug mode: no port, no serial registration.
        QVERIFY(!child<QLineEdit>(form.get(), "txtPort")->isVisible());
        QVERIFY(!child<QPushButton>(form.get(), "Command1")->isVisible());
        // Only the edit menu gets the menu back to it.
        QCOMPARE(form->screenMenus().size(), 1);
        QCOMPARE(form->screenMenus().at(0)->title(), QStringLiteral("ヘルプ(&H)"));
        // The menus follow a change of the back form on a screen that is already open. The menu
        // back goes in front of the help menu, and the tooltip of 戻る changes with it.
        form->setBackForm(QStringLiteral("frmEditMenu"));
        QCOMPARE(form->screenMenus().at(0)->objectName(), QStringLiteral("menuBack"));
        QCOMPARE(form->screenMenus().at(0)->title(), QStringLiteral("編集メニューへ(&B)"));
        QCOMPARE(child<QPushButton>(form.get(), "cmdClose")->toolTip(), QStringLiteral("編集メニュー画面に戻ります。"));
        grab(form.get(), QStringLiteral("ivrlist-empty"));
    }

    // The checks through the screen: the message of the failing step, and the focus where it says.
    void checksShowMessageAndFocus_data()
    {
        QTest::addColumn<QString>("no");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each row has a single mistake, so the message shows which check found it. The device in
        // the list is 005 at 192.168.1.10.
        QTest::newRow("no number") << "" << true << "10.0.0.1" << "装置番号が入力されていません。000～999の装置番号を入力して下さい。" << "txtIVRNo";
        QTest::newRow("short number") << "7" << true << "10.0.0.1" << "装置番号が正しくありません。000～999の装置番号を入力して下さい。" << "txtIVRNo";
        // LAN use is off and the address is empty, so the number alone has to cause the refusal.
        QTest::newRow("duplicate number") << "005" << false << "" << "装置番号が重複しています。" << "txtIVRNo";
        // The third part is empty, and the focus goes to that very box, txtIP2, not to the first
        // box of the address.
        QTest::newRow("address missing") << "010" << true << "10.1..1" << "IPアドレスが入力されていません。" << "txtIP2";
        QTest::newRow("part above 255") << "010" << true << "10.300.1.1" << "IPアドレスが正しくありません。" << "txtIP1";
        // This address is refused outside service mode. newUserRegistersTheSimulatedDevice()
        // registers the same address in service mode without a message.
        QTest::newRow("loopback") << "010" << true << "127.0.0.1" << "IPアドレスが正しくありません。" << "txtIP0";
        QTest::newRow("duplicate address") << "010" << true << "192.168.1.10" << "IPアドレスが重複しています。" << "txtIP0";
        QTest::newRow("duplicate, other form") << "010" << true << "192.168.001.010" << "IPアドレスが重複しています。" << "txtIP0";
    }
    void checksShowMessageAndFocus()
    {
        QFETCH(QString, no);
        QFETCH(bool, lan);
        QFETCH(QString, ip);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        add(device("005", "既存", "192.168.1.10"));
        auto form = open();
        // Row 2 is the first empty row below the one device, so the press of cmdSet is an add and
        // asks no overwrite question.
        clickRow(form.get(), 2);
        type(form.get(), "txtIVRNo", no);
        setLan(form.get(), lan);
        typeIp(form.get(), ip);
        click(form.get(), "cmdSet");
        QCOMPARE(boxes->texts(), QStringList{message});
        // The style number tells a notice from a question: refusals carry 48, while the overwrite
        // question in addEditDelete() carries 308.
        QCOMPARE(boxes->asked().at(0).style, 48);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // A refused add must not have stored anything before the message came up.
        QCOMPARE(gclsIVRList->Count(), 1);
        // The boxes keep what was typed.
        QCOMPARE(child<QLineEdit>(form.get(), "txtIVRNo")->text(), no);
    }

    // Adding, editing (No leaves the entry), deleting, and the active row after each.
    void addEditDelete()
    {
        auto form = open();
        QWidget *w = form.get();
        type(w, "txtIVRNo", "001");
        // The spaces around the name are typed on purpose; the stored name is expected without
        // them.
        type(w, "txtIVRName", QStringLiteral("  本社  "));
        setLan(w, true);
        // Typed with leading zeros and stored without them, as 192.168.1.10.
        typeIp(w, "192.168.001.010");
        click(w, "cmdSet");
        QVERIFY2(boxes->asked().isEmpty(), qPrintable(boxes->texts().join('|')));
        QVector<IVRListItem> list = walk();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).IVRNo, QStringLiteral("001"));
        QCOMPARE(list.at(0).IVRName, QStringLiteral("本社"));
        QCOMPARE(list.at(0).IP, QStringLiteral("192.168.1.10"));
        QCOMPARE(list.at(0).LANUse, 1);
        QCOMPARE(list.at(0).Port, 60060); // the port is not shown outside service mode
        QCOMPARE(list.at(0).Auto, 0);
        // The next empty row is active, the boxes are empty, the focus is on the number.
        QCOMPARE(grid(w)->activeRow(), 2);
        QCOMPARE(child<QPushButton>(w, "cmdSet")->text(), QStringLiteral("追加"));
        QCOMPARE(child<QLineEdit>(w, "txtIVRNo")->text(), QString());
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "txtIVRNo"));
        // The row as a whole: column 4 has the address without leading zeros, column 8 the form
        // with three digits to a part. The Index is taken from the stored entry, because the store
        // assigns it.
        QCOMPARE(grid(w)->rowTexts(1).mid(0, 8), (QStringList{"001", "本社", "1", "192.168.1.10", "60060", QString::number(list.at(0).Index), "0", "192.168.001.010"}));

        // A device without LAN use: a partial address is stored empty; its cells are grey.
        type(w, "txtIVRNo", "002");
        type(w, "txtIVRName", QStringLiteral("支店"));
        typeIp(w, "10.1");
        click(w, "cmdSet");
        QVERIFY2(boxes->asked().isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(walk().at(1).IP, QString());
        QCOMPARE(walk().at(1).LANUse, 0);
        QCOMPARE(grid(w)->shownForeColor(2, 4), w->palette().color(QPalette::Disabled, QPalette::Text));
        // The comparison with row 1 makes sure that the grey marks the device without LAN use and
        // is not simply the colour of the whole column.
        QVERIFY(grid(w)->shownForeColor(1, 4) != grid(w)->shownForeColor(2, 4));

        // Selecting a device fills the boxes; No to the overwrite question changes nothing.
        clickRow(w, 1);
        QCOMPARE(child<QPushButton>(w, "cmdSet")->text(), QStringLiteral("編集"));
        QVERIFY(child<QPushButton>(w, "cmdDelete")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdConnectionTest")->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "txtIVRName")->text(), QStringLiteral("本社"));
        QCOMPARE(ipBox(w, 2)->text(), QStringLiteral("1"));
        QVERIFY(child<QCheckBox>(w, "chkLANUse")->isChecked());
        grab(w, QStringLiteral("ivrlist-lan"));
        type(w, "txtIVRName", QStringLiteral("本店"));
        // The answer has to be ready before the click, because the question is asked and answered
        // while the click is still being handled. As the checks below show, 7 stands for No and 6
        // for Yes.
        boxes->answer(7);
        click(w, "cmdSet");
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("上書きしますか？")});
        QCOMPARE(boxes->asked().at(0).style, 308);
        QCOMPARE(walk().at(0).IVRName, QStringLiteral("本社"));
        // Forgets the earlier question, so that later text checks count only what the next presses
        // ask.
        boxes->clear();
        boxes->answer(6);
        // The new name is not typed again: after a No the boxes still hold it, and a second press
        // with Yes stores it.
        click(w, "cmdSet");
        QCOMPARE(walk().at(0).IVRName, QStringLiteral("本店"));
        // An edit changes the entry in place; its Index stays the same, so it keeps its position
        // in the list.
        QCOMPARE(walk().at(0).Index, list.at(0).Index);
        QCOMPARE(grid(w)->activeRow(), 1);
        QCOMPARE(child<QLineEdit>(w, "txtIVRName")->text(), QStringLiteral("本店"));

        // Delete row 1: row 1 now shows the next device.
        boxes->clear();
        boxes->answer(6);
        click(w, "cmdDelete");
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("登録内容を削除しますか？")});
        QCOMPARE(walk().size(), 1);
        // The active row number stays at 1 while the devices move up, so the boxes have to be
        // filled again from the device that took the row.
        QCOMPARE(grid(w)->activeRow(), 1);
        QCOMPARE(child<QLineEdit>(w, "txtIVRNo")->text(), QStringLiteral("002"));
        // No keeps it; Yes on the last device leaves the first empty row in add mode.
        boxes->answer(7);
        click(w, "cmdDelete");
        QCOMPARE(walk().size(), 1);
        boxes->answer(6);
        click(w, "cmdDelete");
        QCOMPARE(walk().size(), 0);
        QCOMPARE(grid(w)->activeRow(), 1);
        QCOMPARE(child<QPushButton>(w, "cmdSet")->text(), QStringLiteral("追加"));
        QVERIFY(!child<QPushButton>(w, "cmdDelete")->isEnabled());
    }

    // The automatic-collection flag survives an edit while the device keeps LAN use, not without it.
    void editKeepsAutoWhileLan()
    {
        // The last three values are LAN use, port and automatic-collection flag. Port 60061
        // differs from the usual 60060, so a port lost during the edit would be noticed.
        add(device("001", "A", "10.0.0.1", 1, 60061, 1));
        auto form = open();
        QWidget *w = form.get();
        clickRow(w, 1);
        type(w, "txtIVRName", QStringLiteral("B"));
        boxes->answer(6);
        click(w, "cmdSet");
        QCOMPARE(walk().at(0).Auto, 1);
        QCOMPARE(walk().at(0).Port, 60061); // the hidden port comes along
        // The row stays active after the first edit, so the same device can be changed again
        // without another click.
        setLan(w, false);
        boxes->answer(6);
        click(w, "cmdSet");
        QCOMPARE(walk().at(0).Auto, 0);
        QCOMPARE(walk().at(0).LANUse, 0);
        QCOMPARE(walk().at(0).IP, QStringLiteral("10.0.0.1")); // a full valid address is stored all the same
    }

    // Another writer holds IVRList.dat: an add, an edit or a delete waits under the wait cursor, is
    // refused and told; the grid shows what is stored, the boxes keep what was typed, and the same
    // press stores it once the file is free.
    void refusedStoreKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("add") << "add";
        QTest::newRow("edit") << "edit";
        QTest::newRow("delete") << "delete";
    }
    void refusedStoreKeepsWhatWasTyped()
    {
        QFETCH(QString, action);
        add(device("001", QStringLiteral("本社"), "192.168.1.10"));
        add(device("002", QStringLiteral("支店"), "192.168.1.20"));
        // Taken before the screen opens, as the state that the refused change must leave
        // untouched, Index included.
        const QStringList before = stored();
        auto form = open();
        QWidget *w = form.get();
        const auto cursors = shortWaitOnHeldFile();
        // A second connection to the same file plays the other writer. It must outlive the
        // FileHeld made from it further down.
        auto other = platform::Database::open(IVRListClass::filePath(), QString());
        QVERIFY(other);

        QString button = QStringLiteral("cmdSet");
        QStringList questions;
        if (action == QLatin1String("add")) {
            // Row 3 is the first empty row below the two devices, which puts the screen in add
            // mode.
            clickRow(w, 3);
            type(w, "txtIVRNo", "003");
            type(w, "txtIVRName", QStringLiteral("営業所"));
            setLan(w, true);
            typeIp(w, "192.168.1.30");
        } else if (action == QLatin1String("edit")) {
            clickRow(w, 2);
            type(w, "txtIVRName", QStringLiteral("支社"));
            typeIp(w, "192.168.1.21");
            questions << QStringLiteral("上書きしますか？");
        } else {
            clickRow(w, 2);
            button = QStringLiteral("cmdDelete");
            questions << QStringLiteral("登録内容を削除しますか？");
        }
        // Reads the input boxes as they stand, with the check box added as "1" or "0". Comparing
        // two such lists shows whether the refusal changed anything the operator had entered.
        const auto boxTexts = [w] {
            QStringList t;
            for (const char *name : {"txtIVRNo", "txtIVRName", "txtIP0", "txtIP1", "txtIP2", "txtIP3"})
                t << child<QLineEdit>(w, QLatin1String(name))->text();
            t << QString::number(child<QCheckBox>(w, "chkLANUse")->isChecked());
            return t;
        };
        // Read back from the screen before the press and not assembled from the typed values, so
        // the delete case, which types nothing, is covered by the same comparison.
        const QStringList typed = boxTexts();
        const int row = grid(w)->activeRow();
        const QString mode = child<QPushButton>(w, "cmdSet")->text();

        // The optional lets the test free the file halfway through by reset(), and still frees it
        // at the end of the function if a check returns early.
        std::optional<FileHeld> held(std::in_place, *other);
        boxes->clear();
        // One Yes is prepared for each expected question: none for an add, one for an edit or a
        // delete.
        for (int i = 0; i < questions.size(); ++i)
            boxes->answer(6);
        click(w, qPrintable(button));
        // The question comes first and the refusal after it, because the store is not tried until
        // the operator has agreed.
        QCOMPARE(boxes->texts(), questions + QStringList{kNotStored});
        QCOMPARE(boxes->asked().last().style, 48);
        // Without this check the next comparison would also hold for an empty list, with 0 equal
        // to 0, although no retry had taken place.
        QVERIFY(!cursors->isEmpty());
        QCOMPARE(cursors->count(Qt::WaitCursor), cursors->size());
        // The wait cursor must be taken back when the wait is given up, or it would stay over the
        // whole application.
        QVERIFY(!QGuiApplication::overrideCursor());
        // Nothing changed: the store, the grid as stored, the boxes as typed, the same row and mode.
        QCOMPARE(stored(), before);
        // The empty third text shows that the refused add left no row behind in the grid.
        QCOMPARE(column(w, 1, 3), (QStringList{"001", "002", ""}));
        QCOMPARE(column(w, 2, 2), (QStringList{QStringLiteral("本社"), QStringLiteral("支店")}));
        QCOMPARE(column(w, 4, 2), (QStringList{"192.168.1.10", "192.168.1.20"}));
        QCOMPARE(boxTexts(), typed);
        QCOMPARE(grid(w)->activeRow(), row);
        QCOMPARE(child<QPushButton>(w, "cmdSet")->text(), mode);
        grab(w, QStringLiteral("ivrlist-refused-") + action);

        // Frees the file. From here the test only presses the same button again, so whatever is
        // stored comes from the boxes as they were kept.
        held.reset();
        boxes->clear();
        for (int i = 0; i < questions.size(); ++i)
            boxes->answer(6);
        click(w, qPrintable(button));
        QCOMPARE(boxes->texts(), questions);
        const auto list = walk();
        if (action == QLatin1String("add")) {
            QCOMPARE(list.size(), 3);
            QCOMPARE(list.at(2).IVRNo, QStringLiteral("003"));
            QCOMPARE(list.at(2).IVRName, QStringLiteral("営業所"));
            QCOMPARE(list.at(2).IP, QStringLiteral("192.168.1.30"));
        } else if (action == QLatin1String("edit")) {
            QCOMPARE(list.size(), 2);
            QCOMPARE(list.at(1).IVRName, QStringLiteral("支社"));
            QCOMPARE(list.at(1).IP, QStringLiteral("192.168.1.21"));
        } else {
            QCOMPARE(list.size(), 1);
            QCOMPARE(list.at(0).IVRNo, QStringLiteral("001"));
        }
    }

    // A click far below the entries puts the selection on the first empty row.
    void selectionStaysOnEntries()
    {
        add(device("001", "A", "10.0.0.1"));
        add(device("002", "B", "10.0.0.2"));
        auto form = open();
        QWidget *w = form.get();
        clickRow(w, 15);
        // Two devices fill rows 1 and 2, so row 3 is the furthest row that can be selected,
        // wherever below it the click lands.
        QCOMPARE(grid(w)->activeRow(), 3);
        QCOMPARE(child<QPushButton>(w, "cmdSet")->text(), QStringLiteral("追加"));
        clickRow(w, 2);
        QCOMPARE(grid(w)->activeRow(), 2);
        QCOMPARE(child<QLineEdit>(w, "txtIVRNo")->text(), QStringLiteral("002"));
        // Keys move the selection too, and it comes back to the entries.
        grid(w)->setFocus();
        // The first Down goes from row 2 to the empty row 3. The second would reach row 4 and is
        // brought back to 3.
        QTest::keyClick(grid(w), Qt::Key_Down);
        QTest::keyClick(grid(w), Qt::Key_Down);
        QCOMPARE(grid(w)->activeRow(), 3);
    }

    // Header clicks alternate the order; the address sorts by value; empty rows stay below; an
    // edit in a sorted grid keeps the edited device selected.
    void sorting()
    {
        // Added in the order 003, 001, 002, which is neither ascending nor descending by number. A
        // sort that did nothing could not pass for either order.
        add(device("003", "ウ", "192.168.1.10"));
        add(device("001", "イ", "192.168.1.9"));
        add(device("002", "ア", "", 0));
        auto form = open();
        QWidget *w = form.get();
        clickHeader(w, 4);
        // The first click sorts descending. By value .10 comes before .9, while a plain text
        // comparison would put .9 first. The third text belongs to device 002, which has no
        // address, and the fourth to an unused row.
        QCOMPARE(column(w, 4, 4), (QStringList{"192.168.1.10", "192.168.1.9", "", ""}));
        clickHeader(w, 4);
        // Ascending now, and the device without an address comes first. The unused row still stays
        // at the bottom although its address is empty too.
        QCOMPARE(column(w, 4, 4), (QStringList{"", "192.168.1.9", "192.168.1.10", ""}));
        QCOMPARE(column(w, 1, 4), (QStringList{"002", "001", "003", ""}));
        // The order setting is shared: the next click, on another column, sorts descending.
        clickHeader(w, 1);
        QCOMPARE(column(w, 1, 4), (QStringList{"003", "002", "001", ""}));
        clickHeader(w, 2);
        // The fourth click overall is an ascending one again, although it is the first on this
        // column.
        QCOMPARE(column(w, 2, 3), (QStringList{"ア", "イ", "ウ"}));
        clickHeader(w, 0); // the row-number header sorts nothing
        QCOMPARE(column(w, 2, 3), (QStringList{"ア", "イ", "ウ"}));

        clickRow(w, 1); // ア, device 002, last in index order
        type(w, "txtIVRName", QStringLiteral("ア2"));
        boxes->answer(6);
        click(w, "cmdSet");
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("上書きしますか？")});
        QCOMPARE(column(w, 1, 3), (QStringList{"003", "001", "002"})); // index order again
        // The edit loads the grid in index order again, which moves device 002 from row 1 to row
        // 3. The selection has to follow the device, since keeping the row number would put the
        // boxes on device 003.
        QCOMPARE(grid(w)->activeRow(), 3);
        QCOMPARE(child<QLineEdit>(w, "txtIVRNo")->text(), QStringLiteral("002"));
        QCOMPARE(child<QLineEdit>(w, "txtIVRName")->text(), QStringLiteral("ア2"));
        // Adding still finds the first empty row below the entries.
        clickRow(w, 10);
        QCOMPARE(grid(w)->activeRow(), 4);
    }

    // The typing rules of the boxes.
    void inputFilters()
    {
        auto form = open();
        QWidget *w = form.get();
        auto *no = child<QLineEdit>(w, "txtIVRNo");
        no->setFocus();
        QTest::keyClicks(no, QStringLiteral("1a2"));
        QCOMPARE(no->text(), QStringLiteral("12"));
        // The filter works on text set by the program as well, not just on single key presses.
        no->setText(QStringLiteral("x9"));
        QCOMPARE(no->text(), QStringLiteral("9"));
        auto *name = child<QLineEdit>(w, "txtIVRName");
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("a/b:c"));
        QCOMPARE(name->text(), QStringLiteral("abc"));
        // Text inserted in one go is filtered too: of "<d>|[e]" only d and e remain, which makes
        // "abcde" with what was there.
        name->insert(QStringLiteral("<d>|[e]"));
        QCOMPARE(name->text(), QStringLiteral("abcde"));

        setLan(w, true);
        ipBox(w, 0)->setFocus();
        QTest::keyClicks(ipBox(w, 0), QStringLiteral("192"));
        QCOMPARE(QApplication::focusWidget(), ipBox(w, 1)); // three digits move on
        QTest::keyClicks(ipBox(w, 1), QStringLiteral("16."));
        QCOMPARE(QApplication::focusWidget(), ipBox(w, 2)); // "." moves on
        // The letter is dropped, and the space moves on just as the point does without being
        // entered, so box 2 keeps "1" and the focus is in box 3.
        QTest::keyClicks(ipBox(w, 2), QStringLiteral("1a "));
        QCOMPARE(ipBox(w, 2)->text(), QStringLiteral("1"));
        QCOMPARE(QApplication::focusWidget(), ipBox(w, 3));
        QTest::keyClick(ipBox(w, 3), Qt::Key_Backspace); // at the start: back into box 2, its last digit gone
        QCOMPARE(QApplication::focusWidget(), ipBox(w, 2));
        QCOMPARE(ipBox(w, 2)->text(), QString());
        // Box 2 is empty now, so the cursor is at its start and Left leaves for the box before it.
        QTest::keyClick(ipBox(w, 2), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), ipBox(w, 1));
        QTest::keyClick(ipBox(w, 1), Qt::Key_Right); // at the end of "16"
        QCOMPARE(QApplication::focusWidget(), ipBox(w, 2));
        // With Shift the arrow key is meant for selecting text, so it stays in its box even at the
        // start of the text.
        QTest::keyClick(ipBox(w, 2), Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), ipBox(w, 2));
        // Filling the boxes from the grid moves no focus.
        add(device("001", "A", "192.168.100.200"));
        // The old screen is destroyed first; assigning straight away would build the new one while
        // the old one was still showing.
        form.reset();
        form = open();
        // The parts 192, 168, 100 and 200 all have three digits, and typing that many moves the
        // focus on. Filling them from the grid must not have that effect.
        QVERIFY(QApplication::focusWidget() == nullptr || !QApplication::focusWidget()->objectName().startsWith(QStringLiteral("txtIP")));
    }

    // The boxes show the selected device; entering one (by Tab or by a click) selects what it holds,
    // so typing replaces it instead of running into the box's length.
    void typingIntoFilledBoxesReplaces_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("clicked") << true;
        QTest::newRow("tabbed") << false;
    }
    void typingIntoFilledBoxesReplaces()
    {
        QFETCH(bool, byMouse);
        gfServiceMode = true; // the port box is shown in service mode
        // The boxes shown are full to their limits: 005, four parts of three digits and a port of
        // five. A key would be refused if the old text were not selected on entry.
        add(device("005", "A", "192.168.100.200", 1, 60061));
        auto form = open();
        QWidget *w = form.get();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        // Focus cannot be tested without an active window, so on a platform that never activates
        // one the test is skipped instead of failing.
        if (!QTest::qWaitForWindowActive(w, testsupport::waitBoundMs(5000)))
            QSKIP("no active window on this platform: focus cannot move");
        auto enter = [&](QLineEdit *box) {
            QVERIFY(box);
            if (byMouse)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
            else
                box->setFocus(Qt::TabFocusReason);
            // The selection may be made after the focus has arrived, hence the repeated try. The
            // text must not be empty, because an empty selection would equal an empty text and
            // prove nothing.
            QTRY_VERIFY(box->hasFocus() && !box->text().isEmpty() && box->selectedText() == box->text());
        };
        // The focus widget is looked up for each character, so the keys go where an operator's
        // would, even if the focus had moved on in between.
        auto type = [](const QString &text) {
            for (QChar c : text)
                if (QWidget *focus = QApplication::focusWidget())
                    QTest::keyClick(focus, c.toLatin1());
        };
        struct Case {
            const char *box;
            const char *typed;
            const char *held;
        };
        // The address parts typed have at most two digits. Three would move the focus to the next
        // box.
        const Case cases[] = {{"txtIVRNo", "7", "7"},   {"txtIP0", "10", "10"}, {"txtIP1", "0", "0"},
                              {"txtIP2", "1", "1"},     {"txtIP3", "5", "5"},   {"txtPort", "5000", "5000"}};
        for (const Case &c : cases) {
            auto *box = child<QLineEdit>(w, QLatin1String(c.box));
            enter(box);
            type(QLatin1String(c.typed));
            QCOMPARE(box->text(), QLatin1String(c.held));
            QCoreApplication::processEvents(); // a refused key tells it once the edit is over
            QVERIFY2(!testsupport::shownBoxNote(box), c.box);
        }
        gfServiceMode = false;
    }

    // With every row filled the screen stays in edit mode; an add then is refused before any other check.
    void thousandDevices()
    {
        QByteArray ini = "[IVRNo]\r\n";
        // The numbers run one behind the keys: IVR1 is 000 and IVR999 is 998. That leaves 999 free
        // for the device that is added by hand.
        for (int i = 1; i <= 999; ++i)
            ini += QStringLiteral("IVR%1=%2\r\n").arg(i).arg(i - 1, 3, 10, QLatin1Char('0')).toLatin1();
        QFile f(app->file(QStringLiteral("IVRList.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        QCOMPARE(gclsIVRList->ImportIni().imported, 999);
        auto form = open();
        QWidget *w = form.get();
        // Row 1000 is the one row still empty, and so the only place for an add.
        clickRow(w, 1000);
        QCOMPARE(grid(w)->activeRow(), 1000);
        QCOMPARE(child<QPushButton>(w, "cmdSet")->text(), QStringLiteral("追加"));
        type(w, "txtIVRNo", "999");
        click(w, "cmdSet");
        QVERIFY2(boxes->asked().isEmpty(), qPrintable(boxes->texts().join('|')));
        QCOMPARE(gclsIVRList->Count(), 1000);
        QCOMPARE(grid(w)->text(1000, 1), QStringLiteral("999"));
        QCOMPARE(child<QPushButton>(w, "cmdSet")->text(), QStringLiteral("編集"));
        // Whatever brings the add caption back, row 1000 refuses it first (even an empty number).
        child<QPushButton>(w, "cmdSet")->setText(QStringLiteral("追加"));
        // An empty number would normally bring its own message. Getting the message about the
        // maximum instead shows which of the two checks comes first.
        type(w, "txtIVRNo", "");
        click(w, "cmdSet");
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("登録できる装置の最大数は1000です。これ以上登録できません。")});
        QCOMPARE(gclsIVRList->Count(), 1000);
    }

    // The connection test belongs to the transfer screen's part: until it is installed the button
    // says so; once installed it gets the active row's stored device.
    void connectionTestStandIn()
    {
        add(device("001", "A", "10.0.0.1", 1, 60061));
        auto form = open();
        QWidget *w = form.get();
        clickRow(w, 1);
        click(w, "cmdConnectionTest");
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("LAN接続テストは準備中です。")});
        frmIVRList::TestTarget seen;
        // seen is captured by reference and read after the click. The handler returns with the
        // screen still locked, so the checks that follow see the locked state.
        devices::setConnectionTest([&](frmIVRList &s) {
            seen = s.activeTarget();
            s.lockForTest(true);
            s.appendTestLog(QStringLiteral("\"10.0.0.1\"に接続しています..."));
        });
        click(w, "cmdConnectionTest");
        QCOMPARE(seen.ip, QStringLiteral("10.0.0.1"));
        QCOMPARE(seen.port, 60061);
        // The target comes with address, port and number as stored, including the port, whose box
        // is hidden outside service mode.
        QCOMPARE(seen.ivrNo, QStringLiteral("001"));
        QVERIFY(!child<QPushButton>(w, "cmdClose")->isEnabled());
        QVERIFY(!grid(w)->isEnabled());
        QCOMPARE(grid(w)->shownBackColor(1, 1), w->palette().color(QPalette::Button));
        QCOMPARE(child<QPlainTextEdit>(w, "txtResultLog")->toPlainText(), QStringLiteral("\"10.0.0.1\"に接続しています..."));
        form->lockForTest(false);
        QVERIFY(child<QPushButton>(w, "cmdClose")->isEnabled());
        QVERIFY(child<QPushButton>(w, "cmdDelete")->isEnabled());
        QVERIFY(ipBox(w, 0)->isEnabled());
        // A new selection empties the log.
        clickRow(w, 1);
        QCOMPARE(child<QPlainTextEdit>(w, "txtResultLog")->toPlainText(), QString());
    }

    // The printout holds every device row under the title and the column heads, in the screen's order.
    void printout_data()
    {
        QTest::addColumn<bool>("service");
        QTest::newRow("normal") << false;
        QTest::newRow("service mode") << true;
    }
    void printout()
    {
        QFETCH(bool, service);
        gfServiceMode = service;
        // Added as 002, 001, 003, so a printout in the order of storing would differ from the
        // sorted one expected below.
        add(device("002", "東京", "192.168.1.2", 1, 60062));
        add(device("001", "大阪", "", 0));
        add(device("003", "名古屋", "10.0.0.3", 1, 60063));
        auto form = open();
        QWidget *w = form.get();
        // The first click on a heading sorts descending, as sorting() shows, so it takes two to
        // get ascending order.
        clickHeader(w, 1);
        clickHeader(w, 1); // ascending by number
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("list.pdf"));
        // The dialog is offered the default margins, 10, 15, 15 and 15 mm, in twips.
        print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &m) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // At 56.7 twips to a millimetre, 10 mm is 567 and 15 mm is 850.5, rounded up to 851.
            // With other margins the handler returns false, which counts as a cancelled dialog; no
            // PDF is written and the text checks fail.
            return m.marginLeft == 567 && m.marginTop == 851 && m.marginRight == 851 && m.marginBottom == 851;
        });
        click(w, "cmdPrint");
        QVERIFY2(boxes->asked().isEmpty(), qPrintable(boxes->texts().join('|')));
        const QString text = pdfText(pdf);
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(text.contains(QStringLiteral("装置情報登録").normalized(QString::NormalizationForm_KC)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("印刷日時").normalized(QString::NormalizationForm_KC)), qPrintable(text));
        // simplified() reduces the spacing between the columns to single blanks, so the comparison
        // does not depend on column widths.
        const QString head = lines.filter(QStringLiteral("装置番号")).value(0).simplified();
        QCOMPARE(head, (service ? QStringLiteral("装置番号 装置名 LAN使用 IPアドレス ポート番号") : QStringLiteral("装置番号 装置名 LAN使用 IPアドレス"))
                           .normalized(QString::NormalizationForm_KC));
        QStringList rows;
        // The device numbers of this test all begin with 00, which picks the device rows out from
        // among the title, the date and the headings.
        for (const QString &l : lines)
            if (l.simplified().startsWith(QStringLiteral("00")))
                rows << l.simplified();
        // Device 001 has no LAN use, so mark and address are blank and drop out of the line. Its
        // port is still printed in service mode, as the 60060 it was given by default.
        QStringList expected = service ? QStringList{"001 大阪 60060", "002 東京 ○ 192.168.1.2 60062", "003 名古屋 ○ 10.0.0.3 60063"}
                                       : QStringList{"001 大阪", "002 東京 ○ 192.168.1.2", "003 名古屋 ○ 10.0.0.3"};
        for (QString &e : expected)
            e = e.normalized(QString::NormalizationForm_KC);
        QCOMPARE(rows, expected);
        grab(w, service ? QStringLiteral("ivrlist-service") : QStringLiteral("ivrlist-three"));
        if (!service && !qEnvironmentVariable("RUD_GRAB_DIR").isEmpty())
            QFile::copy(pdf, qEnvironmentVariable("RUD_GRAB_DIR") + QStringLiteral("/ivrlist.pdf"));
    }

    // Nothing to print: the message, no file; a cancelled dialog prints nothing either.
    void printoutOfAnEmptyList()
    {
        auto form = open();
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("empty.pdf"));
        print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // The handler would allow the printing, so the absent file shows that the screen
            // stopped by itself.
            return true;
        });
        click(form.get(), "cmdPrint");
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("登録がないので印刷できません。")});
        QVERIFY(!QFile::exists(pdf));
        // Added to the store while the screen is open. The next press gets past the check for an
        // empty list without the screen being opened again.
        add(device("001", "A", ""));
        print::setPrintDialogHandler([](QPrinter &, const print::PrintDialogOptions &, print::PrintDialogResult &) { return false; });
        boxes->clear();
        click(form.get(), "cmdPrint");
        QVERIFY(boxes->asked().isEmpty());
        // A printer that fails: the printer error message, once.
        print::setPrintDialogHandler([](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The folder does not exist, so the PDF cannot be created and the printing fails at
            // the output.
            printer.setOutputFileName(QStringLiteral("/nonexistent-folder/x/list.pdf"));
            return true;
        });
        click(form.get(), "cmdPrint");
        // The boxes were last cleared before the cancelled print, which raised none, so this one
        // text is the result of the failed printing alone.
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("プリンタ出力中にエラーが発生しました。\r印刷を中止します。")});
    }

    // The debug serial registration: each press registers the next device.
    void serialRegistration()
    {
        // Set before open(), because the test expects Command1 to be visible as soon as the screen
        // is shown.
        gfDebugMode = true;
        auto form = open();
        QWidget *w = form.get();
        QVERIFY(child<QPushButton>(w, "Command1")->isVisible());
        click(w, "Command1");
        click(w, "Command1");
        QVERIFY2(boxes->asked().isEmpty(), qPrintable(boxes->texts().join('|')));
        const auto list = walk();
        QCOMPARE(list.size(), 2);
        // Numbers count from 000, while names and the last address part count from 1. The second
        // device is therefore 001 with the name "2" and the address 192.168.1.2.
        QCOMPARE(list.at(0).IVRNo, QStringLiteral("000"));
        QCOMPARE(list.at(0).IP, QStringLiteral("192.168.1.1"));
        QCOMPARE(list.at(1).IVRNo, QStringLiteral("001"));
        QCOMPARE(list.at(1).IVRName, QStringLiteral("2"));
        QCOMPARE(list.at(1).IP, QStringLiteral("192.168.1.2"));
    }

    // The device list's upkeep from the top screen: hidden until service mode, then the IVRList.ini
    // of the program folder replaces the list, in code page 932 or in UTF-8 with its mark, with no
    // file to pick; without the file the list stays as it is and the box says so.
    void iniImportFromTheTopScreen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("box");
        // Keys of the same name in the different sections make up one device. IVR3 is filled with
        // an empty number by the rows below, and the import is expected to end up with two
        // devices.
        const QString body = QStringLiteral("[IVRNo]\r\nIVR1=001\r\nIVR2=002\r\nIVR3=%1\r\n"
                                            "[IVRName]\r\nIVR1=本社\r\nIVR2=ｼﾃﾝ\r\n"
                                            "[IP]\r\nIVR1=192.168.1.10\r\n"
                                            "[Port]\r\nIVR1=60061\r\n"
                                            "[LANUse]\r\nIVR1=1\r\n"
                                            "[Auto]\r\nIVR1=1\r\n");
        QTest::newRow("code page 932") << platform::cp932::encode(body.arg(QString())) << QString();
        // An empty box column means that the import is expected to run without a message.
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF") + body.arg(QString()).toUtf8() << QString();
    }

    void iniImportFromTheTopScreen()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, box);
        gclsIVRList.reset();
        ShellFixture f;
        gclsIVRList = std::make_unique<IVRListClass>();
        // An entry that is not in the file, there to show that the import replaces the list and
        // does not add to it.
        QVERIFY(gclsIVRList->AddIVRInfo({0, "900", "old", 0, "", 60060, 0}));
        f.showTop();
        auto *menu = f.frame->currentScreen()->findChild<QMenu *>(QStringLiteral("menuIVRMaint"));
        QVERIFY(menu);
        QVERIFY(!menu->menuAction()->isVisible());
        // Prepares the Yes for the question that the gesture on the label raises.
        f.boxes.answer(6);
        QTest::mousePress(f.find<QLabel>("lblServiceMode"), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
        QVERIFY(gfServiceMode);
        QVERIFY(menu->menuAction()->isVisible());
        QVERIFY(f.frame->menuBar()->actions().contains(menu->menuAction()));
        menu->adjustSize();
        grab(menu, QStringLiteral("top-ivrmaint"));

        const QString ini = writeIni(f.app->file(QStringLiteral("IVRList.ini")), bytes);
        QVERIFY(QFileInfo(ini).size() > 0);
        // Takes the place of a file picker for as long as it lives. Its empty record shows that
        // the import went straight to the fixed file name.
        testsupport::PickerResponder picker;
        f.boxes.clear();
        menu->findChild<QAction *>(QStringLiteral("menuIVRMaint_Import"))->trigger();
        QVERIFY(picker.asked().isEmpty());
        QCOMPARE(f.boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
        const auto list = walk();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).IVRNo, QStringLiteral("001"));
        QCOMPARE(list.at(0).IVRName, QStringLiteral("本社"));
        QCOMPARE(list.at(0).LANUse, 1);
        QCOMPARE(list.at(0).IP, QStringLiteral("192.168.1.10"));
        QCOMPARE(list.at(0).Port, 60061);
        QCOMPARE(list.at(0).Auto, 1);
        QCOMPARE(list.at(1).IVRNo, QStringLiteral("002"));
        QCOMPARE(list.at(1).IVRName, QStringLiteral("ｼﾃﾝ"));
        // Device 002 has no key under LANUse, and an absent key counts as 0.
        QCOMPARE(list.at(1).LANUse, 0);
        QCOMPARE(list.at(1).Port, 60060); // no Port key

        // No file: the list stays, and the box says why.
        const QStringList imported = stored();
        QVERIFY(QFile::remove(ini));
        f.boxes.clear();
        menu->findChild<QAction *>(QStringLiteral("menuIVRMaint_Import"))->trigger();
        QVERIFY(picker.asked().isEmpty());
        QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("ファイル(IVRList.ini)が見つかりません。\r\n装置情報は変更されていません。")});
        QCOMPARE(f.boxes.asked().at(0).style, 48);
        QCOMPARE(stored(), imported);
        // Released here, while the fixture is still alive, since f is destroyed when the function
        // returns.
        gclsIVRList.reset();
    }

    // An IVRList.ini that gives no device keeps the list, and the box says the file holds none; a
    // folder of that name is no file.
    void iniWithoutADeviceKeepsTheList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("box");
        const QString none = QStringLiteral("ファイル(IVRList.ini)に装置情報がありません。\r\n装置情報は変更されていません。");
        const QString body = QStringLiteral("[IVRNo]\r\nIVR1=001\r\nIVR2=002\r\n[IVRName]\r\nIVR1=本社\r\n");
        QByteArray utf16("\xFF\xFE", 2);
        // The length is given in bytes, two per character, because the zero bytes in UTF-16 text
        // would end a plain C string early. The bytes are in the machine's own order, which
        // matches the mark in front on a little-endian machine.
        utf16.append(reinterpret_cast<const char *>(body.utf16()), body.size() * 2);
        QTest::newRow("empty file") << QByteArray() << false << none;
        QTest::newRow("UTF-16") << utf16 << false << none;
        // The entries are counted up from IVR1. Without it the file holds no device, whatever IVR2
        // and IVR3 say.
        QTest::newRow("no IVR1") << QByteArray("[IVRNo]\r\nIVR2=002\r\nIVR3=003\r\n[IVRName]\r\nIVR2=x\r\n") << false << none;
        // The name exists but is not a file, so the message is the one for a file that was not
        // found.
        QTest::newRow("a folder") << QByteArray() << true
                                  << QStringLiteral("ファイル(IVRList.ini)が見つかりません。\r\n装置情報は変更されていません。");
    }

    void iniWithoutADeviceKeepsTheList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, folder);
        QFETCH(QString, box);
        gclsIVRList.reset();
        ShellFixture f;
        ServiceModeList service;
        for (const IVRListItem &item : QVector<IVRListItem>{{0, "001", "本社", 1, "192.168.1.10", 60060, 1},
                                                            {0, "002", "支店", 0, "", 60060, 0},
                                                            {0, "003", "", 1, "192.168.1.30", 60061, 0},
                                                            {0, "004", "倉庫", 0, "", 60060, 0}})
            QVERIFY(gclsIVRList->AddIVRInfo(item));
        // Taken with four entries that differ in LAN use, port and flag, so that a partial
        // overwrite would show in at least one of them.
        const QStringList before = stored();
        f.showTop();
        const QString ini = f.app->file(QStringLiteral("IVRList.ini"));
        if (folder)
            QVERIFY(QDir().mkdir(ini));
        else
            writeIni(ini, bytes);
        f.boxes.clear();
        // The operator's way: the menu bar of the active frame, then the item.
        QMenuBar *bar = f.frame->menuBar();
        auto *menu = f.frame->currentScreen()->findChild<QMenu *>(QStringLiteral("menuIVRMaint"));
        f.frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.frame.get(), testsupport::waitBoundMs(5000)));
        QTest::mousePress(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        // The menu opens in answer to the press, and the position of its item is needed for the
        // next click, so the test waits until it is visible.
        QTRY_VERIFY(menu->isVisible());
        auto *item = menu->findChild<QAction *>(QStringLiteral("menuIVRMaint_Import"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTRY_COMPARE(f.boxes.texts(), QStringList{box});
        QCOMPARE(f.boxes.asked().at(0).style, 48);
        QCOMPARE(stored(), before);

        // The screen has to be registered with the shell before the settings menu can open it.
        devices::registerIVRListScreen();
        f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuSetting_IVRList"))->trigger();
        QCOMPARE(f.current(), QStringLiteral("frmIVRList"));
        QCOMPARE(column(f.frame->currentScreen(), 1, 5), QStringList({"001", "002", "003", "004", ""}));
        grab(f.frame.get(), QStringLiteral("ivrlist-after-ini-without-devices"));
    }

    // The maintenance command sets the port of every device, with or without LAN use, and leaves
    // the compared fields as they were.
    void everyPortTo60060FromTheTopScreen()
    {
        gclsIVRList.reset();
        ShellFixture f;
        gclsIVRList = std::make_unique<IVRListClass>();
        // The old ports are 5000, 0 and 65535, and device 002 has no LAN use, so the command must
        // not pass over a device for either reason.
        const QVector<IVRListItem> before{{0, "001", "A", 1, "10.0.0.1", 5000, 1},
                                          {0, "002", "B", 0, "", 0, 0},
                                          {0, "003", "C", 1, "10.0.0.3", 65535, 0}};
        for (const IVRListItem &item : before)
            QVERIFY(gclsIVRList->AddIVRInfo(item));
        // Set before the top screen is shown, so its maintenance menu is visible from the start
        // and the gesture on the label is not needed.
        gfServiceMode = true;
        f.showTop();
        auto *menu = f.frame->currentScreen()->findChild<QMenu *>(QStringLiteral("menuIVRMaint"));
        QVERIFY(menu->menuAction()->isVisible());
        f.boxes.clear();
        menu->findChild<QAction *>(QStringLiteral("menuIVRMaint_Port"))->trigger();
        QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("現在登録されているポート番号を全て60060に変更しました。")});
        const auto after = walk();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(after.at(i).Port, 60060);
            QCOMPARE(after.at(i).IVRNo, before.at(i).IVRNo);
            QCOMPARE(after.at(i).IP, before.at(i).IP);
            QCOMPARE(after.at(i).LANUse, before.at(i).LANUse);
            QCOMPARE(after.at(i).Auto, before.at(i).Auto);
        }
        gclsIVRList.reset();
        gfServiceMode = false;
    }

    // Duplicate and odd entries come in as the file has them, without a word; the list screen shows
    // every one of them.
    void iniImportTakesDuplicatesAndOddEntries()
    {
        gclsIVRList.reset();
        ShellFixture f;
        ServiceModeList service;
        QVERIFY(gclsIVRList->AddIVRInfo({0, "900", "old", 0, "", 60060, 0}));
        f.showTop();
        // The entries go against rules that hold for typed input: IVR2 repeats the number and
        // address of IVR1, IVR3 has a two-digit number, a name with "|", an address part of 300
        // and a port of 99999, and IVR4 has the loopback address.
        const QString ini = writeIni(f.app->file(QStringLiteral("IVRList.ini")), platform::cp932::encode(QStringLiteral("[IVRNo]\r\nIVR1=001\r\nIVR2=001\r\nIVR3=12\r\nIVR4=004\r\n"
                                                          "[IVRName]\r\nIVR1=本社\r\nIVR2=本社\r\nIVR3=a|b\r\n"
                                                          "[IP]\r\nIVR1=192.168.1.10\r\nIVR2=192.168.1.10\r\nIVR3=300.1.1.1\r\nIVR4=127.0.0.1\r\n"
                                                          "[LANUse]\r\nIVR1=1\r\nIVR2=1\r\nIVR3=1\r\nIVR4=1\r\n"
                                                          "[Port]\r\nIVR3=99999\r\n"
                                                          "[Auto]\r\nIVR1=1\r\nIVR2=1\r\nIVR4=1\r\n")));
        QVERIFY(QFileInfo(ini).size() > 0);
        f.boxes.clear();
        f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuIVRMaint_Import"))->trigger();
        QVERIFY(f.boxes.asked().isEmpty());
        // Four entries, so nothing was dropped as a duplicate and the old device 900 is gone.
        QCOMPARE(walk().size(), 4);

        devices::registerIVRListScreen();
        f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuSetting_IVRList"))->trigger();
        QCOMPARE(f.current(), QStringLiteral("frmIVRList"));
        QWidget *list = f.frame->currentScreen();
        QVERIFY(grid(list));
        grab(list, QStringLiteral("ivrlist-after-import"));
        // Numbers shown with three digits, as the list shows every entry.
        QCOMPARE(column(list, 1, 5), QStringList({"001", "001", "012", "004", ""}));
        QCOMPARE(column(list, 2, 4), QStringList({"本社", "本社", "a|b", ""}));
        QCOMPARE(column(list, 4, 4), QStringList({"192.168.1.10", "192.168.1.10", "300.1.1.1", "127.0.0.1"}));
        // The odd port 99999 is shown as the file has it. The other three have no key under Port
        // and get 60060.
        QCOMPARE(column(list, 5, 4), QStringList({"60060", "60060", "99999", "60060"}));
        QVERIFY(f.boxes.asked().isEmpty());
    }

    // A store that fails (a full disk, a damaged file) is told, and the list stays as it was.
    void iniImportThatTheStoreRefusesIsTold()
    {
        gclsIVRList.reset();
        ShellFixture f;
        ServiceModeList service;
        QVERIFY(gclsIVRList->AddIVRInfo({0, "900", "old", 0, "", 60060, 0}));
        f.showTop();
        const QString ini = writeIni(f.app->file(QStringLiteral("IVRList.ini")), "[IVRNo]\r\nIVR1=001\r\nIVR2=002\r\n");
        QVERIFY(QFileInfo(ini).size() > 0);
        auto other = platform::Database::open(IVRListClass::filePath(), QString());
        QVERIFY(other);
        // The fault is set up through a connection of its own, while the failing writes are those
        // of gclsIVRList on the same file.
        WriteFault fault(*other);
        fault.arm(3); // the deletion, the first entry, then the second fails
        f.boxes.clear();
        f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuIVRMaint_Import"))->trigger();
        // Disarmed before the list is read, so the checks below work on an ordinary store.
        fault.disarm();
        QCOMPARE(f.boxes.texts(), QStringList{kNotStored});
        const auto after = walk();
        // By the time the third write failed, the deletion and the first entry had gone through.
        // Finding 900 alone shows that the import is undone as a whole.
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.at(0).IVRNo, QStringLiteral("900"));
    }

    // The import while another writer holds IVRList.dat: the store waits under the wait cursor, the
    // box tells the refusal, and once the writer lets go the device list screen and LAN読込's choice
    // of device show the list as stored, without a restart.
    void iniImportRefusedByAnotherWriterLeavesTheListShown()
    {
        gclsIVRList.reset();
        ShellFixture f;
        ServiceModeList service;
        // The three devices cover the cases of the choice further down: one with LAN use and a
        // name, one without LAN use, and one with LAN use but no name.
        QVERIFY(gclsIVRList->AddIVRInfo({0, "001", "本社", 1, "192.168.1.10", 60060, 0}));
        QVERIFY(gclsIVRList->AddIVRInfo({0, "002", "", 0, "", 60060, 0}));
        QVERIFY(gclsIVRList->AddIVRInfo({0, "003", "", 1, "192.168.1.30", 60061, 0}));
        const QStringList before = stored();
        devices::registerIVRListScreen();
        devices::registerTransferScreens();
        f.showTop();
        writeIni(f.app->file(QStringLiteral("IVRList.ini")), "[IVRNo]\r\nIVR1=101\r\n[LANUse]\r\nIVR1=1\r\n[IP]\r\nIVR1=10.0.0.1\r\n");
        const auto cursors = shortWaitOnHeldFile();
        auto other = platform::Database::open(IVRListClass::filePath(), QString());
        QVERIFY(other);
        {
            // The block limits how long the file is held. The reads after it depend on the file
            // being free again.
            FileHeld held(*other);
            f.boxes.clear();
            f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuIVRMaint_Import"))->trigger();
            QCOMPARE(f.boxes.texts(), QStringList{kNotStored});
            QVERIFY(!cursors->isEmpty());
            QCOMPARE(cursors->count(Qt::WaitCursor), cursors->size());
            QVERIFY(!QGuiApplication::overrideCursor());
        }
        QCOMPARE(stored(), before);

        f.boxes.clear();
        f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuSetting_IVRList"))->trigger();
        QCOMPARE(f.current(), QStringLiteral("frmIVRList"));
        QWidget *list = f.frame->currentScreen();
        QCOMPARE(column(list, 1, 4), (QStringList{"001", "002", "003", ""}));
        QCOMPARE(column(list, 2, 1), QStringList{QStringLiteral("本社")});
        grab(list, QStringLiteral("ivrlist-after-refused-import"));
        click(list, "cmdClose");
        // Closing the screen is finished by events that are still waiting, so they are worked off
        // before the current screen is checked.
        ShellFixture::settle();
        QCOMPARE(f.current(), QStringLiteral("frmMain"));

        // LAN読込 offers the devices with LAN use (by name, else by address).
        QStringList offered;
        // Must exist before the click that opens the dialog, because that click does not return
        // until the dialog is closed. The callback notes the choices, and the helper presses
        // cmdCancel.
        testsupport::CloseDialogHelper cancel(QStringLiteral("cmdCancel"), [&offered](QWidget *d) {
            auto *combo = d->findChild<QComboBox *>(QStringLiteral("cmbIVRList"));
            QVERIFY(combo);
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
        });
        QTest::mouseClick(f.find<QToolButton>("cmdEditIVR"), Qt::LeftButton);
        QVERIFY(cancel.clicked());
        // Device 002 is left out for want of LAN use, and device 003 appears by its address
        // because its name is empty.
        QCOMPARE(offered, (QStringList{QStringLiteral("本社"), QStringLiteral("192.168.1.30")}));
        QVERIFY2(f.boxes.asked().isEmpty(), qPrintable(f.boxes.texts().join('|')));
        QCOMPARE(f.current(), QStringLiteral("frmMain"));
    }

    // With the device list held by another writer no port is changed, and the box says so
    // instead of telling a change.
    void everyPortTo60060ThatTheStoreRefusesIsTold()
    {
        gclsIVRList.reset();
        ShellFixture f;
        ServiceModeList service;
        QVERIFY(gclsIVRList->AddIVRInfo({0, "001", "A", 1, "10.0.0.1", 5000, 1}));
        QVERIFY(gclsIVRList->AddIVRInfo({0, "002", "B", 1, "10.0.0.2", 5001, 0}));
        f.showTop();
        auto other = platform::Database::open(IVRListClass::filePath(), QString());
        QVERIFY(other);
        // In SQLite this takes the write lock at once, without changing anything, so other
        // connections can read but not write.
        QVERIFY(other->execute(QStringLiteral("BEGIN IMMEDIATE")));
        f.boxes.clear();
        f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuIVRMaint_Port"))->trigger();
        // Frees the file before the checks, so that a failing comparison cannot leave it locked.
        QVERIFY(other->execute(QStringLiteral("ROLLBACK")));
        QCOMPARE(f.boxes.texts(),
                 QStringList{QStringLiteral("装置情報の書き込みに失敗しました。\r\nポート番号を60060に変更できたのは2件中0件です。")});
        const auto after = walk();
        QCOMPARE(after.size(), 2);
        QCOMPARE(after.at(0).Port, 5000);
        QCOMPARE(after.at(1).Port, 5001);
    }

    // Tried as a new user would: from the top screen into the device list, register the simulated
    // device on this PC in service mode, leave, come back and find it.
    void newUserRegistersTheSimulatedDevice()
    {
        devicesim::DeviceSim sim;
        QVERIFY(sim.listen());
        // Asked for after listen(), once the simulator has its port.
        const QString port = QString::number(sim.port());
        gclsIVRList.reset();
        {
            ShellFixture f;
            gclsIVRList = std::make_unique<IVRListClass>();
            devices::registerIVRListScreen();
            f.showTop();
            // Service mode through the top screen's gesture (no master password set).
            f.boxes.answer(6);
            QTest::mousePress(f.find<QLabel>("lblServiceMode"), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
            QVERIFY(gfServiceMode);
            f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuSetting_IVRList"))->trigger();
            QCOMPARE(f.current(), QStringLiteral("frmIVRList"));
            QWidget *w = f.frame->currentScreen();
            QVERIFY(child<QLineEdit>(w, "txtPort")->isVisible());
            // Service mode brings the port column into the grid along with the port box.
            QVERIFY(!grid(w)->isColHidden(5));
            // The port box starts with 60060 before anything is typed, so a device on the usual
            // port needs no entry there. The simulator's own port replaces it below.
            QCOMPARE(child<QLineEdit>(w, "txtPort")->text(), QStringLiteral("60060"));
            type(w, "txtIVRNo", "001");
            type(w, "txtIVRName", QStringLiteral("シミュレータ"));
            setLan(w, true);
            typeIp(w, "127.0.0.1");
            type(w, "txtPort", port);
            f.boxes.clear();
            click(w, "cmdSet");
            QVERIFY2(f.boxes.asked().isEmpty(), qPrintable(f.boxes.texts().join('|')));
            grab(f.frame.get(), QStringLiteral("ivrlist-newuser"));

            click(w, "cmdClose");
            ShellFixture::settle();
            QCOMPARE(f.current(), QStringLiteral("frmMain"));
            f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuSetting_IVRList"))->trigger();
            QCOMPARE(f.current(), QStringLiteral("frmIVRList"));
            // Fetched again, since the earlier pointer belongs to the screen that was left. The
            // row checked next therefore comes from the store and not from leftover contents of
            // the grid.
            w = f.frame->currentScreen();
            QCOMPARE(grid(w)->rowTexts(1).mid(0, 5), (QStringList{"001", "シミュレータ", "1", "127.0.0.1", port}));
            clickRow(w, 1);
            QCOMPARE(ipBox(w, 0)->text(), QStringLiteral("127"));
            QCOMPARE(child<QLineEdit>(w, "txtPort")->text(), port);
            QVERIFY(child<QPushButton>(w, "cmdConnectionTest")->isEnabled());
            // From the edit menu the screen has its menu back there.
            click(w, "cmdClose");
            ShellFixture::settle();
            QTest::mouseClick(f.find<QToolButton>("cmdNew"), Qt::LeftButton);
            QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
            f.frame->currentScreen()->findChild<QAction *>(QStringLiteral("menuSetting_IVRList"))->trigger();
            QCOMPARE(f.current(), QStringLiteral("frmIVRList"));
            auto *menuBack = f.frame->currentScreen()->findChild<QMenu *>(QStringLiteral("menuBack"));
            // The menu has to be in the frame's own menu bar, where the operator sees it, and not
            // merely exist as a child of the screen.
            QVERIFY(f.frame->menuBar()->actions().contains(menuBack->menuAction()));
            // This menu works as a command: triggering its entry in the bar leads back without an
            // item being chosen.
            menuBack->menuAction()->trigger();
            ShellFixture::settle();
            QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
            // Released inside the block, while the fixture still exists. The simulator was
            // declared outside it and so ends last.
            gclsIVRList.reset();
        }
    }
};

// Provides a main() that creates the application object the widgets need and runs the test
// functions. The moc output is included below it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(tst_frmIVRList)
#include "tst_frmIVRList.moc"
