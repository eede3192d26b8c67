// Pieces of the library without a card: command blocks, card IDs, sums, S-records, the choice of
// tally index copy.

#include "cardlib/Adapter.h"
#include "cardlib/CardLayout.h"
#include "cardlib/SRecord.h"
#include "cardlib/TransportSelect.h"
#include "cardlib/ZKAC9286.h"

#include "SRecordText.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace cardlib;

namespace {

std::FILE *textFile(QTemporaryDir &dir, const std::string &text)
{
    const std::string p = dir.filePath("f.txt").toStdString();
    std::FILE *f = std::fopen(p.c_str(), "w+b");
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

} // namespace

TEST(CommandBlock, AddressSplitsByPagesPerBlock)
{
    uint8_t block[32];
    const struct {
        uint32_t pagesPerBlock;
        uint8_t command;
        uint32_t address;
        uint16_t blockNo;
        uint8_t page;
        uint8_t whole;
    } cases[] = {
        {32, 0x02, 32 * 700 + 5, 700, 5, 0}, {32, 0x12, 32 * 2047, 2047, 31, 1}, {16, 0x03, 16 * 9 + 15, 9, 15, 0},
        {8, 0x13, 8 * 100, 100, 7, 1},       {32, 0x04, 12345, 0, 0, 0},
    };
    for (const auto &c : cases) {
        state().geometry.pagesPerBlock = c.pagesPerBlock;
        ASSERT_EQ(buildCommandBlock(c.command, c.address, block), 32u);
        EXPECT_EQ(std::memcmp(block, "ZKA-100 ", 8), 0);
        EXPECT_EQ(std::memcmp(block + 24, " ZKA-END", 8), 0);
        EXPECT_EQ(block[8], c.command & 0xEF);
        EXPECT_EQ(block[9] | block[10] << 8, c.blockNo);
        EXPECT_EQ(block[11], c.page);
        EXPECT_EQ(block[12], c.whole);
        for (int i = 13; i < 24; ++i)
            EXPECT_EQ(block[i], 0);
    }
}

TEST(CardLayout, CardIdsIgnoreCaseAndBlankNeedsThreeErasedBytes)
{
    const struct {
        const char *bytes;
        uint8_t kind;
    } cases[] = {{"ZEZ9286M", KIND_M},       {"zez9286m", KIND_M},      {"ZEZ9286S", KIND_S},
                 {"QM-K52R1", KIND_QMK52R1}, {"TK-906-3", KIND_TK9063}, {"rud-6127", KIND_RUD6127},
                 {"HELLO!!!", KIND_OTHER},   {"\xFF\xFF\xFF" "ABCDE", KIND_BLANK}, {"\xFF\xFF" "ABCDEF", KIND_OTHER}};
    for (const auto &c : cases)
        EXPECT_EQ(classifyCard(reinterpret_cast<const uint8_t *>(c.bytes)), c.kind) << c.bytes;
}

TEST(CardLayout, AreaChecksumStoresFfffForAnErasedArea)
{
    uint8_t area[1024];
    std::memset(area, 0xFF, sizeof area);
    size_t length = 0;
    const uint16_t sum = areaChecksum(area, OWNER_AREAMAP, length, true);
    EXPECT_EQ(length, 510u);
    EXPECT_EQ(getLe16(area + 510), 0xFFFF);
    EXPECT_NE(sum, 0xFFFF); // so an erased area never reads back as valid
    std::memset(area, 0, sizeof area);
    area[0] = 200;
    area[1021] = 100;
    EXPECT_EQ(areaChecksum(area, OWNER_SINDEX2, length, true), 300);
    EXPECT_EQ(length, 1022u);
    EXPECT_EQ(getLe16(area + 1022), 300);
    EXPECT_EQ(areaChecksum(area, 0x42, length, false), 0);
}

TEST(TallyIndex, NewerCopyByGenerationAndValidity)
{
    uint8_t a[16] = {}, b[16] = {};
    const struct {
        uint8_t genA, stampA, genB, stampB;
        int expected; // 1 first, 2 second, 0 none
    } cases[] = {
        {0, 0, 1, 0, 2},       {1, 0, 2, 0, 2},       {2, 0, 0, 0, 2},       {1, 0, 0, 0, 1},
        {1, 0, 1, 0, 1},       {0, 0, 1, 0xFF, 1},    {0, 0xFF, 1, 0xFF, 0}, {3, 0, 2, 0, 2},
        {0xFF, 0, 0xFF, 0, 0}, {2, 0xFF, 0, 0, 2},
    };
    for (const auto &c : cases) {
        a[0] = c.genA;
        a[4] = c.stampA;
        b[0] = c.genB;
        b[4] = c.stampB;
        const uint8_t *chosen = selectTallyIndex(a, b);
        const int got = chosen == a ? 1 : chosen == b ? 2 : 0;
        EXPECT_EQ(got, c.expected) << int(c.genA) << "/" << int(c.genB);
    }
}

// A record lands whole at its address less the window's first address, or not at all: one that
// reaches past either end of the window is skipped, however much of it lies inside.
TEST(SRecords, RecordsLandWholeInsideTheWindowOrNotAtAll)
{
    QTemporaryDir dir;
    ProgramWindow w{};
    ASSERT_TRUE(programWindow(OWNER_MAIN, w));
    const std::string text = "junk line\r\n" + std::string("S0030000FC\r\n")    // other type ignored
                             + s2(0xF8FFFE, {0xA1, 0xA2, 0xA3, 0xA4})              // straddles the start
                             + s2(0xF90010, {0x10, 0x11})                          // gap before it
                             + s2(0xF90008, {0x08})                                // out of order
                             + "  " + s2(0xFBFFFF, {0xEE, 0xEF})                   // straddles the end
                             + "S804000000FB\r\n" + s2(0xF90020, {0x20});          // after S8: ignored
    for (const uint8_t fill : {uint8_t(0xFF), uint8_t(0x00)}) {
        SCOPED_TRACE(int(fill));
        std::FILE *f = textFile(dir, text);
        std::vector<uint8_t> image;
        uint32_t used = 0;
        ASSERT_TRUE(readSRecordImage(f, w, fill, image, used).ok());
        std::fclose(f);
        ASSERT_EQ(image.size(), 196608u);
        EXPECT_EQ(used, 0x12u);
        std::vector<uint8_t> expected(196608, fill);
        expected[8] = 0x08;
        expected[0x10] = 0x10;
        expected[0x11] = 0x11;
        EXPECT_EQ(image, expected);
    }
    // A record whose last byte is the window's last address lies inside it.
    std::FILE *f = textFile(dir, s2(0xFBFFFE, {0xEE, 0xEF}));
    std::vector<uint8_t> image;
    uint32_t used = 0;
    ASSERT_TRUE(readSRecordImage(f, w, 0xFF, image, used).ok());
    std::fclose(f);
    EXPECT_EQ(used, 196608u);
    EXPECT_EQ(image[196606], 0xEE);
    EXPECT_EQ(image[196607], 0xEF);
    EXPECT_EQ(image[196605], 0xFF);
}

TEST(SRecords, BadRecordsAreAFormatError)
{
    QTemporaryDir dir;
    ProgramWindow w{};
    ASSERT_TRUE(programWindow(OWNER_LINE, w));
    std::string good = s2(0x0E8000, {1, 2, 3});
    std::string badSum = good;
    badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
    // The last: a lower-case type letter before a whole record, as one bit changed leaves "S2".
    const std::string cases[] = {badSum, "S203E80000\r\n", "S2080E8000010203\r\n", "S2070E8000010G0304\r\n", good + "s2" + good.substr(2)};
    for (const std::string &text : cases) {
        std::FILE *f = textFile(dir, text);
        std::vector<uint8_t> image;
        uint32_t used = 0;
        EXPECT_FALSE(readSRecordImage(f, w, 0xFF, image, used).ok()) << text;
        std::fclose(f);
    }
}

namespace {

struct Reading {
    SRecordRead read;
    std::vector<uint32_t> addresses; // of the data records given, in order
};

// Read for the main program's window.
Reading readText(QTemporaryDir &dir, const std::string &text)
{
    std::FILE *f = textFile(dir, text);
    Reading r;
    r.read = readSRecords(f, MainProgramWindow, [&r](const SRecordData &d) { r.addresses.push_back(d.address); });
    std::fclose(f);
    return r;
}

std::string withAt(std::string text, size_t at, char c)
{
    text[at] = c;
    return text;
}

// A main program of n records of 16 bytes after a header line: record k on line k + 2.
std::string longProgram(int n)
{
    std::string text = "S0030000FC\r\n";
    for (int k = 0; k < n; ++k)
        text += s2(0xF90000 + 16 * uint32_t(k), std::vector<uint8_t>(16, uint8_t(k)));
    return text + "S804000000FB\r\n";
}

// The text with its CRLF line ends as CR, or as LF.
std::string cr(std::string text)
{
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1))
        text.erase(at + 1, 1);
    return text;
}

