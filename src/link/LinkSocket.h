#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

namespace lanlink {

// The TCP client the LAN control polls from its tick.
class LinkSocket {
public:
    // State values the control tests (the socket control's numbering).
    enum State : int { Closed = 0, Connecting = 6, Connected = 7, Closing = 8, Error = 9 };

    virtual ~LinkSocket() = default;
    virtual int state() const = 0;
    virtual qint64 bytesAvailable() const = 0;
    virtual QByteArray readAll() = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual void connectTo(const QString &host, quint16 port) = 0;
    // Back to Closed; clears a pending error.
    virtual void close() = 0;
    // Socket error number of the last failure (Winsock numbering) and its description.
    virtual int errorNumber() const = 0;
    virtual QString errorDescription() const = 0;
};

// The real TCP client. Its code and Qt's network library (with the libraries that one loads) live
// in a module beside the programs, loaded on the first connection: most starts never connect.
// Without the module every connection fails with its own error.
std::unique_ptr<LinkSocket> makeTcpSocket();

// Programs with the socket code linked in (tests, tools) hand it over instead of the module.
using TcpSocketFactory = std::unique_ptr<LinkSocket> (*)();
void setTcpSocketFactory(TcpSocketFactory factory);

// What the module exports (NetModule.cpp).
struct NetModuleApi {
    int version;
    TcpSocketFactory makeSocket;
};
constexpr int NET_MODULE_VERSION = 1;
constexpr const char *NET_MODULE_FILE = "libRUDNet.so";
constexpr const char *NET_MODULE_ENTRY = "rudNetModule";
using NetModuleEntry = const NetModuleApi *(*)();
// The module in that folder (absolute), or null (logged) when it is missing or does not match.
const NetModuleApi *loadNetModule(const QString &folder);

// Error of a connection made without the module.
constexpr int ERR_SOCKET_UNAVAILABLE = 10091;

} // namespace lanlink
