#pragma once

// What every card operation shares: the frame around it, the card kind test and files.

#include <cstdint>
#include <cstdio>
#include <string>

namespace cardlib {

// Clears AdapterOpen so the first transaction opens the adapter afresh; on leaving closes the
// adapter and, for operations with progress, completes it.
class OperationFrame {
public:
    explicit OperationFrame(bool progress);
    ~OperationFrame();
    OperationFrame(const OperationFrame &) = delete;
    OperationFrame &operator=(const OperationFrame &) = delete;

private:
    bool m_progress;
};

// 0 when the card read last is of the kind; blank 111, any other kind 102.
int checkKind(uint8_t needed);
// 'M' / 'S' to the card kind code, 0 for anything else.
uint8_t kindFromArgument(int32_t cardKind);

bool hasExtension(const char *fileName, const char *extension);
inline bool emptyName(const char *fileName)
{
    return fileName == nullptr || *fileName == '\0';
}

// A file closed on every way out.
class File {
public:
    File() = default;
    ~File() { close(); }
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    bool open(const char *name, const char *mode)
    {
        m_file = std::fopen(name, mode);
        return m_file != nullptr;
    }
    // An input file: false unless it is a regular file (a directory opens, then fails every read).
    bool openInput(const char *name);
    bool close()
    {
        if (!m_file)
            return true;
        const bool ok = std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }
    std::FILE *get() const { return m_file; }
    bool write(const void *data, size_t length) { return std::fwrite(data, 1, length, m_file) == length; }
    size_t read(void *data, size_t length) { return std::fread(data, 1, length, m_file); }
    // Reads exactly length bytes; false on a read error or a file that ended early.
    bool readAll(void *data, size_t length) { return read(data, length) == length; }
    bool failed() const { return m_file && std::ferror(m_file); }
    // Length of the file, -1 when it cannot be told. The position is kept.
    long long length();

private:
    std::FILE *m_file = nullptr;
};

// Operations behind the exports.
int opFirmVerGet(int32_t *firmVer);
int opCardStatus(int32_t *blockBytes);
int opReadKanri(int32_t owner, uint8_t *buf, uint32_t length, int32_t cardKind);
int opWriteKanri(int32_t owner, uint8_t *buf, uint32_t length, int32_t cardKind);
int opCardFormat(int32_t cardKind);
int opReadMessage(int32_t ch, const char *fileName);
int opReadMessageNaiyou(int32_t ch, uint8_t *buf, const char *fileName);
int opWriteMessage(int32_t ch, const char *fileName);
int opWriteMessageNaiyou(int32_t ch, const uint8_t *data, const char *fileName);
int opReadTouroku(int32_t owner, const char *fileName);
int opWriteTouroku(int32_t owner, const char *fileName);
int opReadMessageData(int32_t ch, int32_t piece, uint8_t *buf, int32_t *bytes);
int opMessageReplace(int32_t chA, int32_t chB);
int opReadBlockData(const char *fileName, int32_t cardKind);
int opWriteBlockData(const char *fileName, const uint16_t *writeFlags, int32_t cardKind);
int opReadSyukei(int32_t kind, const char *fileName);
int opGetStatus(int32_t *total, int32_t *done);
int opCancel();
int opReadProgVer(int32_t owner, uint8_t *version);

} // namespace cardlib
