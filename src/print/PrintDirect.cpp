/*
 * Prints a one-page table of destinations for one of three kinds, chosen by number.
 * gsbPrintDirectCsOutou loads the destination list, prints title, legend and date block, and hands
 * the table to printDirect or, for the other two kinds, to printCalls. Both read and check their
 * main rows before they draw the table. Missing data throws PrintFailure from wherever it is
 * found, and the entry function then ends the document and returns the error.
 */
#include "print/mdlPrintOuts.h"

#include "model/SettingOrder.h"
#include "model/TensouItemNo.h"
#include "model/ScheduleTexts.h"
#include "print/PrintRun.h"
#include "print/PrintTransferCommon.h"
#include "print/mdlPrintCells.h"
#include "print/mdlPrintFrame.h"

using namespace print;
using namespace print::detail;

namespace {

constexpr int KIND_DIRECT = 3;
constexpr int KIND_CS = 5;
constexpr int KIND_OUTOU = 6;

struct Item {
    int transNo = 255;
    bool transUse = false;
    int callCh = 0;
    int arrivalCh = 0;
};

// Expects the columns in the order number, use, call channel, arrival channel. printCalls selects
// only the first two; the channels then come out as 0, because QList::value gives an empty
// QVariant past the end. A null number becomes 255.
Item itemOf(const QVariantList &r)
{
    return Item{r.value(0).isNull() ? 255 : r.value(0).toInt(), r.value(1).toInt() != 0, r.value(2).toInt(), r.value(3).toInt()};
}

void printDirect(const PrintJob &job, platform::Database &db, PrintSurface &p, const PrintTransList &list)
{
    const bool ringBack = readTensouValue(db, TS_DIRECT_RING_TONE) != 0;
    QHash<int, Item> items;
    for (const QVariantList &r : rows(db, QStringLiteral("SELECT fldTransNo, fldTransUse, fldCallCh, fldArrivalCh, fldItemNo FROM tblDirect "
                                                         "WHERE fldItemNo BETWEEN 4 AND 10")))
        items.insert(r.value(4).toInt(), itemOf(r));
    // Items 4 to 10 must all be there, since the lookups below use operator[], which would quietly
    // insert a default item for a missing key.
    for (int n = 4; n <= 10; ++n)
        if (!items.contains(n))
            fail(PRNERR_DATA, QStringLiteral("direct item missing"));

    // Three bands of 300: the heads from 1200, the selected row from 1500 and the unselected row
    // from 1800.
    p.drawBox(job.pageX(0), job.pageY(1200), job.pageX(10600), job.pageY(2100));
    for (double y : {1500, 1800, 2100})
        p.drawLine(job.pageX(0), job.pageY(y), job.pageX(10600), job.pageY(y));
    for (double x : {1000, 3000, 5000, 7000, 8800})
        p.drawLine(job.pageX(x), job.pageY(1200), job.pageX(x), job.pageY(2100));
    gsbPrintSentakuHeader(job, p, job.pageY(1200), false);
    // Each label is centred in the first column, 1000 wide, and in its band of 300. A text 600
    // wide and 200 high in the first row starts at x 200, y 1550.
    for (const auto &[label, top] : {std::pair{QStringLiteral("選択"), 1500.0}, std::pair{QStringLiteral("未選択"), 1800.0}})
        p.printAt(job.pageX((1000 - p.textWidth(label)) / 2), job.pageY((300 - p.textHeight(label)) / 2 + top), label);
    const double y1 = job.pageY((275 - p.textHeight(QStringLiteral("一般/ND"))) / 2 + 1500);
    const double y2 = job.pageY((275 - p.textHeight(QStringLiteral("一般/ND"))) / 2 + 1800);

    // The texts start 50 inside their columns, which are 1800 wide, and may take 1700, so 50 stays
    // free on the right too. With the ring tone setting at 0 the arrival channel is not looked up
    // at all, so a missing message row for it cannot end the printout.
    const auto guidance = [&](int callItem, int arrivalItem, double y) {
        gsbPrintFitText(p, gfnsGetMessageComment(db, items[callItem].callCh), job.pageX(7050), y, 1700);
        gsbPrintFitText(p, ringBack ? gfnsGetMessageComment(db, items[arrivalItem].arrivalCh) : QStringLiteral("使用しない"), job.pageX(8850),
                        y, 1700);
    };
    // The selected row has no destinations of its own here: its three cells get the dash, and only
    // its guidance comes from items 9 and 10.
    for (double left : {1000, 3000, 5000})
        gsbPrintTransCell(p, list, TRANSNO_PRINT_DASH, job.pageX(left), job.pageX(left + 2000), y1, false);
    guidance(9, 10, y1);

    // Item 4 is printed whatever its use flag says; items 5 and 6 leave their cells empty when not
    // in use. Items 7 and 8 supply this row's guidance.
    gsbPrintTransCell(p, list, items[4].transNo, job.pageX(1000), job.pageX(3000), y2, true);
    if (items[5].transUse)
        gsbPrintTransCell(p, list, items[5].transNo, job.pageX(3000), job.pageX(5000), y2, false);
    if (items[6].transUse)
        gsbPrintTransCell(p, list, items[6].transNo, job.pageX(5000), job.pageX(7000), y2, false);
    guidance(7, 8, y2);
}

void printCalls(const PrintJob &job, platform::Database &db, PrintSurface &p, const PrintTransList &list, int kind)
{
    const QString table = kind == KIND_CS ? QStringLiteral("tblCS") : QStringLiteral("tblOutou");
    const auto r = rows(db, QStringLiteral("SELECT fldTransNo, fldTransUse FROM %1 ORDER BY fldItemNo ASC").arg(table));
    // The first three rows by item number become the three call destinations, so fewer cannot be
    // printed. Further rows are ignored.
    if (r.size() < 3)
        fail(PRNERR_DATA, QStringLiteral("call destination rows missing"));
    int outouCall = 0;
    if (kind == KIND_OUTOU)
        outouCall = value(db, QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ?"), {int(TS_OUTOU_CALL)}).toInt();

    p.drawBox(job.pageX(0), job.pageY(1200), job.pageX(9000), job.pageY(1750));
    p.drawLine(job.pageX(0), job.pageY(1475), job.pageX(9000), job.pageY(1475));
    for (double x : {3000, 6000})
        p.drawLine(job.pageX(x), job.pageY(1200), job.pageX(x), job.pageY(1750));
    for (int i = 0; i < 3; ++i) {
        const QString head = QStringLiteral("第") + gfnsToFullWidth(QString::number(i + 1)) + QStringLiteral("呼出先");
        // Centred in the column of its destination. A heading 1000 wide in the second column (i =
        // 1) starts at (3000 - 1000) / 2 + 3000 = 4000.
        p.printAt(job.pageX((3000 - p.textWidth(head)) / 2 + 3000 * i), job.pageY((275 - p.textHeight(head)) / 2 + 1200), head);
    }
    const double y = job.pageY((275 - p.textHeight(QStringLiteral("一般/ND"))) / 2 + 1500);
    const Item first = itemOf(r.at(0)), second = itemOf(r.at(1)), third = itemOf(r.at(2));
    gsbPrintTransCell(p, list, first.transNo, job.pageX(0), job.pageX(3000), y, false);
    // Whether the second and third destinations may appear. KIND_CS allows them outright.
    // KIND_OUTOU needs a connect type other than 0 and 1 and a call setting other than 1: type 2
    // with setting 0 prints them, type 2 with setting 1 stops after the first. A setting without a
    // value counts as type 0.
    bool more = kind == KIND_CS;
    if (kind == KIND_OUTOU) {
        const QVariant connect = db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? ORDER BY rowid LIMIT 1"),
                                           {int(SET_TRUNK_CONNECT)});
        const int type = connect.toInt();
        more = type != 0 && type != 1 && outouCall != 1;
    }
    if (!more)
        return;
    if (second.transUse)
        gsbPrintTransCell(p, list, second.transNo, job.pageX(3000), job.pageX(6000), y, false);
    if (third.transUse)
        gsbPrintTransCell(p, list, third.transNo, job.pageX(6000), job.pageX(9000), y, false);
}

} // namespace

