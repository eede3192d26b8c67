#include "registration/ReceivedImage.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/KeptCopies.h"
#include "platform/MsgBox.h"
#include "registration/TourokuClass.h"

Q_LOGGING_CATEGORY(lcReceived, "rud.registration.received")

namespace registration {

namespace {

QString workPath() { return platform::appFile(QStringLiteral("Work.dat")); }
QString keptPath() { return workPath() + QStringLiteral(".keep"); }

// What SQLite may keep beside a database file: each goes where its database goes.
const char *const kJournals[] = {"-journal", "-wal", "-shm"};

QStringList journals()
{
    QStringList out;
    for (const char *journal : kJournals)
        out << QLatin1String(journal);
    return out;
}

// The copies of a replaced Work.dat: Work.dat.replaced-<nnnn>-<yyyyMMdd-hhmmss>.
constexpr QLatin1StringView kSetAsideKind("replaced");

// The set-aside copies kept; older ones are removed at start-up.
constexpr int kSetAsideKept = 3;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Moves src to dst without ever replacing a file there: a second name first, then the old one
// dropped. A move cut short between the two (dst already is src) only drops the old name.
bool moveNoReplace(const QString &src, const QString &dst)
{
    if (!QFileInfo::exists(src))
        return true;
    if (!platform::sameFile(src, dst) && ::link(native(src).constData(), native(dst).constData()) != 0)
        return false;
    return ::unlink(native(src).constData()) == 0;
}

// Moves the journals of Work.dat beside its set-aside copy, then drops the name Work.dat.
bool finishSetAside(const QString &work, const QString &aside)
{
    for (const char *journal : kJournals)
        if (!moveNoReplace(work + QLatin1String(journal), aside + QLatin1String(journal)))
            return false;
    return ::unlink(native(work).constData()) == 0;
}

// Sets Work.dat aside under a name of its own, numbered after the newest copy and stamped with the
// time, with its journals. The name is claimed by a second name of the file itself, never over
// another file; until the old name is dropped, a start-up that finds the copy still the same file
// as Work.dat finishes the move. Empty when it could not be.
QString setAside(const QString &work)
{
    const qint64 first = platform::nextKeptNumber(platform::findKeptCopies(work, kSetAsideKind, journals()));
    for (qint64 n = first; n < first + 1000; ++n) {
        const QString path = platform::keptCopyName(work, kSetAsideKind, n);
        if (std::any_of(std::begin(kJournals), std::end(kJournals),
                        [&](const char *journal) { return QFileInfo::exists(path + QLatin1String(journal)); }))
            continue;
        if (::link(native(work).constData(), native(path).constData()) == 0)
            return finishSetAside(work, path) ? path : QString();
        if (errno != EEXIST)
            return {};
    }
    return {};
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
            tellPcFailure(out, ErrWorkDataBusy, msgtables::databaseBusyText(),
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
    const QString work = workPath();
    // Journals whose copy is gone (a removal cut short) belong to nothing.
    const platform::KeptCopies found = platform::findKeptCopies(work, kSetAsideKind, journals());
    for (const QString &orphan : found.orphans)
        QFile::remove(orphan);
    QString aside; // the copy this start made
    const bool ok = [&] {
        if (!QFileInfo::exists(kept))
            return true;
        // A load cut short: the copy is the working data. Whatever Work.dat holds (the data as it
        // was, a fresh database, an image not yet confirmed, or edits of its own put there later)
        // is kept aside under a name of its own, with its journal, which belongs to that file alone.
        qCWarning(lcReceived) << "putting back the working data an unfinished image load set aside";
        if (platform::fileInUse(work)) {
            qCWarning(lcReceived) << "working data not put back: Work.dat is in use; the copy stays in" << kept;
            return false;
        }
        // A set-aside cut short: the copy is still Work.dat itself, and its journal may be beside either.
        for (const platform::KeptCopy &copy : found.copies) {
            if (platform::sameFile(copy.path, work)) {
                if (!finishSetAside(work, copy.path)) {
                    qCWarning(lcReceived) << "working data not put back: Work.dat not yet set aside in" << copy.path;
                    return false;
                }
                aside = copy.path;
            }
        }
        if (QFileInfo::exists(work)) {
            aside = setAside(work);
            if (aside.isEmpty()) {
                qCWarning(lcReceived) << "working data not put back: Work.dat could not be kept aside; the copy stays in" << kept;
                return false;
            }
            qCWarning(lcReceived) << "the working data it replaces is kept in" << aside;
        }
        // The copy put back must never meet a journal of another file (a journal without its
        // database, which nothing can belong to any more).
        for (const char *journal : kJournals) {
            if (!platform::removeDataFile(work + QLatin1String(journal))) {
                qCWarning(lcReceived) << "working data not put back: a journal stays beside it; the copy stays in" << kept;
                return false;
            }
        }
        if (platform::replaceDataFile(kept, work))
            return true;
        qCWarning(lcReceived) << "working data not put back; it stays in" << kept;
        return false;
    }();
    // The copy this start made is never one of those removed, whatever the names say.
    platform::removeOldKeptCopies(work, kSetAsideKind, kSetAsideKept, aside, journals());
    return ok;
}

} // namespace registration
