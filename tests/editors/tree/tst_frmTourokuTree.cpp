// The tree transfer editor, driven offscreen inside the frame window.
#include "editors/FlowFixture.h"

#include "common/Globals.h"
#include "common/SpreadGrid.h"
#include "editors/flow/FlowScreens.h"
#include "editors/tree/frmTourokuTree.h"
#include "print/ui/mdlPrintDialog.h"
#include "registration/TourokuClass.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/MissingControl.h"
#include "support/PasteLimit.h"
#include "support/ScreenRig.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRadioButton>
#include <QtTest>

#include <array>
#include <deque>

using common_ui::SpreadGrid;
using editors::tree::frmTourokuTree;
using registration::TransListItem;

namespace {

// Each test makes its own rig. The constructor has the screens, settings and destination picker in
// place before the frame appears, and the tests queue picker answers in picks. The picker hook is
// static and holds a pointer to this object, so the destructor must clear it.
struct Screens : testsupport::ScreenRig<FlowDb> {
    Screens()
    {
        editors::tree::registerTreeScreen();
        flow::registerFlowScreens();
        // Voice-warp transfer on a general line: list entries are voice-warp destinations.
        data.connectType(0);
        data.voiceWarp(true);
        // Names the channels 215 to 236 that the call channel picker lists. Picker row 1 is OFF,
        // so row r shows channel 213 + r: row 4 reads 案内217 and row 12 reads 案内225.
        for (int ch = 215; ch <= 236; ++ch)
            data.comment(ch, QStringLiteral("案内%1").arg(ch));
        // Stands in for the destination list dialog. Each call takes the oldest queued answer and
        // ignores its arguments; with nothing queued it returns a default item, so a test must
        // fill picks before it clicks a cmdAs button.
        frmTourokuTree::setDestPicker([this](bool, bool, bool, bool, const TransListItem &) {
            if (picks.empty())
                return TransListItem{};
            // Copied out before pop_front, which ends the life of the element that front refers
            // to.
            TransListItem r = picks.front();
            picks.pop_front();
            return r;
        });
        showFrame(1000, 720, true);
    }
    ~Screens()
    {
        closeFrame();
        frmTourokuTree::setDestPicker({});
    }
    // The kind travels in the screen arguments as editTransKind. Database changes that the opening
    // screen is to show must be made before this call.
    void open(const char *form, int kind = 1)
    {
        openForm(QLatin1String(form), screens::ScreenArgs{.editTransKind = kind});
    }
    template <typename T>
    T *find(const QString &name) const { return need<T>(name, __FILE__, __LINE__); }
    // The index counts from 0 while keys and patterns count from 1, so opt("optDialFirst", 4) is
    // key 5.
    QRadioButton *opt(const char *base, int i) const { return find<QRadioButton>(QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(i)); }
    QString text(const char *name) const { return find<QLabel>(QLatin1String(name))->text(); }
    frmTourokuTree *tree() const { return screen<frmTourokuTree>(); }
    // Writes the mode of one box of tree 1 into its step 0 row. Pattern 0 addresses the
    // first-level box of key g, and 1 to 9 the second-level boxes below it. It is an UPDATE, so
    // the row must already exist; with no matching row nothing changes.
    void setMode(int g, int p, int mode)
    {
        data.exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = 1 AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"), {mode, g, p});
    }

