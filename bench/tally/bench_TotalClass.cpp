// One year of hourly tallies for 24 lines into fresh books, then one more day appended to the
// year-old books, then the two days after. The first day takes the highlight off every row of
// the year (all of it was the latest run); the next ones only off the day before, as each day of
// a book written day by day does, and the third finds the book as such a day left it. Each case
// runs in a process of its own so that its peak memory is its own.
//
//   bench_tally_totalclass            all four cases, one child process each
//   bench_tally_totalclass year DIR   the year into the program folder DIR
//   bench_tally_totalclass day DIR    one day appended in DIR (after "year")
//   bench_tally_totalclass next DIR   the day after appended in DIR (after "day")
//   bench_tally_totalclass then DIR   the third day appended in DIR (after "next")
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include "../../tests/tally/TallyFileWriter.h"
#include "platform/AppPath.h"
#include "tally/TotalClass.h"

using namespace tallytest;

namespace {

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// CPU seconds of the process or of this thread. On a loaded machine the wall time says little;
// the main thread's CPU time is what the run takes where the workers keep up.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    const auto s = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

TallyHeader header()
{
    TallyHeader h;
    for (int l = 1; l <= 24; ++l)
        h.line(l, 1, quint8((l - 1) / 6 + 1));
    for (int i = 0; i < 19; ++i)
        h.set(2560 + i, 10);
    h.set(2573, 2);
    h.set(2575, 2);
    return h;
}

// Hourly records from `from`, `hours` of them, with counters that vary by line, hour and counter.
bool writeHours(const QString &path, const QDateTime &from, int hours)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    f.write(header().bytes());
    for (int j = 0; j < hours; ++j) {
        TallyRecord r;
        const QDateTime start = from.addSecs(3600LL * j);
        r.period(start, start.addSecs(3600));
        for (int l = 1; l <= 24; ++l)
            for (int k = 0; k < 32; ++k)
                r.line(l, k, (j * 7 + l * 3 + k) % 50);
        r.counter(128, j % 100);
        r.counter(132, j % 10);
        f.write(r.bytes());
    }
    return f.flush();
}

int runCase(const QString &which, const QString &dir)
{
    platform::setAppPath(dir);
    const bool year = which == QLatin1String("year");
    const int day = which == QLatin1String("next") ? 2 : which == QLatin1String("then") ? 3 : 1;
    const QDate first = year ? QDate(2021, 1, 1) : QDate(2022, 1, day);
    const QString name = QStringLiteral("001_") + first.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000");
    const QDateTime from(first, QTime(0, 0));
    if (!writeHours(dir + QStringLiteral("/Work/") + name + QStringLiteral(".ith"), from, year ? 8760 : 24))
        return 1;
    tally::TotalClass total;
    total.setDeviceNameLookup([](const QString &) { return QString(); });
    QString save = dir + QStringLiteral("/save");
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds(RUSAGE_SELF), main0 = cpuSeconds(RUSAGE_THREAD);
    const bool ok = total.MakeTotal(name, save, false, false);
    const double seconds = double(t.elapsed()) / 1000.0;
    std::printf("%-4s %s  %.2f s  cpu %.2f s (main thread %.2f s)  peak %.0f MB\n", qPrintable(which), ok ? "ok" : "FAILED",
                seconds, cpuSeconds(RUSAGE_SELF) - cpu0, cpuSeconds(RUSAGE_THREAD) - main0, peakMegabytes());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3)
        return runCase(args[1], args[2]);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Work/Auto"));
    QDir(dir.path()).mkpath(QStringLiteral("save"));
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral(RUD_APP_DIR_PATH "/XLFormat"), dir.path()});
    int rc = 0;
    for (const char *which : {"year", "day", "next", "then"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(args[0], {QString::fromLatin1(which), dir.path()});
        child.waitForFinished(-1);
        rc |= child.exitCode();
    }
    return rc;
}
