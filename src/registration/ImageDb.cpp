#include "registration/ImageDb.h"

#include "platform/Cp932.h"
#include "platform/Database.h"
#include "registration/ImageCodec.h"
#include "registration/ImageRules.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <utility>

namespace registration::detail {

void fail(const QString &detail, const ImageRefusal &where) { throw ImageError{detail, where}; }

namespace {
// Value columns of the temporary table for held row changes: the widest table written.
constexpr int kHeldColumns = 32;
} // namespace

Connection::~Connection()
{
    for (sqlite3_stmt *st : std::as_const(m_cache))
        sqlite3_finalize(st);
}

sqlite3_stmt *Connection::statement(const QString &sql, const QVariantList &params)
{
    if (!m_updates.empty() || !m_inserts.empty())
        flush();
    sqlite3_stmt *st = m_cache.value(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db.handle(), text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            const QString err = QString::fromUtf8(sqlite3_errmsg(m_db.handle()));
            sqlite3_finalize(st);
            fail(QStringLiteral("%1 (%2)").arg(err, sql));
        }
        m_cache.insert(sql, st);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else if (v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(st, i + 1, v.toBool() ? -1 : 0);
        } else if (v.typeId() == QMetaType::QString) {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("bind failed (%1)").arg(sql));
    }
    return st;
}

QVector<QVariantList> Connection::rows(const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *st = statement(sql, params);
    QVector<QVariantList> out;
    const int cols = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                row << qlonglong(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                row << sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c));
                break;
            case SQLITE_BLOB:
                row << QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
                break;
            default:
                row << QVariant();
            }
        }
        out << row;
    }
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(m_db.handle())), sql));
    sqlite3_reset(st);
    return out;
}

int Connection::exec(const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *st = statement(sql, params);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(m_db.handle())), sql));
    sqlite3_reset(st);
    return sqlite3_changes(m_db.handle());
}

void Connection::holdUpdate(const QString &table, const QStringList &fields, qint64 rowid, int field,
                            const QVariant &value)
{
    if (fields.size() > kHeldColumns)
        fail(QStringLiteral("%1: %2 fields are more than a held write carries").arg(table).arg(fields.size()));
    auto it = std::find_if(m_updates.begin(), m_updates.end(),
                           [&](const HeldUpdates &h) { return h.table == table && h.fields == fields; });
    if (it == m_updates.end())
        it = m_updates.insert(m_updates.end(), HeldUpdates{table, fields, {}, {}});
    auto row = it->rows.find(rowid);
    if (row == it->rows.end()) {
        it->order << rowid;
        row = it->rows.insert(rowid, {0u, QVariantList(fields.size())});
    }
    row->first |= 1u << field;
    row->second[field] = value;
}

void Connection::holdInsert(const QString &table, const QString &fields, const QVariantList &values)
{
    if (m_inserts.empty() || m_inserts.back().table != table || m_inserts.back().fields != fields)
        m_inserts.push_back(HeldInserts{table, fields, int(values.size()), {}});
    m_inserts.back().values << values;
}

