// A card pulled at any point of a writing operation: the operation ends with its code, and the
// card still reads, or reads as unformatted and can be formatted again. Never a crash.

#include "CardFixture.h"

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

class PulledCard : public CardTest {
protected:
    // After a pull: the card in again, it reads or is cleanly unformatted, and it can be used.
    void checkCardUsable(int kind, const std::string &where)
    {
        int32_t bytes = 0;
        ASSERT_EQ(zkaCardStatus(&bytes), ZKA_OK) << where;
        std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
        const int r = zkaReadKanri(OWNER_KANRI, buf.data(), 0, kind);
        ASSERT_TRUE(r == ZKA_OK || r == ZKA_ERR_UNFORMATTED) << where << ": " << r;
        if (kind == 'M' && r == ZKA_OK) {
            for (int ch : {1, 2}) {
                const int m = zkaReadMessage(ch, path("r.dat").c_str());
                EXPECT_TRUE(m == ZKA_OK || m == ZKA_ERR_NO_MESSAGE) << where << " ch " << ch << ": " << m;
            }
            return;
        }
        if (kind == 'S' && r == ZKA_OK) {
            const int t = zkaReadTouroku(OWNER_TOUROKU, path("r.dat").c_str());
            ASSERT_TRUE(t == ZKA_OK || t == ZKA_ERR_NO_AREA || t == ZKA_ERR_SUM) << where << ": " << t;
            if (t != ZKA_ERR_SUM)
                return;
        }
        // Unformatted, or an area map caught between erase and write: formatting mends it.
        ASSERT_EQ(zkaCardFormat(kind), ZKA_OK) << where;
        ASSERT_EQ(zkaReadKanri(OWNER_KANRI, buf.data(), 0, kind), ZKA_OK) << where;
    }

    void sweep(const PulledCase &c)
    {
        c.prepare(*this);
        const cardsim::CardImage base = *card;
        adapter.clearStats();
        ASSERT_EQ(c.operation(*this), ZKA_OK) << c.name;
        const uint64_t commands = adapter.stats().commands;
        const uint64_t writes = adapter.stats().pageWrites + adapter.stats().blockWrites;
        ASSERT_GT(commands, 5u);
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
                checkCardUsable(c.kind, where);
                if (HasFatalFailure())
                    return;
            }
        }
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
    sweep({"quick format", 'M', [](CardTest &) { ASSERT_EQ(zkaCardFormat('M'), ZKA_OK); },
           [](CardTest &) { return zkaCardFormat('M'); }, 1});
    sweep({"full format", 'S', [](CardTest &t) { t.newCard(0x73); },
           [](CardTest &) { return zkaCardFormat('S'); }, 97});
}

TEST_F(PulledCard, WhileClearingTallies)
{
    sweep({"tally clear", 'S', [](CardTest &) { ASSERT_EQ(zkaCardFormat('S'), ZKA_OK); },
           [](CardTest &) { return zkaReadSyukei(0, ""); }, 1});
}
