// The adapter exchange on a virtual clock: faults of the adapter, timeouts, card status and version.

#include "CardFixture.h"

using cardsim::Fault;
using cardsim::FaultRule;

namespace {

// Selects the transaction that runOp drives, so a fault rule can be aimed at an identify, a read
// or a write.
enum class Op { Identify, PageRead, PageWrite };

// One row of the fault table: the fault to plant, the operation that should meet it, the result
// code the export must give, and whether the wait has to run out on the virtual clock.
struct TransportCase {
    const char *name;
    FaultRule rule;
    Op op;
    int expected;
    bool timesOut;
};

// Runs one transaction kind through an export: an identify, the first page read of a blank
// card's management block, or the first write of formatting a blank card (its management block).
int runOp(Op op)
{
    switch (op) {
    case Op::Identify: {
        int32_t version = 0;
        // The version itself is dropped, because the table compares result codes alone.
        return zkaFirmVerGet(&version);
    }
    case Op::PageRead: {
        std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
        const int r = zkaReadKanri(OWNER_KANRI, buf.data(), 0, 'M');
        // A blank card ends a faultless read as unformatted, so that code is mapped to ZKA_OK.
        // Other codes pass unchanged, which keeps an adapter fault visible to the caller.
        return r == ZKA_ERR_UNFORMATTED ? ZKA_OK : r; // all reads went through
    }
    // Formatting erases before it writes, so this one operation serves both the rule on command
    // 0x01 and the rules on command 0x03.
    case Op::PageWrite:
        return zkaCardFormat('M');
    }
    return -1;
}

class TransportFaults : public CardTest, public ::testing::WithParamInterface<TransportCase> {};

} // namespace

TEST_P(TransportFaults, GiveTheirResultCodes)
{
    const TransportCase &c = GetParam();
    // The rule has to be in place before runOp, since the whole exchange happens inside that call.
    adapter.addFault(c.rule);
    const uint32_t before = transport.now();
    EXPECT_EQ(runOp(c.op), c.expected) << c.name;
    // Without this check, a row expecting ZKA_OK would also pass if its fault never occurred. It
    // also shows that a repeated fault, such as the three resend requests, was used up completely.
    EXPECT_EQ(adapter.pendingFaults(), 0u) << c.name << ": the fault was not met";
    const uint32_t waited = transport.now() - before;
    // Both directions are checked: a silent adapter must use up at least 4000 ticks of the virtual
    // clock, and any other fault must be reported sooner, not by way of a timeout.
    if (c.timesOut)
        EXPECT_GE(waited, 4000u) << c.name;
    else
        EXPECT_LT(waited, 4000u) << c.name;
}

