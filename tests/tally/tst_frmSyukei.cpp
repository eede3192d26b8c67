// The tally menu (save folder, leftover scan, refusals while the collector runs) and the
// automatic collection settings (timetable keys, device choice, setting and unsetting the collector).
#include "BookResave.h"
#include "TallyScreenRig.h"

#include "common/SpreadGrid.h"
#include "common/frmProgress.h"
#include "common/mdlAuto.h"
#include "tally/TotalClass.h"
#include "tally/frmSyukeiSave_Auto.h"
#include "support/PasteLimit.h"
#include "support/SmallDrive.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QProcess>
#include <QTemporaryDir>

namespace {
constexpr int kMake = 6;
constexpr int kDelete = 7;
constexpr int kCancel = 2;
constexpr int kYes = 6;
const QString kQuestion = QStringLiteral("未作成の集計ファイルがあります。\r\n作成しますか？");
const QString kDone = QStringLiteral("集計ファイルの作成が完了しました。");

// A raw tally file as a download leaves it in Work: the header, then hourly records of 2026-12-13.
void writeRaw(const QString &path, int hours, bool unfinished = false, int firstHour = 9)
{
    QByteArray bytes = devicesim::sampleTallyInfo();
    if (unfinished)
        bytes[18] = char(0xFF);
    for (int h = 0; h < hours; ++h) {
        const QDateTime from(QDate(2026, 12, 13), QTime(firstHour + h, 0));
        bytes += devicesim::sampleTallyRecord(5, from, from.addSecs(3600), h + 1);
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString iniValue(const char *section, const char *key) { return gfnsReadIni(kSettingFile, QLatin1String(section), QLatin1String(key), QStringLiteral("<none>")); }

// The collector's stand-in copied into the program folder under the collector's name.
bool installCollector(const QString &appDir)
{
    const QString exe = appDir + u'/' + kAutoExeName;
    QFile::remove(exe);
    return QFile::copy(QStringLiteral(RUD_AUTOHELPER), exe) && QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Waits for the collector's locks to come or go (a started process needs a moment).
bool collectorRunning(bool wanted)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < testsupport::waitBoundMs(60000)) {
        if (gfnfIsAutoRunning(nullptr) == wanted)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// Clicks the check box of a grid cell as the operator does: on the box the style draws there.
void clickCheck(common_ui::SpreadGrid *g, int row, int col)
{
    const QModelIndex i = g->model()->index(row - 1, col);
    g->scrollTo(i);
    QStyleOptionViewItem opt;
    opt.initFrom(g->viewport());
    opt.rect = g->visualRect(i);
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    opt.index = i;
    const QPoint at = g->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, g->viewport()).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
}
} // namespace

class tst_frmSyukei : public QObject {
    Q_OBJECT
private slots:
    void menuControlsAndSavePath();
    void leftoversMadeWithOneQuestion();
    void leftoversDeleted();
    void leftoversCancelLeavesThemAndShowsTheTop();
    void leftoverWhoseTallyIsInDatIsNotToldDone();
    void leftoverOfAMoveKilledInDatIsNotToldDone();
    void whatTheCollectorLeftUndecidedIsAskedHere();
    void deleteKeepsTheCollectorsFilesAndSaysWhy();
    void missingFolderAndRefusedPaths();
    void collectorRunningRefusesCardManualAndFolder();
    void leftoverBuildWaitsForTheBooksTheCollectorWrites();
    void progressWindowSaysTheBuildWaitsForAnotherProgram();
    void collectionSettingsDefaultsAndGrid();
    void typedTimesAndTheHundredDeviceLimit();
    void overlongTimePasteIsRefusedAndTold();
    void closedWhileTypingATime_data();
    void closedWhileTypingATime();
    void devicesTickedByMouseAndSpace();
    void setStartsTheCollectorAndUnsetEndsIt();
    void collectorThatCannotStartIsToldAndNotSet_data();
    void collectorThatCannotStartIsToldAndNotSet();
};

void tst_frmSyukei::menuControlsAndSavePath()
{
    TallyRig r;
    r.openMenu();
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdChangeSavePath", "保存先の変更"}, {"cmdSyukei_Card", "カード集計"}, {"cmdManualSyukei_LAN", "手動集計"},
        {"cmdAutoSyukei_LAN", "自動集計"},     {"cmdBack", "戻る"},
    };
    for (const auto &[name, text] : buttons) {
        QVERIFY2(r.find<QPushButton>(name), name);
        QCOMPARE(r.find<QPushButton>(name)->text(), QString::fromUtf8(text));
    }
    QCOMPARE(r.find<QPushButton>("cmdChangeSavePath")->toolTip(), QStringLiteral("フォルダを選択します。"));
    QCOMPARE(r.find<QLabel>("lblSavePath")->text(), QStringLiteral("集計ファイルの保存先"));
    QCOMPARE(r.find<QGroupBox>("fraFromCard")->title(), QStringLiteral("カードから集計"));
    QCOMPARE(r.find<QGroupBox>("fraFromLAN")->title(), QStringLiteral("装置から集計(LAN)"));
    QVERIFY(!r.find<QPushButton>("cmdHelp")->isVisible());
    // No SavePath yet: the program folder's default, written back when the menu closes.
    QCOMPARE(r.find<QLineEdit>("txtSavePath")->text(), r.save);
    QVERIFY(r.find<QLineEdit>("txtSavePath")->isReadOnly());
    QCOMPARE(iniValue("Syukei", "SavePath"), QStringLiteral("<none>"));
    r.grab("menu");
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmMain"));
    TallyRig::settle();
    QCOMPARE(iniValue("Syukei", "SavePath"), r.save);
    // A new folder through the picker: kept at once.
    const QString other = r.app->file(QStringLiteral("books"));
    QDir().mkpath(other);
    r.openMenu();
    r.pickers.answer(other);
    QTest::mouseClick(r.find<QPushButton>("cmdChangeSavePath"), Qt::LeftButton);
    QCOMPARE(r.find<QLineEdit>("txtSavePath")->text(), other);
    QCOMPARE(iniValue("Syukei", "SavePath"), other);
    QCOMPARE(r.pickers.asked().last().title, QStringLiteral("集計ファイルの保存先を選択して下さい。"));
    QCOMPARE(r.pickers.asked().last().startFolder, r.save);
}

void tst_frmSyukei::leftoversMadeWithOneQuestion()
{
    TallyRig r;
    const QString work = r.app->file(QStringLiteral("Work/"));
    writeRaw(work + QStringLiteral("001_20261213120000.ith"), 2);
    writeRaw(work + QStringLiteral("001_20261213120000.itd"), 0);
    writeRaw(work + QStringLiteral("001_20261213130000.itH"), 1);
    writeRaw(work + QStringLiteral("001_20261213140000.ith"), 0, true);
    writeRaw(work + QStringLiteral("001_20261213150000.ITH"), 1);
    r.boxes.answer(kMake);
    r.openMenu();
    QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
    QCOMPARE(r.texts(), (QStringList{kQuestion, kDone, kDone}));
    QCOMPARE(r.count(PROGRESS_TALLY_START), 2);
    QCOMPARE(TallyRig::files(work), QStringList{QStringLiteral("001_20261213150000.ITH")});
    const QString device = r.save + QStringLiteral("/本店");
    QCOMPARE(TallyRig::files(device + QStringLiteral("/DAT")),
             (QStringList{QStringLiteral("001_20261213120000.itd"), QStringLiteral("001_20261213120000.ith"), QStringLiteral("001_20261213130000.itH")}));
    QVERIFY(TallyRig::books(device).contains(QStringLiteral("時集計/時集計(回線別).xlsx")));
    // Leftover builds open no folder; the menu's controls are usable again.
    QVERIFY(r.opened.isEmpty());
    QVERIFY(r.find<QPushButton>("cmdBack")->isEnabled());
    // The collection's file without records left Work with the others: it does not bring the
    // question (and an empty build) again at every opening.
    r.openMenu();
    QCOMPARE(r.texts(), (QStringList{kQuestion, kDone, kDone}));
}

void tst_frmSyukei::leftoversDeleted()
{
    TallyRig r;
    const QString work = r.app->file(QStringLiteral("Work/"));
    writeRaw(work + QStringLiteral("001_20261213120000.ith"), 1);
    writeRaw(work + QStringLiteral("002_20261213130000.ite"), 1);
    writeRaw(work + QStringLiteral("003_20261213140000.itw"), 0, true);
    QFile shortFile(work + QStringLiteral("004_20261213140000.itm"));
    QVERIFY(shortFile.open(QIODevice::WriteOnly));
    shortFile.write("RUD-9286");
    shortFile.close();
    r.boxes.answer(kDelete);
    r.openMenu();
    QCOMPARE(r.texts(), QStringList{kQuestion});
    QCOMPARE(TallyRig::files(work), QStringList{QStringLiteral("004_20261213140000.itm")});
    QCOMPARE(r.count(PROGRESS_TALLY_START), 0);
}

void tst_frmSyukei::leftoversCancelLeavesThemAndShowsTheTop()
{
    TallyRig r;
    QDir(r.app->file(QStringLiteral("Work"))).removeRecursively();
    r.openMenu();
    QVERIFY(QFileInfo(r.app->file(QStringLiteral("Work"))).isDir());
    QVERIFY(r.texts().isEmpty());

    const QString work = r.app->file(QStringLiteral("Work/"));
    writeRaw(work + QStringLiteral("001_20261213120000.ith"), 1);
    writeRaw(work + QStringLiteral("002_20261213120000.ith"), 1);
    writeRaw(work + QStringLiteral("003_20261213120000.ith"), 0, true);
    r.boxes.answer(kCancel);
    r.openMenu();
    QCOMPARE(r.current(), QStringLiteral("frmMain"));
    QCOMPARE(r.texts(), QStringList{kQuestion});
    QVERIFY(TallyRig::files(work).contains(QStringLiteral("001_20261213120000.ith")));
    QVERIFY(TallyRig::files(work).contains(QStringLiteral("002_20261213120000.ith")));
}

// A leftover put back into Work after it was made (copied back from DAT, its made flags cleared or
// as DAT has them, also beside a raw file of its collection without records) is not made again:
// the run's box says so, and no completion box follows, since nothing was made. Put back beside a
// raw file of its collection that is made, the completion box follows.
void tst_frmSyukei::leftoverWhoseTallyIsInDatIsNotToldDone()
{
    TallyRig r;
    const QString name = QStringLiteral("001_20261213120000.ith");
    const QString work = r.app->file(QStringLiteral("Work/"));
    writeRaw(work + name, 2);
    r.boxes.answer(kMake);
    r.openMenu();
    QCOMPARE(r.texts(), (QStringList{kQuestion, kDone}));
    const QString device = r.save + QStringLiteral("/本店");
    const QString inDat = device + QStringLiteral("/DAT/") + name;
    QFile made(inDat);
    QVERIFY(made.open(QIODevice::ReadOnly));
    const QByteArray asInDat = made.readAll();
    QByteArray cleared = asInDat;
    cleared.replace(18, 6, QByteArray(6, '\0'));
    const auto putBack = [&](const QByteArray &back) {
        QFile put(work + name);
        QVERIFY(put.open(QIODevice::WriteOnly) && put.write(back) == back.size());
    };
    const QString notice = QStringLiteral("集計元のファイル(") + name + QStringLiteral(")は集計済みのため、集計ファイルに追加せずに削除しました。\r\n")
                           + QStringLiteral("同じ内容のファイル：") + inDat;
    const struct {
        const char *what;
        const QByteArray &back;
        bool besideEmpty;  // a weekly raw file of the collection without records beside it
    } cases[] = {
        {"made flags cleared", cleared, false},
        {"made flags as DAT has them", asInDat, false},
        {"made flags as DAT has them, beside a raw file without records", asInDat, true},
    };
    for (const auto &c : cases) {
        putBack(c.back);
        if (c.besideEmpty)
            writeRaw(work + QStringLiteral("001_20261213120000.itw"), 0);
        r.boxes.clear();
        r.boxes.answer(kMake);
        r.openMenu();
        QVERIFY2(r.texts() == (QStringList{kQuestion, notice}), c.what);
        QVERIFY2(TallyRig::files(work).isEmpty(), c.what);
        QVERIFY(r.find<QPushButton>("cmdBack")->isEnabled());
    }

    putBack(cleared);
    writeRaw(work + QStringLiteral("001_20261213120000.itd"), 1);
    r.boxes.clear();
    r.boxes.answer(kMake);
    r.openMenu();
    QCOMPARE(r.texts(), (QStringList{kQuestion, notice, kDone}));
    QVERIFY(QFile::exists(device + QStringLiteral("/DAT/001_20261213120000.itd")));
}

// The build of a raw file killed once the copy of its move to DAT had its name (the books on
// another drive than the program folder): the next build made nothing, and says so in the box of a
// raw file DAT holds already, with no completion box.
void tst_frmSyukei::leftoverOfAMoveKilledInDatIsNotToldDone()
{
    TallyRig r;
    SmallDrive drive(r.save, "16m");
    if (!drive.why().empty())
        QSKIP(drive.why().c_str());
    const QString name = QStringLiteral("001_20261213120000");
    const QString raw = r.app->file(QStringLiteral("Work/") + name + QStringLiteral(".ith"));
    writeRaw(raw, 2);
    QProcess writer;
    writer.start(QStringLiteral(TALLYWRITER), {r.app->path(), r.save, name, QStringLiteral("name=本店"), QStringLiteral("kill=named")});
    QVERIFY(writer.waitForFinished(120000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    const QString inDat = r.save + QStringLiteral("/本店/DAT/") + name + QStringLiteral(".ith");
    QVERIFY(QFile::exists(raw) && QFile::exists(inDat));
    r.boxes.answer(kMake);
    r.openMenu();
    QCOMPARE(r.texts(), (QStringList{kQuestion, QStringLiteral("集計元のファイル(") + name
                                                    + QStringLiteral(".ith)は集計済みのため、集計ファイルに追加せずに削除しました。\r\n同じ内容のファイル：")
                                                    + inDat}));
    QVERIFY(!QFile::exists(raw));
    QVERIFY(r.find<QPushButton>("cmdBack")->isEnabled());
}

// A raw file the collector left in Work/Auto because its line book could not tell whether it holds
// it (a save begun, the book saved since by a spreadsheet program, the record lost): the menu's scan
// offers it with the others, and its build asks, naming the raw file, the book and the periods to
// look for. Answered "already there", the raw file is made without adding its rows again.
void tst_frmSyukei::whatTheCollectorLeftUndecidedIsAskedHere()
{
    TallyRig r;
    writeRaw(r.app->file(QStringLiteral("Work/001_20261213120000.ith")), 2);
    r.boxes.answer(kMake);
    r.openMenu();
    QCOMPARE(r.texts(), (QStringList{kQuestion, kDone}));
    const QString device = r.save + QStringLiteral("/本店");
    const QString lineBook = device + QStringLiteral("/時集計/時集計(回線別).xlsx");
    QCOMPARE(testsupport::saveWithAnotherProgram(lineBook), QString());
    QVERIFY(QFile::remove(device + QStringLiteral("/.books.runs")));
    const QString left = r.app->file(QStringLiteral("Work/Auto/001_20261213140000.ith"));
    writeRaw(left, 1, false, 14);
    {
        QFile f(left);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(18) && f.write("\x02", 1) == 1);
    }
    r.boxes.clear();
    r.boxes.answer(kMake);
    r.boxes.answer(7);  // いいえ: the book holds it
    r.openMenu();
    const QStringList texts = r.texts();
    QCOMPARE(texts.size(), 3);
    QCOMPARE(texts[0], kQuestion);
    QVERIFY2(texts[1].contains(QStringLiteral("001_20261213140000.ith")) && texts[1].contains(lineBook)
                 && texts[1].contains(QStringLiteral("14時00分～15時00分")),
             qPrintable(texts[1]));
    QCOMPARE(texts[2], kDone);
    QVERIFY(!QFile::exists(left));
    QFile made(device + QStringLiteral("/DAT/001_20261213140000.ith"));
    QVERIFY(made.open(QIODevice::ReadOnly));
    QCOMPARE(made.read(19).mid(18), QByteArray("\x01"));
}

// 削除 deletes the menu's own leftovers but not what the collector left undecided (a book may hold
// it): the operator is told that those are kept and why, at this visit and the next.
void tst_frmSyukei::deleteKeepsTheCollectorsFilesAndSaysWhy()
{
    TallyRig r;
    const QString own = r.app->file(QStringLiteral("Work/001_20261213120000.ith"));
    writeRaw(own, 1);
    // Its last book's save begun (the tree-destination book's flag), the others made.
    const QString left = r.app->file(QStringLiteral("Work/Auto/001_20261213140000.ith"));
    writeRaw(left, 1, false, 14);
    {
        QFile f(left);
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(18) && f.write("\x01\x01\x01\x01\x01\x02", 6) == 6);
    }
    const QString kept = QStringLiteral("自動集計ソフトが残した次の集計元のファイルは削除しませんでした。\r\n"
                                        "集計ファイルにそのデータが含まれているか確認できないため、作成して確認するまで残します。\r\n"
                                        "001_20261213140000.ith");
    for (int visit = 1; visit <= 2; ++visit) {
        r.boxes.clear();
        r.boxes.answer(kDelete);
        r.openMenu();
        QCOMPARE(r.texts(), (QStringList{kQuestion, kept}));
        QVERIFY(!QFile::exists(own));
        QVERIFY(QFile::exists(left));
        QCOMPARE(r.count(PROGRESS_TALLY_START), 0);
    }
}

void tst_frmSyukei::missingFolderAndRefusedPaths()
{
    TallyRig r;
    const QString gone = r.app->file(QStringLiteral("gone"));
    gfnfWriteIni(kSettingFile, QStringLiteral("Syukei"), QStringLiteral("SavePath"), gone);
    r.openMenu();
    QCOMPARE(r.find<QLineEdit>("txtSavePath")->text(), gone);
    const QString missing = QStringLiteral("集計ファイルの保存先フォルダが存在しません。正しいフォルダを指定して下さい。");
    // Every button that needs the folder says so and offers the picker; nothing opens.
    for (const char *button : {"cmdSyukei_Card", "cmdManualSyukei_LAN", "cmdAutoSyukei_LAN", "cmdChangeSavePath"}) {
        r.boxes.clear();
        QTest::mouseClick(r.find<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
        QCOMPARE(r.texts(), QStringList{missing});
    }
    QCOMPARE(r.pickers.asked().size(), 4);
    QVERIFY(r.dialogFor.isEmpty());
    // Forbidden characters, then a path one too long, then one of exactly 180 characters.
    r.boxes.clear();
    const QString base = r.app->path() + u'/';
    const QString exact = base + QString(180 - base.size(), u'a');
    QDir().mkpath(exact);
    r.pickers.answer(base + QStringLiteral("tally[1]"));
    r.pickers.answer(exact + u'b');
    r.pickers.answer(exact);
    QTest::mouseClick(r.find<QPushButton>("cmdChangeSavePath"), Qt::LeftButton);
    QCOMPARE(r.texts(), (QStringList{missing,
                                     QStringLiteral("集計ファイルの保存先に、以下の半角文字を含むパスは指定できません。\r\n"
                                                    "<>(不等号), ?(疑問符), [](角カッコ), :(コロン), |(縦棒), *(アスタリスク)"),
                                     QStringLiteral("指定されたパスが長すぎます。180文字以内にしてください。")}));
    QCOMPARE(r.find<QLineEdit>("txtSavePath")->text(), exact);
    QCOMPARE(iniValue("Syukei", "SavePath"), exact);
}

void tst_frmSyukei::collectorRunningRefusesCardManualAndFolder()
{
    TallyRig r;
    platform::setAppPath(QFileInfo(r.app->path()).canonicalFilePath());
    QVERIFY(installCollector(r.app->path()));
    for (const bool otherUser : {false, true}) {
        QProcess collector;
        collector.start(r.app->file(kAutoExeName), otherUser ? QStringList{QStringLiteral("other-user")} : QStringList{});
        QVERIFY(collector.waitForReadyRead(20000));
        r.openMenu();
        r.boxes.clear();
        for (const char *button : {"cmdChangeSavePath", "cmdSyukei_Card", "cmdManualSyukei_LAN"})
            QTest::mouseClick(r.find<QPushButton>(button), Qt::LeftButton);
        QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
        if (otherUser)
            QCOMPARE(r.texts(), (QStringList{QStringLiteral("他のユーザーで自動集計中のため、保存先の変更はできません。"),
                                             QStringLiteral("他のユーザーで自動集計中のため、カード集計や手動集計はできません。"),
                                             QStringLiteral("他のユーザーで自動集計中のため、カード集計や手動集計はできません。")}));
        else
            QCOMPARE(r.texts(), (QStringList{QStringLiteral("自動集計セット中は、保存先の変更はできません。"),
                                             QStringLiteral("自動集計セット中は、カード集計や手動集計はできません。"),
                                             QStringLiteral("自動集計セット中は、カード集計や手動集計はできません。")}));
        QVERIFY(r.pickers.asked().isEmpty());
        QVERIFY(r.dialogFor.isEmpty());
        // The collection settings open whatever the collector does.
        QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
        QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Auto"));
        collector.terminate();
        QVERIFY(collector.waitForFinished(10000));
    }
}

// With the collector set, the leftover build still runs (only the card and manual tallies are
// refused), and it takes its turn at the books: while the collector's build of the same device has
// them, the build waits with the wait cursor and the progress window, then adds its hours. Both
// runs' hours are in the book.
void tst_frmSyukei::leftoverBuildWaitsForTheBooksTheCollectorWrites()
{
    TallyRig r;
    QVERIFY(installCollector(r.app->path()));
    QProcess locks;  // the collector set
    locks.start(r.app->file(kAutoExeName));
    QVERIFY(locks.waitForReadyRead(20000));
    // The collector's build of device 001, held with the books open.
    const QString collected = QStringLiteral("001_20261213110000");
    writeRaw(r.app->file(QStringLiteral("Work/Auto/") + collected + QStringLiteral(".ith")), 2);
    QProcess collector;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();  // a third of the time (tst_tally_bookwriters)
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
    collector.setProcessEnvironment(env);
    collector.start(QStringLiteral(TALLYWRITER), {r.app->path(), r.save, collected, QStringLiteral("auto"), QStringLiteral("name=本店"),
                                                   QStringLiteral("pause=opened")});
    QVERIFY(collector.waitForStarted(20000));
    const auto said = [&collector] { return QString::fromUtf8(collector.readAllStandardOutput()); };
    QString collectorSaid;
    QVERIFY(testsupport::pumpUntil([&] { return (collectorSaid += said()).contains(QStringLiteral("paused")); },
                                   [&] { collector.waitForReadyRead(100); }, 100000, 120000));

    writeRaw(r.app->file(QStringLiteral("Work/001_20261213130000.ith")), 2, false, 11);
    bool released = false, feedback = false;
    const auto release = [&] {
        collector.write("\n");
        QVERIFY(collector.waitForBytesWritten(20000));
        released = true;
    };
    tally::TotalClass::setStepHook([&](tally::TotalClass::RunStep step, int, int) {
        if (step != tally::TotalClass::RunStep::BooksBusy || released)
            return;
        const QCursor *cursor = QApplication::overrideCursor();
        feedback = cursor && cursor->shape() == Qt::WaitCursor && r.progressOpen && r.count(PROGRESS_TALLY_START) == 1
                   && !r.find<QPushButton>("cmdBack")->isEnabled();
        r.grab("leftover-waits");
        release();
    });
    r.boxes.answer(kMake);
    r.openMenu();
    tally::TotalClass::setStepHook({});
    if (!released)
        release();
    QVERIFY(collector.state() == QProcess::NotRunning || collector.waitForFinished(120000));
    QVERIFY2((collectorSaid += said()).endsWith(QStringLiteral("result 1\n")), qPrintable(collectorSaid));
    QVERIFY(feedback);
    QCOMPARE(r.texts(), (QStringList{kQuestion, kDone}));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(r.find<QPushButton>("cmdBack")->isEnabled());
    // The hours of both runs, one row each, in the line book.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALLY_TEST_DIR "/readbook.py"), r.save + QStringLiteral("/本店/時集計/時集計(回線別).xlsx"),
                                                   QStringLiteral("1")});
    QVERIFY(py.waitForFinished(120000));
    const QJsonObject cells = QJsonDocument::fromJson(py.readAllStandardOutput()).object()[QStringLiteral("sheets")].toArray()[0].toObject()
                                  [QStringLiteral("cells")].toObject();
    QStringList hours;
    for (int row = 6; row <= 10; ++row)
        hours << cells[QStringLiteral("B%1").arg(row)].toString() + cells[QStringLiteral("A%1").arg(row)].toString().left(1);
    QCOMPARE(hours, (QStringList{QStringLiteral("09時00分～10時00分2"), QStringLiteral("10時00分～11時00分2"), QStringLiteral("11時00分～12時00分2"),
                                  QStringLiteral("12時00分～13時00分2"), QStringLiteral("計")}));
    locks.terminate();
    QVERIFY(locks.waitForFinished(10000));
}

