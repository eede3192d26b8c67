#pragma once

#include "registration/ImageRefusal.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace registration::rules {
class Allowed;
}

namespace platform {
class Database;
class Statement;
} // namespace platform

// Database access of the image conversion: prepared statements kept for the length of one
// conversion, and the checks every value goes through before it reaches the image or a table.
namespace registration::detail {

// Ends a conversion step; the driver turns it into its error result.
struct ImageError {
    QString detail;
    ImageRefusal where;
};
[[noreturn]] void fail(const QString &detail, const ImageRefusal &where = {});

class Connection final {
public:
    explicit Connection(platform::Database &db);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QVector<QVariantList> rows(const QString &sql, const QVariantList &params = {});
    // Runs one statement; returns the number of rows it changed.
    int exec(const QString &sql, const QVariantList &params = {});
    platform::Database &db() { return m_db; }

    // Writes held back and run together before the next statement on this connection or at
    // flush(): a row's changed fields, and rows to append (fields: a comma list). Each row is
    // written by a statement prepared once and run again with the next row's values. Held writes
    // touch rows no other held write of another table touches, so only their order within a
    // table is kept.
    // rows: a table's rows as read (rowid first, then the fields), shared with the table, which
    // keeps changing them in place; the held row is written with the values it holds at the
    // flush. changed: the bits of the fields to write.
    using Rows = QVector<QVariantList>;
    void holdUpdate(const std::shared_ptr<Rows> &rows, const QString &table, const QStringList &fields, int row, quint32 changed);
    void holdInsert(const QString &table, const QString &fields, const QVariantList &values);
    void flush();

private:
    platform::Statement &prepared(const QString &sql);
    platform::Statement &statement(const QString &sql, const QVariantList &params);
    void bind(platform::Statement &st, int i, const QVariant &v);
    // Runs a prepared statement whose values are bound.
    void run(platform::Statement &st);

    struct HeldUpdates {
        std::shared_ptr<Rows> rows;
        QString table;
        QStringList fields;
        QVector<int> order;       // rows in the order first changed
        QVector<int> slot;        // per row: its place in order, -1 while unchanged
        QVector<quint32> changed; // per slot: the changed fields' bits
    };
    struct HeldInserts {
        QString table, fields;
        int width = 0;
        QVariantList values;
    };
    void writeUpdates(const HeldUpdates &h);
    void writeInserts(const HeldInserts &h);

    platform::Database &m_db;
    std::map<QString, std::unique_ptr<platform::Statement>> m_cache;
    std::vector<HeldUpdates> m_updates;
    std::size_t m_lastUpdates = 0; // the group held last, most often the next one's
    std::vector<HeldInserts> m_inserts;
};

// The rows of one table, read once, with writes that touch only the fields whose value changes.
class KeyedTable final {
public:
    // Reads rowid and the given fields of every row (tail: a WHERE/ORDER BY clause).
    KeyedTable(Connection &c, const QString &table, const QStringList &fields, const QString &tail = QString());
    // A copy has rows of its own.
    KeyedTable(const KeyedTable &other)
        : m_conn(other.m_conn), m_table(other.m_table), m_fields(other.m_fields),
          m_rows(std::make_shared<Connection::Rows>(*other.m_rows))
    {
    }
    KeyedTable &operator=(const KeyedTable &) = delete;
    int count() const { return int(m_rows->size()); }
    const QVariant &at(int row, int field) const { return m_rows->at(row).at(field + 1); }
    const QString &table() const { return m_table; }
    const QStringList &fields() const { return m_fields; }
    // Each row as read: rowid, then the fields.
    const QVector<QVariantList> &rows() const { return *m_rows; }
    void update(int row, std::initializer_list<std::pair<int, QVariant>> values) { update(row, values.begin(), values.end()); }
    void update(int row, const QVector<std::pair<int, QVariant>> &values) { update(row, values.constData(), values.constData() + values.size()); }

private:
    void update(int row, const std::pair<int, QVariant> *first, const std::pair<int, QVariant> *last);

