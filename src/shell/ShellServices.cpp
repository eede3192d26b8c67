/*
 * Routes the shell's calls to neighbouring services through replaceable functions. Each setter
 * stores a function in a static slot; the matching call runs it if the slot is filled and
 * otherwise uses a built-in default, such as a Qt dialog or TourokuClass. The exit hook has no
 * default, so with an empty slot nothing happens.
 */
#include "shell/ShellServices.h"

#include "common/CommonUi.h"
#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "registration/TourokuClass.h"
#include "registration/check/PreSend.h"
#include "editors/translist/frmTourokuAs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace shell {

namespace {
// The slots are function-local statics, built empty on first use, so a setter does not depend on
// the initialisation order of source files.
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
TransferDestPicker &destPicker()
{
    static TransferDestPicker p;
    return p;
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

// Passing an empty picker brings the default dialog back; the other setters work the same way.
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
    common_ui::useProgramLanguage(dialog);
    // A cancelled dialog and an empty selection both come back as an empty path, so callers need
    // test only one value.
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
    // A cancel gives nullopt, while OK on an empty field gives an empty string; callers can tell
    // the two apart.
    if (!ok)
        return std::nullopt;
    return pw;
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

void setImageWriter(ImageWriter writer) { imageWriter() = std::move(writer); }
void setBeforeSendCheck(BeforeSendCheck check) { beforeSend() = std::move(check); }

bool writeImage(const QString &imagePath, const QString &ivrName, const QString &pcName, const QString &updateTime)
{
    if (imageWriter())
        return imageWriter()(imagePath, ivrName, pcName, updateTime);
    // Only success or failure goes back to the caller; any further detail in DB2FILE's result is
    // dropped here.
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
    // The hook stays installed after it runs, so a second call runs it again unless
    // setProgramExitHook has been given an empty function.
    if (exitHook())
        exitHook()();
}

} // namespace shell
