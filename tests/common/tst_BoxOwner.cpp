// Boxes and windows outlive the window they stand over: an owner that ends while its box is open
// (a progress window at the end of its read, the alarm list closing itself, a window deleted
// outright) leaves the box up until it is answered, and the answer is the one clicked. And the
// owner of a box opened while a window just hidden still counts as the active one.
#include "common/CommonUi.h"
#include "common/ProgressSource.h"
#include "common/frmProgress.h"
#include "common/mdlModelessMsg.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "platform/WindowOwner.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace mb = platform::msgbox;

namespace {

// The box of the kind now up: the active modal window.
QWidget *openBox() { return QApplication::activeModalWidget(); }

// Clicks a button of a message box, or the named button of the program's own box.
bool clickButton(QWidget *box, QMessageBox::StandardButton standard, const QString &name = QString())
{
    QAbstractButton *button = nullptr;
    if (auto *m = qobject_cast<QMessageBox *>(box))
        button = m->button(standard);
    else if (box)
        button = box->findChild<QPushButton *>(name);
    if (!button)
        return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

} // namespace

class tst_BoxOwner : public QObject {
    Q_OBJECT

    std::unique_ptr<common_ui::CommonUi> m_commonUi;

    // A window of its own, shown and active: what a box opened now belongs to.
    static bool showActive(QWidget *w)
    {
        w->show();
        w->activateWindow();
        return QTest::qWaitForWindowActive(w, testsupport::waitBoundMs(5000));
    }

private slots:
    void initTestCase()
    {
        m_commonUi = std::make_unique<common_ui::CommonUi>();
        platform::installQtMessageBoxes();
    }
    void cleanupTestCase()
    {
        mb::setHandler({});
        m_commonUi.reset();
    }

    void aBoxOutlivesItsOwner_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deferred");
        for (const char *kind : {"question", "message", "modeless", "progress"}) {
            QTest::addRow("%s, its owner closes itself", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, its owner deleted", kind) << QString::fromLatin1(kind) << false;
        }
    }

    // The owner ends inside the box's own loop (as a progress window deleted after its read, or
    // the alarm list closed by the device, or deleted outright); the box stays up, stands alone,
    // and gives the answer clicked afterwards.
    void aBoxOutlivesItsOwner()
    {
        QFETCH(QString, kind);
        QFETCH(bool, deferred);
        auto *owner = new QDialog;
        owner->setWindowTitle(QStringLiteral("処理中"));
        owner->resize(320, 120);
        QPointer<QDialog> ownerAlive = owner;
        QVERIFY(showActive(owner));

        QString wrong = QStringLiteral("no box came");
        bool answered = false;
        QTimer watch;
        watch.setInterval(10);
        QPointer<QWidget> box;
        bool ownerEnded = false;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!ownerEnded) {
                box = openBox();
                if (!box || !box->isVisible())
                    return;
                if (platform::ownerOf(box) != owner) {
                    wrong = QStringLiteral("the box does not belong to the active window");
                    watch.stop();
                    box->close();
                    return;
                }
                ownerEnded = true;
                if (deferred)
                    owner->deleteLater();
                else
                    delete owner;
                return;
            }
            // The owner has gone by now (deleted later: from this loop's next round).
            if (ownerAlive)
                return;
            watch.stop();
            if (!box || !box->isVisible()) {
                wrong = QStringLiteral("the box went with its owner");
                return;
            }
            wrong = platform::ownerOf(box) ? QStringLiteral("the box still names its owner") : QString();
            if (kind == QLatin1String("progress")) {
                answered = progressWindow() == box;
                gsbCloseProgress();
            } else {
                answered = clickButton(box, kind == QLatin1String("message") ? QMessageBox::Ok : QMessageBox::No,
                                       QStringLiteral("cmdNo"));
            }
        });
        watch.start();

        int answer = 0;
        if (kind == QLatin1String("question")) {
            answer = mb::show(QStringLiteral("登録データを読み込みますか？"), mb::YesNo | mb::Question, QStringLiteral("RUD-9286データ入力ソフト"));
        } else if (kind == QLatin1String("message")) {
            answer = mb::show(QStringLiteral("トップ画面で終了して下さい。"), mb::Exclamation | mb::SystemModal, QStringLiteral("RUD-9286データ入力ソフト"));
        } else if (kind == QLatin1String("modeless")) {
            QString prompt = QStringLiteral("集計ファイルを作成しますか？");
            QString caption = QStringLiteral("RUD-9286データ入力ソフト");
            answer = gfniModelessMsg(prompt, caption, 2, MODELESS_YES_NO, false);
        } else {
            // A modal run: the window's loop runs until the window is closed.
            gsbShowProgress(PROGRESS_LAN_RECEIVE_REGISTRATION, nullptr, nullptr, nullptr, 1);
        }
        watch.stop();
        delete ownerAlive.data();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(answered);
        if (kind == QLatin1String("question"))
            QCOMPARE(answer, int(mb::IdNo));
        else if (kind == QLatin1String("message"))
            QCOMPARE(answer, int(mb::IdOk));
        else if (kind == QLatin1String("modeless"))
            QCOMPARE(answer, 7);
        else
            QVERIFY(!gfnfIsProgressLoaded());
    }

    // The window manager's activation of a window may reach the program after the window was
    // hidden (or its deactivation not yet): a window just hidden then still counts as the active
    // one. A box opened then belongs to the window below it (the alarm list below the progress
    // window here), not to the hidden one nor to the program's window.
    void aWindowJustHiddenCountsAsTheWindowBelow()
    {
        QWidget frame;
        frame.resize(600, 400);
        platform::setProgramWindow(&frame);
        QVERIFY(showActive(&frame));
        QDialog list;
        platform::setOwner(&list, &frame);
        list.resize(400, 250);
        QVERIFY(showActive(&list));
        QDialog progress;
        platform::setOwner(&progress, &list);
        progress.resize(300, 100);
        QVERIFY(showActive(&progress));

        progress.hide();
        QApplication::setActiveWindow(&progress); // the late activation
        QCOMPARE(QApplication::activeWindow(), &progress);
        QWidget *boxOwner = nullptr;
        QTimer::singleShot(0, this, [&] {
            if (QWidget *box = openBox()) {
                boxOwner = platform::ownerOf(box);
                clickButton(box, QMessageBox::Ok);
            }
        });
        mb::show(QStringLiteral("登録データの読み込みが完了しました。"), mb::OkOnly, QStringLiteral("RUD-9286データ入力ソフト"));
        platform::setProgramWindow(nullptr);
        QCOMPARE(boxOwner, &list);
    }
};

QTEST_MAIN(tst_BoxOwner)
#include "tst_BoxOwner.moc"