    // Answers for the picker, first in, first out; one is used up by each picker call.
    std::deque<TransListItem> picks;
};

using testsupport::click;

// Clicks a cell of a grid (row 1.., col 1..).
void clickCell(SpreadGrid *g, int row, int col)
{
    // Grid rows and columns count from 1, with row 0 the header, while the model index counts from
    // 0. A header cell has no model index, so this helper reaches data cells only.
    g->setActiveCell(row, col);
    const QRect r = g->visualRect(g->model()->index(row - 1, col - 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

// Types text as key presses, any characters.
void typeText(QWidget *w, const QString &text)
{
    // The event carries the character as its text and no real key code, which lets full-width
    // characters through as well. sendEvent delivers before it returns and takes no ownership, so
    // the event can live on the stack.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Builds the caption of a second-level key from the full-width digits, which start at U+FF10, and
// the full-width hyphen U+FF0D: g = 3, k = 2 gives ３－２. It holds for single digits only.
QString fullWidthKey(int g, int k) { return QString(QChar(0xFF10 + g)) + QChar(0xFF0D) + QChar(0xFF10 + k); }

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for the
// slot it is named after. Each test builds a new Screens, prepares the database where the opening
// state matters, opens a screen, and then checks widgets, position() or the stored rows.
class tst_frmTourokuTree : public QObject {
    Q_OBJECT
private slots:
    void openingShowsPatternOneAndItsChannels();
    void captionsAndTips();
    void keyColoursFollowTheDestinationCheck();
    void hookingConnectionLeavesOnlyHooking();
    void keyThreeRelabelsAndUnsetBoxIsThreeLevelSelection();
    void layoutCases_data();
    void layoutCases();
    void pickerTakesTheRowOnFocusLoss();
    void patternNameIsCleanedAndCountsAsAChange();
    void everyLimitedBoxRefusesAnOverlongPaste_data();
    void everyLimitedBoxRefusesAnOverlongPaste();
    void timeOutRowIsEditedAfterAClick();
    void printsOnlyWhatIsRegistered();
    void buildTwoLevelTreeFromTheFlowAndSendIt();
};

// The colour a key is painted in, read from the screen (a point beside its caption).
QColor shownColour(QWidget *w)
{
    // Grabs the painted widget instead of asking its palette, so the check covers what the style
    // and the screen really draw.
    return w->grab().toImage().pixelColor(w->width() - 4, w->height() / 2);
}

// Colour values are 0x00BBGGRR, blue in the high byte.
QColor fromBgr(quint32 bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// A key whose destinations fail the destination check is painted in the fault colour, and so is
// its pattern and the menu key above a faulty second-level box.
void tst_frmTourokuTree::keyColoursFollowTheDestinationCheck()
{
    Screens s;
    // Voice-warp transfer on a general line: a dial-in destination fails the check.
    s.data.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (5, 'VW', '0311112222', 1, 0)"));
    // Entry 6 differs from entry 5 in its line type, 0 for dial-in against 1 for general. With the
    // voice-warp settings made by Screens, keys that lead to entry 6 are the ones expected in the
    // fault colour.
    s.data.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (6, 'DI', '1234', 0, 0)"));
    // Stores one box: its mode first, then the destination of its first choice row, marked as in
    // use. First-level boxes (p = 0) keep destinations in tblTree2F, second-level boxes in tblTree
    // under their pattern number. With dest 0 just the mode is written.
    const auto box = [&s](int g, int p, int mode, int dest) {
        s.setMode(g, p, mode);
        if (dest == 0)
            return;
        if (p == 0)
            s.data.exec(QStringLiteral("UPDATE tblTree2F SET fldTransNo1 = ?, fldUse = -1 WHERE fldTreeNo = 1 AND fldGroupNo = ? AND fldStepNo = 1"), {dest, g});
        else
            s.data.exec(QStringLiteral("UPDATE tblTree SET fldTransNo1 = ?, fldUse = -1 WHERE fldTreeNo = 1 AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 1"),
                        {dest, g, p});
    };
    // Group 0 belongs to the pattern as a whole. Pattern 1 is marked as in use here; pattern 2
    // gets no such update, and its button is expected to stay plain below.
    s.data.exec(QStringLiteral("UPDATE tblTree SET fldMode = 4, fldUse = -1 WHERE fldTreeNo = 1 AND fldGroupNo = 0"));
    box(1, 0, 1, 5); // selection, voice warp: in order
    box(2, 0, 1, 6); // selection, dial-in: fault
    box(3, 0, 3, 5); // direct, voice warp: in order
    box(4, 0, 2, 0); // voice guidance
    box(5, 0, 4, 0); // second menu with one sound and one faulty box
    box(5, 1, 1, 5);
    box(5, 2, 3, 6);
    box(6, 0, 4, 0); // second menu in order
    box(6, 1, 3, 5);
    s.open("frmTourokuTree");
    // Key 9 gets no box in this test, so its colour serves as the reference for an unpainted key,
    // whatever the current style draws.
    const QColor face = shownColour(s.opt("optDialFirst", 8));
    // Expected colours of keys 1 to 8, where 0 stands for the plain face. In this byte order
    // 0x80C0FF is red 255, green 192, blue 128. The fault colour 0x8080FF is due on key 2 for its
    // own dial-in destination and on key 5 for the faulty box 2 of its second menu.
    const std::array<quint32, 8> keys{0x80C0FF, 0x8080FF, 0xC0FFC0, 0xFFFFC0, 0x8080FF, 0xFFC0C0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const QColor want = keys[size_t(k)] ? fromBgr(keys[size_t(k)]) : face;
        QVERIFY2(shownColour(s.opt("optDialFirst", k)) == want, qPrintable(QStringLiteral("key %1").arg(k + 1)));
    }
    // Two faulty keys below it are enough to turn the whole pattern button to the fault colour,
    // although the other keys are in order.
    QCOMPARE(shownColour(s.opt("optPattern", 0)), fromBgr(0x8080FF));
    QCOMPARE(shownColour(s.opt("optPattern", 1)), shownColour(s.opt("optDialFirst", 8))); // not in use
    s.shot(QStringLiteral("key_colours"));
    // The second-level keys of key 5.
    click(s.opt("optDialFirst", 4));
    // The second-level keys show the boxes of the chosen first-level key, so their colours are
    // read after the position has moved to key 5.
    QTRY_COMPARE(s.tree()->position().miGroupNo, 5);
    QCOMPARE(shownColour(s.opt("optDialSecond", 0)), fromBgr(0x80C0FF));
    QCOMPARE(shownColour(s.opt("optDialSecond", 1)), fromBgr(0x8080FF));
    QCOMPARE(shownColour(s.opt("optDialSecond", 2)), face);
    s.shot(QStringLiteral("key_colours_second"));
}

// The time-out destination has a one-row grid of its own, yet it is edited with the same
// destination controls as the choices. Clicking that grid turns on mfTimeOverEdit, which redirects
// the store button to the time-out row and hides the second-level path.
void tst_frmTourokuTree::timeOutRowIsEditedAfterAClick()
{
    Screens s;
    s.open("frmTourokuTree");
    auto *timeOver = s.find<SpreadGrid>(QStringLiteral("ssTimeOrver"));
    // Column 0 is the row caption. Column 1 reads 切断 until a destination has been stored.
    QCOMPARE(timeOver->text(1, 0), QStringLiteral("未選択"));
    QCOMPARE(timeOver->text(1, 1), QStringLiteral("切断"));
    clickCell(timeOver, 1, 1);
    QVERIFY(s.tree()->position().mfTimeOverEdit);
    QCOMPARE(s.text("lblDial1"), QStringLiteral("時間切れ"));
    QVERIFY(!s.find<QLabel>(QStringLiteral("lblDial2"))->isVisible());
    QVERIFY(!s.find<QFrame>(QStringLiteral("lin3Fborn"))->isVisible());
    // The pick only fills the edit boxes; the row changes when cmdSetTree stores it.
    s.picks.push_back({QStringLiteral("夜間"), QStringLiteral("0399990000"), 1});
    click(s.find<QPushButton>(QStringLiteral("cmdAs_0")));
    click(s.find<QPushButton>(QStringLiteral("cmdSetTree")));
    QCOMPARE(timeOver->text(1, 1), QStringLiteral("夜間"));
    // The time-out row of a tree lives at group 11, step 10. Storing a destination leaves its cut
    // flag at 0, in step with the grid, which now shows a name in place of 切断.
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldTransCut FROM tblTree WHERE fldTreeNo = 1 AND fldGroupNo = 11 AND fldStepNo = 10")).toInt(), 0);
    // A choice row ends the edit.
    clickCell(s.find<SpreadGrid>(QStringLiteral("ssAnsTree")), 2, 1);
    QVERIFY(!s.tree()->position().mfTimeOverEdit);
    QCOMPARE(s.text("lblDial1"), QStringLiteral("選択番号1"));
    QVERIFY(s.find<QLabel>(QStringLiteral("lblDial2"))->isVisible());
}

void tst_frmTourokuTree::printsOnlyWhatIsRegistered()
{
    Screens s;
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("tree.pdf"));
    // Takes the place of the print dialog: it points the printer at a PDF file and returns true,
    // as if the operator had accepted. Whether that file exists then tells whether printing went
    // ahead.
    print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    s.open("frmTourokuTree");
    click(s.find<QPushButton>(QStringLiteral("cmdPrint")));
    // The texts of all boxes are joined with a bar, so this comparison also proves that exactly
    // one message appeared.
    QCOMPARE(s.boxes.texts().join(QLatin1Char('|')), QStringLiteral("登録がないので印刷できません。"));
    QVERIFY(!QFile::exists(pdf));
    // Forgets the refusal message, so that the check after the second print sees new boxes only.
    s.boxes.clear();
    s.picks.push_back({QStringLiteral("受付"), QStringLiteral("0311112222"), 1});
    click(s.find<QPushButton>(QStringLiteral("cmdAs_0")));
    click(s.find<QPushButton>(QStringLiteral("cmdSetTree")));
    click(s.find<QPushButton>(QStringLiteral("cmdPrint")));
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join(QLatin1Char('|'))));
    QVERIFY(QFile::exists(pdf));
    // The temporary directory is deleted at the end of the test, so the PDF has to be copied out
    // to be looked at. QFile::copy does not overwrite, so an earlier copy of the same name stays.
    if (qEnvironmentVariableIsSet("TREE_KEEP_PDF"))
        QFile::copy(pdf, (testsupport::shotDir() + QStringLiteral("/tree.pdf")));
    print::setPrintDialogHandler({});
}

void tst_frmTourokuTree::openingShowsPatternOneAndItsChannels()
{
    Screens s;
    s.open("frmTourokuTree");
    QVERIFY(s.tree());
    QCOMPARE(s.tree()->windowTitle(), QStringLiteral("転送先設定"));
    QVERIFY(s.opt("optPattern", 0)->isChecked());
    QVERIFY(s.opt("optDialFirst", 0)->isChecked());
    QVERIFY(s.opt("optDialSecond", 0)->isChecked());
    QCOMPARE(s.tree()->position().miStepNo, 1);
    // A pattern takes 91 channels: 1 for the first menu, 9 for the second level and 81 for the
    // third. Pattern 1 starts at ch27, so its second level runs from ch28 to ch36 and its third
    // level starts at ch37.
    QCOMPARE(s.text("lblMsg"), QStringLiteral("ch27"));
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(s.find<QLabel>(QStringLiteral("lblMsg2F_%1").arg(i))->text(), QStringLiteral("ch%1").arg(28 + i));
        QCOMPARE(s.find<QLabel>(QStringLiteral("lblMsg3F_%1").arg(i))->text(), QStringLiteral("ch%1").arg(37 + i));
        QCOMPARE(s.opt("optDialSecond", i)->text(), fullWidthKey(1, i + 1));
    }
    QCOMPARE(s.text("lblCallCh"), QStringLiteral("使用しない"));
    // Pattern 2 keeps the key and relabels the channels.
    click(s.opt("optDialFirst", 2));
    click(s.opt("optPattern", 1));
    QCOMPARE(s.tree()->position().miTreeNo, 2);
    QCOMPARE(s.tree()->position().miGroupNo, 3);
    // One pattern further on is 91 channels higher: 27 + 91 = 118.
    QCOMPARE(s.text("lblMsg"), QStringLiteral("ch118"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblMsg2F_0"))->text(), QStringLiteral("ch119"));
    // The third level holds nine channels for each first-level key. Key 3 of pattern 2 starts at
    // 37 + 91 + 2 * 9 = 146 and ends at 154.
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblMsg3F_0"))->text(), QStringLiteral("ch146"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblMsg3F_8"))->text(), QStringLiteral("ch154"));
    s.shot(QStringLiteral("opening"));
}

// The texts the operator reads on the buttons, the name box, the time-out frame and the help menu.
void tst_frmTourokuTree::captionsAndTips()
{
    Screens s;
    s.open("frmTourokuTree");
    // Control name, caption and tip of each button. The literals are UTF-8 bytes, hence the
    // fromUtf8 in the comparisons below.
    const std::array<std::array<const char *, 3>, 4> buttons{{
        {"cmdBack", "戻る", "フロー画面に戻ります。"},
        {"cmdPrint", "印刷", "この画面で登録されている内容を印刷します。"},
        {"cmdHelp", "ヘルプ", "ヘルプファイルを表示します。"},
        {"cmdDelTree", "削除", "登録内容を削除します。"},
    }};
    for (const auto &[name, text, tip] : buttons) {
        auto *b = s.find<QPushButton>(QLatin1String(name));
        QCOMPARE(b->text(), QString::fromUtf8(text));
        QCOMPARE(b->toolTip(), QString::fromUtf8(tip));
    }
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("txtPatternName"))->toolTip(),
             QStringLiteral("現在選択中のパターンのパターン名を変更できます。"));
    auto *frame = s.find<QGroupBox>(QStringLiteral("fraTimeOrver"));
    const QString title = QStringLiteral("案内１　未選択転送先");
    QCOMPARE(frame->title(), title);
    // The whole caption fits on the frame.
    QVERIFY(frame->fontMetrics().horizontalAdvance(title) + 20 < frame->width());
    QCOMPARE(s.find<QAction>(QStringLiteral("menuHelp_Mokuzi"))->text(), QStringLiteral("ヘルプ(&H)"));
    s.shot(QStringLiteral("captions"));
}

