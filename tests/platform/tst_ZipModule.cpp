// The zip module the programs load when they first open or write a book, and a folder without it.
#include "platform/workbook/ZipPackage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace platform::xlsx;

namespace {

const ZipModuleApi *programModule() { return loadZipModule(QStringLiteral(RUD_APP_DIR_PATH)); }

} // namespace

// A package written through the module reads back through it: each entry's content, its stored
// (deflated) bytes with the checksum and sizes of the content, and a copied entry as it was.
TEST(ZipModule, writesAndReadsBackThroughTheProgramFolder)
{
    const ZipModuleApi *api = programModule();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->version, ZIP_MODULE_VERSION);
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.zip")), second = dir.filePath(QStringLiteral("b.zip"));
    const QByteArray sheet = QByteArray("<row r=\"1\"/>").repeated(5000);
    const QDateTime stamp(QDate(2025, 4, 1), QTime(9, 30, 10));
    {
        auto out = api->createWriter(first);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->write(QStringLiteral("xl/sheet1.xml"), stamp, sheet));
        ASSERT_TRUE(out->write(QStringLiteral("[Content_Types].xml"), stamp, QByteArray("<Types/>")));
        ASSERT_TRUE(out->finish());
    }
    auto in = api->openReader(first);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->names(), (QStringList{QStringLiteral("xl/sheet1.xml"), QStringLiteral("[Content_Types].xml")}));
    EXPECT_EQ(in->count(), 2);
    ASSERT_TRUE(in->choose(QStringLiteral("xl/sheet1.xml")));
    QByteArray content;
    bool ok = false;
    ASSERT_TRUE(in->read(&content, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(content, sheet);
    QByteArray raw;
    int method = -1, level = -1;
    ZipEntryInfo info;
    ASSERT_TRUE(in->readRaw(&raw, &method, &level, &info, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(method, ZIP_METHOD_DEFLATED);
    EXPECT_EQ(info.uncompressedSize, quint64(sheet.size()));
    EXPECT_EQ(info.compressedSize, quint64(raw.size()));
    EXPECT_LT(raw.size(), sheet.size() / 10);
    EXPECT_EQ(info.crc, quint32(crc32(0, reinterpret_cast<const Bytef *>(sheet.constData()), uInt(sheet.size()))));
    EXPECT_EQ(info.dateTime, stamp);
    const QByteArray extra("RU\x03\x00" "abc", 7);
    {
        auto out = api->createWriter(second);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->writeRaw(QStringLiteral("copy.xml"), info.dateTime, raw, method, level, info.crc, info.uncompressedSize,
                                  info.externalAttr, extra));
        ASSERT_TRUE(out->finish());
    }
    auto copy = api->openReader(second);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->first());
    EXPECT_EQ(copy->currentName(), QStringLiteral("copy.xml"));
    QByteArray again;
    ZipEntryInfo copied;
    ASSERT_TRUE(copy->readRaw(&again, &method, &level, &copied, &ok));
    EXPECT_EQ(again, raw);
    EXPECT_EQ(copied.extra, extra) << "the directory record's extra field goes out and comes back";
    ASSERT_TRUE(copy->read(&content, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(content, sheet);
    EXPECT_FALSE(copy->next());
    EXPECT_TRUE(copy->intact());
}

namespace {

// Raw deflate inflated by zlib; empty when it is not one whole stream.
QByteArray inflateRaw(const QByteArray &packed, qsizetype size)
{
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return {};
    QByteArray plain(size + 1, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef *>(plain.data());
    z.avail_out = uInt(plain.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    plain.resize(qsizetype(z.total_out));
    inflateEnd(&z);
    return whole ? plain : QByteArray();
}

} // namespace

// The module's deflater gives pieces that stand alone: one stream's pieces with another's stored
// bytes between them still inflate, as zlib reads them, to the three texts in order.
TEST(ZipModule, deflatedPiecesStandAlone)
{
    const ZipModuleApi *api = programModule();
    ASSERT_NE(api, nullptr);
    auto one = api->createDeflater();
    auto other = api->createDeflater();
    ASSERT_TRUE(one && other);
    QByteArray a, b, c;
    for (int i = 0; i < 40000; ++i) {
        a += "<row r=\"" + QByteArray::number(i) + "\"><c><v>" + QByteArray::number(i % 97) + "</v></c></row>";
        b += "<row r=\"" + QByteArray::number(i + 7) + "\"/>";
        c += QByteArray::number(i * 31 % 1000);
    }
    // The last piece repeats the end of the first: a back reference into it would land in the
    // other stream's bytes.
    c.prepend(a.right(20000));
    const QByteArray middle = a.mid(1000, 200000);
    QByteArray packed, between;
    ASSERT_TRUE(one->add(a.constData(), size_t(a.size()), false, packed));
    ASSERT_TRUE(other->add(middle.constData(), size_t(middle.size()), false, between));
    ASSERT_TRUE(other->add(b.constData(), size_t(b.size()), false, between));
    packed += between;
    ASSERT_TRUE(one->add(c.constData(), size_t(c.size()), true, packed));
    const QByteArray all = a + middle + b + c;
    EXPECT_LT(packed.size(), all.size() / 3);
    EXPECT_EQ(inflateRaw(packed, all.size()), all);
    // Each piece but the last ends on a byte boundary with the empty stored block of a flush.
    EXPECT_EQ(between.right(4), QByteArray("\x00\x00\xff\xff", 4));
}

// What is not a package is refused, and a folder without the module (or a relative one) loads nothing.
TEST(ZipModule, refusesWhatIsNoPackageAndLoadsNothingWhereItIsMissing)
{
    const ZipModuleApi *api = programModule();
    ASSERT_NE(api, nullptr);
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("book.xlsx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    EXPECT_FALSE(api->openReader(text));
    EXPECT_FALSE(api->openReader(dir.filePath(QStringLiteral("none.xlsx"))));
    EXPECT_EQ(loadZipModule(dir.path()), nullptr);
    EXPECT_EQ(loadZipModule(QStringLiteral("app")), nullptr);
}
