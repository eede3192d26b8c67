/*
 * Carries the adapter's pipe operations as framed requests over a Unix-domain stream socket, one
 * blocking exchange at a time. find() makes the connection; open(), write(), read() and close()
 * use the one it left and do nothing useful without it. They all go through request(), which drops
 * the socket when an exchange breaks, so that a late or partial answer cannot be taken for the
 * reply to the next request. After such a drop the caller has to start again from find().
 */
#include "cardlib/SocketTransport.h"

#include "cardlib/SimSocketProtocol.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace cardlib {

namespace {

// Moves all length bytes through step (one send or recv), going on after interruptions.
template <typename Byte, typename Step>
bool moveAll(Byte *data, size_t length, Step step)
{
    while (length > 0) {
        const ssize_t n = step(data, length);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero from recv means the peer closed the stream; an expired time limit comes back as -1
        // with EAGAIN. Both end the move, and the bytes already moved are not reported.
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

bool sendAll(int fd, const uint8_t *data, size_t length)
{
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error; without it SIGPIPE would by
    // default end the host process.
    return moveAll(data, length, [fd](const uint8_t *p, size_t n) { return ::send(fd, p, n, MSG_NOSIGNAL); });
}

bool receiveAll(int fd, uint8_t *data, size_t length)
{
    return moveAll(data, length, [fd](uint8_t *p, size_t n) { return ::recv(fd, p, n, 0); });
}

} // namespace

SocketTransport::SocketTransport(std::string path) : m_path(std::move(path)) {}

SocketTransport::~SocketTransport()
{
    disconnect();
}

bool SocketTransport::connectSocket()
{
    if (m_fd >= 0)
        return true;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its terminating NUL, so one exactly as long as sun_path is refused;
    // the copy below relies on this.
    if (m_path.empty() || m_path.size() >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, m_path.c_str(), m_path.size() + 1);
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) != 0) {
        disconnect();
        return false;
    }
    // A simulator that hangs must not hang the caller: a stalled exchange fails the transaction.
    timeval limit{5, 0};
    // Each limit covers one send or recv call, not the whole exchange, so an answer arriving in
    // pieces may take longer than 5 s in all.
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return true;
}

void SocketTransport::disconnect()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

// answerType and answer hold a reply only when this returns true; answer may already have been
// resized when it returns false.
bool SocketTransport::request(uint8_t type, const uint8_t *payload, uint32_t length, uint8_t &answerType,
                              std::string &answer)
{
    if (m_fd < 0)
        return false;
    // The length goes low byte first: 300 bytes (0x012C) are sent as 2C 01 00 00 after the type.
    uint8_t head[5] = {type, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    uint8_t answerHead[5];
    if (!sendAll(m_fd, head, 5) || (length && !sendAll(m_fd, payload, length)) || !receiveAll(m_fd, answerHead, 5)) {
        disconnect();
        return false;
    }
    const uint32_t answerLength = uint32_t(answerHead[1]) | uint32_t(answerHead[2]) << 8
                                  | uint32_t(answerHead[3]) << 16 | uint32_t(answerHead[4]) << 24;
    // Checked before the resize, so that a garbled length cannot ask for gigabytes. The payload is
    // left unread, which puts the stream out of step, hence the disconnect.
    if (answerLength > simproto::MaxPayload) {
        disconnect();
        return false;
    }
    answer.resize(answerLength);
    if (answerLength && !receiveAll(m_fd, reinterpret_cast<uint8_t *>(answer.data()), answerLength)) {
        disconnect();
        return false;
    }
    answerType = answerHead[0];
    return true;
}

bool SocketTransport::find()
{
    // A simulator restarted since the last operation gets a fresh connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A socket kept from earlier still looks connected after its peer has gone; only the
        // failed request shows it and drops it, and the second pass then connects anew. A failed
        // connect is not tried again.
        if (!connectSocket())
            return false;
        uint8_t type = 0;
        std::string answer;
        if (request(simproto::Find, nullptr, 0, type, answer))
            return type == simproto::FindAnswer && answer.size() == 1 && answer[0] == 1;
    }
    return false;
}

bool SocketTransport::open()
{
    uint8_t type = 0;
    std::string answer;
    return request(simproto::Open, nullptr, 0, type, answer) && type == simproto::OpenAnswer && answer.size() == 1
           && answer[0] == 1;
}

void SocketTransport::close()
{
    uint8_t type = 0;
    std::string answer;
    // The result is ignored, and the socket stays connected for the next find().
    request(simproto::Close, nullptr, 0, type, answer);
}

bool SocketTransport::write(const uint8_t *data, size_t length, size_t &written)
{
    written = 0;
    uint8_t type = 0;
    std::string answer;
    // The length is checked before it is cut to 32 bits. The answer carries no count, so written
    // ends up as the whole length or 0.
    if (length > simproto::MaxPayload || !request(simproto::Write, data, uint32_t(length), type, answer)
        || type != simproto::WriteAnswer || answer.size() != 1 || answer[0] != 1)
        return false;
    written = length;
    return true;
}

bool SocketTransport::read(uint8_t *data, size_t length, size_t &got)
{
    got = 0;
    const uint32_t room = uint32_t(length);
    const uint8_t payload[4] = {uint8_t(room), uint8_t(room >> 8), uint8_t(room >> 16), uint8_t(room >> 24)};
    uint8_t type = 0;
    std::string answer;
    // The size is compared with the caller's buffer again, since the memcpy below depends on it.
    if (!request(simproto::Read, payload, 4, type, answer) || type != simproto::ReadAnswer || answer.size() > length)
        return false;
    if (answer.empty()) {
        // Nothing waiting: behave like a pipe read that timed out.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    }
    std::memcpy(data, answer.data(), answer.size());
    got = answer.size();
    return true;
}

uint32_t SocketTransport::tickMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace cardlib
