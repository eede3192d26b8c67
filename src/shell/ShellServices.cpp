#include "shell/ShellServices.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "platform/Database.h"
#include "registration/TourokuClass.h"
#include "registration/check/MessageUse.h"
#include "registration/check/PreSend.h"
#include "registration/ui/frmErrorList.h"
#include "editors/translist/frmTourokuAs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace shell {

namespace {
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
ImageWriter &imageWriter()
{
    static ImageWriter w;
    return w;
}
BeforeSendCheck &beforeSend()
{
    static BeforeSendCheck c;
    return c;
}
std::function<void()> &exitHook()
{
    static std::function<void()> h;
    return h;
}

} // namespace

void setSaveIvdPicker(SaveIvdPicker picker) { savePicker() = std::move(picker); }

QString selectIvdFileToSave(QWidget *owner, const QString &title, const QString &presetPath)
{
    if (savePicker())
        return savePicker()(owner, title, presetPath);
    // The dialog adds ".ivd" to a bare name itself, so its own question about an existing file
    // names the file that will really be written.
    QFileDialog dialog(owner, title, presetPath, QStringLiteral("RUD-9286登録データ (*.ivd)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("ivd"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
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
    registration::ui::gsbShowTransListEditor(owner);
}

void setRegistDataCheck(RegistDataCheck check) { registCheck() = std::move(check); }

bool checkRegistData(QWidget *owner)
{
    if (registCheck())
        return registCheck()(owner);
    return registration::ui::frmErrorList::CheckDB2File(owner);
}

void refreshMessageUse() { gsbRefreshMessageUse(); }

void setImageWriter(ImageWriter writer) { imageWriter() = std::move(writer); }
void setBeforeSendCheck(BeforeSendCheck check) { beforeSend() = std::move(check); }

bool writeImage(const QString &imagePath, const QString &ivrName, const QString &pcName, const QString &updateTime)
{
    if (imageWriter())
        return imageWriter()(imagePath, ivrName, pcName, updateTime);
    TourokuClass image;
    return image.DB2FILE(imagePath, ivrName, pcName, updateTime).ok();
}

bool checkBeforeSend(const QString &imagePath, int kind, bool a, bool b, bool c)
{
    if (beforeSend())
        return beforeSend()(imagePath, kind, a, b, c);
    // The debug tools' call: a device year, response and timer modes, message information, and
    // no channel recorded, so that every needed channel is reported.
    SendDeviceState state;
    state.year = kind;
    state.responseMode = a;
    state.timerMode = b;
    state.messageInfo = c;
    return gfnfCheckBeforeSend(imagePath, state);
}

void setProgramExitHook(std::function<void()> hook) { exitHook() = std::move(hook); }

void runProgramExitHook()
{
    if (exitHook())
        exitHook()();
}

} // namespace shell
