#include "platform/workbook/Workbook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QXmlStreamReader>

#include <libdeflate.h>

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/workbook/LargePages.h"
#include "platform/workbook/WorkbookData.h"
#include "platform/workbook/XmlSchema.h"
#include "platform/workbook/ZipPackage.h"

Q_LOGGING_CATEGORY(lcWorkbook, "rud.workbook")

namespace platform {

namespace xlsx {
namespace {

// Relationship targets are relative to the part's folder unless they start with "/".
QString resolveTarget(const QString &baseFolder, const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QDir::cleanPath(baseFolder + target);
}

QString folderOf(const QString &part)
{
    const int slash = int(part.lastIndexOf(u'/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsOf(const QString &part)
{
    return folderOf(part) + QStringLiteral("_rels/") + part.mid(part.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
}

bool typeEnds(const XmlNode &rel, const char *suffix)
{
    return rel.attr(QStringLiteral("Type")).endsWith(QLatin1String(suffix));
}

const QString kContentTypes = QStringLiteral("[Content_Types].xml");
const QString kRootRels = QStringLiteral("_rels/.rels");

// "F/_rels/N.rels" holds the relationships of the part "F/N"; "_rels/.rels" those of the package.
bool isRelsPart(const QString &name)
{
    return name.endsWith(QLatin1String(".rels")) && (name.startsWith(QLatin1String("_rels/")) || name.contains(QLatin1String("/_rels/")));
}

// The parts a relationships part names, resolved against the folder of the part it belongs to.
// A target outside the package (TargetMode External) is no part.
void addTargets(const XmlNode &rels, const QString &relsName, QStringList *parts)
{
    const QString base = relsName.left(relsName.lastIndexOf(QLatin1String("_rels/")));
    for (const XmlNode &rel : rels.children)
        if (!rel.isText() && rel.attr(QStringLiteral("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) != 0)
            parts->append(resolveTarget(base, rel.attr(QStringLiteral("Target"))));
}

// The first of `required` that the package's directory does not name; empty when all are there.
// Names are compared as stored: a reader looks a part up by its exact name.
QString firstMissing(const QStringList &required, const QStringList &names)
{
    const QSet<QString> present(names.begin(), names.end());
    for (const QString &part : required)
        if (!present.contains(part))
            return part;
    return QString();
}

// Why the package's directory is not one a save writes again as it is: a name twice (a reader
// takes either entry; names compare without regard to case in a package), a name the package
// cannot be looked up by, or entries the walk does not reach. Empty when it is.
QString directoryFault(ZipReader &zip, const QStringList &names)
{
    if (names.size() != zip.count() || !zip.intact())
        return QStringLiteral("directory unreadable past %1 entries").arg(names.size());
    QSet<QString> seen;
    for (const QString &name : names) {
        const QString key = name.toLower();
        if (seen.contains(key))
            return QStringLiteral("part %1 stands twice in the directory").arg(name);
        seen.insert(key);
        if (!zip.choose(name) || zip.currentName() != name)
            return QStringLiteral("part %1 cannot be looked up by its name").arg(name);
    }
    return QString();
}

const QString kContentTypesNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString kSpreadsheetType = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.");

QString localName(const QString &qualified) { return qualified.mid(qualified.indexOf(u':') + 1); }

// The content type the package gives a part: its Override, else the Default of its extension,
// names and extensions compared without regard to case. Empty when it has none.
QString contentTypeOf(const XmlNode &types, const QString &part)
{
    const QString name = u'/' + part.toLower();
    const QString extension = part.mid(part.lastIndexOf(u'.') + 1).toLower();
    QString byDefault;
    for (const XmlNode &n : types.children) {
        if (n.isText())
            continue;
        const QString kind = localName(n.name);
        if (kind == QLatin1String("Override") && n.attr(QStringLiteral("PartName")).toLower() == name)
            return n.attr(QStringLiteral("ContentType"));
        if (kind == QLatin1String("Default") && n.attr(QStringLiteral("Extension")).toLower() == extension)
            byDefault = n.attr(QStringLiteral("ContentType"));
    }
    return byDefault;
}

std::function<bool(const QString &)> &beforeRenameHook()
{
    static std::function<bool(const QString &)> hook;
    return hook;
}

} // namespace

namespace {

struct BufferPool {
    std::mutex lock;
    std::vector<QByteArray> free;
    std::vector<std::vector<Cell>> cells;
    std::vector<std::vector<RawCell>> rawCells;
    int releasing = 0;  // writers giving rows back now
    std::condition_variable cellsGiven;
    int holders = 0;  // open books and buffer scopes
};

// About two year-long sheets of rows: what one sheet writes out while the next is filled.
constexpr size_t kPooledRows = 20000;

BufferPool &bufferPool()
{
    static BufferPool pool;
    return pool;
}

} // namespace

QByteArray takeBuffer(qsizetype size)
{
    QByteArray buffer;
    if (size >= kPooledBuffer) {
        BufferPool &pool = bufferPool();
        const std::lock_guard guard(pool.lock);
        // The smallest that fits, else the largest: growing that one remaps its pages, and only
        // the few new ones are fresh.
        auto best = pool.free.end();
        for (auto it = pool.free.begin(); it != pool.free.end(); ++it) {
            const bool fits = it->capacity() >= size;
            if (best == pool.free.end() || (fits && (best->capacity() < size || it->capacity() < best->capacity())) ||
                (!fits && best->capacity() < size && it->capacity() > best->capacity()))
                best = it;
        }
        if (best != pool.free.end()) {
            buffer = std::move(*best);
            pool.free.erase(best);
        }
    }
    if (buffer.capacity() > 0 && buffer.capacity() < size)
        buffer.reserve(size);
    if (buffer.capacity() < size) {
        buffer = QByteArray(size, Qt::Uninitialized);
        if (size >= kPooledBuffer)
            adviseLargePages(buffer.data(), size_t(size));
    }
    buffer.resize(size);
    return buffer;
}

void giveBuffer(QByteArray &&buffer)
{
    if (buffer.capacity() < kPooledBuffer || !buffer.isDetached())
        return;
    BufferPool &pool = bufferPool();
    const std::lock_guard guard(pool.lock);
    if (pool.holders > 0 && pool.free.size() < 4)
        pool.free.push_back(std::move(buffer));
}

std::vector<RawCell> takeRawCells(size_t capacity)
{
    std::vector<RawCell> cells;
    {
        BufferPool &pool = bufferPool();
        const std::lock_guard guard(pool.lock);
        // The largest: a year-long sheet's index fits where the last one was.
        auto best = std::max_element(pool.rawCells.begin(), pool.rawCells.end(),
                                     [](const auto &a, const auto &b) { return a.capacity() < b.capacity(); });
        if (best != pool.rawCells.end()) {
            cells = std::move(*best);
            pool.rawCells.erase(best);
        }
    }
    if (cells.capacity() < capacity) {
        cells = std::vector<RawCell>();
        cells.reserve(capacity);
        adviseLargePages(cells.data(), cells.capacity() * sizeof(RawCell));
    }
    return cells;
}

void giveRawCells(std::vector<RawCell> &&cells)
{
    if (cells.capacity() * sizeof(RawCell) < size_t(1) << 20)
        return;
    cells.clear();
    BufferPool &pool = bufferPool();
    const std::lock_guard guard(pool.lock);
    if (pool.holders > 0 && pool.rawCells.size() < 4)
        pool.rawCells.push_back(std::move(cells));
}

std::vector<Cell> takeCells()
{
    BufferPool &pool = bufferPool();
    std::unique_lock guard(pool.lock);
    // While a sheet is being written out its rows come back here: waiting for them keeps one
    // sheet's cells in memory instead of two, each fresh page being dear on a busy machine.
    pool.cellsGiven.wait(guard, [&] { return !pool.cells.empty() || pool.releasing == 0; });
    if (pool.cells.empty())
        return {};
    std::vector<Cell> cells = std::move(pool.cells.back());
    pool.cells.pop_back();
    return cells;
}

void giveCells(std::vector<std::vector<Cell>> &&emptied)
{
    BufferPool &pool = bufferPool();
    {
        const std::lock_guard guard(pool.lock);
        if (pool.holders > 0) {
            for (auto &cells : emptied) {
                if (pool.cells.size() >= kPooledRows)
                    break;
                if (cells.capacity() > 0)
                    pool.cells.push_back(std::move(cells));
            }
        }
    }
    pool.cellsGiven.notify_all();
}

CellsComingBack::CellsComingBack()
{
    const std::lock_guard guard(bufferPool().lock);
    ++bufferPool().releasing;
}

CellsComingBack::~CellsComingBack()
{
    {
        const std::lock_guard guard(bufferPool().lock);
        --bufferPool().releasing;
    }
    bufferPool().cellsGiven.notify_all();
}

namespace {

void holdBuffers()
{
    const std::lock_guard guard(bufferPool().lock);
    ++bufferPool().holders;
}

void releaseBuffers()
{
    std::vector<QByteArray> drop;  // freed outside the lock
    std::vector<std::vector<Cell>> dropCells;
    std::vector<std::vector<RawCell>> dropRaw;
    const std::lock_guard guard(bufferPool().lock);
    if (--bufferPool().holders == 0) {
        drop.swap(bufferPool().free);
        dropCells.swap(bufferPool().cells);
        dropRaw.swap(bufferPool().rawCells);
    }
}

} // namespace

BookData::BookData() { holdBuffers(); }

BookData::~BookData()
{
    // Joined first: their sheets give their buffers back.
    deferred.clear();
    readParts.clear();
    loading.clear();
    finished.clear();
    sheets.clear();
    releaseBuffers();
}

std::shared_ptr<SpillFile> SpillFile::create(const QString &bookPath)
{
    std::shared_ptr<SpillFile> spill(new SpillFile(bookPath));
    if (!spill->m_file.isOpen())
        return nullptr;
    spill->m_zip = createZip(spill->m_file.path());
    if (!spill->m_zip)
        return nullptr;  // the file goes with it
    return spill;
}

// The package is let go before the file goes.
SpillFile::~SpillFile() { m_zip.reset(); }

bool SpillFile::put(const QString &name, const QList<QByteArrayView> &pieces, quint32 crc, qint64 size, const QByteArray &extra, qint64 *offset)
{
    qint64 stored = 0;
    for (const QByteArrayView piece : pieces)
        stored += piece.size();
    const std::lock_guard guard(m_lock);
    if (!m_intact)
        return false;
    m_names << name;
    const qint64 end =
        m_zip->writeRawPieces(name, QDateTime::currentDateTime(), pieces, ZIP_METHOD_DEFLATED, 1, crc, quint64(size), 0, extra)
            ? m_zip->position()
            : -1;
    if (end < stored) {
        m_intact = false;
        return false;
    }
    *offset = end - stored;
    return true;
}

QStringList SpillFile::names() const
{
    const std::lock_guard guard(m_lock);
    return m_names;
}

bool SpillFile::intact() const
{
    const std::lock_guard guard(m_lock);
    return m_intact;
}

void SpillFile::spoil()
{
    const std::lock_guard guard(m_lock);
    m_intact = false;
}

bool SpillFile::get(qint64 offset, qint64 size, QByteArray *bytes) const
{
    bytes->resize(qsizetype(size));
    adviseLargePages(bytes->data(), size_t(size));
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_file.handle(), bytes->data() + done, size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QList<QByteArrayView> DeflatedPart::pieces() const
{
    if (keptSize == 0)
        return {QByteArrayView(data)};
    return {QByteArrayView(data).first(keptAt), QByteArrayView(kept).sliced(keptFrom, keptSize), QByteArrayView(data).sliced(keptAt)};
}

bool DeflatedPart::compressed(QByteArray *bytes) const
{
    if (spill)
        return spill->get(spillOffset, spillSize, bytes);
    if (keptSize == 0) {
        *bytes = data;
        return true;
    }
    bytes->clear();
    bytes->reserve(data.size() + keptSize);
    for (const QByteArrayView piece : pieces())
        bytes->append(piece);
    return true;
}

XmlNode *BookData::sheetsNode() { return workbookXml.child(QStringLiteral("sheets")); }

XmlNode *BookData::sheetNode(int index)
{
    XmlNode *sheets = sheetsNode();
    if (!sheets)
        return nullptr;
    int i = 0;
    for (auto &c : sheets->children)
        if (!c.isText() && ++i == index)
            return &c;
    return nullptr;
}

QByteArray BookData::readEntry(const QString &name, bool *ok)
{
    *ok = false;
    QByteArray data;
    if (!zip || !zip->choose(name) || !zip->read(&data, ok))
        return QByteArray();
    return data;
}

bool BookData::readDeflated(const QString &name, DeflatedPart *part)
{
    if (!zip || !zip->choose(name))
        return false;
    xlsx::ZipEntryInfo info;
    int method = 0, level = 0;
    bool ok = false;
    QByteArray raw;
    if (!zip->readRaw(&raw, &method, &level, &info, &ok) || info.uncompressedSize >= (quint64(1) << 31)
        || method != ZIP_METHOD_DEFLATED)
        return false;
    part->data = std::move(raw);
    part->crc = info.crc;
    part->size = qint64(info.uncompressedSize);
    part->ok = ok;
    if (ok)
        part->restarts = restartsFrom(info.extra, *part);
    return part->ok;
}

bool BookData::takeDeflated(int index, DeflatedPart *part)
{
    if (const auto read = readParts.find(index); read != readParts.end()) {
        *part = std::move(read->second);
        readParts.erase(read);
        return true;
    }
    return readDeflated(sheetParts.value(index - 1), part);
}

Styles &BookData::loadedStyles()
{
    if (!stylesLoaded) {
        stylesLoaded = true;
        bool ok = false;
        const QByteArray data = stylesPart.isEmpty() ? QByteArray() : readEntry(stylesPart, &ok);
        QString error;
        if (ok && !styles.load(data, &error))
            qCWarning(lcWorkbook) << "styles unreadable, formats left alone:" << error;
    }
    return styles;
}

const QStringList &BookData::sharedStrings()
{
    if (sstLoaded)
        return sst;
    sstLoaded = true;
    bool ok = false;
    const QByteArray data = sstPart.isEmpty() ? QByteArray() : readEntry(sstPart, &ok);
    if (!ok)
        return sst;
    QXmlStreamReader reader(data);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("si"))
            continue;
        const QString text = readRichText(reader);
        sst.append(text);
    }
    return sst;
}

} // namespace xlsx

using xlsx::XmlNode;

Workbook::Workbook() : d(std::make_unique<xlsx::BookData>()) {}

WorkbookBufferScope::WorkbookBufferScope() { xlsx::holdBuffers(); }
WorkbookBufferScope::~WorkbookBufferScope() { xlsx::releaseBuffers(); }
Workbook::~Workbook() = default;

Result<std::unique_ptr<Workbook>> Workbook::open(const QString &path)
{
    std::unique_ptr<Workbook> book(new Workbook());
    xlsx::BookData &b = *book->d;
    b.path = path;
    if (!QFileInfo(path).isFile())
        return makeError(10, QStringLiteral("no such workbook: %1").arg(path));
    b.zip = xlsx::openZip(path);
    if (!b.zip)
        return makeError(11, QStringLiteral("not a zip package: %1").arg(path));
    b.entries = b.zip->names();

    bool ok = false;
    const XmlNode rootRels = xlsx::parseXml(b.readEntry(QStringLiteral("_rels/.rels"), &ok), &ok);
    if (!ok)
        return makeError(12, QStringLiteral("package relationships missing: %1").arg(path));
    for (const auto &rel : rootRels.children)
        if (xlsx::typeEnds(rel, "/officeDocument"))
            b.workbookPart = xlsx::resolveTarget(QString(), rel.attr(QStringLiteral("Target")));
    if (b.workbookPart.isEmpty())
        return makeError(12, QStringLiteral("no workbook part: %1").arg(path));
    QString error;
    b.workbookXml = xlsx::parseXml(b.readEntry(b.workbookPart, &ok), &ok, &error);
    if (!ok)
        return makeError(12, QStringLiteral("workbook part unreadable: %1").arg(error));
    b.relsPart = xlsx::relsOf(b.workbookPart);
    b.relsXml = xlsx::parseXml(b.readEntry(b.relsPart, &ok), &ok, &error);
    if (!ok)
        return makeError(12, QStringLiteral("workbook relationships unreadable: %1").arg(error));

    const QString base = xlsx::folderOf(b.workbookPart);
    QHash<QString, QString> targets;
    for (const auto &rel : b.relsXml.children) {
        const QString target = xlsx::resolveTarget(base, rel.attr(QStringLiteral("Target")));
        targets.insert(rel.attr(QStringLiteral("Id")), target);
        if (xlsx::typeEnds(rel, "/styles"))
            b.stylesPart = target;
        else if (xlsx::typeEnds(rel, "/sharedStrings"))
            b.sstPart = target;
        else if (xlsx::typeEnds(rel, "/calcChain"))
            b.calcChainPart = target;
    }
    // A part's name damaged in the directory leaves a package no other reader opens, and a save
    // would carry the damaged name on: the book is refused as any damaged book is. Only the
    // relationships parts are read for this (the two above already are).
    b.requiredParts = QStringList{xlsx::kContentTypes};
    xlsx::addTargets(rootRels, xlsx::kRootRels, &b.requiredParts);
    xlsx::addTargets(b.relsXml, b.relsPart, &b.requiredParts);
    for (const QString &name : std::as_const(b.entries)) {
        if (!xlsx::isRelsPart(name) || name == xlsx::kRootRels || name == b.relsPart)
            continue;
        const XmlNode rels = xlsx::parseXml(b.readEntry(name, &ok), &ok, &error);
        if (!ok)
            return makeError(12, QStringLiteral("relationships %1 unreadable: %2").arg(name, error));
        xlsx::addTargets(rels, name, &b.requiredParts);
    }
    if (const QString missing = xlsx::firstMissing(b.requiredParts, b.entries); !missing.isEmpty())
        return makeError(12, QStringLiteral("part %1 missing: %2").arg(missing, path));
    if (const QString fault = xlsx::directoryFault(*b.zip, b.entries); !fault.isEmpty())
        return makeError(12, QStringLiteral("%1: %2").arg(fault, path));
    // The parts every sheet shares are checked now: the styles and shared strings go into the saved
    // book as they came (or are rewritten by name as written), so a part another reader would refuse
    // is a damaged book, not one to append to.
    // Their records must also carry only the names the schema has: another reader refuses the rest.
    const auto checkShared = [&](const QString &part, const QString &root, const QStringList &namespaces,
                                 std::optional<xlsx::SchemaPart> records = std::nullopt) -> Status {
        bool read = false;
        const QByteArray data = b.readEntry(part, &read);
        QString why = QStringLiteral("unreadable");
        if (read && xlsx::wellFormedPart(data, root, namespaces, &why) && (!records || xlsx::schemaNamesKnown(data, *records, &why)))
            return {};
        return makeError(12, QStringLiteral("part %1 ill-formed: %2").arg(part, why));
    };
    if (Status s = checkShared(b.workbookPart, QStringLiteral("workbook"), xlsx::spreadsheetNamespaces()); !s)
        return s.error();
    if (Status s = checkShared(b.relsPart, QStringLiteral("Relationships"), xlsx::relationshipNamespaces()); !s)
        return s.error();
    if (!b.stylesPart.isEmpty())
        if (Status s = checkShared(b.stylesPart, QStringLiteral("styleSheet"), xlsx::spreadsheetNamespaces(), xlsx::SchemaPart::Styles); !s)
            return s.error();
    if (!b.sstPart.isEmpty())
        if (Status s = checkShared(b.sstPart, QStringLiteral("sst"), xlsx::spreadsheetNamespaces(), xlsx::SchemaPart::SharedStrings); !s)
            return s.error();

    XmlNode *sheets = b.sheetsNode();
    if (!sheets)
        return makeError(12, QStringLiteral("workbook without sheets: %1").arg(path));
    int index = 0;
    for (const auto &s : sheets->children) {
        if (s.isText())
            continue;
        const QString target = targets.value(s.attr(QStringLiteral("r:id")));
        if (target.isEmpty() || !b.entries.contains(target))
            return makeError(12, QStringLiteral("sheet part missing for %1").arg(s.attr(QStringLiteral("name"))));
        b.sheetParts.append(target);
        b.sheets.emplace_back(new Worksheet(&b, ++index));
    }
    // Other readers find the workbook, its sheets, styles and shared strings by their content
    // types, and refuse a part without one: a package whose content types do not say so is damaged.
    const XmlNode types = xlsx::parseXml(b.readEntry(xlsx::kContentTypes, &ok), &ok, &error);
    if (!ok || !xlsx::wellFormedPart(b.readEntry(xlsx::kContentTypes, &ok), QStringLiteral("Types"), {xlsx::kContentTypesNs}, &error))
        return makeError(12, QStringLiteral("part %1 ill-formed: %2").arg(xlsx::kContentTypes, error));
    std::vector<std::pair<QString, QStringList>> typed = {
        {b.workbookPart, {xlsx::kSpreadsheetType + QStringLiteral("sheet.main+xml"), xlsx::kSpreadsheetType + QStringLiteral("template.main+xml"),
                          QStringLiteral("application/vnd.ms-excel.sheet.macroEnabled.main+xml"),
                          QStringLiteral("application/vnd.ms-excel.template.macroEnabled.main+xml")}}};
    for (const QString &sheet : std::as_const(b.sheetParts))
        typed.push_back({sheet, {xlsx::kSpreadsheetType + QStringLiteral("worksheet+xml")}});
    if (!b.stylesPart.isEmpty())
        typed.push_back({b.stylesPart, {xlsx::kSpreadsheetType + QStringLiteral("styles+xml")}});
    if (!b.sstPart.isEmpty())
        typed.push_back({b.sstPart, {xlsx::kSpreadsheetType + QStringLiteral("sharedStrings+xml")}});
    for (const QString &part : std::as_const(b.requiredParts))
        if (part != xlsx::kContentTypes)
            typed.push_back({part, {}});
    for (const auto &[part, allowed] : typed) {
        const QString type = xlsx::contentTypeOf(types, part);
        if (type.isEmpty() || (!allowed.isEmpty() && !allowed.contains(type)))
            return makeError(12, QStringLiteral("%1 gives part %2 no fitting content type (%3): %4").arg(xlsx::kContentTypes, part, type, path));
    }
    return book;
}

QString Workbook::path() const { return d->path; }
int Workbook::sheetCount() const { return int(d->sheets.size()); }
bool Workbook::isBroken() const { return d->broken; }

Worksheet *Workbook::sheet(int position)
{
    if (position < 1 || position > sheetCount())
        return nullptr;
    return d->sheets[size_t(position - 1)].get();
}

Worksheet *Workbook::sheet(const QString &name)
{
    for (auto &s : d->sheets)
        if (s->name().compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

void Workbook::setBeforeRenameHook(std::function<bool(const QString &)> hook) { xlsx::beforeRenameHook() = std::move(hook); }

Status Workbook::save() { return save(d->path); }

namespace {

using xlsx::ZIP_METHOD_DEFLATED;

bool writeDeflated(xlsx::ZipWriter &out, const QString &name, const QDateTime &stamp, const xlsx::DeflatedPart &part)
{
    if (!part.ok || part.size > 0xFFFFFFFFLL)
        return false;
    QByteArray bytes;
    if (part.spill && !part.compressed(&bytes))
        return false;
    return out.writeRawPieces(name, stamp, part.spill ? QList<QByteArrayView>{QByteArrayView(bytes)} : part.pieces(), ZIP_METHOD_DEFLATED,
                              1, part.crc, quint64(part.size), 0, xlsx::restartsField(part));
}

// One entry's stored bytes as the package holds them (compressed or not), with its directory facts.
bool readRawEntry(xlsx::ZipReader &in, QByteArray *raw, int *method, int *level, xlsx::ZipEntryInfo *info)
{
    bool ok = false;
    return in.readRaw(raw, method, level, info, &ok) && ok && quint64(raw->size()) == info->compressedSize;
}

// A part that holds XML by its name: it must read as XML, whatever its checksum says.
bool isXmlPart(const QString &name)
{
    return name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

// True when an entry's stored bytes give back exactly what its directory entry promises: the
// size and the checksum of the content; and, for an XML part, one well-formed document (a part
// cut short and zipped again has a right checksum).
bool rawIntact(const QByteArray &raw, int method, quint32 crc, quint64 size, bool xml)
{
    if (size >= (quint64(1) << 31))
        return false;
    if (method == 0)
        return quint64(raw.size()) == size && libdeflate_crc32(0, raw.constData(), size_t(raw.size())) == crc
               && (!xml || xlsx::wellFormedPart(raw, QString(), {}, nullptr));
    if (method != ZIP_METHOD_DEFLATED)
        return false;
    xlsx::DeflatedPart part;
    part.data = raw;
    part.crc = crc;
    part.size = qint64(size);
    part.ok = true;
    QByteArray plain;
    const bool ok = xlsx::inflatePart(part, &plain) && (!xml || xlsx::wellFormedPart(plain, QString(), {}, nullptr));
    xlsx::giveBuffer(std::move(plain));
    return ok;
}

// A part nobody changed is copied as it is stored, after its content was checked: a damaged
// part must not pass unseen into the saved book. A part whose record vouches for every one of
// its compressed bytes is the XML this layer wrote, checked when it first came in: it is not
// inflated and read again at every save (a year-long sheet takes seconds to read).
bool copyRaw(xlsx::ZipReader &in, xlsx::ZipWriter &out, const QString &name)
{
    QByteArray raw;
    int method = 0, level = 0;
    xlsx::ZipEntryInfo info;
    if (!in.choose(name) || !readRawEntry(in, &raw, &method, &level, &info))
        return false;
    // Its restarts go with it, so that a later change keeps what it can; other fields stay behind.
    QByteArray extra;
    bool vouched = false;
    if (method == ZIP_METHOD_DEFLATED && info.uncompressedSize < (quint64(1) << 31)) {
        xlsx::DeflatedPart part;
        part.data = raw;
        part.crc = info.crc;
        part.size = qint64(info.uncompressedSize);
        part.ok = true;
        part.restarts = xlsx::restartsFrom(info.extra, part);
        extra = xlsx::restartsField(part);
        vouched = xlsx::recordVouches(part);
    }
    if (!vouched && !rawIntact(raw, method, info.crc, info.uncompressedSize, isXmlPart(name))) {
        qCWarning(lcWorkbook) << "damaged part not copied:" << name;
        return false;
    }
    return out.writeRaw(name, info.dateTime, raw, method, level, info.crc, info.uncompressedSize, info.externalAttr, extra);
}

} // namespace

namespace {

// A book that is replaced passes its permissions on to its replacement.
void takePermissions(int fd, const QString &book)
{
    struct stat st {};
    if (::stat(QFile::encodeName(book).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::fchmod(fd, st.st_mode & 07777);
}

} // namespace

Status Workbook::check(const QString &path, int sheetsReadLater)
{
    QSet<QString> readLater;
    {
        auto opened = open(path);
        if (!opened)
            return opened.error();
        const QStringList &parts = opened.value()->d->sheetParts;
        for (int i = 0; i < std::min<int>(sheetsReadLater, int(parts.size())); ++i)
            readLater.insert(parts[i]);
    }
    const std::unique_ptr<xlsx::ZipReader> opened = xlsx::openZip(path);
    if (!opened)
        return makeError(11, QStringLiteral("not a zip package: %1").arg(path));
    xlsx::ZipReader &zip = *opened;
    // Large parts are inflated on workers while the next ones are read.
    std::deque<std::pair<QString, std::future<bool>>> pending;
    const size_t workers = size_t(std::clamp(QThread::idealThreadCount(), 1, 4));
    QString damaged;
    const auto settle = [&](size_t keep) {
        while (pending.size() > keep) {
            if (!pending.front().second.get() && damaged.isEmpty())
                damaged = pending.front().first;
            pending.pop_front();
        }
    };
    int count = 0;
    for (bool more = zip.first(); more && damaged.isEmpty(); more = zip.next()) {
        ++count;
        const QString name = zip.currentName();
        // Read by the caller next: a part that does not read is met there.
        if (readLater.contains(name))
            continue;
        QByteArray raw;
        int method = 0, level = 0;
        xlsx::ZipEntryInfo info;
        if (!readRawEntry(zip, &raw, &method, &level, &info)) {
            damaged = name;
            break;
        }
        const bool xml = isXmlPart(name);
        if (raw.size() < (qsizetype(1) << 20)) {
            if (!rawIntact(raw, method, info.crc, info.uncompressedSize, xml))
                damaged = name;
            continue;
        }
        settle(workers - 1);
        pending.emplace_back(name, std::async(std::launch::async, [raw = std::move(raw), method, crc = info.crc,
                                                                   size = info.uncompressedSize, xml] {
                                 return rawIntact(raw, method, crc, size, xml);
                             }));
    }
    settle(0);
    if (damaged.isEmpty() && (!zip.intact() || count != zip.count()))
        damaged = QStringLiteral("(directory)");
    if (!damaged.isEmpty())
        return makeError(13, QStringLiteral("damaged part %1 in %2").arg(damaged, path));
    return {};
}

Workbook::XmlReads Workbook::xmlReads() { return {xlsx::xmlPasses(), xlsx::xmlPassBytes()}; }

Status Workbook::save(const QString &path) { return saveFile(path, false); }

Status Workbook::saveReadOnly(const QString &path) { return saveFile(path, true); }

Status Workbook::saveFile(const QString &path, bool readOnly)
{
    xlsx::BookData &b = *d;
    if (b.broken)
        return makeError(20, QStringLiteral("book has an unreadable sheet, not saved: %1").arg(b.brokenDetail));
    if (!b.zip)
        return makeError(21, QStringLiteral("book is closed"));

    bool anySheetWritten = false;
    for (const auto &s : b.sheets)
        anySheetWritten = anySheetWritten || s->isModified();
    const bool dropCalcChain = anySheetWritten && !b.calcChainPart.isEmpty();

    // Whatever is written, formulas have no results: ask for a full recalculation on open.
    XmlNode workbookXml = b.workbookXml;
    {
        int at = workbookXml.indexOf(QStringLiteral("calcPr"));
        if (at < 0) {
            static const QStringList before = {QStringLiteral("fileVersion"), QStringLiteral("fileSharing"), QStringLiteral("workbookPr"),
                                               QStringLiteral("workbookProtection"), QStringLiteral("bookViews"), QStringLiteral("sheets"),
                                               QStringLiteral("functionGroups"), QStringLiteral("externalReferences"), QStringLiteral("definedNames")};
            at = 0;
            for (int i = 0; i < workbookXml.children.size(); ++i)
                if (before.contains(workbookXml.children[i].name))
                    at = i + 1;
            XmlNode calc;
            calc.name = QStringLiteral("calcPr");
            workbookXml.children.insert(at, calc);
        }
        workbookXml.children[at].setAttr(QStringLiteral("fullCalcOnLoad"), QStringLiteral("1"));
        // The tab shown on open must be a visible one.
        if (XmlNode *views = workbookXml.child(QStringLiteral("bookViews")))
            if (XmlNode *view = views->child(QStringLiteral("workbookView"))) {
                const int active = view->attr(QStringLiteral("activeTab")).toInt() + 1;
                Worksheet *shown = sheet(active);
                if (shown && !shown->visible())
                    for (int i = 1; i <= sheetCount(); ++i)
                        if (sheet(i)->visible()) {
                            view->setAttr(QStringLiteral("activeTab"), QString::number(i - 1));
                            view->setAttr(QStringLiteral("firstSheet"), QString::number(i - 1));
                            break;
                        }
            }
    }

    const QFileInfo target(path);
    BookTempFile::removeLeftovers(target.absolutePath());

    // Finished sheets that wait in the save's own file stay where they are: that package is
    // finished and becomes the book when it holds each of them once, nothing else, and the book
    // goes to its folder. Otherwise a new file gets copies of them.
    for (auto &[index, part] : b.finished)
        part.wait();
    std::shared_ptr<xlsx::SpillFile> own = b.spill;
    QSet<QString> written;
    if (own && own->intact() && QFileInfo(own->file().path()).absolutePath() == target.absolutePath()) {
        for (const QString &name : own->names()) {
            const int i = int(b.sheetParts.indexOf(name));
            const auto f = i >= 0 ? b.finished.find(i + 1) : b.finished.end();
            if (f == b.finished.end() || f->second.get().spill.get() != own.get() || written.contains(name) || !b.entries.contains(name)) {
                own.reset();
                written.clear();
                break;
            }
            written.insert(name);
        }
    } else {
        own.reset();
    }
    std::optional<BookTempFile> fresh;
    if (!own && !fresh.emplace(path).isOpen())
        return makeError(22, QStringLiteral("cannot create a file beside %1").arg(path));
    BookTempFile &temp = own ? own->file() : *fresh;
    const QString tempPath = temp.path();
    const int tempHandle = temp.handle();
    // A fresh file goes when the save returns; the save's own file when the parts read from it do.
    auto fail = [&](const QString &why, int code = 23) {
        if (own)
            own->spoil();
        return Status(makeError(code, why));
    };

    {
        std::unique_ptr<xlsx::ZipWriter> created;
        if (!own && !(created = xlsx::createZip(tempPath)))
            return fail(QStringLiteral("cannot write %1").arg(tempPath));
        xlsx::ZipWriter &out = own ? *own->writer() : *created;
        const QDateTime now = QDateTime::currentDateTime();
        // The changed sheets in the order they are written; a few are compressed ahead.
        std::deque<std::future<xlsx::DeflatedPart>> ahead;
        std::vector<const xlsx::SheetData *> queued;
        for (const QString &name : b.entries) {
            const int i = int(b.sheetParts.indexOf(name));
            if (i >= 0 && b.sheets[size_t(i)]->isModified() && !b.finished.count(i + 1))
                queued.push_back(&b.sheets[size_t(i)]->data());
        }
        const size_t workers = size_t(std::clamp(QThread::idealThreadCount(), 1, 4));
        size_t started = 0;
        const auto startMore = [&] {
            while (started < queued.size() && ahead.size() < workers)
                ahead.push_back(std::async(std::launch::async, [sheet = queued[started++]] { return xlsx::deflateSheet(*sheet); }));
        };
        // Every started worker is waited for, also when the save stops early.
        struct Drain {
            std::deque<std::future<xlsx::DeflatedPart>> &f;
            ~Drain()
            {
                for (auto &x : f)
                    if (x.valid())
                        x.wait();
            }
        } drain{ahead};
        for (const QString &name : b.entries) {
            bool ok = true;
            const int sheetIndex = int(b.sheetParts.indexOf(name));
            if ((dropCalcChain && name == b.calcChainPart) || written.contains(name)) {
                continue;
            } else if (sheetIndex >= 0 && b.finished.count(sheetIndex + 1)) {
                ok = writeDeflated(out, name, now, b.finished[sheetIndex + 1].get());
            } else if (sheetIndex >= 0 && b.sheets[size_t(sheetIndex)]->isModified()) {
                startMore();
                const xlsx::DeflatedPart part = ahead.front().get();
                ahead.pop_front();
                startMore();
                ok = writeDeflated(out, name, now, part);
            } else if (name == b.workbookPart) {
                ok = out.write(name, now, xlsx::serializeXml(workbookXml));
            } else if (name == b.stylesPart && b.stylesLoaded && b.styles.isModified()) {
                ok = out.write(name, now, b.styles.save());
            } else if (dropCalcChain && (name == b.relsPart || name == QLatin1String("[Content_Types].xml"))) {
                bool readOk = false;
                XmlNode part = xlsx::parseXml(b.readEntry(name, &readOk), &readOk);
                if (!readOk)
                    return fail(QStringLiteral("cannot read %1").arg(name));
                part.children.removeIf([&](const XmlNode &n) {
                    return xlsx::typeEnds(n, "/calcChain") || n.attr(QStringLiteral("PartName")) == QLatin1Char('/') + b.calcChainPart;
                });
                ok = out.write(name, now, xlsx::serializeXml(part));
            } else {
                ok = copyRaw(*b.zip, out, name);
            }
            if (!ok)
                return fail(QStringLiteral("part %1 of %2 damaged or not written").arg(name, path));
            // A sheet is megabytes: the disk starts on it while the rest is written, so that the
            // sync before the rename waits for the last of it only.
            if (sheetIndex >= 0)
                ::sync_file_range(tempHandle, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
        if (!out.finish())
            return fail(QStringLiteral("cannot finish %1").arg(tempPath));
    }
    takePermissions(tempHandle, path);
    if (struct stat st {}; readOnly && ::fstat(tempHandle, &st) == 0)
        ::fchmod(tempHandle, st.st_mode & 07555);
    ::fsync(tempHandle);
    if (auto &hook = xlsx::beforeRenameHook(); hook && !hook(tempPath))
        return fail(QStringLiteral("save stopped before replacing %1").arg(path), 24);
    // The saved file's directory must name every part the book needs, as the book's did: a
    // package without them opens nowhere. Its directory only is read; the book goes on from it.
    QStringList required = b.requiredParts;
    if (dropCalcChain)
        required.removeAll(b.calcChainPart);
    auto zip = xlsx::openZip(tempPath);
    if (!zip)
        return fail(QStringLiteral("saved file cannot be read again: %1").arg(tempPath));
    if (const QString missing = xlsx::firstMissing(required, zip->names()); !missing.isEmpty())
        return fail(QStringLiteral("part %1 missing from the saved file of %2").arg(missing, path));
    if (const QString fault = xlsx::directoryFault(*zip, zip->names()); !fault.isEmpty())
        return fail(QStringLiteral("saved file of %1: %2").arg(path, fault));
    if (!temp.replace(path))
        return fail(QStringLiteral("cannot replace %1").arg(path));
    if (own)
        own->spoil();

    // Continue on the saved file: its untouched parts are now read from there.
    b.zip = std::move(zip);
    b.path = path;
    b.entries = b.zip->names();
    b.workbookXml = workbookXml;
    if (dropCalcChain)
        b.calcChainPart.clear();
    b.requiredParts = required;
    b.workbookModified = false;
    for (auto &s : b.sheets)
        if (s->m_data)
            s->m_data->modified = false;
    b.finished.clear();  // those parts are in the saved file now
    b.spill.reset();
    b.spillTried = false;
    if (b.stylesLoaded) {
        // Styles are now those of the file; reload on demand.
        b.stylesLoaded = false;
        b.styles = xlsx::Styles();
    }
    return {};
}

Status Workbook::close(bool saveChanges)
{
    if (saveChanges)
        if (Status s = save(); !s)
            return s;
    close();
    return {};
}

void Workbook::close()
{
    d->deferred.clear();
    d->readParts.clear();
    d->loading.clear();
    d->finished.clear();
    d->sheets.clear();
    d->zip.reset();
}

} // namespace platform
