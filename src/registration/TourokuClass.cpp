/*
 * Packs the working database into an in-memory image of four checksummed blocks, and spreads such
 * an image back over the database. Both directions run their steps through inWorkTransaction,
 * which opens the connection, commits on success and rolls back when a step throws ImageError. The
 * steps share the connection, the cached tables and the schedule held in members, so they work
 * only between openWork and closeWork. When packing, the block sums come last because they cover
 * what the other steps wrote; when unpacking, checkFrame passes the whole image before the
 * database is opened.
 */
#include "registration/TourokuClass.h"

#include "common/AppVersion.h"
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "model/DaySchedule.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Database.h"
#include "registration/ImageDb.h"
#include "registration/RegistReaders.h"
#include "registration/TransListClass.h"
#include "registration/mdlUsedTrans.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcImage, "rud.registration.image")

using namespace registration;
using namespace registration::detail;

namespace {

// Eleven characters, without the terminating zero. checkFrame compares exactly 11 bytes, and the
// block digit and version follow at offsets 11 and 12, so a different length would shift both.
const char kMagic[] = "RUD-9286DAT";

// ErrFile is for reading or writing the file, ErrFrame for the shape of the image as a whole,
// ErrData for a value that a step refused, and ErrDatabase for opening, beginning or committing.
enum ErrorCode { ErrFile = 1, ErrFrame = 2, ErrData = 3, ErrDatabase = 4 };
static_assert(TourokuClass::ErrNewerData > ErrDatabase);

// Ranges that start as 0x00: the "no guidance" value of the channel-pair bytes lying there.
constexpr std::pair<int, int> kZeroFill[] = {
    {0x170E, 0x1721}, {0x189E, 0x1951}, {0x19D4, 0x19D4}, {0x19D6, 0x19D6}, {0x1AC8, 0x1AC9}, {0x207C, 0x262D},
};

} // namespace

// The global path is read once, here; a later change of gsWorkDatPath does not reach an existing
// object.
TourokuClass::TourokuClass(const QString &workDbPath) : m_workDbPath(workDbPath.isEmpty() ? gsWorkDatPath : workDbPath)
{
}

TourokuClass::~TourokuClass() { closeWork(); }

// On failure m_db stays null and the reason is in error; the numeric code is not passed on. m_conn
// refers to *m_db and m_tables to *m_conn, so they are made in this order.
bool TourokuClass::openWork(QString *error)
{
    int code = 0;
    m_db = platform::Database::open(m_workDbPath, gfnsDbPassword(), platform::Database::Mode::OneThread, &code, error);
    if (!m_db)
        return false;
    m_conn = std::make_unique<Connection>(*m_db);
    m_tables = std::make_unique<PackTables>(*m_conn);
    return true;
}

// Users go before what they use: the cached rows and tables, then the connection, then the
// database. Dropping the caches also makes the next call read fresh rows. Calling it with nothing
// open does no harm, as the destructor does after a finished call.
void TourokuClass::closeWork()
{
    m_schedule.reset();
    m_usedTrans.reset();
    m_settings.reset();
    m_tables.reset();
    m_conn.reset();
    m_db.reset();
}

quint16 TourokuClass::blockSum(const ImageBytes &image, int block)
{
    // Blocks count from 1. The last two bytes of a block are left out because they hold the sum
    // itself. At 255 per byte a block stays far below the 32-bit limit, so only the final cut to
    // 16 bits loses anything.
    const int base = (block - 1) * kBlockSize;
    quint32 sum = 0;
    for (int i = 0; i < kBlockSize - 2; ++i)
        sum += image[base + i];
    return quint16(sum & 0xFFFF);
}

