// Display rules, hover summaries, quick options and the page layouts of the call flow, over small
// fixture databases and without widgets.
#include "editors/FlowFixture.h"

#include "editors/flow/FlowDisplay.h"
#include "editors/flow/FlowKind.h"
#include "editors/flow/FlowOptions.h"
#include "editors/flow/FlowSummary.h"

#include <gtest/gtest.h>

#include <functional>

using namespace flow;

// GoogleTest finds this by argument-dependent lookup, so it has to sit in the global namespace
// beside QString; inside the unnamed namespace below it would not be picked up. With it a failed
// comparison prints the Japanese text as UTF-8.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

namespace {

// A default-made QColor is invalid, and the test loop relies on that: an expected colour whose
// isValid() is false is taken as a check of the buttonFace flag, not as a colour to compare.
const QColor kFace; // written for the button-face colour in the tables below

// What one box must show after the refresh.
struct Expect {
    // Key of the box in BoxStates, for example cmdMessage_Sentaku_0. A key the page does not have
    // stops the test.
    QString key;
    // As with the fields below, nullopt means that this property is not checked. A value here is
    // compared with effectivelyVisible(), not with the box's own visible flag.
    std::optional<bool> shown = std::nullopt;
    std::optional<QColor> colour = std::nullopt; // kFace for the button face
    std::optional<QString> caption = std::nullopt;
    std::optional<QString> tag = std::nullopt;
};

// One row of the display table: setup changes a fresh fixture database, then the boxes in expect
// are checked on the given page. Boxes that are not listed are not looked at.
struct DisplayCase {
    const char *name;
    int page;
    // Must hold a callable: the loop calls it without a test, and an empty std::function would
    // throw std::bad_function_call. SummaryCase below differs here, as it allows an empty one.
    std::function<void(FlowDb &)> setup;
    std::vector<Expect> expect;
};

// These helpers fill Expect by position (key, shown, colour), so the order of its first three
// members must not change without changing them too.
Expect shown(const char *key, bool on) { return {QLatin1String(key), on}; }
Expect face(const char *key) { return {QLatin1String(key), std::nullopt, kFace}; }
// Expects the in-use colour and, when a caption is given, that text as well. Without a caption the
// box may show whatever its message name yields.
Expect inUse(const char *key, const char *caption = nullptr)
{
    Expect e{QLatin1String(key), std::nullopt, kInUseColour};
    // fromUtf8 of a null pointer gives an empty string, which would turn "caption not checked"
    // into "caption must be empty".
    if (caption)
        e.caption = QString::fromUtf8(caption);
    return e;
}
Expect colour(const char *key, const QColor &c) { return {QLatin1String(key), std::nullopt, c}; }
// Checks the caption and, if given, the tag; colour and visibility stay unchecked. Passing "" as
// the tag is not the same as leaving it out: it demands an empty tag.
Expect text(const char *key, const char *caption, const char *tag = nullptr)
{
    Expect e{QLatin1String(key)};
    e.caption = QString::fromUtf8(caption);
    if (tag)
        e.tag = QLatin1String(tag);
    return e;
}

// A selection pattern entry that calls guidance n and arrival guidance m.
void guide(FlowDb &d, int call, int arrival)
{
    // Changes one existing fixture row, group 1 step 1, so it adds nothing if that row is absent.
    // In the cases below a call value of 0 stands for no calling guidance, and 3 for guidance that
    // is in use.
    d.exec(QStringLiteral("UPDATE tblTransInfo SET fldCallCh = ?, fldArrivalCh = ? WHERE fldGroupNo = 1 AND fldStepNo = 1"), {call, arrival});
}

// The table is built on the first call instead of during static initialisation, so its colours do
// not depend on the order in which namespace-scope constants are set up.
const std::vector<DisplayCase> &displayCases()
{
    static const std::vector<DisplayCase> cases = {
        {"channel in use shows its name, not in use keeps the caption", 0,
         [](FlowDb &d) {
             d.message(1, true);
             d.messageName(1, QStringLiteral("ようこそ転送先案内"));
             d.message(2, false);
         },
         {inUse("cmdMessage_Sentaku_0", "1ch　ようこそ案内"), face("cmdMessage_Sentaku_1"), text("cmdMessage_Sentaku_1", "2ch　総合案内")}},
        {"voice warp is written half-width on the tree page", 1,
         [](FlowDb &d) {
             // The stored name is full-width ボイスワープ挨拶; the tree page must turn the first word into
             // half-width ﾎﾞｲｽﾜｰﾌﾟ and leave 挨拶 alone.
             d.message(1, true);
             d.messageName(1, QStringLiteral("ボイスワープ挨拶"));
         },
         {inUse("cmdMessage_Tree_18", "1ch　ﾎﾞｲｽﾜｰﾌﾟ挨拶")}},
        {"voice warp stays full-width on the direct page", 2,
         [](FlowDb &d) {
             // Same data as the case before, on page 2, where the name must come through
             // unchanged.
             d.message(1, true);
             d.messageName(1, QStringLiteral("ボイスワープ挨拶"));
         },
         {inUse("cmdMessage_Direct_18", "1ch　ボイスワープ挨拶")}},
        {"connection type 4 hides 5ch, 214ch and the ring-back note, ring-back tone too", 0,
         [](FlowDb &d) {
             // Item 110 at 1 selects the ring-back tone, which by itself would show the ring-back
             // note. Connection type 4 has to win over it.
             d.connectType(4);
             d.item(110, 1);
         },
         {shown("cmdMessage_Sentaku_12", false), shown("cmdMessage_Sentaku_9", false), shown("lblRingTone_Sentaku", false)}},
        {"connection type 5 hides them on the direct page", 2, [](FlowDb &d) { d.connectType(5); },
         {shown("cmdMessage_Direct_17", false), shown("cmdMessage_Direct_7", false), shown("lblRingTone_Direct", false)}},
        {"answer count 1 draws no reselection and greys 3ch", 0,
         [](FlowDb &d) {
             // Channel 3 is put in use on purpose: the grey box then follows from the answer count
             // of 1 and not from an unused message.
             d.item(106, 1);
             d.message(3, true);
         },
         {shown("fraNotReSel_Sentaku", true), shown("fraReSel_Sentaku", false), face("cmdMessage_Sentaku_2")}},
        {"answer count 2 draws the reselection", 1,
         [](FlowDb &d) {
             // Item 305 does for the tree page what item 106 does for the selection page. With a
             // count of 2 the same channel 3 now shows as in use.
             d.item(305, 2);
             d.message(3, true);
         },
         {shown("fraReSel_Tree", true), shown("fraNotReSel_Tree", false), inUse("cmdMessage_Tree_21", "3ch　選択繰返し")}},
        {"transfer count 1 draws no retransfer and greys 211ch", 2,
         [](FlowDb &d) {
             // Item 207 is the transfer count of the direct page. Channel 211 is in use, so its
             // grey box can come from the count alone.
             d.item(207, 1);
             d.message(211, true);
         },
         {shown("fraNotReTrans_Direct", true), shown("fraReTrans_Direct", false), face("cmdMessage_Direct_24")}},
        {"no calling guidance greys 215-225ch; arrival with hold tone greys 226-236ch", 0, [](FlowDb &d) { guide(d, 0, 2); },
         {face("cmdMessage_Sentaku_8"), face("cmdMessage_Sentaku_14")}},
        {"guidance in use with ring-back tone keeps both", 0,
         [](FlowDb &d) {
             // Compared with the case before, the call guidance goes from 0 to 3 and the tone from
             // hold to ring-back. Arrival guidance 2 is the same in both, so its change from grey
             // to in use comes from the tone.
             guide(d, 3, 2);
             d.item(110, 1);
         },
         {inUse("cmdMessage_Sentaku_8"), inUse("cmdMessage_Sentaku_14"), shown("lblRingTone_Sentaku", true)}},
        {"hold tone, repeat 1, interval 0 and 214 in use grey 5ch", 0,
         [](FlowDb &d) {
             // Item 110 is left at the fixture's hold tone. Item 111 is the repeat setting and 112
             // the interval; an interval of 0 while 214 is in use leaves 5ch grey.
             d.item(111, 1);
             d.item(112, 0);
             d.message(214, true);
         },
         {face("cmdMessage_Sentaku_12"), shown("lblRingTone_Sentaku", false)}},
        {"hold tone with an interval shows 5ch in use whatever its own use", 1,
         [](FlowDb &d) {
             // Items 313 and 314 are the tree page's repeat and interval. Channel 5 is marked
             // unused, yet its box must be drawn in use because an interval of 10 is set; its name
             // 保留音転送先 is shortened to 保留音.
             d.item(313, 1);
             d.item(314, 10);
             d.message(214, true);
             d.message(5, false);
             d.messageName(5, QStringLiteral("保留音転送先"));
         },
         {inUse("cmdMessage_Tree_17", "5ch　保留音")}},
        {"ring-back tone with voice warp and repeat 2 keeps 214ch on the selection page", 0,
         [](FlowDb &d) {
             // Ring-back tone, repeat 2, voice warp and channel 214 in use together keep the 214ch
             // box in use. The next case changes just the repeat value.
             d.item(110, 1);
             d.item(111, 2);
             d.voiceWarp(true);
             d.message(214, true);
         },
         {inUse("cmdMessage_Sentaku_9"), face("cmdMessage_Sentaku_12"), shown("lblRingTone_Sentaku", true)}},
        {"ring-back tone with repeat 1 greys 214ch", 0,
         [](FlowDb &d) {
             // Item 111 goes from 2 to 1 and the rest stays as above, so the grey 214ch box is due
             // to the repeat setting.
             d.item(110, 1);
             d.item(111, 1);
             d.voiceWarp(true);
             d.message(214, true);
         },
         {face("cmdMessage_Sentaku_9")}},
        {"ring-back tone always greys 214ch on the direct page", 2,
         [](FlowDb &d) {
             // Items 209 and 210 are the direct page's tone and repeat. The values match those
             // that keep 214ch in use on the selection page; here the box must still be grey.
             d.item(209, 1);
             d.item(210, 2);
             d.voiceWarp(true);
             d.message(214, true);
         },
         {face("cmdMessage_Direct_7"), face("cmdMessage_Direct_17")}},
        {"hold page with traffic tally", 4, [](FlowDb &d) { d.item(413, 1); },
         {text("cmdSetting_40", "トラフィック集計設定", "413"), shown("fraScrollFlow2_3", false), shown("fraScrollFlow1_6", false),
          shown("FlowLine_CS_0", false), shown("cmdMessage", false), shown("lblAllow_1", false), shown("fraScrollFlow2_4", true),
          shown("cmdTouroku_11", true), colour("fraScrollBase_4", kFlow2Colour)}},
        {"hold page without traffic tally", 4, [](FlowDb &d) { d.item(413, 0); },
         {text("cmdSetting_40", "着信設定", "403"), shown("fraScrollFlow2_3", true), shown("cmdMessage", true), shown("fraScrollFlow2_4", false),
          colour("fraScrollBase_4", kBaseColour)}},
        {"hold page, selective calling", 4, [](FlowDb &d) { d.item(401, 1); },
         {shown("fraCSSentaku", true), text("lblFlowPart_10", "【選択】"), shown("lblFlowPart_11", true), shown("lineSeparator_7", true),
          colour("fraScrollFlow1_6", kFlow1Colour)}},
        {"hold page, normal mode", 4, [](FlowDb &d) { d.item(401, 0); },
         {shown("fraCSSentaku", false), shown("cmdMessage_CS_0", false), text("lblFlowPart_10", "【呼出】"), shown("lblFlowPart_11", false),
          shown("lineSeparator_7", false), colour("fraScrollFlow1_6", kFlow2Colour)}},
        {"hold music after the second message", 4,
         [](FlowDb &d) {
             // Item 412 at 1 sends hold music after the second message. With 411 at 0 and 238 in
             // use, the 5ch caption belongs to box CS_4 while CS_2 turns grey.
             d.item(411, 0);
             d.item(412, 1);
             d.message(238, true);
         },
         {face("cmdMessage_CS_2"), inUse("cmdMessage_CS_4", "5ch　保留音"), shown("fraAfterOriginal", true), shown("fraAfterHold", false),
          shown("fraAfterRepeat", false)}},
        {"hold music after the second message while 238 is not in use", 4,
         [](FlowDb &d) {
             // The settings equal those of the previous case and just the use flag of 238 differs.
             // The 5ch caption then moves to CS_2, and CS_3 is grey.
             d.item(411, 0);
             d.item(412, 1);
             d.message(238, false);
         },
         {inUse("cmdMessage_CS_2", "5ch　保留音"), face("cmdMessage_CS_3")}},
        {"repeat after the second message", 4, [](FlowDb &d) { d.item(412, 2); },
         {shown("fraAfterRepeat", true), shown("fraAfterHold", false), face("cmdMessage_CS_4")}},
        {"an unknown action after the second message leaves the frames as designed", 4, [](FlowDb &d) { d.item(412, 7); },
         {shown("fraAfterHold", true), shown("fraAfterOriginal", false)}},
        {"answer-only message played once", 5, [](FlowDb &d) { d.item(4, 1); },
         {shown("fraNoRepeat_Outou", true), shown("fraRepeat_Outou", false)}},
        {"answer-only message repeated", 5,
         [](FlowDb &d) {
             // Item 4 is the number of times the message is played: 3 draws the repeat frame,
             // while 1 in the case before draws the frame without repeat.
             d.item(4, 3);
             d.message(1, true);
         },
         {shown("fraRepeat_Outou", true), shown("fraNoRepeat_Outou", false), inUse("cmdMessage_Outou_0", "1ch　挨拶")}},
        {"a missing setting leaves its branch as designed", 0, [](FlowDb &d) { d.exec(QStringLiteral("DELETE FROM tblTensouSetting WHERE fldItemNo = 106")); },
         {shown("fraReSel_Sentaku", true), shown("fraNotReSel_Sentaku", false)}},
        {"a missing message row leaves its box as designed", 0, [](FlowDb &d) { d.exec(QStringLiteral("DELETE FROM tblMessage WHERE fldCh = 1")); },
         {inUse("cmdMessage_Sentaku_0", "1ch　挨拶")}},
    };
    return cases;
}

} // namespace

