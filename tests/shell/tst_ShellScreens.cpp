/*
 * Drives the shell's screens as an operator would: each test builds a ShellFixture with its own
 * program folder, shows the top screen, clicks controls found by object name and checks the
 * current screen, the recorded message boxes, the global flags and the files on disk. File
 * pickers, the connect dialog, the password prompt and the progress window are replaced by
 * handlers, while modal dialogs are answered by a helper set up before the click that opens them.
 * The globals, handlers and picture packs are shared by the whole process, so many tests put back
 * what they changed before they end.
 */
#include "ShellFixture.h"

#include "support/CloseDialogHelper.h"
#include "support/FileSizeLimit.h"
#include "support/WriteFault.h"
#include "support/PasteLimit.h"
#include "support/UnwritableFolder.h"
#include "support/TestSupport.h"

#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "link/CardSimFixture.h"
#include "link/ZKAControl.h"
#include "registration/TourokuClass.h"
#include "shell/IvdFile.h"
#include "shell/StartPictures.h"
#include "shell/StyleIcons.h"
#include "shell/Typefaces.h"
#include "shell/frmAbout.h"
#include "shell/frmEditMenu.h"
#include "shell/frmLogin.h"
#include "shell/frmMain.h"
#include "shell/frmPassword.h"
#include "common/mdlAuto.h"
#include "platform/Cp932.h"
#include "editors/translist/frmTourokuAs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QStatusBar>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace shell;

