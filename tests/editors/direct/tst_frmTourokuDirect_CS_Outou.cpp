// The destination editor of the direct, hold and answer-only kinds, driven offscreen inside the
// frame window.
#include "DestCounts.h"
#include "editors/FlowFixture.h"

#include "common/SpreadGrid.h"
#include "model/TransKind.h"
#include "editors/direct/frmTourokuDirect_CS_Outou.h"
#include "editors/flow/FlowPage.h"
#include "editors/flow/FlowScreens.h"
#include "editors/flow/frmFlow.h"
#include "print/ui/mdlPrintDialog.h"
#include "editors/translist/frmTourokuAs.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/ScreenRig.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace editors::direct;
using registration::TransListItem;
using common_ui::SpreadGrid;

namespace {

// Serves both as a cell background and as a text colour. White text on a white cell is how the
// grid hides a destination that is stored but not called.
const QColor kWhite(255, 255, 255);

// Each instance brings up its own database and frame window for one scenario, so a test that needs
// a second starting state builds a second instance. Tests first write rows through the helpers
// below and then call open(), because the editor reads its state while it opens.
struct Screens : testsupport::ScreenRig<FlowDb> {
    // Screens are registered before the frame is shown so that they can be opened by name. The
    // values set afterwards are only defaults: a test overrides them through data before it calls
    // open().
    Screens()
    {
        flow::registerFlowScreens();
        registerDirectScreen();
        showFrame(1000, 760);
        data.connectType(2);
        data.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 4 WHERE fldOrder IN (330, 331)"));
        data.item(407, 1); // hold: call the lines in hold
    }
    // The destination picker and the print dialog handler are static and outlive the rig. They are
    // reset here so that the next test doesn't call a lambda that refers to a FakePicker already
    // destroyed.
    ~Screens()
    {
        closeFrame();
        frmTourokuDirect_CS_Outou::setDestPicker({});
        print::setPrintDialogHandler({});
    }
    // The kind travels in the screen arguments. The same form serves all three kinds and arranges
    // itself by this value, so the database must be prepared for that kind beforehand.
    void open(int kind)
    {
        openForm(QStringLiteral("frmTourokuDirect_CS_Outou"), screens::ScreenArgs{.editTransKind = kind});
    }
    frmTourokuDirect_CS_Outou *editor() const { return screen<frmTourokuDirect_CS_Outou>(); }
    // Finds one control of a numbered family by joining base name and index:
    // at<QLabel>("picLineType", 0) looks for picLineType_0. The index counts from 0 while the
    // screen texts count from 1, so index 0 is the first destination.
    template <typename T>
    T *at(const char *base, int i) const
    {
        return find<T>(QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(i));
    }
    // The use count is written as given and isn't derived from the kind tables. A test that later
    // checks countsMatch() must pass the number of called rows it sets up with row(), for example
    // 1 for an entry called from one slot.
    void entry(int no, const char *name, const char *tel, int type, int uses = 0)
    {
        data.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, ?)"),
                  {no, QString::fromUtf8(name), QString::fromUtf8(tel), type, uses});
    }
    // Updates a row that must already exist, as an unknown label would change nothing without an
    // error. A called row is stored as -1 and an uncalled one as 0. The entry's use count isn't
    // touched, so it has to be set to fit in entry().
    void row(int kind, int slot, int no, bool use)
    {
        data.exec(QStringLiteral("UPDATE %1 SET fldTransNo = ?, fldTransUse = ? WHERE fldItemName = ?").arg(kindTable(kind)),
                  {no, use ? -1 : 0, transRowLabel(kind, slot)});
    }
    // Reads the row back from the database and not from the form, which lets tests tell what was
    // stored from what is merely shown. Any nonzero use value counts as called. An empty slot
    // comes back as 255 and false.
    std::pair<int, bool> stored(int kind, int slot)
    {
        const auto r = data.db().query(QStringLiteral("SELECT fldTransNo, fldTransUse FROM %1 WHERE fldItemName = ?").arg(kindTable(kind)),
                                       {transRowLabel(kind, slot)});
        return {r.at(0).at(0).toInt(), r.at(0).at(1).toInt() != 0};
    }
    // Compares the use counts kept in the destination list with the rows that refer to it. It is
    // checked after operations that move, store or clear destinations, since those must keep both
    // sides in step.
    bool countsMatch() { return useCountMismatches(data.db()).isEmpty(); }
};

// Clicks as a user could, and so insists that the control is visible and enabled first. A failed
// check marks the running test as failed but returns only from this helper, so the caller goes on.
// A check box is hit near its left edge, at its mark, because the middle of a wide box may lie
// beyond its text and would not toggle it.
void click(QWidget *w)
{
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QVERIFY(w->isEnabled());
    if (auto *box = qobject_cast<QCheckBox *>(w))
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    else
        QTest::mouseClick(w, Qt::LeftButton);
    // Carries out pending deleteLater() calls now. Without this, a screen replaced by the click
    // could linger until control returns to the event loop, and lookups by name might still meet
    // its controls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A picker that records what it was offered and answers in turn (nothing when none is left).
struct FakePicker {
    // The installed lambda keeps a pointer to this object, so the picker must live as long as
    // clicks on the list buttons are made. Building another FakePicker replaces this one for all
    // open editors, because the hook is static.
    FakePicker()
    {
        frmTourokuDirect_CS_Outou::setDestPicker([this](bool v, bool d, bool h, bool g, const TransListItem &current) {
            offered.push_back({v, d, h, g});
            currents.push_back(current);
            // An empty item is what the editor takes as a cancelled choice. A test that queues no
            // answer therefore exercises the cancel path.
            if (answers.isEmpty())
                return TransListItem{};
            return answers.takeFirst();
        });
    }
    QList<TransListItem> answers;
    QList<std::array<bool, 4>> offered;
    QList<TransListItem> currents;
};

} // namespace

