#pragma once

#include "model/SettingCatalogue.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace platform {
class Database;
class Transaction;
}

// Results of the last gfniCheckSettingErrors.
extern bool gfSetLineUsed;
extern bool gfSetAnswerDelayOK;
extern bool gfSetVWBulkLineUsed;

// Computes the three flags above from the working database.
void gfniCheckSettingErrors(platform::Database &db);

namespace setting {

// Leaving checks as one message: empty when all hold; firstError is the code of the first line
// listed (1 no line in use, 2 OFF delay longer than the voice detection time, 3 bulk main line).
QString settingErrorMessage(platform::Database &db, int *firstError = nullptr);

// Reads and writes the settings of the working database for the settings screen. Writers store
// at once, each in one transaction; they mark the data changed only where the operator made the
// choice (editorFocus) and the write held. A failed writer writes nothing, tells the failure sink
// and returns false.
class SettingStore final {
public:
    explicit SettingStore(platform::Database &db) : m_db(db) {}

    // Told of every failed write (the screen shows its message there).
    void setFailureSink(std::function<void(const QString &)> sink) { m_failed = std::move(sink); }

    // The value of the item being edited, as the option index to select where a table maps it.
    int ReadItemValue(int editKind, int code, int column, int lineBoard) const;
    QString GetLineTipText(int code) const;
    QString GetUnitTipText(int setNo) const;
    QString GetTipText(int code) const;

    // Column 4 texts of tally rows 1-12 and of rows 13-21.
    QStringList tallyTexts() const;
    QStringList tallyDisplayTexts() const;
    // Column 3 texts of the unit grid rows 1-23.
    QStringList unitTexts() const;
    // The six line columns of a board (0-3): 41 rows each.
    QVector<QStringList> lineTexts(int board) const;

    // Two-, three- and four-choice writers of the items found by code.
    bool WriteTallyItem(int value, int order, bool editorFocus);
    bool WriteTally3WayItem(int value, int order, bool editorFocus);
    bool WriteTally4WayItem(int value, int order, bool editorFocus);
    // Ten-key writer: always the operator's.
    bool WriteTallyNumber(int value, int order);
    bool WriteWaitDialinTime(int seconds);

    int valueByOrder(int order) const;

private:
    static void writeByOrder(platform::Transaction &t, int order, int family, int value);
    bool finish(platform::Transaction &t, bool markChanged);

    platform::Database &m_db;
    std::function<void(const QString &)> m_failed;
};

// One press of a digit on the shared ten-key: the text grows, a value above the maximum turns
// into the maximum, a value below the minimum is shown only.
struct TenKeyStep {
    QString text;     // the display after the press
    int candidate = 0;
    bool write = false; // at or above the minimum
};
TenKeyStep tenKeyDigit(const QString &text, int digit, int min, int max);

} // namespace setting
