// The simulated adapter itself: flash rules, the card image file, replies and scripted faults.

#include "AdapterSim.h"
#include "CardImage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace cardsim;

namespace {

// Builds the 32-byte command: an 8-byte head, the code at 8, the block number low byte first at 9
// and 10, the page, the whole-block flag and an 8-byte tail at 24. Block 0x0102 is stored as 02
// 01.
std::vector<uint8_t> commandBlock(uint8_t code, uint16_t block, uint8_t page, bool whole)
{
    std::vector<uint8_t> c(32, 0);
    std::memcpy(c.data(), "ZKA-100 ", 8);
    std::memcpy(c.data() + 24, " ZKA-END", 8);
    c[8] = code;
    c[9] = uint8_t(block);
    c[10] = uint8_t(block >> 8);
    c[11] = page;
    c[12] = whole ? 1 : 0;
    return c;
}

// Takes one reply and cuts the buffer to the bytes received. The default room fits a whole block
// of 32 pages of 512 bytes.
std::vector<uint8_t> next(AdapterSim &a, size_t room = 16384)
{
    std::vector<uint8_t> buf(room);
    size_t got = 0;
    EXPECT_TRUE(a.hostRead(buf.data(), room, got));
    buf.resize(got);
    return buf;
}

} // namespace

TEST(CardImage, GeometryOfOneAndTwoChips)
{
    EXPECT_EQ(CardImage(0x75).blocks(), 2048u);
    EXPECT_EQ(CardImage(0x73, 0x73).blocks(), 2048u);
    EXPECT_EQ(CardImage(0xE6).pagesPerBlock(), 16u);
    EXPECT_EQ(CardImage(0x12).pagesPerBlock(), 8u);
}

// Page 40 lies in block 1 (pages 32 to 63), so erasing that block makes it writable again. The
// second write carries the same bytes and is still refused: the page's state counts, not its
// content.
TEST(CardImage, ProgrammingAnUnerasedPageIsRefused)
{
    CardImage card(0x73);
    std::vector<uint8_t> data(512, 0x0F);
    EXPECT_TRUE(card.program(40, data.data()));
    EXPECT_FALSE(card.program(40, data.data()));
    card.eraseBlock(1);
    EXPECT_TRUE(card.erased(40));
    EXPECT_TRUE(card.program(40, data.data()));
}

TEST(CardImage, SavedFileLoadsBackWithBadBlocks)
{
    QTemporaryDir dir;
    CardImage card(0x73);
    card.setBad(7);
    const uint8_t bytes[3] = {1, 2, 3};
    // Byte address 512 * 33 is the start of page 33, which lies outside the bad block 7 (pages 224
    // to 255).
    card.poke(512 * 33, bytes, 3);
    const std::string path = dir.filePath("card.img").toStdString();
    ASSERT_TRUE(card.save(path));
    CardImage loaded;
    ASSERT_TRUE(CardImage::load(path, loaded));
    EXPECT_TRUE(loaded.isBad(7));
    EXPECT_FALSE(loaded.erased(33));
    EXPECT_EQ(loaded.page(33)[2], 3);
    EXPECT_EQ(loaded.page(7 * 32)[0], 0x00); // factory mark
    EXPECT_FALSE(CardImage::load(dir.filePath("missing").toStdString(), loaded));
}

TEST(AdapterSim, WriteReadEraseAndIdentify)
{
    AdapterSim a;
    a.setFirmwareVersion(0x0304);
    auto c = commandBlock(0x04, 0, 0, false);
    a.hostWrite(c.data(), 32);
    auto s = next(a);
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0], 0xFF); // no card, version all the same
    EXPECT_EQ(s[6], 0x03);
    EXPECT_EQ(s[7], 0x04);

    a.insert(std::make_shared<CardImage>(0x73));
    c = commandBlock(0x03, 2, 5, false);
    a.hostWrite(c.data(), 32);
    // A write takes two steps: this reply to the command comes first, then the page data goes out
    // and gets a reply of its own.
    EXPECT_EQ(next(a)[5], 0x11);
    std::vector<uint8_t> page(512, 0x5A);
    a.hostWrite(page.data(), page.size());
    s = next(a);
    EXPECT_EQ(s[0], 0x55);
    EXPECT_EQ(s[5], 0xCC);

    // With the whole flag set the data starts at page 0 although page 31 is named, so page 5 is
    // found at 5 * 512.
    c = commandBlock(0x02, 2, 31, true);
    a.hostWrite(c.data(), 32);
    EXPECT_EQ(next(a)[5], 0x44);
    const auto block = next(a);
    ASSERT_EQ(block.size(), 16384u);
    EXPECT_EQ(block[5 * 512], 0x5A);
    EXPECT_EQ(block[4 * 512], 0xFF);

    // Writing the same page again without an erase is a violation.
    c = commandBlock(0x03, 2, 5, false);
    a.hostWrite(c.data(), 32);
    // The reply to the command has to be taken before the data is sent, or the next read would
    // return it instead of the result.
    next(a);
    a.hostWrite(page.data(), page.size());
    EXPECT_EQ(next(a)[0], 0xAA);
    EXPECT_EQ(a.violations(), 1u);
}

TEST(AdapterSim, FaultsApplyToTheMatchingCommandAfterSkips)
{
    AdapterSim a;
    a.insert(std::make_shared<CardImage>(0x73));
    // One matching command passes, then two are hit, so four erases answer 0x55, 0xEE, 0xEE, 0x55.
    a.addFault({Fault::Resend, 0x01, 1, 2});
    auto erase = commandBlock(0x01, 3, 0, false);
    a.hostWrite(erase.data(), 32);
    EXPECT_EQ(next(a)[0], 0x55); // skipped once
    for (int i = 0; i < 2; ++i) {
        a.hostWrite(erase.data(), 32);
        EXPECT_EQ(next(a)[0], 0xEE);
    }
    a.hostWrite(erase.data(), 32);
    EXPECT_EQ(next(a)[0], 0x55);
    EXPECT_EQ(a.pendingFaults(), 0u);
}
