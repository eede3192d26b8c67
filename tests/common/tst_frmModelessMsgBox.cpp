/*
 * Drives the modeless message box and the overwrite question through the calls that open them, and
 * checks buttons, keys, icon, alarm and channel list. Those calls return only with an answer, so
 * each test builds its CloseDialogHelper first. The helper's callback looks at the open dialog and
 * copies what it sees into locals, and then either the named button is pressed or a key sent by
 * the callback gives the answer. The comparisons follow once the call has returned. One CommonUi
 * object serves the whole run.
 */
#include "common/CommonUi.h"
#include "common/Globals.h"
#include "common/mdlModelessMsg.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"

#include "support/CloseDialogHelper.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"
#include "Fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace mb = platform::msgbox;

using testsupport::CloseDialogHelper;

namespace {

// The names come back in the order of the fixed list below, not in layout order, so expected lists
// must be written in that order. A button inside a hidden frame counts as not visible and is left
// out.
QStringList shownButtons(QWidget *dialog)
{
    QStringList names;
    for (const char *n : {"cmdOK", "cmdStop", "cmdClose", "cmdYes", "cmdNo", "cmdMake", "cmdDelete", "cmdCancel"}) {
        auto *b = dialog->findChild<QPushButton *>(QLatin1String(n));
        if (b && b->isVisible())
            names << QLatin1String(n);
    }
    return names;
}

// focusWidget() also names the child that would get the focus once the window is activated, so
// this works while the window is inactive. Without such a child the dialog itself receives the
// keys.
QWidget *focused(QWidget *dialog) { return dialog->focusWidget() ? dialog->focusWidget() : dialog; }

// Takes the style before the icon, the reverse of gfniModelessMsg. The prompt and caption are
// named locals because the caption is written back by that call when it was empty.
int ask(int style, int icon = 0, bool alarm = false, const std::optional<QVector<bool>> &channels = std::nullopt)
{
    QString prompt = QStringLiteral("確認してください。");
    QString caption = QStringLiteral("題");
    return gfniModelessMsg(prompt, caption, icon, style, alarm, channels);
}

} // namespace

class tst_frmModelessMsgBox : public QObject {
    Q_OBJECT

    std::unique_ptr<common_ui::CommonUi> m_commonUi;

private slots:
    // Qt Test calls this once before the first test function, and cleanupTestCase once after the
    // last one.
    void initTestCase() { m_commonUi = std::make_unique<common_ui::CommonUi>(); }
    void cleanupTestCase() { m_commonUi.reset(); }

