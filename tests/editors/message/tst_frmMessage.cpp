// The message channel screen, driven offscreen inside the frame window on a fresh working database.
#include "editors/FlowFixture.h"

#include "common/SpreadGrid.h"
#include "common/mdlMessage.h"
#include "editors/flow/FlowScreens.h"
#include "editors/message/MessageStore.h"
#include "editors/message/frmMessage.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/mdlUsedTrans.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/ScreenRig.h"
#include "support/WriteFault.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using common_ui::SpreadGrid;
using messagech::frmMessage;

namespace {

// The frame window on a fresh database with the flow and message screens registered. Tests put
// their rows into the database first and then call open(), which shows the stored state.
struct Screens : testsupport::ScreenRig<FlowDb> {
    Screens()
    {
        // The flow screens are needed too, since one test enters the channel screen from the call
        // flow and goes back to it.
        flow::registerFlowScreens();
        messagech::registerMessageScreens();
        showFrame(900, 620);
    }
    ~Screens()
    {
        closeFrame();
        // The print handler is global; clearing it here covers the test that sets one and changes
        // nothing for the others.
        print::setPrintDialogHandler({});
    }
    void open(int ch)
    {
        openForm(QStringLiteral("frmMessage"), screens::ScreenArgs{.defaultSelCh = ch});
        // Cleared after the screen has loaded, so a later true comes from an edit made by the
        // test.
        gfDataChanged = false;
    }
    frmMessage *form() const { return screen<frmMessage>(); }
    SpreadGrid *list() const { return find<SpreadGrid>(QStringLiteral("ssMessageList")); }
    QTabBar *tabs() const { return find<QTabBar>(QStringLiteral("tabMessage")); }
    QLineEdit *comment() const { return find<QLineEdit>(QStringLiteral("txtComment")); }
    void chooseRow(int row)
    {
        // The row is set directly; the mouse release then makes the screen take it over into the
        // comment box.
        list()->setActiveCell(row, 3);
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }
};

using testsupport::click;

// Clicks the check box of row r of a check-box grid with the mouse, on the box the style draws there.
void clickBox(SpreadGrid *g, int r)
{
    // Grid rows count from 1 and model rows from 0, while the column number is the same in both:
    // the box of row 2 is model row 1, column 1.
    const QModelIndex cell = g->model()->index(r - 1, 1);
    QVERIFY(g->isVisible());
    QStyleOptionViewItem opt;
    opt.initFrom(g->viewport());
    opt.rect = g->visualRect(cell);
    // Without this feature the style reserves no place for a check box and would give an empty
    // rectangle.
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    // The box is placed by the cell's alignment, so the model's value must be used for the point
    // to lie on the drawn box.
    opt.displayAlignment = Qt::Alignment(g->model()->data(cell, Qt::TextAlignmentRole).toInt());
    opt.index = cell;
    const QPoint at = g->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, g->viewport()).center();
    // A row scrolled out of view would put the point outside the viewport and the click would hit
    // nothing.
    QVERIFY(g->viewport()->rect().contains(at));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class tst_frmMessage : public QObject {
    Q_OBJECT
private slots:
    void opensOnTheTabOfTheChannel_data();
    void opensOnTheTabOfTheChannel();
    void commentsAreStoredAndShown();
    void useFlagsOfEditableChannels();
    void failedWritesAreToldAndShowWhatIsStored_data();
    void failedWritesAreToldAndShowWhatIsStored();
    void marksFollowTheKinds();
    void printsAllChannels();
    void backToTheFlow();
};

// The row is the channel's place within its tab, counted from 1. Channel 0 asks for no particular
// channel and lands on the first row of the first tab.
void tst_frmMessage::opensOnTheTabOfTheChannel_data()
{
    QTest::addColumn<int>("ch");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("activeRow");
    QTest::newRow("general button") << 0 << 1 << 5 << 1;
    // The tree tab covers channels 27 to 208, which is 182 rows, and 118 - 27 + 1 = 92.
    QTest::newRow("tree 2 first menu") << 118 << 4 << 182 << 92;
    // 250 and 251 lie above the last channel, 249. They select a tab, and its first row becomes
    // active.
    QTest::newRow("voice-warp call") << 250 << 6 << 11 << 1;
    QTest::newRow("hold voice-warp call") << 251 << 8 << 3 << 1;
    QTest::newRow("direct") << 26 << 3 << 1 << 1;
    // This tab starts at channel 240: 245 - 240 + 1 = 6.
    QTest::newRow("answer-only 245") << 245 << 9 << 10 << 6;
}

void tst_frmMessage::opensOnTheTabOfTheChannel()
{
    QFETCH(int, ch);
    QFETCH(int, tab);
    QFETCH(int, rows);
    QFETCH(int, activeRow);
    Screens s;
    // Channel 0 is mapped to 1, the channel the screen will then select. Numbers above 249 are cut
    // to 249 to give a valid row; their comment is not checked below.
    s.data.comment(ch ? std::min(ch, 249) : 1, QStringLiteral("案内%1").arg(ch));
    s.open(ch);
    QCOMPARE(s.form()->currentTab(), tab);
    // The screen counts its tabs from 1, the tab bar from 0.
    QCOMPARE(s.tabs()->currentIndex(), tab - 1);
    QCOMPARE(s.list()->maxRows(), rows);
    QCOMPARE(s.list()->activeRow(), activeRow);
    if (ch <= 249)
        QCOMPARE(s.comment()->text(), QStringLiteral("案内%1").arg(ch));
    if (ch == 118) {
        QCOMPARE(s.list()->text(92, 2), QStringLiteral("118"));
        // The active row has its own colour; row 91 beside it shows the normal one.
        QCOMPARE(s.list()->shownBackColor(92, 2), QColor(198, 225, 255));
        QCOMPARE(s.list()->shownBackColor(91, 3), QColor(254, 255, 221));
        QCOMPARE(s.list()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        s.shot(QStringLiteral("tab4"));
    }
    // The tabs can be switched afterwards.
    s.tabs()->setCurrentIndex(tab == 1 ? 1 : 0);
    // A different tab is chosen in each case: from tab 1 to tab 2 with channels 6 to 25, 20 rows,
    // and from any other tab to tab 1 with 5 rows.
    QCOMPARE(s.form()->currentTab(), tab == 1 ? 2 : 1);
    QCOMPARE(s.list()->maxRows(), tab == 1 ? 20 : 5);
}

void tst_frmMessage::commentsAreStoredAndShown()
{
    Screens s;
    s.data.comment(3, QStringLiteral("繰返し"));
    s.open(0);
    // The screen as the operator finds it on its first tab.
    QVERIFY(s.form());
    QCOMPARE(s.tabs()->count(), 9);
    const QStringList captions{"共通メッセージ", "選択転送", "ダイレクト転送", "ツリー転送", "転送案内", "呼出案内", "着信案内", "お待たせ", "応答専用"};
    for (int t = 0; t < 9; ++t)
        QCOMPARE(s.tabs()->tabText(t), captions[t]);
    for (const char *g : {"ssMessageList", "ssMessageUse", "ssMessageUseCS"})
        QVERIFY2(s.find<SpreadGrid>(QLatin1String(g)), g);
    QCOMPARE(s.find<QLabel>("lblMessageComment")->text(), QStringLiteral("コメント"));
    const std::pair<const char *, const char *> buttons[] = {{"cmdSet", "登録"}, {"cmdDelete", "削除"}, {"cmdHelp", "ヘルプ"}, {"cmdPrint", "印刷"}, {"cmdBack", "戻る"}};
    for (const auto &[name, caption] : buttons)
        QCOMPARE(s.find<QPushButton>(QLatin1String(name))->text(), QString::fromUtf8(caption));
    // The help button exists with its caption but is kept hidden.
    QVERIFY(!s.find<QPushButton>("cmdHelp")->isVisible());
    QCOMPARE(s.list()->text(0, 3), QStringLiteral("メッセージ名"));
    s.shot(QStringLiteral("tab1"));

    s.chooseRow(3);
    QCOMPARE(s.comment()->text(), QStringLiteral("繰返し"));

    // Ten full-width characters fill the box; an eleventh is refused.
    s.chooseRow(2);
    s.comment()->clear();
    // Twelve characters are sent, so the last two, 二 and 三, are refused. They go in one at a time
    // as key events with text, because these characters have no key code of their own.
    for (const QChar c : QStringLiteral("総合案内メッセージ一二三"))
        QTest::sendKeyEvent(QTest::Click, s.comment(), Qt::Key_unknown, QString(c), {});
    QCOMPARE(s.comment()->text(), QStringLiteral("総合案内メッセージ一"));
    click(s.find<QPushButton>("cmdSet"));
    // The database and the list are checked separately: the first shows the store, the second that
    // the screen was refreshed.
    QCOMPARE(s.data.at("SELECT fldComment FROM tblMessage WHERE fldCh = 2").toString(), QStringLiteral("総合案内メッセージ一"));
    QCOMPARE(s.list()->text(2, 4), QStringLiteral("総合案内メッセージ一"));
    QVERIFY(gfDataChanged);

    // 削除: No keeps the comment, Yes stores an empty one.
    gfDataChanged = false;
    s.boxes.answer(platform::msgbox::IdNo);
    click(s.find<QPushButton>("cmdDelete"));
    // One text in the whole record also shows that 登録 asked nothing before.
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("コメントを削除しますか？")});
    QCOMPARE(s.list()->text(2, 4), QStringLiteral("総合案内メッセージ一"));
    QVERIFY(!gfDataChanged);
    s.boxes.answer(platform::msgbox::IdYes);
    click(s.find<QPushButton>("cmdDelete"));
    const QVariant stored = s.data.at("SELECT fldComment FROM tblMessage WHERE fldCh = 2");
    // Deleting empties the comment but keeps the row and stores an empty text, not NULL.
    QVERIFY(!stored.isNull());
    QCOMPARE(stored.toString(), QString());
    QCOMPARE(s.list()->text(2, 4), QString());
    QCOMPARE(s.comment()->text(), QString());
    QVERIFY(gfDataChanged);
}

