#include "registration/ImageDb.h"

#include "platform/Cp932.h"
#include "platform/Database.h"
#include "registration/ImageCodec.h"
#include "registration/ImageRules.h"

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace registration::detail {

void fail(const QString &detail, const ImageRefusal &where) { throw ImageError{detail, where}; }

namespace {

// The widest field list a held row change carries: one bit per field.
constexpr int kMaxHeldFields = 32;

} // namespace

Connection::Connection(platform::Database &db) : m_db(db) {}

Connection::~Connection() = default;

platform::Statement &Connection::prepared(const QString &sql)
{
    std::unique_ptr<platform::Statement> &st = m_cache[sql];
    if (!st) {
        st = m_db.prepareStatement(sql);
        if (!st) {
            m_cache.erase(sql);
            fail(QStringLiteral("%1 (%2)").arg(m_db.lastError(), sql));
        }
    }
    return *st;
}

platform::Statement &Connection::statement(const QString &sql, const QVariantList &params)
{
    if (!m_updates.empty() || !m_inserts.empty())
        flush();
    platform::Statement &st = prepared(sql);
    st.clearBindings();
    for (int i = 0; i < params.size(); ++i)
        bind(st, i + 1, params.at(i));
    return st;
}

void Connection::bind(platform::Statement &st, int i, const QVariant &v)
{
    if (!st.bind(i, v))
        fail(QStringLiteral("bind failed (%1)").arg(st.sql()));
}

void Connection::run(platform::Statement &st)
{
    if (!st.run())
        fail(QStringLiteral("%1 (%2)").arg(m_db.lastError(), st.sql()));
}

QVector<QVariantList> Connection::rows(const QString &sql, const QVariantList &params)
{
    QVector<QVariantList> out;
    if (!statement(sql, params).rows(out))
        fail(QStringLiteral("%1 (%2)").arg(m_db.lastError(), sql));
    return out;
}

int Connection::exec(const QString &sql, const QVariantList &params)
{
    run(statement(sql, params));
    return m_db.changes();
}

void Connection::holdUpdate(const std::shared_ptr<Rows> &rows, const QString &table, const QStringList &fields, int row,
                            quint32 changed)
{
    if (fields.size() > kMaxHeldFields)
        fail(QStringLiteral("%1: %2 fields are more than a held write carries").arg(table).arg(fields.size()));
    auto same = [&](const HeldUpdates &h) { return h.rows == rows; };
    if (m_lastUpdates >= m_updates.size() || !same(m_updates[m_lastUpdates])) {
        const auto it = std::find_if(m_updates.begin(), m_updates.end(), same);
        m_lastUpdates = std::size_t(it - m_updates.begin());
        if (it == m_updates.end())
            m_updates.push_back(HeldUpdates{rows, table, fields, {}, QVector<int>(rows->size(), -1), {}});
    }
    HeldUpdates &h = m_updates[m_lastUpdates];
    int &slot = h.slot[row];
    if (slot < 0) {
        slot = int(h.order.size());
        h.order << row;
        h.changed << changed;
    } else {
        h.changed[slot] |= changed;
    }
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
    m_lastUpdates = 0;
    for (const HeldInserts &h : inserts)
        writeInserts(h);
    for (const HeldUpdates &h : updates)
        writeUpdates(h);
}

// Rows go in kInsertBatch at a time through one statement, the rest one by one: the engine's cost
// of running a statement is paid once per batch. OR FAIL: a refused row ends the unpack, which
// rolls the whole transaction back, so the engine need not keep each statement's own undo copy.
void Connection::writeInserts(const HeldInserts &h)
{
    constexpr int kInsertBatch = 32;
    const QString row = QStringLiteral("(?%1)").arg(QStringLiteral(", ?").repeated(h.width - 1));
    const qsizetype rows = h.values.size() / h.width;
    qsizetype first = 0;
    auto bindRows = [&](platform::Statement &st, qsizetype count) {
        for (int i = 0; i < count * h.width; ++i)
            bind(st, i + 1, h.values.at(first * h.width + i));
        run(st);
        first += count;
    };
    if (rows >= kInsertBatch) {
        QStringList batch(kInsertBatch, row);
        platform::Statement &st = prepared(QStringLiteral("INSERT OR FAIL INTO %1 (%2) VALUES %3").arg(h.table, h.fields, batch.join(QStringLiteral(", "))));
        while (rows - first >= kInsertBatch)
            bindRows(st, kInsertBatch);
    }
    if (first < rows) {
        platform::Statement &st = prepared(QStringLiteral("INSERT OR FAIL INTO %1 (%2) VALUES %3").arg(h.table, h.fields, row));
        while (first < rows)
            bindRows(st, 1);
    }
}

// Each row sets only its changed fields: one statement for each set of changed fields, most
// tables having a few.
void Connection::writeUpdates(const HeldUpdates &h)
{
    const int width = int(h.fields.size());
    QHash<quint32, platform::Statement *> byChange;
    for (int slot = 0; slot < h.order.size(); ++slot) {
        const quint32 bits = h.changed.at(slot);
        const QVariantList &row = h.rows->at(h.order.at(slot));
        platform::Statement *&st = byChange[bits];
        if (!st) {
            QStringList set;
            for (int f = 0; f < width; ++f)
                if (bits & (1u << f))
                    set << h.fields.at(f) + QStringLiteral(" = ?");
            st = &prepared(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(h.table, set.join(QStringLiteral(", "))));
        }
        int i = 0;
        for (int f = 0; f < width; ++f)
            if (bits & (1u << f))
                bind(*st, ++i, row.at(f + 1));
        bind(*st, i + 1, intValue(row.at(0)));
        run(*st);
    }
}

KeyedTable::KeyedTable(Connection &c, const QString &table, const QStringList &fields, const QString &tail)
    : m_conn(c), m_table(table), m_fields(fields),
      m_rows(std::make_shared<Connection::Rows>(c.rows(QStringLiteral("SELECT rowid, %1 FROM %2 %3").arg(fields.join(QStringLiteral(", ")), table, tail))))
{
}

void KeyedTable::update(int row, const std::pair<int, QVariant> *first, const std::pair<int, QVariant> *last)
{
    quint32 changed = 0;
    QVariantList *values = nullptr;
    for (auto it = first; it != last; ++it) {
        const auto &[field, value] = *it;
        if (sameValue(m_rows->at(row).at(field + 1), value))
            continue;
        if (!values)
            values = &(*m_rows)[row];
        (*values)[field + 1] = value;
        changed |= 1u << field;
    }
    if (changed)
        m_conn.holdUpdate(m_rows, m_table, m_fields, row, changed);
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
    const int ta = typeOf(a), tb = typeOf(b);
    if (ta == QMetaType::UnknownType || tb == QMetaType::UnknownType)
        return ta == tb;
    // The common case, an integer as read against an integer from the image, without conversion.
    if ((ta == QMetaType::LongLong || ta == QMetaType::Int) && (tb == QMetaType::LongLong || tb == QMetaType::Int))
        return intValue(a) == intValue(b);
    const bool textA = ta == QMetaType::QString, textB = tb == QMetaType::QString;
    if (textA || textB)
        return textA && textB && a.data_ptr().get<QString>() == b.data_ptr().get<QString>();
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

bool allows(const rules::Allowed &allowed, int v) { return allowed.empty() || allowed.contains(v); }

void checkAllowed(int v, const rules::Allowed &allowed, const QString &what, ImageRefusal where)
{
    if (allows(allowed, v))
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

namespace {

bool isLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// One character of a name (one byte, or a lead and a trail byte): its text, and whether that text
// packs back into the same bytes. Worked out once per thread for each character met.
struct NameChar {
    QString text;
    bool exact = false;
};

const NameChar &nameChar(const char *bytes, int len)
{
    thread_local QHash<quint16, NameChar> known;
    const quint16 key = len == 2 ? quint16((std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1])) : std::uint8_t(bytes[0]);
    auto it = known.find(key);
    if (it == known.end()) {
        const QByteArray unit(bytes, len);
        NameChar c;
        c.text = platform::cp932::decode(unit);
        bool ok = true;
        c.exact = platform::cp932::encode(c.text, &ok) == unit && ok;
        it = known.insert(key, c);
    }
    return *it;
}

} // namespace

QString nameAt(const std::vector<std::uint8_t> &image, int offset, int fieldWidth)
{
    const std::uint8_t *field = &image[std::size_t(offset)];
    const int width = widthWithoutCutCharacter(field, fieldWidth);
    // 0xFF is the fill, no character; NUL characters are left out.
    QVarLengthArray<char, 64> bytes;
    for (int i = 0; i < width; ++i)
        if (field[i] != 0xFF)
            bytes.append(char(field[i]));
    QVarLengthArray<QChar, 64> text;
    for (qsizetype i = 0; i < bytes.size();) {
        const std::uint8_t c = std::uint8_t(bytes[i]);
        if (c < 0x80) {
            if (c != 0)
                text.append(QLatin1Char(char(c)));
            ++i;
            continue;
        }
        const int len = isLeadByte(c) && i + 1 < bytes.size() ? 2 : 1;
        // Carried byte for byte or refused: a name that would pack into other bytes is not taken.
        const NameChar &ch = nameChar(bytes.constData() + i, len);
        if (!ch.exact)
            fail(QStringLiteral("name at 0x%1 holds bytes that are no code page 932 text").arg(offset, 4, 16, QLatin1Char('0')),
                 {ImageRefusal::Field::Name});
        text.append(ch.text.constData(), ch.text.size());
        i += len;
    }
    return text.isEmpty() ? QString() : QString(text.constData(), text.size());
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
