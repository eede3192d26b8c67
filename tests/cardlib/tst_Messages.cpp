// The message card: WAV and .DAT messages, capacity, bad blocks, playback pieces, exchange and
// the contents pages.

#include "CardFixture.h"

#include <cstring>
#include <filesystem>

using cardsim::Fault;

namespace {

// Appends the value least significant byte first, as RIFF numbers are stored, whatever the byte
// order of the host.
void put32(std::vector<uint8_t> &v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
// Takes a 32-bit value but keeps just its low 16 bits, again low byte first.
void put16(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

// The header fields that wave() writes. The defaults describe a file the library accepts: tag 7
// (mu-law), one channel, 8000 Hz, 8 bits. RefusedFilesAndArguments fills this struct by position,
// so a new or moved member shifts the meaning of its table.
struct WaveShape {
    const char *riff = "RIFF";
    uint16_t tag = 7;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 8;
    bool listChunk = false;  // an odd-sized chunk before "data", with its pad byte
    // Added to the size stated in the "data" chunk while the bytes stay as they are: with 1000
    // samples and a delta of 1 the header claims 1001.
    int64_t dataSizeDelta = 0;
};

// Builds a WAV file in memory, chunk by chunk. Without the LIST chunk the samples start at byte
// 46: 12 for RIFF/WAVE, 8 + 18 for "fmt " and 8 for the "data" header.
std::vector<uint8_t> wave(const std::vector<uint8_t> &samples, const WaveShape &shape = {})
{
    std::vector<uint8_t> v(shape.riff, shape.riff + 4);
    put32(v, 0); // filled below
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The 18 bytes are the seven fields that follow, 2 + 2 + 4 + 4 + 2 + 2 + 2, the last being an
    // extension size of 0. Adding a field means changing this number too.
    put32(v, 18);
    put16(v, shape.tag);
    put16(v, shape.channels);
    put32(v, shape.rate);
    // Bytes per second from rate and bits, 8000 * 8 / 8 = 8000. Neither this nor the block size of
    // 1 below takes in the channel count, so the stereo case differs from a good header in that
    // one field.
    put32(v, shape.rate * shape.bits / 8);
    put16(v, 1);
    put16(v, shape.bits);
    put16(v, 0);
    if (shape.listChunk) {
        v.insert(v.end(), {'L', 'I', 'S', 'T'});
        // The pad byte is not counted: 5 is stated, 6 bytes follow. A reader that steps by the
        // stated size alone would look for "data" one byte too early.
        put32(v, 5);
        v.insert(v.end(), {'I', 'N', 'F', 'O', 'x', 0 /* pad */});
    }
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    put32(v, uint32_t(int64_t(samples.size()) + shape.dataSizeDelta));
    v.insert(v.end(), samples.begin(), samples.end());
    // The RIFF size leaves out the first 8 bytes, the id and the size itself, so it can be set
    // only once everything is appended. The memcpy writes it in host order, which agrees with
    // put32 on a little-endian machine.
    const uint32_t riffSize = uint32_t(v.size() - 8);
    std::memcpy(v.data() + 4, &riffSize, 4);
    return v;
}

// Tests on a card formatted as 'M'. They read its management data by offset: 12 total blocks, 16
// free blocks, 18 bad blocks from block 16 up, 31 bad contents blocks, 32 + 2 * channel the pages
// of a channel, 544 + block the owner of a block. A page is 512 bytes and a block 32 pages, 16384
// bytes.
class MessageCard : public FormattedCardTest<'M'> {
protected:
    unsigned freeBlocks() { return le16(kanri('M'), 16); }
    // Counts pages, not bytes or blocks: a 10-byte message gives 1 and a full block 32.
    unsigned pagesOf(int ch) { return le16(kanri('M'), 32 + 2 * ch); }
    // A message of n blocks (whole blocks of data) in a channel.
    void store(int ch, uint32_t bytes, uint32_t seed)
    {
        std::string name = "m"; // appended, not "m" + ...: GCC 12 at -O3 reports a false -Wrestrict there
        name.append(std::to_string(ch)).append(".dat");
        const std::string p = path(name);
        // The same size and seed give the same bytes again, so a test can rebuild the expected
        // data with pattern() instead of keeping it.
        writeFile(p, pattern(bytes, seed));
        // A failed ASSERT leaves only this helper. The calling test runs on, so tests that depend
        // on the fill check freeBlocks() afterwards.
        ASSERT_EQ(zkaWriteMessage(ch, p.c_str()), ZKA_OK);
    }
};

} // namespace

TEST_F(MessageCard, FormattedBlankCard)
{
    const auto m = kanri('M');
    EXPECT_EQ(std::memcmp(m.data(), "ZEZ9286M", 8), 0);
    // Blocks 0-15 are kept out of the message space, which leaves 1008 blocks for messages.
    EXPECT_EQ(le16(m, 16), 1024u - 16u);
    // Contents group g starts out on block g, so blocks 1-9 are taken and 10-15 are spares for
    // groups whose block goes bad.
    for (int g = 1; g <= 9; ++g)
        EXPECT_EQ(m[544 + g], g);
    EXPECT_EQ(m[544 + 10], OWNER_FREE);
    EXPECT_EQ(m[20], 0xFF);
    const std::string dump = path("k.tmp");
    ASSERT_EQ(zkaReadBlockData(dump.c_str(), 'M'), ZKA_OK);
    EXPECT_EQ(readFile(dump).size(), 3072u);
}

TEST_F(MessageCard, WaveRoundTripWithHeaderFactChunkAndPages)
{
    // 20000 / 512 is a little over 39, hence 40 pages; at 32 pages a block they need 2 blocks.
    const auto samples = pattern(20000, 11); // 40 pages, 2 blocks
    WaveShape shape;
    shape.listChunk = true;
    const std::string in = path("in.wav"), out = path("out.WAV");
    writeFile(in, wave(samples, shape));
    ASSERT_EQ(zkaWriteMessage(7, in.c_str()), ZKA_OK);
    EXPECT_EQ(pagesOf(7), 40u);
    EXPECT_EQ(freeBlocks(), 1008u - 2u);

    ASSERT_EQ(zkaReadMessage(7, out.c_str()), ZKA_OK);
    const auto back = readFile(out);
    // The header written is 58 bytes: 12 for RIFF/WAVE, 26 for "fmt ", 12 for "fact" and 8 for
    // "data". The LIST chunk of the input is not carried over.
    ASSERT_EQ(back.size(), 58u + 40u * 512u);
    std::vector<uint8_t> expectedData = samples;
    // The card holds whole pages and the length of 20000 does not come back: the message reads as
    // 40 * 512 = 20480 bytes, the tail filled with 0xFF.
    expectedData.resize(40 * 512, 0xFF);
    std::vector<uint8_t> header(58);
    std::memcpy(header.data(), back.data(), 58);
    EXPECT_EQ(std::memcmp(back.data(), "RIFF", 4), 0);
    // The file size less 8: 58 + 20480 - 8 = 50 + 20480. The two halves are joined because the
    // field has 32 bits.
    EXPECT_EQ(le16(header, 4) | le16(header, 6) << 16, 50u + 20480u);
    EXPECT_EQ(std::memcmp(back.data() + 12, "fmt ", 4), 0);
    EXPECT_EQ(le16(header, 16), 18u);
    EXPECT_EQ(le16(header, 20), 7u);
    EXPECT_EQ(le16(header, 24), 8000u);
    EXPECT_EQ(std::memcmp(back.data() + 38, "fact", 4), 0);
    // One byte per sample, so the sample count in "fact" equals the data size. The 20480 fits in
    // the low 16 bits, the half compared here.
    EXPECT_EQ(le16(header, 46), 20480u);
    EXPECT_EQ(std::memcmp(back.data() + 50, "data", 4), 0);
    EXPECT_EQ(le16(header, 54), 20480u);
    EXPECT_TRUE(std::equal(expectedData.begin(), expectedData.end(), back.begin() + 58));

    // The file the library writes is one it accepts again.
    ASSERT_EQ(zkaWriteMessage(8, out.c_str()), ZKA_OK);
    EXPECT_EQ(pagesOf(8), 40u);

    // Raw read of the same channel.
    const std::string dat = path("out.dat");
    ASSERT_EQ(zkaReadMessage(7, dat.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(dat), expectedData);
}

TEST_F(MessageCard, DatFileIsPaddedToWholePages)
{
    const std::string in = path("ten.DAT"), out = path("ten_out.dat");
    const auto bytes = pattern(10, 12);
    writeFile(in, bytes);
    ASSERT_EQ(zkaWriteMessage(3, in.c_str()), ZKA_OK);
    EXPECT_EQ(pagesOf(3), 1u);
    // Even one page takes a whole block from the 1008.
    EXPECT_EQ(freeBlocks(), 1007u);
    ASSERT_EQ(zkaReadMessage(3, out.c_str()), ZKA_OK);
    auto expected = bytes;
    expected.resize(512, 0xFF);
    EXPECT_EQ(readFile(out), expected);
}

TEST_F(MessageCard, RefusedFilesAndArguments)
{
    const auto samples = pattern(1000, 13);
    // Each row departs from the accepted shape in one respect, so the refusal can be put down to
    // that field.
    const struct {
        const char *name;
        WaveShape shape;
    } bad[] = {
        {"pcm", {"RIFF", 1}},
        {"16bit", {"RIFF", 7, 1, 8000, 16}},
        {"stereo", {"RIFF", 7, 2}},
        {"11khz", {"RIFF", 7, 1, 11025}},
        {"lowercase", {"riff"}},
        {"data larger than file", {"RIFF", 7, 1, 8000, 8, false, 1}},
    };
    // The erase count is compared after the refusals to show that the files are checked before any
    // block is erased.
    const uint64_t erasesBefore = adapter.stats().erases;
    for (const auto &b : bad) {
        const std::string p = path("bad.wav");
        writeFile(p, wave(samples, b.shape));
        EXPECT_EQ(zkaWriteMessage(5, p.c_str()), ZKA_ERR_FILE_FORMAT) << b.name;
    }
    const std::string truncated = path("trunc.wav");
    auto w = wave(samples);
    // 30 bytes end inside the "fmt " chunk: its header ends at byte 20 and 10 of its 18 bytes
    // remain.
    w.resize(30);
    writeFile(truncated, w);
    EXPECT_EQ(zkaWriteMessage(5, truncated.c_str()), ZKA_ERR_FILE_FORMAT);
    EXPECT_EQ(adapter.stats().erases, erasesBefore);

    writeFile(path("a.mp3"), samples);
    EXPECT_EQ(zkaWriteMessage(5, path("a.mp3").c_str()), ZKA_ERR_FILE_EXT);
    EXPECT_EQ(zkaWriteMessage(5, path("missing.wav").c_str()), ZKA_ERR_FILE_OPEN);
    // The file also has a refused extension, so these two lines fix the order of the checks: the
    // channel comes before the file name. Messages use channels 1-254.
    EXPECT_EQ(zkaWriteMessage(0, path("a.mp3").c_str()), ZKA_ERR_CHANNEL);
    EXPECT_EQ(zkaWriteMessage(255, path("a.mp3").c_str()), ZKA_ERR_CHANNEL);
    EXPECT_EQ(zkaReadMessage(5, path("o.wav").c_str()), ZKA_ERR_NO_MESSAGE);
    EXPECT_FALSE(exists(path("o.wav")));
    // With a message in channel 5, the read errors below come from the file name and not from an
    // empty channel.
    store(5, 100, 1);
    EXPECT_EQ(zkaReadMessage(5, ""), ZKA_ERR_NO_FILENAME);
    EXPECT_EQ(zkaReadMessage(5, path("o.mp3").c_str()), ZKA_ERR_FILE_EXT);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, path("o.dat").c_str()), ZKA_ERR_CARD_KIND);

    // Directories named like input files, and a null name (only an empty name erases).
    for (const char *name : {"dir.dat", "dir.wav", "naiyou.dir"})
        ASSERT_TRUE(std::filesystem::create_directory(path(name)));
    // Taken anew because store() has written to the card since the first count.
    const uint64_t erases = adapter.stats().erases;
    EXPECT_EQ(zkaWriteMessage(5, path("dir.dat").c_str()), ZKA_ERR_FILE_OPEN);
    EXPECT_EQ(zkaWriteMessage(5, path("dir.wav").c_str()), ZKA_ERR_FILE_OPEN);
    EXPECT_EQ(zkaWriteMessage(5, nullptr), ZKA_ERR_NO_FILENAME);
    EXPECT_EQ(zkaWriteMessageNaiyou(0, nullptr, path("naiyou.dir").c_str()), ZKA_ERR_FILE_OPEN);
    EXPECT_EQ(adapter.stats().erases, erases);
    // The 100-byte message is still there as one page, so neither the directories nor the null
    // name erased the channel.
    EXPECT_EQ(pagesOf(5), 1u);
}

TEST_F(MessageCard, ExactFitSucceedsAndOneBlockOverChangesNothing)
{
    // 1000 + 3 of the 1008 blocks are used, leaving 5. Channel 1 can then take up to 8, the free
    // blocks plus the 3 its old message gives back.
    store(2, 1000 * 16384, 20);
    store(1, 3 * 16384, 21);
    ASSERT_EQ(freeBlocks(), 5u);

    const std::string over = path("over.dat");
    // 9 blocks against the 8 available. The refusal has to come before the old message is erased,
    // which the equal erase count and management data confirm.
    writeFile(over, pattern(9 * 16384, 22));
    const auto before = kanri('M');
    const uint64_t erasesBefore = adapter.stats().erases;
    EXPECT_EQ(zkaWriteMessage(1, over.c_str()), ZKA_ERR_FULL);
    EXPECT_EQ(adapter.stats().erases, erasesBefore);
    EXPECT_EQ(kanri('M'), before);

    const std::string fit = path("fit.dat");
    const auto data = pattern(8 * 16384, 23);
    writeFile(fit, data);
    ASSERT_EQ(zkaWriteMessage(1, fit.c_str()), ZKA_OK);
    EXPECT_EQ(freeBlocks(), 0u);
    EXPECT_EQ(pagesOf(1), 8u * 32u);
    const std::string out = path("fit_out.dat");
    ASSERT_EQ(zkaReadMessage(1, out.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(out), data);

    // Succeeds although no block is free, while the 8-block file for the empty channel 4 is
    // refused.
    store(3, 0, 24); // an empty file takes nothing
    EXPECT_EQ(zkaWriteMessage(4, fit.c_str()), ZKA_ERR_FULL);
    // Erasing gives the blocks back.
    ASSERT_EQ(zkaWriteMessage(2, ""), ZKA_OK);
    EXPECT_EQ(freeBlocks(), 1000u);
    EXPECT_EQ(pagesOf(2), 0u);
}

TEST_F(MessageCard, BadBlocksMetOnAFullCard)
{
    store(2, 1005 * 16384, 60);
    store(1, 3 * 16384, 61);
    ASSERT_EQ(freeBlocks(), 0u);
    const auto m = kanri('M');
    // 0 can stand for "not found" because the search starts at block 16.
    uint32_t firstOfOne = 0;
    for (uint32_t b = 16; b < 1024 && !firstOfOne; ++b)
        if (m[544 + b] == 1)
            firstOfOne = b;
    ASSERT_NE(firstOfOne, 0u);

    // One of the old blocks goes bad while it is freed: the new message no longer fits, the
    // channel is left empty.
    card->setBad(firstOfOne, false);
    const std::string three = path("three.dat");
    writeFile(three, pattern(3 * 16384, 62));
    // ZKA_ERR_FULL would mean that nothing was touched. Here the size check passed, 3 old blocks
    // for 3 new, and the bad block showed up only while freeing, when the old message was already
    // gone.
    EXPECT_EQ(zkaWriteMessage(1, three.c_str()), ZKA_ERR_FULL_ERASE);
    EXPECT_EQ(pagesOf(1), 0u);
    EXPECT_EQ(freeBlocks(), 2u);

    // A block going bad while writing into the last free blocks: what was written is kept.
    adapter.addFault({Fault::CompletionBB, 0x03});
    const std::string two = path("two.dat");
    writeFile(two, pattern(2 * 16384, 63));
    EXPECT_EQ(zkaWriteMessage(1, two.c_str()), ZKA_ERR_NO_BLOCKS);
    EXPECT_EQ(pagesOf(1), 32u);
    EXPECT_EQ(freeBlocks(), 0u);
    std::vector<uint8_t> buf(16384);
    int32_t bytes = 0;
    ASSERT_EQ(zkaReadMessageData(1, 1, buf.data(), &bytes), ZKA_OK);
    const auto data = pattern(2 * 16384, 63);
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), data.begin()));
}

