#pragma once

#include "common/mdlDatabase.h"
#include "platform/Result.h"

#include <QString>
#include <QVector>

namespace registration {

constexpr int TRANSLIST_MAX = 100;
constexpr quint8 TRANSNO_GENERAL = 0;
constexpr quint8 TRANSNO_NONE = 255;
// TransSet failures: never destination numbers.
constexpr quint8 TRANSSET_FULL = 240;
constexpr quint8 TRANSSET_ERROR = 241;

enum LineTypeCode : quint8 {
    LINETYPE_DIALIN = 0,
    LINETYPE_VOICEWARP = 1,
    LINETYPE_HOOKING = 2,
    LINETYPE_CUT = 3,
    LINETYPE_GENERAL = 4,
    LINETYPE_NONE = 5,
};

// The badge text of a line type ("ﾀﾞｲﾔﾙｲﾝ" …); empty for LINETYPE_NONE and unknown codes.
QString lineTypeText(int lineType);
// The line type shown by a badge text; -1 when the text names none.
int lineTypeFromText(const QString &text);

// True for a number of the list (1-100): the only values that hold a reference.
constexpr bool isListNumber(int n) { return n >= 1 && n <= TRANSLIST_MAX; }

struct TransListItem {
    QString Name;
    QString Tel;
    quint8 LineType = 0;
    // Callers recognise "nothing" by the empty number: 0 is also the dial-in code.
    bool isEmpty() const { return Tel.isEmpty(); }
    bool operator==(const TransListItem &) const = default;
};

struct TransListEntry {
    qint16 UseCount = 0;
    QString Name;
    QString Tel;
    quint8 LineType = 0;
    quint8 TransNo = TRANSNO_NONE;
};

// The shared, reference-counted list of transfer destinations in tblTransList of the working
// data. Each user holds its own object (one connection) for as long as it needs it; every change
// is written at once, so other objects see it on their next read.
class TransListClass final {
public:
    // Opens the working database (gsWorkDatPath); a failed open ends the program.
    TransListClass();
    explicit TransListClass(const QString &path);
    // Works on a connection the caller owns (and keeps open longer than this object), so that
    // list changes join the caller's transaction.
    explicit TransListClass(platform::Database &db);
    ~TransListClass();
    TransListClass(const TransListClass &) = delete;
    TransListClass &operator=(const TransListClass &) = delete;

    // Number of entries; 255 after its error box.
    quint8 Count();
    // Lowers the use count of entry n; False for 0, 255, a missing entry, or an entry whose count
    // is already 0 (a second release never drives it negative).
    bool TransRelease(quint8 n);
    // Raises the use count of entry n by one: for a holder that starts counting a number it
    // already stores. False for 0, 255 or a missing entry.
    bool TransAddUse(quint8 n);
    // The entry n: an empty item when there is none; an error (after its box) when the data
    // could not be read, so that a caller never takes a failed read for "no destination".
    platform::Result<TransListItem> TransGet(quint8 n);
    // Stores the item and returns its number (shared with an identical entry, whose count rises),
    // or 255 (no telephone number), 240 (list full) or 241 (error, after its box).
    quint8 TransSet(const TransListItem &item, quint8 requested);
    bool TransEdit(quint8 n, const TransListItem &item);
    bool TransDelete(quint8 n);
    // 1 when an entry with the same name, number and line type exists, else 0.
    int CheckExistType(const TransListItem &item);
    // Number of the identical entry, 0 when none; ok (if given) is false on a database error.
    quint8 TransFindSame(const TransListItem &item, bool *ok = nullptr);
    TransListEntry TransGetFirst();
    TransListEntry TransGetNext();

    platform::Database *database() const { return m_db.get(); }

private:
    bool DBOpen(const QString &path);
    bool DBClose();
    void showError(const char *word, const QString &detail);
    TransListEntry entryAt(int index) const;

    DbHandle m_db;
    bool m_borrowed = false; // m_db is the caller's: never closed here
    QVector<TransListEntry> m_cursor; // enumeration rows, read by TransGetFirst
    int m_cursorPos = 0;
};

} // namespace registration
