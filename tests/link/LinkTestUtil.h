#pragma once

#include "link/LanFrame.h"
#include "link/LinkSocket.h"
#include "link/SocketControl.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <ostream>

namespace linktest {

// A socket the test fills by hand: each read takes the next chunk that "arrived".
class FakeSocket final : public lanlink::LinkSocket {
public:
    int st = Closed;
    int err = 0;
    QString errText;
    // State the socket takes when asked to connect.
    int stateOnConnect = Connected;
    int errOnConnect = 0;
    QList<QByteArray> incoming;
    QList<QByteArray> written;
    QString host;
    quint16 port = 0;
    int connects = 0;

    int state() const override { return st; }
    qint64 bytesAvailable() const override { return incoming.isEmpty() ? 0 : incoming.first().size(); }
    QByteArray readAll() override { return incoming.isEmpty() ? QByteArray() : incoming.takeFirst(); }
    void write(const QByteArray &bytes) override { written.append(bytes); }
    void connectTo(const QString &h, quint16 p) override
    {
        host = h;
        port = p;
        ++connects;
        st = stateOnConnect;
        err = errOnConnect;
    }
    void close() override
    {
        st = Closed;
        err = 0;
    }
    int errorNumber() const override { return err; }
    QString errorDescription() const override { return errText; }
};

struct Event {
    int status;
    int answer;
    int error;
    bool operator==(const Event &o) const { return status == o.status && answer == o.answer && error == o.error; }
};
inline void PrintTo(const Event &e, std::ostream *os) { *os << "(" << e.status << "," << e.answer << "," << e.error << ")"; }

// Whole-file helpers of the tests: writeFile is false unless every byte was written; readFile
// gives nothing for a file it cannot open.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Information block with a device number, everything else 0 unless set.
QByteArray infoBlock(const QByteArray &ivrNo = "001");
// An answer frame as the device sends it.
QByteArray answer(quint8 code, const QByteArray &info = infoBlock(), quint8 closeFlag = 0, int fileNo = 0, int fileCount = 0,
                  const QByteArray &data = QByteArray());
// A data block of the registration image with its block header (version given).
QByteArray imageBlock(int n, const QByteArray &version = "100");

// A control on a fake socket, ticked by hand with a clock that moves 200 ms a tick.
class Rig {
public:
    Rig();
    ~Rig();
    void tick(int n = 1);
    // ConnectStart and the exchange up to the first keep-alive in flight.
    void connect();
    // Answers the frame in flight with code; ticks once.
    void reply(const QByteArray &frame);
    quint8 lastWrittenCommand() const;
    QList<quint8> writtenCommands() const;

    FakeSocket *sock;
    std::unique_ptr<lanlink::SocketControl> ctl;
    QList<Event> events;
    qint64 clock = 1000;
};

} // namespace linktest
