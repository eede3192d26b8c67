// The spreadsheet workbook layer: typed input, formats, sort and row deletion, saving.
#include "platform/workbook/Workbook.h"
#include "support/BookRecord.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>
#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sched.h>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/XlsxDump.h"
#include "support/TestSupport.h"

using platform::BorderEdge;
using platform::BorderLine;
using platform::CellGrid;
using platform::CellRange;
using platform::CellValue;
using platform::HorizontalAlignment;
using platform::Workbook;
using Kind = platform::CellValue::Kind;

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString templatePath(const QString &name)
{
    return testsupport::TempAppDir::templateDir() + QStringLiteral("/XLFormat/") + name;
}

CellRange R(const char *text) { return *CellRange::parse(QString::fromLatin1(text)); }

QByteArray entryOf(const QString &book, const QString &entry)
{
    QuaZip zip(book);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
        return QByteArray();
    QuaZipFile f(&zip);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A copy of a book with some of its parts changed by `edit` (part name, bytes in, bytes out).
void copyWithParts(const QString &from, const QString &to, const std::function<QByteArray(const QString &, QByteArray)> &edit)
{
    QuaZip in(from), out(to);
    ASSERT_TRUE(in.open(QuaZip::mdUnzip) && out.open(QuaZip::mdCreate));
    for (bool more = in.goToFirstFile(); more; more = in.goToNextFile()) {
        const QString name = in.getCurrentFileName();
        QuaZipFile src(&in);
        src.open(QIODevice::ReadOnly);
        const QByteArray data = edit(name, src.readAll());
        QuaZipFile dst(&out);
        dst.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        dst.write(data);
    }
}

const QByteArray kMainNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

class WorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString book = dir.path() + QStringLiteral("/book.xlsx");

    void SetUp() override
    {
        ASSERT_FALSE(testsupport::TempAppDir::templateDir().isEmpty());
        freshBook();
    }
    void freshBook()
    {
        QFile::remove(book);
        ASSERT_TRUE(QFile::copy(templatePath(QStringLiteral("DaySentakuTrans.xlsx")), book));
        QFile(book).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    std::unique_ptr<Workbook> openBook(const QString &path = {})
    {
        auto r = Workbook::open(path.isEmpty() ? book : path);
        EXPECT_TRUE(r.ok()) << r.error().detail.toStdString();
        return r.ok() ? std::move(r.value()) : nullptr;
    }
    enum Expect { Opens, OpenRefused, LoadRefused };
    struct PartCase {
        const char *what;
        const char *part;  // edited from the book's own, or from one shared string when it has none
        std::function<QByteArray(QByteArray)> edit;
        Expect expect;
    };
    // Each book opens (and saves a book openpyxl reads), or is refused at open, or its second sheet
    // at load with nothing saved.
    void expectEach(const std::vector<PartCase> &cases)
    {
        QStringList saved;
        for (const PartCase &c : cases) {
            SCOPED_TRACE(c.what);
            const QString path = dir.path() + QStringLiteral("/odd%1.xlsx").arg(saved.size());
            const QString part = QString::fromLatin1(c.part);
            const QByteArray sst = "<sst " + kMainNs + " count=\"1\" uniqueCount=\"1\"><si><t>shared</t></si></sst>";
            bookWithPart(path, part, c.edit(part == QLatin1String("xl/sharedStrings.xml") ? sst : entryOf(book, part)));
            auto opened = Workbook::open(path);
            if (c.expect == OpenRefused) {
                ASSERT_FALSE(opened.ok());
                EXPECT_TRUE(opened.error().detail.contains(part)) << opened.error().detail.toStdString();
                EXPECT_FALSE(Workbook::check(path).ok());
                continue;
            }
            ASSERT_TRUE(opened.ok()) << opened.error().detail.toStdString();
            Workbook &wb = *opened.value();
            if (c.expect == LoadRefused) {
                EXPECT_FALSE(wb.sheet(2)->load().ok());
                EXPECT_FALSE(wb.save().ok());
                continue;
            }
            wb.sheet(1)->setInput(40, 1, QStringLiteral("x"));
            ASSERT_TRUE(wb.save().ok());
            EXPECT_TRUE(Workbook::check(path).ok());
            saved << path;
        }
        QString err;
        const QJsonObject read = dumpWithOpenpyxl(saved, false, &err);
        EXPECT_EQ(read.size(), saved.size()) << err.toStdString();
    }
    // A copy of the book at `path` with `part` (the shared strings added when named) as `bytes`.
    void bookWithPart(const QString &path, const QString &part, const QByteArray &bytes)
    {
        QFile::remove(path);
        const bool withSst = part == QLatin1String("xl/sharedStrings.xml");
        copyWithParts(book, path, [&](const QString &name, QByteArray data) {
            if (withSst && name == QLatin1String("[Content_Types].xml"))
                data.replace("</Types>", "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                                         "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/></Types>");
            if (withSst && name == QLatin1String("xl/_rels/workbook.xml.rels"))
                data.replace("</Relationships>", "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                                 "2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
            return name == part ? bytes : data;
        });
        if (withSst) {
            QuaZip z(path);
            ASSERT_TRUE(z.open(QuaZip::mdAdd));
            QuaZipFile f(&z);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(part)));
            f.write(bytes);
        }
    }
    QJsonObject sheetDump(const QString &path, int index)
    {
        QString err;
        const QJsonObject all = dumpWithOpenpyxl({path}, true, &err);
        EXPECT_FALSE(all.isEmpty()) << err.toStdString();
        return all.value(path).toObject().value(QStringLiteral("sheets")).toArray().at(index).toObject();
    }
};

// ---------------------------------------------------------------- addresses and typed input

TEST(CellRangeTest, ParsesTheFormsTheWritersUse)
{
    struct Case {
        const char *text;
        CellRange expected;
    } cases[] = {
        {"A1", {1, 1, 1, 1}},
        {"$A7:$DN8", {7, 1, 8, 118}},
        {"DH:DN", {1, 112, platform::kMaxSheetRows, 118}},
        {"6:29", {6, 1, 29, platform::kMaxSheetColumns}},
        {"AA5:CD5", {5, 27, 5, 82}},
        {"XFD1048576", {1048576, 16384, 1048576, 16384}},
    };
    for (const auto &c : cases) {
        const auto r = CellRange::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(r.has_value()) << c.text;
        EXPECT_EQ(*r, c.expected) << c.text;
    }
    for (const char *bad : {"", "A0", "XFE1", "A1:", "1A", "A1048577", "計"})
        EXPECT_FALSE(CellRange::parse(QString::fromUtf8(bad)).has_value()) << bad;
    EXPECT_EQ(platform::columnLetters(118), QStringLiteral("DN"));
    EXPECT_EQ(platform::columnLetters(52), QStringLiteral("AZ"));
    EXPECT_EQ(platform::columnNumber(u"DA"), 105);
}

TEST_F(WorkbookTest, TypedInputBecomesNumberFormulaOrText)
{
    struct Case {
        QString input;
        Kind kind;
        double number;
        QString text;     // text, or formula without "="
        QString asInput;  // the typed input that gives the cell again
    } cases[] = {
        {QStringLiteral("12"), Kind::Number, 12, {}, QStringLiteral("12")},
        {QStringLiteral("-3.5"), Kind::Number, -3.5, {}, QStringLiteral("-3.5")},
        {QStringLiteral("1e3"), Kind::Number, 1000, {}, QStringLiteral("1000")},
        {QStringLiteral("=SUM(A1)"), Kind::Formula, 0, QStringLiteral("SUM(A1)"), QStringLiteral("=SUM(A1)")},
        {QStringLiteral("'----"), Kind::Text, 0, QStringLiteral("----"), QStringLiteral("----")},
        {QStringLiteral("'--.-%"), Kind::Text, 0, QStringLiteral("--.-%"), QStringLiteral("--.-%")},
        {QStringLiteral("'2026年"), Kind::Text, 0, QStringLiteral("2026年"), QStringLiteral("2026年")},
        {QStringLiteral("'0012"), Kind::Text, 0, QStringLiteral("0012"), QStringLiteral("'0012")},
        {QStringLiteral("'=A1"), Kind::Text, 0, QStringLiteral("=A1"), QStringLiteral("'=A1")},
        {QStringLiteral("12a"), Kind::Text, 0, QStringLiteral("12a"), QStringLiteral("12a")},
        {QStringLiteral("1時間02分05秒"), Kind::Text, 0, QStringLiteral("1時間02分05秒"), QStringLiteral("1時間02分05秒")},
        {QStringLiteral("="), Kind::Text, 0, QStringLiteral("="), QStringLiteral("=")},
        {QString(), Kind::Empty, 0, {}, {}},
    };
    auto wb = openBook();
    auto *ws = wb->sheet(1);
    int row = 10;
    for (const auto &c : cases) {
        const CellValue v = CellValue::fromInput(c.input);
        EXPECT_EQ(v.kind, c.kind) << c.input.toStdString();
        EXPECT_EQ(v.number, c.number) << c.input.toStdString();
        EXPECT_EQ(v.text, c.text) << c.input.toStdString();
        ws->setInput(row++, 3, c.input);
    }
    // A device's name is written as plain text, never as a formula.
    const QString deviceName = QStringLiteral("=HYPERLINK(\"http://x\",\"a\")");
    ws->setText(row, 3, deviceName);
    ASSERT_TRUE(wb->save().ok());
    wb.reset();

    auto again = openBook();
    row = 10;
    for (const auto &c : cases) {
        const CellValue v = again->sheet(1)->cell(row++, 3);
        EXPECT_EQ(v.kind, c.kind) << c.input.toStdString();
        EXPECT_EQ(v.text, c.text) << c.input.toStdString();
        EXPECT_EQ(v.toInput(), c.asInput) << c.input.toStdString();
    }
    EXPECT_EQ(again->sheet(1)->cell(row, 3), CellValue::plainText(deviceName));

    // openpyxl reads the same values: numbers as numbers, formulas as formulas, text as text.
    const QJsonObject cells = sheetDump(book, 0).value(QStringLiteral("cells")).toObject();
    EXPECT_EQ(cells.value(QStringLiteral("C10")).toArray().at(1).toDouble(), 12);
    EXPECT_EQ(cells.value(QStringLiteral("C10")).toArray().at(0).toString(), QStringLiteral("n"));
    EXPECT_EQ(cells.value(QStringLiteral("C13")).toArray().at(0).toString(), QStringLiteral("f"));
    EXPECT_EQ(cells.value(QStringLiteral("C13")).toArray().at(1).toString(), QStringLiteral("=SUM(A1)"));
    EXPECT_EQ(cells.value(QStringLiteral("C14")).toArray().at(1).toString(), QStringLiteral("----"));
    EXPECT_EQ(cells.value(QStringLiteral("C17")).toArray().at(1).toString(), QStringLiteral("0012"));
    EXPECT_EQ(cells.value(QStringLiteral("C18")).toArray().at(1).toString(), QStringLiteral("=A1"));
    EXPECT_EQ(cells.value(QStringLiteral("C18")).toArray().at(0).toString(), QStringLiteral("s"));
    EXPECT_FALSE(cells.contains(QStringLiteral("C22")));
    const QJsonArray name = cells.value(QStringLiteral("C%1").arg(row)).toArray();
    EXPECT_EQ(name.at(0).toString(), QStringLiteral("s"));
    EXPECT_EQ(name.at(1).toString(), deviceName);
}

// A grid moved from is an empty grid, size and all: a size kept without its cells would let
// at() write past the end.
TEST(GridTest, MovedFromIsEmpty)
{
    CellGrid a(3, 4);
    a.at(3, 4) = CellValue::number_(7);
    CellGrid b(std::move(a));
    CellGrid c(2, 2);
    c = std::move(b);
    for (const CellGrid *moved : {&a, &b}) {  // NOLINT(bugprone-use-after-move)
        EXPECT_EQ(moved->rows, 0);
        EXPECT_EQ(moved->cols, 0);
        EXPECT_TRUE(moved->cells.empty());
    }
    ASSERT_EQ(c.rows, 3);
    ASSERT_EQ(c.cols, 4);
    EXPECT_EQ(c.at(3, 4), CellValue::number_(7));
}

// A grid handed over whole (its texts taken, not shared) lands as a copied one would: on rows
// with none, some or all of its cells already there, and text of every kind escaped as another
// reader reads it back.
TEST_F(WorkbookTest, AGridHandedOverLandsAsACopiedOne)
{
    const QString texts[] = {
        QStringLiteral("a&b<c>\"d\""), QStringLiteral("2021年01月01日(金)"), QStringLiteral("\U00020BB7野家"),
        QStringLiteral("tab\tnew\nline"), QStringLiteral("ctl\u0001x"), QStringLiteral(" lead"), QStringLiteral("----"), QString(),
    };
    platform::CellGrid grid(3, 8);
    int k = 0;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 8; ++c, ++k)
            grid.at(r, c) = k % 3 == 0   ? CellValue::plainText(texts[k / 3])
                            : k % 3 == 1 ? CellValue::number_(k + 0.5)
                                         : CellValue::formula(QStringLiteral("SUM($C%1:$D%1)").arg(40 + r));
    const platform::CellGrid expected = grid;
    auto wb = openBook();
    auto *ws = wb->sheet(1);
    ws->setInput(40, 1, QStringLiteral("'old"));  // row 40: some cells there
    ws->setInput(40, 3, QStringLiteral("7"));
    for (int c = 1; c <= 8; ++c)                   // row 41: all there; row 42: none
        ws->setInput(41, c, QStringLiteral("'old"));
    ws->setValues(R("A40:H42"), std::move(grid));
    // Left empty, to be filled again.
    EXPECT_TRUE(std::all_of(grid.cells.begin(), grid.cells.end(), [](const CellValue &v) { return v == CellValue(); }));  // NOLINT(bugprone-use-after-move)
    ASSERT_TRUE(wb->save().ok());
    wb.reset();

    auto again = openBook();
    const QJsonObject cells = sheetDump(book, 0).value(QStringLiteral("cells")).toObject();
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 8; ++c) {
            const CellValue &want = expected.at(r, c);
            const QString at = platform::columnLetters(c) + QString::number(39 + r);
            SCOPED_TRACE(at.toStdString());
            const CellValue got = again->sheet(1)->cell(39 + r, c);
            if (want.kind == Kind::Text && want.text.isEmpty()) {
                EXPECT_TRUE(got.isEmpty() || got == want);
                continue;
            }
            EXPECT_EQ(got, want);
            if (want.text.contains(u'\u0001'))
                continue;  // written as the spreadsheet's own escape, which openpyxl leaves as it is
            const QJsonArray read = cells.value(at).toArray();
            if (want.kind == Kind::Number)
                EXPECT_EQ(read.at(1).toDouble(), want.number);
            else
                EXPECT_EQ(read.at(1).toString(), want.kind == Kind::Formula ? u'=' + want.text : want.text);
        }
}

TEST_F(WorkbookTest, FormulasGoOutWithoutResultsAndTheBookAsksForRecalculation)
{
    auto wb = openBook();
    wb->sheet(2)->setInput(7, 3, QStringLiteral("=SUM($C6:$L6)"));
    ASSERT_TRUE(wb->save().ok());
    const QByteArray sheetXml = entryOf(book, QStringLiteral("xl/worksheets/sheet2.xml"));
    EXPECT_TRUE(sheetXml.contains("<c r=\"C7\" s=\"1\"><f>SUM($C6:$L6)</f></c>") || sheetXml.contains("<f>SUM($C6:$L6)</f></c>"));
    EXPECT_FALSE(sheetXml.contains("<f>SUM($C6:$L6)</f><v>"));
    EXPECT_TRUE(entryOf(book, QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
}

// ---------------------------------------------------------------- sheets

TEST_F(WorkbookTest, SheetsByIndexNameAndVisibility)
{
    auto wb = openBook();
    ASSERT_EQ(wb->sheetCount(), 20);
    EXPECT_EQ(wb->sheet(3)->name(), QStringLiteral("選択転送3"));
    EXPECT_EQ(wb->sheet(QStringLiteral("選択転送3")), wb->sheet(3));
    EXPECT_EQ(wb->sheet(0), nullptr);
    EXPECT_EQ(wb->sheet(21), nullptr);
    EXPECT_EQ(wb->sheet(1)->lastUsedRow(), 6);

    EXPECT_TRUE(wb->sheet(3)->setName(QStringLiteral("選択転送3　受付")).ok());
    for (const QString &bad : {QString(), QStringLiteral("a/b"), QStringLiteral("x[1]"), QStringLiteral("選択転送4"),
                               QString(32, u'あ')})
        EXPECT_FALSE(wb->sheet(3)->setName(bad).ok()) << bad.toStdString();
    EXPECT_TRUE(wb->sheet(5)->setVisible(false).ok());
    for (int i = 1; i <= 20; ++i)
        if (i != 20)
            wb->sheet(i)->setVisible(false);
    EXPECT_FALSE(wb->sheet(20)->setVisible(false).ok()) << "the last visible sheet stays";
    for (int i = 1; i <= 19; ++i)
        if (i != 5)
            wb->sheet(i)->setVisible(true);
    ASSERT_TRUE(wb->save().ok());
    wb.reset();

    const QJsonArray sheets = dumpWithOpenpyxl({book}, false).value(book).toObject().value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 20);
    EXPECT_EQ(sheets.at(2).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("選択転送3　受付"));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sheets.at(i).toObject().value(QStringLiteral("state")).toString(),
                  i == 4 ? QStringLiteral("hidden") : QStringLiteral("visible")) << i;
}