// The same status byte gives different codes by phase: 0xAA is ZKA_ERR_ADAPTER on a read but
// ZKA_ERR_WRITE as a write completion. Two resend requests are tolerated, and the third ends the
// exchange with ZKA_ERR_PIPE_READ.
INSTANTIATE_TEST_SUITE_P(
    Table, TransportFaults,
    ::testing::Values(
        TransportCase{"foreign echo dropped", {Fault::ForeignEcho, 0x04}, Op::Identify, ZKA_OK, false},
        TransportCase{"foreign echo before read status", {Fault::ForeignEcho, 0x02}, Op::PageRead, ZKA_OK, false},
        TransportCase{"two resend requests", {Fault::Resend, 0x04, 0, 2}, Op::Identify, ZKA_OK, false},
        TransportCase{"third resend request", {Fault::Resend, 0x04, 0, 3}, Op::Identify, ZKA_ERR_PIPE_READ, false},
        TransportCase{"adapter error", {Fault::StatusAA, 0x02}, Op::PageRead, ZKA_ERR_ADAPTER, false},
        TransportCase{"bad block status", {Fault::StatusBB, 0x02}, Op::PageRead, ZKA_ERR_BAD_BLOCK, false},
        TransportCase{"bad block on erase", {Fault::StatusBB, 0x01}, Op::PageWrite, ZKA_ERR_BAD_BLOCK, false},
        TransportCase{"stray status before data", {Fault::StrayStatus, 0x02}, Op::PageRead, ZKA_OK, false},
        TransportCase{"short data", {Fault::ShortData, 0x02}, Op::PageRead, ZKA_ERR_PIPE_READ, false},
        TransportCase{"silence after command", {Fault::SilentStatus, 0x04}, Op::Identify, ZKA_ERR_TIMEOUT_STATUS,
                      true},
        TransportCase{"silence instead of data", {Fault::SilentData, 0x02}, Op::PageRead, ZKA_ERR_TIMEOUT_DATA, true},
        TransportCase{"silence after write data", {Fault::SilentCompletion, 0x03}, Op::PageWrite,
                      ZKA_ERR_TIMEOUT_WRITE, true},
        TransportCase{"write completion 0xAA", {Fault::CompletionAA, 0x03}, Op::PageWrite, ZKA_ERR_WRITE, false},
        TransportCase{"write completion 0xBB", {Fault::CompletionBB, 0x03}, Op::PageWrite, ZKA_ERR_WRITE, false},
        TransportCase{"write completion 0xEE", {Fault::CompletionEE, 0x03}, Op::PageWrite, ZKA_ERR_PIPE_READ, false},
        TransportCase{"card pulled before a read", {Fault::PullCard, 0x02, 3}, Op::PageRead, ZKA_ERR_NO_CARD, false},
        TransportCase{"card pulled during write data", {Fault::PullDuringWrite, 0x03}, Op::PageWrite,
                      ZKA_ERR_NO_CARD, false}),
    [](const ::testing::TestParamInfo<TransportCase> &info) {
        // GoogleTest wants parameter names of letters, digits and underscores, unique within the
        // suite. "write completion 0xAA" becomes "write_completion_0xAA", so two rows must not
        // differ in punctuation alone.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(CardTest, AdapterMissingUnopenableOrUnwritable)
{
    // Starts at -1 so that the zero expected below proves the failing call wrote the output.
    int32_t bytes = -1;
    transport.setAttached(false);
    EXPECT_EQ(zkaCardStatus(&bytes), ZKA_ERR_NO_ADAPTER);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(zkaCardFormat('S'), ZKA_ERR_NO_ADAPTER);
    // Each failure is switched off before the next is switched on, so every result code has a
    // single cause.
    transport.setAttached(true);
    transport.setOpenFails(true);
    EXPECT_EQ(zkaCardStatus(&bytes), ZKA_ERR_NO_RESPONSE);
    transport.setOpenFails(false);
    transport.setWriteFails(true);
    EXPECT_EQ(zkaCardStatus(&bytes), ZKA_ERR_PIPE_WRITE);
    transport.setWriteFails(false);
    // Success here shows that the three failures left nothing behind that blocks a later call.
    EXPECT_EQ(zkaCardStatus(&bytes), ZKA_OK);
}

TEST_F(CardTest, CardStatusByDeviceCode)
{
    const struct {
        uint8_t code1, code2;
        int expected;
        int32_t bytes;
    } cases[] = {
        {0xA4, 0xFF, ZKA_OK, 4096},  {0xEA, 0xFF, ZKA_OK, 4096},  {0xE3, 0xFF, ZKA_OK, 8192},
        {0xE5, 0xFF, ZKA_OK, 8192},  {0xE6, 0xFF, ZKA_OK, 8192},  {0x73, 0xFF, ZKA_OK, 16384},
        {0x75, 0xFF, ZKA_OK, 16384}, {0x76, 0xFF, ZKA_OK, 16384}, {0x73, 0x75, ZKA_OK, 16384},
        {0x12, 0xFF, ZKA_ERR_UNKNOWN_CARD, 0},
    };
    for (const auto &c : cases) {
        newCard(c.code1, c.code2);
        int32_t bytes = -1;
        EXPECT_EQ(zkaCardStatus(&bytes), c.expected) << std::hex << int(c.code1);
        EXPECT_EQ(bytes, c.bytes) << std::hex << int(c.code1);
        // Outside a running operation the status call closes the adapter again, also when the card
        // is unknown.
        EXPECT_FALSE(transport.isOpen());
    }
    // The loop leaves the card with the unknown code 0x12 inserted, so ZKA_ERR_NO_CARD below shows
    // that absence is reported instead of the unknown type.
    adapter.remove();
    int32_t bytes = -1;
    EXPECT_EQ(zkaCardStatus(&bytes), ZKA_ERR_NO_CARD);
    EXPECT_EQ(bytes, 0);
}

TEST_F(CardTest, FirmwareVersionComesEvenWithoutCard)
{
    adapter.setFirmwareVersion(0x0217);
    adapter.remove();
    int32_t version = 0;
    // The version is delivered although the result is an error, so a caller may use the output
    // with ZKA_ERR_NO_CARD.
    EXPECT_EQ(zkaFirmVerGet(&version), ZKA_ERR_NO_CARD);
    EXPECT_EQ(version, 0x0217);
    adapter.insert(card);
    version = 0;
    EXPECT_EQ(zkaFirmVerGet(&version), ZKA_OK);
    EXPECT_EQ(version, 0x0217);
    // Silence: no identify reply, no version.
    adapter.addFault({Fault::SilentStatus, 0x04});
    EXPECT_EQ(zkaFirmVerGet(&version), ZKA_ERR_TIMEOUT_STATUS);
    // The variable still held 0x0217 from the call before, so zero means the failed call cleared
    // it.
    EXPECT_EQ(version, 0);
}

TEST_F(CardTest, StatusAndCardWatchWhileAnOperationPumps)
{
    // The card control's watch runs from the pump: it sees the progress and its card status
    // check uses the open adapter and leaves it open.
    std::vector<std::pair<int32_t, int32_t>> seen;
    int busyAnswers = 0, statusAnswers = 0;
    // The callback captures locals by reference, so it must be detached before they go out of
    // scope.
    transport.onPump = [&] {
        int32_t total = 0, done = 0;
        if (zkaGetStatus(&total, &done) == ZKA_BUSY)
            ++busyAnswers;
        seen.emplace_back(total, done);
        int32_t bytes = 0;
        if (zkaCardStatus(&bytes) == ZKA_OK && bytes == 16384)
            ++statusAnswers;
        EXPECT_TRUE(transport.isOpen());
    };
    EXPECT_EQ(zkaCardFormat('S'), ZKA_OK);
    // Fatal on failure, because seen.back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    // Equal counts mean that every pump found the library busy and, in the next check, got a good
    // card status.
    EXPECT_EQ(busyAnswers, int(seen.size()));
    EXPECT_EQ(statusAnswers, int(seen.size()));
    EXPECT_EQ(seen.back().first, 1005); // blank card: the new map's blocks 1-1005 are tested
    // Progress may stand still between two pumps but must not go backwards.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].second, seen[i - 1].second);
    transport.onPump = nullptr;
    int32_t total = -1, done = -1;
    EXPECT_EQ(zkaGetStatus(&total, &done), ZKA_OK);
    EXPECT_EQ(total, 0);
    // Cancel outside a tally read has no lasting effect.
    EXPECT_EQ(zkaCancel(), ZKA_OK);
}

TEST_F(CardTest, CallerPumpRunsBetweenBlocks)
{
    int calls = 0;
    // The lambda captures nothing, so it converts to a plain function pointer, and the counter
    // travels through the context argument.
    zkaSetMessagePump([](void *ctx) { ++*static_cast<int *>(ctx); }, &calls);
    EXPECT_EQ(zkaCardFormat('M'), ZKA_OK);
    EXPECT_GT(calls, 1000);
    // Each pump of the transport must reach the caller's function exactly once. The totals match
    // only if nothing pumped before the function was registered.
    EXPECT_EQ(uint64_t(calls), transport.pumps());
}
