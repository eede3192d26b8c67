/*
 * Gives tests a controlled surrounding: scripted message boxes, fatal exits that can be caught,
 * bounded waits, a throwaway program folder and a way to damage a zip file. The responder, the
 * catcher and the folder work through process-wide settings of the platform code, set in their
 * constructors and undone in their destructors, so they must live as long as the code under test
 * uses them. The lock scope is set before main runs, and started programs inherit it through the
 * environment.
 */
#include "support/TestSupport.h"

#include "platform/AppPath.h"
#include "platform/Fatal.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

#include <unistd.h>

namespace testsupport {

QCoreApplication &coreApp()
{
    // QCoreApplication keeps references to argc and argv, so these must last as long as the
    // application object; hence static.
    static int argc = 1;
    static char arg0[] = "test";
    static char *argv[] = {arg0, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

MsgBoxResponder::MsgBoxResponder() : m_previous(platform::msgbox::handler())
{
    // The request is recorded before it is answered, so boxes that fall back to the default answer
    // are listed too.
    platform::msgbox::setHandler([this](const platform::msgbox::Request &r) {
        m_asked.push_back(r);
        if (m_answers.empty())
            return platform::msgbox::defaultAnswer(r.style);
        const int a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

MsgBoxResponder::~MsgBoxResponder() { platform::msgbox::setHandler(m_previous); }

QStringList MsgBoxResponder::texts() const
{
    QStringList t;
    for (const auto &r : m_asked)
        t << r.text;
    return t;
}

FatalCatcher::FatalCatcher()
{
    // Throwing unwinds out of the code that asked to exit, so the test goes on and can check the
    // code.
    platform::setFatalExitHandler([](int code) { throw platform::FatalExitCalled{code}; });
}

FatalCatcher::~FatalCatcher() { platform::setFatalExitHandler({}); }

namespace {

// Locks taken by a test (and the programs it starts) stay among themselves: a test never meets a
// running program, nor a test running beside it. The test's own scope wins over one inherited from the
// shell that runs the suite, which every test would otherwise share.
[[maybe_unused]] const bool lockScopeSet = [] {
    qputenv("RUD9286_LOCK_SCOPE", "RUD-9286-test-" + QByteArray::number(qint64(::getpid())));
    return true;
}();

} // namespace

int waitBoundMs(int ms)
{
    static const double scale = [] {
        bool ok = false;
        const double f = qEnvironmentVariable("RUD_TEST_TIME_SCALE").toDouble(&ok);
        return ok && f > 0 ? f : 1.0;
    }();
    // With a scale of 2.5, 5000 ms becomes 12500. The product is capped as a double, since
    // converting one too large for int is undefined.
    return int(qMin(double(ms) * scale, double(std::numeric_limits<int>::max())));
}

bool pumpUntil(const std::function<bool()> &done, const std::function<void()> &tick, int maxTicks, int boundMs)
{
    QElapsedTimer guard;
    guard.start();
    // Whichever limit is reached first ends the loop, the tick count or the scaled time. The check
    // after the loop lets the last tick count.
    for (int i = 0; i < maxTicks && guard.elapsed() < waitBoundMs(boundMs); ++i) {
        if (done())
            return true;
        tick();
    }
    return done();
}

QString shotDir()
{
    const QString named = qEnvironmentVariable("RUD_SHOT_DIR");
    if (!named.isEmpty()) {
        QDir().mkpath(named);
        return named;
    }
    static QTemporaryDir own;
    return own.path();
}

QString TempAppDir::templateDir()
{
    // CTest names the program folder of the build; a test run on its own uses the same one.
    QByteArray env = qgetenv("RUD_TEMPLATE_DIR");
#ifdef RUD_BUILD_APP_DIR
    if (env.isEmpty())
        env = RUD_BUILD_APP_DIR;
#endif
    const QString dir = QString::fromUtf8(env);
    if (!dir.isEmpty() && !QFileInfo(dir + QStringLiteral("/Regist.dat")).isFile()) {
        static bool told = false;
        if (!told)
            qWarning("No Regist.dat in %s: build the whole project first (cmake --build build), or point RUD_TEMPLATE_DIR at a "
                     "built program folder.",
                     env.constData());
        told = true;
    }
    return dir;
}

static void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        const QString src = it.next();
        const QFileInfo fi(src);
        const QString dst = to + QLatin1Char('/') + fi.fileName();
        // Work folders are left out at every depth, as are lock files, the working data files
        // named here and executables.
        if (fi.isDir()) {
            if (fi.fileName() != QLatin1String("Work"))
                copyTree(src, dst);
        } else if (fi.suffix() != QLatin1String("lock") && fi.fileName() != QLatin1String("Work.dat")
                   && fi.fileName() != QLatin1String("IVRList.dat") && !fi.isExecutable()) {
            QFile::copy(src, dst);
        }
    }
}

TempAppDir::TempAppDir(bool withTemplateFiles)
{
    QDir d(m_dir.path());
    // Made here because the copy skips Work; a folder without template files has it as well.
    d.mkpath(QStringLiteral("Work/Auto"));
    if (withTemplateFiles && !templateDir().isEmpty())
        copyTree(templateDir(), m_dir.path());
    platform::setAppPath(m_dir.path());
}

TempAppDir::~TempAppDir() { platform::setAppPath(QString()); }

QString testDbPassword() { return QStringLiteral("fp7+Hd58"); }

bool damageZipEntry(const QString &path, const QString &entry, qint64 from)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray all = f.readAll();
    const QByteArray name = entry.toUtf8();
    // Zip header numbers are little-endian: the bytes 34 12 read as 0x1234.
    const auto u16 = [&](qsizetype at) { return quint32(quint8(all[at])) | quint32(quint8(all[at + 1])) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    // Local file headers: signature, sizes at 18, name and extra lengths at 26 and 28.
    for (qsizetype at = all.indexOf("PK\x03\x04"); at >= 0 && at + 30 <= all.size(); at = all.indexOf("PK\x03\x04", at + 4)) {
        const quint32 stored = u32(at + 18), nameLength = u16(at + 26), extraLength = u16(at + 28);
        // Eight bytes is the least for which four bytes from the middle still fit: 8 / 2 + 4 = 8.
        if (all.mid(at + 30, nameLength) != name || stored < 8)
            continue;
        // A negative offset means the middle: a header at 0 with a 5-byte name, no extra field and
        // 100 stored bytes gives 30 + 5 + 50 = 85.
        const qsizetype data = at + 30 + nameLength + extraLength + (from < 0 ? stored / 2 : from);
        if (from + 4 > qint64(stored))
            return false;
        // XOR with a nonzero value changes each byte for certain, and the file keeps its length,
        // so the headers still match.
        for (qsizetype i = 0; i < 4; ++i)
            all[data + i] = char(all[data + i] ^ 0x5A);
        return f.seek(0) && f.write(all) == all.size();
    }
    return false;
}

} // namespace testsupport
