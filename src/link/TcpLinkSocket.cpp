/*
 * Adapts the signal-driven QTcpSocket to the polled LinkSocket interface. A socket error arrives
 * through a signal and is latched with a Winsock-style number and a text, so a caller polling
 * state() sees Error until close() or the next connectTo() clears the latch. Reading and writing
 * go straight to the Qt socket, whose buffers hold the bytes.
 */
#include "link/TcpLinkSocket.h"

#include <QHostAddress>
#include <QTcpSocket>

#include "link/LanFrame.h"

namespace lanlink {

int winsockErrorNumber(int e)
{
    switch (static_cast<QAbstractSocket::SocketError>(e)) {
    case QAbstractSocket::ConnectionRefusedError: return ERR_SOCKET_REFUSED;
    case QAbstractSocket::RemoteHostClosedError: return ERR_SOCKET_RESET;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketTimeoutError: return ERR_SOCKET_TIMEOUT;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::SocketAddressNotAvailableError: return ERR_SOCKET_ADDRESS;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    // An unlisted error keeps its Qt value as an offset, so 7 becomes 10007; a negative one, such
    // as Qt's -1 for an unknown error, becomes 10000.
    default: return 10000 + (e < 0 ? 0 : e);
    }
}

std::unique_ptr<LinkSocket> makeTcpLinkSocket() { return std::make_unique<TcpLinkSocket>(); }

TcpLinkSocket::TcpLinkSocket() : m_socket(std::make_unique<QTcpSocket>())
{
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The peer closing is a close, not a failure: its last answer may still wait to be read.
        if (e == QAbstractSocket::RemoteHostClosedError)
            return;
        fail(winsockErrorNumber(e), m_socket->errorString());
    });
}

TcpLinkSocket::~TcpLinkSocket()
{
    // abort() can emit signals, so the handlers are cut off first and cannot run on an object that
    // is being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

void TcpLinkSocket::fail(int number, const QString &text)
{
    m_failed = true;
    m_errorNumber = number;
    m_errorText = text;
}

int TcpLinkSocket::state() const
{
    // The latch is tested first, because after an error Qt falls back to UnconnectedState, which
    // would read as a plain Closed.
    if (m_failed)
        return Error;
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState: return Closed;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState: return Connecting;
    case QAbstractSocket::ConnectedState: return Connected;
    case QAbstractSocket::ClosingState: return Closing;
    default: return Connecting;
    }
}

qint64 TcpLinkSocket::bytesAvailable() const { return m_socket->bytesAvailable(); }

QByteArray TcpLinkSocket::readAll() { return m_socket->readAll(); }

void TcpLinkSocket::write(const QByteArray &bytes)
{
    // Bytes offered while there is no connection are dropped silently, not queued for later.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->write(bytes);
}

void TcpLinkSocket::connectTo(const QString &host, quint16 port)
{
    m_failed = false;
    QHostAddress address;
    // The device list holds dotted IPv4 addresses; anything else is an invalid address.
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol || address.isNull()
        || address == QHostAddress(QHostAddress::AnyIPv4) || address == QHostAddress(QHostAddress::Broadcast)
        || port == 0) {
        fail(ERR_SOCKET_ADDRESS, QStringLiteral("Address is not available"));
        return;
    }
    m_socket->connectToHost(address, port);
}

void TcpLinkSocket::close()
{
    m_failed = false;
    m_socket->abort();
}

} // namespace lanlink
