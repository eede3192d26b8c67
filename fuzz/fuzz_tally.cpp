// A received raw tally file as the builder reads it, without the books: the leftover scan's
// classification, the record count from the file length, the period labels, the header checks
// and the rows of every sheet the run would write. A refusal is a RunError; a short file or one
// without records is never read as one with records.
// Input: one byte (period, case of the extension), then the file.
#include "FuzzSupport.h"

#include "tally/LeftoverScan.h"
#include "tally/TallyRows.h"
#include "tally/TallyText.h"
#include "tally/TotalClass.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace tally;

namespace {

// The rows every "on" sheet of the run gets, in the run's order.
void buildRows(const Block &h, const SourceRecords &recs)
{
    const auto rowsOk = [&](const platform::CellGrid &g) { FUZZ_CHECK(g.rows == recs.count + 1); };
    const auto columns = [&](int kind, int tab) {
        const ColumnVisibility vis = GetColumnVisibility(h, kind, tab);
        (void)SplitRangeList(vis.hide);
        (void)SplitRangeList(vis.show);
    };
    rowsOk(lineSheetRows(h, recs, SHEET_LINE_ALL, 0));
    columns(SHEET_LINE_ALL, 1);
    for (int l = 1; l <= 24; ++l)
        if (h.byte(742 + l - 1) == 1) {
            rowsOk(lineSheetRows(h, recs, SHEET_LINE, l));
            columns(SHEET_LINE, l + 1);
        }
    rowsOk(lineSheetRows(h, recs, SHEET_GROUP_ALL, 0));
    columns(SHEET_GROUP_ALL, 1);
    for (int g = 1; g <= 4; ++g) {
        (void)headerName(h, 3072 + 20 * (g - 1));
        if (CountGroupLines(h, g) != 0) {
            rowsOk(lineSheetRows(h, recs, SHEET_GROUP, g));
            columns(SHEET_GROUP, g + 1);
        }
    }
    if (IsTransBookUsed(h))
        for (int pos = 1; pos <= 102; ++pos) {
            const DestinationInfo info = GetDestinationInfo(h, pos - 1);
            if (pos == 1 || pos == 102 || !info.Tel.isEmpty()) {
                rowsOk(transSheetRows(h, recs, pos));
                columns(SHEET_TRANS, pos);
            }
        }
    if (isSelectionUsed(h))
        for (int p = 1; p <= 20; ++p) {
            (void)headerName(h, 5152 + 20 * (p - 1));
            if (h.byte(718 + p - 1) == 1) {
                rowsOk(sentakuSheetRows(h, recs, p));
                columns(SHEET_SENTAKU_TRANS, p);
            }
        }
    if (isTreeUsed(h))
        for (int t = 1; t <= 2; ++t) {
            (void)headerName(h, 5552 + 20 * (t - 1));
            if (h.byte(738 + t) == 1) {
                rowsOk(treeSheetRows(h, recs, t));
                rowsOk(treeTransSheetRows(h, recs, t));
                columns(SHEET_TREE, t);
                columns(SHEET_TREE_TRANS, t);
            }
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), true);
    (void)ready;
    if (size == 0)
        return 0;
    const int period = data[0] % 5;
    const bool upper = (data[0] & 0x80) != 0;
    ++data;
    --size;

    // The leftover scan reads the file from the Work folder under a raw file's name.
    static const QString work = [] {
        const QString dir = fuzz::appDir().file(QStringLiteral("Work"));
        QDir().mkpath(dir);
        return dir;
    }();
    QString ext = periodExtension(period).mid(1);
    if (upper)
        ext = ext.left(2) + ext.right(1).toUpper();
    const QString path = work + QStringLiteral("/001_20261213090000.") + ext;
    FUZZ_CHECK(fuzz::writeFile(path, fuzz::bytes(data, size)));
    const Leftover kind = classifyLeftover(path);
    QFile::remove(path);
    const size_t magic = std::strlen(kSourceMagic);
    const bool hasMagic = size >= magic && std::memcmp(data, kSourceMagic, magic) == 0;
    if (!hasMagic)
        FUZZ_CHECK(kind == Leftover::None);
    else if (size > 18 && data[18] == 0xFF)
        FUZZ_CHECK(kind == Leftover::Empty);
    else
        FUZZ_CHECK(kind == Leftover::Pending);
    if (!hasMagic)
        return 0;  // the builder passes such a file by

    // The builder's count: whole blocks after the header; a file cut inside its header has none.
    const qint64 blocks = qint64(size) / kBlockSize - 1;
    const int count = int(std::clamp<qint64>(blocks, 0, 32767));
    if (size < size_t(2) * kBlockSize)
        FUZZ_CHECK(count == 0);
    if (count == 0)
        return 0;  // nothing is made from it; it only moves to DAT

    // Header and records each in a buffer of exactly their length, so that any read past them is caught.
    std::unique_ptr<uchar[]> header(new uchar[kBlockSize]);
    std::memcpy(header.get(), data, kBlockSize);
    const size_t recordBytes = size_t(count) * kBlockSize;
    std::unique_ptr<uchar[]> records(new uchar[recordBytes]);
    std::memcpy(records.get(), data + kBlockSize, recordBytes);
    const Block h(header.get());
    SourceRecords recs;
    recs.base = records.get();
    recs.count = count;
    try {
        for (int j = 1; j <= count; ++j)
            recs.labels.push_back(MakePeriodLabel(period, recs.record(j)));
        checkLineGroups(h);
        buildRows(h, recs);
    } catch (const RunError &e) {
        FUZZ_CHECK(e.number != 0);
    }
    return 0;
}