// While another program (a run in a process of its own) has the device's books, the leftover
// build's progress window says so, for as long as the wait lasts, with no cancel button; once the
// books are free it goes on with the texts of any run, and the build ends as usual.
void tst_frmSyukei::progressWindowSaysTheBuildWaitsForAnotherProgram()
{
    TallyRig r;
    installProgressWindow();  // the real window, owned by the frame
    const QString other = QStringLiteral("001_20261213110000");
    writeRaw(r.app->file(QStringLiteral("Work/Auto/") + other + QStringLiteral(".ith")), 2);
    QProcess writer;
    writer.start(QStringLiteral(TALLYWRITER),
                 {r.app->path(), r.save, other, QStringLiteral("auto"), QStringLiteral("name=本店"), QStringLiteral("pause=opened")});
    QVERIFY(writer.waitForStarted(20000));
    QString writerSaid;
    const auto said = [&] { return writerSaid += QString::fromUtf8(writer.readAllStandardOutput()); };
    QVERIFY(testsupport::pumpUntil([&] { return said().contains(QStringLiteral("paused")); }, [&] { writer.waitForReadyRead(100); },
                                   100000, 120000));
    writeRaw(r.app->file(QStringLiteral("Work/001_20261213130000.ith")), 2, false, 11);

    const QString waitingNote = QStringLiteral("他のプログラムが集計ファイルを作成中です。");
    const QString waitingStem = QStringLiteral("　終了を待っています");
    QStringList seenWhileHeld;  // the big line's texts while the other program held the books
    bool whole = false, noCancel = false, released = false, startedAfter = false;
    QTimer look;
    look.setInterval(20);
    QElapsedTimer held;
    const auto release = [&] {
        look.stop();
        writer.write("\n");
        writer.waitForBytesWritten(20000);
        released = true;
    };
    QObject::connect(&look, &QTimer::timeout, [&] {
        frmProgress *w = progressWindow();
        auto *note = w ? w->findChild<QLabel *>(QStringLiteral("lblStatus")) : nullptr;
        auto *big = w ? w->findChild<QLabel *>(QStringLiteral("lblGetInfo")) : nullptr;
        if (note && big && note->isVisible() && note->text() == waitingNote && big->isVisible() && big->text().startsWith(waitingStem)) {
            if (!seenWhileHeld.contains(big->text()))
                seenWhileHeld << big->text();
            // Both lines whole inside the window.
            whole = w->rect().contains(note->geometry()) && note->width() >= note->sizeHint().width()
                    && w->rect().contains(QRect(big->pos(), big->sizeHint()));
            noCancel = !w->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->isVisible();
        }
        // Held until the window has gone through its four texts: the wait goes on, and is said all along.
        if (seenWhileHeld.size() == 4 || held.elapsed() > testsupport::waitBoundMs(10000)) {
            r.shot(QStringLiteral("tally-progress-waiting"), w);
            release();
        }
    });
    tally::TotalClass::setStepHook([&](tally::TotalClass::RunStep step, int, int) {
        if (step == tally::TotalClass::RunStep::BooksBusy && !released) {
            held.start();
            look.start();
        }
        if (step == tally::TotalClass::RunStep::BooksOpened) {
            frmProgress *w = progressWindow();
            auto *big = w ? w->findChild<QLabel *>(QStringLiteral("lblGetInfo")) : nullptr;
            startedAfter = big && big->isVisible() && big->text().startsWith(QStringLiteral("　集計ファイルの作成を開始します"))
                           && !w->findChild<QLabel *>(QStringLiteral("lblStatus"))->isVisible();
        }
    });
    r.boxes.answer(kMake);
    r.openMenu();
    tally::TotalClass::setStepHook({});
    if (!released)
        release();
    QVERIFY(writer.state() == QProcess::NotRunning || writer.waitForFinished(120000));
    QVERIFY2(said().endsWith(QStringLiteral("result 1\n")), qPrintable(writerSaid));
    QCOMPARE(seenWhileHeld, (QStringList{waitingStem + QStringLiteral("   "), waitingStem + QStringLiteral(".  "),
                                         waitingStem + QStringLiteral(".. "), waitingStem + QStringLiteral("...")}));
    QVERIFY(whole);
    QVERIFY(noCancel);
    QVERIFY(startedAfter);
    QCOMPARE(r.texts(), (QStringList{kQuestion, kDone}));
    QVERIFY(!progressWindow());
    QCOMPARE(TallyRig::files(r.app->file(QStringLiteral("Work"))), QStringList{});
}

