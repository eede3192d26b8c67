/*
 * Drives two number boxes, UcNumeric with a spin button and UcTextNum without one, through
 * simulated keys, clicks and pastes, and compares the text, value and selection with the signals
 * and beeps that result. Each test slot builds its own controls, so the slots do not depend on one
 * another's order; the system clipboard is the one thing written outside them. Signal spies are
 * created after the setup steps, so their counts start at zero there, while the beep recorder
 * counts from the top of the slot. Tests that depend on focus first wait for their form to become
 * the active window.
 */
#include "common/UcNumeric.h"
#include "common/UcTextNum.h"
#include "platform/QtMessageBoxes.h"

#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

class tst_UcNumeric : public QObject {
    Q_OBJECT

private slots:
    void controlsAndDefaults()
    {
        UcNumeric n;
        QVERIFY(n.findChild<QLineEdit *>(QStringLiteral("txtNumeric")));
        QVERIFY(n.findChild<QWidget *>(QStringLiteral("updNumeric")));
        QCOMPARE(n.textBox()->text(), QStringLiteral("0"));
        QCOMPARE(n.Min(), 0);
        QCOMPARE(n.Max(), 10);
        QVERIFY(!n.Wrap());
        QVERIFY(n.BeepOn());
        QVERIFY(n.FocusSel());
        QCOMPARE(n.BorderStyle(), 1);
        n.setBackColor(Qt::yellow);
        QCOMPARE(n.BackColor(), QColor(Qt::yellow));
        // Disabling goes through the control's own flag and has to reach both children, the text
        // box and the spin button.
        n.setEnabledFlag(false);
        QVERIFY(!n.textBox()->isEnabled());
        QVERIFY(!n.spinButton()->isEnabled());
        UcTextNum t;
        QCOMPARE(t.textBox()->text(), QStringLiteral("0"));
        QCOMPARE(t.Max(), 10);
    }

    // Letters are dropped before they reach the text; full-width digits arrive as plain ones.
    void keyFilter()
    {
        testsupport::SoundRecorder sound;
        UcNumeric n;
        // The default Max of 10 would clamp "12" as soon as it was typed; 999 leaves room for the
        // 125 reached below.
        n.setMax(999);
        n.show();
        n.textBox()->clear(); // back to Min, selected
        QSignalSpy change(&n, &UcNumeric::Change);
        QList<int> presses;
        connect(&n, &UcNumeric::KeyPress, this, [&](int &k) { presses << k; });
        QTest::keyClicks(n.textBox(), QStringLiteral("1a2"));
        QCOMPARE(n.textBox()->text(), QStringLiteral("12"));
        // The letter still raises KeyPress, but its code is already 0 when listeners see it: three
        // presses, two digits in the text.
        QCOMPARE(presses, (QList<int>{'1', 0, '2'}));
        // A full-width digit as an input method delivers it.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("５"));
        // The event is built by hand because QTest::keyClicks works with Latin-1 characters. Its
        // key code is 0, so the digit can only be taken from the event's text.
        QCoreApplication::sendEvent(n.textBox(), &press);
        QCOMPARE(n.textBox()->text(), QStringLiteral("125"));
        QTest::keyClick(n.textBox(), Qt::Key_Backspace);
        QCOMPARE(n.textBox()->text(), QStringLiteral("12"));
        QCOMPARE(n.Value(), 12);
        // A container that drops a key through the event's argument.
        connect(&n, &UcNumeric::KeyPress, this, [](int &k) {
            // The connection is direct, so this write through the reference is done before the
            // emit returns and the control can act on it. The earlier listener stays connected and
            // also runs.
            if (k == '7')
                k = 0;
        });
        QTest::keyClicks(n.textBox(), QStringLiteral("7"));
        QCOMPARE(n.textBox()->text(), QStringLiteral("12"));
    }

