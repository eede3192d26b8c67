// The manual LAN tally against the simulated device, from the tally menu to the books.
#include "TallyScreenRig.h"

#include "link/frmSocketState.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

namespace {
// Replies are queued with boxes.answer() before the click that raises the question, so the box
// finds its reply waiting.
constexpr int kYes = 6;
constexpr int kNo = 7;
} // namespace

// Each test builds its own TallyRig, opens the tally menu and clicks through to the manual LAN
// screen. Results are then read from three sides: the requests the simulated device received, the
// texts of the message boxes, and the files under the save and Work folders. QCOMPARE and QVERIFY
// leave the test function on the first failure, so the checks in a test build on the ones before
// them.
class tst_frmSyukeiSave_Manual : public QObject {
    Q_OBJECT
private slots:
    void tallyOfTheTickedKinds_data();
    void tallyOfTheTickedKinds();
    void unnamedDeviceFolderIsItsNumber();
    void tallyDatHoldsAlreadyIsNotToldDone();
    void folderTheDesktopCannotOpenIsNamed();
    void otherDeviceNumberIsReported();
    void extraRefusedReturnsToTheFirstStep();
    void nothingChosenOrNoAnswerSendsNothing();
    void busyDeviceIsAskedABoundedNumberOfTimes();
    void backWhileConnected();
    void debugModeShowsThePacketWindow();
};

// Runs before the test of the same name and feeds it one row at a time. The columns give the two
// box states to reach, then what must follow from them: the device requests in order, the raw file
// extensions in DAT, books that must exist, and a folder prefix that each book made must have.
void tst_frmSyukeiSave_Manual::tallyOfTheTickedKinds_data()
{
    QTest::addColumn<bool>("periodic");
    QTest::addColumn<bool>("extra");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<QStringList>("datExtensions");
    QTest::addColumn<QStringList>("books");
    QTest::addColumn<QString>("onlyFolder");
    // Request 0xA1 opens both rows; 0xA2 goes with the periodic kind and 0xA3 with the extra kind.
    // The prefix is empty here because books of several folders are expected.
    QTest::newRow("periodic and extra") << true << true << QList<int>{0xA1, 0xA2, 0xA3}
                                        << QStringList{QStringLiteral(".itd"), QStringLiteral(".ite"), QStringLiteral(".ith")}
                                        << QStringList{QStringLiteral("時集計/時集計(回線別).xlsx"), QStringLiteral("日集計/日集計(回線別).xlsx"),
                                                       QStringLiteral("臨時集計/臨時集計(回線別).xlsx")}
                                        << QString();
    // With the periodic kind left out, 0xA2 must be missing from the requests, and the prefix
    // 臨時集計/ makes a stray periodic book fail the test.
    QTest::newRow("extra only") << false << true << QList<int>{0xA1, 0xA3} << QStringList{QStringLiteral(".ite")}
                                << QStringList{QStringLiteral("臨時集計/臨時集計(回線別).xlsx")} << QStringLiteral("臨時集計/");
}

