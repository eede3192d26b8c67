// RUD-9286PC: the configuration program.
#include "common/CommonUi.h"
#include "devices/frmIVRList.h"
#include "common/mdlDatabase.h"
#include "platform/QtMessageBoxes.h"
#include "screens/Artwork.h"
#include "shell/PasswordStore.h"
#include "shell/ProgramScreens.h"
#include "shell/ShellStartupScreens.h"
#include "shell/StartPictures.h"
#include "shell/StyleIcons.h"
#include "shell/Typefaces.h"
#include "shell/frmMDIParent.h"
#include "shell/mdlMain.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// For the person who looks after the program folder: stores the hash of the full-rights password
// read from standard input (one line; not echoed on a terminal). Only an empty line typed removes it:
// input that ends before any line (a closed or empty standard input) leaves it as it was.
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
    // Read with stdio: the program has no other use for C++ streams and their start-up set-up.
    char *raw = nullptr;
    size_t capacity = 0;
    const ssize_t got = ::getline(&raw, &capacity, stdin);
    std::string line = got > 0 ? std::string(raw, size_t(got)) : std::string();
    std::free(raw);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    if (got <= 0) {
        std::fputs("No password was read (end of input): the full-rights password was left as it was.\n", stderr);
        return 1;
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

#ifdef RUD_BENCH_HOOKS
// Ends the event loop once the widget's first paint is done.
class ExitAfterFirstPaint : public QObject {
public:
    explicit ExitAfterFirstPaint(QWidget *widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_painted = false;
};
#endif

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--set-full-rights-password") == 0)
        return setFullRightsPasswordFromStdin(argc, argv);
    // Everything on this thread: with a second one the process's later memory-map changes must reach
    // every processor it ran on, which costs more processor time than running side by side saves.
    QApplication app(argc, argv);
    shell::typefaces::useJapaneseTypeface();
    // The top screen's pictures were drawn when the program was built.
    screens::artwork::usePackedPictures(shell::startPictures());
    // Then this thread's face: the frame and the screens measure their captions with it.
    shell::typefaces::loadOnThisThread();
    QApplication::setApplicationName(QStringLiteral("RUD-9286PC"));
    // Standard buttons and dialogs read as on a Japanese desktop (はい, いいえ, キャンセル).
    QTranslator qtJapanese;
    if (qtJapanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtJapanese);
    platform::installQtMessageBoxes();
    // Before the screens, so that it ends after them and before the application.
    const common_ui::CommonUi commonUi;
    shell::styleicons::deferOverflowArrows();
    shell::registerProgramScreens();
    shell::ShellStartupScreens screens;
    screens.prepareFrame();
    if (!Main(screens))
        return 0;
#ifdef RUD_BENCH_HOOKS
    // Benchmarks time the whole process to the top screen: leave once it has been drawn (3: it is
    // not the screen shown, 4: it was not drawn within ten seconds).
    if (qEnvironmentVariableIsSet("RUD_BENCH_EXIT_AT_TOP_SCREEN")) {
        QWidget *top = screens.frame() ? screens.frame()->currentScreen() : nullptr;
        if (top && top->objectName() == QLatin1String("frmMain") && top->isVisible())
            new ExitAfterFirstPaint(top);
        else
            QTimer::singleShot(0, &app, [] { QCoreApplication::exit(3); });
        QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(4); });
    }
#endif
    return QApplication::exec();
}
