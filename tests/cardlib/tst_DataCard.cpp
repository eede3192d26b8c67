// The data card: formatting, registration data, programs, the data area, management data access.

#include "CardFixture.h"
#include "SRecordText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

using cardsim::Fault;

namespace {

class DataCard : public FormattedCardTest<'S'> {
protected:
    std::vector<uint8_t> area(int owner, uint32_t length)
    {
        std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
        EXPECT_EQ(zkaReadKanri(owner, buf.data(), length, 'S'), ZKA_OK);
        buf.resize(length);
        return buf;
    }
    int entriesOf(uint8_t owner)
    {
        const auto map = area(OWNER_AREAMAP, 512);
        int n = 0;
        for (int e = 0; e < 64; ++e)
            n += map[16 + e] == owner;
        return n;
    }
};

} // namespace

TEST_F(DataCard, FormattedBlankCardHasItsMapAreas)
{
    const auto m = kanri('S');
    EXPECT_EQ(std::memcmp(m.data(), "ZEZ9286S", 8), 0);
    EXPECT_EQ(m[9], 0x73);   // DeviceCode1
    EXPECT_EQ(m[11], 0xFF);  // no second chip
    EXPECT_EQ(m[16 + 0], OWNER_KANRI);
    EXPECT_EQ(m[16 + 1], OWNER_AREAMAP);
    EXPECT_EQ(m[16 + 2], OWNER_SINDEX1);
    EXPECT_EQ(m[16 + 3], OWNER_SINDEX2);
    EXPECT_EQ(m[16 + 4], OWNER_FREE);
    EXPECT_EQ(le16(m, 14), 0u);
    EXPECT_EQ(area(OWNER_SINDEX1, 1024)[0], 0);
    EXPECT_EQ(area(OWNER_SINDEX2, 1024)[0], 2);
    EXPECT_EQ(area(OWNER_AREAMAP, 512)[3], 0); // CurrentTouroku after formatting
    EXPECT_EQ(entriesOf(OWNER_FREE), 64);

    const std::string dump = path("k.tmp");
    EXPECT_EQ(zkaReadBlockData(dump.c_str(), 'S'), ZKA_OK);
    EXPECT_EQ(readFile(dump).size(), size_t(ZKA_SDUMP_BYTES));
    EXPECT_EQ(zkaReadBlockData(dump.c_str(), 'M'), ZKA_ERR_CARD_KIND);
    EXPECT_EQ(zkaReadBlockData("", 'S'), ZKA_ERR_NO_FILENAME);
}

TEST_F(DataCard, RegistrationImageRoundTripAndReplace)
{
    const std::string in = path("Touroku.dat"), out = path("back.dat");
    auto image = pattern(65536, 1);
    writeFile(in, image);
    std::vector<std::pair<int32_t, int32_t>> progress;
    transport.onPump = [&] {
        int32_t t = 0, d = 0;
        zkaGetStatus(&t, &d);
        progress.emplace_back(t, d);
    };
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, 8); // 2 x 4 blocks
    transport.onPump = nullptr;
    EXPECT_EQ(entriesOf(OWNER_TOUROKU), 4);
    EXPECT_EQ(area(OWNER_AREAMAP, 512)[3], OWNER_TOUROKU);
    ASSERT_EQ(zkaReadTouroku(OWNER_TOUROKU, out.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(out), image);

    // A new image replaces the old one in place of it.
    image = pattern(65536, 2);
    writeFile(in, image);
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
    EXPECT_EQ(entriesOf(OWNER_TOUROKU), 4);
    ASSERT_EQ(zkaReadTouroku(OWNER_TOUROKU, out.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(out), image);

    // Erasing it.
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, ""), ZKA_OK);
    EXPECT_EQ(entriesOf(OWNER_TOUROKU), 0);
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, ""), ZKA_ERR_NO_AREA);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, out.c_str()), ZKA_ERR_NO_AREA);
}

TEST_F(DataCard, AreaArgumentsAreChecked)
{
    const std::string dat = path("x.dat");
    writeFile(dat, pattern(100, 3));
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU2, dat.c_str()), ZKA_ERR_TOUROKU_ARG);
    EXPECT_EQ(zkaWriteTouroku(0x12, dat.c_str()), ZKA_ERR_TOUROKU_ARG);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU2, dat.c_str()), ZKA_ERR_NO_AREA);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, ""), ZKA_ERR_NO_FILENAME);
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, path("x.bin").c_str()), ZKA_ERR_FILE_EXT);
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, path("missing.dat").c_str()), ZKA_ERR_FILE_OPEN);
    EXPECT_EQ(zkaWriteTouroku(OWNER_MAIN, path("x.mot").c_str()), ZKA_ERR_FILE_EXT);
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, dat.c_str()), ZKA_OK);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, path("y.bin").c_str()), ZKA_ERR_FILE_EXT);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, path("no/such/dir/y.dat").c_str()), ZKA_ERR_FILE_CREATE);
    uint8_t v[3];
    EXPECT_EQ(zkaReadProgVer(OWNER_TOUROKU, v), ZKA_ERR_TOUROKU_ARG);
    EXPECT_EQ(zkaReadProgVer(OWNER_MAIN, v), ZKA_ERR_NO_AREA);
}

