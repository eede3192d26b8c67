/*
 * Keeps the descriptive rows of a data file (tblSpare) and adds setting rows that older files lack
 * (tblSetting). The tblSpare functions open the file they are given or Work.dat, go through
 * spareRow or writeSpareString, and close it again. The upgrade functions instead work on the
 * already open gdbWork and use nested savepoints, so that a group of rows is added whole or not at
 * all. gsbFinishDeviceWrite ties the first part to the global file names and the changed flag
 * after a transfer.
 */
#include "common/mdlEditInfo.h"

#include "common/AppVersion.h"
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "platform/MsgBox.h"

#include <QFile>
#include <QLoggingCategory>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcEditInfo, "rud.common.editinfo")

namespace {

// With several rows for one item the lowest rowid wins. writeSpareString picks its row by the same
// rule, so a value written is the value read back.
const QString kSpareQuery = QStringLiteral("SELECT fldString, fldValue FROM tblSpare WHERE fldItemNo = ? ORDER BY rowid LIMIT 1");

// The item's row; a missing row or table is logged and read as empty.
QVariantList spareRow(platform::Database &db, int item, bool *found = nullptr)
{
    bool ok = false;
    const auto rows = db.query(kSpareQuery, {item}, &ok);
    if (found)
        *found = ok && !rows.isEmpty();
    if (!ok || rows.isEmpty()) {
        qCWarning(lcEditInfo) << "tblSpare item" << item << "not readable in" << db.path() << db.lastError();
        // Two null values stand in for the two columns, so callers can take first() or at(1)
        // without checking the size.
        return {QVariant(), QVariant()};
    }
    return rows.first();
}

bool writeSpareString(platform::Database &db, int item, const QString &value)
{
    // The inner SELECT limits the update to one row, which is why exactly one change is expected
    // afterwards.
    const bool ok = db.execute(QStringLiteral("UPDATE tblSpare SET fldString = ? WHERE rowid = "
                                              "(SELECT rowid FROM tblSpare WHERE fldItemNo = ? ORDER BY rowid LIMIT 1)"),
                               {value, item});
    if (!ok) {
        qCWarning(lcEditInfo) << "tblSpare item" << item << "not written in" << db.path() << db.lastError();
        return false;
    }
    // A missing row is a failure too: the caller would otherwise save a file without its name.
    if (db.changes() != 1) {
        qCWarning(lcEditInfo) << "tblSpare item" << item << "has no row in" << db.path();
        return false;
    }
    return true;
}

// The major version digit of a data version text; -1 when the text does not start with a digit.
int majorDigit(const QString &version)
{
    if (version.isEmpty() || version.at(0) < QLatin1Char('0') || version.at(0) > QLatin1Char('9'))
        return -1;
    // Only the first character counts: "1.05" gives 1, and "12.3" gives 1 as well.
    return version.at(0).unicode() - '0';
}

} // namespace

bool gfnfLoadEditInfo(QString &sFileName, QString &sIVRName, QString &sUpdateTime)
{
    int code = 0;
    QString text;
    // Opened directly and not through gsbOpenDB, because that would end the program on failure,
    // while this function reports the error and returns false.
    auto db = platform::Database::open(gsWorkDatPath, gfnsDbPassword(), platform::Database::Mode::Shared, &code, &text);
    if (!db) {
        raiseErr(code, text);
        gfniShowMsg(QStringLiteral("重大なエラー！\r\nNo.") + QString::number(code) + QStringLiteral("\r\n") + text, mb::OkOnly);
        return false;
    }
    sFileName = spareRow(*db, EDITINFO_PC_FILE_NAME).first().toString();
    sUpdateTime = spareRow(*db, EDITINFO_UPDATE_TIME).first().toString();
    sIVRName = spareRow(*db, EDITINFO_IVR_NAME).first().toString();
    gsbCloseDB(db);
    return true;
}

bool gsbSaveEditInfo(const QString &sFileName, const QString &sIVRName, const QString &sUpdateTime)
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    // All three or none.
    bool ok = db->beginTransaction();
    // Each step runs only if the ones before it succeeded, so the first failure skips the
    // remaining writes and the commit, and the rollback undoes what was written.
    ok = ok && writeSpareString(*db, EDITINFO_PC_FILE_NAME, sFileName);
    ok = ok && writeSpareString(*db, EDITINFO_UPDATE_TIME, sUpdateTime);
    ok = ok && writeSpareString(*db, EDITINFO_IVR_NAME, sIVRName);
    ok = ok && db->commit();
    if (!ok)
        db->rollback();
    gsbCloseDB(db);
    return ok;
}

