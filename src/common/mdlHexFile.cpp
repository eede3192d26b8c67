#include "common/mdlHexFile.h"

#include "common/mdlMsgTables.h"
#include "platform/AppPath.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcHexFile, "rud.common.hexfile")

namespace {

struct Window {
    quint32 first;
    quint32 last;
    const char *ident;
};

const Window kWindows[] = {
    {0xF90000, 0xFBFFFF, "ZEZ9286-MAIN"},
    {0x0E8000, 0x0FBFFF, "ZEZ9286-LINE"},
    {0xFB0000, 0xFCFFFF, "ZEZ9286-RP"},
    {0xFB0000, 0xFCFFFF, "ZEZ9286-REMOT"},
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr int kNotHex = -1;
constexpr int kLineEnded = -2;

// Two hexadecimal characters at pos; kLineEnded when the line ends before them, kNotHex when they
// are not hexadecimal.
int hexByte(const QByteArray &line, int pos)
{
    if (pos + 2 > line.size())
        return kLineEnded;
    const int hi = hexValue(line.at(pos));
    const int lo = hexValue(line.at(pos + 1));
    return hi < 0 || lo < 0 ? kNotHex : hi * 16 + lo;
}

bool fail(HexLoadFailure *failure, const QString &why, HexLoadFailure::Damage damage = HexLoadFailure::Damage::None,
          int line = 0)
{
    qCWarning(lcHexFile) << why;
    if (failure) {
        failure->damage = damage;
        failure->line = damage == HexLoadFailure::Damage::None ? 0 : line;
        failure->detail = why;
    }
    return false;
}

// A record whose line ends before the record does is a file cut short; one with a character that is
// no hexadecimal digit (a NUL of a write that never finished, a damaged byte) is damaged as well.
bool failField(HexLoadFailure *failure, int value, int lineNo, const char *field)
{
    if (value == kLineEnded)
        return fail(failure, QStringLiteral("line %1: the line ends inside the record (%2)").arg(lineNo).arg(QLatin1String(field)),
                    HexLoadFailure::Damage::CutShort, lineNo);
    return fail(failure, QStringLiteral("line %1: %2 not hexadecimal").arg(lineNo).arg(QLatin1String(field)),
                HexLoadFailure::Damage::NotHex, lineNo);
}

// "S", a type digit, a byte count and the bytes it counts, all hexadecimal; what follows them is
// not looked at, as in a data record.
bool wholeRecord(const QByteArray &line)
{
    if (line.size() < 2 || line.at(0) != 'S' || line.at(1) < '0' || line.at(1) > '9')
        return false;
    const int count = hexByte(line, 2);
    if (count < 0)
        return false;
    for (int i = 1; i <= count; ++i)
        if (hexByte(line, 2 + 2 * i) < 0)
            return false;
    return true;
}

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

bool gfnfLoadHexFile(const QString &sFileName, int lCpuKind, QString &sVersion, HexLoadFailure *failure)
{
    if (lCpuKind < 0 || lCpuKind > 3)
        return fail(failure, QStringLiteral("unknown program kind %1").arg(lCpuKind));
    const Window &w = kWindows[lCpuKind];
    QFile in(sFileName);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(failure, QStringLiteral("cannot read %1").arg(sFileName));

    QByteArray image(int(w.last - w.first + 1), '\0');
    int lineNo = 0;
    // The last line that is not blank, where a file cut short ends.
    QByteArray last;
    int lastNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        const QByteArray line = withoutLineEnd(in.readLine());
        if (!line.trimmed().isEmpty()) {
            last = line;
            lastNo = lineNo;
        }
        if (line.startsWith("S8")) {
            // The end record: what follows is not read, but an end record the file ends inside is
            // a file cut short like any other.
            while (!in.atEnd()) {
                if (!in.readLine().trimmed().isEmpty()) {
                    last.clear();
                    break;
                }
            }
            break;
        }
        if (!line.startsWith("S2"))
            continue;
        const int count = hexByte(line, 2);
        if (count < 0)
            return failField(failure, count, lineNo, "byte count");
        if (count < 4)
            return fail(failure, QStringLiteral("line %1: byte count %2 below 4").arg(lineNo).arg(count));
        // Byte count, three address bytes, the data and the checksum.
        QByteArray bytes;
        for (int i = 0; i <= count; ++i) {
            const int b = hexByte(line, 2 + 2 * i);
            if (b < 0)
                return failField(failure, b, lineNo, i <= 3 ? "address" : i < count ? "data" : "checksum");
            bytes.append(char(b));
        }
        unsigned sum = 0;
        for (char b : bytes)
            sum += quint8(b);
        if ((sum & 0xFF) != 0xFF)
            return fail(failure, QStringLiteral("line %1: checksum does not match").arg(lineNo), HexLoadFailure::Damage::Checksum, lineNo);
        const quint32 a = quint32(quint8(bytes[1])) << 16 | quint32(quint8(bytes[2])) << 8 | quint8(bytes[3]);
        const int n = count - 4;
        // A record is kept only when every one of its bytes lies inside the window.
        if (a < w.first || qint64(a) + n - 1 > qint64(w.last))
            continue;
        for (int i = 0; i < n; ++i)
            image[int(a - w.first) + i] = bytes[4 + i];
    }
    in.close();
    if (last.startsWith('S') && !wholeRecord(last))
        return fail(failure, QStringLiteral("line %1: the file ends inside a record").arg(lastNo), HexLoadFailure::Damage::CutShort, lastNo);

    const QByteArray ident(w.ident);
    if (image.mid(3, ident.size()) != ident)
        return fail(failure, QStringLiteral("%1 does not hold the program %2").arg(sFileName, QString::fromLatin1(ident)));

    const QString version = QString::number(quint8(image[0])) + QString::number(quint8(image[1])) + QString::number(quint8(image[2]));
    // Written fresh each time, through a temporary file: a shorter image never keeps a longer one's tail.
    QSaveFile out(platform::appFile(QStringLiteral("Work/Prg.bin")));
    if (!out.open(QIODevice::WriteOnly) || out.write(image) != image.size() || !out.commit())
        return fail(failure, QStringLiteral("cannot write Work/Prg.bin"));
    sVersion = version;
    return true;
}

int gfnvMsgHexRefused(const QString &label, const HexLoadFailure &failure)
{
    switch (failure.damage) {
    case HexLoadFailure::Damage::Checksum:
        return gfnvMsgWrite(msgtables::WRITE_DAMAGED_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::CutShort:
    case HexLoadFailure::Damage::NotHex:
        return gfnvMsgWrite(msgtables::WRITE_CUT_PROGRAM, {label, QString::number(failure.line)});
    case HexLoadFailure::Damage::None:
        break;
    }
    return gfnvMsgWrite(11, {label});
}