TEST_F(DataCard, ProgramFromSRecordsAndItsVersion)
{
    std::string text = "S0030000FC\r\n";
    text += s2(0xF8FFF0, {9, 9, 9});                         // below the window: skipped
    text += s2(0xF90000, {'V', '1', '2', 0x01, 0x02});       // version first
    text += s2(0xF90100, {0x11, 0x22});                      // after a gap
    text += s2(0xF93FFE, {0x33, 0x44});                      // last bytes of the first block
    text += s2(0xFC0000, {7});                               // above the window: skipped
    text += "S804000000FB\r\n" + s2(0xF94000, {0x55});       // after the end record
    const std::string hex = path("main.hex");
    writeText(hex, text);
    ASSERT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_OK);
    EXPECT_EQ(entriesOf(OWNER_MAIN), 1);
    uint8_t version[3] = {};
    ASSERT_EQ(zkaReadProgVer(OWNER_MAIN, version), ZKA_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(version), 3), "V12");

    const std::string bin = path("main.bin");
    ASSERT_EQ(zkaReadTouroku(OWNER_MAIN, bin.c_str()), ZKA_OK);
    const auto image = readFile(bin);
    ASSERT_EQ(image.size(), 16384u);
    EXPECT_EQ(image[3], 0x01);
    EXPECT_EQ(image[5], 0xFF);
    EXPECT_EQ(image[0x100], 0x11);
    EXPECT_EQ(image[0x3FFF], 0x44);

    // A broken record refuses the file before anything on the card changes.
    writeText(hex, s2(0xF90000, {'V', '9', '9'}) + "S2080F9010001020304FF\r\n");
    const uint64_t erasesBefore = adapter.stats().erases;
    EXPECT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_ERR_FILE_FORMAT);
    EXPECT_EQ(adapter.stats().erases, erasesBefore);
    ASSERT_EQ(zkaReadProgVer(OWNER_MAIN, version), ZKA_OK);
    EXPECT_EQ(version[1], '1');

    // A file without data in the window leaves an empty area.
    writeText(hex, s2(0x000100, {1, 2}));
    EXPECT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_OK);
    EXPECT_EQ(entriesOf(OWNER_MAIN), 0);

    // A ready image is taken as it is.
    const std::string lineBin = path("line.BIN");
    writeFile(lineBin, pattern(81920, 4));
    ASSERT_EQ(zkaWriteTouroku(OWNER_LINE, lineBin.c_str()), ZKA_OK);
    EXPECT_EQ(entriesOf(OWNER_LINE), 5);
}

// A damaged program file is refused whole before the card changes, the program on the card kept: a page of
// NULs a crash left from a line start or from mid-line, a file cut after the "S" of its last line or
// in its end record, a record that is not hexadecimal.
TEST_F(DataCard, DamagedProgramFileLeavesTheCardAsItWas)
{
    const std::string hex = path("main.hex");
    writeText(hex, s2(0xF90000, {'V', '1', '2'}) + "S804000000FB\r\n");
    ASSERT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_OK);

    // 300 records of 16 bytes after the version, the end record on line 302.
    std::string program = s2(0xF90000, {'V', '9', '9'});
    for (uint32_t k = 0; k < 300; ++k)
        program += s2(0xF90010 + 16 * k, std::vector<uint8_t>(16, uint8_t(k)));
    const std::string end = "S804000000FB\r\n";
    size_t line130 = 0;
    for (int l = 1; l < 130; ++l)
        line130 = program.find('\n', line130) + 1;
    const std::string page(4096, '\0');
    std::string pageAtLine = program + end, pageMidLine = program + end;
    pageAtLine.replace(line130, page.size(), page);
    pageMidLine.replace(line130 + 20, page.size(), page);
    std::string badDigit = program + end;
    badDigit[line130 + 12] = 'G';
    const std::pair<const char *, std::string> files[] = {
        {"a page of NULs from a line start", pageAtLine},
        {"a page of NULs from mid-line", pageMidLine},
        {"cut after S", program + "S"},
        {"cut after S, blank lines after it", program + "S\r\n\r\n"},
        {"the end record cut before its checksum", program + "S804000000"},
        {"not hexadecimal", badDigit},
    };
    for (const auto &[name, text] : files) {
        SCOPED_TRACE(name);
        writeText(hex, text);
        const uint64_t erasesBefore = adapter.stats().erases;
        EXPECT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_ERR_FILE_FORMAT);
        EXPECT_EQ(adapter.stats().erases, erasesBefore);
        uint8_t version[3] = {};
        ASSERT_EQ(zkaReadProgVer(OWNER_MAIN, version), ZKA_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(version), 3), "V12");
    }
    // The same program whole goes on the card.
    writeText(hex, program + end);
    ASSERT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_OK);
    const std::string bin = path("main.bin");
    ASSERT_EQ(zkaReadTouroku(OWNER_MAIN, bin.c_str()), ZKA_OK);
    const auto image = readFile(bin);
    ASSERT_EQ(image.size(), 16384u);
    EXPECT_EQ(image[0x10 + 16 * 299], 299 % 256);
}

