// The device settings, the transfer operation settings and the tree editor each work on a
// connection of their own: switching among them within one turn of the event loop, so that the
// screens left are unloaded only after the next one is loaded, leaves the shown screen's store open.
#include "FlowFixture.h"
#include "support/ScreenRig.h"

#include "common/SpreadGrid.h"
#include "editors/flow/FlowScreens.h"
#include "editors/setting/frmSetting.h"
#include "editors/tensou/frmTensouSetting.h"
#include "editors/tree/frmTourokuTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {

struct Switches : testsupport::ScreenRig<FlowDb> {
    Switches()
    {
        setting::registerSettingScreen();
        tensou::registerTensouSettingScreen();
        editors::tree::registerTreeScreen();
        flow::registerFlowScreens();
        showFrame(1000, 900, true);
    }
    ~Switches() { closeFrame(); }
};

// A screen, what it opens on, and one write through its store that the test checks in the file.
struct Target {
    const char *form;
    screens::ScreenArgs args;
    std::function<void(Switches &)> prepare; // the rows the write needs, before any screen opens
    std::function<void(Switches &)> write;   // QVERIFY/QCOMPARE inside
};

const Target kTargets[] = {
    {"frmSetting", {},
     [](Switches &s) {
         // The calling time applies to a dial-in type whose second destination is called.
         s.data.connectType(2);
         s.data.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '12', fldTEL2 = '34', fldCall1To2 = -1 WHERE fldOrder = 540"));
     },
     [](Switches &s) {
         auto *grid = s.need<common_ui::SpreadGrid>(QStringLiteral("sstAllSetting"), __FILE__, __LINE__);
         grid->setActiveCell(8, 3);
         QTest::keyRelease(grid, Qt::Key_Down);
         QTest::keyClick(grid, Qt::Key_2);
         QTest::keyClick(grid, Qt::Key_5);
         QCOMPARE(s.data.at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 550")).toInt(), 25);
     }},
    {"frmTensouSetting", screens::ScreenArgs{.showModeNo = 2, .callDataNo = 108}, {},
     [](Switches &s) {
         QTest::mouseClick(s.need<QPushButton>(QStringLiteral("cmdTenKey2_2"), __FILE__, __LINE__), Qt::LeftButton);
         QTest::mouseClick(s.need<QPushButton>(QStringLiteral("cmdTenKey2_5"), __FILE__, __LINE__), Qt::LeftButton);
         QCOMPARE(s.data.itemValue(108), 25);
     }},
    {"frmTourokuTree", screens::ScreenArgs{.editTransKind = 1}, {},
     [](Switches &s) {
         auto *name = s.need<QLineEdit>(QStringLiteral("txtPatternName"), __FILE__, __LINE__);
         name->setFocus();
         name->selectAll();
         for (QChar c : QStringLiteral("ABC")) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
             QApplication::sendEvent(name, &press);
         }
         s.need<QPushButton>(QStringLiteral("cmdPrint"), __FILE__, __LINE__)->setFocus(); // leaving the box stores it
         QCOMPARE(s.data.at(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldTreeNo = 1 AND fldGroupNo = 0")).toString(),
                  QStringLiteral("ABC"));
     }},
};

} // namespace

class tst_ScreenSwitch : public QObject {
    Q_OBJECT
private slots:
    void storeOfTheShownScreenStaysOpen_data();
    void storeOfTheShownScreenStaysOpen();
};

void tst_ScreenSwitch::storeOfTheShownScreenStaysOpen_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("last");
    // Every order of the three: the first is shown, the other two follow within one turn.
    const int orders[][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto &o : orders)
        QTest::addRow("%s-%s-%s", kTargets[o[0]].form, kTargets[o[1]].form, kTargets[o[2]].form) << o[0] << o[1] << o[2];
}

void tst_ScreenSwitch::storeOfTheShownScreenStaysOpen()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, last);
    Switches s;
    if (kTargets[last].prepare)
        kTargets[last].prepare(s);
    s.openForm(QLatin1String(kTargets[first].form), kTargets[first].args);
    QCOMPARE(s.current(), QLatin1String(kTargets[first].form));

    s.frame->changeForm(QLatin1String(kTargets[second].form), nullptr, kTargets[second].args);
    s.frame->changeForm(QLatin1String(kTargets[last].form), nullptr, kTargets[last].args);
    s.settle(); // the two screens left are unloaded now, after the last one was loaded
    QCOMPARE(s.current(), QLatin1String(kTargets[last].form));

    kTargets[last].write(s);
}

QTEST_MAIN(tst_ScreenSwitch)
#include "tst_ScreenSwitch.moc"