void tst_frmMessage::useFlagsOfEditableChannels()
{
    Screens s;
    s.data.message(2, false);
    s.data.message(238, false);
    s.data.message(5, true);
    s.open(0);
    auto *use = s.find<SpreadGrid>("ssMessageUse");
    QVERIFY(use->isVisible());
    // Tab 1 has five channels but four check boxes: channel 5 cannot be switched here and shows
    // its stored flag as a mark in the list.
    QCOMPARE(use->maxRows(), 4);
    QVERIFY(!use->checked(2, 1));
    QCOMPARE(s.list()->text(5, 1), QStringLiteral("○"));
    clickBox(use, 2);
    QVERIFY(use->checked(2, 1));
    // A set flag is stored as -1, so the tests compare with -1 and not with 1.
    QCOMPARE(s.data.at("SELECT fldUse FROM tblMessage WHERE fldCh = 2").toInt(), -1);
    QVERIFY(gfDataChanged);

    s.tabs()->setCurrentIndex(7);
    auto *cs = s.find<SpreadGrid>("ssMessageUseCS");
    QVERIFY(cs->isVisible());
    QVERIFY(!use->isVisible());
    // This grid's rows do not run along with the list: box 1 belongs to channel 238, the tab's
    // second channel.
    clickBox(cs, 1);
    QCOMPARE(s.data.at("SELECT fldUse FROM tblMessage WHERE fldCh = 238").toInt(), -1);
    s.shot(QStringLiteral("tab8"));

    s.tabs()->setCurrentIndex(4);
    QVERIFY(use->isVisible());
    // Tab 5 holds channels 209 to 214, with a check box for each of the six.
    QCOMPARE(use->maxRows(), 6);
    s.tabs()->setCurrentIndex(1);
    // The tab for 選択転送 has no check boxes, so both grids must be hidden.
    QVERIFY(!use->isVisible() && !cs->isVisible());
}

