#pragma once

#include "shell/StartupScreens.h"
#include "shell/frmMDIParent.h"

#include <QPointer>

#include <optional>

namespace shell {


// The screens start-up shows: the frame window, the login, the top screen and the edit menu.
// While it lives, the top screen's exit releases the device list and the single-instance lock.
class ShellStartupScreens final : public StartupScreens {
public:
    ShellStartupScreens();
    ~ShellStartupScreens() override;
    ShellStartupScreens(const ShellStartupScreens &) = delete;
    ShellStartupScreens &operator=(const ShellStartupScreens &) = delete;

    bool isMasterPassword() override;
    bool login() override;
    bool loadEditInfo(QString &pcFileName, QString &ivrName, QString &updateTime) override;
    void showFrame() override;
    void showTop() override;
    void showEditMenu() override;
    void removeCloseMenu() override;

    // Builds the frame, still hidden.
    void prepareFrame() { ensureFrame(); }
    // Null once the program has ended through the top screen's exit.
    frmMDIParent *frame() const { return m_frame; }

private:
    frmMDIParent *ensureFrame();
    QPointer<frmMDIParent> m_frame;
    // The flag start-up read, until the first screen is shown.
    std::optional<bool> m_masterPassword;
};

} // namespace shell
