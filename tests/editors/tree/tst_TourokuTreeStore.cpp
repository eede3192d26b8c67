/*
 * Checks the tree store by the rows it leaves behind when choices, time-out destinations and voice
 * guidance boxes are registered, overwritten, deleted or cleaned. A typical test builds a position
 * and frames, calls the store, then compares the outcome, the boxes shown, the modes and rows of
 * both tree tables, the guidance channels and the change flag. Many tests end with a recount,
 * since the use count of a list entry must equal the references that the rows hold. Recorded boxes
 * pile up over the calls of a test, so they are cleared before a step whose questions matter.
 */
#include "../DestStoreFixture.h"

#include "platform/AppPath.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace treetest;

namespace {

// Compared as whole strings with what the store asks, so a change of wording there has to be made
// here as well. The first two name the levels that the key holds now and would lose, not those
// being registered.
const QString kAsk2Level = QStringLiteral("現在登録されている２階層の登録は削除されます。よろしいですか？");
const QString kAsk3Level = QStringLiteral("現在登録されている３階層の登録は削除されます。よろしいですか？");
const QString kAskOtherMode = QStringLiteral("現在登録されている登録は削除されます。よろしいですか？");
const QString kAskOnseiReplace = QStringLiteral("現在設定されている登録は削除されます。よろしいですか？");
const QString kOnseiSet = QStringLiteral("音声案内に設定されました。");
const QString kOverwrite = QStringLiteral("上書きしますか？");
const QString kDelete = QStringLiteral("削除しますか？");

// GoogleTest builds a new fixture object for each test, so the store, the script and the recorded
// boxes start afresh.
struct TreeStore : ::testing::Test, TreeFixture {
    // Registers destination 1 (dial-in, 4 digits) of a choice and expects it stored.
    void choice(const TreePosition &pos, int boxType, int boxMode, const QString &tel)
    {
        // One Yes covers a possible question, and an empty script would answer Yes anyway. Script
        // and recorded boxes are cleared at the end, so the caller's checks see only its own
        // calls. gfDataChanged is not reset here; a test that checks it afterwards does that
        // itself.
        asker.answers.push_back(mb::IdYes);
        const TreeResult r = store->setTree(pos, frames(boxType, boxMode, tel));
        // A failed ASSERT leaves only this helper. The test goes on, with the script and the
        // recorded boxes not cleared.
        ASSERT_EQ(r.outcome, TreeOutcome::Done) << tel.toStdString();
        asker.answers.clear();
        asker.asked.clear();
    }
    // Looks up by number alone, although the store tells entries apart by name too. Use a number
    // under one name only in a test that calls this.
    int entry(const QString &tel) { return fx.intAt(QStringLiteral("SELECT fldTransNo FROM tblTransList WHERE fldTel = ?"), {tel}); }
    int uses(const QString &tel) { return fx.useCount(entry(tel)); }
};

} // namespace

// The modes are written straight into the rows, so only the queries are under test. The key's own
// mode and the modes of its second-level boxes are read separately: key 4 answers with the submenu
// mode while its box 7 answers with its own.
TEST_F(TreeStore, BoxModeQueries)
{
    for (int t = 1; t <= 2; ++t)
        for (int g = 1; g <= 9; ++g) {
            EXPECT_EQ(store->GetFirstBoxMode(at(t, g)), BOXMODE_UNSET);
            EXPECT_EQ(store->FindSecondBoxMode(at(t, g)), BOXMODE_UNSET);
        }
    setMode(1, 4, 0, BOXMODE_SUBMENU);
    setMode(1, 4, 2, BOXMODE_DIRECT);
    setMode(1, 4, 7, BOXMODE_SENTAKU);
    EXPECT_EQ(store->GetFirstBoxMode(at(1, 4)), BOXMODE_SUBMENU);
    // Boxes 2 and 7 are both set, to different modes. The check accepts either of two values, so
    // it fixes no search order.
    EXPECT_TRUE(store->FindSecondBoxMode(at(1, 4)) == 1 || store->FindSecondBoxMode(at(1, 4)) == 3);
    EXPECT_EQ(store->GetSecondBoxMode(at(1, 4, 7)), BOXMODE_SENTAKU);
    // The mode of a key is enough to tell three levels from two; 255, the unset mode, belongs to
    // neither and gives -1.
    EXPECT_EQ(boxTypeOfMode(4), BOXTYPE_3LEVEL);
    EXPECT_EQ(boxTypeOfMode(3), BOXTYPE_2LEVEL);
    EXPECT_EQ(boxTypeOfMode(255), -1);
}

// Which guidance channels a registration marks, and that it touches no other.
TEST_F(TreeStore, ChannelRuleOfRegisteredBoxes)
{
    struct Case {
        int tree, g, p, type, mode;
        QVector<int> expected; // channels 27-208 in use afterwards
    };
    // On pattern 1 the pattern takes channel 27, key g takes 27 + g, and box p of key g takes 36 +
    // 9 * (g - 1) + p; pattern 2 lies 91 higher. Key 3 with box 4 gives 30 and 36 + 18 + 4 = 58;
    // key 9 with box 9 gives 36 and 117. A direct box marks no channel of its own, so the second
    // case lacks 58 and the fifth has 118 alone. The 55 and 63 in the first two cases are the
    // neighbours set beforehand.
    const Case cases[] = {
        {1, 3, 4, BOXTYPE_3LEVEL, BOXOPT_SENTAKU, {27, 30, 55, 58, 63}},
        {1, 3, 4, BOXTYPE_3LEVEL, BOXOPT_DIRECT, {27, 30, 55, 63}},
        {2, 3, 4, BOXTYPE_3LEVEL, BOXOPT_SENTAKU, {118, 121, 146, 149, 154}},
        {2, 3, 1, BOXTYPE_2LEVEL, BOXOPT_SENTAKU, {118, 121}},
        {2, 3, 1, BOXTYPE_2LEVEL, BOXOPT_DIRECT, {118}},
        {2, 1, 1, BOXTYPE_2LEVEL, BOXOPT_SENTAKU, {118, 119}},
        {1, 9, 9, BOXTYPE_3LEVEL, BOXOPT_SENTAKU, {27, 36, 117}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "tree " << c.tree << " box " << c.g << "," << c.p << " type " << c.type << " mode " << c.mode);
        fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 0"));
        // Neighbours of the box keep their flags: the key's other second-level channels.
        const int offset = 91 * (c.tree - 1);
        // Boxes 1 and 9 of key 3: 36 + 18 + 1 = 55 and 36 + 18 + 9 = 63, moved up by 91 for
        // pattern 2.
        const int neighbours[] = {55 + offset, 63 + offset};
        for (int ch : neighbours)
            fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = -1 WHERE fldCh = ?"), {ch});
        EXPECT_EQ(store->setTree(at(c.tree, c.g, c.p), frames(c.type, c.mode, QStringLiteral("1001"))).outcome, TreeOutcome::Done);
        // Giving key 3 two levels clears its second-level channels, so there the neighbours must
        // go; in the other cases they must stay. For key 1 of pattern 2 the full set is therefore
        // 118, 119, 146 and 154.
        QVector<int> expected = c.expected;
        for (int ch : neighbours)
            if (!(c.type == BOXTYPE_2LEVEL && c.g == 3) && !expected.contains(ch))
                expected << ch;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(usedChannels(), expected);
        // Empties the whole pattern, whatever key is passed, so that the next case on the same
        // pattern finds no choices or modes left by this one.
        store->delTrans(at(c.tree, 1));
    }
}