TEST_F(MessageCard, BadBlocksAreRelocatedWithoutDataLoss)
{
    card->setBad(17, false);                            // erase reports a bad block
    adapter.addFault({Fault::CompletionBB, 0x03, 1});   // the second block write fails
    // 49252 bytes make 97 pages, so 4 blocks. Two more are lost, one to the erase and one to the
    // write, hence 1008 - 2 - 4 free below.
    const auto data = pattern(3 * 16384 + 100, 30);
    const std::string in = path("b.dat"), out = path("b_out.dat");
    writeFile(in, data);
    ASSERT_EQ(zkaWriteMessage(9, in.c_str()), ZKA_OK);
    const auto m = kanri('M');
    EXPECT_EQ(m[544 + 17], OWNER_BAD);
    EXPECT_EQ(le16(m, 18), 2u);
    EXPECT_EQ(le16(m, 16), 1008u - 2u - 4u);
    ASSERT_EQ(zkaReadMessage(9, out.c_str()), ZKA_OK);
    auto expected = data;
    // Rounds up to whole pages: (49252 + 511) / 512 = 97, and 97 * 512 = 49664.
    expected.resize((data.size() + 511) / 512 * 512, 0xFF);
    EXPECT_EQ(readFile(out), expected);

    // Re-formatting keeps the bad marks and empties every channel.
    ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
    const auto again = kanri('M');
    EXPECT_EQ(again[544 + 17], OWNER_BAD);
    EXPECT_EQ(le16(again, 18), 2u);
    EXPECT_EQ(le16(again, 16), 1008u - 2u);
    // Offset 32 + 2 * 9, the page count of channel 9.
    EXPECT_EQ(le16(again, 32 + 18), 0u);
}

