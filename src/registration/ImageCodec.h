#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

// Field encodings of the registration image shared by every packing and unpacking step.
namespace registration {

constexpr int kImageSize = 65536;
constexpr int kBlockSize = 16384;
constexpr int kBlockCount = 4;
constexpr int kTelWidth = 9;
constexpr int kNameWidth = 20;
constexpr int kDestNone = 255;
constexpr int kDestGeneral = 0;
constexpr int kDestMax = 100;

using ImageBytes = std::vector<std::uint8_t>;

// Offset of the 176-byte block of line 1-24.
constexpr int lineBlock(int line) { return 0x0600 + 176 * (line - 1); }
inline void putBytes(ImageBytes &image, int offset, const QByteArray &bytes)
{
    std::copy(bytes.begin(), bytes.end(), image.begin() + offset);
}

// Packed dial string: two characters per byte, first in the high nibble; 0 for no character.
QByteArray PackTel(const QString &text, int width);
QString UnpackTel(const std::uint8_t *bytes, int width);
// True when text holds only the dial characters 0-9, *, # and P.
bool isDialString(const QString &text);
// True when every non-zero nibble of the field is a dial digit code (1-0xD) and no digit follows
// a gap; a field of 0xFF bytes counts as unused, not as a dial string.
bool isPackedTel(const std::uint8_t *bytes, int width);

// BCD byte of 0-99: the decimal digits as hexadecimal digits.
std::uint8_t toBcd(int value);
// -1 when a nibble is above 9.
int fromBcd(std::uint8_t byte);

// The call-stop bit 7 on the second and third destination bytes.
void SetCallStop(std::uint8_t &dest2, std::uint8_t &dest3, bool call1To2, bool call2To3);
void SetCallStop2(std::uint8_t &dest2, std::uint8_t &dest3, bool call1To2, bool call2To3);
void GetCallStop(std::uint8_t &dest2, std::uint8_t &dest3, bool &call1To2, bool &call2To3);

// Call guide channel 215-225 and arrival guide channel 226-236 in one byte (0 for none).
std::uint8_t EncodeChPair(int callCh, int arrivalCh);
void DecodeChPair(std::uint8_t byte, int &high, int &low);

// Offset of a tree node in a region of size bytes per node; pattern 0 leaves the pattern term out.
int TreeNodeIndex(int base, int tree, int group, int pattern, int step, int size);

// 20-byte (or width) code-page-932 name, cut at the width and filled with NUL.
QByteArray packName(const QString &text, int width = kNameWidth);
// Decoded name with every NUL character removed (and the fill byte 0xFF, which is no character).
QString unpackName(const std::uint8_t *bytes, int width = kNameWidth);

} // namespace registration
