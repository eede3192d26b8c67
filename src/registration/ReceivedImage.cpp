#include "registration/ReceivedImage.h"

#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "registration/TourokuClass.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReceived, "rud.registration.received")

namespace registration {

namespace {

QString workPath() { return platform::appFile(QStringLiteral("Work.dat")); }
QString keptPath() { return workPath() + QStringLiteral(".keep"); }

// A free name beside the working data for the file the put-back replaces, stamped with the time.
QString replacedPath(const QString &work)
{
    const QString stem = work + QStringLiteral(".replaced-") + platform::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = stem;
    for (int i = 2; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral("-journal")); ++i)
        path = stem + QLatin1Char('-') + QString::number(i);
    return path;
}

// The failure of a step on this PC, told to the operator here: the roads show nothing more.
void tellPcFailure(ImageLoad &out, int code, const QString &text, const QString &detail)
{
    gfniShowMsg(text, platform::msgbox::Exclamation);
    out.pcFailureShown = true;
    out.status = platform::makeError(code, detail);
}

} // namespace

bool ImageLoad::newerData() const { return !status.ok() && status.error().code == TourokuClass::ErrNewerData; }

ImageLoad loadReceivedImage(const QString &imagePath, ImageBase base)
{
    ImageLoad out;
    const QString work = workPath();
    // The working data is set aside first: a fresh database replaces it before the image is
    // unpacked, and a refused image must find it again. A set-aside copy without a Work.dat is
    // the only copy of the working data (its put-back failed): it stays as it is.
    const QString kept = keptPath();
    const bool loneKeep = !QFileInfo::exists(work) && QFileInfo::exists(kept);
    const bool hadWork = loneKeep || QFileInfo::exists(work);
    if (!loneKeep && (!platform::removeDataFile(kept) || (hadWork && !platform::copyDataFile(work, kept)))) {
        qCWarning(lcReceived) << "working data could not be set aside in" << kept;
        if (platform::fileInUse(work) || platform::fileInUse(kept)) {
            tellPcFailure(out, ErrWorkDataBusy, QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。"),
                          QStringLiteral("working data in use"));
        } else {
            platform::removeDataFile(kept); // what a failed copy may have left
            tellPcFailure(out, ErrWorkDataNotSetAside, gfnsDataFileNotWritten(kept), QStringLiteral("working data not set aside"));
        }
        return out;
    }
    if (base == ImageBase::Template && !gfnfCreateWorkDB()) {
        out.pcFailureShown = true;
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
    // The unpack into the data being edited is one transaction: Work.dat is as it was, and the
    // copy set aside is not needed. A fresh database is replaced by the copy in one step.
    const bool untouched = base == ImageBase::Current && !loneKeep;
    bool restored = false;
    if (untouched)
        restored = platform::removeDataFile(kept);
    else if (hadWork)
        restored = platform::replaceDataFile(kept, work);
    else
        restored = platform::removeDataFile(work);
    if (!restored && hadWork && !untouched) {
        // The copy stays as the only working data: nothing may take the fresh database for it.
        platform::removeDataFile(work);
        qCWarning(lcReceived) << "working data not put back; it stays in" << kept;
    }
    return out;
}

bool putBackSetAsideWorkData()
{
    const QString kept = keptPath();
    if (!QFileInfo::exists(kept))
        return true;
    // A load cut short: the copy is the working data. Whatever Work.dat holds (the data as it was,
    // a fresh database, an image not yet confirmed, or edits of its own put there later) is kept
    // aside under a name of its own, with its journal, which belongs to that file alone.
    const QString work = workPath();
    const QString journal = work + QStringLiteral("-journal");
    qCWarning(lcReceived) << "putting back the working data an unfinished image load set aside";
    QString aside;
    if (QFileInfo::exists(work)) {
        aside = replacedPath(work);
        if (!platform::replaceDataFile(work, aside)) {
            qCWarning(lcReceived) << "working data not put back: Work.dat could not be kept aside; the copy stays in" << kept;
            return false;
        }
        qCWarning(lcReceived) << "the working data it replaces is kept in" << aside;
    }
    // The copy put back must never meet that journal.
    if (QFileInfo::exists(journal) && (aside.isEmpty() || !platform::replaceDataFile(journal, aside + QStringLiteral("-journal")))
        && !platform::removeDataFile(journal)) {
        qCWarning(lcReceived) << "working data not put back: a journal stays beside it; the copy stays in" << kept;
        return false;
    }
    if (platform::replaceDataFile(kept, work))
        return true;
    qCWarning(lcReceived) << "working data not put back; it stays in" << kept;
    return false;
}

} // namespace registration
