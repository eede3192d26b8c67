// RUD-9286PC: the configuration program.
#include "common/CommonUi.h"
#include "devices/frmIVRList.h"
#include "editors/daypattern/frmPattern.h"
#include "editors/calendar/frmSchedule.h"
#include "devices/frmMonitor.h"
#include "editors/direct/frmTourokuDirect_CS_Outou.h"
#include "devices/frmCardLANTouroku.h"
#include "editors/flow/FlowScreens.h"
#include "editors/message/frmMessage.h"
#include "link/remote/frmRemote.h"
#include "editors/tree/frmTourokuTree.h"
#include "editors/sentaku/frmTourokuSentaku.h"
#include "editors/tensou/frmTensouSetting.h"
#include "editors/setting/frmSetting.h"
#include "common/mdlDatabase.h"
#include "platform/AppPath.h"
#include "platform/QtMessageBoxes.h"
#include "shell/PasswordStore.h"
#include "registration/check/PreSend.h"
#include "shell/ShellStartupScreens.h"
#include "shell/frmMDIParent.h"
#include "shell/frmMain.h"
#include "shell/mdlMain.h"
#include "tally/frmSyukei.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <string>
#include <thread>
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
    // The registration database's key is derived, and its tables checked, on a thread of its own
    // while the window system and the screens start; the start-up checks take the outcome.
    const QString regist = platform::appFile(QStringLiteral("Regist.dat"));
    std::packaged_task<shell::RegistCheck()> registCheck(
        [regist, password = gfnsDbPassword()] { return shell::checkRegistTables(regist, password); });
    shell::setRegistCheckAhead(regist, registCheck.get_future().share());
    std::jthread registAhead(std::move(registCheck));
    QApplication app(argc, argv);
    // The top screen's pictures are drawn meanwhile too: loading the typefaces is most of their cost.
    shell::artwork::PicturesAhead pictures(shell::frmMain::pictureJobs());
    QApplication::setApplicationName(QStringLiteral("RUD-9286PC"));
    // Standard buttons and dialogs read as on a Japanese desktop (はい, いいえ, キャンセル).
    QTranslator qtJapanese;
    if (qtJapanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    platform::installQtMessageBoxes();
    common_ui::installCommonUi();
    devices::registerIVRListScreen();
    devices::registerTransferScreens();
    devices::registerMonitorScreens();

    editors::direct::registerDirectScreen();
    editors::tree::registerTreeScreen();
    editors::sentaku::registerSentakuScreen();
    flow::registerFlowScreens();
    remotelink::ui::registerRemoteScreens();
    tensou::registerTensouSettingScreen();
    setting::registerSettingScreen();
    messagech::registerMessageScreens();
    registerPatternScreens();
    registerCalendarScreens();
    tally::registerTallyScreens();
    remotelink::ui::setBeforeSendCheck([](QWidget *, const QString &image, int year, bool response, bool timer, bool messageInfo,
                                          const std::array<bool, 257> &recorded) {
        return gfnfCheckBeforeSend(image, SendDeviceState{year, response, timer, messageInfo, recorded});
    });
    // The packed image is checked against what the device reports before a LAN write.
    devices::setLanWriteCheck([](QWidget *, const QString &image, const devices::LanWriteFacts &f) {
        return gfnfCheckBeforeSend(image, SendDeviceState{f.deviceYear, f.responseMode, f.timerMode, f.messageInfo, f.recorded})
            && gfnfCheckAnswerLines(f.lineBoards, image);
    });
    shell::ShellStartupScreens screens;
    screens.prepareFrame();
    // Done before the checks can end the program.
    registAhead.join();
    if (!Main(screens))
        return 0;
#ifdef RUD_BENCH_HOOKS
    // Benchmarks time the whole process to the top screen: leave once it is shown (3: it is not).
    if (qEnvironmentVariableIsSet("RUD_BENCH_EXIT_AT_TOP_SCREEN")) {
        QWidget *top = screens.frame() ? screens.frame()->currentScreen() : nullptr;
        const bool shown = top && top->objectName() == QLatin1String("frmMain") && top->isVisible();
        QTimer::singleShot(0, &app, [shown] { QCoreApplication::exit(shown ? 0 : 3); });
    }
#endif
    return QApplication::exec();
}
