/*
 * A test fills one TallyHeader and a TallyRecord per period through setters that write at fixed
 * byte offsets, in any order, then passes them to writeTallyFile. Both blocks start at full size
 * and zeroed. Setters must overwrite without changing the length, because each record's place in
 * the file depends on the blocks before it.
 */
#pragma once

// Writes raw tally files as the device link leaves them in Work: a 16384-byte header (the
// device's tally information block) and one 16384-byte record per period.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <vector>

#include "platform/Cp932.h"

namespace tallytest {

inline constexpr int kBlock = 16384;

class TallyHeader {
public:
    TallyHeader() : m_bytes(kBlock, '\0') { m_bytes.replace(0, 12, "RUD-9286DAT4"); }
    void set(int offset, quint8 value) { m_bytes[offset] = char(value); }
    quint8 at(int offset) const { return quint8(m_bytes[offset]); }
    void name(int offset, const QString &text) { m_bytes.replace(offset, 20, platform::cp932::fixed(text, 20, char(0xFF))); }
    void line(int l, quint8 flag, quint8 group)
    {
        set(742 + l - 1, flag);
        set(512 + l - 1, group);
    }
    // Telephone digits as dial-digit nibbles ("3012" -> 0x3A 0x12, the rest 0xFF).
    void tel(int destination, const QString &digits)
    {
        QByteArray b(9, char(0xFF));
        QString nib;
        for (QChar c : digits)
            nib += c == u'0' ? u'A' : c;
        // An odd count is filled up to a whole byte: "301" becomes 3A1F, so 0x3A 0x1F. The nine
        // bytes hold at most 18 digits.
        if (nib.size() % 2)
            nib += u'F';
        for (int i = 0; i < nib.size() / 2; ++i)
            b[i] = char(nib.mid(2 * i, 2).toUInt(nullptr, 16));
        m_bytes.replace(1636 + 9 * (destination - 1), 9, b);
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class TallyRecord {
public:
    TallyRecord() : m_bytes(kBlock, '\0') {}
    // Start and end stamps of a period (BCD, weekday 1 Sunday ... 7 Saturday).
    void period(const QDateTime &start, const QDateTime &end)
    {
        stamp(16, start);
        stamp(24, end);
    }
    // Writes four bytes straight into the buffer, so offset + 4 must not pass kBlock.
    void counter(int offset, qint32 v) { qToLittleEndian<qint32>(v, m_bytes.data() + offset); }
    void line(int l, int k, qint32 v) { counter(1792 + 168 * (l - 1) + 4 * k, v); }
    // Unlike l in line(), d counts from 0: dest(1, 2, v) lands at 5824 + 104 + 8 = 5936.
    void dest(int d, int i, qint32 v) { counter(5824 + 104 * d + 4 * i, v); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    // Two decimal digits, one per nibble: 26 gives 0x26. Holds for 0 to 99, which limits stamps to
    // the years 2000 to 2099.
    static char bcd(int v) { return char((v / 10) << 4 | (v % 10)); }
    void stamp(int off, const QDateTime &t)
    {
        m_bytes[off] = bcd(t.date().year() - 2000);
        m_bytes[off + 1] = bcd(t.date().month());
        m_bytes[off + 2] = bcd(t.date().day());
        // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0, hence 1, and
        // Saturday into 7.
        m_bytes[off + 3] = char(t.date().dayOfWeek() % 7 + 1);
        m_bytes[off + 4] = bcd(t.time().hour());
        m_bytes[off + 5] = bcd(t.time().minute());
        m_bytes[off + 6] = bcd(t.time().second());
    }
    QByteArray m_bytes;
};

// Replaces an existing file; with no records only the header is written.
inline bool writeTallyFile(const QString &path, const TallyHeader &header, const std::vector<TallyRecord> &records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(header.bytes());
    for (const TallyRecord &r : records)
        f.write(r.bytes());
    return true;
}

} // namespace tallytest