    // Both counts run on through the whole test: Change goes 1, 2, 3, 4, 5 and the beeps 1, 1, 2,
    // 2, 3, 3, so a step added in the middle shifts every later number.
    void clampWhileTyping()
    {
        testsupport::SoundRecorder sound;
        UcNumeric n;
        n.setMax(23);
        n.show();
        n.textBox()->clear();
        QCOMPARE(n.textBox()->text(), QStringLiteral("0")); // emptied: Min, selected, beep
        QCOMPARE(n.textBox()->selectedText(), QStringLiteral("0"));
        QCOMPARE(sound.beeps(), 1);
        // Created after the clear, so the change from emptying the box is not counted, although
        // its beep is.
        QSignalSpy change(&n, &UcNumeric::Change);
        // The 0 is selected, so the digit replaces it and the text is "2", not "02".
        QTest::keyClicks(n.textBox(), QStringLiteral("2"));
        QCOMPARE(n.textBox()->text(), QStringLiteral("2"));
        QCOMPARE(change.count(), 1); // one Change, no correction
        QCOMPARE(sound.beeps(), 1);
        // "25" is above Max: the text becomes Max at once, selected, with the beep, and one Change.
        QTest::keyClicks(n.textBox(), QStringLiteral("5"));
        QCOMPARE(n.textBox()->text(), QStringLiteral("23"));
        QCOMPARE(n.textBox()->selectedText(), QStringLiteral("23"));
        QCOMPARE(n.Value(), 23);
        QCOMPARE(change.count(), 2);
        QCOMPARE(sound.beeps(), 2);
        QVERIFY(!n.findChild<QLabel *>(QStringLiteral("boxNotice")));
        // The selected Max is replaced by the next digit.
        QTest::keyClicks(n.textBox(), QStringLiteral("7"));
        QCOMPARE(n.textBox()->text(), QStringLiteral("7"));
        QCOMPARE(change.count(), 3);
        QCOMPARE(sound.beeps(), 2);
        // A paste above Max is clamped the same way.
        QGuiApplication::clipboard()->setText(QStringLiteral("99"));
        // With everything selected the paste replaces the 7 and the box receives 99; without it
        // the 99 would be joined to the 7.
        n.textBox()->selectAll();
        QTest::keyClick(n.textBox(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(n.textBox()->text(), QStringLiteral("23"));
        QCOMPARE(n.textBox()->selectedText(), QStringLiteral("23"));
        QCOMPARE(change.count(), 4);
        QCOMPARE(sound.beeps(), 3);
        QVERIFY(!n.findChild<QLabel *>(QStringLiteral("boxNotice")));

        // Values the program sets are still put inside the range.
        n.setBeepOn(false);
        // The box shows 23 before and after, yet one more Change is expected. The beep count stays
        // at 3 because BeepOn is now off.
        n.setValue(100);
        QCOMPARE(n.textBox()->text(), QStringLiteral("23"));
        QCOMPARE(change.count(), 5);
        QCOMPARE(sound.beeps(), 3);
    }

    // A click into the box selects its number as Tab does, so what is typed replaces it: a minute
    // box showing 0, clicked and typed 30, holds 30 without a beep (not 300 clamped to 59, nor
    // 030 corrected). The same for the box without a spin button.
    void clickSelectsSoTypingReplaces()
    {
        testsupport::SoundRecorder sound;
        QWidget form;
        // A place for the focus to rest outside both boxes, so that each click in the loop is one
        // that enters its box.
        auto *other = new QLineEdit(&form);
        auto *n = new UcNumeric(&form);
        auto *t = new UcTextNum(&form);
        n->move(0, 40);
        t->move(0, 80);
        n->setMax(59);
        t->setMax(59);
        n->setValue(0);
        t->setValue(0);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form, testsupport::waitBoundMs(5000)));
        for (QLineEdit *box : {n->textBox(), t->textBox()}) {
            other->setFocus();
            QTRY_VERIFY(other->hasFocus());
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            QTRY_VERIFY(box->hasFocus());
            // Polled rather than compared once, since the selection may arrive only after the
            // click itself has been handled.
            QTRY_COMPARE(box->selectedText(), QStringLiteral("0"));
            QTest::keyClicks(box, QStringLiteral("30"));
            QCOMPARE(box->text(), QStringLiteral("30"));
        }
        QCOMPARE(n->Value(), 30);
        QCOMPARE(t->Value(), 30);
        // No beep shows that no keystroke went out of range on the way: 0 became 3, then 30.
        QCOMPARE(sound.beeps(), 0);
        // A second click into the box that has the focus places the caret, for editing in place.
        QTest::mouseClick(n->textBox(), Qt::LeftButton, {}, n->textBox()->rect().center());
        // The loop left the focus in the other box, so the click above entered this one afresh and
        // selected its 30. Only the next click finds the focus already here.
        QTRY_COMPARE(n->textBox()->selectedText(), QStringLiteral("30"));
        QTest::mouseClick(n->textBox(), Qt::LeftButton, {}, n->textBox()->rect().center());
        // Lets queued events run first, so that a selection made late would still be caught by the
        // check below.
        QTest::qWait(0);
        QVERIFY(!n->textBox()->hasSelectedText());
    }

