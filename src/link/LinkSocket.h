#pragma once

#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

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

// Winsock-style error number for a Qt socket error.
int winsockErrorNumber(int qtSocketError);

} // namespace lanlink
