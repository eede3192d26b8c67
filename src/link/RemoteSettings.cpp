/*
 * Loads and saves the dialing settings of the remote modem, turns them into the 64-byte block that
 * goes out with the connect command, and filters or checks what the user types. Options are held
 * as indexes and delays as plain numbers; makeRemoteProgram() converts both to single bytes
 * through optionTime() and divRoundUp(). Loading replaces unusable numbers with their initial
 * values, so a damaged settings file still gives a complete set. The open code takes part in the
 * block but is not stored in the file.
 */
#include "link/RemoteSettings.h"

#include "common/Globals.h"
#include "common/mdlHelpers.h"
#include "common/mdlIni.h"
#include "platform/Cp932.h"

#include <QRegularExpression>
#include <QStringList>

namespace remotelink {

namespace {
const QString kSection = QStringLiteral("Remote");

QString read(const char *key, const QString &def) { return gfnsReadIni(kSettingFile, kSection, QLatin1String(key), def); }
void write(const char *key, const QString &value) { gfnfWriteIni(kSettingFile, kSection, QLatin1String(key), value); }

// An option index or spinner value from the file; anything unusable gives the initial value.
int readInt(const char *key, int initial, int min, int max)
{
    // A value out of range is replaced, not clamped: 7 for BellOffTime gives its initial value 1,
    // not the maximum 3.
    bool ok = false;
    const int v = read(key, QString::number(initial)).trimmed().toInt(&ok);
    return ok && v >= min && v <= max ? v : initial;
}

QString keepMatching(const QString &text, const QRegularExpression &one)
{
    // Each character is tested alone and the others are dropped, so filterTel() turns "12-34" into
    // "1234".
    QString out;
    for (QChar c : text)
        if (one.match(QString(c)).hasMatch())
            out += c;
    return out;
}

// Converts the chosen time to units of 16 ms, rounded up: 200 / 16 is 12.5 and gives 13. An index
// outside the list gives 0.
quint8 optionTime(int index, std::initializer_list<int> ms)
{
    if (index < 0 || index >= static_cast<int>(ms.size()))
        return 0;
    return divRoundUp(*(ms.begin() + index), 16);
}
} // namespace

void RemoteDialSettings::resetDetails()
{
    const RemoteDialSettings initial;
    // These three are copied first because assigning the initial object overwrites them too.
    const auto ip0 = ip;
    const QString tel0 = tel;
    const QString code0 = code;
    *this = initial;
    ip = ip0;
    tel = tel0;
    code = code0;
}

RemoteDialSettings loadRemoteSettings()
{
    RemoteDialSettings s;
    // The default "..." splits into four empty parts; it is also what saveRemoteSettings() writes
    // for four empty boxes.
    const QStringList parts = read("IPAddress", QStringLiteral("...")).split(QLatin1Char('.'));
    for (int k = 0; k < 4; ++k) {
        // Digits only, three at most, as the boxes allow.
        const QString p = k < parts.size() ? parts.at(k) : QString();
        s.ip[static_cast<size_t>(k)] = gfnfIsDigits(p) ? p.left(3) : QString();
    }
    s.lineType = readInt("LineType", 0, 0, 1);
    s.dialToneFind = readInt("DialToneFind", 1, 0, 1);
    s.dialToneOffDelay = readInt("DialToneOffDelay", 2, 0, 3);
    s.bellOffTime = readInt("BellOffTime", 1, 0, 3);
    s.endDelay = readInt("EndDelay", 0, 0, 2);
    s.busyFindMode = readInt("BusyFindMode", 0, 0, 1);
    s.busyOnDelay = readInt("BusyOnDelay", 60, kBusyDelayRange.min, kBusyDelayRange.max);
    s.busyOffDelay = readInt("BusyOffDelay", 60, kBusyDelayRange.min, kBusyDelayRange.max);
    // Anything but exactly "0" counts as on, a missing key included.
    s.findCPC = read("FindCPC", QStringLiteral("1")) != QStringLiteral("0");
    s.findReverse = read("FindReverse", QStringLiteral("1")) != QStringLiteral("0");
    s.answerFindMode = readInt("AnswerFindMode", 2, 0, 2);
    s.voiceFindTime = readInt("VoiceFindTime", 90, kVoiceFindRange.min, kVoiceFindRange.max);
    s.findOffDelayTime = readInt("FindOffDelayTime", 40, kFindOffDelayRange.min, kFindOffDelayRange.max);
    s.voiceFindCount = readInt("VoiceFindCount", 0, 0, 3);
    s.modemSignal = readInt("MODEMSignal", 1, 0, 1);
    s.remoteDelayTime = readInt("RemoteDelayTime", 0, 0, 3);
    // The open code is not kept: a value in the file is not taken.
    s.tel = filterTel(read("RemoteTEL", QString())).left(kTelMaxChars);
    return s;
}

void saveRemoteSettings(const RemoteDialSettings &s)
{
    write("IPAddress", s.ip[0] + QLatin1Char('.') + s.ip[1] + QLatin1Char('.') + s.ip[2] + QLatin1Char('.') + s.ip[3]);
    write("LineType", QString::number(s.lineType));
    write("DialToneFind", QString::number(s.dialToneFind));
    write("DialToneOffDelay", QString::number(s.dialToneOffDelay));
    write("BellOffTime", QString::number(s.bellOffTime));
    write("EndDelay", QString::number(s.endDelay));
    write("BusyFindMode", QString::number(s.busyFindMode));
    write("BusyOnDelay", QString::number(s.busyOnDelay));
    write("BusyOffDelay", QString::number(s.busyOffDelay));
    write("FindCPC", s.findCPC ? QStringLiteral("1") : QStringLiteral("0"));
    write("FindReverse", s.findReverse ? QStringLiteral("1") : QStringLiteral("0"));
    write("AnswerFindMode", QString::number(s.answerFindMode));
    write("VoiceFindTime", QString::number(s.voiceFindTime));
    write("FindOffDelayTime", QString::number(s.findOffDelayTime));
    write("VoiceFindCount", QString::number(s.voiceFindCount));
    write("MODEMSignal", QString::number(s.modemSignal));
    write("RemoteDelayTime", QString::number(s.remoteDelayTime));
    // Written empty in place of s.code, so a code already in the file is overwritten.
    write("RemoteCode", QString());
    write("RemoteTEL", s.tel);
}

// The digit 0 becomes 10 because 0 means a character without a code, and is also the fill of
// unused positions in makeRemoteProgram().
quint8 dialCode(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'1' && u <= u'9')
        return static_cast<quint8>(u - u'0');
    switch (u) {
    case u'0': return 10;
    case u'*': return 11;
    case u'#': return 12;
    case u'P': return 13;
    default: return 0;
    }
}

