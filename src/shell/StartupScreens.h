#pragma once

#include <QString>

namespace shell {

// What start-up asks of the screens: the frame window, the first screen, the login. Main talks
// only to this, so the real frame, top screen, edit menu and login drop in without touching the
// start-up road.
class StartupScreens {
public:
    virtual ~StartupScreens() = default;

    // gfnfIsMasterPassword
    virtual bool isMasterPassword() = 0;
    // Shows frmLogin modally; true when the login was cancelled (gfLoginCancel).
    virtual bool login() = 0;
    // gfnfLoadEditInfo: items 0, 2 and 1 of the working data.
    virtual bool loadEditInfo(QString &pcFileName, QString &ivrName, QString &updateTime) = 0;
    // frmMDIParent
    virtual void showFrame() = 0;
    // frmMain (its load deletes Work.dat)
    virtual void showTop() = 0;
    // frmEditMenu
    virtual void showEditMenu() = 0;
    // gsbRemoveCloseMenu on the frame window
    virtual void removeCloseMenu() = 0;
};

} // namespace shell
