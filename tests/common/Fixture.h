/*
 * Gives a test a throwaway program folder and points the global database paths into it, so that
 * readers opening gsWorkDatPath themselves and readers handed an open connection work on the same
 * file. The constructor writes the settings first and then creates the database; the destructor
 * drops the connections and resets the globals. Because those globals belong to the whole process,
 * two fixtures must not be alive at the same time.
 */
#pragma once

#include "common/Globals.h"
#include "platform/Database.h"
#include "platform/Ini.h"

#include "support/TestSupport.h"

#include <QString>

#include <memory>

namespace commontest {

// A program folder with a settings file holding the database password, and a small working
// database with the tables and fields the common readers touch.
class WorkFixture {
public:
    WorkFixture() : m_dir(false)
    {
        platform::ini::write(m_dir.file(QStringLiteral("PCSetting.ini")), QStringLiteral("Database"),
                             QStringLiteral("Password"), testsupport::testDbPassword());
        gsWorkDatPath = m_dir.file(QStringLiteral("Work.dat"));
        // No Regist.dat is created here: a test that needs one builds it at this path with makeDb.
        gsRegistDatPath = m_dir.file(QStringLiteral("Regist.dat"));
        m_db = makeDb(gsWorkDatPath);
    }
    ~WorkFixture()
    {
        // m_dir is destroyed after this body, so both connections into the folder end first;
        // gdbWork may hold one a test moved there.
        m_db.reset();
        gdbWork.reset();
        resetGlobals();
    }

    static std::unique_ptr<platform::Database> makeDb(const QString &path)
    {
        // Rows 0 to 2 must exist even without values, since a save onto a missing row fails.
        auto db = platform::Database::create(path, testsupport::testDbPassword());
        db->executeScript(QStringLiteral(
            "CREATE TABLE tblSpare (fldItemNo INTEGER, fldString TEXT, fldValue TEXT);"
            "INSERT INTO tblSpare VALUES (0, NULL, NULL);"
            "INSERT INTO tblSpare VALUES (1, NULL, NULL);"
            "INSERT INTO tblSpare VALUES (2, NULL, NULL);"
            "INSERT INTO tblSpare VALUES (3, NULL, '100');"
            "CREATE TABLE tblSetting (fldSetType INTEGER, fldSetNo INTEGER, fldOrder INTEGER, fldLineNo INTEGER,"
            " fldLineBoard INTEGER, fldValue INTEGER DEFAULT 0, fldData TEXT, fldTEL1 TEXT, fldTEL2 TEXT, fldTEL3 TEXT,"
            " fldkind TEXT, fldItem TEXT, fldTipText TEXT);"
            "CREATE TABLE tblTensouSetting (fldItemNo INTEGER, fldModeNo INTEGER, fldValue INTEGER);"
            "CREATE TABLE tblMessage (fldCh INTEGER, fldName TEXT, fldComment TEXT, fldUse INTEGER);"
            "CREATE TABLE tblTransInfo (fldGroupNo INTEGER, fldStepNo INTEGER, fldSelectNo TEXT)"));
        return db;
    }

    platform::Database &db() { return *m_db; }
    QString path(const QString &name) const { return m_dir.file(name); }
    void exec(const QString &sql, const QVariantList &params = {}) { m_db->execute(sql, params); }

private:
    testsupport::TempAppDir m_dir;
    std::unique_ptr<platform::Database> m_db;
};

} // namespace commontest