    Connection &m_conn;
    QString m_table;
    QStringList m_fields;
    std::shared_ptr<Connection::Rows> m_rows; // shared with the connection's held writes
};

// The tables one pack reads, each read once, whole and in table order, when first asked for.
// The pack does not write them, so the rows stay what the database holds.
class PackTables final {
public:
    explicit PackTables(Connection &c) : m_conn(c) {}
    // A table is read with one field list; asking again with another is a fault of the caller.
    const KeyedTable &get(const QString &table, const QStringList &fields);

private:
    Connection &m_conn;
    std::map<QString, std::unique_ptr<KeyedTable>> m_tables;
};

// The type of a field's value, QMetaType::UnknownType for Null. Read inline: the read, compare
// and write paths ask it of every field of every row, and Qt's accessors are calls.
inline int typeOf(const QVariant &v)
{
    const QVariant::Private &d = v.data_ptr();
    return d.is_null ? int(QMetaType::UnknownType) : d.typeId();
}
inline bool isNull(const QVariant &v) { return typeOf(v) == QMetaType::UnknownType; }
// The integer of a value (0 for Null); integers are read as they are, anything else converted.
inline qlonglong intValue(const QVariant &v)
{
    switch (typeOf(v)) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::LongLong:
        return v.data_ptr().get<qlonglong>();
    case QMetaType::Int:
        return v.data_ptr().get<int>();
    default:
        return v.toLongLong();
    }
}

bool sameValue(const QVariant &a, const QVariant &b);
// A field holding a number, compared as the engine compares (Null and text equal no number).
inline bool isNumeric(const QVariant &v)
{
    const int t = typeOf(v);
    return t == QMetaType::LongLong || t == QMetaType::Double;
}
inline bool isNumber(const QVariant &v, qint64 n)
{
    const int t = typeOf(v);
    if (t == QMetaType::LongLong)
        return v.data_ptr().get<qlonglong>() == n;
    return t == QMetaType::Double && v.data_ptr().get<double>() == double(n);
}

// Flags are stored as -1 for true and 0 for false, the form the registration databases hold them in.
inline qlonglong flagValue(bool v) { return v ? -1 : 0; }
inline bool flagOf(const QVariant &v) { return intValue(v) != 0; }
inline QString textOf(const QVariant &v) { return isNull(v) ? QString() : v.toString(); }
// An integer field that must be present and lie in lo..hi.
int intOf(const QVariant &v, int lo, int hi, const QString &what);
inline std::uint8_t byteOf(const QVariant &v, const QString &what) { return std::uint8_t(intOf(v, 0, 255, what)); }
// A destination number: 0-100 or 255.
std::uint8_t destOf(const QVariant &v, const QString &what);
// The same two with the field's name made only when the check fails (what() returns it).
template <std::invocable What>
int intOf(const QVariant &v, int lo, int hi, What &&what)
{
    const int t = typeOf(v);
    const qlonglong n = t == QMetaType::LongLong || t == QMetaType::Int ? intValue(v) : qlonglong(lo) - 1;
    return n >= lo && n <= hi ? int(n) : intOf(v, lo, hi, QString(what()));
}
template <std::invocable What>
std::uint8_t destOf(const QVariant &v, What &&what)
{
    const int t = typeOf(v);
    const qlonglong n = t == QMetaType::LongLong || t == QMetaType::Int ? intValue(v) : -1;
    return (n >= 0 && n <= 100) || n == 255 ? std::uint8_t(n) : destOf(v, QString(what()));
}
// A value that must also be one the field's catalogue allows (no check for an empty rule).
int allowedOf(const QVariant &v, int lo, int hi, const rules::Allowed &allowed, const QString &what);
// The same check for a value read from an image; where names the field for the operator.
void checkAllowed(int v, const rules::Allowed &allowed, const QString &what, ImageRefusal where = {});
bool allows(const rules::Allowed &allowed, int v);
// The same with the field's name made only when the check fails (what() returns it).
template <std::invocable What>
void checkAllowed(int v, const rules::Allowed &allowed, What &&what, ImageRefusal where = {})
{
    if (!allows(allowed, v))
        checkAllowed(v, allowed, QString(what()), where);
}
// The name field at offset of an image, decoded; bytes that are no code-page-932 text (or would
// not pack back to the same bytes) fail naming the field.
QString nameAt(const std::vector<std::uint8_t> &image, int offset, int width = 20);
// A dial string of at most maxLen characters of 0-9, *, # and P (Null counts as empty).
QString dialOf(const QVariant &v, int maxLen, const QString &what);

} // namespace registration::detail
