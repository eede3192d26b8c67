// Field encodings of the registration image, as tables of bytes.

#include "registration/ImageCodec.h"

#include <gtest/gtest.h>

using namespace registration;

namespace {

QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

struct TelCase {
    const char *text;
    int width;
    const char *bytes;
};

TEST(ImageCodec, packsAndUnpacksDialStrings)
{
    // Each character takes half a byte, so 9 bytes hold 18. A zero half-byte ends the text, which
    // is why the digit 0 is stored as A: "0312" becomes a3 12. The other signs are * as B, # as C
    // and P as D, so "P12*#" becomes d1 2b c0.
    const TelCase cases[] = {
        {"", 9, "000000000000000000"},
        {"0", 9, "a00000000000000000"},
        {"0312", 9, "a31200000000000000"},
        {"0527", 9, "a52700000000000000"},
        {"0123", 9, "a12300000000000000"},
        {"P12*#", 9, "d12bc0000000000000"},
        {"123456789012345678", 9, "12345678 9a12345678"},
        {"########", 4, "cccccccc"},
        {"1234", 4, "12340000"},
    };
    // Each case is tested in both directions, and what packing makes must also be accepted by
    // isPackedTel.
    for (const TelCase &c : cases) {
        const QByteArray want = QByteArray::fromHex(QByteArray(c.bytes).replace(' ', ""));
        EXPECT_EQ(PackTel(QString::fromLatin1(c.text), c.width).toHex(), want.toHex()) << c.text;
        EXPECT_EQ(UnpackTel(reinterpret_cast<const std::uint8_t *>(want.constData()), c.width), QString::fromLatin1(c.text));
        EXPECT_TRUE(isPackedTel(reinterpret_cast<const std::uint8_t *>(want.constData()), c.width));
    }
    // Beyond the width characters are dropped.
    EXPECT_EQ(UnpackTel(reinterpret_cast<const std::uint8_t *>(PackTel(QStringLiteral("12345678901234567890"), 9).constData()), 9),
              QStringLiteral("123456789012345678"));
}

TEST(ImageCodec, refusesBytesPackingNeverMakes)
{
    const QByteArray ff = hex("ffffffffffffffffff");
    // Read as the device's own tools do: nibbles E and F come out as letters.
    EXPECT_EQ(UnpackTel(reinterpret_cast<const std::uint8_t *>(ff.constData()), 9), QString(18, QLatin1Char('F')));
    // Half-bytes E and F stand for no character. The third string has an odd number of digits,
    // which fromHex reads as 0a 00 01, so it holds characters after the end of the text.
    const char *bad[] = {"ffffffffffffffffff", "1e0000000000000000", "a0001", "f10000000000000000"};
    for (const char *b : bad) {
        // Filled up to 9 bytes because isPackedTel is told to look at that many; a shorter array
        // would be read past its end.
        const QByteArray bytes = QByteArray::fromHex(b).leftJustified(9, '\0');
        EXPECT_FALSE(isPackedTel(reinterpret_cast<const std::uint8_t *>(bytes.constData()), 9)) << b;
    }
    EXPECT_FALSE(isDialString(QStringLiteral("12p")));
    EXPECT_FALSE(isDialString(QStringLiteral("1-2")));
    EXPECT_TRUE(isDialString(QStringLiteral("0123456789*#P")));
}

TEST(ImageCodec, bcd)
{
    // The decimal digits become the two half-bytes, so 23 is stored as 0x23, which is 35 as a
    // plain number.
    const std::pair<int, int> cases[] = {{0, 0x00}, {7, 0x07}, {9, 0x09}, {23, 0x23}, {59, 0x59}, {99, 0x99}};
    for (const auto &[v, b] : cases) {
        EXPECT_EQ(toBcd(v), b);
        EXPECT_EQ(fromBcd(std::uint8_t(b)), v);
    }
    // A half-byte above 9 makes the whole byte invalid, whichever half it is in.
    EXPECT_EQ(fromBcd(0x1A), -1);
    EXPECT_EQ(fromBcd(0xA1), -1);
}

struct StopCase {
    int d2, d3;
    bool c12, c23;
    int p2, p3;        // after SetCallStop2
    bool r12, r23;     // read back
};

TEST(ImageCodec, callStopBits)
{
    // A flag that is off sets the top bit of the destination byte: 12 is 0x0C and becomes 0x8C, 15
    // becomes 0x8F. An empty slot, 255, has that bit set already, so it stays as it is and its
    // flag reads back as off.
    const StopCase cases[] = {
        {12, 15, true, true, 12, 15, true, true},
        {12, 15, false, true, 0x8C, 0x8F, false, false}, // 1->2 off marks both
        {255, 7, false, true, 255, 7, false, true},       // no destination 2: destination 3 unmarked
        {12, 255, true, true, 12, 255, true, false},      // 255 never carries the bit
        {12, 15, true, false, 12, 0x8F, true, false},
    };
    for (const StopCase &c : cases) {
        std::uint8_t d2 = std::uint8_t(c.d2), d3 = std::uint8_t(c.d3);
        SetCallStop2(d2, d3, c.c12, c.c23);
        EXPECT_EQ(d2, c.p2);
        EXPECT_EQ(d3, c.p3);
        bool r12 = false, r23 = false;
        // Also takes the mark out of both bytes, so they hold the plain destination numbers again
        // afterwards.
        GetCallStop(d2, d3, r12, r23);
        EXPECT_EQ(r12, c.r12);
        EXPECT_EQ(r23, c.r23);
        EXPECT_EQ(d2, c.d2);
        EXPECT_EQ(d3, c.d3);
    }
    // SetCallStop treats the two bytes independently.
    std::uint8_t d2 = 12, d3 = 15;
    SetCallStop(d2, d3, false, true);
    EXPECT_EQ(d2, 0x8C);
    EXPECT_EQ(d3, 15);
}

// Whatever the flags, packing what was read back gives the same bytes again (no destination 2
// with 1->2 on and 2->3 off flipped on the second pack).
TEST(ImageCodec, callStopBitsAreAFixpoint)
{
    using Set = void (*)(std::uint8_t &, std::uint8_t &, bool, bool);
    for (const Set set : {Set(SetCallStop), Set(SetCallStop2)}) {
        for (const int d2 : {12, 255}) {
            for (const int d3 : {15, 255}) {
                // Bit 0 is the 1->2 flag and bit 1 the 2->3 flag, so the four values cover all
                // combinations.
                for (int flags = 0; flags < 4; ++flags) {
                    std::uint8_t p2 = std::uint8_t(d2), p3 = std::uint8_t(d3);
                    set(p2, p3, flags & 1, flags & 2);
                    std::uint8_t r2 = p2, r3 = p3;
                    bool c12 = false, c23 = false;
                    GetCallStop(r2, r3, c12, c23);
                    EXPECT_EQ(r2, d2);
                    EXPECT_EQ(r3, d3);
                    set(r2, r3, c12, c23);
                    EXPECT_EQ(r2, p2) << d2 << " " << d3 << " flags " << flags;
                    EXPECT_EQ(r3, p3) << d2 << " " << d3 << " flags " << flags;
                }
            }
        }
    }
}

TEST(ImageCodec, channelPairs)
{
    // The high half counts from 214 and the low half from 225: 215 gives 1 and 236 gives 11,
    // together 0x1B. Channel 0 means none and gives 0.
    EXPECT_EQ(EncodeChPair(215, 236), 0x1B);
    EXPECT_EQ(EncodeChPair(0, 226), 0x01);
    EXPECT_EQ(EncodeChPair(217, 228), 0x33);
    EXPECT_EQ(EncodeChPair(0, 0), 0x00);
    int hi = 0, lo = 0;
    DecodeChPair(0x1B, hi, lo);
    // Decoding returns the two half-byte values, not channel numbers.
    EXPECT_EQ(hi, 1);
    EXPECT_EQ(lo, 11);
}

TEST(ImageCodec, treeNodeIndexes)
{
    // The four digits after the base are read in base 9, each counted from 1, and the result is
    // multiplied by the last argument and added to the base: 2,9,9,9 gives 729 + 648 + 72 + 8 =
    // 1457. A 0 counts like a 1, so 1,3,0,5 gives 162 + 0 + 4 = 166. With size 3, 1457 becomes
    // 4371, or 0x1113, and 0x4671 + 0x1113 = 0x5784.
    EXPECT_EQ(TreeNodeIndex(0, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(TreeNodeIndex(0, 2, 9, 9, 9, 1), 1457);
    EXPECT_EQ(TreeNodeIndex(0, 2, 9, 0, 9, 1), 1385);
    EXPECT_EQ(TreeNodeIndex(0, 1, 3, 0, 5, 1), 166);
    EXPECT_EQ(TreeNodeIndex(0x4671, 2, 9, 9, 9, 3), 0x5784);
    EXPECT_EQ(TreeNodeIndex(0x1ACA, 2, 9, 9, 9, 1), 0x207B);
}

TEST(ImageCodec, namesAreCutAt20Bytes)
{
    // "受付窓口" is 8 bytes: 8 bytes and 12 NULs.
    const QByteArray n = packName(QStringLiteral("受付窓口"));
    EXPECT_EQ(n.size(), 20);
    EXPECT_EQ(n.left(8).toHex(), QByteArray("8ef39574918b8cfb"));
    EXPECT_EQ(n.mid(8), QByteArray(12, '\0'));
    EXPECT_EQ(unpackName(reinterpret_cast<const std::uint8_t *>(n.constData())), QStringLiteral("受付窓口"));
    // 19 single bytes and a double-byte character: the character does not fit and is left out
    // whole, never half of it (which would read back as another text).
    const QByteArray cut = packName(QString(19, QLatin1Char('A')) + QStringLiteral("あ"));
    EXPECT_EQ(cut, QByteArray(19, 'A') + '\0');
    const QByteArray kana = packName(QStringLiteral("ｱ") + QString(10, QChar(0x3042))); // ｱ and 10 × あ: 21 bytes
    // One byte and nine characters of two bytes make 19. The tenth would need bytes 20 and 21, so
    // it is dropped and the last byte stays NUL.
    EXPECT_EQ(kana.toHex(), QByteArray("b1") + QByteArray("82a0").repeated(9) + "00");
    // Trailing spaces stay.
    const QByteArray sp = packName(QStringLiteral("AB  "));
    EXPECT_EQ(unpackName(reinterpret_cast<const std::uint8_t *>(sp.constData())), QStringLiteral("AB  "));
    const QByteArray full = packName(QString(25, QLatin1Char('x')));
    // A name that fills the field has no NUL behind it, so a reader has to stop at 20 bytes.
    EXPECT_EQ(full, QByteArray(20, 'x'));
}

} // namespace
