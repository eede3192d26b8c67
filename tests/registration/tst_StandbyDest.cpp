/*
 * Exercises the standby destinations: reading the stored row, checking operator input, and storing
 * or deleting numbers. Everything goes through the tblSetting row with fldOrder 540, which tests
 * fill directly or through the functions and read back with tel(). Questions to the operator are
 * answered in advance through boxes, so the answer has to be set before the call that asks. The
 * functions reach the same database as the fixture without being handed it.
 */
#include "registration/StandbyDest.h"

#include "common/mdlMsgTables.h"

#include "RegistFixture.h"

#include <gtest/gtest.h>

using namespace registration;
namespace mb = platform::msgbox;

namespace {

struct Standby : ::testing::Test {
    RegistFixture fx;
    testsupport::MsgBoxResponder boxes;
    // The 2 and 4 match what InputChecks passes to the check, where 4 is the number of digits a
    // dial-in number must have.
    void SetUp() override { fx.unit(true, 2, 4); }
    void stored(const QString &t1, const QString &t2, const QString &t3, bool c12, bool c23)
    {
        fx.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = ?, fldTEL2 = ?, fldTEL3 = ?, fldCall1To2 = ?, fldCall2To3 = ? WHERE fldOrder = 540"),
                {t1, t2, t3, c12 ? -1 : 0, c23 ? -1 : 0});
    }
    // The column number goes into the SQL text because a bound parameter can stand for a value but
    // not for a column name. Counting starts at 1.
    QString tel(int i) { return fx.textAt(QStringLiteral("SELECT fldTEL%1 FROM tblSetting WHERE fldOrder = 540").arg(i)); }
};

} // namespace

TEST_F(Standby, FixedRowsTellWhichDestinationsAreCalled)
{
    // The second flag is on, but the first is off, so calling stops after destination 1 and the
    // third is not reached either.
    stored(QStringLiteral("1111"), QStringLiteral("2222"), QStringLiteral("3333"), false, true);
    FixedRows f = readFixedRows();
    EXPECT_EQ(f.tel[1], QStringLiteral("2222"));
    EXPECT_EQ(f.active, (std::array<bool, 3>{true, false, false}));
    // An empty second number is itself inactive but does not break the chain: with both flags on,
    // the third is still called.
    stored(QStringLiteral("1111"), QString(), QStringLiteral("3333"), true, true);
    f = readFixedRows();
    EXPECT_EQ(f.active, (std::array<bool, 3>{true, false, true}));
}

TEST_F(Standby, InputChecks)
{
    struct Case {
        const char *what;
        StandbyInput in;
        int code; // expected message code, -1 none
        InputFocus::Kind focus;
        int index;
    };
    // The first destination is always enabled; the two switches cover the second and third.
    const auto in = [](QString a, QString b, QString c, bool e2, bool e3) {
        StandbyInput s;
        s.tel = {a, b, c};
        s.telEnabled = {true, e2, e3};
        return s;
    };
    StandbyInput badName = in("1111", "", "", false, false);
    badName.name[1] = QStringLiteral("a/b");
    // A disabled destination is not checked: 22 and 33 are too short, and a third number equal to
    // the first is accepted, as long as their switches are off. The duplicate case reports an
    // error but sets no focus.
    const Case cases[] = {
        {"only destination 1", in("1111", "22", "33", false, false), -1, InputFocus::None, 0},
        {"empty first", in("", "", "", false, false), 8, InputFocus::Tel, 0},
        {"empty enabled second", in("1111", "", "", true, false), 8, InputFocus::Tel, 1},
        {"three digits of four", in("1111", "222", "", true, false), 10, InputFocus::Tel, 1},
        {"same as first, enabled", in("1111", "2222", "1111", true, true), 13, InputFocus::None, 0},
        {"same as first, disabled", in("1111", "2222", "1111", true, false), -1, InputFocus::None, 0},
        {"bad name", badName, 17, InputFocus::Name, 1},
    };
    for (const Case &c : cases) {
        boxes.clear();
        InputFocus f;
        const bool ok = mfnfCheckDialInInput(c.in, 2, 4, &f);
        EXPECT_EQ(ok, c.code < 0) << c.what;
        if (c.code >= 0) {
            ASSERT_EQ(boxes.asked().size(), 1) << c.what;
            // Codes 8 and 10 name the destination in their text, counted from 1, so index 1
            // becomes 2. The other codes are looked up with 0.
            EXPECT_EQ(boxes.asked().first().text, msgtables::transInput(c.code, c.code == 8 || c.code == 10 ? c.index + 1 : 0).text) << c.what;
        }
        EXPECT_EQ(f.kind, c.focus) << c.what;
        EXPECT_EQ(f.index, c.index) << c.what;
    }
    EXPECT_EQ(msgtables::transInput(8, 2).text, QStringLiteral("第２転送先の電話番号が入力されていません。"));
}

