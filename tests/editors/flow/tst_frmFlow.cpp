// Screens of the call flow, driven offscreen inside the frame window.
#include "editors/FlowFixture.h"

#include "common/Globals.h"
#include "editors/flow/FlowKind.h"
#include "editors/flow/FlowPage.h"
#include "editors/flow/FlowScreens.h"
#include "editors/flow/frmFlow.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellServices.h"
#include "shell/frmMDIParent.h"
#include "support/ScreenRig.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace flow;

namespace {

// The frame window with the flow screens registered, over a fresh working database.
struct Screens : testsupport::ScreenRig<FlowDb> {
    // Forms are opened by name, so they are registered before the frame is shown and before a test
    // can ask for one.
    Screens()
    {
        registerFlowScreens();
        showFrame(800, 720);
    }
    ~Screens()
    {
        // The frame goes first. The dialog hook is static and may hold references to locals of the
        // test that set it, so it must be emptied before the next test runs.
        closeFrame();
        frmFlow::setMuzyoukenDestDialog({});
    }
    // Opens a screen by its registered name. Calling it again makes the screen read the database
    // afresh, which the tests use after changing stored values; pointers to widgets of the former
    // screen must not be used after that.
    void open(const char *form, int kind = 0)
    {
        openForm(QLatin1String(form), screens::ScreenArgs{.editTransKind = kind});
    }
    // The kind the shown screen was opened with (and passes on).
    int kind() const { return frame->currentScreen()->screenArgs().editTransKind; }
    // The page of the kind now shown, or null while another screen is open. It is looked up on
    // each call, so it stays right after a reopen or a change of kind.
    FlowPage *page() const
    {
        auto *f = screen<frmFlow>();
        return f ? f->page(f->currentKind()) : nullptr;
    }
    QAction *action(const char *name) const { return find<QAction>(QLatin1String(name)); }
};

using testsupport::click;

// Gives a marker text for a missing label, so that a comparison fails with a readable message
// instead of reading through a null pointer.
[[maybe_unused]] QString shownLabel(const Screens &s, const char *name)
{
    auto *l = s.find<QLabel>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
}

} // namespace

// Each test builds its own Screens, and with it a fresh database and frame. The gf... flags are
// global and outlive that, so a test that depends on one sets it first, and the mode flags are put
// back after use.
class tst_frmFlow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a function with the one of the same name ending in _data and runs it once per
    // row, so both names must change together.
    void pagesFitWithoutOverlap_data();
    void pagesFitWithoutOverlap();
    void diagramLabels_data();
    void diagramLabels();
    void kindMenuRefusals_data();
    void kindMenuRefusals();
    void kindMenuOpensWithoutWriting();
    void kindTickWithoutTheStoredRow();
    void kindMenuButtons();
    void hubOpensEditors_data();
    void hubOpensEditors();
    void standInsShowWhatTheyWereHanded();
    void unconditionalListIsModal();
    void backFollowsTheKind();
    void debugKindList();
    void holdOptionsStoreAndRedraw();
    void startBellAndAnswerOnlyOptions();
    void hoverDescriptions();
};

void tst_frmFlow::pagesFitWithoutOverlap_data()
{
    // QFETCH finds a column by its name and type, so these have to agree with the variables in the
    // test body.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("variant");
    for (int k = 0; k < 6; ++k)
        QTest::addRow("page%d", k) << k << QString();
    // The extra rows bring up boxes that the plain fixture keeps hidden, such as the ring-back
    // note or the second lower part of the hold page.
    QTest::addRow("page0-ringback") << 0 << QStringLiteral("ringback");
    QTest::addRow("page4-traffic") << 4 << QStringLiteral("traffic");
    QTest::addRow("page4-selective") << 4 << QStringLiteral("selective");
    QTest::addRow("page5-once") << 5 << QStringLiteral("once");
}

