#pragma once

#include "common/Globals.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellStartupScreens.h"
#include "shell/mdlMain.h"
#include "support/PickerResponder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// ファイル読込 on the top screen of registration data the program refuses once it has copied it (a
// name too short to give the data's name): the refusal leaves the working copy behind. What went
// otherwise, empty when it went so.
inline QString readARefusedFile(QWidget *topScreen, const testsupport::TempAppDir &app, testsupport::PickerResponder &picker,
                                testsupport::MsgBoxResponder &boxes)
{
    QTemporaryDir files;
    const QString shortName = files.filePath(QStringLiteral("ab"));
    if (!QFile::copy(app.file(QStringLiteral("Regist.dat")), shortName))
        return QStringLiteral("the registration data could not be copied");
    picker.answer(shortName);
    auto *read = topScreen ? topScreen->findChild<QToolButton *>(QStringLiteral("cmdEditFile")) : nullptr;
    if (!read)
        return QStringLiteral("no ファイル読込 on the screen");
    QTest::mouseClick(read, Qt::LeftButton);
    if (boxes.texts() != QStringList{QStringLiteral("データベースファイルが使用中のため、初期化に失敗しました。")})
        return QStringLiteral("boxes: ") + boxes.texts().join(u'|');
    if (!QFileInfo::exists(app.file(QStringLiteral("Work.dat"))))
        return QStringLiteral("no working copy left");
    boxes.clear();
    return {};
}

// A start after the program has ended: the top screen, with no question (nothing to resume). What
// went otherwise, empty when it went so.
inline QString startWithNothingToResume(shell::ShellStartupScreens &screens, const testsupport::MsgBoxResponder &boxes)
{
    resetGlobals();
    resetShellGlobals();
    if (!Main(screens) || !screens.frame())
        return QStringLiteral("the program did not start");
    if (!boxes.asked().isEmpty())
        return QStringLiteral("asked: ") + boxes.texts().join(u'|');
    if (screens.frame()->currentFormName() != QLatin1String("frmMain"))
        return QStringLiteral("shows ") + screens.frame()->currentFormName();
    return {};
}