// Runs each row through the same two steps as a real page: readFlowData collects the settings of
// the page from the database, and computeFlowDisplay turns them into box states. No widget is
// created.
TEST(FlowDisplay, CasesOverFixtureDatabases)
{
    for (const DisplayCase &c : displayCases()) {
        SCOPED_TRACE(c.name);
        // A new database for each case keeps the changes of one setup out of the next.
        FlowDb d;
        c.setup(d);
        // The same page number has to go to both calls, because the pages draw on different
        // setting items, for example 106 on page 0 and 305 on page 1.
        const BoxStates s = computeFlowDisplay(c.page, readFlowData(d.db(), c.page));
        for (const Expect &e : c.expect) {
            SCOPED_TRACE(e.key.toStdString());
            // value() below gives a default-made state for an unknown key, and its fields could
            // match by chance. A failure here leaves the whole test, so later cases do not run.
            ASSERT_TRUE(s.contains(e.key));
            const BoxState &b = s.value(e.key);
            if (e.shown) {
                // Visibility is worked out from the page layout together with the states, and not
                // read from the box's own flag.
                EXPECT_EQ(*e.shown, effectivelyVisible(flowPage(c.page), s, e.key));
            }
            // The invalid colour is kFace and must be sorted out first; comparing it with b.back
            // would say nothing about the button face.
            if (e.colour && !e.colour->isValid()) {
                EXPECT_TRUE(b.buttonFace);
            } else if (e.colour) {
                // Both halves count: a box still flagged as button face fails even if its back
                // colour happens to match.
                EXPECT_TRUE(!b.buttonFace && b.back == *e.colour) << b.back.name().toStdString();
            }
            if (e.caption) {
                EXPECT_EQ(*e.caption, b.caption);
            }
            if (e.tag) {
                EXPECT_EQ(*e.tag, b.tag);
            }
        }
    }
}