TEST_F(MessageCard, PlaybackPiecesAndExchange)
{
    // 700 bytes over two blocks need 2 more pages, so the message has 66 pages in 3 pieces. Pieces
    // count from 1, which puts 0 and 4 out of range.
    store(10, 2 * 16384 + 700, 40);
    std::vector<uint8_t> buf(16384);
    int32_t bytes = -1;
    EXPECT_EQ(zkaReadMessageData(10, 0, buf.data(), &bytes), ZKA_ERR_NO_AREA);
    EXPECT_EQ(zkaReadMessageData(10, 4, buf.data(), &bytes), ZKA_ERR_NO_AREA);
    EXPECT_EQ(zkaReadMessageData(11, 1, buf.data(), &bytes), ZKA_ERR_NO_MESSAGE);
    ASSERT_EQ(zkaReadMessageData(10, 2, buf.data(), &bytes), ZKA_OK);
    EXPECT_EQ(bytes, 16384);
    const auto data = pattern(2 * 16384 + 700, 40);
    EXPECT_EQ(buf, std::vector<uint8_t>(data.begin() + 16384, data.begin() + 32768));
    ASSERT_EQ(zkaReadMessageData(10, 3, buf.data(), &bytes), ZKA_OK);
    EXPECT_EQ(bytes, 1024); // two pages left

    EXPECT_EQ(zkaMessageReplace(12, 13), ZKA_ERR_NO_MESSAGE);
    EXPECT_EQ(zkaMessageReplace(10, 0), ZKA_ERR_CHANNEL);
    // Channel 12 is empty, so channel 10 ends with 0 pages and all 66 are found under 12.
    ASSERT_EQ(zkaMessageReplace(10, 12), ZKA_OK);
    EXPECT_EQ(pagesOf(10), 0u);
    EXPECT_EQ(pagesOf(12), 66u);
    ASSERT_EQ(zkaReadMessageData(12, 3, buf.data(), &bytes), ZKA_OK);
    EXPECT_EQ(bytes, 1024);
}