// The test functions share no fixture: each builds its own Screens. What does carry over is global
// state such as gfDataChanged, so a test clears that flag just before the action it wants to
// observe.
class tst_frmTourokuDirect_CS_Outou : public QObject {
    Q_OBJECT
private slots:
    void layoutPerKind_data();
    void layoutPerKind();
    void loadingStates();
    void callNextChain();
    void guidancePickers();
    void chooser();
    void badgesByLineType();
    void registerAndDelete();
    void printing();
    void newUserFromTheCallFlow();
};

// One row for each kind the form serves. Direct uses the same words for window title and list
// caption, while hold and answer-only differ between the two. The last column is the heading of
// the single grid row.
void tst_frmTourokuDirect_CS_Outou::layoutPerKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("listCaption");
    QTest::addColumn<QString>("callTo");
    QTest::addColumn<QString>("rowHead");
    QTest::addRow("direct") << 2 << "転送先設定" << "転送先設定" << "転送先" << "未選択";
    QTest::addRow("hold") << 4 << "呼出先設定" << "呼出設定" << "呼出先" << "お待たせ";
    QTest::addRow("answer-only") << 5 << "呼出先設定" << "呼出設定" << "呼出先" << "ベル中";
}

// Every control by name and type, the kind's texts and arrangement, and a picture for a look by eye.
void tst_frmTourokuDirect_CS_Outou::layoutPerKind()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, listCaption);
    QFETCH(QString, callTo);
    QFETCH(QString, rowHead);
    Screens s;
    // Each entry has a use count of 1 because exactly one called row below refers to it.
    s.entry(1, "本社受付", "1001", 0, 1);
    s.entry(2, "大阪支店", "1002", 0, 1);
    s.row(kind, 1, 1, true);
    s.row(kind, 2, 2, true);
    s.open(kind);
    QVERIFY(s.editor());
    QCOMPARE(s.editor()->windowTitle(), title);
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("fraCallToList"))->title(), listCaption);
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblCallFirst"))->text(), QStringLiteral("第１") + callTo);
    QCOMPARE(s.at<QCheckBox>("chkCallNext", 0)->text(), QStringLiteral("第２") + callTo);
    QCOMPARE(s.at<QCheckBox>("chkCallNext", 1)->text(), QStringLiteral("第３") + callTo);
    auto *grid = s.find<SpreadGrid>(QStringLiteral("ssCallTo"));
    QVERIFY(grid);
    // The grid has one data row. Row 0 holds the column headings and column 0 the row heading, so
    // destination j is read at (1, j) and its heading at (0, j).
    QCOMPARE(grid->maxRows(), 1);
    QCOMPARE(grid->text(1, 0), rowHead);
    // The headings use full-width digits. 0xFF10 is the full-width zero, so j = 2 gives 0xFF12 and
    // the heading 第２ followed by the kind's word.
    for (int j = 1; j <= 3; ++j)
        QCOMPARE(grid->text(0, j), QStringLiteral("第") + QChar(0xFF10 + j) + callTo);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(s.at<QGroupBox>("fraCallTo", i));
        for (const char *n : {"txtName", "txtTEL"}) {
            QVERIFY2(s.at<QLineEdit>(n, i), n);
            QVERIFY(s.at<QLineEdit>(n, i)->isReadOnly());
        }
        QCOMPARE(s.at<QLineEdit>("txtTEL", i)->maxLength(), 18);
        QCOMPARE(s.at<QLabel>("lblName", i)->text(), QStringLiteral("転送先名"));
        QCOMPARE(s.at<QLabel>("lblTEL", i)->text(), QStringLiteral("電話番号"));
        QCOMPARE(s.at<QLabel>("lblLineType", i)->text(), QStringLiteral("転送種別"));
        QVERIFY(s.at<QLabel>("picLineType", i));
        QCOMPARE(s.at<QPushButton>("cmdAs", i)->text(), QStringLiteral("一覧"));
        QCOMPARE(s.at<QPushButton>("cmdAs", i)->toolTip(), QStringLiteral("転送先登録の一覧を表示します。"));
    }
    for (int g = 0; g < 2; ++g) {
        QCOMPARE(s.at<QLabel>("lblCallToTitle", g)->text(), QStringLiteral("呼出案内"));
        QCOMPARE(s.at<QLabel>("lblArrivalChTitle", g)->text(), QStringLiteral("着信案内"));
        QCOMPARE(s.at<QPushButton>("cmdCallCh", g)->text(), QStringLiteral("▼"));
        QCOMPARE(s.at<QPushButton>("cmdArrivalCh", g)->text(), QStringLiteral("▼"));
        QVERIFY(s.at<QLabel>("lblCallCh", g) && s.at<QLabel>("lblArrivalCh", g));
        // The guidance lists exist from the start but stay hidden until their ▼ button or label is
        // clicked. They are therefore checked by visibility and not by presence.
        QVERIFY(!s.at<SpreadGrid>("ssCallCh", g)->isVisible());
        QVERIFY(!s.at<SpreadGrid>("ssArrivalCh", g)->isVisible());
    }
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdSet"))->text(), QStringLiteral("登録"));
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdDelete"))->text(), QStringLiteral("削除"));
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdPrint"))->toolTip(), QStringLiteral("この画面で登録されている内容を印刷します。"));
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdBack"))->toolTip(), QStringLiteral("フロー画面に戻ります。"));
    QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdHelp"))->isVisible());
    // The counter's frame is hidden in this editor, yet the label inside is still filled. It reads
    // 98 with the two entries stored above.
    QVERIFY(!s.find<QWidget>(QStringLiteral("fraTransCountRest"))->isVisible());
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblTransCountRest"))->text(), QStringLiteral("98"));
    QVERIFY(s.find<QAction>(QStringLiteral("menuBack_Back")));
    QVERIFY(s.find<QAction>(QStringLiteral("menuHelp_Help")));

    // Guidance and the messages for an unselected call belong to the direct kind alone. For the
    // other two kinds the same controls exist but must be hidden, so each is compared with this
    // flag.
    const bool direct = kind == TRANSKIND_DIRECT;
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("fraDialCh"))->isVisible(), direct);
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("fraNoDialMessage"))->isVisible(), direct);
    QCOMPARE(s.at<QLabel>("lblSubTitle", 0)->isVisible(), direct);
    QCOMPARE(s.at<QWidget>("lineHBlack", 1)->isVisible(), direct);
    // The grid starts level with slot 1; buttons sit under slot 3 inside the list frame.
    auto *list = s.find<QGroupBox>(QStringLiteral("fraCallToList"));
    // The slot's position counts from the top of the list frame, while the grid's counts from the
    // form, so the frame's own offset is added. With the frame at 60 and the slot at 20, the grid
    // would have to start at 60 + 20 + 8 = 88.
    QCOMPARE(grid->y(), list->y() + s.at<QGroupBox>("fraCallTo", 0)->y() + 8);
    auto *set = s.find<QPushButton>(QStringLiteral("cmdSet"));
    // Both positions are measured inside the list frame, so they compare directly without an
    // offset.
    QVERIFY(set->y() > s.at<QGroupBox>("fraCallTo", 2)->geometry().bottom());
    QVERIFY(list->geometry().bottom() <= s.find<QWidget>(QStringLiteral("fraButtons"))->y());
    QVERIFY(s.find<QWidget>(QStringLiteral("fraButtons"))->geometry().bottom() <= s.editor()->height());
    QVERIFY(!grid->geometry().intersects(list->geometry()));
    // Shown texts fit their controls.
    for (QLabel *l : s.editor()->findChildren<QLabel *>())
        if (l->isVisible() && !l->text().isEmpty() && l->wordWrap() == false && l->objectName().startsWith(QLatin1String("lbl")))
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->objectName()));
    // The kind is part of the picture's name, so the three data rows don't overwrite one another.
    s.shot(QStringLiteral("frmTourokuDirect_CS_Outou_%1").arg(kind));
    if (direct) {
        // Opened only for direct, since click() would fail on the hidden button of the other
        // kinds.
        click(s.at<QPushButton>("cmdCallCh", 1));
        s.shot(QStringLiteral("frmTourokuDirect_CS_Outou_%1_list").arg(kind));
    }
}

