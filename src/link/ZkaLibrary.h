#pragma once

#include <cstdint>

#include <QString>

#include "cardlib/ZKAC9286.h"

namespace lanlink {

// The card adapter library as the card control calls it: libZKAC9286.so bound by name from an
// absolute path (never through the library search path). A library or export that cannot be bound
// answers every call with 112, adapter not found, so the user sees a clear card error.
class ZkaLibrary {
public:
    // The library at that absolute path, loaded on first use and kept for the life of the process.
    static ZkaLibrary &at(const QString &absolutePath);
    // The library of the program folder.
    static ZkaLibrary &ofProgramFolder();

    bool isLoaded() const { return m_handle != nullptr; }
    const QString &path() const { return m_path; }

    int32_t cardStatus();
    int32_t firmVerGet(int32_t &version);
    int32_t cardFormat(char kind);
    int32_t readMessage(int ch, const QString &fileName);
    int32_t readMessageNaiyou(int ch, uint8_t *buf512);
    int32_t writeMessage(int ch, const QString &fileName);
    int32_t writeMessageNaiyou(int ch, const uint8_t *data512);
    int32_t readTouroku(int owner, const QString &fileName);
    int32_t writeTouroku(int owner, const QString &fileName);
    int32_t readMessageData(int ch, int piece, uint8_t *buf, int32_t &bytes);
    int32_t readBlockData(const QString &fileName, char kind);
    int32_t writeBlockData(const QString &fileName, const uint16_t *writeFlags, char kind);
    int32_t readSyukei(int kind, const QString &fileName);
    int32_t getStatus(int32_t &total, int32_t &done);
    int32_t cancel();
    int32_t readProgVer(int owner, uint8_t *version3);

    // Library round trips made through this binding (every export call), for the benchmark.
    uint64_t calls() const { return m_calls; }

    ZkaLibrary(const ZkaLibrary &) = delete;
    ZkaLibrary &operator=(const ZkaLibrary &) = delete;

private:
    explicit ZkaLibrary(const QString &absolutePath);
    template <typename Fn>
    Fn bind(const char *name) const;

    QString m_path;
    void *m_handle = nullptr;
    uint64_t m_calls = 0;

    ZkaFirmVerGetFn m_firmVerGet = nullptr;
    ZkaCardStatusFn m_cardStatus = nullptr;
    ZkaCardFormatFn m_cardFormat = nullptr;
    ZkaReadMessageFn m_readMessage = nullptr;
    ZkaReadMessageNaiyouFn m_readMessageNaiyou = nullptr;
    ZkaWriteMessageFn m_writeMessage = nullptr;
    ZkaWriteMessageNaiyouFn m_writeMessageNaiyou = nullptr;
    ZkaReadTourokuFn m_readTouroku = nullptr;
    ZkaWriteTourokuFn m_writeTouroku = nullptr;
    ZkaReadMessageDataFn m_readMessageData = nullptr;
    ZkaReadBlockDataFn m_readBlockData = nullptr;
    ZkaWriteBlockDataFn m_writeBlockData = nullptr;
    ZkaReadSyukeiFn m_readSyukei = nullptr;
    ZkaGetStatusFn m_getStatus = nullptr;
    ZkaCancelFn m_cancel = nullptr;
    ZkaReadProgVerFn m_readProgVer = nullptr;
};

} // namespace lanlink
