#pragma once

#include <QString>

// Block of the message cards: 512 one-byte µ-law samples, 64 ms.
constexpr int MESSAGE_BLOCK_BYTES = 512;

// Length in whole seconds (at least 1) of a µ-law, mono, 8000 Hz, 8-bit WAV file with sample data;
// 0 for any other file or one that cannot be read.
qint16 gfniGetWavSeconds(const QString &path);
// Size of the first "data" chunk, and the file offset of its first sample; 0 when there is none,
// its declared size runs past the end of the file, the file is no RIFF WAVE file or cannot be read.
qint32 gfnlGetWavDataSize(const QString &path);
qint32 gfnlGetWavDataOffset(const QString &path);
