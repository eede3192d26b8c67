#pragma once

// A simulated flash card: one or two chips, pages of 512 bytes with an erased flag, bad blocks.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace cardsim {

struct Chip {
    uint32_t pagesPerBlock;
    uint32_t blocks;
};
// Blocks and pages of a chip by its device code (unknown codes: 8 pages, 128 blocks).
Chip chipFor(uint8_t deviceCode);

class CardImage {
public:
    static constexpr uint32_t PageBytes = 512;

    // deviceCode2 0xFF: one chip.
    explicit CardImage(uint8_t deviceCode1 = 0x75, uint8_t deviceCode2 = 0xFF, uint8_t idByte1 = 0xEC,
                       uint8_t idByte3 = 0xA5);

    uint8_t deviceCode1() const { return m_device1; }
    uint8_t deviceCode2() const { return m_device2; }
    uint8_t idByte1() const { return m_id1; }
    uint8_t idByte3() const { return m_id3; }
    uint32_t pagesPerBlock() const { return m_pagesPerBlock; }
    uint32_t blocks() const { return m_blocks; }
    uint32_t pages() const { return m_blocks * m_pagesPerBlock; }

    bool validPage(uint32_t page) const { return page < pages(); }
    const uint8_t *page(uint32_t page) const { return m_data.data() + size_t(page) * PageBytes; }
    bool erased(uint32_t page) const { return m_erased[page]; }
    // Programs one page; false (and the bits ANDed in, as flash does) when it was not erased.
    bool program(uint32_t page, const uint8_t *data);
    void eraseBlock(uint32_t block);

    // A bad block refuses erase and write; a factory-marked one also reads non-0xFF at page 0.
    void setBad(uint32_t block, bool factoryMarked = true);
    bool isBad(uint32_t block) const { return m_bad.count(block) != 0; }

    // Fills a block with bytes as a foreign device would have left it (programmed, not erased).
    void fillBlock(uint32_t block, uint8_t value);
    // Writes raw bytes at a byte offset as programmed data (test set-up of another device's card).
    void poke(uint64_t offset, const uint8_t *data, size_t length);

    bool save(const std::string &path) const;
    static bool load(const std::string &path, CardImage &card);

private:
    uint8_t m_device1, m_device2, m_id1, m_id3;
    uint32_t m_pagesPerBlock;
    uint32_t m_blocks;
    std::vector<uint8_t> m_data;
    std::vector<bool> m_erased;
    std::set<uint32_t> m_bad;
};

} // namespace cardsim
