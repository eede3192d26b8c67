// The zip module: packages read and written through QuaZip. Built as the programs' module and
// linked directly into tests and tools.
#include "platform/workbook/ZipPackage.h"

#include "platform/workbook/LargePages.h"

#include <QFile>

#include <isa-l/igzip_lib.h>

#include <algorithm>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>
#include <unzip.h>

namespace platform::xlsx {

namespace {

// One buffer of the known size, read in place: a year of rows is tens of megabytes, and the
// file's own readAll grows its buffer step by step. False when fewer bytes came.
bool readKnownSize(QuaZipFile &file, qint64 size, QByteArray *data)
{
    if (size <= 0 || size >= (qint64(1) << 31)) {
        *data = file.readAll();
        return size <= 0 || data->size() == size;
    }
    data->resize(qsizetype(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(data->data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    data->resize(qsizetype(got));
    return got == size;
}

class QuaZipReader final : public ZipReader {
public:
    // The package is read through a file of our own, so that stored bytes can be taken from it
    // directly (the zip code keeps no file of its own then).
    explicit QuaZipReader(const QString &path) : m_file(path), m_zip(&m_file) {}
    bool open() { return m_zip.open(QuaZip::mdUnzip); }

    QStringList names() override { return m_zip.getFileNameList(); }
    bool choose(const QString &name) override { return m_zip.setCurrentFile(name); }
    bool first() override { return m_zip.goToFirstFile(); }
    bool next() override { return m_zip.goToNextFile(); }
    QString currentName() override { return m_zip.getCurrentFileName(); }
    int count() override { return m_zip.getEntriesCount(); }
    bool intact() override { return m_zip.getZipError() == UNZ_OK; }

    bool read(QByteArray *data, bool *ok) override
    {
        *ok = false;
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        (void)readKnownSize(file, file.usize(), data);
        file.close();
        *ok = file.getZipError() == UNZ_OK;
        return true;
    }

    bool readRaw(QByteArray *raw, int *method, int *level, ZipEntryInfo *info, bool *ok) override
    {
        *ok = false;
        QuaZipFileInfo64 facts;
        if (!m_zip.getCurrentFileInfo(&facts))
            return false;
        info->crc = facts.crc;
        info->compressedSize = facts.compressedSize;
        info->uncompressedSize = facts.uncompressedSize;
        info->dateTime = facts.dateTime;
        info->externalAttr = facts.externalAttr;
        info->extra = facts.extra;
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly, method, level, true))
            return false;
        // The stored bytes are read from the package in one piece: the zip code hands them over a
        // byte at a time (a year-long sheet is megabytes) and sums them for nothing.
        const qint64 size = qint64(facts.compressedSize);
        const qint64 at = qint64(unzGetCurrentFileZStreamPos64(m_zip.getUnzFile()));
        bool whole = false;
        if (at > 0 && size > 0 && size < (qint64(1) << 31) && m_file.isOpen() && m_file.seek(at)) {
            raw->resize(qsizetype(size));
            adviseLargePages(raw->data(), size_t(size));
            whole = m_file.read(raw->data(), size) == size;
            if (!whole)
                raw->clear();
        } else {
            whole = readKnownSize(file, size, raw);
        }
        file.close();
        *ok = whole && file.getZipError() == UNZ_OK;
        return true;
    }

private:
    QFile m_file;
    QuaZip m_zip;
};

class QuaZipWriter final : public ZipWriter {
public:
    // Through a file of our own, as the reader: its position tells where each entry ends.
    explicit QuaZipWriter(const QString &path) : m_file(path), m_zip(&m_file) { m_zip.setDataDescriptorWritingEnabled(false); }
    bool open() { return m_zip.open(QuaZip::mdCreate); }

    bool write(const QString &name, const QDateTime &stamp, const QByteArray &content) override
    {
        QuaZipFile file(&m_zip);
        QuaZipNewInfo info(name);
        info.dateTime = stamp;
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 1))
            return false;
        const bool ok = file.write(content) >= 0;
        file.close();
        return ok && file.getZipError() == ZIP_OK;
    }