// Every shown box lies inside its page, its caption fits, and no two shown boxes overlap.
void tst_frmFlow::pagesFitWithoutOverlap()
{
    QFETCH(int, kind);
    QFETCH(QString, variant);
    Screens s;
    // The variants change the database before open(), since the page takes its states from what is
    // stored at that moment.
    if (variant == QLatin1String("ringback"))
        s.data.item(110, 1);
    if (variant == QLatin1String("traffic"))
        s.data.item(413, 1);
    if (variant == QLatin1String("selective"))
        s.data.item(401, 1), s.data.item(412, 1);
    if (variant == QLatin1String("once"))
        s.data.item(4, 1);
    s.open("frmFlow", kind);
    FlowPage *page = s.page();
    QVERIFY(page);
    QVERIFY(page->isVisible());
    QVector<QWidget *> shown;
    // Only direct children are taken: their geometry is in page coordinates, so it can be compared
    // with the page and with each other.
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // isVisible() is true only when the parents are shown as well, which is why the rig shows
        // the frame even in an offscreen run.
        if (!w->isVisible())
            continue;
        QVERIFY2(QRect(QPoint(0, 0), page->size()).contains(w->geometry()), qPrintable(w->objectName()));
        // Leaves 4 pixels for the button's border: a button 100 pixels wide may carry a caption of
        // up to 96.
        if (auto *b = qobject_cast<QPushButton *>(w))
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 4, qPrintable(b->objectName() + b->text()));
        // Labels with word wrap are skipped, since their text may take several lines and its full
        // length says nothing about the fit.
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap())
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width(), qPrintable(l->objectName()));
        shown << w;
    }
    // Each pair is compared once. Neighbours that sit side by side without sharing a pixel do not
    // count as overlapping.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                     qPrintable(shown[i]->objectName() + QStringLiteral(" / ") + shown[j]->objectName()));
    // The option buttons lie outside the page, so they are looked up from the screen. 22 pixels of
    // the width are kept for the round mark: with a width of 122 the text may take 100.
    for (QRadioButton *r : s.frame->currentScreen()->findChildren<QRadioButton *>())
        if (r->isVisible())
            QVERIFY2(r->fontMetrics().horizontalAdvance(r->text()) <= r->width() - 22, qPrintable(r->objectName()));
    // Pictures for a look by eye (RUD_SHOT_DIR keeps them).
    s.frame->grab().save((testsupport::shotDir() + QStringLiteral("/frmFlow_%1%2.png")).arg(kind).arg(variant.isEmpty() ? QString() : QLatin1Char('_') + variant));
}


void tst_frmFlow::diagramLabels_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("labels");
    // The selection, tree and direct pages share these labels; the hold page has its own list.
    // Kinds 3 and 5 have no row.
    const QStringList transfer{QStringLiteral("一般応答"), QStringLiteral("ﾌｯｷﾝｸﾞ応答"), QStringLiteral("ﾀﾞｲﾔﾙｲﾝ応答"), QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ応答"),
                               QStringLiteral("次転送先あり"), QStringLiteral("通話")};
    QTest::newRow("selection") << 0 << transfer;
    QTest::newRow("tree") << 1 << transfer;
    QTest::newRow("direct") << 2 << transfer;
    QTest::newRow("hold") << 4 << QStringList{QStringLiteral("※ＰＢＸにより呼出　 を継続します。"), QStringLiteral("開放"), QStringLiteral("通話")};
}

// The short labels that draw each diagram are on its page, shown.
void tst_frmFlow::diagramLabels()
{
    QFETCH(int, kind);
    QFETCH(QStringList, labels);
    Screens s;
    s.open("frmFlow", kind);
    FlowPage *page = s.page();
    QVERIFY(page && page->isVisible());
    QStringList shown;
    // Searches at all depths and collects the texts of visible labels, so a label that exists but
    // is hidden counts as missing.
    for (QLabel *l : page->findChildren<QLabel *>())
        if (l->isVisible())
            shown << l->text();
    // Order and extra labels do not matter; the test asks that the wanted texts are among those
    // shown.
    for (const QString &want : labels)
        QVERIFY2(shown.contains(want), qPrintable(want));
    if (kind == 4) {
        // The hold page's two parts carry their captions.
        const PageLayout &layout = flowPage(4);
        // The captions of these frames are read from the layout table and not from a widget, so
        // they are checked whether or not the frame is shown. Both lower parts, 2_3 and 2_4, share
        // one caption.
        QCOMPARE(layout.find(QStringLiteral("fraScrollFlow1_6"))->caption, QStringLiteral("本体応答～呼出"));
        QCOMPARE(layout.find(QStringLiteral("fraScrollFlow2_3"))->caption, QStringLiteral("呼出先呼出"));
        QCOMPARE(layout.find(QStringLiteral("fraScrollFlow2_4"))->caption, QStringLiteral("呼出先呼出"));
    }
}

void tst_frmFlow::kindMenuRefusals_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("connectType");
    QTest::addColumn<bool>("voiceWarp");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    // Text expected in the message box for a refused tick; rows that are accepted expect no box at
    // all.
    const QString direct = kMsgDirectTickRefused, warp = kMsgMuzyoukenRefused;
    QTest::addRow("selection") << 0 << 0 << false << true << QString();
    QTest::addRow("tree") << 1 << 0 << false << true << QString();
    // Voice warp is on in the two refused direct rows, which shows that it does not help: for
    // direct transfer the connection type decides.
    QTest::addRow("direct, general") << 2 << 0 << true << false << direct;
    QTest::addRow("direct, number display") << 2 << 1 << true << false << direct;
    QTest::addRow("direct, PB dial-in") << 2 << 2 << false << true << QString();
    QTest::addRow("direct, modem dial-in") << 2 << 3 << false << true << QString();
    QTest::addRow("direct, general with hooking") << 2 << 4 << false << true << QString();
    QTest::addRow("direct, number display with hooking") << 2 << 5 << false << true << QString();
    // Types 0 and 1 are the refused ones, so an odd value such as -1 passes, as in the table test
    // of directAllowed.
    QTest::addRow("direct, negative type") << 2 << -1 << false << true << QString();
    // For unconditional transfer it is the other way round: type 2 would allow direct transfer,
    // yet without voice warp the tick is refused, while type 0 with voice warp passes.
    QTest::addRow("unconditional, no voice warp") << 3 << 2 << false << false << warp;
    QTest::addRow("unconditional, voice warp") << 3 << 0 << true << true << QString();
}

