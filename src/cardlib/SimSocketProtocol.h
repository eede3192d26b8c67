#pragma once

// Frames between the library and the simulated adapter program over a local socket:
// one type byte, a 32-bit little-endian payload length, the payload. Every request gets one answer.

#include <cstdint>

namespace cardlib::simproto {

enum Frame : uint8_t {
    Find = 'F',      // answer FindAnswer: 1 byte, 1 when an adapter is attached
    FindAnswer = 'f',
    Open = 'O',      // answer OpenAnswer: 1 byte, 1 when the pipes are open
    OpenAnswer = 'o',
    Close = 'C',     // answer CloseAnswer, empty
    CloseAnswer = 'c',
    Write = 'W',     // payload: the bytes for the command pipe; answer WriteAnswer: 1 byte ok
    WriteAnswer = 'w',
    Read = 'R',      // payload: 4-byte room; answer ReadAnswer with the next reply (may be empty)
    ReadAnswer = 'r',
    ReadFailed = 'e', // answer to Read when the reply does not fit or the pipe is closed
};

constexpr uint32_t MaxPayload = 1u << 20;

} // namespace cardlib::simproto