// Each block builds a fresh Screens, and its closing brace shuts the frame before the next starts.
// The blocks are independent and can be reordered or extended without affecting one another.
void tst_frmTourokuDirect_CS_Outou::loadingStates()
{
    {
        // Direct, nothing stored: empty slots, hidden badges, boxes closed; the grid says "切断".
        Screens s;
        s.open(TRANSKIND_DIRECT);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(s.at<QLineEdit>("txtName", i)->text().isEmpty());
            QVERIFY(!s.at<QLabel>("picLineType", i)->isVisible());
        }
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!s.at<QCheckBox>("chkCallNext", i)->isChecked());
            QVERIFY(!s.at<QCheckBox>("chkCallNext", i)->isEnabled());
        }
        auto *grid = s.find<SpreadGrid>(QStringLiteral("ssCallTo"));
        // With no destination the call is cut off, and the first cell says so in white on dark
        // grey. The second cell stays plain white, so the notice appears only once.
        QCOMPARE(grid->text(1, 1), QStringLiteral("切断"));
        QCOMPARE(grid->shownBackColor(1, 1), QColor(0x40, 0x40, 0x40));
        QCOMPARE(grid->shownForeColor(1, 1), kWhite);
        QCOMPARE(grid->shownBackColor(1, 2), kWhite);
        // Direct never allows voice warp nor general; dial-in connection: no hooking.
        QCOMPARE(s.editor()->allowedLineTypes()[0], (std::array<bool, 6>{true, false, false, false, false, true}));
    }
    {
        // Hold: general in slot 1, slot 2 kept but not called.
        Screens s;
        s.data.connectType(0);
        s.data.voiceWarp(true);
        s.entry(1, "本社受付", "1001", 0, 0);
        // Destination number 0 stands for the general destination. It has no entry in the list,
        // which is why the slot shows a badge but an empty name.
        s.row(TRANSKIND_CS, 1, 0, true);
        s.row(TRANSKIND_CS, 2, 1, false);
        s.open(TRANSKIND_CS);
        QCOMPARE(s.at<QLabel>("picLineType", 0)->text(), QStringLiteral("一般/ND"));
        QVERIFY(s.at<QLineEdit>("txtName", 0)->text().isEmpty());
        // The second box opens because slot 1 counts as filled even without a name. The badge's
        // line type decides this, not the text field.
        QVERIFY(s.at<QCheckBox>("chkCallNext", 0)->isEnabled());
        QVERIFY(!s.at<QCheckBox>("chkCallNext", 0)->isChecked());
        // An uncalled destination is still loaded and shown in its slot, so ticking the box can
        // bring it back without choosing again. Only its controls are greyed.
        QCOMPARE(s.at<QLineEdit>("txtName", 1)->text(), QStringLiteral("本社受付"));
        QCOMPARE(s.at<QLineEdit>("txtTEL", 1)->text(), QStringLiteral("1001"));
        QVERIFY(s.at<QLabel>("picLineType", 1)->isVisible());
        QVERIFY(!s.at<QLabel>("picLineType", 1)->isEnabled()); // greyed
        QVERIFY(!s.at<QCheckBox>("chkCallNext", 1)->isEnabled());
        auto *grid = s.find<SpreadGrid>(QStringLiteral("ssCallTo"));
        QCOMPARE(grid->text(1, 1), QStringLiteral("一般/ND"));
        QCOMPARE(grid->shownForeColor(1, 2), kWhite); // not called: invisible
    }
    {
        // Answer-only, dial-in connection, calling during the answer: the compaction runs first.
        Screens s;
        s.data.item(2, 2);
        s.entry(1, "本社受付", "1001", 0, 1);
        // Number 255 marks an empty row. Slot 1 is empty while slot 2 is called, a gap that
        // opening the editor must close.
        s.row(TRANSKIND_OUTOU, 1, 255, false);
        s.row(TRANSKIND_OUTOU, 2, 1, true);
        s.open(TRANSKIND_OUTOU);
        QCOMPARE(s.at<QLineEdit>("txtName", 0)->text(), QStringLiteral("本社受付"));
        // The move is written to the database on opening: slot 1 becomes 1 and called, slot 2
        // becomes 255 and uncalled. The entry is still called from one row, so its use count of 1
        // remains right.
        QCOMPARE(s.stored(TRANSKIND_OUTOU, 1), std::make_pair(1, true));
        QCOMPARE(s.stored(TRANSKIND_OUTOU, 2), std::make_pair(255, false));
        QVERIFY(s.countsMatch());
        QCOMPARE(s.find<SpreadGrid>(QStringLiteral("ssCallTo"))->shownBackColor(1, 1), QColor(0xC0, 0xFF, 0xC0));
    }
    {
        // Hold where only the first destination applies: slots 2 and 3 shown empty, rows untouched.
        Screens s;
        // Overrides the rig's default of 1, under which hold would call the following slots as
        // well.
        s.data.item(407, 0);
        for (int n = 1; n <= 3; ++n) {
            s.entry(n, "先", qPrintable(QStringLiteral("100%1").arg(n)), 0, 1);
            s.row(TRANSKIND_CS, n, n, true);
        }
        s.open(TRANSKIND_CS);
        for (int i = 1; i < 3; ++i) {
            QVERIFY(s.at<QLineEdit>("txtTEL", i)->text().isEmpty());
            QVERIFY(!s.at<QLabel>("picLineType", i)->isVisible());
            QVERIFY(!s.at<QCheckBox>("chkCallNext", i - 1)->isChecked());
            QVERIFY(!s.at<QCheckBox>("chkCallNext", i - 1)->isEnabled());
        }
        // The later slots are emptied on screen only. The third row still holds destination 3, so
        // merely looking at the form loses no stored data.
        QCOMPARE(s.stored(TRANSKIND_CS, 3), std::make_pair(3, true));
        auto *grid = s.find<SpreadGrid>(QStringLiteral("ssCallTo"));
        // Here the unavailable cell takes the button colour. That differs from a slot that could
        // be called but isn't, which stays white.
        QCOMPARE(grid->shownBackColor(1, 2), QApplication::palette().color(QPalette::Button));
    }
    {
        // Answer-only calling until the answer: slots 2 and 3 cleared and unavailable.
        Screens s;
        s.data.item(2, 1);
        // The use count is 2 because both rows below call the same entry.
        s.entry(1, "本社受付", "1001", 0, 2);
        s.row(TRANSKIND_OUTOU, 1, 1, true);
        s.row(TRANSKIND_OUTOU, 2, 1, true);
        s.open(TRANSKIND_OUTOU);
        QVERIFY(s.at<QLineEdit>("txtName", 1)->text().isEmpty());
        QVERIFY(!s.at<QCheckBox>("chkCallNext", 0)->isEnabled());
        QCOMPARE(s.find<SpreadGrid>(QStringLiteral("ssCallTo"))->text(1, 2), QString());
    }
}

