#pragma once

#include "common/SoundModule.h"

#include <QIcon>
#include <QPixmap>

namespace common_ui {

// Installs the Qt side of the common services' seams: the program's own boxes, the progress window,
// file and folder pickers, the sounds (through the sound module) and the shell open. Called once at start-up.
void installCommonUi();

// The sound module in folder (the program's own: the folder of the running executable); null when
// it is missing or does not match the program. It stays loaded.
const common::SoundModuleApi *loadSoundModule(const QString &folder);

// The box icons: 1 information, 2 question, 3 warning, 4 error (32 × 32).
QPixmap iconImage(int image);
// The small mark of a channel without recording (16 × 16).
QIcon noRecordingMark();

} // namespace common_ui