    bool writeRawPieces(const QString &name, const QDateTime &stamp, const QList<QByteArrayView> &raw, int method, int level,
                        quint32 crc, quint64 uncompressedSize, quint32 externalAttr, const QByteArray &extra) override
    {
        QuaZipNewInfo info(name);
        info.dateTime = stamp;
        info.uncompressedSize = ulong(uncompressedSize);
        info.externalAttr = externalAttr;
        info.extraGlobal = extra;
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::WriteOnly, info, nullptr, crc, method, level, true))
            return false;
        bool ok = true;
        for (const QByteArrayView piece : raw)
            ok = ok && file.write(piece.data(), piece.size()) == piece.size();
        file.close();
        return ok && file.getZipError() == ZIP_OK;
    }

    bool finish() override
    {
        m_zip.close();
        return m_zip.getZipError() == ZIP_OK;
    }

    qint64 position() override
    {
        // Flushed, so that the entries can be read back through another handle at once.
        if (!m_file.isOpen() || !m_file.flush())
            return -1;
        return m_file.pos();
    }

private:
    QFile m_file;
    QuaZip m_zip;
};

// ISA-L at level 1: twice as fast as libdeflate's level 1 on sheet XML, for parts a sixth larger.
class IsalDeflater final : public PieceDeflater {
public:
    IsalDeflater() : m_level(std::make_unique<quint8[]>(ISAL_DEF_LVL1_DEFAULT)) {}

    bool add(const char *in, size_t n, bool last, QByteArray &out) override
    {
        isal_zstream s;
        isal_deflate_init(&s);
        s.level = 1;
        s.level_buf = m_level.get();
        s.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
        s.flush = FULL_FLUSH;
        s.next_in = reinterpret_cast<uint8_t *>(const_cast<char *>(in));
        s.avail_in = uint32_t(n);
        s.end_of_stream = last ? 1 : 0;
        qsizetype written = out.size();
        // Sheets compress about seven to one; grown when that is short.
        if (out.capacity() - written < qsizetype(n / 4) + 4096)
            out.reserve(written + qsizetype(n / 4) + 65536);
        out.resize(out.capacity());
        while (true) {
            s.next_out = reinterpret_cast<uint8_t *>(out.data() + written);
            s.avail_out = uint32_t(std::min<qsizetype>(out.size() - written, 0x7FFFFFFF));
            if (isal_deflate(&s) != COMP_OK)
                return false;
            written = qsizetype(reinterpret_cast<char *>(s.next_out) - out.data());
            // A flush is whole once the input is used up and room was left; the stream ends in
            // its end state.
            if (s.avail_in == 0 && (last ? s.internal_state.state == ZSTATE_END : s.avail_out > 0))
                break;
            out.resize(out.size() + std::max<qsizetype>(out.size() / 2, 65536));
        }
        out.resize(written);
        return true;
    }

private:
    std::unique_ptr<quint8[]> m_level;
};

std::unique_ptr<PieceDeflater> createDeflater() { return std::make_unique<IsalDeflater>(); }

std::unique_ptr<ZipReader> openReader(const QString &path)
{
    auto reader = std::make_unique<QuaZipReader>(path);
    if (!reader->open())
        return nullptr;
    return reader;
}

std::unique_ptr<ZipWriter> createWriter(const QString &path)
{
    auto writer = std::make_unique<QuaZipWriter>(path);
    if (!writer->open())
        return nullptr;
    return writer;
}

const ZipModuleApi kApi{ZIP_MODULE_VERSION, openReader, createWriter, createDeflater};

} // namespace

} // namespace platform::xlsx

extern "C" __attribute__((visibility("default"))) const platform::xlsx::ZipModuleApi *rudZipModule() { return &platform::xlsx::kApi; }
