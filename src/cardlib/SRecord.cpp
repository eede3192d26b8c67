#include "cardlib/SRecord.h"

#include "cardlib/ZKAC9286.h"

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

bool readLine(std::FILE *file, std::string &line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n')
            return true;
        line.push_back(char(c));
    }
    return !line.empty();
}

} // namespace

bool programWindow(uint8_t owner, ProgramWindow &window)
{
    switch (owner) {
    case OWNER_MAIN: window = {0xF90000, 0xFBFFFF}; return true;
    case OWNER_LINE: window = {0x0E8000, 0x0FBFFF}; return true;
    case OWNER_RP: window = {0xFB0000, 0xFCFFFF}; return true;
    default: return false;
    }
}

SRecordResult readSRecords(std::FILE *file, const ProgramWindow &window, std::vector<uint8_t> &image,
                           uint32_t &usedBytes)
{
    image.assign(window.bytes(), 0xFF);
    usedBytes = 0;
    std::string line;
    std::vector<uint8_t> bytes;
    while (readLine(file, line)) {
        const auto s = line.find('S');
        if (s == std::string::npos || s + 1 >= line.size())
            continue;
        const char type = line[s + 1];
        if (type == '8')
            break;
        if (type != '2')
            continue;
        // Byte count, then that many bytes: 3 address bytes, the data and the checksum.
        size_t at = s + 2;
        auto nextByte = [&](uint8_t &v) {
            if (at + 2 > line.size())
                return false;
            const int hi = hexDigit(line[at]), lo = hexDigit(line[at + 1]);
            if (hi < 0 || lo < 0)
                return false;
            v = uint8_t(hi << 4 | lo);
            at += 2;
            return true;
        };
        uint8_t count = 0;
        if (!nextByte(count) || count < 4)
            return SRecordResult::BadFormat;
        bytes.resize(count);
        unsigned sum = count;
        for (uint8_t i = 0; i < count; ++i) {
            if (!nextByte(bytes[i]))
                return SRecordResult::BadFormat;
            if (i + 1u < count)
                sum += bytes[i];
        }
        if (uint8_t(~sum) != bytes[count - 1])
            return SRecordResult::BadFormat;
        const uint32_t address = uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
        const uint32_t dataBytes = count - 4u;
        for (uint32_t i = 0; i < dataBytes; ++i) {
            const uint32_t a = address + i;
            if (a < window.first || a > window.last)
                continue;
            const uint32_t offset = a - window.first;
            image[offset] = bytes[3 + i];
            if (offset + 1 > usedBytes)
                usedBytes = offset + 1;
        }
    }
    return SRecordResult::Ok;
}

} // namespace cardlib