platform::Status TourokuClass::checkFrame(const ImageBytes &image)
{
    // The size comes first, since every later check indexes the image without testing bounds.
    if (image.size() != std::size_t(kImageSize))
        return platform::makeError(ErrFrame, QStringLiteral("image is %1 bytes, not %2").arg(image.size()).arg(kImageSize));
    for (int block = 1; block <= kBlockCount; ++block) {
        const int base = (block - 1) * kBlockSize;
        if (QByteArray(reinterpret_cast<const char *>(&image[base]), 11) != QByteArray(kMagic))
            return platform::makeError(ErrFrame, QStringLiteral("block %1: no block header").arg(block));
        // The number is an ASCII digit, '1' for the first block, so blocks in the wrong order are
        // refused even when their sums are right.
        if (image[base + 11] != '0' + block)
            return platform::makeError(ErrFrame, QStringLiteral("block %1: wrong block number").arg(block));
        // Stored low byte first, as SetBlockSum writes it: bytes 0x34 0x12 give 0x1234.
        const quint16 stored = quint16(image[base + kBlockSize - 2] | (image[base + kBlockSize - 1] << 8));
        if (stored != blockSum(image, block))
            return platform::makeError(ErrFrame, QStringLiteral("block %1: wrong block sum").arg(block));
    }
    // Every block carries the data version; the image is of one version.
    const QByteArray version(reinterpret_cast<const char *>(&image[12]), 3);
    for (int block = 2; block <= kBlockCount; ++block)
        if (QByteArray(reinterpret_cast<const char *>(&image[(block - 1) * kBlockSize + 12]), 3) != version)
            return platform::makeError(ErrFrame, QStringLiteral("block %1: data version differs from block 1").arg(block));
    // Only the first version character is compared with the program. With major version 2, data
    // starting with '3' is refused as newer, while a higher minor part of '2' passes.
    const int major = image[12];
    if (major < '0' || major > '9')
        return platform::makeError(ErrFrame, QStringLiteral("data version not readable"));
    if (major > '0' + appMajorVersion())
        return platform::makeError(ErrNewerData, QStringLiteral("data version %1 is newer than the program's")
                                                     .arg(QString::fromLatin1(version)));
    return {};
}

// Steps report failure by throwing ImageError, not by a return value. Every return path closes the
// connection, and lastError() is fetched before closeWork because m_db is gone afterwards.
platform::Status TourokuClass::inWorkTransaction(const char *refusal, const std::function<void()> &steps)
{
    QString err;
    if (!openWork(&err))
        return platform::makeError(ErrDatabase, err);
    if (!m_db->beginTransaction()) {
        err = m_db->lastError();
        closeWork();
        return platform::makeError(ErrDatabase, err);
    }
    try {
        steps();
        // Kept inside the try and before the commit, so an ImageError raised while flushing rolls
        // everything back too.
        m_conn->flush();
    } catch (const ImageError &e) {
        m_db->rollback();
        closeWork();
        // Keeps the place of the failure for refusal(); the returned error carries just the text.
        m_refusal = e.where;
        qCWarning(lcImage) << refusal << e.detail;
        return platform::makeError(ErrData, e.detail);
    }
    if (!m_db->commit()) {
        err = m_db->lastError();
        m_db->rollback();
        closeWork();
        return platform::makeError(ErrDatabase, err);
    }
    closeWork();
    return {};
}

platform::Result<ImageBytes> TourokuClass::packImage(const QString &IVRFileName, const QString &PCFileName,
                                                     const QString &LastUpdateTime)
{
    // Bytes that no step writes stay 0xFF.
    ImageBytes image(kImageSize, 0xFF);
    // The calendar step writes the base year and the derived schedule flags: one transaction,
    // so a failed pack leaves the working database as it was.
    if (auto st = inWorkTransaction("pack failed:", [&] { packSteps(image, IVRFileName, PCFileName, LastUpdateTime); });
        !st)
        return st.error();
    return image;
}

void TourokuClass::packSteps(ImageBytes &image, const QString &ivrName, const QString &pcName, const QString &lastUpdate)
{
    // Done before the steps, so that they can overwrite parts of these ranges. Both ends are
    // inclusive, hence the + 1: {0x19D4, 0x19D4} clears one byte.
    for (const auto &[from, to] : kZeroFill)
        std::fill(image.begin() + from, image.begin() + to + 1, 0x00);
    const QByteArray version = platform::cp932::encode(dataVersion());
    // Three bytes is all the header has for the version, and checkFrame compares these same three
    // across the blocks. A shorter version leaves 0xFF behind it.
    if (version.size() > 3)
        fail(QStringLiteral("data version \"%1\" is longer than 3 bytes").arg(QString::fromLatin1(version)));
    for (int block = 1; block <= kBlockCount; ++block) {
        const QByteArray header = QByteArray(kMagic) + char('0' + block) + version;
        putBytes(image, (block - 1) * kBlockSize, header);
    }

    m_schedule = std::make_unique<ScheduleSource>();
    // The order matters from here on: TensouSetting2File fills the ring tones that Sentaku2File,
    // Tree2File and Direct2File take, and Message2File reads v as the earlier steps left it.
    PackValues v;
    Header2File(image, ivrName, pcName, lastUpdate);
    LineSetting2File(image);
    SystemSetting2File(image);
    ModeUse2File(image);
    TensouSetting2File(image, v.sentakuRingTone, v.treeRingTone, v.directRingTone);
    Sentaku2File(image, v);
    Tree2File(image, v);
    Direct2File(image, v.directRingTone);
    CS2File(image);
    Outou2File(image);
    TransList2File(image, v);
    Message2File(image, v);
    Year2File(image);
    DayStep2File(image);
    Syukujitu2File(image);
    DayPattern2File(image);
    // Must stay last; a byte changed after this would make checkFrame refuse the block.
    SetBlockSum(image);
}