TEST_F(WorkbookTest, OnlyWrittenSheetsAreParsedAndRewritten)
{
    auto wb = openBook();
    wb->sheet(4)->setInput(6, 3, QStringLiteral("5"));
    (void)wb->sheet(7)->cell(1, 1);  // read only
    ASSERT_TRUE(wb->save().ok());
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(wb->sheet(i)->isLoaded(), i == 4 || i == 7) << i;
    const QString original = templatePath(QStringLiteral("DaySentakuTrans.xlsx"));
    for (int i = 1; i <= 20; ++i) {
        const QString part = QStringLiteral("xl/worksheets/sheet%1.xml").arg(i);
        EXPECT_EQ(entryOf(book, part) == entryOf(original, part), i != 4) << i;
    }
}

// A finished sheet is compressed away and its cells dropped; reading it again, changing it
// after that and saving give the same book as if it had never been finished.
TEST_F(WorkbookTest, FinishedSheetsReadBackAndSave)
{
    auto wb = openBook();
    wb->sheet(2)->setInput(6, 3, QStringLiteral("7"));
    wb->sheet(2)->setInput(6, 4, QStringLiteral("'----"));
    wb->sheet(3)->setInput(6, 3, QStringLiteral("=C7*2"));
    (void)wb->sheet(5)->cell(1, 1);  // read only: finishing drops it unchanged
    for (int i : {2, 3, 5}) {
        wb->sheet(i)->finish();
        EXPECT_FALSE(wb->sheet(i)->isLoaded()) << i;
    }
    EXPECT_TRUE(wb->sheet(2)->isModified());
    EXPECT_TRUE(wb->sheet(3)->isModified());
    EXPECT_FALSE(wb->sheet(5)->isModified());
    // Sheet 3 is read back from its compressed part and changed again.
    EXPECT_EQ(wb->sheet(3)->cell(6, 3), CellValue::formula(QStringLiteral("C7*2")));
    EXPECT_TRUE(wb->sheet(3)->isModified());
    wb->sheet(3)->setInput(7, 3, QStringLiteral("4"));
    wb->sheet(3)->finish();
    ASSERT_TRUE(wb->save().ok());
    EXPECT_FALSE(wb->sheet(2)->isModified());
    wb.reset();

    auto again = openBook();
    EXPECT_EQ(again->sheet(2)->cell(6, 3), CellValue::number_(7));
    EXPECT_EQ(again->sheet(2)->cell(6, 4), CellValue::plainText(QStringLiteral("----")));
    EXPECT_EQ(again->sheet(3)->cell(6, 3), CellValue::formula(QStringLiteral("C7*2")));
    EXPECT_EQ(again->sheet(3)->cell(7, 3), CellValue::number_(4));
    const QString original = templatePath(QStringLiteral("DaySentakuTrans.xlsx"));
    const QString part = QStringLiteral("xl/worksheets/sheet5.xml");
    EXPECT_EQ(entryOf(book, part), entryOf(original, part));
    again.reset();

    QString err;
    const QJsonObject dump = dumpWithOpenpyxl({book}, false, &err);
    ASSERT_FALSE(dump.isEmpty()) << err.toStdString();
}

// A sheet read ahead on a worker is the sheet read when used; one never used costs nothing.
TEST_F(WorkbookTest, PrefetchedSheetsAreTheSheetsRead)
{
    auto wb = openBook();
    wb->sheet(2)->setInput(6, 3, QStringLiteral("9"));
    ASSERT_TRUE(wb->save().ok());
    wb.reset();

    auto ahead = openBook();
    ahead->sheet(2)->prefetch();
    ahead->sheet(4)->prefetch();  // never used: closed with the book
    EXPECT_FALSE(ahead->sheet(2)->isLoaded());
    auto plain = openBook();
    EXPECT_EQ(ahead->sheet(2)->values(R("A1:L8")).cells, plain->sheet(2)->values(R("A1:L8")).cells);
    EXPECT_EQ(ahead->sheet(2)->cell(6, 3), CellValue::number_(9));
    EXPECT_FALSE(ahead->sheet(2)->isModified());
    ahead->close();
}

// ---------------------------------------------------------------- formats

// Large sheets (parts of over 8 MB, as a year of rows is) read ahead while the sheet before is
// written on a worker wait for that sheet to let go of its buffers: they are still the sheets
// read, in the order asked, and the book saves whole.
TEST_F(WorkbookTest, LargeSheetsReadAheadWhileOthersAreWritten)
{
    CellGrid rows(3000, 100);
    for (int r = 1; r <= rows.rows; ++r)
        for (int c = 1; c <= rows.cols; ++c)
            rows.at(r, c) = CellValue::number_(r * 100 + c);
    {
        auto wb = openBook();
        for (int i : {2, 3, 4})
            wb->sheet(i)->setValues(CellRange{10, 1, 3009, 100}, rows);
        ASSERT_TRUE(wb->save().ok());
    }
    ASSERT_GT(entryOf(book, QStringLiteral("xl/worksheets/sheet3.xml")).size(), 8 << 20);
    auto wb = openBook();
    for (int i : {2, 3, 4}) {
        SCOPED_TRACE(i);
        if (i < 4)
            wb->sheet(i + 1)->prefetch();  // while this one is written
        EXPECT_EQ(wb->sheet(i)->cell(3009, 100), CellValue::number_(300100));
        wb->sheet(i)->setCell(3010, 1, CellValue::number_(i));
        wb->sheet(i)->finish();
    }
    ASSERT_TRUE(wb->save().ok());
    wb.reset();
    auto again = openBook();
    for (int i : {2, 3, 4}) {
        EXPECT_EQ(again->sheet(i)->cell(10, 1), CellValue::number_(101)) << i;
        EXPECT_EQ(again->sheet(i)->cell(3010, 1), CellValue::number_(i)) << i;
    }
    EXPECT_TRUE(Workbook::check(book).ok());
    again.reset();

    // One asked for while another is still being read, then used first; one waiting for an
    // unchanged sheet to be finished; one still waiting when the book is closed.
    auto other = openBook();
    other->sheet(2)->prefetch();
    other->sheet(3)->prefetch();
    EXPECT_EQ(other->sheet(3)->cell(3010, 1), CellValue::number_(3));
    EXPECT_EQ(other->sheet(2)->cell(3010, 1), CellValue::number_(2));
    other->sheet(4)->prefetch();
    other->sheet(2)->finish();
    other->sheet(3)->finish();
    EXPECT_EQ(other->sheet(4)->cell(3010, 1), CellValue::number_(4));
    other->sheet(2)->prefetch();
    other->close();
}

// Finished sheets whose parts are large wait in the save's own file beside the book. However
// the book is then saved, saved elsewhere, left unsaved or saved after a refused save, the book
// holds each part once with its last contents, and no file is left behind in either folder.
TEST_F(WorkbookTest, LargeFinishedSheetsAreSavedOnceWhereverTheBookGoes)
{
    // Numbers that hardly compress: a part of megabytes.
    CellGrid rows(1500, 100);
    QRandomGenerator random(7);
    for (auto &c : rows.cells)
        c = CellValue::number_(double(random.bounded(1000000000)) / 1000.0);
    const QString elsewhere = dir.path() + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const auto files = [](const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); };
    enum How { SaveHere, FinishTwiceThenSave, SaveElsewhere, CloseUnsaved, RefusedThenSaved };
    const struct {
        const char *what;
        How how;
    } cases[] = {{"saved where it is", SaveHere},
                 {"a finished sheet changed and finished again", FinishTwiceThenSave},
                 {"saved into another folder", SaveElsewhere},
                 {"closed without saving", CloseUnsaved},
                 {"a save refused before the rename, then saved", RefusedThenSaved}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freshBook();
        QFile::remove(elsewhere + QStringLiteral("/book.xlsx"));
        const QByteArray before = entryOf(book, QStringLiteral("xl/worksheets/sheet2.xml"));
        QString savedAs = book;
        {
            auto wb = openBook();
            for (int i : {2, 3}) {
                wb->sheet(i)->setValues(CellRange{10, 1, 1509, 100}, rows);
                wb->sheet(i)->setCell(9, 1, CellValue::number_(i));
                wb->sheet(i)->finish();
            }
            if (c.how == FinishTwiceThenSave) {
                EXPECT_EQ(wb->sheet(2)->cell(9, 1), CellValue::number_(2));
                wb->sheet(2)->setCell(9, 1, CellValue::number_(22));
                wb->sheet(2)->finish();
            }
            if (c.how == RefusedThenSaved) {
                Workbook::setBeforeRenameHook([](const QString &) { return false; });
                EXPECT_FALSE(wb->save().ok());
                Workbook::setBeforeRenameHook({});
                EXPECT_EQ(entryOf(book, QStringLiteral("xl/worksheets/sheet2.xml")), before) << "the book is as it was";
            }
            if (c.how == SaveElsewhere)
                savedAs = elsewhere + QStringLiteral("/book.xlsx");
            if (c.how != CloseUnsaved) {
                ASSERT_TRUE(wb->save(savedAs).ok());
            }
        }
        EXPECT_EQ(files(dir.path()), QStringList{QStringLiteral("book.xlsx")});
        EXPECT_EQ(files(elsewhere), c.how == SaveElsewhere ? QStringList{QStringLiteral("book.xlsx")} : QStringList());
        if (c.how == CloseUnsaved || c.how == SaveElsewhere) {
            EXPECT_EQ(entryOf(book, QStringLiteral("xl/worksheets/sheet2.xml")), before);
        }
        if (c.how == CloseUnsaved)
            continue;
        ASSERT_GT(QFileInfo(savedAs).size(), 2 << 20) << "parts of more than a megabyte each";
        ASSERT_TRUE(Workbook::check(savedAs).ok());
        QuaZip zip(savedAs);
        ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
        const QStringList names = zip.getFileNameList();
        EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << "each part once";
        zip.close();
        auto again = openBook(savedAs);
        EXPECT_EQ(again->sheet(2)->cell(9, 1), CellValue::number_(c.how == FinishTwiceThenSave ? 22 : 2));
        EXPECT_EQ(again->sheet(3)->cell(9, 1), CellValue::number_(3));
        for (int i : {2, 3})
            EXPECT_EQ(again->sheet(i)->values(CellRange{10, 1, 1509, 100}).cells, rows.cells) << i;
    }
}

namespace {

// The extra fields of an entry's directory record.
QByteArray entryExtra(const QString &book, const QString &entry)
{
    QuaZip zip(book);
    QuaZipFileInfo64 info;
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry) || !zip.getCurrentFileInfo(&info))
        return {};
    return info.extra;
}

// True when zlib inflates the entry to the size and checksum its record gives.
bool inflatesWithZlib(const QString &book, const QString &entry)
{
    QuaZip zip(book);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
        return false;
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.readAll().size();
    f.close();
    return f.getZipError() == UNZ_OK && size == f.usize();
}

} // namespace