    // Ctrl+A and entering the box with Tab select the whole text, so what is typed replaces it
    // instead of being appended (a holiday month "1" then typed "6" is 6, not 16 clamped to 12).
    void typedValueReplacesTheOld()
    {
        testsupport::SoundRecorder sound;
        QWidget form;
        // Qt's tab order follows the order of creation, so these three must be created as before,
        // n, after for the Tab steps below.
        auto *before = new QLineEdit(&form);
        auto *n = new UcNumeric(&form);
        auto *after = new QLineEdit(&form);
        n->move(0, 40);
        after->move(0, 80);
        n->setMin(1);
        n->setMax(12);
        n->setValue(1);
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form, testsupport::waitBoundMs(5000)));
        QLineEdit *box = n->textBox();
        // Clicks near the right edge, past the digit, where a plain caret would land behind the 1
        // and a typed 6 would make 16.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
        QTRY_VERIFY(box->hasFocus());
        QTRY_COMPARE(box->selectedText(), QStringLiteral("1"));
        // Drops the selection left by the click; otherwise the Ctrl+A check would pass even if the
        // key did nothing.
        box->deselect();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(box->selectedText(), QStringLiteral("1"));
        QTest::keyClicks(box, QStringLiteral("6"));
        QCOMPARE(n->Value(), 6);

        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(box->selectedText(), QStringLiteral("6"));
        QTest::keyClicks(box, QStringLiteral("9"));
        // Had the 9 been appended, 69 would have been clamped to 12.
        QCOMPARE(n->Value(), 9);
        // Tab and Shift+Tab leave the box again.
        QTest::keyClick(box, Qt::Key_Tab);
        // A single Tab gets here, so the spin buttons do not take the focus on the way.
        QTRY_VERIFY(after->hasFocus());
        QTest::keyClick(after, Qt::Key_Backtab);
        QTRY_VERIFY(box->hasFocus());
        QCOMPARE(box->selectedText(), QStringLiteral("9"));
        QTest::keyClick(box, Qt::Key_Backtab);
        QTRY_VERIFY(before->hasFocus());
        QCOMPARE(sound.beeps(), 0);
    }

    void spinButtonWraps()
    {
        UcNumeric n;
        n.setMax(59);
        n.setValue(59);
        n.show();
        auto *up = n.findChild<QToolButton *>(QStringLiteral("updNumericUp"));
        auto *down = n.findChild<QToolButton *>(QStringLiteral("updNumericDown"));
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(n.Value(), 59); // Wrap off: stays
        n.setWrap(true);
        QSignalSpy change(&n, &UcNumeric::Change);
        QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(n.Value(), 0);
        // Wrapping from 59 to 0 is one change; a passing 60 that was then corrected would raise
        // more.
        QCOMPARE(change.count(), 1);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(n.Value(), 59);
        QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(n.Value(), 58);
    }

    void nineEventsPassOn()
    {
        UcNumeric n;
        n.setMax(99);
        n.show();
        QStringList events;
        connect(&n, &UcNumeric::Click, this, [&] { events << "Click"; });
        connect(&n, &UcNumeric::DblClick, this, [&] { events << "DblClick"; });
        connect(&n, &UcNumeric::KeyDown, this, [&](int &code, int &) { events << QStringLiteral("KeyDown %1").arg(code); });
        connect(&n, &UcNumeric::KeyPress, this, [&](int &k) { events << QStringLiteral("KeyPress %1").arg(k); });
        connect(&n, &UcNumeric::KeyUp, this, [&](int &code, int &shift) { events << QStringLiteral("KeyUp %1 %2").arg(code).arg(shift); });
        connect(&n, &UcNumeric::MouseDown, this, [&](int &b, int &, float &, float &) { events << QStringLiteral("MouseDown %1").arg(b); });
        connect(&n, &UcNumeric::MouseMove, this, [&](int &, int &, float &, float &) { events << "MouseMove"; });
        connect(&n, &UcNumeric::MouseUp, this, [&](int &b, int &, float &, float &) { events << QStringLiteral("MouseUp %1").arg(b); });
        connect(&n, &UcNumeric::Change, this, [&] { events << "Change"; });
        QTest::mouseClick(n.textBox(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseDClick(n.textBox(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(n.textBox(), QPoint(6, 6));
        // Shift+A covers three cases at once: KeyDown carries 65, KeyPress carries 0 because the
        // letter is filtered out, and KeyUp carries 65 with a shift state of 1.
        QTest::keyClick(n.textBox(), Qt::Key_A, Qt::ShiftModifier);
        for (const char *e : {"MouseDown 1", "MouseUp 1", "Click", "DblClick", "KeyDown 65", "KeyPress 0", "KeyUp 65 1"})
            QVERIFY2(events.contains(QLatin1String(e)), e);
        n.textBox()->setText(QStringLiteral("5"));
        // Text set by the program raises Change before setText returns. 5 lies within 0 to 99, so
        // no correction follows it.
        QCOMPARE(events.last(), QStringLiteral("Change"));
    }

    void textNumTakesEveryKey()
    {
        testsupport::SoundRecorder sound;
        UcTextNum t;
        t.setMax(50);
        t.show();
        t.textBox()->setText(QStringLiteral("12"));
        QSignalSpy change(&t, &UcTextNum::Change);
        // Puts the caret behind the 2, so that the typed letter gives "12x".
        t.textBox()->setCursorPosition(2);
        QTest::keyClicks(t.textBox(), QStringLiteral("x"));
        QCOMPARE(t.textBox()->text(), QStringLiteral("0")); // "12x" is no number: Min at once
        // One Change covers both the typed letter and the correction to 0.
        QCOMPARE(change.count(), 1);
        QCOMPARE(sound.beeps(), 1);
        t.setValue(77);
        QCOMPARE(t.Value(), 50);
    }

    void narrowControlWidensItself()
    {
        UcNumeric n;
        n.show();
        // The control is shown first because Qt delivers the resize event at once only to a
        // visible widget. Asked for 10 by 40, it takes twice the text box's least width and the
        // text box's own height.
        n.resize(10, 40);
        QCOMPARE(n.width(), 2 * platform::twips(240));
        QCOMPARE(n.textBox()->width(), platform::twips(240));
        QCOMPARE(n.height(), n.textBox()->height());
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_UcNumeric)
#include "tst_UcNumeric.moc"