void Connection::flush()
{
    // Taken out first: the statements below must not flush again.
    const auto updates = std::exchange(m_updates, {});
    const auto inserts = std::exchange(m_inserts, {});
    const int limit = std::max(1, sqlite3_limit(m_db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    for (const HeldInserts &h : inserts) {
        const QString row = QStringLiteral("(?%1)").arg(QStringLiteral(", ?").repeated(h.width - 1));
        const int perStatement = std::max(1, limit / h.width);
        const int count = int(h.values.size()) / h.width;
        for (int first = 0; first < count; first += perStatement) {
            const int n = std::min(perStatement, count - first);
            QStringList rows(n, row);
            exec(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(h.table, h.fields, rows.join(QStringLiteral(", "))),
                 h.values.mid(first * h.width, n * h.width));
        }
    }
    for (const HeldUpdates &h : updates)
        writeUpdates(h.table, h.fields, h.order, h.rows);
}

// The changed fields go to a temporary table keyed by rowid, then one UPDATE takes each row's
// changed fields from it and keeps the others as they are.
void Connection::writeUpdates(const QString &table, const QStringList &fields, const QVector<qint64> &rowids,
                              const QHash<qint64, std::pair<quint32, QVariantList>> &rows)
{
    if (!m_heldTable) {
        QStringList cols;
        for (int i = 0; i < kHeldColumns; ++i)
            cols << QStringLiteral("c%1").arg(i);
        exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS heldrow (r INTEGER PRIMARY KEY, m INTEGER, %1)")
                 .arg(cols.join(QStringLiteral(", "))));
        m_heldTable = true;
    }
    exec(QStringLiteral("DELETE FROM temp.heldrow"));
    quint32 used = 0;
    for (const auto &r : rows)
        used |= r.first;
    QVector<int> cols;
    for (int f = 0; f < fields.size(); ++f)
        if (used & (1u << f))
            cols << f;
    const int width = 2 + int(cols.size());
    const int limit = std::max(width, sqlite3_limit(m_db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
    const int perStatement = limit / width;
    QString names = QStringLiteral("r, m");
    for (int j = 0; j < cols.size(); ++j)
        names += QStringLiteral(", c%1").arg(j);
    const QString row = QStringLiteral("(?%1)").arg(QStringLiteral(", ?").repeated(width - 1));
    for (int first = 0; first < rowids.size(); first += perStatement) {
        const int n = std::min(perStatement, int(rowids.size()) - first);
        QVariantList params;
        params.reserve(n * width);
        for (int i = first; i < first + n; ++i) {
            const auto &[bits, values] = rows.value(rowids.at(i));
            quint32 m = 0;
            for (int j = 0; j < cols.size(); ++j)
                if (bits & (1u << cols.at(j)))
                    m |= 1u << j;
            params << qlonglong(rowids.at(i)) << qlonglong(m);
            for (int f : cols)
                params << values.at(f);
        }
        exec(QStringLiteral("INSERT INTO temp.heldrow (%1) VALUES %2").arg(names, QStringList(n, row).join(QStringLiteral(", "))),
             params);
    }
    QStringList set, pick;
    for (int j = 0; j < cols.size(); ++j) {
        const QString &f = fields.at(cols.at(j));
        set << f;
        pick << QStringLiteral("CASE WHEN h.m & %1 THEN h.c%2 ELSE %3.%4 END").arg(1u << j).arg(j).arg(table, f);
    }
    exec(QStringLiteral("UPDATE %1 SET (%2) = (SELECT %3 FROM temp.heldrow h WHERE h.r = %1.rowid) "
                        "WHERE rowid IN (SELECT r FROM temp.heldrow)")
             .arg(table, set.join(QStringLiteral(", ")), pick.join(QStringLiteral(", "))));
}

KeyedTable::KeyedTable(Connection &c, const QString &table, const QStringList &fields, const QString &tail)
    : m_conn(c), m_table(table), m_fields(fields)
{
    m_rows = c.rows(QStringLiteral("SELECT rowid, %1 FROM %2 %3").arg(fields.join(QStringLiteral(", ")), table, tail));
}

void KeyedTable::update(int row, const QVector<std::pair<int, QVariant>> &values)
{
    for (const auto &[field, value] : values) {
        if (sameValue(m_rows.at(row).at(field + 1), value))
            continue;
        m_rows[row][field + 1] = value;
        m_conn.holdUpdate(m_table, m_fields, m_rows.at(row).at(0).toLongLong(), field, value);
    }
}

const KeyedTable &PackTables::get(const QString &table, const QStringList &fields)
{
    auto it = m_tables.find(table);
    if (it == m_tables.end())
        it = m_tables.emplace(table, std::make_unique<KeyedTable>(m_conn, table, fields, QStringLiteral("ORDER BY rowid"))).first;
    else if (it->second->fields() != fields)
        fail(QStringLiteral("%1 asked for with two field lists").arg(table));
    return *it->second;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const bool textA = a.typeId() == QMetaType::QString, textB = b.typeId() == QMetaType::QString;
    if (textA || textB)
        return textA && textB && a.toString() == b.toString();
    return a.toLongLong() == b.toLongLong();
}

int intOf(const QVariant &v, int lo, int hi, const QString &what)
{
    if (v.isNull())
        fail(QStringLiteral("%1 is empty").arg(what));
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < lo || n > hi)
        fail(QStringLiteral("%1 = %2 is out of range %3-%4").arg(what, v.toString()).arg(lo).arg(hi));
    return int(n);
}

int allowedOf(const QVariant &v, int lo, int hi, const rules::Allowed &allowed, const QString &what)
{
    const int n = intOf(v, lo, hi, what);
    checkAllowed(n, allowed, what);
    return n;
}

void checkAllowed(int v, const rules::Allowed &allowed, const QString &what, ImageRefusal where)
{
    if (allowed.empty() || allowed.contains(v))
        return;
    where.value = v;
    fail(QStringLiteral("%1 = %2 is none of the catalogue's values (%3)").arg(what).arg(v).arg(allowed.text()), where);
}

namespace {

// The device's packer cuts a name at the field's width even inside a double-byte character: such
// a field ends in a lone first byte, which is no character and is dropped (the device shows the
// name one character shorter). Anywhere else half a character is refused.
int widthWithoutCutCharacter(const std::uint8_t *bytes, int width)
{
    for (int i = 0; i < width;) {
        const std::uint8_t b = bytes[i];
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (!lead) {
            ++i;
            continue;
        }
        if (i == width - 1)
            return width - 1;
        i += 2;
    }
    return width;
}

} // namespace

QString nameAt(const std::vector<std::uint8_t> &image, int offset, int fieldWidth)
{
    const int width = widthWithoutCutCharacter(&image[std::size_t(offset)], fieldWidth);
    QByteArray raw(reinterpret_cast<const char *>(&image[std::size_t(offset)]), width);
    raw.replace(char(0xFF), QByteArray());
    raw.replace('\0', QByteArray());
    const QString text = unpackName(&image[std::size_t(offset)], width);
    // Carried byte for byte or refused: a name that would pack into other bytes is not taken.
    bool ok = true;
    if (platform::cp932::encode(text, &ok) != raw || !ok)
        fail(QStringLiteral("name at 0x%1 holds bytes that are no code page 932 text").arg(offset, 4, 16, QLatin1Char('0')),
             {ImageRefusal::Field::Name});
    return text;
}

std::uint8_t destOf(const QVariant &v, const QString &what)
{
    const int n = intOf(v, 0, 255, what);
    if (n > kDestMax && n != kDestNone)
        fail(QStringLiteral("%1 = %2 is no destination number").arg(what).arg(n));
    return std::uint8_t(n);
}

QString dialOf(const QVariant &v, int maxLen, const QString &what)
{
    const QString t = textOf(v);
    if (!isDialString(t) || t.size() > maxLen)
        fail(QStringLiteral("%1 \"%2\" is no dial string of up to %3 characters").arg(what, t).arg(maxLen));
    return t;
}

} // namespace registration::detail
