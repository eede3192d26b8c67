#pragma once

// S-record text for program files in tests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One S2 record with a correct checksum.
inline std::string s2(uint32_t address, const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> bytes = {uint8_t(data.size() + 4), uint8_t(address >> 16), uint8_t(address >> 8),
                                  uint8_t(address)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    bytes.push_back(uint8_t(~sum));
    std::string line = "S2";
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line + "\r\n";
}
