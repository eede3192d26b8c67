#pragma once

// The simulated adapter plugged straight into the library, on a virtual clock: a read that finds
// nothing waiting moves the clock on by one short timeout instead of sleeping.

#include "AdapterSim.h"

#include "cardlib/Transport.h"

#include <functional>

namespace cardsim {

class SimTransport final : public cardlib::Transport {
public:
    static constexpr uint32_t EmptyReadMs = 100;

    explicit SimTransport(AdapterSim &adapter) : m_adapter(adapter) {}

    bool find() override
    {
        ++m_finds;
        return m_attached && !m_gone;
    }
    bool open() override
    {
        if (m_openFails || m_gone)
            return false;
        m_open = true;
        ++m_opens;
        m_adapter.reset();
        return true;
    }
    void close() override { m_open = false; }
    bool write(const uint8_t *data, size_t length, size_t &written) override
    {
        written = 0;
        if (!m_open || m_writeFails || m_gone)
            return false;
        ++m_writes;
        // The adapter is unplugged while this command is on its way: it is never answered.
        if (m_unplugAtNextWrite) {
            m_unplugAtNextWrite = false;
            m_gone = true;
            written = length;
            return true;
        }
        m_adapter.hostWrite(data, length);
        written = length;
        return true;
    }
    bool read(uint8_t *data, size_t length, size_t &got) override
    {
        got = 0;
        if (!m_open || m_gone)
            return false;
        ++m_reads;
        if (!m_adapter.hostRead(data, length, got))
            return false;
        if (got == 0)
            m_now += EmptyReadMs;
        return true;
    }
    uint32_t tickMs() override { return m_now; }
    void pump() override
    {
        ++m_pumps;
        if (onPump)
            onPump();
    }

    void setAttached(bool attached) { m_attached = attached; }
    // The adapter is pulled out in the middle of the next command the library sends (the command
    // goes out, its reply read fails) and stays away until plugIn.
    void unplugAtNextCommand() { m_unplugAtNextWrite = true; }
    void plugIn()
    {
        m_gone = false;
        m_unplugAtNextWrite = false;
    }
    void setOpenFails(bool fails) { m_openFails = fails; }
    void setWriteFails(bool fails) { m_writeFails = fails; }
    bool isOpen() const { return m_open; }
    uint32_t now() const { return m_now; }
    uint64_t opens() const { return m_opens; }
    uint64_t pumps() const { return m_pumps; }
    uint64_t reads() const { return m_reads; }
    uint64_t writes() const { return m_writes; }

    std::function<void()> onPump;

private:
    AdapterSim &m_adapter;
    bool m_attached = true;
    bool m_openFails = false;
    bool m_writeFails = false;
    bool m_open = false;
    bool m_gone = false;
    bool m_unplugAtNextWrite = false;
    uint32_t m_now = 1000;
    uint64_t m_finds = 0, m_opens = 0, m_pumps = 0, m_reads = 0, m_writes = 0;
};

} // namespace cardsim
