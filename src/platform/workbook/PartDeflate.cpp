// Sheet parts compressed and inflated away from the zip code.
//
// A part is deflated with restarts where its rows start and after every 256 KB of rows: the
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

// Finer restarts leave fewer settled rows to read and write again after the last one; each
// costs the compressed part a few hundred bytes.
constexpr quint32 kRestartEvery = quint32(1) << 18;

// The extra field: a header id of our own, then a version, the entry's checksum, sizes and the
// restarts (where, which row starts there, the checksums of the XML and of the compressed bytes
// since the one before), the checksum of the XML after the last, the writer's note, and the
// checksum of all of that from the version on; all little-endian. Every field steers which
// bytes a later save keeps and what its writer takes as settled: none is believed unless the
// whole record is as it was written.
constexpr quint16 kFieldId = 0x5552;  // "RU"
constexpr quint8 kFieldVersion = 4;
constexpr int kFieldFixed = 1 + 4 + 4 + 4 + 4;  // version, crc, size, compressed size, count
constexpr int kPerRestart = 20;
constexpr int kFieldEnd = 4 + 2;                // tail checksum, note length
constexpr int kFieldCheck = 4;                  // the record's own checksum, after the note
constexpr int kMaxNote = 1024;
constexpr int kMaxRestarts = (0xFFFF - kFieldFixed - kFieldEnd - kMaxNote - kFieldCheck) / kPerRestart;

// A full flush ends with an empty stored block: its length and the length's complement.
constexpr char kFlushTail[] = {0x00, 0x00, char(0xFF), char(0xFF)};
// An empty final block, to end the compressed bytes before a restart as a stream of their own.
constexpr char kEmptyFinal[] = {0x03, 0x00};

constexpr char kRowStart[] = "<row ";
constexpr size_t kRowStartSize = sizeof(kRowStart) - 1;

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

quint32 combine(quint32 before, quint32 crc, quint32 length) { return quint32(crc32_combine(before, crc, z_off_t(length))); }

} // namespace

quint32 rowAt(const char *p, const char *end)
{
    constexpr char kStart[] = "<row r=\"";
    constexpr size_t n = sizeof(kStart) - 1;
    if (size_t(end - p) < n || std::memcmp(p, kStart, n) != 0)
        return 0;
    quint32 row = 0;
    for (p += n; p < end && *p >= '0' && *p <= '9' && row < 0x1000000; ++p)
        row = row * 10 + quint32(*p - '0');
    return p < end && *p == '"' ? row : 0;
}

namespace {

// Deflates parts of a sheet's XML into one stream, flushing at its restarts: where the rows
// start, at the start of the first row after every kRestartEvery bytes of rows, and at the end
// of every part but the last.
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
            const size_t piece = nextRestart(in, n, plainAt, done) - done;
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
    // Where in `in` the piece from `done` ends: the next restart, or n.
    size_t nextRestart(const char *in, size_t n, quint32 plainAt, size_t done) const
    {
        const size_t at = plainAt + done;
        if (at < m_rowsAt)
            return std::min(size_t(m_rowsAt - plainAt), n);
        const size_t grid = (at - m_rowsAt) / kRestartEvery * kRestartEvery + kRestartEvery + m_rowsAt;
        if (grid - plainAt >= n)
            return n;
        // On a row's start, so that rows between restarts stand whole.
        const void *row = memmem(in + (grid - plainAt), n - (grid - plainAt), kRowStart, kRowStartSize);
        return row ? size_t(static_cast<const char *>(row) - in) : n;
    }

    quint32 m_rowsAt;
    quint32 m_skipped = 0;
    std::unique_ptr<PieceDeflater> m_pieces;
};

libdeflate_decompressor *decompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor *)> d(libdeflate_alloc_decompressor(),
                                                                                                 libdeflate_free_decompressor);
    return d.get();
}

