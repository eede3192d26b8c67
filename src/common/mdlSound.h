#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace common {

// Where the program's own alarm sounds and beeps go. The screen library installs the Qt output at
// start-up; tests install a silent sink that records what was asked.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts the WAV file looping asynchronously, replacing any sound that plays.
    virtual void playLoop(const QString &wavPath) = 0;
    virtual void stop() = 0;
    // The platform's exclamation beep.
    virtual void beep() = 0;
};

// Takes ownership; null puts the silent default back. Returns the previous output.
std::unique_ptr<SoundOutput> setSoundOutput(std::unique_ptr<SoundOutput> output);
SoundOutput &soundOutput();

// One block of recorded sound: 1024 µ-law samples, 128 ms at 8000 samples a second.
constexpr int SOUND_BLOCK_BYTES = 1024;
constexpr int SOUND_BLOCK_MS = 128;

// Where recordings (card channels, voice files on the PC) are streamed to: a queue of µ-law blocks
// that plays in order. The screen library installs the Qt output; without an audio device, and by
// default, a silent output that drains the queue in real time.
class WaveStreamOutput {
public:
    virtual ~WaveStreamOutput() = default;
    // Starts the output; blocks queued afterwards play in order.
    virtual void Play() = 0;
    // Queues one block of SOUND_BLOCK_BYTES µ-law samples.
    virtual void SetWaveData(const std::uint8_t *block) = 0;
    // Blocks queued and not yet played (0 once everything was heard).
    virtual std::uint8_t setbuffers() = 0;
    // Ends the output and drops what is queued.
    virtual void Stop() = 0;
};

// Takes ownership; null puts the silent default back. Returns the previous output.
std::unique_ptr<WaveStreamOutput> setWaveStreamOutput(std::unique_ptr<WaveStreamOutput> output);
WaveStreamOutput &waveStreamOutput();
// A silent output that plays each block for 128 ms of platform::tickMs().
std::unique_ptr<WaveStreamOutput> makeSilentWaveStreamOutput();

// G.711 µ-law to 16-bit linear PCM.
const std::array<std::int16_t, 256> &mulawTable();
// Decodes SOUND_BLOCK_BYTES samples into 2048 bytes of native-endian 16-bit PCM.
QByteArray decodeMulawBlock(const std::uint8_t *block);

} // namespace common

// Loops a WAV file until gsbStopSound; neither checks the file nor reports a failed playback.
void gsbPlayLoopSound(const QString &wavPath);
void gsbStopSound();