void gsbGetFileIVRName(const QString &sDBPath, QString &sIVRName)
{
    DbHandle db;
    gsbOpenDB(db, sDBPath);
    bool found = false;
    const QVariant v = spareRow(*db, EDITINFO_IVR_NAME, &found).first();
    // The caller's name is replaced only by a stored value. A missing row or a NULL keeps it,
    // while a stored empty string does overwrite it.
    if (found && !v.isNull())
        sIVRName = v.toString();
    gsbCloseDB(db);
}

void gsbFinishDeviceWrite(const QString &sIVRName, bool fShowBox)
{
    if (fShowBox)
        gfnvMsgWrite(1);
    // Set before saving, since the edit information and the saved copy below both take the name
    // from this global.
    gsIVRFileName = sIVRName;
    // The device has the data whatever happens to the edit information.
    if (!gsbSaveEditInfo(gsPCFileName, gsIVRFileName, gsLastUpdateTime))
        qCWarning(lcEditInfo) << "edit information not saved after a write";
    // gsbSetFileIVRName opens the file through gsbOpenDB, which ends the program on failure, so a
    // path that is empty or no longer exists is skipped first.
    if (!gsIvdFilePath.isEmpty() && QFile::exists(gsIvdFilePath) && !gsbSetFileIVRName(gsIvdFilePath, gsIVRFileName))
        qCWarning(lcEditInfo) << "device name not written to" << gsIvdFilePath;
    // Cleared even when one of the two saves above failed; those failures are only logged.
    gfDataChanged = false;
}

bool gsbSetFileIVRName(const QString &sDBPath, const QString &sIVRName)
{
    DbHandle db;
    gsbOpenDB(db, sDBPath);
    const bool ok = writeSpareString(*db, EDITINFO_IVR_NAME, sIVRName);
    gsbCloseDB(db);
    return ok;
}

QString gfnsGetDataVersion(const QString &sDBPath)
{
    DbHandle db;
    gsbOpenDB(db, sDBPath);
    // The version is kept in fldValue, the second column of the query, whereas the names and the
    // update time are in fldString.
    const QString v = spareRow(*db, EDITINFO_DATA_VERSION).at(1).toString();
    gsbCloseDB(db);
    return v;
}

bool gfnfCheckDataVersion(const QString &sDBPath)
{
    // With program major version 1, "1.05" and "0.90" pass, while "2.00", "V1" and an empty text
    // are refused.
    const int v = majorDigit(gfnsGetDataVersion(sDBPath));
    // A version that does not start with a digit cannot be judged: refused like a newer one.
    if (v < 0 || v > appMajorVersion()) {
        gfniShowMsg(QStringLiteral("登録データのバージョンが違います。"), mb::Exclamation);
        return false;
    }
    return true;
}

bool gfnfIsBadDataVersion(const QString &sVersion, int majorVersion)
{
    const int v = majorDigit(sVersion);
    // Stricter than gfnfCheckDataVersion: a leading 0 is refused here as well, along with the -1
    // for a text without a leading digit.
    return v <= 0 || v > majorVersion;
}

bool gfnfIsBadDataVersion(const QString &sVersion) { return gfnfIsBadDataVersion(sVersion, appMajorVersion()); }

bool gfnfIsFolderWritable(const QString &sFolder)
{
    // Tests by doing: ReadWrite creates Buf.dat if it is missing, and the result is true only if
    // it can be deleted again. A Buf.dat already in the folder is deleted too, so that name must
    // not be used for data.
    QFile f(sFolder + QStringLiteral("/Buf.dat"));
    if (!f.open(QIODevice::ReadWrite))
        return false;
    f.close();
    return f.remove();
}