platform::Status TourokuClass::DB2FILE(const QString &SaveAs, const QString &IVRFileName, const QString &PCFileName,
                                       const QString &LastUpdateTime)
{
    auto image = packImage(IVRFileName, PCFileName, LastUpdateTime);
    if (!image)
        return image.error();
    QSaveFile f(SaveAs);
    if (!f.open(QIODevice::WriteOnly))
        return platform::makeError(ErrFile, QStringLiteral("cannot write %1: %2").arg(SaveAs, f.errorString()));
    // The result needs no test here: QSaveFile remembers a failed write, and commit() then returns
    // false without replacing the old file.
    f.write(reinterpret_cast<const char *>(image.value().data()), kImageSize);
    if (!f.commit())
        return platform::makeError(ErrFile, QStringLiteral("cannot write %1: %2").arg(SaveAs, f.errorString()));
    return {};
}

platform::Status TourokuClass::FILE2DB(const QString &LoadAs, QString &resIVRFileName, QString &resPCFileName,
                                       QString &resLastUpdateTime)
{
    // Cleared here as well as in unpackImage, because the returns below come before that call and
    // would otherwise leave an older refusal standing.
    m_refusal = {};
    QFile f(LoadAs);
    if (!f.open(QIODevice::ReadOnly))
        return platform::makeError(ErrFile, QStringLiteral("cannot read %1: %2").arg(LoadAs, f.errorString()));
    if (f.size() != kImageSize) {
        m_refusal.field = ImageRefusal::Field::Frame;
        return platform::makeError(ErrFrame, QStringLiteral("%1 is %2 bytes, not %3").arg(LoadAs).arg(f.size()).arg(kImageSize));
    }
    const QByteArray bytes = f.read(kImageSize);
    // The size was right, so a short read is a file error and not a refused frame.
    if (bytes.size() != kImageSize)
        return platform::makeError(ErrFile, QStringLiteral("cannot read %1").arg(LoadAs));
    const ImageBytes image(bytes.begin(), bytes.end());
    return unpackImage(image, resIVRFileName, resPCFileName, resLastUpdateTime);
}

platform::Status TourokuClass::unpackImage(const ImageBytes &image, QString &resIVRFileName, QString &resPCFileName,
                                           QString &resLastUpdateTime)
{
    m_refusal = {};
    if (auto st = checkFrame(image); !st) {
        m_refusal.field = ImageRefusal::Field::Frame;
        return st;
    }
    // The steps fill local strings, and the caller's are set only after the commit; on failure
    // they keep their old values.
    QString ivr, pc, last;
    if (auto st = inWorkTransaction("image refused:", [&] { unpackSteps(image, ivr, pc, last); }); !st)
        return st;
    resIVRFileName = ivr;
    resPCFileName = pc;
    resLastUpdateTime = last;
    return {};
}

void TourokuClass::unpackSteps(const ImageBytes &image, QString &ivrName, QString &pcName, QString &lastUpdate)
{
    // The selection and tree steps collect channel flags here and File2Message writes them, so it
    // has to run after both. Leftovers of an earlier, refused image must not get in.
    m_messageUse.clear();
    File2Header(image, ivrName, pcName, lastUpdate);
    File2LineSetting(image);
    File2SystemSetting(image);
    File2ModeUse(image);
    File2TensouSetting(image);
    File2Sentaku(image);
    File2Tree(image);
    File2Direct(image);
    File2CS(image);
    File2Outou(image);
    File2TransList(image);
    File2Message(image);
    File2Year(image);
    File2DayStep(image);
    File2Syukujitu(image);
    File2DayPattern(image);
}

