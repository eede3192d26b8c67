/*
 * Converts single field values to and from the bytes of the registration image: dial strings, BCD
 * numbers, call-stop flags, channel pairs, node offsets and names. The functions share no state
 * and work only on their arguments. Most do not check ranges, so the caller must pass values that
 * fit.
 */
#include "registration/ImageCodec.h"

#include "platform/Cp932.h"

namespace registration {

namespace {

// Digit 0 is coded as 0xA because a zero nibble means no character.
int nibbleOf(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '1' && u <= '9')
        return u - '0';
    switch (u) {
    case '0':
        return 0xA;
    case '*':
        return 0xB;
    case '#':
        return 0xC;
    case 'P':
        return 0xD;
    default:
        return -1;
    }
}

QChar charOf(int nibble)
{
    // Indexed by nibble code. E and F are shown as letters that nibbleOf rejects, so such text
    // fails isDialString.
    static const char kChars[] = "?1234567890*#PEF";
    return QLatin1Char(kChars[nibble & 0xF]);
}

} // namespace

// Empty text passes.
bool isDialString(const QString &text)
{
    for (const QChar c : text)
        if (nibbleOf(c) < 0)
            return false;
    return true;
}

QByteArray PackTel(const QString &text, int width)
{
    // A 9-byte field takes 18 characters, other widths at most 8. "03*1" packs as A3 B1 followed
    // by zero bytes.
    const int chars = width == 9 ? 18 : 8;
    QByteArray out(width, '\0');
    const QString t = text.left(chars);
    for (int i = 0; i < t.size() && i / 2 < width; ++i) {
        // A character that is no dial character becomes 0 and leaves a gap.
        const int n = qMax(nibbleOf(t.at(i)), 0);
        auto &b = reinterpret_cast<std::uint8_t &>(out[i / 2]);
        b = std::uint8_t(i % 2 == 0 ? (n << 4) | (b & 0x0F) : (b & 0xF0) | n);
    }
    return out;
}

// Zero nibbles are skipped, not treated as the end: 10 20 reads as "12", which would pack back as
// 12. isPackedTel tells such fields apart.
QString UnpackTel(const std::uint8_t *bytes, int width)
{
    QString out;
    for (int i = 0; i < width; ++i) {
        const int hi = bytes[i] >> 4, lo = bytes[i] & 0xF;
        if (hi)
            out += charOf(hi);
        if (lo)
            out += charOf(lo);
    }
    return out;
}

// 12 30 passes, 10 20 fails at the digit after the gap, and an all-zero field passes as empty.
bool isPackedTel(const std::uint8_t *bytes, int width)
{
    bool ended = false;
    for (int i = 0; i < width * 2; ++i) {
        const int n = i % 2 == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 0xF;
        if (n == 0) {
            ended = true;
            continue;
        }
        if (n > 0xD || ended)
            return false;
    }
    return true;
}

// Holds for 0-99 only: 45 becomes 0x45.
std::uint8_t toBcd(int value) { return std::uint8_t(((value / 10) << 4) | (value % 10)); }

int fromBcd(std::uint8_t byte)
{
    const int hi = byte >> 4, lo = byte & 0xF;
    if (hi > 9 || lo > 9)
        return -1;
    return hi * 10 + lo;
}

// A set bit means the call is stopped, so 5 becomes 0x85. Bits are only ever set here, so the
// bytes must arrive with bit 7 clear. kDestNone already has that bit and is left alone.
void SetCallStop(std::uint8_t &dest2, std::uint8_t &dest3, bool call1To2, bool call2To3)
{
    if (dest2 != kDestNone && !call1To2)
        dest2 |= 0x80;
    if (dest3 != kDestNone && !call2To3)
        dest3 |= 0x80;
}

// Here a stop at 1->2 also marks the third destination: 5 and 7 become 0x85 and 0x87. Without a
// second destination that stop marks nothing.
void SetCallStop2(std::uint8_t &dest2, std::uint8_t &dest3, bool call1To2, bool call2To3)
{
    if (!call1To2) {
        if (dest2 == kDestNone)
            return;
        dest2 |= 0x80;
        if (dest3 != kDestNone)
            dest3 |= 0x80;
        return;
    }
    if (dest3 != kDestNone && !call2To3)
        dest3 |= 0x80;
}

// Clears the stop bits in place, leaving plain destination numbers. The third byte's mark must be
// read before its bit is cleared: 255 and 0x87 give 1->2 on, 2->3 off and a third destination of
// 7.
void GetCallStop(std::uint8_t &dest2, std::uint8_t &dest3, bool &call1To2, bool &call2To3)
{
    auto one = [](std::uint8_t &d) {
        if (d == kDestNone)
            return false;
        if (d & 0x80) {
            d &= 0x7F;
            return false;
        }
        return true;
    };
    // Without a second destination its bit says nothing; a marked third destination then can
    // only come from SetCallStop2 with 1->2 on, which must read back so to be packed the same.
    const bool markedThird = dest2 == kDestNone && dest3 != kDestNone && (dest3 & 0x80);
    call1To2 = one(dest2) || markedThird;
    call2To3 = one(dest3);
}

// Channels 217 and 228 both have code 3 and give 0x33.
std::uint8_t EncodeChPair(int callCh, int arrivalCh)
{
    const int hi = callCh ? callCh - 214 : 0;
    const int lo = arrivalCh ? arrivalCh - 225 : 0;
    return std::uint8_t((hi << 4) | lo);
}

// Gives back the codes, not channel numbers; 0 still means none.
void DecodeChPair(std::uint8_t byte, int &high, int &low)
{
    high = byte >> 4;
    low = byte & 0xF;
}

// Numbers start at 1. With base 0 and size 1, tree 2, group 3, pattern 4, step 5 gives 729 + 162 +
// 27 + 4 = 922. Pattern 0 lands on the same offset as pattern 1.
int TreeNodeIndex(int base, int tree, int group, int pattern, int step, int size)
{
    int index = base + size * (tree - 1) * 729 + size * (group - 1) * 81 + size * (step - 1);
    if (pattern != 0)
        index += size * (pattern - 1) * 9;
    return index;
}

QByteArray packName(const QString &text, int width)
{
    // Plain ASCII packs as itself, one byte a character.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QByteArray out = text.left(width).toLatin1();
        out.append(QByteArray(width - int(out.size()), '\0'));
        return out;
    }
    // Cut on a character boundary: half a double-byte character would read back as another text.
    return platform::cp932::fixed(text, width);
}

QString unpackName(const std::uint8_t *bytes, int width)
{
    // 0xFF is no code-page-932 byte: an unused field of the fill reads as empty.
    QByteArray raw(reinterpret_cast<const char *>(bytes), width);
    raw.replace(char(0xFF), QByteArray());
    QString s = platform::cp932::decode(raw);
    // NULs go wherever they stand, so text after one is kept and joined on.
    s.remove(QChar(0));
    return s;
}

} // namespace registration
