#include "common/mdlWave.h"

#include <QFile>

#include <cmath>

namespace {

constexpr qint64 kHeaderBytes = 65536;
constexpr int kWaveSearchEnd = 60000;
constexpr int kMaxChunks = 513;

bool matchFourCC(const QByteArray &buf, const char *id, qint64 at)
{
    return at >= 0 && at + 4 <= buf.size() && std::memcmp(buf.constData() + at, id, 4) == 0;
}

quint32 readLE32(const QByteArray &buf, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(buf.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 readLE16(const QByteArray &buf, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(buf.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// Next chunk header after the one at p: its body, and the pad byte after an odd-sized body.
qint64 nextChunk(qint64 p, quint32 size) { return p + 8 + qint64(size) + (size & 1); }

qint64 findFmtChunk(const QByteArray &buf)
{
    qint64 p = -1;
    for (int i = 0; i <= kWaveSearchEnd; ++i) {
        if (buf.at(i) == 'W' && matchFourCC(buf, "WAVE", i)) {
            p = i + 4;
            break;
        }
    }
    if (p < 0)
        return -1;
    while (p + 8 <= buf.size()) {
        if (matchFourCC(buf, "fmt ", p))
            return p;
        p = nextChunk(p, readLE32(buf, p + 4));
    }
    return -1;
}

// The "data" chunk header's offset, walking from offset 12 inside the file's own bytes; -1 if none.
qint64 findDataChunk(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = f.readAll();
    const qint64 len = all.size();
    if (len < 20)
        return -1;
    qint64 a = 12;
    for (int i = 0; i < kMaxChunks && a + 8 <= len; ++i) {
        if (matchFourCC(all, "data", a))
            return a;
        a = nextChunk(a, readLE32(all, a + 4));
    }
    return -1;
}

} // namespace

qint32 gfnlGetWavDataSize(const QString &path)
{
    QFile f(path);
    const qint64 at = findDataChunk(path);
    if (at < 0 || !f.open(QIODevice::ReadOnly) || !f.seek(at + 4))
        return 0;
    const QByteArray size = f.read(4);
    if (size.size() != 4)
        return 0;
    return qint32(readLE32(size, 0));
}

qint32 gfnlGetWavDataOffset(const QString &path)
{
    const qint64 at = findDataChunk(path);
    return at < 0 ? 0 : qint32(at + 8);
}

qint16 gfniGetWavSeconds(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    QByteArray buf = f.read(kHeaderBytes);
    f.close();
    buf.append(QByteArray(kHeaderBytes - buf.size(), '\0'));
    const qint64 p = findFmtChunk(buf);
    if (p < 0 || p + 24 > buf.size())
        return 0;
    if (readLE16(buf, p + 8) != 7 || readLE16(buf, p + 10) != 1 || readLE32(buf, p + 12) != 8000 || readLE16(buf, p + 22) != 8)
        return 0;
    const qint64 n = qint64(quint32(gfnlGetWavDataSize(path)));
    if (n == 0)
        return 0;
    const qint64 blocks = n / MESSAGE_BLOCK_BYTES + (n % MESSAGE_BLOCK_BYTES ? 1 : 0);
    const double x = double(blocks) * 64.0 / 1000.0;
    const double whole = std::floor(x);
    double seconds = whole;
    if (x - whole >= 0.5)
        seconds = whole + 1;
    else if (whole == 0)
        seconds = 1;
    if (seconds > 32767)
        return 0;
    return qint16(seconds);
}
