#pragma once

#include "platform/Result.h"
#include "registration/ImageRefusal.h"

#include <QString>

namespace registration {

// What a received registration image is unpacked into.
enum class ImageBase {
    Template, // a fresh working database made from the template
    Current,  // the working data being edited
};

struct ImageLoad {
    platform::Status status;  // ok, or why nothing was loaded
    // A step on this PC failed (the working data could not be set aside, or no fresh working
    // database could be made) and its message was shown; the image itself was not judged.
    bool pcFailureShown = false;
    ImageRefusal refusal;      // where a refused image went wrong
    // The image's current-file strings, when it was loaded.
    QString ivrFileName;
    QString pcFileName;
    QString lastUpdateTime;

    bool ok() const { return status.ok(); }
    // Refused because a newer program made the data.
    bool newerData() const;
};

// Error codes of loadReceivedImage besides those of TourokuClass.
constexpr int ErrWorkDbNotMade = 101;
constexpr int ErrWorkDataBusy = 102;
constexpr int ErrWorkDataNotSetAside = 103;

// Turns a received registration image into the working data. Whatever fails, the working data is
// left as it was before the call (none when there was none), never half-written. The current-file
// strings are not touched: the caller decides what of the image becomes current.
// While it runs, the working data as it was is kept beside it in Work.dat.keep; a run cut short
// (a kill, a power loss) leaves that copy behind.
ImageLoad loadReceivedImage(const QString &imagePath, ImageBase base);

// At start-up, before the left-over working data is looked for: a copy left by a load cut short is
// put back as Work.dat. The Work.dat it replaces is kept beside it as
// Work.dat.replaced-<nnnn>-<yyyyMMdd-hhmmss> with its journal, never over another (platform/KeptCopies.h);
// the newest three such copies by number are kept, never the one this start made, older ones
// removed. False when the copy could not be put back.
bool putBackSetAsideWorkData();

} // namespace registration
