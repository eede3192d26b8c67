/*
 * Prints the two transfer trees as sections stacked down portrait pages: the time-out first, then
 * one section for each box that has something to show. gsbPrintTreeTransfer() sets up the job, and
 * TreePrinter::run() loads the lists and walks the first level and, through submenu boxes, the
 * second. Sections share m_origin, m_sections and m_pageBreak, which begin(), count() and end()
 * keep in step when called in that order. A PrintFailure raised on the way ends the run and goes
 * to abandon().
 */
#include "print/mdlPrintOuts.h"

#include "model/TensouItemNo.h"
#include "model/ScheduleTexts.h"
#include "print/PrintRun.h"
#include "print/PrintTransferCommon.h"
#include "print/mdlPrintCells.h"
#include "print/mdlPrintFrame.h"

using namespace print;
using namespace print::detail;

namespace {

// Values of fldMode in the box rows of tblTree. A box with another value prints nothing, and
// BOXMODE_SUBMENU is followed on the first level only.
constexpr int BOXMODE_SENTAKU = 1;
constexpr int BOXMODE_ONSEI = 2;
constexpr int BOXMODE_DIRECT = 3;
constexpr int BOXMODE_SUBMENU = 4;

QString fw(int n) { return gfnsToFullWidth(QString::number(n)); }

QString closingWord(int kind)
{
    switch (kind) {
    case TREEPRINT_TIMEOVER:
        return QStringLiteral("未選択");
    case TREEPRINT_2LEVEL:
        return QStringLiteral("２階層転送");
    case TREEPRINT_3LEVEL:
        return QStringLiteral("３階層転送");
    case TREEPRINT_2LEVEL_DIRECT:
        return QStringLiteral("２階層直接転送");
    case TREEPRINT_3LEVEL_DIRECT:
        return QStringLiteral("３階層直接転送");
    // Reached by the two voice kinds, since gfnsGetTreePatternName() returns an empty text for an
    // unknown kind before it asks for a closing word.
    default:
        return QStringLiteral("音声案内");
    }
}

// The page state of one tree printout and the drawing of its sections.
class TreePrinter {
public:
    // job.target must not be null, as it is dereferenced here. The database, job and target are
    // held by reference and must outlive the printer.
    TreePrinter(platform::Database &db, const PrintJob &job, int top, int right) : m_db(db), m_job(job), m_p(*job.target), m_top(top), m_right(right)
    {
    }

    void run()
    {
        QString error;
        if (!m_list.load(m_db, &error))
            fail(PRNERR_DATA, error);
        // The lists, guidance texts and settings are read before the first drawing, so a failure
        // among them comes before anything reaches the surface.
        m_guidance = readGuidanceTexts(m_db);
        const auto headers = rows(m_db, QStringLiteral("SELECT fldTreeNo, fldUse, fldGroupName FROM tblTree WHERE fldGroupNo = 0 "
                                                       "AND fldTreeNo IN (1, 2) ORDER BY fldTreeNo, fldID"));
        m_ringBack = readTensouValue(m_db, TS_TREE_RING_TONE) != 0;

        m_p.setOrientation(ORIENT_PORTRAIT);
        m_p.setLineWidth(5);
        printTitleAndLegend(m_job, m_p, QStringLiteral("ツリー転送"), QStringLiteral("転送先設定"), 300);

        bool nothingPrinted = true;
        for (int t = 1; t <= 2; ++t) {
            const QVariantList *header = nullptr;
            // A tree can have several rows with group 0; the query sorts them by fldID, so the
            // first match is the one with the lowest fldID.
            for (const QVariantList &h : headers)
                if (h.value(0).toInt() == t) {
                    header = &h;
                    break;
                }
            if (!header)
                fail(PRNERR_DATA, QStringLiteral("tree header missing"));
            // A tree whose fldUse is 0 or null is skipped, but its header row must still exist.
            if (header->value(1).toInt() == 0)
                continue;
            nothingPrinted = false;
            m_tree = t;
            m_name = header->value(2).toString();
            printTimeOver();
            walkFirstLevel();
            // The next tree starts at the top of a new page. After the last tree the flag stays
            // unused, because begin() is not called again and no empty page follows.
            m_origin = 0;
            m_sections = 0;
            m_pageBreak = true;
        }
        // With both trees skipped no section calls count(), so the date block is drawn here and
        // the page still carries it.
        if (nothingPrinted)
            gsbPrintFileDateBlock(m_p, m_top, m_right, true);
    }

private:
    // The table and condition become part of the SQL text, so pass fixed text there and put values
    // in params, in the order of the question marks.
    QVector<QVariantList> destRows(const QString &table, const QString &where, const QVariantList &params)
    {
        return rows(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(QLatin1String(kTransFields), table, where), params);
    }

