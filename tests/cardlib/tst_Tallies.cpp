// Tallies on the data card: the index copy choice, the ring walk, cancel and clear.

#include "CardFixture.h"

#include <cstring>
#include <map>

using cardsim::Fault;

namespace {

constexpr uint32_t Block = 16384;

class Tallies : public FormattedCardTest<'S'> {
protected:
    // Sets one index copy: generation, first stamp byte, ring pointers and ring entries.
    void setIndex(int owner, uint8_t generation, uint8_t stamp, uint16_t start, uint16_t end,
                  const std::map<int, uint8_t> &entries)
    {
        std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
        ASSERT_EQ(zkaReadKanri(owner, buf.data(), 1024, 'S'), ZKA_OK);
        buf[0] = generation;
        buf[4] = stamp;
        buf[48] = uint8_t(start);
        buf[49] = uint8_t(start >> 8);
        buf[50] = uint8_t(end);
        buf[51] = uint8_t(end >> 8);
        buf[54] = 7; // a record count the device keeps
        for (const auto &[p, o] : entries)
            buf[64 + p] = o;
        ASSERT_EQ(zkaWriteKanri(owner, buf.data(), 1024, 'S'), ZKA_OK);
    }
    // A ring block as the device leaves it: its position in the first two bytes.
    void ringBlock(int p)
    {
        std::vector<uint8_t> data(Block, uint8_t(p * 7));
        data[0] = uint8_t(p);
        data[1] = uint8_t(p >> 8);
        card->poke(uint64_t(128 + p) * Block, data.data(), data.size());
    }
    // Positions of the blocks in a tally file after its header block.
    static std::vector<int> positions(const std::vector<uint8_t> &file)
    {
        std::vector<int> out;
        for (size_t at = Block; at + Block <= file.size(); at += Block)
            out.push_back(file[at] | file[at + 1] << 8);
        return out;
    }
    std::vector<uint8_t> index(int owner)
    {
        std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
        EXPECT_EQ(zkaReadKanri(owner, buf.data(), 1024, 'S'), ZKA_OK);
        buf.resize(1024);
        return buf;
    }
};

} // namespace

TEST_F(Tallies, FreshCardGivesOneErasedHeaderBlock)
{
    for (int kind : {OWNER_SHEADER, OWNER_SHOUR, OWNER_SEXTRA}) {
        const std::string out = path("t.ith");
        ASSERT_EQ(zkaReadSyukei(kind, out.c_str()), ZKA_OK) << kind;
        EXPECT_EQ(readFile(out), std::vector<uint8_t>(Block, 0xFF)) << kind;
    }
    EXPECT_EQ(zkaReadSyukei(0x42, path("x").c_str()), ZKA_ERR_NO_AREA);
    EXPECT_EQ(zkaReadSyukei(OWNER_SDAY, ""), ZKA_ERR_NO_FILENAME);
}

