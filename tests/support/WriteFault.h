#pragma once

#include "platform/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// Fails the n-th row written (insert, update or delete on any table of the file) by a trigger, as
// a full disk or a damaged file fails a statement half-way through an operation. The counter and
// the triggers live in the file, so every connection to it meets them.
class WriteFault {
public:
    explicit WriteFault(platform::Database &db) : m_db(db) {}
    ~WriteFault() { disarm(); }

    void arm(int n)
    {
        disarm();
        m_tables = userTables();
        // One transaction without syncs: the triggers of a hundred tables are set up in no time.
        QString script = QStringLiteral("PRAGMA synchronous = OFF; BEGIN; CREATE TABLE zzFault (n INTEGER, seen INTEGER); "
                                        "INSERT INTO zzFault VALUES (%1, 0);")
                             .arg(n);
        for (const QString &t : m_tables)
            for (const char *op : {"INSERT", "UPDATE", "DELETE"})
                script += QStringLiteral("CREATE TRIGGER \"zzFault_%1_%2\" BEFORE %2 ON \"%1\" BEGIN "
                                         "UPDATE zzFault SET seen = seen + 1; "
                                         "SELECT RAISE(ABORT, 'injected write fault') WHERE (SELECT seen >= n FROM zzFault); END;")
                              .arg(t, QLatin1String(op));
        run(script + QStringLiteral("COMMIT;"));
        m_armed = true;
    }
    // Rows written since arm() (as far as they were not undone).
    int seen() { return m_db.scalar(QStringLiteral("SELECT seen FROM zzFault")).toInt(); }
    void disarm()
    {
        if (!m_armed)
            return;
        QString script = QStringLiteral("BEGIN;");
        for (const QString &t : m_tables)
            for (const char *op : {"INSERT", "UPDATE", "DELETE"})
                script += QStringLiteral("DROP TRIGGER IF EXISTS \"zzFault_%1_%2\";").arg(t, QLatin1String(op));
        run(script + QStringLiteral("DROP TABLE IF EXISTS zzFault; COMMIT;"));
        m_armed = false;
    }

    // Every table of the file but the counter: its definition and its rows in table order.
    static QString digest(platform::Database &db)
    {
        QString out;
        for (const QVariantList &d : db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name <> 'zzFault' "
                                                             "AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
            out += d.value(0).toString() + QLatin1Char('\n') + d.value(1).toString() + QLatin1Char('\n');
            for (const QVariantList &r : db.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(d.value(0).toString())))
                for (const QVariant &v : r)
                    out += (v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        return out;
    }

private:
    QStringList userTables()
    {
        QStringList t;
        for (const QString &name : m_db.tableNames())
            if (name != QLatin1String("zzFault"))
                t << name;
        return t;
    }
    void run(const QString &sql)
    {
        if (!m_db.executeScript(sql))
            qFatal("fault injection: %s: %s", qPrintable(sql), qPrintable(m_db.lastError()));
    }

    platform::Database &m_db;
    QStringList m_tables;
    bool m_armed = false;
};

// Another writer holding the file: a second connection keeps an exclusive lock on it while alive,
// so that every other connection's writes and reads wait out their busy time and fail.
class FileHeld {
public:
    explicit FileHeld(platform::Database &other) : m_db(other)
    {
        if (!m_db.execute(QStringLiteral("BEGIN EXCLUSIVE")))
            qFatal("file hold: %s", qPrintable(m_db.lastError()));
    }
    ~FileHeld() { m_db.execute(QStringLiteral("ROLLBACK")); }
    FileHeld(const FileHeld &) = delete;
    FileHeld &operator=(const FileHeld &) = delete;

private:
    platform::Database &m_db;
};