void tst_frmSyukei::collectionSettingsDefaultsAndGrid()
{
    TallyRig r;
    gclsIVRList->AddIVRInfo(IVRListItem{0, QStringLiteral("002"), QString(), 1, QStringLiteral("192.168.1.20"), 60060, 1});
    gclsIVRList->AddIVRInfo(IVRListItem{0, QStringLiteral("003"), QStringLiteral("カード専用"), 0, QString(), 60060, 0});
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Auto"));
    auto *grid = r.find<common_ui::SpreadGrid>("ssIVRList");
    QCOMPARE(grid->maxRows(), 5);
    QCOMPARE(grid->rowTexts(0).mid(0, 3), (QStringList{QStringLiteral("装置番号"), QStringLiteral("接続先"), QStringLiteral("対象")}));
    QCOMPARE(grid->text(1, 2), QStringLiteral("本店"));
    QCOMPARE(grid->text(2, 1), QStringLiteral("002"));
    QCOMPARE(grid->text(2, 2), QStringLiteral("192.168.1.20"));
    QVERIFY(!grid->checked(1, 3));
    QVERIFY(grid->checked(2, 3));
    for (int row = 3; row <= 5; ++row)
        QVERIFY(!grid->isCheckBox(row, 3));
    QCOMPARE(r.find<QLabel>("lblStatus")->text(), QStringLiteral("解除中"));
    QCOMPARE(r.find<QPushButton>("cmdStartSyukei")->text(), QStringLiteral("自動集計セット"));
    QVERIFY(r.find<QRadioButton>("optEvery_0")->isChecked());
    QVERIFY(r.find<QLineEdit>("txtEveryHour")->isEnabled());
    QVERIFY(!r.find<QLineEdit>("txtEveryDay_0")->isEnabled());
    QCOMPARE(r.find<QComboBox>("cmbEveryWeek")->currentText(), QStringLiteral("日"));
    r.grab("auto");
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
    const char *const keys[] = {"UnitTime", "HourlyMinute", "DaylyHour", "DaylyMinute", "WeeklyWeektoDay", "WeeklyHour", "WeeklyMinute"};
    QStringList written;
    for (const char *k : keys)
        written << iniValue("Auto", k);
    QCOMPARE(written, (QStringList{"0", "0", "0", "0", "1", "0", "0"}));
}

