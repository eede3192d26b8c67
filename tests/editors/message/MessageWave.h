#pragma once

// Voice files as the card and the message folder hold them: µ-law, 8000 Hz, 8-bit, mono.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace messagetest {

inline void put32(QByteArray &b, int at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A 44-byte header and the samples; a format tag other than 7 makes a file the card refuses.
inline QByteArray waveFile(const QByteArray &data, unsigned formatTag = 7)
{
    QByteArray w(44, '\0');
    std::memcpy(w.data(), "RIFFxxxxWAVEfmt ", 16);
    put32(w, 4, unsigned(36 + data.size()));
    put32(w, 16, 16);
    put32(w, 20, formatTag | (1u << 16));
    put32(w, 24, 8000);
    put32(w, 28, 8000);
    put32(w, 32, 1u | (8u << 16));
    std::memcpy(w.data() + 36, "data", 4);
    put32(w, 40, unsigned(data.size()));
    return w + data;
}

// Samples that differ from file to file.
inline QByteArray samples(int n, int seed)
{
    QByteArray v(n, Qt::Uninitialized);
    unsigned x = unsigned(seed) * 2654435761u + 7;
    for (char &b : v) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 16);
    }
    return v;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace messagetest
