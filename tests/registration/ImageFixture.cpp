#include "ImageFixture.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Clock.h"
#include "registration/TourokuClass.h"

#include <QFile>

#include <gtest/gtest.h>

ImageFixture::ImageFixture()
{
    resetGlobals();
    platform::setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
    freshWork();
}

ImageFixture::~ImageFixture() { platform::setClock({}); }

void ImageFixture::freshWork()
{
    const bool made = gfnfCreateWorkDB();
    EXPECT_TRUE(made);
    gsWorkDatPath = workPath();
}

std::unique_ptr<platform::Database> ImageFixture::open() const
{
    auto db = platform::Database::open(workPath(), gfnsDbPassword());
    EXPECT_TRUE(db);
    return db;
}

void ImageFixture::exec(const QString &sql, const QVariantList &params) const
{
    auto db = open();
    EXPECT_TRUE(db->execute(sql, params)) << sql.toStdString() << " " << db->lastError().toStdString();
}

QVariant ImageFixture::value(const QString &sql, const QVariantList &params) const { return open()->scalar(sql, params); }

QVector<QVariantList> ImageFixture::rows(const QString &sql, const QVariantList &params) const
{
    bool ok = false;
    auto r = open()->query(sql, params, &ok);
    EXPECT_TRUE(ok) << sql.toStdString();
    return r;
}

registration::ImageBytes ImageFixture::pack() const
{
    TourokuClass t(workPath());
    auto image = t.packImage(QStringLiteral("RUD"), QStringLiteral("test.ivd"), QString());
    EXPECT_TRUE(image.ok()) << image.error().detail.toStdString();
    return image.ok() ? image.value() : registration::ImageBytes(registration::kImageSize, 0);
}

void ImageFixture::fixSums(registration::ImageBytes &image)
{
    for (int block = 1; block <= 4; ++block) {
        const quint16 sum = TourokuClass::blockSum(image, block);
        image[block * registration::kBlockSize - 2] = std::uint8_t(sum & 0xFF);
        image[block * registration::kBlockSize - 1] = std::uint8_t(sum >> 8);
    }
}

QByteArray ImageFixture::readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