// A damaged record start is refused before the card changes, the program on the card kept: every
// one-bit change of a data record's "S2", its "S" or "S2" lost or its "S" a space (the rest of its
// line a whole record that adds up and lands in the window), a count record that does not count the
// records before it. Headers, S1 records among the S2 ones and text lines are passed over and the
// program goes on the card, as is a file in lower-case "s", whose records are all passed over.
TEST_F(DataCard, DamagedRecordStartLeavesTheCardAsItWas)
{
    const std::string hex = path("main.hex");
    writeText(hex, s2(0xF90000, {'V', '1', '2'}) + "S804000000FB\r\n");
    ASSERT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_OK);

    const std::string head = "S0030000FC\r\n" + s2(0xF90000, {'V', '9', '9'});
    const std::string b = s2(0xF90100, std::vector<uint8_t>(16, 0x55)), c = s2(0xF90110, std::vector<uint8_t>(16, 0x66));
    const std::string end = "S804000000FB\r\n";
    std::vector<std::pair<std::string, std::string>> files = {
        {"a count record one short", head + b + "S5030001FB\r\n" + c + end},
        {"the S lost", head + b.substr(1) + c + end},
        {"the S a space", head + " " + b.substr(1) + c + end},
        {"the S2 lost", head + b.substr(2) + c + end},
    };
    for (size_t at = 0; at < 2; ++at)
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = b;
            damaged[at] = char(damaged[at] ^ (1 << bit));
            files.push_back({"S2 read as \"" + damaged.substr(0, 2) + "\"", head + damaged + c + end});
        }
    for (const auto &[name, text] : files) {
        SCOPED_TRACE(name);
        writeText(hex, text);
        const uint64_t erasesBefore = adapter.stats().erases;
        EXPECT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_ERR_FILE_FORMAT);
        EXPECT_EQ(adapter.stats().erases, erasesBefore);
        uint8_t version[3] = {};
        ASSERT_EQ(zkaReadProgVer(OWNER_MAIN, version), ZKA_OK);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(version), 3), "V12");
    }
    // S1 records at 0x0000 and 0x0100 holding AA BB, with their checksums.
    const std::string s1 = "S1050000AABB95\r\nS1050100AABB94\r\n";
    writeText(hex, "Sample S1 file\r\n" + s1 + head + b + "; see S2 records below\r\nS0030000FC\r\n" + s1 + c + s1 + end);
    ASSERT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_OK);
    const std::string bin = path("main.bin");
    ASSERT_EQ(zkaReadTouroku(OWNER_MAIN, bin.c_str()), ZKA_OK);
    std::vector<uint8_t> expected(16384, 0xFF);
    std::copy_n("V99", 3, expected.begin());
    std::fill_n(expected.begin() + 0x100, 16, 0x55);
    std::fill_n(expected.begin() + 0x110, 16, 0x66);
    EXPECT_EQ(readFile(bin), expected);

    std::string lower = head + b + c + end;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char ch) { return char(std::tolower(uint8_t(ch))); });
    writeText(hex, lower);
    ASSERT_EQ(zkaWriteTouroku(OWNER_MAIN, hex.c_str()), ZKA_OK);
    EXPECT_EQ(entriesOf(OWNER_MAIN), 0);
}

