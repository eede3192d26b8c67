// Validator of the 30 tally workbook templates the build puts in XLFormat/: what the tally
// builder needs of every sheet of every template, checked through the workbook layer and, for
// the file itself, through openpyxl as an independent reader.
#include "platform/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include "platform/XlsxDump.h"
#include "support/TestSupport.h"

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using platform::CellRange;
using platform::columnLetters;
using platform::columnNumber;

int col(const char *letters) { return columnNumber(QString::fromLatin1(letters)); }

// The layout of a sheet kind: first data row, last bordered column, the label ranges the runs
// write (and read on the first sheet), ratio columns, and for every caption keyword the
// columns whose heading must carry it. Written from the row layouts, not from the generator.
struct Layout {
    const char *name;
    int firstRow;
    const char *lastColumn;
    QStringList labelRanges;
    std::function<bool(int)> isRatio;
    std::vector<std::pair<const char *, const char *>> keywords;  // column range, keyword
};

const Layout kLine{
    "line", 6, "CI", {QStringLiteral("AA5:CD5")},
    [](int c) { return (c >= 16 && c <= 26 && c % 2 == 0) || (c >= 28 && c <= 82 && c % 2 == 0); },
    {{"C:M", "自動応答"}, {"D:E", "選択転送"}, {"F:G", "ツリー転送"}, {"H:I", "直接転送"}, {"J:J", "無条件転送"},
     {"L:L", "即時応答"}, {"N:CD", "待ち呼"}, {"O:P", "即時応答"}, {"Q:R", "応答"}, {"S:T", "即時放棄"}, {"U:V", "放棄"},
     {"W:X", "トラフィック応答"}, {"Y:Z", "トラフィック放棄"}, {"AA:AF", "即時応答"}, {"AG:AN", "応答"},
     {"AO:AT", "即時放棄"}, {"AU:BB", "放棄"}, {"BC:BP", "トラフィック応答"}, {"BQ:CD", "トラフィック放棄"},
     {"CE:CG", "応答専用"}, {"CH:CI", "その他"}, {"CH:CH", "時間"}}};
const Layout kLineAll{"line_all", 6, "CK", kLine.labelRanges, kLine.isRatio, [] {
                          auto k = kLine.keywords;
                          k.push_back({"CJ:CK", "その他"});
                          return k;
                      }()};
const Layout kGroup{
    "group", 6, "BZ", {QStringLiteral("P5:BS5")},
    [](int c) { return (c >= 5 && c <= 15 && c % 2 == 1) || (c >= 17 && c <= 71 && c % 2 == 1); },
    {{"C:BS", "待ち呼"}, {"D:E", "即時応答"}, {"F:G", "応答"}, {"H:I", "即時放棄"}, {"J:K", "放棄"},
     {"L:M", "トラフィック応答"}, {"N:O", "トラフィック放棄"}, {"P:U", "即時応答"}, {"V:AC", "応答"}, {"AD:AI", "即時放棄"},
     {"AJ:AQ", "放棄"}, {"AR:BE", "トラフィック応答"}, {"BF:BS", "トラフィック放棄"}, {"BT:BV", "応答専用"},
     {"BW:BZ", "その他"}, {"BW:BW", "時間"}, {"BY:BY", "時間"}}};
const Layout kTrans{"trans", 7, "V", {}, [](int) { return false; },
                    {{"C:K", "自動応答"}, {"H:H", "即時応答"}, {"L:R", "待ち呼"}, {"Q:R", "トラフィック"}, {"S:T", "時間"}}};
const Layout kTree{"tree", 6, "CO", {}, [](int) { return false; }, {{"C:CO", "ボックス"}}};
const Layout kSentaku{"sentaku", 6, "M", {QStringLiteral("C4:L5")}, [](int) { return false; },
                      {{"C:L", "転送先"}, {"M:M", "合計"}}};
const Layout kTreeTrans{"treetrans", 4, "DA", {QStringLiteral("C3:CX3")}, [](int) { return false; },
                        {{"C:CX", "転送先"}, {"CY:CY", "一般・ND"}, {"CZ:CZ", "ツリー"}, {"DA:DA", "合計"}}};

struct Book {
    const char *suffix;
    int sheets;
    std::function<const Layout &(int position)> layout;
    std::function<QString(int position)> tabName;
};

