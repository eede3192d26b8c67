#pragma once
// What every fuzz target shares: a quiet Qt, a program folder for the whole run, file helpers
// and the property check that stops the run with a message.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Qt application, quiet logging, fatal exits turned into a stop of the run; call once.
void init();
// A program folder made once per process from the built template folder (Regist.dat,
// PCSetting.ini), the app path pointed at it.
testsupport::TempAppDir &appDir();

inline QByteArray bytes(const uint8_t *data, size_t size) { return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)); }
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Reads the input piece by piece; past the end everything reads as zero.
class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    size_t left() const { return m_size - m_pos; }
    uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t u16() { const uint16_t lo = u8(); return uint16_t(lo | (u8() << 8)); }
    uint32_t u32() { const uint32_t lo = u16(); return lo | (uint32_t(u16()) << 16); }
    QByteArray take(size_t n);
    QByteArray rest() { return take(left()); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

[[noreturn]] void propertyFailed(const char *file, int line, const char *what);

} // namespace fuzz

// A property of the reader that the input broke: the run stops and keeps the input.
#define FUZZ_CHECK(cond)                                                                                                 \
    do {                                                                                                                 \
        if (!(cond))                                                                                                     \
            ::fuzz::propertyFailed(__FILE__, __LINE__, #cond);                                                           \
    } while (0)