TEST_F(DataCard, DataAreaCapacityAndOnePagePerBlock)
{
    const std::string dat = path("bb.dat");
    writeFile(dat, pattern(65 * 16384, 5));
    const uint64_t erasesBefore = adapter.stats().erases;
    EXPECT_EQ(zkaWriteTouroku(OWNER_BBDATA, dat.c_str()), ZKA_ERR_FULL);
    EXPECT_EQ(adapter.stats().erases, erasesBefore);
    const auto image = pattern(64 * 16384, 6);
    writeFile(dat, image);
    ASSERT_EQ(zkaWriteTouroku(OWNER_BBDATA, dat.c_str()), ZKA_OK);
    EXPECT_EQ(entriesOf(OWNER_BBDATA), 64);
    const std::string out = path("bbout.dat");
    ASSERT_EQ(zkaReadTouroku(OWNER_BBDATA, out.c_str()), ZKA_OK);
    const auto back = readFile(out);
    ASSERT_EQ(back.size(), 64u * 512);
    for (int b = 0; b < 64; ++b)
        EXPECT_EQ(std::memcmp(back.data() + b * 512, image.data() + b * 16384, 512), 0) << b;
    // No room for the registration image now.
    writeFile(dat, pattern(65536, 7));
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, dat.c_str()), ZKA_ERR_FULL);
}

TEST_F(DataCard, BadAreaBlocksAreSkippedWithoutLoss)
{
    card->setBad(32, false); // goes bad on erase
    adapter.addFault({Fault::CompletionBB, 0x03, 1}); // second block write fails
    const std::string in = path("Touroku.dat"), out = path("back.dat");
    const auto image = pattern(65536, 8);
    writeFile(in, image);
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
    const auto m = kanri('S');
    EXPECT_EQ(le16(m, 14), 2u);
    EXPECT_EQ(m[16 + 32], OWNER_BAD);
    const auto map = area(OWNER_AREAMAP, 512);
    EXPECT_EQ(map[16 + 0], OWNER_BAD);
    EXPECT_EQ(entriesOf(OWNER_TOUROKU), 4);
    ASSERT_EQ(zkaReadTouroku(OWNER_TOUROKU, out.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(out), image);
}

TEST_F(DataCard, AreaMapMovesOffABadBlock)
{
    card->setBad(1, false);
    const std::string in = path("Touroku.dat");
    writeFile(in, pattern(65536, 9));
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
    const auto m = kanri('S');
    EXPECT_EQ(m[16 + 1], OWNER_BAD);
    EXPECT_EQ(m[16 + 4], OWNER_AREAMAP);
    EXPECT_EQ(entriesOf(OWNER_TOUROKU), 4);
}

TEST_F(DataCard, QuickReformatFreesAreasAndKeepsBadMarks)
{
    card->setBad(40, false);
    const std::string in = path("t.dat");
    writeFile(in, pattern(65536 * 3, 10));
    ASSERT_EQ(zkaWriteTouroku(OWNER_BBDATA, in.c_str()), ZKA_OK);
    const uint64_t erasesBefore = adapter.stats().erases;
    ASSERT_EQ(zkaCardFormat('S'), ZKA_OK);
    EXPECT_EQ(adapter.stats().erases - erasesBefore, 4u); // the three map areas and block 0
    EXPECT_EQ(entriesOf(OWNER_BBDATA), 0);
    EXPECT_EQ(area(OWNER_AREAMAP, 512)[16 + 8], OWNER_BAD);
    EXPECT_EQ(le16(kanri('S'), 14), 1u);
}

TEST_F(DataCard, KanriAccessAndLengthLimits)
{
    std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
    ASSERT_EQ(zkaReadKanri(OWNER_SINDEX1, buf.data(), 1024, 'S'), ZKA_OK);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(zkaReadKanri(OWNER_SINDEX1, buf.data(), 2048, 'S'), ZKA_ERR_BLOCK_NAME);
    EXPECT_EQ(zkaReadKanri(OWNER_AREAMAP, buf.data(), 513, 'S'), ZKA_ERR_BLOCK_NAME);
    EXPECT_EQ(zkaReadKanri(0x12, buf.data(), 512, 'S'), ZKA_ERR_BLOCK_NAME);
    EXPECT_EQ(zkaReadKanri(OWNER_KANRI, buf.data(), 0, 'M'), ZKA_ERR_CARD_KIND);
    EXPECT_EQ(zkaReadKanri(OWNER_KANRI, nullptr, 0, 'S'), ZKA_ERR_POINTER);

    // Write a map area back with a new stamp: its checksum is stored for us.
    ASSERT_EQ(zkaReadKanri(OWNER_SINDEX2, buf.data(), 1024, 'S'), ZKA_OK);
    buf[1] = 'A';
    ASSERT_EQ(zkaWriteKanri(OWNER_SINDEX2, buf.data(), 1024, 'S'), ZKA_OK);
    EXPECT_EQ(area(OWNER_SINDEX2, 1024)[1], 'A');
    EXPECT_EQ(zkaWriteKanri(OWNER_SINDEX2, buf.data(), 4096, 'S'), ZKA_ERR_BLOCK_NAME);
    EXPECT_EQ(zkaWriteKanri(OWNER_SINDEX2, buf.data(), 0, 'S'), ZKA_ERR_BLOCK_NAME);

    // An erased map area reads as damaged.
    std::vector<uint8_t> erased(1024, 0xFF);
    ASSERT_EQ(zkaWriteKanri(OWNER_AREAMAP, erased.data(), 512, 'S'), ZKA_OK);
    EXPECT_EQ(zkaReadKanri(OWNER_AREAMAP, buf.data(), 512, 'S'), ZKA_ERR_SUM);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, path("a.dat").c_str()), ZKA_ERR_SUM);
}

