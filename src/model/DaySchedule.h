#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace platform {
class Database;
}

// DayScheduleCode: bits 0-4 the schedule, bits 5-6 its source, bit 7 a holiday.
constexpr std::uint8_t DAYCODE_PATTERN = 0x1F;
constexpr std::uint8_t DAYSRC_WEEKDAY = 0x00;
constexpr std::uint8_t DAYSRC_HOLIDAY = 0x20;
constexpr std::uint8_t DAYSRC_SUBSTITUTE = 0x40;
constexpr std::uint8_t DAYSRC_SPECIFIC = 0x60;
constexpr std::uint8_t DAYCODE_HOLIDAY = 0x80;
inline const QString kSubstituteHolidayName = QStringLiteral("振替休日");

// The three tables the schedule of each day is computed from, as they were when opened: the
// weekday table, the holiday rules and the specific days of five years from the current year.
class ScheduleSource {
public:
    // Reads the tables; false on a database error.
    bool open(platform::Database &db);
    void close();
    bool isOpen() const { return m_open; }
    // codes and names run from 1 to the days of the month (index 0 unused).
    void getScheduleData(int year, int month, QVector<std::uint8_t> &codes, QStringList &names) const;

    // A row of tblSyukujitu (Null numbers read as 0, the two schedules as 255).
    struct Rule {
        int month;
        int day;
        QString name;
        int syukujitu;
        int monday;
    };
    // The holiday rows in month and day order, the settings row (0, 0) first.
    const QVector<Rule> &rules() const { return m_rules; }

private:
    struct Weekday {
        int week;
        int pattern;
    };
    struct Specific {
        int year;
        int month;
        int day;
        int pattern;
        QString comment;
    };
    const Rule *findRule(int month, int day) const;

    bool m_open = false;
    QVector<Weekday> m_weekdays;
    QVector<Rule> m_rules;
    QVector<Specific> m_days;
};

// The process-wide source on gdbWork, as the screens use it.
void gsbOpenScheduleSource(bool open);
void gsbGetScheduleData(int year, int month, QVector<std::uint8_t> &codes, QStringList &names);