// The screen as the operator finds it, then a tally of the kinds ticked by mouse: the device is
// asked for those kinds in order, one workbook run builds their books.
void tst_frmSyukeiSave_Manual::tallyOfTheTickedKinds()
{
    QFETCH(bool, periodic);
    QFETCH(bool, extra);
    QFETCH(QList<int>, requests);
    QFETCH(QStringList, datExtensions);
    QFETCH(QStringList, books);
    QFETCH(QString, onlyFolder);
    TallyRig r;
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Manual"));
    // The whole list is compared, so the screen must have been announced as a dialog exactly once.
    QCOMPARE(r.dialogFor, QStringList{QStringLiteral("frmSyukeiSave_Manual")});
    QVERIFY(r.manualReady());
    const std::pair<const char *, const char *> labels[] = {
        {"lblIVRNoTitle", "装置番号"}, {"lblIVRNameTitle", "装置名"}, {"lblIVRStateTitle", "本体の状態"},
        {"lblMakeTotal_0", "時集計"},  {"lblMakeTotal_1", "日集計"},  {"lblMakeTotal_2", "週集計"},
        {"lblMakeTotal_3", "月集計"},  {"lblIVRNo", "001"},          {"lblIVRName", "本店"},
        {"lblTotalCount_0", "3ﾌｧｲﾙ"}, {"lblTotalCount_1", "1ﾌｧｲﾙ"}, {"lblTotalCount_2", "0ﾌｧｲﾙ"},
        {"lblIVRState", "集計できます"},
    };
    for (const auto &[name, text] : labels)
        QCOMPARE(r.find<QLabel>(name)->text(), QString::fromUtf8(text));
    QCOMPARE(r.find<QGroupBox>("fraMakeFile")->title(), QStringLiteral("装置内集計ファイル"));
    QVERIFY(r.find<QLabel>("lblMakeTotal_0")->isEnabled());
    // The label of a kind with a count of 0 is greyed, while the one with 3 files stays enabled.
    QVERIFY(!r.find<QLabel>("lblMakeTotal_2")->isEnabled());
    // A periodic block waits: the periodic box is ticked once by itself; the extra box is not.
    QVERIFY(r.find<QCheckBox>("chkConstTotal")->isChecked());
    QVERIFY(!r.find<QCheckBox>("chkExtraTotal")->isChecked());
    // These two controls belong to debug mode and stay hidden here; debugModeShowsThePacketWindow
    // checks the opposite case.
    QVERIFY(!r.find<QCheckBox>("chkDeleteOldData")->isVisible());
    QVERIFY(!r.find<QLabel>("Label1")->isVisible());
    QCOMPARE(r.find<QPushButton>("cmdBack")->toolTip(), QStringLiteral("集計画面に戻ります。"));
    r.grab("manual");

    // A click toggles, and the boxes start as periodic on and extra off. So the periodic box is
    // clicked only to clear it and the extra box only to set it; the extra-only row needs both
    // clicks.
    if (!periodic)
        QTest::mouseClick(r.find<QCheckBox>("chkConstTotal"), Qt::LeftButton);
    if (extra)
        QTest::mouseClick(r.find<QCheckBox>("chkExtraTotal"), Qt::LeftButton);
    QCOMPARE(r.find<QCheckBox>("chkConstTotal")->isChecked(), periodic);
    QCOMPARE(r.find<QCheckBox>("chkExtraTotal")->isChecked(), extra);
    r.boxes.answer(kYes);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmSyukei")));
    QCOMPARE(r.tallyRequests(), requests);
    // Comparing the full list also proves that no further box, such as an error or a notice of a
    // file already tallied, came up between the question and the completion message.
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("集計ファイルを作成します。\r\n装置内の集計データは消去されますが、\r\nよろしいですか？"),
                                     QStringLiteral("集計ファイルの作成が完了しました。")}));
    // One workbook run, for the periodic name; the extra file travelled under that name.
    QCOMPARE(r.count(PROGRESS_TALLY_START), 1);
    const QString device = r.save + QStringLiteral("/本店");
    const QStringList dat = TallyRig::files(device + QStringLiteral("/DAT"));
    QCOMPARE(dat.size(), datExtensions.size());
    // The first 18 characters, which begin with the device number and an underscore, are taken as
    // the common stem. Each raw file must be that stem plus its extension, so files of one tally
    // that were named differently fail the comparison below.
    const QString base = dat.first().left(18);
    QVERIFY(base.startsWith(QStringLiteral("001_")));
    QStringList expectedDat;
    for (const QString &e : datExtensions)
        expectedDat << base + e;
    QCOMPARE(dat, expectedDat);
    // Raw files must have left Work by the end of the tally; a name containing .it that remained
    // would be a leftover.
    QVERIFY(TallyRig::files(r.app->file(QStringLiteral("Work"))).filter(QStringLiteral(".it")).isEmpty());
    QCOMPARE(r.opened, QStringList{device});
    const QStringList made = TallyRig::books(device);
    for (const QString &b : books)
        QVERIFY2(made.contains(b), qPrintable(made.join(u',')));
    for (const QString &b : made) {
        // An empty prefix matches any path, so this check restricts only the extra-only row.
        QVERIFY2(b.startsWith(onlyFolder), qPrintable(b));
        QVERIFY2(TallyRig::openpyxlSheets(device + u'/' + b) > 0, qPrintable(b));
    }
    // The device handed over the tallies it was asked for.
    if (periodic)
        QVERIFY(r.sim.tallies.records.isEmpty());
}

