/*
 * Keeps the contents of a flash card in memory, with an erased flag per page and a set of bad
 * blocks. The device codes fix the size on construction, and the data and flags are laid out from
 * it by page number. Programming clears bits and the flag, erasing a block sets both again. Bad
 * blocks are just recorded here: program and eraseBlock do not look at them, so the caller asks
 * isBad first. save and load carry the whole state through a file.
 */
#include "CardImage.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace cardsim {

Chip chipFor(uint8_t code)
{
    switch (code) {
    case 0xA4: return {8, 128};
    case 0xEA: return {8, 512};
    case 0xE3:
    case 0xE5: return {16, 512};
    case 0xE6: return {16, 1024};
    case 0x73: return {32, 1024};
    case 0x75: return {32, 2048};
    case 0x76: return {32, 4096};
    default: return {8, 128};
    }
}

CardImage::CardImage(uint8_t deviceCode1, uint8_t deviceCode2, uint8_t idByte1, uint8_t idByte3)
    : m_device1(deviceCode1), m_device2(deviceCode2), m_id1(idByte1), m_id3(idByte3)
{
    const Chip first = chipFor(deviceCode1);
    m_pagesPerBlock = first.pagesPerBlock;
    // Two chips count as one run of blocks: twice 0x73 gives 1024 + 1024 = 2048. The pages per
    // block come from the first chip alone.
    m_blocks = first.blocks + (deviceCode2 == 0xFF ? 0 : chipFor(deviceCode2).blocks);
    m_data.assign(size_t(pages()) * PageBytes, 0xFF);
    m_erased.assign(pages(), true);
}

// Bits can go from 1 to 0 but not back: 0x3C programmed over 0xF0 leaves 0x30. The page number is
// not checked here; it must be below pages().
bool CardImage::program(uint32_t pageNo, const uint8_t *data)
{
    uint8_t *p = m_data.data() + size_t(pageNo) * PageBytes;
    const bool wasErased = m_erased[pageNo];
    for (uint32_t i = 0; i < PageBytes; ++i)
        p[i] &= data[i];
    m_erased[pageNo] = false;
    return wasErased;
}

void CardImage::eraseBlock(uint32_t block)
{
    const uint32_t first = block * m_pagesPerBlock;
    std::memset(m_data.data() + size_t(first) * PageBytes, 0xFF, size_t(m_pagesPerBlock) * PageBytes);
    for (uint32_t p = 0; p < m_pagesPerBlock; ++p)
        m_erased[first + p] = true;
}

void CardImage::setBad(uint32_t block, bool factoryMarked)
{
    m_bad.insert(block);
    // The mark is the first byte of the block's first page. That page then no longer counts as
    // erased, while the others keep their flags.
    if (factoryMarked) {
        const uint32_t first = block * m_pagesPerBlock;
        m_data[size_t(first) * PageBytes] = 0x00;
        m_erased[first] = false;
    }
}

void CardImage::fillBlock(uint32_t block, uint8_t value)
{
    const uint32_t first = block * m_pagesPerBlock;
    std::memset(m_data.data() + size_t(first) * PageBytes, value, size_t(m_pagesPerBlock) * PageBytes);
    for (uint32_t p = 0; p < m_pagesPerBlock; ++p)
        m_erased[first + p] = false;
}

void CardImage::poke(uint64_t offset, const uint8_t *data, size_t length)
{
    std::memcpy(m_data.data() + offset, data, length);
    // The last page is that of the last byte written: offset 510 with 4 bytes marks pages 0 and 1,
    // offset 0 with 512 bytes marks page 0 alone.
    for (uint64_t p = offset / PageBytes; p <= (offset + length - 1) / PageBytes; ++p)
        m_erased[p] = false;
}

namespace {
constexpr char Magic[8] = {'C', 'A', 'R', 'D', 'S', 'I', 'M', '1'};
struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
} // namespace

// Writes to a temporary file and renames it at the end, so a failed write leaves the file at path
// as it was. The numbers are stored in the machine's own byte order.
bool CardImage::save(const std::string &path) const
{
    const std::string temp = path + ".tmp";
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(temp.c_str(), "wb"));
    if (!f)
        return false;
    const uint8_t head[4] = {m_device1, m_device2, m_id1, m_id3};
    const uint32_t badCount = uint32_t(m_bad.size());
    bool ok = std::fwrite(Magic, 1, 8, f.get()) == 8 && std::fwrite(head, 1, 4, f.get()) == 4
              && std::fwrite(&badCount, 4, 1, f.get()) == 1;
    for (uint32_t b : m_bad)
        ok = ok && std::fwrite(&b, 4, 1, f.get()) == 1;
    // vector<bool> has no plain bytes to write from, so the flags are spread to one byte per page.
    std::vector<uint8_t> flags(m_erased.begin(), m_erased.end());
    ok = ok && std::fwrite(flags.data(), 1, flags.size(), f.get()) == flags.size()
         && std::fwrite(m_data.data(), 1, m_data.size(), f.get()) == m_data.size();
    // release() keeps the deleter from closing the file a second time. fclose writes out what is
    // still buffered, so its result counts, and it stands first so that it runs even after an
    // earlier failure.
    ok = std::fclose(f.release()) == 0 && ok;
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

// Reads into a separate image and moves it over at the end; on false, card is unchanged.
bool CardImage::load(const std::string &path, CardImage &card)
{
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return false;
    char magic[8];
    uint8_t head[4];
    uint32_t badCount = 0;
    if (std::fread(magic, 1, 8, f.get()) != 8 || std::memcmp(magic, Magic, 8) != 0
        || std::fread(head, 1, 4, f.get()) != 4 || std::fread(&badCount, 4, 1, f.get()) != 1)
        return false;
    // The codes from the header give the image its size, and with it the number of flags and data
    // bytes to read below.
    CardImage loaded(head[0], head[1], head[2], head[3]);
    if (badCount > loaded.m_blocks)
        return false;
    for (uint32_t i = 0; i < badCount; ++i) {
        uint32_t b = 0;
        if (std::fread(&b, 4, 1, f.get()) != 1 || b >= loaded.m_blocks)
            return false;
        loaded.m_bad.insert(b);
    }
    std::vector<uint8_t> flags(loaded.pages());
    if (std::fread(flags.data(), 1, flags.size(), f.get()) != flags.size()
        || std::fread(loaded.m_data.data(), 1, loaded.m_data.size(), f.get()) != loaded.m_data.size())
        return false;
    for (size_t i = 0; i < flags.size(); ++i)
        loaded.m_erased[i] = flags[i] != 0;
    card = std::move(loaded);
    return true;
}

} // namespace cardsim
