/*
 * Filters typed digits and reads numbers out of text, either strictly as a whole or just from its
 * start, and clamps entries to a range.
 */
#include "common/mdlTextInput.h"

#include <cmath>

#include <QRegularExpression>

int gfniFilterDigitKey(int KeyAscii)
{
    if (KeyAscii >= '0' && KeyAscii <= '9')
        return KeyAscii;
    if (KeyAscii == 8)
        return 8;
    // A double-byte code can arrive as a negative 16-bit value: -32177 becomes 0x824F, which gives
    // "0".
    const int code = KeyAscii < 0 ? KeyAscii + 0x10000 : KeyAscii;
    if (code >= 0x824F && code <= 0x8258)
        return code - 0x824F + '0';
    if (code >= 0xFF10 && code <= 0xFF19)
        return code - 0xFF10 + '0';
    return 0;
}

bool readNumericText(const QString &text, double *value)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\s*(\\d[\\d,]*\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (!re.match(text).hasMatch())
        return false;
    QString s = text.trimmed();
    s.remove(QLatin1Char(','));
    s.remove(QLatin1Char(' '));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

double leadingNumber(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

QString gfnsLimitNumText(const QString &sText, int iMin, int iMax)
{
    int result = iMin;
    double v = 0;
    if (!sText.isEmpty() && iMax >= iMin && readNumericText(sText, &v)) {
        const double r = std::nearbyint(v); // ties to even, as the platform converts
        // Checked before the clamp: with 1 to 99, "150" gives 99 but "40000" gives 1.
        if (r >= -32768.0 && r <= 32767.0) {
            const int n = int(r);
            result = n < iMin ? iMin : (n > iMax ? iMax : n);
        }
    }
    return QString::number(result);
}