// A sheet extended at its end is saved with its earlier rows as they were compressed (the
// benchmark shows the gain); whatever changed, and however often, every reader gets exactly the
// new rows, and a record that does not belong to its part is not believed.
TEST_F(WorkbookTest, RowsBeforeAChangeKeepTheirCompressedBytes)
{
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet2.xml");
    constexpr int kRows = 4000, kCols = 60;  // megabytes of rows, as a year-long sheet
    const auto value = [](int r, int c, int generation) { return CellValue::number_(double((r * 31 + c * 7 + generation) % 1000)); };
    enum Change { DayAdded, DayAddedAndColumnsHidden, FirstRowChanged, RowDeletedNearTheTop, OtherPartsRestarts };
    const struct {
        const char *what;
        Change change;
        bool finish;  // finished before the save, as the tally does, or only saved
    } cases[] = {{"a day added, the day before changed", DayAdded, true},
                 {"a day added, saved without finishing", DayAdded, false},
                 {"a day added and columns hidden (before the rows)", DayAddedAndColumnsHidden, true},
                 {"the first row changed", FirstRowChanged, true},
                 {"a row deleted near the top", RowDeletedNearTheTop, false},
                 {"restarts of another part in its record", OtherPartsRestarts, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freshBook();
        // The model: what the sheet holds, row by row from row 10.
        std::vector<std::vector<CellValue>> model;
        for (int r = 0; r < kRows; ++r) {
            model.emplace_back();
            for (int col = 1; col <= kCols; ++col)
                model.back().push_back(value(r, col, 0));
        }
        const auto grid = [&](size_t from, size_t to) {
            CellGrid g(int(to - from), kCols);
            for (size_t r = from; r < to; ++r)
                for (int col = 0; col < kCols; ++col)
                    g.at(int(r - from) + 1, col + 1) = model[r][size_t(col)];
            return g;
        };
        {
            auto wb = openBook();
            wb->sheet(2)->setValues(CellRange{10, 1, 9 + kRows, kCols}, grid(0, model.size()));
            CellGrid other(kRows / 2, kCols);
            for (int r = 1; r <= other.rows; ++r)
                for (int col = 1; col <= kCols; ++col)
                    other.at(r, col) = value(r, col, 700);
            wb->sheet(3)->setValues(CellRange{10, 1, 9 + kRows / 2, kCols}, other);
            ASSERT_TRUE(wb->save().ok());
        }
        if (c.change == OtherPartsRestarts) {
            // The second sheet's part carries the third's record: it must not be believed.
            const QByteArray foreign = entryExtra(book, QStringLiteral("xl/worksheets/sheet3.xml"));
            ASSERT_FALSE(foreign.isEmpty()) << "a part of megabytes has restarts to give";
            const QString forged = dir.path() + QStringLiteral("/forged.xlsx");
            QuaZip in(book), out(forged);
            ASSERT_TRUE(in.open(QuaZip::mdUnzip) && out.open(QuaZip::mdCreate));
            for (bool more = in.goToFirstFile(); more; more = in.goToNextFile()) {
                QuaZipFileInfo64 info;
                in.getCurrentFileInfo(&info);
                QuaZipFile src(&in);
                int method = 0, level = 0;
                ASSERT_TRUE(src.open(QIODevice::ReadOnly, &method, &level, true));
                QuaZipNewInfo ni(info.name);
                ni.uncompressedSize = ulong(info.uncompressedSize);
                ni.extraGlobal = info.name == sheetPart ? foreign : info.extra;
                QuaZipFile dst(&out);
                ASSERT_TRUE(dst.open(QIODevice::WriteOnly, ni, nullptr, info.crc, method, level, true));
                dst.write(src.readAll());
            }
            in.close();
            out.close();
            ASSERT_TRUE(QFile::remove(book) && QFile::rename(forged, book));
        }
        // Two runs, each making its change and saving.
        for (int generation = 1; generation <= 2; ++generation) {
            SCOPED_TRACE(generation);
            auto wb = openBook();
            auto *s = wb->sheet(2);
            const size_t old = model.size();
            switch (c.change) {
            case DayAdded:
            case DayAddedAndColumnsHidden:
            case OtherPartsRestarts:
                for (size_t r = old - 24; r < old; ++r)
                    model[r][4] = value(int(r), 5, generation);
                for (int r = 0; r < 24; ++r) {
                    model.emplace_back();
                    for (int col = 1; col <= kCols; ++col)
                        model.back().push_back(value(int(old) + r, col, generation));
                }
                s->setValues(CellRange{10 + int(old) - 24, 5, 9 + int(old), 5}, [&] {
                    CellGrid g(24, 1);
                    for (int r = 0; r < 24; ++r)
                        g.at(r + 1, 1) = model[old - 24 + size_t(r)][4];
                    return g;
                }());
                s->setValues(CellRange{10 + int(old), 1, 9 + int(old) + 24, kCols}, grid(old, model.size()));
                if (c.change == DayAddedAndColumnsHidden) {
                    ASSERT_TRUE(s->setColumnsHidden(generation == 1 ? QStringLiteral("C:D") : QStringLiteral("F:F"), true).ok());
                }
                break;
            case FirstRowChanged:
                model[0][0] = value(0, 1, generation + 500);
                s->setCell(10, 1, model[0][0]);
                break;
            case RowDeletedNearTheTop:
                model.erase(model.begin() + 2);
                s->deleteRows({12});
                break;
            }
            if (c.finish)
                s->finish();
            ASSERT_TRUE(wb->save().ok());
            wb.reset();
            ASSERT_TRUE(Workbook::check(book).ok());
            EXPECT_TRUE(inflatesWithZlib(book, sheetPart));
            auto again = openBook();
            const CellGrid read = again->sheet(2)->values(CellRange{10, 1, 9 + int(model.size()), kCols});
            ASSERT_EQ(read.cells, grid(0, model.size()).cells);
            EXPECT_EQ(again->sheet(2)->lastUsedRow(), 9 + int(model.size()));
        }
    }
}

// Rows a caller does not need stay compressed and go back as they were: whatever is done to the
// sheet, the saved part is the one reading every row gives, a use of one of them reads them
// first, the writer's note comes back with the part, and damage among them is found at reading.
TEST_F(WorkbookTest, RowsLeftCompressedGoBackAsTheyWere)
{
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet2.xml");
    constexpr int kRows = 3000, kCols = 60, kFirst = 10, kLast = kFirst + kRows - 1;
    const auto value = [](int r, int c, int generation) { return CellValue::number_(double((r * 31 + c * 7 + generation) % 1000)); };
    const auto rows = [&](int from, int count, int generation) {
        CellGrid g(count, kCols);
        for (int r = 1; r <= count; ++r)
            for (int c = 1; c <= kCols; ++c)
                g.at(r, c) = value(from + r - 1, c, generation);
        return g;
    };
    {
        auto wb = openBook();
        wb->sheet(2)->setValues(CellRange{kFirst, 1, kLast, kCols}, rows(kFirst, kRows, 0));
        wb->sheet(2)->setNote("noted");
        ASSERT_TRUE(wb->save().ok());
    }
    const QString base = dir.path() + QStringLiteral("/base.xlsx");
    ASSERT_TRUE(QFile::copy(book, base));
    enum Use { Append, AppendReadAhead, ReadOneOfThem, SortAll, DeleteNearTheEnd, ClearFillAfterThem, NothingChanged };
    const struct {
        const char *what;
        Use use;
        bool staysPacked;
        bool finish;
    } cases[] = {{"rows added after them, the last ones changed", Append, true, true},
                 {"the same, read ahead and only saved", AppendReadAhead, true, false},
                 {"one of them read", ReadOneOfThem, false, true},
                 {"all rows sorted", SortAll, false, true},
                 {"a row deleted after them (formulas of every row follow)", DeleteNearTheEnd, false, false},
                 {"fill cleared after them", ClearFillAfterThem, true, true},
                 {"nothing changed", NothingChanged, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray parts[2];
        for (const bool pack : {false, true}) {
            SCOPED_TRACE(pack);
            const QString path = dir.path() + (pack ? QStringLiteral("/packed.xlsx") : QStringLiteral("/whole.xlsx"));
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(base, path));
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            auto wb = openBook(path);
            auto *s = wb->sheet(2);
            EXPECT_EQ(s->note(), QByteArray("noted"));
            EXPECT_FALSE(s->isLoaded()) << "the note is read without the sheet";
            if (pack)
                s->leaveRowsPacked(kFirst, kLast - 200);
            if (c.use == AppendReadAhead)
                s->prefetch();
            ASSERT_TRUE(s->load().ok());
            const auto [from, to] = s->packedRows();
            if (pack) {
                EXPECT_GE(from, kFirst);
                EXPECT_LE(to, kLast - 200);
                EXPECT_GT(to - from, kRows / 2) << "most of the rows lie between restarts";
            } else {
                EXPECT_EQ(from, 0);
            }
            switch (c.use) {
            case Append:
            case AppendReadAhead:
                s->setValues(CellRange{kLast - 23, 5, kLast, 5}, rows(kLast - 23, 24, 1));
                s->setValues(CellRange{kLast + 1, 1, kLast + 24, kCols}, rows(kLast + 1, 24, 1));
                EXPECT_EQ(s->lastUsedRow(), kLast + 24);
                break;
            case ReadOneOfThem:
                EXPECT_EQ(s->cell(kFirst + kRows / 2, 3), value(kFirst + kRows / 2, 3, 0));
                s->setCell(kLast + 1, 1, CellValue::number_(1));
                break;
            case SortAll:
                s->sortRows(CellRange{kFirst, 1, kLast, kCols}, 2, 1);
                break;
            case DeleteNearTheEnd:
                s->setCell(kLast + 1, 1, CellValue::formula(QStringLiteral("SUM(A%1:A%2)").arg(kFirst).arg(kLast)));
                s->deleteRows({kLast - 5});
                break;
            case ClearFillAfterThem:
                s->setFillColorIndex(CellRange{kLast - 10, 1, kLast, kCols}, 34);
                s->clearRowFill(kLast - 150, kLast - 5);
                break;
            case NothingChanged: break;
            }
            EXPECT_EQ(s->packedRows().first != 0, pack && c.staysPacked);
            if (c.finish)
                s->finish();
            ASSERT_TRUE(wb->save().ok());
            wb.reset();
            ASSERT_TRUE(Workbook::check(path).ok());
            EXPECT_TRUE(inflatesWithZlib(path, sheetPart));
            parts[pack ? 1 : 0] = entryOf(path, sheetPart);
            EXPECT_EQ(openBook(path)->sheet(2)->note(), c.use == NothingChanged ? QByteArray("noted") : QByteArray())
                << "a note goes only with the sheet it was given for";
        }
        ASSERT_FALSE(parts[0].isEmpty());
        EXPECT_TRUE(parts[0] == parts[1]) << "the same XML as reading every row gives";
    }

    // Damage among the rows left compressed is met while the sheet is worked on, not carried
    // along: the book is broken and refuses to be saved.
    ASSERT_TRUE(testsupport::damageZipEntry(base, sheetPart));
    const auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray damaged = bytesOf(base);
    auto wb = openBook(base);
    wb->sheet(2)->leaveRowsPacked(kFirst, kLast);
    (void)wb->sheet(2)->load();
    wb->sheet(2)->setCell(kLast + 1, 1, CellValue::number_(1));
    EXPECT_FALSE(wb->save().ok());
    EXPECT_TRUE(wb->isBroken());
    wb.reset();
    EXPECT_EQ(bytesOf(base), damaged);
}

namespace {


// CRC-32 as zip has it, bit by bit.
quint32 zipCrc(const char *p, qsizetype n)
{
    quint32 crc = 0xFFFFFFFF;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= quint8(p[i]);
        for (int b = 0; b < 8; ++b)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

} // namespace

// Every field of a sheet part's record steers what a later save keeps as it was compressed,
// which rows are left unread and what its writer noted. A bit changed anywhere in it (on the
// disk, by another program) makes the record not believed: the sheet is read whole and the run
// gives the book the undamaged record gives. A record whose rows at the edges of a stretch left
// compressed are not those around it is not believed either, its checksum right or not.
TEST_F(WorkbookTest, ARecordWithABitChangedIsNotBelieved)
{
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet2.xml");
    constexpr int kRows = 1000, kCols = 40, kFirst = 10, kLast = kFirst + kRows - 1;
    const auto rows = [&](int from, int count, int generation) {
        CellGrid g(count, kCols);
        for (int r = 1; r <= count; ++r)
            for (int c = 1; c <= kCols; ++c)
                g.at(r, c) = CellValue::number_(double(((from + r - 1) * 31 + c * 7 + generation) % 1000));
        return g;
    };
    const QByteArray noted = "\"settled\":941";
    {
        auto wb = openBook();
        wb->sheet(2)->setValues(CellRange{kFirst, 1, kLast, kCols}, rows(kFirst, kRows, 0));
        wb->sheet(2)->setNote(noted);
        ASSERT_TRUE(wb->save().ok());
    }
    const auto bytesOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray base = bytesOf(book);
    const auto [at, length] = testsupport::bookRecordIn(base, sheetPart);
    ASSERT_GT(at, 0);
    const int count = int(quint8(base[at + 13])) | int(quint8(base[at + 14])) << 8;
    ASSERT_GE(count, 3) << "restarts to leave rows between";

    // A day's run: the rows before the last 200 may stay compressed, the last day changes, a day is added.
    const QString path = dir.path() + QStringLiteral("/run.xlsx");
    struct Run {
        QByteArray noteRead;
        int packedFrom = 0;
        QByteArray xml;
        QByteArray noteAfter;
    };
    const auto run = [&](const QByteArray &package) {
        Run out;
        QFile::remove(path);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(package) == package.size());
        f.close();
        auto wb = openBook(path);
        if (!wb)
            return out;
        auto *s = wb->sheet(2);
        out.noteRead = s->note();
        s->leaveRowsPacked(kFirst, kLast - 200);
        EXPECT_TRUE(s->load().ok());
        out.packedFrom = s->packedRows().first;
        s->setValues(CellRange{kLast - 23, 5, kLast, 5}, rows(kLast - 23, 24, 1));
        s->setValues(CellRange{kLast + 1, 1, kLast + 24, kCols}, rows(kLast + 1, 24, 1));
        s->setNote("next");
        EXPECT_TRUE(wb->save().ok());
        wb.reset();
        out.xml = entryOf(path, sheetPart);
        out.noteAfter = openBook(path)->sheet(2)->note();
        return out;
    };
    const Run undamaged = run(base);
    EXPECT_TRUE(Workbook::check(path).ok());
    EXPECT_TRUE(inflatesWithZlib(path, sheetPart));
    ASSERT_EQ(undamaged.noteRead, noted);
    ASSERT_GE(undamaged.packedFrom, kFirst) << "rows left compressed";
    ASSERT_FALSE(undamaged.xml.isEmpty());
    EXPECT_EQ(undamaged.noteAfter, QByteArray("next"));

    struct Field {
        std::string what;
        qsizetype offset;  // in the record
    };
    std::vector<Field> fields = {{"version", 0}, {"part checksum", 1}, {"size", 5}, {"compressed size", 9}, {"restart count", 13}};
    const char *perRestart[] = {"where", "where compressed", "row", "checksum", "compressed checksum"};
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 5; ++i)
            fields.push_back({"restart " + std::to_string(k) + " " + perRestart[i], 17 + 20 * k + 4 * i});
    const qsizetype tail = 17 + 20 * count;
    fields.push_back({"checksum after the last restart", tail});
    fields.push_back({"note length", tail + 4});
    fields.push_back({"note (941 read as 961)", tail + 6 + noted.indexOf("941")});
    fields.push_back({"last byte", length - 1});
    for (const Field &f : fields) {
        // A row one more and one less than it was, as bits 0 and 1 change an even one.
        const bool row = f.what.find(" row") != std::string::npos;
        for (const int bit : {0, 1}) {
            if (bit && !row)
                continue;
            SCOPED_TRACE(f.what + " bit " + std::to_string(bit));
            QByteArray damaged = base;
            damaged[at + f.offset] = char(damaged[at + f.offset] ^ (1 << bit));
            const Run r = run(damaged);
            EXPECT_TRUE(r.noteRead.isEmpty()) << "the note is part of the record";
            EXPECT_EQ(r.packedFrom, 0) << "read whole";
            EXPECT_TRUE(r.xml == undamaged.xml);
            EXPECT_EQ(r.noteAfter, undamaged.noteAfter);
        }
    }
    // Each restart's row one off, the record's checksum made right again.
    for (int k = 0; k < count; ++k) {
        for (const int delta : {1, -1}) {
            SCOPED_TRACE("restart " + std::to_string(k) + " row " + std::to_string(delta) + ", checksum redone");
            QByteArray forged = base;
            const qsizetype row = at + 17 + 20 * k + 8;
            const quint32 was = quint32(quint8(forged[row])) | quint32(quint8(forged[row + 1])) << 8;
            if (was <= 1)
                continue;  // the sheet's first row
            forged[row] = char((was + quint32(delta)) & 0xFF);
            forged[row + 1] = char(((was + quint32(delta)) >> 8) & 0xFF);
            const quint32 crc = zipCrc(forged.constData() + at, length - 4);
            for (int b = 0; b < 4; ++b)
                forged[at + length - 4 + b] = char((crc >> (8 * b)) & 0xFF);
            const Run r = run(forged);
            EXPECT_TRUE(r.xml == undamaged.xml);
            EXPECT_EQ(r.noteAfter, undamaged.noteAfter);
        }
    }
}

TEST_F(WorkbookTest, TemplateFormatsSurviveASave)
{
    const QString original = templatePath(QStringLiteral("HourLine.xlsx"));
    const QString copy = dir.path() + QStringLiteral("/line.xlsx");
    ASSERT_TRUE(QFile::copy(original, copy));
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto wb = openBook(copy);
    // Every sheet rewritten: a value written and the same value written back.
    for (int i = 1; i <= wb->sheetCount(); ++i) {
        const CellValue title = wb->sheet(i)->cell(1, 1);
        wb->sheet(i)->setCell(1, 1, title);
        ASSERT_TRUE(wb->sheet(i)->isModified());
    }
    wb->sheet(3)->setVisible(false);
    ASSERT_TRUE(wb->save().ok());
    wb.reset();

    QString err;
    const QJsonObject dump = dumpWithOpenpyxl({original, copy}, true, &err);
    ASSERT_FALSE(dump.isEmpty()) << err.toStdString();
    const QJsonArray before = dump.value(original).toObject().value(QStringLiteral("sheets")).toArray();
    const QJsonArray after = dump.value(copy).toObject().value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(before.size(), after.size());
    for (int i = 0; i < before.size(); ++i) {
        QJsonObject a = before.at(i).toObject(), b = after.at(i).toObject();
        EXPECT_EQ(b.take(QStringLiteral("state")).toString(), i == 2 ? QStringLiteral("hidden") : QStringLiteral("visible"));
        a.remove(QStringLiteral("state"));
        EXPECT_EQ(a, b) << "sheet " << i + 1;
    }
    // Style records of the template are kept as they were.
    auto reopened = openBook(copy);
    const QByteArray stylesBefore = entryOf(original, QStringLiteral("xl/styles.xml"));
    EXPECT_EQ(entryOf(copy, QStringLiteral("xl/styles.xml")), stylesBefore);
}

TEST_F(WorkbookTest, NewCellsTakeTheirColumnsStyle)
{
    const QString copy = dir.path() + QStringLiteral("/line.xlsx");
    ASSERT_TRUE(QFile::copy(templatePath(QStringLiteral("HourLine.xlsx")), copy));
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto wb = openBook(copy);
    auto *ws = wb->sheet(1);
    platform::ValueGrid g(1, 3);
    g.at(1, 1) = QStringLiteral("5");
    g.at(1, 2) = QStringLiteral("=$O7/$N7");
    g.at(1, 3) = QStringLiteral("'--.-%");
    ws->setValues(R("O7:Q7"), g);
    EXPECT_TRUE(ws->numberFormat(7, 16).contains(u'%'));   // P: a ratio column
    EXPECT_FALSE(ws->numberFormat(7, 15).contains(u'%'));  // O: a count
    ASSERT_TRUE(wb->save().ok());
    const QJsonObject s = sheetDump(copy, 0);
    EXPECT_EQ(s.value(QStringLiteral("colfmt")).toObject().value(QStringLiteral("P")).toString(), QStringLiteral("0.0%"));
    EXPECT_EQ(s.value(QStringLiteral("cells")).toObject().value(QStringLiteral("P7")).toArray().at(1).toString(), QStringLiteral("=$O7/$N7"));
}

TEST_F(WorkbookTest, AlignmentMergesFillsAndBorders)
{
    auto wb = openBook();
    auto *ws = wb->sheet(1);
    // The template's total row: "計" merged over A:B.
    ASSERT_TRUE(ws->merges().contains(R("A6:B6")));
    ws->setHorizontalAlignment(R("A6"), HorizontalAlignment::General);
    ws->unmerge(R("A6"));
    EXPECT_FALSE(ws->merges().contains(R("A6:B6")));
    ws->setInput(8, 1, QStringLiteral("計"));
    ws->setHorizontalAlignment(R("A8:B8"), HorizontalAlignment::Center);
    ws->merge(R("A8:B8"));
    const struct {
        BorderEdge edge;
        BorderLine line;
    } edges[] = {{BorderEdge::Left, BorderLine::Thin}, {BorderEdge::Top, BorderLine::Thin}, {BorderEdge::Bottom, BorderLine::Thin},
                 {BorderEdge::Right, BorderLine::Thin}, {BorderEdge::InsideVertical, BorderLine::Thin},
                 {BorderEdge::InsideHorizontal, BorderLine::Thin}};
    for (const auto &e : edges)
        ws->setBorder(R("A6:E8"), e.edge, BorderLine::None);
    for (const auto &e : edges)
        ws->setBorder(R("A6:E8"), e.edge, e.line);
    ws->setBorder(R("A8:E8"), BorderEdge::Top, BorderLine::Double);
    ws->clearRowFill(6, 8);
    ws->setFillColorIndex(R("A6:E7"), 34);
    EXPECT_EQ(ws->fillColorIndex(7, 5), 34);
    EXPECT_EQ(ws->fillColorIndex(8, 5), -1);
    EXPECT_EQ(ws->horizontalAlignment(8, 1), HorizontalAlignment::Center);
    EXPECT_EQ(ws->border(8, 3, QStringLiteral("top")), BorderLine::Double);
    EXPECT_EQ(ws->border(7, 3, QStringLiteral("left")), BorderLine::Thin);
    ASSERT_TRUE(wb->save().ok());

    const QJsonObject s = sheetDump(book, 0);
    const QJsonArray merges = s.value(QStringLiteral("merges")).toArray();
    EXPECT_TRUE(merges.contains(QStringLiteral("A8:B8")));
    EXPECT_FALSE(merges.contains(QStringLiteral("A6:B6")));
    const QJsonObject fills = s.value(QStringLiteral("fills")).toObject();
    // Colour index 34 as a reader shows it: light turquoise.
    for (const char *cell : {"A6", "E6", "A7", "E7"})
        EXPECT_EQ(fills.value(QLatin1String(cell)).toString(), QStringLiteral("CCFFFF")) << cell;
    EXPECT_FALSE(fills.contains(QStringLiteral("A8")));
    const QJsonObject borders = s.value(QStringLiteral("borders")).toObject();
    auto sides = [&](const char *cell) {
        QStringList out;
        for (const auto v : borders.value(QLatin1String(cell)).toArray())
            out << v.toString();
        return out.join(u',');
    };
    EXPECT_EQ(sides("A6"), QStringLiteral("thin,thin,thin,thin"));
    EXPECT_EQ(sides("C8"), QStringLiteral("thin,thin,double,thin"));
    EXPECT_EQ(sides("E7"), QStringLiteral("thin,thin,thin,thin"));
}

