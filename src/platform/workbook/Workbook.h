#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Result.h"
#include "platform/workbook/BookTempFile.h"
#include "platform/workbook/CellRange.h"

namespace platform {

// One cell's content as the spreadsheet holds it.
struct CellValue {
    enum class Kind : quint8 { Empty, Number, Text, Formula, Boolean, Error };

    Kind kind = Kind::Empty;
    double number = 0;  // Number; Boolean as 0/1
    QString text;       // Text; Formula without its "="; Error such as "#REF!"

    static CellValue number_(double v) { return {Kind::Number, v, QString()}; }
    static CellValue plainText(const QString &t) { return {Kind::Text, 0, t}; }
    static CellValue formula(const QString &f) { return {Kind::Formula, 0, f.startsWith(u'=') ? f.mid(1) : f}; }
    // Typed input as a user types it: "12" a number, "=SUM(A1)" a formula, "'----" the text
    // "----", anything else text; an empty text empties the cell.
    static CellValue fromInput(const QString &typed);
    // A QString is typed input; numbers and Booleans are taken as they are; null empties.
    static CellValue fromVariant(const QVariant &v);
    // The typed input that gives this cell again (text that would read otherwise gets its "'").
    QString toInput() const;
    // What the cell shows for plain reading: number, text, "=formula", bool; null when empty.
    QVariant toVariant() const;
    bool isEmpty() const { return kind == Kind::Empty; }
    bool operator==(const CellValue &) const = default;
};

// The order sortRows puts values in: <0, 0 or >0 as a goes before, with or after b.
int compareForSort(const CellValue &a, const CellValue &b);

// A two-dimensional block of values, rows and columns from 1.
template <typename T>
struct Grid {
    int rows = 0;
    int cols = 0;
    std::vector<T> cells;

    Grid() = default;
    Grid(int r, int c) : rows(r), cols(c), cells(size_t(std::max(r, 0)) * size_t(std::max(c, 0))) {}
    Grid(const Grid &) = default;
    Grid &operator=(const Grid &) = default;
    // A grid moved from is empty, its size included: its cells are gone, and a size kept without
    // them would send at() past the end.
    Grid(Grid &&other) noexcept
        : rows(std::exchange(other.rows, 0)), cols(std::exchange(other.cols, 0)), cells(std::move(other.cells))
    {
        other.cells.clear();
    }
    Grid &operator=(Grid &&other) noexcept
    {
        if (this != &other) {
            rows = std::exchange(other.rows, 0);
            cols = std::exchange(other.cols, 0);
            cells = std::move(other.cells);
            other.cells.clear();
        }
        return *this;
    }
    T &at(int row, int col) { return cells[size_t(row - 1) * size_t(cols) + size_t(col - 1)]; }
    const T &at(int row, int col) const { return cells[size_t(row - 1) * size_t(cols) + size_t(col - 1)]; }
};
using ValueGrid = Grid<QVariant>;
using CellGrid = Grid<CellValue>;

enum class HorizontalAlignment { General, Center };

// A cell's font as its book's style part records it (the font element's XML), to be given to
// cells of this book or of another one. Null: no font was found.
struct CellFont {
    QByteArray record;
    bool isNull() const { return record.isEmpty(); }
};
enum class BorderEdge { Left, Top, Bottom, Right, InsideVertical, InsideHorizontal };
enum class BorderLine { None, Thin, Double };

class Workbook;
namespace xlsx {
struct BookData;
struct SheetData;
struct DeflatedPart;
}

// One sheet of an open workbook. Its cells are read from the file on first use; a sheet that
// is never changed is copied into the saved file as it was, byte for byte.
class Worksheet final {
public:
    ~Worksheet();
    Worksheet(const Worksheet &) = delete;
    Worksheet &operator=(const Worksheet &) = delete;

    int index() const { return m_index; }  // tab position from 1
    QString name() const;
    // Fails for names the spreadsheet refuses: empty, longer than 31, one of []:*?/\ , or taken.
    Status setName(const QString &name);
    bool visible() const;
    // Fails when it would hide the last visible sheet.
    Status setVisible(bool visible);

