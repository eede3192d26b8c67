/*
 * Puts an AdapterSim behind a Unix socket. listen must succeed before run, which then loops in the
 * caller's thread: it polls the socket and, if given, an input for operator lines, and serves one
 * client at a time. serveRequest reads one framed request, passes reads and writes on to the
 * adapter and sends one answer; when it returns false, run drops the client and accepts the next.
 * m_open belongs to the current client and ends with it.
 */
#include "SimServer.h"

#include "cardlib/SimSocketProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <cstring>
#include <vector>

namespace cardsim {

namespace proto = cardlib::simproto;

namespace {

// Moves all length bytes through step (one send or recv), going on after interruptions.
template <typename Byte, typename Step>
bool moveAll(Byte *data, size_t length, Step step)
{
    while (length > 0) {
        const ssize_t n = step(data, length);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 from recv means that the other side has closed; a message cut short that way counts as
        // failed.
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool readAll(int fd, uint8_t *data, size_t length)
{
    return moveAll(data, length, [fd](uint8_t *p, size_t n) { return ::recv(fd, p, n, 0); });
}

bool writeAll(int fd, const uint8_t *data, size_t length)
{
    // MSG_NOSIGNAL turns a vanished client into an error return; otherwise SIGPIPE would end the
    // program.
    return moveAll(data, length, [fd](const uint8_t *p, size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
}

// Frame: one type byte, the payload length in four bytes, low byte first, then the payload. Length
// 300 goes out as 0x2C, 0x01, 0, 0.
bool answer(int fd, uint8_t type, const uint8_t *payload, uint32_t length)
{
    const uint8_t head[5] = {type, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                             uint8_t(length >> 24)};
    return writeAll(fd, head, 5) && (length == 0 || writeAll(fd, payload, length));
}

} // namespace

SimServer::SimServer(AdapterSim &adapter, std::string path) : m_adapter(adapter), m_path(std::move(path)) {}

SimServer::~SimServer()
{
    dropClient();
    // The socket file is removed only if this server is listening; after a failed listen there is
    // nothing to clean up.
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink(m_path.c_str());
    }
}

bool SimServer::listen()
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for its closing zero byte, which the copy below includes.
    if (m_path.empty() || m_path.size() >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
    ::unlink(m_path.c_str());
    // The unlink before this clears a socket file left by an earlier run, on which bind would
    // fail.
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0 || ::listen(m_listen, 4) != 0) {
        ::close(m_listen);
        // Keeps the destructor from closing the same descriptor again.
        m_listen = -1;
        return false;
    }
    return true;
}

void SimServer::dropClient()
{
    if (m_client >= 0)
        ::close(m_client);
    m_client = -1;
    m_open = false;
}

// Waits until the whole request is in, and run does nothing else meanwhile. False means that the
// stream can no longer be followed or the answer could not be sent.
bool SimServer::serveRequest()
{
    uint8_t head[5];
    if (!readAll(m_client, head, 5))
        return false;
    const uint32_t length = uint32_t(head[1]) | uint32_t(head[2]) << 8 | uint32_t(head[3]) << 16
                            | uint32_t(head[4]) << 24;
    // Checked before the buffer is made, so the length sent by the client cannot ask for more than
    // MaxPayload.
    if (length > proto::MaxPayload)
        return false;
    std::vector<uint8_t> payload(length);
    if (length && !readAll(m_client, payload.data(), length))
        return false;
    switch (head[0]) {
    case proto::Find: {
        const uint8_t present = attached ? 1 : 0;
        return answer(m_client, proto::FindAnswer, &present, 1);
    }
    case proto::Open: {
        // The result follows attached at this moment. The adapter is reset either way, so no reply
        // from an earlier session is read in this one.
        m_open = attached;
        m_adapter.reset();
        const uint8_t ok = m_open ? 1 : 0;
        return answer(m_client, proto::OpenAnswer, &ok, 1);
    }
    case proto::Close:
        m_open = false;
        return answer(m_client, proto::CloseAnswer, nullptr, 0);
    case proto::Write: {
        const uint8_t ok = m_open ? 1 : 0;
        // The delay comes before the adapter sees the data and holds up the whole loop, operator
        // lines included.
        if (delayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (m_open)
            m_adapter.hostWrite(payload.data(), payload.size());
        return answer(m_client, proto::WriteAnswer, &ok, 1);
    }
    // The payload is the room the client has, as four bytes, low byte first. An empty queue is a
    // ReadAnswer of length 0; ReadFailed means a malformed request, a closed adapter or a reply
    // larger than the room.
    case proto::Read: {
        if (length != 4 || !m_open)
            return answer(m_client, proto::ReadFailed, nullptr, 0);
        const uint32_t room = uint32_t(payload[0]) | uint32_t(payload[1]) << 8 | uint32_t(payload[2]) << 16
                              | uint32_t(payload[3]) << 24;
        std::vector<uint8_t> data(std::min<uint32_t>(room, proto::MaxPayload));
        size_t got = 0;
        if (!m_adapter.hostRead(data.data(), data.size(), got))
            return answer(m_client, proto::ReadFailed, nullptr, 0);
        return answer(m_client, proto::ReadAnswer, data.data(), uint32_t(got));
    }
    default:
        return false;
    }
}

void SimServer::run(const std::atomic<bool> &stop, int inputFd, const std::function<bool(const std::string &)> &onLine)
{
    while (!stop.load()) {
        pollfd fds[3];
        nfds_t n = 0;
        // The first slot is the client if there is one, else the listening socket. Further clients
        // wait in the listen queue until this one is dropped.
        fds[n++] = {m_client >= 0 ? m_client : m_listen, POLLIN, 0};
        if (inputFd >= 0)
            fds[n++] = {inputFd, POLLIN, 0};
        // The 100 ms limit lets the loop look at stop again when nothing happens. An interrupted
        // poll goes the same way.
        if (::poll(fds, n, 100) <= 0)
            continue;
        // The operator's commands first: a request that came with them is served as they say.
        if (inputFd >= 0 && fds[1].revents) {
            char buffer[256];
            const ssize_t got = ::read(inputFd, buffer, sizeof buffer);
            if (got <= 0)
                inputFd = -1; // no more commands; keep serving
            else
                m_input.append(buffer, size_t(got));
            size_t nl;
            // One read may bring several lines or part of one. After "a\nb" the handler gets "a",
            // and "b" stays in m_input until its newline comes.
            while ((nl = m_input.find('\n')) != std::string::npos) {
                const std::string line = m_input.substr(0, nl);
                m_input.erase(0, nl + 1);
                if (onLine && !onLine(line))
                    return;
            }
        }
        // Also true for a hang-up: serveRequest then reads nothing, returns false and the client
        // is dropped.
        if (fds[0].revents) {
            if (m_client < 0) {
                // A failed accept gives -1, which is the same as having no client, so the next
                // round tries again.
                m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            } else if (!serveRequest()) {
                dropClient();
            }
        }
    }
}

} // namespace cardsim