namespace {

// One tblSetting row to insert. lineNo and lineBoard stay null for a setting that does not belong
// to a line; fldValue has no member because each row starts at 255.
struct SettingRow {
    int order;
    int setType;
    int setNo;
    QVariant lineNo;
    QVariant lineBoard;
    QString kind;
    QString item;
    QString tipText;
};

bool addSettingRows(const QVector<SettingRow> &rows)
{
    if (!gdbWork) {
        qCWarning(lcEditInfo) << "data-file upgrade without an open working database";
        return false;
    }
    // All rows of one routine or none: a half-upgraded file would never get the rest.
    gdbWork->execute(QStringLiteral("SAVEPOINT addSettingRows"));
    for (const SettingRow &r : rows) {
        // A null QString becomes a database NULL, while an empty but non-null one would be stored
        // as an empty text.
        const bool ok = gdbWork->execute(
            QStringLiteral("INSERT INTO tblSetting (fldOrder, fldSetType, fldSetNo, fldLineNo, fldLineBoard, fldValue, "
                           "fldkind, fldItem, fldTipText) VALUES (?, ?, ?, ?, ?, 255, ?, ?, ?)"),
            {r.order, r.setType, r.setNo, r.lineNo, r.lineBoard, r.kind.isNull() ? QVariant() : QVariant(r.kind),
             r.item.isNull() ? QVariant() : QVariant(r.item), r.tipText.isNull() ? QVariant() : QVariant(r.tipText)});
        if (!ok) {
            qCWarning(lcEditInfo) << "tblSetting row" << r.order << r.setNo << "not added:" << gdbWork->lastError();
            // ROLLBACK TO undoes the rows but leaves the savepoint on the stack, so RELEASE must
            // follow to remove it.
            gdbWork->execute(QStringLiteral("ROLLBACK TO addSettingRows"));
            gdbWork->execute(QStringLiteral("RELEASE addSettingRows"));
            return false;
        }
    }
    return gdbWork->execute(QStringLiteral("RELEASE addSettingRows"));
}

void addPerLineRows(int order, int firstSetNo, const QString &kind, const QString &item, const QString &tip)
{
    QVector<SettingRow> rows;
    for (int n = 1; n <= 24; ++n) {
        SettingRow r{order, 2, firstSetNo + n, n, (n - 1) / 6 + 1, {}, {}, {}};
        // Only the first line's row carries the heading texts; the other 23 store NULL there.
        if (n == 1) {
            r.kind = kind;
            r.item = item;
            r.tipText = tip;
        }
        rows.push_back(r);
    }
    addSettingRows(rows);
}

bool hasOrder(int a, int b)
{
    // Passing the same number twice asks for a single order. gdbWork must be open, which
    // gsbUpgradeDataFile checks before calling.
    const QVariant n = gdbWork->scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder = ? OR fldOrder = ?"), {a, b});
    return n.toInt() > 0;
}

} // namespace

void gsbAddHookCutSetting()
{
    addSettingRows({
        {651, 1, 1058, {}, {}, QStringLiteral("フッキング転送回線切断タイミング"),
         QStringLiteral("0：転送にてダイヤル後切断、1or255：転送応答後に切断"),
         QStringLiteral("この登録は、RUD-9286本体のLINEバージョンが1.03以降の場合に有効となり、それ以前のバージョンでは登録に関わらず1.2秒の固定動作となります。")},
        {652, 1, 1059, {}, {}, QStringLiteral("転送応答後の切断時間"), QStringLiteral("0～1.2秒"), QString()},
    });
}

void gsbAddOnHookSetting()
{
    // Takes set numbers 1060 to 1083, directly after the 1059 used by the hook-cut rows.
    addPerLineRows(653, 1059, QStringLiteral("受話器下ろし確定設定"), QStringLiteral("0:設定「7」に従う、1:0.1秒固定"),
                   QStringLiteral("「0.1秒固定」にすると、「7.受話器下ろし確定時間」の設定に関係なく、T1,T2が受話器を下ろしたと判定する時間が0.1秒に固定されます。"));
}

void gsbAddTelLineSetting()
{
    // Takes set numbers 1084 to 1107, continuing where the on-hook rows end.
    addPerLineRows(654, 1083, QStringLiteral("TEL-LINE接続動作"),
                   QStringLiteral("0:そのまま切替、1:100ms、2:200ms、3:300ms、4:400ms、5:500ms"),
                   QStringLiteral("IVRが応答していない状態で受話器上げされた場合、IVRがLINE閉塞してから切替を行うか、そのまま切替を行うかを設定します。100ms～500msの値を設定すると、その時間LINE閉塞後に切替します。"));
}

void gsbUpgradeDataFile()
{
    if (!gdbWork)
        return;
    // Orders 651 and 652 are inserted in one addSettingRows call, so finding either one means the
    // pair needs no adding.
    if (!hasOrder(651, 652))
        gsbAddHookCutSetting();
    if (!hasOrder(653, 654)) {
        // Both per-line families or neither, so a failed upgrade can run again on the next open.
        gdbWork->execute(QStringLiteral("SAVEPOINT lineSettings"));
        gsbAddOnHookSetting();
        // The add functions return nothing, so the table itself is asked whether the rows arrived.
        // If not, addSettingRows has already undone its own part and only the outer savepoint is
        // left to close.
        if (!hasOrder(653, 653)) {
            gdbWork->execute(QStringLiteral("RELEASE lineSettings"));
            return;
        }
        gsbAddTelLineSetting();
        // Also takes back the 653 rows added just before. Had they stayed, the hasOrder(653, 654)
        // test would skip this block on the next open and the 654 rows would not be added.
        if (!hasOrder(654, 654))
            gdbWork->execute(QStringLiteral("ROLLBACK TO lineSettings"));
        gdbWork->execute(QStringLiteral("RELEASE lineSettings"));
    }
}
