// RUD-9286Auto: the automatic tally collector.
#include "collector/frmAutoMain.h"
#include "collector/mdlMainModule.h"
#include "devices/IVRListClass.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTranslator>

namespace {

int g_termPipe[2] = {-1, -1};

void onTerm(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_termPipe[1], &c, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RUD-9286Auto"));
    QApplication::setQuitOnLastWindowClosed(false);
    QTranslator qtJapanese;
    if (qtJapanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    platform::installQtMessageBoxes();

    // A second collector ends without a word: the configuration program tells the user.
    if (collector::gfnfCreateAutoMutexes()) {
        collector::gsbReleaseAutoMutexes();
        return 0;
    }
    collector::CheckEnvironment();
    if (!collector::CheckIVRListDB()) {
        collector::gsbReleaseAutoMutexes();
        return 0;
    }
    gclsIVRList = std::make_unique<IVRListClass>(IVRListClass::Program::Collector);
    // The list goes on every way out of main, before the application.
    const struct ListOwner {
        ~ListOwner() { gclsIVRList.reset(); }
    } listOwner;

    collector::frmAutoMain window;
    QObject::connect(&window, &collector::frmAutoMain::programEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // A quit request from the configuration program or the session's end (SIGTERM) closes the
    // window as a close message would, also while a box is open: the box is taken back unanswered
    // first (it would hold the program until someone answered it), and the program then ends as
    // it does without one.
    std::unique_ptr<QSocketNotifier> termNotifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_termPipe) == 0) {
        termNotifier = std::make_unique<QSocketNotifier>(g_termPipe[0], QSocketNotifier::Read);
        QObject::connect(termNotifier.get(), &QSocketNotifier::activated, &window, [&window] {
            char c = 0;
            [[maybe_unused]] const ssize_t n = ::read(g_termPipe[0], &c, 1);
            for (int depth = platform::msgbox::openCount(); depth >= 1; --depth)
                platform::msgbox::withdraw(depth);
            window.close();
        });
        struct sigaction sa {};
        sa.sa_handler = onTerm;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
    }
    // A logout or shutdown while a workbook is being saved is refused.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window](QSessionManager &manager) {
        if (!window.QueryUnload(true) && manager.allowsInteraction())
            manager.cancel();
    });
    // A close during the load (a quit request while a box of the load was open) ends the program
    // here: the event loop would no longer be told to end.
    if (!window.Load(*gclsIVRList) || window.ended())
        return 0;
    // The window starts behind its tray icon, or shown where there is no notification area.
    window.showAtStart();
    return QApplication::exec();
}
