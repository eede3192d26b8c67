// The sound module beside the program: found and used in the program folder; where it is missing
// the sounds are simply absent and nothing else fails.
#include "common/CommonUi.h"
#include "common/SoundModule.h"
#include "common/mdlSound.h"
#include "platform/Clock.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Plays one block of silence through the stream with the tick clock held still: one block queued,
// none once stopped.
void playOneBlock(common::WaveStreamOutput &stream)
{
    qint64 now = 1000;
    platform::setTickClock([&] { return now; });
    std::uint8_t block[common::SOUND_BLOCK_BYTES];
    std::memset(block, 0xFF, sizeof block);
    stream.Play();
    stream.SetWaveData(block);
    QVERIFY(stream.setbuffers() <= 1);
    stream.Stop();
    QCOMPARE(int(stream.setbuffers()), 0);
    platform::setTickClock({});
}

} // namespace

class tst_SoundModule : public QObject {
    Q_OBJECT

private slots:
    void loadsFromTheProgramFolder()
    {
        const common::SoundModuleApi *api = common_ui::loadSoundModule(QStringLiteral(RUD_APP_DIR_PATH));
        QVERIFY(api);
        QCOMPARE(api->version, common::SOUND_MODULE_VERSION);
        QCOMPARE(common_ui::loadSoundModule(QStringLiteral(RUD_APP_DIR_PATH)), api);

        auto alarm = api->makeAlarmOutput();
        QVERIFY(alarm);
        alarm->playLoop(QStringLiteral(RUD_APP_DIR_PATH "/Alarm.wav"));
        alarm->stop();

        auto stream = api->makeWaveStream(common::makeSilentWaveStreamOutput(), common::decodeMulawBlock);
        QVERIFY(stream);
        playOneBlock(*stream);
    }

    void missingModuleLeavesSoundAbsent()
    {
        QTemporaryDir empty;
        QVERIFY(!common_ui::loadSoundModule(empty.path()));
        QVERIFY(!common_ui::loadSoundModule(QStringLiteral("app")));

        // The test program's own folder holds no module: the program's outputs stay silent.
        QVERIFY(!QFile::exists(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(common::SOUND_MODULE_FILE)));
        const common_ui::CommonUi commonUi;
        common::soundOutput().playLoop(QStringLiteral(RUD_APP_DIR_PATH "/Alarm.wav"));
        common::soundOutput().stop();
        playOneBlock(common::waveStreamOutput());
    }
};

QTEST_MAIN(tst_SoundModule)
#include "tst_SoundModule.moc"
