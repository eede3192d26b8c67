#pragma once

#include <QString>

// The shared key filter of whole-number entry: "0"-"9" and Backspace pass, full-width digits
// (code page 932 &H824F-&H8258, also given as their negative 16-bit form, or U+FF10-U+FF19) become
// plain digits, every other key becomes 0 (dropped).
int gfniFilterDigitKey(int KeyAscii);

// A numeric text clamped to iMin..iMax (16-bit bounds); empty, unreadable or out-of-16-bit texts
// and an empty range give iMin.
QString gfnsLimitNumText(const QString &sText, int iMin, int iMax);

// The platform's numeric test and reading (blanks, sign, decimal point, exponent and thousands
// separators accepted). False for anything else.
bool readNumericText(const QString &text, double *value);
// The leading number of a text (0 when there is none), as the platform's Val reads it.
double leadingNumber(const QString &text);