    // Turns the break left by end() into newPage() only when another section really follows. It
    // must run before the section's first drawing, or that drawing lands on the old page.
    void begin()
    {
        if (m_pageBreak) {
            m_pageBreak = false;
            m_p.newPage();
        }
    }
    void count()
    {
        // The first section on a page brings the date block with it. end() relies on this count,
        // so call it once for each section.
        if (++m_sections == 1)
            gsbPrintFileDateBlock(m_p, m_top, m_right, true);
    }
    void end()
    {
        // A page holds three sections. With the time-out and two nine-row selections m_origin goes
        // 0, 2000, 6700, and then back to 0 for the next page.
        if (m_sections >= 3) {
            m_origin = 0;
            m_sections = 0;
            m_pageBreak = true;
        } else {
            m_origin += 2000;
        }
    }
    double tableTop() const { return m_origin + 1500; }
    // Row 0 is the header band and data rows count from 1. For t = 1500, n = 1 and a text height
    // of 180 the result is pageY(1800) + 60, already a page coordinate.
    double rowTextY(double t, int n) { return m_job.pageY(t + 300 * n) + (300 - m_p.textHeight(QString())) / 2; }

    void heading(const QString &text, double y) { m_p.printAt(m_job.pageX(1000), m_job.pageY(y), text); }

    void rule(double t, int r)
    {
        m_p.drawBox(m_job.pageX(0), m_job.pageY(t), m_job.pageX(10600), m_job.pageY(t + 300 * (r + 1)));
        // With one data row the only inner rule is the one under the header, and the box supplies
        // the bottom edge. With nine rows k runs to 10, whose line at t + 3000 falls on the bottom
        // edge.
        for (int k = 1; k <= (r == 1 ? 1 : r + 1); ++k)
            m_p.drawLine(m_job.pageX(0), m_job.pageY(t + 300 * k), m_job.pageX(10600), m_job.pageY(t + 300 * k));
        for (double x : {1000, 3000, 5000, 7000, 8800})
            m_p.drawLine(m_job.pageX(x), m_job.pageY(t), m_job.pageX(x), m_job.pageY(t + 300 * (r + 1)));
    }

    // Begins a section with a ruled table of dataRows rows under its heading; returns the table top.
    double beginTable(int kind, int key2, int key3, int dataRows)
    {
        begin();
        const double t = tableTop();
        heading(gfnsGetTreePatternName(m_tree, m_name, kind, key2, key3), t - 300);
        gsbPrintSentakuHeader(m_job, m_p, m_job.pageY(t), true);
        rule(t, dataRows);
        count();
        return t;
    }

    void printTimeOver()
    {
        const auto r = destRows(QStringLiteral("tblTree"), QStringLiteral("fldTreeNo = ? AND fldStepNo = 10 ORDER BY fldID LIMIT 1"), {m_tree});
        if (r.isEmpty())
            fail(PRNERR_DATA, QStringLiteral("time-out row missing"));
        const double t = beginTable(TREEPRINT_TIMEOVER, 0, 0, 1);
        const double y = rowTextY(t, 1);
        printKeyText(m_job, m_p, QStringLiteral("未選択"), y);
        const TransRow d = transRow(r.first(), 0);
        // A cut transfer shows the single word in the first destination column and no
        // destinations; its guidance cells are printed either way.
        if (!d.transCut)
            printDestinationCells(m_job, m_p, m_list, d, y, true);
        else
            m_p.printAt(m_job.pageX(1050), y, QStringLiteral("切断"));
        printGuidanceCells(m_job, m_p, m_guidance, d, m_ringBack, y);
        // Moves on as end() does for a page that is not full. The time-out opens each printed
        // tree, so m_sections is 1 here and no break can be due.
        m_origin += 2000;
    }

    void selectionSection(int kind, int key2, int key3, const QVector<QVariantList> &choices)
    {
        // The grid has nine rows whatever the number of choices; the loop fills it from the top.
        const double t = beginTable(kind, key2, key3, 9);
        int n = 0;
        for (const QVariantList &c : choices) {
            ++n;
            const double y = rowTextY(t, n);
            printKeyText(m_job, m_p, QString::number(n), y);
            const TransRow d = transRow(c, 0);
            printDestinationCells(m_job, m_p, m_list, d, y, false);
            printGuidanceCells(m_job, m_p, m_guidance, d, m_ringBack, y);
            // Makes room for the taller table: nine choices add 2700 and end() adds 2000, so the
            // next section on the page starts 4700 lower.
            m_origin += 300;
        }
        end();
    }

    void directSection(int kind, int key2, int key3, const QVector<QVariantList> &step1)
    {
        // The row for step 1 is required here, whereas a selection without choices still prints
        // its empty grid. The key column stays blank.
        if (step1.isEmpty())
            fail(PRNERR_DATA, QStringLiteral("direct box row missing"));
        const double t = beginTable(kind, key2, key3, 1);
        const double y = rowTextY(t, 1);
        const TransRow d = transRow(step1.first(), 0);
        printDestinationCells(m_job, m_p, m_list, d, y, false);
        printGuidanceCells(m_job, m_p, m_guidance, d, m_ringBack, y);
        end();
    }

    void voiceSection(int kind, int key2, int key3)
    {
        begin();
        // The same height as a table heading, since 1500 - 300 = 1200. A voice box has no table
        // but still takes one of the page's three places.
        heading(gfnsGetTreePatternName(m_tree, m_name, kind, key2, key3), m_origin + 1200);
        count();
        end();
    }