// The rig is built with an empty device name, so the save folder falls back to the device number:
// 001 in place of 本店. No box is touched, which leaves the default periodic tally and its two
// requests.
void tst_frmSyukeiSave_Manual::unnamedDeviceFolderIsItsNumber()
{
    TallyRig r{QString()};
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    QVERIFY(r.manualReady());
    r.boxes.answer(kYes);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmSyukei")));
    QCOMPARE(r.tallyRequests(), (QList<int>{0xA1, 0xA2}));
    QCOMPARE(r.opened, QStringList{r.save + QStringLiteral("/001")});
    QVERIFY(!TallyRig::books(r.save + QStringLiteral("/001")).isEmpty());
}

// The same tallies handed over again at a time the PC's clock gave before: DAT holds each raw
// file's tally under its name already, so nothing is made. The run's box says so, and no
// completion box follows; the device's book folder opens as after any tally.
void tst_frmSyukeiSave_Manual::tallyDatHoldsAlreadyIsNotToldDone()
{
    // A fixed clock makes both rounds produce the same raw file names, which is what brings about
    // the clash with DAT.
    platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); });
    // The guard puts the real clock back even when a failed check leaves the function early, so
    // later tests do not run at the frozen time.
    const auto realClock = qScopeGuard([] { platform::setClock(nullptr); });
    TallyRig r;
    const QString device = r.save + QStringLiteral("/本店");
    for (int tally = 1; tally <= 2; ++tally) {
        // The device gives up its periodic records when they are tallied, so the same samples are
        // loaded again for each round.
        r.sim.tallies = devicesim::sampleTallies(QDate(2026, 12, 13));
        r.openMenu();
        QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
        QVERIFY(r.manualReady());
        // Drops the texts of the first round, so that after the loop only the boxes of the second
        // round are left to check.
        r.boxes.clear();
        r.boxes.answer(kYes);
        QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
        QVERIFY(r.at(QStringLiteral("frmSyukei")));
    }
    const QStringList dat = TallyRig::files(device + QStringLiteral("/DAT"));
    // Two periodic files after two rounds: the second round added none.
    QCOMPARE(dat.size(), 2);
    QStringList notices;
    for (const QString &name : dat)
        notices << QStringLiteral("集計元のファイル(") + name + QStringLiteral(")は集計済みのため、集計ファイルに追加せずに削除しました。\r\n")
                       + QStringLiteral("同じ内容のファイル：") + device + QStringLiteral("/DAT/") + name;
    const QStringList texts = r.texts();
    // Two texts are the question and the notice; a completion message would make three.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QStringLiteral("集計ファイルを作成します。\r\n装置内の集計データは消去されますが、\r\nよろしいですか？"));
    // Each notice has a single line break inside and a blank line separates one from the next, so
    // this split gives one part per raw file. The parts are then looked up with contains(), which
    // leaves their order open.
    const QStringList told = texts[1].split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(told.size(), 2);
    for (const QString &n : std::as_const(notices))
        QVERIFY2(told.contains(n), qPrintable(texts[1]));
    // The folder is listed twice, once per round, although the second round made no books.
    QCOMPARE(r.opened, (QStringList{device, device}));
}

// A desktop without a file manager opens nothing: the operator is told where the books are.
void tst_frmSyukeiSave_Manual::folderTheDesktopCannotOpenIsNamed()
{
    TallyRig r;
    // The handler still records the path before it reports failure, so the test can check both
    // that the right folder was tried and that the fallback message followed.
    setShellOpenHandler([&r](const QUrl &url) {
        r.opened << url.toLocalFile();
        return false;
    });
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    QVERIFY(r.manualReady());
    r.boxes.answer(kYes);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmSyukei")));
    const QString device = r.save + QStringLiteral("/本店");
    QCOMPARE(r.opened, QStringList{device});
    // Failing to open the folder must not affect the books themselves, and the completion message
    // still comes before the one naming the folder.
    QVERIFY(!TallyRig::books(device).isEmpty());
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("集計ファイルを作成します。\r\n装置内の集計データは消去されますが、\r\nよろしいですか？"),
                                     QStringLiteral("集計ファイルの作成が完了しました。"),
                                     QStringLiteral("集計ファイルの保存先フォルダを開くことができませんでした。\r\n"
                                                    "集計ファイルは次のフォルダに保存されています。\r\n\r\n")
                                         + device}));
    QCOMPARE(r.boxes.asked().last().style, 64);
}

