// Sheet parts compressed and inflated away from the zip code.
//
// A part is deflated with restarts where its rows start and after every megabyte of rows: the
// stream is flushed to a byte boundary there and forgets what came before, so the compressed
// bytes between two restarts stand alone. The restarts go into the entry's directory record; when
// the sheet is written again and its rows up to a restart are the same (a year-long sheet a day's
// run extends), those bytes are kept as they are and only the rest is compressed.
#include "platform/workbook/WorkbookData.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::xlsx {

namespace {

constexpr quint32 kRestartEvery = quint32(1) << 20;

// The extra field: a header id of our own, then a version, the entry's checksum, sizes and the
// restarts, all little-endian.
constexpr quint16 kFieldId = 0x5552;  // "RU"
constexpr quint8 kFieldVersion = 1;
constexpr int kFieldFixed = 1 + 4 + 4 + 4 + 4;  // version, crc, size, compressed size, count
constexpr int kMaxRestarts = (0xFFFF - kFieldFixed) / 8;

// A full flush ends with an empty stored block: its length and the length's complement.
constexpr char kFlushTail[] = {0x00, 0x00, char(0xFF), char(0xFF)};

void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

quint32 get(const char *p, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

// Deflates parts of a sheet's XML into one stream, flushing at its restarts: where the rows
// start and every kRestartEvery bytes of rows after that.
class Deflater {
public:
    explicit Deflater(quint32 rowsAt) : m_rowsAt(rowsAt), m_pieces(createDeflater()) {}

    // `in` (at `plainAt` in the XML) after the bytes already in `out`; `last` ends the stream,
    // otherwise it ends on a restart. False when the compressor fails.
    bool add(const char *in, size_t n, quint32 plainAt, bool last, QByteArray &out, std::vector<RestartPoint> &restarts)
    {
        if (!m_pieces)
            return false;
        if (out.capacity() < out.size() + qsizetype(n / 4))
            out.reserve(out.size() + qsizetype(n / 4) + 65536);
        size_t done = 0;
        while (true) {
            const size_t piece = std::min(nextRestart(plainAt + done) - plainAt, n) - done;
            const bool end = last && done + piece == n;
            if (!m_pieces->add(in + done, piece, end, out))
                return false;
            done += piece;
            if (end)
                break;
            restarts.push_back({plainAt + quint32(done), quint32(out.size()) + m_skipped});
            if (done == n)
                break;
        }
        return true;
    }

    // Compressed bytes kept elsewhere go after those in `out`: the later restarts count them.
    void skip(quint32 n) { m_skipped += n; }

private:
    size_t nextRestart(size_t at) const
    {
        if (at < m_rowsAt)
            return m_rowsAt;
        return (at - m_rowsAt) / kRestartEvery * kRestartEvery + kRestartEvery + m_rowsAt;
    }

    quint32 m_rowsAt;
    quint32 m_skipped = 0;
    std::unique_ptr<PieceDeflater> m_pieces;
};

} // namespace

QByteArray restartsField(const DeflatedPart &part)
{
    const auto &r = part.restarts;
    if (r.empty() || r.size() > size_t(kMaxRestarts) || part.size > 0xFFFFFFFFLL || part.compressedSize() > 0xFFFFFFFFLL)
        return {};
    QByteArray b;
    b.reserve(4 + kFieldFixed + int(r.size()) * 8);
    put16(b, kFieldId);
    put16(b, quint32(kFieldFixed + r.size() * 8));
    b.append(char(kFieldVersion));
    put32(b, part.crc);
    put32(b, quint32(part.size));
    put32(b, quint32(part.compressedSize()));
    put32(b, quint32(r.size()));
    for (const RestartPoint &p : r) {
        put32(b, p.plain);
        put32(b, p.packed);
    }
    return b;
}

std::vector<RestartPoint> restartsFrom(const QByteArray &extra, const DeflatedPart &part)
{
    const char *p = extra.constData();
    const char *end = p + extra.size();
    // The extra fields: id, length, data; ours is looked for among any others.
    while (end - p >= 4) {
        const quint32 id = get(p, 2);
        const qsizetype length = get(p + 2, 2);
        const char *data = p + 4;
        if (end - data < length)
            return {};
        p = data + length;
        if (id != kFieldId)
            continue;
        if (length < kFieldFixed || quint8(data[0]) != kFieldVersion)
            return {};
        const quint32 count = get(data + 13, 4);
        if (qsizetype(kFieldFixed) + qsizetype(count) * 8 != length || count == 0)
            return {};
        if (get(data + 1, 4) != part.crc || get(data + 5, 4) != quint64(part.size) || qint64(get(data + 9, 4)) != part.compressedSize()
            || part.spill || part.data.size() != part.compressedSize())
            return {};
        std::vector<RestartPoint> restarts;
        restarts.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            const RestartPoint r{get(data + kFieldFixed + 8 * i, 4), get(data + kFieldFixed + 8 * i + 4, 4)};
            const RestartPoint before = restarts.empty() ? RestartPoint{0, 0} : restarts.back();
            if (r.plain <= before.plain || r.packed <= before.packed || qint64(r.plain) >= part.size
                || qint64(r.packed) >= part.data.size() || r.packed < 4
                || std::memcmp(part.data.constData() + r.packed - 4, kFlushTail, 4) != 0)
                return {};
            restarts.push_back(r);
        }
        return restarts;
    }
    return {};
}

