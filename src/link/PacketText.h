#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace lanlink {
class SocketControl;
}

// Texts of the packet window, kept apart from its widgets.
namespace lanlink::packet {

// The program's window calls the device 装置, the collector's 本体; the collector's also names the
// accepted command and knows the invalid-address error 10049.
enum class Wording { Program, Collector };

// The log text of a status event; empty when the event has no text (a step value).
QString statusEventText(int changedStatus, int answer, int errorCode, const QString &ip, Wording wording = Wording::Program);
// Caption of the operation mode; ok false for a value without a caption.
QString modeCaption(int mode, bool *ok = nullptr);
// The collector's caption: answer-only by its base code 191 alone, the numbered codes 192-201
// without a caption.
QString collectorModeCaption(int mode, bool *ok = nullptr);
// "5分23秒".
QString minutesSeconds(int seconds);
// Hex dump of the answer: bytes 0-1023, or from 1024 on when upper is set.
QString dump(const QByteArray &answer, bool upper);
// The address column of the dump.
QString rangeColumn(bool upper);
// One log line: date and time in the system's short form, two blanks, text, CR LF.
QString logLine(const QString &text);
// The same with the date and time as 2026/12/14 9:30:05.
QString collectorLogLine(const QString &text);
// By the stored weekday 1 Sunday … 7 Saturday; any other value no name.
QString weekdayName(int weekday);
QString manualModeText(int kind);
QString clearIntervalText(int type, bool *ok = nullptr);

// The values of one line's row, in the order of the program's window.
enum class LineValue { State, ArrivalRank, Arrivals, Answered, AnsweredAtOnce, Waited, MaxWait, AnswerOnly, TotalWait };
// The row label's name without its index ("lblLineState").
QString lineLabelName(LineValue value);

// What sets the program's packet window and the collector's apart. The window is built and
// refreshed from it; the two presets below are the only ones.
struct WindowSetup {
    // Connections watched, each with its own log box; with one it is always the one shown.
    int slotCount = 1;
    int widthTwips = 0;
    int heightTwips = 0;
    bool atTopLeft = false;
    // The refresh runs from a status event other than 0 until one of 0; otherwise from load on.
    bool refreshFollowsStatus = false;
    Wording wording = Wording::Program;
    QString (*logLine)(const QString &text) = nullptr;
    QString (*modeCaption)(int mode, bool *ok) = nullptr;
    // A change of the mode shown is logged.
    bool logModeChanges = false;
    // The dump of the last answer with its address column and range switch.
    bool packetDump = false;
    // The fields only the program's device information shows (7, 8-1 to 8-4, 42, 49).
    bool programFields = false;
    // The call timers stand in the frame "デバッグ用データ(回線１)" of Status2 (lblDebug_n);
    // otherwise as fields 138-148 of Status1.
    bool debugFrame = false;
    // Rows of a field column on Status1, and the row of "接続先：".
    int fieldRows = 20;
    int connectRow = 10;
    // Fewest hexadecimal digits of the PC state, a line state and the tally result.
    int minHexDigits = 1;
    // The alarm word in hexadecimal (else decimal).
    bool alarmHex = false;
    // The stored weekday of Sunday in field 24.
    int sundayCode = 1;
    // The line row columns, their titles and the titles over the first column where they differ.
    struct LineColumn {
        LineValue value;
        const char *title;
        const char *firstColumnTitle = nullptr;
    };
    const LineColumn *lineColumns = nullptr; // nine
};

const WindowSetup &programWindow();
const WindowSetup &collectorWindow();

// The numbered device-information fields of Status1, by number (1 装置番号, 3 本体時刻, 5, 502,
// 503, 6, 7, 72, 81-84, 8-12, 22-38, 42, 49; 4 and the call timers apart), and the call timers of
// fields 38-48 (the debug frame's numbering). A field whose value leaves the label as it is gets no call.
using FieldSetter = std::function<void(int field, const QString &text)>;
void fieldTexts(const SocketControl &c, const WindowSetup &setup, const FieldSetter &set);
void debugFieldTexts(const SocketControl &c, const WindowSetup &setup, const FieldSetter &set);
// The text of one value of line 1-24.
QString lineText(const SocketControl &c, LineValue value, int line, const WindowSetup &setup);
// A hexadecimal number, upper case, with at least the setup's digits.
QString hex(long long value, const WindowSetup &setup);

} // namespace lanlink::packet