// Follows one choice from the frames into its row, the destination list, the modes and the header.
// It then saves the same choice again, first declined and then accepted, to show that the use
// counts do not drift.
TEST_F(TreeStore, RegisteringStoresTheChoiceAndItsUses)
{
    TreeFrames f = frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    dest(f, 1, QStringLiteral("1002"), true);
    // Option 3 needs no number. The slot is stored as 0, takes no list entry, and its call flag is
    // kept all the same.
    dest(f, 2, QString(), true, 3);
    f.miCallCh = 3;
    f.miArrivalCh = 11;
    // The quotes, brackets and slash are dropped before the name is stored, and the result hands
    // back the cleaned name. A test that compares names has to expect the cleaned form.
    f.txtPatternName = QStringLiteral("'本社[1]/受付’");
    const TreeResult r = store->setTree(at(1, 2, 3, 4), f);
    ASSERT_EQ(r.outcome, TreeOutcome::Done);
    EXPECT_TRUE(asker.asked.isEmpty());
    const Step s = tree(1, 2, 3, 4);
    EXPECT_EQ(s.t1, entry(QStringLiteral("1001")));
    EXPECT_EQ(s.t2, entry(QStringLiteral("1002")));
    EXPECT_EQ(s.t3, 0);
    EXPECT_TRUE(s.c12 && s.c23 && s.use);
    EXPECT_EQ(s.callCh, 3);
    EXPECT_EQ(s.arrivalCh, 11);
    EXPECT_EQ(uses(QStringLiteral("1001")), 1);
    EXPECT_EQ(uses(QStringLiteral("1002")), 1);
    EXPECT_EQ(mode(1, 2, 0), BOXMODE_SUBMENU);
    EXPECT_EQ(mode(1, 2, 3), BOXMODE_SENTAKU);
    EXPECT_EQ(headerMode(1), 4);
    EXPECT_TRUE(headerUse(1));
    EXPECT_EQ(headerName(1), QStringLiteral("本社1受付"));
    EXPECT_EQ(r.patternName, QStringLiteral("本社1受付"));
    EXPECT_EQ(r.transName[2], QStringLiteral("一般/ND"));
    EXPECT_TRUE(gfDataChanged);

    // The same again: asked first; No leaves everything, Yes gives back and takes again.
    asker.answers = {mb::IdNo};
    EXPECT_EQ(store->setTree(at(1, 2, 3, 4), f).outcome, TreeOutcome::Declined);
    EXPECT_EQ(asker.texts(), QStringList{kOverwrite});
    asker.asked.clear();
    EXPECT_EQ(store->setTree(at(1, 2, 3, 4), f).outcome, TreeOutcome::Done);
    EXPECT_EQ(asker.texts(), QStringList{kOverwrite});
    EXPECT_EQ(uses(QStringLiteral("1001")), 1);
    EXPECT_EQ(uses(QStringLiteral("1002")), 1);

    // A destination 2 that is not called is stored with its entry but holds no use.
    TreeFrames g = frames(BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    dest(g, 1, QStringLiteral("1009"), false);
    EXPECT_EQ(store->setTree(at(1, 5, 1, 2), g).outcome, TreeOutcome::Done);
    const Step u = tree2F(1, 5, 2);
    EXPECT_EQ(u.t2, entry(QStringLiteral("1009")));
    EXPECT_FALSE(u.c12);
    EXPECT_EQ(uses(QStringLiteral("1009")), 0);
    // One use comes from the 3-level row in tblTree and one from this 2-level row in tblTree2F:
    // both tables share the same list and its counts.
    EXPECT_EQ(uses(QStringLiteral("1001")), 2);
    EXPECT_EQ(countMismatch(), QString());
}

// Every check stops the registration with its message before anything is written.
TEST_F(TreeStore, InputChecksWriteNothing)
{
    struct Case {
        const char *what;
        int type, mode;
        TreeFrames f;
        QString message;
    };
    // Each set of frames breaks one rule, so the message shows which check fired. The fixture sets
    // the unit to 4 digits, which makes 123 and 99 wrong in length.
    TreeFrames missing2 = frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    dest(missing2, 1, QString(), true);
    TreeFrames length = frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("123"));
    TreeFrames length3 = frames(BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    // Destination 2 is valid here, so that the length check gets as far as destination 3.
    dest(length3, 1, QStringLiteral("1002"), true);
    dest(length3, 2, QStringLiteral("99"), true);
    TreeFrames disabled = frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("1001"), 1);
    disabled.dest[0].optionEnabled[1] = false;
    // The wording depends on the box: a 3-level selection without a number asks for the telephone
    // number of destination 1, while a 2-level selection or a direct box names only the
    // destination.
    const Case cases[] = {
        {"destination 2 called without number", 0, 0, missing2, QStringLiteral("第２転送先が入力されていません。")},
        {"3-level selection without number", 0, 0, frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QString()), QStringLiteral("第１転送先の電話番号が入力されていません。")},
        {"2-level selection without number", 0, 0, frames(BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QString()), QStringLiteral("第１転送先が入力されていません。")},
        {"direct without number", 0, 0, frames(BOXTYPE_3LEVEL, BOXOPT_DIRECT, QString()), QStringLiteral("第１転送先が入力されていません。")},
        {"dial-in length", 0, 0, length, QStringLiteral("第１転送先の電話番号の桁数が違います。")},
        {"dial-in length of destination 3", 0, 0, length3, QStringLiteral("第３転送先の電話番号の桁数が違います。")},
        {"line type not allowed", 0, 0, disabled, QStringLiteral("第１転送先に、使用できない転送種別が入力されています。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        asker.asked.clear();
        gfDataChanged = false;
        // All cases use the same empty position, which works only because a refused save leaves
        // nothing behind for the next one.
        EXPECT_EQ(store->setTree(at(1, 6, 2, 1), c.f).outcome, TreeOutcome::Refused);
        // Exactly one box: the refusal comes alone, with no question about overwriting or
        // replacing.
        ASSERT_EQ(asker.asked.size(), 1);
        EXPECT_EQ(asker.asked.first().text, c.message);
        EXPECT_EQ(asker.asked.first().style, 48);
        EXPECT_EQ(mode(1, 6, 0), BOXMODE_UNSET);
        EXPECT_EQ(mode(1, 6, 2), BOXMODE_UNSET);
        EXPECT_EQ(headerMode(1), BOXMODE_UNSET);
        EXPECT_FALSE(tree(1, 6, 2, 1).use);
        EXPECT_FALSE(tree2F(1, 6, 1).use);
        EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList")), 0);
        EXPECT_TRUE(usedChannels().isEmpty());
        EXPECT_FALSE(gfDataChanged);
    }
    // A general destination 1 needs no number and is stored as 0.
    EXPECT_EQ(store->setTree(at(1, 6, 2, 1), frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QString(), 3)).outcome, TreeOutcome::Done);
    // 0 and not 255, since the slot holds a destination, only one without a list entry.
    EXPECT_EQ(tree(1, 6, 2, 1).t1, 0);
}