// A tick is stored with the data-changed flag; a refused tick changes nothing at all.
void tst_frmFlow::kindMenuRefusals()
{
    QFETCH(int, index);
    QFETCH(int, connectType);
    QFETCH(bool, voiceWarp);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    Screens s;
    // Both arrays are in the order of the kinds, so the row's index also picks the check box
    // chkModeLimit_N.
    const char *fields[4] = {"fldSentakuUse", "fldTreeUse", "fldDirectUse", "fldMuzyoukenUse"};
    const char *buttons[4] = {"cmdSentaku", "cmdTree", "cmdDirect", "cmdMuzyouken"};
    // Cleared before the screen opens, so the click below is a tick and not a clearing.
    s.data.modeUse(fields[index], 0);
    s.data.connectType(connectType);
    s.data.voiceWarp(voiceWarp);
    s.open("frmIVR");
    auto *box = s.find<QCheckBox>(QStringLiteral("chkModeLimit_%1").arg(index));
    QVERIFY(box);
    QVERIFY(!box->isChecked());
    // Reset after opening, so the flag tells about the click and nothing before it.
    gfDataChanged = false;
    // Clicks near the left edge, on the check mark. The centre of a wide check box can lie beyond
    // its text, where a click has no effect.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(box->isChecked(), accepted);
    // Screen and database must agree: the box, the stored flag, the kind's button and the
    // data-changed flag all follow the same answer.
    QCOMPARE(s.data.modeUseValue(fields[index]), accepted ? 1 : 0);
    QCOMPARE(s.find<QToolButton>(QLatin1String(buttons[index]))->isEnabled(), accepted);
    QCOMPARE(gfDataChanged, accepted);
    // boxes collects the texts of the message boxes, so the comparison also catches a box shown
    // twice or one shown for an accepted tick.
    QCOMPARE(s.boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Clearing is always accepted, even where a tick is refused.
    if (!accepted) {
        // The flag is written straight to the database, as the screen would not accept it, and the
        // screen is reopened to show it ticked. The check box must then be found again, because
        // the old pointer belongs to the former screen.
        s.data.modeUse(fields[index], 1);
        s.open("frmIVR");
        box = s.find<QCheckBox>(QStringLiteral("chkModeLimit_%1").arg(index));
        QVERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(s.data.modeUseValue(fields[index]), 0);
        // The refused tick above left this flag false, so true here can come only from clearing
        // the box.
        QVERIFY(gfDataChanged);
    }
}

void tst_frmFlow::kindMenuOpensWithoutWriting()
{
    Screens s;
    s.data.modeUse("fldSentakuUse", 1);
    s.data.modeUse("fldDirectUse", 1);
    // Taken after both flags are written, so the comparison below covers just the opening of the
    // screen.
    const QString before = s.data.digest();
    gfDataChanged = false;
    s.open("frmIVR");
    QCOMPARE(s.data.digest(), before);
    QVERIFY(!gfDataChanged);
    QVERIFY(s.find<QCheckBox>(QStringLiteral("chkModeLimit_0"))->isChecked());
    QVERIFY(!s.find<QCheckBox>(QStringLiteral("chkModeLimit_1"))->isChecked());
    // A kind's button follows its flag: selection is in use and can be pressed, tree is not and
    // cannot.
    QVERIFY(s.find<QToolButton>(QStringLiteral("cmdSentaku"))->isEnabled());
    QVERIFY(!s.find<QToolButton>(QStringLiteral("cmdTree"))->isEnabled());
    QCOMPARE(s.find<QToolButton>(QStringLiteral("cmdSentaku"))->toolTip(), QStringLiteral("選択転送の設定を行います。"));
    QCOMPARE(s.find<QToolButton>(QStringLiteral("cmdBack"))->toolTip(), QStringLiteral("編集メニュー画面に戻ります。"));
    s.frame->grab().save((testsupport::shotDir() + QStringLiteral("/frmIVR.png")));
}

// Working data without the row of kinds in use: a tick has nowhere to go, so it is not stored, the
// operator is told, and the box, its button and the data-changed flag stay as they were.
void tst_frmFlow::kindTickWithoutTheStoredRow()
{
    Screens s;
    s.data.exec(QStringLiteral("DELETE FROM tblModeUse"));
    // Opening must cope with the missing row and show the kinds unticked.
    s.open("frmIVR");
    auto *box = s.find<QCheckBox>(QStringLiteral("chkModeLimit_0"));
    QVERIFY(box && !box->isChecked());
    gfDataChanged = false;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("登録データの書き込みに失敗しました。")});
    QVERIFY(!box->isChecked());
    QVERIFY(!s.find<QToolButton>(QStringLiteral("cmdSentaku"))->isEnabled());
    QVERIFY(!gfDataChanged);
    // A failed tick must not create the row either, so the table stays empty.
    QCOMPARE(s.data.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tblModeUse")).toInt(), 0);
}

