#pragma once

// The simulated card adapter: the 32-byte command block, 8-byte status replies and data phases
// in front of a CardImage, with card insert and remove and scripted faults.

#include "CardImage.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace cardsim {

enum class Fault {
    StatusAA,         // the command's status carries 0xAA
    StatusBB,         // ... 0xBB
    Resend,           // the command's status asks for a resend (0xEE), `times` commands in a row
    ForeignEcho,      // a status of another command comes first, then the real one
    StrayStatus,      // read: a late 8-byte status comes before the data
    ShortData,        // read: the data comes short (100 bytes)
    SilentStatus,     // no status at all
    SilentData,       // read: status but no data
    SilentCompletion, // write: data taken, no completion
    CompletionAA,     // write completion 0xAA
    CompletionBB,     // write completion 0xBB
    CompletionEE,     // write completion 0xEE (a resend request where none is allowed)
    PullCard,         // the card is pulled before the command is handled
    PullDuringWrite,  // write: the card is pulled while the data is on its way (completion 0xFF)
};

struct FaultRule {
    Fault fault;
    uint8_t command = 0; // low four bits of the command to match; 0 matches any
    uint32_t skip = 0;   // matching commands to let through first
    uint32_t times = 1;  // commands it applies to
};

// One command as the adapter received it.
struct LoggedCommand {
    uint8_t command = 0; // low four bits
    uint32_t block = 0;
    bool whole = false;
};

struct AdapterStats {
    uint64_t commands = 0;
    uint64_t erases = 0;
    uint64_t pageReads = 0;
    uint64_t blockReads = 0;
    uint64_t pageWrites = 0;
    uint64_t blockWrites = 0;
    uint64_t identifies = 0;
};

class AdapterSim {
public:
    AdapterSim();

    void insert(std::shared_ptr<CardImage> card) { m_card = std::move(card); }
    std::shared_ptr<CardImage> remove();
    const std::shared_ptr<CardImage> &card() const { return m_card; }

    void setFirmwareVersion(uint16_t v) { m_firmVer = v; }
    void addFault(const FaultRule &rule) { m_faults.push_back(rule); }
    void clearFaults() { m_faults.clear(); }
    size_t pendingFaults() const { return m_faults.size(); }

    // Bulk OUT: a command block or the data of a write.
    void hostWrite(const uint8_t *data, size_t length);
    // Bulk IN: the next reply. False when it does not fit; got 0 when nothing is waiting.
    bool hostRead(uint8_t *data, size_t room, size_t &got);
    // Forgets replies and half-done writes (the pipes were closed).
    void reset();

    // Writes into pages that were not erased: a simulated card never allows them.
    uint64_t violations() const { return m_violations; }
    const AdapterStats &stats() const { return m_stats; }
    // Clears the counts and the command log.
    void clearStats()
    {
        m_stats = {};
        m_log.clear();
    }
    // Every command since the last clearStats, in order.
    const std::vector<LoggedCommand> &log() const { return m_log; }

private:
    void command(const uint8_t *block);
    void writeData(const uint8_t *data, size_t length);
    void status(uint8_t result, uint8_t echo);
    bool takeFault(uint8_t command, Fault &fault);

    std::shared_ptr<CardImage> m_card;
    uint16_t m_firmVer = 0x0102;
    std::deque<std::vector<uint8_t>> m_replies;
    std::vector<FaultRule> m_faults;
    AdapterStats m_stats;
    std::vector<LoggedCommand> m_log;
    uint64_t m_violations = 0;

    bool m_awaitingData = false;
    uint32_t m_writePage = 0;
    uint32_t m_writePages = 0;
    bool m_haveWriteFault = false;
    Fault m_writeFault = Fault::StatusAA;
};

} // namespace cardsim
