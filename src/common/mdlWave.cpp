#include "common/mdlWave.h"

#include <QFile>

#include <cmath>
#include <cstring>

namespace {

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

// What one walk over the chunks of a file found. The card library walks the same way, so a file
// this check accepts is one the card takes, with the same data size.
struct WaveWalk {
    qint64 dataOffset = -1; // first sample byte, -1 when no usable "data" chunk
    quint32 dataBytes = 0;
    bool muLaw = false; // a "fmt " chunk before the data says 8000 Hz, 8-bit, mono µ-law
};

// Walks from offset 12 of a RIFF WAVE file, chunk by chunk (an odd size is followed by a pad
// byte), inside the file's own bytes. A declared size beyond the end of the file is a broken
// file: no data is found rather than length invented from the header.
WaveWalk walkWave(const QString &path)
{
    WaveWalk w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    const QByteArray all = f.readAll();
    const qint64 len = all.size();
    if (len < 20 || !matchFourCC(all, "RIFF", 0) || !matchFourCC(all, "WAVE", 8))
        return w;
    qint64 a = 12;
    while (a + 8 <= len) {
        const quint32 size = readLE32(all, a + 4);
        const qint64 body = a + 8;
        if (matchFourCC(all, "data", a)) {
            if (qint64(size) <= len - body) {
                w.dataOffset = body;
                w.dataBytes = size;
            }
            return w;
        }
        if (matchFourCC(all, "fmt ", a)) {
            if (size < 16 || body + 16 > len)
                return w;
            w.muLaw = readLE16(all, body) == 7 && readLE16(all, body + 2) == 1 && readLE32(all, body + 4) == 8000
                      && readLE16(all, body + 14) == 8;
        }
        a = body + qint64(size) + (size & 1);
    }
    return w;
}

} // namespace

qint32 gfnlGetWavDataSize(const QString &path)
{
    const WaveWalk w = walkWave(path);
    return w.dataOffset < 0 || w.dataBytes > 0x7FFFFFFF ? 0 : qint32(w.dataBytes);
}

qint32 gfnlGetWavDataOffset(const QString &path)
{
    const WaveWalk w = walkWave(path);
    return w.dataOffset < 0 ? 0 : qint32(w.dataOffset);
}

qint16 gfniGetWavSeconds(const QString &path)
{
    const WaveWalk w = walkWave(path);
    if (!w.muLaw || w.dataOffset < 0 || w.dataBytes == 0)
        return 0;
    const qint64 n = w.dataBytes;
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