// A full destination list refuses a new destination before anything is given back or written.
TEST_F(TreeStore, FullListKeepsTheOldChoice)
{
    // The first entry of an empty list gets number 1. The checks on t1 and on the use count of
    // entry 1 further down rely on that.
    choice(at(1, 1, 1, 1), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    // Fills numbers 2 to 100; entry 50, for example, is x50 with number 9050. No row refers to any
    // of these, yet the list counts as full, so unused entries are not replaced to make room.
    for (int n = 2; n <= 100; ++n)
        fx.transEntry(n, QStringLiteral("x%1").arg(n), QStringLiteral("9%1").arg(n, 3, 10, QLatin1Char('0')), 0, 0);
    gfDataChanged = false;

    EXPECT_EQ(store->setTree(at(1, 1, 1, 1), frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("2002"))).outcome, TreeOutcome::Refused);
    // The overwrite question comes first and the refusal follows the Yes. The answer alone must
    // therefore not give back the old use: entry 1 still has its row and its count of 1
    // afterwards.
    ASSERT_EQ(asker.asked.size(), 2);
    EXPECT_EQ(asker.asked.at(0).text, kOverwrite);
    EXPECT_EQ(asker.asked.at(1).text, QStringLiteral("これ以上登録できません。\r\n[参照]ボタンを押して、必要のない転送先を削除して下さい。"));
    EXPECT_EQ(asker.asked.at(1).caption, QStringLiteral("追加できません"));
    EXPECT_EQ(asker.asked.at(1).style, 48);
    const Step s = tree(1, 1, 1, 1);
    EXPECT_TRUE(s.use);
    EXPECT_EQ(s.t1, 1);
    EXPECT_EQ(fx.useCount(1), 1);

    // A box not registered yet gets no mode from a refused save.
    asker.asked.clear();
    EXPECT_EQ(store->setTree(at(2, 5, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("2002"))).outcome, TreeOutcome::Refused);
    EXPECT_EQ(mode(2, 5, 0), BOXMODE_UNSET);
    EXPECT_EQ(headerMode(2), BOXMODE_UNSET);
    EXPECT_FALSE(gfDataChanged);

    // Destinations that all exist fit a full list.
    EXPECT_EQ(store->setTree(at(2, 5, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("9050"))).outcome, TreeOutcome::Refused);
    TreeFrames known = frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("9050"));
    // An entry is matched by name as well as number. frames names the destination 先9050, which
    // counts as a new one and was refused just above; with the stored name x50 it is entry 50,
    // which then gains a use.
    known.dest[0].txtName = QStringLiteral("x50");
    EXPECT_EQ(store->setTree(at(2, 5, 1, 1), known).outcome, TreeOutcome::Done);
    EXPECT_EQ(fx.useCount(50), 1);
    EXPECT_EQ(countMismatch(), QString());
}

