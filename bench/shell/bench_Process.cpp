// Whole-process start-up timed from outside: RUD-9286PC to its top screen against a Qt Widgets
// program that only shows a window, both built the same way; wall time and peak memory per run.
#include "platform/Database.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program. Handing it to posix_spawn passes on the variables
// that main sets.
extern char **environ;

namespace {

// The defaults describe a failure, so an empty Run means the process could not be started or
// waited for.
struct Run {
    double ms = 0;
    double cpuMs = 0; // user and system time of the process and its threads
    long faults = 0; // page faults served without disk (minor)
    long maxRssKb = 0;
    bool ok = false;
    int status = -1;
};

// The clock starts before the spawn and stops after the wait, so process creation and exit are
// included. wait4 returns the usage of this one child, where RUSAGE_CHILDREN would mix all earlier
// runs.
Run runOnce(const char *program)
{
    char *argv[] = {const_cast<char *>(program), nullptr};
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return {};
    int status = 0;
    rusage ru {};
    if (wait4(pid, &status, 0, &ru) != pid)
        return {};
    Run r;
    r.ms = double(t.nsecsElapsed()) / 1e6;
    // Seconds and microseconds are both brought to milliseconds: 1 s and 250000 us give 1250.
    r.cpuMs = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    // Minor and major faults are added together.
    r.faults = ru.ru_minflt + ru.ru_majflt;
    r.maxRssKb = ru.ru_maxrss;
    // A process ended by a signal counts as failed too; the raw status is kept for the message in
    // main.
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    r.status = status;
    return r;
}

// Takes a copy because it sorts. The list must not be empty; with 10 values the result is the mean
// of the fifth and sixth.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(const char *name, const std::vector<Run> &runs)
{
    std::vector<double> ms, cpu, faults, rss;
    for (const auto &r : runs) {
        ms.push_back(r.ms);
        cpu.push_back(r.cpuMs);
        faults.push_back(double(r.faults));
        rss.push_back(double(r.maxRssKb));
    }
    std::printf("%-26s wall median %6.1f ms (min %6.1f, max %6.1f)  CPU median %6.1f ms  page faults %6.0f  "
                "peak memory %5.1f MB\n",
                name, median(ms), *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()),
                median(cpu), median(faults), median(rss) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    // At least one round is run, which median relies on; an argument that is not a number becomes
    // 0 and then 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("RUD_TEMPLATE_DIR"))
        qputenv("RUD_TEMPLATE_DIR", RUD_APP_DIR_PATH);
    // Set whatever the caller chose, unlike the two above, since runOnce waits for the exit
    // without a time limit.
    qputenv("RUD_BENCH_EXIT_AT_TOP_SCREEN", "1");

    // The key derivation a fresh process pays once (a new salt each time, so nothing is cached).
    std::vector<double> kdf;
    for (int i = 0; i < rounds; ++i) {
        // Round 12 gives "12" followed by fourteen x, so each salt has 16 bytes and is different.
        const QByteArray salt = QByteArray::number(i).leftJustified(16, 'x');
        QElapsedTimer t;
        t.start();
        platform::derivedKey(testsupport::testDbPassword(), salt);
        kdf.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    std::vector<Run> program, minimal;
    for (int i = 0; i < rounds; ++i) {
        // A fresh program folder each run, as on a first start after installation.
        testsupport::TempAppDir app;
        qputenv("RUD9286_APP_PATH", app.path().toLocal8Bit());
        const Run p = runOnce(RUD_PROGRAM_PATH);
        // Running both programs in every round lets a slow phase of the machine affect both.
        const Run m = runOnce(MINIMAL_PROGRAM_PATH);
        // One failure ends the whole benchmark; if both fail, the status of the first program is
        // printed.
        if (!p.ok || !m.ok) {
            std::fprintf(stderr, "run %d failed (%s, wait status %d)\n", i, p.ok ? "minimal window" : "RUD-9286PC",
                         p.ok ? m.status : p.status);
            return 1;
        }
        program.push_back(p);
        minimal.push_back(m);
    }
    std::vector<double> pm, mm, pc, mc, pf, mf;
    for (int i = 0; i < rounds; ++i) {
        pm.push_back(program[size_t(i)].ms);
        mm.push_back(minimal[size_t(i)].ms);
        pc.push_back(program[size_t(i)].cpuMs);
        mc.push_back(minimal[size_t(i)].cpuMs);
        pf.push_back(double(program[size_t(i)].faults));
        mf.push_back(double(minimal[size_t(i)].faults));
    }
    std::printf("%d runs each, QT_QPA_PLATFORM=%s\n", rounds, qgetenv("QT_QPA_PLATFORM").constData());
    report("RUD-9286PC to top screen", program);
    report("Qt window only", minimal);
    std::printf("ratio of medians: wall %.2f, CPU %.2f, page faults %.2f\n", median(pm) / median(mm), median(pc) / median(mc),
                median(pf) / median(mf));
    // The derivation was timed in this process, so the share compares two separately measured
    // medians.
    std::printf("key derivation (once per process) median %.1f ms = %.0f%% of the start-up's wall time\n", median(kdf),
                100 * median(kdf) / median(pm));
    return 0;
}
