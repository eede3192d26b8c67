#pragma once

// The adapter's two pipes as the library sees them: commands and outgoing data go out through
// write(), status replies and incoming data come back through read(). One implementation drives
// the real adapter over libusb, another the simulated adapter.

#include <cstddef>
#include <cstdint>

namespace cardlib {

class Transport {
public:
    virtual ~Transport() = default;

    // Looks the adapter up (no adapter: false).
    virtual bool find() = 0;
    // Opens both pipes (false when either cannot be opened).
    virtual bool open() = 0;
    virtual void close() = 0;
    // One write to the command pipe; false when it fails.
    virtual bool write(const uint8_t *data, size_t length, size_t &written) = 0;
    // One read from the reply pipe with a short timeout: true with 0 bytes when nothing came.
    // False when the read fails (a reply longer than length included).
    virtual bool read(uint8_t *data, size_t length, size_t &got) = 0;
    // Milliseconds of a monotonic clock, for the 4000 ms limits.
    virtual uint32_t tickMs() = 0;
    // Runs between card blocks of long operations.
    virtual void pump() {}
};

} // namespace cardlib