TEST_F(DataCard, StampWriteBackTakesOnlyTheFlaggedFields)
{
    const std::string dump = path("KData.tmp");
    ASSERT_EQ(zkaReadBlockData(dump.c_str(), 'S'), ZKA_OK);
    auto bytes = readFile(dump);
    ASSERT_EQ(bytes.size(), 3584u);
    uint8_t *areaMap = bytes.data() + 1024, *first = areaMap + 512, *second = first + 1024;
    std::memcpy(areaMap, "123", 3);
    std::memcpy(areaMap + 4, "\x18\x01\x02\x03\x04\x05", 6);
    std::memcpy(first + 1, "FST", 3);
    std::memcpy(second + 1, "SND", 3);
    std::memcpy(second + 4, "\x19\x02\x03\x04\x05\x06", 6);
    writeFile(dump, bytes);

    uint16_t flags[11] = {};
    flags[9] = 1; // second copy's UpdateStamp only
    ASSERT_EQ(zkaWriteBlockData(dump.c_str(), flags, 'S'), ZKA_OK);
    auto idx2 = area(OWNER_SINDEX2, 1024);
    EXPECT_EQ(idx2[4], 0x19);
    EXPECT_EQ(idx2[1], 0); // StampCode untouched
    EXPECT_EQ(area(OWNER_SINDEX1, 1024)[1], 0);
    EXPECT_EQ(area(OWNER_AREAMAP, 512)[0], 0);

    std::memset(flags, 0, sizeof flags);
    flags[2] = flags[3] = 1;
    flags[4] = 2; // reset: CurrentTouroku 0xA0
    flags[7] = 5; // reset: first copy's generation 1
    ASSERT_EQ(zkaWriteBlockData(dump.c_str(), flags, 'S'), ZKA_OK);
    const auto map = area(OWNER_AREAMAP, 512);
    EXPECT_EQ(std::string(map.begin(), map.begin() + 3), "123");
    EXPECT_EQ(map[4], 0x18);
    EXPECT_EQ(map[3], OWNER_TOUROKU);
    EXPECT_EQ(area(OWNER_SINDEX1, 1024)[0], 1);

    // A short dump or one of the other kind changes nothing.
    writeFile(dump, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2000));
    const uint64_t erasesBefore = adapter.stats().erases;
    EXPECT_EQ(zkaWriteBlockData(dump.c_str(), flags, 'S'), ZKA_ERR_FILE_READ);
    std::memcpy(bytes.data(), "ZEZ9286M", 8);
    writeFile(dump, bytes);
    EXPECT_EQ(zkaWriteBlockData(dump.c_str(), flags, 'S'), ZKA_ERR_FILE_FORMAT);
    EXPECT_EQ(adapter.stats().erases, erasesBefore);
    EXPECT_EQ(zkaWriteBlockData(path("none").c_str(), flags, 'S'), ZKA_ERR_FILE_OPEN);
    EXPECT_EQ(zkaWriteBlockData("", flags, 'S'), ZKA_ERR_NO_FILENAME);
}

TEST_F(CardTest, FormatRefusalsAndDamagedCards)
{
    EXPECT_EQ(zkaCardFormat('X'), ZKA_ERR_KIND_ARG);
    EXPECT_EQ(adapter.stats().commands, 0u);
    for (uint8_t code : {0xA4, 0xEA, 0xE6}) {
        newCard(code);
        adapter.clearStats();
        EXPECT_EQ(zkaCardFormat('M'), ZKA_ERR_CARD_KIND) << int(code);
        EXPECT_EQ(adapter.stats().erases + adapter.stats().pageWrites, 0u);
    }
    // Blocks 1-31 all bad (factory marks): no room for the map areas.
    newCard(0x73);
    for (uint32_t b = 1; b <= 31; ++b)
        card->setBad(b);
    EXPECT_EQ(zkaCardFormat('S'), ZKA_ERR_INIT);

    // A damaged management block is refused by everything, formatting included.
    newCard(0x73);
    ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
    const uint8_t junk = 0x12;
    card->poke(100, &junk, 1); // bits only clear: the stored sum no longer matches
    EXPECT_EQ(zkaCardFormat('M'), ZKA_ERR_SUM);
    EXPECT_EQ(zkaWriteMessage(1, ""), ZKA_ERR_SUM);

    // Unformatted and foreign cards.
    newCard(0x73);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, path("a.dat").c_str()), ZKA_ERR_UNFORMATTED);
    EXPECT_EQ(zkaReadMessage(1, path("a.dat").c_str()), ZKA_ERR_UNFORMATTED);
    card->poke(0, reinterpret_cast<const uint8_t *>("QM-K52R1"), 8);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, path("a.dat").c_str()), ZKA_ERR_CARD_KIND);
}