TEST_F(MessageCard, ContentsPagesCardNameAndContentsFile)
{
    std::vector<uint8_t> text(512, 0xFF);
    const char hello[] = "\x83\x65\x83\x58\x83\x67"; // テスト in code page 932
    // sizeof counts the closing null, so 7 bytes are copied and the rest of the page stays 0xFF.
    std::memcpy(text.data(), hello, sizeof hello);
    ASSERT_EQ(zkaWriteMessageNaiyou(40, text.data(), ""), ZKA_OK);
    std::vector<uint8_t> page(512);
    ASSERT_EQ(zkaReadMessageNaiyou(40, page.data(), ""), ZKA_OK);
    EXPECT_EQ(page, text);
    // Channel 41 lies in the same group, and so the same block, as channel 40. Writing one page
    // leaves its neighbour blank.
    ASSERT_EQ(zkaReadMessageNaiyou(41, page.data(), ""), ZKA_OK);
    EXPECT_EQ(page, std::vector<uint8_t>(512, 0xFF));

    std::vector<uint8_t> name(512, 0xFF);
    std::memcpy(name.data(), "CARD-1", 7);
    // Channel 255 is refused for messages but valid here, where its page holds the card name.
    ASSERT_EQ(zkaWriteMessageNaiyou(255, name.data(), ""), ZKA_OK);
    ASSERT_EQ(zkaReadMessageNaiyou(255, page.data(), ""), ZKA_OK);
    EXPECT_EQ(page, name);
    ASSERT_EQ(zkaWriteMessageNaiyou(40, nullptr, ""), ZKA_OK); // clears the text
    ASSERT_EQ(zkaReadMessageNaiyou(40, page.data(), ""), ZKA_OK);
    EXPECT_EQ(page, std::vector<uint8_t>(512, 0xFF));
    EXPECT_EQ(zkaReadMessageNaiyou(40, nullptr, ""), ZKA_ERR_POINTER);

    // All contents out and in again.
    auto contents = pattern(130048, 50);
    const std::string in = path("naiyou.bin"), out = path("naiyou_out.bin");
    writeFile(in, contents);
    ASSERT_EQ(zkaWriteMessageNaiyou(0, nullptr, in.c_str()), ZKA_OK);
    ASSERT_EQ(zkaReadMessageNaiyou(0, nullptr, out.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(out), contents);
    ASSERT_EQ(zkaReadMessageNaiyou(254, page.data(), ""), ZKA_OK);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), contents.begin() + 253 * 512));
    ASSERT_EQ(zkaReadMessageNaiyou(255, page.data(), ""), ZKA_OK);
    EXPECT_EQ(page, name); // the card name is not part of the contents file

    // One byte over the exact size is enough for a refusal.
    contents.push_back(0);
    writeFile(in, contents);
    EXPECT_EQ(zkaWriteMessageNaiyou(0, nullptr, in.c_str()), ZKA_ERR_FILE_SIZE);
    EXPECT_EQ(zkaReadMessageNaiyou(0, nullptr, ""), ZKA_ERR_NO_FILENAME);
}