// A time longer than its box holds is refused whole when pasted, and told at the box, as at every
// length-limited box; two digits fit.
void tst_frmSyukei::overlongTimePasteIsRefusedAndTold()
{
    TallyRig r;
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Auto"));
    testsupport::pasteOverAndFit(r.find<QLineEdit>("txtEveryHour"), QStringLiteral("300"), QStringLiteral("30"), testsupport::limitNoteChars(2));
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
}

// The program ends (the frame goes) while the operator is typing a time: the screen goes with it
// quietly, whichever box holds the focus.
void tst_frmSyukei::closedWhileTypingATime_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("box");
    QTest::newRow("hourly minute") << 0 << QStringLiteral("txtEveryHour");
    QTest::newRow("daily hour") << 1 << QStringLiteral("txtEveryDay_0");
    QTest::newRow("daily minute") << 1 << QStringLiteral("txtEveryDay_1");
    QTest::newRow("weekly hour") << 2 << QStringLiteral("txtEveryWeek_0");
    QTest::newRow("weekly minute") << 2 << QStringLiteral("txtEveryWeek_1");
}

void tst_frmSyukei::closedWhileTypingATime()
{
    QFETCH(int, unit);
    QFETCH(QString, box);
    TallyRig r;
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Auto"));
    QTest::mouseClick(r.find<QRadioButton>(qPrintable(QStringLiteral("optEvery_%1").arg(unit))), Qt::LeftButton);
    auto *t = r.find<QLineEdit>(qPrintable(box));
    QVERIFY(t && t->isEnabled());
    QApplication::setActiveWindow(t->window());
    QTest::mouseClick(t, Qt::LeftButton);
    QTRY_VERIFY(t->hasFocus());
    QTest::keyClick(t, Qt::Key_End);
    QTest::keyClick(t, Qt::Key_Backspace);
    QTest::keyClicks(t, QStringLiteral("7"));
    QPointer<QLineEdit> gone(t);
    r.closeFrame();
    QVERIFY(!gone);
}

