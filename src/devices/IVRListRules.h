#pragma once

#include <QString>
#include <QStringList>

// Input rules of a device entry, shared by the device list screen and the IVRList.ini import.
namespace devices {

constexpr int kIvrListMax = 1000;
constexpr int kDefaultPort = 60060;
constexpr int kCollectorDefaultPort = 30030;
constexpr int kIvrNameBytes = 20;

// Told when the store refused a change of the device list (another writer holds IVRList.dat, a
// full disk): the list stays as it was.
inline const QString kIvrListNotStored = QStringLiteral("装置情報の書き込みに失敗しました。\r\n装置情報は変更されていません。");
// Told when the import finds no IVRList.ini in the program folder.
inline const QString kIvrListIniMissing = QStringLiteral("ファイル(IVRList.ini)が見つかりません。\r\n装置情報は変更されていません。");

// Three decimal digits, "000" to "999".
bool isValidIvrNo(const QString &ivrNo);

enum class IpCheck {
    Empty,   // a part is empty
    Invalid, // a part is not all digits or above 255
    NotHost, // a network, broadcast, loopback or multicast address
    Ok,
};

// The four address boxes: on Ok, normalised holds the parts without leading zeros joined with "."
// (192.168.001.010 -> 192.168.1.10).
IpCheck checkIpParts(const QStringList &parts, QString *normalised = nullptr);
// A dotted address as stored or read from a file; anything but four parts is Invalid (Empty when
// the text is empty).
IpCheck checkIp(const QString &dotted, QString *normalised = nullptr);
bool isUsableHostAddress(int a, int b, int c, int d);

// The characters the name box drops.
bool isForbiddenNameChar(QChar c);
// Forbidden characters removed, blanks (character 32) trimmed, cut to 20 bytes of code page 932.
QString cleanIvrName(const QString &name);

// All digits and within 0-65535.
bool parsePort(const QString &text, int *port);

} // namespace devices
