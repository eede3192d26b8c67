#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <optional>

namespace platform {
class Database;
}

// The operation kinds switched on: the single row of tblModeUse. Every reader and writer of that
// row goes through here, so a failed write is always seen.
namespace model {

// The fields of the row, in the order the device keeps them.
enum class ModeUse { IVR, Sentaku, Tree, Direct, Muzyouken, CS, Outou, Timer };
inline constexpr int kModeUseCount = 8;

// "fldIVRUse", "fldSentakuUse" … "fldTimerUse".
QString modeUseField(ModeUse field);

// The row as stored (a flag is 0 when off; on is stored as 1 or -1).
class ModeUseRow {
public:
    const QVariant &value(ModeUse field) const { return m_values[std::size_t(field)]; }
    bool on(ModeUse field) const { return !value(field).isNull() && value(field).toInt() != 0; }
    void setValue(ModeUse field, const QVariant &v) { m_values[std::size_t(field)] = v; }

private:
    std::array<QVariant, kModeUseCount> m_values;
};

// The first row; nothing when the table has no row or cannot be read (error, if given, says which).
std::optional<ModeUseRow> readModeUse(platform::Database &db, QString *error = nullptr);
// Stores one flag (0 or 1) in the first row. False, with nothing stored, when the write fails or
// there is no row.
bool storeModeUse(platform::Database &db, ModeUse field, int value, QString *error = nullptr);
// Stores all eight flags at once; the same outcome.
bool storeModeUse(platform::Database &db, const std::array<int, kModeUseCount> &values, QString *error = nullptr);

} // namespace model