void tst_frmFlow::kindMenuButtons()
{
    Screens s;
    // Puts all four kinds in use, so that their buttons can be pressed and a refusal comes from
    // the check made on the click.
    for (const char *f : {"fldSentakuUse", "fldTreeUse", "fldDirectUse", "fldMuzyoukenUse"})
        s.data.modeUse(f, 1);
    // Direct transfer with a general line since it was ticked: refused, cleared and stored.
    s.data.connectType(0);
    s.open("frmIVR");
    // The kind menu's controls as the operator finds them.
    for (const char *name : {"cmdSentaku", "cmdTree", "cmdDirect", "cmdMuzyouken", "cmdBack"})
        QVERIFY2(s.find<QToolButton>(QLatin1String(name)), name);
    for (int i = 0; i < 4; ++i)
        QVERIFY(s.find<QCheckBox>(QStringLiteral("chkModeLimit_%1").arg(i)));
    QVERIFY(s.find<QLabel>(QStringLiteral("picTitle")) && s.find<QLabel>(QStringLiteral("imgTitle")));
    QCOMPARE(s.action("menuBack_Back")->text(), QStringLiteral("編集メニューへ(&B)"));
    QCOMPARE(s.action("menuHelp_Help")->text(), QStringLiteral("ヘルプ(&H)"));
    gfDataChanged = false;
    // The stored tick no longer fits connection type 0. The click shows the message, stays on the
    // menu, clears the tick and stores the 0.
    click(s.find<QToolButton>(QStringLiteral("cmdDirect")));
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("接続種別(T1,T2)がダイヤルインに設定されていないか、フッキングが使用する設定にされていないため\r\n"
                                                         "ダイレクト転送を選択することはできません。")});
    QCOMPARE(s.current(), QStringLiteral("frmIVR"));
    QVERIFY(!s.find<QCheckBox>(QStringLiteral("chkModeLimit_2"))->isChecked());
    QVERIFY(!s.find<QToolButton>(QStringLiteral("cmdDirect"))->isEnabled());
    QCOMPARE(s.data.modeUseValue("fldDirectUse"), 0);
    // Unconditional transfer outside service mode: the hint, and the kind stays.
    s.boxes.clear();
    s.data.voiceWarp(true);
    // Opened with kind 1, not the default 0, so that "the kind stays" can be told from a kind that
    // was reset.
    s.open("frmIVR", 1);
    click(s.find<QToolButton>(QStringLiteral("cmdMuzyouken")));
    QCOMPARE(s.boxes.texts(), QStringList{kMsgMuzyoukenHint});
    QCOMPARE(s.kind(), 1);
    QCOMPARE(s.current(), QStringLiteral("frmIVR"));
    // In service mode the same button goes straight to the flow page and hands over kind 3.
    gfServiceMode = true;
    click(s.find<QToolButton>(QStringLiteral("cmdMuzyouken")));
    QCOMPARE(s.current(), QStringLiteral("frmFlow"));
    QCOMPARE(s.kind(), 3);
    // The flag is global and must not carry over to the screens opened next.
    gfServiceMode = false;
    s.open("frmIVR");
    click(s.find<QToolButton>(QStringLiteral("cmdTree")));
    QCOMPARE(s.current(), QStringLiteral("frmFlow"));
    QCOMPARE(s.kind(), 1);
    // The edit menu's kinds reach the screens.
    s.open("frmEditMenu");
    s.data.modeUse("fldCSUse", 1);
    s.data.modeUse("fldIVRUse", 1);
    // The kinds were put in use after the first opening, so the menu is opened again to take them
    // up.
    s.open("frmEditMenu");
    click(s.find<QToolButton>(QStringLiteral("cmdCS")));
    QCOMPARE(s.current(), QStringLiteral("frmFlow"));
    // The kind list exists on the flow screen even while hidden, so its current row can serve to
    // read the kind, here 4 for the hold page.
    QCOMPARE(s.find<QListWidget>(QStringLiteral("lstSelectMode"))->currentRow(), 4);
    s.open("frmEditMenu");
    click(s.find<QToolButton>(QStringLiteral("cmdIVR")));
    QCOMPARE(s.current(), QStringLiteral("frmIVR"));
}

