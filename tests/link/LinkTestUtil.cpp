/*
 * Builds answer frames and drives a lanlink::SocketControl on a fake socket and a clock moved by
 * hand. Rig::tick advances the clock and runs the control once per step; reply queues a frame as
 * incoming bytes and then ticks. What the control sent is read from the socket's written frames,
 * and its status reports collect in events.
 */
#include "LinkTestUtil.h"

#include <QFile>

namespace linktest {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Always 2048 bytes: up to three characters of the number, then zeros.
QByteArray infoBlock(const QByteArray &ivrNo)
{
    QByteArray b(2048, '\0');
    b.replace(0, 3, ivrNo.left(3));
    return b;
}

QByteArray answer(quint8 code, const QByteArray &info, quint8 closeFlag, int fileNo, int fileCount, const QByteArray &data)
{
    const bool isData = lanlink::isDataAnswer(code);
    QByteArray f(lanlink::kTag, lanlink::kTagSize);
    f.append('\0');
    f.append(2, '\0');
    f.append(static_cast<char>(code));
    f.append(static_cast<char>(closeFlag));
    f.append(info.left(2048));
    if (isData) {
        QByteArray tail(4, '\0');
        lanlink::writeU16(tail, 0, static_cast<quint16>(fileNo));
        lanlink::writeU16(tail, 2, static_cast<quint16>(fileCount));
        f.append(tail);
        // Longer data is cut first, so the fill size cannot go negative and the block always has
        // full size.
        QByteArray d = data.left(lanlink::kBlockSize);
        d.append(QByteArray(lanlink::kBlockSize - d.size(), '\0'));
        f.append(d);
    }
    // Written before the checksum is added, so the length allows 2 more bytes for it.
    lanlink::writeU16(f, 13, static_cast<quint16>(f.size() + 2));
    lanlink::appendChecksum(f);
    return f;
}

QByteArray imageBlock(int n, const QByteArray &version)
{
    QByteArray b(lanlink::kBlockSize, static_cast<char>(0xFF));
    b.replace(0, 11, "RUD-9286DAT");
    b[11] = static_cast<char>('0' + n);
    b.replace(12, 3, version.left(3));
    return b;
}

Rig::Rig()
{
    platform::setTickClock([this] { return clock; });
    auto s = std::make_unique<FakeSocket>();
    // The control owns the socket after the move; sock stays valid only while ctl lives.
    sock = s.get();
    ctl = std::make_unique<lanlink::SocketControl>(std::move(s));
    QObject::connect(ctl.get(), &lanlink::SocketControl::OnStatusChanged, ctl.get(),
                     [this](int st, int a, int e) { events.append({st, a, e}); });
}

Rig::~Rig()
{
    // The control goes first, while the clock it may read is still in place.
    ctl.reset();
    platform::setTickClock(nullptr);
}

void Rig::tick(int n)
{
    for (int i = 0; i < n; ++i) {
        clock += lanlink::kTickIntervalMs;
        ctl->tick();
    }
}

void Rig::connect()
{
    ctl->ConnectStart(QStringLiteral("10.0.0.1"), 60060, QStringLiteral("001"));
    tick(3); // connect issued, connected and CMD_CONNECT queued, CMD_CONNECT sent
    reply(answer(lanlink::ANS_ACCEPTED));
    tick(2); // DEFAULT reported and the keep-alive queued, then sent
}

void Rig::reply(const QByteArray &frame)
{
    sock->incoming.append(frame);
    tick();
}

quint8 Rig::lastWrittenCommand() const
{
    // 0 stands for nothing written yet.
    return sock->written.isEmpty() ? 0 : static_cast<quint8>(sock->written.last()[lanlink::kCodeOffset]);
}

QList<quint8> Rig::writtenCommands() const
{
    QList<quint8> out;
    for (const QByteArray &f : sock->written)
        out.append(static_cast<quint8>(f[lanlink::kCodeOffset]));
    return out;
}

} // namespace linktest
