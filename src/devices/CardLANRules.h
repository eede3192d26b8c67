#pragma once

#include <QString>

// The widget-free rules of the registration transfer screen and the connection test: the six
// operations, the state line, the completion test, short error texts and the log lines.
namespace devices {

enum CardLANMode : int {
    CARDLAN_CARD_READ = 0,
    CARDLAN_CARD_WRITE = 1,
    CARDLAN_CARD_PROGRAM = 2,
    CARDLAN_LAN_READ = 3,
    CARDLAN_LAN_WRITE = 4,
    CARDLAN_LAN_PROGRAM = 5,
};

inline bool isLanMode(int mode) { return mode >= CARDLAN_LAN_READ && mode <= CARDLAN_LAN_PROGRAM; }
inline bool isWriteMode(int mode) { return mode == CARDLAN_CARD_WRITE || mode == CARDLAN_LAN_WRITE; }

struct ModeLayout {
    QString actionCaption;
    QString actionTip;
    QString backTip;
    QString backForm; // the screen Back and the end of the operation return to
    int readCommonTop = 240; // twips
};
ModeLayout modeLayout(int mode);

// The text unchanged below 13 characters, otherwise its first 12 and "...".
QString mfnvShortenText(const QString &text);

// The device display name: characters single-byte in Shift-JIS and none of \ / : , ~ ; * ? " < > |.
bool isNameChar(QChar c);
QString filterDeviceName(const QString &text, int maxChars = 10);

// "2024年"/"2028年" for a start year, "----年" twice without one.
QString startYearText(int startYear);
QString endYearText(int startYear);

enum class LineColour { Red, Black, Blue };
struct StateLine {
    QString text;
    LineColour colour = LineColour::Red;
    bool actionEnabled = false;
    bool clearBusy = false;
    bool endConnection = false; // the device asked the PC to close
};

// What the state line reads of the link and the device.
struct DeviceView {
    int status = 0; // the link's status
    bool closeFlag = false;
    bool fileExists = false;
    bool operating = false;
    bool tallying = false;
    bool canWrite = false;
    int alarmInfo = 0;
    QString reportedIvrNo;
    QString registeredIvrNo;
};
StateLine decideState(int mode, const DeviceView &device, bool busy, bool disconnecting);

// The device accepted the last block of the transfer (or acknowledged the last of a receive).
bool isTransferComplete(int answer, int progressNow, int progressTotal);

QString lanErrorShort(int code);
// Empty for a code without a short text.
QString cardErrorShort(int code);

QString linkPhaseName(int status);
QString cardStatusName(int status);

// The connection test's log line for a link error; an empty registered number is kept as given.
QString connectionTestErrorLine(int code, const QString &registeredIvrNo, const QString &reportedIvrNo);

// The program kinds of the firmware upgrade.
struct ProgramKind {
    QString caption;
    QString dialogTitle;
    QString label;
    int lanFileType = 0;
};
ProgramKind programKind(int kind);

} // namespace devices
