#include "FrameServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace peers {

namespace {
// The length field ends at byte 14.
constexpr int kHeader = 15;
} // namespace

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

bool FrameServer::isOpen(Connection *c) const { return m_open.contains(c); }

void FrameServer::end(Connection *c)
{
    QPointer<QTcpSocket> sock = c->socket;
    m_open.removeOne(c);
    delete c;
    if (sock) {
        sock->disconnect(this);
        sock->abort();
        sock->deleteLater();
    }
    if (m_peer.ended)
        m_peer.ended();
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
        if (!isOpen(c))
            return;
    }
}

} // namespace peers
