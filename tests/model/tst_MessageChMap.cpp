// The fixed channel of every setting.

#include "model/MessageChMap.h"

#include <gtest/gtest.h>

TEST(MessageChMap, channelsOfSettings)
{
    EXPECT_EQ(messagech::sentaku(1), 6);
    EXPECT_EQ(messagech::sentaku(20), 25);
    // Within a tree the shorter numbers come first: tree2(1, 9) is 36 and tree3(1, 1, 1) follows
    // at 37. A tree takes 1 + 9 + 81 = 91 channels, so tree 1 starts at 118 - 91 = 27.
    EXPECT_EQ(messagech::tree3(2, 9, 9), 208);
    EXPECT_EQ(messagech::tree3(1, 1, 1), 37);
    EXPECT_EQ(messagech::tree1(2), 118);
    EXPECT_EQ(messagech::tree2(2, 1), 119);
    EXPECT_EQ(messagech::tree2(1, 9), 36);
    EXPECT_EQ(messagech::callChannel(11), 225);
    EXPECT_EQ(messagech::callIndex(225), 11);
    EXPECT_EQ(messagech::arrivalChannel(1), 226);
    // Index 0 stands for no call and gives channel 0.
    EXPECT_EQ(messagech::callChannel(0), 0);
    EXPECT_EQ(messagech::channelOfOutouMode(201), 249);
    EXPECT_EQ(messagech::channelOfOutouMode(192), 240);
    EXPECT_EQ(messagech::outou(1), 240);
    EXPECT_EQ(messagech::outouMode(10), 201);
}

TEST(MessageChMap, tabs)
{
    // Mostly the two ends of a tab's range, where an off-by-one would show.
    const std::pair<int, int> cases[] = {{0, 1},  {5, 1},   {6, 2},   {25, 2},  {26, 3},  {27, 4},  {208, 4}, {209, 5},
                                         {214, 5}, {215, 6}, {250, 6}, {236, 7}, {237, 8}, {251, 8}, {249, 9}, {252, 1}};
    for (const auto &[ch, tab] : cases)
        EXPECT_EQ(messagech::tabOfChannel(ch), tab) << ch;
}
