#include "common/mdlSound.h"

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
    std::swap(current(), output);
    return output;
}

SoundOutput &soundOutput() { return *current(); }

} // namespace common

void gsbPlayLoopSound(const QString &wavPath) { common::soundOutput().playLoop(wavPath); }

void gsbStopSound() { common::soundOutput().stop(); }