// The boxes form a chain: each slot after the first is open only if the box leading to it is
// ticked, and a box can be ticked only if the slot before it is open and filled. The test closes
// the chain at its first link and reopens it.
void tst_frmTourokuDirect_CS_Outou::callNextChain()
{
    Screens s;
    for (int n = 1; n <= 3; ++n) {
        s.entry(n, "先", qPrintable(QStringLiteral("100%1").arg(n)), 0, 1);
        s.row(TRANSKIND_CS, n, n, true);
    }
    s.open(TRANSKIND_CS);
    auto *c0 = s.at<QCheckBox>("chkCallNext", 0);
    auto *c1 = s.at<QCheckBox>("chkCallNext", 1);
    QVERIFY(c0->isChecked() && c1->isChecked() && c1->isEnabled());
    QVERIFY(s.at<QPushButton>("cmdAs", 2)->isEnabled());
    // Unticking the first box must also untick the second. Otherwise slot 3 would remain called
    // with slot 2 skipped.
    click(c0);
    QVERIFY(!c1->isChecked());
    QVERIFY(!c1->isEnabled());
    for (int i = 1; i < 3; ++i) {
        QVERIFY(!s.at<QPushButton>("cmdAs", i)->isEnabled());
        QVERIFY(!s.at<QLineEdit>("txtTEL", i)->isEnabled());
        QVERIFY(!s.at<QLabel>("picLineType", i)->isEnabled());
    }
    s.shot(QStringLiteral("chain_shut"));
    // Reopening goes one step at a time. Slot 2 becomes usable and the second box can be ticked
    // again, but it was cleared when the chain shut, so slot 3 stays closed until the user ticks
    // it.
    click(c0);
    s.shot(QStringLiteral("chain_open"));
    QVERIFY(s.at<QPushButton>("cmdAs", 1)->isEnabled());
    QVERIFY(c1->isEnabled()); // slot 2 holds a destination
    QVERIFY(!s.at<QPushButton>("cmdAs", 2)->isEnabled());

    // Slot 2 empty: its controls open, the third box stays shut and the badge hidden.
    Screens t;
    t.entry(1, "先", "1001", 0, 1);
    t.row(TRANSKIND_CS, 1, 1, true);
    t.open(TRANSKIND_CS);
    click(t.at<QCheckBox>("chkCallNext", 0));
    QVERIFY(t.at<QPushButton>("cmdAs", 1)->isEnabled());
    QVERIFY(!t.at<QCheckBox>("chkCallNext", 1)->isEnabled());
    QVERIFY(!t.at<QLabel>("picLineType", 1)->isVisible());
}

