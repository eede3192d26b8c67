#include "shell/ShellServices.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace shell {

namespace {
OpenIvdPicker &openPicker()
{
    static OpenIvdPicker p;
    return p;
}
SaveIvdPicker &savePicker()
{
    static SaveIvdPicker p;
    return p;
}
PasswordPrompt &passwordPrompt()
{
    static PasswordPrompt p;
    return p;
}
ConnectDialog &connectDialog()
{
    static ConnectDialog d;
    return d;
}
TransferDestPicker &destPicker()
{
    static TransferDestPicker p;
    return p;
}
RegistDataCheck &registCheck()
{
    static RegistDataCheck c;
    return c;
}
std::function<void()> &exitHook()
{
    static std::function<void()> h;
    return h;
}

QString spareString(platform::Database *db, int item, bool *found = nullptr)
{
    bool ok = false;
    const auto rows = db->query(QStringLiteral("SELECT fldString FROM tblSpare WHERE fldItemNo = ?"), {item}, &ok);
    if (found)
        *found = ok && !rows.isEmpty();
    return (ok && !rows.isEmpty()) ? rows.first().value(0).toString() : QString();
}
} // namespace

bool loadEditInfo(QString *pcFileName, QString *ivrName, QString *updateTime)
{
    int code = 0;
    QString text;
    auto db = platform::Database::open(gsWorkDatPath, gfnsDbPassword(), platform::Database::Mode::Shared, &code, &text);
    if (!db) {
        gfniShowMsg(QStringLiteral("重大なエラー！\r\nNo.") + QString::number(code) + QStringLiteral("\r\n") + text, 0);
        return false;
    }
    *pcFileName = spareString(db.get(), 0);
    *updateTime = spareString(db.get(), 1);
    *ivrName = spareString(db.get(), 2);
    return true;
}

void saveEditInfo(const QString &pcFileName, const QString &ivrName, const QString &updateTime)
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const QString sql = QStringLiteral("UPDATE tblSpare SET fldString = ? WHERE fldItemNo = ?");
    db->execute(sql, {pcFileName, 0});
    db->execute(sql, {updateTime, 1});
    db->execute(sql, {ivrName, 2});
    gsbCloseDB(db);
}

void getFileIVRName(const QString &dbPath, QString *ivrName)
{
    auto db = platform::Database::open(dbPath, gfnsDbPassword());
    if (!db)
        return;
    bool found = false;
    const QString name = spareString(db.get(), 2, &found);
    if (found)
        *ivrName = name;
}

bool checkDataVersion(const QString &dbPath)
{
    DbHandle db;
    gsbOpenDB(db, dbPath);
    const QString v = db->scalar(QStringLiteral("SELECT fldValue FROM tblSpare WHERE fldItemNo = 3")).toString();
    gsbCloseDB(db);
    const int major = (!v.isEmpty() && v.at(0).isDigit()) ? v.at(0).digitValue() : 0;
    if (major > majorVersion()) {
        gfniShowMsg(QStringLiteral("登録データのバージョンが違います。"), 48);
        return false;
    }
    return true;
}

void upgradeDataFile()
{
    // The rows themselves belong to the common services' upgrade routines; until those are
    // linked here a file is taken as it is.
}

int majorVersion() { return 1; }

QString versionText()
{
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    const int major = parts.value(0).toInt() > 0 ? parts.value(0).toInt() : majorVersion();
    const int minor = parts.value(1).toInt();
    return QStringLiteral("Ver. %1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

void setOpenIvdPicker(OpenIvdPicker picker) { openPicker() = std::move(picker); }
void setSaveIvdPicker(SaveIvdPicker picker) { savePicker() = std::move(picker); }

QString selectIvdFileToOpen(QWidget *owner, const QString &title)
{
    if (openPicker())
        return openPicker()(owner, title);
    return QFileDialog::getOpenFileName(owner, title, QString(), QStringLiteral("RUD-9286登録データ (*.ivd)"));
}

QString selectIvdFileToSave(QWidget *owner, const QString &title, const QString &presetPath)
{
    if (savePicker())
        return savePicker()(owner, title, presetPath);
    return QFileDialog::getSaveFileName(owner, title, presetPath, QStringLiteral("RUD-9286登録データ (*.ivd)"));
}

void setPasswordPrompt(PasswordPrompt prompt) { passwordPrompt() = std::move(prompt); }

std::optional<QString> askPassword(QWidget *owner, const QString &caption)
{
    if (passwordPrompt())
        return passwordPrompt()(owner, caption);
    bool ok = false;
    const QString pw = QInputDialog::getText(owner, caption, QStringLiteral("マスターパスワード："), QLineEdit::Password,
                                             QString(), &ok);
    if (!ok)
        return std::nullopt;
    return pw;
}

void setConnectDialog(ConnectDialog dialog) { connectDialog() = std::move(dialog); }

std::optional<ConnectTarget> runConnectDialog(QWidget *owner, const QString &nextScreen)
{
    if (connectDialog())
        return connectDialog()(owner, nextScreen);
    // Stand-in for the connect dialog until the device list is linked: asks only whether to go on.
    const int a = gfniShowMsg(QStringLiteral("frmConnectIVR (準備中)\r\n") + nextScreen + QStringLiteral(" へ進みますか？"), 1);
    if (a != 1)
        return std::nullopt;
    return ConnectTarget{};
}

void setTransferDestPicker(TransferDestPicker picker) { destPicker() = std::move(picker); }

void selectTransferDest(QWidget *owner)
{
    if (destPicker()) {
        destPicker()(owner);
        return;
    }
    gfniShowMsg(QStringLiteral("frmTourokuAs (準備中)"), 0);
}

void setRegistDataCheck(RegistDataCheck check) { registCheck() = std::move(check); }

bool checkRegistData(QWidget *owner)
{
    if (registCheck())
        return registCheck()(owner);
    return true;
}

void refreshMessageUse() {}

int msgAutoSetIVRList() { return gfniShowMsg(QStringLiteral("自動集計セット中は装置情報を変更できません。"), 48); }

void setProgramExitHook(std::function<void()> hook) { exitHook() = std::move(hook); }

void runProgramExitHook()
{
    if (exitHook())
        exitHook()();
}

} // namespace shell