TEST_F(MessageCard, ContentsBlocksGoingBad)
{
    // Group 2 (channels 33-64) on block 2; blocks 10-15 free after formatting.
    const std::vector<uint32_t> spares = {10, 11, 12, 13, 14, 15};
    const struct {
        const char *name;
        bool file;                   // the contents file (channel 0) or one page (channel 33)
        bool blockGoesBad;           // block 2 fails its erase
        uint8_t badCountBefore;      // ContentsBadCount before
        std::vector<uint32_t> taken; // blocks among 1-15 marked bad before
        int expected;
        uint32_t group2Block;        // group 2's block in the card's map afterwards, 0 for none
        uint8_t badCountAfter;
    } cases[] = {
        {"page moves to the lowest free block", false, true, 0, {}, ZKA_OK, 10, 1},
        {"file moves a group to the lowest free block", true, true, 0, {}, ZKA_OK, 10, 1},
        {"page: a fifth bad block ends it, the card unchanged", false, true, 4, {}, ZKA_ERR_NO_BLOCKS, 2, 4},
        {"file: a fifth bad block stops the import", true, true, 4, {}, ZKA_ERR_NO_BLOCKS, 0, 5},
        {"page: no free block to move to", false, true, 0, spares, ZKA_ERR_NO_AREA, 2, 0},
        {"page: a group without block and no free one", false, false, 0,
         {2, 10, 11, 12, 13, 14, 15}, ZKA_ERR_FULL, 0, 0},
    };
    const std::vector<uint8_t> text(512, 0x41);
    const auto contents = pattern(130048, 51);
    const std::string in = path("naiyou.bin"), out = path("naiyou_out.bin");
    writeFile(in, contents);
    for (const auto &c : cases) {
        // A fresh card for each case, since bad blocks and the edited map would otherwise carry
        // over to the next.
        newCard(0x73);
        ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
        // The starting state is made by reading the management data, changing the bad count and
        // the owners, and writing it back whole.
        auto m = kanri('M');
        m[31] = c.badCountBefore;
        for (uint32_t b : c.taken)
            m[544 + b] = OWNER_BAD;
        ASSERT_EQ(zkaWriteKanri(OWNER_KANRI, m.data(), 3072, 'M'), ZKA_OK);
        // Set only after the format and the map write, so that the call under test is the first to
        // meet the bad block.
        if (c.blockGoesBad)
            card->setBad(2, false);

        const int r = c.file ? zkaWriteMessageNaiyou(0, nullptr, in.c_str()) : zkaWriteMessageNaiyou(33, text.data(), "");
        EXPECT_EQ(r, c.expected) << c.name;
        m = kanri('M');
        // Looks among blocks 1-15 for the one owned by group 2. The loop ends at the first hit,
        // and 0 remains when the group has no block.
        uint32_t group2 = 0;
        for (uint32_t b = 1; b <= 15 && !group2; ++b)
            group2 = m[544 + b] == 2 ? b : 0;
        EXPECT_EQ(group2, c.group2Block) << c.name;
        EXPECT_EQ(m[31], c.badCountAfter) << c.name;
        if (c.expected != ZKA_OK)
            continue;
        if (c.file) {
            ASSERT_EQ(zkaReadMessageNaiyou(0, nullptr, out.c_str()), ZKA_OK) << c.name;
            EXPECT_EQ(readFile(out), contents) << c.name;
        } else {
            std::vector<uint8_t> page(512);
            ASSERT_EQ(zkaReadMessageNaiyou(33, page.data(), ""), ZKA_OK) << c.name;
            EXPECT_EQ(page, text) << c.name;
        }
    }
}