void tst_frmTourokuTree::hookingConnectionLeavesOnlyHooking()
{
    Screens s;
    // The connection type is stored before the screen opens, so that the opening already works
    // with it. Of the four line types only index 2 may then be enabled.
    s.data.connectType(4);
    s.open("frmTourokuTree");
    for (int i = 0; i < 4; ++i)
        QCOMPARE(s.find<QRadioButton>(QStringLiteral("optLineType1_%1").arg(i))->isEnabled(), i == 2);
}

void tst_frmTourokuTree::keyThreeRelabelsAndUnsetBoxIsThreeLevelSelection()
{
    Screens s;
    s.open("frmTourokuTree");
    // Moving between keys must not count as an edit. The flag is checked here and again at the
    // end, after keys were chosen by mouse and by focus.
    QVERIFY(!gfDataChanged);
    click(s.opt("optDialFirst", 2));
    QCOMPARE(s.tree()->position().miGroupNo, 3);
    for (int k = 0; k < 9; ++k) {
        QCOMPARE(s.opt("optDialSecond", k)->text(), fullWidthKey(3, k + 1));
        QVERIFY(s.opt("optDialSecond", k)->isEnabled());
    }
    // Key 3 has no stored box, and the screen falls back to type 0 (three levels) and mode 0
    // (selection).
    QVERIFY(s.opt("optBoxType", 0)->isChecked());
    QVERIFY(s.opt("optBoxMode", 0)->isChecked());
    QVERIFY(s.find<QFrame>(QStringLiteral("LinDial_2"))->isVisible());
    QVERIFY(!s.find<QFrame>(QStringLiteral("LinDial_0"))->isVisible());
    QVERIFY(s.find<QFrame>(QStringLiteral("lin3Fborn"))->isVisible());
    // Keys reached by the keyboard load their box too.
    s.opt("optDialFirst", 4)->setFocus(Qt::TabFocusReason);
    // Focus alone, with no click, has to check the button and load its box; otherwise the screen
    // would show one key while the position pointed at another.
    QCOMPARE(s.tree()->position().miGroupNo, 5);
    QVERIFY(s.opt("optDialFirst", 4)->isChecked());
    // Key 5 of pattern 1: 37 + 4 * 9 = 73.
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblMsg3F_0"))->text(), QStringLiteral("ch73"));
    s.opt("optDialSecond", 3)->setFocus(Qt::TabFocusReason);
    QCOMPARE(s.tree()->position().miPatternNo, 4);
    QCOMPARE(s.text("lblDial2"), QStringLiteral("選択番号4"));
    QVERIFY(!gfDataChanged);
}