namespace {

// The QVERIFY macros return from this helper, not from the calling test: a missing or disabled
// button is recorded as a failure, no click is sent, and the test goes on to its next line.
void click(QAbstractButton *b)
{
    QVERIFY(b);
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

// Searches below the screen shown now, because the top screen and the edit menu have actions of
// the same name. Null when there is no screen or no such action.
QAction *action(const ShellFixture &f, const char *name)
{
    Screen *s = f.frame->currentScreen();
    return s ? s->findChild<QAction *>(QLatin1String(name)) : nullptr;
}

// Reads one row of tblSpare. A file that does not open gives a text of its own, so it cannot be
// taken for an empty value.
QString spare(const QString &path, int item)
{
    auto db = platform::Database::open(path, testsupport::testDbPassword());
    return db ? db->scalar("SELECT fldString FROM tblSpare WHERE fldItemNo = ?", {item}).toString() : QStringLiteral("<no db>");
}

// A file that cannot be read gives the same empty result as an empty file, so a caller that
// compares two readings has to know that the first one held something.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// QtTest runs these slots in the order of declaration and calls a slot ending in _data first to
// get the rows for the test of the same name. The fixture is a local of each test, so it is torn
// down even when a failed check returns early.
class tst_ShellScreens : public QObject {
    Q_OBJECT
private slots:
    void startsOnTopAndSwitchDestroysOldScreen();
    void backWithoutChangeAsksNothing();
    void backAfterChangeAsksToSave();
    void backNamesWhyTheWorkingDataStays_data();
    void backNamesWhyTheWorkingDataStays();
    void modeBoxKeepsStoredStateWhenStoreFails();
    void saveAndReopenIvd();
    void fileThatIsNotRegistrationData();
    void failedSaveKeepsEarlierFile();
    void saveAddsExtensionKeepsModeCleansLeftovers();
    void saveAsksBeforeReplacingTheFileWithTheExtension();
    void newDataStopsWhenWorkDbCannotBeMade();
    void newDataOnAFullDiskSaysWhatFailed_data();
    void newDataOnAFullDiskSaysWhatFailed();
    void loginRightsGating_data();
    void loginRightsGating();
    void loginWrongPasswordAndCancel();
    void collectorLabelAndRefusals();
    void frameClosesOnlyFromTheTopScreen();
    void serviceModeGesture();
    void debugKeySequence();
    void keySequencesWithoutAFocusedControl();
    void statusBarClickKeepsFlagOutsideDebug();
    void standInsLeadBack();
    void passwordScreenStoresHashes();
    void passwordScreenClearsOnlyAfterOk();
    void passwordColumnsGreyWithoutMaster();
    void aboutBox();
    void aboutNoticeBreaksBetweenWords();
    void openUpgradesWorkingCopyOnly();
    void savePathLengthAsksAgain();
    void cardFormatting();
    void cardPulledWhileFormatQuestionIsOpen();
    void destinationListFromEditMenu();
    void editMenuDebugControls();
    void refusedTestReadKeepsTheWorkingData();
    void testReadMakesTheWorkingData();
    void editMenuShowsNamesThatFitWhole_data();
    void editMenuShowsNamesThatFitWhole();
    void topScreenPicturesFromAPack();
    void buttonFacesAtTheirShownSizeFromAPack();
    void captionsFromOneJapaneseFace();
    void menuOverflowArrowsAsTheStyleDraws();
};

// Walks from the top screen to the edit menu of new data and checks what each shows at first: the
// controls, tooltips, visible menus and the state of the fresh working data.
void tst_ShellScreens::startsOnTopAndSwitchDestroysOldScreen()
{
    ShellFixture f;
    f.showTop();
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    // With this variable set the screen is also saved as a picture to look at. No check depends on
    // it.
    if (qEnvironmentVariableIsSet("RUD_GRAB_DIR"))
        f.frame->grab().save(qEnvironmentVariable("RUD_GRAB_DIR") + QStringLiteral("/frmMain.png"));
    // A QPointer turns null when its object is deleted, which is how the end of the old screen is
    // seen below.
    QPointer<Screen> top = f.frame->currentScreen();
    // Every control of the top screen is there.
    for (const char *n : {"cmdNew", "cmdFileTouroku", "cmdEditIVR", "cmdEditFile", "cmdFileMessage", "cmdMonitor", "cmdSyukei", "cmdExit"})
        QVERIFY2(f.find<QToolButton>(n), n);
    for (const char *n : {"imgLogo", "imgVantrel", "lblVersion", "lblAutoState", "picFrameTitle", "lblServiceMode"})
        QVERIFY2(f.find<QLabel>(n), n);
    QCOMPARE(f.find<QLabel>("lblVersion")->text(), QStringLiteral("Ver. 1.00"));
    // The button exists from the start but is shown in debug mode only.
    QVERIFY(!f.find<QPushButton>("cmdRead")->isVisible());
    QCOMPARE(f.find<QToolButton>("cmdNew")->toolTip(), QStringLiteral("新規に登録データを作成します。"));
    // Hidden menus are left out of the list: the screen also holds menuVerUp and menuRemote, which
    // appear in service mode.
    QStringList menus;
    for (QAction *a : f.frame->menuBar()->actions())
        if (a->isVisible())
            menus << a->text();
    QCOMPARE(menus, (QStringList{"PC設定(&S)", "カード初期化(&I)", "ヘルプ(&H)"}));

    click(f.find<QToolButton>("cmdNew"));
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    // The switch happens while a button of the old screen is still handling its click, so that
    // screen cannot be gone at once. Pending work runs here before the pointer is looked at.
    f.settle();
    QVERIFY(top.isNull());
    QVERIFY(f.workExists());
    QCOMPARE(f.find<QLabel>("lblFileName")->text(), gsPCFileName);
    // The edit menu's controls and their tooltips.
    const QList<QPair<const char *, QString>> tips = {
        {"cmdSetting", "RUD-9286の初期設定を行います。"},
        {"cmdTransList", "転送先の登録を行います。"},
        {"cmdIVR", "選択転送・ツリー転送・ダイレクト転送・無条件転送の設定を行います。"},
        {"cmdCS", "お待たせの設定を行います。"},
        {"cmdOutou", "応答専用の設定を行います。"},
        {"cmdSchedule", "応答モード、開始・終了時刻などのスケジュールを登録します。"},
        {"cmdFileTouroku", "登録・集計用カードに登録データを書き込みます。"},
        {"cmdSaveIVR", "LANを使用して装置に登録データを書き込みます。"},
        {"cmdSaveFile", "作成した登録データをPCに保存します。"},
        {"cmdBack", "トップ画面に戻ります。"},
    };
    for (const auto &t : tips) {
        QToolButton *b = f.find<QToolButton>(t.first);
        QVERIFY2(b, t.first);
        QCOMPARE(b->toolTip(), t.second);
    }
    for (int i = 0; i < 4; ++i)
        QVERIFY(f.find<QCheckBox>(qPrintable(QStringLiteral("chkModeLimit_%1").arg(i))));
    // The third box is present like the others but stays hidden.
    QVERIFY(!f.find<QCheckBox>("chkModeLimit_2")->isVisible());
    // New data has no update time yet, and the label shows dashes in its place.
    QCOMPARE(f.find<QLabel>("lblUpdateTime")->text(), QStringLiteral("----/--/-- --:--:--"));
    // The annual timer is a device's own setting, brought in with data read from a device that
    // uses it: new data leaves it off, and スケジュール stays disabled.
    QVERIFY(!f.find<QToolButton>("cmdSchedule")->isEnabled());
    QStringList editMenus;
    for (QAction *a : f.frame->menuBar()->actions())
        if (a->isVisible())
            editMenus << a->text();
    QCOMPARE(editMenus, QStringList{"PC設定(&S)"});
    // The working copy carries no password.
    auto db = platform::Database::open(f.app->file("Work.dat"), testsupport::testDbPassword());
    // A NULL password would not be counted here, as SQL treats its comparison as not true.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM tblPassword WHERE fldPass <> ''").toInt(), 0);
    QCOMPARE(db->scalar("SELECT fldTimerUse FROM tblModeUse").toInt(), 0);
    QVERIFY(f.boxes.asked().isEmpty());
}

// Making new data does not count as a change. Going back at once asks nothing and removes the
// working file.
void tst_ShellScreens::backWithoutChangeAsksNothing()
{
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    click(f.find<QToolButton>("cmdBack"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QVERIFY(f.boxes.asked().isEmpty());
    QVERIFY(!f.workExists());
}

// One change, then 戻る three times with a different answer each: Cancel, Yes with the save dialog
// cancelled, and No. Just the last one leaves the screen and drops the data.
void tst_ShellScreens::backAfterChangeAsksToSave()
{
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    QCheckBox *cs = f.find<QCheckBox>("chkModeLimit_0");
    QVERIFY(!cs->isChecked());
    QVERIFY(!f.find<QToolButton>("cmdCS")->isEnabled());
    // QTest clicks the middle of a widget by default, which a check box wider than its text does
    // not accept as a hit. A point near the left edge lands on the box.
    QTest::mouseClick(cs, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(cs->isChecked());
    QVERIFY(f.find<QToolButton>("cmdCS")->isEnabled());
    QVERIFY(gfDataChanged);
    {
        // The click is stored at once, not when the screen is left. The block closes this
        // connection so that it does not hold the file when 戻る removes it.
        auto db = platform::Database::open(f.app->file("Work.dat"), testsupport::testDbPassword());
        QCOMPARE(db->scalar("SELECT fldCSUse FROM tblModeUse").toInt(), 1);
    }
    f.boxes.answer(2); // Cancel: stay
    click(f.find<QToolButton>("cmdBack"));
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    QCOMPARE(f.boxes.asked().last().text, QStringLiteral("登録内容が変更されています。保存しますか？"));
    QCOMPARE(f.boxes.asked().last().style, 51);
    // Yes, then the save dialog cancelled: the edit menu stays and nothing is saved.
    int dialogs = 0;
    // Takes the place of the save dialog. An empty path means that the operator cancelled.
    setSaveIvdPicker([&](QWidget *, const QString &, const QString &) {
        ++dialogs;
        return QString();
    });
    f.boxes.answer(6);
    click(f.find<QToolButton>("cmdBack"));
    // One call: a cancelled dialog is not brought up again.
    QCOMPARE(dialogs, 1);
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    QVERIFY(gfDataChanged);
    QVERIFY(f.workExists());
    f.boxes.answer(7); // No: leave without saving
    click(f.find<QToolButton>("cmdBack"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QVERIFY(!gfDataChanged);
    QVERIFY(!f.workExists());
}

// The first column picks the obstacle, the second which of the two messages is expected. Two
// different obstacles share the message about the folder.
void tst_ShellScreens::backNamesWhyTheWorkingDataStays_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("held by another connection") << "held" << true;
    QTest::newRow("program folder not writable") << "folder" << false;
    QTest::newRow("a folder where Work.dat should be") << "dir" << false;
}

// 戻る cannot remove the working data: the box names the cause, a file in use or a program folder
// that cannot be written; the top screen follows all the same and the working data stays for the
// next start.
void tst_ShellScreens::backNamesWhyTheWorkingDataStays()
{
    QFETCH(QString, how);
    QFETCH(bool, inUse);
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    const QString work = f.app->file("Work.dat");
    // The hold refers to this connection, so the connection is declared first and destroyed last.
    // Both obstacles come after the fixture and are gone before its folder is cleaned up.
    std::unique_ptr<platform::Database> other;
    std::optional<FileHeld> held;
    std::optional<UnwritableFolder> locked;
    if (how == QLatin1String("held")) {
        other = platform::Database::open(work, testsupport::testDbPassword());
        QVERIFY(other);
        held.emplace(*other);
    } else if (how == QLatin1String("folder")) {
        locked.emplace(f.app->path());
        // Root may write whatever the permission bits say; the obstacle does not exist then and
        // there is nothing to test.
        if (!locked->holds())
            QSKIP("this file system lets root write into any folder");
    } else {
        QVERIFY(QFile::remove(work));
        // The inner folder makes Work.dat a folder that is not empty, so neither removing a file
        // nor removing an empty folder can take it away.
        QVERIFY(QDir(f.app->path()).mkpath(QStringLiteral("Work.dat/inside")));
    }
    click(f.find<QToolButton>("cmdBack"));
    const QString text = inUse ? QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。")
                               : QStringLiteral("実行ファイルの存在するフォルダ \"") + f.app->path()
                                     + QStringLiteral("\"が\r使用できません。アクセス権限がない可能性があります。");
    QCOMPARE(f.boxes.texts(), QStringList{text});
    QCOMPARE(f.boxes.asked().first().style, 16);
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    // This is true for a folder as well as for a file, so one check serves all three rows.
    QVERIFY(QFileInfo::exists(work));
    // The obstacles are lifted by hand at the end; after a failed check their destructors do it.
    locked.reset();
    held.reset();
}

// A click whose write fails is told with the store-failure message; the box, its button and the
// changed flag go on showing what is stored, and the next click that stores works as usual.
void tst_ShellScreens::modeBoxKeepsStoredStateWhenStoreFails()
{
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    // This one connection sets the starting values, carries the write fault and reads the stored
    // values back between clicks.
    auto db = platform::Database::open(f.app->file("Work.dat"), testsupport::testDbPassword());
    QVERIFY(db);
    // The three flags start differently, and -1 stands beside 1 because a stored value other than
    // 0 is shown as ticked.
    QVERIFY(db->execute("UPDATE tblModeUse SET fldCSUse = 0, fldOutouUse = 1, fldIVRUse = -1"));
    f.openForm(QStringLiteral("frmEditMenu")); // shows the flags just stored
    const struct {
        const char *box, *button, *field;
        bool stored;
    } cases[] = {
        {"chkModeLimit_0", "cmdCS", "fldCSUse", false},
        {"chkModeLimit_1", "cmdOutou", "fldOutouUse", true},
        {"chkModeLimit_3", "cmdIVR", "fldIVRUse", true},
    };
    // Built once on the open connection, and armed just around the first click of each case.
    WriteFault fault(*db);
    for (const auto &c : cases) {
        QCheckBox *box = f.find<QCheckBox>(c.box);
        QToolButton *button = f.find<QToolButton>(c.button);
        // Kept as text: a -1 rewritten as 1 would still look ticked, but it would differ here.
        const QString stored = db->scalar(QStringLiteral("SELECT %1 FROM tblModeUse").arg(QLatin1String(c.field))).toString();
        gfDataChanged = false;
        // The boxes of earlier cases stay in the list, so the check below looks just at those
        // added after this point.
        const int asked = f.boxes.texts().size();
        // Armed for the first click alone. The disarm right after it lets the second click store
        // as usual.
        fault.arm(1);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        fault.disarm();
        QCOMPARE(box->isChecked(), c.stored);
        QCOMPARE(button->isEnabled(), c.stored);
        QVERIFY(!gfDataChanged);
        QCOMPARE(f.boxes.texts().mid(asked), QStringList{kStoreFailedText});
        QCOMPARE(db->scalar(QStringLiteral("SELECT %1 FROM tblModeUse").arg(QLatin1String(c.field))).toString(), stored);
        f.shot(QStringLiteral("editmenu_%1_not_stored").arg(QLatin1String(c.box)));

        // The same click without the fault. For chkModeLimit_1, stored as 1, the failed click left
        // 1 and this one writes 0, so the box and its button go off.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(box->isChecked(), !c.stored);
        QCOMPARE(button->isEnabled(), !c.stored);
        QVERIFY(gfDataChanged);
        QCOMPARE(db->scalar(QStringLiteral("SELECT %1 FROM tblModeUse").arg(QLatin1String(c.field))).toInt(), c.stored ? 0 : 1);
    }
    // The last case leaves the flag set, and it is a global that outlives this test.
    gfDataChanged = false;
}

// A full round trip: save new data under a chosen name, go back to the top, open that file again,
// then cancel a second save to see which folder and name it offers.
void tst_ShellScreens::saveAndReopenIvd()
{
    ShellFixture f;
    QTemporaryDir out;
    const QString target = out.path() + QStringLiteral("/abc.ivd");
    QString offered;
    // With no folder remembered and no file name, the offer is the program folder with a closing
    // slash and nothing behind it.
    const QString firstOffer = f.app->path() + QLatin1Char('/');
    setSaveIvdPicker([&](QWidget *, const QString &, const QString &preset) {
        offered = preset;
        return target;
    });
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    // Set by hand in place of a real edit, so that a successful save has something to clear.
    gfDataChanged = true;
    // The cast gives null when another screen is up, which the next line catches before the
    // pointer is used.
    auto *menu = qobject_cast<frmEditMenu *>(f.frame->currentScreen());
    QVERIFY(menu);
    QVERIFY(menu->mfnfSaveIvdFile());
    QCOMPARE(offered, firstOffer); // no folder remembered yet; the new data has no file name
    QVERIFY(!gfDataChanged);
    // The file itself carries its name, without folder and extension, in row 0 of tblSpare.
    QCOMPARE(spare(target, 0), QStringLiteral("abc"));
    QCOMPARE(f.find<QLabel>("lblFileName")->text(), QStringLiteral("abc"));
    QCOMPARE(gsIvdFilePath, target);
    // The folder is remembered without a closing slash.
    QCOMPARE(gfnsReadIni(kSettingFile, "IVDFolder", "Path", ""), out.path());
    {
        auto db = platform::Database::open(target, testsupport::testDbPassword());
        QVERIFY(db);
        QCOMPARE(db->scalar("SELECT COUNT(*) FROM tblPassword WHERE fldPass <> ''").toInt(), 0);
        // The saved file is still encrypted: another password gives no connection.
        QVERIFY(!platform::Database::open(target, QStringLiteral("wrong")));
    }
    // Hidden files are listed too, because the working copies of a save have names that begin with
    // a dot.
    QDir leftovers(out.path(), {}, QDir::Name, QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers.entryList(), QStringList{"abc.ivd"});

    click(f.find<QToolButton>("cmdBack"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    // Emptied so that the name shown after opening has to come from the file and not from the
    // earlier save.
    gsPCFileName.clear();
    QString asked;
    // Opening goes through the common picker handler, saving through its own one. Here the title
    // is kept as well, to check which question the operator saw.
    common::setPickerHandler([&](const common::PickerRequest &r) {
        asked = r.title;
        return target;
    });
    click(f.find<QToolButton>("cmdEditFile"));
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    QCOMPARE(f.find<QLabel>("lblFileName")->text(), QStringLiteral("abc"));
    QCOMPARE(gsIvdFilePath, target);
    QCOMPARE(asked, QStringLiteral("読み込むファイルを選択して下さい"));
    QVERIFY(!gfDataChanged);
    QVERIFY(f.workExists());
    QVERIFY(f.boxes.asked().isEmpty());

    // A later save offers the remembered folder.
    gfDataChanged = true;
    setSaveIvdPicker([&](QWidget *, const QString &, const QString &preset) {
        offered = preset;
        return QString(); // cancelled: nothing happens
    });
    // The screen is looked up again: the edit menu used for the first save was destroyed when the
    // top screen came back.
    QVERIFY(!qobject_cast<frmEditMenu *>(f.frame->currentScreen())->mfnfSaveIvdFile());
    // The remembered folder, a slash, and the name without its extension.
    QCOMPARE(offered, out.path() + QStringLiteral("/abc"));
    QVERIFY(gfDataChanged);
}

// Three choices for opening, one after the other: a text file with the right extension, a path
// where nothing exists, and a cancelled dialog. The top screen stays each time.
void tst_ShellScreens::fileThatIsNotRegistrationData()
{
    ShellFixture f;
    QTemporaryDir out;
    const QString junk = out.path() + QStringLiteral("/junk.ivd");
    {
        QFile j(junk);
        QVERIFY(j.open(QIODevice::WriteOnly));
        j.write("this is not a registration database, only some text\n");
    }
    // Taken before the attempt, to show that a refused file is not altered.
    const QByteArray before = readAll(junk);
    // The handler refers to this variable, so each new value steers the next dialog without
    // another handler.
    QString chosen = junk;
    common::setPickerHandler([&](const common::PickerRequest &) { return chosen; });
    f.showTop();
    click(f.find<QToolButton>("cmdEditFile"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QCOMPARE(f.boxes.texts(), QStringList{"ファイルを開けませんでした。"});
    QCOMPARE(readAll(junk), before);
    QVERIFY(!f.workExists());

    // A database without the hold table's first row is refused the same way; a missing file has its own message.
    chosen = out.path() + QStringLiteral("/missing.ivd");
    click(f.find<QToolButton>("cmdEditFile"));
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("存在しないファイルです。"));
    chosen.clear(); // cancelled
    click(f.find<QToolButton>("cmdEditFile"));
    // Still the two boxes from before: cancelling says nothing.
    QCOMPARE(f.boxes.asked().size(), 2);
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
}

// Breaks a save at its last step, when the new content is written but has not yet taken the place
// of the earlier file.
void tst_ShellScreens::failedSaveKeepsEarlierFile()
{
    ShellFixture f;
    QTemporaryDir out;
    const QString target = out.path() + QStringLiteral("/abc.ivd");
    setSaveIvdPicker([&](QWidget *, const QString &, const QString &) { return target; });
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    auto *menu = qobject_cast<frmEditMenu *>(f.frame->currentScreen());
    // The first save succeeds and makes the earlier file that the second one must not harm.
    QVERIFY(menu->mfnfSaveIvdFile());
    const QByteArray earlier = readAll(target);
    QVERIFY(!earlier.isEmpty());

    // The working data now has fldOutouUse on while the saved file has it off, so the two can be
    // told apart at the end.
    QTest::mouseClick(f.find<QCheckBox>("chkModeLimit_1"), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(gfDataChanged);
    bool broke = false;
    // The hook gets the path of the temporary copy just before the rename, and returning false
    // makes the save fail. Seeing the copy there shows that the failure comes after it was made.
    ivd::setBeforeRenameHook([&](const QString &temp) {
        broke = QFile::exists(temp);
        return false;
    });
    QVERIFY(!menu->mfnfSaveIvdFile());
    // The hook outlives the call. Left in place it would fail each later save in this process, so
    // it is taken out before any check can return.
    ivd::setBeforeRenameHook({});
    QVERIFY(broke);
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("保存できませんでした。"));
    QCOMPARE(readAll(target), earlier);
    QVERIFY(gfDataChanged);
    // The temporary copy is cleared away after a failure too; the earlier file stands alone.
    QDir leftovers(out.path(), {}, QDir::Name, QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers.entryList(), QStringList{"abc.ivd"});
    auto db = platform::Database::open(target, testsupport::testDbPassword());
    // The earlier value, not the one clicked after the first save.
    QCOMPARE(db->scalar("SELECT fldOutouUse FROM tblModeUse").toInt(), 0);
}

// Saves twice under a name typed without extension. Between the saves the test narrows the file's
// permissions and plants leftovers, as if a save had been cut short.
void tst_ShellScreens::saveAddsExtensionKeepsModeCleansLeftovers()
{
    ShellFixture f;
    QTemporaryDir out;
    const QString typed = out.path() + QStringLiteral("/東京テスト1");
    const QString saved = typed + QStringLiteral(".ivd");
    setSaveIvdPicker([&](QWidget *, const QString &, const QString &) { return typed; });
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    auto *menu = qobject_cast<frmEditMenu *>(f.frame->currentScreen());
    QVERIFY(menu->mfnfSaveIvdFile());
    QVERIFY(QFile::exists(saved));
    // No file may appear under the bare name that was typed.
    QVERIFY(!QFile::exists(typed));
    QCOMPARE(f.find<QLabel>("lblFileName")->text(), QStringLiteral("東京テスト1"));

    // A save cut short by a crash left its copy and journal; the next save clears them away and the
    // file keeps the permissions it was given.
    QVERIFY(QFile::setPermissions(saved, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The pattern is a dot, the full file name, a dot and six characters, with "-journal" added
    // for the database's journal.
    for (const char *left : {"/.東京テスト1.ivd.Ab3dEf", "/.東京テスト1.ivd.Ab3dEf-journal"}) {
        QFile l(out.path() + QString::fromUtf8(left));
        QVERIFY(l.open(QIODevice::WriteOnly));
    }
    QFile other(out.path() + QStringLiteral("/.other.ivd.Ab3dEf")); // another file's: left alone
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    QVERIFY(menu->mfnfSaveIvdFile());
    // Qt also reports what the current user may do, in separate bits. They are masked out so that
    // just owner, group and others are compared.
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(saved).permissions() & modeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDir dir(out.path(), {}, QDir::Name, QDir::Files | QDir::Hidden);
    QCOMPARE(dir.entryList(), (QStringList{".other.ivd.Ab3dEf", "東京テスト1.ivd"}));
}

// 保存 with a name typed without ".ivd" over an existing file of the full name: the file that would
// be replaced is asked about; No brings the dialog back and leaves the file alone, Yes replaces it.
void tst_ShellScreens::saveAsksBeforeReplacingTheFileWithTheExtension()
{
    ShellFixture f;
    QTemporaryDir out;
    const QString typed = out.path() + QStringLiteral("/大阪テスト");
    const QString saved = typed + QStringLiteral(".ivd");
    {
        // The content is not a database, so keeping it and replacing it can be told apart with
        // certainty. The block closes the file before the save.
        QFile old(saved);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
    }
    // The first dialog returns the bare name and the second one is cancelled, which ends the save
    // after No.
    QStringList answers{typed, QString()};
    int dialogs = 0;
    setSaveIvdPicker([&](QWidget *, const QString &, const QString &) {
        ++dialogs;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    const QString question = QStringLiteral("大阪テスト.ivd は既に存在します。\n上書きしますか？");
    f.boxes.answer(7);
    click(f.find<QToolButton>("cmdSaveFile"));
    QCOMPARE(f.boxes.texts(), QStringList{question});
    QCOMPARE(f.boxes.asked().first().style, 48 + 4);
    // Two dialogs: the one answered with the bare name, and the one that No brought back.
    QCOMPARE(dialogs, 2);
    QFile kept(saved);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier"));
    kept.close();
    QVERIFY(!QFile::exists(typed));

    // The same name again, this time with Yes. An emptied list would cancel if the dialog came up
    // once more.
    answers = {typed};
    f.boxes.answer(6);
    click(f.find<QToolButton>("cmdSaveFile"));
    // The list holds both rounds: one question from the No and one from the Yes.
    QCOMPARE(f.boxes.texts(), (QStringList{question, question}));
    // Row 0 can be read, so the text "earlier" has given way to a real database.
    QCOMPARE(spare(saved, 0), QStringLiteral("大阪テスト"));
    QCOMPARE(f.find<QLabel>("lblFileName")->text(), QStringLiteral("大阪テスト"));
    // A name chosen with the extension was asked about by the dialog itself: no second question.
    answers = {saved};
    click(f.find<QToolButton>("cmdSaveFile"));
    QCOMPARE(f.boxes.asked().size(), 2);
}

// New working data starts as a copy of Regist.dat. With that file gone the copy cannot be made,
// and the operator is told and stays on the top screen.
void tst_ShellScreens::newDataStopsWhenWorkDbCannotBeMade()
{
    ShellFixture f;
    f.showTop();
    QFile::remove(f.app->file("Regist.dat"));
    click(f.find<QToolButton>("cmdNew"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QCOMPARE(f.boxes.texts(), QStringList{"データベースファイルが使用中のため、初期化に失敗しました。"});
}

// The disk can fill up at two moments, which the test brings about in different ways. The message
// is the same for both.
void tst_ShellScreens::newDataOnAFullDiskSaysWhatFailed_data()
{
    QTest::addColumn<bool>("atCopy");
    QTest::newRow("the copy of the template") << true;
    QTest::newRow("the first write into the copy") << false;
}

// A disk that takes no more: the operator learns which file of this PC could not be written and
// that nothing changed, and stays on the top screen without working data.
void tst_ShellScreens::newDataOnAFullDiskSaysWhatFailed()
{
    QFETCH(bool, atCopy);
    ShellFixture f;
    const QString regist = f.app->file("Regist.dat");
    if (!atCopy) {
        // The template carries a fault that its copy meets at its first write.
        auto db = platform::Database::open(regist, testsupport::testDbPassword());
        // A trigger belongs to the schema and travels with the copied file. It fires at the first
        // UPDATE of tblPassword and fails it with the text SQLite itself uses for a full disk.
        QVERIFY(db && db->executeScript(QStringLiteral("CREATE TRIGGER zzFull BEFORE UPDATE ON tblPassword BEGIN "
                                                       "SELECT RAISE(ABORT, 'database or disk is full'); END;")));
    }
    f.showTop();
    {
        // The limit lasts for the click alone and is lifted before the checks. At half the
        // template's size the copy stops midway; in the other row it is never set.
        std::optional<FileSizeLimit> full;
        if (atCopy)
            full.emplace(QFileInfo(regist).size() / 2);
        click(f.find<QToolButton>("cmdNew"));
    }
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("このPCのファイル %1 に書き込めませんでした。\r\n"
                                                         "ディスクの空き容量が足りないか、フォルダーに書き込みできない状態です。\r\n"
                                                         "登録データは変更していません。")
                                              .arg(f.app->file("Work.dat"))});
    QVERIFY(!f.workExists());
}

// One row for each right, by its index, with the controls that go off without it. The prefix
// "edit:" marks a control of the edit menu; names without it belong to the top screen. Modemonitor
// switches off nothing that is checked here.
void tst_ShellScreens::loginRightsGating_data()
{
    QTest::addColumn<int>("right");
    QTest::addColumn<QStringList>("disabled");
    const QStringList top = {"cmdNew", "cmdFileTouroku", "cmdEditIVR", "cmdEditFile"};
    QTest::newRow("Hontai") << 0 << top;
    QTest::newRow("Monitor") << 1 << QStringList{"cmdMonitor"};
    QTest::newRow("Modemonitor") << 2 << QStringList{};
    QTest::newRow("Shukei") << 3 << QStringList{"cmdSyukei"};
    QTest::newRow("PCside") << 4 << QStringList{"menuSetting_IVRList", "edit:menuSetting_IVRList"};
    QTest::newRow("Msg") << 5 << QStringList{"cmdFileMessage"};
    QTest::newRow("Card") << 6 << QStringList{"menuInit"};
}

void tst_ShellScreens::loginRightsGating()
{
    QFETCH(int, right);
    QFETCH(QStringList, disabled);
    ShellFixture f;
    const QString master = QStringLiteral("M1"), system = QStringLiteral("Sys1");
    // Each right is on except the one under test, so a control that is off can be blamed on that
    // one.
    std::array<bool, kRightCount> rights;
    rights.fill(true);
    rights[right] = false;
    QVERIFY(PasswordStore::saveRow(PW_MASTER, &master, false, nullptr));
    QVERIFY(PasswordStore::saveRow(PW_SYSTEM, &system, false, &rights));
    {
        // The dialog is used without being run: setting the text and clicking is enough, and
        // result() tells how it ended.
        frmLogin login(f.frame.get());
        login.findChild<QLineEdit *>("txtPassword")->setText(system);
        click(login.findChild<QPushButton *>("cmdOK"));
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }
    QVERIFY(!gfMasterLogin);
    QVERIFY(!gfLoginCancel);
    // The top screen is shown after the login, with the rights already in the globals.
    f.showTop();
    // Every gated control: disabled exactly when its right is off.
    const QStringList buttons = {"cmdNew", "cmdFileTouroku", "cmdEditIVR", "cmdEditFile", "cmdFileMessage", "cmdMonitor", "cmdSyukei"};
    for (const QString &b : buttons)
        QCOMPARE(f.find<QToolButton>(qPrintable(b))->isEnabled(), !disabled.contains(b));
    QVERIFY(f.find<QToolButton>("cmdExit")->isEnabled());
    QCOMPARE(action(f, "menuSetting_IVRList")->isEnabled(), !disabled.contains("menuSetting_IVRList"));
    QCOMPARE(f.frame->currentScreen()->findChild<QMenu *>("menuInit")->isEnabled(), !disabled.contains("menuInit"));
    QVERIFY(action(f, "menuHelp_VerInfo")->isEnabled());
    // A master password is set and this is no master login.
    QVERIFY(!action(f, "menuSetting_Password")->isEnabled());

    // Without the right Hontai the button cmdNew is off, so the edit menu cannot be reached in
    // that row.
    if (right == 0)
        return;
    click(f.find<QToolButton>("cmdNew"));
    QCOMPARE(action(f, "menuSetting_IVRList")->isEnabled(), !disabled.contains("edit:menuSetting_IVRList"));
    QCOMPARE(f.find<QToolButton>("cmdCS")->isEnabled(), false); // the template has the hold kind off
}

// First the dialog is driven directly with an empty, a wrong and the right entry. Then it runs as
// the modal login of the program start and is cancelled.
void tst_ShellScreens::loginWrongPasswordAndCancel()
{
    ShellFixture f;
    const QString master = QStringLiteral("Mm1");
    QVERIFY(PasswordStore::saveRow(PW_MASTER, &master, false, nullptr));
    {
        frmLogin login(f.frame.get());
        auto *txt = login.findChild<QLineEdit *>("txtPassword");
        QCOMPARE(txt->echoMode(), QLineEdit::Password);
        click(login.findChild<QPushButton *>("cmdOK"));
        QCOMPARE(f.boxes.texts().last(), QStringLiteral("パスワードが入力されていません。"));
        // The same letters with their case swapped, which must not be accepted.
        txt->setText(QStringLiteral("mM1"));
        click(login.findChild<QPushButton *>("cmdOK"));
        QCOMPARE(f.boxes.texts().last(), QStringLiteral("もう一度、パスワードを入力してください。"));
        // A wrong entry empties the box, and the dialog is not accepted.
        QCOMPARE(txt->text(), QString());
        QCOMPARE(login.result(), 0);
        txt->setText(master);
        click(login.findChild<QPushButton *>("cmdOK"));
        QCOMPARE(login.result(), int(QDialog::Accepted));
        QVERIFY(gfMasterLogin);
    }
    f.showTop();
    QVERIFY(action(f, "menuSetting_Password")->isEnabled());

    // The modal login at start: キャンセル ends with every right off.
    testsupport::CloseDialogHelper helper(QStringLiteral("cmdExit"));
    // This call does not return until the dialog closes, so the helper that presses cmdExit has to
    // be waiting already.
    QVERIFY(!gfnfRunLogin(f.frame.get()));
    QCOMPARE(helper.dialogName(), QStringLiteral("frmLogin"));
    QVERIFY(helper.clicked());
    QTRY_VERIFY(helper.closed());
    QVERIFY(gfLoginCancel);
    // A cancelled login also takes back the master login that the first part of this test had
    // gained.
    QVERIFY(!gfRightHontai && !gfRightCard && !gfMasterLogin);
}

void tst_ShellScreens::collectorLabelAndRefusals()
{
    ShellFixture f;
    // The running program is recognised by its exact path, so links in the temporary path are
    // resolved before the program path is built from it.
    platform::setAppPath(QFileInfo(f.app->path()).canonicalFilePath());
    const QString exe = gfnsAutoProgramPath();
    QVERIFY(QFile::copy(QStringLiteral(RUD_AUTOHELPER), exe));
    QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Starts the helper and waits for its first output, so that it is up when the checks begin.
    // The result is null after 20 seconds without any.
    auto start = [&](const QStringList &args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("RUD9286_APP_PATH"), platform::appPath());
        p->setProcessEnvironment(env);
        p->start(exe, args);
        return p->waitForReadyRead(20000) ? std::move(p) : nullptr;
    };
    f.showTop();
    auto *top = qobject_cast<frmMain *>(f.frame->currentScreen());
    auto *label = f.find<QLabel>("lblAutoState");
    QCOMPARE(label->text(), QString());

    auto p = start({});
    QVERIFY(p);
    // Refreshed by a direct call, so the test need not wait until the screen does it by itself.
    top->showAutoState();
    QCOMPARE(label->text(), QStringLiteral("自動集計セット中"));
    gfnfWriteIni(kSettingFile, "Auto", "State", "2");
    top->showAutoState();
    QCOMPARE(label->text(), QStringLiteral("自動集計中"));
    // Refused before any screen is switched: a message, and the top screen stays.
    action(f, "menuSetting_IVRList")->trigger();
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("自動集計セット中は装置情報を変更できません。"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));

    QVERIFY(gfnfCloseProgram(exe));
    QVERIFY(p->waitForFinished(10000));
    top->showAutoState();
    QCOMPARE(label->text(), QString());

    // With this argument the helper appears as the collector of another user.
    auto other = start({QStringLiteral("other-user")});
    QVERIFY(other);
    click(f.find<QToolButton>("cmdNew"));
    action(f, "menuSetting_IVRList")->trigger();
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("他のユーザーで自動集計中のため、装置情報を変更できません。"));
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    other->terminate();
    QVERIFY(other->waitForFinished(10000));
    // The same action as before, now that no collector runs: the list opens.
    action(f, "menuSetting_IVRList")->trigger();
    QCOMPARE(f.current(), QStringLiteral("frmIVRList"));
}

// Away from the top screen a close of the frame is refused with where to end; on the top screen
// it goes ahead with the exit button's steps, without a question.
void tst_ShellScreens::frameClosesOnlyFromTheTopScreen()
{
    ShellFixture f;
    bool exitHook = false;
    // The hook records that the exit steps were reached.
    setProgramExitHook([&] { exitHook = true; });
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    // QWidget::close returns false when the window refuses the close event.
    QVERIFY(!f.frame->close());
    QCOMPARE(f.boxes.asked().last().text, QStringLiteral("トップ画面で終了して下さい。"));
    QCOMPARE(f.boxes.asked().last().style, 4144);
    QVERIFY(f.frame->isVisible());
    QVERIFY(!exitHook);
    click(f.find<QToolButton>("cmdBack"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QVERIFY(!f.workExists());
    // A working copy left on the top screen (a refused file read leaves one) goes with the program.
    QVERIFY(QFile::copy(f.app->file(QStringLiteral("Regist.dat")), f.app->file(QStringLiteral("Work.dat"))));
    // The refusal above has left a box in the list, so the count is taken before the second close.
    const int asked = f.boxes.asked().size();
    QVERIFY(f.frame->close());
    QCOMPARE(f.boxes.asked().size(), asked);
    QVERIFY(exitHook);
    QVERIFY(!f.frame->isVisible());
    QVERIFY(!f.workExists());
}

void tst_ShellScreens::serviceModeGesture()
{
    ShellFixture f;
    // The rights start off so that gaining them through service mode can be seen.
    gfRightHontai = gfRightCard = gfRightPCside = false;
    const QString master = QStringLiteral("Svc1");
    // The prompt's answer is checked against this master password.
    QVERIFY(PasswordStore::saveRow(PW_MASTER, &master, false, nullptr));
    f.showTop();
    auto *spot = f.find<QLabel>("lblServiceMode");
    QVERIFY(!f.find<QToolButton>("cmdNew")->isEnabled());
    // Left button, Shift alone, Shift+Ctrl+Alt: nothing.
    QTest::mousePress(spot, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::mousePress(spot, Qt::RightButton, Qt::ShiftModifier);
    QTest::mousePress(spot, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(f.boxes.asked().isEmpty());

    // Counts the prompts: the gestures that are not complete must not get this far.
    int prompts = 0;
    QString typed = QStringLiteral("wrong");
    // Stands in for the password prompt and returns whatever the variable holds at that moment.
    // First that is a wrong password, later the right one.
    setPasswordPrompt([&](QWidget *, const QString &) -> std::optional<QString> {
        ++prompts;
        return typed;
    });
    f.boxes.answer(6);
    // Pressing is enough; no release is sent. The wrong password leaves service mode off and is
    // told.
    QTest::mousePress(spot, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(f.boxes.asked().at(0).text, QStringLiteral("サービスモードで動作しますか？\r\n※サービスマン以外は操作しないで下さい。"));
    QCOMPARE(f.boxes.asked().at(0).style, 52);
    QCOMPARE(prompts, 1);
    QVERIFY(!gfServiceMode);
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("パスワードが違います。"));

    typed = master;
    f.boxes.answer(6);
    QTest::mousePress(spot, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    QVERIFY(gfServiceMode);
    // The rights come on at once, and the open screen follows without being shown anew.
    QVERIFY(gfRightHontai && gfRightCard && gfRightPCside);
    QVERIFY(f.find<QToolButton>("cmdNew")->isEnabled());
    QVERIFY(action(f, "menuSetting_Password")->isEnabled());
    QVERIFY(f.frame->currentScreen()->findChild<QMenu *>("menuVerUp")->menuAction()->isVisible());
    QVERIFY(f.frame->currentScreen()->findChild<QMenu *>("menuRemote")->menuAction()->isVisible());
    // Once the mode is on, the same gesture must not add a box to this count.
    const int asked = f.boxes.asked().size();
    QTest::mousePress(spot, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(f.boxes.asked().size(), asked); // already on
    // The edit menu shows remote maintenance in service mode.
    click(f.find<QToolButton>("cmdNew"));
    QVERIFY(f.frame->currentScreen()->findChild<QMenu *>("menuRemote")->menuAction()->isVisible());
}

// Types the debug sequence in full and with a false start, answers it with No and with Yes, then
// tries the repeat-test sequence. At the end the setting is emptied, and the letters have no
// effect.
void tst_ShellScreens::debugKeySequence()
{
    ShellFixture f;
    // The sequence comes from the settings file and is written before the screen is shown.
    gfnfWriteIni(kSettingFile, "Debug", "KeySequence", "KMWTQZHXPV");
    f.showTop();
    QWidget *top = f.frame->currentScreen();
    // The first letter twice and then the rest does not complete it.
    QTest::keyClicks(top, QStringLiteral("KKMWTQZHXPV"));
    QVERIFY(f.boxes.asked().isEmpty());
    f.boxes.answer(7);
    // Sent to a button instead of the screen: keys that reach a control of the screen count as
    // well.
    QTest::keyClicks(f.find<QToolButton>("cmdNew"), QStringLiteral("KMWTQZHXPV"));
    QCOMPARE(f.boxes.asked().size(), 1);
    QCOMPARE(f.boxes.asked().at(0).text, QStringLiteral("デバッグモードで動作しますか？\r\n設計者以外は操作しないで下さい。"));
    QVERIFY(!gfDebugMode);
    f.boxes.answer(6);
    QTest::keyClicks(top, QStringLiteral("KMWTQZHXPV"));
    QVERIFY(gfDebugMode);
    QVERIFY(f.find<QPushButton>("cmdRead")->isVisible());
    QTest::keyClicks(top, QStringLiteral("KMWTQZHXPV")); // asked again
    // Three questions so far: the one answered No, the one answered Yes, and one more although the
    // mode was already on.
    QCOMPARE(f.boxes.asked().size(), 3);

    // The repeat-test sequence toggles the flag and the status bar.
    QTest::keyClicks(top, QStringLiteral("PLOVER"));
    QVERIFY(gfMonitorRepeatTest);
    QVERIFY(f.frame->statusBar1()->isVisible());
    QCOMPARE(f.frame->statusPanelText(2), QStringLiteral("0 / 0"));
    QTest::keyClicks(top, QStringLiteral("PLOVER"));
    QVERIFY(!gfMonitorRepeatTest);
    QVERIFY(!f.frame->statusBar1()->isVisible());

    // Without the setting there is no debug sequence.
    gfDebugMode = false;
    // An empty setting switches the sequence off. The screen is then shown again, so the letters
    // go to one that was opened with the empty setting.
    gfnfWriteIni(kSettingFile, "Debug", "KeySequence", "");
    f.showTop();
    QTest::keyClicks(f.frame->currentScreen(), QStringLiteral("KMWTQZHXPV"));
    // Still three: the letters raised no further question.
    QCOMPARE(f.boxes.asked().size(), 3);
}

// The keys count whatever has the focus: also right after the start, after a click on the banner
// and with no focus at all, when no control of the top screen holds it. Typed into the frame's
// window, as the keyboard delivers them.
void tst_ShellScreens::keySequencesWithoutAFocusedControl()
{
    ShellFixture f;
    gfnfWriteIni(kSettingFile, "Debug", "KeySequence", "KMWTQZHXPV");
    f.showTop();
    QWidget *top = f.frame->currentScreen();
    // Keys sent to the window are passed on by Qt to whatever holds the focus. Keys sent to a
    // widget would reach it regardless and prove nothing here.
    QWindow *window = f.frame->windowHandle();
    QVERIFY(window);
    auto typeIntoWindow = [&](const QString &keys) {
        // Qt's key codes for A to Z equal the character codes of the capital letters, so each
        // letter serves as its own key.
        for (QChar c : keys)
            QTest::keyClick(window, Qt::Key(c.unicode()), Qt::NoModifier);
    };
    // True when nothing has the focus or when it lies outside the top screen. Each round checks
    // this first, otherwise a focused button could be what passes the keys on.
    auto noScreenControlFocused = [&] {
        QWidget *focus = QApplication::focusWidget();
        return !focus || (focus != top && !top->isAncestorOf(focus));
    };
    // As started.
    f.boxes.answer(7);
    QVERIFY(noScreenControlFocused());
    typeIntoWindow(QStringLiteral("KMWTQZHXPV"));
    QCOMPARE(f.boxes.asked().size(), 1);
    QCOMPARE(f.boxes.asked().at(0).text, QStringLiteral("デバッグモードで動作しますか？\r\n設計者以外は操作しないで下さい。"));
    // After a click on the banner.
    QTest::mouseClick(f.find<QLabel>("imgLogo"), Qt::LeftButton);
    f.boxes.answer(7);
    QVERIFY(noScreenControlFocused());
    typeIntoWindow(QStringLiteral("KMWTQZHXPV"));
    QCOMPARE(f.boxes.asked().size(), 2);
    // With no focus anywhere.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    QVERIFY(!QApplication::focusWidget());
    f.boxes.answer(7);
    typeIntoWindow(QStringLiteral("KMWTQZHXPV"));
    QCOMPARE(f.boxes.asked().size(), 3);
    QVERIFY(!gfDebugMode);
    // Typing has not given the focus to anything, so the next sequence starts from the same state.
    QVERIFY(!QApplication::focusWidget());
    typeIntoWindow(QStringLiteral("PLOVER"));
    // The debug mode was refused each time, so this sequence works without it.
    QVERIFY(gfMonitorRepeatTest);
    // The flag is a global and would stay on for the tests that follow.
    gfMonitorRepeatTest = false;
}

// A click on the status bar drops the changed flag, but in debug mode only. Outside it the click
// must not lose the reminder to save.
void tst_ShellScreens::statusBarClickKeepsFlagOutsideDebug()
{
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    gfDataChanged = true;
    QTest::mouseClick(f.frame->statusBar1(), Qt::LeftButton);
    QVERIFY(gfDataChanged);
    gfDebugMode = true;
    QTest::mouseClick(f.frame->statusBar1(), Qt::LeftButton);
    QVERIFY(!gfDataChanged);
}

void tst_ShellScreens::standInsLeadBack()
{
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdSyukei"));
    QCOMPARE(f.current(), QStringLiteral("frmSyukei"));
    QVERIFY(f.frame->currentScreen()->property("standIn").toBool());
    // The tally screens are not registered in this program: the stand-in names no screen.
    QCOMPARE(f.find<QLabel>("lblStandIn")->text(), QStringLiteral("この画面（準備中）"));
    click(f.find<QPushButton>("cmdBack"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));

    // The connect dialog: cancelled keeps the screen and the mode; confirmed switches.
    const auto mode = [&] { return f.frame->currentScreen()->screenArgs().cardLANMode; };
    // Empty means that the connect dialog was cancelled. The handler refers to this variable, so
    // filling it later turns the same dialog into a confirmed one.
    std::optional<ConnectTarget> answer;
    setConnectDialog([&](QWidget *, const QString &) { return answer; });
    click(f.find<QToolButton>("cmdEditIVR"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QCOMPARE(mode(), 0);
    answer = ConnectTarget{QStringLiteral("127.0.0.1"), 60060, QStringLiteral("001")};
    click(f.find<QToolButton>("cmdMonitor"));
    QCOMPARE(f.current(), QStringLiteral("frmMonitor"));
    // The monitor leaves the mode at 0, whereas editing over the LAN sets it to 3 below.
    QCOMPARE(mode(), 0);
    click(f.find<QPushButton>("cmdBack"));
    click(f.find<QToolButton>("cmdEditIVR"));
    QCOMPARE(f.current(), QStringLiteral("frmCardLANTouroku"));
    QCOMPARE(mode(), 3);

    // From the edit menu the editors come back through gfnfBackToEditMenu.
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    // New data has this kind switched off, and cmdCS can be clicked only after the box is ticked.
    QTest::mouseClick(f.find<QCheckBox>("chkModeLimit_0"), Qt::LeftButton, {}, QPoint(5, 5));
    click(f.find<QToolButton>("cmdCS"));
    QCOMPARE(f.current(), QStringLiteral("frmFlow"));
    // The flow screen is told through this argument which kind it was opened for.
    QCOMPARE(f.frame->currentScreen()->screenArgs().editTransKind, 4);
    QVERIFY(gfnfBackToEditMenu(f.frame->currentScreen()));
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    QVERIFY(f.find<QCheckBox>("chkModeLimit_0")->isChecked()); // stored state shown again
    click(f.find<QToolButton>("cmdSetting"));
    QCOMPARE(f.current(), QStringLiteral("frmSetting"));
}

// Goes through the password screen the way a first set-up does: each refusal in turn, the repeated
// entry, the stored result, then a second visit that finds a duplicate and removes everything.
void tst_ShellScreens::passwordScreenStoresHashes()
{
    ShellFixture f;
    f.showTop();
    action(f, "menuSetting_Password")->trigger();
    QCOMPARE(f.current(), QStringLiteral("frmPassword"));
    QVERIFY(gfMasterLogin);
    // Both helpers look the control up at each call, because the screen is left and opened again
    // further down and pointers from the first visit would dangle.
    auto box = [&](int i) { return f.find<QLineEdit>(qPrintable(QStringLiteral("txtPassword_%1").arg(i))); };
    auto sys = [&](int i) { return f.find<QCheckBox>(qPrintable(QStringLiteral("chkUseSystem_%1").arg(i))); };
    QCOMPARE(box(0)->echoMode(), QLineEdit::Password);
    QCOMPARE(f.find<QLabel>("imgTitle")->parentWidget()->windowTitle(), QStringLiteral("パスワード設定"));
    // The menu bar stays, so the client area keeps its place.
    QVERIFY(f.frame->menuBar()->isVisible());
    QVERIFY(f.frame->menuBar()->height() > 0);
    if (qEnvironmentVariableIsSet("RUD_GRAB_DIR"))
        f.frame->grab().save(qEnvironmentVariable("RUD_GRAB_DIR") + QStringLiteral("/frmPassword.png"));
    QVERIFY(!box(1)->isEnabled()); // no master password yet
    // The minus sign is not among the characters accepted, so the box keeps the five before it.
    QTest::keyClicks(box(0), QStringLiteral("Ab*#1-"));
    QCOMPARE(box(0)->text(), QStringLiteral("Ab*#1"));
    QVERIFY(box(1)->isEnabled());
    // The rights of the system user wait for a system password; a master password alone is not
    // enough.
    QVERIFY(!sys(0)->isEnabled());
    // The same text as the master password, on purpose, for the check on duplicates below.
    QTest::keyClicks(box(1), QStringLiteral("Ab*#1"));
    QVERIFY(sys(0)->isEnabled());
    QVERIFY(sys(1)->isChecked()); // the template grants every right
    QVERIFY(sys(2)->isEnabled());  // follows "モニター"
    sys(1)->click();
    QVERIFY(!sys(2)->isEnabled());
    // Unticks whatever is still on, so that the next steps start from no rights at all.
    for (int i = 0; i < kRightCount; ++i)
        if (sys(i)->isChecked())
            sys(i)->click();
    sys(1)->click();
    QVERIFY(sys(2)->isEnabled());
    // Box 2 is ticked while box 1 is on. When box 1 then goes off, box 2 must be cleared as well
    // as disabled.
    sys(2)->click();
    sys(1)->click();
    QVERIFY(!sys(2)->isEnabled());
    QVERIFY(!sys(2)->isChecked());
    click(f.find<QPushButton>("cmdOK"));
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("マスターパスワードと、システムパスワードが重複しています。 "));
    // With the duplicate out of the way the next check speaks up: a system password, but no item
    // ticked.
    box(1)->setText(QStringLiteral("Sys9"));
    click(f.find<QPushButton>("cmdOK"));
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("システムの「使用を許可する項目」が指定されていません。"));
    // The single right that is stored in the end, expected below at index 3.
    sys(3)->click();
    box(1)->setText(QStringLiteral("Sys9x\tq")); // pasted text keeps its leading valid run
    QCOMPARE(box(1)->text(), QStringLiteral("Sys9x"));
    // Masked, and shown only while "表示" is ticked.
    auto show0 = f.find<QCheckBox>("chkShowPassword_0");
    show0->click();
    QCOMPARE(box(0)->echoMode(), QLineEdit::Normal);
    show0->click();
    QCOMPARE(box(0)->echoMode(), QLineEdit::Password);
    // The new master password is asked a second time: a different one stores nothing.
    {
        f.boxes.answer(1);
        // The dialog is modal, so this is set up before the click that opens it. The paste is
        // eleven characters, one too many. The text that fits differs from the master password in
        // its last character, so the two do not match.
        testsupport::CloseDialogHelper mistyped(QStringLiteral("cmdOK"), [](QWidget *dlg) {
            auto *t = dlg->findChild<QLineEdit *>(QStringLiteral("txtConfirm"));
            QCOMPARE(t->echoMode(), QLineEdit::Password);
            // Ten characters at most: a longer paste is refused whole and told, like every limited box.
            testsupport::pasteOverAndFit(t, QStringLiteral("Ab*#2Ab*#2X"), QStringLiteral("Ab*#2"), testsupport::limitNoteChars(10));
        });
        click(f.find<QPushButton>("cmdOK"));
        QCOMPARE(mistyped.dialogName(), QStringLiteral("dlgConfirmPassword"));
        QVERIFY(f.boxes.texts().last().startsWith(QStringLiteral("確認のために入力されたマスターパスワードが一致しません。")));
        QCOMPARE(f.current(), QStringLiteral("frmPassword"));
        // The screen stays open and nothing has been written.
        QVERIFY(!PasswordStore::isMasterPassword());
    }
    f.boxes.answer(1);
    testsupport::CloseDialogHelper again(QStringLiteral("cmdOK"), [](QWidget *dlg) {
        dlg->findChild<QLineEdit *>(QStringLiteral("txtConfirm"))->setText(QStringLiteral("Ab*#1"));
    });
    click(f.find<QPushButton>("cmdOK"));
    QVERIFY(again.clicked());
    // A successful store adds no box after the question, so the question is the last text.
    const QString confirm = f.boxes.texts().at(f.boxes.texts().size() - 1);
    // The operator column is greyed but still holds the template's rights: it is cleared too.
    QVERIFY(confirm.startsWith(QStringLiteral("グレー表示の部分は全て無効になります。\r\n\r\nパスワードの設定を変更するには")));
    // The question must not show the password in clear.
    QVERIFY(!confirm.contains(QStringLiteral("Ab*#1")));
    QCOMPARE(f.boxes.asked().last().style, 49);
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QCOMPARE(PasswordStore::matchLogin(QStringLiteral("Ab*#1")), int(PW_MASTER));
    PasswordRow row;
    QCOMPARE(PasswordStore::matchLogin(QStringLiteral("Sys9x"), &row), int(PW_SYSTEM));
    QCOMPARE(row.rights, (std::array<bool, kRightCount>{false, false, false, true, false, false, false}));
    // No row may hold plain text: each is either empty or a hash.
    for (const PasswordRow &r : PasswordStore::loadRows())
        QVERIFY(r.stored.isEmpty() || passwords::isHash(r.stored));

    // Revisit: nothing is shown back; an empty box keeps the stored password.
    action(f, "menuSetting_Password")->trigger();
    QCOMPARE(box(0)->text(), QString());
    QVERIFY(box(1)->isEnabled());
    QVERIFY(sys(3)->isChecked());
    // The system box is empty on this visit, so the duplicate can be found only by checking the
    // entry against the stored hash.
    QTest::keyClicks(box(2), QStringLiteral("Sys9x")); // same as the stored system password
    f.find<QCheckBox>("chkUseOperator_0")->click();
    click(f.find<QPushButton>("cmdOK"));
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("システムパスワードと、オペレータパスワードが重複しています。 "));
    // The master password removed explicitly clears all three.
    f.find<QCheckBox>("chkClearPassword_0")->click();
    // Asking for the removal of the master password has the same effect on the screen as not
    // having one.
    QVERIFY(!box(1)->isEnabled());
    // This question takes Yes, not OK as the one before, and it comes without a repeated entry
    // because no new master password was typed.
    f.boxes.answer(6);
    click(f.find<QPushButton>("cmdOK"));
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("グレー表示の部分は全て無効になりますが、よろしいですか？"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QVERIFY(!PasswordStore::isMasterPassword());
    for (const PasswordRow &r : PasswordStore::loadRows())
        QVERIFY(r.stored.isEmpty());
}

// Ticking 削除 is a wish, not an action: the row is cleared when the closing question is answered
// with OK, and Cancel leaves the stored passwords as they were.
void tst_ShellScreens::passwordScreenClearsOnlyAfterOk()
{
    ShellFixture f;
    const QString m = QStringLiteral("Mst1"), s = QStringLiteral("Sy1"), o = QStringLiteral("Op1");
    std::array<bool, kRightCount> r{true, true, true, true, true, true, true};
    QVERIFY(PasswordStore::saveRow(PW_MASTER, &m, false, nullptr));
    QVERIFY(PasswordStore::saveRow(PW_SYSTEM, &s, false, &r));
    QVERIFY(PasswordStore::saveRow(PW_OPERATOR, &o, false, &r));
    // With a master password stored the menu item is off for anyone but the master, so the login
    // is set by hand.
    gfMasterLogin = true;
    f.showTop();
    action(f, "menuSetting_Password")->trigger();
    // The system password removed and every system box cleared: asked, and Cancel keeps row 2.
    f.find<QCheckBox>("chkClearPassword_1")->click();
    for (int i = 0; i < kRightCount; ++i)
        f.find<QCheckBox>(qPrintable(QStringLiteral("chkUseSystem_%1").arg(i)))->setChecked(false);
    f.boxes.answer(2);
    click(f.find<QPushButton>("cmdOK"));
    QCOMPARE(f.current(), QStringLiteral("frmPassword"));
    // The login goes to the stored row and still succeeds, whatever the screen shows.
    QCOMPARE(PasswordStore::matchLogin(s), int(PW_SYSTEM));
    // OK clears it.
    f.boxes.answer(1);
    // The marks made before Cancel are still on the screen, so OK needs no new entry.
    click(f.find<QPushButton>("cmdOK"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QCOMPARE(PasswordStore::matchLogin(s), 0);
    // The other two rows are untouched: removing the system password affects nobody else.
    QCOMPARE(PasswordStore::matchLogin(o), int(PW_OPERATOR));
    QCOMPARE(PasswordStore::matchLogin(m), int(PW_MASTER));
}

// Without a master password both columns are grey, their frames and captions with them; typing
// one enables them, emptying the box or ticking its 削除 greys them again.
void tst_ShellScreens::passwordColumnsGreyWithoutMaster()
{
    ShellFixture f;
    f.showTop();
    action(f, "menuSetting_Password")->trigger();
    QCOMPARE(f.current(), QStringLiteral("frmPassword"));
    const QStringList frames = {QStringLiteral("fraSystem"), QStringLiteral("fraSystemUse"), QStringLiteral("fraOperator"),
                                QStringLiteral("fraOperatorUse")};
    // Lists the frames that are enabled, in the order of the names above, so that the result can
    // be compared with the full list. A frame that is not found gives an entry no comparison
    // expects.
    auto enabledFrames = [&] {
        QStringList on;
        for (const QString &name : frames) {
            auto *fra = f.find<QGroupBox>(qPrintable(name));
            if (!fra)
                return QStringList{name + QStringLiteral(" missing")};
            if (fra->isEnabled())
                on << name;
        }
        return on;
    };
    auto *master = f.find<QLineEdit>("txtPassword_0");
    QCOMPARE(enabledFrames(), QStringList());
    if (qEnvironmentVariableIsSet("RUD_GRAB_DIR"))
        f.frame->grab().save(qEnvironmentVariable("RUD_GRAB_DIR") + QStringLiteral("/frmPassword-no-master.png"));
    // Two letters, so that the first Backspace leaves one and the columns stay on. The second
    // empties the box and greys them.
    QTest::keyClicks(master, QStringLiteral("M1"));
    QCOMPARE(enabledFrames(), frames);
    QTest::keyClick(master, Qt::Key_Backspace);
    QCOMPARE(enabledFrames(), frames);
    QTest::keyClick(master, Qt::Key_Backspace);
    QCOMPARE(enabledFrames(), QStringList());

    // A stored master password enables them; its 削除 greys them.
    const QString m = QStringLiteral("Mst1");
    // Stored while the screen is open. It is cancelled and opened again, so that the password
    // comes from the store and not from the box.
    QVERIFY(PasswordStore::saveRow(PW_MASTER, &m, false, nullptr));
    click(f.find<QPushButton>("cmdCancel"));
    action(f, "menuSetting_Password")->trigger();
    QCOMPARE(enabledFrames(), frames);
    f.find<QCheckBox>("chkClearPassword_0")->click();
    QCOMPARE(enabledFrames(), QStringList());
}

void tst_ShellScreens::aboutBox()
{
    ShellFixture f;
    frmAbout about(f.frame.get());
    QCOMPARE(about.windowTitle(), QStringLiteral("RUD-9286データ入力ソフトのﾊﾞｰｼﾞｮﾝ情報"));
    QCOMPARE(about.findChild<QLabel *>("lblTitle")->text(), kProgramTitle);
    QCOMPARE(about.findChild<QLabel *>("lblVersion")->text(), QStringLiteral("Ver. 1.00"));
    auto *ok = about.findChild<QPushButton *>("cmdOK");
    QVERIFY(ok->isDefault());
    // exec() does not return while the dialog is open, so the Escape is queued first and is
    // delivered from within its own event loop.
    QTimer::singleShot(0, [&] { QTest::keyClick(&about, Qt::Key_Escape); });
    QCOMPARE(about.exec(), int(QDialog::Rejected));
    about.show();
    // The dialog is merely shown this time. Return goes to the default button and accepts it.
    QTest::keyClick(&about, Qt::Key_Return);
    QCOMPARE(about.result(), int(QDialog::Accepted));
    QVERIFY(!about.isVisible());
}

// The notice's lines break between words, never inside one: the lines laid out as the label shows
// them hold each word whole, and each fits the label.
void tst_ShellScreens::aboutNoticeBreaksBetweenWords()
{
    ShellFixture f;
    frmAbout about(f.frame.get());
    about.show();
    // The label has its final width only once the dialog is laid out and on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&about, testsupport::waitBoundMs(5000)));
    auto *notice = about.findChild<QLabel *>("lblDisclaimer");
    QVERIFY(notice);
    if (qEnvironmentVariableIsSet("RUD_GRAB_DIR"))
        about.grab().save(qEnvironmentVariable("RUD_GRAB_DIR") + QStringLiteral("/frmAbout.png"));
    QString text = notice->text();
    // QTextLayout starts a new line at the line separator character, not at a plain newline.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, notice->font());
    QTextOption option;
    // Taken from the label, so the layout breaks lines under the same rule.
    option.setWrapMode(notice->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    // The room left for text inside the label's frame and margins.
    const int width = notice->contentsRect().width();
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed();
        // A line wider than the label would be cut off on the screen.
        QVERIFY2(line.naturalTextWidth() <= width, qPrintable(lines.last()));
    }
    layout.endLayout();
    // With a single line there would be no break to check.
    QVERIFY2(lines.size() > 1, qPrintable(lines.join(QLatin1Char('|'))));
    // Joined without anything between the lines, so a word cut in two is whole again here but is
    // found in no single line. A break inside 複製 gives one hit in the joined text and none in the
    // lines.
    const QString whole = lines.join(QString());
    for (const char *w : {"警告", "ソフトウェア", "著作権法", "国際条約", "保護されています", "全部", "一部", "無断", "複製",
                          "配布", "改変", "禁じられています"}) {
        const QString word = QString::fromUtf8(w);
        int inLines = 0;
        for (const QString &l : lines)
            inLines += int(l.count(word));
        // Asked first, because a word missing from the notice would give equal counts of zero.
        QVERIFY2(whole.contains(word), w);
        QVERIFY2(inLines == int(whole.count(word)), qPrintable(lines.join(QStringLiteral(" / "))));
    }
}

// A file from before some settings existed is opened: its working copy gets the rows it lacks and
// loses its password, while the chosen file stays as it was.
void tst_ShellScreens::openUpgradesWorkingCopyOnly()
{
    ShellFixture f;
    QTemporaryDir out;
    const QString old = out.path() + QStringLiteral("/old.ivd");
    QVERIFY(platform::copyDataFile(f.app->file("Regist.dat"), old));
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner);
    // Counts the rows with an order number in the given range, both ends included.
    auto count = [](const QString &path, int from, int to) {
        auto db = platform::Database::open(path, testsupport::testDbPassword());
        return db->scalar("SELECT COUNT(*) FROM tblSetting WHERE fldOrder BETWEEN ? AND ?", {from, to}).toInt();
    };
    {
        // A file without the hook-cut and line-option rows, with a password of its own.
        auto db = platform::Database::open(old, testsupport::testDbPassword());
        QVERIFY(db->execute("DELETE FROM tblSetting WHERE fldOrder BETWEEN 651 AND 654"));
        QVERIFY(db->execute("UPDATE tblPassword SET fldPass = 'Plain1' WHERE fldItemNo = 2"));
    }
    QCOMPARE(count(old, 651, 654), 0);
    common::setPickerHandler([&](const common::PickerRequest &) { return old; });
    f.showTop();
    click(f.find<QToolButton>("cmdEditFile"));
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    QCOMPARE(f.find<QLabel>("lblFileName")->text(), QStringLiteral("old"));
    QCOMPARE(count(f.app->file("Work.dat"), 651, 652), 2);
    // 48 rows for two order numbers, so fldOrder alone does not identify a row.
    QCOMPARE(count(f.app->file("Work.dat"), 653, 654), 48);
    QCOMPARE(count(old, 651, 654), 0); // the chosen file is not written
    auto db = platform::Database::open(f.app->file("Work.dat"), testsupport::testDbPassword());
    // The plain password given to the old file has not come along.
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM tblPassword WHERE fldPass <> ''").toInt(), 0);
}

void tst_ShellScreens::savePathLengthAsksAgain()
{
    ShellFixture f;
    QTemporaryDir out;
    // 256 bytes are accepted, 257 (a double-byte character counts two) are not.
    const QString base = out.path() + QLatin1Char('/');
    // The bytes left for the name: 256 less the folder and less four for the extension. With a
    // folder of 20 bytes that is 232. The accepted path has 20 + 232 + 4 = 256 bytes, and the
    // other one has 20 + 231 + 2 + 4 = 257.
    const int room = 256 - platform::cp932::byteLength(base) - 4;
    // A temporary folder with a very long path would leave no name to build.
    QVERIFY(room > 4);
    const QString ok = base + QString(room, QLatin1Char('a')) + QStringLiteral(".ivd");
    const QString tooLong = base + QString(room - 1, QLatin1Char('a')) + QStringLiteral("あ.ivd");
    // The path that is too long comes first. The dialog has to return after the message and then
    // gets the one that fits.
    QStringList answers{tooLong, ok};
    int shown = 0;
    setSaveIvdPicker([&](QWidget *, const QString &, const QString &) {
        ++shown;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    auto *menu = qobject_cast<frmEditMenu *>(f.frame->currentScreen());
    const bool saved = menu->mfnfSaveIvdFile();
    // Exactly two: the second path was not asked about again.
    QCOMPARE(shown, 2);
    QCOMPARE(f.boxes.texts(), QStringList{"パスを含めて256文字を超えるファイル名は指定できません。"});
    // The name may be longer than the file system allows; the save then fails cleanly.
    if (saved)
        QVERIFY(QFileInfo::exists(ok));
}

// Formats a simulated card from the top screen in four rounds: a card of the wrong kind, a good
// one, one pulled during the format, and one pulled while the watch also runs. Each ends with the
// watch stopped and the screen usable again.
void tst_ShellScreens::cardFormatting()
{
    ShellFixture f;
    CardSim sim(f.app->path());
    QList<int> progress; // shown modes, 0 for a close
    common::setProgressWindowHandler({[&](int mode, auto *, auto *, auto *, int) { progress << mode; }, [&] { progress << 0; }, {}});
    // The message card, which the registration format refuses. The rounds after it use 'S', the
    // registration card.
    sim.insert('M');
    f.showTop();
    auto *top = qobject_cast<frmMain *>(f.frame->currentScreen());
    auto *zka = top->findChild<lanlink::ZKAControl *>("zkaCard");
    QVERIFY(zka);
    // The watch is driven by hand here; between card blocks the library's event pump runs it.
    zka->watchTimer()->setInterval(24 * 3600 * 1000);
    // Each step is one turn of the status watch, called directly so that the test decides how far
    // the watch has come.
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i)
            zka->tmrStatusWatch_Timer();
    };
    sim.transport.onPump = [&] { zka->tmrStatusWatch_Timer(); };

    action(f, "menuInit_Touroku")->trigger();
    QVERIFY(zka->Enabled());
    // Two turns lock the screen and its menu. The verdict on the card comes with the third.
    ticks(2);
    QVERIFY(!top->isEnabled());
    QVERIFY(!top->findChild<QMenu *>("menuSetting")->isEnabled());
    ticks(1); // a message card for a registration format
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("メッセージ用カードが挿入されています。初期化できません。"));
    QVERIFY(!zka->Enabled());
    QVERIFY(top->isEnabled());

    // A registration card holding registration data is formatted through the library.
    sim.insert('S');
    const QString image = f.app->file(QStringLiteral("image.dat"));
    {
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(65536, '\x11'));
    }
    const QByteArray imagePath = image.toUtf8();
    // Puts data on the card first, so that the format has something to erase. The read at the end
    // of this round shows that it is gone.
    QCOMPARE(sim.fn<ZkaWriteTourokuFn>("zkaWriteTouroku")(OWNER_TOUROKU, imagePath.constData()), 0);
    action(f, "menuInit_Touroku")->trigger();
    f.boxes.answer(6);
    ticks(3);
    QCOMPARE(f.boxes.texts().last(),
             QStringLiteral("登録・集計用カードを初期化します。\r\nカード内のデータは全て消去されますが、よろしいですか？"));
    QVERIFY(!top->isEnabled()); // locked until the format has run
    QVERIFY(top->findChild<QTimer *>("tmrZKAFormat")->isActive());
    // The format runs from a timer of its own, called here by hand like the watch.
    top->tmrZKAFormatTick();
    // A re-format of the same kind is quick: the library runs no event pump, so the watch never
    // sees it formatting and only the information window was shown.
    QCOMPARE(progress, (QList<int>{1, 0, 1, 0, 0}));
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("カードの初期化が完了しました。"));
    QVERIFY(!zka->Enabled());
    QVERIFY(top->isEnabled());
    // The same library gave 0 for the write; now the read gives another code, as there is no
    // registration data left to read.
    QCOMPARE(sim.fn<ZkaReadTourokuFn>("zkaReadTouroku")(OWNER_TOUROKU, imagePath.constData()), 500);

    // The card pulled during the format: its error, never the success box.
    action(f, "menuInit_Touroku")->trigger();
    f.boxes.answer(6);
    ticks(3);
    // Added after the question was answered, so the card is lost during the format and not before
    // it.
    sim.adapter.addFault({cardsim::Fault::PullCard, 0, 0, 1});
    const int asked = f.boxes.asked().size();
    top->tmrZKAFormatTick();
    // One box more, no matter which error it names: the loss is told once.
    QCOMPARE(f.boxes.asked().size(), asked + 1);
    QVERIFY(f.boxes.texts().last() != QStringLiteral("カードの初期化が完了しました。"));
    QVERIFY(!zka->Enabled());
    QVERIFY(top->isEnabled());

    // The same pull with the 50 ms watch coming due while the format runs: the watch reports the
    // missing card and the screen does not report it a second time.
    sim.insert('S');
    action(f, "menuInit_Touroku")->trigger();
    f.boxes.answer(6);
    ticks(3);
    QVERIFY(top->findChild<QTimer *>("tmrZKAFormat")->isActive());
    // The same fault as in the round before; the difference lies in the watch timer below.
    sim.adapter.addFault({cardsim::Fault::PullCard, 0, 0, 1});
    const int askedBefore = f.boxes.asked().size();
    // With no interval the watch is due as soon as events are handled, so it runs while the format
    // is still under way.
    zka->watchTimer()->setInterval(0);
    top->tmrZKAFormatTick();
    // The whole list from this point on is compared, so a second report of the same card would
    // fail.
    QCOMPARE(f.boxes.texts().mid(askedBefore), QStringList{QStringLiteral("カードが挿入されていません。")});
    QCOMPARE(progress.last(), 0);
    QVERIFY(!zka->Enabled());
    QVERIFY(top->isEnabled());
    // The handler writes into a list that ends with this function, so it has to go first.
    common::setProgressWindowHandler({});
}

// The card is pulled while the format question is open and the operator answers はい: the missing
// card is told once, and nothing is formatted.
void tst_ShellScreens::cardPulledWhileFormatQuestionIsOpen()
{
    ShellFixture f;
    CardSim sim(f.app->path());
    // Empty handlers keep the progress window off the screen; this test does not look at it.
    common::setProgressWindowHandler({[](int, auto *, auto *, auto *, int) {}, [] {}, {}});
    // A guard, so that the handler is also removed when a failed check returns early.
    const auto resetProgress = qScopeGuard([] { common::setProgressWindowHandler({}); });
    sim.insert('S');
    f.showTop();
    auto *top = qobject_cast<frmMain *>(f.frame->currentScreen());
    auto *zka = top->findChild<lanlink::ZKAControl *>("zkaCard");
    auto *formatTimer = top->findChild<QTimer *>("tmrZKAFormat");
    QVERIFY(zka && formatTimer);
    zka->watchTimer()->setInterval(24 * 3600 * 1000);
    // Lets the watch run whenever the library pumps events, as it would in the program.
    sim.transport.onPump = [&] { zka->tmrStatusWatch_Timer(); };
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i)
            zka->tmrStatusWatch_Timer();
    };

    const QString question = QStringLiteral("登録・集計用カードを初期化します。\r\nカード内のデータは全て消去されますが、よろしいですか？");
    // The responder already in place is kept: the new handler passes each box on to it and puts it
    // back at the end.
    const platform::msgbox::Handler responder = platform::msgbox::handler();
    platform::msgbox::setHandler([&](const platform::msgbox::Request &q) {
        // Asked first, so the box is recorded and the answer はい is fixed. The card is then removed
        // before the answer reaches the screen.
        const int answer = responder(q);
        if (q.text == question) {
            // While the question is open the card leaves the adapter and the watch keeps running.
            sim.remove();
            ticks(2);
        }
        return answer;
    });
    // Declared after the saved responder, so it runs while that one still exists.
    const auto resetBoxes = qScopeGuard([&] { platform::msgbox::setHandler(responder); });
    f.boxes.answer(6); // はい
    action(f, "menuInit_Touroku")->trigger();
    ticks(3);
    QVERIFY(f.boxes.texts().contains(question));
    // The watch comes due before the format timer does (50 ms against 100 ms).
    for (int i = 0; i < 3; ++i) {
        // One turn of the watch, then the format if it is still waiting. Three rounds leave room
        // for a second report, should there be one.
        ticks(1);
        if (formatTimer->isActive())
            top->tmrZKAFormatTick();
    }
    // Counted over the whole test: the watch and the format must not both report the missing card.
    QCOMPARE(f.boxes.texts().count(QStringLiteral("カードが挿入されていません。")), 1);
    QVERIFY(!f.boxes.texts().contains(QStringLiteral("カードの初期化が完了しました。")));
    QVERIFY(!formatTimer->isActive());
    QVERIFY(!zka->Enabled());
    QVERIFY(top->isEnabled());
    // The pump would call the card control, which goes away with its screen.
    sim.transport.onPump = nullptr;
}

// The destination list opens as a modal dialog over the edit menu. Meanwhile the menu is shrunk
// out of sight, and it returns to its old place afterwards.
void tst_ShellScreens::destinationListFromEditMenu()
{
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    QWidget *menu = f.frame->currentScreen();
    const QRect place = menu->geometry();
    QSize menuSizeWhileOpen;
    int listKind = -1;
    // Runs while the dialog is open, the one moment when the shrunken menu and the kind of list
    // can be seen. If the dialog is of another type, the kind stays at -1 and the check fails.
    testsupport::CloseDialogHelper helper(QStringLiteral("cmdBack"), [&](QWidget *w) {
        menuSizeWhileOpen = menu->size();
        if (auto *list = qobject_cast<registration::ui::frmTourokuAs *>(w))
            listKind = list->kind();
    });
    click(f.find<QToolButton>("cmdTransList"));
    // Checked first, so that an unexpected message shows its text instead of just a missing
    // dialog.
    QCOMPARE(f.boxes.texts(), QStringList());
    QCOMPARE(helper.dialogName(), QStringLiteral("frmTourokuAs"));
    QVERIFY(helper.clicked());
    QTRY_VERIFY(helper.closed());
    QCOMPARE(menuSizeWhileOpen, QSize(1, 1)); // only the destination screen is seen
    QCOMPARE(menu->geometry(), place);
    QCOMPARE(listKind, 6);
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
}

// The limit counts characters, with kanji and Latin letters alike. 本社夜間窓口設定 is eight and ".ivd"
// four, so those 12 show whole. "simulated.ivd" has 13 and is cut to "simulated.iv" and the dots.
void tst_ShellScreens::editMenuShowsNamesThatFitWhole_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("fileShown");
    QTest::addColumn<QString>("deviceShown");
    QTest::addColumn<QString>("tip");
    QTest::newRow("12 characters whole") << QStringLiteral("本社夜間窓口設定.ivd") << QStringLiteral("本社装置")
                                         << QStringLiteral("本社夜間窓口設定.ivd") << QStringLiteral("本社装置") << QString();
    QTest::newRow("13 characters cut") << QStringLiteral("simulated.ivd") << QStringLiteral("東京本社第二営業部夜間窓口")
                                       << QStringLiteral("simulated.iv...") << QStringLiteral("東京本社第二営業部夜間窓...")
                                       << QStringLiteral("simulated.ivd");
}

// Names of up to 12 characters show whole; a longer one shows its first 12 and "...", and a cut
// PC file name has the whole name as its tooltip (the device name has none).
void tst_ShellScreens::editMenuShowsNamesThatFitWhole()
{
    QFETCH(QString, file);
    QFETCH(QString, device);
    QFETCH(QString, fileShown);
    QFETCH(QString, deviceShown);
    QFETCH(QString, tip);
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    // The labels take their text from these two globals, so the edit menu is opened again after
    // they are set.
    gsPCFileName = file;
    gsIVRFileName = device;
    f.openForm(QStringLiteral("frmEditMenu"));
    auto *fileLabel = f.find<QLabel>("lblFileName");
    auto *deviceLabel = f.find<QLabel>("lblIVRFileName");
    QVERIFY(fileLabel && deviceLabel);
    QCOMPARE(fileLabel->text(), fileShown);
    QCOMPARE(fileLabel->toolTip(), tip);
    QCOMPARE(deviceLabel->text(), deviceShown);
    // Empty in both rows, also when the name was cut.
    QVERIFY(deviceLabel->toolTip().isEmpty());
    // The row's name becomes part of the picture's file name, with its blanks replaced.
    f.shot(QStringLiteral("editmenu_name_%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
}

// The extra controls of debug mode, then a trip through them: the test write makes Test.dat, the
// test read of the top screen takes it back, and a damaged copy is refused.
void tst_ShellScreens::editMenuDebugControls()
{
    ShellFixture f;
    f.showTop();
    click(f.find<QToolButton>("cmdNew"));
    for (const char *n : {"cmdTest", "Command1", "Command2", "Command3", "cmdVDHB"})
        QVERIFY2(!f.find<QPushButton>(n)->isVisible(), n);
    click(f.find<QToolButton>("cmdBack"));
    // Set on the top screen, so that the next edit menu is opened in debug mode.
    gfDebugMode = true;
    click(f.find<QToolButton>("cmdNew"));
    for (const char *n : {"cmdTest", "Command1", "Command2", "Command3", "cmdVDHB"})
        QVERIFY2(f.find<QPushButton>(n)->isVisible(), n);
    QCOMPARE(f.find<QLineEdit>("txtModeNo")->text(), QStringLiteral("0"));
    click(f.find<QPushButton>("cmdVDHB"));
    QVERIFY(f.boxes.texts().last().endsWith(QStringLiteral(" DBandV:False")));

    // The test write packs the working data into Test.dat; the top screen's test read takes it back.
    click(f.find<QPushButton>("cmdTest"));
    // The image is 65536 bytes, the size this test program also uses for a card's registration
    // data.
    QCOMPARE(QFileInfo(f.app->file("Test.dat")).size(), qint64(65536));
    click(f.find<QToolButton>("cmdBack"));
    // The working data is gone, so what the read brings back can only come from Test.dat.
    QVERIFY(!f.workExists());
    QPushButton *read = f.find<QPushButton>("cmdRead");
    QVERIFY(read->isVisible());
    const int asked = f.boxes.asked().size();
    click(read);
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    QVERIFY(f.workExists());
    QCOMPARE(f.boxes.asked().size(), asked);

    // A damaged test image is refused: its message, the top screen again, no working data.
    click(f.find<QToolButton>("cmdBack"));
    QFile damaged(f.app->file("Test.dat"));
    // Opened for reading as well, because QFile empties a file that is opened for writing alone.
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // Three bytes are changed in place. The length stays right, so the refusal rests on the
    // content.
    damaged.seek(100);
    damaged.write("\x01\x02\x03");
    damaged.close();
    click(f.find<QPushButton>("cmdRead"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    // The read that failed has left no half-made working data behind.
    QVERIFY(!f.workExists());
    QCOMPARE(f.boxes.texts().last(), QStringLiteral("ファイル形式を認識できませんでした。"));
}

// Whatever working data there is when the test read refuses its image stays as it was.
void tst_ShellScreens::refusedTestReadKeepsTheWorkingData()
{
    ShellFixture f;
    gfDebugMode = true;
    f.showTop();
    QFile damaged(f.app->file("Test.dat"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // The right length with a content that is no image, so the length cannot be the reason for the
    // refusal.
    damaged.write(QByteArray(65536, '\x5A'));
    damaged.close();
    // Working data made directly, without the edit menu, so it lies there while the top screen is
    // shown.
    QVERIFY(gfnfCreateWorkDB());
    const auto bytes = [&] {
        QFile w(f.app->file("Work.dat"));
        return w.open(QIODevice::ReadOnly) ? w.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // An unreadable file would give the same empty bytes twice and pass the comparison below.
    QVERIFY(!before.isEmpty());
    // A mark in the global name, to show that the refused read does not touch that either.
    gsIVRFileName = QStringLiteral("KEEP");
    click(f.find<QPushButton>("cmdRead"));
    QCOMPARE(f.current(), QStringLiteral("frmMain"));
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("ファイル形式を認識できませんでした。")});
    QCOMPARE(bytes(), before);
    QCOMPARE(gsIVRFileName, QStringLiteral("KEEP"));
    gfDebugMode = false;
}

// The debug test read turns Test.dat into fresh working data and opens the edit menu.
void tst_ShellScreens::testReadMakesTheWorkingData()
{
    ShellFixture f;
    gfDebugMode = true;
    // The flag is a global; the guard resets it even if a check fails.
    const auto reset = qScopeGuard([] { gfDebugMode = false; });
    f.showTop();
    QVERIFY(gfnfCreateWorkDB());
    {
        auto db = platform::Database::open(f.app->file("Work.dat"), testsupport::testDbPassword());
        // The template has this flag at 0, so a 1 at the end can only have come through the image.
        QVERIFY(db && db->execute(QStringLiteral("UPDATE tblModeUse SET fldCSUse = 1")));
    }
    TourokuClass packer;
    QVERIFY(packer.DB2FILE(f.app->file("Test.dat"), QStringLiteral("TEST01"), QStringLiteral("test.ivd"), QStringLiteral("2026/01/02 03:04:05")).ok());
    // The source is removed after packing, which leaves Test.dat as the one place where the mark
    // exists.
    QVERIFY(QFile::remove(f.app->file("Work.dat")));
    // The image was packed with names of its own. This value surviving shows that the read does
    // not take them over.
    gsIVRFileName = QStringLiteral("KEEP");
    click(f.find<QPushButton>("cmdRead"));
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    QVERIFY(f.boxes.texts().isEmpty());
    QCOMPARE(gsIVRFileName, QStringLiteral("KEEP"));
    auto db = platform::Database::open(f.app->file("Work.dat"), testsupport::testDbPassword());
    QVERIFY(db);
    QCOMPARE(db->scalar(QStringLiteral("SELECT fldCSUse FROM tblModeUse")).toInt(), 1);
}

// The top screen takes its pictures from a pack drawn ahead (the program's is drawn when it is
// built) and draws any picture the pack does not hold; a damaged pack is not used at all.
void tst_ShellScreens::topScreenPicturesFromAPack()
{
    const std::vector<artwork::PictureJob> jobs = frmMain::pictureJobs();
    // The pictures at index 0 and 2 are used by number below: the logo and the frame's title.
    QVERIFY(jobs.size() >= 3);
    std::vector<QImage> direct;
    for (const auto &job : jobs)
        direct.push_back(job.draw().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // The packs are this test's own: none is left in use after it.
    const auto forget = qScopeGuard([] { artwork::forgetPackedPictures(); });
    // Builds a new fixture at each call, so the logo is taken from whatever pack is in use at that
    // moment.
    const auto shownLogo = [] {
        ShellFixture f;
        f.showTop();
        return f.find<QLabel>("imgLogo")->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };

    // The logo's pixels changed in the pack: the screen shows the pack's, it does not draw its own.
    QByteArray marked = artwork::packPictures(jobs);
    {
        QVERIFY(artwork::usePackedPictures(marked));
        const QImage plain = shownLogo();
        QCOMPARE(plain, direct[0]);
        // Looks for the logo's first row of pixels among the pack's bytes. A position of 0 is not
        // accepted either, as the pack does not begin with a picture.
        const qsizetype at = marked.indexOf(QByteArrayView(reinterpret_cast<const char *>(plain.constBits()), plain.bytesPerLine()));
        QVERIFY(at > 0);
        // The bytes are overwritten after the pack was put to use. That the next screen shows them
        // means the pack is read from this very buffer.
        for (qsizetype k = 0; k < plain.bytesPerLine(); ++k)
            marked[at + k] = char(0x7F);
        const QImage shown = shownLogo();
        QVERIFY(shown != direct[0]);
        // Four bytes of 0x7F are a half-transparent pixel in this format, and the plain grey
        // 7F7F7F when the picture is taken as opaque. Either reading proves the mark.
        QVERIFY(shown.pixel(0, 0) == qRgb(0x7F, 0x7F, 0x7F) || qAlpha(shown.pixel(0, 0)) == 0x7F);
    }
    // Cut short, not a pack, or pointing past its end: refused, and the pictures are drawn.
    const QByteArray whole = artwork::packPictures(jobs);
    QByteArray pastEnd = whole;
    // The beginning stays whole, so what it says about the last picture now points beyond the end.
    pastEnd.truncate(pastEnd.size() - 16);
    for (const QByteArray &bad : {whole.left(40), QByteArray("NOTAPACK") + whole.mid(8), pastEnd, QByteArray()}) {
        // The pack used before is dropped first; otherwise the logo could still come from it and
        // hide a wrong result.
        artwork::forgetPackedPictures();
        QVERIFY(!artwork::usePackedPictures(bad));
        QCOMPARE(shownLogo(), direct[0]);
    }

    // The program's own pack holds the pictures the screen draws with the program's face.
    const QByteArray program = shell::startPictures().toByteArray();
    // The two can match only when drawn with the same face. Where that face is not installed, the
    // program's pack has to be empty.
    if (!typefaces::japaneseFamily().isEmpty()) {
        const QFont before = QApplication::font();
        typefaces::useJapaneseTypeface();
        QVERIFY(artwork::usePackedPictures(program));
        // Packed while the program's face is set, since the pictures are drawn with the
        // application's font. The old font comes back before any comparison can return.
        QByteArray redrawn = artwork::packPictures(frmMain::pictureJobs());
        QApplication::setFont(before);
        // The sizes first, as a difference there tells more than two unequal blocks of bytes.
        QCOMPARE(redrawn.size(), program.size());
        QVERIFY(redrawn == program);
    } else {
        QVERIFY(program.isEmpty());
    }

    QVERIFY(artwork::usePackedPictures(whole));
    ShellFixture f;
    f.showTop();
    // A picture with no see-through pixel is shown from the pack's own bytes, not from a copy.
    int opaque = 0;
    // Ties the labels to the positions of their pictures in the list of jobs.
    for (const auto &[name, index] : {std::pair{"imgLogo", 0}, std::pair{"picFrameTitle", 2}}) {
        const QImage &drawn = direct[size_t(index)];
        bool seeThrough = false;
        for (int y = 0; y < drawn.height() && !seeThrough; ++y)
            for (int x = 0; x < drawn.width() && !seeThrough; ++x)
                seeThrough = qAlpha(drawn.pixel(x, y)) != 0xFF;
        // A picture with transparent parts is not held to this rule.
        if (seeThrough)
            continue;
        ++opaque;
        const QImage shown = f.find<QLabel>(name)->pixmap().toImage();
        const auto *bits = reinterpret_cast<const char *>(shown.constBits());
        // The pixels must lie inside the pack's own memory; a copy would have an address
        // elsewhere.
        QVERIFY2(bits >= whole.constData() && bits < whole.constData() + whole.size(), name);
    }
    // If both pictures were see-through, the loop would have checked nothing.
    QVERIFY(opaque > 0);
    QCOMPARE(f.find<QLabel>("imgLogo")->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), direct[0]);
    QCOMPARE(f.find<QLabel>("picFrameTitle")->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), direct[2]);
    // Each picture button shows its own face, and its grey one once disabled (drawn when first asked for).
    auto face = [&](const QString &caption, bool enabled) {
        const QString suffix = (enabled ? QStringLiteral("/on/") : QStringLiteral("/off/")) + caption;
        for (size_t i = 0; i < jobs.size(); ++i)
            if (jobs[i].key.startsWith(QStringLiteral("face/")) && jobs[i].key.endsWith(suffix))
                return direct[i];
        return QImage();
    };
    // The button's accessible name is the caption used in the key of its faces, which is how the
    // drawn picture is found for it.
    for (const char *name : {"cmdNew", "cmdFileTouroku", "cmdEditIVR", "cmdEditFile", "cmdFileMessage", "cmdMonitor", "cmdSyukei", "cmdExit"}) {
        QToolButton *b = f.find<QToolButton>(name);
        const QImage on = face(b->accessibleName(), true), off = face(b->accessibleName(), false);
        // Both faces have to exist and to differ, otherwise showing the wrong one would go
        // unnoticed.
        QVERIFY2(!on.isNull() && !off.isNull() && on != off, name);
        QCOMPARE(b->icon().pixmap(b->iconSize(), QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), on);
        QCOMPARE(b->icon().pixmap(b->iconSize(), QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), off);
        b->setEnabled(false);
        // The middle pixel alone is compared, because the style may scale the face a little when
        // it draws the button.
        QCOMPARE(b->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(b->width() / 2, b->height() / 2),
                 off.pixel(off.width() / 2, off.height() / 2));
        b->setEnabled(true);
    }
}

// The style asks a picture button for its face a little smaller than the face (the frame taken
// off). The pack holds the faces at that size too: the buttons show those bytes, and look just as
// when they scale the faces themselves.
void tst_ShellScreens::buttonFacesAtTheirShownSizeFromAPack()
{
    const std::vector<artwork::PictureJob> jobs = frmMain::pictureJobs();
    const auto forget = qScopeGuard([] { artwork::forgetPackedPictures(); });
    const char *const names[] = {"cmdNew", "cmdFileTouroku", "cmdEditIVR", "cmdEditFile", "cmdFileMessage", "cmdMonitor", "cmdSyukei", "cmdExit"};
    // Nine pictures: the eight buttons as they are, and the exit button once more when disabled. A
    // new fixture each time makes the buttons take their faces afresh.
    const auto shots = [&] {
        ShellFixture f;
        f.showTop();
        std::vector<QImage> all;
        for (const char *name : names)
            all.push_back(f.find<QToolButton>(name)->grab().toImage());
        QToolButton *exit = f.find<QToolButton>("cmdExit");
        exit->setEnabled(false);
        all.push_back(exit->grab().toImage());
        return all;
    };
    // With no pack in use the buttons scale their faces themselves, which gives the pictures to
    // compare with.
    artwork::forgetPackedPictures();
    const std::vector<QImage> scaledHere = shots();

    QByteArray pack = artwork::packPictures(jobs);
    QVERIFY(artwork::usePackedPictures(pack));
    QVERIFY(shots() == scaledHere);

    // One row of the first face at its shown size marked in the pack: its button shows the mark.
    const auto shown = std::find_if(jobs.begin(), jobs.end(), [](const artwork::PictureJob &j) {
        return j.key.startsWith(QStringLiteral("shown/")) && j.key.contains(QStringLiteral("/on/"));
    });
    QVERIFY(shown != jobs.end());
    const auto whole = std::find_if(jobs.begin(), jobs.end(), [](const artwork::PictureJob &j) {
        return j.key.startsWith(QStringLiteral("face/")) && j.key.contains(QStringLiteral("/on/"));
    });
    QVERIFY(whole != jobs.end());
    const QImage face = shown->draw().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The size shown is smaller than the full face, so the two kinds of entry really differ.
    QVERIFY(face.width() < whole->draw().width());
    // A row from the middle, where the face has its drawing; a row at the edge could look the same
    // in several faces.
    const QByteArrayView row(reinterpret_cast<const char *>(face.constScanLine(face.height() / 2)), face.bytesPerLine());
    const qsizetype at = pack.indexOf(row);
    QVERIFY(at > 0);
    // The row must occur just once, or the mark might land in a different picture.
    QCOMPARE(pack.indexOf(row, at + 1), -1);
    for (qsizetype k = 0; k < row.size(); ++k)
        pack[at + k] = char(0x7F);
    const std::vector<QImage> marked = shots();
    int changed = 0;
    for (size_t i = 0; i < marked.size(); ++i)
        changed += marked[i] != scaledHere[i];
    // One of the nine differs: the marked face reaches its own button and no other.
    QCOMPARE(changed, 1);
}

// Latin letters, kana and kanji of one caption all come from the program's font, not from faces
// picked to fill in.
void tst_ShellScreens::captionsFromOneJapaneseFace()
{
    // Kept so that the font can be put back; it belongs to the whole application.
    const QFont before = QApplication::font();
    const QString family = typefaces::japaneseFamily();
    if (family.isEmpty())
        QSKIP("no Japanese UI face installed");
    typefaces::useJapaneseTypeface();
    QTextLayout layout(QStringLiteral("Ver. 1.00 登録データの作成・読み込み"), QApplication::font());
    layout.beginLayout();
    // One line is enough, but the glyphs are available only after it has been laid out.
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    // Qt starts a new run wherever it turns to another font, so a character filled in from
    // elsewhere adds a second name to the set.
    for (const QGlyphRun &run : layout.glyphRuns())
        families.insert(run.rawFont().familyName());
    // Put back before the comparison, which returns from the test when it fails.
    QApplication::setFont(before);
    QCOMPARE(families, QSet<QString>{family});
}

// The menu bar's overflow arrows are read when first drawn; once the menus do not fit they are the
// style's own, and nothing else the style draws changes.
void tst_ShellScreens::menuOverflowArrowsAsTheStyleDraws()
{
    // Just the name is kept: the application deletes its old style when a new one is set, so the
    // guard builds a fresh one from the name.
    const QString styleName = QApplication::style()->name();
    const auto restore = qScopeGuard([&] { QApplication::setStyle(QStyleFactory::create(styleName)); });
    // An instance of its own, never set on the application, which gives the arrow to compare with.
    std::unique_ptr<QStyle> plain(QStyleFactory::create(styleName));
    const QImage plainArrow = plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(16, 16)).toImage();
    QImage plainTop;
    {
        // The block removes this fixture before the style is exchanged, so the picture shows the
        // plain style.
        ShellFixture f;
        f.showTop();
        plainTop = f.frame->grab().toImage();
    }
    shell::styleicons::deferOverflowArrows();
    shell::styleicons::deferOverflowArrows(); // a second call keeps the one in place
    auto *proxy = dynamic_cast<QProxyStyle *>(QApplication::style());
    // The base must still go by the plain style's name, under a proxy that adds just the arrows.
    QVERIFY(proxy && proxy->baseStyle()->name() == styleName);
    ShellFixture f;
    f.showTop();
    // As long as the menus fit, the whole window has to match pixel by pixel.
    QCOMPARE(f.frame->grab().toImage(), plainTop);

    // Too narrow for the three menus, which makes the menu bar show its overflow button.
    f.frame->resize(120, f.frame->height());
    // The object name Qt gives to that button inside a menu bar.
    auto *more = f.frame->menuBar()->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(more);
    // The menu bar is laid out again through events after the resize, so the button may take a
    // moment to appear.
    QTRY_VERIFY(more->isVisible());
    QCOMPARE(more->icon().pixmap(QSize(16, 16)).toImage(), plainArrow);
    QVERIFY(!more->grab().isNull());
}

// Supplies main() with a QApplication and runs the slots above. The moc output is included after
// it because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(tst_ShellScreens)
#include "tst_ShellScreens.moc"