// The pickers come in two groups, and each picker has its own row in tblDirect: items 7 and 8 hold
// the calling and arrival guidance of group 0, items 9 and 10 those of group 1. The groups differ
// in when a choice is stored, which the second half of the test checks.
void tst_frmTourokuDirect_CS_Outou::guidancePickers()
{
    Screens s;
    s.data.comment(215, QStringLiteral("受付へおつなぎ"));
    s.data.comment(236, QStringLiteral("着信です"));
    s.data.item(209, 1);
    s.data.exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 215 WHERE fldItemNo = 7"));
    s.data.exec(QStringLiteral("UPDATE tblDirect SET fldArrivalCh = 236 WHERE fldItemNo = 10"));
    s.open(TRANSKIND_DIRECT);
    QCOMPARE(s.at<QLabel>("lblCallCh", 0)->text(), QStringLiteral("受付へおつなぎ"));
    // Row 1 of each list means none, so the channels start at row 2. The calling lists start at
    // 215, which puts 215 in row 2 and 225 in row 12. The arrival lists start at 226, so 236 is in
    // row 12.
    QCOMPARE(s.at<SpreadGrid>("ssCallCh", 0)->activeRow(), 2);
    QCOMPARE(s.at<QLabel>("lblCallCh", 1)->text(), QStringLiteral("使用しない"));
    QCOMPARE(s.at<SpreadGrid>("ssArrivalCh", 1)->activeRow(), 12);
    QCOMPARE(s.at<QLabel>("lblArrivalCh", 1)->text(), QStringLiteral("着信です"));
    auto *list = s.at<SpreadGrid>("ssCallCh", 1);
    QCOMPARE(list->text(1, 1), QStringLiteral("OFF"));
    QCOMPARE(list->text(1, 2), QStringLiteral("呼出案内しない"));
    QCOMPARE(list->text(2, 1), QStringLiteral("215"));
    QCOMPARE(list->text(12, 1), QStringLiteral("225"));
    QCOMPARE(s.at<SpreadGrid>("ssArrivalCh", 0)->text(2, 1), QStringLiteral("226"));

    // ▼ twice: open and shut, no choice.
    click(s.at<QPushButton>("cmdCallCh", 1));
    QVERIFY(list->isVisible());
    click(s.at<QPushButton>("cmdCallCh", 1));
    QVERIFY(!list->isVisible());
    // Zero is the stored value for no guidance. Opening and shutting the list must not write
    // anything.
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldCallCh FROM tblDirect WHERE fldItemNo = 9")).toInt(), 0);

    // A group-1 choice is stored at once.
    gfDataChanged = false;
    click(s.at<QPushButton>("cmdCallCh", 1));
    list->setActiveCell(2, 1);
    // The model counts rows from 0 where the grid counts from 1, so index (1, 1) lies in grid row
    // 2, which carries 215.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 1)).center());
    QVERIFY(!list->isVisible());
    QCOMPARE(s.at<QLabel>("lblCallCh", 1)->text(), QStringLiteral("受付へおつなぎ"));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldCallCh FROM tblDirect WHERE fldItemNo = 9")).toInt(), 215);
    QVERIFY(gfDataChanged);
    // Enter on row 1 chooses none.
    click(s.at<QPushButton>("cmdCallCh", 1));
    list->setFocus();
    list->setActiveCell(1, 1);
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!list->isVisible());
    // Choosing the first row replaces the 215 stored a moment ago with 0, so turning guidance off
    // in group 1 is also stored at once.
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldCallCh FROM tblDirect WHERE fldItemNo = 9")).toInt(), 0);

    // A group-0 choice waits for registering.
    auto *list0 = s.at<SpreadGrid>("ssCallCh", 0);
    // The label showing the current guidance opens the list just as its ▼ button does.
    click(s.at<QLabel>("lblCallCh", 0));
    QVERIFY(list0->isVisible());
    list0->setActiveCell(4, 1);
    QTest::keyClick(list0, Qt::Key_Enter);
    // Row 4 stands for channel 217, yet the database still holds 215. The form keeps a group 0
    // choice until the register button is pressed.
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldCallCh FROM tblDirect WHERE fldItemNo = 7")).toInt(), 215);
    // A click on the form's frame closes an open list without a choice.
    click(s.at<QPushButton>("cmdArrivalCh", 0));
    QVERIFY(s.at<SpreadGrid>("ssArrivalCh", 0)->isVisible());
    // The point near the corner hits the frame itself. A click further in could land on a slot's
    // control instead.
    QTest::mouseClick(s.find<QGroupBox>(QStringLiteral("fraCallToList")), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!s.at<SpreadGrid>("ssArrivalCh", 0)->isVisible());

    // Hold music instead of a ring-back tone: the arrival pickers are greyed but still show.
    Screens t;
    // The first half of the test sets this item to 1, which leaves the arrival pickers usable.
    // With 0 they can't be operated, but the stored channel is still loaded into the label.
    t.data.item(209, 0);
    t.data.comment(226, QStringLiteral("着信1"));
    t.data.exec(QStringLiteral("UPDATE tblDirect SET fldArrivalCh = 226 WHERE fldItemNo = 8"));
    t.open(TRANSKIND_DIRECT);
    for (int g = 0; g < 2; ++g) {
        QVERIFY(!t.at<QPushButton>("cmdArrivalCh", g)->isEnabled());
        QVERIFY(!t.at<QLabel>("lblArrivalCh", g)->isEnabled());
        QVERIFY(!t.at<QLabel>("lblArrivalChTitle", g)->isEnabled());
        QVERIFY(t.at<QPushButton>("cmdCallCh", g)->isEnabled());
    }
    QCOMPARE(t.at<QLabel>("lblArrivalCh", 0)->text(), QStringLiteral("着信1"));
}

