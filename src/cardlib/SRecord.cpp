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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The byte count at at and the bytes it counts, all hexadecimal; false when the line holds no whole
// record there.
bool countedBytes(const std::string &line, size_t at, std::vector<uint8_t> &bytes)
{
    const int count = hexByte(line, at);
    if (count < 0)
        return false;
    bytes.assign(1, uint8_t(count));
    for (int i = 1; i <= count; ++i) {
        const int b = hexByte(line, at + 2 * size_t(i));
        if (b < 0)
            return false;
        bytes.push_back(uint8_t(b));
    }
    return true;
}

// The bytes of the record whose two type characters stand at r.
bool recordBytes(const std::string &line, size_t r, std::vector<uint8_t> &bytes)
{
    return countedBytes(line, r + 2, bytes);
}

// Whether the bytes from the byte count on add up to 0xFF, the checksum with them.
bool addsUp(const std::vector<uint8_t> &bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    return (sum & 0xFF) == 0xFF;
}

// The length of the whole record at s ("S", a type digit, a byte count and the bytes it counts, all
// hexadecimal); 0 when there is none.
size_t wholeRecord(const std::string &line, size_t s)
{
    std::vector<uint8_t> bytes;
    if (s + 1 >= line.size() || !isDigit(line[s + 1]) || !recordBytes(line, s, bytes))
        return 0;
    return 2 + 2 * bytes.size();
}

// True when the line holds a record after the one at its first "S" (at s): an "S" and a type digit.
bool furtherRecord(const std::string &line, size_t s)
{
    for (size_t at = line.find('S', s + 1); at != std::string::npos; at = line.find('S', at + 1))
        if (at + 1 < line.size() && isDigit(line[at + 1]))
            return true;
    return false;
}

// True when the line holds a whole record after from.
bool furtherWholeRecord(const std::string &line, size_t from)
{
    for (size_t at = line.find('S', from); at != std::string::npos; at = line.find('S', at + 1))
        if (wholeRecord(line, at))
            return true;
    return false;
}

// True when the text from s is the start of a record cut short: "S", then perhaps a type digit and
// hexadecimal digits, with nothing else on the line.
bool cutRecord(const std::string &line, size_t s)
{
    size_t at = s + 1;
    if (at < line.size() && isDigit(line[at]))
        for (++at; at < line.size() && hexDigit(line[at]) >= 0;)
            ++at;
    for (; at < line.size(); ++at)
        if (!isBlank(line[at]))
            return false;
    return !wholeRecord(line, s);
}

// True when the text from at, read as what follows "S2", is a data record that adds up and whose
// data lies whole inside the window: a record that would land in the program.
bool landsInWindow(const std::string &line, size_t at, const ProgramWindow &window)
{
    std::vector<uint8_t> bytes;
    if (at >= line.size() || !countedBytes(line, at, bytes) || bytes[0] < 5 || !addsUp(bytes))
        return false;
    const uint32_t address = uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    return inWindow(window, {address, nullptr, uint32_t(bytes[0]) - 4});
}

// True when the line, not read as a data record, is one whose start was damaged: read as the data
// record it would be, with its first two characters taken as "S2" or a lost "S" or "S2" put back
// (from s, its first "S", or from start, its first character that is not blank), it lands in the
// program. A record of another type, a header or text lands outside it.
bool damagedStart(const std::string &line, size_t s, size_t start, const ProgramWindow &window)
{
    return (s != std::string::npos && landsInWindow(line, s + 2, window)) || landsInWindow(line, start + 2, window)
           || (line[start] == '2' && landsInWindow(line, start + 1, window)) || landsInWindow(line, start, window);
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

SRecordRead readSRecords(std::FILE *file, const ProgramWindow &window, const std::function<void(const SRecordData &)> &onData)
{
    std::string line;
    // The last line that is not blank, where a file cut short ends.
    std::string last;
    int lastNo = 0;
    int lineNo = 0;
    std::vector<uint8_t> bytes;
    // The data records so far, of any address width, which a count record counts.
    uint32_t dataRecords = 0;
    // An S2 line seen: the file is one of S2 records, among which a damaged one is told.
    bool s2Seen = false;
    // The first line with a damaged start before any S2 line: told once an S2 line shows the file is
    // one of S2 records (a file of lower-case "s" lines alone holds no record).
    int damagedBefore = 0;
    while (readLine(file, line)) {
        ++lineNo;
        if (blankLine(line))
            continue;
        last = line;
        lastNo = lineNo;
        const size_t s = line.find('S');
        const size_t start = line.find_first_not_of(" \t\r\n\v\f");
        // A record starts at the first "S" of its line; after other text only when a whole record
        // follows it: a line of text that merely holds "S" and a digit is passed over.
        const bool recordAtS = s != std::string::npos && s + 1 < line.size() && (s == start || wholeRecord(line, s));
        if (recordAtS && line[s + 1] == '8') {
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
        if (!recordAtS || line[s + 1] != '2') {
            // Any other line: a record of another type, text, or a data record whose start was
            // damaged, told by where it would land.
            if (damagedStart(line, s, start, window)) {
                if (s2Seen)
                    return {SRecordFault::RecordType, lineNo, "a damaged record start"};
                if (!damagedBefore)
                    damagedBefore = lineNo;
                continue;
            }
            const size_t r = s != std::string::npos ? s : start;
            if (!recordBytes(line, r, bytes) || !addsUp(bytes)) {
                // Text, or no whole record that adds up: passed over, unless a whole record stands
                // after its start, as a line end lost leaves it.
                if (furtherWholeRecord(line, r + 1))
                    return {SRecordFault::Joined, lineNo, "a further record"};
                continue;
            }
            const char type = line[r] == 'S' ? line[r + 1] : '\0';
            if (type == '1' || type == '3') {
                ++dataRecords;
            } else if (type == '5' || type == '6') {
                // The count in 2 (S5) or 3 (S6) bytes, and nothing else before the checksum. Where a
                // damaged line before it is what the count misses, that line is named.
                const size_t width = type == '5' ? 2 : 3;
                uint32_t counted = 0;
                if (bytes[0] == width + 1)
                    for (size_t i = 1; i <= width; ++i)
                        counted = counted << 8 | bytes[i];
                if (bytes[0] != width + 1 || counted != dataRecords)
                    return damagedBefore ? SRecordRead{SRecordFault::RecordType, damagedBefore, "a damaged record start"}
                                         : SRecordRead{SRecordFault::RecordCount, lineNo, "count record"};
            }
            if (furtherRecord(line, r))
                return {SRecordFault::Joined, lineNo, "a further record"};
            continue;
        }
        if (damagedBefore)
            return {SRecordFault::RecordType, damagedBefore, "a damaged record start"};
        s2Seen = true;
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
        ++dataRecords;
        const uint32_t address = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
        onData({address, bytes.data() + 3, uint32_t(count) - 4});
    }
    if (std::ferror(file))
        return {SRecordFault::Unreadable, 0, "file"};
    if (!last.empty()) {
        // A file cut inside a record; a last line of text is no record.
        const size_t s = last.find('S');
        if (s != std::string::npos && s == last.find_first_not_of(" \t\r\n\v\f") && cutRecord(last, s))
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
    return readSRecords(file, window, [&](const SRecordData &record) {
        if (record.count == 0 || !inWindow(window, record))
            return;
        const uint32_t offset = record.address - window.first;
        std::memcpy(image.data() + offset, record.bytes, record.count);
        usedBytes = std::max(usedBytes, offset + record.count);
    });
}

} // namespace cardlib
