#pragma once

// The simulated adapter behind a local socket, for the library's "sim:" transport.

#include "AdapterSim.h"

#include <atomic>
#include <functional>
#include <string>

namespace cardsim {

class SimServer {
public:
    SimServer(AdapterSim &adapter, std::string path);
    ~SimServer();
    SimServer(const SimServer &) = delete;
    SimServer &operator=(const SimServer &) = delete;

    bool listen();
    // Serves clients one at a time until stop is set. With a line handler, lines from inputFd
    // (the program's standard input) are handed to it; it returns false to stop.
    void run(const std::atomic<bool> &stop, int inputFd = -1,
             const std::function<bool(const std::string &)> &onLine = {});

    std::atomic<bool> attached{true};
    // Time each write to the adapter takes, so that progress can be watched (0: none).
    unsigned delayMs = 0;

private:
    bool serveRequest();
    void dropClient();

    AdapterSim &m_adapter;
    std::string m_path;
    int m_listen = -1;
    int m_client = -1;
    bool m_open = false;
    std::string m_input;
};

} // namespace cardsim
