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
    bool workDbFailed = false; // the fresh working database could not be made (its message was shown)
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

// Turns a received registration image into the working data. Whatever fails, the working data is
// left as it was before the call (none when there was none), never half-written. The current-file
// strings are not touched: the caller decides what of the image becomes current.
ImageLoad loadReceivedImage(const QString &imagePath, ImageBase base);

} // namespace registration