QString TourokuClass::dataVersion()
{
    const KeyedTable &spare = m_tables->get(QStringLiteral("tblSpare"), {QStringLiteral("fldItemNo"), QStringLiteral("fldValue")});
    // The first row numbered 3 wins. Without one the pack fails, since every block header needs
    // the version.
    for (int i = 0; i < spare.count(); ++i)
        if (isNumber(spare.at(i, 0), 3))
            return textOf(spare.at(i, 1));
    fail(QStringLiteral("tblSpare fldItemNo=3 (data version) is missing"));
}

void TourokuClass::Header2File(ImageBytes &image, const QString &ivrName, const QString &pcName, const QString &lastUpdate)
{
    // Both cut on a character boundary.
    putBytes(image, 0x0010, platform::cp932::fixed(ivrName, 12, ' '));
    putBytes(image, 0x6E10, platform::cp932::fixed(pcName, 512));

    const QDateTime now = platform::now();
    const int year = now.date().year();
    // The image keeps two year digits, counted from 2000: 2024 is stored as 24, in BCD 0x24.
    if (year < 2000 || year > 2099)
        fail(QStringLiteral("the clock's year %1 has no place in the image").arg(year));
    const int made[6] = {year - 2000, now.date().month(), now.date().day(), now.time().hour(), now.time().minute(),
                         now.time().second()};
    for (int i = 0; i < 6; ++i)
        image[0x001C + i] = toBcd(made[i]);

    // Six zero bytes mean that there is no last update; File2Header turns a leading 0x00 back into
    // an empty string.
    if (lastUpdate.isEmpty()) {
        std::fill(image.begin() + 0x7010, image.begin() + 0x7016, 0x00);
    } else {
        const QDateTime t = QDateTime::fromString(lastUpdate, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        if (!t.isValid())
            fail(QStringLiteral("last update time \"%1\" is no date and time").arg(lastUpdate));
        const int v[6] = {t.date().year() % 100, t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                          t.time().second()};
        for (int i = 0; i < 6; ++i)
            image[0x7010 + i] = toBcd(v[i]);
    }
}

namespace {

// Header names are shown and written back: control bytes and bytes that are no text are left out,
// so that a name read from an image packs again to the same name.
QString headerText(const QByteArray &bytes)
{
    QString text = platform::cp932::decode(bytes);
    text.removeIf([](QChar c) { return c == QChar::ReplacementCharacter || c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return text;
}

} // namespace

void TourokuClass::File2Header(const ImageBytes &image, QString &ivrName, QString &pcName, QString &lastUpdate)
{
    QString name = headerText(QByteArray(reinterpret_cast<const char *>(&image[0x0010]), 12));
    // Takes off the spaces that Header2File pads the 12 bytes with.
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    ivrName = name;

    QByteArray pc;
    // Filler is skipped wherever it lies, not just at the end. Neither value occurs inside a
    // double-byte CP932 character, so no character is split.
    for (int i = 0; i < 512; ++i)
        if (image[0x6E10 + i] != 0x00 && image[0x6E10 + i] != 0xFF)
            pc.append(char(image[0x6E10 + i]));
    pcName = headerText(pc);

    lastUpdate.clear();
    // The first byte decides alone: 0x00 or 0xFF means no time was stored, and the other five are
    // not looked at.
    if (image[0x7010] != 0x00 && image[0x7010] != 0xFF) {
        int v[6];
        for (int i = 0; i < 6; ++i) {
            v[i] = fromBcd(image[0x7010 + i]);
            if (v[i] < 0)
                fail(QStringLiteral("last update time: byte %1 is no BCD number").arg(0x7010 + i, 0, 16));
        }
        // BCD digits alone do not make a date: a month byte of 0x13 reads as 13 and is refused
        // here.
        const QDate d(2000 + v[0], v[1], v[2]);
        const QTime t(v[3], v[4], v[5]);
        if (!d.isValid() || !t.isValid())
            fail(QStringLiteral("last update time is no date and time"));
        lastUpdate = QDateTime(d, t).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
}

void TourokuClass::SetBlockSum(ImageBytes &image)
{
    for (int block = 1; block <= kBlockCount; ++block) {
        const quint16 sum = blockSum(image, block);
        // Block 1 keeps its sum at 0x3FFE and 0x3FFF, low byte first. These two bytes are outside
        // blockSum, so writing them does not alter the result.
        const int at = block * kBlockSize - 2;
        image[at] = std::uint8_t(sum & 0xFF);
        image[at + 1] = std::uint8_t(sum >> 8);
    }
}
