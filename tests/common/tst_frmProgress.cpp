/*
 * Checks the progress window against counters that stand in for the card and the LAN, with its
 * watch ticked by hand. The Window helper hands the mode and both sources to frmProgress, loads it
 * and stops its timer; a test then changes the counters, calls tmrStatusWatch_Timer and reads the
 * labels and the bar. Tally events take another path: they arrive as a signal and change the
 * window without a tick. The last test leaves the timer running and goes through gsbShowProgress
 * and gsbCloseProgress.
 */
#include "common/CommonUi.h"
#include "common/Globals.h"
#include "common/frmProgress.h"
#include "platform/QtMessageBoxes.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using platform::twips;

namespace {

// The window polls these numbers at each tick, so a test sets the fields and then ticks. Blocks
// and files are counted separately, and which pair is shown depends on the mode.
struct FakeCard final : common::CardProgressSource {
    qint32 now = 0, total = 0;
    quint8 fileNow = 0, fileTotal = 0;
    // Counters and not flags, so that a second request can be told from the first.
    int cancelTotal = 0, cancelProcess = 0;
    qint32 ProgressNow() override { return now; }
    qint32 ProgressTotal() override { return total; }
    quint8 FileProgressNow() override { return fileNow; }
    quint8 FileProgressTotal() override { return fileTotal; }
    void CancelTotal() override { ++cancelTotal; }
    void CancelProcess() override { ++cancelProcess; }
};

// There is one pair of numbers here, which feeds the bar as well as the counter text, and one way
// to cancel.
struct FakeLan final : common::LanProgressSource {
    qint16 now = 0, total = 0;
    int cancels = 0;
    qint16 ProgressNow() override { return now; }
    qint16 ProgressTotal() override { return total; }
    void CancelReceiveFile() override { ++cancels; }
};

// Holds a loaded and shown window together with its two sources. It has to be shown because a
// child widget reports itself visible only while its window is.
struct Window {
    frmProgress w;
    FakeCard card;
    FakeLan lan;
    explicit Window(int mode)
    {
        // The mode has to be set before Form_Load, which lays the window out for it; a mode
        // assigned later waits for the next tick. Both sources are attached in each mode, so a
        // request that goes to the wrong one is noticed.
        w.DisplayProgressMode = mode;
        w.ZKA = &card;
        w.LAN = &lan;
        w.Form_Load();
        w.timer()->stop(); // the test drives the watch by hand
        w.show();
    }
    // Children are found by object name, so renaming a widget in the form means changing the name
    // here too.
    QLabel *label(const char *name) { return w.findChild<QLabel *>(QLatin1String(name)); }
    QLabel *status() { return label("lblStatus"); }
    // The large line carries the moving dots; the modes that show it hide the bar.
    QLabel *big() { return label("lblGetInfo"); }
    QLabel *percent() { return label("lblProgress"); }
    QLabel *counter() { return label("lblAllProgress"); }
    QLabel *caution() { return label("lblCaution"); }
    QProgressBar *bar() { return w.findChild<QProgressBar *>(QStringLiteral("pgbProgress")); }
    QPushButton *cancel() { return w.findChild<QPushButton *>(QStringLiteral("cmdCancel")); }
};

// The text the status label has from the design. It shows up in the modes that set no text of
// their own, and it is also what the window says after a cancel.
const QString kDesignStatus = QStringLiteral("キャンセルを受付けました。処理終了までお待ちください...");

} // namespace

