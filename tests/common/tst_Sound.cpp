// Streamed sound: the µ-law table, the silent output's real-time drain and PC playback of a file.

#include "common/PcPlayback.h"
#include "common/mdlSound.h"
#include "platform/Clock.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// G.711 µ-law as the recommendation writes it, independently of the program's table.
int g711(int byte)
{
    // The complement undoes the inversion of the stored byte, and the mask drops the high bits
    // that ~ sets in an int. Byte 0x00 gives u = 0xFF: t = 120 + 132 = 252, shifted left by 7 is
    // 32256, and the set sign bit yields 132 - 32256 = -32124.
    const int u = ~byte & 0xFF;
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) ? (0x84 - t) : (t - 0x84);
}

TEST(Sound, MulawTableIsG711)
{
    const auto &table = common::mulawTable();
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(table[size_t(b)], g711(b)) << b;
    EXPECT_EQ(table[0x00], -32124);
    EXPECT_EQ(table[0x80], 32124);
    EXPECT_EQ(table[0xFF], 0); // silence
    EXPECT_EQ(table[0xFE], 8);
    EXPECT_EQ(table[0x7E], -8);

    // The first 256 positions each hold their own index, so the sample decoded at position 0x80
    // must equal the table entry for byte 0x80.
    uint8_t block[common::SOUND_BLOCK_BYTES];
    for (int i = 0; i < common::SOUND_BLOCK_BYTES; ++i)
        block[i] = uint8_t(i);
    const QByteArray pcm = common::decodeMulawBlock(block);
    ASSERT_EQ(pcm.size(), 2 * common::SOUND_BLOCK_BYTES);
    int16_t s[2];
    // The decoded block is raw bytes with two to a sample, hence the doubled offset. Copying reads
    // them as int16_t without relying on the buffer's alignment.
    std::memcpy(s, pcm.constData() + 2 * 0x80, sizeof s);
    EXPECT_EQ(s[0], 32124);
    EXPECT_EQ(s[1], g711(0x81));
}