// firstMode is stored for key 1 and secondMode for its box 1, with 255 for unset. A first mode of
// 4 means a second menu, so the box is three-level (type 0) and takes its mode from secondMode.
// Otherwise it is two-level (type 1) and takes firstMode. Stored modes 1, 3 and 2 appear as mode
// buttons 0, 1 and 2.
void tst_frmTourokuTree::layoutCases_data()
{
    QTest::addColumn<int>("firstMode");
    QTest::addColumn<int>("secondMode");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("dial2");
    QTest::addColumn<QString>("dial3");
    QTest::addColumn<int>("shownRows"); // rows of the choice grid; 0 hidden (voice guidance)
    QTest::addRow("selection-3") << 4 << 1 << 0 << 0 << "選択番号1" << "転送先選択" << 9;
    QTest::addRow("direct-3") << 4 << 3 << 0 << 1 << "選択番号1" << "直接転送" << 1;
    QTest::addRow("voice-3") << 4 << 2 << 0 << 2 << "選択番号1" << "音声案内" << 0;
    QTest::addRow("selection-2") << 1 << 255 << 1 << 0 << "転送先選択" << "" << 9;
    QTest::addRow("direct-2") << 3 << 255 << 1 << 1 << "直接転送" << "" << 1;
    QTest::addRow("voice-2") << 2 << 255 << 1 << 2 << "音声案内" << "" << 0;
}

