/*
 * Opens, closes, compacts and re-creates the program's database files through platform::Database,
 * reading the password from the settings file for each open. gsbOpenDB is the strict way in: a
 * failed open goes through raiseErr and gsbErrorProc and ends the program, so callers use the
 * handle without testing it. gfnfOpenDBReadOnly hands the failure back instead. gfnfCreateWorkDB
 * builds the working copy on top of the strict open, and gsbCompactDB swaps in a file only once
 * its compacted copy is complete.
 */
#include "common/mdlDatabase.h"
#include "common/mdlMsgTables.h"

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/MsgBox.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcCommonDb, "rud.common.db")

QString gfnsDbPassword() { return gfnsReadIni(kSettingFile, QStringLiteral("Database"), QStringLiteral("Password"), QString()); }

void gsbOpenDB(DbHandle &db, const QString &path)
{
    int code = 0;
    QString text;
    db = platform::Database::open(path, gfnsDbPassword(), platform::Database::Mode::Shared, &code, &text);
    if (!db) {
        // Must come before gsbErrorProc: called with an empty text, that function takes the number
        // and description it shows from gErr.
        raiseErr(code, text);
        qCWarning(lcCommonDb) << "open failed" << path << code << text;
        gsbErrorProc(QString(), true);
    }
}

void gsbOpenDatabase(DbHandle &db, const QString &path) { gsbOpenDB(db, path); }

bool gfnfOpenDBReadOnly(DbHandle &db, const QString &path, int *errorCode, QString *errorText)
{
    db = platform::Database::open(path, gfnsDbPassword(), platform::Database::Mode::ReadOnly, errorCode, errorText);
    return bool(db);
}

void gsbCloseDB(DbHandle &db) { db.reset(); }

void gsbDropTable(platform::Database *db, const QString &table)
{
    if (db)
        db->dropTable(table);
}

void gsbDebugMsg(const QString &text) { gfniShowMsg(text, mb::Critical, kProgramTitle + QStringLiteral(" デバッグ")); }

void gsbErrorProc(const QString &text, bool fatal)
{
    if (!fatal)
        return;
    if (!text.isEmpty()) {
        qCWarning(lcCommonDb) << "internal error:" << text;
        gfniShowMsg(QStringLiteral("内部エラーが発生しました。"), mb::Exclamation);
    } else {
        gsbDebugMsg(QStringLiteral("重大なエラー！\r\nNo.") + QString::number(gErr.number) + QStringLiteral("\r\n") + gErr.description);
    }
    platform::fatalExit(1);
}

bool gfnfCreateWorkDB()
{
    const QString work = platform::appFile(QStringLiteral("Work.dat"));
    const QString regist = platform::appFile(QStringLiteral("Regist.dat"));
    // The copy is tried only after the old working file is gone, so a Work.dat that cannot be
    // removed is not copied over.
    bool ok = platform::removeDataFile(work) && platform::copyDataFile(regist, work);
    // A template without its year row is no fault of this PC's disk.
    bool noYearRow = false;
    if (ok) {
        QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        DbHandle db;
        gsbOpenDB(db, work);
        // Access is decided by Regist.dat alone: the working copy carries no passwords.
        ok = db->execute(QStringLiteral("UPDATE tblPassword SET fldPass = ''"));
        auto rs = ok ? db->openTable(QStringLiteral("tblYear")) : nullptr;
        noYearRow = rs && rs->eof();
        ok = rs && !noYearRow;
        if (ok) {
            rs->edit();
            // The template's stored year is replaced by the current year of the platform clock, in
            // the first row of tblYear.
            rs->setValue(QStringLiteral("fldYear"), platform::now().date().year());
            ok = rs->update();
        }
        // The recordset is released while its database is still open; closing the database first
        // would leave it pointing at a connection that is gone.
        rs.reset();
        gsbCloseDB(db);
    }
    if (!ok) {
        // A working file held open, or no usable template, keeps the program's text; a write this
        // PC refused names the file. A half-made copy is nobody's data.
        const bool busy = platform::fileInUse(work) || !QFileInfo::exists(regist) || noYearRow;
        if (!busy && !platform::removeDataFile(work))
            qCWarning(lcCommonDb) << "half-made working database left" << work;
        gfniShowMsg(busy ? msgtables::databaseBusyText() : gfnsDataFileNotWritten(work),
                    mb::Exclamation);
        return false;
    }
    return true;
}

QString gfnsDataFileNotWritten(const QString &path)
{
    return QStringLiteral("このPCのファイル %1 に書き込めませんでした。\r\n"
                          "ディスクの空き容量が足りないか、フォルダーに書き込みできない状態です。\r\n"
                          "登録データは変更していません。")
        .arg(QDir::toNativeSeparators(path));
}

bool gsbCompactDB(const QString &path)
{
    const QFileInfo fi(path);
    // The hidden temporary sits in the same folder, so the rename below stays within one file
    // system: /data/A.dat is compacted into /data/.A.dat.compact.
    const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".compact");
    QFile::remove(temp);
    // Another holder of the file would go on using the replaced one after the rename, so a file in
    // use is left alone.
    if (platform::fileInUse(path))
        return false;
    QString error;
    if (!platform::Database::compact(path, temp, gfnsDbPassword(), &error)) {
        qCWarning(lcCommonDb) << "compaction failed" << path << error;
        QFile::remove(temp);
        return false;
    }
    // POSIX rename replaces an existing target in one step, so a reader finds either the old file
    // or the compacted one.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}
