/*
 * Plays the adapter's side of the command protocol in memory. hostWrite takes a command block or,
 * after an accepted write command, that write's data; the answers queue up in m_replies and
 * hostRead hands them out one per call, oldest first. A fault rule is looked up once per command
 * and can change, drop or add replies, or pull the card. For a write the fault is kept along with
 * the target pages until the data arrives.
 */
#include "AdapterSim.h"

#include <cstring>

namespace cardsim {

namespace {
constexpr uint8_t EchoErase = 0x33, EchoRead = 0x44, EchoWriteStart = 0x11, EchoWriteDone = 0xCC,
                  EchoIdentify = 0x22;
} // namespace

AdapterSim::AdapterSim() = default;

std::shared_ptr<CardImage> AdapterSim::remove()
{
    auto card = std::move(m_card);
    m_card.reset();
    return card;
}

// Card, fault rules and counts stay. Were m_awaitingData left set, the next command block would be
// swallowed as write data.
void AdapterSim::reset()
{
    m_replies.clear();
    m_awaitingData = false;
}

void AdapterSim::status(uint8_t result, uint8_t echo)
{
    std::vector<uint8_t> s(8, 0);
    s[0] = result;
    s[5] = echo;
    m_replies.push_back(std::move(s));
}

// The first rule that matches the command decides, even when it lets the command through: later
// rules are then not asked. With skip 2 and times 1 the third matching command fails and the rule
// is gone.
bool AdapterSim::takeFault(uint8_t command, Fault &fault)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->command != 0 && it->command != (command & 0x0F))
            continue;
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        fault = it->fault;
        // Erasing makes the iterator invalid, which is harmless as the loop is left right after.
        if (--it->times == 0)
            m_faults.erase(it);
        return true;
    }
    return false;
}

void AdapterSim::hostWrite(const uint8_t *data, size_t length)
{
    // Comes before the check for a command block, since write data may hold bytes of every kind.
    if (m_awaitingData) {
        writeData(data, length);
        return;
    }
    if (length == 32 && std::memcmp(data, "ZKA-100 ", 8) == 0 && std::memcmp(data + 24, " ZKA-END", 8) == 0) {
        command(data);
        return;
    }
    status(0xAA, 0); // not a command block
}

