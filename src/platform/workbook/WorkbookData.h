#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookStyles.h"
#include "platform/workbook/XmlTree.h"
#include "platform/workbook/ZipPackage.h"

class QXmlStreamReader;

namespace platform::xlsx {

using Attrs = QList<QPair<QString, QString>>;

struct Cell {
    quint16 col = 0;
    CellValue::Kind kind = CellValue::Kind::Empty;
    quint32 style = 0;
    qint32 sst = -1;  // index into the book's shared strings, kept so untouched text keeps its runs
    double number = 0;
    QString text;
};

// The cells of a row written out go back to a pool while a book is open (or a
// WorkbookBufferScope exists) and the next sheet's new rows take them: a year is hundreds of
// thousands of rows, and a row of a hundred cells is too large for the allocator's fast paths.
// takeCells gives an empty vector, with room when the pool had one, waiting while a writer that
// gives rows back (a CellsComingBack lives) has none there yet; giveCells takes emptied ones.
std::vector<Cell> takeCells();
void giveCells(std::vector<std::vector<Cell>> &&emptied);
class CellsComingBack {
public:
    CellsComingBack();
    ~CellsComingBack();
    CellsComingBack(const CellsComingBack &) = delete;
    CellsComingBack &operator=(const CellsComingBack &) = delete;
};

// Buffers of a sheet part's size (tens of megabytes) go back to a small pool while a book is
// open (or a WorkbookBufferScope exists) and the next part takes one: a fresh buffer is faulted in and zeroed page by page, which
// cost more than inflating into it. takeBuffer's bytes are undefined.
constexpr qsizetype kPooledBuffer = qsizetype(8) << 20;  // smaller ones come from the heap
QByteArray takeBuffer(qsizetype size);
void giveBuffer(QByteArray &&buffer);

// A row read in exactly the form writeSheet gives it keeps its cells as those bytes until one
// is needed: a year of untouched rows is then neither parsed nor rebuilt, only copied.
struct RawCell {
    quint32 offset;  // at its "<c" in SheetData::source
    quint16 col;
    quint16 style;   // as written, before the row's style map
};

// The index of a sheet's raw cells (megabytes for a year of rows) is pooled as the part buffers
// are: the sheets are read on worker threads, and memory freed by one is not at hand for the next.
// takeRawCells gives an empty vector with room for `capacity`.
std::vector<RawCell> takeRawCells(size_t capacity);
void giveRawCells(std::vector<RawCell> &&cells);

struct Row {
    std::vector<Cell> cells;  // ascending columns; in a raw row, cells that replace or add to raw ones
    Attrs attrs;              // row element attributes other than r and spans
    quint32 rawFirst = 0;     // raw cells: SheetData::rawCells[rawFirst, rawFirst + rawCount)
    quint32 rawCount = 0;
    quint32 rawEnd = 0;       // offset of the row's "</row>"
    quint32 styleMap = 0;     // SheetData::styleMaps entry applied to the raw cells' styles; 0 none
    bool isRaw() const { return rawCount > 0; }
    bool empty() const { return cells.empty() && attrs.isEmpty() && rawCount == 0; }
};

// Where finished sheets' compressed parts wait until the book is saved: the save's own file
// beside the book (a name the leftover sweep knows, locked while in use), a zip package written
// entry by entry as the parts come. A save into that folder finishes the package and renames it
// over the book, so each part is written once (a year of sheets is over a hundred megabytes
// compressed, and fresh file pages are dear on a busy machine); any other save copies the parts
// from it. The file goes when the last part that needs it does, unless it became the book.
class SpillFile {
public:
    static std::shared_ptr<SpillFile> create(const QString &bookPath);  // null when none can be made
    ~SpillFile();
    SpillFile(const SpillFile &) = delete;
    SpillFile &operator=(const SpillFile &) = delete;
    // One deflated entry; `*offset` is where its stored bytes start. Safe from several threads.
    bool put(const QString &name, const QList<QByteArrayView> &pieces, quint32 crc, qint64 size, const QByteArray &extra, qint64 *offset);
    bool get(qint64 offset, qint64 size, QByteArray *bytes) const;

