/*
 * Gives the fuzz targets their shared process set-up, program folder, file access and input
 * cutting. The handlers that init installs turn a fatal message or fatal exit into an abort, and a
 * broken property ends the same way, so the fuzzer sees each as a crash on the current input.
 */
#include "FuzzSupport.h"

#include "platform/Fatal.h"
#include "platform/MsgBox.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void init()
{
    testsupport::coreApp();
    // Refusals log a line each; at thousands of inputs a second that is only noise.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "qFatal: %s\n", qPrintable(text));
            std::abort();
        }
    });
    // Message boxes take their default answer, as an operator pressing Enter would.
    platform::msgbox::setHandler([](const platform::msgbox::Request &r) { return platform::msgbox::defaultAnswer(r.style); });
    platform::setFatalExitHandler([](int code) {
        std::fprintf(stderr, "fatal exit %d on this input\n", code);
        std::abort();
    });
}

testsupport::TempAppDir &appDir()
{
    static testsupport::TempAppDir dir;
    return dir;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Input::take(size_t n)
{
    // Keeps m_pos within m_size, so left() cannot wrap: asking for 10 with 4 left gives 4 bytes.
    n = std::min(n, left());
    QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
    m_pos += n;
    return out;
}

void propertyFailed(const char *file, int line, const char *what)
{
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

} // namespace fuzz