void tst_frmTourokuDirect_CS_Outou::chooser()
{
    Screens s;
    s.data.item(2, 1); // answer-only: call until the answer
    s.entry(1, "本社受付", "1001", 0, 0);
    s.open(TRANSKIND_OUTOU);
    // Must be in place before the first click on a list button, since without it the editor would
    // open its real modal list and block the test.
    FakePicker picker;
    // Cancelled: the slot stays as it was.
    click(s.at<QPushButton>("cmdAs", 0));
    QVERIFY(s.at<QLineEdit>("txtName", 0)->text().isEmpty());
    QCOMPARE(picker.offered.first(), (std::array<bool, 4>{false, true, false, false}));
    // A pick fills the slot; calling until the answer keeps the second box shut.
    picker.answers << TransListItem{QStringLiteral("本社受付"), QStringLiteral("1001"), 0};
    click(s.at<QPushButton>("cmdAs", 0));
    QCOMPARE(s.at<QLineEdit>("txtName", 0)->text(), QStringLiteral("本社受付"));
    QCOMPARE(s.at<QLabel>("picLineType", 0)->text(), QStringLiteral("ﾀﾞｲﾔﾙｲﾝ"));
    // The slot is filled now, so an empty slot can't be the reason for the shut box. The calling
    // mode alone keeps it shut.
    QVERIFY(!s.at<QCheckBox>("chkCallNext", 0)->isEnabled());
    // Nothing reaches the database before 登録.
    QCOMPARE(s.stored(TRANSKIND_OUTOU, 1), std::make_pair(255, false));

    Screens t;
    // This connection type with voice warp is the setup in which the general destination can be
    // offered.
    t.data.connectType(0);
    t.data.voiceWarp(true);
    t.open(TRANSKIND_CS);
    // Takes over the static hook, so from here on the first picker neither records nor answers.
    FakePicker p2;
    // The general destination is accepted without a number; the second box opens.
    p2.answers << TransListItem{QString(), QString(), registration::LINETYPE_GENERAL};
    click(t.at<QPushButton>("cmdAs", 0));
    QCOMPARE(t.at<QLabel>("picLineType", 0)->text(), QStringLiteral("一般/ND"));
    QVERIFY(t.at<QCheckBox>("chkCallNext", 0)->isEnabled());
    // Slot 2's list button is disabled until this box is ticked, so the next pick depends on it.
    click(t.at<QCheckBox>("chkCallNext", 0));
    p2.answers << TransListItem{QStringLiteral("携帯"), QStringLiteral("09011112222"), registration::LINETYPE_VOICEWARP};
    click(t.at<QPushButton>("cmdAs", 1));
    QVERIFY(t.at<QCheckBox>("chkCallNext", 1)->isEnabled());
    // The chooser was offered the slot's current destination and the slot's line types.
    QCOMPARE(p2.currents.at(1).LineType, quint8(registration::LINETYPE_NONE));
    QCOMPARE(p2.offered.at(0), (std::array<bool, 4>{false, false, false, true}));
}