    // For the save (no put runs meanwhile): the entries in the order written, whether every
    // write succeeded, the package to go on writing, and the file (which the save renames over
    // the book).
    QStringList names() const;
    bool intact() const;
    ZipWriter *writer() { return m_zip.get(); }
    BookTempFile &file() { return m_file; }
    // The package is no longer to be finished: a save through it failed, or it became the book.
    // Its entries are still read from it.
    void spoil();

private:
    explicit SpillFile(const QString &bookPath) : m_file(bookPath) {}
    BookTempFile m_file;
    std::unique_ptr<ZipWriter> m_zip;
    mutable std::mutex m_lock;
    QStringList m_names;
    bool m_intact = true;
};

// A point of a deflated part where the stream starts afresh on a byte boundary: the compressed
// bytes before `packed` give exactly the XML before `plain`, and nothing after looks back past it.
struct RestartPoint {
    quint32 plain;
    quint32 packed;
    quint32 row = 0;  // the row whose "<row" starts here; 0 when none does
    quint32 crc = 0;  // checksum of the XML from the restart before (or the part's start) to here
    quint32 packedCrc = 0;  // and of the compressed bytes from there to here
};

// A sheet part deflated away from the zip (raw deflate, as a zip entry holds it).
struct DeflatedPart {
    QByteArray data;  // empty when the bytes were spilled
    quint32 crc = 0;
    qint64 size = 0;
    bool ok = false;
    std::shared_ptr<const SpillFile> spill;
    qint64 spillOffset = 0;
    qint64 spillSize = 0;
    std::vector<RestartPoint> restarts;  // ascending; none when the part was not written with them
    quint32 tailCrc = 0;                 // checksum of the XML after the last restart
    QByteArray note;                     // the writer's note on the sheet (Worksheet::setNote)
    // Rows kept from the part this one was written over, not copied (megabytes a sheet): their
    // compressed bytes, kept[keptFrom, keptFrom + keptSize), belong at `keptAt` in data.
    QByteArray kept;
    qsizetype keptFrom = 0;
    qsizetype keptSize = 0;
    qsizetype keptAt = 0;
    // The compressed bytes in memory, in order; from memory or read back from the spill file.
    QList<QByteArrayView> pieces() const;
    bool compressed(QByteArray *bytes) const;
    qint64 compressedSize() const { return spill ? spillSize : data.size() + keptSize; }
};

// The parsed form of one worksheet part.
struct SheetData {
    XmlNode root;               // everything but the rows, columns and merges
    std::vector<Row> rows;      // index = row - 1
    std::vector<Attrs> columns; // index = column - 1; attributes of <col> other than min and max
    QList<CellRange> merges;
    bool modified = false;
    QByteArray source;          // the part as read, for raw rows
    std::vector<RawCell> rawCells;
    QStringList sst;            // the book's shared strings, for raw cells that use them
    static constexpr quint32 kSameStyle = 0xFFFFFFFF;
    std::vector<std::vector<quint32>> styleMaps = std::vector<std::vector<quint32>>(1);  // old style -> new, kSameStyle: unchanged
    DeflatedPart readFrom;      // the part `source` was inflated from, kept when it has restarts
    QByteArray note;            // goes with the part written from this sheet
    // Rows left compressed when the sheet was read (Worksheet::leaveRowsPacked): rows first..last
    // are not in `rows` (theirs are empty); their XML is the part's compressed bytes between the
    // first and last of `restarts`, written back as they are.
    struct PackedRows {
        int first = 0;  // 0: none
        int last = 0;
        int firstCol = 0, lastCol = 0;  // their columns, as the part's dimension gives them
        QByteArray part;                // the part's compressed bytes
        std::vector<RestartPoint> restarts;
        QByteArray head;  // the part's XML up to where its rows start, to read them when needed
    } packed;

    SheetData() = default;
    SheetData(SheetData &&) = default;
    SheetData &operator=(SheetData &&) = default;
    ~SheetData()
    {
        giveBuffer(std::move(source));
        giveRawCells(std::move(rawCells));
    }

    Row &row(int r);
    // The cell when it exists; a raw cell becomes a cell of its row's own (so it can be changed).
    Cell *find(int r, int c);
    // The cell, for reading only: *scratch holds it when it is still raw.
    const Cell *peek(int r, int c, Cell *scratch) const;
    Cell &ensure(int r, int c, quint32 newStyle);
    quint32 columnStyle(int c) const;
    quint32 newCellStyle(int r, int c);
    qint64 customRowStyle(int r) const;  // -1 when the row has no format of its own

