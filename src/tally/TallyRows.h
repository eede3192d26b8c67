#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/workbook/Workbook.h"
#include "tally/TallyDefs.h"
#include "tally/TallyText.h"

// The period rows of one sheet, built from the records of one raw tally file: row j for
// record j, row n+1 left for the total row.
namespace tally {

struct SourceRecords {
    const uchar *base = nullptr;  // first record, when the records are in memory
    int count = 0;
    std::vector<PeriodLabel> labels;
    // Otherwise the records are read from the open file fd, the first at `offset`.
    void readFrom(int fd, qint64 offset);
    // Valid until the calling thread asks for a record of another window; a failed read ends the run.
    Block record(int j) const;

    // What the line and group sheets read of record j, taken from every record once for all
    // thirty of them (a year of records is 140 MB; these are a fifth of it): the 32 counters
    // of line l, and the record's 32-bit value at offset 128 to 164.
    const qint32 *lineCounters(int j, int line) const { return lineTable().data() + rowOf(j) + 32 * (line - 1); }
    qint32 extraValue(int j, int offset) const { return lineTable()[rowOf(j) + 24 * 32 + size_t(offset - 128) / 4]; }
    // Lets them go once the line and group sheets are written (taken again when asked for).
    void dropLineCounters() { m_lines = std::make_shared<LineTable>(); }

private:
    static constexpr size_t kLineStride = 24 * 32 + 10;
    static size_t rowOf(int j) { return size_t(j - 1) * kLineStride; }
    const std::vector<qint32> &lineTable() const;
    struct LineTable {
        std::once_flag made;
        std::vector<qint32> values;
    };
    std::shared_ptr<LineTable> m_lines = std::make_shared<LineTable>();
    int m_fd = -1;
    qint64 m_offset = 0;
    quint64 m_source = 0;  // tells the windows of one file from those of the next
};

// Used lines must name a tally group 1-4; anything else ends the run.
void checkLineGroups(const Block &header);

// kind SHEET_LINE: index = line; SHEET_GROUP: index = group; the two all-lines kinds ignore it.
// `reuse`: a grid of an earlier sheet whose memory the rows are built in, every cell empty (as
// Worksheet::setValues leaves a grid it takes); emptying it again cost as much as building the rows.
platform::CellGrid lineSheetRows(const Block &header, const SourceRecords &records, int kind, int index, platform::CellGrid reuse = {});
// position 1 all destinations, 2-101 destinations 1-100, 102 the general destination.
platform::CellGrid transSheetRows(const Block &header, const SourceRecords &records, int position);
platform::CellGrid treeSheetRows(const Block &header, const SourceRecords &records, int tree);
platform::CellGrid sentakuSheetRows(const Block &header, const SourceRecords &records, int pattern);
platform::CellGrid treeTransSheetRows(const Block &header, const SourceRecords &records, int tree);

} // namespace tally
