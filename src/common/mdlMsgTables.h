#pragma once

#include <QString>
#include <QStringList>

// Code-to-text messages of the device link, the card, the input checks, the device list, the
// alarms, the message card and the monitor: one table per kind, keyed by number. The routines
// show the row in the box its table names; the msgtables functions only build it, so callers and
// tests can see the wording without a box.

namespace msgtables {

enum class Box { None, Plain, Custom };

// What a routine shows for one code: nothing, a plain box (style) or the program's own box
// (icon and button set).
struct Shown {
    Box box = Box::None;
    QString text;
    int style = 0; // plain box style, or the custom box's icon
    int buttonSet = 0;
};

// Link error codes of the LAN control's status event; larger numbers are socket error numbers.
enum LanError : int {
    ERR_SUM = 17,
    ERR_TIMEOUT = 18,
    ERR_LENGTH = 19,
    ERR_FILENO = 20,
    ERR_IVRNO = 21,
    ERR_BUSY = 22,
    ERR_IVR_INTERNAL = 23,
    ERR_BAD_DATA = 24,
    // Our own: received data that cannot be stored safely (device number, tally kind).
    ERR_RECEIVED_DATA = 25,
    // Our own: a work file could not be read or written.
    ERR_FILE = 26,
    // Socket error numbers the screens name.
    ERR_SOCKET_ADDRESS = 10049,
    ERR_SOCKET_RESET = 10054,
    ERR_SOCKET_TIMEOUT = 10060,
    ERR_SOCKET_REFUSED = 10061,
};

Shown lanError(int code, const QString &registeredIvrNo, const QString &connectedIvrNo);
Shown remoteLanError(int code);
Shown ivrReply(int reply, int detail);
Shown cardError(int code);
// Our own WriteMessages code: a program file with a damaged record (items: the program part, the
// record's line).
constexpr int WRITE_DAMAGED_PROGRAM = 13;
// Our own: a program file whose record is cut short (items: the program part, the record's line).
constexpr int WRITE_CUT_PROGRAM = 14;
// Our own: a program file with a character that is no hexadecimal digit in a record, and one with a
// NUL byte before its end record (items: the program part, the line).
constexpr int WRITE_NOT_HEX_PROGRAM = 15;
constexpr int WRITE_NUL_PROGRAM = 16;
// Our own: a program file with a data record counting fewer than 4 bytes, and one with a line
// holding a further record after its first (items: the program part, the line).
constexpr int WRITE_SHORT_COUNT_PROGRAM = 17;
constexpr int WRITE_JOINED_PROGRAM = 18;
// Our own: a program file with a line that reads as a data record of the program once its damaged
// start is put right, and one with a count record that does not count the data records before it
// (items: the program part, the line).
constexpr int WRITE_TYPE_PROGRAM = 19;
constexpr int WRITE_COUNT_PROGRAM = 20;
Shown writeMessage(int code, const QStringList &items);
// Our own: a LAN transfer the device finished whole whose end of the connection went unanswered.
// The completion and, on lines of their own, what was not confirmed.
enum class LanTransfer { Read, Write, Program };
Shown lanEndUnconfirmed(LanTransfer transfer);
Shown transInput(int code, int destIndex);
Shown ivrListInput(int code);
Shown cardMessage(int code, int channel, const QString &messageName, const QString &fileName);
Shown monitorMessage(int code);
// False for a bit outside 1-32.
bool alarmText(int bit, QString *text, int *level);

QString dataVersionText();
QString autoSetIvrListText();
// The folder checks both programs make at start: the program folder (by its path) or one of its
// working folders ("Work", "Auto" by name, or by path where read-only) cannot be used.
QString programFolderNotUsableText(const QString &appPath);
QString workFolderNotUsableText(const QString &name);
QString programFolderReadOnlyText(const QString &appPath);
QString workFolderReadOnlyText(const QString &folderPath);
// A database file that another program holds: the step that needed it did not run.
QString databaseBusyText();
// The device list import read IVRList.ini and found no device in it: the list is kept.
QString ivrListIniEmptyText();

} // namespace msgtables

// The routines the screens call.
// connectedIvrNo: the device number that the LAN control read from the connected device.
void gsbMsgLANError(int code, const QString &registeredIvrNo, const QString &connectedIvrNo);
void gsbMsgRemoteLANError(int code);
void gsbMsgIVRReply(int reply, int detail);
void gsbMsgCardError(int code);
void gsbMsgLanEndUnconfirmed(msgtables::LanTransfer transfer);
int gfnvMsgWrite(int code, const QStringList &items = {});
int gfniMsgTrans(int code, int destIndex = 0);
int gfniMsgIVRList(int code);
// Leaves text and level as they were for a bit outside 1-32.
void gsbGetAlarmText(int bit, QString &text, int &level);
int gfniMsgCardMessage(int code, int channel = 0, const QString &messageName = QString(), const QString &fileName = QString());
int gfniMsgMonitor(int code);
void gsbMsgDataVersion(bool plainBox);
int gfniMsgAutoSetIVRList();
void gsbMsgFileError(int errorNumber);
