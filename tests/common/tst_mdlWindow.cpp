#include "common/CommonUi.h"
#include "common/mdlWindow.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TitleBar.h"
#include "support/WindowBoxes.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTimer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <QtTest>

namespace mb = platform::msgbox;

namespace {

void wheel(QWidget *w, int delta)
{
    const QPointF pos(5, 5);
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class tst_mdlWindow : public QObject {
    Q_OBJECT

private slots:
    // One wheel event scrolls the target one line, forward up and backward down.
    void wheelHook()
    {
        QWidget form;
        auto *grid = new QListWidget(&form);
        auto *other = new QListWidget(&form);
        for (int i = 0; i < 100; ++i) {
            grid->addItem(QString::number(i));
            other->addItem(QString::number(i));
        }
        grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        grid->resize(100, 60);
        form.resize(300, 300);
        form.show();
        QScrollBar *bar = grid->verticalScrollBar();
        bar->setValue(10);

        gsbHookWheel(&form, grid);
        gsbHookWheel(&form, other); // ignored while a hook is in force
        wheel(&form, -120);
        QTRY_COMPARE(bar->value(), 11);
        wheel(&form, 360); // any distance: one line
        QTRY_COMPARE(bar->value(), 10);
        {
            // Horizontal scrolling is not a line step.
            const QPointF pos(5, 5);
            QWheelEvent h(pos, form.mapToGlobal(pos), QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&form, &h);
            QCoreApplication::processEvents();
            QCOMPARE(bar->value(), 10);
        }
        QCOMPARE(other->verticalScrollBar()->value(), 0);

        gsbUnhookWheel();
        gsbUnhookWheel(); // no further effect
        wheel(&form, -120);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 10);

        gsbHookWheel(&form, other); // after unhooking, a new grid can be hooked
        wheel(&form, -120);
        QTRY_COMPARE(other->verticalScrollBar()->value(), 1);
        gsbUnhookWheel();
    }

    // The limit counts code-page-932 bytes (a full-width character takes two). A key or paste that
    // would go past it is refused whole: the text is never cut at its tail.
    void limitTextInCp932Bytes()
    {
        QLineEdit edit;
        edit.show();
        gsbLimitText(&edit, 5);
        QTest::keyClicks(&edit, QStringLiteral("abcdefg"));
        QCOMPARE(edit.text(), QStringLiteral("abcde"));
        edit.setCursorPosition(0);
        QTest::keyClicks(&edit, QStringLiteral("x")); // typed at the front of a full box
        QCOMPARE(edit.text(), QStringLiteral("abcde"));
        edit.clear();
        edit.insert(QStringLiteral("あいう")); // 6 bytes, as a paste gives them
        QCOMPARE(edit.text(), QString());
        edit.insert(QStringLiteral("あい"));
        QCOMPARE(edit.text(), QStringLiteral("あい"));
        edit.insert(QStringLiteral("ｱ")); // half-width katakana: one byte
        QCOMPARE(edit.text(), QStringLiteral("あいｱ"));
        gsbLimitText(&edit, 3); // a second call changes the limit
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTest::keyClicks(&edit, QStringLiteral("a"));
        QCOMPARE(edit.text(), QStringLiteral("あい"));
        edit.setText(QStringLiteral("program text longer than the limit")); // set by code: left alone
        QCOMPARE(edit.text(), QStringLiteral("program text longer than the limit"));
    }

    // A paste that does not fit is refused whole, and the operator is told why at the box; text
    // the program sets past the limit tells nothing.
    void refusedPasteIsTold()
    {
        QWidget form;
        auto *edit = new QLineEdit(&form);
        form.resize(300, 120);
        form.show();
        QApplication::setActiveWindow(&form);
        edit->setFocus();
        gsbLimitText(edit, 20);
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QGuiApplication::clipboard()->setText(QStringLiteral("東京都千代田区丸の内一丁目"));
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("abc"));
        QLabel *note = nullptr;
        QTRY_VERIFY((note = form.findChild<QLabel *>(QStringLiteral("boxNotice"))) && note->isVisible());
        QVERIFY2(note->text().contains(QStringLiteral("半角20文字")), qPrintable(note->text()));
        QVERIFY2(note->text().contains(QStringLiteral("全角10文字")), qPrintable(note->text()));
        QVERIFY(form.rect().contains(note->geometry()));
        QVERIFY(!note->geometry().intersects(edit->geometry()));
        QVERIFY(edit->hasFocus());
        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), testsupport::waitBoundMs(10000)); // it goes by itself

        edit->setText(QStringLiteral("program text longer than the twenty bytes"));
        QCoreApplication::processEvents();
        QVERIFY(!note->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("program text longer than the twenty bytes"));
    }

    // A box limited in characters refuses whole what does not fit, however it arrives, and tells
    // it as the byte limit does; an edit that fits goes in, and a refusal by the box's own
    // validator is not a length and tells nothing.
    void charLimitRefusesWholeAndTells_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("selFrom");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("paste"); // empty: the key "9" is typed instead
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("told");
        QTest::newRow("paste past the limit") << "12" << 2 << 0 << "34567" << "12" << true;
        QTest::newRow("paste over all, too long") << "12" << 0 << 2 << "1234567" << "12" << true;
        QTest::newRow("paste over a part, too long") << "1234" << 1 << 1 << "7890" << "1234" << true;
        QTest::newRow("paste into a full box") << "123456" << 6 << 0 << "7" << "123456" << true;
        QTest::newRow("key into a full box") << "123456" << 6 << 0 << "" << "123456" << true;
        QTest::newRow("full-width counts one") << "" << 0 << 0 << "１２３４５６７" << "" << true;
        QTest::newRow("paste that fills it") << "12" << 2 << 0 << "3456" << "123456" << false;
        QTest::newRow("full-width that fits") << "" << 0 << 0 << "１２３４５６" << "１２３４５６" << false;
        QTest::newRow("paste over a part that fits") << "123456" << 1 << 3 << "abc" << "1abc56" << false;
        QTest::newRow("key that fits") << "12345" << 5 << 0 << "" << "123459" << false;
    }
    void charLimitRefusesWholeAndTells()
    {
        QFETCH(QString, start);
        QFETCH(int, selFrom);
        QFETCH(int, selLength);
        QFETCH(QString, paste);
        QFETCH(QString, after);
        QFETCH(bool, told);
        QWidget form;
        auto *edit = new QLineEdit(&form);
        form.resize(300, 120);
        form.show();
        QApplication::setActiveWindow(&form);
        edit->setFocus();
        limitBoxChars(edit, 6);
        QCOMPARE(edit->maxLength(), 6);
        edit->setText(start);
        edit->setSelection(selFrom, selLength);
        QSignalSpy edited(edit, &QLineEdit::textEdited);
        if (paste.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_9);
        } else {
            QGuiApplication::clipboard()->setText(paste);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(edit->text(), after);
        QCOMPARE(edited.isEmpty(), after == start); // a refused edit reports no change
        QCoreApplication::processEvents();
        auto *note = form.findChild<QLabel *>(QStringLiteral("boxNotice"));
        QCOMPARE(note && note->isVisible(), told);
        if (told)
            QCOMPARE(note->text(), QStringLiteral("入力できる文字数を超えています。（6文字まで）"));
        // Typing and undo go on as usual afterwards.
        edit->setText(QStringLiteral("12"));
        edit->end(false);
        QTest::keyClicks(edit, QStringLiteral("3456789"));
        QCOMPARE(edit->text(), QStringLiteral("123456"));
    }

    // Other ways in than the keyboard are refused the same way; a second call changes the limit;
    // letters refused by a validator set before tell nothing.
    void charLimitOtherWaysIn()
    {
        QWidget form;
        auto *edit = new QLineEdit(&form);
        form.resize(300, 120);
        form.show();
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        limitBoxChars(edit, 3);
        edit->insert(QStringLiteral("1234")); // as a drop or the menu's paste inserts
        QCOMPARE(edit->text(), QString());
        edit->insert(QStringLiteral("123"));
        QCOMPARE(edit->text(), QStringLiteral("123"));
        QLabel *note = nullptr;
        QTRY_VERIFY((note = form.findChild<QLabel *>(QStringLiteral("boxNotice"))) && note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("入力できる文字数を超えています。（3文字まで）"));
        note->hide();
        limitBoxChars(edit, 5);
        QCOMPARE(edit->maxLength(), 5);
        edit->insert(QStringLiteral("4"));
        edit->setCursorPosition(2);
        edit->insert(QStringLiteral("x"));
        QCOMPARE(edit->text(), QStringLiteral("1234"));
        QCoreApplication::processEvents();
        QVERIFY(!note->isVisible());
        edit->end(false);
        edit->insert(QStringLiteral("5"));
        QCOMPARE(edit->text(), QStringLiteral("12345"));
        edit->clear();
        edit->insert(QStringLiteral("123456"));
        QCOMPARE(edit->text(), QString());
        QTRY_VERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("入力できる文字数を超えています。（5文字まで）"));
        // Text the program sets is cut by the box as ever, and tells nothing.
        note->hide();
        edit->setText(QStringLiteral("9876543"));
        QCOMPARE(edit->text(), QStringLiteral("98765"));
        QCoreApplication::processEvents();
        QVERIFY(!note->isVisible());
    }

    void shellOpenGoesThroughTheSeam()
    {
        QList<QUrl> opened;
        setShellOpenHandler([&](const QUrl &u) {
            opened << u;
            return true;
        });
        QString path = QStringLiteral("/tmp/集計");
        gsbShellOpen(nullptr, path);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/集計"))});
        QCOMPARE(path, QStringLiteral("/tmp/集計"));
        setShellOpenHandler({});
    }

    void smallHelpers()
    {
        auto *w = new QWidget;
        w->resize(100, 80);
        w->show();
        QVERIFY(gfnfIsFormLoaded(w));
        gsbSetTopMost(w);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->isVisible());
        QCOMPARE(w->size(), QSize(100, 80));
        auto *child = new QWidget(w);
        QVERIFY(!gfnfIsFormLoaded(child));
        auto *screen = new QWidget(w); // a screen shown inside the frame window
        gsbRegisterLoadedForm(screen);
        QVERIFY(gfnfIsFormLoaded(screen));
        delete w;
        QVERIFY(!gfnfIsFormLoaded(w)); // compared by address only
        QVERIFY(!gfnfIsFormLoaded(screen));

        QCOMPARE(int(gfniGetVScrollWidth()), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) * 15);

        QLineEdit edit;
        edit.setText(QStringLiteral("1234"));
        edit.hide();
        gsbShowSelectAll(&edit);
        QVERIFY(!edit.isHidden());
        QCOMPARE(edit.selectedText(), QStringLiteral("1234"));
    }

    // A busy step shows the wait cursor and drops what was clicked meanwhile; a box asked during it
    // shows the ordinary pointer and its text breaks only where the text says.
    void busyCursorAndBoxes()
    {
        QPushButton button(QStringLiteral("x"));
        button.resize(80, 30);
        button.show();
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
        {
            BusyCursor busy;
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            const QPointF at(5, 5);
            QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton,
                                                                 Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton,
                                                                 Qt::NoButton, Qt::NoModifier));
        }
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 0);
        QVERIFY(!QApplication::overrideCursor());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 1);

        const auto previous = platform::msgbox::handler();
        platform::installQtMessageBoxes();
        QString shown;
        bool wraps = true;
        Qt::CursorShape cursor = Qt::WaitCursor;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            shown = label->text();
            wraps = label->wordWrap();
            // Every line whole: the label is as wide as its longest line.
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(shown.section(QLatin1Char('\n'), 0, 0)));
            if (qEnvironmentVariableIsSet("RUD_GRAB_DIR"))
                box->grab().save(qEnvironmentVariable("RUD_GRAB_DIR") + QStringLiteral("/msgbox.png"));
            cursor = QApplication::overrideCursor()->shape();
            box->accept();
        });
        {
            BusyCursor busy;
            platform::msgbox::show(QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が見つかりません。\r再インストールしてください。"), mb::Critical,
                                   QStringLiteral("t"));
        }
        platform::msgbox::setHandler(previous);
        QCOMPARE(shown, QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が見つかりません。\n再インストールしてください。"));
        QVERIFY(!wraps);
        QCOMPARE(cursor, Qt::ArrowCursor);
        QVERIFY(!QApplication::overrideCursor());
    }

    void boxLinesStayWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        const QString t = QStringLiteral("t");
        QTest::newRow("folder") << QStringLiteral("集計ファイルの保存先フォルダが存在しません。正しいフォルダを指定して下さい。") << t;
        QTest::newRow("link gone") << QStringLiteral("リモートモデムとの接続が切れています。Mainプログラムは書き込んでいません。接続し直してください。") << t;
        QTest::newRow("two lines") << QStringLiteral("このアプリケーションで使用しているファイル(Regist.dat)が見つかりません。\r再インストールしてください。") << t;
        QTest::newRow("setting") << QStringLiteral("このアプリケーションで使用している設定(PCSetting.ini の [Database] Password)が見つかりません。\r\n"
                                                   "再インストールしてください。") << t;
        const QString program = QStringLiteral("RUD-9286データ入力ソフト");
        const QString collector = QStringLiteral("RUD-9286 集計ソフト");
        QTest::newRow("short text, program title") << QStringLiteral("自動集計を開始しますか？") << program;
        QTest::newRow("written, program title") << QStringLiteral("登録データの書き込みが完了しました。") << program;
        QTest::newRow("digits, program title") << QStringLiteral("電話番号の桁数が違います。") << program;
        QTest::newRow("short text, collector title") << QStringLiteral("電話番号の桁数が違います。") << collector;
    }

    // The real box, once it has settled: as wide as its longest line, each line of the text on one
    // line of the label, within the screen.
    void boxLinesStayWhole()
    {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        const auto previous = platform::msgbox::handler();
        platform::installQtMessageBoxes();
        QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        QString failure = QStringLiteral("no box");
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Whatever the box does once it is up (layout requests, a second sizing) is done first.
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            failure.clear();
            const QFontMetrics fm(label->font());
            for (const QString &line : lines)
                if (fm.horizontalAdvance(line) > label->contentsRect().width())
                    failure += QStringLiteral("line cut: %1 (%2 > %3); ").arg(line).arg(fm.horizontalAdvance(line)).arg(label->contentsRect().width());
            if (label->height() >= (lines.size() + 1) * fm.lineSpacing())
                failure += QStringLiteral("more lines than the text has (%1 px high); ").arg(label->height());
            if (box->width() > box->screen()->availableGeometry().width())
                failure += QStringLiteral("wider than the screen; ");
            // The whole title fits as a window manager draws it: centred over the bar in a bold
            // font up to a quarter larger than the program's, three buttons of a bar's height (the
            // font's and 4 px) on one side, so three bar heights kept on each side.
            QFont bold = box->font();
            bold.setBold(true);
            bold.setPointSizeF(bold.pointSizeF() * 1.25);
            const QFontMetrics tm(bold);
            const int bar = tm.height() + 4;
            if (box->width() < tm.horizontalAdvance(box->windowTitle()) + 2 * 3 * bar)
                failure += QStringLiteral("title cut (%1 px wide, %2 needed); ").arg(box->width()).arg(tm.horizontalAdvance(box->windowTitle()) + 2 * 3 * bar);
            box->grab().save(testsupport::shotDir() + QStringLiteral("/msgbox_%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
            box->accept();
        });
        platform::msgbox::show(text, mb::Exclamation, caption);
        platform::msgbox::setHandler(previous);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void boxPlacedByItsFinalSize_data()
    {
        QTest::addColumn<int>("ownerX"); // -1: no owner on the screen (the collector behind its icon)
        QTest::newRow("no owner") << -1;
        QTest::newRow("owner in the middle") << 150;
        QTest::newRow("owner at the right edge") << 10000;
        QTest::newRow("owner at the left edge") << -10000;
    }

    // A box much wider than Qt's first guess stands centred on its owner (on the screen without one)
    // by its final size, whole within the screen's free area.
    void boxPlacedByItsFinalSize()
    {
        QFETCH(int, ownerX);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        owner.resize(300, 200);
        if (ownerX != -1) {
            owner.move(std::clamp(ownerX, area.left() - 250, area.right() - 50), area.top() + 100);
            owner.show();
            owner.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&owner, testsupport::waitBoundMs(5000)));
        }
        const QString name = QStringLiteral("C:/RUD-9286/集計ファイル/001_日報_2026.xlsx");
        const QString text = QStringLiteral("開くことができない集計ファイルがあったため、別の名前で残して新しく作成しました。\r\n") + name;
        const auto previous = platform::msgbox::handler();
        platform::installQtMessageBoxes();
        QRect box;
        QRect frame;
        QTimer::singleShot(0, [&] {
            auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shown)
                return;
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            box = shown->geometry();
            frame = shown->frameGeometry();
            shown->accept();
        });
        platform::msgbox::show(text, mb::Exclamation, QStringLiteral("RUD-9286 自動集計"));
        platform::msgbox::setHandler(previous);
        QVERIFY(box.isValid());
        QVERIFY2(box.width() > 500, "the text is wider than a box Qt first makes");
        QVERIFY2(area.contains(frame) && area.contains(box), qPrintable(QStringLiteral("box %1,%2 %3x%4 off the screen").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        const QPoint want = ownerX == -1 ? area.center() : owner.frameGeometry().center();
        // Centred where the screen leaves room, else as near as it can stand.
        const int dx = std::abs(box.center().x() - want.x());
        const bool roomLeft = want.x() - box.width() / 2 >= area.left();
        const bool roomRight = want.x() + box.width() / 2 <= area.right();
        if (roomLeft && roomRight)
            QVERIFY2(dx <= 1, qPrintable(QStringLiteral("centre %1, owner's %2").arg(box.center().x()).arg(want.x())));
        else
            QVERIFY(roomLeft ? frame.right() == area.right() : frame.left() == area.left());
    }

    void titleBarBoxes_data()
    {
        QTest::addColumn<int>("boxes");
        using platform::TitleBox;
        QTest::newRow("none") << 0;
        QTest::newRow("close only") << int(TitleBox::Close);
        QTest::newRow("minimise only") << int(TitleBox::Minimize);
        QTest::newRow("all three") << int(TitleBox::Minimize | TitleBox::Maximize | TitleBox::Close);
    }

    // A window has the boxes it is given and no others; what it has no box for, the window manager
    // cannot do to it; the program closes it whatever its boxes.
    void titleBarBoxes()
    {
        QFETCH(int, boxes);
        using platform::TitleBox;
        const auto has = [&](TitleBox b) { return (boxes & int(b)) != 0; };
        QDialog window;
        window.resize(200, 100);
        platform::setTitleBarBoxes(&window, platform::TitleBoxes::fromInt(boxes));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testsupport::waitBoundMs(5000)));
        const Qt::WindowFlags flags = window.windowFlags();
        QCOMPARE(bool(flags & Qt::WindowMinimizeButtonHint), has(TitleBox::Minimize));
        QCOMPARE(bool(flags & Qt::WindowMaximizeButtonHint), has(TitleBox::Maximize));
        QCOMPARE(bool(flags & Qt::WindowCloseButtonHint), has(TitleBox::Close));
        QVERIFY(flags & Qt::WindowTitleHint);

        window.showMinimized();
        if (!has(TitleBox::Minimize))
            QTRY_VERIFY(!window.isMinimized());
        window.showNormal();

        QCOMPARE(testsupport::closeFromWindowManager(&window), has(TitleBox::Close));
        if (window.isVisible()) {
            window.close();
            QVERIFY(!window.isVisible());
        }
    }

    // Taking the close box away leaves the others: the frame window keeps minimise and maximise.
    void removeCloseKeepsTheOtherBoxes()
    {
        QWidget frame;
        frame.resize(200, 100);
        frame.show();
        gsbRemoveCloseMenu(&frame);
        QVERIFY(frame.isVisible());
        // Asked again once shown, it changes nothing: the window is not hidden and shown anew.
        int hides = 0;
        auto *spy = new testsupport::EventCounter(&frame, QEvent::Hide, &hides);
        const WId native = frame.winId();
        gsbRemoveCloseMenu(&frame);
        QCOMPARE(hides, 0);
        QCOMPARE(frame.winId(), native);
        delete spy;
        const Qt::WindowFlags flags = frame.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!testsupport::closeFromWindowManager(&frame));
        QDialog dialog;
        gsbRemoveCloseMenu(&dialog);
        QCOMPARE(platform::titleBarBoxes(&dialog), platform::TitleBoxes());
    }

    // A question taken back by the program closes at once, unanswered, whatever its default button.
    void withdrawnQuestionCloses()
    {
        const auto previous = platform::msgbox::handler();
        platform::installQtMessageBoxes();
        bool wasOpen = false;
        QTimer::singleShot(0, [&] {
            wasOpen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
            platform::msgbox::withdraw(2); // no box there: nothing happens
            QVERIFY(QApplication::activeModalWidget());
            platform::msgbox::withdraw(1);
        });
        const int answer = platform::msgbox::show(QStringLiteral("書き込みます。よろしいですか？"), mb::YesNo | mb::Question, QStringLiteral("t"));
        platform::msgbox::setHandler(previous);
        QVERIFY(wasOpen);
        QCOMPARE(answer, int(platform::msgbox::IdNo));
        QCOMPARE(platform::msgbox::openCount(), 0);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Dark on the top and left, light on the bottom and right.
    void sunkenBorder()
    {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        {
            QPainter p(&img);
            gsbDraw3DBorder(p, 15 * 5, 15 * 5, 15 * 30, 15 * 30);
        }
        const QPalette pal = QApplication::palette();
        QCOMPARE(img.pixel(10, 5), pal.color(QPalette::Dark).rgb());
        QCOMPARE(img.pixel(5, 10), pal.color(QPalette::Dark).rgb());
        QCOMPARE(img.pixel(10, 6), pal.color(QPalette::Shadow).rgb());
        QCOMPARE(img.pixel(10, 30), pal.color(QPalette::Light).rgb());
        QCOMPARE(img.pixel(30, 10), pal.color(QPalette::Light).rgb());
        QCOMPARE(img.pixel(30, 30), pal.color(QPalette::Light).rgb());
        QCOMPARE(img.pixel(10, 29), pal.color(QPalette::Midlight).rgb());
        QCOMPARE(img.pixel(15, 15), QColor(Qt::magenta).rgb());
    }
};

QTEST_MAIN(tst_mdlWindow)
#include "tst_mdlWindow.moc"