TEST_F(CardTest, FullFormatsBetweenKindsEraseTheOldBlocks)
{
    ASSERT_EQ(zkaCardFormat('S'), ZKA_OK);
    card->setBad(500, false);
    // An S card becoming M: every block of the old map is erased, bad ones found on the way.
    adapter.clearStats();
    ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
    EXPECT_EQ(adapter.stats().erases, 1005u + 1u); // blocks 1-1005 and block 0 for the new management block
    EXPECT_EQ(adapter.stats().pageReads, 2u + (1024u - 1006u)); // management pages, blank tests beyond the old map
    auto m = kanri('M');
    EXPECT_EQ(m[544 + 500], OWNER_BAD);
    EXPECT_EQ(le16(m, 18), 1u);
    EXPECT_EQ(le16(m, 16), 1024u - 16u - 1u);
    for (int g = 1; g <= 9; ++g)
        EXPECT_EQ(m[544 + g], g);

    // Another device's card whose map marks a pair of blocks bad and one pair in use.
    newCard(0x73);
    std::vector<uint8_t> foreign(5120, 0xFF);
    std::memcpy(foreign.data(), "TK-906-3", 8);
    foreign[32 + 10] = OWNER_BAD;
    foreign[32 + 11] = 0x42;
    card->poke(0, foreign.data(), 1024);
    card->fillBlock(22, 0x00);
    adapter.clearStats();
    ASSERT_EQ(zkaCardFormat('S'), ZKA_OK);
    EXPECT_EQ(adapter.stats().erases, 2u + 4u); // the pair in use, three map areas and block 0
    m = kanri('S');
    EXPECT_EQ(m[16 + 20], OWNER_BAD);
    EXPECT_EQ(m[16 + 21], OWNER_BAD);
    EXPECT_EQ(m[16 + 22], OWNER_FREE);
    EXPECT_EQ(le16(m, 14), 2u);
}

TEST_F(CardTest, TwoChipCardUsesBlocksOfBoth)
{
    newCard(0x73, 0x73);
    ASSERT_EQ(zkaCardFormat('M'), ZKA_OK);
    const auto m = kanri('M');
    EXPECT_EQ(le16(m, 12), 1024u);
    EXPECT_EQ(le16(m, 14), 1024u);
    EXPECT_EQ(le16(m, 16), 2048u - 16u);
}

TEST_F(CardTest, ManagementSumOnEightPageCardsCoversZeroedBytes)
{
    // Only three pages are read on 8-page cards; the sum covers 3070 bytes, the rest as zeros.
    // Here the first 1536 bytes add up to 65536 and the stored sum (not read) counts as 0.
    newCard(0xEA);
    std::vector<uint8_t> page(1536, 0);
    std::memcpy(page.data(), "ZEZ9286M", 8); // 543
    for (int i = 0; i < 254; ++i)
        page[100 + i] = 0xFF;
    page[354] = 223;
    card->poke(0, page.data(), page.size());
    const std::string dump = path("k.tmp");
    for (int run = 0; run < 3; ++run) // the same every time
        EXPECT_EQ(zkaReadBlockData(dump.c_str(), 'M'), ZKA_OK);
    page[354] = 224;
    card = std::make_shared<cardsim::CardImage>(0xEA);
    card->poke(0, page.data(), page.size());
    adapter.insert(card);
    EXPECT_EQ(zkaReadBlockData(dump.c_str(), 'M'), ZKA_ERR_SUM);
}