QString n(int v) { return QString::number(v); }

const Book kBooks[] = {
    {"Line", 25, [](int p) -> const Layout & { return p == 1 ? kLineAll : kLine; },
     [](int p) { return p == 1 ? QStringLiteral("全回線") : QStringLiteral("回線") + n(p - 1); }},
    {"LineGroup", 5, [](int) -> const Layout & { return kGroup; },
     [](int p) { return p == 1 ? QStringLiteral("全回線") : QStringLiteral("回線グループ") + n(p - 1); }},
    {"Trans", 102, [](int) -> const Layout & { return kTrans; },
     [](int p) { return p == 1 ? QStringLiteral("全転送先") : p == 102 ? QStringLiteral("一般・ND") : QStringLiteral("転送先") + n(p - 1); }},
    {"Tree", 2, [](int) -> const Layout & { return kTree; }, [](int p) { return QStringLiteral("ツリー") + n(p); }},
    {"SentakuTrans", 20, [](int) -> const Layout & { return kSentaku; }, [](int p) { return QStringLiteral("選択転送") + n(p); }},
    {"TreeTrans", 2, [](int) -> const Layout & { return kTreeTrans; }, [](int p) { return QStringLiteral("ツリー") + n(p); }},
};
const char *kPeriods[] = {"Hour", "Day", "Week", "Month", "Extra"};

QString templateFolder() { return testsupport::TempAppDir::templateDir() + QStringLiteral("/XLFormat"); }

// Heading text of one column: every text of rows 1..F0-1 that covers the column, merged
// headings included.
QString headingOf(platform::Worksheet &ws, const QList<CellRange> &merges, int column, int firstRow)
{
    QString out;
    for (int r = 2; r < firstRow; ++r) {
        int row = r, c = column;
        for (const auto &m : merges)
            if (m.contains(r, column)) {
                row = m.row1;
                c = m.col1;
                if (row != r)
                    row = 0;  // counted once, on its first row
            }
        if (row)
            out += ws.cell(row, c).text + QLatin1Char('|');
    }
    return out;
}

TEST(XlTemplates, ThereAreExactlyTheThirtyTemplates)
{
    QStringList expected;
    for (const char *p : kPeriods)
        for (const auto &b : kBooks)
            expected << QString::fromLatin1(p) + QString::fromLatin1(b.suffix) + QStringLiteral(".xlsx");
    QStringList found = QDir(templateFolder()).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    expected.sort();
    found.sort();
    EXPECT_EQ(found, expected);
}

// The same sources give the same bytes: the generator run again, later and under another time
// zone (the package's entry times are local), makes every template equal byte for byte to the
// build's, so a book copied from one program folder's template is a copy of any other's.
TEST(XlTemplates, AnotherRunOfTheGeneratorGivesTheSameBytes)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess py;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), env.value(QStringLiteral("TZ")) == QLatin1String("XST-14") ? QStringLiteral("YST+11")
                                                                                                 : QStringLiteral("XST-14"));
    py.setProcessEnvironment(env);
    py.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    py.start(QStringLiteral(RUD_PYTHON_PATH), {QStringLiteral(MKTEMPLATES_SCRIPT), out.path()});
    ASSERT_TRUE(py.waitForFinished(testsupport::waitBoundMs(240000)));
    ASSERT_EQ(py.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(py.exitCode(), 0);
    const QStringList made = QDir(out.path()).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    EXPECT_EQ(made, QDir(templateFolder()).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name));
    EXPECT_EQ(made.size(), 30);
    for (const QString &name : made) {
        QFile a(out.path() + u'/' + name), b(templateFolder() + u'/' + name);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(a.readAll() == b.readAll()) << name.toStdString() << " differs from the build's";
    }
}