// A font taken from a cell of one book and given to cells of another: a reader shows them in it,
// with their borders and fills; cells outside the range, and a record that is no font, keep theirs.
TEST_F(WorkbookTest, AFontFromAnotherBookReachesTheCellsItIsGiven)
{
    const QString other = dir.path() + QStringLiteral("/line.xlsx");
    ASSERT_TRUE(QFile::copy(templatePath(QStringLiteral("HourLine.xlsx")), other));
    const platform::CellFont titleFont = openBook(other)->sheet(1)->font(1, 1);
    ASSERT_FALSE(titleFont.isNull());
    auto wb = openBook();
    auto *ws = wb->sheet(1);
    for (int r = 20; r <= 21; ++r)
        for (int c = 1; c <= 3; ++c)
            ws->setInput(r, c, QStringLiteral("x"));
    ws->setBorder(R("A20:C21"), {BorderEdge::Left, BorderEdge::Top, BorderEdge::Bottom, BorderEdge::Right}, BorderLine::Thin);
    ws->setFillColorIndex(R("A20:C20"), 34);
    ws->setFont(R("A20:B21"), titleFont);
    ws->setFont(R("C20:C21"), platform::CellFont{"<fill/>"});
    ASSERT_TRUE(wb->save().ok());

    const QString title = sheetDump(other, 0)[QStringLiteral("fonts")].toObject()[QStringLiteral("A1")].toString();
    const QJsonObject s = sheetDump(book, 0);
    const QJsonObject fonts = s[QStringLiteral("fonts")].toObject();
    ASSERT_FALSE(title.isEmpty());
    for (const char *cell : {"A20", "B20", "A21", "B21"})
        EXPECT_EQ(fonts[QLatin1String(cell)].toString(), title) << cell;
    EXPECT_NE(fonts[QStringLiteral("C20")].toString(), title);
    EXPECT_EQ(fonts[QStringLiteral("C20")].toString(), fonts[QStringLiteral("C21")].toString());
    EXPECT_EQ(s[QStringLiteral("fills")].toObject()[QStringLiteral("A20")].toString(), QStringLiteral("CCFFFF"));
    // left, right, top, bottom: B21 stands on the block's bottom edge.
    EXPECT_EQ(s[QStringLiteral("borders")].toObject()[QStringLiteral("B21")].toArray().at(3).toString(), QStringLiteral("thin"));
}

// A spreadsheet program's save can give the book a palette of its own, in which the indexes stand
// for other colours: a fill given then shows the colour it shows in a book without one, and reads
// back as its colour index.
TEST_F(WorkbookTest, AFillShowsItsColourInABookWithAPaletteOfItsOwn)
{
    const QString plain = dir.path() + QStringLiteral("/plain.xlsx");
    const QString own = dir.path() + QStringLiteral("/own.xlsx");
    ASSERT_TRUE(QFile::copy(templatePath(QStringLiteral("HourLine.xlsx")), plain));
    QFile(plain).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The palette a spreadsheet program wrote on its save: entry 41 is no longer light turquoise.
    static const char *const kOwn[] = {
        "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF", "800000", "008000", "000080", "808000",
        "800080", "008080", "C0C0C0", "808080", "9999FF", "993366", "FFFFCC", "CCFFFF", "660066", "FF8080", "0066CC", "CCCCFF",
        "000080", "FF00FF", "FFFF00", "00FFFF", "800080", "800000", "008080", "0000FF", "00CCFF", "DDEBF7", "CCFFCC", "FFFF99",
        "99CCFF", "FF99CC", "CC99FF", "FFCC99", "3366FF", "33CCCC", "99CC00", "FFCC00", "FF9900", "FF6600", "666699", "969696",
        "003366", "339966", "003300", "333300", "993300", "993366", "333399", "333333"};
    copyWithParts(plain, own, [](const QString &name, QByteArray data) {
        if (name != QLatin1String("xl/styles.xml"))
            return data;
        QByteArray colors = "<colors><indexedColors>";
        for (const char *c : kOwn)
            colors += QByteArray("<rgbColor rgb=\"FF") + c + "\"/>";
        colors += "</indexedColors></colors>";
        const qsizetype at = data.indexOf("<extLst") >= 0 ? data.indexOf("<extLst") : data.indexOf("</styleSheet>");
        EXPECT_GE(at, 0);
        return data.insert(at, colors);
    });
    for (const QString &path : {plain, own}) {
        SCOPED_TRACE(path.toStdString());
        auto wb = openBook(path);
        auto *ws = wb->sheet(1);
        ws->setFillColorIndex(R("A6:Q7"), 34);
        EXPECT_EQ(ws->fillColorIndex(7, 17), 34);
        ASSERT_TRUE(wb->save().ok());
        auto again = openBook(path);
        EXPECT_EQ(again->sheet(1)->fillColorIndex(6, 1), 34);
    }

    QString err;
    const QJsonObject read = dumpWithOpenpyxl({plain, own}, true, &err);
    ASSERT_EQ(read.size(), 2) << err.toStdString();
    for (const QString &path : {plain, own}) {
        const QJsonObject looks = read[path].toObject()[QStringLiteral("sheets")].toArray().at(0).toObject()[QStringLiteral("looks")].toObject();
        for (const char *cell : {"A6", "Q7"})
            EXPECT_EQ(looks[QString::fromLatin1(cell)].toString().section(u'|', 2, 2), QStringLiteral("CCFFFF")) << path.toStdString() << " " << cell;
    }
}

// A spreadsheet program's save can leave equal style records twice (one kept two fonts and a
// cell format, another formats and a fill). A book with every font, fill, border and cell format
// twice, given the same formats as a book without the doubles: every cell looks the same in both
// to another reader (number format, font, fill, alignment, borders), and every section of the
// style part counts the records it holds.
TEST_F(WorkbookTest, StyleRecordsStandingTwiceChangeNoCellsLooks)
{
    const QString plain = dir.path() + QStringLiteral("/plain.xlsx");
    const QString doubled = dir.path() + QStringLiteral("/doubled.xlsx");
    ASSERT_TRUE(QFile::copy(templatePath(QStringLiteral("HourLine.xlsx")), plain));
    QFile(plain).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    copyWithParts(plain, doubled, [](const QString &name, QByteArray data) {
        if (name != QLatin1String("xl/styles.xml"))
            return data;
        for (const QByteArray section : {"fonts", "fills", "borders", "cellXfs"}) {
            const QRegularExpression re(QStringLiteral("<%1 count=\"(\\d+)\">(.*)</%1>").arg(QString::fromLatin1(section)),
                                        QRegularExpression::DotMatchesEverythingOption | QRegularExpression::InvertedGreedinessOption);
            const QString text = QString::fromUtf8(data);
            const auto m = re.match(text);
            EXPECT_TRUE(m.hasMatch()) << section.constData();
            const QString twice = QStringLiteral("<%1 count=\"%2\">%3%3</%1>")
                                      .arg(QString::fromLatin1(section), QString::number(m.captured(1).toInt() * 2), m.captured(2));
            data = (text.left(m.capturedStart()) + twice + text.mid(m.capturedEnd())).toUtf8();
        }
        return data;
    });
    const platform::CellFont arial{"<font><name val=\"Arial\"/><b val=\"1\"/><sz val=\"10\"/></font>"};
    for (const QString &path : {plain, doubled}) {
        SCOPED_TRACE(path.toStdString());
        auto wb = openBook(path);
        auto *ws = wb->sheet(1);
        const platform::CellFont body = ws->font(6, 1);
        platform::ValueGrid g(3, 17);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 17; ++c)
                g.at(r, c) = c <= 2 ? QStringLiteral("'x") : QString::number(r * 100 + c);
        ws->unmerge(R("A6"));
        ws->setHorizontalAlignment(R("A6"), HorizontalAlignment::General);
        ws->setValues(R("A6:Q8"), g);
        ws->setInput(9, 1, QStringLiteral("計"));
        ws->setFont(R("A6:B9"), body);
        ws->setFont(R("C6:C9"), arial);
        ws->setHorizontalAlignment(R("A9:B9"), HorizontalAlignment::Center);
        ws->merge(R("A9:B9"));
        ws->setBorder(R("A6:Q9"), {BorderEdge::Left, BorderEdge::Top, BorderEdge::Bottom, BorderEdge::Right, BorderEdge::InsideVertical,
                                    BorderEdge::InsideHorizontal},
                      BorderLine::Thin);
        ws->setBorder(R("A9:Q9"), BorderEdge::Top, BorderLine::Double);
        ws->setFillColorIndex(R("A6:Q8"), 34);
        ws->clearRowFill(6, 6);
        ASSERT_TRUE(wb->save().ok());
    }

    QString err;
    const QJsonObject read = dumpWithOpenpyxl({plain, doubled}, true, &err);
    ASSERT_EQ(read.size(), 2) << err.toStdString();
    const auto looks = [&](const QString &path) {
        return read[path].toObject()[QStringLiteral("sheets")].toArray().at(0).toObject()[QStringLiteral("looks")].toObject();
    };
    const QJsonObject want = looks(plain), got = looks(doubled);
    // The formats given, as the book without doubles shows them.
    EXPECT_EQ(want[QStringLiteral("P7")].toString(), QStringLiteral("0.0%|ＭＳ Ｐゴシック 9|CCFFFF||thin,thin,thin,thin"));
    EXPECT_EQ(want[QStringLiteral("C8")].toString(), QStringLiteral("General|Arial 10 bold|CCFFFF||thin,thin,thin,thin"));
    EXPECT_EQ(want[QStringLiteral("D6")].toString(), QStringLiteral("General|ＭＳ Ｐゴシック 9|||thin,thin,thin,thin"));
    EXPECT_EQ(want[QStringLiteral("A9")].toString(), QStringLiteral("General|ＭＳ Ｐゴシック 9||center|thin,thin,double,thin"));
    int compared = 0;
    for (auto it = want.begin(); it != want.end(); ++it, ++compared)
        EXPECT_EQ(got[it.key()].toString().toStdString(), it.value().toString().toStdString()) << it.key().toStdString();
    EXPECT_EQ(got.size(), want.size());
    EXPECT_GT(compared, 4 * 17);

    // Every section counts what it holds.
    QXmlStreamReader styles(entryOf(doubled, QStringLiteral("xl/styles.xml")));
    struct Section {
        QString name;
        int count = -1, records = 0;
    };
    std::vector<Section> sections;
    int depth = 0;
    bool counted = false;  // inside a section that gives its count
    while (!styles.atEnd()) {
        styles.readNext();
        if (styles.isStartElement()) {
            ++depth;
            if (depth == 2) {
                counted = styles.attributes().hasAttribute(QStringLiteral("count"));
                if (counted)
                    sections.push_back({styles.name().toString(), styles.attributes().value(QStringLiteral("count")).toInt()});
            } else if (depth == 3 && counted) {
                ++sections.back().records;
            }
        } else if (styles.isEndElement()) {
            --depth;
        }
    }
    ASSERT_FALSE(styles.hasError());
    QStringList names;
    for (const Section &sec : sections) {
        names << sec.name;
        EXPECT_EQ(sec.count, sec.records) << sec.name.toStdString();
    }
    for (const char *name : {"fonts", "fills", "borders", "cellXfs"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
}

// Each edge draws its sides on the cells it names, alone or given together with others: Left
// the left side of the first column, Inside vertical the sides between columns, and so on. Cells
// outside the range and sides no edge names keep what they had.
TEST_F(WorkbookTest, BorderEdgesAloneAndTogether)
{
    using E = BorderEdge;
    const std::vector<std::vector<E>> sets = {
        {E::Left}, {E::Top}, {E::Bottom}, {E::Right}, {E::InsideVertical}, {E::InsideHorizontal},
        {E::Left, E::Right},
        {E::Top, E::InsideVertical},
        {E::InsideVertical, E::InsideHorizontal},
        {E::Left, E::Top, E::Bottom, E::Right, E::InsideVertical, E::InsideHorizontal},
    };
    const int r1 = 6, r2 = 9, c1 = 2, c2 = 4;  // B6:D9
    const auto has = [](const std::vector<E> &set, E e) { return std::find(set.begin(), set.end(), e) != set.end(); };
    for (const auto &set : sets) {
        SCOPED_TRACE(set.size() == 1 ? int(set[0]) : 10 * int(set.size()));
        freshBook();
        auto wb = openBook();
        ASSERT_TRUE(wb);
        auto *ws = wb->sheet(1);
        const QStringList sides = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("top"), QStringLiteral("bottom")};
        std::map<std::tuple<int, int, int>, BorderLine> before;
        for (int r = 5; r <= 10; ++r)
            for (int c = 1; c <= 5; ++c)
                for (int k = 0; k < 4; ++k)
                    before[{r, c, k}] = ws->border(r, c, sides[k]);
        if (set.size() == 1)
            ws->setBorder(R("B6:D9"), set[0], BorderLine::Thin);
        else if (set.size() == 2)
            ws->setBorder(R("B6:D9"), {set[0], set[1]}, BorderLine::Thin);
        else
            ws->setBorder(R("B6:D9"), {E::Left, E::Top, E::Bottom, E::Right, E::InsideVertical, E::InsideHorizontal}, BorderLine::Thin);
        for (int r = 5; r <= 10; ++r)
            for (int c = 1; c <= 5; ++c) {
                const bool in = r >= r1 && r <= r2 && c >= c1 && c <= c2;
                const bool drawn[4] = {
                    in && ((c == c1 && has(set, E::Left)) || (c > c1 && has(set, E::InsideVertical))),
                    in && ((c == c2 && has(set, E::Right)) || (c < c2 && has(set, E::InsideVertical))),
                    in && ((r == r1 && has(set, E::Top)) || (r > r1 && has(set, E::InsideHorizontal))),
                    in && ((r == r2 && has(set, E::Bottom)) || (r < r2 && has(set, E::InsideHorizontal))),
                };
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(ws->border(r, c, sides[k]), drawn[k] ? BorderLine::Thin : before.at(std::make_tuple(r, c, k)))
                        << r << "," << c << " " << sides[k].toStdString();
            }
    }
}

TEST_F(WorkbookTest, ColumnsHiddenAndShownFromLists)
{
    auto wb = openBook();
    auto *ws = wb->sheet(1);
    EXPECT_TRUE(ws->columnHidden(112));
    ASSERT_TRUE(ws->setColumnsHidden(QStringLiteral("C:E,L:L"), true).ok());
    ASSERT_TRUE(ws->setColumnsHidden(QStringLiteral("DJ:DJ,D:D"), false).ok());
    EXPECT_FALSE(ws->setColumnsHidden(QStringLiteral("C:E,,Q"), true).ok());
    EXPECT_FALSE(ws->setColumnsHidden(QStringLiteral("C:E;Q:Q"), true).ok());
    EXPECT_FALSE(ws->setColumnsHidden(QStringLiteral("6:29"), true).ok()) << "rows are not columns";
    EXPECT_FALSE(ws->setColumnsHidden(QStringLiteral("C1:C5"), true).ok());
    ASSERT_TRUE(wb->save().ok());
    QStringList hidden;
    for (const auto v : sheetDump(book, 0).value(QStringLiteral("hidden")).toArray())
        hidden << v.toString();
    EXPECT_EQ(hidden.join(u','), QStringLiteral("C,E,L,DH,DI,DK,DL,DM,DN"));
}

// ---------------------------------------------------------------- sort and row deletion

// A sheet of rows with two text keys and formulas on their own row.
void fillRows(platform::Worksheet *ws, const QList<QPair<QString, QString>> &keys, int first)
{
    int r = first;
    for (const auto &k : keys) {
        ws->setInput(r, 1, k.first);
        ws->setInput(r, 2, k.second);
        ws->setInput(r, 3, QString::number(r));
        ws->setInput(r, 4, QStringLiteral("=$C%1*2").arg(r));
        ws->setInput(r, 5, QStringLiteral("=SUM($C%1:$D%1)+$C$6").arg(r));
        ++r;
    }
}

TEST_F(WorkbookTest, SortIsStableByTwoKeysAndRebasesOwnRowFormulas)
{
    auto wb = openBook();
    auto *ws = wb->sheet(1);
    fillRows(ws, {{"'2026年", "'03月"}, {"'2025年", "'12月"}, {"'2026年", "'01月"}, {"", "'01月"}, {"'2025年", "'12月"}, {"5", "'a"}}, 6);
    ws->setInput(12, 1, QStringLiteral("計"));
    ws->sortRows(R("A6:DN11"), 1, 2);
    // Expected order: number first, then text by key 1 then key 2 (stable), blanks last.
    const int expectedFrom[] = {11, 7, 10, 8, 6, 9};
    for (int i = 0; i < 6; ++i) {
        const int row = 6 + i, from = expectedFrom[i];
        EXPECT_EQ(ws->cell(row, 3).number, from) << row;
        EXPECT_EQ(ws->cell(row, 4).text, QStringLiteral("$C%1*2").arg(row)) << row;
        EXPECT_EQ(ws->cell(row, 5).text, QStringLiteral("SUM($C%1:$D%1)+$C$6").arg(row)) << row;
    }
    EXPECT_EQ(ws->cell(12, 1).text, QStringLiteral("計")) << "rows outside the block stay";
}

