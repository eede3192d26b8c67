// Start-up of the configuration program to its top screen, every check included.
#include "common/Globals.h"
#include "devices/IVRListClass.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "shell/PlaceholderScreens.h"
#include "shell/mdlMain.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QProcess>

#include <cstring>

namespace {

bool g_boxShown = false;

// One start in this process: Main to the top screen, then the program is taken down again.
bool startOnce(const QString &appDir)
{
    platform::setAppPath(appDir);
    shell::placeholder::PlaceholderStartupScreens screens;
    if (!Main(screens))
        return false;
    QCoreApplication::processEvents();
    QWidget *top = screens.frame() ? screens.frame()->currentScreen() : nullptr;
    const bool shown = top && top->objectName() == QLatin1String("frmMain") && top->isVisible();
    gclsIVRList.reset();
    gsbReleaseAppMutex();
    resetGlobals();
    return shown;
}

// In this process: a fresh program folder each time; the key of the template is derived once.
void BM_StartupToTopScreen(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<testsupport::TempAppDir>();
        state.ResumeTiming();
        if (!startOnce(app->path()) || g_boxShown) {
            state.SkipWithError("start-up did not reach the top screen quietly");
            return;
        }
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToTopScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A whole new process each time, as the operator starts it: Qt, translation, key derivation.
void BM_StartupColdProcess(benchmark::State &state)
{
    const QString self = QCoreApplication::applicationFilePath();
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::TempAppDir app;
        state.ResumeTiming();
        QProcess p;
        p.start(self, {QStringLiteral("--startup-child"), app.path()});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            state.SkipWithError("child start-up failed");
            return;
        }
    }
}
BENCHMARK(BM_StartupColdProcess)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("RUD_TEMPLATE_DIR"))
        qputenv("RUD_TEMPLATE_DIR", RUD_APP_DIR_PATH);
    QApplication qapp(argc, argv);
    platform::msgbox::setHandler([](const platform::msgbox::Request &r) {
        g_boxShown = true;
        qWarning("unexpected box: %s", qPrintable(r.text));
        return platform::msgbox::defaultAnswer(r.style);
    });
    if (argc == 3 && std::strcmp(argv[1], "--startup-child") == 0) {
        // As the program's main does before Main.
        QTranslator qtJapanese;
        if (qtJapanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtJapanese);
        return startOnce(QString::fromLocal8Bit(argv[2])) && !g_boxShown ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
