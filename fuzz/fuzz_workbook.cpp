// The workbook layer fed sheets a user may have edited: a small package whose first sheet (and
// shared strings and styles, when given) come from the input. A book that opens is appended to
// and saved; it must either be refused (at open, load or save) or saved as a whole book that
// reopens with every value it had plus the appended row.
//
// Input: one byte of what is done besides the append, then the sheet XML, and optionally the
// shared strings and the styles, separated by NUL bytes.
//
// A saved book must also stand for another reader: every XML part of it is checked with libxml2
// (well-formed, namespaces declared, no DTD, the root each part must have).
//
// RUD_FUZZ_KEEP_BOOKS=folder keeps every saved book there, for a check with another reader by hand.
#include "FuzzSupport.h"

#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

using platform::CellRange;
using platform::CellValue;
using platform::Workbook;

namespace {

const QByteArray kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

// A second sheet that is never touched: it is copied as it was.
const QByteArray kOtherSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>other</t></is></c></row></sheetData></worksheet>";

bool addEntry(QuaZip &zip, const char *name, const QByteArray &bytes)
{
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name))))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok && f.getZipError() == ZIP_OK;
}

bool makeBook(const QString &path, const QByteArray &sheet, const QByteArray &sst, const QByteArray &styles)
{
    QByteArray types = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                       "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                       "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                      "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                      "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    if (!sst.isEmpty()) {
        types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        rels += "<Relationship Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    }
    types += "</Types>";
    rels += "</Relationships>";

    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    bool ok = addEntry(zip, "[Content_Types].xml", types)
              && addEntry(zip, "_rels/.rels",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
                          "</Relationships>")
              && addEntry(zip, "xl/workbook.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                          "<sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Other\" sheetId=\"2\" r:id=\"rId2\"/>"
                          "</sheets></workbook>")
              && addEntry(zip, "xl/_rels/workbook.xml.rels", rels) && addEntry(zip, "xl/worksheets/sheet1.xml", sheet)
              && addEntry(zip, "xl/worksheets/sheet2.xml", kOtherSheet)
              && addEntry(zip, "xl/styles.xml", styles.isEmpty() ? kStyles : styles);
    if (ok && !sst.isEmpty())
        ok = addEntry(zip, "xl/sharedStrings.xml", sst);
    zip.close();
    return ok && zip.getZipError() == ZIP_OK;
}

// The root a part of the saved book must have, or null for a part with no rule of its own.
const char *expectedRoot(const QString &name)
{
    if (name == QLatin1String("[Content_Types].xml"))
        return "Types";
    if (name.endsWith(QLatin1String(".rels")))
        return "Relationships";
    if (name == QLatin1String("xl/workbook.xml"))
        return "workbook";
    if (name == QLatin1String("xl/styles.xml"))
        return "styleSheet";
    if (name == QLatin1String("xl/sharedStrings.xml"))
        return "sst";
    if (name.startsWith(QLatin1String("xl/worksheets/")))
        return "worksheet";
    return nullptr;
}

const char *expectedNamespace(const QString &name)
{
    if (name == QLatin1String("[Content_Types].xml"))
        return "http://schemas.openxmlformats.org/package/2006/content-types";
    if (name.endsWith(QLatin1String(".rels")))
        return "http://schemas.openxmlformats.org/package/2006/relationships";
    return "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
}

// Every XML part of the package as libxml2 reads it; the first part that fails, or empty.
QString partsForAnotherReader(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return QStringLiteral("(package)");
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels")))
            continue;
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::ReadOnly))
            return name;
        const QByteArray data = f.readAll();
        f.close();
        xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
        if (!ctxt)
            return name;
        xmlDocPtr doc = xmlCtxtReadMemory(ctxt, data.constData(), int(data.size()), nullptr, nullptr,
                                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        bool ok = doc && ctxt->wellFormed && ctxt->nsWellFormed && !doc->intSubset;
        if (ok) {
            const xmlNode *root = xmlDocGetRootElement(doc);
            const char *wanted = expectedRoot(name);
            ok = root && (!wanted || (xmlStrEqual(root->name, BAD_CAST wanted) && root->ns
                                      && xmlStrEqual(root->ns->href, BAD_CAST expectedNamespace(name))));
        }
        xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        if (!ok)
            return name;
    }
    return QString();
}