// Compressed bytes [from, to) that end on a restart, inflated to exactly `size` bytes at out.
bool inflateUpTo(const char *from, const char *to, char *out, size_t size, std::vector<char> &scratch)
{
    scratch.assign(from, to);
    scratch.insert(scratch.end(), std::begin(kEmptyFinal), std::end(kEmptyFinal));
    size_t got = 0;
    return decompressor()
        && libdeflate_deflate_decompress(decompressor(), scratch.data(), scratch.size(), out, size, &got) == LIBDEFLATE_SUCCESS
        && got == size;
}

} // namespace

QByteArray restartsField(const DeflatedPart &part)
{
    const auto &r = part.restarts;
    if (r.empty() || r.size() > size_t(kMaxRestarts) || part.note.size() > kMaxNote || part.size > 0xFFFFFFFFLL
        || part.compressedSize() > 0xFFFFFFFFLL)
        return {};
    QByteArray b;
    const int length = kFieldFixed + int(r.size()) * kPerRestart + kFieldEnd + int(part.note.size()) + kFieldCheck;
    b.reserve(4 + length);
    put16(b, kFieldId);
    put16(b, quint32(length));
    b.append(char(kFieldVersion));
    put32(b, part.crc);
    put32(b, quint32(part.size));
    put32(b, quint32(part.compressedSize()));
    put32(b, quint32(r.size()));
    for (const RestartPoint &p : r) {
        put32(b, p.plain);
        put32(b, p.packed);
        put32(b, p.row);
        put32(b, p.crc);
        put32(b, p.packedCrc);
    }
    put32(b, part.tailCrc);
    put16(b, quint32(part.note.size()));
    b.append(part.note);
    put32(b, libdeflate_crc32(0, b.constData() + 4, size_t(b.size() - 4)));
    return b;
}

std::vector<RestartPoint> restartsFrom(const QByteArray &extra, DeflatedPart &part)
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
        // Records of an earlier form lack some checksums: the part is compressed whole next time.
        // A record that is not whole (a bit changed on the disk) is not believed either.
        if (length < kFieldFixed + kFieldEnd + kFieldCheck || quint8(data[0]) != kFieldVersion
            || libdeflate_crc32(0, data, size_t(length - kFieldCheck)) != get(data + length - kFieldCheck, 4))
            return {};
        const quint32 count = get(data + 13, 4);
        const qsizetype noteAt = qsizetype(kFieldFixed) + qsizetype(count) * kPerRestart + kFieldEnd;
        const char *tail = data + noteAt - kFieldEnd;
        if (count == 0 || count > quint32(kMaxRestarts) || noteAt + kFieldCheck > length
            || noteAt + get(tail + 4, 2) + kFieldCheck != length)
            return {};
        if (get(data + 1, 4) != part.crc || get(data + 5, 4) != quint64(part.size) || qint64(get(data + 9, 4)) != part.compressedSize()
            || part.spill || part.data.size() != part.compressedSize())
            return {};
        std::vector<RestartPoint> restarts;
        restarts.reserve(count);
        quint32 crc = 0, lastRow = 0;
        for (quint32 i = 0; i < count; ++i) {
            const char *at = data + kFieldFixed + kPerRestart * i;
            const RestartPoint r{get(at, 4), get(at + 4, 4), get(at + 8, 4), get(at + 12, 4), get(at + 16, 4)};
            const RestartPoint before = restarts.empty() ? RestartPoint{0, 0} : restarts.back();
            if (r.plain <= before.plain || r.packed <= before.packed || qint64(r.plain) >= part.size
                || qint64(r.packed) >= part.data.size() || r.packed < 4
                || std::memcmp(part.data.constData() + r.packed - 4, kFlushTail, 4) != 0 || (r.row && r.row <= lastRow)
                || libdeflate_crc32(0, part.data.constData() + before.packed, r.packed - before.packed) != r.packedCrc)
                return {};
            lastRow = std::max(lastRow, r.row);
            crc = combine(crc, r.crc, r.plain - before.plain);
            restarts.push_back(r);
        }
        part.tailCrc = get(tail, 4);
        if (combine(crc, part.tailCrc, quint32(part.size) - restarts.back().plain) != part.crc)
            return {};
        part.note = QByteArray(data + noteAt, length - noteAt - kFieldCheck);
        return restarts;
    }
    return {};
}