// The rows of a year are tens of megabytes: the changed sheets of a book are written and
// compressed side by side on worker threads, each sheet's XML as one buffer.
DeflatedPart deflateSheet(const SheetData &sheet) { return deflateXml(writeSheet(sheet)); }

DeflatedPart deflateXml(SheetXml &&sheet)
{
    DeflatedPart part;
    QByteArray &xml = sheet.xml;
    const auto &kept = sheet.kept.restarts;
    const quint32 keptSize = kept.size() >= 2 ? kept.back().plain - kept.front().plain : 0;
    if (quint64(xml.size()) + keptSize > 0xFFFFFFFFULL)
        return part;
    const quint32 rowsAt = quint32(sheet.at);
    Deflater deflater(rowsAt);
    QByteArray out;
    quint32 crc = 0;
    if (keptSize) {
        // What comes before the rows, then the rows kept as they were compressed, then the rest.
        const RestartPoint first = kept.front();
        const RestartPoint last = kept.back();
        out.reserve((xml.size() - rowsAt) / 4 + 65536);
        if (!deflater.add(xml.constData(), rowsAt, 0, false, out, part.restarts))
            return {};
        part.keptAt = out.size();
        part.keptFrom = qsizetype(first.packed);
        part.keptSize = qsizetype(last.packed - first.packed);
        part.kept = std::move(sheet.kept.packed);
        // The restarts after the kept rows count the kept bytes, which are not in `out`.
        deflater.skip(quint32(part.keptSize));
        const quint32 packedAt = quint32(part.keptAt);
        for (size_t i = 1; i < kept.size(); ++i)
            part.restarts.push_back({kept[i].plain - first.plain + rowsAt, kept[i].packed - first.packed + packedAt});
        sheet.kept = {};
        crc = quint32(crc32_combine(libdeflate_crc32(0, xml.constData(), rowsAt), sheet.keptCrc, keptSize));
    }
    const char *rest = xml.constData() + (keptSize ? rowsAt : 0);
    const size_t restSize = size_t(xml.size()) - (keptSize ? rowsAt : 0);
    if (!deflater.add(rest, restSize, keptSize ? rowsAt + keptSize : 0, true, out, part.restarts))
        return {};
    crc = keptSize ? quint32(crc32_combine(crc, libdeflate_crc32(0, rest, restSize), z_off_t(restSize)))
                   : libdeflate_crc32(0, rest, restSize);
    out.squeeze();
    part.data = std::move(out);
    part.crc = crc;
    part.size = xml.size() + keptSize;
    part.ok = true;
    giveBuffer(std::move(xml));
    return part;
}

bool inflatePart(const DeflatedPart &part, QByteArray *xml)
{
    if (!part.ok || part.size >= (qint64(1) << 31))
        return false;
    if (part.spill || part.keptSize) {
        DeflatedPart inMemory;
        inMemory.crc = part.crc;
        inMemory.size = part.size;
        inMemory.ok = part.compressed(&inMemory.data);
        return inflatePart(inMemory, xml);
    }
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    if (!d)
        return false;
    *xml = takeBuffer(qsizetype(part.size));
    size_t got = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress(d, part.data.constData(), size_t(part.data.size()), xml->data(), size_t(xml->size()), &got);
    libdeflate_free_decompressor(d);
    return rc == LIBDEFLATE_SUCCESS && got == size_t(part.size) && libdeflate_crc32(0, xml->constData(), got) == part.crc;
}

} // namespace platform::xlsx