    // Raw cells (k indexes rawCells): the one of column c (-1 none), one read from its bytes, its
    // style after the row's map, where its bytes end, whether it holds no value; rows read whole.
    qint64 rawIndex(const Row &row, int c) const;
    Cell rawCell(const Row &row, int r, quint32 k) const;
    quint32 rawStyle(const Row &row, quint32 k) const;
    quint32 rawEndOf(const Row &row, quint32 k) const;
    bool rawEmpty(const Row &row, quint32 k) const;  // a cell with a style only
    void materialize(int r);
    void materializeAll();
};

// The restarts as the extra field of the part's directory record gives them, and back. A field
// that does not fit the entry it sits on (its checksum, sizes, the empty stored block that ends
// each restart's bytes, the checksum of each restart's compressed bytes) gives none: the part is
// then read whole, and compressed whole when it is written again. Bytes left compressed rely on
// this check alone.
QByteArray restartsField(const DeflatedPart &part);
std::vector<RestartPoint> restartsFrom(const QByteArray &extra, DeflatedPart &part);  // also sets tailCrc, note
// Whether a part's record, as restartsFrom read it, vouches for all of its compressed bytes: the
// pieces up to the last restart by their checksums, the rest by inflating it to the checksum of
// its XML. Such a part holds the XML this layer wrote and recorded, unchanged.
bool recordVouches(const DeflatedPart &part);

// The compressed rows of the part a sheet was read from that its new XML keeps: from the first
// restart (where the rows start) to the last one before the first row that is not written
// exactly as it was read. A sheet a day's run extends keeps the year before.
struct KeptRows {
    QByteArray packed;                   // the old part's compressed bytes
    std::vector<RestartPoint> restarts;  // the old part's, from the first kept to the last
};

// A sheet's XML without the rows it keeps compressed: `rowsAt` is where its rows start (right
// after "<sheetData>", 0 when it has none), `at` where the kept rows belong (a row's start).
struct SheetXml {
    QByteArray xml;
    KeptRows kept;
    qsizetype rowsAt = 0;
    qsizetype at = 0;
    QByteArray note;
};

DeflatedPart deflateSheet(const SheetData &sheet);
// Compressed with a restart where the rows start and every megabyte of rows after, the kept rows
// as they were.
DeflatedPart deflateXml(SheetXml &&sheet);
// The XML of a deflated part; false when it does not inflate to its size and checksum.
bool inflatePart(const DeflatedPart &part, QByteArray *xml);
// The XML of a part held in memory without the bytes between restarts i < j, each side checked
// against the checksums of its restarts; false when either does not inflate to them.
bool inflateAround(const DeflatedPart &part, size_t i, size_t j, QByteArray *xml);
// The number of the row whose "<row r=" starts at p (end the buffer's end); 0 when none does.
quint32 rowAt(const char *p, const char *end);
// The row that starts at restart i of a part held in memory (its first bytes inflated); 0 when
// none does or they do not inflate.
quint32 rowAtRestart(const DeflatedPart &part, size_t i);
// The XML between restarts i < j of a part held in memory, each piece checked against its
// checksum on the way. False when a piece does not inflate to it.
bool inflateBetween(const QByteArray &packed, const std::vector<RestartPoint> &restarts, size_t i, size_t j, QByteArray *xml);

struct SharedString {
    QString text;
};

struct BookData {
    BookData();
    ~BookData();
    BookData(const BookData &) = delete;
    BookData &operator=(const BookData &) = delete;
    QString path;
    std::unique_ptr<ZipReader> zip;
    QStringList entries;
    QString workbookPart;
    XmlNode workbookXml;
    QString relsPart;
    XmlNode relsXml;
    QString stylesPart;
    QString sstPart;
    QString calcChainPart;
    // The parts the package must hold under their names: the content types and every part a
    // relationship names. Another reader refuses a book without one of them.
    QStringList requiredParts;
    Styles styles;
    bool stylesLoaded = false;
    QStringList sst;
    bool sstLoaded = false;
    bool workbookModified = false;
    bool broken = false;
    QString brokenDetail;
    std::vector<std::unique_ptr<Worksheet>> sheets;
    QStringList sheetParts;  // zip entry per sheet, tab order
    std::map<int, std::shared_future<DeflatedPart>> finished;  // sheet index -> its part, not yet saved
    std::shared_ptr<SpillFile> spill;  // where finished parts wait; made at the first
    // Ready once a finished sheet's XML is written and its cells (and the part they were read
    // from) are let go: a sheet read ahead waits for them before taking its own buffers.
    std::vector<std::shared_future<void>> writing;
    bool spillTried = false;
    struct Loaded {
        std::unique_ptr<SheetData> data;
        Status status;
    };
    std::map<int, std::future<Loaded>> loading;  // sheet index -> read ahead; last member: waited for first
    // Large sheets to be read ahead once the large sheet being worked on is finished: read beside
    // it, each would take tens of megabytes fresh from the system instead of the buffer it gives back.
    std::map<int, DeflatedPart> deferred;
    // Parts read from the package for their note (Worksheet::note), to be read as sheets next.
    std::map<int, DeflatedPart> readParts;

    XmlNode *sheetsNode();
    XmlNode *sheetNode(int index);  // 1-based
    QByteArray readEntry(const QString &name, bool *ok);
    // The entry as stored, for inflating elsewhere; false when it is not deflated.
    bool readDeflated(const QString &name, DeflatedPart *part);
    // Sheet `index`'s part as stored: the one read for its note when there is one.
    bool takeDeflated(int index, DeflatedPart *part);
    Styles &loadedStyles();
    const QStringList &sharedStrings();
};

// Plain text of the <si> or <is> the reader stands on, phonetic runs left out.
QString readRichText(QXmlStreamReader &reader);
Status parseSheet(BookData &book, const QByteArray &data, SheetData &sheet);
// A part as stored read into `sheet`; rows within `mayPack` that lie between two of its restarts
// are left compressed (SheetData::packed), every byte of it checked all the same.
Status readStored(BookData &book, DeflatedPart &&part, std::pair<int, int> mayPack, SheetData &sheet);
// The rows left compressed read into the sheet; false when they do not read.
bool unpackRows(BookData &book, SheetData &sheet);
SheetXml writeSheet(const SheetData &sheet);
// The same, letting each row's cells go once written.
SheetXml writeSheet(SheetData &&sheet);

} // namespace platform::xlsx
