#pragma once

#include "common/Globals.h"
#include "common/mdlPath.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "shell/PasswordStore.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellServices.h"
#include "shell/frmMDIParent.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

#include <memory>

// A program folder, the frame window and the seams of one screen test.
struct ShellFixture {
    ShellFixture()
    {
        resetGlobals();
        resetShellGlobals();
        shell::passwords::setRounds(500);
        gsWorkDatPath = app->file(QStringLiteral("Work.dat"));
        gsRegistDatPath = app->file(QStringLiteral("Regist.dat"));
        frame = std::make_unique<shell::frmMDIParent>();
        frame->show();
    }
    ~ShellFixture()
    {
        frame.reset();
        flush();
        common::setPickerHandler({});
        shell::setSaveIvdPicker({});
        shell::setPasswordPrompt({});
        shell::setConnectDialog({});
        shell::setProgramExitHook({});
    }
    static void flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    template <typename T>
    T *find(const char *name) const
    {
        // The current screen first: an unloaded one may still await its deletion.
        if (auto *s = frame->currentScreen())
            if (T *w = s->findChild<T *>(QLatin1String(name)))
                return w;
        return frame->findChild<T *>(QLatin1String(name));
    }
    void showTop() { frame->changeForm(QStringLiteral("frmMain"), nullptr); }
    QString current() const { return frame->currentFormName(); }
    bool workExists() const { return QFile::exists(app->file(QStringLiteral("Work.dat"))); }

    std::unique_ptr<testsupport::TempAppDir> app = std::make_unique<testsupport::TempAppDir>();
    testsupport::MsgBoxResponder boxes;
    std::unique_ptr<shell::frmMDIParent> frame;
};