// Key 2 goes from two levels to three. Both 2-level choices go, whichever box and choice the new
// destination is meant for, because a key is used with two levels or with three but not both.
TEST_F(TreeStore, ThreeLevelOverTwoLevelKeyAsksAndClears)
{
    choice(at(1, 2, 1, 1), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    choice(at(1, 2, 1, 2), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1002"));
    gfDataChanged = false;

    asker.answers = {mb::IdNo};
    TreeResult r = store->setTree(at(1, 2, 5, 1), frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1003")));
    EXPECT_EQ(r.outcome, TreeOutcome::Declined);
    // Declining the change of levels sets reshowKey in the result, and the rows, the modes and the
    // change flag stay as they were.
    EXPECT_TRUE(r.reshowKey);
    EXPECT_EQ(asker.texts(), QStringList{kAsk2Level});
    EXPECT_EQ(asker.asked.first().style, 52);
    EXPECT_TRUE(tree2F(1, 2, 1).use);
    EXPECT_EQ(mode(1, 2, 0), BOXMODE_SENTAKU);
    EXPECT_FALSE(gfDataChanged);

    // The scripted No is used up, so this call is answered with Yes.
    r = store->setTree(at(1, 2, 5, 1), frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1003")));
    EXPECT_EQ(r.outcome, TreeOutcome::Done);
    EXPECT_FALSE(tree2F(1, 2, 1).use);
    EXPECT_EQ(tree2F(1, 2, 2).t1, 255);
    EXPECT_EQ(uses(QStringLiteral("1001")), 0);
    EXPECT_EQ(uses(QStringLiteral("1002")), 0);
    EXPECT_EQ(uses(QStringLiteral("1003")), 1);
    EXPECT_EQ(mode(1, 2, 0), BOXMODE_SUBMENU);
    EXPECT_EQ(mode(1, 2, 5), BOXMODE_SENTAKU);
    // 27 is the pattern, 29 is key 2, and box 5 of key 2 is 36 + 9 + 5 = 50.
    EXPECT_EQ(usedChannels(), (QVector<int>{27, 29, 50}));
}

// The change the other way, from three levels to two. Each second-level box of the key is reset,
// not only the one that the position names.
TEST_F(TreeStore, TwoLevelDirectOverThreeLevelKeyClearsEveryBox)
{
    choice(at(1, 3, 1, 1), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    choice(at(1, 3, 4, 2), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    choice(at(1, 3, 9, 1), BOXTYPE_3LEVEL, BOXOPT_DIRECT, QStringLiteral("1002"));
    // Two boxes with the same destination share one list entry with two uses, so clearing the key
    // has to give back both.
    EXPECT_EQ(uses(QStringLiteral("1001")), 2);

    const TreeResult r = store->setTree(at(1, 3, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("1003")));
    EXPECT_EQ(r.outcome, TreeOutcome::Done);
    EXPECT_EQ(asker.texts(), QStringList{kAsk3Level});
    EXPECT_EQ(uses(QStringLiteral("1001")), 0);
    EXPECT_EQ(uses(QStringLiteral("1002")), 0);
    EXPECT_FALSE(tree(1, 3, 4, 2).use);
    EXPECT_TRUE(tree2F(1, 3, 1).use);
    EXPECT_EQ(mode(1, 3, 0), BOXMODE_DIRECT);
    for (int p = 1; p <= 9; ++p)
        EXPECT_EQ(mode(1, 3, p), BOXMODE_UNSET) << p;
    // Before the change 27, 30, 55 and 58 were marked. A 2-level direct key marks no channel of
    // its own, so 30 goes together with the channels of the boxes.
    EXPECT_EQ(usedChannels(), QVector<int>{27});
    EXPECT_EQ(countMismatch(), QString());
}

// Another mode for a box resets its choices and gives their uses back.
TEST_F(TreeStore, OtherModeResetGivesUsesBack)
{
    // Three choices are stored, so that the reset can be seen to reach choices 2 and 3 although
    // the new save writes only choice 1.
    choice(at(1, 4, 1, 1), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    choice(at(1, 4, 1, 2), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1002"));
    choice(at(1, 4, 1, 3), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1003"));

    asker.answers = {mb::IdNo};
    EXPECT_EQ(store->setTree(at(1, 4, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("1004"))).outcome, TreeOutcome::Declined);
    EXPECT_EQ(asker.texts(), QStringList{kAskOtherMode});
    // After a No the other choices still hold their uses, so nothing may be given back before the
    // answer is known.
    EXPECT_EQ(uses(QStringLiteral("1002")), 1);

    EXPECT_EQ(store->setTree(at(1, 4, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("1004"))).outcome, TreeOutcome::Done);
    EXPECT_EQ(uses(QStringLiteral("1001")), 0);
    EXPECT_EQ(uses(QStringLiteral("1002")), 0);
    EXPECT_EQ(uses(QStringLiteral("1003")), 0);
    EXPECT_EQ(uses(QStringLiteral("1004")), 1);
    EXPECT_FALSE(tree2F(1, 4, 3).use);
    EXPECT_EQ(mode(1, 4, 0), BOXMODE_DIRECT);
    EXPECT_EQ(countMismatch(), QString());
}

// Deleting the last choice resets the second-level box, then the key, then the header.
TEST_F(TreeStore, DeletingTheLastChoiceResetsBoxKeyAndHeader)
{
    // The highest box of the pattern: key 9 takes channel 36 and its box 9 takes 36 + 72 + 9 =
    // 117.
    choice(at(1, 9, 9, 1), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    choice(at(1, 9, 9, 2), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1002"));
    // A deletion goes by the box type and mode in the frames. Destination 1 may be empty; the uses
    // to give back come from the stored row.
    const TreeFrames shown = frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QString());

    EXPECT_EQ(store->delTree(at(1, 9, 9, 2), shown).outcome, TreeOutcome::Done);
    EXPECT_EQ(asker.asked.first().text, kDelete);
    EXPECT_EQ(asker.asked.first().style, 308);
    EXPECT_EQ(uses(QStringLiteral("1002")), 0);
    // Choice 1 is still in use, so the box keeps its mode and the three channels stay marked.
    EXPECT_EQ(mode(1, 9, 9), BOXMODE_SENTAKU);
    EXPECT_EQ(usedChannels(), (QVector<int>{27, 36, 117}));

    gfDataChanged = false;
    EXPECT_EQ(store->delTree(at(1, 9, 9, 1), shown).outcome, TreeOutcome::Done);
    const Step s = tree(1, 9, 9, 1);
    EXPECT_FALSE(s.use);
    EXPECT_EQ(s.t1, 255);
    EXPECT_EQ(uses(QStringLiteral("1001")), 0);
    EXPECT_EQ(mode(1, 9, 9), BOXMODE_UNSET);
    EXPECT_EQ(mode(1, 9, 0), BOXMODE_UNSET);
    EXPECT_EQ(headerMode(1), BOXMODE_UNSET);
    EXPECT_FALSE(headerUse(1));
    EXPECT_TRUE(usedChannels().isEmpty());
    EXPECT_TRUE(gfDataChanged);

    // The key stays while another of its second-level boxes is set.
    choice(at(1, 9, 9, 1), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    // Box 2 now holds the key as well. Removing the last choice of box 9 must therefore leave the
    // key's submenu mode and the header alone.
    choice(at(1, 9, 2, 1), BOXTYPE_3LEVEL, BOXOPT_DIRECT, QStringLiteral("1002"));
    EXPECT_EQ(store->delTree(at(1, 9, 9, 1), shown).outcome, TreeOutcome::Done);
    EXPECT_EQ(mode(1, 9, 0), BOXMODE_SUBMENU);
    EXPECT_TRUE(headerUse(1));
    EXPECT_EQ(countMismatch(), QString());
}

// The stored box is direct, and the mode claimed by the frames decides what happens. A selection
// gives ClearFrames, guidance gives Unchanged with no question, and only the matching mode leads
// to the question and the deletion. Until that last step the row stays in use.
TEST_F(TreeStore, DeletingAChoiceNotStoredAsShownOnlyEmptiesTheFrames)
{
    choice(at(2, 1, 1, 1), BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("1001"));
    gfDataChanged = false;
    EXPECT_EQ(store->delTree(at(2, 1, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QString())).outcome, TreeOutcome::ClearFrames);
    EXPECT_TRUE(tree2F(2, 1, 1).use);
    EXPECT_FALSE(gfDataChanged);
    asker.asked.clear();
    EXPECT_EQ(store->delTree(at(2, 1, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Unchanged);
    EXPECT_TRUE(asker.asked.isEmpty());
    asker.answers = {mb::IdNo};
    EXPECT_EQ(store->delTree(at(2, 1, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QString())).outcome, TreeOutcome::Declined);
    EXPECT_TRUE(tree2F(2, 1, 1).use);
    // A 2-level direct box keeps its pattern until its own choice goes.
    EXPECT_EQ(store->delTree(at(2, 1, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_DIRECT, QString())).outcome, TreeOutcome::Done);
    EXPECT_EQ(mode(2, 1, 0), BOXMODE_UNSET);
    EXPECT_FALSE(headerUse(2));
    EXPECT_EQ(uses(QStringLiteral("1001")), 0);
}

// Takes a time-out destination through saving, overwriting and deleting on pattern 2. Pattern 1 is
// checked alongside to show that it stays untouched.
TEST_F(TreeStore, TimeOutDestination)
{
    // Type and mode are -1 because a time-out destination belongs to no box; the save works
    // without them.
    TreeFrames f = frames(-1, -1, QStringLiteral("1001"));
    dest(f, 1, QStringLiteral("1002"), false);
    TreeResult r = store->setTree(timeOver(2), f);
    ASSERT_EQ(r.outcome, TreeOutcome::Done);
    Step s = timeOverRow(2);
    EXPECT_TRUE(s.use);
    EXPECT_FALSE(s.cut);
    EXPECT_EQ(s.t1, entry(QStringLiteral("1001")));
    EXPECT_EQ(s.t2, entry(QStringLiteral("1002")));
    EXPECT_FALSE(s.c12);
    EXPECT_EQ(uses(QStringLiteral("1001")), 1);
    EXPECT_EQ(uses(QStringLiteral("1002")), 0);
    // Only the pattern's channel, 27 + 91 = 118. A time-out marks neither a key nor a box.
    EXPECT_EQ(usedChannels(), QVector<int>{118});
    EXPECT_EQ(headerMode(2), 4);
    EXPECT_TRUE(headerUse(2));
    EXPECT_FALSE(headerUse(1));
    EXPECT_FALSE(timeOverRow(1).use);

    // Saving again asks; the counts end where they were.
    EXPECT_EQ(store->setTree(timeOver(2), f).outcome, TreeOutcome::Done);
    // That the list holds a single text also proves the first save asked nothing.
    EXPECT_EQ(asker.texts(), QStringList{kOverwrite});
    EXPECT_EQ(uses(QStringLiteral("1001")), 1);

    // A pattern holding only its time-out keeps its header through a deletion elsewhere.
    choice(at(2, 5, 1, 1), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1003"));
    EXPECT_EQ(store->delTree(at(2, 5, 1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QString())).outcome, TreeOutcome::Done);
    EXPECT_TRUE(headerUse(2));

    // Deleting it: the row hangs up, its use goes back, the empty pattern is reset.
    r = store->delTree(timeOver(2), frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QString()));
    EXPECT_EQ(r.outcome, TreeOutcome::Done);
    s = timeOverRow(2);
    EXPECT_FALSE(s.use);
    // Out of use and hanging up belong together in a reset time-out row: with no destination left,
    // the call is cut.
    EXPECT_TRUE(s.cut);
    EXPECT_EQ(s.t1, 255);
    EXPECT_EQ(uses(QStringLiteral("1001")), 0);
    EXPECT_FALSE(headerUse(2));
    EXPECT_TRUE(usedChannels().isEmpty());
    EXPECT_EQ(countMismatch(), QString());
}

// A time-out row that already hangs up holds no use of its first destination.
TEST_F(TreeStore, CutTimeOutReleasesNoFirstDestination)
{
    // This choice takes entry 1 with one use. The time-out row written below points at the same
    // entry.
    choice(at(1, 1, 1, 1), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    Step cut;
    cut.t1 = 1;
    cut.use = true;
    cut.cut = true;
    // The count stays at 1 because the row is written past the store. A deletion that gave back
    // the first destination of this row would bring the count to 0 while the choice still refers
    // to the entry.
    setStep(QStringLiteral("tblTree"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 11"), {}, cut);
    EXPECT_EQ(store->delTree(timeOver(1), frames(BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QString())).outcome, TreeOutcome::Done);
    EXPECT_EQ(fx.useCount(1), 1);
    EXPECT_EQ(countMismatch(), QString());
}

// Runs as one sequence: later blocks build on the keys that earlier ones left on pattern 1, so the
// order of the blocks matters.
TEST_F(TreeStore, VoiceGuidanceBoxes)
{
    // 3-level guidance on a key used with two levels.
    choice(at(1, 2, 1, 1), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    asker.answers = {mb::IdNo};
    TreeResult r = store->setOnsei(at(1, 2, 5), frames(BOXTYPE_3LEVEL, BOXOPT_ONSEI, QString()));
    EXPECT_EQ(r.outcome, TreeOutcome::Declined);
    // Declining guidance sets one flag more than declining a choice: besides reshowKey the result
    // carries reselectBoxMode.
    EXPECT_TRUE(r.reshowKey && r.reselectBoxMode);
    EXPECT_TRUE(tree2F(1, 2, 1).use);
    asker.asked.clear();
    r = store->setOnsei(at(1, 2, 5), frames(BOXTYPE_3LEVEL, BOXOPT_ONSEI, QString()));
    EXPECT_EQ(r.outcome, TreeOutcome::Done);
    // The notice after the save goes through the same callback as the question, so it is recorded
    // and would use up a scripted answer too.
    EXPECT_EQ(asker.texts(), (QStringList{kAsk2Level, kOnseiSet}));
    EXPECT_EQ(asker.asked.at(1).style, 0);
    EXPECT_FALSE(tree2F(1, 2, 1).use);
    EXPECT_EQ(uses(QStringLiteral("1001")), 0);
    EXPECT_EQ(mode(1, 2, 5), BOXMODE_ONSEI);
    EXPECT_EQ(mode(1, 2, 0), BOXMODE_SUBMENU);
    EXPECT_EQ(headerMode(1), 4);
    EXPECT_TRUE(headerUse(1));
    // A guidance box takes its own channel just as a selection box does: 36 + 9 + 5 = 50 for box 5
    // of key 2.
    EXPECT_EQ(usedChannels(), (QVector<int>{27, 29, 50}));

    // Registering it again asks nothing and says nothing.
    asker.asked.clear();
    EXPECT_EQ(store->setOnsei(at(1, 2, 5), frames(BOXTYPE_3LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Done);
    EXPECT_TRUE(asker.asked.isEmpty());

    // 2-level guidance asks whenever a choice of the selection box is in use, not only choice 1.
    choice(at(1, 6, 1, 2), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1002"));
    asker.answers = {mb::IdNo};
    EXPECT_EQ(store->setOnsei(at(1, 6), frames(BOXTYPE_2LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Declined);
    EXPECT_EQ(asker.texts(), QStringList{kAskOnseiReplace});
    EXPECT_EQ(uses(QStringLiteral("1002")), 1);

    // 2-level guidance on the 3-level key: its second-level boxes go.
    asker.asked.clear();
    EXPECT_EQ(store->setOnsei(at(1, 2), frames(BOXTYPE_2LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Done);
    EXPECT_EQ(asker.texts(), (QStringList{kAsk3Level, kOnseiSet}));
    EXPECT_EQ(mode(1, 2, 0), BOXMODE_ONSEI);
    EXPECT_EQ(mode(1, 2, 5), BOXMODE_UNSET);
    // 29 is key 2 with its new 2-level guidance, and 33 is key 6, whose selection box survived the
    // No. Channel 50 went with box 5.
    EXPECT_EQ(usedChannels(), (QVector<int>{27, 29, 33}));

    // Deleting the only guidance box of pattern 2 resets the pattern.
    EXPECT_EQ(store->setOnsei(at(2, 4), frames(BOXTYPE_2LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Done);
    EXPECT_TRUE(headerUse(2));
    asker.asked.clear();
    EXPECT_EQ(store->delOnsei(at(2, 4), frames(BOXTYPE_2LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Done);
    EXPECT_EQ(asker.texts(), QStringList{QStringLiteral("音声案内設定を削除しますか？")});
    EXPECT_EQ(asker.asked.first().style, 308);
    EXPECT_EQ(mode(2, 4, 0), BOXMODE_UNSET);
    // Key 4 of pattern 2 is 118 + 4 = 122. It was the only box of the pattern, so the pattern's
    // own channel 118 has to go with it.
    EXPECT_FALSE(chUse(122));
    EXPECT_FALSE(chUse(118));
    EXPECT_FALSE(headerUse(2));
    EXPECT_EQ(headerMode(2), BOXMODE_UNSET);

    // Only a box stored as guidance is deleted as one.
    asker.asked.clear();
    EXPECT_EQ(store->delOnsei(at(1, 6), frames(BOXTYPE_2LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Unchanged);
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_TRUE(tree2F(1, 6, 2).use);
    EXPECT_EQ(countMismatch(), QString());
}

// Empties a whole second-level box with one question, and as nothing else is stored, the key, the
// header and the channels go too.
TEST_F(TreeStore, DeletingTheNineChoicesOfABox)
{
    for (int n = 1; n <= 9; ++n) {
        TreeFrames f = frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
        // Destination 2 is called for n = 2, 4, 6 and 8, which makes the 4 uses checked below. The
        // odd rows name the entry without holding a use, so the deletion has to give back 4 and
        // not 9.
        dest(f, 1, QStringLiteral("1002"), n % 2 == 0);
        ASSERT_EQ(store->setTree(at(1, 1, 3, n), f).outcome, TreeOutcome::Done);
    }
    EXPECT_EQ(uses(QStringLiteral("1001")), 9);
    EXPECT_EQ(uses(QStringLiteral("1002")), 4);
    asker.asked.clear();
    EXPECT_EQ(store->delDial(at(1, 1, 3), frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QString())).outcome, TreeOutcome::Done);
    EXPECT_EQ(asker.texts(), QStringList{QStringLiteral("現在表示中の選択1～9を全て削除しますか？")});
    EXPECT_EQ(uses(QStringLiteral("1001")), 0);
    EXPECT_EQ(uses(QStringLiteral("1002")), 0);
    EXPECT_EQ(mode(1, 1, 3), BOXMODE_UNSET);
    EXPECT_EQ(mode(1, 1, 0), BOXMODE_UNSET);
    EXPECT_FALSE(headerUse(1));
    EXPECT_TRUE(usedChannels().isEmpty());
}

// Fills pattern 1 with a 3-level choice, a 2-level direct box, a guidance box and a time-out, so
// that one deletion has to reset both tables, the modes and the header. The name that comes back
// is read from the template and is not the one last saved.
TEST_F(TreeStore, DeletingAPatternRestoresTheTemplateName)
{
    // The template's own name for pattern 1.
    const QString regist = platform::appFile(QStringLiteral("Regist.dat"));
    // Makes the template file writable, so that the update below can store a name that differs
    // from the one the frames save.
    QFile::setPermissions(regist, QFile::ReadOwner | QFile::WriteOwner);
    {
        // Opened on a handle of its own and closed before the store is called, so the test holds
        // no connection to the template during the deletion.
        DbHandle t;
        gsbOpenDB(t, regist);
        t->execute(QStringLiteral("UPDATE tblTree SET fldGroupName = 'テンプレ' WHERE fldTreeNo = 1 AND fldGroupNo = 0"));
        gsbCloseDB(t);
    }
    choice(at(1, 1, 1, 1), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    choice(at(1, 2, 1, 1), BOXTYPE_2LEVEL, BOXOPT_DIRECT, QStringLiteral("1001"));
    ASSERT_EQ(store->setOnsei(at(1, 3, 4), frames(BOXTYPE_3LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Done);
    ASSERT_EQ(store->setTree(timeOver(1), frames(-1, -1, QStringLiteral("1002"))).outcome, TreeOutcome::Done);
    // Pattern 2 uses the same destination as pattern 1. The count of 1 at the end shows that only
    // the uses of pattern 1 were given back.
    choice(at(2, 1, 1, 1), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    EXPECT_EQ(headerName(1), QStringLiteral("パターン"));
    asker.asked.clear();
    gfDataChanged = false;

    asker.answers = {mb::IdNo};
    // Key 5 holds nothing. The deletion goes by the tree number and takes the whole pattern,
    // whichever key the position names.
    EXPECT_EQ(store->delTrans(at(1, 5)).outcome, TreeOutcome::Declined);
    EXPECT_EQ(asker.texts(), QStringList{QStringLiteral("ツリーパターン1を削除しますか？")});
    EXPECT_TRUE(headerUse(1));

    const TreeResult r = store->delTrans(at(1, 5));
    EXPECT_EQ(r.outcome, TreeOutcome::Done);
    EXPECT_EQ(r.patternName, QStringLiteral("テンプレ"));
    EXPECT_EQ(headerName(1), QStringLiteral("テンプレ"));
    EXPECT_FALSE(headerUse(1));
    // Step 0 selects the rows that carry the modes of keys and second-level boxes, and 255 is the
    // unset mode, so a count of 0 means that no mode is left.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTree WHERE fldTreeNo = 1 AND fldStepNo = 0 AND fldMode <> 255")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTree WHERE fldTreeNo = 1 AND fldUse <> 0")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTree2F WHERE fldTreeNo = 1 AND fldUse <> 0")), 0);
    const Step s = timeOverRow(1);
    EXPECT_TRUE(s.cut);
    EXPECT_EQ(s.t1, 255);
    EXPECT_FALSE(s.use);
    EXPECT_EQ(uses(QStringLiteral("1001")), 1); // pattern 2's choice
    EXPECT_EQ(uses(QStringLiteral("1002")), 0);
    // All three belong to pattern 2: 118 for the pattern, 119 for key 1 and 91 + 36 + 1 = 128 for
    // box 1 of key 1.
    EXPECT_EQ(usedChannels(), (QVector<int>{118, 119, 128}));
    EXPECT_TRUE(gfDataChanged);
    EXPECT_EQ(countMismatch(), QString());
}

// Cleaning a row drops numbers the list no longer holds and closes the gaps, silently.
TEST_F(TreeStore, CleaningARow)
{
    // Only 5 and 7 are in the list, so 12 and 13 further down act as numbers whose entries have
    // gone.
    for (int n : {5, 7})
        fx.transEntry(n, QStringLiteral("d%1").arg(n), QStringLiteral("100%1").arg(n), 0, 0);
    struct Case {
        const char *what;
        Step before;
        Step after;
    };
    auto row = [](int a, int b, int c, bool c12, bool c23) {
        Step s;
        s.t1 = a;
        s.t2 = b;
        s.t3 = c;
        s.c12 = c12;
        s.c23 = c23;
        s.use = true;
        s.callCh = 2;
        return s;
    };
    // First case: 12 is dropped and 5 moves from slot 3 to slot 1; its use stays 1, since
    // destination 1 counts without a flag. Second case: 0 is a valid destination and moves up, and
    // 7 lands in slot 2 uncalled, so its use falls from 1 to 0. Third case: 5 reaches slot 1 and
    // its use rises from 0 to 1. The last row has no gap and no missing number and must stay as it
    // is.
    const Case cases[] = {
        {"missing first", row(12, 255, 5, true, true), row(5, 255, 255, false, false)},
        {"general stays", row(255, 0, 7, false, true), row(0, 7, 255, false, false)},
        {"uncalled moves to the first slot", row(12, 5, 7, false, false), row(5, 7, 255, false, false)},
        {"clean row", row(5, 0, 7, true, true), row(5, 0, 7, true, true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The row has to be written before the counts are set, because the counts are taken from
        // what the tables hold at that moment.
        setStep(QStringLiteral("tblTree"), QStringLiteral("fldTreeNo = 1 AND fldGroupNo = 2 AND fldPatternNo = 3 AND fldStepNo = 4"), {}, c.before);
        // The counts as the row holds them before.
        for (int n : {5, 7})
            fx.exec(QStringLiteral("UPDATE tblTransList SET fldUseCount = ? WHERE fldTransNo = ?"), {treeReferences().value(n), n});
        gfDataChanged = false;
        // The arguments run group, pattern, tree, step, unlike the row key. This is the row of
        // tree 1, group 2, pattern 3, step 4, read back below.
        EXPECT_TRUE(store->CleanTreeStep(2, 3, 1, 4));
        const Step s = tree(1, 2, 3, 4);
        EXPECT_EQ(s.t1, c.after.t1);
        EXPECT_EQ(s.t2, c.after.t2);
        EXPECT_EQ(s.t3, c.after.t3);
        EXPECT_EQ(s.c12, c.after.c12);
        EXPECT_EQ(s.c23, c.after.c23);
        EXPECT_TRUE(s.use);
        EXPECT_FALSE(gfDataChanged);
        EXPECT_EQ(countMismatch(), QString());
    }

    // Nothing left: the row goes out of use; a time-out row hangs up, a 2-level row never does.
    Step gone = row(12, 13, 255, true, false);
    gone.arrivalCh = 4;
    setStep(QStringLiteral("tblTree"), QStringLiteral("fldTreeNo = 2 AND fldGroupNo = 11"), {}, gone);
    setStep(QStringLiteral("tblTree2F"), QStringLiteral("fldTreeNo = 2 AND fldGroupNo = 1 AND fldStepNo = 1"), {}, gone);
    EXPECT_TRUE(store->CleanTreeStep(11, 0, 2, 10));
    // Here the order is group, tree, step: the row of tree 2, group 1, step 1 written above.
    EXPECT_TRUE(store->CleanTree2FStep(1, 2, 1));
    // The two rows end up alike except for the cut flag, which is therefore checked separately
    // after the loop.
    for (const Step &s : {timeOverRow(2), tree2F(2, 1, 1)}) {
        EXPECT_EQ(s.t1, 255);
        EXPECT_FALSE(s.use);
        EXPECT_FALSE(s.c12);
        EXPECT_EQ(s.callCh, 0);
        EXPECT_EQ(s.arrivalCh, 0);
    }
    EXPECT_TRUE(timeOverRow(2).cut);
    EXPECT_FALSE(tree2F(2, 1, 1).cut);
    EXPECT_FALSE(gfDataChanged);
}

// A statement that fails midway leaves the data, the list and the flag as they were.
TEST_F(TreeStore, AFailedSaveWritesNothing)
{
    // The save marks guidance channels in this table, so without it one of the statements fails.
    fx.exec(QStringLiteral("DROP TABLE tblMessage"));
    TreeFrames f = frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    dest(f, 1, QStringLiteral("1002"), true);
    const TreeResult r = store->setTree(at(1, 1, 1, 1), f);
    EXPECT_EQ(r.outcome, TreeOutcome::Failed);
    EXPECT_FALSE(r.errorText.isEmpty());
    EXPECT_FALSE(tree(1, 1, 1, 1).use);
    EXPECT_EQ(mode(1, 1, 0), BOXMODE_UNSET);
    EXPECT_EQ(headerMode(1), BOXMODE_UNSET);
    // The list has to be empty as well: entries for 1001 and 1002 must not outlive the rows that
    // would have used them.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList")), 0);
    EXPECT_FALSE(gfDataChanged);
}

// The guidance option on the register button marks channels only for a stored guidance box.
TEST_F(TreeStore, RegisterButtonWithGuidanceOptionStoresNothing)
{
    // The frames carry a number, but with the guidance option it gets no list entry, and since the
    // box is not stored as guidance no channel is marked either.
    EXPECT_EQ(store->setTree(at(1, 7, 3), frames(BOXTYPE_3LEVEL, BOXOPT_ONSEI, QStringLiteral("1001"))).outcome, TreeOutcome::Unchanged);
    EXPECT_TRUE(usedChannels().isEmpty());
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList")), 0);

    ASSERT_EQ(store->setOnsei(at(1, 7, 3), frames(BOXTYPE_3LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Done);
    // Takes away the pattern's channel past the store. The save has to mark it again, next to 27 +
    // 7 = 34 for the key and 36 + 54 + 3 = 93 for the box.
    fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh = 27"));
    gfDataChanged = false;
    EXPECT_EQ(store->setTree(at(1, 7, 3), frames(BOXTYPE_3LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Done);
    EXPECT_EQ(usedChannels(), (QVector<int>{27, 34, 93}));
    EXPECT_TRUE(gfDataChanged);
}

// Clean-ups from a 3-level path never unset a key that is used with two levels.
TEST_F(TreeStore, ThreeLevelCleanUpKeepsATwoLevelKey)
{
    // Key 1 gets 2-level guidance and key 2 a 2-level choice. Neither has a second-level box set,
    // so looking at those boxes alone would make both keys seem empty.
    ASSERT_EQ(store->setOnsei(at(1, 1), frames(BOXTYPE_2LEVEL, BOXOPT_ONSEI, QString())).outcome, TreeOutcome::Done);
    choice(at(1, 2, 1, 1), BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    ASSERT_EQ(store->setTree(timeOver(1), frames(-1, -1, QStringLiteral("1002"))).outcome, TreeOutcome::Done);

    // The time-out deleted while 3-level use is shown on key 1.
    EXPECT_EQ(store->delTree(timeOver(1, 1), frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QString())).outcome, TreeOutcome::Done);
    // The frames claim three levels, but the stored mode of key 1 decides: it stays, and so does
    // its channel 27 + 1 = 28.
    EXPECT_EQ(mode(1, 1, 0), BOXMODE_ONSEI);
    EXPECT_TRUE(chUse(28));
    // Choices 1-9 of a second-level box deleted while key 2 holds 2-level choices.
    EXPECT_EQ(store->delDial(at(1, 2, 4), frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QString())).outcome, TreeOutcome::Done);
    // Box 4 held nothing, and the deletion still reports Done. The key keeps its mode and its
    // choice, which also keeps the header in use.
    EXPECT_EQ(mode(1, 2, 0), BOXMODE_SENTAKU);
    EXPECT_TRUE(tree2F(1, 2, 1).use);
    EXPECT_TRUE(headerUse(1));
    EXPECT_EQ(countMismatch(), QString());
}

// Trees run from 1 to 2, and keys, boxes and choices from 1 to 9. The positions break one limit
// each: tree 3, tree 0, key 10, box 0 and choice 10.
TEST_F(TreeStore, PositionOutsideTheTreesIsRefusedWithoutAQuestion)
{
    for (const TreePosition &pos : {at(3, 1), at(0, 1), at(1, 10), at(1, 1, 0), at(1, 1, 1, 10)}) {
        EXPECT_EQ(store->setTree(pos, frames(BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"))).outcome, TreeOutcome::Failed);
        // Deleting a pattern needs only the tree number, yet the whole position is checked, so a
        // bad key, box or choice fails here too.
        EXPECT_EQ(store->delTrans(pos).outcome, TreeOutcome::Failed);
        EXPECT_EQ(store->delDial(pos, frames(BOXTYPE_2LEVEL, BOXOPT_SENTAKU, QString())).outcome, TreeOutcome::Failed);
    }
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_FALSE(gfDataChanged);
}

// The name of an emptied pattern comes from the template. Without that file the deletion fails
// before the question is put and before a row or a count changes.
TEST_F(TreeStore, PatternDeletionWithoutTemplateChangesNothing)
{
    choice(at(1, 1, 1, 1), BOXTYPE_3LEVEL, BOXOPT_SENTAKU, QStringLiteral("1001"));
    gfDataChanged = false;
    // An ASSERT, because with the file still in place the deletion would go through and the checks
    // below would test something else.
    ASSERT_TRUE(QFile::remove(platform::appFile(QStringLiteral("Regist.dat"))));
    const TreeResult r = store->delTrans(at(1, 1));
    EXPECT_EQ(r.outcome, TreeOutcome::Failed);
    EXPECT_TRUE(asker.asked.isEmpty());
    EXPECT_TRUE(tree(1, 1, 1, 1).use);
    EXPECT_EQ(uses(QStringLiteral("1001")), 1);
    EXPECT_FALSE(gfDataChanged);
}
