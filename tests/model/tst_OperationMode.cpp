/*
 * Checks the decoding of operation mode codes against a table of ranges kept here, apart from the
 * model's own code. The first test walks the codes 0 to 255 and compares kind, number and text
 * with what rangeOf finds in the table; the second compares a few codes with texts written out in
 * full, so that a mistake in the table's arithmetic would show.
 */
#include "model/OperationMode.h"

#include <gtest/gtest.h>

using model::ActMode;

namespace {

// The operation mode codes: the range of each operation and the number its first code carries.
struct Range {
    int first, last;
    ActMode kind;
    const char *name;
    int firstNumber; // 0: not numbered
};
const Range kRanges[] = {
    {0, 0, ActMode::Taiki, "待機", 0},         {1, 20, ActMode::Sentaku, "選択転送", 1},
    {32, 32, ActMode::Direct, "ダイレクト転送", 0}, {48, 49, ActMode::Tree, "ツリー転送", 1},
    {64, 163, ActMode::Muzyouken, "無条件転送", 1}, {176, 176, ActMode::CS, "お待たせ", 0},
    {192, 201, ActMode::Outou, "応答専用", 1},
};

// Both ends belong to a range and no two ranges overlap, so the first hit is the sole one. Null
// means that the code has no mode.
const Range *rangeOf(int code)
{
    for (const Range &r : kRanges)
        if (code >= r.first && code <= r.last)
            return &r;
    return nullptr;
}

} // namespace

TEST(OperationMode, EveryByteDecodesToItsRangeOrToNothing)
{
    for (int code = 0; code <= 255; ++code) {
        const Range *r = rangeOf(code);
        const auto mode = model::decodeActMode(code);
        // ASSERT, not EXPECT: the lines below dereference mode and must not run when it is empty.
        ASSERT_EQ(mode.has_value(), r != nullptr) << code;
        if (!r) {
            EXPECT_EQ(model::actModeText(code), QString()) << code;
            continue;
        }
        EXPECT_EQ(mode->kind, r->kind) << code;
        // Code 163 gives 163 - 64 + 1 = 100. Kinds without numbers expect 0, which also keeps the
        // digits out of the text below.
        const int number = r->firstNumber ? code - r->first + r->firstNumber : 0;
        EXPECT_EQ(mode->number, number) << code;
        const QString name = QString::fromUtf8(r->name);
        EXPECT_EQ(model::actModeName(mode->kind), name) << code;
        EXPECT_EQ(model::actModeText(code), number ? name + QString::number(number) : name) << code;
    }
}

TEST(OperationMode, TextsOfTheNamedExamples)
{
    // 191 lies in the gap just before the range that starts at 192, so its text is empty.
    const struct {
        int code;
        const char *text;
    } cases[] = {{3, "選択転送3"}, {49, "ツリー転送2"},  {64, "無条件転送1"}, {163, "無条件転送100"},
                 {201, "応答専用10"}, {176, "お待たせ"}, {191, ""},           {255, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(model::actModeText(c.code), QString::fromUtf8(c.text)) << c.code;
}