TEST_F(WorkbookTest, RowDeletionShiftsCellsFormulasMergesAndFormats)
{
    struct Case {
        const char *what;
        QList<int> deleted;     // numbers before the deletion
        QString expectedSum;    // formula of the total row after the deletion
        int totalRow;
        QList<int> survivors;   // original row numbers left in rows 6..
    } cases[] = {
        {"one row in the middle", {8}, QStringLiteral("SUM($C6:$C28)"), 29, {6, 7, 9, 10}},
        {"two apart, numbered before deleting", {7, 9}, QStringLiteral("SUM($C6:$C27)"), 28, {6, 8, 10, 11}},
        {"a run", {7, 8, 9}, QStringLiteral("SUM($C6:$C26)"), 27, {6, 10, 11}},
        {"the first data row", {6}, QStringLiteral("SUM($C6:$C28)"), 29, {7, 8, 9}},
    };
    for (const auto &c : cases) {
        freshBook();
        auto wb = openBook();
        auto *ws = wb->sheet(2);
        for (int r = 6; r <= 29; ++r) {
            ws->setInput(r, 3, QString::number(r));
            ws->setInput(r, 4, QStringLiteral("=$C%1*2").arg(r));
        }
        ws->unmerge(R("A6"));
        ws->setInput(30, 1, QStringLiteral("計"));
        ws->setInput(30, 3, QStringLiteral("=SUM($C6:$C29)"));
        ws->setInput(30, 4, QStringLiteral("=$C8"));
        ws->merge(R("A30:B30"));
        ws->merge(R("F7:G9"));
        ws->setFillColorIndex(R("A10:E10"), 34);
        ws->deleteRows(c.deleted);

        const int g = c.totalRow;
        EXPECT_EQ(ws->cell(g, 1).text, QStringLiteral("計")) << c.what;
        EXPECT_EQ(ws->cell(g, 3).text, c.expectedSum) << c.what;
        EXPECT_EQ(ws->cell(g, 4).text, c.deleted.contains(8) ? QStringLiteral("#REF!") : QStringLiteral("$C%1").arg(8 - int(std::count_if(c.deleted.begin(), c.deleted.end(), [](int d) { return d < 8; })))) << c.what;
        for (int i = 0; i < c.survivors.size(); ++i) {
            EXPECT_EQ(ws->cell(6 + i, 3).number, c.survivors[i]) << c.what;
            EXPECT_EQ(ws->cell(6 + i, 4).text, QStringLiteral("$C%1*2").arg(6 + i)) << c.what;
            EXPECT_EQ(ws->fillColorIndex(6 + i, 1), c.survivors[i] == 10 ? 34 : -1) << c.what;
        }
        QList<CellRange> merges = ws->merges();
        EXPECT_TRUE(merges.contains((CellRange{g, 1, g, 2}))) << c.what;
        // F7:G9 loses the deleted rows it held and moves up with the rows above it.
        const int kept = int(std::count_if(c.deleted.begin(), c.deleted.end(), [](int d) { return d >= 7 && d <= 9; }));
        const int above = int(std::count_if(c.deleted.begin(), c.deleted.end(), [](int d) { return d < 7; }));
        if (kept == 3)
            EXPECT_FALSE(std::any_of(merges.begin(), merges.end(), [](const CellRange &m) { return m.col1 == 6; })) << c.what;
        else
            EXPECT_TRUE(merges.contains((CellRange{7 - above, 6, 9 - above - kept, 7}))) << c.what;

        // And the file says the same to another reader.
        ASSERT_TRUE(wb->save().ok()) << c.what;
        const QJsonObject s = sheetDump(book, 1);
        EXPECT_EQ(s.value(QStringLiteral("cells")).toObject().value(QStringLiteral("C%1").arg(g)).toArray().at(1).toString(),
                  QLatin1Char('=') + c.expectedSum) << c.what;
        EXPECT_TRUE(s.value(QStringLiteral("merges")).toArray().contains(QStringLiteral("A%1:B%1").arg(g))) << c.what;
    }
}

TEST(FormulaRefs, RewritingLeavesStringsNamesAndOtherSheetsAlone)
{
    const auto shift = [](const QString &f) {
        return platform::xlsx::rewriteFormulaRefs(f, [](platform::xlsx::RefEnd &a, platform::xlsx::RefEnd *b) {
            for (auto *e : {&a, b})
                if (e && !e->rowAbsolute)
                    e->row += 1;
            return true;
        });
    };
    EXPECT_EQ(shift(QStringLiteral("IF($DN30>=3600,INT($DN30/3600)&\"時間A1\",\"--秒\")")),
              QStringLiteral("IF($DN31>=3600,INT($DN31/3600)&\"時間A1\",\"--秒\")"));
    EXPECT_EQ(shift(QStringLiteral("SUM($C6:$C29)/LOG10(A1)")), QStringLiteral("SUM($C7:$C30)/LOG10(A2)"));
    EXPECT_EQ(shift(QStringLiteral("'他のシート'!A1+Sheet2!B2:B3+C$4+C4")), QStringLiteral("'他のシート'!A1+Sheet2!B2:B3+C$4+C5"));
    EXPECT_EQ(shift(QStringLiteral("TEXT(MOD($X30,60),\"00\")")), QStringLiteral("TEXT(MOD($X31,60),\"00\")"));
}

// ---------------------------------------------------------------- saving

// A save that does not end in its rename says so and leaves the book as it was, with no file of
// its own left in the folder: stopped before the rename, or a rename the system refuses (the name
// it goes to is a folder holding a file). The save can be done again afterwards.
TEST_F(WorkbookTest, ASaveThatDoesNotReplaceTheBookLeavesItAsItWas)
{
    const QString taken = dir.path() + QStringLiteral("/taken.xlsx");
    ASSERT_TRUE(QDir().mkpath(taken));
    {
        QFile inside(taken + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
    }
    const struct {
        const char *what;
        QString savedTo;
        bool stopBeforeRename;
    } cases[] = {{"stopped before the rename", book, true},
                 {"the rename refused: a folder with a file under the name saved to", taken, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        freshBook();
        const QByteArray before = [&] {
            QFile f(book);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        auto wb = openBook();
        wb->sheet(1)->setInput(6, 3, QStringLiteral("99"));
        QString temp;
        Workbook::setBeforeRenameHook([&](const QString &t) {
            temp = t;
            return !c.stopBeforeRename;
        });
        const platform::Status saved = wb->save(c.savedTo);
        Workbook::setBeforeRenameHook({});
        EXPECT_FALSE(saved.ok()) << "no save reported where the book was not replaced";
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        EXPECT_TRUE(QFileInfo(temp).dir() == QFileInfo(book).dir()) << "the temporary file lies beside the book";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), filesBefore)
            << "nothing of the save left behind";
        EXPECT_EQ(QDir(taken).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
        auto old = openBook();
        EXPECT_TRUE(old->sheet(1)->cell(6, 3).isEmpty());
        // The save can be done again afterwards.
        ASSERT_TRUE(wb->save().ok());
        EXPECT_EQ(openBook()->sheet(1)->cell(6, 3).number, 99);
    }
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// A new book takes what the umask leaves of rw for everyone; a replaced book keeps its own mode.
// Saved read-only, either loses its write permissions before it takes the book's name.
TEST_F(WorkbookTest, SavedBooksTakeTheUmaskOrTheModeOfTheBookTheyReplace)
{
    struct Case {
        mode_t umask;
        mode_t replaced;
    };
    const Case cases[] = {{022, 0644}, {077, 0604}, {002, 0640}, {027, 0444}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " replaced " << c.replaced);
        const mode_t old = ::umask(c.umask);
        freshBook();
        ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), c.replaced), 0);
        auto wb = openBook();
        wb->sheet(1)->setInput(6, 3, QStringLiteral("5"));
        ASSERT_TRUE(wb->save().ok());
        EXPECT_EQ(modeOf(book), c.replaced);
        const QString fresh = dir.path() + QStringLiteral("/new.xlsx");
        QFile::remove(fresh);
        ASSERT_TRUE(wb->save(fresh).ok());
        EXPECT_EQ(modeOf(fresh), 0666 & ~c.umask);

        std::vector<mode_t> atRename;
        Workbook::setBeforeRenameHook([&](const QString &temp) {
            atRename.push_back(modeOf(temp));
            return true;
        });
        ASSERT_TRUE(wb->saveReadOnly(book).ok());
        EXPECT_EQ(modeOf(book), c.replaced & ~0222);
        const QString freshReadOnly = dir.path() + QStringLiteral("/new-read-only.xlsx");
        QFile::remove(freshReadOnly);
        wb->sheet(1)->setInput(6, 3, QStringLiteral("6"));
        wb->sheet(1)->finish();  // also when the saved file is where the finished sheet waited
        ASSERT_TRUE(wb->saveReadOnly(freshReadOnly).ok());
        Workbook::setBeforeRenameHook({});
        EXPECT_EQ(modeOf(freshReadOnly), 0666 & ~c.umask & ~0222);
        EXPECT_EQ(atRename, (std::vector<mode_t>{mode_t(c.replaced & ~0222), mode_t(0666 & ~c.umask & ~0222)}));
        wb->close();
        ::umask(old);
    }
}

// A save killed on its way leaves its file beside the book: after a sheet was finished into it
// (still empty while its parts are small) or complete before its rename. The next save in that
// folder removes it, at once, and only what is this layer's own and abandoned: a file another
// process's save is writing stays, and that save goes through.
TEST_F(WorkbookTest, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const QDir folder(dir.path());
    const auto hidden = [&] { return folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); };
    const QStringList before = hidden();
    const auto newSince = [&] {
        QStringList now = hidden();
        for (const QString &n : before)
            now.removeOne(n);
        return now;
    };
    const QRegularExpression ownName(QStringLiteral("^\\.book\\.xlsx\\.[A-Za-z0-9]{6}$"));
    const std::vector<std::pair<const char *, std::function<void(Workbook &)>>> kills = {
        {"a sheet finished, the book not yet saved",
         [](Workbook &wb) {
             wb.sheet(1)->finish();
             ::raise(SIGKILL);
         }},
        {"the save complete, before its rename",
         [](Workbook &wb) {
             Workbook::setBeforeRenameHook([](const QString &) {
                 ::raise(SIGKILL);
                 return true;
             });
             (void)wb.save();
         }},
    };
    int value = 0;
    for (const auto &[what, kill] : kills) {
        SCOPED_TRACE(what);
        EXPECT_EXIT(
            {
                auto wb = Workbook::open(book);
                wb.value()->sheet(1)->setInput(6, 3, QStringLiteral("1"));
                kill(*wb.value());
                ::_exit(0);
            },
            testing::KilledBySignal(SIGKILL), "");
        const QStringList left = newSince();
        ASSERT_EQ(left.size(), 1);
        EXPECT_TRUE(ownName.match(left[0]).hasMatch()) << left[0].toStdString();
        auto wb = openBook();
        wb->sheet(1)->setInput(6, 3, QString::number(++value));
        ASSERT_TRUE(wb->save().ok());
        EXPECT_EQ(newSince(), QStringList()) << "removed by the next save, right after the kill";
    }

    // Others beside it: another book's leftover, old or new, empty or not, and names that are
    // not this layer's.
    const auto plant = [&](const char *name, const QByteArray &bytes) {
        QFile f(folder.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    plant(".日集計(転送先別).xlsx.Ab3xYz", "PK partial");
    plant(".old.xlsx.Em9ty0", "");
    plant(".notes.txt.Ab3xYz", "x");
    plant("book.xlsx.Ab3xYz", "x");
    plant(".book.xlsx.Ab3xY", "x");
    plant(".book.xlsx", "x");
    // Another process saving a book in this folder, held just before its rename.
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const QString other = dir.path() + QStringLiteral("/other.xlsx");
    ASSERT_TRUE(QFile::copy(book, other));
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(ready[0]);
        ::close(go[1]);
        auto wb = Workbook::open(other);
        if (!wb.ok())
            ::_exit(2);
        wb.value()->sheet(1)->setInput(6, 3, QStringLiteral("77"));
        Workbook::setBeforeRenameHook([&](const QString &) {
            char c = 0;
            return ::write(ready[1], "r", 1) == 1 && ::read(go[0], &c, 1) == 1;
        });
        ::_exit(wb.value()->save().ok() ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1) << "the other save before its rename";
    const QStringList othersFile = newSince().filter(QRegularExpression(QStringLiteral("^\\.other\\.xlsx\\.")));
    ASSERT_EQ(othersFile.size(), 1);

    // A book a caller is writing itself under a save's name (a new book from its template).
    const QString made = dir.path() + QStringLiteral("/made.xlsx");
    std::optional<platform::BookTempFile> making(std::in_place, made);
    ASSERT_TRUE(making->isOpen());
    const QString madeFile = QFileInfo(making->path()).fileName();

    auto wb = openBook();
    wb->sheet(1)->setInput(6, 3, QStringLiteral("2"));
    ASSERT_TRUE(wb->save().ok());
    QStringList now = newSince();
    now.sort();
    EXPECT_EQ(now, (QStringList{QStringLiteral(".book.xlsx"), QStringLiteral(".book.xlsx.Ab3xY"), madeFile,
                                QStringLiteral(".notes.txt.Ab3xYz"), othersFile[0], QStringLiteral("book.xlsx.Ab3xYz"),
                                QStringLiteral("other.xlsx")}));
    EXPECT_EQ(openBook()->sheet(1)->cell(6, 3).number, 2);
    // It takes the book's name, or goes when given up.
    ASSERT_TRUE(making->replace(made));
    making.reset();
    EXPECT_TRUE(QFileInfo::exists(made));
    making.emplace(made);
    const QString givenUp = making->path();
    making.reset();
    EXPECT_FALSE(QFileInfo::exists(givenUp));

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other save went through";
    ::close(ready[0]);
    ::close(go[1]);
    EXPECT_EQ(openBook(other)->sheet(1)->cell(6, 3).number, 77);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(othersFile[0])));
}