    // Parses the sheet now; every other call does so when needed and reports a broken sheet here.
    Status load();
    bool isLoaded() const;
    bool isModified() const;
    // Done with the sheet for now: a changed sheet is written and compressed on a worker thread
    // and its cells are dropped, so that a book of large sheets is not held whole in memory.
    // Using the sheet again reads it back from that part; save() writes the part as it is.
    void finish();
    // Starts reading the sheet on a worker thread, for a caller that will use it next.
    void prefetch();

    // What the last writer of the sheet noted about it, given with the part it wrote (empty when
    // the part was written otherwise or changed since). Read without reading the sheet.
    QByteArray note();
    // Goes with the part written from the sheet as it is now (up to 1 KB); set after the last change.
    void setNote(const QByteArray &note);
    // Before the sheet is read: rows first..last will not be needed, so those of them that the
    // part holds between two of its restarts may stay compressed, unread, and be written back
    // as they are (a day's rows appended to a year). Using one of them reads them all.
    void leaveRowsPacked(int firstRow, int lastRow);
    // The rows left compressed: first and last, {0, 0} when none are.
    std::pair<int, int> packedRows();

    // The values of the first `columns` columns of each row that holds one there, in row order,
    // until visit returns false; cells[c - 1] is column c. For a caller that needs a few cells of a
    // large sheet once: an unloaded sheet is read from its part without being built (its other
    // cells are not looked at) and stays unloaded. Fails when the sheet cannot be read.
    Status readLeadingColumns(int columns, const std::function<bool(int row, const CellValue *cells)> &visit);

    // The last row holding a value or formula; 0 for an empty sheet.
    int lastUsedRow();
    CellValue cell(int row, int col);
    void setCell(int row, int col, const CellValue &value);
    // Typed input (see CellValue::fromInput).
    void setInput(int row, int col, const QString &typed) { setCell(row, col, CellValue::fromInput(typed)); }
    // Text from outside (device, card): always plain text, never a formula or number.
    void setText(int row, int col, const QString &text) { setCell(row, col, CellValue::plainText(text)); }
    CellGrid values(const CellRange &range);
    // Writes the grid from the range's top-left corner, clipped to the range; QString cells are typed input.
    void setValues(const CellRange &range, const ValueGrid &values);
    void setValues(const CellRange &range, const CellGrid &values);
    // The same, taking the grid's cells instead of copying them: the cells of the grid within the
    // range are left empty, ready to be filled again.
    void setValues(const CellRange &range, CellGrid &&values);
    // Cell formats, for checks: the style record index of a cell and its number format code.
    int cellStyle(int row, int col);
    QString numberFormat(int row, int col);

    void setHorizontalAlignment(const CellRange &range, HorizontalAlignment alignment);
    // The font of a cell (what a new cell there would take, where it has none).
    CellFont font(int row, int col);
    // Gives every cell of the range that font, whatever the column or row formats would give it;
    // their other formats stay. A null or unreadable font changes nothing.
    void setFont(const CellRange &range, const CellFont &font);
    void merge(const CellRange &range);
    // Undoes every merge that touches the range.
    void unmerge(const CellRange &range);
    QList<CellRange> merges();

    // "DH:DN,C:C,K:K": whole columns hidden or shown. Fails on a malformed list (nothing changed).
    Status setColumnsHidden(const QString &columnList, bool hidden);
    bool columnHidden(int col);

    // Interior none on every cell of whole rows.
    void clearRowFill(int firstRow, int lastRow);
    // Solid fill of a colour of the spreadsheet program's palette by its colour index (1-56; 34,
    // light turquoise, marks the latest run's rows).
    void setFillColorIndex(const CellRange &range, int colorIndex);
    int fillColorIndex(int row, int col);  // that colour index; -1 when the cell has no palette fill
    void setBorder(const CellRange &range, BorderEdge edge, BorderLine line);
    // Several edges of one range with the same line, in one pass over its cells.
    void setBorder(const CellRange &range, std::initializer_list<BorderEdge> edges, BorderLine line);
    // Line of one side of one cell ("left", "right", "top", "bottom"): None, Thin or Double.
    BorderLine border(int row, int col, const QString &side);
    HorizontalAlignment horizontalAlignment(int row, int col);