void tst_frmFlow::hubOpensEditors_data()
{
    // kind and setup choose the page and its state, box is the button to press, and the rest is
    // what the opened screen must have been handed. A channel of -1 means that the box passes
    // none.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("showModeNo");
    QTest::addColumn<int>("callDataNo");
    QTest::addColumn<int>("channel");
    // ShowModeNo depends on the kind, here 2 for kind 0, and CallDataNo is the setting item that
    // the box stands for, or 0 for 動作設定, which stands for no single item.
    QTest::addRow("動作設定 on page 0") << 0 << "" << "cmdSetting_0" << "frmTensouSetting" << 2 << 0 << -1;
    QTest::addRow("着信設定 on page 1") << 1 << "" << "cmdSetting_1" << "frmTensouSetting" << 4 << 301 << -1;
    QTest::addRow("転送中設定 on page 2") << 2 << "" << "cmdSetting_18" << "frmTensouSetting" << 3 << 208 << -1;
    QTest::addRow("選択呼出設定 on page 4") << 4 << "selective" << "cmdSetting_41" << "frmTensouSetting" << 5 << 405 << -1;
    QTest::addRow("着信設定 on page 4") << 4 << "" << "cmdSetting_40" << "frmTensouSetting" << 5 << 403 << -1;
    // The same button as in the row above: with the traffic tally on, its tag changes from 403 to
    // 413, and the editor must get the new value.
    QTest::addRow("トラフィック集計設定 on page 4") << 4 << "traffic" << "cmdSetting_40" << "frmTensouSetting" << 5 << 413 << -1;
    QTest::addRow("応答設定 on page 5") << 5 << "" << "cmdSetting_43" << "frmTensouSetting" << 1 << 4 << -1;
    QTest::addRow("tree guidance") << 1 << "" << "cmdMessage_Tree_4" << "frmMessage" << 0 << 0 << 27;
    QTest::addRow("211ch on page 0") << 0 << "" << "cmdMessage_Sentaku_4" << "frmMessage" << 0 << 0 << 211;
    QTest::addRow("240-249ch") << 5 << "" << "cmdMessage_Outou_1" << "frmMessage" << 0 << 0 << 240;
    // Channel 0 is a real value here, unlike -1: the general button opens the message editor and
    // the channel label must read 0.
    QTest::addRow("メッセージ設定") << 2 << "" << "cmdMessage" << "frmMessage" << 0 << 0 << 0;
    QTest::addRow("selection patterns") << 0 << "" << "cmdTouroku_2" << "frmTourokuSentaku" << 0 << 0 << -1;
    QTest::addRow("selection, column") << 0 << "" << "cmdTouroku_0" << "frmTourokuSentaku" << 0 << 0 << -1;
    QTest::addRow("trees") << 1 << "" << "cmdTouroku_6" << "frmTourokuTree" << 0 << 0 << -1;
    QTest::addRow("direct") << 2 << "" << "cmdTouroku_7" << "frmTourokuDirect_CS_Outou" << 0 << 0 << -1;
    QTest::addRow("hold destinations") << 4 << "" << "cmdTouroku_8" << "frmTourokuDirect_CS_Outou" << 0 << 0 << -1;
    QTest::addRow("hold, second lower part") << 4 << "traffic" << "cmdTouroku_11" << "frmTourokuDirect_CS_Outou" << 0 << 0 << -1;
    QTest::addRow("hold, column") << 4 << "" << "cmdTouroku_0" << "frmTourokuDirect_CS_Outou" << 0 << 0 << -1;
    // On this page the column button can be pressed only while item 2 is not 0, which the "call"
    // setup takes care of.
    QTest::addRow("answer-only, column") << 5 << "call" << "cmdTouroku_0" << "frmTourokuDirect_CS_Outou" << 0 << 0 << -1;
}

// Each box opens its editor (or the editor's stand-in) with the kind and the values it hands over.
void tst_frmFlow::hubOpensEditors()
{
    QFETCH(int, kind);
    QFETCH(QString, setup);
    QFETCH(QString, box);
    QFETCH(QString, screen);
    QFETCH(int, showModeNo);
    QFETCH(int, callDataNo);
    QFETCH(int, channel);
    Screens s;
    // The setups run before open(), because they decide which boxes are shown and which tags they
    // carry.
    if (setup == QLatin1String("selective"))
        s.data.item(401, 1);
    if (setup == QLatin1String("traffic"))
        s.data.item(413, 1);
    if (setup == QLatin1String("call"))
        s.data.item(2, 1);
    s.open("frmFlow", kind);
    click(s.find<QPushButton>(box));
    QCOMPARE(s.current(), screen);
    // A reference into the opened screen. It is used up before the click on Back below, which
    // replaces that screen.
    const screens::ScreenArgs &handed = s.frame->currentScreen()->screenArgs();
    QCOMPARE(handed.editTransKind, kind);
    QCOMPARE(handed.showModeNo, showModeNo);
    QCOMPARE(handed.callDataNo, callDataNo);
    // Boxes without a channel hand over 0, so the -1 of the table is raised to 0 for this
    // comparison.
    QCOMPARE(handed.defaultSelCh, std::max(channel, 0));
    // The channel label is asked for only where the box hands over a channel.
    if (channel >= 0)
        QCOMPARE(shownLabel(s, "lblChannel"), QStringLiteral("チャンネル：%1").arg(channel));
    // The editor's Back reopens the same page.
    click(s.find<QPushButton>(QStringLiteral("cmdBack")));
    QCOMPARE(s.current(), QStringLiteral("frmFlow"));
    // The cast is sure to succeed, as the line before has checked that the flow screen is open.
    QCOMPARE(qobject_cast<frmFlow *>(s.frame->currentScreen())->currentKind(), kind);
}