void tst_frmMessage::failedWritesAreToldAndShowWhatIsStored_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("tab"); // 0-based tab of the channel
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("used"); // the channel's stored use flag
    QTest::addColumn<bool>("held"); // another writer holds the file: the read-back fails too
    QTest::addRow("register comment") << "register" << 0 << 2 << false << false;
    QTest::addRow("delete comment") << "delete" << 0 << 2 << false << false;
    QTest::addRow("use of channel 2") << "use" << 0 << 2 << false << false;
    // Tab 5 starts at channel 209, so row 3 is channel 211.
    QTest::addRow("use of channel 211") << "use" << 4 << 3 << false << false;
    QTest::addRow("use of channel 238") << "use238" << 7 << 2 << false << false;
    QTest::addRow("use of channel 2, file held") << "use" << 0 << 2 << false << true;
    // The one case that starts ticked: the click tries to clear the box, and the refused write
    // must leave it ticked.
    QTest::addRow("no use of channel 3, file held") << "use" << 0 << 3 << true << true;
    QTest::addRow("use of channel 238, file held") << "use238" << 7 << 2 << false << true;
}

// A write the file refuses (a refusing trigger, or another writer holding the file so that even the
// read-back fails) is told with the program's store-failure message; the screen keeps showing what
// is stored, never a tick that is not, the typed comment stays in its box and nothing counts as a
// change.
void tst_frmMessage::failedWritesAreToldAndShowWhatIsStored()
{
    QFETCH(QString, action);
    QFETCH(int, tab);
    QFETCH(int, row);
    QFETCH(bool, used);
    QFETCH(bool, held);
    Screens s;
    // Channel 2 alone gets a comment, so for the other channels the comment must still be empty at
    // the end.
    s.data.comment(2, QStringLiteral("元の案内"));
    for (int ch : {2, 3, 211, 238})
        s.data.message(ch, used);
    s.open(0);
    s.tabs()->setCurrentIndex(tab);
    s.chooseRow(row);
    // The channel is read from the chosen row, which ties the row numbers of the data table to
    // real channels.
    const int ch = s.list()->text(row, 2).toInt();
    const auto stored = [&s, ch](const char *field) {
        return s.data.at(QStringLiteral("SELECT %1 FROM tblMessage WHERE fldCh = ?").arg(QLatin1String(field)), {ch});
    };
    // An optional, so that the hold can start after the setup writes and end before the final
    // reads. Both ways of refusing come after open(), or the setup would be refused too.
    std::optional<FileHeld> hold;
    if (held)
        hold.emplace(s.data.db());
    else
        s.data.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tblMessage BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    s.boxes.clear();

    SpreadGrid *boxes = nullptr;
    int boxRow = 0;
    if (action == QLatin1String("register")) {
        // The old comment is selected so that the typed text replaces it.
        s.comment()->selectAll();
        QTest::keyClicks(s.comment(), QStringLiteral("new"));
        click(s.find<QPushButton>("cmdSet"));
        QCOMPARE(s.comment()->text(), QStringLiteral("new"));
    } else if (action == QLatin1String("delete")) {
        s.boxes.answer(platform::msgbox::IdYes);
        click(s.find<QPushButton>("cmdDelete"));
        // The refused delete leaves the old comment in the box, as it is still the stored one.
        QCOMPARE(s.comment()->text(), QStringLiteral("元の案内"));
    } else {
        boxes = s.find<SpreadGrid>(action == QLatin1String("use") ? "ssMessageUse" : "ssMessageUseCS");
        // The box for channel 238 is row 1 of its own grid although the channel is row 2 of the
        // list.
        boxRow = action == QLatin1String("use") ? row : 1;
        QCOMPARE(boxes->checked(boxRow, 1), used);
        clickBox(boxes, boxRow);
        // The message may come after the click has returned, so the check waits for it.
        QTRY_COMPARE(s.boxes.asked().size(), 1);
    }
    // The file is released before the stored values are read; without a hold this does nothing.
    hold.reset();
    QCOMPARE(s.boxes.texts().count(kStoreFailedText), 1);
    QCOMPARE(stored("fldComment").toString(), ch == 2 ? QStringLiteral("元の案内") : QString());
    QCOMPARE(stored("fldUse").toInt(), used ? -1 : 0);
    // The tick must match the stored flag again, although the click had asked for the opposite.
    if (boxes)
        QCOMPARE(boxes->checked(boxRow, 1), used);
    QCOMPARE(s.list()->text(row, 4), stored("fldComment").toString());
    QVERIFY(!gfDataChanged);
    s.shot(QStringLiteral("refused_%1%2").arg(action, held ? QStringLiteral("_held") : QString()));
}