std::string lf(std::string text)
{
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

// A line without its line end.
std::string bare(const std::string &line) { return line.substr(0, line.find('\r')); }

size_t lineStart(const std::string &text, int line)
{
    size_t at = 0;
    for (int l = 1; l < line; ++l)
        at = text.find('\n', at) + 1;
    return at;
}

} // namespace

// Every rule of the reading, the card library's and the programs' loader's alike: what is a record,
// what is passed over, where the reading ends and what makes a file damaged, at which line.
TEST(SRecords, OneReaderForEveryRule)
{
    using F = SRecordFault;
    const std::string head = "S0030000FC\r\n" + s2(0xF90000, {1, 0, 0}); // lines 1 and 2
    const std::string b = "S206F90100556644\r\n";                     // line 3: 55 66 at F90100
    ASSERT_EQ(b, s2(0xF90100, {0x55, 0x66}));
    const std::string c = s2(0xF90200, {0x77});                        // line 4
    const std::string end = "S804000000FB\r\n";
    const std::vector<uint32_t> both = {0xF90000, 0xF90100};
    const std::vector<uint32_t> all = {0xF90000, 0xF90100, 0xF90200};
    const std::string page(4096, '\0');
    const std::string many = longProgram(300);
    std::string pageAtLine = many, pageMidLine = many;
    pageAtLine.replace(lineStart(many, 130), page.size(), page);
    pageMidLine.replace(lineStart(many, 130) + 20, page.size(), page);
    struct Case {
        const char *name;
        std::string text;
        F fault;
        int line;
        std::vector<uint32_t> read; // checked when the file is read whole
    };
    const Case cases[] = {
        {"records up to the end record", head + b + end, F::None, 0, both},
        {"no end record: read to the end", head + b, F::None, 0, both},
        {"LF line ends, lower-case digits", "S0030000FC\n" + std::string("S206f90100556644\n") + "S804000000FB", F::None, 0, {0xF90100}},
        {"nothing after the end record is read", head + end + b + "S206F9GG\r\nS2\r\nS\r\n" + page + withAt(b, 15, '5'), F::None, 0, {0xF90000}},
        {"a cut line and NULs after the end record", head + end + "S2" + page, F::None, 0, {0xF90000}},
        {"NULs after the whole end record on its line", head + "S804000000FB" + page, F::None, 0, {0xF90000}},
        {"a record from the first S of its line", "  x" + head + "\t" + b + end, F::None, 0, both},
        {"lines without S, cut lines of lower-case s and other types passed over",
         head + "junk line\r\ns206F901005566\r\nS5030001FB\r\nS3\r\nS9\r\nS1130000\r\nS\r\n" + b + end, F::None, 0, both},
        {"a whole S9 last, no end record", head + b + "S9030000FC", F::None, 0, both},
        {"a cut lower-case line last", head + b + "s2", F::None, 0, both},
        {"an end record cut, a line after it", head + "S804\r\n" + b, F::None, 0, {0xF90000}},
        {"wrong checksum", head + withAt(b, 15, '5') + end, F::Checksum, 3, {}},
        {"byte count below 4", head + "S203F90100FF\r\n" + end, F::ByteCount, 3, {}},
        {"a bad digit in the byte count", head + withAt(b, 3, 'G') + end, F::NotHex, 3, {}},
        {"a bad digit in the address", head + withAt(b, 6, 'g') + end, F::NotHex, 3, {}},
        {"a bad digit in the data", head + withAt(b, 11, 'Z') + end, F::NotHex, 3, {}},
        {"a bad digit in the checksum", head + withAt(b, 14, ' ') + end, F::NotHex, 3, {}},
        {"a line shorter than its count", head + "S206F901005566\r\n" + end, F::CutShort, 3, {}},
        {"the file cut inside the address", head + b.substr(0, 7), F::CutShort, 3, {}},
        {"the file cut after S", head + "S", F::CutShort, 3, {}},
        {"the file cut after S, blank lines after it", head + "S\r\n\r\n \t\r\n", F::CutShort, 3, {}},
        {"a bare S8 last", head + "S8", F::CutShort, 3, {}},
        {"the end record cut just before its checksum", head + "S804000000", F::CutShort, 3, {}},
        {"the file cut inside an S9 record", head + "S9030", F::CutShort, 3, {}},
        {"a page of NULs from a line start", pageAtLine, F::Nul, 130, {}},
        {"a page of NULs from mid-line", pageMidLine, F::Nul, 130, {}},
        {"a NUL in a line otherwise passed over", head + std::string("S0\0\0FC\r\n", 8) + end, F::Nul, 3, {}},
        {"a NUL in a data record", head + withAt(b, 10, '\0') + end, F::Nul, 3, {}},
        {"a NUL inside the end record", head + std::string("S804\0\0\0\0\0\0FB\r\n", 14), F::Nul, 3, {}},
        {"the first fault in the file counts", head + withAt(b, 15, '5') + page, F::Checksum, 3, {}},
        // A lone CR ends a line as CRLF and LF do.
        {"CR line ends", cr(head + b + end), F::None, 0, both},
        {"CR line ends, no header", cr(s2(0xF90000, {1, 0, 0}) + b + c + end), F::None, 0, all},
        {"CR line ends, the lines counted", cr(head + b + withAt(c, 13, '0') + end), F::Checksum, 4, {}},
        {"CR CR LF: a blank line between", head + bare(b) + "\r\r\n" + withAt(c, 13, '0') + end, F::Checksum, 5, {}},
        {"the LF of a CRLF flipped to VT: the CR ends the line", head + bare(b) + "\r\v" + c + end, F::None, 0, all},
        // A further record on a line would be dropped unseen: the file is refused at that line.
        {"two records joined", head + bare(b) + c + end, F::Joined, 3, {}},
        {"two records joined by a space", head + bare(b) + " " + c + end, F::Joined, 3, {}},
        {"two records joined by a CR", head + bare(b) + "\r" + c + end, F::None, 0, all},
        {"an LF flipped to VT", lf(head + bare(b) + "\v" + c + end), F::Joined, 3, {}},
        {"an LF flipped to BS", lf(head + bare(b) + "\b" + c + end), F::Joined, 3, {}},
        {"a record joined to the end record", head + bare(b) + end, F::Joined, 3, {}},
        {"a record after a whole header", bare(head.substr(0, 12)) + b + end, F::Joined, 1, {}},
        {"a record after a cut S3 line", head + "S3" + b + end, F::Joined, 3, {}},
        {"a record in a line that is none", head + "Sum: " + b + end, F::Joined, 3, {}},
        // Other text after the checksum is not read, nor compared with the byte count.
        {"other text after the checksum", head + bare(b) + "12 ; s2 line\tSx\r\n" + c + end, F::None, 0, all},
        {"a record after the end record on its line", head + bare(end) + b, F::None, 0, {0xF90000}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = readText(dir, c.text);
        EXPECT_EQ(r.read.fault, c.fault);
        EXPECT_EQ(r.read.line, c.line);
        if (c.fault == F::None) {
            EXPECT_EQ(r.addresses, c.read);
        }
    }
    // Read whole, the long program gives every record.
    EXPECT_EQ(readText(dir, many).addresses.size(), 300u);

    // A directory opens and fails its first read.
    std::FILE *f = std::fopen(dir.path().toStdString().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readSRecords(f, MainProgramWindow, [](const SRecordData &) {}).fault, F::Unreadable);
    std::fclose(f);
}

// The data records are the S2 lines; every other line is passed over, as the layouts assemblers
// write hold them: a header before each section, S1 / S3 records of another address width among the
// S2 ones, count and end records of every width, text. A line is a data record whose start was
// damaged only when, read as the S2 record it would be (its first two characters taken as "S2", or a
// lost "S" or "S2" put back), it is whole, adds up and lands in the window: then the file is refused
// at that line, also where a count record after it disagrees.
TEST(SRecords, ADamagedRecordStartIsToldByWhereItWouldLand)
{
    using F = SRecordFault;
    const std::string head = "S0030000FC\r\n" + s2(0xF90000, {1, 0, 0}); // lines 1 and 2
    const std::string b = s2(0xF90100, {0x55, 0x66});                  // line 3
    const std::string c = s2(0xF90200, {0x77});                        // line 4
    const std::string end = "S804000000FB\r\n";
    const std::vector<uint32_t> all = {0xF90000, 0xF90100, 0xF90200};
    const auto typed = [](const std::string &line, const std::string &type) { return type + line.substr(2); };
    // An S1 record at 0x0100 and an S3 one at 0x00000100, each holding 0xAA 0xBB, with their checksums.
    const std::string s1 = "S1050100AABB94\r\n", s3 = "S30700000100AABB92\r\n";
    struct Case {
        std::string name;
        std::string text;
        F fault;
        int line;
        std::vector<uint32_t> read; // checked when the file is read whole
    };
    std::vector<Case> cases = {
        // Layouts assemblers write: every S2 record read.
        {"a header before each section", head + b + "S007000044415441DE\r\n" + c + end, F::None, 0, all},
        {"S1 records before the S2 records", s1 + s1 + head + b + c + end, F::None, 0, all},
        {"S1 and S3 records among and after the S2 records", head + s1 + b + s3 + c + s1 + s3 + end, F::None, 0, all},
        {"count records counting the records of every width", head + s1 + b + "S5030003F9\r\n" + s3 + c + "S604000005F6\r\n" + end,
         F::None, 0, all},
        {"end records of other widths", head + "S70500000000FA\r\n" + b + "S9030000FC\r\n" + c + end, F::None, 0, all},
        {"headers before the first data record", "S0030000FC\r\nS0030000FC\r\n" + s2(0xF90000, {1, 0, 0}) + b + c + end, F::None, 0, all},
        {"text holding S and a digit", "Sample S1 file\r\n" + head + "; see S2 records below\r\n" + b + "; S8 ends it\r\n" + c + end,
         F::None, 0, all},
        {"text holding S and a digit last", head + b + c + "Sample S1 file", F::None, 0, all},
        {"a whole data record after other text", head + "x" + b + c + end, F::None, 0, all},
        {"a comment whose digits add up", head + "# 030000FC\r\n" + b + c + end, F::None, 0, all},
        {"a record of a type that does not exist, outside the window", head + typed(s2(0x000100, {1}), "S4") + b + c + end, F::None, 0, all},
        {"a data record outside the window as S3", head + typed(s2(0xFC0000, {1}), "S3") + b + c + end, F::None, 0, all},
        // Records of no data record's type alone: nothing read.
        {"S3 records alone", typed(s2(0xF90000, {1, 0, 0}), "S3") + typed(b, "S3"), F::None, 0, {}},
        {"a file in lower-case s", "s0030000fc\r\n" + typed(s2(0xF90000, {1, 0, 0}), "s2") + typed(b, "s2") + "s804000000fb\r\n", F::None, 0, {}},
        // A count record that does not count the data records before it.
        {"a count record counting one record too few", head + b + "S5030001FB\r\n" + c + end, F::RecordCount, 4, {}},
        {"a 24-bit count record counting one too many", head + b + "S604000003F8\r\n" + c + end, F::RecordCount, 4, {}},
        {"a count record of the other width's length", head + b + "S504000002F9\r\n" + c + end, F::RecordCount, 4, {}},
        // A data record whose start was damaged: refused at its line.
        {"a record type that does not exist, inside the window", head + typed(b, "S4") + c + end, F::RecordType, 3, {}},
        {"the first data record as S3, S2 records after it", "S0030000FC\r\n" + typed(s2(0xF90000, {1, 0, 0}), "S3") + b + c + end,
         F::RecordType, 2, {}},
        {"the first data record as S0, a count record after it", "S0030000FC\r\n" + typed(s2(0xF90000, {1, 0, 0}), "S0") + b + c
         + "S5030003F9\r\n" + end, F::RecordType, 2, {}},
        {"the S lost", head + b.substr(1) + c + end, F::RecordType, 3, {}},
        {"the S a space", head + " " + b.substr(1) + c + end, F::RecordType, 3, {}},
        {"the S2 lost", head + b.substr(2) + c + end, F::RecordType, 3, {}},
        {"the first record's S lost", s2(0xF90000, {1, 0, 0}).substr(1) + b + c + end, F::RecordType, 1, {}},
        {"a lower-case s2 among S2 records", head + typed(b, "s2") + c + end, F::RecordType, 3, {}},
    };
    // Every one-bit change of the data record's "S2" on line 3: refused there, also as "S0" after the
    // data, as "S3" and as "S6", a count record that would count no records.
    const std::string type = "S2";
    for (size_t at = 0; at < 2; ++at)
        for (int bit = 0; bit < 8; ++bit) {
            std::string damaged = type;
            damaged[at] = char(damaged[at] ^ (1 << bit));
            cases.push_back({"S2 read as \"" + damaged + "\"", head + typed(b, damaged) + c + end, F::RecordType, 3, {}});
        }
    QTemporaryDir dir;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Reading r = readText(dir, k.text);
        EXPECT_EQ(r.read.fault, k.fault);
        EXPECT_EQ(r.read.line, k.line);
        if (k.fault == F::None) {
            EXPECT_EQ(r.addresses, k.read);
        }
    }
}

TEST(Settings, EnvironmentBeforeTheFileBesideTheLibrary)
{
    // Linked statically here, the "library" is this test program.
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    std::string conf = exe;
    conf = conf.substr(0, conf.rfind('/') + 1) + "ZKAC9286.conf";
    {
        std::ofstream out(conf);
        out << "# adapter ids\n vid = 0x1234 \npid=ABCD # the product\ntransport=sim:/tmp/x.sock\n";
    }
    unsetenv("ZKAC9286_USB_VID");
    setenv("ZKAC9286_USB_PID", "0x0042", 1);
    EXPECT_EQ(setting("ZKAC9286_USB_VID", "vid"), "0x1234");
    EXPECT_EQ(setting("ZKAC9286_USB_PID", "pid"), "0x0042");
    EXPECT_EQ(setting("ZKAC9286_TRANSPORT_UNSET_IN_TEST", "transport"), "sim:/tmp/x.sock");
    EXPECT_EQ(setting("ZKAC9286_NONE", "none"), "");
    std::remove(conf.c_str());
    EXPECT_EQ(setting("ZKAC9286_USB_VID", "vid"), "");
}
