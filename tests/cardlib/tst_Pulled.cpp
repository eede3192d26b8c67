// A card pulled at any point of a writing operation: the operation ends with its code, and the
// card, put back in, shows each channel or area as it was before, as after, or empty, never a
// mixture read back as success; or it reads as unformatted or damaged, and a format mends it
// keeping its bad blocks.
//
// Reading as unformatted (every message lost) is allowed only where the layout leaves no choice:
// the management block has one place, block 0, so a message card pulled between the erase of
// block 0 and the one write that puts it back is blank. A data card is not even then: its map
// areas hold what its management block says.

#include "CardFixture.h"

#include <cstdio>
#include <functional>

using cardsim::Fault;

namespace {

struct PulledCase {
    const char *name;
    int kind;                          // 'M' or 'S'
    std::function<void(CardTest &)> prepare;
    std::function<int(CardTest &)> operation;
    uint32_t step;                     // test every step-th command
};

// What a reader gets from one channel or area: its result and, on success, the bytes.
struct Reading {
    int result;
    std::vector<uint8_t> bytes;
    bool operator==(const Reading &) const = default;
};

class PulledCard : public CardTest {
protected:
    void SetUp() override
    {
        CardTest::SetUp();
        // Factory-marked bad blocks among the contents or map area blocks and the data blocks.
        for (uint32_t b : {5u, 40u, 700u})
            card->setBad(b);
    }

    // The channels (M) or the registration area (S) as a reader sees them; a damaged area map
    // or an unformatted card gives no reading.
    std::vector<Reading> contents(int kind)
    {
        const std::string out = path("r.dat");
        std::vector<Reading> all;
        auto take = [&](int result) {
            all.push_back({result, result == ZKA_OK ? readFile(out) : std::vector<uint8_t>{}});
        };
        if (kind == 'M') {
            for (int ch : {1, 2})
                take(zkaReadMessage(ch, out.c_str()));
        } else {
            take(zkaReadTouroku(OWNER_TOUROKU, out.c_str()));
        }
        return all;
    }
    // Bad marks in the card's block map (M: blocks 1-1023, S: blocks 1-1005).
    unsigned badBlocks(int kind)
    {
        const auto m = kanri(kind);
        const size_t map = kind == 'M' ? 544 : 16;
        const unsigned blocks = kind == 'M' ? 1024 : 1006;
        unsigned n = 0;
        for (unsigned b = 1; b < blocks; ++b)
            n += m[map + b] == OWNER_BAD;
        return n;
    }
    bool blockZeroErased() const
    {
        for (uint32_t p = 0; p < card->pagesPerBlock(); ++p) {
            if (!card->erased(p))
                return false;
        }
        return true;
    }