// Each stored box shows with its type, mode, path labels, grid and edit frame.
void tst_frmTourokuTree::layoutCases()
{
    QFETCH(int, firstMode);
    QFETCH(int, secondMode);
    QFETCH(int, type);
    QFETCH(int, mode);
    QFETCH(QString, dial2);
    QFETCH(QString, dial3);
    QFETCH(int, shownRows);
    Screens s;
    // Both levels are written before opening, because the test checks what the screen loads, not
    // what it does after a click.
    s.setMode(1, 0, firstMode);
    s.setMode(1, 1, secondMode);
    s.open("frmTourokuTree");
    QVERIFY(s.opt("optBoxType", type)->isChecked());
    QVERIFY(!s.opt("optBoxType", 1 - type)->isChecked());
    for (int m = 0; m < 3; ++m)
        QCOMPARE(s.opt("optBoxMode", m)->isChecked(), m == mode);
    QCOMPARE(s.text("lblDial1"), QStringLiteral("選択番号1"));
    QCOMPARE(s.text("lblDial2"), dial2);
    QCOMPARE(s.text("lblDial3"), dial3);
    auto *grid = s.find<SpreadGrid>(QStringLiteral("ssAnsTree"));
    const bool voice = shownRows == 0;
    QCOMPARE(grid->isVisible(), !voice);
    QCOMPARE(s.find<QWidget>(QStringLiteral("fraOnsei"))->isVisible(), voice);
    QCOMPARE(s.find<QWidget>(QStringLiteral("fraTensou"))->isVisible(), !voice);
    if (!voice) {
        // A direct transfer has no digit to choose, so only row 1 stays visible; a selection box
        // shows all nine rows.
        for (int r = 2; r <= 9; ++r)
            QCOMPARE(grid->isRowHidden(r), shownRows == 1);
        QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdDelDial"))->isEnabled(), mode == 0);
    } else {
        QVERIFY(s.find<QPushButton>(QStringLiteral("cmdDelOnsei"))->isEnabled());
        QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdSetOnsei"))->isEnabled());
    }
    // A two-level box ends at the first key, so there is no second key to choose and the branch
    // line to the third level is hidden too.
    for (int k = 0; k < 9; ++k)
        QCOMPARE(s.opt("optDialSecond", k)->isEnabled(), type == 0);
    QCOMPARE(s.find<QFrame>(QStringLiteral("lin3Fborn"))->isVisible(), type == 0);
    // The data tag is part of the name, which gives each layout its own picture.
    s.shot(QStringLiteral("layout_%1").arg(QLatin1String(QTest::currentDataTag())));
}

