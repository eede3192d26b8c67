#pragma once

#include <QString>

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

} // namespace common

// Loops a WAV file until gsbStopSound; neither checks the file nor reports a failed playback.
// The window handle of the original is not needed here.
void gsbPlayLoopSound(const QString &wavPath);
void gsbStopSound();