void tst_frmSyukei::typedTimesAndTheHundredDeviceLimit()
{
    TallyRig r;
    for (int n = 2; n <= 101; ++n)
        gclsIVRList->AddIVRInfo(IVRListItem{0, QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')), QString(), 1,
                                            QStringLiteral("10.0.0.%1").arg(n), 60060, n <= 100 ? 1 : 0});
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
    auto *grid = r.find<common_ui::SpreadGrid>("ssIVRList");
    QCOMPARE(grid->maxRows(), 101);
    // 99 ticked: the 100th tick is taken, the 101st refused and undone.
    const QString limit = QStringLiteral("１０１台以上の装置を自動集計することはできません。");
    clickCheck(grid, 1, 3);
    QVERIFY(grid->checked(1, 3));
    QVERIFY(r.texts().isEmpty());
    clickCheck(grid, 101, 3);
    QCOMPARE(r.texts(), QStringList{limit});
    QVERIFY(!grid->checked(101, 3));

    // Daily at 7:30; a minute of 75 and an empty box give the old value back.
    QTest::mouseClick(r.find<QRadioButton>("optEvery_1"), Qt::LeftButton);
    QVERIFY(r.find<QLineEdit>("txtEveryDay_0")->isEnabled());
    QVERIFY(!r.find<QLineEdit>("txtEveryHour")->isEnabled());
    auto type = [&](const char *box, const QString &text) {
        auto *t = r.find<QLineEdit>(box);
        t->setText(text);
        QFocusEvent leave(QEvent::FocusOut);
        QCoreApplication::sendEvent(t, &leave);
        return t->text();
    };
    QCOMPARE(type("txtEveryDay_0", QStringLiteral("7")), QStringLiteral("7"));
    QCOMPARE(type("txtEveryDay_1", QStringLiteral("30")), QStringLiteral("30"));
    QCOMPARE(type("txtEveryDay_1", QStringLiteral("75")), QStringLiteral("30"));
    QCOMPARE(type("txtEveryDay_1", QString()), QStringLiteral("30"));
    QCOMPARE(type("txtEveryDay_0", QStringLiteral("6.5")), QStringLiteral("6"));
    r.find<QComboBox>("cmbEveryWeek")->setCurrentIndex(3);
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    QCOMPARE(iniValue("Auto", "UnitTime"), QStringLiteral("1"));
    QCOMPARE(iniValue("Auto", "DaylyHour"), QStringLiteral("6"));
    QCOMPARE(iniValue("Auto", "DaylyMinute"), QStringLiteral("30"));
    QCOMPARE(iniValue("Auto", "WeeklyWeektoDay"), QStringLiteral("4"));
    // The device list keeps the choice: 100 ticked, the 101st not.
    int ticked = 0;
    const int n = gclsIVRList->Count();
    for (int k = 1; k <= n; ++k)
        ticked += (k == 1 ? gclsIVRList->GetFirstIVRInfo() : gclsIVRList->GetNextIVRInfo()).Auto;
    QCOMPARE(ticked, 100);
}

