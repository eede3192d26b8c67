// The card library's readers of card structures: a formatted data or message card, its first
// blocks (management block, block maps, area map, tally indexes, message contents) overwritten
// with the input, then read through the simulated adapter. A registration image or a message
// written with success reads back the same.
//
// Input: one byte (bit 0: message card), then patches of [offset u32][length u8][bytes].
#include "FuzzSupport.h"

#include "CardAdapter.h"
#include "CardImage.h"

#include "cardlib/ZKAC9286.h"
#include "cardlib/ZKATest.h"

#include <QDataStream>
#include <QFile>

#include <memory>
#include <vector>

namespace {

using fuzz::adapter;
using fuzz::transport;

constexpr uint8_t kChip = 0x73;
constexpr uint32_t kPatchBlocks = 64; // the structures live in the first blocks

// A card formatted once per kind; each input starts from a copy.
const cardsim::CardImage &formatted(char kind)
{
    static std::unique_ptr<cardsim::CardImage> cards[2];
    auto &card = cards[kind == 'M'];
    if (!card) {
        auto fresh = std::make_shared<cardsim::CardImage>(kChip);
        adapter().insert(fresh);
        FUZZ_CHECK(zkaCardFormat(kind) == ZKA_OK);
        card = std::make_unique<cardsim::CardImage>(*fresh);
    }
    return *card;
}

std::string path(const char *name) { return fuzz::appDir().file(QString::fromLatin1(name)).toStdString(); }

QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed * 13 + (i >> 9)) & 0xFF);
    return b;
}

// An 8000 Hz mono µ-law WAV file as the message editor saves it.
QByteArray muLawWave(const QByteArray &samples)
{
    QByteArray f;
    QDataStream s(&f, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(50 + samples.size());
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(18) << quint16(7) << quint16(1) << quint32(8000) << quint32(8000) << quint16(1) << quint16(8) << quint16(0);
    s.writeRawData("fact", 4);
    s << quint32(4) << quint32(samples.size());
    s.writeRawData("data", 4);
    s << quint32(samples.size());
    return f + samples;
}

void dataCard()
{
    std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
    zkaReadKanri(OWNER_KANRI, buf.data(), 0, 'S');
    zkaReadKanri(OWNER_AREAMAP, buf.data(), 512, 'S');
    zkaReadKanri(OWNER_SINDEX1, buf.data(), 1024, 'S');
    zkaReadKanri(OWNER_SINDEX2, buf.data(), 1024, 'S');
    uint8_t version[8] = {};
    zkaReadProgVer(OWNER_MAIN, version);
    const std::string out = path("card-out.dat");
    for (int owner : {OWNER_SHEADER, OWNER_SHOUR, OWNER_SDAY, OWNER_SWEEK, OWNER_SMONTH, OWNER_SEXTRA})
        zkaReadSyukei(owner, out.c_str());
    zkaReadTouroku(OWNER_TOUROKU, out.c_str());
    zkaReadBlockData(path("card-dump.dat").c_str(), 'S');

    const std::string in = path("card-in.dat");
    const QByteArray image = pattern(65536, 1);
    FUZZ_CHECK(fuzz::writeFile(QString::fromStdString(in), image));
    QFile::remove(QString::fromStdString(out));
    if (zkaWriteTouroku(OWNER_TOUROKU, in.c_str()) == ZKA_OK) {
        FUZZ_CHECK(zkaReadTouroku(OWNER_TOUROKU, out.c_str()) == ZKA_OK);
        FUZZ_CHECK(fuzz::readFile(QString::fromStdString(out)) == image);
    }
}

void messageCard()
{
    std::vector<uint8_t> buf(ZKA_KANRI_BUFFER);
    zkaReadKanri(OWNER_KANRI, buf.data(), 0, 'M');
    std::vector<uint8_t> page(512);
    zkaReadMessageNaiyou(0, nullptr, path("card-naiyou.dat").c_str());
    zkaReadMessageNaiyou(40, page.data(), "");
    const std::string wav = path("card-out.wav");
    for (int ch : {1, 2, 3, 40, 255}) {
        zkaReadMessage(ch, wav.c_str());
        std::vector<uint8_t> piece(16384 * 4);
        int32_t bytes = 0;
        zkaReadMessageData(ch, 1, piece.data(), &bytes);
        FUZZ_CHECK(bytes >= 0 && size_t(bytes) <= piece.size());
    }
    zkaMessageReplace(1, 2);
    zkaReadBlockData(path("card-dump.dat").c_str(), 'M');

    const QByteArray samples = pattern(3 * 512, 2); // whole blocks: a card keeps no shorter tail
    const QByteArray file = muLawWave(samples);
    const std::string in = path("card-in.wav");
    FUZZ_CHECK(fuzz::writeFile(QString::fromStdString(in), file));
    QFile::remove(QString::fromStdString(wav));
    if (zkaWriteMessage(5, in.c_str()) == ZKA_OK) {
        FUZZ_CHECK(zkaReadMessage(5, wav.c_str()) == ZKA_OK);
        const QByteArray back = fuzz::readFile(QString::fromStdString(wav));
        FUZZ_CHECK(back.endsWith(samples));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), fuzz::appDir(), zkaTestSetTransport(&transport()), true);
    (void)ready;
    fuzz::Input in(data, size);
    const char kind = (in.u8() & 1) ? 'M' : 'S';
    auto card = std::make_shared<cardsim::CardImage>(formatted(kind));
    const uint64_t room = uint64_t(kPatchBlocks) * card->pagesPerBlock() * cardsim::CardImage::PageBytes;
    while (in.left() > 0) {
        const uint64_t at = in.u32() % room;
        const QByteArray patch = in.take(in.u8());
        if (patch.isEmpty())
            continue;
        card->poke(at, reinterpret_cast<const uint8_t *>(patch.constData()), size_t(patch.size()));
    }
    adapter().insert(card);
    int32_t blockBytes = 0;
    zkaCardStatus(&blockBytes);
    if (kind == 'S')
        dataCard();
    else
        messageCard();
    FUZZ_CHECK(!transport().isOpen());
    return 0;
}
