// Firmware files in S-record form, through both users of the one reader: the program's loader
// (which checks the program name and writes Work/Prg.bin) and the card library's image (which fills
// a program window). Both refuse the same files.
#include "FuzzSupport.h"

#include "cardlib/SRecord.h"
#include "cardlib/ZKAC9286.h"
#include "common/mdlHexFile.h"
#include "platform/AppPath.h"

#include <QFile>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), true);
    (void)ready;
    static const QString file = fuzz::appDir().file(QStringLiteral("fuzz.mot"));
    static const QString prg = platform::appFile(QStringLiteral("Work/Prg.bin"));
    fuzz::Input in(data, size);
    const int kind = in.u8();
    const QByteArray text = in.rest();

    static const uint8_t owners[] = {OWNER_MAIN, OWNER_LINE, OWNER_RP};
    cardlib::ProgramWindow window{};
    FUZZ_CHECK(cardlib::programWindow(owners[kind % 3], window));
    std::FILE *f = fmemopen(const_cast<char *>(text.constData()), size_t(text.size()), "rb");
    if (text.isEmpty())
        f = std::fopen("/dev/null", "rb");
    FUZZ_CHECK(f);
    std::vector<uint8_t> image;
    uint32_t used = 12345;
    const cardlib::SRecordRead result = cardlib::readSRecordImage(f, window, image, used);
    std::fclose(f);
    FUZZ_CHECK(image.size() == window.bytes());
    if (result.ok())
        FUZZ_CHECK(used <= image.size());
    else
        FUZZ_CHECK(result.line >= 1 && result.line <= int(text.count('\n')) + 1);

    QFile::remove(prg);
    FUZZ_CHECK(fuzz::writeFile(file, text));
    QString version;
    HexLoadFailure why;
    const bool loaded = gfnfLoadHexFile(file, kind % 4, version, &why);
    // A refused file writes nothing; a loaded one leaves its whole image. A damaged record (a wrong
    // checksum, a record cut short) is named by a line of the file; no other refusal names one.
    FUZZ_CHECK(loaded == QFile::exists(prg));
    // A file the card refuses is no program for the LAN either, and a damaged one is damaged for both.
    FUZZ_CHECK(result.ok() || !loaded);
    FUZZ_CHECK(!why.damagedRecord() || !result.ok());
    if (!loaded) {
        const int lines = int(text.count('\n')) + 1;
        FUZZ_CHECK(!why.detail.isEmpty());
        FUZZ_CHECK(why.damagedRecord() ? why.line >= 1 && why.line <= lines : why.line == 0);
    } else {
        FUZZ_CHECK(!why.damagedRecord());
    }
    return 0;
}