// Channel 0 has a fixed text and needs no row. For another channel without a row, value() throws
// PrintFailure, so callers must be ready to catch it.
QString gfnsGetMessageComment(platform::Database &db, int channel)
{
    if (channel == 0)
        return QStringLiteral("使用しない");
    return value(db, QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = ?"), {channel}).toString();
}

platform::Status gsbPrintDirectCsOutou(platform::Database &db, PrintSurface &target, int kind, int left, int right, int top, int bottom)
{
    PrintSurface &p = target;
    PrintJob job;
    job.target = &target;
    try {
        // Checked inside the try so that a wrong kind also goes through abandon, which ends the
        // document. After this check the else branch below can only mean KIND_CS or KIND_OUTOU.
        if (kind != KIND_DIRECT && kind != KIND_CS && kind != KIND_OUTOU)
            fail(PRNERR_DATA, QStringLiteral("unknown kind"));
        p.setOrientation(ORIENT_PORTRAIT);
        PrintTransList list;
        QString error;
        if (!list.load(db, &error))
            fail(PRNERR_DATA, error);
        p.setLineWidth(5);
        job.margin = PrintMargin{qint16(left), qint16(top), qint16(right), qint16(bottom)};
        const QString title = kind == KIND_DIRECT ? QStringLiteral("ダイレクト転送") : kind == KIND_CS ? QStringLiteral("お待たせ") : QStringLiteral("応答専用");
        printTitleAndLegend(job, p, title, kind == KIND_DIRECT ? QStringLiteral("転送先設定") : QStringLiteral("呼出先設定"), 900);
        gsbPrintFileDateBlock(p, top, right, true);
        if (kind == KIND_DIRECT)
            printDirect(job, db, p, list);
        else
            printCalls(job, db, p, list, kind);
        return finish(p);
    } catch (const PrintFailure &f) {
        return abandon(p, f);
    }
}