void tst_frmTourokuTree::pickerTakesTheRowOnFocusLoss()
{
    Screens s;
    s.open("frmTourokuTree");
    auto *picker = s.find<SpreadGrid>(QStringLiteral("ssCallCh"));
    QCOMPARE(picker->text(0, 2), QStringLiteral("ﾒｯｾｰｼﾞ名"));
    QCOMPARE(picker->text(1, 1), QStringLiteral("OFF"));
    // Row 4 is call channel 3, whose name comes from channel 214 + 3 = 217.
    QCOMPARE(picker->text(4, 3), QStringLiteral("案内217"));
    click(s.find<QPushButton>(QStringLiteral("cmdCallCh")));
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->activeRow(), 1);
    s.shot(QStringLiteral("picker"));
    // Moving the active cell takes nothing yet; the row is taken when the focus leaves. Row 12
    // becomes call channel 11, since row 1 is channel 0 (OFF), and the active column goes back to
    // 1.
    picker->setActiveCell(12, 2);
    s.find<QLineEdit>(QStringLiteral("txtPatternName"))->setFocus(); // leaves the picker
    QCOMPARE(s.tree()->callCh(), 11);
    QCOMPARE(s.text("lblCallCh"), QStringLiteral("案内225"));
    QCOMPARE(picker->activeCol(), 1);
    // Enter takes the row and closes the picker.
    click(s.find<QPushButton>(QStringLiteral("cmdCallCh")));
    // The picker reopens at the current choice: call channel 11 is row 12.
    QCOMPARE(picker->activeRow(), 12);
    picker->setActiveCell(4, 1);
    QTest::keyClick(picker, Qt::Key_Return);
    QCOMPARE(s.tree()->callCh(), 3);
    QVERIFY(!picker->isVisible());
    // Rows chosen by mouse and keys load the row but change no data.
    gfDataChanged = false;
    auto *grid = s.find<SpreadGrid>(QStringLiteral("ssAnsTree"));
    clickCell(grid, 5, 1);
    QCOMPARE(s.tree()->position().miStepNo, 5);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(s.tree()->position().miStepNo, 6);
    // Right moves between columns of the same choice, so the step must stay at 6.
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(s.tree()->position().miStepNo, 6);
    QVERIFY(!gfDataChanged);
}