    // Stable ascending sort of the block's rows by two key columns (absolute column numbers);
    // numbers before text, text without regard to case, blanks last. Formulas moving with
    // their row keep pointing at their own row.
    void sortRows(const CellRange &block, int key1Col, int key2Col);
    // Deletes whole rows given by their numbers before the deletion; cells, formulas, merges
    // and row formats below move up.
    void deleteRows(QList<int> rows);

private:
    friend class Workbook;
    friend struct xlsx::BookData;
    Worksheet(xlsx::BookData *book, int index);
    // The sheet with rows row1..row2 readable: left compressed ones among them are read first.
    xlsx::SheetData &data(int row1 = 1, int row2 = kMaxSheetRows);
    xlsx::SheetData &loaded();  // rows left compressed stay so
    void startLoading(xlsx::DeflatedPart &&part);
    void startDeferred();

    xlsx::BookData *m_book;
    int m_index;
    std::unique_ptr<xlsx::SheetData> m_data;
    std::pair<int, int> m_mayPack{0, 0};
};

// An .xlsx workbook opened from a path. Formulas are stored without results and the file asks
// for a full recalculation when it is next opened; nothing here evaluates a formula.
class Workbook final {
public:
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    static Result<std::unique_ptr<Workbook>> open(const QString &path);
    // Whether the file at path is a whole book: it opens, and every part of the package reads
    // back to its recorded size and checksum, each XML part as one well-formed document. The parts of the first
    // sheetsReadLater sheets (tab order) are left unread: a caller about to read those
    // sheets anyway meets their damage there, through isBroken(), instead of reading each twice.
    static Status check(const QString &path, int sheetsReadLater = 0);

    // Passes of a reader over XML in this process so far (a sheet read, a part parsed or checked
    // well-formed) and the bytes they went over: for measurements and tests.
    struct XmlReads {
        quint64 passes = 0;
        quint64 bytes = 0;
    };
    static XmlReads xmlReads();

    QString path() const;
    int sheetCount() const;
    // A sheet that could not be read was met (it was worked on empty): the book refuses to be saved.
    bool isBroken() const;
    Worksheet *sheet(int position);  // from 1, tab order; null outside
    Worksheet *sheet(const QString &name);

    // Writes a temporary file beside path and renames it over path, so an interrupted save
    // leaves the old file as it was. The book stays open on the saved file.
    Status save(const QString &path);
    Status save();
    // The same, the saved file without write permissions: they go before it takes the book's
    // name, so that it is never there writable, also when the program is killed right after.
    Status saveReadOnly(const QString &path);
    // Closes without saving: changes are discarded.
    void close();
    // Closes, saving first when asked; a failed save leaves the book open.
    Status close(bool saveChanges);

    // Test seam: runs after the temporary file is complete, before the rename; false stops
    // the save there, the book not replaced.
    static void setBeforeRenameHook(std::function<bool(const QString &tempPath)> hook);

    // Removes from the folder what killed saves left (BookTempFile::removeLeftovers). Every
    // save does so in its book's folder.
    static void removeLeftovers(const QString &folder) { BookTempFile::removeLeftovers(folder); }

private:
    Workbook();
    Status saveFile(const QString &path, bool readOnly);
    std::unique_ptr<xlsx::BookData> d;
};

// While one exists, the large buffers that sheet parts are read and written through are kept
// from one book to the next (a run that opens, saves and closes book after book); they go when
// the last open book and the last scope have ended.
class WorkbookBufferScope final {
public:
    WorkbookBufferScope();
    ~WorkbookBufferScope();
    WorkbookBufferScope(const WorkbookBufferScope &) = delete;
    WorkbookBufferScope &operator=(const WorkbookBufferScope &) = delete;
};

} // namespace platform
