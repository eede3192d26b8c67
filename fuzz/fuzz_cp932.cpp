// Code page 932 both ways: bytes from files and devices decoded, text of any kind encoded, cut and
// padded into fixed fields.
#include "FuzzSupport.h"

#include "platform/Cp932.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), true);
    (void)ready;
    fuzz::Input in(data, size);
    const int width = in.u8() % 40;
    const QByteArray raw = in.rest();

    const QString text = cp932::decode(raw);
    const QString field = cp932::decodeField(raw);
    FUZZ_CHECK(text.startsWith(field));
    FUZZ_CHECK(!field.contains(QChar(0)));

    // Text that encodes wholly comes back as it was.
    bool ok = false;
    const QByteArray again = cp932::encode(text, &ok);
    if (ok)
        FUZZ_CHECK(cp932::decode(again) == text);

    for (const QString &t : {text, QString::fromUtf8(raw), QString::fromUtf16(reinterpret_cast<const char16_t *>(raw.constData()), raw.size() / 2)}) {
        const QString c = cp932::cut(t, width);
        FUZZ_CHECK(t.startsWith(c));
        FUZZ_CHECK(cp932::byteLength(c) <= width);
        const QByteArray f = cp932::fixed(t, width);
        FUZZ_CHECK(f.size() == width);
        const QByteArray s = cp932::fixed(t, width, ' ');
        FUZZ_CHECK(s.size() == width);
    }
    return 0;
}