TEST_F(DataCard, CurrentRegistrationAreaChangesOnlyWhenTheImageIsComplete)
{
    auto setCurrent = [&](uint8_t owner) {
        std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
        ASSERT_EQ(zkaReadKanri(OWNER_AREAMAP, buf.data(), 512, 'S'), ZKA_OK);
        buf[3] = owner;
        ASSERT_EQ(zkaWriteKanri(OWNER_AREAMAP, buf.data(), 512, 'S'), ZKA_OK);
    };
    const std::string in = path("Touroku.dat");
    writeFile(in, pattern(65536, 12));
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
    setCurrent(OWNER_TOUROKU2);
    // The old image is erased (the area map written with it), then the adapter fails on the
    // first new block.
    adapter.addFault({Fault::StatusAA, 0x03, 1});
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_ERR_ADAPTER);
    EXPECT_EQ(area(OWNER_AREAMAP, 512)[3], OWNER_TOUROKU2);
    EXPECT_EQ(entriesOf(OWNER_TOUROKU), 0);
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
    EXPECT_EQ(area(OWNER_AREAMAP, 512)[3], OWNER_TOUROKU);
    setCurrent(OWNER_TOUROKU2);
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, ""), ZKA_OK);
    EXPECT_EQ(area(OWNER_AREAMAP, 512)[3], OWNER_TOUROKU);
}

TEST_F(DataCard, UnreadableInputsAndIncompleteAreasChangeNothing)
{
    const std::string image = path("Touroku.dat");
    writeFile(image, pattern(65536, 13));
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, image.c_str()), ZKA_OK);
    writeText(path("main.hex"), s2(0xF90000, {'V', '1', '0'}));
    ASSERT_EQ(zkaWriteTouroku(OWNER_MAIN, path("main.hex").c_str()), ZKA_OK);

    // Directories named like input files, and a null name (only an empty name erases).
    for (const char *name : {"dir.hex", "dir.dat", "dir.tmp"})
        ASSERT_TRUE(std::filesystem::create_directory(path(name)));
    uint16_t flags[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const uint64_t erasesBefore = adapter.stats().erases;
    EXPECT_EQ(zkaWriteTouroku(OWNER_MAIN, path("dir.hex").c_str()), ZKA_ERR_FILE_OPEN);
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, path("dir.dat").c_str()), ZKA_ERR_FILE_OPEN);
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, nullptr), ZKA_ERR_NO_FILENAME);
    EXPECT_EQ(zkaWriteBlockData(path("dir.tmp").c_str(), flags, 'S'), ZKA_ERR_FILE_OPEN);

    // Map areas are written whole: a part would leave a sum that never matches.
    std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
    ASSERT_EQ(zkaReadKanri(OWNER_SINDEX1, buf.data(), 1024, 'S'), ZKA_OK);
    EXPECT_EQ(zkaWriteKanri(OWNER_SINDEX1, buf.data(), 512, 'S'), ZKA_ERR_BLOCK_NAME);
    EXPECT_EQ(zkaWriteKanri(OWNER_AREAMAP, buf.data(), 511, 'S'), ZKA_ERR_BLOCK_NAME);
    EXPECT_EQ(adapter.stats().erases, erasesBefore);

    uint8_t version[3] = {};
    ASSERT_EQ(zkaReadProgVer(OWNER_MAIN, version), ZKA_OK);
    EXPECT_EQ(version[2], '0');
    ASSERT_EQ(zkaReadTouroku(OWNER_TOUROKU, path("back.dat").c_str()), ZKA_OK);
    EXPECT_EQ(readFile(path("back.dat")), readFile(image));
    EXPECT_EQ(area(OWNER_SINDEX1, 1024)[0], 0);
}

TEST_F(DataCard, ReplacingAnAreaOnAFullCard)
{
    // 60 blocks of data and the 4-block registration image: no free area block left.
    const std::string bb = path("bb.dat"), in = path("Touroku.dat"), out = path("back.dat");
    writeFile(bb, pattern(60 * 16384, 14));
    ASSERT_EQ(zkaWriteTouroku(OWNER_BBDATA, bb.c_str()), ZKA_OK);
    writeFile(in, pattern(65536, 15));
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
    ASSERT_EQ(entriesOf(OWNER_FREE), 0);
    auto map = area(OWNER_AREAMAP, 512);
    std::vector<uint32_t> own;
    for (uint32_t e = 0; e < 64; ++e)
        if (map[16 + e] == OWNER_TOUROKU)
            own.push_back(32 + e);
    ASSERT_EQ(own.size(), 4u);

    // A block of its own going bad while the new image is written: it runs out of blocks after
    // three and keeps them.
    const auto image = pattern(65536, 16);
    writeFile(in, image);
    adapter.addFault({Fault::CompletionBB, 0x03, 1});
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_ERR_NO_BLOCKS);
    EXPECT_EQ(entriesOf(OWNER_TOUROKU), 3);
    EXPECT_EQ(le16(kanri('S'), 14), 1u);
    ASSERT_EQ(zkaReadTouroku(OWNER_TOUROKU, out.c_str()), ZKA_OK);
    EXPECT_EQ(readFile(out), std::vector<uint8_t>(image.begin(), image.begin() + 3 * 16384));

    // One of those going bad while it is erased: too few blocks are left, the area stays empty.
    map = area(OWNER_AREAMAP, 512);
    for (uint32_t e = 0; e < 64; ++e)
        if (map[16 + e] == OWNER_TOUROKU) {
            card->setBad(32 + e, false);
            break;
        }
    writeFile(in, pattern(3 * 16384, 17));
    EXPECT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_ERR_FULL_ERASE);
    EXPECT_EQ(entriesOf(OWNER_TOUROKU), 0);
    EXPECT_EQ(entriesOf(OWNER_FREE), 2);
    EXPECT_EQ(le16(kanri('S'), 14), 2u);
    EXPECT_EQ(zkaReadTouroku(OWNER_TOUROKU, out.c_str()), ZKA_ERR_NO_AREA);
}

