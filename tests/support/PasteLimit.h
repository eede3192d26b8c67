#pragma once

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>

namespace testsupport {

// The note a length-limited box shows when it refuses an edit.
inline QString limitNoteChars(int chars) { return QStringLiteral("入力できる文字数を超えています。（%1文字まで）").arg(chars); }
inline QString limitNoteBytes(int bytes)
{
    return QStringLiteral("入力できる文字数を超えています。（半角%1文字、全角%2文字まで）").arg(bytes).arg(bytes / 2);
}

// The note of the box's window when it is shown; null otherwise.
inline QLabel *shownBoxNote(QWidget *box)
{
    auto *note = box->window()->findChild<QLabel *>(QStringLiteral("boxNotice"));
    return note && note->isVisible() ? note : nullptr;
}

// Selects the whole text with End, Shift+Home: boxes that take only digits drop Ctrl+A.
inline void selectAllByKeys(QLineEdit *box)
{
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(box->selectedText(), box->text());
}

// As the operator: clicks into the box, selects all and pastes `over` with the paste key (Ctrl+V
// unless told): the box keeps its text and shows `note` (whileTold runs then: a picture, say); then
// pastes `fit` the same way: it goes in, with no note.
inline void pasteOverAndFit(QLineEdit *box, const QString &over, const QString &fit, const QString &note,
                            const std::function<void()> &whileTold = {}, QKeyCombination pasteKey = Qt::CTRL | Qt::Key_V)
{
    QVERIFY(box);
    QVERIFY2(box->isVisible() && box->isEnabled() && !box->isReadOnly(), qPrintable(box->objectName()));
    QApplication::setActiveWindow(box->window());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    QTRY_VERIFY2(box->hasFocus(), qPrintable(box->objectName()));
    if (QLabel *old = shownBoxNote(box))
        old->hide();
    const QString before = box->text();
    QGuiApplication::clipboard()->setText(over);
    selectAllByKeys(box);
    QTest::keyClick(box, pasteKey.key(), pasteKey.keyboardModifiers());
    QCOMPARE(box->text(), before);
    QTRY_VERIFY2(shownBoxNote(box), qPrintable(box->objectName()));
    QCOMPARE(shownBoxNote(box)->text(), note);
    if (whileTold)
        whileTold();
    shownBoxNote(box)->hide();

    QGuiApplication::clipboard()->setText(fit);
    selectAllByKeys(box);
    QTest::keyClick(box, pasteKey.key(), pasteKey.keyboardModifiers());
    QCOMPARE(box->text(), fit);
    QCoreApplication::processEvents();
    QVERIFY2(!shownBoxNote(box), qPrintable(box->objectName()));
}

} // namespace testsupport