quint8 divRoundUp(int value, int divisor)
{
    if (divisor == 0)
        return 0;
    // A remainder adds one: 61 / 2 gives 31. The bound fits the result to one byte, so 300 becomes
    // 255 and does not wrap to 44.
    const int q = value / divisor + (value % divisor != 0 ? 1 : 0);
    return static_cast<quint8>(qBound(0, q, 255));
}

QByteArray makeRemoteProgram(const RemoteDialSettings &s)
{
    // 64 bytes is the size makeCommandFrame() carries without cutting or padding. Offsets not set
    // below, such as 4 and 17-19, stay 0.
    QByteArray b(64, '\0');
    auto set = [&b](int i, int v) { b[i] = static_cast<char>(static_cast<quint8>(qBound(0, v, 255))); };
    set(0, 1);
    set(1, qMax(0, s.lineType));
    set(2, qMax(0, s.dialToneFind));
    set(3, optionTime(s.dialToneOffDelay, {200, 300, 400, 500}));
    set(5, optionTime(s.bellOffTime, {2500, 3000, 3500, 4000}));
    set(6, optionTime(s.endDelay, {1000, 2000, 3000}));
    set(7, qMax(0, s.busyFindMode));
    set(8, divRoundUp(s.busyOnDelay, 2));
    set(9, divRoundUp(s.busyOffDelay, 2));
    set(10, s.findCPC ? 1 : 0);
    set(11, s.findReverse ? 1 : 0);
    set(12, qMax(0, s.answerFindMode));
    set(13, divRoundUp(s.voiceFindTime, 2));
    set(14, divRoundUp(s.findOffDelayTime, 2));
    set(15, qMax(0, s.voiceFindCount));
    set(16, qMax(0, s.modemSignal));
    set(28, optionTime(s.remoteDelayTime, {1000, 2000, 3000, 4000}));
    for (int k = 0; k < s.code.size() && k < kCodeMaxChars; ++k)
        set(20 + k, dialCode(s.code.at(k)));
    // One byte per character from offset 30: "03#" gives 10, 3, 12 in bytes 30-32, and the zeros
    // after them remain.
    for (int k = 0; k < s.tel.size() && k < kTelMaxChars; ++k)
        set(30 + k, dialCode(s.tel.at(k)));
    return b;
}

QString filterTel(const QString &text)
{
    static const QRegularExpression one(QStringLiteral("^[0-9*#Pp]$"));
    return keepMatching(text, one);
}

QString filterCode(const QString &text)
{
    // Narrower than filterTel(): "#" and "P" are dropped here.
    static const QRegularExpression one(QStringLiteral("^[0-9*]$"));
    return keepMatching(text, one);
}

bool fileNameCharAllowed(QChar c)
{
    static const QString excluded = QStringLiteral("\\/:,~;*?\"<>|");
    if (excluded.contains(c) || c.unicode() < 0x20)
        return false;
    // One byte in CP932 means ASCII or half-width katakana. A kanji takes two bytes and is
    // refused, as is a character CP932 cannot express.
    bool ok = false;
    const QByteArray bytes = platform::cp932::encode(QString(c), &ok);
    return ok && bytes.size() == 1;
}

QString filterFileName(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (fileNameCharAllowed(c))
            out += c;
    return out;
}

std::optional<InputFault> checkIpOctets(const std::array<QString, 4> &ip)
{
    // The boxes are checked from the left and the first fault ends the check: with box 1 empty and
    // box 3 at 256, only box 1 is reported. The index in the result, 0-3, tells the caller which
    // box it was.
    for (int k = 0; k < 4; ++k) {
        const QString &t = ip[static_cast<size_t>(k)];
        if (t.isEmpty())
            return InputFault{k, QStringLiteral("リモートモデムIPアドレスが入力されていません。")};
        if (!gfnfIsDigits(t) || t.toInt() > 255)
            return InputFault{k, QStringLiteral("リモートモデムIPアドレスには0～255の数字を入力して下さい。")};
    }
    return std::nullopt;
}

} // namespace remotelink