void tst_frmFlow::standInsShowWhatTheyWereHanded()
{
    Screens s;
    s.open("frmFlow", 1);
    click(s.find<QPushButton>(QStringLiteral("cmdSetting_12")));
    QVERIFY(s.frame->currentScreen()->property("standIn").toBool());
    QCOMPARE(shownLabel(s, "lblStandIn"), QStringLiteral("動作設定\n(この画面は準備中です)"));
    QCOMPARE(shownLabel(s, "lblKind"), QStringLiteral("転送種別：ツリー転送 (1)"));
    // The same numbers as in the screen arguments: kind 1 gives ShowModeNo 4, and cmdSetting_12
    // stands for item 310.
    QCOMPARE(shownLabel(s, "lblShowModeNo"), QStringLiteral("ShowModeNo：4"));
    QCOMPARE(shownLabel(s, "lblCallDataNo"), QStringLiteral("CallDataNo：310"));
    s.open("frmFlow", 4);
    click(s.find<QPushButton>(QStringLiteral("cmdTouroku_8")));
    QCOMPARE(shownLabel(s, "lblKind"), QStringLiteral("転送種別：お待たせ (4)"));
}

void tst_frmFlow::unconditionalListIsModal()
{
    Screens s;
    // Starts at -1, which no kind uses, so a hook that is not called is noticed.
    int shownKind = -1;
    // Takes the place of the modal list, which would otherwise wait for the operator. It reads the
    // kind while it runs, when the flow screen must still be the current one.
    frmFlow::setMuzyoukenDestDialog([&](QWidget *) { shownKind = s.kind(); });
    // Connection type 1 shows the group for the confirmation bell. Type 2, further down, hides it.
    s.data.connectType(1);
    s.open("frmFlow", 3);
    QVERIFY(s.find<QGroupBox>(QStringLiteral("fraMuzyoukenMode"))->isVisible());
    QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdSetting_0"))->isVisible());
    QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdMessage"))->isVisible());
    // The picture on the column button goes by the kind: 1 for unconditional transfer here, 2 for
    // the hold page in debugKindList.
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdTouroku_0"))->property("image").toInt(), 1);
    click(s.find<QPushButton>(QStringLiteral("cmdTouroku_1")));
    QCOMPARE(shownKind, 3);
    // The list lies over the flow page instead of replacing it, so the current screen stays the
    // same.
    QCOMPARE(s.current(), QStringLiteral("frmFlow"));
    s.data.connectType(2);
    s.open("frmFlow", 3);
    QVERIFY(!s.find<QGroupBox>(QStringLiteral("fraMuzyoukenMode"))->isVisible());
}

void tst_frmFlow::backFollowsTheKind()
{
    Screens s;
    s.open("frmFlow", 2);
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdBack"))->toolTip(), QStringLiteral("応答・転送画面に戻ります。"));
    // The button and the menu entry lead to different places for a transfer kind: the button goes
    // one step back to frmIVR, the menu entry straight to frmEditMenu.
    click(s.find<QPushButton>(QStringLiteral("cmdBack")));
    QCOMPARE(s.current(), QStringLiteral("frmIVR"));
    s.open("frmFlow", 2);
    s.action("menuBack_Back")->trigger();
    // Qt delivers deleteLater() requests from the event loop, which the test does not return to
    // here, so they are sent by hand before the current screen is looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.current(), QStringLiteral("frmEditMenu"));
    // The answer-only kind is not reached through frmIVR, so its Back button leads to the edit
    // menu, and the tooltip says so.
    s.open("frmFlow", 5);
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdBack"))->toolTip(), QStringLiteral("編集メニュー画面に戻ります。"));
    click(s.find<QPushButton>(QStringLiteral("cmdBack")));
    QCOMPARE(s.current(), QStringLiteral("frmEditMenu"));
}

void tst_frmFlow::debugKindList()
{
    Screens s;
    s.open("frmFlow", 0);
    QVERIFY(!s.find<QListWidget>(QStringLiteral("lstSelectMode"))->isVisible());
    // Set before the second open(), since the first half has shown that the list is hidden on a
    // screen opened without it.
    gfDebugMode = true;
    s.open("frmFlow", 0);
    auto *list = s.find<QListWidget>(QStringLiteral("lstSelectMode"));
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 6);
    QCOMPARE(list->item(4)->text(), QStringLiteral("お待たせ"));
    // Changes the kind from within the screen, as a choice in the list does, without opening it
    // anew.
    list->setCurrentRow(4);
    // The new kind must also reach the screen arguments, because they are what an editor opened
    // from here is handed.
    QCOMPARE(s.kind(), 4);
    QVERIFY(s.page()->isVisible());
    QCOMPARE(s.page()->page(), 4);
    QVERIFY(s.find<QWidget>(QStringLiteral("fraSetMode_CS"))->isVisible());
    QCOMPARE(s.find<QPushButton>(QStringLiteral("cmdTouroku_0"))->property("image").toInt(), 2);
    // Back has to go by the kind chosen in the list, 4, and not by the kind 0 the screen was
    // opened with; kind 4 returns to the edit menu.
    click(s.find<QPushButton>(QStringLiteral("cmdBack")));
    QCOMPARE(s.current(), QStringLiteral("frmEditMenu"));
    // Put back, as the flag is global and would show the list in the tests that follow.
    gfDebugMode = false;
}

