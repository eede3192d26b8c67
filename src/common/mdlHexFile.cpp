/*
 * Checks an S-record program file and turns it into the binary image Work/Prg.bin. gfnfLoadHexFile
 * reads the file into memory once, has cardlib decode it into the address window of the chosen
 * program kind, compares the identification text, and only then writes the image and fills the
 * caller's outputs. Failures go through fail(), which logs them and fills a HexLoadFailure;
 * gfnvMsgHexRefused later turns that into the operator's message. gsbRemoveLeftProgramFiles clears
 * up after an interrupted write.
 */
#include "common/mdlHexFile.h"

#include "cardlib/SRecord.h"
#include "common/mdlMsgTables.h"
#include "platform/AppPath.h"
#include "platform/HeldFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcHexFile, "rud.common.hexfile")

namespace {

// What a program kind must satisfy: the address range its records are decoded into, and the text
// expected in the image right after the three version bytes.
struct Window {
    cardlib::ProgramWindow addresses;
    const char *ident;
};

// Indexed by lCpuKind, so the order is part of the interface. Kinds 2 and 3 share one address
// window and are told apart by their identification text alone.
const Window kWindows[] = {
    {cardlib::MainProgramWindow, "ZEZ9286-MAIN"},
    {cardlib::LineProgramWindow, "ZEZ9286-LINE"},
    {cardlib::RPProgramWindow, "ZEZ9286-RP"},
    {cardlib::RPProgramWindow, "ZEZ9286-REMOT"},
};

// Returns false in every case, so a caller can log, fill in the failure and leave with a single
// return statement. failure may be null.
bool fail(HexLoadFailure *failure, const QString &why, HexLoadFailure::Damage damage = HexLoadFailure::Damage::None,
          int line = 0)
{
    qCWarning(lcHexFile) << why;
    if (failure) {
        failure->damage = damage;
        // A line number goes only with damage to a record; for other failures it is forced to 0.
        failure->line = damage == HexLoadFailure::Damage::None ? 0 : line;
        failure->detail = why;
    }
    return false;
}

HexLoadFailure::Damage damageOf(cardlib::SRecordFault fault)
{
    using Fault = cardlib::SRecordFault;
    using Damage = HexLoadFailure::Damage;
    switch (fault) {
    case Fault::Checksum: return Damage::Checksum;
    case Fault::CutShort: return Damage::CutShort;
    case Fault::NotHex: return Damage::NotHex;
    case Fault::Nul: return Damage::Nul;
    case Fault::ByteCount: return Damage::ByteCount;
    case Fault::Joined: return Damage::Joined;
    case Fault::RecordType: return Damage::RecordType;
    case Fault::RecordCount: return Damage::RecordCount;
    // An unreadable file has no damaged line to name, so it maps to None and ends up with the
    // general message.
    case Fault::None:
    case Fault::Unreadable: break;
    }
    return Damage::None;
}

// For the log.
const char *faultText(cardlib::SRecordFault fault)
{
    using Fault = cardlib::SRecordFault;
    switch (fault) {
    case Fault::Nul: return "a NUL byte";
    case Fault::NotHex: return "not hexadecimal";
    case Fault::CutShort: return "cut short";
    case Fault::Checksum: return "wrong checksum";
    case Fault::ByteCount: return "byte count below 4";
    case Fault::Joined: return "two records on one line";
    case Fault::RecordType: return "a damaged record start";
    case Fault::RecordCount: return "a count record that does not count the data records";
    case Fault::None:
    case Fault::Unreadable: break;
    }
    return "";
}

// The whole file; false when it cannot be opened or read (a directory opens and fails its first read).
bool readWhole(const QString &path, QByteArray &bytes)
{
    // The smart pointer closes the stream on each way out, including the early return.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(QFile::encodeName(path).constData(), "rb"), &std::fclose);
    if (!in)
        return false;
    bytes.clear();
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0)
        bytes.append(chunk, qsizetype(got));
    // fread returns 0 both at the end of the file and on an error, so the loop's end alone does
    // not prove the file was read completely.
    return !std::ferror(in.get());
}

} // namespace

