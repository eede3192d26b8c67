#pragma once

#include "link/LinkSocket.h"

#include <QObject>

#include <memory>

class QTcpSocket;

namespace lanlink {

// The real socket: QTcpSocket, only ever as a client.
class TcpLinkSocket final : public QObject, public LinkSocket {
    Q_OBJECT
public:
    TcpLinkSocket();
    ~TcpLinkSocket() override;

    int state() const override;
    qint64 bytesAvailable() const override;
    QByteArray readAll() override;
    void write(const QByteArray &bytes) override;
    void connectTo(const QString &host, quint16 port) override;
    void close() override;
    int errorNumber() const override { return m_errorNumber; }
    QString errorDescription() const override { return m_errorText; }

private:
    void fail(int number, const QString &text);

    std::unique_ptr<QTcpSocket> m_socket;
    bool m_failed = false;
    int m_errorNumber = 0;
    QString m_errorText;
};

// A new real socket: what the module hands out, and what programs linked with it use directly.
std::unique_ptr<LinkSocket> makeTcpLinkSocket();

// Winsock-style error number for a Qt socket error.
int winsockErrorNumber(int qtSocketError);

} // namespace lanlink
