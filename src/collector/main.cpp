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
    // A quit request from the configuration program or the session's end (SIGTERM) ends the
    // program from here on also while a box is open: the box is taken back unanswered first (it
    // would hold the program until someone answered it), and the program ends as a close of its
    // window does: at once with 0, the connections' images removed and the locks given back.
    // Before the window exists, the start-up ends after the box it was in.
    bool termRequested = false;
    collector::frmAutoMain *window = nullptr;
    std::unique_ptr<QSocketNotifier> termNotifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_termPipe) == 0) {
        termNotifier = std::make_unique<QSocketNotifier>(g_termPipe[0], QSocketNotifier::Read);
        QObject::connect(termNotifier.get(), &QSocketNotifier::activated, &app, [&termRequested, &window] {
            char c = 0;
            [[maybe_unused]] const ssize_t n = ::read(g_termPipe[0], &c, 1);
            termRequested = true;
            for (int depth = platform::msgbox::openCount(); depth >= 1; --depth)
                platform::msgbox::withdraw(depth);
            if (window)
                window->close();
        });
        struct sigaction sa {};
        sa.sa_handler = onTerm;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &sa, nullptr);
    }
    const auto endStartUp = [&termRequested] {
        if (termRequested)
            collector::removeConnectionImages();
        collector::gsbReleaseAutoMutexes();
        return 0;
    };
    collector::CheckEnvironment();
    if (!collector::CheckIVRListDB() || termRequested)
        return endStartUp();
    gclsIVRList = std::make_unique<IVRListClass>(IVRListClass::Program::Collector);
    // The list goes on every way out of main, before the application.
    const struct ListOwner {
        ~ListOwner() { gclsIVRList.reset(); }
    } listOwner;

    collector::frmAutoMain mainWindow;
    QObject::connect(&mainWindow, &collector::frmAutoMain::programEnded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window = &mainWindow;
    // Made after the window, this goes before it: a late request finds no window to close.
    const struct WindowUnnamed {
        collector::frmAutoMain *&window;
        ~WindowUnnamed() { window = nullptr; }
    } windowUnnamed{window};
    // A logout or shutdown while a workbook is being saved is refused.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow, [&mainWindow](QSessionManager &manager) {
        if (!mainWindow.QueryUnload(true) && manager.allowsInteraction())
            manager.cancel();
    });
    // A close during the load (a quit request while a box of the load was open) ends the program
    // here: the event loop would no longer be told to end.
    if (!mainWindow.Load(*gclsIVRList) || mainWindow.ended())
        return 0;
    // The window starts behind its tray icon, or shown where there is no notification area.
    mainWindow.showAtStart();
    return QApplication::exec();
}