// Connection type 4 hides boxes on the selection page; on page 3 it must change nothing.
// Visibility and the set of boxes are compared here, not colours or captions.
TEST(FlowDisplay, UnconditionalPageKeepsItsDesign)
{
    FlowDb d;
    d.connectType(4);
    const BoxStates s = computeFlowDisplay(3, readFlowData(d.db(), 3));
    const BoxStates designed = designedStates(flowPage(3));
    // With equal sizes and the loop over the designed keys, added boxes are noticed as well as
    // changed ones.
    ASSERT_EQ(designed.size(), s.size());
    for (auto it = designed.begin(); it != designed.end(); ++it)
        EXPECT_EQ(it->visible, s.value(it.key()).visible);
}

// Tree guidance counts the first choice of a direct box only, and every choice of a selection box.
TEST(FlowGuide, TreeBoxesCountTheirChoices)
{
    FlowDb d;
    // Sets the mode of one first-level box, pattern 0 step 0 of tree 1 group 1. In this test 3 is
    // a direct box, 1 a selection box and 4 a sub-menu box, while 255 counts nothing.
    auto box = [&d](int mode) { d.exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 0 AND fldStepNo = 0"), {mode}); };
    // The guidance is put on step 2, which is not the first choice. Mode 3 therefore has to miss
    // it and mode 1 has to find it as call[5].
    d.exec(QStringLiteral("UPDATE tblTree2F SET fldCallCh = 5 WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldStepNo = 2"));
    box(3);
    EXPECT_FALSE(treeGuideCh(d.db()).anyCall());
    box(1);
    EXPECT_TRUE(treeGuideCh(d.db()).call[5]);
    box(255);
    EXPECT_FALSE(treeGuideCh(d.db()).anyCall());
    // A sub-menu box counts the choices of its second-level boxes the same way.
    box(4);
    // Does for a second-level box, pattern 2 under the same group, what box() does for the first
    // level.
    auto second = [&d](int mode) { d.exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 2 AND fldStepNo = 0"), {mode}); };
    // Arrival guidance again sits on a later choice, step 3, so the direct mode misses it and the
    // selection mode finds arrival[6].
    d.exec(QStringLiteral("UPDATE tblTree SET fldArrivalCh = 6 WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 2 AND fldStepNo = 3"));
    second(3);
    EXPECT_FALSE(treeGuideCh(d.db()).anyArrival());
    second(1);
    EXPECT_TRUE(treeGuideCh(d.db()).arrival[6]);
    // tblTree2F still holds call guidance 5 from above, but with the first-level box in mode 4
    // that row must no longer count.
    EXPECT_FALSE(treeGuideCh(d.db()).anyCall());
}

TEST(FlowGuide, DirectUnselectedGuidanceOnlyWithADestination)
{
    FlowDb d;
    // Item 7 holds the guidance as a channel number, and 217 is the third of channels 215-225, so
    // it is expected at call[3] below.
    d.exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 217 WHERE fldItemNo = 7"));
    // Item 4 holds the destination. The value 255 means none, and the guidance of item 7 must then
    // be ignored.
    d.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 255 WHERE fldItemNo = 4"));
    EXPECT_FALSE(directGuideCh(d.db()).anyCall());
    // 0 is a real destination, not an empty one, so the same guidance counts now.
    d.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 0 WHERE fldItemNo = 4"));
    EXPECT_TRUE(directGuideCh(d.db()).call[3]);
}

// Every box lies inside its page and no two shown boxes overlap, in the designed state and in
// the states the display rules reach.
TEST(FlowLayout, BoxesInsideThePageWithoutOverlap)
{
    // Starts with the six pages on an unchanged fixture, given by an empty function, followed by
    // settings that swap frames or bring up other boxes. A display rule that shows a new set of
    // boxes needs a row here to be covered.
    const std::vector<std::pair<int, std::function<void(FlowDb &)>>> variants = {
        {0, {}}, {1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}},
        {0, [](FlowDb &d) { d.item(106, 1), d.item(107, 1), d.item(110, 1); }},
        {1, [](FlowDb &d) { d.item(305, 1), d.item(309, 1), d.item(312, 1); }},
        {2, [](FlowDb &d) { d.item(206, 1), d.item(207, 1), d.item(209, 1); }},
        {4, [](FlowDb &d) { d.item(413, 1); }},
        {4, [](FlowDb &d) { d.item(401, 1), d.item(412, 1); }},
        {4, [](FlowDb &d) { d.item(412, 2); }},
        {5, [](FlowDb &d) { d.item(4, 3); }},
    };
    const QRect pageRect(QPoint(0, 0), kPageSize);
    for (const auto &[page, setup] : variants) {
        FlowDb d;
        // The rows for unchanged pages carry an empty function, which must not be called.
        if (setup)
            setup(d);
        const PageLayout &layout = flowPage(page);
        const BoxStates s = computeFlowDisplay(page, readFlowData(d.db(), page));
        // Holds pointers into layout.boxes, so it must not outlive the layout of this round.
        QVector<const BoxDef *> drawn;
        for (const BoxDef &b : layout.boxes) {
            // Boxes without width or height cover no area and are let through wherever they lie.
            EXPECT_TRUE(pageRect.contains(b.rect) || b.rect.width() == 0 || b.rect.height() == 0) << b.key().toStdString();
            if (!b.parent.isEmpty()) {
                // An empty parent marks a box at the top level; a parent that is named must exist
                // on the same page.
                EXPECT_NE(nullptr, layout.find(b.parent)) << b.key().toStdString();
            }
            // Groups enclose other boxes and lines run between them, so both are left out of the
            // overlap check. Hidden boxes are left out too, since alternative frames may share a
            // place.
            if (!b.isGroup() && b.kind != BoxKind::Line && effectivelyVisible(layout, s, b.key()))
                drawn << &b;
        }
        // Starting j at i + 1 compares each pair once and keeps a box from being compared with
        // itself.
        for (int i = 0; i < drawn.size(); ++i)
            for (int j = i + 1; j < drawn.size(); ++j)
                EXPECT_FALSE(drawn[i]->rect.intersects(drawn[j]->rect))
                    << "page " << page << ": " << drawn[i]->key().toStdString() << " / " << drawn[j]->key().toStdString();
        // Both ends of a link are named by key, so renaming a box without its links shows up here.
        for (const LinkDef &l : layout.links) {
            EXPECT_NE(nullptr, layout.find(l.from)) << l.from.toStdString();
            EXPECT_NE(nullptr, layout.find(l.to)) << l.to.toStdString();
        }
    }
}

// The hub's table of boxes: Index, Tag and caption as the pages are designed.
TEST(FlowLayout, BoxesCarryTheirIndexTagAndCaption)
{
    // Expected design values of one box. The visible flag is the box's own designed flag, without
    // regard to parents or settings, as no database takes part in this test.
    struct Row {
        int page;
        const char *key;
        const char *tag;
        const char *caption;
        bool visible;
    };
    const Row rows[] = {
        {0, "cmdSetting_25", "101", "着信設定", true}, {0, "cmdTouroku_2", "", "選択転送1-20", true},
        {0, "cmdMessage_Sentaku_3", "6", "6-25ch　選択転送案内", true}, {0, "cmdMessage_Sentaku_13", "250", "250ch　ﾎﾞｲｽﾜｰﾌﾟ呼出案内", false},
        {0, "cmdTouroku_9", "", "第1～第3転送先", false}, {1, "cmdMessage_Tree_5", "27", "37-117, 128-208ch　ツリー案内3", true},
        {1, "cmdSetting_9", "307", "音声案内送出設定", true}, {2, "cmdMessage_Direct_20", "26", "26ch　ダイレクト転送案内", true},
        {2, "cmdTouroku_7", "", "ダイレクト転送", true}, {3, "cmdTouroku_1", "", "転送先", true},
        {4, "cmdSetting_45", "411", "お待たせ第2設定", true}, {4, "cmdSetting_34", "0", "回線閉塞時間　２０分", false},
        {4, "cmdMessage_CS_5", "4", "4ch　終了案内", false}, {5, "cmdSetting_43", "4", "応答設定", true},
        {5, "cmdMessage_Outou_1", "240", "240-249ch　応答専用案内", true},
    };
    for (const Row &r : rows) {
        const BoxDef *b = flowPage(r.page).find(QLatin1String(r.key));
        // find() gives a null pointer for an unknown key, and the lines after this one read
        // through it.
        ASSERT_NE(nullptr, b) << r.key;
        EXPECT_EQ(QLatin1String(r.tag), b->tag) << r.key;
        EXPECT_EQ(QString::fromUtf8(r.caption), b->caption) << r.key;
        EXPECT_EQ(r.visible, b->visible) << r.key;
    }
}

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Builds an expected summary: the first part is the header, followed by an empty line and the
// other parts one per line. For example, A, B, C with breakAtEnd gives A\r\n\r\nB\r\nC\r\n. At
// least one part is needed, because takeFirst() must not be called on an empty list.
QString lines(std::initializer_list<const char *> parts, bool breakAtEnd)
{
    QStringList l;
    for (const char *p : parts)
        l << QString::fromUtf8(p);
    const QString header = l.takeFirst();
    // A header on its own gets its two breaks and no third one, even with breakAtEnd set.
    return header + CRLF + CRLF + l.join(CRLF) + (breakAtEnd && !l.isEmpty() ? CRLF : QString());
}

// One hover text: index is the number at the end of a cmdSetting box name, so 25 stands for
// cmdSetting_25. The setup may be empty, which leaves the fixture as it is.
struct SummaryCase {
    const char *name;
    int index;
    std::function<void(FlowDb &)> setup;
    // Two empty results are told apart: an empty string clears the description, while nullopt
    // leaves the text that is shown.
    std::optional<QString> expected;
};

} // namespace

