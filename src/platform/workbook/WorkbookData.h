#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <future>
#include <map>
#include <memory>
#include <vector>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookStyles.h"
#include "platform/workbook/XmlTree.h"

class QuaZip;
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

struct Row {
    std::vector<Cell> cells;  // ascending columns
    Attrs attrs;              // row element attributes other than r and spans
    bool empty() const { return cells.empty() && attrs.isEmpty(); }
};

// The parsed form of one worksheet part.
struct SheetData {
    XmlNode root;               // everything but the rows, columns and merges
    std::vector<Row> rows;      // index = row - 1
    std::vector<Attrs> columns; // index = column - 1; attributes of <col> other than min and max
    QList<CellRange> merges;
    bool modified = false;

    Row &row(int r);
    Cell *find(int r, int c);
    Cell &ensure(int r, int c, quint32 newStyle);
    quint32 columnStyle(int c) const;
    quint32 newCellStyle(int r, int c);
    qint64 customRowStyle(int r) const;  // -1 when the row has no format of its own
};

// A sheet part deflated away from the zip (raw deflate, as a zip entry holds it).
struct DeflatedPart {
    QByteArray data;
    quint32 crc = 0;
    qint64 size = 0;
    bool ok = false;
};
DeflatedPart deflateSheet(const SheetData &sheet);
// The XML of a deflated part; false when it does not inflate to its size and checksum.
bool inflatePart(const DeflatedPart &part, QByteArray *xml);

struct SharedString {
    QString text;
};

struct BookData {
    QString path;
    std::unique_ptr<QuaZip> zip;
    QStringList entries;
    QString workbookPart;
    XmlNode workbookXml;
    QString relsPart;
    XmlNode relsXml;
    QString stylesPart;
    QString sstPart;
    QString calcChainPart;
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
    struct Loaded {
        std::unique_ptr<SheetData> data;
        Status status;
    };
    std::map<int, std::future<Loaded>> loading;  // sheet index -> read ahead; last member: waited for first

    XmlNode *sheetsNode();
    XmlNode *sheetNode(int index);  // 1-based
    QByteArray readEntry(const QString &name, bool *ok);
    // The entry as stored, for inflating elsewhere; false when it is not deflated.
    bool readDeflated(const QString &name, DeflatedPart *part);
    Styles &loadedStyles();
    const QStringList &sharedStrings();
};

// Plain text of the <si> or <is> the reader stands on, phonetic runs left out.
QString readRichText(QXmlStreamReader &reader);
Status parseSheet(BookData &book, const QByteArray &data, SheetData &sheet);
bool writeSheet(const SheetData &sheet, QIODevice *out);

} // namespace platform::xlsx
