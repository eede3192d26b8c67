#pragma once

#include "common/mdlSound.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace common {

// The sound system (Qt Multimedia, and the sound server and codec libraries behind it) lives in a
// module of its own beside the programs, loaded when the first sound plays: linking it cost every
// start of the program, and most sessions never play a sound.
struct SoundModuleApi {
    int version;
    // The looping alarm output; beeps stay with the program.
    std::unique_ptr<SoundOutput> (*makeAlarmOutput)();
    // Recordings on the default audio device, µ-law blocks turned into PCM by `decode`. Without a
    // device the `silent` output itself comes back; a device that fails later hands over to it.
    std::unique_ptr<WaveStreamOutput> (*makeWaveStream)(std::unique_ptr<WaveStreamOutput> silent,
                                                        QByteArray (*decode)(const std::uint8_t *block));
};

constexpr int SOUND_MODULE_VERSION = 1;
// The module's file in the program folder and the one function it exports.
constexpr const char *SOUND_MODULE_FILE = "libRUDSound.so";
constexpr const char *SOUND_MODULE_ENTRY = "rudSoundModule";
using SoundModuleEntry = const SoundModuleApi *(*)();

} // namespace common
