#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace lanlink::packet
