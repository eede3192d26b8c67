// What the simulated device and modem hold: the data is made with the editors' stores and packed
// by the program (RUD_WRITE_IMAGES=1 writes tests/registration/images/simulator.img, which the
// simulators carry); read from the device, it passes the consistency check and writes back as it came.
#include "DeviceSim.h"
#include "ImageFixture.h"
#include "SimulatorData.h"

#include "model/DaySchedule.h"
#include "platform/Clock.h"
#include "registration/TourokuClass.h"
#include "registration/check/CheckDB2File.h"
#include "registration/check/ErrList.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using registration::ImageBytes;

const QDateTime kMade(QDate(2026, 1, 1), QTime(9, 0, 0));

ImageBytes bytesOf(const QByteArray &b) { return ImageBytes(b.begin(), b.end()); }

// The data as the generator makes it, packed at the time the device's header names.
ImageBytes generated(ImageFixture &fx)
{
    platform::setClock([] { return kMade; });
    fx.freshWork();
    {
        auto db = fx.open();
        QString error;
        EXPECT_TRUE(fillSimulatorData(*db, &error)) << error.toStdString();
    }
    TourokuClass t(fx.workPath());
    auto image = t.packImage(QStringLiteral("SIMULATOR"), QStringLiteral("simulated"), QStringLiteral("2026/01/01 09:00:00"));
    EXPECT_TRUE(image.ok()) << image.error().detail.toStdString();
    return image.ok() ? image.value() : ImageBytes(registration::kImageSize, 0);
}

} // namespace

// The simulators' image is the generator's data as the program packs it, byte for byte.
TEST(SimulatorImage, isTheGeneratedDataPacked)
{
    ImageFixture fx;
    const ImageBytes image = generated(fx);
    const QString path = QStringLiteral(RUD_TEST_IMAGES "/simulator.img");
    if (qEnvironmentVariableIsSet("RUD_WRITE_IMAGES")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char *>(image.data()), qint64(image.size()));
        return;
    }
    const QByteArray kept = ImageFixture::readFile(path);
    ASSERT_EQ(kept.size(), registration::kImageSize);
    for (int i = 0; i < registration::kImageSize; ++i)
        ASSERT_EQ(image[size_t(i)], std::uint8_t(kept[i])) << "first difference at 0x" << std::hex << i;
    // The device's own image is that data under the device's header.
    EXPECT_EQ(bytesOf(devicesim::defaultImage()), image);
}

// Read from the device, the data raises no warning of the consistency check (so it can be written
// back at once) and packs back to the bytes the device sent.
TEST(SimulatorImage, readsChecksCleanAndPacksBackUnchanged)
{
    ImageFixture fx;
    const ImageBytes sent = bytesOf(devicesim::defaultImage());
    QString name, pcName, updated;
    {
        TourokuClass t(fx.workPath());
        const auto st = t.unpackImage(sent, name, pcName, updated);
        ASSERT_TRUE(st.ok()) << st.error().detail.toStdString();
    }
    EXPECT_EQ(name, QStringLiteral("SIMULATOR"));
    EXPECT_EQ(pcName, QStringLiteral("simulated"));
    {
        auto db = fx.open();
        const auto r = registration::check::runConsistencyCheck(*db);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        for (const auto &f : r.findings)
            EXPECT_NE(f.level, registration::check::ERRLEVEL_WARNING) << f.message.toStdString();
        // The annual timer runs the weekdays by their schedules.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldTimerUse FROM tblModeUse")).toInt(), 1);
        EXPECT_GT(db->scalar(QStringLiteral("SELECT COUNT(*) FROM tblDayStep WHERE fldPatternNo BETWEEN 1 AND 7")).toInt(), 0);
        // The calendar holds one specific day, the rest of the days follow their weekday.
        const auto days = db->query(QStringLiteral("SELECT fldYear, fldMonth, fldDay, fldPattern FROM tblYear WHERE fldType = 1"));
        ASSERT_EQ(days.size(), 1);
        EXPECT_EQ(days.at(0), (QVariantList{2027, 1, 4, 9}));
    }
    platform::setClock([] { return kMade; });
    TourokuClass t(fx.workPath());
    auto back = t.packImage(name, pcName, updated);
    ASSERT_TRUE(back.ok()) << back.error().detail.toStdString();
    for (int i = 0; i < registration::kImageSize; ++i)
        ASSERT_EQ(back.value()[size_t(i)], sent[size_t(i)]) << "first difference at 0x" << std::hex << i;
}
