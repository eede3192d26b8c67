#pragma once

#include "common/Globals.h"
#include "common/mdlPath.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "shell/PasswordStore.h"
#include "shell/ShellServices.h"
#include "support/ScreenRig.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPointer>
#include <QProcess>

#include <memory>

// The program folder of a shell test.
struct ShellData {
    std::unique_ptr<testsupport::TempAppDir> app = std::make_unique<testsupport::TempAppDir>();
};

// The frame window over a program folder of its own, shown from the start, with the shell's seams
// put back at the end.
struct ShellFixture : testsupport::ScreenRig<ShellData> {
    ShellFixture()
    {
        resetGlobals();
        shell::passwords::setRounds(500);
        gsWorkDatPath = app->file(QStringLiteral("Work.dat"));
        gsRegistDatPath = app->file(QStringLiteral("Regist.dat"));
        showFrame();
    }
    ~ShellFixture()
    {
        closeFrame();
        common::setPickerHandler({});
        shell::setSaveIvdPicker({});
        shell::setPasswordPrompt({});
        shell::setConnectDialog({});
        shell::setProgramExitHook({});
    }
    // A control of the current screen, else of the frame.
    template <typename T>
    T *find(const char *name) const
    {
        return findAnywhere<T>(QString::fromLatin1(name));
    }
    void showTop() { openForm(QStringLiteral("frmMain")); }
    bool workExists() const { return QFile::exists(app->file(QStringLiteral("Work.dat"))); }

    std::unique_ptr<testsupport::TempAppDir> &app = data.app;
};