void tst_frmSyukeiSave_Manual::otherDeviceNumberIsReported()
{
    TallyRig r;
    // Changed before the screen connects, so the device reports 002 while the registered entry
    // says 001.
    r.sim.info.ivrNo = "002";
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    // What the screen shows while the mismatch box is open.
    QString shown;
    // The handler in place is kept and called from the new one, so boxes are still recorded and
    // answered as in the other tests.
    const platform::msgbox::Handler responder = platform::msgbox::handler();
    // The label has to be read from inside the handler, because the screen has already gone back
    // to the menu by the time the wait below ends.
    platform::msgbox::setHandler([&](const platform::msgbox::Request &q) {
        if (auto *l = r.find<QLabel>("lblIVRNo"))
            shown = l->text();
        return responder(q);
    });
    // Nothing is clicked after the mismatch; the screen returns to the menu by itself.
    QVERIFY(r.at(QStringLiteral("frmSyukei")));
    // The temporary handler refers to locals of this function, so it is taken out again as soon as
    // the box has been seen.
    platform::msgbox::setHandler(responder);
    QCOMPARE(shown, QStringLiteral("装置番号が違います"));
    QCOMPARE(r.texts(), QStringList{QStringLiteral("装置番号が一致しません。\r\n登録されている装置番号と接続先の装置番号を合わせて下さい。\r\n\r\n"
                                                   "登録されている装置番号：001\r\n接続先の装置番号：002")});
    // The mismatch must be found before any tally is asked for, since a tally erases the data in
    // the device.
    QVERIFY(r.tallyRequests().isEmpty());
}

void tst_frmSyukeiSave_Manual::extraRefusedReturnsToTheFirstStep()
{
    TallyRig r;
    r.sim.tallies.extra.clear(); // the device answers "no tallies" to the extra request
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    QVERIFY(r.manualReady());
    // Periodic is already ticked, so this asks for both kinds and the refusal comes only at the
    // third request, after the periodic files have arrived.
    QTest::mouseClick(r.find<QCheckBox>("chkExtraTotal"), Qt::LeftButton);
    r.boxes.answer(kYes);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    QVERIFY(r.pump([&] { return r.texts().contains(QStringLiteral("装置内に集計データはありません。")); }));
    QVERIFY(r.manualReady());
    // After the refusal the screen stays open and idle, ready for another start, and the count
    // below shows that no workbook run began with the partial result.
    QCOMPARE(r.manual()->step(), int(tally::MTSTEP_IDLE));
    QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Manual"));
    QCOMPARE(r.tallyRequests(), (QList<int>{0xA1, 0xA2, 0xA3}));
    QCOMPARE(r.count(PROGRESS_TALLY_START), 0);
    QVERIFY(r.opened.isEmpty());
    // The periodic files wait in Work for the menu's leftover scan.
    QCOMPARE(TallyRig::files(r.app->file(QStringLiteral("Work"))).filter(QStringLiteral(".it")).size(), 2);
}

void tst_frmSyukeiSave_Manual::nothingChosenOrNoAnswerSendsNothing()
{
    TallyRig r;
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    QVERIFY(r.manualReady());
    // Clears the only box that is ticked at the start, leaving no kind chosen.
    QTest::mouseClick(r.find<QCheckBox>("chkConstTotal"), Qt::LeftButton);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    QCOMPARE(r.texts(), QStringList{QStringLiteral("集計の種類を選択して下さい。")});
    QVERIFY(r.manualReady());
    // Ticks the kind again, so that this time the start gets as far as the confirmation, which is
    // answered with No.
    QTest::mouseClick(r.find<QCheckBox>("chkConstTotal"), Qt::LeftButton);
    r.boxes.answer(kNo);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    QVERIFY(r.manualReady());
    QCOMPARE(r.manual()->step(), int(tally::MTSTEP_IDLE));
    // Covers both attempts: neither the empty choice nor the refused confirmation may reach the
    // device.
    QVERIFY(r.tallyRequests().isEmpty());
}