void tst_frmTourokuTree::patternNameIsCleanedAndCountsAsAChange()
{
    Screens s;
    s.open("frmTourokuTree");
    auto *name = s.find<QLineEdit>(QStringLiteral("txtPatternName"));
    name->setFocus();
    name->selectAll();
    // Eight characters go in. Both kinds of quote, the two brackets and the slash are removed when
    // the box loses the focus, which leaves ABC.
    typeText(name, QStringLiteral("'A[B]/C’"));
    gfDataChanged = false;
    // Leaving the box triggers the cleaning and the store. The flag was cleared after the typing,
    // so a set flag below can only come from this step. The cleaned name must reach the box, the
    // pattern list and the group 0 row alike.
    s.find<QPushButton>(QStringLiteral("cmdPrint"))->setFocus();
    QCOMPARE(name->text(), QStringLiteral("ABC"));
    QCOMPARE(s.find<QLineEdit>(QStringLiteral("txtPattern_0"))->text(), QStringLiteral("ABC"));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldTreeNo = 1 AND fldGroupNo = 0")).toString(), QStringLiteral("ABC"));
    QVERIFY(gfDataChanged);
    // Ten full-width characters fill the box.
    name->setFocus();
    name->selectAll();
    // Eleven characters are typed; at two bytes each the tenth reaches the limit of 20 bytes, and
    // the eleventh is dropped.
    typeText(name, QStringLiteral("あいうえおかきくけこさ"));
    QCOMPARE(name->text(), QStringLiteral("あいうえおかきくけこ"));
    // A longer paste is refused whole, and told at the box.
    QGuiApplication::clipboard()->setText(QStringLiteral("東京都千代田区丸の内一丁目"));
    // Two of the ten characters are selected, so the paste would give 8 + 13 = 21 characters.
    // Refusing it whole means that the selected two stay as well.
    name->setSelection(0, 2);
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(name->text(), QStringLiteral("あいうえおかきくけこ"));
    QLabel *note = nullptr;
    // The notice may appear a little later, so the lookup is repeated until the label exists and
    // is visible. The assignment inside the condition keeps the pointer for the text check.
    QTRY_VERIFY((note = name->window()->findChild<QLabel *>(QStringLiteral("boxNotice"))) && note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("入力できる文字数を超えています。（半角20文字、全角10文字まで）"));
}

// As a new user: from the call flow of the tree kind, a two-level selection box on key 1 with three
// choices, stored, left, opened again; then sent as an image and read back.
void tst_frmTourokuTree::buildTwoLevelTreeFromTheFlowAndSendIt()
{
    Screens s;
    s.open("frmFlow", 1);
    click(s.find<QPushButton>(QStringLiteral("cmdTouroku_0")));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmTourokuTree"));
    click(s.opt("optBoxType", 1));
    QVERIFY(s.opt("optBoxType", 1)->isChecked());
    QVERIFY(s.opt("optBoxMode", 0)->isChecked());
    QCOMPARE(s.text("lblDial2"), QStringLiteral("転送先選択"));
    auto *grid = s.find<SpreadGrid>(QStringLiteral("ssAnsTree"));
    const QString tels[3] = {QStringLiteral("0311110001"), QStringLiteral("0311110002"), QStringLiteral("0311110003")};
    // One round per choice: select the row, queue a pick, fill the edit boxes, store. The row must
    // be selected first because cmdSetTree writes to the current position.
    for (int row = 1; row <= 3; ++row) {
        clickCell(grid, row, 1);
        QCOMPARE(s.tree()->position().miStepNo, row);
        s.picks.push_back({QStringLiteral("先%1").arg(row), tels[row - 1], 1});
        click(s.find<QPushButton>(QStringLiteral("cmdAs_0")));
        QCOMPARE(s.find<QLineEdit>(QStringLiteral("txtTEL_0"))->text(), tels[row - 1]);
        QVERIFY(s.find<QLabel>(QStringLiteral("PicLineType1_1"))->isVisible());
        if (row == 3) { // a second destination on the third choice
            // The call-next box is ticked before the second destination is picked, and both are
            // then stored with the one cmdSetTree below.
            click(s.find<QCheckBox>(QStringLiteral("chkCall1to2")));
            s.picks.push_back({QStringLiteral("次"), QStringLiteral("0311110009"), 1});
            click(s.find<QPushButton>(QStringLiteral("cmdAs_1")));
            s.shot(QStringLiteral("call_next"));
        }
        click(s.find<QPushButton>(QStringLiteral("cmdSetTree")));
        QCOMPARE(grid->text(row, 1), QStringLiteral("先%1").arg(row));
    }
    QVERIFY(gfDataChanged);
    QCOMPARE(grid->text(3, 2), QStringLiteral("次"));
    s.shot(QStringLiteral("built"));
    click(s.find<QPushButton>(QStringLiteral("cmdBack")));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmFlow"));

    // Opens the editor again and reads everything from the new screen, so it proves what was
    // stored rather than what the old widgets still held. It runs twice: after leaving the editor
    // and after the round trip through the image. A failed check inside ends only the lambda.
    auto expectTree = [&] {
        s.open("frmTourokuTree");
        QVERIFY(s.opt("optBoxType", 1)->isChecked());
        QVERIFY(s.opt("optBoxMode", 0)->isChecked());
        auto *g = s.find<SpreadGrid>(QStringLiteral("ssAnsTree"));
        for (int row = 1; row <= 3; ++row)
            QCOMPARE(g->text(row, 1), QStringLiteral("先%1").arg(row));
        QCOMPARE(g->text(3, 2), QStringLiteral("次"));
        // The first row without a choice must be empty, so that nothing beyond the three stored
        // rows has appeared.
        QCOMPARE(g->text(4, 1), QString());
        QCOMPARE(s.find<QLineEdit>(QStringLiteral("txtTEL_0"))->text(), tels[0]);
    };
    expectTree();
    // Leaves the editor before the tables change beneath it, so that the last check opens it on
    // the imported data.
    s.open("frmFlow", 1);

    // Through the registration image the device loads, and back into a cleared working database.
    const QString image = QDir(QFileInfo(gsWorkDatPath).path()).filePath(QStringLiteral("Touroku.dat"));
    {
        // Lives in its own block, so the exporting object is gone before the tables are cleared
        // and a second one imports the image.
        TourokuClass t;
        QVERIFY(t.DB2FILE(image, QStringLiteral("TREE"), QStringLiteral("tree.ivd"), QString()).ok());
    }
    // Puts the destinations back to 255, which stands for none, and the box modes back to unset.
    // Without this the final check would pass on the old rows even if the import did nothing.
    s.data.exec(QStringLiteral("UPDATE tblTree2F SET fldTransNo1 = 255, fldTransNo2 = 255, fldTransNo3 = 255, fldUse = 0, fldCall1To2 = 0"));
    s.data.exec(QStringLiteral("UPDATE tblTree SET fldMode = 255 WHERE fldStepNo = 0 AND fldGroupNo BETWEEN 1 AND 9"));
    {
        TourokuClass t;
        QString ivr, pc, when;
        QVERIFY(t.FILE2DB(image, ivr, pc, when).ok());
    }
    expectTree();
}