    void sweep(const PulledCase &c)
    {
        c.prepare(*this);
        const cardsim::CardImage base = *card;
        const auto empty = [&] {
            std::vector<int> codes = c.kind == 'M' ? std::vector<int>{ZKA_ERR_NO_MESSAGE, ZKA_ERR_NO_MESSAGE}
                                                   : std::vector<int>{ZKA_ERR_NO_AREA};
            std::vector<Reading> r;
            for (int code : codes)
                r.push_back({code, {}});
            return r;
        }();
        std::vector<Reading> before;
        if (std::vector<uint8_t> buf(ZKA_KANRI_BUFFER); zkaReadKanri(OWNER_KANRI, buf.data(), 0, c.kind) == ZKA_OK)
            before = contents(c.kind);
        std::vector<uint8_t> start(ZKA_KANRI_BUFFER);
        const bool wasBlank = zkaReadKanri(OWNER_KANRI, start.data(), 0, c.kind) == ZKA_ERR_UNFORMATTED;
        adapter.clearStats();
        ASSERT_EQ(c.operation(*this), ZKA_OK) << c.name;
        const uint64_t commands = adapter.stats().commands;
        const uint64_t writes = adapter.stats().pageWrites + adapter.stats().blockWrites;
        ASSERT_GT(commands, 2u);
        const std::vector<cardsim::LoggedCommand> log = adapter.log();
        // Block 0 is put back by the command right after its erase, and by that one alone.
        std::vector<uint32_t> writeAt; // command index of each write
        for (uint32_t i = 0; i < log.size(); ++i) {
            if (log[i].command == 0x03)
                writeAt.push_back(i);
            if (log[i].command == 0x01 && log[i].block == 0) {
                ASSERT_LT(i + 1, log.size()) << c.name;
                EXPECT_TRUE(log[i + 1].command == 0x03 && log[i + 1].block == 0) << c.name << ": command " << i + 1;
                for (uint32_t j = i + 2; j < log.size() && !(log[j].command == 0x01 && log[j].block == 0); ++j)
                    EXPECT_FALSE(log[j].command == 0x03 && log[j].block == 0) << c.name << ": command " << j;
            }
        }
        const auto blockZeroWrite = [&](uint32_t command) {
            return command > 0 && command < log.size() && log[command].command == 0x03 && log[command].block == 0
                   && log[command - 1].command == 0x01 && log[command - 1].block == 0;
        };
        const auto after = contents(c.kind);
        const unsigned bad = badBlocks(c.kind);
        uint32_t pulls[2] = {}, blanks[2] = {};

        for (uint32_t pass = 0; pass < 2; ++pass) {
            const uint64_t count = pass == 0 ? commands : writes;
            for (uint32_t k = 0; k < count; k += (pass == 0 ? c.step : 1)) {
                card = std::make_shared<cardsim::CardImage>(base);
                adapter.insert(card);
                adapter.addFault(pass == 0 ? cardsim::FaultRule{Fault::PullCard, 0, k}
                                           : cardsim::FaultRule{Fault::PullDuringWrite, 0x03, k});
                const std::string where = std::string(c.name) + (pass == 0 ? " pulled before command " : " pulled during write ") + std::to_string(k);
                EXPECT_EQ(c.operation(*this), ZKA_ERR_NO_CARD) << where;
                ASSERT_EQ(adapter.pendingFaults(), 0u) << where;
                EXPECT_FALSE(transport.isOpen()) << where;
                adapter.insert(card);

                std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
                const int r = zkaReadKanri(OWNER_KANRI, buf.data(), 0, c.kind);
                ASSERT_TRUE(r == ZKA_OK || r == ZKA_ERR_UNFORMATTED) << where << ": " << r;
                ++pulls[pass];
                if (r == ZKA_ERR_UNFORMATTED && !wasBlank) {
                    ++blanks[pass];
                    // The command the pull stopped: the rewrite of block 0 (before it, or its data).
                    const uint32_t stopped = pass == 0 ? k : (k < writeAt.size() ? writeAt[k] : 0);
                    EXPECT_TRUE(c.kind == 'M' && blockZeroWrite(stopped)) << where << ": the card reads blank";
                }
                bool mend = r != ZKA_OK;
                if (r == ZKA_OK) {
                    const auto now = contents(c.kind);
                    for (size_t i = 0; i < now.size(); ++i) {
                        if (now[i].result == ZKA_ERR_SUM) {
                            mend = true; // an area map caught between erase and write: a clear error
                            continue;
                        }
                        const bool known = (i < before.size() && now[i] == before[i]) || now[i] == after[i]
                                           || now[i] == empty[i];
                        EXPECT_TRUE(known) << where << ": item " << i << " reads " << now[i].result
                                           << " with " << now[i].bytes.size() << " bytes of other content";
                    }
                }
                // Block 0 caught between its erase and its first page leaves nothing to tell the
                // card from a new one: a format then takes every block holding data for bad.
                const bool noTrace = blockZeroErased();
                if (mend) {
                    ASSERT_EQ(zkaCardFormat(c.kind), ZKA_OK) << where;
                    ASSERT_EQ(zkaReadKanri(OWNER_KANRI, buf.data(), 0, c.kind), ZKA_OK) << where;
                }
                if (!noTrace) {
                    EXPECT_EQ(badBlocks(c.kind), bad) << where;
                }
                if (HasFailure())
                    return;
            }
        }
        std::printf("%s: blank after %u of %u pulls before a command, %u of %u during a write\n", c.name,
                    blanks[0], pulls[0], blanks[1], pulls[1]);
    }
};

} // namespace

TEST_F(PulledCard, WhileReplacingAMessage)
{
    sweep({"message write", 'M',
           [](CardTest &t) {
               ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
               const std::string old = t.path("old.dat");
               CardTest::writeFile(old, CardTest::pattern(3 * 16384, 1));
               ASSERT_EQ(zkaWriteMessage(1, old.c_str()), ZKA_OK);
               ASSERT_EQ(zkaWriteMessage(2, old.c_str()), ZKA_OK);
               CardTest::writeFile(t.path("new.dat"), CardTest::pattern(2 * 16384 + 5, 2));
           },
           [](CardTest &t) { return zkaWriteMessage(1, t.path("new.dat").c_str()); }, 1});
}