// The part of the sheet the check compares before the save and after the reopen.
CellRange compared(int lastRow) { return {1, 1, std::clamp(lastRow, 1, 60), 30}; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), xmlInitParser(), true);
    (void)ready;
    static const QString folder = fuzz::appDir().file(QStringLiteral("Books"));
    static const bool made = QDir().mkpath(folder);
    FUZZ_CHECK(made);
    const QString in = folder + QStringLiteral("/in.xlsx");
    const QString out = folder + QStringLiteral("/out.xlsx");
    QFile::remove(in);
    QFile::remove(out);

    fuzz::Input input(data, size);
    const uint8_t what = input.u8();
    const QList<QByteArray> parts = input.rest().split('\0');
    FUZZ_CHECK(makeBook(in, parts.value(0), parts.value(1), parts.value(2)));

    auto opened = Workbook::open(in);
    if (!opened.ok())
        return 0;
    std::unique_ptr<Workbook> book = std::move(opened.value());
    platform::Worksheet *sheet = book->sheet(1);
    FUZZ_CHECK(sheet && book->sheetCount() == 2);
    if (what & 1)
        sheet->prefetch();
    if (!sheet->load()) {
        // A sheet that cannot be read: the book refuses to be saved over anything.
        FUZZ_CHECK(!book->save(out));
        FUZZ_CHECK(!QFile::exists(out));
        return 0;
    }

    const int last = sheet->lastUsedRow();
    FUZZ_CHECK(last >= 0 && last < platform::kMaxSheetRows);
    const platform::CellGrid before = last > 0 ? sheet->values(compared(last)) : platform::CellGrid();
    // The append of a tally run: a text, a number, a formula on the row after the last used one.
    const int r = last + 1;
    const QList<CellValue> row = {CellValue::plainText(QStringLiteral("追加 <&>\"")), CellValue::number_(12.5),
                                  CellValue::formula(QStringLiteral("=B%1*2").arg(r)), CellValue::plainText(QStringLiteral("=not a formula"))};
    for (int c = 0; c < row.size(); ++c)
        sheet->setCell(r, c + 1, row[c]);
    if (what & 2)
        sheet->setFillColorIndex(CellRange{r, 1, r, 4}, 34);
    if (what & 4)
        sheet->setBorder(CellRange{r, 1, r, 4}, platform::BorderEdge::Bottom, platform::BorderLine::Double);
    if (what & 8)
        (void)sheet->setColumnsHidden(QStringLiteral("F:F,H:H"), true);
    if (what & 16)
        sheet->setHorizontalAlignment(CellRange{r, 1, r, 4}, platform::HorizontalAlignment::Center);
    if (what & 32)
        sheet->finish();

    const platform::Status saved = book->save(out);
    if (!saved) {
        FUZZ_CHECK(!QFile::exists(out));
        return 0;
    }
    book->close();
    FUZZ_CHECK(Workbook::check(out).ok());
    FUZZ_CHECK(partsForAnotherReader(out).isEmpty());
    static const QString keep = qEnvironmentVariable("RUD_FUZZ_KEEP_BOOKS");
    static int kept = 0;
    if (!keep.isEmpty())
        QFile::copy(out, keep + QStringLiteral("/%1.xlsx").arg(++kept, 6, 10, QLatin1Char('0')));

    auto reopened = Workbook::open(out);
    FUZZ_CHECK(reopened.ok());
    platform::Worksheet *again = reopened.value()->sheet(1);
    FUZZ_CHECK(again && again->load().ok());
    FUZZ_CHECK(again->lastUsedRow() == r);
    for (int c = 0; c < row.size(); ++c)
        FUZZ_CHECK(again->cell(r, c + 1) == row[c]);
    const platform::CellGrid after = last > 0 ? again->values(compared(last)) : platform::CellGrid();
    FUZZ_CHECK(after.cells.size() == before.cells.size());
    for (size_t i = 0; i < before.cells.size(); ++i)
        FUZZ_CHECK(after.cells[i] == before.cells[i]);
    platform::Worksheet *other = reopened.value()->sheet(2);
    FUZZ_CHECK(other && other->cell(1, 1) == CellValue::plainText(QStringLiteral("other")));
    return 0;
}