bool gfnfLoadHexFile(const QString &sFileName, int lCpuKind, QString &sVersion, HexLoadFailure *failure, QByteArray *checkedFile)
{
    // Guards the table access below; kWindows has exactly the entries 0 to 3.
    if (lCpuKind < 0 || lCpuKind > 3)
        return fail(failure, QStringLiteral("unknown program kind %1").arg(lCpuKind));
    const Window &w = kWindows[lCpuKind];
    const cardlib::ProgramWindow &window = w.addresses;
    // The file is read once, whole: the bytes checked are the bytes a caller may hand on.
    QByteArray file;
    if (!readWhole(sFileName, file))
        return fail(failure, QStringLiteral("cannot read %1").arg(sFileName));
    // fmemopen reads straight from the buffer of file, so that array must stay unchanged and alive
    // until in is reset.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(fmemopen(file.data(), size_t(file.size()), "rb"), &std::fclose);
    if (!in)
        return fail(failure, QStringLiteral("cannot read %1").arg(sFileName));

    // The card's image of the same file, 0x00 where no record lands.
    std::vector<uint8_t> bytes;
    uint32_t used = 0;
    const cardlib::SRecordRead read = cardlib::readSRecordImage(in.get(), window, 0x00, bytes, used);
    in.reset();
    // Handled apart from the other faults because it concerns the whole file and not a line in it.
    if (read.fault == cardlib::SRecordFault::Unreadable)
        return fail(failure, QStringLiteral("cannot read %1").arg(sFileName));
    if (!read.ok())
        return fail(failure, QStringLiteral("line %1: %2 (%3)").arg(read.line).arg(QLatin1String(faultText(read.fault)), QLatin1String(read.what)),
                    damageOf(read.fault), read.line);

    const QByteArray image(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    const QByteArray ident(w.ident);
    // mid() returns a shorter array when the image ends early, so a short image fails the
    // comparison. Passing it also proves that the bytes 0 to 2 used for the version exist.
    if (image.mid(3, ident.size()) != ident)
        return fail(failure, QStringLiteral("%1 does not hold the program %2").arg(sFileName, QString::fromLatin1(ident)));

    // The three bytes are written in decimal and joined without separators: 1, 0 and 5 give "105".
    const QString version = QString::number(quint8(image[0])) + QString::number(quint8(image[1])) + QString::number(quint8(image[2]));
    // Written fresh each time, through a temporary file: a shorter image never keeps a longer one's tail.
    QSaveFile out(platform::appFile(QStringLiteral("Work/Prg.bin")));
    // Without a successful commit QSaveFile drops its temporary file and an earlier Prg.bin stays
    // as it was.
    if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size() || !out.commit())
        return fail(failure, QStringLiteral("cannot write Work/Prg.bin"));
    // The outputs are set only once the image is on disk, so a refused file leaves the caller's
    // version and checkedFile untouched.
    sVersion = version;
    if (checkedFile)
        *checkedFile = file;
    return true;
}

int gfnvMsgHexRefused(const QString &label, const HexLoadFailure &failure)
{
    switch (failure.damage) {
    case HexLoadFailure::Damage::Checksum:
        return gfnvMsgWrite(msgtables::WRITE_DAMAGED_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::CutShort:
        return gfnvMsgWrite(msgtables::WRITE_CUT_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::NotHex:
        return gfnvMsgWrite(msgtables::WRITE_NOT_HEX_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::Nul:
        return gfnvMsgWrite(msgtables::WRITE_NUL_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::ByteCount:
        return gfnvMsgWrite(msgtables::WRITE_SHORT_COUNT_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::Joined:
        return gfnvMsgWrite(msgtables::WRITE_JOINED_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::RecordType:
        return gfnvMsgWrite(msgtables::WRITE_TYPE_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::RecordCount:
        return gfnvMsgWrite(msgtables::WRITE_COUNT_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::None:
        break;
    }
    return gfnvMsgWrite(11, {label});
}

void gsbRemoveLeftProgramFiles()
{
    const QString work = platform::appFile(QStringLiteral("Work"));
    // Counts the copies deleted by removeLeftovers. Prg.bin is removed only if that call returns 0
    // and the count is above 0, so the copies have to be dealt with first.
    int removed = 0;
    // Prg.bin goes only with a killed write's copy: alone it is what a debug-mode run or the remote
    // screen's transfer leaves on purpose.
    if (platform::HeldFile::removeLeftovers(work, kProgramCopyPrefix, kProgramCopySuffix, &removed) == 0 && removed > 0)
        QFile::remove(platform::appFile(QStringLiteral("Work/Prg.bin")));
}