TEST_F(PulledCard, WhileErasingAMessage)
{
    sweep({"message erase", 'M',
           [](CardTest &t) {
               ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
               const std::string old = t.path("old.dat");
               CardTest::writeFile(old, CardTest::pattern(4 * 16384, 5));
               ASSERT_EQ(zkaWriteMessage(1, old.c_str()), ZKA_OK);
           },
           [](CardTest &) { return zkaWriteMessage(1, ""); }, 1});
}

TEST_F(PulledCard, WhileExchangingMessagesOrStampingTheCard)
{
    const auto twoMessages = [](CardTest &t) {
        ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
        const std::string a = t.path("a.dat"), b = t.path("b.dat");
        CardTest::writeFile(a, CardTest::pattern(3 * 16384, 7));
        CardTest::writeFile(b, CardTest::pattern(16384 + 9, 8));
        ASSERT_EQ(zkaWriteMessage(1, a.c_str()), ZKA_OK);
        ASSERT_EQ(zkaWriteMessage(2, b.c_str()), ZKA_OK);
    };
    sweep({"message exchange", 'M', twoMessages, [](CardTest &) { return zkaMessageReplace(1, 2); }, 1});
    sweep({"update stamp", 'M',
           [&](CardTest &t) {
               twoMessages(t);
               ASSERT_EQ(zkaReadBlockData(t.path("dump.dat").c_str(), 'M'), ZKA_OK);
               std::vector<uint8_t> dump = CardTest::readFile(t.path("dump.dat"));
               dump[23] = 26;
               CardTest::writeFile(t.path("dump.dat"), dump);
           },
           [](CardTest &t) {
               const uint16_t flags[11] = {1, 1};
               return zkaWriteBlockData(t.path("dump.dat").c_str(), flags, 'M');
           },
           1});
}

TEST_F(PulledCard, WhileRewritingADataCardsManagementBlock)
{
    std::vector<uint8_t> management;
    sweep({"data card management write", 'S',
           [&](CardTest &t) {
               ASSERT_EQ(zkaCardFormat('S'), ZKA_OK);
               const std::string in = t.path("Touroku.dat");
               CardTest::writeFile(in, CardTest::pattern(65536, 3));
               ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
               management = t.kanri('S');
           },
           [&](CardTest &) {
               std::vector<uint8_t> m = management;
               return zkaWriteKanri(OWNER_KANRI, m.data(), 1024, 'S');
           },
           1});
}

TEST_F(PulledCard, WhileWritingRegistrationData)
{
    sweep({"registration write", 'S',
           [](CardTest &t) {
               ASSERT_EQ(zkaCardFormat('S'), ZKA_OK);
               const std::string in = t.path("Touroku.dat");
               CardTest::writeFile(in, CardTest::pattern(65536, 3));
               ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
               CardTest::writeFile(in, CardTest::pattern(65536, 4));
           },
           [](CardTest &t) { return zkaWriteTouroku(OWNER_TOUROKU, t.path("Touroku.dat").c_str()); }, 1});
}

TEST_F(PulledCard, WhileFormatting)
{
    sweep({"quick format", 'M',
           [](CardTest &t) {
               ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
               const std::string old = t.path("old.dat");
               CardTest::writeFile(old, CardTest::pattern(16384 + 100, 6));
               ASSERT_EQ(zkaWriteMessage(2, old.c_str()), ZKA_OK);
           },
           [](CardTest &) { return zkaCardFormat('M'); }, 1});
    sweep({"full format", 'S', [](CardTest &t) {
               t.newCard(0x73);
               for (uint32_t b : {5u, 40u, 700u})
                   t.card->setBad(b);
           },
           [](CardTest &) { return zkaCardFormat('S'); }, 97});
}

TEST_F(PulledCard, WhileClearingTallies)
{
    sweep({"tally clear", 'S', [](CardTest &) { ASSERT_EQ(zkaCardFormat('S'), ZKA_OK); },
           [](CardTest &) { return zkaReadSyukei(0, ""); }, 1});
}
