#include "registration/ReceivedImage.h"

#include "common/mdlDatabase.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "registration/TourokuClass.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReceived, "rud.registration.received")

namespace registration {

bool ImageLoad::newerData() const { return !status.ok() && status.error().code == TourokuClass::ErrNewerData; }

ImageLoad loadReceivedImage(const QString &imagePath, ImageBase base)
{
    ImageLoad out;
    const QString work = platform::appFile(QStringLiteral("Work.dat"));
    // The working data is set aside first: a fresh database replaces it before the image is
    // unpacked, and a refused image must find it again.
    const QString kept = work + QStringLiteral(".keep");
    const bool hadWork = QFileInfo::exists(work);
    if (!platform::removeDataFile(kept) || (hadWork && !platform::copyDataFile(work, kept))) {
        qCWarning(lcReceived) << "working data could not be set aside";
        out.status = platform::makeError(ErrWorkDataBusy, QStringLiteral("working data in use"));
        return out;
    }
    if (base == ImageBase::Template && !gfnfCreateWorkDB()) {
        out.workDbFailed = true;
        out.status = platform::makeError(ErrWorkDbNotMade, QStringLiteral("no fresh working database"));
    } else {
        TourokuClass touroku;
        out.status = touroku.FILE2DB(imagePath, out.ivrFileName, out.pcFileName, out.lastUpdateTime);
        out.refusal = touroku.refusal();
    }
    if (out.ok()) {
        platform::removeDataFile(kept);
        return out;
    }
    qCWarning(lcReceived) << "received image not loaded:" << out.status.error().detail;
    out.ivrFileName.clear();
    out.pcFileName.clear();
    out.lastUpdateTime.clear();
    const bool restored = hadWork ? platform::copyDataFile(kept, work) : platform::removeDataFile(work);
    if (restored)
        platform::removeDataFile(kept);
    else
        qCWarning(lcReceived) << "working data not restored; the copy stays in" << kept;
    return out;
}

} // namespace registration
