// A received registration image becomes the working data, or the working data stays as it was.

#include "ImageFixture.h"

#include "common/Globals.h"
#include "registration/ReceivedImage.h"
#include "registration/TourokuClass.h"
#include "registration/TransListClass.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace registration;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bytesOf(const ImageBytes &image) { return QByteArray(reinterpret_cast<const char *>(image.data()), int(image.size())); }

enum class Damage { None, Truncated, BadSum, BadField };

struct Case {
    const char *name;
    ImageBase base;
    bool workBefore;
    Damage damage;
};

class ReceivedImage : public ::testing::TestWithParam<Case> {};

TEST_P(ReceivedImage, LoadsOrLeavesTheWorkingDataAsItWas)
{
    const Case c = GetParam();
    ImageFixture fx;
    // The image: the template's data with one destination, and its own names.
    {
        TransListClass list(fx.workPath());
        ASSERT_TRUE(isListNumber(list.TransSet({QStringLiteral("本社"), QStringLiteral("0312345678"), 0}, 1)));
    }
    TourokuClass packer(fx.workPath());
    auto packed = packer.packImage(QStringLiteral("DEVICE01"), QStringLiteral("sent.ivd"), QStringLiteral("2026/01/02 03:04:05"));
    ASSERT_TRUE(packed.ok());
    ImageBytes image = packed.value();
    QByteArray file = bytesOf(image);
    switch (c.damage) {
    case Damage::None:
        break;
    case Damage::Truncated:
        file.truncate(1000);
        break;
    case Damage::BadSum:
        file[100] = char(file.at(100) ^ 0x5A);
        break;
    case Damage::BadField:
        image[0x043A] = 7; // a use flag that is neither 0 nor 1, under correct block sums
        ImageFixture::fixSums(image);
        file = bytesOf(image);
        break;
    }
    const QString imagePath = fx.file(QStringLiteral("received.dat"));
    writeFile(imagePath, file);

    // The working data before: edited data of its own, or none.
    fx.freshWork();
    {
        TransListClass list(fx.workPath());
        ASSERT_TRUE(isListNumber(list.TransSet({QStringLiteral("支店"), QStringLiteral("0669999999"), 0}, 2)));
    }
    if (!c.workBefore) {
        ASSERT_TRUE(QFile::remove(fx.workPath()));
    }
    const QByteArray before = ImageFixture::readFile(fx.workPath());

    const ImageLoad load = loadReceivedImage(imagePath, c.base);
    if (c.damage == Damage::None && (c.workBefore || c.base == ImageBase::Template)) {
        ASSERT_TRUE(load.ok()) << load.status.error().detail.toStdString();
        EXPECT_EQ(load.ivrFileName, QStringLiteral("DEVICE01"));
        EXPECT_EQ(load.pcFileName, QStringLiteral("sent.ivd"));
        EXPECT_EQ(load.lastUpdateTime, QStringLiteral("2026/01/02 03:04:05"));
        TransListClass list(fx.workPath());
        EXPECT_EQ(list.TransGet(1).value().Tel, QStringLiteral("0312345678"));
        const auto two = list.TransGet(2);
        EXPECT_TRUE(!two.ok() || two.value().isEmpty());
    } else {
        EXPECT_FALSE(load.ok());
        EXPECT_TRUE(load.ivrFileName.isEmpty());
        EXPECT_EQ(QFile::exists(fx.workPath()), c.workBefore);
        EXPECT_EQ(ImageFixture::readFile(fx.workPath()), before);
    }
    // Nothing set aside is left behind.
    EXPECT_EQ(QDir(fx.file(QString())).entryList({QStringLiteral("Work*")}, QDir::Files), c.workBefore || load.ok() ? QStringList{QStringLiteral("Work.dat")} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivedImage,
    ::testing::Values(Case{"fresh", ImageBase::Template, false, Damage::None}, Case{"freshOverOld", ImageBase::Template, true, Damage::None},
                      Case{"over", ImageBase::Current, true, Damage::None},
                      Case{"freshTruncated", ImageBase::Template, true, Damage::Truncated},
                      Case{"freshBadSum", ImageBase::Template, true, Damage::BadSum},
                      Case{"freshBadField", ImageBase::Template, true, Damage::BadField},
                      Case{"freshBadFieldNoWork", ImageBase::Template, false, Damage::BadField},
                      Case{"overBadField", ImageBase::Current, true, Damage::BadField},
                      Case{"overTruncated", ImageBase::Current, true, Damage::Truncated}),
    [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// A working database this PC cannot set aside (the disk full): the operator is told which file
// and that nothing changed; the image is not loaded and the working data is byte for byte as it was
// (were the failed copy taken for done, a fresh database would replace the only copy).
TEST(ReceivedImageOnThisPc, WorkingDataThatCannotBeSetAsideStaysAsItWas)
{
    for (const ImageBase base : {ImageBase::Template, ImageBase::Current}) {
        ImageFixture fx;
        TourokuClass packer(fx.workPath());
        auto packed = packer.packImage(QStringLiteral("DEVICE01"), QStringLiteral("sent.ivd"), QStringLiteral("2026/01/02 03:04:05"));
        ASSERT_TRUE(packed.ok());
        const QString imagePath = fx.file(QStringLiteral("received.dat"));
        writeFile(imagePath, bytesOf(packed.value()));
        {
            TransListClass list(fx.workPath());
            ASSERT_TRUE(isListNumber(list.TransSet({QStringLiteral("支店"), QStringLiteral("0669999999"), 0}, 2)));
        }
        const QByteArray before = ImageFixture::readFile(fx.workPath());
        testsupport::MsgBoxResponder boxes;
        ImageLoad load;
        {
            // No file of this process may grow past half the working database.
            FileSizeLimit full(QFileInfo(fx.workPath()).size() / 2);
            load = loadReceivedImage(imagePath, base);
        }
        EXPECT_FALSE(load.ok());
        EXPECT_TRUE(load.pcFailureShown);
        EXPECT_TRUE(load.ivrFileName.isEmpty());
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("このPCのファイル %1 に書き込めませんでした。\r\n"
                                                            "ディスクの空き容量が足りないか、フォルダーに書き込みできない状態です。\r\n"
                                                            "登録データは変更していません。")
                                                 .arg(fx.workPath() + QStringLiteral(".keep"))});
        EXPECT_EQ(ImageFixture::readFile(fx.workPath()), before);
        EXPECT_EQ(QDir(fx.file(QString())).entryList({QStringLiteral("Work*")}, QDir::Files), QStringList{QStringLiteral("Work.dat")});
    }
}

// Only the set-aside copy of the working data is there (its put-back at start-up failed): it is the
// only copy, and a load keeps it as its copy. A refused image leaves it the working data, byte for
// byte; an accepted one becomes the working data as every read does.
TEST(ReceivedImageOverALoneCopy, NothingOfTheCopyIsLost)
{
    for (const ImageBase base : {ImageBase::Template, ImageBase::Current}) {
        for (const bool refused : {true, false}) {
            SCOPED_TRACE((base == ImageBase::Template ? "into fresh data, " : "into the data being edited, ")
                         + std::string(refused ? "refused" : "accepted"));
            ImageFixture fx;
            TourokuClass packer(fx.workPath());
            auto packed = packer.packImage(QStringLiteral("DEVICE01"), QStringLiteral("sent.ivd"), QStringLiteral("2026/01/02 03:04:05"));
            ASSERT_TRUE(packed.ok());
            ImageBytes image = packed.value();
            if (refused) {
                image[0x043A] = 7; // a use flag that is neither 0 nor 1, under correct block sums
                ImageFixture::fixSums(image);
            }
            const QString imagePath = fx.file(QStringLiteral("received.dat"));
            writeFile(imagePath, bytesOf(image));
            // The interrupted edit, a destination of its own, now only in the copy.
            {
                TransListClass list(fx.workPath());
                ASSERT_TRUE(isListNumber(list.TransSet({QStringLiteral("支店"), QStringLiteral("0669999999"), 0}, 2)));
            }
            const QString kept = fx.workPath() + QStringLiteral(".keep");
            ASSERT_TRUE(QFile::rename(fx.workPath(), kept));
            const QByteArray edit = ImageFixture::readFile(kept);

            testsupport::MsgBoxResponder boxes;
            const ImageLoad load = loadReceivedImage(imagePath, base);
            EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(QDir(fx.file(QString())).entryList({QStringLiteral("Work*")}, QDir::Files), QStringList{QStringLiteral("Work.dat")});
            if (refused || base == ImageBase::Current) {
                // The image does not go into data that is not there: the copy is the working data again.
                EXPECT_FALSE(load.ok());
                EXPECT_EQ(ImageFixture::readFile(fx.workPath()), edit);
            } else {
                ASSERT_TRUE(load.ok()) << load.status.error().detail.toStdString();
                TransListClass list(fx.workPath());
                const auto two = list.TransGet(2);
                EXPECT_TRUE(!two.ok() || two.value().isEmpty());
            }
        }
    }
}

} // namespace
