#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace lanlink {
class SocketControl;
}

// Texts of the packet window, kept apart from its widgets.
namespace lanlink::packet {

// The log text of a status event; empty when the event has no text (a step value).
QString statusEventText(int changedStatus, int answer, int errorCode, const QString &ip);
// Caption of the operation mode; ok false for a value without a caption.
QString modeCaption(int mode, bool *ok = nullptr);
// "5分23秒".
QString minutesSeconds(int seconds);
// Hex dump of the answer: bytes 0-1023, or from 1024 on when upper is set.
QString dump(const QByteArray &answer, bool upper);
// The address column of the dump.
QString rangeColumn(bool upper);
// One log line: date and time, two blanks, text, CR LF.
QString logLine(const QString &text);
QString weekdayName(int weekday);
QString manualModeText(int kind);
QString clearIntervalText(int type, bool *ok = nullptr);

// The device-information fields both packet windows show alike, by field number (1 装置番号,
// 3 本体時刻, 5, 502, 503, 6, 8-12, 23, 25, 26, 28-38) and the call timers of fields 38 and 40-48
// (the debug frame's numbering).
using FieldSetter = std::function<void(int field, const QString &text)>;
void commonFieldTexts(const SocketControl &c, const FieldSetter &set);
void debugFieldTexts(const SocketControl &c, const FieldSetter &set);

} // namespace lanlink::packet
