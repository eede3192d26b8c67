// The registration image reader: any bytes as a received or card-read image, unpacked into a
// scratch working database. A refused image leaves Work.dat as it was; an accepted one packs
// to an image that reads and packs to itself. The field decoders below it are fed the same bytes.
//
// Input: the image; with one byte more (65537 in all), that last byte's bit 0 sets the block
// sums and bit 1 the block headers, so the fuzzer reaches the fields behind the frame check.
// RUD_FUZZ_SEEDS=<folder> writes a packed template image there as a seed and stops.
#include "FuzzSupport.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "registration/ImageCodec.h"
#include "registration/TourokuClass.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace registration;

namespace {

QString workPath() { return platform::appFile(QStringLiteral("Work.dat")); }

const QByteArray &pristine()
{
    static const QByteArray bytes = [] {
        resetGlobals();
        platform::setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
        FUZZ_CHECK(gfnfCreateWorkDB());
        gsWorkDatPath = workPath();
        return fuzz::readFile(workPath());
    }();
    return bytes;
}

void writeSeeds(const QString &folder)
{
    TourokuClass t(workPath());
    auto packed = t.packImage(QStringLiteral("001"), QStringLiteral("seed.ivd"), QStringLiteral("2024/05/06 07:08:09"));
    FUZZ_CHECK(packed.ok());
    QByteArray bytes(reinterpret_cast<const char *>(packed.value().data()), qsizetype(packed.value().size()));
    QDir().mkpath(folder);
    FUZZ_CHECK(fuzz::writeFile(folder + QStringLiteral("/template.img"), bytes));
    FUZZ_CHECK(fuzz::writeFile(folder + QStringLiteral("/template-fixed.img"), bytes + QByteArray(1, '\x03')));
    std::_Exit(0); // past the fuzzer's exit check
}

void frame(ImageBytes &image, int mode)
{
    for (int block = 1; block <= kBlockCount; ++block) {
        const int base = (block - 1) * kBlockSize;
        if (mode & 2) {
            const QByteArray header = QByteArray("RUD-9286DAT") + char('0' + block) + "100";
            std::copy(header.begin(), header.end(), image.begin() + base);
        }
        if (mode & 1) {
            const quint16 sum = TourokuClass::blockSum(image, block);
            image[std::size_t(base + kBlockSize - 2)] = std::uint8_t(sum & 0xFF);
            image[std::size_t(base + kBlockSize - 1)] = std::uint8_t(sum >> 8);
        }
    }
}

void decoders(const uint8_t *data, size_t size)
{
    for (size_t at = 0; at + kTelWidth <= size && at < 64 * kTelWidth; at += kTelWidth) {
        const QString tel = UnpackTel(data + at, kTelWidth);
        FUZZ_CHECK(tel.size() <= 2 * kTelWidth);
        if (isPackedTel(data + at, kTelWidth))
            FUZZ_CHECK(PackTel(tel, kTelWidth) == QByteArray(reinterpret_cast<const char *>(data + at), kTelWidth));
    }
    for (size_t at = 0; at + kNameWidth <= size && at < 64 * kNameWidth; at += kNameWidth)
        FUZZ_CHECK(!unpackName(data + at).contains(QChar(0)));
    for (size_t i = 0; i < size && i < 256; ++i) {
        const int v = fromBcd(data[i]);
        if (v >= 0)
            FUZZ_CHECK(toBcd(v) == data[i]);
        int high = 0, low = 0;
        DecodeChPair(data[i], high, low);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), fuzz::appDir(), true);
    (void)ready;
    static const QString file = platform::appFile(QStringLiteral("Work/Test.dat"));
    const QByteArray &clean = pristine();
    if (const QByteArray seeds = qgetenv("RUD_FUZZ_SEEDS"); !seeds.isEmpty())
        writeSeeds(QString::fromLocal8Bit(seeds));

    decoders(data, size);
    ImageBytes image(data, data + size);
    if (size == std::size_t(kImageSize) + 1) {
        image.pop_back();
        frame(image, data[size - 1]);
    }
    FUZZ_CHECK(fuzz::writeFile(file, QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(image.size()))));

    TourokuClass t(workPath());
    QString ivr, pc, last;
    const platform::Status st = t.FILE2DB(file, ivr, pc, last);
    if (!st.ok()) {
        FUZZ_CHECK(fuzz::readFile(workPath()) == clean);
        return 0;
    }
    // The reader is lenient where devices differ (a name filled with 0xFF, a flag byte above 1), so
    // the image packed from what it read is the normal form: read again, it packs to itself.
    auto packed = t.packImage(ivr, pc, last);
    FUZZ_CHECK(packed.ok());
    const ImageBytes first = packed.value();
    FUZZ_CHECK(fuzz::writeFile(file, QByteArray(reinterpret_cast<const char *>(first.data()), qsizetype(first.size()))));
    QString ivr2, pc2, last2;
    FUZZ_CHECK(t.FILE2DB(file, ivr2, pc2, last2).ok());
    if (!(ivr2 == ivr && pc2 == pc && last2 == last))
        std::fprintf(stderr, "read [%s][%s][%s], then [%s][%s][%s]\n", qPrintable(ivr), qPrintable(pc), qPrintable(last), qPrintable(ivr2),
                     qPrintable(pc2), qPrintable(last2));
    FUZZ_CHECK(ivr2 == ivr && pc2 == pc && last2 == last);
    auto again = t.packImage(ivr2, pc2, last2);
    FUZZ_CHECK(again.ok());
    if (again.value() != first) {
        // Where the two differ, for whoever looks at the finding.
        int shown = 0;
        for (std::size_t i = 0; i < first.size() && shown < 16; ++i)
            if (again.value()[i] != first[i] && ++shown)
                std::fprintf(stderr, "offset 0x%04zx: packed %02x, then %02x\n", i, first[i], again.value()[i]);
    }
    FUZZ_CHECK(again.value() == first);
    FUZZ_CHECK(fuzz::writeFile(workPath(), clean));
    return 0;
}