TEST(XlTemplates, EverySheetOfEveryTemplateHasWhatTheBuilderNeeds)
{
    for (const char *period : kPeriods) {
        for (const auto &book : kBooks) {
            const QString name = QString::fromLatin1(period) + QString::fromLatin1(book.suffix) + QStringLiteral(".xlsx");
            SCOPED_TRACE(name.toStdString());
            auto opened = platform::Workbook::open(templateFolder() + QLatin1Char('/') + name);
            ASSERT_TRUE(opened.ok()) << opened.error().detail.toStdString();
            auto &wb = *opened.value();
            ASSERT_EQ(wb.sheetCount(), book.sheets);
            for (int p = 1; p <= book.sheets; ++p) {
                auto &ws = *wb.sheet(p);
                const Layout &layout = book.layout(p);
                SCOPED_TRACE(QStringLiteral("sheet %1 (%2)").arg(p).arg(QString::fromLatin1(layout.name)).toStdString());
                ASSERT_TRUE(ws.load().ok());
                EXPECT_EQ(ws.name(), book.tabName(p));
                EXPECT_TRUE(ws.visible());
                const int f0 = layout.firstRow;
                const int last = col(layout.lastColumn);

                // "計" in column A of the first data row and in no row above it; a title in A1.
                EXPECT_EQ(ws.cell(f0, 1), platform::CellValue::plainText(QStringLiteral("計")));
                for (int r = 1; r < f0; ++r)
                    EXPECT_NE(ws.cell(r, 1).text, QStringLiteral("計")) << "row " << r;
                EXPECT_EQ(ws.cell(1, 1).kind, platform::CellValue::Kind::Text);
                EXPECT_FALSE(ws.cell(1, 1).text.trimmed().isEmpty());
                EXPECT_FALSE(ws.cell(1, 1).text.contains(u'（') && ws.cell(1, 1).text.indexOf(u'（') == 0);
                EXPECT_EQ(ws.lastUsedRow(), f0) << "nothing below the total row";

                // Bookkeeping columns out of sight; the column ranges a run shows stay visible.
                for (int c = col("DH"); c <= col("DN"); ++c)
                    EXPECT_TRUE(ws.columnHidden(c)) << columnLetters(c).toStdString();
                for (int c = 1; c <= last; ++c)
                    EXPECT_FALSE(ws.columnHidden(c)) << columnLetters(c).toStdString();

                // Ratio columns show percentages through their column style; counts do not.
                for (int c = 3; c <= last; ++c) {
                    const QString format = ws.numberFormat(f0 + 1, c);
                    EXPECT_EQ(format.contains(u'%'), layout.isRatio(c)) << columnLetters(c).toStdString() << " " << format.toStdString();
                }

                // Captions: every column up to the last bordered one has one, matching its contents.
                const QList<CellRange> merges = ws.merges();
                for (int c = 1; c <= last; ++c) {
                    const QString heading = headingOf(ws, merges, c, f0);
                    EXPECT_FALSE(QString(heading).remove(u'|').trimmed().isEmpty() && !(layout.firstRow == 4 && c <= col("CX")))
                        << "no caption over " << columnLetters(c).toStdString();
                    if (layout.isRatio(c)) {
                        EXPECT_TRUE(heading.contains(QStringLiteral("比率"))) << columnLetters(c).toStdString();
                    }
                }
                for (const auto &[range, keyword] : layout.keywords) {
                    const auto r = CellRange::parse(QString::fromLatin1(range));
                    for (int c = r->col1; c <= r->col2; ++c)
                        EXPECT_TRUE(headingOf(ws, merges, c, f0).contains(QString::fromUtf8(keyword)))
                            << columnLetters(c).toStdString() << " lacks " << keyword << ": " << headingOf(ws, merges, c, f0).toStdString();
                }
                for (int c = last + 1; c < col("DH"); ++c)
                    EXPECT_TRUE(QString(headingOf(ws, merges, c, f0)).remove(u'|').isEmpty()) << columnLetters(c).toStdString();

                // Label ranges: plain cells (no merge swallows a written label), in the heading rows.
                for (const QString &lr : layout.labelRanges) {
                    const auto r = CellRange::parse(lr);
                    EXPECT_LT(r->row2, f0);
                    for (const auto &m : merges) {
                        EXPECT_FALSE(m.intersects(*r)) << lr.toStdString() << " meets the merge " << m.toString().toStdString();
                    }
                }
            }
            // What runs read from the first sheets.
            if (QLatin1String(book.suffix) == QLatin1String("Line")) {
                // Wait-time class captions at the odd positions of the class heading row.
                const auto row = wb.sheet(1)->values(*CellRange::parse(u"AA5:CD5"));
                for (int p = 1; p <= 56; p += 2)
                    EXPECT_TRUE(row.at(1, p).text.endsWith(QStringLiteral("秒")) || row.at(1, p).text.endsWith(QStringLiteral("秒以上")))
                        << p;
            } else if (QLatin1String(book.suffix) == QLatin1String("LineGroup")) {
                // The group-summary array starts from EA6:IN: nothing there.
                const auto block = wb.sheet(1)->values(*CellRange::parse(u"EA6:IN40"));
                for (const auto &v : block.cells)
                    EXPECT_TRUE(v.isEmpty());
            } else if (QLatin1String(book.suffix) == QLatin1String("SentakuTrans")) {
                const auto block = wb.sheet(1)->values(*CellRange::parse(u"C4:L5"));
                for (int s = 1; s <= 9; ++s)
                    EXPECT_EQ(block.at(1, s).text, QString::number(s));
            } else if (QLatin1String(book.suffix) == QLatin1String("TreeTrans")) {
                for (int d = 1; d <= 100; ++d)
                    EXPECT_EQ(wb.sheet(1)->cell(2, d + 2).text, QStringLiteral("転送先%1").arg(d));
            } else if (QLatin1String(book.suffix) == QLatin1String("Tree")) {
                for (int b = 1; b <= 91; ++b)
                    EXPECT_EQ(wb.sheet(1)->cell(5, b + 2).text, QString::number(b));
            }
        }
    }
}

