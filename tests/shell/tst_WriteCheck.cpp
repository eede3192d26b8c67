// The consistency check before a card write, as a new user meets it: a destination that breaks a
// rule blocks the write in the error list; once fixed, the write goes on without the list.

#include "ShellFixture.h"

#include "support/CloseDialogHelper.h"

#include "registration/ui/frmErrorList.h"

#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Clicks through the real shell from the top screen to the write button and checks whether the
// error list or the card screen comes next. The SQL helpers change the working database directly,
// so they run only after cmdNew has led to the edit menu. validSelection lays down a base state,
// and each test then brings in the one finding it is about. The last test needs no shell: it fills
// the list dialog by hand and checks its rows, buttons and keys.
class tst_WriteCheck : public QObject {
    Q_OBJECT
private slots:
    void brokenRuleBlocksTheWriteUntilFixed();
    void cautionsOnlyInform();
    void errorListControls();
};

namespace {

// Each call opens Work.dat anew for one statement. A failed QVERIFY marks the test as failed but
// returns only from this helper, so the calling test runs on.
void exec(const QString &sql, const QVariantList &params = {})
{
    auto db = platform::Database::open(gsWorkDatPath, testsupport::testDbPassword());
    QVERIFY(db);
    QVERIFY2(db->execute(sql, params), qPrintable(db->lastError()));
}

// Selection pattern 1 with one entry to destination 1, manual mode selection 1, connection type 0.
void validSelection(int lineType)
{
    // Only the selection transfer stays switched on. The blocking test compares the whole list
    // with a single row, so a finding from another function would break it.
    exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = -1, fldSentakuUse = -1, fldTreeUse = 0, fldDirectUse = 0, fldMuzyoukenUse = 0, "
                        "fldCSUse = 0, fldOutouUse = 0, fldTimerUse = 0"));
    exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = 1 AND fldOrder = 1"));
    exec(QStringLiteral("UPDATE tblSetting SET fldData = '0311112222' WHERE fldSetNo = 3 AND fldOrder = 1"));
    exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 300"));
    exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldOrder = 570"));
    // Item 108 is the call time: 30 limits it, while cautionsOnlyInform later sets 0 to raise its
    // caution.
    exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 30 WHERE fldItemNo = 108"));
    exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 1 WHERE fldItemNo = 105"));
    // Emptied first, so that the row inserted next is the only destination and the blocking test
    // can later correct it with an UPDATE that has no WHERE.
    exec(QStringLiteral("DELETE FROM tblTransList"));
    exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (1, '営業', '0312345678', ?, 1)"),
         {lineType});
    // Points the entry at destination 1, the row just inserted. The UPDATE relies on the row for
    // group 1, step 1 being there already; without it nothing would change and no error would
    // show.
    exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = -1, fldSelectNo = '1', fldTransNo1 = 1 WHERE fldGroupNo = 1 AND fldStepNo = 1"));
}

void clickTool(ShellFixture &f, const char *name)
{
    auto *b = f.find<QToolButton>(name);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

void tst_WriteCheck::brokenRuleBlocksTheWriteUntilFixed()
{
    ShellFixture f;
    f.showTop();
    clickTool(f, "cmdNew");
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu"));
    validSelection(0); // a dial-in destination under a general connection: not allowed
    QStringList rows;
    // Starts at the value the check below rejects, so only a real look at the button can make it
    // pass.
    bool nextEnabled = true;
    testsupport::CloseDialogHelper back(QStringLiteral("cmdBack"), [&](QWidget *dialog) {
        auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("lvwError"));
        // Without the tree, rows stays empty and the comparison below fails, rather than the loop
        // running into a null pointer.
        for (int i = 0; list && i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(1) + QLatin1Char('|')
                    + list->topLevelItem(i)->text(2);
        nextEnabled = dialog->findChild<QPushButton *>(QStringLiteral("cmdNext"))->isEnabled();
        if (!qEnvironmentVariableIsEmpty("RUD_GRAB"))
            dialog->grab().save(QStringLiteral("/tmp/frmErrorList.png"));
    });
    clickTool(f, "cmdFileTouroku");
    QVERIFY(back.found());
    QTRY_VERIFY(back.closed());
    // The exact list is expected: one row, its three columns joined by bars. That single 警告 is
    // enough to disable cmdNext.
    QCOMPARE(rows, QStringList{QStringLiteral("選択転送|選択転送1の転送先に使用できない転送種別が登録されています。|警告")});
    QVERIFY(!nextEnabled);
    QCOMPARE(f.current(), QStringLiteral("frmEditMenu")); // nothing written

    // The user fixes the destination: no list, the write goes on.
    exec(QStringLiteral("UPDATE tblTransList SET fldLineType = 1"));
    clickTool(f, "cmdFileTouroku");
    QCOMPARE(f.current(), QStringLiteral("frmCardLANTouroku"));
}

void tst_WriteCheck::cautionsOnlyInform()
{
    ShellFixture f;
    f.showTop();
    clickTool(f, "cmdNew");
    validSelection(1);
    exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 0 WHERE fldItemNo = 108")); // call time unlimited
    // Starts false, the opposite of what is expected, so the callback has to have seen the button
    // enabled.
    bool nextEnabled = false;
    testsupport::CloseDialogHelper next(QStringLiteral("cmdNext"), [&](QWidget *dialog) {
        nextEnabled = dialog->findChild<QPushButton *>(QStringLiteral("cmdNext"))->isEnabled();
    });
    clickTool(f, "cmdFileTouroku");
    QVERIFY(next.clicked());
    QVERIFY(nextEnabled);
    QCOMPARE(f.current(), QStringLiteral("frmCardLANTouroku"));
}

void tst_WriteCheck::errorListControls()
{
    registration::ui::frmErrorList dialog;
    registration::check::Findings findings;
    // The first argument is the severity: 2 gives a caution (注意), 1 a warning (警告). The caution is
    // added first, yet the warning is expected in row 0 and the caution in row 1, so warnings come
    // before cautions whatever the order of adding.
    registration::check::AddErrItem(findings, 2, 6, 9);
    registration::check::AddErrItem(findings, 1, 3, 17, QStringLiteral("ツリー転送1 ﾀﾞｲﾔﾙ3"));
    dialog.setFindings(findings);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("エラー一覧"));
    auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("lvwError"));
    QVERIFY(list);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("登録の種類"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("種類"));
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("警告"));
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("お待たせ"));
    QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("注意"));
    QVERIFY(!list->topLevelItem(1)->icon(0).isNull());
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("cmdNext"))->isEnabled());
    // isHidden rather than !isVisible: the dialog is not shown yet, so every button is still
    // invisible, and only one hidden explicitly passes.
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("cmdHelp"))->isHidden());
    // Enter does nothing while 次へ is disabled; Esc is 戻る.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.IsContinued());
    // Only cautions: Enter is 次へ.
    registration::check::Findings cautions;
    // The same dialog is used again, so setFindings must also enable cmdNext anew once no warning
    // is left, and IsContinued must turn from false to true.
    registration::check::AddErrItem(cautions, 2, 6, 9);
    dialog.setFindings(cautions);
    dialog.show();
    QTest::keyClick(dialog.findChild<QPushButton *>(QStringLiteral("cmdNext")), Qt::Key_Return);
    QVERIFY(dialog.IsContinued());
}

QTEST_MAIN(tst_WriteCheck)
#include "tst_WriteCheck.moc"