TEST(FlowSummary, ExactTexts)
{
    const SummaryCase cases[] = {
        {"bell-time destination 0 reads 一般", 25, [](FlowDb &d) { d.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 0 WHERE fldGroupNo = 21")); },
         lines({"着信に関する設定を行います。", "ベル回数：1回", "ベル中呼出：しない", "ベル中呼出先：一般"}, false)},
        {"bell-time entry without a name gives its number", 1,
         [](FlowDb &d) {
             // Entry 7 has an empty name, so the destination line must fall back to its telephone
             // number 0312345678.
             d.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (7, '', '0312345678', 1, 1)"));
             // The tree page takes its bell-time destination from group 10 of tblTree, whereas box
             // 25 reads group 21 of tblTransInfo.
             d.exec(QStringLiteral("UPDATE tblTree SET fldTransNo1 = 7 WHERE fldGroupNo = 10"));
             d.item(302, 1);
         },
         lines({"着信に関する設定を行います。", "ベル回数：1回", "ベル中呼出：する", "ベル中呼出先：0312345678"}, false)},
        {"bell-time destination 255 leaves nothing after the colon", 25,
         [](FlowDb &d) { d.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 255 WHERE fldGroupNo = 21")); },
         lines({"着信に関する設定を行います。", "ベル回数：1回", "ベル中呼出：しない", "ベル中呼出先："}, false)},
        {"a missing bell-time row leaves its line out", 25, [](FlowDb &d) { d.exec(QStringLiteral("DELETE FROM tblTransInfo WHERE fldGroupNo = 21")); },
         lines({"着信に関する設定を行います。", "ベル回数：1回", "ベル中呼出：しない"}, false)},
        {"item 108 at 0 is unlimited, item 111 at 3 is left out", 11,
         [](FlowDb &d) {
             // A calling time of 0 reads 無制限 and not 0秒. Repeat value 3 has no wording, so its
             // whole line is left out and the interval line follows the tone directly.
             d.item(108, 0);
             d.item(111, 3);
         },
         lines({"転送に関する設定を行います。", "呼出時間：無制限", "ボイスワープ呼出時間：30秒", "保留音：保留音", "転送中案内間隔：10秒"}, true)},
        {"item 108 at 30 is a seconds line", 11,
         [](FlowDb &d) {
             // The counterpart of the case before: 30 reads 30秒, tone 1 reads リングバックトーン, and
             // repeat 2 now has a line of its own.
             d.item(108, 30);
             d.item(110, 1);
             d.item(111, 2);
         },
         lines({"転送に関する設定を行います。", "呼出時間：30秒", "ボイスワープ呼出時間：30秒", "保留音：リングバックトーン", "転送中案内繰返：転送種別切替時",
                "転送中案内間隔：10秒"},
               true)},
        {"タイミング written half-width before 105, not in it", 2, [](FlowDb &d) { d.itemName(105, QStringLiteral("タイミング桁数")); },
         lines({"選択番号に関する設定を行います。", "入力待ち時間：5秒", "受付ﾀｲﾐﾝｸﾞ：挨拶から", "タイミング桁数：1桁"}, false)},
        {"tree selection names lose 選択番号", 3,
         [](FlowDb &d) {
             // The stored name 選択番号入力待ち時間 must show as 入力待ち時間, while the header keeps the word
             // 選択番号.
             d.itemName(303, QStringLiteral("選択番号入力待ち時間"));
             d.item(304, 1);
         },
         lines({"選択番号に関する設定を行います。", "入力待ち時間：5秒", "受付ﾀｲﾐﾝｸﾞ：ﾂﾘｰ案内1から"}, false)},
        {"メッセージ written MSG", 9, [](FlowDb &d) { d.itemName(307, QStringLiteral("音声案内送出メッセージ回数")); },
         lines({"音声案内送出に関する設定を行います。", "MSG回数：2回", "間隔：1秒"}, false)},
        {"direct with modem dial-in shows digits and number", 14,
         [](FlowDb &d) {
             // Connection type 3 adds the digits line and the number line. Type 4 in the next case
             // drops both, and the text then ends with a line break.
             d.connectType(3);
             d.itemTel(205, QStringLiteral("03"));
         },
         lines({"選択番号に関する設定を行います。", "入力待ち時間：5秒", "受付ﾀｲﾐﾝｸﾞ：挨拶から", "桁数：1桁", "付加する電話番号：03"}, false)},
        {"direct with hooking ends with the 203 line and a break", 14, [](FlowDb &d) { d.connectType(4); },
         lines({"選択番号に関する設定を行います。", "入力待ち時間：5秒", "受付ﾀｲﾐﾝｸﾞ：挨拶から"}, true)},
        {"traffic tally on", 40, [](FlowDb &d) { d.item(413, 1); },
         lines({"トラフィック集計機能に関する設定を行います。", "トラフィック集計機能：使用する"}, false)},
        {"traffic tally off", 40, [](FlowDb &d) { d.item(413, 0); },
         lines({"着信に関する設定を行います。", "ベル回数：4回", "動作中のベル回数：設定した回数", "トラフィック集計機能：使用しない"}, true)},
        {"calling without the voice-warp time under traffic tally", 39, [](FlowDb &d) { d.item(413, 1); },
         lines({"呼出に関する設定を行います。", "呼出動作：呼出しない", "呼出時間：30秒"}, true)},
        {"calling of the second lower part", 44, [](FlowDb &d) { d.item(409, 0); },
         lines({"呼出に関する設定を行います。", "呼出時間：30秒", "ボイスワープ呼出時間：無制限"}, true)},
        {"selective calling numbers", 41,
         [](FlowDb &d) {
             // Items 405 and 406 are given as telephone text, not as a value, so their lines are
             // filled from that text.
             d.itemTel(405, QStringLiteral("1"));
             d.itemTel(406, QStringLiteral("9"));
         },
         lines({"選択呼出に関する設定を行います。", "呼出番号：1", "繰返番号：9"}, true)},
        {"alarm 0 without a break", 27, [](FlowDb &d) { d.itemName(410, QStringLiteral("お待たせアラーム送出タイミング")); },
         lines({"お待たせアラームに関する設定を行います。", "送出タイミング：使用しない"}, false)},
        {"alarm 3 with a break", 27, [](FlowDb &d) { d.item(410, 3); }, lines({"お待たせアラームに関する設定を行います。", "送出タイミング：お待たせ第2開始時"}, true)},
        {"alarm 5 is the header alone", 27, [](FlowDb &d) { d.item(410, 5); }, QStringLiteral("お待たせアラームに関する設定を行います。\r\n\r\n")},
        {"second message at the kind switch", 45, [](FlowDb &d) { d.item(411, 65535); },
         lines({"お待たせ第2に関する設定を行います。", "送出タイミング：切り替えた時", "お待たせ第２後の動作：回線切断"}, false)},
        {"second message after 10 seconds, unknown action", 45,
         [](FlowDb &d) {
             // 10 is read as seconds, unlike 65535 above, which reads 切り替えた時. Action 9 has no
             // wording, so its line is missing and the text ends with a break.
             d.item(411, 10);
             d.item(412, 9);
         },
         lines({"お待たせ第2に関する設定を行います。", "送出タイミング：10秒"}, true)},
        {"answer-only incoming", 42, [](FlowDb &d) { d.item(2, 2); },
         lines({"着信に関する設定を行います。", "ベル回数：1回", "呼出設定：応答中も呼出", "ダイヤルイン呼出時間：30秒"}, false)},
        {"answer-only response", 43,
         [](FlowDb &d) {
             d.item(4, 2);
             d.item(5, 1);
         },
         lines({"応答に関する設定を行います。", "応答専用案内送出回数：2回", "応答専用案内間隔：1秒"}, false)},
        {"a value that holds nothing reads empty", 6, [](FlowDb &d) { d.item(106, QVariant()); }, lines({"応答動作回数に関する設定を行います。", "応答動作回数：回"}, false)},
        {"a missing item leaves its line out", 6, [](FlowDb &d) { d.exec(QStringLiteral("DELETE FROM tblTensouSetting WHERE fldItemNo = 106")); },
         QStringLiteral("応答動作回数に関する設定を行います。\r\n\r\n")},
        {"tree transfer count header", 8, {}, lines({"転送動作に関する設定を行います。", "転送動作回数：2回"}, false)},
        {"value box clears the description", 31, {}, QString()},
        {"calling-time box clears the description", 7, {}, QString()},
        {"動作設定 keeps the description", 0, {}, std::nullopt},
    };
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(c.name);
        FlowDb d;
        if (c.setup)
            c.setup(d);
        // Compares optionals, so a summary that wrongly returns an empty string in place of
        // nullopt fails here.
        EXPECT_EQ(c.expected, settingSummary(c.index, readSummaryData(d.db())));
    }
}

TEST(FlowSummary, MessageAndRegistrationHints)
{
    FlowDb d;
    // Channel 6 stands for the range 6-25, whose hint is built from the comments of its first and
    // last channel. That is why 6 and 25 are set and nothing between them.
    d.comment(6, QStringLiteral("営業"));
    d.comment(25, QStringLiteral("その他"));
    d.comment(1, QStringLiteral("挨拶です"));
    // Read once after the comments are stored; a comment changed later would not be in this copy.
    const auto messages = readMessages(d.db());
    EXPECT_EQ(QStringLiteral("「営業」 ～ 「その他」の設定を行います。"), messageHint(6, messages));
    EXPECT_EQ(QStringLiteral("「ツリー案内」の設定を行います。"), messageHint(27, messages));
    EXPECT_EQ(QStringLiteral("「挨拶です」の設定を行います。"), messageHint(1, messages));
    // The range starting at 240 has no comments stored, and the empty brackets must still be
    // written.
    EXPECT_EQ(QStringLiteral("「」 ～ 「」の設定を行います。"), messageHint(240, messages));
    EXPECT_EQ(QStringLiteral("お客様からの選択番号が受付けられなかったときの転送先の名前・電話番号・転送種別を設定します。"), tourokuHint(7));
    EXPECT_EQ(QStringLiteral("呼出先の名前・電話番号・転送種別を設定します。"), tourokuHint(11));
    // Box 0 has no hint of its own, which is not the same as an empty hint: the description is
    // left alone.
    EXPECT_EQ(std::nullopt, tourokuHint(0));
}

TEST(FlowOptions, LoadReadsOnlyAndShowsTheStoredChoices)
{
    FlowDb d;
    // 3 matches neither of the two options, so csSentaku must come back without a choice instead
    // of falling to a default.
    d.item(401, 3);
    d.item(411, 65535);
    d.item(412, 2);
    d.item(2, 1);
    // Taken after the fixture changes and before loading, so a difference afterwards can come from
    // loadFlowOptions alone.
    const QString before = d.digest();
    const FlowOptions o = loadFlowOptions(d.db());
    EXPECT_EQ(before, d.digest());
    // Option numbers are positions of buttons, not stored values. The start bell and the traffic
    // tally are both stored as 0 here and show as option 1, the "do not" button.
    EXPECT_EQ(1, o.startBell);
    EXPECT_EQ(1, o.csTA);
    EXPECT_EQ(true, o.csEnabled);
    EXPECT_EQ(std::nullopt, o.csSentaku);
    // Follows from item 411 at 65535, the kind switch, for which cutting the line is not on offer.
    EXPECT_TRUE(o.lineCutDisabled);
    EXPECT_EQ(2, o.after2Msg);
    EXPECT_EQ(1, o.outouCall);
    // Tally 1 disables the hold options and 0 enables them; 4 is neither, so the result has no
    // value and no state is forced.
    d.item(413, 1);
    EXPECT_EQ(false, loadFlowOptions(d.db()).csEnabled);
    d.item(413, 4);
    EXPECT_EQ(std::nullopt, loadFlowOptions(d.db()).csEnabled);
}

TEST(FlowOptions, SaveStoresTheClickedGroup)
{
    FlowDb d;
    FlowOptions c;
    // The start bell is stored the other way round: option 0 (送出する) writes 1 and option 1 writes
    // 0.
    c.startBell = 0;
    EXPECT_TRUE(saveFlowOption(d.db(), QStringLiteral("optStartBell"), c));
    EXPECT_EQ(1, d.startBell());
    c.startBell = 1;
    saveFlowOption(d.db(), QStringLiteral("optStartBell"), c);
    EXPECT_EQ(0, d.startBell());
    // A hold group with no chosen option keeps its value; traffic tally is never written.
    d.item(401, 3);
    c.csSentaku = std::nullopt;
    c.after2Msg = 2;
    // The tally is chosen as "use" here, and item 413 must stay 0 all the same.
    c.csTA = 0;
    // One call stores the hold options together: 412 becomes 2, while 401 keeps its 3 because
    // csSentaku holds no choice.
    saveFlowOption(d.db(), QStringLiteral("optCS_After2Msg"), c);
    EXPECT_EQ(3, d.itemValue(401));
    EXPECT_EQ(2, d.itemValue(412));
    EXPECT_EQ(0, d.itemValue(413));
    c.outouCall = 2;
    saveFlowOption(d.db(), QStringLiteral("optOutou_Call"), c);
    EXPECT_EQ(2, d.itemValue(2));
    const QString before = d.digest();
    // An unknown group name has to be refused with false and leave the database as it was, which
    // the digest confirms.
    EXPECT_FALSE(saveFlowOption(d.db(), QStringLiteral("optNone"), c));
    EXPECT_EQ(before, d.digest());
}

TEST(FlowKind, KindTable)
{
    // Expected ShowModeNo for kinds 0 to 6. Kind 3 gives 0, and so does 6, which lies past the
    // last kind and also has no name.
    const int modes[] = {2, 4, 3, 0, 5, 1, 0};
    for (int k = 0; k <= 6; ++k)
        EXPECT_EQ(modes[k], showModeNo(k)) << k;
    EXPECT_EQ(QStringLiteral("応答専用"), kindText(5));
    EXPECT_TRUE(kindText(6).isEmpty());
    // Refusal is limited to types 0 and 1; values outside the known range, such as -1 and 6, are
    // accepted.
    for (int c : {-1, 2, 3, 4, 5, 6})
        EXPECT_TRUE(directAllowed(c)) << c;
    for (int c : {0, 1})
        EXPECT_FALSE(directAllowed(c)) << c;
}
