/*
 * Runs a loopback TCP server that turns the byte stream of a connection into checked frames and
 * leaves their meaning to the callbacks of a Peer. Arriving bytes collect in the connection's
 * buffer, onReadable cuts frames from it and calls handle or refuse, and answers go back through
 * send. The list m_open owns the connections and also tells whether a pointer is still alive, so a
 * connection must be closed through end, which removes it there before deleting it. The free
 * functions build and check frames, with numbers stored low byte first.
 */
#include "FrameServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace peers {

namespace {
// The length field ends at byte 14.
constexpr int kHeader = 15;
} // namespace

// The cast matters where char is signed: a byte 0xFF would otherwise count as -1 instead of 255.
quint16 sum16(const QByteArray &b, qsizetype n)
{
    quint32 s = 0;
    for (qsizetype i = 0; i < n; ++i)
        s += static_cast<quint8>(b[i]);
    return static_cast<quint16>(s & 0xFFFF);
}

quint16 u16(const QByteArray &b, qsizetype off)
{
    return static_cast<quint16>(static_cast<quint8>(b[off]) | (static_cast<quint8>(b[off + 1]) << 8));
}

void put16(QByteArray &b, qsizetype off, quint32 v)
{
    b[off] = static_cast<char>(v & 0xFF);
    b[off + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void putBytes(QByteArray &b, qsizetype off, const QByteArray &v, qsizetype width)
{
    for (qsizetype i = 0; i < width; ++i)
        b[off + i] = i < v.size() ? v[i] : '\0';
}

QByteArray answerHead(const char *tag, char mark, int size, quint8 code, bool closeRequest)
{
    QByteArray f(size - 2, '\0');
    putBytes(f, 0, QByteArray(tag), 12);
    f[12] = mark;
    put16(f, 13, static_cast<quint32>(size));
    f[15] = static_cast<char>(code);
    f[16] = static_cast<char>(closeRequest ? 1 : 0);
    return f;
}

void appendSum(QByteArray &frame, bool wrong)
{
    // The sum is taken before its own two bytes are appended, so it does not cover them.
    const quint16 sum = sum16(frame, frame.size());
    frame.append(2, '\0');
    put16(frame, frame.size() - 2, wrong ? static_cast<quint16>(sum + 1) : sum);
}

FrameServer::FrameServer(Peer peer, QObject *parent) : QObject(parent), m_peer(std::move(peer)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FrameServer::onConnection);
}

FrameServer::~FrameServer()
{
    // The peer may be gone by now.
    m_peer.ended = nullptr;
    dropAll();
}

bool FrameServer::listen(quint16 port) { return m_server->listen(QHostAddress::LocalHost, port); }

quint16 FrameServer::port() const { return m_server->serverPort(); }

void FrameServer::close()
{
    m_server->close();
    dropAll();
}

// Compares the pointer only and never follows it, so it may be asked about a connection already
// deleted.
bool FrameServer::isOpen(Connection *c) const { return m_open.contains(c); }

void FrameServer::end(Connection *c)
{
    QPointer<QTcpSocket> sock = c->socket;
    m_open.removeOne(c);
    delete c;
    if (sock) {
        // Signals are cut before the abort, so that its disconnected signal does not come back
        // into this object. The socket is deleted later because this may run inside one of its own
        // signals.
        sock->disconnect(this);
        sock->abort();
        sock->deleteLater();
    }
    if (m_peer.ended)
        m_peer.ended();
}

void FrameServer::send(Connection *c, const QByteArray &bytes, int pieces)
{
    QPointer<QTcpSocket> sock = c->socket;
    if (!sock)
        return;
    if (pieces <= 1) {
        sock->write(bytes);
        sock->flush();
        return;
    }
    // Rounded up so that no rest is left over: 2067 bytes in 3 pieces go out as 690, 690 and 687.
    const qsizetype piece = bytes.size() / pieces + 1;
    sock->write(bytes.left(piece));
    sock->flush();
    for (int i = 1; i < pieces; ++i) {
        const QByteArray part = bytes.mid(piece * i, piece);
        QTimer::singleShot(20 * i, this, [sock, part] {
            if (sock) {
                sock->write(part);
                sock->flush();
            }
        });
    }
}

void FrameServer::dropAll()
{
    while (!m_open.isEmpty())
        end(m_open.first());
}

void FrameServer::onConnection()
{
    while (QTcpSocket *sock = m_server->nextPendingConnection()) {
        ++m_connections;
        Connection *c = m_peer.open().release();
        c->socket = sock;
        sock->setParent(this);
        m_open.append(c);
        connect(sock, &QTcpSocket::readyRead, this, [this, c] { onReadable(c); });
        connect(sock, &QTcpSocket::disconnected, this, [this, c] {
            if (isOpen(c))
                end(c);
        });
    }
}

void FrameServer::onReadable(Connection *c)
{
    if (!c->socket)
        return;
    c->buffer += c->socket->readAll();
    while (c->buffer.size() >= kHeader) {
        const int length = u16(c->buffer, 13);
        if (!m_peer.lengthOk(length)) {
            // With a length out of range the start of the next frame is unknown, so the whole
            // buffer goes. A frame that only fails its checks has a usable length and is skipped
            // alone.
            c->buffer.clear();
            m_peer.refuse(c);
            return;
        }
        if (c->buffer.size() < length)
            return;
        const QByteArray frame = c->buffer.left(length);
        c->buffer.remove(0, length);
        if ((m_peer.frameOk && !m_peer.frameOk(frame)) || sum16(frame, length - 2) != u16(frame, length - 2)) {
            m_peer.refuse(c);
            continue;
        }
        m_peer.handle(c, frame);
        // The handler may have ended the connection, and c is then deleted; the loop must not
        // touch its buffer again.
        if (!isOpen(c))
            return;
    }
}

} // namespace peers