// The badge of a slot by the line type put into it (texts and colours of the line types).
void tst_frmTourokuDirect_CS_Outou::badgesByLineType()
{
    Screens s;
    s.open(TRANSKIND_CS);
    FakePicker picker;
    struct Case {
        int type;
        QString text;
        bool shown;
        QColor back;
    };
    // The order matters. Type 3 has neither text nor colour of its own and keeps what the badge
    // had before, so it must follow type 4, whose colour it is expected to show. Moving it behind
    // type 0 would change its expected colour to that one.
    const Case cases[] = {
        {0, QStringLiteral("ﾀﾞｲﾔﾙｲﾝ"), true, QColor(0xC0, 0xFF, 0xC0)}, {1, QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ"), true, QColor(0xC0, 0xC0, 0xFF)},
        {2, QStringLiteral("ﾌｯｷﾝｸﾞ"), true, QColor(0xFF, 0xFF, 0xC0)},  {4, QStringLiteral("一般/ND"), true, QColor(0xC0, 0xFF, 0xFF)},
        {3, QString(), true, QColor(0xC0, 0xFF, 0xFF)}, // no text; shown and coloured as it was
    };
    auto *badge = s.at<QLabel>("picLineType", 0);
    // Each pass picks into the same slot over the previous destination, so the cases also show
    // that a badge is updated when a filled slot is changed.
    for (const Case &c : cases) {
        picker.answers << TransListItem{QStringLiteral("n"), QStringLiteral("1001"), quint8(c.type)};
        click(s.at<QPushButton>("cmdAs", 0));
        QCOMPARE(s.editor()->slotLineType(0), c.type);
        QCOMPARE(badge->text(), c.text);
        QCOMPARE(badge->isVisible(), c.shown);
        QCOMPARE(badge->palette().color(QPalette::Window), c.back);
    }
    // Deleting empties every slot: the badges hide.
    s.boxes.answer(platform::msgbox::IdYes);
    click(s.find<QPushButton>(QStringLiteral("cmdDelete")));
    QCOMPARE(s.editor()->slotLineType(0), int(registration::LINETYPE_NONE));
    QVERIFY(!badge->isVisible());
}

// Walks one slot through its whole life: refused while empty, refused for a wrong number, stored,
// asked before overwriting, and deleted. Each step relies on the state left by the one before, and
// the recorded boxes are cleared in between so that each comparison sees only new ones.
void tst_frmTourokuDirect_CS_Outou::registerAndDelete()
{
    Screens s;
    s.entry(1, "本社受付", "1001", 0, 0);
    s.open(TRANSKIND_DIRECT);
    FakePicker picker;
    // Nothing chosen: the first slot is missing.
    click(s.find<QPushButton>(QStringLiteral("cmdSet")));
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("第１転送先が入力されていません。")});
    // The focus goes to the list button, since the text fields are read-only and the button is the
    // way to fill the slot.
    QCOMPARE(s.frame->focusWidget(), s.at<QPushButton>("cmdAs", 0));
    s.boxes.clear();
    // A dial-in number of the wrong length: refused with the focus on its number.
    picker.answers << TransListItem{QStringLiteral("長い"), QStringLiteral("123456"), 0};
    // The chooser's pick is accepted into the slot without a check of its length. The check
    // happens on registering.
    click(s.at<QPushButton>("cmdAs", 0));
    click(s.find<QPushButton>(QStringLiteral("cmdSet")));
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("第１転送先の電話番号の桁数が違います。")});
    QCOMPARE(s.frame->focusWidget(), s.at<QLineEdit>("txtTEL", 0));
    s.boxes.clear();

    picker.answers << TransListItem{QStringLiteral("本社受付"), QStringLiteral("1001"), 0};
    click(s.at<QPushButton>("cmdAs", 0));
    gfDataChanged = false;
    click(s.find<QPushButton>(QStringLiteral("cmdSet")));
    // Nothing was stored for this kind yet, so registering goes through without asking to
    // overwrite. The texts of unexpected boxes are printed if it fails.
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join('|')));
    // The pick above gave only a name, a number and a line type. Registering has to find the
    // matching list entry, number 1, and store that number in the row.
    QCOMPARE(s.stored(TRANSKIND_DIRECT, 1), std::make_pair(1, true));
    QVERIFY(gfDataChanged);
    QVERIFY(s.countsMatch());
    QCOMPARE(s.find<SpreadGrid>(QStringLiteral("ssCallTo"))->text(1, 1), QStringLiteral("本社受付"));

    // Again: asked to overwrite; No changes nothing.
    s.boxes.answer(platform::msgbox::IdNo);
    click(s.find<QPushButton>(QStringLiteral("cmdSet")));
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("上書きしますか？")});
    // After No the count is still 1. Counting the same destination again would have made it 2.
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 1")).toInt(), 1);
    s.boxes.clear();

    // Delete: asked, then every slot and the unselected guidance are cleared.
    s.boxes.answer(platform::msgbox::IdYes);
    click(s.find<QPushButton>(QStringLiteral("cmdDelete")));
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("削除しますか？")});
    // Deleting resets the row to 255 and uncalled and takes back the entry's use, so the counts
    // agree again.
    QCOMPARE(s.stored(TRANSKIND_DIRECT, 1), std::make_pair(255, false));
    QVERIFY(s.countsMatch());
    QVERIFY(s.at<QLineEdit>("txtName", 0)->text().isEmpty());
    QVERIFY(!s.at<QLabel>("picLineType", 0)->isVisible());
    QCOMPARE(s.at<QLabel>("lblCallCh", 0)->text(), QStringLiteral("使用しない"));
    QCOMPARE(s.find<SpreadGrid>(QStringLiteral("ssCallTo"))->text(1, 1), QStringLiteral("切断"));
}

// Prints the editor's kind to a PDF file and answers its text (NFKC: extracted CJK may come back
// in compatibility forms); empty when a box was shown or the text could not be read.
QString printedText(Screens &s, const QString &pdf)
{
    // The handler takes the place of the print dialog. It holds its own copy of the path because
    // it stays installed after this function returns, and its true result lets the printing go
    // ahead.
    print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QTest::mouseClick(s.find<QPushButton>(QStringLiteral("cmdPrint")), Qt::LeftButton);
    // A box means the editor refused to print, so there may be no file to read. The caller
    // examines the box text itself.
    if (!s.boxes.asked().isEmpty())
        return QString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // This also fails when pdftotext can't be started, so a missing tool appears as empty text and
    // not as a hang. The wait is limited to 30 seconds.
    if (!p.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

void tst_frmTourokuDirect_CS_Outou::printing()
{
    QTemporaryDir out;
    // The printed text is already in NFKC form, so the searched words must be brought to it too.
    // For example, a full-width ２ becomes a plain 2 on both sides; without this, equal words could
    // fail to match.
    const auto has = [](const QString &text, const QString &needle) { return text.contains(needle.normalized(QString::NormalizationForm_KC)); };
    {
        Screens s;
        s.entry(1, "本社受付", "1001", 0, 1);
        s.entry(2, "大阪支店", "1002", 0, 0);
        s.row(TRANSKIND_DIRECT, 1, 1, true);
        s.row(TRANSKIND_DIRECT, 2, 2, false); // not called: not printed
        s.data.comment(217, QStringLiteral("少々お待ち"));
        s.data.exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 217 WHERE fldItemNo = 7"));
        s.open(TRANSKIND_DIRECT);
        const QString pdf = out.filePath(QStringLiteral("direct.pdf"));
        const QString text = printedText(s, pdf);
        for (const QString &needle : {QStringLiteral("ダイレクト転送"), QStringLiteral("未選択"), QStringLiteral("本社受付"), QStringLiteral("少々お待ち")})
            QVERIFY2(has(text, needle), qPrintable(needle + QLatin1Char('\n') + text.left(500)));
        QVERIFY(!has(text, QStringLiteral("大阪支店")));
        // Makes a picture of the page for a look by eye. Its result is ignored, so a missing
        // pdftoppm doesn't fail the test.
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf,
                                                       (testsupport::shotDir() + QStringLiteral("/print_direct"))});
    }
    {
        // Hold: the called destinations under their headings.
        Screens s;
        s.entry(1, "本社受付", "1001", 0, 1);
        s.entry(2, "大阪支店", "1002", 0, 1);
        s.row(TRANSKIND_CS, 1, 1, true);
        s.row(TRANSKIND_CS, 2, 2, true);
        s.open(TRANSKIND_CS);
        const QString text = printedText(s, out.filePath(QStringLiteral("hold.pdf")));
        // The second heading is written with a plain 2, which matches the full-width digit of the
        // form because both sides are normalized.
        for (const QString &needle : {QStringLiteral("お待たせ"), QStringLiteral("第2呼出先"), QStringLiteral("本社受付"), QStringLiteral("大阪支店")})
            QVERIFY2(has(text, needle), qPrintable(needle + QLatin1Char('\n') + text.left(500)));
    }
    {
        // Hold with nothing registered: nothing to print.
        Screens s;
        s.open(TRANSKIND_CS);
        const QString pdf = out.filePath(QStringLiteral("none.pdf"));
        // Empty text alone could also mean that the PDF was unreadable. The message and the
        // absence of the file show that printing was really refused.
        QVERIFY(printedText(s, pdf).isEmpty());
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("登録がないので印刷できません。")});
        QVERIFY(!QFile::exists(pdf));
    }
}