// A sweep takes a file only once its writer is gone, however a writer in another process and the
// sweep interleave: a file between its making and its lock is never met (the folder's lock, shared
// while a file is made, exclusive while a folder is swept). A second process sweeps the folder
// without pause while this one makes and drops files there; not one of them may lose its name.
TEST_F(WorkbookTest, ASweepNeverTakesAFileAnotherProcessIsMaking)
{
    const QString folder = dir.path() + QStringLiteral("/sweep");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString made = folder + QStringLiteral("/made.xlsx");
    struct Shared {
        std::atomic<quint64> sweeps{0};
        std::atomic<bool> stop{false};
    };
    void *mapped = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    Shared *shared = new (mapped) Shared;
    const pid_t sweeper = ::fork();
    ASSERT_GE(sweeper, 0);
    if (sweeper == 0) {
        while (!shared->stop) {
            Workbook::removeLeftovers(folder);
            ++shared->sweeps;
        }
        ::_exit(0);
    }
    struct Reap {
        pid_t pid;
        Shared *shared;
        int status = -1;
        void operator()()
        {
            if (status != -1)
                return;
            shared->stop = true;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        ~Reap()
        {
            (*this)();
            ::munmap(shared, sizeof(Shared));
        }
    } reap{sweeper, shared};

    // The sweep runs: a killed writer's leftover goes.
    const QString left = folder + QStringLiteral("/.made.xlsx.Kil1ed");
    {
        QFile f(left);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDeadlineTimer runs(30000);
    while (QFileInfo::exists(left) && !runs.hasExpired())
        QThread::yieldCurrentThread();
    ASSERT_FALSE(QFileInfo::exists(left)) << "the other process sweeps";

    // Files made and dropped while the other process sweeps, a number of them within a bounded
    // time. The writer shares its processor with a busy thread, so that it is stopped now and
    // then between two steps, as on a loaded machine: a folder lock left out then lost about one
    // file in a thousand.
    constexpr int kTries = 20000;
    int tries = 0, lost = 0, unmade = 0;
    const quint64 from = shared->sweeps;
    const int cpu = ::sched_getcpu();
    ASSERT_GE(cpu, 0);
    cpu_set_t before, one;
    ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> done{false};
    std::thread busy([&] {
        ::sched_setaffinity(0, sizeof one, &one);
        while (!done) {
        }
    });
    const QDeadlineTimer bound(15000);
    for (; tries < kTries && !bound.hasExpired(); ++tries) {
        const platform::BookTempFile file(made);
        struct stat st {};
        if (!file.isOpen() || ::fstat(file.handle(), &st) != 0)
            ++unmade;
        else
            lost += st.st_nlink == 0;
    }
    done = true;
    busy.join();
    ::sched_setaffinity(0, sizeof before, &before);
    const quint64 sweeps = shared->sweeps - from;
    reap();
    EXPECT_TRUE(WIFEXITED(reap.status) && WEXITSTATUS(reap.status) == 0);
    EXPECT_EQ(unmade, 0);
    EXPECT_EQ(lost, 0) << "of " << tries << " files made while the other process swept " << sweeps << " times";
    EXPECT_GE(tries, 2000) << "too few to say";
    EXPECT_GE(sweeps, 100u) << "too few to say";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(WorkbookTest, SaveUnderAnotherPathAndCloseWithoutSaving)
{
    auto wb = openBook();
    wb->sheet(1)->setInput(6, 3, QStringLiteral("7"));
    const QString other = dir.path() + QStringLiteral("/other.xlsx");
    ASSERT_TRUE(wb->save(other).ok());
    EXPECT_EQ(wb->path(), other);
    wb->sheet(1)->setInput(6, 4, QStringLiteral("8"));
    wb->close();
    auto a = openBook(other);
    EXPECT_EQ(a->sheet(1)->cell(6, 3).number, 7);
    EXPECT_TRUE(a->sheet(1)->cell(6, 4).isEmpty());
    auto b = openBook();
    EXPECT_TRUE(b->sheet(1)->cell(6, 3).isEmpty());
    EXPECT_FALSE(wb->save().ok()) << "a closed book is not saved";

    auto c = openBook(other);
    c->sheet(2)->setInput(6, 3, QStringLiteral("9"));
    ASSERT_TRUE(c->close(true).ok());
    EXPECT_EQ(openBook(other)->sheet(2)->cell(6, 3).number, 9);
}

TEST_F(WorkbookTest, BrokenInputIsReportedNotSaved)
{
    EXPECT_FALSE(Workbook::open(dir.path() + QStringLiteral("/missing.xlsx")).ok());
    const QString notZip = dir.path() + QStringLiteral("/text.xlsx");
    {
        QFile f(notZip);
        f.open(QIODevice::WriteOnly);
        f.write("not a workbook");
    }
    EXPECT_FALSE(Workbook::open(notZip).ok());

    // A book whose sheet part is not XML: the sheet reports it and the book refuses to save.
    const QString broken = dir.path() + QStringLiteral("/broken.xlsx");
    copyWithParts(book, broken, [](const QString &name, QByteArray data) {
        return name == QLatin1String("xl/worksheets/sheet2.xml") ? QByteArray("<worksheet><sheetData><row r=\"2\"><c r=\"A1\"") : data;
    });
    auto wb = openBook(broken);
    ASSERT_TRUE(wb);
    EXPECT_TRUE(wb->sheet(1)->load().ok());
    EXPECT_FALSE(wb->sheet(2)->load().ok());
    EXPECT_FALSE(wb->save().ok());
}

// The styles and shared strings go into a saved book as they came, and the names of the workbook
// and of a sheet's root as written: a part another reader would refuse (not whole, a DTD, an
// undeclared prefix, a root outside the spreadsheet's namespace) makes the book refused at open,
// or the sheet at its load, and nothing is saved. The strict namespace is a valid one.
TEST_F(WorkbookTest, PartsAnotherReaderWouldRefuseAreRefused)
{
    const QByteArray main = kMainNs;
    const std::vector<PartCase> cases = {
        {"styles followed by more", "xl/styles.xml", [](QByteArray d) { return d + "<fonts/>"; }, OpenRefused},
        {"styles in no namespace", "xl/styles.xml", [&](QByteArray d) { return d.replace(" " + main, ""); }, OpenRefused},
        {"styles with a DTD", "xl/styles.xml",
         [](QByteArray d) { return "<!DOCTYPE styleSheet [<!ENTITY e \"x\">]>" + d; }, OpenRefused},
        {"styles declaring a namespace that is not a URI", "xl/styles.xml",
         [](QByteArray d) { return d.replace("<styleSheet ", "<styleSheet xmlns:r=\"http://example.org/a|b\" "); }, OpenRefused},
        {"styles declaring a namespace whose scheme is not one", "xl/styles.xml",
         [](QByteArray d) { return d.replace("<styleSheet ", "<styleSheet xmlns:r=\"htt=p://example.org/a\" "); }, OpenRefused},
        {"styles declaring a namespace whose port is not a number", "xl/styles.xml",
         [](QByteArray d) { return d.replace("<styleSheet ", "<styleSheet xmlns:r=\"http://example.org:x8/a\" "); }, OpenRefused},
        {"styles declaring namespaces of other URI forms", "xl/styles.xml",
         [](QByteArray d) {
             return d.replace("<styleSheet ", "<styleSheet xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                                              "xmlns:v=\"http://u@example.org:8080/a%20b?c=d#e\" xmlns:w=\"http://[::1]/a\" ");
         },
         Opens},
        {"styles in the strict namespace", "xl/styles.xml",
         [&](QByteArray d) { return d.replace(main, "xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\""); }, Opens},
        {"shared strings with an undeclared prefix", "xl/sharedStrings.xml",
         [](QByteArray d) { return d.replace("<si>", "<x:si>").replace("</si>", "</x:si>"); }, OpenRefused},
        {"shared strings cut short", "xl/sharedStrings.xml", [](QByteArray d) { return d.left(d.size() - 6); }, OpenRefused},
        {"shared strings as written", "xl/sharedStrings.xml", [](QByteArray d) { return d; }, Opens},
        {"workbook with an undeclared prefix", "xl/workbook.xml",
         [](QByteArray d) { return d.replace("<workbook ", "<workbook z:odd=\"1\" "); }, OpenRefused},
        {"row attribute with an undeclared prefix", "xl/worksheets/sheet2.xml",
         [](QByteArray d) { return d.replace("<row r=\"1\"", "<row r=\"1\" zz:dyDescent=\"0.25\""); }, LoadRefused},
        {"row attribute name not a name", "xl/worksheets/sheet2.xml",
         [](QByteArray d) { return d.replace("<row r=\"1\"", "<row r=\"1\" s?x=\"1\""); }, LoadRefused},
        {"row attribute with a declared prefix", "xl/worksheets/sheet1.xml",
         [](QByteArray d) {
             return d.replace("<worksheet ", "<worksheet xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" ")
                 .replace("<row r=\"1\"", "<row r=\"1\" x14ac:dyDescent=\"0.25\"");
         },
         Opens},
        {"sheet root with an undeclared prefix", "xl/worksheets/sheet2.xml",
         [](QByteArray d) { return d.replace("<worksheet ", "<x:worksheet ").replace("</worksheet>", "</x:worksheet>"); }, LoadRefused},
    };
    expectEach(cases);
}

// A cell whose value is not what a reader of XML 1.0 gets, or not a shared string's index, makes
// its sheet refused at load, as the full reader would; nothing is saved. The same cells written
// as they should be read.
TEST_F(WorkbookTest, CellsAnotherReaderWouldRefuseAreRefused)
{
    const QString withStrings = dir.path() + QStringLiteral("/strings.xlsx");
    bookWithPart(withStrings, QStringLiteral("xl/sharedStrings.xml"),
                 "<sst " + kMainNs + " count=\"1\" uniqueCount=\"1\"><si><t>shared</t></si></sst>");
    const struct {
        const char *what;
        QByteArray cell;  // at A1 of a row 9 added to the second sheet
        std::optional<CellValue> reads;  // nullopt: refused
    } cases[] = {
        {"a shared string without its index", "<c r=\"A9\" t=\"s\"><v></v></c>", std::nullopt},
        {"an error holding a control character", "<c r=\"A9\" t=\"e\"><v>#REF!\x01</v></c>", std::nullopt},
        {"an error holding a control character by reference", "<c r=\"A9\" t=\"e\"><v>#REF!&#1;</v></c>", std::nullopt},
        {"a text holding a control character", "<c r=\"A9\" t=\"str\"><v>a\x02z</v></c>", std::nullopt},
        {"an inline text holding U+FFFE", "<c r=\"A9\" t=\"inlineStr\"><is><t>a\xEF\xBF\xBEz</t></is></c>", std::nullopt},
        {"a shared string", "<c r=\"A9\" t=\"s\"><v>0</v></c>", CellValue::plainText(QStringLiteral("shared"))},
        {"an error", "<c r=\"A9\" t=\"e\"><v>#REF!</v></c>", CellValue{Kind::Error, 0, QStringLiteral("#REF!")}},
        {"a control character written as the spreadsheet writes it", "<c r=\"A9\" t=\"str\"><v>a_x0002_z</v></c>",
         CellValue::plainText(QStringLiteral("a\x02z"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + QStringLiteral("/cell.xlsx");
        QFile::remove(path);
        copyWithParts(withStrings, path, [&](const QString &name, QByteArray data) {
            if (name == QLatin1String("xl/worksheets/sheet2.xml")) {
                EXPECT_TRUE(data.contains("</sheetData>"));
                data.replace("</sheetData>", "<row r=\"9\">" + c.cell + "</row></sheetData>");
            }
            return data;
        });
        for (const bool readAhead : {false, true}) {
            auto wb = openBook(path);
            ASSERT_TRUE(wb);
            if (readAhead)
                wb->sheet(2)->prefetch();
            const bool loaded = wb->sheet(2)->load().ok();
            EXPECT_EQ(loaded, c.reads.has_value());
            if (!loaded) {
                EXPECT_FALSE(wb->save().ok());
                continue;
            }
            EXPECT_EQ(wb->sheet(2)->cell(9, 1), *c.reads);
            wb->sheet(2)->setInput(9, 2, QStringLiteral("x"));
            ASSERT_TRUE(wb->save().ok());
            EXPECT_EQ(openBook(path)->sheet(2)->cell(9, 1), *c.reads) << "the same after a save";
        }
    }
}

// The styles and shared strings records, and a sheet's rows and columns, go back out with their
// attributes: one the schema does not give that element makes the book refused at open (the sheet
// at its load). Extensions in other declared namespaces, as spreadsheet programs write them, pass.
TEST_F(WorkbookTest, RecordsWithAttributesTheSchemaDoesNotHaveAreRefused)
{
    const auto edit = [](const char *from, const char *to) {
        return [from, to](QByteArray d) {
            EXPECT_TRUE(d.contains(from)) << from;
            return d.replace(from, to);
        };
    };
    const auto strings = [](const char *si) {
        return [si](QByteArray d) { return d.replace("<si><t>shared</t></si>", si); };
    };
    const char *x14ac = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                        "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" mc:Ignorable=\"x14ac\"";
    expectEach({
        {"styles with the extensions a spreadsheet program writes", "xl/styles.xml",
         [&](QByteArray d) {
             return d.replace("<styleSheet ", "<styleSheet " + QByteArray(x14ac) + " ")
                 .replace("<fonts count=\"4\">", "<fonts count=\"4\" x14ac:knownFonts=\"1\">")
                 .replace("</cellStyles>",
                          "</cellStyles><dxfs count=\"1\"><dxf><font><b val=\"1\"/></font><fill><patternFill><bgColor "
                          "rgb=\"FFFFC7CE\"/></patternFill></fill></dxf></dxfs>")
                 .replace("</styleSheet>",
                          "<extLst><ext uri=\"{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}\" "
                          "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
                          "<x14:slicerStyles defaultSlicerStyle=\"SlicerStyleLight1\"/></ext></extLst></styleSheet>");
         },
         Opens},
        {"count of cell formats misspelt", "xl/styles.xml", edit("<cellXfs count=", "<cellXfs coun4="), OpenRefused},
        {"number format id of a cell format misspelt", "xl/styles.xml",
         edit("<cellXfs count=\"6\"><xf numFmtId=", "<cellXfs count=\"6\"><xf num1mtId="), OpenRefused},
        {"border id of a cell style format misspelt", "xl/styles.xml",
         edit("borderId=\"0\"/></cellStyleXfs>", "borderYd=\"0\"/></cellStyleXfs>"), OpenRefused},
        {"alignment attribute misspelt", "xl/styles.xml",
         edit("<alignment horizontal=\"center\"/>", "<alignment horizontl=\"center\"/>"), OpenRefused},
        {"font size attribute misspelt", "xl/styles.xml", edit("<sz val=\"12\"/>", "<sz vall=\"12\"/>"), OpenRefused},
        {"fill pattern attribute misspelt", "xl/styles.xml",
         edit("<patternFill patternType=\"gray125\"/>", "<patternFill patternTyp=\"gray125\"/>"), OpenRefused},
        {"border side attribute misspelt", "xl/styles.xml", edit("<left style=\"thin\"/>", "<left styl=\"thin\"/>"), OpenRefused},
        {"named style attribute misspelt", "xl/styles.xml", edit("builtinId=", "builtinld="), OpenRefused},
        {"number format code misspelt", "xl/styles.xml",
         edit("<numFmts count=\"0\"/>", "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCod=\"0.0\"/></numFmts>"), OpenRefused},
        {"differential format colour attribute misspelt", "xl/styles.xml",
         edit("</cellStyles>", "</cellStyles><dxfs count=\"1\"><dxf><fill><patternFill><bgColor tnt=\"0\"/></patternFill></fill></dxf></dxfs>"),
         OpenRefused},
        {"a schema attribute with a prefix for the spreadsheet's namespace", "xl/styles.xml",
         [](QByteArray d) {
             return d.replace("<styleSheet ", "<styleSheet xmlns:s=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" ")
                 .replace("<fonts count=\"4\">", "<fonts s:count=\"4\">");
         },
         OpenRefused},
        {"an element the styles do not have", "xl/styles.xml", edit("</fonts>", "</fonts><fontz count=\"0\"/>"), OpenRefused},
        {"shared strings with runs and phonetics", "xl/sharedStrings.xml",
         strings("<si><r><rPr><b val=\"1\"/><rFont val=\"Arial\"/><color theme=\"1\"/></rPr><t xml:space=\"preserve\"> a </t></r>"
                 "<rPh sb=\"0\" eb=\"1\"><t>あ</t></rPh><phoneticPr fontId=\"1\" type=\"Hiragana\"/></si>"),
         Opens},
        {"unique count misspelt", "xl/sharedStrings.xml",
         [](QByteArray d) { return d.replace("uniqueCount=", "uniqeCount="); }, OpenRefused},
        {"text of a string with an attribute", "xl/sharedStrings.xml", strings("<si><t lang=\"ja\">shared</t></si>"), OpenRefused},
        {"phonetic run attribute misspelt", "xl/sharedStrings.xml",
         strings("<si><t>shared</t><rPh sbb=\"0\" eb=\"1\"><t>あ</t></rPh></si>"), OpenRefused},
        {"rows with the schema's attributes", "xl/worksheets/sheet1.xml",
         edit("<row r=\"1\"", "<row r=\"1\" ht=\"20\" customHeight=\"1\" thickBot=\"1\""), Opens},
        {"row attribute misspelt", "xl/worksheets/sheet2.xml", edit("<row r=\"1\"", "<row r=\"1\" hT=\"20\""), LoadRefused},
        {"column attribute misspelt", "xl/worksheets/sheet2.xml",
         edit("<col width=\"20\" customWidth=\"1\"", "<col widht=\"20\" customWidth=\"1\""), LoadRefused},
    });
}

// A part the save copies without reading (the theme) is checked all the same: a damaged one
// fails the save and the file on disk stays as it was. The whole-book check finds damage in
// any part and in a package cut short.
// A book must hold its content types and every part a relationship names, under their names:
// another reader looks them up by name. One bit changed in such a name in the package's
// directory is a damaged book, refused at open and by the check; a save never writes a package
// without them.
TEST_F(WorkbookTest, APartNamedByTheBookMustBeThereUnderItsName)
{
    const QString flipped = dir.path() + QStringLiteral("/flipped.xlsx");
    const QByteArray whole = [&] {
        QFile f(book);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Named by nothing but the package's own rules, by the package's and by the workbook's relationships.
    for (const char *part : {"[Content_Types].xml", "docProps/app.xml", "docProps/core.xml", "xl/theme/theme1.xml", "xl/styles.xml"}) {
        const QString name = QString::fromLatin1(part);
        // The lowest bit of each character, every bit of the last (a reader takes case as it is).
        for (int at = 0; at < name.size(); ++at)
            for (int bit = 0; bit < (at == name.size() - 1 ? 8 : 1); ++bit) {
                SCOPED_TRACE(testing::Message() << part << " character " << at << " bit " << bit);
                QFile f(flipped);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(whole) == whole.size());
                f.close();
                ASSERT_TRUE(testsupport::flipDirectoryNameBit(flipped, name, at, bit));
                const auto opened = Workbook::open(flipped);
                ASSERT_FALSE(opened.ok());
                EXPECT_TRUE(opened.error().detail.contains(name)) << opened.error().detail.toStdString();
                if (at == name.size() - 1 && bit == 0) {  // "….xmm": what the check of a book before its run says
                    EXPECT_FALSE(Workbook::check(flipped).ok());
                }
            }
    }

    // A sheet's own relationships name parts too; a target outside the package is none.
    const auto withSheetRels = [&](const QByteArray &relationships) {
        QFile::remove(flipped);
        copyWithParts(book, flipped, [](const QString &, QByteArray data) { return data; });
        QuaZip z(flipped);
        EXPECT_TRUE(z.open(QuaZip::mdAdd));
        QuaZipFile f(&z);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"))));
        f.write("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + relationships
                + "</Relationships>");
    };
    const QByteArray link = "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                            "hyperlink\" Target=\"http://example.com/a.xlsx\" TargetMode=\"External\"/>";
    withSheetRels(link);
    {
        auto wb = openBook(flipped);
        ASSERT_TRUE(wb);
        wb->sheet(1)->setInput(40, 1, QStringLiteral("x"));
        EXPECT_TRUE(wb->save().ok());
    }
    withSheetRels(link + "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                         "drawing\" Target=\"../drawings/drawing1.xml\"/>");
    const auto refused = Workbook::open(flipped);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().detail.contains(QStringLiteral("xl/drawings/drawing1.xml"))) << refused.error().detail.toStdString();

    // A save whose file lost a name on the way (a bit changed on the disk before the rename)
    // does not replace the book.
    {
        auto wb = openBook();
        ASSERT_TRUE(wb);
        wb->sheet(1)->setInput(6, 3, QStringLiteral("5"));
        Workbook::setBeforeRenameHook([](const QString &temp) {
            return testsupport::flipDirectoryNameBit(temp, QStringLiteral("[Content_Types].xml"), 18, 0);
        });
        const platform::Status saved = wb->save();
        Workbook::setBeforeRenameHook({});
        ASSERT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().detail.contains(QStringLiteral("[Content_Types].xml"))) << saved.error().detail.toStdString();
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == whole) << "the book as it was";
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression(QStringLiteral("^\\.book"))).isEmpty())
            << "the save's file removed";
        ASSERT_TRUE(wb->save().ok());
    }
    EXPECT_EQ(openBook()->sheet(1)->cell(6, 3).number, 5);
    QString err;
    EXPECT_EQ(dumpWithOpenpyxl({book}, false, &err).size(), 1) << err.toStdString();
}

TEST_F(WorkbookTest, DamagedPartsAreFoundNotCopied)
{
    EXPECT_TRUE(Workbook::check(book).ok());
    ASSERT_TRUE(testsupport::damageZipEntry(book, QStringLiteral("xl/theme/theme1.xml")));
    const QByteArray damaged = [&] {
        QFile f(book);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(Workbook::check(book).ok());
    {
        auto wb = openBook();
        ASSERT_TRUE(wb);
        wb->sheet(1)->setInput(2, 2, QStringLiteral("x"));
        const platform::Status saved = wb->save();
        EXPECT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().detail.contains(QStringLiteral("xl/theme/theme1.xml"))) << saved.error().detail.toStdString();
    }
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), damaged);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("book.xlsx")});
    f.close();

    // Parts cut in half and zipped again: their checksums are right, their XML is not whole.
    for (const char *part : {"xl/theme/theme1.xml", "xl/worksheets/sheet3.xml", "[Content_Types].xml"}) {
        SCOPED_TRACE(part);
        freshBook();
        const QString cut = dir.path() + QStringLiteral("/cut.xlsx");
        QFile::remove(cut);
        copyWithParts(book, cut, [&](const QString &name, QByteArray data) {
            return name == QLatin1String(part) ? data.left(data.size() / 2) : data;
        });
        const platform::Status checked = Workbook::check(cut);
        EXPECT_FALSE(checked.ok());
        EXPECT_TRUE(!checked.ok() && checked.error().detail.contains(QLatin1String(part)));
        const QByteArray before = [&] {
            QFile in(cut);
            return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        }();
        if (QLatin1String(part) == QLatin1String("[Content_Types].xml")) {
            // The content types are read at open: such a book is not opened at all.
            EXPECT_FALSE(Workbook::open(cut).ok());
        } else {
            auto wb = openBook(cut);
            ASSERT_TRUE(wb);
            wb->sheet(1)->setInput(2, 2, QStringLiteral("x"));
            EXPECT_FALSE(wb->save().ok());
        }
        QFile in(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_TRUE(in.readAll() == before) << "the file on disk as it was";
    }
    QFile::remove(dir.path() + QStringLiteral("/cut.xlsx"));

    freshBook();
    ASSERT_TRUE(testsupport::damageZipEntry(book, QStringLiteral("xl/worksheets/sheet3.xml")));
    EXPECT_FALSE(Workbook::check(book).ok());
    // A caller that reads the first sheets itself has them left out of the check, and meets
    // their damage when it reads them.
    EXPECT_FALSE(Workbook::check(book, 2).ok());
    EXPECT_TRUE(Workbook::check(book, 3).ok());
    {
        auto wb = openBook();
        ASSERT_TRUE(wb);
        EXPECT_FALSE(wb->isBroken());
        (void)wb->sheet(3)->cell(1, 1);
        EXPECT_TRUE(wb->isBroken());
        EXPECT_FALSE(wb->save().ok());
    }
    freshBook();
    EXPECT_TRUE(QFile::resize(book, QFileInfo(book).size() - 100));
    EXPECT_FALSE(Workbook::check(book).ok());
}

