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

// A rule that makes a peer misbehave, over the peer's own faults (each has Refuse, Silent and Drop).
template <typename Fault>
struct RuleOf {
    quint8 command = 0; // code of the frame the rule answers (0 any)
    // 0 any; for block frames their FileNo; for CMD_ACK during a receive the data answer it asks for.
    int block = 0;
    Fault fault = Fault::Refuse;
    quint8 answer = 0xF2;
    int pieces = 3;
    int times = 1;   // -1 for every time
    int delayMs = 0; // for a fault that holds the answer back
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

// What the simulated device and the simulated modem offer alike over their frame server: the
// listener, the rules that make them misbehave, and the codes of the frames received.
template <typename Rule>
class PeerBase {
public:
    // Listens on 127.0.0.1 only; port 0 takes a free port.
    bool listen(quint16 port = 0) { return m_frames->listen(port); }
    quint16 port() const { return m_frames->port(); }
    void close() { m_frames->close(); }
    int connectionCount() const { return m_frames->connectionCount(); }
    // Drops every open connection.
    void dropAll() { m_frames->dropAll(); }

    void addRule(const Rule &rule) { m_rules.append(rule); }
    void clearRules() { m_rules.clear(); }
    // Codes of every well-formed frame received, in order.
    const QList<quint8> &received() const { return m_received; }
    int receivedCount(quint8 command) const { return static_cast<int>(m_received.count(command)); }

protected:
    PeerBase() = default;
    ~PeerBase() = default;
    PeerBase(const PeerBase &) = delete;
    PeerBase &operator=(const PeerBase &) = delete;

    // Records a frame's code and takes the rule that answers it. A rule that drops the connection
    // or stays silent is carried out here and sets done: the frame gets no answer.
    std::optional<Rule> ruleFor(FrameServer::Connection *c, quint8 command, int block, bool &done)
    {
        using Fault = decltype(Rule::fault);
        m_received.append(command);
        std::optional<Rule> rule = takeRule(m_rules, command, block);
        done = rule && (rule->fault == Fault::Drop || rule->fault == Fault::Silent);
        if (rule && rule->fault == Fault::Drop)
            m_frames->end(c);
        return rule;
    }

    FrameServer *m_frames = nullptr;
    QList<Rule> m_rules;
    QList<quint8> m_received;
};

} // namespace peers
