#pragma once

#include <QString>

// Display texts of day schedules and operation modes, the same on every screen and on paper.

// Every half-width character with a full-width form replaced by it (the blank by U+3000).
QString gfnsToFullWidth(const QString &text);
// Short mark of a schedule (only the low five bits of the code count); style 0, 1 or 2.
QString gfnsGetPatternMark(int bytCode, int iStyle);
// Full name of a schedule ("日曜日スケジュール", "特定日スケジュール Ａ" ...).
QString gfnsGetPatternName(int bytCode);
// Short ("a1", "c", "- ") or long ("a 選択転送 1", "停止") text of an operation mode.
QString gfnsGetStepModeText(int iMode, bool fLong);
// A message channel in a pick list: "OFF"/"－" for 0, "240ch" or "ﾒｯｾｰｼﾞ 6ch" by kind, empty above 249.
QString gfnsGetChText(int iCh, long lKind);
// A destination's number right-aligned in 21 characters with a "-" before its last four digits;
// empty for an empty number or a line type other than dial-in, voice warp and hooking.
QString gfnsFormatTelText(const QString &tel, int lineType);
// " 9:05", "24:00".
QString gfnsFormatTime(int iHour, int iMinute);

// Colours as 0x00BBGGRR (red in the low byte).
// Background of an operation mode; stop, 255 and unknown codes are white.
unsigned gfnlGetModeColor(int iMode);
// Background of a mode kind (the chart asks only for kind 0, stop).
unsigned gfnlGetModeKindColor(int iKind);
// Background of a calendar day from its DayScheduleCode.
unsigned gfnlGetDayColor(int bytCode);
