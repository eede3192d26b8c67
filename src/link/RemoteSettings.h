#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The remote dialing settings: the connection entries and the sixteen detail values, their
// storage in section "Remote" of PCSetting.ini and the 64-byte dialing block sent with the
// connection request.
namespace remotelink {

struct RemoteDialSettings {
    std::array<QString, 4> ip;
    QString tel;
    // The device's remote open code. It is never written to the settings file.
    QString code;
    // Option groups hold the index of the selected button (-1: none); spinners their value.
    int lineType = 0;
    int dialToneFind = 1;
    int dialToneOffDelay = 2;
    int bellOffTime = 1;
    int endDelay = 0;
    int busyFindMode = 0;
    int busyOnDelay = 60;
    int busyOffDelay = 60;
    bool findCPC = true;
    bool findReverse = true;
    int answerFindMode = 2;
    int voiceFindTime = 90;
    int findOffDelayTime = 40;
    int voiceFindCount = 0;
    int remoteDelayTime = 0;
    int modemSignal = 1;

    // The sixteen detail values back to their initial values; the entries stay.
    void resetDetails();
};

struct SpinRange {
    int min;
    int max;
};
inline constexpr SpinRange kBusyDelayRange{6, 200};
inline constexpr SpinRange kVoiceFindRange{60, 300};
inline constexpr SpinRange kFindOffDelayRange{6, 200};
inline constexpr int kTelMaxChars = 20;
inline constexpr int kCodeMaxChars = 8;

// Reads the nineteen keys; a value that does not fit its control gives the initial value.
RemoteDialSettings loadRemoteSettings();
// Writes the keys in their order; the open code key is written empty, so a code found there in
// clear text is wiped.
void saveRemoteSettings(const RemoteDialSettings &s);

// The dialling byte of one character: "1"-"9" 1-9, "0" 10, "*" 11, "#" 12, "P" 13, else 0.
quint8 dialCode(QChar c);
// value / divisor, a fraction taken up to the next whole number.
quint8 divRoundUp(int value, int divisor);
QByteArray makeRemoteProgram(const RemoteDialSettings &s);

// The character rules of the boxes: what a change leaves in them.
QString filterTel(const QString &text);
QString filterCode(const QString &text);
QString filterFileName(const QString &text);
// A typed character the device file name box accepts.
bool fileNameCharAllowed(QChar c);

// The first faulty IP octet box and its message; nullopt when all four are usable.
struct InputFault {
    int box;
    QString message;
};
std::optional<InputFault> checkIpOctets(const std::array<QString, 4> &ip);

} // namespace remotelink