TEST_F(Tallies, RingWrapsFromTheOldestBlockToTheHeader)
{
    const std::map<int, uint8_t> ring = {{870, OWNER_SHOUR}, {872, OWNER_SDAY}, {875, OWNER_SHOUR},
                                         {877, OWNER_SHOUR}, {0, OWNER_BAD},    {2, OWNER_SHOUR},
                                         {3, OWNER_SDAY},    {5, OWNER_SHEADER}, {6, OWNER_SHOUR}};
    for (const auto &[p, o] : ring)
        if (o != OWNER_BAD)
            ringBlock(p);
    setIndex(OWNER_SINDEX1, 0, 0x18, 870, 5, ring);
    std::vector<std::pair<int32_t, int32_t>> progress;
    transport.onPump = [&] {
        int32_t t = 0, d = 0;
        zkaGetStatus(&t, &d);
        progress.emplace_back(t, d);
    };
    const std::string out = path("t.ith");
    ASSERT_EQ(zkaReadSyukei(OWNER_SHOUR, out.c_str()), ZKA_OK);
    const auto file = readFile(out);
    ASSERT_EQ(file.size(), 5u * Block);
    EXPECT_EQ(file[0] | file[1] << 8, 5); // the header block
    EXPECT_EQ(positions(file), (std::vector<int>{870, 875, 877, 2}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, 6); // five hour records in the index + 1

    ASSERT_EQ(zkaReadSyukei(OWNER_SHEADER, out.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(out).size(), size_t(Block));

    // Start right after the end: nothing but the header.
    setIndex(OWNER_SINDEX1, 0, 0x18, 6, 5, ring);
    ASSERT_EQ(zkaReadSyukei(OWNER_SDAY, out.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(out).size(), size_t(Block));

    // Pointers beyond the ring: no file.
    setIndex(OWNER_SINDEX1, 0, 0x18, 878, 5, ring);
    const std::string broken = path("broken.ith");
    EXPECT_EQ(zkaReadSyukei(OWNER_SHOUR, broken.c_str()), ZKA_ERR_BROKEN);
    EXPECT_FALSE(exists(broken));
}

TEST_F(Tallies, IndexCopyIsChosenByGenerationAndStamp)
{
    ringBlock(10);
    ringBlock(11);
    ringBlock(20);
    ringBlock(21);
    // First copy: hour record at 10, header 11. Second copy: hour record at 20, header 21.
    const auto first = std::map<int, uint8_t>{{10, OWNER_SHOUR}, {11, OWNER_SHEADER}};
    const auto second = std::map<int, uint8_t>{{20, OWNER_SHOUR}, {21, OWNER_SHEADER}};
    const struct {
        uint8_t gen1, stamp1, gen2, stamp2;
        int expected; // ring position read, or -1 for none
    } cases[] = {
        {0, 0x18, 2, 0x18, 10},   // 2 + 1 = 0: the first copy is newer
        {1, 0x18, 2, 0x18, 20},   // 1 + 1 = 2: the second
        {1, 0x18, 1, 0x18, 10},   // equal generations: the first
        {0, 0x18, 1, 0xFF, 10},   // newer second copy is not valid
        {0, 0xFF, 1, 0xFF, -1},   // none valid
    };
    for (const auto &c : cases) {
        setIndex(OWNER_SINDEX1, c.gen1, c.stamp1, 10, 11, first);
        setIndex(OWNER_SINDEX2, c.gen2, c.stamp2, 20, 21, second);
        const std::string out = path("c.ith");
        std::remove(out.c_str());
        const int r = zkaReadSyukei(OWNER_SHOUR, out.c_str());
        if (c.expected < 0) {
            EXPECT_EQ(r, ZKA_ERR_NOT_FOUND);
            EXPECT_FALSE(exists(out));
            continue;
        }
        ASSERT_EQ(r, ZKA_OK);
        EXPECT_EQ(positions(readFile(out)), std::vector<int>{c.expected}) << int(c.gen1) << "/" << int(c.gen2);
    }
}

TEST_F(Tallies, CancelStopsAtTheChosenPosition)
{
    std::map<int, uint8_t> ring;
    for (int p = 0; p < 10; ++p) {
        ring[p] = OWNER_SDAY;
        ringBlock(p);
    }
    ring[10] = OWNER_SHEADER;
    ringBlock(10);
    setIndex(OWNER_SINDEX1, 0, 0x18, 0, 10, ring);
    // The progress window cancels once three records have been read; the pump runs before the
    // fourth is fetched, and the request is seen at the position after it.
    transport.onPump = [&] {
        int32_t t = 0, d = 0;
        zkaGetStatus(&t, &d);
        if (d == 1 + 3)
            zkaCancel();
    };
    const std::string out = path("d.itd");
    EXPECT_EQ(zkaReadSyukei(OWNER_SDAY, out.c_str()), ZKA_CANCELLED);
    EXPECT_EQ(positions(readFile(out)), (std::vector<int>{0, 1, 2, 3}));
    // The next read starts afresh.
    transport.onPump = nullptr;
    ASSERT_EQ(zkaReadSyukei(OWNER_SDAY, out.c_str()), ZKA_OK);
    EXPECT_EQ(positions(readFile(out)).size(), 10u);
}

TEST_F(Tallies, ClearFreesTheRingAndKeepsBadEntries)
{
    const std::map<int, uint8_t> ring = {{3, OWNER_SHOUR}, {4, OWNER_BAD}, {5, OWNER_SHEADER}};
    setIndex(OWNER_SINDEX1, 1, 0x18, 3, 5, ring);
    setIndex(OWNER_SINDEX2, 2, 0x18, 3, 5, ring);
    const uint64_t erasesBefore = adapter.stats().erases;
    ASSERT_EQ(zkaReadSyukei(0, ""), ZKA_OK);
    EXPECT_EQ(adapter.stats().erases - erasesBefore, 2u); // the two index blocks, no ring block
    for (int owner : {OWNER_SINDEX1, OWNER_SINDEX2}) {
        const auto idx = index(owner);
        EXPECT_EQ(idx[64 + 3], OWNER_FREE);
        EXPECT_EQ(idx[64 + 4], OWNER_BAD);
        EXPECT_EQ(idx[64 + 5], OWNER_FREE);
        for (int i = 48; i < 64; ++i)
            EXPECT_EQ(idx[i], 0) << i;
        EXPECT_EQ(idx[4], 0x18);
    }
    EXPECT_EQ(index(OWNER_SINDEX1)[0], 1);
    EXPECT_EQ(index(OWNER_SINDEX2)[0], 2);
}

TEST_F(Tallies, FailedClearOfTheSecondCopyIsReported)
{
    setIndex(OWNER_SINDEX1, 0, 0x18, 3, 5, {{3, OWNER_SHOUR}, {5, OWNER_SHEADER}});
    // The second copy's block is erased by the second erase of the clear.
    adapter.addFault({Fault::StatusAA, 0x01, 1});
    EXPECT_EQ(zkaReadSyukei(0, ""), ZKA_ERR_ADAPTER);
    EXPECT_EQ(index(OWNER_SINDEX1)[64 + 3], OWNER_FREE);
}