// Each hold option stores its value at once and the page is redrawn; loading stores nothing.
void tst_frmFlow::holdOptionsStoreAndRedraw()
{
    Screens s;
    // Taken before the first open(), so the comparison shows that filling in the option buttons
    // does not count as a choice and stores nothing.
    const QString before = s.data.digest();
    gfDataChanged = false;
    s.open("frmFlow", 4);
    QCOMPARE(s.data.digest(), before);
    QVERIFY(!gfDataChanged);
    // The flow page's controls and captions as the operator finds them.
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdSetting_0", "動作設定"}, {"cmdTouroku_0", ""}, {"cmdMessage", "メッセージ設定"}, {"cmdHelp", "ヘルプ"}, {"cmdBack", "戻る"}};
    for (const auto &[name, caption] : buttons) {
        auto *b = s.find<QPushButton>(QLatin1String(name));
        QVERIFY2(b, name);
        QCOMPARE(b->text(), QString::fromUtf8(caption));
    }
    QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdHelp"))->isVisible());
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblAllow_0"))->text(), QStringLiteral("↓"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblAllow_1"))->text(), QStringLiteral("↓"));
    QCOMPARE(s.find<QGroupBox>(QStringLiteral("fraSetumei"))->title(), QStringLiteral("説明"));
    QVERIFY(s.find<QLabel>(QStringLiteral("lblSetumei")));
    QVERIFY(s.find<QScrollBar>(QStringLiteral("scrV")) && !s.find<QScrollBar>(QStringLiteral("scrV"))->isVisible());
    // The groups of all kinds exist on one screen and are shown or hidden by kind, so their titles
    // can be checked here with just the hold page open.
    const std::pair<const char *, const char *> frames[] = {{"fraMuzyoukenMode", "無条件転送開始時の確認ベル"}, {"fraCSMode_0", "TA機能"},
                                                          {"fraCSMode_1", "お待たせ動作"}, {"fraCSMode_2", "お待たせ第2ﾒｯｾｰｼﾞ後の動作"},
                                                          {"fraOutouMode", "着信時の呼出"}};
    for (const auto &[name, caption] : frames)
        QCOMPARE(s.find<QGroupBox>(QLatin1String(name))->title(), QString::fromUtf8(caption));
    // The number at the end of a name is the position of the button. For most groups it equals the
    // stored value, but for optStartBell and optCS_TA position 0 stands for a stored 1.
    const std::pair<const char *, const char *> options[] = {
        {"optStartBell_0", "送出する"}, {"optStartBell_1", "送出しない"}, {"optCS_TA_0", "使用する"}, {"optCS_TA_1", "使用しない"},
        {"optCS_Sentaku_0", "通常"}, {"optCS_Sentaku_1", "選択呼出"}, {"optCS_After2Msg_0", "回線切断"}, {"optCS_After2Msg_1", "保留音送出"},
        {"optCS_After2Msg_2", "第１メッセージ後を繰返し"}, {"optOutou_Call_0", "呼出しない"}, {"optOutou_Call_1", "ベル中のみ呼出"},
        {"optOutou_Call_2", "ベル中・応答時に呼出"}};
    for (const auto &[name, caption] : options)
        QCOMPARE(s.find<QRadioButton>(QLatin1String(name))->text(), QString::fromUtf8(caption));
    for (int n = 0; n < 6; ++n)
        QVERIFY(s.find<FlowPage>(QStringLiteral("picFlow_%1").arg(n)));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblFlowType_4"))->text(), QStringLiteral("お待たせフロー"));
    // Looks the button up on each use, which keeps it valid across the reopenings further down.
    auto opt = [&s](const char *name) { return s.find<QRadioButton>(QLatin1String(name)); };
    QVERIFY(opt("optCS_Sentaku_0")->isChecked());
    QVERIFY(!s.page()->control(QStringLiteral("cmdMessage_CS_0"))->isVisible());
    click(opt("optCS_Sentaku_1"));
    QCOMPARE(s.data.itemValue(401), 1);
    QVERIFY(gfDataChanged);
    // The box appears without reopening the screen, so the click itself must have redrawn the
    // page.
    QVERIFY(s.page()->control(QStringLiteral("cmdMessage_CS_0"))->isVisible());
    click(opt("optCS_After2Msg_2"));
    QCOMPARE(s.data.itemValue(412), 2);
    // A click in one hold group stores both groups, so the selective calling chosen before must
    // come through unchanged.
    QCOMPARE(s.data.itemValue(401), 1);
    // Frames are checked through the states of the page, which hold the result of the display
    // rules after the click.
    QVERIFY(s.page()->states().value(QStringLiteral("fraAfterRepeat")).visible);
    QVERIFY(!s.page()->states().value(QStringLiteral("fraAfterHold")).visible);
    click(opt("optCS_After2Msg_1"));
    QCOMPARE(s.data.itemValue(412), 1);
    QVERIFY(s.page()->control(QStringLiteral("cmdMessage_CS_4"))->isVisible());
    click(opt("optCS_Sentaku_0"));
    QCOMPARE(s.data.itemValue(401), 0);
    // Traffic tally disables both groups; a second message at the kind switch forbids "回線切断".
    s.data.item(413, 1);
    s.open("frmFlow", 4);
    QVERIFY(!opt("optCS_Sentaku_1")->isEnabled());
    QVERIFY(!s.find<QGroupBox>(QStringLiteral("fraCSMode_2"))->isEnabled());
    QVERIFY(opt("optCS_TA_0")->isChecked());
    s.data.item(413, 0);
    s.data.item(411, 65535);
    // 3 matches neither option: both buttons stay unticked, and the later click in the other group
    // must not replace the 3 by a default.
    s.data.item(401, 3);
    s.open("frmFlow", 4);
    QVERIFY(opt("optCS_Sentaku_1")->isEnabled());
    QVERIFY(!opt("optCS_After2Msg_0")->isEnabled());
    QVERIFY(!opt("optCS_Sentaku_0")->isChecked() && !opt("optCS_Sentaku_1")->isChecked());
    click(opt("optCS_After2Msg_2"));
    QCOMPARE(s.data.itemValue(401), 3);
}

