/*
 * Holds the program's two replaceable sound outputs, one for looping alarms and beeps and one for
 * streamed recordings, and decodes µ-law blocks to PCM. Both start as silent outputs and are
 * swapped through their setters, so callers have an output to call even when none was installed.
 */
#include "common/mdlSound.h"

#include <algorithm>

#include <QByteArray>

#include "platform/Clock.h"

namespace common {

namespace {

class SilentOutput final : public SoundOutput {
public:
    void playLoop(const QString &) override {}
    void stop() override {}
    void beep() override {}
};

std::unique_ptr<SoundOutput> &current()
{
    static std::unique_ptr<SoundOutput> output = std::make_unique<SilentOutput>();
    return output;
}

} // namespace

std::unique_ptr<SoundOutput> setSoundOutput(std::unique_ptr<SoundOutput> output)
{
    if (!output)
        output = std::make_unique<SilentOutput>();
    // After the swap, output holds the previous object. References taken earlier from
    // soundOutput() stay valid only as long as the caller keeps it.
    std::swap(current(), output);
    return output;
}

SoundOutput &soundOutput() { return *current(); }

namespace {

// Each queued block ends 128 ms after the one before it, or after now when the queue ran dry.
class SilentWaveStream final : public WaveStreamOutput {
public:
    void Play() override { m_playing = true; }
    void SetWaveData(const std::uint8_t *) override
    {
        const qint64 now = platform::tickMs();
        // Two blocks queued at tick 1000 end at 1128 and 1256. After a pause the time counts from
        // now, so an idle gap does not shorten the new block.
        m_endMs = std::max(m_endMs, now) + SOUND_BLOCK_MS;
    }
    std::uint8_t setbuffers() override
    {
        const qint64 left = m_endMs - platform::tickMs();
        if (left <= 0)
            return 0;
        // Rounds up, so a block still playing counts as queued: 200 ms left gives 2. The cap keeps
        // a long queue from wrapping round in the 8-bit result.
        return std::uint8_t(std::min<qint64>(255, (left + SOUND_BLOCK_MS - 1) / SOUND_BLOCK_MS));
    }
    void Stop() override
    {
        m_playing = false;
        m_endMs = 0;
    }

private:
    bool m_playing = false;
    qint64 m_endMs = 0;
};

std::unique_ptr<WaveStreamOutput> &currentStream()
{
    static std::unique_ptr<WaveStreamOutput> output = makeSilentWaveStreamOutput();
    return output;
}

std::array<std::int16_t, 256> buildMulawTable()
{
    std::array<std::int16_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        // µ-law bytes are stored inverted. Byte 0x00 becomes 0xFF: exponent 7, mantissa 15, so
        // (120 + 132) << 7 is 32256, less 132 is 32124, and the sign bit makes it -32124. Byte
        // 0xFF gives 0.
        const int u = ~i & 0xFF;
        const int exponent = (u >> 4) & 0x07;
        const int mantissa = u & 0x0F;
        const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
        t[std::size_t(i)] = std::int16_t((u & 0x80) ? -magnitude : magnitude);
    }
    return t;
}

} // namespace

std::unique_ptr<WaveStreamOutput> makeSilentWaveStreamOutput() { return std::make_unique<SilentWaveStream>(); }

std::unique_ptr<WaveStreamOutput> setWaveStreamOutput(std::unique_ptr<WaveStreamOutput> output)
{
    if (!output)
        output = makeSilentWaveStreamOutput();
    std::swap(currentStream(), output);
    return output;
}

WaveStreamOutput &waveStreamOutput() { return *currentStream(); }

const std::array<std::int16_t, 256> &mulawTable()
{
    static const std::array<std::int16_t, 256> table = buildMulawTable();
    return table;
}

QByteArray decodeMulawBlock(const std::uint8_t *block)
{
    // Left uninitialized because the loop writes every sample. The block must hold
    // SOUND_BLOCK_BYTES bytes, as no length is passed.
    QByteArray pcm(SOUND_BLOCK_BYTES * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<std::int16_t *>(pcm.data());
    const auto &table = mulawTable();
    for (int i = 0; i < SOUND_BLOCK_BYTES; ++i)
        out[i] = table[block[i]];
    return pcm;
}

} // namespace common

void gsbPlayLoopSound(const QString &wavPath) { common::soundOutput().playLoop(wavPath); }

void gsbStopSound() { common::soundOutput().stop(); }
