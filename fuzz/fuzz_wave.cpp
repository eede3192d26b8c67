// WAV files of messages, through both chunk walks: the program's length check and the card
// library's search for the sample data it writes to a card.
#include "FuzzSupport.h"

#include "cardlib/WaveFile.h"
#include "common/mdlWave.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), true);
    (void)ready;
    static const QString file = fuzz::appDir().file(QStringLiteral("fuzz.wav"));
    const QByteArray bytes = fuzz::bytes(data, size);

    FUZZ_CHECK(fuzz::writeFile(file, bytes));
    const qint32 dataSize = gfnlGetWavDataSize(file);
    const qint32 offset = gfnlGetWavDataOffset(file);
    const qint16 seconds = gfniGetWavSeconds(file);
    FUZZ_CHECK(dataSize >= 0 && offset >= 0 && seconds >= 0);
    // The data the walk found lies inside the file.
    if (dataSize > 0)
        FUZZ_CHECK(qint64(offset) + dataSize <= bytes.size());

    std::FILE *f = std::fopen(file.toLocal8Bit().constData(), "rb");
    FUZZ_CHECK(f);
    uint32_t libBytes = 0;
    if (cardlib::findWaveData(f, (long long)bytes.size(), libBytes)) {
        const long at = std::ftell(f);
        FUZZ_CHECK(at >= 0 && (long long)at + libBytes <= bytes.size());
    }
    std::fclose(f);
    return 0;
}