void tst_frmFlow::startBellAndAnswerOnlyOptions()
{
    Screens s;
    s.data.connectType(0);
    s.open("frmFlow", 3);
    auto opt = [&s](const char *name) { return s.find<QRadioButton>(QLatin1String(name)); };
    // The fixture stores 0 for the bell, which is shown as option 1, 送出しない.
    QVERIFY(opt("optStartBell_1")->isChecked());
    gfDataChanged = false;
    click(opt("optStartBell_0"));
    // Button 0 stores 1 and button 1 stores 0, the reverse of their positions.
    QCOMPARE(s.data.startBell(), 1);
    QVERIFY(gfDataChanged);
    click(opt("optStartBell_1"));
    QCOMPARE(s.data.startBell(), 0);
    // At 0 nobody is called, so the column button that leads to the destinations is disabled; 2
    // enables it again.
    s.data.item(2, 0);
    s.open("frmFlow", 5);
    QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdTouroku_0"))->isEnabled());
    QVERIFY(!s.find<QGroupBox>(QStringLiteral("fraOutouMode"))->isVisible());
    s.data.item(2, 2);
    s.open("frmFlow", 5);
    QVERIFY(s.find<QPushButton>(QStringLiteral("cmdTouroku_0"))->isEnabled());
}

void tst_frmFlow::hoverDescriptions()
{
    Screens s;
    // Two plays with a pause of 1 second give the two lines of the expected summary further down.
    s.data.item(4, 2);
    s.data.item(5, 1);
    s.open("frmFlow", 5);
    // Sends a made-up mouse move instead of moving the real pointer, which an offscreen run cannot
    // count on. QVERIFY leaves only the lambda when the box is missing; the checks that follow
    // then still run.
    auto hover = [&s](const char *name) {
        QWidget *w = s.find<QWidget>(QLatin1String(name));
        QVERIFY(w);
        // The local and the global position must name the same point, so the second is worked out
        // from the first.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    };
    hover("cmdSetting_43");
    const QString summary = QStringLiteral("応答に関する設定を行います。\r\n\r\n応答専用案内送出回数：2回\r\n応答専用案内間隔：1秒");
    QCOMPARE(shownLabel(s, "lblSetumei"), summary);
    // 動作設定 has no summary of its own, so the text of the box hovered before stays.
    hover("cmdSetting_0");
    QCOMPARE(shownLabel(s, "lblSetumei"), summary);
    // The comment changes while the page is open, and the hover has to show the new text, so it
    // must be read again after the page was drawn.
    s.data.comment(1, QStringLiteral("おはよう"));
    hover("cmdMessage_Outou_0");
    QCOMPARE(shownLabel(s, "lblSetumei"), QStringLiteral("「おはよう」の設定を行います。"));
    s.open("frmFlow", 2);
    hover("cmdTouroku_7");
    QCOMPARE(shownLabel(s, "lblSetumei"), QStringLiteral("お客様からの選択番号が受付けられなかったときの転送先の名前・電話番号・転送種別を設定します。"));
    // Box 0 has no hint either, so the text from cmdTouroku_7 is expected to remain.
    hover("cmdTouroku_0");
    QCOMPARE(shownLabel(s, "lblSetumei"), QStringLiteral("お客様からの選択番号が受付けられなかったときの転送先の名前・電話番号・転送種別を設定します。"));
}

// Makes the main() that runs the tests. The .moc file below is needed because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(tst_frmFlow)
#include "tst_frmFlow.moc"