void tst_frmSyukei::devicesTickedByMouseAndSpace()
{
    // A first use: no collector, nothing ticked. The operator ticks one device with the mouse and
    // one with the space bar, unticks a third again, and sets.
    TallyRig r;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    platform::setAppPath(QFileInfo(r.app->path()).canonicalFilePath());
    QVERIFY(installCollector(r.app->path()));
    gclsIVRList->AddIVRInfo(IVRListItem{0, QStringLiteral("002"), QString(), 1, QStringLiteral("10.0.0.2"), 60060, 0});
    gclsIVRList->AddIVRInfo(IVRListItem{0, QStringLiteral("003"), QString(), 1, QStringLiteral("10.0.0.3"), 60060, 0});
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Auto"));
    auto *grid = r.find<common_ui::SpreadGrid>("ssIVRList");
    clickCheck(grid, 1, 3);
    QVERIFY(grid->checked(1, 3));
    clickCheck(grid, 3, 3);
    clickCheck(grid, 3, 3);
    QVERIFY(!grid->checked(3, 3));
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 2)).center());
    QCOMPARE(grid->activeRow(), 2);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->activeCol(), 3);
    QTest::keyClick(grid, Qt::Key_Space);
    QVERIFY(grid->checked(2, 3));
    QVERIFY(r.texts().isEmpty());

    r.boxes.answer(kYes);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    QCOMPARE(r.texts(), QStringList{QStringLiteral("自動集計を開始しますか？")});
    QCOMPARE(gclsIVRList->FindIVRInfo(1).Auto, 1);
    QCOMPARE(gclsIVRList->FindIVRInfo(2).Auto, 1);
    QCOMPARE(gclsIVRList->FindIVRInfo(3).Auto, 0);
    QVERIFY(gfnfCloseProgram(gfnsAutoProgramPath()));
    QVERIFY(collectorRunning(false));
    qunsetenv("XDG_CONFIG_HOME");
}