void AdapterSim::command(const uint8_t *block)
{
    ++m_stats.commands;
    const uint8_t code = block[8];
    const uint8_t kind = code & 0x0F;
    const bool whole = block[12] == 1;
    // The block number comes low byte first: 0x34, 0x12 is block 0x1234. Logged before faults and
    // checks, so refused commands show up too.
    m_log.push_back({kind, uint32_t(block[9]) | uint32_t(block[10]) << 8, whole});
    Fault fault{};
    const bool faulty = takeFault(kind, fault);
    // No return here: the command goes on without a card and ends in the 0xFF answer.
    if (faulty && fault == Fault::PullCard)
        m_card.reset();
    // A write silenced here does not reach the data phase, so data sent after it is answered with
    // 0xAA as no command block.
    if (faulty && fault == Fault::SilentStatus)
        return;

    uint8_t echo = 0;
    switch (kind) {
    case 0x01: echo = EchoErase; break;
    case 0x02: echo = EchoRead; break;
    case 0x03: echo = EchoWriteStart; break;
    case 0x04: echo = EchoIdentify; break;
    default: status(0xAA, 0); return;
    }
    // Only puts an extra status in front; the command is then carried out and queues its real
    // status behind it. The echo is chosen to differ from the command's own.
    if (faulty && fault == Fault::ForeignEcho)
        status(0x55, echo == EchoRead ? EchoErase : EchoRead);
    if (faulty && (fault == Fault::StatusAA || fault == Fault::StatusBB || fault == Fault::Resend)) {
        status(fault == Fault::StatusAA ? 0xAA : fault == Fault::StatusBB ? 0xBB : 0xEE, echo);
        return;
    }

    // Handled before the general card check because the firmware version is reported without a
    // card as well, high byte first: 0x0102 gives 1, then 2.
    if (kind == 0x04) {
        ++m_stats.identifies;
        std::vector<uint8_t> s(8, 0);
        s[0] = m_card ? 0x55 : 0xFF;
        if (m_card) {
            s[1] = m_card->idByte1();
            s[2] = m_card->deviceCode1();
            s[3] = m_card->idByte3();
            s[4] = m_card->deviceCode2();
        }
        s[5] = EchoIdentify;
        s[6] = uint8_t(m_firmVer >> 8);
        s[7] = uint8_t(m_firmVer & 0xFF);
        m_replies.push_back(std::move(s));
        return;
    }
    if (!m_card) {
        status(0xFF, echo);
        return;
    }
    const uint32_t ppb = m_card->pagesPerBlock();
    const uint32_t blockNo = uint32_t(block[9]) | uint32_t(block[10]) << 8;
    const uint32_t page = block[11];
    // The page is checked for whole-block commands too, although they do not use it otherwise.
    if (page >= ppb || blockNo >= m_card->blocks()) {
        status(0xAA, echo);
        return;
    }
    // With 32 pages per block, block 3 and page 5 give page 101; the whole block starts at page
    // 96.
    const uint32_t firstPage = blockNo * ppb + (whole ? 0 : page);
    const uint32_t pages = whole ? ppb : 1;

    switch (kind) {
    case 0x01:
        ++m_stats.erases;
        if (m_card->isBad(blockNo)) {
            status(0xBB, echo);
            return;
        }
        m_card->eraseBlock(blockNo);
        status(0x55, echo);
        return;
    case 0x02: {
        ++(whole ? m_stats.blockReads : m_stats.pageReads);
        status(0x55, echo);
        if (faulty && fault == Fault::SilentData)
            return;
        // The status just queued is repeated, so the host meets 8 bytes where it expects the data.
        if (faulty && fault == Fault::StrayStatus)
            status(0x55, echo);
        std::vector<uint8_t> data(size_t(pages) * CardImage::PageBytes);
        for (uint32_t p = 0; p < pages; ++p)
            std::memcpy(data.data() + size_t(p) * CardImage::PageBytes, m_card->page(firstPage + p),
                        CardImage::PageBytes);
        if (faulty && fault == Fault::ShortData)
            data.resize(100);
        m_replies.push_back(std::move(data));
        return;
    }
    case 0x03:
        ++(whole ? m_stats.blockWrites : m_stats.pageWrites);
        status(0x55, echo);
        // The next hostWrite is now taken as data. A bad block is not reported yet; that comes
        // with the completion.
        m_awaitingData = true;
        m_writePage = firstPage;
        m_writePages = pages;
        // Set for each accepted write, faulty or not, so that a fault of an earlier write cannot
        // act on this one.
        m_haveWriteFault = faulty;
        m_writeFault = fault;
        return;
    }
}

void AdapterSim::writeData(const uint8_t *data, size_t length)
{
    // Cleared before the early returns, so that after each outcome the next hostWrite is a command
    // again.
    m_awaitingData = false;
    if (m_haveWriteFault && m_writeFault == Fault::PullDuringWrite)
        m_card.reset();
    if (m_haveWriteFault && m_writeFault == Fault::SilentCompletion)
        return;
    // These faults answer without programming: the card keeps its old contents.
    if (m_haveWriteFault
        && (m_writeFault == Fault::CompletionAA || m_writeFault == Fault::CompletionBB
            || m_writeFault == Fault::CompletionEE)) {
        status(m_writeFault == Fault::CompletionAA ? 0xAA : m_writeFault == Fault::CompletionBB ? 0xBB : 0xEE,
               EchoWriteDone);
        return;
    }
    if (!m_card) {
        status(0xFF, EchoWriteDone);
        return;
    }
    if (length != size_t(m_writePages) * CardImage::PageBytes) {
        status(0xAA, EchoWriteDone);
        return;
    }
    // One check is enough, as the pages of a write lie within one block.
    if (m_card->isBad(m_writePage / m_card->pagesPerBlock())) {
        status(0xBB, EchoWriteDone);
        return;
    }
    bool ok = true;
    for (uint32_t p = 0; p < m_writePages; ++p) {
        // A page that was not erased still gets the data ANDed in, and the remaining pages are
        // programmed as well; the completion then carries 0xAA.
        if (!m_card->program(m_writePage + p, data + size_t(p) * CardImage::PageBytes)) {
            ++m_violations;
            ok = false;
        }
    }
    status(ok ? 0x55 : 0xAA, EchoWriteDone);
}

bool AdapterSim::hostRead(uint8_t *data, size_t room, size_t &got)
{
    got = 0;
    if (m_replies.empty())
        return true;
    // Taken off the queue before the size check, so a reply that does not fit is gone and the next
    // call gets the one after it.
    std::vector<uint8_t> reply = std::move(m_replies.front());
    m_replies.pop_front();
    if (reply.size() > room)
        return false;
    std::memcpy(data, reply.data(), reply.size());
    got = reply.size();
    return true;
}

} // namespace cardsim
