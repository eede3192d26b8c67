#pragma once

#include "registration/TransListClass.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace platform {
class Database;
}

// Reads and writes of the operation settings (tblTensouSetting) and the bell-time call
// destinations, on the connection the screen holds open.
namespace tensou {

class TensouStore final {
public:
    explicit TensouStore(platform::Database &db) : m_db(db) {}

    // fldValue of an item of a kind (mfnlGetItemValue); 0 when the row is missing.
    qint32 value(int kind, int item) const;
    // fldTel of a kind's set number.
    QString tel(int kind, int setNo) const;
    // fldTipText of an item, whatever its kind (mfnsGetTipText).
    QString tipText(int item) const;
    // Writes fldValue of the item (never fldTel); false when nothing was written.
    bool saveValue(int kind, int item, qint32 value);
    // Writes fldTel of a kind's set number (205, 405, 406).
    bool saveTel(int kind, int setNo, const QString &tel);

    // msbSaveItemValue: item 105 asks (Yes stores) when registered selection numbers have
    // another length. Returns true when the value was written.
    using Ask = std::function<bool()>;
    bool msbSaveItemValue(int kind, int item, qint32 value, int maxSelectNoLen, const Ask &ask);

    // Column 4 of a kind's grid, by grid row (the destination row left out): msbLoadGrids.
    QVector<std::pair<int, QString>> gridValues(int kind) const;

    // Digits the additional number (item 205) may have: modem dial-in digits minus item 204.
    int mfniGetAddTelDigits() const;

    // The hold kind's calling / repeat number rule: the message refusing digit d on set
    // number 5 or 6, or empty when it may be stored.
    QString telConflict(int setNo, int digit) const;

private:
    platform::Database &m_db;
};

// The bell-time call destination of the selection (tblTransInfo group 21) or tree kind (tblTree
// group 10). Use counts go through the destination list.
class BellCallDest final {
public:
    BellCallDest(platform::Database &db, registration::TransListClass &list) : m_db(db), m_list(list) {}

    // fldTransNo1 of the kind's row; 255 when there is none.
    int number(int kind) const;
    // The destination: an entry of the list, or empty for 0, 255, a missing or general entry.
    // generalLine tells "一般/ND" (0 or an entry of line type 4).
    registration::TransListItem read(int kind, bool *generalLine = nullptr) const;
    // The text of row 3, column 4: name, else number; "一般/ND"; empty for no destination.
    QString cellText(int kind) const;

    enum class SaveResult { Saved, Refused, Failed };
    // Stores a dial-in entry (general false) or "一般/ND" (general true). The new reference is
    // taken before the old one is released. A refused reference (list full, error) stores nothing.
    SaveResult save(int kind, bool general, const registration::TransListItem &item);
    // Deletes the destination: releases its reference, fldUse false, number 255.
    bool remove(int kind);

private:
    platform::Database &m_db;
    registration::TransListClass &m_list;
};

// What a printout of a kind holds, row by row as its print grid: title row, empty row, headings,
// then one row per grid row.
QVector<QStringList> printRows(int kind, const TensouStore &store, const BellCallDest &dest);

} // namespace tensou