// A sheet part this layer wrote, and recorded, was checked when it came in: later saves copy it
// by the record's checksums of its compressed bytes, without reading its XML again (a year-long
// sheet takes seconds to read). A part the record does not vouch for is read and checked as
// ever: cut short and zipped again by another program (its checksums right, no record), or with
// bytes changed after the record's last restart.
TEST_F(WorkbookTest, AnUntouchedPartOfOurOwnIsNotReadAgainAtSave)
{
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet2.xml");
    {
        auto wb = openBook();
        CellGrid rows(1000, 30);
        for (int r = 1; r <= rows.rows; ++r)
            for (int c = 1; c <= rows.cols; ++c)
                rows.at(r, c) = CellValue::number_(double((r * 37 + c * 11) % 1000));
        wb->sheet(2)->setValues(CellRange{10, 1, 10 + rows.rows - 1, rows.cols}, std::move(rows));
        ASSERT_TRUE(wb->save().ok());
    }
    const qsizetype sheetXml = entryOf(book, sheetPart).size();
    ASSERT_GT(sheetXml, 600000) << "restarts in the part";
    // What one save reads, the first sheet changed (and read) before it.
    const auto saveReads = [&](const QString &path, platform::Status *saved) {
        auto wb = openBook(path);
        if (!wb)
            return quint64(0);
        wb->sheet(1)->setInput(40, 1, QStringLiteral("x"));
        const Workbook::XmlReads before = Workbook::xmlReads();
        *saved = wb->save();
        return Workbook::xmlReads().bytes - before.bytes;
    };
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        platform::Status saved;
        const quint64 read = saveReads(book, &saved);
        ASSERT_TRUE(saved.ok()) << saved.error().detail.toStdString();
        EXPECT_LT(read, quint64(sheetXml)) << "the untouched sheet read again";
    }
    EXPECT_TRUE(Workbook::check(book).ok());
    EXPECT_EQ(openBook()->sheet(2)->cell(1009, 30), CellValue::number_(330));  // (1000 * 37 + 30 * 11) % 1000

    const QByteArray ours = [&] {
        QFile f(book);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const auto [record, length] = testsupport::bookRecordIn(ours, sheetPart);
    ASSERT_GT(record, 0);
    const auto u32 = [&](qsizetype at) {
        return quint32(quint8(ours[at])) | quint32(quint8(ours[at + 1])) << 8 | quint32(quint8(ours[at + 2])) << 16
             | quint32(quint8(ours[at + 3])) << 24;
    };
    const quint32 restarts = u32(record + 13);
    const quint32 lastRestart = u32(record + 17 + 20 * (restarts - 1) + 4);
    const quint32 stored = u32(record + 9);
    ASSERT_GE(restarts, 2u);
    ASSERT_GT(stored, lastRestart + 16);

    const QString damaged = dir.path() + QStringLiteral("/damaged.xlsx");
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"cut short and zipped again",
         [&] {
             copyWithParts(book, damaged, [&](const QString &name, QByteArray data) {
                 return name == sheetPart ? data.left(data.size() / 2) : data;
             });
         }},
        {"bytes changed after the last restart",
         [&] {
             QFile::copy(book, damaged);
             ASSERT_TRUE(testsupport::damageZipEntry(damaged, sheetPart, lastRestart + (stored - lastRestart) / 2));
         }},
        {"one bit changed after the last restart, the bytes still inflating to as many",
         [&] {
             // The part's stored bytes: behind its local header (name and extra lengths at 26, 28).
             qsizetype data = -1;
             for (qsizetype at = ours.indexOf("PK\x03\x04"); at >= 0 && data < 0; at = ours.indexOf("PK\x03\x04", at + 4))
                 if (ours.mid(at + 30, u32(at + 26) & 0xFFFF) == sheetPart.toUtf8())
                     data = at + 30 + (u32(at + 26) & 0xFFFF) + (u32(at + 28) & 0xFFFF);
             ASSERT_GT(data, 0);
             const quint32 tailSize = u32(record + 5) - u32(record + 17 + 20 * (restarts - 1));
             // zlib's reading of the bytes after the last restart: whole, to the end, and how many.
             const auto inflateTail = [&](const QByteArray &zip, QByteArray *xml) {
                 z_stream z{};
                 if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                     return false;
                 xml->resize(qsizetype(tailSize) + 1);
                 z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data + lastRestart));
                 z.avail_in = stored - lastRestart;
                 z.next_out = reinterpret_cast<Bytef *>(xml->data());
                 z.avail_out = uInt(xml->size());
                 const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END && z.avail_in == 0;
                 xml->resize(qsizetype(z.total_out));
                 inflateEnd(&z);
                 return whole && xml->size() == qsizetype(tailSize);
             };
             QByteArray tail;
             ASSERT_TRUE(inflateTail(ours, &tail));
             QByteArray bytes = ours;
             for (qsizetype at = data + stored - 1; at >= data + lastRestart; --at)
                 for (int bit = 0; bit < 8; ++bit) {
                     bytes[at] = char(bytes[at] ^ (1 << bit));
                     QByteArray xml;
                     if (inflateTail(bytes, &xml) && xml != tail) {
                         QFile f(damaged);
                         ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
                         return;
                     }
                     bytes[at] = char(bytes[at] ^ (1 << bit));
                 }
             FAIL() << "no such bit";
         }},
    };
    for (const auto &[what, make] : cases) {
        SCOPED_TRACE(what);
        QFile::remove(damaged);
        make();
        platform::Status saved;
        saveReads(damaged, &saved);
        EXPECT_FALSE(saved.ok());
        EXPECT_TRUE(!saved.ok() && saved.error().detail.contains(sheetPart)) << (saved.ok() ? "" : saved.error().detail.toStdString());
        EXPECT_FALSE(Workbook::check(damaged).ok());
    }
}

