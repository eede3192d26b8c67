// Firmware files in S-record form, through both roads a program takes: the programs' loader, which
// checks the program name and writes Work/Prg.bin for the LAN, and the card library, which writes the
// program to a data card in the simulated adapter. Both refuse the same files as damaged, naming the
// same line, and both write the image of the same records: each data record that lies whole inside
// the program's window at its place, 0x00 elsewhere in Prg.bin and 0xFF elsewhere on the card, whose
// area ends with the block holding the last byte placed. The image is also built here from the
// records the reader gives, as a model of that placement.
//
// Input: one byte (the program kind, 0-3), then the file.
#include "FuzzSupport.h"

#include "CardAdapter.h"
#include "CardImage.h"

#include "cardlib/SRecord.h"
#include "cardlib/ZKAC9286.h"
#include "cardlib/ZKATest.h"
#include "common/mdlHexFile.h"
#include "platform/AppPath.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzz::adapter;
using fuzz::transport;

constexpr uint32_t kBlockBytes = 16384; // a 16 MB card

// A data card formatted once for the run; each input starts with the program areas erased.
void emptyCard()
{
    static const bool formatted = [] {
        adapter().insert(std::make_shared<cardsim::CardImage>(0x73));
        return zkaCardFormat('S') == ZKA_OK;
    }();
    FUZZ_CHECK(formatted);
    for (int owner : {OWNER_MAIN, OWNER_LINE, OWNER_RP}) {
        const int erased = zkaWriteTouroku(owner, "");
        FUZZ_CHECK(erased == ZKA_OK || erased == ZKA_ERR_NO_AREA);
    }
}

// The line ends of the text: LF, CR LF and a CR alone each end one line.
int lineCount(const QByteArray &text)
{
    int n = 1;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++n;
    return n;
}

struct Model {
    cardlib::SRecordRead read;
    std::vector<uint8_t> image;  // 0x00 where no record lands
    std::vector<bool> covered;   // bytes a record landed on
    uint32_t end = 0;            // one past the last byte placed
};

Model model(const QByteArray &text, const cardlib::ProgramWindow &window)
{
    Model m;
    m.image.assign(window.bytes(), 0x00);
    m.covered.assign(window.bytes(), false);
    std::FILE *f = text.isEmpty() ? std::fopen("/dev/null", "rb")
                                  : fmemopen(const_cast<char *>(text.constData()), size_t(text.size()), "rb");
    FUZZ_CHECK(f);
    m.read = cardlib::readSRecords(f, window, [&](const cardlib::SRecordData &r) {
        const uint64_t first = r.address, last = uint64_t(r.address) + r.count; // [first, last)
        if (r.count == 0 || first < window.first || last > uint64_t(window.last) + 1)
            return;
        for (uint32_t i = 0; i < r.count; ++i) {
            m.image[r.address - window.first + i] = r.bytes[i];
            m.covered[r.address - window.first + i] = true;
        }
        m.end = std::max(m.end, uint32_t(last - window.first));
    });
    std::fclose(f);
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), fuzz::appDir(), zkaTestSetTransport(&transport()), true);
    (void)ready;
    static const QString hex = fuzz::appDir().file(QStringLiteral("fuzz.hex"));
    static const QString back = fuzz::appDir().file(QStringLiteral("fuzz.bin"));
    static const QString prg = platform::appFile(QStringLiteral("Work/Prg.bin"));
    static const char *const idents[] = {"ZEZ9286-MAIN", "ZEZ9286-LINE", "ZEZ9286-RP", "ZEZ9286-REMOT"};
    static const uint8_t owners[] = {OWNER_MAIN, OWNER_LINE, OWNER_RP, OWNER_RP};
    fuzz::Input in(data, size);
    const int kind = in.u8() % 4;
    const QByteArray text = in.rest();
    cardlib::ProgramWindow window{};
    FUZZ_CHECK(cardlib::programWindow(owners[kind], window));
    const Model m = model(text, window);
    const int lines = lineCount(text);
    FUZZ_CHECK(m.read.ok() || (m.read.line >= 1 && m.read.line <= lines));
    FUZZ_CHECK(fuzz::writeFile(hex, text));

    // The LAN road: refused as damaged at the reader's line, refused as no program when the
    // identification is not there, or Prg.bin holding the model's image.
    QFile::remove(prg);
    QString version;
    HexLoadFailure why;
    const bool loaded = gfnfLoadHexFile(hex, kind, version, &why);
    FUZZ_CHECK(loaded == QFile::exists(prg));
    const std::string ident = idents[kind];
    const bool named = std::equal(ident.begin(), ident.end(), m.image.begin() + 3);
    if (!m.read.ok()) {
        FUZZ_CHECK(!loaded && why.damagedRecord() && why.line == m.read.line && !why.detail.isEmpty());
    } else {
        FUZZ_CHECK(!why.damagedRecord() && why.line == 0);
        FUZZ_CHECK(loaded == named);
    }
    const QByteArray lan = loaded ? fuzz::readFile(prg) : QByteArray();
    if (loaded) {
        FUZZ_CHECK(size_t(lan.size()) == m.image.size());
        FUZZ_CHECK(std::equal(m.image.begin(), m.image.end(), reinterpret_cast<const uint8_t *>(lan.constData())));
    }

    // The card road: refused as a damaged file with the card left as it was, or the area holding
    // the model's image up to the block of its last byte.
    emptyCard();
    const std::string hexPath = QFile::encodeName(hex).toStdString(), backPath = QFile::encodeName(back).toStdString();
    const int written = zkaWriteTouroku(owners[kind], hexPath.c_str());
    QFile::remove(back);
    const int readBack = zkaReadTouroku(owners[kind], backPath.c_str());
    if (!m.read.ok()) {
        FUZZ_CHECK(written == ZKA_ERR_FILE_FORMAT);
        FUZZ_CHECK(readBack == ZKA_ERR_NO_AREA);
        return 0;
    }
    FUZZ_CHECK(written == ZKA_OK);
    if (m.end == 0) {
        FUZZ_CHECK(readBack == ZKA_ERR_NO_AREA);
        return 0;
    }
    FUZZ_CHECK(readBack == ZKA_OK);
    const QByteArray card = fuzz::readFile(back);
    FUZZ_CHECK(uint32_t(card.size()) == (m.end + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
    for (qsizetype i = 0; i < card.size(); ++i) {
        const uint8_t c = uint8_t(card[i]);
        FUZZ_CHECK(size_t(i) < m.image.size() ? c == (m.covered[size_t(i)] ? m.image[size_t(i)] : 0xFF) : c == 0xFF);
    }
    // The two roads' images side by side: the same byte wherever a record landed, 0x00 against 0xFF
    // elsewhere, nothing on the LAN beyond the card's blocks.
    if (loaded) {
        for (qsizetype i = 0; i < lan.size(); ++i) {
            const uint8_t l = uint8_t(lan[i]);
            if (i >= card.size())
                FUZZ_CHECK(l == 0x00 && !m.covered[size_t(i)]);
            else if (uint8_t(card[i]) != l)
                FUZZ_CHECK(l == 0x00 && uint8_t(card[i]) == 0xFF && !m.covered[size_t(i)]);
        }
    }
    return 0;
}