TEST(Sound, SilentOutputDrainsInRealTime)
{
    qint64 now = 0;
    platform::setTickClock([&] { return now; });
    auto out = common::makeSilentWaveStreamOutput();
    const uint8_t block[common::SOUND_BLOCK_BYTES] = {};
    out->Play();
    EXPECT_EQ(out->setbuffers(), 0);
    for (int i = 0; i < 3; ++i)
        out->SetWaveData(block);
    EXPECT_EQ(out->setbuffers(), 3);
    // Each block lasts 128 ticks, so three queued at 0 end at 128, 256 and 384. A block leaves the
    // count exactly on its last tick: 383 still reports one, 384 none.
    now = 128;
    EXPECT_EQ(out->setbuffers(), 2);
    now = 383;
    EXPECT_EQ(out->setbuffers(), 1);
    now = 384;
    EXPECT_EQ(out->setbuffers(), 0);
    // A block given after the queue ran dry plays from then on.
    now = 1000;
    out->SetWaveData(block);
    // Timed from 1000, the block ends at 1128, so one tick earlier it still counts. Timed from the
    // old end at 384, it would already be gone.
    now = 1127;
    EXPECT_EQ(out->setbuffers(), 1);
    out->Stop();
    EXPECT_EQ(out->setbuffers(), 0);
    // The installed clock refers to the local variable now, so it has to be replaced before this
    // function returns.
    platform::setTickClock({});
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    // Lowest byte first, as RIFF stores its sizes: 16 becomes 10 00 00 00.
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// A µ-law file: fmt, a LIST chunk before the data, the data, and a chunk after it.
QByteArray waveWith(const QByteArray &data, bool withData = true)
{
    QByteArray fmt = QByteArray::fromHex("07000100401f0000401f000001000800");
    QByteArray body = "WAVE" + QByteArray("fmt ") + le32(16) + fmt + "LIST" + le32(4) + "INFO";
    // An odd chunk is followed by a pad byte that its size doesn't count, so the next chunk starts
    // at an even offset. The player must not play that byte.
    if (withData)
        body += "data" + le32(quint32(data.size())) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    body += "note" + le32(8) + QByteArray(8, '\x55');
    return "RIFF" + le32(quint32(body.size())) + body;
}

QByteArray samples(int n)
{
    QByteArray d(n, '\0');
    // Values run from 0x10 to 0xEF and repeat every 224 bytes, so 0xFF silence can't be mistaken
    // for data. As 1024 is no multiple of 224, neighbouring blocks differ and a repeated or
    // swapped one shows.
    for (int i = 0; i < n; ++i)
        d[i] = char(0x10 + i % 0xE0);
    return d;
}

class PcPlaybackTest : public ::testing::Test {
protected:
    PcPlaybackTest() { testsupport::coreApp(); }
    QString file(const QByteArray &bytes)
    {
        const QString p = dir.filePath(QStringLiteral("m.wav"));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // f closes on leaving the scope, so the bytes are written out before the caller opens the
        // path.
        return p;
    }
    // Plays to the end with the queue drained as needed; the number of ticks taken.
    static int playOut(common::PcPlayback &player, testsupport::WaveStreamRecorder &out)
    {
        int ticks = 0;
        while (player.isPlaying() && ticks < 1000) {
            // Long files fill the queue to 15 and are relieved five blocks at a time. Short ones
            // never get that far, so the drain on every seventh tick empties their queue.
            if (out.queued() >= 15)
                out.drain(5);
            else if (ticks % 7 == 6)
                out.drain();
            player.tmrSound_Timer();
            ++ticks;
        }
        return ticks;
    }

    QTemporaryDir dir;
    testsupport::WaveStreamRecorder sound;
};

TEST_F(PcPlaybackTest, PlaysExactlyTheDataChunkPaddedWithSilence)
{
    // Lengths: short of one block, whole blocks, and whole blocks plus a remainder.
    for (int n : {1, 500, 1024, 2048, 2048 + 300, 20 * 1024 + 7}) {
        testsupport::WaveStreamRecorder out; // a sink of its own for each length
        common::PcPlayback player;
        const QByteArray data = samples(n);
        ASSERT_TRUE(player.start(file(waveWith(data)))) << n;
        EXPECT_TRUE(player.timer()->isActive());
        EXPECT_EQ(out.blocks().size(), 1) << "the first block at once";
        bool finished = false;
        QObject::connect(&player, &common::PcPlayback::finished, [&] { finished = true; });
        playOut(player, out);
        EXPECT_TRUE(finished) << n;
        EXPECT_FALSE(player.timer()->isActive());
        // Rounds up to whole blocks: 2348 bytes give 3 blocks, so the last one ends in 3072 - 2348
        // = 724 bytes of silence.
        const int blocks = (n + 1023) / 1024;
        EXPECT_EQ(out.bytes(), data + QByteArray(blocks * 1024 - n, '\xFF')) << n;
        EXPECT_EQ(out.plays(), 1);
        EXPECT_EQ(out.stops(), 1);
    }
}

TEST_F(PcPlaybackTest, FullQueueWaitsAndStopEndsAtOnce)
{
    common::PcPlayback player;
    ASSERT_TRUE(player.start(file(waveWith(samples(40 * 1024)))));
    // Nothing drains here and the file holds 40 blocks, so only the full queue can hold the count
    // at 15, the block sent by start included.
    for (int i = 0; i < 30; ++i)
        player.tmrSound_Timer();
    EXPECT_EQ(sound.blocks().size(), 15) << "the feed stops while the output reports a full queue";
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(sound.stops(), 1);
    player.stop();
    EXPECT_EQ(sound.stops(), 1) << "stop when nothing plays changes nothing";
}

TEST_F(PcPlaybackTest, FileWithoutDataIsRefused)
{
    common::PcPlayback player;
    EXPECT_FALSE(player.start(file(waveWith(QByteArray(), false))));
    // A data chunk of length zero is refused just like a missing one, before the output is told to
    // play.
    EXPECT_FALSE(player.start(file(waveWith(QByteArray()))));
    EXPECT_FALSE(player.start(dir.filePath(QStringLiteral("missing.wav"))));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(sound.plays(), 0);
    EXPECT_TRUE(sound.blocks().isEmpty());
}

} // namespace
