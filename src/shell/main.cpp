// RUD-9286PC: the configuration program.
#include "common/CommonUi.h"
#include "devices/frmIVRList.h"
#include "editors/direct/frmTourokuDirect_CS_Outou.h"
#include "editors/flow/FlowScreens.h"
#include "link/remote/frmRemote.h"
#include "editors/tree/frmTourokuTree.h"
#include "editors/sentaku/frmTourokuSentaku.h"
#include "editors/tensou/frmTensouSetting.h"
#include "platform/QtMessageBoxes.h"
#include "shell/PasswordStore.h"
#include "shell/ShellStartupScreens.h"
#include "shell/mdlMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// For the person who looks after the program folder: stores the hash of the full-rights password
// read from standard input (one line; not echoed on a terminal). An empty line removes it.
int setFullRightsPasswordFromStdin(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool tty = ::isatty(STDIN_FILENO);
    termios saved {};
    if (tty) {
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        std::fputs("Full-rights password: ", stderr);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const QString password = QString::fromStdString(line);
    if (password.size() > 10) {
        std::fputs("The password is longer than 10 characters.\n", stderr);
        return 1;
    }
    if (!shell::PasswordStore::setFullRightsPassword(password)) {
        std::fputs("PCSetting.ini could not be written.\n", stderr);
        return 1;
    }
    std::fputs(password.isEmpty() ? "The full-rights password was removed.\n" : "The full-rights password was stored.\n", stderr);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--set-full-rights-password") == 0)
        return setFullRightsPasswordFromStdin(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RUD-9286PC"));
    // Standard buttons and dialogs read as on a Japanese desktop (はい, いいえ, キャンセル).
    QTranslator qtJapanese;
    if (qtJapanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    platform::installQtMessageBoxes();
    common_ui::installCommonUi();
    devices::registerIVRListScreen();

    editors::direct::registerDirectScreen();
    editors::tree::registerTreeScreen();
    editors::sentaku::registerSentakuScreen();
    flow::registerFlowScreens();
    remotelink::ui::registerRemoteScreens();
    tensou::registerTensouSettingScreen();
    shell::ShellStartupScreens screens;
    if (!Main(screens))
        return 0;
    return QApplication::exec();
}