void tst_frmSyukeiSave_Manual::busyDeviceIsAskedABoundedNumberOfTimes()
{
    TallyRig r;
    // The refusal is tied to 0xA2, so it meets the second request of the periodic tally and makes
    // the screen repeat that one.
    r.sim.addRule(devicesim::Rule{0xA2, 0, devicesim::Fault::Refuse, 0xF2, 3, -1, 0});
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    QVERIFY(r.manualReady());
    r.boxes.answer(kYes);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    QVERIFY(r.pump([&] { return r.texts().contains(QStringLiteral("装置が操作中です。")); }, 2000));
    // The first request and 50 repeats, then the box once and an idle screen.
    QCOMPARE(r.sim.receivedCount(0xA2), 51);
    QVERIFY(r.manualReady());
    QCOMPARE(r.texts().count(QStringLiteral("装置が操作中です。")), 1);
    // Counted again once the screen is idle, to show that the repeats ended with the box.
    QCOMPARE(r.sim.receivedCount(0xA2), 51);
    QCOMPARE(r.count(PROGRESS_TALLY_START), 0);
}

void tst_frmSyukeiSave_Manual::backWhileConnected()
{
    TallyRig r;
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    QVERIFY(r.manualReady());
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    // The click does not leave at once: the connection is closed first, and the screen stays up
    // meanwhile.
    QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Manual"));
    // The timer slot is called directly so that the state label is refreshed now, without waiting
    // for the timer to fire.
    r.manual()->tmrSockInfo_Timer();
    QCOMPARE(r.find<QLabel>("lblIVRState")->text(), QStringLiteral("切断します"));
    // The button is disabled during the disconnect, so a second click cannot start it again.
    QVERIFY(!r.find<QPushButton>("cmdBack")->isEnabled());
    QVERIFY(r.at(QStringLiteral("frmSyukei")));
    QVERIFY(r.texts().isEmpty());
}

void tst_frmSyukeiSave_Manual::debugModeShowsThePacketWindow()
{
    TallyRig r;
    // Set before the menu and the manual screen open, so both come up in debug mode.
    gfDebugMode = true;
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdManualSyukei_LAN"), Qt::LeftButton);
    QVERIFY(r.manualReady());
    // A QPointer turns null when its window is deleted, which lets the last check accept either
    // outcome.
    QPointer<lanlink::frmSocketState> packets;
    // The packet window is a top-level window of its own, so it is searched for among the
    // application's windows by type.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<lanlink::frmSocketState *>(w))
            packets = p;
    QVERIFY(packets && packets->isVisible());
    // The window must watch the very socket the tally screen uses, not one of its own.
    QCOMPARE(packets->LAN(), r.manual()->sckLAN());
    QVERIFY(r.find<QLabel>("Label1")->isVisible());
    QCOMPARE(r.find<QLabel>("Label1")->text(), QStringLiteral("Mode : DEFAULT"));
    QVERIFY(r.find<QCheckBox>("chkDeleteOldData")->isVisible());
    QVERIFY(r.find<QCheckBox>("chkDeleteOldData")->isChecked());
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    QVERIFY(r.at(QStringLiteral("frmSyukei")));
    // After going back the window may be deleted or merely hidden, but a hidden one must have let
    // go of the socket.
    QVERIFY(!packets || (!packets->isVisible() && !packets->LAN()));
    // The flag is global to the process, so it is put back at the end.
    gfDebugMode = false;
}

// Supplies main(), which creates the application object and runs the private slots as tests, using
// a slot with the _data suffix as the row source of its namesake.
QTEST_MAIN(tst_frmSyukeiSave_Manual)
#include "tst_frmSyukeiSave_Manual.moc"