// As a new operator would: the call flow of the direct kind, the editor, a destination picked from
// the list, registered, and back to the flow, which shows it.
void tst_frmTourokuDirect_CS_Outou::newUserFromTheCallFlow()
{
    Screens s;
    s.entry(1, "本社受付", "1001", 0, 0);
    s.data.comment(215, QStringLiteral("受付へおつなぎ"));
    s.frame->changeForm(QStringLiteral("frmFlow"), nullptr, screens::ScreenArgs{.editTransKind = TRANSKIND_DIRECT});
    auto *flowScreen = qobject_cast<flow::frmFlow *>(s.frame->currentScreen());
    QVERIFY(flowScreen);
    // Reduces all boxes of a flow page to one comparable string of names, visibility, captions and
    // colours. The parts are sorted so that the result doesn't depend on the order in which the
    // container is walked.
    const auto digest = [](const flow::BoxStates &states) {
        QStringList out;
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            out << it.key() + QString::number(it->visible) + it->caption + it->back.name() + QString::number(it->buttonFace);
        out.sort();
        return out.join(QLatin1Char('|'));
    };
    // Taken before anything is registered. The page is compared as text at the end because its
    // screen is left in the meantime.
    const QString before = digest(flowScreen->page(TRANSKIND_DIRECT)->states());
    click(s.find<QPushButton>(QStringLiteral("cmdTouroku_7")));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmTourokuDirect_CS_Outou"));
    QVERIFY(s.editor());

    // The list opens modally; the operator picks 本社受付 (row 6) and sets it.
    bool picked = false;
    // The timer must be set before the click, since the modal list keeps the click from returning.
    // The timer fires inside the list's own event loop, picks the row and closes the list. If no
    // such list is open it returns early and picked stays false.
    QTimer::singleShot(0, [&picked] {
        auto *form = qobject_cast<registration::ui::frmTourokuAs *>(QApplication::activeModalWidget());
        if (!form)
            return;
        auto *grid = form->findChild<QTableWidget *>(QStringLiteral("ssTransList"));
        // Table items count from 0, so row 5 is the sixth row on screen.
        QTableWidgetItem *it = grid->item(5, 2);
        // The row has to be scrolled into view first, because the mouse click below needs a
        // position inside the visible part of the table.
        grid->scrollToItem(it);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(it).center());
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("cmdSetBack")), Qt::LeftButton);
        picked = true;
    });
    click(s.at<QPushButton>("cmdAs", 0));
    QVERIFY(picked);
    QCOMPARE(s.at<QLineEdit>("txtName", 0)->text(), QStringLiteral("本社受付"));
    // Calling guidance for the unselected call.
    click(s.at<QPushButton>("cmdCallCh", 0));
    auto *list0 = s.at<SpreadGrid>("ssCallCh", 0);
    // Row 2 is channel 215, the one given a comment above. As a group 0 choice it is stored by the
    // register click that follows.
    list0->setActiveCell(2, 1);
    QTest::keyClick(list0, Qt::Key_Return);
    click(s.find<QPushButton>(QStringLiteral("cmdSet")));
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join('|')));
    QVERIFY(s.countsMatch());
    // The entry started with a count of 0, and registering it in one slot raises it to 1.
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = 1")).toInt(), 1);

    click(s.find<QPushButton>(QStringLiteral("cmdBack")));
    QCOMPARE(s.frame->currentFormName(), QStringLiteral("frmFlow"));
    // The flow screen is looked up again, since the earlier pointer belongs to the screen left
    // when the editor opened and may no longer be valid.
    flowScreen = qobject_cast<flow::frmFlow *>(s.frame->currentScreen());
    QCOMPARE(flowScreen->currentKind(), int(TRANSKIND_DIRECT));
    // The flow must have read the new registration on return. An unchanged string would mean that
    // it still shows the state from before.
    QVERIFY(digest(flowScreen->page(TRANSKIND_DIRECT)->states()) != before);
    s.shot(QStringLiteral("flow_after_register"));
}

QTEST_MAIN(tst_frmTourokuDirect_CS_Outou)
#include "tst_frmTourokuDirect_CS_Outou.moc"