TEST_F(Standby, StoreMovesThirdIntoFreeSecondSlot)
{
    StandbyInput s;
    s.tel = {QStringLiteral("1111"), QString(), QStringLiteral("3333")};
    s.callNext0 = false;
    s.callNext1 = true;
    // The empty last argument says that no number was stored before, which is why no overwrite
    // question comes up.
    ASSERT_TRUE(mfnfSetDialInTel(false, s, QString()));
    EXPECT_TRUE(boxes.asked().isEmpty()); // first store: no question
    EXPECT_EQ(tel(1), QStringLiteral("1111"));
    EXPECT_EQ(tel(2), QStringLiteral("3333"));
    EXPECT_EQ(tel(3), QString());
    // The function also updates the input it was given: once the third number has moved to slot 2
    // there is nothing left to call after it.
    EXPECT_FALSE(s.callNext1);

    // Over a stored number: asks first; No keeps everything.
    boxes.answer(mb::IdNo);
    s.tel = {QStringLiteral("9999"), QString(), QString()};
    EXPECT_FALSE(mfnfSetDialInTel(false, s, QStringLiteral("1111")));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("上書きしますか？")});
    EXPECT_EQ(tel(1), QStringLiteral("1111"));
}

TEST_F(Standby, DeleteEmptiesNumbersAndFlags)
{
    stored(QStringLiteral("1111"), QStringLiteral("2222"), QStringLiteral("3333"), true, true);
    // Input stays at its defaults, because a delete takes nothing from it. The stored number is
    // passed separately.
    StandbyInput s;
    boxes.answer(mb::IdNo);
    EXPECT_FALSE(mfnfSetDialInTel(true, s, QStringLiteral("1111")));
    EXPECT_EQ(tel(1), QStringLiteral("1111"));
    boxes.answer(mb::IdYes);
    ASSERT_TRUE(mfnfSetDialInTel(true, s, QStringLiteral("1111")));
    // The list also holds the question from the refused attempt, so the last one is compared.
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("削除しますか？"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(tel(i), QString());
    // Both call-next flags started as on, so 0 here shows that the delete resets them along with
    // the numbers.
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldCall1To2 FROM tblSetting WHERE fldOrder = 540")), 0);
    EXPECT_EQ(fx.intAt(QStringLiteral("SELECT fldCall2To3 FROM tblSetting WHERE fldOrder = 540")), 0);
}

TEST_F(Standby, NoAnswerNumberStoredAndCleared)
{
    ASSERT_TRUE(mfnfSetNoAnswerTel(false, QString(), QStringLiteral("0312345")));
    EXPECT_EQ(readFixedRows().noAnswerTel, QStringLiteral("0312345"));
    // The answer is prepared but must stay unused: the next check fails if the function asks
    // anything itself.
    boxes.answer(mb::IdYes);
    ASSERT_TRUE(mfnfSetNoAnswerTel(true, QStringLiteral("0312345"), QString()));
    EXPECT_TRUE(boxes.asked().isEmpty()); // clearing asks in the caller
    EXPECT_EQ(readFixedRows().noAnswerTel, QString());
}
