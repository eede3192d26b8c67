/*
 * Creates a temporary program folder with a working database in it, opens that database and holds
 * the handle until the object goes. The setters are thin UPDATE statements that run through
 * exec(), which ends the process on an SQL error, and the getters read back through at(). A screen
 * given db() works on the same handle, so a test can prepare rows, drive the screen and then read
 * what it wrote.
 */
#pragma once

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

#include <QString>
#include <QVariant>

#include <memory>

// A program folder with a fresh working database made from the template, and setters for the
// rows the call-flow screens read.
class FlowDb {
public:
    FlowDb()
    {
        resetGlobals();
        // gfnfCreateWorkDB() takes no arguments, so both global paths must be in place before the
        // call, and after resetGlobals().
        gsWorkDatPath = m_dir->file(QStringLiteral("Work.dat"));
        gsRegistDatPath = m_dir->file(QStringLiteral("Regist.dat"));
        if (!gfnfCreateWorkDB())
            qFatal("no working database");
        gsbOpenDB(m_db, gsWorkDatPath);
    }
    // The body runs before the members are destroyed, so the database is closed while its folder
    // still exists.
    ~FlowDb() { gsbCloseDB(m_db); }

    platform::Database &db() { return *m_db; }
    void exec(const QString &sql, const QVariantList &params = {})
    {
        if (!m_db->execute(sql, params))
            qFatal("fixture: %s: %s", qPrintable(sql), qPrintable(m_db->lastError()));
    }
    QVariant at(const QString &sql, const QVariantList &params = {}) { return m_db->scalar(sql, params); }

    void item(int no, const QVariant &value) { exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = ?"), {value, no}); }
    void itemName(int no, const QString &name) { exec(QStringLiteral("UPDATE tblTensouSetting SET fldItemName = ? WHERE fldItemNo = ?"), {name, no}); }
    void itemTel(int no, const QString &tel) { exec(QStringLiteral("UPDATE tblTensouSetting SET fldTel = ? WHERE fldItemNo = ?"), {tel, no}); }
    int itemValue(int no) { return at(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ?"), {no}).toInt(); }
    // In use is stored as -1, not 1, unlike the 1 that voiceWarp() writes.
    void message(int ch, bool use) { exec(QStringLiteral("UPDATE tblMessage SET fldUse = ? WHERE fldCh = ?"), {use ? -1 : 0, ch}); }
    void messageName(int ch, const QString &name) { exec(QStringLiteral("UPDATE tblMessage SET fldName = ? WHERE fldCh = ?"), {name, ch}); }
    void comment(int ch, const QString &text) { exec(QStringLiteral("UPDATE tblMessage SET fldComment = ? WHERE fldCh = ?"), {text, ch}); }
    void connectType(int c) { exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = 300"), {c}); }
    void voiceWarp(bool on) { exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetNo = 1 AND fldOrder = 1"), {on ? 1 : 0}); }
    int startBell() { return at(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 4 AND fldOrder = 1")).toInt(); }
    // A column name can't be bound as a parameter, so it is put into the text. With no WHERE,
    // every row is updated.
    void modeUse(const char *field, int v) { exec(QStringLiteral("UPDATE tblModeUse SET %1 = ?").arg(QLatin1String(field)), {v}); }
    int modeUseValue(const char *field) { return at(QStringLiteral("SELECT %1 FROM tblModeUse").arg(QLatin1String(field))).toInt(); }
    // A digest of every row of the tables the screens may write, to prove that nothing changed.
    QString digest()
    {
        // Ordering by rowid makes two digests comparable, and the separator keeps "1", "23" apart
        // from "12", "3".
        QString out;
        for (const char *t : {"tblModeUse", "tblTensouSetting", "tblSetting", "tblMessage", "tblCS", "tblOutou", "tblDirect"})
            for (const QVariantList &r : m_db->query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t))))
                for (const QVariant &v : r)
                    out += v.toString() + QLatin1Char('|');
        return out;
    }

private:
    std::unique_ptr<testsupport::TempAppDir> m_dir = std::make_unique<testsupport::TempAppDir>();
    DbHandle m_db;
};
