#include "cardlib/SRecord.h"

#include "cardlib/ZKAC9286.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace cardlib {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr int kNotHex = -1;
constexpr int kLineEnded = -2;

// Two hexadecimal characters at at; kLineEnded when the line ends before them, kNotHex when they are
// not hexadecimal.
int hexByte(const std::string &line, size_t at)
{
    if (at + 2 > line.size())
        return kLineEnded;
    const int hi = hexDigit(line[at]), lo = hexDigit(line[at + 1]);
    return hi < 0 || lo < 0 ? kNotHex : hi << 4 | lo;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool blankLine(const std::string &line)
{
    for (char c : line)
        if (!isBlank(c))
            return false;
    return true;
}

// The next line without its line end (LF, CR LF or a CR alone); false at the end of the file.
bool readLine(std::FILE *file, std::string &line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\r') {
            const int next = std::getc(file);
            if (next != '\n' && next != EOF)
                std::ungetc(next, file);
            break;
        }
        line.push_back(char(c));
    }
    return any;
}

// True when nothing but blanks is left in the file.
bool restIsBlank(std::FILE *file)
{
    int c;
    while ((c = std::getc(file)) != EOF)
        if (!isBlank(char(c)))
            return false;
    return true;
}

// The length of the whole record at s ("S", a type digit, a byte count and the bytes it counts, all
// hexadecimal); 0 when there is none.
size_t wholeRecord(const std::string &line, size_t s)
{
    if (s + 1 >= line.size() || line[s + 1] < '0' || line[s + 1] > '9')
        return 0;
    const int count = hexByte(line, s + 2);
    if (count < 0)
        return 0;
    for (int i = 1; i <= count; ++i)
        if (hexByte(line, s + 2 + 2 * size_t(i)) < 0)
            return 0;
    return 2 + 2 * (size_t(count) + 1);
}

// True when the line holds a record after the one at its first "S" (at s): an "S" and a type digit.
bool furtherRecord(const std::string &line, size_t s)
{
    for (size_t at = line.find('S', s + 1); at != std::string::npos; at = line.find('S', at + 1))
        if (at + 1 < line.size() && line[at + 1] >= '0' && line[at + 1] <= '9')
            return true;
    return false;
}

bool holdsNul(const std::string &line, size_t length)
{
    return std::memchr(line.data(), '\0', length) != nullptr;
}

SRecordRead fieldFault(int value, int line, const char *what)
{
    return {value == kLineEnded ? SRecordFault::CutShort : SRecordFault::NotHex, line, what};
}

} // namespace

bool programWindow(uint8_t owner, ProgramWindow &window)
{
    switch (owner) {
    case OWNER_MAIN: window = MainProgramWindow; return true;
    case OWNER_LINE: window = LineProgramWindow; return true;
    case OWNER_RP: window = RPProgramWindow; return true;
    default: return false;
    }
}

SRecordRead readSRecords(std::FILE *file, const std::function<void(const SRecordData &)> &onData)
{
    std::string line;
    // The last line that is not blank, where a file cut short ends.
    std::string last;
    int lastNo = 0;
    int lineNo = 0;
    std::vector<uint8_t> bytes;
    while (readLine(file, line)) {
        ++lineNo;
        if (!blankLine(line)) {
            last = line;
            lastNo = lineNo;
        }
        const size_t s = line.find('S');
        if (s != std::string::npos && s + 1 < line.size() && line[s + 1] == '8') {
            // The end record: what follows it is not read, but its own characters are, and an end
            // record the file ends inside is a file cut short like any other.
            const size_t whole = wholeRecord(line, s);
            if (holdsNul(line, whole ? s + whole : line.size()))
                return {SRecordFault::Nul, lineNo, "end record"};
            if (!restIsBlank(file))
                last.clear();
            break;
        }
        if (holdsNul(line, line.size()))
            return {SRecordFault::Nul, lineNo, "line"};
        if (s == std::string::npos)
            continue;
        if (s + 1 >= line.size() || line[s + 1] != '2') {
            if (furtherRecord(line, s))
                return {SRecordFault::Joined, lineNo, "a further record"};
            continue;
        }
        // Byte count, then that many bytes: 3 address bytes, the data and the checksum.
        const size_t at = s + 2;
        const int count = hexByte(line, at);
        if (count < 0)
            return fieldFault(count, lineNo, "byte count");
        if (count < 4)
            return {SRecordFault::ByteCount, lineNo, "byte count"};
        bytes.resize(size_t(count));
        unsigned sum = unsigned(count);
        for (int i = 1; i <= count; ++i) {
            const int b = hexByte(line, at + 2 * size_t(i));
            if (b < 0)
                return fieldFault(b, lineNo, i <= 3 ? "address" : i < count ? "data" : "checksum");
            bytes[size_t(i) - 1] = uint8_t(b);
            sum += unsigned(b);
        }
        if ((sum & 0xFF) != 0xFF)
            return {SRecordFault::Checksum, lineNo, "checksum"};
        // The bytes counted hold no "S"; what follows them does not either, unless it is a record.
        if (furtherRecord(line, s))
            return {SRecordFault::Joined, lineNo, "a further record after the checksum"};
        const uint32_t address = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
        onData({address, bytes.data() + 3, uint32_t(count) - 4});
    }
    if (std::ferror(file))
        return {SRecordFault::Unreadable, 0, "file"};
    if (!last.empty()) {
        const size_t s = last.find('S');
        if (s != std::string::npos && !wholeRecord(last, s))
            return {SRecordFault::CutShort, lastNo, "the last record"};
    }
    return {};
}

bool inWindow(const ProgramWindow &window, const SRecordData &record)
{
    return record.address >= window.first && uint64_t(record.address) + record.count <= uint64_t(window.last) + 1;
}

SRecordRead readSRecordImage(std::FILE *file, const ProgramWindow &window, uint8_t fill, std::vector<uint8_t> &image,
                             uint32_t &usedBytes)
{
    image.assign(window.bytes(), fill);
    usedBytes = 0;
    return readSRecords(file, [&](const SRecordData &record) {
        if (record.count == 0 || !inWindow(window, record))
            return;
        const uint32_t offset = record.address - window.first;
        std::memcpy(image.data() + offset, record.bytes, record.count);
        usedBytes = std::max(usedBytes, offset + record.count);
    });
}

} // namespace cardlib