class tst_frmProgress : public QObject {
    Q_OBJECT

private slots:
    // One row for each mode, with positions and heights in twips. The column for the bar also
    // covers the percentage, since the two appear together. In rows with the caution, the last two
    // numbers are lower bounds unless the warning fits its design place.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("statusText"); // empty: the status line is hidden
        QTest::addColumn<QString>("bigText");    // empty: the big line is hidden
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("counter");
        QTest::addColumn<bool>("caution");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("cancelTop");
        QTest::addColumn<int>("height");
        const QString none;
        QTest::newRow("1") << 1 << none << "　　カード情報を取得しています   " << false << false << false << false << 720 << 1200;
        QTest::newRow("2") << 2 << "カードに書き込み中です" << none << true << false << true << false << 720 << 1200;
        QTest::newRow("3") << 3 << "カードから読み込み中です" << none << true << false << false << false << 720 << 1200;
        // With both the caution and the cancel button the button moves down to 1200 and the window
        // grows to 1695. Mode 7 has the button but no caution, and keeps 720 and 1200.
        QTest::newRow("4") << 4 << "カードから集計データを読み込み中です" << none << true << true << true << true << 1200 << 1695;
        QTest::newRow("5") << 5 << "カードを消去中です" << none << true << false << true << false << 720 << 1200;
        // The button is hidden here but its position is still checked, so it has a value in this
        // row as well.
        QTest::newRow("6") << 6 << "カードを消去中です" << none << true << true << true << false << 1200 << 1185;
        QTest::newRow("7") << 7 << "カードから読み込み中です" << none << true << true << false << true << 720 << 1200;
        QTest::newRow("8") << 8 << "カードに書き込み中です" << none << true << true << true << true << 1200 << 1695;
        QTest::newRow("9") << 9 << "カードをフォーマット中です" << none << true << false << true << false << 720 << 1275;
        QTest::newRow("11") << 11 << none << "　　　接続を開始しています   " << false << false << false << false << 720 << 1275;
        QTest::newRow("12") << 12 << "登録データを送信しています" << none << true << false << false << false << 720 << 1275;
        QTest::newRow("13") << 13 << "登録データを受信しています" << none << true << false << false << false << 720 << 1275;
        QTest::newRow("14") << 14 << "集計データを取得しています" << none << true << true << false << true << 720 << 1275;
        QTest::newRow("15") << 15 << "臨時集計データを取得しています" << none << true << false << false << false << 720 << 1275;
        QTest::newRow("16") << 16 << "プログラムデータを送信しています" << none << true << false << false << false << 720 << 1275;
        QTest::newRow("19") << 19 << none << "　装置情報を読み込み中です   " << false << false << false << false << 720 << 1275;
        // Mode 20 brings no text of its own; the tally events that switch to it write the status
        // line.
        QTest::newRow("20") << 20 << kDesignStatus << none << true << false << false << false << 720 << 1275;
        QTest::newRow("21") << 21 << none << "　集計ファイルの作成を開始します   " << false << false << false << false << 720 << 1275;
        QTest::newRow("22") << 22 << none << "　メッセージを検索しています   " << false << false << false << false << 720 << 1275;
        // The tally builder waits for the books another program writes: said on two lines, no cancel.
        QTest::newRow("23") << 23 << "他のプログラムが集計ファイルを作成中です。" << "　終了を待っています   " << false << false << false << false << 720
                            << 1275;
        // Numbers that belong to no mode must give the same picture as mode 20: the design text
        // and the bar, without counter, caution or button.
        for (int notAMode : {0, 10, 17, 18})
            QTest::newRow(qPrintable(QString::number(notAMode))) << notAMode << kDesignStatus << none << true << false << false << false << 720 << 1275;
    }

    // Texts, visibility and heights of every mode, from the design layout.
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QString, statusText);
        QFETCH(QString, bigText);
        QFETCH(bool, bar);
        QFETCH(bool, counter);
        QFETCH(bool, caution);
        QFETCH(bool, cancel);
        QFETCH(int, cancelTop);
        QFETCH(int, height);
        // No tick follows, so all that is compared below comes from loading and showing alone.
        Window win(mode);
        QCOMPARE(win.status()->isVisible(), !statusText.isEmpty());
        if (!statusText.isEmpty())
            QCOMPARE(win.status()->text(), statusText);
        QCOMPARE(win.big()->isVisible(), !bigText.isEmpty());
        if (!bigText.isEmpty())
            QCOMPARE(win.big()->text(), bigText);
        QCOMPARE(win.bar()->isVisible(), bar);
        QCOMPARE(win.percent()->isVisible(), bar);
        QCOMPARE(win.counter()->isVisible(), counter);
        QCOMPARE(win.caution()->isVisible(), caution);
        QCOMPARE(win.cancel()->isVisible(), cancel);
        QCOMPARE(win.w.height(), twips(win.w.clientHeightTwips()));
        // Without the caution nothing depends on the height of wrapped text, so the design numbers
        // must be met exactly.
        if (!caution) {
            QCOMPARE(win.cancel()->y(), twips(cancelTop));
            QCOMPARE(win.w.clientHeightTwips(), height);
        } else {
            // The red warning is shown whole: both its lines inside the label, the label inside the
            // window, nothing over it; the design places are kept where the warning fits in them.
            QLabel *c = win.caution();
            // heightForWidth gives the height the wrapped text needs at the label's real width,
            // which depends on the font in use.
            QVERIFY(c->height() >= c->heightForWidth(c->width()));
            QVERIFY(c->height() >= twips(345));
            QVERIFY(win.w.clientHeightTwips() >= height);
            // bottom() is the last pixel row inside the label, so this demands a few free pixels
            // below the warning.
            QVERIFY(c->geometry().bottom() < win.w.height() - 4);
            QVERIFY(win.cancel()->y() >= twips(cancelTop));
            if (win.cancel()->isVisible())
                QVERIFY(win.cancel()->y() > c->geometry().bottom());
            // If the text fits in 345 twips, the lower bounds above turn into equalities. In mode
            // 2 the button must then be at 720 and the height must be 1200.
            if (c->heightForWidth(c->width()) <= twips(345)) {
                QCOMPARE(win.cancel()->y(), twips(cancelTop));
                QCOMPARE(win.w.clientHeightTwips(), height);
            }
        }
        QCOMPARE(win.w.windowTitle(), QStringLiteral("処理中"));
        // Pictures are written only when this variable is set, one for each row. The folder has to
        // exist already, because save() does not create it.
        if (const QString dir = qEnvironmentVariable("PROGRESS_SHOT_DIR"); !dir.isEmpty())
            win.w.grab().save(dir + QStringLiteral("/progress_%1.png").arg(mode));
    }

    // The three count columns say which request a single cancel must send. A row of zeros marks a
    // mode without a cancel, and the test derives the button's visibility from the sum.
    void cancel_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("cancelTotal");
        QTest::addColumn<int>("cancelProcess");
        QTest::addColumn<int>("cancelReceive");
        // Mode 4 is the only one that calls CancelTotal; modes 7 and 8 call CancelProcess, and
        // mode 14 goes to the LAN source.
        QTest::newRow("4") << 4 << 1 << 0 << 0;
        QTest::newRow("7") << 7 << 0 << 1 << 0;
        QTest::newRow("8") << 8 << 0 << 1 << 0;
        QTest::newRow("14") << 14 << 0 << 0 << 1;
        for (int other : {1, 2, 3, 5, 6, 9, 11, 12, 13, 15, 16, 19, 20, 21, 22})
            QTest::newRow(qPrintable(QString::number(other))) << other << 0 << 0 << 0;
    }

    // Cancel reaches the fake only in the modes that allow it; Escape works only where the button shows.
    void cancel()
    {
        QFETCH(int, mode);
        QFETCH(int, cancelTotal);
        QFETCH(int, cancelProcess);
        QFETCH(int, cancelReceive);
        Window win(mode);
        const bool cancellable = cancelTotal + cancelProcess + cancelReceive > 0;
        QCOMPARE(win.cancel()->isVisible(), cancellable);
        // Sent to the window and not to the button, so it tests the window's own handling of the
        // key.
        QTest::keyClick(&win.w, Qt::Key_Escape);
        QCOMPARE(win.card.cancelTotal, cancelTotal);
        QCOMPARE(win.card.cancelProcess, cancelProcess);
        QCOMPARE(win.lan.cancels, cancelReceive);
        if (cancellable) {
            QCOMPARE(win.status()->text(), QStringLiteral("キャンセルを受付けました。処理終了までお待ちください..."));
            QVERIFY(!win.counter()->isVisible());
            QVERIFY(win.cancel()->isVisible());
            // The button stays usable after a cancel, so a second request is possible.
            QVERIFY(win.cancel()->isEnabled());
            QTest::mouseClick(win.cancel(), Qt::LeftButton);
            // One request came from Escape and one from the click. The sum works for all the modes
            // because only one of the counters moves.
            QCOMPARE(win.card.cancelTotal + win.card.cancelProcess + win.lan.cancels, 2);
        } else {
            // Even called directly the handler sends nothing in these modes.
            win.w.cmdCancel_Click();
            QCOMPARE(win.card.cancelTotal + win.card.cancelProcess + win.lan.cancels, 0);
        }
        QVERIFY(win.w.isVisible()); // the window never closes itself
    }

    // A total of 0 has two meanings. Before a total has been seen it means that nothing has
    // started, and the percentage stays blank; after one has been seen it means the end, and the
    // window jumps to 100%.
    void cardBlockProgress()
    {
        Window win(2);
        win.w.tmrStatusWatch_Timer();
        QCOMPARE(win.bar()->value(), 0);
        QCOMPARE(win.percent()->text(), QString()); // total 0 from the start: nothing shown
        win.card.total = 200;
        win.card.now = 5;
        win.w.tmrStatusWatch_Timer();
        QCOMPARE(win.percent()->text(), QStringLiteral("2%")); // 2.5 goes to the even neighbour
        QCOMPARE(win.bar()->maximum(), 200);
        QCOMPARE(win.bar()->value(), 5);
        // 7 of 200 is 3.5 and becomes 4, while 2.5 became 2 above. Only rounding halves to the
        // even neighbour gives both: cutting off would give 2 and 3, and rounding halves up 3 and
        // 4.
        win.card.now = 7;
        win.w.tmrStatusWatch_Timer();
        QCOMPARE(win.percent()->text(), QStringLiteral("4%")); // 3.5
        win.card.total = 0; // the operation has ended
        win.card.now = 0;
        win.w.tmrStatusWatch_Timer();
        QCOMPARE(win.percent()->text(), QStringLiteral("100%"));
        // Compared with the maximum and not with a number, so the bar may keep whatever range it
        // has as long as it is full.
        QCOMPARE(win.bar()->value(), win.bar()->maximum());
    }

    // Mode 7 works from the file numbers: 1 of 3 is 33.3, shown as 33%, and the bar's range
    // becomes 3. The block numbers stay 0 and must not be read as the end of the work.
    void cardFileProgress()
    {
        Window win(7);
        win.card.fileTotal = 3;
        win.card.fileNow = 1;
        win.w.tmrStatusWatch_Timer();
        QCOMPARE(win.counter()->text(), QStringLiteral("[1/3]"));
        QCOMPARE(win.percent()->text(), QStringLiteral("33%"));
        QCOMPARE(win.bar()->maximum(), 3);
    }

    void lanTallyCannotBeCancelledOnceComplete()
    {
        Window win(14);
        win.lan.total = 10;
        win.lan.now = 4;
        win.w.tmrStatusWatch_Timer();
        QCOMPARE(win.counter()->text(), QStringLiteral("[4/10]"));
        QVERIFY(win.cancel()->isEnabled());
        // Reaching 10 of 10 is what disables the button, while 4 of 10 left it enabled.
        win.lan.now = 10;
        win.w.tmrStatusWatch_Timer();
        QVERIFY(!win.cancel()->isEnabled());
        win.lan.total = 0;
        win.w.tmrStatusWatch_Timer();
        QVERIFY(!win.cancel()->isEnabled()); // stays disabled for the rest of the showing
        // Escape has to respect the disabled button and not only a hidden one, or the request
        // would still go out.
        QTest::keyClick(&win.w, Qt::Key_Escape);
        QCOMPARE(win.lan.cancels, 0);
    }

    // Eleven ticks make one cycle of the dots, and the cycle goes on.
    void animationCycles()
    {
        Window win(11);
        const QString stem = QStringLiteral("　　　接続を開始しています");
        QStringList seen;
        for (int i = 0; i < 22; ++i) {
            win.w.tmrStatusWatch_Timer();
            // Cuts off the fixed text and keeps the three places for the dots, which are padded
            // with blanks so that the line keeps its length.
            seen << win.big()->text().mid(stem.size());
        }
        // The dots are blank for ticks 1 and 2, one for 3 to 5, two for 6 and 7, three for 8 to
        // 10, and blank again at 11. Across the seam this makes three blank ticks in a row.
        const QStringList cycle = {"   ", "   ", ".  ", ".  ", ".  ", ".. ", ".. ", "...", "...", "...", "   "};
        QCOMPARE(seen.mid(0, 11), cycle);
        QCOMPARE(seen.mid(11, 11), cycle);
    }

    // A new mode takes effect at the next tick; what it leaves unchanged keeps the earlier state.
    void newModeAtTheNextTick()
    {
        Window win(2);
        QVERIFY(win.caution()->isVisible());
        win.w.DisplayProgressMode = 11;
        // Assigning the mode changes nothing on the screen by itself.
        QVERIFY(!win.big()->isVisible());
        win.w.tmrStatusWatch_Timer();
        QVERIFY(win.big()->isVisible());
        QVERIFY(!win.status()->isVisible());
        // Mode 11 shows no caution when loaded directly, but here the one from mode 2 remains: a
        // change of mode touches only what the new mode sets.
        QVERIFY(win.caution()->isVisible());
    }

    void tallyEvents()
    {
        common::TallyStatusSource builder;
        Window win(21);
        // From here on the window listens to the builder. Each emit below takes effect before it
        // returns, which is why no tick stands between an event and its checks.
        win.w.setCTotal(&builder);
        emit builder.StatusChange(0, 0, 0, 0, 0, 0, 0);
        QCOMPARE(win.w.DisplayProgressMode, 21);
        QCOMPARE(win.big()->text(), QStringLiteral("　集計ファイルの作成を開始します   "));

        // The first value, 2, selects saving and moves the window to mode 20. The next two, 4 and
        // 5, choose the names in the text. Then 3 and 1 give the counter [1/3], and 4 and 1 give
        // the bar's maximum and 25%.
        emit builder.StatusChange(2, 4, 5, 3, 1, 4, 1);
        QCOMPARE(win.w.DisplayProgressMode, 20);
        QCOMPARE(win.status()->text(), QStringLiteral("臨時集計(ﾂﾘｰ転送先別)のファイルを保存しています"));
        QVERIFY(win.status()->isVisible());
        QVERIFY(!win.big()->isVisible());
        QCOMPARE(win.counter()->text(), QStringLiteral("[1/3]"));
        // The counter's text is kept up to date although the label is hidden.
        QVERIFY(!win.counter()->isVisible());
        QCOMPARE(win.percent()->text(), QStringLiteral("25%"));
        QCOMPARE(win.bar()->maximum(), 4);

        // 7 and 9 have no names, so only the fixed end of the sentence is left.
        emit builder.StatusChange(1, 7, 9, 0, 0, 0, 0);
        QCOMPARE(win.status()->text(), QStringLiteral("のファイルを書き込んでいます"));
        QCOMPARE(win.percent()->text(), QStringLiteral("25%")); // MaxUnitcount 0 leaves them
        QCOMPARE(win.bar()->value(), 1);

        // A book without sheets: no division by zero, the ratio stays.
        emit builder.StatusChange(1, 1, 0, 2, 2, 0, 0);
        QCOMPARE(win.status()->text(), QStringLiteral("日集計(回線別)のファイルを書き込んでいます"));
        QCOMPARE(win.counter()->text(), QStringLiteral("[2/2]"));
        QCOMPARE(win.percent()->text(), QStringLiteral("25%"));

        // 3 leaves the mode at 20 and only turns on the wait cursor.
        emit builder.StatusChange(3, 0, 0, 0, 0, 0, 0);
        QCOMPARE(win.w.DisplayProgressMode, 20);
        QCOMPARE(win.w.cursor().shape(), Qt::WaitCursor);

        // Another program has the books: the window says that the build waits; once they are
        // free the run starts over as any run does.
        emit builder.StatusChange(4, 0, 0, 0, 0, 0, 0);
        QCOMPARE(win.w.DisplayProgressMode, 23);
        QVERIFY(win.status()->isVisible());
        QCOMPARE(win.status()->text(), QStringLiteral("他のプログラムが集計ファイルを作成中です。"));
        QVERIFY(win.big()->isVisible());
        QCOMPARE(win.big()->text(), QStringLiteral("　終了を待っています   "));
        QVERIFY(!win.bar()->isVisible());
        QVERIFY(!win.cancel()->isVisible());
        // The third tick is the first one with a dot, as in the cycle checked by animationCycles.
        for (int tick = 0; tick < 3; ++tick)
            win.w.tmrStatusWatch_Timer();
        QCOMPARE(win.big()->text(), QStringLiteral("　終了を待っています.  "));
        emit builder.StatusChange(0, 0, 0, 0, 0, 0, 0);
        QCOMPARE(win.w.DisplayProgressMode, 21);
        QVERIFY(!win.status()->isVisible());
        // Only the beginning is compared, since the dots may be at some other point of their cycle
        // by now.
        QVERIFY(win.big()->text().startsWith(QStringLiteral("　集計ファイルの作成を開始します")));
    }

    // Uses the real routines with the timer running. They share one window: a second show reuses
    // it, and closing gives it up.
    void showAndCloseThroughTheRoutines()
    {
        const common_ui::CommonUi commonUi;
        FakeCard card;
        // While this flag is set, gsbShowProgress returns without making a window. It has to be
        // cleared again before the next call.
        gfMsgBoxShowing = true;
        gsbShowProgress(PROGRESS_CARD_WRITE, &card);
        QVERIFY(!progressWindow()); // a box of the shared wrapper is open
        gfMsgBoxShowing = false;

        common::TallyStatusSource builder;
        gsbShowProgress(PROGRESS_CARD_WRITE, &card, &builder);
        // A QPointer becomes null when the window is deleted, which is how the end of the test
        // sees that it is really gone.
        QPointer<frmProgress> w = progressWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->DisplayProgressMode, 2);
        QVERIFY(w->timer()->isActive());
        QCOMPARE(w->timer()->interval(), 30);

        card.total = 10;
        card.now = 5;
        auto *pct = w->findChild<QLabel *>(QStringLiteral("lblProgress"));
        QTRY_COMPARE(pct->text(), QStringLiteral("50%")); // the 30 ms watch polls by itself

        gsbShowProgress(PROGRESS_CARD_ERASE_FILES, &card);
        QCOMPARE(progressWindow(), w.data()); // shown already: the same window follows
        // The second call passed no builder, so the link made by the first call has to be dropped.
        QVERIFY(!w->CTotal());
        // The new mode is applied by the running timer at its next tick, hence the waiting check.
        QTRY_VERIFY(w->findChild<QLabel *>(QStringLiteral("lblAllProgress"))->isVisible()); // the new mode's counter
        // 1185 is the height in the row of mode 6. It is a lower bound because the caution may
        // need more room.
        QVERIFY(w->clientHeightTwips() >= 1185);
        auto *caution = w->findChild<QLabel *>(QStringLiteral("lblCaution"));
        QVERIFY(caution->geometry().bottom() < w->height());

        gsbCloseProgress();
        QVERIFY(!progressWindow());
        // progressWindow() gives nothing right after the close, while the object itself is deleted
        // a little later by the event loop.
        QTRY_VERIFY(!w);
        gsbCloseProgress(); // nothing loaded: nothing happens
    }
};

QTEST_MAIN(tst_frmProgress)
#include "tst_frmProgress.moc"
