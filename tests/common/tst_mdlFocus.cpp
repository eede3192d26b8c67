/*
 * Checks that gsbSetFocus moves the focus only to a widget that is both enabled and visible, by
 * putting one line edit into each refusing state in turn. A null widget must be accepted too.
 */
#include "common/mdlFocus.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QtTest>

class tst_mdlFocus : public QObject {
    Q_OBJECT
private slots:
    void focusOnlyWhenEnabledAndVisible()
    {
        QWidget screen;
        auto *a = new QLineEdit(&screen);
        auto *b = new QLineEdit(&screen);
        // The screen is not shown yet: nothing happens.
        gsbSetFocus(b);
        QVERIFY(!b->hasFocus());
        screen.show();
        // A widget has the focus only in an active window, so hasFocus proves nothing before this
        // wait ends.
        QVERIFY(QTest::qWaitForWindowActive(&screen, testsupport::waitBoundMs(5000)));
        a->setFocus();
        b->setEnabled(false);
        gsbSetFocus(b);
        QVERIFY(a->hasFocus());
        b->setEnabled(true);
        b->hide();
        gsbSetFocus(b);
        QVERIFY(a->hasFocus());
        b->show();
        gsbSetFocus(b);
        QVERIFY(b->hasFocus());
        gsbSetFocus(nullptr);
    }
};

QTEST_MAIN(tst_mdlFocus)
#include "tst_mdlFocus.moc"