void tst_frmMessage::marksFollowTheKinds()
{
    Screens s;
    s.data.modeUse("fldIVRUse", -1);
    s.data.modeUse("fldSentakuUse", 0);
    // The channel's own flag stays on throughout, so the mark can change just through the mode
    // below. Channel 6 is the first of tab 2 and therefore row 1.
    s.data.message(6, true);
    s.open(6);
    QCOMPARE(s.list()->text(1, 1), QString());
    s.data.modeUse("fldSentakuUse", -1);
    // The screen is opened again so that it loads the changed mode.
    s.open(6);
    QCOMPARE(s.list()->text(1, 1), QStringLiteral("○"));
}

void tst_frmMessage::printsAllChannels()
{
    Screens s;
    s.data.comment(240, QStringLiteral("応答メモ"));
    s.open(0);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("message.pdf"));
    // Takes the place of the print dialog: it directs the printer to a PDF file and returns true,
    // as if the user had accepted.
    print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    click(s.find<QPushButton>("cmdPrint"));
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join('|')));
    QProcess p;
    // The pdftotext program must be installed; the final "-" sends the text to standard output,
    // where it is read below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    // PDF text can come out in compatibility forms of the same characters, so it and the searched
    // words are brought to one form before they are compared.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const char *needle : {"メッセージ設定", "共通メッセージ", "応答専用", "応答メモ", "コメント"})
        QVERIFY2(text.contains(QString::fromUtf8(needle).normalized(QString::NormalizationForm_KC)), needle);
    QFile::copy(pdf, testsupport::shotDir() + QStringLiteral("/print.pdf"));

    // The grid itself: rows are channels 1-249, each tab's caption on its first channel.
    ModeUseData modes;
    const QVector<QStringList> rows = messagech::printRows(s.data.db(), modes);
    QCOMPARE(rows.size(), 249);
    const std::pair<int, const char *> firsts[] = {{1, "共通メッセージ"}, {6, "選択転送"}, {26, "ダイレクト転送"}, {27, "ツリー転送"}, {209, "転送案内"},
                                                   {215, "呼出案内"},     {226, "着信案内"}, {237, "お待たせ"},       {240, "応答専用"}};
    int captions = 0;
    for (int r = 1; r <= 249; ++r) {
        QCOMPARE(rows[r - 1][1], QString::number(r));
        // Counts the rows with a caption. A total of 9 together with the nine expected places
        // means that no other row carries one.
        captions += rows[r - 1][0].isEmpty() ? 0 : 1;
    }
    QCOMPARE(captions, 9);
    for (const auto &[ch, caption] : firsts)
        QCOMPARE(rows[ch - 1][0], QString::fromUtf8(caption));
    // Row index is channel minus 1, so 239 is channel 240.
    QCOMPARE(rows[239][4], QStringLiteral("応答メモ"));
}

void tst_frmMessage::backToTheFlow()
{
    Screens s;
    // The flow is opened through the frame itself, so that the message button has a screen to
    // return to.
    s.frame->changeForm(QStringLiteral("frmFlow"), nullptr, screens::ScreenArgs{.editTransKind = 2});
    click(s.find<QPushButton>("cmdMessage"));
    QVERIFY2(s.form(), "the call flow's message button opens the channel screen");
    QCOMPARE(s.form()->currentTab(), 1);
    click(s.find<QPushButton>("cmdBack"));
    // Back returns to the screen that opened this one.
    QCOMPARE(s.frame->currentScreen()->objectName(), QStringLiteral("frmFlow"));
}

QTEST_MAIN(tst_frmMessage)
#include "tst_frmMessage.moc"
