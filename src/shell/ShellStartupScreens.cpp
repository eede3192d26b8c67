#include "shell/ShellStartupScreens.h"

#include "common/mdlEditInfo.h"
#include "common/mdlWindow.h"
#include "devices/IVRListClass.h"
#include "shell/ShellGlobals.h"
#include "shell/PasswordStore.h"
#include "shell/ShellServices.h"
#include "shell/frmLogin.h"
#include "shell/frmMDIParent.h"
#include "shell/mdlMain.h"

#include <utility>

namespace shell {

ShellStartupScreens::ShellStartupScreens()
{
    setProgramExitHook([] {
        gclsIVRList.reset();
        gsbReleaseAppMutex();
    });
}

ShellStartupScreens::~ShellStartupScreens()
{
    setProgramExitHook({});
    if (m_frame) {
        m_frame->allowClose();
        delete m_frame.data();
    }
}

frmMDIParent *ShellStartupScreens::ensureFrame()
{
    if (!m_frame) {
        m_frame = new frmMDIParent;
        // The top screen's exit closes the frame, and with it the program's last window.
        m_frame->setAttribute(Qt::WA_DeleteOnClose);
        // Before the first show: changing them later makes the window anew.
        gsbRemoveCloseMenu(m_frame);
    }
    return m_frame;
}

bool ShellStartupScreens::isMasterPassword()
{
    // Read a moment ago by the start-up's check of the same file.
    if (const std::optional<bool> master = takeMasterPasswordAtCheck())
        m_masterPassword = *master;
    else
        m_masterPassword = gfnfIsMasterPassword();
    return *m_masterPassword;
}

bool ShellStartupScreens::login()
{
    // The frame is made (not shown) so the box can centre itself on it.
    frmLogin box(ensureFrame());
    box.exec();
    return gfLoginCancel;
}

bool ShellStartupScreens::loadEditInfo(QString &pcFileName, QString &ivrName, QString &updateTime)
{
    return gfnfLoadEditInfo(pcFileName, ivrName, updateTime);
}

void ShellStartupScreens::showFrame() { ensureFrame()->show(); }

// The first screen shown gates its controls on the flag start-up read: the login reads the
// passwords, nothing writes them before it.
void ShellStartupScreens::showTop()
{
    const PasswordStore::KnownMaster known(std::exchange(m_masterPassword, std::nullopt));
    ensureFrame()->changeForm(QStringLiteral("frmMain"), nullptr);
}

void ShellStartupScreens::showEditMenu()
{
    const PasswordStore::KnownMaster known(std::exchange(m_masterPassword, std::nullopt));
    ensureFrame()->changeForm(QStringLiteral("frmEditMenu"), nullptr);
}

void ShellStartupScreens::removeCloseMenu()
{
    if (m_frame)
        gsbRemoveCloseMenu(m_frame);
}

} // namespace shell