// Each length-limited box of the destination editing refuses a paste that does not fit, keeps its
// text and tells why; a paste that fits goes in. The limits stay in their own units.
void tst_frmTourokuTree::everyLimitedBoxRefusesAnOverlongPaste_data()
{
    // In each row, over is one character longer than the box takes and fit is exactly as long as
    // the limit.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("over");
    QTest::addColumn<QString>("fit");
    QTest::addColumn<QString>("note");
    QTest::newRow("telephone, 18 characters") << "txtTEL_0" << "1234567890123456789" << "123456789012345678"
                                              << testsupport::limitNoteChars(18);
    // Twenty full-width characters fit: the count is in characters.
    QTest::newRow("name, 20 characters") << "txtName_0" << "東京都千代田区丸の内一丁目一番一号本社ビル" << "東京都千代田区丸の内一丁目一番一号本社ビ"
                                         << testsupport::limitNoteChars(20);
    // This limit counts bytes, two for a full-width character: eleven characters make 22 and are
    // refused, ten make 20 and fit.
    QTest::newRow("pattern name, 20 bytes") << "txtPatternName" << "東京都千代田区丸の内一" << "東京都千代田区丸の内"
                                            << testsupport::limitNoteBytes(20);
}

void tst_frmTourokuTree::everyLimitedBoxRefusesAnOverlongPaste()
{
    QFETCH(QString, box);
    QFETCH(QString, over);
    QFETCH(QString, fit);
    QFETCH(QString, note);
    Screens s;
    s.open("frmTourokuTree");
    // A two-level selection box with row 1 chosen gives the destination boxes a choice to edit
    // before anything is pasted into them.
    click(s.opt("optBoxType", 1));
    clickCell(s.find<SpreadGrid>(QStringLiteral("ssAnsTree")), 1, 1);
    // The telephone box takes only 0-9, * and # from the keyboard, Ctrl+V included; Shift+Insert pastes.
    const QKeyCombination paste = box == QLatin1String("txtTEL_0") ? Qt::SHIFT | Qt::Key_Insert : Qt::CTRL | Qt::Key_V;
    testsupport::pasteOverAndFit(s.find<QLineEdit>(box), over, fit, note, {}, paste);
}

// The test class with Q_OBJECT is declared in a source file, not a header, so its moc output has
// to be included below.
QTEST_MAIN(tst_frmTourokuTree)
#include "tst_frmTourokuTree.moc"