// Books last saved by a spreadsheet program carry shared formulas, cached results and a
// calculation chain: formulas are expanded, results dropped, the chain removed.
TEST_F(WorkbookTest, BooksFromASpreadsheetProgramAreTakenAsTheyCome)
{
    const QString fromExcel = dir.path() + QStringLiteral("/excel.xlsx");
    copyWithParts(book, fromExcel, [](const QString &name, QByteArray data) {
        if (name == QLatin1String("xl/worksheets/sheet1.xml"))
            data.replace("</sheetData>",
                         "<row r=\"10\"><c r=\"C10\"><v>1</v></c><c r=\"D10\"><f t=\"shared\" ref=\"D10:D12\" si=\"0\">$C10*2+C$9</f><v>2</v></c></row>"
                         "<row r=\"11\" ht=\"30\" customHeight=\"1\"><c r=\"C11\"><v>3</v></c><c r=\"D11\"><f t=\"shared\" si=\"0\"/><v>6</v></c></row>"
                         "<row r=\"12\"><c r=\"C12\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c><c r=\"D12\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row></sheetData>");
        else if (name == QLatin1String("[Content_Types].xml"))
            data.replace("</Types>", "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/></Types>");
        else if (name == QLatin1String("xl/_rels/workbook.xml.rels"))
            data.replace("</Relationships>", "<Relationship Id=\"rIdCalc\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/></Relationships>");
        return data;
    });
    {
        // The chain part itself, appended.
        QuaZip z(fromExcel);
        ASSERT_TRUE(z.open(QuaZip::mdAdd));
        QuaZipFile f(&z);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/calcChain.xml"))));
        f.write("<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"D10\" i=\"1\"/></calcChain>");
    }
    auto wb = openBook(fromExcel);
    auto *ws = wb->sheet(1);
    EXPECT_EQ(ws->cell(11, 4), CellValue::formula(QStringLiteral("$C11*2+C$9")));
    EXPECT_EQ(ws->cell(12, 4), CellValue::formula(QStringLiteral("$C12*2+C$9")));
    EXPECT_EQ(ws->cell(12, 3), CellValue::formula(QStringLiteral("\"a\"&\"b\"")));
    ws->deleteRows({10});
    EXPECT_EQ(ws->cell(10, 4), CellValue::formula(QStringLiteral("$C10*2+C$9")));
    ASSERT_TRUE(wb->save().ok());
    QuaZip z(fromExcel);
    ASSERT_TRUE(z.open(QuaZip::mdUnzip));
    EXPECT_FALSE(z.getFileNameList().contains(QStringLiteral("xl/calcChain.xml")));
    EXPECT_FALSE(entryOf(fromExcel, QStringLiteral("[Content_Types].xml")).contains("calcChain"));
    EXPECT_FALSE(entryOf(fromExcel, QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
    const QByteArray sheet = entryOf(fromExcel, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains("<row r=\"10\" ht=\"30\" customHeight=\"1\">")) << "row formats move up with their row";
    EXPECT_FALSE(sheet.contains("<v>6</v>"));
    const QJsonObject cells = sheetDump(fromExcel, 0).value(QStringLiteral("cells")).toObject();
    EXPECT_EQ(cells.value(QStringLiteral("D11")).toArray().at(1).toString(), QStringLiteral("=$C11*2+C$9"));
}

// Rows are read by a fast scanner when they are in the plain form writers use, by the XML reader
// otherwise (here a comment among them forces it): both readings give the same cells.
TEST_F(WorkbookTest, RowsReadTheSameByTheScannerAndTheXmlReader)
{
    const QByteArray rows =
        "<row r=\"100\" ht=\"20\" customHeight=\"1\"><c r=\"A100\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a&amp;b &lt;&#x41;&#10;</t></is></c>"
        "<c r=\"B100\" s=\"1\"><v>-1.5e3</v></c><c t=\"b\"><v>1</v></c><c r=\"E100\" t=\"e\"><v>#REF!</v></c>"
        "<c r=\"F100\" t=\"str\"><f>\"x\"&amp;\"y\"</f><v>xy</v></c><c r=\"G100\" t=\"inlineStr\"><is><t>\xE6\x97\xA5_x0007_</t></is></c>"
        "<c r=\"H100\"><f>\"a_x0007_\"&amp;B100</f></c></row>\n"
        "<row r=\"101\"/><row r=\"102\"><c r=\"A102\"><f t=\"shared\" ref=\"A102:A103\" si=\"3\">B102+$B$100</f></c><c r=\"B102\" s=\"1\"/></row>"
        "<row><c r=\"A103\"><f t=\"shared\" si=\"3\"/><v>4</v></c></row>";
    const QString scanned = dir.path() + QStringLiteral("/scanned.xlsx");
    const QString parsed = dir.path() + QStringLiteral("/parsed.xlsx");
    for (const QString &path : {scanned, parsed})
        copyWithParts(book, path, [&](const QString &name, QByteArray data) {
            if (name == QLatin1String("xl/worksheets/sheet1.xml"))
                data.replace("</sheetData>", (path == parsed ? "<!-- x -->" : "") + rows + "</sheetData>");
            return data;
        });
    auto a = openBook(scanned);
    auto b = openBook(parsed);
    ASSERT_TRUE(a && b);
    auto *ws = a->sheet(1);
    EXPECT_EQ(ws->cell(100, 1), CellValue::plainText(QStringLiteral(" a&b <A\n")));
    EXPECT_EQ(ws->cell(100, 2), CellValue::number_(-1500));
    EXPECT_EQ(ws->cell(100, 3), (CellValue{Kind::Boolean, 1, QString()}));
    EXPECT_EQ(ws->cell(100, 5), (CellValue{Kind::Error, 0, QStringLiteral("#REF!")}));
    EXPECT_EQ(ws->cell(100, 6), CellValue::formula(QStringLiteral("\"x\"&\"y\"")));
    EXPECT_EQ(ws->cell(100, 7), CellValue::plainText(QStringLiteral("日\a")));
    // Control characters are escaped in formulas as in text.
    const CellValue controlInFormula = CellValue::formula(QStringLiteral("\"a\a\"&B100"));
    EXPECT_EQ(ws->cell(100, 8), controlInFormula);
    EXPECT_EQ(ws->cell(103, 1), CellValue::formula(QStringLiteral("B103+$B$100")));
    EXPECT_EQ(ws->cellStyle(102, 2), 1);
    const CellRange all = R("A1:CX110");
    EXPECT_EQ(ws->values(all).cells, b->sheet(1)->values(all).cells);
    for (int r = 1; r <= 110; ++r)
        for (int c = 1; c <= 8; ++c)
            ASSERT_EQ(ws->cellStyle(r, c), b->sheet(1)->cellStyle(r, c)) << r << " " << c;
    ws->setCell(104, 1, CellValue::number_(1));
    b->sheet(1)->setCell(104, 1, CellValue::number_(1));
    ASSERT_TRUE(a->save().ok() && b->save().ok());
    const QByteArray sa = entryOf(scanned, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(sa, entryOf(parsed, QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_TRUE(sa.contains("<row r=\"100\" ht=\"20\" customHeight=\"1\">"));
    auto reread = openBook(scanned);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->sheet(1)->cell(100, 8), controlInFormula);
}

// A few leading columns read straight from a sheet's part (without building the sheet) give
// what the loaded sheet gives, row by row, whatever the rows look like: shared strings, formulas
// shared down a column, rows and cells without addresses, a row that is empty in those columns,
// and markup that could mislead a reader skipping the rest of a row (a comment or a CDATA section
// holding "</row>" after the columns read). Reading stops where asked; a damaged part is refused.
TEST_F(WorkbookTest, LeadingColumnsReadAsTheLoadedSheetGivesThem)
{
    struct Case {
        const char *what;
        QByteArray rows;  // appended to the first sheet's rows
        int lastRow;      // the last row visited, and its first column as plain text
        const char *lastA;
    };
    const QByteArray period = "<row r=\"200\"><c r=\"A200\" t=\"inlineStr\"><is><t>2021</t></is></c>"
                              "<c r=\"B200\" s=\"1\" t=\"inlineStr\"><is><t>12/31</t></is></c><c r=\"C200\"><v>7</v></c></row>";
    const QByteArray total = "<row r=\"201\"><c r=\"A201\" t=\"inlineStr\"><is><t>\xE8\xA8\x88</t></is></c><c r=\"B201\"/>"
                             "<c r=\"C201\"><f>SUM(C200)</f></c></row>";
    const std::vector<Case> cases = {
        {"plain", period + total, 201, "\xE8\xA8\x88"},
        {"shared strings", "<row r=\"200\"><c r=\"A200\" t=\"s\"><v>0</v></c><c r=\"B200\" t=\"s\"><v>0</v></c></row>"
                           "<row r=\"201\"><c r=\"A201\"><v>3</v></c></row>", 201, "3"},
        {"no addresses", "<row r=\"199\"><c r=\"C199\"><v>1</v></c></row><row><c t=\"inlineStr\"><is><t>x</t></is></c><c><v>5</v></c>"
                         "<c><v>6</v></c></row><row><c r=\"B201\"><v>2</v></c></row>", 201, ""},
        {"empty in the columns read", period + "<row r=\"201\"><c r=\"C201\"><v>1</v></c></row>"
                                               "<row r=\"202\"><c r=\"A202\" s=\"1\"/><c r=\"D202\"><v>1</v></c></row>", 200, "2021"},
        {"shared formula", "<row r=\"200\"><c r=\"A200\"><f t=\"shared\" ref=\"A200:A201\" si=\"0\">C200*2</f></c></row>"
                           "<row r=\"201\"><c r=\"A201\"><f t=\"shared\" si=\"0\"/></c><c r=\"B201\"><v>1</v></c></row>", 201, "C201*2"},
        {"comment holding a row end", "<row r=\"200\"><c r=\"A200\"><v>1</v></c><c r=\"B200\"><v>2</v></c><!-- </row><row r=\"250\">"
                                      "<c r=\"A250\"><v>9</v></c></row> --><c r=\"C200\"><v>3</v></c></row>" + total, 201, "\xE8\xA8\x88"},
        {"CDATA holding a row end", "<row r=\"200\"><c r=\"A200\"><v>1</v></c><c r=\"B200\"><v>2</v></c><c r=\"C200\" t=\"inlineStr\">"
                                    "<is><t><![CDATA[</row><row r=\"250\"><c r=\"A250\"><v>9</v></c></row>]]></t></is></c></row>" + total,
         201, "\xE8\xA8\x88"},
    };
    const QByteArray sst = "<sst " + kMainNs + " count=\"1\" uniqueCount=\"1\"><si><t>shared</t></si></sst>";
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshBook();
        const QString edited = dir.path() + QStringLiteral("/edited%1.xlsx").arg(n);
        copyWithParts(book, edited, [&](const QString &name, QByteArray data) {
            if (name == QLatin1String("xl/worksheets/sheet1.xml"))
                data.replace("</sheetData>", c.rows + "</sheetData>");
            return data;
        });
        ASSERT_TRUE(QFile::remove(book) && QFile::rename(edited, book));
        const QString path = dir.path() + QStringLiteral("/leading%1.xlsx").arg(n++);
        bookWithPart(path, QStringLiteral("xl/sharedStrings.xml"), sst);

        // What the loaded sheet holds: the rows with a value in A or B.
        auto loaded = openBook(path);
        ASSERT_TRUE(loaded && loaded->sheet(1)->load().ok());
        QList<std::tuple<int, CellValue, CellValue>> expected;
        for (int r = 1; r <= 300; ++r) {
            const CellValue a = loaded->sheet(1)->cell(r, 1), b = loaded->sheet(1)->cell(r, 2);
            if (!a.isEmpty() || !b.isEmpty())
                expected.append({r, a, b});
        }
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(std::get<0>(expected.back()), c.lastRow);
        const CellValue &lastA = std::get<1>(expected.back());
        EXPECT_EQ(lastA.kind == Kind::Number ? QString::number(lastA.number) : lastA.text, QString::fromUtf8(c.lastA));

        auto wb = openBook(path);
        ASSERT_TRUE(wb);
        QList<std::tuple<int, CellValue, CellValue>> visited;
        ASSERT_TRUE(wb->sheet(1)->readLeadingColumns(2, [&](int row, const CellValue *cells) {
            visited.append({row, cells[0], cells[1]});
            return true;
        }).ok());
        EXPECT_EQ(visited, expected);
        if (c.rows.contains("<!"))
            continue;
        EXPECT_FALSE(wb->sheet(1)->isLoaded()) << "read without building the sheet";

        // Stopped at the first row asked: nothing after it is visited.
        visited.clear();
        ASSERT_TRUE(wb->sheet(1)->readLeadingColumns(1, [&](int row, const CellValue *cells) {
            visited.append({row, cells[0], CellValue()});
            return visited.size() < 2;
        }).ok());
        ASSERT_EQ(visited.size(), 2);
        EXPECT_EQ(std::get<0>(visited[1]), std::get<0>(expected[1]));
    }

    freshBook();
    ASSERT_TRUE(testsupport::damageZipEntry(book, QStringLiteral("xl/worksheets/sheet1.xml")));
    auto damaged = openBook();
    ASSERT_TRUE(damaged);
    int visits = 0;
    EXPECT_FALSE(damaged->sheet(1)->readLeadingColumns(2, [&](int, const CellValue *) { return ++visits > 0; }).ok());
    EXPECT_EQ(visits, 0);
}

// Rows read back from our own writer stay bytes until a cell of them is needed. Whatever is done
// to them, reading and saving give what the same rows parsed cell by cell give (a comment among
// the rows sends the second copy through the XML reader), and untouched rows keep their bytes.
TEST_F(WorkbookTest, RowsKeptAsBytesBehaveAsParsedRows)
{
    {
        auto wb = openBook();
        auto *ws = wb->sheet(1);
        for (int r = 6; r <= 30; ++r) {
            // Descending days: the block below is out of order.
            ws->setCell(r, 1, CellValue::plainText(QStringLiteral("2026年01月%1日").arg(40 - r, 2, 10, QLatin1Char('0'))));
            ws->setCell(r, 2, CellValue::plainText(r % 3 ? QStringLiteral(" a&b<c>\"d\" ") : QStringLiteral("----")));
            ws->setCell(r, 3, CellValue::number_(r * 1.5));
            ws->setCell(r, 4, CellValue::number_(r % 5 ? r : 0));
            ws->setInput(r, 5, QStringLiteral("=IF($D%1<>0,$C%1/$D%1,\"--.-%\")").arg(r));
            ws->setCell(r, 6, CellValue::fromVariant(r % 2 == 0));
            ws->setCell(r, 112, CellValue::number_(1));
        }
        ws->setCell(7, 7, CellValue{Kind::Error, 0, QStringLiteral("#DIV/0!")});
        ws->setCell(8, 7, CellValue::number_(-2.5e-7));
        ws->setFillColorIndex(R("A6:F30"), 34);
        ASSERT_TRUE(wb->save().ok());
    }
    const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
    const QByteArray before = entryOf(book, sheetPart);
    const QString parsedPath = dir.path() + QStringLiteral("/parsed.xlsx");
    copyWithParts(book, parsedPath, [&](const QString &name, QByteArray data) {
        if (name == sheetPart)
            data.replace("</sheetData>", "<!-- x --></sheetData>");
        return data;
    });
    auto raw = openBook();
    auto parsed = openBook(parsedPath);
    ASSERT_TRUE(raw && parsed);
    auto *a = raw->sheet(1);
    auto *b = parsed->sheet(1);
    const auto same = [&](const char *when) {
        EXPECT_EQ(a->values(R("A1:DN40")).cells, b->values(R("A1:DN40")).cells) << when;
        EXPECT_EQ(a->lastUsedRow(), b->lastUsedRow()) << when;
        for (int r = 1; r <= 32; ++r)
            for (int c = 1; c <= 8; ++c)
                ASSERT_EQ(a->cellStyle(r, c), b->cellStyle(r, c)) << when << " " << r << " " << c;
    };
    same("as read");
    EXPECT_EQ(a->cell(8, 7), CellValue::number_(-2.5e-7));
    EXPECT_EQ(a->cell(7, 2), CellValue::plainText(QStringLiteral(" a&b<c>\"d\" ")));
    for (auto *ws : {a, b}) {
        // What a run does to old rows: fills cleared, flags zeroed, a cell or two changed.
        ws->clearRowFill(6, 20);
        platform::ValueGrid zeros(25, 1);
        for (auto &v : zeros.cells)
            v = 0;
        ws->setValues(R("DH6:DH30"), zeros);
        ws->setFillColorIndex(R("B8:C8"), 34);
        ws->setCell(9, 3, CellValue::number_(99));
        ws->setCell(10, 4, CellValue());
        ws->setInput(11, 9, QStringLiteral("new"));
        ws->setBorder(R("A12:C12"), BorderEdge::Bottom, BorderLine::Double);
    }
    same("changed");
    EXPECT_EQ(a->fillColorIndex(6, 1), -1);
    EXPECT_EQ(a->fillColorIndex(8, 2), 34);
    EXPECT_EQ(a->fillColorIndex(25, 1), 34);
    EXPECT_EQ(a->cell(20, 112), CellValue::number_(0));
    EXPECT_EQ(a->border(12, 2, QStringLiteral("bottom")), BorderLine::Double);
    for (auto *ws : {a, b})
        ws->sortRows(R("A6:DN30"), 1, 2);
    same("sorted");
    EXPECT_EQ(a->cell(6, 1), CellValue::plainText(QStringLiteral("2026年01月10日")));
    EXPECT_EQ(a->cell(6, 5), CellValue::formula(QStringLiteral("IF($D6<>0,$C6/$D6,\"--.-%\")")));
    EXPECT_EQ(a->cell(6, 3), CellValue::number_(45));
    for (auto *ws : {a, b}) {
        ws->sortRows(R("A6:DN30"), 1, 2);  // in order now: nothing moves
        ws->deleteRows({7, 8});
    }
    same("deleted");
    ASSERT_TRUE(raw->save().ok() && parsed->save().ok());
    EXPECT_EQ(entryOf(book, sheetPart), entryOf(parsedPath, sheetPart));

    // Untouched rows keep their bytes through a later save.
    const auto rowBytes = [](const QByteArray &xml, int r) {
        const qsizetype at = xml.indexOf("<row r=\"" + QByteArray::number(r) + "\"");
        return at < 0 ? QByteArray() : xml.mid(at, xml.indexOf("</row>", at) + 6 - at);
    };
    const QByteArray saved = entryOf(book, sheetPart);
    ASSERT_FALSE(rowBytes(saved, 15).isEmpty());
    {
        auto again = openBook();
        again->sheet(1)->setCell(40, 1, CellValue::number_(1));
        ASSERT_TRUE(again->save().ok());
    }
    const QByteArray after = entryOf(book, sheetPart);
    for (int r : {6, 15, 27})
        EXPECT_EQ(rowBytes(after, r), rowBytes(saved, r)) << r;
    EXPECT_NE(before, saved);
}

// Two runs of a journal as the tally builder makes them, read back by openpyxl.
TEST_F(WorkbookTest, AJournalGrowsOverTwoRuns)
{
    const QString path = dir.path() + QStringLiteral("/時集計(回線別).xlsx");
    ASSERT_TRUE(QFile::copy(templatePath(QStringLiteral("HourLine.xlsx")), path));
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const int f0 = 6;
    // One run: the period rows where "計" stood, a total row below, sort, repeated period folded.
    auto run = [&](const QStringList &hours) {
        auto wb = openBook(path);
        auto *ws = wb->sheet(1);
        const auto column = ws->values(CellRange{1, 1, ws->lastUsedRow(), 1});
        int f = 0;
        for (int r = 1; r <= column.rows && !f; ++r)
            if (column.at(r, 1).text == QStringLiteral("計"))
                f = r;
        ASSERT_GT(f, 0);
        const int n = int(hours.size()), g = f + n;
        ws->setHorizontalAlignment(CellRange::cell(f, 1), HorizontalAlignment::General);
        ws->unmerge(CellRange::cell(f, 1));
        if (f0 < f) {
            platform::ValueGrid zeros(f - f0, 1);
            for (auto &v : zeros.cells)
                v = 0;
            ws->setValues(CellRange{f0, 112, f - 1, 112}, zeros);
        }
        platform::ValueGrid rows(n + 1, 118);
        for (int i = 1; i <= n; ++i) {
            rows.at(i, 1) = QStringLiteral("'2026年01月05日(月)");
            rows.at(i, 2) = hours[i - 1];
            rows.at(i, 14) = 4.0;
            rows.at(i, 15) = 1.0;
            rows.at(i, 16) = QStringLiteral("=$O%1/$N%1").arg(f + i - 1);
            rows.at(i, 112) = 1.0;
        }
        rows.at(n + 1, 1) = QStringLiteral("計");
        rows.at(n + 1, 14) = QStringLiteral("=SUM($N%1:$N%2)").arg(f0).arg(g - 1);
        rows.at(n + 1, 16) = QStringLiteral("=IF(SUM($N%1:$N%2)<>0,SUM($O%1:$O%2)/SUM($N%1:$N%2),\"--.-%\")").arg(f0).arg(g - 1);
        ws->setValues(CellRange{f, 1, g, 118}, rows);
        ws->setHorizontalAlignment(CellRange{g, 1, g, 2}, HorizontalAlignment::Center);
        ws->merge(CellRange{g, 1, g, 2});
        ASSERT_TRUE(ws->setColumnsHidden(QStringLiteral("C:C,K:K,M:M"), true).ok());
        ASSERT_TRUE(ws->setColumnsHidden(QStringLiteral("N:N,O:R"), false).ok());
        ws->clearRowFill(f0, f);
        for (auto edge : {BorderEdge::Left, BorderEdge::Top, BorderEdge::Bottom, BorderEdge::Right, BorderEdge::InsideVertical,
                          BorderEdge::InsideHorizontal})
            ws->setBorder(CellRange{f, 1, g, 5}, edge, BorderLine::Thin);
        ws->setBorder(CellRange{g, 1, g, 5}, BorderEdge::Top, BorderLine::Double);
        ws->sortRows(CellRange{f0, 1, g - 1, 118}, 1, 2);
        // A period written again sits next to its old row: fold it into the first and delete the rest.
        QList<int> repeated;
        for (int r = f0 + 1; r < g; ++r)
            if (ws->cell(r, 2) == ws->cell(r - 1, 2)) {
                ws->setCell(r - 1, 15, CellValue::number_(ws->cell(r - 1, 15).number + ws->cell(r, 15).number));
                ws->setCell(r - 1, 112, CellValue::number_(1));
                repeated << r;
            }
        ws->deleteRows(repeated);
        const int last = g - int(repeated.size());
        for (int r = f0; r < last; ++r)
            if (ws->cell(r, 112).number == 1)
                ws->setFillColorIndex(CellRange{r, 1, r, 5}, 34);
        ASSERT_TRUE(wb->save().ok());
    };
    run({QStringLiteral("10時00分～11時00分"), QStringLiteral("09時00分～10時00分")});
    run({QStringLiteral("11時00分～12時00分"), QStringLiteral("10時00分～11時00分")});

    // Rows 6-8: 09, 10 (folded, 2 calls) and 11; the total in row 9.
    const QJsonObject s = sheetDump(path, 0);
    const QJsonObject cells = s.value(QStringLiteral("cells")).toObject();
    auto text = [&](const char *cell) { return cells.value(QLatin1String(cell)).toArray().at(1).toVariant().toString(); };
    EXPECT_EQ(text("B6"), QStringLiteral("09時00分～10時00分"));
    EXPECT_EQ(text("B7"), QStringLiteral("10時00分～11時00分"));
    EXPECT_EQ(text("O7"), QStringLiteral("2"));
    EXPECT_EQ(text("B8"), QStringLiteral("11時00分～12時00分"));
    EXPECT_EQ(text("A9"), QStringLiteral("計"));
    EXPECT_EQ(text("P6"), QStringLiteral("=$O6/$N6"));
    EXPECT_EQ(text("P8"), QStringLiteral("=$O8/$N8"));
    EXPECT_EQ(text("N9"), QStringLiteral("=SUM($N6:$N8)"));
    EXPECT_EQ(text("P9"), QStringLiteral("=IF(SUM($N6:$N8)<>0,SUM($O6:$O8)/SUM($N6:$N8),\"--.-%\")"));
    EXPECT_FALSE(cells.contains(QStringLiteral("A10")));
    QStringList merges;
    for (const auto m : s.value(QStringLiteral("merges")).toArray())
        if (QRegularExpression(QStringLiteral("^A\\d+:B\\d+$")).match(m.toString()).hasMatch())
            merges << m.toString();
    EXPECT_EQ(merges, QStringList{QStringLiteral("A9:B9")});
    const QJsonObject fills = s.value(QStringLiteral("fills")).toObject();
    EXPECT_FALSE(fills.contains(QStringLiteral("A6"))) << "the first run's own row is no longer highlighted";
    EXPECT_EQ(fills.value(QStringLiteral("E7")).toString(), QStringLiteral("CCFFFF"));
    EXPECT_EQ(fills.value(QStringLiteral("A8")).toString(), QStringLiteral("CCFFFF"));
    EXPECT_FALSE(fills.contains(QStringLiteral("A9")));
    EXPECT_EQ(s.value(QStringLiteral("colfmt")).toObject().value(QStringLiteral("P")).toString(), QStringLiteral("0.0%"));
    QStringList hidden;
    for (const auto v : s.value(QStringLiteral("hidden")).toArray())
        hidden << v.toString();
    EXPECT_EQ(hidden.join(u','), QStringLiteral("C,K,M,DH,DI,DJ,DK,DL,DM,DN"));
}

} // namespace
