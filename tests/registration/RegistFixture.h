/*
 * Gives a test its own working database and reads single values back from it. Construction resets
 * the globals, has the program create Work.dat in the temporary folder and opens it; destruction
 * closes it and resets the globals again. The row helpers go through exec, which logs a failed
 * statement and returns false instead of stopping the test, so a broken fixture row shows up only
 * as a warning in the log.
 */
#pragma once

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "support/TestSupport.h"

#include <memory>
#include <ostream>

// googletest finds this by argument-dependent lookup, so it has to stay in QString's own
// namespace, the global one; failed comparisons then print readable text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << s.toStdString(); }

// A program folder of its own with a fresh Work.dat made from the template, and small helpers
// to put fixture rows into it.
class RegistFixture {
public:
    RegistFixture()
    {
        resetGlobals();
        if (!gfnfCreateWorkDB())
            qFatal("no working database");
        gsWorkDatPath = platform::appFile(QStringLiteral("Work.dat"));
        gsbOpenDB(m_db, gsWorkDatPath);
    }
    ~RegistFixture()
    {
        gsbCloseDB(m_db);
        resetGlobals();
    }

    platform::Database &db() { return *m_db; }
    bool exec(const QString &sql, const QVariantList &params = {})
    {
        const bool ok = m_db->execute(sql, params);
        if (!ok)
            qWarning("fixture: %s: %s", qPrintable(sql), qPrintable(m_db->lastError()));
        return ok;
    }
    int intAt(const QString &sql, const QVariantList &params = {}) { return m_db->scalar(sql, params).toInt(); }
    QString textAt(const QString &sql, const QVariantList &params = {}) { return m_db->scalar(sql, params).toString(); }

    // One tblSetting row, replacing rows of the same order (and set number).
    void setting(int setType, int setNo, int order, const QVariant &value, const QVariant &data = QVariant())
    {
        // Order 1 is shared by several set numbers, so there the set number alone decides.
        // Otherwise unit would lose set 1 as soon as it wrote set 3, both at order 1.
        exec(QStringLiteral("DELETE FROM tblSetting WHERE fldSetNo = ? OR (fldOrder = ? AND fldOrder <> 1)"), {setNo, order});
        exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldLineNo, fldValue, fldData, fldTEL1, fldTEL2, fldTEL3, "
                            "fldTransName1, fldTransName2, fldTransName3) VALUES (?, ?, ?, 1, ?, ?, '', '', '', '', '', '')"),
             {setType, setNo, order, value, data.isValid() ? data : QVariant(QStringLiteral(""))});
    }
    // Voice warp, connection type and dial-in digits, as the destination screens read them.
    void unit(bool voiceWarp, int connectType, int pbDigits = 4, int modemDigits = 4)
    {
        setting(1, 1, 1, voiceWarp ? 1 : 0);
        setting(1, 3, 1, 0, QStringLiteral(""));
        setting(2, 9300, 300, connectType);
        setting(2, 9330, 330, pbDigits);
        setting(2, 9331, 331, modemDigits);
        setting(1, 1014, 540, 0);
    }
    void transEntry(int no, const QString &name, const QString &tel, int lineType, int useCount)
    {
        exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, ?)"),
             {no, name, tel, lineType, useCount});
    }
    int useCount(int no) { return intAt(QStringLiteral("SELECT fldUseCount FROM tblTransList WHERE fldTransNo = ?"), {no}); }

private:
    // Declared before the handle so that it is destroyed after it.
    testsupport::TempAppDir m_dir;
    DbHandle m_db;
};