void tst_frmSyukei::setStartsTheCollectorAndUnsetEndsIt()
{
    TallyRig r;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    platform::setAppPath(QFileInfo(r.app->path()).canonicalFilePath());
    QVERIFY(installCollector(r.app->path()));
    const QString entry = config.path() + QStringLiteral("/autostart/RUD-9286自動集計.desktop");
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
    auto *grid = r.find<common_ui::SpreadGrid>("ssIVRList");
    auto *action = r.find<QPushButton>("cmdStartSyukei");
    // Nothing ticked: a warning, nothing starts, the settings are written all the same.
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(r.texts(), QStringList{QStringLiteral("自動集計できる装置がありません。")});
    QCOMPARE(iniValue("Auto", "UnitTime"), QStringLiteral("0"));
    QVERIFY(!gfnfIsAutoRunning(nullptr));

    clickCheck(grid, 1, 3);
    r.boxes.clear();
    r.boxes.answer(kYes);
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(r.texts(), QStringList{QStringLiteral("自動集計を開始しますか？")});
    QCOMPARE(r.find<QLabel>("lblStatus")->text(), QStringLiteral("セット中"));
    QCOMPARE(action->text(), QStringLiteral("自動集計解除"));
    QVERIFY(QFile::exists(entry));
    QVERIFY(collectorRunning(true));
    QVERIFY(grid->isReadOnly());
    QVERIFY(!r.find<QGroupBox>("fraInterval")->isEnabled());
    QCOMPARE(gclsIVRList->FindIVRInfo(1).Auto, 1);
    r.grab("auto-set");

    // Reopened while the collector waits: shown as set at once.
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    r.boxes.clear();
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
    QCOMPARE(r.find<QLabel>("lblStatus")->text(), QStringLiteral("セット中"));
    action = r.find<QPushButton>("cmdStartSyukei");
    grid = r.find<common_ui::SpreadGrid>("ssIVRList");
    QCOMPARE(action->text(), QStringLiteral("自動集計解除"));

    // Collecting: ending after the collection flips the button and AfterEnd, and back again.
    gfnfWriteIni(kSettingFile, QStringLiteral("Auto"), QStringLiteral("State"), QStringLiteral("2"));
    qobject_cast<tally::frmSyukeiSave_Auto *>(r.frame->currentScreen())->msbCheckAutoStatus();
    QCOMPARE(r.find<QLabel>("lblStatus")->text(), QStringLiteral("集計中"));
    r.boxes.answer(kYes);
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(action->text(), QStringLiteral("自動集計セット"));
    QCOMPARE(iniValue("Auto", "AfterEnd"), QStringLiteral("1"));
    QVERIFY(!QFile::exists(entry));
    r.boxes.answer(kYes);
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(action->text(), QStringLiteral("自動集計解除"));
    QCOMPARE(iniValue("Auto", "AfterEnd"), QStringLiteral("0"));
    QVERIFY(QFile::exists(entry));
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("集計完了後に自動集計を終了しますか？"), QStringLiteral("集計完了後も自動集計を継続しますか？")}));

    // Waiting again: unset ends the collector and removes the entry.
    gfnfWriteIni(kSettingFile, QStringLiteral("Auto"), QStringLiteral("State"), QStringLiteral("1"));
    r.boxes.clear();
    r.boxes.answer(kYes);
    QTest::mouseClick(action, Qt::LeftButton);
    QCOMPARE(r.texts(), QStringList{QStringLiteral("自動集計を終了しますか？")});
    QVERIFY(collectorRunning(false));
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(r.find<QLabel>("lblStatus")->text(), QStringLiteral("解除中"));
    QCOMPARE(action->text(), QStringLiteral("自動集計セット"));
    QVERIFY(!grid->isReadOnly());
    qunsetenv("XDG_CONFIG_HOME");
}