    void walkFirstLevel()
    {
        const auto boxes = rows(m_db, QStringLiteral("SELECT fldGroupNo, fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo BETWEEN 1 AND 9 "
                                                     "AND fldPatternNo = 0 AND fldStepNo = 0 ORDER BY fldGroupNo"),
                                {m_tree});
        for (const QVariantList &b : boxes) {
            const int g = b.value(0).toInt();
            // A null mode becomes 255, which matches no case, so the box is passed over.
            const int mode = b.value(1).isNull() ? 255 : b.value(1).toInt();
            // The marker takes the step condition: nine steps for a selection, step 1 for a direct
            // transfer. First-level destinations come from tblTree2F, second-level ones from
            // tblTree with the pattern number as a third key.
            const QString where2F = QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo %1 ORDER BY fldStepNo");
            switch (mode) {
            case BOXMODE_SENTAKU:
                selectionSection(TREEPRINT_2LEVEL, g, 0, destRows(QStringLiteral("tblTree2F"), where2F.arg(QStringLiteral("BETWEEN 1 AND 9")), {m_tree, g}));
                break;
            case BOXMODE_ONSEI:
                voiceSection(TREEPRINT_2LEVEL_ONSEI, g, 0);
                break;
            case BOXMODE_DIRECT:
                directSection(TREEPRINT_2LEVEL_DIRECT, g, 0, destRows(QStringLiteral("tblTree2F"), where2F.arg(QStringLiteral("= 1")), {m_tree, g}));
                break;
            case BOXMODE_SUBMENU:
                walkSecondLevel(g);
                break;
            default:
                break;
            }
        }
    }

    void walkSecondLevel(int g)
    {
        const auto boxes = rows(m_db, QStringLiteral("SELECT fldPatternNo, fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? "
                                                     "AND fldPatternNo BETWEEN 1 AND 9 AND fldStepNo = 0 ORDER BY fldPatternNo"),
                                {m_tree, g});
        const QString where = QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo %1 ORDER BY fldStepNo");
        for (const QVariantList &b : boxes) {
            const int pno = b.value(0).toInt();
            const int mode = b.value(1).isNull() ? 255 : b.value(1).toInt();
            if (mode == BOXMODE_SENTAKU)
                selectionSection(TREEPRINT_3LEVEL, g, pno, destRows(QStringLiteral("tblTree"), where.arg(QStringLiteral("BETWEEN 1 AND 9")), {m_tree, g, pno}));
            else if (mode == BOXMODE_ONSEI)
                voiceSection(TREEPRINT_3LEVEL_ONSEI, g, pno);
            else if (mode == BOXMODE_DIRECT)
                directSection(TREEPRINT_3LEVEL_DIRECT, g, pno, destRows(QStringLiteral("tblTree"), where.arg(QStringLiteral("= 1")), {m_tree, g, pno}));
        }
    }

    platform::Database &m_db;
    const PrintJob &m_job;
    PrintSurface &m_p;
    int m_top;
    int m_right;
    PrintTransList m_list;
    GuidanceTexts m_guidance;
    bool m_ringBack = false;
    int m_tree = 0;
    QString m_name;
    // Layout Y at which the current section's space begins; job.pageY() is applied when drawing.
    double m_origin = 0;
    int m_sections = 0;
    bool m_pageBreak = false;
};

} // namespace

QString gfnsGetTreePatternName(int treeNo, const QString &patternName, int kind, int key2, int key3)
{
    const QString head = QStringLiteral("ツリー転送パターン") + fw(treeNo) + QStringLiteral("　[案内１]：") + patternName + QStringLiteral("　");
    switch (kind) {
    case TREEPRINT_TIMEOVER:
        return head + closingWord(kind);
    case TREEPRINT_2LEVEL:
    case TREEPRINT_2LEVEL_DIRECT:
    case TREEPRINT_2LEVEL_ONSEI:
        return head + QStringLiteral("[案内２]：") + fw(key2) + QStringLiteral("　") + closingWord(kind);
    case TREEPRINT_3LEVEL:
    case TREEPRINT_3LEVEL_DIRECT:
    case TREEPRINT_3LEVEL_ONSEI:
        // The third part repeats key2 before key3: with key2 = 2 and key3 = 5 it shows 2 and then
        // 2 - 5.
        return head + QStringLiteral("[案内２]：") + fw(key2) + QStringLiteral("　") + QStringLiteral("[案内３]：") + fw(key2) +
               QStringLiteral(" - ") + fw(key3) + QStringLiteral("　") + closingWord(kind);
    default:
        return QString();
    }
}

platform::Status gsbPrintTreeTransfer(platform::Database &db, PrintSurface &target, int left, int right, int top, int bottom)
{
    PrintJob job;
    job.target = &target;
    // The margins are narrowed to qint16, so the arguments must lie within -32768 to 32767. Only
    // top and right also go to the printer, for the date block.
    job.margin = PrintMargin{qint16(left), qint16(top), qint16(right), qint16(bottom)};
    try {
        TreePrinter(db, job, top, right).run();
        return finish(target);
    } catch (const PrintFailure &f) {
        return abandon(target, f);
    }
}