// Group, destination, tree and pattern sheets get their titles rewritten from the text before
// "（": each such title has one, and text before it.
TEST(XlTemplates, RewrittenTitlesHaveTheirStem)
{
    for (const char *period : kPeriods)
        for (const char *suffix : {"LineGroup", "Trans", "Tree", "SentakuTrans", "TreeTrans"}) {
            const QString name = QString::fromLatin1(period) + QString::fromLatin1(suffix) + QStringLiteral(".xlsx");
            auto wb = platform::Workbook::open(templateFolder() + QLatin1Char('/') + name);
            ASSERT_TRUE(wb.ok());
            for (int p = 1; p <= wb.value()->sheetCount(); ++p) {
                const QString title = wb.value()->sheet(p)->cell(1, 1).text;
                EXPECT_GT(title.indexOf(u'（'), 0) << name.toStdString() << " " << p;
            }
        }
}

// openpyxl opens every template and sees the same sheets, merges, hidden columns and A column.
TEST(XlTemplates, AnIndependentReaderAgrees)
{
    QStringList paths;
    for (const char *period : kPeriods)
        for (const auto &b : kBooks)
            paths << templateFolder() + QLatin1Char('/') + QString::fromLatin1(period) + QString::fromLatin1(b.suffix) + QStringLiteral(".xlsx");
    QString error;
    const QJsonObject dump = dumpWithOpenpyxl(paths, true, &error);
    ASSERT_EQ(dump.size(), 30) << error.toStdString();
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        auto wb = platform::Workbook::open(path);
        ASSERT_TRUE(wb.ok());
        const QJsonArray sheets = dump.value(path).toObject().value(QStringLiteral("sheets")).toArray();
        ASSERT_EQ(sheets.size(), wb.value()->sheetCount());
        for (int i = 0; i < sheets.size(); ++i) {
            const QJsonObject s = sheets.at(i).toObject();
            auto &ws = *wb.value()->sheet(i + 1);
            EXPECT_EQ(s.value(QStringLiteral("name")).toString(), ws.name());
            QStringList merges, ours;
            for (const auto m : s.value(QStringLiteral("merges")).toArray())
                merges << m.toString();
            for (const auto &m : ws.merges())
                ours << m.toString();
            merges.sort();
            ours.sort();
            EXPECT_EQ(merges, ours);
            QStringList hidden;
            for (const auto h : s.value(QStringLiteral("hidden")).toArray())
                hidden << h.toString();
            EXPECT_EQ(hidden.join(u','), QStringLiteral("DH,DI,DJ,DK,DL,DM,DN"));
            const QJsonObject cells = s.value(QStringLiteral("cells")).toObject();
            for (auto it = cells.begin(); it != cells.end(); ++it) {
                const auto at = CellRange::parse(it.key());
                EXPECT_EQ(ws.cell(at->row1, at->col1).toVariant().toString(), it.value().toArray().at(1).toVariant().toString())
                    << it.key().toStdString();
            }
        }
    }
}

} // namespace