void tst_frmSyukei::collectorThatCannotStartIsToldAndNotSet_data()
{
    QTest::addColumn<QByteArray>("program"); // what the folder holds under the collector's name
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << QByteArray() << false << QStringLiteral("自動集計プログラムがプログラムフォルダにありません。");
    QTest::newRow("not executable") << QByteArray("#!/bin/sh\nexit 0\n") << false << QStringLiteral("自動集計プログラムを実行できません。");
    QTest::newRow("ends at once") << QByteArray("#!/bin/sh\nexit 1\n") << true << QStringLiteral("自動集計プログラムが起動直後に終了しました。");
}

void tst_frmSyukei::collectorThatCannotStartIsToldAndNotSet()
{
    QFETCH(QByteArray, program);
    QFETCH(bool, executable);
    QFETCH(QString, cause);
    TallyRig r;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    platform::setAppPath(QFileInfo(r.app->path()).canonicalFilePath());
    const QString exe = gfnsAutoProgramPath();
    QFile::remove(exe);
    if (!program.isEmpty()) {
        QFile f(exe);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(program);
        f.close();
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | (executable ? QFile::ExeOwner : QFile::Permissions())));
    }
    r.openMenu();
    QTest::mouseClick(r.find<QPushButton>("cmdAutoSyukei_LAN"), Qt::LeftButton);
    auto *grid = r.find<common_ui::SpreadGrid>("ssIVRList");
    clickCheck(grid, 1, 3);
    r.boxes.answer(kYes);
    QTest::mouseClick(r.find<QPushButton>("cmdStartSyukei"), Qt::LeftButton);
    const QStringList texts = r.texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0), QStringLiteral("自動集計を開始しますか？"));
    QCOMPARE(texts.at(1), cause + QStringLiteral("\r\n") + exe + QStringLiteral("\r\n\r\n自動集計はセットされていません。"));
    QCOMPARE(r.boxes.asked().last().style, 48);
    // Shown as not set, still editable, and nothing starts it at the next logon.
    QCOMPARE(r.find<QLabel>("lblStatus")->text(), QStringLiteral("解除中"));
    QCOMPARE(r.find<QPushButton>("cmdStartSyukei")->text(), QStringLiteral("自動集計セット"));
    QVERIFY(!grid->isReadOnly());
    QVERIFY(!QFileInfo::exists(config.path() + QStringLiteral("/autostart/RUD-9286自動集計.desktop")));
    QVERIFY(!gfnfIsAutoRunning(nullptr));
    r.shot(QStringLiteral("tally-auto-not-started-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    qunsetenv("XDG_CONFIG_HOME");
}

QTEST_MAIN(tst_frmSyukei)
#include "tst_frmSyukei.moc"