bool recordVouches(const DeflatedPart &part)
{
    const auto &r = part.restarts;
    if (r.empty() || !part.ok || part.spill || part.keptSize || !decompressor())
        return false;
    // The bytes after the last restart stand alone and end the stream; nothing may follow them.
    const RestartPoint last = r.back();
    const size_t tail = size_t(part.size) - last.plain;
    std::vector<char> xml(tail);
    size_t used = 0, got = 0;
    return libdeflate_deflate_decompress_ex(decompressor(), part.data.constData() + last.packed, size_t(part.data.size()) - last.packed,
                                            xml.data(), tail, &used, &got) == LIBDEFLATE_SUCCESS
        && got == tail && used == size_t(part.data.size()) - last.packed && libdeflate_crc32(0, xml.data(), tail) == part.tailCrc;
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
    const quint32 keptAt = keptSize ? quint32(sheet.at) : quint32(xml.size());
    Deflater deflater(quint32(sheet.rowsAt));
    QByteArray out;
    if (keptSize) {
        // The XML before the kept rows, the rows kept as they were compressed, then the rest.
        const RestartPoint first = kept.front();
        const RestartPoint last = kept.back();
        out.reserve((xml.size() - keptAt) / 4 + 65536);
        if (!deflater.add(xml.constData(), keptAt, 0, false, out, part.restarts))
            return {};
        part.keptAt = out.size();
        part.keptFrom = qsizetype(first.packed);
        part.keptSize = qsizetype(last.packed - first.packed);
        part.kept = std::move(sheet.kept.packed);
        // The restarts after the kept rows count the kept bytes, which are not in `out`.
        deflater.skip(quint32(part.keptSize));
        const quint32 packedAt = quint32(part.keptAt);
        part.restarts.back().row = first.row;
        for (size_t i = 1; i < kept.size(); ++i)
            part.restarts.push_back({kept[i].plain - first.plain + keptAt, kept[i].packed - first.packed + packedAt, kept[i].row, kept[i].crc,
                                     kept[i].packedCrc});
    }
    const char *rest = xml.constData() + (keptSize ? keptAt : 0);
    const size_t restSize = size_t(xml.size()) - (keptSize ? keptAt : 0);
    if (!deflater.add(rest, restSize, keptSize ? keptAt + keptSize : 0, true, out, part.restarts))
        return {};
    // Each restart's row and the checksums of the XML and the compressed bytes since the one
    // before; the kept rows' are theirs.
    const auto xmlAt = [&](quint32 plain) { return plain < keptAt ? plain : plain - keptSize; };
    const auto outAt = [&](quint32 packed) { return qsizetype(packed) <= part.keptAt ? packed : packed - quint32(part.keptSize); };
    const char *const x = xml.constData();
    const char *const xEnd = x + xml.size();
    quint32 from = 0, packedFrom = 0, crc = 0;
    for (RestartPoint &r : part.restarts) {
        const bool keptPiece = keptSize && r.plain > keptAt && r.plain <= keptAt + keptSize;
        if (!keptPiece) {
            r.crc = libdeflate_crc32(0, x + xmlAt(from), r.plain - from);
            r.packedCrc = libdeflate_crc32(0, out.constData() + outAt(packedFrom), r.packed - packedFrom);
        }
        if ((!keptPiece || r.plain == keptAt + keptSize) && !(keptSize && r.plain == keptAt))
            r.row = rowAt(x + xmlAt(r.plain), xEnd);
        crc = combine(crc, r.crc, r.plain - from);
        from = r.plain;
        packedFrom = r.packed;
    }
    const quint32 size = quint32(xml.size()) + keptSize;
    part.tailCrc = libdeflate_crc32(0, x + xmlAt(from), size - from);
    part.crc = combine(crc, part.tailCrc, size - from);
    out.squeeze();
    part.data = std::move(out);
    part.size = size;
    part.note = std::move(sheet.note);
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
    libdeflate_decompressor *d = decompressor();
    if (!d)
        return false;
    *xml = takeBuffer(qsizetype(part.size));
    size_t got = 0;
    const libdeflate_result rc =
        libdeflate_deflate_decompress(d, part.data.constData(), size_t(part.data.size()), xml->data(), size_t(xml->size()), &got);
    return rc == LIBDEFLATE_SUCCESS && got == size_t(part.size) && libdeflate_crc32(0, xml->constData(), got) == part.crc;
}

