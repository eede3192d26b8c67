/*
 * Rules for the number, address, name and port of a device entry, written as functions that keep
 * no state. checkIp splits its text and hands over to checkIpParts, which checks the syntax of
 * each part before isUsableHostAddress judges the whole. Output parameters are written only on
 * success and may be null.
 */
#include "devices/IVRListRules.h"

#include "platform/Cp932.h"

namespace devices {

namespace {
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool zeroOr255(int v) { return v == 0 || v == 255; }
} // namespace

bool isValidIvrNo(const QString &ivrNo) { return ivrNo.size() == 3 && allDigits(ivrNo); }

bool isUsableHostAddress(int a, int b, int c, int d)
{
    // The ranges follow the classful networks: first part 1-126 has three host parts, 128-191 two
    // and 192-223 one.
    if (a == 0 || a == 127 || a >= 224)
        return false;
    if (a <= 126)
        return !(zeroOr255(b) && zeroOr255(c) && zeroOr255(d));
    if (a <= 191)
        return !(zeroOr255(c) && zeroOr255(d));
    return !zeroOr255(d);
}

IpCheck checkIpParts(const QStringList &parts, QString *normalised)
{
    if (parts.size() != 4)
        return IpCheck::Invalid;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const QString &p = parts.at(i);
        // Parts are judged from left to right, so the first faulty one decides between Empty and
        // Invalid.
        if (p.isEmpty())
            return IpCheck::Empty;
        // The boxes hold at most three characters.
        if (p.size() > 3 || !allDigits(p))
            return IpCheck::Invalid;
        v[i] = p.toInt();
        if (v[i] > 255)
            return IpCheck::Invalid;
    }
    if (!isUsableHostAddress(v[0], v[1], v[2], v[3]))
        return IpCheck::NotHost;
    if (normalised)
        *normalised = QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    return IpCheck::Ok;
}

IpCheck checkIp(const QString &dotted, QString *normalised)
{
    if (dotted.isEmpty())
        return IpCheck::Empty;
    // split keeps empty parts: "10..0.1" still has four and gives Empty, while "10.0.1" has three
    // and gives Invalid.
    return checkIpParts(dotted.split(QLatin1Char('.')), normalised);
}

bool isForbiddenNameChar(QChar c)
{
    static const QString forbidden = QStringLiteral("\\/:;,*?\"<>|[]");
    return forbidden.contains(c);
}

QString cleanIvrName(const QString &name)
{
    QString out;
    for (QChar c : name)
        if (!isForbiddenNameChar(c) && c.unicode() >= 0x20)
            out += c;
    // Trimming follows the filter because a dropped character can expose a blank: "* A" becomes "
    // A", then "A".
    while (out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return platform::cp932::cut(out, kIvrNameBytes);
}

bool parsePort(const QString &text, int *port)
{
    // Five digits at most keep toInt from overflowing. Leading zeros count towards the five, so
    // "00080" gives 80 but "000080" is refused.
    if (!allDigits(text) || text.size() > 5)
        return false;
    const int v = text.toInt();
    if (v > 65535)
        return false;
    if (port)
        *port = v;
    return true;
}

} // namespace devices
