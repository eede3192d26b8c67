#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

// What the simulated device and the simulated modem share: the loopback server, one connection a
// PC, frames cut by the 16-bit length at bytes 13-14 and checked by their 16-bit byte sum.
namespace peers {

// Sum of the first n bytes, modulo 65536.
quint16 sum16(const QByteArray &b, qsizetype n);
quint16 u16(const QByteArray &b, qsizetype off);
void put16(QByteArray &b, qsizetype off, quint32 v);
// Writes v into width bytes at off, cut or padded with zero bytes.
void putBytes(QByteArray &b, qsizetype off, const QByteArray &v, qsizetype width);
// An answer of size bytes without its sum (size - 2 bytes): the peer's 12-byte tag, the mark
// byte after it, the length, the answer code and the close request; the rest zero.
QByteArray answerHead(const char *tag, char mark, int size, quint8 code, bool closeRequest);
// Appends the 16-bit byte sum of the frame; one too high when wrong is set (for the PC's check).
void appendSum(QByteArray &frame, bool wrong);

class FrameServer final : public QObject {
public:
    // One PC connection; a peer keeps its own state in a type derived from it.
    struct Connection {
        virtual ~Connection() = default;
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
    };
    struct Peer {
        // The state of a new connection.
        std::function<std::unique_ptr<Connection>()> open;
        // A length the peer's frames may have.
        std::function<bool(int length)> lengthOk;
        // A further check of a whole frame whose sum is right; none takes every such frame.
        std::function<bool(const QByteArray &frame)> frameOk;
        // The answer to bytes that are no frame: a length out of range (the rest of the input is
        // dropped) or a frame that fails its checks.
        std::function<void(Connection *c)> refuse;
        std::function<void(Connection *c, const QByteArray &frame)> handle;
        // After a connection ended.
        std::function<void()> ended;
    };

    explicit FrameServer(Peer peer, QObject *parent = nullptr);
    ~FrameServer() override;

    // Listens on 127.0.0.1 only; port 0 takes a free port.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // Stops listening and drops every connection.
    void close();
    void end(Connection *c);
    // Writes bytes to a connection; with pieces above 1 in that many parts 20 ms apart, which the
    // PC has to join.
    void send(Connection *c, const QByteArray &bytes, int pieces = 1);
    void dropAll();
    bool isOpen(Connection *c) const;
    int connectionCount() const { return m_connections; }

private:
    void onConnection();
    void onReadable(Connection *c);

    Peer m_peer;
    QTcpServer *m_server = nullptr;
    QList<Connection *> m_open;
    int m_connections = 0;
};

// The first rule that answers a command (and block) and still has times left; a rule with a
// count is used up one time.
template <typename R>
std::optional<R> takeRule(QList<R> &rules, quint8 command, int block)
{
    for (R &r : rules) {
        if (r.times == 0 || (r.command != 0 && r.command != command) || (r.block != 0 && r.block != block))
            continue;
        R copy = r;
        if (r.times > 0)
            --r.times;
        return copy;
    }
    return std::nullopt;
}

} // namespace peers
