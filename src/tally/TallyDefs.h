#pragma once

#include <QByteArray>
#include <QtEndian>

namespace tally {

enum TallyPeriod : int { TALLY_HOUR = 0, TALLY_DAY = 1, TALLY_WEEK = 2, TALLY_MONTH = 3, TALLY_EXTRA = 4 };
enum TallyCategory : int {
    CAT_LINE = 0, CAT_LINE_GROUP = 1, CAT_TRANS = 2, CAT_TREE = 3, CAT_SENTAKU_TRANS = 4, CAT_TREE_TRANS = 5
};
// WAITING: another program writes the device's books and the run waits its turn (3 is no state).
enum TallyState : int { TALLYSTATE_STARTED = 0, TALLYSTATE_WRITING = 1, TALLYSTATE_SAVING = 2, TALLYSTATE_WAITING = 4 };
enum TallySheetKind : int {
    SHEET_LINE = 0, SHEET_GROUP = 1, SHEET_LINE_ALL = 2, SHEET_GROUP_ALL = 3,
    SHEET_TRANS = 4, SHEET_TREE = 5, SHEET_SENTAKU_TRANS = 6, SHEET_TREE_TRANS = 7
};

inline constexpr int kBlockSize = 16384;
inline constexpr int kColumns = 118;
inline constexpr qint64 BOOK_ARCHIVE_BYTES = 104857600;
inline constexpr char kSourceMagic[] = "RUD-9286DAT4";

// One tally header or record: 16384 bytes read as unsigned bytes and little-endian counters.
class Block {
public:
    Block() = default;
    explicit Block(const uchar *data) : m_p(data) {}
    explicit Block(const QByteArray &bytes) : m_p(reinterpret_cast<const uchar *>(bytes.constData())) {}
    quint8 byte(int offset) const { return m_p[offset]; }
    qint32 int32(int offset) const { return qFromLittleEndian<qint32>(m_p + offset); }
    QByteArray bytes(int offset, int size) const { return QByteArray(reinterpret_cast<const char *>(m_p + offset), size); }
    const uchar *data() const { return m_p; }

private:
    const uchar *m_p = nullptr;
};

// Header tests shared by the whole run.
inline bool isSelectionUsed(const Block &h) { return (h.byte(1130) & h.byte(1129)) != 0; }
inline bool isTreeUsed(const Block &h) { return (h.byte(1131) & h.byte(1129)) != 0; }
inline bool IsTransBookUsed(const Block &h)
{
    if (h.byte(1134) != 0)
        return true;
    return h.byte(1129) != 0 && (h.byte(1130) != 0 || h.byte(1131) != 0 || h.byte(1132) != 0);
}

} // namespace tally
