/*
 * Declares a Transport that passes the adapter operations to another program over a socket and
 * keeps its connection between them.
 */
#pragma once

#include "cardlib/Transport.h"

#include <string>

namespace cardlib {

// The simulated adapter program, reached through a local socket.
class SocketTransport final : public Transport {
public:
    explicit SocketTransport(std::string path);
    ~SocketTransport() override;
    // The object owns its descriptor; a copy would close the same number twice.
    SocketTransport(const SocketTransport &) = delete;
    SocketTransport &operator=(const SocketTransport &) = delete;

    bool find() override;
    bool open() override;
    void close() override;
    bool write(const uint8_t *data, size_t length, size_t &written) override;
    bool read(uint8_t *data, size_t length, size_t &got) override;
    uint32_t tickMs() override;

private:
    bool connectSocket();
    void disconnect();
    bool request(uint8_t type, const uint8_t *payload, uint32_t length, uint8_t &answerType, std::string &answer);

    std::string m_path;
    // Is -1 while unconnected, also after a broken exchange.
    int m_fd = -1;
};

} // namespace cardlib