TEST_F(MessageCard, QuickFormatMovesOrDropsABadContentsGroup)
{
    for (const uint8_t badCountBefore : {0, 4}) {
        newCard(0x73);
        ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
        auto m = kanri('M');
        m[31] = badCountBefore;
        ASSERT_EQ(zkaWriteKanri(OWNER_KANRI, m.data(), 3072, 'M'), ZKA_OK);
        // Set between the two formats: the first has to put group 3 on block 3 so that the second
        // finds it going bad there.
        card->setBad(3, false); // group 3's block fails its erase
        ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
        m = kanri('M');
        EXPECT_EQ(m[544 + 3], OWNER_BAD);
        // The failing block is counted even when its group is dropped: 0 becomes 1 and 4 becomes
        // 5.
        EXPECT_EQ(m[31], badCountBefore + 1);
        // While the count stays at 4 or less the lowest free block takes the group; past it the
        // group is dropped.
        EXPECT_EQ(m[544 + 10], badCountBefore == 0 ? 3 : OWNER_FREE);
        // Blocks 1-15 have their own count at offset 31 and do not enter the one at 18.
        EXPECT_EQ(le16(m, 18), 0u);
    }
}

TEST_F(MessageCard, StampWriteBackWithNoFlagWritesNothing)
{
    const std::string dump = path("KData.tmp");
    ASSERT_EQ(zkaReadBlockData(dump.c_str(), 'M'), ZKA_OK);
    auto bytes = readFile(dump);
    // Changes the dump in the file, not the card. It now differs from the card, so a write-back
    // that ignored the flags would show.
    std::memcpy(bytes.data() + 20, "123", 3);
    writeFile(dump, bytes);
    const uint16_t none[11] = {};
    adapter.clearStats();
    ASSERT_EQ(zkaWriteBlockData(dump.c_str(), none, 'M'), ZKA_OK);
    EXPECT_EQ(adapter.stats().erases + adapter.stats().pageWrites + adapter.stats().blockWrites, 0u);
    EXPECT_EQ(kanri('M')[20], 0xFF);
    // The first flag alone lets the bytes at offset 20 through to the card.
    const uint16_t code[11] = {1};
    ASSERT_EQ(zkaWriteBlockData(dump.c_str(), code, 'M'), ZKA_OK);
    EXPECT_EQ(kanri('M')[20], '1');
}

