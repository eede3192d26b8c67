#pragma once

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "platform/Database.h"

#include <QLoggingCategory>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <functional>

namespace editors {

// Ends an operation of a store that speaks to the operator itself: commits t, and when that
// fails (nothing was written) shows the program's message for a failed store.
inline bool commitOrShow(platform::Transaction &t)
{
    if (t.commit())
        return true;
    gsbShowStoreFailed();
    return false;
}

// Ends an operation of a store that reports its failures to a sink (the screen shows them): commits
// t; a failure is logged under `category` and handed to the sink, and only a stored operation that
// asks for it marks the data changed.
inline bool finishStore(platform::Transaction &t, bool markChanged, const std::function<void(const QString &)> &failed,
                        const QLoggingCategory &category)
{
    if (!t.commit()) {
        qCWarning(category) << "not stored:" << t.error();
        if (failed)
            failed(t.error());
        return false;
    }
    if (markChanged)
        gfDataChanged = true;
    return true;
}

// Statement helpers of the editors' stores: after the first failure they do nothing and keep its
// text, so a store checks once at the end; the writes of one operation run in one transaction that
// is rolled back on any failure.
class StoreStatements {
protected:
    using Category = const QLoggingCategory &(*)();
    StoreStatements(platform::Database &db, Category category, const char *what) : m_db(db), m_category(category), m_what(what) {}

    void resetStatus()
    {
        m_ok = true;
        m_error.clear();
    }
    void fail(const QString &text)
    {
        if (m_ok) {
            m_ok = false;
            m_error = text;
            qCWarning(m_category) << m_what << "failed:" << text;
        }
    }
    bool exec(const QString &sql, const QVariantList &params = {})
    {
        if (m_ok && !m_db.execute(sql, params))
            fail(m_db.lastError());
        return m_ok;
    }
    QVector<QVariantList> rows(const QString &sql, const QVariantList &params = {})
    {
        if (!m_ok)
            return {};
        bool ok = false;
        auto r = m_db.query(sql, params, &ok);
        if (!ok) {
            fail(m_db.lastError());
            return {};
        }
        return r;
    }
    // The writes of one operation in one scoped transaction of the database layer.
    bool runWrites(const std::function<void()> &writes)
    {
        if (!m_ok)
            return false;
        platform::Transaction t(m_db);
        if (!t.ok()) {
            fail(t.error());
            return false;
        }
        writes();
        if (!m_ok)
            t.rollback(m_error);
        else if (!t.commit())
            fail(t.error());
        return m_ok;
    }

    platform::Database &m_db;
    bool m_ok = true;
    QString m_error;

private:
    Category m_category;
    const char *m_what;
};

} // namespace editors