    // The three rows of style 3 differ only in the button pressed, so each button of that set has
    // its own answer. The same number can come from different buttons: 6 is the answer of cmdMake
    // and of cmdYes, 7 that of cmdDelete and of cmdNo.
    void buttonSets_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << 0 << QStringList{"cmdOK"} << "cmdOK" << "cmdOK" << 1;
        QTest::newRow("make") << 3 << QStringList{"cmdMake", "cmdDelete", "cmdCancel"} << "cmdMake" << "cmdMake" << 6;
        QTest::newRow("delete") << 3 << QStringList{"cmdMake", "cmdDelete", "cmdCancel"} << "cmdMake" << "cmdDelete" << 7;
        QTest::newRow("cancel") << 3 << QStringList{"cmdMake", "cmdDelete", "cmdCancel"} << "cmdMake" << "cmdCancel" << 2;
        // In a yes/no box the focus starts on cmdNo although cmdYes stands first, so a hasty
        // Return answers 7.
        QTest::newRow("yes") << 4 << QStringList{"cmdYes", "cmdNo"} << "cmdNo" << "cmdYes" << 6;
        QTest::newRow("no") << 4 << QStringList{"cmdYes", "cmdNo"} << "cmdNo" << "cmdNo" << 7;
    }

    // Each set shows its own buttons, focuses the first in focus order and answers by the button.
    void buttonSets()
    {
        QFETCH(int, style);
        QFETCH(QStringList, buttons);
        QFETCH(QString, focus);
        QFETCH(QString, press);
        QFETCH(int, result);
        // Has to exist before ask(), since the beep counted at the end sounds while the box opens.
        testsupport::SoundRecorder sound;
        QStringList seenButtons;
        QString seenFocus, seenTitle, seenText;
        CloseDialogHelper helper(press, [&](QWidget *d) {
            seenButtons = shownButtons(d);
            seenFocus = focused(d)->objectName();
            seenTitle = d->windowTitle();
            seenText = d->findChild<QLabel *>(QStringLiteral("lblCaption"))->text();
        });
        QCOMPARE(ask(style), result);
        QVERIFY(helper.clicked());
        // Runs the event loop while it waits, so a dialog that goes away slightly after the answer
        // still passes.
        QTRY_VERIFY(helper.closed());
        QCOMPARE(helper.dialogName(), QStringLiteral("frmModelessMsgBox"));
        QCOMPARE(seenButtons, buttons);
        QCOMPARE(seenFocus, focus);
        QCOMPARE(seenTitle, QStringLiteral("題"));
        QCOMPARE(seenText, QStringLiteral("確認してください。"));
        QCOMPARE(sound.beeps(), 1); // every box beeps once as it opens
    }

    // No button is named for these helpers: the key sent by the callback has to answer the box
    // itself. Wrong keys go first and the right one last, with the visibility noted between them.
    void letterKeysFollowTheShownSet()
    {
        {
            CloseDialogHelper helper([](QWidget *d) { QTest::keyClick(focused(d), Qt::Key_Y); });
            QCOMPARE(ask(4), 6);
        }
        {
            // S, C, M and D have no button in a yes/no box: the box stays until N.
            bool stillOpen = false;
            CloseDialogHelper helper([&](QWidget *d) {
                for (auto k : {Qt::Key_S, Qt::Key_C, Qt::Key_M, Qt::Key_D})
                    QTest::keyClick(focused(d), k);
                // Noted before N is sent, because afterwards the box is closed either way. The
                // Shift on N shows that the capital letter answers as well.
                stillOpen = d->isVisible();
                QTest::keyClick(focused(d), Qt::Key_N, Qt::ShiftModifier);
            });
            QCOMPARE(ask(4), 7);
            QVERIFY(stillOpen);
        }
        {
            bool stillOpen = false;
            CloseDialogHelper helper([&](QWidget *d) {
                // An OK box has no letter Y, so this key must leave it open; Return then presses
                // the focused cmdOK and gives 1.
                QTest::keyClick(focused(d), Qt::Key_Y);
                stillOpen = d->isVisible();
                QTest::keyClick(focused(d), Qt::Key_Return);
            });
            QCOMPARE(ask(0), 1);
            QVERIFY(stillOpen);
        }
        {
            CloseDialogHelper helper([](QWidget *d) { QTest::keyClick(focused(d), Qt::Key_Return); });
            QCOMPARE(ask(4), 7); // No has the focus
        }
        {
            CloseDialogHelper helper([](QWidget *d) { QTest::keyClick(focused(d), Qt::Key_M); });
            QCOMPARE(ask(3), 6);
        }
        {
            bool stillOpen = false;
            CloseDialogHelper helper([&](QWidget *d) {
                // Escape does not stand in for cmdCancel even though this set shows that button.
                // If it did, the answer would be 2 and not the 7 of D.
                QTest::keyClick(focused(d), Qt::Key_Escape); // no cancel key
                stillOpen = d->isVisible();
                QTest::keyClick(focused(d), Qt::Key_D);
            });
            QCOMPARE(ask(3), 7);
            QVERIFY(stillOpen);
        }
    }

    void icons()
    {
        QVariant image;
        // Starts as true so that the last check fails if the callback never runs.
        bool hasPixmap = true;
        {
            CloseDialogHelper helper(QStringLiteral("cmdOK"), [&](QWidget *d) {
                // The label carries the number of its image in a property, which can be compared
                // without looking at pixels.
                image = d->findChild<QLabel *>(QStringLiteral("imgIcon"))->property("iconImage");
            });
            ask(0, 48);
        }
        QCOMPARE(image.toInt(), 3); // the yellow warning triangle
        {
            CloseDialogHelper helper(QStringLiteral("cmdOK"), [&](QWidget *d) {
                hasPixmap = !d->findChild<QLabel *>(QStringLiteral("imgIcon"))->pixmap().isNull();
            });
            ask(0, 0);
        }
        QVERIFY(!hasPixmap);
    }

    // The alarm loops from the box's opening; the stop button stops it and leaves the box open.
    void alarmLoopStartsAndStops()
    {
        testsupport::TempAppDir app(false);
        testsupport::SoundRecorder sound;
        bool playingWhileOpen = false, openAfterStop = false;
        int stopsAfterStop = 0;
        CloseDialogHelper helper(QStringLiteral("cmdClose"), [&](QWidget *d) {
            playingWhileOpen = sound.playing();
            QTest::keyClick(focused(d), Qt::Key_S);
            // Counted before cmdClose is pressed, so the one stop belongs to the S key and not to
            // the closing of the box.
            stopsAfterStop = sound.stops();
            openAfterStop = d->isVisible();
        });
        ask(1, 48, true);
        QVERIFY(helper.clicked());
        // A list with a single entry also proves that the loop was started only once for this box.
        QCOMPARE(sound.played(), QStringList{platform::appFile(QStringLiteral("Alarm.wav"))});
        QVERIFY(playingWhileOpen);
        QCOMPARE(stopsAfterStop, 1);
        QVERIFY(openAfterStop);
        QVERIFY(!sound.playing());

        // Closing the box does not stop the alarm: only gsbStopSound does.
        {
            // This second box is closed without S, so the loop it started is still running when
            // ask() returns.
            CloseDialogHelper close(QStringLiteral("cmdClose"));
            ask(1, 48, true);
        }
        QVERIFY(sound.playing());
        gsbStopSound();
        QVERIFY(!sound.playing());
    }

    // The index in the vector is the channel number. With true, true, false, true the set elements
    // are 0, 1 and 3, and the list shows 1ch and 3ch.
    void channelListGrowsTheBox()
    {
        QStringList rows, seconds;
        int buttonsTop = 0, listTop = 0, height = 0;
        bool listShown = false;
        // Shared by the three boxes below, so it clears both lists first; otherwise the rows of
        // the first box would still be there when the second is checked.
        const auto capture = [&](QWidget *d) {
            auto *list = d->findChild<QTreeWidget *>(QStringLiteral("lvwError"));
            rows.clear();
            seconds.clear();
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                rows << list->topLevelItem(i)->text(0);
                seconds << list->topLevelItem(i)->text(1);
            }
            listShown = list->isVisible();
            listTop = list->y();
            buttonsTop = d->findChild<QWidget *>(QStringLiteral("fraYesNo"))->y();
            height = d->height();
        };
        {
            CloseDialogHelper helper(QStringLiteral("cmdNo"), capture);
            ask(4, 48, false, QVector<bool>{true, true, false, true});
        }
        QCOMPARE(rows, (QStringList{"1ch", "3ch"})); // element 0 is never listed
        QCOMPARE(seconds, (QStringList{"1chの録音がありません", "3chの録音がありません"}));
        QVERIFY(listShown);
        QCOMPARE(buttonsTop, platform::twips(1140));
        QCOMPARE(listTop, platform::twips(1635));
        // The terms add up to 3330 twips, the height expected again for the box with an empty
        // list.
        QCOMPARE(height, platform::twips(1635 + 1575 + 120));

        {
            CloseDialogHelper helper(QStringLiteral("cmdNo"), capture);
            // A vector is passed but nothing in it is set. The box grows because the argument is
            // present, not because of what it holds.
            ask(4, 48, false, QVector<bool>{false, false});
        }
        QVERIFY(rows.isEmpty());
        QVERIFY(listShown); // an empty list still shows, in the grown box
        QCOMPARE(height, platform::twips(3330));

        {
            CloseDialogHelper helper(QStringLiteral("cmdNo"), capture);
            // Without the argument the buttons sit at 1080 instead of 1140 twips and the box keeps
            // its small height of 1665.
            ask(4, 48, false);
        }
        QVERIFY(!listShown);
        QCOMPARE(buttonsTop, platform::twips(1080));
        QCOMPARE(height, platform::twips(1665));
    }

    // The alarm loops until stopped, and a second loop starts afresh: each start and each stop
    // reaches the sound output once.
    void loopSoundStartsAndStops()
    {
        testsupport::SoundRecorder sound;
        const QString wav = QStringLiteral("/x/Alarm.wav");
        gsbPlayLoopSound(wav);
        QVERIFY(sound.playing());
        gsbStopSound();
        QVERIFY(!sound.playing());
        gsbPlayLoopSound(wav);
        gsbStopSound();
        // Both starts use the same path, so two equal entries show that the second start was not
        // skipped as a repeat.
        QCOMPARE(sound.played(), QStringList({wav, wav}));
        QCOMPARE(sound.stops(), 2);
        QVERIFY(!sound.playing());
    }

    // The title is written back into the caller's variable as well as shown, so both are checked.
    // ask() cannot serve here because it supplies a caption of its own.
    void emptyCaptionBecomesTheProgramTitle()
    {
        QString title;
        CloseDialogHelper helper(QStringLiteral("cmdOK"), [&](QWidget *d) { title = d->windowTitle(); });
        QString prompt = QStringLiteral("x");
        QString caption;
        gfniModelessMsg(prompt, caption, mb::Information, 0, false);
        QCOMPARE(caption, kProgramTitle);
        QCOMPARE(title, kProgramTitle);
    }

    // Key 0 marks the rows answered by a button; the other rows send a letter. The answers run
    // from 1 to 4 and are not those of the message box: yes is 1 here and 6 there.
    void overwriteQuestion_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << "cmdYes" << 0 << 1;
        QTest::newRow("no") << "cmdNo" << 0 << 2;
        QTest::newRow("all") << "cmdYesAll" << 0 << 3;
        QTest::newRow("cancel") << "cmdCancel" << 0 << 4;
        QTest::newRow("Y") << "" << int(Qt::Key_Y) << 1;
        QTest::newRow("N") << "" << int(Qt::Key_N) << 2;
        QTest::newRow("A") << "" << int(Qt::Key_A) << 3;
    }

    void overwriteQuestion()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, answer);
        commontest::WorkFixture f;
        {
            // The inner block ends the use of this database before the question is asked. The row
            // belongs to channel 1, the number passed to gfniAskOverwriteMessage.
            auto regist = commontest::WorkFixture::makeDb(gsRegistDatPath);
            regist->execute(QStringLiteral("INSERT INTO tblMessage (fldCh, fldComment) VALUES (1, '案内')"));
        }
        QString text, focus, title;
        bool escapeKept = false;
        CloseDialogHelper helper(button, [&](QWidget *d) {
            text = d->findChild<QLabel *>(QStringLiteral("lblExplain"))->text();
            focus = focused(d)->objectName();
            title = d->windowTitle();
            // Sent in each row before the real answer: Escape must leave the question open even
            // though it has a cancel button.
            QTest::keyClick(focused(d), Qt::Key_Escape);
            escapeKept = d->isVisible();
            if (key)
                QTest::keyClick(focused(d), Qt::Key(key));
        });
        QCOMPARE(gfniAskOverwriteMessage(QStringLiteral("ch001.wav"), 1), answer);
        QTRY_VERIFY(helper.closed());
        QCOMPARE(helper.dialogName(), QStringLiteral("frmOverwrite"));
        // The expected text has a blank between the opening quote and the file name, which is part
        // of the wording.
        QCOMPARE(text, QStringLiteral("このフォルダには既に ' ch001.wav' ファイルが存在します。\n上書きしますか？"));
        QCOMPARE(focus, QStringLiteral("cmdYes"));
        QCOMPARE(title, kProgramTitle);
        QVERIFY(escapeKept);
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below it.
QTEST_MAIN(tst_frmModelessMsgBox)
#include "tst_frmModelessMsgBox.moc"
