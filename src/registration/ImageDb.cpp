#include "registration/ImageDb.h"

#include "platform/Cp932.h"
#include "platform/Database.h"
#include "registration/ImageCodec.h"
#include "registration/ImageRules.h"

#include <sqlcipher/sqlite3.h>

namespace registration::detail {

void fail(const QString &detail, const ImageRefusal &where) { throw ImageError{detail, where}; }

Connection::~Connection()
{
    for (sqlite3_stmt *st : std::as_const(m_cache))
        sqlite3_finalize(st);
}

sqlite3_stmt *Connection::statement(const QString &sql, const QVariantList &params)
{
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

KeyedTable::KeyedTable(Connection &c, const QString &table, const QStringList &fields, const QString &tail)
    : m_conn(c), m_table(table), m_fields(fields)
{
    m_rows = c.rows(QStringLiteral("SELECT rowid, %1 FROM %2 %3").arg(fields.join(QStringLiteral(", ")), table, tail));
}

void KeyedTable::update(int row, const QVector<std::pair<int, QVariant>> &values)
{
    QStringList set;
    QVariantList params;
    for (const auto &[field, value] : values) {
        if (sameValue(m_rows.at(row).at(field + 1), value))
            continue;
        set << m_fields.at(field) + QStringLiteral(" = ?");
        params << value;
        m_rows[row][field + 1] = value;
    }
    if (set.isEmpty())
        return;
    params << m_rows.at(row).at(0);
    m_conn.exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_table, set.join(QStringLiteral(", "))), params);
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