TEST_F(MessageCard, ContentsGroupWithoutBlock)
{
    auto m = kanri('M');
    m[544 + 1] = OWNER_FREE; // group 1 loses its block
    ASSERT_EQ(zkaWriteKanri(OWNER_KANRI, m.data(), 3072, 'M'), ZKA_OK);
    // Filled with 0 so that the 0xFF below proves the call filled the buffer in spite of its
    // error.
    std::vector<uint8_t> page(512, 0);
    EXPECT_EQ(zkaReadMessageNaiyou(5, page.data(), ""), ZKA_ERR_NO_AREA);
    EXPECT_EQ(page, std::vector<uint8_t>(512, 0xFF));
    // Writing takes the lowest free block among 1-15 for the group.
    std::vector<uint8_t> text(512, 0x42);
    ASSERT_EQ(zkaWriteMessageNaiyou(5, text.data(), ""), ZKA_OK);
    // Block 1, just given up, is lower than the spares 10-15, so the group gets it back.
    EXPECT_EQ(kanri('M')[544 + 1], 1);
    ASSERT_EQ(zkaReadMessageNaiyou(5, page.data(), ""), ZKA_OK);
    EXPECT_EQ(page, text);
}

// Built on CardTest instead of MessageCard because the test needs another card and counts the
// accesses of its first format.
TEST_F(CardTest, SixtyFourMegabyteMessageCardMapsTheFirst2048Blocks)
{
    newCard(0x76);
    card->setBad(3000); // outside the map: never looked at
    card->fillBlock(5, 0x42); // another device's data: the blank test makes it bad
    // Clears what setting up the card has counted, so the numbers below belong to the format
    // alone.
    adapter.clearStats();
    ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
    // Page 0 of block 0, its body in one whole-block read (no trace of an interrupted write), and
    // page 0 of each of blocks 1-2047 once: the search of blocks 1-31 for a data card's map areas
    // and the blank test share those reads. The search also reads page 1 of the block in use.
    EXPECT_EQ(adapter.stats().pageReads, 1u + 2047u + 1u);
    EXPECT_EQ(adapter.stats().blockReads, 1u);
    const auto m = kanri('M');
    EXPECT_EQ(m[544 + 5], OWNER_BAD);
    // On a blank card the groups are laid out in order over the good blocks, so group 5 takes the
    // next one. Re-formatting a card in use sends a displaced group to block 10 instead.
    EXPECT_EQ(m[544 + 6], 5); // contents group 5 moves past it
    // The total is that of the whole card, while the free count covers the mapped part, 2048 - 16
    // = 2032.
    EXPECT_EQ(le16(m, 12), 4096u);
    EXPECT_EQ(le16(m, 16), 2032u);
    EXPECT_EQ(le16(m, 18), 0u);
}