bool inflateAround(const DeflatedPart &part, size_t i, size_t j, QByteArray *xml)
{
    const auto &r = part.restarts;
    if (!part.ok || part.spill || part.keptSize || i >= j || j >= r.size() || part.size >= (qint64(1) << 31) || !decompressor())
        return false;
    const qsizetype head = r[i].plain;
    const qsizetype tail = qsizetype(part.size) - r[j].plain;
    *xml = takeBuffer(head + tail);
    std::vector<char> scratch;
    if (!inflateUpTo(part.data.constData(), part.data.constData() + r[i].packed, xml->data(), size_t(head), scratch))
        return false;
    size_t got = 0;
    if (libdeflate_deflate_decompress(decompressor(), part.data.constData() + r[j].packed, size_t(part.data.size()) - r[j].packed,
                                      xml->data() + head, size_t(tail), &got) != LIBDEFLATE_SUCCESS
        || got != size_t(tail))
        return false;
    quint32 headCrc = 0, tailCrc = 0;
    for (size_t k = 0; k <= i; ++k)
        headCrc = combine(headCrc, r[k].crc, r[k].plain - (k ? r[k - 1].plain : 0));
    for (size_t k = j + 1; k < r.size(); ++k)
        tailCrc = combine(tailCrc, r[k].crc, r[k].plain - r[k - 1].plain);
    tailCrc = combine(tailCrc, part.tailCrc, quint32(part.size) - r.back().plain);
    return libdeflate_crc32(0, xml->constData(), size_t(head)) == headCrc
        && libdeflate_crc32(0, xml->constData() + head, size_t(tail)) == tailCrc;
}

quint32 rowAtRestart(const DeflatedPart &part, size_t i)
{
    const auto &r = part.restarts;
    if (!part.ok || part.spill || part.keptSize || i + 1 >= r.size() || qsizetype(r[i + 1].packed) > part.data.size())
        return 0;
    // The piece stands alone: its first bytes inflate without the rest of it.
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return 0;
    char out[32];
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(part.data.constData() + r[i].packed));
    z.avail_in = r[i + 1].packed - r[i].packed;
    z.next_out = reinterpret_cast<Bytef *>(out);
    z.avail_out = sizeof out;
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    const size_t got = sizeof out - z.avail_out;
    inflateEnd(&z);
    return rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR ? rowAt(out, out + got) : 0;
}

bool inflateBetween(const QByteArray &packed, const std::vector<RestartPoint> &restarts, size_t i, size_t j, QByteArray *xml)
{
    if (i >= j || j >= restarts.size() || qsizetype(restarts[j].packed) > packed.size())
        return false;
    std::vector<char> scratch;
    xml->resize(0);
    for (size_t k = i + 1; k <= j; ++k) {
        const quint32 size = restarts[k].plain - restarts[k - 1].plain;
        const qsizetype at = xml->size();
        xml->resize(at + size);
        char *out = xml->data() + at;
        if (!inflateUpTo(packed.constData() + restarts[k - 1].packed, packed.constData() + restarts[k].packed, out, size, scratch)
            || libdeflate_crc32(0, out, size) != restarts[k].crc)
            return false;
    }
    return true;
}

} // namespace platform::xlsx