TEST_F(CardTest, OtherDevicesCardsAreFormattedByTheirOwnMaps)
{
    // Each kind keeps its block map at its own offset: block 10 marked bad there, block 11 in use
    // (erased by the format), block 12 free (left as it is), everything else free.
    const struct {
        const char *id;
        size_t mapOffset;
    } kinds[] = {{"QM-K52R1", 160}, {"LNX-H207", 342}, {"IVR518-T", 342},
                 {"QM-K52R2", 304}, {"RUD-6127", 592}, {"ABCDEFGH", 592}};
    for (const auto &k : kinds) {
        newCard(0x73);
        std::vector<uint8_t> block0(5120, 0xFF);
        std::memcpy(block0.data(), k.id, 8);
        block0[k.mapOffset] = 0x42;
        block0[k.mapOffset + 10] = OWNER_BAD;
        block0[k.mapOffset + 11] = 0x42;
        card->poke(0, block0.data(), block0.size());
        card->fillBlock(11, 0x00);
        card->fillBlock(12, 0x00);
        adapter.clearStats();
        ASSERT_EQ(zkaCardFormat('M'), ZKA_OK) << k.id;
        EXPECT_EQ(adapter.stats().erases, 1u + 1u) << k.id; // block 11 and block 0
        const auto m = kanri('M');
        EXPECT_EQ(m[544 + 10], OWNER_BAD) << k.id;
        EXPECT_EQ(m[31], 1) << k.id;
        EXPECT_EQ(m[544 + 11], OWNER_FREE) << k.id;
        EXPECT_EQ(card->page(11 * 32)[0], 0xFF) << k.id;
        EXPECT_EQ(card->page(12 * 32)[0], 0x00) << k.id;
        EXPECT_EQ(le16(m, 16), 1024u - 16u) << k.id;
    }
}

TEST_F(CardTest, FormatAfterAnInterruptedManagementWriteKeepsTheBadMarks)
{
    // A card left by a management write that went page by page, its ID page last, and was pulled
    // before that page: it reads as blank, but the body left in block 0 tells the format which
    // blocks were bad and that the blocks holding data are to be erased, not taken for bad ones.
    // A data card does not even read blank: its map areas give its management block back, bad
    // marks included (block 5, among the map area blocks, reads as not erased).
    const struct {
        int kind;
        uint32_t pages; // management pages
        size_t map;
        unsigned mapBlocks;
        bool readsBlank;
    } kinds[] = {{'M', 6, 544, 1024, true}, {'S', 2, 16, 1006, false}};
    for (const auto &k : kinds) {
        newCard(0x73);
        for (uint32_t b : {5u, 200u, 600u})
            card->setBad(b);
        ASSERT_EQ(zkaCardFormat(k.kind), ZKA_OK);
        const std::string in = path("data.dat");
        writeFile(in, pattern(65536, 18));
        if (k.kind == 'M')
            ASSERT_EQ(zkaWriteMessage(1, in.c_str()), ZKA_OK);
        else
            ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
        auto m = kanri(k.kind);
        card->eraseBlock(0);
        card->poke(512, m.data() + 512, (k.pages - 1) * 512);
        std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
        ASSERT_EQ(zkaReadKanri(OWNER_KANRI, buf.data(), 0, k.kind), k.readsBlank ? ZKA_ERR_UNFORMATTED : ZKA_OK);
        if (k.readsBlank) {
            ASSERT_EQ(zkaCardFormat(k.kind), ZKA_OK);
        }
        m = kanri(k.kind);
        std::vector<unsigned> bad;
        for (unsigned b = 1; b < k.mapBlocks; ++b)
            if (m[k.map + b] == OWNER_BAD)
                bad.push_back(b);
        EXPECT_EQ(bad, (std::vector<unsigned>{5, 200, 600})) << char(k.kind);
        EXPECT_EQ(le16(m, k.kind == 'M' ? 18 : 14), k.kind == 'M' ? 2u : 3u) << char(k.kind);
    }
}
