#pragma once

#include "common/SoundModule.h"

#include <QIcon>
#include <QPixmap>

class QFileDialog;

namespace common_ui {

// The Qt side of the common services' seams: the program's own boxes, the progress window, file and
// folder pickers and the sounds (through the sound module), installed while it lives. Made once at
// start-up after the application object and ended before it: its end stops the sounds and destroys
// their outputs, closes a box or progress window still open and puts the silent defaults back, so
// that no multimedia object or window outlives the application (they cannot end after it).
class [[nodiscard]] CommonUi {
public:
    CommonUi();
    ~CommonUi();
    CommonUi(const CommonUi &) = delete;
    CommonUi &operator=(const CommonUi &) = delete;
};

// The sound module in folder (the program's own: the folder of the running executable); null when
// it is missing or does not match the program. It stays loaded.
const common::SoundModuleApi *loadSoundModule(const QString &folder);

// A file or folder picker in the program's language: its list's sizes, file types and dates in
// Japanese, as the toolkit's own words and the program's dates ("0 バイト", "フォルダ",
// "2026/03/04 5:06"). Called before
// the picker is shown; the rest of its texts come from the toolkit's Japanese catalogue.
void useProgramLanguage(QFileDialog &picker);

// The box icons: 1 information, 2 question, 3 warning, 4 error (32 × 32).
QPixmap iconImage(int image);
// The small mark of a channel without recording (16 × 16).
QIcon noRecordingMark();

} // namespace common_ui
