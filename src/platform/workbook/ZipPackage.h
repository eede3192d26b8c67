#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace platform::xlsx {

// An entry's directory facts, as the package stores them.
struct ZipEntryInfo {
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;
    QDateTime dateTime;
    quint32 externalAttr = 0;
    QByteArray extra;  // the central directory's extra fields
};

// A zip package open for reading. Entries are chosen by name or walked in stored order.
class ZipReader {
public:
    virtual ~ZipReader() = default;
    virtual QStringList names() = 0;
    virtual bool choose(const QString &name) = 0;
    virtual bool first() = 0;
    virtual bool next() = 0;
    virtual QString currentName() = 0;
    virtual int count() = 0;
    // True while no read of the package has failed.
    virtual bool intact() = 0;
    // The chosen entry's content; `*ok` false when it could not be read whole.
    virtual bool read(QByteArray *data, bool *ok) = 0;
    // The chosen entry's stored bytes (compressed or not) with its facts; false when it cannot be
    // opened. `*ok` false when the bytes could not be read whole.
    virtual bool readRaw(QByteArray *raw, int *method, int *level, ZipEntryInfo *info, bool *ok) = 0;
};

// A new zip package, written entry by entry (no data descriptors).
class ZipWriter {
public:
    virtual ~ZipWriter() = default;
    // Deflated at level 1: the journals are large and the speed of a run matters more than a few
    // kilobytes.
    virtual bool write(const QString &name, const QDateTime &stamp, const QByteArray &content) = 0;
    // Bytes already stored as `method` (0 or deflate) written as they are, one piece after the
    // other; `extra` goes into the central directory record.
    virtual bool writeRawPieces(const QString &name, const QDateTime &stamp, const QList<QByteArrayView> &raw, int method, int level,
                                quint32 crc, quint64 uncompressedSize, quint32 externalAttr, const QByteArray &extra) = 0;
    bool writeRaw(const QString &name, const QDateTime &stamp, const QByteArray &raw, int method, int level, quint32 crc,
                  quint64 uncompressedSize, quint32 externalAttr, const QByteArray &extra = {})
    {
        return writeRawPieces(name, stamp, {QByteArrayView(raw)}, method, level, crc, uncompressedSize, externalAttr, extra);
    }
    virtual bool finish() = 0;
    // Bytes in the file so far, every entry written whole (each entry's stored bytes end there).
    virtual qint64 position() = 0;
};

// Deflate pieces that stand alone: each is compressed afresh and ends on a byte boundary, so that
// stored bytes of another stream can go between two of them; the last ends the stream.
class PieceDeflater {
public:
    virtual ~PieceDeflater() = default;
    // `n` bytes compressed after what `out` holds; false when the compressor fails.
    virtual bool add(const char *in, size_t n, bool last, QByteArray &out) = 0;
};

// The zip reading and writing (QuaZip, with Qt's Core5Compat and bzip2 behind it) live in a module
// beside the programs, loaded when the first book is opened or written: most starts of the
// configuration program never touch a book. Programs with the code linked in (tests, tools) hand
// it over instead of the module.
struct ZipModuleApi {
    int version;
    std::unique_ptr<ZipReader> (*openReader)(const QString &path); // null when not a zip package
    std::unique_ptr<ZipWriter> (*createWriter)(const QString &path);
    std::unique_ptr<PieceDeflater> (*createDeflater)();  // ISA-L, which most starts never need either
};
constexpr int ZIP_MODULE_VERSION = 4;
constexpr const char *ZIP_MODULE_FILE = "libRUDZip.so";
constexpr const char *ZIP_MODULE_ENTRY = "rudZipModule";
using ZipModuleEntry = const ZipModuleApi *(*)();
void setLinkedZipModule(const ZipModuleApi *api);
// The module in that folder (absolute), or null (logged) when it is missing or does not match.
const ZipModuleApi *loadZipModule(const QString &folder);

// Through the linked code or the module in the program's folder; null when neither is there.
std::unique_ptr<ZipReader> openZip(const QString &path);
std::unique_ptr<ZipWriter> createZip(const QString &path);
std::unique_ptr<PieceDeflater> createDeflater();

constexpr int ZIP_METHOD_DEFLATED = 8;

} // namespace platform::xlsx
